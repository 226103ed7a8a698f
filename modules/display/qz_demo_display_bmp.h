// The bitmap files of the test-pattern check: 54-byte header, 32 bits per pixel, rows bottom-up;
// the colour histogram and the comparison of two pictures. Pure functions over bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qz_demo_bmp {

constexpr uint32_t kHeaderSize = 54;
constexpr uint32_t kBaseWidth = 720, kBaseHeight = 480;
constexpr uint32_t kBaseImageSize = kBaseWidth * kBaseHeight * 4;  // 1382400
constexpr int kHistogramBins = 4096;

// The header of a w x h picture of 32-bit pixels.
void header(uint32_t width, uint32_t height, uint8_t out[kHeaderSize]);
// The whole file of a picture given top row first (pixels as they lie in memory).
std::vector<uint8_t> file_of(const uint8_t* pixels, uint32_t width, uint32_t height);

// Reads a base bitmap: "BM", pixel offset 54, 32 bits per pixel, 720 x 480, image size
// 1382400, and every pixel byte present. On success `top_down` holds the picture top row
// first; otherwise `error` says which check failed (in the check's own words).
bool parse_base(const uint8_t* data, size_t size, std::vector<uint8_t>* top_down, std::string* error);

// Adds each 32-bit pixel (B, G, R, A in memory) to bin R>>4 * 256 + G>>4 * 16 + B>>4, then
// divides by the pixel count.
void color_histogram(uint32_t count, double* bins, const uint8_t* pixels);
// The Bhattacharyya coefficient of two pictures' histograms (1 for the same colours).
double similarity(const uint8_t* a, uint32_t a_pixels, const uint8_t* b, uint32_t b_pixels);

}  // namespace qz_demo_bmp
