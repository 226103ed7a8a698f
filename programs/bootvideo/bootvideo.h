// The boot-video player: plays one video file at power-on, a transport stream through the
// injection player and any other file through the media-codec coprocessor, then sets the
// property "zorva.videoadvert.finished". The pieces the tests drive on their own are declared
// here; everything else is the program's.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "kestra.h"
#include "qz_audio.h"
#include "qz_common.h"
#include "qz_si.h"

int DEMO_BOOTVIDEO_main(int argc, char** argv);
int QZ_DEMO_BOOTVIDEO_Test(char* file);

// "1" once the player is done, whichever way it ends; "0" while it plays.
inline constexpr char kFinishedProperty[] = "zorva.videoadvert.finished";

void* Thread_QzDmx(void*);
void* Thread_QzVideo(void*);
void* Thread_QzDisplay(void*);
void* Thread_QzAout(void*);
void* Thread_QzSync(void*);
void* Thread_QzInject(void*);

namespace bootvideo {

// ------------------------------------------------------------ the player's state
// Flags are written by their owner and waited on by the others (atomic wait, no polling).
struct Flags {
    std::atomic<uint8_t> exit{0};
    std::atomic<uint8_t> dmx_ready{0};
    std::atomic<uint8_t> video_ready{0};
    std::atomic<uint8_t> inject_ready{0};
    std::atomic<uint8_t> inject_failed{0};
    std::atomic<uint8_t> decode_error{0};
    std::atomic<uint8_t> played{0};        // the playback reached its end
    std::atomic<uint8_t> start_failed{0};  // the playback could not start or stop cleanly
    std::atomic<uint8_t> first_frame{0};
    std::atomic<uint8_t> end_asked{0};  // an end signal came: the main thread stops the play
};
Flags& flags();
// Sets a flag and wakes whoever waits on it, and every wait that also ends on the exit flag.
void raise(std::atomic<uint8_t>& flag);
// Waits until `flag` or the exit flag is set; true when `flag` is.
bool wait_flag(std::atomic<uint8_t>& flag);
// Puts every flag and handle back to its start value (tests run the player's parts in turn).
void reset_state();

struct Handles {
    std::atomic<QZ_HANDLE> display{QZ_INVALID_HANDLE}, window{QZ_INVALID_HANDLE};
    std::atomic<QZ_HANDLE> video[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
    std::atomic<QZ_HANDLE> vmon[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
    std::atomic<QZ_HANDLE> filter[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
    std::atomic<QZ_HANDLE> aout[4] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
    std::atomic<QZ_HANDLE> audio[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
    std::atomic<QZ_HANDLE> audio_filter{QZ_INVALID_HANDLE};
    std::atomic<uint32_t> cur_dec{2};  // 2: no decoder
};
Handles& handles();

// The audio outputs in the order they are opened.
constexpr uint32_t kAoutOutputs[4] = {2, 4, 6, 5};

// ------------------------------------------------------------ start-up rules
// The transport-stream path: ".ts" anywhere in the name.
bool is_ts_name(const char* name);
// Window size for an output timing; `readable` false when the timing could not be read.
void window_for_timing(bool readable, uint32_t timing, uint32_t* width, uint32_t* height);
// Audio output 5 opens for a non-empty "zorva.resolution" that is none of the 4K names.
bool opens_output5(const char* resolution);
// The user mute from the flash variable "music": on when it was read and starts with '0'.
bool user_mute(bool read_ok, const char* music);

// ------------------------------------------------------------ transport-stream path
// What the pre-parse found.
struct PlayProgram {
    uint16_t video_pid = 0x1FFF, pcr_pid = 0x1FFF, audio_pid = 0x1FFF;
    uint32_t video_codec = 0, audio_codec = 0;
    uint8_t packet_size = 0;
};
// 0 with the program, 3 when the file has no stream to play.
int get_ts_stream_info(const char* file, PlayProgram* out);
void inject_play(const char* file);
// Stops the playback and sets the exit flag; `finished`: the playback reached its end.
int inject_stop(bool finished);
// The play ended from outside (SIGTERM, SIGHUP): the main thread's wait ends, and it stops the
// play through the way out of the video's end, not marked as played.
void end_play();

// ------------------------------------------------------------ coprocessor path
// One memory area as the player keeps it.
struct Area {
    QZ_PHY pa = 0;
    uintptr_t va = 0;
    uint32_t size = 0;
    uint32_t mif0 = 0;
};
struct Areas {
    Area share, sv51, ivra, bitstream, bitstream_ext, vdec_cpu, framebuffer, framebuffer_sd, vdec_bitstream, secbuf;
};
// Writes the shared block (4096 bytes) for `a`.
void write_share_block(uint8_t* block, const Areas& a, uint32_t mif_interval);
// Maps the areas and writes the shared block; false (with its message) on a failure.
bool local_mm_init(Areas* a);

// What the player does with one message of the coprocessor. Pure: it decides, and the
// caller carries the decision out (reads, seeks, module calls) and then answers.
enum class Act {
    None, FileRead, FileReadNonBlocking, FileSeek, FileSeekNonBlocking, FileSize, FileClose, AudioOpen,
    SetupDisplay, CloseDisplay, AudioStart, FirstFrame, AudioUnsupport, StateInit, StatePlay, StateStop,
    StateOther, DecodeDone, DecodeError, Unknown,
};
struct MbxContext {
    uint8_t state = 0;  // 0, 1, 2, 4
    bool display_set_up = false;
    bool first_frame = false;
    const Area* writable = nullptr;  // where file data may go (the bitstream areas)
    size_t writable_count = 0;
};
struct Plan {
    Act act = Act::None;
    uint32_t asked = 0;     // the length the message asks for
    uint32_t to_read = 0;   // what may be read now (0: nothing)
    uint8_t* dest = nullptr;  // where, inside one writable area (null: outside every one)
    uint64_t offset = 0;    // seeks
    uint8_t tag = 0;
    bool init_done = false; // STATE INIT with its detail 1
};
Plan plan_message(const ZDrv_VMBX_Msg_t& msg, const MbxContext& ctx);
// The answer once the plan was carried out: `got` bytes read for reads. False when the
// message gets no answer.
bool answer_for(const Plan& plan, uint32_t got, ZDrv_VMBX_Msg_t* out);
// A message of the player (class, index, parameters); false for a count above 10.
bool make_msg(uint8_t cls, uint8_t index, const uint8_t* params, uint8_t count, ZDrv_VMBX_Msg_t* out);
// Sends, retrying every 10 ms for up to 2 s; 1 sent, 0 not.
int send_mail(const ZDrv_VMBX_Msg_t& msg);

// The audio decoder's codec for a codec type word (-1: no audio started), its line, and
// whether it takes an attribute record (0 none, 1 PCM, 2 ADPCM, 3 WMA, 4 WMA3).
struct AudioCodec {
    int codec = -1;
    const char* line = nullptr;
    int record = 0;
};
AudioCodec audio_codec_for(uint32_t type);
// The attribute record of AUDIO_OPEN's parameters and the shared words.
QZ_AUDIO_CodecParams_t audio_record(const AudioCodec& c, const uint8_t* params, const uint32_t* words);
// Handles one message of the coprocessor (the mailbox thread's work for it).
void handle_message(const ZDrv_VMBX_Msg_t& msg);
// The mailbox state and the display-set-up flag as the handler sees them next.
void set_mbx_state(uint8_t state, bool display_set_up);
// Picks the program to play from the stream information: 0, or 3 with its message (what the
// player prints) in `message`.
int pick_program(const QZ_SI_StreamInfo_t& info, PlayProgram* out, uint8_t packet_size, char* message, size_t size);
Areas& areas();
// The player's open file (the coprocessor reads it through the player).
std::FILE*& play_file();

}  // namespace bootvideo
