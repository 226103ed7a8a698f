// DTV zapping demo: the scan and program table, the scan-info lines, the menu, the remote-control
// mode, the auto test and the console command bodies.
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dtv_verdict.h"
#include "qz_demo_dtv.h"
#include "qz_demo_tuner.h"
#include "qz_display.h"
#include "qz_vmon.h"

#include "qzsim/qzsim.h"

#define DTV_LOG(fmt, ...) std::printf("[%s][%d]" fmt, __FUNCTION__, __LINE__, ##__VA_ARGS__)
#define DTV_ERR_LINE "error ret!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n"
#define COLOR_ON "\033[47;46m"
#define COLOR_OFF "\033[m"
#define DTV_COLOR(fmt, ...) std::printf(COLOR_ON fmt COLOR_OFF, ##__VA_ARGS__)

QZ_DEMO_DTV_ProgEntry_t _astDtvProg[QZ_DEMO_DTV_MAX_PROG];
QZ_U32 g_u32TotalProgNum = 0;
QZ_DEMO_DTV_TunerParam_t _astDtvScanInfo[QZ_DEMO_DTV_MAX_SCAN_INFO];
QZ_U32 _u32DtvScanInfoNum = 0;
QZ_U32 _u32DtvVmonMuteType = 0;

namespace {

QZ_DEMO_DMX_DtvDatabase_t _stDtvDatabase;
constexpr QZ_U32 kLastProg = QZ_DEMO_DTV_MAX_PROG - 1;

void copy_param(char* dst, const char* src) {
    std::memset(dst, 0, QZ_DEMO_DTV_PARAM_LEN);
    // Longer words are cut to 9 characters.
    for (size_t i = 0; src && src[i] && i + 1 < QZ_DEMO_DTV_PARAM_LEN; ++i) dst[i] = src[i];
}

void set_tuner_param(QZ_DEMO_DTV_TunerParam_t* p, const char* a, const char* b, const char* c, const char* d) {
    copy_param(p->acStandard, a);
    copy_param(p->acFreq, b);
    copy_param(p->acParam1, c);
    copy_param(p->acParam2, d);
}

// The argument vector of a tuner parameter record; it points into the record.
struct TunerArgv {
    char* v[4];
    explicit TunerArgv(QZ_DEMO_DTV_TunerParam_t* p) : v{p->acStandard, p->acFreq, p->acParam1, p->acParam2} {}
};

// One word of standard input, white space around it skipped, cut to the buffer; false at the
// end of input.
bool read_word(char* buf, size_t size) {
    std::fflush(stdout);
    int c;
    while ((c = std::getchar()) != EOF && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
    }
    if (c == EOF) {
        buf[0] = '\0';
        return false;
    }
    size_t n = 0;
    while (c != EOF && c != ' ' && c != '\t' && c != '\n' && c != '\r') {
        if (n + 1 < size) buf[n++] = static_cast<char>(c);
        c = std::getchar();
    }
    buf[n] = '\0';
    if (c != EOF) std::ungetc(c, stdin);
    return true;
}

enum ReadNum { NUM_EOF, NUM_BAD, NUM_OK };
// One number of standard input: a word that is not a whole number is refused with a line.
ReadNum read_number(int* out) {
    char w[32];
    if (!read_word(w, sizeof w)) return NUM_EOF;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(w, &end, 10);
    if (end == w || *end != '\0' || errno == ERANGE || v < -2147483647L || v > 2147483647L) {
        std::printf("input: %s is not a number!\n", w);
        return NUM_BAD;
    }
    *out = static_cast<int>(v);
    return NUM_OK;
}

bool prog_valid(QZ_U32 n) { return n >= 1 && n <= g_u32TotalProgNum; }

void zap_to(QZ_U32 n) {
    QZ_DEMO_DTV_StopPlay();
    QZ_DEMO_DTV_PlayProgram(&_astDtvProg[n], _eDtvSyncMode);
}

void freeze_off() {
    if (_bDtvDfbFreeze) {
        DeInitDfbFreeze();
        _bDtvDfbFreeze = 0;
    }
}

QZ_S32 init_env_prog1() {
    static QZ_DEMO_DTV_TunerParam_t s_stInitParam;  // the workers read the vector until init is done
    s_stInitParam = _astDtvProg[1].stTunerParam;
    TunerArgv av(&s_stInitParam);
    QZ_S32 ret = QZ_DEMO_DTV_InitEnv(av.v);
    if (g_u32TotalProgNum >= 1) QZ_DEMO_DTV_PlayProgram(&_astDtvProg[1], _eDtvSyncMode);
    QZ_DEMO_DTV_ShowProgramList();
    return ret;
}

void scan_all() {
    for (QZ_U32 i = 0; i < _u32DtvScanInfoNum; ++i) {
        QZ_DEMO_DTV_TunerParam_t& s = _astDtvScanInfo[i];
        QZ_DEMO_DTV_Scan(s.acStandard, s.acFreq, s.acParam1, s.acParam2);
    }
}

void clear_scan_info() {
    std::memset(_astDtvScanInfo, 0, sizeof _astDtvScanInfo);
    _u32DtvScanInfoNum = 0;
}

void menu_auto_zapping() {
    DTV_COLOR("Please input <interval time>(unit: s) <test times>\n");
    DTV_COLOR("Ex: 5 0, test times 0 means play all program 1 times\n");
    int interval = 0, count = 0;
    if (read_number(&interval) != NUM_OK || read_number(&count) != NUM_OK || interval < 0 || count < 0) {
        std::printf("input not support!\n");
        return;
    }
    if (count == 0) count = static_cast<int>(g_u32TotalProgNum);
    if (g_u32TotalProgNum == 0) count = 0;
    for (int i = 0; i < count; ++i) {
        QZ_U32 prev = _u32DtvCurProgIdx;
        QZ_U32 next = prev + 1 > g_u32TotalProgNum ? 1 : prev + 1;
        zap_to(next);
        DTV_COLOR("auto zapping from prog: %d to prog: %d done\n", prev, next);
        sleep(static_cast<unsigned>(interval));
    }
    DTV_COLOR("auto zapping end\n");
}

// Reads a number from 0 to max for a mode command; -1 when refused or at the end of input.
int read_mode(int max) {
    int v = 0;
    ReadNum r = read_number(&v);
    if (r != NUM_OK) return -1;
    if (v < 0 || v > max) {
        std::printf("input: %d not support!\n", v);
        return -1;
    }
    return v;
}

void menu_mute_mode() {
    DTV_COLOR("Please input <vmon mute type>, now mute type: %d:\n", _u32DtvVmonMuteType);
    DTV_COLOR("0: E_QZ_VMON_MUTE_BLANK\n");
    DTV_COLOR("1: E_QZ_VMON_MUTE_SEAMLESS\n");
    DTV_COLOR("2: E_QZ_VMON_MUTE_MANUALLY\n");
    int v = read_mode(2);
    if (v >= 0) {
        _u32DtvVmonMuteType = static_cast<QZ_U32>(v);
        std::printf("new vmon mute type: %d\n", v);
    }
    if (_u32DtvVmonMuteType == 1 && !_bDtvDfbFreeze) {
        InitDfbFreeze();
        _bDtvDfbFreeze = 1;
    } else if (_u32DtvVmonMuteType == 0 && _bDtvDfbFreeze) {
        freeze_off();
    }
}

void menu_sync_mode() {
    static const char* const names[7] = {
        "0: E_QZ_SYNC_MODE_FREERUN",
        "1: E_QZ_SYNC_MODE_PCR_MASTER",
        "2: E_QZ_SYNC_MODE_PCR_AUDIO_AUTO",
        "3: E_QZ_SYNC_MODE_AUDIO_MASTER",
        "4: E_QZ_SYNC_MODE_VIDEO_INIT_AUDIO_MASTER",
        "5: E_QZ_SYNC_MODE_FPTS_INIT_AUDIO_MASTER",
        "6: E_QZ_SYNC_MODE_VIDEO_MASTER",
    };
    DTV_COLOR("Please input <sync mode>, now sync mode: %d:\n", _eDtvSyncMode);
    for (const char* n : names) DTV_COLOR("%s\n", n);
    int v = read_mode(6);
    if (v >= 0) {
        _eDtvSyncMode = static_cast<QZ_U32>(v);
        std::printf("new sync mode:%d\n", v);
    }
}

void menu_display_mode() {
    DTV_COLOR("Please input <vmon display mode>, now display mode: %d:\n", _u32DtvVmonDispMode);
    DTV_COLOR("0: E_QZ_VMON_DISP_UNTIL_SYNC\n");
    DTV_COLOR("1: E_QZ_VMON_DISP_SLOW_MOTION\n");
    DTV_COLOR("2: E_QZ_VMON_DISP_FIRST_FRAME\n");
    int v = read_mode(2);
    if (v >= 0) {
        _u32DtvVmonDispMode = static_cast<QZ_U32>(v);
        std::printf("new vmon display mode:%d\n", v);
    }
}

// The measured zapping between two programs; numbers outside the table are refused.
void menu_time_test() {
    int first = 0, second = 0;
    DTV_COLOR("1. zapping between current and next program\n");
    DTV_COLOR("2. zapping between current and specific program(must input)\n");
    DTV_COLOR("3. zapping between specific and specific program(must input)\n");
    int choice = 0;
    if (read_number(&choice) != NUM_OK) return;
    if (choice == 1) {
        first = static_cast<int>(_u32DtvCurProgIdx);
        second = first + 1 > static_cast<int>(g_u32TotalProgNum) ? 1 : first + 1;
    } else if (choice == 2) {
        QZ_DEMO_DTV_ShowProgramList();
        std::printf("Current program: %d,please input one specific program,Ex: <Prog>:", _u32DtvCurProgIdx);
        if (read_number(&second) != NUM_OK) return;
        first = static_cast<int>(_u32DtvCurProgIdx);
    } else if (choice == 3) {
        // The numbers are read and checked before the playing program is stopped: one outside
        // the list leaves it on screen.
        QZ_DEMO_DTV_ShowProgramList();
        std::printf("Current program: %d,please input two specific program,Ex: <Prog1> <Prog2>:", _u32DtvCurProgIdx);
        if (read_number(&first) != NUM_OK || read_number(&second) != NUM_OK) return;
        if (prog_valid(static_cast<QZ_U32>(first)) && prog_valid(static_cast<QZ_U32>(second))) {
            QZ_DEMO_DTV_StopPlay();
            QZ_DEMO_DTV_PlayProgram(&_astDtvProg[first], _eDtvSyncMode);
            DTV_COLOR("change to the start zapping program done!");
        }
    } else {
        std::printf("input: %d not support!\n", choice);
        return;
    }
    if (!prog_valid(static_cast<QZ_U32>(first)) || !prog_valid(static_cast<QZ_U32>(second))) {
        std::printf("program %d or %d is not in the program list (1 to %u)!\n", first, second, g_u32TotalProgNum);
        return;
    }
    std::printf("Please input zapping times:");
    int times = 0;
    if (read_number(&times) != NUM_OK || times < 0) return;
    _ResetZappingTimeResult();
    QZ_U32 prev = _u32DtvCurProgIdx;
    for (int i = 0; i < 2 * times; ++i) {
        QZ_U32 target = prev == static_cast<QZ_U32>(first) ? static_cast<QZ_U32>(second) : static_cast<QZ_U32>(first);
        zap_to(target);
        if (_DtvWaitVideoOn(DTV_VIDEO_ON_WAIT_MS)) {
            if (target == static_cast<QZ_U32>(second)) _PrintZappingTimeResult();
            sleep(3);
        } else {
            DTV_LOG("program %u: no video within %u ms\n", target, DTV_VIDEO_ON_WAIT_MS);
        }
        prev = target;
    }
}

void menu_clear() {
    _DtvPrintTunerScanInfo();
    QZ_DEMO_DTV_ShowProgramList();
    DTV_COLOR("0. clear old programs and tuner params\n");
    DTV_COLOR("1. clear old programs\n");
    DTV_COLOR("2. clear old tuner params\n");
    int v = -1;
    ReadNum r = read_number(&v);
    if (r == NUM_EOF) return;
    if (v == 0) {
        clear_scan_info();
        _DtvClearProgramTable();
        _DtvConfigTunerScanInfo();
    } else if (v == 1) {
        _DtvClearProgramTable();
    } else if (v == 2) {
        clear_scan_info();
        _DtvConfigTunerScanInfo();
    }
    QZ_DEMO_DTV_StopPlay();
    freeze_off();
    if (QZ_DEMO_DTV_DeInitEnv() != 1) DTV_LOG(DTV_ERR_LINE);
    scan_all();
    init_env_prog1();
}

}  // namespace

void _DtvClearProgramTable(void) {
    std::memset(_astDtvProg, 0, sizeof _astDtvProg);
    g_u32TotalProgNum = 0;
}

QZ_S32 QZ_DEMO_DTV_Scan(const char* pStandard, const char* pFreq, const char* pParam1, const char* pParam2) {
    QZ_S32 ok = 1;
    set_tuner_param(&_stDtvLastTunerParam, pStandard, pFreq, pParam1, pParam2);
    static QZ_DEMO_DTV_TunerParam_t s_stLock;
    s_stLock = _stDtvLastTunerParam;
    TunerArgv av(&s_stLock);
    bool dmx = false;
    if (QZ_DEMO_TUNER_Lock(av.v, &_hDtvTuner) == 0) {
        DTV_LOG("Tuner lock failed!!!\n");
        ok = 0;
    } else if (!(dmx = QZ_DEMO_DMX_Init() != 0)) {
        DTV_LOG("QZ_DEMO_DMX_Init failed!!!\n");
        ok = 0;
    } else if (QZ_DEMO_DMX_Scan() == 0) {
        DTV_LOG("QZ_DEMO_DMX_Scan failed!!!\n");
        ok = 0;
    } else if (QZ_DEMO_DMX_GetDtvDatabase(&_stDtvDatabase) == 0) {
        DTV_LOG("QZ_DEMO_DMX_GetDtvDatabase failed!!!\n");
        ok = 0;
    } else {
        for (QZ_U32 i = 0; i < _stDtvDatabase.u32ProgCount && i < QZ_DEMO_DMX_MAX_PROG; ++i) {
            if (g_u32TotalProgNum >= kLastProg) {
                DTV_LOG("the program table is full (%u programs)!\n", kLastProg);
                break;
            }
            QZ_U32 n = ++g_u32TotalProgNum;
            _astDtvProg[n].stTunerParam = _stDtvLastTunerParam;
            _astDtvProg[n].stProgInfo = _stDtvDatabase.astProg[i];
            _astDtvProg[n].u32ProgNum = n;
        }
    }
    if (_hDtvTuner != QZ_INVALID_HANDLE && _hDtvTuner != 0) {
        if (QZ_DEMO_TUNER_Exit(_hDtvTuner) == 0) {
            DTV_LOG("Tuner Exit failed!!!\n");
            ok = 0;
        }
        _hDtvTuner = QZ_INVALID_HANDLE;
    }
    (void)dmx;
    if (QZ_DEMO_DMX_DeInit() == 0) {
        DTV_LOG("QZ_DEMO_DMX_DeInit failed!!!\n");
        ok = 0;
    }
    return ok;
}

QZ_S32 QZ_DEMO_DTV_ShowProgramList(void) {
    std::printf(COLOR_ON "=================================================>\n" COLOR_OFF);
    std::printf(COLOR_ON "Program List, g_u32TotalProgNum: %d\n" COLOR_OFF, g_u32TotalProgNum);
    for (QZ_U32 n = 1; n <= g_u32TotalProgNum; ++n) {
        const QZ_DEMO_DMX_ProgInfo_t& p = _astDtvProg[n].stProgInfo;
        std::printf("[program %d] Freq: %s,VidPid: %d, AudPid: %d, PcrPid: %d,VidType: %d,AudType: %d\n", n,
                    _astDtvProg[n].stTunerParam.acFreq, p.u16VideoPid, p.astAudio[0].u16Pid, p.u16PcrPid,
                    p.u8VideoStreamType, p.astAudio[0].u8StreamType);
    }
    return 1;
}

void _DtvPrintTunerScanInfo(void) {
    std::printf("===============================================\n");
    std::printf("Tuner scan info list:\n");
    for (QZ_U32 i = 0; i < _u32DtvScanInfoNum; ++i) {
        const QZ_DEMO_DTV_TunerParam_t& s = _astDtvScanInfo[i];
        std::printf("[%d] %s %s %s %s\n", i, s.acStandard, s.acFreq, s.acParam1, s.acParam2);
    }
    std::printf("===============================================\n");
}

QZ_S32 GetLine(char* pBuf, QZ_U32 u32Size) {
    std::fflush(stdout);
    QZ_U32 n = 0;
    int c;
    while ((c = std::getchar()) != EOF && c != '\n') {
        if (c == '\r') continue;
        if (n + 1 < u32Size) pBuf[n++] = static_cast<char>(c);
    }
    if (c == EOF && n == 0) return -1;
    return static_cast<QZ_S32>(n);
}

QZ_S32 _DtvConfigTunerScanInfo(void) {
    DTV_COLOR("Please input the tuner scan info,each item per line:\n");
    static const char* const lines[] = {"Input format:", "DVBC <Freq> <QAM> <SymRate>", "DTMB <Freq> <BW>",
                                        "DVBT <Freq> <BW> ",
                                        "Example,you can input 3 items,each item per line as below shows:",
                                        "DVBC 234000 64 6875 ", "DTMB 586000 8 ", "DVBT 786000 8 "};
    for (const char* l : lines) std::printf("%s\n", l);
    clear_scan_info();
    for (;;) {
        DTV_COLOR("[Exit tuner config] at blank line and press 'enter' key!\n");
        char line[30];
        std::memset(line, 0, sizeof line);
        QZ_S32 n = GetLine(line, sizeof line);
        if (n <= 0) {
            // An empty line, or the end of input, ends the configuration.
            DTV_COLOR("You have finished config the tuner scan info!\n");
            return 1;
        }
        // Each word is cut to its 9 characters.
        char w[4][30];
        std::memset(w, 0, sizeof w);
        std::sscanf(line, "%29s %29s %29s %29s", w[0], w[1], w[2], w[3]);
        set_tuner_param(&_astDtvScanInfo[_u32DtvScanInfoNum], w[0], w[1], w[2], w[3]);
        ++_u32DtvScanInfoNum;
        _DtvPrintTunerScanInfo();
        if (_u32DtvScanInfoNum >= QZ_DEMO_DTV_MAX_SCAN_INFO) {
            DTV_COLOR("can noly support %d tuner scan info items!\n", QZ_DEMO_DTV_MAX_SCAN_INFO);
            DTV_COLOR("You have finished config the tuner scan info!\n");
            return 1;
        }
    }
}

bool _DtvRemoteKey(DtvRemoteState* st, QZ_U16 code) {
    auto digit = [st](QZ_U32 d) {
        if (!st->bTwoKey) {
            st->u32Selection = d;
        } else if (!st->bPending) {
            st->bPending = true;
            st->u32Pending = d;
            DTV_COLOR("Please press secend key %d_\n", d);
        } else {
            st->u32Selection = 10 * st->u32Pending + d;
            st->bTwoKey = false;
            st->bPending = false;
        }
        DTV_COLOR("input program index: %d\n", st->u32Selection);
    };
    if (code >= KEY_1 && code <= KEY_9) {
        digit(code - 1u);
    } else if (code == KEY_0) {
        if (!st->bTwoKey) {
            st->u32Selection = 1;
            DTV_COLOR("input program index: %d\n", st->u32Selection);
        } else {
            digit(0);
        }
    } else if (code == KEY_UP) {
        st->u32Selection = st->u32Selection == g_u32TotalProgNum ? 1 : _u32DtvCurProgIdx + 1;
    } else if (code == KEY_DOWN) {
        st->u32Selection = st->u32Selection == 1 ? g_u32TotalProgNum : _u32DtvCurProgIdx - 1;
    } else if (code == KEY_CHANNEL) {
        if (st->u32Previous != st->u32Selection)
            st->u32Selection = st->u32Previous;
        else
            DTV_COLOR("last program is same as right now!\n");
    } else if (code == KEY_F1) {
        st->bTwoKey = !st->bTwoKey;
        DTV_COLOR("%s\n", st->bTwoKey ? "switch to two keys mode" : "switch to one key mode");
    } else if (code == KEY_ENTER) {
        QZ_DEMO_DTV_ShowProgramList();
    } else if (code == KEY_BACK) {
        return false;
    } else {
        DTV_COLOR("not support key!\n");
    }
    return true;
}

QZ_S32 _DtvRemoteMode(void) {
    static const char* const lines[] = {
        "==================================================>", "Press key on remote controller:",
        "[enter]:                  show the program list",       "[1~9]:                    seletet program by number",
        "[up]/[+]:                zapping upward direction",     "[down]/[-]:            zapping downward direction",
        "[CHRTN]:              return to previous program",      "[-/-]:                     input two number",
        "[exit]:                     exit play",                 "==================================================>",
    };
    for (const char* l : lines) DTV_COLOR("%s\n", l);
    std::fflush(stdout);
    // The remote's input device waits for its keys by design (its open too, on the model's FIFO),
    // but it is the device's own: a link out of the device is not followed.
    const std::string input = qz_sim_path("/dev/input/event0");
    std::string why;
    if (!qzsim::inside_device(input, &why)) {
        DTV_COLOR("%s\n", why.c_str());
        return 0;
    }
    int fd = open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        DTV_COLOR("input 'su' before run demo_qz?\n");
        return 0;
    }
    DtvRemoteState st = {_u32DtvCurProgIdx, _u32DtvCurProgIdx, false, false, 0};
    for (;;) {
        struct input_event ev;
        ssize_t n = read(fd, &ev, sizeof ev);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The device went away (or a writer closed it): leave the mode instead of spinning.
            DTV_COLOR("read input device failed, exit remoute mode\n");
            close(fd);
            return 0;
        }
        if (static_cast<size_t>(n) != sizeof ev || ev.type != EV_KEY || ev.value != 1) continue;
        if (!_DtvRemoteKey(&st, ev.code)) {
            close(fd);
            DTV_COLOR("Exit remoute mode\n");
            return 1;
        }
        if (st.u32Selection > g_u32TotalProgNum) {
            DTV_COLOR("larger than total program number: %d!\n", g_u32TotalProgNum);
            st.u32Selection = _u32DtvCurProgIdx;
        } else if (st.u32Selection == 0) {
            st.u32Selection = _u32DtvCurProgIdx;
        } else if (st.u32Selection != _u32DtvCurProgIdx) {
            QZ_U32 cur = _u32DtvCurProgIdx;
            QZ_DEMO_DTV_StopPlay();
            DTV_COLOR("start to play program: %d\n", st.u32Selection);
            QZ_DEMO_DTV_PlayProgram(&_astDtvProg[st.u32Selection], _eDtvSyncMode);
            st.u32Previous = cur;
        }
    }
}

int DEMO_DTV_main(int argc, char** argv) {
    if (argc > 1 && argv && argv[1] && std::atoi(argv[1]) == 1) {
        QZ_DEMO_DTV_PlayAfterPowOn();
        return 0;
    }
    DTV_COLOR("***********************Welcome to QZ DTV Demo!**************************\n");
    _DtvConfigTunerScanInfo();
    scan_all();
    _eDtvSyncMode = 1;
    _u32DtvVmonDispMode = 0;
    _u32DtvVmonMuteType = 0;
    init_env_prog1();
    bool bSyncInfo = false;
    for (;;) {
        static const char* const opts[] = {"[l]ist programs", "[a]uto zapping", "[m]ute mode", "[s]ync mode",
                                           "[d]isplay mode", "[t]ime test", "[r]emote mode", "[si]ync info",
                                           "[c]lear old program or tuner param", "[q]uit"};
        DTV_COLOR("Control Option:\n");
        DTV_COLOR("[%d - %d] to select program\n", 1, g_u32TotalProgNum);
        for (const char* o : opts) DTV_COLOR("%s\n", o);
        char word[30];
        std::memset(word, 0, sizeof word);
        // The end of input quits as "q" does.
        bool eof = !read_word(word, sizeof word);
        QZ_U32 n = static_cast<QZ_U32>(std::atoi(word));
        if (!eof && n >= 1 && n <= g_u32TotalProgNum) {
            if (n == _u32DtvCurProgIdx)
                DTV_COLOR("you input the same program,won't zapping!\n");
            else
                zap_to(n);
        } else if (!eof && !std::strcmp(word, "l")) {
            QZ_DEMO_DTV_ShowProgramList();
        } else if (!eof && !std::strcmp(word, "a")) {
            menu_auto_zapping();
        } else if (!eof && !std::strcmp(word, "m")) {
            menu_mute_mode();
        } else if (!eof && !std::strcmp(word, "s")) {
            menu_sync_mode();
        } else if (!eof && !std::strcmp(word, "d")) {
            menu_display_mode();
        } else if (!eof && !std::strcmp(word, "t")) {
            menu_time_test();
        } else if (!eof && !std::strcmp(word, "r")) {
            _DtvRemoteMode();
        } else if (!eof && !std::strcmp(word, "si")) {
            bSyncInfo = !bSyncInfo;
            QZ_U8 b = bSyncInfo ? 1 : 0;
            if (QZ_VMON_SetAttr(_hDtvVmon, E_QZ_VMON_PARAMTYPE_AVSYNC_INFO, &b) != QZ_OK) DTV_LOG(DTV_ERR_LINE);
        } else if (!eof && !std::strcmp(word, "c")) {
            menu_clear();
        } else if (eof || !std::strcmp(word, "q")) {
            QZ_DEMO_DTV_StopPlay();
            freeze_off();
            QZ_DISPLAY_SetWindowZOrder(_hDtvWin, 1);
            if (QZ_DEMO_DTV_DeInitEnv() != 1) DTV_LOG(DTV_ERR_LINE);
            return 1;
        } else {
            DTV_LOG("Not support input cmd: %s !!!\n", word);
        }
    }
}

int Auto_Test_Dtv_main(void) {
    const char* fn = "Auto_Test_Dtv_main";
    static QZ_DEMO_DTV_TunerParam_t s_stAuto;
    set_tuner_param(&s_stAuto, qz_demo_auto_tuner_dvbc[0], qz_demo_auto_tuner_dvbc[1], qz_demo_auto_tuner_dvbc[2],
                    qz_demo_auto_tuner_dvbc[3]);
    TunerArgv av(&s_stAuto);
    if (QZ_DEMO_DTV_InitEnv(av.v) == 0) {
        DTV_LOG("QZ_DEMO_DTV_InitEnv failed\n");
        DTV_VERDICT_FAIL("qz_demo_dtv", 2116, fn);
    }
    _stDtvLastTunerParam = s_stAuto;
    QZ_DISPLAY_SetWindowZOrder(_hDtvWin, 0);
    static QZ_DEMO_DTV_ProgEntry_t a, b;
    std::memset(&a, 0, sizeof a);
    std::memset(&b, 0, sizeof b);
    struct {
        QZ_DEMO_DTV_ProgEntry_t* e;
        QZ_U16 vid, aud;
    } progs[2] = {{&a, 851, 852}, {&b, 821, 822}};
    for (auto& p : progs) {
        p.e->stTunerParam = s_stAuto;
        p.e->stProgInfo.u16VideoPid = p.vid;
        p.e->stProgInfo.u16PcrPid = p.vid;
        p.e->stProgInfo.u8VideoStreamType = 0x1B;
        p.e->stProgInfo.u32AudioCount = 1;
        p.e->stProgInfo.astAudio[0].u16Pid = p.aud;
        p.e->stProgInfo.astAudio[0].u8StreamType = 0x81;
    }
    _eDtvSyncMode = 1;
    _u32DtvVmonDispMode = 0;
    _u32DtvVmonMuteType = 0;
    if (QZ_DEMO_DTV_PlayProgram(&a, 1) == 0) {
        DTV_LOG("QZ_DEMO_DTV_PlayProgram failed\n");
        DTV_VERDICT_FAIL("qz_demo_dtv", 2167, fn);
    }
    _ResetZappingTimeResult();
    for (int i = 1; i <= 6; ++i) {
        if (QZ_DEMO_DTV_StopPlay() == 0) {
            DTV_LOG("QZ_DEMO_DTV_StopPlay failed\n");
            DTV_VERDICT_FAIL("qz_demo_dtv", 2178, fn);
        }
        if (QZ_DEMO_DTV_PlayProgram((i & 1) ? &b : &a, 1) == 0) {
            DTV_LOG("QZ_DEMO_DTV_PlayProgram failed\n");
            DTV_VERDICT_FAIL("qz_demo_dtv", 2193, fn);
        }
        if (_DtvWaitVideoOn(DTV_VIDEO_ON_WAIT_MS)) {
            if (i & 1) _PrintZappingTimeResult();
            sleep(3);
        } else {
            // No picture after a zap fails the run: the average alone would stay 0.
            DTV_LOG("zapping %d: no video on within %u ms\n", i, DTV_VIDEO_ON_WAIT_MS);
            DTV_VERDICT_FAIL("qz_demo_dtv", 2200, fn);
        }
    }
    QZ_U32 avg = _stZappingTime.au32Avg[DTV_DURATION_NUM - 1];
    if (avg > DTV_ZAP_LIMIT_MS) {
        DTV_LOG("Zapping total time: %d ms cost too much!\n", avg);
        DTV_VERDICT_FAIL("qz_demo_dtv", 2218, fn);
    }
    QZ_DISPLAY_SetWindowZOrder(_hDtvWin, 1);
    if (QZ_DEMO_DTV_DeInitEnv() == 0) {
        DTV_LOG("QZ_DEMO_DTV_DeInitEnv failed\n");
        DTV_VERDICT_FAIL("qz_demo_dtv", 2226, fn);
    }
    return 0;
}

QZ_S32 QZ_DEMO_DTV_PlayAfterPowOn(void) { return Auto_Test_Dtv_main() == 0 ? 1 : 0; }

QZ_S32 QZ_DEMO_SCRIPT_DTV_Scan(char* pStandard, char* pFreq, char* pParam1, char* pParam2) {
    return QZ_DEMO_DTV_Scan(pStandard, pFreq, pParam1, pParam2);
}

QZ_S32 QZ_DEMO_SCRIPT_DTV_Play(QZ_U32 eSyncMode, QZ_U8 bFreeze, QZ_U8 bPlayAll) {
    static QZ_DEMO_DTV_TunerParam_t s_stPlay;
    s_stPlay = _stDtvLastTunerParam;
    TunerArgv av(&s_stPlay);
    QZ_DEMO_DTV_InitEnv(av.v);
    QZ_DISPLAY_SetWindowZOrder(_hDtvWin, 0);
    if (bFreeze) {
        InitDfbFreeze();
        _bDtvDfbFreeze = bFreeze;
    }
    if (bPlayAll) {
        for (QZ_U32 n = 1; n <= g_u32TotalProgNum; ++n) {
            QZ_DEMO_DTV_PlayProgram(&_astDtvProg[n], eSyncMode);
            sleep(8);
            QZ_DEMO_DTV_StopPlay();
        }
    } else {
        if (g_u32TotalProgNum >= 1) QZ_DEMO_DTV_PlayProgram(&_astDtvProg[1], eSyncMode);
        _DtvRemoteMode();
    }
    QZ_DISPLAY_SetWindowZOrder(_hDtvWin, 1);
    return 1;
}

QZ_S32 QZ_DEMO_SCRIPT_DTV_Exit(void) {
    freeze_off();
    if (QZ_DEMO_DTV_DeInitEnv() != 1) DTV_LOG(DTV_ERR_LINE);
    return 1;
}
