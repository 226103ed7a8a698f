// SHA digest tests: known answers for five algorithms, SHA-256 also over a file.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mclient_common.h"
#include "mclient_debug.h"
#include "mclient_sha_patterns.h"

namespace {

// Runs the digest tests through a TEE session and decides pass or fail. A row pairs a message with
// its known answer and both lengths, and only points at memory it does not own. SHA-1, SHA-224,
// SHA-384 and SHA-512 share one routine, which loads the row, opens a session, sends the request,
// closes the session and compares. SHA-256 has its own path: given an input and an output file, it
// digests the file and writes the result out in place of comparing it.
struct ShaRow {
    const uint8_t* msg;
    uint32_t msg_len;
    const uint8_t* expected;
    uint32_t digest_len;
};

const uint8_t* bytes(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

// The lengths are spelled out because the arrays have no terminating zero, so strlen would run
// past their end. They must match the sizes in mclient_sha_patterns.h.
void LoadSha1InternalPattern(ShaRow* r) { *r = {bytes(sha1_dataInt), 124, sha1_hashOut, 20}; }
void LoadSha224InternalPattern(ShaRow* r) { *r = {bytes(sha224_dataInt), 13, sha224_hashOut, 28}; }
void LoadSha384InternalPattern(ShaRow* r) { *r = {bytes(sha384_dataInt), 12, sha384_hashOut, 48}; }
void LoadSha512InternalPattern(ShaRow* r) { *r = {bytes(sha512_dataInt), 17, sha512_hashOut, 64}; }
int LoadSha256InternalPattern(ShaRow* r) {
    *r = {sha256_dataInt, 512, sha256_hashOut, 32};
    return 0;
}

// Builds the digest request block and sends `command`; 0 or -1.
int send_digest(uint32_t session, const uint8_t* msg, uint32_t len, uint8_t* out, uint32_t out_len,
                uint8_t command) {
    if (len > MAX_PATTERN_FILE) return -1;
    auto* block = static_cast<uint8_t*>(std::calloc(1, 8 + len));
    if (!block) {
        CA_ERROR("malloc for pu8ClientBuf fail");
        return -1;
    }
    // An 8-byte header goes before the message: the first word holds 8, which is also where the
    // message starts, the second its length. The 13-byte SHA-224 message gives the words 8 and 13
    // and a block of 21 bytes.
    put_le32(block, 8);
    put_le32(block + 4, len);
    // An empty message may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (len) std::memcpy(block + 8, msg, len);
    CA_DEBUG("OutAddr=0x%zx\n", reinterpret_cast<size_t>(out));
    if (command != CMD_SHA256) CA_DEBUG("u32OutAddrLen : %d\n", static_cast<int>(out_len));
    int r = _send_command(session, block, 8 + len, out, out_len, command);
    std::free(block);
    return r;
}

bool compare_digest(const ShaRow& row, const uint8_t* out, const char* label) {
    if (std::memcmp(row.expected, out, row.digest_len) == 0) return true;
    CA_ERROR("compare fail");
    // The label is itself the format string, and its one conversion takes the digest length.
    CA_DEBUG(label, row.digest_len);
    mclient_dump(row.expected, row.digest_len);
    std::printf("\n");
    CA_DEBUG("pu8OutAddr");
    mclient_dump(out, row.digest_len);
    std::printf("\n");
    return false;
}

// The one shape of the SHA-1, SHA-224, SHA-384 and SHA-512 tests: the comparison decides, so
// a failed session or request leaves the zero-filled buffer, which never matches.
int8_t known_answer(void (*load)(ShaRow*), uint8_t command, const char* label) {
    CA_IN();
    ShaRow row;
    load(&row);
    auto* out = static_cast<uint8_t*>(std::calloc(1, row.digest_len));
    if (!out) {
        CA_ERROR("malloc for pu8OutAddr fail");
        return -1;
    }
    uint32_t session = 0;
    if (TEEC_OpenSession(&session, TA_NAME) == 1) {
        send_digest(session, row.msg, row.msg_len, out, row.digest_len, command);
        TEEC_CloseSession(session);
    }
    bool ok = compare_digest(row, out, label);
    std::free(out);
    if (ok) CA_OK();
    return ok ? 0 : -1;
}

int IsSha256InternalPattern(uint8_t* internal) {
    // An option that was not given is a null pointer and becomes false. Both names select the file
    // run, neither selects the built-in pattern, and a lone -i or -o is refused.
    bool in = g_get_int_file(), out = g_get_out_file();
    if (in && out) {
        CA_DEBUG("Load external Pattern");
        *internal = 0;
        return 0;
    }
    if (!in && !out) {
        *internal = 1;
        return 0;
    }
    CA_ERROR("One of input file is a null pointer");
    return -1;
}

int LoadSha256ExternalPattern(uint8_t** buf, uint32_t* len) {
    if (_LoadExternalPattern(buf, len) != 0) {
        CA_ERROR("load internal pattern fail");
        return -1;
    }
    return 0;
}

}  // namespace

int8_t doSHA1() { return known_answer(LoadSha1InternalPattern, CMD_SHA1, "HashOut,len=0x%x\n"); }
int8_t doSHA224() { return known_answer(LoadSha224InternalPattern, CMD_SHA224, "HashOut,len=0x%x\n"); }
int8_t doSHA384() { return known_answer(LoadSha384InternalPattern, CMD_SHA384, "u32HashOut,len=0x%x\n"); }
int8_t doSHA512() { return known_answer(LoadSha512InternalPattern, CMD_SHA512, "HashOut,len=0x%x\n"); }

int8_t doSHA256() {
    CA_IN();
    uint8_t internal = 1;
    if (IsSha256InternalPattern(&internal) != 0) {
        CA_ERROR("check pattern attribut fail");
        return -1;
    }
    ShaRow row{};
    uint8_t* loaded = nullptr;
    if (internal) {
        if (LoadSha256InternalPattern(&row) != 0) {
            CA_ERROR("load internal pattern fail");
            return -1;
        }
    } else {
        uint32_t len = 0;
        // The output is checked before the input is loaded, so a refusal here has no buffer to
        // release.
        if (_CheckExternalOutput(g_get_out_file()) != 0) return -1;
        if (LoadSha256ExternalPattern(&loaded, &len) != 0) {
            CA_ERROR("load external pattern fail");
            return -1;
        }
        // A file has no known answer, so expected stays null and this row must not reach
        // compare_digest.
        row = {loaded, len, nullptr, 32};
    }
    auto* out = static_cast<uint8_t*>(std::calloc(1, 32));
    if (!out) {
        CA_ERROR("malloc for pu8OutAddr fail");
        if (loaded) _ReleaseExternalPattern(loaded);
        return -1;
    }
    int step = -1;
    uint32_t session = 0;
    if (TEEC_OpenSession(&session, TA_NAME) == 1) {
        step = send_digest(session, row.msg, row.msg_len, out, 32, CMD_SHA256);
        // TEEC_CloseSession reports failure as 0, and a failed close fails the test even when the
        // digest arrived.
        if (TEEC_CloseSession(session) == 0) step = -1;
    }
    if (step == -1) {
        std::free(out);
        if (loaded) _ReleaseExternalPattern(loaded);
        CA_ERROR("_doSAH256 fail");
        return -1;
    }
    int8_t result;
    if (!internal) {
        result = _write(g_get_out_file(), out, 32) == 0 ? 0 : -1;
        _ReleaseExternalPattern(loaded);
    } else {
        result = compare_digest(row, out, "u32HashOut,len=0x%x\n") ? 0 : -1;
    }
    std::free(out);
    if (result == 0) CA_OK();
    return result;
}
