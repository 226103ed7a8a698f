/*
 * Finds the secure update area in the text of a memory map, and moves the files posted in that
 * area into folders below a root descriptor. start_area runs once and either hands a waiting batch
 * to handle_batch or clears the area; later batches go straight to handle_batch. For each record,
 * target_components turns the path field into checked names and write_confined puts the data in
 * place. The header words for count, done and failed are the only state shared with the other
 * side, so they go through load32 and store32, and the count is cleared last.
 */
#include "secstore_core.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "secure_update_area.h"

namespace secstore {

// Output is cut at 1023 characters plus the terminator, because vsnprintf never writes past buf. A
// very long path therefore shortens a log line instead of overflowing it.
std::string format(const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

namespace {

// The order matters: parse_mmap uses the index both to choose the next key to seek and to decide
// where its value goes (0 address, 1 length, 2 memory unit).
const char* const BufInfo[3] = {"E_SECURE_UPDATE_AREA_ADR", "E_SECURE_UPDATE_AREA_LEN",
                                "E_SECURE_UPDATE_AREA_MEMORY_TYPE"};

// Acquire pairs with the release in store32: once a header word is seen, whatever its writer
// stored before it with release order is visible too. The address must be 4-byte aligned.
uint32_t load32(const uint8_t* p) {
    return __atomic_load_n(reinterpret_cast<const uint32_t*>(p), __ATOMIC_ACQUIRE);
}
void store32(uint8_t* p, uint32_t v) { __atomic_store_n(reinterpret_cast<uint32_t*>(p), v, __ATOMIC_RELEASE); }

// Loops because write may take only part of the data. An interrupted call is repeated, while a
// return of 0 counts as failure so that the loop cannot spin. A len of 0 succeeds without any
// write, which yields an empty file.
bool write_all(int fd, const uint8_t* p, size_t len, size_t* written) {
    *written = 0;
    while (*written < len) {
        ssize_t n = ::write(fd, p + *written, len - *written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        *written += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool parse_mmap(const std::string& text, MmapInfo* out, const Log& log) {
    MmapInfo info;
    size_t key = 0;
    size_t pos = 0;
    // Each pass consumes one piece of text and settles at most one key. A key that stands before
    // its predecessor in the text is passed over, since only BufInfo[key] is looked for.
    while (key < 3 && pos < text.size()) {
        // One read of at most 127 characters, ending after a line break.
        size_t end = text.find('\n', pos);
        end = end == std::string::npos ? text.size() : end + 1;
        // The rest of a longer line is read as the next piece: a line of 200 characters gives
        // pieces of 127 and 73, and a key cut by that border is not found.
        if (end - pos > 127) end = pos + 127;
        std::string line = text.substr(pos, end - pos);
        pos = end;
        size_t at = line.find(BufInfo[key]);
        if (at == std::string::npos) continue;
        const char* sym_s = line.c_str() + at;
        // The key token ends at a blank, tab or parenthesis, and the value starts after the
        // blanks. In "#define E_SECURE_UPDATE_AREA_LEN 0x1000" the value is "0x1000".
        size_t keylen = std::strcspn(sym_s, " \t()");
        const char* v = sym_s + keylen;
        v += std::strspn(v, " \t");
        std::string value(v);
        while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
        log.dbg(__func__, __LINE__, format("sym_s =%s \n", sym_s));
        log.dbg(__func__, __LINE__, format("value =%s \n", value.c_str()));
        if (key < 2) {
            // Base 0 lets the prefix choose between hex, octal and decimal. Conversion stops at
            // the first character that does not fit, so text after the number does no harm.
            uint32_t n = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 0));
            (key == 0 ? info.adr : info.len) = n;
        } else if (value.find("MIF0") != std::string::npos) {
            info.mif0 = 1;
        } else if (value.find("MIF1") != std::string::npos) {
            info.mif0 = 0;
        } else {
            log.err(__func__, __LINE__, "error mif choice\n");
            return false;
        }
        if (++key == 3) log.dbg(__func__, __LINE__, "parsing break \n");
    }
    log.dbg(__func__, __LINE__, format("Offset from start of dram is =0x%x\n", info.adr));
    log.dbg(__func__, __LINE__, format("Length of shm = 0x%x\n", info.len));
    log.dbg(__func__, __LINE__, format("IsSHMBufMIF0= 0x%x\n", info.mif0));
    // A length of 0 covers both a missing length key and a value that is not a number. *out is
    // still untouched here, so the caller keeps its old values.
    if (info.len == 0) {
        log.err(__func__, __LINE__, "parse nothing, Is there a **E_SECURE_UPDATE_AREA**???? \n");
        return false;
    }
    // For example, 0x1000 in unit 1 becomes 0x40001000, while in unit 0 it stays 0x1000.
    if (!info.mif0) info.adr += 0x40000000u;
    *out = info;
    return true;
}

std::string escaped(const char* text, size_t max) {
    std::string out;
    // Stops at max even without a terminating zero, so it can be used on a raw record field before
    // target_components has checked it.
    for (size_t i = 0; i < max && text[i]; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c > 0x7E || c == '\\') out += format("\\x%02x", c);
        else out += static_cast<char>(c);
    }
    return out;
}

bool target_components(const char* field, size_t field_size, std::vector<std::string>* out,
                       std::string* why) {
    // The search is bounded by the field; only after it succeeds may the field be treated as a C
    // string.
    const void* nul = std::memchr(field, 0, field_size);
    if (!nul) {
        *why = "path has no end within its record";
        return false;
    }
    std::vector<std::string> comps;
    std::string path(field, static_cast<const char*>(nul));
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7F) {
            *why = "path holds a control character";
            return false;
        }
    }
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        // Empty parts are dropped, so leading, doubled and trailing slashes do not count as
        // components.
        if (j > i) comps.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    if (comps.size() < 3) {
        *why = "path has fewer than three components";
        return false;
    }
    // "/a/b/c/d.bin" becomes {"c", "d.bin"}. The size check above guarantees that at least the
    // file name is left.
    comps.erase(comps.begin(), comps.begin() + 2);
    for (const std::string& c : comps) {
        if (c == "." || c == "..") {
            *why = "path climbs out of the storage root";
            return false;
        }
        // The 4 is the length of "_new", which write_confined appends. With a NAME_MAX of 255,
        // names of up to 251 bytes pass.
        if (c.size() + 4 > NAME_MAX) {
            *why = "path component too long";
            return false;
        }
    }
    *out = std::move(comps);
    return true;
}

bool write_confined(int root_fd, const std::vector<std::string>& comps, const uint8_t* data,
                    size_t size, std::string* why) {
    if (comps.empty()) {
        *why = "no file name";
        return false;
    }
    // The walk closes each folder as it leaves it; starting from a duplicate keeps the caller's
    // root_fd open for the next record.
    int dir = ::fcntl(root_fd, F_DUPFD_CLOEXEC, 0);
    for (size_t i = 0; dir >= 0 && i + 1 < comps.size(); ++i) {
        // Opening one component at a time makes O_NOFOLLOW apply to each folder; on a joined path
        // it would cover only the last part. A failure makes dir negative, which ends the loop.
        int next = ::openat(dir, comps[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(dir);
        dir = next;
    }
    if (dir < 0) {
        *why = "folder missing or a symbolic link";
        return false;
    }
    const std::string& name = comps.back();
    const std::string tmp = name + "_new";
    bool ok = false;
    struct stat st;
    // A missing target passes, because fstatat then fails. An existing folder, link or device is
    // refused before anything is created.
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        *why = "target is not a plain file";
    } else {
        // A "_new" left by a run that was killed is dropped first (unlink follows no link).
        ::unlinkat(dir, tmp.c_str(), 0);
        // O_EXCL ensures that the file written is one created here, not something that appeared
        // under this name after the unlink.
        int fd = ::openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            *why = "open failed!";
        } else {
            size_t written = 0;
            // The content must reach storage before the rename; otherwise a crash could leave the
            // final name pointing at incomplete data.
            bool w = write_all(fd, data, size, &written) && ::fsync(fd) == 0;
            w = (::close(fd) == 0) && w;
            if (!w) {
                *why = format("write size : %zx, real write size:%zx", size, written);
                ::unlinkat(dir, tmp.c_str(), 0);
            } else if (::renameat(dir, tmp.c_str(), dir, name.c_str()) != 0) {
                *why = "rename failed";
                ::unlinkat(dir, tmp.c_str(), 0);
            } else {
                // The rename is a change to the folder, so the folder needs its own sync to make
                // it last.
                ok = ::fsync(dir) == 0;
                if (!ok) *why = "folder sync failed";
            }
        }
    }
    ::close(dir);
    return ok;
}

BatchResult handle_batch(uint8_t* area, uint32_t area_size, int root_fd, const Log& log) {
    BatchResult r;
    int32_t count = static_cast<int32_t>(load32(area + sua::OFF_COUNT));
    // Whole records only, and never more than MAX_RECORDS. An area that ends at or before the
    // record table gives 0 instead of wrapping below zero.
    uint32_t max_records = area_size > sua::OFF_RECORDS ? (area_size - sua::OFF_RECORDS) / sua::RECORD_SIZE : 0;
    if (max_records > sua::MAX_RECORDS) max_records = sua::MAX_RECORDS;
    const bool refused = count <= 0 || static_cast<uint32_t>(count) > max_records || area_size < sua::OFF_DATA;
    if (refused) {
        log.err(__func__, __LINE__, format("file count %d refused (at most %u)\n", count, max_records));
        r.failed = count > 0 ? count : 0;
    } else {
        r.count = count;
        log.dbg(__func__, __LINE__, format("num %d trying to get semaphore\n", count));
        std::vector<sua::FileRecord> recs(static_cast<size_t>(count));
        // Records are checked and used from this private copy, so a change in the shared area
        // cannot slip in between the path or size check and the write.
        std::memcpy(recs.data(), area + sua::OFF_RECORDS, recs.size() * sizeof(sua::FileRecord));
        log.dbg(__func__, __LINE__, "Start!!!\n");
        // Record i's data follows record i-1's; a record that does not fit ends the placement,
        // since the places of the ones after it are unknown.
        uint64_t off = sua::OFF_DATA;
        bool placed = true;
        for (sua::FileRecord& rec : recs) {
            const std::string shown = escaped(rec.path, sizeof rec.path);
            log.dbg(__func__, __LINE__, format("[%s] : 0x%x, %d \n", shown.c_str(), rec.tag, static_cast<int>(rec.size)));
            std::string why;
            std::vector<std::string> comps;
            // off has 64 bits, so adding a 32-bit size cannot wrap and pass the comparison by
            // accident.
            bool fits = placed && off + rec.size <= area_size;
            if (!fits) {
                placed = false;
                why = format("data size %u runs past the area", rec.size);
            } else if (!target_components(rec.path, sizeof rec.path, &comps, &why)) {
                // refused below
            } else if (write_confined(root_fd, comps, area + off, rec.size, &why)) {
                ++r.written;
                off += rec.size;
                continue;
            }
            // A record refused for its path or by a failed write still occupies its data space. If
            // record 0 has 100 bytes and is refused, record 1's data still starts at OFF_DATA +
            // 100.
            if (fits) off += rec.size;
            ++r.failed;
            log.err(__func__, __LINE__, format("record [%s] not written: %s\n", shown.c_str(), why.c_str()));
        }
        // The files and their folders are synced one by one; this flushes the rest of the
        // storage's file system as well.
        ::syncfs(root_fd);
    }
    // The order is part of the protocol: a peer that sees the count back at 0 must already find
    // the answer to this batch in the other two words.
    store32(area + sua::OFF_FAILED, static_cast<uint32_t>(r.failed));
    store32(area + sua::OFF_DONE, !refused && r.failed == 0 ? sua::DONE_OK : sua::DONE_FAILED);
    store32(area + sua::OFF_COUNT, 0);
    return r;
}

bool start_area(uint8_t* area, uint32_t area_size, int root_fd, const Log& log) {
    int32_t count = static_cast<int32_t>(load32(area + sua::OFF_COUNT));
    if (count > 0) {
        log.dbg(__func__, __LINE__, format("batch of %d file(s) pending at start\n", count));
        handle_batch(area, area_size, root_fd, log);
        return true;
    }
    // Both words are saved first because the memset wipes them. A negative count is not a finished
    // batch, so in that case they stay zero.
    uint32_t done = load32(area + sua::OFF_DONE), failed = load32(area + sua::OFF_FAILED);
    std::memset(area, 0, area_size);
    if (count == 0) {
        store32(area + sua::OFF_FAILED, failed);
        store32(area + sua::OFF_DONE, done);
    }
    return false;
}

}  // namespace secstore
