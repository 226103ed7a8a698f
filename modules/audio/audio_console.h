// The slot rule that every audio and audio-output console command follows: the handle type
// picks the table, the path the slot, the call's result 0 or 5 passes.
#pragma once

#include "audio/qz_demo_audio.h"
#include "audio/qz_demo_audio_script.h"
#include "board/qz_demo_handle_family.h"

namespace audio_console {

#define AUDIO_CONSOLE_TAG "qz_demo_audio"

using Tables = qz_demo_family::Tables;
extern const Tables kAudio;
extern const Tables kAout;
// Close by the counting rule: every type is counted, a counter at 0 refuses the close.
inline constexpr qz_demo_family::CloseRule kCloseRule{true, qz_demo_family::InvalidClose::Warning};

// Picks the handle of (type, slot) into *h and dumps it. A type beyond 2 prints the fail
// verdict and gives the invalid handle (the command goes on); a slot beyond the table
// prints the fail verdict and returns false (the command fails without a call).
bool pick(const Tables& t, const char* fn, int line, QZ_U32 type, QZ_U32 slot, QZ_HANDLE* h);
// A slot beyond the table: fail verdict, false.
bool slot_ok(const Tables& t, const char* fn, int line, QZ_U32 slot);

// 0 or 5: pass block, 1; otherwise the error block naming the call, 0.
QZ_U32 judge(const char* fn, int line, const char* call, QZ_RESULT r);
void fail_verdict(const char* fn, int line);

}  // namespace audio_console
