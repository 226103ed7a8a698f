// The broadcast behind the tuners: board.json's channel map ties a tuning to a transport-stream
// file under the device's root/, which plays at its own rate (by its PCR), looped, into the live
// inputs of the demultiplexer while a tuner holds it locked.
#pragma once

#include <cstdint>
#include <string>

namespace qzsim::broadcast {

struct Channel {
    std::string standard;  // "DVBC", "DTMB", "DVBT", "DVBT2", "DVBS", "PAL", ...
    uint32_t frequency = 0;  // kHz
    uint32_t qam = 0;        // QAM order (64), 0 = any
    uint32_t symbol_rate = 0;  // 0 = any
    uint32_t bandwidth = 0;    // MHz, 0 = any
    std::string stream;        // relative to root/, "" for none
    uint16_t snr = 0;
    float ber = 0;
    uint32_t quality = 0, strength = 0;
    uint32_t afc_distance = 0;  // analog channels: what the AFC reads while locked
};

// The channel of the map that a tuning names, if any. A parameter the channel leaves 0
// matches anything.
bool find(const std::string& standard, uint32_t frequency, uint32_t qam, uint32_t symbol_rate,
          uint32_t bandwidth, Channel* out);

// Whether the channel's stream opens and holds transport-stream packets (a channel without a
// stream has nothing to open and is playable). When not, the reason is printed, with the path
// tried and the rule for "stream", and a tuner does not lock on the channel.
bool playable(const Channel& ch);

// Tuner `key` holds `ch` from `delay_ms` on; the latest holder feeds the live inputs.
void hold(uint32_t key, const Channel& ch, uint32_t delay_ms);
void release(uint32_t key);
// The stream `key` would feed (for tests): "" when none.
std::string playing();

}  // namespace qzsim::broadcast
