// Arbitrary bytes as a started decoder's PES (the first byte picks the codec), then as an
// I-frame given to PlayIFrame: parsers and libavcodec together must take anything. The first
// byte also picks the roads an input takes.
//
// What an input costs is the decoding, not the decoder's life: both decoders stay started for
// the run, each with the codec it last had, and an input is flushed out after it is decoded; a
// decoder starts again only when an input asks for a codec neither has (a start makes its thread
// and libavcodec's context, which under the sanitizers cost more than most inputs). The board's
// decoder takes CIF pictures at most, so that a header declaring a huge picture is refused as
// the board refuses it, instead of having libavcodec allocate and clear frames no stream here has.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "av_feed.h"
#include "qz_video.h"
#include "qzsim/qzsim.h"
#include "video_model.h"

namespace {

// The board: its decoder's bound. The folder goes as soon as the board is read.
void use_cif_board() {
    char tmpl[] = "/tmp/fuzz_video.XXXXXX";
    if (!mkdtemp(tmpl)) return;
    std::string dir = tmpl;
    {
        std::ofstream(dir + "/board.json") << R"({"video": {"max_width": 352, "max_height": 288}})";
    }
    setenv("QZ_SIM", dir.c_str(), 1);
    qzsim::device_reload();
    std::string error;
    if (!qzsim::board_load(&error)) fprintf(stderr, "fuzz_video: %s\n", error.c_str());
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

struct Slot {
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    QZ_U32 codec = 0;  // started with; 0 before the first start
    uint64_t used = 0;
};

Slot* slots() {
    static Slot s[QZ_VIDEO_MAX_DECODERS];
    static bool up = [] {
        use_cif_board();
        QZ_VIDEO_InitParams_t init{sizeof(QZ_VIDEO_InitParams_t), 0};
        QZ_VIDEO_Init(&init);
        for (uint8_t path = 0; path < QZ_VIDEO_MAX_DECODERS; ++path) {
            QZ_VIDEO_PlayerAttr_t attr{};
            attr.u16Size = sizeof attr;
            attr.u8DecoderPath = path;
            QZ_VIDEO_Open(&attr, &s[path].h);
        }
        return true;
    }();
    (void)up;
    return s;
}

// The decoder started with `codec`: one that has it, else the one used longer ago, started again.
uint32_t decoder_for(QZ_U32 codec) {
    static uint64_t clock = 0;
    Slot* s = slots();
    uint32_t pick = 0;
    for (uint32_t i = 0; i < QZ_VIDEO_MAX_DECODERS; ++i) {
        if (s[i].codec == codec) {
            pick = i;
            break;
        }
        if (s[i].used < s[pick].used) pick = i;
    }
    if (s[pick].codec != codec) {
        QZ_VIDEO_Start(s[pick].h, codec);
        s[pick].codec = codec;
    }
    s[pick].used = ++clock;
    return pick;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const QZ_U32 codecs[4] = {E_QZ_VIDEO_CODEC_MPEG2, E_QZ_VIDEO_CODEC_H264, E_QZ_VIDEO_CODEC_AVS,
                                     E_QZ_VIDEO_CODEC_HEVC};
    // Bits 4-5 of the first byte pick the roads: 0 all three in turn, else only one of them.
    const unsigned road = (data[0] >> 4) & 3;
    Slot* s = slots();
    if (road != 3) {
        uint32_t path = decoder_for(codecs[data[0] & 3]);
        uint32_t live = qzsim::video::live_path(path);
        if (road == 0 || road == 1) {
            // A PES header in front of the bytes.
            std::vector<uint8_t> pes = {0, 0, 1, 0xE0, 0, 0, 0x80, 0x80, 5, 0x21, 0, 1, 0, 1};
            pes.insert(pes.end(), data + 1, data + size);
            qzsim::av::deliver_pes(live, qzsim::av::Kind::Video, pes.data(), pes.size());
        }
        // The bytes as they are (a PES of their own).
        if (road == 0 || road == 2) qzsim::av::deliver_pes(live, qzsim::av::Kind::Video, data + 1, size - 1);
        qzsim::video::settle(path);
        QZ_VIDEO_Flush(s[path].h, E_QZ_VIDEO_FLUSH_ALL);
    }
    if (road == 0 || road == 3) {
        QZ_VIDEO_IFrameData_t rec{data + 1, static_cast<QZ_U32>(size - 1), codecs[(data[0] >> 2) & 3]};
        QZ_VIDEO_PlayIFrame(s[0].h, &rec);
        QZ_VIDEO_StopIFrame(s[0].h);
    }
    return 0;
}
