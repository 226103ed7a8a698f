// Writes the transport stream that the self-judging demultiplexer tests expect:
//  - PID 1502: table 0x3C sections, table_id_extension 1 to 8, four sections each
//    (last_section_number 3), sent cyclically with valid CRC_32;
//  - PID 0x1DF0: PES packets of about 5 KB at about 10 Mbit/s, PID 0x1DEF: about 32 KB at about
//    15 Mbit/s, each numbered big-endian in PES bytes 11 to 14 (header_data_length 0, so the
//    number is payload bytes 2 to 5), counting up by one from 0;
//  - PID 1503: a two-section table 0x3C for every table_id_extension 1 to 255, once a second;
//  - a PAT and a PMT naming them, and a PCR on PID 0x1DF0, at a constant multiplex rate.
// The file ends after whole units of every PID, so a looped broadcast cuts no section or PES
// packet (the PES numbers restart at 0 there).
// With --faulty the stream breaks what the tests judge: one PES number is skipped on 0x1DF0,
// and section 2 of table_id_extension 3 on 1502 is left out of every cycle.
// Usage: tsgen OUTPUT.ts [SECONDS] [--faulty]
// With --scramble it writes a scrambled copy of a clear stream instead (scramble.cpp), with
// --twin a copy in 192- or 204-byte packets (twin.cpp), with --pcr-pid a copy whose clock
// another PID carries and with --ves a video ES record file (inject_streams.cpp).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "scramble.h"
#include "ts.h"

namespace {

constexpr double kMuxRate = 29e6;  // bit/s
constexpr uint16_t kPmtPid = 0x20, kSectPid = 1502, kManyPid = 1503, kPesA = 0x1DF0, kPesB = 0x1DEF;

using Packet = std::array<uint8_t, qzts::kPacket>;

struct Stream {
    Stream(uint16_t p, double r) : pid(p), rate(r) {}
    uint16_t pid;
    double rate;  // bit/s
    double next = 0;
    uint8_t cc = 0;
    std::deque<Packet> queue;
};

// Queues the packets of one unit (section or PES packet).
void packetize(Stream& s, const std::vector<uint8_t>& unit, bool section) {
    std::vector<uint8_t> bytes;
    qzts::packetize(s.pid, unit.data(), unit.size(), section, s.cc, bytes);
    for (size_t at = 0; at < bytes.size(); at += qzts::kPacket) {
        Packet p;
        std::memcpy(p.data(), bytes.data() + at, qzts::kPacket);
        s.queue.push_back(p);
    }
}

std::vector<uint8_t> pes(uint32_t number, size_t total) {
    std::vector<uint8_t> e(total, 0);
    e[0] = 0;
    e[1] = 0;
    e[2] = 1;
    e[3] = 0xBD;  // private_stream_1
    size_t len = total - 6;
    e[4] = static_cast<uint8_t>(len >> 8);
    e[5] = static_cast<uint8_t>(len);
    e[6] = 0x80;
    e[7] = 0x00;
    e[8] = 0x00;  // header_data_length: no PTS, so the number sits at bytes 11 to 14
    e[9] = 0xA5;
    e[10] = 0x5A;
    e[11] = static_cast<uint8_t>(number >> 24);
    e[12] = static_cast<uint8_t>(number >> 16);
    e[13] = static_cast<uint8_t>(number >> 8);
    e[14] = static_cast<uint8_t>(number);
    for (size_t i = 15; i < total; ++i) e[i] = static_cast<uint8_t>(i * 7 + number);
    return e;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--scramble") == 0) return scramble_main(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--twin") == 0) return twin_main(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--pcr-pid") == 0) return pcr_pid_main(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--ves") == 0) return ves_main(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tsgen OUTPUT.ts [SECONDS] [--faulty]\n");
        return 2;
    }
    bool faulty = argc > 3 && std::strcmp(argv[3], "--faulty") == 0;
    if (argc > 3 && !faulty) {
        std::fprintf(stderr, "tsgen: unknown option %s\n", argv[3]);
        return 2;
    }
    double secs = argc > 2 ? std::atof(argv[2]) : 2.0;
    if (!(secs > 0 && secs <= 600)) {
        std::fprintf(stderr, "tsgen: SECONDS must be between 0 and 600\n");
        return 2;
    }
    std::string out = argv[1], tmp = out + ".part";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        std::perror(tmp.c_str());
        return 1;
    }

    const std::vector<uint8_t> pat_body = {0x00, 0x01, static_cast<uint8_t>(0xE0 | (kPmtPid >> 8)), static_cast<uint8_t>(kPmtPid)};
    std::vector<uint8_t> pmt_body = {static_cast<uint8_t>(0xE0 | (kPesA >> 8)), static_cast<uint8_t>(kPesA), 0xF0, 0x00};
    for (auto [type, pid] : {std::pair<uint8_t, uint16_t>{0x0B, kSectPid}, {0x0B, kManyPid}, {0x06, kPesA}, {0x06, kPesB}}) {
        pmt_body.insert(pmt_body.end(), {type, static_cast<uint8_t>(0xE0 | (pid >> 8)), static_cast<uint8_t>(pid), 0xF0, 0x00});
    }
    const auto pat = qzts::make_section(0x00, 1, 0, 0, pat_body);
    const auto pmt = qzts::make_section(0x02, 1, 0, 0, pmt_body);

    Stream psi{0, 0}, pmts{kPmtPid, 0}, sect{kSectPid, 0}, many{kManyPid, 0}, a{kPesA, 10e6}, b{kPesB, 15e6};
    uint32_t na = 0, nb = 0;
    double next_psi = 0, next_sect = 0, next_many = 0, last_pcr = -1;
    std::vector<Stream*> es = {&a, &b};
    uint64_t slots = static_cast<uint64_t>(secs * kMuxRate / (8 * qzts::kPacket));
    uint64_t written = 0;
    auto idle = [&] {
        for (Stream* st : {&psi, &pmts, &sect, &many, &a, &b})
            if (!st->queue.empty()) return false;
        return true;
    };
    for (uint64_t k = 0;; ++k) {
        // Past the length asked for, no unit starts; the file ends once every unit is out.
        const bool draining = k >= slots;
        if (draining && idle()) break;
        double t = static_cast<double>(k) * 8 * qzts::kPacket / kMuxRate;
        if (draining) {
        } else if (t >= next_psi) {  // PAT and PMT every 40 ms
            packetize(psi, pat, true);
            packetize(pmts, pmt, true);
            next_psi += 0.04;
        }
        if (!draining && t >= next_sect) {  // one cycle of every table every 100 ms
            for (uint16_t ext = 1; ext <= 8; ++ext)
                for (uint8_t n = 0; n <= 3; ++n) {
                    if (faulty && ext == 3 && n == 2) continue;
                    std::vector<uint8_t> body(120 + 20 * n, static_cast<uint8_t>(ext * 16 + n));
                    packetize(sect, qzts::make_section(0x3C, ext, n, 3, body), true);
                }
            next_sect += 0.1;
        }
        if (!draining && t >= next_many) {  // every extension low byte but 0, once a second
            for (uint16_t ext = 1; ext <= 255; ++ext)
                for (uint8_t n = 0; n <= 1; ++n)
                    packetize(many, qzts::make_section(0x3C, ext, n, 1, std::vector<uint8_t>(16, static_cast<uint8_t>(ext))), true);
            next_many += 1.0;
        }
        if (!draining && a.queue.empty()) {
            if (faulty && na == 20) ++na;  // a number never sent
            packetize(a, pes(na++, 5120), false);
        }
        if (!draining && b.queue.empty()) packetize(b, pes(nb++, 32768), false);
        Packet p;
        Stream* from = nullptr;
        for (Stream* s : {&psi, &pmts, &sect})
            if (!s->queue.empty()) {
                from = s;
                break;
            }
        if (!from)
            for (Stream* s : es)
                if ((draining || s->next <= t) && !s->queue.empty() && (!from || s->next < from->next)) from = s;
        if (!from && !many.queue.empty()) from = &many;  // fills what the others leave
        if (from) {
            p = from->queue.front();
            from->queue.pop_front();
            if (from->rate > 0) from->next += 8 * qzts::kPacket / from->rate;
        } else {
            p.fill(0xFF);
            p[0] = qzts::kSync;
            p[1] = 0x1F;
            p[2] = 0xFF;
            p[3] = 0x10;
        }
        if (from == &a && (last_pcr < 0 || t - last_pcr >= 0.02) && !(p[3] & 0x20)) {
            // Move the payload to make room for an adaptation field with the PCR: only packets
            // whose payload is a whole 184 bytes get one, so nothing is lost.
            Packet q;
            q.fill(0xFF);
            q[0] = p[0];
            q[1] = p[1];
            q[2] = p[2];
            q[3] = static_cast<uint8_t>(0x30 | (p[3] & 0x0F));
            q[4] = 7;
            q[5] = 0x10;
            uint64_t pcr = static_cast<uint64_t>(t * 27e6);
            uint64_t base = pcr / 300, ext = pcr % 300;
            q[6] = static_cast<uint8_t>(base >> 25);
            q[7] = static_cast<uint8_t>(base >> 17);
            q[8] = static_cast<uint8_t>(base >> 9);
            q[9] = static_cast<uint8_t>(base >> 1);
            q[10] = static_cast<uint8_t>(((base & 1) << 7) | 0x7E | (ext >> 8));
            q[11] = static_cast<uint8_t>(ext);
            // The displaced 8 payload bytes go back to the front of the queue as a packet of
            // their own, with the following counter; the counters after it move by one.
            std::memcpy(q.data() + 12, p.data() + 4, qzts::kPacket - 12);
            Packet rest;
            rest.fill(0xFF);
            rest[0] = qzts::kSync;
            rest[1] = static_cast<uint8_t>(p[1] & 0x1F);
            rest[2] = p[2];
            size_t af = qzts::kPacket - 4 - 8;
            rest[3] = 0x30;
            rest[4] = static_cast<uint8_t>(af - 1);
            rest[5] = 0;
            std::memcpy(rest.data() + 4 + af, p.data() + qzts::kPacket - 8, 8);
            uint8_t c = static_cast<uint8_t>(p[3] & 0x0F);
            rest[3] = static_cast<uint8_t>(0x30 | ((c + 1) & 15));
            for (auto& later : a.queue) later[3] = static_cast<uint8_t>((later[3] & 0xF0) | ((later[3] + 1) & 15));
            a.cc = (a.cc + 1) & 15;
            a.queue.push_front(rest);
            p = q;
            last_pcr = t;
        }
        if (std::fwrite(p.data(), 1, p.size(), f) != p.size()) {
            std::perror(tmp.c_str());
            std::fclose(f);
            std::remove(tmp.c_str());
            return 1;
        }
        ++written;
    }
    if (std::fclose(f) != 0 || std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::perror(out.c_str());
        std::remove(tmp.c_str());
        return 1;
    }
    std::printf("tsgen: %s, %llu packets\n", out.c_str(), static_cast<unsigned long long>(written));
    return 0;
}
