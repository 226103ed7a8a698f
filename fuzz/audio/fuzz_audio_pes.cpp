// The first byte picks the codec the decoder is started with; the rest is cut into PES
// packets at the lengths their own headers claim (or sent whole), as a filter would deliver.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "av_feed.h"
#include "qz_audio.h"
#include "qz_video.h"

namespace {
const uint8_t kCodecs[] = {E_QZ_AUDIO_CODEC_MPEG, E_QZ_AUDIO_CODEC_AC3,     E_QZ_AUDIO_CODEC_EAC3,
                           E_QZ_AUDIO_CODEC_AAC,  E_QZ_AUDIO_CODEC_MP3,     E_QZ_AUDIO_CODEC_LPCM,
                           E_QZ_AUDIO_CODEC_AD_MPEG, E_QZ_AUDIO_CODEC_AD_AC3, E_QZ_AUDIO_CODEC_AD_AAC};

// One decoder for the whole run: bringing the model up and opening a decoder (its PCM ring)
// costs milliseconds, while a start and a stop give each input a fresh libavcodec decoder.
QZ_HANDLE decoder() {
    static QZ_HANDLE h = [] {
        QZ_AUDIO_InitParams_t init{8, {0, 0, 0}};
        QZ_AUDIO_Init(&init);
        QZ_AUDIO_OpenParams_t open{};
        open.u16Size = sizeof open;
        QZ_HANDLE d = QZ_INVALID_HANDLE;
        if (QZ_AUDIO_Open(&open, &d) != QZ_OK) __builtin_trap();
        return d;
    }();
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    QZ_HANDLE h = decoder();
    QZ_AUDIO_Start(h, kCodecs[data[0] % sizeof kCodecs]);
    const uint8_t* p = data + 1;
    size_t n = size - 1;
    while (n > 0) {
        size_t len = n;
        if (n >= 6 && p[0] == 0 && p[1] == 0 && p[2] == 1) {
            size_t claimed = 6 + ((size_t(p[4]) << 8) | p[5]);
            if (claimed > 6 && claimed < n) len = claimed;
        }
        std::vector<uint8_t> pes(p, p + len);  // a copy of exactly its length, as delivered
        qzsim::av::deliver_pes(QZ_VIDEO_LIVE_PATH_0, qzsim::av::Kind::Audio, pes.data(), pes.size());
        p += len;
        n -= len;
    }
    QZ_U32 frames = 0;
    QZ_AUDIO_GetAttr(h, E_QZ_AUDIO_ATTR_FRAME_COUNT, &frames);
    QZ_AUDIO_Stop(h);
    return 0;
}
