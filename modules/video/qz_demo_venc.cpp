// Video encoder flows: one API call each on the flows' encoder handle, the start that installs
// the capture environment feeding the encoder the display's frames, the two callbacks (a
// captured frame is put into the encoder; an encoded buffer is appended to the stream file and
// its capture buffer handed back), the stream dump, and the chained test.
#include "video/qz_demo_venc.h"

#include <cstring>
#include <string>

#include "qzsim/qzsim.h"
#include "video/qz_demo_cap.h"

using qz_demo_blocks::verdict;

namespace {
const char* const kTag = "qz_demo_venc";
// _QZ_DEMO_VENC_DumpFile writes to entry 1, after qz_sim_path has mapped it.
const char* const _pVencFilePath[2] = {"/data/qz_demo_cap_data.raw", "/data/qz_demo_venc_stream.h264"};
}  // namespace

// Macros rather than functions, so that __LINE__ is the line of the flow that passed or failed.
#define VENC_PASS(fn) verdict(true, kTag, __LINE__, fn)
#define VENC_FAIL(fn) verdict(false, kTag, __LINE__, fn)

// Size, origin, rate and table index of the last successful open. QZ_DEMO_VENC_Start configures
// the capture from it, and _QZ_DEMO_VENC_FrameOfCapture works out the plane layout from it.
QZ_DEMO_VENC_Param_t _param{};
// Passed by address to the capture's install call, and later needed by both callbacks to hand
// buffers back to the same capture.
QZ_U32 _u32CapId = 0;
QZ_U32 _u32WindowID = 0;
// Bytes written to the stream file, split in decimal: the total is _u32CountH * 1000000 +
// _u32CountL, with the low part kept below one million.
QZ_U32 _u32CountH = 0, _u32CountL = 0;
// Frames in flight go up when the encoder accepts a captured frame and down when its encoded
// picture arrives. The done count goes up at that second point.
QZ_U16 _u16VencFramesInFlight = 0, _u16VencFramesDone = 0;
// The one encoder handle shared by the flows and the capture callback. QZ_DEMO_VENC_Open sets it,
// so the flows that use it come after that call.
static QZ_HANDLE _hVenc = QZ_INVALID_HANDLE;
static FILE* _pVencDumpFile = nullptr;
// The stream file and its count: written from the stream callbacks, closed by the flow close.
static std::mutex _VencDumpMutex;

// ---------------------------------------------------------------- shared pieces
void _QZ_DEMO_VENC_Resolution(QZ_U32 index, QZ_U16* w, QZ_U16* h) {
    // Row 2 is the size that selects it: a 720 x 480 capture would feed a 640 x 480 encoder
    // frames it cannot take.
    static const QZ_U16 table[3][2] = {{1920, 1080}, {1280, 720}, {640, 480}};
    *w = index < 3 ? table[index][0] : 0;
    *h = index < 3 ? table[index][1] : 0;
}

// Builds the complete attribute record for both open and set, so that the two derive the dependent
// fields in the same way.
QZ_VENC_AttrParams_t _QZ_DEMO_VENC_AttrRecord(QZ_U32 u32FrameRate, QZ_U32 eColorFormat, QZ_U32 u32Bitrate, QZ_U32 u32Gop,
                                              QZ_U32 u32Width, QZ_U32 u32Height) {
    QZ_VENC_AttrParams_t a{};
    a.u16SizeofStructure = 56;
    a.eColorFormat = eColorFormat;
    a.stFrame.u16SizeofStructure = 56;
    a.stFrame.u32Width = u32Width;
    a.stFrame.u32Height = u32Height;
    a.stFrame.u32FrameRate = u32FrameRate;
    a.u32OutputBitrate = u32Bitrate;
    a.u16PbetweenI = QZ_U16(u32Gop ? u32Gop - 1 : 0);
    a.u16BbetweenP = 0;
    a.bIFrameOnly = u32Gop == 0;
    // 921600 is 1280 x 720, and the comparison is strict: that size is not large, while 1920 x
    // 1080 with 2073600 pixels is. The 64-bit product keeps big arguments from wrapping round to a
    // small number.
    a.bLargeSize = QZ_U64(u32Width) * u32Height > 921600;
    return a;
}

// Remembers the opened size for the capture side and turns it into the row number used by
// _QZ_DEMO_VENC_Resolution.
void _QZ_DEMO_VENC_SetParam(QZ_U32 u32FrameRate, QZ_U32 u32Width, QZ_U32 u32Height) {
    _param.u16Width = QZ_U16(u32Width);
    _param.u16Height = QZ_U16(u32Height);
    // Cut to 16 bits, because the start passes the rate on as a QZ_U16.
    _param.video_frameratex100 = u32FrameRate & 0xFFFF;
    // Height and width are packed into one word, height in the upper half, so that a single switch
    // tests both. A new size needs a case here and a row in the resolution table, at the same
    // index.
    switch ((u32Height << 16) | (u32Width & 0xFFFF)) {
    case (1080u << 16) | 1920u: _param.u32ResIndex = 0; break;
    case (720u << 16) | 1280u: _param.u32ResIndex = 1; break;
    case (480u << 16) | 640u: _param.u32ResIndex = 2; break;
    default: std::printf("[QZ_DEMO_VENC_Open] Encoder size is not supported !\n"); break;
    }
    _param.u16X = 0;
    _param.u16Y = 0;
}

// Describes a captured buffer as two planes, the chroma directly behind the luma and half its
// size. At 1280 x 720 the luma takes 921600 bytes, the chroma starts at u32Phy + 921600 and takes
// 460800. The size comes from the same table row that the start gives the capture as its output
// size, so the two agree.
QZ_VENC_InputFrame_t _QZ_DEMO_VENC_FrameOfCapture(QZ_U32 u32Phy, QZ_U16 u16BufferIndex) {
    QZ_U16 w, h;
    _QZ_DEMO_VENC_Resolution(_param.u32ResIndex, &w, &h);
    QZ_VENC_InputFrame_t f{};
    f.u32LumaPhyAddr = u32Phy;
    f.u32ChromaPhyAddr = u32Phy + QZ_U32(w) * h;
    f.u32LumaSize = QZ_U32(w) * h;
    f.u32ChromaSize = QZ_U32(w) * h / 2;
    // Travels with the frame through the encoder and comes back in the stream buffer, where it
    // tells which capture buffer is free again.
    f.u16BufferIndex = u16BufferIndex;
    return f;
}

// Appends one encoded buffer to the stream file. Returns 0 for a null pointer, 3 if the file
// cannot be opened and 1 otherwise; a short write is printed and still returns 1.
QZ_U32 _QZ_DEMO_VENC_DumpFile(const void* pVa, QZ_U32 u32Size) {
    std::printf("_DumpFile phy = [%u] vir=[%p] size=[%u] type=[%d]\n", 0u, pVa, u32Size, 1);
    if (!pVa) {
        std::puts("ERROR!!!! Va null!");
        return 0;
    }
    // Held across open, write and count, so that a close from another thread cannot fall between
    // them.
    std::lock_guard<std::mutex> g(_VencDumpMutex);
    // Opened on the first buffer rather than at start. Append mode keeps what earlier runs wrote.
    if (!_pVencDumpFile) {
        std::string path = qz_sim_path(_pVencFilePath[1]);
        _pVencDumpFile = std::fopen(path.c_str(), "ab+");
        if (!_pVencDumpFile) {
            std::printf("open file %s failed\n", _pVencFilePath[1]);
            return 3;
        }
        std::printf("open file %s success\n", _pVencFilePath[1]);
    }
    size_t n = std::fwrite(pVa, 1, u32Size, _pVencDumpFile);
    if (n != u32Size) std::printf("ERROR!!!! fwrite error:fwriteFrameSize = [%u]\n", QZ_U32(n));
    // Counts the bytes really written, not those asked for.
    _u32CountL += QZ_U32(n);
    // Carries full millions over: 999990 plus 4020 written bytes is 1004010, which leaves 4010
    // here and adds 1 to the high part.
    while (_u32CountL > 999999) {
        _u32CountL -= 1000000;
        ++_u32CountH;
    }
    return 1;
}

// Prints and clears the count, then closes the file if one was opened. The null pointer makes the
// next dump open it again.
void _QZ_DEMO_VENC_CloseDumpFile(void) {
    std::lock_guard<std::mutex> g(_VencDumpMutex);
    std::printf("dump file=[%ud%6ud]\n", _u32CountH, _u32CountL);
    _u32CountH = _u32CountL = 0;
    if (_pVencDumpFile) std::fclose(_pVencDumpFile);
    _pVencDumpFile = nullptr;
}

// ---------------------------------------------------------------- callbacks
QZ_BOOL _QZ_DEMO_VENC_PutCapturedFrame(QZ_HANDLE hVenc, const QZ_CAP_FrameInfo_t* info, const char* fn,
                                       QZ_VENC_InputFrame_t* pstPut) {
    const QZ_U32* words = reinterpret_cast<const QZ_U32*>(info);
    std::printf("cap callback addr 0x%x 0x%x\n", words[0], words[1]);
    *pstPut = _QZ_DEMO_VENC_FrameOfCapture(info->u32BufferAddr, info->u16BufferIndex);
    std::printf("[qz_demo_venc][%s %d]put frame %d\n", fn, __LINE__, int(info->u16BufferIndex));
    // From here on the encoder holds the capture buffer, until the stream callback hands it back
    // by its index.
    if (QZ_VENC_PutFrame(hVenc, pstPut) == QZ_OK) return 1;
    verdict(false, kTag, __LINE__, fn);
    // The encoder did not take the frame: its buffer goes back to the capture at once.
    QZ_DEMO_CAP_ProcessDoneWithCapId(&_u32CapId, info->u16BufferIndex);
    return 0;
}

// Passes each captured frame on to the flows' encoder. The capture's own handle is used for the
// log line alone.
static void _QzCapCallback(QZ_HANDLE hCap, QZ_U32 u32EventFlags, void* pData) {
    std::printf("[%s][%d] hVenc:0x%x, u32EventFlags:0x%x\n", __func__, __LINE__, hCap, u32EventFlags);
    if ((u32EventFlags & QZ_CAP_EVENT_DATA) && pData) {
        QZ_VENC_InputFrame_t f;
        // Returns before the count, so a refused frame, whose buffer has already gone back, is not
        // counted as in flight.
        if (!_QZ_DEMO_VENC_PutCapturedFrame(_hVenc, static_cast<const QZ_CAP_FrameInfo_t*>(pData), __func__, &f)) return;
        ++_u16VencFramesInFlight;
    } else if (u32EventFlags & QZ_CAP_EVENT_STREAM_INFO) {
        std::puts("[VIDEO Notify]Yes, Get E_QZ_CAP_CALLBACK_MSG_STREAM_INFO Notify! ");
    }
}

// Writes the buffer to the stream file and tells the caller whether it came from a captured frame.
// I, P and B pictures return 1, so a capture buffer has to be handed back. A header returns 0,
// since no captured frame stands behind it, and so does an unknown type, which is not written
// either.
QZ_BOOL _QZ_DEMO_VENC_DumpStreamBuffer(QZ_HANDLE hHeaderOf, const QZ_VENC_StreamBuffer_t* b, const char* tag,
                                       const char* fn) {
    switch (b->eFrameType) {
    case E_QZ_VENC_FRAME_TYPE_HEADER: {
        QZ_VENC_HeaderInfo_t hi{};
        // Checks the streamed header against the one the encoder reports. The lengths are compared
        // first, so memcmp runs only when both sides have the same size. A mismatch is printed,
        // and the header is still written.
        if (QZ_VENC_GetHeaderInfo(hHeaderOf, &hi) == QZ_OK &&
            (hi.u32Length != b->u32Size || std::memcmp(hi.pHeader, b->pVirAddr, b->u32Size) != 0))
            std::printf("[%s][%s %d] head info error!", tag, fn, __LINE__);
        std::printf("[%s][%s %d] dump header\n", tag, fn, __LINE__);
        _QZ_DEMO_VENC_DumpFile(b->pVirAddr, b->u32Size);
        return 0;
    }
    case E_QZ_VENC_FRAME_TYPE_I:
    case E_QZ_VENC_FRAME_TYPE_P:
    case E_QZ_VENC_FRAME_TYPE_B:
        std::printf("[%s][%s %d] dump %s\n", tag, fn, __LINE__, b->eFrameType == E_QZ_VENC_FRAME_TYPE_I ? "I" : "P/B");
        _QZ_DEMO_VENC_DumpFile(b->pVirAddr, b->u32Size);
        return 1;
    default: return 0;
    }
}

// Completes the cycle that _QzCapCallback begins: dump the stream, free the capture buffer, update
// the counts. Without it the capture would not get back the buffers that the encoder accepted.
static void _QzVencCallback(QZ_HANDLE hVenc, QZ_U32 u32EventFlags, void* pData) {
    std::printf("[%s][%d] hVenc:0x%x, u32EventFlags:0x%x\n", __func__, __LINE__, hVenc, u32EventFlags);
    if ((u32EventFlags & QZ_VENC_EVENT_STREAM) && pData) {
        auto* b = static_cast<const QZ_VENC_StreamBuffer_t*>(pData);
        // Headers and unknown types stop here, as they have no capture buffer to free and no frame
        // to count.
        if (!_QZ_DEMO_VENC_DumpStreamBuffer(_hVenc, b, kTag, __func__)) return;
        // The index arrives as two bytes: low 0x05 and high 0x01 give 0x0105, which is 261.
        QZ_U16 index = QZ_U16(b->u8BufferIndexLow | (b->u8BufferIndexHigh << 8));
        QZ_DEMO_CAP_ProcessDoneWithCapId(&_u32CapId, index);
        --_u16VencFramesInFlight;
        std::printf("[qz_demo_venc][%s %d] done frame%d size %u\n", __func__, __LINE__, int(index), b->u32Size);
        ++_u16VencFramesDone;
    } else if (u32EventFlags & QZ_VENC_EVENT_REQUEST_IFRAME) {
        if (QZ_VENC_RequestIFrame(hVenc) != QZ_OK) VENC_FAIL(__func__);
    }
}

// ---------------------------------------------------------------- flows
// One call on the flows' handle: the pass or fail line, 1 or 0.
static QZ_U32 judged(QZ_RESULT r, const char* fn) {
    // The line printed is this one for every flow that ends here, so fn is what tells them apart.
    verdict(r == QZ_OK, kTag, __LINE__, fn);
    return r == QZ_OK;
}

QZ_U32 QZ_DEMO_VENC_Init(void) {
    QZ_VENC_InitParams_t p{0};
    return judged(QZ_VENC_Init(&p), __func__);
}
QZ_U32 QZ_DEMO_VENC_DeInit(void) { return judged(QZ_VENC_DeInit(), __func__); }
QZ_U32 QZ_DEMO_VENC_DumpInfo(void) { return judged(QZ_VENC_DumpInfo(), __func__); }
QZ_U32 QZ_DEMO_VENC_RequestIFrame(void) { return judged(QZ_VENC_RequestIFrame(_hVenc), __func__); }

// Does nothing beyond setting debug level 3, and prints a verdict only on failure.
QZ_U32 QZ_DEMO_VENC_RecordInit(void) {
    if (QZ_VENC_SetDebugLevel(3) == QZ_OK) return 1;
    VENC_FAIL(__func__);
    return 0;
}

QZ_U32 QZ_DEMO_VENC_SetDebug(QZ_U32 u32Level) {
    // Levels 0 to 4 are accepted; a higher one fails here without reaching the encoder.
    if (u32Level > 4) {
        VENC_FAIL(__func__);
        return 0;
    }
    std::printf("DBD level: %u\n", u32Level);
    return judged(QZ_VENC_SetDebugLevel(u32Level), __func__);
}

// The figures are printed only if the query succeeded; the verdict follows in either case.
QZ_U32 QZ_DEMO_VENC_GetCaps(void) {
    QZ_VENC_Caps_t c{};
    QZ_RESULT r = QZ_VENC_GetCaps(&c);
    if (r == QZ_OK) {
        std::puts("VENC capability:");
        std::printf("Max encode frame size: %d x %d\n", int(c.u32MaxWidth), int(c.u32MaxHeight));
        std::printf("Max encode frame rate: %d\n", int(c.u32MaxFrameRate));
        std::printf("Max encode bit rate: %d\n", int(c.u32MaxBitrate));
    }
    return judged(r, __func__);
}

QZ_U32 QZ_DEMO_VENC_Open(QZ_U32 u32Type, QZ_U32 u32FrameRate, QZ_U32 eColorFormat, QZ_U32 u32Bitrate, QZ_U32 u32Gop,
                         QZ_U32 u32Width, QZ_U32 u32Height) {
    QZ_VENC_OpenParams_t p{};
    p.u16SizeofStructure = sizeof p;
    p.eEncoderType = u32Type;
    p.stAttr = _QZ_DEMO_VENC_AttrRecord(u32FrameRate, eColorFormat, u32Bitrate, u32Gop, u32Width, u32Height);
    p.u32Reserved = 1;
    // _param is written after this check, so a failed open does not change the settings of the
    // previous one.
    if (QZ_VENC_Open(&p, &_hVenc) != QZ_OK) {
        VENC_FAIL(__func__);
        return 0;
    }
    _QZ_DEMO_VENC_SetParam(u32FrameRate, u32Width, u32Height);
    VENC_PASS(__func__);
    return 1;
}

QZ_U32 QZ_DEMO_VENC_Close(void) {
    // Ends the dump and prints its byte count. The verdict below depends on the encoder's close
    // alone.
    _QZ_DEMO_VENC_CloseDumpFile();
    return judged(QZ_VENC_Close(_hVenc), __func__);
}

QZ_U32 QZ_DEMO_VENC_SetAttr(QZ_U32 u32FrameRate, QZ_U32 eColorFormat, QZ_U32 u32Bitrate, QZ_U32 u32Gop, QZ_U32 u32Width,
                            QZ_U32 u32Height) {
    // The record is built anew rather than read back and altered, so each argument must be given,
    // including those that are to stay the same.
    QZ_VENC_AttrParams_t a =
        _QZ_DEMO_VENC_AttrRecord(u32FrameRate & 0xFFFF, eColorFormat, u32Bitrate, u32Gop, u32Width, u32Height);
    if (QZ_VENC_SetAttr(_hVenc, &a) == QZ_OK) return 1;
    VENC_FAIL(__func__);
    return 0;
}

// Success shows in the printed values; a verdict line appears only on failure.
QZ_U32 QZ_DEMO_VENC_GetAttr(void) {
    QZ_VENC_AttrParams_t a{};
    if (QZ_VENC_GetAttr(_hVenc, &a) != QZ_OK) {
        VENC_FAIL(__func__);
        return 0;
    }
    std::printf("stAttrParams.eColorFormat=[%d]\n stAttrParams.u32OutputBitrate=[%d]\n stAttrParams.u16PbetweenI=[%d]\n "
                "stAttrParams.eColorFormat=[%d]\n ",
                int(a.eColorFormat), int(a.u32OutputBitrate), int(a.u16PbetweenI), int(a.eColorFormat));
    std::printf("u32Width=[%d]\n u32Height=[%d]\n u32FrameRate=[%d]\n", int(a.stFrame.u32Width),
                int(a.stFrame.u32Height), int(a.stFrame.u32FrameRate));
    return 1;
}

// The handle is shown, not kept: its reference is given back at once, so that it does not
// keep the encoder alive past the flows' close.
QZ_U32 QZ_DEMO_VENC_GetHandle(QZ_U32 u32DevIndex) {
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    if (QZ_VENC_GetHandle(u32DevIndex, &h) != QZ_OK) {
        VENC_FAIL(__func__);
        return 0;
    }
    std::printf("[%lu] phVenc\n", static_cast<unsigned long>(h));
    QZ_VENC_Close(h);
    return 1;
}

// Installs the capture first and starts the encoder after it. It needs an earlier
// QZ_DEMO_VENC_Open, which supplies both _param and the handle that receives the frames.
QZ_U32 QZ_DEMO_VENC_Start(void) {
    _u32WindowID = 0;
    // The area to capture, taken from _param, while out below is the size delivered. After an open
    // at 1280 x 720 both are 1280 x 720 from origin 0, 0, so nothing is scaled.
    QZ_U16 source[5] = {0, _param.u16X, _param.u16Y, _param.u16Width, _param.u16Height};
    QZ_U16 out[2];
    _QZ_DEMO_VENC_Resolution(_param.u32ResIndex, &out[0], &out[1]);
    QZ_U16 rate = QZ_U16(_param.video_frameratex100);
    QZ_U32 format = 0;
    QZ_U16 flag = 1;
    QZ_CAP_CallbackParams_t cb{QZ_CAP_EVENT_DATA | QZ_CAP_EVENT_STREAM_INFO, _QzCapCallback, 0};
    std::printf("[qz_demo_venc][%d]  _param.video_frameratex100=[%ld]\n", __LINE__, long(_param.video_frameratex100));
    // Without the capture there is nothing to encode: the start fails rather than pass empty.
    if (QZ_DEMO_CAP_InstallEnv(&_u32CapId, source, out, &rate, &format, &flag, &cb) != 1) {
        VENC_FAIL(__func__);
        return 0;
    }
    return judged(QZ_VENC_Start(_hVenc), __func__);
}

// Removes the source of frames before stopping the encoder, the reverse of the start. The verdict
// covers the encoder's stop.
QZ_U32 QZ_DEMO_VENC_Stop(void) {
    // The uninstall call takes a pointer to a byte, so it gets a narrowed copy and not the address
    // of the wider global.
    QZ_U8 id = QZ_U8(_u32CapId);
    QZ_DEMO_CAP_UninstallEnv(&id);
    return judged(QZ_VENC_Stop(_hVenc), __func__);
}

// The chroma follows the luma, as in a captured frame, since the command has no word for it.
QZ_U32 QZ_DEMO_VENC_PutFrame(QZ_U32 u32LumaVa, QZ_U32 u32LumaPa, QZ_U32 u32ChromaVa, QZ_U32 u32LumaSize,
                             QZ_U32 u32ChromaSize, QZ_U32 u32BufferIndex) {
    // Frames put by command carry virtual addresses as well, which those from the capture leave at
    // zero.
    QZ_VENC_InputFrame_t f{};
    f.u32LumaVirAddr = u32LumaVa;
    f.u32LumaPhyAddr = u32LumaPa;
    f.u32ChromaVirAddr = u32ChromaVa;
    f.u32ChromaPhyAddr = u32LumaPa + u32LumaSize;
    f.u32LumaSize = u32LumaSize;
    f.u32ChromaSize = u32ChromaSize;
    f.u16BufferIndex = QZ_U16(u32BufferIndex);
    return judged(QZ_VENC_PutFrame(_hVenc, &f), __func__);
}

QZ_U32 QZ_DEMO_VENC_GetHeaderInfo(void) {
    QZ_VENC_HeaderInfo_t hi{};
    QZ_RESULT r = QZ_VENC_GetHeaderInfo(_hVenc, &hi);
    if (r == QZ_OK) std::printf("HeaderLength:[%d]\n", int(hi.u32Length));
    return judged(r, __func__);
}

// The count is printed on both sides of the call. The two callbacks are what change it, so a
// difference shows frames that moved during the flush.
QZ_U32 QZ_DEMO_VENC_Flush(QZ_U8 bDropFrame) {
    std::printf("flush (front)[%d]\n", int(_u16VencFramesInFlight));
    QZ_RESULT r = QZ_VENC_Flush(_hVenc, bDropFrame);
    if (r == QZ_OK) std::printf("flush (after)[%d]\n", int(_u16VencFramesInFlight));
    return judged(r, __func__);
}

// Registers for the events in mask 0xFFFF; QZ_DEMO_VENC_UnRegisterCallback passes the same mask.
// This belongs before the start, because the callback is what returns the capture buffers.
QZ_U32 QZ_DEMO_VENC_RegisterCallback(void) {
    QZ_VENC_CallbackParams_t cb{0xFFFF, _QzVencCallback, 0};
    return judged(QZ_VENC_RegisterCallback(_hVenc, &cb), __func__);
}
QZ_U32 QZ_DEMO_VENC_UnRegisterCallback(void) { return judged(QZ_VENC_UnRegisterCallback(_hVenc, 0xFFFF), __func__); }

QZ_U32 QZ_DEMO_VENC_Help(void) {
    std::puts("---------------------------------- VENC Help ------------------------------------");
    std::puts("1. Set debug level:");
    std::puts("\tUsage: QZ_VENC_DBG [debug level]");
    std::puts("");
    std::puts("2. Dump VENC resource information:");
    std::puts("\tUsage: QZ_VENC_DumpInfo");
    std::puts("");
    std::puts("3. Do VENC function:");
    std::puts("\tUsage: QZ_VENC\n");
    std::puts("\tExample:");
    std::puts("\t\tQZ_VENC_DBG 1: print error message");
    std::puts("\t\tQZ_VENC_DBG 2: print error and warning message");
    std::puts("\t\tQZ_VENC_DBG 3: print error, warning and infomation message");
    std::puts("");
    std::puts("------------------------------- End of VENC Help --------------------------------");
    return 1;
}

// The whole API once, in order, up to the first step that fails.
int VENC_Test_main(void) {
    // The words of the texts "123", "789" and "456", as the test has always passed them.
    auto word = [](const char* s) {
        QZ_U32 w = 0;
        // Copies the three characters and the closing zero. The result depends on byte order: on a
        // little-endian machine "123" becomes 0x00333231.
        std::memcpy(&w, s, 4);
        return w;
    };
    const QZ_U32 w123 = word("123"), w789 = word("789"), w456 = word("456");
    int step = 0;
    // step is raised only while the steps before it have passed, so after a failure it holds the
    // number of the one that failed: a failing open, for example, leaves it at 6.
    bool ok = ++step && QZ_DEMO_VENC_Help() == 1;
    ok = ok && ++step && QZ_DEMO_VENC_Init() == 1;
    ok = ok && ++step && QZ_DEMO_VENC_SetDebug(4) == 1;
    ok = ok && ++step && QZ_DEMO_VENC_GetCaps() == 1;
    ok = ok && ++step && QZ_DEMO_VENC_DumpInfo() == 1;
    ok = ok && ++step && QZ_DEMO_VENC_Open(0, 3000, 0, 2000, 30, 1280, 720) == 1;
    ok = ok && ++step && QZ_DEMO_VENC_RegisterCallback() == 1;
    ok = ok && ++step && QZ_DEMO_VENC_Start() == 1;
    ok = ok && ++step && QZ_DEMO_VENC_RequestIFrame() == 1;
    ok = ok && ++step && QZ_DEMO_VENC_GetHeaderInfo() == 1;
    ok = ok && ++step && QZ_DEMO_VENC_Flush(1) == 1;
    ok = ok && ++step && QZ_DEMO_VENC_PutFrame(w123, w789, w456, 3, 3, 0) == 1;
    // The callback stays registered until the stop is over, so encoded frames that arrive during
    // it still free their capture buffers.
    ok = ok && ++step && QZ_DEMO_VENC_Stop() == 1;
    ok = ok && ++step && QZ_DEMO_VENC_UnRegisterCallback() == 1;
    ok = ok && ++step && QZ_DEMO_VENC_Close() == 1;
    ok = ok && ++step && QZ_DEMO_VENC_DeInit() == 1;
    // The result of the test is in these two lines, since the return value is 0 either way. A
    // failure also skips the remaining steps, the closing ones included.
    if (!ok) {
        std::printf("VENC_Test_main stopped at step %d\n", step);
        VENC_FAIL(__func__);
    }
    return 0;
}
