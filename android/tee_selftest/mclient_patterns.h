// Built-in patterns of the AES tests. The key-ladder ciphertext depends on the device's root
// key and comes from the build (tee_device_vectors.h, made for the default device).
#pragma once

#include <cstdint>

extern const uint8_t aes128_ecb_plaintext[240], aes128_ecb_ciphertext[240], aes128_ecb_key[16],
    aes128_ecb_IV[16];
extern const uint8_t aes128_cbc_plaintext[256], aes128_cbc_ciphertext[256], aes128_cbc_key[16],
    aes128_cbc_IV[16];
extern const uint8_t aes128_cbc_cts_plaintext[101], aes128_cbc_cts_ciphertext[101],
    aes128_cbc_cts_key[16], aes128_cbc_cts_IV[16];
extern const uint8_t aes128_ecb_keyladder_plaintext[240], aes128_ecb_keyladder_key[16],
    aes128_ecb_keyladder_cipher_key[16], aes128_ecb_keyladder_IV[16];
