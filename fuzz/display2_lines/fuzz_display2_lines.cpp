// The display console's input over any bytes, read in any pieces: the same lines whatever the
// pieces, one per newline, none longer than 255 bytes, and every word terminated inside its
// buffer without a separator in it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qz_demo_display2_lines.h"

namespace {

std::vector<display2::Line> lines_of(const uint8_t* data, size_t size, size_t piece) {
    display2::LineAssembler a;
    std::vector<display2::Line> out;
    for (size_t at = 0; at < size; at += piece)
        display2::take_bytes(a, reinterpret_cast<const char*>(data) + at, std::min(piece, size - at), out);
    display2::Line last;
    if (display2::finish(a, last)) out.push_back(last);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // Byte 0: the size of the pieces the bytes come in (as from reads of a pipe).
    const size_t piece = data[0] % 64 + 1;
    ++data;
    --size;
    auto whole = lines_of(data, size, size ? size : 1);
    auto pieces = lines_of(data, size, piece);
    if (whole.size() != pieces.size()) std::abort();

    // Where each line stands in the input, to check what became of it.
    std::vector<std::string> segments;
    std::string cur;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            segments.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(static_cast<char>(data[i]));
        }
    }
    if (!cur.empty()) segments.push_back(cur);
    if (segments.size() != whole.size()) std::abort();

    for (size_t i = 0; i < whole.size(); ++i) {
        const auto& l = whole[i];
        if (l.too_long != pieces[i].too_long || l.text != pieces[i].text) std::abort();
        if (l.too_long != (segments[i].size() > display2::kMaxLine)) std::abort();
        if (!l.too_long && l.text != segments[i]) std::abort();
        display2::Words w;
        display2::split_words(l.text, w);
        for (const auto& word : w.w) {
            const void* end = std::memchr(word, '\0', sizeof word);
            if (!end) std::abort();
            if (std::strpbrk(word, " \t\r\n")) std::abort();
        }
    }
    return 0;
}
