// Audio environments: the source environment chosen by name, the audio output install, and
// the decoder flows (start: open, get, strong duplicate, close the got handle, connect,
// start, demultiplexer audio filter).
#include "qz_demo_audio.h"

#include <cstdio>
#include <cstring>

#include "dtv/dtv_verdict.h"
#include "dtv/qz_demo_dmx.h"
#include "dtv/qz_demo_tuner.h"
#include "qz_dmx.h"
#include "qz_video.h"

// Runs one audio session held in the globals below, so the functions depend on call order, not on
// passed state. An install brings up a signal source, the output and the audio library, and
// records the environment. Start branches on that environment, opens a decoder and keeps two
// handles on it, hAudDup and the slot in _hAudPath. Pause, resume and event calls work through the
// slot, and Stop releases both handles. Stop has to run before the matching uninstall, because it
// still needs the input handle and an initialised library.
#define AUD_TAG "qz_demo_audio"
// __LINE__ expands where the macro is used, so a verdict carries the line of the branch that
// reported it. The name is an argument because some branches report under a name other than their
// own function's.
#define PASS(name) DTV_VERDICT_PASS(AUD_TAG, __LINE__, name)
#define FAIL(name) DTV_VERDICT_FAIL(AUD_TAG, __LINE__, name)

// The external-input environment belongs to the inputs demo; weak, so that the audio demo
// links without it (a missing install fails).
QZ_S32 QZ_DEMO_EXTIN_InstallEnv(QZ_U32 eType, QZ_U32 u32Index, QZ_HANDLE* phExtin) __attribute__((weak));
// A weak function without a definition has a null address, so the callers test the name itself
// before calling through it.
QZ_S32 QZ_DEMO_EXTIN_UnInstallEnv(QZ_HANDLE hExtin, QZ_U32 eType) __attribute__((weak));
// As this variable is weak too, reading it is allowed only after its address has been checked,
// which extin_flag does.
extern QZ_U8 _FlagExtinFuctionTest __attribute__((weak));

QZ_HANDLE _hAudAdDmxFilter = QZ_INVALID_HANDLE;
// 30 is only the starting value: QZ_DEMO_AUDIO_Init sets 50. An output install passes on whichever
// value stands at that moment.
QZ_U8 _u8AudDefaultVolume = 30;
// 0x1FFF (8191) is the highest 13-bit PID and the null-packet PID of a transport stream, so here
// it means that no audio PID is active. Despite its prefix the variable has 32 bits, and
// QZ_DEMO_AUDIO_GetPidInfo narrows it.
QZ_U32 _u16AudPid = 0x1FFF;
// Start picks its branch from this value and Stop uses it to decide about the filter, so it must
// be set before Start and stay unchanged until Stop.
QZ_S32 _eAudEnv = E_QZ_DEMO_AUDIO_ENV_NONE;
// Start compares this with 23 to 26 to choose the HDMI player. The initial 42 lies outside that
// range.
QZ_U32 _u32AudExtinSourceId = 42;
// Holds a handle only while Start runs: it is fetched, duplicated and closed again there.
QZ_HANDLE hAudGet = QZ_INVALID_HANDLE;
// The duplicate through which Start connects and starts the decoder. Stop closes it before it
// touches the slot in _hAudPath.
QZ_HANDLE hAudDup = QZ_INVALID_HANDLE;
// Handle of the opened decoder, indexed by path 0 or 1. An invalid entry means that no decoder
// exists on that path, and Stop, pause, resume and event calls then refuse.
QZ_HANDLE _hAudPath[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
QZ_HANDLE _hAudAd = QZ_INVALID_HANDLE;
// Also serves as the "output installed" flag: a valid handle makes a second install fail, and
// makes the audio description start use this output instead of opening one.
QZ_HANDLE _hAoutEnv = QZ_INVALID_HANDLE;
QZ_U8 _u8AoutEnvPath = 255;
QZ_HANDLE _hAudDmxFilter = QZ_INVALID_HANDLE;
QZ_HANDLE _hAudTuner = QZ_INVALID_HANDLE;
QZ_HANDLE hMmAudHandle = QZ_INVALID_HANDLE;
QZ_U8 _u8AudAdVolume = 50;
QZ_U8 _u8AudDemoDbgLevel = 1;
// Stays invalid for the tuner environments. Start connects it for external input and Stop
// disconnects the same handle.
QZ_HANDLE _hAudInputHandle = QZ_INVALID_HANDLE;
// The environment name followed by the four arguments for the tuner lock. The menu repoints these
// entries to its own static buffers when a new environment is entered.
const char* _asEnv[5] = {"DTV", "DVBC", "594000", "64", "6875"};
QZ_U32 _u32AudCodec = 0;
QZ_U32 _eAudExtinSourceType = 0;
// Parameters of the automatic test: debug module 0 and level 4, dump selector 7, one entry the
// test does not read, path 0, PID 852, codec 2 and event bits 7. The remaining 22 entries are
// zero.
QZ_U32 qz_demo_audio[30] = {0, 4, 7, 60, 0, 852, 2, 7};

// Position among inputs of the same type, so "hdmi2" is type 2 with index 1.
static QZ_U32 _u32AudExtinIndex = 0;

// The address test must come first, since && then skips the read when the weak variable is not
// linked in. A true result makes the install and uninstall flows leave the external input alone.
static bool extin_flag() { return &_FlagExtinFuctionTest != nullptr && _FlagExtinFuctionTest != 0; }

// May be called repeatedly: a library that reports QZ_HAS_INITED counts as ready. Every successful
// call also resets the recorded PID and codec, so calling it while a decoder plays makes
// QZ_DEMO_AUDIO_GetPidInfo report 0x1FFF and 0.
QZ_U32 QZ_DEMO_AUDIO_Init(void) {
    // Set ahead of the library call, so the volume becomes 50 even when the initialisation fails.
    _u8AudDefaultVolume = 50;
    QZ_AUDIO_InitParams_t init{};
    init.u16Size = sizeof(init);
    QZ_RESULT r = QZ_AUDIO_Init(&init);
    if (r != QZ_OK && r != QZ_HAS_INITED) {
        std::printf("[ERROR] %s(%d) Audio init fail.\n", __FUNCTION__, __LINE__);
        FAIL(__FUNCTION__);
        return 0;
    }
    _u16AudPid = 0x1FFF;
    _u32AudCodec = 0;
    PASS(__FUNCTION__);
    return 1;
}

QZ_U32 QZ_DEMO_AUDIO_DeInit(void) {
    if (QZ_AUDIO_DeInit() != QZ_OK) {
        std::puts("[ERROR]Audio player deinit fail.");
        FAIL(__FUNCTION__);
        return 0;
    }
    PASS(__FUNCTION__);
    return 1;
}

// The audio filter (type 6 main, 7 audio description) on the live path of decoder 0.
bool _QZ_DEMO_AUDIO_StartDMX(QZ_U32 u32FilterType, QZ_U16 u16Pid, QZ_HANDLE* phFilter) {
    static const char* const kName = "_QZ_DEMO_AUDIO_StartDMX";
    QZ_DMX_OpenParams_t attr{};
    attr.u16Size = sizeof(attr);
    attr.u32Path = QZ_VIDEO_LIVE_PATH_0;
    attr.eFilterType = u32FilterType;
    QZ_RESULT r = QZ_DMX_Open(&attr, phFilter);
    if (r != QZ_OK) {
        *phFilter = QZ_INVALID_HANDLE;
        std::printf("\033[31m [ERROR]0x%x: [%s][%d] failed to QZ_DMX_Open(audio path)!\033[m\n", r, kName, __LINE__);
        return false;
    }
    // A transport stream PID has 13 bits, so higher bits are dropped: 0x2354 becomes 0x0354, which
    // is 852.
    QZ_U16 pid = u16Pid & 0x1FFF;
    if ((r = QZ_DMX_SetPid(*phFilter, pid)) != QZ_OK) {
        std::printf("\033[31m [ERROR]0x%x: [%s][%d] failed to QZ_DMX_SetPid(pid = 0x%x)!\033[m\n", r, kName, __LINE__, pid);
        return false;
    }
    if ((r = QZ_DMX_Start(*phFilter)) != QZ_OK) {
        std::printf("\033[31m [ERROR]0x%x: [%s][%d] failed to QZ_DMX_Start()!\033[m\n", r, kName, __LINE__);
        return false;
    }
    return true;
}

// Acquires three handles to one decoder in turn and reduces them to two: the opened one for the
// slot and the duplicate for connecting and starting. Until the opened handle is in its slot, a
// failed lookup or duplication has to close what was acquired. After that, the handles stay in the
// globals for Stop.
QZ_U32 QZ_DEMO_AUDIO_Start(QZ_U8 u8Path, QZ_U16 u16Pid, QZ_U8 u8Codec) {
    QZ_AUDIO_OpenParams_t attr{};
    attr.u16Size = sizeof(attr);
    // Path 1 selects library path 1 and every other value selects 0.
    attr.ePath = u8Path == 1 ? 1 : 0;
    QZ_AUDIO_Caps_t caps{};
    caps.u16Size = sizeof(caps);
    QZ_HANDLE opened = QZ_INVALID_HANDLE, got = QZ_INVALID_HANDLE, dup = QZ_INVALID_HANDLE;
    QZ_HANDLE input = QZ_INVALID_HANDLE;
    switch (_eAudEnv) {
    // These environments are not started here. The call returns 0 before anything is opened and
    // reports no verdict.
    case E_QZ_DEMO_AUDIO_ENV_AD:
    case E_QZ_DEMO_AUDIO_ENV_MM:
    case E_QZ_DEMO_AUDIO_ENV_ATV:
    case E_QZ_DEMO_AUDIO_ENV_KTV:
        return 0;
    case E_QZ_DEMO_AUDIO_ENV_EXTIN:
        input = _hAudInputHandle;
        // "hdmi2" has id 24 and so gets the HDMI player, while "cvbs" with id 2 gets input kind 4
        // and the zero player type.
        if (_u32AudExtinSourceId >= 23 && _u32AudExtinSourceId <= 26) attr.ePlayerType = E_QZ_AUDIO_PLAYER_HDMI;
        else attr.eInputKind = 4;
        break;
    // Digital TV and an unknown environment name both arrive here and go on with an invalid input
    // handle. Only digital TV gets its data from the filter started further down.
    default:
        break;
    }
    QZ_RESULT r = QZ_AUDIO_Open(&attr, &opened);
    if (r != QZ_OK) {
        std::printf("[ERROR] %s(%d) failed to QZ_AUDIO_Open(...), err code= %d!\n", __FUNCTION__, __LINE__, r);
        FAIL(__FUNCTION__);
        return 0;
    }
    // A failure before the opened handle is stored closes it again, so that nothing is left
    // open in the library without a handle kept here.
    r = QZ_AUDIO_GetHandle(attr.ePath, attr.ePlayerType, &got);
    if (r != QZ_OK) {
        std::printf("[ERROR] %s(%d) failed to QZ_AUDIO_GetHandle(...), err code= %d!\n", __FUNCTION__, __LINE__, r);
        QZ_AUDIO_Close(opened);
        FAIL(__FUNCTION__);
        return 0;
    }
    hAudGet = got;
    std::printf("------------------hAudGet = %x!\n", hAudGet);
    r = QZ_AUDIO_DupHandle(got, 1, &dup);
    if (r != QZ_OK) {
        std::printf("[ERROR] %s(%d) failed to QZ_AUDIO_DupHandle(...), err code= %d!\n", __FUNCTION__, __LINE__, r);
        // Both handles are given back, the fetched one first, and hAudGet is invalidated so that
        // it does not keep a closed handle.
        QZ_AUDIO_Close(got);
        hAudGet = QZ_INVALID_HANDLE;
        QZ_AUDIO_Close(opened);
        FAIL(__FUNCTION__);
        return 0;
    }
    hAudDup = dup;
    std::printf("------------------hAudDup = %x!\n", hAudDup);
    // Gives back only the fetched handle. The opened handle and the duplicate are still held and
    // are used below.
    r = QZ_AUDIO_Close(hAudGet);
    if (r != QZ_OK) {
        std::printf("[ERROR] %s(%d) failed to QZ_AUDIO_Close(...), err code= %d!\n", __FUNCTION__, __LINE__, r);
        FAIL(__FUNCTION__);
        return 0;
    }
    hAudGet = QZ_INVALID_HANDLE;
    if (u8Path < 2) _hAudPath[u8Path] = opened;
    // From here on a failure closes nothing, because for paths 0 and 1 the handles are already
    // where Stop looks for them. The capabilities themselves are not used, only the result of the
    // query.
    if (QZ_AUDIO_GetCaps(&caps) != QZ_OK) {
        std::puts("[ERROR]Audio player getCaps fail.");
        FAIL(__FUNCTION__);
        return 0;
    }
    if (QZ_AUDIO_ConnectInput(hAudDup, input) != QZ_OK) {
        std::puts("[ERROR]Audio player connect fail.");
        FAIL(__FUNCTION__);
        return 0;
    }
    if (QZ_AUDIO_Start(hAudDup, u8Codec) != QZ_OK) {
        std::printf("[ERROR] %s(%d) failed to QZ_AUDIO_Start(...)!\n", __FUNCTION__, __LINE__);
        FAIL(__FUNCTION__);
        return 0;
    }
    // The filter comes last, so that stream data begins to flow only when the decoder is connected
    // and running. The && keeps the other environments from opening a filter at all.
    if (_eAudEnv == E_QZ_DEMO_AUDIO_ENV_DTV && !_QZ_DEMO_AUDIO_StartDMX(E_QZ_DMX_FILTER_TYPE_AUDIO, u16Pid, &_hAudDmxFilter)) {
        std::printf("[ERROR] %s(%d) failed to _QZ_DEMO_AUDIO_StartDMX(...)!\n", __FUNCTION__, __LINE__);
        FAIL(__FUNCTION__);
        return 0;
    }
    // Recorded only when every step has succeeded, so a failed start does not change what
    // QZ_DEMO_AUDIO_GetPidInfo reports.
    _u16AudPid = u16Pid;
    _u32AudCodec = u8Codec;
    PASS(__FUNCTION__);
    return 1;
}

// Undoes Start in the order duplicate, filter, decoder, input link, opened handle. Each failure
// returns at once, and the slot in _hAudPath is cleared only at the end, so the handle is not lost
// when a step fails.
QZ_U32 QZ_DEMO_AUDIO_Stop(QZ_U8 u8Path) {
    // This comes before the path check, so the duplicate is closed even when the path turns out to
    // be wrong or unused.
    if (hAudDup != QZ_INVALID_HANDLE) {
        if (QZ_AUDIO_Close(hAudDup) != QZ_OK) {
            std::puts("[ERROR]Audio player close fail.");
            FAIL(__FUNCTION__);
            return 0;
        }
        hAudDup = QZ_INVALID_HANDLE;
    }
    // The range test must stay on the left: it keeps a path of 2 or more from indexing past the
    // two slots.
    if (u8Path >= 2 || _hAudPath[u8Path] == QZ_INVALID_HANDLE) {
        std::printf("%s(%d)[ERROR]Audio handle does not create.\n", __FUNCTION__, __LINE__);
        FAIL(__FUNCTION__);
        return 0;
    }
    QZ_HANDLE h = _hAudPath[u8Path];
    // The filter is stopped before the decoder, so that no more stream data is delivered while the
    // decoder shuts down.
    if ((_eAudEnv == E_QZ_DEMO_AUDIO_ENV_DTV || _eAudEnv == E_QZ_DEMO_AUDIO_ENV_AD) && _hAudDmxFilter != QZ_INVALID_HANDLE) {
        QZ_DMX_Stop(_hAudDmxFilter);
        QZ_DMX_Close(_hAudDmxFilter);
        _hAudDmxFilter = QZ_INVALID_HANDLE;
    }
    if (QZ_AUDIO_Stop(h) != QZ_OK) {
        std::puts("[ERROR]Audio player stop fail.");
        FAIL(__FUNCTION__);
        return 0;
    }
    // Takes the input from the global, not from anything Start saved. Uninstalling the external
    // input clears that global, which is one reason to stop first.
    if (QZ_AUDIO_DisconnectInput(h, _hAudInputHandle) != QZ_OK) {
        std::puts("[ERROR]Audio player disconnect fail.");
        FAIL(__FUNCTION__);
        return 0;
    }
    if (QZ_AUDIO_Close(h) != QZ_OK) {
        std::puts("[ERROR]Audio player close fail.");
        FAIL(__FUNCTION__);
        return 0;
    }
    _hAudPath[u8Path] = QZ_INVALID_HANDLE;
    _u16AudPid = 0x1FFF;
    _u32AudCodec = 0;
    PASS(__FUNCTION__);
    return 1;
}

// Shared body of pause and resume. The caller passes its own name because __FUNCTION__ in here
// would put the helper's name into the messages and verdicts.
static QZ_U32 pause_resume(const char* name, QZ_U8 u8Path, QZ_RESULT (*call)(QZ_HANDLE), const char* err) {
    if (u8Path >= 2 || _hAudPath[u8Path] == QZ_INVALID_HANDLE) {
        std::printf("%s(%d)[ERROR]Audio handle does not create.\n", name, __LINE__);
        DTV_VERDICT_FAIL(AUD_TAG, __LINE__, name);
        return 0;
    }
    if (call(_hAudPath[u8Path]) != QZ_OK) {
        std::puts(err);
        DTV_VERDICT_FAIL(AUD_TAG, __LINE__, name);
        return 0;
    }
    DTV_VERDICT_PASS(AUD_TAG, __LINE__, name);
    return 1;
}
QZ_U32 QZ_DEMO_AUDIO_Pause(QZ_U8 u8Path) {
    return pause_resume(__FUNCTION__, u8Path, QZ_AUDIO_Pause, "[ERROR]Audio player pause fail.");
}
QZ_U32 QZ_DEMO_AUDIO_Resume(QZ_U8 u8Path) {
    return pause_resume(__FUNCTION__, u8Path, QZ_AUDIO_Resume, "[ERROR]Audio player resume fail.");
}

// Needs a decoder already opened by Start on this path, because the callback is registered on its
// handle. Disabling should happen before Stop, which closes the handle and clears the slot.
QZ_U32 QZ_DEMO_AUDIO_SetEventNotify(QZ_U8 u8Path, QZ_U8 u8Enable, QZ_U32 u32Flags) {
    if (u8Path >= 2 || _hAudPath[u8Path] == QZ_INVALID_HANDLE) {
        std::puts("[ERROR]Invalid handle.");
        FAIL(__FUNCTION__);
        return 0;
    }
    if (u8Enable) {
        // The flags are event bits, where 1 is decoder status, 2 an empty PCM buffer and 4 an
        // empty ES buffer, matching the cases in _QZ_DEMO_AUDIO_EventNotify.
        QZ_AUDIO_CallbackParams_t cb = {u32Flags, _QZ_DEMO_AUDIO_EventNotify, 0};
        QZ_AUDIO_RegisterCallback(_hAudPath[u8Path], &cb);
    } else {
        QZ_AUDIO_UnRegisterCallback(_hAudPath[u8Path], u32Flags);
    }
    PASS(__FUNCTION__);
    return 1;
}

// Expects one event bit per call. A combined value such as 3 matches no case and ends in the
// unsupported message.
void _QZ_DEMO_AUDIO_EventNotify(QZ_HANDLE hAud, QZ_U32 u32Event, QZ_U32* pu32Param) {
    (void)hAud;
    switch (u32Event) {
    case 1:
        // A missing parameter prints the "ng" text, just like any value other than 1.
        std::puts(pu32Param && *pu32Param == 1 ? "[INFO][AudioEventNotify]dec status ok!" : "[INFO][AudioEventNotify]dec status ng!");
        break;
    case 2: std::puts("[INFO][AudioEventNotify]PCM buffer empty!"); break;
    case 4: std::puts("[INFO][AudioEventNotify]ES buffer empty!"); break;
    default: std::puts("[ERROR][AudioEventNotify]This event does not support!"); break;
    }
}

// Either pointer may be null when the caller wants only one value, but with both null it returns 0
// without a verdict. After a start with PID 852 and codec 2 it gives those two numbers, and after
// Stop it gives 0x1FFF and 0.
QZ_U32 QZ_DEMO_AUDIO_GetPidInfo(QZ_U16* pu16Pid, QZ_U32* pu32Codec) {
    if (!pu16Pid && !pu32Codec) return 0;
    if (pu16Pid) *pu16Pid = static_cast<QZ_U16>(_u16AudPid);
    if (pu32Codec) *pu32Codec = _u32AudCodec;
    PASS(__FUNCTION__);
    return 1;
}

QZ_S32 _QZ_DEMO_AUDIO_GetEnvId(const char* pszName) {
    // The index of a name is returned as its enum value, so this order must follow
    // QZ_DEMO_AUDIO_Env_e: "EXTIN" stands at index 4. A new environment needs both places changed,
    // and the loop bound too.
    static const char* const kNames[] = {"DTV", "AD", "MM", "ATV", "EXTIN", "KTV"};
    if (!pszName) return E_QZ_DEMO_AUDIO_ENV_NONE;
    for (int i = 0; i < 6; ++i)
        if (std::strcmp(pszName, kNames[i]) == 0) return i;
    return E_QZ_DEMO_AUDIO_ENV_NONE;
}

// The short route: it initialises the library, sets the environment and starts the decoder, but
// installs neither tuner, external input nor output. _QZ_DEMO_AUDIO_InstallEnvArgs does that part.
QZ_U32 QZ_DEMO_AUDIO_InstallEnv(QZ_U32 u32Path, QZ_U32 u32Pid, QZ_U32 u32Codec, const char* pszEnv) {
    if (QZ_DEMO_AUDIO_Init() == 0) {
        std::puts("Error: failed to QZ_DEMO_AUDIO_Init !!!");
        return 0;
    }
    // Path 255 asks for the library only, and the environment stays as it was. The test has to
    // come before the path is narrowed to 8 bits.
    if (u32Path == 255) return 1;
    // Must precede Start, which branches on it. An unknown name gives NONE, and the decoder then
    // starts without input or filter.
    _eAudEnv = _QZ_DEMO_AUDIO_GetEnvId(pszEnv);
    if (QZ_DEMO_AUDIO_Start(static_cast<QZ_U8>(u32Path), static_cast<QZ_U16>(u32Pid), static_cast<QZ_U8>(u32Codec)) == 0) {
        std::puts("Error: failed to QZ_DEMO_AUDIO_Start !!!");
        return 0;
    }
    return 1;
}

// Stops the decoder before the library goes. When the stop fails, the library stays initialised,
// and with path 255 there is no decoder to stop.
QZ_U32 QZ_DEMO_AUDIO_UninstallEnv(QZ_U32 u32Path) {
    if (u32Path != 255 && QZ_DEMO_AUDIO_Stop(static_cast<QZ_U8>(u32Path)) == 0) {
        std::puts("Error: failed to QZ_DEMO_AUDIO_Stop !!!");
        return 0;
    }
    if (QZ_DEMO_AUDIO_DeInit() == 0) {
        std::puts("Error: failed to QZ_DEMO_AUDIO_DeInit !!!");
        return 0;
    }
    return 1;
}

QZ_U32 QZ_DEMO_AOUT_InstallEnv(const QZ_U16* pu16Path, QZ_U32 u32Unused1, QZ_U32 u32Unused2) {
    (void)u32Unused1;
    (void)u32Unused2;
    if (!pu16Path) {
        std::printf("\033[31m %s(%d)[ERROR]Invalid Parameter.\033[m\n", __FUNCTION__, __LINE__);
        return 0;
    }
    std::printf("[qz Demo] Aout install, Open aout path: %d\n", *pu16Path);
    // A second install is refused, not counted, so one uninstall always ends it.
    if (_hAoutEnv != QZ_INVALID_HANDLE) {
        std::printf("\033[31m %s(%d)[Warning] Aout has been installed.\033[m\n", __FUNCTION__, __LINE__);
        return 0;
    }
    QZ_AOUT_InitParams_t init{};
    init.u16Size = sizeof(init);
    if (QZ_AOUT_Init(&init) != QZ_OK) {
        std::printf("\033[31m %s(%d)[ERROR]Aout init fail.\033[m\n", __FUNCTION__, __LINE__);
        return 0;
    }
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    // An output already open on this path is reused. A new one is opened only when the lookup
    // fails or yields an invalid handle.
    if (QZ_AOUT_GetHandle(&h, *pu16Path) != QZ_OK || h == QZ_INVALID_HANDLE) {
        QZ_AOUT_OpenParams_t open{};
        open.eOpenPath = *pu16Path;
        QZ_RESULT r = QZ_AOUT_Open(&open, &h);
        if (r != QZ_OK) {
            std::printf("\033[31m %s(%d)[ERROR] failed to QZ_AOUT_Open(...), err code= %d!\033[m\n", __FUNCTION__, __LINE__, r);
            QZ_AOUT_DeInit();  // the init above is not left counted with nothing installed
            return 0;
        }
    }
    // Stored before the volume is set. If that call fails, the function returns 0 although the
    // output counts as installed, and QZ_DEMO_AOUT_UninstallEnv can still close it.
    _hAoutEnv = h;
    _u8AoutEnvPath = static_cast<QZ_U8>(*pu16Path);
    QZ_RESULT r = QZ_AOUT_SetVolume(h, *pu16Path, _u8AudDefaultVolume);
    if (r != QZ_OK) {
        std::printf("\033[31m %s(%d)[Warning] failed to QZ_AOUT_SetVolume(...), err code= %d!\033[m\n", __FUNCTION__, __LINE__, r);
        return 0;
    }
    return 1;
}

// When the close fails, the handle is kept so that the uninstall can be tried again. Once the
// close has succeeded, the handle is cleared even if the deinitialisation then fails.
QZ_U32 QZ_DEMO_AOUT_UninstallEnv(void) {
    std::puts("[qz Demo] Aout uninstall.");
    if (_hAoutEnv == QZ_INVALID_HANDLE) {
        std::printf("\033[31m %s(%d)[Warning] Aout haven`t installed.\033[m\n", __FUNCTION__, __LINE__);
        return 0;
    }
    QZ_RESULT r = QZ_AOUT_Close(_hAoutEnv);
    if (r != QZ_OK) {
        std::printf("\033[31m %s(%d)[ERROR] failed to QZ_AOUT_Close(...), err code= %d!\033[m\n", __FUNCTION__, __LINE__, r);
        return 0;
    }
    _hAoutEnv = QZ_INVALID_HANDLE;
    _u8AoutEnvPath = 255;
    if (QZ_AOUT_DeInit() != QZ_OK) {
        std::puts("[ERROR]Aout deinit fail.");
        return 0;
    }
    return 1;
}

// Maps one input name to the three numbers that the external-input flow needs. The type and index
// go to the external-input install, and the id goes to _u32AudExtinSourceId, where Start reads it.
struct ExtinSource {
    const char* name;
    const char* message;
    QZ_U32 type, id, index;
};
// The three HDMI entries share type 2 and differ in id (23 to 25) and index (0 to 2). Their ids
// must stay within the range that Start tests for HDMI.
static const ExtinSource kExtinSources[] = {
    {"vga", "***Set Input Source as VGA ****", 1, 0, 0},     {"ypbpr", "***Set Input Source as YPBPR ****", 0, 16, 0},
    {"cvbs", "***Set Input Source as cvbs ****", 3, 2, 0},   {"hdmi", "***Set Input Source as hdmi ****", 2, 23, 0},
    {"hdmi2", "***Set Input Source as hdmi2 ****", 2, 24, 1}, {"hdmi3", "***Set Input Source as hdmi3 ****", 2, 25, 2},
    {"scart", "***Set Input Source as scart ****", 5, 20, 0},
};

// Brings up the source first, then the output, then the audio library, and records the environment
// last. Only DTV, AD and EXTIN have a source branch, so every other name leaves ok false and
// fails. DTV and AD print and pass on entries 1 to 4, so the caller must supply five non-null
// strings.
QZ_U32 _QZ_DEMO_AUDIO_InstallEnvArgs(char** ppszArgs) {
    if (!ppszArgs || !ppszArgs[0]) return 0;
    QZ_S32 env = _QZ_DEMO_AUDIO_GetEnvId(ppszArgs[0]);
    bool ok = false;
    if (env == E_QZ_DEMO_AUDIO_ENV_DTV || env == E_QZ_DEMO_AUDIO_ENV_AD) {
        std::printf("QZ_DEMO_TUNER_Lock,arg1=%s,arg2=%s,arg3=%s,arg4=%s\n", ppszArgs[1], ppszArgs[2], ppszArgs[3], ppszArgs[4]);
        QZ_S32 r = QZ_DEMO_TUNER_Lock(ppszArgs + 1, &_hAudTuner);
        if (r != 1) {
            std::printf("af QZ_DEMO_TUNER_Lock!eRet=%d\n", static_cast<int>(r));
        } else {
            std::puts("bf QZ_DEMO_DMX_Init!");
            r = QZ_DEMO_DMX_Init();
            if (r != 1) {
                std::printf("af QZ_DEMO_DMX_Init!eRet=%d\n", static_cast<int>(r));
                // The tuner is already locked at this point, so it is released again when the
                // demultiplexer fails.
                QZ_DEMO_TUNER_Exit(_hAudTuner);
            } else {
                ok = true;
            }
        }
    } else if (env == E_QZ_DEMO_AUDIO_ENV_EXTIN) {
        // Only the index is reset. A name missing from the table keeps the type and id of the
        // previous choice and uses index 0.
        _u32AudExtinIndex = 0;
        for (const ExtinSource& s : kExtinSources) {
            if (ppszArgs[1] && std::strcmp(ppszArgs[1], s.name) == 0) {
                std::puts(s.message);
                _eAudExtinSourceType = s.type;
                _u32AudExtinSourceId = s.id;
                _u32AudExtinIndex = s.index;
                break;
            }
        }
        if (extin_flag()) {
            ok = true;
        } else {
            std::printf("_FlagExtinFuctionTest is false ");
            // An install function that is not linked in gives 0, which the next test handles like
            // a failed install.
            QZ_S32 r = QZ_DEMO_EXTIN_InstallEnv ? QZ_DEMO_EXTIN_InstallEnv(_eAudExtinSourceType, _u32AudExtinIndex, &_hAudInputHandle) : 0;
            if (r != 1) {
                std::printf("af QZ_DEMO_EXTIN_InstallEnv!eRet=%d\n", static_cast<int>(r));
                _hAudInputHandle = QZ_INVALID_HANDLE;
            } else {
                ok = true;
            }
        }
    }
    if (!ok) {
        std::printf("QZ_ModuleTest_AUDIO_InstallEnv  eEnv=%d fail!\n", static_cast<int>(env));
        return 0;
    }
    QZ_U16 path = QZ_AOUT_PATH_ENV;
    if (QZ_DEMO_AOUT_InstallEnv(&path, 0, 0) != 1) {
        std::puts("In QZ_ModuleTest_AUDIO_InstallEnv  do QZ_DEMO_AOUT_InstallEnv fail!");
        return 0;
    }
    if (QZ_DEMO_AUDIO_Init() != 1) {
        std::puts("QZ_ModuleTest_AUDIO_InstallEnv fail!");
        return 0;
    }
    // Set only after everything above has succeeded, so a failed install leaves the previous
    // environment value in place.
    _eAudEnv = env;
    return 1;
}

namespace {
char module_env_name[128];  // the environment of a module-test install that stands; empty when none
}  // namespace

QZ_U32 QZ_ModuleTest_AUDIO_InstallEnv(const char* s0, const char* s1, const char* s2, const char* s3, const char* s4) {
    // An install over a standing one replaces it: its sound stops and its environment goes
    // first, so that the decoder is this install's to start.
    if (module_env_name[0]) {
        std::printf("QZ_ModuleTest_AUDIO_InstallEnv: the installed environment %s ends first\n", module_env_name);
        if (_hAudPath[0] != QZ_INVALID_HANDLE) QZ_DEMO_AUDIO_Stop(0);
        // Passes the global buffer itself, and the callee empties that buffer, so the callee has
        // to copy the name first.
        QZ_ModuleTest_AUDIO_UninstallEnv(module_env_name);
    }
    // Each argument is cut to 127 characters and a null one becomes an empty string, so the
    // installer gets five valid, writable strings.
    static char buf[5][128];
    const char* in[5] = {s0, s1, s2, s3, s4};
    char* argv[5];
    for (int i = 0; i < 5; ++i) {
        std::snprintf(buf[i], sizeof(buf[i]), "%s", in[i] ? in[i] : "");
        argv[i] = buf[i];
    }
    std::printf("QZ_ModuleTest_AUDIO_InstallEnv,arg1=%s,arg2=%s,arg3=%s,arg4=%s,arg5=%s\n", argv[0], argv[1], argv[2],
                argv[3], argv[4]);
    QZ_U32 r = _QZ_DEMO_AUDIO_InstallEnvArgs(argv);
    if (r == 0) {
        std::puts("QZ_ModuleTest_AUDIO_InstallEnv fail!");
        FAIL(__FUNCTION__);
    } else {
        // Remembered only after a success, so a failed install leaves nothing for the next one to
        // replace.
        std::snprintf(module_env_name, sizeof module_env_name, "%s", argv[0]);
        PASS(__FUNCTION__);
    }
    return r;
}

// Removes the source, then the output, then the library, and stops at the first failure. The
// source is chosen by the given name, not by _eAudEnv, so the caller must pass the name used for
// the install.
QZ_U32 QZ_ModuleTest_AUDIO_UninstallEnv(const char* s0) {
    char name[128];
    // The copy has to be made before the next line, because the replacing install passes
    // module_env_name as s0 and the next line empties it.
    std::snprintf(name, sizeof(name), "%s", s0 ? s0 : "");
    module_env_name[0] = 0;
    QZ_S32 env = _QZ_DEMO_AUDIO_GetEnvId(name);
    bool ok = true;
    if (env == E_QZ_DEMO_AUDIO_ENV_DTV || env == E_QZ_DEMO_AUDIO_ENV_AD) {
        QZ_DEMO_DMX_UninstallEnv();
        ok = QZ_DEMO_TUNER_Exit(_hAudTuner) == 1;
    } else if (env == E_QZ_DEMO_AUDIO_ENV_EXTIN) {
        if (!extin_flag()) {
            std::printf("_FlagExtinFuctionTest is false ");
            ok = QZ_DEMO_EXTIN_UnInstallEnv && QZ_DEMO_EXTIN_UnInstallEnv(_hAudInputHandle, _eAudExtinSourceType) == 1;
        }
        _hAudInputHandle = QZ_INVALID_HANDLE;
    }
    if (!ok) {
        std::puts("QZ_ModuleTest_AUDIO_UninstallEnv   fail!");
        FAIL(__FUNCTION__);
        return 0;
    }
    if (QZ_DEMO_AOUT_UninstallEnv() != 1) {
        std::puts("QZ_DEMO_AOUT_UninstallEnv   fail!");
        FAIL(__FUNCTION__);
        return 0;
    }
    if (QZ_DEMO_AUDIO_DeInit() != 1) {
        std::puts("QZ_ModuleTest_AUDIO_UninstallEnv   fail!");
        FAIL(__FUNCTION__);
        return 0;
    }
    PASS(__FUNCTION__);
    return 1;
}

// Opens a media decoder with no input handle next to the output. The result tells only about the
// output: a failed decoder is printed and the output is still installed.
QZ_U32 QZ_ModuleTest_AOUT_InstallEnv(QZ_U16 u16Path, QZ_U32 u32Unused1, QZ_U32 u32Unused2) {
    (void)u32Unused1;
    (void)u32Unused2;
    bool ok = false;
    if (QZ_DEMO_AUDIO_Init() == 0) {
        std::puts("Error: failed to QZ_DEMO_AUDIO_Init !!!");
    } else {
        QZ_AUDIO_OpenParams_t attr{};
        attr.u16Size = sizeof(attr);
        attr.eInputKind = 3;
        QZ_RESULT r = QZ_AUDIO_Open(&attr, &hMmAudHandle);
        if (r != QZ_OK) {
            hMmAudHandle = QZ_INVALID_HANDLE;
            std::printf("[ERROR] %s(%d) failed to QZ_AUDIO_Open(...), err code= %d!\n", "_QZ_DEMO_AUDIO_MM_Open", __LINE__, r);
            FAIL("_QZ_DEMO_AUDIO_MM_Open");
        } else if (QZ_AUDIO_ConnectInput(hMmAudHandle, QZ_INVALID_HANDLE) != QZ_OK) {
            std::puts("[ERROR]Audio player connect fail.");
            FAIL("_QZ_DEMO_AUDIO_MM_Open");
        } else {
            ok = true;
        }
    }
    if (!ok) std::printf("\033[31m %s(%d)[ERROR]MM source open fail.\033[m\n", __FUNCTION__, __LINE__);
    return QZ_DEMO_AOUT_InstallEnv(&u16Path, 0, 0);
}

// Works through as much as it can. A failed disconnect does not prevent the close, and the output
// is uninstalled in every case and alone decides the result.
QZ_U32 QZ_ModuleTest_AOUT_UninstallEnv(void) {
    bool ok = true;
    if (hMmAudHandle == QZ_INVALID_HANDLE) {
        std::printf("[ERROR] %s(%d) hMmAudHandle is null !\n", "_QZ_DEMO_AUDIO_MM_Close", __LINE__);
        FAIL("_QZ_DEMO_AUDIO_MM_Close");
        ok = false;
    } else {
        if (QZ_AUDIO_DisconnectInput(hMmAudHandle, QZ_INVALID_HANDLE) != QZ_OK) {
            std::puts("[ERROR]Audio player disconnect fail.");
            FAIL("_QZ_DEMO_AUDIO_MM_Close");
            ok = false;
        }
        if (QZ_AUDIO_Close(hMmAudHandle) != QZ_OK) {
            std::puts("[ERROR]Audio player close fail.");
            FAIL("_QZ_DEMO_AUDIO_MM_Close");
            ok = false;
        } else {
            hMmAudHandle = QZ_INVALID_HANDLE;
            // The library is released only after the decoder was really closed, since an open
            // handle still depends on it.
            if (QZ_DEMO_AUDIO_DeInit() == 0) std::puts("Error: failed to QZ_DEMO_AUDIO_DeInit !!!");
        }
    }
    if (!ok) std::printf("\033[31m %s(%d)[ERROR]MM source close fail.\033[m\n", __FUNCTION__, __LINE__);
    return QZ_DEMO_AOUT_UninstallEnv();
}
