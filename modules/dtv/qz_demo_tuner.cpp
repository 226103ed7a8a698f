// Tuner lock flows: front-end bring-up, open, tune from an argument vector, lock check, and the
// main/sub bookkeeping that lets two flows hold a tuner each.
#include "qz_demo_tuner.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dtv_verdict.h"
#include "qz_gpio.h"
#include "qz_iic.h"

// Set once QZ_TUNER_Init has succeeded and cleared at the end of a complete deinit. While it is
// set, further init calls return at once, so each lock flow can call init without harm.
QZ_U8 _gbTunerModuleInit = 0;
// The current tuner: opening writes it, and tuning, lock checks and closing act on it. With two
// flows active it is the one opened last, so a flow must keep its own handle and give it to
// QZ_DEMO_TUNER_Exit.
QZ_HANDLE _hTunerHandle = QZ_INVALID_HANDLE;
// Main and sub record which handles are still in use by flows. The module is shut down on exit
// only when both are invalid.
QZ_HANDLE _hTunerMain = QZ_INVALID_HANDLE;
QZ_HANDLE _hTunerSub = QZ_INVALID_HANDLE;
// Written by the interactive open and read by the interactive tune and check. The lock flows do
// not update it.
QZ_U32 _geCurrentTunerMode = 0;
QZ_HANDLE _hTunerGpio = QZ_INVALID_HANDLE;
// Indexed by position in the bus table of _QZ_DEMO_IIC_Init, not by bus number: entry 3 is bus 4
// and entry 4 is bus 13.
QZ_HANDLE _hTunerIic[5] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE,
                           QZ_INVALID_HANDLE};
QZ_U32 _u32TunerLockTimeoutMs = 10000;

namespace {

// The default vectors are writable: the install command and the stand-alone entry overwrite
// them. Each entry points into storage of its own, so a vector never outlives its strings.
struct Vec {
    std::string s[4];
};
// Element 0 is the standard and element 1 the frequency. After that the layouts differ: DVBC has
// QAM order and symbol rate, DTMB a bandwidth, DVBT and DVBT2 a bandwidth and PLP id, DVBS a
// symbol rate and polarity. Unused places are empty strings.
Vec v_dvbc{{"DVBC", "594000", "64", "6875"}}, v_dtmb{{"DTMB", "594000", "8", ""}},
    v_dvbt{{"DVBT", "594000", "8", "0"}}, v_dvbt2{{"DVBT2", "594000", "8", "0"}},
    v_dvbs{{"DVBS", "594000", "6875", "0"}}, v_atv{{"PAL", "100050", "", ""}},
    v_auto_dvbc{{"DVBC", "786000", "64", "6875"}}, v_auto_dtmb{{"DTMB", "482000", "8", ""}};

// Stores raw pointers into the strings' buffers. Assigning to a string can move its buffer, so a
// vector has to be pointed again after each change. The count n must fit both the pointer array
// and the four strings.
void point(char** vec, Vec& v, int n) {
    for (int i = 0; i < n; ++i) vec[i] = v.s[i].data();
}

// Stores the strings of an install into a vector's own storage.
void store(char** vec, Vec& v, int n, char* const* src) {
    // A null argument becomes an empty string, because a std::string must not be assigned from a
    // null pointer. num() later reads such a field as 0.
    for (int i = 0; i < n; ++i) v.s[i] = src[i] ? src[i] : "";
    point(vec, v, n);
}

// Missing and non-numeric text both give 0, so a blank bandwidth or QAM order reaches the lookup
// as 0 and is rejected there.
int num(const char* s) { return s ? std::atoi(s) : 0; }

// The line is a number chosen by the caller and not __LINE__, so the verdict output stays the same
// when code in this file moves.
#define TUNER_PASS(line, fn) DTV_VERDICT_PASS("qz_demo_tuner", line, fn)
#define TUNER_FAIL(line, fn) DTV_VERDICT_FAIL("qz_demo_tuner", line, fn)

// Writes the new handle over the current one without closing the earlier tuner, which then stays
// reachable through the main or sub entry that recorded it.
QZ_RESULT open_tuner(QZ_U32 mode) {
    QZ_TUNER_OpenParams_t op;
    std::memset(&op, 0, sizeof op);
    op.u16Size = sizeof op;
    op.u8Index = 0xFF;
    op.eMode = mode;
    return QZ_TUNER_Open(&op, &_hTunerHandle);
}

// What differs between the digital locks in their reports: the function name, the message for a
// failed check, and one verdict line number per outcome.
struct LockLines {
    const char* fn;
    const char* check_msg;
    int open_fail, tune_fail, pass, check_fail;
};

// The steps every digital lock shares once the record is filled.
QZ_S32 tune_and_check(const LockLines& l, const QZ_TUNER_TuneParams_t& p) {
    // Expects open_for to have succeeded, since it tunes whatever _hTunerHandle holds. No failure
    // path closes the tuner; that is left to QZ_DEMO_TUNER_Exit.
    if (QZ_TUNER_Tune(_hTunerHandle, &p, 0) != QZ_OK) {
        std::printf("QZ_TUNER_Tune failed\n");
        TUNER_FAIL(l.tune_fail, l.fn);
        return 0;
    }
    if (_DEMO_TUNER_CheckLockStatus() == 1) {
        TUNER_PASS(l.pass, l.fn);
        return 1;
    }
    std::printf("%s\n", l.check_msg);
    TUNER_FAIL(l.check_fail, l.fn);
    return 0;
}

bool open_for(const LockLines& l, QZ_U32 mode) {
    if (open_tuner(mode) != QZ_OK) {
        std::printf("QZ_TUNER_Open failed\n");
        TUNER_FAIL(l.open_fail, l.fn);
        return false;
    }
    return true;
}

}  // namespace

// Lengths follow the layouts: most hold four elements, dtmb three and atv two. They carry no
// terminator, so code that walks one must know its length; the automatic dtmb vector alone ends in
// a null.
char* qz_demo_tuner_dvbc[4];
char* qz_demo_tuner_dtmb[3];
char* qz_demo_tuner_dvbt[4];
char* qz_demo_tuner_dvbt2[4];
char* qz_demo_tuner_dvbs[4];
char* qz_demo_tuner_atv[2];
char* qz_demo_auto_tuner_dvbc[4];
char* qz_demo_auto_tuner_dtmb[4];
char qz_demo_auto_tunerfreq[8] = "786000";

namespace {
// The constructor runs during static initialisation and fills the vectors before main. It must
// stay below the Vec objects: within one source file statics are built in order of definition, and
// the pointers need finished strings.
struct VectorsInit {
    VectorsInit() {
        point(qz_demo_tuner_dvbc, v_dvbc, 4);
        point(qz_demo_tuner_dtmb, v_dtmb, 3);
        point(qz_demo_tuner_dvbt, v_dvbt, 4);
        point(qz_demo_tuner_dvbt2, v_dvbt2, 4);
        point(qz_demo_tuner_dvbs, v_dvbs, 4);
        point(qz_demo_tuner_atv, v_atv, 2);
        point(qz_demo_auto_tuner_dvbc, v_auto_dvbc, 4);
        point(qz_demo_auto_tuner_dtmb, v_auto_dtmb, 3);
        // Only three strings exist for this four-element vector, so the last place is set to null
        // explicitly.
        qz_demo_auto_tuner_dtmb[3] = nullptr;
    }
} vectors_init;
}  // namespace

// Compares whole names and is case-sensitive: "DVBT" gives 1, "DVBT2" gives 512 and "dvbt" gives
// 0. Each mode is a separate bit, so 0 is free to mean a null or unknown name.
QZ_U32 _GetTunerModeFromString(const char* name) {
    static const struct {
        const char* name;
        QZ_U32 mode;
    } kNames[] = {{"PAL", 32},  {"SEC", 64},    {"NTSC", 128}, {"DVBC", 2},    {"DTMB", 8},     {"DVBT", 1},
                  {"DVBT2", 512}, {"DVBS", 4}, {"ISDBC", 256}, {"ISDBT", 1024}, {"ISDBS", 2048}};
    if (!name) return 0;
    for (const auto& n : kNames)
        if (std::strcmp(name, n.name) == 0) return n.mode;
    return 0;
}

// The code counts up from 16 in powers of two, so 64 gives 2 and 256 gives 4. As 0 is a valid code
// for order 16, callers must test for a negative result and not for zero.
QZ_S32 _GetQamFromInt(QZ_S32 order) {
    switch (order) {
        case 16: return 0;
        case 32: return 1;
        case 64: return 2;
        case 128: return 3;
        case 256: return 4;
        default: return -1;
    }
}

// 6, 7 and 8 give 0, 1 and 2. Here too 0 is a valid answer, so only a negative value means
// rejection.
QZ_S32 _GetBandwidthFromInt(QZ_S32 mhz) {
    switch (mhz) {
        case 6: return 0;
        case 7: return 1;
        case 8: return 2;
        default: return -1;
    }
}

// ---------------------------------------------------------------- lock check

QZ_S32 _DEMO_TUNER_CheckLockStatus() {
    QZ_U32 type = 0;
    // The open tuner is asked for its own type so that the handle request below can name the same
    // mode. This lets one check serve all the digital standards.
    if (QZ_TUNER_GetFrontendType(_hTunerHandle, &type) == QZ_OK) {
        std::printf("Current Tuner Mode is %u\n", type);
    } else {
        // Without the type there is no query to make: the check fails as a failed GetHandle.
        std::printf("QZ_TUNER_GetFrontendType failed\n");
        std::printf("QZ_TUNER_GetHandle failed\n");
        TUNER_FAIL(193, "_DEMO_TUNER_CheckLockStatus");
        return 0;
    }
    QZ_TUNER_OpenParams_t q;
    std::memset(&q, 0, sizeof q);
    q.u16Size = sizeof q;
    q.u8Index = 0xFF;
    q.eMode = type;
    QZ_HANDLE got = QZ_INVALID_HANDLE, dup = QZ_INVALID_HANDLE;
    if (QZ_TUNER_GetHandle(&q, &got) != QZ_OK) {
        std::printf("QZ_TUNER_GetHandle failed\n");
        TUNER_FAIL(193, "_DEMO_TUNER_CheckLockStatus");
        return 0;
    }
    // The polling uses a duplicate of its own, separate from _hTunerHandle, which stays open
    // whatever the check finds.
    if (QZ_TUNER_DupHandle(got, 1, &dup) != QZ_OK) {
        std::printf("QZ_TUNER_DupHandle failed\n");
        TUNER_FAIL(201, "_DEMO_TUNER_CheckLockStatus");
        // This return skips the shared cleanup at the end, so the handle already obtained has to
        // be released here.
        QZ_TUNER_Close(got);
        return 0;
    }
    // A monotonic clock: a wall-clock step must neither end nor stretch the wait.
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Works in milliseconds: at 5 s and 250000000 ns with a timeout of 10000, the deadline is 5000
    // + 250 + 10000 = 15250. The LL suffix makes the seconds product 64 bits wide, so a long
    // uptime cannot overflow it.
    long long deadline = ts.tv_sec * 1000LL + ts.tv_nsec / 1000000 + _u32TunerLockTimeoutMs;
    QZ_S32 result = 0;
    int retry = 0;
    // The lock is queried before the deadline is looked at, so there is at least one attempt even
    // with a timeout of 0. With the default of 10000 ms and a 100 ms pause, about a hundred
    // attempts fit.
    for (;;) {
        QZ_U16 snr = 0;
        QZ_FLOAT ber = 0;
        QZ_U32 quality = 0, strength = 0;
        if (QZ_TUNER_GetLock(dup) == QZ_OK) {
            std::printf("===================================\n");
            std::printf("Tuner Locked!!!\n");
            std::printf("===================================\n");
            // These four readings are for information. A failed one prints a message, but the lock
            // still counts as a pass.
            if (QZ_TUNER_GetSnr(dup, &snr) == QZ_OK) std::printf("SNR=%d\n", snr);
            else std::printf("QZ_TUNER_GetSnr failed ");
            if (QZ_TUNER_GetBer(dup, &ber) == QZ_OK) std::printf("BER=%f\n", ber);
            else std::printf("QZ_TUNER_GetBer failed ");
            if (QZ_TUNER_GetAttr(dup, E_QZ_TUNER_CMD_GET_SIGNAL_QUALITY, &quality) == QZ_OK)
                std::printf("Signal quality=%u\n", quality);
            else std::printf("QZ_TUNER_GetAttr GET_SIGNAL_QUALITY failed ");
            if (QZ_TUNER_GetAttr(dup, E_QZ_TUNER_CMD_GET_SIGNAL_STRENGTH, &strength) == QZ_OK)
                std::printf("Signal strength=%u\n", strength);
            else std::printf("QZ_TUNER_GetAttr GET_SIGNAL_STRENGTH failed ");
            std::printf("===================================\n");
            TUNER_PASS(255, "_DEMO_TUNER_CheckLockStatus");
            result = 1;
            break;
        }
        std::printf("retry to lock %d\n", ++retry);
        usleep(100 * 1000);
        clock_gettime(CLOCK_MONOTONIC, &ts);
        if (ts.tv_sec * 1000LL + ts.tv_nsec / 1000000 >= deadline) {
            std::printf("can not lock!!!\n");
            TUNER_FAIL(269, "_DEMO_TUNER_CheckLockStatus");
            break;
        }
    }
    // Reached on both lock and timeout, so the two handles taken for the check are released either
    // way.
    if (got != QZ_INVALID_HANDLE) QZ_TUNER_Close(got);
    if (dup != QZ_INVALID_HANDLE) QZ_TUNER_Close(dup);
    return result;
}

// Polls up to ten times, one second apart, so a failure takes about nine seconds. It uses the
// current handle directly and ignores _u32TunerLockTimeoutMs.
QZ_S32 _DEMO_TUNER_Atv_CheckLockStatus() {
    for (int i = 0; i < 10; ++i) {
        QZ_U32 afc = 0;
        QZ_TUNER_GetAttr(_hTunerHandle, E_QZ_TUNER_CMD_ATV_GET_AFC_DISTANCE, &afc);
        if (afc != QZ_TUNER_AFC_OUT_OF_RANGE) {
            std::printf(">>>>>>>>>>>>>>>>>>>>>AFC Distance = 0x%0x\n", afc);
            return 1;
        }
        std::printf("AFC out of range,retry to get AFC!!!\n");
        // No pause after the tenth attempt, as no further read would follow it.
        if (i < 9) sleep(1);
    }
    return 0;
}

// ---------------------------------------------------------------- per-standard locks

QZ_S32 QZ_DEMO_TUNER_LockDvbc(char** argv) {
    static const LockLines l{"QZ_DEMO_TUNER_LockDvbc", "Dvbc_CheckLockStatus failed", 917, 931, 937, 942};
    // This vector starts at the frequency: QZ_DEMO_TUNER_Lock skips the standard name, so argv[0]
    // is the frequency, argv[1] the QAM order and argv[2] the symbol rate. The mode is therefore
    // fixed here.
    if (!open_for(l, E_QZ_TUNER_MODE_DVBC)) return 0;
    QZ_S32 qam = _GetQamFromInt(num(argv[1]));
    // A rejected order is reported under the tune line, though no tune was attempted. The tuner is
    // already open at this point and remains so.
    if (qam < 0) {
        std::printf("Invalid QAM order %d\n", num(argv[1]));
        TUNER_FAIL(l.tune_fail, l.fn);
        return 0;
    }
    QZ_TUNER_TuneParams_t p;
    std::memset(&p, 0, sizeof p);
    p.stDvbc.u32Frequency = static_cast<QZ_U32>(num(argv[0]));
    p.stDvbc.eQam = static_cast<QZ_U32>(qam);
    // The field is 16 bits wide: 6875 fits, but a value above 65535 would lose its upper bits.
    p.stDvbc.u16SymbolRate = static_cast<QZ_U16>(num(argv[2]));
    return tune_and_check(l, p);
}

// As with DVBC, the vector begins at the frequency, so argv[1] is the bandwidth.
QZ_S32 QZ_DEMO_TUNER_LockDtmb(char** argv) {
    static const LockLines l{"QZ_DEMO_TUNER_LockDtmb", "Dtmb_CheckLockStatus failed", 956, 969, 975, 980};
    if (!open_for(l, E_QZ_TUNER_MODE_DTMB)) return 0;
    QZ_S32 bw = _GetBandwidthFromInt(num(argv[1]));
    if (bw < 0) {
        std::printf("Invalid bandwidth %d\n", num(argv[1]));
        TUNER_FAIL(l.tune_fail, l.fn);
        return 0;
    }
    QZ_TUNER_TuneParams_t p;
    std::memset(&p, 0, sizeof p);
    // DTMB has no record of its own here; frequency and bandwidth travel in the stDvbt member.
    p.stDvbt.u32Frequency = static_cast<QZ_U32>(num(argv[0]));
    p.stDvbt.eBandwidth = static_cast<QZ_U32>(bw);
    return tune_and_check(l, p);
}

QZ_S32 QZ_DEMO_TUNER_LockDvbt(char** argv) {
    static const LockLines l{"QZ_DEMO_TUNER_LockDvbt", "Dvbt_CheckLockStatus failed", 994, 1009, 1015, 1020};
    // Takes the full vector, name included, and derives the mode from it. That is how one function
    // serves both standards: "DVBT" opens mode 1 and "DVBT2" mode 512.
    if (!open_for(l, _GetTunerModeFromString(argv[0]))) return 0;
    QZ_S32 bw = _GetBandwidthFromInt(num(argv[2]));
    if (bw < 0) {
        std::printf("Invalid bandwidth %d\n", num(argv[2]));
        TUNER_FAIL(l.tune_fail, l.fn);
        return 0;
    }
    QZ_TUNER_TuneParams_t p;
    std::memset(&p, 0, sizeof p);
    p.stDvbt.u32Frequency = static_cast<QZ_U32>(num(argv[1]));
    p.stDvbt.u8PlpId = static_cast<QZ_U8>(num(argv[3]));
    p.stDvbt.eBandwidth = static_cast<QZ_U32>(bw);
    p.stDvbt.u32Priority = 0;
    return tune_and_check(l, p);
}

QZ_S32 QZ_DEMO_TUNER_LockDvbs(char** argv) {
    static const LockLines l{"QZ_DEMO_TUNER_LockDvbs", "Dvbs_CheckLockStatus failed", 1034, 1056, 1062, 1067};
    // The full vector again, so the numbers start at argv[1]: frequency, symbol rate, polarity.
    if (!open_for(l, _GetTunerModeFromString(argv[0]))) return 0;
    QZ_TUNER_TuneParams_t p;
    std::memset(&p, 0, sizeof p);
    p.stDvbs.u32Frequency = static_cast<QZ_U32>(num(argv[1]));
    p.stDvbs.u16SymbolRate = static_cast<QZ_U16>(num(argv[2]));
    p.stDvbs.u8Polarity = static_cast<QZ_U8>(num(argv[3]));
    // The LNB settings are fixed here and cannot be changed through the argument vector.
    p.stDvbs.u16LnbLowFreq = 5150;
    p.stDvbs.u16LnbHighFreq = 5150;
    p.stDvbs.u32LnbType = 2;
    p.stDvbs.u32LnbPower = 1;
    return tune_and_check(l, p);
}

QZ_S32 QZ_DEMO_TUNER_LockAtv(char** argv) {
    // Opens in PAL mode whatever the name says; the named standard goes into the tune record
    // instead. Failures on this path are printed without a verdict line.
    if (open_tuner(E_QZ_TUNER_MODE_PAL) != QZ_OK) {
        std::printf("Tuner open error!\n");
        return 0;
    }
    QZ_TUNER_TuneParams_t p;
    std::memset(&p, 0, sizeof p);
    p.stAtv.u32Frequency = static_cast<QZ_U32>(num(argv[1]));
    p.stAtv.eAtvTunerMode = _GetTunerModeFromString(argv[0]);
    if (QZ_TUNER_Tune(_hTunerHandle, &p, 0) != QZ_OK) {
        std::printf("QZ_TUNER_Tune failed!!!\n");
        return 0;
    }
    if (_DEMO_TUNER_Atv_CheckLockStatus() == 0) {
        std::printf("ATV Lock Failed\n");
        return 0;
    }
    // Locked: the caller holds the tuner until it exits (a flow that passes "PAL" gets its
    // prompt back).
    return 1;
}

// ---------------------------------------------------------------- module

QZ_S32 _QZ_DEMO_GPIO_Init() {
    std::printf("enter _QZ_DEMO_GPIO_Init\n");
    QZ_GPIO_InitParams_t ip;
    std::memset(&ip, 0, sizeof ip);
    ip.u16SizeofStructure = sizeof ip;
    QZ_RESULT r = QZ_GPIO_Init(&ip);
    // Another module may have brought GPIO up first, so an already initialised driver counts as
    // success.
    if (r != QZ_OK && r != QZ_HAS_INITED) {
        std::printf("[%s][%d] QZ_GPIO_Init failed!!!\n", __FUNCTION__, 423);
        return 0;
    }
    QZ_HANDLE got = QZ_INVALID_HANDLE;
    // If a GPIO handle already exists, a duplicate of it is kept and the fetched one is closed on
    // both outcomes. A fresh open is made only when there is none to share.
    if (QZ_GPIO_GetHandle(&got) == QZ_OK && got != QZ_INVALID_HANDLE) {
        if (QZ_GPIO_DupHandle(got, 1, &_hTunerGpio) != QZ_OK || _hTunerGpio == QZ_INVALID_HANDLE) {
            std::printf("[%s][%d] QZ_GPIO_DupHandle failed!!!\n", __FUNCTION__, 444);
            QZ_GPIO_Close(got);
            return 0;
        }
        QZ_GPIO_Close(got);
        return 1;
    }
    QZ_GPIO_OpenParams_t op;
    std::memset(&op, 0, sizeof op);
    op.u16SizeofStructure = sizeof op;
    if (QZ_GPIO_Open(&op, &_hTunerGpio) != QZ_OK || _hTunerGpio == QZ_INVALID_HANDLE) {
        std::printf("[%s][%d] QZ_GPIO_Open failed!!!\n", __FUNCTION__, 435);
        return 0;
    }
    return 1;
}

QZ_S32 _QZ_DEMO_GPIO_DeInit() {
    std::printf("enter _QZ_DEMO_GPIO_DeInit\n");
    if (_hTunerGpio != QZ_INVALID_HANDLE && QZ_GPIO_Close(_hTunerGpio) != QZ_OK) {
        std::printf("[%s][%d] QZ_GPIO_Close failed!!!\n", __FUNCTION__, 461);
        return 0;
    }
    if (QZ_GPIO_DeInit() != QZ_OK) {
        std::printf("[%s][%d] QZ_GPIO_DeInit failed!!!\n", __FUNCTION__, 469);
        return 0;
    }
    _hTunerGpio = QZ_INVALID_HANDLE;
    return 1;
}

QZ_S32 _QZ_DEMO_IIC_Init() {
    static const struct {
        // The bus number is followed by the line numbers printed when duplicating, opening or
        // setting the speed fails for that bus.
        QZ_U32 bus;
        int dup_line, open_line, speed_line;
    } kBuses[5] = {{0, 511, 502, 613}, {1, 534, 525, 617}, {2, 557, 548, 621}, {4, 581, 572, 625}, {13, 605, 596, 629}};
    std::printf("enter _QZ_DEMO_IIC_Init\n");
    QZ_IIC_InitParams_t ip;
    std::memset(&ip, 0, sizeof ip);
    ip.u16SizeofStructure = sizeof ip;
    ip.u32Param = 1;
    QZ_RESULT r = QZ_IIC_Init(&ip);
    if (r != QZ_OK && r != QZ_HAS_INITED) {
        std::printf("[%s][%d] QZ_IIC_Init failed!!!\n", __FUNCTION__, 488);
        return 0;
    }
    // Each bus is handled on its own: share an existing handle if there is one, otherwise open the
    // bus. One that cannot be had leaves its entry invalid and the loop goes on, so the function
    // returns 1 even if some buses are absent.
    for (int i = 0; i < 5; ++i) {
        QZ_HANDLE got = QZ_INVALID_HANDLE;
        if (QZ_IIC_GetHandle(kBuses[i].bus, &got) == QZ_OK && got != QZ_INVALID_HANDLE) {
            if (QZ_IIC_DupHandle(got, 1, &_hTunerIic[i]) != QZ_OK || _hTunerIic[i] == QZ_INVALID_HANDLE) {
                std::printf("[%s][%d] QZ_IIC_DupHandle failed!!!\n", __FUNCTION__, kBuses[i].dup_line);
                // Clears whatever the failed call may have left, since deinit decides by this
                // value whether to close the entry.
                _hTunerIic[i] = QZ_INVALID_HANDLE;
            }
            QZ_IIC_Close(got);
            continue;
        }
        QZ_IIC_OpenParams_t op;
        std::memset(&op, 0, sizeof op);
        op.u16SizeofStructure = sizeof op;
        op.u32GroupId = kBuses[i].bus;
        if (QZ_IIC_Open(&op, &_hTunerIic[i]) == QZ_OK && _hTunerIic[i] != QZ_INVALID_HANDLE) {
            std::printf("QZ_IIC_Open gID = %u success!\n", kBuses[i].bus);
        } else {
            _hTunerIic[i] = QZ_INVALID_HANDLE;
            std::printf("[%s][%d][Warning] QZ_IIC_Open failed,but it may be not necessary!!!\n", __FUNCTION__,
                        kBuses[i].open_line);
        }
    }
    for (int i = 0; i < 5; ++i)
        if (QZ_IIC_SetSpeed(_hTunerIic[i], 1) != QZ_OK)
            std::printf("[%s][%d] QZ_IIC_SetSpeed failed!!!\n", __FUNCTION__, kBuses[i].speed_line);
    return 1;
}

QZ_S32 _QZ_DEMO_IIC_DeInit() {
    std::printf("enter _QZ_DEMO_IIC_DeInit\n");
    for (auto& h : _hTunerIic) {
        if (h == QZ_INVALID_HANDLE) continue;
        if (QZ_IIC_Close(h) != QZ_OK) {
            std::printf("[%s][%d] QZ_IIC_Close failed!!!\n", __FUNCTION__, __LINE__);
            return 0;
        }
        // Cleared one at a time, so if a later close fails, a second call skips the handles
        // already closed.
        h = QZ_INVALID_HANDLE;
    }
    if (QZ_IIC_DeInit() != QZ_OK) {
        std::printf("[%s][%d] QZ_IIC_DeInit failed!!!\n", __FUNCTION__, 681);
        return 0;
    }
    return 1;
}

// Brings up GPIO and IIC before the tuner driver, but only the tuner driver's result decides the
// return value. On failure the flag stays clear, so a later call runs every step again.
QZ_S32 QZ_DEMO_TUNER_Init() {
    if (_gbTunerModuleInit) {
        std::printf("TUNER Module already init!!!\n");
        return 1;
    }
    _QZ_DEMO_GPIO_Init();
    _QZ_DEMO_IIC_Init();
    QZ_TUNER_InitParams_t ip;
    std::memset(&ip, 0, sizeof ip);
    ip.u16Size = sizeof ip;
    if (QZ_TUNER_Init(&ip) != QZ_OK) {
        TUNER_FAIL(700, "QZ_DEMO_TUNER_Init");
        return 0;
    }
    _gbTunerModuleInit = 1;
    TUNER_PASS(704, "QZ_DEMO_TUNER_Init");
    return 1;
}

// Having no open tuner counts as failure and returns 0. If the driver refuses the close, the
// handle is kept so that it can be tried again.
QZ_S32 QZ_DEMO_TUNER_Close() {
    if (_hTunerHandle == QZ_INVALID_HANDLE) {
        std::printf("Tuner not opened!!!\n");
        return 0;
    }
    if (QZ_TUNER_Close(_hTunerHandle) != QZ_OK) {
        std::printf("Tuner:%u close failed!!!\n", _hTunerHandle);
        return 0;
    }
    _hTunerHandle = QZ_INVALID_HANDLE;
    TUNER_PASS(841, "QZ_DEMO_TUNER_Close");
    return 1;
}

// Takes things down in the reverse order of init: tuner, IIC, GPIO. The first failure ends the
// sequence with the module flag still set, so the next init call would return without doing
// anything.
QZ_S32 QZ_DEMO_TUNER_DeInit() {
    // Forgets the handle without closing it, so QZ_DEMO_TUNER_Close has to come first, as it does
    // in QZ_DEMO_TUNER_Exit.
    _hTunerHandle = QZ_INVALID_HANDLE;
    if (QZ_TUNER_DeInit() != QZ_OK) {
        TUNER_FAIL(850, "QZ_DEMO_TUNER_DeInit");
        return 0;
    }
    if (_QZ_DEMO_IIC_DeInit() != 1) {
        TUNER_FAIL(855, "QZ_DEMO_TUNER_DeInit");
        return 0;
    }
    if (_QZ_DEMO_GPIO_DeInit() != 1) {
        TUNER_FAIL(860, "QZ_DEMO_TUNER_DeInit");
        return 0;
    }
    _gbTunerModuleInit = 0;
    TUNER_PASS(864, "QZ_DEMO_TUNER_DeInit");
    return 1;
}

QZ_S32 QZ_DEMO_TUNER_Lock(char** argv, QZ_HANDLE* phTuner) {
    QZ_DEMO_TUNER_Init();
    QZ_S32 r = 0;
    // A null vector and an unknown name both give 0 and end in the default case. So do names that
    // are known but have no case here, such as "NTSC" or "ISDBT".
    switch (argv ? _GetTunerModeFromString(argv[0]) : 0) {
        case E_QZ_TUNER_MODE_DVBS: r = QZ_DEMO_TUNER_LockDvbs(argv); break;
        case E_QZ_TUNER_MODE_DVBT:
        case E_QZ_TUNER_MODE_DVBT2: r = QZ_DEMO_TUNER_LockDvbt(argv); break;
        // The name is dropped for DVBC and DTMB, whose lock functions count from the frequency.
        // The other branches pass the whole vector.
        case E_QZ_TUNER_MODE_DVBC: r = QZ_DEMO_TUNER_LockDvbc(argv + 1); break;
        case E_QZ_TUNER_MODE_DTMB: r = QZ_DEMO_TUNER_LockDtmb(argv + 1); break;
        case E_QZ_TUNER_MODE_PAL: r = QZ_DEMO_TUNER_LockAtv(argv); break;
        default: std::printf("[%s:%d] wrong choice!!!\n", "QZ_DEMO_TUNER_Lock", 1129); break;
    }
    // Recorded whether or not the lock succeeded, so that a tuner opened by a failed attempt can
    // still be released through exit. The first flow takes main and the second sub; with both
    // taken, nothing is recorded.
    if (_hTunerMain == QZ_INVALID_HANDLE) _hTunerMain = _hTunerHandle;
    else if (_hTunerSub == QZ_INVALID_HANDLE) _hTunerSub = _hTunerHandle;
    if (phTuner) *phTuner = _hTunerHandle;
    return r;
}

// Makes the given tuner current, because closing works on _hTunerHandle. Afterwards the current
// handle is invalid even if the other flow still has its tuner open.
QZ_S32 QZ_DEMO_TUNER_Exit(QZ_HANDLE hTuner) {
    _hTunerHandle = hTuner;
    QZ_S32 r = QZ_DEMO_TUNER_Close();
    if (hTuner == _hTunerMain) _hTunerMain = QZ_INVALID_HANDLE;
    else if (hTuner == _hTunerSub) _hTunerSub = QZ_INVALID_HANDLE;
    // The last flow out shuts the module down, and the deinit result then replaces that of the
    // close. With main and sub both held, the first exit only closes its own tuner.
    if (_hTunerMain == QZ_INVALID_HANDLE && _hTunerSub == QZ_INVALID_HANDLE) r = QZ_DEMO_TUNER_DeInit();
    return r;
}

// ---------------------------------------------------------------- interactive steps

QZ_S32 QZ_DEMO_TUNER_Cmd_Open() {
    if (!_gbTunerModuleInit) {
        std::printf("TUNER Module not init!!!");
        return 0;
    }
    static const char* const kList[] = {"Tuner mode list:", "0.DVBT", "1.DVBC", "2.DVBS", "3.DTMB", "4.ATSC",
                                        "5.ATV PAL", "6.ATV SECAM", "7.ATV NTSC", "Please input tuner mode:"};
    for (const char* s : kList) std::printf("%s\n", s);
    std::fflush(stdout);
    int n = -1;
    // Input that is not a number becomes -1, which gives mode 0 on the next line.
    if (std::scanf("%d", &n) != 1) n = -1;
    // The menu number is a bit position: 1 gives 2 (DVBC), 3 gives 8 (DTMB) and 5 gives 32 (PAL).
    // The range test keeps the shift defined, as shifting a 32-bit value by a negative count or by
    // 32 or more is not.
    QZ_U32 mode = (n >= 0 && n < 32) ? (1u << n) : 0;
    if (open_tuner(mode) != QZ_OK) {
        std::printf("Tuner mode:%d Open fail\n", n);
        return 0;
    }
    // Set only after a successful open, so a failed one leaves the earlier mode in force for the
    // tune and check commands.
    _geCurrentTunerMode = mode;
    return 1;
}

// Returns 0 for success and 3 for failure, the reverse of the 1 and 0 used by most functions here.
// QZ_DEMO_TUNER_Cmd_Tune translates it.
QZ_S32 _DEMO_TUNER_Cmd_Dvbc_Tune() {
    std::printf("Please input <Freq> <Qam> <SymRate>,Ex: 490000 64 6875\n");
    std::fflush(stdout);
    int f = 0, q = 0, s = 0;
    if (std::scanf("%d %d %d", &f, &q, &s) != 3) {
        std::printf("Dvbc Tune fail (Freq:%d,Qam:%d,SymRate:%d)\n", f, q, s);
        return 3;
    }
    QZ_TUNER_TuneParams_t p;
    std::memset(&p, 0, sizeof p);
    p.stDvbc.u32Frequency = static_cast<QZ_U32>(f);
    QZ_S32 qam = _GetQamFromInt(q);
    p.stDvbc.eQam = static_cast<QZ_U32>(qam);
    p.stDvbc.u16SymbolRate = static_cast<QZ_U16>(s);
    // The order is tested first, so the -1 stored in the record above never reaches the driver.
    if (qam < 0 || QZ_TUNER_Tune(_hTunerHandle, &p, 0) != QZ_OK) {
        std::printf("Dvbc Tune fail (Freq:%d,Qam:%d,SymRate:%d)\n", f, q, s);
        return 3;
    }
    std::printf("Dvbc Tune return ok\n");
    return 0;
}

QZ_S32 _DEMO_TUNER_Cmd_Atv_Tune() {
    std::printf("not implement\n");
    return 5;
}

QZ_S32 QZ_DEMO_TUNER_Cmd_Tune() {
    if (!_gbTunerModuleInit) {
        std::printf("TUNER Module not init!!!\n");
        return 0;
    }
    QZ_S32 r;
    // Of the modes the menu can open, only DVBC and the three analog ones have a tune step. The
    // others are refused here even though their open succeeded.
    switch (_geCurrentTunerMode) {
        case E_QZ_TUNER_MODE_DVBC: r = _DEMO_TUNER_Cmd_Dvbc_Tune(); break;
        case E_QZ_TUNER_MODE_PAL:
        case E_QZ_TUNER_MODE_SECAM:
        case E_QZ_TUNER_MODE_NTSC: r = _DEMO_TUNER_Cmd_Atv_Tune(); break;
        default:
            std::printf("Invilid Tuner mode\n");
            std::printf("Tuner tune failed!!!\n");
            return 0;
    }
    if (r == 0) return 1;
    std::printf("Tuner tune failed!!!\n");
    return 0;
}

QZ_U8 QZ_DEMO_TUNER_CheckLockStatus() {
    QZ_S32 r;
    switch (_geCurrentTunerMode) {
        case E_QZ_TUNER_MODE_DVBC: r = _DEMO_TUNER_CheckLockStatus(); break;
        case E_QZ_TUNER_MODE_PAL:
        case E_QZ_TUNER_MODE_SECAM:
        case E_QZ_TUNER_MODE_NTSC: r = _DEMO_TUNER_Atv_CheckLockStatus(); break;
        default:
            std::printf("Invilid Tuner mode\n");
            // Neither pass nor fail: a mode without a check yields 3, so callers must compare with
            // 1 and not just test for non-zero.
            r = 3;
    }
    return static_cast<QZ_U8>(r);
}

// ---------------------------------------------------------------- module test commands

QZ_S32 QZ_ModuleTest_TUNER_InstallEnv(char* s0, char* s1, char* s2, char* s3) {
    char* src[4] = {s0, s1, s2, s3};
    switch (_GetTunerModeFromString(s0)) {
        case E_QZ_TUNER_MODE_DVBC:
            // The strings are copied into the default vector before locking, so the caller's
            // buffers may go away, and later users of that vector see the installed values.
            store(qz_demo_tuner_dvbc, v_dvbc, 4, src);
            return QZ_DEMO_TUNER_Lock(qz_demo_tuner_dvbc, &_hTunerHandle);
        case E_QZ_TUNER_MODE_DVBT:
            store(qz_demo_tuner_dvbt, v_dvbt, 4, src);
            return QZ_DEMO_TUNER_Lock(qz_demo_tuner_dvbt, &_hTunerHandle);
        case E_QZ_TUNER_MODE_DVBT2:
            store(qz_demo_tuner_dvbt2, v_dvbt2, 4, src);
            return QZ_DEMO_TUNER_Lock(qz_demo_tuner_dvbt2, &_hTunerHandle);
        case E_QZ_TUNER_MODE_DVBS:
            store(qz_demo_tuner_dvbs, v_dvbs, 4, src);
            return QZ_DEMO_TUNER_Lock(qz_demo_tuner_dvbs, &_hTunerHandle);
        case E_QZ_TUNER_MODE_DTMB:
            store(qz_demo_tuner_dtmb, v_dtmb, 3, src);
            return QZ_DEMO_TUNER_Lock(qz_demo_tuner_dtmb, &_hTunerHandle);
        case E_QZ_TUNER_MODE_PAL:
        case E_QZ_TUNER_MODE_SECAM:
        case E_QZ_TUNER_MODE_NTSC:
            // For analog standards only the vector is updated. No tuner is opened, and the 0
            // returned does not mean that a lock was tried.
            store(qz_demo_tuner_atv, v_atv, 2, src);
            return 0;
        default:
            std::printf("[%s:%d] wrong choice!!!\n", "QZ_ModuleTest_TUNER_InstallEnv", 1222);
            return 0;
    }
}

// Works on the current handle, so it releases the tuner opened last.
QZ_S32 QZ_ModuleTest_TUNER_UninstallEnv() { return QZ_DEMO_TUNER_Exit(_hTunerHandle); }
