// The video encoder: the model's stream read back with libavformat's H.264 reader and
// libavcodec (codec, size, frame count, IDR spacing, pictures against the input), its
// refusals, and the encoder flows and console commands over the capture environment.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "capture.h"
#include "console_run.h"
#include "qz_venc.h"
#include "qzsim/qzsim.h"
#include "qztest.h"
#include "dtv/qz_demo_tuner.h"
#include "playback/qz_demo_sync.h"
#include "qz_cap.h"
#include "video/qz_demo_cap.h"
#include "video/qz_demo_venc.h"

namespace {

struct Decoded {
    std::string codec;
    int width = 0, height = 0;
    std::vector<std::vector<uint8_t>> luma;  // each picture's luma plane, packed
    std::vector<bool> key;
};

// A raw H.264 file through libavformat's demuxer and libavcodec's decoder.
Decoded decode_file(const std::string& path) {
    Decoded d;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), av_find_input_format("h264"), nullptr) < 0) return d;
    avformat_find_stream_info(fmt, nullptr);
    AVStream* s = fmt->streams[0];
    d.codec = avcodec_get_name(s->codecpar->codec_id);
    const AVCodec* c = avcodec_find_decoder(s->codecpar->codec_id);
    AVCodecContext* ctx = avcodec_alloc_context3(c);
    avcodec_parameters_to_context(ctx, s->codecpar);
    ctx->thread_count = 1;
    avcodec_open2(ctx, c, nullptr);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    auto drain = [&] {
        while (avcodec_receive_frame(ctx, f) == 0) {
            d.width = f->width;
            d.height = f->height;
            std::vector<uint8_t> y(size_t(f->width) * f->height);
            for (int r = 0; r < f->height; ++r) std::memcpy(&y[size_t(r) * f->width], f->data[0] + r * f->linesize[0], f->width);
            d.luma.push_back(std::move(y));
            d.key.push_back(f->key_frame);
        }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
        avcodec_send_packet(ctx, pkt);
        av_packet_unref(pkt);
        drain();
    }
    avcodec_send_packet(ctx, nullptr);
    drain();
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
    return d;
}

double psnr(const std::vector<uint8_t>& a, const uint8_t* b, size_t n) {
    double se = 0;
    for (size_t i = 0; i < n; ++i) se += double(int(a[i]) - int(b[i])) * (int(a[i]) - int(b[i]));
    if (se == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 * n / se);
}

// What the stream callback was handed, in order.
struct Sink {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<uint32_t> types;
    std::vector<uint16_t> index;
    std::vector<std::string> data;
    int frames = 0, asks = 0;
    bool after_stop = false, stopped = false;

    bool wait_frames(int n, int ms = 20000) {
        std::unique_lock<std::mutex> g(mu);
        return cv.wait_for(g, std::chrono::milliseconds(ms), [&] { return frames >= n; });
    }
    std::string stream() {
        std::lock_guard<std::mutex> g(mu);
        std::string s;
        for (auto& d : data) s += d;
        return s;
    }
};
Sink* g_sink = nullptr;
void on_stream(QZ_HANDLE, QZ_U32 flags, void* p) {
    std::lock_guard<std::mutex> g(g_sink->mu);
    if (g_sink->stopped) g_sink->after_stop = true;
    if (flags & QZ_VENC_EVENT_REQUEST_IFRAME) ++g_sink->asks;
    if (!(flags & QZ_VENC_EVENT_STREAM) || !p) return;
    auto* b = static_cast<const QZ_VENC_StreamBuffer_t*>(p);
    g_sink->types.push_back(b->eFrameType);
    g_sink->index.push_back(uint16_t(b->u8BufferIndexLow | (b->u8BufferIndexHigh << 8)));
    g_sink->data.emplace_back(static_cast<const char*>(b->pVirAddr), b->u32Size);
    if (b->eFrameType != E_QZ_VENC_FRAME_TYPE_HEADER) ++g_sink->frames;
    g_sink->cv.notify_all();
}

// Frames in the capture area of the default board: a textured picture that moves.
struct Frames {
    qzsim::MemArea area;
    uint32_t w, h;
    Frames(uint32_t w_, uint32_t h_) : w(w_), h(h_) { EXPECT_TRUE(qzsim::mem_area("E_MMAP_ID_DIP_10M_1", &area)); }
    QZ_PHY phy(int slot) const { return area.phy + QZ_PHY(slot) * (w * h * 3 / 2); }
    uint8_t* at(int slot) const { return static_cast<uint8_t*>(qzsim::phys_range_to_virt(phy(slot), w * h * 3 / 2)); }
    void draw(int slot, int t) const {
        uint8_t* y = at(slot);
        for (uint32_t r = 0; r < h; ++r)
            for (uint32_t c = 0; c < w; ++c)
                y[r * w + c] = uint8_t(40 + ((c + 3 * t) * 160 / w) + (((r / 16 + (c + 2 * t) / 16) & 1) ? 30 : 0));
        std::memset(y + w * h, 128, w * h / 2);
    }
    QZ_VENC_InputFrame_t input(int slot, uint16_t index) const {
        QZ_VENC_InputFrame_t f{};
        f.u32LumaPhyAddr = phy(slot);
        f.u32ChromaPhyAddr = phy(slot) + w * h;
        f.u32LumaSize = w * h;
        f.u32ChromaSize = w * h / 2;
        f.u16BufferIndex = index;
        return f;
    }
};

QZ_VENC_OpenParams_t open_record(uint32_t w, uint32_t h, uint32_t gop, uint32_t rate = 3000, uint32_t kbps = 2000) {
    QZ_VENC_OpenParams_t p{};
    p.u16SizeofStructure = sizeof p;
    p.stAttr = _QZ_DEMO_VENC_AttrRecord(rate, 0, kbps, gop, w, h);
    p.u32Reserved = 1;
    return p;
}

class VencModel : public testing::Test {
protected:
    qztest::TempDevice dev;
    Sink sink;
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    void SetUp() override {
        g_sink = &sink;
        ASSERT_EQ(QZ_VENC_Init(nullptr), QZ_OK);
    }
    void TearDown() override {
        if (h != QZ_INVALID_HANDLE) QZ_VENC_Close(h);
        QZ_VENC_DeInit();
    }
    void open_and_start(uint32_t w, uint32_t hh, uint32_t gop) {
        QZ_VENC_OpenParams_t p = open_record(w, hh, gop);
        ASSERT_EQ(QZ_VENC_Open(&p, &h), QZ_OK);
        QZ_VENC_CallbackParams_t cb{0xFFFF, on_stream, 0};
        ASSERT_EQ(QZ_VENC_RegisterCallback(h, &cb), QZ_OK);
        ASSERT_EQ(QZ_VENC_Start(h), QZ_OK);
    }
    // Puts n frames, each drawn into one of four slots, waiting for room in the queue.
    void put(const Frames& fr, int first, int n) {
        for (int i = first; i < first + n; ++i) {
            fr.draw(i % 4, i);
            QZ_VENC_InputFrame_t in = fr.input(i % 4, uint16_t(i));
            ASSERT_EQ(QZ_VENC_PutFrame(h, &in), QZ_OK) << i;
            ASSERT_TRUE(sink.wait_frames(i + 1)) << i;  // encoded before its slot is drawn again
        }
    }
};

// The stream reads back as H.264 of the opened size: one picture per frame put, IDR frames
// every GOP and where asked for, each after the parameter sets GetHeaderInfo returns, and
// pictures close to the input.
TEST_F(VencModel, StreamDecodesBackWithItsGopAndHeaders) {
    const uint32_t W = 320, H = 240;
    Frames fr(W, H);
    open_and_start(W, H, 10);
    QZ_VENC_HeaderInfo_t hi{};
    ASSERT_EQ(QZ_VENC_GetHeaderInfo(h, &hi), QZ_OK);
    std::string header(static_cast<const char*>(hi.pHeader), hi.u32Length);
    ASSERT_GT(header.size(), 8u);
    EXPECT_EQ(header.compare(0, 4, std::string("\0\0\0\1", 4)), 0) << "Annex B start code";
    put(fr, 0, 14);
    ASSERT_EQ(QZ_VENC_RequestIFrame(h), QZ_OK);
    put(fr, 14, 11);
    ASSERT_EQ(QZ_VENC_Stop(h), QZ_OK);

    // Buffers: header, I, P x 9, header, I, ... with an extra IDR at frame 14.
    std::vector<int> idr;
    int frame = 0;
    for (size_t i = 0; i < sink.types.size(); ++i) {
        if (sink.types[i] == E_QZ_VENC_FRAME_TYPE_HEADER) {
            EXPECT_EQ(sink.data[i], header) << i;
            ASSERT_LT(i + 1, sink.types.size());
            EXPECT_EQ(sink.types[i + 1], uint32_t(E_QZ_VENC_FRAME_TYPE_I)) << i;
            continue;
        }
        EXPECT_EQ(sink.index[i], frame) << "output in the order of the input";
        if (sink.types[i] == E_QZ_VENC_FRAME_TYPE_I) {
            EXPECT_EQ(sink.types[i - 1], uint32_t(E_QZ_VENC_FRAME_TYPE_HEADER)) << i;
            idr.push_back(frame);
        } else {
            EXPECT_EQ(sink.types[i], uint32_t(E_QZ_VENC_FRAME_TYPE_P)) << i;
        }
        ++frame;
    }
    EXPECT_EQ(frame, 25);
    EXPECT_EQ(idr, (std::vector<int>{0, 10, 14, 24}));

    std::string path = dev.dir() + "/model.h264";
    ASSERT_TRUE(qztest::write_file(path, sink.stream()));
    Decoded d = decode_file(path);
    EXPECT_EQ(d.codec, "h264");
    EXPECT_EQ(d.width, int(W));
    EXPECT_EQ(d.height, int(H));
    ASSERT_EQ(d.luma.size(), 25u);
    for (int i : idr) EXPECT_TRUE(d.key[i]) << i;
    // Each picture against its input, redrawn.
    std::vector<uint8_t> want(W * H * 3 / 2);
    for (int i = 0; i < 25; ++i) {
        fr.draw(0, i);
        EXPECT_GE(psnr(d.luma[i], fr.at(0), W * H), 30.0) << i;
    }
}

// GOP 0 is I frames only; Flush(1) drops what is queued and Flush(0) encodes it; after Stop
// no callback comes.
TEST_F(VencModel, IntraOnlyFlushAndStop) {
    const uint32_t W = 160, H = 96;
    Frames fr(W, H);
    open_and_start(W, H, 0);
    put(fr, 0, 3);
    for (uint32_t t : sink.types) EXPECT_TRUE(t == E_QZ_VENC_FRAME_TYPE_I || t == E_QZ_VENC_FRAME_TYPE_HEADER);
    EXPECT_EQ(sink.types.size(), 6u);
    // Queue a few, then flush them through: every one comes out before Flush(0) returns.
    for (int i = 0; i < 4; ++i) {
        QZ_VENC_InputFrame_t in = fr.input(0, uint16_t(10 + i));
        ASSERT_EQ(QZ_VENC_PutFrame(h, &in), QZ_OK);
    }
    ASSERT_EQ(QZ_VENC_Flush(h, 0), QZ_OK);
    EXPECT_TRUE(sink.wait_frames(7, 5000));
    ASSERT_EQ(QZ_VENC_Flush(h, 1), QZ_OK);
    ASSERT_EQ(QZ_VENC_Stop(h), QZ_OK);
    {
        std::lock_guard<std::mutex> g(sink.mu);
        sink.stopped = true;
    }
    QZ_VENC_InputFrame_t in = fr.input(0, 99);
    EXPECT_EQ(QZ_VENC_PutFrame(h, &in), QZ_ERR_FAILED) << "a put after Stop";
    std::lock_guard<std::mutex> g(sink.mu);
    EXPECT_FALSE(sink.after_stop);
}

// A stop that comes while a frame's buffers are handed out (here from the callback of its
// header) never splits them: that header's I frame still arrives, and nothing after it.
QZ_HANDLE g_stop_at_second_header = QZ_INVALID_HANDLE;
void on_stream_stopping(QZ_HANDLE hv, QZ_U32 flags, void* p) {
    on_stream(hv, flags, p);
    auto* b = static_cast<const QZ_VENC_StreamBuffer_t*>(p);
    if (!(flags & QZ_VENC_EVENT_STREAM) || !b || b->eFrameType != E_QZ_VENC_FRAME_TYPE_HEADER) return;
    size_t headers = 0;
    {
        std::lock_guard<std::mutex> g(g_sink->mu);
        headers = size_t(std::count(g_sink->types.begin(), g_sink->types.end(), uint32_t(E_QZ_VENC_FRAME_TYPE_HEADER)));
    }
    if (headers == 2) {
        EXPECT_EQ(QZ_VENC_Stop(g_stop_at_second_header), QZ_OK);
    }
}

TEST_F(VencModel, AStopNeverLeavesAHeaderWithoutItsFrame) {
    const uint32_t W = 160, H = 96;
    Frames fr(W, H);
    QZ_VENC_OpenParams_t p = open_record(W, H, 2);
    ASSERT_EQ(QZ_VENC_Open(&p, &h), QZ_OK);
    g_stop_at_second_header = h;
    QZ_VENC_CallbackParams_t cb{0xFFFF, on_stream_stopping, 0};
    ASSERT_EQ(QZ_VENC_RegisterCallback(h, &cb), QZ_OK);
    ASSERT_EQ(QZ_VENC_Start(h), QZ_OK);
    for (int i = 0; i < 3; ++i) {
        fr.draw(i, i);
        QZ_VENC_InputFrame_t in = fr.input(i, uint16_t(i));
        ASSERT_EQ(QZ_VENC_PutFrame(h, &in), QZ_OK) << i;
        ASSERT_TRUE(sink.wait_frames(i + 1)) << "frame " << i << " never came";
    }
    std::lock_guard<std::mutex> g(sink.mu);
    EXPECT_EQ(sink.types, (std::vector<uint32_t>{E_QZ_VENC_FRAME_TYPE_HEADER, E_QZ_VENC_FRAME_TYPE_I,
                                                 E_QZ_VENC_FRAME_TYPE_P, E_QZ_VENC_FRAME_TYPE_HEADER,
                                                 E_QZ_VENC_FRAME_TYPE_I}));
}

// Frames the encoder cannot read as the opened size are refused before anything is read, and a
// refusal after accepted frames asks the client for an I frame; open refuses what it cannot make.
TEST_F(VencModel, RefusesFramesAndSizesItCannotTake) {
    const uint32_t W = 640, H = 480;
    Frames fr(W, H);
    open_and_start(W, H, 30);
    auto word = [](const char* s) {
        QZ_U32 v = 0;
        std::memcpy(&v, s, 4);
        return v;
    };
    QZ_VENC_InputFrame_t good = fr.input(0, 0);
    fr.draw(0, 0);
    QZ_VENC_InputFrame_t text{word("123"), word("789"), word("456"), 0, 3, 3, 0, 0, {0, 0}};
    QZ_VENC_InputFrame_t nowhere = good;
    nowhere.u32LumaPhyAddr = nowhere.u32ChromaPhyAddr = 0x200000;  // between the board's areas
    QZ_VENC_InputFrame_t bigger = good;  // 720 x 480 frames after a 640 x 480 open
    bigger.u32LumaSize = 720 * 480;
    bigger.u32ChromaSize = 720 * 480 / 2;
    QZ_VENC_InputFrame_t past_end = good;  // chroma running past the area's end
    past_end.u32ChromaPhyAddr = fr.area.phy + fr.area.size - W * H / 4;
    for (const auto& bad : {text, nowhere, bigger, past_end}) {
        QZ_VENC_InputFrame_t f = bad;
        EXPECT_EQ(QZ_VENC_PutFrame(h, &f), QZ_ERR_INVALID_PARAMETER);
    }
    EXPECT_EQ(QZ_VENC_PutFrame(h, nullptr), QZ_ERR_INVALID_PARAMETER);
    {
        std::lock_guard<std::mutex> g(sink.mu);
        EXPECT_EQ(sink.asks, 0) << "nothing accepted yet";
    }
    ASSERT_EQ(QZ_VENC_PutFrame(h, &good), QZ_OK);
    ASSERT_TRUE(sink.wait_frames(1));
    EXPECT_EQ(QZ_VENC_PutFrame(h, &text), QZ_ERR_INVALID_PARAMETER);
    ASSERT_EQ(QZ_VENC_Flush(h, 0), QZ_OK);
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard<std::mutex> g(sink.mu);
            if (sink.asks) break;
        }
        qzsim::sleep_ms(10);
    }
    {
        std::lock_guard<std::mutex> g(sink.mu);
        EXPECT_EQ(sink.asks, 1);
    }
    ASSERT_EQ(QZ_VENC_Stop(h), QZ_OK);

    struct Case {
        uint32_t w, h, rate, kbps;
    } opens[] = {{1922, 1080, 3000, 2000}, {1280, 721, 3000, 2000}, {1280, 720, 6001, 2000}, {1280, 720, 3000, 0},
                 {0, 720, 3000, 2000}};
    for (const auto& c : opens) {
        QZ_VENC_OpenParams_t p = open_record(c.w, c.h, 30, c.rate, c.kbps);
        QZ_HANDLE x = QZ_INVALID_HANDLE;
        QZ_VENC_Close(h);
        h = QZ_INVALID_HANDLE;
        EXPECT_EQ(QZ_VENC_Open(&p, &x), QZ_ERR_INVALID_PARAMETER) << c.w << "x" << c.h << " " << c.rate;
    }
    QZ_VENC_OpenParams_t p = open_record(1920, 1080, 30, 6000);
    ASSERT_EQ(QZ_VENC_Open(&p, &h), QZ_OK);
    QZ_VENC_AttrParams_t a{};
    ASSERT_EQ(QZ_VENC_GetAttr(h, &a), QZ_OK);
    EXPECT_EQ(std::memcmp(&a, &p.stAttr, sizeof a), 0) << "attributes read back";
    QZ_HANDLE again = QZ_INVALID_HANDLE;
    EXPECT_EQ(QZ_VENC_Open(&p, &again), QZ_ERR_BUSY);
}

// A playing programme captured from display 0 as the encoder flows wire it, each captured
// frame kept: the stream's pictures against the captured frames, in order.
struct Pipe {
    QZ_HANDLE venc = QZ_INVALID_HANDLE;
    QZ_U32 cap_id = 0;
    std::mutex mu;
    std::condition_variable cv;
    std::vector<std::vector<uint8_t>> captured;  // luma of each frame the encoder took
    std::string stream;
    int encoded = 0;
    size_t want = 0;
};
Pipe* g_pipe = nullptr;
void pipe_capture(QZ_HANDLE, QZ_U32 flags, void* p) {
    if (!(flags & QZ_CAP_EVENT_DATA) || !p) return;
    auto* info = static_cast<const QZ_CAP_FrameInfo_t*>(p);
    QZ_VENC_InputFrame_t f = _QZ_DEMO_VENC_FrameOfCapture(info->u32BufferAddr, info->u16BufferIndex);
    std::lock_guard<std::mutex> g(g_pipe->mu);
    auto* y = static_cast<const uint8_t*>(qzsim::phys_range_to_virt(f.u32LumaPhyAddr, f.u32LumaSize));
    if (g_pipe->captured.size() < g_pipe->want && y && QZ_VENC_PutFrame(g_pipe->venc, &f) == QZ_OK) {
        g_pipe->captured.emplace_back(y, y + f.u32LumaSize);
        return;
    }
    QZ_DEMO_CAP_ProcessDoneWithCapId(&g_pipe->cap_id, info->u16BufferIndex);
}
void pipe_stream(QZ_HANDLE, QZ_U32 flags, void* p) {
    if (!(flags & QZ_VENC_EVENT_STREAM) || !p) return;
    auto* b = static_cast<const QZ_VENC_StreamBuffer_t*>(p);
    std::lock_guard<std::mutex> g(g_pipe->mu);
    g_pipe->stream.append(static_cast<const char*>(b->pVirAddr), b->u32Size);
    if (b->eFrameType == E_QZ_VENC_FRAME_TYPE_HEADER) return;
    ++g_pipe->encoded;
    g_pipe->cv.notify_all();
    QZ_DEMO_CAP_ProcessDoneWithCapId(&g_pipe->cap_id, QZ_U16(b->u8BufferIndexLow | (b->u8BufferIndexHigh << 8)));
}

TEST(VencPipeline, PicturesOfAPlayingProgrammeDecodeCloseToTheCapturedFrames) {
    if (qztest::under_emulator()) GTEST_SKIP() << "720p encoding under the emulator is too slow to judge";
    qztest::TempDevice dev;
    Pipe pipe;
    pipe.want = 40;
    g_pipe = &pipe;
    qztest::capture_stdout();
    _u32TunerLockTimeoutMs = 5000;
    char s1[] = "DVBC", s2[] = "786000", s3[] = "64", s4[] = "6875";
    ASSERT_EQ(QZ_DEMO_SYNC_InstallTest(s1, s2, s3, s4, 0, 0, 0, 0, 0x353, 0x353, 11, 0x354, 2), 1u);
    QZ_VENC_InitParams_t vi{0};
    ASSERT_EQ(QZ_VENC_Init(&vi), QZ_OK);
    QZ_VENC_OpenParams_t op = open_record(1280, 720, 30);
    ASSERT_EQ(QZ_VENC_Open(&op, &pipe.venc), QZ_OK);
    QZ_VENC_CallbackParams_t vcb{QZ_VENC_EVENT_STREAM, pipe_stream, 0};
    ASSERT_EQ(QZ_VENC_RegisterCallback(pipe.venc, &vcb), QZ_OK);
    ASSERT_EQ(QZ_VENC_Start(pipe.venc), QZ_OK);
    _QZ_DEMO_VENC_SetParam(3000, 1280, 720);
    // The whole display, made 720p: the programme's top-left 1280 x 720 changes about once a
    // second, so 40 frames of it could hold a single change when the capture starts late.
    QZ_U16 source[5] = {0, 0, 0, 1920, 1080}, out[2] = {1280, 720}, rate = 3000, flag = 1;
    QZ_U32 format = 0;
    QZ_CAP_CallbackParams_t ccb{QZ_CAP_EVENT_DATA, pipe_capture, 0};
    ASSERT_EQ(QZ_DEMO_CAP_InstallEnv(&pipe.cap_id, source, out, &rate, &format, &flag, &ccb), 1u);
    {
        std::unique_lock<std::mutex> g(pipe.mu);
        EXPECT_TRUE(pipe.cv.wait_for(g, std::chrono::seconds(60), [&] { return pipe.encoded >= int(pipe.want); }));
    }
    QZ_U8 id = 0;
    QZ_DEMO_CAP_UninstallEnv(&id);
    QZ_VENC_Stop(pipe.venc);
    QZ_VENC_Close(pipe.venc);
    QZ_VENC_DeInit();
    QZ_DEMO_SYNC_UnInstallTest();
    qztest::captured_stdout();

    ASSERT_EQ(pipe.captured.size(), pipe.want);
    std::string path = dev.dir() + "/programme.h264";
    ASSERT_TRUE(qztest::write_file(path, pipe.stream));
    Decoded d = decode_file(path);
    EXPECT_EQ(d.codec, "h264");
    ASSERT_EQ(d.luma.size(), pipe.want);
    double worst = 99;
    int moving = 0;
    for (size_t i = 0; i < pipe.want; ++i) {
        worst = std::min(worst, psnr(d.luma[i], pipe.captured[i].data(), pipe.captured[i].size()));
        if (i && pipe.captured[i] != pipe.captured[i - 1]) ++moving;
    }
    EXPECT_GE(worst, 30.0);
    // The programme's picture, not a flat one: it has detail and it changes.
    auto [lo, hi] = std::minmax_element(pipe.captured.back().begin(), pipe.captured.back().end());
    EXPECT_GE(*hi - *lo, 100);
    EXPECT_GE(moving, 2);
}

// ---------------------------------------------------------------- flows and console

TEST(VencFlows, RecordsAndResolutionIndex) {
    struct Attr {
        uint32_t gop, w, h;
        uint16_t p_between_i;
        uint8_t i_only, large;
    } attrs[] = {{0, 1280, 720, 0, 1, 0}, {30, 1280, 720, 29, 0, 0}, {1, 1920, 1080, 0, 0, 1}};
    for (const auto& c : attrs) {
        QZ_VENC_AttrParams_t a = _QZ_DEMO_VENC_AttrRecord(3000, 0, 2000, c.gop, c.w, c.h);
        EXPECT_EQ(a.u16SizeofStructure, 56);
        EXPECT_EQ(a.u16PbetweenI, c.p_between_i) << c.gop;
        EXPECT_EQ(a.bIFrameOnly, c.i_only) << c.gop;
        EXPECT_EQ(a.bLargeSize, c.large) << c.w;
    }
    struct Size {
        uint32_t w, h, index;
        uint16_t fw, fh;
        bool supported;
    } sizes[] = {{1280, 720, 1, 1280, 720, true},
                 {1920, 1080, 0, 1920, 1080, true},
                 {640, 480, 2, 640, 480, true},
                 {800, 600, 2, 640, 480, false}};  // keeps the index the 640 x 480 open set
    for (const auto& c : sizes) {
        qztest::capture_stdout();
        _QZ_DEMO_VENC_SetParam(3000, c.w, c.h);
        std::string out = qztest::captured_stdout();
        EXPECT_EQ(out.find("Encoder size is not supported") == std::string::npos, c.supported) << c.w;
        EXPECT_EQ(_param.u32ResIndex, c.index) << c.w;
        QZ_VENC_InputFrame_t f = _QZ_DEMO_VENC_FrameOfCapture(0x1000, 7);
        EXPECT_EQ(f.u32LumaSize, uint32_t(c.fw) * c.fh) << c.w;
        EXPECT_EQ(f.u32ChromaSize, uint32_t(c.fw) * c.fh / 2) << c.w;
        EXPECT_EQ(f.u32ChromaPhyAddr, 0x1000u + c.fw * c.fh) << c.w;
        EXPECT_EQ(f.u16BufferIndex, 7);
    }
}

// The flows' road at each size the open takes: the display is captured at the encoder's size,
// every captured frame is encoded, and the stream file reads back at that size.
TEST(VencFlows, EverySupportedSizeEncodesTheCapture) {
    if (qztest::under_emulator()) GTEST_SKIP() << "1080p encoding under the emulator is too slow to judge";
    struct Size {
        QZ_U32 w, h;
    } sizes[] = {{640, 480}, {1280, 720}, {1920, 1080}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        qztest::TempDevice dev;
        _u16VencFramesDone = 0;
        qztest::capture_stdout();
        ASSERT_EQ(QZ_DEMO_VENC_Init(), 1u);
        ASSERT_EQ(QZ_DEMO_VENC_Open(0, 3000, 0, 2000, 30, c.w, c.h), 1u);
        ASSERT_EQ(QZ_DEMO_VENC_RegisterCallback(), 1u);
        ASSERT_EQ(QZ_DEMO_VENC_Start(), 1u);
        const bool encoded = qztest::wait_until([] { return _u16VencFramesDone >= 3; }, 60000);
        EXPECT_EQ(QZ_DEMO_VENC_Stop(), 1u);
        EXPECT_EQ(QZ_DEMO_VENC_UnRegisterCallback(), 1u);
        EXPECT_EQ(QZ_DEMO_VENC_Close(), 1u);
        EXPECT_EQ(QZ_DEMO_VENC_DeInit(), 1u);
        std::string out = qztest::captured_stdout();
        EXPECT_TRUE(encoded) << out.substr(0, 3000);
        auto v = qztest::verdicts(out);
        EXPECT_EQ(std::find(v.begin(), v.end(), "qz_demo_venc _QzCapCallback fail"), v.end())
            << "a captured frame the encoder refused";
        Decoded d = decode_file(dev.root("data/qz_demo_venc_stream.h264"));
        EXPECT_EQ(d.codec, "h264");
        EXPECT_EQ(d.width, int(c.w));
        EXPECT_EQ(d.height, int(c.h));
        EXPECT_EQ(d.luma.size(), qztest::count(out, "] dump I\n") + qztest::count(out, "] dump P/B\n"));
        EXPECT_GE(d.luma.size(), 3u);
    }
}

TEST(VencFlows, DumpCountsMillionsAndTheRest) {
    qztest::TempDevice dev;
    std::vector<char> chunk(100000, 'x');
    qztest::capture_stdout();
    for (int i = 0; i < 25; ++i) ASSERT_EQ(_QZ_DEMO_VENC_DumpFile(chunk.data(), QZ_U32(chunk.size())), 1u);
    EXPECT_EQ(_QZ_DEMO_VENC_DumpFile(nullptr, 10), 0u);
    _QZ_DEMO_VENC_CloseDumpFile();
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("dump file=[2d500000d]"), std::string::npos) << out.substr(out.size() - 200);
    EXPECT_NE(out.find("ERROR!!!! Va null!"), std::string::npos);
    EXPECT_EQ(qztest::read_file(dev.root("data/qz_demo_venc_stream.h264")).size(), 2500000u);
}

// The chained test runs up to the put of the text words, which the encoder refuses.
TEST(VencFlows, ChainedTestStopsAtTheBogusPut) {
    qztest::TempDevice dev;
    qztest::capture_stdout();
    EXPECT_EQ(VENC_Test_main(), 0);
    qzsim::sleep_ms(300);
    QZ_DEMO_VENC_Stop();
    QZ_DEMO_VENC_UnRegisterCallback();
    QZ_DEMO_VENC_Close();
    QZ_DEMO_VENC_DeInit();
    std::string out = qztest::captured_stdout();
    auto v = qztest::verdicts(out);
    auto has = [&](const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); };
    for (const char* fn : {"QZ_DEMO_VENC_Init", "QZ_DEMO_VENC_Open", "QZ_DEMO_VENC_Start", "QZ_DEMO_VENC_GetHeaderInfo",
                           "QZ_DEMO_VENC_Flush"})
        EXPECT_TRUE(has(std::string("qz_demo_venc ") + fn + " pass")) << fn;
    EXPECT_TRUE(has("qz_demo_venc QZ_DEMO_VENC_PutFrame fail"));
    EXPECT_TRUE(has("qz_demo_venc VENC_Test_main fail"));
    EXPECT_NE(out.find("stopped at step 12"), std::string::npos);
    EXPECT_NE(out.find("VENC capability:"), std::string::npos);
}

// The console's single slot: counted opens and closes, slots other than 0 refused before any
// call, a close of an empty slot.
TEST(VencConsole, SlotAndCountedClose) {
    qztest::TempDevice dev;
    QZ_DEMO_SCRIPT_VENC_VariableInit();
    qztest::capture_stdout();
    ASSERT_EQ(QZ_DEMO_SCRIPT_VENC_Init(), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_VENC_Open(1, 0, 3000, 0, 2000, 30, 1280, 720), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_VENC_Start(1, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_VENC_Close(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 0u) << "empty slot";
    EXPECT_EQ(QZ_DEMO_SCRIPT_VENC_Open(0, 0, 3000, 0, 0, 30, 1280, 720), 0u) << "bit rate 0: no stand-in handle";
    EXPECT_EQ(_hVENCOpen, QZ_INVALID_HANDLE);
    ASSERT_EQ(QZ_DEMO_SCRIPT_VENC_Open(0, 0, 3000, 0, 2000, 30, 1280, 720), 1u);
    QZ_HANDLE first = _hVENCOpen;
    ASSERT_EQ(QZ_DEMO_SCRIPT_VENC_Open(0, 0, 3000, 0, 2000, 30, 1280, 720), 1u);
    EXPECT_EQ(_hVENCOpen, first);
    EXPECT_EQ(_hVENCOpenCnt, 2u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_VENC_PutFrame(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 0u) << "the dummy frame";
    EXPECT_EQ(QZ_DEMO_SCRIPT_VENC_GetHeaderInfo(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_VENC_Close(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 1u);
    EXPECT_EQ(_hVENCOpen, first) << "the first close only counts down";
    EXPECT_EQ(QZ_DEMO_SCRIPT_VENC_Close(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 1u);
    EXPECT_EQ(_hVENCOpen, QZ_INVALID_HANDLE);
    EXPECT_EQ(QZ_DEMO_SCRIPT_VENC_DeInit(), 1u);
    qztest::captured_stdout();
}

bool slowed() { return qztest::under_sanitizer() || qztest::under_emulator(); }

// With nothing coming back the task puts the last input about twice a second; with the
// stream callback registered, capture buffers go back and the capture keeps its rate.
TEST(VencConsole, RePutTaskAndCaptureRate) {
    if (qztest::under_emulator()) GTEST_SKIP() << "720p encoding under the emulator is too slow to judge";
    struct Case {
        bool callback;
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        qztest::TempDevice dev;
        QZ_DEMO_SCRIPT_VENC_VariableInit();
        qztest::capture_stdout();
        ASSERT_EQ(QZ_DEMO_SCRIPT_VENC_Init(), 1u);
        ASSERT_EQ(QZ_DEMO_SCRIPT_VENC_Open(0, 0, 3000, 0, 2000, 30, 1280, 720), 1u);
        if (c.callback) {
            ASSERT_EQ(QZ_DEMO_SCRIPT_VENC_RegisterCallback(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 3), 1u);
        }
        ASSERT_EQ(QZ_DEMO_SCRIPT_VENC_Start(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 1u);
        qzsim::sleep_ms(c.callback ? 3000 : 1700);
        EXPECT_EQ(QZ_DEMO_SCRIPT_VENC_Stop(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 1u);
        EXPECT_EQ(QZ_DEMO_SCRIPT_VENC_Close(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 1u);
        EXPECT_EQ(QZ_DEMO_SCRIPT_VENC_DeInit(), 1u);
        _QZ_DEMO_VENC_CloseDumpFile();
        std::string out = qztest::captured_stdout();
        size_t reputs = qztest::count(out, "demo_task  PutFrame!");
        size_t captured = qztest::count(out, "_QZ_DEMO_SCRIPT_CapCallback") / 2;  // two lines name it per frame
        if (!c.callback) {
            // No stream callback: the task is what keeps putting, about twice a second over
            // the 1.7 s and the 2 s the stop's capture wind-down takes.
            EXPECT_GE(reputs, 4u);
            EXPECT_LE(reputs, 9u);
        } else {
            // The capture has five buffers at this size: more frames than that means buffers
            // came back. At full speed, about 90 frames in the 3 s.
            EXPECT_GT(captured, 5u) << out.substr(0, 3000);
            if (!slowed()) {
                EXPECT_GE(captured, 45u);
            }
            EXPECT_EQ(out.find("head info error"), std::string::npos);
            Decoded d = decode_file(dev.root("data/qz_demo_venc_stream.h264"));
            EXPECT_EQ(d.codec, "h264");
            EXPECT_EQ(d.width, 1280);
            EXPECT_EQ(d.height, 720);
            EXPECT_EQ(d.luma.size(), qztest::count(out, "] dump I\n") + qztest::count(out, "] dump P/B\n"));
        }
    }
}

// From the prompt of demo_qz: the encoder flows, and the console commands with their re-put
// task, over the capture of the display for 3 s; the file below the device's root/ reads back
// as 1280 x 720 H.264 with a picture for each frame dumped and an IDR frame every 30 frames.
TEST(VencConsole, EncoderRoadsFromAScript) {
    if (qztest::under_emulator()) GTEST_SKIP() << "runs demo_qz, a target program";
    struct Case {
        const char* name;
        const char* script;
        std::vector<std::string> passes;
    } cases[] = {
        {"flows",
         "QZ_VENC_Init\nQZ_VENC_Open 0 3000 0 2000 30 1280 720\nQZ_VENC_RegisterCallback\nQZ_VENC_Start\nSleep 3\n"
         "QZ_VENC_Stop\nQZ_VENC_UnRegisterCallback\nQZ_VENC_Close\nQZ_VENC_DeInit\n",
         {"QZ_DEMO_VENC_Open", "QZ_DEMO_VENC_Start", "QZ_DEMO_VENC_Stop", "QZ_DEMO_VENC_Close"}},
        {"console",
         "QZ_DEMO_SCRIPT_VENC_SetDemoDebugLevel 4\nQZ_DEMO_SCRIPT_VENC_Init\n"
         "QZ_DEMO_SCRIPT_VENC_Open 0 0 3000 0 2000 30 1280 720\nQZ_DEMO_SCRIPT_VENC_RegisterCallback 0 0 3\n"
         "QZ_DEMO_SCRIPT_VENC_Start 0 0\nSleep 3\nQZ_DEMO_SCRIPT_VENC_Stop 0 0\n"
         "QZ_DEMO_SCRIPT_VENC_UnRegisterCallback 0 0 3\nQZ_DEMO_SCRIPT_VENC_Close 0 0\nQZ_DEMO_SCRIPT_VENC_DeInit\n",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qztest::TempDevice dev;
        auto r = qztest::run_console(dev, c.script, 60000);
        EXPECT_TRUE(r.exited_ok()) << r.err;
        auto v = qztest::verdicts(r.out);
        for (const auto& fn : c.passes)
            EXPECT_NE(std::find(v.begin(), v.end(), "qz_demo_venc " + fn + " pass"), v.end()) << fn;
        if (c.passes.empty()) {
            for (const char* fn : {"QZ_DEMO_SCRIPT_VENC_Open", "QZ_DEMO_SCRIPT_VENC_Start", "QZ_DEMO_SCRIPT_VENC_Stop",
                                   "QZ_DEMO_SCRIPT_VENC_Close"})
                EXPECT_NE(r.out.find(std::string("[QZ DEMO PASS]: ") + fn), std::string::npos) << fn;
            EXPECT_EQ(r.out.find("QZ DEMO ERR"), std::string::npos);
        }
        Decoded d = decode_file(dev.root("data/qz_demo_venc_stream.h264"));
        EXPECT_EQ(d.codec, "h264");
        EXPECT_EQ(d.width, 1280);
        EXPECT_EQ(d.height, 720);
        size_t dumped = qztest::count(r.out, "] dump I\n") + qztest::count(r.out, "] dump P/B\n");
        EXPECT_GE(dumped, slowed() ? 6u : 30u);  // the sanitizers slow the capture's conversion down
        EXPECT_EQ(d.luma.size(), dumped);
        size_t wrong_keys = 0;
        for (size_t i = 0; i < d.key.size(); ++i) wrong_keys += d.key[i] != (i % 30 == 0);
        EXPECT_EQ(wrong_keys, 0u);
        EXPECT_EQ(qztest::count(r.out, "dump header\n"), (dumped + 29) / 30);
        EXPECT_EQ(r.out.find("head info error"), std::string::npos);
    }
}

}  // namespace
