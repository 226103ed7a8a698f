// The secure-file format of the trusted application.
//   0   32  header: "QZSF", u32 version 1, u32 data length, u32 encrypted length, 16 bytes of
//           SHA-256(owner TA name)
//   32  32  format text "commonTA secure file, format 1" padded with zeros
//   64  32  SHA-256 of the clear data
//   96  n   the clear data padded with zeros to 16 bytes, AES-128-ECB under the owner's file key
//   96+n 32 HMAC-SHA-256 under the owner's MAC key over bytes 0 .. 96+n
// Bytes after the HMAC are ignored. File and MAC keys are HMAC-SHA-256(root key, label + TA).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace teeta {

constexpr size_t SFILE_DATA_OFFSET = 96;
constexpr size_t SFILE_MAX_DATA = 64u << 20;

enum class SFileKind { Secure, Clear, Bad };

std::vector<uint8_t> sfile_encode(const uint8_t root[16], const std::string& ta,
                                  const uint8_t* data, size_t len);
// Secure: verified and decrypted; Clear: no magic, taken as it stands; Bad: refused (`why`).
SFileKind sfile_decode(const uint8_t root[16], const std::string& ta, const uint8_t* file,
                       size_t file_len, std::vector<uint8_t>* data, std::string* why);

}  // namespace teeta
