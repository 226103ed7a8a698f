// The injection play flows: a transport stream written as it is into one player (TS), split
// by the software demultiplexer into a video and an audio player (TS + A/V ES), an MP3 file
// (MP3) and a video ES record file (VES); each with play, pause, resume and stop, a
// dispatcher that stops whichever play is active, and the event callback that stops it once
// video and audio have both played out.
#include <pthread.h>

#include <cstdio>
#include <cstring>

#include "playback/qz_demo_inject.h"
#include "qz_audio.h"
#include "qz_display.h"
#include "qz_si.h"
#include "qz_swdmx.h"
#include "qz_sys.h"

// Gate for the module: inited() tests it in the play, pause, resume and stop functions.
// QZ_DEMO_INJECT_Init raises it only after its last step has succeeded.
QZ_U8 _bInjectInited = 0;
// A handle other than QZ_INVALID_HANDLE means the player is open. may_play() and stop_close() rely
// on that alone, so a failed open has to put the invalid value back.
QZ_HANDLE _hInjTsPlayer = QZ_INVALID_HANDLE;
// Filled by _QZ_DEMO_INJECT_OpenAudio and used by _QZ_DEMO_INJECT_SetAudioStreamType. The play
// functions do not open it themselves, so it has to be opened before a play that sets the audio
// stream type.
QZ_HANDLE _hInjAudio = QZ_INVALID_HANDLE;
// The TS + A/V ES play opens one demultiplexer per elementary stream, both on the same file.
// Either handle stays invalid when the programme lacks that stream.
QZ_HANDLE _hSwdmxVes = QZ_INVALID_HANDLE;
QZ_HANDLE _hSwdmxAes = QZ_INVALID_HANDLE;
// Tells QZ_DEMO_INJECT_Stop which stop function to call. A play sets it as its last step and a
// stop resets it as its last step; while it is NONE the dispatcher returns 1 without touching a
// player.
volatile QZ_U32 _eInjPlayMode = E_QZ_DEMO_INJECT_PLAY_FILE_MODE_NONE;
// The two done flags are set by the event callback and preset by expect_done(). The callback stops
// the play when both are 1.
volatile QZ_U8 _bInjAudioDone = 0;
volatile QZ_U8 _bInjVideoDone = 0;
// The window that the TS and VES plays unmute once their player has started.
QZ_HANDLE _hMainWinHandleInjplay = QZ_INVALID_HANDLE;

namespace {
// The callback's stop and the console's stops run one at a time: both close the same players.
pthread_mutex_t stop_lock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

// Holds stop_lock for a scope, so each early return of a stop function releases it. When the event
// callback starts the stop, its thread already owns the lock and takes it again here, which is why
// the mutex must be recursive.
struct StopGuard {
    StopGuard() { pthread_mutex_lock(&stop_lock); }
    ~StopGuard() { pthread_mutex_unlock(&stop_lock); }
};

// fn and line come from the caller, so the message names the entry point that was refused and not
// this helper.
bool inited(const char* fn, int line) {
    if (_bInjectInited) return true;
    std::printf("Error: %s(%d)module hasn't been inited!\n", fn, line);
    return false;
}

bool valid(QZ_HANDLE h) { return h != QZ_INVALID_HANDLE; }

// Only the result is reported here. On failure the caller writes QZ_INVALID_HANDLE into its
// handle, because the later stop would otherwise take the leftover value for an open player.
QZ_RESULT open_player(QZ_U32 type, QZ_HANDLE* h) {
    QZ_INJPLAY_OpenParams_t p{};
    p.u16SizeofStructure = sizeof p;
    p.u32Path = 0;
    p.eStreamType = type;
    return QZ_INJPLAY_Open(&p, h);
}

// All players and events share one callback, which tells the events apart by their value.
QZ_RESULT register_events(QZ_HANDLE h, QZ_U32 mask) {
    QZ_INJPLAY_CallbackParams_t cb{};
    cb.u32EventMask = mask;
    cb.pfnCallback = _QZ_DEMO_INJECT_EventCallback;
    return QZ_INJPLAY_RegisterCallback(h, &cb);
}

// A new play hears only its own done events.
void new_play() {
    // Zero for both is only the starting point; the play calls expect_done() next, which presets
    // the flag of a kind it does not carry.
    _bInjAudioDone = 0;
    _bInjVideoDone = 0;
}

// The player says a kind has played out only for a kind the play carries: a kind the play
// lacks counts as done from the start, so the play ends when what it has has played out.
void expect_done(bool video, bool audio) {
    // For example, the MP3 play passes (false, true), which gives video 1 and audio 0, so the
    // single audio event completes the pair. This has to run before the player starts, or it could
    // overwrite a flag the callback has already set.
    _bInjVideoDone = video ? 0 : 1;
    _bInjAudioDone = audio ? 0 : 1;
}

// The common opening of a play: the module is up, the file named (where the way needs it),
// and the players it uses free (the VES play uses only the VES player). A play that may start
// hears only its own done events.
bool may_play(const char* fn, int line, const char* file, bool need_file, bool ves_only) {
    // The checks run from the cheapest precondition to the state of the players, and the first one
    // that fails prints its reason and refuses the play.
    if (!inited(fn, line)) return false;
    if (need_file && !file) {
        std::printf("Error: %s(%d) got NULL filename!\n", fn, line);
        return false;
    }
    // With ves_only the second half of the test drops out: an open TS or AES player does not block
    // the VES play, but an open VES player does.
    if (valid(_hInjVesPlayer) || (!ves_only && (valid(_hInjTsPlayer) || valid(_hInjAesPlayer)))) {
        std::printf("Error: %s(%d) a injection player is playing now, plz stop previous INJECT player before play next "
                    "file!\n",
                    fn, line);
        return false;
    }
    // Reached only when nothing refused the play, so a rejected request leaves the done flags of a
    // running play as they are.
    new_play();
    return true;
}

// The events of `mask` registered, then the player started; the failing call's result.
QZ_RESULT register_and_start(QZ_HANDLE h, QZ_U32 mask, const char* fn, int line) {
    // Registration comes before the start so that no event of the running player can be missed. A
    // failure leaves the player open; closing it is the job of the stop that the caller runs
    // afterwards.
    QZ_RESULT r = register_events(h, mask);
    if (r != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_RegisterCallback(...)!\n", r, fn, line);
        return r;
    }
    if ((r = QZ_INJPLAY_Start(h)) != QZ_OK) std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_Start(...)!\n", r, fn, line);
    return r;
}

// A reader of the file on `h`; its result, with the line when it failed.
QZ_U32 start_reader(QZ_HANDLE h, const char* file, QZ_DEMO_INJECT_FileReader_t* reader, QZ_OS_TaskEntry_pfn task,
                    const char* fn, int line) {
    // Returns 0 on success, unlike the play and stop functions, which return 1.
    QZ_U32 r = _QZ_DEMO_INJECT_StartFileReader(h, file, reader, task);
    if (r != 0) std::printf("Error 0x%x: %s(%d) failed to _QZ_DEMO_INJECT_StartFileReader(...)!\n", r, fn, line);
    return r;
}

// Stop and close of one player; false (with the line) at the first failure.
bool stop_close(QZ_HANDLE* h, const char* fn, const char* what) {
    // A player that was never opened counts as stopped. The TS + A/V stop depends on this when the
    // programme has only one of the two streams or the play failed halfway.
    if (!valid(*h)) return true;
    // The player is stopped before it is closed. If either call fails the handle keeps its value,
    // so a later stop can try again and may_play() goes on refusing a new play that needs this
    // player.
    QZ_RESULT r = QZ_INJPLAY_Stop(*h);
    if (r != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_Stop(...)%s", r, fn, __LINE__, what);
        return false;
    }
    r = QZ_INJPLAY_Close(*h);
    if (r != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_Close(...)%s", r, fn, __LINE__, what);
        return false;
    }
    *h = QZ_INVALID_HANDLE;
    return true;
}
}  // namespace

// ---------------------------------------------------------------- life cycle
QZ_U32 QZ_DEMO_INJECT_Init(void) {
    // A second init is a success that does nothing, so the libraries are not initialised twice.
    if (_bInjectInited) return 1;
    QZ_RESULT r;
    QZ_SWDMX_InitParams_t sw{};
    if ((r = QZ_SWDMX_Init(&sw)) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to execute QZ_SWDMX_Init()!\n", r, __FUNCTION__, __LINE__);
    } else {
        QZ_SI_InitParams_t si{};
        si.u16SizeofStructure = sizeof si;
        QZ_INJECT_InitParams_t inj{};
        inj.u16SizeofStructure = sizeof inj;
        QZ_INJPLAY_InitParams_t play{};
        play.u16SizeofStructure = sizeof play;
        QZ_INJPLAY_Caps_t caps{};
        caps.u16SizeofStructure = sizeof caps;
        // The steps run in this order and the first failure skips the rest. Only a complete run
        // returns from inside the chain, so control that falls out of it has met an error and
        // reaches the clean-up below.
        if ((r = QZ_SI_Init(&si)) != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to execute QZ_SI_Init()!\n", r, __FUNCTION__, __LINE__);
        } else if ((r = QZ_INJECT_Init(&inj)) != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to execute QZ_INJECT_Init()!\n", r, __FUNCTION__, __LINE__);
        } else if ((r = QZ_INJPLAY_Init(&play)) != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to execute QZ_INJPLAY_Init()!\n", r, __FUNCTION__, __LINE__);
        } else if ((r = QZ_INJPLAY_GetCaps(&caps)) != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to execute QZ_INJPLAY_GetCaps()!\n", r, __FUNCTION__, __LINE__);
        } else {
            std::printf("MAX TS injection buffer size = %d bytes\n", static_cast<int>(caps.u32TsBufferSize));
            std::printf("MAX VPES injection buffer size = %d bytes\n", static_cast<int>(caps.u32VpesBufferSize));
            std::printf("MAX APES injection buffer size = %d bytes\n", static_cast<int>(caps.u32ApesBufferSize));
            std::printf("MAX VES injection buffer size = %d bytes\n", static_cast<int>(caps.u32VesBufferSize));
            std::printf("MAX PES injection buffer size = %d bytes\n", static_cast<int>(caps.u32PesBufferSize));
            // The flags are cleared before the module is marked as up, since no play can start
            // until then.
            new_play();
            _bInjectInited = 1;
            return 1;
        }
    }
    QZ_SI_DeInit();
    QZ_SWDMX_DeInit();
    QZ_INJPLAY_DeInit();
    return 0;
}

// Running plays are not stopped here. Stop them first: once the flag is 0, the stop functions
// return at inited() and no longer reach their players. A repeated call skips the library calls
// and still returns 1.
QZ_U32 QZ_DEMO_INJECT_DeInit(void) {
    if (_bInjectInited) {
        QZ_SI_DeInit();
        QZ_SWDMX_DeInit();
        QZ_INJECT_DeInit();
        QZ_INJPLAY_DeInit();
        QZ_SYS_DeInit();
    }
    _bInjectInited = 0;
    new_play();
    return 1;
}

// ---------------------------------------------------------------- audio
QZ_U32 _QZ_DEMO_INJECT_OpenAudio(void) {
    QZ_AUDIO_OpenParams_t p{};
    p.u16Size = sizeof p;
    p.ePath = 0;
    p.ePlayerType = 0;
    p.eInputKind = 1;
    // If the open fails, the function falls back to asking for a handle with QZ_AUDIO_GetHandle.
    // Only when both fail does it return 0.
    if (QZ_AUDIO_Open(&p, &_hInjAudio) == QZ_OK) return 1;
    if (QZ_AUDIO_GetHandle(0, 0, &_hInjAudio) == QZ_OK) return 1;
    // Reset explicitly so that nothing left by the two failed calls is taken for a handle.
    _hInjAudio = QZ_INVALID_HANDLE;
    std::printf("Can not open | get audio handle \n");
    return 0;
}

// Returns 1 on success and 0 on failure. The TS play passes 1, and the plays that feed an audio
// elementary stream pass 3. It works on _hInjAudio, so the audio handle must have been obtained
// before.
QZ_U32 _QZ_DEMO_INJECT_SetAudioStreamType(QZ_U32 u32StreamType) {
    if (QZ_AUDIO_SetAttr(_hInjAudio, E_QZ_AUDIO_ATTR_STREAM_TYPE, &u32StreamType) == QZ_OK) return 1;
    std::printf("Failed to set Audio Stream type \n");
    return 0;
}

// ---------------------------------------------------------------- software demultiplexer
QZ_U32 _QZ_DEMO_INJECT_StartEsSwdmx(const char* pszFileName, QZ_U16 u16VideoPid, QZ_U16 u16AudioPid) {
    // With neither stream there is nothing to split. Any nonzero result means failure to the
    // caller, and 0 means success.
    if (u16VideoPid == QZ_INVALID_PID && u16AudioPid == QZ_INVALID_PID) return 8;
    // Cleared before the opens, because no separate start call follows them and the previous stop
    // left the flag at 1.
    _bInjEsPushStop = 0;
    QZ_RESULT r = QZ_OK;
    if (u16VideoPid != QZ_INVALID_PID) {
        QZ_SWDMX_OpenParams_t p{};
        p.pszFileName = pszFileName;
        p.u16Pid = u16VideoPid;
        p.pfnCallback = _QZ_DEMO_INJECT_PushVideoES;
        if ((r = QZ_SWDMX_Open(&p, &_hSwdmxVes)) != QZ_OK) {
            // Put back to invalid so that the clean-up at the end skips this demultiplexer.
            _hSwdmxVes = QZ_INVALID_HANDLE;
            std::printf("Error 0x%x: %s(%d) failed to QZ_SWDMX_Open(...) for VES!\n", r, __FUNCTION__, __LINE__);
        }
    }
    // Skipped when the video open failed. When the programme has no video, r is still QZ_OK and
    // the audio is opened alone.
    if (r == QZ_OK && u16AudioPid != QZ_INVALID_PID) {
        QZ_SWDMX_OpenParams_t p{};
        p.pszFileName = pszFileName;
        p.u16Pid = u16AudioPid;
        p.pfnCallback = _QZ_DEMO_INJECT_PushAudioES;
        if ((r = QZ_SWDMX_Open(&p, &_hSwdmxAes)) != QZ_OK) {
            _hSwdmxAes = QZ_INVALID_HANDLE;
            std::printf("Error 0x%x: %s(%d) failed to QZ_SWDMX_Open(...) for AES!\n", r, __FUNCTION__, __LINE__);
        }
    }
    // If the audio open fails, the video demultiplexer may already be running, so it is closed
    // here. The caller still gets the error of the open, not the result of this clean-up.
    if (r != QZ_OK) _QZ_DEMO_INJECT_StopEsSwdmx();
    return r;
}

QZ_U32 _QZ_DEMO_INJECT_StopEsSwdmx(void) {
    // Nothing open is a success, which lets the TS + A/V stop run after a play that failed before
    // its demultiplexers were opened.
    if (!valid(_hSwdmxVes) && !valid(_hSwdmxAes)) return 0;
    // Raised before the closes, so the code that pushes the elementary streams can see it while a
    // close is in progress.
    _bInjEsPushStop = 1;
    QZ_RESULT r;
    if (valid(_hSwdmxVes)) {
        if ((r = QZ_SWDMX_Close(_hSwdmxVes)) != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to QZ_SWDMX_Close(...) for VES!\n", r, __FUNCTION__, __LINE__);
            // The handle stays valid and the audio demultiplexer is not touched, so a repeated
            // call begins again at this close.
            return r;
        }
        _hSwdmxVes = QZ_INVALID_HANDLE;
    }
    if (valid(_hSwdmxAes)) {
        // On a retry after this close failed, the video handle is already invalid and the function
        // comes straight here.
        if ((r = QZ_SWDMX_Close(_hSwdmxAes)) != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to QZ_SWDMX_Close(...) for AES!\n", r, __FUNCTION__, __LINE__);
            return r;
        }
        _hSwdmxAes = QZ_INVALID_HANDLE;
    }
    return 0;
}

// ---------------------------------------------------------------- TS play
QZ_U32 QZ_DEMO_INJECT_TsPlay(char* pszFileName, QZ_U32 u32ProgIdx) {
    if (!may_play(__FUNCTION__, __LINE__, pszFileName, true, false)) return 0;
    // The programme info supplies the PIDs, the codecs and the packet size used below. Nothing has
    // been opened yet, so a failure returns directly without a stop.
    QZ_RESULT r = _QZ_DEMO_INJECT_GetTsStrmInfo(pszFileName, u32ProgIdx, &_stPlayProgInfo);
    if (r != 0) {
        std::printf("Error 0x%x: %s(%d) failed to _QZ_DEMO_INJECT_GetTsStrmInfo(...)!\n", r, __FUNCTION__, __LINE__);
        return 0;
    }
    // For a programme without audio, u16AudPid is QZ_INVALID_PID and the audio flag starts at 1,
    // so the video event alone ends the play.
    expect_done(_stPlayProgInfo.u16VidPid != QZ_INVALID_PID, _stPlayProgInfo.u16AudPid != QZ_INVALID_PID);
    // The loop body runs once. Each break leads to the common stop below and a return of 0, while
    // success returns from inside.
    do {
        if (!_QZ_DEMO_INJECT_SetAudioStreamType(1)) {
            std::printf("Error 0x%x: %s(%d) failed to QZ_AUDIO_SetAttr(path = %d, stream type = %d)!\n", 1, __FUNCTION__,
                        __LINE__, 0, 1);
            break;
        }
        // Set before the reader task starts: 0 for TS, 3 for VES and 4 for MP3. The TS + A/V play
        // has no file reader and leaves it alone.
        _eInjFileMode = 0;
        if ((r = open_player(E_QZ_INJECT_STREAM_TS, &_hInjTsPlayer)) != QZ_OK) {
            _hInjTsPlayer = QZ_INVALID_HANDLE;
            std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_Open(path = %d, stream type = %d)!\n", r, __FUNCTION__,
                        __LINE__, 0, 0);
            break;
        }
        // This player receives the whole transport stream, so besides the codec it needs the PID
        // and the packet size. The elementary stream plays set no PID, because their data is
        // already separated.
        QZ_INJPLAY_VideoCodecData_t v{};
        v.eCodec = _stPlayProgInfo.eVidCodec;
        v.u16Pid = _stPlayProgInfo.u16VidPid;
        v.u8PacketSize = _stPlayProgInfo.u8PacketSize;
        if ((r = QZ_INJPLAY_SetVideoCodecData(_hInjTsPlayer, &v)) != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_SetVideoCodecData(...)!\n", r, __FUNCTION__, __LINE__);
            break;
        }
        QZ_INJPLAY_AudioCodecData_t a{};
        a.eCodec = _stPlayProgInfo.eAudCodec;
        a.u16Pid = _stPlayProgInfo.u16AudPid;
        a.u8PacketSize = _stPlayProgInfo.u8PacketSize;
        if ((r = QZ_INJPLAY_SetAudioCodecData(_hInjTsPlayer, &a)) != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_SetAudioCodecData(..)!\n", r, __FUNCTION__, __LINE__);
            break;
        }
        // One call per event, both before the start, with the same callback.
        if ((r = register_events(_hInjTsPlayer, E_QZ_INJPLAY_VIDEO_EVENT_PLAYBACK_DONE)) != QZ_OK ||
            (r = register_events(_hInjTsPlayer, E_QZ_INJPLAY_AUDIO_EVENT_PLAYBACK_DONE)) != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_RegisterCallback(...)!\n", r, __FUNCTION__, __LINE__);
            break;
        }
        // The player is started before the reader, so the first data written meets a running
        // player.
        if ((r = QZ_INJPLAY_Start(_hInjTsPlayer)) != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_Start(...)!\n", r, __FUNCTION__, __LINE__);
            break;
        }
        // Unmuted only after the start has succeeded, so a failed start does not reveal the
        // window.
        QZ_DISPLAY_DisableWindowMute(_hMainWinHandleInjplay, 1);
        if ((r = start_reader(_hInjTsPlayer, pszFileName, &_stTsFileReader, _QZ_DEMO_INJECT_TsFileReader, __FUNCTION__, __LINE__)) != 0)
            break;
        // Set once the reader is running; from here on QZ_DEMO_INJECT_Stop leads to
        // QZ_DEMO_INJECT_TsStop.
        _eInjPlayMode = E_QZ_DEMO_INJECT_PLAY_FILE_MODE_TS;
        return 1;
    } while (false);
    QZ_DEMO_INJECT_TsStop();
    return 0;
}

namespace {
// Shared by the plays that use a single player. An invalid handle is an error here, whereas
// avs_pause_or_resume() skips it. fn and line belong to the public wrapper.
QZ_U32 pause_or_resume(QZ_HANDLE h, bool pause, const char* fn, int line) {
    if (!inited(fn, line)) return 0;
    if (!valid(h)) {
        std::printf("Error: %s(%d) NO injection player!\n", fn, line);
        return 0;
    }
    QZ_RESULT r = pause ? QZ_INJPLAY_Pause(h) : QZ_INJPLAY_Resume(h);
    if (r != QZ_OK) {
        std::printf(pause ? "Error 0x%x: %s(%d) failed to QZ_INJPLAY_Pause(...)!\n"
                          : "Error 0x%x: %s(%d) failed to QZ_INJPLAY_Resume(...)!\n",
                    r, fn, line);
        return 0;
    }
    return 1;
}
}  // namespace

// Only the player is paused. The file reader is not told and the play mode stays, so a stop still
// finds its way during a pause.
QZ_U32 QZ_DEMO_INJECT_TsPause(void) { return pause_or_resume(_hInjTsPlayer, true, __FUNCTION__, __LINE__); }
QZ_U32 QZ_DEMO_INJECT_TsResume(void) { return pause_or_resume(_hInjTsPlayer, false, __FUNCTION__, __LINE__); }

QZ_U32 QZ_DEMO_INJECT_TsStop(void) {
    if (!inited(__FUNCTION__, __LINE__)) return 0;
    // Taken before the first step, so a console stop and the callback's stop cannot interleave
    // while they close the same player.
    StopGuard g;
    // The player is resumed first so that the reader and the player are not stopped from the
    // paused state. With no TS player open this step fails and the stop returns 0.
    if (!QZ_DEMO_INJECT_TsResume()) {
        std::printf("Error: %s(%d) failed to QZ_DEMO_INJECT_TsResume(...)!\n", __FUNCTION__, __LINE__);
        return 0;
    }
    // The reader writes into the player's handle, so it has to end before the player is closed.
    QZ_U32 r = _QZ_DEMO_INJECT_StopFileReader(&_stTsFileReader);
    if (r != 0) {
        std::printf("Error 0x%x: %s(%d) failed to _QZ_DEMO_INJECT_StopFileReader(...)!\n", r, __FUNCTION__, __LINE__);
        return 0;
    }
    // On failure the mode is left unchanged, so QZ_DEMO_INJECT_Stop can lead here again for
    // another try.
    if (!stop_close(&_hInjTsPlayer, __FUNCTION__, "!\n")) return 0;
    _eInjPlayMode = E_QZ_DEMO_INJECT_PLAY_FILE_MODE_NONE;
    return 1;
}

// ---------------------------------------------------------------- TS + A/V ES play
QZ_U32 QZ_DEMO_INJECT_TsAVesPlay(char* pszFileName, QZ_U32 u32ProgIdx) {
    if (!may_play(__FUNCTION__, __LINE__, pszFileName, true, false)) return 0;
    // A local copy is enough, because the values are used up while the play is set up;
    // _stPlayProgInfo keeps what the TS play stored.
    QZ_DEMO_INJECT_ProgInfo_t info{};
    QZ_RESULT r = _QZ_DEMO_INJECT_GetTsStrmInfo(pszFileName, u32ProgIdx, &info);
    if (r != 0) {
        std::printf("Error 0x%x: %s(%d) failed to _QZ_DEMO_INJECT_GetTsStrmInfo(...)!\n", r, __FUNCTION__, __LINE__);
        return 0;
    }
    expect_done(info.u16VidPid != QZ_INVALID_PID, info.u16AudPid != QZ_INVALID_PID);
    do {
        // Each player is opened only for a stream the programme has. With neither, both blocks are
        // skipped, _QZ_DEMO_INJECT_StartEsSwdmx returns 8 and the play fails.
        if (info.u16VidPid != QZ_INVALID_PID) {
            if ((r = open_player(E_QZ_INJECT_STREAM_VES, &_hInjVesPlayer)) != QZ_OK) {
                _hInjVesPlayer = QZ_INVALID_HANDLE;
                std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_Open(path = %d, stream type = %d) for VES!\n", r,
                            __FUNCTION__, __LINE__, 0, 3);
                break;
            }
            QZ_INJPLAY_VideoCodecData_t v{};
            v.eCodec = info.eVidCodec;
            if ((r = QZ_INJPLAY_SetVideoCodecData(_hInjVesPlayer, &v)) != QZ_OK) {
                std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_SetVideoCodecData(...)!\n", r, __FUNCTION__, __LINE__);
                break;
            }
            // Started before the demultiplexers are opened, since their callbacks push data into
            // this player.
            if ((r = register_and_start(_hInjVesPlayer, E_QZ_INJPLAY_VIDEO_EVENT_PLAYBACK_DONE, __FUNCTION__, __LINE__)) != QZ_OK) break;
        }
        if (info.u16AudPid != QZ_INVALID_PID) {
            if (!_QZ_DEMO_INJECT_SetAudioStreamType(3)) {
                std::printf("Error 0x%x: %s(%d) failed to QZ_AUDIO_SetAttr(path = %d, stream type = %d)!\n", 1,
                            __FUNCTION__, __LINE__, 0, 3);
                r = 1;
                break;
            }
            if ((r = open_player(E_QZ_INJECT_STREAM_AES, &_hInjAesPlayer)) != QZ_OK) {
                _hInjAesPlayer = QZ_INVALID_HANDLE;
                std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_Open(path = %d, stream type = %d) for AES!\n", r,
                            __FUNCTION__, __LINE__, 0, 4);
                break;
            }
            // Zeroing the shared structure removes the previous play's fields. Codec 9 then raises
            // _bInjLpcmCheck and puts 255 into bLpcm; with another codec the check flag is 0 and
            // bLpcm stays zero.
            _stInjAudCodecData = QZ_INJPLAY_EsAudioCodecData_t{};
            _stInjAudCodecData.eCodec = info.eAudCodec;
            _bInjLpcmCheck = info.eAudCodec == 9;
            if (_bInjLpcmCheck) _stInjAudCodecData.bLpcm = 255;
            if ((r = QZ_INJPLAY_SetAudioCodecData(_hInjAesPlayer, &_stInjAudCodecData)) != QZ_OK) {
                std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_SetAudioCodecData(..)!\n", r, __FUNCTION__, __LINE__);
                break;
            }
            if ((r = register_and_start(_hInjAesPlayer, E_QZ_INJPLAY_AUDIO_EVENT_PLAYBACK_DONE, __FUNCTION__, __LINE__)) != QZ_OK) break;
        }
        // Comes last, because data may flow as soon as a demultiplexer is open and both players
        // must be running by then.
        if ((r = _QZ_DEMO_INJECT_StartEsSwdmx(pszFileName, info.u16VidPid, info.u16AudPid)) != 0) {
            std::printf("Error 0x%x: %s(%d) failed to _QZ_DEMO_INJECT_StartEsSwdmx(...)!\n", r, __FUNCTION__, __LINE__);
            break;
        }
        _eInjPlayMode = E_QZ_DEMO_INJECT_PLAY_FILE_MODE_TSAVES;
        return 1;
    } while (false);
    // Works from any break above: handles that were never opened are skipped and the demultiplexer
    // stop accepts that nothing is open.
    QZ_DEMO_INJECT_TsAVesStop();
    return 0;
}

namespace {
// Treats the one or two players of the TS + A/V play as a unit, video first. A missing player is
// skipped, so with none open the result is 1. The first failing call ends the loop and returns 0.
QZ_U32 avs_pause_or_resume(bool pause, const char* fn, int line) {
    if (!inited(fn, line)) return 0;
    const struct {
        QZ_HANDLE h;
        // The handles are copied at the call, each with the message ending that names its stream.
        const char* what;
    } players[] = {{_hInjVesPlayer, " for VES injection!\n"}, {_hInjAesPlayer, " for AES injection!\n"}};
    for (const auto& p : players) {
        if (!valid(p.h)) continue;
        QZ_RESULT r = pause ? QZ_INJPLAY_Pause(p.h) : QZ_INJPLAY_Resume(p.h);
        if (r != QZ_OK) {
            std::printf(pause ? "Error 0x%x: %s(%d) failed to QZ_INJPLAY_Pause(...)%s" : "Error 0x%x: %s(%d) failed to "
                                                                                           "QZ_INJPLAY_Resume(...)%s",
                        r, fn, line, p.what);
            return 0;
        }
    }
    return 1;
}
}  // namespace

QZ_U32 QZ_DEMO_INJECT_TsAVesPause(void) { return avs_pause_or_resume(true, __FUNCTION__, __LINE__); }
QZ_U32 QZ_DEMO_INJECT_TsAVesResume(void) { return avs_pause_or_resume(false, __FUNCTION__, __LINE__); }

QZ_U32 QZ_DEMO_INJECT_TsAVesStop(void) {
    if (!inited(__FUNCTION__, __LINE__)) return 0;
    StopGuard g;
    // Both players leave the pause before anything is closed, as in the TS stop.
    if (!QZ_DEMO_INJECT_TsAVesResume()) {
        std::printf("Error : %s(%d) failed to QZ_DEMO_INJECT_TsAVesResume(...)!\n", __FUNCTION__, __LINE__);
        return 0;
    }
    // The demultiplexer callbacks feed the two players, so they are shut down before the players
    // are closed.
    QZ_U32 r = _QZ_DEMO_INJECT_StopEsSwdmx();
    if (r != 0) {
        std::printf("Error 0x%x: %s(%d) failed to _QZ_DEMO_INJECT_StopEsSwdmx()!\n", r, __FUNCTION__, __LINE__);
        return 0;
    }
    // If this fails, the audio player stays open and the mode stays TSAVES. The next stop comes
    // here again and passes over whatever is already closed.
    if (!stop_close(&_hInjVesPlayer, __FUNCTION__, " for VES injection!\n")) return 0;
    if (!stop_close(&_hInjAesPlayer, __FUNCTION__, " for AES injection!\n")) return 0;
    _eInjPlayMode = E_QZ_DEMO_INJECT_PLAY_FILE_MODE_NONE;
    return 1;
}

// ---------------------------------------------------------------- MP3 play
QZ_U32 QZ_DEMO_INJECT_Mp3Play(char* pszFileName) {
    if (!may_play(__FUNCTION__, __LINE__, pszFileName, false, false)) return 0;
    // No video is expected, so the audio event alone completes the play.
    expect_done(false, true);
    QZ_RESULT r;
    do {
        if (!_QZ_DEMO_INJECT_SetAudioStreamType(3)) {
            std::printf("Error 0x%x: %s(%d) failed to QZ_AUDIO_SetAttr(path = %d, stream type = %d)!\n", 1, __FUNCTION__,
                        __LINE__, 0, 3);
            break;
        }
        _eInjFileMode = 4;
        if ((r = open_player(E_QZ_INJECT_STREAM_AES, &_hInjAesPlayer)) != QZ_OK) {
            _hInjAesPlayer = QZ_INVALID_HANDLE;
            std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_Open(path = %d, stream type = %d) for AES!\n", r,
                        __FUNCTION__, __LINE__, 0, 4);
            break;
        }
        _stInjAudCodecData = QZ_INJPLAY_EsAudioCodecData_t{};
        // No programme info is read for this play, so the codec is fixed. The LPCM flag has to be
        // cleared because an earlier TS + A/V play may have left it at 1.
        _stInjAudCodecData.eCodec = 5;
        _bInjLpcmCheck = 0;
        if ((r = QZ_INJPLAY_SetAudioCodecData(_hInjAesPlayer, &_stInjAudCodecData)) != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_SetAudioCodecData(..)!\n", r, __FUNCTION__, __LINE__);
            break;
        }
        if ((r = register_and_start(_hInjAesPlayer, E_QZ_INJPLAY_AUDIO_EVENT_PLAYBACK_DONE, __FUNCTION__, __LINE__)) != QZ_OK) break;
        // An earlier stop leaves this flag at 1, so it is cleared before the reader task can look
        // at it.
        _bInjEsPushStop = 0;
        if ((r = start_reader(_hInjAesPlayer, pszFileName, &_stAesFileReader, _QZ_DEMO_INJECT_MP3FileReader, __FUNCTION__, __LINE__)) != 0)
            break;
        _eInjPlayMode = E_QZ_DEMO_INJECT_PLAY_FILE_MODE_MP3;
        return 1;
    } while (false);
    QZ_DEMO_INJECT_Mp3Stop();
    return 0;
}

// Works on the AES player, which the TS + A/V play uses too; the test is on the handle, not on the
// play mode.
QZ_U32 QZ_DEMO_INJECT_Mp3Pause(void) { return pause_or_resume(_hInjAesPlayer, true, __FUNCTION__, __LINE__); }
QZ_U32 QZ_DEMO_INJECT_Mp3Resume(void) { return pause_or_resume(_hInjAesPlayer, false, __FUNCTION__, __LINE__); }

QZ_U32 QZ_DEMO_INJECT_Mp3Stop(void) {
    if (!inited(__FUNCTION__, __LINE__)) return 0;
    StopGuard g;
    if (!QZ_DEMO_INJECT_Mp3Resume()) {
        std::printf("Error: %s(%d) failed to QZ_DEMO_INJECT_Mp3Resume(...)!\n", __FUNCTION__, __LINE__);
        return 0;
    }
    // Raised before the reader is stopped, so the flag is already visible while the stop is under
    // way.
    _bInjEsPushStop = 1;
    QZ_U32 r = _QZ_DEMO_INJECT_StopFileReader(&_stAesFileReader);
    if (r != 0) {
        std::printf("Error 0x%x: %s(%d) failed to _QZ_DEMO_INJECT_StopFileReader(...)!\n", r, __FUNCTION__, __LINE__);
        return 0;
    }
    if (!stop_close(&_hInjAesPlayer, __FUNCTION__, " for AES injection!\n")) return 0;
    _eInjPlayMode = E_QZ_DEMO_INJECT_PLAY_FILE_MODE_NONE;
    return 1;
}

// ---------------------------------------------------------------- VES play
QZ_U32 QZ_DEMO_INJECT_VesPlay(char* pszFileName) {
    // No check for a file name here, and only the VES player has to be free.
    if (!may_play(__FUNCTION__, __LINE__, pszFileName, false, true)) return 0;
    expect_done(true, false);
    QZ_RESULT r;
    do {
        _eInjFileMode = 3;
        if ((r = open_player(E_QZ_INJECT_STREAM_VES, &_hInjVesPlayer)) != QZ_OK) {
            _hInjVesPlayer = QZ_INVALID_HANDLE;
            std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_Open(path = %d, stream type = %d) for VES!\n", r,
                        __FUNCTION__, __LINE__, 0, 3);
            break;
        }
        QZ_INJPLAY_VideoCodecData_t v{};
        // The record file is played with a fixed codec, since no stream info is looked up.
        v.eCodec = 11;
        if ((r = QZ_INJPLAY_SetVideoCodecData(_hInjVesPlayer, &v)) != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_SetVideoCodecData(..)!\n", r, __FUNCTION__, __LINE__);
            break;
        }
        // From here on the video event can arrive; the audio flag is already 1, so that event
        // alone ends the play.
        if ((r = register_and_start(_hInjVesPlayer, E_QZ_INJPLAY_VIDEO_EVENT_PLAYBACK_DONE, __FUNCTION__, __LINE__)) != QZ_OK) break;
        QZ_DISPLAY_DisableWindowMute(_hMainWinHandleInjplay, 1);
        _bInjEsPushStop = 0;
        if ((r = start_reader(_hInjVesPlayer, pszFileName, &_stVesFileReader, _QZ_DEMO_INJECT_VesFileReader, __FUNCTION__, __LINE__)) != 0)
            break;
        _eInjPlayMode = E_QZ_DEMO_INJECT_PLAY_FILE_MODE_VES;
        return 1;
    } while (false);
    QZ_DEMO_INJECT_VesStop();
    return 0;
}

QZ_U32 QZ_DEMO_INJECT_VesPause(void) { return pause_or_resume(_hInjVesPlayer, true, __FUNCTION__, __LINE__); }
QZ_U32 QZ_DEMO_INJECT_VesResume(void) { return pause_or_resume(_hInjVesPlayer, false, __FUNCTION__, __LINE__); }

QZ_U32 QZ_DEMO_INJECT_VesStop(void) {
    if (!inited(__FUNCTION__, __LINE__)) return 0;
    StopGuard g;
    // There is no resume step here, so the flag is the first thing to change, followed by the
    // reader and then the player. With no VES player open, stop_close() passes and the stop can
    // still return 1.
    _bInjEsPushStop = 1;
    QZ_U32 r = _QZ_DEMO_INJECT_StopFileReader(&_stVesFileReader);
    if (r != 0) {
        std::printf("Error 0x%x: %s(%d) failed to _QZ_DEMO_INJECT_StopFileReader(...)!\n", r, __FUNCTION__, __LINE__);
        return 0;
    }
    if (!stop_close(&_hInjVesPlayer, __FUNCTION__, " for VES injection!\n")) return 0;
    _eInjPlayMode = E_QZ_DEMO_INJECT_PLAY_FILE_MODE_NONE;
    return 1;
}

// ---------------------------------------------------------------- dispatcher and events
QZ_U32 QZ_DEMO_INJECT_Stop(void) {
    switch (_eInjPlayMode) {
        case E_QZ_DEMO_INJECT_PLAY_FILE_MODE_NONE: return 1;
        case E_QZ_DEMO_INJECT_PLAY_FILE_MODE_TS:
            std::printf("E_QZ_DEMO_INJECT_PLAY_FILE_MODE_TS\n");
            return QZ_DEMO_INJECT_TsStop();
        case E_QZ_DEMO_INJECT_PLAY_FILE_MODE_TSAVES:
            std::printf("E_QZ_DEMO_INJECT_PLAY_FILE_MODE_TSAVES\n");
            return QZ_DEMO_INJECT_TsAVesStop();
        case E_QZ_DEMO_INJECT_PLAY_FILE_MODE_MP3:
            std::printf("E_QZ_DEMO_INJECT_PLAY_FILE_MODE_MP3\n");
            return QZ_DEMO_INJECT_Mp3Stop();
        case E_QZ_DEMO_INJECT_PLAY_FILE_MODE_VES:
            std::printf("E_QZ_DEMO_INJECT_PLAY_FILE_MODE_VES\n");
            return QZ_DEMO_INJECT_VesStop();
        default:
            std::printf("Error: unknown injection player(%d) active!\n", static_cast<int>(_eInjPlayMode));
            return 0;
    }
}

// The value is compared as a whole, so one call handles one event, and a value with several bits
// set would end in the default case.
QZ_VOID _QZ_DEMO_INJECT_EventCallback(QZ_HANDLE hPlayer, QZ_U32 u32Event) {
    if (hPlayer == QZ_INVALID_HANDLE) {
        std::printf("Error: %s(%d) got NULL injection handler !\n", __FUNCTION__, __LINE__);
        return;
    }
    switch (u32Event) {
        case E_QZ_INJPLAY_VIDEO_EVENT_PLAYBACK_DONE:
        case E_QZ_INJPLAY_AUDIO_EVENT_PLAYBACK_DONE:
            if (u32Event == E_QZ_INJPLAY_VIDEO_EVENT_PLAYBACK_DONE) {
                // The flag is set before the test below, so whichever event comes last finds both
                // at 1. With video and audio, the first event gives 1 and 0 and does nothing more;
                // the second gives 1 and 1 and starts the stop.
                _bInjVideoDone = 1;
                std::printf("Callback E_QZ_INJPLAY_VIDEO_EVENT_PLAYBACK_DONE receive OK \n");
            } else {
                _bInjAudioDone = 1;
                std::printf("Callback E_QZ_INJPLAY_AUDIO_EVENT_PLAYBACK_DONE receive OK \n");
            }
            // A stop the console is making meanwhile is left to finish (it waits for this
            // callback, so waiting for it here would never end).
            // Each play sets the flags afresh when it starts, so they stay set for whoever
            // looks after this stop.
            if (_bInjVideoDone && _bInjAudioDone && pthread_mutex_trylock(&stop_lock) == 0) {
                // This thread now owns stop_lock, and the selected stop function locks it once
                // more through StopGuard. The unlock after it pairs with the trylock, not with the
                // guard.
                QZ_DEMO_INJECT_Stop();
                pthread_mutex_unlock(&stop_lock);
            }
            return;
        // The plays register only the two done events; these cases just print what arrived and do
        // not change the state of the play.
        case 1: std::printf("Callback E_QZ_INJPLAY_VIDEO_EVENT_START_DONE receive OK \n"); return;
        case 2: std::printf("Callback E_QZ_INJPLAY_VIDEO_EVENT_DECODE_ERROR receive OK \n"); return;
        case 4: std::printf("Callback E_QZ_INJPLAY_VIDEO_EVENT_FIRST_FRAME receive OK \n"); return;
        case 0x10: std::printf("Callback E_QZ_INJPLAY_VIDEO_EVENT_DISPLAY_INFO_CHANGE receive OK \n"); return;
        case 0x20: std::printf("Callback E_QZ_INJPLAY_VIDEO_EVENT_NOT_ENOUGH_FRAME_BUFFER receive OK \n"); return;
        default: std::printf("Warning! Unknown support event = %d \n", static_cast<int>(u32Event)); return;
    }
}
