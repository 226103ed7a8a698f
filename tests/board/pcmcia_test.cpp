// The CI module: the CIS parser on good and broken input, and the console's reset and
// EN 50221 exchange against the model's module.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "board/qz_demo_pcmcia.h"
#include "console_run.h"
#include "qztest.h"

namespace {

struct Console {
    Console() {
        QZ_DEMO_SCRIPT_PCMCIA_VariableInit();
        _u8PcmciaDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_INFO;
    }
    ~Console() {
        while (QZ_PCMCIA_DeInit() == QZ_OK) {
        }
    }
    bool up() {
        return QZ_DEMO_SCRIPT_PCMCIA_Init(0) && QZ_DEMO_SCRIPT_PCMCIA_Open(0, E_QZ_PCMCIA_MODULE_A) &&
               QZ_DEMO_SCRIPT_PCMCIA_ResetHW(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN);
    }
};

TEST(CiConsole, ResetNegotiateAndExchangeGetsSixReplies) {
    qztest::TempDevice dev;
    Console c;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(c.up());
    EXPECT_EQ(_u16InfoLen, 256u);
    EXPECT_EQ(_stInfo.bNumConfigs, 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_PCMCIA_NegotiateBufferSize(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 1u);
    EXPECT_EQ(_u16InfoLen, 1024u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_PCMCIA_WriteBufferSize(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPTS_PCMCIA_ExChange(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 1u);
    std::string out = testing::internal::GetCapturedStdout();
    for (int i = 0; i < 6; ++i) EXPECT_NE(out.find("ExChange:" + std::to_string(i) + " PASS\n"), std::string::npos) << out;
}

TEST(CiConsole, BrokenModuleAndRefusals) {
    qztest::TempDevice dev(nlohmann::json{{"ci", {{"slots", {{{"buffer_size", 0}}}}}}});
    Console c;
    testing::internal::CaptureStdout();
    EXPECT_EQ(QZ_DEMO_SCRIPT_PCMCIA_Open(1, E_QZ_PCMCIA_MODULE_A), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_PCMCIA_GetHandle(0), 0u);
    ASSERT_TRUE(c.up());
    EXPECT_EQ(QZ_DEMO_SCRIPT_PCMCIA_ReadAttribMem(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 200, 56), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_PCMCIA_ReadAttribMem(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 200, 57), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_PCMCIA_NegotiateBufferSize(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_PCMCIA_WriteBufferSize(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_PCMCIA_DupHandle(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 1), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_PCMCIA_DupHandle(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 1), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_PCMCIA_Close(0, E_QZ_DEMO_SCRIPT_HANDLE_DUP), 1u);
    EXPECT_NE(_hPCMCIADup[0], QZ_INVALID_HANDLE) << "closed with the counter's last decrement only";
    EXPECT_EQ(QZ_DEMO_SCRIPT_PCMCIA_Close(0, E_QZ_DEMO_SCRIPT_HANDLE_DUP), 1u);
    EXPECT_EQ(_hPCMCIADup[0], QZ_INVALID_HANDLE);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Read Ret Len:0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Len Err:0\n"), std::string::npos);
    EXPECT_NE(out.find("Not Support"), std::string::npos);
}

TEST(CiConsole, ResetChecksTheHeadOfTheCis) {
    struct Row {
        std::vector<uint8_t> head;
        bool ok;
    };
    for (const Row& r : {Row{{0x1D, 0x04, 0, 0, 0, 0, 0xFF}, true}, Row{{0x1D, 0x05, 0, 0, 0, 0, 0, 0xFF}, false},
                         Row{{0x1C, 0x04, 0, 0, 0, 0, 0xFF}, false}}) {
        qztest::TempDevice dev(nlohmann::json{{"ci", {{"slots", {{{"cis", "/cis.bin"}}}}}}});
        std::ofstream(dev.root("cis.bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(r.head.data()), static_cast<std::streamsize>(r.head.size()));
        Console c;
        testing::internal::CaptureStdout();
        QZ_DEMO_SCRIPT_PCMCIA_Init(0);
        QZ_DEMO_SCRIPT_PCMCIA_Open(0, E_QZ_PCMCIA_MODULE_A);
        QZ_U32 got = QZ_DEMO_SCRIPT_PCMCIA_ResetHW(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("CIS is NG!") == std::string::npos, r.ok) << out;
        EXPECT_EQ(got, 0u) << "no CONFIG: the parse fails after a good head too";
    }
}

TEST(CisParser, FieldsOfTheDefaultCardAndBrokenTuples) {
    qztest::TempDevice dev;
    ASSERT_EQ(QZ_PCMCIA_Init(0), QZ_OK);
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_PCMCIA_Open(&h, E_QZ_PCMCIA_MODULE_A), QZ_OK);
    std::vector<uint8_t> cis(256);
    for (QZ_U16 a = 0; a < 256; ++a) ASSERT_EQ(QZ_PCMCIA_ReadAttribMem(h, a, &cis[a]), QZ_OK);
    QZ_PCMCIA_Info_t info{};
    ASSERT_EQ(QZ_PCMCIA_ParseCis(cis.data(), 256, &info), QZ_OK);
    EXPECT_EQ(info.ConfigOffset, 0x200u);
    EXPECT_EQ(info.Config, 0x0Fu);
    EXPECT_EQ(info.u8VersMajor, 5u);
    EXPECT_EQ(info.u8VersMinor, 0u);
    EXPECT_STREQ(info.pszManufacturer, "QZ");
    EXPECT_STREQ(info.pszProduct, "CAM");
    EXPECT_TRUE(info.bDvbCi && info.bDvbHost && info.bDvbModule);
    size_t end = 0;
    while (end < cis.size() && cis[end] != 0xFF) end += 2 + cis[end + 1];
    // Cut before END, a link past the end, and a zero-link run: each fails inside the length.
    EXPECT_EQ(QZ_PCMCIA_ParseCis(cis.data(), static_cast<QZ_U16>(end), &info), QZ_ERR_FAILED);
    std::vector<uint8_t> past = {0x1D, 0x04, 0, 0, 0, 0, 0x1A, 0xF0, 0x01};
    EXPECT_EQ(QZ_PCMCIA_ParseCis(past.data(), static_cast<QZ_U16>(past.size()), &info), QZ_ERR_FAILED);
    std::vector<uint8_t> zeros(64, 0);
    EXPECT_EQ(QZ_PCMCIA_ParseCis(zeros.data(), static_cast<QZ_U16>(zeros.size()), &info), QZ_ERR_FAILED);
    QZ_PCMCIA_Close(h);
    QZ_PCMCIA_DeInit();
}

}  // namespace
