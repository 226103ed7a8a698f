// A temporary device set up for the TEE: the default device's TEE settings (root key, TA key
// pair, which the self test's built-in data were made for), a secure update area large
// enough for the daemon's layout, and a matching "/tee/mmap.ini". Also a secure-storage
// daemon run as a child process.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "qzsim/qzsim.h"
#include "qztest.h"
#include "secure_update_area.h"

namespace teetest {

constexpr uint32_t kAreaPhy = 0x30000000;

// The built program: its place in the build folder, else the support's search.
// (QZ_BUILD_DIR may be missing from a test's environment; the default device sits in the
// build folder, so its parent serves as well.)
inline std::string program(const std::string& name) {
    std::string top = qztest::build_dir();
    if (top.empty()) top = std::filesystem::path(qztest::default_device_dir()).parent_path().string();
    std::string p = top + "/android/" + name + "/" + name;
    if (access(p.c_str(), X_OK) == 0) return p;
    return qztest::program_path(name);
}

inline nlohmann::json tee_patch(uint32_t area_size, const nlohmann::json& tee) {
    nlohmann::json mem = qzsim::board_defaults().at("memory");
    bool found = false;
    for (auto& a : mem) {
        if (a.value("name", "") == "E_SECURE_UPDATE_AREA") {
            a["phy"] = kAreaPhy;
            a["size"] = area_size;
            found = true;
        }
    }
    if (!found) mem.push_back({{"name", "E_SECURE_UPDATE_AREA"}, {"phy", kAreaPhy}, {"size", area_size}});
    return {{"memory", mem}, {"tee", tee}};
}

class TeeDevice {
public:
    explicit TeeDevice(uint32_t area_size = 0x80000,
                       const nlohmann::json& tee = {{"sema_hold_ms", 50}, {"sstore_timeout_ms", 20000}})
        : dev_(tee_patch(area_size, tee)), area_size_(area_size) {
        namespace fs = std::filesystem;
        fs::path from = fs::path(qztest::default_device_dir()) / "state" / "tee";
        fs::path to = fs::path(dev_.state("tee"));
        fs::create_directories(to);
        for (const char* f : {"root_key", "ta_key.pem"}) fs::copy_file(from / f, to / f, fs::copy_options::overwrite_existing);
        fs::create_directories(dev_.root("tee"));
        fs::create_directories(dev_.root("Customer"));
        char ini[256];
        std::snprintf(ini, sizeof ini,
                      "E_SECURE_UPDATE_AREA_ADR 0x%x\nE_SECURE_UPDATE_AREA_LEN 0x%x\n"
                      "E_SECURE_UPDATE_AREA_MEMORY_TYPE (MIF0)\n",
                      kAreaPhy, area_size);
        qztest::write_file(dev_.root("tee/mmap.ini"), ini);
        qzsim::device_reload();
    }
    qztest::TempDevice& dev() { return dev_; }
    uint32_t area_size() const { return area_size_; }
    uint8_t* area() { return static_cast<uint8_t*>(qzsim::phys_to_virt(kAreaPhy)); }

    qztest::ProgramResult run(std::vector<std::string> args, int timeout_ms = 60000) {
        args.insert(args.begin(), program("tee_selftest"));
        return qztest::run_program(args, "", dev_.env(), timeout_ms);
    }

private:
    qztest::TempDevice dev_;
    uint32_t area_size_;
};

// secstore_agent as a child process; ready once it has cleared the area (or, with
// `keep_area`, handled the batch the test left there).
class Daemon {
public:
    explicit Daemon(TeeDevice& d, std::vector<std::string> extra = {}, bool keep_area = false,
                    int ready_wait_ms = 20000) {
        uint8_t* area = d.area();
        EXPECT_NE(area, nullptr);
        // A negative count is no batch: the daemon clears it when it starts.
        if (area && !keep_area) __atomic_store_n(reinterpret_cast<uint32_t*>(area), 0xFFFFFFFFu, __ATOMIC_RELEASE);
        std::string prog = program("secstore_agent");
        EXPECT_FALSE(prog.empty());
        std::vector<std::string> args = {prog};
        args.insert(args.end(), extra.begin(), extra.end());
        qztest::ExecVectors ev(args, d.dev().env());
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        log_ = d.dev().dir() + "/secstore_agent.log";
        posix_spawn_file_actions_addopen(&fa, 2, log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (posix_spawn(&pid_, prog.c_str(), &fa, nullptr, ev.argv.data(), ev.envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        for (int i = 0; area && pid_ > 0 && i < ready_wait_ms / 10; ++i) {
            if (__atomic_load_n(reinterpret_cast<uint32_t*>(area), __ATOMIC_ACQUIRE) == 0) {
                ready_ = true;
                break;
            }
            usleep(10000);
        }
    }
    ~Daemon() { stop(SIGTERM); }
    bool ready() const { return ready_; }
    pid_t pid() const { return pid_; }
    std::string log() const { return qztest::read_file(log_); }
    void stop(int sig) {
        if (pid_ <= 0) return;
        kill(pid_, sig);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
    std::string log_;
};

inline std::vector<uint8_t> unhex(const std::string& h) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i + 1 < h.size(); i += 2) v.push_back(static_cast<uint8_t>(std::stoul(h.substr(i, 2), nullptr, 16)));
    return v;
}

inline std::string bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

}  // namespace teetest
