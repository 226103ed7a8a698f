// Video decoding, encoding and capture: the decoder environment's flows, the flow commands,
// the decoder and monitor console commands, the capture and the encoder commands.
#include "catalogue.h"
#include "video/qz_demo_cap.h"
#include "video/qz_demo_photo.h"
#include "video/qz_demo_venc.h"
#include "video/qz_demo_video.h"
#include "video/qz_demo_video_flow.h"
#include "video/qz_demo_video_freeze.h"
#include "video/qz_demo_video_moduletest.h"
#include "video/qz_demo_video_script.h"

namespace demo_symbols {

// Builds the video part of the console's command catalogue. Each cmd call ties the name typed at
// the console to a C function, followed by a nullptr and one descriptor for each word the command
// takes, in the order the words are typed. The descriptors come from the shared kinds, from
// enumeration rows looked up by QZ_ENUM, or from a demo_type built on the spot where a text or
// range differs. Control enters through register_video, which adds the photo, decoder and monitor
// commands and then calls the two static functions for capture and encoder. Nothing is decoded or
// captured here; the functions are only registered.
void register_video();
// Declaring it static here gives it internal linkage, and the definition further down keeps that
// although it does not repeat the keyword.
static void register_capture();
static void register_encoder();

void register_video() {
    using namespace kinds;
    // These descriptors are built once and reused below, so that all commands taking a handle type
    // show the same hint and range. The row runs from 0 to 3 with an open top, so the words 0, 1
    // and 2 are accepted.
    const auto HT = QZ_ENUM(QZ_DEMO_SCRIPT_HandleType_e);
    // Its row is 0 to 2 with an open top, which leaves 0 and 1 as the choices.
    const auto PF = QZ_ENUM(QZ_DEMO_SCRIPT_ParamFromType_e);
    const auto DLV = QZ_ENUM(QZ_DEMO_DBG_LEVEL_e);
    const auto CODEC = QZ_ENUM(QZ_VIDEO_CodecType_e);
    const auto PATH = QZ_ENUM(QZ_VMON_Path_e);

    // PHOTO
    cmd("QZ_PHOTO_Init", QZ_DEMO_PHOTO_Init, nullptr);
    cmd("QZ_PHOTO_DeInit", QZ_DEMO_PHOTO_DeInit, nullptr);
    cmd("QZ_PHOTO_Decode", QZ_DEMO_PHOTO_Decode, nullptr);
    // The third and fourth words are signed, so negative values are within their range; the other
    // four start at 0.
    cmd("QZ_PHOTO_Display", QZ_DEMO_PHOTO_Display, nullptr, U32, U32, S32, S32, U32, U32);
    cmd("QZ_PHOTO_SetParam", QZ_DEMO_PHOTO_SetParam, nullptr, U32);
    cmd("QZ_PHOTO_Hide", QZ_DEMO_PHOTO_Hide, nullptr, U32);
    cmd("QZ_PHOTO_Show", QZ_DEMO_PHOTO_Show, nullptr, U32);

    // VIDEO: the flow commands
    cmd("QZ_VIDEO_Init", QZ_DEMO_VIDEO_Init, nullptr);
    cmd("QZ_VIDEO_DeInit", QZ_DEMO_VIDEO_DeInit, nullptr);
    // The commands take bytes where the flows take 32-bit paths: a thunk widens them.
    cmd("QZ_VIDEO_Open", +[](QZ_U8 p, QZ_U8 t) { return QZ_DEMO_VIDEO_Open(p, t); }, nullptr, U8, U8);
    // The unary plus turns the captureless lambda into a plain function pointer, the same form of
    // argument as the named functions in the other calls. The lambda's parameter list has to stay
    // in step with the descriptors: one QZ_U8 here, one U8.
    cmd("QZ_VIDEO_DupHandle", +[](QZ_U8 p) { return QZ_DEMO_VIDEO_DupHandle(p); }, nullptr, U8);
    cmd("QZ_VIDEO_Close", +[](QZ_U8 p) { return QZ_DEMO_VIDEO_Close(p); }, nullptr, U8);
    cmd("QZ_VIDEO_SwitchDec", +[](QZ_U8 p) { return QZ_DEMO_VIDEO_SwitchDecoder(p); }, nullptr, U8);
    cmd("QZ_VIDEO_AutoCh", QZ_DEMO_VIDEO_AutoZappingInSameFreq, nullptr, U32, U32);
    cmd("QZ_VIDEO_RegCallback", QZ_DEMO_VIDEO_RegisterCallback, nullptr, U32);
    // The command takes one word that the flow has no use for.
    cmd("QZ_VIDEO_UnRegCallback", +[](QZ_U32) { return QZ_DEMO_VIDEO_UnRegisterCallback(); }, nullptr, U32);
    cmd("QZ_VIDEO_SetStartMode", QZ_DEMO_VIDEO_SetStartMode, nullptr, U32);
    cmd("QZ_VIDEO_Start", QZ_DEMO_VIDEO_Start, nullptr, U32, U32, U32);
    cmd("QZ_VIDEO_Stop", QZ_DEMO_VIDEO_Stop, nullptr);
    cmd("QZ_VIDEO_Pause", QZ_DEMO_VIDEO_Pause, nullptr);
    cmd("QZ_VIDEO_Resume", QZ_DEMO_VIDEO_Resume, nullptr);
    // The word is a U8, so values above 1 are within its range, whereas the handle-table command
    // for the same job declares a BOOL and stops at 1.
    cmd("QZ_VIDEO_FreezeDisp", QZ_DEMO_VIDEO_FreezeDisp, nullptr, U8);
    cmd("QZ_VIDEO_GetDecInfo", QZ_DEMO_VIDEO_GetDecInfo, nullptr);
    cmd("QZ_VIDEO_GetCaps", QZ_DEMO_VIDEO_GetCaps, nullptr);
    cmd("QZ_VIDEO_DropErrFrame", QZ_DEMO_VIDEO_DropErrFrame, nullptr, U8);
    cmd("QZ_VIDEO_PlayIFrame", QZ_DEMO_VIDEO_PlayIFrame, nullptr, U8);
    cmd("QZ_VIDEO_StopIFrame", QZ_DEMO_VIDEO_StopIFrame, nullptr);
    cmd("QZ_VIDEO_MuteType", QZ_DEMO_VIDEO_SetMuteType, nullptr, U8);
    cmd("QZ_VIDEO_DispMode", QZ_DEMO_VIDEO_SetDispMode, nullptr, U8);
    cmd("QZ_VIDEO_SetAVSyncTimeout", QZ_DEMO_VIDEO_SetAVSyncTimeout, nullptr, U32);
    cmd("QZ_VIDEO_SetFIFOCtrl", QZ_DEMO_VIDEO_SetFIFOCtrl, nullptr, U32);
    // Speed is a bare number here. QZ_DEMO_SCRIPT_VIDEO_SetSpeed below takes the enumeration
    // instead, with its range of 0 to 10 inclusive.
    cmd("QZ_VIDEO_SetSpeed", QZ_DEMO_VIDEO_SetSpeed, nullptr, U32);
    cmd("QZ_VIDEO_SetTrickMode", QZ_DEMO_VIDEO_SetTrickMode, nullptr, U32);
    cmd("QZ_VIDEO_AVSyncInfo", QZ_DEMO_VIDEO_AVSyncInfo, nullptr, U8, U8);
    cmd("QZ_VIDEO_DebugLevel", QZ_DEMO_VIDEO_DebugLevel, nullptr, U8);
    cmd("QZ_VIDEO_GetAVSyncTimeout", QZ_DEMO_VIDEO_GetAVSyncTimeout, nullptr);
    cmd("QZ_VIDEO_GetMuteType", QZ_DEMO_VIDEO_GetMuteType, nullptr);
    cmd("QZ_VIDEO_GetDispMode", QZ_DEMO_VIDEO_GetDispMode, nullptr);
    cmd("QZ_VIDEO_EnableFastZap", QZ_DEMO_VIDEO_EnableFastZap, nullptr, U32);
    cmd("QZ_VIDEO_Help", QZ_DEMO_VIDEO_Help, nullptr);
    // Eleven words: four texts, then seven numbers. The first eight have the same kinds in the
    // same order as those of QZ_ModuleTest_VIDEO_InstallEnv below.
    cmd("QZ_DEMO_VIDEO_TestFreezeImage", QZ_DEMO_VIDEO_TestFreezeImage, nullptr, STR, STR, STR, STR, U32, U32, U32, U32,
        U32, U32, U32);
    cmd("QZ_ModuleTest_VIDEO_InstallEnv", QZ_ModuleTest_VIDEO_InstallEnv, nullptr, STR, STR, STR, STR, U32, U32, U32, U32);
    cmd("QZ_ModuleTest_VIDEO_UninstallEnv", QZ_ModuleTest_VIDEO_UninstallEnv, nullptr);

    // VIDEO: the console commands on the handle tables
    cmd("QZ_DEMO_SCRIPT_VIDEO_Init", QZ_DEMO_SCRIPT_VIDEO_Init, nullptr);
    cmd("QZ_DEMO_SCRIPT_VIDEO_DeInit", QZ_DEMO_SCRIPT_VIDEO_DeInit, nullptr);
    cmd("QZ_DEMO_SCRIPT_VIDEO_Open", QZ_DEMO_SCRIPT_VIDEO_Open, nullptr, U8, QZ_ENUM(QZ_VIDEO_StreamType_e), BOOL, BOOL);
    cmd("QZ_DEMO_SCRIPT_VIDEO_Close", QZ_DEMO_SCRIPT_VIDEO_Close, nullptr, U8, HT);
    // Two U8 words appear here: the first goes with the handle type that follows it, and the
    // second stands after that pair, before the flag.
    cmd("QZ_DEMO_SCRIPT_VIDEO_DupHandle", QZ_DEMO_SCRIPT_VIDEO_DupHandle, nullptr, U8, HT, U8, BOOL);
    cmd("QZ_DEMO_SCRIPT_VIDEO_GetHandle", QZ_DEMO_SCRIPT_VIDEO_GetHandle, nullptr, U8);
    // The codec comes before the parameter source here, but after it in PlayIFrame and
    // SetCodecParam. Words are matched by position, so keep each list in the order of its
    // function's parameters.
    cmd("QZ_DEMO_SCRIPT_VIDEO_Start", QZ_DEMO_SCRIPT_VIDEO_Start, nullptr, U8, HT, CODEC, PF);
    cmd("QZ_DEMO_SCRIPT_VIDEO_Stop", QZ_DEMO_SCRIPT_VIDEO_Stop, nullptr, U8, HT);
    cmd("QZ_DEMO_SCRIPT_VIDEO_Pause", QZ_DEMO_SCRIPT_VIDEO_Pause, nullptr, U8, HT);
    cmd("QZ_DEMO_SCRIPT_VIDEO_Resume", QZ_DEMO_SCRIPT_VIDEO_Resume, nullptr, U8, HT);
    cmd("QZ_DEMO_SCRIPT_VIDEO_FreezeDisp", QZ_DEMO_SCRIPT_VIDEO_FreezeDisp, nullptr, U8, HT, BOOL, PF);
    // The last descriptor is written out in place with the same five values as kinds::S8. A change
    // to the shared S8 would therefore not reach this command.
    cmd("QZ_DEMO_SCRIPT_VIDEO_PlayIFrame", QZ_DEMO_SCRIPT_VIDEO_PlayIFrame, nullptr, U8, HT, PF, CODEC,
        demo_type<signed char>{"QZ_S8.", -128, 127, 1, false});
    cmd("QZ_DEMO_SCRIPT_VIDEO_StopIFrame", QZ_DEMO_SCRIPT_VIDEO_StopIFrame, nullptr, U8, HT);
    cmd("QZ_DEMO_SCRIPT_VIDEO_RegisterCallback", QZ_DEMO_SCRIPT_VIDEO_RegisterCallback, nullptr, U8, HT, U32);
    cmd("QZ_DEMO_SCRIPT_VIDEO_UnRegisterCallback", QZ_DEMO_SCRIPT_VIDEO_UnRegisterCallback, nullptr, U8, HT, U32);
    // LV is closed at the top, so QZ_DBG_LEVEL_ALL itself is accepted. The demo level on the next
    // command has a row of 0 to 6 with an open top, which ends at 5.
    cmd("QZ_DEMO_SCRIPT_VIDEO_SetDebugLevel", QZ_DEMO_SCRIPT_VIDEO_SetDebugLevel, nullptr, LV);
    cmd("QZ_DEMO_SCRIPT_VIDEO_SetDemoDebugLevel", QZ_DEMO_SCRIPT_VIDEO_SetDemoDebugLevel, nullptr, DLV);
    // Ten words in all: the target pair, the parameter source, the codec, two 16-bit numbers and
    // four 32-bit ones. The 16-bit kinds keep larger numbers out of the narrower parameters.
    cmd("QZ_DEMO_SCRIPT_VIDEO_SetCodecParam", QZ_DEMO_SCRIPT_VIDEO_SetCodecParam, nullptr, U8, HT, PF, CODEC, U16, U16,
        U32, U32, U32, U32);
    cmd("QZ_DEMO_SCRIPT_VIDEO_SetTrickMode", QZ_DEMO_SCRIPT_VIDEO_SetTrickMode, nullptr, U8, HT,
        QZ_ENUM(QZ_VIDEO_TrickDec_e), PF);
    cmd("QZ_DEMO_SCRIPT_VIDEO_SetSpeed", QZ_DEMO_SCRIPT_VIDEO_SetSpeed, nullptr, U8, HT, QZ_ENUM(QZ_VIDEO_Speed_e), PF);
    // The stage row is 0 to 3 and closed, so all four values are accepted, unlike the handle type,
    // whose equal bounds leave out 3.
    cmd("QZ_DEMO_SCRIPT_VIDEO_Clear", QZ_DEMO_SCRIPT_VIDEO_Clear, nullptr, U8, HT, QZ_ENUM(QZ_VIDEO_VdecStage_e), U16, U8,
        PF);
    cmd("QZ_DEMO_SCRIPT_VIDEO_GetTrickMode", QZ_DEMO_SCRIPT_VIDEO_GetTrickMode, nullptr, U8, HT);
    // The flush type starts at 1, so 0 is outside the range; only 1 and 2 are accepted.
    cmd("QZ_DEMO_SCRIPT_VIDEO_Flush", QZ_DEMO_SCRIPT_VIDEO_Flush, nullptr, U8, HT, QZ_ENUM(QZ_VIDEO_FlushType_e), PF);
    // Shares the flush type enumeration with Flush, so a change to that row alters the accepted
    // words of both commands.
    cmd("QZ_DEMO_SCRIPT_VIDEO_SetEndOfStream", QZ_DEMO_SCRIPT_VIDEO_SetEndOfStream, nullptr, U8, HT,
        QZ_ENUM(QZ_VIDEO_FlushType_e), PF);
    cmd("QZ_DEMO_SCRIPT_VIDEO_IsPlayDone", QZ_DEMO_SCRIPT_VIDEO_IsPlayDone, nullptr, U8, HT);
    cmd("QZ_DEMO_SCRIPT_VIDEO_GetDecQVacancy", QZ_DEMO_SCRIPT_VIDEO_GetDecQVacancy, nullptr, U8, HT);
    cmd("QZ_DEMO_SCRIPT_VIDEO_StepDisp", QZ_DEMO_SCRIPT_VIDEO_StepDisp, nullptr, U8, HT);

    // VMON
    cmd("QZ_DEMO_SCRIPT_VMON_Init", QZ_DEMO_SCRIPT_VMON_Init, nullptr);
    cmd("QZ_DEMO_SCRIPT_VMON_DeInit", QZ_DEMO_SCRIPT_VMON_DeInit, nullptr);
    // Monitor commands name their path with an enumeration rather than a U8. The row is 0 to 2
    // with an open top, so only 0 and 1 pass, where the decoder's U8 spans a whole byte.
    cmd("QZ_DEMO_SCRIPT_VMON_Open", QZ_DEMO_SCRIPT_VMON_Open, nullptr, PATH);
    cmd("QZ_DEMO_SCRIPT_VMON_Close", QZ_DEMO_SCRIPT_VMON_Close, nullptr, PATH, HT);
    cmd("QZ_DEMO_SCRIPT_VMON_DupHandle", QZ_DEMO_SCRIPT_VMON_DupHandle, nullptr, PATH, HT, PATH, BOOL);
    cmd("QZ_DEMO_SCRIPT_VMON_GetHandle", QZ_DEMO_SCRIPT_VMON_GetHandle, nullptr, PATH);
    cmd("QZ_DEMO_SCRIPT_VMON_Start", QZ_DEMO_SCRIPT_VMON_Start, nullptr, PATH, HT);
    cmd("QZ_DEMO_SCRIPT_VMON_Stop", QZ_DEMO_SCRIPT_VMON_Stop, nullptr, PATH, HT);
    cmd("QZ_DEMO_SCRIPT_VMON_RegisterCallback", QZ_DEMO_SCRIPT_VMON_RegisterCallback, nullptr, PATH, HT, U32);
    cmd("QZ_DEMO_SCRIPT_VMON_UnRegisterCallback", QZ_DEMO_SCRIPT_VMON_UnRegisterCallback, nullptr, PATH, HT, U32);
    cmd("QZ_DEMO_SCRIPT_VMON_EnableFastZap", QZ_DEMO_SCRIPT_VMON_EnableFastZap, nullptr, PATH, HT, BOOL);
    // The signal runs from 1 to 4 inclusive; 0 is not a choice, either here or in the clearing
    // command.
    cmd("QZ_DEMO_SCRIPT_VMON_SendFastZapSignal", QZ_DEMO_SCRIPT_VMON_SendFastZapSignal, nullptr, PATH, HT,
        QZ_ENUM(QZ_VMON_FastZapSignal_e));
    cmd("QZ_DEMO_SCRIPT_VMON_ClearFastZapSignal", QZ_DEMO_SCRIPT_VMON_ClearFastZapSignal, nullptr, PATH, HT,
        QZ_ENUM(QZ_VMON_FastZapSignal_e));
    cmd("QZ_DEMO_SCRIPT_VMON_SetDebugLevel", QZ_DEMO_SCRIPT_VMON_SetDebugLevel, nullptr, LV);
    // The value is a plain U32 whatever parameter type is chosen, so the descriptors cannot tell
    // whether it suits that type.
    cmd("QZ_DEMO_SCRIPT_VMON_SetAttr", QZ_DEMO_SCRIPT_VMON_SetAttr, nullptr, PATH, HT, QZ_ENUM(QZ_VMON_ParamType_e), U32);

    // Both functions are static and called from nowhere else, so without these two calls the
    // capture and encoder commands would be absent from the catalogue.
    register_capture();
    register_encoder();
}

// CAP: the module test's commands and the console commands on the capture tables.
void register_capture() {
    using namespace kinds;
    // The descriptors of register_video are locals of that function, so the ones needed here are
    // made again from the same table rows.
    const auto HT = QZ_ENUM(QZ_DEMO_SCRIPT_HandleType_e);
    const auto FMT = QZ_ENUM(EN_CAP_MEM_FORMAT_e);
    // The capture console takes API levels 0 to 3 only, and its level hints have no full stop.
    const demo_type<QZ_DBG_LEVEL_e> CAPLV{"QZ_DBG_LEVEL_e", QZ_DBG_LEVEL_NONE, QZ_DBG_LEVEL_ALL,
                                          static_cast<QZ_DBG_LEVEL_e>(1), false};
    // This one is closed at the top, unlike CAPLV, so E_QZ_DEMO_DBG_LEVEL_HANDLE_DUMP itself is
    // accepted. It is built by hand because the shared row has a full stop in its text and an open
    // top.
    const demo_type<QZ_DEMO_DBG_LEVEL_e> CAPDLV{"QZ_DEMO_DBG_LEVEL_e", E_QZ_DEMO_DBG_LEVEL_NONE,
                                                E_QZ_DEMO_DBG_LEVEL_HANDLE_DUMP, static_cast<QZ_DEMO_DBG_LEVEL_e>(1),
                                                true};
    cmd("QZ_CAP_InstallEnv", QZ_ModuleTest_Cap_InstallEnv, nullptr, U8, U8, STR);
    cmd("QZ_CAP_UninstallEnv", QZ_ModuleTest_Cap_UninstallEnv, nullptr);
    cmd("QZ_CAP_Start", QZ_ModuleTest_Cap_Start, nullptr, U16, FMT, U16, U16);
    cmd("QZ_CAP_Stop", QZ_ModuleTest_Cap_Stop, nullptr);
    cmd("QZ_DEMO_SCRIPT_CAP_Init", QZ_DEMO_SCRIPT_CAP_Init, nullptr);
    cmd("QZ_DEMO_SCRIPT_CAP_DeInit", QZ_DEMO_SCRIPT_CAP_DeInit, nullptr);
    cmd("QZ_DEMO_SCRIPT_CAP_Open", QZ_DEMO_SCRIPT_CAP_Open, nullptr, U8, STR, U16, U16, U16, FMT);
    // On the capture tables the handle type comes first and the U8 second, the reverse of the
    // decoder commands. Copying a line from one family to the other needs these two swapped.
    cmd("QZ_DEMO_SCRIPT_CAP_Close", QZ_DEMO_SCRIPT_CAP_Close, nullptr, HT, U8);
    // The handle type appears twice: the first belongs with the U8 after it, and the last word is
    // a separate choice. ConnectWindow has the same shape with one more U32 before that last word.
    cmd("QZ_DEMO_SCRIPT_CAP_ConnectDisplay", QZ_DEMO_SCRIPT_CAP_ConnectDisplay, nullptr, HT, U8, BOOL, U32, HT);
    cmd("QZ_DEMO_SCRIPT_CAP_ConnectWindow", QZ_DEMO_SCRIPT_CAP_ConnectWindow, nullptr, HT, U8, BOOL, U32, U32, HT);
    cmd("QZ_DEMO_SCRIPT_CAP_RegisterCallback", QZ_DEMO_SCRIPT_CAP_RegisterCallback, nullptr, HT, U8);
    cmd("QZ_DEMO_SCRIPT_CAP_UnRegisterCallback", QZ_DEMO_SCRIPT_CAP_UnRegisterCallback, nullptr, HT, U8);
    cmd("QZ_DEMO_SCRIPT_CAP_Start", QZ_DEMO_SCRIPT_CAP_Start, nullptr, HT, U8);
    cmd("QZ_DEMO_SCRIPT_CAP_Stop", QZ_DEMO_SCRIPT_CAP_Stop, nullptr, HT, U8);
    cmd("QZ_DEMO_SCRIPT_CAP_ProcessDone", QZ_DEMO_SCRIPT_CAP_ProcessDone, nullptr, HT, U8, U16);
    cmd("QZ_DEMO_SCRIPT_CAP_GetCaps", QZ_DEMO_SCRIPT_CAP_GetCaps, nullptr, HT, U8);
    cmd("QZ_DEMO_SCRIPT_CAP_GetHandle", QZ_DEMO_SCRIPT_CAP_GetHandle, nullptr, U8);
    // Takes only a U8 and a flag, with no handle type, while the decoder's and monitor's versions
    // take four words.
    cmd("QZ_DEMO_SCRIPT_CAP_DupHandle", QZ_DEMO_SCRIPT_CAP_DupHandle, nullptr, U8, BOOL);
    cmd("QZ_DEMO_SCRIPT_CAP_DumpInfo", QZ_DEMO_SCRIPT_CAP_DumpInfo, nullptr);
    // With CAPLV, level 4 is refused here although the decoder, monitor and encoder commands that
    // use LV accept it.
    cmd("QZ_DEMO_SCRIPT_CAP_DebugLevel", QZ_DEMO_SCRIPT_CAP_DebugLevel, nullptr, CAPLV);
    cmd("QZ_DEMO_SCRIPT_CAP_CreateDumpCapDataFile", QZ_DEMO_SCRIPT_CAP_CreateDumpCapDataFile, nullptr, STR);
    cmd("QZ_DEMO_SCRIPT_CAP_CloseCurrentDumpFile", QZ_DEMO_SCRIPT_CAP_CloseCurrentDumpFile, nullptr);
    cmd("QZ_DEMO_SCRIPT_CAP_SetDemoDebugLevel", QZ_DEMO_SCRIPT_CAP_SetDemoDebugLevel, nullptr, CAPDLV);
}

// VENC: the encoder flows and the console commands on the encoder's slot.
void register_encoder() {
    using namespace kinds;
    const auto HT = QZ_ENUM(QZ_DEMO_SCRIPT_HandleType_e);
    const auto DLV = QZ_ENUM(QZ_DEMO_DBG_LEVEL_e);
    cmd("QZ_VENC_Start", QZ_DEMO_VENC_Start, nullptr);
    cmd("QZ_VENC_Stop", QZ_DEMO_VENC_Stop, nullptr);
    // The level is an unrestricted U32 on this flow command; QZ_DEMO_SCRIPT_VENC_SetDemoDebugLevel
    // at the end uses the ranged enumeration.
    cmd("QZ_VENC_Dbg", QZ_DEMO_VENC_SetDebug, nullptr, U32);
    cmd("QZ_VENC_Dump", QZ_DEMO_VENC_DumpInfo, nullptr);
    cmd("QZ_VENC_Help", QZ_DEMO_VENC_Help, nullptr);
    cmd("QZ_VENC_GetCaps", QZ_DEMO_VENC_GetCaps, nullptr);
    cmd("QZ_VENC_Init", QZ_DEMO_VENC_Init, nullptr);
    cmd("QZ_VENC_DeInit", QZ_DEMO_VENC_DeInit, nullptr);
    // Seven numbers here, but eight on QZ_DEMO_SCRIPT_VENC_Open, so the two argument lists are not
    // interchangeable.
    cmd("QZ_VENC_Open", QZ_DEMO_VENC_Open, nullptr, U32, U32, U32, U32, U32, U32, U32);
    cmd("QZ_VENC_Close", QZ_DEMO_VENC_Close, nullptr);
    cmd("QZ_VENC_SetAttr", QZ_DEMO_VENC_SetAttr, nullptr, U32, U32, U32, U32, U32, U32);
    cmd("QZ_VENC_GetAttr", QZ_DEMO_VENC_GetAttr, nullptr);
    cmd("QZ_VENC_GetHandle", QZ_DEMO_VENC_GetHandle, nullptr, U32);
    // Takes six numbers, while the console version below takes only the target pair.
    cmd("QZ_VENC_PutFrame", QZ_DEMO_VENC_PutFrame, nullptr, U32, U32, U32, U32, U32, U32);
    cmd("QZ_VENC_RequestIFrame", QZ_DEMO_VENC_RequestIFrame, nullptr);
    cmd("QZ_VENC_GetHeaderInfo", QZ_DEMO_VENC_GetHeaderInfo, nullptr);
    cmd("QZ_VENC_Flush", QZ_DEMO_VENC_Flush, nullptr, BOOL);
    cmd("QZ_VENC_RegisterCallback", QZ_DEMO_VENC_RegisterCallback, nullptr);
    cmd("QZ_VENC_UnRegisterCallback", QZ_DEMO_VENC_UnRegisterCallback, nullptr);
    cmd("QZ_DEMO_SCRIPT_VENC_Init", QZ_DEMO_SCRIPT_VENC_Init, nullptr);
    cmd("QZ_DEMO_SCRIPT_VENC_DeInit", QZ_DEMO_SCRIPT_VENC_DeInit, nullptr);
    cmd("QZ_DEMO_SCRIPT_VENC_Open", QZ_DEMO_SCRIPT_VENC_Open, nullptr, U32, U32, U32, U32, U32, U32, U32, U32);
    // The target pair of the encoder commands begins with a U32, not the U8 of the decoder and
    // capture commands, followed by the handle type.
    cmd("QZ_DEMO_SCRIPT_VENC_Close", QZ_DEMO_SCRIPT_VENC_Close, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_VENC_GetCaps", QZ_DEMO_SCRIPT_VENC_GetCaps, nullptr);
    cmd("QZ_DEMO_SCRIPT_VENC_Start", QZ_DEMO_SCRIPT_VENC_Start, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_VENC_Stop", QZ_DEMO_SCRIPT_VENC_Stop, nullptr, U32, HT);
    // After the target pair come six numbers, as many as the flow command QZ_VENC_SetAttr takes
    // without a pair.
    cmd("QZ_DEMO_SCRIPT_VENC_SetAttr", QZ_DEMO_SCRIPT_VENC_SetAttr, nullptr, U32, HT, U32, U32, U32, U32, U32, U32);
    cmd("QZ_DEMO_SCRIPT_VENC_GetAttr", QZ_DEMO_SCRIPT_VENC_GetAttr, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_VENC_PutFrame", QZ_DEMO_SCRIPT_VENC_PutFrame, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_VENC_RequestIFrame", QZ_DEMO_SCRIPT_VENC_RequestIFrame, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_VENC_GetHeaderInfo", QZ_DEMO_SCRIPT_VENC_GetHeaderInfo, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_VENC_Flush", QZ_DEMO_SCRIPT_VENC_Flush, nullptr, U32, HT, BOOL);
    cmd("QZ_DEMO_SCRIPT_VENC_RegisterCallback", QZ_DEMO_SCRIPT_VENC_RegisterCallback, nullptr, U32, HT, U32);
    cmd("QZ_DEMO_SCRIPT_VENC_UnRegisterCallback", QZ_DEMO_SCRIPT_VENC_UnRegisterCallback, nullptr, U32, HT, U32);
    cmd("QZ_DEMO_SCRIPT_VENC_DumpInfo", QZ_DEMO_SCRIPT_VENC_DumpInfo, nullptr);
    cmd("QZ_DEMO_SCRIPT_VENC_SetDebugLevel", QZ_DEMO_SCRIPT_VENC_SetDebugLevel, nullptr, LV);
    cmd("QZ_DEMO_SCRIPT_VENC_SetDemoDebugLevel", QZ_DEMO_SCRIPT_VENC_SetDemoDebugLevel, nullptr, DLV);
}

} // namespace demo_symbols
