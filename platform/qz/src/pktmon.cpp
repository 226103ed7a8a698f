// Model of the packet monitor: each kind's monitor is a packet filter of the demultiplexer
// model on live input 1 for its PID, counting what arrives; a worker prints each monitor's
// report once a second, and a last one when it is destroyed.
#include "qz_pktmon.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

#include "qz_dmx.h"
#include "qzsim/qzsim.h"
#include "ts.h"

namespace {

using qzsim::Module;
constexpr QZ_U32 kLivePath = 0x101000;
const char* const kKinds[] = {"video", "audio", "packet"};

// The filter holds only a raw pointer to this object, so a Monitor must outlive its filter: the
// filter is closed before the last shared_ptr goes.
struct Monitor {
    QZ_U32 kind = 0;
    QZ_U16 pid = 0;
    QZ_U8 flags = 0, value = 0;
    QZ_HANDLE filter = QZ_INVALID_HANDLE;
    // Written by the demultiplexer's callback thread, read by the reporter.
    std::atomic<uint64_t> packets{0}, cc_errors{0}, scrambled{0}, pes{0}, last_pts{0};
    // Set after last_pts is stored, so a reporter that sees true reads a real time stamp.
    std::atomic<bool> have_pts{false};
    int last_cc = -1;  // callback thread only
};

struct PktmonModel {
    // Guards the monitors array only; the counters and level are atomics and are read without it.
    std::mutex mu;
    std::array<std::shared_ptr<Monitor>, 3> monitors;
    std::atomic<uint32_t> level{1};
    qzsim::Worker reporter;
};

PktmonModel& model() {
    static auto* m = new PktmonModel;  // immortal, as every model
    return *m;
}

// Reads the 33-bit PTS from a PES header that starts in this packet. It needs 14 header bytes
// within the packet, the start code 00 00 01 and the PTS flag, else it returns false and leaves
// *pts alone. The marker bits are masked or shifted out: bytes 21 00 05 BF 21 give 0 + 0 + 65536 +
// 24448 + 16 = 90000, one second at 90 kHz.
bool pes_pts(const uint8_t* p, uint64_t* pts) {
    size_t off = qzts::payload_offset(p);
    if (!off || off + 14 > qzts::kPacket) return false;
    const uint8_t* e = p + off;
    if (e[0] != 0 || e[1] != 0 || e[2] != 1 || !(e[7] & 0x80)) return false;
    *pts = (static_cast<uint64_t>(e[9] & 0x0E) << 29) | (static_cast<uint64_t>(e[10]) << 22) |
           (static_cast<uint64_t>(e[11] & 0xFE) << 14) | (static_cast<uint64_t>(e[12]) << 7) | (e[13] >> 1);
    return true;
}

void on_packet(QZ_DMX_CallbackParams_t* cb) {
    auto* m = static_cast<Monitor*>(cb->pUserParam);
    if (!cb->pu8Data || cb->u32Length < qzts::kPacket) return;
    const uint8_t* p = cb->pu8Data;
    m->packets++;
    if (qzts::scrambling(p) != 0) m->scrambled++;
    // The continuity counter advances only on packets with payload, so others must not touch
    // last_cc.
    if (qzts::has_payload(p)) {
        int cc = qzts::cc(p);
        // The adaptation field's length must be above 0 before its flags byte p[5] means anything.
        bool discontinuity = (qzts::afc(p) & 2) && p[4] > 0 && (p[5] & 0x80);
        // After 15 both 0 (the wrap) and 15 (a repeated packet) pass. 5 after 3 is one error, and
        // so is any longer gap. The first packet has nothing to compare with.
        if (m->last_cc >= 0 && !discontinuity && cc != ((m->last_cc + 1) & 0x0F) && cc != m->last_cc) m->cc_errors++;
        m->last_cc = cc;
        if (qzts::pusi(p)) {
            m->pes++;
            uint64_t pts;
            // A scrambled payload still counts as a PES start, but its header cannot be read.
            if (qzts::scrambling(p) == 0 && pes_pts(p, &pts)) {
                m->last_pts = pts;
                m->have_pts = true;
            }
        }
    }
}

void report(const Monitor& m, const char* when) {
    std::printf("[PKTMON] %s%s(pid = 0x%x): packets %llu, cc errors %llu, scrambled %llu", when, kKinds[m.kind], m.pid,
                static_cast<unsigned long long>(m.packets.load()), static_cast<unsigned long long>(m.cc_errors.load()),
                static_cast<unsigned long long>(m.scrambled.load()));
    if (m.flags & QZ_PKTMON_FLAG_PES) std::printf(", pes %llu", static_cast<unsigned long long>(m.pes.load()));
    if ((m.flags & QZ_PKTMON_FLAG_PTS) && m.kind != E_QZ_PKTMON_KIND_PACKET) {
        if (m.have_pts) std::printf(", last pts %llu", static_cast<unsigned long long>(m.last_pts.load()));
        else std::printf(", last pts none");
    }
    std::printf("\n");
    std::fflush(stdout);
}

void start_reporter() {
    auto& m = model();
    if (m.reporter.running()) return;
    m.reporter.start("PKTMON report", [](qzsim::Worker& w) {
        while (w.wait_for(1000)) {
            std::array<std::shared_ptr<Monitor>, 3> now;
            {
                // Copying the pointers keeps each monitor alive through this pass, and printing
                // does not hold up Create or Destroy.
                std::lock_guard<std::mutex> g(model().mu);
                now = model().monitors;
            }
            if (model().level == 0) continue;
            for (const auto& mon : now)
                if (mon) report(*mon, "");
        }
    });
}

// Stops a monitor's filter (no callback runs after the close) and prints its last report.
void finish(const std::shared_ptr<Monitor>& m) {
    if (!m) return;
    // Closing first makes the counts final before they are printed; the DeInit pairs with the Init
    // in Create.
    QZ_DMX_Close(m->filter);
    QZ_DMX_DeInit();
    if (model().level != 0) report(*m, "last report, ");
}

// The arguments are formatted only while tracing is on.
#define TRACE(fn, args, r) \
    do { if (qzsim::trace_enabled()) qzsim::trace(Module::PKTMON, fn, args, r); } while (0)

}  // namespace

extern "C" {

// The new monitor is running before it replaces one of the same kind, so a failed call leaves the
// old one counting.
QZ_RESULT QZ_PKTMON_Create(QZ_U32 eKind, QZ_U16 u16Pid, QZ_U8 u8Flags, QZ_U8 u8Value) {
    QZ_RESULT r = QZ_OK;
    if (eKind > E_QZ_PKTMON_KIND_PACKET || u16Pid > 0x1FFF) r = QZ_ERR_INVALID_PARAMETER;
    auto m = std::make_shared<Monitor>();
    if (r == QZ_OK) {
        m->kind = eKind;
        m->pid = u16Pid;
        m->flags = u8Flags;
        m->value = u8Value;
        QZ_DMX_InitParams_t ip{};
        ip.u16Size = sizeof ip;
        r = QZ_DMX_Init(&ip);
    }
    if (r == QZ_OK) {
        QZ_DMX_OpenParams_t op{};
        op.u16Size = sizeof op;
        op.u32Path = kLivePath;
        op.eFilterType = E_QZ_DMX_FILTER_TYPE_PACKET;
        op.pfnCallback = on_packet;
        op.pUserParam = m.get();
        op.u32BufferSize = 65536;
        r = QZ_DMX_Open(&op, &m->filter);
        // The PID is set before the start, and the first failure is the code returned.
        if (r == QZ_OK && (r = QZ_DMX_SetPid(m->filter, u16Pid)) == QZ_OK) r = QZ_DMX_Start(m->filter);
        if (r != QZ_OK) {
            if (m->filter != QZ_INVALID_HANDLE) QZ_DMX_Close(m->filter);
            QZ_DMX_DeInit();
        }
    }
    if (r == QZ_OK) {
        std::shared_ptr<Monitor> old;
        {
            std::lock_guard<std::mutex> g(model().mu);
            old = model().monitors[eKind];
            model().monitors[eKind] = m;
        }
        // Done outside the lock, since closing the filter may wait for a running callback.
        finish(old);
        start_reporter();
    }
    TRACE("QZ_PKTMON_Create", qzsim::fmt("%u, 0x%x, 0x%x, %u", eKind, u16Pid, u8Flags, u8Value), r);
    return r;
}

QZ_RESULT QZ_PKTMON_Destroy(QZ_U32 eKind) {
    QZ_RESULT r = eKind > E_QZ_PKTMON_KIND_PACKET ? QZ_ERR_INVALID_PARAMETER : QZ_OK;
    std::shared_ptr<Monitor> old;
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> g(model().mu);
        // The swap empties the slot, so a second Destroy of the same kind fails.
        old.swap(model().monitors[eKind]);
    }
    if (r == QZ_OK && !old) r = QZ_ERR_FAILED;  // nothing to destroy
    finish(old);
    TRACE("QZ_PKTMON_Destroy", qzsim::fmt("%u", eKind), r);
    return r;
}

QZ_RESULT QZ_PKTMON_SetDebugLevel(QZ_U32 eLevel) {
    QZ_RESULT r = eLevel > QZ_DBG_LEVEL_ALL ? QZ_ERR_INVALID_PARAMETER : QZ_OK;
    // Level 0 silences the reports while counting goes on; every other level prints the same.
    if (r == QZ_OK) model().level = eLevel;
    TRACE("QZ_PKTMON_SetDebugLevel", qzsim::fmt("%u", eLevel), r);
    return r;
}

}  // extern "C"
