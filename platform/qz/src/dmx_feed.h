// How transport streams reach the demultiplexer model: the broadcast player feeds the live
// inputs when a tuner locks, stream injection feeds the file inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace qzsim::dmx {

// Source byte of a path value: 0x10..0x40 live inputs 1..4, 0x01/0x02 file inputs 1/2.
constexpr uint8_t kLive1 = 0x10;

// Feeds bytes of a transport stream into an input (packets may be split across calls).
// Ignored while the module is not initialised.
void feed(uint8_t source, const uint8_t* data, size_t len);
// The input's stream changed (retune, new file): assemblies in progress are dropped.
void input_reset(uint8_t source);
// The tuner's stream: it is routed to every live input (1 to 4) that a filter or recorder has
// used, so a flow on any live path sees the channel.
void feed_live(const uint8_t* data, size_t len);
void live_reset();
// What the started filters and recorders of the live inputs watch on `pid`: 0 nothing, 1 its
// PES (decoder and PES filters), 2 its every packet (section and packet filters, recorders).
// Read without a lock, so that the broadcast can ask for every packet.
uint8_t live_watch(uint16_t pid);
// `before` is called before a filter or recorder starts (or a started one changes PID), without
// the demultiplexer's lock: the broadcast sends what is due first, so that the filter sees
// exactly the packets that come after its start. `changed` is called when what live_watch
// answers changed (under the lock: it must not call the DMX API).
void set_watch_hooks(void (*before)(), void (*changed)());

// The descrambler model: called (with the demultiplexer's lock held, so it must not call the
// DMX API) on a copy of every scrambled packet of `source` before it is routed; it may
// descramble the payload in place and clear the scrambling bits, which the filters then see
// (scramble status included). An empty function removes it.
using Descrambler = std::function<void(uint8_t source, uint8_t* pkt)>;
void set_descrambler(Descrambler fn);
// The same for the packets that arrived together (one call per run of packets in sync), so
// the descrambler can cipher them as a batch: for each in[i] it descrambles, it writes the
// whole packet, descrambled and with its scrambling bits cleared, to out[i] and sets done[i]
// (false on entry); the others go on as they came. It returns how many packets of one parity
// it would take together in its next call on that source (0: all that came together).
using BatchDescrambler =
    std::function<size_t(uint8_t source, const uint8_t* const* in, uint8_t* const* out, bool* done, size_t n)>;
void set_batch_descrambler(BatchDescrambler fn);

}  // namespace qzsim::dmx
