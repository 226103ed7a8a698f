// The injection readers on their own: the PES time stamp of hand-made packets and of the
// committed stream (against ffprobe's packet PTS), the time-stamp pre-scan, video ES records
// (the committed file against ffprobe's units, and hand-made records that end, cut, or do not
// fit), the LPCM header table, and the reader and flow rules around a play.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "capture.h"
#include "playback/qz_demo_inject.h"
#include "qz_audio.h"
#include "qz_si.h"
#include "qz_video.h"
#include "qztest.h"

namespace {

using Bytes = std::vector<uint8_t>;

size_t count_of(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
    return n;
}

// What ffprobe says of the committed streams.
testing::AssertionResult streams(nlohmann::json* doc) {
    return qztest::read_fixture(qztest::source_dir() + "/tests/playback/fixtures/inject_streams.json", doc);
}

// A committed stream.
testing::AssertionResult stream(const std::string& name, Bytes* ts) {
    return qztest::read_fixture(qztest::source_dir() + "/streams/" + name, ts);
}

// A 188-byte packet: header, an adaptation field of `afl` bytes when afc has one, then `pes`.
Bytes packet(uint16_t pid, bool pusi, uint8_t afc, uint8_t afl, const Bytes& pes, bool tei = false) {
    Bytes p(188, 0xFF);
    p[0] = 0x47;
    p[1] = static_cast<uint8_t>((tei ? 0x80 : 0) | (pusi ? 0x40 : 0) | (pid >> 8));
    p[2] = static_cast<uint8_t>(pid);
    p[3] = static_cast<uint8_t>(afc << 4);
    size_t at = 4;
    if (afc & 2) {
        p[4] = afl;
        at = 5u + afl;
    }
    for (size_t i = 0; i < pes.size() && at + i < 188; ++i) p[at + i] = pes[i];
    return p;
}

// A PES header with a PTS (or without, when `flags` is 0).
Bytes pes_with(uint64_t pts, uint8_t flags = 0x80, Bytes prefix = {0, 0, 1}) {
    Bytes b = prefix;
    b.insert(b.end(), {0xE0, 0, 0, 0x80, flags, 5});
    b.push_back(static_cast<uint8_t>(0x21 | ((pts >> 29) & 0x0E)));
    b.push_back(static_cast<uint8_t>(pts >> 22));
    b.push_back(static_cast<uint8_t>(0x01 | ((pts >> 14) & 0xFE)));
    b.push_back(static_cast<uint8_t>(pts >> 7));
    b.push_back(static_cast<uint8_t>(0x01 | ((pts << 1) & 0xFE)));
    return b;
}

TEST(InjectPesPts, HandMadePackets) {
    const struct {
        const char* name;
        Bytes pkt;
        uint16_t pid;
        QZ_U32 result;
        uint64_t pts;
        const char* says;
    } cases[] = {
        {"plain", packet(0x100, true, 1, 0, pes_with(0x12345678)), 0x100, 1, 0x12345678, ""},
        {"bit 32", packet(0x100, true, 1, 0, pes_with(0x1ABCDEF01ull)), 0x100, 1, 0x1ABCDEF01ull, ""},
        {"after an adaptation field", packet(0x100, true, 3, 20, pes_with(90000)), 0x100, 1, 90000, ""},
        {"error indicator still used", packet(0x100, true, 1, 0, pes_with(7), true), 0x100, 1, 7, "PID[0x100] TEI\n"},
        {"other PID", packet(0x101, true, 1, 0, pes_with(7)), 0x100, 0, 0, ""},
        {"no unit start", packet(0x100, false, 1, 0, pes_with(7)), 0x100, 0, 0, ""},
        {"adaptation only", packet(0x100, true, 2, 183, {}), 0x100, 0, 0, "error no payload in the packet \n"},
        {"field fills the packet", packet(0x100, true, 3, 183, {}), 0x100, 0, 0, "error no payload data in the packet \n"},
        {"field longer than the packet", packet(0x100, true, 3, 250, {}), 0x100, 0, 0,
         "error no payload data in the packet \n"},
        {"one payload byte", packet(0x100, true, 3, 182, {0, 0, 1}), 0x100, 0, 0,
         "Error: detect unknown PES start prefix code 00 00 00\n"},
        {"PTS past the packet", packet(0x100, true, 3, 172, pes_with(7)), 0x100, 0, 0, ""},
        {"section, not PES", packet(0x100, true, 1, 0, {0x00, 0x02, 0xB0}), 0x100, 0, 0,
         "Error: detect unknown PES start prefix code 00 02 b0\n"},
        {"no PTS flag", packet(0x100, true, 1, 0, pes_with(7, 0x00)), 0x100, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QZ_DEMO_INJECT_Pts_t out{};
        qztest::capture_stdout();
        EXPECT_EQ(c.result, _QZ_DEMO_INJECT_GetPesPts(c.pkt.data(), &out, c.pid));
        EXPECT_EQ(c.says, qztest::captured_stdout());
        if (c.result) {
            EXPECT_EQ(c.pts, (uint64_t(out.u32Pts32) << 32) | out.u32Pts);
        }
    }
}

TEST(InjectPesPts, TheStreamsPtsAreFfprobes) {
    nlohmann::json doc;
    ASSERT_TRUE(streams(&doc));
    for (const char* name : {"8185.ts", "8185_192.ts"}) {
        SCOPED_TRACE(name);
        const size_t size = doc[name]["packet_size"];
        Bytes ts;
        ASSERT_TRUE(stream(name, &ts));
        std::vector<uint64_t> got;
        for (size_t i = 0; i + size <= ts.size(); i += size) {
            QZ_DEMO_INJECT_Pts_t out{};
            if (_QZ_DEMO_INJECT_GetPesPts(ts.data() + i + (size == 192 ? 4 : 0), &out, 0x335)) {
                got.push_back((uint64_t(out.u32Pts32) << 32) | out.u32Pts);
            }
        }
        EXPECT_EQ(got, doc[name]["video_pts"].get<std::vector<uint64_t>>());
    }
}

// Without its fixtures (a source folder that has none) each test that needs one fails with the
// file's name, and the binary ends normally.
TEST(InjectFixtures, AMissingFixtureFailsByNameAndNothingCrashes) {
    if (qztest::under_emulator()) GTEST_SKIP() << "runs this binary again as a program";
    qztest::TempDevice empty;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    auto r = qztest::run_program(
        {self, "--gtest_filter=InjectPesPts.TheStreamsPtsAreFfprobes:PreScan.*:InjectVes.TheCommittedFileHoldsFfprobesUnits"},
        "", {{"QZ_SOURCE_DIR", empty.dir()}}, 60000);
    EXPECT_EQ(0, r.term_signal) << r.out;
    EXPECT_EQ(1, r.exit_code) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("cannot read the fixture " + empty.dir() + "/tests/playback/fixtures/inject_streams.json")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("cannot read the fixture " + empty.dir() + "/streams/8185.ts")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("4 FAILED TESTS")) << r.out;
}

// ---------------------------------------------------------------- pre-scan
class PreScan : public ::testing::Test {
protected:
    // Runs the pre-scan on `bytes` (written to a file of the test's own).
    QZ_U32 scan(const Bytes& bytes, QZ_U32 size, QZ_U16 pid = 0x335) {
        const std::string path = dev.dir() + "/scan.ts";
        qztest::write_file(path, std::string(bytes.begin(), bytes.end()));
        FILE* f = std::fopen(path.c_str(), "rb");
        qztest::capture_stdout();
        QZ_U32 r = _QZ_DEMO_INJECT_ScanTimeStamps(f, size, pid);
        said = qztest::captured_stdout();
        EXPECT_EQ(0, std::ftell(f)) << "rewound";
        std::fclose(f);
        return r;
    }
    qztest::TempDevice dev;
    std::string said;
};

TEST_F(PreScan, FirstAndLastPtsAsFfprobeSays) {
    nlohmann::json doc;
    ASSERT_TRUE(streams(&doc));
    for (const char* name : {"8185.ts", "8185_192.ts"}) {
        SCOPED_TRACE(name);
        const auto pts = doc[name]["video_pts"].get<std::vector<uint64_t>>();
        Bytes ts;
        ASSERT_TRUE(stream(name, &ts));
        const QZ_U32 size = doc[name]["packet_size"];
        ASSERT_EQ(1u, scan(ts, size));
        // The last PTS is the first one the backward search meets in the last block that has
        // one: one of the final pictures.
        unsigned long long first = 0, last = 0;
        const auto at = said.find("u64FirstVideoPts");
        ASSERT_NE(at, std::string::npos) << said;
        ASSERT_EQ(2, std::sscanf(said.c_str() + at, "u64FirstVideoPts : %llu , u64LastVideoPts : %llu", &first, &last));
        EXPECT_EQ(pts.front(), first);
        const auto it = std::find(pts.begin(), pts.end(), last);
        ASSERT_NE(it, pts.end()) << last;
        EXPECT_GE(it - pts.begin(), static_cast<long>(pts.size()) - 8);
        EXPECT_EQ((last - first) / 90000, _u64Duration);
        EXPECT_GT(_u64Bitrate, 0u);
        // About 50 ms of a slow stream is less than 256 packets: the smallest step.
        EXPECT_EQ(size * 256, _u32PacketSize);
    }
}

TEST_F(PreScan, ShortOddAndBrokenFilesEndTheScanSafely) {
    Bytes ts;
    ASSERT_TRUE(stream("8185.ts", &ts));
    ASSERT_GE(ts.size(), 5000u + 123u);
    // The first 60 packets: PTS less than a second apart count as one second.
    ASSERT_EQ(1u, scan(Bytes(ts.begin(), ts.begin() + 60 * 188), 188));
    EXPECT_EQ(1u, _u64Duration);
    // A size that is not a multiple of the 4096-byte blocks, and a PID without PTS at all.
    EXPECT_EQ(1u, scan(Bytes(ts.begin(), ts.begin() + 5000 + 123), 188));
    EXPECT_EQ(0u, scan(ts, 188, 0x336 + 1)) << "no PTS of the PID: the scan ends at the file's end";
    EXPECT_NE(said.find("fread failed for parse bitrate"), std::string::npos);
    // No packet size: nothing to step by (the cleared program information of an unplayable file).
    EXPECT_EQ(0u, scan(ts, 0));
    EXPECT_EQ(0u, scan(Bytes(), 188));
}

// ---------------------------------------------------------------- video ES records
Bytes record(uint32_t size, int32_t ms, size_t payload_bytes, uint8_t fill = 0xAB) {
    Bytes r = {0, 0, 0, 0};
    for (int s = 24; s >= 0; s -= 8) r.push_back(static_cast<uint8_t>(size >> s));
    for (int s = 24; s >= 0; s -= 8) r.push_back(static_cast<uint8_t>(static_cast<uint32_t>(ms) >> s));
    r.insert(r.end(), 4, 0);
    r.insert(r.end(), payload_bytes, fill);
    return r;
}

struct Read {
    QZ_U32 what, len;
    QZ_U64 pts;
};

std::vector<Read> read_records(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<uint8_t> buf(QZ_DEMO_INJECT_VES_MAX);
    std::vector<Read> out;
    for (int i = 0; i < 10000; ++i) {
        Read r{0, 0, 0};
        r.what = _QZ_DEMO_INJECT_ReadVesRecord(f, buf.data(), QZ_DEMO_INJECT_VES_MAX, &r.len, &r.pts);
        out.push_back(r);
        if (r.what != E_QZ_DEMO_INJECT_VES_UNIT) break;
    }
    std::fclose(f);
    return out;
}

TEST(InjectVes, TheCommittedFileHoldsFfprobesUnits) {
    nlohmann::json doc;
    ASSERT_TRUE(streams(&doc));
    const auto units = doc["test_ves.ts"]["units"];
    Bytes ves;
    ASSERT_TRUE(stream("test_ves.ts", &ves));
    const auto got = read_records(qztest::source_dir() + "/streams/test_ves.ts");
    ASSERT_EQ(units.size() + 1, got.size());
    for (size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(units[i][0].get<QZ_U32>(), got[i].len) << i;
        EXPECT_EQ(units[i][1].get<QZ_U64>() * 90, got[i].pts) << i;
    }
    EXPECT_EQ(E_QZ_DEMO_INJECT_VES_ZERO, got.back().what);
}

TEST(InjectVes, RecordsThatEndAreCutOrDoNotFit) {
    qztest::TempDevice dev;
    const struct {
        const char* name;
        std::vector<Bytes> parts;
        std::vector<Read> want;
    } cases[] = {
        {"size 0 ends before more bytes", {record(10, 40, 10), record(0, 0, 0), record(5, 80, 5)},
         {{E_QZ_DEMO_INJECT_VES_UNIT, 10, 3600}, {E_QZ_DEMO_INJECT_VES_ZERO, 0, 0}}},
        {"a cut payload gives what is there, then the end", {record(10, 40, 10), record(100, 80, 30)},
         {{E_QZ_DEMO_INJECT_VES_UNIT, 10, 3600}, {E_QZ_DEMO_INJECT_VES_UNIT, 30, 7200}, {E_QZ_DEMO_INJECT_VES_END, 0, 0}}},
        {"a short header ends the file", {record(10, 40, 10), Bytes(9, 0)},
         {{E_QZ_DEMO_INJECT_VES_UNIT, 10, 3600}, {E_QZ_DEMO_INJECT_VES_END, 0, 0}}},
        {"a record too large is skipped", {record(300000, 40, 300000), record(7, -40, 7), record(0, 0, 0)},
         {{E_QZ_DEMO_INJECT_VES_UNIT, 7, static_cast<QZ_U64>(-3600)}, {E_QZ_DEMO_INJECT_VES_ZERO, 0, 0}}},
        {"header only", {record(10, 40, 0)}, {{E_QZ_DEMO_INJECT_VES_END, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes all;
        for (const auto& p : c.parts) all.insert(all.end(), p.begin(), p.end());
        const std::string path = dev.dir() + "/rec.ves";
        qztest::write_file(path, std::string(all.begin(), all.end()));
        qztest::capture_stdout();
        const auto got = read_records(path);
        qztest::captured_stdout();
        ASSERT_EQ(c.want.size(), got.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(c.want[i].what, got[i].what) << i;
            EXPECT_EQ(c.want[i].len, got[i].len) << i;
            if (got[i].what == E_QZ_DEMO_INJECT_VES_UNIT) {
                EXPECT_EQ(c.want[i].pts, got[i].pts) << i;
            }
        }
    }
}

TEST(InjectLpcm, HeaderTable) {
    const struct {
        uint8_t b2, b3;
        int ch, rate, bits;
        QZ_U32 valid;
    } cases[] = {
        {0x31, 0x40, 2, 48000, 16, 1}, {0x14, 0x80, 1, 96000, 20, 1}, {0xB5, 0xC0, 8, 192000, 24, 1},
        {0x21, 0x40, -1, 48000, 16, 0}, {0x32, 0x40, 2, -1, 16, 0},     {0x31, 0x00, 2, 48000, -1, 0},
        {0xF0, 0x00, -1, -1, -1, 0},
    };
    for (const auto& c : cases) {
        const uint8_t hdr[4] = {0, 0, c.b2, c.b3};
        QZ_S8 ch, bits;
        QZ_S32 rate;
        EXPECT_EQ(c.valid, _QZ_DEMO_INJECT_DecodeLpcmHeader(hdr, &ch, &rate, &bits)) << int(c.b2);
        EXPECT_EQ(c.ch, ch);
        EXPECT_EQ(c.rate, rate);
        EXPECT_EQ(c.bits, bits);
    }
}

// ---------------------------------------------------------------- readers and flows
class InjectFlows : public ::testing::Test {
protected:
    void SetUp() override {
        QZ_DEMO_SCRIPT_INJPLAY_VariableInit();
        qztest::capture_stdout();
        ASSERT_EQ(QZ_OK, QZ_AUDIO_Init(nullptr));
        ASSERT_EQ(1u, QZ_DEMO_INJECT_Init());
        said();
    }
    void TearDown() override {
        QZ_DEMO_INJECT_Stop();
        QZ_DEMO_INJECT_DeInit();
        QZ_AUDIO_DeInit();
        said();
    }
    std::string said() {
        std::string s = qztest::captured_stdout();
        qztest::capture_stdout();
        return s;
    }
    // A TS play of the injection stream `copies` times over, long enough to act on.
    ::testing::AssertionResult play_long_stream(int copies) {
        const std::string one = qztest::read_file(dev.root("data/8185.ts"));
        std::string many;
        for (int i = 0; i < copies; ++i) many += one;
        long_file = dev.dir() + "/long.ts";
        if (!qztest::write_file(long_file, many)) return ::testing::AssertionFailure() << "cannot write " << long_file;
        if (_QZ_DEMO_INJECT_OpenAudio() != 1) return ::testing::AssertionFailure() << "no audio decoder";
        if (QZ_DEMO_INJECT_TsPlay(long_file.data(), 0) != 1) return ::testing::AssertionFailure() << said();
        return ::testing::AssertionSuccess();
    }
    qztest::TempDevice dev;
    std::string long_file;
};

TEST_F(InjectFlows, ReaderStartAndStopRules) {
    QZ_DEMO_INJECT_FileReader_t r = {nullptr, QZ_INVALID_HANDLE, -1, nullptr, -1, 0};
    EXPECT_EQ(8u, _QZ_DEMO_INJECT_StartFileReader(QZ_INVALID_HANDLE, "x", &r, _QZ_DEMO_INJECT_MP3FileReader));
    EXPECT_EQ(8u, _QZ_DEMO_INJECT_StartFileReader(0x1234, nullptr, &r, _QZ_DEMO_INJECT_MP3FileReader));
    EXPECT_EQ(8u, _QZ_DEMO_INJECT_StopFileReader(nullptr));
    EXPECT_EQ(3u, _QZ_DEMO_INJECT_StartFileReader(0x1234, "/nonexistent.mp3", &r, _QZ_DEMO_INJECT_MP3FileReader));
    EXPECT_EQ(nullptr, r.pFile);
    EXPECT_EQ(-1, r.s32TaskId);
    EXPECT_NE(said().find("failed to open file /nonexistent.mp3"), std::string::npos);
    r.hPlayer = 0x1234;
    EXPECT_EQ(0u, _QZ_DEMO_INJECT_StopFileReader(&r)) << "an idle reader";
    EXPECT_EQ(QZ_INVALID_HANDLE, r.hPlayer);
    EXPECT_EQ(1u, QZ_DEMO_SCRIPT_INJECT_StopFileReader(3)) << "a reader never started";
    EXPECT_EQ(0u, QZ_DEMO_SCRIPT_INJECT_StopFileReader(1));
}

TEST_F(InjectFlows, StopsWithoutAPlay) {
    EXPECT_EQ(1u, QZ_DEMO_INJECT_Stop());
    EXPECT_EQ("", said()) << "mode 0 says nothing";
    EXPECT_EQ(0u, QZ_DEMO_INJECT_TsStop());
    const std::string s = said();
    EXPECT_NE(s.find("NO injection player!"), std::string::npos) << s;
    EXPECT_NE(s.find("failed to QZ_DEMO_INJECT_TsResume(...)!"), std::string::npos) << s;
    EXPECT_EQ(1u, QZ_DEMO_INJECT_VesStop());
    EXPECT_EQ(1u, QZ_DEMO_INJECT_TsAVesStop());
    EXPECT_EQ(8u, _QZ_DEMO_INJECT_StartEsSwdmx("x", QZ_INVALID_PID, QZ_INVALID_PID));
    char missing[] = "/nonexistent.ts";
    EXPECT_EQ(0u, QZ_DEMO_INJECT_TsPlay(missing, 0));
    EXPECT_EQ(QZ_INVALID_HANDLE, _hInjTsPlayer);
    said();
}

// Waits (bounded by the clock) until the active play has ended by itself; true when it has.
bool ended_by_itself(int seconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (_eInjPlayMode != E_QZ_DEMO_INJECT_PLAY_FILE_MODE_NONE && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return _eInjPlayMode == E_QZ_DEMO_INJECT_PLAY_FILE_MODE_NONE;
}

// The MP3 reader hands the player the file in 32 KiB slices (one here), then the end; the
// player plays it out, says so once, and the play stops by itself (it has no video to wait for).
TEST_F(InjectFlows, Mp3PlayWritesTheFileAndEndsOnce) {
    nlohmann::json doc;
    ASSERT_TRUE(streams(&doc));
    dev.enable_trace();
    const std::string file = dev.root("mnt/usb/sda1/test_aes.ts");
    ASSERT_EQ(1u, _QZ_DEMO_INJECT_OpenAudio());
    std::vector<char> path(file.begin(), file.end());
    path.push_back(0);
    ASSERT_EQ(1u, QZ_DEMO_INJECT_Mp3Play(path.data())) << said();
    EXPECT_TRUE(ended_by_itself());
    EXPECT_TRUE(_bInjAudioDone);
    EXPECT_EQ(QZ_INVALID_HANDLE, _hInjAesPlayer);
    const std::string s = said();
    EXPECT_EQ(1u, count_of(s, "Callback E_QZ_INJPLAY_AUDIO_EVENT_PLAYBACK_DONE receive OK")) << s;
    EXPECT_EQ(0u, count_of(s, "Callback E_QZ_INJPLAY_VIDEO_EVENT_PLAYBACK_DONE receive OK")) << s;
    EXPECT_EQ(1u, count_of(s, "E_QZ_DEMO_INJECT_PLAY_FILE_MODE_MP3\n")) << s;
    size_t written = 0, writes = 0, eos = 0;
    for (const std::string& l : dev.trace_lines()) {
        unsigned n = 0, e = 0;
        const auto at = l.find("QZ_INJPLAY_WriteBufferComplete(");
        if (at == std::string::npos || std::sscanf(l.c_str() + l.find(", ", at) + 2, "%u bytes, eos %u", &n, &e) != 2)
            continue;
        written += n;
        writes += n > 0;
        eos += e;
        EXPECT_LE(n, 32768u);
    }
    EXPECT_EQ(doc["test_aes.ts"]["bytes"].get<size_t>(), written);
    EXPECT_EQ(1u, writes);
    EXPECT_EQ(1u, eos);
    QZ_AUDIO_Close(_hInjAudio);
    _hInjAudio = QZ_INVALID_HANDLE;
    said();
}

}  // namespace

namespace {

// The pre-parse of each packet size of the injection stream gives ffprobe's program; an index
// past the program count wraps round; without the SI module up it refuses.
TEST(InjectPreparseFiles, EachPacketSizeGivesFfprobesProgram) {
    qztest::TempDevice dev;
    nlohmann::json doc;
    ASSERT_TRUE(streams(&doc));
    const auto& prog = doc["8185.ts"]["programs"][0];
    ASSERT_EQ(QZ_OK, QZ_SI_Init(nullptr));
    const struct {
        std::string file;
        QZ_U8 size;
        QZ_U32 index;
    } cases[] = {{dev.root("data/8185.ts"), 188, 0},
                 {dev.root("streams/8185_192.ts"), 192, 1},
                 {dev.root("streams/8185_204.ts"), 204, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QZ_DEMO_INJECT_ProgInfo_t info{};
        qztest::capture_stdout();
        EXPECT_EQ(0u, _QZ_DEMO_INJECT_GetTsStrmInfo(c.file.c_str(), c.index, &info));
        qztest::captured_stdout();
        EXPECT_EQ(c.size, info.u8PacketSize);
        EXPECT_EQ(prog["streams"][0]["pid"].get<QZ_U16>(), info.u16VidPid);
        EXPECT_EQ(prog["streams"][1]["pid"].get<QZ_U16>(), info.u16AudPid);
        EXPECT_EQ(11u, info.eVidCodec);  // h264
        EXPECT_EQ(2u, info.eAudCodec);   // ac3
        // The muxer's M2TS twin carries its clock on the video PID again.
        const auto& pcr = c.size == 192 ? doc["8185_192.ts"]["programs"][0]["pcr_pid"] : prog["pcr_pid"];
        EXPECT_EQ(pcr.get<QZ_U16>(), info.u16PcrPid);
    }
    QZ_SI_DeInit();
    QZ_DEMO_INJECT_ProgInfo_t info{};
    qztest::capture_stdout();
    EXPECT_EQ(3u, _QZ_DEMO_INJECT_GetTsStrmInfo(dev.root("data/8185.ts").c_str(), 0, &info));
    EXPECT_NE(qztest::captured_stdout().find("module hasn't been inited!"), std::string::npos);
}

}  // namespace

namespace {

QZ_VIDEO_DebugCounters_t counters(QZ_HANDLE dec) {
    QZ_VIDEO_DebugCounters_t c{};
    c.u16Size = sizeof c;
    QZ_VIDEO_GetAttr(dec, E_QZ_VIDEO_ATTR_DEBUG_COUNTERS, &c);
    return c;
}

// The VES play drives the open video decoder: it decodes every picture of the file (ffprobe's
// units), says the video is done once, and its counters and PTS hold still afterwards.
TEST_F(InjectFlows, VesPlayDecodesEveryPictureThenTheCountersHold) {
    nlohmann::json doc;
    ASSERT_TRUE(streams(&doc));
    QZ_VIDEO_InitParams_t vi{};
    vi.u16Size = sizeof vi;
    ASSERT_EQ(QZ_OK, QZ_VIDEO_Init(&vi));
    QZ_VIDEO_PlayerAttr_t va{};
    va.u16Size = sizeof va;
    QZ_HANDLE dec = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_OK, QZ_VIDEO_Open(&va, &dec));
    std::string file = dev.root("mnt/usb/sda1/test_ves.ts");
    ASSERT_EQ(1u, QZ_DEMO_INJECT_VesPlay(file.data())) << said();
    // The play has no audio to wait for: it stops by itself once its video has played out.
    ASSERT_TRUE(ended_by_itself()) << said();
    ASSERT_TRUE(_bInjVideoDone) << said();
    // The last pictures leave the decoder after the end is announced: wait until they are in.
    const size_t units = doc["test_ves.ts"]["units"].size();
    qztest::wait_until([&] { return counters(dec).u32Decoded >= units; });
    const auto first = counters(dec);
    QZ_U64 pts1 = 0, pts2 = 0;
    QZ_VIDEO_GetAttr(dec, E_QZ_VIDEO_ATTR_CURRENT_PTS, &pts1);
    EXPECT_EQ(units, first.u32Decoded);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto later = counters(dec);
    QZ_VIDEO_GetAttr(dec, E_QZ_VIDEO_ATTR_CURRENT_PTS, &pts2);
    EXPECT_EQ(first.u32Decoded, later.u32Decoded);
    EXPECT_EQ(pts1, pts2);
    EXPECT_EQ(doc["test_ves.ts"]["units"].back()[1].get<QZ_U64>() * 90, pts2);
    const std::string s = said();
    EXPECT_EQ(1u, count_of(s, "Callback E_QZ_INJPLAY_VIDEO_EVENT_PLAYBACK_DONE receive OK")) << s;
    EXPECT_EQ(0u, count_of(s, "Callback E_QZ_INJPLAY_AUDIO_EVENT_PLAYBACK_DONE receive OK")) << s;
    EXPECT_EQ(1u, count_of(s, "E_QZ_DEMO_INJECT_PLAY_FILE_MODE_VES\n")) << s;
    QZ_VIDEO_Close(dec);
    QZ_VIDEO_DeInit();
}

}  // namespace

namespace {

// A speed change made while the TS reader feeds the player takes the reader's lock before the
// reader's next chunk: at most one chunk is written between the call and the change.
TEST_F(InjectFlows, ASpeedChangeGetsInWithinOneChunk) {
    dev.enable_trace();
    ASSERT_TRUE(play_long_stream(40));
    auto writes_after = [&](size_t from, size_t* until_change) {
        const auto lines = dev.trace_lines();
        size_t n = 0;
        for (size_t i = from; i < lines.size(); ++i) {
            if (lines[i].find("AOUT QZ_AOUT_Init(") != std::string::npos) {
                if (until_change) *until_change = n;
                return n;
            }
            n += lines[i].find("QZ_INJPLAY_WriteBufferComplete(") != std::string::npos &&
                 lines[i].find(" 0 bytes") == std::string::npos;
        }
        return n;
    };
    // The reader is well into the file: its queue is full and it retries.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (writes_after(0, nullptr) < 6 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(writes_after(0, nullptr), 6u) << said();
    for (QZ_S32 speed : {2, 1}) {
        const size_t from = dev.trace_lines().size();
        ASSERT_EQ(1u, _QZ_DEMO_INJECT_SetSpeed(speed));
        size_t before_change = 99;
        writes_after(from, &before_change);
        EXPECT_LE(before_change, 1u) << "speed " << speed;
    }
    EXPECT_EQ(1u, QZ_DEMO_INJECT_TsStop());
    QZ_AUDIO_Close(_hInjAudio);
    _hInjAudio = QZ_INVALID_HANDLE;
    said();
}

// Speed 4 of the menu steps the TS reader through the file: each step clears the player,
// shows one picture (attribute 8 then reads 1) and moves on by 4 x 200 ms of stream; speed 1
// plays on normally.
TEST_F(InjectFlows, SpeedFourStepsThroughTheFileAndSpeedOnePlaysOn) {
    ASSERT_TRUE(play_long_stream(20));
    ASSERT_EQ(1u, QZ_DEMO_INJECT_TsPause());
    const QZ_U32 chunk = _u32PacketSize;
    EXPECT_GT(chunk, 188u * 256) << "about 50 ms of this stream";
    ASSERT_EQ(1u, _QZ_DEMO_INJECT_SetSpeed(4));
    EXPECT_EQ(1, _bInjTrickStepping);
    bool waited = false, shown = false;
    // Bounded by the clock, not by a count of polls: under the emulator a short sleep can last
    // many times its length.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!shown && std::chrono::steady_clock::now() < until) {
        if (_bInjTrickStepWait) waited = true;
        else if (waited) shown = true;  // the step's picture came: the reader cleared the wait
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(shown);
    ASSERT_EQ(1u, _QZ_DEMO_INJECT_SetSpeed(1));
    EXPECT_EQ(0, _bInjTrickStepping);
    EXPECT_EQ(1u, QZ_DEMO_INJECT_TsStop());
    const std::string s = said();
    EXPECT_NE(s.find("QZ_DEMO_INJECT_SetSpeed speed: 4 \n"), std::string::npos);
    EXPECT_NE(s.find("dbg: fast FF|BF target position "), std::string::npos) << s.substr(0, 4000);
    QZ_AUDIO_Close(_hInjAudio);
    _hInjAudio = QZ_INVALID_HANDLE;
}

}  // namespace
