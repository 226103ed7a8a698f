// The player's message handler fed arbitrary messages: the first byte chooses the mailbox
// state and flags, the next 24 are the message as the mailbox delivers it. Whatever it reads
// lies inside the writable area (the read is carried out, so a range outside it is caught),
// and every answer is a well-formed message that never claims more than was asked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bootvideo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 + sizeof(ZDrv_VMBX_Msg_t)) return 0;
    static const uint8_t kStates[] = {0, 1, 2, 4};
    // Exactly the area, on the heap: a write beyond it is a heap overflow.
    constexpr uint32_t kPa = 0x12100000, kSize = 0x10000;
    std::vector<uint8_t> area(kSize);
    const bootvideo::Area writable[] = {{kPa, reinterpret_cast<uintptr_t>(area.data()), kSize, 1}};
    bootvideo::MbxContext ctx;
    ctx.state = kStates[data[0] & 3];
    ctx.display_set_up = (data[0] & 4) != 0;
    ctx.first_frame = (data[0] & 8) != 0;
    ctx.writable = writable;
    ctx.writable_count = 1;
    ZDrv_VMBX_Msg_t m;
    std::memcpy(&m, data + 1, sizeof m);
    bootvideo::Plan p = bootvideo::plan_message(m, ctx);
    if (p.to_read) {
        if (!p.dest || p.to_read > p.asked) std::abort();
        std::memset(p.dest, 0xA5, p.to_read);  // what the file read would write
    } else if (p.dest) {
        std::abort();
    }
    const uint32_t got = size > 25 ? p.to_read / (1 + data[25] % 3) : p.to_read;
    ZDrv_VMBX_Msg_t out;
    if (bootvideo::answer_for(p, got, &out)) {
        if (out.u8ParamCount > ZDRV_VMBX_MAX_PARAMS || out.u32Role != 1) std::abort();
        if (out.u8Class != 21 && out.u8Class != 22) std::abort();
    }
    return 0;
}
