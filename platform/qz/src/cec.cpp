// Model of the CEC controller: the TV's side of a bus whose other devices (board.json "cec"
// "peers") answer as followers do, plus raw frames the board injects from Enable on. Frames for
// the TV land in a receive ring that the caller reads and advances itself.
#include "qz_cec.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "av_model.h"
#include "basic_module.h"

namespace {

using qzmodel::hx;
using Frame = std::vector<uint8_t>;

// One device on the simulated bus besides the TV. load_board fills each field from the board, so
// these defaults do not survive into a loaded peer, and answer() only reads them.
struct Peer {
    uint8_t la = 5;
    // Physical address packed one part per nibble, so 0x1000 is 1.0.0.0.
    uint16_t phys = 0x1000;
    uint8_t device_type = 5;
    uint32_t vendor = 0;
    std::string osd;
    uint8_t power = 0;
    uint8_t version = 5;
    bool arc = false;
    std::vector<std::array<uint8_t, 3>> sads;
};

// Empty on purpose for the handle table: there is a single controller, so its state lives in State
// and a handle only proves that the caller opened it.
struct Controller {};

// due_ms is on the qzsim::now_ms() clock, the one deliver_due compares it with.
struct Pending {
    uint64_t due_ms;
    Frame frame;
};

// Everything below is shared between the API calls and the bus worker, which reaches it through
// deliver_due under `mu`.
struct State : qzmodel::AvModel<Controller> {
    State() : AvModel(qzsim::Module::CEC, 1) {}
    bool enabled = false;
    bool busy = false;
    // 15 is the broadcast address: until SetLogicalAddr gives another, receive_locked lets only
    // broadcasts through.
    uint8_t own = 15;
    uint8_t arc = 0;
    uint32_t answer_delay_ms = 20;
    std::vector<Peer> peers;
    std::vector<Frame> ring;  // rx_fifo_size slots
    uint8_t read_idx = 0;    // the caller's: where it reads next
    uint32_t write_idx = 0;  // the receiver's own: where the next frame lands
    // Frames in the ring not yet taken off by the caller. It never exceeds the ring size:
    // receive_locked refuses a frame at the limit and SetRxMsgCnt clamps to it.
    uint32_t pending = 0;
    // Frames received since the count was last read or set; SetRxMsgCnt adds them to the caller's
    // figure.
    uint32_t arrived_since_get = 0;
    std::deque<Pending> queue;  // frames on their way to the TV, by due time
    // Created by the first schedule_locked and kept afterwards; DeInit stops it and a later
    // schedule starts it again.
    qzsim::Worker* worker = nullptr;
};

State& st() {
    static State* s = new State;  // immortal: model threads may outlive main
    return *s;
}

// The nesting life cycle, the init record and DUMP_INFO's common lines; the handle table's
// own life cycle is up while this one is.
qzmodel::BasicModule& basic() {
    static auto* m = new qzmodel::BasicModule(qzsim::Module::CEC, sizeof(QZ_CEC_InitParams_t));
    return *m;
}

std::string hex(const Frame& f) {
    std::string s;
    for (size_t i = 0; i < f.size(); ++i) s += qzsim::fmt(i ? " %02x" : "%02x", f[i]);
    return s;
}

void note(const char* what, const Frame& f) {
    qzsim::trace(qzsim::Module::CEC, what, hex(f), 0);
}

uint16_t parse_phys(const std::string& s) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(s.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) != 4) return 0xFFFF;
    return static_cast<uint16_t>(((a & 15) << 12) | ((b & 15) << 8) | ((c & 15) << 4) | (d & 15));
}

// Runs under the lock taken by QZ_CEC_Init. Keys are read with at(), so one missing from the board
// throws instead of falling back to a default.
void load_board() {
    const auto& c = qzsim::board().at("cec");
    st().busy = c.at("busy").get<bool>();
    // At least 1, because receive_locked takes indices modulo the size, and at most 255, because
    // GetRxFifoCnt reports it in one byte.
    uint32_t size = std::clamp<uint32_t>(c.at("rx_fifo_size").get<uint32_t>(), 1, 255);
    st().ring.assign(size, Frame{});
    st().answer_delay_ms = c.at("answer_delay_ms").get<uint32_t>();
    st().peers.clear();
    for (const auto& p : c.at("peers")) {
        Peer peer;
        peer.la = static_cast<uint8_t>(p.at("logical").get<uint32_t>() & 15);
        peer.phys = parse_phys(p.at("physical").get<std::string>());
        peer.device_type = static_cast<uint8_t>(p.at("device_type").get<uint32_t>());
        peer.vendor = p.at("vendor_id").get<uint32_t>() & 0xFFFFFF;
        // A frame holds 16 bytes at most; header and opcode leave 14 for the name.
        peer.osd = p.at("osd_name").get<std::string>().substr(0, 14);
        peer.power = static_cast<uint8_t>(p.at("power_status").get<uint32_t>());
        peer.version = static_cast<uint8_t>(p.at("cec_version").get<uint32_t>());
        peer.arc = p.at("arc").get<bool>();
        for (const auto& s : p.at("sads")) {
            std::array<uint8_t, 3> d{};
            // Bytes missing from a short descriptor stay zero, and those past the third are
            // ignored.
            for (size_t i = 0; i < 3 && i < s.size(); ++i) d[i] = static_cast<uint8_t>(s[i].get<uint32_t>());
            peer.sads.push_back(d);
        }
        st().peers.push_back(std::move(peer));
    }
}

// The first peer wins if two share an address. The pointer reaches into st().peers, so it is good
// only until load_board refills the list; use it under the lock.
const Peer* peer_at(uint8_t la) {
    for (const auto& p : st().peers)
        if (p.la == la) return &p;
    return nullptr;
}

// What a follower answers to a frame addressed to it (or broadcast); nothing for a frame too
// short, directed where broadcast is required or the reverse, or a broadcast it need not answer.
std::vector<Frame> answer(const Peer& p, const Frame& f) {
    std::vector<Frame> out;
    // A frame of a header alone is a poll: it has no opcode to look at.
    if (f.size() < 2) return out;
    // The header carries the sender in the high nibble and the destination in the low one: 0x05 is
    // from 0 to 5.
    uint8_t from = f[0] >> 4, to = f[0] & 15, op = f[1];
    if (to == 15) return out;  // followers answer no broadcast here
    // Swaps the ends of the request's header: peer 5 answering address 0 starts with 0x50.
    auto direct = [&](std::initializer_list<uint8_t> bytes) {
        Frame r{static_cast<uint8_t>((p.la << 4) | from)};
        r.insert(r.end(), bytes);
        out.push_back(r);
    };
    // Same sender, but to everyone: peer 5 starts with 0x5F, which the TV accepts whatever its own
    // address is.
    auto broadcast = [&](std::initializer_list<uint8_t> bytes) {
        Frame r{static_cast<uint8_t>((p.la << 4) | 15)};
        r.insert(r.end(), bytes);
        out.push_back(r);
    };
    switch (op) {
    case 0x83:
        broadcast({0x84, static_cast<uint8_t>(p.phys >> 8), static_cast<uint8_t>(p.phys), p.device_type});
        break;
    case 0x8C:
        broadcast({0x87, static_cast<uint8_t>(p.vendor >> 16), static_cast<uint8_t>(p.vendor >> 8),
                   static_cast<uint8_t>(p.vendor)});
        break;
    case 0x46: {
        Frame r{static_cast<uint8_t>((p.la << 4) | from), 0x47};
        r.insert(r.end(), p.osd.begin(), p.osd.end());
        out.push_back(r);
        break;
    }
    case 0x8F: direct({0x90, p.power}); break;
    case 0x9F: direct({0x9E, p.version}); break;
    case 0xC3:
        // A peer without ARC refuses with a Feature Abort: opcode 0x00, the opcode refused, then
        // the reason, here 4.
        if (p.arc) direct({0xC0});
        else direct({0x00, op, 4});
        break;
    case 0xC4:
        if (p.arc) direct({0xC5});
        else direct({0x00, op, 4});
        break;
    case 0xA4: {
        // With no format requested there is nothing to look up, and the request goes unanswered.
        if (f.size() < 3) break;
        Frame r{static_cast<uint8_t>((p.la << 4) | from), 0xA3};
        // Each requested code (low six bits of the operand) is compared with bits 3 to 6 of a
        // descriptor's first byte: 0x09 matches code 1. The reply starts with two bytes and grows
        // by three up to 14, so four descriptors fit and further matches are left out.
        for (size_t i = 2; i < f.size() && r.size() + 3 <= 14; ++i)
            for (const auto& d : p.sads)
                if (((d[0] >> 3) & 15) == (f[i] & 63) && r.size() + 3 <= 14) r.insert(r.end(), d.begin(), d.end());
        // Still two bytes long means that no descriptor matched, which is answered with abort
        // reason 3.
        if (r.size() > 2) out.push_back(r);
        else direct({0x00, op, 3});
        break;
    }
    // Replies and reports need no answer; a Feature Abort is never answered.
    case 0x00: case 0x36: case 0x47: case 0x84: case 0x87: case 0x90: case 0x9E: case 0xA3: case 0xC0: case 0xC1:
    case 0xC2: case 0xC5: case 0x82: case 0x80: case 0x81: case 0x86: case 0x85: case 0x32:
        break;
    // An opcode this model does not know is aborted with reason 0, so the sender is not left
    // waiting.
    default: direct({0x00, op, 0}); break;
    }
    return out;
}

// Under the lock: a frame reaches the TV's receive ring.
void receive_locked(const Frame& f) {
    State& s = st();
    // A disabled controller hears nothing; an enabled one takes only frames for its own
    // address and broadcasts: the rest are seen by the other devices only.
    if (!s.enabled) {
        note("rx_disabled", f);
        return;
    }
    // With own address 0, a frame starting 0x50 or 0x5F is taken, while 0x54 is only traced.
    if (f.empty() || ((f[0] & 15) != s.own && (f[0] & 15) != 15)) {
        note("rx_other", f);
        return;
    }
    uint32_t size = static_cast<uint32_t>(s.ring.size());
    // A full ring drops the newcomer; the unread frames are not overwritten.
    if (s.pending >= size) {
        note("rx_dropped", f);
        return;
    }
    // The receiver writes at its own index: a caller that has moved its read index on and not
    // yet taken the count down (the frame it just read) must find the new frame next, not one
    // slot further.
    s.ring[s.write_idx % size] = f;
    s.write_idx = (s.write_idx + 1) % size;
    ++s.pending;
    ++s.arrived_since_get;
    note("rx", f);
}

// Delivers the frames that are due; the ms until the next one, UINT64_MAX when none waits.
uint64_t deliver_due() {
    // Takes the lock itself, so it must not be called from code that already holds it.
    std::lock_guard<std::mutex> g(st().mu);
    uint64_t now = qzsim::now_ms();
    // The queue is ordered by due time, so the first frame not yet due ends the search.
    while (!st().queue.empty() && st().queue.front().due_ms <= now) {
        receive_locked(st().queue.front().frame);
        st().queue.pop_front();
    }
    return st().queue.empty() ? UINT64_MAX : st().queue.front().due_ms - now;
}

// The caller holds the lock, as both the queue and the worker pointer are shared.
void schedule_locked(uint64_t due, Frame f) {
    auto& q = st().queue;
    // upper_bound places a frame after those with the same due time, so they arrive in the order
    // scheduled: 120 put into 100, 120, 130 lands just before 130.
    auto it = std::upper_bound(q.begin(), q.end(), due, [](uint64_t d, const Pending& p) { return d < p.due_ms; });
    q.insert(it, Pending{due, std::move(f)});
    if (!st().worker) st().worker = new qzsim::Worker;
    // The worker is not running before the first frame and again after DeInit. A running one is
    // woken instead, because the new frame may be due before the one it sleeps for.
    if (!st().worker->running())
        st().worker->start("QzCecBus", [](qzsim::Worker& w) {
            // Asleep until the next frame is due, or until one is scheduled.
            uint64_t next = 0;
            // Starts with a zero wait, so frames already due go out at once. Sleeps are cut to 60
            // seconds, which also keeps the value within 32 bits; waking early delivers nothing
            // and works out the remaining time again.
            while (next == UINT64_MAX ? w.wait() : w.wait_for(static_cast<uint32_t>(std::min<uint64_t>(next, 60000))))
                next = deliver_due();
        });
    else
        st().worker->wake();
}

// Drops the empty Controller from the signature. The bodies use the shared state and
// schedule_locked without locking themselves, so they count on st().with for the lock.
QZ_RESULT with(QZ_HANDLE h, const char* fn, const std::string& args, const std::function<QZ_RESULT()>& body) {
    return st().with(h, fn, args, [&](Controller&) { return body(); });
}

}  // namespace

extern "C" {

QZ_RESULT QZ_CEC_Init(const QZ_CEC_InitParams_t* pstInitParams) {
    return basic().init(__func__, pstInitParams, [] {
        {
            std::lock_guard<std::mutex> g(st().mu);
            load_board();
            st().enabled = false;
            st().own = 15;
            st().arc = 0;
            st().read_idx = 0;
            // Both indices must start at the same slot, or the caller would read where the
            // receiver has not written.
            st().write_idx = st().pending = st().arrived_since_get = 0;
            st().queue.clear();
        }
        return st().lc.init();
    });
}

QZ_RESULT QZ_CEC_DeInit(void) {
    return basic().deinit(__func__, [] {
        // Stopped before the lock is taken: the worker locks the same mutex in deliver_due, and
        // waiting for it with the mutex held could never end.
        if (st().worker) st().worker->stop();
        {
            std::lock_guard<std::mutex> g(st().mu);
            st().queue.clear();
            st().table.clear();
        }
        st().lc.deinit();
    });
}

QZ_RESULT QZ_CEC_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return basic().set_debug(__func__, eCmd, u32Value, [](bool) {
        std::lock_guard<std::mutex> g(st().mu);
        basic().print_line("own %u arc %u read %u pending %u size %zu", st().own, st().arc, st().read_idx,
                           st().pending, st().ring.size());
    });
}

QZ_RESULT QZ_CEC_Open(const QZ_CEC_OpenParams_t* pstOpenParams, QZ_HANDLE* phCec) {
    bool valid = qzsim::init_record_ok(pstOpenParams, sizeof(QZ_CEC_OpenParams_t));
    return st().open(__func__, "", valid, 0, std::make_shared<Controller>(), phCec);
}

QZ_RESULT QZ_CEC_Close(QZ_HANDLE hCec) {
    return st().close(__func__, hCec, [](const std::shared_ptr<Controller>&, uint32_t) {
        std::lock_guard<std::mutex> g(st().mu);
        // Frames still queued are not removed here; when due, receive_locked traces them as
        // rx_disabled and drops them.
        st().enabled = false;
    });
}

QZ_RESULT QZ_CEC_GetHandle(QZ_HANDLE* phCec) { return st().get(__func__, "", true, 0, phCec); }

QZ_RESULT QZ_CEC_DupHandle(QZ_HANDLE hCec, QZ_U8 bStrongRef, QZ_HANDLE* phNew) {
    return st().dup(__func__, hCec, bStrongRef, phNew);
}

QZ_RESULT QZ_CEC_Enable(QZ_HANDLE hCec) {
    return with(hCec, __func__, hx(hCec), [] {
        // Enabling twice must not queue the injected frames a second time. After a Disable,
        // though, they are scheduled anew.
        if (st().enabled) return QZ_OK;
        st().enabled = true;
        uint64_t start = qzsim::now_ms();
        for (const auto& in : qzsim::board().at(nlohmann::json::json_pointer("/cec/inject"))) {
            Frame f;
            for (const auto& b : in.at("frame")) f.push_back(static_cast<uint8_t>(b.get<uint32_t>()));
            // Frames that could not exist on the bus, empty or over 16 bytes, are skipped without
            // failing the call.
            if (f.empty() || f.size() > 16) continue;
            // Times count from this Enable: at_ms 500 with the clock at 10000 is due at 10500, and
            // a frame without at_ms is due at once.
            schedule_locked(start + in.value("at_ms", 0u), std::move(f));
        }
        return QZ_OK;
    });
}

QZ_RESULT QZ_CEC_Disable(QZ_HANDLE hCec) {
    return with(hCec, __func__, hx(hCec), [] {
        // The queue is left alone, so a frame that falls due after a new Enable is still received.
        st().enabled = false;
        return QZ_OK;
    });
}

QZ_RESULT QZ_CEC_SetLogicalAddr(QZ_HANDLE hCec, QZ_U32 enMyLA) {
    return with(hCec, __func__, qzsim::fmt("%s, %u", hx(hCec).c_str(), enMyLA), [&] {
        // The address must fit a nibble, as SendTxMsg shifts it into the header.
        if (enMyLA > 15) return QZ_ERR_INVALID_PARAMETER;
        st().own = static_cast<uint8_t>(enMyLA);
        return QZ_OK;
    });
}

QZ_RESULT QZ_CEC_SendTxPolling(QZ_HANDLE hCec, QZ_U32 enDstAddr, QZ_U32* peResErrCode) {
    return with(hCec, __func__, qzsim::fmt("%s, %u", hx(hCec).c_str(), enDstAddr), [&] {
        if (enDstAddr > 15 || !peResErrCode) return QZ_ERR_INVALID_PARAMETER;
        if (!st().enabled) return QZ_ERR_FAILED;  // a disabled controller sends nothing
        // A poll has the same address as sender and destination, 0x44 for address 4. The frame is
        // built for the trace only; the result comes from the peer list.
        Frame f{static_cast<uint8_t>((enDstAddr << 4) | enDstAddr)};
        // A busy bus is reported through *peResErrCode while the call itself returns QZ_OK, as in
        // SendTxMsg.
        if (st().busy) {
            *peResErrCode = QZ_CEC_TX_STATUS_BUSY;
            note("poll_busy", f);
        } else {
            *peResErrCode = peer_at(static_cast<uint8_t>(enDstAddr)) ? QZ_CEC_TX_STATUS_ACK : QZ_CEC_TX_STATUS_NACK;
            note(*peResErrCode == QZ_CEC_TX_STATUS_ACK ? "poll_taken" : "poll_free", f);
        }
        return QZ_OK;
    });
}

QZ_RESULT QZ_CEC_SendTxMsg(QZ_HANDLE hCec, const QZ_CEC_MsgInfo_t* pstTxMsgInfo, QZ_U32* peResErrCode) {
    return with(hCec, __func__, hx(hCec), [&] {
        if (!pstTxMsgInfo || !peResErrCode || pstTxMsgInfo->u8MsgLen > 16 || pstTxMsgInfo->enHeader > 15 ||
            pstTxMsgInfo->enOpcode > 255)
            return QZ_ERR_INVALID_PARAMETER;
        if (!st().enabled) return QZ_ERR_FAILED;
        uint8_t dst = static_cast<uint8_t>(pstTxMsgInfo->enHeader);
        Frame f{static_cast<uint8_t>((st().own << 4) | dst), static_cast<uint8_t>(pstTxMsgInfo->enOpcode)};
        uint8_t len = pstTxMsgInfo->u8MsgLen;
        // The length counts header and opcode, so 4 means two operands. Lengths 0 and 1, too small
        // for that, are taken as the operand count itself. With the limit of 16 checked above, at
        // most 14 operands are copied.
        size_t operands = len >= 2 ? len - 2u : len;
        f.insert(f.end(), pstTxMsgInfo->au8Operand, pstTxMsgInfo->au8Operand + operands);
        if (st().busy) {
            *peResErrCode = QZ_CEC_TX_STATUS_BUSY;
            note("tx_busy", f);
            return QZ_OK;
        }
        note("tx", f);
        // A broadcast looks up no peer: it counts as acknowledged and draws no answers.
        const Peer* p = dst == 15 ? nullptr : peer_at(dst);
        *peResErrCode = (dst == 15 || p) ? QZ_CEC_TX_STATUS_ACK : QZ_CEC_TX_STATUS_NACK;
        if (p) {
            // Answers come through the queue, not within this call: sent at 1000 with a delay of
            // 20, the reply is due at 1020. Any further one would follow a millisecond later.
            uint64_t due = qzsim::now_ms() + st().answer_delay_ms;
            for (auto& a : answer(*p, f)) schedule_locked(due++, std::move(a));
        }
        return QZ_OK;
    });
}

// Checks the received frame at the read index, not a sent one. Type 0 wants a broadcast, 1 a
// directed frame, 2 takes either; u8Len is the whole frame, so 5F 84 10 00 05 passes with type 0
// and length 5.
QZ_RESULT QZ_CEC_CheckTxFrame(QZ_HANDLE hCec, QZ_U32 enMsgType, QZ_U8 u8Len) {
    return with(hCec, __func__, qzsim::fmt("%s, %u, %u", hx(hCec).c_str(), enMsgType, u8Len), [&] {
        if (enMsgType > 2 || st().read_idx >= st().ring.size()) return QZ_ERR_INVALID_PARAMETER;
        const Frame& f = st().ring[st().read_idx];
        if (f.empty() || f.size() != u8Len) return QZ_ERR_FAILED;
        bool broadcast = (f[0] & 15) == 15;
        if (enMsgType == 0 && !broadcast) return QZ_ERR_FAILED;
        if (enMsgType == 1 && broadcast) return QZ_ERR_FAILED;
        return QZ_OK;
    });
}

QZ_RESULT QZ_CEC_GetRxMsgCnt(QZ_HANDLE hCec, QZ_U8* pu8MsgCnt) {
    // Brings the ring up to date even if the worker has not woken yet. It must stay outside the
    // body below, since deliver_due takes the lock.
    deliver_due();
    return with(hCec, __func__, hx(hCec), [&] {
        if (!pu8MsgCnt) return QZ_ERR_INVALID_PARAMETER;
        *pu8MsgCnt = static_cast<QZ_U8>(st().pending);
        st().arrived_since_get = 0;
        return QZ_OK;
    });
}

// The caller writes back the count it read less what it consumed. If it read 2, one more frame
// arrived, and it now sets 1, the result is 1 + 1 = 2 and the newcomer is kept.
QZ_RESULT QZ_CEC_SetRxMsgCnt(QZ_HANDLE hCec, QZ_U8 u8MsgCnt) {
    return with(hCec, __func__, qzsim::fmt("%s, %u", hx(hCec).c_str(), u8MsgCnt), [&] {
        // Frames that came in after the caller last read the count are not its to drop.
        st().pending = std::min<uint32_t>(u8MsgCnt + st().arrived_since_get, static_cast<uint32_t>(st().ring.size()));
        // The arrivals are now part of the count; left standing, the next call would add them
        // again.
        st().arrived_since_get = 0;
        return QZ_OK;
    });
}

// Reading consumes nothing: the caller moves on with SetRxFifoIdx and SetRxMsgCnt. A slot keeps
// its frame until the receiver writes over it.
QZ_RESULT QZ_CEC_GetRxMsgInfo(QZ_HANDLE hCec, QZ_CEC_MsgInfo_t* pstRxMsgInfo) {
    return with(hCec, __func__, hx(hCec), [&] {
        if (!pstRxMsgInfo || st().read_idx >= st().ring.size()) return QZ_ERR_INVALID_PARAMETER;
        const Frame& f = st().ring[st().read_idx];
        std::memset(pstRxMsgInfo, 0, sizeof *pstRxMsgInfo);
        // A slot never written gives an all-zero record and QZ_OK, so length 0 is the sign of no
        // frame.
        if (f.empty()) return QZ_OK;
        // On reception this field holds the sender's address, whereas SendTxMsg reads the
        // destination from it.
        pstRxMsgInfo->enHeader = f[0] >> 4;
        pstRxMsgInfo->enOpcode = f.size() > 1 ? f[1] : 0;
        for (size_t i = 2; i < f.size() && i - 2 < 16; ++i) pstRxMsgInfo->au8Operand[i - 2] = f[i];
        pstRxMsgInfo->u8MsgLen = static_cast<QZ_U8>(f.size());
        return QZ_OK;
    });
}

QZ_RESULT QZ_CEC_GetRxFifoIdx(QZ_HANDLE hCec, QZ_U8* pu8FifoIdx) {
    return with(hCec, __func__, hx(hCec), [&] {
        if (!pu8FifoIdx) return QZ_ERR_INVALID_PARAMETER;
        *pu8FifoIdx = st().read_idx;
        return QZ_OK;
    });
}

QZ_RESULT QZ_CEC_SetRxFifoIdx(QZ_HANDLE hCec, QZ_U8 u8FifoIdx) {
    return with(hCec, __func__, qzsim::fmt("%s, %u", hx(hCec).c_str(), u8FifoIdx), [&] {
        // Stored without a range check: the calls that read the slot test it against the ring
        // size. Wrapping is the caller's job, so in a ring of 4 the index after 3 must be set to
        // 0.
        st().read_idx = u8FifoIdx;
        return QZ_OK;
    });
}

QZ_RESULT QZ_CEC_GetRxFifoCnt(QZ_HANDLE hCec, QZ_U8* pu8FifoCnt) {
    return with(hCec, __func__, hx(hCec), [&] {
        if (!pu8FifoCnt) return QZ_ERR_INVALID_PARAMETER;
        *pu8FifoCnt = static_cast<QZ_U8>(st().ring.size());
        return QZ_OK;
    });
}

// Raw access to any slot, independent of the read index. Byte 0 is the header and byte 1 the
// opcode; an index past the frame's end is an invalid parameter.
QZ_RESULT QZ_CEC_GetRxData(QZ_HANDLE hCec, QZ_U8 u8FifoIdx, QZ_U8 u8Idx, QZ_U8* pu8Data) {
    return with(hCec, __func__, qzsim::fmt("%s, %u, %u", hx(hCec).c_str(), u8FifoIdx, u8Idx), [&] {
        if (!pu8Data || u8FifoIdx >= st().ring.size()) return QZ_ERR_INVALID_PARAMETER;
        const Frame& f = st().ring[u8FifoIdx];
        if (u8Idx >= f.size()) return QZ_ERR_INVALID_PARAMETER;
        *pu8Data = f[u8Idx];
        return QZ_OK;
    });
}

QZ_RESULT QZ_CEC_SetArcControl(QZ_HANDLE hCec, QZ_U8 bEnable) {
    return with(hCec, __func__, qzsim::fmt("%s, %u", hx(hCec).c_str(), bEnable), [&] {
        // Only remembered, for the debug dump to show; no ARC frame goes out on the bus.
        st().arc = bEnable ? 1 : 0;
        return QZ_OK;
    });
}

QZ_RESULT QZ_CEC_SetWakeUpConfig(QZ_HANDLE hCec) {
    // Has no effect beyond the handle check and trace arguments passed to with().
    return with(hCec, __func__, hx(hCec), [] { return QZ_OK; });
}

}  // extern "C"
