// demo_autotest: the modules' auto tests in a fixed order for an outside harness. Started as
// demo_display2 (the link installed beside it), the display console on standard input.
#include <cstdio>
#include <cstring>

#include "qz_demo_autotest.h"
#include "qzsim/qzsim.h"

namespace {
// Chooses between two programs by the name the process was started under. The last path component
// of argv[0] is compared with "demo_display2", and the program name, the usage text and the main
// routine all follow this one test, so they agree with each other. Any other name, including a
// missing or null argv[0], selects the auto tests.
bool started_as_display2(int argc, char** argv) {
    const char* name = argc > 0 && argv[0] ? std::strrchr(argv[0], '/') : nullptr;
    // "/usr/bin/demo_display2" leaves the text after its last slash; a name without a slash is
    // used whole. The empty string covers a missing name, so strcmp gets a valid pointer.
    name = name ? name + 1 : (argc > 0 && argv[0] ? argv[0] : "");
    return std::strcmp(name, "demo_display2") == 0;
}
}  // namespace

const char* qz_program_name(int argc, char** argv) {
    return started_as_display2(argc, argv) ? "demo_display2" : "demo_autotest";
}

// The runner prints its own usage because that text includes its frequency length limit; the
// console's text is fixed and stands here.
void qz_program_usage(int argc, char** argv, FILE* to) {
    if (!started_as_display2(argc, argv)) {
        QZ_DEMO_AUTOTEST_Usage(to);
        return;
    }
    std::fputs("usage: demo_display2 < LINES\n"
               "  The display console: opens display 0 with its main and sub window, then runs one line of\n"
               "  standard input after another (first word, then its arguments) until the input ends:\n"
               "  windows (WIN is main or sub): enablewin disablewin mute unmute setalpha getalpha setzorder\n"
               "    getzorder mutecolor mutestatus movewindow getpqstatus enablexvycc disablexvycc getmotion\n"
               "    setpicturemode getpicturemode getwinhandle getwindowinputrect getwindowoutputrect\n"
               "    updatewininputrect updatewinoutputrect applywindow updatepoin2point testpattern\n"
               "    setpqgrulestatus lumareportwindow\n"
               "  main window: aspectratio freezewindow unfreezewindow enablefilmmode disablefilmmode setmpegnr\n"
               "    setnr setcolortemperature getcolortemperature setdemomode enablegamemode disablegamemode\n"
               "    getavgluma setinputcolorRange setdcmode setdcc getdcc getlumahistogram setpixelreportwin\n"
               "    getpixelreport\n"
               "  display 0: setdisplaycolor getdisplaycolor initdispout settiming setosd4k2k setvideo4k2k\n"
               "    setgamma setattr getattr getpixelshift setpixelshift getwindowenablestatus getcaps deinit\n"
               "  external input: initextin first, then a source (vga ypbpr cvbs hdmi), then\n"
               "    openmain X Y W H (such as openmain 0 0 1920 1080); disconnectExtin\n"
               "  Other words do nothing. Arguments are ignored.\n",
               to);
}

int qz_program_main(int argc, char** argv) {
    // The display console reads its lines from standard input only; arguments are ignored.
    if (started_as_display2(argc, argv)) return DEMO_DISPLAY2_main();
    // The result is 0 after a finished run and 2 when the frequency argument is refused, before
    // any test starts.
    return DEMO_AUTO_TEST_main(argc, argv);
}
