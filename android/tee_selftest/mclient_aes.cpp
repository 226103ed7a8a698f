// AES-128 tests: known answers per mode, file mode, key ladder and throughput.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kestra.h"
#include "mclient_common.h"
#include "mclient_debug.h"
#include "mclient_patterns.h"
#include "tee_device_vectors.h"

namespace {

// Offset of the data in the block built by _doAES128: five 32-bit words (0 to 19), the key (20 to
// 35), then the IV (36 to 51).
constexpr uint32_t AES_HEADER = 52;
// Six words (0 to 23), the key (24 to 39) and the IV (40 to 55). _send_command hides key bytes in
// its dump by fixed offsets, so a change to either layout must be made there too.
constexpr uint32_t KEYLADDER_HEADER = 56;
const uint8_t kZero16[16] = {};
// These must equal what cta_aes_mode returns for CBC and ECB, since doAES128 compares its result
// with them.
constexpr uint32_t kModeCbc = 1, kModeEcb = 2;
// Ascending order is relied on: doAES_MBX_TEST takes the last entry as the size of its one shared
// buffer.
const uint32_t kThroughputSizes[7] = {188, 512, 2048, 8192, 24576, 32768, 131072};

// Borrows all its pointers, either from the built-in vectors or from an External, which must
// outlive their use.
struct Pattern {
    const uint8_t* plaintext = nullptr;
    const uint8_t* ciphertext = nullptr;
    const uint8_t* key = nullptr;  // none: the key stored through the key ladder
    const uint8_t* iv = nullptr;
    uint32_t len = 0;
};

// Gives the mode number placed in the command block. The key-ladder name maps to 2 like plain ECB,
// because the cipher is the same and only the source of the key differs. A null or unknown name
// gives 0.
uint32_t cta_aes_mode(const char* mode) {
    if (!mode) return 0;
    if (!std::strcmp(mode, "aes128-cbc")) return 1;
    if (!std::strcmp(mode, "aes128-ecb")) return 2;
    if (!std::strcmp(mode, "aes128-ctr")) return 3;
    if (!std::strcmp(mode, "aes128-cbc-cts")) return 4;
    if (!std::strcmp(mode, "aes128-ecb-keyladder")) return 2;
    return 0;
}

// Input, output and key files must be given all together or not at all; a partial set is an error.
// The IV file is not counted here, and LoadExternalPattern decides whether it is needed.
int IsInternalPattern(uint8_t* internal) {
    bool in = g_get_int_file(), out = g_get_out_file(), key = g_get_key_file();
    if (in && out && key) {
        CA_DEBUG("Load external Pattern");
        *internal = 0;
        return 0;
    }
    if (!in && !out && !key) {
        *internal = 1;
        return 0;
    }
    CA_ERROR("One of input file is a null pointer");
    return -1;
}

// Assigns the whole Pattern, which resets key and iv to null, so it has to run before the key and
// IV loaders. The CTS vector has 101 bytes, six blocks and 5 bytes more; the ECB and CBC lengths
// are multiples of 16. Counter mode has no built-in vector and is refused here.
int _LoadInternalPattern(const char* mode, Pattern* p) {
    if (!std::strcmp(mode, "aes128-ecb")) {
        *p = {aes128_ecb_plaintext, aes128_ecb_ciphertext, nullptr, nullptr, 240};
    } else if (!std::strcmp(mode, "aes128-cbc")) {
        *p = {aes128_cbc_plaintext, aes128_cbc_ciphertext, nullptr, nullptr, 256};
    } else if (!std::strcmp(mode, "aes128-cbc-cts")) {
        *p = {aes128_cbc_cts_plaintext, aes128_cbc_cts_ciphertext, nullptr, nullptr, 101};
    } else if (!std::strcmp(mode, "aes128-ecb-keyladder")) {
        *p = {aes128_ecb_keyladder_plaintext, aes128_ecb_keyladder_ciphertext, nullptr, nullptr, 240};
    } else {
        CA_ERROR("%s not support\n", mode);
        return -1;
    }
    return 0;
}

int _LoadInternalKey(const char* mode, Pattern* p) {
    if (!std::strcmp(mode, "aes128-ecb")) p->key = aes128_ecb_key;
    else if (!std::strcmp(mode, "aes128-cbc")) p->key = aes128_cbc_key;
    else if (!std::strcmp(mode, "aes128-cbc-cts")) p->key = aes128_cbc_cts_key;
    else p->key = nullptr;  // the key-ladder row uses the stored key
    return 0;
}

int _LoadInternalIV(const char* mode, Pattern* p) {
    if (!std::strcmp(mode, "aes128-ecb")) p->iv = aes128_ecb_IV;
    else if (!std::strcmp(mode, "aes128-cbc")) p->iv = aes128_cbc_IV;
    else if (!std::strcmp(mode, "aes128-cbc-cts")) p->iv = aes128_cbc_cts_IV;
    else p->iv = aes128_ecb_keyladder_IV;
    return 0;
}

// Only the first step can fail: it rejects unsupported modes, so the two loaders after it see just
// the four names it accepts.
int LoadInternalPattern(const char* mode, Pattern* p) {
    if (_LoadInternalPattern(mode, p) != 0) return -1;
    _LoadInternalKey(mode, p);
    _LoadInternalIV(mode, p);
    return 0;
}

// Loaded file buffers (owned).
struct External {
    uint8_t* data = nullptr;
    uint32_t len = 0;
    uint8_t* key = nullptr;
    uint8_t* iv = nullptr;
    // There is no destructor, so each exit after a successful load must call this. Clearing the
    // pointers makes a second call harmless, as is a call when nothing was loaded, which is the
    // case with built-in vectors.
    void release() {
        if (data) _ReleaseExternalPattern(data);
        if (key) _ReleaseExternalKey(key);
        if (iv) _ReleaseExternalV(iv);
        data = key = iv = nullptr;
    }
};

// ECB uses no IV, so its IV file may be left out.
int LoadExternalPattern(External* e, bool needs_iv) {
    // Nothing is owned yet if this first load fails; the later failures must release what was
    // loaded before them.
    if (_LoadExternalPattern(&e->data, &e->len) != 0) {
        CA_ERROR("load internal pattern fail");
        return -1;
    }
    if (_LoadExternalKey(&e->key) != 0) {
        e->release();
        CA_ERROR("load internal key fail");
        return -1;
    }
    if (needs_iv && _LoadExternalIV(&e->iv) != 0) {
        e->release();
        CA_ERROR("load internal IV fail");
        return -1;
    }
    return 0;
}

// Builds one block of header and data and sends it. The output has the same length as the input.
// Since the input is copied into the block before the call, in and out may be the same buffer, as
// doAES_MBX_TEST does. Any encrypt value other than 1 means decryption.
int _doAES128(uint32_t session, uint32_t mode, const uint8_t* in, uint32_t len, uint8_t* out,
              const uint8_t* key, const uint8_t* iv, uint8_t encrypt) {
    if (len > MAX_PATTERN_FILE) return -1;
    auto* block = static_cast<uint8_t*>(std::calloc(1, AES_HEADER + len));
    if (!block) {
        CA_ERROR("malloc for pu8ClientBuf fail");
        return -1;
    }
    put_le32(block + 0, 0);
    put_le32(block + 4, AES_HEADER);
    put_le32(block + 8, len);
    put_le32(block + 12, mode);
    // 2 says that the block carries its own key, 1 that the key stored through the key ladder is
    // to be used; the key field then stays zero from calloc.
    put_le32(block + 16, key ? 2 : 1);
    if (key) std::memcpy(block + 20, key, 16);
    std::memcpy(block + 36, iv ? iv : kZero16, 16);
    if (len) std::memcpy(block + AES_HEADER, in, len);
    int r = _send_command(session, block, AES_HEADER + len, out, len,
                          encrypt == 1 ? CMD_AES_ENCRYPT : CMD_AES_DECRYPT);
    std::free(block);
    return r;
}

// The data here is the cipher key to be stored, and key is the one that goes with it in the
// header. The command returns no output, so success shows only in the result code.
int _saveCipherKeyToTEE(uint32_t session, uint32_t mode, const uint8_t* data, uint32_t len,
                        const uint8_t* key, const uint8_t* iv) {
    auto* block = static_cast<uint8_t*>(std::calloc(1, KEYLADDER_HEADER + len));
    if (!block) {
        CA_ERROR("malloc for pu8ClientBuf fail");
        return -1;
    }
    put_le32(block + 0, KEYLADDER_HEADER);
    put_le32(block + 4, len);
    put_le32(block + 8, 0);
    put_le32(block + 12, 16);
    put_le32(block + 16, mode);
    put_le32(block + 20, key ? 2 : 1);
    if (key) std::memcpy(block + 24, key, 16);
    std::memcpy(block + 40, iv ? iv : kZero16, 16);
    std::memcpy(block + KEYLADDER_HEADER, data, len);
    int r = _send_command(session, block, KEYLADDER_HEADER + len, nullptr, 0, CMD_KEYLADDER);
    std::free(block);
    if (r != 0) CA_ERROR("fail");
    return r;
}

// Runs one test on an open session. With built-in vectors the result is compared with the known
// answer; with files it is written to the output file, and no comparison is made.
int8_t doAES128(uint32_t session) {
    CA_IN();
    const char* mode = g_get_mode();
    uint32_t cipher = cta_aes_mode(mode);
    uint8_t encrypt = g_is_aes128_encryption();
    uint8_t internal = 1;
    if (IsInternalPattern(&internal) != 0) {
        CA_ERROR("check pattern attribut fail");
        return -1;
    }
    Pattern p;
    External e;
    if (internal) {
        if (LoadInternalPattern(mode, &p) != 0) {
            CA_ERROR("load internal pattern fail");
            return -1;
        }
    } else {
        // Checked before loading and before the TEE is called, so an unusable output path ends the
        // test early.
        if (_CheckExternalOutput(g_get_out_file()) != 0) return -1;
        if (LoadExternalPattern(&e, cipher != kModeEcb) != 0) {
            CA_ERROR("load external pattern fail");
            return -1;
        }
        // p only borrows from e. The loaded file takes the side that serves as input, and the
        // other side stays null because no expected answer exists.
        p.len = e.len;
        p.key = e.key;
        p.iv = e.iv;
        (encrypt ? p.plaintext : p.ciphertext) = e.data;
    }
    // ECB and CBC work on whole blocks: a tail would leave the TEE as it came, in clear.
    if ((cipher == kModeEcb || cipher == kModeCbc) && p.len % 16 != 0) {
        CA_ERROR("%s takes whole 16-byte blocks: %u bytes is not a multiple of 16", mode, p.len);
        e.release();
        return -1;
    }
    // The direction picks the side: encryption reads the plaintext and is compared with the
    // ciphertext, decryption the reverse.
    const uint8_t* input = encrypt ? p.plaintext : p.ciphertext;
    // calloc may return null for a size of 0, which would look like a lack of memory, so at least
    // one byte is requested.
    auto* out = static_cast<uint8_t*>(std::calloc(1, p.len ? p.len : 1));
    if (!out) {
        CA_ERROR("malloc for pu8OutAddr fail");
        e.release();
        return -1;
    }
    CA_DEBUG("enMode=%d\n", static_cast<int>(cipher));
    CA_DEBUG("IntAddr=0x%zx\n", reinterpret_cast<size_t>(input));
    CA_DEBUG("u32IntLen=0x%x\n", p.len);
    CA_DEBUG("OutAddr=0x%zx\n", reinterpret_cast<size_t>(out));
    CA_DEBUG("KeyAddr=0x%zx\n", reinterpret_cast<size_t>(p.key));
    CA_DEBUG("IVAddr=0x%zx\n", reinterpret_cast<size_t>(p.iv));
    CA_DEBUG("IsEncryption=0x%x\n", encrypt);
    int r = _doAES128(session, cipher, input, p.len, out, p.key, p.iv, encrypt);
    int8_t result = r == 0 ? 0 : -1;
    if (!internal) {
        // The file is written only after the command succeeded, so a failed run does not replace
        // an earlier output.
        if (r == 0) result = _write(g_get_out_file(), out, p.len) == 0 ? 0 : -1;
        CA_DEBUG("PlaintextAddr=0x%zx\n", reinterpret_cast<size_t>(p.plaintext));
        CA_DEBUG("CiphertextAddr=0x%zx\n", reinterpret_cast<size_t>(p.ciphertext));
        CA_DEBUG("KeyAddr=0x%zx\n", reinterpret_cast<size_t>(p.key));
        CA_DEBUG("IVAddr=0x%zx\n", reinterpret_cast<size_t>(p.iv));
        // From here on p's pointers are dangling; the remaining code uses only out and result.
        e.release();
    } else if (r == 0) {
        const uint8_t* expected = encrypt ? p.ciphertext : p.plaintext;
        if (std::memcmp(expected, out, p.len) != 0) {
            CA_DEBUG("pu8TempAddr");
            mclient_dump(expected, p.len);
            std::printf("\n");
            CA_DEBUG("pu8OutAddr");
            mclient_dump(out, p.len);
            std::printf("\n");
            CA_ERROR("compare fail");
            result = -1;
        }
    }
    std::free(out);
    if (result == -1) CA_ERROR("fail");
    else CA_OK();
    return result;
}

// size / 1024.0 is the amount of data in MB only for 1024 rounds, the count both callers pass:
// 2048 bytes times 1024 rounds are 2 MB, and 2048 / 1024.0 is 2.
void print_timing(uint32_t size, uint32_t elapsed_ms, uint32_t rounds) {
    double elapsed = static_cast<double>(elapsed_ms);
    CA_INFO("============ AES(%d) ============\n", static_cast<int>(size));
    CA_INFO("Total costs time     : %0.0f (ms)\n", elapsed);
    CA_INFO("Average time         : %0.3f (ms)\n", elapsed / rounds);
    CA_INFO("Execute Rate         : %0.3f (MB/sec)\n", (size / 1024.0) / (elapsed / 1024.0));
    CA_INFO("==================================\n");
}

}  // namespace

namespace {
// One AES test on its own session; with the key ladder, the cipher key is stored first.
int8_t aes_on_session(bool keyladder) {
    uint32_t session = 0;
    if (TEEC_OpenSession(&session, TA_NAME) != 1) {
        CA_ERROR("fail");
        return -1;
    }
    // The key must be stored before doAES128 runs, because the key-ladder vector carries no key of
    // its own and its block asks for the stored one.
    if (keyladder && _saveCipherKeyToTEE(session, 2, aes128_ecb_keyladder_cipher_key, 16,
                                         aes128_ecb_keyladder_key, kZero16) != 0) {
        CA_ERROR("save cipher key to tee fail");
        TEEC_CloseSession(session);
        return -1;
    }
    int8_t r = doAES128(session);
    // TEEC calls report success as 1 and failure as 0, the reverse of the 0 and -1 used by the
    // helpers here. A failed close overrides a passed test.
    if (TEEC_CloseSession(session) == 0) {
        CA_ERROR("fail");
        return -1;
    }
    return r;
}
}  // namespace

int8_t verifyAES128() { return aes_on_session(false); }
int8_t verifyKeyLadder() { return aes_on_session(true); }

// Measures decryption in mode 1 with one command per round, so the time includes building and
// copying the block in _doAES128. At the largest size, 1024 rounds move 128 MB.
int8_t doAES_MBX_TEST() {
    uint32_t session = 0;
    if (TEEC_OpenSession(&session, TA_NAME) != 1) return -1;
    const uint32_t largest = kThroughputSizes[6];
    auto* buf = static_cast<uint8_t*>(std::malloc(largest));
    if (!buf) {
        CA_ERROR("malloc for pu8TempAddr fail");
        TEEC_CloseSession(session);
        return -1;
    }
    std::memset(buf, 0, largest);  // read by the TA; its value does not matter
    const uint32_t rounds = 1024;
    CA_INFO("======= Execute Times  : %d ======\n", static_cast<int>(rounds));
    int r = 0;
    for (uint32_t size : kThroughputSizes) {
        uint32_t start = ZvOS_GetSystemTime();
        for (uint32_t i = 0; i < rounds; ++i) r = _doAES128(session, 1, buf, size, buf, kZero16, kZero16, 0);
        print_timing(size, ZvOS_GetSystemTime() - start, rounds);
    }
    int8_t result = r == 0 ? 0 : -1;
    if (TEEC_CloseSession(session) == 0) result = -1;
    std::free(buf);
    return result;
}

// Sends a single command per size that carries only the size, not the data. The rate printed
// therefore rests on the TA doing 1024 rounds for each command.
int8_t doAES_MULTI_TEST() {
    uint32_t session = 0;
    if (TEEC_OpenSession(&session, TA_NAME) != 1) return -1;
    uint8_t word[4];
    int r = 0;
    for (uint32_t size : kThroughputSizes) {
        // The same four bytes serve as input and output, so the size has to be written again
        // before each command.
        put_le32(word, size);
        uint32_t start = ZvOS_GetSystemTime();
        r = _send_command(session, word, 4, word, 4, CMD_AES_MULTI);
        print_timing(size, ZvOS_GetSystemTime() - start, 1024);
    }
    int8_t result = r == 0 ? 0 : -1;
    if (TEEC_CloseSession(session) == 0) result = -1;
    return result;
}
