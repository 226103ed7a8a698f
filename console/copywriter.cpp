#include "copywriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace demo_symbols {

copywriter* copywriter::obj = nullptr;

namespace {

void write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;  // a failed copy is not reported
        p += w;
        n -= static_cast<size_t>(w);
    }
}

// Knuth-Morris-Pratt over a stream of blocks, so a text split between two
// prints is still found.
class stream_matcher {
public:
    explicit stream_matcher(const char* text) : pat_(text), n_(std::strlen(text)), fail_(n_ + 1, 0) {
        size_t k = 0;
        for (size_t i = 1; i < n_; ++i) {
            while (k > 0 && pat_[i] != pat_[k]) k = fail_[k - 1];
            if (pat_[i] == pat_[k]) ++k;
            fail_[i] = k;
        }
    }
    bool feed(const char* data, size_t len) {
        if (n_ == 0) return true;
        for (size_t i = 0; i < len; ++i) {
            while (state_ > 0 && data[i] != pat_[state_]) state_ = fail_[state_ - 1];
            if (data[i] == pat_[state_]) ++state_;
            if (state_ == n_) return true;
        }
        return false;
    }

private:
    const char* pat_;
    size_t n_;
    std::vector<size_t> fail_;
    size_t state_ = 0;
};

} // namespace

copywriter::copywriter(int in, int out)
    : in_fd(in), out_fd(out), copying(1), next_slot(0), prefix(0), slots{}, slot_full{0, 0}, scan_gen(0) {
    pthread_cond_init(&slot_cond, nullptr);
    pthread_mutex_init(&mode_lock, nullptr);
    sem_init(&drained, 0, 0);
}

int copywriter::create(int in_fd, int out_fd) {
    // The earlier object is left alone rather than destroyed: in a forked child
    // its lock may have been held by a pump thread that no longer exists.
    auto* next = new copywriter(in_fd, out_fd);
    next->previous = obj;
    obj = next;
    pthread_t tid;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // The pump never takes Ctrl-C: the console thread must see it.
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGQUIT);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    // The thread is handed its own object: a later create must not move it.
    const int rc = pthread_create(&tid, &attr, demo_message_copywriter, next);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    pthread_attr_destroy(&attr);
    if (rc != 0) demo_printf("create pthread failed!(%s)\n", std::strerror(rc));
    return rc;
}

void* demo_message_copywriter(void* arg) {
    auto* pump = arg ? static_cast<copywriter*>(arg) : copywriter::obj;
    pump->copywrite();
    return nullptr;
}

void copywriter::write_prefix() {
    if (prefix == 0) return;
    const time_t now = std::time(nullptr);
    struct tm t {};
    gmtime_r(&now, &t);
    char buf[64];
    int n = 0;
    if (prefix & prefix_date) {
        n = std::snprintf(buf, sizeof buf, "[%04d:%02d:%02d] ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
        write_all(out_fd, buf, static_cast<size_t>(n));
    }
    if (prefix & prefix_time) {
        n = std::snprintf(buf, sizeof buf, "[%02d:%02d:%02d] ", t.tm_hour, t.tm_min, t.tm_sec);
        write_all(out_fd, buf, static_cast<size_t>(n));
    }
    if (prefix & prefix_pid) {
        n = std::snprintf(buf, sizeof buf, "[%d] ", static_cast<int>(::getpid()));
        write_all(out_fd, buf, static_cast<size_t>(n));
    }
    if (prefix & prefix_tid) {
        n = std::snprintf(buf, sizeof buf, "[%ld] ", static_cast<long>(::syscall(SYS_gettid)));
        write_all(out_fd, buf, static_cast<size_t>(n));
    }
}

void copywriter::copywrite() {
    static thread_local char block[slot_bytes];
    for (;;) {
        // The lock is not held while the pipe is quiet.
        const ssize_t n = ::read(in_fd, block, sizeof block);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;  // end of the pipe (or it is unusable): nothing more to copy
        pthread_mutex_lock(&mode_lock);
        if (!copying) {
            const unsigned gen = scan_gen;
            const int s = next_slot;
            while (!copying && scan_gen == gen && slot_full[s]) pthread_cond_wait(&slot_cond, &mode_lock);
            if (!copying && scan_gen == gen) {
                std::memcpy(slots[s].data, block, static_cast<size_t>(n));
                slots[s].len = static_cast<int>(n);
                slot_full[s] = 1;
                next_slot = s ^ 1;
                pthread_cond_broadcast(&slot_cond);
            }
        }
        pthread_mutex_unlock(&mode_lock);
        write_prefix();
        write_all(out_fd, block, static_cast<size_t>(n));
    }
    sem_post(&drained);
}

int copywriter::filtrate(const char* text, int secs) {
    if (text == nullptr) text = "";
    demo_printf("accept number:%d\n", static_cast<int>(std::strlen(text)));
    struct timespec deadline {};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += secs > 0 ? secs : 0;

    pthread_mutex_lock(&mode_lock);
    slot_full[0] = slot_full[1] = 0;
    next_slot = 0;
    ++scan_gen;
    copying = 0;
    pthread_cond_broadcast(&slot_cond);

    stream_matcher matcher(text);
    int found = 0;
    int s = 0;
    if (secs > 0) {
        for (;;) {
            int rc = 0;
            while (!slot_full[s] && rc != ETIMEDOUT) rc = pthread_cond_timedwait(&slot_cond, &mode_lock, &deadline);
            if (!slot_full[s]) break;  // deadline passed
            // The pump leaves a full slot alone, so it can be read unlocked.
            pthread_mutex_unlock(&mode_lock);
            const bool hit = matcher.feed(slots[s].data, static_cast<size_t>(slots[s].len));
            pthread_mutex_lock(&mode_lock);
            slot_full[s] = 0;
            pthread_cond_broadcast(&slot_cond);
            s ^= 1;
            if (hit) {
                found = 1;
                break;
            }
        }
    }
    // Back to plain copying, whatever happened; filled slots nobody looked at are let go.
    copying = 1;
    slot_full[0] = slot_full[1] = 0;
    pthread_cond_broadcast(&slot_cond);
    pthread_mutex_unlock(&mode_lock);
    return found;
}

bool copywriter::wait_drained(int timeout_ms) {
    struct timespec deadline {};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += timeout_ms / 1000;
    deadline.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    for (;;) {
        if (sem_timedwait(&drained, &deadline) == 0) {
            sem_post(&drained);  // stays drained for any later caller
            return true;
        }
        if (errno != EINTR) return false;
    }
}

int demo_script_wait_for_msg(const char* text, unsigned int secs) {
    if (copywriter::obj == nullptr) return 0;
    const int s = secs > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(secs);
    return copywriter::obj->filtrate(text, s);
}

int demo_printf(const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    const int len = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (len <= 0) return len;
    const size_t n = static_cast<size_t>(len) < sizeof buf ? static_cast<size_t>(len) : sizeof buf - 1;
    if (::write(DEMO_STDOUT, buf, n) < 0) {
        // The terminal is gone; nothing else to tell it.
    }
    return len;
}

namespace {

// Points every other write end of the pump's pipe at `to`: a library may keep a copy of the
// standard streams of its own (DirectFB's log does), which would hold the pipe open for ever.
void redirect_pipe_copies(int pipe_read_fd, int to) {
    struct stat pipe_st {};
    if (to < 0 || ::fstat(pipe_read_fd, &pipe_st) != 0) return;
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return;
    std::vector<int> fds;
    while (const dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        if (end != e->d_name && *end == 0 && fd != ::dirfd(dir)) fds.push_back(static_cast<int>(fd));
    }
    ::closedir(dir);
    for (int fd : fds) {
        struct stat st {};
        if (fd == to || ::fstat(fd, &st) != 0 || st.st_dev != pipe_st.st_dev || st.st_ino != pipe_st.st_ino) continue;
        const int fl = ::fcntl(fd, F_GETFL);
        if (fl < 0 || (fl & O_ACCMODE) == O_RDONLY) continue;
        const int fdfl = ::fcntl(fd, F_GETFD);
        ::dup3(to, fd, fdfl >= 0 && (fdfl & FD_CLOEXEC) ? O_CLOEXEC : 0);
    }
}

}  // namespace

bool demo_pump_finish(int out_fd, int err_fd, int timeout_ms) {
    copywriter* pump = copywriter::obj;
    std::fflush(stdout);
    std::fflush(stderr);
    if (pump == nullptr) return false;
    // Pointing descriptors 1 and 2 and every copy of them elsewhere lets the
    // pump read to the end of what was printed.
    if (out_fd >= 0) ::dup2(out_fd, 1);
    if (err_fd >= 0) ::dup2(err_fd, 2);
    redirect_pipe_copies(pump->in_fd, err_fd >= 0 ? err_fd : out_fd);
    return pump->wait_drained(timeout_ms);
}

} // namespace demo_symbols
