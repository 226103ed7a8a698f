// The display-output console commands: two paths of opened, got and duplicated output
// handles, and one command per call of the display-output API; 1 pass, 0 fail, 5 for an
// attribute the commands do not carry.
#pragma once

#include "board/qz_demo_gpio_script.h"
#include "qz_common.h"
#include "qz_dispout.h"

// One array for each way of obtaining a handle, indexed by path, so a path is 0 or 1 and a larger
// index would run past the arrays.
extern QZ_HANDLE _hDispoutOpen[2], _hDispoutGet[2], _hDispoutDup[2];
// Counters exist for the got and duplicated kinds, one per path; the opened kind has none.
extern QZ_U32 _hDispoutGetCnt[2], _hDispoutDupCnt[2];
extern QZ_U8 _u8DispoutDemoDbgLevel;

// The get commands have no output parameter and return a verdict, so a value read from the device
// can reach a script only through globals like these.
extern QZ_U32 _HdmiGetAttrColorType, _HdmiGetAttrDepthType, _HdmiGetAttrOutputMode, _HdmiGetAttr3DStructure,
    _HdmiGetAttrAudioMute;
extern QZ_DISPOUT_HdmiAudioConfig_t _HdmiGetAttrConfiguratine;
extern QZ_U8 _PanelGetAttrBACKLIGHT, _PanelGetAttrVCC;
extern QZ_U32 _PanelGetAttrOUTPUTMODE, _PanelGetAttrVALUE;
extern QZ_DISPOUT_PanelSsc_t _PanelGetAttrSSC;
extern QZ_DISPOUT_PanelInfo_t _PanelGetAttrINFO;
extern QZ_U32 _GetTimingType;
extern QZ_DISPOUT_DeviceInfo_t _GetStatus;

// Input ids of ConnectInput: 0 main DTV ... 12 SCART.
typedef enum {
    // Just the two ends of the range are named. Ids 1 to 11 have no enumerator, so C++ code has to
    // cast a number to pass one of them.
    E_QZ_DEMO_SCRIPT_DISPOUT_INPUT_MAIN_DTV = 0,
    E_QZ_DEMO_SCRIPT_DISPOUT_INPUT_SCART = 12,
} QZ_DEMO_SCRIPT_DISPOUT_InputSrcType_e;

void QZ_DEMO_SCRIPT_DISPOUT_VariableInit(void);
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_Init(void);
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_DeInit(void);
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_Open(QZ_DISPOUT_DeviceType_e eDeviceType, QZ_U8 x, QZ_U32 u32DeviceId);
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_Close(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i);
// The device id is the second argument here but the third in Open, and the path comes last here
// but first in DupHandle. Id and path are both plain integers, so the compiler does not report a
// swap.
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_GetHandle(QZ_DISPOUT_DeviceType_e eDeviceType, QZ_U32 u32DeviceId, QZ_U32 u32Path);
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_DupHandle(QZ_U32 u32Path, QZ_U8 bStrongRef);
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_UserCmd(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_DISPOUT_HdmiAttrType_e eAttr, QZ_U32 u32Cmd, QZ_U32 u32Len);
// Compare the result with 1 instead of testing for non-zero, or the 5 for an attribute that is not
// carried reads as a pass. a1 to a8 have no defaults, so a call supplies all eight whatever eAttr
// is.
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_HdmiSetAttr(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_DISPOUT_HdmiAttrType_e eAttr, QZ_U32 a1, QZ_U32 a2,
                                          QZ_U32 a3, QZ_U32 a4, QZ_U32 a5, QZ_U32 a6, QZ_U32 a7, QZ_U32 a8);
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_HdmiGetAttr(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_DISPOUT_HdmiAttrType_e eAttr);
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_YpbprSetAttr(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_DISPOUT_YpbprAttrType_e eAttr);
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_YpbprGetAttr(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_DISPOUT_YpbprAttrType_e eAttr);
// The numbered arguments are not contiguous: a7 and a8 come after u8Data, u32Length and u32Count,
// so the seventh value after eAttr is u8Data, not a7.
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_CvbsSetAttr(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_DISPOUT_CvbsAttrType_e eAttr, QZ_U32 a1, QZ_U32 a2,
                                          QZ_U32 a3, QZ_U32 a4, QZ_U32 a5, QZ_U32 a6, QZ_U8 u8Data, QZ_U32 u32Length,
                                          QZ_U32 u32Count, QZ_U32 a7, QZ_U32 a8);
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_CvbsGetAttr(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_DISPOUT_CvbsAttrType_e eAttr);
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_PanelSetAttr(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_DISPOUT_PanelAttrType_e eAttr, QZ_U32 a1, QZ_U32 a2,
                                           QZ_U32 a3);
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_PanelGetAttr(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_DISPOUT_PanelAttrType_e eAttr);
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_FRCSetAttr(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_DISPOUT_FRCAttrType_e eAttr);
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_FRCGetAttr(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_DISPOUT_FRCAttrType_e eAttr);
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_SetTimingType(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_U32 u32TimingType);
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_GetTimingType(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i);
// The source is named by a handle kind and an input id, not by a kind and an index as in
// ConnectDisplay and ConnectWindow.
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_ConnectInput(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_DEMO_SCRIPT_HandleType_e it,
                                           QZ_DEMO_SCRIPT_DISPOUT_InputSrcType_e id);
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_ConnectDisplay(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_DEMO_SCRIPT_HandleType_e t2, QZ_U32 i2);
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_ConnectWindow(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_DEMO_SCRIPT_HandleType_e t2, QZ_U32 i2);
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_GetStatus(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i);
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_EnableMute(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_U32 u32MuteFlag);
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_DisableMute(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_U32 u32MuteFlag);
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_PowerOn(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i);
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_PowerOff(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i);
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_DumpInfo(QZ_U8 bAll);
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel);
// This level has an enum type of its own, so C++ rejects a value meant for SetDebugLevel.
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel);
