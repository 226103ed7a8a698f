// Arbitrary bytes as a started decoder's PES (the first byte picks the codec), then as an
// I-frame given to PlayIFrame: parsers and libavcodec together must take anything. The first
// byte also picks the roads an input takes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "av_feed.h"
#include "qz_video.h"

namespace {

QZ_HANDLE decoder() {
    static QZ_HANDLE h = [] {
        QZ_VIDEO_InitParams_t init{sizeof(QZ_VIDEO_InitParams_t), 0};
        QZ_VIDEO_Init(&init);
        QZ_VIDEO_PlayerAttr_t attr{};
        attr.u16Size = sizeof attr;
        QZ_HANDLE d = QZ_INVALID_HANDLE;
        QZ_VIDEO_Open(&attr, &d);
        return d;
    }();
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const QZ_U32 codecs[4] = {E_QZ_VIDEO_CODEC_MPEG2, E_QZ_VIDEO_CODEC_H264, E_QZ_VIDEO_CODEC_AVS,
                                     E_QZ_VIDEO_CODEC_HEVC};
    // Bits 4-5 of the first byte pick the roads: 0 all three in turn, else only one of them.
    // A picture costs milliseconds to decode and convert, so an input that decodes one pays
    // for it once unless it asks for all three.
    const unsigned road = (data[0] >> 4) & 3;
    QZ_HANDLE d = decoder();
    if (road != 3) {
        QZ_VIDEO_Start(d, codecs[data[0] & 3]);
        if (road == 0 || road == 1) {
            // A PES header in front of the bytes.
            std::vector<uint8_t> pes = {0, 0, 1, 0xE0, 0, 0, 0x80, 0x80, 5, 0x21, 0, 1, 0, 1};
            pes.insert(pes.end(), data + 1, data + size);
            qzsim::av::deliver_pes(QZ_VIDEO_LIVE_PATH_0, qzsim::av::Kind::Video, pes.data(), pes.size());
        }
        // The bytes as they are (a PES of their own).
        if (road == 0 || road == 2)
            qzsim::av::deliver_pes(QZ_VIDEO_LIVE_PATH_0, qzsim::av::Kind::Video, data + 1, size - 1);
        QZ_VIDEO_SetEndOfStream(d, E_QZ_VIDEO_FLUSH_KEEP_PICTURE);
        QZ_VIDEO_Stop(d);
    }
    if (road == 0 || road == 3) {
        QZ_VIDEO_IFrameData_t rec{data + 1, static_cast<QZ_U32>(size - 1), codecs[(data[0] >> 2) & 3]};
        QZ_VIDEO_PlayIFrame(d, &rec);
        QZ_VIDEO_StopIFrame(d);
    }
    return 0;
}
