// A/V sync: the sync flows and the DTV chain's install and uninstall tests.
#include "catalogue.h"
#include "playback/qz_demo_inject.h"
#include "playback/qz_demo_source.h"
#include "qz_extin.h"
#include "playback/qz_demo_sync.h"
#include "playback/qz_demo_sync_script.h"

namespace demo_symbols {

void register_playback();

// Registers the sync commands first, then the injector, the injection player, the ready-made plays
// and the source flows, each group in a scope of its own for its enum descriptors. QZ_SYNC_Install
// goes through a lambda without captures, which the leading plus turns into a plain function
// pointer like the other handlers. Its display, window and decoder numbers are cut to a byte, so
// they must lie between 0 and 255: 256 would arrive as 0.
void register_playback() {
    using namespace kinds;
    // Console names drop the DEMO part of the function names in this group, so look up the second
    // argument, not the string, to find the code.
    cmd("QZ_SYNC_Init", QZ_DEMO_SYNC_Init, nullptr);
    cmd("QZ_SYNC_DeInit", QZ_DEMO_SYNC_DeInit, nullptr);
    // Three numbers to start, but one to stop or resync.
    cmd("QZ_SYNC_Start", QZ_DEMO_SYNC_Start, nullptr, U32, U32, U32);
    cmd("QZ_SYNC_Stop", QZ_DEMO_SYNC_Stop, nullptr, U32);
    cmd("QZ_SYNC_ReSync", QZ_DEMO_SYNC_Resync, nullptr, U32);
    cmd("QZ_SYNC_Dbg", QZ_DEMO_SYNC_SetDebug, nullptr, U32);
    // Display, window and decoder indices come as 32-bit words; the test takes bytes.
    cmd("QZ_SYNC_Install", +[](char* a, char* b, char* c, char* d, QZ_U32 dmx, QZ_U32 disp, QZ_U32 win, QZ_U32 vdec, QZ_U32 vpid, QZ_U32 pcr, QZ_U32 vcodec, QZ_U32 apid, QZ_U32 acodec) { return QZ_DEMO_SYNC_InstallTest(a, b, c, d, dmx, QZ_U8(disp), QZ_U8(win), QZ_U8(vdec), vpid, pcr, vcodec, apid, acodec); }, nullptr, STR, STR, STR, STR, U32, U32, U32, U32, U32, U32, U32, U32, U32);
    // Needs none of the 13 arguments of QZ_SYNC_Install, so what to take down has to be known to
    // the test itself.
    cmd("QZ_SYNC_UnInstall", QZ_DEMO_SYNC_UnInstallTest, nullptr);
    // The sync console on its own handle tables.
    {
        // Second argument of the sync script commands, after the U32. The injector and player
        // consoles below use the opposite order.
        const auto HT = QZ_ENUM(QZ_DEMO_SCRIPT_HandleType_e);
        const auto PF = QZ_ENUM(QZ_DEMO_SCRIPT_ParamFromType_e);
        const auto DLV = QZ_ENUM(QZ_DEMO_DBG_LEVEL_e);
        const auto MODE = QZ_ENUM(QZ_SYNC_SyncMode_e);
        // Used by SetMode alone.
        const auto PATH = QZ_ENUM(QZ_DEMO_SCRIPTS_DMX_Path_e);
        cmd("QZ_DEMO_SCRIPT_SYNC_Init", QZ_DEMO_SCRIPT_SYNC_Init, nullptr);
        cmd("QZ_DEMO_SCRIPT_SYNC_DeInit", QZ_DEMO_SCRIPT_SYNC_DeInit, nullptr);
        cmd("QZ_DEMO_SCRIPT_SYNC_Open", QZ_DEMO_SCRIPT_SYNC_Open, nullptr, U32);
        cmd("QZ_DEMO_SCRIPT_SYNC_Close", QZ_DEMO_SCRIPT_SYNC_Close, nullptr, U32, HT);
        cmd("QZ_DEMO_SCRIPT_SYNC_GetHandle", QZ_DEMO_SCRIPT_SYNC_GetHandle, nullptr, U32);
        cmd("QZ_DEMO_SCRIPT_SYNC_DupHandle", QZ_DEMO_SCRIPT_SYNC_DupHandle, nullptr, U32, HT, BOOL);
        // Ten arguments with HT in three places. The second belongs to the sync handle selected by
        // the leading U32; the seventh and ninth are further handle choices with a U32 between
        // them. They share one descriptor, so position is all that separates them.
        cmd("QZ_DEMO_SCRIPT_SYNC_SetMode", QZ_DEMO_SCRIPT_SYNC_SetMode, nullptr, U32, HT, MODE, PATH, U16, U8, HT, U32, HT, PF);
        // Start, Stop and ReSync end with PF, as the two setters SetMode and SetStc do. GetStc and
        // GetPcr stop after HT.
        cmd("QZ_DEMO_SCRIPT_SYNC_Start", QZ_DEMO_SCRIPT_SYNC_Start, nullptr, U32, HT, PF);
        cmd("QZ_DEMO_SCRIPT_SYNC_Stop", QZ_DEMO_SCRIPT_SYNC_Stop, nullptr, U32, HT, PF);
        cmd("QZ_DEMO_SCRIPT_SYNC_ReSync", QZ_DEMO_SCRIPT_SYNC_ReSync, nullptr, U32, HT, PF);
        // The value is passed as two 32-bit numbers whose order is fixed by the function's
        // parameters.
        cmd("QZ_DEMO_SCRIPT_SYNC_SetStc", QZ_DEMO_SCRIPT_SYNC_SetStc, nullptr, U32, HT, U32, U32, PF);
        cmd("QZ_DEMO_SCRIPT_SYNC_GetStc", QZ_DEMO_SCRIPT_SYNC_GetStc, nullptr, U32, HT);
        cmd("QZ_DEMO_SCRIPT_SYNC_GetPcr", QZ_DEMO_SCRIPT_SYNC_GetPcr, nullptr, U32, HT);
        // LV comes from kinds, while the demo's own level below uses the DLV enum; the two are
        // separate settings with separate descriptors.
        cmd("QZ_DEMO_SCRIPT_SYNC_SetDebugLevel", QZ_DEMO_SCRIPT_SYNC_SetDebugLevel, nullptr, LV);
        cmd("QZ_DEMO_SCRIPT_SYNC_SetDemoDebugLevel", QZ_DEMO_SCRIPT_SYNC_SetDemoDebugLevel, nullptr, DLV);
    }
    // These three debug commands each take one plain number and need no enum descriptor, so they
    // stand outside the scoped blocks.
    cmd("QZ_INJECT_Dbg", QZ_DEMO_INJECT_SetDebug, nullptr, U32);
    cmd("QZ_SI_Dbg", QZ_DEMO_SI_SetDebug, nullptr, U32);
    cmd("QZ_SWDMX_Dbg", QZ_DEMO_SWDMX_SetDebug, nullptr, U32);
    // The injector console on the injection handle tables.
    {
        // The one enum this group needs. There is no PF in its commands, so their values are
        // always typed in full.
        const auto HT = QZ_ENUM(QZ_DEMO_SCRIPT_HandleType_e);
        cmd("QZ_DEMO_SCRIPT_INJECT_GetCaps", QZ_DEMO_SCRIPT_INJECT_GetCaps, nullptr);
        cmd("QZ_DEMO_SCRIPT_INJECT_Init", QZ_DEMO_SCRIPT_INJECT_Init, nullptr);
        cmd("QZ_DEMO_SCRIPT_INJECT_DeInit", QZ_DEMO_SCRIPT_INJECT_DeInit, nullptr);
        // Starts with a number and has no HT, as does DupHandle. From Close onward the commands
        // that work on an open injector begin with HT and then U32, the reverse of the sync
        // console.
        cmd("QZ_DEMO_SCRIPT_INJECT_Open", QZ_DEMO_SCRIPT_INJECT_Open, nullptr, U32, U8, U8);
        cmd("QZ_DEMO_SCRIPT_INJECT_DupHandle", QZ_DEMO_SCRIPT_INJECT_DupHandle, nullptr, U32, BOOL);
        cmd("QZ_DEMO_SCRIPT_INJECT_Close", QZ_DEMO_SCRIPT_INJECT_Close, nullptr, HT, U32);
        cmd("QZ_DEMO_SCRIPT_INJECT_Start", QZ_DEMO_SCRIPT_INJECT_Start, nullptr, HT, U32);
        cmd("QZ_DEMO_SCRIPT_INJECT_Stop", QZ_DEMO_SCRIPT_INJECT_Stop, nullptr, HT, U32);
        cmd("QZ_DEMO_SCRIPT_INJECT_QueryFreeBuffer", QZ_DEMO_SCRIPT_INJECT_QueryFreeBuffer, nullptr, HT, U32);
        // The U64 keeps a value above 0xFFFFFFFF whole instead of splitting it in two as SetStc
        // does. Three BOOLs in a row follow, told apart by position alone. The player's command of
        // the same name has an identical list.
        cmd("QZ_DEMO_SCRIPT_INJECT_WriteBufferComplete", QZ_DEMO_SCRIPT_INJECT_WriteBufferComplete, nullptr, HT, U32, U8, U32, U64, BOOL, BOOL, BOOL);
        cmd("QZ_DEMO_SCRIPT_INJECT_Clear", QZ_DEMO_SCRIPT_INJECT_Clear, nullptr, HT, U32);
        // The attribute is a raw byte followed by its value; GetAttr takes the same list without
        // the value.
        cmd("QZ_DEMO_SCRIPT_INJECT_SetAttr", QZ_DEMO_SCRIPT_INJECT_SetAttr, nullptr, HT, U32, U8, U32);
        cmd("QZ_DEMO_SCRIPT_INJECT_GetAttr", QZ_DEMO_SCRIPT_INJECT_GetAttr, nullptr, HT, U32, U8);
        cmd("QZ_DEMO_SCRIPT_INJECT_SetDebugLevel", QZ_DEMO_SCRIPT_INJECT_SetDebugLevel, nullptr, LV);
        // Registered with the injector although its name says INJPLAY. It takes one string and no
        // handle.
        cmd("QZ_DEMO_SCRIPT_INJPLAY_GetTsStrmInfo", QZ_DEMO_SCRIPT_INJPLAY_GetTsStrmInfo, nullptr, STR);
    }
    // The injection-player console on the player tables.
    {
        const auto HT = QZ_ENUM(QZ_DEMO_SCRIPT_HandleType_e);
        const auto DLV = QZ_ENUM(QZ_DEMO_DBG_LEVEL_e);
        const auto STRM = QZ_ENUM(QZ_INJECT_StreamType_e);
        cmd("QZ_DEMO_SCRIPT_INJPLAY_GetCaps", QZ_DEMO_SCRIPT_INJPLAY_GetCaps, nullptr);
        cmd("QZ_DEMO_SCRIPT_INJPLAY_Init", QZ_DEMO_SCRIPT_INJPLAY_Init, nullptr);
        cmd("QZ_DEMO_SCRIPT_INJPLAY_DeInit", QZ_DEMO_SCRIPT_INJPLAY_DeInit, nullptr);
        // Unlike the injector's Open, this one begins with HT. DupHandle still begins with the
        // number.
        cmd("QZ_DEMO_SCRIPT_INJPLAY_Open", QZ_DEMO_SCRIPT_INJPLAY_Open, nullptr, HT, U8, U8);
        cmd("QZ_DEMO_SCRIPT_INJPLAY_DupHandle", QZ_DEMO_SCRIPT_INJPLAY_DupHandle, nullptr, U32, BOOL);
        cmd("QZ_DEMO_SCRIPT_INJPLAY_Close", QZ_DEMO_SCRIPT_INJPLAY_Close, nullptr, HT, U32);
        // Video and audio share the STRM enum, so the descriptor offers the same stream types to
        // both commands and does not keep an audio type out of the video one.
        cmd("QZ_DEMO_SCRIPT_INJPLAY_SetVideoCodecData", QZ_DEMO_SCRIPT_INJPLAY_SetVideoCodecData, nullptr, HT, U32, STRM, U32);
        cmd("QZ_DEMO_SCRIPT_INJPLAY_SetAudioCodecData", QZ_DEMO_SCRIPT_INJPLAY_SetAudioCodecData, nullptr, HT, U32, STRM, U32);
        cmd("QZ_DEMO_SCRIPT_INJPLAY_Start", QZ_DEMO_SCRIPT_INJPLAY_Start, nullptr, HT, U32);
        cmd("QZ_DEMO_SCRIPT_INJPLAY_Stop", QZ_DEMO_SCRIPT_INJPLAY_Stop, nullptr, HT, U32);
        cmd("QZ_DEMO_SCRIPT_INJPLAY_QueryFreeBuffer", QZ_DEMO_SCRIPT_INJPLAY_QueryFreeBuffer, nullptr, HT, U32);
        cmd("QZ_DEMO_SCRIPT_INJPLAY_WriteBufferComplete", QZ_DEMO_SCRIPT_INJPLAY_WriteBufferComplete, nullptr, HT, U32, U8, U32, U64, BOOL, BOOL, BOOL);
        cmd("QZ_DEMO_SCRIPT_INJPLAY_Pause", QZ_DEMO_SCRIPT_INJPLAY_Pause, nullptr, HT, U32);
        cmd("QZ_DEMO_SCRIPT_INJPLAY_Resume", QZ_DEMO_SCRIPT_INJPLAY_Resume, nullptr, HT, U32);
        // The two fast modes and SlowForward add a byte to the player selection. StepDisp and Seek
        // take the selection alone.
        cmd("QZ_DEMO_SCRIPT_INJPLAY_FastForward", QZ_DEMO_SCRIPT_INJPLAY_FastForward, nullptr, HT, U32, U8);
        cmd("QZ_DEMO_SCRIPT_INJPLAY_FastBackward", QZ_DEMO_SCRIPT_INJPLAY_FastBackward, nullptr, HT, U32, U8);
        cmd("QZ_DEMO_SCRIPT_INJPLAY_SlowForward", QZ_DEMO_SCRIPT_INJPLAY_SlowForward, nullptr, HT, U32, U8);
        cmd("QZ_DEMO_SCRIPT_INJPLAY_StepDisp", QZ_DEMO_SCRIPT_INJPLAY_StepDisp, nullptr, HT, U32);
        cmd("QZ_DEMO_SCRIPT_INJPLAY_Seek", QZ_DEMO_SCRIPT_INJPLAY_Seek, nullptr, HT, U32);
        cmd("QZ_DEMO_SCRIPT_INJPLAY_GetPlaybackState", QZ_DEMO_SCRIPT_INJPLAY_GetPlaybackState, nullptr, HT, U32);
        // Has one byte more than the injector's Clear.
        cmd("QZ_DEMO_SCRIPT_INJPLAY_Clear", QZ_DEMO_SCRIPT_INJPLAY_Clear, nullptr, HT, U32, U8);
        cmd("QZ_DEMO_SCRIPT_INJPLAY_GetAttr", QZ_DEMO_SCRIPT_INJPLAY_GetAttr, nullptr, HT, U32, U8);
        cmd("QZ_DEMO_SCRIPT_INJPLAY_SetAttr", QZ_DEMO_SCRIPT_INJPLAY_SetAttr, nullptr, HT, U32, U8);
        // The event is a plain U32 in both the register and unregister commands; no enum
        // descriptor is set up for it in this block.
        cmd("QZ_DEMO_SCRIPT_INJPLAY_RegisterCallback", QZ_DEMO_SCRIPT_INJPLAY_RegisterCallback, nullptr, HT, U32, U32);
        cmd("QZ_DEMO_SCRIPT_INJPLAY_UnRegisterCallback", QZ_DEMO_SCRIPT_INJPLAY_UnRegisterCallback, nullptr, HT, U32, U32);
        cmd("QZ_DEMO_SCRIPT_INJPLAY_SetDebugLevel", QZ_DEMO_SCRIPT_INJPLAY_SetDebugLevel, nullptr, LV);
        cmd("QZ_DEMO_SCRIPT_INJPLAY_SetDemoDebugLevel", QZ_DEMO_SCRIPT_INJPLAY_SetDemoDebugLevel, nullptr, DLV);
    }
    // The injection plays, their environment and the file readers on a console player.
    {
        const auto HT = QZ_ENUM(QZ_DEMO_SCRIPT_HandleType_e);
        // Install takes a number and three bytes, while uninstall takes nothing.
        cmd("QZ_INJECT_Install", QZ_ModuleTest_Inject_InstallEnv, nullptr, U32, U8, U8, U8);
        cmd("QZ_INJECT_UnInstall", QZ_ModuleTest_Inject_UnInstallEnv, nullptr);
        cmd("QZ_INJECT_Init", QZ_DEMO_INJECT_Init, nullptr);
        cmd("QZ_INJECT_DeInit", QZ_DEMO_INJECT_DeInit, nullptr);
        // The two transport stream plays take a string and a number; the Mp3 and Ves plays take
        // the string alone. Pause, resume and stop have no arguments, so they must work on a play
        // that the module remembers, not on one chosen here.
        cmd("QZ_INJECT_TsPlay", QZ_DEMO_INJECT_TsPlay, nullptr, STR, U32);
        cmd("QZ_INJECT_TsPause", QZ_DEMO_INJECT_TsPause, nullptr);
        cmd("QZ_INJECT_TsResume", QZ_DEMO_INJECT_TsResume, nullptr);
        cmd("QZ_INJECT_TsStop", QZ_DEMO_INJECT_TsStop, nullptr);
        cmd("QZ_INJECT_TsAVesPlay", QZ_DEMO_INJECT_TsAVesPlay, nullptr, STR, U32);
        cmd("QZ_INJECT_TsAVesPause", QZ_DEMO_INJECT_TsAVesPause, nullptr);
        cmd("QZ_INJECT_TsAVesResume", QZ_DEMO_INJECT_TsAVesResume, nullptr);
        cmd("QZ_INJECT_TsAVesStop", QZ_DEMO_INJECT_TsAVesStop, nullptr);
        cmd("QZ_INJECT_Mp3Play", QZ_DEMO_INJECT_Mp3Play, nullptr, STR);
        cmd("QZ_INJECT_Mp3Pause", QZ_DEMO_INJECT_Mp3Pause, nullptr);
        cmd("QZ_INJECT_Mp3Resume", QZ_DEMO_INJECT_Mp3Resume, nullptr);
        cmd("QZ_INJECT_Mp3Stop", QZ_DEMO_INJECT_Mp3Stop, nullptr);
        cmd("QZ_INJECT_VesPlay", QZ_DEMO_INJECT_VesPlay, nullptr, STR);
        cmd("QZ_INJECT_VesPause", QZ_DEMO_INJECT_VesPause, nullptr);
        cmd("QZ_INJECT_VesResume", QZ_DEMO_INJECT_VesResume, nullptr);
        cmd("QZ_INJECT_VesStop", QZ_DEMO_INJECT_VesStop, nullptr);
        cmd("QZ_INJECT_Stop", QZ_DEMO_INJECT_Stop, nullptr);
        // The first two arguments select the player as in the player console, then come the string
        // and a byte. StopFileReader gets nothing but a byte, so that has to be enough to tell
        // which reader is meant.
        cmd("QZ_DEMO_SCRIPT_INJECT_StartFileReader", QZ_DEMO_SCRIPT_INJECT_StartFileReader, nullptr, HT, U32, STR, U8);
        cmd("QZ_DEMO_SCRIPT_INJECT_StopFileReader", QZ_DEMO_SCRIPT_INJECT_StopFileReader, nullptr, U8);
    }
    // The source flows, one source after another in window 0 of display 0.
    {
        // Needed by the Extin flow alone; the others take plain numbers or nothing.
        const auto SRC = QZ_ENUM(QZ_EXTIN_INPUTSOURCE_TYPE_e);
        cmd("QZ_DEMO_SCRIPT_SOURCE_CommomInit", QZ_DEMO_SCRIPT_SOURCE_CommomInit, nullptr);
        cmd("QZ_DEMO_SCRIPT_SOURCE_CommomDeInit", QZ_DEMO_SCRIPT_SOURCE_CommomDeInit, nullptr);
        cmd("QZ_DEMO_SCRIPT_SOURCE_Extin", QZ_DEMO_SCRIPT_SOURCE_Extin, nullptr, SRC, U32);
        cmd("QZ_DEMO_SCRIPT_SOURCE_Atv", QZ_DEMO_SCRIPT_SOURCE_Atv, nullptr, U32);
        cmd("QZ_DEMO_SCRIPT_SOURCE_Dtv", QZ_DEMO_SCRIPT_SOURCE_Dtv, nullptr, U32, U32);
        cmd("QZ_DEMO_SCRIPT_SOURCE_Inject", QZ_DEMO_SCRIPT_SOURCE_Inject, nullptr);
        // A second init and deinit pair besides CommomInit and CommomDeInit, so keep the two apart
        // when writing a script.
        cmd("QZ_DEMO_SCRIPT_SOURCE_InjplayCommonInit", QZ_DEMO_SCRIPT_SOURCE_InjplayCommonInit, nullptr);
        cmd("QZ_DEMO_SCRIPT_SOURCE_InjplayCommonDeInit", QZ_DEMO_SCRIPT_SOURCE_InjplayCommonDeInit, nullptr);
        cmd("QZ_DEMO_SCRIPT_SOURCE_InjPlay", QZ_DEMO_SCRIPT_SOURCE_InjPlay, nullptr);
        // Three plain numbers and no SRC, so the source enum's names cannot be used here as they
        // can with the Extin flow.
        cmd("QZ_DEMO_SCRIPT_SOURCE_All", QZ_DEMO_SCRIPT_SOURCE_All, nullptr, U32, U32, U32);
    }
}

} // namespace demo_symbols
