// The temporary simulated device and file helpers of the tests.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "qzsim/qzsim.h"
#include "qztest.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace qztest {

namespace {

// A variable set to an empty string counts as unset.
std::string env_or(const char* name, const std::string& fallback) {
    const char* v = getenv(name);
    return v && *v ? std::string(v) : fallback;
}

// Streams are big and only read: hard-link them (a symbolic link would lead out of the device,
// which the device refuses), copied where the default device is on another file system;
// everything else is copied so a test may change it.
bool link_instead_of_copy(const fs::path& p) {
    std::error_code ec;
    // The limit is 4 MiB. When the size cannot be read, file_size returns the largest value, so
    // the file is tried as a link first.
    return p.extension() == ".ts" || fs::file_size(p, ec) > (4u << 20);
}

// Errors do not stop the caller: a missing `from` leaves `to` as an empty folder, and a file that
// fails to copy is skipped. Folders come before their contents in the walk, so each target's
// parent has been handled first.
void copy_tree(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to, ec);
    if (!fs::is_directory(from, ec)) return;
    for (auto it = fs::recursive_directory_iterator(from, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (ec) break;
        fs::path rel = fs::relative(it->path(), from, ec);
        fs::path dst = to / rel;
        if (it->is_directory(ec)) {
            fs::create_directories(dst, ec);
        } else if (link_instead_of_copy(it->path())) {
            // canonical resolves a symbolic link first, so the hard link is to the real file and
            // not to the link.
            fs::create_hard_link(fs::canonical(it->path(), ec), dst, ec);
            if (ec) fs::copy_file(it->path(), dst, fs::copy_options::overwrite_existing, ec);
        } else {
            fs::copy_file(it->path(), dst, fs::copy_options::overwrite_existing, ec);
        }
    }
}

}  // namespace

bool under_emulator() {
#ifdef QZ_TEST_UNDER_EMULATOR
    return true;
#else
    return false;
#endif
}

std::string default_device_dir() { return env_or("QZ_SIM_DEFAULT", QZ_SIM_DEFAULT_BUILD_DIR); }
// There is no built-in fallback: without QZ_BUILD_DIR, program_path finds nothing.
std::string build_dir() { return env_or("QZ_BUILD_DIR", ""); }
std::string source_dir() { return env_or("QZ_SOURCE_DIR", ""); }

// A missing file and an empty one both give "".
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool write_file(const std::string& path, const std::string& text) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing before the check lets a failure to write out the buffered text, as on a full disk,
    // show in the result.
    out.close();
    return static_cast<bool>(out);
}

// "a\r\n\nb" gives "a", "" and "b". A final newline adds no empty line, and a '\r' is dropped only
// right before '\n'.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            if (!cur.empty() && cur.back() == '\r') cur.pop_back();
            lines.push_back(std::move(cur));
            // A moved-from string has no specified content, so it is cleared before reuse.
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) lines.push_back(std::move(cur));
    return lines;
}

std::vector<std::string> read_lines(const std::string& path) { return split_lines(read_file(path)); }

testing::AssertionResult read_fixture(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    if (in) ss << in.rdbuf();
    *text = ss.str();
    // Inserting an empty file sets the fail bit on `ss`, not on `in`, so `in` still tells an empty
    // file from one that did not open.
    if (in && !text->empty()) return testing::AssertionSuccess();
    testing::AssertionResult r = testing::AssertionFailure() << "cannot read the fixture " << path
                                                             << (in ? " (it is empty)" : "");
    if (source_dir().empty()) r << " (QZ_SOURCE_DIR is not set: run the test through CTest or set it)";
    return r;
}

// After a failure `bytes` is empty and keeps nothing from before.
testing::AssertionResult read_fixture(const std::string& path, std::vector<uint8_t>* bytes) {
    std::string text;
    testing::AssertionResult r = read_fixture(path, &text);
    bytes->assign(text.begin(), text.end());
    return r;
}

testing::AssertionResult read_fixture(const std::string& path, json* doc) {
    std::string text;
    testing::AssertionResult r = read_fixture(path, &text);
    *doc = json();
    // From here on `doc` is null unless the parse succeeds; parsing reports errors as a discarded
    // value instead of throwing.
    if (!r) return r;
    *doc = json::parse(text, nullptr, false);
    if (doc->is_discarded()) {
        *doc = json();
        return testing::AssertionFailure() << "the fixture " << path << " is no JSON";
    }
    return testing::AssertionSuccess();
}

// The folder is filled before QZ_SIM names it and the device reloads, so the reload meets a
// complete device.
TempDevice::TempDevice(const json& board_patch) {
    const char* tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/qzsim-XXXXXX";
    // mkdtemp replaces the X's in place, so `tmpl` then holds the real folder name.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("TempDevice: cannot make " + tmpl);
    dir_ = tmpl;

    fs::path from = default_device_dir();
    json board;
    std::string text = read_file((from / "board.json").string());
    if (!text.empty()) board = json::parse(text, nullptr, false);
    // Also taken when board.json is missing or empty, since `board` is then still null.
    if (board.is_discarded() || !board.is_object()) board = qzsim::board_defaults();
    // Merging a null patch would replace the whole document with null, so null stands for no
    // patch. Inside a patch, a null value removes that key.
    if (!board_patch.is_null()) board.merge_patch(board_patch);
    write_file(board_file(), board.dump(2) + "\n");
    copy_tree(from / "root", fs::path(dir_) / "root");
    std::error_code ec;
    fs::create_directories(fs::path(dir_) / "state", ec);

    // The value is copied before setenv, which may invalidate what getenv returned. The flag keeps
    // a variable that was unset apart from one that was empty.
    if (const char* v = getenv("QZ_SIM")) {
        had_sim_ = true;
        old_sim_ = v;
    }
    if (const char* v = getenv("QZ_SIM_TRACE")) {
        had_trace_ = true;
        old_trace_ = v;
    }
    setenv("QZ_SIM", dir_.c_str(), 1);
    // A trace switched on outside must not collect this device's lines by accident.
    unsetenv("QZ_SIM_TRACE");
    qzsim::device_reload();
}

// Nested devices must end in reverse order: the inner one saved the outer's folder as the old
// QZ_SIM and puts that back.
TempDevice::~TempDevice() {
    if (had_sim_) setenv("QZ_SIM", old_sim_.c_str(), 1);
    else unsetenv("QZ_SIM");
    if (had_trace_) setenv("QZ_SIM_TRACE", old_trace_.c_str(), 1);
    else unsetenv("QZ_SIM_TRACE");
    qzsim::device_reload();
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

// Leading slashes are dropped, so "/etc/x" and "etc/x" name the same file inside the device.
std::string TempDevice::root(std::string_view rel) const {
    while (!rel.empty() && rel.front() == '/') rel.remove_prefix(1);
    return dir_ + "/root/" + std::string(rel);
}

std::string TempDevice::state(std::string_view rel) const {
    while (!rel.empty() && rel.front() == '/') rel.remove_prefix(1);
    return dir_ + "/state/" + std::string(rel);
}

void TempDevice::patch_board(const json& patch) {
    json board = json::parse(read_file(board_file()), nullptr, false);
    // A board.json that does not parse, as write_board_text may leave, is replaced by an empty
    // object, not the defaults: the result then holds only what the patch sets.
    if (board.is_discarded() || !board.is_object()) board = json::object();
    board.merge_patch(patch);
    write_file(board_file(), board.dump(2) + "\n");
    qzsim::device_reload();
}

void TempDevice::write_board_text(const std::string& text) {
    write_file(board_file(), text);
    qzsim::device_reload();
}

// The setting lasts until the object ends, and env() passes it on to programs started afterwards.
std::string TempDevice::enable_trace() {
    tracing_ = true;
    setenv("QZ_SIM_TRACE", trace_file().c_str(), 1);
    qzsim::device_reload();
    return trace_file();
}

// No lines when the trace file does not exist.
std::vector<std::string> TempDevice::trace_lines() const { return read_lines(trace_file()); }

// Built from the object's own members, not from the process environment.
std::map<std::string, std::string> TempDevice::env() const {
    std::map<std::string, std::string> e{{"QZ_SIM", dir_}};
    if (tracing_) e["QZ_SIM_TRACE"] = trace_file();
    return e;
}

}  // namespace qztest
