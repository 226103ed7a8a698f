// The PVR: a recording of the default channel is a contiguous run of the broadcast's packets
// of the recorded PIDs that libavformat reads and libavcodec decodes, ciphered it decrypts to
// such a run, a failed encryption stops it with nothing in clear; playback plays to the end,
// whose event stops it, also while speed changes race it; pause holds the picture count.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "capture.h"
#include "console_run.h"
#include "dtv/qz_demo_pvr.h"
#include "dtv/qz_demo_tuner.h"
#include "qz_cipher.h"
#include "qz_injplay.h"
#include "qzsim/qzsim.h"
#include "qztest.h"
#include "small_disk.h"
#include "ts.h"

namespace {

using Bytes = std::vector<uint8_t>;
const std::set<uint16_t> kRecorded = {0, 0x100, 851, 852};

Bytes read_bytes(const std::string& path) {
    std::string s = qztest::read_file(path);
    return Bytes(s.begin(), s.end());
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class Pvr : public testing::Test {
protected:
    void SetUp() override {
        _u32TunerLockTimeoutMs = 3000;
        ASSERT_EQ(1, QZ_ModuleTest_TUNER_InstallEnv(dvbc_[0], dvbc_[1], dvbc_[2], dvbc_[3]));
    }
    void TearDown() override {
        QZ_DEMO_PVR_UninstallEnv();
        QZ_ModuleTest_TUNER_UninstallEnv();
    }
    // Records the default channel for `ms` into a file of the device folder.
    std::string record(QZ_U8 cipher, int ms) {
        std::string file = dev_.dir() + (cipher ? "/rec_aes.ts" : "/rec.ts");
        EXPECT_EQ(1u, QZ_DEMO_PVR_InstallEnv(cipher, 0, 0, 0, 0));
        EXPECT_EQ(1u, QZ_DEMO_PVR_RecordStartDTV(0x100, 851, 851, 852, 11));
        EXPECT_EQ(1u, QZ_DEMO_PVR_RecordInit());
        EXPECT_EQ(1u, QZ_DEMO_PVR_RecordStart(file.c_str()));
        sleep_ms(ms);
        EXPECT_EQ(1u, QZ_DEMO_PVR_RecordStop());
        return file;
    }
    // True when `rec` is packets of the recorded PIDs only, continuity unbroken, each the
    // broadcast's own packet (the loop's rewritten counters and clocks aside).
    static void expect_broadcast_run(const Bytes& rec) {
        ASSERT_GT(rec.size(), 188u * 100);
        ASSERT_EQ(0u, rec.size() % 188);
        Bytes ref = read_bytes(qztest::source_dir() + "/streams/dvbc_786000.ts");
        // The loop rewrites clocks and time stamps: packets that start a unit or carry an
        // adaptation field are compared by PID and continuity only.
        auto plain = [](const uint8_t* p) { return !qzts::pusi(p) && qzts::afc(p) == 1; };
        std::set<std::string> payloads;
        for (size_t at = 0; at + 188 <= ref.size(); at += 188)
            if (kRecorded.count(qzts::pid(&ref[at])) && plain(&ref[at]))
                payloads.insert(std::string(ref.begin() + at + 4, ref.begin() + at + 188));
        std::map<uint16_t, int> cc;
        size_t foreign = 0, breaks = 0;
        for (size_t at = 0; at < rec.size(); at += 188) {
            const uint8_t* p = &rec[at];
            ASSERT_EQ(0x47, p[0]) << "packet " << at / 188;
            uint16_t pid = qzts::pid(p);
            ASSERT_TRUE(kRecorded.count(pid)) << "PID " << pid;
            if (qzts::has_payload(p)) {
                if (cc.count(pid) && qzts::cc(p) != ((cc[pid] + 1) & 15)) ++breaks;
                cc[pid] = qzts::cc(p);
            }
            if (plain(p) && !payloads.count(std::string(p + 4, p + 188))) {
                if (foreign++ < 3) {
                    std::string diffs;
                    for (size_t r = 0; r + 188 <= ref.size(); r += 188)
                        if (qzts::pid(&ref[r]) == pid && std::equal(p + 4, p + 20, &ref[r + 4])) {
                            for (int i = 0; i < 188; ++i)
                                if (p[i] != ref[r + i]) diffs += std::to_string(i) + " ";
                            break;
                        }
                    ADD_FAILURE() << "foreign packet " << at / 188 << " of PID " << pid << " diffs " << diffs;
                }
            }
        }
        EXPECT_EQ(0u, breaks);
        EXPECT_EQ(0u, foreign);
    }
    qztest::TempDevice dev_{nlohmann::json::parse(R"({"tuner": {"lock_delay_ms": 50}})")};
    char s0_[5] = "DVBC", s1_[7] = "786000", s2_[3] = "64", s3_[5] = "6875";
    char* dvbc_[4] = {s0_, s1_, s2_, s3_};
};

TEST_F(Pvr, ARecordingIsTheBroadcastsRunThatLibavformatReads) {
    std::string file = record(0, 1500);
    expect_broadcast_run(read_bytes(file));

    AVFormatContext* fmt = nullptr;
    ASSERT_EQ(0, avformat_open_input(&fmt, file.c_str(), nullptr, nullptr));
    ASSERT_GE(avformat_find_stream_info(fmt, nullptr), 0);
    std::map<int, AVCodecID> streams;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) streams[fmt->streams[i]->id] = fmt->streams[i]->codecpar->codec_id;
    EXPECT_EQ(AV_CODEC_ID_H264, streams[851]);
    EXPECT_EQ(AV_CODEC_ID_AC3, streams[852]);
    int video = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ASSERT_GE(video, 0);
    const AVCodec* codec = avcodec_find_decoder(fmt->streams[video]->codecpar->codec_id);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec, fmt->streams[video]->codecpar);
    ASSERT_EQ(0, avcodec_open2(dec, codec, nullptr));
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int frames = 0;
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == video && avcodec_send_packet(dec, pkt) == 0)
            while (avcodec_receive_frame(dec, frame) == 0) {
                EXPECT_EQ(176, frame->width);
                ++frames;
            }
        av_packet_unref(pkt);
    }
    EXPECT_GT(frames, 10);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
}

TEST_F(Pvr, ACipheredRecordingDecryptsToSuchARun) {
    Bytes rec = read_bytes(record(1, 1000));
    ASSERT_EQ(0u, rec.size() % 16);
    const uint8_t key[16] = {0xc3, 0xd1, 0xf0, 0x7a, 0x9e, 0x25, 0xb6, 0xd4,
                             0x08, 0x1f, 0xa3, 0xc7, 0xe9, 0x5d, 0x2b, 0x60};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int out = 0;
    ASSERT_EQ(1, EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr));
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    Bytes clear(rec.size());
    ASSERT_EQ(1, EVP_DecryptUpdate(ctx, clear.data(), &out, rec.data(), static_cast<int>(rec.size())));
    EVP_CIPHER_CTX_free(ctx);
    EXPECT_NE(0x47, rec[0]);
    expect_broadcast_run(clear);
}

TEST_F(Pvr, AFailedEncryptionStopsTheRecordingWithNothingInClear) {
    std::string file = dev_.dir() + "/rec_fail.ts";
    ASSERT_EQ(1u, QZ_DEMO_PVR_InstallEnv(1, 0, 0, 0, 0));
    ASSERT_EQ(1u, QZ_DEMO_PVR_RecordStartDTV(0x100, 851, 851, 852, 11));
    ASSERT_EQ(1u, QZ_DEMO_PVR_RecordInit());
    ASSERT_EQ(1u, QZ_DEMO_PVR_RecordStart(file.c_str()));
    sleep_ms(300);
    QZ_CIPHER_Close(_hPvrCipher);  // the engine goes away under the recording
    qztest::wait_until([] { return _bPvrRecordFailed != 0; });
    EXPECT_EQ(1, _bPvrRecordFailed);
    EXPECT_EQ(0u, QZ_DEMO_PVR_RecordStop());
    Bytes rec = read_bytes(file);
    for (size_t at = 0; at + 188 <= rec.size(); at += 3008) EXPECT_NE(0x47, rec[at]) << at;  // ciphered, each group
    _hPvrCipher = QZ_INVALID_HANDLE;
}

TEST(PvrTrick, StepsSeekByTheSpeedsPlayTime) {
    struct Case {
        QZ_U32 speed, start, now;
        QZ_S32 base, offset_before;
        long position;
        QZ_S32 offset_after;
    } cases[] = {
        {16, 1000, 3000, 0, 0, static_cast<long>(16LL * 2000 * 1572864 / 1000), 32000},  // speed 16, 2 s in, from 0
        {3, 0, 1000, 188000, 0, 188000 + 3L * 1572864, 3000},
        {400, 5000, 6000, 1000000, 0, 0, -4000},             // rewinding past the start: 0
        {800, 5000, 5100, 4000000, 0, 2741708, -800},  // 4000000 - 1258291.2, truncated
        {100, 0, 9999, 1000, 500, 1000 + static_cast<long>(500LL * 1572864 / 1000), 500},  // another speed keeps the offset
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        QZ_S32 offset = c.offset_before;
        EXPECT_EQ(c.position, _QZ_DEMO_PVR_TrickPosition(c.speed, c.start, c.now, c.base, &offset));
        EXPECT_EQ(c.offset_after, offset);
    }
}

// A key that is no AES-128 key never reaches the cipher: the device is refused at start with the
// key named, before any recording could be made with it.
TEST(PvrInstall, AKeyThatIsNoKeyIsRefusedWithTheDevice) {
    qztest::TempDevice dev(nlohmann::json::parse(R"({"pvr": {"key": "not-a-key"}})"));
    std::string err;
    EXPECT_FALSE(qzsim::board_load(&err));
    EXPECT_NE(std::string::npos, err.find("\"/pvr/key\": \"not-a-key\" is not an AES-128 key")) << err;
}

TEST_F(Pvr, PlaybackPlaysToItsEndWhoseEventStopsIt) {
    std::string file = record(0, 1500);
    ASSERT_EQ(1u, QZ_DEMO_PVR_PlaybackInit());
    ASSERT_EQ(1u, QZ_DEMO_PVR_PlaybackStart(file.c_str(), 851, 852, 11, 2));
    EXPECT_EQ(0u, QZ_DEMO_PVR_PlaybackStart(file.c_str(), 851, 852, 11, 2));  // one player at a time
    sleep_ms(400);
    QZ_U32 a = 0, b = 0, c = 0;
    ASSERT_EQ(1u, QZ_DEMO_PVR_PlaybackPause());
    ASSERT_EQ(QZ_OK, QZ_INJPLAY_GetAttr(_hPvrInjPlay, E_QZ_INJPLAY_ATTR_PICTURES, &a));
    sleep_ms(300);
    ASSERT_EQ(QZ_OK, QZ_INJPLAY_GetAttr(_hPvrInjPlay, E_QZ_INJPLAY_ATTR_PICTURES, &b));
    EXPECT_EQ(a, b);  // paused: the picture count holds
    ASSERT_EQ(1u, QZ_DEMO_PVR_PlaybackResume());
    sleep_ms(300);
    ASSERT_EQ(QZ_OK, QZ_INJPLAY_GetAttr(_hPvrInjPlay, E_QZ_INJPLAY_ATTR_PICTURES, &c));
    EXPECT_GT(c, b);
    for (int i = 0; i < 6000 && _hPvrInjPlay != QZ_INVALID_HANDLE; ++i) sleep_ms(1);
    EXPECT_EQ(QZ_INVALID_HANDLE, _hPvrInjPlay);
    EXPECT_EQ(0u, QZ_DEMO_PVR_PlaybackStop());  // the end already stopped it
}

TEST_F(Pvr, TheEndRacingSpeedChangesNeitherDeadlocksNorUsesAClosedPlayer) {
    std::string file = record(0, 800);
    ASSERT_EQ(1u, QZ_DEMO_PVR_PlaybackInit());
    ASSERT_EQ(1u, QZ_DEMO_PVR_PlaybackStart(file.c_str(), 851, 852, 11, 2));
    int changes = 0;
    for (int i = 0; i < 4000 && _hPvrInjPlay != QZ_INVALID_HANDLE; ++i) {
        QZ_DEMO_PVR_PlaybackSetSpeed(i % 2 ? 2 : 1);
        ++changes;
        sleep_ms(1);
    }
    EXPECT_EQ(QZ_INVALID_HANDLE, _hPvrInjPlay);
    EXPECT_GT(changes, 2);  // some raced the end (fewer on a busy machine)
    EXPECT_EQ(0u, QZ_DEMO_PVR_PlaybackSetSpeed(1));  // no player left to change
}

// The operator of a stand-alone menu: its standard input is a pipe that the test writes a line
// at a time, each once the menu has done what the lines before asked.
class MenuOperator {
public:
    MenuOperator() {
        int fds[2] = {-1, -1};
        if (::pipe(fds) != 0) return;
        saved_ = ::dup(STDIN_FILENO);
        ::dup2(fds[0], STDIN_FILENO);
        ::close(fds[0]);
        write_ = fds[1];
        std::clearerr(stdin);
    }
    ~MenuOperator() {
        end();
        if (saved_ >= 0) {
            ::dup2(saved_, STDIN_FILENO);
            ::close(saved_);
        }
        // What the menu's reads took from the pipe but never used is no later reader's input.
        __fpurge(stdin);
        std::clearerr(stdin);
    }
    void type(const std::string& lines) {
        for (size_t at = 0; at < lines.size();) {
            ssize_t n = ::write(write_, lines.data() + at, lines.size() - at);
            if (n <= 0) return;
            at += static_cast<size_t>(n);
        }
    }
    void end() {
        if (write_ >= 0) ::close(write_);
        write_ = -1;
    }

private:
    int saved_ = -1, write_ = -1;
};

size_t calls_of(const qztest::TempDevice& dev, const std::string& fn, const std::string& with) {
    size_t n = 0;
    for (const auto& c : qztest::trace_calls(dev)) n += c.fn == fn && c.line.find(with) != std::string::npos;
    return n;
}

// The stand-alone menu from its operator's lines: it installs the environment, records the
// channel, plays the recording with pause, resume and a speed change, stops, and ends with
// "pvr_uninstallenv"; an unknown word does nothing, and the end of input ends the menu too.
TEST_F(Pvr, TheMenuRecordsAndPlaysFromItsLines) {
    dev_.enable_trace();
    const std::string file = dev_.dir() + "/menu_rec.ts";
    int result = -1;
    qztest::capture_stdout();
    {
        MenuOperator op;
        std::thread menu([&result] {
            char name[] = "demo_pvr";
            char* argv[] = {name, nullptr};
            result = DEMO_PVR_main(1, argv);
        });
        op.type("pvr_record_start_dtv 256 851 851 852 11\npvr_record_init\npvr_record_start " + file + "\n");
        std::error_code ec;
        const bool recorded = qztest::wait_until([&] {
            const auto n = std::filesystem::file_size(file, ec);
            return !ec && n >= 188u * 200;
        }, 60000);
        op.type("pvr_record_stop\npvr_record_stop_dtv\nno_such_word 1 2\npvr_playback_init\n"
                "pvr_playback_start " + file + " 851 852 11 2\n");
        const bool playing = qztest::wait_until([&] { return calls_of(dev_, "QZ_INJPLAY_Start", " = 0") == 1; }, 60000);
        op.type("pvr_playback_pause\npvr_playback_resume\npvr_play_setspeed 2\npvr_play_setspeed 1\n"
                "pvr_playback_stop\npvr_uninstallenv\nnot_read\n");
        op.end();
        menu.join();
        EXPECT_TRUE(recorded);
        EXPECT_TRUE(playing);
    }
    const std::string out = qztest::captured_stdout();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    size_t at = 0;
    for (const char* t : {"pvr test start.", "Command: \n", "Command: pvr_record_start_dtv\n", "Command: no_such_word\n",
                          "Command: pvr_playback_stop\n", "pvr test end "}) {
        at = out.find(t, at);
        ASSERT_NE(at, std::string::npos) << t << "\n" << out;
    }
    EXPECT_EQ(out.find("Command: pvr_uninstallenv"), std::string::npos) << "nothing read after the last word";
    // The recording is whole packets of the recorded PIDs.
    const Bytes rec = read_bytes(file);
    ASSERT_GE(rec.size(), 188u * 200);
    EXPECT_EQ(rec.size() % 188, 0u);
    for (size_t i = 0; i < rec.size(); i += 188) {
        ASSERT_EQ(rec[i], 0x47) << i;
        ASSERT_TRUE(kRecorded.count(qzts::pid(&rec[i]))) << i;
    }
    for (const char* fn : {"QZ_DMX_RecStart", "QZ_DMX_RecStop", "QZ_INJPLAY_Pause", "QZ_INJPLAY_Resume",
                           "QZ_INJPLAY_Stop", "QZ_INJPLAY_Close"})
        EXPECT_GE(calls_of(dev_, fn, " = 0"), 1u) << fn;
    EXPECT_EQ(calls_of(dev_, "QZ_INJPLAY_Open", ""), 1u);

    // Without its last word the menu ends at the end of its input, the environment taken down.
    std::string rest;
    qztest::capture_stdout();
    {
        qztest::StdinText in("pvr_playback_pause\n");
        char name[] = "demo_pvr";
        char* argv[] = {name, nullptr};
        result = DEMO_PVR_main(1, argv);
    }
    rest = qztest::captured_stdout();
    EXPECT_EQ(result, 0);
    EXPECT_NE(rest.find("Command: \n"), std::string::npos) << rest;
    EXPECT_NE(rest.find("pvr test end "), std::string::npos) << rest;
}

// A recording into a FIFO whose reader never reads: the chunk that does not go is given up
// within the writer's bound, well inside the stop's wait for the record task, so the stop ends
// the task, closes the file and says what it abandoned.
TEST_F(Pvr, ARecordIntoAStalledFifoStopsAndSaysWhatItAbandoned) {
    qztest::StalledFifo fifo(dev_.dir() + "/stall.ts");
    ASSERT_TRUE(fifo.ready()) << fifo.path();
    std::string out;
    QZ_U32 stopped = 1;
    bool gave_up = false;
    qztest::capture_stdout();
    {
        EXPECT_EQ(1u, QZ_DEMO_PVR_InstallEnv(0, 0, 0, 0, 0));
        EXPECT_EQ(1u, QZ_DEMO_PVR_RecordStartDTV(0x100, 851, 851, 852, 11));
        EXPECT_EQ(1u, QZ_DEMO_PVR_RecordInit());
        EXPECT_EQ(1u, QZ_DEMO_PVR_RecordStart(fifo.path().c_str()));
        gave_up = qztest::wait_until([] { return _bPvrRecordFailed != 0; });
        // An old writer still blocked is freed, so that the stop and the test end.
        if (!gave_up) fifo.drain_until([] { return false; }, 1000);
        stopped = QZ_DEMO_PVR_RecordStop();
    }
    out = qztest::captured_stdout();
    EXPECT_TRUE(gave_up) << "the record task waited on the reader\n" << out;
    EXPECT_EQ(0u, stopped) << out;
    EXPECT_EQ(nullptr, _stPvrRecordTask.pFile) << "the stop closes the file";
    EXPECT_NE(std::string::npos, out.find("failed to write the recording! (its reader did not take it within 2 s")) << out;
    EXPECT_NE(std::string::npos, out.find("the recording stopped early")) << out;
    EXPECT_EQ(std::string::npos, out.find("the task did not end")) << out;
}

}  // namespace
