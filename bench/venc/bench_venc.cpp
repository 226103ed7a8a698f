// Capture and encoding of 1280 x 720 at 30 frames a second from a playing programme, wired as
// the encoder flows wire it (the capture environment on display 0, each captured frame put into
// the encoder, each encoded frame's buffer handed back): frames encoded a second against the
// capture rate and the board's limit, and the time from PutFrame to the stream callback
// against the frame period. Goal: at least 95% of the frames encoded.
// Uses the build's default simulated device (or $QZ_SIM). Run by hand: bench_venc [seconds].
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "dtv/qz_demo_tuner.h"
#include "playback/qz_demo_sync.h"
#include "qz_cap.h"
#include "qz_venc.h"
#include "qzsim/qzsim.h"
#include "video/qz_demo_cap.h"
#include "video/qz_demo_venc.h"

namespace {

using Clock = std::chrono::steady_clock;

QZ_HANDLE g_venc = QZ_INVALID_HANDLE;
QZ_U32 g_cap_id = 0;
std::mutex g_mu;
Clock::time_point g_put_at[64];
std::vector<double> g_latency_ms;
std::atomic<int> g_captured{0}, g_refused{0}, g_encoded{0}, g_bytes{0};
std::atomic<bool> g_counting{false};

void on_capture(QZ_HANDLE, QZ_U32 flags, void* p) {
    if (!(flags & QZ_CAP_EVENT_DATA) || !p) return;
    auto* info = static_cast<const QZ_CAP_FrameInfo_t*>(p);
    QZ_VENC_InputFrame_t f = _QZ_DEMO_VENC_FrameOfCapture(info->u32BufferAddr, info->u16BufferIndex);
    {
        std::lock_guard<std::mutex> g(g_mu);
        g_put_at[info->u16BufferIndex % 64] = Clock::now();
    }
    if (g_counting) ++g_captured;
    if (QZ_VENC_PutFrame(g_venc, &f) != QZ_OK) {
        if (g_counting) ++g_refused;
        QZ_DEMO_CAP_ProcessDoneWithCapId(&g_cap_id, info->u16BufferIndex);
    }
}

void on_stream(QZ_HANDLE, QZ_U32 flags, void* p) {
    if (!(flags & QZ_VENC_EVENT_STREAM) || !p) return;
    auto* b = static_cast<const QZ_VENC_StreamBuffer_t*>(p);
    if (b->eFrameType == E_QZ_VENC_FRAME_TYPE_HEADER) return;
    uint16_t index = uint16_t(b->u8BufferIndexLow | (b->u8BufferIndexHigh << 8));
    if (g_counting) {
        std::lock_guard<std::mutex> g(g_mu);
        g_latency_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - g_put_at[index % 64]).count());
        ++g_encoded;
        g_bytes += int(b->u32Size);
    }
    QZ_DEMO_CAP_ProcessDoneWithCapId(&g_cap_id, index);
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const QZ_U16 W = 1280, H = 720, RATE = 3000;

    _u32TunerLockTimeoutMs = 5000;
    char s1[] = "DVBC", s2[] = "786000", s3[] = "64", s4[] = "6875";
    if (QZ_DEMO_SYNC_InstallTest(s1, s2, s3, s4, 0, 0, 0, 0, 0x353, 0x353, 11, 0x354, 2) != 1) {
        std::fprintf(stderr, "bench_venc: the programme did not come up\n");
        return 1;
    }
    QZ_VENC_InitParams_t vi{0};
    QZ_VENC_OpenParams_t op{};
    op.u16SizeofStructure = sizeof op;
    op.stAttr = _QZ_DEMO_VENC_AttrRecord(RATE, 0, 2000, 30, W, H);
    op.u32Reserved = 1;
    QZ_VENC_CallbackParams_t vcb{QZ_VENC_EVENT_STREAM, on_stream, 0};
    if (QZ_VENC_Init(&vi) != QZ_OK || QZ_VENC_Open(&op, &g_venc) != QZ_OK || QZ_VENC_RegisterCallback(g_venc, &vcb) != QZ_OK ||
        QZ_VENC_Start(g_venc) != QZ_OK) {
        std::fprintf(stderr, "bench_venc: the encoder did not start\n");
        return 1;
    }
    _QZ_DEMO_VENC_SetParam(RATE, W, H);
    QZ_U16 source[5] = {0, 0, 0, W, H}, out[2] = {W, H}, rate = RATE, flag = 1;
    QZ_U32 format = 0;
    QZ_CAP_CallbackParams_t ccb{QZ_CAP_EVENT_DATA, on_capture, 0};
    if (QZ_DEMO_CAP_InstallEnv(&g_cap_id, source, out, &rate, &format, &flag, &ccb) != 1) {
        std::fprintf(stderr, "bench_venc: the capture did not start\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));  // past the first frames and the codec's warm-up
    g_counting = true;
    auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    g_counting = false;
    double took = std::chrono::duration<double>(Clock::now() - t0).count();
    QZ_U8 id = 0;
    QZ_DEMO_CAP_UninstallEnv(&id);

    // The encoder's own limit: one frame of the capture area put again as fast as the queue
    // takes it, for 3 s.
    qzsim::MemArea area;
    qzsim::mem_area("E_MMAP_ID_DIP_10M_1", &area);
    QZ_VENC_InputFrame_t again = _QZ_DEMO_VENC_FrameOfCapture(area.phy, 0);
    int before = g_encoded, bytes = g_bytes;
    g_counting = true;
    auto t1 = Clock::now();
    while (Clock::now() - t1 < std::chrono::seconds(3))
        if (QZ_VENC_PutFrame(g_venc, &again) != QZ_OK) std::this_thread::sleep_for(std::chrono::microseconds(200));
    QZ_VENC_Flush(g_venc, 0);
    g_counting = false;
    double limit_s = std::chrono::duration<double>(Clock::now() - t1).count();
    double max_rate = (g_encoded - before) / limit_s;
    QZ_VENC_Stop(g_venc);
    QZ_VENC_Close(g_venc);
    QZ_VENC_DeInit();
    QZ_DEMO_SYNC_UnInstallTest();

    std::vector<double> lat;
    {
        std::lock_guard<std::mutex> g(g_mu);
        lat.assign(g_latency_ms.begin(), g_latency_ms.begin() + std::min<size_t>(g_latency_ms.size(), size_t(before)));
    }
    std::sort(lat.begin(), lat.end());
    double mean = 0;
    for (double v : lat) mean += v;
    mean = lat.empty() ? 0 : mean / lat.size();
    double period_ms = 100000.0 / RATE;
    int captured = g_captured, encoded = before;
    double limit = 6000 / 100.0;  // the board's cap.max_rate_x100 default
    std::printf("capture and encoding of %ux%u at %.0f frames/s for %.1f s (board capture limit %.0f frames/s)\n", W,
                H, RATE / 100.0, took, limit);
    std::printf("encoder limit: %.1f frames/s of %ux%u put back to back\n", max_rate, W, H);
    std::printf("captured %d frames (%.1f/s), put and refused %d, encoded %d (%.1f/s), %.0f kbit/s out\n", captured,
                captured / took, int(g_refused), encoded, encoded / took, bytes * 8.0 / took / 1000.0);
    if (!lat.empty())
        std::printf("PutFrame to stream callback: mean %.1f ms, median %.1f ms, 95th %.1f ms, max %.1f ms; frame period "
                    "%.1f ms\n",
                    mean, lat[lat.size() / 2], lat[lat.size() * 95 / 100], lat.back(), period_ms);
    double share = captured ? 100.0 * encoded / captured : 0;
    double of_rate = 100.0 * encoded / (took * RATE / 100.0);
    std::printf("encoded %.1f%% of the captured frames, %.1f%% of the %.0f frames the rate asks for; goal 95%%: %s\n",
                share, of_rate, took * RATE / 100.0, share >= 95 && of_rate >= 95 ? "met" : "missed");
    return 0;
}
