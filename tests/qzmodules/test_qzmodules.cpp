// The modules whose model so far is their life cycle and debug level, plus the GPIO and
// IIC operations of the front end's bring-up.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture.h"
#include "qz_afe.h"
#include "qz_cap.h"
#include "qz_cec.h"
#include "qz_cipher.h"
#include "qz_dispout.h"
#include "qz_dsc.h"
#include "qz_extin.h"
#include "qz_flash.h"
#include "qz_gpio.h"
#include "qz_iic.h"
#include "qz_inject.h"
#include "qz_injplay.h"
#include "qz_mhl.h"
#include "qz_pcmcia.h"
#include "qz_pm.h"
#include "qz_pwm.h"
#include "qz_sar.h"
#include "qz_si.h"
#include "qz_smc.h"
#include "qz_uart.h"
#include "qz_v3d.h"
#include "qzsim/qzsim.h"
#include "qztest.h"

namespace {

using qzsim::Module;

// The debug dispatcher's parameter block: 1,204 zero bytes handed to every Init.
alignas(8) const uint8_t kZeroBlock[1204] = {};

// One module's life-cycle calls behind uniform signatures, so that a single loop can drive modules
// whose Init functions take different record types. Init takes an untyped pointer here, and the
// function stored in the row casts it back to the module's own type.
struct Row {
    const char* name;
    Module module;
    QZ_RESULT (*init)(const void* block);
    QZ_RESULT (*deinit)();
    QZ_RESULT (*set_debug)(QZ_U32, QZ_U32);
    uint16_t record_size;     // 0: the record has no size field
    QZ_RESULT repeat_result;  // what a nested Init answers
};

// M is pasted into the function names and also names the enumerator, so a module fits this macro
// only if both spellings agree. The lambda captures nothing, which lets it convert to the plain
// function pointer in Row. The row assumes a record that starts with its size and a nested Init
// that answers QZ_OK; rows() corrects the exception afterwards.
#define QZ_ROW(M, T)                                                                         \
    Row {                                                                                    \
        #M, Module::M, [](const void* b) { return QZ_##M##_Init(static_cast<const T*>(b)); }, \
            QZ_##M##_DeInit, QZ_##M##_SetDebug, sizeof(T), QZ_OK                              \
    }

// Builds the table anew on each call, in a fixed order, so an index means the same module in two
// copies of it.
std::vector<Row> rows() {
    std::vector<Row> r = {
        QZ_ROW(AFE, QZ_AFE_InitParams_t),         QZ_ROW(CAP, QZ_CAP_InitParams_t),
        QZ_ROW(CEC, QZ_CEC_InitParams_t),         QZ_ROW(CIPHER, QZ_CIPHER_InitParams_t),
        QZ_ROW(DISPOUT, QZ_DISPOUT_InitParams_t), QZ_ROW(DSC, QZ_DSC_InitParams_t),
        QZ_ROW(EXTIN, QZ_EXTIN_InitParams_t),     QZ_ROW(FLASH, QZ_FLASH_InitParams_t),
        QZ_ROW(GPIO, QZ_GPIO_InitParams_t),       QZ_ROW(IIC, QZ_IIC_InitParams_t),
        QZ_ROW(INJPLAY, QZ_INJPLAY_InitParams_t), QZ_ROW(INJECT, QZ_INJECT_InitParams_t),
        QZ_ROW(MHL, QZ_MHL_InitParams_t),         QZ_ROW(PM, QZ_PM_InitParams_t),
        QZ_ROW(PWM, QZ_PWM_InitParams_t),         QZ_ROW(SAR, QZ_SAR_InitParams_t),
        QZ_ROW(SI, QZ_SI_InitParams_t),           QZ_ROW(SMC, QZ_SMC_InitParams_t),
        QZ_ROW(UART, QZ_UART_InitParams_t),       QZ_ROW(V3D, QZ_V3D_InitParams_t),
        // The slot's Init takes a flag, not a record: the block's first byte.
        Row{"PCMCIA", Module::PCMCIA,
            [](const void* b) { return QZ_PCMCIA_Init(b ? *static_cast<const QZ_BOOL*>(b) : QZ_FALSE); },
            QZ_PCMCIA_DeInit, QZ_PCMCIA_SetDebug, 0, QZ_OK},
    };
    // The macro gave PM the size of its record type and QZ_OK. Clearing the size makes the
    // wrong-size test skip the module, which would otherwise write a size over some other field.
    for (Row& row : r) {
        if (row.module == Module::PM) {
            row.record_size = 0;                  // no size field
            row.repeat_result = QZ_HAS_INITED;    // the power controller says it is up
        }
    }
    return r;
}

class QzModules : public ::testing::Test {
protected:
    // gtest constructs a new fixture for each test, so board patches and tracing asked for through
    // this object belong to one test's device.
    qztest::TempDevice device;
};

// Follows the nesting count through 1, 2, 3 and back to 0. SetDebug and DeInit answer
// QZ_ERR_NOT_INITED at 0 on both ends, so the table can be walked without one module's state
// leaking into a later test.
TEST_F(QzModules, ZeroBlockInitNestsUntilTheLastDeInit) {
    for (const Row& m : rows()) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(m.deinit(), QZ_ERR_NOT_INITED) << "DeInit without Init";
        EXPECT_EQ(m.set_debug(QZ_DBG_CMD_SET_LEVEL, 2), QZ_ERR_NOT_INITED);
        // The size field of the zero block reads 0 and is accepted, so a record may carry either 0
        // or its exact size.
        ASSERT_EQ(m.init(kZeroBlock), QZ_OK);
        // An answer other than QZ_OK still counts as an Init: PM says QZ_HAS_INITED here, yet it
        // needs three DeInits like the others.
        EXPECT_EQ(m.init(kZeroBlock), m.repeat_result);
        EXPECT_EQ(m.init(nullptr), m.repeat_result) << "a null record is accepted too";
        EXPECT_EQ(m.deinit(), QZ_OK);
        EXPECT_EQ(m.deinit(), QZ_OK);
        EXPECT_EQ(m.set_debug(QZ_DBG_CMD_SET_LEVEL, 2), QZ_OK) << "one Init still stands";
        EXPECT_EQ(m.deinit(), QZ_OK);
        EXPECT_EQ(m.deinit(), QZ_ERR_NOT_INITED);
        EXPECT_EQ(m.set_debug(QZ_DBG_CMD_SET_LEVEL, 2), QZ_ERR_NOT_INITED);
    }
}

// A refused Init must leave the nesting count at 0. The DeInit right after the refusal checks
// that, and the same buffer with the right size then shows that the size alone was at fault.
TEST_F(QzModules, RecordWithWrongSizeIsRefusedAndNotCounted) {
    for (const Row& m : rows()) {
        if (m.record_size == 0) continue;
        SCOPED_TRACE(m.name);
        alignas(8) uint8_t rec[1204] = {};
        // Four more than the real size, so an 8-byte record claims 12. Zero would not do as a
        // wrong size, because Init accepts it.
        uint16_t wrong = static_cast<uint16_t>(m.record_size + 4);
        // Relies on the 16-bit size being the first member of each record type that has one. The
        // remaining bytes stay zero.
        std::memcpy(rec, &wrong, sizeof wrong);
        EXPECT_EQ(m.init(rec), QZ_ERR_INVALID_PARAMETER);
        EXPECT_EQ(m.deinit(), QZ_ERR_NOT_INITED);
        uint16_t right = m.record_size;
        std::memcpy(rec, &right, sizeof right);
        EXPECT_EQ(m.init(rec), QZ_OK);
        EXPECT_EQ(m.deinit(), QZ_OK);
    }
    // A smart-card supply mode outside 0..2 is no record the interface can use.
    QZ_SMC_InitParams_t smc{};
    smc.u16SizeofStructure = sizeof smc;
    // The size is already right, so only the mode can cause the refusal. 3 is the first value
    // above the range and 2 the last one inside it.
    smc.eVccMode = 3;
    EXPECT_EQ(QZ_SMC_Init(&smc), QZ_ERR_INVALID_PARAMETER);
    smc.eVccMode = 2;
    EXPECT_EQ(QZ_SMC_Init(&smc), QZ_OK);
    EXPECT_EQ(QZ_SMC_DeInit(), QZ_OK);
}

// What one process sets, the next one reads: the level lives in the device's state folder.
TEST_F(QzModules, LevelSetInOneProcessIsSeenByTheNext) {
    // Built before the fork, so that parent and child pair the same index with the same module.
    const std::vector<Row> all = rows();
    // Gives 2, 3, 4, 5, 0, 1 and then repeats, so each level stays within 0..5 and neighbouring
    // modules differ. A level stored under the next module's name would therefore be noticed.
    auto level_of = [](size_t i) { return static_cast<uint32_t>((i * 7 + 2) % 6); };
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A gtest failure recorded in the child would never reach the parent's report, so failed
        // calls are counted and handed over as the exit status. With 21 rows and three calls each
        // the count is at most 63, which fits the eight bits of an exit status.
        int bad = 0;
        for (size_t i = 0; i < all.size(); ++i) {
            bad += all[i].init(kZeroBlock) != QZ_OK;
            bad += all[i].set_debug(QZ_DBG_CMD_SET_LEVEL, level_of(i)) != QZ_OK;
            bad += all[i].deinit() != QZ_OK;
        }
        // _exit leaves without running destructors or exit handlers, so the child neither tears
        // down the device folder the parent still uses nor flushes output buffers copied by the
        // fork.
        _exit(bad);
    }
    int status = 0;
    // The parent has to wait here, or it could read levels the child has not written yet.
    // WIFEXITED then separates a crash from a count of failed calls.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "calls that failed in the child";
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].name);
        // The child has already called DeInit and the parent never called Init, so the level must
        // outlast both the module's life and the process that set it.
        EXPECT_EQ(qzsim::debug_level_get(all[i].module), level_of(i));
    }
}

TEST_F(QzModules, LevelAboveFiveIsRefusedAndKeepsTheOldOne) {
    for (const Row& m : rows()) {
        SCOPED_TRACE(m.name);
        ASSERT_EQ(m.init(kZeroBlock), QZ_OK);
        // QZ_DBG_LEVEL_HANDLE_DUMP is 5, the highest level allowed, which makes 6 the nearest
        // value to refuse.
        EXPECT_EQ(m.set_debug(QZ_DBG_CMD_SET_LEVEL, QZ_DBG_LEVEL_HANDLE_DUMP), QZ_OK);
        EXPECT_EQ(m.set_debug(QZ_DBG_CMD_SET_LEVEL, 6), QZ_ERR_INVALID_PARAMETER);
        EXPECT_EQ(qzsim::debug_level_get(m.module), 5u);
        EXPECT_EQ(m.deinit(), QZ_OK);
    }
}

TEST_F(QzModules, DumpInfoPrintsTheModuleState) {
    for (const Row& m : rows()) {
        SCOPED_TRACE(m.name);
        ASSERT_EQ(m.init(kZeroBlock), QZ_OK);
        ASSERT_EQ(m.set_debug(QZ_DBG_CMD_SET_LEVEL, 4), QZ_OK);
        // Capture starts after the level is set, so the text holds the output of the dump call
        // alone. The expected line names one Init and level 4, both established just above.
        qztest::capture_stdout();
        EXPECT_EQ(m.set_debug(QZ_DBG_CMD_DUMP_INFO, 1), QZ_OK);
        std::string out = qztest::captured_stdout();
        EXPECT_NE(out.find(std::string("[") + m.name + "] init count 1, debug level 4"), std::string::npos) << out;
        EXPECT_EQ(m.deinit(), QZ_OK);
    }
    // The record that brought the module up is part of the state.
    QZ_CEC_InitParams_t cec{};
    cec.u16SizeofStructure = sizeof cec;
    // 12000000 is 0x00B71B00, stored low byte first as 00 1b b7 00. Before it come the size 8 as
    // 08 00 and two zero bytes, which gives the eight bytes expected in the dump.
    cec.u32Param = 12000000;
    ASSERT_EQ(QZ_CEC_Init(&cec), QZ_OK);
    qztest::capture_stdout();
    EXPECT_EQ(QZ_CEC_SetDebug(QZ_DBG_CMD_DUMP_INFO, 0), QZ_OK);
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("[CEC] init record: 08 00 00 00 00 1b b7 00"), std::string::npos) << out;
    EXPECT_EQ(QZ_CEC_DeInit(), QZ_OK);
}

// ---------------------------------------------------------------- GPIO

struct GpioUp {
    // Holds one GPIO Init for a scope. The constructor uses EXPECT because ASSERT returns from the
    // function, which a constructor does not allow; the destructor gives the Init back even when
    // an ASSERT leaves the test early.
    GpioUp() {
        QZ_GPIO_InitParams_t init{};
        init.u16SizeofStructure = sizeof init;
        EXPECT_EQ(QZ_GPIO_Init(&init), QZ_OK);
    }
    ~GpioUp() { QZ_GPIO_DeInit(); }
};

TEST_F(QzModules, GpioBringUpReusesTheOpenObject) {
    // Tracing has to be on before GpioUp is constructed, since the Init line is among those looked
    // for at the end.
    device.enable_trace();
    GpioUp up;
    QZ_HANDLE got = QZ_INVALID_HANDLE, h = QZ_INVALID_HANDLE, dup = QZ_INVALID_HANDLE;
    EXPECT_NE(QZ_GPIO_GetHandle(&got), QZ_OK) << "nothing open yet";
    QZ_GPIO_OpenParams_t open{};
    open.u16SizeofStructure = sizeof open;
    ASSERT_EQ(QZ_GPIO_Open(&open, &h), QZ_OK);
    EXPECT_NE(h, QZ_INVALID_HANDLE);
    EXPECT_NE(h, 0u);
    // Only one Open succeeds while the object exists. Later users go through GetHandle and
    // DupHandle, and each of those takes a reference that needs its own Close.
    EXPECT_EQ(QZ_GPIO_Open(&open, &dup), QZ_ERR_BUSY);
    ASSERT_EQ(QZ_GPIO_GetHandle(&got), QZ_OK);
    ASSERT_EQ(QZ_GPIO_DupHandle(got, 1, &dup), QZ_OK);
    // Three references exist now: h from Open, got from GetHandle and dup from DupHandle. Closing
    // the first two must not end the object.
    EXPECT_EQ(QZ_GPIO_Close(got), QZ_OK);
    EXPECT_EQ(QZ_GPIO_Close(h), QZ_OK);
    // The duplicate keeps the object alive.
    EXPECT_EQ(QZ_GPIO_SetOutput(dup, 16, E_QZ_GPIO_LEVEL_HIGH), QZ_OK);
    EXPECT_EQ(QZ_GPIO_Close(h), QZ_ERR_INVALID_HANDLE) << "closed twice";
    EXPECT_EQ(QZ_GPIO_Close(dup), QZ_OK);
    EXPECT_EQ(QZ_GPIO_GetHandle(&got), QZ_ERR_FAILED) << "the last reference is gone";

    // Each call leaves one trace line with what it was given and what it answered.
    std::vector<std::string> lines = device.trace_lines();
    // Looks for the text anywhere in a line, so other content on the line does not matter. The
    // lines were read once above, after the last call that is checked.
    auto traced = [&](const std::string& text) {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(traced("GPIO QZ_GPIO_Init(size=8) = 0"));
    // The handle is printed as eight hex digits and the high level as 1, so the expected text is
    // built from the handle this run received.
    EXPECT_TRUE(traced(qzsim::fmt("GPIO QZ_GPIO_SetOutput(0x%08x, 16, 1) = 0", dup)));
    EXPECT_TRUE(traced("GPIO QZ_GPIO_Open(size=8) = 7")) << "the refused second Open";
}

TEST_F(QzModules, GpioPinsReadBackWhatWasSet) {
    GpioUp up;
    QZ_GPIO_OpenParams_t open{};
    open.u16SizeofStructure = sizeof open;
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_GPIO_Open(&open, &h), QZ_OK);
    // Direction reads 0 for an output and 1 for an input. A high output reads on/off 0 with
    // inversion off (first case) and on (last case), while a low one reads 1. Inversion is
    // reported through its own value and does not flip on/off. The input on pin 11 reads 1 with no
    // level set.
    struct Case {
        QZ_U8 pin;
        bool output;
        QZ_GPIO_Level_e level;
        QZ_BOOL invert;
        QZ_U32 direction, onoff;
    } cases[] = {
        {16, true, E_QZ_GPIO_LEVEL_HIGH, 0, 0, 0},
        {16, true, E_QZ_GPIO_LEVEL_LOW, 1, 0, 1},
        {11, false, E_QZ_GPIO_LEVEL_LOW, 0, 1, 1},
        {255, true, E_QZ_GPIO_LEVEL_HIGH, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pin);
        ASSERT_EQ(QZ_GPIO_SetInvert(h, c.pin, c.invert), QZ_OK);
        ASSERT_EQ(c.output ? QZ_GPIO_SetOutput(h, c.pin, c.level) : QZ_GPIO_SetInput(h, c.pin), QZ_OK);
        // 9 is expected in none of the cases, so a getter that answers QZ_OK without filling its
        // outputs fails.
        QZ_U32 dir = 9, onoff = 9;
        QZ_U8 inv = 9;
        ASSERT_EQ(QZ_GPIO_GetDirection(h, c.pin, &dir), QZ_OK);
        ASSERT_EQ(QZ_GPIO_GetOnOff(h, c.pin, &onoff, &inv), QZ_OK);
        EXPECT_EQ(dir, c.direction);
        EXPECT_EQ(onoff, c.onoff);
        EXPECT_EQ(inv, c.invert);
    }
    QZ_U32 dir = 0;
    // The handle is valid here, so the refusal comes from the null pointer. The next two calls
    // turn that round, with a good pointer and each of the two values that are no handle.
    EXPECT_EQ(QZ_GPIO_GetDirection(h, 1, nullptr), QZ_ERR_INVALID_PARAMETER);
    EXPECT_EQ(QZ_GPIO_GetDirection(QZ_INVALID_HANDLE, 1, &dir), QZ_ERR_INVALID_HANDLE);
    EXPECT_EQ(QZ_GPIO_GetDirection(0, 1, &dir), QZ_ERR_INVALID_HANDLE);
    EXPECT_EQ(QZ_GPIO_Close(h), QZ_OK);
}

// Ends the module while a handle is still open, by letting the inner GpioUp go out of scope, then
// checks that the handle is dead both before and after a new Init.
TEST_F(QzModules, GpioHandlesEndWithTheModule) {
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    {
        GpioUp up;
        QZ_GPIO_OpenParams_t open{};
        open.u16SizeofStructure = sizeof open;
        ASSERT_EQ(QZ_GPIO_Open(&open, &h), QZ_OK);
    }
    // With the module down the answer is about the module. Only once it is up again does the
    // handle itself get judged.
    EXPECT_EQ(QZ_GPIO_Close(h), QZ_ERR_NOT_INITED);
    GpioUp again;
    EXPECT_EQ(QZ_GPIO_Close(h), QZ_ERR_INVALID_HANDLE) << "a handle of the earlier life";
}

// ---------------------------------------------------------------- IIC

class Iic : public QzModules {
protected:
    // The fixture's device exists before this runs, so Init finds it in place. One test calls this
    // again by hand after changing the board.
    void SetUp() override {
        QZ_IIC_InitParams_t init{};
        init.u16SizeofStructure = sizeof init;
        init.u32Param = 1;
        ASSERT_EQ(QZ_IIC_Init(&init), QZ_OK);
    }
    void TearDown() override { QZ_IIC_DeInit(); }
    // Returns the result unchecked, because some callers expect a refusal such as QZ_ERR_BUSY.
    static QZ_RESULT open(QZ_U32 group, QZ_HANDLE* h) {
        QZ_IIC_OpenParams_t rec{};
        rec.u16SizeofStructure = sizeof rec;
        rec.u32GroupId = group;
        return QZ_IIC_Open(&rec, h);
    }
    // The request stores the two pointers and copies nothing, so the address and data buffers must
    // outlive each call made with it. A reused read request therefore delivers into the same
    // variable again.
    static QZ_IIC_Request_t request(uint16_t slave, uint8_t* addr, uint8_t naddr, uint8_t* data, uint16_t len) {
        QZ_IIC_Request_t q{};
        q.u16SlaveAddr = slave;
        q.u8AddrCount = naddr;
        q.pu8Addr = addr;
        q.u16DataLen = len;
        q.pu8Data = data;
        return q;
    }
};

TEST_F(Iic, FrontEndBringUpOpensFiveBuses) {
    const QZ_U32 buses[] = {0, 1, 2, 4, 13};
    QZ_HANDLE h[5];
    for (int i = 0; i < 5; ++i) {
        QZ_HANDLE got = QZ_INVALID_HANDLE;
        // Checked just before each bus is opened: the buses opened in earlier rounds must not make
        // this one count as open.
        EXPECT_NE(QZ_IIC_GetHandle(buses[i], &got), QZ_OK);
        ASSERT_EQ(open(buses[i], &h[i]), QZ_OK);
    }
    for (QZ_HANDLE x : h) EXPECT_EQ(QZ_IIC_SetSpeed(x, 1), QZ_OK);
    // A second bring-up finds the buses open and takes its own references.
    QZ_HANDLE got = QZ_INVALID_HANDLE, dup = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_IIC_GetHandle(13, &got), QZ_OK);
    ASSERT_EQ(QZ_IIC_DupHandle(got, 1, &dup), QZ_OK);
    EXPECT_EQ(QZ_IIC_Close(got), QZ_OK);
    // got has been closed, but h[4] and dup still hold bus 13, so a plain open is refused.
    EXPECT_EQ(open(13, &got), QZ_ERR_BUSY);
    EXPECT_EQ(QZ_IIC_Close(dup), QZ_OK);
    for (QZ_HANDLE x : h) EXPECT_EQ(QZ_IIC_Close(x), QZ_OK);
    EXPECT_EQ(QZ_IIC_Close(h[0]), QZ_ERR_INVALID_HANDLE);
}

TEST_F(Iic, ReadAnswersWhatWasWrittenPerSlaveAndAddress) {
    QZ_HANDLE h0, h1;
    ASSERT_EQ(open(0, &h0), QZ_OK);
    ASSERT_EQ(open(1, &h1), QZ_OK);
    uint8_t addr[3] = {0x21, 0x23, 0x25};
    uint8_t other[3] = {0x21, 0x23, 0x26};
    // 0xEE differs from the 0x00, 0x80 and 0xFF expected below, so a read that leaves the buffer
    // alone is noticed.
    uint8_t byte = 0x80, in = 0xEE;

    // The board's register contents before any write.
    QZ_IIC_Request_t rd = request(0xC0, addr, 3, &in, 1);
    ASSERT_EQ(QZ_IIC_Read(h0, &rd), QZ_OK);
    // The slave's fill is 0xFF, as the read of another register shows further down, so this 0x00
    // is content the board gives this register.
    EXPECT_EQ(in, 0x00);

    QZ_IIC_Request_t wr = request(0xC0, addr, 3, &byte, 1);
    ASSERT_EQ(QZ_IIC_Write(h0, &wr), QZ_OK);
    ASSERT_EQ(QZ_IIC_Read(h0, &rd), QZ_OK);
    EXPECT_EQ(in, 0x80);

    in = 0xEE;
    // Only the last of the three address bytes differs, 0x26 against 0x25, so the write above must
    // not show here.
    QZ_IIC_Request_t rd_other = request(0xC0, other, 3, &in, 1);
    ASSERT_EQ(QZ_IIC_Read(h0, &rd_other), QZ_OK);
    EXPECT_EQ(in, 0xFF) << "another register reads the slave's fill";

    // Slaves that the board does not have on that bus do not answer.
    QZ_IIC_Request_t absent = request(0xA0, addr, 3, &byte, 1);
    EXPECT_EQ(QZ_IIC_Write(h0, &absent), QZ_ERR_FAILED);
    // The same request succeeded on bus 0, so the failure comes from the bus and not from the
    // slave address.
    EXPECT_EQ(QZ_IIC_Write(h1, &wr), QZ_ERR_FAILED);

    QZ_IIC_Request_t no_data = request(0xC0, addr, 3, nullptr, 1);
    EXPECT_EQ(QZ_IIC_Read(h0, &no_data), QZ_ERR_INVALID_PARAMETER);
    EXPECT_EQ(QZ_IIC_Read(h0, nullptr), QZ_ERR_INVALID_PARAMETER);
    EXPECT_EQ(QZ_IIC_Close(h0), QZ_OK);
    EXPECT_EQ(QZ_IIC_Close(h1), QZ_OK);
}

TEST_F(Iic, BoardDescribesTheSlavesAndTheirRegisters) {
    // The fixture has already brought the module up with the unpatched board. It goes down, the
    // board is changed, and SetUp brings it up again, which also leaves one Init for TearDown to
    // give back.
    QZ_IIC_DeInit();
    device.patch_board(nlohmann::json::parse(R"({"iic": {"devices": [
        {"bus": 4, "slave": 24, "addr_bytes": 1, "size": 256, "fill": 0,
         "registers": [{"addr": [1], "data": [90, 165]}]}]}})"));
    SetUp();
    QZ_HANDLE h;
    ASSERT_EQ(open(4, &h), QZ_OK);
    uint8_t reg = 0x01, in[3] = {0xEE, 0xEE, 0xEE};
    // The JSON numbers are decimal: slave 24 is 0x18, and 90 and 165 are 0x5A and 0xA5. Reading
    // three bytes from register 1 takes the two listed values and then register 3, which has only
    // the fill of 0.
    QZ_IIC_Request_t rd = request(0x18, &reg, 1, in, 3);
    ASSERT_EQ(QZ_IIC_Read(h, &rd), QZ_OK);
    EXPECT_EQ(in[0], 0x5A);
    EXPECT_EQ(in[1], 0xA5);
    EXPECT_EQ(in[2], 0x00);
    EXPECT_EQ(QZ_IIC_Close(h), QZ_OK);
}

TEST_F(Iic, BadArgumentsAreRefused) {
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    // The group count is one past the last valid group.
    EXPECT_EQ(open(QZ_IIC_GROUP_COUNT, &h), QZ_ERR_INVALID_PARAMETER);
    EXPECT_EQ(QZ_IIC_GetHandle(QZ_IIC_GROUP_COUNT, &h), QZ_ERR_INVALID_PARAMETER);
    EXPECT_EQ(QZ_IIC_Open(nullptr, &h), QZ_ERR_INVALID_PARAMETER);
    ASSERT_EQ(open(2, &h), QZ_OK);
    EXPECT_EQ(QZ_IIC_SetSpeed(h, 6), QZ_ERR_INVALID_PARAMETER);
    EXPECT_EQ(QZ_IIC_SetSpeed(h, 5), QZ_OK);
    EXPECT_EQ(QZ_IIC_SetSpeed(0, 1), QZ_ERR_INVALID_HANDLE);
    // A handle carries the module it belongs to, so one built for GPIO must be refused by IIC
    // whatever its other parts say.
    QZ_HANDLE gpio_like = qzsim::make_handle(Module::GPIO, 1, 2);
    EXPECT_EQ(QZ_IIC_Close(gpio_like), QZ_ERR_INVALID_HANDLE) << "another module's handle";
    EXPECT_EQ(QZ_IIC_Close(h), QZ_OK);
}

}  // namespace
