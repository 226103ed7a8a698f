// qz_demo_bootvideo from its spawn to the first frame shown, on each path: the transport
// stream of the default device (to START_DONE's "show video screen") and the MP4 through the
// coprocessor (to the video-on notice), so that the program's loading before main is counted.
// The peer, paired with it in one run (in turn, the ratio per pair, the median of the ratios):
// a whole process that links libavformat and libavcodec, opens the same file and decodes its
// first picture (bench_libav_first_picture), from its spawn to that picture. Goal: within 1.2
// times the peer.
// The stream's own bound, printed beside: the moment its first picture is wholly in, by the
// transport stream's PCRs from its first packet (the last packet of the first video PES; the
// next PES start beside it), 0 for the container, whose first picture has time stamp 0; plus
// the board's decoder delay (vmon.video_on_delay_ms, 0 on the default board). The player hands
// the file to the injection at once, as fast as its buffer takes it, so it may show the
// picture before the stream's clock would have it wholly in; the second goal is bound + 100 ms.
// Each run of the player uses a fresh copy of the build's default device in a private
// temporary folder.
// Usage: bench_bootvideo_start [pairs]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../bench_tmp.h"
#include "../spawn.h"
#include "../stream_clock.h"
#include "qzsim/qzsim.h"

namespace fs = std::filesystem;

namespace {

// A number stamped after `prefix` in `out`, or -1.
double stamp(const std::string& out, const std::string& prefix) {
    size_t at = out.find(prefix);
    return at == std::string::npos ? -1 : std::atof(out.c_str() + at + prefix.size());
}

// Spawn of `argv` to the stamps after `prefixes` in its output, ms (-1 for one that did not
// come, with its output on stderr); false when it did not start.
bool spawn_to_stamps(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     const std::vector<std::string>& prefixes, std::vector<double>* ms) {
    bench::Spawned p;
    if (!p.start(argv, env)) {
        std::fprintf(stderr, "cannot start %s\n", argv[0].c_str());
        return false;
    }
    p.close_input();
    p.finish(30000);
    ms->clear();
    for (const auto& prefix : prefixes) {
        const double at = stamp(p.out(), prefix);
        if (at < 0) std::fprintf(stderr, "%s: no \"%s\" in its output:\n%s\n", argv[0].c_str(), prefix.c_str(), p.out().c_str());
        ms->push_back(at < 0 ? -1 : at - p.spawned_ms());
    }
    return true;
}

struct Bound {
    double last_in = 0, next_start = 0;  // ms from the file's first packet
};

// The first PES of `vpid`: when its last packet is in, and when the next PES of the PID starts.
Bound ts_bound(const std::vector<uint8_t>& ts, uint16_t vpid) {
    Bound b;
    const bench::StreamClock c = bench::stream_clock(ts);
    const size_t n = ts.size() / qzts::kPacket;
    if (!n) return b;
    long first = -1, last = -1, next = -1;
    for (size_t i = 0; i < n && next < 0; ++i) {
        const uint8_t* p = &ts[i * qzts::kPacket];
        if (p[0] != qzts::kSync || qzts::pid(p) != vpid) continue;
        const bool start = (p[1] & 0x40) != 0;
        if (start && first >= 0) next = static_cast<long>(i);
        else if (start || first >= 0) last = static_cast<long>(i);
        if (start && first < 0) first = static_cast<long>(i);
    }
    if (last < 0) return b;
    const double zero = c.moment(0, 0);
    b.last_in = (c.moment(static_cast<size_t>(last), 0) - zero) / 1000.0;
    b.next_start = next < 0 ? b.last_in : (c.moment(static_cast<size_t>(next), 0) - zero) / 1000.0;
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const std::string base = qzsim::default_device_dir();
    bench::TempDir tmp;
    if (!tmp) return 1;
    std::ifstream f(base + "/root/data/bootvideo.ts", std::ios::binary);
    const std::vector<uint8_t> ts((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const double delay = 0;  // vmon.video_on_delay_ms of the default board
    const Bound tsb = ts_bound(ts, 0x100);
    struct Path {
        const char* name;
        const char* file;  // BootVideoFile, on the device; null: the player's default
        const char* device_file;
        const char* shown;
        Bound bound;
    } paths[] = {{"transport stream", nullptr, "/root/data/bootvideo.ts", "boovideo show video screen ", tsb},
                 {"coprocessor (MP4)", "/data/boot.mp4", "/root/data/boot.mp4",
                  "_QZ_DEMO_BOOTVIDEO_QuvaneSetDisplay finish ", Bound{}}};
    std::printf("qz_demo_bootvideo, spawn to its first frame, against a libavformat + libavcodec process's first "
                "picture of the same file; %d pairs in turn (%s)\n",
                pairs, bench::load_note().c_str());
    unsetenv("BootVideoFile");  // the transport-stream path is the player's default
    int rc = 0;
    for (const Path& p : paths) {
        std::vector<double> player_main;  // spawn to the player's main
        auto player = [&]() -> double {
            const std::string device = tmp.file("device");
            std::error_code ec;
            fs::copy(base, device, fs::copy_options::recursive, ec);
            if (ec) {
                std::fprintf(stderr, "cannot copy the device to %s: %s\n", device.c_str(), ec.message().c_str());
                return -1;
            }
            std::vector<std::string> env = {"QZ_SIM=" + device, "DFBARGS=system=dummy"};
            if (p.file) env.push_back(std::string("BootVideoFile=") + p.file);
            std::vector<double> ms;
            const bool ran = spawn_to_stamps({BOOTVIDEO_PROGRAM}, env, {p.shown, "boovideo main start "}, &ms);
            fs::remove_all(device, ec);
            if (!ran || ms[0] < 0) return -1;
            player_main.push_back(ms[1]);
            return ms[0];
        };
        auto peer = [&]() -> double {
            std::vector<double> ms;
            if (!spawn_to_stamps({LIBAV_PEER_PROGRAM, base + p.device_file}, {}, {"first picture "}, &ms)) return -1;
            return ms[0];
        };
        bench::Paired r;
        if (!r.run(pairs, player, peer)) {
            std::fprintf(stderr, "%s: no pair of runs came out whole\n", p.name);
            rc = 1;
            continue;
        }
        const double bound = std::max(p.bound.last_in, 0.0) + delay;
        std::printf("%-18s player: median %.1f ms from the spawn (min %.1f, max %.1f)\n", p.name, r.median_a(),
                    *std::min_element(r.a.begin(), r.a.end()), *std::max_element(r.a.begin(), r.a.end()));
        std::printf("%-18s (of which spawn to its main: median %.1f ms)\n", "", bench::median_of(player_main));
        std::printf("%-18s peer process: median %.1f ms from the spawn\n", "", r.median_b());
        std::printf("%-18s ratio per pair: median %.2f (min %.2f, max %.2f, %zu pairs); goal: within 1.2 times: %s\n",
                    "", r.median_ratio(), r.min_ratio(), r.max_ratio(), r.ratio.size(),
                    r.median_ratio() <= 1.2 ? "met" : "missed");
        if (p.bound.next_start > 0)
            std::printf("%-18s stream's bound: first picture wholly in at %.1f ms by its PCRs (next PES start %.1f ms)"
                        " + decoder delay %.0f ms\n",
                        "", p.bound.last_in, p.bound.next_start, delay);
        else
            std::printf("%-18s stream's bound: %.1f ms (first picture at time stamp 0) + decoder delay %.0f ms\n", "",
                        p.bound.last_in, delay);
        std::printf("%-18s goal: bound + 100 ms = %.1f ms: %s\n", "", bound + 100,
                    r.median_a() <= bound + 100 ? "met" : "missed");
    }
    std::printf("(%s at the end)\n", bench::load_note().c_str());
    return rc;
}
