// Capture and encoding of 1280 x 720 at 30 frames a second from a playing programme, wired as
// the encoder flows wire it (the capture environment on display 0, each captured frame put into
// the encoder, each encoded frame's buffer handed back): frames encoded a second against the
// capture rate and the board's limit, and the time from PutFrame to the stream callback
// against the frame period. The capture takes the whole display (the programme's moving
// picture scaled down), and the bench counts the captured frames equal to the one before, so
// that the figures describe a changing picture. Goal: at least 95% of the frames encoded.
// Runs on a copy of the build's default simulated device (or of $QZ_SIM) in a private
// temporary folder; buffers go back to the capture only while it is installed. Run by hand:
// bench_venc [seconds].
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "../bench_tmp.h"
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
// Captured frames go into the encoder while `g_accept`; the encoder's buffers go back to the
// capture while `g_hand_back` (the capture is installed). Frames put and not yet handed back.
std::atomic<bool> g_accept{true}, g_hand_back{true};
std::atomic<int> g_outstanding{0};
// Captured frames equal to the one before (a sparse hash of the frame's bytes).
std::atomic<int> g_same{0};
uint64_t g_last_hash = 0;
// The last captured frames that differ from the one before, copied, for the encoder's limit.
constexpr size_t kKept = 6;
std::mutex g_kept_mu;
std::vector<std::vector<uint8_t>> g_kept;
size_t g_kept_next = 0;

void keep(const QZ_CAP_FrameInfo_t& info) {
    const auto* p = static_cast<const uint8_t*>(qzsim::phys_range_to_virt(info.u32BufferAddr, info.u32FrameSize));
    if (!p) return;
    std::lock_guard<std::mutex> g(g_kept_mu);
    if (g_kept.size() < kKept) g_kept.emplace_back(p, p + info.u32FrameSize);
    else g_kept[g_kept_next++ % kKept].assign(p, p + info.u32FrameSize);
}

uint64_t frame_hash(const QZ_CAP_FrameInfo_t& info) {
    const auto* p = static_cast<const uint8_t*>(qzsim::phys_range_to_virt(info.u32BufferAddr, info.u32FrameSize));
    if (!p) return 0;
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < info.u32FrameSize; i += 61) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

void hand_back(QZ_U16 index) {
    if (g_hand_back) QZ_DEMO_CAP_ProcessDoneWithCapId(&g_cap_id, index);
}

void on_capture(QZ_HANDLE, QZ_U32 flags, void* p) {
    if (!(flags & QZ_CAP_EVENT_DATA) || !p) return;
    auto* info = static_cast<const QZ_CAP_FrameInfo_t*>(p);
    if (g_counting) {
        ++g_captured;
        const uint64_t h = frame_hash(*info);
        if (h == g_last_hash) ++g_same;
        else keep(*info);
        g_last_hash = h;
    }
    if (!g_accept) {
        hand_back(info->u16BufferIndex);
        return;
    }
    QZ_VENC_InputFrame_t f = _QZ_DEMO_VENC_FrameOfCapture(info->u32BufferAddr, info->u16BufferIndex);
    {
        std::lock_guard<std::mutex> g(g_mu);
        g_put_at[info->u16BufferIndex % 64] = Clock::now();
    }
    ++g_outstanding;
    if (QZ_VENC_PutFrame(g_venc, &f) != QZ_OK) {
        --g_outstanding;
        if (g_counting) ++g_refused;
        hand_back(info->u16BufferIndex);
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
    if (g_hand_back) {
        --g_outstanding;
        hand_back(index);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const QZ_U16 W = 1280, H = 720, RATE = 3000;
    bench::TempDir tmp;
    if (!tmp || tmp.device().empty()) return 1;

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
    QZ_U16 source[5] = {0, 0, 0, 1920, 1080}, out[2] = {W, H}, rate = RATE, flag = 1;  // the whole display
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
    // The capture's frames stop going in; what the encoder holds comes back before the capture
    // goes.
    g_accept = false;
    QZ_VENC_Flush(g_venc, 0);
    for (int k = 0; k < 500 && g_outstanding > 0; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    g_hand_back = false;
    QZ_U8 id = 0;
    QZ_DEMO_CAP_UninstallEnv(&id);

    // The encoder's own limit: the last distinct frames the capture gave, laid into its memory
    // area (free now) one after the other and put in turn as fast as the queue takes them, for
    // 3 s.
    qzsim::MemArea area;
    qzsim::mem_area("E_MMAP_ID_DIP_10M_1", &area);
    std::vector<QZ_VENC_InputFrame_t> again;
    {
        std::lock_guard<std::mutex> g(g_kept_mu);
        for (size_t k = 0; k < g_kept.size(); ++k) {
            const size_t size = g_kept[k].size();
            const QZ_U32 at = area.phy + QZ_U32(k * size);
            void* dst = (k + 1) * size <= area.size ? qzsim::phys_range_to_virt(at, size) : nullptr;
            if (!dst) break;
            std::memcpy(dst, g_kept[k].data(), size);
            again.push_back(_QZ_DEMO_VENC_FrameOfCapture(at, QZ_U16(k)));
        }
    }
    if (again.size() < 2) {
        std::fprintf(stderr, "bench_venc: fewer than two distinct frames were captured\n");
        return 1;
    }
    int before = g_encoded, bytes = g_bytes;
    g_counting = true;
    auto t1 = Clock::now();
    for (size_t k = 0; Clock::now() - t1 < std::chrono::seconds(3);)
        if (QZ_VENC_PutFrame(g_venc, &again[k % again.size()]) == QZ_OK) ++k;
        else std::this_thread::sleep_for(std::chrono::microseconds(200));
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
    std::printf("encoder limit: %.1f frames/s of %ux%u put back to back (%zu distinct captured frames in turn)\n",
                max_rate, W, H, again.size());
    std::printf("captured %d frames (%.1f/s) of the whole display, %d of them (%.1f%%) equal to the one before; put "
                "and refused %d, encoded %d (%.1f/s), %.0f kbit/s out\n",
                captured, captured / took, int(g_same), captured ? 100.0 * g_same / captured : 0.0, int(g_refused),
                encoded, encoded / took, bytes * 8.0 / took / 1000.0);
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
