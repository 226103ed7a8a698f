// The CEC frame rules on their own: kernel-built frames through the per-opcode check, the
// opcode names, and the short audio descriptors that reach the ARC capability and the EDID.
#include <gtest/gtest.h>
#include <linux/cec-funcs.h>
#include <linux/cec.h>

#include <cstring>
#include <string>

#include "inputs/qz_demo_cec.h"

namespace {

// Callback handed to QzCecCheckFrame. ctx is the cec_msg given as its third argument, so type and
// len are judged against the raw frame, header byte included.
bool fits(void* ctx, QZ_U32 type, QZ_U8 len) {
    const cec_msg* m = static_cast<const cec_msg*>(ctx);
    return QzCecRawFits(m->msg, m->len, type, len);
}

// Splits a raw frame into the record the check reads. enHeader keeps only the initiator nibble:
// 0x40 becomes 4 and the destination 0 is dropped, so a broadcast or directed rule can only be
// decided through fits.
QZ_CEC_MsgInfo_t info_of(const cec_msg& m) {
    QZ_CEC_MsgInfo_t i;
    std::memset(&i, 0, sizeof i);
    i.enHeader = m.msg[0] >> 4;
    i.enOpcode = m.len > 1 ? m.msg[1] : 0;
    // The second bound matters for the 17-byte row: msg holds 16 bytes, so copying stops there,
    // while u8MsgLen still reports 17 and the length rule sees the oversize.
    for (unsigned k = 2; k < m.len && k < CEC_MAX_MSG_SIZE; ++k) i.au8Operand[k - 2] = m.msg[k];
    i.u8MsgLen = static_cast<QZ_U8>(m.len);
    return i;
}

// Builds frames the kernel helpers would not produce. cec_msg_init zeroes the message, so operands
// stay 0, and len counts header and opcode: 3 means one operand byte.
cec_msg raw(uint8_t from, uint8_t to, uint8_t op, unsigned len) {
    cec_msg m;
    cec_msg_init(&m, from, to);
    m.msg[1] = op;
    m.len = len;
    return m;
}

// Each descriptor is packed into the low 24 bits, high byte first: 0x150750 goes out as 15 07 50.
// The frame is 2 + 3n bytes long, and n must not exceed the 4 entries of d.
cec_msg sads(uint8_t from, unsigned n) {
    cec_msg m;
    cec_msg_init(&m, from, 0);
    const __u32 d[4] = {0x150750, 0x550701, 0x0d0780, 0x3d0707};
    cec_msg_report_short_audio_descriptor(&m, static_cast<__u8>(n), d);
    return m;
}

TEST(CecFrameCheck, KernelBuiltAndMalformedFramesAgainstTheTable) {
    const char* kPhy = "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_SI_REPORT_PHY_ADDR";
    const char* kOsd = "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_OSDNT_SET_OSD_NAME";
    const char* kSad = "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_SAC_REPORT_SHORT_AUDIO_DESCRIPTOR";
    struct Row {
        const char* what;
        cec_msg m;
        QZ_U32 accept;
        const char* text;
    };
    cec_msg phys, phys15, physDirect, tuner, osd16, standbyB, standbyD, arc5, arc4, term4, fa, fa3, osdstr, play, rsad,
        vendor;
    cec_msg_init(&phys, 4, 15);
    cec_msg_report_physical_addr(&phys, 0x2000, CEC_OP_PRIM_DEVTYPE_PLAYBACK);
    phys15 = phys;
    // Only the header is patched, here and for physDirect, so a different verdict can come from
    // nothing but the addresses.
    phys15.msg[0] = 0xFF;
    physDirect = phys;
    physDirect.msg[0] = 0x40;
    cec_msg_init(&tuner, 4, 0);
    cec_msg_give_tuner_device_status(&tuner, 0, CEC_OP_STATUS_REQ_ONCE);
    cec_msg_init(&osd16, 4, 0);
    // Fourteen characters plus header and opcode make 16 bytes, the longest CEC frame.
    cec_msg_set_osd_name(&osd16, "fourteen chars");
    cec_msg_init(&standbyB, 4, 15);
    cec_msg_standby(&standbyB);
    cec_msg_init(&standbyD, 4, 0);
    cec_msg_standby(&standbyD);
    cec_msg_init(&arc5, 5, 0);
    cec_msg_initiate_arc(&arc5, 0);
    cec_msg_init(&arc4, 4, 0);
    cec_msg_initiate_arc(&arc4, 0);
    cec_msg_init(&term4, 4, 0);
    cec_msg_terminate_arc(&term4, 0);
    cec_msg_init(&fa, 5, 0);
    cec_msg_feature_abort(&fa, CEC_MSG_GIVE_OSD_NAME, CEC_OP_ABORT_UNRECOGNIZED_OP);
    fa3 = fa;
    // A full feature abort has 4 bytes: header, opcode, aborted opcode and reason. Length 3 cuts
    // off the reason.
    fa3.len = 3;
    cec_msg_init(&osdstr, 4, 0);
    cec_msg_set_osd_string(&osdstr, CEC_OP_DISP_CTL_DEFAULT, "x");
    cec_msg_init(&play, 15, 0);
    cec_msg_play(&play, CEC_OP_PLAY_MODE_PLAY_FWD);
    cec_msg_init(&rsad, 5, 0);
    {
        const __u8 id[1] = {0}, code[1] = {2};
        cec_msg_request_short_audio_descriptor(&rsad, 0, 1, id, code);
    }
    vendor = raw(4, 0, 0x89, 5);
    // accept 0 with a text is a known frame that breaks its rule; accept 0 with nullptr is an
    // opcode refused without any message.
    const Row rows[] = {
        {"report phys addr, broadcast", phys, 1, nullptr},
        {"report phys addr from 15", phys15, 0, kPhy},
        {"report phys addr directed", physDirect, 0, kPhy},
        // The table wants 0x08 broadcast with no operand: the standard's frame is refused.
        {"give tuner status, kernel frame", tuner, 0, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_TC_GIVE_TUNER_STATUS"},
        {"standby broadcast", standbyB, 1, nullptr},
        {"standby directed", standbyD, 1, nullptr},
        {"feature abort", fa, 1, nullptr},
        {"feature abort cut short", fa3, 0, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_FEATURE_ABORT"},
        {"initiate ARC from the audio system", arc5, 1, nullptr},
        {"initiate ARC from a player", arc4, 0, "[CEC] CEC Frame Wrong in E_MSG_ARC_INITIATE_ARC"},
        {"terminate ARC from a player", term4, 0, "[CEC] CEC Frame Wrong in E_MSG_ARC_TERMINATE_ARC"},
        {"set OSD name, 2 bytes", raw(4, 0, 0x47, 2), 0, kOsd},
        {"set OSD name, 3 bytes", raw(4, 0, 0x47, 3), 1, nullptr},
        {"set OSD name, 16 bytes", osd16, 1, nullptr},
        {"set OSD name, 17 bytes", raw(4, 0, 0x47, 17), 0, kOsd},
        {"SADs x1", sads(5, 1), 1, nullptr},
        {"SADs x2", sads(5, 2), 1, nullptr},
        {"SADs x3", sads(5, 3), 1, nullptr},
        {"SADs x4", sads(5, 4), 1, nullptr},
        {"SADs, 6 bytes", raw(5, 0, 0xA3, 6), 0, kSad},
        {"SADs from a player", sads(4, 2), 0, kSad},
        {"set OSD string", osdstr, 0, nullptr},
        {"play, unchecked, even from 15", play, 1, nullptr},
        {"request SAD, not taken", rsad, 0, nullptr},
        {"vendor command, not taken", vendor, 0, nullptr},
        {"unknown opcode", raw(4, 0, 0x3F, 2), 0, nullptr},
    };
    for (const Row& r : rows) {
        const QZ_CEC_MsgInfo_t i = info_of(r.m);
        // A non-null start value, so the nullptr expectation passes only if the check itself
        // clears the pointer.
        const char* text = "unset";
        // The context parameter is a plain void pointer, so the const row cannot be passed
        // directly.
        cec_msg copy = r.m;
        EXPECT_EQ(QzCecCheckFrame(&i, fits, &copy, &text), r.accept) << r.what;
        if (r.text) EXPECT_STREQ(text, r.text) << r.what;
        else EXPECT_EQ(text, nullptr) << r.what;
    }
}

TEST(CecFrameCheck, NamesAndCheckCodes) {
    int named = 0;
    for (QZ_U32 op = 0; op < 256; ++op) {
        // Fatal on purpose: strlen on a null name would crash the loop. Opcodes without a name
        // give an empty string instead.
        ASSERT_NE(QzCecOpcodeName(op), nullptr);
        const size_t n = std::strlen(QzCecOpcodeName(op));
        EXPECT_LE(n, 18u) << op;
        named += n > 0;
    }
    EXPECT_EQ(named, 62);
    EXPECT_STREQ(QzCecOpcodeName(0xFF), "<Abort>Message");
    EXPECT_STREQ(QzCecOpcodeName(0x3F), "");
    // Starting at 9 shows that a failed lookup writes 0 to both outputs rather than leaving them
    // alone.
    QZ_U32 type = 9, len = 9;
    EXPECT_EQ(CecOpcodeToChkCode(0x36, &type, &len), 1u);
    EXPECT_EQ(type, 2u);
    EXPECT_EQ(len, 2u);
    EXPECT_EQ(CecOpcodeToChkCode(0x47, &type, &len), 0u);
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(len, 0u);
}

TEST(CecSads, OnlyWholeDescriptorsAreCopiedAndOnlyDolbyOnesReachTheCapability) {
    // The smallest and largest counts: four descriptors give 12 bytes, exactly filling buf.
    for (unsigned n : {1u, 4u}) {
        QZ_CEC_MsgInfo_t i = info_of(sads(5, n));
        QZ_U8 buf[12];
        EXPECT_EQ(QzCecCopySads(&i, buf), 3 * n);
    }
    QZ_CEC_MsgInfo_t bad = info_of(raw(5, 0, 0xA3, 6));
    bad.u8MsgLen = 18;  // longer than the buffer: never copied
    QZ_U8 buf[12];
    EXPECT_EQ(QzCecCopySads(&bad, buf), 0u);
    // Six bytes less header and opcode leave 4, which is not a multiple of 3, so nothing is
    // copied, not even the first whole descriptor.
    bad.u8MsgLen = 6;
    EXPECT_EQ(QzCecCopySads(&bad, buf), 0u);

    // AC-3 (6 ch, max 640 kb/s), E-AC-3 (bit 0 of its third byte set), DTS.
    QZ_U8 d[9] = {0x15, 0x07, 0x50, 0x55, 0x07, 0x01, 0x3d, 0x07, 0x07};
    QZ_AOUT_HdmiArcCapability_t caps[4];
    QZ_U32 n = 0;
    EXPECT_EQ(QzCecSadsToArc(d, sizeof d, caps, &n), 1u);
    ASSERT_EQ(n, 2u);
    // First byte 0x15 is 0 0010 101 in binary: format code 2, then 5, the channel count minus one.
    // 0x55 gives code 10 the same way, and 0x3d gives 7, which gets no capability entry.
    EXPECT_EQ(caps[0].u32CodecType, 2u);
    EXPECT_EQ(caps[0].u8SupportCh, 5u);
    EXPECT_EQ(caps[0].u8SupportSampleRate, 7u);
    EXPECT_EQ(caps[0].u8SupportSAD, 0x50u);
    EXPECT_EQ(caps[1].u32CodecType, 10u);
    EXPECT_EQ(caps[1].u32AoutPath, 10u);
    EXPECT_EQ(d[6], 0u);  // the DTS descriptor is dropped from what the EDID gets
    // AC-3 alone returns 0 yet still fills one entry, so the return value is not a success flag; n
    // tells how many entries are valid.
    QZ_U8 ac3[3] = {0x15, 0x07, 0x50};
    EXPECT_EQ(QzCecSadsToArc(ac3, 3, caps, &n), 0u);
    EXPECT_EQ(n, 1u);
    // 13 is neither a multiple of 3 nor within the 12 bytes of four descriptors. n drops from 1 to
    // 0, so the previous call's count does not survive a refusal.
    EXPECT_EQ(QzCecSadsToArc(ac3, 13, caps, &n), 0u);
    EXPECT_EQ(n, 0u);
}

}  // namespace
