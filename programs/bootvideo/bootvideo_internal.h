// What the player's source files share beside bootvideo.h.
#pragma once

#include <cstdint>

namespace bootvideo {

int now_ms();         // milliseconds of systemTime's clock 0
long long now_ns();   // nanoseconds of systemTime's clock 1
void verdict(int line, const char* step, bool pass);
void write_line(const char* text);
// The window unmuted and in front (true), or sent to the back.
void window_front(bool front);
bool video_close();
bool video_deinit();
void reset_pids(uint32_t path);
bool inject_deinit();
// Waits for the start-up threads that the program started (main thread only; again: at once).
void join_startup_threads();
const char* play_name();
const char* play_path();
// The coprocessor path's set-up (main thread); false when it failed.
bool quvane_setup();
// The coprocessor path's part of end_play(): decoding stops as at its end.
void quvane_stop();
// Forgets the coprocessor path's state.
void mbx_reset();
// Ends the coprocessor path's mailbox thread and waits for it (main thread).
void mbx_join();
// The transport-stream path's part of end_play() (main thread): a play that started and has
// not stopped stops.
void inject_end();
// Forgets the transport-stream path's state.
void inject_reset();

}  // namespace bootvideo
