// Watchdog demo. The test runs until Ctrl-C; it then ends the heartbeat and disables the
// watchdog, so nothing is left to bite.
#include "board/qz_demo_wdt.h"

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

QZ_HANDLE _hWdt = QZ_INVALID_HANDLE;

namespace {
std::atomic<bool> _bWdtMonitorExit{false};

void* _QZ_DEMO_WDT_Monitor_thread(void* arg) {
    if (!arg) {
        std::printf("Monitor Thread: Arg is NULL\n");
        return nullptr;
    }
    QZ_HANDLE h = *static_cast<QZ_HANDLE*>(arg);
    QZ_WDT_Monitor_t mon;
    std::memset(&mon, 0, sizeof mon);
    mon.u32Pid = static_cast<QZ_U32>(getpid());
    mon.u32Tid = static_cast<QZ_U32>(syscall(SYS_gettid));
    std::snprintf(mon.acName, sizeof mon.acName, "%s", "WdtMonitorDemoThread");
    QZ_WDT_AddMonitor(h, &mon, 10);
    timeval last{};
    gettimeofday(&last, nullptr);
    while (!_bWdtMonitorExit) {
        timeval now{};
        gettimeofday(&now, nullptr);
        if (now.tv_sec - last.tv_sec > 2) {
            std::printf("Send heart beat to monitor handle: 0x%x\n", h);
            QZ_WDT_SendHeartBeat(h, &mon);
            gettimeofday(&last, nullptr);
        }
        delay(10000);
    }
    return nullptr;
}
}  // namespace

// 10000 counts are 100 ms: a check comes well within a second of each 2-second mark.
void delay(QZ_U32 u32Count) {
    timespec t{static_cast<time_t>(u32Count / 100000), static_cast<long>(u32Count % 100000) * 10000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

QZ_U32 QZ_DEMO_WDT_InstallEnv(void) {
    QZ_RESULT r = QZ_WDT_Init();
    if (r == QZ_OK) std::printf("[DEMO_WDT] QZ_WDT_Init.....success\n");
    else if (r == QZ_HAS_INITED) std::printf("[DEMO_WDT] QZ_WDT_Init.....inited\n");
    else {
        std::printf("[DEMO_WDT] QZ_WDT_Init.....failed\n");
        return 0;
    }
    if (QZ_WDT_GetHandle(&_hWdt) == QZ_OK) {
        std::printf("[DEMO_WDT] Get handle: %d\n", static_cast<int>(_hWdt));
    } else if (QZ_WDT_Open(&_hWdt) == QZ_OK) {
        std::printf("[DEMO_WDT] QZ_WDT_Open.....success\n");
    } else {
        _hWdt = QZ_INVALID_HANDLE;
        std::printf("[DEMO_WDT] QZ_WDT_Open.....failed\n");
        return 0;
    }
    return 1;
}

// Disables the watchdog, closes the handle and takes the module down.
QZ_U32 QZ_DEMO_WDT_UninstallEnv(void) {
    if (_hWdt != QZ_INVALID_HANDLE) {
        QZ_WDT_Enable(_hWdt, 0);
        QZ_WDT_Close(_hWdt);
        _hWdt = QZ_INVALID_HANDLE;
    }
    QZ_WDT_DeInit();
    return 1;
}

namespace {
std::atomic<bool> _bWdtInterrupted{false};

void on_wdt_interrupt(int) { _bWdtInterrupted = true; }

// Until Ctrl-C reaches the console thread. The console's own handler only interrupts its key
// read, and the plain line mode leaves SIGINT to end the process; for the test's time SIGINT
// is caught here in every mode (without restart, so that the sleep is cut short), and the
// console's own handling is put back after it.
void wait_for_interrupt() {
    _bWdtInterrupted = false;
    struct sigaction sa {}, old {};
    sa.sa_handler = on_wdt_interrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sigaction(SIGINT, &sa, &old);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGINT);
    sigset_t was;
    pthread_sigmask(SIG_UNBLOCK, &unblock, &was);
    while (!_bWdtInterrupted) {
        // Short sleeps: a signal that lands between the check and the sleep is seen soon.
        timespec t{0, 200 * 1000 * 1000};
        nanosleep(&t, nullptr);
    }
    pthread_sigmask(SIG_SETMASK, &was, nullptr);
    sigaction(SIGINT, &old, nullptr);
}
}  // namespace

QZ_U32 QZ_DEMO_WDT_Test(void) {
    // Heartbeats to no watchdog would never be heard: fail before starting any.
    if (_hWdt == QZ_INVALID_HANDLE) {
        std::printf("[DEMO_WDT] no watchdog is open: run QZ_WDT_InstallEnv first\n");
        return 0;
    }
    QZ_RESULT r = QZ_WDT_InitHeartBeatMonitor(_hWdt);
    if (r != QZ_OK) {
        std::printf("[DEMO_WDT] QZ_WDT_InitHeartBeatMonitor.....failed (0x%x)\n", r);
        return 0;
    }
    _bWdtMonitorExit = false;
    pthread_t t;
    // The heartbeat thread leaves Ctrl-C to the caller's thread.
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGQUIT);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    int err = pthread_create(&t, nullptr, _QZ_DEMO_WDT_Monitor_thread, &_hWdt);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (err != 0) {
        std::printf("can't create thread:%s\n", std::strerror(err));
        return 0;  // no heartbeat: the watchdog stays off
    }
    QZ_WDT_Enable(_hWdt, 1);
    wait_for_interrupt();
    QZ_WDT_Enable(_hWdt, 0);
    _bWdtMonitorExit = true;
    pthread_join(t, nullptr);
    std::printf("[DEMO_WDT] interrupted: the watchdog is disabled\n");
    return 1;
}

int QZ_DEMO_WDT_Start(const char* pSelect) {
    if (!QZ_DEMO_WDT_InstallEnv()) return 0;
    if (pSelect && pSelect[0] == '1') {
        if (QZ_DEMO_WDT_Test() == 1) std::printf("TEST: QZ_DEMO_PM_WatchDog_Test success!\n");
        else std::printf("TEST: QZ_DEMO_PM_WatchDog_Test fail!\n");
    } else {
        std::printf("default other\n");
    }
    return 0;
}

int DEMO_WDT_main(int argc, char** argv) {
    if (argc < 2 || !argv || !argv[1]) {
        std::printf("Usage:./demo_wdt num\n");
        std::printf("      para:\n");
        std::printf("      num:1(watch dog start)\n");
        return 0;
    }
    std::printf("wdt test bin\n");
    QZ_DEMO_WDT_Start(argv[1]);
    std::printf("wdt test end\n");
    return 0;
}
