// Console layer of the audio decoder and audio output: the handle tables that the
// QZ_DEMO_SCRIPT_AUDIO_ and QZ_DEMO_SCRIPT_AOUT_ commands work on, their start-up
// initialisers, the commands, and the accessor through which other modules' commands
// borrow a decoder handle.
#pragma once

#include "board/qz_demo_gpio_script.h"
#include "qz_aout.h"
#include "qz_audio.h"
#include "qz_common.h"

// Declares the state and commands of two parallel consoles, one for decoders and one for outputs.
// Each keeps three handle tables, for opened, fetched and duplicated handles, with a counter
// beside every slot. A command takes a handle type to choose the table and a path to choose the
// slot, so a table entry has to be filled before a command can work on its handle. Values read by
// the attribute queries come back through global variables, since the return value only tells
// success from failure.
#define QZ_DEMO_AUDIO_CONSOLE_SLOTS 2u
// Output paths index the tables directly, so valid paths run from 0 to 10.
#define QZ_DEMO_AOUT_CONSOLE_SLOTS 11u

// What the open, connect and disconnect commands take as their input source.
typedef enum {
    // The values double as row numbers in the decoder source's table, so renumbering here means
    // reordering the rows there.
    E_QZ_DEMO_AUDIO_INPUT_DTV = 0,
    // Has its own player type and no input handle.
    E_QZ_DEMO_AUDIO_INPUT_AD = 1,
    // The only source whose input handle comes from the analog front end, chosen by a test on this
    // value before the table is used.
    E_QZ_DEMO_AUDIO_INPUT_ATV = 2,
    // The only source for which the source index counts; it selects the port.
    E_QZ_DEMO_AUDIO_INPUT_HDMI = 3,
    // VGA, CVBS, YPbPr and SCART open the same player with the same kind and differ only in the
    // external input they connect to.
    E_QZ_DEMO_AUDIO_INPUT_VGA = 4,
    E_QZ_DEMO_AUDIO_INPUT_CVBS = 5,
    E_QZ_DEMO_AUDIO_INPUT_YPBPR = 6,
    E_QZ_DEMO_AUDIO_INPUT_SCART = 7,
    // Shares its input kind with VGA to SCART but has its own player and no external input.
    E_QZ_DEMO_AUDIO_INPUT_KTV = 8,
    // The highest value. A new source after it needs a new table row and a larger row count.
    E_QZ_DEMO_AUDIO_INPUT_MM = 9,
} QZ_DEMO_AUDIO_InputSourceType_e;

// Decoder tables, indexed by audio path (0 main, 1 second).
extern QZ_HANDLE _hAudioOpen[QZ_DEMO_AUDIO_CONSOLE_SLOTS];
// Filled by the GetHandle command, independently of what the open table holds for the same path.
extern QZ_HANDLE _hAudioGet[QZ_DEMO_AUDIO_CONSOLE_SLOTS];
// Filled by duplicating the open table's handle of the same path.
extern QZ_HANDLE _hAudioDup[QZ_DEMO_AUDIO_CONSOLE_SLOTS];
// Counts per slot, so opening path 0 again does not change the count of path 1.
extern QZ_U32 _hAudioOpenCnt[QZ_DEMO_AUDIO_CONSOLE_SLOTS];
// Passed to the shared code together with the matching slot of _hAudioGet, so the two must be
// indexed by the same path.
extern QZ_U32 _hAudioGetCnt[QZ_DEMO_AUDIO_CONSOLE_SLOTS];
// Paired with _hAudioDup in the same way.
extern QZ_U32 _hAudioDupCnt[QZ_DEMO_AUDIO_CONSOLE_SLOTS];
// Output tables, indexed by output path.
extern QZ_HANDLE _hAoutOpen[QZ_DEMO_AOUT_CONSOLE_SLOTS];
// The output tables are separate from the decoder's: path 1 here and path 1 there are unrelated
// slots.
extern QZ_HANDLE _hAoutGet[QZ_DEMO_AOUT_CONSOLE_SLOTS];
extern QZ_HANDLE _hAoutDup[QZ_DEMO_AOUT_CONSOLE_SLOTS];
extern QZ_U32 _hAoutOpenCnt[QZ_DEMO_AOUT_CONSOLE_SLOTS];
extern QZ_U32 _hAoutGetCnt[QZ_DEMO_AOUT_CONSOLE_SLOTS];
extern QZ_U32 _hAoutDupCnt[QZ_DEMO_AOUT_CONSOLE_SLOTS];
// Replaced only when the GetCaps command succeeds, so it can hold an older answer after a failure.
extern QZ_AUDIO_Caps_t _stAudioCaps;
extern QZ_AOUT_Caps_t _stAoutCaps;

void QZ_DEMO_SCRIPT_AUDIO_VariableInit(void);
void QZ_DEMO_SCRIPT_AOUT_VariableInit(void);

// The decoder handle of a path from one table, the invalid handle when the slot is empty
// (result 1); a path beyond the table fails (result 0, the invalid handle written).
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_GetHandleEx(QZ_U32 u32AudioPath, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                        QZ_HANDLE* phAudio);

// Resolves an input source to the input handle the connect commands pass: none for digital
// TV, AD, karaoke and media, the front end's for ATV, the external input's for the others
// (HDMI at the given index, index 0 otherwise). 0 for a type beyond 9 (fail verdict).
QZ_U32 _QZ_DEMO_SCRIPT_AUDIO_GetExinHandle(const QZ_U32* peInputSrcType, const QZ_U32* pu32SourceIndex,
                                           QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_HANDLE* phInput);

// ---------------------------------------------------------------- decoder commands
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_Init(void);
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_DeInit(void);
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_GetCaps(void);
// u32AudioPath is 0 or 1, and eInputSrcType takes a QZ_DEMO_AUDIO_InputSourceType_e value, not a
// player type. The fallback to an existing handle is on only when the flag is exactly 1; any other
// non-zero value leaves it off.
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_Open(QZ_U32 u32AudioPath, QZ_U32 eInputSrcType, QZ_U32 u32Value, QZ_U8 bGetHandleIfOpenFail);
// Takes a player type where Open takes an input source. To fetch what Open made for source 3, pass
// E_QZ_AUDIO_PLAYER_HDMI and not 3.
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_GetHandle(QZ_U32 u32AudioPath, QZ_U32 ePlayerType);
// Open the path first, as the handle to copy is read from its open slot.
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_DupHandle(QZ_U32 u32AudioPath, QZ_U8 bStrongRef);
// Closes one handle per call, so a path with an opened and a duplicated handle needs one call for
// each type.
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_Close(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32AudioPath);
// The first handle type applies to the decoder and the last to the input; u32SourceIndex matters
// only for HDMI.
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_ConnectInput(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32AudioPath,
                                         QZ_U32 eInputSrcType, QZ_U32 u32SourceIndex,
                                         QZ_DEMO_SCRIPT_HandleType_e eInputHandleType);
// Takes the same arguments as ConnectInput because it resolves the input afresh.
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_DisconnectInput(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32AudioPath,
                                            QZ_U32 eInputSrcType, QZ_U32 u32SourceIndex,
                                            QZ_DEMO_SCRIPT_HandleType_e eInputHandleType);
// u32Codec is cut to its low byte before use.
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_Start(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32AudioPath, QZ_U32 u32Codec);
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_Stop(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32AudioPath);
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_EnableAd(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32AudioPath, QZ_U8 bADEnable);
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_RegisterCallback(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32AudioPath,
                                             const QZ_AUDIO_CallbackParams_t* pstCallbackParams);
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_UnRegisterCallback(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32AudioPath,
                                               QZ_U32 u32EventFlag);
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_Pause(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32AudioPath);
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_Resume(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32AudioPath);
// The value is not returned: read it from the read-back variables below after a result of 1. An
// attribute without a variable still returns 1 when the query works, but its value is not kept.
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_GetAttr(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32AudioPath, QZ_U32 eAttrType);
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_SetAttr(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32AudioPath, QZ_U32 eAttrType,
                                    QZ_U32 u32Value);
// The second argument is ignored.
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_DumpDbgInfo(QZ_U32 u32DbgInfo, QZ_U32 u32Unused);
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel);
// Changes the console code's own level, not the decoder library's, and returns 1 in every case.
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eDbgLevel);
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_PrivateCtrl(void);

// The attribute read-back record of the decoder GetAttr command.
extern QZ_U32 _u32GetAudioInfo2ESBUF, _u32GetAudioInfo2PCMBUF, _u32GetAudioInfo2FRAMECNT, _u32GetAudioInfo2Rate,
    _u32GetCommAudioInfo, _u32CheckPlayDone, _u32GetCommAudioInfoFRAMECNT, _u32GetAudioInfo2STATUS,
    _u32GetAudioStandard, _u32GetResultOfAutoStandardDetection, _u32GetCurrentAudioStatus, _u32GetSoundMode,
    _u32GetMtsMode, _u32GetAudioInfo2AccumEsCnt, _u32GetAudioInfo2MadBaseAddr, _u32GetAudioInfo2UNIESBase,
    _u32GetAudioInfo2UNIESSize, _u32GetAudioInfo2UNIESLevel, _u32GetAudioInfo2UNIPCMBase,
    _u32GetAudioInfo2UNIPCMSize, _u32GetAudioInfo2UNIPCM1Info, _u32GetSampleRate, _u32GetChannels,
    _u32Getu8ExtData, _u32GetNonPCM, _u32GetSyncMode, _u32GetAudioCodecType;
// Written by the CURRENT_PTS attribute alone.
extern QZ_U64 _u64GetCommAudioInfoPTS;

// ---------------------------------------------------------------- output commands
QZ_U32 QZ_DEMO_SCRIPT_AOUT_Init(void);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_DeInit(void);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_GetCaps(void);
// Has no input source argument, unlike the decoder's Open.
QZ_U32 QZ_DEMO_SCRIPT_AOUT_Open(QZ_U32 u32AoutPath, QZ_U32 u32Value, QZ_U8 bGetHandleIfOpenFail);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_GetHandle(QZ_U32 u32AoutPath);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_DupHandle(QZ_U32 u32AoutPath, QZ_U8 bStrongRef);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_Close(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32AoutPath);
// Shorthand for the two leading parameters of the commands below, undefined again after the last
// of them so that it does not leak to includers. SetVolume, for example, really takes four
// parameters: handle type, output path, ePath and volume.
#define AOUT_HT QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32AoutPath
QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetTrackMode(AOUT_HT, QZ_U32 eMode);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_GetTrackMode(AOUT_HT);
// Two paths meet here: u32AoutPath picks the console slot, while ePath is an argument of its own.
QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetVolume(AOUT_HT, QZ_U32 ePath, QZ_U8 u8Volume);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_GetVolume(AOUT_HT, QZ_U32 ePath);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetMute(AOUT_HT, QZ_U32 eType, QZ_U32 ePath, QZ_U8 bMute);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_GetMute(AOUT_HT, QZ_U32 ePath, QZ_U8 bMute);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetDelay(AOUT_HT, QZ_U32 eType, QZ_U32 u32DelayMs);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_GetDelay(AOUT_HT, QZ_U32 eType);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetDigitalMode(AOUT_HT, QZ_U32 ePath, QZ_U32 eMode);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_GetDigitalMode(AOUT_HT, QZ_U32 ePath);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetBalance(AOUT_HT, QZ_U8 u8LeftFactor, QZ_U8 u8RightFactor);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_GetAttr(AOUT_HT, QZ_U32 eAttrType);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetAttr(AOUT_HT, QZ_U32 eAttrType, QZ_U32 u32UsrParam);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetOutputSource(AOUT_HT, QZ_U32 eOutputSourceInfo);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_GetOutputSource(AOUT_HT);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_AdvSound_ProcessEnable(AOUT_HT, QZ_U32 eAdvSndType);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_AdvSound_SubProcessEnable(AOUT_HT, QZ_U32 eAdvSndFuncType, QZ_U8 bEnable);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_AdvSound_SetParam(AOUT_HT, QZ_U32 eAdvSndParamType, QZ_U32 u32Param1, QZ_U16 u16Param2);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_AdvSound_SetParam2(AOUT_HT, QZ_U32 eAdvSndParamType);
// Takes no handle type or path, so the level does not belong to a single output.
QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetPrescale(AOUT_HT, QZ_U16 u16Prescale, QZ_U8 bEnable);
// The five band values are followed by one flag, so a single call covers all the bands.
QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetGEQ(AOUT_HT, QZ_U16 u16Band1, QZ_U16 u16Band2, QZ_U16 u16Band3, QZ_U16 u16Band4,
                                  QZ_U16 u16Band5, QZ_U8 bEnable);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetTreble(AOUT_HT, QZ_U16 u16Treble, QZ_U8 bEnable);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetBass(AOUT_HT, QZ_U16 u16Bass, QZ_U8 bEnable);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetAVC(AOUT_HT, QZ_U16 u16AvcThr, QZ_U16 u16AvcAT, QZ_U16 u16AvcRT, QZ_U8 bEnable);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetSurround(AOUT_HT, QZ_U16 u16XA, QZ_U16 u16XB, QZ_U16 u16XK, QZ_U16 u16LpGain,
                                       QZ_U8 bEnable);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetSoundMode(AOUT_HT, QZ_U8 u8SoundMode, QZ_U8 bEnable);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetDRC(AOUT_HT, QZ_U16 u16DrcThr, QZ_U8 bEnable);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetHdmiArcCapability(AOUT_HT, QZ_U32 u32CodecType, QZ_U8 bSupport, QZ_U8 u8SupportCh,
                                                QZ_U8 u8SupportSampleRate, QZ_U8 u8SupportSAD);
QZ_U32 QZ_DEMO_SCRIPT_AOUT_SetVolumeFadingTime(AOUT_HT, QZ_U16 u16FadingTimeParam1, QZ_U16 u16FadingTimeParam2);
#undef AOUT_HT

// The output GetAttr command's read-back record.
extern QZ_U32 _u32AdVolume, _u32AdMute, _u32KTVMICINMute, _u32KTVMP3INMute, _u32KTVPCMINMute, _u32KTVMICINVolume,
    _u32KTVMP3INVolume, _u32KTVPCMINVolume, _u32CAPTURE1Volume, _u32CAPTURE2Volume, _u32CAPTURE1Mute,
    _u32CAPTURE2Mute;
// A pointer, unlike its neighbours, so it must be set to a record before anything reads through
// it.
extern QZ_AOUT_BSEParam_t* _pGBSEParam;
extern QZ_AOUT_HdmiTxStatus_t _HDMITxStatus;
