// The TEE client library: sessions, commands and secure files over the in-process "commonTA".
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/stat.h>

#include "common_ta.h"
#include "device_keys.h"
#include "qzsim/qzsim.h"
#include "sfile.h"
#include "tee_client.h"

// The operation record's layout on the 32-bit target.
static_assert(sizeof(void*) != 4 || sizeof(TEEC_Operation) == 24, "operation record is 24 bytes");
// On a target whose pointers are not 4 bytes wide the first operand is true and the check passes.
// On the 32-bit target a moved or resized field stops the build.
static_assert(sizeof(void*) != 4 || (offsetof(TEEC_Operation, u32IntLen) == 4 &&
                                     offsetof(TEEC_Operation, u8IntType) == 8 &&
                                     offsetof(TEEC_Operation, pOutBuf) == 12 &&
                                     offsetof(TEEC_Operation, u32OutLen) == 16 &&
                                     offsetof(TEEC_Operation, u8OutType) == 20),
              "operation record offsets");

namespace {

// The state shared by the calls below. They take mu for their whole body when they touch the keys
// or the sessions, so a helper they call must not lock it again.
struct Client {
    std::mutex mu;
    // Successful TEEC_Initialize calls not yet matched by TEEC_Finalize. Sessions open only while
    // it is above 0.
    int inits = 0;
    teeta::DeviceKeys keys;
    // Map nodes stay put when others are added, so a pointer from find() holds until its own
    // session is erased; the lock keeps that from happening during a call.
    std::map<uint32_t, teeta::Session> sessions;
    // The next id to hand out. It starts at 1 and skips 0 on wrap-around, so 0 is never a
    // session's id.
    uint32_t next_session = 1;
    // The print threshold: errors appear from 1 and traces from 4, so the starting value 2 shows
    // errors and hides traces.
    uint32_t print_code = 2;
};

// Never destroyed: a forked child or a late thread may still call in.
Client& client() {
    static Client* c = [] {
        auto* p = new Client;
        // A fork can copy the mutex while another thread holds it, and that thread does not exist
        // in the child. Building a new mutex in place lets the child lock it.
        qzsim::on_fork_child([p] { new (&p->mu) std::mutex; });
        return p;
    }();
    return *c;
}

// Takes no lock, because its callers already hold the client's mutex and std::mutex is not
// recursive.
void lib_error(const char* fn, const std::string& msg) {
    if (client().print_code >= 1)
        std::printf("\033[0;31m[TEEC:ERROR] %s: \033[0m%s\n", fn, msg.c_str());
}

void lib_trace(const char* fn, const std::string& msg) {
    if (client().print_code >= 4) std::printf("\033[0;32m[TEEC:TRACE] %s \033[0m%s\n", fn, msg.c_str());
}

// The session of `id`, or null; the caller holds the lock.
teeta::Session* find(uint32_t id) {
    auto it = client().sessions.find(id);
    return it == client().sessions.end() ? nullptr : &it->second;
}

// Reads the stored file whole and decodes it with the root key and the name `ta`. On failure the
// reason goes to *why; printing it is left to the caller.
bool load_sfile(const teeta::DeviceKeys& keys, const std::string& ta, const char* path,
                std::vector<uint8_t>* data, std::string* why) {
    std::string raw;
    std::string err;
    // The limit is the largest clear content plus 4096 bytes, since the stored form may be larger
    // than what it holds. A null path is caught before the read and reported as "(none)".
    if (!path || !teeta::read_whole_file(path, &raw, teeta::SFILE_MAX_DATA + 4096, &err)) {
        *why = std::string("cannot read ") + (path ? err : std::string("(none)"));
        return false;
    }
    auto kind = teeta::sfile_decode(keys.root, ta, reinterpret_cast<const uint8_t*>(raw.data()),
                                    raw.size(), data, why);
    return kind != teeta::SFileKind::Bad;
}

// The clear content of a stored file for a session; the caller holds the lock.
bool session_load(const char* fn, uint32_t session, const char* path, std::vector<uint8_t>* data) {
    teeta::Session* s = find(session);
    std::string why = "no such session";
    // With no session, load_sfile is not reached and `why` keeps its first text; otherwise the
    // text comes from the failed read or decode.
    if (s && load_sfile(client().keys, s->ta, path, data, &why)) return true;
    lib_error(fn, why);
    return false;
}

}  // namespace

extern "C" {

int TEEC_Initialize(void) {
    Client& c = client();
    std::lock_guard<std::mutex> lk(c.mu);
    // Only the call that raises the count from 0 loads the keys; nested calls just count. A failed
    // load leaves the count at 0, so the next call tries again.
    if (c.inits == 0) {
        std::string err;
        if (!teeta::device_keys_load(teeta::device_keys_dir(), true, &c.keys, &err)) {
            lib_error(__func__, err);
            qzsim::trace(qzsim::Module::TEE, "TEEC_Initialize", "", -1);
            return -1;
        }
    }
    ++c.inits;
    qzsim::trace(qzsim::Module::TEE, "TEEC_Initialize", "", 0);
    return 0;
}

void TEEC_Finalize(void) {
    Client& c = client();
    std::lock_guard<std::mutex> lk(c.mu);
    // Two initialises need two finalises: the first takes the count from 2 to 1 and keeps the
    // sessions, the second reaches 0 and drops them. An extra call does not push the count below
    // 0.
    if (c.inits > 0 && --c.inits == 0) c.sessions.clear();
    qzsim::trace(qzsim::Module::TEE, "TEEC_Finalize", "", 0);
}

void TEEC_SetDbgLevel(uint32_t code) {
    client().print_code = code;
    qzsim::trace(qzsim::Module::TEE, "TEEC_SetDbgLevel", qzsim::fmt("%u", code), 0);
}

// Returns 1 and stores the new id, or returns 0 and leaves *session untouched. The only name
// accepted is "commonTA", compared exactly.
uint32_t TEEC_OpenSession(uint32_t* session, const char* ta_name) {
    Client& c = client();
    std::lock_guard<std::mutex> lk(c.mu);
    uint32_t ok = 0;
    if (session && c.inits > 0 && ta_name && std::strcmp(ta_name, "commonTA") == 0) {
        uint32_t id = c.next_session++;
        // After id 4294967295 the counter wraps to 0 and is moved on to 1.
        if (c.next_session == 0) c.next_session = 1;
        c.sessions[id].ta = ta_name;
        *session = id;
        ok = 1;
    } else {
        lib_error(__func__, c.inits ? "no such trusted application" : "library not initialised");
    }
    qzsim::trace(qzsim::Module::TEE, "TEEC_OpenSession", ta_name ? ta_name : "(null)", ok);
    return ok;
}

// The lock is held while the command runs, so commands from different threads run one after
// another, even on different sessions. Returns 1 for success and 0 for failure.
uint32_t TEEC_InvokeCommand(uint32_t session, uint8_t command, TEEC_Operation* op) {
    Client& c = client();
    std::lock_guard<std::mutex> lk(c.mu);
    teeta::Session* s = find(session);
    std::string why = "no such session";
    bool ok = s && teeta::ta_invoke(c.keys, *s, command, op, &why);
    if (!ok) lib_error(__func__, qzsim::fmt("command %u: %s", command, why.c_str()));
    else lib_trace(__func__, qzsim::fmt("command %u done", command));
    // The lengths are read after the command has run, so the trace shows what the record holds
    // then; a null record is traced as 0 and 0.
    qzsim::trace(qzsim::Module::TEE, "TEEC_InvokeCommand",
                 qzsim::fmt("%u, %u, in %u, out %u", session, command, op ? op->u32IntLen : 0,
                            op ? op->u32OutLen : 0),
                 ok);
    return ok ? 1 : 0;
}

uint32_t TEEC_CloseSession(uint32_t session) {
    Client& c = client();
    std::lock_guard<std::mutex> lk(c.mu);
    // erase() gives the number of entries removed, so an unknown or already closed id returns 0.
    uint32_t ok = c.sessions.erase(session) ? 1 : 0;
    qzsim::trace(qzsim::Module::TEE, "TEEC_CloseSession", qzsim::fmt("%u", session), ok);
    return ok;
}

// Encodes the data for the session's application name and replaces the file in one step. Returns 1
// when written, else 0.
int TeecWriteSFile(uint32_t session, const char* path, const uint8_t* data, uint32_t len) {
    Client& c = client();
    std::lock_guard<std::mutex> lk(c.mu);
    teeta::Session* s = find(session);
    int ok = 0;
    // A null pointer is accepted with length 0, which stores an empty content.
    if (s && path && (data || len == 0) && len <= teeta::SFILE_MAX_DATA) {
        auto f = teeta::sfile_encode(c.keys.root, s->ta, data, len);
        std::string err;
        ok = teeta::write_file_atomic(path, f.data(), f.size(), &err) ? 1 : 0;
        if (!ok) lib_error(__func__, "cannot write " + err);
    }
    qzsim::trace(qzsim::Module::TEE, "TeecWriteSFile", qzsim::fmt("%u, %s, %u", session, path ? path : "", len), ok);
    return ok;
}

long TeecPassSDataToTA(uint32_t session, const char* path) {
    Client& c = client();
    std::lock_guard<std::mutex> lk(c.mu);
    std::vector<uint8_t> data;
    long r = 0;
    // 0 means failure, so an empty content is reported as 1 instead of its size.
    if (session_load(__func__, session, path, &data)) r = data.empty() ? 1 : static_cast<long>(data.size());
    qzsim::trace(qzsim::Module::TEE, "TeecPassSDataToTA", qzsim::fmt("%u, %s", session, path ? path : ""), r);
    return r;
}

long TeecReadSFile(uint32_t session, const char* path, uint8_t* buf, uint32_t len) {
    Client& c = client();
    std::lock_guard<std::mutex> lk(c.mu);
    std::vector<uint8_t> data;
    long r = 0;
    if (buf && session_load(__func__, session, path, &data)) {
        // Copies no more than the buffer holds: a content of 100 bytes with len 16 copies and
        // returns 16. When nothing is copied the result is 1, because 0 means failure.
        size_t n = data.size() < len ? data.size() : len;
        std::memcpy(buf, data.data(), n);
        r = n ? static_cast<long>(n) : 1;
    }
    qzsim::trace(qzsim::Module::TEE, "TeecReadSFile", qzsim::fmt("%u, %s, %u", session, path ? path : "", len), r);
    return r;
}

// Decodes the file under src_ta's name and writes it back to the same path encoded for dst_ta,
// which must be "commonTA". The session only has to exist; its own application name is not used.
int TeecReEncrypt(uint32_t session, const char* path, const char* src_ta, const char* dst_ta) {
    Client& c = client();
    std::lock_guard<std::mutex> lk(c.mu);
    std::vector<uint8_t> data;
    std::string why = "no such session or trusted application";
    int ok = 0;
    if (find(session) && src_ta && dst_ta && std::strcmp(dst_ta, "commonTA") == 0 &&
        load_sfile(c.keys, src_ta, path, &data, &why)) {
        auto f = teeta::sfile_encode(c.keys.root, dst_ta, data.data(), data.size());
        std::string err;
        ok = teeta::write_file_atomic(path, f.data(), f.size(), &err) ? 1 : 0;
        // A failed load has already put its reason in `why`, so only the write needs its own text
        // here.
        if (!ok) why = "cannot write " + err;
    }
    if (!ok) lib_error(__func__, why);
    qzsim::trace(qzsim::Module::TEE, "TeecReEncrypt", qzsim::fmt("%u, %s", session, path ? path : ""), ok);
    return ok;
}

// ------------------------------------------------------------------ file and data helpers

uint32_t _getfileLen(const char* path) {
    struct stat st;
    // Links are followed. 0 stands for a missing path, a non-regular file and a size above
    // 0x7FFFFFFF, as well as for an empty file.
    if (!path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 0x7FFFFFFF) return 0;
    return static_cast<uint32_t>(st.st_size);
}

int _read(const char* path, uint8_t* buf, uint32_t len) {
    if (!path || (!buf && len)) return -1;
    std::string err;
    FILE* f = qzsim::fopen_regular(path, &err);
    if (!f) {
        std::fprintf(stderr, "%s\n", err.c_str());
        return -1;
    }
    size_t n = std::fread(buf, 1, len, f);
    std::fclose(f);
    // Success needs exactly len bytes: a shorter file gives -1 though buf may be partly filled,
    // and a longer one succeeds with its first len bytes.
    return n == len ? 0 : -1;
}

int _write(const char* path, const uint8_t* buf, uint32_t len) {
    if (!path || (!buf && len)) return -1;
    // A regular file is replaced whole; a symbolic link is followed, so the file it names is
    // replaced and the link stays. Anything else (device, FIFO, folder, socket) is left alone.
    std::string target = path;
    struct stat st;
    // When lstat fails, as for a path that does not exist yet, the checks are skipped and the
    // write is tried on the path as given.
    if (::lstat(path, &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            char* real = ::realpath(path, nullptr);
            if (!real) return -1;
            target = real;
            std::free(real);
            // Refreshes st with the link's target, so that the regular-file test below judges the
            // target and not the link.
            if (::stat(target.c_str(), &st) != 0) return -1;
        }
        if (!S_ISREG(st.st_mode)) return -1;
    }
    return teeta::write_file_atomic(target, buf, len) ? 0 : -1;
}

void _DumpData(const uint8_t* buf, uint32_t len, const char* title) {
    std::printf("---- %s (%u bytes) ----\n", title ? title : "", len);
    // Sixteen values go on a row: 18 bytes break after index 15 and again after index 17, the
    // last. A null buffer prints the title line alone.
    for (uint32_t i = 0; buf && i < len; ++i)
        std::printf("0x%02x%s", buf[i], (i % 16 == 15 || i + 1 == len) ? "\n" : ", ");
}

int _CompareData(const uint8_t* a, const uint8_t* b, uint32_t len) {
    // A null pointer counts as different even when len is 0; two valid pointers with len 0 count
    // as equal.
    if (!a || !b) return 0;
    return std::memcmp(a, b, len) == 0 ? 1 : 0;
}

}  // extern "C"
