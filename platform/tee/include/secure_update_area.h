// Layout of the secure update area, the memory that the trusted application and the
// secure-storage daemon share. All words are 32-bit little-endian.
//
//   0      count     files of the pending batch (signed; 0 or less: nothing pending)
//   4      done      the daemon writes DONE_OK with count 0 when every file was written,
//                    DONE_FAILED when one or more records were refused or failed
//   8      failed    number of records the daemon refused or could not write
//   12..63           not used
//   64     records   count x 264-byte file records
//   0x40000 data     the files' data, one after the other in record order: record i's
//                    data starts where record i-1's ends (record 0 at the start)
//
// The writer holds the hardware semaphore ZDRV_SEM_RESOURCE_TEE while it fills a batch, and
// the daemon holds it from reading the records until it has written the header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sua {

constexpr uint32_t OFF_COUNT = 0;
constexpr uint32_t OFF_DONE = 4;
constexpr uint32_t OFF_FAILED = 8;
constexpr uint32_t OFF_RECORDS = 64;
constexpr uint32_t OFF_DATA = 0x40000;
constexpr uint32_t RECORD_SIZE = 264;
constexpr uint32_t PATH_SIZE = 256;
constexpr uint32_t MAX_RECORDS = (OFF_DATA - OFF_RECORDS) / RECORD_SIZE;  // 992

constexpr uint32_t DONE_OK = 1;
constexpr uint32_t DONE_FAILED = 2;

struct FileRecord {
    char path[PATH_SIZE];  // zero-terminated; the first two components are dropped
    uint32_t tag;          // logged only
    uint32_t size;         // bytes of data
};
static_assert(sizeof(FileRecord) == RECORD_SIZE, "file record is 264 bytes");
static_assert(offsetof(FileRecord, tag) == 256 && offsetof(FileRecord, size) == 260,
              "file record offsets");
static_assert(MAX_RECORDS == 992, "records end before the data area");

}  // namespace sua
