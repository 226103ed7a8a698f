// The daemon's memory-map reading, path confinement and batch writing, in-process.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "qztest.h"
#include "secstore_core.h"
#include "secure_update_area.h"

namespace fs = std::filesystem;

namespace {

// Exercises the secstore core in-process at three levels: parsing memory-map text, splitting a
// record's path into components, and handling a whole batch laid out in a memory area. The batch
// fixture plays the sender: it writes records, data and a count into a mapping, then handle_batch
// works on it against an open root directory. Each test then compares the files on disk with the
// returned counts and the status words left in the area. Error text from the loggers gathers in
// this one string, which the fixture empties before each batch test.
std::string logged;
// The sink drops messages that are not errors, so an assertion on the gathered text cannot be met
// by debug output. The lambda needs no capture because the string has static storage.
secstore::Log test_log() {
    secstore::Log l;
    l.debug = true;
    l.sink = [](bool error, const char*, int, const std::string& t) {
        if (error) logged += t;
    };
    return l;
}

// The type line acts on the address read before it: MIF0 leaves it alone, MIF1 adds 0x40000000, so
// 0x100 becomes 0x40000100. A MIF0 line that comes too early is passed over, and 0x20 ends as
// 0x40000020 with mif0 at 0. Once all three keys are found, a later address line (0x99) changes
// nothing.
TEST(SecstoreMmap, ReadsTheThreeKeysInOrder) {
    struct Row {
        const char* what;
        const char* text;
        bool ok;
        uint32_t adr, len, mif0;
    } rows[] = {
        {"unit 0", "E_SECURE_UPDATE_AREA_ADR 0x10000000\nE_SECURE_UPDATE_AREA_LEN 0x80000\n"
                   "E_SECURE_UPDATE_AREA_MEMORY_TYPE (MIF0)\n", true, 0x10000000, 0x80000, 1},
        {"unit 1 adds 0x40000000", "E_SECURE_UPDATE_AREA_ADR\t\t0x100\nE_SECURE_UPDATE_AREA_LEN 4096\n"
                                   "E_SECURE_UPDATE_AREA_MEMORY_TYPE\tMIF1\n", true, 0x40000100, 4096, 0},
        {"other lines passed over", "# map\nE_OTHER 1\nE_SECURE_UPDATE_AREA_ADR 0x20 \nfoo\nE_SECURE_UPDATE_AREA_LEN 0x40\n"
                                    "E_SECURE_UPDATE_AREA_MEMORY_TYPE (MIF0)\nE_SECURE_UPDATE_AREA_ADR 0x99\n",
         true, 0x20, 0x40, 1},
        {"type before address stays unit 1", "E_SECURE_UPDATE_AREA_MEMORY_TYPE (MIF0)\nE_SECURE_UPDATE_AREA_ADR 0x20\n"
                                             "E_SECURE_UPDATE_AREA_LEN 0x40\n", true, 0x40000020, 0x40, 0},
        {"unknown unit", "E_SECURE_UPDATE_AREA_ADR 0x20\nE_SECURE_UPDATE_AREA_LEN 0x40\n"
                         "E_SECURE_UPDATE_AREA_MEMORY_TYPE (DDR)\n", false, 0, 0, 0},
        {"no length", "E_SECURE_UPDATE_AREA_ADR 0x20\n", false, 0, 0, 0},
        {"empty", "", false, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        secstore::MmapInfo info;
        ASSERT_EQ(secstore::parse_mmap(r.text, &info, test_log()), r.ok);
        // After a refusal the contents of info are left unchecked, so the zeros in those rows are
        // fillers and promise nothing.
        if (!r.ok) continue;
        EXPECT_EQ(info.adr, r.adr);
        EXPECT_EQ(info.len, r.len);
        EXPECT_EQ(info.mif0, r.mif0);
    }
}

// Doubled slashes make no empty components and a leading slash is optional, so
// "//x//y//Customer//f" gives Customer and f. Dot components and control characters refuse the
// whole path; they are not stripped. "/x/y" is refused because nothing remains after the two
// dropped parts.
TEST(SecstorePaths, FirstTwoComponentsDroppedAndTheRestConfined) {
    struct Row {
        const char* path;
        std::vector<std::string> comps;  // empty: refused
    } rows[] = {
        {"/a/b/c/d/name", {"c", "d", "name"}},
        {"/x/y/Customer/test_3", {"Customer", "test_3"}},
        {"//x//y//Customer//f", {"Customer", "f"}},
        {"x/y/z", {"z"}},
        {"/x/y", {}},
        {"/x/y/../../etc/passwd", {}},
        {"/x/y/Customer/../../../etc", {}},
        {"/x/y/./f", {}},
        {"/x/y/Customer/a\nforged", {}},
        {"/x/y/Customer/bell\a", {}},
        {"/x/y/Customer/del\x7f", {}},
        {"", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        char field[256] = {};
        std::strncpy(field, r.path, sizeof field - 1);
        std::vector<std::string> comps;
        std::string why;
        EXPECT_EQ(secstore::target_components(field, sizeof field, &comps, &why), !r.comps.empty()) << why;
        // Compared for refused rows too: a refusal must leave the output vector empty, with no
        // half-built path in it.
        EXPECT_EQ(comps, r.comps);
    }
    // All 256 bytes are in use with no terminator, so the length argument has to bound the scan.
    char unterminated[256];
    std::memset(unterminated, 'a', sizeof unterminated);
    unterminated[0] = '/';
    std::vector<std::string> comps;
    std::string why;
    EXPECT_FALSE(secstore::target_components(unterminated, sizeof unterminated, &comps, &why));
}

// Each test gets a fresh directory tree and zero-filled area. Files may appear under root; the
// sibling folder outside holds one known file that shows whether a write escaped.
class SecstoreBatch : public ::testing::Test {
protected:
    static constexpr uint32_t kAreaSize = sua::OFF_DATA + 65536;
    void SetUp() override {
        // Shared, so that a forked child's header reaches the test.
        void* p = mmap(nullptr, kAreaSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(p, MAP_FAILED);
        area_ = static_cast<uint8_t*>(p);
        top_ = dev_.dir() + "/batch";
        fs::create_directories(top_ + "/root/Customer");
        fs::create_directories(top_ + "/outside");
        qztest::write_file(top_ + "/outside/target", "outside");
        root_fd_ = open((top_ + "/root").c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(root_fd_, 0);
        logged.clear();
    }
    void TearDown() override {
        close(root_fd_);
        munmap(area_, kAreaSize);
    }
    // Appends a record; its data follows the previous record's.
    void add(const std::string& path, const std::string& data, uint32_t size_override = 0) {
        // Zeroing the record and copying at most one byte less than the field keeps the path
        // terminated, even when it is too long and gets cut.
        sua::FileRecord rec{};
        std::strncpy(rec.path, path.c_str(), sizeof rec.path - 1);
        rec.tag = static_cast<uint32_t>(n_);
        // The override changes the claimed size alone; the data offset still advances by the real
        // length. Zero means no override, so a claimed size of zero needs empty data.
        rec.size = size_override ? size_override : static_cast<uint32_t>(data.size());
        std::memcpy(area_ + sua::OFF_RECORDS + n_ * sua::RECORD_SIZE, &rec, sizeof rec);
        std::memcpy(area_ + data_off_, data.data(), data.size());
        data_off_ += data.size();
        ++n_;
        // The count is rewritten after each record, so the area is a complete batch after any
        // call.
        std::memcpy(area_ + sua::OFF_COUNT, &n_, 4);
    }
    uint32_t word(uint32_t off) const {
        uint32_t v;
        std::memcpy(&v, area_ + off, 4);
        return v;
    }
    std::string root(const std::string& rel) const { return top_ + "/root/" + rel; }
    // Looks for both kinds of escape: changed content in the existing file, and new entries beside
    // it.
    void expect_outside_untouched() {
        EXPECT_EQ(qztest::read_file(top_ + "/outside/target"), "outside");
        size_t entries = 0;
        for (auto& e : fs::directory_iterator(top_ + "/outside")) (void)e, ++entries;
        EXPECT_EQ(entries, 1u);
        EXPECT_FALSE(fs::exists(top_ + "/etc"));
    }

    qztest::TempDevice dev_;
    uint8_t* area_ = nullptr;
    std::string top_;
    int root_fd_ = -1;
    int32_t n_ = 0;
    uint32_t data_off_ = sua::OFF_DATA;
};

// Data is packed without padding: "first" takes 5 bytes and "second file" 11, so the three blocks
// start at OFF_DATA, +5 and +16. A wrong running offset would show up as mixed content.
TEST_F(SecstoreBatch, EachRecordGetsItsOwnData) {
    add("/s/ta/Customer/one", "first");
    add("/s/ta/Customer/two", "second file");
    add("/s/ta/three", std::string(3000, '3'));
    qztest::write_file(root("Customer/two"), "old content");
    secstore::BatchResult r = secstore::handle_batch(area_, kAreaSize, root_fd_, test_log());
    EXPECT_EQ(r.written, 3);
    EXPECT_EQ(qztest::read_file(root("Customer/one")), "first");
    EXPECT_EQ(qztest::read_file(root("Customer/two")), "second file");
    EXPECT_EQ(qztest::read_file(root("three")), std::string(3000, '3'));
    // The temporary name beside a replaced file must be gone once the batch is done.
    EXPECT_FALSE(fs::exists(root("Customer/two_new")));
    struct stat st;
    ASSERT_EQ(stat(root("Customer/one").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(word(sua::OFF_COUNT), 0u);
    EXPECT_EQ(word(sua::OFF_DONE), sua::DONE_OK);
    EXPECT_EQ(word(sua::OFF_FAILED), 0u);
}

// Of nine records, good1, planted and good2 are written and six are refused. One refusal must not
// stop later records, which is why good2 comes last. A link already at planted_new must neither
// block that record nor carry its data outside.
TEST_F(SecstoreBatch, RefusedRecordsAreSkippedAndReported) {
    fs::create_directory_symlink(top_ + "/outside", root("Customer/link"));
    fs::create_symlink(top_ + "/outside/target", root("Customer/victim"));
    fs::create_symlink(top_ + "/outside/target", root("Customer/planted_new"));
    add("/s/ta/Customer/good1", "good one");
    add("/s/ta/../outside/target", "climb");
    add("/s/ta/Customer/../../outside/target", "climb2");
    add("/s/ta/Customer/link/target", "through a linked folder");
    add("/s/ta/Customer/victim", "onto a link");
    add("/s/ta/Customer/missing/f", "no such folder");
    add("/s/ta", "too few components");
    add("/s/ta/Customer/planted", "beside a planted link");
    add("/s/ta/Customer/good2", "good two");
    secstore::BatchResult r = secstore::handle_batch(area_, kAreaSize, root_fd_, test_log());
    EXPECT_EQ(r.written, 3);
    EXPECT_EQ(r.failed, 6);
    EXPECT_EQ(qztest::read_file(root("Customer/good1")), "good one");
    EXPECT_EQ(qztest::read_file(root("Customer/good2")), "good two");
    EXPECT_EQ(qztest::read_file(root("Customer/planted")), "beside a planted link");
    // is_symlink does not follow the link, so this proves the link itself was not replaced by a
    // regular file.
    EXPECT_TRUE(fs::is_symlink(root("Customer/victim")));
    expect_outside_untouched();
    EXPECT_EQ(word(sua::OFF_DONE), sua::DONE_FAILED);
    EXPECT_EQ(word(sua::OFF_FAILED), 6u);
    EXPECT_EQ(word(sua::OFF_COUNT), 0u);
    EXPECT_NE(logged.find("record [/s/ta/Customer/link/target] not written"), std::string::npos) << logged;
}

TEST_F(SecstoreBatch, SizesAndCountsAreCheckedAgainstTheArea) {
    add("/s/ta/Customer/fits", "fits");
    add("/s/ta/Customer/huge", "x", 0x7FFFFFFF);
    add("/s/ta/Customer/after", "after");
    secstore::BatchResult r = secstore::handle_batch(area_, kAreaSize, root_fd_, test_log());
    EXPECT_EQ(r.written, 1);
    // A record's data begins where the previous one's ends, so after the impossible size
    // 0x7FFFFFFF the third record cannot be located and counts as failed too.
    EXPECT_EQ(r.failed, 2) << "records after one that does not fit have no known place";
    EXPECT_FALSE(fs::exists(root("Customer/huge")));
    EXPECT_FALSE(fs::exists(root("Customer/after")));

    // More than the layout holds, more than this area holds, none, a negative count: all are
    // answered as refused, never as done (another party may wait on that answer).
    for (uint32_t count : {993u, 248u, 0u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(count);
        std::memcpy(area_ + sua::OFF_COUNT, &count, 4);
        // Preset to success, so a handler that returned early without writing its answer would be
        // caught.
        const uint32_t done_ok = sua::DONE_OK;
        std::memcpy(area_ + sua::OFF_DONE, &done_ok, 4);
        // This size ends right after record 247, so a count of 248 is one too many for the area
        // while still passing the layout's own limit.
        uint32_t small = sua::OFF_RECORDS + 247 * sua::RECORD_SIZE;
        r = secstore::handle_batch(area_, count == 248u ? small : kAreaSize, root_fd_, test_log());
        EXPECT_EQ(r.written, 0);
        EXPECT_EQ(word(sua::OFF_DONE), sua::DONE_FAILED);
        EXPECT_EQ(word(sua::OFF_COUNT), 0u);
    }
}

// The newline must reach the log as the four characters \x0a, keeping the whole name on one line.
// The records around the refused ones show that their data offsets still advance.
TEST_F(SecstoreBatch, NamesWithControlCharactersAreRefusedAndLoggedEscaped) {
    add("/s/ta/Customer/before", "before");
    add("/s/ta/Customer/evil\n[SECSTORE_AGENT] forged line", "evil");
    add("/s/ta/Customer/tab\there", "tab");
    add("/s/ta/Customer/after", "after");
    secstore::BatchResult r = secstore::handle_batch(area_, kAreaSize, root_fd_, test_log());
    EXPECT_EQ(r.written, 2);
    EXPECT_EQ(r.failed, 2);
    EXPECT_EQ(qztest::read_file(root("Customer/before")), "before");
    EXPECT_EQ(qztest::read_file(root("Customer/after")), "after");
    size_t entries = 0;
    for (auto& e : fs::directory_iterator(root("Customer"))) (void)e, ++entries;
    EXPECT_EQ(entries, 2u) << "a file was made from a refused name";
    EXPECT_EQ(word(sua::OFF_DONE), sua::DONE_FAILED);
    EXPECT_NE(logged.find("record [/s/ta/Customer/evil\\x0a[SECSTORE_AGENT] forged line] not written"),
              std::string::npos)
        << logged;
    EXPECT_NE(logged.find("tab\\x09here"), std::string::npos) << logged;
    // rfind with position 0 matches at the start of a line only, so the tag inside an escaped name
    // is allowed.
    for (const std::string& line : qztest::split_lines(logged))
        EXPECT_EQ(line.rfind("[SECSTORE_AGENT]", 0), std::string::npos) << "a forged line: " << line;
}

TEST_F(SecstoreBatch, ShortWriteKeepsTheOldFileAndIsAFailure) {
    qztest::write_file(root("Customer/big"), "old content");
    add("/s/ta/Customer/big", std::string(20000, 'n'));
    // The lowered limit stays confined to the child. The area is shared, so its status word
    // reaches the parent, but the result struct and the log text do not.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The file-size limit cuts the write short.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &lim);
        secstore::BatchResult r = secstore::handle_batch(area_, kAreaSize, root_fd_, test_log());
        // The result travels in the exit status. _exit skips the exit handlers and stdio flushing
        // inherited from the test process.
        _exit(r.failed == 1 && r.written == 0 ? 0 : 1);
    }
    int status = 0;
    // The child must have finished before its files and status word are examined.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(qztest::read_file(root("Customer/big")), "old content");
    EXPECT_FALSE(fs::exists(root("Customer/big_new")));
    EXPECT_EQ(word(sua::OFF_DONE), sua::DONE_FAILED);
}

}  // namespace
