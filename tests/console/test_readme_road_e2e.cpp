// The README's roads, as the README writes them: their console lines are taken from README.md
// itself (the blocks indented by eight blanks in "A first road" and "Your own stream"), so the
// text cannot drift from what works. The scan must print the very lines the README pastes;
// pasted, they play: the capture file holds the programme's picture and the sound capture its
// sound. The scrambled programme's lines play it through the descrambler: its captured picture
// is the clear stream's, as libavcodec decodes it, and its sound the programme's tone. "Your own
// stream" runs its shell lines as written (on a device of the test's own), with the committed
// output of its ffmpeg line in place of running ffmpeg, and starts the console as it says: the
// captures land in the working folder, not in the source folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "console_run.h"
#include "picture_reference.h"
#include "piped_program.h"
#include "qztest.h"

namespace {

const char kFirstRoad[] = "### A first road: tune, play, look, listen";
const char kOwnStream[] = "### Your own stream";

// The README's lines of one section that begin with `indent` blanks (and no more), in blocks of
// consecutive lines, in order.
std::vector<std::vector<std::string>> section_blocks(const std::string& title, size_t indent) {
    std::istringstream in(qztest::read_file(qztest::source_dir() + "/README.md"));
    std::vector<std::vector<std::string>> blocks;
    std::string line;
    bool inside = false, in_block = false;
    const std::string blanks(indent, ' ');
    while (std::getline(in, line)) {
        if (line.rfind("### ", 0) == 0 || line.rfind("## ", 0) == 0) {
            inside = line == title;
            in_block = false;
            continue;
        }
        if (!inside) continue;
        const bool ours = line.rfind(blanks, 0) == 0 && line.size() > indent && line[indent] != ' ';
        // A line indented further continues the block (a JSON entry over two lines).
        const bool more = in_block && line.rfind(blanks + "  ", 0) == 0 && indent < 8 && line.size() > indent + 2 &&
                          line.rfind("        ", 0) != 0;
        if (ours || more) {
            if (!in_block) blocks.emplace_back();
            blocks.back().push_back(line.substr(indent));
        }
        in_block = ours || more;
    }
    return blocks;
}

// The console blocks of the README's first road, in order.
std::vector<std::vector<std::string>> road_blocks() { return section_blocks(kFirstRoad, 8); }

// The programs the road's shell lines run ("./build/default/<path> ..." from the source folder,
// "../<path> ..." from the working folder build/default/work), as paths in the build.
std::vector<std::string> road_programs() {
    std::vector<std::string> programs;
    for (const auto& block : section_blocks(kFirstRoad, 4)) {
        for (const auto& line : block) {
            for (const std::string prefix : {"./build/default/", "../"}) {
                if (line.rfind(prefix, 0) != 0) continue;
                const size_t end = line.find(' ', prefix.size());
                programs.push_back(qztest::build_dir() + "/" + line.substr(prefix.size(), end - prefix.size()));
            }
        }
    }
    return programs;
}

// Replaces every `from` in `text` by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string lines_of(const std::vector<std::string>& block) {
    std::string s;
    for (const auto& l : block) s += l + "\n";
    return s;
}

// The console in plain line mode (a name without "demo_qz"), in the device's folder (the
// road's files land there).
std::vector<std::string> console_in(const std::string& dir) {
    const std::string link = dir + "/qzcon";
    symlink(DEMO_QZ_PATH, link.c_str());
    return {"/bin/sh", "-c", "cd \"$0\" && exec ./qzcon", dir};
}

struct Console {
    explicit Console(const qztest::TempDevice& dev) : p(console_in(dev.dir()), dev.env()) {}
    // Started by a shell line of one's own.
    explicit Console(const std::string& shell) : p({"/bin/sh", "-c", shell}) {}
    qztest::PipedProgram p;
};

// The playback lines the scan printed, per programme.
std::vector<std::vector<std::string>> scan_hints(const std::string& out) {
    std::vector<std::vector<std::string>> all;
    const std::string head = "Type below commands for AV playback:\n";
    for (size_t at = out.find(head); at != std::string::npos; at = out.find(head, at + head.size())) {
        std::istringstream in(out.substr(at + head.size()));
        all.emplace_back();
        for (std::string line; std::getline(in, line) && !line.empty();) all.back().push_back(line);
    }
    return all;
}

std::vector<std::string> first_hints(const std::string& out) {
    const auto all = scan_hints(out);
    return all.empty() ? std::vector<std::string>{} : all[0];
}

// The words after `command` in the first of `lines` that begins with it.
std::string args_of(const std::vector<std::string>& lines, const std::string& command) {
    for (const auto& l : lines)
        if (l.rfind(command + " ", 0) == 0) return l.substr(command.size() + 1);
    return "";
}

// Pastes `play` into the console, and once its first picture is there the road's picture and
// sound lines; then ends it. Every step passes and every sound block is read.
void play_and_capture(Console& c, const std::vector<std::string>& play,
                      const std::vector<std::vector<std::string>>& road) {
    ASSERT_TRUE(c.p.started()) << c.p.error();
    c.p.write_input(lines_of(play));
    ASSERT_TRUE(c.p.wait_for("VIDEO_EVENT_FIRST_FRAME", 30000)) << c.p.out();
    c.p.write_input(lines_of(road[2]) + lines_of(road[3]));
    c.p.close_input();
    ASSERT_EQ(c.p.wait_exit(120000), 0) << c.p.out();
    EXPECT_EQ(qztest::count(c.p.out(), "auto test fail"), 0u) << c.p.out();
    EXPECT_EQ(qztest::count(c.p.out(), "QZ_ACAP_Read OK"), 100u) << c.p.out();
}

const size_t kFrame = 720u * 576u * 4u;  // a captured BGRA frame

// Rising zero crossings per second of the left channel of 48 kHz stereo.
double pitch(const std::string& pcm) {
    size_t n = 0, samples = pcm.size() / 4;
    int16_t before = 0;
    for (size_t i = 0; i < samples; ++i) {
        int16_t s;
        std::memcpy(&s, pcm.data() + 4 * i, 2);
        n += i > 0 && before < 0 && s >= 0;
        before = s;
    }
    return samples ? double(n) / (double(samples) / 48000.0) : 0;
}

TEST(ReadmeRoad, TheProgramsItRunsAreBuilt) {
    const auto programs = road_programs();
    ASSERT_FALSE(programs.empty());
    for (const auto& p : programs) EXPECT_EQ(access(p.c_str(), X_OK), 0) << p;
}

TEST(ReadmeRoad, TuneScanPasteLookAndListen) {
    const auto blocks = road_blocks();
    ASSERT_EQ(blocks.size(), 5u) << "tune and scan, the pasted lines, the picture, the sound, the descrambler";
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
        // The descrambler's lines take the PIDs and codecs the scan gives the third programme.
        const auto all = scan_hints(c.p.out());
        ASSERT_EQ(all.size(), 3u) << c.p.out();
        const std::string video = args_of(all[2], "QZ_VIDEO_Start"), audio = args_of(all[2], "QZ_AUDIO_Start 0");
        ASSERT_FALSE(video.empty() || audio.empty()) << c.p.out();
        const std::string vpid = video.substr(0, video.find(' ')), apid = audio.substr(0, audio.find(' '));
        const std::string& install = blocks[4][0];
        EXPECT_EQ(install.substr(install.size() - video.size() - audio.size() - 1), video + " " + audio) << install;
        EXPECT_EQ(blocks[4][1], "QZ_DSC_Connect 0 " + vpid + " " + apid + " 0");
    }

    // Pasted, they play; then the picture and the sound are captured into files.
    Console c(dev);
    play_and_capture(c, blocks[1], blocks);
    if (HasFatalFailure()) return;

    // The picture: whole 720 x 576 BGRA frames, the first one the programme's (many colours,
    // not a muted window's one).
    const std::string pic = qztest::read_file(dev.dir() + "/picture.raw");
    const size_t frame = kFrame;
    ASSERT_GE(pic.size(), frame);
    EXPECT_EQ(pic.size() % frame, 0u);
    // 25 frames a second for a second (a few fewer on a loaded machine), not one or two.
    EXPECT_GE(pic.size() / frame, 10u) << pic.size() / frame << " frames";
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

// The scrambled programme through the descrambler, in a console of its own, looked at and
// listened to as the first programme was: its pictures are the clear stream's (the window
// scaled to the capture's 720 x 576), its sound programme 3's 880 Hz tone.
TEST(ReadmeRoad, TheScrambledProgrammePlaysThroughTheDescrambler) {
    const auto blocks = road_blocks();
    ASSERT_EQ(blocks.size(), 5u);
    const std::vector<picref::Frame> ref = picref::programme_pictures(848, AV_CODEC_ID_MPEG2VIDEO, 720, 576);
    ASSERT_FALSE(ref.empty());
    qztest::TempDevice dev;
    Console c(dev);
    play_and_capture(c, blocks[4], blocks);
    if (HasFatalFailure()) return;

    const std::string pic = qztest::read_file(dev.dir() + "/picture.raw");
    ASSERT_GE(pic.size(), kFrame);
    const size_t frames = pic.size() / kFrame;
    for (size_t k : {size_t(0), frames / 2, frames - 1}) {
        std::vector<uint8_t> got(pic.begin() + k * kFrame, pic.begin() + (k + 1) * kFrame);
        double best = 0;
        for (const auto& r : ref) best = std::max(best, picref::psnr(got, r.scaled));
        EXPECT_GE(best, 40.0) << "frame " << k << " of " << frames;
    }

    const std::string pcm = qztest::read_file(dev.dir() + "/cap.PCM");
    ASSERT_GE(pcm.size(), 48000u * 4 / 10) << "a tenth of a second at least";
    EXPECT_NEAR(pitch(pcm), 880.0, 880.0 * 0.05);
}

// Your own stream as a channel: the README's shell lines copy the default device and place the
// stream (the committed output of its ffmpeg line), its JSON entry joins the copy's channels, and
// its console lines tune, scan (printing the very lines it pastes) and play.
TEST(ReadmeRoad, YourOwnStreamIsAChannel) {
    const auto shell = section_blocks(kOwnStream, 4);
    ASSERT_EQ(shell.size(), 3u) << "the shell lines, the channel's entry, the console's start";
    const auto console = section_blocks(kOwnStream, 8);
    ASSERT_EQ(console.size(), 2u) << "tune and scan, the pasted lines";
    qztest::TempDevice scratch;  // the user's folder and /tmp of the README, inside the test's own
    const std::string home = scratch.dir() + "/home", tmp = scratch.dir() + "/tmp";
    ASSERT_TRUE(qztest::write_file(home + "/.keep", "") && qztest::write_file(tmp + "/.keep", ""));

    // The shell lines, in the source folder's place: the build's default device is the one the
    // tests copy, /tmp is the test's own.
    std::string made;
    for (const std::string& line : shell[0]) {
        if (line.rfind("ffmpeg ", 0) == 0) {
            made = line.substr(line.rfind(' ') + 1);
            ASSERT_TRUE(qztest::write_file(home + "/" + made,
                                           qztest::read_file(qztest::source_dir() + "/streams/own_stream.ts")));
            continue;
        }
        // /tmp first: the build's own path may lie below /tmp (a clone there) and must stay as it is.
        std::string cmd = replaced(replaced(line, "/tmp/", tmp + "/"), "build/default/sim-default",
                                   qztest::default_device_dir());
        auto r = qztest::run_program({"/bin/sh", "-c", "cd \"$0\" && " + cmd, home});
        ASSERT_TRUE(r.exited_ok()) << cmd << "\n" << r.out << r.err;
    }
    EXPECT_EQ(made, "mystream.ts");
    const std::string device = tmp + "/mydev";

    // The entry joins the channel list.
    std::string entry;
    for (const auto& l : shell[1]) entry += l + "\n";
    auto board = nlohmann::json::parse(qztest::read_file(device + "/board.json"));
    board["tuner"]["channels"].push_back(nlohmann::json::parse(entry));
    ASSERT_TRUE(qztest::write_file(device + "/board.json", board.dump(2)));

    // The console's start, from the source folder's place: the build's console is there under a
    // name for plain line mode.
    const std::string console_dir = home + "/build/default/console";
    ASSERT_TRUE(qztest::write_file(console_dir + "/.keep", ""));
    ASSERT_EQ(symlink(DEMO_QZ_PATH, (console_dir + "/qzcon").c_str()), 0);
    std::string start = "cd \"" + home + "\"";
    for (const std::string& line : shell[2]) {
        std::string cmd = replaced(line, "/tmp/", tmp + "/");
        if (cmd.size() >= 8 && cmd.compare(cmd.size() - 8, 8, "/demo_qz") == 0) cmd.replace(cmd.size() - 7, 7, "qzcon");
        start += " && " + cmd;
    }
    EXPECT_NE(start.find("/qzcon"), std::string::npos) << "the console is started: " << start;

    {
        Console c(start);
        ASSERT_TRUE(c.p.started()) << c.p.error();
        c.p.write_input(lines_of(console[0]));
        c.p.close_input();
        ASSERT_EQ(c.p.wait_exit(60000), 0) << c.p.out();
        EXPECT_EQ(first_hints(c.p.out()), console[1]) << c.p.out();
        EXPECT_NE(c.p.out().find("Tuner Locked!!!"), std::string::npos) << c.p.out();
        EXPECT_EQ(qztest::count(c.p.out(), "auto test fail"), 0u) << c.p.out();
    }
    // Pasted, they play; captured as on the first road, into the working folder.
    const auto road = road_blocks();
    ASSERT_EQ(road.size(), 5u);
    Console c(start);
    play_and_capture(c, console[1], road);
    if (HasFatalFailure()) return;
    const std::string work = home + "/build/default/work";
    for (const char* file : {"picture.raw", "cap.PCM"}) {
        EXPECT_GT(qztest::read_file(work + "/" + file).size(), 0u) << file;
        EXPECT_NE(access((home + "/" + file).c_str(), F_OK), 0) << file << " in the source folder";
    }
}

}  // namespace
