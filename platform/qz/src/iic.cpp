// Model of the IIC buses: one object per group id. The slaves are the board's IIC devices
// ("iic"/"devices"), each a register map: "addr_bytes" (1 to 3) address bytes, most
// significant first, "size" registers reading "fill" until written, "registers" preset, and
// "read_only" refusing writes. A transfer starts at its address and auto-increments, never
// past the end. The contents outlive DeInit and Init (they belong to the board, not to the
// driver); another device folder or description starts them again. A slave the board does not have never
// answers.
#include "qz_iic.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "basic_module.h"

namespace {

using qzsim::Module;

// `group` is set before the object enters the table and not changed later. `speed` is atomic
// because SetSpeed writes it and dump reads it without the model's lock.
struct Bus {
    uint32_t group = 0;
    std::atomic<uint32_t> speed{0};
};

using Bytes = std::vector<uint8_t>;

// Holds only the registers that were preset or written, so a large device costs little memory.
// `size` is the limit that both loading and transfers keep to.
struct Slave {
    uint32_t addr_bytes = 3;
    uint32_t size = 0;
    uint8_t fill = 0xFF;
    bool read_only = false;
    std::map<uint32_t, uint8_t> written;  // sparse: the rest reads `fill`
};

// mu guards the slaves, `loaded_from` and `software`. The handle table is used without it.
struct Iic {
    qzmodel::BasicModule basic{Module::IIC, sizeof(QZ_IIC_InitParams_t)};
    qzsim::ObjectTable<Bus> table{Module::IIC, QZ_IIC_GROUP_COUNT};
    std::mutex mu;
    std::string loaded_from;  // the device folder and description the slaves were read from
    bool software = false;    // init word 0: the software master
    std::map<std::pair<uint32_t, uint16_t>, Slave> slaves;  // (group, slave address)
};

// Created on first use and never destroyed, so the slave contents last as long as the process.
Iic& iic() {
    static auto* i = new Iic;
    return *i;
}

QZ_RESULT traced(const char* function, const std::string& args, QZ_RESULT r) {
    qzsim::trace(Module::IIC, function, args, r);
    return r;
}

// Anything but an array gives an empty list. Elements that are not unsigned numbers up to 255 are
// skipped and the rest close up: [1, 300, 2] gives 1, 2.
Bytes byte_list(const nlohmann::json& j) {
    Bytes out;
    if (!j.is_array()) return out;
    for (const auto& b : j)
        if (b.is_number_unsigned() && b.get<unsigned>() <= 0xFF) out.push_back(b.get<uint8_t>());
    return out;
}

// The first byte is the most significant: 01 02 03 gives 0x010203. An empty list gives 0.
uint32_t address_of(const Bytes& a) {
    uint32_t v = 0;
    for (uint8_t b : a) v = (v << 8) | b;
    return v;
}

// The caller must hold mu. The device folder and the text of the "iic" section together form a
// key; while it is unchanged the function returns early, which is what keeps written registers
// across an Init.
void read_board_locked(Iic& m) {
    const nlohmann::json& b = qzsim::board();
    std::string from = qzsim::device_dir() + "\n" + (b.contains("iic") ? b["iic"].dump() : "");
    if (m.loaded_from == from) return;
    // Stored before the section is examined, so a board without devices is remembered too, with
    // its slave list emptied.
    m.loaded_from = from;
    m.slaves.clear();
    if (!b.contains("iic") || !b["iic"].contains("devices") || !b["iic"]["devices"].is_array()) return;
    for (const auto& d : b["iic"]["devices"]) {
        uint32_t bus = d.value("bus", 0u);
        uint16_t addr = static_cast<uint16_t>(d.value("slave", 0u));
        Slave s;
        s.addr_bytes = std::clamp(d.value("addr_bytes", 3u), 1u, 3u);
        // The size is capped at what the address bytes can reach: 256 for one, 65536 for two,
        // 16777216 for three. The shift is done in 64 bits.
        s.size = std::min<uint64_t>(d.value("size", 256u), 1ull << (8 * s.addr_bytes));
        s.fill = static_cast<uint8_t>(d.value("fill", 255u));
        s.read_only = d.value("read_only", false);
        for (const auto& r : d.value("registers", nlohmann::json::array())) {
            uint32_t at = address_of(byte_list(r.value("addr", nlohmann::json::array())));
            // Data bytes go to consecutive registers and stop at the end of the device. With size
            // 256 and a start of 255, the second byte is dropped. Presets apply to read-only
            // slaves too, since only the write call looks at that flag.
            for (uint8_t v : byte_list(r.value("data", nlohmann::json::array()))) {
                if (at >= s.size) break;
                s.written[at++] = v;
            }
        }
        // A later entry with the same bus and slave address replaces the earlier one.
        m.slaves[{bus, addr}] = std::move(s);
    }
}

// Sets `*r` on every path, so callers may return it whether or not they got a bus. The shared
// pointer keeps the Bus alive for the caller even if another thread closes the handle meanwhile.
std::shared_ptr<Bus> bus_of(QZ_HANDLE h, QZ_RESULT* r) {
    if (!iic().basic.inited()) {
        *r = QZ_ERR_NOT_INITED;
        return nullptr;
    }
    QZ_RESULT err = QZ_OK;
    auto bus = iic().table.lookup(h, &err);
    *r = bus ? QZ_OK : (err == QZ_OK ? QZ_ERR_INVALID_HANDLE : err);
    return bus;
}

// A null pointer is acceptable only where its count is zero.
bool request_ok(const QZ_IIC_Request_t* q) {
    return q && (q->u8AddrCount == 0 || q->pu8Addr) && (q->u16DataLen == 0 || q->pu8Data);
}

// Checks the handle and the request, finds the slave (which must answer) and runs `xfer` on
// it with the start address, under the model's lock.
template <class F>
QZ_RESULT transfer(QZ_HANDLE h, const QZ_IIC_Request_t* q, F&& xfer) {
    QZ_RESULT r;
    auto bus = bus_of(h, &r);
    if (!bus) return r;
    if (!request_ok(q)) return QZ_ERR_INVALID_PARAMETER;
    // Held until `xfer` returns, so transfers from several threads do not interleave and `s` stays
    // valid.
    std::lock_guard<std::mutex> l(iic().mu);
    auto it = iic().slaves.find({bus->group, q->u16SlaveAddr});
    if (it == iic().slaves.end()) return QZ_ERR_FAILED;  // no acknowledge
    Slave& s = it->second;
    // Besides modelling a slave that does not respond to the wrong number of address bytes, this
    // limits the address to three bytes, so it fits in 32 bits.
    if (q->u8AddrCount != s.addr_bytes) return QZ_ERR_FAILED;
    uint32_t at = address_of(Bytes(q->pu8Addr, q->pu8Addr + q->u8AddrCount));
    // The sum is taken in 64 bits so it cannot wrap. With size 256 and start 255, one byte passes
    // (256 is not above 256) and two are refused before anything is moved.
    if (static_cast<uint64_t>(at) + q->u16DataLen > s.size) return QZ_ERR_INVALID_PARAMETER;
    return xfer(s, at);
}

std::string hex(const Bytes& b) {
    std::string s;
    for (size_t i = 0; i < b.size(); ++i) s += qzsim::fmt(i ? " %02x" : "%02x", b[i]);
    return s;
}

// Called for refused requests as well, so it has to cope with a null request and a null address
// pointer.
std::string request_args(QZ_HANDLE h, const QZ_IIC_Request_t* q) {
    if (!q) return qzsim::fmt("0x%08x, NULL", h);
    Bytes addr = q->pu8Addr ? Bytes(q->pu8Addr, q->pu8Addr + q->u8AddrCount) : Bytes{};
    return qzsim::fmt("0x%08x, slave 0x%02x, addr [%s], len %u", h, q->u16SlaveAddr, hex(addr).c_str(),
                      q->u16DataLen);
}

// Open buses are always listed; the slaves and their stored registers only when everything is
// asked for, and under the lock because transfers change them.
void dump(bool all) {
    Iic& m = iic();
    for (uint32_t g = 0; g < QZ_IIC_GROUP_COUNT; ++g) {
        auto bus = m.table.is_open(g) ? m.table.at(g) : nullptr;
        if (bus) m.basic.print_line("group %u: open, references %d, speed %u", g, m.table.refs(g), bus->speed.load());
    }
    if (!all) return;
    std::lock_guard<std::mutex> l(m.mu);
    for (const auto& [key, s] : m.slaves) {
        m.basic.print_line("group %u slave 0x%02x: %u registers, %zu written", key.first, key.second, s.size,
                           s.written.size());
        for (const auto& [at, v] : s.written) m.basic.print_line("  0x%06x: %02x", at, v);
    }
}

}  // namespace

QZ_RESULT QZ_IIC_Init(const QZ_IIC_InitParams_t* pstInitParams) {
    return iic().basic.init(__func__, pstInitParams, [pstInitParams] {
        std::lock_guard<std::mutex> l(iic().mu);
        read_board_locked(iic());
        // The software master is chosen only by a record with a non-zero size and a zero parameter
        // word. A null record or a size of 0 leaves it off.
        iic().software = pstInitParams && pstInitParams->u16SizeofStructure != 0 && pstInitParams->u32Param == 0;
        return QZ_OK;
    });
}

QZ_RESULT QZ_IIC_DeInit(void) {
    // Only the handles go; the slaves are left as they are.
    return iic().basic.deinit(__func__, [] { iic().table.clear(); });
}

QZ_RESULT QZ_IIC_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return iic().basic.set_debug(__func__, eCmd, u32Value, dump);
}

QZ_RESULT QZ_IIC_Open(const QZ_IIC_OpenParams_t* pstOpenParams, QZ_HANDLE* phIic) {
    QZ_RESULT r;
    // Read before the checks because the trace prints it in every case; a null record shows as
    // group 0.
    uint32_t group = pstOpenParams ? pstOpenParams->u32GroupId : 0;
    if (!iic().basic.inited()) {
        r = QZ_ERR_NOT_INITED;
    } else if (!phIic || !pstOpenParams ||  // the record names the bus
               !qzsim::init_record_ok(pstOpenParams, sizeof(QZ_IIC_OpenParams_t)) ||
               group >= QZ_IIC_GROUP_COUNT) {
        r = QZ_ERR_INVALID_PARAMETER;
    } else {
        auto bus = std::make_shared<Bus>();
        bus->group = group;
        r = iic().table.open(group, bus, phIic);
    }
    return traced(__func__, qzsim::fmt("group %u", group), r);
}

QZ_RESULT QZ_IIC_GetHandle(QZ_U32 u32GroupId, QZ_HANDLE* phIic) {
    QZ_RESULT r;
    if (!iic().basic.inited())
        r = QZ_ERR_NOT_INITED;
    else if (!phIic || u32GroupId >= QZ_IIC_GROUP_COUNT)
        r = QZ_ERR_INVALID_PARAMETER;
    else
        r = iic().table.get(u32GroupId, phIic);
    return traced(__func__, qzsim::fmt("%u", u32GroupId), r);
}

QZ_RESULT QZ_IIC_DupHandle(QZ_HANDLE hIic, QZ_BOOL bStrongRef, QZ_HANDLE* phDup) {
    QZ_RESULT r;
    // bus_of has already set `r` to the error when it returns null, so the call is skipped and
    // that error is reported.
    if (bus_of(hIic, &r)) r = phDup ? iic().table.dup(hIic, phDup) : QZ_ERR_INVALID_PARAMETER;
    return traced(__func__, qzsim::fmt("0x%08x, %u", hIic, bStrongRef), r);
}

QZ_RESULT QZ_IIC_Close(QZ_HANDLE hIic) {
    QZ_RESULT r;
    if (bus_of(hIic, &r)) r = iic().table.close(hIic);
    return traced(__func__, qzsim::fmt("0x%08x", hIic), r);
}

QZ_RESULT QZ_IIC_SetSpeed(QZ_HANDLE hIic, QZ_U32 u32Speed) {
    QZ_RESULT r;
    auto bus = bus_of(hIic, &r);
    if (bus) {
        bool software;
        {
            std::lock_guard<std::mutex> l(iic().mu);
            software = iic().software;
        }
        // The unit depends on the master chosen at Init: the software one takes 1 to 400, the
        // other an index from 0 to 5. So 100 is accepted by the first and refused by the second.
        // The stored speed is shown by dump and does not affect transfers.
        if (software ? (u32Speed == 0 || u32Speed > 400) : u32Speed > 5) {
            r = QZ_ERR_INVALID_PARAMETER;
        } else {
            bus->speed = u32Speed;
        }
    }
    return traced(__func__, qzsim::fmt("0x%08x, %u", hIic, u32Speed), r);
}

QZ_RESULT QZ_IIC_Write(QZ_HANDLE hIic, const QZ_IIC_Request_t* pstReq) {
    QZ_RESULT r = transfer(hIic, pstReq, [pstReq](Slave& s, uint32_t at) {
        // Reached only after the address and length checks, so a write past the end of a read-only
        // slave reports QZ_ERR_INVALID_PARAMETER instead.
        if (s.read_only) return QZ_ERR_FAILED;
        for (uint16_t i = 0; i < pstReq->u16DataLen; ++i) s.written[at + i] = pstReq->pu8Data[i];
        return QZ_OK;
    });
    return traced(__func__, request_args(hIic, pstReq), r);
}

QZ_RESULT QZ_IIC_Read(QZ_HANDLE hIic, QZ_IIC_Request_t* pstReq) {
    QZ_RESULT r = transfer(hIic, pstReq, [pstReq](Slave& s, uint32_t at) {
        for (uint16_t i = 0; i < pstReq->u16DataLen; ++i) {
            // Looked up with find, not [], so that reading does not add entries and the count of
            // written registers in dump stays true.
            auto it = s.written.find(at + i);
            pstReq->pu8Data[i] = it == s.written.end() ? s.fill : it->second;
        }
        return QZ_OK;
    });
    return traced(__func__, request_args(hIic, pstReq), r);
}
