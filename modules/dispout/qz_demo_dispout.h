// Display-output demo flows: one API call each on the panel, FRC, HDMI, YPbPr and CVBS
// outputs, returning the API's result (0 success, 3 when the module is not initialised or a
// step of the demo's own failed).
#pragma once

#include "qz_common.h"
#include "qz_dispout.h"

// Declares the calls that drive a display output from demo or test code: bring the module up, open
// an output by device type and id, work on the handle this gives, then close it and take the
// module down. Most calls share nothing but that handle, with setters taking the new value and
// getters writing the current one through a pointer. The two variables are state shared across
// files. The environment code, for one, clears the flag after taking the driver down itself, so
// that the flag keeps matching the driver.
extern QZ_U8 _u8DispoutInitFlag;
extern QZ_S32 _s32DispoutLastResult;

QZ_U32 QZ_DEMO_DISPOUT_Init(void);
QZ_U32 QZ_DEMO_DISPOUT_DeInit(void);
// The handle comes back through phDispout, while type and id are read through pointers.
// QZ_DEMO_DISPOUT_InstallEnv takes the same two by value, so the arguments of one call do not fit
// the other.
QZ_U32 QZ_DEMO_DISPOUT_Open(QZ_HANDLE* phDispout, const QZ_U32* peDeviceType, const QZ_U32* pu32DeviceId);
// Takes the handle by value, so the caller's variable still holds the old number afterwards and
// must not be used again until a new open fills it.
QZ_U32 QZ_DEMO_DISPOUT_Close(QZ_HANDLE hDispout);
QZ_U32 QZ_DEMO_DISPOUT_SetTimingType(QZ_HANDLE hDispout, QZ_U32 u32TimingType);
QZ_U32 QZ_DEMO_DISPOUT_GetTimingType(QZ_HANDLE hDispout, QZ_U32* pu32TimingType);
QZ_U32 QZ_DEMO_DISPOUT_SetColorType(QZ_HANDLE hDispout, const QZ_U32* peColorType);
QZ_U32 QZ_DEMO_DISPOUT_GetColorType(QZ_HANDLE hDispout, QZ_U32* peColorType);
QZ_U32 QZ_DEMO_DISPOUT_SetColorDepthType(QZ_HANDLE hDispout, const QZ_U32* peDepth);
QZ_U32 QZ_DEMO_DISPOUT_GetColorDepthType(QZ_HANDLE hDispout, QZ_U32* peDepth);
QZ_U32 QZ_DEMO_DISPOUT_SetOutputMode(QZ_HANDLE hDispout, const QZ_U32* peMode);
QZ_U32 QZ_DEMO_DISPOUT_GetOutputMode(QZ_HANDLE hDispout, QZ_U32* peMode);
QZ_U32 QZ_DEMO_DISPOUT_SetAudioConfiguration(QZ_HANDLE hDispout, const QZ_U32* pu32Frequency,
                                             const QZ_U32* pu32Channels, const QZ_U32* pu32Coding);
QZ_U32 QZ_DEMO_DISPOUT_GetAudioConfiguration(QZ_HANDLE hDispout, QZ_U32* pu32Frequency, QZ_U32* pu32Channels,
                                             QZ_U32* pu32Coding);
QZ_U32 QZ_DEMO_DISPOUT_SetAudioMute(QZ_HANDLE hDispout, const QZ_U32* peEnable);
QZ_U32 QZ_DEMO_DISPOUT_GetAudioMute(QZ_HANDLE hDispout, QZ_U32* penAudioMute);
// Reads a one-byte QZ_U8, whereas QZ_DEMO_DISPOUT_SetAudioMute reads a QZ_U32 through a parameter
// of the same name. One variable cannot serve both calls.
QZ_U32 QZ_DEMO_DISPOUT_SetCecEnable(QZ_HANDLE hDispout, const QZ_U8* peEnable);
QZ_U32 QZ_DEMO_DISPOUT_SetAudioSourceFormat(QZ_HANDLE hDispout, const QZ_U32* peFormat);
QZ_U32 QZ_DEMO_DISPOUT_Set3DFormat(QZ_HANDLE hDispout, QZ_U32 en3DFormat);
QZ_U32 QZ_DEMO_DISPOUT_Get3DFormat(QZ_HANDLE hDispout, QZ_U32* pen3DFormat);
QZ_U32 QZ_DEMO_DISPOUT_SetTvSystem(QZ_HANDLE hDispout, QZ_U32 eTVSystem);
QZ_U32 QZ_DEMO_DISPOUT_GetTvSystem(QZ_HANDLE hDispout, QZ_U32* peTVSystem);
QZ_U32 QZ_DEMO_DISPOUT_TtxData(QZ_HANDLE hDispout, const QZ_U8* pu8Data, QZ_U32 u32Length, QZ_U32 u32Count);
// The value is an untyped pointer, so the compiler cannot check that it suits the attribute in
// pType. At driver level the kit code passes a two-field timing struct, a QZ_U32 level or a path
// string, depending on the attribute.
QZ_U32 QZ_DEMO_DISPOUT_FRC_SetAttr(QZ_HANDLE hDispout, const QZ_U32* pType, void* pu32Value);
QZ_U32 QZ_DEMO_DISPOUT_UserCmd(QZ_HANDLE hDispout);
QZ_U32 QZ_DEMO_DISPOUT_PowerOn(QZ_HANDLE hDispout);
QZ_U32 QZ_DEMO_DISPOUT_PowerOff(QZ_HANDLE hDispout);
// The automatic test runs its connect steps in the order input, display, window, and powers the
// output on after them.
QZ_U32 QZ_DEMO_DISPOUT_ConnectInput(QZ_HANDLE hDispout, QZ_HANDLE hInput);
QZ_U32 QZ_DEMO_DISPOUT_ConnectDisplay(QZ_HANDLE hDispout, QZ_HANDLE hDisplay);
QZ_U32 QZ_DEMO_DISPOUT_ConnectWindow(QZ_HANDLE hDispout, QZ_HANDLE hWindow);
QZ_U32 QZ_DEMO_DISPOUT_EnableMute(QZ_HANDLE hDispout, const QZ_U32* pu32MuteFlag);
QZ_U32 QZ_DEMO_DISPOUT_DisableMute(QZ_HANDLE hDispout, const QZ_U32* pu32MuteFlag);
QZ_U32 QZ_DEMO_DISPOUT_DumpInfo(QZ_U32 bAll);
QZ_U32 QZ_DEMO_DISPOUT_GetDeviceIdList(QZ_U32 eDeviceType, QZ_DISPOUT_DeviceIdList_t* pDeviceidlist);
QZ_U32 QZ_DEMO_DISPOUT_SetDebug(const QZ_U32* peDebugLevel);
QZ_U32 QZ_DEMO_DISPOUT_Help(void);
QZ_U32 QZ_DEMO_DISPOUT_MonitorStatus(void* pArg);
QZ_U32 QZ_DEMO_DISPOUT_UpgradeImage(QZ_HANDLE hDispout, const char* FilePath);
QZ_U32 QZ_DEMO_DISPOUT_InstallEnv(QZ_U32 eDeviceType, QZ_U32 u32DeviceId, QZ_HANDLE* phDispout);
QZ_U32 QZ_DEMO_DISPOUT_UninstallEnv(QZ_HANDLE hDispout);
QZ_U32 QZ_DEMO_DISPOUT_CloseDeinit(void);

// Panel and backlight.
QZ_U32 QZ_DEMO_DISPOUT_SetBacklight(QZ_HANDLE hDispout, QZ_U8 bEnable);
QZ_U32 QZ_DEMO_DISPOUT_GetBacklight(QZ_HANDLE hDispout, QZ_U8* pbEnable);
QZ_U32 QZ_DEMO_DISPOUT_SetVCC(QZ_HANDLE hDispout, QZ_U8 bEnable);
QZ_U32 QZ_DEMO_DISPOUT_GetVCC(QZ_HANDLE hDispout, QZ_U8* pbEnable);
QZ_U32 QZ_DEMO_DISPOUT_SetPanelOutputMode(QZ_HANDLE hDispout, QZ_U32 eOutputMode);
QZ_U32 QZ_DEMO_DISPOUT_GetPanelOutputMode(QZ_HANDLE hDispout, QZ_U32* peOutputMode);
QZ_U32 QZ_DEMO_DISPOUT_GetBacklightValue(QZ_HANDLE hDispout, QZ_U32* pu32Value);
QZ_U32 QZ_DEMO_DISPOUT_SetBacklightValue(QZ_HANDLE hDispout, QZ_U32 u32Level);
QZ_U32 QZ_DEMO_DISPOUT_SetPanelSsc(QZ_HANDLE hDispout, QZ_U32 u32Enable, QZ_U32 u32Span, QZ_U32 u32Step);
// Span and step come back in 16 bits although QZ_DEMO_DISPOUT_SetPanelSsc accepts 32, so a value
// above 65535 cannot be read back unchanged.
QZ_U32 QZ_DEMO_DISPOUT_GetPanelSsc(QZ_HANDLE hDispout, QZ_U8* pbEnable, QZ_U16* pu16Span, QZ_U16* pu16Step);
QZ_U32 QZ_DEMO_DISPOUT_SetPanelSscDisable(QZ_HANDLE hDispout);
QZ_U32 QZ_DEMO_DISPOUT_SetPanelSscFrequency(QZ_HANDLE hDispout, QZ_U16 u16SscSpan);
QZ_U32 QZ_DEMO_DISPOUT_SetPanelSscRatio(QZ_HANDLE hDispout, QZ_U16 u16SscStep);
QZ_U32 QZ_DEMO_DISPOUT_GetPanelInfo(QZ_HANDLE hDispout, QZ_U16* pu16Width, QZ_U16* pu16Height);
// Maximum first, minimum second.
QZ_U32 QZ_DEMO_DISPOUT_GetPwmRange(QZ_HANDLE hDispout, QZ_U32* pu32Max, QZ_U32* pu32Min);
QZ_U32 QZ_DEMO_DISPOUT_GetPwm(QZ_HANDLE hDispout, QZ_DISPOUT_PwmSetting_t* pstPwmSetting);
// Takes the whole setting at once. To change one field, fill the struct with
// QZ_DEMO_DISPOUT_GetPwm first, so the other fields keep their current values.
QZ_U32 QZ_DEMO_DISPOUT_SetPwm(QZ_HANDLE hDispout, const QZ_DISPOUT_PwmSetting_t* pstPwmSetting);
// Closes the panel handle and opens the panel of the new id into the same variable.
QZ_U32 QZ_DEMO_DISPOUT_ChangePanelId(QZ_HANDLE* phDispout, QZ_U32 u32PanelId);

// The backlight PWM value of a level 0-255 over a range (levels above 255 count as 255);
// false for a range whose maximum is below its minimum.
bool qz_dispout_backlight_value(QZ_U32 u32Min, QZ_U32 u32Max, QZ_U32 u32Level, QZ_U32* pu32Value);
