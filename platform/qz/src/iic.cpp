// Model of the IIC buses: one object per group id. The slaves are the board's IIC devices
// ("iic": {"devices": [{"bus", "slave", "registers": [{"addr": [..], "data": [..]}]}]}),
// read at the first Init. A write is kept per bus, slave and register address while the
// module is up and a read answers it, else the board's register contents, else zeros.
// A slave the board does not have never answers.
#include "qz_iic.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

#include "basic_module.h"

namespace {

using qzsim::Module;

struct Bus {
    uint32_t group = 0;
    std::atomic<uint32_t> speed{0};
};

using Bytes = std::vector<uint8_t>;
using RegKey = std::tuple<uint32_t, uint16_t, Bytes>;  // group, slave, register address

struct Iic {
    qzmodel::BasicModule basic{Module::IIC, sizeof(QZ_IIC_InitParams_t)};
    qzsim::ObjectTable<Bus> table{Module::IIC, QZ_IIC_GROUP_COUNT};
    std::mutex mu;
    std::set<std::pair<uint32_t, uint16_t>> slaves;
    std::map<RegKey, Bytes> registers;
};

Iic& iic() {
    static auto* i = new Iic;
    return *i;
}

QZ_RESULT traced(const char* function, const std::string& args, QZ_RESULT r) {
    qzsim::trace(Module::IIC, function, args, r);
    return r;
}

Bytes byte_list(const nlohmann::json& j) {
    Bytes out;
    if (!j.is_array()) return out;
    for (const auto& b : j)
        if (b.is_number_unsigned() && b.get<unsigned>() <= 0xFF) out.push_back(b.get<uint8_t>());
    return out;
}

void read_board_locked(Iic& m) {
    m.slaves.clear();
    m.registers.clear();
    const nlohmann::json& b = qzsim::board();
    if (!b.contains("iic") || !b["iic"].contains("devices") || !b["iic"]["devices"].is_array()) return;
    for (const auto& d : b["iic"]["devices"]) {
        if (!d.contains("bus") || !d.contains("slave")) continue;
        if (!d["bus"].is_number_unsigned() || !d["slave"].is_number_unsigned()) continue;
        uint32_t bus = d["bus"].get<uint32_t>();
        uint16_t slave = static_cast<uint16_t>(d["slave"].get<uint32_t>());
        m.slaves.insert({bus, slave});
        if (!d.contains("registers") || !d["registers"].is_array()) continue;
        for (const auto& r : d["registers"])
            if (r.contains("addr") && r.contains("data"))
                m.registers[RegKey{bus, slave, byte_list(r["addr"])}] = byte_list(r["data"]);
    }
}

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

bool request_ok(const QZ_IIC_Request_t* q) {
    return q && (q->u8AddrCount == 0 || q->pu8Addr) && (q->u16DataLen == 0 || q->pu8Data);
}

// Checks the handle, the request and that the slave answers; gives the register key.
QZ_RESULT start_transfer(QZ_HANDLE h, const QZ_IIC_Request_t* q, RegKey* key) {
    QZ_RESULT r;
    auto bus = bus_of(h, &r);
    if (!bus) return r;
    if (!request_ok(q)) return QZ_ERR_INVALID_PARAMETER;
    Bytes addr(q->pu8Addr, q->pu8Addr + q->u8AddrCount);
    *key = RegKey{bus->group, q->u16SlaveAddr, std::move(addr)};
    std::lock_guard<std::mutex> l(iic().mu);
    return iic().slaves.count({bus->group, q->u16SlaveAddr}) ? QZ_OK : QZ_ERR_FAILED;
}

std::string hex(const Bytes& b) {
    std::string s;
    for (size_t i = 0; i < b.size(); ++i) s += qzsim::fmt(i ? " %02x" : "%02x", b[i]);
    return s;
}

std::string request_args(QZ_HANDLE h, const QZ_IIC_Request_t* q) {
    if (!q) return qzsim::fmt("0x%08x, NULL", h);
    Bytes addr = q->pu8Addr ? Bytes(q->pu8Addr, q->pu8Addr + q->u8AddrCount) : Bytes{};
    return qzsim::fmt("0x%08x, slave 0x%02x, addr [%s], len %u", h, q->u16SlaveAddr, hex(addr).c_str(),
                      q->u16DataLen);
}

void dump(bool all) {
    Iic& m = iic();
    for (uint32_t g = 0; g < QZ_IIC_GROUP_COUNT; ++g) {
        auto bus = m.table.is_open(g) ? m.table.at(g) : nullptr;
        if (bus) m.basic.print_line("group %u: open, references %d, speed %u", g, m.table.refs(g), bus->speed.load());
    }
    if (!all) return;
    std::lock_guard<std::mutex> l(m.mu);
    for (const auto& [key, data] : m.registers)
        m.basic.print_line("group %u slave 0x%02x [%s]: %s", std::get<0>(key), std::get<1>(key),
                           hex(std::get<2>(key)).c_str(), hex(data).c_str());
}

}  // namespace

QZ_RESULT QZ_IIC_Init(const QZ_IIC_InitParams_t* pstInitParams) {
    return iic().basic.init(__func__, pstInitParams, [] {
        std::lock_guard<std::mutex> l(iic().mu);
        read_board_locked(iic());
        return QZ_OK;
    });
}

QZ_RESULT QZ_IIC_DeInit(void) {
    return iic().basic.deinit(__func__, [] { iic().table.clear(); });
}

QZ_RESULT QZ_IIC_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return iic().basic.set_debug(__func__, eCmd, u32Value, dump);
}

QZ_RESULT QZ_IIC_Open(const QZ_IIC_OpenParams_t* pstOpenParams, QZ_HANDLE* phIic) {
    QZ_RESULT r;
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
        if (u32Speed > 5) {
            r = QZ_ERR_INVALID_PARAMETER;
        } else {
            bus->speed = u32Speed;
        }
    }
    return traced(__func__, qzsim::fmt("0x%08x, %u", hIic, u32Speed), r);
}

QZ_RESULT QZ_IIC_Write(QZ_HANDLE hIic, const QZ_IIC_Request_t* pstReq) {
    RegKey key;
    QZ_RESULT r = start_transfer(hIic, pstReq, &key);
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> l(iic().mu);
        iic().registers[key] = Bytes(pstReq->pu8Data, pstReq->pu8Data + pstReq->u16DataLen);
    }
    return traced(__func__, request_args(hIic, pstReq), r);
}

QZ_RESULT QZ_IIC_Read(QZ_HANDLE hIic, QZ_IIC_Request_t* pstReq) {
    RegKey key;
    QZ_RESULT r = start_transfer(hIic, pstReq, &key);
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> l(iic().mu);
        auto it = iic().registers.find(key);
        for (uint16_t i = 0; i < pstReq->u16DataLen; ++i)
            pstReq->pu8Data[i] = (it != iic().registers.end() && i < it->second.size()) ? it->second[i] : 0;
    }
    return traced(__func__, request_args(hIic, pstReq), r);
}
