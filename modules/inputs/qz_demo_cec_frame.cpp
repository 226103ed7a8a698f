// The CEC frame rules: opcode names, the per-opcode check table, and the short audio
// descriptors of the ARC hand-shake. Pure functions over bytes, no I/O.
#include <cstring>

#include "inputs/qz_demo_cec.h"

namespace {

// Decides by tables whether a received CEC frame is acceptable and turns audio descriptors into
// ARC capability records. The check looks for a table row first, then treats two opcodes of
// variable length, then a list of opcodes taken as they come, and refuses whatever is left. Type
// and length are judged through a callback, so the same rules can be answered by the device or,
// for raw bytes, by QzCecRawFits. For an accepted descriptor report, QzCecCopySads extracts the
// operands and QzCecSadsToArc converts them.
struct Name {
    QZ_U8 op;
    const char* text;
};
// Display names only, with no say in acceptance: 0x89, 0x8A and 0x8B have a name but are refused,
// while 0xA3, 0xC0 and 0xC5 can be accepted without one.
const Name kNames[] = {
    {0x00, "<Feature Abort>"},    {0x04, "<Image View On>"},     {0x05, "<Tuner Step Inc>"},
    {0x06, "<Tuner Step Dec>"},   {0x07, "<Tuner Dev Status>"},  {0x08, "<Give Tuner Dev>"},
    {0x09, "<Record On>"},        {0x0A, "<Record Status>"},     {0x0B, "<Record Off>"},
    {0x0D, "<Text View On>"},     {0x0F, "<Record TV Scr>"},     {0x1A, "<Give Deck Status>"},
    {0x1B, "<Deck Status>"},      {0x32, "<Set Menu Lang>"},     {0x33, "<ClearAnalogTimer>"},
    {0x34, "<Set Analog Timer>"}, {0x35, "<Timer Status>"},      {0x36, "<Standby>"},
    {0x41, "<Play>"},             {0x42, "<Deck Control>"},      {0x43, "<TimerClearStatus>"},
    {0x44, "<UserCtrlPressed>"},  {0x45, "<UserCtrlReleased>"},  {0x46, "<Give OSD Name>"},
    {0x47, "<Set OSD Name>"},     {0x64, "<SetOSDString>[][]"},  {0x67, "<SetTimerProgTit>"},
    {0x70, "<SysAudioModeReq>"},  {0x71, "<Give Audio Sts>"},    {0x72, "<SetSysAudioMode>"},
    {0x7A, "<ReportAudioSts>"},   {0x7D, "<GiveSysAudModSts>"},  {0x7E, "<SystemAudModeSts>"},
    {0x80, "<RountingChange>"},   {0x81, "<RountingInfo>"},      {0x82, "<Active Source>"},
    {0x83, "<GivePhysicalAddr>"}, {0x84, "<Report Phy Addr>"},   {0x85, "<ReqActiveSource>"},
    {0x86, "<Set Stream Path>"},  {0x87, "<Device Vendor ID>"},  {0x89, "<AVendorCommand>[]"},
    {0x8A, "<VendorRteBtnDown>"}, {0x8B, "<VendorRteBtnUp>"},    {0x8C, "<GiveDeviceVenID>"},
    {0x8D, "<MenuRequest>"},      {0x8E, "<MenuStatus>"},        {0x8F, "<GiveDevicePwrSts>"},
    {0x90, "<Report Power Sts>"}, {0x91, "<GetMenuLanguage>"},   {0x92, "<SelectAnalogSer>"},
    {0x93, "<SelectDigitalSer>"}, {0x97, "<SetDigitalTimer>"},   {0x99, "<ClearDigiTimer>"},
    {0x9A, "<Set Audio Rate>"},   {0x9D, "<Inactive Source>"},   {0x9E, "<CEC Version>"},
    {0x9F, "<Get CEC Version>"},  {0xA0, "<VendorCmdwithID>"},   {0xA1, "<Clear Ext Timer>"},
    {0xA2, "<Set Ext Timer>"},    {0xFF, "<Abort>Message"},
};

// A row allows one exact length. len counts header and opcode, so the 5 of 0x84 leaves three
// operands. type goes to fits unchanged and has to match the E_QZ_CEC_TRANS_ values.
struct Rule {
    QZ_U8 op;
    QZ_U8 type;
    QZ_U8 len;
    bool initiator;  // initiator 15 is refused
    const char* text;
};
// 0x47 and 0xA3 have no row because they come in several lengths; QzCecCheckFrame treats them
// separately, and CecOpcodeToChkCode returns 0 for them.
const Rule kRules[] = {
    {0x00, 1, 4, false, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_FEATURE_ABORT"},
    {0x04, 1, 2, false, "[CEC] CEC Frame Wrong in E_ZAPI_MSG_OTP_IMAGE_VIEW_ON"},
    {0x08, 0, 2, false, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_TC_GIVE_TUNER_STATUS"},
    {0x0D, 1, 2, false, "[CEC] CEC Frame Wrong in E_ZAPI_MSG_OTP_TEXT_VIEW_ON"},
    {0x32, 0, 5, true, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_SI_SET_MENU_LANGUAGE"},
    {0x36, 2, 2, false, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_STANDBY"},
    {0x44, 1, 3, false, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_UI_PRESS"},
    {0x45, 1, 2, false, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_UI_RELEASE"},
    {0x46, 1, 2, false, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_OSDNT_GIVE_OSD_NAME"},
    {0x64, 1, 4, false, nullptr},
    {0x70, 1, 4, false, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_SAC_SYSTEM_AUDIO_MODE_REQUEST"},
    {0x71, 1, 2, false, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_SAC_GIVE_AUDIO_STATUS"},
    {0x72, 2, 3, false, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_SAC_SET_SYSTEM_AUDIO_MODE"},
    {0x7A, 1, 3, false, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_SAC_REPORT_AUDIO_STATUS"},
    {0x7D, 1, 2, false, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_SAC_GIVE_SYSTEM_AUDIO_MODE_STATUS"},
    {0x7E, 1, 3, false, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_SAC_SYSTEM_AUDIO_MODE_STATUS"},
    {0x80, 0, 6, true, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_RC_ROUTING_CHANGE"},
    {0x81, 0, 4, true, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_RC_ROUTING_INFO"},
    {0x82, 0, 4, true, "[CEC] CEC Frame Wrong in E_ZAPI_MSG_ACTIVE_SOURCE"},
    {0x83, 1, 2, false, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_SI_REQUEST_PHY_ADDR"},
    {0x84, 0, 5, true, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_SI_REPORT_PHY_ADDR"},
    {0x85, 0, 2, true, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_RC_REQ_ACTIVE_SOURCE"},
    {0x86, 0, 4, true, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_RC_SET_STREM_PATH"},
    {0x87, 0, 5, true, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_VS_DEVICE_VENDOR_ID"},
    {0x8C, 1, 2, false, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_VS_GIVE_VENDOR_ID"},
    {0x8D, 1, 3, false, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_DMC_MENU_REQUEST"},
    {0x8E, 1, 3, false, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_DMC_MENU_STATUS"},
    {0x8F, 1, 2, false, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_PS_GIVE_POWER_STATUS"},
    {0x90, 1, 3, false, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_PS_REPORT_POWER_STATUS"},
    {0x91, 1, 2, false, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_SI_GET_MENU_LANGUAGE"},
    {0x9A, 1, 3, false, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_SAC_SET_AUDIO_RATE"},
    {0x9D, 1, 4, false, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_RC_INACTIVE_SOURCE"},
    {0x9E, 1, 3, false, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_SI_CEC_VERSION"},
    {0x9F, 1, 2, false, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_SI_GET_CEC_VERSION"},
    {0xA0, 2, 5, false, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_VS_VENDOR_COMMAND_WITH_ID"},
    {0xC0, 1, 2, false, "[CEC] CEC Frame Wrong in E_MSG_ARC_INITIATE_ARC"},
    {0xC5, 1, 2, false, "[CEC] CEC Frame Wrong in E_MSG_ARC_TERMINATE_ARC"},
    {0xFF, 1, 2, false, "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_ABORT_MESSAGE"},
};

// Accepted with any length, transfer type and initiator. kRules is searched first, so an opcode
// put in both lists would follow its row.
const QZ_U8 kUnchecked[] = {0x05, 0x06, 0x07, 0x09, 0x0A, 0x0B, 0x0F, 0x1A, 0x1B, 0x33, 0x34,
                            0x35, 0x41, 0x42, 0x43, 0x67, 0x92, 0x93, 0x97, 0x99, 0xA1, 0xA2};

const Rule* rule_of(QZ_U32 op) {
    for (const Rule& r : kRules)
        if (r.op == op) return &r;
    return nullptr;
}

const QZ_U32 kAudioSystem = 5;

}  // namespace

const char* QzCecOpcodeName(QZ_U32 u32Opcode) {
    for (const Name& n : kNames)
        if (n.op == u32Opcode) return n.text;
    return "";
}

// The results are zeroed first, so a miss leaves no old values. Type 0 also occurs in the table,
// so only the return value tells a miss from a row such as 0x84 with type 0 and length 5.
QZ_U32 CecOpcodeToChkCode(QZ_U32 u32Opcode, QZ_U32* peType, QZ_U32* pu32Len) {
    if (peType) *peType = 0;
    if (pu32Len) *pu32Len = 0;
    const Rule* r = rule_of(u32Opcode);
    if (!r) return 0;
    if (peType) *peType = r->type;
    if (pu32Len) *pu32Len = r->len;
    return 1;
}

bool QzCecRawFits(const QZ_U8* pu8Frame, size_t u32Len, QZ_U32 eType, QZ_U8 u8Len) {
    if (!pu8Frame || u32Len == 0 || u32Len != u8Len) return false;
    // The low half of the header byte is the destination: 0x0F is a broadcast from 0, 0x50 goes
    // from 5 to 0 directly.
    bool broadcast = (pu8Frame[0] & 15) == 15;
    if (eType == E_QZ_CEC_TRANS_BROADCAST) return broadcast;
    if (eType == E_QZ_CEC_TRANS_DIRECT) return !broadcast;
    return eType == E_QZ_CEC_TRANS_BOTH;
}

QZ_U32 QzCecCheckFrame(const QZ_CEC_MsgInfo_t* pstMsg, QzCecFitsFn fits, void* pCtx, const char** ppText) {
    const char* unused = nullptr;
    const char** text = ppText ? ppText : &unused;
    *text = nullptr;
    if (!pstMsg || !fits) return 0;
    const QZ_U32 op = pstMsg->enOpcode;
    // In a received message the low four bits of enHeader are taken as the sender, whereas in a
    // raw header byte they are the destination.
    const QZ_U32 from = pstMsg->enHeader & 15;
    if (const Rule* r = rule_of(op)) {
        if (op == 0x64) return 0;  // Set OSD String is never taken
        // A broadcast 0x84 of length 5 fits its row, yet is refused from 15, the address of a
        // device that has claimed none.
        bool ok = fits(pCtx, r->type, r->len) && !(r->initiator && from == 15);
        // Switching the speaker off or rewriting what the TV advertises is the audio system's alone.
        if (ok && (op == 0xC0 || op == 0xC5) && from != kAudioSystem) ok = false;
        if (!ok) *text = r->text;
        return ok ? 1 : 0;
    }
    if (op == 0x47) {
        // Header, opcode and 1 to 14 name bytes. Neither the transfer type nor the sender is
        // tested here.
        if (pstMsg->u8MsgLen >= 3 && pstMsg->u8MsgLen <= 16) return 1;
        *text = "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_OSDNT_SET_OSD_NAME";
        return 0;
    }
    if (op == 0xA3) {
        bool ok = false;
        // fits tests one exact length, so each possible one is tried: 2 bytes of header and opcode
        // plus 3 for each of one to four descriptors.
        for (QZ_U8 len : {5, 8, 11, 14})
            if (fits(pCtx, E_QZ_CEC_TRANS_DIRECT, len)) {
                ok = true;
                break;
            }
        if (ok && from != kAudioSystem) ok = false;
        if (!ok) *text = "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_SAC_REPORT_SHORT_AUDIO_DESCRIPTOR";
        return ok ? 1 : 0;
    }
    for (QZ_U8 u : kUnchecked)
        if (u == op) return 1;
    // An opcode found in none of the lists ends here without a text, so the caller has nothing to
    // print.
    return 0;
}

size_t QzCecCopySads(const QZ_CEC_MsgInfo_t* pstMsg, QZ_U8 au8Buf[12]) {
    // Cleared before the checks, so a refused message leaves zeros, and a short one has zeros
    // after its descriptors.
    std::memset(au8Buf, 0, 12);
    if (!pstMsg) return 0;
    const QZ_U8 len = pstMsg->u8MsgLen;
    if (len != 5 && len != 8 && len != 11 && len != 14) return 0;
    const size_t n = len - 2u;
    std::memcpy(au8Buf, pstMsg->au8Operand, n);
    return n;
}

QZ_U32 QzCecSadsToArc(QZ_U8* pu8Sad, size_t n, QZ_AOUT_HdmiArcCapability_t astOut[4], QZ_U32* pu32Count) {
    QZ_U32 result = 0, count = 0;
    if (pu8Sad && n <= 12) {
        for (size_t i = 0; i + 2 < n; i += 3) {
            // Bits 3 to 6 hold the format and bits 0 to 2 the channel value: 0x15 gives codec 2
            // with 5, 0x57 gives codec 10 with 7.
            const QZ_U8 codec = (pu8Sad[i] >> 3) & 15;
            if (codec != 2 && codec != 10) {
                // Marks the dropped descriptor in the caller's own buffer; its other two bytes
                // stay as they were.
                pu8Sad[i] = 0;
                continue;
            }
            // At most 12 bytes make at most four triples, so count stays within astOut.
            QZ_AOUT_HdmiArcCapability_t& c = astOut[count++];
            std::memset(&c, 0, sizeof c);
            c.u32AoutPath = 10;
            c.u32CodecType = codec;
            c.bSupport = 1;
            c.u8SupportCh = pu8Sad[i] & 7;
            c.u8SupportSampleRate = pu8Sad[i + 1] & 0x7F;
            c.u8SupportSAD = pu8Sad[i + 2];
            if (pu8Sad[i + 2] & 1) result = 1;
        }
    }
    // A null buffer or more than 12 bytes reports 0 records and leaves astOut untouched.
    if (pu32Count) *pu32Count = count;
    return result;
}
