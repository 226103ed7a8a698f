// The external-input menu's line splitter over any bytes: every word stays terminated inside
// its buffer and at most five are filled.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "inputs/qz_demo_extin_menu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QZ_DEMO_EXTIN_MenuWords_t w;
    _QZ_DEMO_EXTIN_SplitLine(reinterpret_cast<const char*>(data), size, &w);
    if (w.u32Count < 1 || w.u32Count > QZ_DEMO_EXTIN_MENU_WORDS) std::abort();
    for (const auto& word : w.aszWord)
        if (std::memchr(word, '\0', sizeof word) == nullptr) std::abort();
    return 0;
}
