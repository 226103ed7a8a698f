// Audio decoder console commands: the table commands (init, capabilities, open, get,
// duplicate, close), the input-source resolution, and one QZ decoder call per command on a
// handle picked by the slot rule.
#include <cstdio>

#include "audio/audio_console.h"
#include "inputs/qz_demo_afe.h"
#include "inputs/qz_demo_extin_script.h"

namespace blk = qz_demo_blocks;
namespace ac = audio_console;

// Most commands here follow one path: check the slot, get a handle for it, make the decoder call,
// and return what the shared judge makes of its result. Open, GetHandle and DupHandle hand their
// slot and a small lambda to the shared console code, while later commands name a table with a
// handle type and a slot with the audio path. Input sources are resolved through one constant
// table, used both when opening and when connecting. The variables below are the shared output of
// the attribute query, which writes them only after a successful call.
QZ_U32 _u32GetAudioInfo2ESBUF, _u32GetAudioInfo2PCMBUF, _u32GetAudioInfo2FRAMECNT, _u32GetAudioInfo2Rate,
    _u32GetCommAudioInfo, _u32CheckPlayDone, _u32GetCommAudioInfoFRAMECNT, _u32GetAudioInfo2STATUS,
    _u32GetAudioStandard, _u32GetResultOfAutoStandardDetection, _u32GetCurrentAudioStatus, _u32GetSoundMode,
    _u32GetMtsMode, _u32GetAudioInfo2AccumEsCnt, _u32GetAudioInfo2MadBaseAddr, _u32GetAudioInfo2UNIESBase,
    _u32GetAudioInfo2UNIESSize, _u32GetAudioInfo2UNIESLevel, _u32GetAudioInfo2UNIPCMBase,
    _u32GetAudioInfo2UNIPCMSize, _u32GetAudioInfo2UNIPCM1Info, _u32GetSampleRate, _u32GetChannels,
    _u32Getu8ExtData, _u32GetNonPCM, _u32GetSyncMode, _u32GetAudioCodecType;
// Kept apart from the 32-bit variables because the timestamp attribute fills 64 bits, and
// readback_of can only hand out pointers to 32-bit ones.
QZ_U64 _u64GetCommAudioInfoPTS;

namespace {

// What an input source opens the decoder as, and where its input comes from.
struct InputSource {
    // Used twice by Open: as the player type to open, and as the type to look up if the open falls
    // back to getting an existing handle.
    QZ_U32 player;
    // Copied unchanged into eInputKind of the open parameters; input resolution does not look at
    // it.
    QZ_U32 kind;
    // Tested for a negative value before it is cast to unsigned for the external input lookup.
    // Analog TV also holds -1, since its handle comes from the front end before this table is
    // read.
    int extin_type;  // -1: no external input
};
// Bounds each lookup in kSources, so it must equal the number of rows. Raised without a new row,
// it would leave a zero-filled one, whose extin_type of 0 means a real external input and not
// "none".
constexpr QZ_U32 kInputSources = 10;
// Rows are indexed directly by the input source value, so their order must follow
// QZ_DEMO_AUDIO_InputSourceType_e. For example source 5, CVBS, reads the sixth row: main player,
// kind 4, external input type 3.
const InputSource kSources[kInputSources] = {
    {E_QZ_AUDIO_PLAYER_MAIN, 0, -1},    // digital TV
    {E_QZ_AUDIO_PLAYER_AD, 0, -1},      // audio description
    {E_QZ_AUDIO_PLAYER_ATV, 0, -1},     // analog TV: the front end
    {E_QZ_AUDIO_PLAYER_HDMI, 0, 2},     // HDMI, at the given port
    {E_QZ_AUDIO_PLAYER_MAIN, 4, 1},     // VGA
    {E_QZ_AUDIO_PLAYER_MAIN, 4, 3},     // CVBS
    {E_QZ_AUDIO_PLAYER_MAIN, 4, 0},     // YPbPr
    {E_QZ_AUDIO_PLAYER_MAIN, 4, 5},     // SCART
    {E_QZ_AUDIO_PLAYER_KARAOKE, 4, -1}, // karaoke
    {E_QZ_AUDIO_PLAYER_MAIN, 3, -1},    // media
};

// Declares hAudHandle in the calling command and makes that command return 0 when no handle can be
// picked. It has to be a macro for that return to work, and so that __FUNCTION__ and __LINE__ name
// the command. Use it once per scope, as a full statement.
#define PICK_AUDIO(type, slot)                                              \
    QZ_HANDLE hAudHandle;                                                   \
    if (!ac::pick(ac::kAudio, __FUNCTION__, __LINE__, type, slot, &hAudHandle)) \
        return 0

// Lets the commands call the shared judge without its namespace. The decoder call is written as
// the last argument, so it has already run when the judge gets its result, with the call's text
// alongside.
QZ_U32 judge(const char* fn, int line, const char* call, QZ_RESULT r) { return ac::judge(fn, line, call, r); }

// Every field except the size starts at zero, and the size field tells the decoder library which
// record length it was given.
QZ_AUDIO_InitParams_t init_record() {
    QZ_AUDIO_InitParams_t r{};
    r.u16Size = sizeof r;
    return r;
}

}  // namespace

// Analog TV goes to the front end's lookup, sources without an external input give the invalid
// handle, and the rest go to the external input's lookup. A return of 1 does not promise a usable
// handle, so look at *phInput as well.
QZ_U32 _QZ_DEMO_SCRIPT_AUDIO_GetExinHandle(const QZ_U32* peInputSrcType, const QZ_U32* pu32SourceIndex,
                                           QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_HANDLE* phInput) {
    // The null checks must come before the dereference of peInputSrcType. On this path *phInput is
    // not written, so callers should set it beforehand.
    if (!peInputSrcType || !pu32SourceIndex || !phInput || *peInputSrcType >= kInputSources) {
        ac::fail_verdict(__FUNCTION__, __LINE__);
        return 0;
    }
    QZ_U32 type = *peInputSrcType;
    // Must come before the table lookup: the ATV row has extin_type -1 and would otherwise resolve
    // to no input. The front end's own result is returned, and the source index plays no part.
    if (type == E_QZ_DEMO_AUDIO_INPUT_ATV) return QZ_DEMO_SCRIPT_AFE_GetHandleEx(eHandleType, phInput);
    const InputSource& s = kSources[type];
    // Having no external input is a valid answer, so it reports success with the invalid handle.
    if (s.extin_type < 0) {
        *phInput = QZ_INVALID_HANDLE;
        return 1;
    }
    // Only HDMI uses the caller's index. A VGA request with index 2 still asks for slot 0.
    QZ_U32 index = type == E_QZ_DEMO_AUDIO_INPUT_HDMI ? *pu32SourceIndex : 0;
    // Starts invalid so that a lookup that writes nothing still yields the invalid handle.
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    // An input without a slot (an HDMI port beyond the console's) leaves no input.
    QZ_DEMO_SCRIPT_EXTIN_GetHandleEx(static_cast<QZ_U32>(s.extin_type), index, eHandleType, &h);
    *phInput = h;
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_AUDIO_Init(void) {
    QZ_AUDIO_InitParams_t stAudInitParams = init_record();
    return judge(__FUNCTION__, __LINE__, "QZ_AUDIO_Init(&stAudInitParams)", QZ_AUDIO_Init(&stAudInitParams));
}

QZ_U32 QZ_DEMO_SCRIPT_AUDIO_DeInit(void) { return judge(__FUNCTION__, __LINE__, "QZ_AUDIO_DeInit()", QZ_AUDIO_DeInit()); }

QZ_U32 QZ_DEMO_SCRIPT_AUDIO_GetCaps(void) {
    // Queried into a local record so that a failed call cannot disturb the stored capabilities.
    QZ_AUDIO_Caps_t stAudioCaps{};
    stAudioCaps.u16Size = sizeof stAudioCaps;
    QZ_U32 ok = judge(__FUNCTION__, __LINE__, "QZ_AUDIO_GetCaps(&stAudioCaps)", QZ_AUDIO_GetCaps(&stAudioCaps));
    // After a failure _stAudioCaps still holds the result of the last successful query.
    if (ok) _stAudioCaps = stAudioCaps;
    return ok;
}

// Checks the slot and the source, builds the open parameters from the source's table row, then
// leaves the slot handling to open_into. The two lambdas supply the open call and the fallback,
// which looks up a handle by the same path and player type.
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_Open(QZ_U32 u32AudioPath, QZ_U32 eInputSrcType, QZ_U32 u32Value, QZ_U8 bGetHandleIfOpenFail) {
    QZ_U8 u8AudioPath = static_cast<QZ_U8>(u32AudioPath);
    if (!ac::slot_ok(ac::kAudio, __FUNCTION__, __LINE__, u8AudioPath)) return 0;
    // Guards the two kSources lookups below; sources 0 to 9 pass.
    if (eInputSrcType >= kInputSources) {
        ac::fail_verdict(__FUNCTION__, __LINE__);
        return 0;
    }
    QZ_AUDIO_OpenParams_t stAudAttr{};
    stAudAttr.u16Size = sizeof stAudAttr;
    // The decoder path follows the slot: slot 1 opens path 1 and slot 0 opens path 0.
    stAudAttr.ePath = u8AudioPath == 1 ? 1 : 0;
    // For example source 3, HDMI, opens the HDMI player with kind 0, while source 8, karaoke,
    // opens the karaoke player with kind 4.
    stAudAttr.ePlayerType = kSources[eInputSrcType].player;
    stAudAttr.eInputKind = kSources[eInputSrcType].kind;
    stAudAttr.u32Value = u32Value;
    // A filled slot only counts; a failed open without the get fallback fails.
    return ac::kAudio.open_into(
        __FUNCTION__, __LINE__, u8AudioPath, bGetHandleIfOpenFail == 1,
        [&](QZ_HANDLE* h) { return QZ_AUDIO_Open(&stAudAttr, h); },
        [&](QZ_HANDLE* h) { return QZ_AUDIO_GetHandle(u8AudioPath, stAudAttr.ePlayerType, h); },
        "QZ_AUDIO_GetHandle(u8AudioPath, stAudAttr.ePlayerType, &hAudHandle)");
}

// Unlike Open, this takes a player type and not an input source, and passes it to the decoder
// without a range check of its own.
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_GetHandle(QZ_U32 u32AudioPath, QZ_U32 ePlayerType) {
    // Has to come first, because the path indexes two-element tables when the slot and count
    // addresses are formed below.
    if (!ac::slot_ok(ac::kAudio, __FUNCTION__, __LINE__, u32AudioPath)) return 0;
    return ac::kAudio.take(
        __FUNCTION__, __LINE__, &_hAudioGet[u32AudioPath], &_hAudioGetCnt[u32AudioPath],
        [&](QZ_HANDLE* h) { return QZ_AUDIO_GetHandle(u32AudioPath, ePlayerType, h); },
        "QZ_AUDIO_GetHandle(u32AudioPath, eType, &(_hAudioGet[u32AudioPath]))", true);
}

// The source is the open table's handle for the same path, so a handle held only in the get table
// is not what gets duplicated. The result goes into the separate duplicate table.
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_DupHandle(QZ_U32 u32AudioPath, QZ_U8 bStrongRef) {
    if (!ac::slot_ok(ac::kAudio, __FUNCTION__, __LINE__, u32AudioPath)) return 0;
    return ac::kAudio.take(
        __FUNCTION__, __LINE__, &_hAudioDup[u32AudioPath], &_hAudioDupCnt[u32AudioPath],
        [&](QZ_HANDLE* h) { return QZ_AUDIO_DupHandle(_hAudioOpen[u32AudioPath], bStrongRef, h); },
        "QZ_AUDIO_DupHandle(_hAudioOpen[u32AudioPath], bStrongRef, &(_hAudioDup[u32AudioPath]))", true);
}

// The handle type selects which of the path's handles to close. The last argument is a complete
// failure line with its own newline, where the other commands pass the text of the call.
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_Close(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32AudioPath) {
    if (!ac::slot_ok(ac::kAudio, __FUNCTION__, __LINE__, u32AudioPath)) return 0;
    return ac::kAudio.close(__FUNCTION__, __LINE__, u32AudioPath, eHandleType, ac::kCloseRule,
                            [](QZ_HANDLE h) { return QZ_AUDIO_Close(h); }, "QZ_AUDIO_Close(hAudHandle) failed\n");
}

namespace {
// Shared body of the two commands below. The function name and line are passed in so that reports
// point at the public command and not at this helper.
QZ_U32 connect_or_disconnect(const char* fn, int line, bool connect, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                             QZ_U32 u32AudioPath, QZ_U32 eInputSrcType, QZ_U32 u32SourceIndex,
                             QZ_DEMO_SCRIPT_HandleType_e eInputHandleType) {
    QZ_HANDLE hAudHandle;
    if (!ac::pick(ac::kAudio, fn, line, eHandleType, u32AudioPath, &hAudHandle)) return 0;
    // Must start invalid: a source type out of range returns from the resolution without writing
    // the handle.
    QZ_HANDLE hExtinHandle = QZ_INVALID_HANDLE;
    // The return value is not used. Digital TV, for one, resolves successfully to the invalid
    // handle, and that value is what the decoder call receives.
    _QZ_DEMO_SCRIPT_AUDIO_GetExinHandle(&eInputSrcType, &u32SourceIndex, eInputHandleType, &hExtinHandle);
    if (connect)
        return judge(fn, line, "QZ_AUDIO_ConnectInput(hAudHandle, hExtinHandle)",
                     QZ_AUDIO_ConnectInput(hAudHandle, hExtinHandle));
    return judge(fn, line, "QZ_AUDIO_DisconnectInput(hAudHandle, hExtinHandle)",
                 QZ_AUDIO_DisconnectInput(hAudHandle, hExtinHandle));
}
}  // namespace

// eHandleType selects the decoder handle and eInputHandleType the input handle, so the two may
// come from different kinds of table. With source 4, VGA, and any index, the input is external
// input type 1, slot 0.
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_ConnectInput(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32AudioPath,
                                         QZ_U32 eInputSrcType, QZ_U32 u32SourceIndex,
                                         QZ_DEMO_SCRIPT_HandleType_e eInputHandleType) {
    return connect_or_disconnect(__FUNCTION__, __LINE__, true, eHandleType, u32AudioPath, eInputSrcType,
                                 u32SourceIndex, eInputHandleType);
}

// Nothing is remembered from the connect, so the input is resolved again from these arguments.
// Pass the same source, index and input handle type to name the same input.
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_DisconnectInput(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32AudioPath,
                                            QZ_U32 eInputSrcType, QZ_U32 u32SourceIndex,
                                            QZ_DEMO_SCRIPT_HandleType_e eInputHandleType) {
    return connect_or_disconnect(__FUNCTION__, __LINE__, false, eHandleType, u32AudioPath, eInputSrcType,
                                 u32SourceIndex, eInputHandleType);
}

QZ_U32 QZ_DEMO_SCRIPT_AUDIO_Start(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32AudioPath, QZ_U32 u32Codec) {
    PICK_AUDIO(eHandleType, u32AudioPath);
    // Only the low byte reaches the decoder, so codec values must lie within 0 to 255.
    QZ_U8 u8AudioType = static_cast<QZ_U8>(u32Codec);
    return judge(__FUNCTION__, __LINE__, "QZ_AUDIO_Start(hAudHandle, u8AudioType)", QZ_AUDIO_Start(hAudHandle, u8AudioType));
}

QZ_U32 QZ_DEMO_SCRIPT_AUDIO_Stop(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32AudioPath) {
    PICK_AUDIO(eHandleType, u32AudioPath);
    return judge(__FUNCTION__, __LINE__, "QZ_AUDIO_Stop(hAudHandle)", QZ_AUDIO_Stop(hAudHandle));
}

QZ_U32 QZ_DEMO_SCRIPT_AUDIO_EnableAd(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32AudioPath, QZ_U8 bADEnable) {
    PICK_AUDIO(eHandleType, u32AudioPath);
    return judge(__FUNCTION__, __LINE__, "QZ_AUDIO_EnableAd(hAudHandle, bADEnable)", QZ_AUDIO_EnableAd(hAudHandle, bADEnable));
}

// The callback record is not read here; the pointer goes to the decoder as given.
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_RegisterCallback(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32AudioPath,
                                             const QZ_AUDIO_CallbackParams_t* pstCallbackParams) {
    PICK_AUDIO(eHandleType, u32AudioPath);
    return judge(__FUNCTION__, __LINE__, "QZ_AUDIO_RegisterCallback(hAudHandle, pstCallbackParams)",
                 QZ_AUDIO_RegisterCallback(hAudHandle, pstCallbackParams));
}

QZ_U32 QZ_DEMO_SCRIPT_AUDIO_UnRegisterCallback(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32AudioPath,
                                               QZ_U32 u32EventFlag) {
    PICK_AUDIO(eHandleType, u32AudioPath);
    return judge(__FUNCTION__, __LINE__, "QZ_AUDIO_UnRegisterCallback(hAudHandle, u32EventFlag)",
                 QZ_AUDIO_UnRegisterCallback(hAudHandle, u32EventFlag));
}

QZ_U32 QZ_DEMO_SCRIPT_AUDIO_Pause(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32AudioPath) {
    PICK_AUDIO(eHandleType, u32AudioPath);
    return judge(__FUNCTION__, __LINE__, "QZ_AUDIO_Pause(hAudHandle)", QZ_AUDIO_Pause(hAudHandle));
}

QZ_U32 QZ_DEMO_SCRIPT_AUDIO_Resume(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32AudioPath) {
    PICK_AUDIO(eHandleType, u32AudioPath);
    return judge(__FUNCTION__, __LINE__, "QZ_AUDIO_Resume(hAudHandle)", QZ_AUDIO_Resume(hAudHandle));
}

namespace {
// The read-back variable of an attribute, or null.
QZ_U32* readback_of(QZ_U32 attr) {
    // The case labels are the decoder's attribute numbers and must stay in step with them. For
    // example 37 gives the sample rate variable, while 3 has no entry and gives null.
    switch (attr) {
    case 1: return &_u32GetAudioInfo2ESBUF;
    case 2: return &_u32GetAudioInfo2PCMBUF;
    case 4: return &_u32GetAudioInfo2FRAMECNT;
    case 5: return &_u32GetAudioInfo2Rate;
    case 6: return &_u32GetCommAudioInfo;
    case 10: return &_u32CheckPlayDone;
    case 12: return &_u32GetCommAudioInfoFRAMECNT;
    case 13: return &_u32GetAudioInfo2STATUS;
    case 15: return &_u32GetAudioStandard;
    case 17: return &_u32GetResultOfAutoStandardDetection;
    case 18: return &_u32GetCurrentAudioStatus;
    case 21: return &_u32GetSoundMode;
    case 22: return &_u32GetMtsMode;
    case 26: return &_u32GetAudioInfo2AccumEsCnt;
    case 27: return &_u32GetAudioInfo2MadBaseAddr;
    case 28: return &_u32GetAudioInfo2UNIESBase;
    case 29: return &_u32GetAudioInfo2UNIESSize;
    case 30: return &_u32GetAudioInfo2UNIESLevel;
    case 32: return &_u32GetAudioInfo2UNIPCMBase;
    case 33: return &_u32GetAudioInfo2UNIPCMSize;
    case 35: return &_u32GetAudioInfo2UNIPCM1Info;
    case 37: return &_u32GetSampleRate;
    case 38: return &_u32GetChannels;
    case 39: return &_u32Getu8ExtData;
    case 40: return &_u32GetNonPCM;
    case 41: return &_u32GetSyncMode;
    case 43: return &_u32GetAudioCodecType;
    // An attribute without a variable can still be queried; its value is dropped and the command
    // returns the call's verdict.
    default: return nullptr;
    }
}
}  // namespace

QZ_U32 QZ_DEMO_SCRIPT_AUDIO_GetAttr(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32AudioPath, QZ_U32 eAttrType) {
    PICK_AUDIO(eHandleType, u32AudioPath);
    // This attribute needs its own branch because the decoder writes 64 bits for it, which would
    // overrun the 32-bit local used for the rest.
    if (eAttrType == E_QZ_AUDIO_ATTR_CURRENT_PTS) {
        QZ_U64 u64GetAudioInfo = 0;
        QZ_U32 ok = judge(__FUNCTION__, __LINE__, "QZ_AUDIO_GetAttr(hAudHandle, eAttrType, &u64GetAudioInfo)",
                          QZ_AUDIO_GetAttr(hAudHandle, eAttrType, &u64GetAudioInfo));
        if (ok) _u64GetCommAudioInfoPTS = u64GetAudioInfo;
        return ok;
    }
    // The zero start matters when only one byte is written: on a little-endian target a byte of 5
    // then reads back as 5, with no stray upper bits.
    QZ_U32 u32GetAudioInfo = 0;  // the pending-data byte lands in its low byte
    QZ_U32 ok = judge(__FUNCTION__, __LINE__, "QZ_AUDIO_GetAttr(hAudHandle, eAttrType, &u32GetAudioInfo)",
                      QZ_AUDIO_GetAttr(hAudHandle, eAttrType, &u32GetAudioInfo));
    if (ok) {
        // Reached only on success, so a failed query leaves the previous value in place.
        if (QZ_U32* v = readback_of(eAttrType)) *v = u32GetAudioInfo;
    }
    return ok;
}

QZ_U32 QZ_DEMO_SCRIPT_AUDIO_SetAttr(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32AudioPath, QZ_U32 eAttrType,
                                    QZ_U32 u32Value) {
    PICK_AUDIO(eHandleType, u32AudioPath);
    // The decoder takes the value by address, so it gets a pointer to this local, which lives only
    // until the command returns. Each attribute is passed as 32 bits; there is no 64-bit branch as
    // in GetAttr.
    QZ_U32 UsrParam = u32Value;
    return judge(__FUNCTION__, __LINE__, "QZ_AUDIO_SetAttr(hAudHandle, eAttrType, (void *)&UsrParam)",
                 QZ_AUDIO_SetAttr(hAudHandle, eAttrType, &UsrParam));
}

// Works without a handle or a slot, so it can be called with both tables empty.
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_DumpDbgInfo(QZ_U32 u32DbgInfo, QZ_U32 u32Unused) {
    (void)u32Unused;
    return judge(__FUNCTION__, __LINE__, "QZ_AUDIO_SetDebug(QZ_DBG_CMD_DUMP_INFO, eDbgInfo)",
                 QZ_AUDIO_SetDebug(QZ_DBG_CMD_DUMP_INFO, u32DbgInfo));
}

// Sets the decoder library's own level through the same debug entry as the dump; the demo's level
// is a separate setting.
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel) {
    return judge(__FUNCTION__, __LINE__, "QZ_AUDIO_SetDebug(QZ_DBG_CMD_SET_LEVEL,eDbgLevel)",
                 QZ_AUDIO_SetDebug(QZ_DBG_CMD_SET_LEVEL, eDbgLevel));
}

QZ_U32 QZ_DEMO_SCRIPT_AUDIO_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eDbgLevel) {
    // Stored before the call below, which passes on the stored byte.
    _u8AudDemoDbgLevel = static_cast<QZ_U8>(eDbgLevel);
    blk::demo_level_set(_u8AudDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

// Does nothing and reports success.
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_PrivateCtrl(void) { return 1; }
