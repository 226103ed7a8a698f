// Teletext packet files as the front-end models read them.
#include "qzsim/qzsim.h"
#include "ttx.h"

namespace qzmodel::ttx {

bool read_packet_file(const std::string& path, std::vector<Packet>* out, std::string* error) {
    out->clear();
    std::vector<uint8_t> bytes;
    if (!qzsim::read_regular(path, kMaxFilePackets * kPacketBytes, &bytes, error)) return false;
    *out = read_packets(bytes.data(), bytes.size());
    return true;
}

}  // namespace qzmodel::ttx
