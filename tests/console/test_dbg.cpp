// The module debug dispatcher against the simulated device, and the auto-test flag.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "capture.h"
#include "common/qz_demo_common.h"
#include "demo_dbg.h"
#include "qz_dmx.h"
#include "qzsim/qzsim.h"
#include "qztest.h"

namespace {

const char* const kModules[] = {"AFE",   "AOUT",   "AUDIO", "CAP",    "CEC", "CIPHER", "DISPLAY", "DISPOUT",
                                "DMX",   "DSC",    "EXTIN", "FLASH",  "GPIO", "IIC",    "INJPLAY", "INJECT",
                                "MHL",   "PCMCIA", "PM",    "PWM",    "SAR", "SI",     "SMC",     "SYNC",
                                "TUNER", "UART",   "V3D",   "VIDEO",  "VMON"};

TEST(DbgTable, NamesInOrderAndLookupIgnoresCase) {
    char const** names = nullptr;
    ASSERT_EQ(demo_dbg::all_module_name(&names), 29);
    for (unsigned i = 0; i < 29; ++i) {
        EXPECT_STREQ(names[i], kModules[i]);
        EXPECT_EQ(demo_dbg::get_module_index(kModules[i]), i);
    }
    EXPECT_EQ(demo_dbg::get_module_index("aout"), 1u);
    EXPECT_EQ(demo_dbg::get_module_index("Vmon"), 28u);
    EXPECT_EQ(demo_dbg::get_module_index("NOPE"), 29u);
    EXPECT_EQ(demo_dbg::get_module_index(""), 29u);
}

// Every module reachable by name stores the level that qzdbg_set_level gives it.
TEST(DbgDispatch, SetLevelReachesEveryModule) {
    qztest::TempDevice device;
    const struct {
        const char* level;
        unsigned value;
    } levels[] = {{"INFO", 3}, {"NONE", 0}, {"HANDLE_DUMP", 5}};
    for (const char* name : kModules) {
        SCOPED_TRACE(name);
        qzsim::Module m;
        ASSERT_TRUE(qzsim::module_from_name(name, &m));
        for (const auto& l : levels) {
            qztest::capture_stdout();
            int r = demo_dbg::set_debug_level(name, l.value);
            std::string out = qztest::captured_stdout();
            EXPECT_EQ(r, 1) << l.level << ": " << out;
            EXPECT_EQ(qzsim::debug_level_get(m), l.value) << l.level;
        }
    }
}

TEST(DbgDispatch, LeavesARunningModuleAsItWas) {
    qztest::TempDevice device;
    ASSERT_EQ(QZ_DMX_Init(nullptr), QZ_OK);  // a demo holds the module
    qztest::capture_stdout();
    EXPECT_EQ(demo_dbg::set_debug_level("DMX", 3), 1);
    EXPECT_EQ(demo_dbg::dump_module_message("DMX"), 1);
    std::string out = qztest::captured_stdout();
    EXPECT_EQ(qzsim::debug_level_get(qzsim::Module::DMX), 3u);
    EXPECT_NE(out.find("[DMX]"), std::string::npos) << out;  // the module's dump
    // Still initialised once: one DeInit ends it, a second finds it gone.
    EXPECT_EQ(QZ_DMX_DeInit(), QZ_OK);
    EXPECT_EQ(QZ_DMX_DeInit(), QZ_ERR_NOT_INITED);
}

TEST(DbgDispatch, FailuresAreReported) {
    qztest::TempDevice device;
    // A level the module refuses: SetDebug fails and, as documented, DeInit is not called.
    qztest::capture_stdout();
    EXPECT_EQ(demo_dbg::do_qz_debug(demo_dbg::get_module_index("DMX"), QZ_DBG_CMD_SET_LEVEL, 9), 0);
    std::string out = qztest::captured_stdout();
    EXPECT_EQ(out, "DMX dbg failed\n");
    EXPECT_EQ(QZ_DMX_DeInit(), QZ_OK);  // the Init the failed call left behind
    // An unknown name never indexes past the table.
    qztest::capture_stdout();
    EXPECT_EQ(demo_dbg::set_debug_level("NOPE", 3), 0);
    EXPECT_EQ(demo_dbg::do_qz_debug(1000, QZ_DBG_CMD_DUMP_INFO, 0), 0);
    qztest::captured_stdout();
}

TEST(DbgAutoTestFlag, ReadsTheSharedByte) {
    EXPECT_EQ(QZ_DEMO_COMMON_GetAutoTestFlag(), 0);
    gbAutoTestFlag = 1;
    EXPECT_EQ(QZ_DEMO_COMMON_GetAutoTestFlag(), 1);
    gbAutoTestFlag = 0;
}

}  // namespace
