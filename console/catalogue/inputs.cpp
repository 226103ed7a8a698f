// External inputs, analog TV and HDMI control: the external-input environment and source flows,
// module tests, function test and console commands.
#include "catalogue.h"
#include "inputs/qz_demo_afe.h"
#include "inputs/qz_demo_answer.h"
#include "inputs/qz_demo_cec.h"
#include "inputs/qz_demo_extin.h"
#include "inputs/qz_demo_extin_script.h"
#include "inputs/qz_demo_extin_test.h"
#include "inputs/qz_demo_mhl.h"

// The event mask compares as an unsigned 32-bit number (1 to 0xFFFFFFFE).
template <>
struct demo_symbols::demo_compares_unsigned<QZ_EXTIN_CallbackEvent_e> : std::true_type {};
// The same choice for the AFE events. Read as a signed 32-bit number, the upper bound 0xFFFFFFFE
// would be -2, which lies below the lower bound 1, so no value could pass. C++ also wants a
// specialisation declared before anything instantiates the trait for that type, so both must stay
// above register_inputs, where QZ_ENUM describes these enums.
template <>
struct demo_symbols::demo_compares_unsigned<QZ_AFE_CallbackEvent_e> : std::true_type {};

namespace demo_symbols {

void register_inputs();

// Fills the console in four blocks: EXTIN, ATV with AFE, MHL and CEC. Each cmd ties a console name
// to a function and lists one descriptor per parameter in the function's own order; the nullptr
// sits where the framework commands pass their help text. The blocks are separate scopes so that
// short names such as HT, PF and EVT can be declared again, sometimes for another type. When a
// function gains or loses a parameter, its descriptor list has to follow.
void register_inputs() {
    using namespace kinds;
    // The flows' questions: inside a script they take its lines.
    QZ_DEMO_SetAnswerSource(demo_script_answer);
    // EXTIN
    {
        // Third argument of the script commands that work on a source's handle, after the source
        // type and number.
        const auto HT = QZ_ENUM(QZ_DEMO_SCRIPT_HandleType_e);
        // Where an EXTIN script command takes this one, it closes the list, after the values it
        // goes with.
        const auto PF = QZ_ENUM(QZ_DEMO_SCRIPT_ParamFromType_e);
        // Level type of the demo code itself, used by SetDemoDebugLevel. The plain SetDebugLevel
        // script command takes LV from kinds instead, so the two commands do not accept the same
        // descriptor.
        const auto DLV = QZ_ENUM(QZ_DEMO_DBG_LEVEL_e);
        // Together with the U32 after it, this replaces the single string by which the module
        // tests name a source.
        const auto SRC = QZ_ENUM(QZ_EXTIN_INPUTSOURCE_TYPE_e);
        const auto SIG = QZ_ENUM(QZ_EXTIN_SIGNAL_STATUS_e);
        const auto CAL = QZ_ENUM(QZ_EXTIN_ADC_CALIBRATION_TYPE_E);
        const auto TVS = QZ_ENUM(QZ_EXTIN_TVSYSTEM_E);
        const auto ATTR = QZ_ENUM(QZ_EXTIN_GetAttr_e);
        // The EXTIN event mask, compared unsigned through the specialisation above. The AFE block
        // has its own EVT of a different type, so commands cannot be moved between the blocks
        // unchanged.
        const auto EVT = QZ_ENUM(QZ_EXTIN_CallbackEvent_e);
        // Install and uninstall take the same two bytes, and neither names a source.
        cmd("QZ_ModuleTest_EXTIN_InstallEnv", QZ_ModuleTest_EXTIN_InstallEnv, nullptr, U8, U8);
        cmd("QZ_ModuleTest_EXTIN_UninstallEnv", QZ_ModuleTest_EXTIN_UninstallEnv, nullptr, U8, U8);
        // The string, the two bytes and then four 16-bit numbers. CloseSource takes the same first
        // three and drops the four numbers.
        cmd("QZ_ModuleTest_EXTIN_OpenSource", QZ_ModuleTest_EXTIN_OpenSource, nullptr, STR, U8, U8, U16, U16, U16, U16);
        cmd("QZ_ModuleTest_EXTIN_CloseSource", QZ_ModuleTest_EXTIN_CloseSource, nullptr, STR, U8, U8);
        cmd("QZ_ModuleTest_EXTIN_GetInputSourceCaps", QZ_ModuleTest_EXTIN_GetInputSourceCaps, nullptr, STR);
        cmd("QZ_ModuleTest_EXTIN_GetVideoFormat", QZ_ModuleTest_EXTIN_GetVideoFormat, nullptr, STR);
        // The script command of the same purpose wraps these three numbers: it has SRC, U32 and HT
        // in front and PF behind, so 4 arguments here become 7 there.
        cmd("QZ_ModuleTest_EXTIN_SetADCPhase", QZ_ModuleTest_EXTIN_SetADCPhase, nullptr, STR, U32, U32, U32);
        cmd("QZ_ModuleTest_EXTIN_GetADCPhase", QZ_ModuleTest_EXTIN_GetADCPhase, nullptr, STR);
        cmd("QZ_ModuleTest_EXTIN_GetHandle", QZ_ModuleTest_EXTIN_GetHandle, nullptr, STR);
        cmd("QZ_ModuleTest_EXTIN_DupHandle", QZ_ModuleTest_EXTIN_DupHandle, nullptr, STR);
        // Six plain numbers of one type, so the console cannot notice two that are swapped; their
        // order is that of the function's parameters.
        cmd("QZ_ModuleTest_EXTIN_SetADCGainOffset", QZ_ModuleTest_EXTIN_SetADCGainOffset, nullptr, STR, U32, U32, U32, U32,
            U32, U32);
        cmd("QZ_ModuleTest_EXTIN_GetADCGainOffset", QZ_ModuleTest_EXTIN_GetADCGainOffset, nullptr, STR);
        cmd("QZ_ModuleTest_EXTIN_SetADCClock", QZ_ModuleTest_EXTIN_SetADCClock, nullptr, STR, U32);
        cmd("QZ_ModuleTest_EXTIN_GetADCClock", QZ_ModuleTest_EXTIN_GetADCClock, nullptr, STR);
        cmd("QZ_ModuleTest_EXTIN_RunAdcCalibration", QZ_ModuleTest_EXTIN_RunAdcCalibration, nullptr, STR, U32);
        // Signed descriptors, so a position may be negative. The script command keeps them signed
        // too.
        cmd("QZ_ModuleTest_EXTIN_SetPCPosition", QZ_ModuleTest_EXTIN_SetPCPosition, nullptr, STR, S32, S32);
        cmd("QZ_ModuleTest_EXTIN_GetPCPosition", QZ_ModuleTest_EXTIN_GetPCPosition, nullptr, STR);
        cmd("QZ_ModuleTest_EXTIN_HdmiGetAviInfoFrameData", QZ_ModuleTest_EXTIN_HdmiGetAviInfoFrameData, nullptr, STR);
        cmd("QZ_ModuleTest_EXTIN_PCAuto", QZ_ModuleTest_EXTIN_PCAuto, nullptr, STR);
        cmd("QZ_ModuleTest_EXTIN_GetScartPin8Level", QZ_ModuleTest_EXTIN_GetScartPin8Level, nullptr, STR);
        // Takes a raw byte and a raw number where the script command has BOOL and the TVS enum.
        // The enum's names are therefore of no use on this command.
        cmd("QZ_ModuleTest_EXTIN_SetUserTVSystem", QZ_ModuleTest_EXTIN_SetUserTVSystem, nullptr, STR, U8, U32);
        cmd("QZ_ModuleTest_EXTIN_GetUserTVSystem", QZ_ModuleTest_EXTIN_GetUserTVSystem, nullptr, STR);
        cmd("QZ_ModuleTest_EXTIN_SetDebugLevel", QZ_ModuleTest_EXTIN_SetDebugLevel, nullptr, U32);
        // The attribute is a bare number here, while the script command takes it through ATTR.
        cmd("QZ_ModuleTest_EXTIN_GetAttr", QZ_ModuleTest_EXTIN_GetAttr, nullptr, STR, U32);
        cmd("QZ_ModuleTest_EXTIN_TTXVBI", QZ_ModuleTest_EXTIN_TTXVBI, nullptr, STR);
        // The byte comes before the string here, the reverse of OpenSource, so an argument line
        // cannot be carried over from one to the other. Stop takes the same first two arguments.
        cmd("QZ_FunctionTest_EXTIN_Start", QZ_FunctionTest_EXTIN_Start, nullptr, U8, STR, U16, U16, U16, U16);
        cmd("QZ_FunctionTest_EXTIN_Stop", QZ_FunctionTest_EXTIN_Stop, nullptr, U8, STR);
        // From here on come the script commands. Those that concern one source start with SRC and
        // U32, and most add HT to say which kind of handle is meant.
        cmd("QZ_DEMO_SCRIPT_EXTIN_Init", QZ_DEMO_SCRIPT_EXTIN_Init, nullptr);
        cmd("QZ_DEMO_SCRIPT_EXTIN_DeInit", QZ_DEMO_SCRIPT_EXTIN_DeInit, nullptr);
        // Takes no HT, and neither does GetHandle: both name the source by type and number alone,
        // whereas Close must also be told the kind of handle.
        cmd("QZ_DEMO_SCRIPT_EXTIN_Open", QZ_DEMO_SCRIPT_EXTIN_Open, nullptr, SRC, U32, U8);
        cmd("QZ_DEMO_SCRIPT_EXTIN_Close", QZ_DEMO_SCRIPT_EXTIN_Close, nullptr, SRC, U32, HT);
        cmd("QZ_DEMO_SCRIPT_EXTIN_GetHandle", QZ_DEMO_SCRIPT_EXTIN_GetHandle, nullptr, SRC, U32);
        cmd("QZ_DEMO_SCRIPT_EXTIN_DupHandle", QZ_DEMO_SCRIPT_EXTIN_DupHandle, nullptr, SRC, U32, HT, BOOL);
        cmd("QZ_DEMO_SCRIPT_EXTIN_GetSignalStatus", QZ_DEMO_SCRIPT_EXTIN_GetSignalStatus, nullptr, SRC, U32, HT, SIG, U32,
            PF);
        cmd("QZ_DEMO_SCRIPT_EXTIN_GetVideoFormat", QZ_DEMO_SCRIPT_EXTIN_GetVideoFormat, nullptr, SRC, U32, HT, PF);
        cmd("QZ_DEMO_SCRIPT_EXTIN_SetADCPhase", QZ_DEMO_SCRIPT_EXTIN_SetADCPhase, nullptr, SRC, U32, HT, U32, U32, U32, PF);
        cmd("QZ_DEMO_SCRIPT_EXTIN_GetADCPhase", QZ_DEMO_SCRIPT_EXTIN_GetADCPhase, nullptr, SRC, U32, HT);
        cmd("QZ_DEMO_SCRIPT_EXTIN_SetADCGainOffset", QZ_DEMO_SCRIPT_EXTIN_SetADCGainOffset, nullptr, SRC, U32, HT, U32, U32,
            U32, U32, U32, U32, PF);
        cmd("QZ_DEMO_SCRIPT_EXTIN_GetADCGainOffset", QZ_DEMO_SCRIPT_EXTIN_GetADCGainOffset, nullptr, SRC, U32, HT);
        cmd("QZ_DEMO_SCRIPT_EXTIN_SetADCClock", QZ_DEMO_SCRIPT_EXTIN_SetADCClock, nullptr, SRC, U32, HT, U32, PF);
        cmd("QZ_DEMO_SCRIPT_EXTIN_GetADCClock", QZ_DEMO_SCRIPT_EXTIN_GetADCClock, nullptr, SRC, U32, HT);
        // The longest EXTIN list with 11 arguments: the three that select the handle, the
        // calibration type, six numbers in the same place as those of SetADCGainOffset but one
        // further on, and PF. The module test passes just the type, as a plain number.
        cmd("QZ_DEMO_SCRIPT_EXTIN_RunAdcCalibration", QZ_DEMO_SCRIPT_EXTIN_RunAdcCalibration, nullptr, SRC, U32, HT, CAL,
            U32, U32, U32, U32, U32, U32, PF);
        cmd("QZ_DEMO_SCRIPT_EXTIN_SetPCPosition", QZ_DEMO_SCRIPT_EXTIN_SetPCPosition, nullptr, SRC, U32, HT, S32, S32);
        cmd("QZ_DEMO_SCRIPT_EXTIN_GetPCPosition", QZ_DEMO_SCRIPT_EXTIN_GetPCPosition, nullptr, SRC, U32, HT);
        cmd("QZ_DEMO_SCRIPT_EXTIN_PCAuto", QZ_DEMO_SCRIPT_EXTIN_PCAuto, nullptr, SRC, U32, HT);
        cmd("QZ_DEMO_SCRIPT_EXTIN_GetScartPin8Level", QZ_DEMO_SCRIPT_EXTIN_GetScartPin8Level, nullptr, SRC, U32, HT);
        cmd("QZ_DEMO_SCRIPT_EXTIN_SetUserTVSystem", QZ_DEMO_SCRIPT_EXTIN_SetUserTVSystem, nullptr, SRC, U32, HT, BOOL, TVS);
        cmd("QZ_DEMO_SCRIPT_EXTIN_GetUserTVSystem", QZ_DEMO_SCRIPT_EXTIN_GetUserTVSystem, nullptr, SRC, U32, HT);
        cmd("QZ_DEMO_SCRIPT_EXTIN_SetDebugLevel", QZ_DEMO_SCRIPT_EXTIN_SetDebugLevel, nullptr, LV);
        cmd("QZ_DEMO_SCRIPT_EXTIN_EnableOfflineDetect", QZ_DEMO_SCRIPT_EXTIN_EnableOfflineDetect, nullptr, BOOL);
        cmd("QZ_DEMO_SCRIPT_EXTIN_EnableVBIDataOutput", QZ_DEMO_SCRIPT_EXTIN_EnableVBIDataOutput, nullptr, SRC, U32, HT,
            BOOL);
        // Register and unregister both take the event mask, unlike the AFE pair, where registering
        // has no mask argument.
        cmd("QZ_DEMO_SCRIPT_EXTIN_RegisterCallback", QZ_DEMO_SCRIPT_EXTIN_RegisterCallback, nullptr, SRC, U32, HT, EVT);
        cmd("QZ_DEMO_SCRIPT_EXTIN_UnRegisterCallback", QZ_DEMO_SCRIPT_EXTIN_UnRegisterCallback, nullptr, SRC, U32, HT, EVT);
        cmd("QZ_DEMO_SCRIPT_EXTIN_GetInputSourceCaps", QZ_DEMO_SCRIPT_EXTIN_GetInputSourceCaps, nullptr, SRC, U32, HT, PF);
        cmd("QZ_DEMO_SCRIPT_EXTIN_GetAttr", QZ_DEMO_SCRIPT_EXTIN_GetAttr, nullptr, SRC, U32, HT, ATTR, PF);
        cmd("QZ_DEMO_SCRIPT_EXTIN_SetDemoDebugLevel", QZ_DEMO_SCRIPT_EXTIN_SetDemoDebugLevel, nullptr, DLV);
        cmd("QZ_DEMO_SCRIPT_EXTIN_HdmiGetAviInfoFrameData", QZ_DEMO_SCRIPT_EXTIN_HdmiGetAviInfoFrameData, nullptr, SRC, U32,
            HT);
        // HT appears twice. The third argument belongs to the source named before it, and the
        // sixth is a separate choice, so neither may be dropped as a repeat.
        cmd("QZ_DEMO_SCRIPT_EXTIN_CreateSignelMoniterThread", QZ_DEMO_SCRIPT_EXTIN_CreateSignelMoniterThread, nullptr, SRC,
            U32, HT, U32, U32, HT);
        cmd("QZ_DEMO_SCRIPT_EXTIN_DeleteSignelMoniterThread", QZ_DEMO_SCRIPT_EXTIN_DeleteSignelMoniterThread, nullptr, SRC,
            U32);
        cmd("QZ_DEMO_SCRIPT_EXTIN_TTXVBI", QZ_DEMO_SCRIPT_EXTIN_TTXVBI, nullptr, SRC, U32, HT);
    }
    // ATV and AFE
    {
        // HT, PF and DLV are built again because those of the EXTIN block went out of scope with
        // it. AFE commands have no source type or number in front, so HT is usually their first
        // argument.
        const auto HT = QZ_ENUM(QZ_DEMO_SCRIPT_HandleType_e);
        const auto PF = QZ_ENUM(QZ_DEMO_SCRIPT_ParamFromType_e);
        const auto DLV = QZ_ENUM(QZ_DEMO_DBG_LEVEL_e);
        const auto VSTD = QZ_ENUM(QZ_AFE_VideoStandard_e);
        const auto IFT = QZ_ENUM(QZ_AFE_IF_FreqType_e);
        const auto RFB = QZ_ENUM(QZ_AFE_RFBAND_e);
        // Used by SoundSystem alone. SetAudioStandard and AtvLkByVideoAndAudioStd take their
        // standards as plain numbers, so these enum names do not work there.
        const auto SIF = QZ_ENUM(QZ_AFE_SIF_AudioStandard_Type_e);
        const auto SAT = QZ_ENUM(QZ_AFE_SetAttr_ParamType_e);
        // The AFE mask, not the EXTIN one of the same short name, and used here for unregistering.
        const auto EVT = QZ_ENUM(QZ_AFE_CallbackEvent_e);
        cmd("QZ_ModuleTest_ATV_InstallEnv", QZ_ModuleTest_ATV_InstallEnv, nullptr, U32, U32, U32, U32);
        // The flow puts questions to the user while it runs, and asking marks the command that cmd
        // has just registered as one of that kind. The answers come through the source set at the
        // top of this function, so in a script the lines after the command are used up as replies.
        asking(cmd("QZ_DEMO_ATV_BaseFlow", QZ_DEMO_ATV_BaseFlow, nullptr, U32));
        cmd("QZ_ModuleTest_ATV_TTXVBI", QZ_ModuleTest_ATV_TTXVBI, nullptr);
        cmd("QZ_ModuleTest_ATV_UninstallEnv", QZ_ModuleTest_ATV_UninstallEnv, nullptr);
        cmd("QZ_DEMO_SCRIPT_AFE_Init", QZ_DEMO_SCRIPT_AFE_Init, nullptr);
        cmd("QZ_DEMO_SCRIPT_AFE_DeInit", QZ_DEMO_SCRIPT_AFE_DeInit, nullptr);
        cmd("QZ_DEMO_SCRIPT_AFE_Open", QZ_DEMO_SCRIPT_AFE_Open, nullptr);
        cmd("QZ_DEMO_SCRIPT_AFE_Close", QZ_DEMO_SCRIPT_AFE_Close, nullptr, HT);
        cmd("QZ_DEMO_SCRIPT_AFE_SetVideoStandard", QZ_DEMO_SCRIPT_AFE_SetVideoStandard, nullptr, HT, VSTD, PF);
        cmd("QZ_DEMO_SCRIPT_AFE_IsInternalVIF", QZ_DEMO_SCRIPT_AFE_IsInternalVIF, nullptr, HT);
        cmd("QZ_DEMO_SCRIPT_AFE_SetInternalVIF", QZ_DEMO_SCRIPT_AFE_SetInternalVIF, nullptr, HT, BOOL, PF);
        cmd("QZ_DEMO_SCRIPT_AFE_VIFHandler", QZ_DEMO_SCRIPT_AFE_VIFHandler, nullptr, HT, BOOL, PF);
        // The exception among the AFE commands: PF stands third, right after the number, and
        // another U32 and a second HT follow it. Elsewhere in this block PF comes last.
        cmd("QZ_DEMO_SCRIPT_AFE_SetIfFreq", QZ_DEMO_SCRIPT_AFE_SetIfFreq, nullptr, HT, U32, PF, U32, HT);
        cmd("QZ_DEMO_SCRIPT_AFE_CheckFELockandAFC", QZ_DEMO_SCRIPT_AFE_CheckFELockandAFC, nullptr, HT);
        cmd("QZ_DEMO_SCRIPT_AFE_IsVDLocked", QZ_DEMO_SCRIPT_AFE_IsVDLocked, nullptr, HT);
        cmd("QZ_DEMO_SCRIPT_AFE_AsiaChinaNTSCDetection", QZ_DEMO_SCRIPT_AFE_AsiaChinaNTSCDetection, nullptr, HT);
        cmd("QZ_DEMO_SCRIPT_AFE_IsAsiaChinaNTSCDetected", QZ_DEMO_SCRIPT_AFE_IsAsiaChinaNTSCDetected, nullptr, HT);
        cmd("QZ_DEMO_SCRIPT_AFE_Monitor", QZ_DEMO_SCRIPT_AFE_Monitor, nullptr, HT);
        cmd("QZ_DEMO_SCRIPT_AFE_SetIfFreqType", QZ_DEMO_SCRIPT_AFE_SetIfFreqType, nullptr, HT, IFT, PF);
        cmd("QZ_DEMO_SCRIPT_AFE_SetPeakingParameters", QZ_DEMO_SCRIPT_AFE_SetPeakingParameters, nullptr, HT, RFB, PF);
        cmd("QZ_DEMO_SCRIPT_AFE_SetHsyncDetectionForTuning", QZ_DEMO_SCRIPT_AFE_SetHsyncDetectionForTuning, nullptr, HT,
            BOOL, PF);
        cmd("QZ_DEMO_SCRIPT_AFE_StartAutoStandardDetection", QZ_DEMO_SCRIPT_AFE_StartAutoStandardDetection, nullptr, HT);
        cmd("QZ_DEMO_SCRIPT_AFE_ForceVideoStandard", QZ_DEMO_SCRIPT_AFE_ForceVideoStandard, nullptr, HT, VSTD, PF);
        cmd("QZ_DEMO_SCRIPT_AFE_SetDebugLevel", QZ_DEMO_SCRIPT_AFE_SetDebugLevel, nullptr, LV);
        // No HT, unlike the EXTIN and MHL commands of this name: the BOOL is the whole argument
        // list.
        cmd("QZ_DEMO_SCRIPT_AFE_DupHandle", QZ_DEMO_SCRIPT_AFE_DupHandle, nullptr, BOOL);
        cmd("QZ_DEMO_SCRIPT_AFE_GetHandle", QZ_DEMO_SCRIPT_AFE_GetHandle, nullptr);
        cmd("QZ_DEMO_SCRIPT_AFE_EnableVBIDataOutput", QZ_DEMO_SCRIPT_AFE_EnableVBIDataOutput, nullptr, HT, BOOL, PF);
        // Only the handle type is given. The events to drop are named when unregistering.
        cmd("QZ_DEMO_SCRIPT_AFE_RegisterCallback", QZ_DEMO_SCRIPT_AFE_RegisterCallback, nullptr, HT);
        cmd("QZ_DEMO_SCRIPT_AFE_UnRegisterCallback", QZ_DEMO_SCRIPT_AFE_UnRegisterCallback, nullptr, HT, EVT);
        // SAT picks the attribute, but its value stays a plain U32 whichever attribute is chosen,
        // so the descriptor cannot check that the two fit together.
        cmd("QZ_DEMO_SCRIPT_AFE_SetAttr", QZ_DEMO_SCRIPT_AFE_SetAttr, nullptr, HT, SAT, U32, PF);
        cmd("QZ_DEMO_SCRIPT_AFE_GetVideoStandardDetection", QZ_DEMO_SCRIPT_AFE_GetVideoStandardDetection, nullptr, HT);
        // The number comes before HT here, the other way round from SetAudioStandard, which starts
        // with HT and ends with a second one.
        cmd("QZ_DEMO_SCRIPT_AFE_GetAudioStandardDetection", QZ_DEMO_SCRIPT_AFE_GetAudioStandardDetection, nullptr, U32, HT);
        cmd("QZ_DEMO_SCRIPT_AFE_Get_Frequency_Offset", QZ_DEMO_SCRIPT_AFE_Get_Frequency_Offset, nullptr, HT);
        cmd("QZ_DEMO_SCRIPT_AFE_SetAudioStandard", QZ_DEMO_SCRIPT_AFE_SetAudioStandard, nullptr, HT, U32, HT);
        // HT is in second place, between numbers. The first, third and fourth arguments share one
        // descriptor and are told apart by position alone.
        cmd("QZ_DEMO_SCRIPT_AFE_AtvLkByVideoAndAudioStd", QZ_DEMO_SCRIPT_AFE_AtvLkByVideoAndAudioStd, nullptr, U32, HT, U32,
            U32, BOOL);
        cmd("QZ_DEMO_SCRIPT_AFE_SingelLock", QZ_DEMO_SCRIPT_AFE_SingelLock, nullptr, HT);
        cmd("QZ_DEMO_SCRIPT_AFE_SoundSystem", QZ_DEMO_SCRIPT_AFE_SoundSystem, nullptr, HT, SIF, PF);
        cmd("QZ_DEMO_SCRIPT_AFE_SetDemoDebugLevel", QZ_DEMO_SCRIPT_AFE_SetDemoDebugLevel, nullptr, DLV);
        cmd("QZ_DEMO_SCRIPT_AFE_CreateSignelMoniterThread", QZ_DEMO_SCRIPT_AFE_CreateSignelMoniterThread, nullptr, HT, U32,
            U32, HT);
        cmd("QZ_DEMO_SCRIPT_AFE_DeleteSignelMoniterThread", QZ_DEMO_SCRIPT_AFE_DeleteSignelMoniterThread, nullptr);
        cmd("QZ_DEMO_SCRIPT_AFE_TTXVBI", QZ_DEMO_SCRIPT_AFE_TTXVBI, nullptr, HT);
        cmd("QZ_DEMO_SCRIPT_AFE_SetVdFactory", QZ_DEMO_SCRIPT_AFE_SetVdFactory, nullptr, HT);
        cmd("QZ_DEMO_SCRIPT_AFE_SetVifFactory", QZ_DEMO_SCRIPT_AFE_SetVifFactory, nullptr, HT);
    }
    // MHL
    {
        const auto HT = QZ_ENUM(QZ_DEMO_SCRIPT_HandleType_e);
        const auto PF = QZ_ENUM(QZ_DEMO_SCRIPT_ParamFromType_e);
        const auto DLV = QZ_ENUM(QZ_DEMO_DBG_LEVEL_e);
        // The EXTIN source enum again, needed by SourceChange, which also has to name an external
        // input.
        const auto SRC = QZ_ENUM(QZ_EXTIN_INPUTSOURCE_TYPE_e);
        const auto VBUS = QZ_ENUM(QZ_MHL_VbusCrtl_Type_e);
        // In this first group the console name and the function name differ: QZ_MHL_Init runs
        // QZ_DEMO_MHL_Init. Scripts depend on the string, so renaming a function leaves them
        // working, while changing the string does not.
        cmd("QZ_MHL_Init", QZ_DEMO_MHL_Init, nullptr);
        cmd("QZ_MHL_DeInit", QZ_DEMO_MHL_DeInit, nullptr, U8, U8);
        // The same list as QZ_ModuleTest_EXTIN_OpenSource, a string, two bytes and four 16-bit
        // numbers. DeInit and Resume likewise match the EXTIN uninstall and close commands in
        // shape.
        cmd("QZ_MHL_Start", QZ_DEMO_MHL_Start, nullptr, STR, U8, U8, U16, U16, U16, U16);
        cmd("QZ_MHL_Resume", QZ_DEMO_MHL_Resume, nullptr, STR, U8, U8);
        cmd("QZ_MHL_GetCable", QZ_DEMO_MHL_GetCable, nullptr);
        cmd("QZ_MHL_GetCbus", QZ_DEMO_MHL_GetCbus, nullptr);
        // The function behind this command has quite another name, so search for IRKeyProcess when
        // following it. The script command for the same key adds the number and handle type in
        // front and PF behind.
        cmd("QZ_MHL_Sendir", QZ_DEMO_MHL_IRKeyProcess, nullptr, U32);
        // Marked with asking for the same reason as QZ_DEMO_ATV_BaseFlow: it takes answers while
        // it runs, although it has no arguments.
        asking(cmd("QZ_MHL_AutoSwitch", QZ_DEMO_MHL_AutoSwitch, nullptr));
        cmd("QZ_DEMO_SCRIPT_MHL_Init", QZ_DEMO_SCRIPT_MHL_Init, nullptr);
        cmd("QZ_DEMO_SCRIPT_MHL_DeInit", QZ_DEMO_SCRIPT_MHL_DeInit, nullptr);
        // Script commands for one MHL handle begin with a U32, and HT normally comes second. There
        // is no source type in front, as there is in the EXTIN block.
        cmd("QZ_DEMO_SCRIPT_MHL_Open", QZ_DEMO_SCRIPT_MHL_Open, nullptr, U32);
        cmd("QZ_DEMO_SCRIPT_MHL_Close", QZ_DEMO_SCRIPT_MHL_Close, nullptr, U32, HT);
        cmd("QZ_DEMO_SCRIPT_MHL_GetHandle", QZ_DEMO_SCRIPT_MHL_GetHandle, nullptr, U32);
        cmd("QZ_DEMO_SCRIPT_MHL_DupHandle", QZ_DEMO_SCRIPT_MHL_DupHandle, nullptr, U32, HT, BOOL);
        // Here HT is third: another U32 stands between the leading number and the handle type.
        cmd("QZ_DEMO_SCRIPT_MHL_RegisterCallback", QZ_DEMO_SCRIPT_MHL_RegisterCallback, nullptr, U32, U32, HT);
        // Names two things in a row. The first U32 and HT select the MHL handle as elsewhere in
        // this block; SRC, U32 and HT then have the shape that starts an EXTIN script command, and
        // PF closes the list.
        cmd("QZ_DEMO_SCRIPT_MHL_SourceChange", QZ_DEMO_SCRIPT_MHL_SourceChange, nullptr, U32, HT, SRC, U32, HT, PF);
        cmd("QZ_DEMO_SCRIPT_MHL_IRKeyProcess", QZ_DEMO_SCRIPT_MHL_IRKeyProcess, nullptr, U32, HT, U32, PF);
        cmd("QZ_DEMO_SCRIPT_MHL_PowerDown", QZ_DEMO_SCRIPT_MHL_PowerDown, nullptr, U32, HT);
        cmd("QZ_DEMO_SCRIPT_MHL_GetSourceDevCap", QZ_DEMO_SCRIPT_MHL_GetSourceDevCap, nullptr, U32, HT, U8, PF);
        cmd("QZ_DEMO_SCRIPT_MHL_GetCableDetectStatus", QZ_DEMO_SCRIPT_MHL_GetCableDetectStatus, nullptr, U32, HT);
        cmd("QZ_DEMO_SCRIPT_MHL_GetCbusStatus", QZ_DEMO_SCRIPT_MHL_GetCbusStatus, nullptr, U32, HT, S32);
        cmd("QZ_DEMO_SCRIPT_MHL_GetAutoSwitch", QZ_DEMO_SCRIPT_MHL_GetAutoSwitch, nullptr, U32, HT);
        cmd("QZ_DEMO_SCRIPT_MHL_SetAutoSwitch", QZ_DEMO_SCRIPT_MHL_SetAutoSwitch, nullptr, U32, HT, BOOL);
        cmd("QZ_DEMO_SCRIPT_MHL_SetVbusControl", QZ_DEMO_SCRIPT_MHL_SetVbusControl, nullptr, U32, HT, VBUS);
        cmd("QZ_DEMO_SCRIPT_MHL_IsSupportMultiPort", QZ_DEMO_SCRIPT_MHL_IsSupportMultiPort, nullptr, U32, HT);
        cmd("QZ_DEMO_SCRIPT_MHL_SetDebugLevel", QZ_DEMO_SCRIPT_MHL_SetDebugLevel, nullptr, LV);
        cmd("QZ_DEMO_SCRIPT_MHL_SetDemoDebugLevel", QZ_DEMO_SCRIPT_MHL_SetDemoDebugLevel, nullptr, DLV);
    }
    // CEC
    {
        const auto HT = QZ_ENUM(QZ_DEMO_SCRIPT_HandleType_e);
        const auto PF = QZ_ENUM(QZ_DEMO_SCRIPT_ParamFromType_e);
        const auto DLV = QZ_ENUM(QZ_DEMO_DBG_LEVEL_e);
        const auto LA = QZ_ENUM(QZ_CEC_DeviceLA_e);
        // Polling has its own descriptor because 15 must stay out: in CEC that is the broadcast
        // address, while a poll is aimed at a single device. The other commands use LA.
        const demo_type<QZ_CEC_DeviceLA_e> POLL_LA("QZ_CEC_DeviceLA_e", 0, 15, 1, false);  // 0 to 14
        const auto OP = QZ_ENUM(QZ_CEC_OpCode_e);
        const auto TT = QZ_ENUM(QZ_CEC_MsgTransType_e);
        // Init and Deinit run the functions named InstallEnv and UninstallEnv. This group takes no
        // arguments at all, whereas the script Init below needs a number.
        cmd("QZ_CEC_Init", QZ_DEMO_CEC_InstallEnv, nullptr);
        cmd("QZ_CEC_Deinit", QZ_DEMO_CEC_UninstallEnv, nullptr);
        cmd("QZ_CEC_SendTxMsg", QZ_DEMO_CEC_SendTxMsg, nullptr);
        cmd("QZ_CEC_Start", QZ_DEMO_CEC_Start, nullptr);
        cmd("QZ_CEC_Stop", QZ_DEMO_CEC_Stop, nullptr);
        cmd("QZ_DEMO_SCRIPT_CEC_Init", QZ_DEMO_SCRIPT_CEC_Init, nullptr, U32);
        cmd("QZ_DEMO_SCRIPT_CEC_DeInit", QZ_DEMO_SCRIPT_CEC_DeInit, nullptr);
        cmd("QZ_DEMO_SCRIPT_CEC_Open", QZ_DEMO_SCRIPT_CEC_Open, nullptr);
        cmd("QZ_DEMO_SCRIPT_CEC_Close", QZ_DEMO_SCRIPT_CEC_Close, nullptr, HT);
        cmd("QZ_DEMO_SCRIPT_CEC_SetLogicalAddr", QZ_DEMO_SCRIPT_CEC_SetLogicalAddr, nullptr, HT, LA, PF);
        // PF is in the middle here: destination, opcode and one byte come before it, and the run
        // of bytes after it has to be in message order. Each of those bytes has its own
        // descriptor, matching a separate parameter of the function, so the length of the run
        // cannot be changed on this side alone.
        cmd("QZ_DEMO_SCRIPT_CEC_SendTxMsg", QZ_DEMO_SCRIPT_CEC_SendTxMsg, nullptr, HT, LA, OP, U8, PF, U8, U8, U8, U8, U8,
            U8, U8, U8, U8, U8, U8, U8, U8, U8, U8, U8);
        cmd("QZ_DEMO_SCRIPT_CEC_SendTxPolling", QZ_DEMO_SCRIPT_CEC_SendTxPolling, nullptr, HT, POLL_LA, PF);
        cmd("QZ_DEMO_SCRIPT_CEC_CheckTxFrame", QZ_DEMO_SCRIPT_CEC_CheckTxFrame, nullptr, HT, TT, U8, PF);
        // Signed, as is the index in SetRxFifoIdx, so the descriptor lets negative numbers through
        // to the function.
        cmd("QZ_DEMO_SCRIPT_CEC_SetRxMsgCnt", QZ_DEMO_SCRIPT_CEC_SetRxMsgCnt, nullptr, HT, S32, PF);
        cmd("QZ_DEMO_SCRIPT_CEC_SetRxFifoIdx", QZ_DEMO_SCRIPT_CEC_SetRxFifoIdx, nullptr, HT, S32, PF);
        cmd("QZ_DEMO_SCRIPT_CEC_SetArcControl", QZ_DEMO_SCRIPT_CEC_SetArcControl, nullptr, HT, BOOL, PF);
        cmd("QZ_DEMO_SCRIPT_CEC_SetWakeUpConfig", QZ_DEMO_SCRIPT_CEC_SetWakeUpConfig, nullptr, HT);
        cmd("QZ_DEMO_SCRIPT_CEC_Enable", QZ_DEMO_SCRIPT_CEC_Enable, nullptr, HT);
        cmd("QZ_DEMO_SCRIPT_CEC_Disable", QZ_DEMO_SCRIPT_CEC_Disable, nullptr, HT);
        cmd("QZ_DEMO_SCRIPT_CEC_GetHandle", QZ_DEMO_SCRIPT_CEC_GetHandle, nullptr);
        // Like the AFE command, this takes just the BOOL and no handle type.
        cmd("QZ_DEMO_SCRIPT_CEC_DupHandle", QZ_DEMO_SCRIPT_CEC_DupHandle, nullptr, BOOL);
        cmd("QZ_DEMO_SCRIPT_CEC_GetRxMsgInfo", QZ_DEMO_SCRIPT_CEC_GetRxMsgInfo, nullptr, HT);
        cmd("QZ_DEMO_SCRIPT_CEC_GetRxMsgCnt", QZ_DEMO_SCRIPT_CEC_GetRxMsgCnt, nullptr, HT, BOOL);
        cmd("QZ_DEMO_SCRIPT_CEC_StopGetRxMsgCntThread", QZ_DEMO_SCRIPT_CEC_StopGetRxMsgCntThread, nullptr, HT);
        cmd("QZ_DEMO_SCRIPT_CEC_GetRxFifoIdx", QZ_DEMO_SCRIPT_CEC_GetRxFifoIdx, nullptr, HT);
        cmd("QZ_DEMO_SCRIPT_CEC_GetRxFifoCnt", QZ_DEMO_SCRIPT_CEC_GetRxFifoCnt, nullptr, HT);
        cmd("QZ_DEMO_SCRIPT_CEC_ResetRxFifoIdx", QZ_DEMO_SCRIPT_CEC_ResetRxFifoIdx, nullptr, HT);
        cmd("QZ_DEMO_SCRIPT_CEC_GetRxData", QZ_DEMO_SCRIPT_CEC_GetRxData, nullptr, HT, U8, U8, PF);
        // Start and Stop take nothing, while SetArcControl above needs a handle type, a BOOL and
        // PF.
        cmd("QZ_DEMO_SCRIPT_CEC_ARC_Start", QZ_DEMO_SCRIPT_CEC_ARC_Start, nullptr);
        cmd("QZ_DEMO_SCRIPT_CEC_ARC_Stop", QZ_DEMO_SCRIPT_CEC_ARC_Stop, nullptr);
        cmd("QZ_DEMO_SCRIPT_CEC_SetDemoDebugLevel", QZ_DEMO_SCRIPT_CEC_SetDemoDebugLevel, nullptr, DLV);
    }
}

} // namespace demo_symbols
