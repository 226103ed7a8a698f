// The cipher engine's algorithms against published vectors, the known-answer flows in either
// order, and the console commands' refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "board/qz_demo_cipher.h"
#include "capture.h"
#include "console_run.h"
#include "qz_sys.h"
#include "qztest.h"

namespace {

// Checks the cipher engine directly through QZ_CIPHER calls, then through the known-answer flows,
// then through the console commands. Keys and texts written as hex become byte vectors, which the
// engine ciphers in place, so one buffer is compared after encrypting and again after decrypting.
// Module initialisation is process-wide state shared by the tests: an Engine takes all of it down
// when its scope ends, and code that still needs the system module afterwards must initialise it
// again.
std::vector<QZ_U8> hex(const std::string& s) {
    std::vector<QZ_U8> out;
    for (size_t i = 0; i + 1 < s.size(); i += 2) out.push_back(static_cast<QZ_U8>(std::stoul(s.substr(i, 2), nullptr, 16)));
    return out;
}

// Repeats each DeInit until it is refused, so it copes with any number of outstanding inits,
// including none. The cipher module goes down before the system module.
void deinit_all() {
    while (QZ_CIPHER_DeInit() == QZ_OK) {
    }
    while (QZ_SYS_DeInit() == QZ_OK) {
    }
}

// An open engine keyed with `key`, released at the end of the scope.
struct Engine {
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    // Holds the result of QZ_CIPHER_SetAttr instead of asserting it, so a test can also expect a
    // key to be refused.
    QZ_RESULT keyed = QZ_ERR_FAILED;
    // Uses EXPECT because GoogleTest's ASSERT macros return from the function and cannot be used
    // in a constructor.
    Engine(QZ_U32 algo, const std::vector<QZ_U8>& key) {
        EXPECT_EQ(QZ_CIPHER_Init(nullptr), QZ_OK);
        QZ_CIPHER_OpenParams_t open{};
        EXPECT_EQ(QZ_CIPHER_Open(&open, &h), QZ_OK);
        QZ_CIPHER_Attr_t a{};
        a.eAlgo = algo;
        a.u32KeyLen = static_cast<QZ_U32>(key.size());
        // The copy is capped at the size of au8Key while u32KeyLen keeps the real length, so an
        // overlong key cannot overrun the record. An empty key skips the copy, since data() may
        // then be null.
        if (!key.empty()) std::memcpy(a.au8Key, key.data(), std::min(key.size(), sizeof a.au8Key));
        keyed = QZ_CIPHER_SetAttr(h, &a);
    }
    // The handle is closed while its module is still up. deinit_all then also drops inits the test
    // made itself, the system module's included.
    ~Engine() {
        QZ_CIPHER_Close(h);
        deinit_all();
    }
    // Ciphers the vector in place: the record carries one virtual address and leaves the physical
    // one 0. The size never changes, so a tail shorter than a block stays in the buffer.
    QZ_RESULT run(bool encrypt, std::vector<QZ_U8>& data) const {
        QZ_CIPHER_Data_t d{};
        d.u32Length = static_cast<QZ_U32>(data.size());
        d.u32VirAddr = reinterpret_cast<QZ_VIRT>(data.data());
        return encrypt ? QZ_CIPHER_Encrypt(h, &d) : QZ_CIPHER_Decrypt(h, &d);
    }
};

TEST(CipherModel, PublishedVectorsBothWays) {
    qztest::TempDevice dev;
    struct Row {
        const char* what;
        QZ_U32 algo;
        const char *key, *plain, *cipher;
    };
    // Each text spans several blocks, 32 bytes or two blocks for AES and 24 bytes or three blocks
    // for TDES, so a slip after the first block shows up too.
    const Row rows[] = {
        // NIST SP 800-38A F.1.1 and F.1.5 (first two blocks)
        {"AES-128", E_QZ_CIPHER_ALGO_AES, "2b3f4c92420bce57e3989dce43c2c7c5",
         "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51",
         "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"},
        {"AES-256", E_QZ_CIPHER_ALGO_AES, "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51",
         "f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"},
        // NIST SP 800-67 Rev. 1, the three-key example
        {"TDES", E_QZ_CIPHER_ALGO_TDES, "0123456789abcdef23456789abcdef01456789abcdef0123",
         "54686520717566636b2062726f776e20666f78206a756d70",
         "a826fd8ce53b855fcce21c8112256fe668d5c05dd9b6b900"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Engine e(r.algo, hex(r.key));
        ASSERT_EQ(e.keyed, QZ_OK);
        std::vector<QZ_U8> data = hex(r.plain);
        ASSERT_EQ(e.run(true, data), QZ_OK);
        EXPECT_EQ(data, hex(r.cipher));
        // Decrypts the cipher text left in the buffer by the call above, so this is a true round
        // trip.
        ASSERT_EQ(e.run(false, data), QZ_OK);
        EXPECT_EQ(data, hex(r.plain));
    }
}

// The engine keeps its ciphering state per key: a new key on the same handle (another
// algorithm too) replaces it at once, and a duplicate handle ciphers under the same key.
TEST(CipherModel, ANewKeyOnTheSameHandleTakesOverAndDuplicatesShareIt) {
    qztest::TempDevice dev;
    const std::vector<QZ_U8> aes_key = hex("2b3f4c92420bce57e3989dce43c2c7c5");
    Engine e(E_QZ_CIPHER_ALGO_AES, aes_key);
    ASSERT_EQ(e.keyed, QZ_OK);
    QZ_HANDLE dup = QZ_INVALID_HANDLE;
    // The duplicate is made before the loop, so the keys set there are all newer than it is.
    ASSERT_EQ(QZ_CIPHER_DupHandle(e.h, 1, &dup), QZ_OK);
    // The steps go from AES to TDES and back to AES with a longer key, so state left over from the
    // previous algorithm or key length would give wrong cipher text.
    struct Step {
        QZ_U32 algo;
        const char *key, *plain, *cipher;
    } steps[] = {
        {E_QZ_CIPHER_ALGO_AES, "2b3f4c92420bce57e3989dce43c2c7c5", "6bc1bee22e409f96e93d7e117393172a",
         "3ad77bb40d7a3660a89ecaf32466ef97"},
        {E_QZ_CIPHER_ALGO_TDES, "0123456789abcdef23456789abcdef01456789abcdef0123", "5468652071756663",
         "a826fd8ce53b855f"},
        {E_QZ_CIPHER_ALGO_AES, "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "6bc1bee22e409f96e93d7e117393172a", "f3eed1bdb5d2a03c064b5a7e3db181f8"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        QZ_CIPHER_Attr_t a{};
        a.eAlgo = s.algo;
        std::vector<QZ_U8> key = hex(s.key);
        a.u32KeyLen = static_cast<QZ_U32>(key.size());
        std::memcpy(a.au8Key, key.data(), key.size());
        ASSERT_EQ(QZ_CIPHER_SetAttr(e.h, &a), QZ_OK);
        // Only e.h was given the new key; the duplicate must produce the same bytes without a
        // SetAttr of its own.
        for (QZ_HANDLE h : {e.h, dup}) {
            std::vector<QZ_U8> data = hex(s.plain);
            QZ_CIPHER_Data_t d{};
            d.u32Length = static_cast<QZ_U32>(data.size());
            d.u32VirAddr = reinterpret_cast<QZ_VIRT>(data.data());
            ASSERT_EQ(QZ_CIPHER_Encrypt(h, &d), QZ_OK);
            EXPECT_EQ(data, hex(s.cipher));
            ASSERT_EQ(QZ_CIPHER_Decrypt(h, &d), QZ_OK);
            EXPECT_EQ(data, hex(s.plain));
        }
    }
    // Engine closes only its own handle, so the duplicate is closed here, before the scope ends.
    EXPECT_EQ(QZ_CIPHER_Close(dup), QZ_OK);
}

TEST(CipherModel, RefusesKeysAndRecordsItCannotUseAndLeavesTheTail) {
    qztest::TempDevice dev;
    struct Row {
        QZ_U32 algo, len;
        QZ_RESULT want;
    };
    // Length is judged per algorithm: 32 bytes suits AES but not TDES. An unknown algorithm, 7,
    // gives a different error from a bad length.
    const Row rows[] = {{E_QZ_CIPHER_ALGO_AES, 16, QZ_OK},  {E_QZ_CIPHER_ALGO_AES, 24, QZ_OK},
                        {E_QZ_CIPHER_ALGO_AES, 32, QZ_OK},  {E_QZ_CIPHER_ALGO_AES, 0, QZ_ERR_INVALID_PARAMETER},
                        {E_QZ_CIPHER_ALGO_AES, 8, QZ_ERR_INVALID_PARAMETER},
                        {E_QZ_CIPHER_ALGO_TDES, 16, QZ_OK}, {E_QZ_CIPHER_ALGO_TDES, 24, QZ_OK},
                        {E_QZ_CIPHER_ALGO_TDES, 32, QZ_ERR_INVALID_PARAMETER},
                        {E_QZ_CIPHER_ALGO_TDES, 8, QZ_ERR_INVALID_PARAMETER}, {7, 16, QZ_ERR_NOT_SUPPORT}};
    for (const Row& r : rows) {
        Engine e(r.algo, std::vector<QZ_U8>(r.len, 0x11));
        EXPECT_EQ(e.keyed, r.want) << "algorithm " << r.algo << ", key of " << r.len;
    }
    Engine e(E_QZ_CIPHER_ALGO_AES, std::vector<QZ_U8>(16, 0x11));
    // 40 bytes are two 16-byte blocks plus 8: the call succeeds, ciphers the first 32 and leaves
    // the last 8 at 0xA5.
    std::vector<QZ_U8> data(40, 0xA5);
    ASSERT_EQ(e.run(true, data), QZ_OK);
    EXPECT_EQ(std::vector<QZ_U8>(data.begin() + 32, data.end()), std::vector<QZ_U8>(8, 0xA5)) << "tail under a block";
    EXPECT_NE(data[0], 0xA5);
    QZ_CIPHER_Data_t zero{};
    EXPECT_NE(QZ_CIPHER_Encrypt(e.h, &zero), QZ_OK) << "the console's all-zero record";
    QZ_CIPHER_Data_t outside{};
    // Only the physical address is set, so the engine has to look it up in the memory map, where
    // it finds no area.
    outside.u32Length = 16;
    outside.u32PhyAddr = 0x200000;  // between the board's areas
    EXPECT_EQ(QZ_CIPHER_Decrypt(e.h, &outside), QZ_ERR_INVALID_PARAMETER) << "outside the memory map";
}

TEST(CipherKat, TableIsTheKeysEncryptionAsOpensslMadeIt) {
    std::string text;
    ASSERT_TRUE(qztest::read_fixture(qztest::source_dir() + "/tests/board/fixtures/cipher_kat_aes128_ecb.txt", &text));
    std::istringstream in(text);
    std::string line, all;
    // Joins the data lines into one hex string, skipping blank lines and those starting with '#'.
    // The result must be exactly 128 bytes, which is eight AES blocks.
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') all += line;
    EXPECT_EQ(hex(all), std::vector<QZ_U8>(g_au8CipherKatExpected, g_au8CipherKatExpected + 128));
}

TEST(CipherKat, FlowsPassInEitherOrderTwice) {
    qztest::TempDevice dev;
    qztest::capture_stdout();
    // Encrypt, decrypt, encrypt covers both orders, and the second round shows that a flow does
    // not depend on what an earlier one left behind.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(QZ_DEMO_CIPHER_DoEncrypt(), 1u);
        EXPECT_EQ(QZ_DEMO_CIPHER_DoDecrypt(), 1u);
        EXPECT_EQ(QZ_DEMO_CIPHER_DoEncrypt(), 1u);
    }
    EXPECT_EQ(Auto_Test_Cipher_main(), 1u);
    std::string out = qztest::captured_stdout();
    // Two rounds of two encryptions plus one from Auto_Test_Cipher_main make 5; two rounds of one
    // decryption plus one make 3.
    EXPECT_EQ(qztest::count(out, "AES ECB Encrypt test success"), 5u) << out;
    EXPECT_EQ(qztest::count(out, "AES ECB Decrypt test success"), 3u) << out;
    EXPECT_NE(out.find("[E_MMAP_ID_INJPLAY] MMAP info: \n"), std::string::npos);
    EXPECT_EQ(QZ_CIPHER_DeInit(), QZ_ERR_NOT_INITED) << "every flow takes the engine down";
    EXPECT_EQ(QZ_SYS_DeInit(), QZ_ERR_NOT_INITED) << "and the system module";
}

TEST(CipherKat, DecryptByPhysicalAddressWithAWrongKeyMissesThePlainText) {
    qztest::TempDevice dev;
    ASSERT_EQ(QZ_SYS_Init(nullptr), QZ_OK);
    QZ_SYS_MmapInfo_t info{};
    ASSERT_EQ(QZ_SYS_GetMmapInfo("E_MMAP_ID_INJPLAY", &info), QZ_OK);
    EXPECT_GE(info.u32Size, 1u << 20);
    QZ_VIRT va = 0;
    // The test writes and compares through va, while the engine is given only the physical address
    // of the same memory.
    ASSERT_EQ(QZ_SYS_MmapPa2Va(info.u32Addr, &va, 128), QZ_OK);
    std::vector<QZ_U8> key(g_au8CipherKatKey, g_au8CipherKatKey + 16);
    for (bool wrong : {false, true}) {
        // Flips a single key bit for the second pass; the first pass uses the right key.
        if (wrong) key[0] ^= 1;
        Engine e(E_QZ_CIPHER_ALGO_AES, key);
        ASSERT_EQ(QZ_SYS_Init(nullptr), QZ_OK);  // the engine's scope took every module down
        // Decryption overwrites the area in place, so the cipher text is put back for each pass.
        std::memcpy(reinterpret_cast<void*>(va), g_au8CipherKatExpected, 128);
        QZ_CIPHER_Data_t d{};
        d.u32Length = 128;
        d.u32PhyAddr = info.u32Addr;
        ASSERT_EQ(QZ_CIPHER_Decrypt(e.h, &d), QZ_OK);
        // A wrong key still returns QZ_OK, as ECB carries no integrity check; only the resulting
        // bytes tell the two passes apart.
        EXPECT_EQ(std::memcmp(reinterpret_cast<void*>(va), g_au8CipherKatPlain, 128) == 0, !wrong);
    }
    deinit_all();
}

TEST(CipherConsole, OneSlotAndTheZeroRecordsFail) {
    qztest::TempDevice dev;
    QZ_DEMO_SCRIPT_CIPHER_VariableInit();
    _u8CipherDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
    qztest::capture_stdout();
    EXPECT_EQ(QZ_DEMO_SCRIPT_CIPHER_Open(1), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_CIPHER_Init(), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_CIPHER_Open(0), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_CIPHER_GetHandle(0), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_CIPHER_DupHandle(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 1), 1u);
    // The handles are valid here; SetAttr and the Encrypt below fail because the records they pass
    // are all zero, which the engine refuses.
    EXPECT_EQ(QZ_DEMO_SCRIPT_CIPHER_SetAttr(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, E_QZ_DEMO_SCRIPT_PARAM_FROM_ARG), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_CIPHER_Encrypt(0, E_QZ_DEMO_SCRIPT_HANDLE_DUP, E_QZ_DEMO_SCRIPT_PARAM_FROM_ARG), 0u);
    // The opened, duplicated and fetched handles are closed separately by type, all before DeInit.
    EXPECT_EQ(QZ_DEMO_SCRIPT_CIPHER_Close(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_CIPHER_Close(0, E_QZ_DEMO_SCRIPT_HANDLE_DUP), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_CIPHER_Close(0, E_QZ_DEMO_SCRIPT_HANDLE_GET), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_CIPHER_DeInit(), 1u);
    QZ_U32 five = 5;
    EXPECT_EQ(QZ_DEMO_CIPHER_SetDebug(&five), 0u);
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("]: qz_demo_cipher[QZ DEMO ERR END]"), std::string::npos) << out;
    EXPECT_NE(out.find("QZ_CIPHER_SetAttr(hCipher, &stAttrParams) return FALSE"), std::string::npos) << out;
    EXPECT_NE(out.find("unsupport debug mode\n"), std::string::npos);
    // Drops any init still outstanding, so the next test starts with the modules down.
    deinit_all();
}

}  // namespace
