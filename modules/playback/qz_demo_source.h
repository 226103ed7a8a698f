// The source flows: one source after another in window 0 of display 0 (external input,
// analog TV, DTV, a stream through the injector, a stream through the injection player),
// each with its environment, play, stop and take-down, straight on the QZ API; the source
// tests, the source console commands and the entry of demo_source.
#pragma once

#include <atomic>

#include "qz_common.h"
#include "qz_display.h"

// Every API handle the source flows hold, in one record.
typedef struct {
    QZ_HANDLE hDisp;
    QZ_HANDLE hWin;
    QZ_HANDLE hAoutA;  // output path 4
    QZ_HANDLE hAoutB;  // output path 5
    QZ_HANDLE hExtin;
    QZ_HANDLE hAudio;
    QZ_HANDLE hVideo;
    QZ_HANDLE hVmon;
    QZ_HANDLE hVideoFilter;
    QZ_HANDLE hAudioFilter;
    QZ_HANDLE hSpare;
    QZ_HANDLE hSync;
    QZ_HANDLE hAfe;
    QZ_HANDLE hTuner;
    QZ_HANDLE hIic;
    QZ_HANDLE hGpio;
    QZ_HANDLE hInjplay;
    QZ_HANDLE hInject;
} QZ_DEMO_SOURCE_Handles_t;

typedef struct {
    QZ_U32 eSourceType;  // QZ_EXTIN_INPUTSOURCE_TYPE_e
    QZ_U32 u32SourceIndex;
    QZ_DISPLAY_Rect_t stInputRect;
    QZ_DISPLAY_Rect_t stOutputRect;
} QZ_DEMO_SOURCE_ExtinParam_t;

typedef struct {
    QZ_U32 u32AudioPid;
    QZ_U32 u32VideoPid;
    QZ_U32 u32PcrPid;
    QZ_U32 u32Frequency;  // kHz
    QZ_U32 eTunerMode;    // QZ_TUNER_Mode_e
    QZ_U32 u32AudioCodec;
    QZ_U32 u32VideoCodec;
    QZ_DISPLAY_Rect_t stOutputRect;
} QZ_DEMO_SOURCE_DtvParam_t;

typedef struct {
    QZ_U32 u32Frequency;  // kHz
    QZ_DISPLAY_Rect_t stInputRect;
    QZ_DISPLAY_Rect_t stOutputRect;
} QZ_DEMO_SOURCE_AtvParam_t;

typedef struct {
    QZ_U32 u32AudioPid;
    QZ_U32 u32VideoPid;
    QZ_U32 u32PcrPid;
    QZ_U32 u32AudioCodec;
    QZ_U32 u32VideoCodec;
    QZ_DISPLAY_Rect_t stOutputRect;
} QZ_DEMO_SOURCE_InjectParam_t;

typedef struct {
    QZ_U32 u32VideoPid;  // 16 bits used
    QZ_U32 u32VideoCodec;
    QZ_U32 u32AudioPid;  // 16 bits used
    QZ_U32 u32AudioCodec;
    QZ_DISPLAY_Rect_t stOutputRect;
} QZ_DEMO_SOURCE_InjplayParam_t;

static_assert(sizeof(QZ_DEMO_SOURCE_Handles_t) == 72, "18 handles");
static_assert(sizeof(QZ_DEMO_SOURCE_ExtinParam_t) == 24, "external-input record");
static_assert(sizeof(QZ_DEMO_SOURCE_DtvParam_t) == 36, "DTV record");
static_assert(sizeof(QZ_DEMO_SOURCE_AtvParam_t) == 20, "ATV record");
static_assert(sizeof(QZ_DEMO_SOURCE_InjectParam_t) == 28, "inject record");
static_assert(sizeof(QZ_DEMO_SOURCE_InjplayParam_t) == 24, "injection-player record");

extern QZ_DEMO_SOURCE_Handles_t _stSourceHandle;
// 1 asks the external-input monitor to end; the monitor sets it back to 0 as it ends.
extern std::atomic<QZ_U8> _bExtinMonitorStop;

// Shared set-up: display 0, window 0, audio outputs A (path 4) and B (path 5).
QZ_U32 SourceCommonInit(void);
QZ_U32 SourceCommonDeInit(void);

QZ_U32 ExtinInitEnv(QZ_DEMO_SOURCE_ExtinParam_t* pstParam);
QZ_U32 ExtinPlay(QZ_DEMO_SOURCE_ExtinParam_t* pstParam);
QZ_U32 ExtinStop(QZ_DEMO_SOURCE_ExtinParam_t* pstParam);
QZ_U32 ExtinDeInitEnv(QZ_DEMO_SOURCE_ExtinParam_t* pstParam);

QZ_U32 DtvInitEnv(QZ_DEMO_SOURCE_DtvParam_t* pstParam);
QZ_U32 DtvPlay(QZ_DEMO_SOURCE_DtvParam_t* pstParam);
QZ_U32 DtvStop(QZ_DEMO_SOURCE_DtvParam_t* pstParam);
QZ_U32 DtvDeInitEnv(QZ_DEMO_SOURCE_DtvParam_t* pstParam);
QZ_U32 _DtvCheckTunerLockStatus(void);
// Closes nothing: the take-downs close what they opened.
void CloseAllHandle(void);

QZ_U32 AtvInitEnv(QZ_DEMO_SOURCE_AtvParam_t* pstParam);
QZ_U32 AtvPlay(QZ_DEMO_SOURCE_AtvParam_t* pstParam);
QZ_U32 AtvStop(QZ_DEMO_SOURCE_AtvParam_t* pstParam);
QZ_U32 AtvDeInitEnv(QZ_DEMO_SOURCE_AtvParam_t* pstParam);
QZ_U32 CheckVifVdLock(void);
QZ_U32 DetectVideoStandard(QZ_U32* pu32Standard);
QZ_U32 DetectAudioStandard(QZ_U32 u32VideoStandard, QZ_U32* pu32Standard);
QZ_U32 _GetClockTimeMs(void);
// The acceptance of an AFC distance: an offset above 31.25 kHz fails; otherwise |offset| may
// be as many 31.25 kHz steps as the AFC type says (types 8 to 15 count 8 down to 1).
QZ_U32 SourceAfcAccepted(QZ_S32 s32AfcType, QZ_FLOAT fOffset);
// The second tune's tuner mode by video standard, its audio code and the front end's sound
// system by audio standard.
QZ_U32 SourceAtvTunerMode(QZ_U32 u32VideoStandard);
QZ_U32 SourceAtvAudioCode(QZ_U32 u32AudioStandard);
QZ_U32 SourceAtvSoundSystem(QZ_U32 u32AudioStandard);

QZ_U32 InjectInitEnv(QZ_DEMO_SOURCE_InjectParam_t* pstParam);
QZ_U32 InjectPlay(QZ_DEMO_SOURCE_InjectParam_t* pstParam);
QZ_U32 InjectStop(QZ_DEMO_SOURCE_InjectParam_t* pstParam);
QZ_U32 InjectDeInitEnv(QZ_DEMO_SOURCE_InjectParam_t* pstParam);
QZ_U32 InjplayCommonInit(void);
QZ_U32 InjplayCommonDeinit(void);
QZ_U32 InjPlayInitEnv(QZ_DEMO_SOURCE_InjplayParam_t* pstParam);
QZ_U32 InjPlayPlay(QZ_DEMO_SOURCE_InjplayParam_t* pstParam);
QZ_U32 InjPlayStop(QZ_DEMO_SOURCE_InjplayParam_t* pstParam);
QZ_U32 InjPlayDeInitEnv(QZ_DEMO_SOURCE_InjplayParam_t* pstParam);
// 1 once audio has no pending data and the video counters and PTS stood still for enough
// checks; 0 without a decoder, or when the file's duration plus 10 s went by first.
QZ_U32 _WaitForPlayDone(void);
// The stream's duration in whole seconds from the first and last PCR of its first and last
// megabyte (0 when it has none).
QZ_U32 SourceStreamSeconds(const char* pPath);

// Each runs its source for its time (external inputs 5 s each, ATV and DTV 30 s, the
// injection sources until the file has played out); 1 when every step passed.
QZ_U32 TestExtin(void);
QZ_U32 TestAtv(QZ_U32 u32Frequency);
QZ_U32 TestDtv(QZ_U32 u32Frequency, QZ_U32 u32TunerMode);
QZ_U32 TestInject(void);
QZ_U32 TestInjPlay(void);

// The console commands: each passes only when its flows did.
QZ_U32 QZ_DEMO_SCRIPT_SOURCE_CommomInit(void);
QZ_U32 QZ_DEMO_SCRIPT_SOURCE_CommomDeInit(void);
QZ_U32 QZ_DEMO_SCRIPT_SOURCE_Extin(QZ_U32 eSourceType, QZ_U32 u32SourceIndex);
QZ_U32 QZ_DEMO_SCRIPT_SOURCE_Atv(QZ_U32 u32Frequency);
QZ_U32 QZ_DEMO_SCRIPT_SOURCE_Dtv(QZ_U32 u32Frequency, QZ_U32 u32TunerMode);
QZ_U32 QZ_DEMO_SCRIPT_SOURCE_Inject(void);
QZ_U32 QZ_DEMO_SCRIPT_SOURCE_InjplayCommonInit(void);
QZ_U32 QZ_DEMO_SCRIPT_SOURCE_InjplayCommonDeInit(void);
QZ_U32 QZ_DEMO_SCRIPT_SOURCE_InjPlay(void);
QZ_U32 QZ_DEMO_SCRIPT_SOURCE_All(QZ_U32 u32DtvFrequency, QZ_U32 u32DtvTunerMode, QZ_U32 u32AtvFrequency);

// The whole sequence with DVB-C 786000 kHz and ATV 83250 kHz; 0 whatever the flows report.
int DEMO_SOURCE_main(void);
