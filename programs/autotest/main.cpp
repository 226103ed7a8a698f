// demo_autotest: the modules' auto tests in a fixed order for an outside harness. Started as
// demo_display2 (the link installed beside it), the display console on standard input.
#include <cstdio>
#include <cstring>

#include "qz_demo_autotest.h"
#include "qzsim/qzsim.h"

namespace {
bool started_as_display2(int argc, char** argv) {
    const char* name = argc > 0 && argv[0] ? std::strrchr(argv[0], '/') : nullptr;
    name = name ? name + 1 : (argc > 0 && argv[0] ? argv[0] : "");
    return std::strcmp(name, "demo_display2") == 0;
}
}  // namespace

const char* qz_program_name(int argc, char** argv) {
    return started_as_display2(argc, argv) ? "demo_display2" : "demo_autotest";
}

int qz_program_main(int argc, char** argv) {
    // Every line reaches a pipe when it is printed, so a crash loses nothing already printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (started_as_display2(argc, argv)) return DEMO_DISPLAY2_main();
    return DEMO_AUTO_TEST_main(argc, argv);
}
