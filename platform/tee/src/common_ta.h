// The trusted application "commonTA" behind the client library, in the caller's process.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "device_keys.h"
#include "tee_client.h"

namespace teeta {

struct Session {
    std::string ta;
    bool has_content_key = false;
    uint8_t content_key[16] = {};
};

// Runs one command; false with `why` when it fails.
bool ta_invoke(const DeviceKeys& keys, Session& s, uint8_t cmd, TEEC_Operation* op,
               std::string* why);
uint32_t ta_log_level();

// Hands files (device path, bytes) to the secure-storage daemon through the secure update
// area and waits until it reports them written. Used by command 14.
bool ta_store_via_daemon(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files,
                         uint32_t timeout_ms, std::string* why);

// A value of the device's "tee" settings, or `fallback` when the board has none.
uint32_t tee_setting(const char* key, uint32_t fallback);

}  // namespace teeta
