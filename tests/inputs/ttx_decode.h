// Teletext as a demo's callback printed it ("u16LineNumber :  N" and the " [b] " bytes of each
// block), fed to libzvbi, an independent decoder, and read back as page text.
#pragma once

#include <libzvbi.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace ttx_decode {

struct Printed {
    int line = 0;
    std::vector<uint8_t> bytes;
};

inline std::vector<Printed> parse_dump(const std::string& out) {
    std::vector<Printed> v;
    std::istringstream in(out);
    std::string l;
    while (std::getline(in, l)) {
        if (l.find("Callback Start") != std::string::npos) v.emplace_back();
        if (v.empty()) continue;
        auto p = l.find("u16LineNumber :  ");
        if (p != std::string::npos) v.back().line = std::atoi(l.c_str() + p + 17);
        for (size_t at = l.find(" ["); at != std::string::npos; at = l.find(" [", at + 1))
            v.back().bytes.push_back(static_cast<uint8_t>(std::atoi(l.c_str() + at + 2)));
    }
    return v;
}

// The decoder's pages after the packets, and how many page events it raised.
class Pages {
public:
    explicit Pages(const std::vector<Printed>& printed) : dec_(vbi_decoder_new()) {
        if (!dec_) return;
        // The decoder keeps pages for a client that listens for them.
        vbi_event_handler_register(
            dec_, VBI_EVENT_TTX_PAGE, [](vbi_event*, void* n) { ++*static_cast<int*>(n); }, &seen_);
        double t = 1;
        for (const auto& p : printed) {
            if (p.bytes.size() != 42) continue;
            vbi_sliced s{};
            s.id = VBI_SLICED_TELETEXT_B;
            s.line = static_cast<unsigned>(p.line);
            std::copy(p.bytes.begin(), p.bytes.end(), s.data);
            vbi_decode(dec_, &s, 1, t += 0.04);
        }
    }
    ~Pages() {
        if (dec_) vbi_decoder_delete(dec_);
    }
    Pages(const Pages&) = delete;
    Pages& operator=(const Pages&) = delete;

    bool ok() const { return dec_ != nullptr; }
    int seen() const { return seen_; }
    std::string text(int pgno) const {
        vbi_page pg;
        if (!dec_ || !vbi_fetch_vt_page(dec_, &pg, pgno, VBI_ANY_SUBNO, VBI_WST_LEVEL_1p5, 25, TRUE)) return "";
        std::vector<char> buf(4096);
        int n = vbi_print_page_region(&pg, buf.data(), static_cast<int>(buf.size()), "UTF-8", TRUE, FALSE, 0, 1, 40, 24);
        vbi_unref_page(&pg);
        return std::string(buf.data(), n > 0 ? static_cast<size_t>(n) : 0);
    }

private:
    vbi_decoder* dec_;
    int seen_ = 0;
};

}  // namespace ttx_decode
