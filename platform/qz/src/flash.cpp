// Model of the flash devices: the SPI NOR flash (type 0) and the eMMC (type 2), each an image
// state/flash-<type>.img shaped by board.json ("flash"/"spi", "flash"/"emmc": size, erase
// block, bad blocks, environment offset, boot region). The board has no type 1. The image is
// a flash medium: new bytes read 0xFF, an erase sets a block to 0xFF, programming only clears
// bits, and neither holds in a bad block. Images live in state/, so they outlive the process.
// The environment is kept twice, as redundant environments are: at env_offset and in the 64 KiB
// beside it (after it, or before it where it ends the medium), so that a store that is cut short
// leaves the previous environment whole.
#include "qz_flash.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "basic_module.h"
#include "flash_env.h"

namespace {

using qzsim::Module;
using Bytes = std::vector<uint8_t>;

struct Medium {
    bool present = false;
    uint32_t type = 0;
    uint32_t size = 0, erase_block = 1, env_offset = 0, boot_offset = 0, boot_size = 0;
    std::set<uint32_t> bad;  // erase-block numbers
    uint32_t env_copies = 1;
    uint32_t env_at[2] = {0, 0};  // the environment's copies; the first is at env_offset
};

struct Device {};  // the open object; the medium is the board's

struct Flash {
    qzmodel::BasicModule basic{Module::FLASH, sizeof(QZ_FLASH_InitParams_t)};
    qzsim::ObjectTable<Device> table{Module::FLASH, 3};
    std::mutex mu;  // one operation on the media at a time
    // Per flash type, the variables as this process last loaded or stored them: what a store's
    // image is compared with to tell the caller's edits.
    std::optional<qzmodel::flashenv::Vars> env_base[3];
};

Flash& flash() {
    static auto* f = new Flash;
    return *f;
}

QZ_RESULT traced(const char* function, const std::string& args, QZ_RESULT r) {
    qzsim::trace(Module::FLASH, function, args, r);
    return r;
}

Medium medium(uint32_t type) {
    Medium m;
    m.type = type;
    const char* key = type == E_QZ_FLASH_TYPE_SPI ? "spi" : type == E_QZ_FLASH_TYPE_EMMC ? "emmc" : nullptr;
    const nlohmann::json& b = qzsim::board();
    if (!key || !b.contains("flash") || !b["flash"].contains(key)) return m;
    const nlohmann::json& d = b["flash"][key];
    m.present = true;
    m.size = d.value("size", 0u);
    m.erase_block = std::max(1u, d.value("erase_block", 4096u));
    m.env_offset = d.value("env_offset", 0u);
    m.boot_offset = d.value("boot_offset", 0u);
    m.boot_size = d.value("boot_size", 0u);
    for (const auto& x : d.value("bad_blocks", nlohmann::json::array()))
        if (x.is_number_unsigned()) m.bad.insert(x.get<uint32_t>());
    // The second copy keeps to erase blocks of its own, clear of the boot region.
    m.env_at[0] = m.env_offset;
    const uint64_t span = (uint64_t(QZ_FLASH_ENV_SIZE) + m.erase_block - 1) / m.erase_block * m.erase_block;
    auto fits = [&m](uint64_t at) {
        return at + QZ_FLASH_ENV_SIZE <= m.size &&
               (at + QZ_FLASH_ENV_SIZE <= m.boot_offset || at >= uint64_t(m.boot_offset) + m.boot_size);
    };
    if (fits(uint64_t(m.env_offset) + span)) {
        m.env_at[1] = static_cast<uint32_t>(m.env_offset + span);
        m.env_copies = 2;
    } else if (m.env_offset >= span && fits(m.env_offset - span)) {
        m.env_at[1] = static_cast<uint32_t>(m.env_offset - span);
        m.env_copies = 2;
    }
    return m;
}

// The image file of a medium, grown to its size with erased bytes (f.mu held). It is a file of
// the device and opens only as one; its blocks are taken when it is opened, so that a disk too
// small for the medium refuses the operation by name instead of failing a write half-way.
class Image {
public:
    explicit Image(const Medium& m) : m_(m) {
        const std::string path = qzsim::state_path(qzsim::fmt("flash-%u.img", m.type));
        std::string why;
        fd_ = qzsim::open_output(path, O_RDWR, &why);
        if (fd_ >= 0) {
            // One process at a time grows it: another's erased bytes never land over a write.
            const bool locked = qzsim::flock_retry(fd_, LOCK_EX) == 0;
            ok_ = qzsim::allocate_file(fd_, path, m.size, 0xFF, &why);
            if (locked) qzsim::flock_retry(fd_, LOCK_UN);
        }
        if (!ok_) std::fprintf(stderr, "qzsim: FLASH: the medium's image is not available: %s\n", why.c_str());
    }
    ~Image() {
        if (fd_ >= 0) ::close(fd_);
    }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    bool ok() const { return ok_; }
    int fd() const { return fd_; }

    bool read(uint32_t at, uint8_t* out, uint32_t n) const {
        while (n) {
            ssize_t got = ::pread(fd_, out, n, at);
            if (got <= 0) return false;
            out += got;
            at += static_cast<uint32_t>(got);
            n -= static_cast<uint32_t>(got);
        }
        return true;
    }
    // The medium's own operations on one block's bytes: they do nothing in a bad block.
    bool erase_block(uint32_t block) {
        if (m_.bad.count(block)) return true;
        Bytes ff(m_.erase_block, 0xFF);
        return put(block * m_.erase_block, ff.data(), m_.erase_block);
    }
    bool program(uint32_t at, const uint8_t* data, uint32_t n) {
        Bytes cur(n);
        if (!read(at, cur.data(), n)) return false;
        for (uint32_t i = 0; i < n; ++i) {
            if (m_.bad.count((at + i) / m_.erase_block)) continue;
            cur[i] &= data[i];
        }
        return put(at, cur.data(), n);
    }
    // The driver's write: read, erase, merge, program and verify, block by block.
    QZ_RESULT write(uint32_t at, const uint8_t* data, uint32_t n) {
        uint32_t eb = m_.erase_block;
        while (n) {
            uint32_t block = at / eb, start = block * eb, off = at - start;
            uint32_t take = std::min(n, eb - off);
            Bytes want(eb);
            if (!read(start, want.data(), eb)) return QZ_ERR_FAILED;
            std::memcpy(want.data() + off, data, take);
            Bytes got(eb);
            if (!erase_block(block) || !program(start, want.data(), eb) || !read(start, got.data(), eb))
                return QZ_ERR_FAILED;
            if (got != want) return QZ_ERR_FAILED;  // the block does not hold what was written
            at += take;
            data += take;
            n -= take;
        }
        return QZ_OK;
    }

private:
    bool put(uint32_t at, const uint8_t* data, uint32_t n) {
        while (n) {
            ssize_t put = ::pwrite(fd_, data, n, at);
            if (put <= 0) return false;
            data += put;
            at += static_cast<uint32_t>(put);
            n -= static_cast<uint32_t>(put);
        }
        return true;
    }
    const Medium& m_;
    int fd_ = -1;
    bool ok_ = false;
};

bool range_ok(const Medium& m, uint32_t at, uint32_t n) { return static_cast<uint64_t>(at) + n <= m.size; }

// The medium of a handle of this module.
QZ_RESULT medium_of(QZ_HANDLE h, Medium* m) {
    if (!flash().basic.inited()) return QZ_ERR_NOT_INITED;
    QZ_RESULT err = QZ_OK;
    uint32_t type = 0;
    if (!flash().table.lookup(h, &err, &type)) return err == QZ_OK ? QZ_ERR_INVALID_HANDLE : err;
    *m = medium(type);
    return m->present ? QZ_OK : QZ_ERR_NOT_AVAILABLE;
}

// Runs `f` on the image of the handle's medium, under the module's lock.
template <class F>
QZ_RESULT with_image(QZ_HANDLE h, F&& f) {
    Medium m;
    QZ_RESULT r = medium_of(h, &m);
    if (r != QZ_OK) return r;
    std::lock_guard<std::mutex> l(flash().mu);
    Image img(m);
    if (!img.ok()) return QZ_ERR_FAILED;
    return f(m, img);
}

namespace env = qzmodel::flashenv;

// The board's default environment, as an image.
void default_env(uint8_t* out) {
    env::Vars vars;
    const nlohmann::json& b = qzsim::board();
    if (b.contains("flash") && b["flash"].contains("env_defaults"))
        for (const auto& [k, v] : b["flash"]["env_defaults"].items())
            if (k != "*" && v.is_string()) vars.emplace_back(k, v.get<std::string>());
    if (!env::build(out, QZ_FLASH_ENV_SIZE, vars)) env::build(out, QZ_FLASH_ENV_SIZE, {});
}

bool env_range_ok(const Medium& m) { return range_ok(m, m.env_offset, QZ_FLASH_ENV_SIZE); }

// The medium's image file locked against the stores of other processes while it lives.
class ImageLock {
public:
    ImageLock(const Image& img, int op) : fd_(img.fd()), held_(qzsim::flock_retry(fd_, op) == 0) {}
    ~ImageLock() {
        if (held_) ::flock(fd_, LOCK_UN);
    }
    ImageLock(const ImageLock&) = delete;
    ImageLock& operator=(const ImageLock&) = delete;
    bool held() const { return held_; }

private:
    int fd_;
    bool held_ = false;
};

constexpr int kEnvReadFailed = -2, kEnvNone = -1;

// The environment as the medium holds it, into `out`: the index of the whole copy it came from
// (the first where both are whole, which a store leaves only when it was cut short: either is
// then a whole environment), kEnvNone with the board's defaults, or kEnvReadFailed.
int current_env(const Medium& m, const Image& img, uint8_t* out) {
    for (uint32_t i = 0; i < m.env_copies; ++i) {
        if (!img.read(m.env_at[i], out, QZ_FLASH_ENV_SIZE)) return kEnvReadFailed;
        if (env::crc_ok(out, QZ_FLASH_ENV_SIZE)) return static_cast<int>(i);
    }
    default_env(out);
    return kEnvNone;
}

// Stores `mine` (the caller's image) as an edit of what this process last loaded, over what the
// medium holds now, under the image's lock: a store of another process in between keeps its
// variables. The new image goes to the copy that is not the current one; the current one is
// marked obsolete (its CRC cleared, as programming clears bits) only once the new one is whole.
QZ_RESULT store_env(const Medium& m, Image& img, uint8_t* mine) {
    ImageLock lock(img, LOCK_EX);
    if (!lock.held()) return QZ_ERR_FAILED;
    Bytes cur(QZ_FLASH_ENV_SIZE);
    const int c = current_env(m, img, cur.data());
    if (c == kEnvReadFailed) return QZ_ERR_FAILED;
    std::optional<env::Vars>& base = flash().env_base[m.type];
    const env::Vars vars = env::merge(env::parse(cur.data(), QZ_FLASH_ENV_SIZE), base ? *base : env::Vars{},
                                      env::parse(mine, QZ_FLASH_ENV_SIZE));
    Bytes next(QZ_FLASH_ENV_SIZE);
    if (!env::build(next.data(), QZ_FLASH_ENV_SIZE, vars)) return QZ_ERR_INVALID_PARAMETER;
    const int target = m.env_copies == 2 && c == 0 ? 1 : 0;
    QZ_RESULT r = img.write(m.env_at[target], next.data(), QZ_FLASH_ENV_SIZE);
    if (r != QZ_OK) return r;
    if (c >= 0 && c != target) {
        const uint8_t obsolete[4] = {0, 0, 0, 0};
        if (!img.program(m.env_at[c], obsolete, sizeof obsolete)) return QZ_ERR_FAILED;
    }
    std::memcpy(mine, next.data(), QZ_FLASH_ENV_SIZE);  // the caller sees what is stored
    base = vars;
    return QZ_OK;
}

// A path of the upgrade record: NUL-terminated within its buffer.
bool path_of(const char* p, QZ_U32 size, std::string* out) {
    if (!p || size == 0) return false;
    const void* z = std::memchr(p, 0, size);
    if (!z || z == p) return false;
    *out = std::string(p, static_cast<const char*>(z));
    return true;
}

// An upgrade image: a regular file no larger than the medium it is written to.
bool read_image(const std::string& path, const Medium& m, Bytes* out) {
    std::string why;
    if (qzsim::read_regular(path, m.size, out, &why)) return true;
    std::fprintf(stderr, "qzsim: FLASH: upgrade image refused: %s\n", why.c_str());
    return false;
}

void dump(bool) {
    for (uint32_t t = 0; t < 3; ++t) {
        Medium m = medium(t);
        if (!m.present) continue;
        flash().basic.print_line("type %u: %u bytes, erase block %u, %zu bad blocks, %s, references %d", t, m.size,
                                 m.erase_block, m.bad.size(), flash().table.is_open(t) ? "open" : "closed",
                                 flash().table.refs(t));
    }
}

}  // namespace

QZ_RESULT QZ_FLASH_Init(const QZ_FLASH_InitParams_t* pstInitParams) {
    return flash().basic.init(__func__, pstInitParams);
}

QZ_RESULT QZ_FLASH_DeInit(void) {
    return flash().basic.deinit(__func__, [] {
        flash().table.clear();
        for (auto& b : flash().env_base) b.reset();
    });
}

QZ_RESULT QZ_FLASH_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return flash().basic.set_debug(__func__, eCmd, u32Value, dump);
}

QZ_RESULT QZ_FLASH_Open(const QZ_FLASH_OpenParams_t* pstOpenParams, QZ_HANDLE* phFlash) {
    QZ_RESULT r;
    uint32_t type = pstOpenParams ? pstOpenParams->eFlashType : 0;
    if (!flash().basic.inited()) {
        r = QZ_ERR_NOT_INITED;
    } else if (!phFlash || !pstOpenParams || !qzsim::init_record_ok(pstOpenParams, sizeof(QZ_FLASH_OpenParams_t))) {
        r = QZ_ERR_INVALID_PARAMETER;
    } else if (type > E_QZ_FLASH_TYPE_EMMC || !medium(type).present) {
        r = QZ_ERR_NOT_AVAILABLE;
    } else {
        r = flash().table.open(type, std::make_shared<Device>(), phFlash);
        if (r == QZ_ERR_BUSY) r = flash().table.get(type, phFlash);  // another handle to the open device
    }
    return traced(__func__, qzsim::fmt("type %u", type), r);
}

QZ_RESULT QZ_FLASH_GetHandle(QZ_U32 eFlashType, QZ_HANDLE* phFlash) {
    QZ_RESULT r;
    if (!flash().basic.inited())
        r = QZ_ERR_NOT_INITED;
    else if (!phFlash)
        r = QZ_ERR_INVALID_PARAMETER;
    else if (eFlashType > E_QZ_FLASH_TYPE_EMMC || !medium(eFlashType).present)
        r = QZ_ERR_NOT_AVAILABLE;
    else
        r = flash().table.get(eFlashType, phFlash);
    return traced(__func__, qzsim::fmt("%u", eFlashType), r);
}

QZ_RESULT QZ_FLASH_DupHandle(QZ_HANDLE hFlash, QZ_BOOL bStrongRef, QZ_HANDLE* phDup) {
    Medium m;
    QZ_RESULT r = medium_of(hFlash, &m);
    if (r == QZ_OK) r = phDup ? flash().table.dup(hFlash, phDup) : QZ_ERR_INVALID_PARAMETER;
    return traced(__func__, qzsim::fmt("0x%08x, %u", hFlash, bStrongRef), r);
}

QZ_RESULT QZ_FLASH_Close(QZ_HANDLE hFlash) {
    Medium m;
    QZ_RESULT r = medium_of(hFlash, &m);
    if (r == QZ_OK) r = flash().table.close(hFlash);
    return traced(__func__, qzsim::fmt("0x%08x", hFlash), r);
}

QZ_RESULT QZ_FLASH_Write(QZ_HANDLE hFlash, const QZ_FLASH_WriteParams_t* pstWrite) {
    QZ_RESULT r = with_image(hFlash, [pstWrite](const Medium& m, Image& img) {
        if (!pstWrite || pstWrite->eFlashType != m.type || (pstWrite->u32Len && !pstWrite->pu8Data) ||
            !range_ok(m, pstWrite->u32Offset, pstWrite->u32Len))
            return QZ_ERR_INVALID_PARAMETER;
        return img.write(pstWrite->u32Offset, pstWrite->pu8Data, pstWrite->u32Len);
    });
    return traced(__func__,
                  pstWrite ? qzsim::fmt("0x%08x, type %u, offset 0x%x, len %u", hFlash, pstWrite->eFlashType,
                                        pstWrite->u32Offset, pstWrite->u32Len)
                           : qzsim::fmt("0x%08x, NULL", hFlash),
                  r);
}

QZ_RESULT QZ_FLASH_Read(QZ_HANDLE hFlash, QZ_FLASH_ReadParams_t* pstRead) {
    QZ_RESULT r = with_image(hFlash, [pstRead](const Medium& m, Image& img) {
        if (!pstRead || pstRead->eFlashType != m.type || (pstRead->u32Len && !pstRead->pu8Buf) ||
            !range_ok(m, pstRead->u32Offset, pstRead->u32Len))
            return QZ_ERR_INVALID_PARAMETER;
        return img.read(pstRead->u32Offset, pstRead->pu8Buf, pstRead->u32Len) ? QZ_OK : QZ_ERR_FAILED;
    });
    return traced(__func__,
                  pstRead ? qzsim::fmt("0x%08x, type %u, offset 0x%x, len %u", hFlash, pstRead->eFlashType,
                                       pstRead->u32Offset, pstRead->u32Len)
                          : qzsim::fmt("0x%08x, NULL", hFlash),
                  r);
}

QZ_RESULT QZ_FLASH_Erase(QZ_HANDLE hFlash, QZ_U32 u32Offset, QZ_U32 u32Len) {
    QZ_RESULT r = with_image(hFlash, [=](const Medium& m, Image& img) {
        if (u32Offset % m.erase_block || u32Len % m.erase_block || !range_ok(m, u32Offset, u32Len))
            return QZ_ERR_INVALID_PARAMETER;
        for (uint32_t b = u32Offset / m.erase_block; b < (u32Offset + u32Len) / m.erase_block; ++b)
            if (!img.erase_block(b)) return QZ_ERR_FAILED;
        return QZ_OK;
    });
    return traced(__func__, qzsim::fmt("0x%08x, 0x%x, %u", hFlash, u32Offset, u32Len), r);
}

QZ_RESULT QZ_FLASH_Program(QZ_HANDLE hFlash, QZ_U32 u32Offset, const QZ_U8* pu8Data, QZ_U32 u32Len) {
    QZ_RESULT r = with_image(hFlash, [=](const Medium& m, Image& img) {
        if ((u32Len && !pu8Data) || !range_ok(m, u32Offset, u32Len)) return QZ_ERR_INVALID_PARAMETER;
        return img.program(u32Offset, pu8Data, u32Len) ? QZ_OK : QZ_ERR_FAILED;
    });
    return traced(__func__, qzsim::fmt("0x%08x, 0x%x, %u", hFlash, u32Offset, u32Len), r);
}

QZ_RESULT QZ_FLASH_LoadEnv(QZ_HANDLE hFlash, QZ_U32 eFlashType, QZ_U8* pu8Env) {
    QZ_RESULT r = with_image(hFlash, [=](const Medium& m, Image& img) {
        if (!pu8Env || eFlashType != m.type || !env_range_ok(m)) return QZ_ERR_INVALID_PARAMETER;
        // Under the image's lock, shared with other loads: a store in between the two copies'
        // reads would leave neither whole to this load.
        ImageLock lock(img, LOCK_SH);
        if (!lock.held()) return QZ_ERR_FAILED;
        if (current_env(m, img, pu8Env) == kEnvReadFailed) return QZ_ERR_FAILED;
        flash().env_base[m.type] = env::parse(pu8Env, QZ_FLASH_ENV_SIZE);
        return QZ_OK;
    });
    return traced(__func__, qzsim::fmt("0x%08x, %u", hFlash, eFlashType), r);
}

QZ_RESULT QZ_FLASH_StoreEnv(QZ_HANDLE hFlash, QZ_U32 eFlashType, QZ_U8* pu8Env) {
    QZ_RESULT r = with_image(hFlash, [=](const Medium& m, Image& img) {
        if (!pu8Env || eFlashType != m.type || !env_range_ok(m)) return QZ_ERR_INVALID_PARAMETER;
        return store_env(m, img, pu8Env);
    });
    return traced(__func__, qzsim::fmt("0x%08x, %u", hFlash, eFlashType), r);
}

QZ_RESULT QZ_FLASH_SetEnvVar(QZ_HANDLE hFlash, QZ_U8* pu8Env, const char* pszName, const char* pszValue) {
    Medium m;
    QZ_RESULT r = medium_of(hFlash, &m);
    if (r == QZ_OK)
        r = pu8Env && pszName && env::set(pu8Env, QZ_FLASH_ENV_SIZE, pszName, pszValue ? pszValue : "")
                ? QZ_OK
                : QZ_ERR_INVALID_PARAMETER;
    return traced(__func__, qzsim::fmt("0x%08x, %s", hFlash, pszName ? pszName : "NULL"), r);
}

QZ_RESULT QZ_FLASH_GetEnvVar(QZ_HANDLE hFlash, const QZ_U8* pu8Env, const char* pszName, char* pszValue) {
    Medium m;
    QZ_RESULT r = medium_of(hFlash, &m);
    if (r == QZ_OK) {
        std::string v;
        if (!pu8Env || !pszName || !pszValue)
            r = QZ_ERR_INVALID_PARAMETER;
        else if (!env::find(pu8Env, QZ_FLASH_ENV_SIZE, pszName, &v))
            r = QZ_ERR_FAILED;
        else if (v.size() > QZ_FLASH_ENV_VALUE_MAX)
            r = QZ_ERR_INVALID_PARAMETER;
        else
            std::memcpy(pszValue, v.c_str(), v.size() + 1);
    }
    return traced(__func__, qzsim::fmt("0x%08x, %s", hFlash, pszName ? pszName : "NULL"), r);
}

QZ_RESULT QZ_FLASH_Upgrade(QZ_HANDLE hFlash, const QZ_FLASH_UpgradeParams_t* pstUpgrade) {
    std::string p1, p2;
    bool paths = pstUpgrade && path_of(pstUpgrade->pszImage1, pstUpgrade->u32Image1Size, &p1) &&
                 path_of(pstUpgrade->pszImage2, pstUpgrade->u32Image2Size, &p2);
    QZ_RESULT r = with_image(hFlash, [&](const Medium& m, Image& img) {
        if (!paths || m.type != E_QZ_FLASH_TYPE_EMMC) return QZ_ERR_INVALID_PARAMETER;
        Bytes a, b;
        if (!read_image(qz_sim_path(p1), m, &a) || !read_image(qz_sim_path(p2), m, &b)) return QZ_ERR_FAILED;
        uint64_t second = (a.size() + m.erase_block - 1) / m.erase_block * m.erase_block;
        if (second + b.size() > m.boot_size || !range_ok(m, m.boot_offset, m.boot_size))
            return QZ_ERR_INVALID_PARAMETER;  // they do not fit: nothing is written
        QZ_RESULT w = img.write(m.boot_offset, a.data(), static_cast<uint32_t>(a.size()));
        if (w == QZ_OK) w = img.write(m.boot_offset + static_cast<uint32_t>(second), b.data(), static_cast<uint32_t>(b.size()));
        if (w != QZ_OK) return w;
        Bytes back(a.size()), back2(b.size());
        if (!img.read(m.boot_offset, back.data(), static_cast<uint32_t>(back.size())) ||
            !img.read(m.boot_offset + static_cast<uint32_t>(second), back2.data(), static_cast<uint32_t>(back2.size())) ||
            back != a || back2 != b)
            return QZ_ERR_FAILED;
        return QZ_OK;
    });
    return traced(__func__, qzsim::fmt("0x%08x, %s, %s", hFlash, p1.c_str(), p2.c_str()), r);
}
