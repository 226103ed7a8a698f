// The injection readers on any bytes: the first byte picks what reads them (video ES records,
// the PES time stamp of each 188 bytes, or the time-stamp pre-scan with a packet size and
// video PID the next bytes choose); nothing may read past the data or loop for ever.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <vector>

#include "playback/qz_demo_inject.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The readers report on standard output; the fuzzer's summary is on standard error.
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint8_t mode = data[0] % 3;
    const uint8_t* d = data + 4;
    const size_t n = size - 4;
    if (mode == 1) {
        // Each 188-byte slice as a packet (copied, so that a read past it is caught).
        for (size_t at = 0; at + 188 <= n; at += 188) {
            std::vector<uint8_t> pkt(d + at, d + at + 188);
            QZ_DEMO_INJECT_Pts_t pts{};
            (void)_QZ_DEMO_INJECT_GetPesPts(pkt.data(), &pts, static_cast<QZ_U16>((data[1] << 8 | data[2]) & 0x1FFF));
        }
        return 0;
    }
    FILE* f = fmemopen(const_cast<uint8_t*>(d), n ? n : 1, "rb");
    if (!f) return 0;
    if (mode == 0) {
        // Records with a small buffer, so that the skip of records too large is reached.
        std::vector<uint8_t> buf(1024);
        for (int i = 0; i < 4096; ++i) {
            QZ_U32 len = 0;
            QZ_U64 pts = 0;
            if (_QZ_DEMO_INJECT_ReadVesRecord(f, buf.data(), static_cast<QZ_U32>(buf.size()), &len, &pts) !=
                E_QZ_DEMO_INJECT_VES_UNIT)
                break;
            if (len > buf.size()) std::abort();
        }
    } else {
        static const QZ_U32 kSizes[] = {0, 188, 192, 204, 100, 188, 192, 204};
        (void)_QZ_DEMO_INJECT_ScanTimeStamps(f, kSizes[data[1] & 7], static_cast<QZ_U16>(data[2] << 5 | data[3] >> 3));
    }
    std::fclose(f);
    return 0;
}
