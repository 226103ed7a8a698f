// The transport-stream path's choice of program from the stream information: the first
// program with a video stream, its first video and audio streams of a type with a codec.
#include <cstdio>

#include "bootvideo.h"
#include "qz_si.h"

namespace bootvideo {

int pick_program(const QZ_SI_StreamInfo_t& info, PlayProgram* out, uint8_t packet_size, char* message, size_t size) {
    if (size) message[0] = 0;
    if (!info.bParsed || info.u32ProgCnt == 0) return 3;
    const uint32_t count = info.u32ProgCnt < QZ_SI_MAX_PROG ? info.u32ProgCnt : QZ_SI_MAX_PROG;
    for (uint32_t i = 0; i < count; ++i) {
        const QZ_SI_ProgInfo_t& p = info.astProg[i];
        if (!p.bParsed) {
            std::snprintf(message, size, "Error: program index[%u] hasn't been parsed!\n", i);
            return 3;
        }
        if (p.VideoCount == 0) continue;
        PlayProgram pp;
        pp.packet_size = packet_size;
        pp.pcr_pid = p.PCR_PID;
        const uint32_t nv = p.VideoCount < QZ_SI_MAX_VIDEO ? p.VideoCount : QZ_SI_MAX_VIDEO;
        for (uint32_t v = 0; v < nv; ++v) {
            QZ_SI_StreamType_t t{p.astVideo[v].stream_type, p.HDMV};
            QZ_U32 codec = 0;
            if (QZ_SI_VideoStreamType2CodecType(&t, &codec) == QZ_OK && codec != 0) {
                pp.video_pid = p.astVideo[v].pid;
                pp.video_codec = codec;
                break;
            }
        }
        const uint32_t na = p.AudioCount < QZ_SI_MAX_AUDIO ? p.AudioCount : QZ_SI_MAX_AUDIO;
        for (uint32_t a = 0; a < na; ++a) {
            QZ_SI_StreamType_t t{p.astAudio[a].stream_type, p.HDMV};
            QZ_U32 codec = 0;
            if (QZ_SI_AudioStreamType2CodecType(&t, &codec) == QZ_OK && codec != 0) {
                pp.audio_pid = p.astAudio[a].pid;
                pp.audio_codec = codec;
                break;
            }
        }
        if (pp.video_pid == 0x1FFF && pp.audio_pid == 0x1FFF) {
            std::snprintf(message, size, "Warning! %s(%d): there has no valid A/V stream for playback!!!\n",
                        "_QZ_DEMO_BOOTVIDEO_GetTsStrmInfo", __LINE__);
            return 3;
        }
        *out = pp;
        return 0;
    }
    // Programs, none with video: nothing to open the player with.
    std::snprintf(message, size, "Warning! %s(%d): there has no valid A/V stream for playback!!!\n", "_QZ_DEMO_BOOTVIDEO_GetTsStrmInfo",
                __LINE__);
    return 3;
}

}  // namespace bootvideo
