// The video decoder and monitor models on the committed streams: each video PID's PES is
// fed through the live path as the demultiplexer hands it over, and the decoder must report
// the picture size and frame rate that ffprobe reports (fixtures/video_streams.json), with
// its events in order.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "av_feed.h"
#include "es_parse.h"
#include "qz_video.h"
#include "qz_vmon.h"
#include "qztest.h"
#include "test_paths.h"
#include "ts_reader.h"
#include "video_model.h"

namespace {

struct Events {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<std::string> seen;  // "start" (the call), "first", "startdone", "display"
    QZ_VIDEO_PictureInfo_t info_at_display{};
    QZ_RESULT info_result = -1;
    QZ_HANDLE dec = QZ_INVALID_HANDLE;
    bool hold_first = false;  // the next first frame's callback waits for release()

    void add(const std::string& e) {
        std::lock_guard<std::mutex> g(mu);
        seen.push_back(e);
        cv.notify_all();
    }
    bool wait_for(const std::string& e, int ms) {
        std::unique_lock<std::mutex> g(mu);
        return cv.wait_for(g, std::chrono::milliseconds(ms), [&] {
            for (auto& s : seen)
                if (s == e) return true;
            return false;
        });
    }
    void release() {
        std::lock_guard<std::mutex> g(mu);
        hold_first = false;
        cv.notify_all();
    }
    std::vector<std::string> snapshot() {
        std::lock_guard<std::mutex> g(mu);
        return seen;
    }
};
Events* g_ev = nullptr;

QZ_U32 on_video(QZ_HANDLE, QZ_U32 flags, void*) {
    if (flags & QZ_VIDEO_EVENT_FIRST_FRAME) {
        g_ev->add("first");
        // A callback thread that falls behind, as on a loaded machine.
        std::unique_lock<std::mutex> g(g_ev->mu);
        g_ev->cv.wait_for(g, std::chrono::seconds(30), [] { return !g_ev->hold_first; });
    }
    return 1;
}
QZ_U32 on_vmon(QZ_HANDLE, QZ_U32 flags, void*) {
    if (flags & QZ_VMON_EVENT_START_DONE) g_ev->add("startdone");
    if (flags & QZ_VMON_EVENT_DISPLAY_CHANGE) {
        // The monitor's own callback reads the picture size, as the demo's callback does.
        QZ_VIDEO_PictureInfo_t pi{};
        pi.u16Size = sizeof(pi);
        QZ_RESULT r = QZ_VIDEO_GetAttr(g_ev->dec, E_QZ_VIDEO_ATTR_PICTURE_INFO, &pi);
        {
            std::lock_guard<std::mutex> g(g_ev->mu);
            g_ev->info_result = r;
            g_ev->info_at_display = pi;
        }
        g_ev->add("display");
    }
    return 1;
}

class VideoDecoder : public ::testing::Test {
protected:
    void SetUp() override {
        g_ev = &ev_;
        QZ_VIDEO_InitParams_t vi = {sizeof(QZ_VIDEO_InitParams_t), 0};
        ASSERT_EQ(QZ_VIDEO_Init(&vi), QZ_OK);
        QZ_VMON_InitParams_t mi{};
        mi.u16Size = sizeof(mi);
        ASSERT_EQ(QZ_VMON_Init(&mi), QZ_OK);
        QZ_VIDEO_PlayerAttr_t attr{};
        attr.u16Size = sizeof(attr);
        ASSERT_EQ(QZ_VIDEO_Open(&attr, &dec_), QZ_OK);
        ASSERT_EQ(QZ_VMON_Open(0, &mon_), QZ_OK);
        ev_.dec = dec_;
        QZ_VIDEO_CallbackParams_t vcb = {QZ_VIDEO_EVENT_FIRST_FRAME, on_video, 0};
        QZ_VMON_CallbackParams_t mcb = {QZ_VMON_EVENT_START_DONE | QZ_VMON_EVENT_DISPLAY_CHANGE, on_vmon, 0};
        ASSERT_EQ(QZ_VIDEO_RegisterCallback(dec_, &vcb), QZ_OK);
        ASSERT_EQ(QZ_VMON_RegisterCallback(mon_, &mcb), QZ_OK);
        ASSERT_EQ(QZ_VMON_Start(mon_), QZ_OK);
    }
    void TearDown() override {
        QZ_VMON_Close(mon_);
        QZ_VIDEO_Close(dec_);
        QZ_VMON_DeInit();
        QZ_VIDEO_DeInit();
        g_ev = nullptr;
    }
    void feed(const tstest::PidData& d) {
        for (auto& p : d.pes) qzsim::av::deliver_pes(QZ_VIDEO_LIVE_PATH_0, qzsim::av::Kind::Video, p.data(), p.size());
        ASSERT_TRUE(qzsim::video::settle(0));
    }

    qztest::TempDevice dev_;
    Events ev_;
    QZ_HANDLE dec_ = QZ_INVALID_HANDLE, mon_ = QZ_INVALID_HANDLE;
};

QZ_U32 codec_of(const std::string& name) {
    if (name == "h264") return E_QZ_VIDEO_CODEC_H264;
    if (name == "hevc") return E_QZ_VIDEO_CODEC_HEVC;
    return E_QZ_VIDEO_CODEC_MPEG2;
}

// H.264 and MPEG-2 report from their headers, HEVC from the decoded pictures: each gives what
// ffprobe says of the committed streams.
TEST_F(VideoDecoder, PictureSizeAndRateOfEveryCommittedStreamMatchFfprobe) {
    for (const char* fixture_file : {"video_streams.json", "hevc_176x144.json"}) {
        std::ifstream f(tstest::source_dir() + "/tests/video/fixtures/" + fixture_file);
        ASSERT_TRUE(f) << "fixture missing: " << fixture_file;
        nlohmann::json fixture = nlohmann::json::parse(f);
        ASSERT_FALSE(fixture.empty());
        for (auto& [file, videos] : fixture.items()) {
            std::vector<uint8_t> ts;
            ASSERT_TRUE(qztest::read_fixture(tstest::source_dir() + "/streams/" + file, &ts));
            ASSERT_FALSE(ts.empty()) << file;
            for (auto& v : videos) {
                SCOPED_TRACE(file + " PID " + std::to_string(v["pid"].get<int>()));
                tstest::PidData d = tstest::read_pid(ts, v["pid"].get<uint16_t>(), 0x1FFF);
                ASSERT_FALSE(d.pes.empty());
                ASSERT_EQ(QZ_VIDEO_Start(dec_, codec_of(v["codec_name"])), QZ_OK);
                QZ_VIDEO_PictureInfo_t pi{};
                pi.u16Size = sizeof(pi);
                // Nothing is known before the first picture.
                EXPECT_NE(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_PICTURE_INFO, &pi), QZ_OK);
                feed(d);
                ASSERT_EQ(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_PICTURE_INFO, &pi), QZ_OK);
                EXPECT_EQ(pi.u16Width, v["width"].get<int>());
                EXPECT_EQ(pi.u16Height, v["height"].get<int>());
                EXPECT_EQ(pi.u32FrameRate, v["frame_rate_x1000"].get<uint32_t>());
                EXPECT_EQ(pi.u8Interlace, v["field_order"] == "progressive" ? 0 : 1);
                QZ_VIDEO_DebugCounters_t c{};
                ASSERT_EQ(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_DEBUG_COUNTERS, &c), QZ_OK);
                // Every PES of these streams is one picture; decoding starts on the first intra picture.
                EXPECT_GT(c.u32Decoded, d.pes.size() * 8 / 10);
                EXPECT_LE(c.u32Decoded + c.u32Skipped, d.pes.size());
                QZ_U64 pts = 0;
                ASSERT_EQ(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_CURRENT_PTS, &pts), QZ_OK);
                EXPECT_NE(pts, 0u);
                ASSERT_EQ(QZ_VIDEO_Stop(dec_), QZ_OK);
            }
        }
    }
}

// On every start: the decoder's first frame, then the monitor's start done, then its display
// change, from whose callback the picture size can be read; for a codec the header parsers
// read and for one that reports from the decoded pictures alike.
TEST_F(VideoDecoder, FirstFrameThenStartDoneThenDisplayChange) {
    struct Case {
        const char* stream;
        uint16_t pid;
        QZ_U32 codec;
    } cases[] = {{"dvbc_786000.ts", 0x353, E_QZ_VIDEO_CODEC_H264}, {"hevc_176x144.ts", 0x201, E_QZ_VIDEO_CODEC_HEVC}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stream);
        std::vector<uint8_t> ts;
        ASSERT_TRUE(qztest::read_fixture(tstest::source_dir() + "/streams/" + c.stream, &ts));
        tstest::PidData d = tstest::read_pid(ts, c.pid, 0x1FFF);
        ASSERT_GT(d.pes.size(), 10u);
        {
            std::lock_guard<std::mutex> g(ev_.mu);
            ev_.seen.clear();
        }
        ASSERT_EQ(QZ_VMON_Start(mon_), QZ_OK);  // each start of the monitor reports afresh
        // Data before Start is not decoded and raises nothing.
        feed(d);
        EXPECT_FALSE(ev_.wait_for("first", 100));
        ev_.add("start");
        ASSERT_EQ(QZ_VIDEO_Start(dec_, c.codec), QZ_OK);
        feed(d);
        ASSERT_TRUE(ev_.wait_for("display", 5000));
        std::vector<std::string> seen;
        {
            std::lock_guard<std::mutex> g(ev_.mu);
            seen = ev_.seen;
            // The size can be read from the display-change callback itself.
            EXPECT_EQ(ev_.info_result, QZ_OK);
            EXPECT_EQ(ev_.info_at_display.u16Width, 176);
            EXPECT_EQ(ev_.info_at_display.u32FrameRate, 25000u);
        }
        ASSERT_EQ(seen, (std::vector<std::string>{"start", "first", "startdone", "display"}));

        // The PTS is the stream's: it moves with the pictures, and stops with Stop.
        QZ_U64 pts1 = 0, pts2 = 0;
        ASSERT_EQ(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_CURRENT_PTS, &pts1), QZ_OK);
        EXPECT_NE(pts1, 0u);
        ASSERT_EQ(QZ_VIDEO_Stop(dec_), QZ_OK);
        feed(d);
        ASSERT_EQ(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_CURRENT_PTS, &pts2), QZ_OK);
        EXPECT_EQ(pts1, pts2);
    }
}

// A zap while the callback thread is still busy with the earlier start's first picture: that
// picture's start done is not handed to the new start, whose flow would take it for its own
// programme's picture (and, say, take a frozen picture away before there is a new one).
TEST_F(VideoDecoder, AnEarlierStartsLateStartDoneIsNotTheNextStarts) {
    std::vector<uint8_t> ts;
    ASSERT_TRUE(qztest::read_fixture(tstest::source_dir() + "/streams/dvbc_786000.ts", &ts));
    tstest::PidData d = tstest::read_pid(ts, 0x353, 0x1FFF);
    ASSERT_GT(d.pes.size(), 10u);
    {
        std::lock_guard<std::mutex> g(ev_.mu);
        ev_.hold_first = true;
    }
    ASSERT_EQ(QZ_VIDEO_Start(dec_, E_QZ_VIDEO_CODEC_H264), QZ_OK);
    feed(d);
    ASSERT_TRUE(ev_.wait_for("first", 10000));  // and its callback is held there
    // The zap, before the new programme has sent anything.
    ASSERT_EQ(QZ_VMON_Stop(mon_), QZ_OK);
    ASSERT_EQ(QZ_VIDEO_Stop(dec_), QZ_OK);
    ASSERT_EQ(QZ_VIDEO_Start(dec_, E_QZ_VIDEO_CODEC_H264), QZ_OK);
    ASSERT_EQ(QZ_VMON_Start(mon_), QZ_OK);
    ev_.add("zap");
    ev_.release();
    // The new start's own picture: its events are the only ones after the zap.
    feed(d);
    ASSERT_TRUE(ev_.wait_for("display", 10000));
    EXPECT_EQ(ev_.snapshot(), (std::vector<std::string>{"first", "zap", "first", "startdone", "display"}));
}

// The same zap while the monitor's callback thread is busy elsewhere (with the other decoder
// path's start done): the first start's start done, already on its way, is not delivered to
// the monitor's next start either.
namespace {
std::mutex g_hold_mu;
std::condition_variable g_hold_cv;
bool g_holding = false, g_held = false;
QZ_U32 on_vmon_held(QZ_HANDLE, QZ_U32, void*) {
    std::unique_lock<std::mutex> g(g_hold_mu);
    g_held = true;
    g_hold_cv.notify_all();
    g_hold_cv.wait_for(g, std::chrono::seconds(30), [] { return !g_holding; });
    return 1;
}
}  // namespace

TEST_F(VideoDecoder, AStartDoneThatWaitedBehindAnotherPathIsNotTheNextStarts) {
    std::vector<uint8_t> ts;
    ASSERT_TRUE(qztest::read_fixture(tstest::source_dir() + "/streams/dvbc_786000.ts", &ts));
    tstest::PidData d = tstest::read_pid(ts, 0x353, 0x1FFF);
    ASSERT_GT(d.pes.size(), 10u);
    // Path 1: its start done holds the monitor's callback thread.
    QZ_VIDEO_PlayerAttr_t attr{};
    attr.u16Size = sizeof(attr);
    attr.u8DecoderPath = 1;
    QZ_HANDLE dec1 = QZ_INVALID_HANDLE, mon1 = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_VIDEO_Open(&attr, &dec1), QZ_OK);
    ASSERT_EQ(QZ_VMON_Open(1, &mon1), QZ_OK);
    QZ_VMON_CallbackParams_t held = {QZ_VMON_EVENT_START_DONE, on_vmon_held, 0};
    ASSERT_EQ(QZ_VMON_RegisterCallback(mon1, &held), QZ_OK);
    ASSERT_EQ(QZ_VMON_Start(mon1), QZ_OK);
    g_holding = true;
    g_held = false;
    ASSERT_EQ(QZ_VIDEO_Start(dec1, E_QZ_VIDEO_CODEC_H264), QZ_OK);
    for (auto& p : d.pes) qzsim::av::deliver_pes(QZ_VIDEO_LIVE_PATH_1, qzsim::av::Kind::Video, p.data(), p.size());
    {
        std::unique_lock<std::mutex> g(g_hold_mu);
        ASSERT_TRUE(g_hold_cv.wait_for(g, std::chrono::seconds(10), [] { return g_held; }));
    }
    // Path 0's first picture: its start done queues behind the held one.
    ASSERT_EQ(QZ_VIDEO_Start(dec_, E_QZ_VIDEO_CODEC_H264), QZ_OK);
    feed(d);
    ASSERT_TRUE(ev_.wait_for("first", 10000));
    qzsim::quiesce_callbacks(qzsim::Module::VIDEO, 0);  // the picture's events have gone on to the monitor
    ASSERT_EQ(QZ_VMON_Stop(mon_), QZ_OK);
    ASSERT_EQ(QZ_VIDEO_Stop(dec_), QZ_OK);
    ASSERT_EQ(QZ_VIDEO_Start(dec_, E_QZ_VIDEO_CODEC_H264), QZ_OK);
    ASSERT_EQ(QZ_VMON_Start(mon_), QZ_OK);
    ev_.add("zap");
    {
        std::lock_guard<std::mutex> g(g_hold_mu);
        g_holding = false;
        g_hold_cv.notify_all();
    }
    feed(d);
    ASSERT_TRUE(ev_.wait_for("display", 10000));
    EXPECT_EQ(ev_.snapshot(), (std::vector<std::string>{"first", "zap", "first", "startdone", "display"}));
    QZ_VMON_Close(mon1);
    QZ_VIDEO_Close(dec1);
}

// The board's decoder takes pictures up to its bound: a stream whose header declares more, by
// one pixel either way, is refused (no picture, no size to read, an error counted), from the
// model's own header parser and from the codec without one alike; so is such an I-frame.
TEST_F(VideoDecoder, BoardBoundRefusesLargerPictures) {
    struct Stream {
        const char* file;
        uint16_t pid;
        QZ_U32 codec;
    } streams[] = {{"dvbc_786000.ts", 0x353, E_QZ_VIDEO_CODEC_H264},
                   {"dvbc_786000.ts", 848, E_QZ_VIDEO_CODEC_MPEG2},
                   {"hevc_176x144.ts", 0x201, E_QZ_VIDEO_CODEC_HEVC}};
    struct Bound {
        uint32_t w, h;
        bool takes;
    } bounds[] = {{176, 144, true}, {175, 144, false}, {176, 143, false}, {8192, 8192, true}};
    for (const auto& s : streams) {
        std::vector<uint8_t> ts;
        ASSERT_TRUE(qztest::read_fixture(tstest::source_dir() + "/streams/" + s.file, &ts));
        tstest::PidData d = tstest::read_pid(ts, s.pid, 0x1FFF);
        ASSERT_GT(d.pes.size(), 10u) << s.file;
        qzsim::es::Pes first;
        ASSERT_TRUE(qzsim::es::parse_pes(d.pes[0].data(), d.pes[0].size(), &first));
        for (const auto& b : bounds) {
            SCOPED_TRACE(std::string(s.file) + " codec " + std::to_string(s.codec) + " bound " + std::to_string(b.w) +
                         "x" + std::to_string(b.h));
            dev_.patch_board({{"video", {{"max_width", b.w}, {"max_height", b.h}}}});
            ASSERT_EQ(QZ_VIDEO_Start(dec_, s.codec), QZ_OK);
            feed(d);
            QZ_VIDEO_PictureInfo_t pi{};
            pi.u16Size = sizeof(pi);
            QZ_VIDEO_DebugCounters_t c{};
            ASSERT_EQ(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_DEBUG_COUNTERS, &c), QZ_OK);
            if (b.takes) {
                ASSERT_EQ(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_PICTURE_INFO, &pi), QZ_OK);
                EXPECT_EQ(pi.u16Width, 176);
                EXPECT_EQ(pi.u16Height, 144);
                EXPECT_GT(c.u32Decoded, 0u);
            } else {
                EXPECT_EQ(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_PICTURE_INFO, &pi), QZ_ERR_NOT_AVAILABLE);
                EXPECT_EQ(c.u32Decoded, 0u);
                EXPECT_GT(c.u32Error, 0u);
            }
            ASSERT_EQ(QZ_VIDEO_Stop(dec_), QZ_OK);
            // The stream's first picture (its headers in front) as an I-frame.
            QZ_VIDEO_IFrameData_t rec{first.payload, static_cast<QZ_U32>(first.payload_len), s.codec};
            EXPECT_EQ(QZ_VIDEO_PlayIFrame(dec_, &rec), b.takes ? QZ_OK : QZ_ERR_INVALID_PARAMETER);
            EXPECT_EQ(QZ_VIDEO_StopIFrame(dec_), QZ_OK);
        }
    }
}

// On the default board a stream whose headers declare 16383 x 16383 (the committed MPEG-2
// stream with its sequence header and size extension raised) is refused: an error for each
// such header, no picture.
TEST_F(VideoDecoder, HugeDeclaredPictureIsRefused) {
    std::vector<uint8_t> ts;
    ASSERT_TRUE(qztest::read_fixture(tstest::source_dir() + "/streams/dvbc_786000.ts", &ts));
    tstest::PidData d = tstest::read_pid(ts, 848, 0x1FFF);
    ASSERT_GT(d.pes.size(), 10u);
    size_t raised = 0;
    for (auto& pes : d.pes) {
        for (size_t i = 0; i + 8 < pes.size(); ++i) {
            if (pes[i] || pes[i + 1] || pes[i + 2] != 1) continue;
            if (pes[i + 3] == 0xB3) {
                pes[i + 4] = pes[i + 5] = pes[i + 6] = 0xFF;  // 4095 x 4095
                ++raised;
            } else if (pes[i + 3] == 0xB5 && (pes[i + 4] >> 4) == 1) {
                pes[i + 5] |= 0x01;  // horizontal size extension 3: 16383
                pes[i + 6] |= 0xE0;  // vertical size extension 3: 16383
            }
        }
    }
    ASSERT_GT(raised, 0u);
    ASSERT_EQ(QZ_VIDEO_Start(dec_, E_QZ_VIDEO_CODEC_MPEG2), QZ_OK);
    feed(d);
    ASSERT_EQ(QZ_VIDEO_SetEndOfStream(dec_, E_QZ_VIDEO_FLUSH_KEEP_PICTURE), QZ_OK);
    QZ_VIDEO_PictureInfo_t pi{};
    pi.u16Size = sizeof(pi);
    EXPECT_EQ(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_PICTURE_INFO, &pi), QZ_ERR_NOT_AVAILABLE);
    QZ_VIDEO_DebugCounters_t c{};
    ASSERT_EQ(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_DEBUG_COUNTERS, &c), QZ_OK);
    EXPECT_EQ(c.u32Decoded, 0u);
    EXPECT_GE(c.u32Error, raised);
    ASSERT_EQ(QZ_VIDEO_Stop(dec_), QZ_OK);
}

TEST_F(VideoDecoder, HandlesAndRecords) {
    QZ_HANDLE h = QZ_INVALID_HANDLE, got = QZ_INVALID_HANDLE;
    QZ_VIDEO_PlayerAttr_t attr{};
    attr.u16Size = sizeof(attr);
    EXPECT_EQ(QZ_VIDEO_Open(&attr, &h), QZ_ERR_BUSY);       // path 0 is open
    attr.u8DecoderPath = 2;
    EXPECT_EQ(QZ_VIDEO_Open(&attr, &h), QZ_ERR_INVALID_PARAMETER);
    EXPECT_NE(QZ_VIDEO_GetHandle(1, &got), QZ_OK);          // path 1 is not open
    ASSERT_EQ(QZ_VIDEO_GetHandle(0, &got), QZ_OK);
    EXPECT_EQ(QZ_VIDEO_Close(got), QZ_OK);
    EXPECT_EQ(QZ_VIDEO_Close(got), QZ_ERR_INVALID_HANDLE);  // a closed handle stays dead
    EXPECT_EQ(QZ_VIDEO_Start(0, E_QZ_VIDEO_CODEC_H264), QZ_ERR_INVALID_HANDLE);
    EXPECT_EQ(QZ_VIDEO_Start(mon_, E_QZ_VIDEO_CODEC_H264), QZ_ERR_INVALID_HANDLE);  // another module's
    // The monitor's mute type is set as a byte and reads back as 32 bits.
    QZ_U8 mute = 3;
    QZ_U32 wide = 0xFFFFFFFF;
    ASSERT_EQ(QZ_VMON_SetAttr(mon_, E_QZ_VMON_PARAMTYPE_MUTE_TYPE, &mute), QZ_OK);
    ASSERT_EQ(QZ_VMON_GetAttr(mon_, E_QZ_VMON_PARAMTYPE_MUTE_TYPE, &wide), QZ_OK);
    EXPECT_EQ(wide, 3u);
    // Init nests and takes the dispatcher's all-zero block.
    static const uint8_t zeros[1204] = {0};
    EXPECT_EQ(QZ_VIDEO_Init(reinterpret_cast<const QZ_VIDEO_InitParams_t*>(zeros)), QZ_OK);
    EXPECT_EQ(QZ_VIDEO_DeInit(), QZ_OK);
    EXPECT_EQ(QZ_VIDEO_GetHandle(0, &got), QZ_OK);  // still up after the inner DeInit
    QZ_VIDEO_Close(got);
}

}  // namespace
