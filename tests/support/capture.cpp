// Captures on GoogleTest's own capture of a descriptor, paused around every failure report so
// that the report reaches the real output (and so the CTest log) in its place.
#include "capture.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "console_run.h"

namespace qztest {
namespace {

struct Stream {
    Stream(const char* n, void (*b)(), std::string (*e)()) : name(n), start(b), stop(e) {}
    const char* name;
    void (*start)();
    std::string (*stop)();
    bool on = false;
    bool failed = false;  // a failure was reported while capturing
    std::string text;     // captured before the last pause
};

struct Captures {
    std::mutex mu;
    Stream out{"standard output", testing::internal::CaptureStdout, testing::internal::GetCapturedStdout};
    Stream err{"standard error", testing::internal::CaptureStderr, testing::internal::GetCapturedStderr};
};

Captures& captures() {
    static auto* c = new Captures;  // threads of the model may print after main
    return *c;
}

// false when a capture of `s` is open already (the caller reports it, outside the lock).
bool start(Stream& s) {
    std::lock_guard<std::mutex> g(captures().mu);
    if (s.on) return false;
    s.text.clear();
    s.failed = false;
    s.start();
    s.on = true;
    return true;
}

void replay(const char* stream, const std::string& text) {
    std::fflush(nullptr);
    std::printf("--- %s captured while the test failed:\n%s%s--- end of the captured %s\n", stream, text.c_str(),
                text.empty() || text.back() == '\n' ? "" : "\n", stream);
    std::fflush(stdout);
}

// Ends the capture (under the lock); when a failure came while it ran, its text is replayed
// on the real output, after the failure's report.
std::string finish(Stream& s) {
    if (!s.on) return std::string();
    std::string text = s.text + s.stop();
    s.on = false;
    s.text.clear();
    if (s.failed) replay(s.name, text);
    return text;
}

std::string stop(Stream& s, const char* who) {
    bool was_on;
    std::string text;
    {
        std::lock_guard<std::mutex> g(captures().mu);
        was_on = s.on;
        text = finish(s);
    }
    if (!was_on) ADD_FAILURE() << who << ": no capture of " << s.name << " is open";
    return text;
}

// The default printer, with captures paused while it reports a failure and ended with a test.
class CapturePausingPrinter : public testing::TestEventListener {
public:
    explicit CapturePausingPrinter(testing::TestEventListener* inner) : inner_(inner) {}

    void OnTestPartResult(const testing::TestPartResult& r) override {
        if (!r.failed()) {
            inner_->OnTestPartResult(r);
            return;
        }
        Captures& c = captures();
        std::lock_guard<std::mutex> g(c.mu);
        c.err.failed |= c.err.on;
        c.out.failed |= c.out.on;
        const bool paused = c.out.on;
        if (paused) c.out.text += c.out.stop();
        inner_->OnTestPartResult(r);
        std::fflush(stdout);
        if (paused) c.out.start();
    }
    void OnTestEnd(const testing::TestInfo& t) override {
        {
            std::lock_guard<std::mutex> g(captures().mu);
            finish(captures().out);
            finish(captures().err);
        }
        inner_->OnTestEnd(t);
    }

    void OnTestProgramStart(const testing::UnitTest& u) override { inner_->OnTestProgramStart(u); }
    void OnTestIterationStart(const testing::UnitTest& u, int i) override { inner_->OnTestIterationStart(u, i); }
    void OnEnvironmentsSetUpStart(const testing::UnitTest& u) override { inner_->OnEnvironmentsSetUpStart(u); }
    void OnEnvironmentsSetUpEnd(const testing::UnitTest& u) override { inner_->OnEnvironmentsSetUpEnd(u); }
    void OnTestSuiteStart(const testing::TestSuite& s) override { inner_->OnTestSuiteStart(s); }
#ifndef GTEST_REMOVE_LEGACY_TEST_CASEAPI_
    void OnTestCaseStart(const testing::TestCase& s) override { inner_->OnTestCaseStart(s); }
    void OnTestCaseEnd(const testing::TestCase& s) override { inner_->OnTestCaseEnd(s); }
#endif
    void OnTestStart(const testing::TestInfo& t) override { inner_->OnTestStart(t); }
    void OnTestDisabled(const testing::TestInfo& t) override { inner_->OnTestDisabled(t); }
    void OnTestSuiteEnd(const testing::TestSuite& s) override { inner_->OnTestSuiteEnd(s); }
    void OnEnvironmentsTearDownStart(const testing::UnitTest& u) override { inner_->OnEnvironmentsTearDownStart(u); }
    void OnEnvironmentsTearDownEnd(const testing::UnitTest& u) override { inner_->OnEnvironmentsTearDownEnd(u); }
    void OnTestIterationEnd(const testing::UnitTest& u, int i) override { inner_->OnTestIterationEnd(u, i); }
    void OnTestProgramEnd(const testing::UnitTest& u) override { inner_->OnTestProgramEnd(u); }

private:
    std::unique_ptr<testing::TestEventListener> inner_;
};

}  // namespace

void capture_stdout() {
    if (!start(captures().out)) ADD_FAILURE() << "capture_stdout: a capture of standard output is open already";
}

std::string captured_stdout() { return stop(captures().out, "captured_stdout"); }

void capture_stderr() {
    if (!start(captures().err)) ADD_FAILURE() << "capture_stderr: a capture of standard error is open already";
}

std::string captured_stderr() { return stop(captures().err, "captured_stderr"); }

void replay_if_failed(const char* stream, const std::string& text) {
    if (testing::Test::HasFailure()) replay(stream, text);
}

StdoutPipe::StdoutPipe() {
    std::fflush(stdout);
    EXPECT_EQ(::pipe(fds_), 0);
    saved_ = ::dup(1);
    ::dup2(fds_[1], 1);
    ::close(fds_[1]);
    reader_ = std::thread([this] {
        char b[4096];
        ssize_t n;
        while ((n = ::read(fds_[0], b, sizeof b)) > 0) {
            std::lock_guard<std::mutex> g(mu_);
            text_.append(b, static_cast<size_t>(n));
            cv_.notify_all();
        }
    });
}

StdoutPipe::~StdoutPipe() {
    end();
    replay_if_failed("standard output", text_);  // a failure's report went into the pipe too
}

std::string StdoutPipe::end() {
    if (saved_ >= 0) {
        std::fflush(stdout);
        ::dup2(saved_, 1);  // the pipe's last writer goes: the reader ends
        ::close(saved_);
        saved_ = -1;
        reader_.join();
        ::close(fds_[0]);
    }
    return text_;
}

std::string StdoutPipe::text() {
    std::lock_guard<std::mutex> g(mu_);
    return text_;
}

bool StdoutPipe::wait_count(const std::string& needle, size_t n, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::fflush(stdout);  // what a flow printed into the pipe's buffer; not under mu_, which the reader takes
        std::unique_lock<std::mutex> l(mu_);
        if (cv_.wait_for(l, std::chrono::milliseconds(20), [&] { return count(text_, needle) >= n; })) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
    }
}

int run_all_tests(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::TestEventListeners& l = testing::UnitTest::GetInstance()->listeners();
    // Without a default printer (another printer asked for) captures still end with each test.
    testing::TestEventListener* printer = l.Release(l.default_result_printer());
    l.Append(new CapturePausingPrinter(printer ? printer : new testing::EmptyTestEventListener));
    return RUN_ALL_TESTS();
}

}  // namespace qztest
