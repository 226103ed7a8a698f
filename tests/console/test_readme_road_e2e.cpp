// The README's first road, as the README writes it: its console lines are taken from README.md
// itself (the blocks indented by eight blanks in "A first road"), so the text cannot drift
// from what works. The scan must print the very lines the README pastes; pasted, they play:
// the capture file holds the programme's picture and the sound capture its sound.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console_run.h"
#include "piped_program.h"
#include "qztest.h"

namespace {

// The console blocks of the README's road, in order.
std::vector<std::vector<std::string>> road_blocks() {
    std::istringstream in(qztest::read_file(qztest::source_dir() + "/README.md"));
    std::vector<std::vector<std::string>> blocks;
    std::string line;
    bool inside = false, in_block = false;
    while (std::getline(in, line)) {
        if (line.rfind("### ", 0) == 0 || line.rfind("## ", 0) == 0) {
            inside = line == "### A first road: tune, play, look, listen";
            in_block = false;
            continue;
        }
        if (!inside) continue;
        const bool console_line = line.rfind("        ", 0) == 0 && line.size() > 8 && line[8] != ' ';
        if (console_line) {
            if (!in_block) blocks.emplace_back();
            blocks.back().push_back(line.substr(8));
        }
        in_block = console_line;
    }
    return blocks;
}

// The programs the road's shell lines run ("    ./build/default/<path> ..."), as paths in the build.
std::vector<std::string> road_programs() {
    std::istringstream in(qztest::read_file(qztest::source_dir() + "/README.md"));
    std::vector<std::string> programs;
    std::string line;
    bool inside = false;
    const std::string prefix = "    ./build/default/";
    while (std::getline(in, line)) {
        if (line.rfind("### ", 0) == 0 || line.rfind("## ", 0) == 0)
            inside = line == "### A first road: tune, play, look, listen";
        else if (inside && line.rfind(prefix, 0) == 0) {
            const size_t end = line.find(' ', prefix.size());
            programs.push_back(qztest::build_dir() + "/" + line.substr(prefix.size(), end - prefix.size()));
        }
    }
    return programs;
}

std::string lines_of(const std::vector<std::string>& block) {
    std::string s;
    for (const auto& l : block) s += l + "\n";
    return s;
}

// The console in plain line mode (a name without "demo_qz"), in the device's folder (the
// road's files land there).
std::vector<std::string> console_in(const qztest::TempDevice& dev) {
    const std::string link = dev.dir() + "/qzcon";
    symlink(DEMO_QZ_PATH, link.c_str());
    return {"/bin/sh", "-c", "cd \"$0\" && exec ./qzcon", dev.dir()};
}

struct Console {
    explicit Console(const qztest::TempDevice& dev) : p(console_in(dev), dev.env()) {}
    qztest::PipedProgram p;
};

// The playback lines the scan printed for its first programme.
std::vector<std::string> first_hints(const std::string& out) {
    std::vector<std::string> hints;
    size_t at = out.find("Type below commands for AV playback:\n");
    if (at == std::string::npos) return hints;
    std::istringstream in(out.substr(at));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line) && !line.empty()) hints.push_back(line);
    return hints;
}

TEST(ReadmeRoad, TheProgramsItRunsAreBuilt) {
    const auto programs = road_programs();
    ASSERT_FALSE(programs.empty());
    for (const auto& p : programs) EXPECT_EQ(access(p.c_str(), X_OK), 0) << p;
}

TEST(ReadmeRoad, TuneScanPasteLookAndListen) {
    const auto blocks = road_blocks();
    ASSERT_EQ(blocks.size(), 4u) << "tune and scan, the pasted lines, the picture, the sound";
    qztest::TempDevice dev;

    // Tune and scan: the lines the README pastes are the ones printed.
    {
        Console c(dev);
        ASSERT_TRUE(c.p.started()) << c.p.error();
        c.p.write_input(lines_of(blocks[0]));
        c.p.close_input();
        ASSERT_EQ(c.p.wait_exit(60000), 0) << c.p.out();
        EXPECT_EQ(first_hints(c.p.out()), blocks[1]) << c.p.out();
        EXPECT_EQ(qztest::count(c.p.out(), "auto test fail"), 0u) << c.p.out();
    }

    // Pasted, they play; then the picture and the sound are captured into files.
    Console c(dev);
    ASSERT_TRUE(c.p.started()) << c.p.error();
    c.p.write_input(lines_of(blocks[1]));
    ASSERT_TRUE(c.p.wait_for("VIDEO_EVENT_FIRST_FRAME", 30000)) << c.p.out();
    c.p.write_input(lines_of(blocks[2]) + lines_of(blocks[3]));
    c.p.close_input();
    ASSERT_EQ(c.p.wait_exit(120000), 0) << c.p.out();
    const std::string& out = c.p.out();
    EXPECT_EQ(qztest::count(out, "auto test fail"), 0u) << out;
    EXPECT_EQ(qztest::count(out, "QZ_ACAP_Read OK"), 100u) << out;

    // The picture: whole 720 x 576 BGRA frames, the first one the programme's (many colours,
    // not a muted window's one).
    const std::string pic = qztest::read_file(dev.dir() + "/picture.raw");
    const size_t frame = 720u * 576u * 4u;
    ASSERT_GE(pic.size(), frame);
    EXPECT_EQ(pic.size() % frame, 0u);
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 4 <= frame; i += 4 * 97) {
        uint32_t px;
        std::memcpy(&px, pic.data() + i, 4);
        colours.insert(px & 0xF0F0F0u);
    }
    EXPECT_GE(colours.size(), 6u);

    // The sound: 100 blocks of 16-bit stereo, not silence.
    const std::string pcm = qztest::read_file(dev.dir() + "/cap.PCM");
    ASSERT_GT(pcm.size(), 0u);
    size_t loud = 0;
    for (size_t i = 0; i + 2 <= pcm.size(); i += 2) {
        int16_t s;
        std::memcpy(&s, pcm.data() + i, 2);
        loud += s > 256 || s < -256;
    }
    EXPECT_GT(loud, pcm.size() / 2 / 10) << "at least a tenth of the samples carry sound";
}

}  // namespace
