// tee_selftest's request layer and print levels, in-process.
#include <cstdio>
#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

#include "capture.h"
#include "mclient_common.h"
#include "mclient_debug.h"
#include "tee_device.h"

// The option store lives with the program's entry; these tests run without options.
const char* g_get_mode() { return "aes128-ecb"; }
const char* g_get_int_file() { return nullptr; }
const char* g_get_out_file() { return nullptr; }
const char* g_get_key_file() { return nullptr; }
const char* g_get_iv_file() { return nullptr; }
uint8_t g_is_aes128_encryption() { return 0; }
uint8_t g_get_tee_debug_level() { return 1; }

namespace {

// Runs fn and returns what it wrote to stdout. An EXPECT placed inside fn still counts for the
// running test.
std::string captured(const std::function<void()>& fn) {
    qztest::capture_stdout();
    fn();
    // The C library may still hold printed text in its own buffer, so it is flushed before the
    // capture ends. Otherwise the tail of the output could be missing.
    std::fflush(stdout);
    return qztest::captured_stdout();
}

// Keeps the lines that begin with "0x", which separates the hex dump from the messages printed
// around it.
std::vector<std::string> dump_lines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        if (l.rfind("0x", 0) == 0) lines.push_back(l);
    return lines;
}

size_t count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
    return n;
}

// A power-of-two code switches on its own bit and those below it: mask = 2 * code - 1, so 8 gives
// 15. Codes 3 and 0 are accepted as well, but fall back to mask 2.
TEST(TeeSelftestLevels, CodesGiveMasks) {
    struct Row {
        uint32_t code;
        int result;
        uint32_t mask;
    } rows[] = {{1, 1, 1}, {2, 1, 3}, {4, 1, 7}, {8, 1, 15}, {16, 1, 31}, {3, 1, 2}, {0, 1, 2}};
    for (const Row& r : rows) {
        // 99 is none of the expected masks, so a call that leaves the level untouched fails the
        // check below.
        mclientDbgLevel = 99;
        std::string out = captured([&] { EXPECT_EQ(_SetDbgLevel(r.code), r.result); });
        EXPECT_EQ(mclientDbgLevel, r.mask) << r.code;
        EXPECT_EQ(out, "mclientDbgLevel=" + std::to_string(r.mask) + "\n");
    }
    mclientDbgLevel = 7;
    EXPECT_EQ(_SetDbgLevel(32), 0);
    EXPECT_EQ(mclientDbgLevel, 7u) << "a code above 16 changes nothing";
    // This setter takes an index from 0 to 4 instead of a code: 4 gives the same mask 31 as code
    // 16. Its results differ too, 0 for success and -1 for refusal, where _SetDbgLevel gives 1 and
    // 0.
    EXPECT_EQ(setMClientDebugLevel(4), 0);
    EXPECT_EQ(mclientDbgLevel, 31u);
    EXPECT_EQ(setMClientDebugLevel(5), -1);
}

class TeeSelftestRequests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(TEEC_Initialize(), 0);
        ASSERT_EQ(TEEC_OpenSession(&session_, TA_NAME), 1u);
    }
    void TearDown() override {
        TEEC_CloseSession(session_);
        TEEC_Finalize();
        // The level is a global that the tests raise, so it is put back before another test runs.
        mclientDbgLevel = 2;
    }
    teetest::TeeDevice tee_;
    uint32_t session_ = 0;
};

TEST_F(TeeSelftestRequests, DumpShowsTheFirst64BytesInItsLineShape) {
    mclientDbgLevel = 31;
    std::vector<uint8_t> in(100, 0xAB);
    std::vector<uint8_t> out(32);
    // A digest request of 100 bytes: the dump stops at 64, breaking after bytes 17, 33, 49.
    in[0] = 8;
    in[1] = in[2] = in[3] = 0;
    // Little-endian header: data offset 8, then length 92, and 8 + 92 = 100 fills the request
    // exactly. The upper bytes are cleared because the vector was filled with 0xAB.
    in[4] = 92;
    in[5] = in[6] = in[7] = 0;
    std::string text = captured([&] { EXPECT_EQ(_send_command(session_, in.data(), 100, out.data(), 32, CMD_SHA256), 0); });
    auto lines = dump_lines(text);
    ASSERT_EQ(lines.size(), 4u) << text;
    EXPECT_EQ(count(lines[0], "0x"), 17u);
    EXPECT_EQ(count(lines[1], "0x"), 16u);
    EXPECT_EQ(count(lines[2], "0x"), 16u);
    EXPECT_EQ(count(lines[3], "0x"), 15u);
    EXPECT_NE(text.find("output to temp memory"), std::string::npos);
}

// The key sits at bytes 20 to 35, inside the 64 bytes a dump covers. 0xC7 occurs nowhere else in
// the request, and 16 masks are expected, one per key byte.
TEST_F(TeeSelftestRequests, KeysAreNotDumped) {
    mclientDbgLevel = 31;
    std::vector<uint8_t> block(52 + 16, 0);
    block[4] = 52;
    block[8] = 16;
    block[12] = 2;
    block[16] = 2;
    for (int i = 0; i < 16; ++i) block[20 + i] = 0xC7;  // the key
    std::vector<uint8_t> out(16);
    std::string text = captured([&] { _send_command(session_, block.data(), 68, out.data(), 16, CMD_AES_ENCRYPT); });
    EXPECT_EQ(text.find("0xc7"), std::string::npos) << text;
    EXPECT_EQ(count(text, "0x??"), 16u);
}

TEST_F(TeeSelftestRequests, RequestWithoutOutputSendsNone) {
    std::string trace = tee_.dev().enable_trace();
    mclientDbgLevel = 15;
    uint8_t level = 2;
    std::string text = captured([&] { EXPECT_EQ(_send_command(session_, &level, 1, nullptr, 0, CMD_TEE_DEBUG_LEVEL), 0); });
    EXPECT_NE(text.find("no output"), std::string::npos);
    // The device trace shows what reached the client library: command 13 with one input byte and
    // no output.
    bool seen = false;
    for (const std::string& l : tee_.dev().trace_lines())
        if (l.find("TEEC_InvokeCommand") != std::string::npos && l.find(", 13, in 1, out 0)") != std::string::npos)
            seen = true;
    EXPECT_TRUE(seen);
    // A refused request is -1 with the error line.
    uint8_t bad = 9;
    text = captured([&] { EXPECT_EQ(_send_command(session_, &bad, 1, nullptr, 0, CMD_TEE_DEBUG_LEVEL), -1); });
    EXPECT_NE(text.find("[CA:ERROR]"), std::string::npos);
}

}  // namespace
