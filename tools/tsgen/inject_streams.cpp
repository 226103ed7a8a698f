// tsgen --pcr-pid PID IN OUT: a copy whose program clock is carried by PID (an audio PID):
// the PMT names it as PCR_PID, and each PCR of the stream is repeated on PID in a packet of
// adaptation field only (which leaves its continuity counter as it is).
// tsgen --ves IN.h264 UNITS OUT: the video elementary-stream record file of an H.264 stream:
// UNITS holds one "size pts_ms" line per access unit, in stream order (ffprobe's packets);
// each record is a 16-byte header (size and time stamp big-endian at bytes 4 and 8) and the
// unit's bytes, and a record of size 0 ends the file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ts.h"

namespace {

bool read_all(const char* path, std::vector<uint8_t>& out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::perror(path);
        return false;
    }
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return true;
}

bool write_all(const char* path, const std::vector<uint8_t>& data) {
    const std::string tmp = std::string(path) + ".part";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        std::perror(tmp.c_str());
        return false;
    }
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), path) != 0) {
        std::perror(path);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

void put32(std::vector<uint8_t>& o, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) o.push_back(static_cast<uint8_t>(v >> s));
}

}  // namespace

int pcr_pid_main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: tsgen --pcr-pid PID INPUT.ts OUTPUT\n");
        return 2;
    }
    const uint16_t to = static_cast<uint16_t>(std::strtoul(argv[2], nullptr, 0));
    std::vector<uint8_t> in, out;
    if (!read_all(argv[3], in)) return 1;
    if (in.size() % qzts::kPacket) {
        std::fprintf(stderr, "tsgen: %s: not whole 188-byte packets\n", argv[3]);
        return 1;
    }
    // The PMT PIDs from the PAT, and the counter the clock packets keep (one below the
    // PID's first, so that its first payload packet follows on).
    std::vector<bool> pmt(8192, false);
    int cc = -1;
    for (size_t i = 0; i < in.size(); i += qzts::kPacket) {
        const uint8_t* p = &in[i];
        if (qzts::pid(p) == to && qzts::has_payload(p) && cc < 0) cc = (qzts::cc(p) + 15) & 15;
        if (qzts::pid(p) == 0 && qzts::pusi(p)) {
            size_t off = qzts::payload_offset(p);
            if (!off) continue;
            const uint8_t* s = p + off + 1 + p[off];
            size_t len = qzts::section_total(s);
            for (size_t k = 8; k + 4 <= len - 4 && s + k + 4 <= p + qzts::kPacket; k += 4) {
                uint16_t prog = static_cast<uint16_t>(s[k] << 8 | s[k + 1]);
                if (prog) pmt[(s[k + 2] & 0x1F) << 8 | s[k + 3]] = true;
            }
        }
    }
    if (cc < 0) cc = 15;
    for (size_t i = 0; i < in.size(); i += qzts::kPacket) {
        uint8_t p[qzts::kPacket];
        std::memcpy(p, &in[i], sizeof p);
        const uint16_t pid = qzts::pid(p);
        if (pmt[pid] && qzts::pusi(p)) {
            size_t off = qzts::payload_offset(p);
            uint8_t* s = p + off + 1 + p[off];
            size_t len = qzts::section_total(s);
            if (s[0] == 0x02 && s + len <= p + qzts::kPacket) {
                s[8] = static_cast<uint8_t>((s[8] & 0xE0) | (to >> 8));
                s[9] = static_cast<uint8_t>(to);
                uint32_t crc = qzts::crc32(s, len - 4);
                for (int k = 0; k < 4; ++k) s[len - 4 + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
            }
        }
        out.insert(out.end(), p, p + sizeof p);
        uint64_t pcr;
        if (pid != to && qzts::pcr(p, &pcr)) {
            uint8_t c[qzts::kPacket];
            std::memset(c, 0xFF, sizeof c);
            c[0] = qzts::kSync;
            c[1] = static_cast<uint8_t>(to >> 8);
            c[2] = static_cast<uint8_t>(to);
            c[3] = static_cast<uint8_t>(0x20 | cc);
            c[4] = 183;
            c[5] = 0x10;  // PCR flag
            const uint64_t base = pcr / 300, ext = pcr % 300;
            c[6] = static_cast<uint8_t>(base >> 25);
            c[7] = static_cast<uint8_t>(base >> 17);
            c[8] = static_cast<uint8_t>(base >> 9);
            c[9] = static_cast<uint8_t>(base >> 1);
            c[10] = static_cast<uint8_t>((base & 1) << 7 | 0x7E | (ext >> 8));
            c[11] = static_cast<uint8_t>(ext);
            out.insert(out.end(), c, c + sizeof c);
        }
        if (pid == to && qzts::has_payload(p)) cc = qzts::cc(p);
    }
    return write_all(argv[4], out) ? 0 : 1;
}

int ves_main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: tsgen --ves INPUT.h264 UNITS OUTPUT\n");
        return 2;
    }
    std::vector<uint8_t> es, out;
    if (!read_all(argv[2], es)) return 1;
    FILE* units = std::fopen(argv[3], "r");
    if (!units) {
        std::perror(argv[3]);
        return 1;
    }
    size_t at = 0;
    unsigned long size;
    long ms;
    while (std::fscanf(units, "%lu %ld", &size, &ms) == 2) {
        if (at + size > es.size()) {
            std::fprintf(stderr, "tsgen: %s: units run past the stream\n", argv[3]);
            std::fclose(units);
            return 1;
        }
        put32(out, 0);
        put32(out, static_cast<uint32_t>(size));
        put32(out, static_cast<uint32_t>(ms));
        put32(out, 0);
        out.insert(out.end(), es.begin() + static_cast<std::ptrdiff_t>(at), es.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    std::fclose(units);
    for (int i = 0; i < 4; ++i) put32(out, 0);
    return write_all(argv[4], out) ? 0 : 1;
}
