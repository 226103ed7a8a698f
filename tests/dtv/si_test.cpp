// The service-information parser and the demo over it: what it reads of the committed stream
// and its 192- and 204-byte twins against ffprobe's answers, streams that start anywhere or
// break off, tables past the record's limits, and the console commands' handle tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "capture.h"
#include "dtv/qz_demo_si.h"
#include "qztest.h"
#include "si_parse.h"
#include "ts.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes read_bytes(const std::string& path) {
    std::string s = qztest::read_file(path);
    return Bytes(s.begin(), s.end());
}

// What ffprobe's fixture says, in the parser's terms: program, PMT PID, PCR PID, then per
// stream "pid:type[:language]".
testing::AssertionResult expected_programs(std::vector<std::string>* programs) {
    nlohmann::json doc;
    testing::AssertionResult read = qztest::read_fixture(std::string(DTV_FIXTURES) + "/si_2prog.programs.json", &doc);
    if (!read) return read;
    std::vector<std::string>& out = *programs;
    out.clear();
    for (const auto& p : doc["programs"]) {
        std::string line = std::to_string(p["program_num"].get<int>()) + " pmt " + std::to_string(p["pmt_pid"].get<int>()) +
                           " pcr " + std::to_string(p["pcr_pid"].get<int>());
        for (const auto& s : p["streams"]) {
            std::string codec = s["codec_name"];
            // A codec other than these three becomes -1, a value no 8-bit stream_type can print
            // as, so an unmapped codec shows up as a mismatch instead of passing unnoticed.
            int type = codec == "mpeg2video" ? 0x02 : codec == "mp2" ? 0x03 : codec == "ac3" ? 0x81 : -1;
            line += " " + std::to_string(s["pid"].get<int>()) + ":" + std::to_string(type);
            if (s.contains("language")) line += ":" + s["language"].get<std::string>();
        }
        out.push_back(line);
    }
    return testing::AssertionSuccess();
}

// Writes the parser's record in the same text form as expected_programs, so one vector comparison
// covers counts, order, PIDs, types and languages. A video of type 2 on PID 512 adds " 512:2".
// Videos are written before audios, so the fixture must list each program's streams in that order
// too.
std::vector<std::string> parsed_programs(const QZ_SI_StreamInfo_t& info) {
    std::vector<std::string> out;
    for (QZ_U32 i = 0; i < info.u32ProgCnt; ++i) {
        const auto& p = info.astProg[i];
        std::string line = std::to_string(p.ProgramNumber) + " pmt " + std::to_string(p.PMT_PID) + " pcr " +
                           std::to_string(p.PCR_PID);
        for (QZ_U32 v = 0; v < p.VideoCount; ++v)
            line += " " + std::to_string(p.astVideo[v].pid) + ":" + std::to_string(p.astVideo[v].stream_type);
        for (QZ_U32 a = 0; a < p.AudioCount; ++a) {
            line += " " + std::to_string(p.astAudio[a].pid) + ":" + std::to_string(p.astAudio[a].stream_type);
            // A zero first byte means the stream has no language and nothing is appended, as for a
            // fixture stream without one. The code is taken as exactly three characters, so it
            // needs no terminator.
            if (p.astAudio[a].ISO_639_language_code[0]) line += ":" + std::string(p.astAudio[a].ISO_639_language_code, 3);
        }
        out.push_back(line);
    }
    return out;
}

TEST(SiParser, ReadsEveryPacketSizeInChunksOfAnySize) {
    std::vector<std::string> expected;
    ASSERT_TRUE(expected_programs(&expected));
    qztest::TempDevice dev;
    struct Case {
        std::string file;
        uint8_t size;
    } cases[] = {{"streams/si_2prog.ts", 188}, {"streams/si_2prog_192.ts", 192}, {"streams/si_2prog_204.ts", 204}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Bytes ts = read_bytes(dev.root(c.file));
        ASSERT_FALSE(ts.empty());
        // The order matters: find_sync yields the packet size and the first sync position, resync
        // gives the parser that size, and feeding starts at the offset, so that the first byte the
        // parser gets is a sync byte.
        uint32_t off = 0;
        uint8_t size = 0;
        ASSERT_TRUE(qzsi::find_sync(ts.data(), ts.size(), &off, &size));
        EXPECT_EQ(c.size, size);
        // A 192-byte packet has four extra bytes ahead of its sync byte, so the first 0x47 is at
        // offset 4; in 204-byte packets the 16 extra bytes follow the 188, and the offset stays 0.
        EXPECT_EQ(c.size == 192 ? 4u : 0u, off);
        // None of these chunk sizes is a multiple of 188, 192 or 204, so packets get split between
        // calls and the parser must carry the rest over. With 187 no chunk holds even one whole
        // packet.
        for (size_t chunk : {size_t{1000}, size_t{65536}, size_t{187}}) {
            qzsi::Parser p;
            p.resync(size);
            bool done = false;
            // Feeding stops at the first true result, which means every table has been read; the
            // last chunk is shortened to what is left of the file.
            for (size_t at = off; at < ts.size() && !done; at += chunk)
                done = p.feed(ts.data() + at, std::min(chunk, ts.size() - at));
            EXPECT_TRUE(done) << chunk;
            EXPECT_EQ(expected, parsed_programs(p.info())) << chunk;
        }
    }
}

// One call serves one PID, since its sections share the counter variable that starts at 0. A
// stream of several PIDs is made by joining the results of several calls, as the limits test does
// with its PAT and PMT.
Bytes packets_of_sections(uint16_t pid, const std::vector<Bytes>& secs) {
    Bytes ts;
    uint8_t cc = 0;
    for (const auto& s : secs) qzts::packetize(pid, s.data(), s.size(), true, cc, ts);
    return ts;
}

TEST(SiParser, KeepsTablesWithinTheRecordsLimits) {
    // A PAT of 20 programs and a PMT of 10 audio streams.
    Bytes pat;
    // Each PAT entry is four bytes: the program number, then three reserved bits set to 1 and the
    // 13-bit PMT PID. Program 1 gets PID 0x101 and is written 00 01 E1 01.
    for (uint16_t n = 1; n <= 20; ++n) {
        uint16_t pmt = static_cast<uint16_t>(0x100 + n);
        pat.insert(pat.end(), {static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n), static_cast<uint8_t>(0xE0 | pmt >> 8),
                               static_cast<uint8_t>(pmt)});
    }
    // The PMT body starts with PCR PID 0x200 and an empty descriptor loop. The ten streams added
    // below take five bytes each: type 0x03, PIDs 0x210 to 0x219, no descriptors.
    Bytes pmt = {0xE2, 0x00, 0xF0, 0x00};
    for (uint16_t a = 0; a < 10; ++a)
        pmt.insert(pmt.end(), {0x03, static_cast<uint8_t>(0xE2), static_cast<uint8_t>(0x10 + a), 0xF0, 0x00});
    Bytes ts = packets_of_sections(0, {qzts::make_section(0x00, 1, 0, 0, pat)});
    // PID 0x101 is the one the PAT names for program 1, so only that program gets its PMT.
    Bytes p1 = packets_of_sections(0x101, {qzts::make_section(0x02, 1, 0, 0, pmt)});
    ts.insert(ts.end(), p1.begin(), p1.end());
    qzsi::Parser p;
    p.feed(ts.data(), ts.size());
    const auto& info = p.info();
    EXPECT_EQ(1, info.bParsed);
    // Of 20 programs 16 are kept, and below, of 10 audio streams 8; the surplus is dropped while
    // the tables still count as parsed.
    EXPECT_EQ(16u, info.u32ProgCnt);
    EXPECT_EQ(1, info.astProg[0].bParsed);
    EXPECT_EQ(8u, info.astProg[0].AudioCount);
    EXPECT_FALSE(p.complete());  // the other fifteen PMTs never came
}

TEST(SiParser, BadBytesFindNoSyncAndBreakNothing) {
    Bytes noise(5000);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    // With every 0x47 replaced there is no sync byte at all, so any match would be an error
    // whatever the packet size tried.
    for (auto& b : noise)
        if (b == 0x47) b = 0x46;
    uint32_t off;
    uint8_t size;
    EXPECT_FALSE(qzsi::find_sync(noise.data(), noise.size(), &off, &size));
    EXPECT_FALSE(qzsi::find_sync(noise.data(), 0, &off, &size));
    qzsi::Parser p;
    EXPECT_FALSE(p.feed(noise.data(), noise.size()));
    EXPECT_FALSE(p.feed(nullptr, 0));
    EXPECT_EQ(0, p.info().bParsed);
}

TEST(SiParser, SyncBytesInNoiseAreNoLattice) {
    // Noise that keeps its 0x47 bytes, and one more near the end with less than a packet after it.
    Bytes noise(100 * 1024);
    uint32_t x = 12345;
    // A generator with a fixed seed, so the noise and the chance 0x47 bytes in it are the same on
    // every run.
    for (auto& b : noise) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
    noise[65345] = 0x47;
    uint32_t off;
    uint8_t size;
    EXPECT_FALSE(qzsi::find_sync(noise.data(), noise.size(), &off, &size));
    // Cut at 65536, the buffer has 191 bytes from the planted 0x47 on, so a 192- or 204-byte
    // lattice starting there would hold a single sync byte, which must not pass for a stream.
    EXPECT_FALSE(qzsi::find_sync(noise.data(), 65536, &off, &size));
    // Four sync bytes in a row are not enough in a long buffer; five are.
    Bytes four = noise;
    for (size_t i = 0; i < 5; ++i) four[1000 + i * 188] = 0x47;
    four[1000 + 4 * 188] = 0x46;
    // The condition is about offset 1000 alone, where the planted row breaks at its fifth byte;
    // off is read only after a successful search, since it is not set beforehand.
    EXPECT_FALSE(qzsi::find_sync(four.data(), four.size(), &off, &size) && off == 1000);
    four[1000 + 4 * 188] = 0x47;
    ASSERT_TRUE(qzsi::find_sync(four.data(), four.size(), &off, &size));
    // An earlier offset is accepted as well, because a chance 0x47 in the noise, at 812 for
    // example, would extend the planted lattice backwards.
    EXPECT_LE(off, 1000u);
    // Data shorter than five packets: all it holds must line up.
    Bytes two(376, 0);
    two[0] = two[188] = 0x47;
    ASSERT_TRUE(qzsi::find_sync(two.data(), two.size(), &off, &size));
    EXPECT_EQ(0u, off);
    EXPECT_EQ(188, size);
    two[188] = 0;
    EXPECT_FALSE(qzsi::find_sync(two.data(), two.size(), &off, &size));
}

// Installs the SI demo around each test. The device is a member, so it exists before SetUp and
// outlives TearDown, and the files that write() puts in its folder are there for as long as the
// demo is installed.
class SiDemo : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(1u, QZ_DEMO_SI_MODULETEST_InstallEnv()); }
    void TearDown() override { QZ_DEMO_SI_MODULETEST_UninstallEnv(); }
    std::string write(const std::string& name, const Bytes& b) {
        std::string path = dev_.dir() + "/" + name;
        EXPECT_TRUE(qztest::write_file(path, std::string(b.begin(), b.end())));
        return path;
    }
    qztest::TempDevice dev_;
};

TEST_F(SiDemo, SummariesOfTheProgramsWhateverTheFileLooksLike) {
    Bytes ts = read_bytes(dev_.root("streams/si_2prog.ts"));
    // The filler contains no 0x47, so the first sync byte the search can meet is the stream's own
    // at byte 100.
    Bytes late(100, 0x5A);  // a stream from byte 100
    late.insert(late.end(), ts.begin(), ts.end());
    // 300 whole packets and 77 bytes of the next. The committed stream must be longer than these
    // 56477 bytes and carry its PAT and both PMTs within the 300 packets.
    Bytes cut(ts.begin(), ts.begin() + 188 * 300 + 77);  // ends inside a packet
    struct Case {
        std::string file;
        QZ_U32 index;
        QZ_U16 video, audio, pcr;
        QZ_U32 vcodec, acodec;
        QZ_U8 size;
    } cases[] = {
        {dev_.root("streams/si_2prog.ts"), 0, 0x200, 0x201, 0x200, 1, 5, 188},
        {dev_.root("streams/si_2prog.ts"), 5, 0x300, 0x301, 0x300, 1, 5, 188},  // 5 of 2 programs: entry 1
        {dev_.root("streams/si_2prog_192.ts"), 1, 0x300, 0x301, 0x300, 1, 5, 192},
        {dev_.root("streams/si_2prog_204.ts"), 0, 0x200, 0x201, 0x200, 1, 5, 204},
        {write("late.ts", late), 0, 0x200, 0x201, 0x200, 1, 5, 188},
        {write("cut.ts", cut), 1, 0x300, 0x301, 0x300, 1, 5, 188},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " " + std::to_string(c.index));
        QZ_DEMO_SI_TsStrmInfo_t s;
        qztest::capture_stdout();
        QZ_U32 r = _QZ_DEMO_SI_GetTsStrmInfo(c.file.c_str(), c.index, &s);
        // The output is collected before the first assertion, because a failing ASSERT returns at
        // once and would leave stdout captured.
        std::string out = qztest::captured_stdout();
        ASSERT_EQ(0u, r) << out;
        EXPECT_EQ(c.video, s.u16VidPid);
        EXPECT_EQ(c.audio, s.u16AudPid);
        EXPECT_EQ(c.pcr, s.u16PcrPid);
        EXPECT_EQ(c.vcodec, s.eVidCodec);
        EXPECT_EQ(c.acodec, s.eAudCodec);
        EXPECT_EQ(c.size, s.u8PacketSize);
        EXPECT_NE(std::string::npos, out.find("ISO_639_language_code = fra")) << out;
    }
}

TEST_F(SiDemo, FilesWithoutAStreamFailCleanly) {
    // 3000 bytes without a single 0x47: the file opens and reads well, so the failure has to come
    // from the sync search and not from the file.
    Bytes noise(3000, 0x11);
    struct Case {
        std::string file;
        QZ_U32 result;
        const char* text;
    } cases[] = {
        {write("empty.ts", {}), 3, "end of file!"},
        {write("noise.ts", noise), QZ_ERR_FAILED, "can not find the TS sync"},
        {dev_.dir() + "/missing.ts", 3, "failed to open file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Left unset on purpose of the check below: the video PID must read 0 after a failure, so
        // the call has to clear the record even when it finds no stream.
        QZ_DEMO_SI_TsStrmInfo_t s;
        qztest::capture_stdout();
        EXPECT_EQ(c.result, _QZ_DEMO_SI_GetTsStrmInfo(c.file.c_str(), 0, &s));
        std::string out = qztest::captured_stdout();
        EXPECT_NE(std::string::npos, out.find(c.text)) << out;
        EXPECT_EQ(0, s.u16VidPid);
    }
    EXPECT_EQ(8u, _QZ_DEMO_SI_GetTsStrmInfo(nullptr, 0, nullptr));
    // The two layers report in opposite ways: _QZ_DEMO_SI_GetTsStrmInfo returns 0 for success and
    // an error code otherwise, while the MODULETEST and SCRIPT calls return 1 for success and 0
    // for failure.
    EXPECT_EQ(0u, QZ_DEMO_SI_MODULETEST_ParseFile((dev_.dir() + "/empty.ts").c_str(), 0));
}

TEST_F(SiDemo, ConsoleCommandsKeepToTheirTablesAndOneByte) {
    // Tracing must be on before the first command, since the checks at the end count the calls
    // found in the trace.
    dev_.enable_trace();
    QZ_DEMO_SCRIPT_SI_VariableInit();
    ASSERT_EQ(1u, QZ_DEMO_SCRIPT_SI_Open(0x100, E_QZ_DEMO_SCRIPT_HANDLE_GET, 3));
    QZ_HANDLE h = _hSiOpen[3];
    ASSERT_NE(QZ_INVALID_HANDLE, h);
    ASSERT_EQ(1u, QZ_DEMO_SCRIPT_SI_Open(0x100, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 3));  // replaces, closing the old
    EXPECT_NE(h, _hSiOpen[3]);
    // Slot 16 is outside the table. 256 + 3 would turn into 3, a slot in use, if it were cut to
    // one byte before the range check, so it must be refused at full width.
    EXPECT_EQ(0u, QZ_DEMO_SCRIPT_SI_Open(0x100, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 16));
    EXPECT_EQ(0u, QZ_DEMO_SCRIPT_SI_Open(0x100, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 256 + 3));
    // A length of 5000 over the command's one byte: the parser is told of the one byte only (and,
    // with no PAT in it, answers "more data", which the command reports as a failure).
    EXPECT_EQ(0u, QZ_DEMO_SCRIPT_SI_Parse(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 3, 0x47, 5000, 3000));
    EXPECT_EQ(1u, QZ_DEMO_SCRIPT_SI_GetStreamInfo(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 3));
    // The duplicate is counted apart from the open handle: one close of the DUP kind uses it up
    // and the second is refused, yet the handle in slot 3 stays open for the OPEN close after
    // them.
    EXPECT_EQ(1u, QZ_DEMO_SCRIPT_SI_DupHandle(3, 1));
    EXPECT_EQ(1u, QZ_DEMO_SCRIPT_SI_Close(E_QZ_DEMO_SCRIPT_HANDLE_DUP, 3));
    EXPECT_EQ(0u, QZ_DEMO_SCRIPT_SI_Close(E_QZ_DEMO_SCRIPT_HANDLE_DUP, 3));  // counter 0: refused
    EXPECT_EQ(1u, QZ_DEMO_SCRIPT_SI_Close(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 3));
    bool one_byte = false, info = false;
    int parses = 0;
    for (const auto& l : dev_.trace_lines()) {
        if (l.find("QZ_SI_Parse(") != std::string::npos) {
            ++parses;
            // The length the parser was really given shows only in the trace, where 5000 must have
            // become 1.
            one_byte = one_byte || l.find(", 1 bytes") != std::string::npos;
        }
        info = info || l.find("QZ_SI_GetStreamInfo(") != std::string::npos;
    }
    EXPECT_TRUE(one_byte);
    EXPECT_TRUE(info);
    EXPECT_EQ(1, parses);  // the stream-information command reads the information, parses nothing
}

}  // namespace
