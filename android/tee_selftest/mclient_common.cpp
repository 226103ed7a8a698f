/*
 * Carries commands from the self-tests to the TA, loads and checks the files they work with, and
 * times some commands that take no operation. Tests open a session, build a block with put_le32
 * and pass it to _send_command, which wraps it in a TEEC operation and turns the TEEC result into
 * 0 or -1. File loaders return heap buffers that the caller gives back through the matching
 * release function. A session opened here is closed on the later failure paths as well.
 */
#include "mclient_common.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "kestra.h"
#include "mclient_debug.h"

// Lowest byte first, whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
void put_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The operation only points at the caller's buffers, so both must stay valid until this returns.
// Without an output buffer, the output fields keep the zeros from calloc.
int _send_command(uint32_t session, uint8_t* in, uint32_t in_len, uint8_t* out, uint32_t out_len,
                  uint8_t command) {
    auto* op = static_cast<TEEC_Operation*>(std::calloc(1, sizeof(TEEC_Operation)));
    if (!op) {
        CA_ERROR("malloc for pstTeecOp fail");
        return -1;
    }
    op->pIntBuf = in;
    op->u32IntLen = in_len;
    op->u8IntType = TEEC_MEM_TEMP_INPUT;
    CA_DEBUG("Dump 64 bytes from pu8IntBuf");
    // Key fields of the AES and key-ladder blocks are not shown.
    size_t hidden[2][2] = {{0, 0}, {0, 0}};
    if (command == CMD_AES_DECRYPT || command == CMD_AES_ENCRYPT) {
        // Bytes 20 to 35 are the key field of the block built by _doAES128; the end of a range is
        // exclusive.
        hidden[0][0] = 20;
        hidden[0][1] = 36;
    } else if (command == CMD_KEYLADDER) {
        hidden[0][0] = 24;
        hidden[0][1] = 40;
        // The key-ladder payload is itself a key, so it is hidden along with the header's key
        // field. Its range ends at 72 although at most 64 bytes are dumped, so it covers the whole
        // tail.
        hidden[1][0] = 56;
        hidden[1][1] = 72;
    }
    mclient_dump_ranges(in, in_len < 64 ? in_len : 64, hidden, 2);
    if (out) {
        CA_DEBUG("output to temp memory");
        op->pOutBuf = out;
        op->u32OutLen = out_len;
        op->u8OutType = TEEC_MEM_TEMP_OUTPUT;
    } else {
        CA_DEBUG("no output");
    }
    uint32_t r = TEEC_InvokeCommand(session, command, op);
    std::free(op);
    // TEEC_InvokeCommand gives 0 on failure, while callers of this function test for 0 as success.
    if (r == 0) {
        CA_ERROR("fail");
        return -1;
    }
    return 0;
}

int setTEEDebugLevel(uint8_t level) {
    uint32_t session = 0;
    TEEC_OpenSession(&session, TA_NAME);
    // Success is judged by the handle, not by the return value, which is why session has to start
    // at 0.
    if (session == 0) {
        CA_ERROR("OpenSession fail");
        return -1;
    }
    auto* op = static_cast<TEEC_Operation*>(std::calloc(1, sizeof(TEEC_Operation)));
    if (!op) {
        CA_ERROR("malloc for pstTeecOp fail");
        TEEC_CloseSession(session);
        return -1;
    }
    op->pIntBuf = &level;
    op->u32IntLen = 1;
    op->u8IntType = TEEC_MEM_TEMP_INPUT;
    uint32_t r = TEEC_InvokeCommand(session, CMD_TEE_DEBUG_LEVEL, op);
    TEEC_CloseSession(session);
    std::free(op);
    if (r != 1) {
        CA_ERROR("fail");
        return -1;
    }
    return 0;
}

// Returns a buffer of exactly the file's length, owned by the caller, or null after logging. Files
// of length 0 or above MAX_PATTERN_FILE are refused before any allocation. len may be null, and it
// is written only on success.
uint8_t* __LoadExternalPattern(const char* path, uint32_t* len) {
    if (!path) {
        CA_ERROR("sIntFile is a null pointer");
        return nullptr;
    }
    uint32_t n = _getfileLen(path);
    if (n == 0 || n > MAX_PATTERN_FILE) {
        CA_ERROR(" get %s lenght fail\n", path);
        return nullptr;
    }
    auto* buf = static_cast<uint8_t*>(std::calloc(1, n));
    if (!buf) {
        CA_ERROR("malloc for pu32IntAddr fail");
        return nullptr;
    }
    if (_read(path, buf, n) == -1) {
        std::free(buf);
        CA_ERROR(" read %s fail\n", path);
        return nullptr;
    }
    if (len) *len = n;
    return buf;
}

void __DelExternalPattern(uint8_t* buf) { std::free(buf); }

int _LoadExternalPattern(uint8_t** buf, uint32_t* len) {
    *buf = __LoadExternalPattern(g_get_int_file(), len);
    if (!*buf) {
        CA_ERROR("load %s fail\n", g_get_int_file() ? g_get_int_file() : "(none)");
        return -1;
    }
    return 0;
}

namespace {
// A key or IV file gives 16 bytes; a shorter file is refused rather than over-read.
int load_16(const char* path, const char* what, uint8_t** buf) {
    *buf = nullptr;
    if (!path) {
        CA_ERROR("no %s given (%s)", what, what[0] == 'k' ? "-k" : "-v");
        return -1;
    }
    // A longer file is accepted, but the block builders copy only its first 16 bytes. The buffer
    // is freed and nulled when too short, so the common error exit below handles that case too.
    uint32_t n = 0;
    *buf = __LoadExternalPattern(path, &n);
    if (*buf && n < 16) {
        CA_ERROR("%s holds %u bytes, 16 needed\n", path, n);
        __DelExternalPattern(*buf);
        *buf = nullptr;
    }
    if (!*buf) {
        CA_ERROR("load %s fail\n", path);
        return -1;
    }
    return 0;
}
}  // namespace

int _LoadExternalKey(uint8_t** buf) { return load_16(g_get_key_file(), "key file", buf); }
int _LoadExternalIV(uint8_t** buf) { return load_16(g_get_iv_file(), "IV file", buf); }
void _ReleaseExternalPattern(uint8_t* buf) { __DelExternalPattern(buf); }
void _ReleaseExternalKey(uint8_t* buf) { __DelExternalPattern(buf); }
void _ReleaseExternalV(uint8_t* buf) { __DelExternalPattern(buf); }

// A path that does not exist yet is fine, and so is a regular file or a link that leads to one.
int _CheckExternalOutput(const char* path) {
    if (!path) {
        CA_ERROR("no output file given (-o)");
        return -1;
    }
    struct stat st;
    if (::lstat(path, &st) != 0) return 0;  // a new file
    // lstat described the link itself; this stat replaces st with the link's target, so the type
    // checks below judge what would really be written.
    if (S_ISLNK(st.st_mode) && ::stat(path, &st) != 0) {
        CA_ERROR("output file %s is a symbolic link to nothing: refused, nothing written", path);
        return -1;
    }
    if (S_ISREG(st.st_mode)) return 0;
    const char* what = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                       : S_ISFIFO(st.st_mode)                     ? "a FIFO"
                       : S_ISDIR(st.st_mode)                      ? "a folder"
                       : S_ISSOCK(st.st_mode)                     ? "a socket"
                                                                  : "not a regular file";
    CA_ERROR("output file %s is %s: refused, nothing written", path, what);
    return -1;
}

int8_t doMBX_UNIT_TEST() {
    uint32_t session = 0;
    if (TEEC_OpenSession(&session, TA_NAME) != 1) {
        CA_ERROR("Open fail");
        return -1;
    }
    CA_INFO("Testing mbx Performance....\n");
    // The dots printed in the loop fall within the measured time.
    uint32_t start = ZvOS_GetSystemTime();
    for (int i = 0; i < 1000; ++i) {
        std::printf(".");
        if (TEEC_InvokeCommand(session, CMD_MBX, nullptr) != 1) {
            TEEC_CloseSession(session);
            CA_ERROR("Invoke command fail");
            return -1;
        }
    }
    uint32_t elapsed = ZvOS_GetSystemTime() - start;
    CA_INFO("mbx execute times    : %d\n", 1000);
    CA_INFO("mbx total costs time : %d (ms)\n", static_cast<int>(elapsed));
    // Integer division drops the fraction: 1999 ms over 1000 calls is shown as 1 ms.
    CA_INFO("mbx average time  :  : %d (ms)\n", static_cast<int>(elapsed / 1000u));
    if (TEEC_CloseSession(session) == 0) {
        CA_ERROR("Close Session fail");
        return -1;
    }
    return 0;
}

int8_t doHardWareMemcpyTest() {
    uint32_t session = 0;
    if (TEEC_OpenSession(&session, TA_NAME) != 1) {
        CA_ERROR("Open fail");
        return -1;
    }
    if (TEEC_InvokeCommand(session, CMD_HW_MEMCPY, nullptr) != 1) {
        TEEC_CloseSession(session);
        CA_ERROR("Invoke command fail");
        return -1;
    }
    if (TEEC_CloseSession(session) == 0) {
        CA_ERROR("Close Session fail");
        return -1;
    }
    return 0;
}

// Unlike the mailbox test, it sends a single command and divides its time by 1000, so the average
// holds only if the TA repeats the operation 1000 times for that command.
int8_t doCryptoPerformanceTest(uint8_t command, const char* label) {
    uint32_t session = 0;
    if (TEEC_OpenSession(&session, TA_NAME) != 1) {
        CA_ERROR("Open fail");
        return -1;
    }
    CA_INFO("Testing %s Performance....\n", label);
    uint32_t start = ZvOS_GetSystemTime();
    if (TEEC_InvokeCommand(session, command, nullptr) != 1) {
        TEEC_CloseSession(session);
        CA_ERROR("Invoke command fail");
        return -1;
    }
    uint32_t elapsed = ZvOS_GetSystemTime() - start;
    CA_INFO("%s execute times        : %d\n", label, 1000);
    CA_INFO("%s total costs time     : %d (ms)\n", label, static_cast<int>(elapsed));
    // Adding half the divisor rounds to the nearest millisecond: 1499 ms gives 1, and 1500 ms
    // gives 2.
    CA_INFO("%s average time(round)  : %d (ms)\n", label, static_cast<int>((elapsed + 500u) / 1000u));
    if (TEEC_CloseSession(session) == 0) {
        CA_ERROR("Close Session fail");
        return -1;
    }
    return 0;
}
