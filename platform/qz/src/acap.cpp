// Audio capture model: one capture, fed by the decoded sound of the source set with
// attribute 0. Reads deliver 48 kHz 16-bit stereo paced by the capture clock (board.json
// acap.realtime; false lets a source with nothing behind it deliver silence at once).
#include "qz_acap.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <vector>

#include "audio_pcm.h"
#include "av_model.h"
#include "qz_audio.h"

namespace {

using qzmodel::hx;
// How long a read waits for a running decoder's sound before it gives silence.
constexpr uint32_t kSourceWaitMs = 1000;

struct Capture {
    uint32_t device = 0;
    uint32_t source = E_QZ_ACAP_SOURCE_MAIN_MIX;
    bool started = false;
    uint64_t start_us = 0;
    uint64_t produced = 0;  // frames delivered since the start
    // Per ring read position; reset when the decoder behind the source changes.
    std::weak_ptr<qzsim::pcm::Ring> main_ring, ad_ring;
    uint64_t main_cursor = 0, ad_cursor = 0;
    std::mutex mu;  // serialises reads; the clock wait is on `cv`
    std::condition_variable cv;
};

struct State : qzmodel::AvModel<Capture> {
    State() : AvModel(qzsim::Module::ACAP, 1) {}
};

State& st() {
    static State* s = new State;  // immortal: model threads may outlive main
    return *s;
}

// The decoder sound behind a source, or null.
std::shared_ptr<qzsim::pcm::Ring> source_ring(uint32_t source) {
    switch (source) {
    case E_QZ_ACAP_SOURCE_MAIN_MIX:
        for (uint32_t player : {E_QZ_AUDIO_PLAYER_MAIN, E_QZ_AUDIO_PLAYER_HDMI, E_QZ_AUDIO_PLAYER_ATV,
                                E_QZ_AUDIO_PLAYER_KARAOKE})
            if (auto r = qzsim::pcm::ring_of(0, player)) return r;
        return nullptr;
    case E_QZ_ACAP_SOURCE_AD: return qzsim::pcm::ring_of(0, E_QZ_AUDIO_PLAYER_AD);
    case E_QZ_ACAP_SOURCE_SUB: return qzsim::pcm::ring_of(1, E_QZ_AUDIO_PLAYER_MAIN);
    default: return nullptr;
    }
}

// Reads `frames` frames of a ring into out (silence where it has none), keeping the cursor.
void take(const std::shared_ptr<qzsim::pcm::Ring>& ring, std::weak_ptr<qzsim::pcm::Ring>* seen, uint64_t* cursor,
          int16_t* out, size_t frames, uint32_t wait_ms) {
    std::memset(out, 0, frames * 4);
    if (!ring) return;
    if (seen->lock() != ring) {
        *seen = ring;
        *cursor = ring->position();  // a capture hears from now on
    }
    ring->read(cursor, out, frames, wait_ms);
}

int16_t clamp16(int32_t v) { return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

}  // namespace

extern "C" {

QZ_RESULT QZ_ACAP_Init(const QZ_ACAP_InitParams_t* pstInit) {
    return st().init(__func__, pstInit, sizeof(QZ_ACAP_InitParams_t));
}

QZ_RESULT QZ_ACAP_DeInit(void) {
    return st().deinit(__func__, [] {
        if (auto c = st().table.at(0)) {
            std::lock_guard<std::mutex> g(c->mu);
            c->started = false;
            c->cv.notify_all();
        }
        st().table.clear();
    });
}

QZ_RESULT QZ_ACAP_Open(const QZ_ACAP_OpenParams_t* pstOpen, QZ_HANDLE* phAcap) {
    bool valid = pstOpen && pstOpen->u16Size == sizeof(QZ_ACAP_OpenParams_t);
    return st().open(__func__, qzsim::fmt("{size %u, value %u}", pstOpen ? pstOpen->u16Size : 0, pstOpen ? pstOpen->u32Value : 0),
                     valid, 0, std::make_shared<Capture>(), phAcap);
}

QZ_RESULT QZ_ACAP_Close(QZ_HANDLE hAcap) {
    return st().close(__func__, hAcap, [](const std::shared_ptr<Capture>& c, uint32_t) {
        std::lock_guard<std::mutex> g(c->mu);
        c->started = false;
        c->cv.notify_all();
    });
}

QZ_RESULT QZ_ACAP_SetAttr(QZ_HANDLE hAcap, QZ_U32 eAttr, const void* pAttr) {
    QZ_RESULT r = QZ_OK;
    const auto* a = static_cast<const QZ_ACAP_SourceAttr_t*>(pAttr);
    if (auto c = st().lookup(hAcap, &r)) {
        if (eAttr != QZ_ACAP_ATTR_SOURCE) r = QZ_ERR_NOT_SUPPORT;
        else if (!a || a->u16Size != sizeof(QZ_ACAP_SourceAttr_t) || a->eAudioDeviceType >= E_QZ_ACAP_DEVICE_NUM ||
                 a->eAudioCaptureSourceType >= E_QZ_ACAP_SOURCE_NUM)
            r = QZ_ERR_INVALID_PARAMETER;
        else {
            std::lock_guard<std::mutex> g(c->mu);
            c->device = a->eAudioDeviceType;
            c->source = a->eAudioCaptureSourceType;
            c->main_ring.reset();
        }
    }
    return st().traced(__func__, qzsim::fmt("%s, %u, {device %u, source %u}", hx(hAcap).c_str(), eAttr,
                                            a ? a->eAudioDeviceType : 0, a ? a->eAudioCaptureSourceType : 0),
                       r);
}

QZ_RESULT QZ_ACAP_Start(QZ_HANDLE hAcap) {
    QZ_RESULT r = QZ_OK;
    if (auto c = st().lookup(hAcap, &r)) {
        std::lock_guard<std::mutex> g(c->mu);
        c->started = true;
        c->start_us = qzsim::now_us();
        c->produced = 0;
        c->main_ring.reset();
        c->ad_ring.reset();
    }
    return st().traced(__func__, hx(hAcap), r);
}

QZ_RESULT QZ_ACAP_Stop(QZ_HANDLE hAcap) {
    QZ_RESULT r = QZ_OK;
    if (auto c = st().lookup(hAcap, &r)) {
        {
            std::lock_guard<std::mutex> g(c->mu);  // a running read finishes first
            c->started = false;
        }
        c->cv.notify_all();
    }
    return st().traced(__func__, hx(hAcap), r);
}

QZ_RESULT QZ_ACAP_Read(QZ_HANDLE hAcap, void* pBuffer, QZ_U32 u32Size) {
    QZ_RESULT r = QZ_OK;
    auto c = st().lookup(hAcap, &r);
    if (c) {
        if (!pBuffer || u32Size == 0 || u32Size % 4) {
            r = QZ_ERR_INVALID_PARAMETER;
        } else {
            std::unique_lock<std::mutex> g(c->mu);
            size_t frames = u32Size / 4;
            if (!c->started) {
                r = QZ_ERR_FAILED;  // refused when not started
            } else {
                auto main = source_ring(c->source);
                bool realtime = qzsim::board_value<bool>("/acap/realtime");
                if (realtime || main) {
                    // The capture clock: the data of a read exists only once its time has passed.
                    uint64_t due = c->start_us + (c->produced + frames) * 1000000ull / qzsim::pcm::kRate;
                    auto until = std::chrono::steady_clock::now() +
                                 std::chrono::microseconds(due > qzsim::now_us() ? due - qzsim::now_us() : 0);
                    if (realtime) c->cv.wait_until(g, until, [&] { return !c->started; });
                }
                if (!c->started) {
                    r = QZ_ERR_FAILED;
                } else {
                    auto* out = static_cast<int16_t*>(pBuffer);
                    take(main, &c->main_ring, &c->main_cursor, out, frames, main ? kSourceWaitMs : 0);
                    auto levels = qzsim::pcm::mix_levels();
                    if (c->source == E_QZ_ACAP_SOURCE_MAIN_MIX && qzsim::pcm::ad_mix_enabled()) {
                        std::vector<int16_t> ad(frames * 2);
                        take(source_ring(E_QZ_ACAP_SOURCE_AD), &c->ad_ring, &c->ad_cursor, ad.data(), frames,
                             kSourceWaitMs);
                        uint32_t adv = levels.ad_mute ? 0 : levels.ad_volume;
                        for (size_t i = 0; i < frames * 2; ++i)
                            out[i] = clamp16(out[i] + static_cast<int32_t>(ad[i]) * static_cast<int32_t>(adv) / 100);
                    }
                    uint32_t dev = c->device < 2 ? c->device : 0;
                    int32_t vol = levels.capture_mute[dev] ? 0 : static_cast<int32_t>(levels.capture_volume[dev]);
                    if (vol != 100)
                        for (size_t i = 0; i < frames * 2; ++i) out[i] = clamp16(out[i] * vol / 100);
                    c->produced += frames;
                }
            }
        }
    }
    return st().traced(__func__, qzsim::fmt("%s, %u", hx(hAcap).c_str(), u32Size), r);
}

}  // extern "C"
