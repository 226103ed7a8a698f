// Model of the system services: the board's memory map (the arena of platform/sim) and the
// conversions between physical, virtual and bus addresses.
#include "qz_sys.h"

#include <cstring>
#include <string>

#include "basic_module.h"

namespace {

// Created on first use and never deleted, so it can still be used while the process exits.
qzmodel::BasicModule& sys() {
    static auto* m = new qzmodel::BasicModule(qzsim::Module::SYS, sizeof(QZ_SYS_InitParams_t));
    return *m;
}

constexpr uint32_t kAreaAlign = 4096;

// One area of the board's memory map with the keys its entry may carry: "id" (the area's
// number; null or missing: its place in the list), "align" (else 4096) and "mif0" (else true).
struct MapEntry {
    qzsim::MemArea area;
    uint32_t id = 0, align = kAreaAlign;
    bool mif0 = true;
};

// The areas of the board's memory map, in the order board.json lists them.
std::vector<MapEntry> areas() {
    std::vector<MapEntry> out;
    const auto& b = qzsim::board();
    auto it = b.find("memory");
    // A board without a "memory" array has no areas: GetMmapInfo then finds no name and
    // GetMemoryInfo reports sizes of 0.
    if (it == b.end() || !it->is_array()) return out;
    uint32_t place = 0;
    for (const auto& e : *it) {
        MapEntry m;
        // An entry that is not an object, or whose name mem_area does not find, is left out.
        // Address and size come from mem_area, not from the entry.
        if (e.is_object() && qzsim::mem_area(e.value("name", ""), &m.area)) {
            const auto id = e.find("id");
            // place counts the left-out entries too: if the first entry is left out, the second
            // one without an id still gets 1. A negative or non-numeric id also falls back to the
            // place.
            m.id = id != e.end() && id->is_number_unsigned() ? id->get<uint32_t>() : place;
            m.align = e.value("align", kAreaAlign);
            m.mif0 = e.value("mif0", true);
            out.push_back(m);
        }
        ++place;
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
    // The areas are read from the board again at each dump; the bool makes no difference here.
    return sys().set_debug(__func__, eCmd, u32Value, [](bool) {
        for (const auto& a : areas())
            sys().print_line("%s: id %u, pa 0x%08x, %u bytes, align 0x%x, mif%u", a.area.name.c_str(), a.id, a.area.phy,
                             a.area.size, a.align, a.mif0 ? 0u : 1u);
    });
}

QZ_RESULT QZ_SYS_GetMmapInfo(const QZ_CHAR* pName, QZ_SYS_MmapInfo_t* pstMmapInfo) {
    QZ_RESULT r = QZ_OK;
    // Copied before the checks because the trace prints it on failure too. Reading stops after 64
    // characters, so a longer name is compared by its first 64.
    std::string name = pName ? std::string(pName, strnlen(pName, 64)) : std::string();
    if (!sys().inited()) {
        r = QZ_ERR_NOT_INITED;
    } else if (!pName || !pstMmapInfo) {
        r = QZ_ERR_INVALID_PARAMETER;
    } else {
        auto list = areas();
        // Remains the result when no area has this name; the caller's record is then left
        // untouched.
        r = QZ_ERR_FAILED;
        for (const auto& e : list) {
            if (e.area.name != name) continue;
            // The first entry with the name wins. Clearing the record first makes any field not
            // set below read as 0.
            std::memset(pstMmapInfo, 0, sizeof *pstMmapInfo);
            pstMmapInfo->u32gID = e.id;
            pstMmapInfo->u32Addr = e.area.phy;
            pstMmapInfo->u32Size = e.area.size;
            pstMmapInfo->u32Align = e.align;
            pstMmapInfo->u32MemoryType = 0;
            pstMmapInfo->u32IsMif0 = e.mif0 ? 1 : 0;
            r = QZ_OK;
            break;
        }
    }
    qzsim::trace(qzsim::Module::SYS, __func__, qzsim::fmt("\"%s\"", name.c_str()), r);
    return r;
}

QZ_RESULT QZ_SYS_GetMemoryInfo(QZ_SYS_MemoryInfo_t* pstInfo) {
    QZ_RESULT r = QZ_OK;
    if (!sys().inited()) {
        r = QZ_ERR_NOT_INITED;
    } else if (!pstInfo) {
        r = QZ_ERR_INVALID_PARAMETER;
    } else {
        // The sums start from these zeros. Each area counts in the total and in one of the two
        // interfaces: 64 MiB on mif0 and 32 MiB on mif1 give 96, 64 and 32.
        std::memset(pstInfo, 0, sizeof *pstInfo);
        for (const auto& e : areas()) {
            pstInfo->u32TotalSize += e.area.size;
            (e.mif0 ? pstInfo->u32Mif0Size : pstInfo->u32Mif1Size) += e.area.size;
        }
        pstInfo->u32MifInterval = qzsim::board_value<uint32_t>("/sys/mif_interval");
    }
    qzsim::trace(qzsim::Module::SYS, __func__, "", r);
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
        // When the range is refused, *pVa keeps its old value.
        if (va) *pVa = reinterpret_cast<QZ_VIRT>(va);
        else r = QZ_ERR_INVALID_PARAMETER;
    }
    qzsim::trace(qzsim::Module::SYS, __func__, qzsim::fmt("0x%08x, %u", u32Pa, u32Size), r);
    return r;
}

// Takes no size, so success speaks for this one address and not for a buffer that starts there.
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

// Adds the board's bus offset and nothing more: the result is not looked up in the memory map, so
// QZ_OK does not mean that an area lies there.
QZ_RESULT QZ_SYS_Ba2Pa(QZ_PHY u32Ba, QZ_PHY* pPa) {
    QZ_RESULT r = QZ_OK;
    if (!sys().inited()) {
        r = QZ_ERR_NOT_INITED;
    } else if (!pPa) {
        r = QZ_ERR_INVALID_PARAMETER;
    } else {
        *pPa = u32Ba + qzsim::board_value<uint32_t>("/sys/bus_offset");
    }
    qzsim::trace(qzsim::Module::SYS, __func__, qzsim::fmt("0x%08x", u32Ba), r);
    return r;
}

// Checks and traces the call, but keeps no setting. dev must be 0 or 1; span and step may have any
// value.
QZ_RESULT QZ_SYS_SetMifSsc(QZ_U8 dev, QZ_U16 span, QZ_U16 step, QZ_BOOL on) {
    QZ_RESULT r = !sys().inited() ? QZ_ERR_NOT_INITED : dev > 1 ? QZ_ERR_INVALID_PARAMETER : QZ_OK;
    qzsim::trace(qzsim::Module::SYS, __func__, qzsim::fmt("%u, %u, %u, %u", dev, span, step, on), r);
    return r;
}

// Checks and traces the request; no protection is applied. ids is tested for null but not read.
QZ_RESULT QZ_SYS_MifProtect(QZ_U8 block, const QZ_U8* ids, QZ_U32 start, QZ_U32 end, QZ_BOOL set) {
    QZ_RESULT r = QZ_OK;
    if (!sys().inited()) r = QZ_ERR_NOT_INITED;
    else if (!ids || block > 3 || end <= start || !qzsim::phys_range_to_virt(start, end - start)) r = QZ_ERR_INVALID_PARAMETER;
    qzsim::trace(qzsim::Module::SYS, __func__, qzsim::fmt("%u, 0x%08x, 0x%08x, %u", block, start, end, set), r);
    return r;
}

// Finds the first 32-bit word equal to pattern in the bits that exclu leaves clear. With exclu
// 0xFF the mask is 0xFFFFFF00, so pattern 0x12345678 matches 0x123456AB. addr must fit 32 bits
// before it is cast, or the cast would turn it into another address. Without a match the result is
// QZ_ERR_FAILED and *found is not written.
QZ_RESULT QZ_SYS_DmaSearch(QZ_U64 addr, QZ_U32 len, QZ_U32 pattern, QZ_U32 exclu, QZ_SYS_DMA_SrcDev_e dev,
                           QZ_U64* found) {
    QZ_RESULT r = QZ_OK;
    if (!sys().inited()) r = QZ_ERR_NOT_INITED;
    else if (!found || static_cast<uint32_t>(dev) >= E_QZ_SYS_DMA_SRC_DEV_COUNT || len < 4 || addr > 0xFFFFFFFFull ||
             !qzsim::phys_range_to_virt(static_cast<QZ_PHY>(addr), len))
        r = QZ_ERR_INVALID_PARAMETER;
    else {
        const auto* base = static_cast<const uint8_t*>(qzsim::phys_range_to_virt(static_cast<QZ_PHY>(addr), len));
        const uint32_t mask = ~exclu;
        r = QZ_ERR_FAILED;
        // Goes in steps of 4 from addr, and a shorter rest is not compared: len 10 tests offsets 0
        // and 4.
        for (uint32_t off = 0; base && off + 4 <= len; off += 4) {
            uint32_t w;
            // Copied because addr need not be a multiple of 4. The word is read in the host's byte
            // order.
            std::memcpy(&w, base + off, sizeof w);
            if ((w & mask) == (pattern & mask)) {
                *found = addr + off;
                r = QZ_OK;
                break;
            }
        }
    }
    qzsim::trace(qzsim::Module::SYS, __func__,
                 qzsim::fmt("0x%llx, %u, 0x%08x, 0x%08x, %u", static_cast<unsigned long long>(addr), len, pattern,
                            exclu, static_cast<unsigned>(dev)),
                 r);
    return r;
}

QZ_RESULT QZ_SYS_GetAttr(QZ_U32 attr, QZ_VOID* value) {
    QZ_RESULT r = QZ_OK;
    if (!sys().inited()) r = QZ_ERR_NOT_INITED;
    else if (!value) r = QZ_ERR_INVALID_PARAMETER;
    else if (attr != QZ_SYS_ATTR_CHIP_ID) r = QZ_ERR_NOT_SUPPORT;
    else {
        QZ_U64 id = qzsim::board_value<uint64_t>("/sys/chip_id");
        // Writes 8 bytes, for which the caller must have room as no size is passed; the copy asks
        // no alignment of value.
        std::memcpy(value, &id, sizeof id);
    }
    qzsim::trace(qzsim::Module::SYS, __func__, qzsim::fmt("%u", attr), r);
    return r;
}
