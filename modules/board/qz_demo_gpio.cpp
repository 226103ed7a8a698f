// GPIO demo: the flows, the auto test, the stand-alone entry and the console commands.
#include "board/qz_demo_gpio.h"
#include "board/qz_demo_handle_family.h"

#include <cstdio>

namespace blk = qz_demo_blocks;

namespace {
// Exercises the GPIO driver through flows and single-call console commands that keep separate
// handles. The flows share _hGPIOFlowHandle: init and open come first, pins are then set and read
// back, and close and de-init end the run. The console commands use one slot each for the opened,
// fetched and duplicated handle, and mostly pass their results to a shared table object for
// judging. Both groups share the interrupt callback record. The manual flow prints a line per
// step, while the auto test turns its steps into a single result.
const char kTag[] = "qz_demo_gpio";
constexpr QZ_U8 kOutPin = 16;  // driven as an output by the flows
constexpr QZ_U8 kInPin = 11;   // read as an input; the interrupt source
constexpr QZ_U32 kPadFunction = 59;

// Uses none of its arguments, so the handle and user pointer given at registration do not affect
// it.
void _QZ_DEMO_GPIO_InterruptCallback(QZ_HANDLE, QZ_U32, void*) { std::printf("Reveive GPIO interrupt!!!!!!!!\n"); }

// The rest of the record stays zero; only its size is stated.
QZ_GPIO_InitParams_t init_record() {
    QZ_GPIO_InitParams_t r{};
    r.u16SizeofStructure = sizeof r;
    return r;
}
QZ_GPIO_OpenParams_t open_record() {
    QZ_GPIO_OpenParams_t r{};
    r.u16SizeofStructure = sizeof r;
    return r;
}

// Declared ahead of its definition because the helpers below call it, while the arrays it points
// to are defined further down. Both parts of the unnamed namespace are the same one within this
// source file, so the two declarations match.
const qz_demo_family::Tables& tables();

// The descriptor admits the types 0 to 2 only; any other value takes the opened slot.
QZ_DEMO_SCRIPT_HandleType_e known(QZ_DEMO_SCRIPT_HandleType_e t) {
    return t <= E_QZ_DEMO_SCRIPT_HANDLE_DUP ? t : E_QZ_DEMO_SCRIPT_HANDLE_OPEN;
}
// There is a single slot, so the index is fixed at 0. The type is folded first: a value such as 7
// becomes the opened slot and is not rejected.
QZ_HANDLE chosen(QZ_DEMO_SCRIPT_HandleType_e t) { return tables().chosen(0, known(t), "", 0); }

// Family rule 4: one call; 0 or 5 passes.
QZ_U32 judge(const char* fn, int line, const char* call, QZ_RESULT r) { return tables().judge(fn, line, call, r); }

// Only 1 counts as success, in line with the flows' return values.
void step_line(QZ_U32 ok, const char* what) { std::printf("TEST: %s %s!\n", what, ok == 1 ? "success" : "fail"); }
}  // namespace

QZ_U8 _u8GpioDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
QZ_HANDLE _hGPIOOpen[1] = {QZ_INVALID_HANDLE};
QZ_HANDLE _hGPIOGet[1] = {QZ_INVALID_HANDLE};
QZ_HANDLE _hGPIODup[1] = {QZ_INVALID_HANDLE};
QZ_U32 _u32GPIOOpenCnt[1];
QZ_U32 _u32GPIOGetCnt[1];
QZ_U32 _u32GPIODupCnt[1];
QZ_HANDLE _hGPIOFlowHandle = 0;
// Filled at definition because the console command registers this record as it stands, without
// setting it up first.
QZ_GPIO_CallbackParams_t _stGPIOCallbackParams = {0, _QZ_DEMO_GPIO_InterruptCallback, 0};

namespace {
const qz_demo_family::Tables& tables() {
    // Created on first use and kept; it stores pointers, so it follows later changes of the level,
    // handles and counters. The slot count of 1 must match the array sizes above.
    static const qz_demo_family::Tables t{kTag,          &_u8GpioDemoDbgLevel, 1,         _hGPIOOpen,    _hGPIOGet,
                                          _hGPIODup,     _u32GPIOOpenCnt,      _u32GPIOGetCnt, _u32GPIODupCnt};
    return t;
}
}  // namespace

// ---------------------------------------------------------------- flows

QZ_U32 QZ_DEMO_GPIO_Init(void) {
    QZ_GPIO_InitParams_t init = init_record();
    return QZ_GPIO_Init(&init) == QZ_OK ? 1 : 0;
}

QZ_U32 QZ_DEMO_GPIO_DeInit(void) { return QZ_GPIO_DeInit() == QZ_OK ? 1 : 0; }

QZ_U32 QZ_DEMO_GPIO_Open(void) {
    QZ_GPIO_OpenParams_t open = open_record();
    // If the open fails, a get is tried into the same variable, so the later steps use the flow
    // handle without knowing where it came from.
    if (QZ_GPIO_Open(&open, &_hGPIOFlowHandle) == QZ_OK) return 1;
    return QZ_GPIO_GetHandle(&_hGPIOFlowHandle) == QZ_OK ? 1 : 0;
}

QZ_U32 QZ_DEMO_GPIO_Close(void) { return QZ_GPIO_Close(_hGPIOFlowHandle) == QZ_OK ? 1 : 0; }

QZ_U32 QZ_DEMO_GPIO_RegisterCallback(void) {
    // Refilled on each call, so the flow does not depend on what the shared record held before.
    _stGPIOCallbackParams = {0, _QZ_DEMO_GPIO_InterruptCallback, 0};
    return QZ_GPIO_RegisterCallback(_hGPIOFlowHandle, &_stGPIOCallbackParams) == QZ_OK ? 1 : 0;
}

QZ_U32 QZ_DEMO_GPIO_UnRegisterCallback(void) { return QZ_GPIO_UnRegisterCallback(_hGPIOFlowHandle) == QZ_OK ? 1 : 0; }

QZ_U32 QZ_DEMO_GPIO_Set(QZ_U8 u8GpioNum, QZ_U8 bOutput, QZ_U8 bInvert, QZ_U8 u8Level) {
    // The inversion is set before the direction, and a failure here leaves the direction and
    // output level untouched.
    if (QZ_GPIO_SetInvert(_hGPIOFlowHandle, u8GpioNum, bInvert) != QZ_OK) return 0;
    // The flow's level argument is the opposite of the API level.
    if (bOutput)
        (void)QZ_GPIO_SetOutput(_hGPIOFlowHandle, u8GpioNum, u8Level == 0 ? E_QZ_GPIO_LEVEL_HIGH : E_QZ_GPIO_LEVEL_LOW);
    else
        (void)QZ_GPIO_SetInput(_hGPIOFlowHandle, u8GpioNum);
    // Reaching this point shows that the inversion was accepted. The results of the direction
    // calls are dropped, so use QZ_DEMO_GPIO_Get to see the state of the pin.
    return 1;
}

QZ_U32 QZ_DEMO_GPIO_Get(QZ_U8 u8GpioNum) {
    std::printf("GPIO: %d status\n", u8GpioNum);
    QZ_U32 dir = 0;
    if (QZ_GPIO_GetDirection(_hGPIOFlowHandle, u8GpioNum, &dir) != QZ_OK) return 0;
    std::printf("==>Direction: %s\n", dir == 0 ? "Output" : "Input");
    QZ_U32 onoff = 0;
    QZ_U8 invert = 0;
    if (QZ_GPIO_GetOnOff(_hGPIOFlowHandle, u8GpioNum, &onoff, &invert) != QZ_OK) return 0;
    // The on/off value is logical, and inversion decides which electrical level it is printed as:
    // 0 is "On", shown as high without inversion and as low with it.
    if (invert == 1) {
        std::printf("==>Level: %s\n", onoff == 0 ? "On(level low)" : "Off(level high)");
        std::printf("==>Invert: TRUE\n");
    } else {
        std::printf("==>Level: %s\n", onoff == 0 ? "On(level high)" : "Off(level low)");
        std::printf("==>Invert: FALSE\n");
    }
    return 1;
}

QZ_U32 QZ_DEMO_GPIO_EnableIntr(void) {
    // Names pin 11, which the flow configures as an input before it calls this. The record goes to
    // the driver by value, so it need not outlive the call.
    QZ_GPIO_Interrupt_t intr{sizeof(QZ_GPIO_Interrupt_t), kInPin, 0};
    return QZ_GPIO_EnableInterrupt(_hGPIOFlowHandle, intr) == QZ_OK ? 1 : 0;
}

QZ_U32 QZ_DEMO_GPIO_DisableIntr(void) { return QZ_GPIO_DisableInterrupt(_hGPIOFlowHandle) == QZ_OK ? 1 : 0; }

// Checks that two handles can overlap: init and open run twice, the second handle is closed first,
// and the first is then used again. Each failure only prints a line and the sequence goes on. The
// return value is always 1, so the result is in the output.
QZ_U32 QZ_DEMO_GPIO_HandleTest(void) {
    QZ_GPIO_InitParams_t init = init_record();
    QZ_GPIO_OpenParams_t open = open_record();
    QZ_HANDLE local = QZ_INVALID_HANDLE;
    if (QZ_GPIO_Init(&init) != QZ_OK) std::printf("QZ_GPIO_Init fail--------1\n");
    // The get runs only if the open failed, and the message appears only if both did.
    if (QZ_GPIO_Open(&open, &_hGPIOFlowHandle) != QZ_OK && QZ_GPIO_GetHandle(&_hGPIOFlowHandle) != QZ_OK)
        std::printf("QZ_GPIO_GetHandle fail -------1\n");
    if (QZ_GPIO_Init(&init) != QZ_OK) std::printf("QZ_GPIO_Init  fail--------2\n");
    if (QZ_GPIO_Open(&open, &local) != QZ_OK && QZ_GPIO_GetHandle(&local) != QZ_OK)
        std::printf("QZ_GPIO_GetHandle fail -------2\n");
    if (QZ_GPIO_SetInput(local, kInPin) != QZ_OK) std::printf("TEST: phHandle_get QZ_GPIO_GetHandle fail-2!\n");
    if (QZ_GPIO_Close(local) != QZ_OK) std::printf("QZ_GPIO_Close 2 fail\n");
    if (QZ_GPIO_DeInit() != QZ_OK) std::printf("QZ_GPIO_DeInit 2 fail\n");
    // The point of the test: the first handle should still accept a call after the second was
    // closed and one of the two inits was undone.
    if (QZ_GPIO_SetInput(_hGPIOFlowHandle, kInPin) != QZ_OK) std::printf("TEST: hHandle QZ_GPIO_GetHandle fail!\n");
    if (QZ_GPIO_Close(_hGPIOFlowHandle) != QZ_OK) std::printf("QZ_GPIO_Close 1 fail\n");
    if (QZ_GPIO_DeInit() != QZ_OK) std::printf("QZ_GPIO_DeInit 1 fail\n");
    return 1;
}

// Goes through every step even after a failure and always returns 1; success or failure is visible
// only in the printed lines.
QZ_U32 QZ_DEMO_GPIO_Start(void) {
    step_line(QZ_DEMO_GPIO_Init(), "QZ_DEMO_GPIO_Init");
    step_line(QZ_DEMO_GPIO_Open(), "QZ_DEMO_GPIO_Open");
    // Level argument 0 drives the output high, because the set flow flips it. The later call with
    // 1 drives the same pin low, so both levels are exercised.
    step_line(QZ_DEMO_GPIO_Set(kOutPin, 1, 0, 0), "QZ_DEMO_GPIO_Set OUT");
    step_line(QZ_DEMO_GPIO_Get(kOutPin), "QZ_DEMO_GPIO_Get OUT");
    step_line(QZ_DEMO_GPIO_Set(kInPin, 0, 0, 0), "QZ_DEMO_GPIO_Set IN");
    step_line(QZ_DEMO_GPIO_Get(kInPin), "QZ_DEMO_GPIO_Get IN");
    step_line(QZ_DEMO_GPIO_Set(kOutPin, 1, 0, 1), "QZ_DEMO_GPIO_Set OUT");
    step_line(QZ_DEMO_GPIO_Get(kOutPin), "QZ_DEMO_GPIO_Get OUT");
    // Comes after pin 11 has been made an input. No callback is registered in this flow.
    step_line(QZ_DEMO_GPIO_EnableIntr(), "QZ_DEMO_GPIO_EnableIntr");
    step_line(QZ_DEMO_GPIO_DisableIntr(), "QZ_DEMO_GPIO_DisableIntr");
    step_line(QZ_DEMO_GPIO_Close(), "QZ_DEMO_GPIO_Close");
    step_line(QZ_DEMO_GPIO_DeInit(), "QZ_DEMO_GPIO_DeInit");
    return 1;
}

// Each failing step prints its fail verdict and the test goes on; the pass verdict comes only
// when no step failed, and the result follows it.
QZ_U32 QZ_DEMO_AUTO_GPIO_Start(void) {
    bool ok = true;
    // Takes the line from the call site, because __LINE__ inside the lambda would be the same for
    // every step. Capturing ok by reference lets one failure stick while the later steps still
    // run.
    auto step = [&ok](QZ_U32 r, int line) {
        if (r == 1) return;
        ok = false;
        blk::verdict(false, kTag, line, "QZ_DEMO_AUTO_GPIO_Start");
    };
    step(QZ_DEMO_GPIO_Init(), __LINE__);
    step(QZ_DEMO_GPIO_Open(), __LINE__);
    step(QZ_DEMO_GPIO_Set(kOutPin, 1, 0, 0), __LINE__);
    step(QZ_DEMO_GPIO_Get(kOutPin), __LINE__);
    step(QZ_DEMO_GPIO_Set(kInPin, 0, 0, 0), __LINE__);
    step(QZ_DEMO_GPIO_Get(kInPin), __LINE__);
    step(QZ_DEMO_GPIO_Set(kOutPin, 1, 0, 1), __LINE__);
    step(QZ_DEMO_GPIO_Get(kOutPin), __LINE__);
    step(QZ_DEMO_GPIO_Close(), __LINE__);
    step(QZ_DEMO_GPIO_DeInit(), __LINE__);
    if (ok) blk::verdict(true, kTag, __LINE__, "QZ_DEMO_AUTO_GPIO_Start");
    return ok ? 1 : 0;
}

QZ_U32 QZ_DEMO_GPIO_GetPadNum(void) {
    QZ_U8 num = 0;
    step_line(QZ_DEMO_GPIO_Init(), "QZ_DEMO_GPIO_Init");
    // The lookup takes no handle, so the flow needs an init but no open. It asks which pin number
    // belongs to the pad function and writes it into num.
    if (QZ_GPIO_GetGpioNumByDeviceFunction(kPadFunction, &num) != QZ_OK) return 0;
    std::printf("eGpioDevFunCtl=%d,u8GpioNum=%d;\n", static_cast<int>(kPadFunction), num);
    if (QZ_GPIO_DeInit() != QZ_OK) return 0;
    std::printf("TESET:Get Gpio PAD number success!\n");
    return 1;
}

// ---------------------------------------------------------------- entries

QZ_U32 Auto_Test_Gpio_main(void) { return QZ_DEMO_AUTO_GPIO_Start(); }

// Looks at the first character only, so "12" runs test 1. An unknown choice prints just the start
// and end lines, and the exit code is 0 in each case.
int DEMO_GPIO_main(int argc, char** argv) {
    if (argc < 2 || !argv || !argv[1]) {
        std::printf("Usage:./demo_gpio num\n");
        std::printf("      para:\n");
        std::printf("      num:1(gpio get set test)\n");
        std::printf("          2(gpio get pad number test)\n");
        std::printf("          3(gpio handle test)\n");
        return 0;
    }
    std::printf("gpio test start ......\n");
    switch (argv[1][0]) {
        case '1': QZ_DEMO_GPIO_Start(); break;
        case '2': QZ_DEMO_GPIO_GetPadNum(); break;
        case '3': QZ_DEMO_GPIO_HandleTest(); break;
        default: break;
    }
    std::printf("gpio test end ......\n");
    return 0;
}

void QZ_DEMO_SCRIPT_GPIO_VariableInit(void) {
    // Covers the console handles and counters only; the flows' handle is not in the table.
    tables().reset();
}

// ---------------------------------------------------------------- console commands

QZ_U32 QZ_DEMO_SCRIPT_GPIO_Init(void) {
    QZ_GPIO_InitParams_t init = init_record();
    // Compares with QZ_OK directly instead of going through judge, so nothing else counts as a
    // pass and no report is made here.
    return QZ_GPIO_Init(&init) == QZ_OK ? 1 : 0;
}

QZ_U32 QZ_DEMO_SCRIPT_GPIO_DeInit(void) { return QZ_GPIO_DeInit() == QZ_OK ? 1 : 0; }

QZ_U32 QZ_DEMO_SCRIPT_GPIO_Open(QZ_U8 bGetHandleIfOpenFail) {
    // Passes both ways of filling slot 0: the open, and a get to be used according to
    // bGetHandleIfOpenFail. The text describes the get call, so keep it in step with the second
    // lambda.
    return tables().open_into(
        __FUNCTION__, __LINE__, 0, bGetHandleIfOpenFail,
        [](QZ_HANDLE* slot) {
            QZ_GPIO_OpenParams_t open = open_record();
            return QZ_GPIO_Open(&open, slot);
        },
        [](QZ_HANDLE* slot) { return QZ_GPIO_GetHandle(slot); }, "QZ_GPIO_GetHandle(&_hGPIOOpen[0])");
}

QZ_U32 QZ_DEMO_SCRIPT_GPIO_Close(QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    // The folded type means that an out-of-range value closes the opened handle. An invalid handle
    // is set to count as a warning.
    return tables().close(__FUNCTION__, __LINE__, 0, known(eHandleType), {true, qz_demo_family::InvalidClose::Warning},
                          [](QZ_HANDLE h) { return QZ_GPIO_Close(h); });
}

QZ_U32 QZ_DEMO_SCRIPT_GPIO_GetHandle(void) {
    return tables().take(__FUNCTION__, __LINE__, &_hGPIOGet[0], &_u32GPIOGetCnt[0],
                         [](QZ_HANDLE* slot) { return QZ_GPIO_GetHandle(slot); });
}

QZ_U32 QZ_DEMO_SCRIPT_GPIO_DupHandle(QZ_BOOL bStrongRef) {
    // The source is the opened handle; no other can be chosen. It is read when the lambda runs,
    // not captured beforehand.
    return tables().take(__FUNCTION__, __LINE__, &_hGPIODup[0], &_u32GPIODupCnt[0], [bStrongRef](QZ_HANDLE* slot) {
        return QZ_GPIO_DupHandle(_hGPIOOpen[0], bStrongRef, slot);
    });
}

QZ_U32 QZ_DEMO_SCRIPT_GPIO_RegisterCallback(QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hGPIO = chosen(eHandleType);
    // Registers the shared record by address, the same one the flow uses.
    return judge(__FUNCTION__, __LINE__, "QZ_GPIO_RegisterCallback(hGPIO, &pstCallbackParams)",
                 QZ_GPIO_RegisterCallback(hGPIO, &_stGPIOCallbackParams));
}

QZ_U32 QZ_DEMO_SCRIPT_GPIO_UnRegisterCallback(QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hGPIO = chosen(eHandleType);
    return judge(__FUNCTION__, __LINE__, "QZ_GPIO_UnRegisterCallback(hGPIO)", QZ_GPIO_UnRegisterCallback(hGPIO));
}

QZ_U32 QZ_DEMO_SCRIPT_GPIO_SetInvert(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U8 u8GpioNum, QZ_BOOL bInvert,
                                     QZ_DEMO_SCRIPT_ParamFromType_e) {
    QZ_HANDLE hGPIO = chosen(eHandleType);
    return judge(__FUNCTION__, __LINE__, "QZ_GPIO_SetInvert(hGPIO, u8GpioNum, bInvert)",
                 QZ_GPIO_SetInvert(hGPIO, u8GpioNum, bInvert));
}

QZ_U32 QZ_DEMO_SCRIPT_GPIO_SetInput(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U8 u8GpioNum,
                                    QZ_DEMO_SCRIPT_ParamFromType_e) {
    QZ_HANDLE hGPIO = chosen(eHandleType);
    return judge(__FUNCTION__, __LINE__, "QZ_GPIO_SetInput(hGPIO, u8GpioNum)", QZ_GPIO_SetInput(hGPIO, u8GpioNum));
}

QZ_U32 QZ_DEMO_SCRIPT_GPIO_SetOutput(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U8 u8GpioNum, QZ_GPIO_Level_e eLevel,
                                     QZ_DEMO_SCRIPT_ParamFromType_e) {
    QZ_HANDLE hGPIO = chosen(eHandleType);
    // The level goes to the driver unchanged, unlike in QZ_DEMO_GPIO_Set, which flips it.
    return judge(__FUNCTION__, __LINE__, "QZ_GPIO_SetOutput(hGPIO, u8GpioNum, eLevel)",
                 QZ_GPIO_SetOutput(hGPIO, u8GpioNum, eLevel));
}

QZ_U32 QZ_DEMO_SCRIPT_GPIO_EnableInterrupt(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U8 u8GpioNum,
                                           QZ_BOOL u8Setting, QZ_DEMO_SCRIPT_ParamFromType_e) {
    QZ_HANDLE hGPIO = chosen(eHandleType);
    // Pin and setting come from the command, whereas the flow fixes them at 11 and 0.
    QZ_GPIO_Interrupt_t stGpioIntr{sizeof(QZ_GPIO_Interrupt_t), u8GpioNum, u8Setting};
    return judge(__FUNCTION__, __LINE__, "QZ_GPIO_EnableInterrupt(hGPIO, stGpioIntr)",
                 QZ_GPIO_EnableInterrupt(hGPIO, stGpioIntr));
}

// The pin and setting are accepted but unused, since the driver call takes only the handle.
QZ_U32 QZ_DEMO_SCRIPT_GPIO_DisableInterrupt(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U8, QZ_BOOL,
                                            QZ_DEMO_SCRIPT_ParamFromType_e) {
    QZ_HANDLE hGPIO = chosen(eHandleType);
    return judge(__FUNCTION__, __LINE__, "QZ_GPIO_DisableInterrupt(hGPIO)", QZ_GPIO_DisableInterrupt(hGPIO));
}

QZ_U32 QZ_DEMO_SCRIPT_GPIO_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel) {
    // Changes the driver's level; the next command changes the level of the demo's own messages.
    return judge(__FUNCTION__, __LINE__, "QZ_GPIO_SetDebug(QZ_DBG_CMD_SET_LEVEL ,eDbgLevel)",
                 QZ_GPIO_SetDebug(QZ_DBG_CMD_SET_LEVEL, eDbgLevel));
}

QZ_U32 QZ_DEMO_SCRIPT_GPIO_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel) {
    // Set before the report, which is then given the new level.
    _u8GpioDemoDbgLevel = static_cast<QZ_U8>(eLevel);
    blk::demo_level_set(_u8GpioDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}
