// Tuner console commands over the module's two-slot handle tables, the console help, the
// tuner auto test and the stand-alone entry.
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/qz_demo_handle_family.h"
#include "common/qz_demo_common.h"
#include "qz_demo_tuner.h"

// Turns console command arguments into tuner library calls and reports how they ended. Handles
// live in global slot arrays with a reference count beside them; the shared table helper checks
// the slot number and finds the handle, and judge turns the library's result into the command's
// return value. Commands that act on a handle read slots that Open, GetHandle or DupHandle filled
// earlier, so the usual order is Init, Open, Tune, lock check, Close, DeInit. The auto test and
// the stand-alone entry leave the slots alone and pass string vectors to the QZ_DEMO_TUNER
// functions instead.
extern char** environ;

namespace blk = qz_demo_blocks;

// Open, Get and Dup handles are kept apart, so a command needs both a slot number and a handle
// type to name one. A free entry holds QZ_INVALID_HANDLE.
QZ_HANDLE _hTUNEROpen[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
QZ_HANDLE _hTUNERGet[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
QZ_HANDLE _hTUNERDup[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
// Reference counts that run parallel to the handle arrays above: same slot number, same origin.
// They start at 0 through static initialisation.
QZ_U32 _hTUNEROpenCnt[2];
QZ_U32 _hTUNERGetCnt[2];
QZ_U32 _hTUNERDupCnt[2];
// Passed on by value to the print helpers at the moment of the call, so a change made by
// QZ_DEMO_SCRIPT_TUNER_SetDemoDebugLevel takes effect with the next message.
QZ_U8 _u8TunerDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;

namespace {

// Has to match the length of the six global arrays above, because it is the slot count given to
// the table helper.
constexpr QZ_U32 kSlots = 2;

// Built on the first call and shared afterwards. It works on the global arrays themselves, which
// is why DupHandle can read _hTUNEROpen directly after Open has gone through this object. The
// order of the arguments matters: three handle arrays, then their three counts.
const qz_demo_family::Tables& tables() {
    static const qz_demo_family::Tables t{"qz_demo_tuner", &_u8TunerDemoDbgLevel, kSlots, _hTUNEROpen, _hTUNERGet,
                                          _hTUNERDup, _hTUNEROpenCnt, _hTUNERGetCnt, _hTUNERDupCnt};
    return t;
}
bool slot_ok(QZ_U32 slot, const char* fn, int line) { return tables().slot_ok(slot, fn, line); }
QZ_HANDLE chosen(QZ_U32 slot, QZ_U32 type, const char* fn, int line) { return tables().chosen(slot, type, fn, line); }
// Results 0 and 5 pass.
QZ_S32 judge(const char* fn, int err_line, int pass_line, const char* call, QZ_RESULT r) {
    // The result picks which of the two reported numbers is used: QZ_OK and QZ_ERR_NOT_SUPPORT
    // take pass_line, other results take err_line. Init, for example, reports 1268 on success and
    // 1266 on an error. These numbers are literals, so editing this file does not shift them.
    return static_cast<QZ_S32>(tables().judge(fn, r == QZ_OK || r == QZ_ERR_NOT_SUPPORT ? pass_line : err_line, call, r));
}

void info(const char* fn, int line, const char* text) { blk::info_text(_u8TunerDemoDbgLevel, fn, line, text); }

template <class... A>
void infof(const char* fn, int line, const char* format, A... args) {
    // Holds 255 characters and the terminator; snprintf cuts longer text instead of writing past
    // the end. The arguments reach it through a template, so their types must fit the format, as
    // with printf itself.
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    info(fn, line, text);
}

// Open and GetHandle describe the tuner they want with the same record, so both get it from here.
// It is cleared first, so that fields not named below are 0, and u16Size tells the library how
// large the record is.
QZ_TUNER_OpenParams_t query(QZ_U32 mode) {
    QZ_TUNER_OpenParams_t q;
    std::memset(&q, 0, sizeof q);
    q.u16Size = sizeof q;
    q.u8Index = 0xFF;
    q.eMode = mode;
    return q;
}

// The skeleton of the setters: slot check, handle by type, one call judged.
template <class Call>
QZ_S32 setter(QZ_U32 slot, QZ_U32 type, const char* fn, const int (&lines)[4], const char* text, Call&& call) {
    // The four numbers in lines serve, in order, the slot check, the handle lookup, a failed call
    // and a passed call. SetPower passes {1510, 1511, 1514, 1516}, so a refused slot reports 1510
    // and a good call 1516. A refused slot returns 0 before the lookup, and the library is not
    // called.
    if (!slot_ok(slot, fn, lines[0])) return 0;
    QZ_HANDLE h = chosen(slot, type, fn, lines[1]);
    return judge(fn, lines[2], lines[3], text, call(h));
}

// For measuring intervals: this clock does not jump when the wall clock is set. A reading of 5 s
// and 250000000 ns gives 5 * 1000 + 250 = 5250. The LL factor keeps the product in long long even
// where time_t is 32 bits wide.
long long monotonic_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// Clears the terminal with the system's own program, found at a fixed place: no shell, no
// search of PATH.
void clear_screen() {
    static const char kClear[] = "/usr/bin/clear";
    if (access(kClear, X_OK) != 0) return;
    // Text still sitting in the stdio buffer would otherwise come out after the child has cleared
    // the screen.
    std::fflush(stdout);
    char arg0[] = "clear";
    char* argv[] = {arg0, nullptr};
    pid_t pid;
    // posix_spawn returns an error number instead of setting errno. On failure the screen stays as
    // it was and the caller prints its help all the same.
    if (posix_spawn(&pid, kClear, nullptr, nullptr, argv, environ) != 0) return;
    int status;
    // Waiting reaps the child and makes sure the clearing is over before the caller prints. A
    // signal can interrupt waitpid with EINTR, in which case the wait starts again; another error
    // ends the loop.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

void lines(const char* const* text, size_t n) {
    for (size_t i = 0; i < n; ++i) std::printf("%s\n", text[i]);
}

}  // namespace

// ---------------------------------------------------------------- console commands

QZ_S32 QZ_DEMO_SCRIPT_TUNER_Init() {
    // Lives on the stack for the length of the call. Clearing it before the size is set leaves the
    // remaining fields at 0.
    QZ_TUNER_InitParams_t stInitParam;
    std::memset(&stInitParam, 0, sizeof stInitParam);
    stInitParam.u16Size = sizeof stInitParam;
    return judge(__func__, 1266, 1268, "QZ_TUNER_Init(&stInitParam)", QZ_TUNER_Init(&stInitParam));
}

QZ_S32 QZ_DEMO_SCRIPT_TUNER_DeInit() {
    return judge(__func__, 1274, 1275, "QZ_TUNER_DeInit()", QZ_TUNER_DeInit());
}

// Opens a tuner into the Open slot. The standard arrives as text, and a name that
// _GetTunerModeFromString maps to 0 is refused before the library is asked.
QZ_S32 QZ_DEMO_SCRIPT_TUNER_Open(QZ_U32 u32Index, const char* pu8Standard, QZ_U8 bGetIfOpenFail) {
    if (!slot_ok(u32Index, __func__, 1281)) return 0;
    QZ_U32 mode = _GetTunerModeFromString(pu8Standard);
    if (mode == 0) {
        blk::err_text(_u8TunerDemoDbgLevel, __func__, 1286, "qz_demo_tuner");
        return 0;
    }
    QZ_TUNER_OpenParams_t op = query(mode);
    // Both lambdas use the same request record: the first opens, the second fetches a handle that
    // already exists. bGetIfOpenFail goes to open_into, which decides about the second one. The
    // out pointer comes from the helper, so the slot is filled by the table code and not here.
    return static_cast<QZ_S32>(tables().open_into(
        __func__, 1316, u32Index, bGetIfOpenFail, [&](QZ_HANDLE* out) { return QZ_TUNER_Open(&op, out); },
        [&](QZ_HANDLE* out) { return QZ_TUNER_GetHandle(&op, out); },
        "QZ_TUNER_GetHandle(&stGetParam, &_hTUNEROpen[u32Index])"));
}

// eHandleType has to name the array the handle was put in: a handle from GetHandle is closed with
// the Get type, not the Open type, since the counts are separate.
QZ_S32 QZ_DEMO_SCRIPT_TUNER_Close(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    if (!slot_ok(u32Index, __func__, 1322)) return 0;
    // Every type counts its references; the last one closes, and a count of 0 is refused.
    return static_cast<QZ_S32>(tables().close(__func__, 1371, u32Index, eHandleType,
                                              {true, qz_demo_family::InvalidClose::Warning}, QZ_TUNER_Close));
}

// Takes the mode as an enum value, unlike Open, which translates a name. The handle and its count
// go to the Get arrays, so the Open entry with the same slot number is untouched.
QZ_S32 QZ_DEMO_SCRIPT_TUNER_GetHandle(QZ_U32 u32Index, QZ_TUNER_Mode_e eMode) {
    if (!slot_ok(u32Index, __func__, 1490)) return 0;
    QZ_TUNER_OpenParams_t stGetParam = query(eMode);
    return static_cast<QZ_S32>(tables().take(
        __func__, 1501, &_hTUNERGet[u32Index], &_hTUNERGetCnt[u32Index],
        [&](QZ_HANDLE* out) { return QZ_TUNER_GetHandle(&stGetParam, out); },
        "QZ_TUNER_GetHandle(&stGetParam, &_hTUNERGet[u32Index])", true));
}

QZ_S32 QZ_DEMO_SCRIPT_TUNER_DupHandle(QZ_U32 u32Index, QZ_BOOL bStrongRef) {
    if (!slot_ok(u32Index, __func__, 1477)) return 0;
    // The source is the Open handle of the same slot, read when the lambda runs, and the copy goes
    // to the Dup slot. Slot 1 therefore needs an Open on slot 1 first; a handle from GetHandle
    // does not serve as the source.
    return static_cast<QZ_S32>(tables().take(
        __func__, 1484, &_hTUNERDup[u32Index], &_hTUNERDupCnt[u32Index],
        [&](QZ_HANDLE* out) { return QZ_TUNER_DupHandle(_hTUNEROpen[u32Index], bStrongRef, out); },
        "QZ_TUNER_DupHandle(_hTUNEROpen[u32Index], bStrongRef, &(_hTUNERDup[u32Index]))", true));
}

QZ_S32 QZ_DEMO_SCRIPT_TUNER_SetPower(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_BOOL bEnPower,
                                     QZ_DEMO_SCRIPT_ParamFromType_e) {
    static const int l[4] = {1510, 1511, 1514, 1516};
    return setter(u32Index, eHandleType, __func__, l, "QZ_TUNER_SetPower(hTuner, bEnPower)",
                  [&](QZ_HANDLE h) { return QZ_TUNER_SetPower(h, bEnPower); });
}

QZ_S32 QZ_DEMO_SCRIPT_TUNER_SetLoopThrough(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_BOOL bOn,
                                           QZ_DEMO_SCRIPT_ParamFromType_e) {
    static const int l[4] = {1658, 1659, 1661, 1663};
    return setter(u32Index, eHandleType, __func__, l, "QZ_TUNER_SetLoopThrough(hTuner, bOn)",
                  [&](QZ_HANDLE h) { return QZ_TUNER_SetLoopThrough(h, bOn); });
}

QZ_S32 QZ_DEMO_SCRIPT_TUNER_SetPlpGroupId(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U8 u8PlpId,
                                          QZ_U8 u8GroupId, QZ_DEMO_SCRIPT_ParamFromType_e) {
    static const int l[4] = {1671, 1672, 1674, 1676};
    return setter(u32Index, eHandleType, __func__, l, "QZ_TUNER_SetPlpGroupId(hTuner, u8PlpId, u8GroupId)",
                  [&](QZ_HANDLE h) { return QZ_TUNER_SetPlpGroupId(h, u8PlpId, u8GroupId); });
}

QZ_S32 QZ_DEMO_SCRIPT_TUNER_SetDemodType(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U8 u8Type,
                                         QZ_DEMO_SCRIPT_ParamFromType_e) {
    static const int l[4] = {1684, 1685, 1687, 1689};
    return setter(u32Index, eHandleType, __func__, l, "QZ_TUNER_SetDemodType(hTuner, u8Type)",
                  [&](QZ_HANDLE h) { return QZ_TUNER_SetDemodType(h, u8Type); });
}

QZ_S32 QZ_DEMO_SCRIPT_TUNER_SetTsSerial(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_BOOL bSerial,
                                        QZ_DEMO_SCRIPT_ParamFromType_e) {
    static const int l[4] = {1697, 1698, 1700, 1702};
    return setter(u32Index, eHandleType, __func__, l, "QZ_TUNER_SetTsSerial(hTuner, bSerial)",
                  [&](QZ_HANDLE h) { return QZ_TUNER_SetTsSerial(h, bSerial); });
}

QZ_S32 QZ_DEMO_SCRIPT_TUNER_Reset(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_BOOL bReset,
                                  QZ_DEMO_SCRIPT_ParamFromType_e) {
    static const int l[4] = {1710, 1711, 1713, 1715};
    return setter(u32Index, eHandleType, __func__, l, "QZ_TUNER_Reset(hTuner, bReset)",
                  [&](QZ_HANDLE h) { return QZ_TUNER_Reset(h, bReset); });
}

// p1 to p11 change meaning with the standard: the switch below assigns them to the fields of the
// matching record. For DVBC, 594000 64 6875 means frequency, QAM and symbol rate.
QZ_S32 QZ_DEMO_SCRIPT_TUNER_Tune(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, const char* pu8Standard,
                                 QZ_U32 u32TuneModel, QZ_U32 p1, QZ_U32 p2, QZ_U32 p3, QZ_U32 p4, QZ_U32 p5, QZ_U32 p6,
                                 QZ_U32 p7, QZ_U32 p8, QZ_U32 p9, QZ_U32 p10, QZ_U32 p11) {
    if (!slot_ok(u32Index, __func__, 1529)) return 0;
    QZ_HANDLE h = chosen(u32Index, eHandleType, __func__, 1530);
    QZ_U32 mode = _GetTunerModeFromString(pu8Standard);
    if (mode == 0) {
        blk::err_text(_u8TunerDemoDbgLevel, __func__, 1536, "qz_demo_tuner");
        return 0;
    }
    infof(__func__, 1540, "eTunerMode:%d\n", static_cast<int>(mode));
    QZ_TUNER_TuneParams_t stParam;
    // Parameters that a standard does not use stay 0 in the record, so stale stack contents do not
    // reach the tuner.
    std::memset(&stParam, 0, sizeof stParam);
    switch (mode) {
        case E_QZ_TUNER_MODE_DVBC:
            stParam.stDvbc.u32Frequency = p1;
            // The plain number, such as 64, is translated to the library's QAM value. Bandwidths
            // further down go through _GetBandwidthFromInt in the same way.
            stParam.stDvbc.eQam = static_cast<QZ_U32>(_GetQamFromInt(static_cast<QZ_S32>(p2)));
            stParam.stDvbc.u16SymbolRate = static_cast<QZ_U16>(p3);
            break;
        case E_QZ_TUNER_MODE_DVBT:
            stParam.stDvbt.u32Frequency = p1;
            // The order differs from the field order: p2 is the bandwidth and p3 the PLP id.
            stParam.stDvbt.u8PlpId = static_cast<QZ_U8>(p3);
            stParam.stDvbt.eBandwidth = static_cast<QZ_U32>(_GetBandwidthFromInt(static_cast<QZ_S32>(p2)));
            stParam.stDvbt.u32Priority = p4;
            break;
        case E_QZ_TUNER_MODE_DTMB:
        case E_QZ_TUNER_MODE_ISDBT:
            // These two standards share the DVB-T member of the record and need just frequency and
            // bandwidth; p3 and up are ignored.
            stParam.stDvbt.u32Frequency = p1;
            stParam.stDvbt.eBandwidth = static_cast<QZ_U32>(_GetBandwidthFromInt(static_cast<QZ_S32>(p2)));
            break;
        case E_QZ_TUNER_MODE_DVBS:
            stParam.stDvbs.u32Frequency = p1;
            // Symbol rate is p2 here but p3 for DVBC, because satellite has no QAM argument in
            // between. The 16-bit fields keep the low 16 bits of what was typed.
            stParam.stDvbs.u16SymbolRate = static_cast<QZ_U16>(p2);
            stParam.stDvbs.u8Polarity = static_cast<QZ_U8>(p3);
            stParam.stDvbs.u32ToneBurst = p4;
            stParam.stDvbs.u32LnbPower = p5;
            stParam.stDvbs.u32Diseqc = p6;
            stParam.stDvbs.u32DiseqcPort = p7;
            stParam.stDvbs.u32Tone = p8;
            stParam.stDvbs.u16LnbLowFreq = static_cast<QZ_U16>(p9);
            stParam.stDvbs.u16LnbHighFreq = static_cast<QZ_U16>(p10);
            stParam.stDvbs.u32LnbType = p11;
            break;
        case E_QZ_TUNER_MODE_PAL:
        case E_QZ_TUNER_MODE_SECAM:
        case E_QZ_TUNER_MODE_NTSC:
            stParam.stAtv.u32Frequency = p1;
            stParam.stAtv.bVIFInternal = static_cast<QZ_U8>(p3);
            // The three analog modes share one record, so the mode itself must travel inside it.
            // p2 is the audio standard and p3 the VIF flag.
            stParam.stAtv.eAtvTunerMode = mode;
            stParam.stAtv.eAtvAudioStandard = p2;
            if (mode == E_QZ_TUNER_MODE_PAL)
                infof(__func__, 1600, "u32Frequency:%u, eAtvAudioStandard:%d, eAtvTunerMode:%d, bVIFInternal:%d\n", p1,
                      static_cast<int>(p2), static_cast<int>(mode), static_cast<int>(stParam.stAtv.bVIFInternal));
            break;
        case E_QZ_TUNER_MODE_ISDBC:
        case E_QZ_TUNER_MODE_ISDBS: blk::verdict(false, "qz_demo_tuner", 1643, __func__); break;
        default: break;  // DVB-T2 tunes the cleared record
    }
    return judge(__func__, 1648, 1650, "QZ_TUNER_Tune(hTuner, &stParam, u32TuneModel)",
                 QZ_TUNER_Tune(h, &stParam, u32TuneModel));
}

// Polls for a lock until _u32TunerLockTimeoutMs has passed and returns 1 on lock, 0 on timeout.
// The deadline is tested after the sleep, so even a timeout of 0 gets one try. With 250 ms and
// quick calls, the tries fall at about 0, 100 and 200 ms, and the check at 300 ms ends the loop.
QZ_S32 QZ_DEMO_SCRIPT_TUNER_Dtv_CheckLockStatus(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    long long deadline = monotonic_ms() + _u32TunerLockTimeoutMs;
    if (!slot_ok(u32Index, __func__, 1389)) return 0;
    QZ_HANDLE h = chosen(u32Index, eHandleType, __func__, 1390);
    int retry = 0;
    for (;;) {
        QZ_U16 snr = 0;
        QZ_FLOAT ber = 0;
        QZ_U32 quality = 0, strength = 0;
        if (QZ_TUNER_GetLock(h) == QZ_OK) {
            const char* banner = "===================================";
            info(__func__, 1400, banner);
            info(__func__, 1401, "Tuner Locked!!!");
            info(__func__, 1402, banner);
            // The four readings are for information: one that fails prints its own message, the
            // others are still read, and the command passes because the lock alone decides.
            if (QZ_TUNER_GetSnr(h, &snr) == QZ_OK) infof(__func__, 1405, "SNR=%d\n", snr);
            else info(__func__, 1407, "QZ_TUNER_GetSnr failed ");
            if (QZ_TUNER_GetBer(h, &ber) == QZ_OK) infof(__func__, 1410, "BER=%f\n", static_cast<double>(ber));
            else info(__func__, 1412, "QZ_TUNER_GetBer failed ");
            if (QZ_TUNER_GetAttr(h, E_QZ_TUNER_CMD_GET_SIGNAL_QUALITY, &quality) == QZ_OK)
                infof(__func__, 1415, "Signal quality=%u\n", quality);
            else info(__func__, 1417, "QZ_TUNER_GetAttr GET_SIGNAL_QUALITY failed ");
            if (QZ_TUNER_GetAttr(h, E_QZ_TUNER_CMD_GET_SIGNAL_STRENGTH, &strength) == QZ_OK)
                infof(__func__, 1420, "Signal strength=%u\n", strength);
            else info(__func__, 1422, "QZ_TUNER_GetAttr GET_SIGNAL_STRENGTH failed ");
            info(__func__, 1424, banner);
            blk::pass(_u8TunerDemoDbgLevel, __func__, 1436);
            return 1;
        }
        infof(__func__, 1440, "retry to lock %d\n", ++retry);
        usleep(100 * 1000);
        if (monotonic_ms() >= deadline) break;
    }
    info(__func__, 1445, "can not lock!!!");
    blk::err_text(_u8TunerDemoDbgLevel, __func__, 1446, "qz_demo_tuner");
    return 0;
}

// Analog signals have no lock call here; a usable AFC distance counts as the lock. Ten tries with
// a second after each make a failure take about ten seconds.
QZ_S32 QZ_DEMO_SCRIPT_TUNER_Atv_CheckLockStatus(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    if (!slot_ok(u32Index, __func__, 1455)) return 0;
    QZ_HANDLE h = chosen(u32Index, eHandleType, __func__, 1456);
    for (int i = 0; i < 10; ++i) {
        // Preset in every round, so that a read which leaves the variable untouched counts as out
        // of range and is tried again.
        QZ_U32 afc = QZ_TUNER_AFC_OUT_OF_RANGE;
        QZ_TUNER_GetAttr(h, E_QZ_TUNER_CMD_ATV_GET_AFC_DISTANCE, &afc);
        if (afc != QZ_TUNER_AFC_OUT_OF_RANGE) {
            infof(__func__, 1462, ">>>>>>>>>>>>>>>>>>>>>AFC Distance = 0x%0x\n", afc);
            return 1;
        }
        info(__func__, 1466, "AFC out of range,retry to get AFC!!!");
        sleep(1);
    }
    return 0;
}

// Sets the level inside the tuner library. The messages of this module follow
// QZ_DEMO_SCRIPT_TUNER_SetDemoDebugLevel instead.
QZ_S32 QZ_DEMO_SCRIPT_TUNER_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel) {
    return judge(__func__, 1723, 1725, "QZ_TUNER_SetDebug(QZ_DBG_CMD_SET_LEVEL ,eDbgLevel)",
                 QZ_TUNER_SetDebug(QZ_DBG_CMD_SET_LEVEL, eDbgLevel));
}

QZ_S32 QZ_DEMO_SCRIPT_TUNER_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel) {
    // Stored before the confirmation is printed, so the confirmation is already given the new
    // level.
    _u8TunerDemoDbgLevel = static_cast<QZ_U8>(eLevel);
    blk::demo_level_set(_u8TunerDemoDbgLevel, __func__, 1840);
    return 1;
}

QZ_S32 QZ_DEMO_SCRIPT_TUNER_GetCurrentIfFreq(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                             QZ_U32* pu32RetIfFreq) {
    if (!slot_ok(u32Index, __func__, 1828)) return 0;
    QZ_HANDLE h = chosen(u32Index, eHandleType, __func__, 1829);
    return judge(__func__, 1831, 1832,
                 "QZ_TUNER_GetAttr(hTuner ,E_QZ_TUNER_CMD_ATV_GET_IF_FREQ, &u32RetIfFreq)",
                 QZ_TUNER_GetAttr(h, E_QZ_TUNER_CMD_ATV_GET_IF_FREQ, pu32RetIfFreq));
}

void QZ_DEMO_SCRIPT_TUNER_VariableInit() { tables().reset(); }

// ---------------------------------------------------------------- help, auto test, entry

namespace {
const char kDashes[] = "--------------------------------------------------------------------------------------";
}

QZ_S32 QZ_DEMO_TUNER_Cmd_Help() {
    clear_screen();
    static const char* const kText[] = {kDashes,
                                        "This guidance will help you to understand how to run Tuner Demo use Cmd mode!",
                                        kDashes,
                                        "\nIf enter tuner test:",
                                        "DVBC Mode:",
                                        "QZ_ModuleTest_TUNER_InstallEnv DVBC <Freq> <QAM> <SymRate>",
                                        "Ex: QZ_ModuleTest_TUNER_InstallEnv DVBC 594000 64 6875",
                                        "DTMB Mode:",
                                        "QZ_ModuleTest_TUNER_InstallEnv DTMB <Freq> <BW>",
                                        "Ex: QZ_ModuleTest_TUNER_InstallEnv DVBC 722000 8 ",
                                        "\nIf exit tuner test:",
                                        "QZ_ModuleTest_TUNER_UninstallEnv"};
    // The row count comes from the array itself, so help rows can be added without changing a
    // number. A row that starts with a newline gives an empty line before it.
    lines(kText, sizeof kText / sizeof kText[0]);
    return 1;
}

void QZ_DEMO_TUNER_Help(char** argv) {
    // Passing a null pointer to %s is undefined, and DEMO_TUNER_main can come here with a null
    // argv, hence the fallback name.
    const char* p = argv && argv[0] ? argv[0] : "demo_tuner";
    clear_screen();
    std::printf("%s\n", kDashes);
    std::printf("This guidance will help you to understand how to run Tuner Demo!\n");
    std::printf("%s\n", kDashes);
    std::printf("<1> If tuner mode belongs to ATV:\n");
    std::printf("      %s <Is Run Background> <AtvMode> <Freq> (if run background,add '&')\n", p);
    std::printf("       Front      Ex: %s 0 PAL 100050\n", p);
    std::printf("       Background Ex: %s 1 PAL 100050 &\n", p);
    std::printf("<2> If tuner mode is DVBC:\n");
    std::printf("      %s <Is Run Background> <TestCase> <DtvMode> <Freq> <Qam> <SymRate>  (if run background,add '&')\n",
                p);
    std::printf("       Front      Ex: %s 0 DVBC 594000 64 6875\n", p);
    std::printf("       Background Ex: %s 1 DVBC 594000 64 6875 &\n", p);
    std::printf("<2> If tuner mode is DTMB:\n");
    std::printf("      %s <Is Run Background> <TestCase> <DtvMode> <Freq> <BandWidth> (if run background,add '&')\n", p);
    std::printf("       Front      Ex: %s 0 DTMB 722000 8 \n", p);
    std::printf("       Background Ex: %s 1 DTMB 722000 8 &\n", p);
}

QZ_S32 Auto_Test_Tuner_main() {
    // Outside an automatic test run there is no auto vector: the module's default one serves.
    char** vec = qz_demo_tuner_dvbc;
    if (QZ_DEMO_COMMON_GetAutoTestFlag() == 1) {
        std::printf("change dvbc tuner freq:%s \n", qz_demo_auto_tuner_dvbc[1]);
        vec = qz_demo_auto_tuner_dvbc;
    }
    (void)QZ_DEMO_TUNER_Lock(vec, &_hTunerHandle);
    // The handle is read after QZ_DEMO_TUNER_Lock has been given its address. The return value is
    // that of the exit step; the lock result is dropped on purpose by the void cast.
    return QZ_DEMO_TUNER_Exit(_hTunerHandle);
}

int DEMO_TUNER_main(int argc, char** argv) {
    if (argc <= 1 || !argv) {
        QZ_DEMO_TUNER_Help(argv);
        std::printf("please re-run this test demo!\n");
        return 0;
    }
    // The strings each standard needs must be there before the tuner is touched.
    QZ_U32 mode = argc > 2 ? _GetTunerModeFromString(argv[2]) : 0;
    // Counts the program name as well. "demo 0 DVBC 594000 64 6875" is six strings, "demo 0 DTMB
    // 722000 8" five and "demo 0 PAL 100050" four. With just "demo 0" the mode is 0, three are
    // needed and the help appears.
    int needed = 3;
    switch (mode) {
        case E_QZ_TUNER_MODE_PAL:
        case E_QZ_TUNER_MODE_SECAM:
        case E_QZ_TUNER_MODE_NTSC: needed = 4; break;
        case E_QZ_TUNER_MODE_DVBC: needed = 6; break;
        case E_QZ_TUNER_MODE_DTMB: needed = 5; break;
        default: break;
    }
    if (argc < needed) {
        QZ_DEMO_TUNER_Help(argv);
        std::printf("please re-run this test demo!\n");
        return 0;
    }
    // Base 0 accepts decimal, 0x and leading-zero octal. Text that is not a number gives 0, which
    // means foreground.
    QZ_U8 background = static_cast<QZ_U8>(std::strtol(argv[1], nullptr, 0));
    QZ_DEMO_TUNER_Init();
    switch (mode) {
        case E_QZ_TUNER_MODE_PAL:
        case E_QZ_TUNER_MODE_SECAM:
        case E_QZ_TUNER_MODE_NTSC:
            // The analog vector starts with the mode name at index 0 and is passed whole. The
            // digital vectors below are filled from index 1 and passed from there, so their lock
            // functions see the frequency first. In both cases the pointers into argv are stored,
            // not copies of the text.
            qz_demo_tuner_atv[0] = argv[2];
            qz_demo_tuner_atv[1] = argv[3];
            (void)QZ_DEMO_TUNER_LockAtv(qz_demo_tuner_atv);
            break;
        case E_QZ_TUNER_MODE_DVBC:
            // argv[3], argv[4] and argv[5] land in entries 1, 2 and 3: frequency, QAM and symbol
            // rate.
            for (int i = 1; i <= 3; ++i) qz_demo_tuner_dvbc[i] = argv[2 + i];
            (void)QZ_DEMO_TUNER_LockDvbc(qz_demo_tuner_dvbc + 1);
            break;
        case E_QZ_TUNER_MODE_DTMB:
            for (int i = 1; i <= 2; ++i) qz_demo_tuner_dtmb[i] = argv[2 + i];
            (void)QZ_DEMO_TUNER_LockDtmb(qz_demo_tuner_dtmb + 1);
            break;
        default: infof("DEMO_TUNER_main", 1922, "[%s:%d] wrong choice!!!\n", "DEMO_TUNER_main", 1922); break;
    }
    if (background) {
        // Keeps the process, and with it the open tuner, alive. This loop has no exit, so the
        // close and deinit below belong to the foreground run.
        for (;;) sleep(5);
    }
    // The handle is closed before the library is shut down.
    QZ_DEMO_TUNER_Close();
    QZ_DEMO_TUNER_DeInit();
    return 0;
}
