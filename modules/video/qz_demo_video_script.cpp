// Video decoder and video monitor console: the handle tables, their four table commands per
// family, the slot rule every command follows, and the decoder handle accessor.
#include "video/qz_demo_video_script.h"

#include <cstdio>

#include "video/qz_demo_video_script_rules.h"

namespace blk = qz_demo_blocks;

QZ_HANDLE _hVIDEOOpen[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
QZ_HANDLE _hVIDEOGet[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
QZ_HANDLE _hVIDEODup[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
QZ_U32 _hVIDEOGetCnt[2];
QZ_U32 _hVIDEODupCnt[2];
QZ_HANDLE _hVMONOpen[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
QZ_HANDLE _hVMONGet[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
QZ_HANDLE _hVMONDup[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
QZ_U32 _hVMONGetCnt[2];
QZ_U32 _hVMONDupCnt[2];
QZ_U8 _u8VideoDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;

namespace {

QZ_U32 _QZ_DEMO_SCRIPT_VideoCallback(QZ_HANDLE, QZ_U32, void*) { return 0; }
QZ_U32 _QZ_DEMO_SCRIPT_VmonCallback(QZ_HANDLE, QZ_U32, void*) { return 1; }
QZ_U32 _QZ_DEMO_SCRIPT_VideoClearCallback(QZ_HANDLE, QZ_U32, void*) { return 0; }

}  // namespace

QZ_VIDEO_CallbackParams_t _stCallbackParams = {0, _QZ_DEMO_SCRIPT_VideoCallback, 0};
QZ_VMON_CallbackParams_t _stVmonCallbackParams = {0, _QZ_DEMO_SCRIPT_VmonCallback, 0};
QZ_VIDEO_ClearParams_t _stClearParams = {0, 0, 0, 0, _QZ_DEMO_SCRIPT_VideoClearCallback, 0};

namespace qz_demo_video_script {

const ConsoleTables kVideoTables = {_hVIDEOOpen, _hVIDEOGet, _hVIDEODup, _hVIDEOGetCnt, _hVIDEODupCnt};
const ConsoleTables kVmonTables = {_hVMONOpen, _hVMONGet, _hVMONDup, _hVMONGetCnt, _hVMONDupCnt};

bool pick(const ConsoleTables& t, QZ_U32 index, QZ_U32 type, const char* fn, int line, QZ_HANDLE* out) {
    if (index >= kSlots) {
        blk::err_text(_u8VideoDemoDbgLevel, fn, line, kTag);
        return false;
    }
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    switch (type) {
        case E_QZ_DEMO_SCRIPT_HANDLE_OPEN: h = t.open[index]; break;
        case E_QZ_DEMO_SCRIPT_HANDLE_GET: h = t.get[index]; break;
        case E_QZ_DEMO_SCRIPT_HANDLE_DUP: h = t.dup[index]; break;
        default: blk::verdict(false, kTag, line, fn); break;
    }
    blk::dump_handle(_u8VideoDemoDbgLevel, index, type, h);
    *out = h;
    return true;
}

QZ_U32 judge(const char* fn, int line, const char* call, QZ_RESULT r) {
    if (r == QZ_OK || r == QZ_ERR_NOT_SUPPORT) {
        blk::pass(_u8VideoDemoDbgLevel, fn, line);
        return 1;
    }
    blk::err_call(_u8VideoDemoDbgLevel, fn, line, call, r);
    return 0;
}

void info(const char* fn, int line, const char* text) { blk::info_text(_u8VideoDemoDbgLevel, fn, line, text); }

}  // namespace qz_demo_video_script

namespace {

using namespace qz_demo_video_script;

// Get and duplicate: the API call only fills an empty slot; every success counts.
template <class F>
QZ_U32 take_into(const char* fn, int line, const char* call, QZ_HANDLE* slot, QZ_U32* counter, F&& api) {
    if (*slot == QZ_INVALID_HANDLE) {
        QZ_RESULT r = api(slot);
        if (r != QZ_OK) {
            *slot = QZ_INVALID_HANDLE;
            blk::err_call(_u8VideoDemoDbgLevel, fn, line, call, r);
            return 0;
        }
    }
    ++*counter;
    blk::pass(_u8VideoDemoDbgLevel, fn, line);
    return 1;
}

// Close by the counting rule. A got or duplicated handle is released by the close that takes
// its counter from 1 to 0; a close on a counter of 0 is refused, so the counter never wraps
// and a later get is not closed behind the operator's back.
template <class F>
QZ_U32 close_counted(const ConsoleTables& t, QZ_U32 index, QZ_U32 type, bool warn_empty, const char* fn, int line,
                     F&& api_close) {
    QZ_HANDLE h;
    if (!pick(t, index, type, fn, line, &h)) return 0;
    if (h == QZ_INVALID_HANDLE) {
        if (warn_empty)
            info(fn, line, "[Warning] Handle is Null, GET_VALID_HANDLE failed,but it may be not necessary!!!\n");
        blk::err_text(_u8VideoDemoDbgLevel, fn, line, kTag);
        return 0;
    }
    QZ_HANDLE* slot = type == E_QZ_DEMO_SCRIPT_HANDLE_GET ? &t.get[index]
                      : type == E_QZ_DEMO_SCRIPT_HANDLE_DUP ? &t.dup[index]
                                                            : &t.open[index];
    QZ_U32* counter = type == E_QZ_DEMO_SCRIPT_HANDLE_GET ? &t.get_cnt[index]
                      : type == E_QZ_DEMO_SCRIPT_HANDLE_DUP ? &t.dup_cnt[index]
                                                            : nullptr;
    if (counter) {
        if (*counter == 0) {
            blk::warn_text(_u8VideoDemoDbgLevel, fn, line, "[Warning] Handle counter is 0, nothing to close!!!\n");
            return 0;
        }
        if (--*counter != 0) {
            blk::pass(_u8VideoDemoDbgLevel, fn, line);
            return 1;
        }
    }
    if (api_close(h) != QZ_OK) {
        if (counter) ++*counter;  // the handle is still open: the table stays as it was
        blk::err_text(_u8VideoDemoDbgLevel, fn, line, kTag);
        return 0;
    }
    *slot = QZ_INVALID_HANDLE;
    blk::pass(_u8VideoDemoDbgLevel, fn, line);
    return 1;
}

void clear_tables(const ConsoleTables& t) {
    for (QZ_U32 i = 0; i < kSlots; ++i) {
        t.open[i] = t.get[i] = t.dup[i] = QZ_INVALID_HANDLE;
        t.get_cnt[i] = t.dup_cnt[i] = 0;
    }
}

}  // namespace

// ---------------------------------------------------------------- start-up

void QZ_DEMO_SCRIPT_VIDEO_VariableInit(void) {
    clear_tables(kVideoTables);
    _stCallbackParams = {0, _QZ_DEMO_SCRIPT_VideoCallback, 0};
    _stClearParams = {0, 0, 0, 0, _QZ_DEMO_SCRIPT_VideoClearCallback, 0};
}

void QZ_DEMO_SCRIPT_VMON_VariableInit(void) {
    clear_tables(kVmonTables);
    _stVmonCallbackParams = {0, _QZ_DEMO_SCRIPT_VmonCallback, 0};
}

QZ_U32 QZ_DEMO_SCRIPT_VIDEO_GetHandleEx(QZ_U32 u32Slot, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_HANDLE* phVideo) {
    QZ_HANDLE h;
    if (!pick(kVideoTables, u32Slot, eType, __FUNCTION__, __LINE__, &h)) return 0;
    if (h == QZ_INVALID_HANDLE) blk::err_text(_u8VideoDemoDbgLevel, __FUNCTION__, __LINE__, kTag);
    if (phVideo) *phVideo = h;
    blk::pass(_u8VideoDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

// ---------------------------------------------------------------- video tables

QZ_U32 QZ_DEMO_SCRIPT_VIDEO_Open(QZ_U8 u8DecoderID, QZ_VIDEO_StreamType_e eStreamType, QZ_U8 bDosMode,
                                 QZ_U8 bSingleDecoder) {
    if (u8DecoderID >= kSlots) {
        blk::err_text(_u8VideoDemoDbgLevel, __FUNCTION__, __LINE__, kTag);
        return 0;
    }
    QZ_VIDEO_PlayerAttr_t stPlayerAttr{};
    stPlayerAttr.u16Size = sizeof stPlayerAttr;
    stPlayerAttr.u8DecoderPath = u8DecoderID;
    stPlayerAttr.eStreamType = eStreamType;
    stPlayerAttr.bDosMode = bDosMode;
    stPlayerAttr.bSingleDecoder = bSingleDecoder;
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    QZ_RESULT r = QZ_VIDEO_Open(&stPlayerAttr, &h);
    if (r == QZ_OK) _hVIDEOOpen[u8DecoderID] = h;
    return judge(__FUNCTION__, __LINE__, "QZ_VIDEO_Open(&stPlayerAttr, &_hVIDEOOpen[u8DecoderID])", r);
}

QZ_U32 QZ_DEMO_SCRIPT_VIDEO_GetHandle(QZ_U8 u8DecoderID) {
    if (u8DecoderID >= kSlots) {
        blk::err_text(_u8VideoDemoDbgLevel, __FUNCTION__, __LINE__, kTag);
        return 0;
    }
    return take_into(__FUNCTION__, __LINE__, "QZ_VIDEO_GetHandle(u8DecoderID, &_hVIDEOGet[u8DecoderID])",
                     &_hVIDEOGet[u8DecoderID], &_hVIDEOGetCnt[u8DecoderID],
                     [&](QZ_HANDLE* slot) { return QZ_VIDEO_GetHandle(u8DecoderID, slot); });
}

QZ_U32 QZ_DEMO_SCRIPT_VIDEO_DupHandle(QZ_U8 u8SrcID, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 u8DstID,
                                      QZ_U8 bStrongRef) {
    QZ_HANDLE src;
    if (!pick(kVideoTables, u8SrcID, eType, __FUNCTION__, __LINE__, &src)) return 0;
    if (u8DstID >= kSlots) {
        blk::err_text(_u8VideoDemoDbgLevel, __FUNCTION__, __LINE__, kTag);
        return 0;
    }
    return take_into(__FUNCTION__, __LINE__, "QZ_VIDEO_DupHandle(hVideo, bStrongRef, &_hVIDEODup[u8DstID])",
                     &_hVIDEODup[u8DstID], &_hVIDEODupCnt[u8DstID],
                     [&](QZ_HANDLE* slot) { return QZ_VIDEO_DupHandle(src, bStrongRef, slot); });
}

QZ_U32 QZ_DEMO_SCRIPT_VIDEO_Close(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType) {
    return close_counted(kVideoTables, u8DecoderID, eType, true, __FUNCTION__, __LINE__,
                         [](QZ_HANDLE h) { return QZ_VIDEO_Close(h); });
}

// ---------------------------------------------------------------- monitor tables

QZ_U32 QZ_DEMO_SCRIPT_VMON_Open(QZ_VMON_Path_e ePath) {
    if (static_cast<QZ_U32>(ePath) >= kSlots) {
        blk::err_text(_u8VideoDemoDbgLevel, __FUNCTION__, __LINE__, kTag);
        return 0;
    }
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    QZ_RESULT r = QZ_VMON_Open(ePath, &h);
    if (r == QZ_OK) _hVMONOpen[ePath] = h;
    return judge(__FUNCTION__, __LINE__, "QZ_VMON_Open(ePath, &_hVMONOpen[ePath])", r);
}

QZ_U32 QZ_DEMO_SCRIPT_VMON_GetHandle(QZ_VMON_Path_e ePath) {
    if (static_cast<QZ_U32>(ePath) >= kSlots) {
        blk::err_text(_u8VideoDemoDbgLevel, __FUNCTION__, __LINE__, kTag);
        return 0;
    }
    return take_into(__FUNCTION__, __LINE__, "QZ_VMON_GetHandle(ePath, &_hVMONGet[ePath])", &_hVMONGet[ePath],
                     &_hVMONGetCnt[ePath], [&](QZ_HANDLE* slot) { return QZ_VMON_GetHandle(ePath, slot); });
}

QZ_U32 QZ_DEMO_SCRIPT_VMON_DupHandle(QZ_VMON_Path_e eSrcPath, QZ_DEMO_SCRIPT_HandleType_e eType,
                                     QZ_VMON_Path_e eDstPath, QZ_U8 bStrongRef) {
    QZ_HANDLE src;
    if (!pick(kVmonTables, eSrcPath, eType, __FUNCTION__, __LINE__, &src)) return 0;
    if (static_cast<QZ_U32>(eDstPath) >= kSlots) {
        blk::err_text(_u8VideoDemoDbgLevel, __FUNCTION__, __LINE__, kTag);
        return 0;
    }
    return take_into(__FUNCTION__, __LINE__, "QZ_VMON_DupHandle(hVmon, bStrongRef, &_hVMONDup[eDstPath])",
                     &_hVMONDup[eDstPath], &_hVMONDupCnt[eDstPath],
                     [&](QZ_HANDLE* slot) { return QZ_VMON_DupHandle(src, bStrongRef, slot); });
}

QZ_U32 QZ_DEMO_SCRIPT_VMON_Close(QZ_VMON_Path_e ePath, QZ_DEMO_SCRIPT_HandleType_e eType) {
    return close_counted(kVmonTables, ePath, eType, false, __FUNCTION__, __LINE__,
                         [](QZ_HANDLE h) { return QZ_VMON_Close(h); });
}
