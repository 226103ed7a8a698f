// The service-information parser on its own: finding the packet lattice of a stream, and
// collecting its PAT and the PMTs that PAT lists from chunks of any size. Pure: no device state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qz_si.h"

namespace qzsi {

// The earliest offset at which sync bytes stand at a packet size's stride (188, 192, 204), as
// far as the data reaches (at least two syncs when the data holds two packets). False when
// there is none.
bool find_sync(const uint8_t* data, size_t len, uint32_t* offset, uint8_t* packet_size);

uint32_t video_codec(uint8_t stream_type, bool hdmv);
uint32_t audio_codec(uint8_t stream_type, bool hdmv);

class Parser {
public:
    // The packet size the next data comes in (0: found from the data itself).
    void resync(uint8_t packet_size);
    // Drops partial packets and sections; what was parsed stays.
    void reset();
    // Takes the next bytes; true once the PAT and every PMT it lists are in.
    bool feed(const uint8_t* data, size_t len);
    bool complete() const;
    const QZ_SI_StreamInfo_t& info() const { return info_; }

private:
    struct Assembly {
        uint16_t pid = 0x1FFF;
        std::vector<uint8_t> bytes;
        bool open = false;
    };
    void packet(const uint8_t* p);
    void payload(uint16_t pid, const uint8_t* d, size_t n, bool start);
    void section(uint16_t pid, const uint8_t* s, size_t n);
    void pat(const uint8_t* s, size_t n);
    void pmt(QZ_SI_ProgInfo_t& prog, const uint8_t* s, size_t n);
    Assembly* assembly(uint16_t pid);

    uint8_t size_ = 0;
    std::vector<uint8_t> carry_;
    std::array<Assembly, 1 + QZ_SI_MAX_PROG> asm_{};
    QZ_SI_StreamInfo_t info_{};
};

}  // namespace qzsi
