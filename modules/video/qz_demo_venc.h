// Video encoder: the flows that open the encoder for one of three resolutions, install the
// capture environment that feeds it the display's frames and append every encoded buffer to
// the stream file; the chained test; and the encoder console commands with their re-put task.
#pragma once

#include <mutex>

#include "board/qz_demo_gpio_script.h"
#include "qz_cap.h"
#include "qz_venc.h"

// ---------------------------------------------------------------- shared by flows and console
// The encoder's resolution record, written by both open paths.
typedef struct {
    QZ_U32 u32ResIndex;          // 0, 1 or 2: a row of the resolution table
    QZ_U32 video_frameratex100;  // low 16 bits of the opened frame rate x 100
    QZ_U32 u32Unused;
    QZ_U16 u16X, u16Y;           // the captured area's corner: 0, 0
    QZ_U16 u16Width, u16Height;  // as opened
} QZ_DEMO_VENC_Param_t;
static_assert(sizeof(QZ_DEMO_VENC_Param_t) == 20, "encoder resolution record");

extern QZ_DEMO_VENC_Param_t _param;
extern QZ_U32 _u32CapId;
extern QZ_U32 _u32WindowID;
extern QZ_U32 _u32CountH, _u32CountL;  // dumped bytes: millions, and the rest below 1000000
extern QZ_U16 _u16VencFramesInFlight, _u16VencFramesDone;

// Row `index` of the resolution table (1920 x 1080, 1280 x 720, 640 x 480; 0 x 0 past it):
// the capture's output size, which is the size the encoder was opened for.
void _QZ_DEMO_VENC_Resolution(QZ_U32 index, QZ_U16* pu16Width, QZ_U16* pu16Height);
// The attribute record both open paths build (frame rate as given; SetAttr passes 16 bits).
QZ_VENC_AttrParams_t _QZ_DEMO_VENC_AttrRecord(QZ_U32 u32FrameRate, QZ_U32 eColorFormat, QZ_U32 u32Bitrate,
                                              QZ_U32 u32Gop, QZ_U32 u32Width, QZ_U32 u32Height);
// Width, height, frame rate, index and corner into _param ("Encoder size is not supported"
// leaves the index as it was).
void _QZ_DEMO_VENC_SetParam(QZ_U32 u32FrameRate, QZ_U32 u32Width, QZ_U32 u32Height);
// A captured semi-planar frame at the resolution table's row of _param as an input frame.
QZ_VENC_InputFrame_t _QZ_DEMO_VENC_FrameOfCapture(QZ_U32 u32Phy, QZ_U16 u16BufferIndex);
// Appends a stream buffer to "/data/qz_demo_venc_stream.h264": 1, 0 for a null address, 3 when
// the file cannot be opened.
QZ_U32 _QZ_DEMO_VENC_DumpFile(const void* pVa, QZ_U32 u32Size);
// What both capture callbacks do with a captured frame: put it into `hVenc` (as *pstPut); when
// the encoder refuses it, the fail line and its buffer back to the capture. 1 when put.
QZ_BOOL _QZ_DEMO_VENC_PutCapturedFrame(QZ_HANDLE hVenc, const QZ_CAP_FrameInfo_t* info, const char* fn,
                                       QZ_VENC_InputFrame_t* pstPut);
// What both stream callbacks do with a buffer: a header is checked against GetHeaderInfo of
// `hHeaderOf` ("head info error!") and dumped; an I, P or B frame is dumped. 1 for a frame.
QZ_BOOL _QZ_DEMO_VENC_DumpStreamBuffer(QZ_HANDLE hHeaderOf, const QZ_VENC_StreamBuffer_t* b, const char* tag,
                                       const char* fn);
// Closes the stream file (the next dump opens it again) and prints and resets the count.
void _QZ_DEMO_VENC_CloseDumpFile(void);

// ---------------------------------------------------------------- flows
QZ_U32 QZ_DEMO_VENC_Init(void);
QZ_U32 QZ_DEMO_VENC_DeInit(void);
QZ_U32 QZ_DEMO_VENC_GetCaps(void);
QZ_U32 QZ_DEMO_VENC_Open(QZ_U32 u32Type, QZ_U32 u32FrameRate, QZ_U32 eColorFormat, QZ_U32 u32Bitrate, QZ_U32 u32Gop,
                         QZ_U32 u32Width, QZ_U32 u32Height);
QZ_U32 QZ_DEMO_VENC_Close(void);
QZ_U32 QZ_DEMO_VENC_SetAttr(QZ_U32 u32FrameRate, QZ_U32 eColorFormat, QZ_U32 u32Bitrate, QZ_U32 u32Gop, QZ_U32 u32Width,
                            QZ_U32 u32Height);
QZ_U32 QZ_DEMO_VENC_GetAttr(void);
QZ_U32 QZ_DEMO_VENC_GetHandle(QZ_U32 u32DevIndex);
QZ_U32 QZ_DEMO_VENC_Start(void);
QZ_U32 QZ_DEMO_VENC_Stop(void);
QZ_U32 QZ_DEMO_VENC_PutFrame(QZ_U32 u32LumaVa, QZ_U32 u32LumaPa, QZ_U32 u32ChromaVa, QZ_U32 u32LumaSize,
                             QZ_U32 u32ChromaSize, QZ_U32 u32BufferIndex);
QZ_U32 QZ_DEMO_VENC_RequestIFrame(void);
QZ_U32 QZ_DEMO_VENC_GetHeaderInfo(void);
QZ_U32 QZ_DEMO_VENC_Flush(QZ_U8 bDropFrame);
QZ_U32 QZ_DEMO_VENC_RegisterCallback(void);
QZ_U32 QZ_DEMO_VENC_UnRegisterCallback(void);
QZ_U32 QZ_DEMO_VENC_SetDebug(QZ_U32 u32Level);
QZ_U32 QZ_DEMO_VENC_DumpInfo(void);
QZ_U32 QZ_DEMO_VENC_Help(void);
QZ_U32 QZ_DEMO_VENC_RecordInit(void);
int VENC_Test_main(void);

// ---------------------------------------------------------------- console commands
extern QZ_HANDLE _hVENCOpen, _hVENCGet, _hVENCDup;
extern QZ_U32 _hVENCOpenCnt, _hVENCGetCnt, _hVENCDupCnt;
extern QZ_U8 _u8VencDemoDbgLevel;
void QZ_DEMO_SCRIPT_VENC_VariableInit(void);
QZ_U32 QZ_DEMO_SCRIPT_VENC_Init(void);
QZ_U32 QZ_DEMO_SCRIPT_VENC_DeInit(void);
QZ_U32 QZ_DEMO_SCRIPT_VENC_Open(QZ_U32 u32Slot, QZ_U32 u32Type, QZ_U32 u32FrameRate, QZ_U32 eColorFormat,
                                QZ_U32 u32Bitrate, QZ_U32 u32Gop, QZ_U32 u32Width, QZ_U32 u32Height);
QZ_U32 QZ_DEMO_SCRIPT_VENC_Close(QZ_U32 u32Slot, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_VENC_GetCaps(void);
QZ_U32 QZ_DEMO_SCRIPT_VENC_Start(QZ_U32 u32Slot, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_VENC_Stop(QZ_U32 u32Slot, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_VENC_SetAttr(QZ_U32 u32Slot, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U32 u32FrameRate,
                                   QZ_U32 eColorFormat, QZ_U32 u32Bitrate, QZ_U32 u32Gop, QZ_U32 u32Width,
                                   QZ_U32 u32Height);
QZ_U32 QZ_DEMO_SCRIPT_VENC_GetAttr(QZ_U32 u32Slot, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_VENC_PutFrame(QZ_U32 u32Slot, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_VENC_RequestIFrame(QZ_U32 u32Slot, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_VENC_GetHeaderInfo(QZ_U32 u32Slot, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_VENC_Flush(QZ_U32 u32Slot, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 bDropFrame);
QZ_U32 QZ_DEMO_SCRIPT_VENC_RegisterCallback(QZ_U32 u32Slot, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U32 u32Event);
QZ_U32 QZ_DEMO_SCRIPT_VENC_UnRegisterCallback(QZ_U32 u32Slot, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U32 u32Event);
QZ_U32 QZ_DEMO_SCRIPT_VENC_DumpInfo(void);
QZ_U32 QZ_DEMO_SCRIPT_VENC_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLv);
QZ_U32 QZ_DEMO_SCRIPT_VENC_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel);
