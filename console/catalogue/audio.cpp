// Audio: capture, the environment and output flows, and the decoder and output consoles.
#include "audio/qz_demo_acap.h"
#include "audio/qz_demo_audio.h"
#include "audio/qz_demo_audio_script.h"
#include "catalogue.h"

namespace demo_symbols {

// Builds the audio part of the console's command table: each cmd call ties a name to the function
// behind it and to the kinds of the arguments that follow. Registering runs none of those
// functions, it only hands over their addresses, so register_audio has to be called before the
// names can be used. A command's words then go straight to the function or through a small thunk
// that cuts them to the width the flow takes and passes the flow's result back. The enum kinds
// made at the top are shared by the flow and console commands.
void register_audio();

namespace {
// The flow commands take 32-bit words where the flows take bytes or 16 bits: the thunks
// narrow them as the flows would (the low bits).
QZ_U8 b(QZ_U32 v) { return static_cast<QZ_U8>(v); }
}  // namespace

// The third argument of every cmd call here is nullptr, and the kinds after it stand in the order
// of the function's parameters: the thunk of QZ_AUDIO_Start has three parameters and is followed
// by three kinds. When a function gains or loses a parameter, its kinds have to change with it.
// The command name is only a string to the compiler, so a misspelt one still builds.
void register_audio() {
    using namespace kinds;
    // Where a decoder or output console command takes this kind, it comes first and a 32-bit word
    // second. The capture commands and the flow commands do not use it.
    const auto HT = QZ_ENUM(QZ_DEMO_SCRIPT_HandleType_e);
    const auto DLV = QZ_ENUM(QZ_DEMO_DBG_LEVEL_e);
    // Only the output console uses this kind, for volume, mute and digital mode. The flow commands
    // for volume and mute take plain 32-bit words in its place.
    const auto PATH = QZ_ENUM(QZ_AOUT_Path_e);
    const auto INSRC = QZ_ENUM(QZ_DEMO_AUDIO_InputSourceType_e);
    // The decoder and the output have separate attribute enums. Their GetAttr and SetAttr commands
    // have the same shape, so it is easy to pass the wrong one of these two kinds when copying a
    // line.
    const auto AUD_ATTR = QZ_ENUM(QZ_AUDIO_AttrType_e);
    const auto AOUT_ATTR = QZ_ENUM(QZ_AOUT_AttrType_e);
    const auto DELAY = QZ_ENUM(QZ_AOUT_DelayType_e);
    // The three advanced sound kinds each serve a flow command and its console counterpart, so a
    // change to one reaches both.
    const auto ADV_TYPE = QZ_ENUM(QZ_AOUT_AdvSndType_e);
    const auto ADV_FUNC = QZ_ENUM(QZ_AOUT_AdvSndFuncType_e);
    const auto ADV_PARAM = QZ_ENUM(QZ_AOUT_AdvSndParamType_e);

    // ---------------------------------------------------------------- ACAP
    cmd("QZ_DEMO_SCRIPT_ACAP_Init", QZ_DEMO_SCRIPT_ACAP_Init, nullptr);
    cmd("QZ_DEMO_SCRIPT_ACAP_Open", QZ_DEMO_SCRIPT_ACAP_Open, nullptr);
    // These two enums serve this command alone, so their kinds are made in place: the device type
    // first, the capture source second.
    cmd("QZ_DEMO_SCRIPT_ACAP_SetAttr", QZ_DEMO_SCRIPT_ACAP_SetAttr, nullptr, QZ_ENUM(QZ_ACAP_AudioDeviceType_e), QZ_ENUM(QZ_ACAP_AudioCaptureSourceType_e));
    cmd("QZ_DEMO_SCRIPT_ACAP_Start", QZ_DEMO_SCRIPT_ACAP_Start, nullptr);
    cmd("QZ_DEMO_SCRIPT_ACAP_Read", QZ_DEMO_SCRIPT_ACAP_Read, nullptr, U32, BOOL);
    cmd("QZ_DEMO_SCRIPT_ACAP_Stop", QZ_DEMO_SCRIPT_ACAP_Stop, nullptr);
    cmd("QZ_DEMO_SCRIPT_ACAP_Close", QZ_DEMO_SCRIPT_ACAP_Close, nullptr);
    cmd("QZ_DEMO_SCRIPT_ACAP_DeInit", QZ_DEMO_SCRIPT_ACAP_DeInit, nullptr);
    // The lines above offer the capture one step at a time, from Init to DeInit. This command
    // stands apart from them and takes no arguments, so no choice reaches it from the command
    // line.
    cmd("QZ_DEMO_ACAPTEST", QZ_DEMO_ACAPTEST, nullptr);

    // ---------------------------------------------------------------- AUDIO: flows
    cmd("QZ_AUDIO_Help", QZ_DEMO_AUDIO_Help, nullptr);
    // All five arguments are handed over as text. Nothing here turns them into numbers or checks
    // their range; that is left to the function.
    cmd("QZ_AUDIO_InstallEnv", QZ_ModuleTest_AUDIO_InstallEnv, nullptr, STR, STR, STR, STR, STR);
    cmd("QZ_AUDIO_UninstallEnv", QZ_ModuleTest_AUDIO_UninstallEnv, nullptr, STR);
    // The unary plus turns the lambda into a plain function pointer, which works only while it
    // captures nothing. The first and third words keep their low 8 bits and the second its low 16:
    // 0x100, 0x10353, 1 reaches the flow as 0, 0x353, 1.
    cmd("QZ_AUDIO_Start", +[](QZ_U32 p, QZ_U32 pid, QZ_U32 c) { return QZ_DEMO_AUDIO_Start(b(p), QZ_U16(pid), b(c)); }, nullptr, U32, U32, U32);
    // The cut wraps and does not saturate, so 256 acts on the same target as 0 and 257 on the same
    // as 1. Pause and Resume behave alike.
    cmd("QZ_AUDIO_Stop", +[](QZ_U32 p) { return QZ_DEMO_AUDIO_Stop(b(p)); }, nullptr, U32);
    cmd("QZ_AUDIO_Pause", +[](QZ_U32 p) { return QZ_DEMO_AUDIO_Pause(b(p)); }, nullptr, U32);
    cmd("QZ_AUDIO_Resume", +[](QZ_U32 p) { return QZ_DEMO_AUDIO_Resume(b(p)); }, nullptr, U32);
    cmd("QZ_AUDIO_SetTrackMode", +[](QZ_U32 m) { return QZ_DEMO_AOUT_SetTrackMode(b(m)); }, nullptr, U32);
    cmd("QZ_AUDIO_GetTrackMode", QZ_DEMO_AOUT_GetTrackMode, nullptr);
    // Only the last word is cut to a byte; the first two reach the flow whole. A last word of
    // 0x100 therefore arrives as 0, although it was not zero when typed.
    cmd("QZ_AUDIO_Mute", +[](QZ_U32 t, QZ_U32 p, QZ_U32 m) { return QZ_DEMO_AOUT_Mute(t, p, b(m)); }, nullptr, U32, U32, U32);
    cmd("QZ_AUDIO_SetVol", +[](QZ_U32 p, QZ_U32 v) { return QZ_DEMO_AOUT_SetVolume(p, b(v)); }, nullptr, U32, U32);
    // Bound without a thunk, so both words arrive at their full 32 bits, unlike the byte taken by
    // QZ_AUDIO_ADEnable below.
    cmd("QZ_AUDIO_ADStart", QZ_DEMO_AUDIO_AD_Start, nullptr, U32, U32);
    cmd("QZ_AUDIO_ADStop", QZ_DEMO_AUDIO_AD_Stop, nullptr);
    cmd("QZ_AUDIO_ADEnable", +[](QZ_U32 e) { return QZ_DEMO_AUDIO_ADEnable(b(e)); }, nullptr, U32);
    cmd("QZ_AUDIO_SetADVol", +[](QZ_U32 v) { return QZ_DEMO_AOUT_SetADVolume(b(v)); }, nullptr, U32);
    cmd("QZ_AUDIO_GetADVol", QZ_DEMO_AOUT_GetADVolume, nullptr);
    cmd("QZ_AUDIO_SetADMute", +[](QZ_U32 m) { return QZ_DEMO_AOUT_SetADMute(b(m)); }, nullptr, U32);
    cmd("QZ_AUDIO_GetADMute", QZ_DEMO_AOUT_GetADMute, nullptr);
    cmd("QZ_AUDIO_SetCaptureVol", QZ_DEMO_AOUT_SetCaptureVolume, nullptr, U32, U32);
    // The first word stays whole, as in QZ_AUDIO_SetCaptureVol above, and only the second is cut
    // to a byte.
    cmd("QZ_AUDIO_SetCaptureMute", +[](QZ_U32 c, QZ_U32 m) { return QZ_DEMO_AOUT_SetCaptureMute(c, b(m)); }, nullptr, U32, U32);
    cmd("QZ_AUDIO_SetSpeakerDelay", QZ_DEMO_AOUT_SetSpeakerDelay, nullptr, U32);
    cmd("QZ_AUDIO_GetSpeakerDelay", QZ_DEMO_AOUT_GetSpeakerDelay, nullptr);
    cmd("QZ_AUDIO_SetSPDIFDelay", QZ_DEMO_AOUT_SetSPDIFDelay, nullptr, U32);
    cmd("QZ_AUDIO_GetSPDIFDelay", QZ_DEMO_AOUT_GetSPDIFDelay, nullptr);
    // The kinds here are already U8, so no cutting is done in this function, unlike the HDMITX and
    // SPDIF mode commands, which take a 32-bit word and keep its low byte.
    cmd("QZ_AUDIO_DIGITAL_SetMode", QZ_DEMO_AOUT_DIGITAL_SetMode, nullptr, U8, U8);
    // The command says HDMITX where the function says HDMI, so search for the function named in
    // this line and not for the command. Other flow names differ too, such as SetVol for
    // SetVolume.
    cmd("QZ_AUDIO_HDMITX_SetMute", +[](QZ_U32 m) { return QZ_DEMO_AOUT_HDMI_Mute(b(m)); }, nullptr, U32);
    cmd("QZ_AUDIO_HDMITX_GetMute", QZ_DEMO_AOUT_HDMI_GetMute, nullptr);
    cmd("QZ_AUDIO_HDMITX_SetMode", +[](QZ_U32 m) { return QZ_DEMO_AOUT_HDMI_SetMode(b(m)); }, nullptr, U32);
    cmd("QZ_AUDIO_HDMITX_GetMode", QZ_DEMO_AOUT_HDMI_GetMode, nullptr);
    cmd("QZ_AUDIO_SPDIF_SetMute", +[](QZ_U32 m) { return QZ_DEMO_AOUT_SPDIF_Mute(b(m)); }, nullptr, U32);
    cmd("QZ_AUDIO_SPDIF_GetMute", QZ_DEMO_AOUT_SPDIF_GetMute, nullptr);
    cmd("QZ_AUDIO_SPDIF_SetMode", +[](QZ_U32 m) { return QZ_DEMO_AOUT_SPDIF_SetMode(b(m)); }, nullptr, U32);
    cmd("QZ_AUDIO_SPDIF_GetMode", QZ_DEMO_AOUT_SPDIF_GetMode, nullptr);
    cmd("QZ_AUDIO_SPDIF_HWEnable", +[](QZ_U32 e) { return QZ_DEMO_AOUT_SPDIF_HWEN(b(e)); }, nullptr, U32);
    cmd("QZ_AUDIO_SetPrescale", QZ_DEMO_AOUT_SetPrescale, nullptr, U16);
    cmd("QZ_AUDIO_SetGEQ", QZ_DEMO_AOUT_SetGEQ, nullptr, U16, U16, U16, U16, U16);
    cmd("QZ_AUDIO_SetTreble", QZ_DEMO_AOUT_SetTreble, nullptr, U16);
    cmd("QZ_AUDIO_SetBass", QZ_DEMO_AOUT_SetBass, nullptr, U16);
    cmd("QZ_AUDIO_SetAvc", QZ_DEMO_AOUT_SetAVC, nullptr, U16, U16, U16);
    cmd("QZ_AUDIO_SetSurround", QZ_DEMO_AOUT_SetSurround, nullptr, U16, U16, U16, U16);
    // Plain cutting would turn 300 (0x12C) into 44 (0x2C), a factor nobody asked for. Anything
    // above 0xFF is therefore passed as 0xFF, the same value that 255 itself gives through the
    // other branch.
    cmd("QZ_AUDIO_SetBalance", +[](QZ_U32 l) {
        // A factor beyond a byte is refused whole rather than cut into range.
        return l > 0xFF ? QZ_DEMO_AOUT_SetBalance(0xFF) : QZ_DEMO_AOUT_SetBalance(b(l));
    }, nullptr, U32);
    cmd("QZ_AUDIO_SetSoundMode", QZ_DEMO_AOUT_SetSoundMode, nullptr, U8);
    cmd("QZ_AUDIO_SetDRC", QZ_DEMO_AOUT_SetDRC, nullptr, U16);
    cmd("QZ_AUDIO_SetNR", QZ_DEMO_AOUT_SetNR, nullptr, U16);
    cmd("QZ_AUDIO_SetECHO", QZ_DEMO_AOUT_SetEcho, nullptr, U16);
    cmd("QZ_AUDIO_SetAMPMute", QZ_DEMO_AOUT_SetAMPMute, nullptr, U8, BOOL);
    cmd("QZ_AUDIO_SetCaptureSource", QZ_DEMO_AOUT_SetCaptureSource, nullptr, U32, U32);
    cmd("QZ_AUDIO_SetKTVMute", QZ_DEMO_AOUT_SetKTVMute, nullptr, U8, BOOL);
    cmd("QZ_AUDIO_SetKTVVolume", QZ_DEMO_AOUT_SetKTVVolume, nullptr, U8, U8);
    cmd("QZ_AUDIO_AdvSoundProcessEnable", QZ_DEMO_AOUT_AdvSoundProcessEnable, nullptr, ADV_TYPE);
    cmd("QZ_AUDIO_AdvSoundSubProcessEnable", QZ_DEMO_AOUT_AdvSoundSubProcessEnable, nullptr, ADV_FUNC, BOOL);
    // The enum value arrives as a 32-bit word and stays whole. The middle word is cut to 16 bits,
    // so 65541 becomes 5, while the last is declared U16 and needs no cast.
    cmd("QZ_AUDIO_AdvSoundSetParam", +[](QZ_U32 t, QZ_U32 p1, QZ_U16 p2) { return QZ_DEMO_AOUT_AdvSoundSetParam(t, QZ_U16(p1), p2); }, nullptr, ADV_PARAM, U32, U16);
    // The command takes two words, but only the first reaches the function; the second has no
    // effect on the result.
    cmd("QZ_AUDIO_Dbg", +[](QZ_U32 s, QZ_U32) { return QZ_DEMO_AUDIO_DumpAudioInfo(s); }, nullptr, U32, U32);
    cmd("QZ_AUDIO_SetDbgLvl", +[](QZ_U32 m, QZ_U32 l) { return QZ_DEMO_AUDIO_SetDebugLevel(b(m), l); }, nullptr, U32, U32);
    // The first two words are cut to bytes, while the last stays whole and can use all 32 bits.
    cmd("QZ_AUDIO_SetEventNotify", +[](QZ_U32 p, QZ_U32 e, QZ_U32 f) { return QZ_DEMO_AUDIO_SetEventNotify(b(p), b(e), f); }, nullptr, U32, U32, U32);

    // ---------------------------------------------------------------- AUDIO: console
    cmd("QZ_DEMO_SCRIPT_AUDIO_Init", QZ_DEMO_SCRIPT_AUDIO_Init, nullptr);
    cmd("QZ_DEMO_SCRIPT_AUDIO_DeInit", QZ_DEMO_SCRIPT_AUDIO_DeInit, nullptr);
    cmd("QZ_DEMO_SCRIPT_AUDIO_GetCaps", QZ_DEMO_SCRIPT_AUDIO_GetCaps, nullptr);
    cmd("QZ_DEMO_SCRIPT_AUDIO_Open", QZ_DEMO_SCRIPT_AUDIO_Open, nullptr, U32, INSRC, U32, U8);
    cmd("QZ_DEMO_SCRIPT_AUDIO_Close", QZ_DEMO_SCRIPT_AUDIO_Close, nullptr, HT, U32);
    // The first HT and U32 belong to the decoder, and the source kind, word and second HT describe
    // the input. DisconnectInput takes the same list, so the two lines should change together.
    cmd("QZ_DEMO_SCRIPT_AUDIO_ConnectInput", QZ_DEMO_SCRIPT_AUDIO_ConnectInput, nullptr, HT, U32, INSRC, U32, HT);
    cmd("QZ_DEMO_SCRIPT_AUDIO_DisconnectInput", QZ_DEMO_SCRIPT_AUDIO_DisconnectInput, nullptr, HT, U32, INSRC, U32, HT);
    cmd("QZ_DEMO_SCRIPT_AUDIO_Start", QZ_DEMO_SCRIPT_AUDIO_Start, nullptr, HT, U32, U32);
    cmd("QZ_DEMO_SCRIPT_AUDIO_Stop", QZ_DEMO_SCRIPT_AUDIO_Stop, nullptr, HT, U32);
    cmd("QZ_DEMO_SCRIPT_AUDIO_EnableAd", QZ_DEMO_SCRIPT_AUDIO_EnableAd, nullptr, HT, U32, U8);
    cmd("QZ_DEMO_SCRIPT_AUDIO_UnRegisterCallback", QZ_DEMO_SCRIPT_AUDIO_UnRegisterCallback, nullptr, HT, U32, U32);
    cmd("QZ_DEMO_SCRIPT_AUDIO_Pause", QZ_DEMO_SCRIPT_AUDIO_Pause, nullptr, HT, U32);
    cmd("QZ_DEMO_SCRIPT_AUDIO_Resume", QZ_DEMO_SCRIPT_AUDIO_Resume, nullptr, HT, U32);
    cmd("QZ_DEMO_SCRIPT_AUDIO_GetAttr", QZ_DEMO_SCRIPT_AUDIO_GetAttr, nullptr, HT, U32, AUD_ATTR);
    // Whatever the attribute, its value travels as one 32-bit word; nothing here ties the value's
    // range to the attribute chosen.
    cmd("QZ_DEMO_SCRIPT_AUDIO_SetAttr", QZ_DEMO_SCRIPT_AUDIO_SetAttr, nullptr, HT, U32, AUD_ATTR, U32);
    cmd("QZ_DEMO_SCRIPT_AUDIO_GetHandle", QZ_DEMO_SCRIPT_AUDIO_GetHandle, nullptr, U32, QZ_ENUM(QZ_AUDIO_PlayerType_e));
    cmd("QZ_DEMO_SCRIPT_AUDIO_DupHandle", QZ_DEMO_SCRIPT_AUDIO_DupHandle, nullptr, U32, BOOL);
    cmd("QZ_DEMO_SCRIPT_AUDIO_DumpDbgInfo", QZ_DEMO_SCRIPT_AUDIO_DumpDbgInfo, nullptr, U32, U32);
    cmd("QZ_DEMO_SCRIPT_AUDIO_SetDebugLevel", QZ_DEMO_SCRIPT_AUDIO_SetDebugLevel, nullptr, LV);
    cmd("QZ_DEMO_SCRIPT_AUDIO_SetDemoDebugLevel", QZ_DEMO_SCRIPT_AUDIO_SetDemoDebugLevel, nullptr, DLV);

    // ---------------------------------------------------------------- AOUT
    cmd("QZ_AOUT_InstallEnv", QZ_ModuleTest_AOUT_InstallEnv, nullptr, U16, U32, U32);
    cmd("QZ_AOUT_UninstallEnv", QZ_ModuleTest_AOUT_UninstallEnv, nullptr);
    cmd("QZ_DEMO_SCRIPT_AOUT_Init", QZ_DEMO_SCRIPT_AOUT_Init, nullptr);
    cmd("QZ_DEMO_SCRIPT_AOUT_DeInit", QZ_DEMO_SCRIPT_AOUT_DeInit, nullptr);
    cmd("QZ_DEMO_SCRIPT_AOUT_GetCaps", QZ_DEMO_SCRIPT_AOUT_GetCaps, nullptr);
    cmd("QZ_DEMO_SCRIPT_AOUT_Open", QZ_DEMO_SCRIPT_AOUT_Open, nullptr, U32, U32, U8);
    cmd("QZ_DEMO_SCRIPT_AOUT_Close", QZ_DEMO_SCRIPT_AOUT_Close, nullptr, HT, U32);
    cmd("QZ_DEMO_SCRIPT_AOUT_SetTrackMode", QZ_DEMO_SCRIPT_AOUT_SetTrackMode, nullptr, HT, U32, QZ_ENUM(QZ_AOUT_TrackMode_e));
    cmd("QZ_DEMO_SCRIPT_AOUT_GetTrackMode", QZ_DEMO_SCRIPT_AOUT_GetTrackMode, nullptr, HT, U32);
    cmd("QZ_DEMO_SCRIPT_AOUT_SetVolume", QZ_DEMO_SCRIPT_AOUT_SetVolume, nullptr, HT, U32, PATH, U8);
    cmd("QZ_DEMO_SCRIPT_AOUT_GetVolume", QZ_DEMO_SCRIPT_AOUT_GetVolume, nullptr, HT, U32, PATH);
    // The setter takes a mute type before the path, while the getter below goes straight to the
    // path.
    cmd("QZ_DEMO_SCRIPT_AOUT_SetMute", QZ_DEMO_SCRIPT_AOUT_SetMute, nullptr, HT, U32, QZ_ENUM(QZ_AOUT_MuteType_e), PATH, BOOL);
    cmd("QZ_DEMO_SCRIPT_AOUT_GetMute", QZ_DEMO_SCRIPT_AOUT_GetMute, nullptr, HT, U32, PATH, BOOL);
    cmd("QZ_DEMO_SCRIPT_AOUT_SetDelay", QZ_DEMO_SCRIPT_AOUT_SetDelay, nullptr, HT, U32, DELAY, U32);
    cmd("QZ_DEMO_SCRIPT_AOUT_GetDelay", QZ_DEMO_SCRIPT_AOUT_GetDelay, nullptr, HT, U32, DELAY);
    cmd("QZ_DEMO_SCRIPT_AOUT_SetDigitalMode", QZ_DEMO_SCRIPT_AOUT_SetDigitalMode, nullptr, HT, U32, PATH, QZ_ENUM(QZ_AOUT_DigitalMode_e));
    cmd("QZ_DEMO_SCRIPT_AOUT_GetDigitalMode", QZ_DEMO_SCRIPT_AOUT_GetDigitalMode, nullptr, HT, U32, PATH);
    // Two separate bytes here, where QZ_AUDIO_SetBalance takes a single factor.
    cmd("QZ_DEMO_SCRIPT_AOUT_SetBalance", QZ_DEMO_SCRIPT_AOUT_SetBalance, nullptr, HT, U32, U8, U8);
    cmd("QZ_DEMO_SCRIPT_AOUT_GetAttr", QZ_DEMO_SCRIPT_AOUT_GetAttr, nullptr, HT, U32, AOUT_ATTR);
    cmd("QZ_DEMO_SCRIPT_AOUT_SetAttr", QZ_DEMO_SCRIPT_AOUT_SetAttr, nullptr, HT, U32, AOUT_ATTR, U32);
    cmd("QZ_DEMO_SCRIPT_AOUT_SetOutputSource", QZ_DEMO_SCRIPT_AOUT_SetOutputSource, nullptr, HT, U32, QZ_ENUM(QZ_AOUT_Output_SourceType_e));
    cmd("QZ_DEMO_SCRIPT_AOUT_GetOutputSource", QZ_DEMO_SCRIPT_AOUT_GetOutputSource, nullptr, HT, U32);
    cmd("QZ_DEMO_SCRIPT_AOUT_AdvSound_ProcessEnable", QZ_DEMO_SCRIPT_AOUT_AdvSound_ProcessEnable, nullptr, HT, U32, ADV_TYPE);
    cmd("QZ_DEMO_SCRIPT_AOUT_AdvSound_SubProcessEnable", QZ_DEMO_SCRIPT_AOUT_AdvSound_SubProcessEnable, nullptr, HT, U32, ADV_FUNC, BOOL);
    cmd("QZ_DEMO_SCRIPT_AOUT_AdvSound_SetParam", QZ_DEMO_SCRIPT_AOUT_AdvSound_SetParam, nullptr, HT, U32, ADV_PARAM, U32, U16);
    // The same leading kinds as SetParam above, without its two values.
    cmd("QZ_DEMO_SCRIPT_AOUT_AdvSound_SetParam2", QZ_DEMO_SCRIPT_AOUT_AdvSound_SetParam2, nullptr, HT, U32, ADV_PARAM);
    cmd("QZ_DEMO_SCRIPT_AOUT_GetHandle", QZ_DEMO_SCRIPT_AOUT_GetHandle, nullptr, U32);
    cmd("QZ_DEMO_SCRIPT_AOUT_DupHandle", QZ_DEMO_SCRIPT_AOUT_DupHandle, nullptr, U32, BOOL);
    cmd("QZ_DEMO_SCRIPT_AOUT_SetDebugLevel", QZ_DEMO_SCRIPT_AOUT_SetDebugLevel, nullptr, LV);
    // From here to SetDRC each command repeats the value kinds of the flow command for the same
    // effect, puts HT and U32 before them and adds a BOOL at the end: SetAVC has three U16 in
    // both. A change to an effect's values touches both lines.
    cmd("QZ_DEMO_SCRIPT_AOUT_SetPrescale", QZ_DEMO_SCRIPT_AOUT_SetPrescale, nullptr, HT, U32, U16, BOOL);
    cmd("QZ_DEMO_SCRIPT_AOUT_SetGEQ", QZ_DEMO_SCRIPT_AOUT_SetGEQ, nullptr, HT, U32, U16, U16, U16, U16, U16, BOOL);
    cmd("QZ_DEMO_SCRIPT_AOUT_SetTreble", QZ_DEMO_SCRIPT_AOUT_SetTreble, nullptr, HT, U32, U16, BOOL);
    cmd("QZ_DEMO_SCRIPT_AOUT_SetBass", QZ_DEMO_SCRIPT_AOUT_SetBass, nullptr, HT, U32, U16, BOOL);
    cmd("QZ_DEMO_SCRIPT_AOUT_SetAVC", QZ_DEMO_SCRIPT_AOUT_SetAVC, nullptr, HT, U32, U16, U16, U16, BOOL);
    cmd("QZ_DEMO_SCRIPT_AOUT_SetSurround", QZ_DEMO_SCRIPT_AOUT_SetSurround, nullptr, HT, U32, U16, U16, U16, U16, BOOL);
    cmd("QZ_DEMO_SCRIPT_AOUT_SetSoundMode", QZ_DEMO_SCRIPT_AOUT_SetSoundMode, nullptr, HT, U32, U8, BOOL);
    cmd("QZ_DEMO_SCRIPT_AOUT_SetDRC", QZ_DEMO_SCRIPT_AOUT_SetDRC, nullptr, HT, U32, U16, BOOL);
    cmd("QZ_DEMO_SCRIPT_AOUT_SetHdmiArcCapability", QZ_DEMO_SCRIPT_AOUT_SetHdmiArcCapability, nullptr, HT, U32, U32, BOOL, U8, U8, U8);
    cmd("QZ_DEMO_SCRIPT_AOUT_SetVolumeFadingTime", QZ_DEMO_SCRIPT_AOUT_SetVolumeFadingTime, nullptr, HT, U32, U16, U16);
}

} // namespace demo_symbols
