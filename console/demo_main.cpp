#include "demo_main.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "copywriter.h"
#include "demo_catalogue.h"
#include "demo_exec.h"
#include "demo_getline.h"
#include "demo_variable_init.h"

namespace demo_symbols {

namespace {

#define DEMO_COUNT_ONE(M) +1
constexpr unsigned module_init_count = 0 DEMO_VARIABLE_INIT_MODULES(DEMO_COUNT_ONE);
#undef DEMO_COUNT_ONE

// The terminal settings found at start, put back on every way out.
struct termios saved_termios;
volatile sig_atomic_t termios_saved = 0;
// How long the end of a run waits for the pump to copy what is left.
constexpr int drain_timeout_ms = 3000;

void restore_terminal() {
    if (termios_saved) tcsetattr(DEMO_STDIN, TCSAFLUSH, &saved_termios);
}

// atexit: whatever ends the process normally (a module's exit(), a failed key
// read) leaves the terminal as it was and lets the pump copy what is queued.
void at_exit_raw() {
    restore_terminal();
    termios_saved = 0;
    demo_pump_finish(DEMO_STDOUT, DEMO_STDERR, drain_timeout_ms);
}

void on_fatal_signal(int sig) {
    restore_terminal();
    raise(sig);  // the handler was reset: the default action follows
}

bool printable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

// Characters of one line in plain mode, its newline not counted.
constexpr size_t plain_line_max = 511;

int plain_line_mode() {
    // The framework's direct writes (hints, arity messages) go to descriptor 4;
    // point it and its neighbours at this process's own streams rather than at
    // whatever file happens to hold those numbers.
    ::dup2(0, DEMO_STDIN);
    ::dup2(1, DEMO_STDOUT);
    ::dup2(2, DEMO_STDERR);
    // Unbuffered, so that printed output and direct writes keep their order.
    setvbuf(stdout, nullptr, _IONBF, 0);
    // Unbuffered input too: a script's Abort/Retry/Ignore question reads its answer
    // straight from the descriptor, and must find the line that follows on the pipe
    // rather than have it sitting in stdin's buffer.
    setvbuf(stdin, nullptr, _IONBF, 0);
    std::printf("version 1\n");
    demo_variable_init_all();
    char buf[plain_line_max + 1];
    for (;;) {
        std::printf("QZ > ");
        // Read by bytes rather than by fgets, so that a NUL inside a line is seen and its
        // length is the bytes read, not the text before the NUL.
        size_t n = 0;
        bool nul = false;
        int c = EOF;
        while (n < plain_line_max && (c = std::getc(stdin)) != EOF) {
            nul = nul || c == 0;
            buf[n++] = static_cast<char>(c);
            if (c == '\n') break;
        }
        buf[n] = 0;
        if (n == 0) {
            std::printf("\n");
            if (std::feof(stdin)) return 0;  // input has ended for good
            std::clearerr(stdin);
            continue;
        }
        // A line longer than the buffer is refused whole: its rest must not run as a command
        // of its own.
        if (n == plain_line_max && buf[n - 1] != '\n') {
            size_t extra = 0;
            for (; (c = std::getc(stdin)) != EOF && c != '\n';) {
                nul = nul || c == 0;
                ++extra;
            }
            if (extra > 0) {
                std::printf("line of %zu characters refused: a line holds at most %zu\n", n + extra,
                            plain_line_max);
                continue;
            }
        }
        // So is a line with a NUL: the text after it must not run as a command of its own.
        if (nul) {
            std::printf("line with a NUL byte refused\n");
            continue;
        }
        size_t i = 0;
        while (i < n && !printable(static_cast<unsigned char>(buf[i]))) ++i;
        if (i < n) {
            demo_exec::instance().commit(buf + i, static_cast<unsigned>(n - i));
        } else {
            std::printf("\n");
        }
    }
}

bool dup_to(int from, int to) { return ::dup2(from, to) == to; }

// A start-up step failed once the pump runs: let the pump copy what is queued,
// give the streams back to the terminal, and say why on its error stream (with a line on
// what to do instead, when there is one).
[[noreturn]] void fail_start(const char* what, const char* then = nullptr) {
    const int err = errno;
    demo_pump_finish(DEMO_STDOUT, DEMO_STDERR, drain_timeout_ms);
    errno = err;
    perror(what);
    if (then) std::fputs(then, stderr);
    std::exit(-1);
}

// The line editor needs a terminal; a pipe or a script is read by the plain line mode.
std::string plain_mode_hint(const char* argv0) {
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string exe = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string(argv0);
    return "demo_qz: standard input is not a terminal; for a pipe or a script run the plain line mode, "
           "the program under a name without \"demo_qz\": ln -s " + exe + " /tmp/qzcon && ... | /tmp/qzcon\n";
}

} // namespace

void demo_sigint_handler(int) {}

void demo_variable_init_all() {
    demo_init_fn cxx[module_init_count] = {};
    demo_init_fn c[module_init_count] = {};
    demo_variable_inits_cxx(cxx);
    demo_variable_inits_c(c);
    for (unsigned i = 0; i < module_init_count; ++i) {
        if (cxx[i]) cxx[i]();
        else if (c[i]) c[i]();
    }
}

int DEMO_QZ_main(int argc, char** argv) {
    (void)argc;
    struct rlimit core = {RLIM_INFINITY, RLIM_INFINITY};
    (void)setrlimit(RLIMIT_CORE, &core);
    demo_cmd_catalogue_init();

    const char* name = (argv && argv[0]) ? argv[0] : "";
    if (std::strstr(name, "demo_qz") == nullptr) return plain_line_mode();

    bool ok = true;
    if (!dup_to(0, DEMO_STDIN)) {
        std::printf("dup DEMO_STDIN failed!(%s)\n", std::strerror(errno));
        ok = false;
    }
    if (ok && !dup_to(1, DEMO_STDOUT)) {
        std::printf("dup DEMO_STDOUT failed!(%s)\n", std::strerror(errno));
        ok = false;
    }
    if (ok && !dup_to(2, DEMO_STDERR)) {
        demo_printf("dup DEMO_STDERR failed!(%s)\n", std::strerror(errno));
        ok = false;
    }
    int pipefd[2] = {-1, -1};
    if (ok && ::pipe2(pipefd, O_CLOEXEC) != 0) {
        demo_printf("open pipe failed!(%s)\n", std::strerror(errno));
        ok = false;
    }
    int zero = -1;
    if (ok && (zero = ::open("/dev/zero", O_RDONLY | O_CLOEXEC)) < 0) {
        demo_printf("open zero stream failed!(%s)\n", std::strerror(errno));
        ok = false;
    }
    if (!ok) {
        // Nothing is redirected yet: standard error is still the terminal's.
        std::fprintf(stderr, "prepare failed!\n");
        return 1;
    }
    ::dup2(zero, 0);
    ::close(zero);
    ::dup2(pipefd[1], 1);
    ::dup2(pipefd[1], 2);
    setvbuf(stdout, nullptr, _IONBF, 0);
    setvbuf(stderr, nullptr, _IONBF, 0);
    ::close(pipefd[1]);

    if (copywriter::create(pipefd[0], DEMO_STDOUT) != 0) {
        // Put the streams back so the reason reaches the terminal.
        ::dup2(DEMO_STDOUT, 1);
        ::dup2(DEMO_STDERR, 2);
        std::exit(-1);
    }
    std::atexit(at_exit_raw);

    struct sigaction sa {};
    sa.sa_handler = demo_sigint_handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: Ctrl-C must cut a blocking key read short
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGQUIT, SIG_IGN);

    if (tcgetattr(DEMO_STDIN, &saved_termios) != 0) {
        const int err = errno;
        const std::string hint = err == ENOTTY ? plain_mode_hint(name) : std::string();
        errno = err;
        fail_start("tcgetattr\n", hint.empty() ? nullptr : hint.c_str());
    }
    termios_saved = 1;
    // The terminal is changed from here on: leave it as found on a killing signal too.
    struct sigaction fatal {};
    fatal.sa_handler = on_fatal_signal;
    sigemptyset(&fatal.sa_mask);
    fatal.sa_flags = SA_RESETHAND;
    for (int sig : {SIGTERM, SIGHUP, SIGABRT}) sigaction(sig, &fatal, nullptr);

    struct termios work = saved_termios;
    work.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ECHOCTL);
    if (tcsetattr(DEMO_STDIN, TCSANOW, &work) != 0) fail_start("tcsetattr\n");

    std::printf("compile time:%s\n", __TIME__);
    std::printf("help for cmd help message.\n");
    std::printf("Ctrl+D quit demo_qz.\n");
    demo_variable_init_all();
    demo_getline();

    termios_saved = 0;
    if (tcsetattr(DEMO_STDIN, TCSAFLUSH, &saved_termios) != 0) fail_start("tcsetattr\n");
    return 0;
}

} // namespace demo_symbols
