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

void QZ_DEMO_AUTOTEST_Usage(FILE* to) {
    std::fprintf(to,
                 "usage: demo_autotest [FREQ]\n"
                 "  Runs the modules' auto tests one after the other and ends with [AUTO_TEST][main_exit_ok].\n"
                 "  FREQ: the DVB-C frequency in kHz (digits, at most %zu) that the auto tests tune instead of\n"
                 "  786000; its channel must carry what they expect of the 786000 stream (the same programmes\n"
                 "  and PIDs). The video auto test keeps its own channel.\n",
                 kAutoTestFreqMaxLen);
}

int QZ_DEMO_AUTOTEST_TakeFrequency(int argc, char** argv) {
    if (argc <= 1) return 0;
    const char* freq = argv[1];
    const size_t len = std::strlen(freq);
    // A longer text would be cut to another frequency without a word, and a text that is not a
    // number of kHz would run the whole sequence against no channel: refuse both.
    bool refused = true;
    if (len > kAutoTestFreqMaxLen)
        std::fprintf(stderr, "demo_autotest: frequency \"%s\" is longer than %zu characters\n", freq,
                     kAutoTestFreqMaxLen);
    else if (len == 0 || std::strspn(freq, "0123456789") != len)
        std::fprintf(stderr, "demo_autotest: frequency \"%s\" is not a number of kHz\n", freq);
    else if (std::strspn(freq, "0") == len)
        std::fprintf(stderr, "demo_autotest: frequency \"%s\" is 0 kHz\n", freq);
    else
        refused = false;
    if (refused) {
        QZ_DEMO_AUTOTEST_Usage(stderr);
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
