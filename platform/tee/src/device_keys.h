// The device's TEE settings: the root key of the key ladder and the TA's RSA-2048 key pair,
// kept in the simulated device's state folder and generated on first use.
#pragma once

#include <cstdint>
#include <string>

namespace teeta {

struct DeviceKeys {
    uint8_t root[16] = {};
    std::string ta_pem;  // private key, PEM
};

// `dir` is the folder of the settings (state/tee of the device). Missing settings are made
// when `create` is set; a file that is there but unreadable or malformed is an error (it is
// never replaced). Safe against several processes creating at once.
bool device_keys_load(const std::string& dir, bool create, DeviceKeys* out, std::string* err);
// The folder of the current device.
std::string device_keys_dir();

// Writes `data` as the file `path`: temporary file beside it, fsync, rename, fsync of the
// folder. Mode 0600. False (and the old file untouched) on any failure.
// What is there and is not a regular file is refused. *error, when given, says why.
bool write_file_atomic(const std::string& path, const uint8_t* data, size_t len, std::string* error = nullptr);
// A regular file of at most `limit` bytes, whole (the shared reader: nothing waits on a FIFO).
bool read_whole_file(const std::string& path, std::string* out, size_t limit, std::string* error = nullptr);

}  // namespace teeta
