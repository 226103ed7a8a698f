// The boot-video player's start-up: the path a file name chooses, the user mute and output 5
// of the audio-output thread, the window size of the display thread, and the pre-parse of the
// transport-stream path against what ffprobe reports of the same files.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "audio_pcm.h"
#include "bootvideo.h"
#include "capture.h"
#include "framemd5.h"
#include "qz_acap.h"
#include "qz_aout.h"
#include "qz_audio.h"
#include "qz_display.h"
#include "qz_flash.h"
#include "qz_si.h"
#include "qzprops.h"
#include "qzsim/qzsim.h"
#include "qztest.h"

namespace {

TEST(BootVideoStartup, FileNameChoosesThePath) {
    struct Case {
        const char* name;
        bool ts;
    } cases[] = {{"/data/bootvideo.ts", true}, {"/data/clip.ts.mp4", true}, {"/data/clip.tsv", true},
                 {"/media/tsfiles/clip.mkv", false}, {"/data/boot.mp4", false}, {"/data/CLIP.TS", false}};
    for (const Case& c : cases) EXPECT_EQ(c.ts, bootvideo::is_ts_name(c.name)) << c.name;
}

TEST(BootVideoStartup, WindowSizeFollowsTheOutputTiming) {
    struct Case {
        bool readable;
        uint32_t timing, w, h;
    } cases[] = {{true, 0, 720, 480},    {true, 3, 720, 576},    {true, 5, 1280, 720},  {true, 6, 1920, 1080},
                 {true, 12, 1920, 1080}, {true, 13, 3840, 2160}, {true, 40, 3840, 2160}, {false, 5, 1920, 1080}};
    for (const Case& c : cases) {
        uint32_t w = 0, h = 0;
        bootvideo::window_for_timing(c.readable, c.timing, &w, &h);
        EXPECT_EQ(c.w, w) << c.timing;
        EXPECT_EQ(c.h, h) << c.timing;
    }
}

// The display thread reads the power-on timing of display 0 and sizes the window by it.
TEST(BootVideoStartup, DisplayThreadSizesTheWindow) {
    for (uint32_t timing : {5u, 12u, 13u}) {
        SCOPED_TRACE(timing);
        qztest::TempDevice device(nlohmann::json{{"display", {{"output_timing", timing}}}});
        bootvideo::reset_state();
        bootvideo::raise(bootvideo::flags().video_ready);
        qztest::capture_stdout();
        Thread_QzDisplay(nullptr);
        std::string out = qztest::captured_stdout();
        QZ_HANDLE w = bootvideo::handles().window.load();
        ASSERT_NE(QZ_INVALID_HANDLE, w);
        uint32_t ew, eh;
        bootvideo::window_for_timing(true, timing, &ew, &eh);
        const std::string line = "VideoTiming : " + std::to_string(timing) + " , width : " + std::to_string(ew) +
                                 " , height : " + std::to_string(eh) + " \n";
        EXPECT_NE(out.find(line), std::string::npos) << out;
        // The rectangle waits for the next apply, as the player leaves it.
        ASSERT_EQ(QZ_OK, QZ_DISPLAY_ApplyWindowRect(w));
        QZ_DISPLAY_Rect_t r{};
        ASSERT_EQ(QZ_OK, QZ_DISPLAY_GetWindowOutputRect(w, &r));
        EXPECT_EQ(std::min<uint32_t>(ew, 1920), r.u16Width) << "as far as the model's display reaches";
        QZ_DISPLAY_CloseWindowHandle(w);
        QZ_DISPLAY_Close(bootvideo::handles().display.load());
        QZ_DISPLAY_DeInit();
        bootvideo::reset_state();
    }
}

void set_music(const char* value) {
    ASSERT_EQ(QZ_OK, QZ_FLASH_Init(nullptr));
    QZ_FLASH_OpenParams_t op{};
    op.u16SizeofStructure = sizeof op;
    op.eFlashType = E_QZ_FLASH_TYPE_EMMC;
    QZ_HANDLE h;
    ASSERT_EQ(QZ_OK, QZ_FLASH_Open(&op, &h));
    std::vector<QZ_U8> env(QZ_FLASH_ENV_SIZE);
    ASSERT_EQ(QZ_OK, QZ_FLASH_LoadEnv(h, E_QZ_FLASH_TYPE_EMMC, env.data()));
    ASSERT_EQ(QZ_OK, QZ_FLASH_SetEnvVar(h, env.data(), "music", value));
    ASSERT_EQ(QZ_OK, QZ_FLASH_StoreEnv(h, E_QZ_FLASH_TYPE_EMMC, env.data()));
    QZ_FLASH_Close(h);
    QZ_FLASH_DeInit();
}

TEST(BootVideoStartup, AudioOutputsFollowMusicAndResolution) {
    struct Case {
        const char* music;       // null: unset
        const char* resolution;  // null: unset
        bool muted, output5;
    } cases[] = {
        {"0", nullptr, true, false},
        {"0ff", "HDMITX_RES_1080p_60Hz", true, true},
        {"1", "DACOUT_4K2kP_25", false, false},
        {nullptr, "DACOUT_4K2KP_25", false, true},
        {"1", "HDMITX_RES_4K2Kp_60Hz", false, false},
        {"", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.music ? c.music : "(unset)") + " / " + (c.resolution ? c.resolution : "(unset)"));
        qztest::TempDevice device;
        if (c.music) set_music(c.music);
        if (c.resolution) {
            ASSERT_EQ(0, property_set("zorva.resolution", c.resolution));
        }
        bootvideo::reset_state();
        Thread_QzAout(nullptr);
        for (int slot = 0; slot < 4; ++slot) {
            const uint32_t output = bootvideo::kAoutOutputs[slot];
            QZ_HANDLE h = bootvideo::handles().aout[slot].load();
            if (slot == 3 && !c.output5) {
                EXPECT_EQ(QZ_INVALID_HANDLE, h) << "output 5 stays closed";
                continue;
            }
            ASSERT_NE(QZ_INVALID_HANDLE, h) << output;
            QZ_U8 mute = 9, volume = 0;
            ASSERT_EQ(QZ_OK, QZ_AOUT_GetMute(h, output, &mute));
            EXPECT_EQ(slot < 2 && c.muted ? 1 : 0, mute) << "output " << output;
            ASSERT_EQ(QZ_OK, QZ_AOUT_GetVolume(h, output, &volume));
            EXPECT_EQ(64, volume) << "output " << output;
            QZ_AOUT_Close(h);
        }
        QZ_AOUT_DeInit();
        bootvideo::reset_state();
    }
}

// The coprocessor path's sound: what the main mix captures while boot.mp4 plays is the file's
// own sound, against a quarter second of ffmpeg's decoding of it (within one step, as the audio
// tests hold the decoder's sound).
TEST(BootVideoCoprocessor, TheCapturedSoundIsTheFilesDecodedSound) {
    std::string want_bytes;
    ASSERT_TRUE(qztest::read_fixture(qztest::source_dir() + "/tests/bootvideo/fixtures/boot.mp4.s16le", &want_bytes));
    ASSERT_EQ(want_bytes.size(), 48000u);
    std::vector<int16_t> want(want_bytes.size() / 2);
    std::memcpy(want.data(), want_bytes.data(), want_bytes.size());

    qztest::TempDevice device;
    bootvideo::reset_state();
    QZ_ACAP_InitParams_t init{4, 0};
    ASSERT_EQ(QZ_ACAP_Init(&init), QZ_OK);
    QZ_HANDLE cap = QZ_INVALID_HANDLE;
    QZ_ACAP_OpenParams_t open{12, 0, 0, 10};
    ASSERT_EQ(QZ_ACAP_Open(&open, &cap), QZ_OK);
    QZ_ACAP_SourceAttr_t src{12, 0, E_QZ_ACAP_DEVICE_0, E_QZ_ACAP_SOURCE_MAIN_MIX};
    ASSERT_EQ(QZ_ACAP_SetAttr(cap, QZ_ACAP_ATTR_SOURCE, &src), QZ_OK);
    ASSERT_EQ(QZ_ACAP_Start(cap), QZ_OK);

    qztest::capture_stdout();
    char file[] = "/data/boot.mp4";
    auto play = std::async(std::launch::async, [&] { return QZ_DEMO_BOOTVIDEO_Test(file); });
    // Silence until the player's decoder plays; then 1.5 s of what it plays.
    std::vector<int16_t> got, block(QZ_ACAP_READ_UNIT / 2);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (got.size() < 48000u * 2 * 3 / 2 && std::chrono::steady_clock::now() < deadline) {
        if (QZ_ACAP_Read(cap, block.data(), QZ_ACAP_READ_UNIT) != QZ_OK) break;
        const bool heard = std::any_of(block.begin(), block.end(), [](int16_t v) { return v != 0; });
        if (!heard && got.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));  // no decoder yet: nothing waits
            continue;
        }
        got.insert(got.end(), block.begin(), block.end());
    }
    const int status = play.get();
    const std::string out = qztest::captured_stdout();
    QZ_ACAP_Stop(cap);
    QZ_ACAP_Close(cap);
    QZ_ACAP_DeInit();
    bootvideo::reset_state();
    EXPECT_EQ(status, 1) << out;
    ASSERT_GE(got.size(), want.size()) << "the capture heard too little";

    // The fixture's stretch somewhere in the capture: align on its first 512 frames, then judge all.
    auto matching = [&](size_t at, size_t frames) {
        size_t good = 0;
        for (size_t i = 0; i < frames * 2; ++i) good += std::abs(got[at + i] - want[i]) <= 1;
        return double(good) / double(frames * 2);
    };
    long found = -1;
    for (size_t at = 0; at + want.size() <= got.size(); at += 2)
        if (matching(at, 512) > 0.98) {
            found = static_cast<long>(at);
            break;
        }
    ASSERT_GE(found, 0) << "no stretch of the capture is the file's sound";
    EXPECT_GT(matching(static_cast<size_t>(found), want.size() / 2), 0.98);
}

// Short sound files through the coprocessor play whole: the audio decoder is handed ffmpeg's
// decoding of the file (as 48 kHz stereo) and nothing else, the MP3's encoder padding left
// out, and is stopped only once that has played. The WAVs are shorter than the coprocessor's
// first reads, so the player's file is at its end before the sound begins.
TEST(BootVideoCoprocessor, ShortSoundsPlayWholeAsFfmpegDecodesThem) {
    const struct {
        const char* file;
        bool same_bits;  // the MP3 decoder works in floating point: its last bit differs between hosts
    } cases[] = {{"boot_44k_mono.wav", true}, {"boot.wav", true}, {"boot.mp3", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        nlohmann::json want;
        ASSERT_TRUE(qztest::read_fixture(qztest::source_dir() + "/tests/bootvideo/fixtures/" + c.file + ".sound.json", &want));
        const size_t want_frames = want.at("frames").get<size_t>();
        qztest::TempDevice device;
        device.enable_trace();
        const std::string name = std::string("/data/") + c.file;
        ASSERT_TRUE(qztest::write_file(device.root(name.substr(1)), qztest::read_file(qztest::source_dir() + "/streams/" + c.file)));
        bootvideo::reset_state();
        qztest::capture_stdout();
        std::vector<char> file(name.begin(), name.end());
        file.push_back('\0');
        auto play = std::async(std::launch::async, [&] { return QZ_DEMO_BOOTVIDEO_Test(file.data()); });
        // The decoder's ring, taken while it plays: it keeps what was written after the decoder stops.
        std::shared_ptr<qzsim::pcm::Ring> ring;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!ring && play.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
               std::chrono::steady_clock::now() < deadline) {
            ring = qzsim::pcm::ring_of(0, E_QZ_AUDIO_PLAYER_MAIN);
            if (!ring) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const int status = play.get();
        const std::string out = qztest::captured_stdout();
        bootvideo::reset_state();
        EXPECT_EQ(1, status) << out;
        ASSERT_TRUE(ring) << "the audio decoder never played\n" << out;
        const uint64_t frames = ring->position();
        std::vector<int16_t> pcm(frames * 2);
        uint64_t cursor = 0;
        ASSERT_EQ(frames, ring->read(&cursor, pcm.data(), frames, 0));
        EXPECT_EQ(want_frames, frames);
        if (c.same_bits) {
            EXPECT_EQ(want.at("md5").get<std::string>(), qztest::md5_hex(pcm.data(), pcm.size() * 2));
        }
        // Started before its first sound and stopped after its last: at least the sound's length apart.
        uint64_t started = 0, stopped = 0;
        for (const std::string& l : device.trace_lines()) {
            if (l.find(" QZ_AUDIO_Start(") != std::string::npos) started = std::stoull(l);
            if (l.find(" QZ_AUDIO_Stop(") != std::string::npos) stopped = std::stoull(l);
        }
        ASSERT_TRUE(started && stopped) << "no start and stop traced";
        EXPECT_GE(stopped - started, want_frames * 1000 / qzsim::pcm::kRate) << "stopped before its sound had played";
    }
}

// A demultiplexer that does not come up: after the bound, the fail verdict and the way out.
TEST(BootVideoStartup, DemultiplexerInitGivesUpAfterItsBound) {
    qztest::TempDevice device(nlohmann::json{{"dmx", {{"init_failures", 1000000}}}});
    bootvideo::reset_state();
    qztest::capture_stdout();
    const uint64_t t0 = qzsim::now_ms();
    Thread_QzDmx(nullptr);
    const uint64_t took = qzsim::now_ms() - t0;
    std::string out = qztest::captured_stdout();
    EXPECT_GE(took, 4900u);
    EXPECT_NE(out.find("[_QZ_DEMO_BOOTVIDEO_DmxInit]auto test fail"), std::string::npos) << out;
    EXPECT_TRUE(bootvideo::flags().exit.load());
    EXPECT_TRUE(bootvideo::flags().start_failed.load()) << "the exit status says nothing played";
    EXPECT_TRUE(bootvideo::flags().dmx_ready.load()) << "the video thread does not wait for ever";
    bootvideo::reset_state();
}

// ------------------------------------------------------------ the pre-parse
testing::AssertionResult fixture(const std::string& file, nlohmann::json* doc) {
    return qztest::read_fixture(qztest::source_dir() + "/tests/bootvideo/fixtures/" + file + ".json", doc);
}

TEST(BootVideoPreparse, PidsAndCodecsAgreeWithFfprobe) {
    qztest::TempDevice device;
    ASSERT_EQ(QZ_OK, QZ_SI_Init(nullptr));
    struct Case {
        const char* file;
        uint8_t packet_size;
        bool audio_typed;  // the PMT names the audio's type (the 192-byte copy gives it as private data)
    } cases[] = {{"bootvideo.ts", 188, true}, {"bootvideo.m2ts", 192, false}, {"bootvideo_vonly.ts", 188, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        qztest::capture_stdout();
        bootvideo::PlayProgram pp;
        int r = bootvideo::get_ts_stream_info((qztest::source_dir() + "/streams/" + c.file).c_str(), &pp);
        std::string out = qztest::captured_stdout();
        ASSERT_EQ(0, r) << out;
        nlohmann::json fx;
        ASSERT_TRUE(fixture(c.file, &fx));
        EXPECT_EQ(fx.at("pcr_pid").get<int>(), pp.pcr_pid);
        EXPECT_EQ(c.packet_size, pp.packet_size);
        uint16_t audio_pid = 0x1FFF;
        for (const auto& s : fx.at("streams")) {
            if (s.at("codec_type") == "video") {
                EXPECT_EQ(s.at("pid").get<int>(), pp.video_pid);
                EXPECT_EQ("h264", s.at("codec_name"));
                EXPECT_EQ(11u, pp.video_codec) << "H.264";
            } else if (c.audio_typed) {
                audio_pid = s.at("pid").get<uint16_t>();
                EXPECT_EQ("aac", s.at("codec_name"));
                EXPECT_EQ(4u, pp.audio_codec) << "AAC";
            }
        }
        EXPECT_EQ(audio_pid, pp.audio_pid) << "no audio of a known type: no audio PID";
    }
    QZ_SI_DeInit();
}

TEST(BootVideoPreparse, FilesWithoutAStreamToPlay) {
    qztest::TempDevice device;
    ASSERT_EQ(QZ_OK, QZ_SI_Init(nullptr));
    const std::string noise = device.dir() + "/noise.ts", empty = device.dir() + "/empty.ts";
    std::string bytes(70000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 31 + 5) % 71);  // never 0x47
    ASSERT_TRUE(qztest::write_file(noise, bytes));
    ASSERT_TRUE(qztest::write_file(empty, ""));
    qztest::capture_stdout();
    bootvideo::PlayProgram pp;
    EXPECT_EQ(3, bootvideo::get_ts_stream_info(noise.c_str(), &pp));
    EXPECT_EQ(3, bootvideo::get_ts_stream_info(empty.c_str(), &pp));
    EXPECT_EQ(3, bootvideo::get_ts_stream_info((device.dir() + "/missing.ts").c_str(), &pp));
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("can not find the TS sync of the file"), std::string::npos) << out;
    EXPECT_NE(out.find("end of file!"), std::string::npos) << out;

    // Stream information with programs but no video or no known stream: nothing to play.
    QZ_SI_StreamInfo_t info{};
    info.bParsed = 1;
    info.u32ProgCnt = 2;
    info.astProg[0].bParsed = 1;  // audio only
    info.astProg[0].AudioCount = 1;
    info.astProg[0].astAudio[0] = {0x101, 0x0F, {0}, 0};
    info.astProg[1].bParsed = 1;
    char message[160];
    EXPECT_EQ(3, bootvideo::pick_program(info, &pp, 188, message, sizeof message)) << "no program with video";
    EXPECT_NE(std::string(message).find("there has no valid A/V stream for playback"), std::string::npos) << message;
    info.astProg[1].VideoCount = 1;
    info.astProg[1].astVideo[0] = {0x200, 0x99, 0};  // a type no codec has
    EXPECT_EQ(3, bootvideo::pick_program(info, &pp, 188, message, sizeof message));
    EXPECT_NE(std::string(message).find("there has no valid A/V stream for playback"), std::string::npos) << message;
    info.astProg[0].bParsed = 0;
    EXPECT_EQ(3, bootvideo::pick_program(info, &pp, 188, message, sizeof message)) << "a program not parsed ends the walk";
    EXPECT_STREQ("Error: program index[0] hasn't been parsed!\n", message);
    info.astProg[0].bParsed = 1;
    info.astProg[1].astVideo[0].stream_type = 0x1B;
    EXPECT_EQ(0, bootvideo::pick_program(info, &pp, 188, message, sizeof message));
    EXPECT_EQ(0x200, pp.video_pid);
    EXPECT_EQ(0x1FFF, pp.audio_pid) << "the program with video has no audio";
    EXPECT_STREQ("", message);
    QZ_SI_DeInit();
}

}  // namespace
