// The message numbers of the media player's mailbox protocol, shared by the coprocessor model.
#pragma once

#include <cstdint>

namespace quvane {

constexpr uint8_t kClassCtrl = 21;  // to the coprocessor
constexpr uint8_t kClassMain = 22;  // the player's queue

enum Index : uint8_t {
    SET_SHARE_MEMORY = 1,
    INIT_ACK = 16,
    REPLY = 48,
    STARTUP_PARAM = 71,
    FILE_READ = 128,
    FILE_SEEK = 129,
    FILE_SIZE = 130,
    FILE_CLOSE = 131,
    AUDIO_OPEN = 133,
    SETUP_DISPLAY = 134,
    CLOSE_DISPLAY = 135,
    AUDIO_START = 136,
    FILE_READ_NONBLOCKING = 137,
    FIRST_FRAME_DONE = 140,
    FILE_SEEK_NONBLOCKING = 141,
    AUDIO_UNSUPPORT = 142,
    STATE = 160,
    DECODE_DONE = 162,
    DECODE_ERROR = 163,
    FILE_READ_NONBLOCKING_DONE = 164,
    FILE_SEEK_NONBLOCKING_DONE = 165,
    FILE_FORCE_END = 166,
};

enum State : uint8_t { STATE_INIT = 1, STATE_PLAY = 16, STATE_STOP = 17 };

constexpr uint32_t kShareMagicHead = 0x00030DDC;
constexpr uint32_t kShareMagicTail = 0x5A5AA5A5;
constexpr uint32_t kShareSize = 0x1000;
constexpr uint32_t kCodecWord = 91;  // the audio codec type the coprocessor found

}  // namespace quvane
