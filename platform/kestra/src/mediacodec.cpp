// Model of the media-codec coprocessor: the other side of the media player's mailbox. It
// takes the shared block, checks it against the memory map, demultiplexes the player's file
// with libavformat (in the media module) through an I/O context whose every byte comes through
// the player's file service (FILE_READ / FILE_SEEK / FILE_SIZE into the bitstream area), tells
// the player the audio codec it found, feeds the video to decoder 0 (opened for memory streams)
// and decodes the audio (libavcodec, in the media module) for the audio decoder without an
// input, both at the stream's own pace; audio it cannot decode leaves the play to the video.
// Every answer it waits for has a time limit (quvane.answer_timeout_ms); a wrong or missing one
// ends the decoding with DECODE_ERROR.
#include "quvane.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "audio_pcm.h"
#include "av_feed.h"
#include "qz_audio.h"
#include "qz_video.h"
#include "qzmedia/media.h"
#include "qzsim/qzsim.h"
#include "quvane_msg.h"
#include "video_model.h"
#include "vmbx.h"

namespace {

using namespace quvane;

constexpr uint32_t kLastPictureWaitMs = 1000;  // for the decoder to take in the last pictures
constexpr uint64_t kLastSoundWaitMs = 7000;    // for the sound's output to play out (it holds 5.5 s)

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void put_be32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
uint32_t le32_at(const uint8_t* block, uint32_t off) {
    uint32_t v;
    std::memcpy(&v, block + off, 4);
    return v;
}

void trace_note(const std::string& what) {
    if (qzsim::trace_enabled()) qzsim::trace(qzsim::Module::KESTRA, "coprocessor", what, 0);
}

class Coprocessor {
public:
    std::atomic<bool> stop{false};

    void run() {
        qzsim::block_console_signals();
        timeout_ms_ = qzsim::board_value<uint32_t>("/quvane/answer_timeout_ms");
        if (!play()) send(DECODE_ERROR, {});
        release();
    }

    void wake() {
        {
            std::lock_guard<std::mutex> g(mu_);
        }
        cv_.notify_all();
        kestra::vmbx::remote_wake();
    }

private:
    uint32_t timeout_ms_ = 2000;
    uint8_t* share_ = nullptr;
    uint8_t* bitstream_ = nullptr;
    QZ_PHY bitstream_pa_ = 0;
    uint32_t bitstream_size_ = 0;
    uint8_t tag_ = 0;
    bool playing_ = false;  // reads are non-blocking once the player was told PLAY
    bool read_failed_ = false;  // a read or seek the player did not answer: the file is not played whole
    int64_t pos_ = 0;      // the demuxer's position in the file
    int64_t file_at_ = 0;  // the player's file position, as its answers left it
    std::vector<uint8_t> ahead_;  // the file's first bytes, read ahead
    bool size_asked_ = false;
    int64_t size_ = -1;
    // Where the file ends (-1: not found yet). The player cannot say the file's size, so its
    // end is learnt from a read there or from its FILE_FORCE_END; a read at that place again
    // is not asked of the player (it answers every read that gives nothing with a failure line).
    int64_t end_at_ = -1;
    std::mutex mu_;
    std::condition_variable cv_;
    qzmedia::Demuxer dmx_;

    bool send(uint8_t index, std::initializer_list<uint8_t> params) {
        ZDrv_VMBX_Msg_t m{};
        m.u32Role = 1;
        m.u8Class = kClassMain;
        m.u8Index = index;
        m.u8ParamCount = static_cast<uint8_t>(params.size());
        std::copy(params.begin(), params.end(), m.au8Param);
        return send(m);
    }

    // The player drains its queue every millisecond; a full queue is waited out.
    bool send(const ZDrv_VMBX_Msg_t& m) {
        uint64_t until = qzsim::now_ms() + timeout_ms_;
        for (;;) {
            int r = kestra::vmbx::remote_send(m);
            if (r == ZDRV_VMBX_OK) return true;
            if (stop.load() || qzsim::now_ms() >= until) return false;
            std::unique_lock<std::mutex> g(mu_);
            cv_.wait_for(g, std::chrono::milliseconds(2), [this] { return stop.load(); });
        }
    }

    // The next message of the player that `match` accepts; others are taken note of
    // (FILE_FORCE_END) or dropped. False when none came in time.
    // `forever`: a message the player sends of itself (not an answer) is waited for until stopped.
    template <class Match>
    bool await(Match match, ZDrv_VMBX_Msg_t* out, bool forever = false) {
        uint64_t until = forever ? UINT64_MAX : qzsim::now_ms() + timeout_ms_;
        for (;;) {
            uint64_t now = qzsim::now_ms();
            if (now >= until || stop.load()) break;
            ZDrv_VMBX_Msg_t m;
            const uint64_t wait = std::min<uint64_t>(until - now, 1000);
            if (!kestra::vmbx::remote_recv(&m, static_cast<uint32_t>(wait), stop)) continue;
            if (m.u8Index == FILE_FORCE_END) {
                // The player's file ends where its last read left it: later reads there are
                // not asked, and what was read before still plays.
                if (end_at_ < 0) end_at_ = file_at_;
                continue;
            }
            if (m.u8ParamCount <= ZDRV_VMBX_MAX_PARAMS && match(m)) {
                *out = m;
                return true;
            }
            trace_note("unexpected " + kestra::vmbx::describe(m));
        }
        if (!stop.load()) trace_note("no answer in time");
        return false;
    }

    bool await_index(uint8_t index, ZDrv_VMBX_Msg_t* out, bool forever = false) {
        return await([index](const ZDrv_VMBX_Msg_t& m) { return m.u8Index == index; }, out, forever);
    }

    bool await_reply(uint8_t code, ZDrv_VMBX_Msg_t* out) {
        return await([code](const ZDrv_VMBX_Msg_t& m) {
            return m.u8Class == kClassMain && m.u8Index == REPLY && m.u8ParamCount >= 1 && m.au8Param[0] == code;
        }, out);
    }

    // ------------------------------------------------------------ the shared block
    // An address as the player wrote it, with the interface-1 marks taken off.
    static bool same_area(uint32_t written, QZ_PHY phy, uint32_t interval) {
        return written == phy || written == (phy | 0x80000000u) || (interval && written == (phy | interval));
    }

    bool check_area(const char* name, uint32_t off, uint32_t interval, uint32_t skip = 0) {
        qzsim::MemArea a;
        if (!qzsim::mem_area(name, &a)) {
            trace_note(std::string("no area ") + name);
            return false;
        }
        uint32_t addr = le32_at(share_, off), size = le32_at(share_, off + 4);
        if (!same_area(addr, a.phy + skip, interval) || size != a.size - skip) {
            trace_note(qzsim::fmt("shared block 0x%x: 0x%x, 0x%x for %s", off, addr, size, name));
            return false;
        }
        return true;
    }

    bool take_share(QZ_PHY pa) {
        share_ = static_cast<uint8_t*>(qzsim::phys_range_to_virt(pa, kShareSize));
        if (!share_) {
            trace_note(qzsim::fmt("shared block 0x%x outside the memory map", pa));
            return false;
        }
        std::atomic_thread_fence(std::memory_order_acquire);
        if (le32_at(share_, 0) != kShareMagicHead || le32_at(share_, 0xFFC) != kShareMagicTail) {
            trace_note("shared block without its magic words");
            return false;
        }
        uint32_t interval = qzsim::board_value<uint32_t>("/sys/mif_interval");
        bool ok = check_area("E_MMAP_ID_QUVANE_DATA", 0xC4, interval, 0x11000) &&
                  check_area("E_MMAP_ID_QUVANE_BITSTREAM", 0xCC, interval) &&
                  check_area("E_MMAP_ID_VDEC_CPU", 0xE8, interval) &&
                  check_area("E_MMAP_ID_DMX_SECBUF", 0xF8, interval) &&
                  check_area("E_MMAP_ID_VDEC_BITSTREAM", 0x100, interval) &&
                  check_area("E_MMAP_ID_VDEC_BITSTREAM", 0x118, interval) &&
                  check_area("E_MMAP_ID_QUVANE_BITSTREAM_EXT", 0x12C, interval);
        qzsim::MemArea sd;
        if (ok && qzsim::mem_area("E_MMAP_ID_VDEC_FRAMEBUFFER_SD", &sd)) ok = check_area("E_MMAP_ID_VDEC_FRAMEBUFFER_SD", 0x110, interval);
        else if (ok) ok = le32_at(share_, 0x110) == 0x80000000u && le32_at(share_, 0x114) == 0;
        if (!ok) return false;
        qzsim::MemArea bs;
        qzsim::mem_area("E_MMAP_ID_QUVANE_BITSTREAM", &bs);
        bitstream_pa_ = bs.phy;
        bitstream_size_ = bs.size;
        bitstream_ = static_cast<uint8_t*>(qzsim::phys_range_to_virt(bs.phy, bs.size));
        return bitstream_ != nullptr;
    }

    // ------------------------------------------------------------ the file service
    // The demuxer's reads and seeks are served from what was read ahead where they can be;
    // the player is asked only for the rest, and its file is moved (a seek) only before a read
    // that needs it elsewhere.
    //
    // One read of the player at its file's position into `dest` (at most the bitstream area):
    // the bytes it gave, 0 at the end of the file, -1 when it did not answer.
    int ask_read(uint8_t* dest, uint32_t want) {
        uint32_t len = std::min(want, bitstream_size_);
        if (!len) return -1;
        uint8_t tag = ++tag_;
        ZDrv_VMBX_Msg_t m{};
        uint8_t p[9];
        put_be32(p, bitstream_pa_);
        put_be32(p + 4, len);
        p[8] = tag;
        uint32_t not_read;
        if (playing_) {
            if (!send(FILE_READ_NONBLOCKING, {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]})) return -1;
            if (!await([tag](const ZDrv_VMBX_Msg_t& r) {
                    return r.u8Index == FILE_READ_NONBLOCKING_DONE && r.u8ParamCount >= 5 && r.au8Param[4] == tag;
                }, &m))
                return -1;
            not_read = be32(m.au8Param);
        } else {
            if (!send(FILE_READ, {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]})) return -1;
            if (!await([tag](const ZDrv_VMBX_Msg_t& r) {
                    return r.u8Class == kClassMain && r.u8Index == REPLY && r.u8ParamCount >= 6 &&
                           r.au8Param[0] == FILE_READ && r.au8Param[5] == tag;
                }, &m))
                return -1;
            not_read = be32(m.au8Param + 1);
        }
        if (not_read > len) return -1;
        uint32_t got = len - not_read;
        if (got == 0) {
            if (!playing_) end_at_ = file_at_;
            return 0;
        }
        std::atomic_thread_fence(std::memory_order_acquire);
        std::memcpy(dest, bitstream_, got);
        file_at_ += got;
        return static_cast<int>(got);
    }

    // Moves the player's file to `to`; false when it did not answer.
    bool ask_seek(int64_t to) {
        uint8_t tag = ++tag_;
        uint8_t p[9];
        for (int i = 0; i < 8; ++i) p[i] = uint8_t(static_cast<uint64_t>(to) >> (56 - 8 * i));
        p[8] = tag;
        ZDrv_VMBX_Msg_t m;
        std::initializer_list<uint8_t> params = {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]};
        if (playing_) {
            if (!send(FILE_SEEK_NONBLOCKING, params) ||
                !await([tag](const ZDrv_VMBX_Msg_t& r) {
                    return r.u8Index == FILE_SEEK_NONBLOCKING_DONE && r.u8ParamCount >= 1 && r.au8Param[0] == tag;
                }, &m))
                return false;
        } else if (!send(FILE_SEEK, params) ||
                   !await([tag](const ZDrv_VMBX_Msg_t& r) {
                       return r.u8Class == kClassMain && r.u8Index == REPLY && r.u8ParamCount >= 2 &&
                              r.au8Param[0] == FILE_SEEK && r.au8Param[1] == tag;
                   }, &m)) {
            return false;
        }
        file_at_ = to;
        return true;
    }

    // The file's size as the player tells it (-1: not known), asked once: the answer does not
    // change while the file is open.
    int64_t file_size() {
        if (size_asked_) return size_;
        ZDrv_VMBX_Msg_t m;
        if (!send(FILE_SIZE, {}) || !await_reply(FILE_SIZE, &m)) return -1;
        size_asked_ = true;
        if (m.u8ParamCount < 9) return size_ = -1;
        uint64_t size = 0;
        for (int i = 1; i <= 8; ++i) size = size << 8 | m.au8Param[i];
        return size_ = size == ~uint64_t(0) ? -1 : static_cast<int64_t>(size);  // all ones: not known
    }

    // Reads the file's start on into ahead_ while `more()`: at most kReadAhead bytes, up to the end.
    template <class More>
    void read_on(More more) {
        static constexpr size_t kReadAhead = 0x40000;
        while (!stop.load() && ahead_.size() < kReadAhead && end_at_ < 0 && more()) {
            const size_t have = ahead_.size();
            if (file_at_ != static_cast<int64_t>(have) && !ask_seek(static_cast<int64_t>(have))) break;
            ahead_.resize(have + bitstream_size_);
            const int got = ask_read(ahead_.data() + have, bitstream_size_);
            ahead_.resize(have + static_cast<size_t>(std::max(got, 0)));
            if (got <= 0) break;
        }
    }

    // While libavformat is still loading, the file's start is read ahead (and its size asked),
    // so that the container's opening, once it can begin, finds them here and does not wait
    // for the player's answers one after another.
    void read_ahead() {
        if (!qzmedia::containers_pending()) return;
        file_size();
        read_on([] { return qzmedia::containers_pending(); });
    }

    // The file's size for libavformat: the player's word, else where its end was found (-1: not
    // known). A short file is read on to its end for it: without the size libavformat does not
    // trust an MP3's frame count, and loses the encoder's padding at its end with it.
    int64_t known_size() {
        const int64_t told = file_size();
        if (told >= 0) return told;
        read_on([] { return true; });
        return end_at_;
    }

    // The bytes read, 0 at the end of the file, -1 when the player did not answer.
    int read(uint8_t* buf, int size) {
        if (size <= 0) return -1;
        if (pos_ >= 0 && static_cast<uint64_t>(pos_) < ahead_.size()) {
            const size_t n = std::min(static_cast<size_t>(size), ahead_.size() - static_cast<size_t>(pos_));
            std::memcpy(buf, ahead_.data() + pos_, n);
            pos_ += static_cast<int64_t>(n);
            return static_cast<int>(n);
        }
        if (end_at_ >= 0 && pos_ >= end_at_) return 0;
        const int got = file_at_ != pos_ && !ask_seek(pos_) ? -1 : ask_read(buf, static_cast<uint32_t>(size));
        if (got > 0) pos_ += got;
        if (got < 0) read_failed_ = true;
        return got;
    }

    // whence 0: to `off`, 1: from here, 2: the file's size.
    int64_t seek(int64_t off, int whence) {
        if (whence == 2) return known_size();
        int64_t to = whence == 0 ? off : whence == 1 ? pos_ + off : -1;
        if (to < 0) return -1;
        pos_ = to;  // the player's file follows at the next read that needs it
        return to;
    }

    // ------------------------------------------------------------ the media player
    bool start_up() {
        ZDrv_VMBX_Msg_t m;
        // The player's set-up takes what it takes; its answers then have their time limit.
        if (!await_index(SET_SHARE_MEMORY, &m, true) || m.u8ParamCount < 4) return false;
        if (!take_share(be32(m.au8Param))) return false;
        if (!await_index(STARTUP_PARAM, &m, true)) return false;
        if (!send(STATE, {STATE_INIT, 1})) return false;
        return await_index(INIT_ACK, &m);
    }

    bool open_file() {
        std::string why;
        if (dmx_.open([this](uint8_t* buf, int size) { return read(buf, size); },
                      [this](int64_t off, int whence) { return seek(off, whence); }, &why))
            return true;
        trace_note(why.empty() ? "the media module is not there" : why);
        return false;
    }

    // True when the player is told to open its audio decoder for the stream.
    bool tell_audio() {
        qzmedia::Demuxer::Audio a = dmx_.audio();
        if (qzsim::board_value<bool>("/quvane/audio_unsupported") || a.type == 0) {
            send(AUDIO_UNSUPPORT, {});
            return false;
        }
        std::memcpy(share_ + kCodecWord * 4, &a.type, 4);
        std::atomic_thread_fence(std::memory_order_release);
        uint32_t rate = std::min<uint32_t>(a.sample_rate, 0xFFFF);
        return send(AUDIO_OPEN, {0, uint8_t(rate >> 8), uint8_t(rate), 0, uint8_t(a.bits), uint8_t(a.channels),
                                 uint8_t(a.block_align >> 8), uint8_t(a.block_align)});
    }

    // The file's audio decoder; false (no sound) when it cannot be opened.
    bool open_audio() {
        if (dmx_.start_audio()) return true;
        trace_note("audio not decodable");
        return false;
    }

    // One decoded frame of the file's sound for the audio decoder of path 0.
    static void sound(const qzmedia::Demuxer::Sound& s) {
        qzsim::audio::feed_pcm(0, s.pcm, s.frames, s.ok, s.rate, s.channels);
    }

    // One access unit as a PES packet of decoder 0's live path.
    static void deliver(const uint8_t* data, size_t len, uint64_t pts) {
        std::vector<uint8_t> pes(14 + len);
        uint8_t* h = pes.data();
        h[0] = 0, h[1] = 0, h[2] = 1, h[3] = 0xE0, h[4] = 0, h[5] = 0;  // video, unbounded length
        h[6] = 0x80, h[7] = 0x80, h[8] = 5;
        h[9] = uint8_t(0x21 | ((pts >> 29) & 0x0E));
        h[10] = uint8_t(pts >> 22);
        h[11] = uint8_t(0x01 | ((pts >> 14) & 0xFE));
        h[12] = uint8_t(pts >> 7);
        h[13] = uint8_t(0x01 | ((pts << 1) & 0xFE));
        std::memcpy(h + 14, data, len);
        qzsim::av::deliver_pes(qzsim::video::live_path(0), qzsim::av::Kind::Video, pes.data(), pes.size());
    }

    // Sleeps until `at_ms` of the model clock; false when stopped meanwhile.
    bool wait_until(uint64_t at_ms) {
        std::unique_lock<std::mutex> g(mu_);
        while (!stop.load()) {
            uint64_t now = qzsim::now_ms();
            if (now >= at_ms) return true;
            cv_.wait_for(g, std::chrono::milliseconds(at_ms - now));
        }
        return false;
    }

    bool play() {
        ZDrv_VMBX_Msg_t m;
        if (!start_up()) return false;
        read_ahead();
        if (!open_file()) return false;
        // The start's messages go out together (the player handles them in turn, at one look
        // at its queue), and the decoders open while it does; then its answers are taken.
        const bool told = tell_audio();
        if (!send(SETUP_DISPLAY, {}) || !send(AUDIO_START, {}) || !send(STATE, {STATE_PLAY, 0})) return false;
        playing_ = true;
        uint32_t vcodec = dmx_.video_codec();
        bool shows = vcodec && qzsim::video::opened_stream_type(0) == E_QZ_VIDEO_STREAM_MEMORY &&
                     qzsim::video::drive(0, vcodec) && dmx_.start_video();
        const bool hears = told && open_audio();
        if (!await_reply(SETUP_DISPLAY, &m)) return false;
        if (!await_reply(AUDIO_OPEN, &m) || m.u8ParamCount < 2 || m.au8Param[1] != 0) return false;
        const uint32_t error_at = qzsim::board_value<uint32_t>("/quvane/decode_error_at_ms");
        const uint64_t start = qzsim::now_ms();
        int64_t first_ms = -1;
        bool first_frame = false;
        bool ok = true;
        while (!stop.load()) {
            if (error_at && qzsim::now_ms() - start >= error_at) {
                ok = false;
                break;
            }
            qzmedia::Demuxer::Packet pkt;
            if (!dmx_.next(&pkt)) {  // the end of the file (or a read the player could not serve)
                if (hears) dmx_.sound(qzsim::pcm::kRate, sound);  // the sound's tail
                break;
            }
            const bool video = pkt.video && shows, audio = pkt.audio && hears;
            // Each stream's packets leave at their own time on the file's clock.
            if ((video || audio) && pkt.has_ms) {
                if (first_ms < 0) first_ms = pkt.ms;
                if (pkt.ms > first_ms && !wait_until(start + static_cast<uint64_t>(pkt.ms - first_ms))) break;
            }
            if (audio) dmx_.sound(qzsim::pcm::kRate, sound);
            if (video) {
                dmx_.units(deliver);
                if (!first_frame && qzsim::video::decoded_pictures(0) > 0) {
                    first_frame = true;
                    send(FIRST_FRAME_DONE, {});
                }
            }
        }
        if (read_failed_) {
            trace_note("the file was not read to its end");
            ok = false;
        }
        if (!ok || stop.load()) return stop.load();
        // Decoding is done once what was handed on has played: the last pictures decoded and
        // the sound's output played out (the player stops both at DECODE_DONE).
        if (shows) qzsim::video::settle(0, kLastPictureWaitMs);
        const uint64_t sound_until = qzsim::now_ms() + kLastSoundWaitMs;
        while (hears && !qzsim::audio::played_out(0) && qzsim::now_ms() < sound_until)
            if (!wait_until(qzsim::now_ms() + 2)) return true;
        send(FILE_CLOSE, {});
        send(DECODE_DONE, {});
        return true;
    }

    void release() { dmx_.close(); }
};

struct Runner {
    std::mutex mu;
    Coprocessor* copro = nullptr;
    qzsim::Worker worker;
};

Runner& runner() {
    static auto* r = new Runner;  // immortal: the worker may outlive main
    return *r;
}

}  // namespace

extern "C" {

int ZApp_MediaCodec_Initialize(void) {
    Runner& r = runner();
    std::lock_guard<std::mutex> g(r.mu);
    if (!r.copro) {
        kestra::vmbx::remote_open(32);
        r.copro = new Coprocessor;
        Coprocessor* c = r.copro;
        r.worker.start("quvane", [c](qzsim::Worker&) { c->run(); });
        // The coprocessor opens a media file next: the media module and libavformat load
        // meanwhile (once its thread is made: a load holds up the process's thread creations).
        qzmedia::load_containers_ahead();
    }
    qzsim::trace(qzsim::Module::KESTRA, "ZApp_MediaCodec_Initialize", "", 1);
    return 1;
}

void ZApp_MediaCodec_Destroy(void) {
    Runner& r = runner();
    std::lock_guard<std::mutex> g(r.mu);
    if (r.copro) {
        r.copro->stop = true;
        r.copro->wake();
        r.worker.stop();
        delete r.copro;
        r.copro = nullptr;
        kestra::vmbx::remote_close();
    }
    qzsim::trace(qzsim::Module::KESTRA, "ZApp_MediaCodec_Destroy", "", 0);
}

}  // extern "C"
