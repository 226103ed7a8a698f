// The 3D video module: the conversion table of the board, the unit's initialisation and one
// flow per 3D call, with window 0 (and, where the board needs it, the display output) muted
// around every format switch.
#include "qz_demo_v3d.h"

#include <cstdio>
#include <cstring>

#include "board/qz_demo_gpio_script.h"
#include "display/qz_demo_display.h"
#include "qz_demo_v3d_script.h"
#include "qz_display.h"
#include "qz_dispout.h"
#include "qz_gpio.h"
#include "qz_pwm.h"
#include "qzsim/qzsim.h"

// Last platform number given to QZ_DEMO_V3D_ChooseTable. The mute decision reads it later, and
// neither deinitialisation resets it.
QZ_U8 u8V3dPlatform = 0;
// Set when an active panel falls through to table B, and cleared by both deinitialisations. While
// it is set, format switches also mute the display output.
QZ_U8 bV3dActiveFrcPanel = 0;
// Guards the output handle: 1 once a handle was found or opened. It keeps a second initialisation
// from opening the output again and lets close_dispout do nothing when there is nothing to close.
QZ_U8 bV3dDispoutOpen = 0;
// Set by open_dispout for certain pelk types. It influences both the device type that is opened
// and whether the output is muted.
QZ_U8 bV3dFrcChip = 0;
QZ_HANDLE _hDispoutHandle = QZ_INVALID_HANDLE;
QZ_HANDLE _hV3dDisplayHandle = QZ_INVALID_HANDLE;
// Atomic, so a thread that mutes the window reads a whole handle while the console initialisation
// stores a new one. It does not keep the window open for that reader.
std::atomic<QZ_HANDLE> _hV3dMainWinHandle{QZ_INVALID_HANDLE};
// Scratch handle for window 1. The console initialisation closes the window but leaves the old
// value here, so the deinitialisation fetches the handle again before using it.
QZ_HANDLE _hV3dSubWinHandle = QZ_INVALID_HANDLE;
// Opened by QZ_DEMO_V3D_Open, written to on each 3D enable and released by QZ_DEMO_V3D_Close. The
// invalid value means there is nothing to close.
QZ_HANDLE _hV3dPwmHandle = QZ_INVALID_HANDLE;

// The values are matched to the fields by position, with the structure size first. Reordering the
// fields of the type would silently move the thresholds to other fields.
const QZ_V3D_FormatDetectParams_t kQzDemoV3dDetectDefaults = {sizeof(QZ_V3D_FormatDetectParams_t), 61, 2, 15, 14, 15,
                                                              8, 8, 2, 84};

namespace {

// A macro rather than a function, so that the function name and line are those of the failing
// call. Inside a lambda the name would be that of the call operator, which is why the lambdas
// below use fail_line with a saved name.
#define FAIL_LINE(text) fail_line(__FUNCTION__, __LINE__, text)

// Prints in red and then resets the terminal colour. It only reports, so the caller still decides
// whether the failure changes its result.
void fail_line(const char* fn, int line, const char* text) {
    std::printf("\033[1;31m[V3D_TEST][%s][%d][%s]test  result is 0.\n", fn, line, text);
    std::printf("\033[0m");
}

// Takes the text first, while fail_line takes it last. Two of the arguments are strings, so mixing
// up the order would still compile.
void null_line(const char* text, const char* fn, int line) {
    std::printf("\033[1;31m[V3D_TEST REEOR  :  ][%s][%s][%d]\n", text, fn, line);
    std::printf("\033[0m");
}

// ---------------------------------------------------------------- the conversion tables
// A run of rules: the positions it covers ("1-8,11"), and its four formats, where kP stands
// for the rule's own position.
constexpr int kP = -1;
// kP is understood for the input and output formats alone. The other two numbers are cast as they
// stand, so a -1 there would be stored as 0xFFFFFFFF.
struct Run {
    const char* positions;
    int in, out, frc, panel;
};
using Group = std::initializer_list<Run>;

// Expands each run into single rules of group g. For example, "1-8,11" is read as the range 1 to 8
// and then as 11 to 11. The text may hold digits, '-' and ',' and nothing else, because any other
// character would not be consumed and the outer loop would not end. Where runs overlap, the later
// one wins.
void fill_runs(QZ_V3D_InitParams_t* rec, int g, Group runs) {
    for (const Run& r : runs) {
        const char* s = r.positions;
        while (*s) {
            int a = 0, b;
            while (*s >= '0' && *s <= '9') a = a * 10 + (*s++ - '0');
            // A lone number is a range of one, so "11" gives a = b = 11 unless a dash follows.
            b = a;
            if (*s == '-') {
                ++s;
                b = 0;
                while (*s >= '0' && *s <= '9') b = b * 10 + (*s++ - '0');
            }
            if (*s == ',') ++s;
            // The second limit drops positions beyond the end of the group, so a long range cannot
            // write past the array.
            for (int p = a; p <= b && p < QZ_V3D_RULES_PER_GROUP; ++p) {
                QZ_V3D_ConvRule_t& rule = rec->astRules[g][p];
                // With the run {"1-8,11", kP, 5, 0, 0}, position 3 gets input 3 and output 5, and
                // position 11 gets input 11 and output 5.
                rule.eInput = static_cast<QZ_U32>(r.in == kP ? p : r.in);
                rule.eOutput = static_cast<QZ_U32>(r.out == kP ? p : r.out);
                rule.ePelk = static_cast<QZ_U32>(r.frc);
                rule.ePanel = static_cast<QZ_U32>(r.panel);
            }
        }
    }
}

// One table: group 0, group 2, group 3 (group 1 is the same in every table but H).
void fill_table(QZ_V3D_InitParams_t* rec, Group g0, Group g2, Group g3, bool short_group1 = false) {
    // The driver's record is filled group by group, and positions that no run names keep the zeros
    // written by QZ_DEMO_V3D_ChooseTable.
    fill_runs(rec, 0, g0);
    // Group 1 keeps each input and uses output 13 with no frc or panel format. The short form,
    // used by table H, leaves position 11 zero.
    fill_runs(rec, 1, {{short_group1 ? "1-8" : "1-8,11", kP, 13, 0, 0}});
    fill_runs(rec, 2, g2);
    fill_runs(rec, 3, g3);
}

// Writes the rules of one table letter into a record that was already cleared. Letter 0, meaning
// no table matched, reaches the default case and leaves the rules empty. No run names position 0,
// so that rule stays zero in every table.
void fill(QZ_V3D_InitParams_t* rec, char table) {
    switch (table) {
        case 'A': {
            // A Group does not own its runs when copied. The named list keeps them alive until the
            // case ends, so passing it twice to fill_table is valid.
            Group g23 = {{"1-8,11", kP, 6, 6, 0}, {"9", 0, 0, 9, 0}};
            fill_table(rec, {{"1-8,11", kP, 5, 0, 0}, {"9", 9, 9, 0, 0}, {"10", 2, 5, 0, 0}, {"12", 11, 5, 0, 0}}, g23, g23);
            break;
        }
        case 'B': {
            Group g23 = {{"1-8", kP, 6, 0, 0}, {"9,11", kP, 6, 0, 6}, {"10", 2, 6, 0, 0}};
            fill_table(rec, {{"1-9,11", kP, 6, 0, 6}, {"10", 2, 6, 0, 0}, {"12", 11, 6, 0, 6}}, g23, g23);
            break;
        }
        case 'C':
        case 'D': {
            // C and D share this list for groups 2 and 3 and differ in group 0 alone. At position
            // 3, group 0 gives output 1 and frc 1 for C, but output 2 and frc 2 for D.
            Group d = {{"1", 0, 0, 1, 0}, {"2", 0, 0, 2, 0}, {"3-5,7-9,11", kP, 2, 2, 0}, {"6", 0, 0, 6, 0}, {"10", 0, 0, 2, 0}};
            if (table == 'C')
                fill_table(rec, {{"1-9,11", kP, 1, 1, 0}, {"10", 0, 0, 2, 0}}, d, d);
            else
                fill_table(rec, d, d, d);
            break;
        }
        case 'E': {
            // Groups 0 and 3 turn positions 1 to 9, 11 and 12 into format 2, while group 2 turns
            // them into 6. Position 10 is the same in all three.
            Group g03 = {{"1-9,11,12", kP, 2, 2, 0}, {"10", 0, 0, 2, 0}};
            fill_table(rec, g03, {{"1-9,11,12", kP, 6, 6, 0}, {"10", 0, 0, 2, 0}}, g03);
            break;
        }
        case 'F': {
            Group f = {{"1", 0, 0, 1, 0}, {"2", 0, 0, 2, 0}, {"3", 3, 6, 6, 0}, {"4-8,11,12", kP, 2, 2, 0},
                       {"9", 0, 0, 9, 0}, {"10", 0, 0, 2, 0}};
            fill_table(rec, f, f, f);
            break;
        }
        case 'G': {
            // This list differs from the group 2 list below at positions 7 and 12, which give 2
            // and 2 here but 6 and 6 there. A change to any other position has to be made in both.
            Group g03 = {{"1", 0, 0, 1, 0}, {"2", 0, 0, 2, 0}, {"3", 3, 6, 6, 0}, {"4,5,7,12", kP, 2, 2, 0},
                         {"6", 0, 0, 6, 0}, {"8,11", kP, 1, 1, 0}, {"9", 0, 0, 9, 0}, {"10", 0, 0, 2, 0}};
            Group g2 = {{"1", 0, 0, 1, 0}, {"2", 0, 0, 2, 0}, {"3", 3, 6, 6, 0}, {"4,5", kP, 2, 2, 0},
                        {"7,12", kP, 6, 6, 0}, {"6", 0, 0, 6, 0}, {"8,11", kP, 1, 1, 0}, {"9", 0, 0, 9, 0},
                        {"10", 0, 0, 2, 0}};
            fill_table(rec, g03, g2, g03);
            break;
        }
        case 'H': {
            // The frc column stays 0 and the panel column carries the format. Positions 11 and 12
            // are not named, so they stay zero.
            Group h = {{"1", 0, 0, 0, 1}, {"2", 0, 0, 0, 2}, {"3-5,7-9", kP, 2, 0, 2}, {"6", 0, 0, 0, 6}, {"10", 0, 0, 0, 2}};
            fill_table(rec, h, h, h, true);
            break;
        }
        case 'I': {
            Group g03 = {{"1-9,11,12", kP, 2, 0, 2}, {"10", 0, 0, 0, 2}};
            fill_table(rec, g03, {{"1-9,11,12", kP, 6, 0, 6}, {"10", 0, 0, 0, 2}}, g03);
            break;
        }
        case 'J': {
            Group j = {{"1-9,11,12", kP, 6, 0, 6}, {"10", 2, 6, 0, 6}};
            fill_table(rec, j, j, j);
            break;
        }
        case 'K': {
            Group g23 = {{"1-8,11", kP, 3, 0, 3}, {"9", 9, 9, 0, 0}};
            fill_table(rec, {{"1-8,11", kP, 3, 0, 3}, {"9", 9, 9, 0, 0}, {"10", 2, 5, 0, 5}, {"12", 12, 12, 12, 0}}, g23, g23);
            break;
        }
        case 'L':
        case 'M': {
            Group g0 = {{"1-9,11", kP, 1, 0, 0}, {"10", 2, 1, 0, 0}, {"12", 11, 1, 0, 0}};
            // L and M differ in this one number: groups 2 and 3 produce output format 1 for L and
            // 2 for M. Group 0 uses output 1 in both.
            const int out = table == 'L' ? 1 : 2;
            Group g23 = {{"1-8,11", kP, out, 0, 0}, {"9", 0, 0, 9, 0}};
            fill_table(rec, g0, g23, g23);
            break;
        }
        case 'N': {
            // Position 10 is left out on purpose of the range text, so its rule stays zero in
            // groups 0, 2 and 3.
            Group n = {{"1-9,11,12", kP, 2, 0, 2}};
            fill_table(rec, n, n, n);
            break;
        }
        default: break;
    }
}

// The leaf's log line: plain, or in the console's information block.
void leaf(bool console, bool always, const char* text) {
    // A line marked as always goes straight to stdout even on the console path, so it does not
    // pass through the debug level. The two lines for pelk type 11 use this.
    if (console && !always)
        qz_demo_blocks::info_text(_u8V3dDemoDbgLevel, "QZ_DEMO_SCRIPT_V3D_Init", __LINE__, text);
    else
        std::fputs(text, stdout);
}

// ---------------------------------------------------------------- display output
// Opens the display output once per process (found open counts too), choosing its device type
// from the platform and the FRC chip.
void open_dispout(const char* fn, QZ_U8 platform, QZ_U8 pelk) {
    // Types 6 to 9, 20 and 100 raise the chip flag, and other types leave it as it was. It is
    // cleared at deinitialisation, not here.
    if (pelk == 100 || (pelk >= 6 && pelk <= 9) || pelk == 20) {
        std::printf("\n\n %s, %d,  Pelk Type = %u\n\n", fn, __LINE__, pelk);
        bV3dFrcChip = 1;
    }
    QZ_U32 type = 0;
    // The platform is tested first, so platform 1 with pelk type 6 opens HDMI even though the chip
    // flag is set. Platform 2 keeps type 0.
    if (platform == 1)
        type = E_QZ_DISPOUT_DEVICE_HDMI;
    else if (platform == 0 && bV3dFrcChip)
        type = E_QZ_DISPOUT_DEVICE_FRC;
    std::printf("\n\n %s, %d,  0 : panel, 1 : frc, 2 : HDMI.  stDispOutOpenParams.eDeviceType = %u\n\n", fn, __LINE__,
                type);
    QZ_DISPOUT_InitParams_t init{};
    init.u16SizeofStructure = sizeof init;
    // A failure here is reported but does not stop the function, which still tries to find or open
    // the output.
    if (QZ_DISPOUT_Init(&init) != QZ_OK) fail_line(fn, __LINE__, "QZ_DISPOUT_Init");
    // An output that is already open is reused, and the open flag is set so that the mute bracket
    // can work with it.
    if (QZ_DISPOUT_GetHandle(type, 0, &_hDispoutHandle) == QZ_OK) {
        bV3dDispoutOpen = 1;
        return;
    }
    QZ_DISPOUT_OpenParams_t open{};
    open.u8SizeofStructure = sizeof open;
    open.eType = type;
    open.u32DeviceId = 0;
    open.u32Reserved = 1;
    // The handle is received in a local and copied on success, so a failed open leaves the flag at
    // 0 and a later initialisation tries again.
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    if (QZ_DISPOUT_Open(&open, &h) == QZ_OK) {
        _hDispoutHandle = h;
        bV3dDispoutOpen = 1;
        std::printf("\n hDispout = %x \n", h);
    } else {
        fail_line(fn, __LINE__, "QZ_DISPOUT_Open");
    }
}

void close_dispout() {
    // Makes the call harmless when no output was opened and when it is repeated.
    if (bV3dDispoutOpen != 1) return;
    QZ_DISPOUT_Close(_hDispoutHandle);
    QZ_DISPOUT_DeInit();
    bV3dDispoutOpen = 0;
    // A closed output is never muted again through a stale handle.
    _hDispoutHandle = QZ_INVALID_HANDLE;
}

// ---------------------------------------------------------------- the mute bracket
bool mute_dispout() {
    // The output needs muting for an FRC chip, an FRC panel or platform 1, and then only with an
    // open, valid handle. On other boards the window mute alone covers the switch.
    return (bV3dFrcChip || bV3dActiveFrcPanel || u8V3dPlatform == 1) && bV3dDispoutOpen == 1 &&
           _hDispoutHandle != QZ_INVALID_HANDLE;
}

// Runs op between mute and unmute and returns its result. The output is muted before the window
// and released after it, so the window is already visible again when the output returns. Mute
// failures are logged and op still runs. op must return normally, because nothing here would
// unmute after an exception.
template <class Op>
QZ_U32 muted(const char* fn, Op op) {
    // Decided once, so the unmute at the end matches the mute at the start even if the flags
    // change while op runs.
    const bool dispout = mute_dispout();
    if (dispout) {
        std::printf("\n\n v3d ------>  QZ_DISPOUT_EnableMute \n");
        if (QZ_DISPOUT_EnableMute(_hDispoutHandle, 1) != QZ_OK) fail_line(fn, __LINE__, "qz_demo_v3d : QZ_DISPOUT_EnableMute");
    }
    // Loaded once for the same reason: the window that is unmuted must be the one that was muted,
    // even if another handle is stored meanwhile.
    const QZ_HANDLE win = _hV3dMainWinHandle.load();
    if (QZ_DISPLAY_EnableWindowMute(win, 1) != QZ_OK) fail_line(fn, __LINE__, "qz_demo_v3d : QZ_DISPLAY_EnableWindowMute");
    QZ_U32 r = op();
    if (QZ_DISPLAY_DisableWindowMute(win, 1) != QZ_OK) fail_line(fn, __LINE__, "qz_demo_v3d : QZ_DISPLAY_DisableWindowMute");
    if (dispout) {
        // Holds the output mute for another 100 ms after the window is released.
        qzsim::sleep_ms(100);
        std::printf("\n\n v3d ------>  QZ_DISPOUT_DisableMute \n");
        if (QZ_DISPOUT_DisableMute(_hDispoutHandle, 1) != QZ_OK) fail_line(fn, __LINE__, "qz_demo_v3d : QZ_DISPOUT_DisableMute");
    }
    return r;
}

}  // namespace

// ---------------------------------------------------------------- initialisation

char QZ_DEMO_V3D_ChooseTable(QZ_U8 p, QZ_U8 k, QZ_U8 t, QZ_U8 s, QZ_U8 soc, QZ_V3D_InitParams_t* rec, bool console) {
    // Callers pass a static record, so the rules of an earlier choice would otherwise survive at
    // positions the new table does not name. Clearing must come before the size fields and the
    // table are written.
    std::memset(rec, 0, sizeof *rec);
    rec->u16SizeofStructure = sizeof *rec;
    // Each rule carries its own size field besides the one of the whole record, and the zeroing
    // above wiped them all.
    for (auto& g : rec->astRules)
        for (auto& r : g) r.u16SizeofStructure = sizeof r;
    // Stored before any table is chosen, so the mute decision sees the new platform even when no
    // table matches.
    u8V3dPlatform = p;
    char text[160];
    const char* fn = console ? "QZ_DEMO_SCRIPT_V3D_Init" : "QZ_DEMO_V3D_Init";
    // Stays 0 when no combination matches, for example platform 0, panel kind 1, pelk type 6 and
    // scaler output 3. The caller then gets 0 and a record holding sizes but no rules.
    char table = 0;
    if (p == 0) {
        if (k == 0) {
            std::snprintf(text, sizeof text, "\n TV,  Passive panel,  %s,  %d\n", fn, __LINE__);
            leaf(console, false, text);
            table = 'A';
        } else if (k == 1) {
            // For pelk type 6 the scaler output decides, and the SoC matters for value 2 alone:
            // scaler 2 gives E with SoC 1 and D otherwise, while scaler 1 gives C.
            if (t == 6) {
                if (s == 2 && soc == 1) {
                    std::snprintf(text, sizeof text, "\n TV,  corvel active, u8PelkType = %d,  %s,  %d, scaler output is TB\n", t, fn, __LINE__);
                    table = 'E';
                } else if (s == 2) {
                    std::snprintf(text, sizeof text, "\n TV,  active, u8PelkType = %d,  %s,  %d, scaler output is TB\n", t, fn, __LINE__);
                    table = 'D';
                } else if (s == 1) {
                    std::snprintf(text, sizeof text, "\n TV,  active, u8PelkType = %d,  %s,  %d, scaler output SBSH\n", t, fn, __LINE__);
                    table = 'C';
                }
                // The text is formatted only in the branches that choose a table, so without one
                // the buffer is uninitialised and must not be printed.
                if (table) leaf(console, false, text);
            } else if (t == 9) {
                leaf(console, false, soc == 1 ? "\n\n carvol v3d init --------> pelk 9\n" : "\n\n v3d init --------> pelk 9\n");
                table = soc == 1 ? 'E' : 'F';
            } else if (t == 11) {
                // Pelk type 11 has tables for SoC 1 only, E for scaler output 2 and G for 1. Other
                // combinations select nothing and print nothing.
                if (soc == 1 && s == 2) {
                    leaf(console, true, "\n\n tisk + P11 v3d init scaler out TB--------> output 4k2k spec\n");
                    table = 'E';
                } else if (soc == 1 && s == 1) {
                    leaf(console, true, "\n\n tisk + P11 v3d init --------> SR spec\n");
                    table = 'G';
                }
            } else if (t == 100) {
                leaf(console, false, soc == 1 ? "\n\n corvel v3d init --------> qv7 panel\n" : "\n\nv3d init --------> qv7 panel\n");
                table = soc == 1 ? 'I' : 'H';
            } else {
                std::snprintf(text, sizeof text, "\n TV,  FRC , active panel,  %s,  %d\n", fn, __LINE__);
                leaf(console, false, text);
                // Reached by pelk types that have no branch of their own, such as 7 or 20. From
                // now on format switches mute the display output as well.
                bV3dActiveFrcPanel = 1;
                table = 'B';
            }
        } else if ((k == 2 || k == 3) && soc == 1) {
            // Both format strings take the same string and number, so they can share one argument
            // list. Keep that true when editing either of them.
            std::snprintf(text, sizeof text, k == 2 ? "\n TV,  corvel kova , active panel,  %s,  %d\n"
                                                    : "\n TV,  corvel kova 4k540 , active panel,  %s,  %d\n",
                          fn, __LINE__);
            leaf(console, false, text);
            table = 'J';
        }
    } else if (p == 1) {
        std::snprintf(text, sizeof text, "\n STB,  %s,  %d\n", fn, __LINE__);
        leaf(console, false, text);
        // Platform 1 has a single table, and the panel, pelk, scaler and SoC arguments play no
        // part in it.
        table = 'K';
    } else if (p == 2) {
        // The scaler output selects the table here too: 1 gives L for any SoC, and 2 gives N with
        // SoC 1 and M otherwise. Another value leaves the table at 0.
        if (s == 1) {
            leaf(console, false, "\n\n  brenna + hovan 4k2k output  ------->  E_QZ_V3D_SIDE_BY_SIDE_HALF\n");
            table = 'L';
        } else if (s == 2) {
            leaf(console, false, soc == 1 ? "\n\n  corvel + hovan 4k2k output  ------->  E_QZ_V3D_TOP_BOTTOM\n"
                                          : "\n\n  brenna + hovan 4k2k output  ------->  E_QZ_V3D_TOP_BOTTOM\n");
            table = soc == 1 ? 'N' : 'M';
        }
    }
    fill(rec, table);
    return table;
}

// Brings up the 3D unit, the display output and PWM in that order. A failure of the 3D unit is
// remembered in the result while the rest still starts, whereas a PWM failure returns 0 at once. A
// display output failure is only logged.
QZ_U32 QZ_DEMO_V3D_Init(QZ_U8* pu8Platform, QZ_U8* pu8PanelKind, QZ_U8* pu8PelkType, QZ_U8* pu8ScalerOut, QZ_U8* pu8Soc) {
    if (!pu8Platform || !pu8PanelKind || !pu8PelkType || !pu8ScalerOut || !pu8Soc) {
        null_line("ERR : NULL == pu8Platform", __FUNCTION__, __LINE__);
        return 0;
    }
    // One record is shared by all calls and outlives each of them. Two threads must not initialise
    // at the same time, since both would rewrite it.
    static QZ_V3D_InitParams_t stInitParams;
    QZ_DEMO_V3D_ChooseTable(*pu8Platform, *pu8PanelKind, *pu8PelkType, *pu8ScalerOut, *pu8Soc, &stInitParams, false);
    QZ_U32 result = 1;
    QZ_RESULT r = QZ_V3D_Init(&stInitParams);
    if (r != QZ_OK) {
        result = 0;
        FAIL_LINE("QZ_V3D_Init");
        std::printf("\033[31m Error 0x%x: failed to QZ_V3D_Init(...)!\033[m\n", static_cast<unsigned>(r));
    }
    // An output left open by an earlier initialisation is kept, and its device type is not chosen
    // again.
    if (bV3dDispoutOpen == 0) open_dispout(__FUNCTION__, *pu8Platform, *pu8PelkType);
    QZ_PWM_InitParams_t pwm{};
    pwm.u16SizeofStructure = sizeof pwm;
    pwm.u32Param = 3;
    if (QZ_PWM_Init(&pwm) != QZ_OK) {
        FAIL_LINE(" QZ_PWM_Init");
        return 0;
    }
    return result;
}

// Runs every step even when an earlier one fails, so a 3D failure does not leave PWM up. Close the
// 3D handle first, as QZ_DEMO_V3D_UninstallEnv does.
QZ_U32 QZ_DEMO_V3D_DeInit(void) {
    close_dispout();
    // Without this reset, a later board without an FRC chip would still have its output muted and
    // might be opened as an FRC device.
    bV3dActiveFrcPanel = 0;
    bV3dFrcChip = 0;
    QZ_U32 result = 1;
    if (QZ_V3D_DeInit() != QZ_OK) {
        result = 0;
        FAIL_LINE("QZ_V3D_DeInit");
    }
    if (QZ_PWM_DeInit() != QZ_OK) {
        result = 0;
        FAIL_LINE(" QZ_PWM_DeInit");
    }
    return result;
}

// The console's way in: it also sets up the display and its windows but does not initialise PWM.
// The main window handle used by the mute bracket is obtained here.
QZ_U32 QZ_DEMO_SCRIPT_V3D_Init(QZ_U8 u8Platform, QZ_U8 u8PanelKind, QZ_U8 u8PelkType, QZ_U8 u8ScalerOut, QZ_U8 u8Soc) {
    using namespace qz_demo_blocks;
    static QZ_V3D_InitParams_t stInitParams;
    QZ_DEMO_V3D_ChooseTable(u8Platform, u8PanelKind, u8PelkType, u8ScalerOut, u8Soc, &stInitParams, true);
    QZ_RESULT r = QZ_V3D_Init(&stInitParams);
    // A driver that answers "not supported" still counts as a pass, so the display part goes on.
    if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) {
        char text[96];
        std::snprintf(text, sizeof text, "QZ_V3D_Init(&stInitParams) return FALSE,return = %d!!\n", static_cast<int>(r));
        err_text(_u8V3dDemoDbgLevel, __FUNCTION__, __LINE__, text);
        return 0;
    }
    // On a repeated call the conversion table has been handed to the driver again, but the display
    // and windows are left as they are.
    if (bV3dDispoutOpen == 1) {
        pass(_u8V3dDemoDbgLevel, __FUNCTION__, __LINE__);
        return 1;
    }
    open_dispout(__FUNCTION__, u8Platform, u8PelkType);
    QZ_DISPLAY_InitParams_t disp{};
    disp.u16Size = sizeof disp;
    if (QZ_DISPLAY_Init(&disp) != QZ_OK) {
        FAIL_LINE("qz_module_test_v3d : QZ_DISPLAY_Init");
        return 0;
    }
    // Looks for an existing handle first and opens one only if that fails. The error branch
    // therefore needs both calls to fail, and the windows below follow the same pattern.
    if (QZ_DISPLAY_GetDisplayHandle(0, &_hV3dDisplayHandle) != QZ_OK &&
        QZ_DISPLAY_Open(0, &_hV3dDisplayHandle) != QZ_OK) {
        FAIL_LINE("qz_module_test_v3d : QZ_DISPLAY_Open");
        return 0;
    }
    // The display call needs a plain handle to write to, which an atomic cannot offer, so the
    // result goes through a local and is published once it is valid.
    QZ_HANDLE win = QZ_INVALID_HANDLE;
    if (QZ_DISPLAY_GetWindowHandle(0, _hV3dDisplayHandle, &win) != QZ_OK &&
        QZ_DISPLAY_OpenWindowHandle(0, _hV3dDisplayHandle, &win) != QZ_OK) {
        FAIL_LINE("qz_module_test_v3d : QZ_DISPLAY_OpenMainWindowHandle");
        return 0;
    }
    _hV3dMainWinHandle = win;
    // Window 1 is needed just long enough to change its stacking position, and is closed again
    // below.
    if (QZ_DISPLAY_GetWindowHandle(1, _hV3dDisplayHandle, &_hV3dSubWinHandle) != QZ_OK &&
        QZ_DISPLAY_OpenWindowHandle(1, _hV3dDisplayHandle, &_hV3dSubWinHandle) != QZ_OK) {
        FAIL_LINE("qz_module_test_v3d : QZ_DISPLAY_OpenSubWindowHandle");
        return 0;
    }
    // This helper reports success as 1, not as QZ_OK. A failure is logged and does not fail the
    // initialisation.
    if (QZ_DEMO_DISPLAY_SetWindowZOrder(_hV3dSubWinHandle, 0) != 1)
        FAIL_LINE("qz_module_test_v3d : QZ_DEMO_DISPLAY_SetWindowZOrder");
    if (QZ_DISPLAY_CloseWindowHandle(_hV3dSubWinHandle) != QZ_OK)
        FAIL_LINE("qz_module_test_v3d : QZ_DISPLAY_CloseWindowHandle");
    pass(_u8V3dDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

// Undoes the console initialisation: it closes the output, restores the window order, then
// releases windows, display and 3D unit. Failures to close are logged, and the verdict depends on
// getting window 1 and on the 3D unit's answer.
QZ_U32 QZ_DEMO_SCRIPT_V3D_DeInit(void) {
    using namespace qz_demo_blocks;
    close_dispout();
    // Must happen while the display is still open, since the window is looked up through the
    // display handle.
    if (QZ_DISPLAY_GetWindowHandle(1, _hV3dDisplayHandle, &_hV3dSubWinHandle) != QZ_OK &&
        QZ_DISPLAY_OpenWindowHandle(1, _hV3dDisplayHandle, &_hV3dSubWinHandle) != QZ_OK) {
        FAIL_LINE("qz_module_test_v3d : QZ_DISPLAY_OpenSubWindowHandle");
        return 0;
    }
    // Puts window 1 back at position 1, after the initialisation moved it to 0.
    if (QZ_DEMO_DISPLAY_SetWindowZOrder(_hV3dSubWinHandle, 1) != 1)
        FAIL_LINE("qz_module_test_v3d : QZ_DEMO_DISPLAY_SetWindowZOrder");
    // Windows are closed before the display that holds them, and the display before its module is
    // shut down.
    if (QZ_DISPLAY_CloseWindowHandle(_hV3dMainWinHandle.load()) != QZ_OK)
        FAIL_LINE("qz_module_test_v3d : QZ_DISPLAY_CloseWindowHandle");
    if (QZ_DISPLAY_CloseWindowHandle(_hV3dSubWinHandle) != QZ_OK)
        FAIL_LINE("qz_module_test_v3d : QZ_DISPLAY_CloseWindowHandle");
    if (QZ_DISPLAY_Close(_hV3dDisplayHandle) != QZ_OK) FAIL_LINE("qz_module_test_v3d : QZ_DISPLAY_Close");
    if (QZ_DISPLAY_DeInit() != QZ_OK) FAIL_LINE("qz_module_test_v3d : QZ_DISPLAY_DeInit");
    bV3dActiveFrcPanel = 0;
    bV3dFrcChip = 0;
    QZ_RESULT r = QZ_V3D_DeInit();
    // "Not supported" is accepted here as well, matching the initialisation.
    if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) {
        char text[96];
        std::snprintf(text, sizeof text, "QZ_V3D_DeInit() return FALSE,return = %d!!\n", static_cast<int>(r));
        err_text(_u8V3dDemoDbgLevel, __FUNCTION__, __LINE__, text);
        return 0;
    }
    pass(_u8V3dDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

// ---------------------------------------------------------------- operations

const char* QZ_DEMO_V3D_FormatName(QZ_U32 f) {
    // Indexed by format number, so entry 10 is an empty placeholder that keeps 11 and 12 in place.
    // Numbers past the end, such as the 13 used in group 1, also give an empty name.
    static const char* const names[] = {"E_QZ_V3D_NONE",           "E_QZ_V3D_SIDE_BY_SIDE_HALF",
                                        "E_QZ_V3D_TOP_BOTTOM",     "E_QZ_V3D_FRAME_PACKING_1080P",
                                        "E_QZ_V3D_FRAME_PACKING_720P", "E_QZ_V3D_LINE_ALTERNATIVE",
                                        "E_QZ_V3D_FRAME_ALTERNATIVE", "E_QZ_V3D_FIELD_ALTERNATIVE",
                                        "E_QZ_V3D_CHECK_BOARD",    "E_QZ_V3D_2DTO3D",
                                        "",                        "E_QZ_V3D_PIXEL_ALTERNATIVE",
                                        "E_QZ_V3D_4K2K_VIDEO_SPLIT"};
    return f < sizeof names / sizeof names[0] ? names[f] : "";
}

// Opens the 3D handle and the PWM channel that goes with it. PWM is attempted even if the 3D open
// failed, so a result of 0 does not tell which one is missing. QZ_DEMO_V3D_Init has to come first
// because it initialises both modules.
QZ_U32 QZ_DEMO_V3D_Open(QZ_HANDLE* phV3d) {
    if (!phV3d) {
        null_line("ERR : NULL == phV3d", __FUNCTION__, __LINE__);
        return 0;
    }
    QZ_U32 result = 1;
    QZ_V3D_OpenParams_t open{};
    open.u16SizeofStructure = sizeof open;
    if (QZ_V3D_Open(&open, phV3d) != QZ_OK) {
        FAIL_LINE("QZ_V3D_Open");
        result = 0;
    }
    QZ_PWM_OpenParams_t pwm{};
    pwm.u16SizeofStructure = sizeof pwm;
    pwm.ePWMChannel = 1;
    if (QZ_PWM_Open(&pwm, &_hV3dPwmHandle) != QZ_OK) {
        FAIL_LINE("QZ_PWM_Open");
        QZ_PWM_DeInit();
        // Marks the channel as not open, so QZ_DEMO_V3D_Close will skip it.
        _hV3dPwmHandle = QZ_INVALID_HANDLE;
        result = 0;
    }
    return result;
}

// Tries both closes whatever the first one returns, and reports 0 if either fails.
QZ_U32 QZ_DEMO_V3D_Close(QZ_HANDLE hV3d) {
    QZ_U32 result = 1;
    if (QZ_V3D_Close(hV3d) != QZ_OK) {
        FAIL_LINE("QZ_V3D_Close");
        result = 0;
    }
    if (_hV3dPwmHandle != QZ_INVALID_HANDLE) {
        if (QZ_PWM_Close(_hV3dPwmHandle) != QZ_OK) {
            FAIL_LINE("QZ_PWM_Close");
            result = 0;
        }
        // Cleared even after a failed close, so a second call does not close the same handle
        // again.
        _hV3dPwmHandle = QZ_INVALID_HANDLE;
    }
    return result;
}

QZ_U32 QZ_DEMO_V3D_GetCaps(QZ_V3D_Caps_t* pstCaps) {
    if (QZ_V3D_GetCaps(pstCaps) != QZ_OK) {
        FAIL_LINE("QZ_V3D_GetCaps");
        return 0;
    }
    return 1;
}

// Programs the PWM and then switches the format, all inside the mute bracket. Formats 0 to 9 and
// 11 are passed to the driver, and others return 0 without a failure line.
QZ_U32 QZ_DEMO_V3D_Enable3d(QZ_HANDLE hV3d, QZ_U32 e3dType) {
    // Saved outside the lambda, where __FUNCTION__ still names this function.
    const char* fn = __FUNCTION__;
    return muted(fn, [&]() -> QZ_U32 {
        QZ_PWM_Attr_t a{};
        a.u16SizeofStructure = sizeof a;
        // Format 0 leaves period and duty at zero. Any other format gets a duty of 32767 in a
        // period of 65535, which is about half.
        if (e3dType != E_QZ_V3D_NONE) {
            a.u32PWMPeriod = 0xFFFF;
            a.u32PWMDuty = 0x7FFF;
        }
        std::printf("\033[1;31m[V3D_TEST INFO : ][%s][%d]\n ", fn, __LINE__);
        std::printf("u32PWMPeriod:0x%x u32PWMDuty:0x%x u32PWMShift:0x%x\n", a.u32PWMPeriod, a.u32PWMDuty, a.u32PWMShift);
        std::printf("\033[0m");
        std::printf("\033[1;31m[V3D_TEST INFO : ][%s][%d]\n ", fn, __LINE__);
        std::printf("bVdben:%d bDben:%d bRsten:%d\n", a.bVdben, a.bDben, a.bRsten);
        std::printf("\033[0m");
        // A PWM failure is logged but does not stop the format switch or change the result.
        if (QZ_PWM_SetAttr(_hV3dPwmHandle, 0xF3, &a) != QZ_OK) fail_line(fn, __LINE__, "qz_demo_v3d : QZ_PWM_SetAttr");
        if (e3dType > 11 || e3dType == 10) return 0;
        if (QZ_V3D_Enable3d(hV3d, e3dType) != QZ_OK) {
            char text[80];
            std::snprintf(text, sizeof text, "QZ_V3D_Enable3d : %s", QZ_DEMO_V3D_FormatName(e3dType));
            fail_line(fn, __LINE__, text);
            return 0;
        }
        return 1;
    });
}

// Works like QZ_DEMO_V3D_Enable3d but leaves the PWM alone and accepts a different set: 0 to 8, 11
// and 12. Format 9 is refused here though it can be enabled above, and 12 is the other way round.
QZ_U32 QZ_DEMO_V3D_Enable3dTo2d(QZ_HANDLE hV3d, QZ_U32 e3dType) {
    const char* fn = __FUNCTION__;
    return muted(fn, [&]() -> QZ_U32 {
        if (e3dType == 9 || e3dType == 10 || e3dType > 12) return 0;
        if (QZ_V3D_Enable3dTo2d(hV3d, e3dType) != QZ_OK) {
            char text[80];
            std::snprintf(text, sizeof text, "QZ_V3D_Enable3dTo2d : %s", QZ_DEMO_V3D_FormatName(e3dType));
            fail_line(fn, __LINE__, text);
            return 0;
        }
        return 1;
    });
}

// The detected format is read back for the log only after success, so pe3dType must point to a
// valid variable.
QZ_U32 QZ_DEMO_V3D_Detect3dFormat(QZ_HANDLE hV3d, QZ_HANDLE hWin, QZ_U32* pe3dType) {
    if (QZ_V3D_Detect3dFormat(hV3d, hWin, pe3dType) != QZ_OK) {
        FAIL_LINE("QZ_V3D_Detect3dFormat");
        return 0;
    }
    std::printf(" Detect3dFormat : e3dType = %d \n", static_cast<int>(*pe3dType));
    return 1;
}

// One driver call handles both directions, and the flag also picks the text of the failure line.
QZ_U32 QZ_DEMO_V3D_EnableDualView(QZ_HANDLE hV3d, QZ_U32 bEnable) {
    if (QZ_V3D_EnableDualView(hV3d, bEnable) != QZ_OK) {
        FAIL_LINE(bEnable ? "QZ_V3D_EnableDualView" : "QZ_V3D_DisableDualView");
        return 0;
    }
    return 1;
}

// The rule is printed after the driver has accepted it, so a log line means the rule was set.
QZ_U32 QZ_DEMO_V3D_Set3dConvertRule(QZ_HANDLE hV3d, QZ_V3D_ConvRule_t* pstRule) {
    if (QZ_V3D_Set3dConvertRule(hV3d, pstRule) != QZ_OK) {
        FAIL_LINE("QZ_V3D_Set3dConvertRule");
        return 0;
    }
    std::printf("\n stSetConvertRule.(input,output,pelk,panel) = (%u, %u, %u, %u)\n", pstRule->eInput,
                pstRule->eOutput, pstRule->ePelk, pstRule->ePanel);
    return 1;
}

QZ_U32 QZ_DEMO_V3D_Get3dConvertRule(QZ_HANDLE hV3d, QZ_V3D_ConvRule_t* pstRule) {
    if (QZ_V3D_Get3dConvertRule(hV3d, pstRule) != QZ_OK) {
        FAIL_LINE("QZ_V3D_Get3dConvertRule");
        return 0;
    }
    std::printf("\n stGetConvertRule.(input,output,pelk,panel) = (%u, %u, %u, %u)\n", pstRule->eInput,
                pstRule->eOutput, pstRule->ePelk, pstRule->ePanel);
    return 1;
}

namespace {

// Selector 7: the panel GPIO is set with the GPIO module up; a GPIO handle that someone else
// holds is used as it is and left to its holder.
QZ_U32 set_panel_gpio(const char* fn, QZ_HANDLE hV3d, void* pData) {
    // The module is brought up for this one attribute and shut down again at the end, so each exit
    // after this point has to pass through QZ_GPIO_DeInit.
    QZ_GPIO_InitParams_t init{};
    init.u16SizeofStructure = sizeof init;
    if (QZ_GPIO_Init(&init) != QZ_OK) {
        fail_line(fn, __LINE__, "QZ_GPIO_Init");
        return 0;
    }
    QZ_HANDLE gpio = QZ_INVALID_HANDLE;
    // Remembers whether this call opened the handle, which decides about closing it later.
    bool opened = false;
    if (QZ_GPIO_GetHandle(&gpio) != QZ_OK) {
        QZ_GPIO_OpenParams_t open{};
        open.u16SizeofStructure = sizeof open;
        if (QZ_GPIO_Open(&open, &gpio) != QZ_OK) {
            fail_line(fn, __LINE__, "QZ_GPIO_Open");
            QZ_GPIO_DeInit();
            return 0;
        }
        opened = true;
        std::printf("hGpioHandle = %x \n", gpio);
    }
    QZ_U32 result = 1;
    // A failure here does not return early, because the handle and the module still have to be
    // released.
    if (QZ_V3D_SetAttr(hV3d, E_QZ_V3D_PARAMTYPE_3D_PANEL_GPIO, pData) != QZ_OK) {
        fail_line(fn, __LINE__, "SetAttr : E_QZ_V3D_PARAMTYPE_3D_PANEL_GPIO");
        result = 0;
    }
    // A handle found open belongs to its holder and stays open.
    if (opened && QZ_GPIO_Close(gpio) != QZ_OK) fail_line(fn, __LINE__, "QZ_GPIO_Close");
    // Cleanup failures are logged, while the result keeps reporting whether the attribute was set.
    if (QZ_GPIO_DeInit() != QZ_OK) fail_line(fn, __LINE__, "QZ_GPIO_DeInit");
    return result;
}

}  // namespace

QZ_U32 QZ_DEMO_V3D_SetAttr(QZ_HANDLE hV3d, QZ_U32 sel, void* pData) {
    const char* fn = __FUNCTION__;
    // Indexed by selector. The empty entries at 0 and 5 keep the others in line, and the switch
    // never reads them.
    static const char* const texts[] = {"", "SetAttr : E_QZ_V3D_PARAMTYPE_3D_FORMAT_DETECT_FLAG",
                                        "SetAttr : E_QZ_V3D_PARAMTYPE_3D_LR_SWITCH", "SetAttr : E_QZ_V3D_PARAMTYPE_3D_GAIN",
                                        "SetAttr : E_QZ_V3D_PARAMTYPE_3D_OFFSET", "",
                                        "SetAttr : E_QZ_V3D_PARAMTYPE_3D_FORMAT_DETECT_PARAM"};
    switch (sel) {
        case 1:
        case 2:
        case 6:
            if (QZ_V3D_SetAttr(hV3d, sel, pData) != QZ_OK) {
                fail_line(fn, __LINE__, texts[sel]);
                return 0;
            }
            return 1;
        case 3:
            // The gain is changed inside the mute bracket, whereas the offset in case 4 is written
            // directly.
            return muted(fn, [&]() -> QZ_U32 {
                if (QZ_V3D_SetAttr(hV3d, sel, pData) != QZ_OK) {
                    fail_line(fn, __LINE__, texts[sel]);
                    return 0;
                }
                // For selectors 3 and 4 the data is read as a 16-bit value, and a null pointer is
                // logged as 0.
                std::printf(" set gain : gain = %u \n", pData ? *static_cast<QZ_U16*>(pData) : 0u);
                return 1;
            });
        case 4:
            if (QZ_V3D_SetAttr(hV3d, sel, pData) != QZ_OK) {
                fail_line(fn, __LINE__, texts[sel]);
                return 0;
            }
            std::printf(" set offset : offset = %u \n", pData ? *static_cast<QZ_U16*>(pData) : 0u);
            return 1;
        case 7: return set_panel_gpio(fn, hV3d, pData);
        // Selectors 0, 5 and anything above 7 are refused without a driver call or a message.
        default: return 0;
    }
}

QZ_U32 QZ_DEMO_V3D_GetAttr(QZ_HANDLE hV3d, QZ_U32 sel, void* pData) {
    static const char* const texts[] = {"GetAttr : E_QZ_V3D_PARAMTYPE_3D_FORMAT",
                                        "GetAttr : E_QZ_V3D_PARAMTYPE_3D_FORMAT_DETECT_FLAG",
                                        "GetAttr : E_QZ_V3D_PARAMTYPE_3D_LR_SWITCH",
                                        "GetAttr : E_QZ_V3D_PARAMTYPE_3D_GAIN",
                                        "GetAttr : E_QZ_V3D_PARAMTYPE_3D_OFFSET",
                                        "GetAttr : E_QZ_V3D_PARAMTYPE_2DTO3D_CAPABILITY",
                                        "GetAttr : E_QZ_V3D_PARAMTYPE_3D_FORMAT_DETECT_PARAM"};
    // Keeps the selector inside the seven texts. The panel GPIO, selector 7, can be set but not
    // read through this function.
    if (sel >= 7) return 0;
    if (QZ_V3D_GetAttr(hV3d, sel, pData) != QZ_OK) {
        FAIL_LINE(texts[sel]);
        return 0;
    }
    // The selector decides what pData must point to: a 32-bit word for 0, a 16-bit word for 3 and
    // 4, and a structure for 5 and 6. Selectors 1 and 2 succeed without printing their value.
    switch (sel) {
        case 0: std::printf(" get current 3d type : e3dType = %d \n", static_cast<int>(*static_cast<QZ_U32*>(pData))); break;
        case 3: std::printf(" get gain : gain = %u \n", *static_cast<QZ_U16*>(pData)); break;
        case 4: std::printf(" set offset : offset = %u \n", *static_cast<QZ_U16*>(pData)); break;
        case 5: {
            auto* c = static_cast<QZ_V3D_2dTo3dCapability_t*>(pData);
            std::printf(" bSupportSetGain = %d ,  bSupportSetOffset = %d \n", c->bSupportSetGain, c->bSupportSetOffset);
            break;
        }
        case 6: {
            auto* d = static_cast<QZ_V3D_FormatDetectParams_t*>(pData);
            std::printf("\n  u16BCbPixelThreshold = %u \n", d->u16BCbPixelThreshold);
            std::printf("\n  u16GYPixelThreshold = %u \n", d->u16GYPixelThreshold);
            std::printf("\n  u16HitPixelPercentage = %u \n", d->u16HitPixelPercentage);
            std::printf("\n  u16HorSampleCount = %u \n", d->u16HorSampleCount);
            std::printf("\n  u16HorSearchRange = %u \n", d->u16HorSearchRange);
            std::printf("\n  u16MaxCheckingFrameCount = %u \n", d->u16MaxCheckingFrameCount);
            std::printf("\n  u16RCrPixelThreshold = %u \n", d->u16RCrPixelThreshold);
            std::printf("\n  u16SizeofStructure = %u \n", d->u16SizeofStructure);
            std::printf("\n  u16VerSampleCount = %u \n", d->u16VerSampleCount);
            std::printf("\n  u16VerSearchRange = %u \n", d->u16VerSearchRange);
            break;
        }
        default: break;
    }
    return 1;
}

// More than a lookup: after finding the handle it enables side-by-side through it, with the usual
// muting, to show that the handle works. If that fails the result is 0, although *phV3d has been
// filled in.
QZ_U32 QZ_DEMO_V3D_GetHandle(QZ_U32 u32Index, QZ_HANDLE* phV3d) {
    if (!phV3d) {
        null_line("ERR : NULL == phV3d ", __FUNCTION__, __LINE__);
        return 0;
    }
    if (QZ_V3D_GetHandle(u32Index, phV3d) != QZ_OK) {
        FAIL_LINE(" QZ_V3D_GetHandle ");
        return 0;
    }
    std::printf("hV3dHandle = %x , enable3d sbsh now\n", *phV3d);
    if (QZ_DEMO_V3D_Enable3d(*phV3d, E_QZ_V3D_SIDE_BY_SIDE_HALF) != 1) {
        FAIL_LINE(" QZ_V3D_Enable3d : E_QZ_V3D_SIDE_BY_SIDE_HALF ");
        return 0;
    }
    return 1;
}

// Tries the copy by enabling top-bottom through it. A failed enable is only logged and the result
// stays 1, unlike in QZ_DEMO_V3D_GetHandle, where it gives 0.
QZ_U32 QZ_DEMO_V3D_DupHandle(QZ_HANDLE hV3d, QZ_U8 bStrongRef, QZ_HANDLE* phDup) {
    if (!phDup) {
        null_line("ERR : NULL == phDuphandle ", __FUNCTION__, __LINE__);
        return 0;
    }
    if (QZ_V3D_DupHandle(hV3d, bStrongRef, phDup) != QZ_OK) {
        FAIL_LINE(" QZ_V3D_DupHandle ");
        return 0;
    }
    std::printf("hV3d = %x, hDuphandle = %xenable3d tb now\n", hV3d, *phDup);
    if (QZ_DEMO_V3D_Enable3d(*phDup, E_QZ_V3D_TOP_BOTTOM) != 1)
        null_line("qz_module_test_v3d : QZ_DEMO_V3D_Enable3d", __FUNCTION__, __LINE__);
    return 1;
}

// The driver's answer is not looked at, so the result is 1 for any level.
QZ_U32 QZ_DEMO_V3D_SetDebugLevel(QZ_U32 u32Level) {
    QZ_V3D_SetDebug(QZ_DBG_CMD_SET_LEVEL, u32Level);
    return 1;
}

// Returns 0 for success and 3 for failure, the reverse of the 1 and 0 used by the calls it makes.
// The handle pointer sits between the panel kind and the pelk type, so mind the argument order.
QZ_U32 QZ_DEMO_V3D_InstallEnv(QZ_U8 u8Platform, QZ_U8 u8PanelKind, QZ_HANDLE* phV3d, QZ_U8 u8PelkType, QZ_U8 u8ScalerOut,
                              QZ_U8 u8Soc) {
    // The settings arrive by value, and the addresses of these local copies are enough because the
    // initialisation reads them during the call.
    if (QZ_DEMO_V3D_Init(&u8Platform, &u8PanelKind, &u8PelkType, &u8ScalerOut, &u8Soc) == 0) return 3;
    if (QZ_DEMO_V3D_Open(phV3d) == 0) return 3;
    return 0;
}

// Uses the same codes as the install call, plus 8 for a zero handle. The 3D handle and PWM channel
// are closed before their modules are shut down.
QZ_U32 QZ_DEMO_V3D_UninstallEnv(QZ_HANDLE hV3d) {
    if (hV3d == 0) {
        null_line("ERR : NULL == phV3d", __FUNCTION__, __LINE__);
        return 8;
    }
    if (QZ_DEMO_V3D_Close(hV3d) == 0) return 3;
    if (QZ_DEMO_V3D_DeInit() == 0) return 3;
    return 0;
}
