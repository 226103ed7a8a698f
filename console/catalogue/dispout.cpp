// Display outputs: the module-test commands on the cached output handle and the timing test.
#include "catalogue.h"
#include "dispout/qz_demo_dispout_env.h"
#include "dispout/qz_demo_dispout_kit.h"
#include "dispout/qz_demo_dispout_script.h"
#include "dispout/qz_demo_dispout_test.h"
#include "dispout/qz_demo_v3d.h"
#include "dispout/qz_demo_v3d_script.h"

namespace demo_symbols {

// Fills the console catalogue with the commands for 3D conversion, display outputs and the
// frame-rate-converter kit. A cmd call ties a typed name to a function pointer, an optional help
// text and argument descriptors in the function's own parameter order; none of the tests runs
// while this executes. The plain entries take mostly bare numbers, while many QZ_DEMO_SCRIPT ones
// name their target by a number and a handle type and offer enum choices. Handles and environments
// live behind the registered functions, so install, init and open before the work, and close and
// deinit after it, are left to whoever types the commands.
void register_dispout();

void register_dispout() {
    using namespace kinds;
    const auto HT = QZ_ENUM(QZ_DEMO_SCRIPT_HandleType_e);
    // Serves the SetDemoDebugLevel commands of both script groups. The SetDebugLevel commands next
    // to them take LV instead, so the two level descriptors are not interchangeable.
    const auto DLV = QZ_ENUM(QZ_DEMO_DBG_LEVEL_e);

    // 3D: the entries on the module handle and the environment.
    cmd("QZ_V3D_InstallEnv", QZ_ModuleTest_V3D_InstallEnv, nullptr, U8, STR, STR, STR, STR, U32, U32, U32);
    // Five bytes that differ by position alone: a swapped pair would not show in this list, so
    // check the order against the declaration of DEMO_V3D_Init.
    cmd("QZ_V3D_Init", DEMO_V3D_Init, nullptr, U8, U8, U8, U8, U8);
    cmd("QZ_V3D_DeInit", DEMO_V3D_DeInit, nullptr);
    cmd("QZ_V3D_Open", DEMO_V3D_Open, nullptr);
    cmd("QZ_V3D_Close", DEMO_V3D_Close, nullptr);
    cmd("QZ_V3D_GetCaps", DEMO_V3D_GetCaps, nullptr);
    // A bare byte, so the number has to be typed. The slot version, QZ_DEMO_SCRIPT_V3D_Enable3d,
    // has the FMT3D choice in this place.
    cmd("QZ_V3D_Enable3d", DEMO_V3D_Enable3d, nullptr, U8);
    cmd("QZ_V3D_Enable3dTo2d", DEMO_V3D_Enable3dTo2d, nullptr, U8);
    cmd("QZ_V3D_Detect3dFormat", DEMO_V3D_Detect3dFormat, nullptr);
    cmd("QZ_V3D_Set3dConvertRule", DEMO_V3D_Set3dConvertRule, nullptr, U8, U8, U8, U8);
    cmd("QZ_V3D_Get3dConvertRule", DEMO_V3D_Get3dConvertRule, nullptr);
    cmd("QZ_V3D_SetAttr", DEMO_V3D_SetAttr, nullptr, U8, U16);
    cmd("QZ_V3D_DupHandle", DEMO_V3D_DupHandle, nullptr, U8);
    cmd("QZ_V3D_UninstallEnv", QZ_ModuleTest_V3D_UninstallEnv, nullptr);
    cmd("QZ_V3D_SetDebugLevel", DEMO_V3D_SetDebugLevel, nullptr, U8);
    // 3D console commands on one slot.
    const auto FMT3D = QZ_ENUM(QZ_V3D_3dType_e);
    cmd("QZ_DEMO_SCRIPT_V3D_Init", QZ_DEMO_SCRIPT_V3D_Init, nullptr, U8, U8, U8, U8, U8);
    cmd("QZ_DEMO_SCRIPT_V3D_DeInit", QZ_DEMO_SCRIPT_V3D_DeInit, nullptr);
    cmd("QZ_DEMO_SCRIPT_V3D_Open", QZ_DEMO_SCRIPT_V3D_Open, nullptr, U32);
    // Number first, then handle type. The display-output script commands further down put HT
    // before the number, so a line copied between the groups needs these two swapped.
    cmd("QZ_DEMO_SCRIPT_V3D_Close", QZ_DEMO_SCRIPT_V3D_Close, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_V3D_GetHandle", QZ_DEMO_SCRIPT_V3D_GetHandle, nullptr, U32);
    cmd("QZ_DEMO_SCRIPT_V3D_DupHandle", QZ_DEMO_SCRIPT_V3D_DupHandle, nullptr, U32, HT, BOOL);
    cmd("QZ_DEMO_SCRIPT_V3D_GetCaps", QZ_DEMO_SCRIPT_V3D_GetCaps, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_V3D_Enable3d", QZ_DEMO_SCRIPT_V3D_Enable3d, nullptr, U32, HT, FMT3D);
    // Two handle types, and the second comes last, after both numbers. It breaks the
    // number-then-HT pairing at the front, so do not reorder it to match.
    cmd("QZ_DEMO_SCRIPT_V3D_Detect3dFormat", QZ_DEMO_SCRIPT_V3D_Detect3dFormat, nullptr, U32, HT, FMT3D, U32, U32, HT);
    cmd("QZ_DEMO_SCRIPT_V3D_EnableDualView", QZ_DEMO_SCRIPT_V3D_EnableDualView, nullptr, U32, HT, BOOL);
    // Four descriptors of one enum in a row. A rule typed in the wrong order still consists of
    // valid choices, so the descriptors cannot catch the mistake.
    cmd("QZ_DEMO_SCRIPT_V3D_Set3dConvertRule", QZ_DEMO_SCRIPT_V3D_Set3dConvertRule, nullptr, U32, HT, FMT3D, FMT3D, FMT3D, FMT3D);
    cmd("QZ_DEMO_SCRIPT_V3D_Get3dConvertRule", QZ_DEMO_SCRIPT_V3D_Get3dConvertRule, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_V3D_SetDebugLevel", QZ_DEMO_SCRIPT_V3D_SetDebugLevel, nullptr, LV);
    cmd("QZ_DEMO_SCRIPT_V3D_Enable3dTo2d", QZ_DEMO_SCRIPT_V3D_Enable3dTo2d, nullptr, U32, HT, FMT3D);
    cmd("QZ_DEMO_SCRIPT_V3D_RegisterCallback", QZ_DEMO_SCRIPT_V3D_RegisterCallback, nullptr, U32, HT, U32);
    cmd("QZ_DEMO_SCRIPT_V3D_UnRegisterCallback", QZ_DEMO_SCRIPT_V3D_UnRegisterCallback, nullptr, U32, HT, U32);
    cmd("QZ_DEMO_SCRIPT_V3D_SetDemoDebugLevel", QZ_DEMO_SCRIPT_V3D_SetDemoDebugLevel, nullptr, DLV);
    // The attribute enum is built in place because no other command here uses it. The value after
    // it stays a plain U32 whichever attribute is picked.
    cmd("QZ_DEMO_SCRIPT_V3D_SetAttr", QZ_DEMO_SCRIPT_V3D_SetAttr, nullptr, U32, HT, QZ_ENUM(QZ_V3D_ParamsType_e), U32);

    // Module-test commands: a step that passes answers 1.
    cmd("QZ_DISPOUT_SetTimingType", QZ_DEMO_DISPOUT_MODULE_TEST_SetTimingType, nullptr, U32, U32, U32);
    // Five numbers, against three for SetTimingType above and four for TestAllTiming below. Names
    // this close do not mean equal argument lists.
    cmd("QZ_DISPOUT_TestTiming", QZ_DEMO_DISPOUT_MODULE_TEST_TestTiming, nullptr, U32, U32, U32, U32, U32);
    cmd("QZ_DISPOUT_TestAllTiming", QZ_DEMO_DISPOUT_MODULE_TEST_TestAllTiming, nullptr, U32, U32, U32, U32);
    cmd("QZ_DISPOUT_SetColorType", QZ_DEMO_DISPOUT_MODULE_TEST_SetColorType, nullptr, U32, U32, U32);
    cmd("QZ_DISPOUT_SetColorDepthType", QZ_DEMO_DISPOUT_MODULE_TEST_SetColorDepthType, nullptr, U32, U32, U32);
    cmd("QZ_DISPOUT_SetOutputMode", QZ_DEMO_DISPOUT_MODULE_TEST_SetOutputMode, nullptr, U32, U32, U32);
    cmd("QZ_DISPOUT_Set3DFormat", QZ_DEMO_DISPOUT_MODULE_TEST_Set3DFormat, nullptr, U32, U32, U32);
    cmd("QZ_DISPOUT_Get3DFormat", QZ_DEMO_DISPOUT_MODULE_TEST_Get3DFormat, nullptr, U32, U32, U32);
    cmd("QZ_DISPOUT_SetOutputWss", QZ_DEMO_DISPOUT_MODULE_TEST_SetOutputWss, nullptr, U32, U32, U32);
    cmd("QZ_DISPOUT_SetOutput525Wss", QZ_DEMO_DISPOUT_MODULE_TEST_SetOutput525Wss, nullptr, U32, U32, U32);
    cmd("QZ_DISPOUT_SetTvSystem", QZ_DEMO_DISPOUT_MODULE_TEST_SetTvSystem, nullptr, U32, U32, U32);
    cmd("QZ_DISPOUT_TtxData", QZ_DEMO_DISPOUT_MODULE_TEST_TtxData, nullptr, U32, U32, U32);
    cmd("QZ_DISPOUT_SetDebug", QZ_DEMO_DISPOUT_MODULE_TEST_SetDebug, nullptr, U32, U32, U32);
    cmd("QZ_DISPOUT_Help", QZ_DEMO_DISPOUT_MODULE_TEST_Help, nullptr);
    cmd("QZ_DISPOUT_SetBacklight", QZ_DEMO_DISPOUT_MODULE_TEST_SetBacklight, nullptr, U32, U32, U32);
    cmd("QZ_DISPOUT_SetBacklightValue", QZ_DEMO_DISPOUT_MODULE_TEST_SetBacklightValue, nullptr, U32, U32, U32);
    cmd("QZ_DISPOUT_SetVCC", QZ_DEMO_DISPOUT_MODULE_TEST_SetVCC, nullptr, U32, U32, U32);
    cmd("QZ_DISPOUT_SetPanelOutputMode", QZ_DEMO_DISPOUT_MODULE_TEST_SetPanelOutputMode, nullptr, U32, U32, U32);
    cmd("QZ_DISPOUT_ChangePanelId", QZ_DEMO_DISPOUT_MODULE_TEST_ChangePanelId, nullptr, U32, U32, U32);
    // Takes nothing, so it cannot be aimed at one output, while Close, PowerOn and PowerOff are
    // each given two numbers.
    cmd("QZ_DISPOUT_DeInit", QZ_DEMO_DISPOUT_MODULE_TEST_DeInit, nullptr);
    cmd("QZ_DISPOUT_Close", QZ_DEMO_DISPOUT_MODULE_TEST_Close, nullptr, U32, U32);
    cmd("QZ_DISPOUT_UserCmd", QZ_DEMO_DISPOUT_MODULE_TEST_UserCmd, nullptr, U32, U32);
    cmd("QZ_DISPOUT_PowerOn", QZ_DEMO_DISPOUT_MODULE_TEST_PowerOn, nullptr, U32, U32);
    cmd("QZ_DISPOUT_PowerOff", QZ_DEMO_DISPOUT_MODULE_TEST_PowerOff, nullptr, U32, U32);
    cmd("QZ_DISPOUT_GetOutputMode", QZ_DEMO_DISPOUT_MODULE_TEST_GetOutputMode, nullptr, U32, U32, U32);
    cmd("QZ_DISPOUT_ConnectInput", QZ_DEMO_DISPOUT_MODULE_TEST_ConnectInput, nullptr, U32, U32);
    cmd("QZ_DISPOUT_ConnectDisplay", QZ_DEMO_DISPOUT_MODULE_TEST_ConnectDisplay, nullptr, U32, U32);
    cmd("QZ_DISPOUT_ConnectWindow", QZ_DEMO_DISPOUT_MODULE_TEST_ConnectWindow, nullptr, U32, U32);
    cmd("QZ_DISPOUT_EnableMute", QZ_DEMO_DISPOUT_MODULE_TEST_EnableMute, nullptr, U32, U32);
    cmd("QZ_DISPOUT_DisableMute", QZ_DEMO_DISPOUT_MODULE_TEST_DisableMute, nullptr, U32, U32);
    cmd("QZ_DISPOUT_SetAudioConfiguration", QZ_DEMO_DISPOUT_MODULE_TEST_SetAudioConfiguration, nullptr, U32, U32, U32, U32, U32);
    cmd("QZ_DISPOUT_GetAudioConfiguration", QZ_DEMO_DISPOUT_MODULE_TEST_GetAudioConfiguration, nullptr, U32, U32, U32, U32, U32);
    cmd("QZ_DISPOUT_GetTimingType", QZ_DEMO_DISPOUT_MODULE_TEST_GetTimingType, nullptr, U32, U32, U32);
    cmd("QZ_DISPOUT_DumpInfo", QZ_DEMO_DISPOUT_MODULE_TEST_DumpInfo, nullptr, U32, U32);
    cmd("QZ_DISPOUT_SetPanelSsc", QZ_DEMO_DISPOUT_MODULE_TEST_SetPanelSsc, nullptr, U32, U32, U32, U32, U32);
    cmd("QZ_DISPOUT_GetPanelSsc", QZ_DEMO_DISPOUT_MODULE_TEST_GetPanelSsc, nullptr, U32, U32, U32, U32, U32);
    // The narrower variants need less than the five numbers of SetPanelSsc: two to disable, three
    // for the frequency or the ratio.
    cmd("QZ_DISPOUT_SetPanelSscDisable", QZ_DEMO_DISPOUT_MODULE_TEST_SetPanelSscDisable, nullptr, U32, U32);
    cmd("QZ_DISPOUT_SetPanelSscFrequency", QZ_DEMO_DISPOUT_MODULE_TEST_SetPanelSscFrequency, nullptr, U32, U32, U32);
    cmd("QZ_DISPOUT_SetPanelSscRatio", QZ_DEMO_DISPOUT_MODULE_TEST_SetPanelSscRatio, nullptr, U32, U32, U32);
    cmd("QZ_DISPOUT_DupHandle", QZ_DEMO_DISPOUT_MODULE_TEST_DupHandle, nullptr, U32);
    cmd("QZ_DISPOUT_GetPwm", QZ_DEMO_DISPOUT_MODULE_TEST_GetPwm, nullptr, U32, U32);
    cmd("QZ_DISPOUT_SetAudioMute", QZ_DEMO_DISPOUT_MODULE_TEST_SetAudioMute, nullptr, U32, U32, U32);
    cmd("QZ_DISPOUT_GetAudioMute", QZ_DEMO_DISPOUT_MODULE_TEST_GetAudioMute, nullptr, U32, U32, U32);
    cmd("QZ_DISPOUT_SetAudioSourceFormat", QZ_DEMO_DISPOUT_MODULE_TEST_SetAudioSourceFormat, nullptr, U32, U32, U32);
    cmd("QZ_DISPOUT_SetCecEnable", QZ_DEMO_DISPOUT_MODULE_TEST_SetCecEnable, nullptr, U32, U32, U32);
    cmd("QZ_DISPOUT_GetDeviceIdList", QZ_DEMO_DISPOUT_MODULE_TEST_GetDeviceIdList, nullptr, U32, U32, U32);
    cmd("QZ_DISPOUT_UpgradeImage", QZ_DEMO_DISPOUT_MODULE_TEST_UpgradeImage, nullptr, U32, U32, STR);
    // Test environments: a DTV channel or an external input behind the outputs.
    // Display, window and decoder indices come as 32-bit words; the environment takes bytes.
    cmd("QZ_DISPOUT_InstallEnv", +[](char* a, char* b, char* c, char* d, QZ_U32 dmx, QZ_U32 disp, QZ_U32 win, QZ_U32 vdec, QZ_U32 vpid, QZ_U32 pcr, QZ_U32 codec) { return QZ_ModuleTest_DISPOUT_InstallEnv(a, b, c, d, dmx, QZ_U8(disp), QZ_U8(win), QZ_U8(vdec), vpid, pcr, codec); }, nullptr, STR, STR, STR, STR, U32, U32, U32, U32, U32, U32, U32);
    // Takes no arguments and needs no adapter. The install command above goes through a
    // captureless lambda, which unary plus turns into an ordinary function pointer. Its QZ_U8
    // casts keep the low eight bits of the display, window and decoder numbers, so 256 becomes 0
    // and 257 becomes 1: enter 255 or less there.
    cmd("QZ_DISPOUT_UninstallEnv", QZ_ModuleTest_DISPOUT_UninstallEnv, nullptr);
    // The string and the two bytes in front must be typed again for UninstallExtEnv. The four
    // 16-bit numbers belong to the install alone.
    cmd("QZ_DISPOUT_InstallExtEnv", QZ_ModuleTest_DISPOUT_InstallExtEnv, nullptr, STR, U8, U8, U16, U16, U16, U16);
    cmd("QZ_DISPOUT_UninstallExtEnv", QZ_ModuleTest_DISPOUT_UninstallExtEnv, nullptr, STR, U8, U8);
    // The value returned by cmd is passed on to asking, so the command is registered first and
    // treated specially afterwards. No other registration in this function gets this wrapper; keep
    // it when the line is edited.
    asking(cmd("QZ_DISPOUT_InstallATVEnv", QZ_ModuleTest_DISPOUT_InstallATVEnv, nullptr, U16, U16, U16, U16));
    cmd("QZ_DISPOUT_UninstallATVEnv", QZ_ModuleTest_DISPOUT_UninstallATVEnv, nullptr);
    cmd("QZ_StressTest_DISPOUT_Timing", QZ_DEMO_DISPOUT_STRESS_TEST_TestTiming, nullptr, U32);

    // Console commands on the two output paths.
    cmd("QZ_DEMO_SCRIPT_DISPOUT_Init", QZ_DEMO_SCRIPT_DISPOUT_Init, nullptr);
    cmd("QZ_DEMO_SCRIPT_DISPOUT_DeInit", QZ_DEMO_SCRIPT_DISPOUT_DeInit, nullptr);
    // No HT yet: an output is opened by device type, a flag and a number. Close and the attribute
    // commands then address it by handle type and number.
    cmd("QZ_DEMO_SCRIPT_DISPOUT_Open", QZ_DEMO_SCRIPT_DISPOUT_Open, nullptr, QZ_ENUM(QZ_DISPOUT_DeviceType_e), BOOL, U32);
    cmd("QZ_DEMO_SCRIPT_DISPOUT_Close", QZ_DEMO_SCRIPT_DISPOUT_Close, nullptr, HT, U32);
    cmd("QZ_DEMO_SCRIPT_DISPOUT_UserCmd", QZ_DEMO_SCRIPT_DISPOUT_UserCmd, nullptr, HT, U32, QZ_ENUM(QZ_DISPOUT_HdmiAttrType_e), U32, U32);
    // Eight numbers follow the attribute, eleven arguments in total, whichever attribute is
    // picked. UserCmd above shares the attribute enum but has room for two numbers.
    cmd("QZ_DEMO_SCRIPT_DISPOUT_HdmiSetAttr", QZ_DEMO_SCRIPT_DISPOUT_HdmiSetAttr, nullptr, HT, U32, QZ_ENUM(QZ_DISPOUT_HdmiAttrType_e), U32, U32, U32, U32, U32, U32, U32, U32);
    cmd("QZ_DEMO_SCRIPT_DISPOUT_HdmiGetAttr", QZ_DEMO_SCRIPT_DISPOUT_HdmiGetAttr, nullptr, HT, U32, QZ_ENUM(QZ_DISPOUT_HdmiAttrType_e));
    // The same three descriptors as the Get command below. No value can be passed from the
    // console, so the function itself has to supply what it sets.
    cmd("QZ_DEMO_SCRIPT_DISPOUT_YpbprSetAttr", QZ_DEMO_SCRIPT_DISPOUT_YpbprSetAttr, nullptr, HT, U32, QZ_ENUM(QZ_DISPOUT_YpbprAttrType_e));
    cmd("QZ_DEMO_SCRIPT_DISPOUT_YpbprGetAttr", QZ_DEMO_SCRIPT_DISPOUT_YpbprGetAttr, nullptr, HT, U32, QZ_ENUM(QZ_DISPOUT_YpbprAttrType_e));
    // Fourteen arguments: handle type, number, attribute, six words, one byte, four words. The
    // byte is the tenth, so inserting a word before it shifts it into a 32-bit place.
    cmd("QZ_DEMO_SCRIPT_DISPOUT_CvbsSetAttr", QZ_DEMO_SCRIPT_DISPOUT_CvbsSetAttr, nullptr, HT, U32, QZ_ENUM(QZ_DISPOUT_CvbsAttrType_e), U32, U32, U32, U32, U32, U32, U8, U32, U32, U32, U32);
    cmd("QZ_DEMO_SCRIPT_DISPOUT_CvbsGetAttr", QZ_DEMO_SCRIPT_DISPOUT_CvbsGetAttr, nullptr, HT, U32, QZ_ENUM(QZ_DISPOUT_CvbsAttrType_e));
    cmd("QZ_DEMO_SCRIPT_DISPOUT_PanelSetAttr", QZ_DEMO_SCRIPT_DISPOUT_PanelSetAttr, nullptr, HT, U32, QZ_ENUM(QZ_DISPOUT_PanelAttrType_e), U32, U32, U32);
    cmd("QZ_DEMO_SCRIPT_DISPOUT_PanelGetAttr", QZ_DEMO_SCRIPT_DISPOUT_PanelGetAttr, nullptr, HT, U32, QZ_ENUM(QZ_DISPOUT_PanelAttrType_e));
    cmd("QZ_DEMO_SCRIPT_DISPOUT_FRCSetAttr", QZ_DEMO_SCRIPT_DISPOUT_FRCSetAttr, nullptr, HT, U32, QZ_ENUM(QZ_DISPOUT_FRCAttrType_e));
    cmd("QZ_DEMO_SCRIPT_DISPOUT_FRCGetAttr", QZ_DEMO_SCRIPT_DISPOUT_FRCGetAttr, nullptr, HT, U32, QZ_ENUM(QZ_DISPOUT_FRCAttrType_e));
    // The last number has no enum descriptor, so a timing is typed as its value.
    // Kit_dispout_frc_timing offers QZ_DISPOUT_TimingType_e as choices instead.
    cmd("QZ_DEMO_SCRIPT_DISPOUT_SetTimingType", QZ_DEMO_SCRIPT_DISPOUT_SetTimingType, nullptr, HT, U32, U32);
    cmd("QZ_DEMO_SCRIPT_DISPOUT_GetTimingType", QZ_DEMO_SCRIPT_DISPOUT_GetTimingType, nullptr, HT, U32);
    // Two handle types, one for each end of the connection. Swapping them still gives a
    // valid-looking list. The last argument is a source enum here but a plain number in
    // ConnectDisplay and ConnectWindow.
    cmd("QZ_DEMO_SCRIPT_DISPOUT_ConnectInput", QZ_DEMO_SCRIPT_DISPOUT_ConnectInput, nullptr, HT, U32, HT, QZ_ENUM(QZ_DEMO_SCRIPT_DISPOUT_InputSrcType_e));
    cmd("QZ_DEMO_SCRIPT_DISPOUT_ConnectDisplay", QZ_DEMO_SCRIPT_DISPOUT_ConnectDisplay, nullptr, HT, U32, HT, U32);
    cmd("QZ_DEMO_SCRIPT_DISPOUT_ConnectWindow", QZ_DEMO_SCRIPT_DISPOUT_ConnectWindow, nullptr, HT, U32, HT, U32);
    cmd("QZ_DEMO_SCRIPT_DISPOUT_GetStatus", QZ_DEMO_SCRIPT_DISPOUT_GetStatus, nullptr, HT, U32);
    cmd("QZ_DEMO_SCRIPT_DISPOUT_EnableMute", QZ_DEMO_SCRIPT_DISPOUT_EnableMute, nullptr, HT, U32, U32);
    cmd("QZ_DEMO_SCRIPT_DISPOUT_DisableMute", QZ_DEMO_SCRIPT_DISPOUT_DisableMute, nullptr, HT, U32, U32);
    cmd("QZ_DEMO_SCRIPT_DISPOUT_PowerOn", QZ_DEMO_SCRIPT_DISPOUT_PowerOn, nullptr, HT, U32);
    cmd("QZ_DEMO_SCRIPT_DISPOUT_PowerOff", QZ_DEMO_SCRIPT_DISPOUT_PowerOff, nullptr, HT, U32);
    cmd("QZ_DEMO_SCRIPT_DISPOUT_DupHandle", QZ_DEMO_SCRIPT_DISPOUT_DupHandle, nullptr, U32, BOOL);
    cmd("QZ_DEMO_SCRIPT_DISPOUT_GetHandle", QZ_DEMO_SCRIPT_DISPOUT_GetHandle, nullptr, QZ_ENUM(QZ_DISPOUT_DeviceType_e), U32, U32);
    cmd("QZ_DEMO_SCRIPT_DISPOUT_DumpInfo", QZ_DEMO_SCRIPT_DISPOUT_DumpInfo, nullptr, BOOL);
    cmd("QZ_DEMO_SCRIPT_DISPOUT_SetDebugLevel", QZ_DEMO_SCRIPT_DISPOUT_SetDebugLevel, nullptr, LV);
    cmd("QZ_DEMO_SCRIPT_DISPOUT_SetDemoDebugLevel", QZ_DEMO_SCRIPT_DISPOUT_SetDemoDebugLevel, nullptr, DLV);

    // The frame-rate-converter kit.
    const auto timing = QZ_ENUM(QZ_DISPOUT_TimingType_e);
    // One descriptor serves both arguments, so they offer the same timings. The third cmd
    // argument, null in the groups above, carries help text here; the tab and newline around each
    // line keep the printed lines indented and apart.
    cmd("Kit_dispout_frc_timing", dispout_kit::frc_timing, "\tset dispout frc timing type.\n\tchange frc timing manual.\n\tinput a timing value, see QZ_DISPOUT_TimingType_e.\n", timing, timing);
    cmd("Kit_dispout_frc_3dformat", dispout_kit::frc_3dformat, "\tset dispout frc 3d format.\n\tchange frc 3d fromat manual.\n\tinput a 3d format, see EN_DEVICE_DISPOUT_3DFORMAT.\n", QZ_ENUM(EN_DEVICE_DISPOUT_3DFORMAT));
    cmd("Kit_dispout_frc_memc", dispout_kit::frc_memc, "\tset dispout frc memc level.\n\tchange frc memc level manual.\n\tinput a memc level, see EN_DEVICE_DISPOUT_FrcMfcLevel_e.\n", QZ_ENUM(EN_DEVICE_DISPOUT_FrcMfcLevel_e));
    cmd("Kit_dispout_frc_bexa_unlock_bridge", dispout_kit::frc_unlock_bridge, "\tunlock bexa bridge.\n");
    // Four bytes entered one by one, byte0 first. The bounds 0 and 255 are the full range of an
    // unsigned char, so a value within them is not cut by the conversion.
    cmd("Kit_dispout_frc_send_bexa", dispout_kit::frc_send_bexa, "\tsend bexa command tool.\n\tinput 4 byte, a register value.\n", demo_type<unsigned char>("byte0", 0, 255, 1, false), demo_type<unsigned char>("byte1", 0, 255, 1, false), demo_type<unsigned char>("byte2", 0, 255, 1, false), demo_type<unsigned char>("byte3", 0, 255, 1, false));
    // The id is sixteen bits wide, hence the bound 65535, while the five arguments stop at 255. To
    // widen one, change its type, its bound and the function parameter together: an unsigned char
    // would turn 300 into 44.
    cmd("Kit_dispout_frc_send_pelk", dispout_kit::frc_send_pelk, "\tsend pelk command tool.\n\tinput a command id, with 5 argument.\n", demo_type<unsigned short>("Command Id", 0, 65535, 1, false), demo_type<unsigned char>("arg0", 0, 255, 1, false), demo_type<unsigned char>("arg1", 0, 255, 1, false), demo_type<unsigned char>("arg2", 0, 255, 1, false), demo_type<unsigned char>("arg3", 0, 255, 1, false), demo_type<unsigned char>("arg4", 0, 255, 1, false));
    // Has the same empty argument list as frc_enable below. The name is just a string with no tie
    // to the function beside it, so move name, function and help text together.
    cmd("Kit_dispout_frc_disable", dispout_kit::frc_disable, "\tdisable dispout all action, read and write\n");
    cmd("Kit_dispout_frc_enable", dispout_kit::frc_enable, "\tenable dispout all action, read and write\n");
    // The file pattern wants MERGE in the name and .bin at the end: pelk_MERGE_2.bin fits,
    // pelk_2.bin does not. The command name lacks the frc_ that the function name has.
    cmd("Kit_dispout_pelk_updatefirmware", dispout_kit::frc_pelk_updatefirmware, "\tpelk update firmware\n", demo_filepath("pelk MERGE.bin file.", "*MERGE*.bin"));
}

} // namespace demo_symbols
