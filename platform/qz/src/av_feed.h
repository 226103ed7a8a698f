// How the demultiplexer model hands elementary-stream data and clock references to the
// decoder and sync models. A decoder attaches a sink to its live path (0x101000 for video
// decoder 0, 0x102001 for decoder 1, ...); a started video or audio filter on that path
// delivers each whole PES packet of its PID there, and the PCR of the path's PCR PID goes
// to the PCR sinks. The file inputs 0x11018 and 0x22019 feed decoders 0 and 1 likewise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace qzsim::av {

// AudioAd: the audio-description filter (type 7), which feeds the AD decoder.
enum class Kind { Video = 0, Audio = 1, AudioAd = 2 };

using PesSink = std::function<void(const uint8_t* pes, size_t len)>;
// pcr_27mhz: program_clock_reference base*300 + extension; arrival_us: model time of arrival.
using PcrSink = std::function<void(uint16_t pid, uint64_t pcr_27mhz, uint64_t arrival_us)>;

// Decoder side. Attaching again replaces the sink; detach returns only when no delivery to
// that sink is running.
void attach_pes_sink(uint32_t path, Kind kind, PesSink sink);
void detach_pes_sink(uint32_t path, Kind kind);
bool has_pes_sink(uint32_t path, Kind kind);

// Sync side: one PCR sink per path.
void attach_pcr_sink(uint32_t path, PcrSink sink);
void detach_pcr_sink(uint32_t path);

// Demultiplexer side.
void deliver_pes(uint32_t path, Kind kind, const uint8_t* pes, size_t len);
void deliver_pcr(uint32_t path, uint16_t pid, uint64_t pcr_27mhz, uint64_t arrival_us);
// Whether any PCR sink is attached (without a lock: every PCR of a live stream asks).
bool pcr_wanted();

}  // namespace qzsim::av
