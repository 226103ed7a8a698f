// The display model's picture: what a window's source shows, and the composition of a
// display's windows into one output picture (captured by later modules).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qz_common.h"
#include "qzmedia/media.h"
#include "qzsim/qzsim.h"

namespace qzsim::display {

// What a source (decoder, external input, front end) currently shows.
struct SourcePicture {
    bool valid = false;      // false: nothing to show yet (black)
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frame_rate_x1000 = 0;
    bool interlaced = false;
    uint32_t codec = 0;
    uint64_t frame = 0;      // picture counter: moves while the source plays
    uint32_t seed = 0;       // what the source is (PID, port ...): changes the colours
    // Without a picture: true for a synthetic source (test card, timing generator), which
    // shows colour bars from `seed`; false for a decoder, which shows black until it has one.
    bool bars = true;
    // The decoder's current picture.
    qzmedia::PicturePtr image;
};

// Answers whether `input` is a live handle of the module and fills what it shows.
using SourceFn = std::function<bool(QZ_HANDLE input, SourcePicture* out)>;
// The video decoder registers itself; other input modules (external inputs, front end) may
// register theirs. A handle of EXTIN or AFE without a registered source shows a test card.
void register_source(Module m, SourceFn fn);

// A graphics layer over the windows of a display (the DirectFB primary layer): composed
// when its level is 1 or more, blended by its pixels' alpha.
struct Layer {
    int level = -1;
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> argb;  // 0xAARRGGBB, row-major
};
using LayerFn = std::function<bool(Layer* out)>;
// One layer per display; an empty function removes it.
void register_layer(uint32_t index, LayerFn fn);

// Composes display `index` (0, 1) at width x height into ARGB pixels (0xAARRGGBB, row-major).
// False when the display is not open or the module is not initialised.
bool compose(uint32_t index, uint32_t width, uint32_t height, std::vector<uint32_t>* argb);
// Drops the pictures kept of past compositions (the module's DeInit).
void forget_composed();
// Composes the part `area` (in output pixels; empty: all) of display `index` at width x
// height; with `at_us`, the sources' pictures of that moment (see video::source_picture).
bool compose_area(uint32_t index, const qzmedia::Rect& area, uint32_t width, uint32_t height,
                  std::vector<uint32_t>* argb, uint64_t at_us = 0);
// The picture of one window (its source cropped to the input rectangle, mute and pattern
// applied) at width x height.
bool compose_window(QZ_HANDLE window, uint32_t width, uint32_t height, std::vector<uint32_t>* argb,
                    uint64_t at_us = 0);
// The display index of a display or window handle; false for any other handle.
bool display_index_of(QZ_HANDLE handle, uint32_t* index);
// A source's picture changed size (an external input's new timing): every window whose input
// `same_source` accepts gets a size-change event with the new size.
void source_resized(const std::function<bool(QZ_HANDLE input)>& same_source, uint32_t width, uint32_t height);
// The input connected to a window (QZ_INVALID_HANDLE when none); false for a handle that is
// not an open window.
bool window_input(QZ_HANDLE window, QZ_HANDLE* input);
// Output size of a display from its timing.
bool output_size(uint32_t index, uint32_t* width, uint32_t* height);

}  // namespace qzsim::display
