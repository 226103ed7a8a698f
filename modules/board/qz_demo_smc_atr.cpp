// The ATR parser of the smart-card test.
#include "board/qz_demo_smc_atr.h"

#include <cstdio>

namespace {
// Turns the raw answer-to-reset of a card into settings, readable report lines and the place of
// the historical bytes, then derives guard and waiting times from those settings. The parser walks
// a chain of interface-byte groups, each announced by a 4-bit mask in the byte before it. The
// timing step reads only the filled structure, so parsing has to come first. Both tables are
// indexed by one half of TA1, so 16 entries cover every index, and reserved codes fall back to 372
// and 1.
const QZ_U16 kFi[16] = {372, 372, 558, 744, 1116, 1488, 1860, 372, 372, 512, 768, 1024, 1536, 2048, 372, 372};
const QZ_U16 kDi[16] = {1, 1, 2, 4, 8, 16, 32, 64, 12, 20, 1, 1, 1, 1, 1, 1};

template <class... A>
std::string line(const char* format, A... args) {
    char buf[128];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}
}  // namespace

void QZ_DEMO_SMC_ParseAtrBytes(const QZ_U8* pu8Atr, QZ_U8 u8Len, QZ_DEMO_SMC_AtrInfo_t* pstInfo) {
    QZ_DEMO_SMC_AtrInfo_t& r = *pstInfo;
    // Clears results and report lines left from an earlier parse; the defaults set next stand when
    // the card omits the matching byte.
    r = QZ_DEMO_SMC_AtrInfo_t{};
    r.u8FI = r.u8DI = 1;
    r.u16Fi = 372;
    r.u16Di = 1;
    r.u8WI = 10;
    r.u8CWI = 13;
    r.u8BWI = 4;
    // A null pointer counts as length 0, which leaves the defaults and no report lines.
    unsigned len = pu8Atr ? (u8Len > QZ_DEMO_SMC_ATR_MAX ? QZ_DEMO_SMC_ATR_MAX : u8Len) : 0;
    auto at = [&](unsigned i) -> QZ_U8 { return i < len ? pu8Atr[i] : 0; };  // past the end reads 0
    QZ_U8 t0 = at(1);
    unsigned y = len >= 2 ? t0 >> 4 : 0;
    r.u8K = len >= 2 ? t0 & 0x0F : 0;
    // Bytes 0 and 1 are TS and T0, so the first group starts at position 2; i numbers the groups
    // from 1.
    unsigned i = 1, pos = 2;
    while (y != 0) {
        if (pos >= len) {
            r.bTruncated = 1;
            break;
        }
        if (y & 1) {
            QZ_U8 ta = at(pos++);
            if (i == 1) {
                // For example, 0x95 gives FI 9 and DI 5, hence Fi 512 and Di 16.
                r.u8FI = ta >> 4;
                r.u8DI = ta & 0x0F;
                r.u16Fi = kFi[r.u8FI];
                r.u16Di = kDi[r.u8DI];
                r.lines.push_back(line("FI = %d[%d]\n", r.u8FI, r.u16Fi));
                r.lines.push_back(line("DI = %d[%d]\n", r.u8DI, r.u16Di));
            } else if (i == 2) {
                r.bTa2 = 1;
                r.u8Ta2 = ta;
                r.lines.push_back(line("Specific mode = %d, TA2 = 0x%x\n", 1, ta));
                if (ta & 0x10) {
                    r.lines.push_back("Implicit value of Fi and Di shall apply\n");
                    r.bSpecific = 0;
                } else {
                    r.lines.push_back("Fi and Di defined by TA1 shall apply\n");
                    r.bSpecific = 1;
                }
                r.lines.push_back((ta & 0x80) ? "Unable to change the negotiable/specific mode\n"
                                              : "Capable to change the negotiable/specific mode\n");
            } else if (i == 3) {
                r.bIfsc = 1;
                r.u8Ifsc = ta;
                r.lines.push_back(line("IFSC = %d\n", ta));
            }
        }
        if (y & 2) {
            // The byte is consumed even in group 1, where its value is unused; otherwise the later
            // bytes would be read one place early. The mask bits must be tested in the order TA,
            // TB, TC, TD for the same reason.
            QZ_U8 tb = at(pos++);
            if (i > 1) {
                r.u8CWI = tb & 0x0F;
                r.u8BWI = tb >> 4;
                r.lines.push_back(line("CWI = %d\n", r.u8CWI));
                r.lines.push_back(line("BWI = %d\n", r.u8BWI));
            }
        }
        if (y & 4) {
            QZ_U8 tc = at(pos++);
            if (i == 1) {
                r.u8N = tc;
                r.lines.push_back(line("N = %d\n", tc));
            } else if (i == 2) {
                r.u8WI = tc;
                r.lines.push_back(line("WI = %d\n", tc));
            } else if (i == 3) {
                r.bRcType = 1;
                r.u8RcType = tc & 1;
                r.lines.push_back(line("RC Type = %d, [0: LRC(1 byte), 1: CRC(2 bytes)]\n", tc & 1));
            }
        }
        if (!(y & 8)) break;
        QZ_U8 td = at(pos++);
        ++i;
        y = td >> 4;
        unsigned t = td & 0x0F;
        // Any protocol other than T=0, including 15, means a check byte ends the answer.
        if (t != 0) r.bTck = 1;
        if (t != 15) {
            r.u8T = static_cast<QZ_U8>(t);
            r.lines.push_back(line("T = %d\n", t));
        }
    }
    // The historical bytes follow the interface bytes that are there, and stop before TCK.
    unsigned start = pos < len ? pos : len;
    unsigned end = len;
    // The test keeps end from dropping below start, which would wrap the unsigned difference. With
    // 8 bytes, T0 = 0x93, TA1 = 0x95 and TD1 = 0x01, start is 4 and end becomes 7, leaving the 3
    // historical bytes that T0 announces.
    if (r.bTck && end > start) --end;
    unsigned have = end - start;
    r.u8HistOffset = static_cast<QZ_U8>(start);
    r.u8HistLen = static_cast<QZ_U8>(have < r.u8K ? have : r.u8K);
}

QZ_DEMO_SMC_Timing_t QZ_DEMO_SMC_TimingOf(const QZ_DEMO_SMC_AtrInfo_t* pstInfo) {
    QZ_DEMO_SMC_Timing_t t{};
    if (pstInfo->u8T == 1) {
        // In T=1, N = 255 asks for the minimum guard time, so no extra is added.
        t.u8Egt = pstInfo->u8N == 255 ? 0 : pstInfo->u8N;
        t.u16Wt = static_cast<QZ_U16>((1u << pstInfo->u8CWI) + 11);
        // The default BWI of 4 gives 960 * 16 + 11 = 15371, and the largest, 15, still fits 32
        // bits.
        t.u32Bwt = 960u * (1u << pstInfo->u8BWI) + 11;
    } else {
        t.u8Egt = pstInfo->u8N;
        t.u16Wt = static_cast<QZ_U16>(960u * pstInfo->u8WI);
    }
    return t;
}
