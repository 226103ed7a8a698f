// Video decoder and video monitor console: the handle tables, their four table commands per
// family, the slot rule every command follows, and the decoder handle accessor.
#include "video/qz_demo_video_script.h"

#include <cstdio>

#include "video/qz_demo_video_script_rules.h"

namespace blk = qz_demo_blocks;

// Keeps two slots each of opened, got and duplicated handles, once for decoders and once for
// monitors, and runs the commands that fill and empty them. The arrays are global and the two
// table records hold their addresses, so a handle stored straight into an array is what the next
// lookup through a record finds. A command has its slot number checked first, then lets the API
// write or release a handle, and ends with 1 or 0. Got and duplicated handles have a counter that
// closing depends on. The variable-init functions reset the tables and the callback records.
QZ_HANDLE _hVIDEOOpen[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
QZ_HANDLE _hVIDEOGet[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
QZ_HANDLE _hVIDEODup[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
// Needs no initialiser, as globals start at zero; a zero counter makes the close of that slot
// refuse.
QZ_U32 _hVIDEOGetCnt[2];
QZ_U32 _hVIDEODupCnt[2];
QZ_HANDLE _hVMONOpen[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
QZ_HANDLE _hVMONGet[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
QZ_HANDLE _hVMONDup[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
QZ_U32 _hVMONGetCnt[2];
QZ_U32 _hVMONDupCnt[2];
// Both table records point to this one level. It starts at the error level, so information and
// pass lines stay hidden until QZ_DEMO_SCRIPT_VIDEO_SetDemoDebugLevel raises it.
QZ_U8 _u8VideoDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;

namespace {

QZ_U32 _QZ_DEMO_SCRIPT_VideoCallback(QZ_HANDLE, QZ_U32, void*) { return 0; }
// Answers 1 where the two video callbacks answer 0, so the three can't be folded into one without
// changing what the monitor API gets back.
QZ_U32 _QZ_DEMO_SCRIPT_VmonCallback(QZ_HANDLE, QZ_U32, void*) { return 1; }
QZ_U32 _QZ_DEMO_SCRIPT_VideoClearCallback(QZ_HANDLE, QZ_U32, void*) { return 0; }

}  // namespace

// Global because the register command adds event flags to it over several calls and passes its
// address; a local record would forget the earlier flags.
QZ_VIDEO_CallbackParams_t _stCallbackParams = {0, _QZ_DEMO_SCRIPT_VideoCallback, 0};
QZ_VMON_CallbackParams_t _stVmonCallbackParams = {0, _QZ_DEMO_SCRIPT_VmonCallback, 0};
QZ_VIDEO_ClearParams_t _stClearParams = {0, 0, 0, 0, _QZ_DEMO_SCRIPT_VideoClearCallback, 0};

namespace qz_demo_video_script {

// The null stands where the opened table's counter would be: only got and duplicated handles are
// counted.
const ConsoleTables kVideoTables = {kTag,          &_u8VideoDemoDbgLevel, kSlots,        _hVIDEOOpen, _hVIDEOGet,
                                    _hVIDEODup,    nullptr,               _hVIDEOGetCnt, _hVIDEODupCnt};
// Built with the same tag and level variable as the video record, which lets judge serve both
// families.
const ConsoleTables kVmonTables = {kTag,         &_u8VideoDemoDbgLevel, kSlots,       _hVMONOpen, _hVMONGet,
                                   _hVMONDup,    nullptr,               _hVMONGetCnt, _hVMONDupCnt};

// The slot rule: a bad index gives false and leaves *out unwritten, so a caller must return before
// reading it.
bool pick(const ConsoleTables& t, QZ_U32 index, QZ_U32 type, const char* fn, int line, QZ_HANDLE* out) {
    if (!t.slot_ok(index, fn, line)) return false;
    *out = t.chosen(index, type, fn, line);
    // True for an empty slot too. *out then holds the invalid handle, and it's up to the caller or
    // the API to turn it down.
    return true;
}

// Turns an API result into the command's 1 or 0. Monitor commands come here as well.
QZ_U32 judge(const char* fn, int line, const char* call, QZ_RESULT r) {
    return kVideoTables.judge(fn, line, call, r);
}

void info(const char* fn, int line, const char* text) { blk::info_text(_u8VideoDemoDbgLevel, fn, line, text); }

}  // namespace qz_demo_video_script

namespace {

using namespace qz_demo_video_script;

// Close by the counting rule of the family (types 1 and 2 counted, a counter of 0 refused).
// An empty slot: the video close adds the information block before the module-tag error.
template <class F>
QZ_U32 close_counted(const ConsoleTables& t, QZ_U32 index, QZ_U32 type, bool warn_empty, const char* fn, int line,
                     F&& api_close) {
    if (!t.slot_ok(index, fn, line)) return 0;
    // The slot's address, null when the type has no table; such a type skips the empty-slot branch
    // and goes on to t.close.
    QZ_HANDLE* s = t.slot(index, type);
    if (s && *s == QZ_INVALID_HANDLE) {
        // The returned handle is already known to be invalid, so the call is made only for its
        // side effects.
        t.chosen(index, type, fn, line);
        if (warn_empty)
            info(fn, line, "[Warning] Handle is Null, GET_VALID_HANDLE failed,but it may be not necessary!!!\n");
        blk::err_text(_u8VideoDemoDbgLevel, fn, line, kTag);
        return 0;
    }
    // Reached with a filled slot or an unknown type; the counter rule is applied in here.
    return t.close(fn, line, index, type, {false, qz_demo_family::InvalidClose::Error}, api_close);
}

}  // namespace

// ---------------------------------------------------------------- start-up

void QZ_DEMO_SCRIPT_VIDEO_VariableInit(void) {
    kVideoTables.reset();
    // Drops the event flags that earlier register commands collected, so the next registration
    // starts from none.
    _stCallbackParams = {0, _QZ_DEMO_SCRIPT_VideoCallback, 0};
    _stClearParams = {0, 0, 0, 0, _QZ_DEMO_SCRIPT_VideoClearCallback, 0};
}

void QZ_DEMO_SCRIPT_VMON_VariableInit(void) {
    kVmonTables.reset();
    _stVmonCallbackParams = {0, _QZ_DEMO_SCRIPT_VmonCallback, 0};
}

QZ_U32 QZ_DEMO_SCRIPT_VIDEO_GetHandleEx(QZ_U32 u32Slot, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_HANDLE* phVideo) {
    QZ_HANDLE h;
    if (!pick(kVideoTables, u32Slot, eType, __FUNCTION__, __LINE__, &h)) return 0;
    // An empty slot is reported but isn't a failure: the caller still gets the invalid handle and
    // a 1, and has to test the handle itself.
    if (h == QZ_INVALID_HANDLE) blk::err_text(_u8VideoDemoDbgLevel, __FUNCTION__, __LINE__, kTag);
    if (phVideo) *phVideo = h;
    blk::pass(_u8VideoDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

// ---------------------------------------------------------------- video tables

QZ_U32 QZ_DEMO_SCRIPT_VIDEO_Open(QZ_U8 u8DecoderID, QZ_VIDEO_StreamType_e eStreamType, QZ_U8 bDosMode,
                                 QZ_U8 bSingleDecoder) {
    // Must come first, because the ID is used below as an array index; an ID of 2 would write past
    // the table.
    if (!kVideoTables.slot_ok(u8DecoderID, __FUNCTION__, __LINE__)) return 0;
    QZ_VIDEO_PlayerAttr_t stPlayerAttr{};
    stPlayerAttr.u16Size = sizeof stPlayerAttr;
    stPlayerAttr.u8DecoderPath = u8DecoderID;
    stPlayerAttr.eStreamType = eStreamType;
    stPlayerAttr.bDosMode = bDosMode;
    stPlayerAttr.bSingleDecoder = bSingleDecoder;
    // The API writes to a local, so a failed open leaves the table entry as it was.
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    QZ_RESULT r = QZ_VIDEO_Open(&stPlayerAttr, &h);
    if (r == QZ_OK) _hVIDEOOpen[u8DecoderID] = h;
    return judge(__FUNCTION__, __LINE__, "QZ_VIDEO_Open(&stPlayerAttr, &_hVIDEOOpen[u8DecoderID])", r);
}

QZ_U32 QZ_DEMO_SCRIPT_VIDEO_GetHandle(QZ_U8 u8DecoderID) {
    if (!kVideoTables.slot_ok(u8DecoderID, __FUNCTION__, __LINE__)) return 0;
    // The slot and its counter are passed together, so that the count belongs to the handle a
    // later close looks up.
    return kVideoTables.take(__FUNCTION__, __LINE__, &_hVIDEOGet[u8DecoderID], &_hVIDEOGetCnt[u8DecoderID],
                             [&](QZ_HANDLE* slot) { return QZ_VIDEO_GetHandle(u8DecoderID, slot); },
                             "QZ_VIDEO_GetHandle(u8DecoderID, &_hVIDEOGet[u8DecoderID])");
}

QZ_U32 QZ_DEMO_SCRIPT_VIDEO_DupHandle(QZ_U8 u8SrcID, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 u8DstID,
                                      QZ_U8 bStrongRef) {
    QZ_HANDLE src;
    // The source may come from any of the three tables, the result goes to the duplicated one.
    // Source slot 0 of the got table with destination 1 reads _hVIDEOGet[0] and fills
    // _hVIDEODup[1].
    if (!pick(kVideoTables, u8SrcID, eType, __FUNCTION__, __LINE__, &src)) return 0;
    if (!kVideoTables.slot_ok(u8DstID, __FUNCTION__, __LINE__)) return 0;
    return kVideoTables.take(__FUNCTION__, __LINE__, &_hVIDEODup[u8DstID], &_hVIDEODupCnt[u8DstID],
                             [&](QZ_HANDLE* slot) { return QZ_VIDEO_DupHandle(src, bStrongRef, slot); },
                             "QZ_VIDEO_DupHandle(hVideo, bStrongRef, &_hVIDEODup[u8DstID])");
}

QZ_U32 QZ_DEMO_SCRIPT_VIDEO_Close(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType) {
    return close_counted(kVideoTables, u8DecoderID, eType, true, __FUNCTION__, __LINE__,
                         [](QZ_HANDLE h) { return QZ_VIDEO_Close(h); });
}

// ---------------------------------------------------------------- monitor tables

QZ_U32 QZ_DEMO_SCRIPT_VMON_Open(QZ_VMON_Path_e ePath) {
    if (!kVmonTables.slot_ok(ePath, __FUNCTION__, __LINE__)) return 0;
    // As in the video open, only a successful call reaches the table.
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    QZ_RESULT r = QZ_VMON_Open(ePath, &h);
    if (r == QZ_OK) _hVMONOpen[ePath] = h;
    return judge(__FUNCTION__, __LINE__, "QZ_VMON_Open(ePath, &_hVMONOpen[ePath])", r);
}

QZ_U32 QZ_DEMO_SCRIPT_VMON_GetHandle(QZ_VMON_Path_e ePath) {
    if (!kVmonTables.slot_ok(ePath, __FUNCTION__, __LINE__)) return 0;
    return kVmonTables.take(__FUNCTION__, __LINE__, &_hVMONGet[ePath], &_hVMONGetCnt[ePath],
                            [&](QZ_HANDLE* slot) { return QZ_VMON_GetHandle(ePath, slot); },
                            "QZ_VMON_GetHandle(ePath, &_hVMONGet[ePath])");
}

QZ_U32 QZ_DEMO_SCRIPT_VMON_DupHandle(QZ_VMON_Path_e eSrcPath, QZ_DEMO_SCRIPT_HandleType_e eType,
                                     QZ_VMON_Path_e eDstPath, QZ_U8 bStrongRef) {
    QZ_HANDLE src;
    if (!pick(kVmonTables, eSrcPath, eType, __FUNCTION__, __LINE__, &src)) return 0;
    // The destination needs its own check, since pick has only covered the source index.
    if (!kVmonTables.slot_ok(eDstPath, __FUNCTION__, __LINE__)) return 0;
    return kVmonTables.take(__FUNCTION__, __LINE__, &_hVMONDup[eDstPath], &_hVMONDupCnt[eDstPath],
                            [&](QZ_HANDLE* slot) { return QZ_VMON_DupHandle(src, bStrongRef, slot); },
                            "QZ_VMON_DupHandle(hVmon, bStrongRef, &_hVMONDup[eDstPath])");
}

QZ_U32 QZ_DEMO_SCRIPT_VMON_Close(QZ_VMON_Path_e ePath, QZ_DEMO_SCRIPT_HandleType_e eType) {
    // Passes false for the extra warning, so an empty monitor slot gives the tag error alone.
    return close_counted(kVmonTables, ePath, eType, false, __FUNCTION__, __LINE__,
                         [](QZ_HANDLE h) { return QZ_VMON_Close(h); });
}
