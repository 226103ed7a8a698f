// This tests' own decoding of an audio PID's PES packets: libavcodec's parser and decoder, then
// 16-bit stereo at 48 kHz by libswresample, with each frame's MD5 as ffmpeg's framemd5 writes
// it, so that the decoding itself can be checked against ffmpeg's checksums.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <cstdint>
#include <string>
#include <vector>

#include "es_parse.h"
#include "framemd5.h"

namespace soundref {

struct Decoded {
    std::vector<int16_t> pcm;  // interleaved stereo
    std::vector<std::string> md5;
};

inline Decoded decode(const std::vector<std::vector<uint8_t>>& pes_packets, const AVCodec* dec) {
    Decoded out;
    AVCodecContext* ctx = avcodec_alloc_context3(dec);
    avcodec_open2(ctx, dec, nullptr);
    AVCodecParserContext* parser = av_parser_init(dec->id);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    SwrContext* swr = nullptr;
    auto drain = [&] {
        while (avcodec_receive_frame(ctx, f) == 0) {
            if (!swr) {
                AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
                swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, 48000, &f->ch_layout,
                                    static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
                swr_init(swr);
            }
            std::vector<int16_t> buf(static_cast<size_t>(swr_get_out_samples(swr, f->nb_samples)) * 2);
            uint8_t* dst = reinterpret_cast<uint8_t*>(buf.data());
            int n = swr_convert(swr, &dst, static_cast<int>(buf.size() / 2), const_cast<const uint8_t**>(f->extended_data),
                                f->nb_samples);
            buf.resize(static_cast<size_t>(n > 0 ? n : 0) * 2);
            out.md5.push_back(qztest::md5_hex(buf.data(), buf.size() * 2));
            out.pcm.insert(out.pcm.end(), buf.begin(), buf.end());
            av_frame_unref(f);
        }
    };
    auto parse = [&](const uint8_t* d, int n) {
        do {
            uint8_t* o = nullptr;
            int ol = 0;
            int used = av_parser_parse2(parser, ctx, &o, &ol, d, n, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            d += used;
            n -= used;
            if (ol) {
                pkt->data = o;
                pkt->size = ol;
                avcodec_send_packet(ctx, pkt);
                drain();
            }
        } while (n > 0);
    };
    for (const auto& pes : pes_packets) {
        qzsim::es::Pes p;
        if (!qzsim::es::parse_pes(pes.data(), pes.size(), &p)) continue;
        // The parser reads ahead of the data: it gets it with libavcodec's zero padding after it.
        std::vector<uint8_t> payload(p.payload, p.payload + p.payload_len);
        payload.resize(payload.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        if (p.payload_len) parse(payload.data(), static_cast<int>(p.payload_len));
    }
    parse(nullptr, 0);  // what the parser holds
    swr_free(&swr);
    av_frame_free(&f);
    av_packet_free(&pkt);
    av_parser_close(parser);
    avcodec_free_context(&ctx);
    return out;
}

}  // namespace soundref
