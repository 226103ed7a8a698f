// Demultiplexer demo: the program record and DTV database, the PAT/PMT scan, the demultiplexer
// environment and the console state of the demultiplexer commands.
#pragma once

#include "qz_common.h"
#include "qz_dmx.h"

// ---------------------------------------------------------------- program record, database
#define QZ_DEMO_DMX_MAX_PROG 16
#define QZ_DEMO_DMX_MAX_STREAM 8
#define QZ_DEMO_DMX_MAX_LANG 8

typedef struct {
    QZ_U16 u16Pid;
    QZ_U8 u8StreamType;
    QZ_U8 au8Lang[4];
    QZ_U8 u8AudioType;
} QZ_DEMO_DMX_AudioInfo_t;

typedef struct {
    QZ_U8 au8Lang[3];
    QZ_U8 u8SubtitlingType;
    QZ_U16 u16CompositionPageId;
    QZ_U16 u16AncillaryPageId;
} QZ_DEMO_DMX_SubtitleLang_t;

typedef struct {
    QZ_U16 u16Pid;
    QZ_U16 u16LangCount;
    QZ_DEMO_DMX_SubtitleLang_t astLang[QZ_DEMO_DMX_MAX_LANG];
} QZ_DEMO_DMX_SubtitleInfo_t;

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

typedef struct {
    QZ_U8 u8Valid;
    QZ_U16 u16ProgNum;
    QZ_U16 u16PmtPid;
    QZ_U16 u16VideoPid;
    QZ_U16 u16PcrPid;
    QZ_U8 u8VideoStreamType;
    QZ_U32 u32AudioCount;
    QZ_DEMO_DMX_AudioInfo_t astAudio[QZ_DEMO_DMX_MAX_STREAM];
    QZ_U32 u32AdCount;
    QZ_DEMO_DMX_AudioInfo_t astAd[QZ_DEMO_DMX_MAX_STREAM];
    QZ_U32 u32SubtitleCount;
    QZ_DEMO_DMX_SubtitleInfo_t astSubtitle[QZ_DEMO_DMX_MAX_STREAM];
    QZ_U32 u32TeletextCount;
    QZ_DEMO_DMX_TeletextInfo_t astTeletext[QZ_DEMO_DMX_MAX_STREAM];
} QZ_DEMO_DMX_ProgInfo_t;

typedef struct {
    QZ_U8 u8PatParsed;
    QZ_DEMO_DMX_ProgInfo_t astProg[QZ_DEMO_DMX_MAX_PROG];
    QZ_U32 u32ProgCount;
    QZ_U16 u16TsId;
} QZ_DEMO_DMX_DtvDatabase_t;

static_assert(sizeof(QZ_DEMO_DMX_ProgInfo_t) == 1116, "program record");
static_assert(sizeof(QZ_DEMO_DMX_DtvDatabase_t) == 17868, "DTV database");

// Codec values of the video and audio start commands for a stored stream type.
QZ_U32 QZ_DEMO_DMX_VideoCodecOf(QZ_U8 u8StreamType);
QZ_U32 QZ_DEMO_DMX_AudioCodecOf(QZ_U8 u8StreamType);

// ---------------------------------------------------------------- PAT, PMT, scan
// Parsers over one section's bytes; they read no further than `u32Length`.
QZ_BOOL _ParsePAT(const QZ_U8* pu8Data, QZ_U32 u32Length, QZ_DEMO_DMX_DtvDatabase_t* pstChInfo);
QZ_BOOL _ParsePMT(const QZ_U8* pu8Data, QZ_U32 u32Length, QZ_DEMO_DMX_ProgInfo_t* pstOut);

void _QZ_DEMO_DMX_PatSectionCallback(QZ_DMX_CallbackParams_t* pstParams);
void _QZ_DEMO_DMX_PmtSectionCallback(QZ_DMX_CallbackParams_t* pstParams);
QZ_S32 _QZ_DEMO_DMX_Pat(QZ_DEMO_DMX_DtvDatabase_t* pstDest);
QZ_S32 QZ_DEMO_DMX_Pat();
QZ_S32 QZ_DEMO_DMX_Pmt(QZ_U32 u32PmtPid, QZ_U32 u32ProgNum, QZ_DEMO_DMX_ProgInfo_t* pstOut);
QZ_S32 QZ_DEMO_DMX_Scan();
QZ_S32 QZ_DEMO_DMX_GetDtvDatabase(QZ_DEMO_DMX_DtvDatabase_t* pstOut);
void _QZ_DEMO_DMX_PrintProgInfo();

// The module's PAT working buffer and DTV database (shared with the console's receive
// commands and the filter tests).
extern QZ_DEMO_DMX_DtvDatabase_t _stPatDatabase;
extern QZ_DEMO_DMX_DtvDatabase_t _stDmxDatabase;

// ---------------------------------------------------------------- environment
extern QZ_U32 _eDmxPath;
extern QZ_U8 _u8PatternDepth;
extern QZ_HANDLE _hTunerForDmx;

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
#define QZ_DEMO_DMX_REC_SLOTS 2
#define QZ_DEMO_DMX_PATH_COUNT 26

extern QZ_HANDLE _hDmxFiltOpen[QZ_DEMO_DMX_FILTER_SLOTS];
extern QZ_HANDLE _hDmxFiltGet[QZ_DEMO_DMX_FILTER_SLOTS];
extern QZ_HANDLE _hDmxFiltDup[QZ_DEMO_DMX_FILTER_SLOTS];
extern QZ_U32 _hDmxFiltGetCnt[QZ_DEMO_DMX_FILTER_SLOTS];
extern QZ_U32 _hDmxFiltDupCnt[QZ_DEMO_DMX_FILTER_SLOTS];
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
extern QZ_U32 _u32DmxPathMap[QZ_DEMO_DMX_PATH_COUNT];
extern QZ_U8 _u8DmxDemoDbgLevel;

extern QZ_U16 _u16GetPid;
extern QZ_U32 _eCrcMode;
extern QZ_DMX_Caps_t _stDMXCaps;
extern QZ_DMX_PktCntInfo_t _GetstPktCntInfo;
extern QZ_DMX_AvPktCntInfo_t _GetAvstPktCntInfo;
extern QZ_U32 u32ScrambleStatus;
extern QZ_VOID* _pGetAttrUsrParam;
extern QZ_U32 _u32GetTimeStamp;
extern QZ_U32* _pu32GetWritePointer;
typedef struct {
    QZ_U16 u16Size;
    QZ_U16 u16Reserved;
    QZ_U32 u32PhyStart;
    QZ_U32 u32Size;
} QZ_DEMO_DMX_RecBufferInfo_t;
extern QZ_DEMO_DMX_RecBufferInfo_t _GetRecBufferInfo;

extern volatile QZ_U8 _bSecReceived;
extern volatile QZ_U32 _nReceivedPkts;
extern QZ_DEMO_DMX_ProgInfo_t _stPgInfo;

void QZ_DEMO_SCRIPT_DMX_VariableInit();
QZ_U32 QZ_DEMO_SCRIPT_DMX_PathMapVal(QZ_U32 u32Index);
