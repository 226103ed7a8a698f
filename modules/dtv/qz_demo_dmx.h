// Demultiplexer demo: the program record and DTV database, the PAT/PMT scan, the demultiplexer
// environment and the console state of the demultiplexer commands.
#pragma once

#include "qz_common.h"
#include "qz_dmx.h"

// ---------------------------------------------------------------- program record, database
#define QZ_DEMO_DMX_MAX_PROG 16
// Bounds each of the four stream arrays of a program separately, so a program holds up to 8 audio,
// 8 AD, 8 subtitle and 8 teletext entries.
#define QZ_DEMO_DMX_MAX_STREAM 8
// Bounds the languages of one subtitle or teletext stream. It feeds the size checks below: 9
// instead of 8 would add 8 * (8 + 6) = 112 bytes to each program record.
#define QZ_DEMO_DMX_MAX_LANG 8

// Shared by the audio and the AD arrays of a program. The members pack into 8 bytes without
// padding.
typedef struct {
    QZ_U16 u16Pid;
    QZ_U8 u8StreamType;
    // Four bytes, so a three-letter code leaves one to spare, unlike the three-byte arrays of the
    // subtitle and teletext records.
    QZ_U8 au8Lang[4];
    QZ_U8 u8AudioType;
} QZ_DEMO_DMX_AudioInfo_t;

// One language of a subtitle stream, 8 bytes without padding.
typedef struct {
    // Three letters fill the array and leave no room for a terminator, so it must be printed with
    // a length limit and not as a C string.
    QZ_U8 au8Lang[3];
    QZ_U8 u8SubtitlingType;
    QZ_U16 u16CompositionPageId;
    QZ_U16 u16AncillaryPageId;
} QZ_DEMO_DMX_SubtitleLang_t;

typedef struct {
    QZ_U16 u16Pid;
    // Number of entries of astLang in use; it must not pass QZ_DEMO_DMX_MAX_LANG.
    QZ_U16 u16LangCount;
    QZ_DEMO_DMX_SubtitleLang_t astLang[QZ_DEMO_DMX_MAX_LANG];
} QZ_DEMO_DMX_SubtitleInfo_t;

// One language of a teletext stream. It holds bytes only, so an entry is 6 bytes and the whole
// stream record 4 + 8 * 6 = 52.
typedef struct {
    QZ_U8 au8Lang[3];
    QZ_U8 u8TeletextType;
    QZ_U8 u8MagazineNumber;
    QZ_U8 u8PageNumber;
} QZ_DEMO_DMX_TeletextLang_t;

typedef struct {
    QZ_U16 u16Pid;
    QZ_U16 u16LangCount;
    QZ_DEMO_DMX_TeletextLang_t astLang[QZ_DEMO_DMX_MAX_LANG];
} QZ_DEMO_DMX_TeletextInfo_t;

// All that is kept of one program. Each array has its own count in front of it, and only the
// entries below that count carry data. Everything is stored in place without pointers, so a plain
// assignment copies the whole record.
typedef struct {
    QZ_U8 u8Valid;
    QZ_U16 u16ProgNum;
    QZ_U16 u16PmtPid;
    QZ_U16 u16VideoPid;
    QZ_U16 u16PcrPid;
    QZ_U8 u8VideoStreamType;
    // Counts in this record are 32 bits wide while the arrays hold 8, so whoever adds an entry
    // must compare with QZ_DEMO_DMX_MAX_STREAM first.
    QZ_U32 u32AudioCount;
    QZ_DEMO_DMX_AudioInfo_t astAudio[QZ_DEMO_DMX_MAX_STREAM];
    QZ_U32 u32AdCount;
    QZ_DEMO_DMX_AudioInfo_t astAd[QZ_DEMO_DMX_MAX_STREAM];
    QZ_U32 u32SubtitleCount;
    QZ_DEMO_DMX_SubtitleInfo_t astSubtitle[QZ_DEMO_DMX_MAX_STREAM];
    QZ_U32 u32TeletextCount;
    QZ_DEMO_DMX_TeletextInfo_t astTeletext[QZ_DEMO_DMX_MAX_STREAM];
} QZ_DEMO_DMX_ProgInfo_t;

// The result of a scan in one block of nearly 18 KB, which is worth remembering before putting one
// on a small thread stack.
typedef struct {
    QZ_U8 u8PatParsed;
    QZ_DEMO_DMX_ProgInfo_t astProg[QZ_DEMO_DMX_MAX_PROG];
    // Entries of astProg in use, at most QZ_DEMO_DMX_MAX_PROG.
    QZ_U32 u32ProgCount;
    QZ_U16 u16TsId;
} QZ_DEMO_DMX_DtvDatabase_t;

// 16 bytes up to the first array, 64 audio, 4 + 64 AD, 4 + 8 * 68 subtitle and 4 + 8 * 52 teletext
// give 1116. A changed member or limit stops the build here.
static_assert(sizeof(QZ_DEMO_DMX_ProgInfo_t) == 1116, "program record");
// 4 bytes with padding, 16 * 1116 = 17856 for the programs, 4 for the count and 4 for the padded
// u16TsId give 17868.
static_assert(sizeof(QZ_DEMO_DMX_DtvDatabase_t) == 17868, "DTV database");

// Codec values of the video and audio start commands for a stored stream type.
QZ_U32 QZ_DEMO_DMX_VideoCodecOf(QZ_U8 u8StreamType);
QZ_U32 QZ_DEMO_DMX_AudioCodecOf(QZ_U8 u8StreamType);

// ---------------------------------------------------------------- PAT, PMT, scan
// Parsers over one section's bytes; they read no further than `u32Length`.
QZ_BOOL _ParsePAT(const QZ_U8* pu8Data, QZ_U32 u32Length, QZ_DEMO_DMX_DtvDatabase_t* pstChInfo);
// Fills a single program record, whereas the PAT parser above works on the whole database.
QZ_BOOL _ParsePMT(const QZ_U8* pu8Data, QZ_U32 u32Length, QZ_DEMO_DMX_ProgInfo_t* pstOut);

void _QZ_DEMO_DMX_PatSectionCallback(QZ_DMX_CallbackParams_t* pstParams);
void _QZ_DEMO_DMX_PmtSectionCallback(QZ_DMX_CallbackParams_t* pstParams);
// Takes its destination from the caller; the variant without an argument below has none to name.
QZ_S32 _QZ_DEMO_DMX_Pat(QZ_DEMO_DMX_DtvDatabase_t* pstDest);
QZ_S32 QZ_DEMO_DMX_Pat();
QZ_S32 QZ_DEMO_DMX_Pmt(QZ_U32 u32PmtPid, QZ_U32 u32ProgNum, QZ_DEMO_DMX_ProgInfo_t* pstOut);
QZ_S32 QZ_DEMO_DMX_Scan();
QZ_S32 QZ_DEMO_DMX_GetDtvDatabase(QZ_DEMO_DMX_DtvDatabase_t* pstOut);
void _QZ_DEMO_DMX_PrintProgInfo();
// The console lines that play a program, for a user to paste: the video and audio
// environments on the channel the console's install tuned, then the two starts.
void _QZ_DEMO_DMX_PrintPlayHints(const QZ_DEMO_DMX_ProgInfo_t* pstProg);

// The module's PAT working buffer and DTV database (shared with the console's receive
// commands and the filter tests).
extern QZ_DEMO_DMX_DtvDatabase_t _stPatDatabase;
// Separate from the PAT working buffer above, so the two can hold different contents at the same
// time.
extern QZ_DEMO_DMX_DtvDatabase_t _stDmxDatabase;

// ---------------------------------------------------------------- environment
extern QZ_U32 _eDmxPath;
extern QZ_U8 _u8PatternDepth;
extern QZ_HANDLE _hTunerForDmx;
// The tuner arguments of the console's last successful install (empty before one).
extern char _acDmxTuneArgs[4][16];

QZ_S32 QZ_DEMO_DMX_Init();
QZ_S32 QZ_DEMO_DMX_DeInit();
QZ_S32 QZ_DEMO_DMX_Stop(QZ_HANDLE hFilter);
QZ_S32 QZ_DEMO_DMX_InstallEnv(QZ_U32 u32Index);
QZ_S32 QZ_DEMO_DMX_UninstallEnv();
QZ_S32 _QZ_DEMO_DMX_InstallTest(char* s1, char* s2, char* s3, char* s4, QZ_U32 u32Index);
QZ_S32 _QZ_DEMO_DMX_UninstallTest();
QZ_S32 QZ_DEMO_DMX_InstallTest(char* s1, char* s2, char* s3, char* s4, QZ_U32 u32Index);
QZ_S32 QZ_DEMO_DMX_UninstallTest();
QZ_S32 QZ_DEMO_DMX_SourceSwitch(QZ_U16 u16Mode);
QZ_S32 QZ_DEMO_DMX_ShowScrambleStatus();
QZ_S32 QZ_DEMO_DMX_SetDebug(QZ_U32 u32Level);
QZ_S32 QZ_DEMO_DMX_DumpInfo(QZ_BOOL bAll);

// ---------------------------------------------------------------- console state
#define QZ_DEMO_DMX_FILTER_SLOTS 128
// Recording has its own, much smaller index range: 0 and 1, against 0 to 127 for filters.
#define QZ_DEMO_DMX_REC_SLOTS 2
// Ties the path table to QZ_DEMO_SCRIPTS_DMX_Path_e, whose values run from 0 to 25.
#define QZ_DEMO_DMX_PATH_COUNT 26

// Opened, got and duplicated filter handles lie in three parallel arrays. One index addresses the
// same slot in each, and the handle type of a command decides between them.
extern QZ_HANDLE _hDmxFiltOpen[QZ_DEMO_DMX_FILTER_SLOTS];
extern QZ_HANDLE _hDmxFiltGet[QZ_DEMO_DMX_FILTER_SLOTS];
extern QZ_HANDLE _hDmxFiltDup[QZ_DEMO_DMX_FILTER_SLOTS];
// Counters kept per slot, so the five filter arrays must keep the same length.
extern QZ_U32 _hDmxFiltGetCnt[QZ_DEMO_DMX_FILTER_SLOTS];
extern QZ_U32 _hDmxFiltDupCnt[QZ_DEMO_DMX_FILTER_SLOTS];
// The same five-array arrangement for recorders, over two slots.
extern QZ_HANDLE _hDmxRecOpen[QZ_DEMO_DMX_REC_SLOTS];
extern QZ_HANDLE _hDmxRecGet[QZ_DEMO_DMX_REC_SLOTS];
extern QZ_HANDLE _hDmxRecDup[QZ_DEMO_DMX_REC_SLOTS];
extern QZ_U32 _hDmxRecGetCnt[QZ_DEMO_DMX_REC_SLOTS];
extern QZ_U32 _hDmxRecDupCnt[QZ_DEMO_DMX_REC_SLOTS];
// source << 16 | port << 8 | index: live 1..4 (0x10..0x40) and file 1..2 (0x01, 0x02) by the
// video decoder ports 0x10/0x20 and the record ports 0x01..0x04.
inline constexpr QZ_U32 kDmxPathValues[QZ_DEMO_DMX_PATH_COUNT] = {
    0x101000, 0x102001, 0x100102, 0x100203, 0x100304, 0x100405, 0x201006, 0x202007, 0x200108,
    0x200209, 0x20030a, 0x20040b, 0x30100c, 0x30200d, 0x30010e, 0x30020f, 0x300310, 0x300411,
    0x401012, 0x402013, 0x400114, 0x400215, 0x400316, 0x400417, 0x11018,  0x22019};
// Same length as the constant list above. In that list the low byte repeats the position: entry 3
// is 0x100203, source 0x10, port 0x02, index 3, and entry 24 is 0x11018, source 0x01, port 0x10,
// index 0x18.
extern QZ_U32 _u32DmxPathMap[QZ_DEMO_DMX_PATH_COUNT];
extern QZ_U8 _u8DmxDemoDbgLevel;

extern QZ_U16 _u16GetPid;
extern QZ_U32 _eCrcMode;
extern QZ_DMX_Caps_t _stDMXCaps;
extern QZ_DMX_PktCntInfo_t _GetstPktCntInfo;
extern QZ_DMX_AvPktCntInfo_t _GetAvstPktCntInfo;
extern QZ_U32 u32ScrambleStatus;
// Untyped, so a reader must know which attribute was asked for last before casting it.
extern QZ_VOID* _pGetAttrUsrParam;
extern QZ_U32 _u32GetTimeStamp;
extern QZ_U32* _pu32GetWritePointer;
// Two 16-bit and two 32-bit members, 12 bytes without padding.
typedef struct {
    QZ_U16 u16Size;
    QZ_U16 u16Reserved;
    QZ_U32 u32PhyStart;
    QZ_U32 u32Size;
} QZ_DEMO_DMX_RecBufferInfo_t;
extern QZ_DEMO_DMX_RecBufferInfo_t _GetRecBufferInfo;

// Volatile makes a waiting loop read the flag again on each pass. It does not order other memory,
// so data passed along with the flag needs its own care.
extern volatile QZ_U8 _bSecReceived;
// Volatile does not make an increment atomic; two threads adding at once could lose a count.
extern volatile QZ_U32 _nReceivedPkts;
extern QZ_DEMO_DMX_ProgInfo_t _stPgInfo;

void QZ_DEMO_SCRIPT_DMX_VariableInit();
QZ_U32 QZ_DEMO_SCRIPT_DMX_PathMapVal(QZ_U32 u32Index);

// ---------------------------------------------------------------- filter reception tests
void _QZ_DEMO_DMX_SecSectionCallback(QZ_DMX_CallbackParams_t* pstParams);
void _QZ_DEMO_DMX_PacketCallback(QZ_DMX_CallbackParams_t* pstParams);
void _QZ_DEMO_DMX_PesCallback(QZ_DMX_CallbackParams_t* pstParams);
// The matches and masks come in pairs: u32Mask0 belongs to u32Match0 and u32Mask1 to u32Match1.
QZ_S32 QZ_DEMO_DMX_Section(QZ_U32 u32Pid, QZ_U32 u32Match0, QZ_U32 u32Match1, QZ_U32 u32Mask0, QZ_U32 u32Mask1);
QZ_S32 QZ_DEMO_DMX_Packet(QZ_U32 u32Pid);
QZ_S32 QZ_DEMO_DMX_PES(QZ_U32 u32Pid);
QZ_S32 QZ_DEMO_DMX_Packet_Test(QZ_U32 u32Pid);
QZ_S32 QZ_DEMO_DMX_TestAllFilters();
// The six-byte pattern of the section flows: section bytes 0 and 3 from word 0, 4 to 7 from
// word 1 (section bytes 1 and 2, the length, cannot be filtered).
void _QZ_DEMO_DMX_BuildPattern6(QZ_U32 u32Word0, QZ_U32 u32Word1, QZ_U8* pu8Out);
// How long the flows wait, in milliseconds (the tests shorten them).
extern QZ_U32 _u32DmxPacketWaitMs;  // packet flows: 30 waits of 600 ms
extern QZ_U32 _u32DmxPatWaitMs;     // each PAT of TestAllFilters

// ---------------------------------------------------------------- polled and notified filters
#include <pthread.h>
#include <semaphore.h>

// Size of the handle array in the polling record, and so the upper limit for its u32FiltNum.
#define QZ_DEMO_DMX_POLL_MAX 5
// State shared between a polling task and the code that starts and stops it. It owns a thread and
// two semaphores, so it must not be copied or reused while the task runs. The two flags at its end
// tell which of these really exist.
typedef struct {
    QZ_U32 u32FiltNum;
    QZ_HANDLE ahFilt[QZ_DEMO_DMX_POLL_MAX];
    // Has meaning only while bTaskRunning is set; joining it otherwise would be undefined.
    pthread_t tid;
    // Usable only once bSemReady is set, as is semNotify.
    sem_t semExit;
    sem_t semNotify;
    volatile QZ_U32 u32RecvCount;
    volatile QZ_U8 bExit;
    QZ_U8 bOneShot;
    volatile QZ_U8 bOneShotDone;
    QZ_U8 bNotify;
    QZ_U8 bTaskRunning;  // the thread exists (a pthread_t has no "none" value of its own)
    QZ_U8 bSemReady;     // the semaphores were made (a record without a task has none)
} QZ_DEMO_DMX_PollingParams_t;

extern QZ_DEMO_DMX_PollingParams_t _stPollingParams;
extern QZ_HANDLE _hSecFilter, _hPktFilter, _hPesFilter;
// Together with the buffer size this makes 8 * 4096 = 32768 bytes of static storage.
#define QZ_DEMO_DMX_RING_COUNT 8
#define QZ_DEMO_DMX_RING_SIZE 4096
extern QZ_U8 _au8SectRing[QZ_DEMO_DMX_RING_COUNT][QZ_DEMO_DMX_RING_SIZE];
// Selects one of the 8 ring buffers, so it has to stay below QZ_DEMO_DMX_RING_COUNT.
extern QZ_U8 _u8SectRingIdx;
extern volatile QZ_U32 _u32SectRingCut;  // items longer than a ring buffer, cut to it

// Has the shape pthread_create asks for, so either of the two tasks below can be given to
// StartPolling.
typedef void* (*QZ_DEMO_DMX_TaskFn)(void*);
void* _QZ_DEMO_DMX_PollingTask(void* pArg);
void* _QZ_DEMO_DMX_NotifyPollingTask(void* pArg);
void _QZ_DEMO_DMX_NotifyCallback(QZ_DMX_CallbackParams_t* pstParams);
QZ_S32 _QZ_DEMO_DMX_StartPolling(QZ_DEMO_DMX_PollingParams_t* pstPollingParams, QZ_DEMO_DMX_TaskFn pStartFun);
// Takes the same record as StartPolling, since the thread and semaphores to end are found there.
void _QZ_DEMO_DMX_StopPolling(QZ_DEMO_DMX_PollingParams_t* pstPollingParams);
QZ_S32 QZ_DEMO_DMX_PollingSection(QZ_U32 u32Pid, QZ_U32 u32Match0, QZ_U32 u32Match1, QZ_U32 u32Mask0, QZ_U32 u32Mask1,
                                  QZ_U8 u8CrcMode, QZ_BOOL bFileIn, QZ_BOOL bOneShot);
QZ_S32 QZ_DEMO_DMX_NotifySection(QZ_U32 u32Pid, QZ_U32 u32Match0, QZ_U32 u32Match1, QZ_U32 u32Mask0, QZ_U32 u32Mask1,
                                 QZ_U8 u8CrcMode, QZ_BOOL bFileIn, QZ_BOOL bOneShot);
QZ_S32 QZ_DEMO_DMX_PollingPacket(QZ_U32 u32Pid, QZ_BOOL bFileIn, QZ_BOOL bOneShot);
QZ_S32 QZ_DEMO_DMX_PollingPes(QZ_U32 u32Pid, QZ_BOOL bFileIn, QZ_BOOL bOneShot);
QZ_S32 QZ_DEMO_DMX_StopSection();
QZ_S32 QZ_DEMO_DMX_StopPacket();
QZ_S32 QZ_DEMO_DMX_StopPes();

// ---------------------------------------------------------------- reception checks, monitor
#define QZ_DEMO_DMX_COMMON_PID_FILTERS 16
// Progress of one of several filters that listen to the same PID. The section callback fills it
// and moves s32State to 2; the monitor thread closes the filter and moves it to 3.
typedef struct {
    // Must be -1 before the filter starts. The callback takes the table's last section number only
    // when it finds -1; a 0 left here would be read as a table with one section.
    volatile QZ_S32 s32LastSecNum;
    QZ_HANDLE hFilter;
    QZ_U32 u32RecvCount;
    // Allocated by the callback at the first section, 3 * (last + 1) bytes: one mark per section,
    // then an arrival log of twice that length. For last section 3 that is 12 bytes, marks at 0 to
    // 3 and log at 4 to 11.
    QZ_U8* pu8SecTrace;
    volatile QZ_S32 s32State;  // 0 idle, 1 started, 2 finished (to close), 3 closed
    QZ_U8 bDropped;
} QZ_DEMO_DMX_CommonPidFilter_t;

// Order check for one value of section byte 4, which is the index into _pstExtraIdInfo.
typedef struct {
    QZ_U32 u32RecvCount;
    // Starts at -1, meaning no section seen yet, so that any first number is accepted.
    QZ_S32 s32LastSecNum;
    QZ_U8 bDropped;
} QZ_DEMO_DMX_ExtraIdInfo_t;

typedef struct {
    // The PES callback only ever clears this, so it must be set to nonzero before the test starts.
    volatile QZ_U32 u32Ok;
    QZ_S32 s32LastPktNum;
    // May be null, and then nothing is copied; otherwise it needs QZ_DEMO_DMX_PES_BUF_SIZE bytes.
    QZ_U8* pu8PesBuf;
    volatile QZ_U32 u32PesCount;
} QZ_DEMO_DMX_PesRecv_t;

#define QZ_DEMO_DMX_SECT_COPY_SIZE 4096
#define QZ_DEMO_DMX_PES_BUF_SIZE 34816
extern QZ_DEMO_DMX_CommonPidFilter_t _astCommonPidFilter[QZ_DEMO_DMX_COMMON_PID_FILTERS];
// Used in both directions: set from outside it asks the monitor to end, and at its end the monitor
// overwrites it with 1 for success or 0.
extern volatile QZ_U8 _bSectMonitorExit;
// Raised last by the monitor; only after it does _bSectMonitorExit hold the verdict.
extern volatile QZ_U8 _bSectMonitorDone;
extern sem_t sect_info_sem;
// Needs one entry more than the largest accepted value of section byte 4, since that value is
// itself an index. While null, sections are not checked for order.
extern QZ_DEMO_DMX_ExtraIdInfo_t* _pstExtraIdInfo;
extern QZ_U8* _pu8SectCopyBuf;
extern volatile QZ_U8 _bSectLengthError;
extern volatile QZ_U32 _u32SectCopyCut;  // sections longer than the copy buffer, cut to it
extern volatile QZ_U32 _u32PesCopyCut;   // PES packets longer than the receive buffer, cut to it

void _QZ_DEMO_DMX_FiltersCommonPidCallback(QZ_DMX_CallbackParams_t* pstParams);
void* SectionMonitorThread(void* pArg);
void _QZ_DEMO_DMX_ReceiveSectionCallback(QZ_DMX_CallbackParams_t* pstParams);
void _QZ_DEMO_DMX_ReceivePESCallback(QZ_DMX_CallbackParams_t* pstParams);

// ---------------------------------------------------------------- menu, auto test, help
extern QZ_U32 qz_dmx_path;
int DEMO_DMX_main(void);
int Auto_Test_Dmx_main(void);
QZ_S32 QZ_DEMO_DMX_Help();

// ---------------------------------------------------------------- console commands
#include "board/qz_demo_gpio_script.h"

// Names only the two ends. The paths between are passed as casts of 1 to 24, which the enum's
// range allows.
typedef enum { E_QZ_DEMO_SCRIPTS_DMX_PATH_0 = 0, E_QZ_DEMO_SCRIPTS_DMX_PATH_25 = 25 } QZ_DEMO_SCRIPTS_DMX_Path_e;
typedef enum {
    E_CALLBACK_TYPE_NONE = 0,
    E_CALLBACK_TYPE_PAT = 1,
    E_CALLBACK_TYPE_PMT = 2,
    E_CALLBACK_TYPE_SEC = 3,
    E_CALLBACK_TYPE_PACKET = 4,
    E_CALLBACK_TYPE_PES = 5,
} E_CALLBACKTYPE;

QZ_U32 QZ_DEMO_SCRIPT_DMX_Init();
QZ_U32 QZ_DEMO_SCRIPT_DMX_DeInit();
QZ_U32 QZ_DEMO_SCRIPT_DMX_GetCaps();
// Has the same parameter list as PathQuery, so a path can be asked about with the arguments that
// registered it.
QZ_U32 QZ_DEMO_SCRIPT_DMX_PathRegister(QZ_DEMO_SCRIPTS_DMX_Path_e eDmxPath, QZ_U8 u8Value, QZ_BOOL b1, QZ_BOOL b2, QZ_BOOL b3);
QZ_U32 QZ_DEMO_SCRIPT_DMX_PathQuery(QZ_DEMO_SCRIPTS_DMX_Path_e eDmxPath, QZ_U8 u8Value, QZ_BOOL b1, QZ_BOOL b2, QZ_BOOL b3);
QZ_U32 QZ_DEMO_SCRIPT_DMX_PathSwitch(QZ_DEMO_SCRIPTS_DMX_Path_e eDmxPath);
QZ_U32 QZ_DEMO_SCRIPT_DMX_SetPid(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U16 u16Pid);
QZ_U32 QZ_DEMO_SCRIPT_DMX_GetPid(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U16 u16Pid);
QZ_U32 QZ_DEMO_SCRIPT_DMX_Open(QZ_U32 u32Index, QZ_DEMO_SCRIPTS_DMX_Path_e eDmxPath, QZ_U8 u8FiltType, QZ_BOOL bOneShot,
                               QZ_U32 u32BufferSize, QZ_DMX_SectCrcMode_e eCrcMode, E_CALLBACKTYPE eCallbackType,
                               QZ_DMX_SectMode_e eSectMode);
QZ_U32 QZ_DEMO_SCRIPT_DMX_CheckStatus(E_CALLBACKTYPE eCallbackType);
QZ_U32 QZ_DEMO_SCRIPT_DMX_PrintPmtInfo();
QZ_U32 QZ_DEMO_SCRIPT_DMX_DupHandle(QZ_U32 u32Index, QZ_BOOL bStrongRef);
QZ_U32 QZ_DEMO_SCRIPT_DMX_SetCrcMode(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 u8CrcMode);
QZ_U32 QZ_DEMO_SCRIPT_DMX_GetCrcMode(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType);
// The twelve words form three groups of four, 16 bytes per group, and u8Length is a single length
// for the whole command.
QZ_U32 QZ_DEMO_SCRIPT_DMX_SetPattern(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U32 m0, QZ_U32 m1, QZ_U32 m2,
                                     QZ_U32 m3, QZ_U32 k0, QZ_U32 k1, QZ_U32 k2, QZ_U32 k3, QZ_U32 n0, QZ_U32 n1, QZ_U32 n2,
                                     QZ_U32 n3, QZ_U8 u8Length);
QZ_U32 QZ_DEMO_SCRIPT_DMX_ClearPattern(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_DMX_Start(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_DMX_Stop(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_DMX_Close(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_DMX_Reset(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_DMX_DumpInfo(QZ_U8 bAll);
QZ_U32 QZ_DEMO_SCRIPT_DMX_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel);
QZ_U32 QZ_DEMO_SCRIPT_DMX_ChangeSectionBufferSize(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U32 u32Size);
QZ_U32 QZ_DEMO_SCRIPT_DMX_GetAttr(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 u8Attr);
QZ_U32 QZ_DEMO_SCRIPT_DMX_RecOpen(QZ_U32 u32Index, QZ_U8 u8Path, QZ_U8 u8Param, QZ_BOOL bFlag);
QZ_U32 QZ_DEMO_SCRIPT_DMX_RecClose(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_DMX_RecStart(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_BOOL bFlag);
QZ_U32 QZ_DEMO_SCRIPT_DMX_RecStop(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_DMX_RecReset(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_DMX_RecAddPid(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U16 u16Pid);
QZ_U32 QZ_DEMO_SCRIPT_DMX_RecRemovePid(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U16 u16Pid);
QZ_U32 QZ_DEMO_SCRIPT_DMX_RecGetAttr(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 u8Attr);
QZ_U32 QZ_DEMO_SCRIPT_DMX_RecsSetAttr();
QZ_U32 QZ_DEMO_SCRIPT_DMX_PrivateCtrl();
QZ_U32 QZ_DEMO_SCRIPT_DMX_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel);
QZ_U32 QZ_DEMO_SCRIPT_DMX_StartPolling(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_BOOL bOneShot, QZ_BOOL bNotify,
                                       QZ_DMX_SectMode_e eSectMode);
QZ_U32 QZ_DEMO_SCRIPT_DMX_StopPolling();
QZ_U32 QZ_DEMO_SCRIPT_DMX_TestReciveSection(QZ_U32 u32Pid, QZ_U32 u32Count);
QZ_U32 QZ_DEMO_SCRIPT_DMX_TestRecivePES();
QZ_U32 QZ_DEMO_SCRIPT_DMX_TestFiltersCommonPid();
// How long the self-judging tests run, in milliseconds (the unit tests shorten them).
extern QZ_U32 _u32DmxSectTestMs;     // section test: 15 s
extern QZ_U32 _u32DmxPesPhaseSteps;  // PES test: 30 steps of 1 s per phase
// Length of one step. Multiplied by the step count it gives a phase: 30 steps of 1000 ms are 30
// seconds.
extern QZ_U32 _u32DmxPesStepMs;
