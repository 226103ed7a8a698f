#include "broadcast.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <qzsim/qzsim.h>

#include "dmx_feed.h"
#include "model_config.h"
#include "ts.h"

namespace qzsim::broadcast {
namespace {

struct Holder {
    uint32_t key;
    Channel ch;
    uint64_t from_ms;
};

struct Player {
    std::mutex mu;
    std::vector<Holder> holders;  // the last one plays
    std::atomic<uint64_t> changes{0};  // of the holders: the player reads them again
    qzsim::Worker* worker = new qzsim::Worker;
    bool started = false;
};

Player& player() {
    static Player* p = [] {
        auto* pl = new Player;  // immortal: the worker may outlive main
        // The child of a fork has no worker thread: the next hold starts a fresh one.
        qzsim::on_fork_child([pl] {
            new (&pl->mu) std::mutex();
            pl->worker = new qzsim::Worker;
            pl->started = false;
        });
        return pl;
    }();
    return *p;
}

// A channel's stream file, read in bounded pieces with pread: never whole, so that a huge
// file costs no memory and the player can move to another channel at once.
constexpr size_t kHead = 8u << 20;                 // analysed for the rate and counters
constexpr size_t kWindow = qzts::kPacket * 1024;   // read at a time while playing

struct Stream {
    int fd = -1;
    uint64_t start = 0;  // offset of the first whole packet
    uint64_t bytes = 0;  // whole packets from there
    std::vector<uint8_t> window;
    uint64_t window_at = 0;  // position of the window in the stream (from `start`)

    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        bytes = 0;
        window.clear();
    }
    // The packet at `pos` (below `bytes`), or nullptr when the file no longer holds it.
    const uint8_t* packet(uint64_t pos) {
        if (pos < window_at || pos + qzts::kPacket > window_at + window.size()) {
            uint64_t n = bytes - pos < kWindow ? bytes - pos : kWindow;
            window.resize(static_cast<size_t>(n));
            window_at = pos;
            if (!read_at(fd, window.data(), window.size(), start + pos)) {
                window.clear();
                return nullptr;
            }
        }
        return window.data() + (pos - window_at);
    }
    static bool read_at(int fd, uint8_t* buf, size_t len, uint64_t off) {
        while (len > 0) {
            ssize_t n = ::pread(fd, buf, len, static_cast<off_t>(off));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            buf += n;
            len -= static_cast<size_t>(n);
            off += static_cast<uint64_t>(n);
        }
        return true;
    }
};

const char* file_kind(mode_t m) {
    if (S_ISCHR(m) || S_ISBLK(m)) return "a device";
    if (S_ISFIFO(m)) return "a FIFO";
    if (S_ISDIR(m)) return "a folder";
    if (S_ISSOCK(m)) return "a socket";
    return "not a regular file";
}

// Opens a stream file and analyses its head. Only a regular file is played: a device or a
// FIFO never ends (or never opens). False with the reason.
bool open_stream(const std::string& path, Stream* s, qzts::LoopInfo* info, std::string* why,
                 size_t head_max = kHead) {
    if (path.empty()) {
        *why = "the path leaves the device's root/";
        return false;
    }
    // Not blocking, so that opening a FIFO cannot hold the player.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        *why = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *why = std::string("it is ") + file_kind(st.st_mode) + ", not a regular file";
        ::close(fd);
        return false;
    }
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    std::vector<uint8_t> head(static_cast<size_t>(size < head_max ? size : head_max));
    if (!Stream::read_at(fd, head.data(), head.size(), 0)) {
        *why = "it cannot be read";
        ::close(fd);
        return false;
    }
    // Whole packets from the first sync that a second one confirms.
    size_t start = 0;
    while (start + qzts::kPacket < head.size() &&
           !(head[start] == qzts::kSync && head[start + qzts::kPacket] == qzts::kSync))
        ++start;
    if (start + qzts::kPacket > head.size() || head[start] != qzts::kSync) {
        *why = "it holds no transport-stream packets";
        ::close(fd);
        return false;
    }
    s->close();
    s->fd = fd;
    s->start = start;
    s->bytes = (size - start) / qzts::kPacket * qzts::kPacket;
    const size_t analysed = (head.size() - start) / qzts::kPacket * qzts::kPacket;
    *info = qzts::analyse(head.data() + start, analysed, qzmodel::cfg_u32("/tuner/fallback_bitrate", 2000000) / 8.0,
                          s->bytes);
    return true;
}

// Why a channel's stream does not play: the path tried and the rule for "stream".
void report_unplayable(const Channel& ch, const std::string& file, const std::string& why) {
    const std::string tried = file.empty() ? std::string() : " (tried " + file + ")";
    std::fprintf(stderr,
                 "[TUNER] channel %s %u kHz: cannot play its stream \"%s\"%s: %s; a channel's \"stream\" is a device "
                 "path, below the device's root/ folder %s/root: the channel does not lock\n",
                 ch.standard.c_str(), ch.frequency, ch.stream.c_str(), tried.c_str(), why.c_str(),
                 qzsim::device_dir().c_str());
}

// Opens the channel's stream into `s`, analysing up to `head_max` bytes of its head: false (with
// its message printed) when it does not play.
bool open_channel(const Channel& ch, Stream* s, qzts::LoopInfo* info, size_t head_max = kHead) {
    const std::string file = qzsim::root_path(ch.stream);
    std::string why;
    bool ok = false;
    try {
        ok = open_stream(file, s, info, &why, head_max);
    } catch (const std::exception& e) {
        why = e.what();
    }
    if (!ok) report_unplayable(ch, file, why);
    return ok;
}

// Forgets the holding of `key` (the caller holds the player's lock).
void drop(Player& p, uint32_t key) {
    for (auto it = p.holders.begin(); it != p.holders.end(); ++it)
        if (it->key == key) {
            p.holders.erase(it);
            return;
        }
}

// The stream's own pace: every packet goes out at its own moment, by its position between
// the PCRs of the first PID that carries one (each pass later by the file's duration), so that
// a section or PES is there when its last packet is, and a filter opened between two packets
// sees the second. Before the first PCR the rate of the first PCR interval holds, and where
// the PCRs jump (a discontinuity in the file) the file's mean rate.
class Pace {
public:
    void start(const Stream& s, const qzts::LoopInfo& info) {
        *this = Pace();
        fd_ = s.fd;
        start_ = s.start;
        bytes_ = s.bytes;
        pass_27mhz_ = info.duration_27mhz;
        if (info.bytes_per_second > 0) mean_ = info.bytes_per_second / 1e6;
        Mark first = find(0);
        const Mark second = first.has_pcr ? find(first.pos + qzts::kPacket) : Mark();
        first.us = plausible(first, second)
                       ? static_cast<double>(first.pos) * static_cast<double>(second.pcr - first.pcr) / 27.0 /
                             static_cast<double>(second.pos - first.pos)
                       : static_cast<double>(first.pos) / mean_;
        to_ = first;
    }
    // Microseconds from the start of play at which the packet at `pos` (bytes sent) is due.
    double moment(uint64_t pos) {
        while (pos > to_.pos) {
            Mark next = find(to_.pos + qzts::kPacket);
            next.us = plausible(to_, next) ? to_.us + static_cast<double>(next.pcr - to_.pcr) / 27.0
                                           : to_.us + static_cast<double>(next.pos - to_.pos) / mean_;
            from_ = to_;
            to_ = next;
        }
        if (to_.pos == from_.pos) return to_.us;
        return from_.us + (to_.us - from_.us) * static_cast<double>(pos - from_.pos) /
                              static_cast<double>(to_.pos - from_.pos);
    }
    // The whole schedule moves later (play stalled).
    void delay(double us) {
        from_.us += us;
        to_.us += us;
    }

private:
    struct Mark {
        uint64_t pos = 0;  // bytes from the start of play
        bool has_pcr = false;
        uint64_t pcr = 0;  // 27 MHz, moved on by the passes before it
        double us = 0;
    };
    // A PCR is searched this far ahead (the PCRs of a stream come at most 100 ms apart).
    static constexpr uint64_t kSearch = 4u << 20;
    static bool plausible(const Mark& a, const Mark& b) {
        return a.has_pcr && b.has_pcr && b.pcr > a.pcr && b.pcr - a.pcr <= 27000000u && b.pos > a.pos;
    }
    // The next packet from `pos` on that carries a PCR on the clock's PID (the first PID that
    // carries one), at most kSearch ahead; else a mark without a PCR that far ahead.
    Mark find(uint64_t pos) {
        uint8_t buf[qzts::kPacket * 64];
        const uint64_t limit = std::min(kSearch, bytes_);
        for (uint64_t looked = 0; looked < limit;) {
            const uint64_t in = (pos + looked) % bytes_;
            const uint64_t n = std::min<uint64_t>({sizeof buf, bytes_ - in, limit - looked});
            if (!Stream::read_at(fd_, buf, static_cast<size_t>(n), start_ + in)) break;
            for (uint64_t k = 0; k < n; k += qzts::kPacket) {
                const uint8_t* p = buf + k;
                uint64_t v;
                if (p[0] != qzts::kSync || (have_pid_ && qzts::pid(p) != pid_) || !qzts::pcr(p, &v)) continue;
                have_pid_ = true;
                pid_ = qzts::pid(p);
                Mark m;
                m.pos = pos + looked + k;
                m.has_pcr = true;
                m.pcr = v + (m.pos / bytes_) * pass_27mhz_;
                return m;
            }
            looked += n;
        }
        Mark none;
        none.pos = pos + kSearch / qzts::kPacket * qzts::kPacket;
        return none;
    }
    int fd_ = -1;
    uint64_t start_ = 0, bytes_ = qzts::kPacket, pass_27mhz_ = 0;
    double mean_ = 0.25;  // bytes a microsecond
    bool have_pid_ = false;
    uint16_t pid_ = 0;
    Mark from_, to_;
};

// Packets due this close to a wake-up go out with it.
constexpr double kEarlyUs = 100;
// The player wakes at least this often while playing (us), and looks this far ahead for the
// next packet that is watched.
constexpr double kLongestSleepUs = 40000;
constexpr int kLookAhead = 2048;

// The stream being played: the player's thread sends it, and a filter's start first asks for
// what is due (so that a filter sees exactly the packets after its start).
struct Play {
    std::mutex mu;
    Stream data;
    qzts::LoopInfo info;
    qzts::LoopState loop;
    Pace pace;
    uint64_t sent = 0, t0 = 0;  // t0: 0 until play starts (after the lock delay)
    std::vector<uint8_t> chunk;
    std::string what;  // for messages
};

Play& play() {
    static Play* p = [] {
        auto* pl = new Play;  // immortal, as the player
        qzsim::on_fork_child([pl] { new (&pl->mu) std::mutex(); });
        return pl;
    }();
    return *p;
}

// Whether someone sees this packet come: 2 for a watched PID's every packet (sections, packets,
// recorders: a flow may answer one packet before the next); 1 for the packets of decoders and
// PES filters that complete a PES (its stuffed last packet, or the next one's start) or carry a
// PCR; 0 for none.
int observed(const uint8_t* pkt) {
    const uint8_t w = qzsim::dmx::live_watch(qzts::pid(pkt));
    if (w >= 2) return 2;
    uint64_t v;
    return w == 1 && (qzts::pusi(pkt) || qzts::stuffed(pkt) || qzts::pcr(pkt, &v)) ? 1 : 0;
}

// Sends what is due by now (under pl.mu); returns the moment (us of play) to wake at: the next
// watched packet's, at most kLongestSleepUs on, and in *precise whether that packet must go out
// at its very moment (else up to a millisecond later). Every packet goes out within kEarlyUs
// before its moment or later; those nobody watches may go late, with the next one that is
// watched or at a filter's start.
double send_due(Play& pl, bool* precise) {
    *precise = false;
    if (pl.data.fd < 0 || !pl.t0) return -1;
    const double now = static_cast<double>(qzsim::now_us() - pl.t0);
    // After a stall (a stopped process, a starved machine) the stream goes on from where it
    // was rather than rushing to catch up.
    if (double late = now - pl.pace.moment(pl.sent); late > 1e6) pl.pace.delay(late);
    pl.chunk.clear();
    bool due = true;
    while (pl.chunk.size() < kWindow) {
        if (pl.pace.moment(pl.sent) > now + kEarlyUs) {
            due = false;
            break;
        }
        const uint64_t pos = pl.sent % pl.info.bytes;
        const uint8_t* pkt = pl.data.packet(pos);
        if (!pkt) {
            std::fprintf(stderr, "[TUNER] %s can no longer be read; playing stops\n", pl.what.c_str());
            pl.data.close();
            return -1;
        }
        if (pos == 0 && pl.sent) qzts::begin_pass(pl.loop, pl.info);
        size_t at = pl.chunk.size();
        pl.chunk.insert(pl.chunk.end(), pkt, pkt + qzts::kPacket);
        qzts::rewrite(pl.chunk.data() + at, pl.loop, pl.info);
        pl.sent += qzts::kPacket;
    }
    if (!pl.chunk.empty()) qzsim::dmx::feed_live(pl.chunk.data(), pl.chunk.size());
    if (due) return now;  // more than a window was due: on at once
    // A copy looks ahead: the pace only moves forward.
    Pace ahead = pl.pace;
    const double limit = now + kLongestSleepUs;
    uint64_t at = pl.sent;
    for (int k = 0; k < kLookAhead; ++k, at += qzts::kPacket) {
        const double m = ahead.moment(at);
        if (m >= limit) return limit;
        const uint8_t* pkt = pl.data.packet(at % pl.info.bytes);
        const int seen = pkt ? observed(pkt) : 1;
        if (seen) {
            *precise = seen == 2;
            return m;
        }
    }
    return ahead.moment(at);
}

// A filter or recorder is about to start: the stream first goes out up to now.
void catch_up() {
    Play& pl = play();
    std::lock_guard<std::mutex> g(pl.mu);
    bool precise;
    send_due(pl, &precise);
}

void run(qzsim::Worker& w) {
    Player& p = player();
    Play& pl = play();
    std::string current;  // stream playing
    uint32_t current_key = 0;
    std::string want;
    uint32_t key = 0;
    uint64_t from = 0, seen = ~uint64_t(0);
    Channel ch;
    while (!w.should_stop()) {
        if (uint64_t c = p.changes.load(); c != seen) {
            seen = c;
            std::lock_guard<std::mutex> g(p.mu);
            want.clear();
            key = 0;
            from = 0;
            ch = Channel();
            if (!p.holders.empty()) {
                ch = p.holders.back().ch;
                want = ch.stream;
                key = p.holders.back().key;
                from = p.holders.back().from_ms;
            }
        }
        std::unique_lock<std::mutex> g(pl.mu);
        if (want != current || key != current_key) {
            current = want;
            current_key = key;
            pl.data.close();
            pl.t0 = 0;
            qzsim::dmx::live_reset();
            if (!want.empty()) {
                // What one channel's file does must never stop the player for the next.
                if (!open_channel(ch, &pl.data, &pl.info)) {
                    pl.data.close();
                } else {
                    pl.loop = qzts::LoopState();
                    pl.sent = 0;
                    pl.what = qzsim::fmt("channel %s %u kHz: %s", ch.standard.c_str(), ch.frequency, want.c_str());
                }
            }
        }
        // Nothing to play: sleep until a hold or a release changes that.
        if (pl.data.fd < 0) {
            g.unlock();
            w.wait();
            continue;
        }
        if (uint64_t now = qzsim::now_ms(); now < from) {
            g.unlock();
            w.wait_for(static_cast<uint32_t>(from - now));
            continue;
        }
        if (!pl.t0) {
            pl.t0 = qzsim::now_us();
            pl.pace.start(pl.data, pl.info);
        }
        bool precise;
        const double next = send_due(pl, &precise);
        const uint64_t t0 = pl.t0;
        g.unlock();
        if (next < 0) continue;
        // Asleep until that moment (up to a millisecond after it unless precise: then the last
        // stretch is slept through), or until what is watched changes.
        const double left = next - kEarlyUs - static_cast<double>(qzsim::now_us() - t0);
        if (left <= 0) continue;
        if (!precise) w.wait_for(static_cast<uint32_t>(std::ceil(left / 1000)));
        else if (left >= 2000) w.wait_for(static_cast<uint32_t>(left / 1000 - 1));
        else std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(left)));
    }
}

}  // namespace

bool find(const std::string& standard, uint32_t frequency, uint32_t qam, uint32_t symbol_rate,
          uint32_t bandwidth, Channel* out) {
    nlohmann::json list;
    try {
        list = qzsim::board().at("tuner").at("channels");
    } catch (const std::exception&) {
        return false;
    }
    for (const auto& c : list) {
        try {
            Channel ch;
            ch.standard = c.value("standard", "");
            ch.frequency = c.value("frequency", 0u);
            ch.qam = c.value("qam", 0u);
            ch.symbol_rate = c.value("symbol_rate", 0u);
            ch.bandwidth = c.value("bandwidth", 0u);
            ch.stream = c.value("stream", "");
            ch.snr = static_cast<uint16_t>(c.value("snr", 0u));
            ch.ber = c.value("ber", 0.0f);
            ch.quality = c.value("quality", 0u);
            ch.strength = c.value("strength", 0u);
            ch.afc_distance = c.value("afc_distance", 0u);
            if (ch.standard != standard || ch.frequency != frequency) continue;
            if (ch.qam && ch.qam != qam) continue;
            if (ch.symbol_rate && ch.symbol_rate != symbol_rate) continue;
            if (ch.bandwidth && ch.bandwidth != bandwidth) continue;
            *out = ch;
            return true;
        } catch (const std::exception&) {
            continue;  // a malformed entry matches nothing
        }
    }
    return false;
}

bool playable(const Channel& ch) {
    if (ch.stream.empty()) return true;
    // A glance at its first packets: the player analyses the whole head when it plays.
    Stream s;
    qzts::LoopInfo info;
    const bool ok = open_channel(ch, &s, &info, 64 * qzts::kPacket);
    s.close();
    return ok;
}

void hold(uint32_t key, const Channel& ch, uint32_t delay_ms) {
    Player& p = player();
    std::lock_guard<std::mutex> g(p.mu);
    drop(p, key);
    p.holders.push_back(Holder{key, ch, qzsim::now_ms() + delay_ms});
    ++p.changes;
    if (!p.started) {
        p.started = true;
        qzsim::dmx::set_watch_hooks(catch_up, [] { player().worker->wake(); });
        p.worker->start("qz-broadcast", run);
    }
    p.worker->wake();
}

void release(uint32_t key) {
    Player& p = player();
    std::lock_guard<std::mutex> g(p.mu);
    drop(p, key);
    ++p.changes;
    if (p.started) p.worker->wake();
}

std::string playing() {
    Player& p = player();
    std::lock_guard<std::mutex> g(p.mu);
    return p.holders.empty() ? std::string() : p.holders.back().ch.stream;
}

}  // namespace qzsim::broadcast
