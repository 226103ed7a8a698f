// Audio capture from the console into "cap.PCM". The read monitor is a thread of its own
// that the stop and close commands join, so no read outlives the capture or writes to a
// closed file.
#include "audio/qz_demo_acap.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "common/qz_demo_dump.h"
#include "qzsim/qzsim.h"

QZ_HANDLE hAcapHandle = 0;
FILE* _fpAcapFile = nullptr;
QZ_U8 _bAcapMonitorStop = 1;

namespace {

constexpr QZ_U32 kReadSize = QZ_ACAP_READ_UNIT;
constexpr QZ_U32 kMaxReads = 10000;
const char kCapFile[] = "cap.PCM";

std::atomic<QZ_U8> monitor_stop{1};
// Never destroyed: a monitor still running at exit must not end the program.
std::thread& monitor_thread() {
    static auto* t = new std::thread;
    return *t;
}
std::mutex file_mu;  // the monitor and a counted read may both append
// The monitor ended at a write that failed, not reported yet by a stop or close.
std::atomic<bool> monitor_write_failed{false};

void pause_after_read() { std::this_thread::sleep_for(std::chrono::microseconds(500)); }

enum class ReadOnce { no_data, appended, write_failed };

// One read of a capture into a file. The read goes into the file whole or not at all: a write
// that fails says so, and the file keeps its whole reads.
ReadOnce read_once(QZ_HANDLE h, FILE* f, QZ_U8* buf) {
    if (QZ_ACAP_Read(h, buf, kReadSize) != QZ_OK) return ReadOnce::no_data;
    std::printf("QZ_ACAP_Read OK!!!!!!!\n");
    std::lock_guard<std::mutex> g(file_mu);
    const qz_demo_dump::Written w = qz_demo_dump::write_record(f, buf, kReadSize);
    if (w.ok) return ReadOnce::appended;
    std::printf("WRITE %s fail!!!!!!! (%s)\n", kCapFile, w.why("read", kReadSize).c_str());
    return ReadOnce::write_failed;
}

// Reads until told to stop; a write that fails ends it (every later read would fail too).
void _QZ_ACAP_Read_Monitor() {
    static QZ_U8 buf[kReadSize];
    while (!monitor_stop.load()) {
        if (read_once(hAcapHandle, _fpAcapFile, buf) == ReadOnce::write_failed) {
            monitor_write_failed = true;
            return;
        }
        pause_after_read();
    }
}

// Ends a running monitor: the stop request, then the thread's end. False, once, when the
// monitor had ended at a failed write.
bool end_monitor(const char* fn) {
    monitor_stop = 1;
    _bAcapMonitorStop = 1;
    if (monitor_thread().joinable()) monitor_thread().join();
    if (!monitor_write_failed.exchange(false)) return true;
    std::printf("%s: the read monitor ended at a failed write of %s\n", fn, kCapFile);
    return false;
}

QZ_ACAP_InitParams_t init_record() {
    QZ_ACAP_InitParams_t r{};
    r.u16Size = sizeof r;
    return r;
}
QZ_ACAP_OpenParams_t open_record() {
    QZ_ACAP_OpenParams_t r{};
    r.u16Size = sizeof r;
    r.u32Value = 10;
    return r;
}
QZ_ACAP_SourceAttr_t source_record(QZ_U32 device, QZ_U32 source) {
    QZ_ACAP_SourceAttr_t r{};
    r.u16Size = sizeof r;
    r.eAudioDeviceType = device;
    r.eAudioCaptureSourceType = source;
    return r;
}

}  // namespace

QZ_U32 QZ_DEMO_SCRIPT_ACAP_Init(void) {
    QZ_ACAP_InitParams_t init = init_record();
    if (QZ_ACAP_Init(&init) != QZ_OK) {
        std::printf("QZ_ACAP_Init Fail!!!!!!!\n");
        return 0;
    }
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_ACAP_Open(void) {
    QZ_ACAP_OpenParams_t open = open_record();
    if (QZ_ACAP_Open(&open, &hAcapHandle) != QZ_OK) {
        std::printf("QZ_ACAP_Open Fail!!!!!!!\n");
        return 0;
    }
    if (_fpAcapFile) {
        std::lock_guard<std::mutex> g(file_mu);
        std::fclose(_fpAcapFile);  // a new open starts a new file
    }
    std::string why;
    _fpAcapFile = qzsim::fopen_output(kCapFile, "wb+", &why);
    if (!_fpAcapFile) {
        std::printf("FOPEN cap.PCM fail!!!!!!! (%s)\n", why.c_str());
        return 0;
    }
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_ACAP_SetAttr(QZ_U32 eAudioDeviceType, QZ_U32 eAudioCaptureSourceType) {
    if (eAudioDeviceType > 1) {
        std::printf("QZ_ACAP_SetAttr Fail,eAudioDeviceType error %d\n", eAudioDeviceType);
        return 0;
    }
    if (eAudioCaptureSourceType > 34) {
        std::printf("QZ_ACAP_SetAttr Fail,eAduioCaptureSourceType error %d\n", eAudioCaptureSourceType);
        return 0;
    }
    QZ_ACAP_SourceAttr_t attr = source_record(eAudioDeviceType, eAudioCaptureSourceType);
    if (QZ_ACAP_SetAttr(hAcapHandle, QZ_ACAP_ATTR_SOURCE, &attr) != QZ_OK) {
        std::printf("QZ_ACAP_SetAttr Fail!!!!!!!\n");
        return 0;
    }
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_ACAP_Start(void) {
    if (QZ_ACAP_Start(hAcapHandle) != QZ_OK) {
        std::printf("QZ_ACAP_Start Fail!!!!!!!\n");
        return 0;
    }
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_ACAP_Read(QZ_U32 u32Count, QZ_U8 bMonitor) {
    // Without an open capture file there is nowhere to put the data.
    if (!_fpAcapFile) {
        std::printf("QZ_DEMO_SCRIPT_ACAP_Read: no capture file, open the capture first\n");
        return 0;
    }
    if (bMonitor) {
        if (monitor_thread().joinable()) {
            std::printf("QZ_DEMO_SCRIPT_ACAP_Read: the read monitor is already running\n");
            return 0;
        }
        monitor_stop = 0;
        _bAcapMonitorStop = 0;
        monitor_write_failed = false;
        try {
            monitor_thread() = std::thread(_QZ_ACAP_Read_Monitor);
        } catch (...) {
            monitor_stop = 1;
            _bAcapMonitorStop = 1;
            std::printf("QZ_DEMO_SCRIPT_ACAP_Read: failed to create the read monitor thread\n");
            return 0;
        }
        return 1;
    }
    if (u32Count > kMaxReads) {
        std::printf("10000 times is better.\n");
        u32Count = kMaxReads;
    }
    static QZ_U8 buf[kReadSize];
    bool all = true;
    for (QZ_U32 i = 0; i < u32Count; ++i) {
        const ReadOnce r = read_once(hAcapHandle, _fpAcapFile, buf);
        if (r == ReadOnce::write_failed) return 0;
        if (r != ReadOnce::appended) all = false;
        pause_after_read();
    }
    std::fflush(_fpAcapFile);
    return all ? 1 : 0;
}

QZ_U32 QZ_DEMO_SCRIPT_ACAP_Stop(void) {
    const bool written = end_monitor(__func__);
    if (QZ_ACAP_Stop(hAcapHandle) != QZ_OK) {
        std::printf("QZ_ACAP_Stop Fail!!!!!!!\n");
        return 0;
    }
    return written ? 1 : 0;
}

QZ_U32 QZ_DEMO_SCRIPT_ACAP_Close(void) {
    const bool written = end_monitor(__func__);  // nothing may write to the file once it is closed
    if (QZ_ACAP_Close(hAcapHandle) != QZ_OK) {
        std::printf("QZ_ACAP_Close Fail!!!!!!!\n");
        return 0;
    }
    if (_fpAcapFile) {
        std::lock_guard<std::mutex> g(file_mu);
        std::fclose(_fpAcapFile);
        _fpAcapFile = nullptr;
    }
    return written ? 1 : 0;
}

QZ_U32 QZ_DEMO_SCRIPT_ACAP_DeInit(void) {
    if (QZ_ACAP_DeInit() != QZ_OK) {
        std::printf("QZ_ACAP_DeInit Fail!!!!!!!\n");
        return 0;
    }
    return 1;
}

QZ_U32 QZ_DEMO_ACAPTEST(void) {
    // The console's capture file is the same "cap.PCM": truncating it under an open capture
    // would mix two captures in one file.
    if (_fpAcapFile) {
        std::printf("QZ_DEMO_ACAPTEST: cap.PCM is open by the console capture, close it first\n");
        return 0;
    }
    std::string why;
    FILE* f = qzsim::fopen_output(kCapFile, "wb+", &why);
    if (!f) {
        std::printf("FOPEN cap.PCM fail!!!!!!! (%s)\n", why.c_str());
        return 0;
    }
    auto fail = [&](const char* line) {
        std::printf("%s\n", line);
        std::fclose(f);
        return 0u;
    };
    QZ_ACAP_InitParams_t init = init_record();
    if (QZ_ACAP_Init(&init) != QZ_OK) return fail("QZ_ACAP_Init Fail!!!!!!!");
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    QZ_ACAP_OpenParams_t open = open_record();
    if (QZ_ACAP_Open(&open, &h) != QZ_OK) return fail("QZ_ACAP_Open Fail!!!!!!!");
    QZ_ACAP_SourceAttr_t attr = source_record(E_QZ_ACAP_DEVICE_0, E_QZ_ACAP_SOURCE_MAIN_MIX);
    if (QZ_ACAP_SetAttr(h, QZ_ACAP_ATTR_SOURCE, &attr) != QZ_OK) return fail("QZ_ACAP_SetAttr Fail!!!!!!!");
    if (QZ_ACAP_Start(h) != QZ_OK) return fail("QZ_ACAP_Start Fail!!!!!!!");
    static QZ_U8 buf[kReadSize];
    // A write that fails ends the reads; the capture is still taken down, and the test fails.
    bool written = true;
    for (QZ_U32 i = 0; i < kMaxReads && written; ++i) {
        written = read_once(h, f, buf) != ReadOnce::write_failed;
        pause_after_read();
    }
    if (QZ_ACAP_Stop(h) != QZ_OK) return fail("QZ_ACAP_Stop Fail!!!!!!!");
    if (QZ_ACAP_Close(h) != QZ_OK) return fail("QZ_ACAP_Close Fail!!!!!!!");
    if (QZ_ACAP_DeInit() != QZ_OK) return fail("QZ_ACAP_DeInit Fail!!!!!!!");
    if (!written) return fail("QZ_ACAP_TEST Fail!!!!!!! (cap.PCM ends at the last whole read)");
    std::fclose(f);
    std::printf("QZ_ACAP_TEST OK!!!!!!!\n");
    return 1;
}

QZ_S32 DEMO_ACAP_main(QZ_S32 argc, char** argv) {
    (void)argc;
    (void)argv;
    QZ_DEMO_ACAPTEST();
    return 1;
}
