// The audio and audio-output console tables, their initialisers, the slot rule and the
// decoder-handle accessor that other modules' commands use.
#include <cstdio>

#include "audio/audio_console.h"

namespace blk = qz_demo_blocks;

// The Open, Get and Dup arrays run in parallel: index i in each belongs to console slot i. The
// output arrays further down follow the same layout with their own slot count.
QZ_HANDLE _hAudioOpen[QZ_DEMO_AUDIO_CONSOLE_SLOTS];
QZ_HANDLE _hAudioGet[QZ_DEMO_AUDIO_CONSOLE_SLOTS];
QZ_HANDLE _hAudioDup[QZ_DEMO_AUDIO_CONSOLE_SLOTS];
QZ_U32 _hAudioOpenCnt[QZ_DEMO_AUDIO_CONSOLE_SLOTS];
QZ_U32 _hAudioGetCnt[QZ_DEMO_AUDIO_CONSOLE_SLOTS];
QZ_U32 _hAudioDupCnt[QZ_DEMO_AUDIO_CONSOLE_SLOTS];
QZ_HANDLE _hAoutOpen[QZ_DEMO_AOUT_CONSOLE_SLOTS];
QZ_HANDLE _hAoutGet[QZ_DEMO_AOUT_CONSOLE_SLOTS];
QZ_HANDLE _hAoutDup[QZ_DEMO_AOUT_CONSOLE_SLOTS];
QZ_U32 _hAoutOpenCnt[QZ_DEMO_AOUT_CONSOLE_SLOTS];
QZ_U32 _hAoutGetCnt[QZ_DEMO_AOUT_CONSOLE_SLOTS];
QZ_U32 _hAoutDupCnt[QZ_DEMO_AOUT_CONSOLE_SLOTS];
QZ_AUDIO_Caps_t _stAudioCaps;
QZ_AOUT_Caps_t _stAoutCaps;

namespace audio_console {

// The initialiser is positional, so handle arrays and counters must stay in this order. The slot
// count must equal the array length, because slot_ok relies on it alone.
const Tables kAudio = {AUDIO_CONSOLE_TAG, &_u8AudDemoDbgLevel, QZ_DEMO_AUDIO_CONSOLE_SLOTS,
                       _hAudioOpen, _hAudioGet, _hAudioDup, _hAudioOpenCnt, _hAudioGetCnt, _hAudioDupCnt};
const Tables kAout = {AUDIO_CONSOLE_TAG, &_u8AudDemoDbgLevel, QZ_DEMO_AOUT_CONSOLE_SLOTS,
                      _hAoutOpen, _hAoutGet, _hAoutDup, _hAoutOpenCnt, _hAoutGetCnt, _hAoutDupCnt};

void fail_verdict(const char* fn, int line) { blk::verdict(false, AUDIO_CONSOLE_TAG, line, fn); }

// Call this before indexing a table with a slot from the console. The slot is unsigned, so with 2
// slots 0 and 1 pass, while 2 or a wrapped negative number is refused.
bool slot_ok(const Tables& t, const char* fn, int line, QZ_U32 slot) {
    if (slot < t.slots) return true;
    // The tables have 2 (decoder) and 11 (output) slots; a slot beyond them would read and
    // write past the table.
    fail_verdict(fn, line);
    return false;
}

// The result is set to the invalid handle before the check, so the caller has a defined value even
// on refusal. True means the slot is in range, not that the handle is usable.
bool pick(const Tables& t, const char* fn, int line, QZ_U32 type, QZ_U32 slot, QZ_HANDLE* h) {
    *h = QZ_INVALID_HANDLE;
    if (!slot_ok(t, fn, line, slot)) return false;
    *h = t.chosen(slot, type, fn, line);
    return true;
}

QZ_U32 judge(const char* fn, int line, const char* call, QZ_RESULT r) { return kAudio.judge(fn, line, call, r); }

}  // namespace audio_console

namespace ac = audio_console;

// The open counters are zero from process start and are left alone here.
void QZ_DEMO_SCRIPT_AUDIO_VariableInit(void) {
    for (QZ_U32 i = 0; i < QZ_DEMO_AUDIO_CONSOLE_SLOTS; ++i) {
        // Static storage starts as zero, so this loop is what puts QZ_INVALID_HANDLE into the
        // slots.
        _hAudioOpen[i] = _hAudioGet[i] = _hAudioDup[i] = QZ_INVALID_HANDLE;
        _hAudioGetCnt[i] = _hAudioDupCnt[i] = 0;
    }
}

void QZ_DEMO_SCRIPT_AOUT_VariableInit(void) {
    for (QZ_U32 i = 0; i < QZ_DEMO_AOUT_CONSOLE_SLOTS; ++i) {
        _hAoutOpen[i] = _hAoutGet[i] = _hAoutDup[i] = QZ_INVALID_HANDLE;
        _hAoutGetCnt[i] = _hAoutDupCnt[i] = 0;
    }
}

// A return of 1 means the slot was in range and phAudio was given. The handle may still be
// QZ_INVALID_HANDLE, so callers must test it.
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_GetHandleEx(QZ_U32 u32AudioPath, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                        QZ_HANDLE* phAudio) {
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    bool in_table = ac::pick(ac::kAudio, __FUNCTION__, __LINE__, eHandleType, u32AudioPath, &h);
    // Written before the slot result is looked at, so an out-of-range path hands back the invalid
    // handle instead of leaving the caller's variable untouched.
    if (phAudio) *phAudio = h;
    if (!in_table || !phAudio) return 0;
    if (h == QZ_INVALID_HANDLE) blk::err_text(_u8AudDemoDbgLevel, __FUNCTION__, __LINE__, AUDIO_CONSOLE_TAG);
    blk::pass(_u8AudDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}
