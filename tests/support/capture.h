// Standard output and error captured by a test, in a way that never hides a failure: while a
// capture runs, each failure is printed on the real output at once (the capture pauses for
// it) and the text captured so far is replayed when the capture ends; a capture that a test
// leaves open (a fatal assertion returned early) ends with the test, so the next test of the
// same binary captures afresh.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace qztest {

// Standard output goes into a buffer until captured_stdout() ends the capture and answers
// what was written (failure reports left out).
void capture_stdout();
std::string captured_stdout();

// The same for standard error.
void capture_stderr();
std::string captured_stderr();

// For a capture of a test's own: prints `text`, captured from `stream`, on the real standard
// output when the running test has failed, so that the failure's context reaches the log.
// Call it once the capture has ended.
void replay_if_failed(const char* stream, const std::string& text);

// Standard output (descriptor 1) goes into a pipe while the object lives, read as it comes, for
// a test that waits on what a flow prints; replayed at the end when the test has failed.
class StdoutPipe {
public:
    StdoutPipe();
    ~StdoutPipe();
    StdoutPipe(const StdoutPipe&) = delete;
    StdoutPipe& operator=(const StdoutPipe&) = delete;

    std::string text();
    // Standard output back where it was, and all that went into the pipe.
    std::string end();
    // Waits until `needle` stands `n` times in the output.
    bool wait_count(const std::string& needle, size_t n, std::chrono::seconds limit = std::chrono::seconds(20));

private:
    int fds_[2] = {-1, -1};
    int saved_ = -1;
    std::thread reader_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::string text_;
};

// GoogleTest set up with the printer that keeps failures out of captures; answers what
// RUN_ALL_TESTS answers. Every test binary's main.
int run_all_tests(int argc, char** argv);

}  // namespace qztest
