// The line editor over a pipe instead of a terminal: reads of any size, and the end of its
// input.
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "capture.h"
#include "demo_getline.h"
#include "test_script_support.h"

using namespace demo_symbols;

namespace {

// Without a terminal: descriptor 3 is a pipe holding `keys`, so the editor meets reads of
// any size and then the end of its input (the first empty read rebuilds the line, the
// second ends the editor). Returns what it wrote on descriptors 4 and 5.
struct Shown {
    std::string out, diag;
};
Shown edit_from_pipe(const std::string& keys) {
    int p[2];
    EXPECT_EQ(::pipe(p), 0);
    EXPECT_EQ(::write(p[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    ::close(p[1]);
    int out = script_test::temp_fd(""), err = script_test::temp_fd("");
    {
        script_test::FdSwap in3(3, p[0]), out4(4, out), err5(5, err);
        qztest::capture_stdout();  // the prompts
        demo_getline();
        qztest::captured_stdout();
    }
    Shown r{script_test::read_all(out), script_test::read_all(err)};
    ::close(p[0]);
    ::close(out);
    ::close(err);
    return r;
}

TEST(LineEditorPipe, LongInputAndEndOfInput) {
    const std::string text = "e " + std::string(20000, 'x');  // far more than one key buffer
    Shown r = edit_from_pipe(text);
    EXPECT_EQ(r.diag, "impossable!!!\nimpossable!!!\n");
    // The line appears twice: as typed, then rebuilt from the pending keys.
    EXPECT_EQ(r.out.size(), 2 * text.size() + 1);
    EXPECT_EQ(r.out.substr(text.size(), text.size()), text);
}

TEST(LineEditorPipe, OverflowClearsTheLine) {
    // 160 reads of 256 bytes: the last one would pass 40,955 characters.
    Shown r = edit_from_pipe(std::string(40960, 'y'));
    EXPECT_EQ(r.diag, "line buf overflow 40964\nimpossable!!!\nimpossable!!!\n");
    EXPECT_EQ(prompt_line[prompt_size], 0);
}

}  // namespace
