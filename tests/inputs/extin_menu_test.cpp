// The external-input menu: its line splitter and reader on their own, and whole sessions fed
// through a pipe.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <thread>

#include "capture.h"
#include "console_run.h"
#include "inputs/qz_demo_extin_menu.h"
#include "inputs/qz_demo_extin_script.h"
#include "qztest.h"

namespace {

// Checks the menu at two levels. The splitter and the line reader are called directly, with a
// table of lines and with a pipe filled beforehand. The fixture tests send a whole session through
// run_menu, which feeds a second pipe from a thread, and then judge it by the printed text and by
// the API calls in the device's trace. The trace must be on before a session starts, because
// calls() counts from it afterwards.
struct SplitCase {
    std::string line;
    unsigned count;
    std::string w0, w1, w4;
};

TEST(ExtinMenuSplit, WordsAtSpacesAndNewlinesAtMostFiveEachCut) {
    const std::string long_word(300, 'a');
    // A newline separates words just as a space does, so "vga\n" counts 2: "vga" and the empty
    // word after the newline. In the same way "a  b\n" gives "a", "", "b" and "", which is 4, and
    // a line with no bytes still counts as one empty word.
    const SplitCase cases[] = {
        {"openmain 0 0 1920 1080\n", 5, "openmain", "0", "1080"},
        {"vga\n", 2, "vga", "", ""},
        {"\n", 2, "", "", ""},
        {"", 1, "", "", ""},
        {"a  b\n", 4, "a", "", ""},                      // two separators give an empty word
        {"1 2 3 4 5 6 7 8\n", 5, "1", "2", "5"},         // the sixth word on is dropped
        {long_word + " x", 2, long_word.substr(0, 255), "x", ""},
        {std::string("ab\0cd ef", 8), 2, "ab", "ef", ""},  // a NUL ends the word as printed
        {"no newline", 2, "no", "newline", ""},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 40));
        // Declared without an initializer, yet words 1 and 4 are read below even when the count is
        // 1. The splitter must therefore leave the words it does not count as empty strings.
        QZ_DEMO_EXTIN_MenuWords_t w;
        // The length is passed along with the pointer, so the case with a NUL inside reaches the
        // splitter with all 8 bytes and the word after the NUL is still found.
        _QZ_DEMO_EXTIN_SplitLine(c.line.data(), c.line.size(), &w);
        EXPECT_EQ(w.u32Count, c.count);
        EXPECT_EQ(std::string(w.aszWord[0]), c.w0);
        EXPECT_EQ(std::string(w.aszWord[1]), c.w1);
        EXPECT_EQ(std::string(w.aszWord[4]), c.w4);
    }
}

TEST(ExtinMenuReader, LinesOfAtMost255BytesAndTheRestDropped) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string input = std::string(1000, 'x') + "\nsecond\nlast without newline";
    // The whole input, about 1 KB, is written before anything reads it. This works only while it
    // fits in the pipe's buffer; a much larger input would block here.
    ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    // With the write end closed the reader gets end of file after the last line; left open, the
    // reads at the end of the test would wait forever.
    close(fds[1]);
    QZ_DEMO_EXTIN_LineReader_t r;
    _QZ_DEMO_EXTIN_ReaderInit(&r, fds[0]);
    char line[QZ_DEMO_EXTIN_MENU_LINE];
    size_t n = 0;
    ASSERT_TRUE(_QZ_DEMO_EXTIN_ReadLine(&r, line, &n));
    // The first 255 of the 1000 bytes are kept and the terminator sits at index 255, so the
    // caller's buffer needs 256 bytes. The other 745 and their newline must not come back as a
    // line of their own.
    EXPECT_EQ(n, 255u);
    EXPECT_EQ(line[255], '\0');
    ASSERT_TRUE(_QZ_DEMO_EXTIN_ReadLine(&r, line, &n));
    EXPECT_EQ(std::string(line, n), "second\n") << "the long line's rest was dropped";
    ASSERT_TRUE(_QZ_DEMO_EXTIN_ReadLine(&r, line, &n));
    EXPECT_EQ(std::string(line, n), "last without newline");
    EXPECT_FALSE(_QZ_DEMO_EXTIN_ReadLine(&r, line, &n)) << "end of input";
    EXPECT_FALSE(_QZ_DEMO_EXTIN_ReadLine(&r, line, &n)) << "and it stays ended";
    close(fds[0]);
}

// Runs the menu over `input`; returns what it printed.
std::string run_menu(const std::string& input) {
    int fds[2];
    if (pipe(fds) != 0) return "";
    // Writing from a second thread lets the menu drain the pipe meanwhile, so a session longer
    // than the pipe's buffer cannot block both sides.
    std::thread writer([&] {
        size_t off = 0;
        while (off < input.size()) {
            // A pipe may take fewer bytes than offered, so the loop goes on from the offset
            // reached.
            ssize_t n = write(fds[1], input.data() + off, input.size() - off);
            if (n <= 0) break;
            off += static_cast<size_t>(n);
        }
        // No session sends a quit command; this close is what ends the menu.
        close(fds[1]);
    });
    qztest::capture_stdout();
    int r = _QZ_DEMO_EXTIN_Menu(fds[0]);
    std::string out = qztest::captured_stdout();
    // The writer is joined before the read end closes, since writing to a pipe without a reader
    // raises SIGPIPE.
    writer.join();
    close(fds[0]);
    EXPECT_EQ(r, 0);
    return out;
}

class ExtinMenu : public ::testing::Test {
protected:
    void SetUp() override {
        dev_.enable_trace();
        QZ_DEMO_SCRIPT_EXTIN_VariableInit();
    }
    void TearDown() override {
        QZ_EXTIN_DeInit();
        QZ_DISPLAY_DeInit();
    }
    // Counts the trace entries of one function. The default empty part is found in every line, so
    // leaving it out counts all calls of that function.
    size_t calls(const std::string& fn, const std::string& part = "") {
        size_t n = 0;
        for (const auto& c : qztest::trace_calls(dev_))
            if (c.fn == fn && c.line.find(part) != std::string::npos) ++n;
        return n;
    }
    qztest::TempDevice dev_;
};

TEST_F(ExtinMenu, ShowsVgaReadsItsFormatAndTakesItDown) {
    std::string out = run_menu("init\nvga\nopenmain 0 0 1920 1080\ngetformat\nclosemain\n");
    EXPECT_NE(out.find("***Set Input Source as VGA ****"), std::string::npos) << out;
    EXPECT_NE(out.find("main win rect (0,0,1920,1080)"), std::string::npos) << out;
    EXPECT_NE(out.find("\r\n eSignalStatus = 0"), std::string::npos) << out;
    EXPECT_NE(out.find("stVidFormat.u32Height = 768,stVidFormat.u32Width =1024"), std::string::npos) << out;
    EXPECT_NE(out.find("Command: closemain"), std::string::npos) << out;
    EXPECT_EQ(calls("QZ_AUDIO_Start"), 1u) << "sound with a stable signal";
    EXPECT_EQ(calls("QZ_AUDIO_ConnectInput"), 1u);
    EXPECT_EQ(calls("QZ_AUDIO_DeInit"), 1u);
    EXPECT_EQ(calls("QZ_AOUT_DeInit"), 1u);
    EXPECT_EQ(calls("QZ_EXTIN_Close"), 1u);
}

TEST_F(ExtinMenu, BoundsEmptyAndLongLinesAndTheSubWindowOnPortZero) {
    const std::string input = "init\n"
                              "hdmi\n"
                              "openmain 1 0 3840 2160\n"  // x + width past 3840: ignored
                              "\n" + std::string(1000, 'q') + "\n"
                              "hdmi2\n"
                              "opensub 0 0 640 480\n"     // index 0, whatever hdmi2 chose
                              "closesub\n"
                              "hdmi\n"
                              "openmain 0 0 3840 2160\n"
                              "closemain\n";
    std::string out = run_menu(input);
    // The rectangle is printed even for the refused window (1 + 3840 is past 3840), so this text
    // does not prove that a window opened. The single audio start below does.
    EXPECT_NE(out.find("main win rect (1,0,3840,2160)"), std::string::npos);
    EXPECT_EQ(calls("QZ_EXTIN_Open", "(2, 1)"), 0u) << "the sub window takes port 0";
    EXPECT_GE(calls("QZ_EXTIN_Open", "(2, 0)"), 2u) << "the sub window and the last main window";
    EXPECT_EQ(calls("QZ_AUDIO_Start"), 1u) << "only the in-bounds main window got sound";
    EXPECT_NE(out.find("main win rect (0,0,3840,2160)"), std::string::npos);
    // The brackets pin the length: a 256th q would separate one of them from the 255 expected.
    EXPECT_NE(out.find("<" + std::string(255, 'q') + ">"), std::string::npos) << "the long line cut to 255";
}

TEST_F(ExtinMenu, SetportTakesTheNextLineAndEndOfInputEndsTheMenu) {
    // The 2 after the first setport is consumed as its answer and picks port index 2. The last
    // setport has no answer line, so the menu meets the end of input while waiting for one and
    // must still return 0, which run_menu checks.
    std::string out = run_menu("init\nhdmi\nsetport\n2\ngethandle\nsetattribute 3\nsetport\n");
    EXPECT_NE(out.find("2.Port3"), std::string::npos);
    EXPECT_EQ(calls("QZ_EXTIN_GetHandle", "(2, 2)"), 1u) << "the port read from the next line";
    EXPECT_EQ(calls("QZ_EXTIN_SetAttr", "NULL"), 1u) << "the model refuses the missing record";
    EXPECT_EQ(out.find("Command: 2"), std::string::npos) << "the answer is not a command";
}

}  // namespace
