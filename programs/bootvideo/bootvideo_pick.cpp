// The transport-stream path's choice of program from the stream information: the first
// program with a video stream, its first video and audio streams of a type with a codec.
#include <cstdio>

#include "bootvideo.h"
#include "qz_si.h"

namespace bootvideo {

namespace {

// The first of `count` entries whose stream type converts to a codec other than 0.
template <class Entry, class Convert>
void first_known(const Entry* e, uint32_t count, uint32_t max, uint8_t hdmv, Convert convert, uint16_t* pid,
                 uint32_t* codec) {
    for (uint32_t i = 0; i < count && i < max; ++i) {
        QZ_SI_StreamType_t t{e[i].stream_type, hdmv};
        QZ_U32 c = 0;
        if (convert(&t, &c) == QZ_OK && c != 0) {
            *pid = e[i].pid;
            *codec = c;
            return;
        }
    }
}

}  // namespace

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
        first_known(p.astVideo, p.VideoCount, QZ_SI_MAX_VIDEO, p.HDMV, QZ_SI_VideoStreamType2CodecType, &pp.video_pid,
                    &pp.video_codec);
        first_known(p.astAudio, p.AudioCount, QZ_SI_MAX_AUDIO, p.HDMV, QZ_SI_AudioStreamType2CodecType, &pp.audio_pid,
                    &pp.audio_codec);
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
