// The board.json defaults embedded at build time (one entry per defaults/<section>.json).
#pragma once

namespace qzsim::detail {
struct BoardSection {
    const char* name;
    const char* json;
};
extern const BoardSection kBoardSections[];
extern const unsigned kBoardSectionCount;
}  // namespace qzsim::detail
