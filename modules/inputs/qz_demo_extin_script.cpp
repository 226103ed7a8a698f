// External-input console: the handle tables, the slot map and the cross-module accessor.
#include "inputs/qz_demo_extin_script.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/qz_demo_display_script.h"
#include "inputs/qz_demo_extin_offline.h"

namespace blk = qz_demo_blocks;

namespace {
// Carries out the console commands for external inputs. A command turns source type and port into
// a slot, picks the handle that slot holds in the open, get or dup table, makes its API call and
// reports the result through shared pass and error blocks, returning 1 or 0. Handles are counted
// per slot, so repeated opens share one handle and the last close releases it. Some commands leave
// values behind for later ones, such as the gain record, the clock limits and the event mask. The
// signal monitors use one record per slot, whose bExit field is the handshake between console and
// thread.
void reset_records();
}  // namespace

namespace {
// Doubles as the whole error text where a command has nothing more specific to say.
const char kTag[] = "qz_demo_extin";
constexpr QZ_U32 kHdmiPorts = 3;  // HDMI ports 0 to 2 take slots 2 to 4

// Family rule 2: the slot of the chosen table, or the invalid handle (with the fail verdict
// line) for a type outside 0 to 2.
QZ_HANDLE chosen_handle(QZ_U32 slot, QZ_U32 eHandleType, const char* fn, int line) {
    // Stays invalid for an unknown type, and an empty slot gives the same value, so callers cannot
    // tell the two apart by the result.
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    switch (eHandleType) {
        case E_QZ_DEMO_SCRIPT_HANDLE_OPEN: h = _hEXTINOpen[slot]; break;
        case E_QZ_DEMO_SCRIPT_HANDLE_GET: h = _hEXTINGet[slot]; break;
        case E_QZ_DEMO_SCRIPT_HANDLE_DUP: h = _hEXTINDup[slot]; break;
        default: blk::verdict(false, kTag, line, fn); break;
    }
    // Runs for an unknown type as well, so the trace shows the invalid handle next to the type
    // that was asked for.
    blk::dump_handle(_u8ExtinDemoDbgLevel, slot, eHandleType, h);
    return h;
}
}  // namespace

// ---------------------------------------------------------------- state
QZ_HANDLE _hEXTINOpen[QZ_DEMO_EXTIN_CONSOLE_SLOTS];
// Handles obtained through QZ_EXTIN_GetHandle by the get command. The fallback of the open command
// uses that call too, but stores its handle in the open table.
QZ_HANDLE _hEXTINGet[QZ_DEMO_EXTIN_CONSOLE_SLOTS];
// One duplicate per slot, whichever table its source handle came from.
QZ_HANDLE _hEXTINDup[QZ_DEMO_EXTIN_CONSOLE_SLOTS];
// Successful opens not yet matched by a close. The handle is released when a close finds 1 or less
// here; the two counters below work the same way for their tables.
QZ_U32 _u32EXTINOpenCnt[QZ_DEMO_EXTIN_CONSOLE_SLOTS];
QZ_U32 _u32EXTINGetCnt[QZ_DEMO_EXTIN_CONSOLE_SLOTS];
QZ_U32 _u32EXTINDupCnt[QZ_DEMO_EXTIN_CONSOLE_SLOTS];

// Gives each supported port a fixed index into the tables, and QZ_DEMO_EXTIN_NO_SLOT for anything
// else. HDMI port 2 becomes slot 4, while HDMI port 3 and VGA port 1 have none. Slots 5 and 6 are
// not handed out. The highest slot is 9, so the tables need at least ten entries.
QZ_U32 QzExtinTransIdx(QZ_U32 eExtInSourceType, QZ_U32 u32SourceIndex) {
    QZ_U32 slot = QZ_DEMO_EXTIN_NO_SLOT;
    switch (eExtInSourceType) {
        case E_QZ_EXTIN_INPUTSOURCE_YPBPR: slot = u32SourceIndex == 0 ? 0 : slot; break;
        case E_QZ_EXTIN_INPUTSOURCE_VGA: slot = u32SourceIndex == 0 ? 1 : slot; break;
        case E_QZ_EXTIN_INPUTSOURCE_HDMI: slot = u32SourceIndex < kHdmiPorts ? 2 + u32SourceIndex : slot; break;
        case E_QZ_EXTIN_INPUTSOURCE_CVBS: slot = u32SourceIndex == 0 ? 7 : slot; break;
        case E_QZ_EXTIN_INPUTSOURCE_SVIDEO: slot = u32SourceIndex == 0 ? 8 : slot; break;
        case E_QZ_EXTIN_INPUTSOURCE_SCART: slot = u32SourceIndex == 0 ? 9 : slot; break;
        default: break;
    }
    // A refused port prints nothing here; the caller writes the error block.
    if (slot != QZ_DEMO_EXTIN_NO_SLOT) {
        char text[32];
        std::snprintf(text, sizeof text, "u32Dst:%u\n", slot);
        blk::info_text(_u8ExtinDemoDbgLevel, __FUNCTION__, __LINE__, text);
    }
    return slot;
}

// Puts tables, counters and records back to their starting state. It overwrites handles without
// closing them and marks monitors as absent without stopping them, so both belong to be ended
// before it is called again.
void QZ_DEMO_SCRIPT_EXTIN_VariableInit(void) {
    for (QZ_U32 i = 0; i < QZ_DEMO_EXTIN_CONSOLE_SLOTS; ++i) {
        _hEXTINOpen[i] = _hEXTINGet[i] = _hEXTINDup[i] = QZ_INVALID_HANDLE;
        _u32EXTINOpenCnt[i] = _u32EXTINGetCnt[i] = _u32EXTINDupCnt[i] = 0;
        _stExtinWatchSignal[i].hWin = QZ_INVALID_HANDLE;
        _stExtinWatchSignal[i].hExtin = QZ_INVALID_HANDLE;
        // 1 means no monitor runs for the slot, which is what the create command checks before it
        // starts one.
        _stExtinWatchSignal[i].bExit = 1;
    }
    reset_records();
}

namespace {
// The tables hold the invalid handle from process start, before the initialiser runs.
struct TablesAtStart {
    TablesAtStart() { QZ_DEMO_SCRIPT_EXTIN_VariableInit(); }
} tables_at_start;
}  // namespace

// Lets other modules fetch a handle from the tables. Its result covers the arguments and not the
// handle: an empty slot or unknown handle type is reported as an error, yet the invalid handle is
// stored and 1 returned, so a caller has to test the handle too.
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_GetHandleEx(QZ_U32 eExtInSourceType, QZ_U32 u32SourceIndex, QZ_U32 eHandleType,
                                        QZ_HANDLE* phExtin) {
    const QZ_U32 slot = eExtInSourceType < E_QZ_EXTIN_INPUTSOURCE_NUM
                            ? QzExtinTransIdx(eExtInSourceType, u32SourceIndex)
                            : QZ_DEMO_EXTIN_NO_SLOT;
    // On this path *phExtin is left as it was, since the pointer itself may be the null argument.
    if (slot == QZ_DEMO_EXTIN_NO_SLOT || phExtin == nullptr) {
        blk::err_text(_u8ExtinDemoDbgLevel, __FUNCTION__, __LINE__, kTag);
        return 0;
    }
    QZ_HANDLE h = chosen_handle(slot, eHandleType, __FUNCTION__, __LINE__);
    if (h == QZ_INVALID_HANDLE) {
        char text[64];
        std::snprintf(text, sizeof text, "hExtin == NULL, peHandleType = %d\n", static_cast<int>(eHandleType));
        blk::err_text(_u8ExtinDemoDbgLevel, __FUNCTION__, __LINE__, text);
        blk::err_text(_u8ExtinDemoDbgLevel, __FUNCTION__, __LINE__, kTag);
    }
    *phExtin = h;
    blk::pass(_u8ExtinDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

// ---------------------------------------------------------------- console records
QZ_EXTIN_VideoFormat_t _stVidFormat;
// One record shared by the register command and the teletext test. Its event mask grows as events
// are added, so each registration carries the earlier ones along.
QZ_EXTIN_CallbackParams_t _stExtinCallbackParams;
// Last gains and offsets read from the device. The set command sends them back when it is told to
// use stored values.
QZ_EXTIN_ADCGainOffset_t _stAdcGainOffset;
// Lower and upper clock limits, 0 until the attribute command has read them. The set-clock command
// uses their midpoint.
QZ_U16 _u16ExtinPcMinClock = 0;
QZ_U16 _u16ExtinPcMaxClock = 0;
// Read when a monitor is created or deleted; changing it does not start or stop the detection task
// by itself.
QZ_U8 _bExtinOfflineDetectEnable = 0;

namespace {

// A call the platform does not support counts as success, so a command can pass without its output
// having been filled. That is why outputs are given a starting value before the call.
bool passed(QZ_RESULT r) { return r == QZ_OK || r == QZ_ERR_NOT_SUPPORT; }

// The attribute makes the compiler check the arguments against the format: the format is the third
// parameter and the values start at the fourth.
void info(const char* fn, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
void info(const char* fn, int line, const char* format, ...) {
    // Checked before the formatting, so a quiet level costs no work.
    if (_u8ExtinDemoDbgLevel < E_QZ_DEMO_DBG_LEVEL_INFO) return;
    char text[256];
    va_list ap;
    va_start(ap, format);
    // Text beyond 255 characters is cut and still terminated.
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    blk::info_text(_u8ExtinDemoDbgLevel, fn, line, text);
}

// Family rules 1 and the slot map: the slot of a console input, or the bare-tag error block.
bool slot_of(QZ_U32 src, QZ_U32 index, QZ_U32* slot, const char* fn, int line) {
    *slot = src < E_QZ_EXTIN_INPUTSOURCE_NUM ? QzExtinTransIdx(src, index) : QZ_DEMO_EXTIN_NO_SLOT;
    // The type was checked against the enum's range first, so the map is asked about known types
    // and the two refusals end in the same error block.
    if (*slot != QZ_DEMO_EXTIN_NO_SLOT) return true;
    blk::err_text(_u8ExtinDemoDbgLevel, fn, line, kTag);
    return false;
}

// Family rule 4: 0 or 5 passes; anything else is the error block with the call's text.
QZ_U32 judge(QZ_RESULT r, const char* fn, int line, const char* call) {
    // The one place where a result code becomes a command's 1 or 0, so the rule for what passes
    // stays the same across commands.
    if (passed(r)) {
        blk::pass(_u8ExtinDemoDbgLevel, fn, line);
        return 1;
    }
    // Printed piece by piece instead of through err_text, because the text carries the result
    // code. The level therefore has to be tested here.
    if (_u8ExtinDemoDbgLevel >= E_QZ_DEMO_DBG_LEVEL_ERR) {
        blk::err_begin(fn, line);
        std::printf("%s return FALSE,return = %d!!\n", call, static_cast<int>(r));
        blk::err_end();
    }
    return 0;
}

// Rules 1 to 4 on the chosen handle: `call(h)` is the one API call; `done(r)` prints what a
// success shows before the pass block.
template <class Call, class Done>
QZ_U32 on_handle(QZ_U32 src, QZ_U32 index, QZ_U32 ht, const char* fn, int line, const char* text, Call&& call,
                 Done&& done) {
    // The slot comes first, so a port without one never reaches the API.
    QZ_U32 slot;
    if (!slot_of(src, index, &slot, fn, line)) return 0;
    // An empty slot is not stopped here: the invalid handle goes into the call, and the result of
    // that call decides.
    QZ_HANDLE h = chosen_handle(slot, ht, fn, line);
    QZ_RESULT r = call(h);
    // Values are shown before judge writes the pass block, so they appear above it in the console.
    if (passed(r)) done();
    return judge(r, fn, line, text);
}
template <class Call>
QZ_U32 on_handle(QZ_U32 src, QZ_U32 index, QZ_U32 ht, const char* fn, int line, const char* text, Call&& call) {
    // For commands with no value to show; the empty function fills the place of done.
    return on_handle(src, index, ht, fn, line, text, call, [] {});
}

// An unknown type falls to the open table, so a caller has to rule it out first. Close does so by
// refusing the invalid handle that chosen_handle returns for such a type.
QZ_HANDLE* table_of(QZ_U32 ht) {
    switch (ht) {
        case E_QZ_DEMO_SCRIPT_HANDLE_GET: return _hEXTINGet;
        case E_QZ_DEMO_SCRIPT_HANDLE_DUP: return _hEXTINDup;
        default: return _hEXTINOpen;
    }
}
// Has to pair each type with the same family of arrays as table_of, or a close would count down
// one table and clear another.
QZ_U32* counters_of(QZ_U32 ht) {
    switch (ht) {
        case E_QZ_DEMO_SCRIPT_HANDLE_GET: return _u32EXTINGetCnt;
        case E_QZ_DEMO_SCRIPT_HANDLE_DUP: return _u32EXTINDupCnt;
        default: return _u32EXTINOpenCnt;
    }
}

// Rule 7: fill an empty slot with `call`; count every success.
template <class Call>
QZ_U32 take_into(QZ_HANDLE* slot, QZ_U32* counter, const char* fn, int line, const char* text, Call&& call) {
    // A filled slot is not asked for again, only counted. Two get commands on slot 2 make one API
    // call and leave the counter at 2, so the second of two closes is the one that releases the
    // handle.
    if (*slot == QZ_INVALID_HANDLE) {
        QZ_HANDLE h = QZ_INVALID_HANDLE;
        QZ_RESULT r = call(&h);
        // Success without a handle is turned into a failure. An unsupported call still passes
        // through judge and returns 1, but the slot stays empty and the counter is not raised.
        if (!passed(r) || h == QZ_INVALID_HANDLE) return judge(r == QZ_OK ? QZ_ERR_FAILED : r, fn, line, text);
        *slot = h;
    }
    ++*counter;
    blk::pass(_u8ExtinDemoDbgLevel, fn, line);
    return 1;
}

}  // namespace

namespace {
// Runs from the initialiser, and so also once at process start. It empties the event mask, which
// is the only place here where bits are taken out of it.
void reset_records() {
    std::memset(&_stVidFormat, 0, sizeof _stVidFormat);
    // Set after the clearing, which would otherwise wipe it.
    _stVidFormat.u16SizeofStructure = sizeof _stVidFormat;
    _stExtinCallbackParams = {0, QZEXTINEventCallback, 0};
    std::memset(&_stAdcGainOffset, 0, sizeof _stAdcGainOffset);
}
}  // namespace

QZ_U32 QZ_DEMO_SCRIPT_EXTIN_Init(void) {
    QZ_EXTIN_InitParams_t stInitParams{};
    stInitParams.u16SizeofStructure = sizeof stInitParams;
    return judge(QZ_EXTIN_Init(&stInitParams), __FUNCTION__, __LINE__, "QZ_EXTIN_Init(&stInitParams)");
}

QZ_U32 QZ_DEMO_SCRIPT_EXTIN_DeInit(void) {
    return judge(QZ_EXTIN_DeInit(), __FUNCTION__, __LINE__, "QZ_EXTIN_DeInit()");
}

// Opens a port or, when it is already open, adds one to its count. With bFallback set, a failed
// open is followed by asking for a handle that already exists, which is then stored and counted
// like an opened one.
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_Open(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex, QZ_U8 bFallback) {
    QZ_U32 slot;
    if (!slot_of(eExtInSourceType, u32SourceIndex, &slot, __FUNCTION__, __LINE__)) return 0;
    if (_hEXTINOpen[slot] == QZ_INVALID_HANDLE) {
        QZ_HANDLE h = QZ_INVALID_HANDLE;
        // Stricter than passed: an unsupported result counts as a failed open here, so that the
        // fallback gets its turn.
        if (QZ_EXTIN_Open(eExtInSourceType, u32SourceIndex, &h) == QZ_OK && h != QZ_INVALID_HANDLE) {
            _hEXTINOpen[slot] = h;
        } else if (!bFallback) {
            blk::err_text(_u8ExtinDemoDbgLevel, __FUNCTION__, __LINE__, "Open Handle Fail\n");
            return 0;
        } else {
            // Cleared again, because the failed open may have written to h and the test below
            // relies on the invalid value.
            h = QZ_INVALID_HANDLE;
            QZ_RESULT r = QZ_EXTIN_GetHandle(eExtInSourceType, u32SourceIndex, &h);
            if (!passed(r) || h == QZ_INVALID_HANDLE)
                return judge(r == QZ_OK ? QZ_ERR_FAILED : r, __FUNCTION__, __LINE__,
                             "QZ_EXTIN_GetHandle(eExtInSourceType, u32SourceIndex, "
                             "&_hEXTINOpen[QzExtinTransIdx(eExtInSourceType, u32SourceIndex)])");
            _hEXTINOpen[slot] = h;
        }
    }
    ++_u32EXTINOpenCnt[slot];
    blk::pass(_u8ExtinDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

// Takes back one open, get or dup of the slot and calls the API for the last one. With a count of
// 2, the first close lowers it to 1 and keeps the handle; the second lowers it to 0, closes it and
// empties the slot.
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_Close(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex, QZ_DEMO_EXTIN_Ht_e eType) {
    QZ_U32 slot;
    if (!slot_of(eExtInSourceType, u32SourceIndex, &slot, __FUNCTION__, __LINE__)) return 0;
    QZ_HANDLE h = chosen_handle(slot, eType, __FUNCTION__, __LINE__);
    // Covers an empty slot and an unknown type, so the table and counter lookups below are given a
    // known type.
    if (h == QZ_INVALID_HANDLE) {
        blk::err_text(_u8ExtinDemoDbgLevel, __FUNCTION__, __LINE__, kTag);
        return 0;
    }
    QZ_U32& counter = counters_of(eType)[slot];
    // A counter of 0 over a filled slot (set by hand) still closes once.
    const bool last = counter <= 1;
    // The test for zero keeps the unsigned counter from wrapping round.
    if (counter > 0) --counter;
    if (last) {
        // If this fails, the slot stays filled with a count of 0, and a further close tries the
        // API again.
        if (QZ_EXTIN_Close(h) != QZ_OK) {
            blk::err_text(_u8ExtinDemoDbgLevel, __FUNCTION__, __LINE__, kTag);
            return 0;
        }
        // Emptied after the close succeeded, so that the next open, get or dup asks for a new
        // handle.
        table_of(eType)[slot] = QZ_INVALID_HANDLE;
    }
    blk::pass(_u8ExtinDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

// Fills the get table, kept apart from the open table so that each can be counted and closed on
// its own.
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_GetHandle(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex) {
    QZ_U32 slot;
    if (!slot_of(eExtInSourceType, u32SourceIndex, &slot, __FUNCTION__, __LINE__)) return 0;
    return take_into(&_hEXTINGet[slot], &_u32EXTINGetCnt[slot], __FUNCTION__, __LINE__,
                     "QZ_EXTIN_GetHandle(eExtInSourceType, u32SourceIndex, "
                     "&_hEXTINGet[QzExtinTransIdx(eExtInSourceType, u32SourceIndex)])",
                     [&](QZ_HANDLE* out) { return QZ_EXTIN_GetHandle(eExtInSourceType, u32SourceIndex, out); });
}

QZ_U32 QZ_DEMO_SCRIPT_EXTIN_DupHandle(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex, QZ_DEMO_EXTIN_Ht_e eType,
                                      QZ_BOOL bStrongRef) {
    QZ_U32 slot;
    if (!slot_of(eExtInSourceType, u32SourceIndex, &slot, __FUNCTION__, __LINE__)) return 0;
    // The source of the copy. It matters while the dup slot is empty; once that is filled, the
    // command just counts and this handle is not used.
    QZ_HANDLE hExtin = chosen_handle(slot, eType, __FUNCTION__, __LINE__);
    return take_into(&_hEXTINDup[slot], &_u32EXTINDupCnt[slot], __FUNCTION__, __LINE__,
                     "QZ_EXTIN_DupHandle(hExtin, bStrongRef, "
                     "&_hEXTINDup[QzExtinTransIdx(eExtInSourceType, u32SourceIndex)])",
                     [&](QZ_HANDLE* out) { return QZ_EXTIN_DupHandle(hExtin, bStrongRef, out); });
}

// Polls until the port reports the expected status or the reads run out. A failing read ends it at
// once; a status other than the expected one is retried.
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_GetSignalStatus(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                            QZ_DEMO_EXTIN_Ht_e eType, QZ_EXTIN_SIGNAL_STATUS_e eExpected,
                                            QZ_U32 u32Reads, QZ_DEMO_EXTIN_From_e) {
    QZ_U32 slot;
    if (!slot_of(eExtInSourceType, u32SourceIndex, &slot, __FUNCTION__, __LINE__)) return 0;
    QZ_HANDLE hExtin = chosen_handle(slot, eType, __FUNCTION__, __LINE__);
    // Value that is compared when a passing read writes nothing.
    QZ_U32 status = E_QZ_EXTIN_SIGNAL_UNSTABLE;
    // 0 asks for the default of 50 reads. With 100 ms after each miss that is about 5 seconds.
    const QZ_U32 n = u32Reads == 0 ? 50 : u32Reads;
    for (QZ_U32 i = 0; i < n; ++i) {
        QZ_RESULT r = QZ_EXTIN_GetSignalStatus(hExtin, &status);
        if (!passed(r)) return judge(r, __FUNCTION__, __LINE__, "QZ_EXTIN_GetSignalStatus(hExtin, &status)");
        if (status == static_cast<QZ_U32>(eExpected)) {
            info(__FUNCTION__, __LINE__, "Got Extin Signal Ok...");
            break;
        }
        // Reads still left: with 50 in all, the first miss prints 49 and the last prints 0.
        info(__FUNCTION__, __LINE__, "retry agin :%u....\n", n - 1 - i);
        usleep(100000);
    }
    // Decides on the last value read, because the loop ends in the same way on a match and on
    // running out.
    if (status == static_cast<QZ_U32>(eExpected)) {
        blk::pass(_u8ExtinDemoDbgLevel, __FUNCTION__, __LINE__);
        return 1;
    }
    blk::err_text(_u8ExtinDemoDbgLevel, __FUNCTION__, __LINE__, kTag);
    return 0;
}

QZ_U32 QZ_DEMO_SCRIPT_EXTIN_GetVideoFormat(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                           QZ_DEMO_EXTIN_Ht_e eType, QZ_DEMO_EXTIN_From_e) {
    // Kept in a variable because inside a lambda __FUNCTION__ would name the lambda's own operator
    // and not the command.
    const char* fn = __FUNCTION__;
    return on_handle(
        eExtInSourceType, u32SourceIndex, eType, fn, __LINE__, "QZ_EXTIN_GetVideoFormat(hExtin, &_stVidFormat)",
        [](QZ_HANDLE h) {
            // Set again before each call, as the record is global and is reused from one command
            // to the next.
            _stVidFormat.u16SizeofStructure = sizeof _stVidFormat;
            return QZ_EXTIN_GetVideoFormat(h, &_stVidFormat);
        },
        [fn] {
            const QZ_EXTIN_VideoFormat_t& f = _stVidFormat;
            info(fn, __LINE__,
                 "bInterlace:%d, bScartRGB:%d, eColorSpace:%d, eHdmiType:%d, eTVSystem:%d, u32FrameRate:%u, "
                 "u32Width:%u, u32Height:%u\n",
                 f.bInterlace, f.bScartRgb, static_cast<int>(f.u32ColorSpace), static_cast<int>(f.u32HdmiType),
                 static_cast<int>(f.eTvSystem), f.u32FrameRate, f.u32Width, f.u32Height);
        });
}

QZ_U32 QZ_DEMO_SCRIPT_EXTIN_SetADCPhase(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex, QZ_DEMO_EXTIN_Ht_e eType,
                                        QZ_U32 u32R, QZ_U32 u32G, QZ_U32 u32B, QZ_DEMO_EXTIN_From_e) {
    // Filled by position, in the order red, green, blue.
    QZ_EXTIN_ADCPhase_t stAdcPhase = {u32R, u32G, u32B};
    return on_handle(eExtInSourceType, u32SourceIndex, eType, __FUNCTION__, __LINE__,
                     "QZ_EXTIN_SetADCPhase(hExtin, &stAdcPhase)",
                     [&](QZ_HANDLE h) { return QZ_EXTIN_SetADCPhase(h, &stAdcPhase); });
}

QZ_U32 QZ_DEMO_SCRIPT_EXTIN_GetADCPhase(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex, QZ_DEMO_EXTIN_Ht_e eType) {
    // Zeroed, so a passing call that writes nothing shows zeros.
    QZ_EXTIN_ADCPhase_t stAdcPhase{};
    const char* fn = __FUNCTION__;
    return on_handle(
        eExtInSourceType, u32SourceIndex, eType, fn, __LINE__, "QZ_EXTIN_GetADCPhase(hExtin, &stAdcPhase)",
        [&](QZ_HANDLE h) { return QZ_EXTIN_GetADCPhase(h, &stAdcPhase); },
        [&] { info(fn, __LINE__, "u32R:%u, u32G:%u, u32B:%u\n", stAdcPhase.u32RU, stAdcPhase.u32GY, stAdcPhase.u32BV); });
}

// Sends gains and offsets either from the arguments or from the record the matching get command
// filled. To repeat the device's current values, read them first and then set with the stored
// option.
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_SetADCGainOffset(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                             QZ_DEMO_EXTIN_Ht_e eType, QZ_U32 u32R, QZ_U32 u32Rf, QZ_U32 u32G,
                                             QZ_U32 u32Gf, QZ_U32 u32B, QZ_U32 u32Bf, QZ_DEMO_EXTIN_From_e eFrom) {
    // The structure holds the three gains first and then the three offsets, while the parameters
    // come in pairs; the order here has to follow the structure.
    QZ_EXTIN_ADCGainOffset_t stAdcGainOffset = {u32R, u32G, u32B, u32Rf, u32Gf, u32Bf};
    if (eFrom == E_QZ_DEMO_SCRIPT_PARAM_FROM_STORED) stAdcGainOffset = _stAdcGainOffset;
    const QZ_EXTIN_ADCGainOffset_t& g = stAdcGainOffset;
    QZ_U32 slot;
    // Checked ahead of the trace, so a port without a slot prints the error block and no values.
    // on_handle looks the slot up again.
    if (!slot_of(eExtInSourceType, u32SourceIndex, &slot, __FUNCTION__, __LINE__)) return 0;
    info(__FUNCTION__, __LINE__, "stAdcGainOffset: u32B:%u, u32Bf:%u, u32R:%u, u32Rf:%u, u32G:%u, u32Gf:%u\n",
         g.u32BVGain, g.u32BVOffset, g.u32RUGain, g.u32RUOffset, g.u32GYGain, g.u32GYOffset);
    return on_handle(eExtInSourceType, u32SourceIndex, eType, __FUNCTION__, __LINE__,
                     "QZ_EXTIN_SetADCGainOffset(hExtin, &stAdcGainOffset)",
                     [&](QZ_HANDLE h) { return QZ_EXTIN_SetADCGainOffset(h, &stAdcGainOffset); });
}

QZ_U32 QZ_DEMO_SCRIPT_EXTIN_GetADCGainOffset(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                             QZ_DEMO_EXTIN_Ht_e eType) {
    const char* fn = __FUNCTION__;
    // Writes straight into the global record, which is what makes the values available to a later
    // set with the stored option.
    return on_handle(
        eExtInSourceType, u32SourceIndex, eType, fn, __LINE__, "QZ_EXTIN_GetADCGainOffset(hExtin, &_stAdcGainOffset)",
        [](QZ_HANDLE h) { return QZ_EXTIN_GetADCGainOffset(h, &_stAdcGainOffset); },
        [fn] {
            const QZ_EXTIN_ADCGainOffset_t& g = _stAdcGainOffset;
            info(fn, __LINE__,
                 "global _stAdcGainOffset update: u32B:%u, u32Bf:%u, u32R:%u, u32Rf:%u, u32G:%u, u32Gf:%u\n",
                 g.u32BVGain, g.u32BVOffset, g.u32RUGain, g.u32RUOffset, g.u32GYGain, g.u32GYOffset);
        });
}

// Takes the clock from the argument or, with the stored option, from the limits. Both limits have
// to be read through the attribute command first; before that the midpoint is 0.
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_SetADCClock(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex, QZ_DEMO_EXTIN_Ht_e eType,
                                        QZ_U32 u32AdcClock, QZ_DEMO_EXTIN_From_e eFrom) {
    if (eFrom == E_QZ_DEMO_SCRIPT_PARAM_FROM_STORED)
        u32AdcClock = (static_cast<QZ_U32>(_u16ExtinPcMinClock) + _u16ExtinPcMaxClock) / 2;
    return on_handle(eExtInSourceType, u32SourceIndex, eType, __FUNCTION__, __LINE__,
                     "QZ_EXTIN_SetADCClock(hExtin, u32AdcClock)",
                     [&](QZ_HANDLE h) { return QZ_EXTIN_SetADCClock(h, u32AdcClock); });
}

QZ_U32 QZ_DEMO_SCRIPT_EXTIN_GetADCClock(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex, QZ_DEMO_EXTIN_Ht_e eType) {
    QZ_U32 u32AdcClock = 0;
    const char* fn = __FUNCTION__;
    return on_handle(
        eExtInSourceType, u32SourceIndex, eType, fn, __LINE__, "QZ_EXTIN_GetADCClock(hExtin, &u32AdcClock)",
        [&](QZ_HANDLE h) { return QZ_EXTIN_GetADCClock(h, &u32AdcClock); },
        [&] { info(fn, __LINE__, "u32AdcClock:%u\n", u32AdcClock); });
}

QZ_U32 QZ_DEMO_SCRIPT_EXTIN_RunAdcCalibration(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                              QZ_DEMO_EXTIN_Ht_e eType, QZ_EXTIN_ADC_CALIBRATION_TYPE_E eCalibrationType,
                                              QZ_U32 u32R, QZ_U32 u32Rf, QZ_U32 u32G, QZ_U32 u32Gf, QZ_U32 u32B,
                                              QZ_U32 u32Bf, QZ_DEMO_EXTIN_From_e) {
    // Handed over by address and printed after a success, so the trace shows what the structure
    // holds once the calibration has returned. The global gain record is not touched.
    QZ_EXTIN_ADCGainOffset_t stAdcGainOffset = {u32R, u32G, u32B, u32Rf, u32Gf, u32Bf};
    const char* fn = __FUNCTION__;
    return on_handle(
        eExtInSourceType, u32SourceIndex, eType, fn, __LINE__,
        "QZ_EXTIN_RunAdcCalibration(hExtin, eCalibrationType, &stAdcGainOffset)",
        [&](QZ_HANDLE h) { return QZ_EXTIN_RunAdcCalibration(h, eCalibrationType, &stAdcGainOffset); },
        [&] {
            const QZ_EXTIN_ADCGainOffset_t& g = stAdcGainOffset;
            info(fn, __LINE__,
                 "runadccalibration B_V_Gain=%u,B_V_Offset=%u,G_Y_Gain=%u,G_Y_Offset=%u,R_U_Gain=%u,R_U_Offset=%u\n",
                 g.u32BVGain, g.u32BVOffset, g.u32GYGain, g.u32GYOffset, g.u32RUGain, g.u32RUOffset);
        });
}

QZ_U32 QZ_DEMO_SCRIPT_EXTIN_SetPCPosition(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                          QZ_DEMO_EXTIN_Ht_e eType, QZ_S32 s32X, QZ_S32 s32Y) {
    // Same order as in the gain command: the slot is checked before the position is traced.
    QZ_U32 slot;
    if (!slot_of(eExtInSourceType, u32SourceIndex, &slot, __FUNCTION__, __LINE__)) return 0;
    info(__FUNCTION__, __LINE__, "s32X:%d s32Y:%d\n", s32X, s32Y);
    return on_handle(eExtInSourceType, u32SourceIndex, eType, __FUNCTION__, __LINE__,
                     "QZ_EXTIN_SetPCPosition(hExtin, s32X, s32Y)",
                     [&](QZ_HANDLE h) { return QZ_EXTIN_SetPCPosition(h, s32X, s32Y); });
}

QZ_U32 QZ_DEMO_SCRIPT_EXTIN_GetPCPosition(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                          QZ_DEMO_EXTIN_Ht_e eType) {
    // Both start at 0, which is what gets printed if the call passes without writing them.
    QZ_S32 s32X = 0, s32Y = 0;
    const char* fn = __FUNCTION__;
    return on_handle(
        eExtInSourceType, u32SourceIndex, eType, fn, __LINE__, "QZ_EXTIN_GetPCPosition(hExtin, &s32X, &s32Y)",
        [&](QZ_HANDLE h) { return QZ_EXTIN_GetPCPosition(h, &s32X, &s32Y); },
        [&] { info(fn, __LINE__, "PC Position is 32X:%d s32Y:%d\n", s32X, s32Y); });
}

QZ_U32 QZ_DEMO_SCRIPT_EXTIN_PCAuto(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex, QZ_DEMO_EXTIN_Ht_e eType) {
    return on_handle(eExtInSourceType, u32SourceIndex, eType, __FUNCTION__, __LINE__, "QZ_EXTIN_PCAuto(hExtin)",
                     [](QZ_HANDLE h) { return QZ_EXTIN_PCAuto(h); });
}

QZ_U32 QZ_DEMO_SCRIPT_EXTIN_GetScartPin8Level(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                              QZ_DEMO_EXTIN_Ht_e eType) {
    // The 2 is what the trace shows when the call passes without writing a level.
    QZ_U32 ePin8Level = 2;
    const char* fn = __FUNCTION__;
    return on_handle(
        eExtInSourceType, u32SourceIndex, eType, fn, __LINE__, "QZ_EXTIN_GetScartPin8Level(hExtin, &ePin8Level)",
        [&](QZ_HANDLE h) { return QZ_EXTIN_GetScartPin8Level(h, &ePin8Level); },
        [&] { info(fn, __LINE__, "ePin8Level:%d\n", static_cast<int>(ePin8Level)); });
}

QZ_U32 QZ_DEMO_SCRIPT_EXTIN_SetUserTVSystem(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                            QZ_DEMO_EXTIN_Ht_e eType, QZ_BOOL bEnable, QZ_EXTIN_TVSYSTEM_E eTVSystemType) {
    return on_handle(eExtInSourceType, u32SourceIndex, eType, __FUNCTION__, __LINE__,
                     "QZ_EXTIN_SetUserTVSystem(hExtin, bEnable, eTVSystemType)",
                     [&](QZ_HANDLE h) { return QZ_EXTIN_SetUserTVSystem(h, bEnable, eTVSystemType); });
}

QZ_U32 QZ_DEMO_SCRIPT_EXTIN_GetUserTVSystem(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                            QZ_DEMO_EXTIN_Ht_e eType) {
    // Starts as no system, so a passing call that writes nothing does not show a made-up one.
    QZ_U32 eTVSystemType = E_QZ_EXTIN_TVSYSTEM_NONE;
    const char* fn = __FUNCTION__;
    return on_handle(
        eExtInSourceType, u32SourceIndex, eType, fn, __LINE__, "QZ_EXTIN_GetUserTVSystem(hExtin, &eTVSystemType)",
        [&](QZ_HANDLE h) { return QZ_EXTIN_GetUserTVSystem(h, &eTVSystemType); },
        [&] { info(fn, __LINE__, "eTVSystemType:%d\n", static_cast<int>(eTVSystemType)); });
}

// Sets the level inside the input library. The console's own messages follow _u8ExtinDemoDbgLevel,
// which has a separate command.
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel) {
    return judge(QZ_EXTIN_SetDebug(QZ_DBG_CMD_SET_LEVEL, eDbgLevel), __FUNCTION__, __LINE__,
                 "QZ_EXTIN_SetDebug(QZ_DBG_CMD_SET_LEVEL ,eDbgLevel)");
}

// Stores the choice only. The detection task is started by the next monitor that is created and
// stopped by a delete command, if the flag is set at that time.
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_EnableOfflineDetect(QZ_BOOL bEnable) {
    _bExtinOfflineDetectEnable = bEnable;
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_EXTIN_EnableVBIDataOutput(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                                QZ_DEMO_EXTIN_Ht_e eType, QZ_BOOL bEnable) {
    return on_handle(eExtInSourceType, u32SourceIndex, eType, __FUNCTION__, __LINE__,
                     "QZ_EXTIN_EnableVBIDataOutput(hExtin, bEnable)",
                     [&](QZ_HANDLE h) { return QZ_EXTIN_EnableVBIDataOutput(h, bEnable); });
}

QZ_U32 QZ_DEMO_SCRIPT_EXTIN_RegisterCallback(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                             QZ_DEMO_EXTIN_Ht_e eType, QZ_EXTIN_CallbackEvent_e eEventMask) {
    // Has to come before the mask is changed, so that a port without a slot leaves the shared mask
    // as it was.
    QZ_U32 slot;
    if (!slot_of(eExtInSourceType, u32SourceIndex, &slot, __FUNCTION__, __LINE__)) return 0;
    // Bits are added and never replaced: a mask of 1 followed by a request for 4 registers 5. They
    // stay in the record even if the call fails.
    _stExtinCallbackParams.u32EventMask |= static_cast<QZ_U32>(eEventMask);
    return on_handle(eExtInSourceType, u32SourceIndex, eType, __FUNCTION__, __LINE__,
                     "QZ_EXTIN_RegisterCallback(hExtin, &_stExtinCallbackParams)",
                     [](QZ_HANDLE h) { return QZ_EXTIN_RegisterCallback(h, &_stExtinCallbackParams); });
}

QZ_U32 QZ_DEMO_SCRIPT_EXTIN_UnRegisterCallback(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                               QZ_DEMO_EXTIN_Ht_e eType, QZ_EXTIN_CallbackEvent_e eEventMask) {
    // Passes just the requested event bits, and not the shared mask.
    return on_handle(eExtInSourceType, u32SourceIndex, eType, __FUNCTION__, __LINE__,
                     "QZ_EXTIN_UnRegisterCallback(hExtin, u32EventFlags)",
                     [&](QZ_HANDLE h) { return QZ_EXTIN_UnRegisterCallback(h, static_cast<QZ_U32>(eEventMask)); });
}

QZ_U32 QZ_DEMO_SCRIPT_EXTIN_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel) {
    _u8ExtinDemoDbgLevel = static_cast<QZ_U8>(eLevel);
    // Called after the new level is stored, so this report already follows the new level.
    blk::demo_level_set(_u8ExtinDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

// Concerns a source type as a whole, so the port and the handle type are ignored and no handle is
// needed.
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_GetInputSourceCaps(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32, QZ_DEMO_EXTIN_Ht_e,
                                               QZ_DEMO_EXTIN_From_e) {
    // Does its own range check, as no slot is looked up. The cast makes a negative value large, so
    // it is refused as well.
    if (static_cast<QZ_U32>(eExtInSourceType) >= E_QZ_EXTIN_INPUTSOURCE_NUM) {
        blk::err_text(_u8ExtinDemoDbgLevel, __FUNCTION__, __LINE__, kTag);
        return 0;
    }
    QZ_EXTIN_InputSourceCaps_t stInputCap{};
    stInputCap.u16SizeofStructure = sizeof stInputCap;
    QZ_RESULT r = QZ_EXTIN_GetInputSourceCaps(eExtInSourceType, &stInputCap);
    if (passed(r)) info(__FUNCTION__, __LINE__, "this source type have %u port enable!\n", stInputCap.u32InputSourceCount);
    return judge(r, __FUNCTION__, __LINE__, "QZ_EXTIN_GetInputSourceCaps(eExtInSourceType, &stInputCap)");
}

QZ_U32 QZ_DEMO_SCRIPT_EXTIN_GetAttr(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex, QZ_DEMO_EXTIN_Ht_e eType,
                                    QZ_EXTIN_GetAttr_e eAttrType, QZ_DEMO_EXTIN_From_e) {
    QZ_EXTIN_Attr_t stAttr{};
    stAttr.u16SizeofStructure = sizeof stAttr;
    const char* fn = __FUNCTION__;
    return on_handle(
        eExtInSourceType, u32SourceIndex, eType, fn, __LINE__, "QZ_EXTIN_GetAttr(hExtin, eAttrType,&stAttr)",
        [&](QZ_HANDLE h) { return QZ_EXTIN_GetAttr(h, eAttrType, &stAttr); },
        [&] {
            // One call serves several attributes, so the type decides which field is read. The two
            // clock cases also keep their value for the set-clock command; the other cases just
            // print.
            switch (eAttrType) {
                case E_QZ_EXTIN_GETATTR_PHASE_RANGE:
                    info(fn, __LINE__, "QZ_EXTIN_GetAttr_PhaseRange %d\n ", stAttr.u16PhaseRange);
                    break;
                case E_QZ_EXTIN_GETATTR_GAIN_RANGE:
                    info(fn, __LINE__, "QZ_EXTIN_GetAttr_GainRange %d\n ", static_cast<int>(stAttr.u32GainRange));
                    break;
                case E_QZ_EXTIN_GETATTR_OFFSET_RANGE:
                    info(fn, __LINE__, "QZ_EXTIN_GetAttr_OffsetRange %d\n ", static_cast<int>(stAttr.u32OffsetRange));
                    break;
                case E_QZ_EXTIN_GETATTR_PC_MIN_CLOCK:
                    info(fn, __LINE__, "QZ_EXTIN_GetAttr_PcMinClock %d\n ", stAttr.u16PcMinClock);
                    _u16ExtinPcMinClock = stAttr.u16PcMinClock;
                    break;
                case E_QZ_EXTIN_GETATTR_PC_MAX_CLOCK:
                    info(fn, __LINE__, "QZ_EXTIN_GetAttr_PcMaxClock %d\n ", stAttr.u16PcMaxClock);
                    _u16ExtinPcMaxClock = stAttr.u16PcMaxClock;
                    break;
                // Other attribute types are fetched and judged but print no value.
                default: break;
            }
        });
}

QZ_U32 QZ_DEMO_SCRIPT_EXTIN_HdmiGetAviInfoFrameData(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                                    QZ_DEMO_EXTIN_Ht_e eType) {
    QZ_EXTIN_AviInfoFrame_t stAviInfoFrame{};
    QZ_EXTIN_AviPacket_t stAviPacket{};
    // Both structures carry their own size field, and each has to be set before the call.
    stAviInfoFrame.u16SizeofStructure = sizeof stAviInfoFrame;
    stAviPacket.u16SizeofStructure = sizeof stAviPacket;
    const char* fn = __FUNCTION__;
    return on_handle(
        eExtInSourceType, u32SourceIndex, eType, fn, __LINE__,
        "QZ_EXTIN_HdmiGetAviInfoFrameData(hExtin, &stAviInfoFrame, &stAviPacket)",
        [&](QZ_HANDLE h) { return QZ_EXTIN_HdmiGetAviInfoFrameData(h, &stAviInfoFrame, &stAviPacket); },
        [&] { info(fn, __LINE__, "getaviinfoframe ITC=%u\n", stAviInfoFrame.u32ITC); });
}

// Runs a complete teletext capture: set-up, registration, output on, five seconds of waiting,
// output off, removal and a look at the outcome. The steps depend on each other, so the first one
// that fails ends the command with its own error text.
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_TTXVBI(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex, QZ_DEMO_EXTIN_Ht_e eType) {
    const char* fn = __FUNCTION__;
    info(fn, __LINE__, "Test TTX VBI of EXTIN");
    // Cleared before the callback is registered, so a value found at the end belongs to this run.
    _u8ExtinTtxResult = 0;
    QZ_U32 slot;
    if (!slot_of(eExtInSourceType, u32SourceIndex, &slot, fn, __LINE__)) return 0;
    QZ_HANDLE hExtin = chosen_handle(slot, eType, fn, __LINE__);
    QZ_U8 ttxVBIParam[12] = {};
    QZ_RESULT r = QZ_EXTIN_SetAttr(hExtin, QZ_EXTIN_SETATTR_VBI_INIT, ttxVBIParam);
    if (!passed(r))
        return judge(r, fn, __LINE__, "QZ_EXTIN_SetAttr(hExtin, QZ_EXTIN_SetAttr_VBIInitConfig, (void *)&ttxVBIParam)");
    // Added to the shared mask, so later registrations carry this event too.
    _stExtinCallbackParams.u32EventMask |= E_QZ_EXTIN_CALLBACK_EVENT_TTX_VBI_DATA;
    r = QZ_EXTIN_RegisterCallback(hExtin, &_stExtinCallbackParams);
    if (!passed(r)) return judge(r, fn, __LINE__, "QZ_EXTIN_RegisterCallback(hExtin, &_stExtinCallbackParams)");
    r = QZ_EXTIN_EnableVBIDataOutput(hExtin, 1);
    if (!passed(r)) return judge(r, fn, __LINE__, "QZ_EXTIN_EnableVBIDataOutput(hExtin, TRUE)");
    // Blocks the console for the whole time, with the output switched on.
    sleep(5);
    info(fn, __LINE__, " test TTX VBI close! ");
    r = QZ_EXTIN_EnableVBIDataOutput(hExtin, 0);
    if (!passed(r)) return judge(r, fn, __LINE__, "QZ_EXTIN_EnableVBIDataOutput(hExtin, FALSE)");
    r = QZ_EXTIN_UnRegisterCallback(hExtin, E_QZ_EXTIN_CALLBACK_EVENT_TTX_VBI_DATA);
    if (!passed(r))
        return judge(r, fn, __LINE__,
                     "QZ_EXTIN_UnRegisterCallback(hExtin, E_QZ_EXTIN_CALLBACK_EVENT_TTX_VBI_DATA)");
    sleep(1);
    info(fn, __LINE__, " test TTX VBI end! ");
    // Still the 0 set at the start, so nothing has been reported during the run.
    if (_u8ExtinTtxResult == 0) blk::err_text(_u8ExtinDemoDbgLevel, fn, __LINE__, " no callback data! ");
    if (_u8ExtinTtxResult == 2) blk::err_text(_u8ExtinDemoDbgLevel, fn, __LINE__, "data ERROR! ");
    blk::pass(_u8ExtinDemoDbgLevel, fn, __LINE__);
    return 1;
}

// ---------------------------------------------------------------- console signal monitors

QZ_U32 QZ_DEMO_SCRIPT_EXTIN_CreateSignelMoniterThread(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                                      QZ_DEMO_EXTIN_Ht_e eType, QZ_U32 u32DspIdx, QZ_U32 u32WinIdx,
                                                      QZ_DEMO_EXTIN_Ht_e eWinType) {
    const char* fn = __FUNCTION__;
    QZ_U32 slot;
    if (!slot_of(eExtInSourceType, u32SourceIndex, &slot, fn, __LINE__)) return 0;
    // Two displays with two windows each are accepted. The check comes before anything is
    // allocated or started.
    if (u32DspIdx > 1 || u32WinIdx > 1) {
        char text[64];
        std::snprintf(text, sizeof text, "pu32WinIdx:%u, pu32DspIdx:%u\n", u32WinIdx, u32DspIdx);
        blk::err_text(_u8ExtinDemoDbgLevel, fn, __LINE__, text);
        return 0;
    }
    QZ_DEMO_EXTIN_WatchSignal_t& rec = _stExtinWatchSignal[slot];
    // One monitor a slot: the delete command waits for a single acknowledgement.
    if (rec.bExit == 0) {
        blk::err_text(_u8ExtinDemoDbgLevel, fn, __LINE__, "Extin Signel Moniter Thread already running\n");
        return 0;
    }
    QZ_HANDLE hExtin = chosen_handle(slot, eType, fn, __LINE__);
    QZ_HANDLE hWin = QZ_INVALID_HANDLE;
    // The window handle is fetched before the record is touched, so a failure here leaves the slot
    // free.
    if (QZ_DEMO_SCRIPT_DISPLAY_GetHandleEx(u32DspIdx, u32WinIdx, eWinType, &hWin) == 0) {
        blk::err_text(_u8ExtinDemoDbgLevel, fn, __LINE__, "Get hWin Err");
        return 0;
    }
    // The thread starts after this function may have returned, so its argument cannot live on the
    // stack. On success the block is left to the thread; if none starts, it is freed below.
    auto* block = static_cast<QZ_U32*>(std::malloc(sizeof(QZ_U32)));
    if (block == nullptr) {
        blk::err_text(_u8ExtinDemoDbgLevel, fn, __LINE__, kTag);
        return 0;
    }
    *block = slot;
    if (_bExtinOfflineDetectEnable != 0) QZ_ModuleTest_EXTIN_OpenOffLineDetect();
    // The record has to be complete before the thread is created, since the thread is given
    // nothing but the slot number.
    rec.hWin = hWin;
    rec.hExtin = hExtin;
    rec.bExit = 0;
    pthread_t thread;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Nothing joins a monitor, so it is detached and its resources are released when it ends. The
    // delete command learns of the end through bExit instead.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    const int created = pthread_create(&thread, &attr, QzDemoWatchSignal, block);
    pthread_attr_destroy(&attr);
    if (created != 0) {
        // Puts the record back to its free state; otherwise the next create would find a running
        // monitor and a delete would wait for a thread that does not exist.
        rec.hWin = QZ_INVALID_HANDLE;
        rec.hExtin = QZ_INVALID_HANDLE;
        rec.bExit = 1;
        std::free(block);
        blk::err_text(_u8ExtinDemoDbgLevel, fn, __LINE__, "pthread_create ERROR");
        return 0;
    }
    blk::pass(_u8ExtinDemoDbgLevel, fn, __LINE__);
    return 1;
}

// Ends the monitor of a slot and returns when the thread has confirmed it. bExit goes from 0 while
// running to 1 as the request, back to 0 as the thread's answer, and finally to 1 for a free slot.
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_DeleteSignelMoniterThread(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex) {
    const char* fn = __FUNCTION__;
    QZ_U32 slot;
    if (!slot_of(eExtInSourceType, u32SourceIndex, &slot, fn, __LINE__)) return 0;
    // Comes before the monitor is looked up, so the detection task is stopped even if this slot
    // has no monitor.
    if (_bExtinOfflineDetectEnable != 0) QZ_ModuleTest_EXTIN_CloseOfflineDetect();
    QZ_DEMO_EXTIN_WatchSignal_t& rec = _stExtinWatchSignal[slot];
    // Deleting a monitor that is not there passes. This test also keeps the wait below from being
    // entered with no thread to answer it.
    if (rec.bExit == 1) {
        info(fn, __LINE__, "Extin Signel Moniter Thread Not Found...");
        blk::pass(_u8ExtinDemoDbgLevel, fn, __LINE__);
        return 1;
    }
    rec.bExit = 1;
    // The thread writes 0 as it ends; the wait is checked often and reported once a second.
    for (unsigned waited_ms = 0; rec.bExit == 1; waited_ms += 10) {
        // True at 0, 1000, 2000 and so on, which is every hundredth check of 10 ms.
        if (waited_ms % 1000 == 0)
            info(fn, __LINE__, "Waiting For Signel Exit, peExtInSourceType:%d, pu32SourceIndex:%u\n",
                 static_cast<int>(eExtInSourceType), u32SourceIndex);
        usleep(10000);
    }
    // The thread's 0 would read as running, and the next create on this slot would be refused, so
    // the free mark is set again.
    rec.bExit = 1;
    info(fn, __LINE__, "Delete Signel Moniter Thread Done");
    blk::pass(_u8ExtinDemoDbgLevel, fn, __LINE__);
    return 1;
}
