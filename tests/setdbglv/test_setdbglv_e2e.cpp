// demo_setdbglv run as a program: the configuration file, then console lines; the levels
// are read back from the device afterwards.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qzsim/qzsim.h"
#include "qztest.h"

namespace {

using qzsim::Module;

// Runs the program in a temporary device folder with a given configuration file and console input,
// then checks its output and the debug levels it left behind. The file is handled before the
// console, and an exit command in either one stops whatever follows. Each test makes one run and
// reads the levels in the test process after the program has ended. Modules that were not set, or
// whose line was refused, are expected to stay at level 1.
class SetDbgLv : public ::testing::Test {
protected:
    qztest::TempDevice device;

    // Runs the program in `device`'s folder (where it looks for its configuration file).
    qztest::ProgramResult run(const std::string& config, const std::string& input) {
        // An empty config means that no file is created, which is a different case from an empty
        // file.
        if (!config.empty()) {
            EXPECT_TRUE(qztest::write_file(device.dir() + "/DbgLvCfg.txt", config));
        }
        const std::string prog = SETDBGLV_PROGRAM;
        // The folder and program go in as $1 and $2, with "sh" filling $0, so spaces in either
        // path need no extra quoting. exec replaces the shell, so the exit status seen is the
        // program's own.
        return qztest::run_program({"/bin/sh", "-c", "cd \"$1\" && exec \"$2\"", "sh", device.dir(), prog},
                                   input, device.env(), 20000);
    }
    // A plain substring search: it says nothing about order, except where the expected text itself
    // spans several lines.
    static bool has(const std::string& out, const std::string& text) {
        return out.find(text) != std::string::npos;
    }
};

TEST_F(SetDbgLv, FileThenConsoleSetLevelsAndReportBadLines) {
    const std::string config =
        "# levels for the bench\n"
        "QzSetDmx DbgLv = 3\n"
        "QzSetGpioDbgLv=9\n"
        "QzSetUartDbgLv 2\n"
        "QzSetNoSuchDbgLv=2\n"
        "QzSetUartDbgLv=5\n"
        "QzSetSmcDbgLv=a\n"
        "\n"
        "QzSetPcmciaDbgLv=0\n"
        "QzSetPmDbgLv=2\n" +
        std::string(150, 'Q') + "=3\n"  // line 11: too long, and its tail is no line of its own
        "QzSetSarDbgLv=4\n";
    // Wrong level name, unknown command, missing "=", empty and overlong lines come between good
    // ones, to show that the console loop carries on after each. The Cap line follows Exit and
    // must have no effect.
    const std::string input =
        "QzSetCecDbgLv=QZ_DBG_ALL\n"
        "QzSetAfeDbgLv=ALL\n"
        "QzSetNothing=QZ_DBG_INFO\n"
        "garbage\n"
        "\n" +
        std::string(1500, 'x') + "=QZ_DBG_ALL\n"
        "QzSetV3dDbgLv=QZ_DBG_WRN\n"
        "Exit\n"
        "QzSetCapDbgLv=QZ_DBG_ALL\n";
    qztest::ProgramResult r = run(config, input);
    // Stops here if the run failed, since the later checks would then only repeat that failure;
    // both output streams are printed.
    ASSERT_TRUE(r.exited_ok()) << r.out << r.err;
    const std::string& out = r.out;

    EXPECT_TRUE(has(out, "Set Debug Lv By File now"));
    EXPECT_TRUE(has(out, "cmd:QzSetDmxDbgLv lv_s:3\n lv_d:3\n"));
    EXPECT_TRUE(has(out, "[SetDbgLv][INFO]set Dmx debug level ok...\n"));
    // The value is echoed before its range is checked, so a refused 9 still appears here.
    EXPECT_TRUE(has(out, "cmd:QzSetGpioDbgLv lv_s:9\n lv_d:9\n"));
    EXPECT_TRUE(has(out, "[SetDbgLv][ERROR]DbgLvCfg.txt line 3: the level must be one digit 0 to 5\n"));
    EXPECT_TRUE(has(out, "[SetDbgLv][ERROR]DbgLvCfg.txt line 4: no \"=\" in \"QzSetUartDbgLv2\"\n"));
    EXPECT_TRUE(has(out, "[SetDbgLv][ERROR]DbgLvCfg.txt line 5: unknown command \"QzSetNoSuchDbgLv\"\n"));
    EXPECT_TRUE(has(out, "[SetDbgLv][ERROR]DbgLvCfg.txt line 7: the level must be one digit 0 to 5\n"));
    EXPECT_TRUE(has(out, "set Uart debug level ok...\n"));
    EXPECT_TRUE(has(out, "set PCMCIA debug level ok...\n"));
    EXPECT_TRUE(has(out, "set Pm debug level ok...\n"));
    EXPECT_TRUE(has(out, "[SetDbgLv][ERROR]DbgLvCfg.txt line 11: longer than 99 characters, passed over\n"));
    EXPECT_FALSE(has(out, "line 12:"));
    EXPECT_TRUE(has(out, "set SAR debug level ok...\n"));

    EXPECT_TRUE(has(out, "QZ Set Module Debug Level Help Start"));
    EXPECT_TRUE(has(out, "QzSetCecDbgLv=QZ_DBG_INFO\n"));
    EXPECT_TRUE(has(out, "\n>> "));
    EXPECT_TRUE(has(out, "_u8CMDArray = QzSetCecDbgLv=QZ_DBG_ALL\n"));
    EXPECT_TRUE(has(out, "set CEC debug level ok...\nSet Debug Level OK\n"));
    // "ALL" is no level name. 255 is what -1 becomes in eight unsigned bits.
    EXPECT_TRUE(has(out, "not suport debug level: 255\n"));
    EXPECT_TRUE(has(out, "[SetDbgLv][ERROR]unknown command \"QzSetNothing\"\n"));
    EXPECT_TRUE(has(out, "[SetDbgLv][ERROR]\"garbage\" is not <command>=<level name>\n"));
    EXPECT_TRUE(has(out, "[SetDbgLv][ERROR]line longer than 1023 characters, passed over\n"));
    EXPECT_TRUE(has(out, "[SetDbgLv][INFO]exit now...\n"));
    EXPECT_FALSE(has(out, "QzSetCapDbgLv=QZ_DBG_ALL\n_u8")) << "nothing runs after Exit";

    // GPIO, SMC and AFE had refused lines and CAP came after Exit, so all four stay at 1. UART is
    // 5 because its good line followed a bad one.
    struct Want {
        Module m;
        uint32_t level;
    } want[] = {
        {Module::DMX, 3}, {Module::GPIO, 1}, {Module::UART, 5}, {Module::SMC, 1}, {Module::PCMCIA, 0},
        {Module::PM, 2},  {Module::CEC, 4},  {Module::AFE, 1},  {Module::V3D, 2}, {Module::CAP, 1},
        {Module::SAR, 4},
    };
    for (const Want& w : want) EXPECT_EQ(qzsim::debug_level_get(w.m), w.level) << qzsim::module_name(w.m);
}

// In the file, Exit needs an "=" like any other command. AFE, set before it, keeps 3; the later
// CAP line and the whole console input are ignored, and the help is not printed.
TEST_F(SetDbgLv, ExitInTheFileEndsTheRun) {
    qztest::ProgramResult r = run("QzSetAfeDbgLv=3\nExit=0\nQzSetCapDbgLv=4\n", "QzSetCecDbgLv=QZ_DBG_ALL\n");
    ASSERT_TRUE(r.exited_ok()) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "exit now...\n"));
    EXPECT_FALSE(has(r.out, "Help Start"));
    EXPECT_EQ(qzsim::debug_level_get(Module::AFE), 3u);
    EXPECT_EQ(qzsim::debug_level_get(Module::CAP), 1u);
    EXPECT_EQ(qzsim::debug_level_get(Module::CEC), 1u);
}

// Without a configuration file and with the input ending before "Exit", the run still
// ends, with status 0.
TEST_F(SetDbgLv, EndOfInputEndsTheRun) {
    // The input has no closing newline, so this also shows that an unterminated last line is still
    // carried out.
    qztest::ProgramResult r = run("", "QzSetSiDbgLv=QZ_DBG_NONE");
    ASSERT_TRUE(r.exited_ok()) << r.out << r.err;
    EXPECT_FALSE(has(r.out, "Set Debug Lv By File now"));
    EXPECT_TRUE(has(r.out, "set Si debug level ok...\n"));
    EXPECT_TRUE(has(r.out, "exit now...\n"));
    EXPECT_EQ(qzsim::debug_level_get(Module::SI), 0u);
}

// Every command word reaches its own module.
TEST_F(SetDbgLv, EachCommandSetsItsModule) {
    // Pairs are spelled out because word and module do not always match, as with I2c and IIC or
    // ExtinOut and EXTIN.
    struct Row {
        const char* word;
        Module m;
    } rows[] = {
        {"QzSetAfeDbgLv", Module::AFE},         {"QzSetAoutDbgLv", Module::AOUT},
        {"QzSetAudioDbgLv", Module::AUDIO},     {"QzSetCapDbgLv", Module::CAP},
        {"QzSetDisplayDbgLv", Module::DISPLAY}, {"QzSetDispOutDbgLv", Module::DISPOUT},
        {"QzSetDmxDbgLv", Module::DMX},         {"QzSetDscDbgLv", Module::DSC},
        {"QzSetExtinOutDbgLv", Module::EXTIN},  {"QzSetFlashDbgLv", Module::FLASH},
        {"QzSetGpioDbgLv", Module::GPIO},       {"QzSetI2cDbgLv", Module::IIC},
        {"QzSetInJPlayDbgLv", Module::INJPLAY}, {"QzSetInJectDbgLv", Module::INJECT},
        {"QzSetIrrtDbgLv", Module::IRRT},       {"QzSetMhlDbgLv", Module::MHL},
        {"QzSetPcmciaDbgLv", Module::PCMCIA},   {"QzSetPmDbgLv", Module::PM},
        {"QzSetPwmDbgLv", Module::PWM},         {"QzSetSarDbgLv", Module::SAR},
        {"QzSetSiDbgLv", Module::SI},           {"QzSetSmcDbgLv", Module::SMC},
        {"QzSetSwDmxDbgLv", Module::SWDMX},     {"QzSetSyncDbgLv", Module::SYNC},
        {"QzSetTunerDbgLv", Module::TUNER},     {"QzSetUartDbgLv", Module::UART},
        {"QzSetV3dDbgLv", Module::V3D},         {"QzSetVideoDbgLv", Module::VIDEO},
        {"QzSetVmonDbgLv", Module::VMON},       {"QzSetCecDbgLv", Module::CEC},
    };
    // The index is the level number, so names[2] is QZ_DBG_WRN.
    const char* names[] = {"QZ_DBG_NONE", "QZ_DBG_ERR", "QZ_DBG_WRN", "QZ_DBG_INFO", "QZ_DBG_ALL", "HANDLE_DUMP"};
    // Levels other than the default 1, different for neighbours.
    const uint32_t pick[] = {0, 2, 3, 4, 5};
    std::string input;
    // The picks repeat every five rows: Afe gets 0, Aout 2, Display 5, DispOut 0 again. A mix-up
    // between neighbours shows, one between rows five apart does not.
    for (size_t i = 0; i < std::size(rows); ++i)
        input += std::string(rows[i].word) + "=" + names[pick[i % 5]] + "\n";
    qztest::ProgramResult r = run("", input + "Exit\n");
    ASSERT_TRUE(r.exited_ok()) << r.out << r.err;
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].word);
        bool built = true;
#if !__has_include("qz_irrt.h")
        // The command is still sent when the module's header is absent at compile time; only the
        // level check is left out.
        if (rows[i].m == Module::IRRT) built = false;
#endif
#if !__has_include("qz_swdmx.h")
        if (rows[i].m == Module::SWDMX) built = false;
#endif
        if (built) {
            EXPECT_EQ(qzsim::debug_level_get(rows[i].m), pick[i % 5]);
        }
    }
}

}  // namespace
