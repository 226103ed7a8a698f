// qz_demo_bootvideo run as a program on a temporary device: every way out sets the finished
// property and gives its exit status (1: the video played to its end). What the player did is
// read from the device's trace.
#include <csignal>

#include <algorithm>
#include <filesystem>
#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "console_run.h"
#include "piped_program.h"
#include "qztest.h"

namespace {

class BootVideoE2E : public ::testing::Test {
protected:
    std::unique_ptr<qztest::TempDevice> device;

    // The coprocessor waits for the player's answers longer than on the board, so that a
    // loaded machine (or the sanitizers) does not turn a slow answer into a decode error.
    void make_device(nlohmann::json patch = nlohmann::json::object()) {
        patch["quvane"]["answer_timeout_ms"] = 20000;
        device = std::make_unique<qztest::TempDevice>(patch);
        device->enable_trace();
    }
    // Places a committed stream at a device path.
    void place(const std::string& stream, const std::string& device_path) {
        ASSERT_TRUE(qztest::write_file(device->root(device_path.substr(1)),
                                       qztest::read_file(qztest::source_dir() + "/streams/" + stream)));
    }
    qztest::ProgramResult run(const char* boot_file) {
        auto env = device->env();
        if (boot_file) env["BootVideoFile"] = boot_file;
        return qztest::run_program({qztest::program_path("qz_demo_bootvideo")}, "", env, 120000);
    }
    std::string property() const { return qztest::read_file(device->state("props/zorva.videoadvert.finished")); }
    std::vector<std::string> trace_with(const std::string& text) const {
        std::vector<std::string> out;
        for (const auto& l : device->trace_lines())
            if (l.find(text) != std::string::npos) out.push_back(l);
        return out;
    }
    static bool has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }
    // The default transport stream with one packet of its video PID (0x100) left out, past the
    // first pictures: a continuity error the injection player reports.
    void place_damaged(const std::string& device_path) {
        std::string ts = qztest::read_file(qztest::source_dir() + "/streams/bootvideo.ts");
        int seen = 0;
        for (size_t at = 0; at + 188 <= ts.size(); at += 188) {
            const auto* p = reinterpret_cast<const uint8_t*>(ts.data() + at);
            if (((p[1] & 0x1F) << 8 | p[2]) == 0x100 && ++seen == 40) {
                ts.erase(at, 188);
                break;
            }
        }
        ASSERT_EQ(40, seen);
        ASSERT_TRUE(qztest::write_file(device->root(device_path.substr(1)), ts));
    }
};

TEST_F(BootVideoE2E, TransportStreamOfTheDefaultDevicePlaysToTheEnd) {
    make_device();
    qztest::ProgramResult r = run(nullptr);
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_EQ(1, r.exit_code) << r.out << r.err;
    EXPECT_EQ("1", property());
    EXPECT_TRUE(has(r.out, "playFile : /data/bootvideo.ts ,  isTS : 1")) << r.out;
    EXPECT_TRUE(has(r.out, "boovideo E_QZ_INJPLAY_VIDEO_EVENT_START_DONE")) << r.out;
    EXPECT_TRUE(has(r.out, "E_QZ_INJPLAY_VIDEO_EVENT_PLAYBACK_DONE")) << r.out;
    // The pre-parsed PIDs and codecs (ffprobe: H.264 on 0x100, AAC on 0x101), the PCR, the mask.
    EXPECT_EQ(1u, trace_with("QZ_INJPLAY_SetVideoCodecData(0x").size());
    EXPECT_FALSE(trace_with("SetVideoCodecData(").empty() || !has(trace_with("SetVideoCodecData(")[0], "codec 11, pid 0x100"));
    EXPECT_FALSE(trace_with("SetAudioCodecData(").empty() || !has(trace_with("SetAudioCodecData(")[0], "codec 4, pid 0x101"));
    EXPECT_EQ(1u, trace_with("QZ_INJPLAY_RegisterCallback(").size());
    EXPECT_TRUE(has(trace_with("QZ_INJPLAY_RegisterCallback(")[0], "mask 0xb"));
    // The reader asks for 0x20000-byte blocks and ends with one empty end-of-stream block.
    auto writes = trace_with("QZ_INJPLAY_WriteBufferComplete(");
    ASSERT_GE(writes.size(), 2u);
    EXPECT_TRUE(has(writes.back(), "0 bytes, eos 1")) << writes.back();
    for (size_t i = 0; i + 1 < writes.size(); ++i) EXPECT_TRUE(has(writes[i], "eos 0")) << writes[i];
    for (const auto& q : trace_with("QZ_INJPLAY_QueryFreeBuffer(")) EXPECT_TRUE(has(q, ", 131072)")) << q;
    // The stop: reader gone, player stopped and closed, injection modules down once each.
    EXPECT_EQ(1u, trace_with("QZ_INJPLAY_Stop(").size());
    EXPECT_EQ(1u, trace_with("QZ_INJPLAY_Close(").size());
    EXPECT_EQ(1u, trace_with("QZ_SI_DeInit(").size());
    EXPECT_EQ(1u, trace_with("QZ_INJPLAY_DeInit(").size());
    EXPECT_EQ(1u, trace_with("QZ_DMX_DeInit(").size());
    EXPECT_EQ(1u, trace_with("QZ_DMX_PathRegister(0x11018").size()) << "registered without a record";
}

// The 192-byte copy and a stream without audio play to their end too; no audio codec data is
// set where the pre-parse found no audio.
TEST_F(BootVideoE2E, OtherTransportStreamsPlayToTheEnd) {
    struct Case {
        const char* stream;
        const char* file;   // ".ts" in the name chooses the path
        const char* video;  // in the video codec data
        size_t audio_data;  // audio codec data set
    } cases[] = {{"bootvideo.m2ts", "/data/copy.ts.m2ts", "codec 11, pid 0x1011", 0},
                 {"bootvideo_vonly.ts", "/data/vonly.ts", "codec 11, pid 0x100", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stream);
        make_device();
        const std::string file = c.file;
        place(c.stream, file);
        qztest::ProgramResult r = run(file.c_str());
        ASSERT_FALSE(r.timed_out) << r.out;
        EXPECT_EQ(1, r.exit_code) << r.out << r.err;
        EXPECT_EQ("1", property());
        auto video = trace_with("QZ_INJPLAY_SetVideoCodecData(");
        ASSERT_EQ(1u, video.size());
        EXPECT_TRUE(has(video[0], c.video)) << video[0];
        EXPECT_EQ(c.audio_data, trace_with("QZ_INJPLAY_SetAudioCodecData(").size());
        EXPECT_TRUE(has(r.out, "E_QZ_INJPLAY_VIDEO_EVENT_PLAYBACK_DONE")) << r.out;
    }
}

TEST_F(BootVideoE2E, ContainerFilePlaysThroughTheCoprocessor) {
    make_device();
    qztest::ProgramResult r = run("/data/boot.mp4");
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_EQ(1, r.exit_code) << r.out << r.err;
    EXPECT_EQ("1", property());
    for (const char* line : {"init done", "Load AAC Audio Codec.", "Video set up display.", "MB_QUVANE_AUDIO_START",
                             "MB_QUVANE_PLAY", "[Init_perf]bFirstFrameDisplayDone: 1",
                             "[VIDEO Notify]Yes, Get E_QZ_VMON_CALLBACK_EVENT_VIDEO_ON Notify!", "MB_QUVANE_FILE_CLOSE",
                             "Decode done."})
        EXPECT_TRUE(has(r.out, line)) << line << "\n" << r.out;
    EXPECT_FALSE(has(r.out, "Send Mail fail")) << r.out;
    // The player answers the read at the file's end with its failure line; the coprocessor,
    // which then knows where the end is, does not ask there again.
    EXPECT_LE(qztest::count(r.out, "File read fail in"), 1u) << r.out;
    EXPECT_EQ(1u, trace_with("QZ_AUDIO_Start(").size());
    EXPECT_TRUE(has(trace_with("QZ_AUDIO_Start(")[0], ", 4)")) << "AAC";
    EXPECT_FALSE(trace_with("QZ_DISPLAY_DisableWindowMute(").empty()) << "the window unmuted at the first frame";
    EXPECT_FALSE(trace_with("coprocessor send(class 22, index 140").empty()) << "FIRST_FRAME_DONE";
    // Every byte came through the player's file service.
    EXPECT_FALSE(trace_with("coprocessor send(class 22, index 128").empty());
    EXPECT_EQ(1u, trace_with("QZ_VIDEO_DeInit(").size()) << "de-initialised once";
    // The player cannot tell the file's size, and says so the same way every time: the
    // coprocessor asks once. The whole file (27,587 bytes) fits one read, and the read at its
    // end is the only other one; nothing needs a seek.
    EXPECT_EQ(1u, trace_with("coprocessor send(class 22, index 130").size());
    EXPECT_EQ(2u, trace_with("coprocessor send(class 22, index 128").size());
    EXPECT_TRUE(trace_with("coprocessor send(class 22, index 129").empty());
}

TEST_F(BootVideoE2E, CoprocessorFindsEachContainersAudio) {
    struct Case {
        const char* stream;
        const char* line;
        const char* start;   // the audio decoder's codec
        const char* record;  // what its attribute record holds
    } cases[] = {
        {"boot.mkv", "Load FLAC Audio Codec.", ", 12)", nullptr},
        {"boot.wav", "Load PCM Audio Codec.", ", 9)", "codec 9, channels 1, rate 48000, bits 16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stream);
        make_device();
        place(c.stream, std::string("/data/") + c.stream);
        // What ffprobe reports of the file, and the player's codec line for it.
        nlohmann::json fx;
        ASSERT_TRUE(qztest::read_fixture(qztest::source_dir() + "/tests/bootvideo/fixtures/" + c.stream + ".json", &fx));
        nlohmann::json audio;
        for (const auto& s : fx.at("streams"))
            if (s.at("codec_type") == "audio") audio = s;
        ASSERT_FALSE(audio.is_null());
        EXPECT_EQ(std::string(c.line).find(audio.at("codec_name") == "flac" ? "FLAC" : "PCM") != std::string::npos, true);
        qztest::ProgramResult r = run((std::string("/data/") + c.stream).c_str());
        ASSERT_FALSE(r.timed_out) << r.out;
        EXPECT_EQ(1, r.exit_code) << r.out << r.err;
        EXPECT_TRUE(has(r.out, c.line)) << r.out;
        EXPECT_LE(qztest::count(r.out, "File read fail in"), 1u) << r.out;
        auto starts = trace_with("QZ_AUDIO_Start(");
        ASSERT_EQ(1u, starts.size());
        EXPECT_TRUE(has(starts[0], c.start)) << starts[0];
        if (c.record) {
            const std::string want = std::string("codec 9, channels ") + std::to_string(audio.at("channels").get<int>() - 1) +
                                     ", rate " + std::to_string(audio.at("sample_rate").get<int>()) + ", bits " +
                                     std::to_string(audio.at("bits_per_sample").get<int>());
            EXPECT_EQ(want, c.record);
            auto attrs = trace_with("QZ_AUDIO_SetAttr(");
            ASSERT_EQ(1u, attrs.size());
            EXPECT_TRUE(has(attrs[0], c.record)) << attrs[0];
        }
    }
}

// Audio the coprocessor cannot decode: no audio is started, and the video plays to its end.
TEST_F(BootVideoE2E, UnsupportedAudioLeavesTheVideoPlaying) {
    make_device({{"quvane", {{"audio_unsupported", true}}}});
    qztest::ProgramResult r = run("/data/boot.mp4");
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_EQ(1, r.exit_code) << r.out << r.err;
    EXPECT_EQ("1", property());
    EXPECT_TRUE(has(r.out, "MB_QUVANE_AUDIO_UNSUPPORT: 142.")) << r.out;
    EXPECT_TRUE(has(r.out, "Decode done.")) << r.out;
    EXPECT_TRUE(trace_with("QZ_AUDIO_Start(").empty());
}

TEST_F(BootVideoE2E, EveryOtherWayOutSetsThePropertyAndExitsZero) {
    struct Case {
        const char* name;
        nlohmann::json patch;
        const char* file;      // null: unset
        const char* stream;    // placed at `file`
        const char* line;      // in the output
    } cases[] = {
        {"missing file", nlohmann::json::object(), "/data/none.mp4", nullptr, "file open failed, please check file is existed"},
        {"no TS sync", nlohmann::json::object(), "/data/noise.ts", "boot.wav", "can not find the TS sync of the file"},
        {"decode error", {{"quvane", {{"decode_error_at_ms", 200}}}}, "/data/boot.mp4", nullptr, "Decode error."},
        {"stream damaged", nlohmann::json::object(), "/data/damaged.ts", nullptr, "E_QZ_INJPLAY_VIDEO_EVENT_DECODE_ERROR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make_device(c.patch);
        if (c.stream) place(c.stream, c.file);
        if (std::string(c.name) == "stream damaged") place_damaged(c.file);
        qztest::ProgramResult r = run(c.file);
        ASSERT_FALSE(r.timed_out) << r.out;
        EXPECT_EQ(0, r.exit_code) << r.out << r.err;
        EXPECT_EQ("1", property());
        EXPECT_TRUE(has(r.out, c.line)) << r.out;
        if (std::string(c.name) == "missing file") {
            // The player's own line, then the path it tried and why.
            EXPECT_TRUE(has(r.out, "file open failed, please check file is existed \n" + device->root("data/none.mp4") +
                                       ": No such file or directory\n"))
                << r.out;
            EXPECT_EQ(4, std::count(r.out.begin(), r.out.end(), '\n')) << "one message after the two start lines:\n"
                                                                       << r.out;
            for (const auto& l : device->trace_lines()) ADD_FAILURE() << "traced: " << l;
        }
        if (std::string(c.name) == "decode error") {
            EXPECT_EQ(1u, trace_with("QZ_AUDIO_Stop(").size()) << "audio stopped as at the end";
            EXPECT_EQ(1u, trace_with("QZ_VIDEO_Close(").size()) << "video closed as at the end";
        }
        if (std::string(c.name) == "stream damaged") {
            EXPECT_TRUE(has(r.out, "E_QZ_INJPLAY_VIDEO_EVENT_PLAYBACK_DONE")) << "the playback goes on to its end";
        }
    }
}

// A name that is no playable file ends the player at once, as a missing file does: the FIFO
// would hold the open for ever (and the end signals with it), a folder reads as an empty file,
// a link may lead out of the device or to nothing. Each is named, no module is touched, the
// property is set and the status is 0.
TEST_F(BootVideoE2E, ANameThatIsNoPlayableFileEndsAtOnceNamingIt) {
    const std::string outside = qztest::source_dir() + "/streams/bootvideo.ts";
    const struct {
        const char* what;
        const char* file;
        const char* message;
    } cases[] = {
        {"FIFO", "/data/fifo.ts", " is a FIFO, not a regular file"},
        {"FIFO, coprocessor path", "/data/fifo.mp4", " is a FIFO, not a regular file"},
        {"folder", "/data/folder.ts", " is a folder, not a regular file"},
        {"dangling link", "/data/dangling.mp4", " is a symbolic link to nothing"},
        {"link out of the device", "/data/out.ts", " is a symbolic link leading out of the device folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make_device();
        const std::string path = device->root(std::string(c.file).substr(1));
        const std::string what = c.what;
        if (what.rfind("FIFO", 0) == 0) {
            ASSERT_TRUE(qztest::make_unreadable(path, qztest::Unreadable::fifo));
        }
        if (what == "folder") {
            ASSERT_TRUE(qztest::make_unreadable(path, qztest::Unreadable::folder));
        }
        if (what == "dangling link") {
            std::filesystem::create_symlink(device->root("data/none.mp4"), path);
        }
        if (what == "link out of the device") {
            std::filesystem::create_symlink(outside, path);
        }
        // A "1" of an earlier run is no answer: the player clears it, then sets it again.
        ASSERT_TRUE(qztest::write_file(device->state("props/zorva.videoadvert.finished"), "1"));
        auto env = device->env();
        env["BootVideoFile"] = c.file;
        qztest::ProgramResult r = qztest::run_program({qztest::program_path("qz_demo_bootvideo")}, "", env, 20000);
        ASSERT_FALSE(r.timed_out) << "the player waited on the file\n" << r.out;
        EXPECT_EQ(0, r.exit_code) << r.out << r.err;
        EXPECT_EQ("1", property());
        EXPECT_TRUE(has(r.out, "file open failed, please check file is existed")) << r.out;
        EXPECT_TRUE(has(r.out, path + c.message)) << r.out;
        for (const auto& l : device->trace_lines()) ADD_FAILURE() << "traced: " << l;
    }
}

// The resolution property read by the audio-output thread, as a FIFO: the read refuses it at
// once (the teardown would join the thread for ever), output 5 stays closed, the video plays.
TEST_F(BootVideoE2E, AResolutionPropertyThatIsNoFileLeavesOutputFiveClosed) {
    make_device();
    const std::string prop = device->state("props/zorva.resolution");
    std::filesystem::create_directories(device->state("props"));
    ASSERT_TRUE(qztest::make_unreadable(prop, qztest::Unreadable::fifo));
    qztest::ProgramResult r = qztest::run_program({qztest::program_path("qz_demo_bootvideo")}, "", device->env(), 60000);
    ASSERT_FALSE(r.timed_out) << r.out << r.err;
    EXPECT_EQ(1, r.exit_code) << r.out << r.err;
    EXPECT_EQ("1", property());
    EXPECT_TRUE(has(r.err, "property zorva.resolution: " + prop + " is a FIFO, not a regular file")) << r.err;
    EXPECT_TRUE(trace_with("QZ_AOUT_Open({path 5}").empty() && !trace_with("QZ_AOUT_Open({path 6}").empty())
        << "outputs 2, 4 and 6 open, 5 stays closed";
}

// On a failure path the tear-down waits for the start-up threads, then takes each module that
// came up down once, in the same order run after run; nothing touches a module after its
// de-initialisation.
TEST_F(BootVideoE2E, FailureTearDownIsOneOrderAfterTheStartUpThreads) {
    const struct {
        const char* name;
        nlohmann::json patch;
        const char* file;
        const char* stream;
    } cases[] = {
        {"garbage TS", nlohmann::json::object(), "/data/noise.ts", "boot.wav"},
        {"decode error", {{"quvane", {{"decode_error_at_ms", 200}}}}, "/data/boot.mp4", nullptr},
    };
    auto is_down = [](const std::string& fn) {
        return fn.find("_DeInit") != std::string::npos || fn.find("_Close") != std::string::npos ||
               fn.find("Disconnect") != std::string::npos;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> first;
        for (int round = 0; round < 3; ++round) {
            make_device(c.patch);
            if (c.stream) place(c.stream, c.file);
            qztest::ProgramResult r = run(c.file);
            ASSERT_FALSE(r.timed_out) << r.out;
            EXPECT_EQ(0, r.exit_code) << r.out;
            std::vector<std::string> down;
            std::map<std::string, int> up;
            for (const auto& call : qztest::trace_calls(*device)) {
                if (call.module == "FLASH") continue;  // read and closed inside one start-up step
                const bool ok = call.line.size() > 4 && call.line.compare(call.line.size() - 4, 4, " = 0") == 0;
                if (call.fn == "QZ_" + call.module + "_DeInit") {
                    EXPECT_EQ(1, up[call.module]) << call.line;
                    up[call.module] = -1;  // down for good
                } else {
                    EXPECT_NE(-1, up[call.module]) << "after its de-initialisation: " << call.line;
                    if (call.fn == "QZ_" + call.module + "_Init" && ok) up[call.module] = 1;
                }
                if (is_down(call.fn)) down.push_back(call.fn);
            }
            for (const auto& [module, state] : up)
                if (state == 1) ADD_FAILURE() << module << " left initialised";
            if (round == 0) first = down;
            else EXPECT_EQ(first, down) << "run " << round;
        }
    }
}

// Ended by SIGTERM or SIGHUP mid-play, the player leaves as at the video's end: the same
// teardown, the property set, and 0 since the video did not play to its end. A signal that
// comes while the player is still starting waits for the start, then stops it.
TEST_F(BootVideoE2E, EndSignalsMidPlayLeaveThroughTheSameWayOut) {
    const struct {
        int sig;
        const char* file;  // null: the default transport stream
        const char* at;    // the traced call after which the signal comes
    } cases[] = {{SIGTERM, nullptr, "QZ_DISPLAY_EnableWindow("},
                 {SIGHUP, nullptr, "QZ_DISPLAY_EnableWindow("},
                 {SIGTERM, "/data/boot.mp4", "QZ_DISPLAY_EnableWindow("},
                 {SIGTERM, nullptr, "QZ_INJPLAY_Open("},
                 {SIGHUP, nullptr, "QZ_INJPLAY_Start("}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + " " + (c.file ? c.file : "default") + " after " + c.at);
        make_device();
        // Left by an earlier run: no watcher may read it while this one plays.
        ASSERT_TRUE(qztest::write_file(device->state("props/zorva.videoadvert.finished"), "1"));
        auto env = device->env();
        if (c.file) env["BootVideoFile"] = c.file;
        qztest::PipedProgram p({qztest::program_path("qz_demo_bootvideo")}, env);
        ASSERT_TRUE(p.started()) << p.error();
        // Its standard output reaches the pipe at the end only: the trace says how far it is.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (trace_with(c.at).empty() && qztest::ms_left(end) > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(trace_with(c.at).empty()) << "never reached " << c.at;
        EXPECT_EQ("0", property()) << "the finished property of an earlier run stands during the play";
        p.signal(c.sig);
        EXPECT_EQ(0, p.wait_exit(60000)) << p.out() << p.err();
        EXPECT_TRUE(has(p.out(), "bootvideo finish")) << p.out();
        EXPECT_TRUE(has(p.out(), "signal " + std::to_string(c.sig) + ": ending the play")) << p.out();
        EXPECT_FALSE(has(p.out(), "PLAYBACK_DONE")) << "the video ended before the signal";
        EXPECT_EQ("1", property());
        EXPECT_EQ(1u, trace_with("QZ_VIDEO_Close(").size()) << "video closed as at the end";
    }
}

}  // namespace
