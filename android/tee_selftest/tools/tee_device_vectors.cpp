// Build step for the default device: makes its TEE settings (root key, TA key pair) when they
// are missing, and writes what depends on them: the self-test's built-in key-ladder
// ciphertext and RSA-2048 signature (a header), the secure test file "/Customer/en_test",
// and "/tee/mmap.ini" from the board's memory map.
//   tee_device_vectors <device dir> <memory.json> <out header> <out mmap.ini> <out en_test>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "device_keys.h"
#include "mclient_patterns.h"
#include "sfile.h"
#include "ta_crypto.h"

namespace {

void array(std::ostringstream& o, const char* name, const uint8_t* b, size_t n) {
    o << "inline constexpr uint8_t " << name << "[" << n << "] = {";
    for (size_t i = 0; i < n; ++i) {
        if (i % 12 == 0) o << "\n   ";
        char t[8];
        std::snprintf(t, sizeof t, " 0x%02x,", b[i]);
        o << t;
    }
    o << "\n};\n";
}

// Writes only when the content changes, so that a rebuild does not recompile the tool's users.
bool write_if_changed(const std::string& path, const std::string& text) {
    std::string old;
    if (teeta::read_whole_file(path, &old, 1 << 24) && old == text) return true;
    return teeta::write_file_atomic(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool mmap_ini(const std::string& memory_json, std::string* out) {
    std::ifstream in(memory_json);
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_object() && doc.contains("memory")) doc = doc["memory"];
    if (!doc.is_array()) return false;
    for (const auto& a : doc) {
        if (a.value("name", "") != "E_SECURE_UPDATE_AREA") continue;
        char buf[256];
        std::snprintf(buf, sizeof buf,
                      "# Memory map of the simulated device: the areas the TEE shares.\n"
                      "E_SECURE_UPDATE_AREA_ADR\t0x%08x\n"
                      "E_SECURE_UPDATE_AREA_LEN\t0x%08x\n"
                      "E_SECURE_UPDATE_AREA_MEMORY_TYPE\t(MIF0)\n",
                      a.value("phy", 0u), a.value("size", 0u));
        *out = buf;
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s <device dir> <memory.json> <header> <mmap.ini> <en_test>\n", argv[0]);
        return 2;
    }
    teeta::DeviceKeys keys;
    std::string err;
    if (!teeta::device_keys_load(std::string(argv[1]) + "/state/tee", true, &keys, &err)) {
        std::fprintf(stderr, "tee_device_vectors: %s\n", err.c_str());
        return 1;
    }
    // Key-ladder row: the content key the ladder makes, then ECB over the plaintext.
    uint8_t content[16], ct[240], hash[32], sig[256];
    static const uint8_t iv[16] = {};
    static const char message[] = "tee_selftest rsa2048-auth message";
    if (!teeta::keyladder_derive(keys.root, aes128_ecb_keyladder_key, aes128_ecb_keyladder_cipher_key, content) ||
        !teeta::aes128(teeta::AES_ECB, true, content, iv, aes128_ecb_keyladder_plaintext, ct, sizeof ct) ||
        !teeta::sha(teeta::SHA256, reinterpret_cast<const uint8_t*>(message), sizeof message - 1, hash) ||
        !teeta::rsa_sign(keys.ta_pem, 2048, hash, sig)) {
        std::fprintf(stderr, "tee_device_vectors: cryptography failed\n");
        return 1;
    }
    std::ostringstream h;
    h << "// Made by the build for the default device's TEE settings; do not edit.\n"
         "#pragma once\n#include <cstdint>\n\n";
    array(h, "aes128_ecb_keyladder_ciphertext", ct, sizeof ct);
    array(h, "u8Hash", hash, sizeof hash);
    array(h, "u8Signature", sig, sizeof sig);

    std::string ini;
    if (!mmap_ini(argv[2], &ini)) {
        std::fprintf(stderr, "tee_device_vectors: no E_SECURE_UPDATE_AREA in %s\n", argv[2]);
        return 1;
    }
    // The secure test file: 256 bytes of a fixed pattern, sealed for "commonTA". Sealing is
    // deterministic, so an unchanged device gives the same file.
    uint8_t clear[256];
    for (int i = 0; i < 256; ++i) clear[i] = static_cast<uint8_t>(255 - i);
    auto sealed = teeta::sfile_encode(keys.root, "commonTA", clear, sizeof clear);
    if (!write_if_changed(argv[3], h.str()) || !write_if_changed(argv[4], ini) ||
        !write_if_changed(argv[5], std::string(sealed.begin(), sealed.end()))) {
        std::fprintf(stderr, "tee_device_vectors: cannot write the outputs\n");
        return 1;
    }
    return 0;
}
