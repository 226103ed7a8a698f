// The decoder model's pictures: each committed stream's video PIDs and the built-in I-frames
// decode to ffmpeg's own pictures (frame MD5s kept by tools/make-video-fixtures), and the
// playback calls change what the decoder shows as they should.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <future>
#include <memory>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "av_feed.h"
#include "dmx_feed.h"
#include "qz_dmx.h"
#include "qz_video.h"
#include "qzsim/qzsim.h"
#include "open_decoder.h"
#include "qztest.h"
#include "test_paths.h"
#include "ts.h"
#include "ts_reader.h"
#include "video_model.h"

namespace {

// pts -> md5 of a framemd5 file.
std::map<uint64_t, std::string> read_framemd5(const std::string& path) {
    std::map<uint64_t, std::string> out;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::stringstream ss(line);
        std::string stream, dts, pts, dur, size, md5;
        std::getline(ss, stream, ',');
        std::getline(ss, dts, ',');
        std::getline(ss, pts, ',');
        std::getline(ss, dur, ',');
        std::getline(ss, size, ',');
        ss >> md5;
        out[std::stoull(pts)] = md5;
    }
    return out;
}

class VideoPictures : public qztest::OpenDecoderTest {
protected:
    void deliver(const std::vector<uint8_t>& pes) {
        qzsim::av::deliver_pes(QZ_VIDEO_LIVE_PATH_0, qzsim::av::Kind::Video, pes.data(), pes.size());
        ASSERT_TRUE(qzsim::video::settle(0));
    }
    qzsim::video::Picture shown() {
        qzsim::display::SourcePicture sp;
        EXPECT_TRUE(qzsim::video::source_picture(dec_, &sp));
        return sp.image;
    }

    qztest::TempDevice dev_;
};

TEST_F(VideoPictures, EveryVideoPidDecodesToFfmpegsPictures) {
    struct Case {
        const char* stream;
        uint16_t pid;
        uint32_t codec;
        size_t unseen;  // pictures the end gives out at once besides the one left on show
    } cases[] = {
        {"dvbc_786000", 851, E_QZ_VIDEO_CODEC_H264, 0},  {"dvbc_786000", 821, E_QZ_VIDEO_CODEC_H264, 0},
        {"dvbc_786000", 848, E_QZ_VIDEO_CODEC_MPEG2, 0}, {"dvbc_594000", 848, E_QZ_VIDEO_CODEC_MPEG2, 0},
        {"dvbc_594000", 257, E_QZ_VIDEO_CODEC_H264, 0},  {"hevc_176x144", 513, E_QZ_VIDEO_CODEC_HEVC, 1},
    };
    for (const auto& c : cases) {
        std::string name = std::string(c.stream) + "." + std::to_string(c.pid);
        SCOPED_TRACE(name);
        auto want = read_framemd5(tstest::source_dir() + "/tests/video/fixtures/" + name + ".framemd5");
        ASSERT_GE(want.size(), 50u);
        std::vector<uint8_t> ts;
        ASSERT_TRUE(qztest::read_fixture(tstest::source_dir() + "/streams/" + c.stream + ".ts", &ts));
        tstest::PidData d = tstest::read_pid(ts, c.pid, 0x1FFF);
        ASSERT_EQ(QZ_VIDEO_Start(dec_, c.codec), QZ_OK);
        size_t matched = 0;
        qzsim::video::Picture last;
        for (const auto& pes : d.pes) {
            deliver(pes);
            qzsim::video::Picture p = shown();
            if (!p || p == last) continue;
            last = p;
            ASSERT_TRUE(p->has_pts());
            auto it = want.find(p->pts());
            ASSERT_NE(it, want.end()) << "no picture of ffmpeg's at PTS " << p->pts();
            EXPECT_EQ(p->md5(), it->second) << "PTS " << p->pts();
            ++matched;
        }
        QZ_U8 done = 1;
        ASSERT_EQ(QZ_VIDEO_IsPlayDone(dec_, &done), QZ_OK);
        EXPECT_EQ(done, 0);
        // The end of the stream gives out what the decoder still holds.
        ASSERT_EQ(QZ_VIDEO_SetEndOfStream(dec_, E_QZ_VIDEO_FLUSH_KEEP_PICTURE), QZ_OK);
        ASSERT_EQ(QZ_VIDEO_IsPlayDone(dec_, &done), QZ_OK);
        EXPECT_EQ(done, 1);
        if (shown() != last) ++matched;
        EXPECT_EQ(matched + c.unseen, want.size());
        ASSERT_EQ(QZ_VIDEO_Stop(dec_), QZ_OK);
    }
}

// Through the demultiplexer packet by packet: a video PES without a length reaches the decoder
// with its last packet (stuffed, as the muxer ends a PES), not when the next one starts, so
// each picture is on show by then, ffmpeg's own at its PTS, each once and none lost.
TEST_F(VideoPictures, ThroughTheDemultiplexerEachPictureShowsWithItsLastPacket) {
    const uint16_t pid = 851;
    auto want = read_framemd5(tstest::source_dir() + "/tests/video/fixtures/dvbc_786000.851.framemd5");
    ASSERT_GE(want.size(), 50u);
    std::vector<uint8_t> ts;
    ASSERT_TRUE(qztest::read_fixture(tstest::source_dir() + "/streams/dvbc_786000.ts", &ts));
    std::vector<const uint8_t*> pkts;  // the PID's packets with payload
    for (size_t i = 0; i + qzts::kPacket <= ts.size(); i += qzts::kPacket)
        if (ts[i] == qzts::kSync && qzts::pid(&ts[i]) == pid && qzts::has_payload(&ts[i])) pkts.push_back(&ts[i]);
    ASSERT_FALSE(pkts.empty());

    QZ_DMX_InitParams_t ip{};
    ip.u16Size = sizeof ip;
    ASSERT_EQ(QZ_DMX_Init(&ip), QZ_OK);
    QZ_DMX_OpenParams_t op{};
    op.u16Size = sizeof op;
    op.u32Path = QZ_VIDEO_LIVE_PATH_0;
    op.eFilterType = E_QZ_DMX_FILTER_TYPE_VIDEO;
    op.u32BufferSize = 65536;
    QZ_HANDLE filter = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_DMX_Open(&op, &filter), QZ_OK);
    ASSERT_EQ(QZ_DMX_SetPid(filter, pid), QZ_OK);
    ASSERT_EQ(QZ_VIDEO_Start(dec_, E_QZ_VIDEO_CODEC_H264), QZ_OK);
    ASSERT_EQ(QZ_DMX_Start(filter), QZ_OK);

    std::set<uint64_t> seen;
    size_t ends = 0, late = 0;
    qzsim::video::Picture last;
    for (size_t k = 0; k < pkts.size(); ++k) {
        qzsim::dmx::feed(qzsim::dmx::kLive1, pkts[k], qzts::kPacket);
        const bool pes_ends = k + 1 == pkts.size() || qzts::pusi(pkts[k + 1]);
        if (!pes_ends) continue;
        ++ends;
        ASSERT_TRUE(qzsim::video::settle(0));
        qzsim::video::Picture p = shown();
        if (!p || p == last) {
            // Only a PES that fills its last packet exactly may wait for the next start.
            EXPECT_FALSE(qzts::stuffed(pkts[k])) << "no new picture after the PES ending at packet " << k;
            ++late;
            continue;
        }
        last = p;
        ASSERT_TRUE(p->has_pts());
        EXPECT_TRUE(seen.insert(p->pts()).second) << "PTS " << p->pts() << " shown twice";
        auto it = want.find(p->pts());
        ASSERT_NE(it, want.end()) << "no picture of ffmpeg's at PTS " << p->pts();
        EXPECT_EQ(p->md5(), it->second) << "PTS " << p->pts();
    }
    EXPECT_EQ(ends, want.size());
    EXPECT_EQ(seen.size() + late, want.size());
    QZ_VIDEO_DebugCounters_t c{};
    c.u16Size = sizeof c;
    ASSERT_EQ(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_DEBUG_COUNTERS, &c), QZ_OK);
    EXPECT_EQ(c.u32Decoded, want.size());
    EXPECT_EQ(c.u32Error, 0u);
    QZ_DMX_Stop(filter);
    QZ_DMX_Close(filter);
    ASSERT_EQ(QZ_VIDEO_Stop(dec_), QZ_OK);
    EXPECT_EQ(QZ_DMX_DeInit(), QZ_OK);
}

TEST_F(VideoPictures, BuiltInIFramesDecodeAndShowUntilStopped) {
    struct Case {
        const char* file;
        uint32_t codec;
    } cases[] = {{"iframe_mpeg2_720x576.m2v", E_QZ_VIDEO_CODEC_MPEG2}, {"iframe_h264_720x576.h264", E_QZ_VIDEO_CODEC_H264}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto want = read_framemd5(tstest::source_dir() + "/tests/video/fixtures/" + c.file + ".framemd5");
        ASSERT_EQ(want.size(), 1u);
        std::vector<uint8_t> data;
        ASSERT_TRUE(qztest::read_fixture(tstest::source_dir() + "/modules/video/data/" + c.file, &data));
        QZ_VIDEO_IFrameData_t rec{data.data(), static_cast<QZ_U32>(data.size()), c.codec};
        ASSERT_EQ(QZ_VIDEO_PlayIFrame(dec_, &rec), QZ_OK);
        // The size can be read as soon as the call returns.
        QZ_VIDEO_PictureInfo_t pi{};
        pi.u16Size = sizeof pi;
        ASSERT_EQ(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_PICTURE_INFO, &pi), QZ_OK);
        EXPECT_EQ(pi.u16Width, 720);
        EXPECT_EQ(pi.u16Height, 576);
        auto p = shown();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->md5(), want.begin()->second);
        ASSERT_EQ(QZ_VIDEO_StopIFrame(dec_), QZ_OK);
        EXPECT_FALSE(shown());
        EXPECT_NE(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_PICTURE_INFO, &pi), QZ_OK);
    }
}

TEST_F(VideoPictures, BadPicturesAreRefusedOrCounted) {
    std::vector<uint8_t> junk(5000);
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<uint8_t>(i * 37 + 11);
    QZ_VIDEO_IFrameData_t rec{junk.data(), static_cast<QZ_U32>(junk.size()), E_QZ_VIDEO_CODEC_H264};
    EXPECT_EQ(QZ_VIDEO_PlayIFrame(dec_, &rec), QZ_ERR_INVALID_PARAMETER);
    rec = {nullptr, 10, E_QZ_VIDEO_CODEC_H264};
    EXPECT_EQ(QZ_VIDEO_PlayIFrame(dec_, &rec), QZ_ERR_INVALID_PARAMETER);
    std::vector<uint8_t> m2v;
    ASSERT_TRUE(qztest::read_fixture(tstest::source_dir() + "/modules/video/data/iframe_mpeg2_720x576.m2v", &m2v));
    rec = {m2v.data(), static_cast<QZ_U32>(m2v.size()), 7};  // a codec the decoder does not have
    EXPECT_EQ(QZ_VIDEO_PlayIFrame(dec_, &rec), QZ_ERR_INVALID_PARAMETER);

    // The MPEG-2 programme on a decoder started for H.264, then a truncated H.264 stream:
    // nothing shown from the wrong codec, no crash, and the decoder plays on afterwards.
    std::vector<uint8_t> ts;
    ASSERT_TRUE(qztest::read_fixture(tstest::source_dir() + "/streams/dvbc_786000.ts", &ts));
    ASSERT_EQ(QZ_VIDEO_Start(dec_, E_QZ_VIDEO_CODEC_H264), QZ_OK);
    for (const auto& pes : tstest::read_pid(ts, 848, 0x1FFF).pes) deliver(pes);
    EXPECT_FALSE(shown());
    tstest::PidData h264 = tstest::read_pid(ts, 851, 0x1FFF);
    for (auto pes : h264.pes) {
        pes.resize(pes.size() / 2);
        deliver(pes);
    }
    for (const auto& pes : h264.pes) deliver(pes);
    EXPECT_TRUE(shown());
}

TEST_F(VideoPictures, PauseHoldsFreezeHoldsThePictureOnlyAndStepShowsOne) {
    std::vector<uint8_t> ts;
    ASSERT_TRUE(qztest::read_fixture(tstest::source_dir() + "/streams/dvbc_786000.ts", &ts));
    tstest::PidData d = tstest::read_pid(ts, 851, 0x1FFF);
    ASSERT_GT(d.pes.size(), 40u);
    ASSERT_EQ(QZ_VIDEO_Start(dec_, E_QZ_VIDEO_CODEC_H264), QZ_OK);
    size_t i = 0;
    for (; i < 10; ++i) deliver(d.pes[i]);
    auto counters = [&] {
        QZ_VIDEO_DebugCounters_t c{};
        EXPECT_EQ(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_DEBUG_COUNTERS, &c), QZ_OK);
        return c.u32Decoded;
    };
    auto before = shown();
    uint32_t decoded = counters();
    ASSERT_EQ(QZ_VIDEO_Pause(dec_), QZ_OK);
    for (; i < 15; ++i) deliver(d.pes[i]);
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(counters(), decoded);
    ASSERT_EQ(QZ_VIDEO_StepDisp(dec_), QZ_OK);
    for (; i < 18; ++i) deliver(d.pes[i]);
    EXPECT_NE(shown(), before) << "a step shows one more picture";
    EXPECT_EQ(counters(), decoded + 1);
    // Resumed, the held pictures go on showing at the stream's pace until the freeze.
    ASSERT_EQ(QZ_VIDEO_Resume(dec_), QZ_OK);
    ASSERT_EQ(QZ_VIDEO_FreezeDisp(dec_, 1), QZ_OK);
    const uint32_t frozen_at = counters();
    auto frozen = shown();
    for (; i < 25; ++i) deliver(d.pes[i]);
    EXPECT_EQ(shown(), frozen);
    EXPECT_GT(counters(), frozen_at) << "decoding goes on under a frozen display";
    ASSERT_EQ(QZ_VIDEO_FreezeDisp(dec_, 0), QZ_OK);
    deliver(d.pes[i++]);
    EXPECT_NE(shown(), frozen);

    // Trick modes decode intra pictures only: the GOP of 12 gives one picture in twelve.
    ASSERT_EQ(QZ_VIDEO_SetTrickMode(dec_, E_QZ_VIDEO_TRICK_DEC_I), QZ_OK);
    QZ_U32 trick = 0;
    ASSERT_EQ(QZ_VIDEO_GetTrickMode(dec_, &trick), QZ_OK);
    EXPECT_EQ(trick, 1u);
    std::set<qzsim::video::Picture> seen;
    for (size_t k = 0; k < 24 && i < d.pes.size(); ++k, ++i) {
        deliver(d.pes[i]);
        seen.insert(shown());
    }
    EXPECT_LE(seen.size(), 3u);
    EXPECT_EQ(QZ_VIDEO_SetTrickMode(dec_, 4), QZ_ERR_INVALID_PARAMETER);
    EXPECT_EQ(QZ_VIDEO_SetSpeed(dec_, 11), QZ_ERR_INVALID_PARAMETER);
    EXPECT_EQ(QZ_VIDEO_Flush(dec_, 0), QZ_ERR_INVALID_PARAMETER);
    QZ_U32 room = 0;
    ASSERT_EQ(QZ_VIDEO_GetDecQVacancy(dec_, &room), QZ_OK);
    EXPECT_GT(room, 0u);
}

// A live decoder paused with the stream still coming: what its frame buffers cannot take
// waits undecoded in its input buffer, so each step shows the next picture, in order, well
// beyond the frame buffers; a resume goes on from the picture shown, at the stream's pace.
TEST_F(VideoPictures, StepsShowEveryPictureInOrderAndResumeGoesOnFromTheOneShown) {
    const auto want = read_framemd5(tstest::source_dir() + "/tests/video/fixtures/dvbc_786000.851.framemd5");
    ASSERT_GE(want.size(), 90u);
    std::vector<uint8_t> ts;
    ASSERT_TRUE(qztest::read_fixture(tstest::source_dir() + "/streams/dvbc_786000.ts", &ts));
    const tstest::PidData d = tstest::read_pid(ts, 851, 0x1FFF);
    ASSERT_GE(d.pes.size(), 90u);
    ASSERT_EQ(QZ_VIDEO_Start(dec_, E_QZ_VIDEO_CODEC_H264), QZ_OK);
    for (size_t i = 0; i < 10; ++i) deliver(d.pes[i]);
    ASSERT_EQ(QZ_VIDEO_Pause(dec_), QZ_OK);
    ASSERT_TRUE(shown());
    uint64_t pts = shown()->pts();
    for (size_t i = 10; i < d.pes.size(); ++i) deliver(d.pes[i]);

    auto next_of = [&](uint64_t after) { return want.upper_bound(after); };
    const int kSteps = 30;
    for (int step = 0; step < kSteps; ++step) {
        SCOPED_TRACE("step " + std::to_string(step + 1));
        ASSERT_EQ(QZ_VIDEO_StepDisp(dec_), QZ_OK);
        ASSERT_TRUE(qzsim::video::settle(0));
        auto next = next_of(pts);
        ASSERT_NE(next, want.end());
        auto p = shown();
        ASSERT_TRUE(p);
        ASSERT_EQ(p->pts(), next->first) << "the picture after PTS " << pts;
        EXPECT_EQ(p->md5(), next->second);
        QZ_U64 cur = 0;
        ASSERT_EQ(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_CURRENT_PTS, &cur), QZ_OK);
        EXPECT_EQ(cur, p->pts());
        pts = p->pts();
    }
    QZ_VIDEO_DebugCounters_t c{};
    ASSERT_EQ(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_DEBUG_COUNTERS, &c), QZ_OK);
    EXPECT_EQ(c.u32Dropped, 0u) << "the default buffer holds the whole stream";

    // Resumed: the display goes on from the picture shown, each next one a frame (40 ms)
    // later on the model's clock. Read as the display would at each moment around the resume.
    const uint64_t before = qzsim::now_us();
    ASSERT_EQ(QZ_VIDEO_Resume(dec_), QZ_OK);
    const uint64_t after = qzsim::now_us();
    const uint64_t third = std::next(next_of(pts), 2)->first;  // three frames on
    ASSERT_TRUE(qztest::wait_until([&] { return shown()->pts() >= third; }));
    std::vector<std::pair<uint64_t, qzsim::video::Picture>> run;  // (first moment on show, picture)
    for (uint64_t t = before - 500000, end = qzsim::now_us() + 500000; t < end; t += 1000) {
        qzsim::display::SourcePicture sp;
        ASSERT_TRUE(qzsim::video::source_picture(dec_, &sp, t));
        if (sp.image && (run.empty() || run.back().second != sp.image)) run.emplace_back(t, sp.image);
    }
    // (The steps came closer together than the reading's millisecond: not all of them are seen.)
    size_t after_shown = 0;
    for (size_t i = 1; i < run.size(); ++i) {
        const auto& [moment, p] = run[i];
        if (p->pts() <= pts) continue;
        SCOPED_TRACE("PTS " + std::to_string(p->pts()));
        auto next = next_of(run[i - 1].second->pts());
        ASSERT_NE(next, want.end());
        ASSERT_EQ(p->pts(), next->first) << "the picture after PTS " << run[i - 1].second->pts();
        EXPECT_EQ(p->md5(), next->second);
        // Its moment: as many frames after the resume as it comes after the one shown.
        const auto k = static_cast<uint64_t>(std::distance(want.find(pts), want.find(p->pts())));
        EXPECT_GE(moment + 1000, before + k * 40000);
        EXPECT_LE(moment, after + k * 40000 + 1000);
        ++after_shown;
    }
    EXPECT_GE(after_shown, 2u) << "pictures go on after the resume";
    EXPECT_EQ(QZ_VIDEO_Stop(dec_), QZ_OK);
}

std::atomic<int> g_decode_errors{0};
QZ_U32 count_decode_errors(QZ_HANDLE, QZ_U32 events, void*) {
    if (events & QZ_VIDEO_EVENT_DECODE_ERROR) ++g_decode_errors;
    return 1;
}

// The decoder's callbacks run on their own thread, in order: once a marker posted now has run,
// every report posted before it has been counted.
bool video_callbacks_ran() {
    auto done = std::make_shared<std::promise<void>>();
    auto ran = done->get_future();
    qzsim::post_callback(qzsim::Module::VIDEO, UINT64_MAX, [done] { done->set_value(); });
    return ran.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
}

// A paused decoder whose input buffer (the board's size) is full drops what does not fit, counts
// it and reports the overflow; the pictures before the first gap still step in order.
TEST_F(VideoPictures, AFullInputBufferDropsAndReportsTheOverflow) {
    dev_.patch_board(nlohmann::json::parse(R"({"video": {"es_buffer_size": 8192}})"));
    std::string err;
    EXPECT_FALSE(qzsim::board_check(nlohmann::json::parse(R"({"video": {"es_buffer_size": 67108865}})"), &err));
    EXPECT_EQ(err, R"(board.json: "/video/es_buffer_size": 67108865 is out of range (4096 to 67108864))");
    g_decode_errors = 0;
    QZ_VIDEO_CallbackParams_t cb = {QZ_VIDEO_EVENT_DECODE_ERROR, count_decode_errors, 0};
    ASSERT_EQ(QZ_VIDEO_RegisterCallback(dec_, &cb), QZ_OK);
    const auto want = read_framemd5(tstest::source_dir() + "/tests/video/fixtures/dvbc_786000.851.framemd5");
    std::vector<uint8_t> ts;
    ASSERT_TRUE(qztest::read_fixture(tstest::source_dir() + "/streams/dvbc_786000.ts", &ts));
    const tstest::PidData d = tstest::read_pid(ts, 851, 0x1FFF);
    ASSERT_GE(d.pes.size(), 90u);
    ASSERT_EQ(QZ_VIDEO_Start(dec_, E_QZ_VIDEO_CODEC_H264), QZ_OK);
    QZ_U32 room = 0;
    ASSERT_EQ(QZ_VIDEO_GetDecQVacancy(dec_, &room), QZ_OK);
    EXPECT_EQ(room, 8192u);
    for (size_t i = 0; i < 10; ++i) deliver(d.pes[i]);
    ASSERT_EQ(QZ_VIDEO_Pause(dec_), QZ_OK);
    uint64_t pts = shown()->pts();
    for (size_t i = 10; i < d.pes.size(); ++i) deliver(d.pes[i]);
    QZ_VIDEO_DebugCounters_t c{};
    ASSERT_EQ(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_DEBUG_COUNTERS, &c), QZ_OK);
    ASSERT_GT(c.u32Dropped, 0u);
    const size_t kept = d.pes.size() - 10 - c.u32Dropped;  // decoded into the frame buffers or waiting
    ASSERT_TRUE(video_callbacks_ran());
    const int reported = g_decode_errors.load();
    EXPECT_GT(reported, 0);
    EXPECT_LE(reported, static_cast<int>(c.u32Dropped));
    ASSERT_EQ(QZ_VIDEO_GetDecQVacancy(dec_, &room), QZ_OK);
    EXPECT_LT(room, 8192u);

    // The pictures step in order, beyond the frame buffers, up to the first that was dropped (the
    // pictures around a gap are not ffmpeg's, which had the whole stream).
    size_t in_order = 0;
    for (;;) {
        ASSERT_EQ(QZ_VIDEO_StepDisp(dec_), QZ_OK);
        ASSERT_TRUE(qzsim::video::settle(0));
        auto p = shown();
        if (p->pts() == pts) break;  // nothing more to show
        auto next = want.upper_bound(pts);
        ASSERT_NE(next, want.end());
        if (p->pts() != next->first) break;  // past the gap
        pts = p->pts();
        ASSERT_LE(++in_order, kept);
    }
    EXPECT_GT(in_order, 8u);
    ASSERT_TRUE(video_callbacks_ran());
    EXPECT_EQ(g_decode_errors.load(), reported) << "nothing more came, nothing more dropped";
    EXPECT_EQ(QZ_VIDEO_Stop(dec_), QZ_OK);
}

}  // namespace
