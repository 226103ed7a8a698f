// Arbitrary bytes as a base bitmap file: the reader either refuses them with its reason or hands
// back a whole 720 x 480 picture, which is then compared with itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "qz_demo_display_bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> picture;
    std::string error;
    if (qz_demo_bmp::parse_base(data, size, &picture, &error)) {
        if (picture.size() != qz_demo_bmp::kBaseImageSize) std::abort();
        const uint32_t n = qz_demo_bmp::kBaseWidth * qz_demo_bmp::kBaseHeight;
        double s = qz_demo_bmp::similarity(picture.data(), n, picture.data(), n);
        if (s < 0.999 || s > 1.001) std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
