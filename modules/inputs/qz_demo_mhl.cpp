// MHL flows (init, start and resume of the MHL source in a window, the watch thread, the
// automatic switch), the RCP key callbacks and the console commands over one-slot tables.
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/qz_demo_handle_family.h"
#include "display/qz_demo_display.h"
#include "inputs/qz_demo_answer.h"
#include "inputs/qz_demo_extin.h"
#include "inputs/qz_demo_extin_menu.h"
#include "inputs/qz_demo_extin_script.h"
#include "inputs/qz_demo_mhl.h"

namespace blk = qz_demo_blocks;

// Shows an MHL source in a display window and drives the MHL API from a menu and from console
// commands. Init brings up inputs, display and MHL; Start then opens an input, connects it to a
// window and starts a thread that mutes or shows the window as the signal changes, and Resume
// takes all that down again. Exit flags in bWatchMhlSignalExit tie the console side to the
// threads. The flows work on _hMhlHandle, whereas the QZ_DEMO_SCRIPT commands use their own open,
// get and dup tables, so the two sets of handles are independent.
QZ_HANDLE _hMhlHandle = QZ_INVALID_HANDLE;
// Indexed by display, and the array below by window. Init fills slot 0 of both; the flows refuse
// an index above 1.
QZ_HANDLE _hMhlDisplayHandle[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
QZ_HANDLE _hMhlWinhandle[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
// Indexed by source type, 0 to 5, not by port. hdmi, hdmi2 and hdmi3 are all type 2 and so share
// one slot.
QZ_HANDLE _hExtinMhlHandle[6] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE,
                                 QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
// Start writes this before it creates the watch thread, which applies it again when the signal
// comes back.
QZ_DISPLAY_Rect_t _stMhlMainRect;
// Atomic because the console side sets it while the watch thread polls it; 1 asks that window's
// thread to end.
std::atomic<QZ_U8> bWatchMhlSignalExit[2];
// Set once every step of Init has passed; the menu uses it to refuse a second init.
QZ_U8 _u8MhlInited = 0;

QZ_U8 _u8MhlDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
// This table and the next two keep handles apart by how they were obtained: opened, fetched or
// duplicated. Each has one slot, so 0 is the one usable index.
QZ_HANDLE _hMHLOpen[1] = {QZ_INVALID_HANDLE};
QZ_HANDLE _hMHLGet[1] = {QZ_INVALID_HANDLE};
QZ_HANDLE _hMHLDup[1] = {QZ_INVALID_HANDLE};
QZ_U32 _u32MHLGetCnt = 0;
QZ_U32 _u32MHLDupCnt = 0;
// Longest wait for the Cbus in the automatic switch, in milliseconds; at 10 ms a poll that makes
// 1000 polls.
QZ_U32 _u32MhlCbusWaitMs = 10000;

namespace {

const char kTag[] = "qz_demo_mhl";
// Stays all zero until VariableInit fills it, so that has to run before the RegisterCallback
// command.
QZ_MHL_CallbackParams_t stCallbackParams;

// Start-up data for one watch thread. It lives on the heap because start_watch can return before
// the thread has read it.
typedef struct {
    QZ_U8 u8WindowIndex;
    QZ_U32 eSourceType;
} WatchArgs;
pthread_t pthrWatchMhlSignal[2];
bool _bWatchRunning[2] = {false, false};  // console thread only

// Null means the key is not supported; both RCP callbacks derive their return value from that.
const char* key_name(QZ_U32 k) {
    switch (k) {
    case 0: return "RCP_KEYID_SELECT";
    case 1: return "RCP_KEYID_UP";
    case 2: return "RCP_KEYID_DOWN";
    default: return nullptr;
    }
}

QZ_MHL_OpenParams_t open_record() {
    QZ_MHL_OpenParams_t p;
    std::memset(&p, 0, sizeof p);
    // Set after the memset, which would clear it again.
    p.u16SizeofStructure = sizeof p;
    return p;
}

void* watch(void* arg) {
    // The thread owns the record it is given: it copies the content and frees it at once, so
    // nothing has to be freed on the way out.
    const WatchArgs a = *static_cast<WatchArgs*>(arg);
    delete static_cast<WatchArgs*>(arg);
    // Waits up to 100 times 10 ms, about one second, before the first poll. The exit flag is
    // tested on each round, so a stop during this time is not held up for the full second.
    for (int i = 0; i < 100 && bWatchMhlSignalExit[a.u8WindowIndex] == 0; ++i) usleep(10000);
    // Starts from 1, the muted state, so a source without signal causes no action and the first
    // change that counts is a signal arriving.
    QZ_U32 last = 1, changes = 0;
    const QZ_HANDLE win = _hMhlWinhandle[a.u8WindowIndex];
    while (bWatchMhlSignalExit[a.u8WindowIndex] == 0) {
        usleep(30000);
        // Preset to 1, so a sample counts as no signal if the call leaves the variable alone.
        QZ_U32 status = 1;
        QZ_DEMO_EXTIN_GetSignalStatus(_hExtinMhlHandle[a.eSourceType], &status);
        if (status == last) continue;
        // Acts on the third differing sample, so a short glitch does not make the window flicker.
        // With last at 1, samples 0, 0, 0 act on the third. A sample equal to last leaves the
        // counter as it is, so 0, 1, 0, 0 acts on the fourth.
        if (++changes <= 2) continue;
        if (status == 0) {
            std::printf("\r\n QZ_DEMO_DISPLAY_DisableMute");
            // The rectangle is applied while the window is still muted, so the picture appears in
            // its final place.
            QZ_DEMO_DISPLAY_ApplyWindowRect(win, nullptr, &_stMhlMainRect);
            QZ_DEMO_DISPLAY_DisableMute(win, 1);
            QZ_DISPLAY_SetWindowZOrder(win, 0);
        } else {
            std::printf("\r\n QZ_DEMO_DISPLAY_EnableMute");
            QZ_DEMO_DISPLAY_EnableMute(win, 1);
            QZ_DISPLAY_SetWindowZOrder(win, 1);
        }
        std::printf("\r\n **********************");
        // The count restarts, so the next switch again needs three differing samples, now measured
        // against the new status.
        changes = 0;
        last = status;
    }
    return nullptr;
}

// Creates the watch thread for one window. The callers must make sure none is running there,
// because the thread id and the exit flag of that window are overwritten.
bool start_watch(QZ_U8 win, QZ_U32 type) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 1048576);
    // Must come before the thread is created: a 1 left by an earlier stop_watch would end the new
    // thread at once.
    bWatchMhlSignalExit[win] = 0;
    auto* a = new WatchArgs{win, type};
    const int e = pthread_create(&pthrWatchMhlSignal[win], &attr, watch, a);
    // The attributes matter during creation only, so they can go whether or not it succeeded.
    pthread_attr_destroy(&attr);
    if (e != 0) {
        // No thread ran, so nobody else frees the record.
        delete a;
        std::printf("[WATCH] Error[%s:%d]: Unexpected error, init memory manage thread error \n",
                    "CreatMhlThreadWatchSignal", __LINE__);
        return false;
    }
    // From here on Start refuses this window until stop_watch has joined the thread.
    _bWatchRunning[win] = true;
    return true;
}

// Asks the thread to end and waits until it has. The thread sees the flag after its current sleep,
// at most 30 ms plus the work of that round. After the return nothing in the thread touches the
// window or the input handle any more.
void stop_watch(QZ_U8 win) {
    bWatchMhlSignalExit[win] = 1;
    if (!_bWatchRunning[win]) return;  // never started: nothing to join
    if (pthread_join(pthrWatchMhlSignal[win], nullptr) != 0)
        std::printf("[WATCH] Error[%s:%d]: Unexpected error,  pthread_join error\n", "DestroyMhlThreadWatchSignal",
                    __LINE__);
    _bWatchRunning[win] = false;
}

// Built on the first call and then reused. It is given the addresses of the handle arrays, the
// counters and the debug level, with a slot count of 1.
const qz_demo_family::Tables& tables() {
    static const qz_demo_family::Tables t{kTag,     &_u8MhlDemoDbgLevel, 1,       _hMHLOpen,    _hMHLGet,
                                          _hMHLDup, nullptr,             &_u32MHLGetCnt, &_u32MHLDupCnt};
    return t;
}

}  // namespace

// ---------------------------------------------------------------- callbacks and names
QZ_U32 CRcpBus(QZ_U32, QZ_U32 u32KeyId) {
    std::printf("Receive RCP Key 0x%x from source.\r\n", u32KeyId);
    if (const char* n = key_name(u32KeyId)) {
        std::printf("%s\n", n);
        return 0;
    }
    std::printf("Key ID is not supported\r\n");
    return 1;
}

// The callback for the console commands, with the same answers as CRcpBus but printed through the
// demo's debug level.
QZ_U32 QZ_DEMO_MHL_RcpKeyCallback(QZ_U32, QZ_U32 u32KeyId) {
    // The longest text, with an eight-digit key, takes 41 characters and the terminator, so 64
    // bytes are enough.
    char text[64];
    std::snprintf(text, sizeof text, "Receive RCP Key 0x%x from source.\r\n", u32KeyId);
    blk::info_text(_u8MhlDemoDbgLevel, __FUNCTION__, __LINE__, text);
    const char* n = key_name(u32KeyId);
    std::snprintf(text, sizeof text, "%s\n", n ? n : "Key ID is not supported\r");
    blk::info_text(_u8MhlDemoDbgLevel, __FUNCTION__, __LINE__, text);
    return n ? 0 : 1;
}

// Names must match exactly, including case. The three hdmi names give the same type with index 0,
// 1 and 2. A null or unknown name returns 0 and leaves both outputs as they were.
QZ_U32 _QZ_ModuleTest_MHL_GetSourceType(const char* pName, QZ_U32* peType, QZ_U32* pu32Index) {
    static const struct {
        const char* name;
        QZ_U32 type, index;
    } kNames[] = {{"vga", 1, 0},  {"ypbpr", 0, 0}, {"cvbs", 3, 0},  {"hdmi", 2, 0},
                  {"hdmi2", 2, 1}, {"hdmi3", 2, 2}, {"scart", 5, 0}};
    for (const auto& n : kNames)
        if (pName && std::strcmp(pName, n.name) == 0) {
            *peType = n.type;
            *pu32Index = n.index;
            return 1;
        }
    std::printf("***Set Input Source error! ****\n");
    return 0;
}

// ---------------------------------------------------------------- flows
QZ_S32 QZ_DEMO_MHL_InstallEnv(QZ_HANDLE* phMhl) {
    // Any failing step turns this to 3, while the later steps still run and print their own
    // message.
    QZ_S32 r = 0;
    QZ_MHL_InitParams_t init;
    std::memset(&init, 0, sizeof init);
    init.u16SizeofStructure = sizeof init;
    if (QZ_MHL_Init(&init) == 3) {
        std::printf("MHL module init failed!\n");
        r = 3;
    }
    QZ_MHL_OpenParams_t open = open_record();
    if (QZ_MHL_Open(&open, phMhl) != QZ_OK) {
        std::printf("MHL module open failed!\n");
        r = 3;
    }
    QZ_MHL_CallbackParams_t cb = {CRcpBus, 0};
    if (QZ_MHL_RegisterCallback(*phMhl, &cb) != QZ_OK) {
        std::printf("register callback failed\n");
        r = 3;
    }
    return r;
}

QZ_S32 QZ_DEMO_MHL_UninstallEnv(QZ_HANDLE hMhl) {
    if (QZ_MHL_Close(hMhl) != QZ_OK) {
        std::printf("MHL close Failed!!\n");
        return 3;
    }
    return 0;
}

// Brings the parts up in the order inputs, display, MHL, for display 0 and window 0.
QZ_U32 QZ_DEMO_MHL_Init(void) {
    QZ_U32 r = QZ_DEMO_EXTIN_Init();
    if (r != 1) return r;
    // Mind the two conventions: the display install reports success as 0, while the input calls
    // report it as 1.
    QZ_U32 d = QZ_DEMO_DISPLAY_InstallEnv(0, 0, &_hMhlDisplayHandle[0], &_hMhlWinhandle[0]);
    if (d != 0) {
        QZ_DEMO_EXTIN_DeInit();
        std::printf("af QZ_DEMO_DISPLAY_InstallEnv!eRet=%d\n", static_cast<int>(d));
        return 0;
    }
    if (QZ_DEMO_MHL_InstallEnv(&_hMhlHandle) != 0) {
        QZ_DEMO_EXTIN_DeInit();
        return 0;
    }
    // Set last, so a failed attempt does not block another init.
    _u8MhlInited = 1;
    std::printf("Module init success!\n");
    return 1;
}

QZ_U32 QZ_DEMO_MHL_DeInit(QZ_U8 u8DispIndex, QZ_U8 u8WinIndex) {
    // Both numbers index two-element arrays below, so they are checked before anything is taken
    // down.
    if (u8DispIndex > 1 || u8WinIndex > 1) {
        std::printf("display %u and window %u: only 0 and 1 are there\n", u8DispIndex, u8WinIndex);
        return 0;
    }
    // A failure ends the sequence at that step, so the display and MHL are released only once the
    // inputs have gone down.
    QZ_U32 r = QZ_DEMO_EXTIN_DeInit();
    if (r != 1) return r;
    QZ_DEMO_DISPLAY_SetWindowZOrder(_hMhlWinhandle[u8WinIndex], 1);
    QZ_U32 d = QZ_DEMO_DISPLAY_UninstallEnv(_hMhlDisplayHandle[u8DispIndex], _hMhlWinhandle[u8WinIndex]);
    if (d != 0) {
        std::printf("af QZ_DEMO_DISPLAY_UninstallEnv!eRet=%d\n", static_cast<int>(d));
        return 0;
    }
    QZ_S32 m = QZ_DEMO_MHL_UninstallEnv(_hMhlHandle);
    if (m != 0) {
        std::printf("af QZ_DEMO_MHL_UninstallEnv!eRet=%d\n", static_cast<int>(m));
        return 0;
    }
    return 1;
}

// Opens the named input and shows it in a window at the given rectangle. The display argument is
// ignored; the window is the one Init stored in that slot.
QZ_U32 QZ_DEMO_MHL_Start(const char* pSource, QZ_U8, QZ_U8 u8WinIndex, QZ_U16 x, QZ_U16 y, QZ_U16 w, QZ_U16 h) {
    if (u8WinIndex > 1) {
        std::printf("window %u: only 0 and 1 are there\n", u8WinIndex);
        return 0;
    }
    // A running watch thread marks the window as taken. Call Resume first to show another source
    // there.
    if (_bWatchRunning[u8WinIndex]) {
        std::printf("window %u shows a source already\n", u8WinIndex);
        return 0;
    }
    // 6 lies just past the handle slots; a successful lookup replaces it before it is used as an
    // index.
    QZ_U32 type = 6, index = 0;
    if (!_QZ_ModuleTest_MHL_GetSourceType(pSource, &type, &index)) {
        std::printf("error at _QZ_ModuleTest_EXTIN_GetSourceType!\n");
        return 0;
    }
    if (QZ_DEMO_EXTIN_Open(type, index, &_hExtinMhlHandle[type]) != 1) {
        std::printf("af QZ_DEMO_EXTIN_Open!\n");
        return 0;
    }
    // MHL is pointed at the opened input before that input is connected to the window.
    if (QZ_DEMO_MHL_SourceChange(_hMhlHandle, _hExtinMhlHandle[type]) != 1) {
        std::printf("af QZ_DEMO_MHL_SourceChange!\n");
        return 0;
    }
    const QZ_HANDLE win = _hMhlWinhandle[u8WinIndex];
    // On a failed connect the input is closed and its slot set to invalid, so no stale handle
    // stays in the table.
    if (QZ_DEMO_DISPLAY_ConnectWindowInput(_hExtinMhlHandle[type], win) != 1) {
        QZ_DEMO_DISPLAY_DisconnectWindowInput(win);
        QZ_DEMO_EXTIN_Close(_hExtinMhlHandle[type]);
        _hExtinMhlHandle[type] = QZ_INVALID_HANDLE;
        std::printf("af QZ_DEMO_DISPLAY_ConnectWindowInput!eRet=%d\n", 3);
        return 0;
    }
    // Stored before start_watch, because the new thread reads it when the signal arrives.
    _stMhlMainRect = {x, y, w, h};
    QZ_DEMO_DISPLAY_ApplyWindowRect(win, nullptr, &_stMhlMainRect);
    QZ_DEMO_DISPLAY_EnableWindow(win);
    // By now the window is connected and enabled, so a 0 from here means that the watch thread
    // could not be created.
    return start_watch(u8WinIndex, type) ? 1 : 0;
}

// Takes a source off its window; despite the name it does not start anything. The name selects the
// slot by type, so "hdmi" also closes an input that was started as hdmi2.
QZ_U32 QZ_DEMO_MHL_Resume(const char* pSource, QZ_U8, QZ_U8 u8WinIndex) {
    if (u8WinIndex > 1) {
        std::printf("window %u: only 0 and 1 are there\n", u8WinIndex);
        return 0;
    }
    QZ_U32 type = 6, index = 0;
    if (!_QZ_ModuleTest_MHL_GetSourceType(pSource, &type, &index)) {
        std::printf("error at _QZ_ModuleTest_EXTIN_GetSourceType!\n");
        return 0;
    }
    // Has to come first: the thread polls the input handle about every 30 ms and must be gone
    // before that handle is closed.
    stop_watch(u8WinIndex);
    const QZ_HANDLE win = _hMhlWinhandle[u8WinIndex];
    // Muted before the input is disconnected, so the disconnect happens out of sight.
    QZ_DEMO_DISPLAY_EnableMute(win, 1);
    QZ_DEMO_DISPLAY_DisconnectWindowInput(win);
    QZ_DEMO_EXTIN_Close(_hExtinMhlHandle[type]);
    _hExtinMhlHandle[type] = QZ_INVALID_HANDLE;
    return 1;
}

// Turns the API result into the 1 or 0 that Start tests.
QZ_U32 QZ_DEMO_MHL_SourceChange(QZ_HANDLE hMhl, QZ_HANDLE hExtin) {
    if (QZ_MHL_SourceChange(hMhl, hExtin) == QZ_OK) {
        std::printf("QZ_MHL_SourceChange Success!!\n");
        return 1;
    }
    std::printf("QZ_MHL_SourceChange Failed!\n");
    return 0;
}

namespace {
// Prints one of two texts for an API result and returns 1 or 0.
QZ_U32 single(QZ_RESULT r, const char* ok, const char* bad) {
    std::printf("%s\n", r == QZ_OK ? ok : bad);
    return r == QZ_OK ? 1 : 0;
}
}  // namespace

// The API result is itself the answer here, so 0 covers both a missing link and a call that
// failed.
QZ_U32 QZ_DEMO_MHL_GetCable(void) {
    return single(QZ_MHL_GetCableDetectStatus(_hMhlHandle), "MHL Cable is Link!!", "MHL Cable is not Link!!!");
}
QZ_U32 QZ_DEMO_MHL_GetCbus(void) {
    return single(QZ_MHL_GetCbusStatus(_hMhlHandle), "MHL Cbus is OK!!", "MHL Cbus is not OK!!!");
}
// The value goes to the API unchecked, so the caller must pass one that QZ_MHL_SetVbusControl
// knows.
QZ_U32 QZ_DEMO_MHL_SetVbus(QZ_U32 u32Vbus) {
    return single(QZ_MHL_SetVbusControl(_hMhlHandle, u32Vbus), "MHL SetVbus is OK!!", "MHL SetVbus is not OK!!!");
}
QZ_U32 QZ_DEMO_MHL_IRKeyProcess(QZ_U32 u32Key) {
    return single(QZ_MHL_IRKeyProcess(_hMhlHandle, u32Key), "MHL SendIR Success!!", "MHL SendIR Failed!");
}

namespace {

// Where a flow's answers come from: one line each, false when there is none.
using AnswerLine = bool (*)(char* line, size_t size, void* from);

bool console_answer(char* line, size_t size, void*) { return QZ_DEMO_ReadAnswerLine(line, size); }

// The next line of a menu's input, without its line end.
bool menu_answer(char* line, size_t size, void* from) {
    // Read into a full-size line first and copied at the end, so a smaller target buffer gets a
    // cut but terminated text.
    char l[QZ_DEMO_EXTIN_MENU_LINE];
    size_t n = 0;
    if (!_QZ_DEMO_EXTIN_ReadLine(static_cast<QZ_DEMO_EXTIN_LineReader_t*>(from), l, &n)) return false;
    while (n > 0 && (l[n - 1] == '\n' || l[n - 1] == '\r')) l[--n] = '\0';
    std::snprintf(line, size, "%s", l);
    return true;
}

// A number answer; prints why there is none.
bool ask_number(AnswerLine ask, void* from, long* value) {
    // Reads through whichever source the flow was given, so the same question works for the
    // console and for the menu.
    char line[QZ_DEMO_EXTIN_MENU_LINE];
    if (!ask(line, sizeof line, from)) {
        std::printf("no answer\n");
        return false;
    }
    if (!QZ_DEMO_AnswerNumber(line, value)) {
        std::printf("not a number\n");
        return false;
    }
    return true;
}

// Asks for the on/off choice and the port, sets the switch, waits for the Cbus if the switch is
// on, then moves window 0 to the chosen port. Both answers are collected before any setting is
// changed, so a missing one leaves everything as it was.
QZ_U32 auto_switch(AnswerLine ask, void* from) {
    char port[QZ_DEMO_EXTIN_MENU_LINE];
    std::printf("Open Auto Switch Fuction? Input 1 to open or 0 to close !\n");
    long on = 0;
    if (!ask_number(ask, from, &on)) return 0;
    std::printf("Please input which HDMI is for MHL port!\n");
    if (!ask(port, sizeof port, from) || port[0] == '\0') {
        std::printf("no answer\n");
        return 0;
    }
    // Cuts the name to 11 characters. The longest known name has five, so valid ones are not
    // affected.
    port[11] = '\0';
    if (QZ_MHL_SetAutoSwitch(_hMhlHandle, static_cast<QZ_U8>(on)) != QZ_OK)
        std::printf("Set Auto Switch Function Failed!\n");
    // QZ_OK means the switch is on. When it is off, the Cbus wait is skipped and the port is
    // changed directly.
    if (QZ_MHL_GetAutoSwitch(_hMhlHandle) == QZ_OK) {
        QZ_U32 waited = 0;
        while (QZ_MHL_GetCbusStatus(_hMhlHandle) != QZ_OK) {
            // Counts the sleeps, not the clock: with the limit at 10000 it gives up after 1000
            // sleeps of 10 ms, and the current source is left running.
            if (waited >= _u32MhlCbusWaitMs) {
                std::printf("MHL Cbus is not OK!!!\n");
                return 0;
            }
            usleep(10000);
            waited += 10;
        }
    }
    // Start refuses a window that has a watch thread, so the old source must come off first.
    // "hdmi" fits any HDMI port because they share a slot.
    if (QZ_DEMO_MHL_Resume("hdmi", 0, 0) != 1) return 0;
    return QZ_DEMO_MHL_Start(port, 0, 0, 0, 0, 1920, 1080) == 1 ? 1 : 0;
}

}  // namespace

QZ_U32 QZ_DEMO_MHL_AutoSwitch(void) { return auto_switch(console_answer, nullptr); }

// ---------------------------------------------------------------- stand-alone menu
int _QZ_DEMO_MHL_Menu(int s32Fd) {
    QZ_DEMO_EXTIN_LineReader_t reader;
    _QZ_DEMO_EXTIN_ReaderInit(&reader, s32Fd);
    static QZ_DEMO_EXTIN_MenuWords_t words;
    char prev[QZ_DEMO_EXTIN_MENU_LINE] = "";
    while (_QZ_DEMO_EXTIN_MenuLine(&reader, &words, prev)) {
        std::printf("enter input source!\n");
        const char* w = words.aszWord[0];
        // Compares the whole first word, so an unknown or shortened command does nothing and the
        // next line is read.
        auto is = [&](const char* s) { return std::strcmp(w, s) == 0; };
        if (is("init")) {
            if (_u8MhlInited) {
                std::printf("MHL module has inited!\n");
                return 0;
            }
            std::printf("Enter Module Init!\n");
            if (QZ_DEMO_MHL_Init() != 1) {
                std::printf("Module Init is Failed!\n");
                return 0;
            }
        } else if (is("autoswitch")) {
            // The answers come through the menu's own reader, because the lines after the command
            // arrive on the same descriptor as the command.
            auto_switch(menu_answer, &reader);
        } else if (is("sendir")) {
            std::printf("Input IRKey!\n");
            long key = 0;
            // A missing or unreadable number drops the command and goes back to the menu; nothing
            // is sent.
            if (!ask_number(menu_answer, &reader, &key)) continue;
            std::printf("IR sending........\n");
            QZ_DEMO_MHL_IRKeyProcess(static_cast<QZ_U32>(key));
        } else if (is("setvbus")) {
            std::printf("input vbus!\n");
            long vbus = 0;
            if (!ask_number(menu_answer, &reader, &vbus)) continue;
            QZ_DEMO_MHL_SetVbus(static_cast<QZ_U32>(vbus));
        } else if (is("getcable")) {
            QZ_DEMO_MHL_GetCable();
        } else if (is("getcbus")) {
            QZ_DEMO_MHL_GetCbus();
        } else if (is("main")) {
            QZ_U16 v[4];
            // Words 1 to 4 are x, y, width and height. Text without digits becomes 0, which the
            // check below refuses for width and height.
            for (int i = 0; i < 4; ++i) v[i] = static_cast<QZ_U16>(std::strtol(words.aszWord[i + 1], nullptr, 10));
            const unsigned x = v[0], y = v[1], width = v[2], height = v[3];
            std::printf("main win rect (%d,%d,%d,%d)\n", x, y, width, height);
            // The rectangle must lie inside 1920 by 1080. x 960 with width 960 ends at 1920 and
            // passes; x 961 with the same width ends at 1921 and is dropped without a further
            // message.
            if (width < 1 || width > 1920 || height < 1 || height > 1080 || x > 1919 || y > 1079 || x + width > 1920 ||
                y + height > 1080)
                continue;
            QZ_DEMO_MHL_Start("hdmi", 0, 0, v[0], v[1], v[2], v[3]);
        } else if (is("closemain")) {
            std::printf("QZ_DEMO_DISPLAY_EnableMute! \n");
            QZ_DEMO_MHL_Resume("hdmi", 0, 0);
        } else if (is("quit")) {
            std::printf("quit MHL demo!!!!!\n");
            QZ_DEMO_MHL_DeInit(0, 0);
            return 1;
        }
    }
    return 0;
}

// Runs the menu on standard input.
int DEMO_MHL_main(void) { return _QZ_DEMO_MHL_Menu(STDIN_FILENO); }

// ---------------------------------------------------------------- console commands
void QZ_DEMO_SCRIPT_MHL_VariableInit(void) {
    tables().reset();
    stCallbackParams = {QZ_DEMO_MHL_RcpKeyCallback, 0};
}

// Makes the enclosing command return 0 when the index has no slot. It is a macro so that the
// return leaves the command itself and __FUNCTION__ and __LINE__ name that command.
#define MHL_SLOT(index)                                                   \
    do {                                                                  \
        if (!tables().slot_ok((index), __FUNCTION__, __LINE__)) return 0; \
    } while (0)

QZ_U32 QZ_DEMO_SCRIPT_MHL_Init(void) {
    QZ_MHL_InitParams_t stInitParams;
    std::memset(&stInitParams, 0, sizeof stInitParams);
    stInitParams.u16SizeofStructure = sizeof stInitParams;
    // judge receives the call as text and its result. The text is a plain string, so it has to be
    // changed by hand along with the call.
    return tables().judge(__FUNCTION__, __LINE__, "QZ_MHL_Init(&stInitParams)", QZ_MHL_Init(&stInitParams));
}

QZ_U32 QZ_DEMO_SCRIPT_MHL_DeInit(void) {
    return tables().judge(__FUNCTION__, __LINE__, "QZ_MHL_DeInit()", QZ_MHL_DeInit());
}

QZ_U32 QZ_DEMO_SCRIPT_MHL_Open(QZ_U32 u32Index) {
    MHL_SLOT(u32Index);
    QZ_MHL_OpenParams_t stOpenParam = open_record();
    // Slot 0 is written out because the check above lets no other index through a one-slot table.
    return tables().judge(__FUNCTION__, __LINE__, "QZ_MHL_Open(&stOpenParam, &_hMHLOpen[0])",
                          QZ_MHL_Open(&stOpenParam, &_hMHLOpen[0]));
}

QZ_U32 QZ_DEMO_SCRIPT_MHL_Close(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType) {
    MHL_SLOT(u32Index);
    return tables().close(__FUNCTION__, __LINE__, u32Index, eType, {false, qz_demo_family::InvalidClose::Warning},
                          QZ_MHL_Close);
}

QZ_U32 QZ_DEMO_SCRIPT_MHL_GetHandle(QZ_U32 u32Index) {
    MHL_SLOT(u32Index);
    // The call is passed as a lambda, not as a result, because take supplies the pointer that
    // receives the handle.
    return tables().take(
        __FUNCTION__, __LINE__, &_hMHLGet[u32Index], &_u32MHLGetCnt,
        [&](QZ_HANDLE* out) { return QZ_MHL_GetHandle(u32Index, out); },
        "QZ_MHL_GetHandle(u32Index, &_hMHLGet[u32Index])", true);
}

QZ_U32 QZ_DEMO_SCRIPT_MHL_DupHandle(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 bStrongRef) {
    MHL_SLOT(u32Index);
    // Picks the handle to copy by slot and by handle type. The copy goes to the dup table, so the
    // handle it was made from stays where it is.
    const QZ_HANDLE hMhl = tables().chosen(u32Index, eType, __FUNCTION__, __LINE__);
    return tables().take(
        __FUNCTION__, __LINE__, &_hMHLDup[u32Index], &_u32MHLDupCnt,
        [&](QZ_HANDLE* out) { return QZ_MHL_DupHandle(hMhl, bStrongRef, out); },
        "QZ_MHL_DupHandle(hMhl, bStrongRef, &_hMHLDup[u32Index])", true);
}

// Checks the slot and declares hMhl for the rest of the command. It expands to more than one
// statement and relies on parameters named u32Index and eType, so use it once, at the top of a
// function body.
#define MHL_HANDLE()                                                          \
    MHL_SLOT(u32Index);                                                       \
    const QZ_HANDLE hMhl = tables().chosen(u32Index, eType, __FUNCTION__, __LINE__)

// The second argument is ignored; the callback is the one VariableInit stored.
QZ_U32 QZ_DEMO_SCRIPT_MHL_RegisterCallback(QZ_U32 u32Index, QZ_U32, QZ_DEMO_SCRIPT_HandleType_e eType) {
    MHL_HANDLE();
    return tables().judge(__FUNCTION__, __LINE__, "QZ_MHL_RegisterCallback(hMhl, &stCallbackParams)",
                          QZ_MHL_RegisterCallback(hMhl, &stCallbackParams));
}

QZ_U32 QZ_DEMO_SCRIPT_MHL_SourceChange(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_EXTIN_INPUTSOURCE_TYPE_e eSrc,
                                       QZ_U32 u32SrcIndex, QZ_DEMO_SCRIPT_HandleType_e eExtinType,
                                       QZ_DEMO_SCRIPT_ParamFromType_e) {
    MHL_HANDLE();
    // The cast to unsigned also catches negative values, so one comparison covers both ends of 0
    // to 5.
    if (static_cast<QZ_U32>(eSrc) >= 6) {
        char text[64];
        std::snprintf(text, sizeof text, "please check input src type:%d\n", static_cast<int>(eSrc));
        blk::info_text(_u8MhlDemoDbgLevel, __FUNCTION__, __LINE__, text);
        blk::err_text(_u8MhlDemoDbgLevel, __FUNCTION__, __LINE__, kTag);
        return 0;
    }
    QZ_HANDLE hExtin = QZ_INVALID_HANDLE;
    // Both the return value and the handle are tested, so an invalid handle does not reach the
    // source change even if the lookup reported success.
    if (QZ_DEMO_SCRIPT_EXTIN_GetHandleEx(eSrc, u32SrcIndex, eExtinType, &hExtin) == 0 || hExtin == QZ_INVALID_HANDLE) {
        blk::err_text(_u8MhlDemoDbgLevel, __FUNCTION__, __LINE__, kTag);
        return 0;
    }
    return tables().judge(__FUNCTION__, __LINE__, "QZ_MHL_SourceChange(hMhl, hExtin)", QZ_MHL_SourceChange(hMhl, hExtin));
}

QZ_U32 QZ_DEMO_SCRIPT_MHL_IRKeyProcess(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U32 u32IRKeyCode,
                                       QZ_DEMO_SCRIPT_ParamFromType_e) {
    MHL_HANDLE();
    return tables().judge(__FUNCTION__, __LINE__, "QZ_MHL_IRKeyProcess(hMhl, u32IRKeyCode)",
                          QZ_MHL_IRKeyProcess(hMhl, u32IRKeyCode));
}

QZ_U32 QZ_DEMO_SCRIPT_MHL_PowerDown(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType) {
    MHL_HANDLE();
    return tables().judge(__FUNCTION__, __LINE__, "QZ_MHL_PowerDown(hMhl)", QZ_MHL_PowerDown(hMhl));
}

QZ_U32 QZ_DEMO_SCRIPT_MHL_GetSourceDevCap(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 u8DevCapIdx,
                                          QZ_DEMO_SCRIPT_ParamFromType_e) {
    MHL_HANDLE();
    // Receives the capability byte for the call; the command reports whether the read worked and
    // does not print the byte.
    QZ_U8 u8DevCapData = 0;
    return tables().judge(__FUNCTION__, __LINE__, "QZ_MHL_GetSourceDevCap(hMhl, u8DevCapIdx, &u8DevCapData)",
                          QZ_MHL_GetSourceDevCap(hMhl, u8DevCapIdx, &u8DevCapData));
}

QZ_U32 QZ_DEMO_SCRIPT_MHL_GetCableDetectStatus(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType) {
    MHL_HANDLE();
    return tables().judge(__FUNCTION__, __LINE__, "QZ_MHL_GetCableDetectStatus(hMhl)", QZ_MHL_GetCableDetectStatus(hMhl));
}

QZ_U32 QZ_DEMO_SCRIPT_MHL_GetCbusStatus(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_S32 s32Retries) {
    MHL_HANDLE();
    // Zero or a negative count means one check with the usual verdict.
    if (s32Retries <= 0)
        return tables().judge(__FUNCTION__, __LINE__, "QZ_MHL_GetCbusStatus(hMhl)", QZ_MHL_GetCbusStatus(hMhl));
    // Polls until the first success. Half a second follows each failed try, the last one included,
    // so 4 retries take about two seconds before the command fails.
    for (QZ_S32 i = 0; i < s32Retries; ++i) {
        if (QZ_MHL_GetCbusStatus(hMhl) == QZ_OK) {
            blk::info_text(_u8MhlDemoDbgLevel, __FUNCTION__, __LINE__, "Got Cbus Status OK... Return");
            return 1;
        }
        blk::info_text(_u8MhlDemoDbgLevel, __FUNCTION__, __LINE__, "Retry Got Cbus... ");
        usleep(500000);
    }
    blk::err_text(_u8MhlDemoDbgLevel, __FUNCTION__, __LINE__, kTag);
    return 0;
}

QZ_U32 QZ_DEMO_SCRIPT_MHL_GetAutoSwitch(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType) {
    MHL_HANDLE();
    // On and off are both valid answers, so the state goes out as text and the command passes
    // either way.
    blk::info_text(_u8MhlDemoDbgLevel, __FUNCTION__, __LINE__,
                   QZ_MHL_GetAutoSwitch(hMhl) != QZ_OK ? " AUTO SWITCH CLOSE " : " AUTO SWITCH OPEN ");
    blk::pass(_u8MhlDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_MHL_SetAutoSwitch(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 bEnable) {
    MHL_HANDLE();
    return tables().judge(__FUNCTION__, __LINE__, "QZ_MHL_SetAutoSwitch(hMhl, bEnable)",
                          QZ_MHL_SetAutoSwitch(hMhl, bEnable));
}

QZ_U32 QZ_DEMO_SCRIPT_MHL_SetVbusControl(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType,
                                         QZ_MHL_VbusCrtl_Type_e eVbusCtrlType) {
    MHL_HANDLE();
    return tables().judge(__FUNCTION__, __LINE__, "QZ_MHL_SetVbusControl(hMhl, eVbusCtrlType)",
                          QZ_MHL_SetVbusControl(hMhl, eVbusCtrlType));
}

QZ_U32 QZ_DEMO_SCRIPT_MHL_IsSupportMultiPort(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType) {
    MHL_HANDLE();
    // As with the automatic switch, either answer is a pass; the result only selects the text.
    blk::info_text(_u8MhlDemoDbgLevel, __FUNCTION__, __LINE__,
                   QZ_MHL_IsSupportMultiPort(hMhl) != QZ_OK ? " UnSupport MultiPort " : " Support MultiPort ");
    blk::pass(_u8MhlDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

// Sets the level of the MHL library; the demo's own messages follow the next command.
QZ_U32 QZ_DEMO_SCRIPT_MHL_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel) {
    return tables().judge(__FUNCTION__, __LINE__, "QZ_MHL_SetDebug(QZ_DBG_CMD_SET_LEVEL ,eDbgLevel)",
                          QZ_MHL_SetDebug(QZ_DBG_CMD_SET_LEVEL, eDbgLevel));
}

QZ_U32 QZ_DEMO_SCRIPT_MHL_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel) {
    // Stored before the confirmation is printed, so that message already uses the new level.
    _u8MhlDemoDbgLevel = static_cast<QZ_U8>(eLevel);
    blk::demo_level_set(_u8MhlDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}
