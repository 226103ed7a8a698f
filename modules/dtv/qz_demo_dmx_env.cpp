// Bringing the demultiplexer up and down for the demo flows and other modules' environments.
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "dtv_verdict.h"
#include "qz_demo_dmx.h"
#include "qz_demo_tuner.h"

// Starts as the value SourceSwitch uses for live input, until InstallEnv puts the chosen table
// entry here.
QZ_U32 _eDmxPath = 0x101000;
QZ_U8 _u8PatternDepth = 0;
QZ_HANDLE _hTunerForDmx = QZ_INVALID_HANDLE;
// Four tuner arguments of up to 15 characters and a terminator, filled only by an installation
// that succeeded.
char _acDmxTuneArgs[4][16];

// The video module's accessor for the demultiplexer video filter of the current decoder; weak
// so that this module links on its own.
QZ_U32 QZ_DEMO_VIDEO_GetDmxHandle(QZ_HANDLE* phDmx) __attribute__((weak));

namespace {

// Steps 1 to 5 of the initialisation; `env` selects the environment's messages and results.
bool dmx_bring_up(bool env) {
    QZ_DMX_InitParams_t ip;
    std::memset(&ip, 0, sizeof ip);
    ip.u16Size = sizeof ip;
    QZ_RESULT r = QZ_DMX_Init(&ip);
    if (r != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to call QZ_DMX_Init()!!!\n", r, env ? "QZ_DEMO_DMX_InstallEnv" : "QZ_DEMO_DMX_Init", __LINE__);
        return false;
    }
    QZ_DMX_Caps_t caps;
    std::memset(&caps, 0, sizeof caps);
    caps.u16Size = sizeof caps;
    r = QZ_DMX_GetCaps(&caps);
    // Printed before the result is checked, so the line appears for a failed query too; fields the
    // call did not fill show as 0.
    std::printf("dmx caps infor livein = %u, pidfilt = %u, pvr = %u, filein = %u secfilt = %u, video = %u, audio = %u !\n",
                caps.u32LiveInputNum, caps.u32PidFilterNum, caps.u32PvrNum, caps.u32FileInputNum, caps.u32SectionFilter,
                caps.u32VideoPathNum, caps.u32AudioPathNum);
    if (r != QZ_OK) {
        std::printf("Error 0x%x: failed to QZ_DMX_GetCaps(...)!\n", r);
        return false;
    }
    // Only the low byte is kept: a value of 0x110 would give 0x10.
    _u8PatternDepth = static_cast<QZ_U8>(caps.u32SectionFilter & 0xFF);
    const QZ_U32 paths[2] = {0x11018, 0x22019};
    for (int i = 0; i < 2; ++i) {
        // The second path needs more than one file input and more than one video path. With two
        // file inputs but a single video path, only 0x11018 is registered and the bring-up still
        // succeeds.
        if (i == 1 && !(caps.u32FileInputNum > 1 && caps.u32VideoPathNum > 1)) break;
        r = QZ_DMX_PathRegister(paths[i], nullptr);
        if (r != QZ_OK) {
            if (env) std::printf("Error 0x%x: failed to %s(...)!\n", r, "QZ_DEMO_DMX_InstallEnv");
            else std::printf("Error 0x%x: %s(%d) failed to call QZ_DMX_PathRegister()!!!\n", r, "QZ_DEMO_DMX_Init", __LINE__);
            return false;
        }
    }
    return true;
}

}  // namespace

// Two result conventions meet in this module: this function and DeInit answer 1 for success and 0
// for failure, while the InstallEnv and UninstallEnv pair answers 0 for success and 3 for failure.
QZ_S32 QZ_DEMO_DMX_Init() {
    if (!dmx_bring_up(false)) {
        DMX_FAIL();
        return 0;
    }
    DMX_PASS();
    return 1;
}

QZ_S32 QZ_DEMO_DMX_DeInit() {
    QZ_RESULT r = QZ_DMX_DeInit();
    if (r != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to call QZ_DMX_DeInit()!!!\n", r, __FUNCTION__, __LINE__);
        DMX_FAIL();
        return 0;
    }
    DMX_PASS();
    return 1;
}

QZ_S32 QZ_DEMO_DMX_Stop(QZ_HANDLE h) {
    // The handle is tested first, so an invalid one fails without reaching the API.
    if (h == QZ_INVALID_HANDLE || QZ_DMX_Stop(h) != QZ_OK) {
        DMX_FAIL();
        return 0;
    }
    DMX_PASS();
    return 1;
}

QZ_S32 QZ_DEMO_DMX_InstallEnv(QZ_U32 u32Index) {
    // Must precede the table access below. _eDmxPath is set before the bring-up and keeps the new
    // value even if that fails.
    if (u32Index >= QZ_DEMO_DMX_PATH_COUNT) {
        DMX_FAIL();
        return 3;
    }
    _eDmxPath = kDmxPathValues[u32Index];
    if (!dmx_bring_up(true)) {
        DMX_FAIL();
        return 3;
    }
    DMX_PASS();
    return 0;
}

QZ_S32 QZ_DEMO_DMX_UninstallEnv() {
    if (QZ_DEMO_DMX_DeInit() != 1) {
        DMX_FAIL();
        return 3;
    }
    DMX_PASS();
    return 0;
}

QZ_S32 _QZ_DEMO_DMX_InstallTest(char* s1, char* s2, char* s3, char* s4, QZ_U32 u32Index) {
    // Passing a null pointer for %s is undefined in C, hence the substitute text.
    std::printf("bf QZ_DEMO_TUNER_Lock,arg1=%s,arg2=%s,arg3=%s,arg4=%s\n", s1 ? s1 : "(null)", s2 ? s2 : "(null)",
                s3 ? s3 : "(null)", s4 ? s4 : "(null)");
    // The fifth entry ends the list with a null pointer; a null argument among the four ends it
    // earlier for a reader that stops at the first null.
    char* argv[5] = {s1, s2, s3, s4, nullptr};
    QZ_S32 r = QZ_DEMO_TUNER_Lock(argv, &_hTunerForDmx);
    // The tuner call answers 1 for success. On failure the demultiplexer has not been touched yet.
    if (r != 1) {
        std::printf("af QZ_DEMO_TUNER_Lock!eRet=%d\n", r);
        return 3;
    }
    if (QZ_DEMO_DMX_InstallEnv(u32Index) != 0) {
        DMX_FAIL();
        return 3;
    }
    const char* in[4] = {s1, s2, s3, s4};
    // Longer arguments are cut to 15 characters and a null one is stored as an empty string.
    for (int i = 0; i < 4; ++i) std::snprintf(_acDmxTuneArgs[i], sizeof _acDmxTuneArgs[i], "%s", in[i] ? in[i] : "");
    return 0;
}

QZ_S32 _QZ_DEMO_DMX_UninstallTest() {
    // Takes things down in reverse order. The tuner is released only once the demultiplexer is
    // down, so after a failure its handle is still held and the call can be repeated.
    if (QZ_DEMO_DMX_UninstallEnv() != 0) {
        DMX_FAIL();
        return 3;
    }
    QZ_DEMO_TUNER_Exit(_hTunerForDmx);
    return 0;
}

QZ_S32 QZ_DEMO_DMX_InstallTest(char* s1, char* s2, char* s3, char* s4, QZ_U32 u32Index) {
    // Turns the inner result, 0 for success, into the 1 or 0 of the demo commands.
    return _QZ_DEMO_DMX_InstallTest(s1, s2, s3, s4, u32Index) == 0 ? 1 : 0;
}

QZ_S32 QZ_DEMO_DMX_UninstallTest() { return _QZ_DEMO_DMX_UninstallTest() == 0 ? 1 : 0; }

QZ_S32 QZ_DEMO_DMX_SourceSwitch(QZ_U16 u16Mode) {
    if (u16Mode == 0) {
        std::printf("DmxPath: LIVEIN\n");
        QZ_DMX_PathSwitch(0x101000);
        return 1;
    }
    if (u16Mode == 1) {
        std::printf("DmxPath: FILEIN\n");
        // This is the first path dmx_bring_up registers, so the initialisation has to come before
        // switching to file input.
        QZ_DMX_PathSwitch(0x11018);
        return 1;
    }
    std::printf("unsupport Path mode\n");
    return 0;
}

QZ_S32 QZ_DEMO_DMX_ShowScrambleStatus() {
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    // A weak function that was not linked has a null address, so it is tested before the call.
    // Without the video module the command simply answers 0.
    if (!QZ_DEMO_VIDEO_GetDmxHandle || QZ_DEMO_VIDEO_GetDmxHandle(&h) != 1) return 0;
    for (int i = 0; i < 5; ++i) {
        QZ_U32 status = 0;
        QZ_RESULT r = QZ_DMX_GetAttr(h, E_QZ_DMX_SCRAMBLE_STATUS, &status);
        if (r != QZ_OK) {
            std::printf("Error 0x%x: failed to QZ_DMX_GetAttr(E_QZ_DMX_SCRAMBLE_STATUS)!\n", r);
            return 0;
        }
        std::printf("Scramble Status = %u\n", status);
        // usleep counts microseconds: the five readings are only some 10 microseconds apart plus
        // call time, a quick burst rather than a watch over time.
        usleep(10);
    }
    return 1;
}

QZ_S32 QZ_DEMO_DMX_SetDebug(QZ_U32 u32Level) {
    static const char* const kLines[] = {"DBG: none", "DBG: error", "DBG: warning", "DBG: information", "DBG: all"};
    // The level indexes the five texts, so 4 is the last one allowed. The same number then goes to
    // the library unchanged.
    if (u32Level > 4) {
        std::printf("unsupport debug mode\n");
        DMX_FAIL();
        return 0;
    }
    std::printf("%s\n", kLines[u32Level]);
    QZ_DMX_SetDebug(QZ_DBG_CMD_SET_LEVEL, u32Level);
    DMX_PASS();
    return 1;
}

QZ_S32 QZ_DEMO_DMX_DumpInfo(QZ_BOOL bAll) {
    QZ_DMX_SetDebug(QZ_DBG_CMD_DUMP_INFO, bAll);
    DMX_PASS();
    return 1;
}
