// The line editor over a pipe instead of a terminal: reads of any size, and the end of its
// input.
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "demo_getline.h"
#include "test_script_support.h"

using namespace demo_symbols;

namespace {

// Without a terminal: descriptor 3 is a pipe, so the editor meets reads of any size and the
// end of its input.
TEST(EditorInput, LongInputAndEndOfInput) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    const std::string text = "e " + std::string(20000, 'x');  // far more than one key buffer
    ASSERT_EQ(::write(p[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(p[1]);
    int out = script_test::temp_fd(""), err = script_test::temp_fd("");
    {
        script_test::FdSwap in3(3, p[0]), out4(4, out), err5(5, err);
        testing::internal::CaptureStdout();
        demo_getline();  // the first empty read rebuilds the line, the second ends the editor
        testing::internal::GetCapturedStdout();
    }
    ::close(p[0]);
    std::string shown = script_test::read_all(out), diag = script_test::read_all(err);
    EXPECT_EQ(diag, "impossable!!!\nimpossable!!!\n");
    // The line appears twice: as typed, then rebuilt from the pending keys.
    EXPECT_EQ(shown.size(), 2 * text.size() + 1);
    EXPECT_EQ(shown.substr(text.size(), text.size()), text);
    ::close(out);
    ::close(err);
}

TEST(EditorInput, OverflowClearsTheLine) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    // 160 reads of 256 bytes: the last one would pass 40,955 characters.
    const std::string text(40960, 'y');
    ASSERT_EQ(::write(p[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(p[1]);
    int out = script_test::temp_fd(""), err = script_test::temp_fd("");
    {
        script_test::FdSwap in3(3, p[0]), out4(4, out), err5(5, err);
        testing::internal::CaptureStdout();
        demo_getline();
        testing::internal::GetCapturedStdout();
    }
    ::close(p[0]);
    EXPECT_EQ(script_test::read_all(err), "line buf overflow 40964\nimpossable!!!\nimpossable!!!\n");
    EXPECT_EQ(prompt_line[prompt_size], 0);
    ::close(out);
    ::close(err);
}

}  // namespace
