// demo_qz in plain line mode with a channel's install as its first line, from the spawn to the
// video decoder's first-frame notice on its output, against the same program with the media
// module (and with it FFmpeg's libraries) mapped before main by LD_PRELOAD, so that nothing of
// the load is left for the line: paired in one run (in turn, the ratio per pair, the median of
// the ratios). Goal: within 1.05 times the preloaded program.
// Usage: bench_first_frame [PAIRS]
// (demo_qz runs on a copy of the device in a private temporary folder that it removes)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../bench_tmp.h"
#include "../spawn.h"

namespace {

const char kLine[] = "QZ_SYNC_Install DVBC 786000 64 6875 0 0 0 0 851 851 11 852 2";
const char kFirstFrame[] = "Get VIDEO_EVENT_FIRST_FRAME Notify";

// Spawn to the first-frame notice, ms; -1 when it did not come.
double first_frame_ms(const std::string& console, const std::vector<std::string>& env) {
    bench::Spawned p;
    double at = 0;
    if (!p.start({console}, env) || !p.write_input(std::string(kLine) + "\n")) {
        std::fprintf(stderr, "cannot start %s\n", console.c_str());
        return -1;
    }
    const bool shown = p.wait_for(kFirstFrame, 30000, &at);
    p.finish(30000);  // the end of its input ends it
    if (!shown) std::fprintf(stderr, "no first frame in the output:\n%s\n", p.out().c_str());
    return shown ? at - p.spawned_ms() : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    bench::TempDir tmp;
    if (!tmp || tmp.device().empty()) return 1;  // QZ_SIM names the copy for every run
    const std::string console = tmp.file("qzcon");  // a name without "demo_qz": plain line mode
    std::error_code ec;
    std::filesystem::create_symlink(DEMO_QZ_PATH, console, ec);
    if (ec) {
        std::fprintf(stderr, "cannot link %s: %s\n", console.c_str(), ec.message().c_str());
        return 1;
    }
    const std::string preload = std::string("LD_PRELOAD=") + MEDIA_MODULE_PATH;
    std::printf("demo_qz, spawn to the first frame of \"%s\" as its first line; %d pairs in turn (%s)\n", kLine, pairs,
                bench::load_note().c_str());
    bench::Paired r;
    if (!r.run(pairs, [&] { return first_frame_ms(console, {"DFBARGS=system=dummy"}); },
               [&] { return first_frame_ms(console, {"DFBARGS=system=dummy", preload}); })) {
        std::fprintf(stderr, "no pair of runs came out whole\n");
        return 1;
    }
    auto range = [](const std::vector<double>& v) {
        return std::pair{*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end())};
    };
    std::printf("demo_qz:                          median %.1f ms (min %.1f, max %.1f)\n", r.median_a(),
                range(r.a).first, range(r.a).second);
    std::printf("the media module preloaded:       median %.1f ms (min %.1f, max %.1f)\n", r.median_b(),
                range(r.b).first, range(r.b).second);
    std::printf("ratio per pair: median %.3f (min %.3f, max %.3f, %zu pairs); goal: within 1.05 times: %s\n",
                r.median_ratio(), r.min_ratio(), r.max_ratio(), r.ratio.size(), r.median_ratio() <= 1.05 ? "met" : "missed");
    std::printf("(%s at the end)\n", bench::load_note().c_str());
    return 0;
}
