// The trusted application behind the client library: published vectors through the request
// blocks, malformed requests, the key ladder's session key, the secure-file format.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "sfile.h"
#include "ta_crypto.h"
#include "tee_client.h"
#include "tee_device.h"
#include "vectors.h"

using teetest::unhex;

namespace {

// Stores v in little-endian order, so 1000 (0x3E8) becomes E8 03 00 00. Nothing checks the range:
// off + 3 must lie inside b.
void put32(std::vector<uint8_t>& b, size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[off + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Builds an AES request: data offset at byte 4, data length at 8, mode at 12, key source at 16,
// key at 20, IV at 36 and the data from 52. Key source 2 uses the key in the block, 1 the key
// stored in the session. An empty key or IV leaves its field zero; one that is given must hold at
// least 16 bytes, since that many are copied.
std::vector<uint8_t> aes_block(uint32_t mode, uint32_t key_source, const std::vector<uint8_t>& key,
                               const std::vector<uint8_t>& iv, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> b(52 + data.size(), 0);
    put32(b, 4, 52);
    put32(b, 8, static_cast<uint32_t>(data.size()));
    put32(b, 12, mode);
    put32(b, 16, key_source);
    if (!key.empty()) std::memcpy(&b[20], key.data(), 16);
    if (!iv.empty()) std::memcpy(&b[36], iv.data(), 16);
    std::memcpy(&b[52], data.data(), data.size());
    return b;
}

// A digest request is an 8-byte header, data offset then length, followed by the message. "abc"
// gives 11 bytes: 08 00 00 00, 03 00 00 00, 61 62 63.
std::vector<uint8_t> digest_block(const std::string& msg) {
    std::vector<uint8_t> b(8 + msg.size(), 0);
    put32(b, 0, 8);
    put32(b, 4, static_cast<uint32_t>(msg.size()));
    std::memcpy(&b[8], msg.data(), msg.size());
    return b;
}

// Gives each test a device of its own with an open session. The device is a member, so it exists
// before SetUp starts the client library and outlives the TearDown that shuts it down.
class TeeTa : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(TEEC_Initialize(), 0);
        ASSERT_EQ(TEEC_OpenSession(&session_, "commonTA"), 1u);
    }
    void TearDown() override {
        TEEC_CloseSession(session_);
        TEEC_Finalize();
    }
    // Sends one request and turns the library's result 1 into true. A null out leaves the output
    // fields zeroed, which is a request without output; otherwise the vector's size is the
    // capacity offered. Session 0 means the fixture's own session, so a test of handle 0 has to
    // call the library directly.
    bool invoke(uint8_t cmd, std::vector<uint8_t>& in, std::vector<uint8_t>* out, uint32_t s = 0) {
        TEEC_Operation op{};
        op.pIntBuf = in.data();
        op.u32IntLen = static_cast<uint32_t>(in.size());
        op.u8IntType = TEEC_MEM_TEMP_INPUT;
        if (out) {
            op.pOutBuf = out->data();
            op.u32OutLen = static_cast<uint32_t>(out->size());
            op.u8OutType = TEEC_MEM_TEMP_OUTPUT;
        }
        return TEEC_InvokeCommand(s ? s : session_, cmd, &op) == 1;
    }
    teetest::TeeDevice tee_;
    uint32_t session_ = 0;
};

// Mode 2 is ECB, 1 is CBC and 3 is CTR; command 7 encrypts and 6 decrypts. The plaintext has four
// blocks, so chaining and counter steps are checked beyond the first block.
TEST_F(TeeTa, AesModesMatchSp800_38a) {
    using namespace vectors;
    struct Row {
        uint32_t mode;
        const char* iv;
        const char* cipher;
    } rows[] = {{2, "", kEcbCipher}, {1, kCbcIv, kCbcCipher}, {3, kCtrCounter, kCtrCipher}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode);
        auto plain = unhex(kSp800_38a_plain), cipher = unhex(r.cipher);
        auto enc = aes_block(r.mode, 2, unhex(kSp800_38a_key), unhex(r.iv), plain);
        std::vector<uint8_t> out(plain.size());
        ASSERT_TRUE(invoke(7, enc, &out));
        EXPECT_EQ(out, cipher);
        // Decryption starts from the published ciphertext, not from the output above, so the two
        // directions are judged separately.
        auto dec = aes_block(r.mode, 2, unhex(kSp800_38a_key), unhex(r.iv), cipher);
        ASSERT_TRUE(invoke(6, dec, &out));
        EXPECT_EQ(out, plain);
    }
}

// Calls the cipher directly, without a session. Lengths 17, 31 and 47 end in a partial block,
// while 32, 48 and 64 are whole blocks, where CS3 still swaps the last two.
TEST(TeeCrypto, CiphertextStealingIsCs3OfRfc3962) {
    auto key = unhex(vectors::kRfc3962Key);
    const uint8_t iv[16] = {};
    for (const auto& v : vectors::kRfc3962) {
        SCOPED_TRACE(v.len);
        std::vector<uint8_t> out(v.len), back(v.len);
        ASSERT_TRUE(teeta::aes128(teeta::AES_CBC_CTS, true, key.data(), iv,
                                  reinterpret_cast<const uint8_t*>(vectors::kRfc3962Plain), out.data(), v.len));
        EXPECT_EQ(out, unhex(v.cipher));
        ASSERT_TRUE(teeta::aes128(teeta::AES_CBC_CTS, false, key.data(), iv, out.data(), back.data(), v.len));
        EXPECT_EQ(0, std::memcmp(back.data(), vectors::kRfc3962Plain, v.len));
    }
    // Stealing needs at least one full block, so 15 bytes are refused.
    uint8_t shortbuf[15] = {};
    EXPECT_FALSE(teeta::aes128(teeta::AES_CBC_CTS, true, key.data(), iv, shortbuf, shortbuf, sizeof shortbuf));
}

TEST(TeeCrypto, EcbAndCbcLeaveAShortTailAsItIs) {
    uint8_t key[16] = {1}, iv[16] = {2};
    // 188 = 11 * 16 + 12: 176 bytes are encrypted and the last 12 pass through unchanged in both
    // directions.
    std::vector<uint8_t> in(188), out(188), back(188);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i);
    for (uint32_t mode : {teeta::AES_ECB, teeta::AES_CBC}) {
        ASSERT_TRUE(teeta::aes128(mode, true, key, iv, in.data(), out.data(), in.size()));
        EXPECT_NE(0, std::memcmp(out.data(), in.data(), 176));
        EXPECT_EQ(0, std::memcmp(out.data() + 176, in.data() + 176, 12));
        ASSERT_TRUE(teeta::aes128(mode, false, key, iv, out.data(), back.data(), out.size()));
        EXPECT_EQ(back, in);
    }
}

// The TA returns SHA-1 and SHA-256 with their bytes reversed and the other three in the standard
// order. SHA-1 of "abc" is published as a9 99 ... d8 9d and comes back as 9d d8 ... 99 a9.
TEST_F(TeeTa, DigestsMatchFips180WithTheTaByteOrder) {
    struct Alg {
        const char* name;
        uint8_t cmd;
        bool reversed;
    } algs[] = {{"sha1", 18, true}, {"sha224", 22, false}, {"sha256", 10, true}, {"sha384", 20, false},
                {"sha512", 21, false}};
    for (const auto& v : vectors::kFips180) {
        for (const Alg& a : algs) {
            // Vectors and commands are paired by name. A vector whose name has no row in algs is
            // skipped without a failure, so a new algorithm needs an entry in both tables.
            if (std::strcmp(a.name, v.name) != 0) continue;
            SCOPED_TRACE(std::string(v.name) + " " + v.message);
            auto expected = unhex(v.hex);
            if (a.reversed) std::reverse(expected.begin(), expected.end());
            auto in = digest_block(v.message);
            std::vector<uint8_t> out(expected.size());
            ASSERT_TRUE(invoke(a.cmd, in, &out));
            EXPECT_EQ(out, expected);
        }
    }
}

TEST_F(TeeTa, MalformedRequestsAreRefused) {
    auto key = unhex(vectors::kSp800_38a_key);
    // The out field is the size of the output buffer in bytes; 0 sends the request without one.
    struct Case {
        const char* what;
        uint8_t cmd;
        std::vector<uint8_t> in;
        size_t out;
    };
    std::vector<Case> cases;
    auto aes = aes_block(2, 2, key, {}, std::vector<uint8_t>(32));
    auto longer = aes;
    // The block carries 32 data bytes but claims 1000. The output buffer is given 1000 as well, so
    // its size cannot be the reason for the refusal.
    put32(longer, 8, 1000);  // data length past the request
    cases.push_back({"AES length past the block", 7, longer, 1000});
    auto off = aes;
    // In 32 bits, 0xFFFFFFF0 + 32 wraps round to 0x10, which looks like a valid end. A range check
    // that adds offset and length in 32 bits would let this through.
    put32(off, 4, 0xFFFFFFF0u);
    cases.push_back({"AES data offset past the block", 6, off, 32});
    // The request itself is well formed here; 32 bytes of data simply do not fit in 16.
    cases.push_back({"AES output too small", 7, aes, 16});
    auto mode = aes;
    put32(mode, 12, 9);
    cases.push_back({"AES unknown mode", 7, mode, 32});
    // 40 bytes end inside the IV field, short of the 52-byte header.
    cases.push_back({"AES header cut short", 7, std::vector<uint8_t>(aes.begin(), aes.begin() + 40), 32});
    auto dig = digest_block("abc");
    put32(dig, 4, 0x7FFFFFFF);
    cases.push_back({"digest length past the block", 10, dig, 32});
    // Command 21 is SHA-512, whose digest takes 64 bytes.
    cases.push_back({"digest output too small", 21, digest_block("abc"), 32});
    std::vector<uint8_t> ladder(56 + 16, 0);
    put32(ladder, 0, 56);
    put32(ladder, 4, 8);  // not one 16-byte key
    put32(ladder, 16, 2);
    put32(ladder, 20, 2);
    cases.push_back({"key ladder data not 16 bytes", 11, ladder, 0});
    std::vector<uint8_t> sig(304, 0);
    put32(sig, 4, 32);
    // 200 + 256 = 456, beyond even the whole 304-byte block.
    put32(sig, 8, 200);  // signature would run past the payload
    put32(sig, 12, 256);
    cases.push_back({"signature offset out of range", 29, sig, 0});
    cases.push_back({"signature block too short", 29, std::vector<uint8_t>(100), 0});
    std::vector<uint8_t> level = {9};
    cases.push_back({"debug level above 4", 13, level, 0});
    cases.push_back({"unknown command", 99, std::vector<uint8_t>(4), 4});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> out(c.out);
        EXPECT_FALSE(invoke(c.cmd, c.in, c.out ? &out : nullptr));
    }
}

// The same request, asking for the stored key, is sent three times. It is refused before the key
// ladder has run, accepted after it, and refused again in a second session, so the stored key is
// neither global nor shared.
TEST_F(TeeTa, StoredKeyBelongsToTheSessionThatMadeIt) {
    std::vector<uint8_t> data(16, 0x42), out(16);
    auto with_stored = aes_block(2, 1, {}, {}, data);
    EXPECT_FALSE(invoke(7, with_stored, &out)) << "no key stored yet";
    std::vector<uint8_t> ladder(56 + 16, 0);
    put32(ladder, 0, 56);
    // The ladder's input is exactly one 16-byte key; a length of 8 is refused in the malformed
    // requests.
    put32(ladder, 4, 16);
    put32(ladder, 12, 16);
    put32(ladder, 16, 2);
    put32(ladder, 20, 2);
    ASSERT_TRUE(invoke(11, ladder, nullptr));
    EXPECT_TRUE(invoke(7, with_stored, &out));
    uint32_t other = 0;
    ASSERT_EQ(TEEC_OpenSession(&other, "commonTA"), 1u);
    EXPECT_FALSE(invoke(7, with_stored, &out, other));
    TEEC_CloseSession(other);
}

TEST_F(TeeTa, SecureFileLayout) {
    const std::string path = tee_.dev().root("Customer/layout");
    std::vector<uint8_t> one(64, 0x5A);
    ASSERT_EQ(TeecWriteSFile(session_, path.c_str(), one.data(), 64), 1);
    std::string f = qztest::read_file(path);
    // 96 bytes ahead of the data, 64 of encrypted data and 32 of integrity tag make 192.
    ASSERT_EQ(f.size(), 192u);
    // Four equal plain blocks come out as four equal encrypted ones, so blocks are not chained.
    // Changing that would change the file format.
    for (int b = 1; b < 4; ++b) EXPECT_EQ(f.substr(96, 16), f.substr(96 + 16 * b, 16));
    EXPECT_EQ(f.find(std::string(16, 0x5A)), std::string::npos) << "data stored in clear";
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Bytes appended after the integrity tag do not change what the TA reads.
    qztest::write_file(path, f + "\x1e\x1e\x1e\x1e");
    std::vector<uint8_t> back(64);
    // The result counts the data bytes, 64, not the 196 bytes now in the file.
    EXPECT_EQ(TeecReadSFile(session_, path.c_str(), back.data(), 64), 64);
    EXPECT_EQ(back, one);
}

TEST_F(TeeTa, DamagedSecureFilesAreRefusedPlainFilesTakenAsClearData) {
    const std::string path = tee_.dev().root("Customer/sfile");
    std::vector<uint8_t> data(48);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 3);
    ASSERT_EQ(TeecWriteSFile(session_, path.c_str(), data.data(), 48), 1);
    const std::string good = qztest::read_file(path);
    // The same layout with 48 data bytes: 96 + 48 + 32 = 176. Encrypted data therefore runs from
    // 96 to 143 and the tag from 144, which is where offsets 100 and 150 below fall.
    ASSERT_EQ(good.size(), 176u);
    struct Damage {
        const char* what;
        size_t offset;
    } damage[] = {{"length in the header", 8}, {"owner", 20}, {"format text", 40}, {"digest", 70},
                  {"encrypted data", 100}, {"integrity tag", 150}};
    std::vector<uint8_t> out(48);
    for (const Damage& d : damage) {
        SCOPED_TRACE(d.what);
        // Every round damages a fresh copy of the good file by a single bit, so a refusal belongs
        // to that one field.
        std::string bad = good;
        bad[d.offset] ^= 0x01;
        qztest::write_file(path, bad);
        EXPECT_EQ(TeecPassSDataToTA(session_, path.c_str()), 0);
        EXPECT_EQ(TeecReadSFile(session_, path.c_str(), out.data(), 48), 0);
    }
    // 150 bytes keep the header and all the data but cut the tag after 6 bytes.
    qztest::write_file(path, good.substr(0, 150));
    EXPECT_EQ(TeecPassSDataToTA(session_, path.c_str()), 0) << "cut short";

    qztest::write_file(path, "plain clear data");
    EXPECT_EQ(TeecPassSDataToTA(session_, path.c_str()), 16);
    std::vector<uint8_t> clear(16);
    EXPECT_EQ(TeecReadSFile(session_, path.c_str(), clear.data(), 16), 16);
    EXPECT_EQ(std::string(clear.begin(), clear.end()), "plain clear data");

    // Re-encryption seals the clear file; its content stays.
    ASSERT_EQ(TeecReEncrypt(session_, path.c_str(), "commonTA", "commonTA"), 1);
    // A sealed file begins with these four characters, which the clear text did not.
    EXPECT_EQ(qztest::read_file(path).substr(0, 4), "QZSF");
    // Wiped so that the comparison below cannot pass on bytes left from the earlier read.
    std::fill(clear.begin(), clear.end(), 0);
    EXPECT_EQ(TeecReadSFile(session_, path.c_str(), clear.data(), 16), 16);
    EXPECT_EQ(std::string(clear.begin(), clear.end()), "plain clear data");
}

// The missing folders are not created. The two writers report failure differently: TeecWriteSFile
// gives 0 and _write gives -1.
TEST_F(TeeTa, FailedWriteLeavesNoFile) {
    const std::string path = tee_.dev().root("no/such/folder/file");
    uint8_t data[8] = {};
    EXPECT_EQ(TeecWriteSFile(session_, path.c_str(), data, 8), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(_write(path.c_str(), data, 8), -1);
}

// Works without the fixture, because the first TEEC_Initialize on a new device is the call that
// creates the key file.
TEST(TeeKeys, MadeOnFirstUseAndNeverReplacedWhenDamaged) {
    qztest::TempDevice dev;
    ASSERT_EQ(TEEC_Initialize(), 0);
    TEEC_Finalize();
    const std::string root_key = dev.state("tee/root_key");
    std::string first = qztest::read_file(root_key);
    EXPECT_EQ(first.size(), 33u);
    struct stat st;
    ASSERT_EQ(stat(root_key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(TEEC_Initialize(), 0);
    TEEC_Finalize();
    EXPECT_EQ(qztest::read_file(root_key), first) << "a second start keeps the key";

    // A damaged key file makes the start fail and stays as it was, and no session can be opened
    // afterwards.
    qztest::write_file(root_key, "not a key\n");
    EXPECT_EQ(TEEC_Initialize(), -1);
    EXPECT_EQ(qztest::read_file(root_key), "not a key\n");
    uint32_t s = 0;
    EXPECT_EQ(TEEC_OpenSession(&s, "commonTA"), 0u);
}

TEST_F(TeeTa, SessionsNeedTheKnownApplication) {
    uint32_t s = 0;
    EXPECT_EQ(TEEC_OpenSession(&s, "otherTA"), 0u);
    EXPECT_EQ(TEEC_InvokeCommand(12345, 1, nullptr), 0u);
    EXPECT_EQ(TEEC_CloseSession(12345), 0u);
    // Command 1 succeeds without an operation on a live session, so the refusal of handle 12345
    // above comes from the handle.
    EXPECT_EQ(TEEC_InvokeCommand(session_, 1, nullptr), 1u);
}

}  // namespace
