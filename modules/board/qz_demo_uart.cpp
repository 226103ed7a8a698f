// UART demo. A failing step closes the port and takes the module down again, so the next run
// starts from a clean port.
#include "board/qz_demo_uart.h"

#include <unistd.h>

#include <cstdio>

#include "board/qz_demo_gpio_script.h"

namespace blk = qz_demo_blocks;

QZ_HANDLE _hUart = QZ_INVALID_HANDLE;

namespace {
const char kTag[] = "qz_demo_uart";
constexpr QZ_U32 kEchoCount = 9;
// Set by the receive callback and polled by QZ_DEMO_UART_Test; volatile makes the loop read it
// anew each time round.
volatile QZ_U8 _bUartExit = 0;

char kPrompt[] = "Input 9 Chars:";  // written with its terminating zero
char kExit[] = "\r\nExit\r\n";      // likewise

QZ_UART_InitParams_t init_record() {
    QZ_UART_InitParams_t r{};
    r.u16SizeofStructure = sizeof r;
    return r;
}

// Sends n bytes by count, so zero bytes go out too. The text arrays are not const because the data
// record takes a plain pointer.
QZ_RESULT write_bytes(char* p, QZ_U32 n) {
    QZ_UART_Data_t d{reinterpret_cast<QZ_U8*>(p), n};
    return QZ_UART_Write(_hUart, &d);
}

// Undoes what a failed test had set up.
void undo(bool opened) {
    // The port is closed before the module goes down. Callers pass false when the open failed or a
    // close was already tried, so no handle is closed twice.
    if (opened) QZ_UART_Close(_hUart);
    _hUart = QZ_INVALID_HANDLE;
    QZ_UART_DeInit();
}

// Handles one received character per call: 'a' ends the test without being echoed, the rest are
// sent back on the port.
void _QZ_DEMO_UART_RxCallback(QZ_U32, QZ_U8 c) {
    if (c == 'a') _bUartExit = 1;
    else QZ_UART_PutChar(_hUart, static_cast<QZ_CHAR>(c));
}

bool step(bool ok, const char* what) {
    std::printf("TEST: %s %s!\n", what, ok ? "success" : "fail");
    return ok;
}
}  // namespace

QZ_U32 QZ_DEMO_UART_RWTest(void) {
    const char* fn = "QZ_DEMO_UART_RWTest";
    QZ_UART_InitParams_t init = init_record();
    if (QZ_UART_Init(&init) != QZ_OK) {
        blk::verdict(false, kTag, __LINE__, fn);
        return 0;
    }
    QZ_UART_OpenParams_t open{0, 4};
    if (QZ_UART_Open(&open, &_hUart) != QZ_OK) {
        blk::verdict(false, kTag, __LINE__, fn);
        undo(false);
        return 0;
    }
    sleep(2);
    QZ_U8 buf[kEchoCount] = {0};
    // u32Count asks for nine bytes; after the read the same field says how many to echo, so 5
    // there echoes five.
    QZ_UART_Data_t rd{buf, kEchoCount};
    // Holds the source line of the first step that failed, or 0. The chain stops there, so one
    // block can report that line and undo the set-up for all five checks.
    int line = 0;
    if (write_bytes(kPrompt, sizeof kPrompt) != QZ_OK) line = __LINE__;
    else if (QZ_UART_Read(_hUart, &rd) != QZ_OK) line = __LINE__;
    else if (rd.u32Count > kEchoCount) line = __LINE__;  // never echo past the buffer
    else if (write_bytes(reinterpret_cast<char*>(buf), rd.u32Count) != QZ_OK) line = __LINE__;
    else if (write_bytes(kExit, sizeof kExit) != QZ_OK) line = __LINE__;
    if (line) {
        blk::verdict(false, kTag, line, fn);
        undo(true);
        return 0;
    }
    if (QZ_UART_Close(_hUart) != QZ_OK) {
        blk::verdict(false, kTag, __LINE__, fn);
        undo(false);
        return 0;
    }
    if (QZ_UART_DeInit() != QZ_OK) {
        blk::verdict(false, kTag, __LINE__, fn);
        return 0;
    }
    blk::verdict(true, kTag, __LINE__, fn);
    return 1;
}

QZ_U32 Auto_Test_Uart_main(void) { return QZ_DEMO_UART_RWTest(); }

QZ_U32 QZ_DEMO_UART_Test(void) {
    // Cleared before the callback is registered: a 1 left by an earlier run would end the loop
    // below at once.
    _bUartExit = 0;
    QZ_UART_InitParams_t init = init_record();
    if (!step(QZ_UART_Init(&init) == QZ_OK, "QZ_UART_Init")) return 0;
    QZ_UART_OpenParams_t open{0, 4};
    if (!step(QZ_UART_Open(&open, &_hUart) == QZ_OK, "QZ_UART_Open")) {
        undo(false);
        return 0;
    }
    QZ_UART_CallbackParams_t cb{_QZ_DEMO_UART_RxCallback, 0};
    if (!step(QZ_UART_RegisterCallback(_hUart, &cb) == QZ_OK, "QZ_UART_RegisterCallback") ||
        !step(QZ_UART_SetBaudrate(_hUart, 4) == QZ_OK, "QZ_UART_SetBaudrate")) {
        undo(true);
        return 0;
    }
    // The flag is looked at about once a second, so one more dot can follow the 'a'.
    while (!_bUartExit) {
        sleep(1);
        QZ_UART_PutChar(_hUart, '.');
    }
    if (!step(write_bytes(kExit, sizeof kExit) == QZ_OK, "QZ_UART_Write")) {
        undo(true);
        return 0;
    }
    bool closed = step(QZ_UART_Close(_hUart) == QZ_OK, "QZ_UART_Close");
    _hUart = QZ_INVALID_HANDLE;
    if (!closed) {
        QZ_UART_DeInit();
        return 0;
    }
    return step(QZ_UART_DeInit() == QZ_OK, "QZ_UART_DeInit") ? 1 : 0;
}

QZ_U32 QZ_DEMO_UART_DEBUGSTART_Test(void) {
    QZ_UART_InitParams_t init = init_record();
    if (!step(QZ_UART_Init(&init) == QZ_OK, "QZ_UART_Init")) return 0;
    if (!step(QZ_UART_HostioDebug(1) == QZ_OK, "QZ_UART_HostioDebug")) {
        QZ_UART_DeInit();
        return 0;
    }
    return step(QZ_UART_DeInit() == QZ_OK, "QZ_UART_DeInit") ? 1 : 0;
}

int DEMO_UART_main(int argc, char** argv) {
    if (argc < 2 || !argv || !argv[1]) {
        std::printf("Usage:./demo_uart num\n");
        std::printf("      para:\n");
        std::printf("      num:1(uart read write test)\n");
        std::printf("          2(uart debugmode test)\n");
        return 0;
    }
    // Only the first character counts, so 12 also runs the first test. The result shows in the
    // printed text; the exit code is 0 either way.
    if (argv[1][0] == '1') QZ_DEMO_UART_RWTest();
    else if (argv[1][0] == '2') QZ_DEMO_UART_DEBUGSTART_Test();
    return 0;
}
