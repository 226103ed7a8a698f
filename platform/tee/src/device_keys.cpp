/*
 * Loads the root key and the RSA private key from two files in one folder, first generating
 * whichever is absent when the caller asks for it. A new key passes through write_temp, which
 * syncs its bytes under a scratch name, and create_once, which links that file to its final name.
 * Loading then reads both files back from disk, so a process that lost the creation race gets the
 * winner's key and not its own. Replacing a file that may already exist takes a separate path,
 * write_file_atomic.
 */
#include "device_keys.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "qzsim/qzsim.h"
#include "ta_crypto.h"

namespace teeta {
namespace {

// A write may take only part of the buffer or be interrupted by a signal, so the loop resumes at
// the first unwritten byte. A zero len succeeds without a system call.
bool write_all(int fd, const uint8_t* p, size_t len) {
    while (len) {
        ssize_t n = ::write(fd, p, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

// "a/b" gives "a", "/b" gives "/" and "b" gives ".", so the result can be opened as a folder in
// each case.
std::string folder_of(const std::string& path) {
    size_t s = path.rfind('/');
    if (s == std::string::npos) return ".";
    if (s == 0) return "/";
    return path.substr(0, s);
}

// Syncing a file covers its contents; its new name is durable only once the folder is synced too.
bool sync_folder(const std::string& folder) {
    int d = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return false;
    bool ok = ::fsync(d) == 0;
    ::close(d);
    return ok;
}

// Writes a temporary file beside `path` and returns its name (empty on failure).
std::string write_temp(const std::string& path, const uint8_t* data, size_t len) {
    std::string tmp = path + ".XXXXXX";
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return {};
    bool ok = ::fchmod(fd, 0600) == 0 && write_all(fd, data, len) && ::fsync(fd) == 0;
    // The close comes first in the expression so that the descriptor is released even after an
    // earlier failure, and its own error still counts.
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(tmp.c_str());
        return {};
    }
    return tmp;
}

// Creates `path` with `data` unless it exists (another process may win the race).
bool create_once(const std::string& path, const std::string& data) {
    std::string tmp = write_temp(path, reinterpret_cast<const uint8_t*>(data.data()), data.size());
    if (tmp.empty()) return false;
    // link refuses an existing name where rename would replace it, so the first process wins and
    // its key stays. errno is saved before unlink can change it.
    int r = ::link(tmp.c_str(), path.c_str());
    int e = errno;
    ::unlink(tmp.c_str());
    if (r != 0 && e != EEXIST) return false;
    return sync_folder(folder_of(path));
}

// Trailing blanks and line ends are dropped before the length check. Each digit pair builds one
// byte: "1f" gives 1, then 1 * 16 + 15 = 31. On failure out may be partly written.
bool parse_hex16(const std::string& text, uint8_t out[16]) {
    std::string t = text;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' ')) t.pop_back();
    if (t.size() != 32) return false;
    for (size_t i = 0; i < 16; ++i) {
        unsigned v = 0;
        for (size_t j = 0; j < 2; ++j) {
            char c = t[2 * i + j];
            unsigned d;
            if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
            else return false;
            v = v * 16 + d;
        }
        out[i] = static_cast<uint8_t>(v);
    }
    return true;
}

}  // namespace

bool write_file_atomic(const std::string& path, const uint8_t* data, size_t len, std::string* error) {
    std::string err;
    bool ok = qzsim::replace_file(path, data, len, &err, 0600);
    if (ok && !sync_folder(folder_of(path))) {
        err = folder_of(path) + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok && error) *error = err;
    return ok;
}

bool read_whole_file(const std::string& path, std::string* out, size_t limit, std::string* error) {
    std::string err;
    if (qzsim::read_regular(path, limit, out, &err)) return true;
    if (error) *error = err;
    return false;
}

std::string device_keys_dir() {
    std::string p = qzsim::state_path("tee/root_key");
    return folder_of(p);
}

// Use out only after true: the root key is filled in before the PEM file is read.
bool device_keys_load(const std::string& dir, bool create, DeviceKeys* out, std::string* err) {
    ::mkdir(dir.c_str(), 0700);
    const std::string root_file = dir + "/root_key";
    const std::string pem_file = dir + "/ta_key.pem";
    if (create && ::access(root_file.c_str(), F_OK) != 0) {
        uint8_t k[16];
        char hex[34];
        if (!random_bytes(k, sizeof k)) {
            *err = "no random numbers for the root key";
            return false;
        }
        // Each call writes two digits and a terminator that the next call overwrites. The last
        // terminator lands on hex[32], where the newline then goes, so 33 bytes are stored.
        for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", k[i]);
        hex[32] = '\n';
        hex[33] = 0;
        if (!create_once(root_file, std::string(hex, 33))) {
            *err = "cannot create " + root_file;
            return false;
        }
    }
    if (create && ::access(pem_file.c_str(), F_OK) != 0) {
        std::string pem;
        if (!rsa_generate(2048, &pem) || !create_once(pem_file, pem)) {
            *err = "cannot create " + pem_file;
            return false;
        }
    }
    std::string text;
    if (!read_whole_file(root_file, &text, 256, err)) return false;
    if (!parse_hex16(text, out->root)) {
        *err = root_file + ": not 32 hexadecimal digits";
        return false;
    }
    if (!read_whole_file(pem_file, &out->ta_pem, 65536, err)) return false;
    // Only the marker text is checked here; the key itself is parsed when load_pem reads it for an
    // RSA operation.
    if (out->ta_pem.find("PRIVATE KEY") == std::string::npos) {
        *err = pem_file + ": not a PEM private key";
        return false;
    }
    return true;
}

}  // namespace teeta
