// Video flow commands (the QZ_VIDEO_ family) on the current decoder path of the environment.
#include "video/qz_demo_video_flow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "dtv/dtv_verdict.h"
#include "dtv/qz_demo_dmx.h"
#include "qz_display.h"

// Turns single decoder and monitor operations into test commands: each takes a handle, calls the
// library, prints a verdict and returns 1 for pass or 0 for fail. Handles are read from the
// environment's globals at each call, so a decoder switch takes effect with the next command.
// GetDbgInfo and AVSyncInfo instead ask the library for handles by path. PlayIFrame also fits the
// window to the picture, and AutoZappingInSameFreq drives the environment's Stop and Start over a
// scanned programme list.
#define VID_TAG "qz_demo_video"
#define PASS(name) DTV_VERDICT_PASS(VID_TAG, __LINE__, name)
#define FAIL(name) DTV_VERDICT_FAIL(VID_TAG, __LINE__, name)

namespace {

// Guards the three lookups below, which give QZ_INVALID_HANDLE instead of reading past the arrays
// when no decoder is current.
bool cur_path_ok() { return geCurDecID < E_QZ_VIDEO_DECODER_NUM; }
QZ_HANDLE cur_dec() { return cur_path_ok() ? ghVidDec[geCurDecID] : QZ_INVALID_HANDLE; }
QZ_HANDLE cur_mon() { return cur_path_ok() ? ghVidMon[geCurDecID] : QZ_INVALID_HANDLE; }
QZ_HANDLE cur_win() { return cur_path_ok() ? _hWindowHandle[geCurDecID] : QZ_INVALID_HANDLE; }

// The flows count only 0 as success.
QZ_U32 verdict(const char* fn, int line, bool ok) {
    std::printf("[AUTO_TEST][%s][%d][%s]auto test %s\n", VID_TAG, line, fn, ok ? "pass" : "fail");
    return ok ? 1 : 0;
}
// A macro so that __FUNCTION__ and __LINE__ name the command being judged and not the helper.
#define VERDICT(ok) verdict(__FUNCTION__, __LINE__, (ok))

// Returns a zeroed block with its size already set, ready for a picture-information query; retry
// loops take a new one for each attempt.
QZ_VIDEO_PictureInfo_t fresh_info() {
    QZ_VIDEO_PictureInfo_t pi{};
    pi.u16Size = sizeof pi;
    return pi;
}

}  // namespace

// Maps the stream_type of a programme map table to a codec. Unlisted values do not fail: 0x02
// gives MPEG2 as expected, but so does any type not named here.
QZ_U32 QZ_DEMO_VIDEO_CodecOfStreamType(QZ_U8 u8StreamType) {
    switch (u8StreamType) {
        case 0x1B: return E_QZ_VIDEO_CODEC_H264;
        case 0x24: return E_QZ_VIDEO_CODEC_HEVC;
        case 0x42: return E_QZ_VIDEO_CODEC_AVS;
        default: return E_QZ_VIDEO_CODEC_MPEG2;
    }
}

// For this and the similar one-line commands, no selection is checked first: without a current
// decoder the library gets QZ_INVALID_HANDLE and its result becomes the verdict.
QZ_U32 QZ_DEMO_VIDEO_Pause(void) { return VERDICT(QZ_VIDEO_Pause(cur_dec()) == QZ_OK); }
QZ_U32 QZ_DEMO_VIDEO_Resume(void) { return VERDICT(QZ_VIDEO_Resume(cur_dec()) == QZ_OK); }
QZ_U32 QZ_DEMO_VIDEO_FreezeDisp(QZ_U8 bFreeze) { return VERDICT(QZ_VIDEO_FreezeDisp(cur_dec(), bFreeze) == QZ_OK); }

// A width or height of 0 counts as failure even if the query returned QZ_OK, because there is no
// picture to describe.
QZ_U32 QZ_DEMO_VIDEO_GetDecInfo(void) {
    QZ_VIDEO_PictureInfo_t pi = fresh_info();
    if (QZ_VIDEO_GetAttr(cur_dec(), E_QZ_VIDEO_ATTR_PICTURE_INFO, &pi) == QZ_OK && pi.u16Width && pi.u16Height) {
        std::printf("[%s][%d] Video: (Width, Height, FrameRate, Interlace) = (%d, %d, %d, %d)\n", __FUNCTION__, __LINE__,
                    pi.u16Width, pi.u16Height, static_cast<int>(pi.u32FrameRate), pi.u8Interlace);
        return VERDICT(true);
    }
    std::printf("[%s][%d] Get video information failed\n", __FUNCTION__, __LINE__);
    return VERDICT(false);
}

QZ_U32 QZ_DEMO_VIDEO_GetCurPts(void) {
    // A PTS in an MPEG stream has 33 bits, so 32 would not hold it. The value is printed before
    // the result is judged, so a 0 in the output may also come from a failed read.
    QZ_U64 pts = 0;
    QZ_RESULT r = QZ_VIDEO_GetAttr(cur_dec(), E_QZ_VIDEO_ATTR_CURRENT_PTS, &pts);
    std::printf("[%s][%d] u64Pts:%lld\n", __FUNCTION__, __LINE__, static_cast<long long>(pts));
    return VERDICT(r == QZ_OK);
}

// Prints the counters of both paths, whichever is current. Each cycle waits 50 ms and 1 s, so the
// default of 10 cycles, chosen by passing 0, blocks for about 10.5 s. The verdict is a pass in any
// case.
QZ_U32 QZ_DEMO_VIDEO_GetDbgInfo(QZ_U32 u32Cycles) {
    if (u32Cycles == 0) u32Cycles = 10;
    QZ_HANDLE main = QZ_INVALID_HANDLE, sub = QZ_INVALID_HANDLE;
    QZ_RESULT r = QZ_VIDEO_GetHandle(E_QZ_VIDEO_DECODER_MAIN, &main);
    if (r != QZ_OK)
        std::printf("Error 0x%x: %s(%d) failed to QZ_VIDEO_GetHandle(E_QZ_VIDEO_DECODER_MAIN)!\n", r, __FUNCTION__,
                    __LINE__);
    else
        std::printf(" 0x%x: %s(%d)  to QZ_VIDEO_GetHandle(E_QZ_VIDEO_DECODER_MAIN) = 0x%x!\n", r, __FUNCTION__,
                    __LINE__, main);
    r = QZ_VIDEO_GetHandle(E_QZ_VIDEO_DECODER_SUB, &sub);
    if (r != QZ_OK)
        std::printf("Error 0x%x: %s(%d) failed to QZ_VIDEO_GetHandle(E_QZ_VIDEO_DECODER_SUB)!\n", r, __FUNCTION__,
                    __LINE__);
    for (QZ_U32 i = 0; i < u32Cycles; ++i) {
        struct {
            QZ_HANDLE h;
            const char* ok;
            const char* bad;
        } rows[] = {{main, "[MAIN] Dec:%d  Err:%d  Skip:%d  Drop:%d\n", "Fail to get [MAIN] Dec:%d  Err:%d  Skip:%d  Drop:%d\n"},
                    {sub, "[SUB] Dec:%d  Err:%d  Skip:%d  Drop:%d\n", "Fail to Get [SUB] Dec:%d  Err:%d  Skip:%d  Drop:%d\n"}};
        for (const auto& row : rows) {
            // A path whose handle lookup failed is left out in every cycle, so the main path is
            // still reported on its own.
            if (row.h == QZ_INVALID_HANDLE) continue;
            QZ_VIDEO_DebugCounters_t c{};
            c.u16Size = sizeof c;
            bool ok = QZ_VIDEO_GetAttr(row.h, E_QZ_VIDEO_ATTR_DEBUG_COUNTERS, &c) == QZ_OK;
            // Both format strings of a row get the same four arguments, so they must keep the same
            // conversions in the same order.
            std::printf(ok ? row.ok : row.bad, static_cast<int>(c.u32Decoded), static_cast<int>(c.u32Error),
                        static_cast<int>(c.u32Skipped), static_cast<int>(c.u32Dropped));
        }
        usleep(50 * 1000);
        std::printf("%s()@%d: cnt: %d.\n", __FUNCTION__, __LINE__, static_cast<int>(i));
        sleep(1);
    }
    return VERDICT(true);
}

// The attribute travels as an address, so the width of the variable matters: 8 bits here, 32 bits
// in SetStartMode and SetFIFOCtrl.
QZ_U32 QZ_DEMO_VIDEO_DropErrFrame(QZ_U8 bEnable) {
    std::printf("[%s][%d] pu8Enable:%d\n", __FUNCTION__, __LINE__, bEnable);
    return VERDICT(QZ_VIDEO_SetAttr(cur_dec(), E_QZ_VIDEO_ATTR_DROP_ERROR_FRAME, &bEnable) == QZ_OK);
}

QZ_U32 QZ_DEMO_VIDEO_SetStartMode(QZ_U32 u32StartMode) {
    std::printf("[%s][%d] QZ_DEMO_VIDEO_SetStartMode.\n", __FUNCTION__, __LINE__);
    std::printf("[%s][%d] pu32StartMode:%d\n", __FUNCTION__, __LINE__, static_cast<int>(u32StartMode));
    return VERDICT(QZ_VIDEO_SetAttr(cur_dec(), E_QZ_VIDEO_ATTR_START_MODE, &u32StartMode) == QZ_OK);
}

QZ_U32 QZ_DEMO_VIDEO_SetFIFOCtrl(QZ_U32 u32FIFOCtrl) {
    std::printf("[%s][%d] u32FIFOCtrl:%d\n", __FUNCTION__, __LINE__, static_cast<int>(u32FIFOCtrl));
    return VERDICT(QZ_VIDEO_SetAttr(cur_dec(), E_QZ_VIDEO_ATTR_FIFO_CONTROL, &u32FIFOCtrl) == QZ_OK);
}

// Shows a built-in still picture: mute, decode, wait for the picture size, fit the window, unmute.
// Selector 0 takes the MPEG2 picture, any other value the H264 one.
QZ_U32 QZ_DEMO_VIDEO_PlayIFrame(QZ_U8 u8Selector) {
    QZ_HANDLE win = cur_win();
    // Muted first, so that the picture is not seen in the geometry of the one before it.
    QZ_DISPLAY_EnableWindowMute(win, 1);
    QZ_VIDEO_IFrameData_t stIFrameData =
        QZ_DEMO_VIDEO_BuiltInIFrame(u8Selector == 0 ? E_QZ_VIDEO_CODEC_MPEG2 : E_QZ_VIDEO_CODEC_H264);
    (void)QZ_VIDEO_PlayIFrame(cur_dec(), &stIFrameData);
    QZ_VIDEO_PictureInfo_t pi{};
    bool got = false;
    // The size may not be known right after the call, so it is asked for up to six times with 10
    // ms between, as in the display-change event.
    for (int i = 0; i < 6 && !got; ++i) {
        pi = fresh_info();
        got = QZ_VIDEO_GetAttr(cur_dec(), E_QZ_VIDEO_ATTR_PICTURE_INFO, &pi) == QZ_OK;
        if (!got) usleep(10 * 1000);
    }
    if (!got) return 0;
    QZ_DISPLAY_Rect_t rc = {0, 0, pi.u16Width, pi.u16Height};
    if (QZ_DISPLAY_UpdateWindowInputRect(win, &rc) != QZ_OK || QZ_DISPLAY_ApplyWindowRect(win) != QZ_OK)
        return VERDICT(false);
    // Reached only once the new geometry has been applied; the earlier returns leave the window
    // muted.
    QZ_DISPLAY_DisableWindowMute(win, 1);
    return VERDICT(true);
}

// Leaves the window muted; the next Start or PlayIFrame on this path lifts it.
QZ_U32 QZ_DEMO_VIDEO_StopIFrame(void) {
    QZ_DISPLAY_EnableWindowMute(cur_win(), 1);
    return VERDICT(QZ_VIDEO_StopIFrame(cur_dec()) == QZ_OK);
}

QZ_U32 QZ_DEMO_VIDEO_SetMuteType(QZ_U8 u8MuteType) {
    std::printf("[%s][%d] *pu8MuteType:%d\n", __FUNCTION__, __LINE__, u8MuteType);
    return VERDICT(QZ_VMON_SetAttr(cur_mon(), E_QZ_VMON_PARAMTYPE_MUTE_TYPE, &u8MuteType) == QZ_OK);
}

QZ_U32 QZ_DEMO_VIDEO_SetDispMode(QZ_U8 u8Mode) {
    std::printf("[%s][%d] u8Mode:%d\n", __FUNCTION__, __LINE__, u8Mode);
    // Widened before its address is taken, because GetDispMode reads the same attribute as a
    // 32-bit value.
    QZ_U32 mode = u8Mode;
    return VERDICT(QZ_VMON_SetAttr(cur_mon(), E_QZ_VMON_PARAMTYPE_DISPLAY_MODE, &mode) == QZ_OK);
}

QZ_U32 QZ_DEMO_VIDEO_SetAVSyncTimeout(QZ_U32 u32AVSyncTimeout) {
    std::printf("[%s][%d] u32AVSyncTimeout:%d\n", __FUNCTION__, __LINE__, static_cast<int>(u32AVSyncTimeout));
    return VERDICT(QZ_VMON_SetAttr(cur_mon(), E_QZ_VMON_PARAMTYPE_AVSYNC_TIMEOUT, &u32AVSyncTimeout) == QZ_OK);
}

namespace {
// The monitor reads: one 32-bit value, printed after a successful read.
QZ_U32 read_monitor(const char* fn, int line, QZ_U32 selector, const char* format) {
    QZ_U32 v = 0;
    // The caller's name and line are passed in, so that the verdict names the command and not this
    // helper.
    if (QZ_VMON_GetAttr(cur_mon(), selector, &v) != QZ_OK) return verdict(fn, line, false);
    // Each format must take a string and two integers in this order: function, line, value.
    std::printf(format, fn, line, static_cast<int>(v));
    return verdict(fn, line, true);
}
}  // namespace

QZ_U32 QZ_DEMO_VIDEO_GetAVSyncTimeout(void) {
    return read_monitor(__FUNCTION__, __LINE__, E_QZ_VMON_PARAMTYPE_AVSYNC_TIMEOUT, "[%s][%d] u32AVSyncTimeout:%d\n");
}
QZ_U32 QZ_DEMO_VIDEO_GetMuteType(void) {
    return read_monitor(__FUNCTION__, __LINE__, E_QZ_VMON_PARAMTYPE_MUTE_TYPE, "[%s][%d] MuteType:%d\n");
}
QZ_U32 QZ_DEMO_VIDEO_GetDispMode(void) {
    return read_monitor(__FUNCTION__, __LINE__, E_QZ_VMON_PARAMTYPE_DISPLAY_MODE, "[%s][%d] DispMode:%d\n");
}

QZ_U32 QZ_DEMO_VIDEO_SetSpeed(QZ_U32 u32Speed) {
    QZ_RESULT r = QZ_VIDEO_SetSpeed(cur_dec(), u32Speed);
    if (r != QZ_OK) std::printf("Error 0x%x: failed to QZ_DEMO_VIDEO_SetSpeed(...)!\n", r);
    return VERDICT(r == QZ_OK);
}

QZ_U32 QZ_DEMO_VIDEO_SetTrickMode(QZ_U32 u32TrickMode) {
    QZ_RESULT r = QZ_VIDEO_SetTrickMode(cur_dec(), u32TrickMode);
    if (r != QZ_OK) std::printf("Error 0x%x: failed to QZ_VIDEO_SetTrickMode(...)!\n", r);
    return VERDICT(r == QZ_OK);
}

// Works on the path given rather than the current one and initialises the monitor library itself,
// so it does not depend on an installed environment. Whether the monitor can be used is decided by
// the handle lookup, not by the result of the initialisation.
QZ_U32 QZ_DEMO_VIDEO_AVSyncInfo(QZ_U8 u8Path, QZ_U8 bEnable) {
    QZ_VMON_InitParams_t init{};
    init.u16Size = sizeof init;
    (void)QZ_VMON_Init(&init);
    QZ_HANDLE mon = QZ_INVALID_HANDLE;
    if (QZ_VMON_GetHandle(u8Path, &mon) != QZ_OK) {
        std::printf("[%s][%d] vmon is't open, please open first!!!\n", __FUNCTION__, __LINE__);
        return VERDICT(false);
    }
    std::printf("[%s][%d] pu8Enable:%d\n", __FUNCTION__, __LINE__, bEnable);
    return VERDICT(QZ_VMON_SetAttr(mon, E_QZ_VMON_PARAMTYPE_AVSYNC_INFO, &bEnable) == QZ_OK);
}

// Takes no handle, so it can be used before any decoder is open.
QZ_U32 QZ_DEMO_VIDEO_DebugLevel(QZ_U8 u8DbgLevel) {
    std::printf("[%s][%d] u8DbgLevel:%d\n", __FUNCTION__, __LINE__, u8DbgLevel);
    return VERDICT(QZ_VIDEO_SetDebug(QZ_DBG_CMD_SET_LEVEL, u8DbgLevel) == QZ_OK);
}

QZ_U32 QZ_DEMO_VIDEO_EnableFastZap(QZ_U32 u32Enable) {
    QZ_HANDLE mon = cur_mon();
    // Tested up front, so that a missing monitor fails without being reported as a library error.
    if (mon == QZ_INVALID_HANDLE) return VERDICT(false);
    // Only the low eight bits are passed on: 1 stays 1, but 256 would arrive as 0.
    QZ_U8 enable = static_cast<QZ_U8>(u32Enable);
    QZ_RESULT r = QZ_VMON_EnableFastZap(mon, enable);
    if (r == QZ_OK) {
        std::printf("%s(enable = %d) OK!\n", __FUNCTION__, enable);
        return VERDICT(true);
    }
    // Told apart only in the message; an unsupported chip fails the command like any other error.
    if (r == QZ_ERR_NOT_SUPPORT)
        std::printf("\033[31m Error 0x%x: %s(enable = %d) failed due to CHIP not support!\033[m\n", r, __FUNCTION__,
                    enable);
    else
        std::printf("\033[31m Error 0x%x: %s(enable = %d) failed!\033[m\n", r, __FUNCTION__, enable);
    return VERDICT(false);
}

// Scans, then zaps through the programmes found: stop, start the next one, wait u32IntervalMs.
// With 3 programmes and 5 zaps the order is 0, 1, 2, 0, 1. The loop tests at its end, so u32Zaps =
// 0 still makes one zap.
QZ_U32 QZ_DEMO_VIDEO_AutoZappingInSameFreq(QZ_U32 u32IntervalMs, QZ_U32 u32Zaps) {
    // The zeroing matters: the scan and read results are not evaluated, so a database that was not
    // filled in shows 0 programmes and is refused below.
    auto* db = static_cast<QZ_DEMO_DMX_DtvDatabase_t*>(std::calloc(1, sizeof(QZ_DEMO_DMX_DtvDatabase_t)));
    if (!db) {
        std::printf("pstChanInfo = NULL");
        return VERDICT(false);
    }
    (void)QZ_DEMO_DMX_Scan();
    (void)QZ_DEMO_DMX_GetDtvDatabase(db);
    // A database without a programme has nothing to zap to.
    if (db->u32ProgCount == 0 || db->u32ProgCount > QZ_DEMO_DMX_MAX_PROG) {
        std::printf("[%s][%d] no programme to zap to\n", __FUNCTION__, __LINE__);
        std::free(db);
        return VERDICT(false);
    }
    QZ_U32 i = 0;
    do {
        // In the first round this ends whatever played before the command; Stop also succeeds when
        // nothing is running.
        QZ_DEMO_VIDEO_Stop();
        // The check above excluded a count of 0, so the modulo is defined, and its upper limit
        // keeps id below QZ_DEMO_DMX_MAX_PROG.
        QZ_U32 id = i % db->u32ProgCount;
        // A reference into the allocated database, which must therefore live until the loop has
        // ended.
        const QZ_DEMO_DMX_ProgInfo_t& p = db->astProg[id];
        QZ_U32 codec = QZ_DEMO_VIDEO_CodecOfStreamType(p.u8VideoStreamType);
        QZ_DEMO_VIDEO_Start(p.u16VideoPid, p.u16PcrPid, codec);
        std::printf("\033[47;35m[%s][%d] i:%d  u32ChannelID:%d   VPid:%d  Codec:%d\033[m\n", __FUNCTION__, __LINE__,
                    static_cast<int>(i), static_cast<int>(id), p.u16VideoPid, static_cast<int>(codec));
        // useconds_t has 32 bits on Linux, so intervals up to 4294967 ms fit after the
        // multiplication.
        usleep(static_cast<useconds_t>(u32IntervalMs) * 1000);
    } while (++i < u32Zaps);
    // The last programme is stopped too, so the command leaves nothing playing.
    QZ_DEMO_VIDEO_Stop();
    std::free(db);
    // A pass means that the loop ran to its end; the result of a single start shows only in
    // Start's own output.
    return VERDICT(true);
}

QZ_U32 QZ_DEMO_VIDEO_Help(void) {
    static const char* const lines[] = {
        "---------------------------- Video Help -----------------------------",
        "1. Set debug level:",
        "\tUsage: QZ_VIDEO_DBG [debug level]",
        "\tExample:",
        "\tQZ_VIDEO_DBG 1: print error message",
        "\tQZ_VIDEO_DBG 2: print error and warning message",
        "\tQZ_VIDEO_DBG 3: print error, warning and infomation message",
        "",
        "2. QZ_VIDEO_Open: Open video decoder path",
        "\tUsage: QZ_VIDEO_OPEN [Decoder path]",
        "\t[Decoder Path]: 0:Main path 1:Sub path",
        "",
        "3. QZ_VIDEO_Close: Close video decoder path",
        "\tUsage: QZ_VIDEO_Close [Decoder path]",
        "\t[Decoder Path]: 0:Main path 1:Sub path",
        "",
        "---------------------------------------------------------------------",
        "4. QZ_VIDEO_SwitchDec: Switch decoder",
        "\tUsage: QZ_VIDEO_SwitchDec [Decoder path]",
        "",
        "---------------------------------------------------------------------",
        "5. QZ_VIDEO_Start: Video start",
        "\tUsage: QZ_VIDEO_Start [Video pid][PCR pid][Codec type]",
        "",
        "6. QZ_VIDEO_Stop: Video stop",
        "\tUsage: QZ_VIDEO_Stop",
        "",
        "------------------------- End of Video Help --------------------------",
    };
    // Printed through "%s" rather than as a format, so that a percent sign in a help line would
    // stay plain text.
    for (const char* l : lines) std::printf("%s\n", l);
    return VERDICT(true);
}
