// The demultiplexer console commands: one API call each on a slot of the handle tables, the
// receive commands that open filters with callbacks and wait for them, and the recorder.
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "qz_demo_dmx.h"
#include "qz_demo_dmx_util.h"
#include "board/qz_demo_handle_family.h"

namespace blk = qz_demo_blocks;
using namespace qz_demo_dmx_util;

namespace {

// Expands to the global itself, so each test reads the level at that moment; a change made by
// SetDemoDebugLevel applies from the next message on. kFilt and kRec hold its address, not a copy
// of the value.
#define LVL _u8DmxDemoDbgLevel

// The filter and recorder tables in the board consoles' handle-table family.
const qz_demo_family::Tables kFilt{"qz_demo_dmx", &_u8DmxDemoDbgLevel, QZ_DEMO_DMX_FILTER_SLOTS, _hDmxFiltOpen,
                                   _hDmxFiltGet, _hDmxFiltDup, nullptr, _hDmxFiltGetCnt, _hDmxFiltDupCnt};
const qz_demo_family::Tables kRec{"qz_demo_dmx", &_u8DmxDemoDbgLevel, QZ_DEMO_DMX_REC_SLOTS, _hDmxRecOpen,
                                  _hDmxRecGet, _hDmxRecDup, nullptr, _hDmxRecGetCnt, _hDmxRecDupCnt};

// A slot beyond the table never reaches it.
bool slot_ok(const qz_demo_family::Tables& t, QZ_U32 index, const char* fn, int line) {
    // Valid indexes run from 0 to slots - 1. The index is unsigned, so a negative number typed in
    // a script arrives as a huge value and fails the same comparison.
    if (index < t.slots) return true;
    // The level decides only whether the message is printed. The refusal stands either way, and
    // the callers answer 0 without an API call.
    if (LVL >= E_QZ_DEMO_DBG_LEVEL_ERR) {
        blk::err_begin(fn, line);
        std::printf("Invalid index %u, the table has %u slots!!\n", index, t.slots);
        blk::err_end();
    }
    return false;
}

// Family steps 1 and 2: the slot's handle, dumped at level 5.
QZ_HANDLE pick(const qz_demo_family::Tables& t, QZ_U32 index, QZ_DEMO_SCRIPT_HandleType_e type) {
    return t.chosen(index, static_cast<QZ_U32>(type), "QZ_DEMO_SCRIPT_DMX", __LINE__);
}

// Family steps 4 and 5: 0 or 5 passes.
QZ_U32 judge(const char* fn, int line, const char* call, QZ_RESULT r) { return kFilt.judge(fn, line, call, r); }

// One call on a slot's handle.
template <class F>
QZ_U32 on_slot(const qz_demo_family::Tables& t, QZ_U32 index, QZ_DEMO_SCRIPT_HandleType_e type, const char* fn, int line, const char* call,
               F&& body) {
    // The range test must come before pick(), which indexes the handle arrays. A bad index gives
    // 0, the same answer as a failed call.
    if (!slot_ok(t, index, fn, line)) return 0;
    QZ_HANDLE h = pick(t, index, type);
    // fn and line were expanded in the command, so the verdict names the command and not this
    // helper. call is only text for the message; the call itself is made by body, which runs
    // before judge() is entered.
    return judge(fn, line, call, body(h));
}

// Closing with reference counting; a counted close of a counter at 0 is refused, as the
// handle was never taken by the console and the counter must not wrap.
template <class Close>
QZ_U32 counted_close(const qz_demo_family::Tables& t, QZ_U32 index, QZ_DEMO_SCRIPT_HandleType_e type, const char* fn, int line,
                     const char* call, Close&& close) {
    if (!slot_ok(t, index, fn, line)) return 0;
    QZ_HANDLE h = pick(t, index, type);
    // An opened handle has no counter and is closed at once. The other handle types count their
    // takers, and only the last close reaches the API.
    if (type != E_QZ_DEMO_SCRIPT_HANDLE_OPEN) {
        QZ_U32* cnt = t.counter(index, static_cast<QZ_U32>(type));
        if (*cnt == 0) {
            blk::warn_text(LVL, fn, line, "[Warning] Handle counter is 0, nothing to close!!!\n");
            return 0;
        }
        // With a counter of 2, the first close leaves 1 and answers 1 without an API call. The
        // second sees before == 1, leaves 0 and goes on to the real close below.
        QZ_U32 before = (*cnt)--;
        if (before != 1) {
            blk::pass(LVL, fn, line);
            return 1;
        }
    }
    QZ_RESULT r = close(h);
    // A failing close returns before the slot is cleared, so the handle stays in the table.
    // QZ_ERR_NOT_SUPPORT is treated like QZ_OK and empties the slot.
    if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) {
        blk::err_call(LVL, fn, line, call, r);
        return 0;
    }
    *t.slot(index, static_cast<QZ_U32>(type)) = QZ_INVALID_HANDLE;
    blk::pass(LVL, fn, line);
    return 1;
}

// The console's PMT print: codec values of the playback hints.
void print_pmt(const QZ_DEMO_DMX_ProgInfo_t& p) {
    std::printf("PMT pid = %d, program number = %d\n", p.u16PmtPid, p.u16ProgNum);
    // PID 0 carries the PAT in a transport stream and cannot be a video PID, so 0 serves as "no
    // video" and the line is left out.
    if (p.u16VideoPid) std::printf("Video pid = %d, stream_type = 0x%x\n", p.u16VideoPid, p.u8VideoStreamType);
    std::printf("PCR pid = %d\n", p.u16PcrPid);
    // The counts are printed as they stand, but the loops stop at the array size. A count larger
    // than QZ_DEMO_DMX_MAX_STREAM therefore shows in the heading while only the stored entries are
    // listed.
    auto bounded = [](QZ_U32 n) { return n < QZ_DEMO_DMX_MAX_STREAM ? n : QZ_DEMO_DMX_MAX_STREAM; };
    // The four language bytes have no terminator of their own, so they are copied and closed with
    // a 0. The buffer is static and each call overwrites it: use the result at most once in a
    // printf, or both places would show the later text.
    auto lang = [](const QZ_U8* l) {
        static char s[5];
        std::memcpy(s, l, 4);
        s[4] = 0;
        return s;
    };
    std::printf("Audio count = %d\n", p.u32AudioCount);
    for (QZ_U32 i = 0; i < bounded(p.u32AudioCount); ++i)
        std::printf("    Audio[%d] pid = %d, stream_type = 0x%x, Lang = \"%s\", audio_type = 0x%x\n", i, p.astAudio[i].u16Pid,
                    p.astAudio[i].u8StreamType, lang(p.astAudio[i].au8Lang), p.astAudio[i].u8AudioType);
    std::printf("Audio AD count = %d\n", p.u32AdCount);
    for (QZ_U32 i = 0; i < bounded(p.u32AdCount); ++i)
        std::printf("    Audio(AD)[%d] pid = %d, stream_type = 0x%x, Lang = \"%s\", audio_type = 0x%x\n", i, p.astAd[i].u16Pid,
                    p.astAd[i].u8StreamType, lang(p.astAd[i].au8Lang), p.astAd[i].u8AudioType);
    std::printf("Subtitle count = %d\n", p.u32SubtitleCount);
    for (QZ_U32 i = 0; i < bounded(p.u32SubtitleCount); ++i) {
        const auto& s = p.astSubtitle[i];
        std::printf("    Subtitle[%d] pid = %d, language count = %d:\n", i, s.u16Pid, s.u16LangCount);
        // Two limits apply: the stream's own language count and the size of astLang. Dropping the
        // second would read past the array when the count is larger.
        for (QZ_U32 k = 0; k < s.u16LangCount && k < QZ_DEMO_DMX_MAX_LANG; ++k) {
            // The language code is shown as raw hex bytes, unlike the audio lines, which print it
            // as text: "eng" appears here as 65 6e 67.
            std::printf("        ISO_639_language_code = %02x %02x %02x\n", s.astLang[k].au8Lang[0], s.astLang[k].au8Lang[1],
                        s.astLang[k].au8Lang[2]);
            std::printf("        subtitling_type = 0x%x\n", s.astLang[k].u8SubtitlingType);
            std::printf("        composition_page_id = 0x%x\n", s.astLang[k].u16CompositionPageId);
            std::printf("        ancillary_page_id = 0x%x\n", s.astLang[k].u16AncillaryPageId);
        }
    }
    std::printf("Teletext count = %d\n", p.u32TeletextCount);
    for (QZ_U32 i = 0; i < bounded(p.u32TeletextCount); ++i) {
        const auto& t = p.astTeletext[i];
        // The teletext PID is printed in hex while the other PIDs above are decimal; PID 288
        // appears here as 0x120.
        std::printf("    Teletext[%d] pid = 0x%x, language count = %d:\n", i, t.u16Pid, t.u16LangCount);
        for (QZ_U32 k = 0; k < t.u16LangCount && k < QZ_DEMO_DMX_MAX_LANG; ++k) {
            std::printf("        ISO_639_language_code = %02x %02x %02x\n", t.astLang[k].au8Lang[0], t.astLang[k].au8Lang[1],
                        t.astLang[k].au8Lang[2]);
            std::printf("        teletext_type = 0x%x\n", t.astLang[k].u8TeletextType);
            std::printf("        teletext_magazine_number = 0x%x\n", t.astLang[k].u8MagazineNumber);
            std::printf("        teletext_page_number = 0x%x\n", t.astLang[k].u8PageNumber);
        }
    }
    _QZ_DEMO_DMX_PrintPlayHints(&p);
    if (p.u32AdCount) std::printf("\n");
    std::printf("=========================================================== \n\n");
}

}  // namespace

QZ_U32 QZ_DEMO_SCRIPT_DMX_Init() {
    QZ_DMX_InitParams_t ip;
    // The clearing comes first, because it would wipe the size set on the next line. It also
    // leaves each field that this command does not set at 0.
    std::memset(&ip, 0, sizeof ip);
    ip.u16Size = 24;
    return judge(__FUNCTION__, __LINE__, "QZ_DMX_Init(&stDMXInitParams)", QZ_DMX_Init(&ip));
}

QZ_U32 QZ_DEMO_SCRIPT_DMX_DeInit() { return judge(__FUNCTION__, __LINE__, "QZ_DMX_DeInit()", QZ_DMX_DeInit()); }

QZ_U32 QZ_DEMO_SCRIPT_DMX_GetCaps() {
    QZ_DMX_Caps_t caps;
    std::memset(&caps, 0, sizeof caps);
    caps.u16Size = 32;
    QZ_RESULT r = QZ_DMX_GetCaps(&caps);
    // The call fills a local struct, and the global is replaced only on a result that also passes
    // the judgement. After a failed call _stDMXCaps still holds the values of the last good one.
    if (r == QZ_OK || r == QZ_ERR_NOT_SUPPORT) std::memcpy(&_stDMXCaps, &caps, sizeof caps);
    return judge(__FUNCTION__, __LINE__, "QZ_DMX_GetCaps(&stDMXCaps)", r);
}

namespace {
// Builds the argument for both PathRegister and PathQuery, so the same script values describe the
// same set in either command. Clearing first keeps the fields not named here at 0.
QZ_DMX_PathSet_t path_set(QZ_U8 v, QZ_BOOL b1, QZ_BOOL b2, QZ_BOOL b3) {
    QZ_DMX_PathSet_t s;
    std::memset(&s, 0, sizeof s);
    s.u32Value = v;
    s.u8Value1 = b1;
    s.u8Value2 = b2;
    s.u8Value3 = b3;
    return s;
}
// Scripts name a path by its enum index, while the API takes the path value. Each command with a
// path enum goes through this conversion.
QZ_U32 path_value(QZ_DEMO_SCRIPTS_DMX_Path_e e) { return QZ_DEMO_SCRIPT_DMX_PathMapVal(static_cast<QZ_U32>(e)); }
}  // namespace

QZ_U32 QZ_DEMO_SCRIPT_DMX_PathRegister(QZ_DEMO_SCRIPTS_DMX_Path_e e, QZ_U8 v, QZ_BOOL b1, QZ_BOOL b2, QZ_BOOL b3) {
    auto s = path_set(v, b1, b2, b3);
    return judge(__FUNCTION__, __LINE__, "QZ_DMX_PathRegister(_u32DmxPathMap[eDmxPath],&stPathSet)",
                 QZ_DMX_PathRegister(path_value(e), &s));
}

// Nothing is read back from the path set after the call; the answer to the query reaches the
// script only as the pass or failure of this command.
QZ_U32 QZ_DEMO_SCRIPT_DMX_PathQuery(QZ_DEMO_SCRIPTS_DMX_Path_e e, QZ_U8 v, QZ_BOOL b1, QZ_BOOL b2, QZ_BOOL b3) {
    auto s = path_set(v, b1, b2, b3);
    return judge(__FUNCTION__, __LINE__, "QZ_DMX_PathQuery(_u32DmxPathMap[eDmxPath],&stPathSet)",
                 QZ_DMX_PathQuery(path_value(e), &s));
}

QZ_U32 QZ_DEMO_SCRIPT_DMX_PathSwitch(QZ_DEMO_SCRIPTS_DMX_Path_e e) {
    return judge(__FUNCTION__, __LINE__, "QZ_DMX_PathSwitch(_u32DmxPathMap[eDmxPath])", QZ_DMX_PathSwitch(path_value(e)));
}

QZ_U32 QZ_DEMO_SCRIPT_DMX_SetPid(QZ_U32 i, QZ_DEMO_SCRIPT_HandleType_e t, QZ_U16 pid) {
    return on_slot(kFilt, i, t, __FUNCTION__, __LINE__, "QZ_DMX_SetPid(hDmxFilt, u16Pid)",
                   [pid](QZ_HANDLE h) { return QZ_DMX_SetPid(h, pid); });
}

QZ_U32 QZ_DEMO_SCRIPT_DMX_GetPid(QZ_U32 i, QZ_DEMO_SCRIPT_HandleType_e t, QZ_U16 pid) {
    return on_slot(kFilt, i, t, __FUNCTION__, __LINE__, "QZ_DMX_GetPid(hDmxFilt, &u16Pid)", [pid](QZ_HANDLE h) {
        // The local starts with the script's own PID. If the call reports QZ_ERR_NOT_SUPPORT and
        // writes nothing, _u16GetPid therefore takes that PID: a script that passed 256 finds 256
        // there. A failed call leaves the global as it was.
        QZ_U16 got = pid;
        QZ_RESULT r = QZ_DMX_GetPid(h, &got);
        if (r == QZ_OK || r == QZ_ERR_NOT_SUPPORT) _u16GetPid = got;
        return r;
    });
}

QZ_U32 QZ_DEMO_SCRIPT_DMX_SetCrcMode(QZ_U32 i, QZ_DEMO_SCRIPT_HandleType_e t, QZ_U8 mode) {
    return on_slot(kFilt, i, t, __FUNCTION__, __LINE__, "QZ_DMX_SetCrcMode(hDmxFilt, eCrcMode)",
                   [mode](QZ_HANDLE h) { return QZ_DMX_SetCrcMode(h, mode); });
}

QZ_U32 QZ_DEMO_SCRIPT_DMX_GetCrcMode(QZ_U32 i, QZ_DEMO_SCRIPT_HandleType_e t) {
    return on_slot(kFilt, i, t, __FUNCTION__, __LINE__, "QZ_DMX_GetCrcMode(hDmxFilt,&eCrcMode )", [](QZ_HANDLE h) {
        // Starts at 0, so a call that passes as unsupported without writing a mode publishes 0
        // rather than whatever was on the stack.
        QZ_U32 mode = 0;
        QZ_RESULT r = QZ_DMX_GetCrcMode(h, &mode);
        if (r == QZ_OK || r == QZ_ERR_NOT_SUPPORT) _eCrcMode = mode;
        return r;
    });
}

QZ_U32 QZ_DEMO_SCRIPT_DMX_SetPattern(QZ_U32 i, QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 m0, QZ_U32 m1, QZ_U32 m2, QZ_U32 m3,
                                     QZ_U32 k0, QZ_U32 k1, QZ_U32 k2, QZ_U32 k3, QZ_U32 n0, QZ_U32 n1, QZ_U32 n2, QZ_U32 n3,
                                     QZ_U8 len) {
    // The three patterns are four 32-bit words each, 16 bytes in all. Length 16 is accepted and 17
    // refused, since the API would be told to read beyond the arrays built below.
    if (len > 16) {
        blk::err_text(LVL, __FUNCTION__, __LINE__, "Not Support , Too Len\n");
        return 0;
    }
    QZ_U8 match[16], mask[16], notm[16];
    const QZ_U32 mw[4] = {m0, m1, m2, m3}, kw[4] = {k0, k1, k2, k3}, nw[4] = {n0, n1, n2, n3};
    for (int b = 0; b < 16; ++b) {  // low byte first
        // b / 4 picks the word and b % 4 the byte in it. For m0 = 0x11223344, match[0] is 0x44 and
        // match[3] is 0x11; match[5] is bits 8 to 15 of m1. A script must therefore write the
        // first byte to match as the lowest byte of the first word.
        match[b] = static_cast<QZ_U8>(mw[b / 4] >> (8 * (b % 4)));
        mask[b] = static_cast<QZ_U8>(kw[b / 4] >> (8 * (b % 4)));
        notm[b] = static_cast<QZ_U8>(nw[b / 4] >> (8 * (b % 4)));
    }
    QZ_DMX_PatternParams_t pp;
    std::memset(&pp, 0, sizeof pp);
    // The struct only points at the local arrays. They live until the command returns, and on_slot
    // makes the call before that, so the pointers and the captured pp are valid while it runs.
    pp.pu8Match = match;
    pp.pu8Mask = mask;
    pp.pu8NotMatch = notm;
    pp.u8Length = len;
    return on_slot(kFilt, i, t, __FUNCTION__, __LINE__, "QZ_DMX_SetPattern(hDmxFilt, &stPatternParams)",
                   [&pp](QZ_HANDLE h) { return QZ_DMX_SetPattern(h, &pp); });
}

QZ_U32 QZ_DEMO_SCRIPT_DMX_ClearPattern(QZ_U32 i, QZ_DEMO_SCRIPT_HandleType_e t) {
    // The API function itself serves as the body, as it takes just the handle; commands with more
    // arguments wrap the call in a lambda.
    return on_slot(kFilt, i, t, __FUNCTION__, __LINE__, "QZ_DMX_ClearPattern(hDmxFilt )", QZ_DMX_ClearPattern);
}
QZ_U32 QZ_DEMO_SCRIPT_DMX_Start(QZ_U32 i, QZ_DEMO_SCRIPT_HandleType_e t) {
    return on_slot(kFilt, i, t, __FUNCTION__, __LINE__, "QZ_DMX_Start(hDmxFilt )", QZ_DMX_Start);
}
QZ_U32 QZ_DEMO_SCRIPT_DMX_Stop(QZ_U32 i, QZ_DEMO_SCRIPT_HandleType_e t) {
    return on_slot(kFilt, i, t, __FUNCTION__, __LINE__, "QZ_DMX_Stop(hDmxFilt)", QZ_DMX_Stop);
}
QZ_U32 QZ_DEMO_SCRIPT_DMX_Reset(QZ_U32 i, QZ_DEMO_SCRIPT_HandleType_e t) {
    return on_slot(kFilt, i, t, __FUNCTION__, __LINE__, "QZ_DMX_Reset(hDmxFilt)", QZ_DMX_Reset);
}
QZ_U32 QZ_DEMO_SCRIPT_DMX_ChangeSectionBufferSize(QZ_U32 i, QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 size) {
    return on_slot(kFilt, i, t, __FUNCTION__, __LINE__, "QZ_DMX_ChangeSectionBufferSize(hDmxFilt,u32HwBufferSize )",
                   [size](QZ_HANDLE h) { return QZ_DMX_ChangeSectionBufferSize(h, size); });
}

QZ_U32 QZ_DEMO_SCRIPT_DMX_Close(QZ_U32 i, QZ_DEMO_SCRIPT_HandleType_e t) {
    // An opened filter is closed at once, the other handle types count down first. This sends no
    // stop; Stop is a separate command, whereas Open stops a filter itself before it reuses the
    // slot.
    return counted_close(kFilt, i, t, __FUNCTION__, __LINE__, "QZ_DMX_Close(hDmxFilt)", QZ_DMX_Close);
}

QZ_U32 QZ_DEMO_SCRIPT_DMX_DupHandle(QZ_U32 i, QZ_BOOL strong) {
    if (!slot_ok(kFilt, i, __FUNCTION__, __LINE__)) return 0;
    // Only the first duplicate of a slot calls the API; later ones just raise the counter and
    // ignore strong. Two calls thus give one duplicated handle with a counter of 2, and it takes
    // two closes of that type to release it.
    if (_hDmxFiltDup[i] == QZ_INVALID_HANDLE) {
        QZ_RESULT r = QZ_DMX_DupHandle(_hDmxFiltOpen[i], strong, &_hDmxFiltDup[i]);
        if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) {
            // Whatever the failed call left in the slot is discarded, so the next attempt sees an
            // empty slot and calls the API again instead of counting up a useless handle.
            _hDmxFiltDup[i] = QZ_INVALID_HANDLE;
            blk::err_call(LVL, __FUNCTION__, __LINE__, "eRet", r);
            return 0;
        }
    }
    ++_hDmxFiltDupCnt[i];
    blk::pass(LVL, __FUNCTION__, __LINE__);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_DMX_GetAttr(QZ_U32 i, QZ_DEMO_SCRIPT_HandleType_e t, QZ_U8 attr) {
    // Both results are cleared before the index is even checked, so after a refused or failed
    // command a script does not read counts from an earlier one.
    std::memset(&_GetstPktCntInfo, 0, sizeof _GetstPktCntInfo);
    std::memset(&_GetAvstPktCntInfo, 0, sizeof _GetAvstPktCntInfo);
    if (!slot_ok(kFilt, i, __FUNCTION__, __LINE__)) return 0;
    QZ_HANDLE h = pick(kFilt, i, t);
    // The exact test stands ahead of the range test, because the two fill different structs: a
    // packet count whose value lies in that range still goes to _GetstPktCntInfo.
    if (attr == E_QZ_DMX_PACKET_COUNT)
        return judge(__FUNCTION__, __LINE__, "QZ_DMX_GetAttr(hDmxFilt, eAttrType, &_GetstPktCntInfo)",
                     QZ_DMX_GetAttr(h, attr, &_GetstPktCntInfo));
    if (attr <= E_QZ_DMX_AV_ERROR_COUNT)
        return judge(__FUNCTION__, __LINE__, "QZ_DMX_GetAttr(hDmxFilt, eAttrType, &_GetAvstPktCntInfo)",
                     QZ_DMX_GetAttr(h, attr, &_GetAvstPktCntInfo));
    if (attr == E_QZ_DMX_SCRAMBLE_STATUS)
        return judge(__FUNCTION__, __LINE__, "QZ_DMX_GetAttr(hDmxFilt, eAttrType, &u32ScrambleStatus)",
                     QZ_DMX_GetAttr(h, attr, &u32ScrambleStatus));
    // An attribute outside the cases above counts as a pass although nothing was asked of the
    // demultiplexer; no result variable holds a new value then.
    blk::pass(LVL, __FUNCTION__, __LINE__);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_DMX_DumpInfo(QZ_U8 all) {
    return judge(__FUNCTION__, __LINE__, "QZ_DMX_SetDebug(QZ_DBG_CMD_DUMP_INFO , (QZ_U32)bAll)",
                 QZ_DMX_SetDebug(QZ_DBG_CMD_DUMP_INFO, all));
}

QZ_U32 QZ_DEMO_SCRIPT_DMX_SetDebugLevel(QZ_DBG_LEVEL_e level) {
    return judge(__FUNCTION__, __LINE__, "QZ_DMX_SetDebug(QZ_DBG_CMD_SET_LEVEL,eDbgLevel)",
                 QZ_DMX_SetDebug(QZ_DBG_CMD_SET_LEVEL, level));
}

QZ_U32 QZ_DEMO_SCRIPT_DMX_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e level) {
    // The level is stored before the confirmation is printed, so that message is already subject
    // to the new level.
    _u8DmxDemoDbgLevel = static_cast<QZ_U8>(level);
    blk::demo_level_set(LVL, __FUNCTION__, __LINE__);
    return 1;
}

// ---------------------------------------------------------------- recorder

QZ_U32 QZ_DEMO_SCRIPT_DMX_RecOpen(QZ_U32 i, QZ_U8 path, QZ_U8 param, QZ_BOOL flag) {
    if (!slot_ok(kRec, i, __FUNCTION__, __LINE__)) return 0;
    if (_hDmxRecOpen[i] != QZ_INVALID_HANDLE) {  // the slot's recorder would be lost
        // Stop comes before close, and the old recorder goes before the new open is tried. If that
        // open fails, the slot ends up empty and not with the former recorder. Duplicated and
        // fetched handles have their own tables and are not touched.
        QZ_DMX_RecStop(_hDmxRecOpen[i]);
        QZ_DMX_RecClose(_hDmxRecOpen[i]);
        _hDmxRecOpen[i] = QZ_INVALID_HANDLE;
    }
    QZ_DMX_RecOpenParams_t op;
    std::memset(&op, 0, sizeof op);
    op.u16Size = 16;
    // A byte cannot hold a path value: below 26 it is the console's path index.
    op.u32Path = path < QZ_DEMO_DMX_PATH_COUNT ? _u32DmxPathMap[path] : path;
    op.u32UserParam = param;
    op.bFlag = flag;
    QZ_RESULT r = QZ_DMX_RecOpen(&op, &_hDmxRecOpen[i]);
    // Marks the slot empty after a failure. The next RecOpen stops and closes whatever is not
    // QZ_INVALID_HANDLE, so a leftover value would be handed to the API as if it were a recorder.
    if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) _hDmxRecOpen[i] = QZ_INVALID_HANDLE;
    return judge(__FUNCTION__, __LINE__, "QZ_DMX_RecOpen(&stOpenParams,&_hDmxRecOpen[u32DMXPath])", r);
}

QZ_U32 QZ_DEMO_SCRIPT_DMX_RecClose(QZ_U32 i, QZ_DEMO_SCRIPT_HandleType_e t) {
    return counted_close(kRec, i, t, __FUNCTION__, __LINE__, "QZ_DMX_RecClose(phDmxRec)", QZ_DMX_RecClose);
}

QZ_U32 QZ_DEMO_SCRIPT_DMX_RecStart(QZ_U32 i, QZ_DEMO_SCRIPT_HandleType_e t, QZ_BOOL flag) {
    QZ_DMX_RecStartParams_t sp;
    std::memset(&sp, 0, sizeof sp);
    sp.u16Size = 4;
    sp.bFlag = flag;
    // sp is captured by reference, which is fine because on_slot runs the lambda before it
    // returns.
    return on_slot(kRec, i, t, __FUNCTION__, __LINE__, "QZ_DMX_RecStart(phDmxRec,&stStartParams)",
                   [&sp](QZ_HANDLE h) { return QZ_DMX_RecStart(h, &sp); });
}

QZ_U32 QZ_DEMO_SCRIPT_DMX_RecStop(QZ_U32 i, QZ_DEMO_SCRIPT_HandleType_e t) {
    return on_slot(kRec, i, t, __FUNCTION__, __LINE__, "QZ_DMX_RecStop(phDmxRec)", QZ_DMX_RecStop);
}
QZ_U32 QZ_DEMO_SCRIPT_DMX_RecReset(QZ_U32 i, QZ_DEMO_SCRIPT_HandleType_e t) {
    return on_slot(kRec, i, t, __FUNCTION__, __LINE__, "QZ_DMX_RecReset(phDmxRec)", QZ_DMX_RecReset);
}
QZ_U32 QZ_DEMO_SCRIPT_DMX_RecAddPid(QZ_U32 i, QZ_DEMO_SCRIPT_HandleType_e t, QZ_U16 pid) {
    return on_slot(kRec, i, t, __FUNCTION__, __LINE__, "QZ_DMX_RecAddPid(phDmxRec, u16Pid )",
                   [pid](QZ_HANDLE h) { return QZ_DMX_RecAddPid(h, pid); });
}
QZ_U32 QZ_DEMO_SCRIPT_DMX_RecRemovePid(QZ_U32 i, QZ_DEMO_SCRIPT_HandleType_e t, QZ_U16 pid) {
    return on_slot(kRec, i, t, __FUNCTION__, __LINE__, "QZ_DMX_RecRemovePid(phDmxRec,u16Pid )",
                   [pid](QZ_HANDLE h) { return QZ_DMX_RecRemovePid(h, pid); });
}

QZ_U32 QZ_DEMO_SCRIPT_DMX_RecGetAttr(QZ_U32 i, QZ_DEMO_SCRIPT_HandleType_e t, QZ_U8 attr) {
    std::memset(&_GetRecBufferInfo, 0, 4);
    if (!slot_ok(kRec, i, __FUNCTION__, __LINE__)) return 0;
    QZ_HANDLE h = pick(kRec, i, t);
    // Attributes 0 and 2 pass a destination of the value's own type, not the (null) pointer
    // variable: the user parameter lands in _pGetAttrUsrParam, the physical write position in
    // the word _pu32GetWritePointer then points at.
    static QZ_U32 write_pointer;
    switch (attr) {
        case E_QZ_DMX_REC_ATTR_USER_PARAM:
            return judge(__FUNCTION__, __LINE__, "QZ_DMX_RecGetAttr(phDmxRec, eAttrType,_pGetAttrUsrParam)",
                         QZ_DMX_RecGetAttr(h, attr, &_pGetAttrUsrParam));
        case E_QZ_DMX_REC_ATTR_TIMESTAMP:
            return judge(__FUNCTION__, __LINE__, "QZ_DMX_RecGetAttr(phDmxRec, eAttrType,&_u32GetTimeStamp)",
                         QZ_DMX_RecGetAttr(h, attr, &_u32GetTimeStamp));
        case E_QZ_DMX_REC_ATTR_WRITE_PTR: {
            QZ_RESULT r = QZ_DMX_RecGetAttr(h, attr, &write_pointer);
            // Only QZ_OK sets the pointer. QZ_ERR_NOT_SUPPORT passes the judgement below but
            // leaves the pointer as it was. The word is static, so the pointer can still be
            // followed after the command has returned.
            if (r == QZ_OK) _pu32GetWritePointer = &write_pointer;
            return judge(__FUNCTION__, __LINE__, "QZ_DMX_RecGetAttr(phDmxRec, eAttrType,_pu32GetWritePointer)", r);
        }
        case E_QZ_DMX_REC_ATTR_BUFFER:
            return judge(__FUNCTION__, __LINE__, "QZ_DMX_RecGetAttr(phDmxRec, eAttrType,&_GetRecBufferInfo)",
                         QZ_DMX_RecGetAttr(h, attr, &_GetRecBufferInfo));
        // Other attribute numbers pass without a call, as in the filter's GetAttr.
        default: blk::pass(LVL, __FUNCTION__, __LINE__); return 1;
    }
}

// Bound to no command; it answers a failure rather than end the program.
QZ_U32 QZ_DEMO_SCRIPT_DMX_RecsSetAttr() {
    std::printf("ASSERT FAIL: %s %s %d\n", "qz_demo_dmx", __FUNCTION__, __LINE__);
    return 0;
}

// Answers success without calling the demultiplexer or printing a verdict.
QZ_U32 QZ_DEMO_SCRIPT_DMX_PrivateCtrl() { return 1; }

// ---------------------------------------------------------------- receive commands

QZ_U32 QZ_DEMO_SCRIPT_DMX_Open(QZ_U32 i, QZ_DEMO_SCRIPTS_DMX_Path_e path, QZ_U8 type, QZ_BOOL one_shot, QZ_U32 size,
                               QZ_DMX_SectCrcMode_e crc, E_CALLBACKTYPE cb, QZ_DMX_SectMode_e mode) {
    if (!slot_ok(kFilt, i, __FUNCTION__, __LINE__)) return 0;
    QZ_DMX_OpenParams_t op;
    std::memset(&op, 0, sizeof op);
    op.u16Size = 40;
    // The callback type decides who handles the data and which shared variable shows that it came.
    // Each waited-for variable is cleared before QZ_DMX_Open, so a callback of the new filter
    // cannot have its mark wiped; CheckStatus with the same type then waits on it.
    switch (cb) {
        case E_CALLBACK_TYPE_NONE:
            // Without a receive callback, only notify mode installs one, tied to _stPollingParams,
            // the struct that StartPolling hands to its task. In the other modes both fields stay
            // null from the memset and the filter has no callback.
            if (mode == E_QZ_DMX_SECT_MODE_NOTIFY) {
                op.pfnCallback = _QZ_DEMO_DMX_NotifyCallback;
                op.pUserParam = &_stPollingParams;
            }
            break;
        case E_CALLBACK_TYPE_PAT:
            std::memset(&_stPatDatabase, 0, sizeof _stPatDatabase);
            op.pfnCallback = _QZ_DEMO_DMX_PatSectionCallback;
            op.pUserParam = &_stPatDatabase;
            break;
        case E_CALLBACK_TYPE_PMT:
            std::printf("E_CALLBACK_TYPE_PMT \n");
            std::memset(&_stPgInfo, 0, sizeof _stPgInfo);
            op.pfnCallback = _QZ_DEMO_DMX_PmtSectionCallback;
            op.pUserParam = &_stPgInfo;
            break;
        case E_CALLBACK_TYPE_SEC:
            _bSecReceived = 0;
            op.pfnCallback = _QZ_DEMO_DMX_SecSectionCallback;
            // The const_cast only drops a qualifier to fit the parameter; the callback writes the
            // very variable that CheckStatus watches.
            op.pUserParam = const_cast<QZ_U8*>(&_bSecReceived);
            break;
        case E_CALLBACK_TYPE_PACKET:
        case E_CALLBACK_TYPE_PES:
            // Packet and PES reception share this one counter, so opening a second filter of
            // either type restarts the count of the first, and both then add to it.
            _nReceivedPkts = 0;
            op.pfnCallback = cb == E_CALLBACK_TYPE_PES ? _QZ_DEMO_DMX_PesCallback : _QZ_DEMO_DMX_PacketCallback;
            op.pUserParam = const_cast<QZ_U32*>(&_nReceivedPkts);
            break;
    }
    op.u32Path = path_value(path);
    op.eFilterType = type;
    op.eCrcMode = crc;
    op.bOneShot = one_shot;
    op.u32BufferSize = size;
    op.eSectMode = mode;
    std::printf("eFiltType = %d\n", type);
    if (_hDmxFiltOpen[i] != QZ_INVALID_HANDLE) {  // the slot's filter would run on unseen
        // The old filter is stopped and closed before the new one is opened, so a failed open
        // leaves the slot empty. The parameters were all filled beforehand.
        QZ_DMX_Stop(_hDmxFiltOpen[i]);
        QZ_DMX_Close(_hDmxFiltOpen[i]);
        _hDmxFiltOpen[i] = QZ_INVALID_HANDLE;
    }
    // This only opens the filter. The PID and pattern are set by their own commands, and Start has
    // to follow before CheckStatus can see any data.
    QZ_RESULT r = QZ_DMX_Open(&op, &_hDmxFiltOpen[i]);
    if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) _hDmxFiltOpen[i] = QZ_INVALID_HANDLE;
    return judge(__FUNCTION__, __LINE__, "QZ_DMX_Open(&stOpenParams,&_hDmxFiltOpen[u32Index])", r);
}

QZ_U32 QZ_DEMO_SCRIPT_DMX_CheckStatus(E_CALLBACKTYPE cb) {
    // The name is spelled out because __FUNCTION__ inside a lambda gives the lambda's own
    // operator, and the line is passed in so that it points at the wait that ran out.
    auto timeout = [](const char* what, int line) {
        std::printf("Error! %s:%d wait %s timeout!!!\n", "QZ_DEMO_SCRIPT_DMX_CheckStatus", line, what);
        return 0u;
    };
    // Waits until at least three packets have been counted. The counter is tested before the
    // limit, so data that comes during the last sleep still counts: a limit of 5 means six tests
    // and five sleeps of 1 ms. usleep may take longer than asked, so the limit is a minimum.
    auto count_above = [](unsigned total_ms) {
        for (unsigned w = 0;; ++w) {
            if (_nReceivedPkts >= 3) return true;
            if (w >= total_ms) return false;
            usleep(1000);
        }
    };
    switch (cb) {
        case E_CALLBACK_TYPE_PAT:
            // Blocks the console until the PAT callback has marked its database as parsed. Open
            // with the PAT type clears that mark, so opening first ties the wait to the new
            // filter.
            if (!wait_flag(&_stPatDatabase.u8PatParsed, 30 * 300)) return timeout("PAT", __LINE__);
            std::printf("PAT transport stream id = 0x%x, got %d program count.\n", _stPatDatabase.u16TsId,
                        _stPatDatabase.u32ProgCount);
            break;
        case E_CALLBACK_TYPE_PMT:
            if (!wait_flag(&_stPgInfo.u8Valid, 30 * 3000)) return timeout("PMT", __LINE__);
            break;
        case E_CALLBACK_TYPE_SEC:
            if (!wait_flag(&_bSecReceived, 180 * 100)) return timeout("Sec", __LINE__);
            break;
        case E_CALLBACK_TYPE_PACKET:
            // 30 * 600 polls give about 18 seconds for packets; the PES wait below allows about 3.
            if (!count_above(30 * 600)) return timeout("Packet", __LINE__);
            break;
        case E_CALLBACK_TYPE_PES:
            if (!count_above(30 * 100)) return timeout("PES", __LINE__);
            break;
        // Also reached with E_CALLBACK_TYPE_NONE: no receive variable belongs to that type, so
        // there is nothing to wait for and the command fails at once.
        default:
            if (LVL >= E_QZ_DEMO_DBG_LEVEL_ERR) {
                std::printf("\033[1;31m<<<[QZ DEMO ERR ]: %s[%d] ", __FUNCTION__, __LINE__);
                std::printf("[QZ DEMO ERR ]: QZ_DEMO_SCRIPT_DMX_CheckStatus nonsupport eCallbackType %d\n", cb);
                std::printf("[QZ DEMO ERR END]\n\033[0m");
            }
            return 0;
    }
    blk::pass(LVL, __FUNCTION__, __LINE__);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_DMX_PrintPmtInfo() {
    QZ_DEMO_DMX_ProgInfo_t copy;
    // Printing is slow and the PMT callback may write _stPgInfo meanwhile; the lines come from one
    // copy, which such a write no longer changes. u8Valid is not tested, so before a PMT has
    // arrived the PIDs and counts print as 0. Run CheckStatus for the PMT first.
    std::memcpy(&copy, &_stPgInfo, sizeof copy);
    print_pmt(copy);
    blk::pass(LVL, __FUNCTION__, __LINE__);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_DMX_StartPolling(QZ_U32 i, QZ_DEMO_SCRIPT_HandleType_e t, QZ_BOOL one_shot, QZ_BOOL notify,
                                       QZ_DMX_SectMode_e mode) {
    if (!slot_ok(kFilt, i, __FUNCTION__, __LINE__)) return 0;
    // The notified task waits on a semaphore that only the notify flag makes.
    if (mode == E_QZ_DMX_SECT_MODE_NOTIFY && !notify) {
        blk::err_text(LVL, __FUNCTION__, __LINE__, "section mode 1 needs the notify flag!!\n");
        return 0;
    }
    QZ_HANDLE h = pick(kFilt, i, t);
    // There is one polling struct for all slots, so starting on another slot ends the polling of
    // the first. The task must be stopped before the memset, as it works on this same struct.
    if (_stPollingParams.u32FiltNum != 0) _QZ_DEMO_DMX_StopPolling(&_stPollingParams);
    std::memset(&_stPollingParams, 0, sizeof _stPollingParams);
    // A nonzero filter number also marks polling as active; the test above and StopPolling both
    // rely on it.
    _stPollingParams.u32FiltNum = 1;
    _stPollingParams.ahFilt[0] = h;
    _stPollingParams.bOneShot = one_shot;
    _stPollingParams.bNotify = notify;
    QZ_S32 r = 0;
    if (mode == E_QZ_DMX_SECT_MODE_POLL) {
        r = _QZ_DEMO_DMX_StartPolling(&_stPollingParams, _QZ_DEMO_DMX_PollingTask);
        if (r != 0 && r != 5) {
            // Takes the active mark back. Otherwise the next start or stop would try to end a task
            // that was never started.
            std::memset(&_stPollingParams, 0, sizeof _stPollingParams);
            blk::err_call(LVL, __FUNCTION__, __LINE__, "_QZ_DEMO_DMX_StartPolling(&_stPollingParams, _QZ_DEMO_DMX_PollingTask)", r);
            return 0;
        }
    } else if (mode == E_QZ_DMX_SECT_MODE_NOTIFY) {
        // This task depends on the filter having been opened with callback type NONE in notify
        // mode, the one combination in which Open installs _QZ_DEMO_DMX_NotifyCallback on the same
        // struct.
        r = _QZ_DEMO_DMX_StartPolling(&_stPollingParams, _QZ_DEMO_DMX_NotifyPollingTask);
        if (r != 0 && r != 5) {
            std::memset(&_stPollingParams, 0, sizeof _stPollingParams);
            blk::err_call(LVL, __FUNCTION__, __LINE__,
                          "_QZ_DEMO_DMX_StartPolling(&_stPollingParams, _QZ_DEMO_DMX_NotifyPollingTask)", r);
            return 0;
        }
    }
    blk::pass(LVL, __FUNCTION__, __LINE__);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_DMX_StopPolling() {
    // A repeated stop finds 0 here and does nothing, so the command can be given at any time and
    // answers 1. The clearing comes after the stop because the task uses the struct until then.
    if (_stPollingParams.u32FiltNum != 0) {
        _QZ_DEMO_DMX_StopPolling(&_stPollingParams);
        std::memset(&_stPollingParams, 0, sizeof _stPollingParams);
    }
    return 1;
}
