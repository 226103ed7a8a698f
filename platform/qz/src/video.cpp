// Video decoder model: decoder paths 0 and 1 fed from the live demultiplexer paths. The
// decoder reads the elementary stream's headers (H.264 SPS and slice headers, MPEG-2
// sequence and picture headers) for picture size, frame rate, picture count and PTS, and
// reports the first frame, after which its monitor reports start done and display change.
// Each PES is also decoded by libavcodec on the decoder's own thread (the feed's thread only
// queues it): the latest picture is what the decoder shows. Codecs without a header parser
// here (AVS, HEVC) take their figures from the decoded pictures.
#include "qz_video.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <thread>
#include <utility>
#include "av_feed.h"
#include "av_model.h"
#include "es_parse.h"
#include "model_config.h"
#include "qzmedia/media.h"
#include "video_model.h"

namespace {

using qzsim::Module;
constexpr Module kMod = Module::VIDEO;

using Callback = qzmodel::Registration<QZ_VIDEO_EventCallback>;

struct Decoder {
    uint32_t path = 0;
    uint32_t stream_type = 0;
    Callback cb;
    bool started = false;
    uint32_t starts = 0;  // counts the starts: the events of a picture belong to the start that made it
    bool driven = false;  // started by the injection player, which stops it again
    uint32_t codec = 0;
    uint32_t max_w = qzmedia::kMaxPictureSide, max_h = qzmedia::kMaxPictureSide;  // the board's, at Start
    qzsim::es::VideoInfo info;
    bool have_header = false;   // a sequence header was read
    bool shown = false;         // the first picture was decoded
    uint32_t shown_w = 0, shown_h = 0;
    QZ_VIDEO_DebugCounters_t counters{};
    uint64_t pts = 0;
    uint32_t seed = 0;
    uint8_t drop_error = 0;
    uint32_t mode = 0, start_mode = 0, fifo = 0;

    // Pictures. `dec` is used under `dec_mu` only, never under the model's lock.
    std::mutex dec_mu;
    qzmedia::Decoder dec;
    uint64_t last_out_pts = 0;  // of the last decoded picture, for a rate the stream does not give
    bool have_out_pts = false;
    uint32_t held_events = 0;    // monitor events of parsed pictures not yet decoded
    uint32_t held_pictures = 0;  // pictures parsed since
    // The input queue: the feed's thread queues whole PES, the decoder's thread decodes them.
    std::mutex q_mu;
    std::condition_variable q_cv;
    struct Queued {
        std::vector<uint8_t> pes;
        uint64_t at_us;  // arrival
    };
    std::deque<Queued> queue;
    uint64_t arrival_us = 0;  // of the PES being decoded
    // The pictures' moments: a grid from the PTS, anchored at the first picture's arrival and
    // moved later when a picture arrives behind it, so that a picture's moment does not depend on
    // when the decoder's thread got to it. A capture takes the newest picture at its own moment.
    bool grid_set = false;
    uint64_t grid_pts = 0;
    int64_t grid_us = 0;
    std::deque<std::pair<uint64_t, qzsim::video::Picture>> recent;  // (moment, picture), oldest first
    size_t queued = 0;  // bytes
    bool q_busy = false, q_stop = false;
    bool q_stalled = false;   // the decoder waits for a frame buffer: what arrives stays undecoded
    bool q_overflow = false;  // input dropped since the buffer last had room
    uint32_t es_bytes = 0;    // the board's input buffer, at Open and Start
    std::thread worker;
    pid_t worker_pid = 0;
    qzsim::video::Picture picture;  // the current picture of the stream
    qzsim::video::Picture iframe;   // shown from PlayIFrame until StopIFrame
    bool paused = false;
    bool frozen = false;        // FreezeDisp: the picture holds, decoding goes on
    bool step_pending = false;  // StepDisp on a paused decoder
    // The decoder's frame buffers: pictures decoded and not yet shown, in display order after
    // the one shown. While paused a step shows the first; after a resume each shows at its
    // moment. While they are full the decoder takes nothing more from its input.
    std::deque<qzsim::video::Picture> held;
    // Resumed: the pictures go on from the one shown at the stream's pace, through `held`, on a
    // grid that started at the resume, however late the input they come from arrived.
    bool backlog = false;
    uint32_t speed = 0, trick = 0, flush_type = 0;
    bool eos = false, play_done = false;
    QZ_VIDEO_CodecParam_t codec_param{};
    QZ_VIDEO_ClearParams_t clear{};
    bool mode_set = false;          // SetMode made this decoder a source of its own
    QZ_VIDEO_ModeInfo_t mode_info{};
    qzsim::video::Picture mode_picture;  // the frame SetMode copied, if any
};

// Room of the decoder's input queue (its elementary-stream buffer), unless the board gives
// another. A delivery that finds it full waits a little for a decoder that is decoding, then is
// dropped (counted and reported), as a chip's buffer overflows.
constexpr uint32_t kDefaultEsBytes = 2u << 20;
constexpr auto kQueueWait = std::chrono::milliseconds(200);
// Pictures the header parser may run ahead of libavcodec's first picture (its reordering).
constexpr uint32_t kEventWaitPictures = 8;
// Frame buffers: pictures decoded ahead of the one shown. Full, they stop the decoder.
constexpr size_t kHeldPictures = 8;
// Decoded pictures kept with their moments, and how far ahead of its arrival a picture's moment
// may lie before the grid starts again.
constexpr size_t kRecentPictures = 8;
constexpr int64_t kGridAhead = 300000;
// The grid starts this far after the first picture's arrival, so that a picture that comes a
// little late (a busy machine) still comes before its moment and the grid need not move.
constexpr int64_t kGridMargin = 60000;

struct State : qzmodel::AvModel<Decoder> {
    State() : AvModel(kMod, QZ_VIDEO_MAX_DECODERS) {}
};

State& st() {
    static State* s = new State;  // immortal: model threads may outlive main
    return *s;
}

using qzmodel::hx;

uint32_t max_decoders() {
    try {
        return qzsim::board_value<uint32_t>("/video/decoders");
    } catch (...) {
        return QZ_VIDEO_MAX_DECODERS;
    }
}

// The largest picture the board's decoder takes; the picture path's own bound by default.
std::pair<uint32_t, uint32_t> max_picture() {
    try {
        return {qzsim::board_value<uint32_t>("/video/max_width"), qzsim::board_value<uint32_t>("/video/max_height")};
    } catch (...) {
        return {qzmedia::kMaxPictureSide, qzmedia::kMaxPictureSide};
    }
}

uint32_t es_buffer_bytes() { return qzmodel::cfg_u32("/video/es_buffer_size", kDefaultEsBytes); }

std::shared_ptr<Decoder> lookup(QZ_HANDLE h, QZ_RESULT* err) { return st().lookup(h, err); }

// Codecs whose headers are read here; the others report from the decoded pictures.
bool parsed_codec(uint32_t codec) { return codec == E_QZ_VIDEO_CODEC_H264 || codec == E_QZ_VIDEO_CODEC_MPEG2; }

// Decoder events, then its monitor's, in that order, on the callback threads: a picture that
// became visible gives first frame, then start done and display change. Events that reach the
// callback thread after the decoder was stopped and started again are the earlier start's and
// are dropped: a start done tells of the running start's own first picture.
void post_events(Decoder& d, uint32_t events, uint32_t monitor_events) {
    Callback cb = d.cb;
    uint32_t path = d.path;
    const Decoder* made_by = &d;
    const uint32_t start = d.starts;
    auto still_running = [path, made_by, start] {
        auto now = st().table.at(path);
        std::lock_guard<std::mutex> g(st().mu);
        return now.get() == made_by && now->starts == start;
    };
    qzsim::post_callback(kMod, path, [cb, path, events, monitor_events, still_running] {
        if (!still_running()) return;
        if (cb.fn && (cb.flags & events)) cb.fn(cb.handle, cb.flags & events, nullptr);
        // The callback may have taken long.
        if (monitor_events && still_running()) qzsim::vmon::notify(path, monitor_events);
    });
}

void post_first_frame(Decoder& d, uint32_t monitor_events) {
    post_events(d, QZ_VIDEO_EVENT_FIRST_FRAME, monitor_events);
}

// One picture of the stream. Returns the monitor events it causes (0 for none).
uint32_t on_picture(Decoder& d, char type, bool has_pts, uint64_t pts) {
    if (!d.have_header) {
        ++d.counters.u32Skipped;  // nothing can be decoded before a sequence header
        return 0;
    }
    if (!d.shown && type != 'I') {
        ++d.counters.u32Skipped;  // decoding starts on an intra picture
        return 0;
    }
    // Resumed, a picture counts and gives its PTS when it shows.
    if (!d.backlog) {
        ++d.counters.u32Decoded;
        ++d.counters.u32Displayed;
        if (has_pts) d.pts = pts;
    }
    uint32_t events = 0;
    if (!d.shown) {
        d.shown = true;
        events = 0x1u;  // start done
    }
    if (d.info.width != d.shown_w || d.info.height != d.shown_h) {
        d.shown_w = d.info.width;
        d.shown_h = d.info.height;
        events |= 0x4u;  // display change: the picture size can be read now
    }
    return events;
}

// A sequence header declaring a picture larger than the board's decoder takes is refused, as a
// chip refuses it: nothing decodes until a header it can take.
bool header_fits(Decoder& d, const qzsim::es::VideoInfo& vi) {
    if (vi.width <= d.max_w && vi.height <= d.max_h) return true;
    ++d.counters.u32Error;
    d.have_header = false;
    return false;
}

// What the picture's colours derive from: the stream's sequence header and the path, so that
// the same programme looks the same in every run.
uint32_t header_seed(uint32_t path, const uint8_t* p, size_t n) {
    uint32_t h = 2166136261u ^ path;
    for (size_t i = 0; i < n && i < 64; ++i) h = (h ^ p[i]) * 16777619u;
    return h ? h : 1;
}

// The figures of a decoded picture, for a codec without a header parser: size, interlace and
// rate (the stream's, else from the PTS step between pictures).
void info_from_picture(Decoder& d, const qzmedia::Picture& p) {
    d.info.width = p.width();
    d.info.height = p.height();
    d.info.interlaced = p.interlaced();
    uint32_t rate = p.frame_rate_x1000();
    if (!rate && p.has_pts() && d.have_out_pts && p.pts() > d.last_out_pts && p.pts() - d.last_out_pts < 90000)
        rate = static_cast<uint32_t>(90000ull * 1000 / (p.pts() - d.last_out_pts));
    if (rate) d.info.frame_rate_x1000 = rate;
    if (p.has_pts()) {
        d.last_out_pts = p.pts();
        d.have_out_pts = true;
    }
    d.have_header = true;
}

// 33-bit PTS difference a - b, signed.
int64_t pts_delta(uint64_t a, uint64_t b) {
    int64_t dp = static_cast<int64_t>((a - b) & 0x1FFFFFFFFull);
    if (dp >= (int64_t(1) << 32)) dp -= int64_t(1) << 33;
    return dp;
}

// The moment of a decoded picture on the decoder's grid (model microseconds).
uint64_t picture_moment(Decoder& d, const qzmedia::Picture& p) {
    const int64_t arrival = static_cast<int64_t>(d.arrival_us);
    if (!p.has_pts()) return d.arrival_us;
    const int64_t dp = pts_delta(p.pts(), d.grid_pts);
    int64_t at = d.grid_us + dp * 1000 / 90;
    // A new grid on the first picture, a jump in the PTS, or a feed far ahead of the stream's
    // pace (pictures given faster than they play).
    if (!d.grid_set || dp > 90000 || dp < -90000 || at > arrival + kGridAhead) {
        d.grid_set = true;
        d.grid_pts = p.pts();
        d.grid_us = arrival + kGridMargin;
        return static_cast<uint64_t>(d.grid_us);
    }
    if (at < arrival) {
        d.grid_us += arrival - at;
        at = arrival;
    }
    return static_cast<uint64_t>(at);
}

// The moment of a resumed decoder's next picture: the grid from the picture before it, so
// that each follows the last at the stream's pace; a gap or jump in the PTS starts it again.
uint64_t resumed_moment(Decoder& d, const qzsim::video::Picture& p, uint64_t now) {
    const uint64_t after = d.recent.empty() ? now : d.recent.back().first + 1;
    if (p->has_pts() && d.grid_set) {
        const int64_t dp = pts_delta(p->pts(), d.grid_pts);
        if (dp > 0 && dp <= 90000) {
            d.grid_pts = p->pts();
            d.grid_us += dp * 1000 / 90;
            return std::max(static_cast<uint64_t>(d.grid_us), after);
        }
    }
    d.grid_set = p->has_pts();
    d.grid_pts = p->has_pts() ? p->pts() : 0;
    d.grid_us = static_cast<int64_t>(std::max(now, after));
    return static_cast<uint64_t>(d.grid_us);
}

// A picture out of the frame buffers goes on show at `moment`, and counts then.
void show_held_locked(Decoder& d, const qzsim::video::Picture& p, uint64_t moment) {
    d.picture = p;
    d.recent.emplace_back(moment, p);
    while (d.recent.size() > kRecentPictures) d.recent.pop_front();
    if (p->has_pts()) d.pts = p->pts();
    ++d.counters.u32Decoded;
    ++d.counters.u32Displayed;
}

// The display goes on from the current picture now: the pictures it was given for later
// moments, earlier ones than the current, are passed over.
uint64_t current_from_now_locked(Decoder& d) {
    const uint64_t now = qzsim::now_us();
    while (!d.recent.empty() && d.recent.back().first > now) d.recent.pop_back();
    const uint64_t at = d.recent.empty() ? now : std::max(now, d.recent.back().first + 1);
    if (d.picture && (d.recent.empty() || d.recent.back().second != d.picture)) d.recent.emplace_back(at, d.picture);
    return at;
}

// A step of a paused decoder: the next picture after the one shown, on show at once.
void step_locked(Decoder& d) {
    qzsim::video::Picture p = d.held.front();
    d.held.pop_front();
    show_held_locked(d, p, current_from_now_locked(d) + 1);
}

// Whether the frame buffers are full, so that the decoder takes nothing from its input. A
// resumed decoder first shows the pictures whose moments have come; `*wake_at` is then the
// moment of the next (0: none, or until a call changes the state).
bool frame_buffers_full(Decoder& d, uint64_t* wake_at) {
    *wake_at = 0;
    std::lock_guard<std::mutex> g(st().mu);
    if (d.paused) return d.held.size() >= kHeldPictures;
    if (!d.backlog) return false;
    if (d.frozen) {
        // The pictures pass unseen under a frozen display, which goes on live when it thaws.
        d.held.clear();
        d.backlog = false;
        return false;
    }
    const uint64_t now = qzsim::now_us();
    while (!d.held.empty()) {
        const bool grid_set = d.grid_set;
        const uint64_t grid_pts = d.grid_pts;
        const int64_t grid_us = d.grid_us;
        const uint64_t moment = resumed_moment(d, d.held.front(), now);
        if (moment > now) {
            // Not yet: the grid stays as it was until then.
            d.grid_set = grid_set;
            d.grid_pts = grid_pts;
            d.grid_us = grid_us;
            *wake_at = moment;
            break;
        }
        qzsim::video::Picture p = d.held.front();
        d.held.pop_front();
        show_held_locked(d, p, moment);
    }
    return d.held.size() >= kHeldPictures;
}

// Decodes one PES payload. `show`: the last picture that comes out becomes the current one;
// `count`: a refused payload counts as a decode error. A codec without a header parser counts
// and reports its pictures here. Called without the model's lock.
void decode_pictures(Decoder& d, const uint8_t* data, size_t len, bool has_pts, uint64_t pts, bool show, bool count) {
    std::vector<qzsim::video::Picture> out;
    bool ok;
    {
        std::lock_guard<std::mutex> dg(d.dec_mu);
        ok = d.dec.decode(data, len, has_pts, pts, &out);
    }
    std::lock_guard<std::mutex> g(st().mu);
    if (!ok && count) ++d.counters.u32Error;
    if (!parsed_codec(d.codec) && show) {
        for (const auto& p : out) {
            info_from_picture(d, *p);
            uint32_t ev = on_picture(d, p->key() ? 'I' : 'P', p->has_pts(), p->pts());
            if (ev) post_first_frame(d, ev);
        }
    }
    // Into the frame buffers: paused (also when resumed meanwhile), or resumed with pictures
    // still to show.
    if (show ? d.backlog : d.paused || (d.backlog && !d.frozen)) {
        if (parsed_codec(d.codec) || d.shown) d.held.insert(d.held.end(), out.begin(), out.end());
    } else if (show && !out.empty() && (parsed_codec(d.codec) || d.shown)) {
        d.picture = out.back();
        for (const auto& p : out) d.recent.emplace_back(picture_moment(d, *p), p);
        while (d.recent.size() > kRecentPictures) d.recent.pop_front();
    }
}

// One PES off the queue, on the decoder's thread.
void process_pes(Decoder& dr, const uint8_t* data, size_t len) {
    Decoder* d = &dr;
    qzsim::es::Pes pes;
    if (!qzsim::es::parse_pes(data, len, &pes)) {
        std::lock_guard<std::mutex> g(st().mu);
        ++d->counters.u32Error;
        return;
    }
    std::unique_lock<std::mutex> g(st().mu);
    if (!d->started) return;
    // A paused decoder decodes into its frame buffers until they are full, but its picture
    // and counters hold; a step shows the next picture.
    if (d->paused) {
        g.unlock();
        decode_pictures(*d, pes.payload, pes.payload_len, pes.has_pts, pes.pts, false, false);
        g.lock();
        if (d->paused && d->step_pending && !d->held.empty()) {
            d->step_pending = false;
            step_locked(*d);
        }
        return;
    }
    const bool show = !d->frozen;
    const uint8_t* p = pes.payload;
    size_t n = pes.payload_len;
    std::vector<size_t> starts;
    if (parsed_codec(d->codec)) qzsim::es::for_each_start_code(p, n, [&](size_t off) { starts.push_back(off); });
    bool pts_used = false;
    for (size_t i = 0; i < starts.size(); ++i) {
        size_t off = starts[i];
        size_t end = i + 1 < starts.size() ? starts[i + 1] - 3 : n;
        if (off >= end) continue;
        const uint8_t* u = p + off;
        size_t ul = end - off;
        char pic = 0;
        if (d->codec == E_QZ_VIDEO_CODEC_H264) {
            uint8_t type = u[0] & 0x1F;
            if (type == 7) {
                qzsim::es::VideoInfo vi;
                if (qzsim::es::h264_parse_sps(u, ul, &vi) && header_fits(*d, vi)) {
                    d->info = vi;
                    d->have_header = true;
                    if (!d->seed) d->seed = header_seed(d->path, u, ul);
                }
            } else if (type == 1 || type == 5) {
                pic = qzsim::es::h264_slice_picture(u, ul);
            }
        } else if (d->codec == E_QZ_VIDEO_CODEC_MPEG2) {
            if (u[0] == 0xB3) {
                qzsim::es::VideoInfo vi;
                if (qzsim::es::mpeg2_parse_sequence(u + 1, ul - 1, &vi) && header_fits(*d, vi)) {
                    vi.interlaced = d->info.interlaced;
                    d->info = vi;
                    d->have_header = true;
                    if (!d->seed) d->seed = header_seed(d->path, u, ul);
                }
            } else if (u[0] == 0xB5 && d->have_header) {
                qzsim::es::VideoInfo vi = d->info;
                if (qzsim::es::mpeg2_parse_sequence_ext(u + 1, ul - 1, &vi) && header_fits(*d, vi)) d->info = vi;
            } else if (u[0] == 0x00) {
                pic = qzsim::es::mpeg2_picture_type(u + 1, ul - 1);
            }
        }
        if (pic) {
            d->held_events |= on_picture(*d, pic, pes.has_pts && !pts_used, pes.pts);
            pts_used = true;
            if (d->held_events) ++d->held_pictures;
        }
    }
    g.unlock();
    decode_pictures(*d, pes.payload, pes.payload_len, pes.has_pts, pes.pts, show, true);
    // The events of a picture wait until it can be seen, so that the first frame is never a
    // black window; a picture libavcodec does not give out within a few is not waited for.
    g.lock();
    if (d->held_events && (d->picture || d->held_pictures > kEventWaitPictures || !show)) {
        post_first_frame(*d, d->held_events);
        d->held_events = 0;
        d->held_pictures = 0;
    }
}

// The feed's side: the PES joins the decoder's queue.
void consume_pes(const std::weak_ptr<Decoder>& wd, const uint8_t* data, size_t len) {
    auto d = wd.lock();
    if (!d) return;
    {
        std::lock_guard<std::mutex> g(st().mu);
        if (!d->started || d->eos) return;
    }
    std::unique_lock<std::mutex> q(d->q_mu);
    auto room = [&] { return d->q_stop || d->queued == 0 || d->queued + len <= d->es_bytes; };
    // A decoder waiting for a frame buffer takes nothing meanwhile: no use waiting for it.
    if (!room() && !d->q_stalled) d->q_cv.wait_for(q, kQueueWait, room);
    if (d->q_stop) return;
    if (!room()) {
        // The buffer overflows: reported once until it takes input again.
        const bool first = !d->q_overflow;
        d->q_overflow = true;
        q.unlock();
        std::lock_guard<std::mutex> g(st().mu);
        ++d->counters.u32Dropped;
        if (first) post_events(*d, QZ_VIDEO_EVENT_DECODE_ERROR, 0);
        return;
    }
    d->q_overflow = false;
    d->queue.push_back(Decoder::Queued{std::vector<uint8_t>(data, data + len), qzsim::now_us()});
    d->queued += len;
    d->q_cv.notify_all();
}

void decode_loop(std::shared_ptr<Decoder> d) {
    qzsim::block_console_signals();
    pthread_setname_np(pthread_self(), "video_decode");
    std::unique_lock<std::mutex> q(d->q_mu);
    while (!d->q_stop) {
        uint64_t wake_at = 0;
        const bool full = frame_buffers_full(*d, &wake_at);
        if (full || d->queue.empty()) {
            d->q_stalled = full;
            d->q_busy = false;
            d->q_cv.notify_all();  // a settle, or a delivery waiting for room
            if (wake_at)
                d->q_cv.wait_until(q, std::chrono::steady_clock::time_point(std::chrono::microseconds(wake_at)));
            else
                d->q_cv.wait(q);
            continue;
        }
        d->q_stalled = false;
        d->q_busy = true;
        Decoder::Queued item = std::move(d->queue.front());
        d->queue.pop_front();
        q.unlock();
        d->arrival_us = item.at_us;
        process_pes(*d, item.pes.data(), item.pes.size());
        q.lock();
        if (d->q_stop) break;  // a stop drops the rest
        d->queued -= item.pes.size();
        if (d->queued + 65536 > d->es_bytes) d->q_cv.notify_all();  // a delivery may wait for room
    }
    d->q_busy = d->q_stalled = false;
    d->q_cv.notify_all();
}

// A call freed a frame buffer or resumed: the decoder looks again.
void wake_decoder(QZ_HANDLE h) {
    QZ_RESULT r;
    auto d = lookup(h, &r);
    if (!d) return;
    {
        std::lock_guard<std::mutex> q(d->q_mu);
        d->q_stalled = false;
    }
    d->q_cv.notify_all();
}

void start_worker(const std::shared_ptr<Decoder>& d) {
    std::lock_guard<std::mutex> q(d->q_mu);
    if (d->worker.joinable() && d->worker_pid == ::getpid()) return;
    if (d->worker.joinable()) new std::thread(std::move(d->worker));  // the parent's, before a fork: not here
    d->q_stop = false;
    d->queue.clear();
    d->queued = 0;
    d->q_stalled = d->q_overflow = false;
    d->es_bytes = es_buffer_bytes();
    d->worker_pid = ::getpid();
    d->worker = std::thread(decode_loop, d);
}

// Ends the decoder's thread and drops its queue; returns when no PES is being decoded.
void stop_worker(Decoder& d) {
    std::thread t;
    {
        std::lock_guard<std::mutex> q(d.q_mu);
        d.q_stop = true;
        d.queue.clear();
        d.queued = 0;
        t.swap(d.worker);
    }
    d.q_cv.notify_all();
    if (!t.joinable()) return;
    if (d.worker_pid == ::getpid() && t.get_id() != std::this_thread::get_id()) t.join();
    else new std::thread(std::move(t));  // not ours to join (a fork's parent, or itself)
    std::lock_guard<std::mutex> q(d.q_mu);
    d.queued = 0;
}

// Waits until the queue is decoded; with `drop`, empties it first.
bool wait_queue(Decoder& d, bool drop, uint32_t timeout_ms) {
    std::unique_lock<std::mutex> q(d.q_mu);
    if (drop) {
        for (const auto& item : d.queue) d.queued -= item.pes.size();
        d.queue.clear();
        d.q_cv.notify_all();
    }
    if (!d.worker.joinable() || d.worker.get_id() == std::this_thread::get_id()) return d.queue.empty();
    // A decoder whose frame buffers are full decodes no more until a call frees one.
    return d.q_cv.wait_for(q, std::chrono::milliseconds(timeout_ms),
                           [&] { return d.q_stop || (!d.q_busy && (d.queue.empty() || d.q_stalled)); });
}

// What selector 6 describes: the I-frame on show, else the mode SetMode gave, else the
// stream's picture. False when there is none yet.
bool picture_info_locked(const Decoder& d, QZ_VIDEO_PictureInfo_t* pi) {
    *pi = {};
    pi->u16Size = sizeof *pi;
    pi->eCodec = d.codec;
    if (d.iframe) {
        pi->u16Width = static_cast<QZ_U16>(d.iframe->width());
        pi->u16Height = static_cast<QZ_U16>(d.iframe->height());
        return true;
    }
    if (d.mode_set) {
        const QZ_VIDEO_ModeInfo_t& m = d.mode_info;
        pi->u16Width = static_cast<QZ_U16>(m.u16Width ? m.u16Width : m.u32Width);
        pi->u16Height = static_cast<QZ_U16>(m.u16Height ? m.u16Height : m.u32Height);
        pi->u32FrameRate = m.u16FrameRate;
        pi->u8Interlace = m.u8Interlace ? 1 : 0;
        return pi->u16Width && pi->u16Height;
    }
    if (!d.shown) return false;
    pi->u16Width = static_cast<QZ_U16>(d.shown_w);
    pi->u16Height = static_cast<QZ_U16>(d.shown_h);
    pi->u32FrameRate = d.info.frame_rate_x1000;
    pi->u8Interlace = d.info.interlaced ? 1 : 0;
    return true;
}

// The frame SetMode names: `len` bytes at `pa`, all inside one area of the memory map.
const uint8_t* arena_range(QZ_PHY pa, size_t len) {
    if (!pa || !len) return nullptr;
    return static_cast<const uint8_t*>(qzsim::phys_range_to_virt(pa, len));
}

void start_decoder(const std::shared_ptr<Decoder>& d, QZ_U32 eCodec) {
    // A start while started begins again: what the old codec still had queued goes.
    qzsim::av::detach_pes_sink(qzsim::video::live_path(d->path), qzsim::av::Kind::Video);
    stop_worker(*d);
    const auto bound = max_picture();
    {
        std::lock_guard<std::mutex> g(st().mu);
        d->started = true;
        ++d->starts;
        d->codec = eCodec;
        d->max_w = bound.first;
        d->max_h = bound.second;
        d->info = {};
        d->have_header = false;
        d->shown = false;
        d->shown_w = d->shown_h = 0;
        uint16_t size = sizeof(QZ_VIDEO_DebugCounters_t);
        d->counters = {};
        d->counters.u16Size = size;
        d->pts = 0;
        d->seed = 0;
        d->picture = nullptr;
        d->paused = d->frozen = d->step_pending = false;
        d->eos = d->play_done = false;
        d->have_out_pts = false;
        d->held_events = d->held_pictures = 0;
        d->grid_set = false;
        d->recent.clear();
        d->held.clear();
        d->backlog = false;
    }
    {
        // A codec libavcodec does not have still plays its headers (events, sizes).
        std::lock_guard<std::mutex> dg(d->dec_mu);
        d->dec.open(eCodec, bound.first, bound.second);
        std::lock_guard<std::mutex> g(st().mu);
        d->dec.set_intra_only(d->trick != E_QZ_VIDEO_TRICK_DEC_ALL);
    }
    start_worker(d);
    std::weak_ptr<Decoder> wd = d;
    qzsim::av::attach_pes_sink(qzsim::video::live_path(d->path), qzsim::av::Kind::Video,
                               [wd](const uint8_t* p, size_t n) { consume_pes(wd, p, n); });
}

void stop_locked_parts(const std::shared_ptr<Decoder>& d) {
    // The sink is detached without the model lock: a delivery in progress takes it.
    qzsim::av::detach_pes_sink(qzsim::video::live_path(d->path), qzsim::av::Kind::Video);
    stop_worker(*d);
    std::lock_guard<std::mutex> g(st().mu);
    d->started = false;
    d->driven = false;
}


void dump(bool) {
    for (uint32_t i = 0; i < QZ_VIDEO_MAX_DECODERS; ++i) {
        auto d = st().table.at(i);
        if (!d) continue;
        std::lock_guard<std::mutex> g(st().mu);
        printf("[VIDEO] path %u started %d codec %u %ux%u decoded %u pts %llu refs %d\n", d->path, d->started,
               d->codec, d->info.width, d->info.height, d->counters.u32Decoded,
               static_cast<unsigned long long>(d->pts), st().table.refs(i));
    }
}

}  // namespace

namespace qzsim::video {

uint32_t live_path(uint32_t dec_path) { return dec_path == 1 ? QZ_VIDEO_LIVE_PATH_1 : QZ_VIDEO_LIVE_PATH_0; }

bool drive(uint32_t dec_path, uint32_t codec) {
    if (!st().lc.inited() || dec_path >= QZ_VIDEO_MAX_DECODERS) return false;
    auto d = st().table.at(dec_path);
    if (!d || codec == E_QZ_VIDEO_CODEC_NONE || codec > E_QZ_VIDEO_CODEC_MAX) return false;
    if (!qzmedia::available()) return false;
    {
        std::lock_guard<std::mutex> g(st().mu);
        if (d->started) return true;  // a decoder its owner started plays on as it is
        d->driven = true;
    }
    start_decoder(d, codec);
    return true;
}

void release(uint32_t dec_path) {
    if (!st().lc.inited() || dec_path >= QZ_VIDEO_MAX_DECODERS) return;
    auto d = st().table.at(dec_path);
    if (!d) return;
    {
        std::lock_guard<std::mutex> g(st().mu);
        if (!d->driven) return;
        d->driven = false;
    }
    stop_locked_parts(d);
}

uint32_t decoded_pictures(uint32_t dec_path) {
    auto d = dec_path < QZ_VIDEO_MAX_DECODERS ? st().table.at(dec_path) : nullptr;
    if (!d) return 0;
    std::lock_guard<std::mutex> g(st().mu);
    return d->counters.u32Decoded;
}

int opened_stream_type(uint32_t dec_path) {
    auto d = dec_path < QZ_VIDEO_MAX_DECODERS ? st().table.at(dec_path) : nullptr;
    if (!d) return -1;
    std::lock_guard<std::mutex> g(st().mu);
    return static_cast<int>(d->stream_type);
}

bool settle(uint32_t dec_path, uint32_t timeout_ms) {
    auto d = dec_path < QZ_VIDEO_MAX_DECODERS ? st().table.at(dec_path) : nullptr;
    return d && wait_queue(*d, false, timeout_ms);
}

bool source_picture(QZ_HANDLE dec, qzsim::display::SourcePicture* out, uint64_t at_us) {
    QZ_RESULT r;
    auto d = lookup(dec, &r);
    if (!d) return false;
    std::lock_guard<std::mutex> g(st().mu);
    *out = {};
    if (d->iframe) {
        out->valid = true;
        out->width = d->iframe->width();
        out->height = d->iframe->height();
        out->codec = d->codec;
        out->image = d->iframe;
        return true;
    }
    if (d->mode_set) {
        const QZ_VIDEO_ModeInfo_t& m = d->mode_info;
        out->valid = true;
        out->width = m.u16Width ? m.u16Width : m.u32Width;
        out->height = m.u16Height ? m.u16Height : m.u32Height;
        out->frame_rate_x1000 = m.u16FrameRate;
        out->interlaced = m.u8Interlace != 0;
        out->seed = 0x0B;  // colour bars of the timing generator
        out->bars = true;
        out->image = d->mode_picture;
        if (!out->width || !out->height) out->valid = false;
        return true;
    }
    out->valid = d->shown;
    out->width = d->shown_w;
    out->height = d->shown_h;
    out->frame_rate_x1000 = d->info.frame_rate_x1000;
    out->interlaced = d->info.interlaced;
    out->codec = d->codec;
    out->frame = d->counters.u32Decoded;
    out->seed = d->seed;
    out->bars = false;  // a stream shows black until its first picture is decoded
    out->image = d->picture;
    if (at_us && d->picture && !d->recent.empty() && d->recent.back().second == d->picture) {
        // The newest picture whose moment has come by `at_us` (the oldest kept, if none has).
        auto it = d->recent.rbegin();
        while (it != d->recent.rend() && it->first > at_us) ++it;
        out->image = it != d->recent.rend() ? it->second : d->recent.front().second;
    }
    return true;
}

}  // namespace qzsim::video

extern "C" {

QZ_RESULT QZ_VIDEO_Init(const QZ_VIDEO_InitParams_t* pstInit) {
    // Pictures will be decoded: the media module loads beside what comes before the first.
    return st().init(__func__, pstInit, sizeof(QZ_VIDEO_InitParams_t), [] {
        qzmedia::load_ahead();
        return QZ_OK;
    });
}

QZ_RESULT QZ_VIDEO_DeInit(void) {
    return st().deinit(__func__, [] {
        for (uint32_t i = 0; i < QZ_VIDEO_MAX_DECODERS; ++i) {
            if (auto d = st().table.at(i)) stop_locked_parts(d);
            qzsim::quiesce_callbacks(kMod, i);
        }
        st().table.clear();
    });
}

QZ_RESULT QZ_VIDEO_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) { return st().set_debug(__func__, eCmd, u32Value, dump); }

QZ_RESULT QZ_VIDEO_GetCaps(QZ_VIDEO_Caps_t* pstCaps) {
    return st().caps(__func__, pstCaps, [](QZ_VIDEO_Caps_t& c) {
        c.u32MaxDecoders = max_decoders();
        c.u32SupportedCodecs = 0;
        for (uint32_t codec : {E_QZ_VIDEO_CODEC_MPEG2, E_QZ_VIDEO_CODEC_H264, E_QZ_VIDEO_CODEC_AVS, E_QZ_VIDEO_CODEC_HEVC})
            if (qzmedia::codec_known(codec)) c.u32SupportedCodecs |= 1u << codec;
    });
}

QZ_RESULT QZ_VIDEO_Open(const QZ_VIDEO_PlayerAttr_t* pstAttr, QZ_HANDLE* phDec) {
    auto d = std::make_shared<Decoder>();
    bool valid = pstAttr && pstAttr->u8DecoderPath < QZ_VIDEO_MAX_DECODERS && pstAttr->u8DecoderPath < max_decoders() &&
                 pstAttr->eStreamType <= E_QZ_VIDEO_STREAM_OTHER;
    if (valid) {
        d->path = pstAttr->u8DecoderPath;
        d->stream_type = pstAttr->eStreamType;
        d->es_bytes = es_buffer_bytes();
    }
    return st().open(__func__,
                     qzsim::fmt("{path %u, type %u}", pstAttr ? pstAttr->u8DecoderPath : 0, pstAttr ? pstAttr->eStreamType : 0),
                     valid, d->path, d, phDec);
}

QZ_RESULT QZ_VIDEO_GetHandle(QZ_U32 eDecPath, QZ_HANDLE* phDec) {
    return st().get(__func__, qzsim::fmt("%u", eDecPath), eDecPath < QZ_VIDEO_MAX_DECODERS, eDecPath, phDec);
}

QZ_RESULT QZ_VIDEO_DupHandle(QZ_HANDLE hDec, QZ_U8 bStrongRef, QZ_HANDLE* phNew) {
    return st().dup(__func__, hDec, bStrongRef, phNew);
}

QZ_RESULT QZ_VIDEO_Close(QZ_HANDLE hDec) {
    return st().close(__func__, hDec, [](const std::shared_ptr<Decoder>& last, uint32_t) { stop_locked_parts(last); });
}

QZ_RESULT QZ_VIDEO_Start(QZ_HANDLE hDec, QZ_U32 eCodec) {
    QZ_RESULT r = QZ_OK;
    auto d = lookup(hDec, &r);
    if (d) {
        if (eCodec == E_QZ_VIDEO_CODEC_NONE || eCodec > E_QZ_VIDEO_CODEC_MAX) {
            r = QZ_ERR_INVALID_PARAMETER;
        } else if (!qzmedia::available()) {
            r = QZ_ERR_FAILED;  // no decoding without the media module (its loader said why)
        } else {
            start_decoder(d, eCodec);
        }
    }
    return st().traced(__func__, qzsim::fmt("%s, %u", hx(hDec).c_str(), eCodec), r);
}

QZ_RESULT QZ_VIDEO_Stop(QZ_HANDLE hDec) {
    QZ_RESULT r = QZ_OK;
    auto d = lookup(hDec, &r);
    if (d) stop_locked_parts(d);
    return st().traced(__func__, hx(hDec), r);
}

QZ_RESULT QZ_VIDEO_RegisterCallback(QZ_HANDLE hDec, const QZ_VIDEO_CallbackParams_t* pstCb) {
    return st().register_callback(__func__, hDec, pstCb);
}

QZ_RESULT QZ_VIDEO_UnRegisterCallback(QZ_HANDLE hDec, QZ_U32 u32EventFlags) {
    QZ_RESULT r = QZ_OK;
    auto d = lookup(hDec, &r);
    if (d) {
        {
            std::lock_guard<std::mutex> g(st().mu);
            d->cb.remove(u32EventFlags);
        }
        qzsim::quiesce_callbacks(kMod, d->path);
    }
    return st().traced(__func__, qzsim::fmt("%s, 0x%x", hx(hDec).c_str(), u32EventFlags), r);
}

QZ_RESULT QZ_VIDEO_GetAttr(QZ_HANDLE hDec, QZ_U32 eAttr, void* pValue) {
    QZ_RESULT r = QZ_OK;
    auto d = lookup(hDec, &r);
    if (d) {
        std::lock_guard<std::mutex> g(st().mu);
        if (!pValue) {
            r = QZ_ERR_INVALID_PARAMETER;
        } else {
            switch (eAttr) {
            case E_QZ_VIDEO_ATTR_DROP_ERROR_FRAME:
                *static_cast<uint8_t*>(pValue) = d->drop_error;
                break;
            case E_QZ_VIDEO_ATTR_DEBUG_COUNTERS: {
                QZ_VIDEO_DebugCounters_t c = d->counters;
                c.u16Size = sizeof(c);
                std::memcpy(pValue, &c, sizeof(c));
                break;
            }
            case E_QZ_VIDEO_ATTR_CURRENT_PTS:
                std::memcpy(pValue, &d->pts, sizeof(uint64_t));
                break;
            case E_QZ_VIDEO_ATTR_PICTURE_INFO: {
                QZ_VIDEO_PictureInfo_t pi{};
                // Nothing to report before the first picture is decoded.
                if (!picture_info_locked(*d, &pi)) {
                    r = QZ_ERR_NOT_AVAILABLE;
                    break;
                }
                std::memcpy(pValue, &pi, sizeof(pi));
                break;
            }
            case E_QZ_VIDEO_ATTR_MODE:
                std::memcpy(pValue, &d->mode, 4);
                break;
            case E_QZ_VIDEO_ATTR_START_MODE:
                std::memcpy(pValue, &d->start_mode, 4);
                break;
            case E_QZ_VIDEO_ATTR_FIFO_CONTROL:
                std::memcpy(pValue, &d->fifo, 4);
                break;
            default:
                r = QZ_ERR_NOT_SUPPORT;
            }
        }
    }
    return st().traced(__func__, qzsim::fmt("%s, %u", hx(hDec).c_str(), eAttr), r);
}

QZ_RESULT QZ_VIDEO_SetAttr(QZ_HANDLE hDec, QZ_U32 eAttr, const void* pValue) {
    QZ_RESULT r = QZ_OK;
    auto d = lookup(hDec, &r);
    if (d) {
        std::lock_guard<std::mutex> g(st().mu);
        if (!pValue) {
            r = QZ_ERR_INVALID_PARAMETER;
        } else {
            switch (eAttr) {
            case E_QZ_VIDEO_ATTR_DROP_ERROR_FRAME:
                d->drop_error = *static_cast<const uint8_t*>(pValue);
                break;
            case E_QZ_VIDEO_ATTR_MODE:
                std::memcpy(&d->mode, pValue, 4);
                break;
            case E_QZ_VIDEO_ATTR_START_MODE:
                std::memcpy(&d->start_mode, pValue, 4);
                break;
            case E_QZ_VIDEO_ATTR_FIFO_CONTROL:
                std::memcpy(&d->fifo, pValue, 4);
                break;
            case E_QZ_VIDEO_ATTR_DEBUG_COUNTERS:
            case E_QZ_VIDEO_ATTR_CURRENT_PTS:
            case E_QZ_VIDEO_ATTR_PICTURE_INFO:
                r = QZ_ERR_INVALID_PARAMETER;  // read only
                break;
            default:
                r = QZ_ERR_NOT_SUPPORT;
            }
        }
    }
    return st().traced(__func__, qzsim::fmt("%s, %u", hx(hDec).c_str(), eAttr), r);
}

// ---------------------------------------------------------------- playback control

}  // extern "C"

namespace {

using Body = std::function<QZ_RESULT(Decoder&)>;
QZ_RESULT on_decoder(QZ_HANDLE h, const char* fn, const std::string& args, const Body& body) {
    return st().with(h, fn, args, body);
}
std::string hu(QZ_HANDLE h, QZ_U32 v) { return qzsim::fmt("%s, %u", hx(h).c_str(), v); }

}  // namespace

extern "C" {

QZ_RESULT QZ_VIDEO_Pause(QZ_HANDLE hDec) {
    return on_decoder(hDec, __func__, hx(hDec), [](Decoder& d) {
        d.paused = true;
        return QZ_OK;
    });
}

QZ_RESULT QZ_VIDEO_Resume(QZ_HANDLE hDec) {
    bool resumed = false;
    QZ_RESULT r = on_decoder(hDec, __func__, hx(hDec), [&](Decoder& d) {
        if (!d.paused) return QZ_OK;
        d.paused = false;
        d.step_pending = false;
        // What the frame buffers and the input hold plays on from the picture shown, at the
        // stream's pace from now.
        d.backlog = true;
        const uint64_t now = current_from_now_locked(d);
        d.grid_set = d.picture && d.picture->has_pts();
        if (d.grid_set) {
            d.grid_pts = d.picture->pts();
            d.grid_us = static_cast<int64_t>(now);
        }
        resumed = true;
        return QZ_OK;
    });
    if (resumed) wake_decoder(hDec);
    return r;
}

QZ_RESULT QZ_VIDEO_FreezeDisp(QZ_HANDLE hDec, QZ_U8 bFreeze) {
    return on_decoder(hDec, __func__, hu(hDec, bFreeze), [&](Decoder& d) {
        d.frozen = bFreeze != 0;
        return QZ_OK;
    });
}

QZ_RESULT QZ_VIDEO_StepDisp(QZ_HANDLE hDec) {
    bool stepped = false;
    QZ_RESULT r = on_decoder(hDec, __func__, hx(hDec), [&](Decoder& d) {
        if (!d.paused) return QZ_OK;
        if (d.held.empty()) {
            d.step_pending = true;  // the next picture decoded shows
        } else {
            step_locked(d);
            stepped = true;  // a frame buffer is free: the decoder goes on
        }
        return QZ_OK;
    });
    if (stepped) wake_decoder(hDec);
    return r;
}

QZ_RESULT QZ_VIDEO_SetSpeed(QZ_HANDLE hDec, QZ_U32 eSpeed) {
    return on_decoder(hDec, __func__, hu(hDec, eSpeed), [&](Decoder& d) {
        if (eSpeed > E_QZ_VIDEO_SPEED_MAX) return QZ_ERR_INVALID_PARAMETER;
        d.speed = eSpeed;
        return QZ_OK;
    });
}

QZ_RESULT QZ_VIDEO_SetTrickMode(QZ_HANDLE hDec, QZ_U32 eTrickMode) {
    QZ_RESULT r = QZ_OK;
    auto d = lookup(hDec, &r);
    if (d) {
        if (eTrickMode > E_QZ_VIDEO_TRICK_DEC_KEY) {
            r = QZ_ERR_INVALID_PARAMETER;
        } else {
            std::lock_guard<std::mutex> dg(d->dec_mu);
            std::lock_guard<std::mutex> g(st().mu);
            d->trick = eTrickMode;
            d->dec.set_intra_only(eTrickMode != E_QZ_VIDEO_TRICK_DEC_ALL);
        }
    }
    return st().traced(__func__, hu(hDec, eTrickMode), r);
}

QZ_RESULT QZ_VIDEO_GetTrickMode(QZ_HANDLE hDec, QZ_U32* peTrickMode) {
    return on_decoder(hDec, __func__, hx(hDec), [&](Decoder& d) {
        if (!peTrickMode) return QZ_ERR_INVALID_PARAMETER;
        *peTrickMode = d.trick;
        return QZ_OK;
    });
}

QZ_RESULT QZ_VIDEO_Flush(QZ_HANDLE hDec, QZ_U32 eFlushType) {
    QZ_RESULT r = QZ_OK;
    auto d = lookup(hDec, &r);
    if (d) {
        if (eFlushType != E_QZ_VIDEO_FLUSH_KEEP_PICTURE && eFlushType != E_QZ_VIDEO_FLUSH_ALL) {
            r = QZ_ERR_INVALID_PARAMETER;
        } else {
            wait_queue(*d, true, 5000);  // what is queued goes with what the decoder holds
            std::lock_guard<std::mutex> dg(d->dec_mu);
            d->dec.flush();
            std::lock_guard<std::mutex> g(st().mu);
            d->flush_type = eFlushType;
            if (eFlushType == E_QZ_VIDEO_FLUSH_ALL) d->picture = nullptr;
            d->recent.clear();
            d->held.clear();
            d->backlog = false;
            d->grid_set = false;
        }
    }
    return st().traced(__func__, hu(hDec, eFlushType), r);
}

QZ_RESULT QZ_VIDEO_SetEndOfStream(QZ_HANDLE hDec, QZ_U32 eFlushType) {
    QZ_RESULT r = QZ_OK;
    auto d = lookup(hDec, &r);
    if (d) {
        {
            std::lock_guard<std::mutex> g(st().mu);
            d->eos = true;  // no more input is taken
            d->flush_type = eFlushType;
        }
        wait_queue(*d, false, 5000);  // what was queued before the end is decoded first
        std::vector<qzsim::video::Picture> out;
        {
            std::lock_guard<std::mutex> dg(d->dec_mu);
            d->dec.drain(&out);
        }
        std::lock_guard<std::mutex> g(st().mu);
        if (d->paused || d->backlog) {
            d->held.insert(d->held.end(), out.begin(), out.end());  // they show in their turn
        } else if (!out.empty() && !d->frozen) {
            d->picture = out.back();
        }
        d->play_done = true;  // the queue is empty once the decoder has given out what it held
    }
    return st().traced(__func__, hu(hDec, eFlushType), r);
}

QZ_RESULT QZ_VIDEO_IsPlayDone(QZ_HANDLE hDec, QZ_U8* pbPlayDone) {
    return on_decoder(hDec, __func__, hx(hDec), [&](Decoder& d) {
        if (!pbPlayDone) return QZ_ERR_INVALID_PARAMETER;
        *pbPlayDone = d.play_done ? 1 : 0;
        return QZ_OK;
    });
}

QZ_RESULT QZ_VIDEO_GetDecQVacancy(QZ_HANDLE hDec, QZ_U32* pu32Vacancy) {
    QZ_RESULT r = QZ_OK;
    auto d = lookup(hDec, &r);
    if (d) {
        if (!pu32Vacancy) {
            r = QZ_ERR_INVALID_PARAMETER;
        } else {
            std::lock_guard<std::mutex> q(d->q_mu);
            *pu32Vacancy = d->queued < d->es_bytes ? static_cast<QZ_U32>(d->es_bytes - d->queued) : 0;
        }
    }
    return st().traced(__func__, hx(hDec), r);
}

QZ_RESULT QZ_VIDEO_PlayIFrame(QZ_HANDLE hDec, const QZ_VIDEO_IFrameData_t* pstIFrame) {
    QZ_RESULT r = QZ_OK;
    auto d = lookup(hDec, &r);
    if (d) {
        if (!pstIFrame || !pstIFrame->pData || !pstIFrame->u32Size || pstIFrame->u32Size > (16u << 20)) {
            r = QZ_ERR_INVALID_PARAMETER;
        } else {
            // Decoded on the caller's thread: the picture size can be read as soon as this returns.
            const auto bound = max_picture();
            auto pic = qzmedia::decode_still(pstIFrame->eCodec, static_cast<const uint8_t*>(pstIFrame->pData),
                                             pstIFrame->u32Size, bound.first, bound.second);
            std::lock_guard<std::mutex> g(st().mu);
            if (!pic) {
                r = QZ_ERR_INVALID_PARAMETER;  // not a picture of that codec
            } else {
                d->iframe = pic;
                d->codec = pstIFrame->eCodec;
            }
        }
    }
    return st().traced(__func__, qzsim::fmt("%s, {%u bytes, codec %u}", hx(hDec).c_str(),
                                            pstIFrame ? pstIFrame->u32Size : 0, pstIFrame ? pstIFrame->eCodec : 0),
                       r);
}

QZ_RESULT QZ_VIDEO_StopIFrame(QZ_HANDLE hDec) {
    return on_decoder(hDec, __func__, hx(hDec), [](Decoder& d) {
        d.iframe = nullptr;
        return QZ_OK;
    });
}

QZ_RESULT QZ_VIDEO_SetCodecParam(QZ_HANDLE hDec, const QZ_VIDEO_CodecParam_t* pstParam) {
    return on_decoder(hDec, __func__, qzsim::fmt("%s, codec %u", hx(hDec).c_str(), pstParam ? pstParam->eCodec : 0),
                      [&](Decoder& d) {
                          if (!pstParam) return QZ_ERR_INVALID_PARAMETER;
                          d.codec_param = *pstParam;
                          return QZ_OK;
                      });
}

QZ_RESULT QZ_VIDEO_Clear(QZ_HANDLE hDec, const QZ_VIDEO_ClearParams_t* pstClear) {
    return on_decoder(hDec, __func__, qzsim::fmt("%s, stage %u", hx(hDec).c_str(), pstClear ? pstClear->eStage : 0),
                      [&](Decoder& d) {
                          if (!pstClear || pstClear->eStage > E_QZ_VIDEO_VDEC_STAGE_3) return QZ_ERR_INVALID_PARAMETER;
                          d.clear = *pstClear;
                          return QZ_OK;
                      });
}

QZ_RESULT QZ_VIDEO_SetMode(QZ_HANDLE hDec, const QZ_VIDEO_ModeInfo_t* pstMode) {
    QZ_RESULT r = QZ_OK;
    auto d = lookup(hDec, &r);
    if (d) {
        qzsim::video::Picture frame;
        if (!pstMode) {
            r = QZ_ERR_INVALID_PARAMETER;
        } else if (pstMode->u32FrameAddr) {
            // The frame is copied now: the caller may free or reuse its memory afterwards.
            uint32_t w = pstMode->u16Width ? pstMode->u16Width : 1920;
            uint32_t h = pstMode->u16Height ? pstMode->u16Height : 1080;
            const uint8_t* src = arena_range(pstMode->u32FrameAddr, size_t(w) * h * 2);
            if (!src || !(frame = qzmedia::picture_from_yuy2(src, w, h, w * 2))) r = QZ_ERR_INVALID_PARAMETER;
        }
        if (r == QZ_OK) {
            std::lock_guard<std::mutex> g(st().mu);
            d->mode_info = *pstMode;
            d->mode = pstMode->u32Mode;
            d->mode_set = true;
            d->mode_picture = frame;
        }
    }
    return st().traced(__func__,
                       qzsim::fmt("%s, {mode %u, pa 0x%08x, %ux%u}", hx(hDec).c_str(), pstMode ? pstMode->u32Mode : 0,
                                  pstMode ? pstMode->u32FrameAddr : 0, pstMode ? pstMode->u16Width : 0,
                                  pstMode ? pstMode->u16Height : 0),
                       r);
}

}  // extern "C"
