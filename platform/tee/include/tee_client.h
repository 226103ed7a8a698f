/* The TEE client library: sessions with a trusted application, commands with an operation
 * record, secure files, and the file and data helpers that the self-test tool imports.
 *
 * The trusted application "commonTA" runs in the caller's process. What it computes is real:
 * AES-128 (ECB, CBC, CTR with a 128-bit big-endian counter, CBC with ciphertext stealing in
 * the CS3 form), SHA-1/224/256/384/512 (SHA-1 and SHA-256 answered last byte first), RSA-2048
 * PKCS#1 v1.5 verification over a SHA-256 digest, random numbers from the kernel.
 * ECB and CBC work on whole blocks; a trailing part of less than 16 bytes is copied unchanged.
 *
 * Key ladder (command 11): with the device root key R (16 bytes, a setting of the device in
 * state/tee/root_key), the ladder key L and the cipher key C,
 *     K1 = AES-128-ECB-Encrypt(R, L),  content key = AES-128-ECB-Decrypt(K1, C).
 * The content key stays in the session for requests with key source 1.
 *
 * The TA's RSA key pair is state/tee/ta_key.pem. Both settings are generated on first use. */
#ifndef TEE_CLIENT_H
#define TEE_CLIENT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Kinds of the operation record's buffers. */
#define TEEC_MEM_NONE 0
#define TEEC_MEM_TEMP_INPUT 4
#define TEEC_MEM_TEMP_OUTPUT 5

/* The operation record handed to TEEC_InvokeCommand (24 bytes on the 32-bit target). */
typedef struct {
    void* pIntBuf;      /* input buffer */
    uint32_t u32IntLen; /* input length in bytes */
    uint8_t u8IntType;  /* TEEC_MEM_TEMP_INPUT or TEEC_MEM_NONE */
    uint8_t au8Pad0[3];
    void* pOutBuf;      /* output buffer */
    uint32_t u32OutLen; /* output length in bytes */
    uint8_t u8OutType;  /* TEEC_MEM_TEMP_OUTPUT or TEEC_MEM_NONE */
    uint8_t au8Pad1[3];
} TEEC_Operation;

/* 0 on success, -1 when the device's TEE cannot start (its key settings unreadable). */
int TEEC_Initialize(void);
/* Closes every session of this process. */
void TEEC_Finalize(void);
/* The library's own print level: code 1 errors, 2 info, 4 trace, 8 debug, 16 dumps. */
void TEEC_SetDbgLevel(uint32_t code);
/* 1 when the session is open (handle written to *session, never 0), else 0. */
uint32_t TEEC_OpenSession(uint32_t* session, const char* ta_name);
/* 1 on success, 0 on failure. `op` may be null for commands without data. */
uint32_t TEEC_InvokeCommand(uint32_t session, uint8_t command, TEEC_Operation* op);
/* Non-zero on success. */
uint32_t TEEC_CloseSession(uint32_t session);

/* Secure files. Paths are used as given. A secure file holds a 32-byte header, a 32-byte
 * format text, the 32-byte SHA-256 of the clear data, the data encrypted block by block
 * (from offset 96, padded to 16 bytes) and an HMAC-SHA-256 over everything before it.
 * A file without the header's magic is taken as clear data. Writes replace the file
 * atomically (temporary file, fsync, rename). */
int TeecWriteSFile(uint32_t session, const char* path, const uint8_t* data, uint32_t len); /* 1 */
long TeecPassSDataToTA(uint32_t session, const char* path);    /* data length (> 0), or 0 */
long TeecReadSFile(uint32_t session, const char* path, uint8_t* buf, uint32_t len); /* bytes, or 0 */
int TeecReEncrypt(uint32_t session, const char* path, const char* src_ta, const char* dst_ta); /* 1 */

/* File and data helpers. */
uint32_t _getfileLen(const char* path);                              /* 0 on failure */
int _read(const char* path, uint8_t* buf, uint32_t len);             /* 0, or -1 */
int _write(const char* path, const uint8_t* buf, uint32_t len);      /* 0, or -1 */
void _DumpData(const uint8_t* buf, uint32_t len, const char* title);
int _CompareData(const uint8_t* a, const uint8_t* b, uint32_t len); /* 1 when equal */

#ifdef __cplusplus
}
#endif

#endif /* TEE_CLIENT_H */
