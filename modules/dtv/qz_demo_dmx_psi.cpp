// PAT and PMT parsing into the program record and the DTV database. Pure functions over one
// section's bytes: they trust the length fields only as far as the delivered bytes reach.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "qz_demo_dmx.h"

// Turns the bytes of one PAT or PMT section into program records. _ParsePAT fills a database with
// one record per program, holding its number and PMT PID. _ParsePMT walks the elementary streams
// and hands each to classify, which sorts it into the video, audio, audio description, subtitle or
// teletext part of the record by stream type and descriptors. Both parsers raise the flag their
// flow polls last, behind a release fence, so the data is in place before it. The two codec
// functions map a stream type to the number printed in playback commands, with 1 for types they do
// not list.
QZ_U32 QZ_DEMO_DMX_VideoCodecOf(QZ_U8 t) {
    switch (t) {
        case 0x1B: return 11;
        case 0x42: return 12;
        case 0x24: return 16;
        default: return 1;
    }
}

// classify stores 0x81 and 0x87 for AC-3 and enhanced AC-3 found by descriptor, so those streams
// get 2 and 3 here.
QZ_U32 QZ_DEMO_DMX_AudioCodecOf(QZ_U8 t) {
    switch (t) {
        case 0x81: return 2;
        case 0x87: return 3;
        case 0x11:
        case 0x0F: return 4;
        default: return 1;
    }
}

namespace {

// A view that owns nothing: it is valid only as long as the section buffer it points into.
struct Bytes {
    const QZ_U8* p;
    QZ_U32 n;
};

// The first descriptor with `tag` (and, when `min_len` is set, a length above it) in a loop;
// descriptors are read while more than 2 bytes remain and never past the loop.
bool find_desc(Bytes loop, QZ_U8 tag, Bytes* out, QZ_U32 min_len = 0) {
    const QZ_U8* d = loop.p;
    QZ_U32 rem = loop.n;
    // A rest of 2 bytes holds no more than a tag and a zero length, which len > min_len would
    // refuse anyway. The clipping keeps rem from wrapping: with rem 6 and a length byte of 10, len
    // becomes 4 and the loop ends at rem 0.
    while (rem > 2) {
        QZ_U32 len = d[1];
        if (2 + len > rem) len = rem - 2;  // clipped to the loop
        if (d[0] == tag && len > min_len) {
            *out = Bytes{d + 2, len};
            return true;
        }
        d += 2 + len;
        rem -= 2 + len;
    }
    return false;
}

void add_audio(QZ_DEMO_DMX_ProgInfo_t& r, QZ_U16 pid, QZ_U8 type, Bytes desc) {
    if (r.u32AudioCount >= QZ_DEMO_DMX_MAX_STREAM && r.u32AdCount >= QZ_DEMO_DMX_MAX_STREAM) return;
    QZ_DEMO_DMX_AudioInfo_t a{};
    a.u16Pid = pid;
    a.u8StreamType = type;
    Bytes lang;
    // Only a language descriptor longer than 3 bytes carries the audio_type.
    if (find_desc(desc, 0x0A, &lang, 3)) {
        std::memcpy(a.au8Lang, lang.p, 3);
        a.u8AudioType = lang.p[3];
    }
    // Type 3 selects the audio description list. A stream without a usable language descriptor
    // keeps type 0 and counts as main audio.
    if (a.u8AudioType == 3) {
        if (r.u32AdCount < QZ_DEMO_DMX_MAX_STREAM) r.astAd[r.u32AdCount++] = a;
    } else if (r.u32AudioCount < QZ_DEMO_DMX_MAX_STREAM) {
        r.astAudio[r.u32AudioCount++] = a;
    }
}

// The caller must have checked u32SubtitleCount against QZ_DEMO_DMX_MAX_STREAM, since the slot is
// taken untested. A language takes 8 bytes, so 20 bytes give two entries and the last 4 are
// ignored.
void add_subtitle(QZ_DEMO_DMX_ProgInfo_t& r, QZ_U16 pid, Bytes d) {
    QZ_DEMO_DMX_SubtitleInfo_t& s = r.astSubtitle[r.u32SubtitleCount++];
    s = QZ_DEMO_DMX_SubtitleInfo_t{};
    s.u16Pid = pid;
    for (QZ_U32 i = 0; i < d.n / 8 && s.u16LangCount < QZ_DEMO_DMX_MAX_LANG; ++i) {
        const QZ_U8* it = d.p + 8 * i;
        QZ_DEMO_DMX_SubtitleLang_t& l = s.astLang[s.u16LangCount++];
        std::memcpy(l.au8Lang, it, 3);
        l.u8SubtitlingType = it[3];
        l.u16CompositionPageId = static_cast<QZ_U16>(it[4] << 8 | it[5]);
        l.u16AncillaryPageId = static_cast<QZ_U16>(it[6] << 8 | it[7]);
    }
}

void add_teletext(QZ_DEMO_DMX_ProgInfo_t& r, QZ_U16 pid, Bytes d) {
    QZ_DEMO_DMX_TeletextInfo_t& t = r.astTeletext[r.u32TeletextCount++];
    t = QZ_DEMO_DMX_TeletextInfo_t{};
    t.u16Pid = pid;
    for (QZ_U32 i = 0; i < d.n / 5 && t.u16LangCount < QZ_DEMO_DMX_MAX_LANG; ++i) {
        const QZ_U8* it = d.p + 5 * i;
        QZ_DEMO_DMX_TeletextLang_t& l = t.astLang[t.u16LangCount++];
        std::memcpy(l.au8Lang, it, 3);
        // Type and magazine share one byte, 5 bits over 3: 0x0A gives type 1 and magazine 2.
        l.u8TeletextType = static_cast<QZ_U8>(it[3] >> 3);
        l.u8MagazineNumber = static_cast<QZ_U8>(it[3] & 7);
        l.u8PageNumber = it[4];
    }
}

void classify(QZ_DEMO_DMX_ProgInfo_t& r, QZ_U8 type, QZ_U16 pid, Bytes desc) {
    switch (type) {
        case 0x01: case 0x02: case 0x1B: case 0x24: case 0x42:
            // PID 0 stands for no video yet, so the first video stream listed wins.
            if (r.u16VideoPid == 0) {
                r.u16VideoPid = pid;
                r.u8VideoStreamType = type;
            }
            return;
        case 0x03: case 0x04: case 0x0F: case 0x11: case 0x81:
            add_audio(r, pid, type, desc);
            return;
        case 0x06: {
            Bytes d;
            // A recorded subtitle stream ends here, while a teletext one still goes through the
            // AC-3 scan and may be recorded as audio too.
            if (r.u32SubtitleCount < QZ_DEMO_DMX_MAX_STREAM && find_desc(desc, 0x59, &d)) {
                add_subtitle(r, pid, d);
                return;
            }
            if (r.u32TeletextCount < QZ_DEMO_DMX_MAX_STREAM && find_desc(desc, 0x56, &d)) add_teletext(r, pid, d);
            // Whichever of AC-3 and enhanced AC-3 comes first makes the stream audio.
            const QZ_U8* p = desc.p;
            QZ_U32 rem = desc.n;
            while (rem > 2) {
                QZ_U32 len = p[1];
                if (2 + len > rem) len = rem - 2;
                if (p[0] == 0x6A || p[0] == 0x7A) {
                    add_audio(r, pid, p[0] == 0x6A ? 0x81 : 0x87, desc);
                    return;
                }
                p += 2 + len;
                rem -= 2 + len;
            }
            return;
        }
        default:
            return;
    }
}

}  // namespace

QZ_BOOL _ParsePAT(const QZ_U8* sec, QZ_U32 len, QZ_DEMO_DMX_DtvDatabase_t* db) {
    if (!db) {
        std::printf("Error: %s pstChInfo is null!!!\n", "_ParsePAT");
        return QZ_FALSE;
    }
    if (!sec || len < 3) {
        std::printf("Error: [%s][%d] got too small section length = %u!!!\n", "_ParsePAT", __LINE__, len);
        return QZ_FALSE;
    }
    QZ_U32 slen = static_cast<QZ_U32>((sec[1] & 0x0F) << 8 | sec[2]);
    if (slen <= 9 || len < 8) {
        std::printf("Error: [%s][%d] got too small section length = %u!!!\n", "_ParsePAT", __LINE__, slen);
        return QZ_FALSE;
    }
    db->u16TsId = static_cast<QZ_U16>(sec[3] << 8 | sec[4]);
    // slen counts 5 header bytes, the entries and a 4-byte CRC, hence the 9. A slen of 17 leaves 8
    // bytes, which is two entries.
    QZ_U32 loop = slen - 9;
    if (loop % 4) {
        std::printf("[%s][%d] error\n", "_ParsePAT", __LINE__);
        return QZ_FALSE;
    }
    // Entries that the delivered bytes do not hold whole are not read.
    QZ_U32 end = 8 + loop;
    // With loop 40 and len 30, end becomes 8 + 22 / 4 * 4 = 28, which leaves five whole entries.
    if (end > len) end = 8 + (len - 8) / 4 * 4;
    QZ_U32 count = 0;
    for (QZ_U32 at = 8; at + 4 <= end && count < QZ_DEMO_DMX_MAX_PROG; at += 4) {
        QZ_U16 prog = static_cast<QZ_U16>(sec[at] << 8 | sec[at + 1]);
        if (prog == 0) continue;  // the network PID entry
        QZ_DEMO_DMX_ProgInfo_t& r = db->astProg[count];
        r.u8Valid = 1;
        r.u16ProgNum = prog;
        r.u16PmtPid = static_cast<QZ_U16>((sec[at + 2] & 0x1F) << 8 | sec[at + 3]);
        ++count;
    }
    db->u32ProgCount = count;
    // A PAT without programs does not raise the flag, so the flow goes on waiting for another
    // section.
    if (count) {
        std::atomic_thread_fence(std::memory_order_release);
        db->u8PatParsed = 1;  // last: the flow polls it from another thread
    }
    return QZ_TRUE;
}

QZ_BOOL _ParsePMT(const QZ_U8* sec, QZ_U32 len, QZ_DEMO_DMX_ProgInfo_t* out) {
    if (!sec || len == 0) {
        std::printf("Error: %s got invalid parameters, pu8Data(0x%lx), u32Length(%u)!!!\n", "_ParsePMT",
                    static_cast<unsigned long>(reinterpret_cast<uintptr_t>(sec)), len);
        return QZ_FALSE;
    }
    QZ_DEMO_DMX_ProgInfo_t r{};
    QZ_U32 slen = len >= 3 ? static_cast<QZ_U32>((sec[1] & 0x0F) << 8 | sec[2]) : 0;
    if (slen <= 11 || len < 12) {
        std::printf("Error: %s got too small section length = %u!!!\n", "_ParsePMT", slen);
        return QZ_FALSE;
    }
    r.u16ProgNum = static_cast<QZ_U16>(sec[3] << 8 | sec[4]);
    r.u16PcrPid = static_cast<QZ_U16>((sec[8] & 0x1F) << 8 | sec[9]);
    QZ_U32 pil = static_cast<QZ_U32>((sec[10] & 0x0F) << 8 | sec[11]);
    // The 13 is 9 header bytes after the length field plus the CRC. Passing this test also keeps
    // the unsigned subtraction for rem from wrapping.
    if (pil + 13 > slen) {
        std::printf("Error: %s got abnormal program_info_length = %u, section length = %u!!!\n", "_ParsePMT", pil,
                    slen);
        return QZ_FALSE;
    }
    QZ_U32 at = 12 + pil;
    // With slen 23 and pil 0 this gives 10 bytes, enough for two streams without descriptors.
    QZ_U32 rem = slen - pil - 13;
    if (at >= len) rem = 0;
    else if (rem > len - at) rem = len - at;  // the section runs past what was delivered
    while (rem > 4) {
        const QZ_U8* e = sec + at;
        QZ_U8 type = e[0];
        QZ_U16 pid = static_cast<QZ_U16>((e[1] & 0x1F) << 8 | e[2]);
        QZ_U32 esil = static_cast<QZ_U32>((e[3] & 0x0F) << 8 | e[4]);
        QZ_U32 dlen = esil < rem - 5 ? esil : rem - 5;
        // Up to 2 descriptor bytes cannot hold a payload, so they are passed on as an empty loop.
        classify(r, type, pid, Bytes{e + 5, esil > 2 ? dlen : 0});
        // Tested before the subtraction, because rem is unsigned and would wrap on an entry longer
        // than the rest.
        if (5 + esil >= rem) break;
        at += 5 + esil;
        rem -= 5 + esil;
    }
    if (out) {
        // The flag goes last: the PMT flow polls it from another thread.
        r.u8Valid = 0;
        // The whole record is replaced, including u16PmtPid, which is 0 here because a PMT does
        // not carry its own PID. The callers fill it in afterwards.
        std::memcpy(out, &r, sizeof r);
        std::atomic_thread_fence(std::memory_order_release);
        out->u8Valid = 1;
    }
    return QZ_TRUE;
}
