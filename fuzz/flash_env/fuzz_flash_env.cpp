// Feeds arbitrary bytes to the environment reader as an image of exactly their size, then
// edits and rebuilds it: nothing may read or write past the image.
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
    return 0;
}
