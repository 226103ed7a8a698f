// The MHL cable as one timeline that the MHL port and the HDMI input it feeds both read, so the
// cable status and the input's signal agree at every moment.
#pragma once

#include <cstdint>

namespace qzmodel::mhl {

// Whether the MHL cable is in at device time `now_ms` (qzsim::now_ms()), and since when
// (device time). false when the MHL module is not up, whose Init starts the cable's timeline.
bool cable_at(uint64_t now_ms, bool* in, uint64_t* since_ms);

}  // namespace qzmodel::mhl
