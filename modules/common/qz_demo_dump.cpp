/*
 * Writes one record to an open file or FIFO within a time limit and reports how it went.
 * write_record makes the descriptor non-blocking, writes in a loop and polls until the deadline
 * when nothing can be taken, while a guard object holds SIGPIPE back. A record that stops partway
 * is cut off again where the file allows it. The outcome is returned in a Written, whose why turns
 * a failure into text.
 */
#include "common/qz_demo_dump.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace qz_demo_dump {

namespace {

// SIGPIPE stays blocked on this thread while it writes: a FIFO whose reader went away answers
// EPIPE, and the signal that comes with it is taken back unless one was pending already.
class NoPipeSignal {
public:
    NoPipeSignal() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
        sigset_t pending;
        sigpending(&pending);
        // Pending signals of this kind merge into one, so an earlier one must be noted now; the
        // destructor then leaves it pending.
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    }
    ~NoPipeSignal() {
        if (raised_ && !was_pending_) {
            // The zero timeout takes the signal without waiting. This has to happen before the old
            // mask is restored, or the signal could be delivered.
            const timespec none{0, 0};
            while (sigtimedwait(&pipe_, nullptr, &none) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    void raised() { raised_ = true; }

private:
    sigset_t pipe_, old_;
    bool was_pending_ = false, raised_ = false;
};

}  // namespace

std::string Written::why(const char* unit, size_t unit_size) const {
    std::string text;
    // No error code means the deadline passed: a bound_ms of 1500 gives 1.5 s.
    if (error) {
        text = std::strerror(error);
    } else {
        char secs[32];
        std::snprintf(secs, sizeof secs, "%g", bound_ms / 1000.0);
        text = std::string("its reader did not take it within ") + secs + " s";
    }
    if (cut_back) {
        // A kept size of 100 with 40-byte units makes 2 whole units; a unit size of 0 counts
        // bytes.
        const uint64_t whole = unit_size ? kept / unit_size : kept;
        text += ": the file keeps " + std::to_string(whole) + " whole " + unit + (whole == 1 ? "" : "s");
    } else if (sent) {
        text += ": " + std::to_string(sent) + " of its " + std::to_string(record) + " bytes went to " +
                (fifo ? "the reader" : "the file");
    }
    return text;
}

// Bytes go straight to the descriptor, so whatever f still buffers must be flushed before the call
// to stay in order.
Written write_record(FILE* f, const void* data, size_t n, unsigned bound_ms) {
    Written w;
    const int fd = f ? ::fileno(f) : -1;
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        w.ok = false;
        w.error = fd < 0 ? EBADF : errno;
        return w;
    }
    const bool regular = S_ISREG(st.st_mode);
    w.fifo = S_ISFIFO(st.st_mode);
    w.bound_ms = bound_ms;
    w.record = n;
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0 && !(fl & O_NONBLOCK)) ::fcntl(fd, F_SETFL, fl | O_NONBLOCK);
    off_t start = -1;
    // In append mode writes land at the end whatever the offset says, so the end is where the
    // record starts.
    if (regular) start = (fl >= 0 && (fl & O_APPEND)) ? st.st_size : ::lseek(fd, 0, SEEK_CUR);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
    const auto* p = static_cast<const char*>(data);
    size_t done = 0;
    NoPipeSignal guard;
    while (done < n) {
        const ssize_t r = ::write(fd, p + done, n - done);
        if (r > 0) {
            done += static_cast<size_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
            if (left.count() <= 0) break;  // the reader stalled
            pollfd pfd{fd, POLLOUT, 0};
            // An interrupted poll just retries the write; the deadline is fixed, so interruptions
            // do not lengthen the wait.
            if (::poll(&pfd, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) {
                w.error = errno;
                break;
            }
            continue;
        }
        // A write of 0 bytes counts as an I/O error, since retrying it could loop for ever.
        w.error = r < 0 ? errno : EIO;
        if (w.error == EPIPE) guard.raised();
        break;
    }
    if (done == n) {
        if (start >= 0) w.kept = static_cast<uint64_t>(start) + n;
        return w;
    }
    w.ok = false;
    // What went of a record that did not go whole is taken back where the file allows it.
    if (start >= 0 && ::ftruncate(fd, start) == 0 && ::lseek(fd, start, SEEK_SET) == start) {
        w.cut_back = true;
        w.kept = static_cast<uint64_t>(start);
    } else {
        w.sent = done;
    }
    return w;
}

}  // namespace qz_demo_dump
