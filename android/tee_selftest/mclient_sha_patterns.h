// Built-in messages and expected digests of the SHA tests (no terminating zeros).
#pragma once

#include <cstdint>

extern const char sha1_dataInt[124];
extern const uint8_t sha1_hashOut[20];
extern const char sha224_dataInt[13];
extern const uint8_t sha224_hashOut[28];
extern const uint8_t sha256_dataInt[512];
extern const uint8_t sha256_hashOut[32];
extern const char sha384_dataInt[12];
extern const uint8_t sha384_hashOut[48];
extern const char sha512_dataInt[17];
extern const uint8_t sha512_hashOut[64];
