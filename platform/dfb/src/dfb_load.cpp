// DirectFB's library is loaded by the first call into it, not at the program's start: most runs
// of the programs never open a surface, and DirectFB with its own libraries is the largest part
// of what a start would otherwise pay for. Every other call goes through the interfaces that
// DirectFBCreate hands out, so these few entries are all the program takes from the library by
// name. The board's input driver joins DirectFB's input drivers once the library is there,
// before DirectFB looks for them.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <directfb.h>

#include "sim_input.h"

extern char** environ;

namespace {

struct Library {
    void* handle = nullptr;
    DFBResult (*init)(int*, char*(*[])) = nullptr;
    DFBResult (*set_option)(const char*, const char*) = nullptr;
    DFBResult (*create)(IDirectFB**) = nullptr;
    DFBResult (*error)(const char*, DFBResult) = nullptr;
    DFBResult (*error_fatal)(const char*, DFBResult) = nullptr;
    const char* (*error_string)(DFBResult) = nullptr;
};

template <class F>
bool bind(void* h, const char* name, F* out) {
    *out = reinterpret_cast<F>(dlsym(h, name));
    return *out != nullptr;
}

// The DirectFB system of this process: the one DFBARGS names, or one set by DirectFBSetOption;
// headless hosts run the dummy system when neither names one (an empty DFBARGS included), so
// the programs need no DFBARGS from the user. The dummy system's screen is otherwise 8 x 8
// pixels: full-screen views need a real size, whatever else DFBARGS says.
std::mutex g_system_mu;
std::string g_system;

void default_system() {
    const char* args = getenv("DFBARGS");
    const std::string a = args ? args : "";
    bool mode = false, sighandler = false;
    std::lock_guard<std::mutex> g(g_system_mu);
    for (size_t at = 0; at <= a.size();) {
        size_t end = a.find(',', at);
        if (end == std::string::npos) end = a.size();
        const std::string word = a.substr(at, end - at);
        const size_t eq = word.find('=');
        const std::string key = word.substr(0, eq);
        if (key == "system") g_system = eq == std::string::npos ? "" : word.substr(eq + 1);
        mode = mode || key == "mode";
        sighandler = sighandler || key == "sighandler" || key == "no-sighandler";
        at = end + 1;
    }
    if (!g_system.empty()) return;
    // DirectFB's own signal handler would end the process on the console's Ctrl-C.
    std::string with = a.empty() ? "quiet" : a;
    with += ",system=dummy";
    if (!sighandler) with += ",no-sighandler";
    if (!mode) with += ",mode=1280x720";
    setenv("DFBARGS", with.c_str(), 1);
    g_system = "dummy";
}

// What the process gave DirectFB beyond DFBARGS, so that a trial start in another process
// starts the same way: its "--dfb:" arguments and its options. Each start passes them again:
// an argument is kept once, an option's later value replaces the earlier one.
std::mutex g_given_mu;
std::vector<std::string> g_given_args;
std::vector<std::pair<std::string, std::optional<std::string>>> g_given_options;

void record_args(int* argc, char*(*argv[])) {
    if (!argc || !argv || !*argv) return;
    std::lock_guard<std::mutex> g(g_given_mu);
    for (int i = 1; i < *argc; ++i) {
        const char* a = (*argv)[i];
        if (!a || std::strncmp(a, "--dfb:", 6) != 0) continue;
        bool known = false;
        for (const std::string& k : g_given_args) known = known || k == a;
        if (!known) g_given_args.emplace_back(a);
    }
}

void record_option(const char* name, const char* value) {
    std::lock_guard<std::mutex> g(g_given_mu);
    std::optional<std::string> v;
    if (value) v = value;
    for (auto& o : g_given_options)
        if (o.first == name) {
            o.second = v;
            return;
        }
    g_given_options.emplace_back(name, v);
}

// One line each: "A" and the argument, "O" and the option's name, "=" and its value if any.
std::string given_text() {
    std::lock_guard<std::mutex> g(g_given_mu);
    std::string t;
    for (const std::string& a : g_given_args) t += "A" + a + "\n";
    for (const auto& o : g_given_options) t += "O" + o.first + (o.second ? "=" + *o.second : "") + "\n";
    return t;
}

bool load(Library* lib) {
    // Global, as if linked: DirectFB's own modules (systems, drivers) resolve against it.
    void* h = dlopen(QZ_DIRECTFB_SONAME, RTLD_NOW | RTLD_GLOBAL);
    if (!h) {
        const char* e = dlerror();
        std::fprintf(stderr, "dfb: cannot load DirectFB (%s): %s\n", QZ_DIRECTFB_SONAME, e ? e : "not found");
        return false;
    }
    lib->handle = h;
    if (!bind(h, "DirectFBInit", &lib->init) || !bind(h, "DirectFBSetOption", &lib->set_option) ||
        !bind(h, "DirectFBCreate", &lib->create) || !bind(h, "DirectFBError", &lib->error) ||
        !bind(h, "DirectFBErrorFatal", &lib->error_fatal) || !bind(h, "DirectFBErrorString", &lib->error_string)) {
        std::fprintf(stderr, "dfb: %s lacks DirectFB's entries\n", QZ_DIRECTFB_SONAME);
        return false;
    }
    return true;
}

const Library* library() {
    static Library lib;
    static const Library* ready = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        default_system();
        if (!load(&lib)) return;
        if (!qz_sim_input_register(lib.handle)) std::fprintf(stderr, "dfb: the board's keypad and remote are not offered\n");
        ready = &lib;
    });
    return ready;
}

// Debian's DirectFB 1.7 does not survive every system that fails to start: its dispatch thread
// may go on over the world it has freed, and the process dies of it. So the first start of a
// process is tried in a process of its own, this program again, which does only that: it
// starts DirectFB as given, ends it, writes the result on descriptor 3 and exits before the
// program's own code runs. Whatever DFBARGS says, only that trial can die of it.
constexpr char kTrialVariable[] = "QZ_DFB_TRIAL_START";
constexpr int kTrialStatusFd = 3;
// A start that hangs (an X display that never answers) is given up rather than waited for.
constexpr int kTrialLimitMs = 30000;
constexpr size_t kTrialSaysMax = 65536;

DFBResult trial_start(const Library& lib, const std::string& given) {
    std::vector<std::string> args = {"dfb-trial"};
    std::vector<std::pair<std::string, std::optional<std::string>>> options;
    for (size_t at = 0; at < given.size();) {
        size_t end = given.find('\n', at);
        if (end == std::string::npos) end = given.size();
        const std::string line = given.substr(at, end - at);
        at = end + 1;
        if (line.size() < 2) continue;
        if (line[0] == 'A') args.push_back(line.substr(1));
        if (line[0] != 'O') continue;
        const size_t eq = line.find('=');
        std::optional<std::string> v;
        if (eq != std::string::npos) v = line.substr(eq + 1);
        options.emplace_back(line.substr(1, eq == std::string::npos ? std::string::npos : eq - 1), v);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());
    char** pargv = argv.data();
    DFBResult r = lib.init(&argc, &pargv);
    for (size_t i = 0; r == DFB_OK && i < options.size(); ++i)
        r = lib.set_option(options[i].first.c_str(), options[i].second ? options[i].second->c_str() : nullptr);
    if (r != DFB_OK) return r;
    IDirectFB* dfb = nullptr;
    r = lib.create(&dfb);
    if (r == DFB_OK && dfb) dfb->Release(dfb);
    return r;
}

// Runs before any of the program's own start-up code (and before its threads): in a trial
// process nothing else of the program runs.
__attribute__((constructor(101))) void trial_process() {
    const char* given = getenv(kTrialVariable);
    struct stat st {};
    if (!given || fstat(kTrialStatusFd, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
    // A trial that dies of its start has done its job: it leaves no core file behind.
    struct rlimit no_core = {0, 0};
    (void)setrlimit(RLIMIT_CORE, &no_core);
    DFBResult r = DFB_INIT;
    Library lib;
    if (load(&lib)) r = trial_start(lib, given);
    char line[24];
    const int n = std::snprintf(line, sizeof line, "%d\n", static_cast<int>(r));
    std::fflush(stderr);
    if (::write(kTrialStatusFd, line, static_cast<size_t>(n)) < 0) _exit(1);
    _exit(0);
}

struct Trial {
    std::string key;     // DFBARGS and what was given, for which it ran
    DFBResult result = DFB_INIT;
    std::string says;    // for a failed start: DirectFB's own messages and why it is refused
};

std::string system_name() {
    std::lock_guard<std::mutex> g(g_system_mu);
    return g_system;
}

// Reads the trial's output and its result until both end, within the limit; false on time-out.
bool read_trial(int out_fd, int status_fd, std::string* says, std::string* status) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTrialLimitMs);
    struct pollfd p[2] = {{out_fd, POLLIN, 0}, {status_fd, POLLIN, 0}};
    std::string* to[2] = {says, status};
    int open_fds = 2;
    while (open_fds > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        const int n = ::poll(p, 2, static_cast<int>(left.count()));
        if (n < 0 && errno != EINTR) return false;
        for (int i = 0; n > 0 && i < 2; ++i) {
            if (p[i].fd < 0 || !p[i].revents) continue;
            char buf[4096];
            const ssize_t got = ::read(p[i].fd, buf, sizeof buf);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                p[i].fd = -1;
                --open_fds;
            } else if (to[i]->size() < kTrialSaysMax) {
                to[i]->append(buf, static_cast<size_t>(got));
            }
        }
    }
    return true;
}

Trial run_trial(const Library& lib, const std::string& given) {
    Trial t;
    const std::string refused = "dfb: DirectFB's " + system_name() + " system cannot start here: ";
    int out[2] = {-1, -1}, status[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(status, O_CLOEXEC) != 0) {
        t.says = refused + "no pipe for its trial start (" + std::strerror(errno) + ")\n";
        for (int fd : {out[0], out[1]})
            if (fd >= 0) ::close(fd);
        return t;
    }
    std::vector<std::string> env;
    const size_t vlen = std::strlen(kTrialVariable);
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, kTrialVariable, vlen) != 0 || (*e)[vlen] != '=') env.emplace_back(*e);
    env.push_back(std::string(kTrialVariable) + "=" + given);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char name[] = "dfb-trial";
    char* argv[] = {name, nullptr};

    posix_spawn_file_actions_t fa;
    posix_spawnattr_t at;
    posix_spawn_file_actions_init(&fa);
    posix_spawnattr_init(&at);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, out[1], 2);
    posix_spawn_file_actions_adddup2(&fa, status[1], kTrialStatusFd);
    // Nothing else of this process goes along: above all not the console's own output pipe.
    posix_spawn_file_actions_addclosefrom_np(&fa, kTrialStatusFd + 1);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&at, &none);
    posix_spawnattr_setflags(&at, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int err = posix_spawn(&pid, "/proc/self/exe", &fa, &at, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&at);
    ::close(out[1]);
    ::close(status[1]);
    if (err != 0) {
        ::close(out[0]);
        ::close(status[0]);
        t.says = refused + "its trial start could not run (" + std::strerror(err) + ")\n";
        return t;
    }
    std::string says, result;
    const bool ended = read_trial(out[0], status[0], &says, &result);
    ::close(out[0]);
    ::close(status[0]);
    if (!ended) ::kill(pid, SIGKILL);
    int ws = 0;
    while (::waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
    }
    char* end = nullptr;
    const long r = std::strtol(result.c_str(), &end, 10);
    if (ended && end != result.c_str() && *end == '\n') {
        t.result = static_cast<DFBResult>(r);
        if (t.result != DFB_OK) t.says = says + refused + "its start fails (" + lib.error_string(t.result) + ")\n";
        return t;
    }
    t.says = says + refused;
    if (!ended) {
        t.says += "its trial start did not end within " + std::to_string(kTrialLimitMs / 1000) + " s\n";
    } else if (WIFSIGNALED(ws)) {
        const int sig = WTERMSIG(ws);
        const char* what = strsignal(sig);
        t.says += "its trial start died of signal " + std::to_string(sig) + " (" + (what ? what : "?") + ")\n";
    } else {
        t.says += "its trial start ended with status " + std::to_string(WIFEXITED(ws) ? WEXITSTATUS(ws) : -1) +
                  " without a result\n";
    }
    return t;
}

// The start of this process's DirectFB as it now stands, tried once in a trial process; the
// result is kept while DFBARGS and what was given stay the same.
DFBResult trial_result(const Library& lib) {
    static std::mutex mu;
    static std::optional<Trial> last;
    const std::string given = given_text();
    const char* args = getenv("DFBARGS");
    const std::string key = std::string(args ? args : "") + '\n' + given;
    std::lock_guard<std::mutex> g(mu);
    if (!last || last->key != key) {
        last = run_trial(lib, given);
        last->key = key;
    }
    if (last->result != DFB_OK) std::fputs(last->says.c_str(), stderr);
    return last->result;
}

}  // namespace

extern "C" {

DFBResult DirectFBInit(int* argc, char*(*argv[])) {
    const Library* l = library();
    if (!l) return DFB_INIT;
    record_args(argc, argv);
    return l->init(argc, argv);
}

DFBResult DirectFBSetOption(const char* name, const char* value) {
    const Library* l = library();
    if (!l) return DFB_INIT;
    DFBResult r = l->set_option(name, value);
    if (r == DFB_OK && name) {
        record_option(name, value);
        std::lock_guard<std::mutex> g(g_system_mu);
        if (!std::strcmp(name, "system")) g_system = value ? value : "";
    }
    return r;
}

DFBResult DirectFBCreate(IDirectFB** interface_ptr) {
    const Library* l = library();
    if (!l) return DFB_INIT;
    const DFBResult r = trial_result(*l);
    return r == DFB_OK ? l->create(interface_ptr) : r;
}

DFBResult DirectFBError(const char* msg, DFBResult result) {
    if (const Library* l = library()) return l->error(msg, result);
    std::fprintf(stderr, "%s: DirectFB error %d\n", msg ? msg : "DirectFB", static_cast<int>(result));
    return result;
}

DFBResult DirectFBErrorFatal(const char* msg, DFBResult result) {
    if (const Library* l = library()) return l->error_fatal(msg, result);
    DirectFBError(msg, result);
    std::exit(static_cast<int>(result));
}

const char* DirectFBErrorString(DFBResult result) {
    const Library* l = library();
    return l ? l->error_string(result) : "DirectFB is not loaded";
}

}  // extern "C"
