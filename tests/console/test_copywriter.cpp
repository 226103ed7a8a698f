// The output pump: copying, prefixes, the WaitForMsg scanner, demo_printf and
// draining at the end of a run.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "copywriter.h"
#include "test_script_support.h"

using namespace demo_symbols;
using script_test::Console;
using script_test::read_all;
using script_test::temp_fd;

namespace {

// Moves a descriptor out of the console's numbers 3 to 5, which tests swap.
int high(int fd) {
    const int h = ::fcntl(fd, F_DUPFD_CLOEXEC, 30);
    ::close(fd);
    return h;
}

// A pump from a pipe of its own into a temporary file.
class Pump {
public:
    Pump() {
        EXPECT_EQ(::pipe(fds_), 0);
        fds_[0] = high(fds_[0]);
        fds_[1] = high(fds_[1]);
        out_ = high(temp_fd(""));
        EXPECT_EQ(copywriter::create(fds_[0], out_), 0);
        pump_ = copywriter::obj;
    }
    ~Pump() {
        end();
        ::close(out_);
    }
    void put(const std::string& s) { ASSERT_EQ(::write(fds_[1], s.data(), s.size()), static_cast<ssize_t>(s.size())); }
    // Closes the pipe and waits until everything is copied.
    bool end() {
        if (fds_[1] < 0) return true;
        ::close(fds_[1]);
        fds_[1] = -1;
        const bool drained = pump_->wait_drained(5000);
        ::close(fds_[0]);
        return drained;
    }
    // Waits until the copy holds n bytes.
    bool copied(size_t n) {
        for (int i = 0; i < 500; ++i) {
            if (read_all(out_).size() >= n) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    std::string text() const { return read_all(out_); }
    copywriter& pump() { return *pump_; }

private:
    int fds_[2] = {-1, -1};
    int out_ = -1;
    copywriter* pump_ = nullptr;
};

TEST(Pump, CopiesEveryByteInOrderWhileThreadsPrint) {
    Pump p;
    std::thread module([&] {
        for (int i = 0; i < 10000; ++i) p.put("module line " + std::to_string(i) + "\n");
    });
    for (int i = 0; i < 2000; ++i) p.put("console line " + std::to_string(i) + "\n");
    module.join();
    ASSERT_TRUE(p.end());
    const std::string out = p.text();
    // Each thread's lines arrive whole and in their own order.
    size_t pos = 0;
    for (int i = 0; i < 10000; ++i) {
        const std::string line = "module line " + std::to_string(i) + "\n";
        pos = out.find(line, pos);
        ASSERT_NE(pos, std::string::npos) << line;
    }
    pos = 0;
    for (int i = 0; i < 2000; ++i) {
        pos = out.find("console line " + std::to_string(i) + "\n", pos);
        ASSERT_NE(pos, std::string::npos) << i;
    }
}

TEST(Pump, PrefixesStandBeforeEachBlock) {
    {
        Pump p;
        p.pump().prefix = copywriter::prefix_time | copywriter::prefix_pid;
        p.put("first\nsecond\n");  // one write, one block, one prefix
        ASSERT_TRUE(p.end());
        const std::regex form("\\[\\d\\d:\\d\\d:\\d\\d\\] \\[" + std::to_string(::getpid()) + "\\] first\nsecond\n");
        EXPECT_TRUE(std::regex_match(p.text(), form)) << p.text();
    }
    {
        Pump p;
        p.pump().prefix = copywriter::prefix_date | copywriter::prefix_tid;
        p.put("x");
        ASSERT_TRUE(p.end());
        EXPECT_TRUE(std::regex_match(p.text(), std::regex("\\[20\\d\\d:[01]\\d:[0-3]\\d\\] \\[\\d+\\] x"))) << p.text();
    }
}

TEST(Pump, WaitForMsgFindsTextAcrossBlocks) {
    Pump p;
    Console console;
    std::thread printer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        p.put("ab");
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        p.put("cd");
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        p.put("ef");
    });
    EXPECT_EQ(p.pump().filtrate("bcde", 3), 1);
    printer.join();
    EXPECT_EQ(console.direct(), "accept number:4\n");

    // "xaa" alone lacks "aaa"; with the next "a" the stream has it.
    std::thread second([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        p.put("xaa");
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        p.put("a");
    });
    EXPECT_EQ(p.pump().filtrate("aaa", 3), 1);
    second.join();
}

TEST(Pump, WaitForMsgTimesOutAndCopyingGoesOn) {
    Pump p;
    Console console;
    p.put("seen before");
    ASSERT_TRUE(p.copied(11));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(p.pump().filtrate("seen before", 1), 0);  // output before the wait is not scanned
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(900));
    EXPECT_EQ(p.pump().filtrate("anything", 0), 0);  // no time at all
    // Far more than the two slots hold: nothing is stuck after a wait.
    std::string big;
    for (int i = 0; i < 4000; ++i) big += "after the wait " + std::to_string(i) + "\n";
    p.put(big);
    ASSERT_TRUE(p.end());
    EXPECT_EQ(p.text(), "seen before" + big);
}

TEST(Pump, WaitForMsgWhilePrintingFloods) {
    Pump p;
    Console console;
    // The pump is kept busy before, during and after the switch to scanning.
    std::thread flood([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        int i = 0;
        while (std::chrono::steady_clock::now() < until) p.put("noise " + std::to_string(i++) + "\n");
        p.put("needle\n");
        for (int k = 0; k < 1000; ++k) p.put("more noise\n");
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(p.pump().filtrate("needle", 5), 1);
    flood.join();
    ASSERT_TRUE(p.end());
}

TEST(DemoPrintf, OneWriteCutAt1023) {
    Console console;
    const std::string long_text(2000, 'q');
    EXPECT_EQ(demo_printf("%s", long_text.c_str()), 2000);
    EXPECT_EQ(console.direct(), std::string(1023, 'q'));
}

// Runs `body` in a process of its own with a console of its own: standard output and error into
// a pump that copies to `log`. The body's result is the process's exit status, returned here
// (-1 when it did not exit).
int in_own_console(int log, const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int fds[2];
        if (::pipe(fds) != 0) _exit(2);
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[1]);
        setvbuf(stdout, nullptr, _IONBF, 0);
        if (copywriter::create(fds[0], log) != 0) _exit(3);
        _exit(body());
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(PumpFinish, NothingQueuedIsLostAtTheEnd) {
    const int log = temp_fd("");
    EXPECT_EQ(in_own_console(log, [log] {
                  for (int i = 0; i < 5000; ++i) std::printf("last words %d\n", i);
                  return demo_pump_finish(log, log, 5000) ? 0 : 4;
              }),
              0);
    const std::string out = read_all(log);
    EXPECT_NE(out.find("last words 4999\n"), std::string::npos);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5000);
    ::close(log);
}

// A library that keeps a copy of standard error of its own (DirectFB's log does) holds a write
// end of the pump's pipe: the end still drains everything, and the copy writes on to the log.
TEST(PumpFinish, ALibrarysCopyOfTheStreamDoesNotHoldTheEnd) {
    const int log = temp_fd("");
    EXPECT_EQ(in_own_console(log, [log] {
                  const int copy = ::dup(2);
                  const int cloexec_copy = ::fcntl(2, F_DUPFD_CLOEXEC, 0);
                  if (copy < 0 || cloexec_copy < 0) return 3;
                  std::printf("last words\n");
                  if (!demo_pump_finish(log, log, 20000)) return 4;
                  if (::write(copy, "late words\n", 11) != 11) return 5;
                  return ::fcntl(cloexec_copy, F_GETFD) == FD_CLOEXEC ? 0 : 6;
              }),
              0)
        << "3: no set-up, 4: not drained, 5: the copy lost, 6: its flags lost";
    EXPECT_EQ(read_all(log), "last words\nlate words\n");
    ::close(log);
}

} // namespace
