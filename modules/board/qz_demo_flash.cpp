// Flash demo: the eMMC tests, the environment tests, the upgrade, the entries and the console
// commands.
#include "board/qz_demo_flash.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/qz_demo_handle_family.h"

namespace blk = qz_demo_blocks;

// Exercises the flash driver in two ways that keep separate handles. The flows run whole test
// sequences on _hFLASHFlowHandle and return 1 for a pass and 0 for a failure. Each console command
// makes one driver call and leaves the order to the operator, so init and then an open or get must
// come before a command that needs a handle. Those handles sit in the open, get and dup arrays,
// indexed by flash type and reached through one shared table object. The environment commands also
// share a memory image: load fills it, set edits it, store sends it to the device.
QZ_U8 _u8FlashDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
// The index is the numeric value of the flash type, so the handle of a type sits in the same
// position in each of the three arrays. Static storage starts them at 0.
QZ_HANDLE _hFLASHOpen[QZ_DEMO_FLASH_SLOTS];
QZ_HANDLE _hFLASHGet[QZ_DEMO_FLASH_SLOTS];
QZ_HANDLE _hFLASHDup[QZ_DEMO_FLASH_SLOTS];
QZ_U32 _u32FLASHGetCnt[QZ_DEMO_FLASH_SLOTS];
QZ_U32 _u32FLASHDupCnt[QZ_DEMO_FLASH_SLOTS];
QZ_HANDLE _hFLASHFlowHandle = 0;

namespace {
const char kTag[] = "qz_demo_flash";
// Five bytes hold a four-character test pattern together with its terminating zero.
QZ_U8 _au8FlashReadBuf[5];
// The console's environment image, kept between its load, edit and store commands.
std::vector<QZ_U8> _au8FlashConsoleEnv(QZ_FLASH_ENV_SIZE);

// Built on the first call and kept. It holds pointers to the level, the handle arrays and the
// counters, so later changes to those are seen without rebuilding it. The null pointer stands
// where the GPIO demo passes its open counter: flash opens are not counted here.
const qz_demo_family::Tables& tables() {
    static const qz_demo_family::Tables t{kTag,       &_u8FlashDemoDbgLevel, QZ_DEMO_FLASH_SLOTS, _hFLASHOpen, _hFLASHGet,
                                          _hFLASHDup, nullptr,               _u32FLASHGetCnt,     _u32FLASHDupCnt};
    return t;
}

// Zeroes the record before stating its size, so fields that are not set here reach the driver as 0
// and not as stack contents.
QZ_FLASH_InitParams_t init_record() {
    QZ_FLASH_InitParams_t r{};
    r.u16SizeofStructure = sizeof r;
    return r;
}
// The type goes in as a plain number; the console open uses the same number as its slot index,
// which keeps the slot and the opened device in step.
QZ_FLASH_OpenParams_t open_record(QZ_U32 type) {
    QZ_FLASH_OpenParams_t r{};
    r.u16SizeofStructure = sizeof r;
    r.eFlashType = type;
    return r;
}

// Open of the eMMC into the flows' handle, falling back to a get.
bool open_emmc() {
    QZ_FLASH_OpenParams_t open = open_record(E_QZ_FLASH_TYPE_EMMC);
    // On success the get is skipped. Either call writes the same flow handle, so callers need not
    // know which one supplied it.
    if (QZ_FLASH_Open(&open, &_hFLASHFlowHandle) == QZ_OK) return true;
    return QZ_FLASH_GetHandle(E_QZ_FLASH_TYPE_EMMC, &_hFLASHFlowHandle) == QZ_OK;
}

// Close and finish after a difference.
QZ_U32 close_after_difference() {
    // Returns 0 whether or not the close works, because the comparison has already failed the
    // test. The caller can therefore return this result directly.
    if (QZ_FLASH_Close(_hFLASHFlowHandle) != QZ_OK) {
        std::printf("QZ_FLASH_Close handle fail\n");
        return 0;
    }
    (void)QZ_FLASH_DeInit();
    return 0;
}

// One write of `pattern` at offset 0 and its read-back: 1 equal, 0 a difference, -1 a failed call.
int round_trip(const char* pattern, const char* wname, const char* rname) {
    // The verdicts carry the name of the calling test, not of this helper, so the output reads as
    // one test.
    const char* fn = "_FLASH_READ_EMMC";
    // The count of 5 takes in the terminating zero: "zorv" goes out as four letters and a 0 byte.
    // The write replaces the first five bytes of the device, which hold "8100" after a passing
    // run.
    QZ_FLASH_WriteParams_t wr{E_QZ_FLASH_TYPE_EMMC, 0, reinterpret_cast<const QZ_U8*>(pattern), 5};
    if (QZ_FLASH_Write(_hFLASHFlowHandle, &wr) != QZ_OK) {
        std::printf("QZ_FLASH_Write test emmc read write fail\n");
        blk::verdict(false, kTag, __LINE__, fn);
        return -1;
    }
    // Cleared before each read so that bytes left by an earlier round cannot be taken for fresh
    // data.
    std::memset(_au8FlashReadBuf, 0, sizeof _au8FlashReadBuf);
    QZ_FLASH_ReadParams_t rd{E_QZ_FLASH_TYPE_EMMC, 0, _au8FlashReadBuf, 5, 0};
    if (QZ_FLASH_Read(_hFLASHFlowHandle, &rd) != QZ_OK) {
        std::printf("QZ_FLASH_Read test emmc read fail\n");
        blk::verdict(false, kTag, __LINE__, fn);
        return -1;
    }
    // Compares all five bytes, the terminating zero included, so "zorv" followed by a nonzero byte
    // counts as a difference.
    if (std::memcmp(pattern, _au8FlashReadBuf, 5) == 0) return 1;
    blk::verdict(false, kTag, __LINE__, fn);
    // One byte longer than the read buffer and zero-filled: printf finds a terminator at index 5
    // even if the device returned five nonzero bytes.
    char shown[6] = {};
    std::memcpy(shown, _au8FlashReadBuf, 5);
    std::printf("%s =%s\n", wname, pattern);
    std::printf("%s  =%s\n", rname, shown);
    return 0;
}

// The eMMC write, read and compare test: 1 only when both read-backs are equal.
QZ_U32 _FLASH_READ_EMMC(void) {
    // The order is init, open, two round trips, close, de-init. The pass verdict comes last, so a
    // failing close or de-init also prevents it.
    const char* fn = "_FLASH_READ_EMMC";
    QZ_FLASH_InitParams_t init = init_record();
    if (QZ_FLASH_Init(&init) != QZ_OK) {
        std::printf("QZ_FLASH_Init test emmc read write fail\n");
        blk::verdict(false, kTag, __LINE__, fn);
        return 0;
    }
    if (!open_emmc()) {
        std::printf("QZ_FLASH_Open fail !\n");
        blk::verdict(false, kTag, __LINE__, fn);
        return 0;
    }
    // The result has three states, so the negative case is tested apart from 0. A failed call has
    // already been reported by round_trip and ends the test; a difference goes on to the close
    // helper.
    int r = round_trip("zorv", "buffer_write1", "buffer_read1");
    if (r < 0) return 0;
    if (r == 0) return close_after_difference();
    // The second pattern differs from the first in every character, so data left on the device by
    // the first write cannot satisfy this comparison.
    r = round_trip("8100", "buffer_write2", "buffer_read2");
    if (r < 0) return 0;
    if (r == 0) return close_after_difference();
    if (QZ_FLASH_Close(_hFLASHFlowHandle) != QZ_OK) {
        std::printf("QZ_FLASH_Close handle fail\n");
        return 0;
    }
    if (QZ_FLASH_DeInit() != QZ_OK) return 0;
    blk::verdict(true, kTag, __LINE__, fn);
    return 1;
}

// The environment test of one flash type; `verdicts` chooses the eMMC form (open and close,
// verdict lines) over the SPI form (the flows' handle as it stands, plain lines).
QZ_U32 env_test(QZ_U32 type, bool verdicts, const char* fn) {
    // Allocated once and kept for later calls. Two images are needed: reading the variable back
    // from write_img would only show the edit made in memory, while read_img shows what the device
    // returned after the store.
    static std::vector<QZ_U8> write_img(QZ_FLASH_ENV_SIZE), read_img(QZ_FLASH_ENV_SIZE);
    char value[20] = "Test_Value";
    // Starts with text other than "Test_Value", so a get that reports success without filling the
    // buffer still fails the comparison. The extra byte leaves room for the terminating zero after
    // a value of the maximum length.
    char readback[QZ_FLASH_ENV_VALUE_MAX + 1] = "Test_TmpEnvVal";
    // Reports in the form the caller chose and yields 0, so a failing step can report and return
    // in one statement. The line number is passed in because __LINE__ written inside the lambda
    // would be the same for each step.
    auto fail = [&](const char* line_text, int line) {
        if (verdicts)
            blk::verdict(false, kTag, line, fn);
        else
            std::printf("%s\n", line_text);
        return 0u;
    };
    QZ_FLASH_InitParams_t init = init_record();
    if (QZ_FLASH_Init(&init) != QZ_OK) return fail("QZ_FLASH_Init fail !", __LINE__);
    // The text is empty because this step runs only in the verdict form, which never prints it.
    if (verdicts && !open_emmc()) return fail("", __LINE__);
    // The current environment is loaded first because the store below is given the whole image;
    // editing an unloaded image would send that image's old contents instead of the device's other
    // variables.
    if (QZ_FLASH_LoadEnv(_hFLASHFlowHandle, type, write_img.data()) != QZ_OK)
        return fail("QZ_FLASH_LoadEnv fail !", __LINE__);
    if (QZ_FLASH_SetEnvVar(_hFLASHFlowHandle, write_img.data(), "TEST_String", value) != QZ_OK)
        return fail("QZ_FLASH_SetEnvVar fail !", __LINE__);
    if (QZ_FLASH_StoreEnv(_hFLASHFlowHandle, type, write_img.data()) != QZ_OK)
        return fail("QZ_FLASH_StoreEnv fail !", __LINE__);
    if (QZ_FLASH_LoadEnv(_hFLASHFlowHandle, type, read_img.data()) != QZ_OK)
        return fail("QZ_FLASH_LoadEnv fail !", __LINE__);
    if (QZ_FLASH_GetEnvVar(_hFLASHFlowHandle, read_img.data(), "TEST_String", readback) != QZ_OK)
        return fail("QZ_FLASH_GetEnvVar fail !", __LINE__);
    bool same = std::strcmp(value, readback) == 0;
    // The 0 from fail is dropped on purpose: a mismatch is reported here, but the close and
    // de-init below still run before the function returns 0.
    if (!same) fail("strcmp fail !", __LINE__);
    if (verdicts) {
        if (QZ_FLASH_Close(_hFLASHFlowHandle) != QZ_OK) return fail("", __LINE__);
        if (QZ_FLASH_DeInit() != QZ_OK) return fail("", __LINE__);
        if (!same) return 0;
        blk::verdict(true, kTag, __LINE__, fn);
        return 1;
    }
    if (QZ_FLASH_DeInit() != QZ_OK) return fail("QZ_FLASH_DeInit fail !", __LINE__);
    if (!same) return 0;
    std::printf("QZ_FLASH_EMMC READWRITE pass !\n");
    return 1;
}

void equals_line() { std::printf("================================================\n"); }

// The console's handle of a type, dumped at level 5 (the descriptor admits 0 to 2 only).
QZ_HANDLE chosen(QZ_FLASH_Type_e ftype, QZ_DEMO_SCRIPT_HandleType_e t, const char* fn, int line) {
    // The flash type is used as the slot index, so callers must have passed slot_ok with it first.
    return tables().chosen(static_cast<QZ_U32>(ftype), t, fn, line);
}
}  // namespace

// ---------------------------------------------------------------- flows

QZ_U32 QZ_DEMO_FLASH_READWRITE_EMMC(void) { return _FLASH_READ_EMMC(); }

// Opens the eMMC itself, so it does not depend on an earlier flow having left a handle.
QZ_U32 QZ_DEMO_FLASH_SetEnvTest_EMMC(void) {
    return env_test(E_QZ_FLASH_TYPE_EMMC, true, "QZ_DEMO_FLASH_SetEnvTest_EMMC");
}

// Passes false, so no open or close takes place and failures print as plain text lines.
QZ_U32 QZ_DEMO_FLASH_SetEnvTest_SPI(void) { return env_test(E_QZ_FLASH_TYPE_SPI, false, "QZ_DEMO_FLASH_SetEnvTest_SPI"); }

// Passes when an init and a de-init both return QZ_OK. No debug level is handed to the driver
// here; the console command QZ_DEMO_SCRIPT_FLASH_SetDebugLevel does that.
QZ_U32 QZ_DEMO_FLASH_SetQzDebugLevel(void) {
    const char* fn = "QZ_DEMO_FLASH_SetQzDebugLevel";
    QZ_FLASH_InitParams_t init = init_record();
    if (QZ_FLASH_Init(&init) != QZ_OK) {
        blk::verdict(false, kTag, __LINE__, fn);
        return 0;
    }
    if (QZ_FLASH_DeInit() != QZ_OK) {
        blk::verdict(false, kTag, __LINE__, fn);
        return 0;
    }
    blk::verdict(true, kTag, __LINE__, fn);
    return 1;
}

// The upgrade names the call that failed and closes the handle it opened on every path.
QZ_U32 _FLASH_EMMC_UPDATE(void) {
    char image1[40] = "/config/kelbo.bin";
    char image2[40] = "/config/uboot.bin";
    // The record points into the two local arrays, so they must stay in scope until the upgrade
    // returns. The sizes are those of the arrays, 40 each, not the 17 characters of either path.
    QZ_FLASH_UpgradeParams_t up{image1, image2, sizeof image1, sizeof image2};
    QZ_FLASH_InitParams_t init{};
    if (QZ_FLASH_Init(&init) != QZ_OK) {
        std::printf("QZ_FLASH_Init update fail\n");
        return 0;
    }
    QZ_FLASH_OpenParams_t open = open_record(E_QZ_FLASH_TYPE_EMMC);
    // There is no fallback to a get, unlike in open_emmc, so the close below releases a handle
    // that this flow opened itself.
    if (QZ_FLASH_Open(&open, &_hFLASHFlowHandle) != QZ_OK) {
        std::printf("QZ_FLASH_Open update fail !\n");
        return 0;
    }
    // The result is held until after the close, so one close serves both success and failure.
    QZ_RESULT r = QZ_FLASH_Upgrade(_hFLASHFlowHandle, &up);
    (void)QZ_FLASH_Close(_hFLASHFlowHandle);
    if (r != QZ_OK) {
        std::printf("QZ_FLASH_Upgrade update fail\n");
        (void)QZ_FLASH_DeInit();
        return 0;
    }
    if (QZ_FLASH_DeInit() != QZ_OK) return 0;
    std::printf("UPDATE EMMC TEST PASS !\n");
    return 1;
}

// Both tests run; the run passes only when both did.
QZ_U32 Auto_Test_Flash_main(void) {
    // The calls are stored in variables first; joining them directly with && would skip the
    // environment test whenever the read/write test failed.
    QZ_U32 rw = QZ_DEMO_FLASH_READWRITE_EMMC();
    QZ_U32 env = QZ_DEMO_FLASH_SetEnvTest_EMMC();
    return rw == 1 && env == 1 ? 1 : 0;
}

// Only the first character of the argument counts, so "25" runs test 2. Besides the listed
// numbers, 0 selects the SPI environment test, and other characters or an empty argument run the
// eMMC environment test. The exit code is 0 whatever the tests return, so the outcome must be read
// from the printed lines.
int DEMO_FLASH_main(int argc, char** argv) {
    if (argc < 2 || !argv || !argv[1]) {
        std::printf("Usage:./demo_flash num\n");
        std::printf("      para:\n");
        std::printf("      num:1(EMMC flash set QzDebugLevel test)\n");
        std::printf("          2(EMMC flash read write test)\n");
        return 0;
    }
    std::printf("flash test bin cmd=%c\n", argv[1][0]);
    switch (argv[1][0]) {
        case '1': QZ_DEMO_FLASH_SetQzDebugLevel(); break;
        case '2':
            QZ_DEMO_FLASH_READWRITE_EMMC();
            equals_line();
            QZ_DEMO_FLASH_SetEnvTest_EMMC();
            break;
        case '0': QZ_DEMO_FLASH_SetEnvTest_SPI(); break;
        default:
            equals_line();
            QZ_DEMO_FLASH_SetEnvTest_EMMC();
            break;
    }
    std::printf("flash test end\n");
    return 0;
}

// Works on what the table object points to. The flows' own handle is not part of it and keeps its
// value.
void QZ_DEMO_SCRIPT_FLASH_VariableInit(void) { tables().reset(); }

// ---------------------------------------------------------------- console commands

QZ_U32 QZ_DEMO_SCRIPT_FLASH_Init(void) {
    // The driver call is an argument of judge, so it has finished before judge runs. The string is
    // only the text of that call, and it names this local variable: rename both together.
    QZ_FLASH_InitParams_t stInitParam = init_record();
    return tables().judge(__FUNCTION__, __LINE__, "QZ_FLASH_Init(&stInitParam)", QZ_FLASH_Init(&stInitParam));
}

QZ_U32 QZ_DEMO_SCRIPT_FLASH_DeInit(void) {
    return tables().judge(__FUNCTION__, __LINE__, "QZ_FLASH_DeInit()", QZ_FLASH_DeInit());
}

// Called on every command: a slot that holds a handle is overwritten by the new one.
QZ_U32 QZ_DEMO_SCRIPT_FLASH_Open(QZ_FLASH_Type_e eFlashType) {
    // Checked before anything else because the type becomes an array index; a type without a slot
    // returns 0 and no driver call is made.
    if (!tables().slot_ok(eFlashType, __FUNCTION__, __LINE__)) return 0;
    QZ_FLASH_OpenParams_t stOpenParams = open_record(eFlashType);
    return tables().judge(__FUNCTION__, __LINE__, "QZ_FLASH_Open(&stOpenParams, &_hFLASHOpen[eFlashType])",
                          QZ_FLASH_Open(&stOpenParams, &_hFLASHOpen[eFlashType]));
}

QZ_U32 QZ_DEMO_SCRIPT_FLASH_Close(QZ_FLASH_Type_e eFlashType, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    if (!tables().slot_ok(eFlashType, __FUNCTION__, __LINE__)) return 0;
    // The close itself is passed as a function, so the shared table code picks the handle from the
    // slot and handle type. An invalid handle is set to count as an error here, whereas the GPIO
    // command asks for a warning.
    return tables().close(__FUNCTION__, __LINE__, eFlashType, eHandleType, {false, qz_demo_family::InvalidClose::Error},
                          [](QZ_HANDLE h) { return QZ_FLASH_Close(h); });
}

QZ_U32 QZ_DEMO_SCRIPT_FLASH_GetHandle(QZ_FLASH_Type_e eFlashType) {
    if (!tables().slot_ok(eFlashType, __FUNCTION__, __LINE__)) return 0;
    QZ_U32 t = static_cast<QZ_U32>(eFlashType);
    // take receives the slot, its counter and the call that fills the slot. The number t is
    // captured by value and selects both the device asked for and the slot used.
    return tables().take(
        __FUNCTION__, __LINE__, &_hFLASHGet[t], &_u32FLASHGetCnt[t],
        [t](QZ_HANDLE* slot) { return QZ_FLASH_GetHandle(t, slot); },
        "QZ_FLASH_GetHandle((QZ_U32)(eFlashType), &_hFLASHGet[(QZ_U32)(eFlashType)])", true);
}

QZ_U32 QZ_DEMO_SCRIPT_FLASH_DupHandle(QZ_FLASH_Type_e eFlashType, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                      QZ_BOOL bStrongRef) {
    if (!tables().slot_ok(eFlashType, __FUNCTION__, __LINE__)) return 0;
    QZ_U32 t = static_cast<QZ_U32>(eFlashType);
    // The source handle is read and captured by value before take runs, so filling the dup slot
    // cannot change which handle is duplicated.
    QZ_HANDLE hFlash = chosen(eFlashType, eHandleType, __FUNCTION__, __LINE__);
    return tables().take(
        __FUNCTION__, __LINE__, &_hFLASHDup[t], &_u32FLASHDupCnt[t],
        [hFlash, bStrongRef](QZ_HANDLE* slot) { return QZ_FLASH_DupHandle(hFlash, bStrongRef, slot); },
        "QZ_FLASH_DupHandle(hFlash, bStrongRef, &(_hFLASHDup[(QZ_U32)(eFlashType)]))", true);
}

QZ_U32 QZ_DEMO_SCRIPT_FLASH_LoadEnv(QZ_FLASH_Type_e eFlashType, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                    QZ_DEMO_SCRIPT_ParamFromType_e) {
    if (!tables().slot_ok(eFlashType, __FUNCTION__, __LINE__)) return 0;
    // One image serves every flash type, so a load for one type replaces what was loaded for
    // another. The image stays in memory for the set, get and store commands.
    QZ_HANDLE hFlash = chosen(eFlashType, eHandleType, __FUNCTION__, __LINE__);
    return tables().judge(__FUNCTION__, __LINE__, "QZ_FLASH_LoadEnv(hFlash, eFlashType, pu8Env)",
                          QZ_FLASH_LoadEnv(hFlash, eFlashType, _au8FlashConsoleEnv.data()), false);
}

QZ_U32 QZ_DEMO_SCRIPT_FLASH_StoreEnv(QZ_FLASH_Type_e eFlashType, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                     QZ_DEMO_SCRIPT_ParamFromType_e) {
    if (!tables().slot_ok(eFlashType, __FUNCTION__, __LINE__)) return 0;
    // Sends the image as it stands. Without an earlier load or edit it is still the zero-filled
    // buffer it started as, so load the environment before storing it.
    QZ_HANDLE hFlash = chosen(eFlashType, eHandleType, __FUNCTION__, __LINE__);
    return tables().judge(__FUNCTION__, __LINE__, "QZ_FLASH_StoreEnv(hFlash, eFlashType, pu8Env)",
                          QZ_FLASH_StoreEnv(hFlash, eFlashType, _au8FlashConsoleEnv.data()), false);
}

QZ_U32 QZ_DEMO_SCRIPT_FLASH_SetEnvVar(QZ_FLASH_Type_e eFlashType, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                      const char* pszText, QZ_DEMO_SCRIPT_ParamFromType_e) {
    if (!tables().slot_ok(eFlashType, __FUNCTION__, __LINE__)) return 0;
    QZ_HANDLE hFlash = chosen(eFlashType, eHandleType, __FUNCTION__, __LINE__);
    // A null text becomes an empty string, which has no '=' and is refused below.
    std::string text = pszText ? pszText : "";
    size_t eq = text.find('=');
    // The first '=' separates name and value, so "a=b=c" sets a to "b=c". "=x" is refused for its
    // empty name, while "a=" passes with an empty value. The longest accepted text is 1023 bytes.
    if (eq == std::string::npos || eq == 0 || text.size() >= 1024) {
        blk::err_text(_u8FlashDemoDbgLevel, __FUNCTION__, __LINE__, "the text is name=value, below 1024 bytes\n");
        return 0;
    }
    std::string name = text.substr(0, eq), value = text.substr(eq + 1);
    // Changes the memory image only; the device keeps its old environment until the store command
    // runs.
    return tables().judge(__FUNCTION__, __LINE__, "QZ_FLASH_SetEnvVar(hFlash, pu8Env, pszName, pszValue)",
                          QZ_FLASH_SetEnvVar(hFlash, _au8FlashConsoleEnv.data(), name.c_str(), value.c_str()), false);
}

QZ_U32 QZ_DEMO_SCRIPT_FLASH_GetEnvVar(QZ_FLASH_Type_e eFlashType, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                      const char* pszName, QZ_DEMO_SCRIPT_ParamFromType_e) {
    if (!tables().slot_ok(eFlashType, __FUNCTION__, __LINE__)) return 0;
    QZ_HANDLE hFlash = chosen(eFlashType, eHandleType, __FUNCTION__, __LINE__);
    // Zero-filled, so the line printed below ends properly even if the call leaves the buffer
    // untouched.
    char value[QZ_FLASH_ENV_VALUE_MAX + 1] = {};
    QZ_U32 ok = tables().judge(__FUNCTION__, __LINE__, "QZ_FLASH_GetEnvVar(hFlash, pu8Env, pszName, pszValue)",
                               QZ_FLASH_GetEnvVar(hFlash, _au8FlashConsoleEnv.data(), pszName ? pszName : "", value),
                               false);
    if (ok) std::printf("%s=%s\n", pszName, value);
    return ok;
}

// Shows the first 16 bytes of the device.
QZ_U32 QZ_DEMO_SCRIPT_FLASH_Read(QZ_FLASH_Type_e eFlashType, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                 QZ_DEMO_SCRIPT_ParamFromType_e) {
    if (!tables().slot_ok(eFlashType, __FUNCTION__, __LINE__)) return 0;
    QZ_HANDLE hFlash = chosen(eFlashType, eHandleType, __FUNCTION__, __LINE__);
    QZ_U8 buf[16] = {};
    // The request starts at offset 0 and takes its length from the buffer, so resizing buf changes
    // both the read and the printed line.
    QZ_FLASH_ReadParams_t stRead{static_cast<QZ_U32>(eFlashType), 0, buf, sizeof buf, 0};
    QZ_U32 ok = tables().judge(__FUNCTION__, __LINE__, "QZ_FLASH_Read(hFlash, &stRead)", QZ_FLASH_Read(hFlash, &stRead),
                               false);
    // The bytes are shown only after a passing result, so the zeros the buffer starts with are not
    // mistaken for device data.
    if (ok) {
        std::printf("offset 0x0:");
        for (QZ_U8 b : buf) std::printf(" %02x", b);
        std::printf("\n");
    }
    return ok;
}

// The command names no data: the request carries none, so nothing on the device changes.
QZ_U32 QZ_DEMO_SCRIPT_FLASH_Write(QZ_FLASH_Type_e eFlashType, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                  QZ_DEMO_SCRIPT_ParamFromType_e) {
    if (!tables().slot_ok(eFlashType, __FUNCTION__, __LINE__)) return 0;
    QZ_HANDLE hFlash = chosen(eFlashType, eHandleType, __FUNCTION__, __LINE__);
    // The driver is still called with the null pointer and zero length, so the command reports how
    // it answers an empty request on this handle.
    QZ_FLASH_WriteParams_t stWrite{static_cast<QZ_U32>(eFlashType), 0, nullptr, 0};
    return tables().judge(__FUNCTION__, __LINE__, "QZ_FLASH_Write(hFlash, &stWrite)", QZ_FLASH_Write(hFlash, &stWrite),
                          false);
}

// The command names no range: an empty one, so nothing on the device changes.
QZ_U32 QZ_DEMO_SCRIPT_FLASH_Erase(QZ_FLASH_Type_e eFlashType, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                  QZ_DEMO_SCRIPT_ParamFromType_e) {
    if (!tables().slot_ok(eFlashType, __FUNCTION__, __LINE__)) return 0;
    QZ_HANDLE hFlash = chosen(eFlashType, eHandleType, __FUNCTION__, __LINE__);
    return tables().judge(__FUNCTION__, __LINE__, "QZ_FLASH_Erase(hFlash, 0, 0)", QZ_FLASH_Erase(hFlash, 0, 0), false);
}

// The boot-loader images of the upgrade flow, on the chosen handle.
QZ_U32 QZ_DEMO_SCRIPT_FLASH_Upgrade(QZ_FLASH_Type_e eFlashType, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                    QZ_DEMO_SCRIPT_ParamFromType_e) {
    if (!tables().slot_ok(eFlashType, __FUNCTION__, __LINE__)) return 0;
    QZ_HANDLE hFlash = chosen(eFlashType, eHandleType, __FUNCTION__, __LINE__);
    char image1[40] = "/config/kelbo.bin";
    char image2[40] = "/config/uboot.bin";
    // The record carries no flash type: the type argument only selects the slot from which the
    // handle is taken.
    QZ_FLASH_UpgradeParams_t stUpgrade{image1, image2, sizeof image1, sizeof image2};
    return tables().judge(__FUNCTION__, __LINE__, "QZ_FLASH_Upgrade(hFlash, &stUpgrade)",
                          QZ_FLASH_Upgrade(hFlash, &stUpgrade), false);
}

QZ_U32 QZ_DEMO_SCRIPT_FLASH_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel) {
    // Sets the level inside the driver, which is separate from the level of this demo's own
    // messages.
    return tables().judge(__FUNCTION__, __LINE__, "QZ_FLASH_SetDebug(QZ_DBG_CMD_SET_LEVEL ,eDbgLevel)",
                          QZ_FLASH_SetDebug(QZ_DBG_CMD_SET_LEVEL, eDbgLevel));
}

QZ_U32 QZ_DEMO_SCRIPT_FLASH_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel) {
    // Stored before the report, so that report already goes by the new level.
    _u8FlashDemoDbgLevel = static_cast<QZ_U8>(eLevel);
    blk::pass(_u8FlashDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}
