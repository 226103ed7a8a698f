// Console layer of the audio decoder and audio output: the handle tables that the
// QZ_DEMO_SCRIPT_AUDIO_ and QZ_DEMO_SCRIPT_AOUT_ commands work on, their start-up
// initialisers, the commands, and the accessor through which other modules' commands
// borrow a decoder handle.
#pragma once

#include "board/qz_demo_gpio_script.h"
#include "qz_aout.h"
#include "qz_audio.h"
#include "qz_common.h"

#define QZ_DEMO_AUDIO_CONSOLE_SLOTS 2u
#define QZ_DEMO_AOUT_CONSOLE_SLOTS 11u

// What the open, connect and disconnect commands take as their input source.
typedef enum {
    E_QZ_DEMO_AUDIO_INPUT_DTV = 0,
    E_QZ_DEMO_AUDIO_INPUT_AD = 1,
    E_QZ_DEMO_AUDIO_INPUT_ATV = 2,
    E_QZ_DEMO_AUDIO_INPUT_HDMI = 3,
    E_QZ_DEMO_AUDIO_INPUT_VGA = 4,
    E_QZ_DEMO_AUDIO_INPUT_CVBS = 5,
    E_QZ_DEMO_AUDIO_INPUT_YPBPR = 6,
    E_QZ_DEMO_AUDIO_INPUT_SCART = 7,
    E_QZ_DEMO_AUDIO_INPUT_KTV = 8,
    E_QZ_DEMO_AUDIO_INPUT_MM = 9,
} QZ_DEMO_AUDIO_InputSourceType_e;

// Decoder tables, indexed by audio path (0 main, 1 second).
extern QZ_HANDLE _hAudioOpen[QZ_DEMO_AUDIO_CONSOLE_SLOTS];
extern QZ_HANDLE _hAudioGet[QZ_DEMO_AUDIO_CONSOLE_SLOTS];
extern QZ_HANDLE _hAudioDup[QZ_DEMO_AUDIO_CONSOLE_SLOTS];
extern QZ_U32 _hAudioOpenCnt[QZ_DEMO_AUDIO_CONSOLE_SLOTS];
extern QZ_U32 _hAudioGetCnt[QZ_DEMO_AUDIO_CONSOLE_SLOTS];
extern QZ_U32 _hAudioDupCnt[QZ_DEMO_AUDIO_CONSOLE_SLOTS];
// Output tables, indexed by output path.
extern QZ_HANDLE _hAoutOpen[QZ_DEMO_AOUT_CONSOLE_SLOTS];
extern QZ_HANDLE _hAoutGet[QZ_DEMO_AOUT_CONSOLE_SLOTS];
extern QZ_HANDLE _hAoutDup[QZ_DEMO_AOUT_CONSOLE_SLOTS];
extern QZ_U32 _hAoutOpenCnt[QZ_DEMO_AOUT_CONSOLE_SLOTS];
extern QZ_U32 _hAoutGetCnt[QZ_DEMO_AOUT_CONSOLE_SLOTS];
extern QZ_U32 _hAoutDupCnt[QZ_DEMO_AOUT_CONSOLE_SLOTS];
extern QZ_AUDIO_Caps_t _stAudioCaps;
extern QZ_AOUT_Caps_t _stAoutCaps;

void QZ_DEMO_SCRIPT_AUDIO_VariableInit(void);
void QZ_DEMO_SCRIPT_AOUT_VariableInit(void);

// The decoder handle of a path from one table, the invalid handle when the slot is empty
// (result 1); a path beyond the table fails (result 0, the invalid handle written).
QZ_U32 QZ_DEMO_SCRIPT_AUDIO_GetHandleEx(QZ_U32 u32AudioPath, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                        QZ_HANDLE* phAudio);
