// Model of the system services: the board's memory map (the arena of platform/sim) and the
// conversions between physical, virtual and bus addresses.
#include "qz_sys.h"

#include <cstring>
#include <string>

#include "basic_module.h"

namespace {

qzmodel::BasicModule& sys() {
    static auto* m = new qzmodel::BasicModule(qzsim::Module::SYS, sizeof(QZ_SYS_InitParams_t));
    return *m;
}

constexpr uint32_t kAreaAlign = 4096;

// The areas of the board's memory map, in the order board.json lists them.
std::vector<qzsim::MemArea> areas() {
    std::vector<qzsim::MemArea> out;
    const auto& b = qzsim::board();
    auto it = b.find("memory");
    if (it == b.end() || !it->is_array()) return out;
    for (const auto& e : *it) {
        qzsim::MemArea a;
        if (e.is_object() && qzsim::mem_area(e.value("name", ""), &a)) out.push_back(a);
    }
    return out;
}

}  // namespace

QZ_RESULT QZ_SYS_Init(const QZ_SYS_InitParams_t* pstInitParams) {
    return sys().init(__func__, pstInitParams);
}

QZ_RESULT QZ_SYS_DeInit(void) {
    return sys().deinit(__func__);
}

QZ_RESULT QZ_SYS_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return sys().set_debug(__func__, eCmd, u32Value, [](bool) {
        for (const auto& a : areas())
            sys().print_line("%s: pa 0x%08x, %u bytes", a.name.c_str(), a.phy, a.size);
    });
}

QZ_RESULT QZ_SYS_GetMmapInfo(const QZ_CHAR* pName, QZ_SYS_MmapInfo_t* pstMmapInfo) {
    QZ_RESULT r = QZ_OK;
    std::string name = pName ? std::string(pName, strnlen(pName, 64)) : std::string();
    if (!sys().inited()) {
        r = QZ_ERR_NOT_INITED;
    } else if (!pName || !pstMmapInfo) {
        r = QZ_ERR_INVALID_PARAMETER;
    } else {
        auto list = areas();
        r = QZ_ERR_FAILED;
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].name != name) continue;
            std::memset(pstMmapInfo, 0, sizeof *pstMmapInfo);
            pstMmapInfo->u32gID = static_cast<QZ_U32>(i);
            pstMmapInfo->u32Addr = list[i].phy;
            pstMmapInfo->u32Size = list[i].size;
            pstMmapInfo->u32Align = kAreaAlign;
            pstMmapInfo->u32MemoryType = 0;
            pstMmapInfo->u32IsMif0 = 1;
            r = QZ_OK;
            break;
        }
    }
    qzsim::trace(qzsim::Module::SYS, __func__, qzsim::fmt("\"%s\"", name.c_str()), r);
    return r;
}

QZ_RESULT QZ_SYS_MmapPa2Va(QZ_PHY u32Pa, QZ_VIRT* pVa, QZ_U32 u32Size) {
    QZ_RESULT r = QZ_OK;
    if (!sys().inited()) {
        r = QZ_ERR_NOT_INITED;
    } else if (!pVa) {
        r = QZ_ERR_INVALID_PARAMETER;
    } else {
        // The whole range must lie in one area.
        void* va = qzsim::phys_range_to_virt(u32Pa, u32Size);
        if (va) *pVa = reinterpret_cast<QZ_VIRT>(va);
        else r = QZ_ERR_INVALID_PARAMETER;
    }
    qzsim::trace(qzsim::Module::SYS, __func__, qzsim::fmt("0x%08x, %u", u32Pa, u32Size), r);
    return r;
}

QZ_RESULT QZ_SYS_MmapVa2Pa(QZ_VIRT u32Va, QZ_PHY* pPa) {
    QZ_RESULT r = QZ_OK;
    if (!sys().inited()) {
        r = QZ_ERR_NOT_INITED;
    } else if (!pPa) {
        r = QZ_ERR_INVALID_PARAMETER;
    } else if (!qzsim::virt_to_phys(reinterpret_cast<const void*>(u32Va), pPa)) {
        r = QZ_ERR_INVALID_PARAMETER;
    }
    qzsim::trace(qzsim::Module::SYS, __func__, "", r);
    return r;
}

QZ_RESULT QZ_SYS_Ba2Pa(QZ_PHY u32Ba, QZ_PHY* pPa) {
    // The model's graphics engine sees memory at its physical addresses.
    QZ_RESULT r = QZ_OK;
    if (!sys().inited()) {
        r = QZ_ERR_NOT_INITED;
    } else if (!pPa) {
        r = QZ_ERR_INVALID_PARAMETER;
    } else {
        *pPa = u32Ba;
    }
    qzsim::trace(qzsim::Module::SYS, __func__, qzsim::fmt("0x%08x", u32Ba), r);
    return r;
}
