// The TEE side of the secure update area: command 14's files go to the secure-storage daemon.
#include <atomic>
#include <cstring>

#include "common_ta.h"
#include "kestra.h"
#include "qzsim/qzsim.h"
#include "secure_update_area.h"

namespace teeta {
namespace {

// The area is shared with another process: header words are read and written whole.
uint32_t load(uint8_t* base, uint32_t off) {
    return __atomic_load_n(reinterpret_cast<uint32_t*>(base + off), __ATOMIC_ACQUIRE);
}
void store(uint8_t* base, uint32_t off, uint32_t v) {
    __atomic_store_n(reinterpret_cast<uint32_t*>(base + off), v, __ATOMIC_RELEASE);
}

uint32_t remaining(uint64_t deadline) {
    uint64_t now = qzsim::now_ms();
    return now >= deadline ? 0 : static_cast<uint32_t>(deadline - now);
}

// The area holds one batch and one answer. The semaphore guarding its words is also the
// daemon's, so it cannot be held while the daemon works; a client holds this one of the TEE's
// own from posting its batch until it has read the answer back, so that clients take turns
// and no client posts over an answer another has yet to read.
constexpr uint32_t kClientTurnSem = 63;

struct ClientTurn {
    bool held = false;
    explicit ClientTurn(uint32_t timeout_ms) : held(qzsim::hwsem_lock(kClientTurnSem, timeout_ms) == QZ_OK) {}
    ~ClientTurn() {
        if (held) qzsim::hwsem_unlock(kClientTurnSem);
    }
    ClientTurn(const ClientTurn&) = delete;
    ClientTurn& operator=(const ClientTurn&) = delete;
};

}  // namespace

bool ta_store_via_daemon(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files,
                         uint32_t timeout_ms, std::string* why) {
    qzsim::MemArea area;
    if (!qzsim::mem_area("E_SECURE_UPDATE_AREA", &area)) {
        *why = "no secure update area in the memory map";
        return false;
    }
    auto* base = static_cast<uint8_t*>(qzsim::phys_to_virt(area.phy));
    size_t total = 0;
    for (const auto& f : files) total += f.second.size();
    if (!base || area.size < sua::OFF_DATA || files.size() > sua::MAX_RECORDS ||
        total > area.size - sua::OFF_DATA) {
        *why = "batch does not fit the secure update area";
        return false;
    }
    for (const auto& f : files)
        if (f.first.size() + 17 >= sua::PATH_SIZE) {
            *why = "path too long for a file record";
            return false;
        }
    const uint64_t deadline = qzsim::now_ms() + timeout_ms;
    ClientTurn turn(timeout_ms);
    if (!turn.held) {
        *why = "secure update area busy with another client";
        return false;
    }
    // Wait until the area holds no batch of another writer, then fill it under the semaphore.
    for (;;) {
        if (!ZDrv_SEM_Lock(ZDRV_SEM_RESOURCE_TEE, remaining(deadline))) {
            *why = "secure update area semaphore not free";
            return false;
        }
        if (static_cast<int32_t>(load(base, sua::OFF_COUNT)) <= 0) break;
        ZDrv_SEM_Unlock(ZDRV_SEM_RESOURCE_TEE);
        if (remaining(deadline) == 0) {
            *why = "secure update area busy";
            return false;
        }
        qzsim::sleep_ms(10);
    }
    uint32_t off = sua::OFF_DATA;
    for (size_t i = 0; i < files.size(); ++i) {
        sua::FileRecord rec{};
        // The daemon drops the first two components: they name the writer.
        std::snprintf(rec.path, sizeof rec.path, "/secure/commonTA%s", files[i].first.c_str());
        rec.tag = static_cast<uint32_t>(i);
        rec.size = static_cast<uint32_t>(files[i].second.size());
        std::memcpy(base + sua::OFF_RECORDS + i * sua::RECORD_SIZE, &rec, sizeof rec);
        std::memcpy(base + off, files[i].second.data(), files[i].second.size());
        off += rec.size;
    }
    store(base, sua::OFF_DONE, 0);
    store(base, sua::OFF_FAILED, 0);
    store(base, sua::OFF_COUNT, static_cast<uint32_t>(files.size()));
    ZDrv_SEM_Unlock(ZDRV_SEM_RESOURCE_TEE);

    // The command returns when the daemon has written the files (or refused some).
    while (remaining(deadline) > 0) {
        if (load(base, sua::OFF_COUNT) == 0 && load(base, sua::OFF_DONE) != 0) {
            // The daemon writes the answer under the area's semaphore: read it back under it too.
            if (!ZDrv_SEM_Lock(ZDRV_SEM_RESOURCE_TEE, remaining(deadline))) break;
            const uint32_t count = load(base, sua::OFF_COUNT), done = load(base, sua::OFF_DONE),
                           failed = load(base, sua::OFF_FAILED);
            ZDrv_SEM_Unlock(ZDRV_SEM_RESOURCE_TEE);
            if (count != 0 || done == 0) continue;
            if (done == sua::DONE_OK && failed == 0) return true;
            *why = "secure-storage daemon failed " + std::to_string(failed) + " file(s)";
            return false;
        }
        qzsim::sleep_ms(10);
    }
    // Withdraw a batch that nobody took, so that a later daemon does not write stale files.
    if (ZDrv_SEM_Lock(ZDRV_SEM_RESOURCE_TEE, 1000)) {
        if (load(base, sua::OFF_COUNT) == files.size()) store(base, sua::OFF_COUNT, 0);
        ZDrv_SEM_Unlock(ZDRV_SEM_RESOURCE_TEE);
    }
    *why = "secure-storage daemon did not answer";
    return false;
}

}  // namespace teeta
