// qz_demo_bootvideo: plays the boot video, then sets "zorva.videoadvert.finished".
#include <pthread.h>
#include <signal.h>

#include <cstdio>

#include "bootvideo.h"
#include "qzsim/qzsim.h"

namespace {

sigset_t g_end_signals;

// SIGTERM and SIGHUP end the play through the way out of the video's end: this thread takes
// them (every other thread starts with them blocked), stops the play as its end does and ends
// the main thread's wait, so the teardown runs and the property is set.
void* Thread_EndSignals(void*) {
    for (;;) {
        int sig = 0;
        if (sigwait(&g_end_signals, &sig) != 0) continue;
        std::printf("signal %d: ending the play\n", sig);
        std::fflush(stdout);
        bootvideo::end_play();
    }
    return nullptr;
}

void take_end_signals() {
    sigemptyset(&g_end_signals);
    sigaddset(&g_end_signals, SIGTERM);
    sigaddset(&g_end_signals, SIGHUP);
    if (pthread_sigmask(SIG_BLOCK, &g_end_signals, nullptr) != 0) return;
    pthread_t t;
    if (pthread_create(&t, nullptr, Thread_EndSignals, nullptr) == 0) pthread_detach(t);
    else pthread_sigmask(SIG_UNBLOCK, &g_end_signals, nullptr);
}

}  // namespace

const char* qz_program_name(int, char**) { return "qz_demo_bootvideo"; }
void qz_program_usage(int, char**, FILE* to) {
    std::fputs("usage: [BootVideoFile=DEVICE_PATH] qz_demo_bootvideo\n"
               "  Plays $BootVideoFile (a path of the device, below its root/; default /data/bootvideo.ts)\n"
               "  once: a name with .ts in it through the injection player, any other file through the\n"
               "  media-codec coprocessor; then sets the property zorva.videoadvert.finished to 1.\n"
               "  Exit status 1: played to its end; 0: the file was missing, the playback could not start\n"
               "  or stop, or a decode error was reported. SIGTERM or SIGHUP end the play. Other arguments\n"
               "  are ignored.\n",
               to);
}
int qz_program_main(int argc, char** argv) {
    take_end_signals();
    return DEMO_BOOTVIDEO_main(argc, argv);
}
