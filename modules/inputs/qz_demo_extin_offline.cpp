// External-input offline detection.
#include "inputs/qz_demo_extin_offline.h"

#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "display/qz_demo_display.h"

// Runs a background task that probes input ports while no window shows them and keeps the last
// result of each in _eOfflineSignalStatus, which the status command prints. Opening sets the two
// flags and starts the task; closing raises _bofflineExit, waits until the task has set
// _offlineCreate back to 0, then joins it. In between, the task repeats one_pass, which takes a
// handle per port, debounces the signal through QZ_DEMO_EXTIN_DetectSignalStatus and closes the
// handle again. A failed open or close ends the task early, so the flag and the thread to join are
// tracked apart.
std::atomic<QZ_U8> _offlineCreate{0};
// 1 asks the task to end. It is tested after a whole pass, so a stop request lets the current pass
// finish first.
std::atomic<QZ_U8> _bofflineExit{1};
// Filled by the task as it starts. Until then the counts are zero, so a status print lists no
// port.
QZ_EXTIN_InputSourceCaps_t stInputCap[E_QZ_EXTIN_INPUTSOURCE_NUM];
// Atomic because the task writes it while the status command may read it from another thread.
// Value 0 is printed as connected.
std::atomic<QZ_U32> _eOfflineSignalStatus[E_QZ_EXTIN_INPUTSOURCE_NUM][QZ_DEMO_EXTIN_OFFLINE_PORTS];
// The reading that the current run of equal samples is compared with. It is reset at the start of
// each detection, so a run never carries over from one port to the next.
QZ_U32 _eLastDetectStatus = E_QZ_EXTIN_SIGNAL_NONE;
// 255 stands for no count seen yet, so the first pass prints whatever other count it finds.
QZ_U8 _u8LastWindowConnected = 255;

namespace {
pthread_t _s32DemoTskTid;
bool task_started = false;  // a thread to join

const char* const kLabels[] = {"YPbPr", "VGA", "HDMI", "AV", "Svideo", "Scart"};

// Milliseconds on a clock that changes of the wall time do not move, so a deadline built on it
// holds. For example 2 s and 500000000 ns give 2500.
uint64_t monotonic_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// The ports the task walks for a type: at most the size of the status table.
QZ_U32 ports_of(QZ_U32 t) { return std::min<QZ_U32>(stInputCap[t].u32InputSourceCount, QZ_DEMO_EXTIN_OFFLINE_PORTS); }

void fail_line(int line, const char* fn) { std::printf("[OFFLINE DETECT][%d][%s]auto test fail\n", line, fn); }

// One pass over every port no window shows; false when the task must end.
bool one_pass() {
    static const char fn[] = "_QZ_Offline_Task";
    QZ_U8 connected = QZ_DEMO_DISPLAY_CheckWindowConnected();
    // Printed on a change, and once more in a pass that runs after the stop request, so the
    // console is not flooded.
    if (connected != _u8LastWindowConnected || _bofflineExit == 1) {
        _u8LastWindowConnected = connected;
        std::printf("\r\n QZ_DEMO_DISPLAY_CheckWindowConnected = %d ", connected);
    }
    for (QZ_U32 t = 0; t < E_QZ_EXTIN_INPUTSOURCE_NUM; ++t) {
        for (QZ_U32 p = 0; p < ports_of(t); ++p) {
            // Read again for every port, because a window may switch its source while a pass is
            // under way.
            QZ_U16 main_src = QZ_DEMO_DISPLAY_GetWindowInputSource(0, 0);
            QZ_U16 sub_src = QZ_DEMO_DISPLAY_GetWindowInputSource(0, 1);
            // The low byte is the source type and the high byte the port: 0x0102 is type 2, port
            // 1.
            const int main_kind = main_src & 0xFF, main_port = main_src >> 8;
            const int sub_kind = sub_src & 0xFF, sub_port = sub_src >> 8;
            std::printf("\r\n%s[%d] mainWinSource=%d, subWinSource=%d,SourceType  =%d, SourceIndex = %d,"
                        "bSourceCompatible = %d\n",
                        fn, __LINE__, main_kind, sub_kind, static_cast<int>(t), static_cast<int>(p), 0);
            const bool shown = (main_kind == static_cast<int>(t) && main_port == static_cast<int>(p)) ||
                               (sub_kind == static_cast<int>(t) && sub_port == static_cast<int>(p));
            // A shown port is left alone, and its table entry keeps the value of its last probe.
            if (shown) {
                std::printf("%s %d skip online source=%d index=%d SourceType=%d\n", fn, __LINE__, main_kind, main_port,
                            static_cast<int>(t));
                continue;
            }
            QZ_HANDLE h = QZ_INVALID_HANDLE;
            // An existing handle is tried first and a new one opened when there is none. Whichever
            // call filled h, the close further down releases it.
            if (QZ_EXTIN_GetHandle(t, p, &h) != QZ_OK && QZ_EXTIN_Open(t, p, &h) != QZ_OK) {
                fail_line(__LINE__, fn);
                return false;
            }
            QZ_U32 status = E_QZ_EXTIN_SIGNAL_NONE;
            // The result is not tested: if reading fails, status stays at the no-signal value and
            // that is what gets recorded.
            QZ_DEMO_EXTIN_DetectSignalStatus(h, &status);
            _eOfflineSignalStatus[t][p] = status;
            char label[16];
            std::snprintf(label, sizeof label, "%s%c", t < 6 ? kLabels[t] : "Others",
                          p == 0 ? ' ' : static_cast<char>('1' + p));
            std::printf("\r  [OFFLINE DETECT] %10s is %s ", label, status == 0 ? "CONNECTED" : "DISCONNECTED");
            if (QZ_EXTIN_Close(h) != QZ_OK) {
                fail_line(__LINE__, fn);
                return false;
            }
            usleep(30000);
        }
    }
    return true;
}
}  // namespace

void* _QZ_Offline_Task(void*) {
    prctl(PR_SET_NAME, "QzDemoExtinOfflineThread", 0, 0, 0);
    for (QZ_U32 t = 0; t < E_QZ_EXTIN_INPUTSOURCE_NUM; ++t) {
        // The clearing has to come before the size field is set, or it would wipe the size the
        // call below is given.
        std::memset(&stInputCap[t], 0, sizeof stInputCap[t]);
        stInputCap[t].u16SizeofStructure = sizeof stInputCap[t];
        QZ_EXTIN_GetInputSourceCaps(t, &stInputCap[t]);
        // Results of an earlier run are dropped before the first pass, so they cannot be taken for
        // new ones.
        for (auto& s : _eOfflineSignalStatus[t]) s = E_QZ_EXTIN_SIGNAL_NONE;
        std::printf("\r\n stInputCap[%d].u32InputSourceCount = %d", static_cast<int>(t),
                    static_cast<int>(stInputCap[t].u32InputSourceCount));
    }
    while (_offlineCreate == 1) {
        if (!one_pass()) break;
        if (_bofflineExit == 1) break;
        usleep(30000);
    }
    // However the task ends, a stop no longer waits for it.
    _offlineCreate = 0;
    return nullptr;
}

QZ_U32 QZ_ModuleTest_EXTIN_OpenOffLineDetect(void) {
    // Already running, which counts as success. This function returns 1 on every path, so the
    // result does not tell whether a thread was started.
    if (_offlineCreate != 0) return 1;
    if (task_started) {
        // A task that ended on its own (a failed open or close) is joined before a new start.
        pthread_join(_s32DemoTskTid, nullptr);
        task_started = false;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 1048576);
    // The new thread takes its scheduling from attr instead of inheriting that of the thread that
    // creates it.
    pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_JOINABLE);
    // Both flags must be set before the thread exists: with _offlineCreate still 0 its loop would
    // not be entered, and with _bofflineExit still 1 it would stop after one pass.
    _bofflineExit = 0;
    _offlineCreate = 1;
    if (pthread_create(&_s32DemoTskTid, &attr, _QZ_Offline_Task, nullptr) == 0) {
        task_started = true;
    } else {
        // No task will clear the flag in this case, so it is cleared here; otherwise a close would
        // wait for ever.
        _offlineCreate = 0;
        }
    pthread_attr_destroy(&attr);
    return 1;
}

QZ_U32 QZ_ModuleTest_EXTIN_CloseOfflineDetect(void) {
    if (_offlineCreate == 1) {
        _bofflineExit = 1;
        while (_offlineCreate == 1) usleep(1000);
    }
    // Also reached when the task ended on its own: the wait is skipped then, but the thread still
    // has to be joined.
    if (task_started) {
        std::printf("\r\n  _s32V3DDemoTskTid = %lx", static_cast<unsigned long>(_s32DemoTskTid));
        if (pthread_join(_s32DemoTskTid, nullptr) != 0) std::printf("\r\n  QZ_ModuleTest_EXTIN_CloseOfflineDetect Error");
        task_started = false;
    }
    return 1;
}

QZ_U32 QZ_ModuleTest_EXTIN_GetOffLineDetectStatus(void) {
    static const char* const kConnected[] = {"\r YPbPr%c is Connected \n", "\r   Vga%c is Connected \n ",
                                             "\r  Hdmi%c is Connected \n", "\r    AV%c is Connected \n",
                                             "\r SVideo%c is Connected \n", "\r  Scart %c is Connected \n"};
    static const char* const kDisconnected[] = {"\r YPbPr%c is Disconnected \n", "\r   Vga%c is Disconnected \n",
                                                "\r  Hdmi%c is Disconnected \n", "\r    AV%c is Disconnected \n",
                                                "\r SVideo%c is Disconnected \n", "\r  Scart %c is Disconnected \n"};
    // The type indexes both text tables directly, so a new input type needs an entry in each, with
    // one %c for the port.
    for (QZ_U32 t = 0; t < E_QZ_EXTIN_INPUTSOURCE_NUM; ++t)
        for (QZ_U32 p = 0; p < ports_of(t); ++p) {
            const char c = p == 0 ? ' ' : static_cast<char>('0' + p);
            std::printf(_eOfflineSignalStatus[t][p] == 0 ? kConnected[t] : kDisconnected[t], c);
        }
    return 1;
}

// Accepts a status once it has been read steadily, within about one second. Returns 0 on a null
// pointer or a failed read; when time runs out it returns 1 and leaves the no-signal value in
// place.
QZ_U32 QZ_DEMO_EXTIN_DetectSignalStatus(QZ_HANDLE hExtin, QZ_U32* peStatus) {
    if (peStatus == nullptr) return 0;
    *peStatus = E_QZ_EXTIN_SIGNAL_NONE;
    QZ_U32 status = E_QZ_EXTIN_SIGNAL_NONE;
    _eLastDetectStatus = E_QZ_EXTIN_SIGNAL_NONE;
    int same = 0;
    const uint64_t deadline = monotonic_ms() + 1000;
    while (monotonic_ms() < deadline) {
        if (QZ_EXTIN_GetSignalStatus(hExtin, &status) != QZ_OK) {
            fail_line(__LINE__, __FUNCTION__);
            return 0;
        }
        if (status == _eLastDetectStatus) {
            // Six repeats in a row are needed. A port without signal matches the starting value at
            // once and takes six reads; another status takes seven, as its first read only
            // restarts the count.
            if (++same > 5) {
                *peStatus = status;
                return 1;
            }
        } else {
            _eLastDetectStatus = status;
            same = 0;
        }
        usleep(100);
    }
    return 1;
}
