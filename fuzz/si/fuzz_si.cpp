// The service-information parser fed arbitrary bytes: the first byte picks the packet size the
// parser is told (or none), the second the chunk size; the result stays within its tables.
// The boot-video player's choice of program then runs on what it found.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "bootvideo.h"
#include "si_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static const uint8_t kSizes[] = {0, 188, 192, 204};
    qzsi::Parser p;
    p.resync(kSizes[data[0] & 3]);
    const uint8_t* d = data + 2;
    size_t n = size - 2;
    // At most kFeeds feeds: a parser that has lost the lattice looks for it again over what it
    // keeps on every feed, so one-byte feeds of a long input cost it milliseconds without
    // reaching anything that short feeds of a short input do not.
    constexpr size_t kFeeds = 64;
    size_t chunk = std::max<size_t>(1 + data[1] * 7u, (n + kFeeds - 1) / kFeeds);
    uint32_t off;
    uint8_t psize;
    (void)qzsi::find_sync(d, n, &off, &psize);
    for (size_t at = 0; at < n; at += chunk) p.feed(d + at, chunk < n - at ? chunk : n - at);
    const auto& info = p.info();
    if (info.u32ProgCnt > QZ_SI_MAX_PROG) std::abort();
    for (uint32_t i = 0; i < info.u32ProgCnt; ++i)
        if (info.astProg[i].VideoCount > QZ_SI_MAX_VIDEO || info.astProg[i].AudioCount > QZ_SI_MAX_AUDIO) std::abort();
    bootvideo::PlayProgram pp;
    char message[160];
    if (bootvideo::pick_program(info, &pp, psize, message, sizeof message) == 0) {
        if (pp.video_pid > 0x1FFF || pp.audio_pid > 0x1FFF) std::abort();
        if (pp.video_pid == 0x1FFF && pp.audio_pid == 0x1FFF) std::abort();  // nothing to play is no pick
    }
    return 0;
}
