// Model of the serial port: a raw pseudo-terminal (its name in state/uart0.pty) that lives as
// long as the process; reads wait, bounded, for their count; a registered callback gets every
// byte on the module's callback thread. The board's uart.peer is the line's far end: what it
// types into the port, and when after each open.
#include "qz_uart.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "basic_module.h"

namespace {

using qzsim::Module;

struct Port {};

struct UartModel {
    qzmodel::BasicModule basic{Module::UART, sizeof(QZ_UART_InitParams_t)};
    qzsim::ObjectTable<Port> ports{Module::UART, 1};
    std::mutex mu;
    int master = -1;
    int slave = -1;  // kept open so the line never hangs up between a tester's writes
    bool hostio = false;
    QZ_UART_CallbackParams_t cb{};
    std::atomic<bool> rx_run{false};
    std::thread rx;
    // the far end's typist, one run per open
    std::mutex peer_mu;
    std::condition_variable peer_cv;
    bool peer_stop = false;
    std::thread peer;
};

UartModel& uart() {
    static auto* m = new UartModel;  // immortal, as every model
    return *m;
}

QZ_RESULT traced(const char* fn, const std::string& args, QZ_RESULT r) {
    if (qzsim::trace_enabled()) qzsim::trace(Module::UART, fn, args, r);
    return r;
}

// The pseudo-terminal, made on the first open and published in the state folder.
void publish(const char* name) {
    const std::string text = std::string(name ? name : "") + "\n";
    std::string err;
    if (!qzsim::replace_file(qzsim::state_path("uart0.pty"), text.data(), text.size(), &err))
        std::fprintf(stderr, "qzsim: the serial port's name is not published: %s\n", err.c_str());
}

bool ensure_pty_locked(UartModel& u) {
    if (u.master >= 0) {
        // A port opened afresh has nothing from an earlier run waiting (the slave kept open
        // holds what was sent while no tester listened), as a serial line keeps nothing.
        tcflush(u.slave, TCIOFLUSH);
        tcflush(u.master, TCIOFLUSH);
        publish(ptsname(u.master));  // the device folder may have changed
        // An open starts with empty FIFOs, as the chip's does: nothing a former session left
        // unread on either side.
        tcflush(u.master, TCIFLUSH);
        tcflush(u.slave, TCIFLUSH);
        return true;
    }
    int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) {
        if (m >= 0) close(m);
        return false;
    }
    const char* name = ptsname(m);
    int s = name ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (s < 0) {
        close(m);
        return false;
    }
    termios t{};
    if (tcgetattr(s, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(s, TCSANOW, &t);
    }
    publish(name);
    u.master = m;
    u.slave = s;
    return true;
}

// Up to `want` bytes, waiting at most `ms` in all.
size_t read_bytes(int fd, QZ_U8* out, size_t want, uint64_t ms) {
    size_t got = 0;
    const uint64_t end = qzsim::now_ms() + ms;
    while (got < want) {
        uint64_t now = qzsim::now_ms();
        if (now >= end) break;
        pollfd p{fd, POLLIN, 0};
        int n = poll(&p, 1, static_cast<int>(std::min<uint64_t>(end - now, 1000)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) continue;
        ssize_t r = read(fd, out + got, want - got);
        if (r > 0) got += static_cast<size_t>(r);
        else if (r < 0 && errno != EINTR && errno != EAGAIN) break;
    }
    return got;
}

bool write_all(int fd, const QZ_U8* p, size_t n) {
    while (n) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

void stop_rx() {
    UartModel& u = uart();
    if (!u.rx.joinable()) return;
    u.rx_run = false;
    u.rx.join();
    qzsim::quiesce_callbacks(Module::UART, 0);
}

void stop_peer() {
    UartModel& u = uart();
    if (!u.peer.joinable()) return;
    {
        std::lock_guard<std::mutex> g(u.peer_mu);
        u.peer_stop = true;
    }
    u.peer_cv.notify_all();
    u.peer.join();
}

// Types the board's uart.peer steps ({"at_ms", "text"}, at_ms after this open) into the far end.
void start_peer(int far_end) {
    std::vector<std::pair<uint64_t, std::string>> steps;
    for (const auto& e : qzsim::board().at("uart").at("peer"))
        steps.emplace_back(e.at("at_ms").get<uint64_t>(), e.at("text").get<std::string>());
    stop_peer();
    if (steps.empty()) return;
    std::stable_sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    UartModel& u = uart();
    u.peer_stop = false;
    const uint64_t opened = qzsim::now_ms();
    u.peer = std::thread([far_end, opened, steps = std::move(steps)] {
        qzsim::block_console_signals();
        UartModel& m = uart();
        for (const auto& [at, text] : steps) {
            std::unique_lock<std::mutex> l(m.peer_mu);
            for (;;) {
                const uint64_t now = qzsim::now_ms();
                if (m.peer_stop) return;
                if (now >= opened + at) break;
                m.peer_cv.wait_for(l, std::chrono::milliseconds(opened + at - now));
            }
            l.unlock();
            write_all(far_end, reinterpret_cast<const QZ_U8*>(text.data()), text.size());
        }
    });
}

QZ_RESULT port_fd(QZ_HANDLE h, int* fd) {
    QZ_RESULT r = QZ_OK;
    if (!uart().basic.inited()) return QZ_ERR_NOT_INITED;
    if (!uart().ports.lookup(h, &r)) return r;
    std::lock_guard<std::mutex> g(uart().mu);
    *fd = uart().master;
    return *fd >= 0 ? QZ_OK : QZ_ERR_FAILED;
}

}  // namespace

QZ_RESULT QZ_UART_Init(const QZ_UART_InitParams_t* pstInitParams) { return uart().basic.init(__func__, pstInitParams); }

QZ_RESULT QZ_UART_DeInit(void) {
    return uart().basic.deinit(__func__, [] {
        stop_rx();
        stop_peer();
        uart().ports.clear();
    });
}

QZ_RESULT QZ_UART_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) { return uart().basic.set_debug(__func__, eCmd, u32Value); }

QZ_RESULT QZ_UART_Open(const QZ_UART_OpenParams_t* p, QZ_HANDLE* out) {
    QZ_RESULT r = QZ_OK;
    if (!uart().basic.inited()) r = QZ_ERR_NOT_INITED;
    else if (!p || !out || p->u32Port != 0) r = QZ_ERR_INVALID_PARAMETER;
    else {
        std::lock_guard<std::mutex> g(uart().mu);
        if (!ensure_pty_locked(uart())) r = QZ_ERR_FAILED;
    }
    if (r == QZ_OK) r = uart().ports.open(0, std::make_shared<Port>(), out);
    if (r == QZ_OK) start_peer(uart().slave);
    return traced(__func__, p ? qzsim::fmt("{%u, %u}", p->u32Port, p->u32Mode) : "null", r);
}

QZ_RESULT QZ_UART_Close(QZ_HANDLE h) {
    QZ_RESULT r = uart().basic.inited() ? QZ_OK : QZ_ERR_NOT_INITED;
    std::shared_ptr<Port> last;
    if (r == QZ_OK) r = uart().ports.close(h, &last);
    if (r == QZ_OK && last) {
        stop_rx();
        stop_peer();
    }
    return traced(__func__, qzsim::fmt("0x%x", h), r);
}

QZ_RESULT QZ_UART_Write(QZ_HANDLE h, const QZ_UART_Data_t* d) {
    int fd = -1;
    QZ_RESULT r = port_fd(h, &fd);
    if (r == QZ_OK && (!d || (!d->pu8Data && d->u32Count))) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK && !write_all(fd, d->pu8Data, d->u32Count)) r = QZ_ERR_FAILED;
    return traced(__func__, d ? qzsim::fmt("0x%x, %u bytes", h, d->u32Count) : "null", r);
}

QZ_RESULT QZ_UART_Read(QZ_HANDLE h, QZ_UART_Data_t* d) {
    int fd = -1;
    QZ_RESULT r = port_fd(h, &fd);
    if (r == QZ_OK && (!d || (!d->pu8Data && d->u32Count))) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK && uart().rx.joinable()) r = QZ_ERR_BUSY;  // the callback takes the bytes
    if (r == QZ_OK) {
        const uint64_t ms = qzsim::board_value<uint64_t>("/uart/read_timeout_ms");
        size_t got = read_bytes(fd, d->pu8Data, d->u32Count, ms);
        if (got < d->u32Count) r = QZ_ERR_TIMEOUT;
        d->u32Count = static_cast<QZ_U32>(got);
    }
    return traced(__func__, d ? qzsim::fmt("0x%x, %u bytes", h, d->u32Count) : "null", r);
}

QZ_RESULT QZ_UART_PutChar(QZ_HANDLE h, QZ_CHAR c) {
    int fd = -1;
    QZ_RESULT r = port_fd(h, &fd);
    QZ_U8 b = static_cast<QZ_U8>(c);
    if (r == QZ_OK && !write_all(fd, &b, 1)) r = QZ_ERR_FAILED;
    return traced(__func__, qzsim::fmt("0x%x, 0x%02x", h, b), r);
}

QZ_RESULT QZ_UART_RegisterCallback(QZ_HANDLE h, const QZ_UART_CallbackParams_t* p) {
    int fd = -1;
    QZ_RESULT r = port_fd(h, &fd);
    if (r == QZ_OK && (!p || !p->pfnCallback)) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        stop_rx();
        {
            std::lock_guard<std::mutex> g(uart().mu);
            uart().cb = *p;
        }
        uart().rx_run = true;
        uart().rx = std::thread([fd] {
            qzsim::block_console_signals();
            while (uart().rx_run) {
                QZ_U8 b = 0;
                if (read_bytes(fd, &b, 1, 100) != 1) continue;
                QZ_UART_CallbackParams_t cb;
                {
                    std::lock_guard<std::mutex> g(uart().mu);
                    cb = uart().cb;
                }
                qzsim::post_callback(Module::UART, 0, [cb, b] { cb.pfnCallback(cb.u32Value, b); });
            }
        });
    }
    return traced(__func__, qzsim::fmt("0x%x", h), r);
}

QZ_RESULT QZ_UART_SetBaudrate(QZ_HANDLE h, QZ_U32 u32Baudrate) {
    int fd = -1;
    return traced(__func__, qzsim::fmt("0x%x, %u", h, u32Baudrate), port_fd(h, &fd));
}

QZ_RESULT QZ_UART_HostioDebug(QZ_BOOL bEnable) {
    QZ_RESULT r = uart().basic.inited() ? QZ_OK : QZ_ERR_NOT_INITED;
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> g(uart().mu);
        uart().hostio = bEnable != 0;
    }
    return traced(__func__, qzsim::fmt("%u", bEnable), r);
}
