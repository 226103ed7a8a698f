// Display windows: the manual display commands and the display console commands.
#include "catalogue.h"
#include "display/qz_demo_display_manual.h"
#include "display/qz_demo_display_script.h"

namespace demo_symbols {

// Adds the display commands to the shared command table in two blocks, manual commands first and
// console commands second. Each row ties a typed command name to a function, whose signature the
// cmd template deduces, and lists its argument descriptors by hand in argument order, so a changed
// signature means changing the row too. The rows run top to bottom and extend the table's
// insertion order; build() records that stretch as the display family, so row order is the order
// the family list reports. No row carries help text or is wrapped in asking(). The once-only guard
// is in demo_cmd_catalogue_init(), not here.
void register_display() {
    using namespace kinds;
    // HT is built once and shared by the console rows below. It follows the leading U32 arguments:
    // one U32 in rows such as Close, two in the rows that also address a window.
    const auto HT = QZ_ENUM(QZ_DEMO_SCRIPT_HandleType_e);
    // PF, where a row has it, is the last descriptor. Keep it there when adding a value to such a
    // row: new values go between HT and PF.
    const auto PF = QZ_ENUM(QZ_DEMO_SCRIPT_ParamFromType_e);
    // Used by a single row, SetDemoDebugLevel near the end; the other console debug command takes
    // LV instead.
    const auto DLV = QZ_ENUM(QZ_DEMO_DBG_LEVEL_e);
    // Manual display commands on the manual environment's handles.
    cmd("QZ_DISPLAY_SetDebuglevel", MANUAL_QZ_DEMO_DISPLAY_SetDebugLevel, nullptr, U8);
    // Seven descriptors, four STR and then three U32. They are matched by position, so swapping
    // two of the same kind would still look right here while changing what the function receives.
    cmd("QZ_DISPLAY_SetVideoPara", MANUAL_QZ_DISPLAY_SetVideoPara, nullptr, STR, STR, STR, STR, U32, U32, U32);
    // Also seven descriptors, but of mixed widths: two U8, one STR, then four U16.
    cmd("QZ_DISPLAY_InstallEnv", MANUAL_QZ_DISPLAY_InstallEnv, nullptr, U8, U8, STR, U16, U16, U16, U16);
    // Takes just two U8, the same kinds that open the InstallEnv row.
    cmd("QZ_DISPLAY_UninstallEnv", MANUAL_QZ_DISPLAY_UninstallEnv, nullptr, U8, U8);
    cmd("QZ_DISPLAY_GetCaps", MANUAL_QZ_DEMO_DISPLAY_GetCaps, nullptr, U8);
    cmd("QZ_DISPLAY_GetDisphandle", MANUAL_QZ_DEMO_DISPLAY_GetDisplayHandle, nullptr, U8);
    // From here to the end of the manual block every row starts with STR, whereas GetCaps and
    // GetDisphandle above take a lone U8.
    cmd("QZ_DISPLAY_GetWinhandle", MANUAL_QZ_DEMO_DISPLAY_GetWindowhandle, nullptr, STR, U8);
    cmd("QZ_DISPLAY_DupDisphandle", MANUAL_QZ_DEMO_DISPLAY_DupDisplayhandle, nullptr, STR);
    cmd("QZ_DISPLAY_DupWinhandle", MANUAL_QZ_DEMO_DISPLAY_DupWindowhandle, nullptr, STR, U8);
    // One STR and six U32, seven in all. The console counterpart, SetWindowPictureMode, describes
    // its mode with an enum and five U32 instead.
    cmd("QZ_DISPLAY_SetPictureMode", MANUAL_QZ_DEMO_DISPLAY_SetPictureMode, nullptr, STR, U32, U32, U32, U32, U32, U32);
    cmd("QZ_DISPLAY_SetDisplayColor", MANUAL_QZ_DEMO_DISPLAY_SetDisplayColor, nullptr, STR, U32, U32, U32);
    cmd("QZ_DISPLAY_SetWindowAlpha", MANUAL_QZ_DEMO_DISPLAY_SetWindowAlpha, nullptr, STR, U32);
    cmd("QZ_DISPLAY_SetWindowZOrder", MANUAL_QZ_DEMO_DISPLAY_SetWindowZOrder, nullptr, STR, U32);
    cmd("QZ_DISPLAY_EnableWindow", MANUAL_QZ_DEMO_DISPLAY_EnableWindow, nullptr, STR);
    cmd("QZ_DISPLAY_DisabelWindow", MANUAL_QZ_DEMO_DISPLAY_DisabelWindow, nullptr, STR);
    // Enable and disable both take the extra U32 for muting. Other pairs differ: EnableXVYCC has a
    // U8 that DisableXVYCC lacks.
    cmd("QZ_DISPLAY_EnableMute", MANUAL_QZ_DEMO_DISPLAY_EnableMute, nullptr, STR, U32);
    cmd("QZ_DISPLAY_DisableMute", MANUAL_QZ_DEMO_DISPLAY_DisableMute, nullptr, STR, U32);
    cmd("QZ_DISPLAY_MuteColor", MANUAL_QZ_DEMO_DISPLAY_MuteColor, nullptr, STR);
    // Four U16 follow the STR, for input and output rectangles alike. ApplyWindowRect is a
    // separate command that takes no rectangle values.
    cmd("QZ_DISPLAY_UpdateWinInputRect", MANUAL_QZ_DEMO_DISPLAY_UpdateWindowInputRect, nullptr, STR, U16, U16, U16, U16);
    cmd("QZ_DISPLAY_UpdateWinOutputRect", MANUAL_QZ_DEMO_DISPLAY_UpdateWindowOutputRect, nullptr, STR, U16, U16, U16, U16);
    cmd("QZ_DISPLAY_ApplyWindowRect", MANUAL_QZ_DEMO_DISPLAY_ApplyWindowRect, nullptr, STR);
    cmd("QZ_DISPLAY_MoveWindow", MANUAL_QZ_DEMO_DISPLAY_MoveWindow, nullptr, STR);
    cmd("QZ_DISPLAY_EnableXVYCC", MANUAL_QZ_DEMO_DISPLAY_EnableXVYCC, nullptr, STR, U8);
    cmd("QZ_DISPLAY_DisableXVYCC", MANUAL_QZ_DEMO_DISPLAY_DisableXVYCC, nullptr, STR);
    // This row and the _STB row have identical descriptors, so only the command name selects which
    // of the two functions runs.
    cmd("QZ_DISPLAY_SetAspectRatio", MANUAL_QZ_DEMO_DISPLAY_SetAspectRatio, nullptr, STR);
    cmd("QZ_DISPLAY_SetAspectRatio_STB", MANUAL_QZ_DEMO_DISPLAY_SetAspectRatio_STB, nullptr, STR);
    cmd("QZ_DISPLAY_FreezeWindow", MANUAL_QZ_DEMO_DISPLAY_FreezeWindow, nullptr, STR);
    cmd("QZ_DISPLAY_UnFreezeWindow", MANUAL_QZ_DEMO_DISPLAY_UnFreezeWindow, nullptr, STR);
    cmd("QZ_DISPLAY_EnableFilmMode", MANUAL_QZ_DEMO_DISPLAY_EnableFilmMode, nullptr, STR);
    cmd("QZ_DISPLAY_DisableFilmMode", MANUAL_QZ_DEMO_DISPLAY_DisableFilmMode, nullptr, STR);
    cmd("QZ_DISPLAY_SetMPEGNR", MANUAL_QZ_DEMO_DISPLAY_SetMPEGNR, nullptr, STR, U8, U8);
    cmd("QZ_DISPLAY_SetNR", MANUAL_QZ_DEMO_DISPLAY_SetNR, nullptr, STR, U8, U8);
    cmd("QZ_DISPLAY_SetColorTemperature", MANUAL_QZ_DEMO_DISPLAY_SetColorTemperature, nullptr, STR, U32, U32, U32, U32,
        U32, U32);
    cmd("QZ_DISPLAY_SetDemoMode", MANUAL_QZ_DEMO_DISPLAY_SetDemoMode, nullptr, STR, U8, U16, U16, U16, U16);
    cmd("QZ_DISPLAY_SetGAMMA", MANUAL_QZ_DEMO_DISPLAY_SetGAMMA, nullptr, STR, U8);
    cmd("QZ_DISPLAY_SetAttr", MANUAL_QZ_DEMO_DISPLAY_SetAttr, nullptr, STR, U8, U32);
    cmd("QZ_DISPLAY_SetPixelShift", MANUAL_QZ_DEMO_DISPLAY_SetPixelShift, nullptr, STR, U32, U32);
    cmd("QZ_DISPLAY_EnableGameMode", MANUAL_QZ_DEMO_DISPLAY_EnableGameMode, nullptr, STR);
    cmd("QZ_DISPLAY_DisableGameMode", MANUAL_QZ_DEMO_DISPLAY_DisableGameMode, nullptr, STR);
    cmd("QZ_DISPLAY_GetLumaHistogram", MANUAL_QZ_DEMO_DISPLAY_GetLumaHistogram, nullptr, STR);
    // The short command names SetDCM and SetDCC map to functions with longer names,
    // SetDynamicContrastMode and SetDynamicContrastCurve; search for both forms when tracing a
    // command.
    cmd("QZ_DISPLAY_SetDCM", MANUAL_QZ_DEMO_DISPLAY_SetDynamicContrastMode, nullptr, STR, U8);
    cmd("QZ_DISPLAY_SetDCC", MANUAL_QZ_DEMO_DISPLAY_SetDynamicContrastCurve, nullptr, STR);
    // Eight descriptors: STR, U8, five U16 and a closing U32. The widths change near the end, so
    // count them when editing the wrapped line.
    cmd("QZ_DISPLAY_SetPixelreportwin", MANUAL_QZ_DEMO_DISPLAY_SetPixelReportWindow, nullptr, STR, U8, U16, U16, U16, U16,
        U16, U32);
    // The callback functions have no DISPLAY_ part after MANUAL_QZ_DEMO_, unlike most of this
    // block, although the command names keep it.
    cmd("QZ_DISPLAY_RegisterDisplayCallback", MANUAL_QZ_DEMO_RegisterDisplayCallback, nullptr, STR);
    cmd("QZ_DISPLAY_UnRegisterDisplayCallback", MANUAL_QZ_DEMO_UnRegisterDisplayCallback, nullptr, STR);
    cmd("QZ_DISPLAY_SetOutputTiming", MANUAL_QZ_DEMO_DISPLAY_SetOutputTiming, nullptr, STR, U32);
    cmd("QZ_DISPLAY_SetStb4K2K", MANUAL_QZ_DEMO_DISPLAY_SetStb4K2K, nullptr, STR, U32, U32);
    cmd("QZ_DISPLAY_SetInputColorRange", MANUAL_QZ_DEMO_DISPLAY_SetInputColorRange, nullptr, STR, U8);
    cmd("QZ_DISPLAY_UpdatePointToPoint", MANUAL_QZ_DEMO_DISPLAY_UpdatePointToPoint, nullptr, STR, U8);
    cmd("QZ_DISPLAY_UpdatePanorama", MANUAL_QZ_DEMO_DISPLAY_UpdatePanorama, nullptr, STR, U8);
    cmd("QZ_DISPLAY_TestPattern", MANUAL_QZ_DEMO_DISPLAY_GenerateTestPattern, nullptr, STR, U8, U8);
    // The one row in the manual block with exactly two STR arguments; the U8 comes after both.
    cmd("QZ_DISPLAY_VerifyWinTestPattern", MANUAL_QZ_DEMO_VerifyWinTestPattern, nullptr, STR, STR, U8);
    cmd("QZ_DISPLAY_SetHdrMetadata", MANUAL_QZ_DEMO_SetHdrMetadata, nullptr, STR, U8, U8, U8, U8);
    cmd("QZ_DISPLAY_SetHdrLevel", MANUAL_QZ_DEMO_SetHdrLevel, nullptr, STR, U8, U8);
    cmd("QZ_DISPLAY_GetHdrStatus", MANUAL_QZ_DEMO_GetHdrStatus, nullptr, STR);
    // Display console commands on the console's own handle tables.
    cmd("QZ_DEMO_SCRIPT_DISPLAY_Init", QZ_DEMO_SCRIPT_DISPLAY_Init, nullptr);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_DeInit", QZ_DEMO_SCRIPT_DISPLAY_DeInit, nullptr);
    // Open has no HT, while Close below does, so the two argument lists are not interchangeable.
    cmd("QZ_DEMO_SCRIPT_DISPLAY_Open", QZ_DEMO_SCRIPT_DISPLAY_Open, nullptr, U32, U8);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_Close", QZ_DEMO_SCRIPT_DISPLAY_Close, nullptr, U32, HT);
    // The usual window prefix is U32, U32, HT; here a U8 follows it, and CloseWindowHandle takes
    // the prefix alone.
    cmd("QZ_DEMO_SCRIPT_DISPLAY_OpenWindowHandle", QZ_DEMO_SCRIPT_DISPLAY_OpenWindowHandle, nullptr, U32, U32, HT, U8);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_CloseWindowHandle", QZ_DEMO_SCRIPT_DISPLAY_CloseWindowHandle, nullptr, U32, U32, HT);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_Dup", QZ_DEMO_SCRIPT_DISPLAY_Dup, nullptr, U32, U32, HT, BOOL);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_GetDisplayHandle", QZ_DEMO_SCRIPT_DISPLAY_GetDisplayHandle, nullptr, U32);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_GetWindowHandle", QZ_DEMO_SCRIPT_DISPLAY_GetWindowHandle, nullptr, U32, U32, HT);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_EnableWindow", QZ_DEMO_SCRIPT_DISPLAY_EnableWindow, nullptr, U32, U32, HT);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_DisableWindow", QZ_DEMO_SCRIPT_DISPLAY_DisableWindow, nullptr, U32, U32, HT);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_UpdateWindowInputRect", QZ_DEMO_SCRIPT_DISPLAY_UpdateWindowInputRect, nullptr, U32, U32,
        HT, U16, U16, U16, U16, PF);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_UpdateWindowOutputRect", QZ_DEMO_SCRIPT_DISPLAY_UpdateWindowOutputRect, nullptr, U32, U32,
        HT, U16, U16, U16, U16, PF);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_SetWindowMuteColor", QZ_DEMO_SCRIPT_DISPLAY_SetWindowMuteColor, nullptr, U32, U32, HT, U32,
        U32, U32, PF);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_EnableWindowMute", QZ_DEMO_SCRIPT_DISPLAY_EnableWindowMute, nullptr, U32, U32, HT, U32, PF);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_DisableWindowMute", QZ_DEMO_SCRIPT_DISPLAY_DisableWindowMute, nullptr, U32, U32, HT, U32, PF);
    // The two shift values are S32, so negative shifts can be described; the manual SetPixelShift
    // row uses U32 for both. There is just one U32 before HT, as this row has no window argument.
    cmd("QZ_DEMO_SCRIPT_DISPLAY_SetPixelShift", QZ_DEMO_SCRIPT_DISPLAY_SetPixelShift, nullptr, U32, HT, S32, S32, PF);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_ApplyWindowRect", QZ_DEMO_SCRIPT_DISPLAY_ApplyWindowRect, nullptr, U32, U32, HT, PF);
    // HT appears twice: once in the window prefix and once after the input source enum. Both uses
    // share one descriptor, and position alone tells them apart. DisconnectWindowInput needs only
    // the prefix.
    cmd("QZ_DEMO_SCRIPT_DISPLAY_ConnectWindowInput", QZ_DEMO_SCRIPT_DISPLAY_ConnectWindowInput, nullptr, U32, U32, HT,
        QZ_ENUM(QZ_DEMO_SCRIPT_DISPLAY_InputSrcType_e), HT);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_DisconnectWindowInput", QZ_DEMO_SCRIPT_DISPLAY_DisconnectWindowInput, nullptr, U32, U32, HT);
    // Ten descriptors: the three-part prefix, the mode enum, five U32 and PF.
    cmd("QZ_DEMO_SCRIPT_DISPLAY_SetWindowPictureMode", QZ_DEMO_SCRIPT_DISPLAY_SetWindowPictureMode, nullptr, U32, U32, HT,
        QZ_ENUM(QZ_DISPLAY_PictureMode_TYPE_e), U32, U32, U32, U32, U32, PF);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_SetWindowZOrder", QZ_DEMO_SCRIPT_DISPLAY_SetWindowZOrder, nullptr, U32, U32, HT, U32, PF);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_SetWindowAlpha", QZ_DEMO_SCRIPT_DISPLAY_SetWindowAlpha, nullptr, U32, U32, HT, U32, PF);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_SetDisplayColor", QZ_DEMO_SCRIPT_DISPLAY_SetDisplayColor, nullptr, U32, HT, U32, U32, U32, PF);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_SetColorMatrix", QZ_DEMO_SCRIPT_DISPLAY_SetColorMatrix, nullptr, U32, U32, HT, U32, PF);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_SetNR", QZ_DEMO_SCRIPT_DISPLAY_SetNR, nullptr, U32, U32, HT, BOOL, U8, PF);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_EnableGameMode", QZ_DEMO_SCRIPT_DISPLAY_EnableGameMode, nullptr, U32, U32, HT);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_DisableGameMode", QZ_DEMO_SCRIPT_DISPLAY_DisableGameMode, nullptr, U32, U32, HT);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_SetInputColorRange", QZ_DEMO_SCRIPT_DISPLAY_SetInputColorRange, nullptr, U32, U32, HT,
        QZ_ENUM(QZ_DISPLAY_COLORRANGE_e), PF);
    // The format enum and PF belong to enabling only; DisableXVYCC stops after the window prefix.
    cmd("QZ_DEMO_SCRIPT_DISPLAY_EnableXVYCC", QZ_DEMO_SCRIPT_DISPLAY_EnableXVYCC, nullptr, U32, U32, HT,
        QZ_ENUM(QZ_DISPLAY_XVYCC_FORMAT_e), PF);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_DisableXVYCC", QZ_DEMO_SCRIPT_DISPLAY_DisableXVYCC, nullptr, U32, U32, HT);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_SetDynamicContrastMode", QZ_DEMO_SCRIPT_DISPLAY_SetDynamicContrastMode, nullptr, U32, U32,
        HT, QZ_ENUM(QZ_DISPLAY_DYNAMIC_CONTRAST_TYPE_e), PF);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_SetDynamicContrastCurve", QZ_DEMO_SCRIPT_DISPLAY_SetDynamicContrastCurve, nullptr, U32, U32,
        HT, U32, PF);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_SetDebugLevel", QZ_DEMO_SCRIPT_DISPLAY_SetDebugLevel, nullptr, LV);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_SetMode", QZ_DEMO_SCRIPT_DISPLAY_SetMode, nullptr, U32, U32, HT, U32, PF);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_UpdatePointToPoint", QZ_DEMO_SCRIPT_DISPLAY_UpdatePointToPoint, nullptr, U32, U32, HT, BOOL,
        PF);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_UpdatePanorama", QZ_DEMO_SCRIPT_DISPLAY_UpdatePanorama, nullptr, U32, U32, HT, BOOL, PF);
    // A display-level row, so one U32 precedes HT. The timing is described by an enum here and by
    // a plain U32 in the manual block.
    cmd("QZ_DEMO_SCRIPT_DISPLAY_SetOutputTiming", QZ_DEMO_SCRIPT_DISPLAY_SetOutputTiming, nullptr, U32, HT,
        QZ_ENUM(QZ_DISPLAY_OutputTiming_e), PF);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_EnableFilmMode", QZ_DEMO_SCRIPT_DISPLAY_EnableFilmMode, nullptr, U32, U32, HT);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_DisableFilmMode", QZ_DEMO_SCRIPT_DISPLAY_DisableFilmMode, nullptr, U32, U32, HT);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_SetMPEGNR", QZ_DEMO_SCRIPT_DISPLAY_SetMPEGNR, nullptr, U32, U32, HT, BOOL, U8, PF);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_FreezeWindow", QZ_DEMO_SCRIPT_DISPLAY_FreezeWindow, nullptr, U32, U32, HT);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_UnFreezeWindow", QZ_DEMO_SCRIPT_DISPLAY_UnFreezeWindow, nullptr, U32, U32, HT);
    // Ten descriptors: the prefix, six U32 and PF. The manual row has the same six U32 after its
    // single STR.
    cmd("QZ_DEMO_SCRIPT_DISPLAY_SetWindowColorTemperature", QZ_DEMO_SCRIPT_DISPLAY_SetWindowColorTemperature, nullptr, U32,
        U32, HT, U32, U32, U32, U32, U32, U32, PF);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_SetDemoMode", QZ_DEMO_SCRIPT_DISPLAY_SetDemoMode, nullptr, U32, U32, HT, BOOL, U8, U16, U16,
        U16, U16, PF);
    // Eleven descriptors, in the order prefix, BOOL, U8, two different enums, three U16 and PF.
    // The manual SetGAMMA takes only STR and U8.
    cmd("QZ_DEMO_SCRIPT_DISPLAY_SetGAMMA", QZ_DEMO_SCRIPT_DISPLAY_SetGAMMA, nullptr, U32, U32, HT, BOOL, U8,
        QZ_ENUM(QZ_DISPLAY_GAMMA_ENTRY_TYPE_e), QZ_ENUM(QZ_DISPLAY_GAMMA_BIT_TYPE_e), U16, U16, U16, PF);
    // The four callback rows end in a U32 and have no PF. The display pair has one U32 before HT,
    // the window pair two.
    cmd("QZ_DEMO_SCRIPT_DISPLAY_RegisterDisplayCallback", QZ_DEMO_SCRIPT_DISPLAY_RegisterDisplayCallback, nullptr, U32, HT,
        U32);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_UnRegisterDisplayCallback", QZ_DEMO_SCRIPT_DISPLAY_UnRegisterDisplayCallback, nullptr, U32,
        HT, U32);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_RegisterWindowCallback", QZ_DEMO_SCRIPT_DISPLAY_RegisterWindowCallback, nullptr, U32, U32,
        HT, U32);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_UnRegisterWindowCallback", QZ_DEMO_SCRIPT_DISPLAY_UnRegisterWindowCallback, nullptr, U32,
        U32, HT, U32);
    // The longest list here, twelve descriptors: prefix, two BOOL, the colour stage enum, four
    // U16, a U32 and PF.
    cmd("QZ_DEMO_SCRIPT_DISPLAY_SetPixelReportWindow", QZ_DEMO_SCRIPT_DISPLAY_SetPixelReportWindow, nullptr, U32, U32, HT,
        BOOL, BOOL, QZ_ENUM(QZ_DISPLAY_COLOR_STAGE_e), U16, U16, U16, U16, U32, PF);
    // Ends with the pattern enum rather than PF, so do not assume that each row which sets
    // something also takes PF.
    cmd("QZ_DEMO_SCRIPT_DISPLAY_GenerateTestPattern", QZ_DEMO_SCRIPT_DISPLAY_GenerateTestPattern, nullptr, U32, U32, HT,
        BOOL, QZ_ENUM(QZ_DISPLAY_Test_Pattern_Mode_e));
    cmd("QZ_DEMO_SCRIPT_DISPLAY_SetPQGRuleStatus", QZ_DEMO_SCRIPT_DISPLAY_SetPQGRuleStatus, nullptr, U32, U32, HT, U16, U16);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_LumaReportWindow", QZ_DEMO_SCRIPT_DISPLAY_LumaReportWindow, nullptr, U32, U32, HT, U16, U16,
        U16, U16, PF);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_SetDemoDebugLevel", QZ_DEMO_SCRIPT_DISPLAY_SetDemoDebugLevel, nullptr, DLV);
    // Setting takes three U8 after the prefix and reading back takes one; neither has PF.
    cmd("QZ_DEMO_SCRIPT_DISPLAY_SetAdvancedColor", QZ_DEMO_SCRIPT_DISPLAY_SetAdvancedColor, nullptr, U32, U32, HT, U8, U8,
        U8);
    cmd("QZ_DEMO_SCRIPT_DISPLAY_GetAdvancedColor", QZ_DEMO_SCRIPT_DISPLAY_GetAdvancedColor, nullptr, U32, U32, HT, U8);
}

} // namespace demo_symbols
