/*
 * Turns lines of text into debug-level calls on the QZ modules. A line from the configuration file
 * or the console is parsed, its word is looked up in kCommands, and the handler found there passes
 * its ModuleCalls entry to set_module_level. The templates and macros above the tables hide the
 * differing signatures of the modules' functions, so one routine serves them all. The file pass
 * runs once, before the console loop, and its bad lines are reported and passed over. The loop
 * ends only through Exit, which terminates the process.
 */
#include "setdbglv.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "qz_afe.h"
#include "qz_aout.h"
#include "qz_audio.h"
#include "qz_cap.h"
#include "qz_cec.h"
#include "qz_cipher.h"
#include "qz_display.h"
#include "qz_dispout.h"
#include "qz_dmx.h"
#include "qz_dsc.h"
#include "qz_extin.h"
#include "qz_flash.h"
#include "qz_gpio.h"
#include "qz_iic.h"
#include "qz_inject.h"
#include "qz_injplay.h"
#include "qz_mhl.h"
#include "qz_pcmcia.h"
#include "qz_pm.h"
#include "qz_pwm.h"
#include "qz_sar.h"
#include "qz_si.h"
#include "qz_smc.h"
#include "qz_sync.h"
#include "qz_tuner.h"
#include "qz_uart.h"
#include "qz_v3d.h"
#include "qz_video.h"
#include "qz_vmon.h"
#include "qzsim/qzsim.h"
// The IR receiver and the software demultiplexer join when their headers land; a build
// without one reports that module's command as failed.
#if __has_include("qz_irrt.h")
#include "qz_irrt.h"
#define SETDBGLV_HAS_IRRT 1
#endif
#if __has_include("qz_swdmx.h")
#include "qz_swdmx.h"
#define SETDBGLV_HAS_SWDMX 1
#endif

namespace {

// The position in this array is the level number: setdbglv_level_from_name returns it and the
// caller casts it to QZ_DBG_LEVEL_e, so the order must follow that enum.
const char* const kLevelNames[6] = {"QZ_DBG_NONE", "QZ_DBG_ERR", "QZ_DBG_WRN",
                                    "QZ_DBG_INFO", "QZ_DBG_ALL", "HANDLE_DUMP"};
const char kConfigFile[] = "DbgLvCfg.txt";
constexpr unsigned kConfigFileMax = 64 * 1024;

void info(const char* text) { std::printf("[SetDbgLv][INFO]%s", text); }
void error(const char* text) { std::printf("[SetDbgLv][ERROR]%s", text); }

// Formats first and prints the result through "%s", so a percent sign in a quoted input line is
// not read as a format again. Text beyond 511 characters is cut.
template <class... A>
void errorf(const char* format, A... args) {
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    error(text);
}

// ---- calling each module the same way, whatever the exact types of its functions

// The record the table gives: zero-filled, its leading 16-bit field holding `size` (0 for
// a record without a size field). Modules whose Init takes a flag get 0.
constexpr int kNullRecord = -1;

// The parameter type P is deduced from the module's Init, which lets one call site serve functions
// that take a record pointer and functions that take a plain value.
template <class R, class P>
QZ_RESULT call_init(R (*init)(P), int size) {
    // The choice has to be made at compile time: the record branch would not compile for an Init
    // that takes a flag or another plain value.
    if constexpr (std::is_pointer_v<P>) {
        using Rec = std::remove_cv_t<std::remove_pointer_t<P>>;
        if (size == kNullRecord) return init(nullptr);
        // The record lives on this stack frame and is gone once Init has returned.
        Rec rec{};
        if constexpr (sizeof(Rec) >= sizeof(uint16_t)) {
            const uint16_t field = static_cast<uint16_t>(size);
            // Copying bytes reaches the leading field without knowing its name, which differs in
            // type from module to module. With size 24, as for Dmx, the first two bytes hold 24
            // and the rest of the record stays zero.
            std::memcpy(&rec, &field, sizeof field);
        }
        return init(&rec);
    } else {
        (void)size;
        return init(P{});
    }
}

// SetDebug(command 0, level), or a level call that takes the level alone.
template <class R, class C, class V>
QZ_RESULT call_level(R (*set)(C, V), QZ_DBG_LEVEL_e level) {
    return set(static_cast<C>(QZ_DBG_CMD_SET_LEVEL), static_cast<V>(level));
}
// Overload resolution picks this form when the module's function has a single parameter; the table
// entries look the same either way.
template <class R, class V>
QZ_RESULT call_level(R (*set)(V), QZ_DBG_LEVEL_e level) {
    return set(static_cast<V>(level));
}

// Plain function pointers, so modules with unrelated types fit one struct. set_module_level calls
// them in the order init, level, deinit.
struct ModuleCalls {
    const char* word;  // the module's word in messages
    QZ_RESULT (*init)();
    QZ_RESULT (*level)(QZ_DBG_LEVEL_e);
    QZ_RESULT (*deinit)();
};

// M is pasted into the names QZ_M_Init and QZ_M_DeInit, while the level function is named in full
// because not all modules call it SetDebug. The lambdas capture nothing, which is what allows them
// to convert to the function pointers of ModuleCalls.
#define SETDBGLV_MODULE(WORD, M, SIZE, LEVEL_CALL)                                     \
    ModuleCalls {                                                                      \
        WORD, [] { return static_cast<QZ_RESULT>(call_init(QZ_##M##_Init, SIZE)); },   \
            [](QZ_DBG_LEVEL_e l) { return static_cast<QZ_RESULT>(call_level(LEVEL_CALL, l)); }, \
            [] { return static_cast<QZ_RESULT>(QZ_##M##_DeInit()); }                   \
    }
// A module this build does not have: every step fails.
#define SETDBGLV_ABSENT(WORD)                                                           \
    ModuleCalls {                                                                       \
        WORD, [] { return QZ_ERR_NOT_SUPPORT; }, [](QZ_DBG_LEVEL_e) { return QZ_ERR_NOT_SUPPORT; }, \
            [] { return QZ_ERR_NOT_SUPPORT; }                                           \
    }

// The third argument is the number stored in the leading field of the Init record. It is passed on
// as written and not compared with sizeof the record, so a change to a module's record does not
// change it here.
const ModuleCalls kAfe = SETDBGLV_MODULE("AFE", AFE, 2, QZ_AFE_SetDebug);
const ModuleCalls kAout = SETDBGLV_MODULE("aout", AOUT, 8, QZ_AOUT_SetDebug);
const ModuleCalls kAudio = SETDBGLV_MODULE("Audio", AUDIO, 8, QZ_AUDIO_SetDebug);
const ModuleCalls kCap = SETDBGLV_MODULE("Cap", CAP, 4, QZ_CAP_SetDebug);
const ModuleCalls kDisplay = SETDBGLV_MODULE("Display", DISPLAY, 2, QZ_DISPLAY_SetDebug);
const ModuleCalls kDispout = SETDBGLV_MODULE("Dispout", DISPOUT, 8, QZ_DISPOUT_SetDebug);
const ModuleCalls kDmx = SETDBGLV_MODULE("Dmx", DMX, 24, QZ_DMX_SetDebug);
const ModuleCalls kDsc = SETDBGLV_MODULE("Dsc", DSC, 8, QZ_DSC_SetDebug);
const ModuleCalls kExtin = SETDBGLV_MODULE("EXTIN", EXTIN, 28, QZ_EXTIN_SetDebug);
const ModuleCalls kFlash = SETDBGLV_MODULE("Flash", FLASH, 8, QZ_FLASH_SetDebug);
const ModuleCalls kGpio = SETDBGLV_MODULE("Gpio", GPIO, 8, QZ_GPIO_SetDebug);
const ModuleCalls kI2c = SETDBGLV_MODULE("I2C", IIC, 8, QZ_IIC_SetDebug);
const ModuleCalls kInjPlay = SETDBGLV_MODULE("InjPlay", INJPLAY, 2, QZ_INJPLAY_SetDebug);
const ModuleCalls kInject = SETDBGLV_MODULE("Inject", INJECT, 2, QZ_INJECT_SetDebug);
#ifdef SETDBGLV_HAS_IRRT
// kNullRecord makes call_init pass a null pointer in place of a zeroed record; it has an effect
// only where Init takes a pointer.
const ModuleCalls kIrrt = SETDBGLV_MODULE("IRRT", IRRT, kNullRecord, QZ_IRRT_SetDebugLevel);
#else
const ModuleCalls kIrrt = SETDBGLV_ABSENT("IRRT");
#endif
const ModuleCalls kMhl = SETDBGLV_MODULE("MHL", MHL, 8, QZ_MHL_SetDebug);
const ModuleCalls kPcmcia = SETDBGLV_MODULE("PCMCIA", PCMCIA, kNullRecord, QZ_PCMCIA_SetDebug);
// A size of 0 writes zero over bytes that are already zero, so Init receives an entirely zeroed
// record if it takes a pointer.
const ModuleCalls kPm = SETDBGLV_MODULE("Pm", PM, 0, QZ_PM_SetDebug);
const ModuleCalls kPwm = SETDBGLV_MODULE("PWM", PWM, 12, QZ_PWM_SetDebug);
const ModuleCalls kSar = SETDBGLV_MODULE("SAR", SAR, 12, QZ_SAR_SetDebug);
const ModuleCalls kSi = SETDBGLV_MODULE("Si", SI, 8, QZ_SI_SetDebug);
const ModuleCalls kSmc = SETDBGLV_MODULE("Smc", SMC, 24, QZ_SMC_SetDebug);
#ifdef SETDBGLV_HAS_SWDMX
const ModuleCalls kSwDmx = SETDBGLV_MODULE("Sw", SWDMX, 0, QZ_SWDMX_SetDebugLevel);
#else
const ModuleCalls kSwDmx = SETDBGLV_ABSENT("Sw");
#endif
const ModuleCalls kSync = SETDBGLV_MODULE("Sync", SYNC, 2, QZ_SYNC_SetDebug);
const ModuleCalls kTuner = SETDBGLV_MODULE("Tuner", TUNER, 8, QZ_TUNER_SetDebug);
const ModuleCalls kUart = SETDBGLV_MODULE("Uart", UART, 8, QZ_UART_SetDebug);
const ModuleCalls kV3d = SETDBGLV_MODULE("V3D", V3D, 1204, QZ_V3D_SetDebug);
const ModuleCalls kVideo = SETDBGLV_MODULE("Video", VIDEO, 4, QZ_VIDEO_SetDebug);
const ModuleCalls kVmon = SETDBGLV_MODULE("Vmon", VMON, 12, QZ_VMON_SetDebug);
const ModuleCalls kCec = SETDBGLV_MODULE("CEC", CEC, 8, QZ_CEC_SetDebug);

// The one shape of every handler: Init, level, DeInit; each failure is reported and the
// handler goes on.
int set_module_level(const ModuleCalls& m, QZ_DBG_LEVEL_e level) {
    if (m.init() != QZ_OK) errorf("%s connect error...\n", m.word);
    // Kept because the result of the handler depends on this step alone, while DeInit still has to
    // run before returning.
    QZ_RESULT set = m.level(level);
    if (set != QZ_OK) errorf("%s set debug level error...\n", m.word);
    if (m.deinit() != QZ_OK) errorf("%s deinit error...\n", m.word);
    // A failed Init or DeInit is printed but does not change the result: if the level call
    // succeeded, the handler still returns 0.
    if (set != QZ_OK) return 1;
    char text[64];
    std::snprintf(text, sizeof text, "set %s debug level ok...\n", m.word);
    info(text);
    return 0;
}

// A handler returns 0 for success. Exit has the same signature, though it ignores the level, so
// that it can stand in the table with the others.
struct Command {
    const char* word;
    int (*handler)(QZ_DBG_LEVEL_e);
};

// The row number is what setdbglv_find_command returns, and row 0 must stay Exit because the help
// lists its samples from row 1. The size 31 is repeated as the loop bound in both places, so
// adding a command means changing all three. Words match exactly, including case.
const Command kCommands[31] = {
    {"Exit", Exit},
    {"QzSetAfeDbgLv", QzAfeSetDebugLevel},
    {"QzSetAoutDbgLv", QzAoutSetDebugLevel},
    {"QzSetAudioDbgLv", QzAudioSetDebugLevel},
    {"QzSetCapDbgLv", QzCapSetDebugLevel},
    {"QzSetDisplayDbgLv", QzDisplaySetDebugLevel},
    {"QzSetDispOutDbgLv", QzDispoutSetDebugLevel},
    {"QzSetDmxDbgLv", QzDmxSetDebugLevel},
    {"QzSetDscDbgLv", QzDscSetDebugLevel},
    {"QzSetExtinOutDbgLv", QzExtinSetDebugLevel},
    {"QzSetFlashDbgLv", QzFlashSetDebugLevel},
    {"QzSetGpioDbgLv", QzGpioSetDebugLevel},
    {"QzSetI2cDbgLv", QzI2CSetDebugLevel},
    {"QzSetInJPlayDbgLv", QzInjPlaySetDebugLevel},
    {"QzSetInJectDbgLv", QzInjectSetDebugLevel},
    {"QzSetIrrtDbgLv", QzIRRTSetDebugLevel},
    {"QzSetMhlDbgLv", QzMhlSetDebugLevel},
    {"QzSetPcmciaDbgLv", QzPcmciaSetDebugLevel},
    {"QzSetPmDbgLv", QzPmSetDebugLevel},
    {"QzSetPwmDbgLv", QzPwmSetDebugLevel},
    {"QzSetSarDbgLv", QzSarSetDebugLevel},
    {"QzSetSiDbgLv", QzSiSetDebugLevel},
    {"QzSetSmcDbgLv", QzSmcSetDebugLevel},
    {"QzSetSwDmxDbgLv", QzSwDmxSetDebugLevel},
    {"QzSetSyncDbgLv", QzSyncSetDebugLevel},
    {"QzSetTunerDbgLv", QzTunerSetDebugLevel},
    {"QzSetUartDbgLv", QzUartSetDebugLevel},
    {"QzSetV3dDbgLv", QzV3DSetDebugLevel},
    {"QzSetVideoDbgLv", QzVideoSetDebugLevel},
    {"QzSetVmonDbgLv", QzVmonSetDebugLevel},
    {"QzSetCecDbgLv", QzCecSetDebugLevel},
};

// Reads one line into `buf` (capacity `cap`, line break kept). A longer line is read to
// its end and dropped: *too_long is set. False at the end of the input.
bool read_line(FILE* f, char* buf, size_t cap, bool* too_long) {
    *too_long = false;
    if (!std::fgets(buf, static_cast<int>(cap), f)) return false;
    size_t n = std::strlen(buf);
    // A full buffer without a line break may still hold a complete line. With a capacity of 100, a
    // line of exactly 99 characters ends here; the next character is read to tell the cases apart,
    // and if it is the line break it is consumed and not stored.
    if (n + 1 == cap && buf[n - 1] != '\n') {
        int c = std::fgetc(f);
        if (c != EOF && c != '\n') {
            *too_long = true;
            // Reads away the remainder so that the next call starts on a fresh line and does not
            // take the tail for a command.
            while ((c = std::fgetc(f)) != EOF && c != '\n') {
            }
        }
    }
    return true;
}

}  // namespace

// Each of these binds one module's entry to the signature the command table needs. They return 0
// when the level was set and 1 when not.
int QzAfeSetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kAfe, l); }
int QzAoutSetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kAout, l); }
int QzAudioSetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kAudio, l); }
int QzCapSetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kCap, l); }
int QzDisplaySetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kDisplay, l); }
int QzDispoutSetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kDispout, l); }
int QzDmxSetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kDmx, l); }
int QzDscSetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kDsc, l); }
int QzExtinSetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kExtin, l); }
int QzFlashSetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kFlash, l); }
int QzGpioSetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kGpio, l); }
int QzI2CSetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kI2c, l); }
int QzInjPlaySetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kInjPlay, l); }
int QzInjectSetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kInject, l); }
int QzIRRTSetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kIrrt, l); }
int QzMhlSetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kMhl, l); }
int QzPcmciaSetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kPcmcia, l); }
int QzPmSetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kPm, l); }
int QzPwmSetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kPwm, l); }
int QzSarSetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kSar, l); }
int QzSiSetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kSi, l); }
int QzSmcSetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kSmc, l); }
int QzSwDmxSetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kSwDmx, l); }
int QzSyncSetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kSync, l); }
int QzTunerSetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kTuner, l); }
int QzUartSetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kUart, l); }
int QzV3DSetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kV3d, l); }
int QzVideoSetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kVideo, l); }
int QzVmonSetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kVmon, l); }
int QzCecSetDebugLevel(QZ_DBG_LEVEL_e l) { return set_module_level(kCec, l); }

// Does not return, whatever the level. Since it is an ordinary table row, a file line such as
// "Exit=0" ends the program before the console is reached.
int Exit(QZ_DBG_LEVEL_e) {
    info("exit now...\n");
    std::fflush(stdout);
    std::exit(0);
}

// For "QzSetDmxDbgLv = 5" and a line break, the result is an Entry with the word QzSetDmxDbgLv,
// the rest "5" plus the break, and level 5. Range and command word are left for the caller to
// check.
SetDbgLvFileLine setdbglv_parse_file_line(std::string_view line) {
    SetDbgLvFileLine out;
    // Tested before blanks are removed, so the # must be the very first character of the line to
    // make it a comment.
    if (!line.empty() && line[0] == '#') return out;
    std::string s;
    // Drops spaces only; tabs stay and become part of the word or the rest.
    for (char c : line)
        if (c != ' ') s += c;
    if (s.find_first_not_of("\r\n") == std::string::npos) return out;  // blank
    size_t eq = s.find('=');
    if (eq == std::string::npos) {
        out.kind = SetDbgLvFileLine::NoEquals;
        out.word = s.substr(0, s.find_first_of("\r\n"));  // the text, for the message
        return out;
    }
    out.kind = SetDbgLvFileLine::Entry;
    out.word = s.substr(0, eq);
    out.rest = s.substr(eq + 1);
    // The result wraps in 8 bits, so characters below '0' become large numbers: an empty rest
    // gives 0 - 48, stored as 208. The caller's single test for more than 5 therefore catches both
    // sides of the range.
    out.level = static_cast<uint8_t>((out.rest.empty() ? '\0' : out.rest[0]) - '0');
    return out;
}

// Unlike the file parser this removes no blanks, so a space next to the "=" stays in the word or
// the level name and prevents a match later.
SetDbgLvConsoleLine setdbglv_parse_console_line(std::string_view line) {
    SetDbgLvConsoleLine out;
    if (line.empty()) return out;
    if (line == "Exit") {
        out.kind = SetDbgLvConsoleLine::ExitWord;
        return out;
    }
    size_t eq = line.find('=');
    // A missing word or a missing level name counts as NoEquals too, so an Entry has both parts
    // non-empty.
    if (eq == std::string_view::npos || eq == 0 || eq + 1 == line.size()) {
        out.kind = SetDbgLvConsoleLine::NoEquals;
        return out;
    }
    out.kind = SetDbgLvConsoleLine::Entry;
    out.word = std::string(line.substr(0, eq));
    out.level_name = std::string(line.substr(eq + 1));
    return out;
}

// Compares whole names, case included: "QZ_DBG_INFO" gives 3, and a digit such as "3" gives -1,
// since digits are the form used in the file.
int setdbglv_level_from_name(std::string_view name) {
    for (int i = 0; i < 6; ++i)
        if (name == kLevelNames[i]) return i;
    return -1;
}

int setdbglv_find_command(std::string_view word) {
    for (int i = 0; i < 31; ++i)
        if (word == kCommands[i].word) return i;
    return -1;
}

void set_debug_level_from_file() {
    // The file is optional, so its absence is silent; a file that exists but cannot be opened is
    // reported below.
    if (::access(kConfigFile, F_OK) != 0) return;  // no file: nothing to set
    // Only a regular file: a FIFO here would hold the tool before its first prompt.
    std::string why;
    uint64_t size = 0;
    FILE* f = qzsim::fopen_regular(kConfigFile, &why, &size);
    if (!f) {
        errorf("%s\n", why.c_str());
        return;
    }
    // A line per command at most, each under 100 characters, with room for comments.
    if (size > kConfigFileMax) {
        errorf("%s holds %llu bytes, more than the %u a debug-level file may\n", kConfigFile,
               static_cast<unsigned long long>(size), kConfigFileMax);
        std::fclose(f);
        return;
    }
    std::printf("Set Debug Lv By File now\n");
    char buf[100];
    bool too_long = false;
    // The count goes up on every pass, including lines that are skipped or too long, so the
    // reported numbers match those in an editor.
    for (int number = 1; read_line(f, buf, sizeof buf, &too_long); ++number) {
        if (too_long) {
            errorf("%s line %d: longer than 99 characters, passed over\n", kConfigFile, number);
            continue;
        }
        SetDbgLvFileLine line = setdbglv_parse_file_line(buf);
        if (line.kind == SetDbgLvFileLine::Skip) continue;
        if (line.kind == SetDbgLvFileLine::NoEquals) {
            errorf("%s line %d: no \"=\" in \"%s\"\n", kConfigFile, number, line.word.c_str());
            continue;
        }
        std::printf("cmd:%s lv_s:%s lv_d:%d\n", line.word.c_str(), line.rest.c_str(), line.level);
        // Checked before the cast to QZ_DBG_LEVEL_e and before the command lookup, so a line with
        // both faults is reported for its level only.
        if (line.level > 5) {
            errorf("%s line %d: the level must be one digit 0 to 5\n", kConfigFile, number);
            continue;
        }
        int index = setdbglv_find_command(line.word);
        if (index < 0) {
            errorf("%s line %d: unknown command \"%s\"\n", kConfigFile, number, line.word.c_str());
            continue;
        }
        int r = kCommands[index].handler(static_cast<QZ_DBG_LEVEL_e>(line.level));
        std::printf(r == 0 ? "Set Debug Level OK\n" : "Set Debug Level ERROR\n");
    }
    std::fclose(f);
}

// Printed before each prompt. The texts come from kLevelNames and kCommands, so the help follows
// those tables.
void _QZ_DEMO_SETDBGLV_Help() {
    std::printf("\033[1;33m");
    std::printf("\n-------------------------------QZ Set Module Debug Level Help Start"
                "--------------------------------------\n");
    std::printf("Current Demo Build Time:%s %s\n", __DATE__, __TIME__);
    std::printf("Debug Level Define:\n");
    for (const char* name : kLevelNames) std::printf("---%s\n", name);
    std::printf("Sample:\n");
    for (int i = 1; i < 31; ++i) std::printf("%s=QZ_DBG_INFO\n", kCommands[i].word);
    std::printf("Exit\n");
    std::printf("-------------------------------QZ Set Module Debug Level Help End"
                "----------------------------------------\n");
    // Ends the bold yellow set by the first escape sequence; otherwise the prompt and later
    // messages would keep that colour.
    std::printf("\033[0m");
}

// Handles one console line. Returns 1 only when a level was set, and 0 for empty, rejected or
// failed lines; the main loop ignores the value.
int _QZ_DEMO_SETDBGLV_Exec() {
    std::printf("\n>> ");
    // The prompt has no line break after it, so it could remain in the output buffer while the
    // program waits for input.
    std::fflush(stdout);
    char buf[1024];
    bool too_long = false;
    if (!read_line(stdin, buf, sizeof buf, &too_long)) {
        // Nothing more will come: end as "Exit" does rather than show the help for ever.
        if (std::feof(stdin) || std::ferror(stdin)) Exit(QZ_DBG_LEVEL_NONE);
        return 0;
    }
    if (too_long) {
        error("line longer than 1023 characters, passed over\n");
        return 0;
    }
    // The parser expects the line break to be gone: with it, "Exit" would not compare equal. If
    // there is no break, strcspn gives the length and the terminator is rewritten in place.
    buf[std::strcspn(buf, "\n")] = '\0';
    if (buf[0] == '\0') return 0;
    std::printf("_u8CMDArray = %s\n", buf);
    SetDbgLvConsoleLine line = setdbglv_parse_console_line(buf);
    if (line.kind == SetDbgLvConsoleLine::ExitWord) Exit(QZ_DBG_LEVEL_NONE);
    // Empty lines and Exit have been dealt with by now, so this catches NoEquals.
    if (line.kind != SetDbgLvConsoleLine::Entry) {
        errorf("\"%s\" is not <command>=<level name>\n", buf);
        return 0;
    }
    int level = setdbglv_level_from_name(line.level_name);
    if (level < 0) {
        std::printf("not suport debug level: %d\n", 255);
        return 0;
    }
    // For "QzSetDmxDbgLv=QZ_DBG_INFO" the level is 3 and the index 7, which leads to
    // QzDmxSetDebugLevel.
    int index = setdbglv_find_command(line.word);
    if (index < 0) {
        errorf("unknown command \"%s\"\n", line.word.c_str());
        return 0;
    }
    if (kCommands[index].handler(static_cast<QZ_DBG_LEVEL_e>(level)) == 0) {
        std::printf("Set Debug Level OK\n");
        return 1;
    }
    std::printf("Set Debug Level ERROR\n");
    return 0;
}

// The file comes first, so levels typed on the console later are applied after those from the
// file. The loop has no exit of its own; Exit ends the process from within a call.
void DEMO_SETDBGLV_main(int, char**) {
    set_debug_level_from_file();
    for (;;) {
        _QZ_DEMO_SETDBGLV_Help();
        _QZ_DEMO_SETDBGLV_Exec();
    }
}
