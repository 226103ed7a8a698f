// demo_setdbglv: sets the debug level of each QZ module (Init, SetDebug, DeInit), first from
// "DbgLvCfg.txt" in the working directory, then from console lines until "Exit".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qz_common.h"

// One handler per module: 0 when the level was set, non-zero when not.
int QzAfeSetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzAoutSetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzAudioSetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzCapSetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzDisplaySetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzDispoutSetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzDmxSetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzDscSetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzExtinSetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzFlashSetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzGpioSetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzI2CSetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzInjPlaySetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzInjectSetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzIRRTSetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzMhlSetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzPcmciaSetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzPmSetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzPwmSetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzSarSetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzSiSetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzSmcSetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzSwDmxSetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzSyncSetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzTunerSetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzUartSetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzV3DSetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzVideoSetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzVmonSetDebugLevel(QZ_DBG_LEVEL_e eLevel);
int QzCecSetDebugLevel(QZ_DBG_LEVEL_e eLevel);
// Ends the program with status 0.
int Exit(QZ_DBG_LEVEL_e eLevel);

void set_debug_level_from_file();
void _QZ_DEMO_SETDBGLV_Help();
int _QZ_DEMO_SETDBGLV_Exec();
[[noreturn]] void DEMO_SETDBGLV_main(int argc, char** argv);

// ---- the line parsers (pure)

// A line of the configuration file.
struct SetDbgLvFileLine {
    enum Kind { Skip, NoEquals, Entry } kind = Skip;  // Skip: comment or blank
    std::string word;   // blanks removed
    std::string rest;   // after the "=", line break included
    uint8_t level = 0;  // the character after "=", less '0'
};
SetDbgLvFileLine setdbglv_parse_file_line(std::string_view line);

// A console line, its line break already cut.
struct SetDbgLvConsoleLine {
    enum Kind { Empty, ExitWord, NoEquals, Entry } kind = Empty;
    std::string word;
    std::string level_name;
};
SetDbgLvConsoleLine setdbglv_parse_console_line(std::string_view line);

// The level of "QZ_DBG_NONE" .. "HANDLE_DUMP", or -1.
int setdbglv_level_from_name(std::string_view name);
// Index of the command table (0 "Exit" to 30), or -1.
int setdbglv_find_command(std::string_view word);
