// The display console's input: bytes as they come from a read, cut into lines, and a line cut
// into at most ten words. Pure functions over bytes, with no input or output of their own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace display2 {

constexpr std::size_t kWordCount = 10;
constexpr std::size_t kWordSize = 256;
// The longest line taken, without its newline; a longer one is refused whole.
constexpr std::size_t kMaxLine = kWordSize - 1;

struct Words {
    char w[kWordCount][kWordSize];
};

struct Line {
    std::string text;       // without its newline; empty when refused
    bool too_long = false;  // the line ran past kMaxLine and is refused
};

// A line begun in one read and ended in a later one. A line that has run past kMaxLine is not
// kept: only the fact that it is refused.
struct LineAssembler {
    std::string pending;
    bool overlong = false;
};

// Takes `n` bytes into `a`; each newline ends a line, which is appended to `out`.
void take_bytes(LineAssembler& a, const char* data, std::size_t n, std::vector<Line>& out);
// At the end of the input: the last line when it had no newline (true), else false.
bool finish(LineAssembler& a, Line& out);

// Cuts a line into words w0 to w9, each terminated within its buffer: every blank, tab and
// carriage return ends a word, so two of them in a row give an empty word; what follows the
// tenth word is dropped. Words not reached are empty.
void split_words(std::string_view line, Words& out);

}  // namespace display2
