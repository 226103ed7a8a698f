// tee_selftest run as a program on a temporary device.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "kestra.h"
#include "ta_crypto.h"
#include "tee_device.h"
#include "vectors.h"

using teetest::bytes;
using teetest::unhex;

namespace {

const char* const kPassBanner = "\033[33m !!!!!PASS!!!!!PASS!!!!!PASS!!!!! \033[0m\n";
const char* const kFailBanner = "\033[31m !!!!!fail!!!!!fail!!!!!fail!!!!! \033[0m\n";

// The search resumes one character after each hit, so overlapping matches would count too. An
// empty `what` would match at each position.
size_t count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
    return n;
}

// A pass needs three things to agree: exit code 0, exactly one verdict line for the mode, and the
// banner five times. Modes that print several verdicts, such as sema-test, can't use this helper.
void expect_pass(const qztest::ProgramResult& r, const std::string& mode) {
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count(r.out, "[TEE][" + mode + "][Pass]\n"), 1u) << r.out;
    EXPECT_EQ(count(r.out, kPassBanner), 5u);
}

// Exit code 1 means that a mode was reported as failed. A refused command line exits with 255 and
// has to be checked directly.
void expect_fail(const qztest::ProgramResult& r, const std::string& mode) {
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_EQ(count(r.out, "[TEE][" + mode + "][Fail]\n"), 1u) << r.out;
    EXPECT_EQ(count(r.out, kFailBanner), 5u);
}

// Each test gets its own device, since GoogleTest builds a new fixture object per test. Locals of
// a test, such as a Daemon, are destroyed before tee_, so a child process is stopped while its
// device folder still exists.
class TeeSelftest : public ::testing::Test {
protected:
    teetest::TeeDevice tee_;
    // Writes into the device's folder and returns the full path. A second call with the same name
    // replaces the content, which the loops below use for their inputs.
    std::string file(const std::string& name, const std::string& content) {
        std::string p = tee_.dev().dir() + "/" + name;
        qztest::write_file(p, content);
        return p;
    }
};

// These runs name no files, so each mode works on its built-in data. The modes that need a daemon,
// print several verdicts or leave files to inspect have tests of their own.
TEST_F(TeeSelftest, ModesPassOnTheDevice) {
    const std::vector<std::vector<std::string>> runs = {
        {"aes128-cbc"}, {"aes128-ecb", "-d"}, {"aes128-ecb", "-e"}, {"aes128-cbc-cts"}, {"aes128-cbc-cts", "-e"},
        {"aes128-ecb-keyladder"}, {"aes128-ecb-keyladder", "-e"}, {"aes-mbx-test"}, {"aes-multi-test"},
        {"sha1"}, {"sha224"}, {"sha256"}, {"sha384"}, {"sha512"}, {"crypto"}, {"rsa2048-auth"},
        {"dscmb-test"}, {"gen-random"}, {"gen-random-test"}, {"mem-test"}, {"read-sfile"}, {"mbx"},
        {"mbx-test"}, {"hardware-memcpy"}, {"sha1-performance-test"}, {"aes128-ctr-performance-test"},
        {"aes128-ecb-performance-test"}, {"rsa1024-performance-test"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run[0] + (run.size() > 1 ? " " + run[1] : ""));
        std::vector<std::string> args = {"-m", run[0]};
        // run[0] is the mode; what follows it is passed on as further options.
        args.insert(args.end(), run.begin() + 1, run.end());
        expect_pass(tee_.run(args), run[0]);
    }
}

TEST_F(TeeSelftest, WrongAnswersOfTheTaFail) {
    const std::string root_key = tee_.dev().state("tee/root_key");
    const std::string pem = tee_.dev().state("tee/ta_key.pem");
    const std::string en_test = tee_.dev().root("Customer/en_test");
    // The good contents are kept in memory because the cases below overwrite the files in place.
    const std::string good_key = qztest::read_file(root_key), good_pem = qztest::read_file(pem),
                      good_en = qztest::read_file(en_test);
    std::string other_pem;
    // A freshly generated pair is well formed but different, so the failure comes from the
    // mismatch and not from a file that can't be parsed.
    ASSERT_TRUE(teeta::rsa_generate(2048, &other_pem));
    struct Case {
        const char* what;
        std::function<void()> damage;
        const char* mode;
    } cases[] = {
        {"another root key", [&] { qztest::write_file(root_key, "00112233445566778899aabbccddeeff\n"); },
         "aes128-ecb-keyladder"},
        {"another root key", [&] { qztest::write_file(root_key, "00112233445566778899aabbccddeeff\n"); }, "read-sfile"},
        {"another TA key pair", [&] { qztest::write_file(pem, other_pem); }, "rsa2048-auth"},
        {"a damaged secure file", [&] {
             std::string d = good_en;
             d[120] ^= 0x40;
             qztest::write_file(en_test, d);
         }, "read-sfile"},
        {"an unreadable root key", [&] { qztest::write_file(root_key, "zz\n"); }, "sha1"},
        {"no secure-storage daemon", [&] { tee_.dev().patch_board({{"tee", {{"sstore_timeout_ms", 300}}}}); },
         "ask-TA-do-sstore"},
    };
    // The three files are restored before each case, so one damage can't hide behind an earlier
    // one. The change to the board settings is not undone, which is why that case has to stay
    // last. Its 300 ms timeout replaces the 20 s of the default device, so the missing daemon is
    // noticed quickly.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " / " + c.mode);
        qztest::write_file(root_key, good_key);
        qztest::write_file(pem, good_pem);
        qztest::write_file(en_test, good_en);
        c.damage();
        expect_fail(tee_.run({"-m", c.mode}), c.mode);
    }
}

TEST_F(TeeSelftest, CommandLine) {
    qztest::ProgramResult r = tee_.run({});
    EXPECT_EQ(r.exit_code, 0);
    // Position 0 means that the help text is the very first output, with nothing printed before
    // it.
    EXPECT_EQ(r.out.find("\nkvz - for testing and debugging\n"), 0u) << r.out;
    EXPECT_NE(r.out.find("    auto-test\n    aes128-cbc\n"), std::string::npos);
    EXPECT_NE(r.out.find("    gen-random\n    gen-random-test\n"), std::string::npos);
    EXPECT_EQ(r.out.find("[TEE]"), std::string::npos);

    r = tee_.run({"-l", "debug"});
    // A level without a mode is refused: exit code 255 and no verdict line, unlike a mode that ran
    // and failed.
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_NE(r.out.find("fail~fail~fail~"), std::string::npos);
    EXPECT_EQ(r.out.find("[TEE]"), std::string::npos);

    // The trace shows which TEE calls were made, so it can prove that a wrong level is rejected
    // before TEEC_Initialize, even though the mode beside it is valid.
    std::string trace = tee_.dev().enable_trace();
    r = tee_.run({"-l", "loud", "-m", "sha1"});
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_NE(r.out.find("wrong tee debug level"), std::string::npos);
    EXPECT_EQ(qztest::read_file(trace).find("TEEC_Initialize"), std::string::npos) << "the TEE was contacted";

    r = tee_.run({"-m", "foo"});
    // An unknown mode still gets a verdict under its own name and exit code 1, not the 255 of a
    // refused command line.
    expect_fail(r, "foo");
    EXPECT_NE(r.out.find("wrong mode"), std::string::npos);

    // The long option has to select the mode just as -m does.
    expect_pass(tee_.run({"--mode", "sha384"}), "sha384");
    r = tee_.run({"-m", "sha1", "-l", "debug"});
    expect_pass(r, "sha1");
    EXPECT_NE(r.out.find("[CA:DEBUG]"), std::string::npos);
    EXPECT_NE(r.out.find("tee debug level=debug"), std::string::npos);

    r = tee_.run({"-m", std::string(5000, 'x')});
    EXPECT_EQ(r.exit_code, 255) << "an over-long argument is refused";
}

// Encrypts and decrypts the published vectors through files. Both directions are compared with
// known bytes, so an error that cancels itself out in a round trip would still show.
TEST_F(TeeSelftest, AesFilesGiveTheSp800_38aVectors) {
    using namespace vectors;
    // The vectors are hex text, while the program reads raw bytes: 32 hex digits become a key file
    // of 16 bytes.
    const std::string key = file("key", bytes(unhex(kSp800_38a_key)));
    struct Row {
        const char* mode;
        const char* iv;
        const char* cipher;
    } rows[] = {{"aes128-ecb", "00000000000000000000000000000000", kEcbCipher},
                {"aes128-cbc", kCbcIv, kCbcCipher},
                {"aes128-ctr", kCtrCounter, kCtrCipher}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        const std::string iv = file("iv", bytes(unhex(row.iv)));
        const std::string plain = file("plain", bytes(unhex(kSp800_38a_plain)));
        const std::string cipher = file("cipher", bytes(unhex(row.cipher)));
        const std::string out = tee_.dev().dir() + "/out";
        // -d then -e: the last one wins.
        expect_pass(tee_.run({"-m", row.mode, "-d", "-e", "-i", plain, "-o", out, "-k", key, "-v", iv}), row.mode);
        EXPECT_EQ(qztest::read_file(out), bytes(unhex(row.cipher)));
        // No direction is given here, and the program then decrypts. The output path is the one
        // used above, so the old ciphertext has to be replaced by the plaintext.
        expect_pass(tee_.run({"-m", row.mode, "-i", cipher, "-o", out, "-k", key, "-v", iv}), row.mode);
        EXPECT_EQ(qztest::read_file(out), bytes(unhex(kSp800_38a_plain)));
    }
}

// Each case lacks or spoils one input. `out` is never created beforehand, so its mere existence
// after a run means that something was written despite the error.
TEST_F(TeeSelftest, AesFileErrorsWriteNothing) {
    const std::string in = file("in", std::string(32, 'a'));
    const std::string key = file("key", std::string(16, 'k'));
    const std::string short_key = file("short_key", std::string(8, 'k'));
    const std::string iv = file("iv", std::string(16, 'v'));
    const std::string out = tee_.dev().dir() + "/out";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* line;
    } cases[] = {
        {"no key file", {"-m", "aes128-ecb", "-i", in, "-o", out}, "One of input file is a null pointer"},
        {"no IV file", {"-m", "aes128-cbc", "-i", in, "-o", out, "-k", key}, "load internal IV fail"},
        {"key file of 8 bytes", {"-m", "aes128-ecb", "-i", in, "-o", out, "-k", short_key, "-v", iv},
         "load internal key fail"},
        {"missing input", {"-m", "aes128-ecb", "-i", in + "x", "-o", out, "-k", key, "-v", iv},
         "load internal pattern fail"},
        {"no built-in CTR pattern", {"-m", "aes128-ctr"}, "aes128-ctr not support"},
    };
    // The last case names no files at all, so it asks for the built-in pattern, which the counter
    // mode doesn't have.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qztest::ProgramResult r = tee_.run(c.args);
        // args[0] is "-m", so args[1] is the mode that the verdict has to name.
        expect_fail(r, c.args[1]);
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

TEST_F(TeeSelftest, OutputFileIsWrittenOnlyAsARegularFile) {
    namespace fs = std::filesystem;
    const std::string dir = tee_.dev().dir();
    const std::string in = file("msg", "abc");
    // The program writes a digest last byte first, so the expected bytes are reversed. SHA-256 of
    // "abc" starts with ba 78 and ends with 15 ad, so the file starts with ad 15 and ends with 78
    // ba. The index 4 depends on the order of the vector table.
    const std::string digest = [] {
        auto d = unhex(vectors::kFips180[4].hex);  // sha256 "abc"
        std::reverse(d.begin(), d.end());
        return bytes(d);
    }();
    // Written as the user means: a regular file is replaced, a link's file is replaced and the
    // link stays.
    const std::string reg = file("reg", "old content");
    expect_pass(tee_.run({"-m", "sha256", "-i", in, "-o", reg}), "sha256");
    EXPECT_EQ(qztest::read_file(reg), digest);
    const std::string target = file("target", "old content"), link = dir + "/link";
    fs::create_symlink(target, link);
    expect_pass(tee_.run({"-m", "sha256", "-i", in, "-o", link}), "sha256");
    EXPECT_TRUE(fs::is_symlink(link));
    // Reading the target and not the link shows that the content went through the link to the file
    // behind it.
    EXPECT_EQ(qztest::read_file(target), digest);

    // Anything else is refused and left as it was.
    const std::string fifo = dir + "/fifo", folder = dir + "/folder", sock = dir + "/sock",
                      to_null = dir + "/to_null", dangling = dir + "/dangling", cdev = dir + "/cdev";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder);
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    // sun_path is a short fixed array (108 bytes on Linux), so the device folder's path has to fit
    // in it for the socket to appear under the name used below.
    std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", sock.c_str());
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0) << sock;
    fs::create_symlink("/dev/null", to_null);
    fs::create_symlink(dir + "/nothing", dangling);
    // Where mknod is not permitted, the device case falls back to the link to /dev/null, so the
    // test still runs without root.
    const bool have_cdev = mknod(cdev.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;  // root only
    struct Case {
        std::string path;
        const char* mode;
        const char* what;
    } cases[] = {
        {fifo, "sha256", "is a FIFO"},      {folder, "sha256", "is a folder"},
        {sock, "sha256", "is a socket"},    {to_null, "sha256", "is a device"},
        {dangling, "sha256", "symbolic link to nothing"},
        {fifo, "aes128-ecb", "is a FIFO"},  {have_cdev ? cdev : to_null, "aes128-ecb", "is a device"},
    };
    const std::string key = file("key", std::string(16, 'k'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " / " + c.mode);
        struct stat before, after;
        // lstat looks at the link itself. stat would follow it, which fails for the dangling link
        // and would compare /dev/null instead of the link that leads there.
        ASSERT_EQ(lstat(c.path.c_str(), &before), 0);
        std::vector<std::string> args = {"-m", c.mode, "-i", in, "-o", c.path};
        // ECB takes whole blocks, so it gets an input of 16 bytes. With the three bytes of "abc"
        // it would fail over the length and the output check would go untested.
        if (std::string(c.mode) == "aes128-ecb") args = {"-m", c.mode, "-e", "-i", file("in16", std::string(16, 'p')),
                                                         "-o", c.path, "-k", key};
        qztest::ProgramResult r = tee_.run(args);
        expect_fail(r, c.mode);
        EXPECT_NE(r.out.find(c.what), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("nothing written"), std::string::npos) << r.out;
        ASSERT_EQ(lstat(c.path.c_str(), &after), 0);
        EXPECT_EQ(before.st_mode, after.st_mode) << "the file kind changed";
        // The same inode shows that the entry was not deleted and made anew, or replaced by
        // renaming another file over it.
        EXPECT_EQ(before.st_ino, after.st_ino);
    }
    // Opening the dangling link for creation would have made its target, so the target must still
    // be absent.
    EXPECT_FALSE(fs::exists(dir + "/nothing"));
    close(s);
}

TEST_F(TeeSelftest, EcbAndCbcTakeWholeBlocksOnly) {
    const std::string key = file("key", std::string(16, 'k')), iv = file("iv", std::string(16, 'v'));
    const std::string out = tee_.dev().dir() + "/out";
    // 17 bytes are one block and one byte over, the smallest overrun; 32 bytes are two whole
    // blocks.
    const std::string in17 = file("in17", std::string(17, 'p')), in32 = file("in32", std::string(32, 'p'));
    for (const char* mode : {"aes128-ecb", "aes128-cbc"}) {
        for (const char* dir : {"-e", "-d"}) {
            SCOPED_TRACE(std::string(mode) + " " + dir);
            qztest::ProgramResult r = tee_.run({"-m", mode, dir, "-i", in17, "-o", out, "-k", key, "-v", iv});
            expect_fail(r, mode);
            EXPECT_NE(r.out.find("multiple of 16"), std::string::npos) << r.out;
            EXPECT_FALSE(std::filesystem::exists(out));
        }
    }
    // ECB needs no IV; CBC names the option it misses.
    expect_pass(tee_.run({"-m", "aes128-ecb", "-e", "-i", in32, "-o", out, "-k", key}), "aes128-ecb");
    // The output is as long as the input, so no padding block is added to whole blocks.
    EXPECT_EQ(std::filesystem::file_size(out), 32u);
    // The ECB result has to go first, or the check at the end would find it and take it for output
    // of the failed CBC run.
    std::filesystem::remove(out);
    qztest::ProgramResult r = tee_.run({"-m", "aes128-cbc", "-e", "-i", in32, "-o", out, "-k", key});
    expect_fail(r, "aes128-cbc");
    EXPECT_NE(r.out.find("(-v)"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("sIntFile"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(out));
    // Ciphertext stealing and the counter mode still take any length from 16 and up.
    for (const char* mode : {"aes128-cbc-cts", "aes128-ctr"}) {
        SCOPED_TRACE(mode);
        expect_pass(tee_.run({"-m", mode, "-e", "-i", in17, "-o", out, "-k", key, "-v", iv}), mode);
        // The output keeps the odd length: 17 bytes in, 17 bytes out, with no rounding up to 32.
        EXPECT_EQ(std::filesystem::file_size(out), 17u);
    }
}

TEST_F(TeeSelftest, Sha256FileHoldsTheDigestLastByteFirst) {
    for (const auto& v : vectors::kFips180) {
        // The table holds vectors of several hash functions, and the others are skipped.
        if (std::string(v.name) != "sha256") continue;
        SCOPED_TRACE(v.message);
        const std::string in = file("msg", v.message), out = tee_.dev().dir() + "/digest";
        expect_pass(tee_.run({"-m", "sha256", "-i", in, "-o", out}), "sha256");
        auto expected = unhex(v.hex);
        std::reverse(expected.begin(), expected.end());
        // `out` is the same path for each vector, so each run also has to replace the digest of
        // the one before.
        EXPECT_EQ(qztest::read_file(out), bytes(expected));
    }
    // An input without an output file is an error, not a request to print the digest.
    qztest::ProgramResult r = tee_.run({"-m", "sha256", "-i", file("msg", "abc")});
    expect_fail(r, "sha256");
    EXPECT_NE(r.out.find("One of input file is a null pointer"), std::string::npos);
    EXPECT_NE(r.out.find("check pattern attribut fail"), std::string::npos);
}

TEST_F(TeeSelftest, SecureStorageSelfTest) {
    expect_pass(tee_.run({"-m", "sstore"}), "sstore");
    // The mode has to create this chain of twenty nested folders itself, as the device starts with
    // an empty /tee apart from its mmap.ini.
    const std::string deep =
        tee_.dev().root("tee/1st/2nd/3rd/4th/5th/6th/7th/8th/9th/10th/11th/12th/13th/14th/15th/16th/17th/18th/19th/20th/");
    EXPECT_EQ(std::filesystem::file_size(deep + "SFile_1"), 192u);
    EXPECT_EQ(std::filesystem::file_size(deep + "Unaligned.dat"), 196u);
    EXPECT_EQ(std::filesystem::file_size(deep + "SFile_3"), 50u) << "the plain file stays plain";

    // Without /tee the root is /Customer; without both the test fails and writes nothing.
    std::filesystem::remove_all(tee_.dev().root("tee"));
    // With /tee gone as well, no root is left to fall back to.
    std::filesystem::remove_all(tee_.dev().root("Customer"));
    qztest::ProgramResult r = tee_.run({"-m", "sstore"});
    expect_fail(r, "sstore");
    EXPECT_NE(r.out.find("can't find both /Customer/ & /tee/"), std::string::npos);
}

TEST_F(TeeSelftest, PowerCutCaseFindsOneCompleteVersion) {
    const std::string path = tee_.dev().root("Customer/unplug_power.dat");
    expect_pass(tee_.run({"-m", "up"}), "up");
    const std::string good = qztest::read_file(path);
    // The file is 96 bytes, then 524288 bytes (512 KiB), then 32 bytes, 524416 in all. The offsets
    // used for the damage below rely on this layout.
    ASSERT_EQ(good.size(), 96u + 524288u + 32u);
    // This run starts with the file of the first one in place, so a complete earlier version has
    // to be accepted.
    expect_pass(tee_.run({"-m", "up"}), "up");

    // The first 4096 of the 524416 bytes imitate a write that was cut short.
    qztest::write_file(path, good.substr(0, 4096));
    qztest::ProgramResult r = tee_.run({"-m", "up"});
    expect_fail(r, "up");
    EXPECT_NE(r.out.find("data is broken"), std::string::npos);

    std::string mixed = good;
    // Changes bytes 4192 to 8287, the second 4096-byte piece after the first 96 bytes. XOR with
    // 0x55 alters each of them and the length stays right, so a check of the size alone would not
    // notice.
    for (size_t i = 96 + 4096; i < 96 + 8192; ++i) mixed[i] = static_cast<char>(mixed[i] ^ 0x55);
    qztest::write_file(path, mixed);
    expect_fail(tee_.run({"-m", "up"}), "up");
}

TEST_F(TeeSelftest, TaWritesFilesThroughTheDaemon) {
    teetest::Daemon daemon(tee_);
    ASSERT_TRUE(daemon.ready());
    qztest::ProgramResult r = tee_.run({"-m", "ask-TA-do-sstore"});
    expect_pass(r, "ask-TA-do-sstore");
    EXPECT_NE(r.out.find(">>>>All tests pass<<<<"), std::string::npos);
    for (int i = 0; i < 16; ++i) {
        struct stat st;
        ASSERT_EQ(stat(tee_.dev().root("Customer/test_" + std::to_string(i)).c_str(), &st), 0) << i;
        // The mask drops the file type bits and leaves the permissions: the owner may read and
        // write, others have no access.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // A second run replaces the files through the temporary name.
    expect_pass(tee_.run({"-m", "ask-TA-do-sstore"}), "ask-TA-do-sstore");
    // The temporary name must be gone after the second run, which shows that the new file took the
    // place of the old one.
    EXPECT_FALSE(std::filesystem::exists(tee_.dev().root("Customer/test_0_new")));
}

// A device whose TEE semaphore was left locked by a process that is gone, with no owner
// recorded (killed as it took it, or a copy of a device made then): the test frees it and ends.
TEST_F(TeeSelftest, TheSemaphoreTestEndsOverALockLeftByAHolderThatIsGone) {
    // The low six bits select the semaphore, number 8 in the message checked below, and the 0
    // stands for an owner that was never recorded.
    ASSERT_TRUE(qztest::leave_stale_lock(tee_.dev(), ZDRV_SEM_RESOURCE_TEE & 0x3F, 0u));
    qztest::ProgramResult r = tee_.run({"-m", "sema-test"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Eight verdicts are printed, one per process, so expect_pass with its single verdict doesn't
    // fit here.
    EXPECT_EQ(count(r.out, "[TEE][sema-test][Pass]\n"), 8u) << r.out;
    EXPECT_NE(r.err.find("hardware semaphore 8 freed: its holder was never recorded"), std::string::npos) << r.err;
}

// The same semaphore left locked by a holder whose pid now names another live process (pid 1,
// which started long before): the daemon and the TA's writes take it over and the files are
// written.
TEST_F(TeeSelftest, SecureStorageRunsOverALockWhosePidIsNowAnotherProcesss) {
    ASSERT_TRUE(qztest::leave_stale_lock(tee_.dev(), ZDRV_SEM_RESOURCE_TEE & 0x3F, 1u));
    teetest::Daemon daemon(tee_);
    ASSERT_TRUE(daemon.ready());
    expect_pass(tee_.run({"-m", "ask-TA-do-sstore"}), "ask-TA-do-sstore");
}

// The trace is the evidence that the turns don't overlap, since the verdicts alone wouldn't show
// two holders at once.
TEST_F(TeeSelftest, EightProcessesTakeTurnsOnTheSemaphore) {
    std::string trace = tee_.dev().enable_trace();
    qztest::ProgramResult r = tee_.run({"-m", "sema-test"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(count(r.out, "[TEE][sema-test][Pass]\n"), 8u) << r.out;
    // Captures the pid and whether the process enters or leaves. The first number may be negative
    // and is not used.
    std::regex turn(R"(TEE semphore_test\(-?\d+, pid (\d+), (in|out)\))");
    std::vector<std::pair<std::string, std::string>> events;
    for (const std::string& l : qztest::read_lines(trace)) {
        std::smatch m;
        if (std::regex_search(l, m, turn)) events.emplace_back(m[1], m[2]);
    }
    // Eight processes with one "in" and one "out" each give 16 events.
    ASSERT_EQ(events.size(), 16u);
    std::set<std::string> pids;
    // Taken in pairs, each "in" must be followed directly by the "out" of the same pid. If a
    // second process entered before the first had left, the odd position would hold "in" with
    // another pid and both checks would fail.
    for (size_t i = 0; i < events.size(); i += 2) {
        EXPECT_EQ(events[i].second, "in") << i;
        EXPECT_EQ(events[i + 1].second, "out") << i;
        EXPECT_EQ(events[i].first, events[i + 1].first) << "two holders at once";
        pids.insert(events[i].first);
    }
    // Eight different pids over eight pairs mean that each process had exactly one turn.
    EXPECT_EQ(pids.size(), 8u);
}

}  // namespace
