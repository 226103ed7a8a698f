// The 3D module's stand-alone menu and the console entries on the module handle.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/qz_demo_gpio_script.h"
#include "qz_demo_v3d.h"
#include "qz_display.h"

// Drives one 3D handle from two sides: a text menu that reads commands from standard input, and a
// set of console functions that each make one kind of call and print a verdict. Both sides work on
// the same _hV3d, so a handle opened or switched in the menu is the one the console functions use
// next. A menu line is read, split into words and dispatched on its first word, and failures are
// printed without ending the loop. Init and open have to come before the calls that use the
// handle. Success is mostly a result of exactly 1, and a few console functions accept anything
// above 0.
QZ_HANDLE _hV3d = QZ_INVALID_HANDLE, _hV3dhandle = QZ_INVALID_HANDLE, _hGethandle = QZ_INVALID_HANDLE,
          _hDuphandle = QZ_INVALID_HANDLE;
// Both at zero means the menu has not switched handles yet; switch_to relies on that to tell the
// first switch from later ones.
QZ_U32 u32V3dMenuGetCount = 0, u32V3dMenuDupCount = 0;

namespace {

constexpr const char* kTag = "qz_demo_v3d";
// Static storage, because its address is handed out as callback data and has to stay valid after
// DEMO_V3D_Open returns.
QZ_U8 stV3dDemoCallbackData[8];

void verdict(bool ok, int line, const char* fn) { qz_demo_blocks::verdict(ok, kTag, line, fn); }

// Takes the function name as text because callers report under a name other than their own. The
// second print resets the terminal colour, otherwise later output would stay red.
void fail_line(const char* fn, int line, const char* text) {
    std::printf("\033[1;31m[V3D_TEST][%s][%d][%s]test  result is 0.\n", fn, line, text);
    std::printf("\033[0m");
}

// Flushes at once so the event shows up even when standard output is buffered. The handle and the
// data pointer are ignored.
void _V3D_CallbackDemo(QZ_HANDLE, QZ_U32 u32EventFlags, void*) {
    std::printf("_V3D_CallbackDemo u32EventFlags: %u\n", u32EventFlags);
    std::fflush(stdout);
}

// ---------------------------------------------------------------- the menu
constexpr size_t kLine = 255;  // one read, and a word, of at most 255 bytes and the NUL
constexpr int kWords = 6;      // the command word, four values, and init's SoC flag

// The function name in the message is fixed, so errors from the menu helpers also appear under
// DEMO_V3D_main; the line number tells them apart.
void menu_error(const char* text, int line) {
    std::printf("\033[1;31m[V3D_TEST REEOR  :  ][%s][%s][%d]\n", text, "DEMO_V3D_main", line);
    std::printf("\033[0m");
}

// The handle switch after a successful get or duplicate: the first saves the opened handle,
// later ones close the handle they replace.
void switch_to(QZ_HANDLE h, QZ_U32* counter) {
    // With H0 opened, a first get yielding H1 stores H0 in _hV3dhandle and makes H1 current. A
    // later duplicate H2 closes H1 and becomes current, while H0 stays in _hV3dhandle.
    if (u32V3dMenuGetCount == 0 && u32V3dMenuDupCount == 0)
        _hV3dhandle = _hV3d;
    else
        QZ_DEMO_V3D_Close(_hV3d);
    _hV3d = h;
    // Must come after the test above: counting first would make the very first switch close the
    // opened handle instead of saving it.
    ++*counter;
}

// An empty or non-numeric word gives 0, so a value left out on the command line acts as 0. Callers
// then narrow the result, so 256 stored in a byte becomes 0.
int number(const char* w) { return std::atoi(w); }

struct FormatWord {
    const char* word;
    QZ_U32 format;
};
// These words are commands by themselves: typing "tb" enables format 2. The numbers are passed on
// unchanged.
const FormatWord kEnableWords[] = {{"2dto3d", 9}, {"sbsh", 1}, {"tb", 2},     {"none", 0}, {"fa", 6},
                                   {"fp1080", 3}, {"fp720", 4}, {"la", 5}, {"cb", 8},   {"pa", 11}};
// Words accepted after "3dto2d". They carry the same numbers as above, but "2dto3d" and "none" are
// not accepted here.
const FormatWord k2dWords[] = {{"sbsh", 1}, {"tb", 2}, {"fa", 6}, {"fp1080", 3},
                               {"fp720", 4}, {"la", 5}, {"cb", 8}, {"pa", 11}};

// Picks the attribute by w[1] and takes its value from w[2]. An unknown name returns silently,
// before the error check.
void menu_set(char w[][kLine + 1]) {
    QZ_U32 ok = 0;
    const char* what = w[1];
    if (!std::strcmp(what, "flag") || !std::strcmp(what, "switch") || !std::strcmp(what, "gpio")) {
        QZ_U8 b = static_cast<QZ_U8>(number(w[2]));
        // The selector decides how wide the object behind the pointer is: a byte for 1, 2 and 7,
        // 16 bits for 3 and 4, a structure for 6. A new name has to go into the branch with the
        // matching type.
        QZ_U32 sel = !std::strcmp(what, "flag") ? 1 : !std::strcmp(what, "switch") ? 2 : 7;
        ok = QZ_DEMO_V3D_SetAttr(_hV3d, sel, &b);
    } else if (!std::strcmp(what, "gain") || !std::strcmp(what, "offset")) {
        QZ_U16 v = static_cast<QZ_U16>(number(w[2]));
        ok = QZ_DEMO_V3D_SetAttr(_hV3d, !std::strcmp(what, "gain") ? 3 : 4, &v);
    } else if (!std::strcmp(what, "param")) {
        // Works on a local copy of the defaults; a value typed after "param" is ignored.
        QZ_V3D_FormatDetectParams_t d = kQzDemoV3dDetectDefaults;
        ok = QZ_DEMO_V3D_SetAttr(_hV3d, 6, &d);
    } else {
        return;
    }
    if (ok != 1) menu_error("qz_module_test_v3d : QZ_DEMO_V3D_SetAttr", __LINE__);
}

// Mirrors menu_set for reading, adding "format" (0) and "capability" (5) but not "gpio". The value
// read stays in a local, and this function itself reports only a failed call.
void menu_get(char w[][kLine + 1]) {
    const char* what = w[1];
    QZ_U32 ok = 0;
    if (!std::strcmp(what, "flag") || !std::strcmp(what, "switch")) {
        QZ_U8 b = 0;
        ok = QZ_DEMO_V3D_GetAttr(_hV3d, !std::strcmp(what, "flag") ? 1 : 2, &b);
    } else if (!std::strcmp(what, "gain") || !std::strcmp(what, "offset")) {
        QZ_U16 v = 0;
        ok = QZ_DEMO_V3D_GetAttr(_hV3d, !std::strcmp(what, "gain") ? 3 : 4, &v);
    } else if (!std::strcmp(what, "param")) {
        QZ_V3D_FormatDetectParams_t d{};
        // The size field is filled in before the call, as for the other structures that carry one.
        d.u16SizeofStructure = sizeof d;
        ok = QZ_DEMO_V3D_GetAttr(_hV3d, 6, &d);
    } else if (!std::strcmp(what, "format")) {
        QZ_U32 f = 0;
        ok = QZ_DEMO_V3D_GetAttr(_hV3d, 0, &f);
    } else if (!std::strcmp(what, "capability")) {
        QZ_V3D_2dTo3dCapability_t c{sizeof c, 0, 0};
        ok = QZ_DEMO_V3D_GetAttr(_hV3d, 5, &c);
    } else {
        return;
    }
    if (ok != 1) menu_error("qz_module_test_v3d : QZ_DEMO_V3D_GetAttr", __LINE__);
}

void menu_dispatch(char w[][kLine + 1]) {
    const char* c = w[0];
    // The format words are tried before the named commands, so a word added to this table would
    // hide a command of the same name. A first word that matches nothing, including an empty one,
    // does nothing.
    for (const FormatWord& f : kEnableWords)
        if (!std::strcmp(c, f.word)) {
            if (QZ_DEMO_V3D_Enable3d(_hV3d, f.format) != 1) menu_error("qz_module_test_v3d : QZ_DEMO_V3D_Enable3d", __LINE__);
            return;
        }
    if (!std::strcmp(c, "init")) {
        // The only command that uses all six words. Values left out become 0.
        QZ_U8 v[5] = {static_cast<QZ_U8>(number(w[1])), static_cast<QZ_U8>(number(w[2])), static_cast<QZ_U8>(number(w[3])),
                      static_cast<QZ_U8>(number(w[4])), static_cast<QZ_U8>(number(w[5]))};
        QZ_DEMO_V3D_Init(&v[0], &v[1], &v[2], &v[3], &v[4]);
        QZ_DEMO_V3D_Open(&_hV3d);
        QZ_DISPLAY_InitParams_t init{};
        init.u16Size = sizeof init;
        QZ_DISPLAY_Init(&init);
        // The display handle is needed first, since the window lookup below takes it as an
        // argument.
        QZ_RESULT r = QZ_DISPLAY_GetDisplayHandle(0, &_hV3dDisplayHandle);
        qz_demo_blocks::verdict(r == QZ_OK, " QZ_DISPLAY_GetDisplayHandle ", __LINE__, "DEMO_V3D_main");
        // A local receives the result so that the shared window handle changes only when the
        // lookup succeeds.
        QZ_HANDLE win = QZ_INVALID_HANDLE;
        r = QZ_DISPLAY_GetWindowHandle(0, _hV3dDisplayHandle, &win);
        if (r == QZ_OK) _hV3dMainWinHandle = win;
        qz_demo_blocks::verdict(r == QZ_OK, " QZ_DISPLAY_GetMainWindowhandle ", __LINE__, "DEMO_V3D_main");
    } else if (!std::strcmp(c, "install")) {
        _u8InpSrc = static_cast<QZ_U8>(number(w[1]));
        if (_u8InpSrc == 8) {
            // These arrays live only until the end of this block.
            char a[] = "DVBC", b[] = "786000", m[] = "64", s[] = "6875";
            QZ_ModuleTest_V3D_InstallEnv(8, a, b, m, s, 851, 851, 11);
        } else {
            QZ_ModuleTest_V3D_InstallEnv(_u8InpSrc, nullptr, nullptr, nullptr, nullptr, 0x1FFF, 0x1FFF, 0x1FFF);
        }
    } else if (!std::strcmp(c, "uninstall")) {
        QZ_ModuleTest_V3D_UninstallEnv();
    } else if (!std::strcmp(c, "dualview")) {
        // Any non-zero number becomes 1, so "dualview 5" enables just like "dualview 1".
        if (QZ_DEMO_V3D_EnableDualView(_hV3d, number(w[1]) != 0 ? 1 : 0) != 1)
            menu_error("qz_module_test_v3d : QZ_DEMO_V3D_EnableDualView", __LINE__);
    } else if (!std::strcmp(c, "auto")) {
        // The detected format goes straight into the enable call. That call also runs after a
        // failed detection, with f still 0 unless the detection wrote to it.
        QZ_U32 f = 0;
        if (QZ_DEMO_V3D_Detect3dFormat(_hV3d, _hV3dMainWinHandle.load(), &f) != 1)
            menu_error("qz_module_test_v3d : QZ_DEMO_V3D_Detect3dFormat", __LINE__);
        if (QZ_DEMO_V3D_Enable3d(_hV3d, f) != 1) menu_error("qz_module_test_v3d : QZ_DEMO_V3D_Enable3d", __LINE__);
    } else if (!std::strcmp(c, "detect3dformat")) {
        QZ_U32 f = 0;
        if (QZ_DEMO_V3D_Detect3dFormat(_hV3d, _hV3dMainWinHandle.load(), &f) != 1)
            menu_error("qz_module_test_v3d : QZ_DEMO_V3D_Detect3dFormat", __LINE__);
    } else if (!std::strcmp(c, "set")) {
        menu_set(w);
    } else if (!std::strcmp(c, "get")) {
        menu_get(w);
    } else if (!std::strcmp(c, "setrules")) {
        // After the size and a zero come input 1, output 3, then pelk and panel at 0, the order
        // DEMO_V3D_Set3dConvertRule uses.
        QZ_V3D_ConvRule_t r{sizeof r, 0, 1, 3, 0, 0};
        if (QZ_DEMO_V3D_Set3dConvertRule(_hV3d, &r) != 1)
            menu_error("qz_module_test_v3d : QZ_DEMO_V3D_Set3dConvertRule", __LINE__);
    } else if (!std::strcmp(c, "getrules")) {
        QZ_V3D_ConvRule_t r{sizeof r, 0, 0, 0, 0, 0};
        if (QZ_DEMO_V3D_Get3dConvertRule(_hV3d, &r) != 1)
            menu_error("qz_module_test_v3d : QZ_DEMO_V3D_Get3dConvertRule", __LINE__);
    } else if (!std::strcmp(c, "3dto2d")) {
        // A word missing from the table ends the loop with no call and no message.
        for (const FormatWord& f : k2dWords)
            if (!std::strcmp(w[1], f.word)) {
                if (QZ_DEMO_V3D_Enable3dTo2d(_hV3d, f.format) != 1)
                    menu_error("qz_module_test_v3d : QZ_DEMO_V3D_Enable3dTo2d", __LINE__);
                break;
            }
    } else if (!std::strcmp(c, "get3dhandle")) {
        // The switch happens only on success, so after a failure _hV3d still names the handle used
        // before.
        if (QZ_DEMO_V3D_GetHandle(0, &_hGethandle) == 1)
            switch_to(_hGethandle, &u32V3dMenuGetCount);
        else
            menu_error("qz_module_test_v3d : QZ_DEMO_V3D_GetHandle", __LINE__);
    } else if (!std::strcmp(c, "dup3dhandle")) {
        if (QZ_DEMO_V3D_DupHandle(_hV3d, static_cast<QZ_U8>(number(w[2])), &_hDuphandle) == 1)
            switch_to(_hDuphandle, &u32V3dMenuDupCount);
        else
            menu_error("qz_module_test_v3d : QZ_DEMO_V3D_Enable3d", __LINE__);
    } else if (!std::strcmp(c, "get3dcaps")) {
        QZ_V3D_Caps_t caps{};
        caps.u16SizeofStructure = sizeof caps;
        if (QZ_DEMO_V3D_GetCaps(&caps) != 1) menu_error("qz_module_test_v3d : QZ_DEMO_V3D_GetCaps", __LINE__);
    } else if (!std::strcmp(c, "exit3d")) {
        // Does not leave the menu: the loop goes on reading until the input ends.
        QZ_DEMO_V3D_UninstallEnv(_hV3d);
    } else if (!std::strcmp(c, "close")) {
        QZ_DEMO_V3D_Close(_hV3d);
    }
}

}  // namespace

// Prompts with the previous command word, reads a line, splits it, echoes it and dispatches it. It
// returns only when a read delivers no byte at all.
int DEMO_V3D_main(void) {
    char line[kLine + 1];
    char words[kWords][kLine + 1];
    char previous[kLine + 1] = "";
    for (;;) {
        std::printf("Command: %s\n", previous);
        std::fflush(stdout);
        std::memset(line, 0, sizeof line);
        // One line of at most 255 bytes (a longer one goes on as the next line).
        ssize_t n = 0;
        while (n < static_cast<ssize_t>(kLine)) {
            // Reading one byte at a time takes nothing beyond the newline, so further typed lines
            // stay in the input for the next read. An interrupted read is retried rather than
            // taken as the end.
            ssize_t got = read(STDIN_FILENO, line + n, 1);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            if (line[n++] == '\n') break;
        }
        // A blank line still has its newline, so n is 1 and the menu goes on. A read error before
        // the first byte ends the menu too, and a last line without a newline is still carried
        // out.
        if (n == 0) return 0;  // the end of the input ends the menu
        // Clearing supplies the terminating NUL of each word and keeps values of the previous
        // command from showing up as arguments of this one.
        std::memset(words, 0, sizeof words);
        // Each space or newline ends a word; separators in a row give empty words.
        int wi = 0;
        size_t len = 0;
        // "set gain 300" gives "set", "gain", "300". With two spaces after "set", w[1] is empty
        // and "gain" lands in w[2], so menu_set finds no match. Text after the sixth word is
        // dropped.
        for (ssize_t i = 0; i < n && wi < kWords; ++i) {
            char ch = line[i];
            if (ch == ' ' || ch == '\n') {
                ++wi;
                len = 0;
            } else if (len < kLine) {
                words[wi][len++] = ch;
            }
        }
        // Echoes five words; the sixth, used by init, is not shown.
        std::printf("<%s>", words[0]);
        std::printf("<%s>", words[1]);
        std::printf("<%s>", words[2]);
        std::printf("<%s>", words[3]);
        std::printf("<%s>\n", words[4]);
        menu_dispatch(words);
        // Both arrays are the same size, so the full copy brings the NUL along.
        std::memcpy(previous, words[0], sizeof previous);
    }
}

// ---------------------------------------------------------------- console entries

QZ_U32 DEMO_V3D_Init(QZ_U8 u8Platform, QZ_U8 u8PanelKind, QZ_U8 u8PelkType, QZ_U8 u8ScalerOut, QZ_U8 u8Soc) {
    // The call gets the addresses of this function's own parameters, so anything written through
    // them is gone on return.
    QZ_U32 r = QZ_DEMO_V3D_Init(&u8Platform, &u8PanelKind, &u8PelkType, &u8ScalerOut, &u8Soc);
    // The level is set whether or not the init succeeded, and its result does not affect the
    // return value.
    QZ_V3D_SetDebug(QZ_DBG_CMD_SET_LEVEL, 3);
    verdict(r == 1, __LINE__, __FUNCTION__);
    return r;
}

QZ_U32 DEMO_V3D_DeInit(void) {
    QZ_U32 r = QZ_DEMO_V3D_DeInit();
    verdict(r == 1, __LINE__, __FUNCTION__);
    return r;
}

QZ_U32 DEMO_V3D_Open(void) {
    QZ_U32 r = QZ_DEMO_V3D_Open(&_hV3d);
    // Returns before any registration, since the callbacks need an open handle.
    if (r != 1) {
        verdict(false, __LINE__, __FUNCTION__);
        return r;
    }
    verdict(true, __LINE__, __FUNCTION__);
    // Cleared before the first registration, because from then on the callback may be invoked with
    // this buffer.
    std::memset(stV3dDemoCallbackData, 0, sizeof stV3dDemoCallbackData);
    QZ_V3D_CallbackParams_t cb{QZ_V3D_EVENT_FORMAT_CHANGED, _V3D_CallbackDemo, stV3dDemoCallbackData};
    if (QZ_V3D_RegisterCallback(_hV3d, &cb) != QZ_OK)
        fail_line("QZ_DEMO_RegisterV3DCallback", __LINE__, "fail to QZ_V3D_RegisterCallback(...).");
    // The same structure is registered a second time with only the event changed. A failed
    // registration prints a line, but the function still returns 1 because the open succeeded.
    cb.u32EventFlags = QZ_V3D_EVENT_FORMAT_DETECTED;
    if (QZ_V3D_RegisterCallback(_hV3d, &cb) != QZ_OK)
        fail_line("QZ_DEMO_RegisterV3DCallback", __LINE__, "fail to QZ_V3D_RegisterCallback().");
    verdict(true, __LINE__, "QZ_DEMO_RegisterV3DCallback");
    return 1;
}

QZ_U32 DEMO_V3D_Close(void) {
    // Unregistering comes before the close because it needs the handle while it is still open. The
    // return value depends on the close alone.
    if (QZ_V3D_UnRegisterCallback(_hV3d, 0xFFFF) != QZ_OK)
        fail_line("QZ_DEMO_UnRegisterV3DCallback", __LINE__, "fail to QZ_V3D_UnRegisterCallback(...).");
    verdict(true, __LINE__, "QZ_DEMO_UnRegisterV3DCallback");
    QZ_U32 r = QZ_DEMO_V3D_Close(_hV3d);
    verdict(r == 1, __LINE__, __FUNCTION__);
    return r;
}

QZ_U32 DEMO_V3D_GetCaps(void) {
    QZ_V3D_Caps_t caps{};
    caps.u16SizeofStructure = sizeof caps;
    QZ_U32 r = QZ_DEMO_V3D_GetCaps(&caps);
    verdict(r == 1, __LINE__, __FUNCTION__);
    return r;
}

// Takes the numbers behind the menu's format words, so 1 here equals typing "sbsh".
QZ_U32 DEMO_V3D_Enable3d(QZ_U8 u8Format) {
    QZ_U32 r = QZ_DEMO_V3D_Enable3d(_hV3d, u8Format);
    verdict(r == 1, __LINE__, __FUNCTION__);
    return r;
}

QZ_U32 DEMO_V3D_Enable3dTo2d(QZ_U8 u8Format) {
    QZ_U32 r = QZ_DEMO_V3D_Enable3dTo2d(_hV3d, u8Format);
    verdict(r == 1, __LINE__, __FUNCTION__);
    return r;
}

QZ_U32 DEMO_V3D_Detect3dFormat(void) {
    // The format stays local: the caller gets the call's result, not the detected number.
    QZ_U32 format = 0;
    QZ_U32 r = QZ_DEMO_V3D_Detect3dFormat(_hV3d, _hV3dMainWinHandle.load(), &format);
    verdict(r > 0, __LINE__, __FUNCTION__);
    return r;
}

QZ_U32 DEMO_V3D_Set3dConvertRule(QZ_U8 u8Input, QZ_U8 u8Output, QZ_U8 u8Pelk, QZ_U8 u8Panel) {
    QZ_V3D_ConvRule_t rule{sizeof rule, 0, u8Input, u8Output, u8Pelk, u8Panel};
    QZ_U32 r = QZ_DEMO_V3D_Set3dConvertRule(_hV3d, &rule);
    verdict(r == 1, __LINE__, __FUNCTION__);
    return r;
}

QZ_U32 DEMO_V3D_Get3dConvertRule(void) {
    QZ_V3D_ConvRule_t rule{sizeof rule, 0, 0, 0, 0, 0};
    QZ_U32 r = QZ_DEMO_V3D_Get3dConvertRule(_hV3d, &rule);
    verdict(r == 1, __LINE__, __FUNCTION__);
    return r;
}

// Offers the menu's settable attributes by number. Selectors 0, 5 and those above 7 make no call,
// leave r at 0 and are reported as failed.
QZ_U32 DEMO_V3D_SetAttr(QZ_U8 u8Selector, QZ_U16 u16Value) {
    QZ_U32 r = 0;
    // Byte attributes keep only the low 8 bits, so 0x1FF arrives as 255. The full value goes to
    // selectors 3 and 4, and selector 6 ignores it in favour of the defaults.
    QZ_U8 byte = static_cast<QZ_U8>(u16Value);
    QZ_U16 word = u16Value;
    QZ_V3D_FormatDetectParams_t detect = kQzDemoV3dDetectDefaults;
    switch (u8Selector) {
        case 1:
        case 2:
        case 7: r = QZ_DEMO_V3D_SetAttr(_hV3d, u8Selector, &byte); break;
        case 3:
        case 4: r = QZ_DEMO_V3D_SetAttr(_hV3d, u8Selector, &word); break;
        case 6: r = QZ_DEMO_V3D_SetAttr(_hV3d, u8Selector, &detect); break;
        default: break;
    }
    verdict(r == 1, __LINE__, __FUNCTION__);
    return r;
}

QZ_U32 DEMO_V3D_DupHandle(QZ_U8 bStrongRef) {
    // A duplicate taken before is given back first, whoever took it.
    if (_hDuphandle != QZ_INVALID_HANDLE && _hDuphandle != _hV3d) QZ_V3D_Close(_hDuphandle);
    // Forgetting the old handle before the new attempt keeps a later call from closing it a second
    // time if this duplicate fails.
    _hDuphandle = QZ_INVALID_HANDLE;
    QZ_U32 r = QZ_DEMO_V3D_DupHandle(_hV3d, bStrongRef, &_hDuphandle);
    verdict(r == 1, __LINE__, __FUNCTION__);
    return r;
}

QZ_U32 DEMO_V3D_SetDebugLevel(QZ_U8 u8Level) { return QZ_DEMO_V3D_SetDebugLevel(u8Level); }

QZ_U32 DEMO_V3D_GetHandle(QZ_U32 u32Index) {
    // After the menu's "get3dhandle" this handle is also the current _hV3d; the comparison keeps
    // the handle in use from being closed here.
    if (_hGethandle != QZ_INVALID_HANDLE && _hGethandle != _hV3d) QZ_V3D_Close(_hGethandle);
    _hGethandle = QZ_INVALID_HANDLE;
    QZ_U32 r = QZ_DEMO_V3D_GetHandle(u32Index, &_hGethandle);
    verdict(r > 0, __LINE__, __FUNCTION__);
    return r;
}

QZ_U32 DEMO_V3D_EnableDualView(QZ_U8* pbEnable) {
    // A null pointer skips the call and counts as a failure. Unlike in the menu, the byte is
    // passed on as it is.
    QZ_U32 r = pbEnable ? QZ_DEMO_V3D_EnableDualView(_hV3d, *pbEnable) : 0;
    verdict(r == 1, __LINE__, __FUNCTION__);
    return r;
}

QZ_U32 DEMO_V3D_GetAttr(QZ_U32 u32Selector) {
    // One buffer serves every selector: all members start at the same address, so &data suits
    // whichever type the selector calls for.
    union {
        QZ_U32 u32;
        QZ_U8 u8;
        QZ_U16 u16;
        QZ_V3D_2dTo3dCapability_t caps;
        QZ_V3D_FormatDetectParams_t detect;
    } data;
    // Has to precede the size fields below, which it would otherwise wipe out.
    std::memset(&data, 0, sizeof data);
    QZ_U32 r = 0;
    if (u32Selector == 5) data.caps.u16SizeofStructure = sizeof data.caps;
    if (u32Selector == 6) data.detect.u16SizeofStructure = sizeof data.detect;
    // Selector 7 can be set but not read through here; it and anything higher are reported as
    // failed without a call.
    if (u32Selector < 7) r = QZ_DEMO_V3D_GetAttr(_hV3d, u32Selector, &data);
    verdict(r > 0, __LINE__, __FUNCTION__);
    return r;
}
