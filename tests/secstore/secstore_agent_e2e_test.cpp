// secstore_agent as a process: batches written through the shared area, its command line,
// and a kill in the middle of a write.
#include <signal.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "console_run.h"
#include "kestra.h"
#include "small_disk.h"
#include "tee_device.h"

namespace fs = std::filesystem;

namespace {

// The TEE side of the protocol, as a test writes it.
void put_batch(uint8_t* area, const std::vector<std::pair<std::string, std::string>>& files) {
    // The semaphore keeps the other side out while the batch is half written. A failed ASSERT
    // leaves only this function, so the caller goes on and then fails in its own checks.
    ASSERT_TRUE(ZDrv_SEM_Lock(ZDRV_SEM_RESOURCE_TEE, 5000));
    // File contents lie back to back from OFF_DATA, while the records sit at fixed steps of
    // RECORD_SIZE. No offset is written to a record, so a content's place follows from the sizes
    // before it: after "alpha" the second file starts at OFF_DATA + 5.
    uint32_t off = sua::OFF_DATA;
    for (size_t i = 0; i < files.size(); ++i) {
        sua::FileRecord rec{};
        std::snprintf(rec.path, sizeof rec.path, "%s", files[i].first.c_str());
        rec.tag = static_cast<uint32_t>(i);
        rec.size = static_cast<uint32_t>(files[i].second.size());
        std::memcpy(area + sua::OFF_RECORDS + i * sua::RECORD_SIZE, &rec, sizeof rec);
        std::memcpy(area + off, files[i].second.data(), rec.size);
        off += rec.size;
    }
    // The old answer is cleared first and the count is published last. The release store means
    // that whoever loads the new count with acquire also sees the records, the contents and the
    // cleared answer.
    __atomic_store_n(reinterpret_cast<uint32_t*>(area + sua::OFF_DONE), 0u, __ATOMIC_RELEASE);
    __atomic_store_n(reinterpret_cast<uint32_t*>(area), static_cast<uint32_t>(files.size()), __ATOMIC_RELEASE);
    ZDrv_SEM_Unlock(ZDRV_SEM_RESOURCE_TEE);
}

// Returns the daemon's answer, or 0 when the time runs out. Time is counted in sleeps of 10 ms, so
// the default allows 1500 looks and somewhat more than 15 s of real time.
uint32_t wait_done(uint8_t* area, int timeout_ms = 15000) {
    for (int waited = 0; waited < timeout_ms; waited += 10) {
        uint32_t count = __atomic_load_n(reinterpret_cast<uint32_t*>(area), __ATOMIC_ACQUIRE);
        uint32_t done = __atomic_load_n(reinterpret_cast<uint32_t*>(area + sua::OFF_DONE), __ATOMIC_ACQUIRE);
        // Both conditions are needed: a count of 0 alone also describes an area that was just
        // cleared, with no answer in it.
        if (count == 0 && done != 0) return done;
        usleep(10000);
    }
    return 0;
}

TEST(SecstoreAgent, WritesBatchesAndRefusesBadRecords) {
    teetest::TeeDevice tee;
    teetest::Daemon daemon(tee, {"-d"});
    ASSERT_TRUE(daemon.ready());
    put_batch(tee.area(), {{"/s/ta/Customer/a", "alpha"}, {"/s/ta/Customer/b", "bravo bravo"}});
    // The path prefix /s/ta/ stands for the device's storage root, so Customer/a is looked up
    // below that root.
    EXPECT_EQ(wait_done(tee.area()), sua::DONE_OK);
    EXPECT_EQ(qztest::read_file(tee.dev().root("Customer/a")), "alpha");
    EXPECT_EQ(qztest::read_file(tee.dev().root("Customer/b")), "bravo bravo");

    // An absolute escape and a climb are refused; the good record beside them is written.
    put_batch(tee.area(), {{"/s/ta/../../etc/x", "no"}, {"/s/ta/Customer/b", "replaced"}, {"/tmp", "no"}});
    // The good record stands between the two bad ones. One refusal turns the whole batch's answer
    // to failed, but must not stop the records that follow it.
    EXPECT_EQ(wait_done(tee.area()), sua::DONE_FAILED);
    EXPECT_EQ(qztest::read_file(tee.dev().root("Customer/b")), "replaced");
    EXPECT_FALSE(fs::exists(tee.dev().dir() + "/etc"));
    std::string log = daemon.log();
    EXPECT_NE(log.find("not written: path climbs out of the storage root"), std::string::npos) << log;
    EXPECT_NE(log.find("GET share mem info start"), std::string::npos) << "debug lines with -d";
}

TEST(SecstoreAgent, CommandLine) {
    teetest::TeeDevice tee;
    const std::string prog = teetest::program("secstore_agent");
    qztest::ProgramResult r = qztest::run_program({prog, "a", "b", "c"}, "", tee.dev().env(), 5000);
    // 255 is what an exit code of -1 looks like once cut to eight bits.
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_NE(r.err.find("parameter is wrong"), std::string::npos) << r.err;
    r = qztest::run_program({prog, tee.dev().dir() + "/no-such.ini"}, "", tee.dev().env(), 5000);
    EXPECT_EQ(r.exit_code, 255);
    // The daemon's own line, then, in the next log line, the file and why.
    const size_t said = r.err.find("fopen fail. Is mmap in partition?");
    ASSERT_NE(said, std::string::npos) << r.err;
    // The search starts at the daemon's own line, so the line naming the file must come after it.
    // Exactly one log prefix between the two positions then shows that it is the very next line.
    const size_t named = r.err.find(tee.dev().dir() + "/no-such.ini: No such file or directory", said);
    ASSERT_NE(named, std::string::npos) << r.err;
    EXPECT_EQ(qztest::count(r.err.substr(said, named - said), "[SECSTORE_AGENT]"), 1u) << "the next line\n" << r.err;
    // Without an argument the daemon reads the map at its fixed place. Taking that file away
    // reaches the other message, which differs from the one for a named file.
    fs::remove(tee.dev().root("tee/mmap.ini"));
    r = qztest::run_program({prog}, "", tee.dev().env(), 5000);
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_NE(r.err.find("open fail!!!!!,Is mmap in partition?"), std::string::npos);
    // An area smaller than the layout is refused at start.
    qztest::write_file(tee.dev().dir() + "/small.ini",
                       "E_SECURE_UPDATE_AREA_ADR 0x30000000\nE_SECURE_UPDATE_AREA_LEN 0x1000\n"
                       "E_SECURE_UPDATE_AREA_MEMORY_TYPE (MIF0)\n");
    // The small map gives the area 0x1000 bytes, which is 4096.
    r = qztest::run_program({prog, tee.dev().dir() + "/small.ini", "-d"}, "", tee.dev().env(), 5000);
    EXPECT_EQ(r.exit_code, 255);
}

// A memory map that is no readable file, named or at its fixed place, ends the daemon at once.
TEST(SecstoreAgent, AMemoryMapThatIsNoFileIsRefusedAtOnce) {
    // The size in the last message is 20 GiB and the limit 1 MiB. Each message is matched in full,
    // so a refusal for another reason does not pass.
    const struct {
        const char* what;
        qztest::Unreadable kind;
        const char* message;
    } kinds[] = {
        {"FIFO", qztest::Unreadable::fifo, "is a FIFO, not a regular file"},
        {"folder", qztest::Unreadable::folder, "is a folder, not a regular file"},
        {"huge", qztest::Unreadable::huge, "holds 21474836480 bytes, more than the 1048576 it may"},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.what);
        teetest::TeeDevice tee;
        const std::string named = tee.dev().dir() + "/hostile.ini", fixed = tee.dev().root("tee/mmap.ini");
        // The device comes with a regular map at this path, which has to go before the unreadable
        // one is put there.
        fs::remove(fixed);
        for (const std::string& path : {named, fixed}) ASSERT_TRUE(qztest::make_unreadable(path, k.kind));
        const std::string prog = teetest::program("secstore_agent");
        // The first run names the map on the command line and the second relies on the fixed
        // place. The number of arguments later decides which path the error must contain.
        for (const std::vector<std::string>& args : {std::vector<std::string>{prog, named}, std::vector<std::string>{prog}}) {
            qztest::ProgramResult r = qztest::run_program(args, "", tee.dev().env(), 10000);
            // Opening a FIFO for reading normally blocks until a writer comes, so a daemon that
            // just opened its map would wait here until the time limit.
            EXPECT_FALSE(r.timed_out) << "the daemon hung on its memory map";
            EXPECT_EQ(r.exit_code, 255) << r.err;
            EXPECT_NE(r.err.find(args.size() > 1 ? named : fixed), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
        }
    }
}

// The device's memory behind a planted link, or on a disk without room for it: the daemon and
// the TEE's client end, naming the file, with no signal and nothing written outside.
TEST(SecstoreAgent, AMemoryFileItCannotHaveEndsItNamingTheFile) {
    const std::string prog = teetest::program("secstore_agent");
    {
        SCOPED_TRACE("link out of the device");
        teetest::TeeDevice tee;
        // The target lies beside the device folder, not in it: its name is the folder's own path
        // with a suffix.
        const std::string mem = tee.dev().state("phys.mem"), outside = tee.dev().dir() + ".outside.mem";
        ASSERT_TRUE(qztest::write_file(outside, "outside"));
        fs::create_symlink(outside, mem);
        qztest::ProgramResult r = qztest::run_program({prog}, "", tee.dev().env(), 10000);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.term_signal, 0);
        EXPECT_EQ(r.exit_code, 255) << r.err;
        EXPECT_NE(r.err.find(mem + " is a symbolic link leading out of the device folder"), std::string::npos) << r.err;
        EXPECT_TRUE(qztest::read_file(outside) == "outside") << "written through the link";
        // Being outside the device folder, this file is removed by hand.
        fs::remove(outside);
    }
    SCOPED_TRACE("disk without room");
    teetest::TeeDevice tee;
    // Room for the TEE's keys and the area's first words, not for its data.
    qztest::SmallDisk disk(tee.dev().state(), 192 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    const fs::path keys = fs::path(qztest::default_device_dir()) / "state" / "tee";
    // The disk covers the state folder, so the keys are copied after mounting; copied earlier they
    // would lie hidden beneath it.
    fs::create_directories(tee.dev().state("tee"));
    for (const char* f : {"root_key", "ta_key.pem"}) fs::copy_file(keys / f, tee.dev().state("tee") + "/" + f);
    const std::string no_room = tee.dev().state("phys.mem") + ": no room for its ";
    qztest::ProgramResult r = qztest::run_program({prog}, "", tee.dev().env(), 10000);
    EXPECT_FALSE(r.timed_out);
    // Touching a mapped page that the disk has no room for raises SIGBUS, reported as 128 + 7. The
    // daemon must find the shortage before it uses the mapping, and end with an ordinary exit
    // code.
    EXPECT_EQ(r.term_signal, 0) << "135: SIGBUS";
    EXPECT_EQ(r.exit_code, 255) << r.err;
    EXPECT_NE(r.err.find(no_room), std::string::npos) << r.err;
    // The client maps the same memory file in a process of its own, so it has to pass the same
    // check.
    r = tee.run({"-m", "ask-TA-do-sstore"}, 30000);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.term_signal, 0) << "135: SIGBUS";
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.err.find(no_room), std::string::npos) << r.err;
}

TEST(SecstoreAgent, OneDaemonPerDevice) {
    teetest::TeeDevice tee;
    teetest::Daemon first(tee);
    ASSERT_TRUE(first.ready());
    // The second one leaves at once, without touching the area the first one serves.
    const uint32_t marker = 0xFFFFFFF0u;  // a negative count: no batch, cleared by a starting daemon
    __atomic_store_n(reinterpret_cast<uint32_t*>(tee.area()), marker, __ATOMIC_RELEASE);
    qztest::ProgramResult r = qztest::run_program({teetest::program("secstore_agent")}, "", tee.dev().env(), 10000);
    EXPECT_FALSE(r.timed_out);
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.err.find("another secstore_agent already runs on this device"), std::string::npos) << r.err;
    // A starting daemon would have cleared this count, so finding it unchanged shows that the
    // second one gave up before it reached the area.
    EXPECT_EQ(__atomic_load_n(reinterpret_cast<uint32_t*>(tee.area()), __ATOMIC_ACQUIRE), marker);
    __atomic_store_n(reinterpret_cast<uint32_t*>(tee.area()), 0u, __ATOMIC_RELEASE);
    // The first one still answers for its batches, failures included.
    put_batch(tee.area(), {{"/s/ta/Customer/a", "alpha"}, {"/s/ta/../x", "refused"}});
    EXPECT_EQ(wait_done(tee.area()), sua::DONE_FAILED);
    EXPECT_EQ(qztest::read_file(tee.dev().root("Customer/a")), "alpha");
    // Once it has gone, another may start.
    first.stop(SIGKILL);
    teetest::Daemon next(tee);
    EXPECT_TRUE(next.ready());
}

TEST(SecstoreAgent, StartHandlesABatchPostedBeforeIt) {
    teetest::TeeDevice tee;
    // The count is already a valid 1 when the daemon starts. Its clearing at start must spare such
    // a batch and work it off.
    put_batch(tee.area(), {{"/s/ta/Customer/early", "posted before the daemon"}});
    teetest::Daemon daemon(tee, {}, true);
    ASSERT_TRUE(daemon.ready());
    EXPECT_EQ(wait_done(tee.area()), sua::DONE_OK);
    EXPECT_EQ(qztest::read_file(tee.dev().root("Customer/early")), "posted before the daemon");
}

TEST(SecstoreAgent, StartClearsTheAreaOnlyUnderTheSemaphore) {
    teetest::TeeDevice tee;
    uint8_t* area = tee.area();
    // This process plays the writer and keeps the semaphore while the daemon starts. The count of
    // 0xFFFFFFFF, -1 when read as signed, is no batch, so the daemon will want to clear the area.
    ASSERT_TRUE(ZDrv_SEM_Lock(ZDRV_SEM_RESOURCE_TEE, 5000));
    __atomic_store_n(reinterpret_cast<uint32_t*>(area), 0xFFFFFFFFu, __ATOMIC_RELEASE);
    std::memset(area + sua::OFF_RECORDS, 0x5A, 64);  // a writer in the middle of its batch
    teetest::Daemon daemon(tee, {}, true, 500);
    EXPECT_FALSE(daemon.ready()) << "the area was cleared while the writer held the semaphore";
    EXPECT_EQ(area[sua::OFF_RECORDS], 0x5A);
    // From here the daemon can take the semaphore and finish its start. The loop below gives it
    // about 10 s.
    ZDrv_SEM_Unlock(ZDRV_SEM_RESOURCE_TEE);
    uint32_t count = 1;
    for (int i = 0; i < 1000 && count != 0; ++i, usleep(10000))
        count = __atomic_load_n(reinterpret_cast<uint32_t*>(area), __ATOMIC_ACQUIRE);
    EXPECT_EQ(count, 0u);
    // Read only after the count was seen as 0: the clearing covers the records too, not just the
    // count.
    EXPECT_EQ(area[sua::OFF_RECORDS], 0);
}

TEST(SecstoreAgent, KilledWhileWritingLeavesOneCompleteVersion) {
    constexpr uint32_t kFile = 4u << 20;
    // The area must hold the layout up to OFF_DATA plus one file of 4 MiB. The size makes the
    // write long enough for a kill to land in it.
    teetest::TeeDevice tee(sua::OFF_DATA + kFile);
    const std::string target = tee.dev().root("Customer/big");
    const std::string old_content(kFile, 'A'), new_content(kFile, 'B');
    int mid_write = 0;
    for (int delay_us : {0, 1000, 3000, 20000}) {
        SCOPED_TRACE(delay_us);
        qztest::write_file(target, old_content);
        teetest::Daemon daemon(tee);
        ASSERT_TRUE(daemon.ready());
        put_batch(tee.area(), {{"/s/ta/Customer/big", new_content}});
        // Kill it once the temporary file has appeared, or a little later.
        for (int i = 0; i < 5000 && !fs::exists(target + "_new"); ++i) usleep(200);
        usleep(delay_us);
        daemon.stop(SIGKILL);
        if (fs::exists(target + "_new")) ++mid_write;
        std::string now = qztest::read_file(target);
        // Old and new content have the same length and differ in each byte, so a mixture fails the
        // comparison just as a shortened file does.
        EXPECT_TRUE(now == old_content || now == new_content) << "size " << now.size();
    }
    // If each kill came after its write had finished, the comparisons above would pass without
    // having tested anything.
    EXPECT_GT(mid_write, 0) << "no kill landed while the new content was being written";
}

}  // namespace
