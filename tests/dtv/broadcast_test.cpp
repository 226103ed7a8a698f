// The broadcast behind a locked tuner: the stream plays at its own rate, by its PCR, and loops
// with no break that the demultiplexer would see.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "capture.h"
#include "qz_dmx.h"
#include "qz_tuner.h"
#include "qztest.h"
#include "thread_wakeups.h"
#include "ts.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr double kRate = 2e6;  // bit/s
constexpr int kPes = 40;

// 40 numbered PES packets of 1472 bytes (8 whole packets) on PID 0x100 and a PCR on PID 0x101 every ten packets.
Bytes numbered_stream() {
    Bytes ts;
    uint8_t cc = 0;
    size_t since_pcr = 10;
    for (uint32_t n = 0; n < kPes; ++n) {
        Bytes e(1472, 0x5A);
        // PES_packet_length 0, as video has, and no stuffing in its last packet: each ends only at
        // the next start, so the last of a pass survives the seam only if the counters carry on.
        e[0] = 0, e[1] = 0, e[2] = 1, e[3] = 0xE0, e[4] = 0, e[5] = 0;
        e[6] = 0x80, e[7] = 0, e[8] = 0;
        e[11] = static_cast<uint8_t>(n >> 24), e[12] = static_cast<uint8_t>(n >> 16);
        e[13] = static_cast<uint8_t>(n >> 8), e[14] = static_cast<uint8_t>(n);
        Bytes pk;
        qzts::packetize(0x100, e.data(), e.size(), false, cc, pk);
        for (size_t at = 0; at < pk.size(); at += 188) {
            if (since_pcr++ >= 10) {
                uint64_t pcr = static_cast<uint64_t>(static_cast<double>(ts.size()) * 8 / kRate * 27e6);
                Bytes p(188, 0xFF);
                uint64_t base = pcr / 300, ext = pcr % 300;
                uint8_t head[12] = {0x47, 0x01, 0x01, 0x20, 183, 0x10, uint8_t(base >> 25), uint8_t(base >> 17),
                                    uint8_t(base >> 9), uint8_t(base >> 1), uint8_t(((base & 1) << 7) | 0x7E | (ext >> 8)),
                                    uint8_t(ext)};
                std::memcpy(p.data(), head, sizeof head);
                ts.insert(ts.end(), p.begin(), p.end());
                since_pcr = 1;
            }
            ts.insert(ts.end(), pk.begin() + static_cast<long>(at), pk.begin() + static_cast<long>(at + 188));
        }
    }
    return ts;
}

struct Seen {
    std::mutex mu;
    std::vector<uint32_t> numbers;
};

void on_pes(QZ_DMX_CallbackParams_t* p) {
    auto* s = static_cast<Seen*>(p->pUserParam);
    if (p->u32Length < 15) return;
    const uint8_t* d = p->pu8Data;
    std::lock_guard<std::mutex> g(s->mu);
    s->numbers.push_back(uint32_t(d[11]) << 24 | uint32_t(d[12]) << 16 | uint32_t(d[13]) << 8 | d[14]);
}

// A PES filter on PID 0x100 of live input 1, and a DVB-C tuner that feeds it.
struct PesOnTuner {
    Seen seen;
    QZ_HANDLE filter = 0, tuner = 0;

    void open() {  // through ASSERT_NO_FATAL_FAILURE
        QZ_DMX_InitParams_t dip{};
        ASSERT_EQ(QZ_OK, QZ_DMX_Init(&dip));
        QZ_DMX_OpenParams_t op{};
        op.u16Size = sizeof op;
        op.u32Path = 0x101000;
        op.eFilterType = E_QZ_DMX_FILTER_TYPE_PES;
        op.pfnCallback = on_pes;
        op.pUserParam = &seen;
        op.u32BufferSize = 16384;
        ASSERT_EQ(QZ_OK, QZ_DMX_Open(&op, &filter));
        ASSERT_EQ(QZ_OK, QZ_DMX_SetPid(filter, 0x100));
        ASSERT_EQ(QZ_OK, QZ_DMX_Start(filter));
        ASSERT_EQ(QZ_OK, QZ_TUNER_Init(nullptr));
        QZ_TUNER_OpenParams_t top{sizeof top, 0xFF, 0, E_QZ_TUNER_MODE_DVBC};
        ASSERT_EQ(QZ_OK, QZ_TUNER_Open(&top, &tuner));
    }
    // Tunes to a channel of the board (QAM 64, 6875 kS/s) and waits for the lock.
    void tune(uint32_t freq) {
        QZ_TUNER_TuneParams_t p;
        std::memset(&p, 0, sizeof p);
        p.stDvbc.u32Frequency = freq;
        p.stDvbc.eQam = E_QZ_TUNER_QAM_64;
        p.stDvbc.u16SymbolRate = 6875;
        ASSERT_EQ(QZ_OK, QZ_TUNER_Tune(tuner, &p, 0));
        while (QZ_TUNER_GetLock(tuner) != QZ_OK) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Tunes without waiting: true when the tuner reports a lock after the board's delay and more.
    bool tune_and_look(uint32_t freq, uint32_t after_ms) {
        QZ_TUNER_TuneParams_t p;
        std::memset(&p, 0, sizeof p);
        p.stDvbc.u32Frequency = freq;
        p.stDvbc.eQam = E_QZ_TUNER_QAM_64;
        p.stDvbc.u16SymbolRate = 6875;
        EXPECT_EQ(QZ_OK, QZ_TUNER_Tune(tuner, &p, 0));
        std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
        return QZ_TUNER_GetLock(tuner) == QZ_OK;
    }
    std::vector<uint32_t> numbers() {
        std::lock_guard<std::mutex> g(seen.mu);
        return seen.numbers;
    }
    // The input stops with the tuner; then the filter and the modules go.
    void close() {
        EXPECT_EQ(QZ_OK, QZ_TUNER_Close(tuner));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(QZ_OK, QZ_DMX_Stop(filter));
        EXPECT_EQ(QZ_OK, QZ_DMX_Close(filter));
        EXPECT_EQ(QZ_OK, QZ_DMX_DeInit());
        EXPECT_EQ(QZ_OK, QZ_TUNER_DeInit());
    }
};

// A board whose one channel, 700 MHz, plays streams/numbered.ts.
nlohmann::json numbered_board() {
    return nlohmann::json::parse(R"({"tuner": {"lock_delay_ms": 50, "channels": [
        {"standard": "DVBC", "frequency": 700000, "qam": 64, "symbol_rate": 6875, "bandwidth": 0,
         "stream": "streams/numbered.ts", "snr": 1, "ber": 0.0, "quality": 1, "strength": 1}]}})");
}

TEST(Broadcast, PlaysAtTheStreamsRateAndLoopsWithoutABreak) {
    qztest::TempDevice dev(numbered_board());
    Bytes ts = numbered_stream();
    ASSERT_TRUE(qztest::write_file(dev.root("streams/numbered.ts"), std::string(ts.begin(), ts.end())));
    double pass_s = static_cast<double>(ts.size()) * 8 / kRate;

    PesOnTuner rx;
    ASSERT_NO_FATAL_FAILURE(rx.open());
    ASSERT_NO_FATAL_FAILURE(rx.tune(700000));
    const double play_s = 3.2 * pass_s;
    std::this_thread::sleep_for(std::chrono::duration<double>(play_s));
    rx.close();
    std::vector<uint32_t> got = rx.numbers();

    // Every PES packet of every pass, in order: n + 1, or 0 after the last of a pass.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(0u, got[0]);
    for (size_t i = 1; i < got.size(); ++i)
        ASSERT_EQ((got[i - 1] + 1) % kPes, got[i]) << "at " << i;
    // At the stream's own rate: about 3.2 passes' worth (generous bounds for a loaded machine).
    double expect = 3.2 * kPes;
    EXPECT_GT(static_cast<double>(got.size()), expect * 0.7);
    EXPECT_LT(static_cast<double>(got.size()), expect * 1.15);
}

// The broadcast thread wakes at the stream's pace while a channel plays and not once while
// none is tuned.
TEST(Broadcast, TheThreadSleepsWhileNothingIsTuned) {
    qztest::TempDevice dev(numbered_board());
    Bytes ts = numbered_stream();
    ASSERT_TRUE(qztest::write_file(dev.root("streams/numbered.ts"), std::string(ts.begin(), ts.end())));
    PesOnTuner rx;
    ASSERT_NO_FATAL_FAILURE(rx.open());
    ASSERT_NO_FATAL_FAILURE(rx.tune(700000));
    for (int i = 0; i < 1000 && rx.numbers().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(rx.numbers().empty()) << "the channel does not play";

    long before = qztest::thread_wakeups("qz-broadcast");
    size_t pes_before = rx.numbers().size();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    long playing = qztest::thread_wakeups("qz-broadcast") - before;
    size_t pes_played = rx.numbers().size() - pes_before;
    ASSERT_GE(before, 0) << "no broadcast thread";
    EXPECT_GT(pes_played, 0u);
    EXPECT_GE(playing, 5) << "a second of play";

    rx.close();
    // Once the release is taken the count stands still: wait for that, then watch a second.
    long now = qztest::settled_thread_wakeups("qz-broadcast");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(0, qztest::thread_wakeups("qz-broadcast") - now) << "woke while nothing was tuned";
}

// A channel whose stream is missing (a file of the host named by its host path), is no regular
// file (a device, a FIFO), lies outside root/, or holds no packets: each bad one is refused
// with a message naming the channel, the path tried and the rule for "stream", its tuning does
// not lock, nothing is created, and the next tuning (a huge file) locks and plays at once.
TEST(Broadcast, BadStreamFilesAreRefusedDoNotLockAndLaterTuningsPlay) {
    namespace fs = std::filesystem;
    const std::string escape = "escape_" + std::to_string(getpid());
    nlohmann::json channels = nlohmann::json::array();
    auto channel = [&](uint32_t f, const std::string& stream) {
        channels.push_back({{"standard", "DVBC"}, {"frequency", f}, {"qam", 64}, {"symbol_rate", 6875},
                            {"bandwidth", 0}, {"stream", stream}, {"snr", 1}, {"ber", 0.0}, {"quality", 1},
                            {"strength", 1}});
    };
    qztest::TempDevice outside;  // a folder of the host, outside the device
    const std::string host_file = outside.dir() + "/host.ts";
    channel(700000, "streams/fifo.ts");
    channel(700001, "streams/zero.ts");
    channel(700002, "../../../../" + escape + "/dir/x.ts");
    channel(700003, "streams/nothing.ts");
    channel(700005, host_file);
    channel(700004, "streams/huge.ts");
    qztest::TempDevice dev(nlohmann::json{{"tuner", {{"lock_delay_ms", 20}, {"channels", channels}}}});
    fs::create_directories(dev.root("streams"));
    ASSERT_EQ(mkfifo(dev.root("streams/fifo.ts").c_str(), 0600), 0) << dev.root("streams/fifo.ts");
    fs::create_symlink("/dev/zero", dev.root("streams/zero.ts"));
    qztest::write_file(dev.root("streams/nothing.ts"), std::string(4096, 'x'));
    // Far larger than the player would ever hold in memory; sparse, so it costs no disk.
    Bytes ts = numbered_stream();
    {
        int fd = open(dev.root("streams/huge.ts").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, ts.data(), ts.size()), static_cast<ssize_t>(ts.size()));
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(3) << 30), 0);
        close(fd);
    }
    ASSERT_TRUE(qztest::write_file(host_file, std::string(ts.begin(), ts.end())));

    PesOnTuner rx;
    ASSERT_NO_FATAL_FAILURE(rx.open());
    qztest::capture_stderr();
    // Five times the board's lock delay: a channel that can lock has locked by then.
    for (uint32_t freq : {700000u, 700001u, 700002u, 700003u, 700005u})
        EXPECT_FALSE(rx.tune_and_look(freq, 100)) << freq << " locked without its stream";
    ASSERT_NO_FATAL_FAILURE(rx.tune(700004));
    bool played = false;
    for (int i = 0; i < 500 && !played; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        played = rx.numbers().size() >= 3;
    }
    std::string err = qztest::captured_stderr();
    EXPECT_TRUE(played) << "no channel played after the bad ones\n" << err;
    rx.close();

    const std::string root = dev.dir() + "/root";
    const std::string rule = "; a channel's \"stream\" is a device path, below the device's root/ folder " + root +
                             ": the channel does not lock";
    for (const std::string& want : {
             "channel DVBC 700000 kHz: cannot play its stream \"streams/fifo.ts\" (tried " + root +
                 "/streams/fifo.ts): it is a FIFO, not a regular file" + rule,
             "channel DVBC 700001 kHz: cannot play its stream \"streams/zero.ts\" (tried " + root +
                 "/streams/zero.ts): it is a device, not a regular file" + rule,
             "channel DVBC 700002 kHz: cannot play its stream \"../../../../" + escape + "/dir/x.ts\": the path leaves",
             "channel DVBC 700003 kHz: cannot play its stream \"streams/nothing.ts\" (tried " + root +
                 "/streams/nothing.ts): it holds no transport-stream",
             "channel DVBC 700005 kHz: cannot play its stream \"" + host_file + "\" (tried " + root + host_file +
                 "): No such file or directory" + rule})
        EXPECT_NE(err.find(want), std::string::npos) << want << "\n" << err;
    EXPECT_EQ(err.find("700004"), std::string::npos) << err;
    // Looking the path up created nothing, inside root/ or out of it.
    for (fs::path p = fs::path(dev.root()).parent_path();; p = p.parent_path()) {
        EXPECT_FALSE(fs::exists(p / escape)) << p;
        if (p == p.root_path() || p.empty()) break;
    }
}

}  // namespace
