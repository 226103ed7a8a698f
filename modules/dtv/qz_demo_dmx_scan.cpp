// The PAT and PMT filters and the channel scan into the DTV database.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "dtv_verdict.h"
#include "qz_demo_dmx.h"
#include "qz_demo_dmx_util.h"

// Finds the programs of a transport stream by running section filters and waiting for their
// callbacks. A PAT filter fills this working database, which is copied out once the filter has
// stopped. The scan then opens one PMT filter after another, one for each program in the PAT, and
// rewrites _stDmxDatabase with the programs that turned out to have video or main audio. Callbacks
// hand over their result through a flag that the flow polls, so a flow clears its record before
// opening the filter and stops the filter before reading the record. The print functions show the
// result together with matching playback commands.
QZ_DEMO_DMX_DtvDatabase_t _stPatDatabase;
// The result of the last scan. Callbacks do not write here: it is filled from the PAT copy and
// then compacted by QZ_DEMO_DMX_Scan, and QZ_DEMO_DMX_GetDtvDatabase copies it out.
QZ_DEMO_DMX_DtvDatabase_t _stDmxDatabase;

using namespace qz_demo_dmx_util;

// Runs for each PAT section the filter delivers and parses a heap copy into the database given as
// user parameter. A length of 12 or less is refused because 8 header bytes and a 4-byte CRC leave
// no room for a program entry.
void _QZ_DEMO_DMX_PatSectionCallback(QZ_DMX_CallbackParams_t* p) {
    if (!callback_ok(p, __FUNCTION__)) return;
    std::printf("Got PAT len = %u:\n", p->u32Length);
    if (p->u32Length <= 12) return;
    hexdump(p->pu8Data, p->u32Length);
    QZ_U8* copy = static_cast<QZ_U8*>(std::malloc(p->u32Length));
    if (!copy) return;
    std::memcpy(copy, p->pu8Data, p->u32Length);
    if (!_ParsePAT(copy, p->u32Length, static_cast<QZ_DEMO_DMX_DtvDatabase_t*>(p->pUserParam)))
        std::printf("Error: %s failed to execute _ParsePAT()!!!\n", __FUNCTION__);
    std::free(copy);
}

// The result of _ParsePMT is not needed here: a section it refuses leaves the record untouched, so
// u8Valid stays 0 and QZ_DEMO_DMX_Pmt goes on waiting until its limit.
void _QZ_DEMO_DMX_PmtSectionCallback(QZ_DMX_CallbackParams_t* p) {
    if (!callback_ok(p, __FUNCTION__)) return;
    std::printf("Got PMT len = %u:\n", p->u32Length);
    _ParsePMT(p->pu8Data, p->u32Length, static_cast<QZ_DEMO_DMX_ProgInfo_t*>(p->pUserParam));
}

// Runs one PAT filter from open to stop and returns 1 once a PAT with at least one program has
// been parsed. dest may be null, in which case the result stays in _stPatDatabase. On failure dest
// is not written.
QZ_S32 _QZ_DEMO_DMX_Pat(QZ_DEMO_DMX_DtvDatabase_t* dest) {
    PatternArrays pat;
    if (!pat.alloc(1)) {
        std::printf("Error: %s(%d) failed to V_MALLOC memory for match, mask!!!\n", __FUNCTION__, __LINE__);
        return 0;
    }
    // Must come before the filter opens: a u8PatParsed left from an earlier run would end the wait
    // at once with old data.
    std::memset(&_stPatDatabase, 0, sizeof _stPatDatabase);
    QZ_DMX_OpenParams_t op;
    std::memset(&op, 0, sizeof op);
    op.u16Size = sizeof op;
    op.u32Path = _eDmxPath;
    op.eFilterType = E_QZ_DMX_FILTER_TYPE_SECTION;
    op.eCrcMode = E_QZ_DMX_SECT_CRC_NONE;
    op.pfnCallback = _QZ_DEMO_DMX_PatSectionCallback;
    op.pUserParam = &_stPatDatabase;
    op.u32BufferSize = 0x1000;
    op.eSectMode = E_QZ_DMX_SECT_MODE_CALLBACK;
    FilterGuard f;
    QZ_RESULT r = QZ_DMX_Open(&op, &f.h);
    if (r != QZ_OK) {
        // Whatever the failed open left in the handle is replaced, so the guard holds the invalid
        // handle when it goes out of scope.
        f.h = QZ_INVALID_HANDLE;
        std::printf("Error 0x%x:%s(%d) failed to execute QZ_DMX_Open()!!!\n", r, __FUNCTION__, __LINE__);
        DMX_FAIL();
        return 0;
    }
    if ((r = QZ_DMX_SetPid(f.h, 0)) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to execute QZ_DMX_SetPid()!!!\n", r, __FUNCTION__, __LINE__);
        DMX_FAIL();
        return 0;
    }
    // The filter is opened without a CRC check and switched to checking here, then the mode is
    // read back and printed. This way the run exercises the set and get calls as well as the open
    // parameter.
    if (op.eCrcMode != E_QZ_DMX_SECT_CRC_CHECK && (r = QZ_DMX_SetCrcMode(f.h, E_QZ_DMX_SECT_CRC_CHECK)) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to execute QZ_DMX_SetCrcMode()!!!\n", r, __FUNCTION__, __LINE__);
        DMX_FAIL();
        return 0;
    }
    QZ_U32 crc = 3;
    if ((r = QZ_DMX_GetCrcMode(f.h, &crc)) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to execute QZ_DMX_GetCrcMode()!!!\n", r, __FUNCTION__, __LINE__);
        DMX_FAIL();
        return 0;
    }
    std::printf(" Get CrcMode:%u \n", crc);
    // The PAT has table id 0x00, and the full mask compares all 8 bits. Together with PID 0 this
    // is enough to select it.
    pat.match[0] = 0x00;
    pat.mask[0] = 0xFF;
    if (!pattern_and_start(f, pat, 1, __FUNCTION__)) {
        DMX_FAIL();
        return 0;
    }
    // Waits for the flag _ParsePAT raises last. Its release fence is what lets the flow trust the
    // other fields once the flag is seen.
    if (!wait_flag(&_stPatDatabase.u8PatParsed, 30 * 300)) {
        std::printf("Error! %s:%d wait PAT timeout!!!\n", __FUNCTION__, __LINE__);
        DMX_FAIL();
        return 0;
    }
    // The callback rewrites the buffer on every repetition until the filter stops.
    QZ_DMX_Stop(f.h);
    f.started = false;
    if (dest) std::memcpy(dest, &_stPatDatabase, sizeof *dest);
    DMX_PASS();
    return 1;
}

QZ_S32 QZ_DEMO_DMX_Pat() { return _QZ_DEMO_DMX_Pat(nullptr); }

// Fetches the PMT on one PID and returns 1 once it is parsed, copying the record to out unless
// that is null. A program number of 0 accepts the PMT of whichever program arrives first on the
// PID. Both numbers are cut to 16 bits.
QZ_S32 QZ_DEMO_DMX_Pmt(QZ_U32 u32PmtPid, QZ_U32 u32ProgNum, QZ_DEMO_DMX_ProgInfo_t* out) {
    PatternArrays pat;
    if (!pat.alloc(3)) {
        std::printf("Error: %s(%d) failed to V_MALLOC memory for match, mask!!!\n", __FUNCTION__, __LINE__);
        DMX_FAIL();
        return 0;
    }
    // The callback writes into this stack record through pUserParam, so no filter may still be
    // running on it when the function returns. It starts zeroed because u8Valid is the flag waited
    // for.
    QZ_DEMO_DMX_ProgInfo_t local;
    std::memset(&local, 0, sizeof local);
    QZ_DMX_OpenParams_t op;
    std::memset(&op, 0, sizeof op);
    op.u16Size = sizeof op;
    op.u32Path = _eDmxPath;
    op.eFilterType = E_QZ_DMX_FILTER_TYPE_SECTION;
    op.eCrcMode = E_QZ_DMX_SECT_CRC_CHECK;
    op.pfnCallback = _QZ_DEMO_DMX_PmtSectionCallback;
    op.pUserParam = &local;
    op.bOneShot = 1;
    op.u32BufferSize = 0x1000;
    FilterGuard f;
    QZ_RESULT r = QZ_DMX_Open(&op, &f.h);
    if (r != QZ_OK) {
        f.h = QZ_INVALID_HANDLE;
        std::printf("Error 0x%x: %s(%d) failed to execute QZ_DMX_Open()!!!\n", r, __FUNCTION__, __LINE__);
        DMX_FAIL();
        return 0;
    }
    if ((r = QZ_DMX_SetPid(f.h, static_cast<QZ_U16>(u32PmtPid & 0xFFFF))) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to execute QZ_DMX_SetPid()!!!\n", r, __FUNCTION__, __LINE__);
        DMX_FAIL();
        return 0;
    }
    QZ_U16 prog = static_cast<QZ_U16>(u32ProgNum & 0xFFFF);
    pat.match[0] = 0x02;
    pat.mask[0] = 0xFF;
    // Pattern bytes 1 and 2 carry the program number that _ParsePMT reads from section bytes 3 and
    // 4, so the pattern passes over the two length bytes. Program 0x0102 gives the match 02 01 02.
    if (prog) {
        pat.match[1] = static_cast<QZ_U8>(prog >> 8);
        pat.match[2] = static_cast<QZ_U8>(prog);
        pat.mask[1] = pat.mask[2] = 0xFF;
    }
    std::printf("pu16ProgNum 0x%X ", prog);
    std::printf("u8Match[1] 0x%X ", pat.match[1]);
    std::printf("u8Match[2] 0x%X ", pat.match[2]);
    if (!pattern_and_start(f, pat, 3, __FUNCTION__)) {
        DMX_FAIL();
        return 0;
    }
    // The limit is 90000 against 9000 for the PAT, ten times as much.
    if (!wait_flag(&local.u8Valid, 30 * 3000)) {
        std::printf("Error! %s:%d wait PMT timeout!!!\n", __FUNCTION__, __LINE__);
        DMX_FAIL();
        return 0;
    }
    // No callback may touch the local record once the flow reads it.
    QZ_DMX_Stop(f.h);
    f.started = false;
    // Set after the stop because _ParsePMT replaces the whole record and leaves 0 in this field.
    local.u16PmtPid = static_cast<QZ_U16>(u32PmtPid);
    if (out) std::memcpy(out, &local, sizeof local);
    DMX_PASS();
    return 1;
}

// Rebuilds _stDmxDatabase from a fresh PAT and one PMT per program. Programs are fetched one by
// one, each with its own wait, so silent PMT PIDs make a scan long. A failed PAT ends the scan
// with 0, whereas a failed PMT merely drops its program.
QZ_S32 QZ_DEMO_DMX_Scan() {
    QZ_DMX_Caps_t caps;
    std::memset(&caps, 0, sizeof caps);
    caps.u16Size = sizeof caps;
    // Only the missing installation is caught here. Other results of QZ_DMX_GetCaps are let
    // through, and the caps themselves are not used further.
    if (QZ_DMX_GetCaps(&caps) == QZ_ERR_NOT_INITED) {
        std::printf("Error: %s the demultiplexer is not installed (QZ_DMX_Install first)!!!\n", __FUNCTION__);
        DMX_FAIL();
        return 0;
    }
    QZ_DEMO_DMX_ProgInfo_t* tmp = static_cast<QZ_DEMO_DMX_ProgInfo_t*>(std::malloc(sizeof(QZ_DEMO_DMX_ProgInfo_t)));
    if (!tmp) {
        DMX_FAIL();
        return 0;
    }
    std::memset(&_stDmxDatabase, 0, sizeof _stDmxDatabase);
    if (!_QZ_DEMO_DMX_Pat(&_stDmxDatabase)) {
        std::printf("Error: %s failed to execute _QZ_DEMO_DMX_Pat()!!!\n", __FUNCTION__);
        DMX_FAIL();
        std::free(tmp);
        return 0;
    }
    if (!_stDmxDatabase.u8PatParsed) {
        std::printf("Error: %s opened PAT but doesn't get the parsed data!!!\n", __FUNCTION__);
        DMX_FAIL();
        std::free(tmp);
        return 0;
    }
    // Taken before the loop, since u32ProgCount shrinks while programs are dropped.
    QZ_U32 n = _stDmxDatabase.u32ProgCount;
    if (n > QZ_DEMO_DMX_MAX_PROG) n = QZ_DEMO_DMX_MAX_PROG;
    QZ_U32 kept = 0;
    for (QZ_U32 i = 0; i < n; ++i) {
        QZ_DEMO_DMX_ProgInfo_t& entry = _stDmxDatabase.astProg[i];
        if (!entry.u8Valid) continue;
        // Copied out first, because the slot may be overwritten by the compaction below.
        QZ_U16 pmt = entry.u16PmtPid, prog = entry.u16ProgNum;
        std::memset(tmp, 0, sizeof *tmp);
        // The result may be ignored: tmp was zeroed and is not written on failure, so a failed
        // fetch looks like a program without streams and is dropped next.
        QZ_DEMO_DMX_Pmt(pmt, prog, tmp);
        // Either video or main audio is enough, so radio programs stay. A program with nothing but
        // subtitles, teletext or audio description is removed.
        if (tmp->u16VideoPid == 0 && tmp->u32AudioCount == 0) {
            --_stDmxDatabase.u32ProgCount;
            continue;
        }
        tmp->u16PmtPid = pmt;
        tmp->u16ProgNum = prog;
        // kept never exceeds i, so no entry is overwritten before it has been read. If the second
        // of three programs is dropped, the third moves to slot 1 and the count becomes 2; slot 2
        // keeps its old PAT entry but lies beyond the count.
        std::memcpy(&_stDmxDatabase.astProg[kept++], tmp, sizeof *tmp);
    }
    _QZ_DEMO_DMX_PrintProgInfo();
    std::free(tmp);
    DMX_PASS();
    return 1;
}

// Copies the last scan result to out. The flag arrives in _stDmxDatabase with the PAT copy, so
// before a scan has got a PAT this returns 0 and leaves out as it was.
QZ_S32 QZ_DEMO_DMX_GetDtvDatabase(QZ_DEMO_DMX_DtvDatabase_t* out) {
    if (!out) {
        DMX_FAIL();
        return 0;
    }
    if (!_stDmxDatabase.u8PatParsed) return 0;
    std::memcpy(out, &_stDmxDatabase, sizeof *out);
    DMX_PASS();
    return 1;
}

// Prints _stDmxDatabase: first the PAT view with numbers and PMT PIDs, then the streams and
// playback commands of each program. The loops bound the counts by the array sizes before using
// them as indexes.
void _QZ_DEMO_DMX_PrintProgInfo() {
    const QZ_DEMO_DMX_DtvDatabase_t& db = _stDmxDatabase;
    QZ_U32 n = db.u32ProgCount > QZ_DEMO_DMX_MAX_PROG ? QZ_DEMO_DMX_MAX_PROG : db.u32ProgCount;
    std::printf("\n\nPAT transport stream id = 0x%x, got %u program count.\n", db.u16TsId, db.u32ProgCount);
    for (QZ_U32 i = 0; i < n; ++i)
        if (db.astProg[i].u8Valid)
            std::printf("Prog[%u], pid = 0x%x, program number = 0x%x\n", i, db.astProg[i].u16PmtPid,
                        db.astProg[i].u16ProgNum);
    std::printf("\n\n======================program info==========================\n");
    for (QZ_U32 i = 0; i < n; ++i) {
        const QZ_DEMO_DMX_ProgInfo_t& p = db.astProg[i];
        std::printf("PMT pid = %u, program number = %u\n", p.u16PmtPid, p.u16ProgNum);
        if (p.u16VideoPid) std::printf("Video pid = %u, stream_type = 0x%x\n", p.u16VideoPid, p.u8VideoStreamType);
        std::printf("PCR pid = %u\n", p.u16PcrPid);
        std::printf("Audio count = %u\n", p.u32AudioCount);
        for (QZ_U32 k = 0; k < p.u32AudioCount && k < QZ_DEMO_DMX_MAX_STREAM; ++k)
            std::printf("    Audio[%u] pid = %u, stream_type = 0x%x, Lang = \"%s\", audio_type = 0x%x\n", k,
                        p.astAudio[k].u16Pid, p.astAudio[k].u8StreamType,
                        reinterpret_cast<const char*>(p.astAudio[k].au8Lang), p.astAudio[k].u8AudioType);
        std::printf("Audio AD count = %u\n", p.u32AdCount);
        for (QZ_U32 k = 0; k < p.u32AdCount && k < QZ_DEMO_DMX_MAX_STREAM; ++k)
            std::printf("    Audio(AD)[%u] pid = %u, stream_type = 0x%x, Lang = \"%s\", audio_type = 0x%x\n", k,
                        p.astAd[k].u16Pid, p.astAd[k].u8StreamType, reinterpret_cast<const char*>(p.astAd[k].au8Lang),
                        p.astAd[k].u8AudioType);
        std::printf("Subtitle count = %u\n", p.u32SubtitleCount);
        for (QZ_U32 k = 0; k < p.u32SubtitleCount && k < QZ_DEMO_DMX_MAX_STREAM; ++k) {
            const QZ_DEMO_DMX_SubtitleInfo_t& s = p.astSubtitle[k];
            std::printf("    Subtitle[%u] pid = %u, language count = %u:\n", k, s.u16Pid, s.u16LangCount);
            for (QZ_U32 j = 0; j < s.u16LangCount && j < QZ_DEMO_DMX_MAX_LANG; ++j) {
                const QZ_DEMO_DMX_SubtitleLang_t& l = s.astLang[j];
                std::printf("        ISO_639_language_code = %02x %02x %02x\n", l.au8Lang[0], l.au8Lang[1], l.au8Lang[2]);
                std::printf("        subtitling_type = 0x%x\n", l.u8SubtitlingType);
                std::printf("        composition_page_id = 0x%x\n", l.u16CompositionPageId);
                std::printf("        ancillary_page_id = 0x%x\n", l.u16AncillaryPageId);
            }
        }
        std::printf("Teletext count = %u\n", p.u32TeletextCount);
        for (QZ_U32 k = 0; k < p.u32TeletextCount && k < QZ_DEMO_DMX_MAX_STREAM; ++k) {
            const QZ_DEMO_DMX_TeletextInfo_t& t = p.astTeletext[k];
            std::printf("    Teletext[%u] pid = 0x%x, language count = %u:\n", k, t.u16Pid, t.u16LangCount);
            for (QZ_U32 j = 0; j < t.u16LangCount && j < QZ_DEMO_DMX_MAX_LANG; ++j) {
                const QZ_DEMO_DMX_TeletextLang_t& l = t.astLang[j];
                std::printf("        ISO_639_language_code = %02x %02x %02x\n", l.au8Lang[0], l.au8Lang[1], l.au8Lang[2]);
                std::printf("        teletext_type = 0x%x\n", l.u8TeletextType);
                std::printf("        teletext_magazine_number = 0x%x\n", l.u8MagazineNumber);
                std::printf("        teletext_page_number = 0x%x\n", l.u8PageNumber);
            }
        }
        _QZ_DEMO_DMX_PrintPlayHints(&p);
        std::printf("=========================================================== \n");
    }
}

// Prints console commands that play the program, taking the first main audio and the first
// description stream. pstProg must not be null.
void _QZ_DEMO_DMX_PrintPlayHints(const QZ_DEMO_DMX_ProgInfo_t* pstProg) {
    const QZ_DEMO_DMX_ProgInfo_t& p = *pstProg;
    const auto& t = _acDmxTuneArgs;
    const bool tuned = t[0][0] != 0;  // the environments re-tune the channel the install locked
    std::printf("Type below commands for AV playback:\n");
    // Stays 1 when the program has no main audio, and then serves as the fallback for the
    // description stream.
    QZ_U32 acodec = 1;
    if (p.u16VideoPid) {
        if (tuned) std::printf("QZ_ModuleTest_VIDEO_InstallEnv %s %s %s %s 0 0 0 0\n", t[0], t[1], t[2], t[3]);
        std::printf("QZ_VIDEO_Start %u %u %u\n", p.u16VideoPid, p.u16PcrPid, QZ_DEMO_DMX_VideoCodecOf(p.u8VideoStreamType));
    }
    if (p.u32AudioCount) {
        acodec = QZ_DEMO_DMX_AudioCodecOf(p.astAudio[0].u8StreamType);
        if (tuned) std::printf("QZ_AUDIO_InstallEnv DTV %s %s %s %s\n", t[0], t[1], t[2], t[3]);
        std::printf("QZ_AUDIO_Start 0 %u %u\n\n", p.astAudio[0].u16Pid, acodec);
    }
    if (p.u32AdCount) {
        QZ_U8 st = p.astAd[0].u8StreamType;
        // A description stream of another type takes the codec of the main audio. Type 0x04 next
        // to a main stream of 0x81 is therefore printed with 2.
        bool known = st == 0x81 || st == 0x87 || st == 0x11 || st == 0x0F;
        std::printf("QZ_AUDIO_ADStart %u %u\n", p.astAd[0].u16Pid, known ? QZ_DEMO_DMX_AudioCodecOf(st) : acodec);
        std::printf("QZ_AUDIO_ADEnable 1\n");
    }
}
