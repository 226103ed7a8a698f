// Front-end console commands: the one-slot tables, the commands that poll the front end, the
// tuner lock, the signal monitor, the teletext check, the factory settings, and the accessor
// that the display, display-output and audio commands use to reach the front end.
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "audio/qz_demo_audio_script.h"
#include "display/qz_demo_display_script.h"
#include "dtv/qz_demo_tuner.h"
#include "inputs/qz_demo_afe.h"
#include "qz_audio.h"
#include "qz_display.h"

namespace blk = qz_demo_blocks;

namespace {
// Passed to err_text and verdict wherever a failure has no text of its own.
const char kTag[] = "qz_demo_afe";

// What the creating command, the monitor thread and the deleting command share. bExit serves in
// both directions: at rest it is 1, Create sets 0 for a running thread, Delete writes 1 as the
// request to leave, the thread answers with 0, and Delete puts it back to 1.
struct WatchRecord {
    QZ_HANDLE hWin;
    QZ_HANDLE hAfe;
    QZ_U8 bExit;
};
// The exit byte starts at 1, the resting value, so a Delete before any Create reports that there
// is no thread instead of waiting for an answer that cannot come.
WatchRecord _stAfeWatchSignal = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, 1};
// Holds no event flags until the teletext test ORs its bit in. Nothing here but VariableInit takes
// that bit out again, so a later plain RegisterCallback still asks for teletext data.
QZ_AFE_CallbackParams_t _stAFECallbackParams = {0, QZAFEEventCallback, 0};
// Set while a monitor thread runs, until its last step: a second create is refused.
QZ_U8 _bAfeWatchRunning = 0;

// usleep counts in microseconds. The callers here pass at most 100 ms, far below the one-second
// limit that POSIX lets usleep have and below any overflow of the product.
void msleep(unsigned ms) { usleep(ms * 1000u); }
// Read afresh for each message, so a new level set at the console also reaches the monitor thread
// from its next message on.
QZ_U8 lv() { return _u8AtvDemoDbgLevel; }

// The attribute lets the compiler check the arguments against the format: parameter 3 is the
// format, and the values start at parameter 4.
void info(const char* fn, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Formats for blk::info_text, which takes finished text. fn and line come from the caller, so the
// message names the command and not this helper. Text beyond 255 characters is cut, so long blocks
// such as the factory records bypass this function.
void info(const char* fn, int line, const char* format, ...) {
    char text[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    blk::info_text(lv(), fn, line, text);
}

// Rules 1 and 2: the handle of the table of `type` (the invalid one for a type beyond the
// tables, with the fail verdict line), dumped at level 5.
QZ_HANDLE pick(QZ_DEMO_SCRIPT_HandleType_e type, const char* fn, int line) {
    // Stays invalid for a type outside the three tables. An empty slot gives the same value but no
    // verdict line, so a caller cannot tell the two apart by the handle. Most commands pass the
    // handle straight on and let the library's result decide.
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    switch (type) {
    case E_QZ_DEMO_SCRIPT_HANDLE_OPEN: h = _hAFEOpen[0]; break;
    case E_QZ_DEMO_SCRIPT_HANDLE_GET: h = _hAFEGet[0]; break;
    case E_QZ_DEMO_SCRIPT_HANDLE_DUP: h = _hAFEDup[0]; break;
    default: blk::verdict(false, kTag, line, fn); break;
    }
    blk::dump_handle(lv(), 0, static_cast<QZ_U32>(type), h);
    return h;
}

// Rule 3: 0 and 5 pass.
QZ_U32 judge(const char* fn, int line, const char* call, QZ_RESULT r) {
    // The console convention is the reverse of QZ_RESULT: 1 is success and 0 is failure. A call
    // the platform does not support counts as passed, so it does not make a command fail.
    if (r == QZ_OK || r == QZ_ERR_NOT_SUPPORT) {
        blk::pass(lv(), fn, line);
        return 1;
    }
    blk::err_call(lv(), fn, line, call, r);
    return 0;
}

// The same test as judge but without any output, for commands that go on with further steps or
// print their own error. The two must accept the same codes.
bool ok(QZ_RESULT r) { return r == QZ_OK || r == QZ_ERR_NOT_SUPPORT; }
}  // namespace

// The open slot has no use count: closing it closes the handle at once. The got and duplicated
// slots below are counted.
QZ_HANDLE _hAFEOpen[1] = {QZ_INVALID_HANDLE};
QZ_HANDLE _hAFEGet[1] = {QZ_INVALID_HANDLE};
QZ_HANDLE _hAFEDup[1] = {QZ_INVALID_HANDLE};
// How many GetHandle calls share the one got handle; Close gives the handle back when the count
// falls from 1 to 0. _u32AFEDupCnt does the same for the duplicate.
QZ_U32 _u32AFEGetCnt = 0;
QZ_U32 _u32AFEDupCnt = 0;
// The last video standard read, written by the detection command and by the monitor thread. The
// start value 10 lies outside the 0 to 7 that detection accepts, so it does not pass for a result.
QZ_U32 _eVideoStandard = 10;
// The last audio standard read. 15 stands for none found: GetAudioStandardDetection polls until
// the value differs from it, and SetAudioStandard does not send it.
QZ_U32 _eTypeDetection = 15;
// Filled by the IsInternalVIF command and reused by SetInternalVIF when its parameter is to come
// from the stored value; 0 until something has been read.
QZ_U8 _bIsInternalVIF = 0;

// Forgets the handles without closing them and stops no thread by a proper handshake, so it
// belongs before the first Open or after the handles are closed and the monitor is deleted. The
// detected standards and the internal-VIF flag keep their values.
void QZ_DEMO_SCRIPT_AFE_VariableInit(void) {
    _hAFEOpen[0] = _hAFEGet[0] = _hAFEDup[0] = QZ_INVALID_HANDLE;
    _u32AFEGetCnt = _u32AFEDupCnt = 0;
    _stAfeWatchSignal = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, 1};
    _stAFECallbackParams = {0, QZAFEEventCallback, 0};
}

QZ_U32 QZ_DEMO_SCRIPT_AFE_GetHandleEx(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_HANDLE* phAFE) {
    QZ_HANDLE h = pick(eHandleType, __FUNCTION__, __LINE__);
    if (h == QZ_INVALID_HANDLE) {
        info(__FUNCTION__, __LINE__, "hAFE == NULL, peHandleType = %d\n", static_cast<int>(eHandleType));
        blk::err_text(lv(), __FUNCTION__, __LINE__, kTag);
    }
    // The return value reports just the missing pointer. Callers that need a usable front end must
    // compare the handle itself with QZ_INVALID_HANDLE.
    if (!phAFE) return 0;
    *phAFE = h;
    blk::pass(lv(), __FUNCTION__, __LINE__);
    return 1;
}

// ---------------------------------------------------------------- tables

QZ_U32 QZ_DEMO_SCRIPT_AFE_Init(void) {
    QZ_AFE_InitParams_t stInitAFEParam{};
    // The structure carries its own size to the library; the braces above have zeroed the rest.
    // The AFC structures further down follow the same pattern.
    stInitAFEParam.u16SizeofStructure = sizeof stInitAFEParam;
    return judge(__FUNCTION__, __LINE__, "QZ_AFE_Init(&stInitAFEParam)", QZ_AFE_Init(&stInitAFEParam));
}
QZ_U32 QZ_DEMO_SCRIPT_AFE_DeInit(void) { return judge(__FUNCTION__, __LINE__, "QZ_AFE_DeInit()", QZ_AFE_DeInit()); }
QZ_U32 QZ_DEMO_SCRIPT_AFE_Open(void) {
    return judge(__FUNCTION__, __LINE__, "QZ_AFE_Open(&_hAFEOpen[0])", QZ_AFE_Open(&_hAFEOpen[0]));
}

// The first call fetches a handle, later ones just raise the count. Two calls leave a count of 2;
// the first Close then lowers it to 1 and keeps the handle, and the second one really closes it.
QZ_U32 QZ_DEMO_SCRIPT_AFE_GetHandle(void) {
    if (_hAFEGet[0] == QZ_INVALID_HANDLE) {
        QZ_RESULT r = QZ_AFE_GetHandle(&_hAFEGet[0]);
        // Stricter than judge: without QZ_OK there is no handle to count. A not-supported result
        // is still passed by judge, but the slot stays empty and the count unchanged.
        if (r != QZ_OK) {
            // Undoes whatever the failed call may have written, so the next GetHandle tries again
            // instead of counting a bad handle.
            _hAFEGet[0] = QZ_INVALID_HANDLE;
            return judge(__FUNCTION__, __LINE__, "QZ_AFE_GetHandle(&_hAFEGet[0])", r);
        }
    }
    ++_u32AFEGetCnt;
    blk::pass(lv(), __FUNCTION__, __LINE__);
    return 1;
}

// Counts like GetHandle, with the opened handle as the source, so Open has to come first.
// bStrongRef matters just for the call that fills the empty slot; later calls share that duplicate
// whatever they pass.
QZ_U32 QZ_DEMO_SCRIPT_AFE_DupHandle(QZ_BOOL bStrongRef) {
    if (_hAFEDup[0] == QZ_INVALID_HANDLE) {
        QZ_RESULT r = QZ_AFE_DupHandle(_hAFEOpen[0], bStrongRef, &_hAFEDup[0]);
        if (r != QZ_OK) {
            _hAFEDup[0] = QZ_INVALID_HANDLE;
            return judge(__FUNCTION__, __LINE__, "QZ_AFE_DupHandle(_hAFEOpen[0], bStrongRef, &_hAFEDup[0])", r);
        }
    }
    ++_u32AFEDupCnt;
    blk::pass(lv(), __FUNCTION__, __LINE__);
    return 1;
}

// Gives back one use of a got or duplicated handle, or closes the opened one. The library is
// called when the last use goes.
QZ_U32 QZ_DEMO_SCRIPT_AFE_Close(HT_e eType) {
    QZ_HANDLE h = pick(eType, __FUNCTION__, __LINE__);
    if (h == QZ_INVALID_HANDLE) {
        blk::info_text(lv(), __FUNCTION__, __LINE__,
                       "[Warning] Handle is Null, GET_VALID_HANDLE failed,but it may be not necessary!!!");
        blk::err_text(lv(), __FUNCTION__, __LINE__, kTag);
        return 0;
    }
    // A type outside the tables cannot get this far, because pick returned the invalid handle for
    // it, so the last branch really means the open slot.
    QZ_HANDLE* slot = eType == E_QZ_DEMO_SCRIPT_HANDLE_GET ? &_hAFEGet[0]
                      : eType == E_QZ_DEMO_SCRIPT_HANDLE_DUP ? &_hAFEDup[0]
                                                             : &_hAFEOpen[0];
    if (eType != E_QZ_DEMO_SCRIPT_HANDLE_OPEN) {
        QZ_U32& count = eType == E_QZ_DEMO_SCRIPT_HANDLE_GET ? _u32AFEGetCnt : _u32AFEDupCnt;
        QZ_U32 before = count;
        if (count) --count;
        // The value before the decrement decides: 3 becomes 2 and the command passes with the
        // handle still in use; 1 becomes 0 and the code falls through to the real close.
        if (before != 1) {
            blk::pass(lv(), __FUNCTION__, __LINE__);
            return 1;
        }
    }
    // QZ_OK is required here; a not-supported result, which judge would pass, counts as a failed
    // close and the slot is not emptied.
    if (QZ_AFE_Close(h) != QZ_OK) {
        blk::err_text(lv(), __FUNCTION__, __LINE__, kTag);
        return 0;
    }
    *slot = QZ_INVALID_HANDLE;
    blk::pass(lv(), __FUNCTION__, __LINE__);
    return 1;
}

// Sets the library's own debug level; the messages of this module follow SetDemoDebugLevel.
QZ_U32 QZ_DEMO_SCRIPT_AFE_SetDebugLevel(QZ_DBG_LEVEL_e eLevel) {
    return judge(__FUNCTION__, __LINE__, "QZ_AFE_SetDebug(QZ_DBG_CMD_SET_LEVEL , eDbgLevel)",
                 QZ_AFE_SetDebug(QZ_DBG_CMD_SET_LEVEL, eLevel));
}
QZ_U32 QZ_DEMO_SCRIPT_AFE_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel) {
    _u8AtvDemoDbgLevel = static_cast<QZ_U8>(eLevel);
    // lv() already returns the new level here, so the new setting governs the confirmation too.
    blk::demo_level_set(lv(), __FUNCTION__, __LINE__);
    return 1;
}

// ---------------------------------------------------------------- one call on the handle

#define AFE_CALL(type, text, call)                              \
    do {                                                        \
        QZ_HANDLE hAfe = pick(type, __FUNCTION__, __LINE__);    \
        return judge(__FUNCTION__, __LINE__, text, call);       \
    } while (0)

// With the stored source, eStd is ignored and the last detected standard is sent. Detection must
// have run before, or the start value 10 goes to the library.
QZ_U32 QZ_DEMO_SCRIPT_AFE_SetVideoStandard(HT_e eType, QZ_AFE_VideoStandard_e eStd, PF_e eFrom) {
    QZ_U32 eAFEVideoStandard = eFrom == E_QZ_DEMO_SCRIPT_PARAM_FROM_STORED ? _eVideoStandard : static_cast<QZ_U32>(eStd);
    // AFE_CALL declares hAfe, which the call expression relies on, and returns from the function.
    // Code placed after it would not run.
    AFE_CALL(eType, "QZ_AFE_SetVideoStandard(hAfe, eAFEVideoStandard)", QZ_AFE_SetVideoStandard(hAfe, eAFEVideoStandard));
}
// The source parameter has no name because it has no effect: the standard given is always the one
// used.
QZ_U32 QZ_DEMO_SCRIPT_AFE_ForceVideoStandard(HT_e eType, QZ_AFE_VideoStandard_e eStd, PF_e) {
    AFE_CALL(eType, "QZ_AFE_ForceVideoStandard(hAfe, eAFEVideoStandard)", QZ_AFE_ForceVideoStandard(hAfe, eStd));
}
// Besides printing the flag, this keeps it in _bIsInternalVIF, from where SetInternalVIF can send
// it back.
QZ_U32 QZ_DEMO_SCRIPT_AFE_IsInternalVIF(HT_e eType) {
    QZ_HANDLE hAfe = pick(eType, __FUNCTION__, __LINE__);
    QZ_RESULT r = QZ_AFE_IsInternalVIF(hAfe, &_bIsInternalVIF);
    if (ok(r)) info(__FUNCTION__, __LINE__, "bIsInternalVIF = %d\n", _bIsInternalVIF);
    return judge(__FUNCTION__, __LINE__, "QZ_AFE_IsInternalVIF(hAfe, &_bIsInternalVIF)", r);
}
QZ_U32 QZ_DEMO_SCRIPT_AFE_SetInternalVIF(HT_e eType, QZ_BOOL bEnable, PF_e eFrom) {
    if (eFrom == E_QZ_DEMO_SCRIPT_PARAM_FROM_STORED) bEnable = _bIsInternalVIF;
    AFE_CALL(eType, "QZ_AFE_SetInternalVIF(hAfe, bEnable)", QZ_AFE_SetInternalVIF(hAfe, bEnable));
}
QZ_U32 QZ_DEMO_SCRIPT_AFE_VIFHandler(HT_e eType, QZ_BOOL bEnable, PF_e) {
    AFE_CALL(eType, "QZ_AFE_VIFHandler(hAfe, bEnable)", QZ_AFE_VIFHandler(hAfe, bEnable));
}
// Here the stored source means the tuner: its current intermediate frequency replaces the
// argument, so tuner and front end work with the same value. With any other source the tuner
// arguments are not used.
QZ_U32 QZ_DEMO_SCRIPT_AFE_SetIfFreq(HT_e eType, QZ_U32 u32IfFrequency, PF_e eFrom, QZ_U32 u32TunerIdx, HT_e eTunerType) {
    QZ_HANDLE hAfe = pick(eType, __FUNCTION__, __LINE__);
    if (eFrom == E_QZ_DEMO_SCRIPT_PARAM_FROM_STORED) {
        // Tuner console commands return 0 on failure, unlike QZ_RESULT. Going on would hand the
        // front end a frequency that did not come from the tuner.
        if (QZ_DEMO_SCRIPT_TUNER_GetCurrentIfFreq(u32TunerIdx, eTunerType, &u32IfFrequency) == 0) {
            blk::err_text(lv(), __FUNCTION__, __LINE__, "Get Freq Err");
            return 0;
        }
        info(__FUNCTION__, __LINE__, "[%s][%d]Current If Freq:%u\n", __FUNCTION__, __LINE__, u32IfFrequency);
    }
    return judge(__FUNCTION__, __LINE__, "QZ_AFE_SetIfFreq(hAfe, u32IfFrequency)", QZ_AFE_SetIfFreq(hAfe, u32IfFrequency));
}
QZ_U32 QZ_DEMO_SCRIPT_AFE_SetIfFreqType(HT_e eType, QZ_AFE_IF_FreqType_e eIfType, PF_e) {
    AFE_CALL(eType, "QZ_AFE_SetIfFreqType(hAfe, eIfFreqType)", QZ_AFE_SetIfFreqType(hAfe, eIfType));
}
QZ_U32 QZ_DEMO_SCRIPT_AFE_SetPeakingParameters(HT_e eType, QZ_AFE_RFBAND_e eBand, PF_e) {
    AFE_CALL(eType, "QZ_AFE_SetPeakingParameters(hAfe, eRFBAND)", QZ_AFE_SetPeakingParameters(hAfe, eBand));
}
QZ_U32 QZ_DEMO_SCRIPT_AFE_SetHsyncDetectionForTuning(HT_e eType, QZ_BOOL bEnable, PF_e) {
    AFE_CALL(eType, "QZ_AFE_SetHsyncDetectionForTuning(hAfe, bEnable)", QZ_AFE_SetHsyncDetectionForTuning(hAfe, bEnable));
}
// Returns as soon as the library call does; waiting for a standard is the work of
// GetVideoStandardDetection.
QZ_U32 QZ_DEMO_SCRIPT_AFE_StartAutoStandardDetection(HT_e eType) {
    AFE_CALL(eType, "QZ_AFE_StartAutoStandardDetection(hAfe)", QZ_AFE_StartAutoStandardDetection(hAfe));
}
QZ_U32 QZ_DEMO_SCRIPT_AFE_AsiaChinaNTSCDetection(HT_e eType) {
    AFE_CALL(eType, "QZ_AFE_AsiaChinaNTSCDetection(hAfe)", QZ_AFE_AsiaChinaNTSCDetection(hAfe));
}
QZ_U32 QZ_DEMO_SCRIPT_AFE_Monitor(HT_e eType) { AFE_CALL(eType, "QZ_AFE_Monitor(hAfe)", QZ_AFE_Monitor(hAfe)); }
QZ_U32 QZ_DEMO_SCRIPT_AFE_EnableVBIDataOutput(HT_e eType, QZ_BOOL bEnable, PF_e) {
    AFE_CALL(eType, "QZ_AFE_EnableVBIDataOutput(hAfe, bEnable)", QZ_AFE_EnableVBIDataOutput(hAfe, bEnable));
}
// Registers QZAFEEventCallback with the flags now in the shared parameters, which are 0 unless the
// teletext test has set its bit.
QZ_U32 QZ_DEMO_SCRIPT_AFE_RegisterCallback(HT_e eType) {
    AFE_CALL(eType, "QZ_AFE_RegisterCallback(hAfe, &_stAFECallbackParams)",
             QZ_AFE_RegisterCallback(hAfe, &_stAFECallbackParams));
}
QZ_U32 QZ_DEMO_SCRIPT_AFE_UnRegisterCallback(HT_e eType, QZ_AFE_CallbackEvent_e eEvents) {
    AFE_CALL(eType, "QZ_AFE_UnRegisterCallback(hAfe, u32EventFlags)",
             QZ_AFE_UnRegisterCallback(hAfe, static_cast<QZ_U32>(eEvents)));
}
QZ_U32 QZ_DEMO_SCRIPT_AFE_SetAttr(HT_e eType, QZ_AFE_SetAttr_ParamType_e eParamType, QZ_U32 u32UsrParam, PF_e) {
    QZ_HANDLE hAfe = pick(eType, __FUNCTION__, __LINE__);
    // Attribute 0 goes out with a null argument. Attribute 1 takes the address of the by-value
    // parameter, which is valid just until this function returns.
    if (eParamType == 0)
        return judge(__FUNCTION__, __LINE__, "QZ_AFE_SetAttr(hAfe, eParamType, NULL)", QZ_AFE_SetAttr(hAfe, 0, nullptr));
    if (eParamType == 1)
        return judge(__FUNCTION__, __LINE__, "QZ_AFE_SetAttr(hAfe, eParamType, (void *)&u32UsrParam)",
                     QZ_AFE_SetAttr(hAfe, 1, &u32UsrParam));
    blk::err_text(lv(), __FUNCTION__, __LINE__, kTag);
    return 1;
}
// The standard argument is unused. The value comes from _eTypeDetection, translated to the front
// end's SIF numbering, so audio detection has to run first for it to mean the current channel.
QZ_U32 QZ_DEMO_SCRIPT_AFE_SoundSystem(HT_e eType, QZ_AFE_SIF_AudioStandard_Type_e, PF_e) {
    AFE_CALL(eType, "QZ_AFE_SetVIF_SoundSystem(hAfe, QZ_DEMO_ATV_Audio_Switch(_eTypeDetection))",
             QZ_AFE_SetVIF_SoundSystem(hAfe, QZ_DEMO_ATV_Audio_Switch(_eTypeDetection)));
}

namespace {
// Shared body of the two yes/no queries. The return value says whether the query worked, not what
// it answered: a flag of 0 prints an error text and still returns 1. Both queries print their
// answer under the name bIsVDLocked.
QZ_U32 flag_query(const char* fn, int line, HT_e eType, const char* text, QZ_RESULT (*query)(QZ_HANDLE, QZ_BOOL*)) {
    QZ_HANDLE hAfe = pick(eType, fn, line);
    QZ_BOOL bIsVDLocked = 0;
    // fn and line are the calling command's, so handle dump, errors and pass line all appear under
    // that command's name.
    QZ_RESULT r = query(hAfe, &bIsVDLocked);
    if (!ok(r)) {
        blk::err_call(lv(), fn, line, text, r);
        return 0;
    }
    if (bIsVDLocked) {
        blk::info_text(lv(), fn, line, "bIsVDLocked = TRUE");
    } else {
        blk::info_text(lv(), fn, line, "bIsVDLocked = FALSE");
        blk::err_text(lv(), fn, line, kTag);
    }
    blk::pass(lv(), fn, line);
    return 1;
}
}  // namespace

QZ_U32 QZ_DEMO_SCRIPT_AFE_IsVDLocked(HT_e eType) {
    return flag_query(__FUNCTION__, __LINE__, eType, "QZ_AFE_IsVDLocked(hAfe, &bIsVDLocked)", QZ_AFE_IsVDLocked);
}
QZ_U32 QZ_DEMO_SCRIPT_AFE_IsAsiaChinaNTSCDetected(HT_e eType) {
    return flag_query(__FUNCTION__, __LINE__, eType, "QZ_AFE_IsAsiaChinaNTSCDetected(hAfe, &bIsVDLocked)",
                      QZ_AFE_IsAsiaChinaNTSCDetected);
}

// ---------------------------------------------------------------- polling commands

QZ_U32 QZ_DEMO_SCRIPT_AFE_CheckFELockandAFC(HT_e eType) {
    QZ_HANDLE hAfe = pick(eType, __FUNCTION__, __LINE__);
    // At most 50 polls with a 50 ms pause before each, about 2.5 s. The command returns 1 both
    // after a lock and after 50 polls without one; 0 means that a query failed. Lock progress is
    // visible just in the messages.
    for (int i = 0; i < 50; ++i) {
        msleep(50);
        QZ_AFE_AFCStatus_t stAFCStatus{};
        stAFCStatus.u16SizeofStructure = sizeof stAFCStatus;
        QZ_U32 FELockStatus = 0;
        QZ_RESULT r = QZ_AFE_CheckFELockandAFC(hAfe, 0, &stAFCStatus, &FELockStatus);
        if (!ok(r)) {
            blk::err_call(lv(), __FUNCTION__, __LINE__, "QZ_AFE_CheckFELockandAFC(hAfe, 0 , &stAFCStatus, &FELockStatus)", r);
            return 0;
        }
        // An AFC value out of range outweighs the lock status: a status of 2 with that value is
        // still reported as not locked and polling goes on. Otherwise 0 is no lock, 1 is the first
        // stage alone, and anything higher ends the loop.
        if (stAFCStatus.u32AFCValue == QZ_AFE_AFC_OUT_OF_RANGE || FELockStatus == 0) {
            blk::info_text(lv(), __FUNCTION__, __LINE__, "vif not locked! ");
        } else if (FELockStatus == 1) {
            blk::info_text(lv(), __FUNCTION__, __LINE__, "vif  locked but vd not lock! ");
        } else {
            blk::info_text(lv(), __FUNCTION__, __LINE__, "vif and vd are all locked. goto next step!");
            break;
        }
    }
    blk::pass(lv(), __FUNCTION__, __LINE__);
    return 1;
}

// Waits for a finished detection and leaves the standard in _eVideoStandard for SetVideoStandard
// and the tuner lock. The monitor thread calls it too, after each new lock.
QZ_U32 QZ_DEMO_SCRIPT_AFE_GetVideoStandardDetection(HT_e eType) {
    QZ_HANDLE hAfe = pick(eType, __FUNCTION__, __LINE__);
    // Counts from 1 and tests the limit before sleeping, so 102 polls have 101 pauses of 50 ms
    // between them, about 5 s at worst, with no idle wait after the last poll.
    for (int i = 1;; ++i) {
        QZ_U32 status = 0;
        if (QZ_AFE_GetVDDetectStatus(hAfe, &status) != QZ_OK) {
            blk::err_text(lv(), __FUNCTION__, __LINE__, kTag);
            return 0;
        }
        // Written straight to the shared variable, so after a timeout it holds the last value read
        // and not the standard found earlier.
        if (QZ_AFE_GetVideoStandardDetection(hAfe, &_eVideoStandard) != QZ_OK) {
            blk::err_text(lv(), __FUNCTION__, __LINE__, "Afe GetVideoStandardDetection Err");
            return 0;
        }
        // Both conditions are needed: a status of 1 with standard 3 is not final yet, and a status
        // of 0 with standard 8 is no standard.
        if (status == 0 && _eVideoStandard <= 7) {
            std::printf("Detect Video Standard: %d\n", static_cast<int>(_eVideoStandard));
            blk::pass(lv(), __FUNCTION__, __LINE__);
            return 1;
        }
        if (i == kAfeDetectPolls) {
            blk::err_text(lv(), __FUNCTION__, __LINE__, "detect video standard timeout!");
            return 0;
        }
        msleep(50);
    }
}

// Two waits in a row: first up to 50 polls for the locked status, then up to 50 reads for a
// standard. A lock on the last poll followed by a full second wait takes about 49 x 50 + 50 x 50 =
// 4950 ms plus the calls.
QZ_U32 QZ_DEMO_SCRIPT_AFE_SingelLock(HT_e eType) {
    QZ_HANDLE hAfe = pick(eType, __FUNCTION__, __LINE__);
    for (int i = 0; i < 50; ++i) {
        QZ_U32 status = QZ_AFE_SIGNAL_NONE;
        if (QZ_AFE_GetSignalStatus(hAfe, &status) != QZ_OK) {
            blk::err_text(lv(), __FUNCTION__, __LINE__, kTag);
            return 0;
        }
        if (status != QZ_AFE_SIGNAL_LOCKED) {
            blk::info_text(lv(), __FUNCTION__, __LINE__, "waitting for single lock...");
            msleep(50);
            continue;
        }
        // 8 is both the start value and the answer for no standard yet, so the inner loop runs on
        // while it stays 8. The result is local: _eVideoStandard is not changed by this command.
        QZ_U32 std = 8;
        for (int j = 0; j < 50 && std == 8; ++j) {
            if (QZ_AFE_GetVideoStandardDetection(hAfe, &std) != QZ_OK) {
                blk::err_text(lv(), __FUNCTION__, __LINE__, kTag);
                return 0;
            }
            info(__FUNCTION__, __LINE__, "Detect Video Standard: %d\n", static_cast<int>(std));
            msleep(50);
        }
        // Reached once the signal is locked, whether or not a standard came out of the inner loop;
        // the printed values show which.
        blk::pass(lv(), __FUNCTION__, __LINE__);
        return 1;
    }
    blk::info_text(lv(), __FUNCTION__, __LINE__, "waitting for single time out...");
    blk::err_text(lv(), __FUNCTION__, __LINE__, kTag);
    return 0;
}

// Reads the AFC type and offset and checks the offset against a limit derived from the type. A
// deviation prints the fail verdict, but the command goes on and returns 1; 0 means that the
// reading itself failed.
QZ_U32 QZ_DEMO_SCRIPT_AFE_Get_Frequency_Offset(HT_e eType) {
    QZ_HANDLE hAfe = pick(eType, __FUNCTION__, __LINE__);
    std::printf("ATV test QZ_AFE_GetAFC_Distance\n");
    QZ_AFE_AFCDistance_t d{};
    d.u16SizeofStructure = sizeof d;
    if (QZ_AFE_GetAFC_Distance(hAfe, &d) != QZ_OK) {
        blk::verdict(false, kTag, __LINE__, __FUNCTION__);
        return 0;
    }
    std::printf("afc type = %d\n", static_cast<int>(d.u32AFCType));
    std::printf("afc offset = %f\n", static_cast<double>(d.fOffset));
    const double unit = 31.25;
    // A signed comparison, so it catches positive offsets alone. Negative ones are caught by the
    // absolute value below.
    if (d.fOffset >= 31.25f) {
        std::printf("The frequency deviation is too large\n");
        blk::verdict(false, kTag, __LINE__, __FUNCTION__);
    }
    double limit;
    // Types with bit 3 set count down from 15: type 15 gives 31.25 x (0 + 1) = 31.25 and type 8
    // gives 31.25 x (7 + 1) = 250. The other branch counts up from 0: type 3 gives 93.75, and type
    // 0 gives 0, so any offset at all is too large there.
    if (d.u32AFCType & 0x8) {
        std::printf("afc type 1 = %#x\n", 1);
        limit = unit * (std::abs(static_cast<int>(d.u32AFCType) - 15) + 1);
    } else {
        std::printf("afc type 2 = %#x\n", 0);
        limit = unit * d.u32AFCType;
    }
    // An offset of -40 with type 15 passes the first check but is reported here, since 40 is more
    // than 31.25.
    if (std::fabs(static_cast<double>(d.fOffset)) > limit) {
        std::printf("The frequency deviation is too large\n");
        blk::verdict(false, kTag, __LINE__, __FUNCTION__);
    }
    blk::pass(lv(), __FUNCTION__, __LINE__);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_AFE_GetAudioStandardDetection(QZ_U32 u32AudioIdx, HT_e eAudioType) {
    QZ_HANDLE hAudio = QZ_INVALID_HANDLE;
    QZ_DEMO_SCRIPT_AUDIO_GetHandleEx(u32AudioIdx, eAudioType, &hAudio);
    // Each round writes attribute 16 again, waits 10 ms and reads attribute 17, so 50 rounds take
    // about half a second. Without a result the function returns 0 with no message, and
    // _eTypeDetection is left at 15.
    for (int i = 0; i < 50; ++i) {
        QZ_U8 one = 1;
        if (QZ_AUDIO_SetAttr(hAudio, 16, &one) != QZ_OK) {
            blk::verdict(false, kTag, __LINE__, __FUNCTION__);
            return 0;
        }
        msleep(10);
        if (QZ_AUDIO_GetAttr(hAudio, 17, &_eTypeDetection) != QZ_OK) {
            blk::verdict(false, kTag, __LINE__, __FUNCTION__);
            return 0;
        }
        if (_eTypeDetection != 15) {
            std::printf("Detect Audio Standard:  %d\n", static_cast<int>(_eTypeDetection));
            return 1;
        }
    }
    return 0;
}

// Sends the detected audio standard to the audio handle, so GetAudioStandardDetection comes before
// it. The front end is asked first because its answer can override that result.
QZ_U32 QZ_DEMO_SCRIPT_AFE_SetAudioStandard(HT_e eType, QZ_U32 u32AudioIdx, HT_e eAudioType) {
    QZ_HANDLE hAfe = pick(eType, __FUNCTION__, __LINE__);
    QZ_HANDLE hAudio = QZ_INVALID_HANDLE;
    QZ_DEMO_SCRIPT_AUDIO_GetHandleEx(u32AudioIdx, eAudioType, &hAudio);
    QZ_BOOL china = 0;
    if (QZ_AFE_IsAsiaChinaNTSCDetected(hAfe, &china) != QZ_OK) {
        blk::verdict(false, kTag, __LINE__, __FUNCTION__);
        return 0;
    }
    // The override is stored in the shared variable, so SoundSystem and the tuner lock use 10 as
    // well from here on.
    if (china == 1) _eTypeDetection = 10;
    // Values above 13 are not sent, which covers the 15 of a failed detection; the command still
    // returns 1 then. The range test comes first, so the audio call is skipped altogether.
    if (_eTypeDetection <= 13 && QZ_AUDIO_SetAttr(hAudio, 15, &_eTypeDetection) != QZ_OK) {
        blk::verdict(false, kTag, __LINE__, __FUNCTION__);
        return 0;
    }
    return 1;
}

// Tunes with what the two detections left behind, so both should have run. The argument
// bInternalVif is passed to the tuner as given, not taken from _bIsInternalVIF.
QZ_U32 QZ_DEMO_SCRIPT_AFE_AtvLkByVideoAndAudioStd(QZ_U32 u32TunerIdx, HT_e eTunerType, QZ_U32 u32TuneModel,
                                                  QZ_U32 u32Frequency, QZ_BOOL bInternalVif) {
    QZ_U32 audio = QZ_DEMO_ATV_Tuner_Audio_Mode(_eTypeDetection);
    char name[8] = {};
    // 0 and 1 give NTSC, 6 gives SEC, and everything else gives PAL, including the undetected
    // values 8 and 10. The longest name with its end mark takes 5 of the 8 bytes.
    std::snprintf(name, sizeof name, "%s", _eVideoStandard <= 1 ? "NTSC" : _eVideoStandard == 6 ? "SEC" : "PAL");
    info(__FUNCTION__, __LINE__, "Current Tuner Mode:%s\n", name);
    // Nonzero is success here, as with the other console commands.
    if (QZ_DEMO_SCRIPT_TUNER_Tune(u32TunerIdx, eTunerType, name, u32TuneModel, u32Frequency, audio, bInternalVif, 0, 0, 0,
                                  0, 0, 0, 0, 0) != 0) {
        blk::pass(lv(), __FUNCTION__, __LINE__);
        return 1;
    }
    blk::err_text(lv(), __FUNCTION__, __LINE__, "Afe Tuner Lock Err");
    return 0;
}

// ---------------------------------------------------------------- signal monitor

namespace {

// Brings up the picture for the record's front end and window: it runs on a new lock, or when
// detection has dragged on without a standard. The results are not looked at, so a failed step
// does not keep the later ones from running.
void show_sequence(const char* fn) {
    QZ_AFE_Monitor(_stAfeWatchSignal.hAfe);
    blk::info_text(lv(), fn, __LINE__, "QZ_DEMO_DISPLAY_DisableMute");
    QZ_DISPLAY_ApplyWindowRect(_stAfeWatchSignal.hWin);
    QZ_DISPLAY_DisableWindowMute(_stAfeWatchSignal.hWin, 1);
    QZ_DISPLAY_SetWindowZOrder(_stAfeWatchSignal.hWin, 0);
}

// The acquire load pairs with the release store in Delete. The thread asks this in each of its
// loops so that a request is noticed between polls.
bool exit_asked() { return __atomic_load_n(&_stAfeWatchSignal.bExit, __ATOMIC_ACQUIRE) != 0; }

// Turns the polled signal status into edges: work is done when the status changes, not on each
// poll. It owns the record's handles until it clears them at the end, and it leaves just on
// request.
void* QzDemoAfeWatchSignal(void*) {
    const char* fn = "QzDemoAfeWatchSignal";
    info(fn, __LINE__, "Watch Thread Up..., hWin:%u, hExtin:%u\n", _stAfeWatchSignal.hWin, _stAfeWatchSignal.hAfe);
    // Linux keeps 15 characters of a thread name, so tools show this thread as QzDemoAFEWatchS.
    prctl(PR_SET_NAME, "QzDemoAFEWatchSignal", 0, 0, 0);
    // Starting from the no-signal status means that an input without signal causes no message at
    // first, while a signal already locked counts as a change.
    QZ_U32 last = QZ_AFE_SIGNAL_NONE;
    while (!exit_asked()) {
        // Sleeping at the top also paces the rounds that end early with continue, such as a failed
        // status read, which leaves the last status as it was.
        msleep(100);
        QZ_U32 status = QZ_AFE_SIGNAL_DETECTING;
        if (QZ_AFE_GetSignalStatus(_stAfeWatchSignal.hAfe, &status) != QZ_OK) continue;
        if (status == QZ_AFE_SIGNAL_DETECTING) {
            // Detection is followed once per entry into this state. As long as the status stays at
            // detecting, later rounds skip the block.
            if (last != QZ_AFE_SIGNAL_DETECTING) {
                // Follow the detection: at most 101 polls 25 ms apart, a failed call paced alike.
                for (int i = 1; i <= 101 && !exit_asked(); ++i) {
                    QZ_U32 detect = 0;
                    if (QZ_AFE_GetVDDetectStatus(_stAfeWatchSignal.hAfe, &detect) != QZ_OK) {
                        blk::err_text(lv(), fn, __LINE__, kTag);
                        msleep(25);
                        // The failed poll still counts towards the 101, so a front end that keeps
                        // failing cannot hold the thread here.
                        continue;
                    }
                    if (QZ_AFE_GetVideoStandardDetection(_stAfeWatchSignal.hAfe, &_eVideoStandard) != QZ_OK) {
                        blk::err_text(lv(), fn, __LINE__, "Afe GetVideoStandardDetection Err");
                        msleep(25);
                        continue;
                    }
                    // Goes on polling just while detection is running and no standard is known.
                    // Any other answer leaves the picture to the locked branch.
                    if (detect != 1 || _eVideoStandard != 8) break;
                    // After 100 pauses of 25 ms, about 2.5 s, with no standard found, the picture
                    // is shown anyway.
                    if (i == 101) show_sequence(fn);
                    msleep(25);
                }
                last = QZ_AFE_SIGNAL_DETECTING;
            }
            // Keeps the detecting status away from the comparison below, which is meant for
            // settled states.
            continue;
        }
        if (status != last) {
            blk::warn_text(lv(), fn, __LINE__, "lock rovalk");
            char text[128];
            std::snprintf(text, sizeof text, "eLastAFESignalStatus = %d, eCurrentAFESignalStatus = %d rovalk\n",
                          static_cast<int>(last), static_cast<int>(status));
            blk::warn_text(lv(), fn, __LINE__, text);
            last = status;
            // One detection call can poll for about 5 s without looking at the exit byte, so a
            // Delete issued now may have to wait that long.
            if (status == QZ_AFE_SIGNAL_LOCKED) {
                // Until it passes, paced and bounded by the exit byte.
                while (!exit_asked() && QZ_DEMO_SCRIPT_AFE_GetVideoStandardDetection(E_QZ_DEMO_SCRIPT_HANDLE_OPEN) != 1)
                    msleep(100);
                // Detection may have ended because of an exit request, and the window should then
                // no longer be touched.
                if (!exit_asked()) show_sequence(fn);
            } else {
                blk::warn_text(lv(), fn, __LINE__, "unlock rovalk");
            }
        }
    }
    info(fn, __LINE__, "Watch Thread Exit..., hWin:%u, hExtin:%u\n", _stAfeWatchSignal.hWin, _stAfeWatchSignal.hAfe);
    // The order matters: Delete returns once it reads 0 in bExit, so the handles and the running
    // flag must be cleared before that. A Create that follows Delete is then accepted, and its
    // fresh record is not wiped by this thread.
    _stAfeWatchSignal.hWin = _stAfeWatchSignal.hAfe = QZ_INVALID_HANDLE;
    __atomic_store_n(&_bAfeWatchRunning, 0, __ATOMIC_RELEASE);
    __atomic_store_n(&_stAfeWatchSignal.bExit, 0, __ATOMIC_RELEASE);  // the acknowledgement
    return nullptr;
}

}  // namespace

// Starts the one monitor thread for a front end and a window. Everything that can be refused is
// checked before the record is written, so a refusal leaves it as it was.
QZ_U32 QZ_DEMO_SCRIPT_AFE_CreateSignelMoniterThread(HT_e eType, QZ_U32 u32DispIdx, QZ_U32 u32WinIdx, HT_e eWinType) {
    // Displays and windows are numbered 0 and 1 here; 2 or more is refused before it can be used
    // as a table index.
    if (u32DispIdx > 1 || u32WinIdx > 1) {
        char text[96];
        std::snprintf(text, sizeof text, "pu32WinIdx:%u, pu32DspIdx:%u\n", u32WinIdx, u32DispIdx);
        blk::err_text(lv(), __FUNCTION__, __LINE__, text);
        return 0;
    }
    // One record, so one thread: a second create would have two threads drive it.
    if (__atomic_load_n(&_bAfeWatchRunning, __ATOMIC_ACQUIRE)) {
        blk::err_text(lv(), __FUNCTION__, __LINE__, "Signel Moniter Thread Already Running");
        return 0;
    }
    QZ_HANDLE hAfe = pick(eType, __FUNCTION__, __LINE__);
    QZ_HANDLE hWin = QZ_INVALID_HANDLE;
    if (QZ_DEMO_SCRIPT_DISPLAY_GetHandleEx(u32DispIdx, u32WinIdx, eWinType, &hWin) == 0) {
        blk::err_text(lv(), __FUNCTION__, __LINE__, "Get hWin Err");
        return 0;
    }
    // Written in full before the thread starts: thread creation makes these values visible to it,
    // and its loop tests bExit straight away.
    _stAfeWatchSignal = {hWin, hAfe, 0};
    // Raised here and not in the thread, so a second Create is refused even if the new thread has
    // not run yet.
    _bAfeWatchRunning = 1;
    pthread_t t;
    if (pthread_create(&t, nullptr, QzDemoAfeWatchSignal, nullptr) != 0) {
        // Puts both back to the resting state. With bExit left at 0, the next Delete would wait
        // for a thread that does not exist.
        _bAfeWatchRunning = 0;
        _stAfeWatchSignal = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, 1};
        blk::err_text(lv(), __FUNCTION__, __LINE__, "pthread_create ERROR");
        return 0;
    }
    // Nobody joins the thread; its end is signalled through bExit, and its resources are released
    // by the system.
    pthread_detach(t);
    blk::pass(lv(), __FUNCTION__, __LINE__);
    return 1;
}

// Asks the monitor to stop and waits until it has, with no upper limit on the wait. Having no
// thread is not an error: both ways return 1.
QZ_U32 QZ_DEMO_SCRIPT_AFE_DeleteSignelMoniterThread(void) {
    if (__atomic_load_n(&_stAfeWatchSignal.bExit, __ATOMIC_ACQUIRE) == 1) {
        blk::info_text(lv(), __FUNCTION__, __LINE__, "Signel Moniter Thread Not Found");
    } else {
        __atomic_store_n(&_stAfeWatchSignal.bExit, 1, __ATOMIC_RELEASE);
        // Wait for the thread's 0, reporting once a second.
        for (int ms = 0; __atomic_load_n(&_stAfeWatchSignal.bExit, __ATOMIC_ACQUIRE) != 0; ms += 10) {
            // The counter rises by 10 per pause, so the text appears at once and then at every
            // hundredth round.
            if (ms % 1000 == 0)
                blk::info_text(lv(), __FUNCTION__, __LINE__, "Waiting For AFE Signel Moniter Thread Exit... ");
            msleep(10);
        }
        // Back to the resting value: the thread's answer 0 would otherwise look like a running
        // thread to the next Delete.
        __atomic_store_n(&_stAfeWatchSignal.bExit, 1, __ATOMIC_RELEASE);
        blk::info_text(lv(), __FUNCTION__, __LINE__, "Delete Signel Moniter Thread Done");
    }
    blk::pass(lv(), __FUNCTION__, __LINE__);
    return 1;
}

// ---------------------------------------------------------------- teletext

void QZAFEEventCallback(QZ_U32, QZ_U32 u32Event, void* pData) {
    const char* fn = __FUNCTION__;
    if (u32Event == E_QZ_AFE_CALLBACK_EVENT_TTX_VBI_DATA) {
        blk::info_text(lv(), fn, __LINE__, "catch event E_QZ_AFE_CALLBACK_EVENT_TTX_VBI_DATA");
        // The result stays as it was, so if nothing else arrives the test reports that there was
        // no data.
        if (!pData) return;
        const auto* d = static_cast<const QZ_AFE_VBIData_t*>(pData);
        blk::info_text(lv(), fn, __LINE__, " ************_QZ_DEMO_AFE_TTXVBI_Callback Start**************");
        info(fn, __LINE__, "     bTopField :  %d \n", d->bTopField);
        info(fn, __LINE__, "     u16LineNumber :  %d \n", d->u16LineNumber);
        bool ttx_line = (d->u16LineNumber >= 6 && d->u16LineNumber <= 22) ||
                        (d->u16LineNumber >= 318 && d->u16LineNumber <= 335);
        if (!ttx_line) {
            blk::err_text(lv(), fn, __LINE__, " #### TTX data error !!!! ");
            _u8AtvTtxResult = 2;
        }
        info(fn, __LINE__, "     u8Bytes :  %d \n", d->u8Bytes);
        // A null data pointer skips the dump, but the line still counts for the result.
        for (int i = 0; d->pu8Data && i < d->u8Bytes; ++i) info(fn, __LINE__, " [%d] ", d->pu8Data[i]);
        blk::info_text(lv(), fn, __LINE__, "\n ************_QZ_DEMO_AFE_TTXVBI_Callback End***************");
        // A bad line is remembered: once the result is 2, later good lines do not turn it back to
        // 1.
        if (_u8AtvTtxResult != 2) _u8AtvTtxResult = 1;
    } else if (u32Event == static_cast<QZ_U32>(E_QZ_AFE_CALLBACK_EVENT_ALL)) {
        blk::info_text(lv(), fn, __LINE__, "catch event E_QZ_AFE_CALLBACK_EVENT_ALL");
    } else {
        blk::info_text(lv(), fn, __LINE__, "unknow event...");
    }
}

// Runs the data output for five seconds and judges what QZAFEEventCallback left in
// _u8AtvTtxResult. The return value covers just the library calls; missing or bad data is reported
// as text and still returns 1.
QZ_U32 QZ_DEMO_SCRIPT_AFE_TTXVBI(HT_e eType) {
    blk::info_text(lv(), __FUNCTION__, __LINE__, "Test TTX VBI of ATV");
    // Cleared before the callback is registered, so the outcome of an earlier run cannot count.
    _u8AtvTtxResult = 0;
    QZ_HANDLE hAfe = pick(eType, __FUNCTION__, __LINE__);
    QZ_U8 ttxVBIParam[12] = {};
    QZ_RESULT r = QZ_AFE_SetAttr(hAfe, E_QZ_AFE_VBI_INIT_CONFIG, ttxVBIParam);
    if (!ok(r)) {
        blk::err_call(lv(), __FUNCTION__, __LINE__, "QZ_AFE_SetAttr(hAfe, E_QZ_AFE_VBI_INIT_CONFIG, (void *)&ttxVBIParam)", r);
        return 0;
    }
    // The bit has to be in the parameters before they are registered. The callback is then in
    // place before the output is switched on, so the first lines are not missed.
    _stAFECallbackParams.u32EventFlags |= E_QZ_AFE_CALLBACK_EVENT_TTX_VBI_DATA;
    if (!ok(r = QZ_AFE_RegisterCallback(hAfe, &_stAFECallbackParams))) {
        blk::err_call(lv(), __FUNCTION__, __LINE__, "QZ_AFE_RegisterCallback(hAfe, &_stAFECallbackParams)", r);
        return 0;
    }
    if (!ok(r = QZ_AFE_EnableVBIDataOutput(hAfe, 1))) {
        blk::err_call(lv(), __FUNCTION__, __LINE__, "QZ_AFE_EnableVBIDataOutput(hAfe, TRUE)", r);
        return 0;
    }
    // The work happens in the callback meanwhile; this thread just waits.
    sleep(5);
    blk::info_text(lv(), __FUNCTION__, __LINE__, " test TTX VBI close! ");
    // Taken down in reverse order: the output stops before the callback is removed.
    if (!ok(r = QZ_AFE_EnableVBIDataOutput(hAfe, 0))) {
        blk::err_call(lv(), __FUNCTION__, __LINE__, "QZ_AFE_EnableVBIDataOutput(hAfe, FALSE)", r);
        return 0;
    }
    if (!ok(r = QZ_AFE_UnRegisterCallback(hAfe, E_QZ_AFE_CALLBACK_EVENT_TTX_VBI_DATA))) {
        blk::err_call(lv(), __FUNCTION__, __LINE__, "QZ_AFE_UnRegisterCallback(hAfe, E_QZ_AFE_CALLBACK_EVENT_TTX_VBI_DATA)",
                      r);
        return 0;
    }
    // Leaves time for a callback still under way to store its result before it is read.
    sleep(1);
    blk::info_text(lv(), __FUNCTION__, __LINE__, " test TTX VBI end! ");
    if (_u8AtvTtxResult == 0) blk::err_text(lv(), __FUNCTION__, __LINE__, " no callback data! ");
    else if (_u8AtvTtxResult == 2) blk::err_text(lv(), __FUNCTION__, __LINE__, "data ERROR! ");
    blk::pass(lv(), __FUNCTION__, __LINE__);
    return 1;
}

// ---------------------------------------------------------------- factory settings

namespace {

// Read, change, write and read back, shared by both factory commands. fill sets the fields it
// knows, and reading first lets the others go back with their present values. Rec is cleared with
// memset, so it must be a plain data structure.
template <class Rec, class Fill, class Print>
QZ_U32 factory(const char* fn, HT_e eType, QZ_U32 get_attr, QZ_U32 set_attr, const char* read_text,
               const char* write_text, Fill fill, Print print) {
    QZ_HANDLE hAfe = pick(eType, fn, __LINE__);
    Rec rec;
    std::memset(&rec, 0, sizeof rec);
    QZ_RESULT r = QZ_AFE_GetAttr(hAfe, get_attr, &rec);
    if (!ok(r)) {
        blk::err_call(lv(), fn, __LINE__, read_text, r);
        return 0;
    }
    // The level is tested here to avoid building the long text when it would not be shown.
    if (lv() >= E_QZ_DEMO_DBG_LEVEL_INFO) print(rec, true);
    fill(rec);
    if (!ok(r = QZ_AFE_SetAttr(hAfe, set_attr, &rec))) {
        blk::err_call(lv(), fn, __LINE__, write_text, r);
        return 0;
    }
    // Cleared so that the second print shows what the library returned and not the values just
    // filled in. They are printed for the reader and not compared.
    std::memset(&rec, 0, sizeof rec);
    if (!ok(r = QZ_AFE_GetAttr(hAfe, get_attr, &rec))) {
        blk::err_call(lv(), fn, __LINE__, read_text, r);
        return 0;
    }
    if (lv() >= E_QZ_DEMO_DBG_LEVEL_INFO) print(rec, false);
    return 1;
}

// The record's fields in an information block: the first line as it is, the others indented.
void print_fields(const char* fn, int line, const char* rec, const char* sep, int indent,
                  std::initializer_list<std::pair<const char*, int>> fields) {
    // Collected in a string and passed directly to info_text, because the 256-byte buffer of info
    // would cut a record of this size.
    std::string text = "\n";
    bool first = true;
    for (const auto& f : fields) {
        char one[128];
        // The star takes the width from the argument, so an empty string padded to 18 gives 18
        // spaces and a width of 0 gives none. One field has room for 127 characters.
        std::snprintf(one, sizeof one, "%*s%s.%s(%d)%s\n", first ? 0 : indent, "", rec, f.first, f.second, sep);
        text += one;
        first = false;
    }
    blk::info_text(lv(), fn, line, text.c_str());
}

}  // namespace

QZ_U32 QZ_DEMO_SCRIPT_AFE_SetVifFactory(HT_e eType) {
    // Captured by the print lambda, since __FUNCTION__ inside a lambda would give the name of its
    // call operator and not of this command.
    const char* fn = __FUNCTION__;
    return factory<QZ_AFE_VifFactoryParams_t>(
        fn, eType, E_QZ_AFE_GET_VIF_FACTORYPARAMS, E_QZ_AFE_VIF_SETFACTORYPARAMS,
        "QZ_AFE_GetAttr(hAfe, E_QZ_AFE_GET_VIF_FACTORYPARAMS, (void *)&stVifFactoryParams)",
        "QZ_AFE_SetAttr(hAfe, E_QZ_AFE_VIF_SETFACTORYPARAMS, (void *)&stVifFactoryParams)",
        [](QZ_AFE_VifFactoryParams_t& p) {
            p.u8VifTop = 5;
            // The printout is decimal, so 0x7000 appears there as 28672; keep that in mind when
            // comparing these settings with the log.
            p.u16VifVgaMaximum = 0x7000;
            p.u16GainDistributionThr = 0x6A00;
            p.u8VifAgcVgaBase = 0xD4;
            p.u8ChinaDescramblerBox = 7;
            p.u8VifCrKp1 = 4;
            p.u8VifCrKi1 = 5;
            p.u8VifCrKp2 = 5;
            p.u8VifCrKi2 = 7;
            p.u8VifCrKp = 5;
            p.u8VifCrKi = 8;
            p.u16VifCrLockThr = 32;
            p.u16VifCrThr = 0x500;
            p.bVifCrKpKiAdjust = 1;
            p.u8VifDelayReduce = 0;
            p.bVifOverModulation = 0;
            p.u16VifClampgainClampOvNegative = 0x750;
            p.u16VifClampgainGainOvNegative = 0x5F0;
            p.u8VifACIAGCREF = 0x30;
            p.u8VifAgcRefNegative = 0x60;
            p.bVifAsiaSignalOption = 1;
        },
        [fn](const QZ_AFE_VifFactoryParams_t& p, bool) {
            // Lists the same fields as the fill lambda above. A setting added there needs an entry
            // here to show up in the printouts before and after.
            print_fields(fn, __LINE__, "stVifFactoryParams", " , ", 18,
                         {{"u8VifTop", p.u8VifTop},
                          {"u16VifVgaMaximum", p.u16VifVgaMaximum},
                          {"u16GainDistributionThr", p.u16GainDistributionThr},
                          {"u8VifAgcVgaBase", p.u8VifAgcVgaBase},
                          {"u8ChinaDescramblerBox", p.u8ChinaDescramblerBox},
                          {"u8VifCrKp1", p.u8VifCrKp1},
                          {"u8VifCrKi1", p.u8VifCrKi1},
                          {"u8VifCrKp2", p.u8VifCrKp2},
                          {"u8VifCrKi2", p.u8VifCrKi2},
                          {"u8VifCrKp", p.u8VifCrKp},
                          {"u8VifCrKi", p.u8VifCrKi},
                          {"u16VifCrLockThr", p.u16VifCrLockThr},
                          {"u16VifCrThr", p.u16VifCrThr},
                          {"bVifCrKpKiAdjust", p.bVifCrKpKiAdjust},
                          {"u8VifDelayReduce", p.u8VifDelayReduce},
                          {"bVifOverModulation", p.bVifOverModulation},
                          {"u16VifClampgainClampOvNegative", p.u16VifClampgainClampOvNegative},
                          {"u16VifClampgainGainOvNegative", p.u16VifClampgainGainOvNegative},
                          {"u8VifACIAGCREF", p.u8VifACIAGCREF},
                          {"u8VifAgcRefNegative", p.u8VifAgcRefNegative},
                          {"bVifAsiaSignalOption", p.bVifAsiaSignalOption}});
        });
}

// Same sequence as SetVifFactory for the other factory record, but the values are laid over it as
// raw bytes.
QZ_U32 QZ_DEMO_SCRIPT_AFE_SetVdFactory(HT_e eType) {
    const char* fn = __FUNCTION__;
    return factory<QZ_AFE_VdFactoryParams_t>(
        fn, eType, E_QZ_AFE_GET_VD_FACTORYPARAMS, E_QZ_AFE_VD_SETFACTORYPARAMS,
        "QZ_AFE_GetAttr(hAfe, E_QZ_AFE_GET_VD_FACTORYPARAMS, (void *)&stVdFactoryParams)",
        "QZ_AFE_SetAttr(hAfe, E_QZ_AFE_VD_SETFACTORYPARAMS, (void *)&stVdFactoryParams)",
        [](QZ_AFE_VdFactoryParams_t& p) {
            static const QZ_U8 v[18] = {0x90, 0, 0, 0, 0x31, 0x0E, 0, 16, 32, 0, 0, 0, 8, 1, 0x3B, 0, 4, 0};
            // Overwrites the first 18 bytes of the record in memory order, whatever their names,
            // so the table depends on the structure's layout; anything behind them keeps the value
            // read before.
            std::memcpy(&p, v, sizeof v);
        },
        [fn](const QZ_AFE_VdFactoryParams_t& p, bool before) {
            // The flag changes nothing but the indent: 15 spaces for the values read first, 16 for
            // those read back.
            print_fields(fn, __LINE__, "stVdFactoryParams", ", ", before ? 15 : 16,
                         {{"u8DspDebug", p.u8DspDebug},
                          {"u8ResetAgc", p.u8ResetAgc},
                          {"u8ForceKpi", p.u8ForceKpi},
                          {"u8NotStdSigPatch", p.u8NotStdSigPatch},
                          {"u8BurstDetectionLowThr", p.u8BurstDetectionLowThr},
                          {"u8BurstDetectionHighThr", p.u8BurstDetectionHighThr},
                          {"u8LowSyncDetectionFlag", p.u8LowSyncDetectionFlag},
                          {"u8ForceDplK1", p.u8ForceDplK1},
                          {"u8ForceDplK2", p.u8ForceDplK2},
                          {"u8ForceVSliceLevel", p.u8ForceVSliceLevel},
                          {"u8ForceHSliceLevel", p.u8ForceHSliceLevel},
                          {"u8VSliceLevel", p.u8VSliceLevel},
                          {"u8HSliceLevel", p.u8HSliceLevel},
                          {"u8AutoAgcOnOff", p.u8AutoAgcOnOff},
                          {"u8FineGain", p.u8FineGain},
                          {"u8VideoStdDisableFlag", p.u8VideoStdDisableFlag},
                          {"u8AtvDsp", p.u8AtvDsp},
                          {"u8AvDsp", p.u8AvDsp}});
        });
}
