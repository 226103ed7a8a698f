/*
 * Finds a thread of this process by its kernel name under /proc/self/task, reads its voluntary
 * switch count from the status file, and can poll that count until two readings agree.
 */
#include "thread_wakeups.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace qztest {

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

long thread_wakeups(const std::string& name) {
    // The comm file ends with a newline, so a thread "abc" is compared as "abc\n" and a longer
    // name by its first 15 characters.
    const std::string comm = name.substr(0, 15) + "\n";
    std::error_code ec;
    for (const auto& t : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        if (slurp(t.path().string() + "/comm") != comm) continue;
        const std::string status = slurp(t.path().string() + "/status");
        // The leading newline keeps the key from matching inside "nonvoluntary_ctxt_switches:".
        const std::string key = "\nvoluntary_ctxt_switches:";
        size_t at = status.find(key);
        if (at != std::string::npos) return std::stol(status.substr(at + key.size()));
    }
    return -1;
}

long settled_thread_wakeups(const std::string& name) {
    long now = thread_wakeups(name);
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        long next = thread_wakeups(name);
        if (next == now) break;
        now = next;
    }
    return now;
}

}  // namespace qztest
