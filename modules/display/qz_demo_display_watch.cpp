// Overscan tables and the signal watch of the manual display environment: the timing remaps,
// the per-mille crop, and the thread that mutes the main window while the input's signal is
// gone and shows it cropped when a stable signal returns.
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "qz_demo_display_watch.h"

namespace {

// One crop setting in per mille of the picture's width (left, right) and height (up, down). With
// the two reserved halves it takes 8 bytes, and the table constructor sets those halves to zero.
struct OverscanEntry {
    QZ_U16 u16Reserved[2];
    QZ_U8 u8Left, u8Right, u8Up, u8Down;
};
// Rows are indexed by the remapping functions' return values. A remapped value of 16 or more lies
// outside the table on purpose and means no crop.
constexpr int kRows = 16, kCols = 64;

// Column 0 of each row as the display module uses it; the other columns repeat it.
constexpr QZ_U8 kHdmiCrop[kRows][4] = {{16, 16, 13, 13}, {13, 13, 9, 9},   {12, 12, 12, 12}, {50, 50, 20, 20},
                                      {50, 50, 20, 20}, {50, 50, 20, 20}, {50, 50, 20, 20}, {50, 50, 20, 20},
                                      {50, 50, 20, 20}, {50, 50, 20, 20}, {50, 50, 20, 20}, {50, 50, 20, 20},
                                      {50, 50, 20, 20}, {50, 50, 20, 20}, {50, 50, 20, 20}, {50, 50, 20, 20}};
// The sides need not match: row 11, progressive 1920 x 1080 at 24 Hz, takes 10 per mille off the
// left and nothing off the right. On 1920 columns that is 19 and 0.
constexpr QZ_U8 kYpbprCrop[kRows][4] = {{50, 50, 20, 20}, {3, 50, 20, 20},  {40, 40, 20, 20}, {26, 50, 20, 20},
                                       {50, 50, 20, 20}, {10, 10, 10, 10}, {10, 10, 10, 10}, {10, 10, 10, 10},
                                       {10, 10, 10, 10}, {10, 10, 10, 10}, {10, 10, 10, 10}, {10, 0, 11, 11},
                                       {10, 0, 11, 11},  {10, 10, 10, 10}, {50, 50, 20, 20}, {10, 10, 10, 10}};

// Spreads one crop per row over 64 columns, so a lookup with a column from 0 to 63 gives the same
// crop for a given row. Giving a column its own values means changing this constructor.
struct OverscanTable {
    OverscanEntry e[kRows][kCols];
    // Taking the array by reference keeps its row count in the type, so a source table with other
    // than 16 rows does not compile.
    explicit OverscanTable(const QZ_U8 (&crop)[kRows][4]) {
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) e[r][c] = {{0, 0}, crop[r][0], crop[r][1], crop[r][2], crop[r][3]};
    }
};
// Built during static initialisation from constexpr data and const afterwards, so the watch thread
// can read both tables without a lock.
const OverscanTable stHDMIVideoWinInfo(kHdmiCrop);
const OverscanTable stYPBPRVideoWinInfo(kYpbprCrop);

// Both bounds belong to the range: in(609, 591, 609) is true.
bool in(QZ_U32 v, QZ_U32 lo, QZ_U32 hi) { return v >= lo && v <= hi; }

// Tenths of a hertz from the input's frame rate (frames per 1000 s).
QZ_U16 vfreq_of(const QZ_EXTIN_VideoFormat_t* f) { return static_cast<QZ_U16>(f->u32FrameRate / 100); }

// Writes the four outputs on either path, so the caller needs no preset values. The pointers are
// not checked and must be valid.
void crop_from(const OverscanTable& t, QZ_U32 row, QZ_U32 col, QZ_U16* l, QZ_U16* r, QZ_U16* u, QZ_U16* d) {
    // PC and 3840 x 2160 timings have no row of their own: such pictures carry no overscan.
    if (row >= kRows || col >= kCols) {
        *l = *r = *u = *d = 0;
        return;
    }
    // The 8-bit per-mille values are widened to 16 bits here; pixels come later, in
    // GetOverScanInfo, which knows the picture size.
    const OverscanEntry& e = t.e[row][col];
    *l = e.u8Left;
    *r = e.u8Right;
    *u = e.u8Up;
    *d = e.u8Down;
}

}  // namespace

// Stop request per window slot: Destroy sets it, Create clears it, and the watch thread polls it.
// It is atomic because those run on different threads.
std::atomic<QZ_U8> bDisplayWatchSignalExit[2];
// A value of 0 marks a slot with no thread to join. Destroy relies on this, and static storage
// makes it true before the first Create.
pthread_t pthrDisplayWatchSignal[2];
// Chooses the overscan table in show_input: 2 takes the HDMI table, 0 the YPbPr table, and other
// values, such as the initial 1, leave the picture uncropped.
std::atomic<QZ_U32> _eInputSrc{1};

// Turns a timing into a table row; f is in tenths of a hertz. Rows 0 to 15 have a crop, while the
// values from 16 to 47 end up as zero crop in crop_from. For example, 1920 x 1080 progressive at
// 599 gives row 8, and 3840 x 2160 at 300 gives 45.
QZ_U32 HDMI_ResolutionRemapping(QZ_U16 w, QZ_U16 h, QZ_U8 i, QZ_U16 f) {
    if (in(w, 3820, 3860) && in(h, 2140, 2180)) return f <= 250 ? 44 : f <= 450 ? 45 : f <= 550 ? 46 : 47;
    if (w == 720 && h == 400) return 20;
    // Refresh rates are split between the nominal values rather than matched exactly, so 599 and
    // 600 both give 16 and 750 gives 18.
    if (w == 640 && h == 480) return f <= 680 ? 16 : f <= 730 ? 17 : f <= 800 ? 18 : 19;
    if (w == 800 && h == 600) return f <= 580 ? 21 : f <= 680 ? 22 : f <= 730 ? 23 : f <= 800 ? 24 : 25;
    if (w == 1024 && h == 768) return f <= 550 ? 26 : f <= 680 ? 27 : f <= 730 ? 28 : f <= 800 ? 29 : 30;
    if (w == 1152 && h == 864) return f <= 730 ? 31 : f <= 800 ? 32 : 33;
    if (w == 1280 && h == 800) return 37;
    if (w == 1280 && h == 768) return 38;
    if (w == 1280 && h == 960) return f <= 730 ? 34 : f <= 800 ? 35 : 36;
    if (w == 1280 && h == 1024) return f <= 730 ? 39 : f <= 800 ? 40 : 41;
    if (w == 1360 && h == 768) return 42;
    if (w == 1366 && h == 768) return 43;
    // The size may be off by 10 either way here. Interlaced pictures take the even row and
    // progressive ones the odd row just above it.
    if (in(w, 710, 730) && in(h, 470, 490)) return i == 0 ? 1 : 0;
    if (in(w, 710, 730) && in(h, 566, 586)) return i == 0 ? 3 : 2;
    if (in(w, 1430, 1450) && in(h, 470, 490)) return i == 0 ? 13 : 12;
    if (in(w, 1430, 1450) && in(h, 566, 586)) return i == 0 ? 15 : 14;
    if (in(w, 1270, 1290) && in(h, 710, 730)) return f <= 550 ? 5 : 4;
    if (in(w, 1910, 1930) && in(h, 1070, 1090)) {
        if (i) return f > 550 ? 6 : 7;
        // The rate bands separate 60, 50, 30 and 24/25 Hz: 600, 500, 300 and 240 give 8, 9, 10 and
        // 11. Both 240 and 250 share row 11, unlike in the YPbPr mapping.
        return f > 550 ? 8 : f > 450 ? 9 : f > 275 ? 10 : f > 200 ? 11 : 0;
    }
    std::printf("%s::%s LINE:%d Non-supporting timing\n", "qz_demo_display", "HDMI_ResolutionRemapping", __LINE__);
    return 0;
}

// Stricter than the HDMI mapping: sizes must match exactly and the rate must lie in a narrow
// window. A timing that fits nothing gets row 0 without a message.
QZ_U32 YpbprResolutionRemapping(QZ_U16 w, QZ_U16 h, QZ_U8 i, QZ_U16 f) {
    if (w == 720 && h == 480 && in(f, 591, 609)) return i == 0 ? 1 : 0;
    if (w == 720 && h == 576 && in(f, 491, 509)) return i == 0 ? 3 : 2;
    if (w == 1280 && h == 720 && !i) {
        if (in(f, 591, 609)) return 4;
        if (in(f, 491, 509)) return 5;
    }
    if (w == 1920 && h == 1080) {
        if (i) return in(f, 591, 609) ? 6 : in(f, 491, 509) ? 7 : 0;
        if (in(f, 591, 609)) return 8;
        if (in(f, 491, 509)) return 9;
        if (in(f, 291, 309)) return 10;
        // The 24 and 25 Hz windows leave 245 unmatched between them. A rate of 23976 frames per
        // 1000 s becomes 239 and gives row 11; 25000 becomes 250 and gives row 12.
        if (in(f, 236, 244)) return 11;
        if (in(f, 246, 254)) return 12;
    }
    return 0;
}

void GetCropInfoFromHDMIOverScanTable(QZ_U16* pL, QZ_U16* pR, QZ_U16* pU, QZ_U16* pD,
                                      const QZ_EXTIN_VideoFormat_t* f, QZ_U32 c) {
    QZ_U32 row = HDMI_ResolutionRemapping(static_cast<QZ_U16>(f->u32Width), static_cast<QZ_U16>(f->u32Height),
                                          f->bInterlace, vfreq_of(f));
    crop_from(stHDMIVideoWinInfo, row, c, pL, pR, pU, pD);
}

void GetCropInfoFromYpbprOverScanTable(QZ_U16* pL, QZ_U16* pR, QZ_U16* pU, QZ_U16* pD,
                                       const QZ_EXTIN_VideoFormat_t* f, QZ_U32 c) {
    QZ_U32 row = YpbprResolutionRemapping(static_cast<QZ_U16>(f->u32Width), static_cast<QZ_U16>(f->u32Height),
                                          f->bInterlace, vfreq_of(f));
    crop_from(stYPBPRVideoWinInfo, row, c, pL, pR, pU, pD);
}

// Shrinks the rectangle in place by per-mille amounts rounded to the nearest pixel. The
// bCustomised flag affects just the message; the crop is applied either way. With 50/50/20/20 on
// 1920 x 1080, the result is x 96, y 22, width 1728, height 1036.
void GetOverScanInfo(QZ_DISPLAY_Rect_t* r, QZ_DEMO_DISPLAY_CropInfo_t c) {
    if (!c.bCustomised)
        std::printf("%s::%s, this method is empty virtual function for customization, not implemented.\n",
                    "qz_demo_display", "GetOverScanInfo");
    // The product is formed in 32 bits because 1920 * 50 no longer fits 16. Adding 500 before the
    // division rounds to nearest: 96500 / 1000 is 96.
    QZ_U16 l = c.u16Left ? static_cast<QZ_U16>((static_cast<QZ_U32>(r->u16Width) * c.u16Left + 500) / 1000) : 0;
    QZ_U16 rt = c.u16Right ? static_cast<QZ_U16>((static_cast<QZ_U32>(r->u16Width) * c.u16Right + 500) / 1000) : 0;
    std::printf("SetCustomizedOverScan L/R: stcusinfo.u16Adj_Left=%u, stcusinfo.u16Adj_Right=%u, Temp/Temp2 = %u, %u \n",
                c.u16Left, c.u16Right, l, rt);
    r->u16X = static_cast<QZ_U16>(r->u16X + l);
    // Both sides were worked out from the full width before it changes here. Left and right
    // together must stay below the whole width, or the 16-bit result wraps round.
    r->u16Width = static_cast<QZ_U16>(r->u16Width - l - rt);
    QZ_U16 u = c.u16Up ? static_cast<QZ_U16>((static_cast<QZ_U32>(r->u16Height) * c.u16Up + 500) / 1000) : 0;
    QZ_U16 d = c.u16Down ? static_cast<QZ_U16>((static_cast<QZ_U32>(r->u16Height) * c.u16Down + 500) / 1000) : 0;
    std::printf("SetCustomizedOverScan U/D: stcusinfo.u16Adj_Up=%u, stcusinfo.u16Adj_Down=%u, Temp/Temp2 = %u, %u \n",
                c.u16Up, c.u16Down, u, d);
    r->u16Y = static_cast<QZ_U16>(r->u16Y + u);
    r->u16Height = static_cast<QZ_U16>(r->u16Height - u - d);
}

namespace {

[[noreturn]] void assert_fail(const char* fn, int line, const char* what) {
    std::printf("[WATCH] Error[%s:%d]: %s\n", fn, line, what);
    std::printf("ASSERT FAIL: %s %s %d\n", "qz_demo_display", fn, line);
    // abort need not flush stdio buffers, so without this the two lines above could be lost.
    std::fflush(stdout);
    std::abort();
}

// Shows the input cropped by its overscan, full screen, unmuted. False (with the failing
// call's line, unless `quiet`: the same failure again) when a display call fails.
bool show_input(QZ_HANDLE M, QZ_HANDLE E, bool quiet, QZ_DISPLAY_Rect_t* crop_rect) {
    // A quiet call relies on crop_rect from an earlier loud attempt; the watch asks for quiet just
    // after such an attempt failed for the same status.
    if (!quiet) {  // a retry keeps the crop it worked out
        QZ_EXTIN_VideoFormat_t fmt{};
        fmt.u16SizeofStructure = sizeof fmt;
        (void)QZ_EXTIN_GetVideoFormat(E, &fmt);
        *crop_rect = {0, 0, static_cast<QZ_U16>(fmt.u32Width), static_cast<QZ_U16>(fmt.u32Height)};
        QZ_DEMO_DISPLAY_CropInfo_t crop{};
        if (_eInputSrc == 2)
            GetCropInfoFromHDMIOverScanTable(&crop.u16Left, &crop.u16Right, &crop.u16Up, &crop.u16Down, &fmt, 0);
        else if (_eInputSrc == 0)
            GetCropInfoFromYpbprOverScanTable(&crop.u16Left, &crop.u16Right, &crop.u16Up, &crop.u16Down, &fmt, 0);
        GetOverScanInfo(crop_rect, crop);
    }
    const QZ_DISPLAY_Rect_t& rc = *crop_rect;
    const QZ_DISPLAY_Rect_t whole = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    const char* failed = nullptr;
    // The chain stops at the first failure. Unmuting comes last, so the picture is not revealed
    // before the new rectangles have been applied.
    if (QZ_DISPLAY_UpdateWindowInputRect(M, &rc) != QZ_OK) failed = "QZ_DISPLAY_UpdateWindowInputRect";
    else if (QZ_DISPLAY_UpdateWindowOutputRect(M, &whole) != QZ_OK) failed = "QZ_DISPLAY_UpdateWindowOutputRect";
    else if (QZ_DISPLAY_ApplyWindowRect(M) != QZ_OK) failed = "QZ_DISPLAY_ApplyWindowRect";
    else if (QZ_DISPLAY_DisableWindowMute(M, 1) != QZ_OK) failed = "QZ_DISPLAY_DisableWindowMute";
    if (failed) {
        if (!quiet) std::printf("qz_module_test_display : %s", failed);
        return false;
    }
    QZ_U32 z = 0;
    // A main window found at order 1 is moved to 0. The outcome does not affect the return value,
    // since the picture is already visible.
    if (QZ_DEMO_DISPLAY_GetWindowZOrder(M, &z) == 1 && z == 1) QZ_DEMO_DISPLAY_SetWindowZOrder(M, 0);
    return true;
}

}  // namespace

// A failed display call does not end the watch: the line is printed and the change is tried
// again at the next poll, so a window is never left muted while the watch looks alive.
void* DispWatchSignal(void* pArg) {
    auto* a = static_cast<QZ_DEMO_DISPLAY_WatchSignalArg_t*>(pArg);
    // Masking keeps the index inside the two-element arrays. Create and Destroy use the same mask,
    // so the three agree on the slot.
    const QZ_U8 win = a->u8WindowIndex & 1;
    // Linux keeps 15 characters of a thread name, so tools show this one as QzDemoDisplayWa.
    prctl(PR_SET_NAME, "QzDemoDisplayWatchSignal", 0, 0, 0);
    // Waits up to about one second before the first poll, in 10 ms slices so that a stop request
    // cuts the wait short.
    for (int i = 0; i < 100 && !bDisplayWatchSignalExit[win]; ++i) usleep(10 * 1000);
    // Status 0 shows the input and anything else mutes it. Starting from 1 means a first poll of 1
    // changes nothing, while a first poll of 0 shows the picture.
    QZ_U32 last = 1;
    bool failing = false;  // the change to `failed` was tried and failed: retry it quietly
    QZ_U32 failed = 0;
    QZ_DISPLAY_Rect_t crop_rect{};
    while (!bDisplayWatchSignalExit[win]) {
        usleep(30 * 1000);
        QZ_U32 status = 1;
        (void)QZ_EXTIN_GetSignalStatus(_hDispExtinHandle, &status);
        // The status is back at the one already applied, so a pending failed change is dropped and
        // a later failure is reported afresh.
        if (status == last) {
            failing = false;
            continue;
        }
        const bool quiet = failing && status == failed;
        bool done;
        if (status != 0) {
            if (!quiet) std::printf("\r\n QZ_DEMO_DISPLAY_EnableMute");
            done = QZ_DISPLAY_EnableWindowMute(_hMainWinHandle, 1) == QZ_OK;
            if (!done && !quiet) std::printf("qz_module_test_display : QZ_DISPLAY_EnableWindowMute");
        } else {
            if (!quiet) std::printf("\r\n QZ_DEMO_DISPLAY_DisableMute");
            done = show_input(_hMainWinHandle, _hDispExtinHandle, quiet, &crop_rect);
        }
        failing = !done;
        failed = status;
        // Leaving last unchanged is what causes the retry: the next poll, 30 ms later, still sees
        // a difference and tries again without repeating the messages.
        if (!done) continue;
        std::printf("\r\n **********************");
        last = status;
    }
    return nullptr;
}

// Returns 1 or aborts. The thread reads pArg after this call may have returned, so the argument
// must stay valid until then. Call Destroy before creating again for the same slot, or the handle
// needed for the join is overwritten.
QZ_U32 CreateThreadDispWatchSignal(QZ_DEMO_DISPLAY_WatchSignalArg_t* pArg) {
    const QZ_U8 win = pArg->u8WindowIndex & 1;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 1048576);
    // Must come before pthread_create: a flag still set by an earlier Destroy would end the new
    // thread at once.
    bDisplayWatchSignalExit[win] = 0;
    int e = pthread_create(&pthrDisplayWatchSignal[win], &attr, DispWatchSignal, pArg);
    pthread_attr_destroy(&attr);
    if (e != 0) assert_fail(__FUNCTION__, __LINE__, "Unexpected error, init memory manage thread error ");
    return 1;
}

// Waits for the thread, which may finish one more poll after the flag is set. The window and input
// handles must therefore stay open until this returns.
QZ_U32 DestroyThreadDispWatchSignal(QZ_DEMO_DISPLAY_WatchSignalArg_t* pArg) {
    const QZ_U8 win = pArg->u8WindowIndex & 1;
    bDisplayWatchSignalExit[win] = 1;
    if (pthrDisplayWatchSignal[win] != 0) {
        if (pthread_join(pthrDisplayWatchSignal[win], nullptr) != 0)
            assert_fail(__FUNCTION__, __LINE__, "Unexpected error,  pthread_join error");
        // Clears the slot so that a second Destroy does not join the same thread twice.
        pthrDisplayWatchSignal[win] = 0;
    }
    return 1;
}
