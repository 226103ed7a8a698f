// Writing what a capture or a recording produces, one whole record at a time (a frame, a read
// unit, a chunk of packets). A record goes into the file whole or, where the file can be cut
// back, not at all; a FIFO whose reader does not take a record within a bound is given up, so
// that neither the writer nor a stop waiting for it is held without end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qz_demo_dump {

// How long one record may take to go to a FIFO's reader before it is abandoned.
constexpr unsigned kRecordBoundMs = 2000;

struct Written {
    bool ok = true;
    int error = 0;          // errno of the failed write, 0 when the reader stalled
    bool cut_back = false;  // the file was cut back to its length before the record
    uint64_t kept = 0;      // bytes the file holds after the record (seekable files)
    size_t sent = 0;        // bytes of the record that went out and stayed (a FIFO)
    bool fifo = false;
    unsigned bound_ms = 0;
    size_t record = 0;
    // Why the record failed and what is left of it, "No space left on device: the file keeps
    // 10 whole frames" or "its reader did not take it within 2 s: 65536 of its 101376 bytes
    // went to the reader", counting the whole `unit`s (of `unit_size` bytes) kept.
    std::string why(const char* unit, size_t unit_size) const;
};

// Appends `n` bytes to the stream's file, straight to its descriptor: the stream's buffer is
// never used (a close or the program's exit has nothing of it to flush), and the descriptor is
// made non-blocking for the bound. A reader that has closed its FIFO is a failed write (EPIPE),
// never a signal.
Written write_record(FILE* f, const void* data, size_t n, unsigned bound_ms = kRecordBoundMs);

}  // namespace qz_demo_dump
