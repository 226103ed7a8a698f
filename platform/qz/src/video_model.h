// Hooks between the video decoder and video monitor models.
#pragma once

#include <cstdint>

#include "display_compose.h"

namespace qzsim::video {
using Picture = qzmedia::PicturePtr;
// The picture of a decoder handle, for the display model: its current one, or with `at_us`
// (model microseconds) the newest whose moment on the stream's pace had come by then.
bool source_picture(QZ_HANDLE dec, qzsim::display::SourcePicture* out, uint64_t at_us = 0);
// The live demultiplexer path of decoder path 0 / 1.
uint32_t live_path(uint32_t dec_path);
// The injection player drives decoder `dec_path`: an open decoder that is not started starts
// with `codec` (true when the decoder plays, whoever started it); release stops it again only
// if drive started it.
bool drive(uint32_t dec_path, uint32_t codec);
void release(uint32_t dec_path);
// Pictures the decoder of `dec_path` decoded since its start (0 when none is open).
uint32_t decoded_pictures(uint32_t dec_path);
// The stream type the decoder of `dec_path` was opened with; -1 when none is open.
int opened_stream_type(uint32_t dec_path);
// Waits until decoder `dec_path` has decoded what was delivered to it so far (its input is
// decoded on its own thread); false after `timeout_ms`.
bool settle(uint32_t dec_path, uint32_t timeout_ms = 5000);
}  // namespace qzsim::video

namespace qzsim::vmon {
// Events of decoder `dec_path` for its monitor; called on the video callback thread after
// the decoder's own callback, so that the monitor's events follow the decoder's.
void notify(uint32_t dec_path, uint32_t events);
}  // namespace qzsim::vmon
