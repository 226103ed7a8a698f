// The slot rule that every audio and audio-output console command follows: the handle type
// picks the table, the path the slot, the call's result 0 or 5 passes.
#pragma once

#include "audio/qz_demo_audio.h"
#include "audio/qz_demo_audio_script.h"

namespace audio_console {

#define AUDIO_CONSOLE_TAG "qz_demo_audio"

// One family's three tables and counters.
struct Tables {
    QZ_HANDLE* open;
    QZ_HANDLE* get;
    QZ_HANDLE* dup;
    QZ_U32* open_cnt;
    QZ_U32* get_cnt;
    QZ_U32* dup_cnt;
    QZ_U32 slots;
};
extern const Tables kAudio;
extern const Tables kAout;

// The table of a handle type (null for a type beyond 2) and its counter.
QZ_HANDLE* table_of(const Tables& t, QZ_U32 type);
QZ_U32* counter_of(const Tables& t, QZ_U32 type);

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
