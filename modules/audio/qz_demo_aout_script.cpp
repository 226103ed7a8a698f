// Audio output console commands: the table commands and one QZ output call per command on a
// handle picked by the slot rule (handle type and output path); read commands print their
// value in an information block.
#include <cstdio>
#include <cstring>

#include "audio/audio_console.h"

namespace blk = qz_demo_blocks;
namespace ac = audio_console;

// Attribute readback store: kReadbacks holds the addresses of these words, and
// QZ_DEMO_SCRIPT_AOUT_GetAttr has the library write into them. They are file-level and start at
// zero, so the last value read for an attribute stays here until that attribute is read again.
QZ_U32 _u32AdVolume, _u32AdMute, _u32KTVMICINMute, _u32KTVMP3INMute, _u32KTVPCMINMute, _u32KTVMICINVolume,
    _u32KTVMP3INVolume, _u32KTVPCMINVolume, _u32CAPTURE1Volume, _u32CAPTURE2Volume, _u32CAPTURE1Mute,
    _u32CAPTURE2Mute;
// Internal linkage, so other source files can reach this record only through _pGBSEParam. All
// basic sound-effect reads share it.
static QZ_AOUT_BSEParam_t _stGBSEParam;
// The pointer itself is not const: GetAttr follows whatever record it points to at the time of the
// call, so it must stay non-null and point to a full QZ_AOUT_BSEParam_t.
QZ_AOUT_BSEParam_t* _pGBSEParam = &_stGBSEParam;
// Filled by the HDMI TX status branch of GetAttr, which clears it before each read. The values are
// left here and not printed.
QZ_AOUT_HdmiTxStatus_t _HDMITxStatus;

namespace {

// Declares hAoutHandle in the calling function and returns 0 from that function when no handle can
// be picked, so nothing after it runs without a picked handle. It has to be a macro for the
// return, the declaration, and for __FUNCTION__ and __LINE__ to name the command and not a helper.
// It expands to two statements, so it must stand on its own at the top of a body, never under an
// if without braces. The parameter names eHandleType and u32AoutPath come from AOUT_HT.
#define PICK_AOUT()                                                                        \
    QZ_HANDLE hAoutHandle;                                                                 \
    if (!ac::pick(ac::kAout, __FUNCTION__, __LINE__, eHandleType, u32AoutPath, &hAoutHandle)) \
        return 0

// Short form for this file. The QZ call is written as the last argument, so it has already run
// when judge sees its result; the call string is only the text of that call for the report. Zero
// means failure to the callers here, and commands hand the value straight back to the console.
QZ_U32 judge(const char* fn, int line, const char* call, QZ_RESULT r) { return ac::judge(fn, line, call, r); }

// Formats the text here, then passes the finished string on. The arguments go through C varargs,
// so nothing converts them to suit the format: each one must match its conversion. Bytes and
// 16-bit values are promoted to int, which is why %d suits them.
template <class... A>
void info(const char* fn, int line, const char* format, A... args) {
    // Limits a message to 159 characters plus the terminating zero. snprintf cuts a longer one
    // without any report, so a 200-character message would lose its last 41 characters, including
    // a closing newline.
    char text[160];
    std::snprintf(text, sizeof text, format, args...);
    blk::info_text(_u8AudDemoDbgLevel, fn, line, text);
}

// A read: the call, then the value line on success.
template <class T>
QZ_U32 read_value(const char* fn, int line, const char* call, QZ_RESULT r, const char* format, T value) {
    // A failed read stops here, so the variable's starting value is never shown as if it were a
    // reading.
    if (!judge(fn, line, call, r)) return 0;
    info(fn, line, format, value);
    return 1;
}

// The sound-effect commands: a zeroed record, the values, the enable byte as given.
template <class Fill>
QZ_U32 effect(const char* fn, int line, QZ_HANDLE h, QZ_U32 attr, const char* call, int enable_byte, QZ_U8 enable,
              Fill fill) {
    QZ_AOUT_BSEParam_t stBSEParam;
    // Must come before fill, or it would wipe the values just written. It also keeps stack
    // leftovers out of the fields that a command does not set.
    std::memset(&stBSEParam, 0, sizeof stBSEParam);
    fill(stBSEParam);
    // Written after fill, so the argument decides this byte whatever fill did. The index is not
    // checked here; the callers use 0, 1, 3, 4, 5, 6, 8 and 9, and a new command must stay inside
    // the array.
    stBSEParam.u8Enable[enable_byte] = enable;
    return judge(fn, line, call, QZ_AOUT_SetAttr(h, attr, &stBSEParam));
}

// The braces zero every field and the record then carries its own size, so a field added to the
// structure later starts at zero and is counted in u16Size without a change here.
QZ_AOUT_InitParams_t init_record() {
    QZ_AOUT_InitParams_t r{};
    r.u16Size = sizeof r;
    return r;
}

}  // namespace

// Leading parameters of the commands that work on a chosen handle. PICK_AOUT uses both names, so
// renaming one here means renaming it there and in the bodies that use it directly.
#define AOUT_HT QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32AoutPath

QZ_U32 QZ_DEMO_SCRIPT_AOUT_Init(void) {
    QZ_AOUT_InitParams_t stAOUTInitParams = init_record();
    return judge(__FUNCTION__, __LINE__, "QZ_AOUT_Init(&stAOUTInitParams)", QZ_AOUT_Init(&stAOUTInitParams));
}

QZ_U32 QZ_DEMO_SCRIPT_AOUT_DeInit(void) { return judge(__FUNCTION__, __LINE__, "QZ_AOUT_DeInit()", QZ_AOUT_DeInit()); }

QZ_U32 QZ_DEMO_SCRIPT_AOUT_GetCaps(void) {
    // The read goes into a local record so that a failed call cannot disturb the shared
    // _stAoutCaps, which keeps the capabilities of the last successful read.
    QZ_AOUT_Caps_t stAoutCaps{};
    stAoutCaps.u16Size = sizeof stAoutCaps;
    QZ_U32 ok = judge(__FUNCTION__, __LINE__, "QZ_AOUT_GetCaps(&stAoutCaps)", QZ_AOUT_GetCaps(&stAoutCaps));
    if (ok) _stAoutCaps = stAoutCaps;
    return ok;
}

// Opens the path into its slot in the table. The table gets two functions: one that opens, and one
// that asks for the existing handle of the same path, for use when the open fails and the caller
// wanted that.
QZ_U32 QZ_DEMO_SCRIPT_AOUT_Open(QZ_U32 u32AoutPath, QZ_U32 u32Value, QZ_U8 bGetHandleIfOpenFail) {
    // The path is also a table index, so it has to pass the slot check before anything uses it.
    if (!ac::slot_ok(ac::kAout, __FUNCTION__, __LINE__, u32AoutPath)) return 0;
    QZ_AOUT_OpenParams_t stAoutAttr{};
    stAoutAttr.eOpenPath = u32AoutPath;
    stAoutAttr.u32Value = u32Value;
    return ac::kAout.open_into(
        __FUNCTION__, __LINE__, u32AoutPath, bGetHandleIfOpenFail == 1,
        [&](QZ_HANDLE* h) { return QZ_AOUT_Open(&stAoutAttr, h); },
        [&](QZ_HANDLE* h) { return QZ_AOUT_GetHandle(h, stAoutAttr.eOpenPath); },
        "QZ_AOUT_GetHandle(&hAout, stAoutAttr.eOpenPath)");
}

// Stores a handle obtained by path in the Get slot, which has its own count beside it, apart from
// the handles kept by Open and DupHandle.
QZ_U32 QZ_DEMO_SCRIPT_AOUT_GetHandle(QZ_U32 u32AoutPath) {
    // Guards the array accesses below: u32AoutPath indexes _hAoutGet and _hAoutGetCnt, and their
    // element addresses are formed before take is entered.
    if (!ac::slot_ok(ac::kAout, __FUNCTION__, __LINE__, u32AoutPath)) return 0;
    return ac::kAout.take(
        __FUNCTION__, __LINE__, &_hAoutGet[u32AoutPath], &_hAoutGetCnt[u32AoutPath],
        [&](QZ_HANDLE* h) { return QZ_AOUT_GetHandle(h, u32AoutPath); },
        "QZ_AOUT_GetHandle(&(_hAoutGet[u32AoutPath]), u32AoutPath)", true);
}

// The source is the handle in the Open slot of the same path, not one from the Get slot, and the
// copy goes to the Dup slot. The path must therefore have been opened through Open for there to be
// something to duplicate.
QZ_U32 QZ_DEMO_SCRIPT_AOUT_DupHandle(QZ_U32 u32AoutPath, QZ_U8 bStrongRef) {
    if (!ac::slot_ok(ac::kAout, __FUNCTION__, __LINE__, u32AoutPath)) return 0;
    return ac::kAout.take(
        __FUNCTION__, __LINE__, &_hAoutDup[u32AoutPath], &_hAoutDupCnt[u32AoutPath],
        [&](QZ_HANDLE* h) { return QZ_AOUT_DupHandle(_hAoutOpen[u32AoutPath], bStrongRef, h); },
        "QZ_AOUT_DupHandle(_hAoutOpen[u32AoutPath], bStrongRef, &(_hAoutDup[u32AoutPath]))", true);
}

// Checks the slot and leaves the choice of handle to the table, since closing has to update the
// table's own entry as well as call the library. The handle type tells it which of the path's
// handles is meant.
QZ_U32 QZ_DEMO_SCRIPT_AOUT_Close(AOUT_HT) {
    if (!ac::slot_ok(ac::kAout, __FUNCTION__, __LINE__, u32AoutPath)) return 0;
    return ac::kAout.close(__FUNCTION__, __LINE__, u32AoutPath, eHandleType, ac::kCloseRule,
                           [](QZ_HANDLE h) { return QZ_AOUT_Close(h); }, "QZ_AOUT_Close(hAoutHandle) failed\n");
}

QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetTrackMode(AOUT_HT, QZ_U32 eMode) {
    PICK_AOUT();
    return judge(__FUNCTION__, __LINE__, "QZ_AOUT_SetTrackMode(hAoutHandle, eMode)", QZ_AOUT_SetTrackMode(hAoutHandle, eMode));
}

QZ_U32 QZ_DEMO_SCRIPT_AOUT_GetTrackMode(AOUT_HT) {
    PICK_AOUT();
    // Starting value, printed as eMode:255 if the library reports success without writing a mode.
    QZ_U32 eMode = 255;
    QZ_RESULT r = QZ_AOUT_GetTrackMode(hAoutHandle, &eMode);
    return read_value(__FUNCTION__, __LINE__, "QZ_AOUT_GetTrackMode(hAoutHandle, &eMode)", r, "eMode:%d\n", eMode);
}

QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetVolume(AOUT_HT, QZ_U32 ePath, QZ_U8 u8Volume) {
    PICK_AOUT();
    return judge(__FUNCTION__, __LINE__, "QZ_AOUT_SetVolume(hAoutHandle, ePath, u8Volume)",
                 QZ_AOUT_SetVolume(hAoutHandle, ePath, u8Volume));
}

QZ_U32 QZ_DEMO_SCRIPT_AOUT_GetVolume(AOUT_HT, QZ_U32 ePath) {
    PICK_AOUT();
    QZ_U8 u8Volume = 0;
    // Kept apart from the read_value call so that u8Volume is filled before it is copied as an
    // argument.
    QZ_RESULT r = QZ_AOUT_GetVolume(hAoutHandle, ePath, &u8Volume);
    return read_value(__FUNCTION__, __LINE__, "QZ_AOUT_GetVolume(hAoutHandle, ePath, &u8Volume)", r, "Volume:%d\n",
                      u8Volume);
}

QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetMute(AOUT_HT, QZ_U32 eType, QZ_U32 ePath, QZ_U8 bMute) {
    PICK_AOUT();
    return judge(__FUNCTION__, __LINE__, "QZ_AOUT_SetMute(hAoutHandle, eType, ePath, bMute)",
                 QZ_AOUT_SetMute(hAoutHandle, eType, ePath, bMute));
}

QZ_U32 QZ_DEMO_SCRIPT_AOUT_GetMute(AOUT_HT, QZ_U32 ePath, QZ_U8 bMute) {
    PICK_AOUT();
    // The command's bMute only seeds the variable. A successful read replaces it with the
    // library's answer; if the library wrote nothing, the given value would be printed back.
    QZ_U8 value = bMute;
    QZ_RESULT r = QZ_AOUT_GetMute(hAoutHandle, ePath, &value);
    return read_value(__FUNCTION__, __LINE__, "QZ_AOUT_GetMute(hAoutHandle, ePath, &bMute)", r, "bMute:%d\n", value);
}

QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetDelay(AOUT_HT, QZ_U32 eType, QZ_U32 u32DelayMs) {
    PICK_AOUT();
    return judge(__FUNCTION__, __LINE__, "QZ_AOUT_SetDelay(hAoutHandle, eType, u32DelayMs)",
                 QZ_AOUT_SetDelay(hAoutHandle, eType, u32DelayMs));
}

QZ_U32 QZ_DEMO_SCRIPT_AOUT_GetDelay(AOUT_HT, QZ_U32 eType) {
    PICK_AOUT();
    QZ_U32 u32DelayMs = 0;
    QZ_RESULT r = QZ_AOUT_GetDelay(hAoutHandle, eType, &u32DelayMs);
    return read_value(__FUNCTION__, __LINE__, "QZ_AOUT_GetDelay(hAoutHandle, eType, &u32DelayMs)", r, "DelayMs:%u\n",
                      u32DelayMs);
}

QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetDigitalMode(AOUT_HT, QZ_U32 ePath, QZ_U32 eMode) {
    PICK_AOUT();
    return judge(__FUNCTION__, __LINE__, "QZ_AOUT_SetDigitalMode(hAoutHandle, ePath, eMode)",
                 QZ_AOUT_SetDigitalMode(hAoutHandle, ePath, eMode));
}

QZ_U32 QZ_DEMO_SCRIPT_AOUT_GetDigitalMode(AOUT_HT, QZ_U32 ePath) {
    PICK_AOUT();
    QZ_U32 eMode = 255;
    QZ_RESULT r = QZ_AOUT_GetDigitalMode(hAoutHandle, ePath, &eMode);
    return read_value(__FUNCTION__, __LINE__, "QZ_AOUT_GetDigitalMode(hAoutHandle, ePath, &eMode)", r, "eMode:%d\n",
                      eMode);
}

QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetBalance(AOUT_HT, QZ_U8 u8LeftFactor, QZ_U8 u8RightFactor) {
    PICK_AOUT();
    return judge(__FUNCTION__, __LINE__, "QZ_AOUT_SetBalance(hAoutHandle, u8LeftFactor, u8RightFactor)",
                 QZ_AOUT_SetBalance(hAoutHandle, u8LeftFactor, u8RightFactor));
}

namespace {
// One row per attribute that reads back as a single 32-bit word: the attribute number, the
// variable that receives it, the format of its value line, and the call text for the error report.
// The format must hold exactly one integer conversion, because GetAttr passes it one value.
struct AttrReadback {
    QZ_U32 attr;
    QZ_U32* var;
    const char* line;
    const char* call;
};
// Searched from the top, and the first row with a matching number wins. A further one-word
// attribute needs only a variable and a row here; records need a branch in GetAttr instead.
const AttrReadback kReadbacks[] = {
    {1, &_u32AdVolume, "AdVolume:%d\n", "QZ_AOUT_GetAttr(hAoutHandle, eAttrType, &_u32AdVolume )"},
    {2, &_u32AdMute, "AdMute :%d\n", "QZ_AOUT_GetAttr(hAoutHandle, eAttrType, &_u32AdMute )"},
    {7, &_u32KTVMICINMute, "KTVMICINMute  :%d\n", "QZ_AOUT_GetAttr(hAoutHandle, eAttrType, &_u32KTVMICINMute )"},
    {8, &_u32KTVMP3INMute, "KTVMP3INMute   :%d\n", "QZ_AOUT_GetAttr(hAoutHandle, eAttrType, &_u32KTVMP3INMute )"},
    {9, &_u32KTVPCMINMute, "KTVPCMINMute  :%d\n", "QZ_AOUT_GetAttr(hAoutHandle, eAttrType, &_u32KTVPCMINMute )"},
    {10, &_u32KTVMICINVolume, "KTVMICINVolume   :%d\n", "QZ_AOUT_GetAttr(hAoutHandle, eAttrType, &_u32KTVMICINVolume )"},
    {11, &_u32KTVMP3INVolume, "KTVMP3INVolume   :%d\n", "QZ_AOUT_GetAttr(hAoutHandle, eAttrType, &_u32KTVMP3INVolume )"},
    {12, &_u32KTVPCMINVolume, "KTVPCMINVolume   :%d\n", "QZ_AOUT_GetAttr(hAoutHandle, eAttrType, &_u32KTVPCMINVolume )"},
    {31, &_u32CAPTURE1Volume, "CAPTURE1Volume   :%d\n", "QZ_AOUT_GetAttr(hAoutHandle, eAttrType, &_u32CAPTURE1Volume )"},
    {32, &_u32CAPTURE2Volume, "CAPTURE2Volume   :%d\n", "QZ_AOUT_GetAttr(hAoutHandle, eAttrType, &_u32CAPTURE2Volume )"},
    {33, &_u32CAPTURE1Mute, "CAPTURE1Mute   :%d\n", "QZ_AOUT_GetAttr(hAoutHandle, eAttrType, &_u32CAPTURE1Mute )"},
    {34, &_u32CAPTURE2Mute, "CAPTURE2Mute   :%d\n", "QZ_AOUT_GetAttr(hAoutHandle, eAttrType, &_u32CAPTURE2Mute )"},
};
}  // namespace

// Tries the one-word table first, then the two record types. Attribute 10, for example, matches
// the sixth row, is read into _u32KTVMICINVolume, printed and passed, and the code below the loop
// is not reached.
QZ_U32 QZ_DEMO_SCRIPT_AOUT_GetAttr(AOUT_HT, QZ_U32 eAttrType) {
    PICK_AOUT();
    for (const AttrReadback& a : kReadbacks) {
        if (a.attr != eAttrType) continue;
        QZ_RESULT r = QZ_AOUT_GetAttr(hAoutHandle, eAttrType, a.var);
        // An attribute the library does not support counts as a pass here, so a console script can
        // go on; any other error is reported and returns 0.
        if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) {
            blk::err_call(_u8AudDemoDbgLevel, __FUNCTION__, __LINE__, a.call, r);
            return 0;
        }
        // After a not-supported answer this still prints. If the library left the variable alone,
        // the line shows what it held before: 0 at start-up, or the value of an earlier read.
        info(__FUNCTION__, __LINE__, a.line, *a.var);
        blk::pass(_u8AudDemoDbgLevel, __FUNCTION__, __LINE__);
        return 1;
    }
    QZ_RESULT r = QZ_OK;
    // Relies on the order of the enumeration: every value from PRESCALE to HPF, both included, is
    // read as a QZ_AOUT_BSEParam_t. A constant added between them is treated the same way.
    if (eAttrType >= E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_PRESCALE && eAttrType <= E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_HPF) {
        // The shared record is not cleared first, so fields that the library does not write for
        // this attribute keep what earlier reads left in them. The result is available through
        // _pGBSEParam and no value line is printed.
        r = QZ_AOUT_GetAttr(hAoutHandle, eAttrType, _pGBSEParam);
        if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) {
            blk::err_call(_u8AudDemoDbgLevel, __FUNCTION__, __LINE__, "QZ_AOUT_GetAttr(hAoutHandle, eAttrType, _pGBSEParam)", r);
            return 0;
        }
    } else if (eAttrType == E_QZ_AOUT_ATTR_HDMITX_STATUS) {
        // Cleared first, so that status from an earlier read cannot remain when the library fills
        // only part of the record or answers not supported.
        std::memset(&_HDMITxStatus, 0, sizeof _HDMITxStatus);
        r = QZ_AOUT_GetAttr(hAoutHandle, eAttrType, &_HDMITxStatus);
        if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) {
            blk::err_call(_u8AudDemoDbgLevel, __FUNCTION__, __LINE__, "QZ_AOUT_GetAttr(hAoutHandle, eAttrType, &_HDMITxStatus)", r);
            return 0;
        }
    }
    // Reached after either record read, and also for an attribute that matches neither the table
    // nor the branches; that one makes no library call.
    blk::pass(_u8AudDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

// Sends the address of one 32-bit word, so it suits attributes whose value is a single word.
// Attributes that take a record have commands of their own further down, which build the record
// first.
QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetAttr(AOUT_HT, QZ_U32 eAttrType, QZ_U32 u32UsrParam) {
    PICK_AOUT();
    return judge(__FUNCTION__, __LINE__, "QZ_AOUT_SetAttr(hAoutHandle, eAttrType, &u32UsrParam)",
                 QZ_AOUT_SetAttr(hAoutHandle, eAttrType, &u32UsrParam));
}

QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetOutputSource(AOUT_HT, QZ_U32 eOutputSourceInfo) {
    PICK_AOUT();
    return judge(__FUNCTION__, __LINE__, "QZ_AOUT_SetOutputSource(hAoutHandle, eOutputSourceInfo)",
                 QZ_AOUT_SetOutputSource(hAoutHandle, eOutputSourceInfo));
}

QZ_U32 QZ_DEMO_SCRIPT_AOUT_GetOutputSource(AOUT_HT) {
    PICK_AOUT();
    QZ_U32 eOutputSourceInfo = 2;
    return judge(__FUNCTION__, __LINE__, "QZ_AOUT_GetOutputSource(hAoutHandle, &eOutputSourceInfo)",
                 QZ_AOUT_GetOutputSource(hAoutHandle, &eOutputSourceInfo));
}

QZ_U32 QZ_DEMO_SCRIPT_AOUT_AdvSound_ProcessEnable(AOUT_HT, QZ_U32 eAdvSndType) {
    PICK_AOUT();
    return judge(__FUNCTION__, __LINE__, "QZ_AOUT_AdvSound_ProcessEnable(hAoutHandle, eAdvSndType)",
                 QZ_AOUT_AdvSound_ProcessEnable(hAoutHandle, eAdvSndType));
}

QZ_U32 QZ_DEMO_SCRIPT_AOUT_AdvSound_SubProcessEnable(AOUT_HT, QZ_U32 eAdvSndFuncType, QZ_U8 bEnable) {
    PICK_AOUT();
    return judge(__FUNCTION__, __LINE__, "QZ_AOUT_AdvSound_SubProcessEnable(hAoutHandle, eAdvSndFuncType, bEnable)",
                 QZ_AOUT_AdvSound_SubProcessEnable(hAoutHandle, eAdvSndFuncType, bEnable));
}

// The library takes a 16-bit first parameter; the command's 32-bit word is cut to it.
QZ_U32 QZ_DEMO_SCRIPT_AOUT_AdvSound_SetParam(AOUT_HT, QZ_U32 eAdvSndParamType, QZ_U32 u32Param1, QZ_U16 u16Param2) {
    PICK_AOUT();
    // The cast keeps the low 16 bits with no range check: 65535 passes unchanged, while 65536
    // arrives as 0 and 65537 as 1.
    return judge(__FUNCTION__, __LINE__, "QZ_AOUT_AdvSound_SetParam(hAoutHandle, eAdvSndParamType, u16Param1, u16Param2)",
                 QZ_AOUT_AdvSound_SetParam(hAoutHandle, eAdvSndParamType, static_cast<QZ_U16>(u32Param1), u16Param2));
}

// Only one parameter type carries data, and that data is a block of zeros. Every other type is
// sent with a null pointer and size 0, so pointer and size always agree.
QZ_U32 QZ_DEMO_SCRIPT_AOUT_AdvSound_SetParam2(AOUT_HT, QZ_U32 eAdvSndParamType) {
    PICK_AOUT();
    QZ_U8 block[QZ_AOUT_ADVSND_PARAM_BLOCK_SIZE] = {0};
    bool with_block = eAdvSndParamType == QZ_AOUT_ADVSND_PARAM_BLOCK_TYPE;
    // sizeof gives the full byte count because block is an array in this scope; moved into a
    // helper that takes a pointer, it would give the pointer's size.
    return judge(__FUNCTION__, __LINE__, "QZ_AOUT_AdvSoundSetParam2(hAoutHandle, eAdvSndParamType, vParam1, u32Size)",
                 QZ_AOUT_AdvSoundSetParam2(hAoutHandle, eAdvSndParamType, with_block ? block : nullptr,
                                           with_block ? sizeof block : 0));
}

// The library call takes no handle, so there is no slot to pick and no path needs to be open.
QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel) {
    return judge(__FUNCTION__, __LINE__, "QZ_AOUT_SetDebug(QZ_DBG_CMD_SET_LEVEL , eDbgLevel)",
                 QZ_AOUT_SetDebug(QZ_DBG_CMD_SET_LEVEL, eDbgLevel));
}

QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetPrescale(AOUT_HT, QZ_U16 u16Prescale, QZ_U8 bEnable) {
    PICK_AOUT();
    // Printed before the library call, so the requested values are on the console even when the
    // call then fails. If no handle could be picked, nothing is printed because PICK_AOUT has
    // already returned. The other sound-effect commands keep the same order.
    info(__FUNCTION__, __LINE__, "[qz Demo]%s pu16Prescale: %d, \n", __FUNCTION__, u16Prescale);
    return effect(__FUNCTION__, __LINE__, hAoutHandle, E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_PRESCALE,
                  "QZ_AOUT_SetAttr(hAoutHandle, E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_PRESCALE, (void *)&stBSEParam)", 0,
                  bEnable, [&](QZ_AOUT_BSEParam_t& r) { r.u16Prescale = u16Prescale; });
}

QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetGEQ(AOUT_HT, QZ_U16 u16Band1, QZ_U16 u16Band2, QZ_U16 u16Band3, QZ_U16 u16Band4,
                                  QZ_U16 u16Band5, QZ_U8 bEnable) {
    PICK_AOUT();
    info(__FUNCTION__, __LINE__, "[qz Demo]%s u16Band1: %d, u16Band2: %d, u16Band3: %d, u16Band4: %d, u16Band5: %d, \n",
         __FUNCTION__, u16Band1, u16Band2, u16Band3, u16Band4, u16Band5);
    return effect(__FUNCTION__, __LINE__, hAoutHandle, E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_EQ,
                  "QZ_AOUT_SetAttr(hAoutHandle,E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_EQ, (void *)&stBSEParam)", 1, bEnable,
                  [&](QZ_AOUT_BSEParam_t& r) {
                      // The band count must agree with the number of values copied below. If more
                      // bands are added, change both, and check that the message still fits the
                      // buffer in info.
                      r.u8GeqBands = 5;
                      const QZ_U16 bands[5] = {u16Band1, u16Band2, u16Band3, u16Band4, u16Band5};
                      // Copies the five values in band order, so u16Band1 lands in u16Geq[0] and
                      // u16Band5 in u16Geq[4]. Any further entries stay zero from the clearing in
                      // effect.
                      std::memcpy(r.u16Geq, bands, sizeof bands);
                  });
}

QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetTreble(AOUT_HT, QZ_U16 u16Treble, QZ_U8 bEnable) {
    PICK_AOUT();
    info(__FUNCTION__, __LINE__, "[qz Demo]%s u16Trebel: %d, \n", __FUNCTION__, u16Treble);
    return effect(__FUNCTION__, __LINE__, hAoutHandle, E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_TREBLE,
                  "QZ_AOUT_SetAttr(hAoutHandle, E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_TREBLE, (void *)&stBSEParam)", 3,
                  bEnable, [&](QZ_AOUT_BSEParam_t& r) { r.u16Treble = u16Treble; });
}

QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetBass(AOUT_HT, QZ_U16 u16Bass, QZ_U8 bEnable) {
    PICK_AOUT();
    info(__FUNCTION__, __LINE__, "[qz Demo]%s u16Bass: %d, \n", __FUNCTION__, u16Bass);
    return effect(__FUNCTION__, __LINE__, hAoutHandle, E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_BASS,
                  "QZ_AOUT_SetAttr(hAoutHandle,E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_BASS, (void *)&stBSEParam)", 4,
                  bEnable, [&](QZ_AOUT_BSEParam_t& r) { r.u16Bass = u16Bass; });
}

QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetAVC(AOUT_HT, QZ_U16 u16AvcThr, QZ_U16 u16AvcAT, QZ_U16 u16AvcRT, QZ_U8 bEnable) {
    PICK_AOUT();
    info(__FUNCTION__, __LINE__, "[qz Demo]%s u16AvcThr: %d, u16AvcAT: %d, u16AvcRT: %d\n", __FUNCTION__, u16AvcThr,
         u16AvcAT, u16AvcRT);
    // Threshold, attack and release travel together in one record. A command that changes just one
    // of them must still give the other two, since nothing is read back from the library and
    // merged.
    return effect(__FUNCTION__, __LINE__, hAoutHandle, E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_AVC,
                  "QZ_AOUT_SetAttr(hAoutHandle,E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_AVC, (void *)&stBSEParam)", 5, bEnable,
                  [&](QZ_AOUT_BSEParam_t& r) {
                      r.u16AvcThreshold = u16AvcThr;
                      r.u16AvcAttack = u16AvcAT;
                      r.u16AvcRelease = u16AvcRT;
                  });
}

QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetSurround(AOUT_HT, QZ_U16 u16XA, QZ_U16 u16XB, QZ_U16 u16XK, QZ_U16 u16LpGain,
                                       QZ_U8 bEnable) {
    PICK_AOUT();
    info(__FUNCTION__, __LINE__, "[qz Demo]%s u16XA: %d, u16XB: %d, u16XK: %d, u16LpGain: %d\n", __FUNCTION__, u16XA,
         u16XB, u16XK, u16LpGain);
    return effect(__FUNCTION__, __LINE__, hAoutHandle, E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_SURROUND,
                  "QZ_AOUT_SetAttr(hAoutHandle,E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_SURROUND, (void *)&stBSEParam)", 6,
                  bEnable, [&](QZ_AOUT_BSEParam_t& r) {
                      // All four surround values are sent each time, so one left at 0 by the
                      // caller is sent as 0 and not as "unchanged".
                      r.u16SurroundXA = u16XA;
                      r.u16SurroundXB = u16XB;
                      r.u16SurroundXK = u16XK;
                      r.u16SurroundLpGain = u16LpGain;
                  });
}

QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetSoundMode(AOUT_HT, QZ_U8 u8SoundMode, QZ_U8 bEnable) {
    PICK_AOUT();
    info(__FUNCTION__, __LINE__, "[qz Demo]%s u8Soundmode: %d \n", __FUNCTION__, u8SoundMode);
    return effect(__FUNCTION__, __LINE__, hAoutHandle, E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_SOUNDMODE,
                  "QZ_AOUT_SetAttr(hAoutHandle,E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_SOUNDMODE, (void *)&stBSEParam)", 8,
                  bEnable, [&](QZ_AOUT_BSEParam_t& r) { r.u32SoundMode = u8SoundMode; });
}

QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetDRC(AOUT_HT, QZ_U16 u16DrcThr, QZ_U8 bEnable) {
    PICK_AOUT();
    info(__FUNCTION__, __LINE__, "[qz Demo]%s u16DrcThr: %d \n", __FUNCTION__, u16DrcThr);
    return effect(__FUNCTION__, __LINE__, hAoutHandle, E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_DRC,
                  "QZ_AOUT_SetAttr(hAoutHandle,E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_DRC, (void *)&stBSEParam)", 9, bEnable,
                  [&](QZ_AOUT_BSEParam_t& r) { r.u16DrcThreshold = u16DrcThr; });
}

// Uses its own record type, so it does not go through effect and does its own clearing. bSupport
// is copied as given, like the other byte arguments.
QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetHdmiArcCapability(AOUT_HT, QZ_U32 u32CodecType, QZ_U8 bSupport, QZ_U8 u8SupportCh,
                                                QZ_U8 u8SupportSampleRate, QZ_U8 u8SupportSAD) {
    PICK_AOUT();
    QZ_AOUT_HdmiArcCapability_t stHdmiArcCapabilityParam;
    std::memset(&stHdmiArcCapabilityParam, 0, sizeof stHdmiArcCapabilityParam);
    // The path goes out twice: it picks the handle and is also a field of the record, and both
    // come from the same argument.
    stHdmiArcCapabilityParam.u32AoutPath = u32AoutPath;
    stHdmiArcCapabilityParam.u32CodecType = u32CodecType;
    stHdmiArcCapabilityParam.bSupport = bSupport;
    stHdmiArcCapabilityParam.u8SupportCh = u8SupportCh;
    stHdmiArcCapabilityParam.u8SupportSampleRate = u8SupportSampleRate;
    stHdmiArcCapabilityParam.u8SupportSAD = u8SupportSAD;
    // The longest message in the file. Its fixed text and the function name take 135 of the 159
    // characters that info can hold, which leaves 24 for the six numbers; another field here would
    // call for a larger buffer.
    info(__FUNCTION__, __LINE__,
         "[qz Demo]%s  : AoutPath: %d,CodecType: %d,bSupport: %d,support_ch: %d,support_samplerate: %d,support_SAD: %d\n",
         __FUNCTION__, u32AoutPath, u32CodecType, bSupport, u8SupportCh, u8SupportSampleRate, u8SupportSAD);
    return judge(__FUNCTION__, __LINE__,
                 "QZ_AOUT_SetAttr(hAoutHandle,E_QZ_AOUT_PARAMTYPE_SET_HDMI_ARC_CAPABILITY, (void *)&stHdmiArcCapabilityParam)",
                 QZ_AOUT_SetAttr(hAoutHandle, E_QZ_AOUT_PARAMTYPE_SET_HDMI_ARC_CAPABILITY, &stHdmiArcCapabilityParam));
}

QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetVolumeFadingTime(AOUT_HT, QZ_U16 u16FadingTimeParam1, QZ_U16 u16FadingTimeParam2) {
    PICK_AOUT();
    // Filled by position, so the first argument goes to the structure's first member. If the
    // members were reordered, the two values would change places without a compile error.
    QZ_AOUT_VolumeFadingTime_t stVolumeFadingTimeParam = {u16FadingTimeParam1, u16FadingTimeParam2};
    info(__FUNCTION__, __LINE__, "[qz Demo]%s u16FadingTimeParam1 is %d, u16FadingTimeParam2 is %d\n", __FUNCTION__,
         u16FadingTimeParam1, u16FadingTimeParam2);
    return judge(__FUNCTION__, __LINE__,
                 "QZ_AOUT_SetAttr(hAoutHandle,E_QZ_AOUT_PARAMTYPE_SET_VOLUME_FADINGTIME, (void *)&stVolumeFadingTimeParam)",
                 QZ_AOUT_SetAttr(hAoutHandle, E_QZ_AOUT_PARAMTYPE_SET_VOLUME_FADINGTIME, &stVolumeFadingTimeParam));
}
