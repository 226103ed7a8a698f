// Display-output test steps on one cached output handle, the output timing test and the
// module-test functions the console binds (1 pass, 0 fail).
#pragma once

#include "qz_common.h"

// The cached test handle (0 means none) and the device it names.
extern QZ_HANDLE _hDispout, _hOpenDispout, _hGetDispout, _hDupDispout, _hValidDispout;
// These are plain words rather than atomics, and any file that includes this header can write
// them. Change the type or id together with the cached handles, or a handle may no longer match
// the device named here.
extern QZ_U32 _eDeviceType, _eDeviceId;
// The handles of the test environments that the connect and timing steps use (0 for none).
extern QZ_HANDLE _hVdec, _hDispHandle, _hDisplayWindow;
// The automatic test's words: 13 panel output mode, 15 audio source format.
extern QZ_U32 qz_demo_dispout[30];
// Twelve entries, so a subscript must lie in 0 to 11. The walk-all index 255 is a request to the
// timing test and must be handled before it could reach this array.
extern QZ_U32 _eDisplayTimingList[12];
// The same length as the display list above. If one list grows, the other and the twelve-step walk
// have to grow with it.
extern QZ_U32 _eDispoutTimingList[12];

// The type and id are read-only inputs here, and the handle is the one value this call can write
// back. The steps below take the same two words through non-const pointers instead.
QZ_U32 QZ_DEMO_DISPOUT_InitOpen(QZ_HANDLE* phDispout, const QZ_U32* peType, const QZ_U32* pu32Id);
// Closes the cached handles and forgets the device (the environments' reset).
void qz_dispout_cached_reset(void);

// Neither this call nor its counterpart names a device. A type and id first appear with the open
// step.
QZ_U32 QZ_DEMO_DISPOUT_TEST_Init(void);
QZ_U32 QZ_DEMO_DISPOUT_TEST_DeInit(void);
// From here on, a step takes the addresses of its arguments, and they are not const. Pass
// variables that may be written to, since a literal cannot be passed.
QZ_U32 QZ_DEMO_DISPOUT_TEST_Open(QZ_U32* t, QZ_U32* i);
QZ_U32 QZ_DEMO_DISPOUT_TEST_Close(QZ_U32* t, QZ_U32* i);
// All three arguments have the same pointer type, so swapping the type, id and value still
// compiles. Check the order by eye at each call.
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetTimingType(QZ_U32* t, QZ_U32* i, QZ_U32* v);
// The parameter list is identical to the setter's, so the compiler cannot catch a get bound where
// a set was meant.
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetTimingType(QZ_U32* t, QZ_U32* i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetColorType(QZ_U32* t, QZ_U32* i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetColorType(QZ_U32* t, QZ_U32* i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetColorDepthType(QZ_U32* t, QZ_U32* i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetColorDepthType(QZ_U32* t, QZ_U32* i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetOutputMode(QZ_U32* t, QZ_U32* i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetOutputMode(QZ_U32* t, QZ_U32* i, QZ_U32* v);
// Five pointers of one type follow each other, so only their order tells the three audio words
// apart.
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetAudioConfiguration(QZ_U32* t, QZ_U32* i, QZ_U32* f, QZ_U32* c, QZ_U32* k);
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetAudioConfiguration(QZ_U32* t, QZ_U32* i, QZ_U32* f, QZ_U32* c, QZ_U32* k);
QZ_U32 QZ_DEMO_DISPOUT_TEST_Set3DFormat(QZ_U32* t, QZ_U32* i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_TEST_Get3DFormat(QZ_U32* t, QZ_U32* i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetTvSystem(QZ_U32* t, QZ_U32* i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetTvSystem(QZ_U32* t, QZ_U32* i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_TEST_TtxData(QZ_U32* t, QZ_U32* i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetDebug(QZ_U32* t, QZ_U32* i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_TEST_Help(void);
QZ_U32 QZ_DEMO_DISPOUT_TEST_MonitorStatus(QZ_U32* t, QZ_U32* i);
// The pointers differ in width: 32 bits for duty, period and shift, 16 for the divider and 8 for
// the three flags. C++ does not convert between such pointers, so each variable needs the exact
// type.
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetPwm(QZ_U32* t, QZ_U32* i, QZ_U32* duty, QZ_U32* period, QZ_U32* shift, QZ_U16* div,
                                   QZ_U8* dben, QZ_U8* reset, QZ_U8* vdben);
// Unlike the other getters with a value, this one has no pointer for the PWM settings. A caller
// gets back the verdict and no fields to inspect.
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetPwm(QZ_U32* t, QZ_U32* i);
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetBacklight(QZ_U32* t, QZ_U32* i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetBacklight(QZ_U32* t, QZ_U32* i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetBacklightValue(QZ_U32* t, QZ_U32* i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetBacklightValue(QZ_U32* t, QZ_U32* i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetVCC(QZ_U32* t, QZ_U32* i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetVCC(QZ_U32* t, QZ_U32* i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetPanelOutputMode(QZ_U32* t, QZ_U32* i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetPanelOutputMode(QZ_U32* t, QZ_U32* i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_TEST_ChangePanelId(QZ_U32* t, QZ_U32* i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_TEST_UserCmd(QZ_U32* t, QZ_U32* i);
QZ_U32 QZ_DEMO_DISPOUT_TEST_PowerOn(QZ_U32* t, QZ_U32* i);
QZ_U32 QZ_DEMO_DISPOUT_TEST_PowerOff(QZ_U32* t, QZ_U32* i);
QZ_U32 QZ_DEMO_DISPOUT_TEST_ConnectInput(QZ_U32* t, QZ_U32* i);
QZ_U32 QZ_DEMO_DISPOUT_TEST_ConnectDisplay(QZ_U32* t, QZ_U32* i);
QZ_U32 QZ_DEMO_DISPOUT_TEST_ConnectWindow(QZ_U32* t, QZ_U32* i);
QZ_U32 QZ_DEMO_DISPOUT_TEST_EnableMute(QZ_U32* t, QZ_U32* i);
QZ_U32 QZ_DEMO_DISPOUT_TEST_DisableMute(QZ_U32* t, QZ_U32* i);
QZ_U32 QZ_DEMO_DISPOUT_TEST_DumpInfo(QZ_U32* t, QZ_U32* i);
// The enable flag is 8 bits wide, and span and step are 16. A wider number stored into a 16-bit
// variable for this call keeps its low half, so 65541 becomes 5.
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetPanelSsc(QZ_U32* t, QZ_U32* i, QZ_U8* enable, QZ_U16* span, QZ_U16* step);
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetPanelSsc(QZ_U32* t, QZ_U32* i, QZ_U8* enable, QZ_U16* span, QZ_U16* step);
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetPanelSscDisable(QZ_U32* t, QZ_U32* i);
// Takes the span alone, and the ratio call below takes the step alone. The parameter names match
// those of the combined call above.
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetPanelSscFrequency(QZ_U32* t, QZ_U32* i, QZ_U16* span);
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetPanelSscRatio(QZ_U32* t, QZ_U32* i, QZ_U16* step);
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetPanelInfo(QZ_U32* t, QZ_U32* i, QZ_U16* w, QZ_U16* h);
// The maximum comes before the minimum. Both have the same type, so a swapped pair compiles and
// gives a reversed range.
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetPwmRange(QZ_U32* t, QZ_U32* i, QZ_U32* max, QZ_U32* min);
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetAudioMute(QZ_U32* t, QZ_U32* i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetAudioMute(QZ_U32* t, QZ_U32* i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetAudioSourceFormat(QZ_U32* t, QZ_U32* i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetCecEnable(QZ_U32* t, QZ_U32* i, QZ_U32* v);
// The path is const here, while the console function of the same purpose takes a plain char
// pointer. A string can therefore be handed on from there without a cast.
QZ_U32 QZ_DEMO_DISPOUT_TEST_UpgradeImage(QZ_U32* t, QZ_U32* i, const char* path);
// The argument selects a kind of list, and there is no output buffer, so the ids themselves are
// not returned through this signature.
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetDeviceIdList(QZ_U32* t, QZ_U32* i, QZ_U32* listType);

// Timing test on the HDMI side, the CVBS output and the environment's display; index 255
// walks the twelve timings.
QZ_U32 QZ_DEMO_DISPOUT_TEST_TestTiming(QZ_U32* hdmiType, QZ_U32* hdmiId, QZ_U32* cvbsType, QZ_U32* cvbsId,
                                       QZ_U32* index);
// Random single timings, 10 s each; 1 when every one passed (the stress test's result).
QZ_U32 QZ_DEMO_DISPOUT_STRESS_TEST_TestTiming(QZ_U32 u32Count);
// The result is a signed int and the declaration promises no range. Reduce it to 0 to 11 before
// using it as a timing index.
int _qz_dispout_demo_getRandom(void);
// The pause after each completed timing (10 s; tests shorten it).
extern QZ_U32 _u32DispoutTimingPauseMs;

// The functions from here on take most inputs by value, which suits numbers typed at a console.
// The steps above want addresses, so a by-value argument needs a variable whose address can be
// passed on.
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_Init(void);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_DeInit(void);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_Open(QZ_U32 t, QZ_U32 i);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_Close(QZ_U32 t, QZ_U32 i);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetTimingType(QZ_U32 t, QZ_U32 i, QZ_U32 v);
// The value is passed by copy, so this getter cannot hand the timing back to its caller. What
// returns is the verdict.
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetTimingType(QZ_U32 t, QZ_U32 i, QZ_U32 v);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_TestTiming(QZ_U32 ht, QZ_U32 hi, QZ_U32 ct, QZ_U32 ci, QZ_U32 index);
// The same four device words as the single-timing test, but without an index, because the whole
// list is meant.
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_TestAllTiming(QZ_U32 ht, QZ_U32 hi, QZ_U32 ct, QZ_U32 ci);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetColorType(QZ_U32 t, QZ_U32 i, QZ_U32 v);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetColorType(QZ_U32 t, QZ_U32 i, QZ_U32 v);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetColorDepthType(QZ_U32 t, QZ_U32 i, QZ_U32 v);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetColorDepthType(QZ_U32 t, QZ_U32 i, QZ_U32 v);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetOutputMode(QZ_U32 t, QZ_U32 i, QZ_U32 v);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetOutputMode(QZ_U32 t, QZ_U32 i, QZ_U32 v);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetAudioConfiguration(QZ_U32 t, QZ_U32 i, QZ_U32 f, QZ_U32 c, QZ_U32 k);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetAudioConfiguration(QZ_U32 t, QZ_U32 i, QZ_U32 f, QZ_U32 c, QZ_U32 k);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_Set3DFormat(QZ_U32 t, QZ_U32 i, QZ_U32 v);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_Get3DFormat(QZ_U32 t, QZ_U32 i, QZ_U32 v);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetTvSystem(QZ_U32 t, QZ_U32 i, QZ_U32 v);
// Here the value is a pointer, unlike in the timing and colour getters, so the caller must supply
// a variable for it.
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetTvSystem(QZ_U32 t, QZ_U32 i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_TtxData(QZ_U32 t, QZ_U32 i, QZ_U32 v);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetDebug(QZ_U32 t, QZ_U32 i, QZ_U32 v);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_Help(void);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetBacklight(QZ_U32 t, QZ_U32 i, QZ_U32 v);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetBacklight(QZ_U32 t, QZ_U32 i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetBacklightValue(QZ_U32 t, QZ_U32 i, QZ_U32 v);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetBacklightValue(QZ_U32 t, QZ_U32 i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetPwm(QZ_U32 t, QZ_U32 i);
// The last four parameters are narrower than 32 bits, and larger arguments are cut down during the
// call. A divider of 65537 arrives as 1, and a flag of 256 arrives as 0.
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetPwm(QZ_U32 t, QZ_U32 i, QZ_U32 duty, QZ_U32 period, QZ_U32 shift, QZ_U16 div,
                                          QZ_U8 dben, QZ_U8 reset, QZ_U8 vdben);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetVCC(QZ_U32 t, QZ_U32 i, QZ_U32 v);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetVCC(QZ_U32 t, QZ_U32 i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetPanelOutputMode(QZ_U32 t, QZ_U32 i, QZ_U32 v);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetPanelOutputMode(QZ_U32 t, QZ_U32 i, QZ_U32* v);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_ChangePanelId(QZ_U32 t, QZ_U32 i, QZ_U32 v);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_UserCmd(QZ_U32 t, QZ_U32 i);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_PowerOn(QZ_U32 t, QZ_U32 i);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_PowerOff(QZ_U32 t, QZ_U32 i);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_ConnectInput(QZ_U32 t, QZ_U32 i);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_ConnectDisplay(QZ_U32 t, QZ_U32 i);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_ConnectWindow(QZ_U32 t, QZ_U32 i);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_EnableMute(QZ_U32 t, QZ_U32 i);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_DisableMute(QZ_U32 t, QZ_U32 i);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_DumpInfo(QZ_U32 t, QZ_U32 i);
// All three settings are 32 bits wide here, but the step of the same name takes 8 and 16 bits.
// Keep span and step at or below 65535 so that nothing is lost in narrowing.
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetPanelSsc(QZ_U32 t, QZ_U32 i, QZ_U32 enable, QZ_U32 span, QZ_U32 step);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetPanelSsc(QZ_U32 t, QZ_U32 i, QZ_U32 enable, QZ_U32 span, QZ_U32 step);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetPanelSscDisable(QZ_U32 t, QZ_U32 i);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetPanelSscFrequency(QZ_U32 t, QZ_U32 i, QZ_U32 span);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetPanelSscRatio(QZ_U32 t, QZ_U32 i, QZ_U32 step);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetPanelInfo(QZ_U32 t, QZ_U32 i, QZ_U16* w, QZ_U16* h);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetPwmRange(QZ_U32 t, QZ_U32 i, QZ_U32* max, QZ_U32* min);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetAudioMute(QZ_U32 t, QZ_U32 i, QZ_U32 v);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetAudioMute(QZ_U32 t, QZ_U32 i, QZ_U32 v);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetAudioSourceFormat(QZ_U32 t, QZ_U32 i, QZ_U32 v);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetCecEnable(QZ_U32 t, QZ_U32 i, QZ_U32 v);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetDeviceIdList(QZ_U32 t, QZ_U32 i, QZ_U32 listType);
// The parameter is a non-const char pointer, so standard C++ does not accept a string literal
// here.
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_UpgradeImage(QZ_U32 t, QZ_U32 i, char* path);
// Neither the source handle nor the copy is a parameter, so both have to live in shared state such
// as the cached handles declared at the top.
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_DupHandle(QZ_U32 u32StrongRef);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetHandle(void);
// Wide-screen signalling has no attribute on the outputs: these print the fail verdict, 0.
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetOutputWss(QZ_U32 t, QZ_U32 i, QZ_U32 v);
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetOutput525Wss(QZ_U32 t, QZ_U32 i, QZ_U32 v);
