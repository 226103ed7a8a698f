// The runner: announces each module, runs its auto test and ends with the closing line, which
// an outside harness takes as the mark of a finished run. It judges nothing itself.
#include "qz_demo_autotest.h"

#include <stdio_ext.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "audio/qz_demo_audio.h"
#include "board/qz_demo_cipher.h"
#include "board/qz_demo_flash.h"
#include "board/qz_demo_gpio.h"
#include "board/qz_demo_iic.h"
#include "board/qz_demo_pwm.h"
#include "board/qz_demo_uart.h"
#include "common/qz_demo_common.h"
#include "dispout/qz_demo_dispout_env.h"
#include "dispout/qz_demo_v3d.h"
#include "dtv/qz_demo_dmx.h"
#include "dtv/qz_demo_dtv.h"
#include "dtv/qz_demo_tuner.h"
#include "inputs/qz_demo_extin_test.h"
#include "playback/qz_demo_sync.h"
#include "video/qz_demo_video_moduletest.h"

namespace {

// The entries answer in several integer types; the runner discards the answer.
template <auto F> int entry() { return static_cast<int>(F()); }

}  // namespace

const QZ_DEMO_AUTOTEST_Row_t qz_demo_autotest_rows[16] = {
    {"AutoTest KeyWord gpio", entry<Auto_Test_Gpio_main>},
    {"AutoTest KeyWord PWM", entry<Auto_Test_PWM_main>},
    {"AutoTest KeyWord CIPHER", entry<Auto_Test_Cipher_main>},
    {"AutoTest KeyWord uart", entry<Auto_Test_Uart_main>},
    {"AutoTest KeyWord flash", entry<Auto_Test_Flash_main>},
    {"AutoTest KeyWord iic", entry<Auto_Test_Iic_main>},
    {"AutoTest KeyWord tuner", entry<Auto_Test_Tuner_main>},
    {"AutoTest KeyWord demux", entry<Auto_Test_Dmx_main>},
    {"AutoTest KeyWord sync", entry<Auto_Test_Sync_main>},
    {"AutoTest KeyWord dtv", entry<Auto_Test_Dtv_main>},
    {"AutoTest KeyWord video", entry<Auto_Test_Video_main>},
    {"AutoTest KeyWord audio", entry<Auto_Test_Audio_main>},
    {"AutoTest KeyWord dispout", entry<Auto_Test_Dispout_main>},
    {"AutoTest KeyWord v3d", entry<Auto_Test_V3d_main>},
    {"AutoTest KeyWord Display_main", entry<Auto_Test_Display_main>},
    {"AutoTest KeyWord Extin", entry<Auto_Test_ExtIn_main>},
};

namespace {
// The runner's lines stand on lines of their own, for a harness that matches whole lines: a
// module that left its last line open (bytes still waiting for their newline) gets it ended.
void own_line(const char* pLine) {
    if (__fpending(stdout) > 0) std::putchar('\n');
    std::puts(pLine);
}
}  // namespace

void QZ_DEMO_AUTOTEST_RunRows(const QZ_DEMO_AUTOTEST_Row_t* pRows, std::size_t n) {
    gbAutoTestFlag = 1;
    for (std::size_t i = 0; i < n; ++i) {
        own_line(pRows[i].pLine);
        (void)pRows[i].pfEntry();
        if (i + 1 < n) sleep(1);
    }
    own_line("[AUTO_TEST][main_exit_ok]");
    gbAutoTestFlag = 0;
}

int QZ_DEMO_AUTOTEST_TakeFrequency(int argc, char** argv) {
    if (argc <= 1) return 0;
    // A longer text would be cut to another frequency without a word: refuse it.
    if (std::strlen(argv[1]) > kAutoTestFreqMaxLen) {
        std::fprintf(stderr, "demo_autotest: frequency \"%s\" is longer than %zu characters\n", argv[1],
                     kAutoTestFreqMaxLen);
        return 2;
    }
    std::strcpy(qz_demo_auto_tunerfreq, argv[1]);
    qz_demo_auto_tuner_dvbc[1] = qz_demo_auto_tunerfreq;
    qz_demo_auto_tuner_dtmb[1] = qz_demo_auto_tunerfreq;
    return 0;
}

int DEMO_AUTO_TEST_main(int argc, char** argv) {
    struct rlimit core = {RLIM_INFINITY, RLIM_INFINITY};
    (void)setrlimit(RLIMIT_CORE, &core);
    if (QZ_DEMO_AUTOTEST_TakeFrequency(argc, argv) != 0) return 2;
    QZ_DEMO_AUTOTEST_RunRows(qz_demo_autotest_rows, sizeof qz_demo_autotest_rows / sizeof qz_demo_autotest_rows[0]);
    return 0;
}
