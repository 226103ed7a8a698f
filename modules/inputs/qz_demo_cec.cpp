// HDMI-CEC protocol demo: the TV's flows on the bus (address search, physical-address report,
// receive processing with the frame check, the answers, and the ARC and short-audio-descriptor
// hand-shake), the receive thread and the stand-alone menu.
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "inputs/qz_demo_cec.h"
#include "inputs/qz_demo_extin_menu.h"
#include "qz_extin.h"

// Plays the TV's side of a CEC bus through one global device handle, which has to be initialised,
// opened and enabled before anything is sent. The receive thread first claims a logical address
// and reports the physical one, then polls the message count and takes each waiting message
// through dump, frame check and dispatch. The ARC exchange spans several received messages, so its
// progress is kept in atomic flags that an ARC start clears and can use to undo the work. A text
// menu drives the same steps by hand.
QZ_HANDLE _hCecHandle = QZ_INVALID_HANDLE;
QZ_DEMO_CEC_State_t _stCecState;
QZ_CEC_MsgInfo_t _stCecLastMsg;
std::atomic<QZ_U8> bInitArcFinish{0};
// 1 while the EDID carries the audio system's descriptors; it keeps a repeated report from writing
// the EDID again.
std::atomic<QZ_U8> bUpdateEdidFromSAD{0};
std::atomic<QZ_U8> _bArcStepFailed{0};
std::mutex _CecRxMutex;

namespace {

const char kTag[] = "qz_demo_cec";
// Follows every ping. A full search round that fails spends five of these, 168 ms, so 50 such
// rounds take at least 8.4 s.
const QZ_U32 kPollPauseUs = 33600;
const QZ_U32 kEmptyPollPauseUs = 10000;  // between polls that find no message

std::atomic<QZ_U8> _bCecThreadStop{0};
pthread_t _CecThread;
bool _bCecThreadStarted = false;  // console thread only
std::atomic<QZ_U8> u8Fifoidx{0}, sRxFifoCnt{0}, sMsgCnt{0};

// Sends one zero-filled message. The length is the caller's len, not a count of the operands, and
// the caller must keep the operand list within au8Operand. Returns the transmit status; the API
// result goes to res.
QZ_U32 tx(QZ_U32 dst, QZ_U32 op, std::initializer_list<QZ_U8> operands, QZ_U8 len, QZ_RESULT* res = nullptr) {
    QZ_CEC_MsgInfo_t m;
    std::memset(&m, 0, sizeof m);
    m.enHeader = dst;
    m.enOpcode = op;
    size_t i = 0;
    for (QZ_U8 b : operands) m.au8Operand[i++] = b;
    m.u8MsgLen = len;
    // Starts at 0 so that a send which writes no status reads as not sent in the callers' tests.
    QZ_U32 status = 0;
    QZ_RESULT r = QZ_CEC_SendTxMsg(_hCecHandle, &m, &status);
    if (res) *res = r;
    return status;
}

// Adapter for QzCecCheckFrame. The context is unused because the handle is global, and the device
// is given just the type and length, not the message.
bool fits_on_device(void*, QZ_U32 type, QZ_U8 len) { return QZ_CEC_CheckTxFrame(_hCecHandle, type, len) == QZ_OK; }

void init_extin() {
    QZ_EXTIN_InitParams_t p;
    std::memset(&p, 0, sizeof p);
    p.u16SizeofStructure = sizeof p;
    QZ_EXTIN_Init(&p);
}

// Path 4 (the speaker) muted or not, through a handle of its own.
bool speaker_mute(QZ_U8 mute) {
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    QZ_AOUT_GetHandle(&h, 4);
    const bool ok = QZ_AOUT_SetMute(h, 0, 4, mute) == QZ_OK;
    if (!ok) std::printf(mute ? "mute TV speaker failed\n" : "unmute TV speaker failed\n");
    QZ_AOUT_Close(h);
    return ok;
}

// What the ARC exchange switched on, for the undo of a failed ARC start.
std::atomic<QZ_U8> _bArcSwitchedOn{0}, _bArcSpeakerMuted{0}, _bArcSadsApplied{0};

// Last step of the ARC exchange: applies the descriptors to the audio output and, when needed,
// writes them into the EDID.
void descriptor_flow(const QZ_CEC_MsgInfo_t& msg) {
    std::printf("[CEC]E_QZ_CEC_OP_SAC_REPORT_SHORT_AUDIO_DESCRIPTOR \n");
    QZ_U8 buf[12];
    const size_t n = QzCecCopySads(&msg, buf);
    if (n == 0) return;  // the frame check admits only whole descriptors
    init_extin();
    // This call also edits buf: a descriptor that is neither AC-3 nor Enhanced AC-3 loses its
    // first byte, and an EDID update gets the edited bytes. A second descriptor 0F 7F 07 has codec
    // 1 and becomes 00 7F 07.
    const QZ_U32 r = SetShortAudioDescript(buf, static_cast<QZ_U32>(n));
    // Noted before the EDID decision, so that the undo clears the capabilities even when the EDID
    // was not touched.
    _bArcSadsApplied = 1;
    if (r == 1 && bUpdateEdidFromSAD == 0) {
        std::printf("[CEC]update EDID\n");
        QZ_EXTIN_EdidDescriptor_t d;
        std::memset(&d, 0, sizeof d);
        d.pu8Data = buf;
        d.u32Count = static_cast<QZ_U32>(n);
        QZ_RESULT e = QZ_EXTIN_SetAttr(QZ_INVALID_HANDLE, QZ_EXTIN_SETATTR_EDID_SAD, &d);
        QZ_EXTIN_DeInit();
        // This return leaves bInitArcFinish at 0, so a failed EDID write does not count as a
        // finished exchange.
        if (e != QZ_OK) {
            std::printf("QZ_EXTIN_SetAttr faled! \n");
            return;
        }
        // Set before bInitArcFinish, so that whoever sees the exchange finished also sees the EDID
        // as changed.
        bUpdateEdidFromSAD = 1;
        bInitArcFinish = 1;
        return;
    }
    QZ_EXTIN_DeInit();
    std::printf("[CEC] Dont't need update EDID. \n");
    bInitArcFinish = 1;
}

// Answers Initiate ARC. The exchange does not finish here but in descriptor_flow, once the audio
// system replies to the request sent last.
void arc_on_flow() {
    std::printf("[CEC]E_QZ_CEC_OP_ARC_INITIATE_ARC\n");
    QZ_CEC_SetArcControl(_hCecHandle, 1);
    _bArcSwitchedOn = 1;
    std::printf("[CEC]ARC enable!\n");
    // Only a mute that worked is noted for the undo. A failed one marks the start as failed, but
    // the exchange goes on.
    if (speaker_mute(1)) _bArcSpeakerMuted = 1;
    else _bArcStepFailed = 1;
    if (tx(5, 0xC1, {}, 2) & 2) std::printf("[CEC]Report ARC Init\n");
    std::printf("[CEC]Request Short Audio Descriptor \n");
    QZ_DEMO_CEC_TxMsgRequestShortAudioDescriptor(5);
}

// The descriptors back to none and the HDMI input's EDID back to the board's, once they came
// from the audio system.
void reset_descriptors() {
    if (bUpdateEdidFromSAD != 1) return;
    QZ_U8 buf[12] = {0};
    SetShortAudioDescript(buf, 12);
    init_extin();
    if (QZ_EXTIN_SetAttr(QZ_INVALID_HANDLE, QZ_EXTIN_SETATTR_EDID_RESET, nullptr) != QZ_OK)
        std::printf("QZ_EXTIN_SetAttr failed! \n");
    QZ_EXTIN_DeInit();
    std::printf("[CEC]reset EDID\n");
    bUpdateEdidFromSAD = 0;
}

// Takes back what arc_on_flow switched on and clears its notes, so a later QzCecArcStartUndo does
// not repeat the work. The speaker is unmuted even if the exchange had not muted it.
void arc_off_flow() {
    std::printf("[CEC]E_QZ_CEC_OP_ARC_TERMINATED_ARC\n");
    QZ_CEC_SetArcControl(_hCecHandle, 0);
    _bArcSwitchedOn = 0;
    speaker_mute(0);
    _bArcSpeakerMuted = 0;
    if (tx(5, 0xC2, {}, 2) & 2) std::printf("[CEC]Report ARC Terminated\n");
    reset_descriptors();
}

void* monitor_thread(void*) {
    while (_bCecThreadStop == 0) {
        if (_stCecState.bProtocolInit != 1) {
            QZ_DEMO_CecProtocolInit();
            _stCecState.bProtocolInit = 1;
            continue;
        }
        const QZ_U32 la = _stCecState.u32MyLA;
        // Only 0, 1 and 3 are served. When the search ends with 14 or 15, the thread idles until
        // the address changes or bProtocolInit returns to 0.
        if (la != 0 && la != 1 && la != 3) {
            usleep(kEmptyPollPauseUs);
            continue;
        }
        QZ_U8 cnt = 0;
        QZ_CEC_GetRxMsgCnt(_hCecHandle, &cnt);
        sMsgCnt = cnt;
        if (cnt == 0) {
            usleep(kEmptyPollPauseUs);
            continue;
        }
        QZ_DEMO_CEC_ProcessRxCmd();
        if (la == 0) usleep(400000);
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- single steps
QZ_U32 QZ_DEMO_CEC_Init(const QZ_CEC_InitParams_t* pstInit) {
    if (QZ_CEC_Init(pstInit) != QZ_OK) return 0;
    // Address 0 is a starting value here, not a claim. With bProtocolInit back at 0 the receive
    // thread searches for the real one.
    _stCecState.u32MyLA = 0;
    _stCecState.au8PhyAddr[0] = _stCecState.au8PhyAddr[1] = 0;
    _stCecState.u32DeviceType = 0;
    _stCecState.bProtocolInit = 0;
    return 1;
}

QZ_U32 QZ_DEMO_CEC_Open(void) {
    QZ_CEC_OpenParams_t p;
    std::memset(&p, 0, sizeof p);
    p.u16SizeofStructure = sizeof p;
    if (QZ_CEC_Open(&p, &_hCecHandle) == QZ_OK) return 1;
    std::printf("Open CEC Module Failed!!!\n");
    return 0;
}

QZ_U32 QZ_DEMO_CEC_Enable(void) {
    if (QZ_CEC_Enable(_hCecHandle) == QZ_OK) return 1;
    std::printf("CEC module is not enable!!!\n");
    return 0;
}

QZ_U32 QZ_DEMO_CEC_Handler(void) {
    // Makes the same call as QZ_DEMO_CEC_Enable but returns the API's own result, so success is
    // QZ_OK and not 1.
    QZ_RESULT r = QZ_CEC_Enable(_hCecHandle);
    if (r != QZ_OK) std::printf("CEC module is disable!!!\n");
    return static_cast<QZ_U32>(r);
}

void QZ_DEMO_CEC_SetAddr(QZ_U32 u32LA) {
    if (QZ_CEC_SetLogicalAddr(_hCecHandle, u32LA) == QZ_OK) _stCecState.u32MyLA = u32LA;
    else std::printf("CEC module set device local addr failed!!!\n");
}

QZ_U32 QZ_DEMO_CEC_TxMsgPing(QZ_U32, QZ_U32 u32DstLA) {
    QZ_U32 status = 0;
    if (u32DstLA <= 15) QZ_CEC_SendTxPolling(_hCecHandle, u32DstLA, &status);
    usleep(kPollPauseUs);
    return status;
}

// Claims the first address that nobody holds: a ping that ends in NACK had no device answering, so
// the address is free. Up to 50 rounds try 0, 1 and 3 in this order, and a busy bus skips the
// round. A last pass also tries 14.
void QZ_DEMO_FindAddr(void) {
    static const struct {
        QZ_U32 la;
        const char* text;
    } kTry[] = {{0, "[CEC] FindMyAddress = TV "}, {1, "[CEC] FindMyAddress = Recording Device "},
                {3, "[CEC] FindMyAddress = Tuner "}};
    for (int retry = 0; retry < 50; ++retry) {
        std::printf("[CEC] FindMyAddress [retry = %d] => Bus is busy or not.\n", retry);
        if (QZ_DEMO_CEC_TxMsgPing(_stCecState.u32MyLA, 0) == QZ_CEC_TX_STATUS_BUSY) continue;
        usleep(kPollPauseUs);
        std::printf("[CEC] FindMyAddress [retry = %d] => Check LA TV \n", retry);
        for (const auto& t : kTry) {
            if (QZ_DEMO_CEC_TxMsgPing(_stCecState.u32MyLA, t.la) != QZ_CEC_TX_STATUS_NACK) continue;
            _stCecState.u32MyLA = t.la;
            std::printf("%s\n", t.text);
            QZ_DEMO_CEC_SetAddr(t.la);
            return;
        }
    }
    // 15, the unregistered address, remains when no candidate gives NACK. If 0, 1 and 3 are held
    // and 14 gives NACK, found becomes 14.
    QZ_U32 found = 15;
    for (QZ_U32 la : {0u, 1u, 3u, 14u})
        if (QZ_DEMO_CEC_TxMsgPing(_stCecState.u32MyLA, la) == QZ_CEC_TX_STATUS_NACK) {
            found = la;
            break;
        }
    _stCecState.u32MyLA = found;
    QZ_DEMO_CEC_SetAddr(found);
}

void QZ_DEMO_CecProtocolInit(void) {
    QZ_DEMO_FindAddr();
    if (_stCecState.u32MyLA != 15) QZ_DEMO_TxMsgReportPhysicalAddress();
}

// ---------------------------------------------------------------- senders
void QZ_DEMO_TxMsgReportPhysicalAddress(void) {
    QZ_U32 s = tx(15, 0x84,
                  {_stCecState.au8PhyAddr[0], _stCecState.au8PhyAddr[1],
                   static_cast<QZ_U8>(_stCecState.u32DeviceType & 0xFF)},
                  5);
    if (s == 2) std::printf("Send Tx Msg success!!!\n");
}

QZ_RESULT QZ_DEMO_TxMsgReportID(void) {
    QZ_RESULT r = QZ_OK;
    tx(15, 0x87, {0x12, 0x34, 0x56}, 5, &r);  // the whole frame: header, opcode and three bytes
    return r;
}

void QZ_DEMO_CEC_TxMsgRequestShortAudioDescriptor(QZ_U32 u32Dst) {
    // Length 6 is header, opcode and four format codes. Of the descriptors that come back,
    // QzCecSadsToArc keeps formats 2 and 10.
    if (tx(u32Dst, 0xA4, {2, 6, 7, 10}, 6) & 2)
        std::printf("send Tx Msg E_QZ_CEC_OP_SAC_REQUEST_SHORT_AUDIO_DESCRIPTOR success\n");
}

namespace {
QZ_U32 ucp_sender(QZ_U32 dst, QZ_U32 op, QZ_U8 operand, const char* ok, const char* bad) {
    std::printf("header:0x%02x, opcode:0x%02x, volum up:0x%02x\n", dst, op, operand);
    if (tx(dst, op, {operand}, 1) & 2) {
        std::printf("%s\n", ok);
        return 1;
    }
    std::printf("%s\n", bad);
    return 0;
}
}  // namespace

QZ_U32 QZ_DEMO_CEC_SendCecCmd(const QZ_U32* pu32Header, const QZ_U32* pu32Opcode, const QZ_U32* pu32Operand) {
    if (!pu32Header || !pu32Opcode || !pu32Operand) return 0;
    return ucp_sender(*pu32Header, *pu32Opcode, static_cast<QZ_U8>(*pu32Operand), "SendCecCmd Success!!!",
                      "SendCecCmd Failed!!!");
}
QZ_U32 QZ_DEMO_CEC_WakeUpDvd(void) { return ucp_sender(4, 0x44, 0x40, "WakeUpDvd Success!!!", "WakeUpDvd Failed!!!"); }
QZ_U32 QZ_DEMO_CEC_WakeUpTv(void) { return ucp_sender(0, 0x44, 0x40, "WakeUpTv Success!!!", "WakeUpTv Failed!!!"); }

QZ_U32 QZ_DEMO_CEC_Standby(void) {
    std::printf("header:0x%02x, opcode:0x%02x, volum up:0x%02x\n", 15, 54, 0);
    if (tx(15, 0x36, {}, 0) & 2) {
        std::printf("Standby  Success!!!\n");
        return 1;
    }
    std::printf("Standby Failed!!!\n");
    return 0;
}

// Despite the name this broadcasts Standby, opcode 0x36, and leaves the printing to the caller.
QZ_U32 QZ_DEMO_CEC_Power(void) { return (tx(15, 0x36, {}, 0) & 2) ? 1 : 0; }

QZ_U32 QZ_DEMO_CEC_SendTxMsg(void) {
    if (tx(15, 0x36, {}, 0) & 2) {
        std::printf("Tx-System Standby Success!!!\n");
        return 1;
    }
    std::printf("Tx-System Standby Failed!!!\n");
    return 0;
}

// ---------------------------------------------------------------- receive side
QZ_U32 QZ_DEMO_CEC_CheakCecFrame(QZ_CEC_MsgInfo_t stMsg) {
    const char* text = nullptr;
    // A refusal can come without a text, as for 0x64 or an unknown opcode; then nothing is
    // printed.
    QZ_U32 ok = QzCecCheckFrame(&stMsg, fits_on_device, nullptr, &text);
    if (!ok && text) std::printf("%s\n", text);
    return ok;
}

// Applies the descriptors to the HDMI audio path, or clears them when the first byte is 0. Returns
// 1 after clearing or when a kept descriptor has bit 0 of its third byte set, which lets
// descriptor_flow update the EDID. Null or more than 12 bytes give 0.
QZ_U32 SetShortAudioDescript(QZ_U8* pu8Sad, QZ_U32 u32Count) {
    if (!pu8Sad || u32Count > 12) return 0;
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    QZ_AOUT_GetHandle(&h, QZ_AOUT_PATH_HDMI);
    QZ_U32 result = 0;
    if (pu8Sad[0] == 0) {
        // Switches off the two codecs that QzCecSadsToArc can enable: the zeroed records leave
        // bSupport at 0.
        for (QZ_U32 codec : {10u, 2u}) {
            QZ_AOUT_HdmiArcCapability_t c;
            std::memset(&c, 0, sizeof c);
            c.u32AoutPath = 10;
            c.u32CodecType = codec;
            QZ_AOUT_SetAttr(h, E_QZ_AOUT_PARAMTYPE_SET_HDMI_ARC_CAPABILITY, &c);
        }
        result = 1;
    } else {
        // Printed before the conversion, which overwrites some first bytes. An incomplete triple
        // is skipped: with 7 bytes, i takes 0 and 3.
        for (QZ_U32 i = 0; i + 2 < u32Count; i += 3)
            std::printf("[CEC] SAD%u: %u-%u-%u\n", i, pu8Sad[i], pu8Sad[i + 1], pu8Sad[i + 2]);
        QZ_AOUT_HdmiArcCapability_t caps[4];
        QZ_U32 n = 0;
        result = QzCecSadsToArc(pu8Sad, u32Count, caps, &n);
        for (QZ_U32 i = 0; i < n; ++i)
            if (QZ_AOUT_SetAttr(h, E_QZ_AOUT_PARAMTYPE_SET_HDMI_ARC_CAPABILITY, &caps[i]) != QZ_OK) _bArcStepFailed = 1;
    }
    QZ_AOUT_Close(h);
    return result;
}

// Acts on a message without checking it; QZ_DEMO_CEC_ProcessRxCmd calls it only after the frame
// check. 0x83, 0x8F, 0xA3, 0xC0 and 0xC5 cause an action, the other cases just log.
void QZ_DEMO_CEC_ProcessRxCmdCore(QZ_CEC_MsgInfo_t stMsg) {
    _stCecLastMsg = stMsg;
    switch (stMsg.enOpcode) {
    case 0x00:
        std::printf("[CEC]feature abort,LA=%d,opcode = %d,%d\n", static_cast<int>(stMsg.enHeader), stMsg.au8Operand[0],
                    stMsg.au8Operand[1]);
        break;
    case 0x04: std::printf("[CEC] E_QZ_CEC_OP_OTP_IMAGE_VIEW_ON\n"); break;
    case 0x0D: std::printf("[CEC]E_QZ_CEC_OP_OTP_TEXT_VIEW_ON\n"); break;
    case 0x36: std::printf("[CEC]E_QZ_CEC_OP_STANDBY\n"); break;
    case 0x83:
        std::printf("[CEC]E_QZ_CEC_OP_SI_REQUEST_PHY_ADDR\n");
        QZ_DEMO_TxMsgReportPhysicalAddress();
        break;
    case 0x84:
        std::printf("[CEC]E_QZ_CEC_OP_SI_REPORT_PHY_ADDR:%04x\n", stMsg.au8Operand[0] * 256 + stMsg.au8Operand[1]);
        break;
    case 0x8F: {
        std::printf("[CEC]E_QZ_CEC_OP_PS_GIVE_POWER_STATUS\n");
        // Report Power Status "on": echoing the request would set two such TVs asking forever.
        QZ_U32 s = tx(stMsg.enHeader & 15, 0x90, {0x00}, 3);
        std::printf("ResErrCode is %d\n", static_cast<int>(s));
        break;
    }
    case 0xA3: descriptor_flow(stMsg); break;
    case 0xC0: arc_on_flow(); break;
    case 0xC5: arc_off_flow(); break;
    default: break;
    }
}

// Takes one message through reading, dump, check and action, then moves the FIFO index and lowers
// the count. The lock is held throughout, replies included, so a second caller cannot handle the
// same entry. The caller must know that a message is waiting.
void QZ_DEMO_CEC_ProcessRxCmd(void) {
    std::lock_guard<std::mutex> g(_CecRxMutex);
    QZ_CEC_MsgInfo_t m;
    std::memset(&m, 0, sizeof m);
    QZ_CEC_GetRxMsgInfo(_hCecHandle, &m);
    std::printf("[CEC] __over return, DeviceLA:%d\n", static_cast<int>(m.enHeader & 0xFF));
    std::printf("\r\n[CEC] Length:[%d] ", m.u8MsgLen);
    QZ_U8 idx = 0;
    for (QZ_U8 i = 0; i < m.u8MsgLen; ++i) {
        QZ_CEC_GetRxFifoIdx(_hCecHandle, &idx);
        QZ_U8 b = 0;
        QZ_CEC_GetRxData(_hCecHandle, idx, i, &b);
        std::printf("%02x ", b);
    }
    std::printf("%s \r\n========\r\n", QzCecOpcodeName(m.enOpcode));
    std::printf("\033[0;31m ProcessRxCmd,opcode=%x \n \033[m", m.enOpcode);
    // Runs before the FIFO index moves on, so the device is asked while the index still points at
    // this message.
    if (QZ_DEMO_CEC_CheakCecFrame(m) == 1) {
        std::printf("ProcessRxCmdCore!!!\n");
        QZ_DEMO_CEC_ProcessRxCmdCore(m);
    }
    std::printf("[CEC] __END\n");
    QZ_CEC_GetRxFifoIdx(_hCecHandle, &idx);
    // The byte index wraps from 255 to 0, and the test further down wraps it at the FIFO count:
    // with a count of 4, index 3 becomes 4 and then 0.
    QZ_CEC_SetRxFifoIdx(_hCecHandle, static_cast<QZ_U8>((idx + 1) % 256));
    QZ_CEC_GetRxFifoIdx(_hCecHandle, &idx);
    QZ_U8 size = 0;
    QZ_CEC_GetRxFifoCnt(_hCecHandle, &size);
    u8Fifoidx = idx;
    sRxFifoCnt = size;
    if (idx >= size) QZ_CEC_SetRxFifoIdx(_hCecHandle, 0);
    QZ_U8 cnt = 0;
    // Read again after the handling, so that messages which arrived meanwhile stay counted: 3 now
    // means that 2 is written back.
    QZ_CEC_GetRxMsgCnt(_hCecHandle, &cnt);
    sMsgCnt = cnt;
    QZ_CEC_SetRxMsgCnt(_hCecHandle, static_cast<QZ_U8>((cnt - 1) % 256));
}

// bUpdateEdidFromSAD is left alone: an EDID updated by an earlier start stays, and the next report
// finishes without writing it again.
void QzCecArcStartBegin(void) {
    bInitArcFinish = 0;
    _bArcStepFailed = 0;
    _bArcSwitchedOn = _bArcSpeakerMuted = _bArcSadsApplied = 0;
}

void QzCecArcStartUndo(void) {
    if (_bArcSwitchedOn) {
        QZ_CEC_SetArcControl(_hCecHandle, 0);
        _bArcSwitchedOn = 0;
    }
    if (_bArcSpeakerMuted) {
        speaker_mute(0);
        _bArcSpeakerMuted = 0;
    }
    // reset_descriptors clears the capabilities too, so the other branch serves descriptors that
    // were applied without an EDID update.
    if (bUpdateEdidFromSAD == 1) {
        reset_descriptors();
    } else if (_bArcSadsApplied) {
        QZ_U8 none[12] = {0};
        SetShortAudioDescript(none, 12);
    }
    _bArcSadsApplied = 0;
}

// ---------------------------------------------------------------- environment and thread
QZ_U32 QZ_DEMO_CEC_InstallEnv(void) {
    QZ_CEC_InitParams_t p;
    std::memset(&p, 0, sizeof p);
    p.u16SizeofStructure = sizeof p;
    p.u32Param = 12000000;
    if (!QZ_DEMO_CEC_Init(&p)) {
        std::printf("CEC module init failed!!!!!\n");
        return 0;
    }
    if (!QZ_DEMO_CEC_Open() || !QZ_DEMO_CEC_Enable()) return 0;
    std::printf("CEC Install Success!!\n");
    return 1;
}

// Takes the setup down in reverse order and stops at the first failure, leaving the later steps
// undone. Joining the receive thread is left to QZ_DEMO_CEC_Stop.
QZ_U32 QZ_DEMO_CEC_UninstallEnv(void) {
    if (QZ_CEC_Disable(_hCecHandle) != QZ_OK) return 0;
    if (QZ_CEC_Close(_hCecHandle) != QZ_OK) return 0;
    if (QZ_CEC_DeInit() != QZ_OK) return 0;
    std::printf("CEC Deinit Success!!\n");
    return 1;
}

QZ_U32 QZ_DEMO_CEC_Start(void) {
    if (_bCecThreadStarted) {
        std::printf("[PTHREAD] %s: %d: %s\n", kTag, __LINE__, "the receive thread runs already");
        return 0;
    }
    // Cleared before the thread exists: a flag left from an earlier QZ_DEMO_CEC_Stop would end the
    // new thread at once.
    _bCecThreadStop = 0;
    pthread_attr_t attr;
    int e = pthread_attr_init(&attr);
    if (e != 0) {
        if (e != 110) std::printf("[PTHREAD] %s: %d: %s\n", kTag, __LINE__, std::strerror(e));
        return 0;
    }
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_JOINABLE);
    pthread_attr_setschedpolicy(&attr, SCHED_OTHER);
    pthread_attr_setstacksize(&attr, 1048576);  // the thread prints and calls the API
    e = pthread_create(&_CecThread, &attr, monitor_thread, nullptr);
    pthread_attr_destroy(&attr);
    if (e != 0) {
        if (e != 110) std::printf("[PTHREAD] %s: %d: %s\n", kTag, __LINE__, std::strerror(e));
        return 0;
    }
    // Set only after a successful create, so that QZ_DEMO_CEC_Stop does not join a thread that was
    // never made.
    _bCecThreadStarted = true;
    return 1;
}

// Raises the flag and blocks until the thread leaves its loop, which can take seconds during an
// address search. bProtocolInit is not touched, so a restarted thread keeps the claimed address.
QZ_U32 QZ_DEMO_CEC_Stop(void) {
    _bCecThreadStop = 1;
    if (!_bCecThreadStarted) {
        std::printf("[PTHREAD] %s: %d: %s\n", kTag, __LINE__, "no receive thread to stop");
        return 1;
    }
    int e = pthread_join(_CecThread, nullptr);
    _bCecThreadStarted = false;
    if (e != 0 && e != 110) std::printf("[PTHREAD] %s: %d: %s\n", kTag, __LINE__, std::strerror(e));
    return 1;
}

// ---------------------------------------------------------------- stand-alone menu
int _QZ_DEMO_CEC_Menu(int s32Fd) {
    QZ_DEMO_EXTIN_LineReader_t reader;
    _QZ_DEMO_EXTIN_ReaderInit(&reader, s32Fd);
    static QZ_DEMO_EXTIN_MenuWords_t words;
    char prev[QZ_DEMO_EXTIN_MENU_LINE] = "";
    while (_QZ_DEMO_EXTIN_MenuLine(&reader, &words, prev)) {
        const char* w = words.aszWord[0];
        auto is = [&](const char* s) { return std::strcmp(w, s) == 0; };
        if (is("init")) {
            QZ_CEC_InitParams_t p;
            std::memset(&p, 0, sizeof p);
            p.u16SizeofStructure = sizeof p;
            p.u32Param = 12000000;
            if (!QZ_DEMO_CEC_Init(&p)) {
                std::printf("CEC module init failed!!!!!\n");
                return 0;
            }
        } else if (is("open")) {
            if (!QZ_DEMO_CEC_Open()) {
                std::printf("CEC module Open failed!!!!\n");
                return 0;
            }
            std::printf("CEC module Open success!!!\n");
        } else if (is("setaddr")) {
            std::printf("input device localaddr!!!!\n");
            char answer[QZ_DEMO_EXTIN_MENU_LINE];
            size_t m = 0;
            if (!_QZ_DEMO_EXTIN_ReadLine(&reader, answer, &m)) {
                std::printf("no answer\n");
                return 0;
            }
            char* end = nullptr;
            long la = std::strtol(answer, &end, 10);
            // Text after the digits is ignored, so 4x sets 4, while abc, -1 and 16 are refused.
            if (end == answer || la < 0 || la > 15) std::printf("not an address: %s\n", answer);
            else QZ_DEMO_CEC_SetAddr(static_cast<QZ_U32>(la));
        } else if (is("eable")) {
            std::printf("Enter Demo CEC Enable!!\n");
            QZ_DEMO_CEC_Enable();
        } else if (is("start")) {
            std::printf("Enter Monitor!!!!!!!\n");
            QZ_DEMO_CEC_Start();
        } else if (is("stop")) {
            std::printf("Stop Monitor!!!!!\n");
            QZ_DEMO_CEC_Stop();
        } else if (is("quit")) {
            std::printf("Stop Monitor!!!!!\n");
            QZ_DEMO_CEC_UninstallEnv();
            return 1;
        } else if (is("testpower")) {
            std::printf(QZ_DEMO_CEC_Power() == 1 ? "Tx-System Standby Success!!!\n" : "Tx-System Standby Failed!!!\n");
        } else if (is("testtxmsg")) {
            QZ_DEMO_TxMsgReportPhysicalAddress();
        }
    }
    return 0;
}

int DEMO_CEC_main(void) { return _QZ_DEMO_CEC_Menu(0); }
