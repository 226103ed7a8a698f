// Digital TV transport and tuning: the demultiplexer environment and scan flows and the tuner
// module tests.
#include "catalogue.h"
#include "dtv/qz_demo_dmx.h"
#include "dtv/qz_demo_dsc.h"
#include "dtv/qz_demo_dtv.h"
#include "dtv/qz_demo_pktmon.h"
#include "dtv/qz_demo_pvr.h"
#include "dtv/qz_demo_si.h"
#include "dtv/qz_demo_tuner.h"

namespace demo_symbols {

// Registers the console commands for digital TV: section, packet and PES filtering, packet
// monitoring, tuning, descrambling, recording and playback, table parsing, and a short
// scan-and-play flow. The call hands over names, function pointers and argument descriptors;
// filters, handles and environments are the business of those functions once a command runs.
// Several subsystems have both a short test form and a QZ_DEMO_SCRIPT form, the latter often aimed
// by number and handle type. Nothing here enforces an order, so the user has to install or init
// and open before starting, and stop, close and deinit afterwards.
void register_dtv();

void register_dtv() {
    using namespace kinds;
    // DMX
    {
        // HT and DLV are declared again in the tuner, DSC and SI blocks. The braces keep the four
        // sets apart; without them the second HT would be a redefinition and the function would
        // not compile.
        const auto HT = QZ_ENUM(QZ_DEMO_SCRIPT_HandleType_e);
        const auto DLV = QZ_ENUM(QZ_DEMO_DBG_LEVEL_e);
        // Shared by the three path commands and Open, so a filter is opened with the same path
        // choice that was used to register the path.
        const auto PATH = QZ_ENUM(QZ_DEMO_SCRIPTS_DMX_Path_e);
        const auto CBT = QZ_ENUM(E_CALLBACKTYPE);
        const auto CRC = QZ_ENUM(QZ_DMX_SectCrcMode_e);
        const auto SECT = QZ_ENUM(QZ_DMX_SectMode_e);
        cmd("QZ_DMX_Pat", QZ_DEMO_DMX_Pat, nullptr);
        cmd("QZ_DMX_Scan", QZ_DEMO_DMX_Scan, nullptr);
        cmd("QZ_DMX_Sec", QZ_DEMO_DMX_Section, nullptr, U32, U32, U32, U32, U32);
        // Eight arguments, the same list as NotifySec below: five numbers, a byte and two flags.
        // QZ_DMX_Sec stops after the five numbers.
        cmd("QZ_DMX_PollingSec", QZ_DEMO_DMX_PollingSection, nullptr, U32, U32, U32, U32, U32, U8, BOOL, BOOL);
        cmd("QZ_DMX_NotifySec", QZ_DEMO_DMX_NotifySection, nullptr, U32, U32, U32, U32, U32, U8, BOOL, BOOL);
        // No argument says which filter to stop, so the target has to come from state the demo
        // kept when it started. StopPacket and StopPes work the same way.
        cmd("QZ_DMX_StopSection", QZ_DEMO_DMX_StopSection, nullptr);
        cmd("QZ_DMX_PollingPacket", QZ_DEMO_DMX_PollingPacket, nullptr, U32, BOOL, BOOL);
        cmd("QZ_DMX_Pkt", QZ_DEMO_DMX_Packet, nullptr, U32);
        cmd("QZ_DMX_StopPacket", QZ_DEMO_DMX_StopPacket, nullptr);
        cmd("QZ_DMX_PollingPes", QZ_DEMO_DMX_PollingPes, nullptr, U32, BOOL, BOOL);
        cmd("QZ_DMX_Pes", QZ_DEMO_DMX_PES, nullptr, U32);
        cmd("QZ_DMX_StopPes", QZ_DEMO_DMX_StopPes, nullptr);
        cmd("QZ_DMX_TestAllFilters", QZ_DEMO_DMX_TestAllFilters, nullptr);
        cmd("QZ_DMX_SourceSwitch", QZ_DEMO_DMX_SourceSwitch, nullptr, U16);
        cmd("QZ_DMX_DBG", QZ_DEMO_DMX_SetDebug, nullptr, U32);
        cmd("QZ_DMX_Dump", QZ_DEMO_DMX_DumpInfo, nullptr, BOOL);
        cmd("QZ_DMX_ShowScrambleStatus", QZ_DEMO_DMX_ShowScrambleStatus, nullptr);
        cmd("QZ_DMX_Help", QZ_DEMO_DMX_Help, nullptr);
        cmd("QZ_DMX_Install", QZ_DEMO_DMX_InstallTest, nullptr, STR, STR, STR, STR, U32);
        cmd("QZ_DMX_UnInstall", QZ_DEMO_DMX_UninstallTest, nullptr);
        cmd("QZ_DEMO_SCRIPT_DMX_GetCaps", QZ_DEMO_SCRIPT_DMX_GetCaps, nullptr);
        // PathQuery wants the same path, byte and three flags again, while PathSwitch goes by the
        // path alone.
        cmd("QZ_DEMO_SCRIPT_DMX_PathRegister", QZ_DEMO_SCRIPT_DMX_PathRegister, nullptr, PATH, U8, BOOL, BOOL, BOOL);
        cmd("QZ_DEMO_SCRIPT_DMX_PathQuery", QZ_DEMO_SCRIPT_DMX_PathQuery, nullptr, PATH, U8, BOOL, BOOL, BOOL);
        cmd("QZ_DEMO_SCRIPT_DMX_PathSwitch", QZ_DEMO_SCRIPT_DMX_PathSwitch, nullptr, PATH);
        // A transport stream PID has 13 bits, so 8191 is the largest and U16 holds it with room to
        // spare. A number such as 9000 fits the kind without being a PID.
        cmd("QZ_DEMO_SCRIPT_DMX_SetPid", QZ_DEMO_SCRIPT_DMX_SetPid, nullptr, U32, HT, U16);
        cmd("QZ_DEMO_SCRIPT_DMX_GetPid", QZ_DEMO_SCRIPT_DMX_GetPid, nullptr, U32, HT, U16);
        cmd("QZ_DEMO_SCRIPT_DMX_Init", QZ_DEMO_SCRIPT_DMX_Init, nullptr);
        cmd("QZ_DEMO_SCRIPT_DMX_DeInit", QZ_DEMO_SCRIPT_DMX_DeInit, nullptr);
        // Eight arguments, ending with CRC mode, callback type and section mode. The CRC mode is
        // an enum choice here but a plain byte in SetCrcMode, where its number has to be typed.
        cmd("QZ_DEMO_SCRIPT_DMX_Open", QZ_DEMO_SCRIPT_DMX_Open, nullptr, U32, PATH, U8, BOOL, U32, CRC, CBT, SECT);
        cmd("QZ_DEMO_SCRIPT_DMX_CheckStatus", QZ_DEMO_SCRIPT_DMX_CheckStatus, nullptr, CBT);
        cmd("QZ_DEMO_SCRIPT_DMX_PrintPmtInfo", QZ_DEMO_SCRIPT_DMX_PrintPmtInfo, nullptr);
        cmd("QZ_DEMO_SCRIPT_DMX_DupHandle", QZ_DEMO_SCRIPT_DMX_DupHandle, nullptr, U32, BOOL);
        cmd("QZ_DEMO_SCRIPT_DMX_SetCrcMode", QZ_DEMO_SCRIPT_DMX_SetCrcMode, nullptr, U32, HT, U8);
        cmd("QZ_DEMO_SCRIPT_DMX_GetCrcMode", QZ_DEMO_SCRIPT_DMX_GetCrcMode, nullptr, U32, HT);
        // Fifteen arguments: number, handle type, twelve words and a closing byte. The words are
        // split six and six over the two lines; dropping one would put the byte in a 32-bit place.
        cmd("QZ_DEMO_SCRIPT_DMX_SetPattern", QZ_DEMO_SCRIPT_DMX_SetPattern, nullptr, U32, HT, U32, U32, U32, U32, U32, U32,
            U32, U32, U32, U32, U32, U32, U8);
        cmd("QZ_DEMO_SCRIPT_DMX_ClearPattern", QZ_DEMO_SCRIPT_DMX_ClearPattern, nullptr, U32, HT);
        cmd("QZ_DEMO_SCRIPT_DMX_Start", QZ_DEMO_SCRIPT_DMX_Start, nullptr, U32, HT);
        cmd("QZ_DEMO_SCRIPT_DMX_Stop", QZ_DEMO_SCRIPT_DMX_Stop, nullptr, U32, HT);
        cmd("QZ_DEMO_SCRIPT_DMX_Close", QZ_DEMO_SCRIPT_DMX_Close, nullptr, U32, HT);
        cmd("QZ_DEMO_SCRIPT_DMX_Reset", QZ_DEMO_SCRIPT_DMX_Reset, nullptr, U32, HT);
        cmd("QZ_DEMO_SCRIPT_DMX_DumpInfo", QZ_DEMO_SCRIPT_DMX_DumpInfo, nullptr, U8);
        cmd("QZ_DEMO_SCRIPT_DMX_SetDebugLevel", QZ_DEMO_SCRIPT_DMX_SetDebugLevel, nullptr, LV);
        cmd("QZ_DEMO_SCRIPT_DMX_ChangeSectionBufferSize", QZ_DEMO_SCRIPT_DMX_ChangeSectionBufferSize, nullptr, U32, HT, U32);
        cmd("QZ_DEMO_SCRIPT_DMX_GetAttr", QZ_DEMO_SCRIPT_DMX_GetAttr, nullptr, U32, HT, U8);
        // Starts a family of its own beside the filter commands. RecOpen has no HT, but the Rec
        // commands after it need both number and handle type.
        cmd("QZ_DEMO_SCRIPT_DMX_RecOpen", QZ_DEMO_SCRIPT_DMX_RecOpen, nullptr, U32, U8, U8, BOOL);
        cmd("QZ_DEMO_SCRIPT_DMX_RecClose", QZ_DEMO_SCRIPT_DMX_RecClose, nullptr, U32, HT);
        cmd("QZ_DEMO_SCRIPT_DMX_RecStart", QZ_DEMO_SCRIPT_DMX_RecStart, nullptr, U32, HT, BOOL);
        cmd("QZ_DEMO_SCRIPT_DMX_RecStop", QZ_DEMO_SCRIPT_DMX_RecStop, nullptr, U32, HT);
        cmd("QZ_DEMO_SCRIPT_DMX_RecReset", QZ_DEMO_SCRIPT_DMX_RecReset, nullptr, U32, HT);
        // One PID per command, so recording a video and an audio stream takes two calls.
        // RecRemovePid is given the PID itself again, not a position in a list.
        cmd("QZ_DEMO_SCRIPT_DMX_RecAddPid", QZ_DEMO_SCRIPT_DMX_RecAddPid, nullptr, U32, HT, U16);
        cmd("QZ_DEMO_SCRIPT_DMX_RecRemovePid", QZ_DEMO_SCRIPT_DMX_RecRemovePid, nullptr, U32, HT, U16);
        cmd("QZ_DEMO_SCRIPT_DMX_RecGetAttr", QZ_DEMO_SCRIPT_DMX_RecGetAttr, nullptr, U32, HT, U8);
        cmd("QZ_DEMO_SCRIPT_DMX_SetDemoDebugLevel", QZ_DEMO_SCRIPT_DMX_SetDemoDebugLevel, nullptr, DLV);
        // Starting names one filter, two flags and a section mode, but StopPolling takes nothing
        // and so cannot be aimed at a single filter.
        cmd("QZ_DEMO_SCRIPT_DMX_StartPolling", QZ_DEMO_SCRIPT_DMX_StartPolling, nullptr, U32, HT, BOOL, BOOL, SECT);
        cmd("QZ_DEMO_SCRIPT_DMX_StopPolling", QZ_DEMO_SCRIPT_DMX_StopPolling, nullptr);
        cmd("QZ_DEMO_SCRIPT_DMX_TestReciveSection", QZ_DEMO_SCRIPT_DMX_TestReciveSection, nullptr, U32, U32);
        cmd("QZ_DEMO_SCRIPT_DMX_TestRecivePES", QZ_DEMO_SCRIPT_DMX_TestRecivePES, nullptr);
        cmd("QZ_DEMO_SCRIPT_DMX_TestFiltersCommonPid", QZ_DEMO_SCRIPT_DMX_TestFiltersCommonPid, nullptr);
    }
    // PKTMON
    cmd("QZ_PKTMON_Video", QZ_DEMO_PKTMON_Video, nullptr, U32, U32, U32, U32, U32);
    // Video, audio and packet monitoring take the same five numbers, so the command name alone
    // decides which one runs.
    cmd("QZ_PKTMON_Audio", QZ_DEMO_PKTMON_Audio, nullptr, U32, U32, U32, U32, U32);
    cmd("QZ_PKTMON_Packet", QZ_DEMO_PKTMON_Packet, nullptr, U32, U32, U32, U32, U32);
    cmd("QZ_PKTMON_Dbg", QZ_DEMO_PKTMON_SetDebug, nullptr, U32);
    // TUNER
    {
        const auto HT = QZ_ENUM(QZ_DEMO_SCRIPT_HandleType_e);
        // Closes the argument list of SetPower, SetLoopThrough, SetPlpGroupId, SetDemodType,
        // SetTsSerial and Reset. Tune has no such argument.
        const auto PF = QZ_ENUM(QZ_DEMO_SCRIPT_ParamFromType_e);
        const auto DLV = QZ_ENUM(QZ_DEMO_DBG_LEVEL_e);
        cmd("QZ_TUNER_Help", QZ_DEMO_TUNER_Cmd_Help, nullptr);
        cmd("QZ_ModuleTest_TUNER_InstallEnv", QZ_ModuleTest_TUNER_InstallEnv, nullptr, STR, STR, STR, STR);
        cmd("QZ_ModuleTest_TUNER_UninstallEnv", QZ_ModuleTest_TUNER_UninstallEnv, nullptr);
        cmd("QZ_DEMO_SCRIPT_TUNER_Init", QZ_DEMO_SCRIPT_TUNER_Init, nullptr);
        cmd("QZ_DEMO_SCRIPT_TUNER_DeInit", QZ_DEMO_SCRIPT_TUNER_DeInit, nullptr);
        cmd("QZ_DEMO_SCRIPT_TUNER_Open", QZ_DEMO_SCRIPT_TUNER_Open, nullptr, U32, STR, U8);
        cmd("QZ_DEMO_SCRIPT_TUNER_Close", QZ_DEMO_SCRIPT_TUNER_Close, nullptr, U32, HT);
        // The digital and analogue lock checks take the same arguments, so the input cannot reveal
        // a mix-up. Pick the one that fits how the tuner was opened.
        cmd("QZ_DEMO_SCRIPT_TUNER_Dtv_CheckLockStatus", QZ_DEMO_SCRIPT_TUNER_Dtv_CheckLockStatus, nullptr, U32, HT);
        cmd("QZ_DEMO_SCRIPT_TUNER_Atv_CheckLockStatus", QZ_DEMO_SCRIPT_TUNER_Atv_CheckLockStatus, nullptr, U32, HT);
        cmd("QZ_DEMO_SCRIPT_TUNER_DupHandle", QZ_DEMO_SCRIPT_TUNER_DupHandle, nullptr, U32, BOOL);
        cmd("QZ_DEMO_SCRIPT_TUNER_GetHandle", QZ_DEMO_SCRIPT_TUNER_GetHandle, nullptr, U32, QZ_ENUM(QZ_TUNER_Mode_e));
        cmd("QZ_DEMO_SCRIPT_TUNER_SetPower", QZ_DEMO_SCRIPT_TUNER_SetPower, nullptr, U32, HT, BOOL, PF);
        // Fifteen arguments: number, handle type, a string and twelve words. The words have no
        // enum descriptors, so a setting with named values has to be typed as its number.
        cmd("QZ_DEMO_SCRIPT_TUNER_Tune", QZ_DEMO_SCRIPT_TUNER_Tune, nullptr, U32, HT, STR, U32, U32, U32, U32, U32, U32,
            U32, U32, U32, U32, U32, U32);
        cmd("QZ_DEMO_SCRIPT_TUNER_SetLoopThrough", QZ_DEMO_SCRIPT_TUNER_SetLoopThrough, nullptr, U32, HT, BOOL, PF);
        cmd("QZ_DEMO_SCRIPT_TUNER_SetPlpGroupId", QZ_DEMO_SCRIPT_TUNER_SetPlpGroupId, nullptr, U32, HT, U8, U8, PF);
        cmd("QZ_DEMO_SCRIPT_TUNER_SetDemodType", QZ_DEMO_SCRIPT_TUNER_SetDemodType, nullptr, U32, HT, U8, PF);
        cmd("QZ_DEMO_SCRIPT_TUNER_SetTsSerial", QZ_DEMO_SCRIPT_TUNER_SetTsSerial, nullptr, U32, HT, BOOL, PF);
        cmd("QZ_DEMO_SCRIPT_TUNER_Reset", QZ_DEMO_SCRIPT_TUNER_Reset, nullptr, U32, HT, BOOL, PF);
        cmd("QZ_DEMO_SCRIPT_TUNER_SetDebugLevel", QZ_DEMO_SCRIPT_TUNER_SetDebugLevel, nullptr, LV);
        cmd("QZ_DEMO_SCRIPT_TUNER_SetDemoDebugLevel", QZ_DEMO_SCRIPT_TUNER_SetDemoDebugLevel, nullptr, DLV);
    }
    // DSC
    {
        const auto HT = QZ_ENUM(QZ_DEMO_SCRIPT_HandleType_e);
        const auto DLV = QZ_ENUM(QZ_DEMO_DBG_LEVEL_e);
        // Four numbers to connect, none to disconnect: QZ_DSC_Disconnect has to work from what the
        // connect step left behind.
        cmd("QZ_DSC_Connect", QZ_DEMO_DSC_ConnectAv, nullptr, U32, U16, U16, U32);
        cmd("QZ_DSC_Disconnect", QZ_DEMO_DSC_DisconnectAv, nullptr);
        // Two strings and a number, the same shape as SetIV below. The strings differ by position
        // alone, so the descriptors cannot tell when they are swapped.
        cmd("QZ_DSC_SetCW", QZ_DEMO_DSC_SetCw, nullptr, STR, STR, U32);
        cmd("QZ_DSC_SetIV", QZ_DEMO_DSC_SetIv, nullptr, STR, STR, U32);
        cmd("QZ_DSC_Dbg", QZ_DEMO_DSC_SetDebug, nullptr, U32);
        cmd("QZ_DSC_Dump", QZ_DEMO_DSC_DumpInfo, nullptr, BOOL);
        cmd("QZ_DSC_Help", QZ_DEMO_DSC_Help, nullptr);
        // Thirteen arguments: four strings, then nine numbers, three on this line and six on the
        // next.
        cmd("QZ_ModuleTest_DSC_InstallEnv", QZ_ModuleTest_DSC_InstallEnv, nullptr, STR, STR, STR, STR, U32, U32, U32,
            U32, U32, U32, U32, U32, U32);
        cmd("QZ_ModuleTest_DSC_UninstallEnv", QZ_ModuleTest_DSC_UninstallEnv, nullptr);
        cmd("QZ_DEMO_SCRIPT_DSC_Init", QZ_DEMO_SCRIPT_DSC_Init, nullptr);
        cmd("QZ_DEMO_SCRIPT_DSC_DeInit", QZ_DEMO_SCRIPT_DSC_DeInit, nullptr);
        cmd("QZ_DEMO_SCRIPT_DSC_Open", QZ_DEMO_SCRIPT_DSC_Open, nullptr, U32, U8, U32);
        cmd("QZ_DEMO_SCRIPT_DSC_DupHandle", QZ_DEMO_SCRIPT_DSC_DupHandle, nullptr, U32, BOOL);
        // From here on the handle type comes before the number, the reverse of the DMX and tuner
        // commands. A script adapted from those must swap its first two arguments.
        cmd("QZ_DEMO_SCRIPT_DSC_Close", QZ_DEMO_SCRIPT_DSC_Close, nullptr, HT, U32);
        // Works on one 16-bit value at a time, and Disconnect needs that value again, unlike the
        // short QZ_DSC_Disconnect.
        cmd("QZ_DEMO_SCRIPT_DSC_Connect", QZ_DEMO_SCRIPT_DSC_Connect, nullptr, HT, U32, U16);
        cmd("QZ_DEMO_SCRIPT_DSC_Disconnect", QZ_DEMO_SCRIPT_DSC_Disconnect, nullptr, HT, U32, U16);
        cmd("QZ_DEMO_SCRIPT_DSC_SetIv", QZ_DEMO_SCRIPT_DSC_SetIv, nullptr, HT, U32, STR, STR, U32);
        cmd("QZ_DEMO_SCRIPT_DSC_DumpInfo", QZ_DEMO_SCRIPT_DSC_DumpInfo, nullptr, U8);
        cmd("QZ_DEMO_SCRIPT_DSC_SetDebugLevel", QZ_DEMO_SCRIPT_DSC_SetDebugLevel, nullptr, LV);
        cmd("QZ_DEMO_SCRIPT_DSC_SetCw", QZ_DEMO_SCRIPT_DSC_SetCw, nullptr, HT, U32, STR, STR, U32);
        cmd("QZ_DEMO_SCRIPT_DSC_SetDemoDebugLevel", QZ_DEMO_SCRIPT_DSC_SetDemoDebugLevel, nullptr, DLV);
        // The list is fixed: two numbers and a string follow the parameter type, whichever type is
        // picked.
        cmd("QZ_DEMO_SCRIPT_DSC_SetAttr", QZ_DEMO_SCRIPT_DSC_SetAttr, nullptr, HT, U32, QZ_ENUM(QZ_DSC_ParamType_e), U32,
            U32, STR);
    }
    // PVR
    cmd("QZ_PVR_InstallEnv", QZ_DEMO_PVR_InstallEnv, nullptr, BOOL, U32, U8, U8, U8);
    // One of two ways to record. This one takes five numbers and ends with RecordStopDTV; the
    // other runs through RecordInit, RecordStart with a string, and RecordStop. Use the stop that
    // belongs to the start.
    cmd("QZ_PVR_RecordStartDTV", QZ_DEMO_PVR_RecordStartDTV, nullptr, U32, U32, U32, U32, U32);
    cmd("QZ_PVR_RecordStopDTV", QZ_DEMO_PVR_RecordStopDTV, nullptr);
    cmd("QZ_PVR_RecordInit", QZ_DEMO_PVR_RecordInit, nullptr);
    cmd("QZ_PVR_RecordStart", QZ_DEMO_PVR_RecordStart, nullptr, STR);
    cmd("QZ_PVR_RecordStop", QZ_DEMO_PVR_RecordStop, nullptr);
    // The console name says Play where the function says Playback, as in the five lines after it,
    // so a search for the typed name does not lead to the function.
    cmd("QZ_PVR_PlayInit", QZ_DEMO_PVR_PlaybackInit, nullptr);
    cmd("QZ_PVR_PlayStart", QZ_DEMO_PVR_PlaybackStart, nullptr, STR, U32, U32, U32, U32);
    cmd("QZ_PVR_PlayStop", QZ_DEMO_PVR_PlaybackStop, nullptr);
    cmd("QZ_PVR_PlayPause", QZ_DEMO_PVR_PlaybackPause, nullptr);
    cmd("QZ_PVR_PlayResume", QZ_DEMO_PVR_PlaybackResume, nullptr);
    cmd("QZ_PVR_PlaySetSpeed", QZ_DEMO_PVR_PlaybackSetSpeed, nullptr, U32);
    cmd("QZ_PVR_UnInstallEnv", QZ_DEMO_PVR_UninstallEnv, nullptr);
    cmd("QZ_DEMO_SCRIPT_PVR_CIPHERInit", QZ_DEMO_SCRIPT_PVR_CIPHERInit, nullptr, BOOL);
    cmd("QZ_DEMO_SCRIPT_PVR_CIPHERDeInit", QZ_DEMO_SCRIPT_PVR_CIPHERDeInit, nullptr);
    // Four 16-bit numbers are given at init, whereas QZ_PVR_RecordInit takes none. RecStart then
    // needs just its string.
    cmd("QZ_DEMO_SCRIPT_PVR_RecInit", QZ_DEMO_SCRIPT_PVR_RecInit, nullptr, U16, U16, U16, U16);
    cmd("QZ_DEMO_SCRIPT_PVR_RecStart", QZ_DEMO_SCRIPT_PVR_RecStart, nullptr, STR);
    cmd("QZ_DEMO_SCRIPT_PVR_RecStop", QZ_DEMO_SCRIPT_PVR_RecStop, nullptr);
    cmd("QZ_DEMO_SCRIPT_PVR_PlaybackInit", QZ_DEMO_SCRIPT_PVR_PlaybackInit, nullptr);
    cmd("QZ_DEMO_SCRIPT_PVR_PlaybackStart", QZ_DEMO_SCRIPT_PVR_PlaybackStart, nullptr, STR, U32, U32, U32, U32);
    cmd("QZ_DEMO_SCRIPT_PVR_PlaybackPause", QZ_DEMO_SCRIPT_PVR_PlaybackPause, nullptr);
    cmd("QZ_DEMO_SCRIPT_PVR_PlaybackResume", QZ_DEMO_SCRIPT_PVR_PlaybackResume, nullptr);
    cmd("QZ_DEMO_SCRIPT_PVR_PlaybackSetSpeed", QZ_DEMO_SCRIPT_PVR_PlaybackSetSpeed, nullptr, U32);
    cmd("QZ_DEMO_SCRIPT_PVR_PlaybackStop", QZ_DEMO_SCRIPT_PVR_PlaybackStop, nullptr);
    // SI
    {
        const auto HT = QZ_ENUM(QZ_DEMO_SCRIPT_HandleType_e);
        const auto DLV = QZ_ENUM(QZ_DEMO_DBG_LEVEL_e);
        cmd("QZ_SI_InstallEnv", QZ_DEMO_SI_MODULETEST_InstallEnv, nullptr);
        cmd("QZ_SI_ParseFile", QZ_DEMO_SI_MODULETEST_ParseFile, nullptr, STR, U32);
        cmd("QZ_SI_UninstallEnv", QZ_DEMO_SI_MODULETEST_UninstallEnv, nullptr);
        cmd("QZ_DEMO_SCRIPT_SI_Init", QZ_DEMO_SCRIPT_SI_Init, nullptr);
        cmd("QZ_DEMO_SCRIPT_SI_DeInit", QZ_DEMO_SCRIPT_SI_DeInit, nullptr);
        // This Open already takes a handle type and a number beside the input source. The DMX,
        // tuner and DSC opens have no HT.
        cmd("QZ_DEMO_SCRIPT_SI_Open", QZ_DEMO_SCRIPT_SI_Open, nullptr, QZ_ENUM(QZ_DMX_SrcInput_e), HT, U32);
        cmd("QZ_DEMO_SCRIPT_SI_Close", QZ_DEMO_SCRIPT_SI_Close, nullptr, HT, U32);
        // Has no handle type and begins with a byte, whereas ResyncTs leads with handle type and
        // number. Arguments cannot be carried over by position.
        cmd("QZ_DEMO_SCRIPT_SI_CheckTsSync", QZ_DEMO_SCRIPT_SI_CheckTsSync, nullptr, U8, U32, U32, U32, U8);
        cmd("QZ_DEMO_SCRIPT_SI_ResyncTs", QZ_DEMO_SCRIPT_SI_ResyncTs, nullptr, HT, U32, U32, U8);
        cmd("QZ_DEMO_SCRIPT_SI_ResetParser", QZ_DEMO_SCRIPT_SI_ResetParser, nullptr, HT, U32);
        cmd("QZ_DEMO_SCRIPT_SI_Parse", QZ_DEMO_SCRIPT_SI_Parse, nullptr, HT, U32, U8, U32, U32);
        cmd("QZ_DEMO_SCRIPT_SI_GetStreamInfo", QZ_DEMO_SCRIPT_SI_GetStreamInfo, nullptr, HT, U32);
        // The stream type in a program map table is one byte, so U8 covers it; H.264 video is 27,
        // for example. The codec enum is an argument as well, so the user also names a codec.
        cmd("QZ_DEMO_SCRIPT_SI_VideoStreamType2CodecType", QZ_DEMO_SCRIPT_SI_VideoStreamType2CodecType, nullptr, U8,
            BOOL, QZ_ENUM(QZ_VIDEO_CodecType_e));
        // Differs from the video command in the codec enum alone. AAC audio with ADTS framing, for
        // example, has stream type 15.
        cmd("QZ_DEMO_SCRIPT_SI_AudioStreamType2CodecType", QZ_DEMO_SCRIPT_SI_AudioStreamType2CodecType, nullptr, U8,
            BOOL, QZ_ENUM(QZ_AUDIO_CodecType_e));
        cmd("QZ_DEMO_SCRIPT_SI_SetDebugLevel", QZ_DEMO_SCRIPT_SI_SetDebugLevel, nullptr, LV);
        cmd("QZ_DEMO_SCRIPT_SI_DupHandle", QZ_DEMO_SCRIPT_SI_DupHandle, nullptr, U32, BOOL);
        cmd("QZ_DEMO_SCRIPT_SI_SetDemoDebugLevel", QZ_DEMO_SCRIPT_SI_SetDemoDebugLevel, nullptr, DLV);
    }
    // DTV zapping demo
    cmd("QZ_DEMO_SCRIPT_DTV_Scan", QZ_DEMO_SCRIPT_DTV_Scan, nullptr, STR, STR, STR, STR);
    // Gets a number and two flags. The four strings given to Scan are not repeated, so what Play
    // needs from them must have been kept.
    cmd("QZ_DEMO_SCRIPT_DTV_Play", QZ_DEMO_SCRIPT_DTV_Play, nullptr, U32, BOOL, BOOL);
    cmd("QZ_DEMO_SCRIPT_DTV_Exit", QZ_DEMO_SCRIPT_DTV_Exit, nullptr);
}

} // namespace demo_symbols
