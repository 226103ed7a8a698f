// The trusted application's cryptography, on OpenSSL. Pure functions over bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace teeta {

enum AesMode : uint32_t { AES_CBC = 1, AES_ECB = 2, AES_CTR = 3, AES_CBC_CTS = 4 };

// AES-128 over `len` bytes (in and out may be the same buffer). ECB and CBC: whole blocks,
// a trailing part copied unchanged. CTR: any length. CBC-CTS (CS3): at least 16 bytes.
bool aes128(uint32_t mode, bool encrypt, const uint8_t key[16], const uint8_t iv[16],
            const uint8_t* in, uint8_t* out, size_t len);

enum ShaAlg { SHA1, SHA224, SHA256, SHA384, SHA512 };
size_t sha_len(ShaAlg alg);
// Digest in the standard byte order; `out` holds sha_len(alg) bytes.
bool sha(ShaAlg alg, const uint8_t* msg, size_t len, uint8_t* out);

bool hmac_sha256(const uint8_t* key, size_t key_len, const uint8_t* msg, size_t len,
                 uint8_t out[32]);

// The key ladder (see tee_client.h).
bool keyladder_derive(const uint8_t root[16], const uint8_t ladder_key[16],
                      const uint8_t cipher_key[16], uint8_t content_key[16]);

// PKCS#1 v1.5 over a SHA-256 digest, with a PEM private or public key.
// `bits` is the key size the caller expects; the signature is bits/8 bytes.
bool rsa_verify(const std::string& pem, int bits, const uint8_t digest[32], const uint8_t* sig);
bool rsa_sign(const std::string& private_pem, int bits, const uint8_t digest[32], uint8_t* sig);
// A new RSA-2048 key pair as PEM (private key, PKCS#8).
bool rsa_generate(int bits, std::string* private_pem);

bool random_bytes(uint8_t* out, size_t len);

}  // namespace teeta
