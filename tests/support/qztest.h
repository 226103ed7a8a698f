// Test support: a temporary simulated device, trace files, running built programs.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qztest {

// A fresh simulated device for one test: a temporary folder with the default device's
// board.json (with `board_patch` merged over it, RFC 7386 style) and root/ (stream files
// linked, not copied), an empty state/. QZ_SIM points at it while the object lives; the
// previous QZ_SIM and QZ_SIM_TRACE come back and the folder is removed at the end.
class TempDevice {
public:
    explicit TempDevice(const nlohmann::json& board_patch = nlohmann::json());
    ~TempDevice();
    TempDevice(const TempDevice&) = delete;
    TempDevice& operator=(const TempDevice&) = delete;

    const std::string& dir() const { return dir_; }
    std::string root(std::string_view rel = "") const;   // <dir>/root/<rel>
    std::string state(std::string_view rel = "") const;  // <dir>/state/<rel>
    std::string board_file() const { return dir_ + "/board.json"; }

    // Merges `patch` over the current board.json and reloads the device.
    void patch_board(const nlohmann::json& patch);
    // Replaces board.json with `text` as it is (for bad files) and reloads.
    void write_board_text(const std::string& text);

    // Turns tracing on into <dir>/trace.log (QZ_SIM_TRACE) and reloads; returns the path.
    std::string enable_trace();
    std::string trace_file() const { return dir_ + "/trace.log"; }
    std::vector<std::string> trace_lines() const;
    // The environment a program run on this device needs (QZ_SIM, and QZ_SIM_TRACE if on).
    std::map<std::string, std::string> env() const;

private:
    std::string dir_;
    bool had_sim_ = false, had_trace_ = false, tracing_ = false;
    std::string old_sim_, old_trace_;
};

// Milliseconds from now until `end`, 0 once it has passed.
int ms_left(std::chrono::steady_clock::time_point end);

// Looks at `done` every few milliseconds until it holds (true) or `timeout_ms` have passed
// (false): the wait on an event or a state, with a deadline generous enough for a loaded machine.
bool wait_until(const std::function<bool()>& done, int timeout_ms = 20000);

// True when the tests run under a user-mode emulator (the ARMv7 build under qemu-arm), which
// cannot start threads in a child forked from a threaded process.
bool under_emulator();

// Whether a mapping of process `pid` ("self": this one) has `path_part` in its line of
// /proc/<pid>/maps: which libraries a process has loaded.
bool maps_contain(const std::string& pid, std::string_view path_part);

// True in the sanitizer build, whose instrumented model runs several times slower than the
// board's clock: tests that judge wall-clock pacing skip there.
constexpr bool under_sanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// The default device the tests copy ($QZ_SIM_DEFAULT, else the build's).
std::string default_device_dir();
std::string build_dir();   // $QZ_BUILD_DIR
std::string source_dir();  // $QZ_SOURCE_DIR

std::string read_file(const std::string& path);
bool write_file(const std::string& path, const std::string& text);

// What is no readable input, for the tests of file readers, made at `path` (which must not
// exist): a FIFO without a writer, a folder, or a sparse file of kHugeFileBytes.
enum class Unreadable { fifo, folder, huge };
constexpr uint64_t kHugeFileBytes = 20ull << 30;
bool make_unreadable(const std::string& path, Unreadable kind);
std::vector<std::string> read_lines(const std::string& path);

// A test's fixture file (a committed stream, table or reference), read whole into `text`: a
// failure naming the file (and QZ_SOURCE_DIR, when it is not set) when it cannot be read or is
// empty. For ASSERT_TRUE, so that a test without its fixture ends there instead of reading
// what is not there.
testing::AssertionResult read_fixture(const std::string& path, std::string* text);
testing::AssertionResult read_fixture(const std::string& path, std::vector<uint8_t>* bytes);
// The same for a JSON fixture, which must also parse.
testing::AssertionResult read_fixture(const std::string& path, nlohmann::json* doc);
std::vector<std::string> split_lines(const std::string& text);

// A built program found by name under the build folder ("" when there is none).
std::string program_path(const std::string& name);
// The program args[0] names: a path as it is, a name looked up with program_path; "" with
// `error` set when there is none.
std::string resolve_program(const std::vector<std::string>& args, std::string& error);

// argv and envp for execve: `args`, and the current environment with `env` set over it.
// The pointers point into the object, which must outlive the exec.
struct ExecVectors {
    ExecVectors(const std::vector<std::string>& args, const std::map<std::string, std::string>& env);
    ExecVectors(const ExecVectors&) = delete;
    ExecVectors& operator=(const ExecVectors&) = delete;
    std::vector<std::string> args, envs;
    std::vector<char*> argv, envp;
};

// The last step of a forked child that runs a program: the signal mask cleared, the signals
// `to_default` back to their default action, descriptors 0-2 taken from `in`, `out`, `err`,
// then `exe` run with `ev`. When it cannot be run, "<who>: cannot run <exe>: <reason>" goes
// to standard error and the child exits with 127.
[[noreturn]] void exec_in_child(const char* who, const std::string& exe, const ExecVectors& ev, int in, int out,
                                int err, std::initializer_list<int> to_default);

// Runs `fn` in a forked child and answers its result as the child's exit code (a signal N
// gives 128+N). A child still running after `timeout_s` is ended by SIGALRM.
int run_in_child(const std::function<int()>& fn, unsigned timeout_s = 10);

// Leaves hardware semaphore `id` of `dev` locked by a process that has ended unnoticed by the
// kernel (as under an emulator), its owner word as the holder recorded it or, with `owner`,
// rewritten to that pid (0: no owner recorded), and with `start` the holder's start time
// rewritten (0: not recorded). False when that could not be done.
bool leave_stale_lock(const TempDevice& dev, uint32_t id, std::optional<uint32_t> owner = std::nullopt,
                      std::optional<uint64_t> start = std::nullopt);
// Rewrites the start time recorded for the holder of semaphore `id` of `dev`, whoever holds it.
bool rewrite_owner_start(const TempDevice& dev, uint32_t id, uint64_t start);

struct ProgramResult {
    int exit_code = -1;    // when it exited
    int term_signal = 0;   // when a signal ended it
    bool timed_out = false;
    std::string out;       // standard output
    std::string err;       // standard error
    bool exited_ok() const { return !timed_out && term_signal == 0 && exit_code == 0; }
};

// Runs args[0] (a path, or a program name looked up with program_path) with `stdin_text` on
// its standard input and `env` added to the environment; kills its process group after
// `timeout_ms`. Output is captured whole.
ProgramResult run_program(const std::vector<std::string>& args, const std::string& stdin_text = "",
                          const std::map<std::string, std::string>& env = {}, int timeout_ms = 30000);

// This process's standard input reads `text` (then its end) for the life of the object, for
// the entries and flows that read their operator's answers there.
class StdinText {
public:
    explicit StdinText(const std::string& text);
    ~StdinText();
    StdinText(const StdinText&) = delete;
    StdinText& operator=(const StdinText&) = delete;

private:
    int saved_ = -1;
};

}  // namespace qztest
