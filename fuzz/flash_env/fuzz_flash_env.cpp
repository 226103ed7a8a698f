// Feeds arbitrary bytes to the environment reader as an image of exactly their size, then
// edits, rebuilds and merges it: nothing may read or write past the image.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "flash_env.h"

namespace env = qzmodel::flashenv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> img(data, data + size);  // exactly the input: ASan sees any overrun
    (void)env::crc_ok(img.data(), img.size());
    env::Vars vars = env::parse(img.data(), img.size());
    std::string v;
    if (!vars.empty()) (void)env::find(img.data(), img.size(), vars.front().first, &v);
    (void)env::find(img.data(), img.size(), "ethaddr", &v);
    (void)env::set(img.data(), img.size(), "TEST_String", "Test_Value");
    (void)env::set(img.data(), img.size(), "ethaddr", "");
    if (env::build(img.data(), img.size(), vars) && !env::crc_ok(img.data(), img.size())) __builtin_trap();
    // A store's merge of the two halves as what is stored and what was loaded, with the input's
    // variables as the writer's: a variable the writer added is in the result.
    const env::Vars current = env::parse(data, size / 2), base = env::parse(data + size / 2, size - size / 2);
    const env::Vars merged = env::merge(current, base, vars);
    for (const auto& m : vars) {
        bool in_base = false, in_merged = false;
        for (const auto& b : base) in_base = in_base || b.first == m.first;
        for (const auto& r : merged) in_merged = in_merged || r.first == m.first;
        if (!in_base && !in_merged) __builtin_trap();
    }
    return 0;
}
