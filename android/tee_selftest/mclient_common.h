// Requests to "commonTA", the option store's accessors, file loaders and the small TEE tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tee_client.h"

constexpr const char* TA_NAME = "commonTA";

// Command identifiers of "commonTA".
enum : uint8_t {
    CMD_MBX = 1,
    CMD_CRYPTO_SELFTEST = 5,
    CMD_AES_DECRYPT = 6,
    CMD_AES_ENCRYPT = 7,
    CMD_SHA256 = 10,
    CMD_KEYLADDER = 11,
    CMD_TEE_DEBUG_LEVEL = 13,
    CMD_TA_SSTORE = 14,
    CMD_SHA1 = 18,
    CMD_SHA384 = 20,
    CMD_SHA512 = 21,
    CMD_SHA224 = 22,
    CMD_DSCMB = 23,
    CMD_PERF_SHA1 = 24,
    CMD_PERF_AES_CTR = 25,
    CMD_PERF_AES_ECB = 26,
    CMD_PERF_RSA1024 = 27,
    CMD_HW_MEMCPY = 28,
    CMD_RSA2048 = 29,
    CMD_AES_MULTI = 30,
    CMD_RANDOM = 32,
};

// Option store (tee_selftest.cpp).
const char* g_get_mode();
const char* g_get_int_file();
const char* g_get_out_file();
const char* g_get_key_file();
const char* g_get_iv_file();
uint8_t g_is_aes128_encryption();
uint8_t g_get_tee_debug_level();

void put_le32(uint8_t* p, uint32_t v);

// Packs and sends one request; 0 on success, -1 on failure.
int _send_command(uint32_t session, uint8_t* in, uint32_t in_len, uint8_t* out, uint32_t out_len,
                  uint8_t command);
int setTEEDebugLevel(uint8_t level);

// Whole-file loaders. Files larger than MAX_PATTERN_FILE are refused.
constexpr uint32_t MAX_PATTERN_FILE = 64u << 20;
uint8_t* __LoadExternalPattern(const char* path, uint32_t* len = nullptr);
void __DelExternalPattern(uint8_t* buf);
int _LoadExternalPattern(uint8_t** buf, uint32_t* len);
// Key and IV files must hold at least 16 bytes; the first 16 are used.
int _LoadExternalKey(uint8_t** buf);
int _LoadExternalIV(uint8_t** buf);
void _ReleaseExternalPattern(uint8_t* buf);
void _ReleaseExternalKey(uint8_t* buf);
void _ReleaseExternalV(uint8_t* buf);
// The output file ("-o") may be a new name, a regular file or a symbolic link to one, which is
// then replaced; anything else (device, FIFO, folder, socket) is refused with a message.
// 0, or -1.
int _CheckExternalOutput(const char* path);

int8_t doMBX_UNIT_TEST();
int8_t doHardWareMemcpyTest();
int8_t doCryptoPerformanceTest(uint8_t command, const char* label);

// Entries of the other test files.
int8_t verifyAES128();
int8_t verifyKeyLadder();
int8_t doAES_MBX_TEST();
int8_t doAES_MULTI_TEST();
int8_t doSHA1();
int8_t doSHA224();
int8_t doSHA256();
int8_t doSHA384();
int8_t doSHA512();
int8_t doRSA2048Auth();
int8_t doCryptoSelfTest();
int8_t doDSCMB_TEST();
int8_t doGenRandomNumber();
int8_t doGenRandomNumberTest();
int8_t MemAllocTest();
int8_t doSStoreSelfTest();
int8_t unplug_power_test_case();
int8_t AskTAtoDoSStore();
int8_t ReadSfile();
