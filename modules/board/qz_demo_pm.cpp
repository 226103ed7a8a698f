// Power-management demo: the install flow, standby and RTC flows, the entries and the console
// commands.
#include "board/qz_demo_pm.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "board/qz_demo_handle_family.h"
#include "board/qz_demo_smc.h"
#include "qz_smc.h"

namespace blk = qz_demo_blocks;

// Level used by the console commands' texts. The flows print with printf directly and do not
// consult it.
QZ_U8 _u8PmDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
// The tables have one slot per module class: the console commands use the class value itself as
// index, after slot_ok has accepted it.
QZ_HANDLE _hPMOpen[QZ_DEMO_PM_SLOTS];
QZ_HANDLE _hPMGet[QZ_DEMO_PM_SLOTS];
QZ_HANDLE _hPMDup[QZ_DEMO_PM_SLOTS];
QZ_U32 _u32PMGetCnt[QZ_DEMO_PM_SLOTS];
QZ_U32 _u32PMDupCnt[QZ_DEMO_PM_SLOTS];
// Text from which every init record takes its address bytes. The array has room for a full
// environment value plus the terminator, and the parser works on a copy, so the colons here
// survive.
char u8TmpEnvVal[QZ_FLASH_ENV_VALUE_MAX + 1] = "00:11:22:33:44:55";

namespace {
const char kTag[] = "qz_demo_pm";
const char kDefaultMac[] = "00:11:22:33:44:55";
// Handle of the install flow, kept apart from the console's slots. Resetting the console tables
// does not touch it.
QZ_HANDLE _hPmEnvHandle = QZ_INVALID_HANDLE;

// Built on first use and holding pointers to the arrays above, so the helpers always work on the
// live slots and counters.
const qz_demo_family::Tables& tables() {
    static const qz_demo_family::Tables t{kTag,    &_u8PmDemoDbgLevel, QZ_DEMO_PM_SLOTS, _hPMOpen,    _hPMGet,
                                          _hPMDup, nullptr,            _u32PMGetCnt,     _u32PMDupCnt};
    return t;
}

void _QZ_DEMO_PM_Callback(QZ_HANDLE hPm, QZ_U32) { std::printf("PM Callback: Testing @handle: %x!!!\n", hPm); }

QZ_PM_OpenParams_t open_record(QZ_U32 c) {
    // Value-initialised, so fields not set below are zero. The size field carries sizeof the
    // record, which keeps it right if the structure grows.
    QZ_PM_OpenParams_t r{};
    r.u16SizeofStructure = sizeof r;
    r.eModuleClass = c;
    return r;
}

// The MAC text of the flash environment ("ethaddr"); the default text when it is not there.
// Nothing calls it: the init operations parse u8TmpEnvVal as it stands.
[[maybe_unused]] QZ_U32 _QZ_DEMO_PM_GetEthmac(void) {
    QZ_FLASH_InitParams_t init{sizeof(QZ_FLASH_InitParams_t), 0, 0};
    if (QZ_FLASH_Init(&init) != QZ_OK) return 0;
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    QZ_FLASH_OpenParams_t open{sizeof(QZ_FLASH_OpenParams_t), 0, E_QZ_FLASH_TYPE_EMMC, 0};
    // When the open fails, the handle of an already opened device is asked for instead; the
    // function gives up only if that fails too.
    if (QZ_FLASH_Open(&open, &h) != QZ_OK && QZ_FLASH_GetHandle(E_QZ_FLASH_TYPE_EMMC, &h) != QZ_OK) return 0;
    std::vector<QZ_U8> env(QZ_FLASH_ENV_SIZE);
    if (QZ_FLASH_LoadEnv(h, E_QZ_FLASH_TYPE_EMMC, env.data()) != QZ_OK) return 0;
    if (QZ_FLASH_GetEnvVar(h, env.data(), "ethaddr", u8TmpEnvVal) != QZ_OK) {
        // The copy includes the terminator (18 bytes), so the result is a complete string whatever
        // the failed lookup left in the buffer. The return value 0 tells the caller that the
        // default is in place.
        std::memcpy(u8TmpEnvVal, kDefaultMac, sizeof kDefaultMac);
        return 0;
    }
    if (QZ_FLASH_Close(h) != QZ_OK) return 0;
    return QZ_FLASH_DeInit() == QZ_OK ? 1 : 0;
}

// Reports a flow's outcome by name: exactly 1 is a success, any other value a failure.
void dispatch_line(QZ_U32 ok, const char* name) {
    std::printf("TEST: %s %s!\n", name, ok == 1 ? "success" : "fail");
}
}  // namespace

// The MAC parse works on a copy: every init parses the same bytes.
QZ_PM_InitParams_t QZ_DEMO_PM_InitRecord(QZ_U8 u8Control, QZ_U8 u8PowerKey, QZ_U32 u32Class) {
    // All fields start at zero. An address text with fewer than six parts therefore leaves the
    // remaining address bytes at 0.
    QZ_PM_InitParams_t r{};
    r.au8Control[0] = 0x83;
    // The second control byte is the caller's choice: the install flow passes 0x41 and the
    // console's Init 0x49, while the first byte is the same for both.
    r.au8Control[1] = u8Control;
    r.u8PowerKey = u8PowerKey;
    // strtok_r overwrites each separator with a zero byte. Run on the global text it would leave
    // just "00" for the next init, so it gets this local copy.
    char copy[sizeof u8TmpEnvVal];
    std::memcpy(copy, u8TmpEnvVal, sizeof copy);
    // Guarantees an end for strtok_r even if the global array was filled to its last byte.
    copy[sizeof copy - 1] = 0;
    unsigned scratch = 0;
    char* save = nullptr;
    int i = 0;
    // Splits at the colons and stops after six parts, the number of address bytes.
    // "00:11:22:33:44:55" yields 0x00, 0x11, 0x22, 0x33, 0x44 and 0x55; further parts would be
    // ignored.
    for (char* f = strtok_r(copy, ":", &save); f && i < 6; f = strtok_r(nullptr, ":", &save)) {
        (void)std::sscanf(f, "%x", &scratch);
        // Keeps the low eight bits of the parsed number, so a part such as "1FF" is stored as
        // 0xFF.
        r.au8MacAddr[i++] = static_cast<QZ_U8>(scratch & 0xFF);
    }
    r.u32ModuleClass = u32Class;
    return r;
}

// ---------------------------------------------------------------- flows

QZ_U32 QZ_DEMO_PM_InstallEnv(void) {
    // Prepares the module for the flows: initialise, obtain a handle, register the callback and
    // set the driver's message level. Returns 1 when a handle is available and 0 as soon as
    // initialising or opening fails.
    QZ_PM_InitParams_t init = QZ_DEMO_PM_InitRecord(0x41, 0x46, 1);
    QZ_RESULT r = QZ_PM_Init(&init);
    if (r == QZ_OK) {
        std::printf("[DEMO_PM] QZ_PM_Init.....success\n");
    } else if (r == QZ_HAS_INITED) {
        // A module that was initialised before is as good as a fresh one, so this case carries on.
        std::printf("[DEMO_PM] QZ_PM_Init.....inited\n");
    } else {
        std::printf("[DEMO_PM] QZ_PM_Init.....failed\n");
        return 0;
    }
    // An existing handle is preferred, and a new one is opened only when there is none. This lets
    // the flow run after something else has opened the module.
    if (QZ_PM_GetHandle(&_hPmEnvHandle) != QZ_OK) {
        QZ_PM_OpenParams_t open = open_record(1);
        if (QZ_PM_Open(&open, &_hPmEnvHandle) != QZ_OK) {
            std::printf("[DEMO_PM] QZ_PM_Open.....failed\n");
            return 0;
        }
        std::printf("[DEMO_PM] QZ_PM_Open.....success\n");
    }
    QZ_PM_CallbackParams_t cb{_QZ_DEMO_PM_Callback, 0};
    (void)QZ_PM_RegisterCallback(_hPmEnvHandle, &cb);
    (void)QZ_PM_SetDebug(QZ_DBG_CMD_SET_LEVEL, 4);
    return 1;
}

// Undoes InstallEnv in reverse: the callback goes while the handle is open, and the handle is
// closed before the module shuts down. The results are ignored, so the remaining steps run after a
// failure and the return is 1 regardless.
QZ_U32 QZ_DEMO_PM_UninstallEnv(void) {
    (void)QZ_PM_UnRegisterCallback(_hPmEnvHandle);
    (void)QZ_PM_Close(_hPmEnvHandle);
    (void)QZ_PM_DeInit();
    return 1;
}

// Makes sure the SMC is not powered before the system goes to standby. Failing to read its status
// or to stop it cancels the standby with 0, after the SMC module has been closed and shut down
// again.
QZ_U32 QZ_DEMO_PM_Standby(void) {
    std::printf("[%s]\n", "QZ_DEMO_PM_Standby");
    QZ_SMC_InitParams_t smc_init{};
    smc_init.u16SizeofStructure = sizeof smc_init;
    (void)QZ_SMC_Init(&smc_init);
    QZ_HANDLE hSmc = QZ_INVALID_HANDLE;
    // Having no SMC handle is no error: there is nothing to stop, and the standby goes ahead.
    if (QZ_SMC_GetHandle(0, &hSmc) == QZ_OK) {
        QZ_SMC_Status_t st{};
        if (QZ_SMC_GetStatus(hSmc, &st) != QZ_OK) {
            std::printf("ERROR,QZ_SMC_GetStatus failed.\n");
            (void)QZ_SMC_Close(hSmc);
            (void)QZ_SMC_DeInit();
            return 0;
        }
        // The stop is attempted only if the status shows power; an unpowered SMC goes straight on
        // to the close.
        if (st.bPowered != 0 && QZ_DEMO_SMC_Stop(0, 0) != 1) {
            std::printf("ERROR,can't stop SMC.\n");
            (void)QZ_SMC_Close(hSmc);
            (void)QZ_SMC_DeInit();
            return 0;
        }
    } else {
        // Marks that there is nothing to close, in case the failed call wrote something into the
        // variable.
        hSmc = QZ_INVALID_HANDLE;
    }
    if (hSmc != QZ_INVALID_HANDLE) (void)QZ_SMC_Close(hSmc);
    (void)QZ_SMC_DeInit();
    // Comes after the SMC has been closed and shut down. A return of 1 means that the driver call
    // itself reported QZ_OK.
    return QZ_PM_Standby() == QZ_OK ? 1 : 0;
}

QZ_U32 QZ_DEMO_PM_FastStandby(void) {
    std::printf("[%s]\n", "QZ_DEMO_PM_FastStandby");
    std::printf("Enter %s\n", "_QZ_DEMO_PM_PreFastStandby");
    // The result is saved because the lines after it are printed in either case; "Wakeup" in the
    // output does not by itself mean that the standby worked. The Enter and After names are plain
    // text, with no function behind them here.
    QZ_RESULT r = QZ_PM_FastStandby();
    if (r != QZ_OK) std::printf("[%s][%d] Error in FastStandby mode!!!!!!!!\n", __FUNCTION__, __LINE__);
    std::printf("Wakeup!!!!!!!!!!!!!!!\n");
    std::printf("[%s]\n", "_QZ_DEMO_PM_AfterFastStandby");
    return r == QZ_OK ? 1 : 0;
}

// Same pattern as the fast standby: the closing line is printed on success and failure alike, and
// the return value tells them apart.
QZ_U32 QZ_DEMO_PM_EnterStrMode(void) {
    std::printf("[%s]\n", "QZ_DEMO_PM_EnterStrMode");
    QZ_RESULT r = QZ_PM_EnterStrMode();
    if (r != QZ_OK) std::printf("[%s][%d] Error in EnterStrMode!!!!!!!!\n", __FUNCTION__, __LINE__);
    std::printf("QZ_PM_EnterStrMode out!!!!!!!!!!!!!!!\n");
    return r == QZ_OK ? 1 : 0;
}

QZ_U32 QZ_DEMO_PM_RtcWakeup_Test(const QZ_U32* pu32SleepSecs, const QZ_U8* pu8Mode) {
    // Either pointer may be null and then counts as 0, giving no sleep time and mode 0.
    QZ_U32 secs = pu32SleepSecs ? *pu32SleepSecs : 0;
    QZ_U8 mode = pu8Mode ? *pu8Mode : 0;
    // Starts at 0 because the results of the clock calls are ignored; a failed first reading is
    // printed as 0.
    QZ_U32 time = 0;
    (void)QZ_PM_RtcInit();
    (void)QZ_PM_RtcGetTime(&time);
    std::printf("Current Time in sec=%d, Sleep Time=%d, Mode=%d!!!\n", static_cast<int>(time), static_cast<int>(secs),
                mode);
    if (mode == 1) std::printf("Enter %s\n", "_QZ_DEMO_PM_PreFastStandby");
    // Of the driver calls here this is the one that decides the return value. The lines around it
    // are printed for mode 1 alone and do not alter the call.
    QZ_RESULT r = QZ_PM_RtcWakeUp(secs, static_cast<QZ_PM_RtcMode_e>(mode));
    if (mode == 1) std::printf("[%s]\n", "_QZ_DEMO_PM_AfterFastStandby");
    (void)QZ_PM_RtcGetTime(&time);
    std::printf("Wake up at system time = %d, Mode=%d!!!\n", static_cast<int>(time), mode);
    return r == QZ_OK ? 1 : 0;
}

// The command's result follows the test's.
QZ_U32 QZ_DEMO_PM_RtcWakeup(void) {
    // Fixed values for the command: 30 seconds of sleep in mode 0.
    QZ_U32 secs = 30;
    QZ_U8 mode = 0;
    QZ_U32 ok = QZ_DEMO_PM_RtcWakeup_Test(&secs, &mode);
    dispatch_line(ok, "QZ_DEMO_PM_RtcWakeup");
    return ok;
}

QZ_U32 QZ_DEMO_PM_RTC_Test(void) {
    if (QZ_PM_RtcInit() != QZ_OK) return 0;
    QZ_U32 time = 0;
    if (QZ_PM_RtcGetTime(&time) != QZ_OK) return 0;
    std::printf("Get system time: %d\n", static_cast<int>(time));
    // Moves the clock 10000 seconds ahead of the reading: 500 becomes 10500. The function does not
    // set it back, so each run shifts the time further. Any failing call ends the test with 0.
    if (QZ_PM_RtcSetTime(time + 10000) != QZ_OK) return 0;
    std::printf("Set system time: %d\n", static_cast<int>(time + 10000));
    return 1;
}

QZ_U32 QZ_DEMO_PM_GetWakeUpSource(void) {
    // Preset to the "none" value, so the variable is defined before the driver fills it; it is
    // printed only after a QZ_OK.
    QZ_PM_WakeUpSource_e src = E_QZ_PM_WAKEUP_NONE;
    if (QZ_PM_GetWakeUpSource(&src) != QZ_OK) return 0;
    std::printf("Get wakeup source: %d\n", static_cast<int>(src));
    return 1;
}

QZ_U32 QZ_DEMO_PM_Start(const char* pszSelector) {
    if (QZ_DEMO_PM_InstallEnv() != 1) return 0;
    // Only the first character selects, so "12" runs the same test as "1". A null or empty
    // selector gives 0 and ends in the default branch.
    char c = pszSelector ? pszSelector[0] : 0;
    switch (c) {
        case '1': dispatch_line(QZ_DEMO_PM_Standby(), "QZ_DEMO_PM_Standby"); break;
        case '2': dispatch_line(QZ_DEMO_PM_FastStandby(), "QZ_DEMO_PM_FastStandby"); break;
        case '3': {
            // The same 30 seconds and mode 0 as QZ_DEMO_PM_RtcWakeup. The test is called directly
            // because that wrapper prints its own result line and the outcome would appear twice.
            QZ_U32 secs = 30;
            QZ_U8 mode = 0;
            dispatch_line(QZ_DEMO_PM_RtcWakeup_Test(&secs, &mode), "QZ_DEMO_PM_RtcWakeup");
            break;
        }
        case '4': dispatch_line(QZ_DEMO_PM_RTC_Test(), "QZ_DEMO_PM_RTC_Test"); break;
        case '5': dispatch_line(QZ_DEMO_PM_GetWakeUpSource(), "QZ_DEMO_PM_GetWakeUpSource"); break;
        default: std::printf("default other\n"); break;
    }
    // Says that the install succeeded and the selector was handled. Whether the chosen test passed
    // is seen only in its printed line, and an unknown selector returns 1 too.
    return 1;
}

int DEMO_PM_main(int argc, char** argv) {
    // Without a selector the usage is printed and the function leaves before any driver call. The
    // exit value is 0 here and after a test alike.
    if (argc < 2 || !argv || !argv[1]) {
        std::printf("Usage:./demo_pm num\n");
        std::printf("      para:\n");
        std::printf("      num:1(standby)\n");
        std::printf("          2(fast standby)\n");
        std::printf("          3(rtc wakeup)\n");
        std::printf("          4(rtc setting)\n");
        std::printf("          5(get wakeup source)\n");
        return 0;
    }
    std::printf("pm test bin\n");
    QZ_DEMO_PM_Start(argv[1]);
    std::printf("pm test end\n");
    return 0;
}

// Does nothing when called; it gives the console's RegisterCallback a function to pass to the
// driver.
void QzPmCallbackFunc(QZ_HANDLE, QZ_U32) {}

void QZ_DEMO_SCRIPT_PM_VariableInit(void) { tables().reset(); }

// ---------------------------------------------------------------- console commands

QZ_U32 QZ_DEMO_SCRIPT_PM_Init(QZ_PM_ModuleClass_e eModuleClass, QZ_U8 u8PowerKey) {
    char text[32];
    std::snprintf(text, sizeof text, "Set PowerKey:%d\n", u8PowerKey);
    blk::info_text(_u8PmDemoDbgLevel, __FUNCTION__, __LINE__, text);
    // The class comes from the console and the address bytes from u8TmpEnvVal, so repeated calls
    // with the same arguments build the same record.
    QZ_PM_InitParams_t init = QZ_DEMO_PM_InitRecord(0x49, u8PowerKey, eModuleClass);
    QZ_RESULT r = QZ_PM_Init(&init);
    // As in the install flow, a module that is already initialised counts as success.
    if (r == QZ_OK || r == QZ_HAS_INITED) {
        std::printf("[DEMO_PM] QZ_PM_Init.....success\n");
        blk::pass(_u8PmDemoDbgLevel, __FUNCTION__, __LINE__);
        return 1;
    }
    std::printf("[DEMO_PM] QZ_PM_Init.....failed\n");
    blk::err_call(_u8PmDemoDbgLevel, __FUNCTION__, __LINE__, "QZ_PM_Init(&stInitParams)", r);
    return 0;
}

QZ_U32 QZ_DEMO_SCRIPT_PM_DeInit(void) {
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PM_DeInit()", QZ_PM_DeInit());
}

QZ_U32 QZ_DEMO_SCRIPT_PM_Open(QZ_PM_ModuleClass_e eModuleClass) {
    // Comes first because the class is the index into the handle arrays for everything below.
    if (!tables().slot_ok(eModuleClass, __FUNCTION__, __LINE__)) return 0;
    QZ_PM_OpenParams_t open = open_record(eModuleClass);
    // The existing handle is asked for only when opening fails, so this command also works on a
    // module that is already open. Either way the handle ends up in the Open slot of the class.
    if (QZ_PM_Open(&open, &_hPMOpen[eModuleClass]) != QZ_OK && QZ_PM_GetHandle(&_hPMOpen[eModuleClass]) != QZ_OK) {
        // Neither call delivered a handle, so whatever they may have written is replaced and later
        // commands find the slot marked invalid.
        _hPMOpen[eModuleClass] = QZ_INVALID_HANDLE;
        blk::err_text(_u8PmDemoDbgLevel, __FUNCTION__, __LINE__, "QZ_DEMO_SCRIPT_PM_Open get handle Fail!\n");
        return 0;
    }
    blk::pass(_u8PmDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_PM_Close(QZ_PM_ModuleClass_e eModuleClass, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    if (!tables().slot_ok(eModuleClass, __FUNCTION__, __LINE__)) return 0;
    return tables().close(__FUNCTION__, __LINE__, eModuleClass, eHandleType,
                          {false, qz_demo_family::InvalidClose::Error}, [](QZ_HANDLE h) { return QZ_PM_Close(h); });
}

QZ_U32 QZ_DEMO_SCRIPT_PM_GetHandle(QZ_PM_ModuleClass_e eModuleClass) {
    if (!tables().slot_ok(eModuleClass, __FUNCTION__, __LINE__)) return 0;
    // Unlike the PCMCIA command of the same kind, this one really asks the driver for a handle,
    // through the lambda, and passes the slot and its counter to the shared helper.
    return tables().take(__FUNCTION__, __LINE__, &_hPMGet[eModuleClass], &_u32PMGetCnt[eModuleClass],
                         [](QZ_HANDLE* slot) { return QZ_PM_GetHandle(slot); }, "QZ_PM_GetHandle(&_hPMGet[eModuleClass])",
                         true);
}

QZ_U32 QZ_DEMO_SCRIPT_PM_DupHandle(QZ_PM_ModuleClass_e eModuleClass, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                   QZ_BOOL bStrongRef) {
    if (!tables().slot_ok(eModuleClass, __FUNCTION__, __LINE__)) return 0;
    // Taken before the Dup slot is written and captured by value, so duplicating from the Dup slot
    // itself still uses its old handle.
    QZ_HANDLE hPm = tables().chosen(eModuleClass, eHandleType, __FUNCTION__, __LINE__);
    return tables().take(
        __FUNCTION__, __LINE__, &_hPMDup[eModuleClass], &_u32PMDupCnt[eModuleClass],
        [hPm, bStrongRef](QZ_HANDLE* slot) { return QZ_PM_DupHandle(hPm, bStrongRef, slot); },
        "QZ_PM_DupHandle(hPm, bStrongRef, &_hPMDup[eModuleClass])", true);
}

QZ_U32 QZ_DEMO_SCRIPT_PM_RegisterCallback(QZ_PM_ModuleClass_e eModuleClass, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                          QZ_DEMO_SCRIPT_ParamFromType_e) {
    if (!tables().slot_ok(eModuleClass, __FUNCTION__, __LINE__)) return 0;
    QZ_HANDLE hPm = tables().chosen(eModuleClass, eHandleType, __FUNCTION__, __LINE__);
    // The callback parameter is 0 in every case; the console's choice of parameter source is
    // accepted but not used.
    QZ_PM_CallbackParams_t stCallbackParams{QzPmCallbackFunc, 0};
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PM_RegisterCallback(hPm, &stCallbackParams)",
                          QZ_PM_RegisterCallback(hPm, &stCallbackParams));
}

QZ_U32 QZ_DEMO_SCRIPT_PM_UnRegisterCallback(QZ_PM_ModuleClass_e eModuleClass, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                            QZ_DEMO_SCRIPT_ParamFromType_e) {
    if (!tables().slot_ok(eModuleClass, __FUNCTION__, __LINE__)) return 0;
    QZ_HANDLE hPm = tables().chosen(eModuleClass, eHandleType, __FUNCTION__, __LINE__);
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PM_UnRegisterCallback(hPm)", QZ_PM_UnRegisterCallback(hPm));
}

QZ_U32 QZ_DEMO_SCRIPT_PM_SetLedMode(QZ_PM_ModuleClass_e eModuleClass, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                    QZ_PM_Type_e eType, QZ_PM_LedMode_e eLedMode, QZ_U32 u32Freq,
                                    QZ_DEMO_SCRIPT_ParamFromType_e) {
    if (!tables().slot_ok(eModuleClass, __FUNCTION__, __LINE__)) return 0;
    QZ_HANDLE hPm = tables().chosen(eModuleClass, eHandleType, __FUNCTION__, __LINE__);
    // Built on the spot with its size field and handed over by value, despite the pointer-like
    // name. The last member is the frequency from the console.
    QZ_PM_LedFreq_t pstFreq{sizeof(QZ_PM_LedFreq_t), 0, u32Freq};
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PM_SetLedMode(hPm, eType, eLedMode, pstFreq)",
                          QZ_PM_SetLedMode(hPm, eType, eLedMode, pstFreq));
}

namespace {
// The commands without a pass block of their own.
QZ_U32 silent(const char* fn, int line, const char* call, QZ_RESULT r) {
    if (r == QZ_OK || r == QZ_ERR_NOT_SUPPORT) return 1;
    blk::err_call(_u8PmDemoDbgLevel, fn, line, call, r);
    return 0;
}
// Adds the time line to the shared verdict. The value is shown only if judge accepted the result,
// so a failed reading does not print a time.
QZ_U32 with_time(const char* fn, int line, const char* call, QZ_RESULT r, QZ_U32 value) {
    QZ_U32 ok = tables().judge(fn, line, call, r);
    if (ok) {
        char text[32];
        std::snprintf(text, sizeof text, "u32SysTime:%u\n", value);
        blk::info_text(_u8PmDemoDbgLevel, fn, line, text);
    }
    return ok;
}
}  // namespace

// Goes to the driver directly. The flow QZ_DEMO_PM_Standby stops the SMC first; this command does
// not.
QZ_U32 QZ_DEMO_SCRIPT_PM_Standby(void) { return silent(__FUNCTION__, __LINE__, "QZ_PM_Standby()", QZ_PM_Standby()); }

QZ_U32 QZ_DEMO_SCRIPT_PM_FastStandby(void) {
    return silent(__FUNCTION__, __LINE__, "QZ_PM_FastStandby()", QZ_PM_FastStandby());
}

QZ_U32 QZ_DEMO_SCRIPT_PM_RtcInit(void) { return silent(__FUNCTION__, __LINE__, "QZ_PM_RtcInit()", QZ_PM_RtcInit()); }

QZ_U32 QZ_DEMO_SCRIPT_PM_RtcGetTime(void) {
    QZ_U32 u32SysTime = 0;
    // Needs a statement of its own. Written as an argument of with_time, the call might be
    // evaluated after u32SysTime had been copied, since the order of arguments is not fixed, and
    // the old 0 would be printed.
    QZ_RESULT r = QZ_PM_RtcGetTime(&u32SysTime);
    return with_time(__FUNCTION__, __LINE__, "QZ_PM_RtcGetTime(&u32SysTime)", r, u32SysTime);
}

QZ_U32 QZ_DEMO_SCRIPT_PM_RtcSetTime(QZ_U32 u32Secs) {
    // The seconds are an absolute time passed on unchanged, in contrast to the flow's RTC test,
    // which adds to the current reading.
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PM_RtcSetTime(u32Secs)", QZ_PM_RtcSetTime(u32Secs));
}

QZ_U32 QZ_DEMO_SCRIPT_PM_RtcGetMatchTime(void) {
    QZ_U32 u32SysTime = 0;
    // Separate from with_time for the same reason as in RtcGetTime: the value must be written
    // before it is copied into the argument.
    QZ_RESULT r = QZ_PM_RtcGetMatchTime(&u32SysTime);
    return with_time(__FUNCTION__, __LINE__, "QZ_PM_RtcGetMatchTime(&u32SysTime)", r, u32SysTime);
}

QZ_U32 QZ_DEMO_SCRIPT_PM_RtcSetMatchTime(QZ_U32 u32Secs) {
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PM_RtcSetMatchTime(u32Secs)", QZ_PM_RtcSetMatchTime(u32Secs));
}

QZ_U32 QZ_DEMO_SCRIPT_PM_RtcEnableInterrupt(QZ_BOOL bEnable) {
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PM_RtcEnableInterrupt(bEnable)", QZ_PM_RtcEnableInterrupt(bEnable));
}

QZ_U32 QZ_DEMO_SCRIPT_PM_RtcWakeUp(QZ_U32 u32SleepTime, QZ_PM_RtcMode_e eMode) {
    // Sleep time and mode go to the driver as given, without the clock initialisation and the
    // before and after readings of the flow's test.
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PM_RtcWakeUp(u32SleepTime, eMode)",
                          QZ_PM_RtcWakeUp(u32SleepTime, eMode));
}

// Changes the driver's message level; the level of this demo's own texts is set by
// SetDemoDebugLevel.
QZ_U32 QZ_DEMO_SCRIPT_PM_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel) {
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PM_SetDebug(QZ_DBG_CMD_SET_LEVEL ,eDbgLevel)",
                          QZ_PM_SetDebug(QZ_DBG_CMD_SET_LEVEL, eDbgLevel));
}

QZ_U32 QZ_DEMO_SCRIPT_PM_GetWakeUpSource(void) {
    QZ_PM_WakeUpSource_e eWakeSrc = E_QZ_PM_WAKEUP_NONE;
    // Here the call may stand inside the arguments, because eWakeSrc is not passed along but read
    // after judge has returned.
    QZ_U32 ok = tables().judge(__FUNCTION__, __LINE__, "QZ_PM_GetWakeUpSource(&eWakeSrc)", QZ_PM_GetWakeUpSource(&eWakeSrc));
    if (ok) {
        char text[32];
        std::snprintf(text, sizeof text, "eWakeSrc:%d\n", static_cast<int>(eWakeSrc));
        blk::info_text(_u8PmDemoDbgLevel, __FUNCTION__, __LINE__, text);
    }
    return ok;
}

QZ_U32 QZ_DEMO_SCRIPT_PM_EnterStrMode(void) {
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PM_EnterStrMode()", QZ_PM_EnterStrMode());
}

QZ_U32 QZ_DEMO_SCRIPT_PM_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel) {
    // Stored before the confirmation, which therefore already goes by the new level. No driver
    // call is involved, so the command returns 1 for any value.
    _u8PmDemoDbgLevel = static_cast<QZ_U8>(eLevel);
    blk::demo_level_set(_u8PmDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}
