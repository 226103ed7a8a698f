#include "broadcast.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <new>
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

// Whole packets of the file, starting at its first sync that a second one confirms.
bool load(const std::string& path, std::vector<uint8_t>* out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::vector<uint8_t> data;
    uint8_t buf[65536];
    off_t at = 0;
    for (;;) {
        ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        data.insert(data.end(), buf, buf + n);
        at += n;
    }
    ::close(fd);
    size_t start = 0;
    while (start + qzts::kPacket < data.size() &&
           !(data[start] == qzts::kSync && data[start + qzts::kPacket] == qzts::kSync))
        ++start;
    if (start + qzts::kPacket > data.size()) return false;
    size_t n = (data.size() - start) / qzts::kPacket * qzts::kPacket;
    out->assign(data.begin() + static_cast<long>(start), data.begin() + static_cast<long>(start + n));
    return true;
}

// Forgets the holding of `key` (the caller holds the player's lock).
void drop(Player& p, uint32_t key) {
    for (auto it = p.holders.begin(); it != p.holders.end(); ++it)
        if (it->key == key) {
            p.holders.erase(it);
            return;
        }
}

void run(qzsim::Worker& w) {
    Player& p = player();
    std::string current;  // stream playing
    uint32_t current_key = 0;
    std::vector<uint8_t> data;
    qzts::LoopInfo info;
    qzts::LoopState loop;
    uint64_t sent = 0, t0 = 0;
    std::vector<uint8_t> chunk;
    while (!w.should_stop()) {
        std::string want;
        uint32_t key = 0;
        uint64_t from = 0;
        {
            std::lock_guard<std::mutex> g(p.mu);
            if (!p.holders.empty()) {
                want = p.holders.back().ch.stream;
                key = p.holders.back().key;
                from = p.holders.back().from_ms;
            }
        }
        if (want != current || key != current_key) {
            current = want;
            current_key = key;
            data.clear();
            qzsim::dmx::input_reset(qzsim::dmx::kLive1);
            if (!want.empty()) {
                std::string file = qzsim::root_path(want);
                if (!load(file, &data)) {
                    std::fprintf(stderr, "[TUNER] cannot play %s\n", file.c_str());
                    data.clear();
                } else {
                    info = qzts::analyse(data.data(), data.size(),
                                         qzmodel::cfg_u32("/tuner/fallback_bitrate", 2000000) / 8.0);
                    loop = qzts::LoopState();
                    sent = 0;
                    t0 = 0;
                }
            }
        }
        if (data.empty() || qzsim::now_ms() < from) {
            w.wait_for(5);
            continue;
        }
        if (!t0) t0 = qzsim::now_us();
        uint64_t due = static_cast<uint64_t>(static_cast<double>(qzsim::now_us() - t0) * info.bytes_per_second / 1e6);
        due = due / qzts::kPacket * qzts::kPacket;
        // Never more than a second's worth at once (after a stall the stream just goes on).
        uint64_t cap = static_cast<uint64_t>(info.bytes_per_second) / qzts::kPacket * qzts::kPacket + qzts::kPacket;
        if (due > sent + cap) sent = due - cap;
        chunk.clear();
        while (sent < due) {
            uint64_t pos = sent % info.bytes;
            if (pos == 0 && sent) qzts::begin_pass(loop, info);
            size_t at = chunk.size();
            chunk.insert(chunk.end(), data.begin() + static_cast<long>(pos),
                         data.begin() + static_cast<long>(pos + qzts::kPacket));
            qzts::rewrite(chunk.data() + at, loop, info);
            sent += qzts::kPacket;
        }
        if (!chunk.empty()) qzsim::dmx::feed(qzsim::dmx::kLive1, chunk.data(), chunk.size());
        w.wait_for(5);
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

void hold(uint32_t key, const Channel& ch, uint32_t delay_ms) {
    Player& p = player();
    std::lock_guard<std::mutex> g(p.mu);
    drop(p, key);
    p.holders.push_back(Holder{key, ch, qzsim::now_ms() + delay_ms});
    if (!p.started) {
        p.started = true;
        p.worker->start("qz-broadcast", run);
    }
}

void release(uint32_t key) {
    Player& p = player();
    std::lock_guard<std::mutex> g(p.mu);
    drop(p, key);
}

std::string playing() {
    Player& p = player();
    std::lock_guard<std::mutex> g(p.mu);
    return p.holders.empty() ? std::string() : p.holders.back().ch.stream;
}

}  // namespace qzsim::broadcast
