// demo_autotest: the modules' auto tests in a fixed order for an outside harness. Started as
// demo_display2 (the link installed beside it), the display console on standard input.
#include <cstdio>
#include <cstring>

#include "qz_demo_autotest.h"

int main(int argc, char** argv) {
    // Every line reaches a pipe when it is printed, so a crash loses nothing already printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const char* name = argc > 0 && argv[0] ? std::strrchr(argv[0], '/') : nullptr;
    name = name ? name + 1 : (argc > 0 && argv[0] ? argv[0] : "");
    if (std::strcmp(name, "demo_display2") == 0) return DEMO_DISPLAY2_main();
    return DEMO_AUTO_TEST_main(argc, argv);
}
