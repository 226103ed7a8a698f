// External-input module tests: one QZ call each on the input the source flows keep for the
// source type, with a verdict line; the teletext check; the function test with sound; the
// auto test.
#include "inputs/qz_demo_extin_test.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "audio/qz_demo_audio.h"

namespace blk = qz_demo_blocks;

// Exercises the external-input API and prints a pass or fail verdict for each test. A source name
// becomes a type, the type picks the handle kept in _hExtinHandle, and a shared helper runs the
// call through a lambda and turns the outcome into 1 or 0. The one-call tests do not open a
// source, so those that work on a handle need it opened beforehand. The teletext test waits for a
// callback to leave its finding in _u8ExtinTtxResult. The function test pairs Start with Stop
// around picture and sound, and the auto test opens, holds and closes one source by itself.
QZ_EXTIN_PcModeInfo_t _stPcModeInfo;
// The auto test passes this buffer to both its open and its close call, so the text has to stay
// the same between the two.
char _au8ExtinAutoTestSource[7] = "vga";

namespace {
const char kTag[] = "qz_demo_extin";

// Callers hand in their own line and function name, so the verdict points at the test and not at
// this helper.
void verdict(bool ok, int line, const char* fn) { blk::verdict(ok, kTag, line, fn); }

// The source's type and index; a name outside the table is refused with its line.
bool source_of(const char* pName, QZ_U32* type, QZ_U32* index) {
    *type = E_QZ_EXTIN_INPUTSOURCE_NUM;
    *index = 0;
    // A return of exactly 1 counts as found. On a refusal the callers stop before they index
    // _hExtinHandle, because the type may still be the E_QZ_EXTIN_INPUTSOURCE_NUM preset from
    // above.
    if (_QZ_ModuleTest_EXTIN_GetSourceType(pName, type, index) == 1) return true;
    std::printf("error at _QZ_ModuleTest_EXTIN_GetSourceType!\n");
    return false;
}

// One call on the source's kept handle: `call(type, index, h)` gives the API result, `shown()`
// prints what a success shows before the verdict. Only 0 passes.
template <class Call, class Shown>
QZ_U32 single(const char* pName, const char* fn, int line, Call&& call, Shown&& shown) {
    // Both can stay uninitialised here because source_of writes them before it does anything else.
    QZ_U32 type, index;
    if (!source_of(pName, &type, &index)) return 0;
    // The kept handle is read at the moment of the call and passed by value, so a test that swaps
    // the kept handle afterwards does not affect the call itself.
    QZ_RESULT r = call(type, index, _hExtinHandle[type]);
    // A failed call leaves before shown() runs, so output records that may not have been filled
    // are not printed.
    if (r != QZ_OK) {
        verdict(false, line, fn);
        return 0;
    }
    // For the two handle tests this step also stores the new handle, so it has to stay on the
    // success path even if the printing is dropped.
    shown();
    verdict(true, line, fn);
    return 1;
}
// Form for calls that have nothing to show: an empty step goes to the full version, which keeps
// the verdict logic in one place.
template <class Call>
QZ_U32 single(const char* pName, const char* fn, int line, Call&& call) {
    return single(pName, fn, line, call, [] {});
}

// GetHandle and DupHandle: the new handle replaces the kept one, which waits in the garbage
// table until a failed connect closes it.
QZ_U32 replace_kept(QZ_U32 type, QZ_HANDLE fresh) {
    // The garbage table holds one displaced handle per type, so an older one is closed to make
    // room. With A kept, taking B moves A to garbage; taking C then closes A, moves B to garbage
    // and keeps C. The kept handle must be moved before it is overwritten, or it could no longer
    // be closed.
    if (_hExtinGarbageHandle[type] != QZ_INVALID_HANDLE) QZ_EXTIN_Close(_hExtinGarbageHandle[type]);
    _hExtinGarbageHandle[type] = _hExtinHandle[type];
    _hExtinHandle[type] = fresh;
    return 1;
}

// Both ranges include their ends: 6, 22, 318 and 335 pass, while 5, 23, 317 and 336 do not.
bool ttx_line_ok(QZ_U16 n) { return (n >= 6 && n <= 22) || (n >= 318 && n <= 335); }

// Folds every value other than 1 to window 0, so a number such as 5 is not refused but runs on
// window 0.
QZ_U8 window_of(QZ_U8 u8Window) { return u8Window == 1 ? 1 : 0; }
}  // namespace

// Asks by source type and ignores the handle it is offered, so the answer does not depend on which
// handle is kept.
QZ_U32 QZ_ModuleTest_EXTIN_GetInputSourceCaps(const char* pName) {
    QZ_EXTIN_InputSourceCaps_t stCap{};
    // The record is zeroed first and then given its own size; the other sized records in these
    // tests are prepared in the same order before their call.
    stCap.u16SizeofStructure = sizeof stCap;
    return single(
        pName, __FUNCTION__, __LINE__, [&](QZ_U32 t, QZ_U32, QZ_HANDLE) { return QZ_EXTIN_GetInputSourceCaps(t, &stCap); },
        [&] { std::printf("this source type have %u port enable!\n", stCap.u32InputSourceCount); });
}

QZ_U32 QZ_ModuleTest_EXTIN_GetVideoFormat(const char* pName) {
    QZ_EXTIN_VideoFormat_t f{};
    f.u16SizeofStructure = sizeof f;
    QZ_U32 ok = single(pName, __FUNCTION__, __LINE__,
                       [&](QZ_U32, QZ_U32, QZ_HANDLE h) { return QZ_EXTIN_GetVideoFormat(h, &f); });
    // The values are printed after single() has returned, so here the verdict line comes before
    // the format and not after it.
    if (ok == 1) {
        std::printf("stVidFormat.bInterlace = %d,stVidFormat.u32Height = %d,stVidFormat.u32Width =%d,"
                    "stVidFormat.u32FrameRate =%d)\n ",
                    f.bInterlace, static_cast<int>(f.u32Height), static_cast<int>(f.u32Width),
                    static_cast<int>(f.u32FrameRate));
        std::printf("stVidFormat.eTVSystem = %d) \n", static_cast<int>(f.eTvSystem));
        std::printf("stVidFormat.bScartRGB = %d) \n", f.bScartRgb);
    }
    return ok;
}

// Takes no source name and no handle, so it cannot go through single() and gives its verdicts
// itself.
QZ_U32 QZ_ModuleTest_EXTIN_SetDebugLevel(QZ_U32 u32Level) {
    QZ_RESULT r = QZ_EXTIN_SetDebug(QZ_DBG_CMD_SET_LEVEL, u32Level);
    if (r != QZ_OK) {
        verdict(false, __LINE__, __FUNCTION__);
        return 0;
    }
    std::printf("extin set debug level %u\n", u32Level);
    verdict(true, __LINE__, __FUNCTION__);
    return 1;
}

QZ_U32 QZ_ModuleTest_EXTIN_SetADCPhase(const char* pName, QZ_U32 u32RU, QZ_U32 u32GY, QZ_U32 u32BV) {
    // The values are placed by position, so this list has to follow the field order of the record:
    // R/U, G/Y, B/V.
    QZ_EXTIN_ADCPhase_t p = {u32RU, u32GY, u32BV};
    return single(pName, __FUNCTION__, __LINE__, [&](QZ_U32, QZ_U32, QZ_HANDLE h) { return QZ_EXTIN_SetADCPhase(h, &p); });
}

QZ_U32 QZ_ModuleTest_EXTIN_GetADCPhase(const char* pName) {
    QZ_EXTIN_ADCPhase_t p{};
    return single(
        pName, __FUNCTION__, __LINE__, [&](QZ_U32, QZ_U32, QZ_HANDLE h) { return QZ_EXTIN_GetADCPhase(h, &p); },
        [&] { std::printf("Getphaserange! u32G_Y_Phase=%u,u32R_U_Phase=%u,u32B_V_Phase=%u\n", p.u32GY, p.u32RU, p.u32BV); });
}

// Asks for a handle by type and index and makes it the kept one. If the call fails, shown() does
// not run and the kept handle stays as it was.
QZ_U32 QZ_ModuleTest_EXTIN_GetHandle(const char* pName) {
    QZ_HANDLE fresh = QZ_INVALID_HANDLE;
    QZ_U32 kept_type = 0;
    return single(
        pName, __FUNCTION__, __LINE__,
        [&](QZ_U32 t, QZ_U32 i, QZ_HANDLE) {
            // The type is saved here because the success step receives no arguments and still
            // needs to know which slot to replace.
            kept_type = t;
            return QZ_EXTIN_GetHandle(t, i, &fresh);
        },
        [&] { replace_kept(kept_type, fresh); });
}

// Copies the kept handle, then keeps the copy. The original is not closed at that point:
// replace_kept parks it in the garbage table, so later tests on this type work on the duplicate.
QZ_U32 QZ_ModuleTest_EXTIN_DupHandle(const char* pName) {
    QZ_HANDLE fresh = QZ_INVALID_HANDLE;
    QZ_U32 kept_type = 0;
    return single(
        pName, __FUNCTION__, __LINE__,
        [&](QZ_U32 t, QZ_U32, QZ_HANDLE h) {
            kept_type = t;
            return QZ_EXTIN_DupHandle(h, 1, &fresh);
        },
        [&] { replace_kept(kept_type, fresh); });
}

QZ_U32 QZ_ModuleTest_EXTIN_SetADCGainOffset(const char* pName, QZ_U32 u32BVGain, QZ_U32 u32BVOffset, QZ_U32 u32GYGain,
                                            QZ_U32 u32GYOffset, QZ_U32 u32RUGain, QZ_U32 u32RUOffset) {
    // The arguments arrive as gain and offset pairs starting with B/V, while the record takes the
    // three gains first and then the three offsets, each starting with R/U. Arguments 1, 2, 3, 4,
    // 5, 6 therefore become {5, 3, 1, 6, 4, 2}.
    QZ_EXTIN_ADCGainOffset_t g = {u32RUGain, u32GYGain, u32BVGain, u32RUOffset, u32GYOffset, u32BVOffset};
    return single(pName, __FUNCTION__, __LINE__,
                  [&](QZ_U32, QZ_U32, QZ_HANDLE h) { return QZ_EXTIN_SetADCGainOffset(h, &g); });
}

QZ_U32 QZ_ModuleTest_EXTIN_GetADCGainOffset(const char* pName) {
    // Zeroed and captured by reference, so the lambda that calls the API and the lambda that
    // prints see the same record.
    QZ_EXTIN_ADCGainOffset_t g{};
    return single(
        pName, __FUNCTION__, __LINE__, [&](QZ_U32, QZ_U32, QZ_HANDLE h) { return QZ_EXTIN_GetADCGainOffset(h, &g); },
        [&] {
            std::printf("GetADCGainOffset B_V_Gain=%u,B_V_Offset=%u,G_Y_Gain=%u,G_Y_Offset=%u,R_U_Gain=%u,R_U_Offset=%u\n",
                        g.u32BVGain, g.u32BVOffset, g.u32GYGain, g.u32GYOffset, g.u32RUGain, g.u32RUOffset);
        });
}

QZ_U32 QZ_ModuleTest_EXTIN_SetADCClock(const char* pName, QZ_U32 u32Clock) {
    return single(pName, __FUNCTION__, __LINE__,
                  [&](QZ_U32, QZ_U32, QZ_HANDLE h) { return QZ_EXTIN_SetADCClock(h, u32Clock); });
}

QZ_U32 QZ_ModuleTest_EXTIN_GetADCClock(const char* pName) {
    QZ_U32 clock = 0;
    return single(
        pName, __FUNCTION__, __LINE__, [&](QZ_U32, QZ_U32, QZ_HANDLE h) { return QZ_EXTIN_GetADCClock(h, &clock); },
        [&] { std::printf("ADC Clock is %u\n", clock); });
}

// u32Type chooses the calibration and is unrelated to the source type, which comes from the name.
// The resulting gains and offsets are printed; this test makes no SetADCGainOffset call with them.
QZ_U32 QZ_ModuleTest_EXTIN_RunAdcCalibration(const char* pName, QZ_U32 u32Type) {
    QZ_EXTIN_ADCGainOffset_t g{};
    return single(
        pName, __FUNCTION__, __LINE__,
        [&](QZ_U32, QZ_U32, QZ_HANDLE h) { return QZ_EXTIN_RunAdcCalibration(h, u32Type, &g); },
        [&] {
            std::printf("runadccalibration B_V_Gain=%u,B_V_Offset=%u,G_Y_Gain=%u,G_Y_Offset=%u,R_U_Gain=%u,R_U_Offset=%u\n",
                        g.u32BVGain, g.u32BVOffset, g.u32GYGain, g.u32GYOffset, g.u32RUGain, g.u32RUOffset);
        });
}

QZ_U32 QZ_ModuleTest_EXTIN_SetPCPosition(const char* pName, QZ_S32 s32X, QZ_S32 s32Y) {
    return single(pName, __FUNCTION__, __LINE__,
                  [&](QZ_U32, QZ_U32, QZ_HANDLE h) { return QZ_EXTIN_SetPCPosition(h, s32X, s32Y); });
}

QZ_U32 QZ_ModuleTest_EXTIN_GetPCPosition(const char* pName) {
    QZ_S32 x = 0, y = 0;
    return single(
        pName, __FUNCTION__, __LINE__, [&](QZ_U32, QZ_U32, QZ_HANDLE h) { return QZ_EXTIN_GetPCPosition(h, &x, &y); },
        [&] { std::printf("PC Position is X=%u,Y=%u\n", static_cast<unsigned>(x), static_cast<unsigned>(y)); });
}

QZ_U32 QZ_ModuleTest_EXTIN_HdmiGetAviInfoFrameData(const char* pName) {
    QZ_EXTIN_AviInfoFrame_t f{};
    QZ_EXTIN_AviPacket_t p{};
    // Each of the two output records carries its own size, so both have to be set before the call.
    f.u16SizeofStructure = sizeof f;
    p.u16SizeofStructure = sizeof p;
    return single(
        pName, __FUNCTION__, __LINE__,
        [&](QZ_U32, QZ_U32, QZ_HANDLE h) { return QZ_EXTIN_HdmiGetAviInfoFrameData(h, &f, &p); },
        [&] { std::printf("getaviinfoframe ITC=%u\n", f.u32ITC); });
}

QZ_U32 QZ_ModuleTest_EXTIN_GetScartPin8Level(const char* pName) {
    QZ_U32 level = 0;
    return single(
        pName, __FUNCTION__, __LINE__, [&](QZ_U32, QZ_U32, QZ_HANDLE h) { return QZ_EXTIN_GetScartPin8Level(h, &level); },
        [&] { std::printf("Scart pin8 level is %u\n", level); });
}

// The enable flag and the system number go to the API unchecked, so a bad value shows up as a
// failed verdict only if the API refuses it.
QZ_U32 QZ_ModuleTest_EXTIN_SetUserTVSystem(const char* pName, QZ_U8 bEnable, QZ_U32 eTvSystem) {
    return single(pName, __FUNCTION__, __LINE__,
                  [&](QZ_U32, QZ_U32, QZ_HANDLE h) { return QZ_EXTIN_SetUserTVSystem(h, bEnable, eTvSystem); });
}

QZ_U32 QZ_ModuleTest_EXTIN_GetUserTVSystem(const char* pName) {
    // Starts from the "none" value, so the variable holds a defined system before the API writes
    // to it.
    QZ_U32 sys = E_QZ_EXTIN_TVSYSTEM_NONE;
    return single(
        pName, __FUNCTION__, __LINE__, [&](QZ_U32, QZ_U32, QZ_HANDLE h) { return QZ_EXTIN_GetUserTVSystem(h, &sys); },
        [&] { std::printf("User TV System is %u\n", sys); });
}

// Reads through the QZ_DEMO_EXTIN_GetAttr wrapper, which reports success as 1 and not as QZ_OK.
// That is why the lookup and the verdicts are written out here and single() is not used.
QZ_U32 QZ_ModuleTest_EXTIN_GetAttr(const char* pName, QZ_U32 u32Attr) {
    QZ_EXTIN_Attr_t a{};
    a.u16SizeofStructure = sizeof a;
    QZ_U32 type, index;
    if (!source_of(pName, &type, &index)) return 0;
    if (QZ_DEMO_EXTIN_GetAttr(_hExtinHandle[type], u32Attr, &a) != 1) {
        verdict(false, __LINE__, __FUNCTION__);
        return 0;
    }
    // The same number went to the wrapper as the attribute, so it also tells which field to print.
    // A number above 6 prints no value, yet the test still passes if the wrapper accepted it.
    switch (u32Attr) {
        case 0: std::printf("QZ_EXTIN_GetAttr_PhaseRange %d\n ", a.u16PhaseRange); break;
        case 1: std::printf("QZ_EXTIN_GetAttr_GainRange %d\n ", static_cast<int>(a.u32GainRange)); break;
        case 2: std::printf("QZ_EXTIN_GetAttr_OffsetRange %d\n ", static_cast<int>(a.u32OffsetRange)); break;
        case 3: std::printf("QZ_EXTIN_GetAttr_PcMinClock %d\n ", a.u16PcMinClock); break;
        case 4: std::printf("QZ_EXTIN_GetAttr_PcMaxClock %d\n ", a.u16PcMaxClock); break;
        case 5: std::printf("QZ_EXTIN_GetAttr_PcModeIndex %d\n ", a.u8PcModeIndex); break;
        case 6: std::printf("QZ_EXTIN_GetAttr_VD_VTOTAL %d\n ", a.u16VdVTotal); break;
        default: break;
    }
    verdict(true, __LINE__, __FUNCTION__);
    return 1;
}

// Runs the automatic PC adjustment, reads back what it settled on and hands that to the mode table
// as one entry. The verdict follows the adjustment alone; results of the later calls are dropped
// on purpose with void casts.
QZ_U32 QZ_ModuleTest_EXTIN_PCAuto(const char* pName) {
    QZ_EXTIN_Attr_t a{};
    a.u16SizeofStructure = sizeof a;
    // The shared record is cleared before the name is looked up, so even a refused name wipes the
    // values of an earlier run.
    std::memset(&_stPcModeInfo, 0, sizeof _stPcModeInfo);
    // Has to follow the memset, which would otherwise clear the size again.
    _stPcModeInfo.u16SizeofStructure = sizeof _stPcModeInfo;
    QZ_U32 type, index;
    if (!source_of(pName, &type, &index)) return 0;
    QZ_HANDLE h = _hExtinHandle[type];
    if (QZ_EXTIN_PCAuto(h) != QZ_OK) {
        verdict(false, __LINE__, __FUNCTION__);
        return 0;
    }
    (void)QZ_EXTIN_GetADCClock(h, &_stPcModeInfo.u32AdcClock);
    (void)QZ_EXTIN_GetADCPhase(h, &_stPcModeInfo.stPhase);
    (void)QZ_EXTIN_GetPCPosition(h, &_stPcModeInfo.s32PositionX, &_stPcModeInfo.s32PositionY);
    (void)QZ_EXTIN_GetAttr(h, E_QZ_EXTIN_GETATTR_PC_MODE_INDEX, &a);
    // The mode index comes back inside the attribute record, unlike the clock, phase and position,
    // which are written straight into the shared record. It must be copied before the table update
    // below.
    _stPcModeInfo.u8ModeIndex = a.u8PcModeIndex;
    (void)QZ_EXTIN_UpdatePcModeTable(h, &_stPcModeInfo, 1);
    verdict(true, __LINE__, __FUNCTION__);
    return 1;
}

void _QZ_DEMO_EXTIN_TTXVBI_Callback(QZ_U32, QZ_U32 u32Event, void* pData) {
    // Other events and empty notifications are dropped without touching the result, so they do not
    // count as received data.
    if (u32Event != E_QZ_EXTIN_CALLBACK_EVENT_TTX_VBI_DATA || pData == nullptr) return;
    const auto* d = static_cast<const QZ_EXTIN_TtxVbiData_t*>(pData);
    std::printf(" ************_QZ_DEMO_EXTIN_TTXVBI_Callback Start**************\n");
    std::printf("     bTopField :  %d \n", d->bTopField);
    std::printf("     u16LineNumber :  %d \n", d->u16LineNumber);
    // A line outside the accepted ranges marks the whole run as bad, but its bytes are still
    // printed below.
    if (!ttx_line_ok(d->u16LineNumber)) {
        std::printf(" #### TTX data error !!!! \n");
        _u8ExtinTtxResult = 2;
    }
    std::printf("     u8Bytes :  %d \n", d->u8Bytes);
    if (d->pu8Data)
        for (QZ_U8 i = 0; i < d->u8Bytes; ++i) std::printf(" [%d] ", d->pu8Data[i]);
    std::printf("\n ************_QZ_DEMO_EXTIN_TTXVBI_Callback End***************\n");
    if (_u8ExtinTtxResult != 2) _u8ExtinTtxResult = 1;
}

QZ_U32 QZ_ModuleTest_EXTIN_TTXVBI(const char* pName) {
    QZ_U32 type, index;
    if (!source_of(pName, &type, &index)) return 0;
    std::printf("Test TTX VBI of EXTIN\n");
    // Cleared before the callback is registered, so a result left from an earlier run cannot
    // decide this one.
    _u8ExtinTtxResult = 0;
    QZ_HANDLE h = _hExtinHandle[type];
    QZ_U8 config[12] = {};
    QZ_EXTIN_CallbackParams_t cb = {E_QZ_EXTIN_CALLBACK_EVENT_TTX_VBI_DATA, _QZ_DEMO_EXTIN_TTXVBI_Callback, 0};
    // The && chain fixes the order and stops at the first failure: set up, then register, then
    // enable, so the callback is in place before data starts.
    bool ok = QZ_DEMO_EXTIN_SetAttr(h, QZ_EXTIN_SETATTR_VBI_INIT, config) == 1 &&
              QZ_DEMO_EXTIN_RegisterCallback(h, &cb) == 1 && QZ_DEMO_EXTIN_EnableVBIDataOutput(h, 1) == 1;
    if (ok) {
        // The test thread just waits here while the callback collects lines and sets the result.
        sleep(5);
        std::printf(" test TTX VBI close! \n");
        // Output is switched off before the callback is removed, the reverse of the starting
        // order.
        ok = QZ_DEMO_EXTIN_EnableVBIDataOutput(h, 0) == 1 &&
             QZ_DEMO_EXTIN_UnRegisterCallback(h, E_QZ_EXTIN_CALLBACK_EVENT_TTX_VBI_DATA) == 1;
    }
    if (!ok) {
        verdict(false, __LINE__, __FUNCTION__);
        return 0;
    }
    sleep(1);
    std::printf(" test TTX VBI end! \n");
    // Silence is a failure too: all calls may have succeeded, but without one callback there is
    // nothing to judge.
    if (_u8ExtinTtxResult == 0) {
        std::printf(" no callback data! \n");
        verdict(false, __LINE__, __FUNCTION__);
        return 0;
    }
    if (_u8ExtinTtxResult == 2) {
        std::printf("data ERROR! \n");
        verdict(false, __LINE__, __FUNCTION__);
        return 0;
    }
    verdict(true, __LINE__, __FUNCTION__);
    return 1;
}

// ---------------------------------------------------------------- function test and auto test

QZ_U32 QZ_FunctionTest_EXTIN_Start(QZ_U8 u8Window, const char* pName, QZ_U16 u16X, QZ_U16 u16Y, QZ_U16 u16Width,
                                   QZ_U16 u16Height) {
    const QZ_U8 w = window_of(u8Window);
    // Has to be set before the audio environment is installed, since that environment opens its
    // own input when the flag is clear.
    _FlagExtinFuctionTest = 1;
    std::printf("u8DispIndex = %d, u8windowIndex = %d, u8AudPath = %d, pExtInSourceType = %s, pu16X = %d, pu16Y = %d, "
                "pu16Width = %d, pu16Height = %d\n",
                0, w, w, pName ? pName : "", u16X, u16Y, u16Width, u16Height);
    // The line is a parameter because __LINE__ inside the lambda would give the lambda's own line,
    // and the function name is spelled out because __FUNCTION__ would name the lambda's call
    // operator.
    auto fail = [](const char* text, int line) {
        std::printf("%s\n", text);
        verdict(false, line, "QZ_FunctionTest_EXTIN_Start");
        return 0u;
    };
    if (QZ_ModuleTest_EXTIN_InstallEnv(0, w) != 1)
        return fail("In QZ_FunctionTest_EXTIN_Start  do QZ_ModuleTest_EXTIN_InstallEnv fail!", __LINE__);
    std::printf("*arg[0] = %s, *arg[1] = %s\n", "EXTIN", pName ? pName : "");
    if (QZ_ModuleTest_AUDIO_InstallEnv("EXTIN", pName, "0", "0", "0") != 1)
        return fail("In QZ_FunctionTest_EXTIN_Start\tdo QZ_ModuleTest_AUDIO_InstallEnv fail!", __LINE__);
    if (QZ_ModuleTest_EXTIN_OpenSource(pName, 0, w, u16X, u16Y, u16Width, u16Height) != 1)
        return fail("In QZ_FunctionTest_EXTIN_Start\tdo QZ_ModuleTest_EXTIN_OpenSource fail!", __LINE__);
    QZ_U32 type, index;
    if (!source_of(pName, &type, &index)) {
        verdict(false, __LINE__, __FUNCTION__);
        return 0;
    }
    // Sound takes its input from the handle the picture already uses, so this has to come after
    // OpenSource and before the audio start.
    _hAudInputHandle = _hExtinHandle[type];
    // Checks every 100 ms and gives up on round 80 before sleeping again, so the wait is at most
    // 79 sleeps, about 7.9 seconds. A timeout is not a failure: audio is started anyway.
    for (int i = 1; _eSignalStatus != E_QZ_EXTIN_SIGNAL_STABLE; ++i) {
        std::printf("-------waiting for video signal lock--------\n");
        if (i == 80) {
            std::printf("********waiting for lock video signal time out,so we start audio decoder directly*******\n");
            break;
        }
        usleep(100000);
    }
    // The loop ends on a lock or on a timeout, so the status is tested again to print the message
    // for a lock only.
    if (_eSignalStatus == E_QZ_EXTIN_SIGNAL_STABLE) std::printf("+++++++video signal locked+++++++\n");
    if (QZ_DEMO_AUDIO_Start(w, 0, 0) != 1)
        return fail("In QZ_FunctionTest_EXTIN_Start  do QZ_DEMO_AUDIO_Start fail!", __LINE__);
    verdict(true, __LINE__, __FUNCTION__);
    return 1;
}

QZ_U32 QZ_FunctionTest_EXTIN_Stop(QZ_U8 u8Window, const char* pName) {
    // Uses the same folding as Start, so a number that started window 0 also stops window 0.
    const QZ_U8 w = window_of(u8Window);
    auto fail = [](const char* text, int line) {
        std::printf("%s\n", text);
        verdict(false, line, "QZ_FunctionTest_EXTIN_Stop");
        return 0u;
    };
    // The source is closed first, then sound stops, then the two environments go in the order they
    // were installed. The first failing step returns at once, and the function-test flag then
    // stays set.
    if (QZ_ModuleTest_EXTIN_CloseSource(pName, 0, w) != 1)
        return fail("In QZ_FunctionTest_EXTIN_Stop  do QZ_ModuleTest_EXTIN_CloseSource fail!", __LINE__);
    if (QZ_DEMO_AUDIO_Stop(w) != 1) return fail("In QZ_FunctionTest_EXTIN_Stop\tdo QZ_DEMO_AUDIO_Stop fail!", __LINE__);
    if (QZ_ModuleTest_EXTIN_UninstallEnv(0, w) != 1)
        return fail("In QZ_FunctionTest_EXTIN_Stop  do QZ_ModuleTest_EXTIN_UninstallEnv fail!", __LINE__);
    if (QZ_ModuleTest_AUDIO_UninstallEnv("EXTIN") != 1)
        return fail("In QZ_FunctionTest_EXTIN_Stop\tdo QZ_ModuleTest_AUDIO_UninstallEnv fail!", __LINE__);
    // The audio module's EXTIN environment opens its own input again from here on.
    _FlagExtinFuctionTest = 0;
    verdict(true, __LINE__, __FUNCTION__);
    return 1;
}

// Returns 0 on every path, so the printed text is the only sign of which step failed.
int Auto_Test_ExtIn_main(void) {
    QZ_U32 r = QZ_ModuleTest_EXTIN_InstallEnv(0, 0);
    if (r != 1) {
        std::printf("af QZ_ModuleTest_EXTIN_InstallEnv!eRet=%d\n", static_cast<int>(r));
        return 0;
    }
    r = QZ_ModuleTest_EXTIN_OpenSource(_au8ExtinAutoTestSource, 0, 0, 0, 0, 1920, 1080);
    if (r != 1) {
        std::printf("af QZ_ModuleTest_EXTIN_OpenSource!eRet=%d\n", static_cast<int>(r));
        return 0;
    }
    // Holds the picture for five seconds before closing.
    sleep(5);
    r = QZ_ModuleTest_EXTIN_CloseSource(_au8ExtinAutoTestSource, 0, 0);
    if (r != 1) {
        std::printf("af QZ_ModuleTest_EXTIN_CloseSource!eRet=%d\n", static_cast<int>(r));
        return 0;
    }
    r = QZ_ModuleTest_EXTIN_UninstallEnv(0, 0);
    if (r != 1) std::printf("af QZ_ModuleTest_EXTIN_UninstallEnv!eRet=%d\n", static_cast<int>(r));
    return 0;
}
