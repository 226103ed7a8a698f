// The display-output menu on standard input: words, numbers and their bf/af lines.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "dispout/qz_demo_dispout.h"
#include "dispout/qz_demo_dispout_menu.h"
#include "menu_stdin.h"
#include "qztest.h"

namespace {

// Passes DEMO_DISPOUT_main to the shared menu runner; the printed text comes back as the return
// value and the menu's own result through the pointer.
std::string run_menu(const qztest::TempDevice& dev, const std::string& input, int* result) {
    return menutest::run(dev, input, DEMO_DISPOUT_main, result);
}

TEST(DispoutMenu, WordsAndNumbersFromStandardInput) {
    qztest::TempDevice dev;
    int r = -1;
    // 150 characters overrun the 99 the menu keeps. The check below looks for a newline right
    // after the 99th x, so a longer echo fails it.
    std::string longword(150, 'x');
    std::string out = run_menu(dev,
                               "2\n0\n"
                               "QZ_DEMO_DISPOUT_SetOutputPath 1 1\n"
                               "QZ_DEMO_DISPOUT_EnableMute\n"
                               "setTvSystem 6\n" +
                                   longword +
                                   "\n"
                                   "QZ_DEMO_DISPOUT_SetTimingType 4\n"
                                   "QZ_DEMO_DISPOUT_GetTimingType\n"
                                   "exit\n",
                               &r);
    EXPECT_EQ(r, 0);
    EXPECT_NE(out.find("bf QZ_DEMO_DISPOUT_SetOutputPath:arg1=1,arg2=1\n"), std::string::npos) << out;
    // SetOutputPath is expected to print its bf line without an af line, unlike EnableMute below.
    EXPECT_EQ(out.find("af QZ_DEMO_DISPOUT_SetOutputPath"), std::string::npos);
    EXPECT_NE(out.find("af QZ_DEMO_DISPOUT_EnableMute ,ret value = 0===arg1=1!\n"), std::string::npos);
    EXPECT_EQ(out.find("af setTvSystem"), std::string::npos);
    EXPECT_NE(out.find("cmd : " + std::string(99, 'x') + "\n"), std::string::npos) << "a long word is cut at 99";
    EXPECT_NE(out.find("af QZ_DEMO_DISPOUT_GetTimingType ,ret value = 0===arg1=4!\n"), std::string::npos) << out;
    // The end of input ends the menu too.
    out = run_menu(dev, "QZ_DEMO_DISPOUT_PowerOn\n", &r);
    EXPECT_EQ(r, 0);
    // Init calls are counted, so DeInit repeats until it is refused. The flag is a global of the
    // demo and has to be cleared with it, or a later test in this process would take the module as
    // initialised.
    while (QZ_DISPOUT_DeInit() == QZ_OK) {
    }
    _u8DispoutInitFlag = 0;
}

}  // namespace
