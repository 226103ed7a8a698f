// Secure-storage tests and the trusted application's crypto self test.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "mclient_common.h"
#include "mclient_debug.h"
#include "qzsim/qzsim.h"

namespace {

// Paths are built into bounded buffers; a path that does not fit fails its case.
constexpr size_t kPathMax = 512;
// Pause in milliseconds between the steps that store, pass, read or re-encrypt a file.
constexpr uint32_t kWaitMs = 200;
constexpr uint32_t kUnplugLen = 524288;

// Folder trees below the storage root, from the root itself down to 20 nested levels. Non-empty
// entries must end in "/", because file names are appended directly and Createfolder ignores
// whatever follows the last "/".
const char* const FolderLayer[5] = {
    "",
    "one/",
    "two/twoo/",
    "three/threee/threeee/",
    "1st/2nd/3rd/4th/5th/6th/7th/8th/9th/10th/11th/12th/13th/14th/15th/16th/17th/18th/19th/20th/",
};

void wait_ms(uint32_t ms) { qzsim::sleep_ms(ms); }

// Taking the array by reference keeps its size known, so sizeof gives 512 and not a pointer's
// size. snprintf returns the length it wanted without the terminator, hence 511 characters fit and
// 512 are refused.
bool join_path(char (&out)[kPathMax], const char* folder, const char* name) {
    int n = std::snprintf(out, sizeof out, "%s%s", folder, name);
    if (n < 0 || static_cast<size_t>(n) >= sizeof out) {
        CA_ERROR("path too long: %s%s", folder, name);
        return false;
    }
    return true;
}

// Writes na + nb bytes without a bound of its own; the caller's buffer must hold them.
void fill(uint8_t* buf, uint8_t a, uint32_t na, uint8_t b, uint32_t nb) {
    std::memset(buf, a, na);
    std::memset(buf + na, b, nb);
}

bool begin_case(const char* name, char (&path)[kPathMax], const char* folder, const char* file) {
    std::printf("%s \n", name);
    if (!join_path(path, folder, file)) return false;
    std::printf("FilePath =%s \n", path);
    return true;
}

bool write_plain(const char* path, const uint8_t* data, uint32_t len) {
    std::string err;
    FILE* f = qzsim::fopen_output(path, "wb", &err);
    if (!f) {
        CA_ERROR("%s", err.c_str());
        return false;
    }
    bool ok = std::fwrite(data, 1, len, f) == len;
    // The close comes first in the condition so that it runs even after a short write. Its result
    // counts because buffered bytes may fail to reach the file until then.
    return (std::fclose(f) == 0) && ok;
}

// Store, wait, pass, wait, read back; the messages differ per case.
struct CaseText {
    const char* write_fail;   // printf with the result, or null for a plain error line
    // A text here or in read_fail that starts with 'f' is used as a printf format and must take
    // one long; other texts are printed as plain error lines.
    const char* pass_fail;
    const char* read_fail;
    // Null prints no message for a mismatch; the case still fails and dumps its data.
    const char* mismatch;
    // Null dumps both the source and the data read back; a title dumps just the latter under that
    // name.
    const char* dump_title;
};

// Gives 1 on success and -1 at the first failed step. len may be at most 64, the size of the
// read-back buffer, and with append_four data must hold at least 4 bytes.
int secure_round_trip(uint32_t session, const char* path, const uint8_t* data, uint32_t len,
                      const CaseText& t, bool append_four) {
    long r = TeecWriteSFile(session, path, data, len);
    // A write succeeds only with exactly 1, whereas the pass and the read below accept a positive
    // result.
    if (r != 1) {
        if (t.write_fail) std::printf(t.write_fail, r);
        else CA_ERROR("TeecWriteSFile fail");
        return -1;
    }
    wait_ms(kWaitMs);
    // Adds the first 4 data bytes to the stored file directly, past the secure write. The pass and
    // the read must still succeed and return the original len bytes.
    if (append_four) {
        std::string err;
        FILE* f = qzsim::fopen_output(path, "ab", &err);
        if (!f) {
            CA_ERROR("fopen file failed %s", err.c_str());
            return -1;
        }
        size_t n = std::fwrite(data, 1, 4, f);
        std::fclose(f);
        if (n != 4) {
            CA_ERROR("write file failed  %d\n", static_cast<int>(n));
            return -1;
        }
        wait_ms(kWaitMs);
    }
    r = TeecPassSDataToTA(session, path);
    if (r <= 0) {
        if (t.pass_fail[0] == 'f') std::printf(t.pass_fail, r);
        else CA_ERROR("%s", t.pass_fail);
        return -1;
    }
    wait_ms(kWaitMs);
    // Zeroed so that a read which fills too little leaves zeros, which cannot match the non-zero
    // test patterns.
    uint8_t buf[64] = {};
    r = TeecReadSFile(session, path, buf, len);
    if (r <= 0) {
        if (t.read_fail[0] == 'f') std::printf(t.read_fail, r);
        else CA_ERROR("%s", t.read_fail);
        return -1;
    }
    if (_CompareData(data, buf, len) != 1) {
        if (t.mismatch) CA_ERROR("%s", t.mismatch);
        if (!t.dump_title) _DumpData(data, len, "u8SrcBuf");
        _DumpData(buf, len, t.dump_title ? t.dump_title : "u8DataBuf");
        return -1;
    }
    return 1;
}

const CaseText kAlignText = {"fail in write sfile ret : %ld\n", "fail in pass sfile ret : %ld\n",
                             "fail in read sfile ret : %ld\n", "fail in compare data", nullptr};

// A case stored through TeecWriteSFile: `na` bytes of `a`, then `nb` bytes of `b`.
struct SecureCase {
    const char* name;
    const char* file;
    // na + nb must not exceed 64, the buffer size in secure_case; the sum is computed as int, so
    // it does not wrap at 256.
    uint8_t a, na, b, nb;
    CaseText text;
    bool append_four;
};

int secure_case(uint32_t session, const char* folder, const SecureCase& c) {
    char path[kPathMax];
    if (!begin_case(c.name, path, folder, c.file)) return -1;
    uint8_t data[64];
    fill(data, c.a, c.na, c.b, c.nb);
    return secure_round_trip(session, path, data, c.na + c.nb, c.text, c.append_four);
}

int AlignData_TestCase(uint32_t session, const char* folder) {
    return secure_case(session, folder, {"AlignData_TestCase", "SFile_1", 0x1E, 32, 0x1F, 32, kAlignText, false});
}

// 32 + 28 gives 60 bytes, a length that is not a multiple of 16.
int NonAlignData_TestCase(uint32_t session, const char* folder) {
    const CaseText t = {nullptr, "TeecPassSDataToTA fail", "TeecReadSFile fail",
                        "encrypted data (2) error 60606060", "60606060"};
    return secure_case(session, folder, {"NonAlignData_TestCase", "SFile_2", 0x02, 32, 0x03, 28, t, false});
}

int LongFileName_TestCase(uint32_t session, const char* folder) {
    CaseText t = kAlignText;
    t.mismatch = "encrypted data error LongFileName.dat";
    t.dump_title = "LongFileName.dat";
    return secure_case(session, folder, {"LongFileName_TestCase", "LongFileName.dat", 0x1E, 32, 0x1F, 32, t, false});
}

// Stores an even 64 bytes; the odd length comes from the 4 bytes appended to the file afterwards,
// making this the one case that sets append_four.
int UnalignedDataTestCase(uint32_t session, const char* folder) {
    CaseText t = kAlignText;
    t.mismatch = nullptr;
    t.dump_title = "Unaligned.dat";
    return secure_case(session, folder, {"UnalignedDataTestCase", "Unaligned.dat", 0x1E, 32, 0x1F, 32, t, true});
}

// A plain file handed to the TA as clear data. The first case stops at a failed pass or
// read; the second prints their results and lets the comparison decide.
int clear_case(uint32_t session, const char* folder, const char* name, const char* file, uint8_t second,
               uint32_t len, bool strict, const char* mismatch, const char* title) {
    char path[kPathMax];
    if (!begin_case(name, path, folder, file)) return -1;
    uint8_t data[64];
    // len must lie between 32 and 64: below 32 the unsigned subtraction would wrap, above 64 the
    // buffers would overflow. For len 50 this writes 32 bytes of 0x07 and 18 of the second value.
    fill(data, strict ? 0x07 : 0x09, 32, second, len - 32);
    if (!write_plain(path, data, len)) return -1;
    long pass = TeecPassSDataToTA(session, path);
    if (!strict) std::printf("ret in pass %ld \n", pass);
    if (strict && pass <= 0) {
        CA_ERROR("TeecPassSDataToTA fail");
        return -1;
    }
    uint8_t buf[64] = {};
    long r = TeecReadSFile(session, path, buf, len);
    std::printf("ret in read %ld \n", r);
    if (strict && r <= 0) {
        CA_ERROR("TeecReadSFile fail");
        return -1;
    }
    if (_CompareData(data, buf, len) != 1) {
        CA_ERROR("%s", mismatch);
        _DumpData(buf, len, title);
        return -1;
    }
    return 1;
}

int ClearNonAlignData_TestCase1(uint32_t session, const char* folder) {
    return clear_case(session, folder, "ClearNonAlignData_TestCase1", "SFile_3", 0x08, 50, true,
                      "clear data (1) error 50505050", "50505050");
}

int ClearNonAlignData_TestCase2(uint32_t session, const char* folder) {
    return clear_case(session, folder, "ClearNonAlignData_TestCase2", "SFile_4", 0x08, 38, false,
                      "clear data (2) error 38383838", "38383838");
}

// Creates every folder of the path before its last "/" (mkdir -p, without a shell).
int Createfolder(const char* path) {
    std::string dir(path);
    size_t slash = dir.rfind('/');
    if (slash == std::string::npos) return 1;
    dir.resize(slash);
    CA_DEBUG("DirLen : %x\n", static_cast<unsigned>(dir.size()));
    CA_DEBUG("mkdirPath =%s\n", dir.c_str());
    // Starts at 1 so that a leading "/" never yields an empty name. "/tee/one/" is first cut to
    // "/tee/one", then "/tee" and "/tee/one" are made in that order, parents first. Folders that
    // exist already are accepted.
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            std::string part = dir.substr(0, i);
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
                CA_ERROR("mkdir %s fail", part.c_str());
                return -1;
            }
        }
    }
    return 1;
}

// stat follows symbolic links, so a link to a folder counts as a folder.
bool is_dir(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// capacity holds the buffer size on entry and the file length after success; on failure it is left
// unchanged. An empty file counts as a failure.
int readfile(const char* path, uint8_t* buf, uint32_t* capacity) {
    std::string err;
    FILE* f = qzsim::fopen_regular(path, &err);
    if (!f) {
        CA_ERROR("fopen fail %s", err.c_str());
        return -1;
    }
    std::fseek(f, 0, SEEK_END);
    long len = std::ftell(f);
    if (len <= 0) {
        CA_ERROR("ftell fail");
        std::fclose(f);
        return -1;
    }
    // The length is known to be positive here, so the cast to unsigned cannot turn a negative
    // value into a huge one.
    if (*capacity < static_cast<unsigned long>(len)) {
        CA_ERROR("buffer size is too small");
        std::fclose(f);
        return -1;
    }
    std::fseek(f, 0, SEEK_SET);
    size_t n = std::fread(buf, 1, static_cast<size_t>(len), f);
    std::fclose(f);
    if (n != static_cast<size_t>(len)) {
        CA_ERROR("fread fail");
        return -1;
    }
    *capacity = static_cast<uint32_t>(len);
    return 0;
}

}  // namespace

int8_t doCryptoSelfTest() {
    uint32_t session = 0;
    if (TEEC_OpenSession(&session, TA_NAME) != 1) {
        CA_ERROR("fail");
        return -1;
    }
    // The command carries no operation, so success is known from the return value alone. The
    // session is closed whether or not the command succeeded.
    bool ok = TEEC_InvokeCommand(session, CMD_CRYPTO_SELFTEST, nullptr) == 1;
    if (TEEC_CloseSession(session) == 0) ok = false;
    if (!ok) {
        CA_ERROR("fail");
        return -1;
    }
    return 0;
}

int8_t doSStoreSelfTest() {
    uint32_t session = 0;
    if (TEEC_OpenSession(&session, TA_NAME) != 1) return -1;
    std::string root;
    const std::string tee = qz_sim_path("/tee/"), customer = qz_sim_path("/Customer/");
    // "/tee/" wins when both folders exist; "/Customer/" is just the fallback.
    if (is_dir(tee)) {
        root = tee;
        CA_DEBUG("%s folder found \n", "/tee/");
    } else if (is_dir(customer)) {
        root = customer;
        CA_DEBUG("%s folder found \n", "/Customer/");
    } else {
        CA_ERROR("can't find both %s & %s \n", "/Customer/", "/tee/");
        return -1;
    }
    using Case = int (*)(uint32_t, const char*);
    static const Case cases[6] = {AlignData_TestCase, NonAlignData_TestCase, ClearNonAlignData_TestCase1,
                                  ClearNonAlignData_TestCase2, LongFileName_TestCase, UnalignedDataTestCase};
    // Runs the 6 cases in each of the 5 trees, 30 runs in one session. The cases use different
    // file names, so within a folder none overwrites another's file. The folder must be created
    // before its cases, which do not create it themselves.
    for (const char* tree : FolderLayer) {
        char folder[kPathMax];
        if (!join_path(folder, root.c_str(), tree)) return -1;
        CA_DEBUG("FinalFolder : %s\n", folder);
        if (Createfolder(folder) != 1) return -1;
        for (Case c : cases)
            if (c(session, folder) != 1) return -1;
    }
    if (TEEC_CloseSession(session) == 0) return -1;
    return 0;
}

// Checks the file an earlier run left behind, then overwrites it 20 times. The check has to come
// first, since the writes replace the very data it examines.
int8_t unplug_power_test_case() {
    const std::string path = qz_sim_path("/Customer/unplug_power.dat");
    std::printf("%s \n", "unplug_power_test_case");
    std::printf("FilePath =%s \n", path.c_str());
    auto* buf = static_cast<uint8_t*>(std::calloc(1, kUnplugLen));
    if (!buf) {
        CA_ERROR("malloc fail ");
        return -1;
    }
    std::string err;
    // A file that cannot be opened, as on a first run, skips the check and goes straight to
    // writing.
    if (FILE* f = qzsim::fopen_regular(path, &err)) {
        // The data begins 96 bytes into a stored secure file; one version of the file is one
        // repeated byte, so its encrypted blocks are all equal.
        std::fseek(f, 96, SEEK_SET);
        size_t n = std::fread(buf, 1, kUnplugLen, f);
        std::fclose(f);
        // The file must hold at least 96 + 524288 bytes; a shorter one is reported as broken.
        if (n != kUnplugLen) {
            std::printf("ret=%zx \n", n);
            std::printf("u32DataLen=%x \n", kUnplugLen);
            std::printf("%d data is broken \n", __LINE__);
            std::free(buf);
            return -1;
        }
        // Compares each 16-byte block with the next one. The bound keeps the second block inside
        // the buffer: the last offset is 524256, whose neighbour ends at 524288. Equality of all
        // neighbours means the whole range repeats one block.
        for (uint32_t off = 0; off + 32 <= kUnplugLen; off += 16) {
            if (std::memcmp(buf + off, buf + off + 16, 16) != 0) {
                std::printf("%s %d\n", "unplug_power_test_case", __LINE__);
                std::printf("%d data is broken \n", __LINE__);
                std::free(buf);
                return -1;
            }
        }
    }
    uint32_t session = 0;
    if (TEEC_OpenSession(&session, TA_NAME) != 1) {
        std::free(buf);
        return -1;
    }
    for (int i = 0; i < 20; ++i) {
        std::printf("i=%d \n", i);
        // Pushes the round number out before the large write, so it is visible even if the run is
        // cut off during that write.
        std::fflush(stdout);
        // Each round stores one repeated byte, 0 to 19, so blocks from two different rounds in one
        // file would show up in the check above.
        std::memset(buf, i, kUnplugLen);
        if (TeecWriteSFile(session, path.c_str(), buf, kUnplugLen) != 1) {
            TEEC_CloseSession(session);
            std::printf("secure write fail ");
            std::free(buf);
            return -1;
        }
        wait_ms(kWaitMs);
    }
    std::free(buf);
    if (TEEC_CloseSession(session) == 0) return -1;
    return 1;
}

int8_t AskTAtoDoSStore() {
    auto* op = static_cast<TEEC_Operation*>(std::calloc(1, sizeof(TEEC_Operation)));
    if (!op) {
        CA_ERROR("malloc for pstTeecOp fail");
        return -1;
    }
    uint32_t session = 0;
    if (TEEC_OpenSession(&session, TA_NAME) != 1) {
        CA_ERROR("fail");
        std::free(op);
        return -1;
    }
    if (TEEC_InvokeCommand(session, CMD_TA_SSTORE, op) != 1) {
        CA_ERROR("fail");
        std::free(op);
        return -1;
    }
    wait_ms(kWaitMs);
    uint8_t expected[16] = {};
    // Fills 0x31 to 0x3F and leaves the sixteenth byte zero. The read below asks for 15 bytes into
    // a zeroed buffer, so comparing 16 also covers that untouched last byte.
    for (int i = 0; i < 15; ++i) expected[i] = static_cast<uint8_t>(0x31 + i);
    for (int i = 0; i < 16; ++i) {
        std::printf(">>>>Data is [%d]<<<<\n", i);
        char name[64];
        std::snprintf(name, sizeof name, "%s_%d", "/Customer/test", i);
        const std::string path = qz_sim_path(name);
        std::printf("cmd : %s \n", path.c_str());
        uint8_t buf[16] = {};
        // The result is not tested here; a read that delivers nothing leaves zeros, which the
        // comparison rejects because the expected data starts with 0x31.
        TeecReadSFile(session, path.c_str(), buf, 15);
        if (_CompareData(expected, buf, 16) != 1) {
            _DumpData(buf, 16, "****Data****");
            std::free(op);
            return -1;
        }
        std::printf(">>>>Data is [%d] end<<<<\n", i);
    }
    std::printf(">>>>All tests pass<<<<\n");
    int8_t r = TEEC_CloseSession(session) == 0 ? -1 : 0;
    std::free(op);
    return r;
}

int8_t ReadSfile() {
    uint32_t session = 0;
    if (TEEC_OpenSession(&session, TA_NAME) != 1) return -1;
    std::printf("test case SFile_1\n");
    const std::string path = qz_sim_path("/Customer/en_test");
    constexpr uint32_t kCap = 4096;
    // Static buffers keep 12 KiB off the stack but retain their content between calls, hence the
    // clearing below.
    static uint8_t src[kCap], dest[kCap], reenc[kCap];
    std::memset(src, 0, kCap);
    std::memset(dest, 0, kCap);
    std::memset(reenc, 0, kCap);
    uint32_t cap = kCap;
    if (readfile(path.c_str(), src, &cap) != 0) {
        CA_ERROR("read file fail ");
        return -1;
    }
    if (TeecPassSDataToTA(session, path.c_str()) <= 0) {
        CA_ERROR("TeecPassSDataToTA fail ");
        return -1;
    }
    wait_ms(kWaitMs);
    // dest becomes the reference for the comparison after re-encryption, so it must be read before
    // TeecReEncrypt changes the file.
    if (TeecReadSFile(session, path.c_str(), dest, kCap) <= 0) {
        CA_ERROR("TeecReadSFile fail ");
        return -1;
    }
    _DumpData(src, 256, "src");
    _DumpData(dest, 256, "dest");
    int8_t result = 0;
    // A failure is recorded without returning, so the file is still read and dumped afterwards.
    if (TeecReEncrypt(session, path.c_str(), TA_NAME, TA_NAME) != 1) {
        CA_ERROR("reencrypt fail ");
        result = -1;
    }
    wait_ms(kWaitMs);
    // The first readfile replaced cap with the file length, so the full buffer size is set again.
    cap = kCap;
    if (readfile(path.c_str(), reenc, &cap) != 0) {
        CA_ERROR("read file fail ");
        return -1;
    }
    _DumpData(reenc, 256, "u8ReencryptBuf");
    // The re-encrypted file must still give the clear content read before.
    std::memset(reenc, 0, kCap);
    long n = TeecReadSFile(session, path.c_str(), reenc, kCap);
    // Comparing all 4096 bytes works for shorter content because both buffers were zeroed before
    // their reads. The test on result avoids a second error message after a failed re-encryption.
    if (result == 0 && (n <= 0 || std::memcmp(reenc, dest, kCap) != 0)) {
        CA_ERROR("re-encrypted file gives other data");
        result = -1;
    }
    if (TEEC_CloseSession(session) == 0) return -1;
    return result;
}
