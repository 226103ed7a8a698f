// Test-pattern verification: for ten decoder timings the window's pattern is captured at
// 720 x 480 and either kept as the base bitmap or compared with it by colour histogram.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "dtv/dtv_verdict.h"
#include "qz_cap.h"
#include "qz_demo_display_bmp.h"
#include "qz_demo_display_flow.h"
#include "qz_demo_display_manual.h"
#include "qz_os.h"
#include "qz_sys.h"
#include "qz_video.h"
#include "qzsim/qzsim.h"

// -1 means that no semaphore exists. Both the callback and the cleanup rely on it.
QZ_S32 _gs32CapSemaphoreId = -1;

namespace {

namespace bmp = qz_demo_bmp;

// One decoder timing and the base bitmap it is compared with. The rate is in whole frames per
// second, and the base name lacks the folder, the colour format and the extension.
struct VopGenCfg {
    QZ_U16 u16Width, u16Height, u16FrameRate;
    QZ_U8 bInterlace;
    const char* pBaseName;
};
const char kBase1080[] = "SCPattern_bmp_vop(1920X1080P@30)_scale_to_720X480";
const char kBase720[] = "SCPattern_bmp_vop(1280X720P@50)_scale_to_720X480";
const char kBase576[] = "SCPattern_bmp_vop(720X576P@25)_scale_to_720X480";
const char kBase480[] = "SCPattern_bmp_vop(720X480P@30)_scale_to_720X480";
// Timings of one size share a base, whatever their rate or scan. The first row of each size is the
// one whose dump produces that base: 1920, 1080, 30, progressive is written under kBase1080 plus
// the format suffix. Changing such a row, or the pattern in frame_name, breaks the link between
// dump and comparison.
const VopGenCfg _stVopGenCfgArray[10] = {
    {1920, 1080, 30, 0, kBase1080}, {1920, 1080, 25, 0, kBase1080}, {1920, 1080, 60, 1, kBase1080},
    {1920, 1080, 50, 1, kBase1080}, {1280, 720, 50, 0, kBase720},   {1280, 720, 60, 0, kBase720},
    {720, 576, 25, 0, kBase576},    {720, 576, 50, 1, kBase576},    {720, 480, 30, 0, kBase480},
    {720, 480, 60, 1, kBase480},
};

constexpr QZ_U16 kCapW = 720, kCapH = 480;
// A capture that never completes fails its timing instead of blocking the console.
constexpr QZ_U32 kCaptureWaitMs = 2000;

const char kVerify[] = "QZ_DEMO_DISPLAY_VerifyWinTestPattern";
const char kOne[] = "_QZ_DEMO_DISPLAY_DoOnePatternVerify";

// One verification at a time: the semaphore and the capture buffer are module-wide.
std::mutex g_verify_lock;

// Prints only; the break has to be written at the place of the call.
void break_fail(int line, const char* step) {
    std::printf("[BREAK_IF_FAIL][%s][%d][%s]condition check failed\n", DISP_TAG, line, step);
}
void break_false(int line, const char* step) {
    std::printf("[BREAK_IF_FALSE][%s][%d][%s]condition check failed\n", DISP_TAG, line, step);
}

// State of one verification, shared by its ten timings. D and W belong to the caller and are not
// closed, while V is closed at the end. pa and va are two addresses of the same buffer: the
// capture is given pa, the code reads through va.
struct Context {
    QZ_HANDLE D = QZ_INVALID_HANDLE, W = QZ_INVALID_HANDLE, V = QZ_INVALID_HANDLE;
    QZ_U8 dump = 0;
    QZ_U32 len = 0, pa = 0;
    QZ_VIRT va = 0;
    QZ_U32 color_fmt = 0;  // 0 RGB
    const char* fmt_name() const { return color_fmt == 0 ? "RGB" : "YUV"; }
};

// Wakes the waiting verification when bit 0 is set, the same event value the callback is
// registered with. The test for -1 drops an event that comes when no semaphore exists.
void _Capture_Callback(QZ_HANDLE, QZ_U32 u32EventFlags, void*) {
    if ((u32EventFlags & 1) && _gs32CapSemaphoreId != -1) QZ_OS_ReleaseSemaphore(_gs32CapSemaphoreId);
}

// Builds the full name from the timing itself. A failed comparison gets "_Failure" in its name, so
// its capture cannot overwrite a base. The longest name from the table has 75 characters, well
// within the 128 bytes.
std::string frame_name(const VopGenCfg& e, bool failure, const char* fmt) {
    char name[128];
    std::snprintf(name, sizeof name,
                  failure ? "/tvconfig/SCPattern_bmp_vop_Failure(%dX%d%s@%d)_scale_to_%dX%d_%s.bmp"
                          : "/tvconfig/SCPattern_bmp_vop(%dX%d%s@%d)_scale_to_%dX%d_%s.bmp",
                  e.u16Width, e.u16Height, e.bInterlace ? "I" : "P", e.u16FrameRate, kCapW, kCapH, fmt);
    return name;
}

}  // namespace

// Writes through a temporary file renamed over the name, so that a failed write never leaves a
// partial bitmap, nor the tail of a longer old one, in place of a good file.
QZ_U32 _QZ_DEMO_DISPLAY_DumpBmp(const QZ_U8* pPixels, QZ_U32 u32W, QZ_U32 u32H, QZ_U32 u32ColorFmt, const VopGenCfg* e,
                                QZ_U8 bFailure) {
    const std::string name = frame_name(*e, bFailure != 0, u32ColorFmt == 0 ? "RGB" : "YUV");
    const std::string path = qz_sim_path(name.c_str());
    std::vector<uint8_t> file = bmp::file_of(pPixels, u32W, u32H);
    std::string err;
    if (!qzsim::replace_file(path, file.data(), file.size(), &err)) {
        std::printf("%s\n", err.c_str());
        std::printf("[%s %d] write \"%s\" failed \n", "_QZ_DEMO_DISPLAY_DumpBmp", __LINE__, name.c_str());
        return 0;
    }
    // Pushes the file out to storage before the line below reports it as done.
    sync();
    std::printf("[%s %d] dumpbmp file \"%s\" done !!!\n", "_QZ_DEMO_DISPLAY_DumpBmp", __LINE__, name.c_str());
    return 1;
}

// Reads the whole base bitmap (at most one byte more than a 720 x 480 file, so an oversized
// file is seen) and checks it.
bool _QZ_DEMO_DISPLAY_ReadBaseBmp(const char* pPath, std::vector<QZ_U8>* pPixels) {
    static const char kName[] = "_QZ_DEMO_DISPLAY_ReadBaseBmp";
    std::string err;
    int fd = qzsim::open_regular(qz_sim_path(pPath), &err);
    if (fd < 0) {
        std::printf("%s\n", err.c_str());
        std::printf("[%s %d] open \"%s\" failed \n", kName, __LINE__, pPath);
        return false;
    }
    std::vector<uint8_t> data(bmp::kHeaderSize + bmp::kBaseImageSize + 1);
    size_t got = 0;
    // A read may return less than was asked for, so the loop collects until the buffer is full or
    // the file ends. An interrupted read is repeated. Any other error also ends the loop, and the
    // check below then sees only the bytes that arrived.
    while (got < data.size()) {
        ssize_t n = read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    if (!bmp::parse_base(data.data(), got, pPixels, &err)) {
        std::printf("[%s %d] %s\n", kName, __LINE__, err.c_str());
        return false;
    }
    return true;
}

// Only the pixel counts go into the comparison, so the two sizes need not match, but neither may
// have a zero side.
bool _QZ_DEMO_DISPLAY_BmpModeMatch(const QZ_U8* pBase, QZ_U32 bw, QZ_U32 bh, const QZ_U8* pCand, QZ_U32 cw, QZ_U32 ch) {
    static const char kName[] = "_QZ_DEMO_DISPLAY_BmpModeMatch";
    if (!bw || !bh || !cw || !ch) {
        std::printf("[%s %d] param error!! base(%d %d) candidate(%d %d)\n", kName, __LINE__, bw, bh, cw, ch);
        return false;
    }
    double s = bmp::similarity(pBase, bw * bh, pCand, cw * ch);
    // The limit itself passes: 0.75 is a match, 0.7499 is not.
    bool ok = s >= 0.75;
    std::printf("[%s %d] result = %s. similarity = %lf, >= %lf to pass! (1 means completely the same, 0 means not the "
                "same at all) \n",
                kName, __LINE__, ok ? "PASS" : "FAIL", s, 0.75);
    return ok;
}

namespace {

// Takes one timing from decoder mode to verdict. Each failed step breaks out of the one-pass loop,
// so the cleanup after it runs on success and failure alike. An early return inside the loop would
// leave the pattern on and the capture open.
bool one_timing(Context& c, const VopGenCfg& e) {
    bool ok = false;
    QZ_HANDLE C = QZ_INVALID_HANDLE;
    alignas(4) QZ_U8 pattern[12];
    QZ_DEMO_DISPLAY_BuildTestPattern(3, 1, pattern);
    std::vector<QZ_U8> base;
    do {
        // The capture writes straight into the mapped buffer, so its size is checked before
        // anything is set up.
        if (c.len < bmp::kBaseImageSize) {
            break_false(__LINE__, kOne);
            break;
        }
        QZ_VIDEO_ModeInfo_t mode{};
        mode.u32Mode = QZ_VIDEO_MODE_VOP_TIMING;
        // The mode takes the rate times 1000: 30 becomes 30000. The field has 16 bits, so the
        // table's highest rate, 60, still fits as 60000, but 66 would wrap.
        mode.u16FrameRate = static_cast<QZ_U16>(e.u16FrameRate * 1000);
        mode.u8Interlace = e.bInterlace;
        mode.u16Width = e.u16Width;
        mode.u16Height = e.u16Height;
        if (QZ_VIDEO_SetMode(c.V, &mode) != QZ_OK) {
            break_fail(__LINE__, kOne);
            break;
        }
        QZ_DISPLAY_Rect_t in = {0, 0, e.u16Width, e.u16Height}, out = {0, 0, 0xFFFF, 0xFFFF};
        // Rectangles and pattern are set first and the apply comes last, so that it covers all of
        // them. The || chain stops at the first failure.
        if (QZ_DISPLAY_UpdateWindowInputRect(c.W, &in) != QZ_OK || QZ_DISPLAY_UpdateWindowOutputRect(c.W, &out) != QZ_OK ||
            QZ_DISPLAY_GenerateTestPattern(c.W, 3, pattern) != QZ_OK || QZ_DISPLAY_ApplyWindowRect(c.W) != QZ_OK) {
            break_fail(__LINE__, kOne);
            break;
        }
        usleep(50 * 1000);
        QZ_CAP_OpenParams_t open{};
        open.u16SizeofStructure = sizeof open;
        open.u32BufferAddr = c.pa;
        open.u32BufferSize = c.len;
        open.u16Alignment = 32;
        open.u16Width = kCapW;
        open.u16Height = kCapH;
        open.eMemFormat = 1;
        if (QZ_CAP_Open(&open, &C) != QZ_OK) {
            // Makes sure that the cleanup does not try to close a capture that never opened.
            C = QZ_INVALID_HANDLE;
            break_fail(__LINE__, kOne);
            break;
        }
        QZ_CAP_CallbackParams_t cb = {1, _Capture_Callback, 0};
        QZ_CAP_ConnectParams_t conn{};
        conn.u16SizeofStructure = sizeof conn;
        // The callback has to be in place before the start. Otherwise the end of the capture could
        // pass unnoticed and the wait below would run into its time limit.
        if (QZ_CAP_RegisterCallback(C, &cb) != QZ_OK || QZ_CAP_ConnectDisplay(C, c.D, &conn) != QZ_OK ||
            QZ_CAP_Start(C) != QZ_OK) {
            break_fail(__LINE__, kOne);
            break;
        }
        if (QZ_OS_ObtainSemaphore(_gs32CapSemaphoreId, kCaptureWaitMs) != QZ_OK) {
            break_fail(__LINE__, kOne);
            break;
        }
        // The frame is valid to read only now that the callback has signalled. It is not copied,
        // so the dump and the comparison both work on the capture buffer itself.
        const QZ_U8* frame = reinterpret_cast<const QZ_U8*>(c.va);
        // With the dump flag set, writing the file is the whole test: no base is read and nothing
        // is compared.
        if (c.dump) {
            if (!_QZ_DEMO_DISPLAY_DumpBmp(frame, kCapW, kCapH, c.color_fmt, &e, 0)) {
                break_false(__LINE__, kOne);
                break;
            }
        } else {
            char path[128];
            // For 1280 x 720 at 60 frames in RGB this gives
            // "/tvconfig/SCPattern_bmp_vop(1280X720P@50)_scale_to_720X480_RGB.bmp", the base taken
            // at 50.
            std::snprintf(path, sizeof path, "%s%s_%s.bmp", "/tvconfig/", e.pBaseName, c.fmt_name());
            std::printf("base bmp path = %s \n", path);
            if (!_QZ_DEMO_DISPLAY_ReadBaseBmp(path, &base)) {
                break_false(__LINE__, kOne);
                break;
            }
            if (!_QZ_DEMO_DISPLAY_BmpModeMatch(base.data(), bmp::kBaseWidth, bmp::kBaseHeight, frame, kCapW, kCapH)) {
                break_false(__LINE__, kOne);
                // The capture is kept for inspection. Whether that write works or not, the timing
                // has already failed.
                if (!_QZ_DEMO_DISPLAY_DumpBmp(frame, kCapW, kCapH, c.color_fmt, &e, 1)) break_false(__LINE__, kOne);
                break;
            }
        }
        // Comes after the dump or comparison because both still read the buffer.
        if (QZ_CAP_ProcessDone(C, 0) != QZ_OK) {
            break_fail(__LINE__, kOne);
            break;
        }
        ok = true;
    } while (false);
    // Sends the pattern again with 0 in place of 1, whichever way the loop ended.
    QZ_DEMO_DISPLAY_BuildTestPattern(3, 0, pattern);
    (void)QZ_DISPLAY_GenerateTestPattern(c.W, 3, pattern);
    // The callback is removed before the capture is stopped and closed, so no event reaches it
    // during the teardown.
    if (C != QZ_INVALID_HANDLE) {
        (void)QZ_CAP_UnRegisterCallback(C, 1);
        (void)QZ_CAP_Stop(C);
        (void)QZ_CAP_Close(C);
    }
    std::printf("[%s %d] verify %s , vop gen timing (W H F I) (%d %d %d %d), SC OP color fmt is %s\n", kOne, __LINE__,
                ok ? "success" : "failed", e.u16Width, e.u16Height, e.u16FrameRate, e.bInterlace, c.fmt_name());
    return ok;
}

}  // namespace

// Sets up semaphore, system, buffer, capture and decoder in that order, runs the timings and then
// takes everything down on one common path. An invalid handle returns 0 before the lock is taken
// and without a verdict.
QZ_U32 QZ_DEMO_DISPLAY_VerifyWinTestPattern(QZ_HANDLE hDisp, QZ_HANDLE hWin, QZ_U8 u8Dump) {
    if (hDisp == QZ_INVALID_HANDLE || hWin == QZ_INVALID_HANDLE) {
        qz_demo_display_flow::null_line(kVerify);
        return 0;
    }
    std::lock_guard<std::mutex> one_at_a_time(g_verify_lock);
    Context c;
    c.D = hDisp;
    c.W = hWin;
    c.dump = u8Dump;
    bool ok = false;
    // Each flag is set only after its init succeeded, so the teardown undoes just what was
    // started.
    bool sys = false, cap = false, video = false;
    do {
        QZ_OS_SemaphoreParams_t sp = {"CaptureSem", 0};
        if (QZ_OS_CreateSemaphore(&sp, &_gs32CapSemaphoreId) != QZ_OK) {
            _gs32CapSemaphoreId = -1;
            break_fail(__LINE__, kVerify);
            break;
        }
        QZ_SYS_InitParams_t si{};
        si.u16SizeofStructure = sizeof si;
        if (QZ_SYS_Init(&si) != QZ_OK) {
            break_fail(__LINE__, kVerify);
            break;
        }
        sys = true;
        (void)QZ_SYS_SetDebug(QZ_DBG_CMD_SET_LEVEL, 4);
        // The capture buffer is not allocated here: it is a named region of the memory map, and
        // its size is checked later for each timing.
        QZ_SYS_MmapInfo_t mi{};
        if (QZ_SYS_GetMmapInfo("E_DFB_JPD_WRITE", &mi) != QZ_OK || QZ_SYS_MmapPa2Va(mi.u32Addr, &c.va) != QZ_OK) {
            break_fail(__LINE__, kVerify);
            break;
        }
        c.pa = mi.u32Addr;
        c.len = mi.u32Size;
        std::printf("[%s %d] CAP pa va len (0x%08x 0x%08x 0x%08x) \n", kVerify, __LINE__, c.pa,
                    static_cast<QZ_U32>(c.va), c.len);
        QZ_CAP_InitParams_t ci = {4, 0};
        if (QZ_CAP_Init(&ci) != QZ_OK) {
            break_fail(__LINE__, kVerify);
            break;
        }
        cap = true;
        QZ_VIDEO_InitParams_t vi = {4, 0};
        if (QZ_VIDEO_Init(&vi) != QZ_OK) {
            break_fail(__LINE__, kVerify);
            break;
        }
        video = true;
        // A decoder handle that already exists is used as it is, and a new one is opened only if
        // there is none. The cleanup closes the handle in both cases.
        if (QZ_VIDEO_GetHandle(0, &c.V) != QZ_OK) {
            QZ_VIDEO_PlayerAttr_t open{};
            open.u16Size = sizeof open;
            open.eStreamType = 3;
            open.bDosMode = 1;
            if (QZ_VIDEO_Open(&open, &c.V) != QZ_OK) {
                c.V = QZ_INVALID_HANDLE;
                break_fail(__LINE__, kVerify);
                break;
            }
        }
        // The colour format is read once for all timings. It selects the _RGB or _YUV files, so
        // each format needs its own set of bases.
        QZ_DISPLAY_AttrParams_t attr = {8, 0, 0};
        if (QZ_DISPLAY_GetAttr(c.D, E_QZ_DISPLAY_ATTR_OPCOLORFORMAT, &attr) != QZ_OK) {
            break_fail(__LINE__, kVerify);
            break;
        }
        c.color_fmt = attr.u32Value;
        ok = true;
        // The first failing timing ends the run. Bitmaps dumped by earlier timings stay in place.
        for (const VopGenCfg& e : _stVopGenCfgArray)
            if (!one_timing(c, e)) {
                ok = false;
                break;
            }
    } while (false);
    if (_gs32CapSemaphoreId != -1) {
        (void)QZ_OS_DeleteSemaphore(_gs32CapSemaphoreId);
        // Back to -1 so that the callback and the next run see no semaphore.
        _gs32CapSemaphoreId = -1;
    }
    if (c.V != QZ_INVALID_HANDLE) {
        // Back to what the decoder's own stream shows.
        QZ_U32 mode = 0;
        QZ_VIDEO_PictureInfo_t pic{};
        pic.u16Size = sizeof pic;
        (void)QZ_VIDEO_GetAttr(c.V, 10, &mode);
        (void)QZ_VIDEO_GetAttr(c.V, 6, &pic);
        QZ_VIDEO_ModeInfo_t m{};
        m.u32Mode = mode;
        m.u16Width = pic.u16Width;
        m.u16Height = pic.u16Height;
        m.u8Interlace = pic.u8Interlace;
        // This rate is passed on as the decoder reports it, without the factor of 1000 used for
        // the table's rates.
        m.u16FrameRate = static_cast<QZ_U16>(pic.u32FrameRate);
        (void)QZ_VIDEO_SetMode(c.V, &m);
        // The input rectangle follows the decoder's picture size again, since the last timing left
        // its own size there.
        QZ_DISPLAY_Rect_t in = {0, 0, pic.u16Width, pic.u16Height};
        (void)QZ_DISPLAY_UpdateWindowInputRect(c.W, &in);
        (void)QZ_DISPLAY_ApplyWindowRect(c.W);
        (void)QZ_VIDEO_Close(c.V);
    }
    // The modules go down only after the decoder handle has been closed above.
    if (sys) (void)QZ_SYS_DeInit();
    if (cap) (void)QZ_CAP_DeInit();
    if (video) (void)QZ_VIDEO_DeInit();
    if (ok) DTV_VERDICT_PASS(DISP_TAG, __LINE__, kVerify);
    else DTV_VERDICT_FAIL(DISP_TAG, __LINE__, kVerify);
    return ok ? 1 : 0;
}
