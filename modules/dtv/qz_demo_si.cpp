// Service-information demo: the stream summary of a TS file through the SI parser, the
// printer of what was parsed, the stand-alone entry, the module-test commands and the flows.
#include "qz_demo_si.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "dtv_verdict.h"
#include "qzsim/qzsim.h"

// Finds out which video and audio streams a TS file offers for playback. A file is probed for its
// packet size and first sync byte, the parser is resynchronised and reset, and chunks are fed to
// it until it is done or a byte budget is used up; the stream information is then read back and
// printed. _QZ_DEMO_SI_GetTsStrmInfo does all of this with its own file and handle and reduces the
// result to one summary. The flows spread the same work over Open, Parse, GetStreamInfo and Close,
// which share the global handles and file and so depend on that order. QZ_SI_Init has to come
// before either way.
#define SI_PASS() DTV_VERDICT_PASS("QZ_DEMO_SI", __LINE__, __FUNCTION__)
// These are macros and not functions so that __LINE__ and __FUNCTION__ name the place of the
// verdict, not a helper.
#define SI_FAIL() DTV_VERDICT_FAIL("QZ_DEMO_SI", __LINE__, __FUNCTION__)

// One handle per path, indexed by 0 or 1; QZ_INVALID_HANDLE marks a closed path.
QZ_HANDLE _hSiDemoHandle[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
// The handle that Parse and GetStreamInfo work on: the one opened last.
QZ_HANDLE _hSiDemoCurHandle = QZ_INVALID_HANDLE;
// There is one file for both paths, so opening either path replaces it.
FILE* _pSiDemoTsFile = nullptr;
QZ_U8 _u8SiDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;

namespace {

constexpr QZ_U32 kReadSize = 64 * 1024;
// In bytes: 0x500000 is 5 242 880, which is 80 full reads of 65 536. It bounds the work on a long
// file in which the parser never reports that it is done.
constexpr QZ_S32 kPreparseBudget = 0x500000;
// Goes into both the parse and the resync records, and into the messages about them.
constexpr QZ_U32 kTimeout = 3000;

// Clears the whole record first, so a field not set here is 0, and then stores the record's own
// size in it. A field added to the structure later is covered by both steps.
QZ_SI_InitParams_t init_record() {
    QZ_SI_InitParams_t r;
    std::memset(&r, 0, sizeof r);
    r.u16SizeofStructure = sizeof r;
    return r;
}

QZ_SI_OpenParams_t open_record(QZ_U32 source) {
    QZ_SI_OpenParams_t r;
    std::memset(&r, 0, sizeof r);
    r.u16SizeofStructure = sizeof r;
    r.eSrcInput = source;
    return r;
}

// The record only points at the data, so the buffer must stay alive and unchanged during the call
// that takes it. The loops build a new record for each chunk because the length of a read can
// differ.
QZ_SI_ParseData_t parse_data(const QZ_U8* data, QZ_U32 len) {
    QZ_SI_ParseData_t d;
    std::memset(&d, 0, sizeof d);
    d.pu8Data = data;
    d.u32DataLen = len;
    d.u32Timeout = kTimeout;
    return d;
}

QZ_SI_ResyncTs_t resync_record(QZ_U8 size) {
    QZ_SI_ResyncTs_t r;
    std::memset(&r, 0, sizeof r);
    r.u32Timeout = kTimeout;
    r.u8PacketSize = size;
    return r;
}

// The first entry of a kind whose stream type converts to a codec; the codec is that of the
// last conversion made (0 when there was none).
template <class Entry, class Convert>
QZ_U16 first_playable(const Entry* e, QZ_U32 count, QZ_U8 hdmv, Convert convert, QZ_U32* codec, QZ_RESULT* last) {
    *codec = 0;
    // Stops at the first entry that converts without error to a non-zero codec. With two entries
    // of which the first converts to 0, the PID of the second is returned. *last is left alone
    // when count is 0, so the caller has to initialise it.
    for (QZ_U32 i = 0; i < count; ++i) {
        QZ_SI_StreamType_t t{e[i].stream_type, hdmv};
        // Starts at 0 for each entry, so a conversion that fails without writing a codec cannot
        // pass on the one of the entry before.
        QZ_U32 c = 0;
        *last = convert(&t, &c);
        *codec = c;
        if (*last == QZ_OK && c != 0) return e[i].pid;
    }
    // On this path *codec still holds what the last conversion gave, so callers have to judge by
    // the PID and not by the codec.
    return QZ_INVALID_PID;
}

// Releases the file and the parser handle on every return of _QZ_DEMO_SI_GetTsStrmInfo, which has
// many early exits. It must not be copied, since both copies would close the same file and handle.
struct Closer {
    FILE* f = nullptr;
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    ~Closer() {
        if (f) std::fclose(f);
        if (h != QZ_INVALID_HANDLE) QZ_SI_Close(h);
    }
};

}  // namespace

QZ_U32 _QZ_DEMO_SI_GetTsStrmInfo(const char* pszFile, QZ_U32 u32ProgIdx, QZ_DEMO_SI_TsStrmInfo_t* pstInfo) {
    const char* fn = __FUNCTION__;
    if (!pszFile || !pstInfo) {
        std::printf("Error: %s(%d) got invalid parameters!\n", fn, __LINE__);
        return 8;
    }
    // Cleared before anything that can fail, so a caller that ignores the result still reads
    // zeros; DEMO_SI_main relies on this.
    std::memset(pstInfo, 0, sizeof *pstInfo);
    Closer c;
    std::string why;
    c.f = qzsim::fopen_regular(pszFile, &why);
    if (!c.f) {
        std::printf("Error: %s(%d) failed to open file %s (%s)!!!\n", fn, __LINE__, pszFile, why.c_str());
        return 3;
    }
    std::unique_ptr<QZ_SI_StreamInfo_t> info(new (std::nothrow) QZ_SI_StreamInfo_t());
    if (!info) {
        std::printf("Error: %s(%d) failed to malloc(%d) for SI stream information!\n", fn, __LINE__, 1800);
        return 3;
    }
    std::unique_ptr<QZ_U8[]> buf(new (std::nothrow) QZ_U8[kReadSize]);
    if (!buf) {
        std::printf("Error: %s(%d) failed to malloc(%d) for reading fiile!!!\n", fn, __LINE__, kReadSize);
        return 3;
    }
    // This first chunk serves only to detect the sync. Its bytes are read again after the seek
    // below.
    size_t n = std::fread(buf.get(), 1, kReadSize, c.f);
    if (n == 0) {
        std::printf("Error: %s(%d) end of file!\n", fn, __LINE__);
        return 3;
    }
    QZ_SI_ParseData_t stParseData = parse_data(buf.get(), static_cast<QZ_U32>(n));
    QZ_SI_TsSyncInfo_t stTsSyncInfo;
    std::memset(&stTsSyncInfo, 0, sizeof stTsSyncInfo);
    // Needs no parser handle, so a file without a TS sync is refused before one is opened.
    QZ_RESULT r = QZ_SI_CheckTsSync(&stParseData, &stTsSyncInfo);
    if (r != QZ_OK) {
        std::printf("Error %d: %s(%d) can not find the TS sync of the file:%s!\n", r, fn, __LINE__, pszFile);
        return static_cast<QZ_U32>(r);
    }
    // Kept apart because stParseData is rebuilt later and the size is needed for both resyncs and
    // for the summary.
    const QZ_U8 size = stTsSyncInfo.u8PacketSize;
    std::printf("%s(%d) file:%s ts packet size = %d, first sync offset = %d\n", fn, __LINE__, pszFile, size,
                stTsSyncInfo.u32FirstSyncOffset);
    QZ_SI_OpenParams_t stSiParams = open_record(0x100);
    if ((r = QZ_SI_Open(&stSiParams, &c.h)) != QZ_OK) {
        // Whatever a failed open may have left in the handle is dropped, so that Closer does not
        // try to close it.
        c.h = QZ_INVALID_HANDLE;
        std::printf("Error 0x%x: %s(%d) failed to QZ_SI_Open(...)!\n", r, fn, __LINE__);
        return static_cast<QZ_U32>(r);
    }
    // Used twice, before the pre-parse and again before the stream information is read.
    QZ_SI_ResyncTs_t stResyncTs = resync_record(size);
    if ((r = QZ_SI_ResyncTs(c.h, &stResyncTs)) != QZ_OK) {
        // A timeout only gets its own message; the result is returned to the caller either way.
        if (r == QZ_SI_TIMEOUT)
            std::printf("Error:%s(%d) called QZ_SI_ResyncTs(%d, %d) timeout!\n", fn, __LINE__, size, kTimeout);
        else
            std::printf("Error %d: %s(%d) failed to call QZ_SI_ResyncTs(%d, %d)!\n", r, fn, __LINE__, size, kTimeout);
        return static_cast<QZ_U32>(r);
    }
    if ((r = QZ_SI_ResetParser(c.h)) != QZ_OK) {
        std::printf("Error %d: %s(%d) failed to call QZ_SI_ResetParser()!\n", r, fn, __LINE__);
        return static_cast<QZ_U32>(r);
    }
    // Pre-parse, best effort: end of file, a parse error or the used budget all go on.
    std::fseek(c.f, static_cast<long>(stTsSyncInfo.u32FirstSyncOffset), SEEK_SET);
    QZ_S32 budget = kPreparseBudget;
    // Ends on a finished parse, the end of the file, a parse error or a used budget. None of these
    // returns, so the steps below decide whether there is something to report.
    while (budget > 0) {
        n = std::fread(buf.get(), 1, kReadSize, c.f);
        if (n == 0) {
            std::printf("%s(%d) end of file!\n", fn, __LINE__);
            break;
        }
        stParseData = parse_data(buf.get(), static_cast<QZ_U32>(n));
        r = QZ_SI_Parse(c.h, &stParseData);
        if (r == QZ_OK) {
            std::printf("%s(%d) preparse done!!!\n", fn, __LINE__);
            break;
        }
        // QZ_SI_MORE_DATA is the normal answer while the tables are incomplete; only other results
        // are errors.
        if (r != QZ_SI_MORE_DATA) {
            std::printf("Error %d: %s(%d) failed to execute QZ_SI_Parse(...)!!!\n", r, fn, __LINE__);
            break;
        }
        // Counts the bytes actually read: the first full chunk takes the budget from 5 242 880 to
        // 5 177 344. A short read at the end of the file takes off less, and the next read then
        // returns 0.
        budget -= static_cast<QZ_S32>(n);
        std::printf("TS preparse size remain = %d\n", budget);
    }
    // Reset and resync come in the reverse order of the setup here, and unlike a parse error a
    // failure of either one ends the function.
    if ((r = QZ_SI_ResetParser(c.h)) != QZ_OK) {
        if (r == QZ_SI_TIMEOUT)
            std::printf("Error:%s(%d) called QZ_SI_ResetParser(%d, %d) timeout!!!\n", fn, __LINE__, size, kTimeout);
        else
            std::printf("Error %d: %s(%d) failed to call QZ_SI_ResetParser(%d, %d)!!!\n", r, fn, __LINE__, size,
                        kTimeout);
        return static_cast<QZ_U32>(r);
    }
    if ((r = QZ_SI_ResyncTs(c.h, &stResyncTs)) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to QZ_SI_ResyncTs(...)!\n", r, fn, __LINE__);
        return static_cast<QZ_U32>(r);
    }
    if ((r = QZ_SI_GetStreamInfo(c.h, info.get())) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to QZ_SI_GetStreamInfo(...)!\n", r, fn, __LINE__);
        return static_cast<QZ_U32>(r);
    }
    // Closed by hand and not left to Closer, because the destructor would discard the result.
    r = QZ_SI_Close(c.h);
    if (r != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to QZ_SI_Close(...)!\n", r, fn, __LINE__);
        return static_cast<QZ_U32>(r);
    }
    // Without this Closer would close the handle a second time on return.
    c.h = QZ_INVALID_HANDLE;
    _QZ_DEMO_SI_DumpChInfo(info.get());

    // The parser's counts are bounded by the record's tables.
    QZ_U32 count = info->u32ProgCnt < QZ_SI_MAX_PROG ? info->u32ProgCnt : QZ_SI_MAX_PROG;
    // Returns success with the summary still all zero. A caller that needs real PIDs therefore has
    // to check the summary too, for example u8PacketSize, which is 0 only when nothing was filled
    // in.
    if (!info->bParsed || count == 0) return 0;
    // An index beyond the table wraps around: 5 with 3 programs selects program 2. The test for
    // count 0 above keeps the division valid.
    QZ_U32 idx = u32ProgIdx % count;
    const QZ_SI_ProgInfo_t& p = info->astProg[idx];
    if (!p.bParsed) {
        std::printf("Error: program index[%d] hasn't been parsed!\n", idx);
        return 0;
    }
    QZ_U32 vcodec = 0, acodec = 0;
    // Shared by both searches, so it ends up with the result of the last audio conversion, or of
    // the last video one when the program has no audio entries.
    QZ_RESULT last = QZ_OK;
    QZ_U16 vpid = first_playable(p.astVideo, p.VideoCount < QZ_SI_MAX_VIDEO ? p.VideoCount : QZ_SI_MAX_VIDEO, p.HDMV,
                                 QZ_SI_VideoStreamType2CodecType, &vcodec, &last);
    QZ_U16 apid = first_playable(p.astAudio, p.AudioCount < QZ_SI_MAX_AUDIO ? p.AudioCount : QZ_SI_MAX_AUDIO, p.HDMV,
                                 QZ_SI_AudioStreamType2CodecType, &acodec, &last);
    if (vpid == QZ_INVALID_PID && apid == QZ_INVALID_PID) {
        std::printf("Warning! %s(%d): there has no valid A/V stream for playback!!!\n", fn, __LINE__);
        return static_cast<QZ_U32>(last);
    }
    // One playable kind is enough. The PID of the other is then QZ_INVALID_PID and not 0, and its
    // codec is not meaningful.
    pstInfo->u16VidPid = vpid;
    pstInfo->u16PcrPid = p.PCR_PID;
    pstInfo->u16AudPid = apid;
    pstInfo->eVidCodec = vcodec;
    pstInfo->eAudCodec = acodec;
    pstInfo->u8PacketSize = size;
    return 0;
}

// Prints the whole table and then the A/V choice for the first program. Null prints nothing, and a
// record without a parsed PAT stops after its bParsed line.
void _QZ_DEMO_SI_DumpChInfo(const QZ_SI_StreamInfo_t* pstInfo) {
    if (!pstInfo) return;
    std::printf(" =========== PAT Info ==========\n");
    std::printf(" bParsed = %d\n", pstInfo->bParsed);
    if (!pstInfo->bParsed) return;
    std::printf(" version_number = %d\n", pstInfo->version_number);
    std::printf(" program count = %d\n", pstInfo->u32ProgCnt);
    // The count is printed above as the parser gave it, but the loop stays inside the table.
    QZ_U32 count = pstInfo->u32ProgCnt < QZ_SI_MAX_PROG ? pstInfo->u32ProgCnt : QZ_SI_MAX_PROG;
    for (QZ_U32 i = 0; i < count; ++i) {
        const QZ_SI_ProgInfo_t& p = pstInfo->astProg[i];
        std::printf("     ----- PMT [%d] ----- \n", i);
        std::printf("     bParsed = %d\n", p.bParsed);
        std::printf("     HDMV = %d\n", p.HDMV);
        std::printf("     ProgramNumber = 0x%x\n", p.ProgramNumber);
        std::printf("     PMT_PID = 0x%x\n", p.PMT_PID);
        std::printf("     PCR_PID = 0x%x\n", p.PCR_PID);
        std::printf("     VideoCount = %d\n", p.VideoCount);
        // Same bound as for the programs: the raw count is printed, and only entries that exist in
        // the array are read.
        QZ_U32 nv = p.VideoCount < QZ_SI_MAX_VIDEO ? p.VideoCount : QZ_SI_MAX_VIDEO;
        for (QZ_U32 v = 0; v < nv; ++v) {
            // The escape sequences colour the heading green and the values below it yellow, and
            // each line resets the colour at its end.
            std::printf("\033[32m         xxxx Video [%d] xxxx\n\033[m", v);
            std::printf("\033[33m         pid = 0x%x\n\033[m", p.astVideo[v].pid);
            std::printf("\033[33m         stream_type = 0x%x\n\033[m", p.astVideo[v].stream_type);
        }
        std::printf("     AudioCount = %d\n", p.AudioCount);
        QZ_U32 na = p.AudioCount < QZ_SI_MAX_AUDIO ? p.AudioCount : QZ_SI_MAX_AUDIO;
        for (QZ_U32 a = 0; a < na; ++a) {
            const QZ_SI_AudioInfo_t& e = p.astAudio[a];
            std::printf("\033[32m         xxxx Audio [%d] xxxx\n\033[m", a);
            std::printf("\033[33m         pid = 0x%x\n\033[m", e.pid);
            std::printf("\033[33m         stream_type = 0x%x\n\033[m", e.stream_type);
            std::printf("         audio_type = 0x%x\n", e.audio_type);
            // The code may fill all four bytes: print at most those.
            if (e.ISO_639_language_code[0])
                std::printf("         ISO_639_language_code = %.4s\n", e.ISO_639_language_code);
        }
    }
    std::printf(" =========== PAT Info ==========\n\n");
    if (count == 0) {
        std::printf("Error: %s(%d) u32ProgCnt is 0!\n", __FUNCTION__, __LINE__);
        return;
    }
    // This part is about program 0 whatever index the caller of _QZ_DEMO_SI_GetTsStrmInfo asked
    // for, so its PIDs can differ from the summary returned there.
    const QZ_SI_ProgInfo_t& p = pstInfo->astProg[0];
    if (!p.bParsed) {
        std::printf("Error: program index[%d] hasn't been parsed!\n", 0);
        return;
    }
    std::printf(" =========== A/V PID info ==========\n");
    QZ_U32 vcodec = 0, acodec = 0;
    QZ_RESULT last = QZ_OK;
    // Uses the same search as the summary, so for index 0 both report the same PIDs and codecs.
    QZ_U16 vpid = first_playable(p.astVideo, p.VideoCount < QZ_SI_MAX_VIDEO ? p.VideoCount : QZ_SI_MAX_VIDEO, p.HDMV,
                                 QZ_SI_VideoStreamType2CodecType, &vcodec, &last);
    QZ_U16 apid = first_playable(p.astAudio, p.AudioCount < QZ_SI_MAX_AUDIO ? p.AudioCount : QZ_SI_MAX_AUDIO, p.HDMV,
                                 QZ_SI_AudioStreamType2CodecType, &acodec, &last);
    if (vpid != QZ_INVALID_PID) std::printf("QZ_U16 u16VidPid: %d\nQZ_VIDEO_CodecType_e eVidCodec: %d\n", vpid, vcodec);
    if (apid != QZ_INVALID_PID) std::printf("QZ_U16 u16AudPid: %d\nQZ_AUDIO_CodecType_e eAudCodec: %d\n", apid, acodec);
    if (vpid == QZ_INVALID_PID && apid == QZ_INVALID_PID)
        std::printf("Warning! %s(%d): there has no valid A/V stream for playback!!!\n", __FUNCTION__, __LINE__);
    // Printed even when neither a video nor an audio stream was found.
    std::printf("QZ_U16 u16PcrPid: %d\n", p.PCR_PID);
    std::printf(" =========== A/V PID info ==========\n");
}

namespace {
// Name and line come from the caller, so the output points at the call. The text ends without a
// newline; a caller that prints more has to add it, as the ParseFile command does.
void print_summary(const char* name, int line, const QZ_DEMO_SI_TsStrmInfo_t& s) {
    std::printf("%s @%d:\nQZ_U16 u16VidPid: %d\nQZ_U16 u16PcrPid: %d\nQZ_U16 u16AudPid: %d\nQZ_VIDEO_CodecType_e "
                "eVidCodec: %d\nQZ_AUDIO_CodecType_e eAudCodec: %d\nQZ_U8 u8PacketSize, %d",
                name, line, s.u16VidPid, s.u16PcrPid, s.u16AudPid, s.eVidCodec, s.eAudCodec, s.u8PacketSize);
}
}  // namespace

int DEMO_SI_main(int argc, char** argv) {
    // argv[0] may be missing, so the messages fall back to a fixed name.
    const char* prog = argc > 0 && argv && argv[0] ? argv[0] : "demo_si";
    if (argc < 3 || !argv || !argv[1] || !argv[2]) {
        std::printf("%s <TsFile> <ProgIdx>.\n", prog);
        return 0;
    }
    // Text that is not a number becomes 0. A negative one becomes a large unsigned value that the
    // later modulo wraps: -1 is 4 294 967 295, which selects program 1 of 2.
    QZ_U32 idx = static_cast<QZ_U32>(std::atoi(argv[2]));
    std::printf("%s %s %u.\n", prog, argv[1], idx);
    // The library is initialised before the summary opens its handle and shut down only after that
    // handle has been closed again.
    QZ_SI_InitParams_t stSIInitParams = init_record();
    QZ_RESULT r = QZ_SI_Init(&stSIInitParams);
    if (r != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to execute QZ_SI_Init()!\n", r, __FUNCTION__, __LINE__);
        return 0;
    }
    // Not initialised here; the callee clears it first because both pointers passed are known to
    // be non-null. The result is dropped on purpose and the summary printed in any case.
    QZ_DEMO_SI_TsStrmInfo_t s;
    (void)_QZ_DEMO_SI_GetTsStrmInfo(argv[1], idx, &s);
    print_summary("DEMO_SI_main", __LINE__, s);
    QZ_SI_DeInit();
    return 0;
}

// QZ_DEMO_SI_Init prints its own verdict, so one call of this command gives two verdict lines.
QZ_U32 QZ_DEMO_SI_MODULETEST_InstallEnv(void) {
    if (QZ_DEMO_SI_Init() == 1) {
        SI_PASS();
        return 1;
    }
    SI_FAIL();
    return 0;
}

QZ_U32 QZ_DEMO_SI_MODULETEST_UninstallEnv(void) {
    if (QZ_DEMO_SI_DeInit() == 1) {
        SI_PASS();
        return 1;
    }
    SI_FAIL();
    return 0;
}

// Does not initialise the library itself, so the InstallEnv command has to run before it. A null
// file name is rejected by the callee and ends in the fail verdict.
QZ_U32 QZ_DEMO_SI_MODULETEST_ParseFile(const char* pszFile, QZ_U32 u32ProgIdx) {
    QZ_DEMO_SI_TsStrmInfo_t s;
    std::memset(&s, 0, sizeof s);
    if (_QZ_DEMO_SI_GetTsStrmInfo(pszFile, u32ProgIdx, &s) == 0) {
        print_summary("QZ_DEMO_SI_MODULETEST_ParseFile", __LINE__, s);
        std::printf("\n");
        SI_PASS();
        return 1;
    }
    SI_FAIL();
    return 0;
}

// ---------------------------------------------------------------- flows

QZ_U32 QZ_DEMO_SI_Init(void) {
    QZ_SI_InitParams_t stSIInitParams = init_record();
    QZ_RESULT r = QZ_SI_Init(&stSIInitParams);
    if (r != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to execute QZ_SI_Init()!\n", r, __FUNCTION__, __LINE__);
        SI_FAIL();
        return 0;
    }
    SI_PASS();
    return 1;
}

// Shuts down the library only. Handles and the file opened by QZ_DEMO_SI_Open are not touched, so
// close the paths first.
QZ_U32 QZ_DEMO_SI_DeInit(void) {
    if (QZ_SI_DeInit() != QZ_OK) {
        SI_FAIL();
        return 0;
    }
    SI_PASS();
    return 1;
}

// Opens a parser on path 0 or 1 and then the stream file, and makes the new handle the current
// one. The path is only read through the pointer.
QZ_U32 QZ_DEMO_SI_Open(QZ_U32* pu32SiPath, const char* pszFile) {
    if (!pu32SiPath || *pu32SiPath > 1) {
        std::printf("Error: %s(%d) got invalid parameters!\n", __FUNCTION__, __LINE__);
        SI_FAIL();
        return 0;
    }
    QZ_U32 path = *pu32SiPath;
    // Opening over an open path replaces it: the old handle and file are closed first.
    if (_hSiDemoHandle[path] != QZ_INVALID_HANDLE) {
        QZ_SI_Close(_hSiDemoHandle[path]);
        // Compared before the slot is invalidated, since afterwards the old handle could no longer
        // be recognised.
        if (_hSiDemoCurHandle == _hSiDemoHandle[path]) _hSiDemoCurHandle = QZ_INVALID_HANDLE;
        _hSiDemoHandle[path] = QZ_INVALID_HANDLE;
    }
    // Closed even if the other path opened it, because the file is shared.
    if (_pSiDemoTsFile) {
        std::fclose(_pSiDemoTsFile);
        _pSiDemoTsFile = nullptr;
    }
    QZ_SI_OpenParams_t stSiParams = open_record(path == 1 ? 0x101 : 0x100);
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    QZ_RESULT r = QZ_SI_Open(&stSiParams, &h);
    if (r != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to QZ_SI_Open(...)!\n", r, __FUNCTION__, __LINE__);
        SI_FAIL();
        return 0;
    }
    // Stored before the file is tried, so when the file name is null or cannot be opened the flow
    // fails but the path stays open. A later Open or Close of that path releases the handle.
    _hSiDemoHandle[path] = _hSiDemoCurHandle = h;
    if (!pszFile) {
        std::printf("Error: %s(%d) got invalid parameters!\n", __FUNCTION__, __LINE__);
        SI_FAIL();
        return 0;
    }
    std::string why;
    _pSiDemoTsFile = qzsim::fopen_regular(pszFile, &why);
    if (!_pSiDemoTsFile) {
        std::printf("Error: %s(%d) failed to open file %s (%s)!!!\n", __FUNCTION__, __LINE__, pszFile, why.c_str());
        SI_FAIL();
        return 0;
    }
    std::fseek(_pSiDemoTsFile, 0, SEEK_SET);
    SI_PASS();
    return 1;
}

QZ_U32 QZ_DEMO_SI_Close(QZ_U32* pu32SiPath) {
    // The order of the tests matters: null before the dereference, and the range before the path
    // is used as an index.
    if (!pu32SiPath || *pu32SiPath > 1 || _hSiDemoHandle[*pu32SiPath] == QZ_INVALID_HANDLE) {
        std::printf("Error: %s(%d) got invalid parameters!\n", __FUNCTION__, __LINE__);
        SI_FAIL();
        return 0;
    }
    QZ_RESULT r = QZ_SI_Close(_hSiDemoHandle[*pu32SiPath]);
    // The slot keeps its handle on a failed close, so the command can be repeated.
    if (r != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to QZ_SI_Close(...)!\n", r, __FUNCTION__, __LINE__);
        SI_FAIL();
        return 0;
    }
    _hSiDemoHandle[*pu32SiPath] = QZ_INVALID_HANDLE;
    _hSiDemoCurHandle = QZ_INVALID_HANDLE;
    if (_pSiDemoTsFile) {
        std::fclose(_pSiDemoTsFile);
        _pSiDemoTsFile = nullptr;
    }
    SI_PASS();
    return 1;
}

// Runs the probe and pre-parse of _QZ_DEMO_SI_GetTsStrmInfo on the current handle and file. The
// handle stays open afterwards, because QZ_DEMO_SI_GetStreamInfo reads the result from it.
QZ_U32 QZ_DEMO_SI_Parse(void) {
    const char* fn = __FUNCTION__;
    if (!_pSiDemoTsFile || _hSiDemoCurHandle == QZ_INVALID_HANDLE) {
        std::printf("Error: %s(%d) no stream file or SI handle open!\n", fn, __LINE__);
        SI_FAIL();
        return 0;
    }
    std::unique_ptr<QZ_U8[]> buf(new (std::nothrow) QZ_U8[kReadSize]);
    if (!buf) {
        std::printf("Error: %s(%d) failed to malloc(%d) for reading fiile!!!\n", fn, __LINE__, kReadSize);
        SI_FAIL();
        return 0;
    }
    // Starts from the beginning and clears the end-of-file state, so the command can be repeated
    // on the same open file.
    std::rewind(_pSiDemoTsFile);
    size_t n = std::fread(buf.get(), 1, kReadSize, _pSiDemoTsFile);
    if (n == 0) {
        std::printf("Error: %s(%d) end of file!\n", fn, __LINE__);
        SI_FAIL();
        return 0;
    }
    QZ_SI_ParseData_t d = parse_data(buf.get(), static_cast<QZ_U32>(n));
    QZ_SI_TsSyncInfo_t sync;
    std::memset(&sync, 0, sizeof sync);
    QZ_RESULT r = QZ_SI_CheckTsSync(&d, &sync);
    if (r != QZ_OK) {
        std::printf("Error %d: %s(%d) can not find the TS sync of the file!\n", r, fn, __LINE__);
        SI_FAIL();
        return 0;
    }
    std::printf("%s(%d) ts packet size = %d, first sync offset = %d\n", fn, __LINE__, sync.u8PacketSize,
                sync.u32FirstSyncOffset);
    QZ_SI_ResyncTs_t rs = resync_record(sync.u8PacketSize);
    if ((r = QZ_SI_ResyncTs(_hSiDemoCurHandle, &rs)) != QZ_OK) {
        std::printf("Error %d: %s(%d) failed to call QZ_SI_ResyncTs(%d, %d)!\n", r, fn, __LINE__, sync.u8PacketSize,
                    kTimeout);
        SI_FAIL();
        return 0;
    }
    if ((r = QZ_SI_ResetParser(_hSiDemoCurHandle)) != QZ_OK) {
        std::printf("Error %d: %s(%d) failed to call QZ_SI_ResetParser()!\n", r, fn, __LINE__);
        SI_FAIL();
        return 0;
    }
    // Skips bytes before the first sync, so that the first chunk starts on a packet. With an
    // offset of 100, parsing begins at byte 100.
    std::fseek(_pSiDemoTsFile, static_cast<long>(sync.u32FirstSyncOffset), SEEK_SET);
    for (QZ_S32 budget = kPreparseBudget; budget > 0;) {
        n = std::fread(buf.get(), 1, kReadSize, _pSiDemoTsFile);
        if (n == 0) {
            std::printf("%s(%d) end of file!\n", fn, __LINE__);
            break;
        }
        d = parse_data(buf.get(), static_cast<QZ_U32>(n));
        r = QZ_SI_Parse(_hSiDemoCurHandle, &d);
        if (r == QZ_OK) {
            std::printf("%s(%d) preparse done!!!\n", fn, __LINE__);
            break;
        }
        // An error here ends the feeding but not the command; the pass verdict depends on the
        // reset after the loop.
        if (r != QZ_SI_MORE_DATA) {
            std::printf("Error %d: %s(%d) failed to execute QZ_SI_Parse(...)!!!\n", r, fn, __LINE__);
            break;
        }
        budget -= static_cast<QZ_S32>(n);
        std::printf("TS preparse size remain = %d\n", budget);
    }
    if ((r = QZ_SI_ResetParser(_hSiDemoCurHandle)) != QZ_OK) {
        std::printf("Error %d: %s(%d) failed to call QZ_SI_ResetParser(%d, %d)!!!\n", r, fn, __LINE__,
                    sync.u8PacketSize, kTimeout);
        SI_FAIL();
        return 0;
    }
    SI_PASS();
    return 1;
}

// Reads what Parse has gathered on the current handle, so it comes after Open and Parse. The
// record lives only for this call: it is printed and then freed.
QZ_U32 QZ_DEMO_SI_GetStreamInfo(void) {
    std::unique_ptr<QZ_SI_StreamInfo_t> info(new (std::nothrow) QZ_SI_StreamInfo_t());
    if (!info) {
        std::printf("Error: %s(%d) failed to malloc(%d) for SI stream information!\n", __FUNCTION__, __LINE__, 1800);
        SI_FAIL();
        return 0;
    }
    QZ_RESULT r = QZ_SI_GetStreamInfo(_hSiDemoCurHandle, info.get());
    if (r != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to QZ_SI_GetStreamInfo(...)!\n", r, __FUNCTION__, __LINE__);
        SI_FAIL();
        return 0;
    }
    _QZ_DEMO_SI_DumpChInfo(info.get());
    return 1;
}

QZ_U32 QZ_DEMO_SI_InstallEnv(void) { return 0; }
QZ_U32 QZ_DEMO_SI_UninstallEnv(void) { return 0; }
