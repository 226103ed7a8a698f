/*
 * Bytes flow through take_bytes, which carries an unfinished line in the caller's LineAssembler
 * from one call to the next, and finish hands over a last line that no newline closed. Both close
 * a line through end_line, which leaves the assembler empty for the next one.
 */
#include "qz_demo_display2_lines.h"

#include <cstring>

namespace display2 {

namespace {
bool ends_word(char c) { return c == ' ' || c == '\t' || c == '\r'; }

void end_line(LineAssembler& a, std::vector<Line>& out) {
    Line l;
    if (a.overlong) l.too_long = true;
    else l.text.swap(a.pending);
    a.pending.clear();
    a.overlong = false;
    out.push_back(std::move(l));
}
}  // namespace

void take_bytes(LineAssembler& a, const char* data, std::size_t n, std::vector<Line>& out) {
    const char* p = data;
    const char* end = data + n;
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* stop = nl ? nl : end;
        if (!a.overlong) {
            std::size_t len = static_cast<std::size_t>(stop - p);
            // With 200 bytes pending and 60 more the sum is 260, past 255, so the rest of the line
            // is skipped up to its newline.
            if (a.pending.size() + len > kMaxLine) {
                a.overlong = true;
                a.pending.clear();
            } else {
                a.pending.append(p, len);
            }
        }
        if (!nl) break;
        end_line(a, out);
        p = nl + 1;
    }
}

bool finish(LineAssembler& a, Line& out) {
    if (a.pending.empty() && !a.overlong) return false;
    std::vector<Line> one;
    end_line(a, one);
    out = std::move(one.front());
    return true;
}

void split_words(std::string_view line, Words& out) {
    std::memset(&out, 0, sizeof out);
    std::size_t word = 0, at = 0;
    for (char c : line) {
        if (ends_word(c)) {
            // Return as the tenth word ends, since w[10] would lie outside the array.
            if (++word == kWordCount) return;
            at = 0;
            continue;
        }
        // A line is at most kMaxLine bytes, so a word always fits; the test keeps it so.
        if (at + 1 < kWordSize) out.w[word][at++] = c;
    }
}

}  // namespace display2
