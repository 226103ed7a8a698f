// The secure-storage daemon's work, apart from its process: reading the memory-map file and
// writing one batch of the secure update area into the storage root.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace secstore {

// Where the log lines go: error lines always, debug lines only with "-d".
struct Log {
    bool debug = false;
    std::function<void(bool error, const char* fn, int line, const std::string& text)> sink;
    void err(const char* fn, int line, const std::string& t) const {
        if (sink) sink(true, fn, line, t);
    }
    void dbg(const char* fn, int line, const std::string& t) const {
        if (debug && sink) sink(false, fn, line, t);
    }
};
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

struct MmapInfo {
    uint32_t adr = 0;  // physical address (0x40000000 added behind unit 1)
    uint32_t len = 0;
    uint32_t mif0 = 0;  // 1: unit 0
};

// Parses the memory-map description: the three keys sought one after the other, each line
// read as at most 127 characters. False with the error logged.
bool parse_mmap(const std::string& text, MmapInfo* out, const Log& log);

// The text of a record path for a log line: control characters, backslashes and bytes above
// 0x7E as \xHH, so that a name can never start a line of its own.
std::string escaped(const char* text, size_t max);

// The record path with its first two components dropped, as components below the storage
// root. Refused (false, `why`): no terminating zero within the field, fewer than three
// components, "." or "..", a component too long for a name with "_new" appended, a control
// character anywhere.
bool target_components(const char* field, size_t field_size, std::vector<std::string>* out,
                       std::string* why);

// Writes `data` as the file named by `comps` below the folder `root_fd`: no folder is made and
// no symbolic link followed; the content goes to "<name>_new" (created 0600), is synced and
// then renamed over the name, and the folder synced. False (`why`) leaves any old file whole.
bool write_confined(int root_fd, const std::vector<std::string>& comps, const uint8_t* data,
                    size_t size, std::string* why);

struct BatchResult {
    int count = 0;    // records in the batch (0 when the count itself was refused)
    int written = 0;
    int failed = 0;
};

// Handles the pending batch of the area (the caller holds the hardware semaphore): every
// record is checked against the area, its data taken from its own place, and written; a
// refused record is logged and skipped. Ends with the header {0, done, failed}; a count of 0
// or less, or more than the area holds, is answered as refused (DONE_FAILED).
BatchResult handle_batch(uint8_t* area, uint32_t area_size, int root_fd, const Log& log);

// Start-up (the caller holds the hardware semaphore): a batch posted before the daemon ran is
// handled; otherwise the area is cleared, keeping the answer to the last batch (done and
// failed words) when no batch is pending. True when a batch was handled.
bool start_area(uint8_t* area, uint32_t area_size, int root_fd, const Log& log);

}  // namespace secstore
