// Model of the descrambler: slots (board.json "dsc"/"slots") bound to a demultiplexer path's
// source, each with its connected PIDs, its algorithm and its keys and IVs per parity. It hooks
// the demultiplexer's descrambler: a scrambled packet of a connected PID on the bound source is
// descrambled before filters, decoders and recorders see it.
#include "qz_dsc.h"

#include <bitset>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "basic_module.h"
#include "dmx_feed.h"
#include "model_config.h"
#include "ts.h"
#include "ts_scramble.h"

namespace {

using qzsim::Module;

constexpr uint32_t kMaxSlots = 64;
// The packets of one parity a block cipher takes at a time: with their copies (about 47 KiB)
// they stay in a first-level cache from their ciphering to their routing.
constexpr size_t kBlockGroup = 128;

struct Descrambler {
    uint32_t algo = 0;
    uint32_t path = 0;
    uint8_t source = 0;
    std::set<uint16_t> pids;
    std::bitset<8192> connected;  // the same PIDs, for the packet path
    std::unique_ptr<qzts::PacketCipher> cipher;
    uint32_t param_value = 0;
    QZ_DSC_SystemKey_t system_key{};
};

struct DscModel {
    qzmodel::BasicModule basic{Module::DSC, sizeof(QZ_DSC_InitParams_t)};
    std::mutex mu;  // guards the slots' content; taken inside the demultiplexer's lock
    qzsim::ObjectTable<Descrambler> slots{Module::DSC, kMaxSlots};
    // The open slots in slot order, under mu: the packet path reads this rather than the
    // table, whose every read takes the table's lock.
    std::vector<std::shared_ptr<Descrambler>> open;
    // A slot's share of the packets in hand, under mu.
    std::vector<const uint8_t*> share_in;
    std::vector<uint8_t*> share_out;
    std::vector<size_t> where;
    std::unique_ptr<bool[]> share_done;
};

DscModel& dsc() {
    static auto* m = new DscModel;  // immortal: the demultiplexer's threads call into it
    return *m;
}

// Under mu, after a slot opened or ended.
void reindex() {
    auto& m = dsc();
    m.open.clear();
    for (uint32_t i = 0; i < kMaxSlots; ++i)
        if (auto d = m.slots.at(i)) m.open.push_back(std::move(d));
}

uint32_t slot_count() {
    uint32_t n = qzmodel::cfg_u32("/dsc/slots", 8);
    return n == 0 ? 1 : (n > kMaxSlots ? kMaxSlots : n);
}

// Runs on the demultiplexer's feeding thread, with its lock held, for packets that arrived
// together. A packet goes to the first slot of its source and PID that holds the key of its
// parity; each slot ciphers its share as one batch.
// Returns the packets of one parity it wants together next: for CSA all that come (the
// bitslice cipher's batches fill up), for the block ciphers kBlockGroup.
size_t descramble(uint8_t source, const uint8_t* const* in, uint8_t* const* out, bool* done, size_t n) {
    auto& m = dsc();
    if (!m.basic.inited()) return 0;
    std::lock_guard<std::mutex> g(m.mu);
    size_t want = kBlockGroup;
    for (const auto& d : m.open)
        if (d->source == source && d->cipher->cipher() == qzts::Cipher::Csa) want = 0;
    if (m.share_in.size() < n) {
        m.share_in.resize(n);
        m.share_out.resize(n);
        m.where.resize(n);
        m.share_done.reset(new bool[n]);
    }
    size_t remaining = n;
    for (size_t i = 0; i < m.open.size() && remaining; ++i) {
        Descrambler* d = m.open[i].get();
        if (d->source != source || d->pids.empty()) continue;
        // The common case, one slot taking every packet, is found without a copy of the lists.
        size_t s = 0;
        for (size_t k = 0; k < n; ++k) s += !done[k] && d->connected[qzts::pid(in[k])];
        if (!s) continue;
        if (s == n) {
            remaining -= d->cipher->descramble(in, out, n, done);
            continue;
        }
        s = 0;
        for (size_t k = 0; k < n; ++k)
            if (!done[k] && d->connected[qzts::pid(in[k])]) {
                m.share_in[s] = in[k];
                m.share_out[s] = out[k];
                m.where[s++] = k;
            }
        d->cipher->descramble(m.share_in.data(), m.share_out.data(), s, m.share_done.get());
        for (size_t j = 0; j < s; ++j)
            if (m.share_done[j]) {
                done[m.where[j]] = true;
                --remaining;
            }
    }
    return want;
}

// The demultiplexer's hook is (re)installed whenever the module comes up.
void hook() {
    if (!dsc().basic.inited()) qzsim::dmx::set_batch_descrambler(descramble);
}

#define TRACE(fn, args, r) \
    do { if (qzsim::trace_enabled()) qzsim::trace(Module::DSC, fn, args, r); } while (0)

// Runs `fn` on the descrambler of `h` under the model's lock.
template <class F>
QZ_RESULT on_slot(const char* fn, QZ_HANDLE h, const std::string& args, F&& f) {
    QZ_RESULT r = QZ_OK;
    if (!dsc().basic.inited()) {
        r = QZ_ERR_NOT_INITED;
    } else {
        auto d = dsc().slots.lookup(h, &r);
        if (d) {
            std::lock_guard<std::mutex> g(dsc().mu);
            r = f(*d);
        }
    }
    TRACE(fn, qzsim::fmt("0x%x, ", h) + args, r);
    return r;
}

void dump(bool all) {
    auto& m = dsc();
    std::lock_guard<std::mutex> g(m.mu);
    for (uint32_t i = 0; i < slot_count(); ++i) {
        auto d = m.slots.at(i);
        if (!d) {
            if (all) m.basic.print_line("slot %u: free", i);
            continue;
        }
        std::string pids;
        for (uint16_t p : d->pids) pids += qzsim::fmt(" 0x%x", p);
        m.basic.print_line("slot %u: algorithm %u, path 0x%x, keys even %s odd %s, PIDs:%s", i, d->algo, d->path,
                           d->cipher->has_key(0) ? "set" : "none", d->cipher->has_key(1) ? "set" : "none",
                           pids.empty() ? " none" : pids.c_str());
    }
}

}  // namespace

extern "C" {

QZ_RESULT QZ_DSC_Init(const QZ_DSC_InitParams_t* pstInitParams) {
    hook();
    return dsc().basic.init(__func__, pstInitParams);
}

QZ_RESULT QZ_DSC_DeInit(void) {
    return dsc().basic.deinit(__func__, [] {
        std::lock_guard<std::mutex> g(dsc().mu);
        dsc().slots.clear();
        dsc().open.clear();
    });
}

QZ_RESULT QZ_DSC_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return dsc().basic.set_debug(__func__, eCmd, u32Value, dump);
}

QZ_RESULT QZ_DSC_Open(const QZ_DSC_OpenParams_t* p, QZ_HANDLE* out) {
    QZ_RESULT r = QZ_OK;
    qzts::Cipher c{};
    if (!dsc().basic.inited()) r = QZ_ERR_NOT_INITED;
    else if (!p || !out || (p->u16SizeofStructure != 0 && p->u16SizeofStructure != sizeof *p)) r = QZ_ERR_INVALID_PARAMETER;
    else if (!qzts::cipher_of(p->eDscAlgo, &c)) r = QZ_ERR_NOT_SUPPORT;
    if (r == QZ_OK) {
        auto d = std::make_shared<Descrambler>();
        d->algo = p->eDscAlgo;
        d->path = p->u32DmxPath;
        d->source = static_cast<uint8_t>(p->u32DmxPath >> 16);
        d->cipher = std::make_unique<qzts::PacketCipher>(c);
        std::lock_guard<std::mutex> g(dsc().mu);
        uint32_t n = slot_count(), i = 0;
        while (i < n && dsc().slots.is_open(i)) ++i;
        r = i < n ? dsc().slots.open(i, std::move(d), out) : QZ_ERR_BUSY;
        reindex();
    }
    TRACE(__func__, p ? qzsim::fmt("algo %u, path 0x%x", p->eDscAlgo, p->u32DmxPath) : "null", r);
    return r;
}

QZ_RESULT QZ_DSC_Close(QZ_HANDLE h) {
    QZ_RESULT r;
    if (!dsc().basic.inited()) {
        r = QZ_ERR_NOT_INITED;
    } else {
        std::shared_ptr<Descrambler> last;
        {
            std::lock_guard<std::mutex> g(dsc().mu);
            r = dsc().slots.close(h, &last);
            reindex();
        }
    }
    TRACE(__func__, qzsim::fmt("0x%x", h), r);
    return r;
}

QZ_RESULT QZ_DSC_DupHandle(QZ_HANDLE h, QZ_BOOL strong, QZ_HANDLE* out) {
    QZ_RESULT r;
    if (!dsc().basic.inited()) r = QZ_ERR_NOT_INITED;
    else if (!out) r = QZ_ERR_INVALID_PARAMETER;
    else r = dsc().slots.dup(h, out);
    TRACE(__func__, qzsim::fmt("0x%x, %u", h, strong), r);
    return r;
}

QZ_RESULT QZ_DSC_Connect(QZ_HANDLE h, const QZ_DSC_ConnectParams_t* p) {
    if (!p) return QZ_ERR_INVALID_PARAMETER;
    uint16_t pid = p->u16Pid;
    return on_slot(__func__, h, qzsim::fmt("pid 0x%x", pid), [pid](Descrambler& d) {
        if (pid >= 0x1FFF) return QZ_ERR_INVALID_PARAMETER;
        d.pids.insert(pid);
        d.connected.set(pid);
        return QZ_OK;
    });
}

QZ_RESULT QZ_DSC_Disconnect(QZ_HANDLE h, const QZ_DSC_ConnectParams_t* p) {
    if (!p) return QZ_ERR_INVALID_PARAMETER;
    uint16_t pid = p->u16Pid;
    return on_slot(__func__, h, qzsim::fmt("pid 0x%x", pid),
                   [pid](Descrambler& d) {
                       if (!d.pids.erase(pid)) return QZ_ERR_INVALID_PARAMETER;
                       d.connected.reset(pid);
                       return QZ_OK;
                   });
}

// The trace shows the parity and the length, never the key itself.
QZ_RESULT QZ_DSC_SetKey(QZ_HANDLE h, const QZ_DSC_KeyInfo_t* k) {
    if (!k) return QZ_ERR_INVALID_PARAMETER;
    return on_slot(__func__, h, qzsim::fmt("parity %u, len %u", k->eParity, k->u32KeyLen), [k](Descrambler& d) {
        if (k->eParity > 1 || k->u32KeyLen > sizeof k->au8Key) return QZ_ERR_INVALID_PARAMETER;
        return d.cipher->set_key(static_cast<int>(k->eParity), k->au8Key, k->u32KeyLen) ? QZ_OK
                                                                                         : QZ_ERR_INVALID_PARAMETER;
    });
}

QZ_RESULT QZ_DSC_SetIv(QZ_HANDLE h, const QZ_DSC_KeyInfo_t* k) {
    if (!k) return QZ_ERR_INVALID_PARAMETER;
    return on_slot(__func__, h, qzsim::fmt("parity %u, len %u", k->eParity, k->u32KeyLen), [k](Descrambler& d) {
        if (k->eParity > 1 || k->u32KeyLen > sizeof k->au8Key) return QZ_ERR_INVALID_PARAMETER;
        if (!qzts::uses_iv(d.cipher->cipher())) return QZ_ERR_NOT_SUPPORT;
        return d.cipher->set_iv(static_cast<int>(k->eParity), k->au8Key, k->u32KeyLen) ? QZ_OK
                                                                                        : QZ_ERR_INVALID_PARAMETER;
    });
}

QZ_RESULT QZ_DSC_SetAttr(QZ_HANDLE h, QZ_U32 type, QZ_VIRT param) {
    return on_slot(__func__, h, qzsim::fmt("type %u", type), [type, param](Descrambler& d) {
        if (type == E_QZ_DSC_PARAM_VALUE) {
            d.param_value = static_cast<uint32_t>(param);
            return QZ_OK;
        }
        if (type != E_QZ_DSC_PARAM_SYSTEM_KEY || !param) return QZ_ERR_INVALID_PARAMETER;
        const auto* k = reinterpret_cast<const QZ_DSC_SystemKey_t*>(param);
        if (k->u32KeyLen > sizeof k->au8Key) return QZ_ERR_INVALID_PARAMETER;
        d.system_key = *k;
        return QZ_OK;
    });
}

}  // extern "C"
