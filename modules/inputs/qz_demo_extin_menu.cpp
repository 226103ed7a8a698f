// External-input stand-alone menu.
#include "inputs/qz_demo_extin_menu.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/qz_demo_display.h"
#include "inputs/qz_demo_extin_offline.h"
#include "inputs/qz_demo_extin_test.h"
#include "qz_aout.h"
#include "qz_audio.h"

// Runs a console that reads lines from a file descriptor, cuts them into words and acts on the
// first word. Commands work on shared state: the current source type and port, the input handle
// slot for that type, two window handles and the menu's audio handles. A source word therefore
// comes before the command that opens a window, and opening comes before closing or querying.
// Opening the main window also brings up audio, which the sub window does not have. End of input
// or a failed audio step ends the loop; unknown words are ignored.
void _QZ_DEMO_EXTIN_SplitLine(const char* pLine, size_t u32Len, QZ_DEMO_EXTIN_MenuWords_t* pstWords) {
    // Clearing the whole block ends each word with a zero byte, since the copy below leaves the
    // last byte of a word alone. Words that are not typed stay empty strings.
    std::memset(pstWords, 0, sizeof *pstWords);
    unsigned w = 0;
    size_t len = 0;
    for (size_t i = 0; i < u32Len; ++i) {
        const char c = pLine[i];
        // Each separator closes a word, so two spaces in a row produce an empty word between them
        // and shift later arguments by one place.
        if (c == ' ' || c == '\n') {
            if (++w == QZ_DEMO_EXTIN_MENU_WORDS) break;
            len = 0;
            continue;
        }
        // A word that is too long is cut, and its remaining characters are dropped up to the next
        // separator.
        if (len < QZ_DEMO_EXTIN_MENU_LINE - 1) pstWords->aszWord[w][len++] = c;
    }
    // The newline counts as a separator too: "vga\n" raises w to 1 and gives a count of 2, the
    // second word being empty. Without the newline the count is 1.
    pstWords->u32Count = w < QZ_DEMO_EXTIN_MENU_WORDS ? w + 1 : QZ_DEMO_EXTIN_MENU_WORDS;
}

// Position and fill level both start at zero, so the first byte request goes straight to read().
// The reader borrows the descriptor and does not close it.
void _QZ_DEMO_EXTIN_ReaderInit(QZ_DEMO_EXTIN_LineReader_t* pstReader, int s32Fd) {
    std::memset(pstReader, 0, sizeof *pstReader);
    pstReader->s32Fd = s32Fd;
}

namespace {
// The next byte, blocking until there is one; false at end of input.
bool next_byte(QZ_DEMO_EXTIN_LineReader_t* r, char* c) {
    // A read is made only once the buffer is used up, so bytes that arrived after one newline stay
    // here for the next line.
    while (r->u32Pos == r->u32Have) {
        // The end is remembered, so later calls return false without touching the descriptor
        // again.
        if (r->bEnd) return false;
        ssize_t n = read(r->s32Fd, r->au8Buf, sizeof r->au8Buf);
        // A signal that interrupts the read is not the end of input; the read is tried again.
        if (n < 0 && errno == EINTR) continue;
        // A read error is treated like end of input.
        if (n <= 0) {
            r->bEnd = true;
            return false;
        }
        r->u32Have = static_cast<size_t>(n);
        r->u32Pos = 0;
    }
    *c = r->au8Buf[r->u32Pos++];
    return true;
}
}  // namespace

// Reads up to and including the newline, which stays in the buffer if there is room. A last line
// without a newline is still returned; false means that not one byte was left. *pu32Len counts the
// stored bytes, not those consumed.
bool _QZ_DEMO_EXTIN_ReadLine(QZ_DEMO_EXTIN_LineReader_t* pstReader, char* pLine, size_t* pu32Len) {
    std::memset(pLine, 0, QZ_DEMO_EXTIN_MENU_LINE);
    size_t len = 0;
    char c;
    bool any = false;
    while (next_byte(pstReader, &c)) {
        any = true;
        // The rest of an overlong line is consumed but not stored, so the next call starts on a
        // fresh line instead of in the middle of this one. The last byte stays zero as terminator.
        if (len < QZ_DEMO_EXTIN_MENU_LINE - 1) pLine[len++] = c;
        if (c == '\n') break;
    }
    *pu32Len = len;
    return any;
}

// pPrev must hold QZ_DEMO_EXTIN_MENU_LINE bytes and a terminated string on entry. It is printed as
// the previous command and then replaced by the new first word. At end of input both pstWords and
// pPrev are left as they were.
bool _QZ_DEMO_EXTIN_MenuLine(QZ_DEMO_EXTIN_LineReader_t* pstReader, QZ_DEMO_EXTIN_MenuWords_t* pstWords, char* pPrev) {
    char line[QZ_DEMO_EXTIN_MENU_LINE];
    size_t n = 0;
    if (!_QZ_DEMO_EXTIN_ReadLine(pstReader, line, &n)) return false;
    _QZ_DEMO_EXTIN_SplitLine(line, n, pstWords);
    std::printf("Command: %s\n", pPrev);
    for (int i = 0; i < QZ_DEMO_EXTIN_MENU_WORDS; ++i)
        std::printf(i == QZ_DEMO_EXTIN_MENU_WORDS - 1 ? "<%s>\n" : "<%s>", pstWords->aszWord[i]);
    std::snprintf(pPrev, QZ_DEMO_EXTIN_MENU_LINE, "%s", pstWords->aszWord[0]);
    return true;
}

namespace {

QZ_DISPLAY_Rect_t _stSubRect;
QZ_HANDLE _hAudHandle = QZ_INVALID_HANDLE;  // the menu's own decoder
QZ_HANDLE _hMenuAoutHandle = QZ_INVALID_HANDLE;
// The input the decoder was connected to. Closing the main window needs it for the audio
// disconnect after the handle slot has already been cleared.
QZ_HANDLE _hMenuAudInput = QZ_INVALID_HANDLE;
// Selects the slot that h() returns, so it decides which input nearly all commands act on.
QZ_U32 _eCurType = E_QZ_EXTIN_INPUTSOURCE_YPBPR;
// Port number within the current type, set by a source word or by "setport". A later source word
// overwrites what "setport" chose.
QZ_U32 _u32CurIndex = 0;

// A null pData prints a timing of 0; otherwise it is read as an int.
void _Display_Callback(QZ_HANDLE, QZ_U32 u32EventFlags, void* pData) {
    std::printf("_Display_Callback u32EventFlags: %d, timing: %d\n", static_cast<int>(u32EventFlags),
                pData ? *static_cast<const int*>(pData) : 0);
}
void _Display_Callback1(QZ_HANDLE, QZ_U32 u32EventFlags, void* pData) {
    std::printf("_Display_Callback1 u32EventFlags: %d, timing: %d\n", static_cast<int>(u32EventFlags),
                pData ? *static_cast<const int*>(pData) : 0);
}
// Reads pData as 16-bit values and takes the third and fourth as width and height, or 0 for both
// when pData is null.
void window_line(const char* name, QZ_U32 u32EventFlags, const void* pData) {
    const QZ_U16* w = static_cast<const QZ_U16*>(pData);
    std::printf("%s u32EventFlags: %d, width: %d, height: %d\n", name, static_cast<int>(u32EventFlags), w ? w[2] : 0,
                w ? w[3] : 0);
}
void _Window_Callback(QZ_HANDLE, QZ_U32 u32EventFlags, void* pData) { window_line("_Window_Callback", u32EventFlags, pData); }
void _Window_Callback1(QZ_HANDLE, QZ_U32 u32EventFlags, void* pData) {
    window_line("_Window_Callback1", u32EventFlags, pData);
}

// Returns a reference, so callers can fill or clear the slot through it. A type of 6 or more falls
// back to slot 0 to stay inside the array. The slot follows the current type: select the source
// that was opened before closing it.
QZ_HANDLE& h() { return _hExtinHandle[_eCurType < 6 ? _eCurType : 0]; }
QZ_HANDLE& disp0() { return _hExtInDisplayHandle[0]; }

// The 16-bit fields are widened first, so the sums cannot wrap. With a limit of 3840, x = 3000 and
// width = 840 just fit, while width = 841 is refused. An empty rectangle is refused as well.
bool rect_ok(const QZ_DISPLAY_Rect_t& r, unsigned w_max, unsigned h_max) {
    const unsigned x = r.u16X, y = r.u16Y, w = r.u16Width, h = r.u16Height;
    return w >= 1 && w <= w_max && h >= 1 && h <= h_max && x <= w_max - 1 &&
           y <= h_max - 1 && x + w <= w_max && y + h <= h_max;
}

// Missing words convert to 0, so a bare "openmain" yields width 0, which rect_ok refuses. Values
// are cut to 16 bits: -1 becomes 65535 and fails the range check.
QZ_DISPLAY_Rect_t rect_of(const QZ_DEMO_EXTIN_MenuWords_t& w) {
    return {static_cast<QZ_U16>(std::atoi(w.aszWord[1])), static_cast<QZ_U16>(std::atoi(w.aszWord[2])),
            static_cast<QZ_U16>(std::atoi(w.aszWord[3])), static_cast<QZ_U16>(std::atoi(w.aszWord[4]))};
}

// The text is used as the printf format and must contain one %s followed by one %d.
void error_line(const char* text, const char* fn, int line) {
    std::printf(text, fn, line);
}

// Steps 3 to 6 of showing a source in window `w` with `index`.
void show_source(QZ_U32 w, QZ_U32 index, const QZ_DISPLAY_Rect_t& rect) {
    // An input that is already open is reused; it is opened only when no handle can be fetched.
    if (QZ_EXTIN_GetHandle(_eCurType, index, &h()) != QZ_OK) QZ_DEMO_EXTIN_Open(_eCurType, index, &h());
    if (QZ_DEMO_DISPLAY_GetWindowhandle(w, disp0(), &_hWinhandle[w]) != 1)
        QZ_DEMO_DISPLAY_OpenWindowHandle(w, disp0(), &_hWinhandle[w]);
    // Packs the type into the low byte and the port index into the high byte: type 5 with index 2
    // would give 0x0205.
    QZ_DEMO_DISPLAY_SetWindowInputSource(0, w, static_cast<QZ_U16>((_eCurType & 0xFF) | (index << 8)));
    // If the connection is refused, whatever the window is connected to is removed and the
    // connection is tried once more. The second result is not looked at.
    if (QZ_DEMO_DISPLAY_ConnectWindowInput(h(), _hWinhandle[w]) != 1) {
        QZ_DEMO_DISPLAY_DisconnectWindowInput(_hWinhandle[w]);
        QZ_DEMO_DISPLAY_ConnectWindowInput(h(), _hWinhandle[w]);
    }
    // The rectangle is set and applied before the window is enabled, so the window has its
    // geometry when it comes on.
    QZ_DEMO_DISPLAY_UpdateWindowOutputRect(_hWinhandle[w], &rect);
    QZ_DEMO_DISPLAY_ApplyWindowRect(_hWinhandle[w], nullptr, &rect);
    QZ_DEMO_DISPLAY_EnableWindow(_hWinhandle[w]);
}

// False when an audio step ends the menu.
bool open_main(const QZ_DEMO_EXTIN_MenuWords_t& words) {
    _stMainRect = rect_of(words);
    std::printf("main win rect (%d,%d,%d,%d)\n", _stMainRect.u16X, _stMainRect.u16Y, _stMainRect.u16Width,
                _stMainRect.u16Height);
    // A bad rectangle only skips the command: nothing has been opened yet, and returning true
    // keeps the menu running.
    if (!rect_ok(_stMainRect, 3840, 2160)) return true;
    std::printf("Extern In is %d\n", static_cast<int>(_eCurType));
    QZ_DEMO_ZAPP_DISPLAY_SetWindowConnected(0, 0, 1);
    // The wait is bounded and its result is not used, so the source is shown in either case.
    _QZ_DEMO_EXTIN_WaitWindowFree(0, 0);
    show_source(0, _u32CurIndex, _stMainRect);
    const QZ_HANDLE w0 = _hWinhandle[0];

    QZ_AUDIO_InitParams_t ainit{};
    ainit.u16Size = sizeof ainit;
    // A failure to initialise audio or audio output ends the menu, but the window opened above
    // stays open.
    if (QZ_AUDIO_Init(&ainit) != QZ_OK) {
        error_line("\033[31m %s(%d)[ERROR]Audio init fail.\033[m\n", __FUNCTION__, __LINE__);
        return false;
    }
    QZ_AOUT_InitParams_t oinit{};
    if (QZ_AOUT_Init(&oinit) != QZ_OK) {
        error_line("\033[31m %s(%d)[ERROR]Aout init fail.\033[m\n", __FUNCTION__, __LINE__);
        return false;
    }
    QZ_AOUT_OpenParams_t oopen{};
    oopen.eOpenPath = 11;
    // Failures of this call, the volume call and the decoder open are only reported. The connect
    // further down is what decides whether the menu goes on.
    if (QZ_AOUT_Open(&oopen, &_hMenuAoutHandle) != QZ_OK)
        error_line("\033[31m %s(%d) failed to QZ_AOUT_Open(...)!\033[m\n", __FUNCTION__, __LINE__);
    if (QZ_AOUT_SetVolume(_hMenuAoutHandle, 11, 50) != QZ_OK)
        error_line("\033[31m %s(%d) failed to QZ_AOUT_SetVolume(...)!\033[m\n", __FUNCTION__, __LINE__);
    QZ_AUDIO_OpenParams_t aopen{};
    aopen.u16Size = sizeof aopen;
    // HDMI keeps the zero from the initialiser; the other source types use kind 4.
    if (_eCurType != E_QZ_EXTIN_INPUTSOURCE_HDMI) aopen.eInputKind = 4;
    if (QZ_AUDIO_Open(&aopen, &_hAudHandle) != QZ_OK)
        error_line("\033[31m %s(%d) failed to QZ_AUDIO_Open(...)!\033[m\n", __FUNCTION__, __LINE__);
    // Saved before connecting, because close_main clears the slot before it disconnects the audio.
    _hMenuAudInput = h();
    if (QZ_AUDIO_ConnectInput(_hAudHandle, h()) != QZ_OK) {
        std::printf("[ERROR]Audio player connect fail.\n");
        return false;
    }
    int differing = 0;
    // The settle also counts the polls that differed; that count is printed as "i" below.
    QZ_U32 status = _QZ_DEMO_EXTIN_Settle(h(), &differing);
    _eSignalStatus = status;
    std::printf("\r\n eSignalStatus = %d ,i = %d", static_cast<int>(status), differing);
    // With a stable signal the geometry, stacking order and audio are set up first and the mute is
    // lifted last, so the picture appears only once the rest is in place.
    if (status == E_QZ_EXTIN_SIGNAL_STABLE) {
        std::printf("\r\n QZ_DEMO_DISPLAY_DisableMute");
        QZ_DEMO_DISPLAY_ApplyWindowRect(w0, nullptr, &_stMainRect);
        QZ_DISPLAY_SetWindowZOrder(w0, 0);
        if (QZ_AUDIO_Start(_hAudHandle, 1) != QZ_OK) {
            error_line("\033[31m %s(%d) failed to QZ_AUDIO_Start(...)!\033[m\n", __FUNCTION__, __LINE__);
            return false;
        }
        QZ_DEMO_DISPLAY_DisableMute(w0, 1);
    } else {
        std::printf("\r\n QZ_DEMO_DISPLAY_EnableMute");
        // Without a stable signal the window stays open but muted, and the decoder is not started.
        // "mainstatus" can lift the video mute later.
        QZ_DEMO_DISPLAY_EnableMute(w0, 1);
        QZ_DISPLAY_SetWindowZOrder(w0, 1);
    }
    std::printf("\r\n **********************");
    return true;
}

// Takes down video first and then audio. The first audio step that fails returns false, which
// skips the remaining steps and ends the menu.
bool close_main() {
    std::printf("QZ_DEMO_DISPLAY_EnableMute! \n");
    // Copied before the teardown so that the audio disconnect still has the input after h() is
    // cleared.
    const QZ_HANDLE input = _hMenuAudInput;
    // The window is muted before its input is removed, so the disconnect happens behind the mute.
    QZ_DEMO_DISPLAY_EnableMute(_hWinhandle[0], 1);
    QZ_DEMO_DISPLAY_DisconnectWindowInput(_hWinhandle[0]);
    QZ_DEMO_ZAPP_DISPLAY_SetWindowConnected(0, 0, 0);
    QZ_DEMO_DISPLAY_SetWindowInputSource(0, 0, 9);
    QZ_DEMO_DISPLAY_CloseWindowHandle(_hWinhandle[0]);
    QZ_DEMO_EXTIN_Close(h());
    // The closed handles are overwritten so that later commands do not pass on stale values.
    _hWinhandle[0] = QZ_INVALID_HANDLE;
    h() = QZ_INVALID_HANDLE;
    const bool stopped = QZ_AUDIO_Stop(_hAudHandle) == QZ_OK;
    // The comma operator prints the message and then yields false as the result.
    if (!stopped) return std::printf("[ERROR]Audio player stop fail.\n"), false;
    if (QZ_AUDIO_DisconnectInput(_hAudHandle, input) != QZ_OK)
        return std::printf("[ERROR]Audio player disconnect fail.\n"), false;
    if (QZ_AUDIO_Close(_hAudHandle) != QZ_OK) return std::printf("[ERROR]Audio player close fail.\n"), false;
    _hAudHandle = QZ_INVALID_HANDLE;
    // The decoder is stopped, disconnected and closed before the audio module is shut down; the
    // output device follows in the same order, close before deinit.
    if (QZ_AUDIO_DeInit() != QZ_OK) return std::printf("[ERROR]Audio player deinit fail.\n"), false;
    if (QZ_AOUT_Close(_hMenuAoutHandle) != QZ_OK) return std::printf("[ERROR]Audio out dev close fail.\n"), false;
    _hMenuAoutHandle = QZ_INVALID_HANDLE;
    if (QZ_AOUT_DeInit() != QZ_OK) return std::printf("[ERROR]Audio out dev deinit fail.\n"), false;
    return true;
}

// Works like open_main but without audio and with a smaller limit of 1920 by 1080. It passes port
// index 0 whatever "setport" chose.
void open_sub(const QZ_DEMO_EXTIN_MenuWords_t& words) {
    _stSubRect = rect_of(words);
    if (!rect_ok(_stSubRect, 1920, 1080)) return;
    std::printf("Extern In is %d\n", static_cast<int>(_eCurType));
    QZ_DEMO_ZAPP_DISPLAY_SetWindowConnected(0, 1, 1);
    _QZ_DEMO_EXTIN_WaitWindowFree(0, 1);
    show_source(1, 0, _stSubRect);
    const QZ_HANDLE w1 = _hWinhandle[1];
    // A null second argument means that the count of differing polls is not wanted.
    _eSignalStatus = _QZ_DEMO_EXTIN_Settle(h(), nullptr);
    if (_eSignalStatus == E_QZ_EXTIN_SIGNAL_STABLE) {
        QZ_DEMO_DISPLAY_ApplyWindowRect(w1, nullptr, &_stSubRect);
        QZ_DISPLAY_SetWindowZOrder(w1, 0);
        QZ_DEMO_DISPLAY_DisableMute(w1, 1);
    } else {
        std::printf("\r\n QZ_DEMO_DISPLAY_EnableMute");
        QZ_DEMO_DISPLAY_EnableMute(w1, 1);
        QZ_DISPLAY_SetWindowZOrder(w1, 1);
    }
    std::printf("\r\n **********************");
}

// Mutes, disconnects and closes the sub window, then closes the input in the current type's slot.
// There is no audio to stop, so it cannot end the menu.
void close_sub() {
    std::printf("QZ_DEMO_DISPLAY_EnableMute! \n");
    QZ_DEMO_DISPLAY_EnableMute(_hWinhandle[1], 1);
    QZ_DEMO_DISPLAY_DisconnectWindowInput(_hWinhandle[1]);
    QZ_DEMO_ZAPP_DISPLAY_SetWindowConnected(0, 1, 0);
    QZ_DEMO_DISPLAY_CloseWindowHandle(_hWinhandle[1]);
    QZ_DEMO_EXTIN_Close(h());
    QZ_DEMO_DISPLAY_SetWindowInputSource(0, 1, 9);
    h() = QZ_INVALID_HANDLE;
    _hWinhandle[1] = QZ_INVALID_HANDLE;
}

// Reads the status once instead of waiting for it to settle, which is why "i" is a constant 0, and
// mutes or unmutes the window to match.
void window_status(QZ_U32 w) {
    // Starting from no signal means that a failed status call leads to the mute branch.
    QZ_U32 status = E_QZ_EXTIN_SIGNAL_NONE;
    QZ_DEMO_EXTIN_GetSignalStatus(h(), &status);
    std::printf("\r\n eSignalStatus = %d ,i = %d", static_cast<int>(status), 0);
    QZ_DISPLAY_Rect_t& rect = w == 0 ? _stMainRect : _stSubRect;
    if (status == E_QZ_EXTIN_SIGNAL_STABLE) {
        std::printf(w == 0 ? "\r\n QZ_DEMO_DISPLAY_DisableMute" : "\r\n QZ_DEMO_DISPLAY_DisableSubMute");
        // A stable signal replaces the rectangle given at opening with a fixed one: 1920 by 1080
        // for the main window, 640 by 480 for the sub window.
        rect = w == 0 ? QZ_DISPLAY_Rect_t{0, 0, 1920, 1080} : QZ_DISPLAY_Rect_t{0, 0, 640, 480};
        QZ_DEMO_DISPLAY_ApplyWindowRect(_hWinhandle[w], nullptr, &rect);
        QZ_DEMO_DISPLAY_DisableMute(_hWinhandle[w], 1);
    } else {
        std::printf(w == 0 ? "\r\n QZ_DEMO_DISPLAY_EnableMute" : "\r\n QZ_DEMO_DISPLAY_EnableSubMute");
        QZ_DEMO_DISPLAY_EnableMute(_hWinhandle[w], 1);
    }
}

// Registers one callback through the handles the menu stores and another through handles it looks
// up again, for both the display and the main window. The main window has to be open for the
// window part.
void register_callbacks() {
    QZ_DISPLAY_CallbackParams_t cb = {0xFFFF, _Display_Callback, 0};
    std::printf("RegisterCB _hExtInDisplayXC0Handle: %d\n", static_cast<int>(disp0()));
    QZ_DISPLAY_RegisterDisplayCallback(disp0(), &cb);
    QZ_HANDLE d = QZ_INVALID_HANDLE;
    QZ_DISPLAY_GetDisplayHandle(0, &d);
    cb = {1, _Display_Callback1, 0};
    QZ_DISPLAY_RegisterDisplayCallback(d, &cb);
    // The window callbacks use bits from the upper half of the mask, while the display callbacks
    // above use the lower half.
    cb = {0xFFFF0000u, _Window_Callback, 0};
    std::printf("RegisterCB _hMainWinhandle: %d\n", static_cast<int>(_hWinhandle[0]));
    QZ_DISPLAY_RegisterWindowCallback(_hWinhandle[0], &cb);
    QZ_HANDLE w = QZ_INVALID_HANDLE;
    QZ_DEMO_DISPLAY_GetWindowhandle(0, disp0(), &w);
    cb = {0x10000, _Window_Callback1, 0};
    std::printf("RegisterCB _hMainWinhandle: %d\n", static_cast<int>(w));
    QZ_DISPLAY_RegisterWindowCallback(w, &cb);
}

// Blocks the menu for about seven seconds: five with VBI output on and two after it has been
// switched off.
void ttx_run() {
    std::printf("EXTIN test TTX VBI \n");
    QZ_U8 config[12] = {};
    // VBI is initialised and the callback registered before output is enabled, so the callback is
    // in place when data starts.
    QZ_DEMO_EXTIN_SetAttr(h(), QZ_EXTIN_SETATTR_VBI_INIT, config);
    QZ_EXTIN_CallbackParams_t cb = {E_QZ_EXTIN_CALLBACK_EVENT_TTX_VBI_DATA, _QZ_DEMO_EXTIN_TTXVBI_Callback, 0};
    QZ_DEMO_EXTIN_RegisterCallback(h(), &cb);
    QZ_DEMO_EXTIN_EnableVBIDataOutput(h(), 1);
    sleep(5);
    std::printf(" test TTX VBI close! \n");
    // Output stops before the callback is removed, the reverse of the start order.
    QZ_DEMO_EXTIN_EnableVBIDataOutput(h(), 0);
    QZ_DEMO_EXTIN_UnRegisterCallback(h(), E_QZ_EXTIN_CALLBACK_EVENT_TTX_VBI_DATA);
    sleep(2);
    std::printf(" test TTX VBI end! \n");
}

// Pairs a source word as typed with the line printed when it is chosen.
struct Source {
    const char* word;
    const char* line;
};
const Source kSources[] = {
    {"vga", "***Set Input Source as VGA ****"},     {"ypbpr", "***Set Input Source as YPBPR ****"},
    {"cvbs", "***Set Input Source as cvbs ****"},   {"hdmi", "***Set Input Source as hdmi ****"},
    {"hdmi2", "***Set Input Source as hdmi2 ****"}, {"hdmi3", "***Set Input Source as hdmi3 ****"},
    {"scart", "***Set Input Source as scart ****"},
};

// One menu line; false when the menu ends.
bool dispatch(const QZ_DEMO_EXTIN_MenuWords_t& words, QZ_DEMO_EXTIN_LineReader_t* reader) {
    const char* cmd = words.aszWord[0];
    // A missing or non-numeric argument reads as 0.
    auto arg = [&](int i) { return std::atoi(words.aszWord[i]); };
    auto is = [&](const char* w) { return std::strcmp(cmd, w) == 0; };
    if (is("init")) {
        QZ_DEMO_EXTIN_Init();
        return true;
    }
    for (const Source& s : kSources) {
        if (!is(s.word)) continue;
        // The same word is resolved here to a type and an index, so "hdmi" and "hdmi2" need no
        // cases of their own. Only the selection changes; nothing is opened.
        _QZ_ModuleTest_EXTIN_GetSourceType(s.word, &_eCurType, &_u32CurIndex);
        std::printf("%s\n", s.line);
        return true;
    }
    if (is("setport")) {
        std::printf("Set HDMI Port!\n0,Port1\n1,Port2\n2.Port3\n");
        char line[QZ_DEMO_EXTIN_MENU_LINE];
        size_t n = 0;
        // The port comes from a second line, taken from the same reader because that line may
        // already be in its buffer. End of input here ends the menu.
        if (!_QZ_DEMO_EXTIN_ReadLine(reader, line, &n)) return false;
        // The number is the index itself, so typing 1 selects what the prompt calls Port2.
        _u32CurIndex = static_cast<QZ_U32>(std::atoi(line));
    } else if (is("RegisterCB")) {
        register_callbacks();
    } else if (is("setosd4k2k")) {
        const QZ_U32 v = static_cast<QZ_U32>(arg(1));
        std::printf("set osd timing: %d\n", arg(1));
        QZ_DEMO_DISPLAY_SetAttr(disp0(), 0, &v);
    } else if (is("openmain")) {
        // Together with "closemain", one of the commands whose own result decides whether the menu
        // continues.
        return open_main(words);
    } else if (is("closemain")) {
        return close_main();
    } else if (is("opensub")) {
        open_sub(words);
    } else if (is("closesub")) {
        close_sub();
    } else if (is("mainstatus")) {
        window_status(0);
    } else if (is("substatus")) {
        window_status(1);
    } else if (is("pcposition")) {
        QZ_DEMO_EXTIN_SetPCPosition(h(), arg(1), arg(2));
        std::printf("pcposition! \n");
    } else if (is("getpcposition")) {
        QZ_S32 x = 0, y = 0;
        QZ_DEMO_EXTIN_GetPCPosition(h(), &x, &y);
        std::printf("getpcposition! (x,y)=(%u,%u) \n", static_cast<unsigned>(x), static_cast<unsigned>(y));
    } else if (is("pcauto")) {
        QZ_DEMO_EXTIN_PCAuto(h());
    } else if (is("setphase")) {
        // Only the middle field takes the argument; it is the one printed as u32GY.
        QZ_EXTIN_ADCPhase_t p = {0, static_cast<QZ_U32>(arg(1)), 0};
        QZ_DEMO_EXTIN_SetADCPhase(h(), &p);
        std::printf("setphaserange! AdcPhase=%u\n", p.u32GY);
    } else if (is("getphase")) {
        QZ_EXTIN_ADCPhase_t p{};
        QZ_DEMO_EXTIN_GetADCPhase(h(), &p);
        std::printf("Getphaserange! u32G_Y_Phase=%u\n", p.u32GY);
    } else if (is("gethandle")) {
        QZ_HANDLE got = 0;
        if (QZ_DEMO_EXTIN_GetHandle(_eCurType, _u32CurIndex, &got) == 1)
            std::printf("hExtInHandle=%x\n", got);
        else
            std::printf("extin get handle error@!\n");
    } else if (is("setclock")) {
        QZ_DEMO_EXTIN_SetADCClock(h(), static_cast<QZ_U32>(arg(1)));
        std::printf("setclock! u32ADCClock=%u\n", static_cast<QZ_U32>(arg(1)));
    } else if (is("getclock")) {
        QZ_U32 clock = 0;
        QZ_DEMO_EXTIN_GetADCClock(h(), &clock);
        std::printf("getclock! u32ADCClock=%u\n", clock);
    } else if (is("getformat")) {
        QZ_EXTIN_VideoFormat_t f{};
        // The size goes in after the structure is zeroed and before the call, as with the other
        // structures that carry a size field.
        f.u16SizeofStructure = sizeof f;
        QZ_DEMO_EXTIN_GetVideoFormat(h(), &f);
        std::printf("\r\n stVidFormat.bInterlace = %d,stVidFormat.u32Height = %d,stVidFormat.u32Width =%d,"
                    "stVidFormat.u32FrameRate =%d) ",
                    f.bInterlace, static_cast<int>(f.u32Height), static_cast<int>(f.u32Width),
                    static_cast<int>(f.u32FrameRate));
        std::printf("\r\n stVidFormat.eTVSystem = %d) ", static_cast<int>(f.eTvSystem));
        std::printf("\r\n stVidFormat.bScartRGB = %d) ", f.bScartRgb);
    } else if (is("setadcgainoffset")) {
        QZ_EXTIN_ADCGainOffset_t g = {100, 100, 100, 100, 100, 100};
        QZ_DEMO_EXTIN_SetADCGainOffset(h(), &g);
        std::printf("setadcgainoffset!\n");
    } else if (is("getadcgainoffset")) {
        QZ_EXTIN_ADCGainOffset_t g{};
        QZ_DEMO_EXTIN_GetADCGainOffset(h(), &g);
        std::printf("runadccalibration BGain=%u,BOffset=%u,GGain=%u,GOffset=%u,RGain=%u,ROffset=%u\n", g.u32BVGain,
                    g.u32BVOffset, g.u32GYGain, g.u32GYOffset, g.u32RUGain, g.u32RUOffset);
        std::printf("getadcgainoffset!\n");
    } else if (is("getinputcaps")) {
        QZ_EXTIN_InputSourceCaps_t c{};
        c.u16SizeofStructure = sizeof c;
        QZ_DEMO_EXTIN_GetInputSourceCaps(_eCurType, &c);
        std::printf("This Input Port number is %u)\n", c.u32InputSourceCount);
    } else if (is("settvusersys")) {
        QZ_DEMO_EXTIN_SetUserTVSystem(h(), 1, E_QZ_EXTIN_TVSYSTEM_NTSC);
        std::printf("settvusersys  QZ_EXTIN_TVSYSTEM_NTSC\n");
    } else if (is("gettvusersys")) {
        // The preset is what gets printed if the call fails without writing a value.
        QZ_U32 sys = E_QZ_EXTIN_TVSYSTEM_NONE;
        QZ_DEMO_EXTIN_GetUserTVSystem(h(), &sys);
        std::printf("gettvusersys  %d\n", static_cast<int>(sys));
    } else if (is("getaviinfoframe")) {
        QZ_EXTIN_AviInfoFrame_t f{};
        QZ_EXTIN_AviPacket_t p{};
        f.u16SizeofStructure = sizeof f;
        p.u16SizeofStructure = sizeof p;
        QZ_DEMO_EXTIN_HdmiGetAviInfoFrameData(h(), &f, &p);
        std::printf("getaviinfoframe ITC=%u\n", f.u32ITC);
    } else if (is("runadccalibration")) {
        QZ_EXTIN_ADCGainOffset_t g{};
        QZ_DEMO_EXTIN_RunAdcCalibration(h(), static_cast<QZ_U32>(arg(1)), &g);
        std::printf("runadccalibration BGain=%x,BOffset=%u,GGain=%x,GOffset=%x,RGain=%x,ROffset=%x\n", g.u32BVGain,
                    g.u32BVOffset, g.u32GYGain, g.u32GYOffset, g.u32RUGain, g.u32RUOffset);
    } else if (is("scartpin8")) {
        QZ_U32 level = 0;
        QZ_DEMO_EXTIN_GetScartPin8Level(h(), &level);
        std::printf("scartpin8  %d\n", static_cast<int>(level));
    } else if (is("getattribute")) {
        QZ_EXTIN_Attr_t a{};
        a.u16SizeofStructure = sizeof a;
        QZ_DEMO_EXTIN_GetAttr(h(), static_cast<QZ_U32>(arg(1)), &a);
        // The attribute number also tells which field of the structure to print. Numbers outside 0
        // to 4 are still queried, but nothing is printed.
        switch (arg(1)) {
            case 0: std::printf("QZ_EXTIN_GetAttr_PhaseRange %d\n ", a.u16PhaseRange); break;
            case 1: std::printf("QZ_EXTIN_GetAttr_GainRange %d\n ", static_cast<int>(a.u32GainRange)); break;
            case 2: std::printf("QZ_EXTIN_GetAttr_OffsetRange %d\n ", static_cast<int>(a.u32OffsetRange)); break;
            case 3: std::printf("QZ_EXTIN_GetAttr_PcMinClock %d\n ", a.u16PcMinClock); break;
            case 4: std::printf("QZ_EXTIN_GetAttr_PcMaxClock %d\n ", a.u16PcMaxClock); break;
            default: break;
        }
    } else if (is("setattribute")) {
        // Passes no parameter block; only the attribute number comes from the line.
        QZ_DEMO_EXTIN_SetAttr(h(), static_cast<QZ_U32>(arg(1)), nullptr);
    } else if (is("ttxvbi")) {
        ttx_run();
    } else if (is("openoffline")) {
        QZ_ModuleTest_EXTIN_OpenOffLineDetect();
    } else if (is("closeoffline")) {
        QZ_ModuleTest_EXTIN_CloseOfflineDetect();
    } else if (is("getoffline")) {
        QZ_ModuleTest_EXTIN_GetOffLineDetectStatus();
    }
    // Reached after each command without a result of its own, and for unknown or empty words too,
    // so a typing error does not end the menu.
    return true;
}

}  // namespace

// Puts the selection and rectangles back to their defaults, makes sure display 0 has a handle and
// then loops over the lines from s32Fd. It returns 0 however the loop ends, and does not close
// windows or inputs that are still open.
int _QZ_DEMO_EXTIN_Menu(int s32Fd) {
    _stMainRect = {0, 0, 0, 0};
    _stSubRect = {0, 0, 0, 0};
    _eCurType = E_QZ_EXTIN_INPUTSOURCE_YPBPR;
    _u32CurIndex = 0;
    QZ_DISPLAY_InitParams_t init = {2};
    QZ_DEMO_DISPLAY_Init(&init);
    // As with the inputs, an existing display handle is reused, and the display is opened only
    // when there is none.
    if (QZ_DEMO_DISPLAY_GetDisplayHandle(0, &disp0()) != 1) QZ_DEMO_DISPLAY_Open(0, &disp0());
    QZ_DEMO_EXTIN_LineReader_t reader;
    _QZ_DEMO_EXTIN_ReaderInit(&reader, s32Fd);
    // Zeroed so that the first prompt, which shows the previous command, prints an empty string.
    QZ_DEMO_EXTIN_MenuWords_t words{};
    char line[QZ_DEMO_EXTIN_MENU_LINE];
    for (;;) {
        std::printf("Command: %s\n", words.aszWord[0]);
        // The prompt has no later flush before the blocking read, so without this it could stay in
        // the buffer when stdout is a pipe or a file.
        std::fflush(stdout);
        size_t n = 0;
        if (!_QZ_DEMO_EXTIN_ReadLine(&reader, line, &n)) break;
        _QZ_DEMO_EXTIN_SplitLine(line, n, &words);
        for (int i = 0; i < QZ_DEMO_EXTIN_MENU_WORDS; ++i)
            std::printf(i < QZ_DEMO_EXTIN_MENU_WORDS - 1 ? "<%s>" : "<%s>\n", words.aszWord[i]);
        if (!dispatch(words, &reader)) break;
    }
    std::fflush(stdout);
    return 0;
}

// Runs the menu on standard input; other callers can pass any readable descriptor to the function
// above.
int DEMO_EXTIN_main(void) { return _QZ_DEMO_EXTIN_Menu(STDIN_FILENO); }
