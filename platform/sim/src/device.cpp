// The device folder, board.json, debug levels, time, trace and fmt().
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>
#include <filesystem>

#include "board_sections.h"
#include "core_internal.h"
#include "qzsim/board_schema.h"
#include "qzsim/qzsim.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace qzsim {

bool board_check_into(const json& doc, json* out, std::string* error);
// Declared ahead because load_board_file, in the unnamed namespace below, hands its parsed
// document to it, while the definition needs the checks that come later.
static bool board_check_taken(json doc, json* out, std::string* error);
std::string default_device_dir();

namespace {

// Indexed by the numeric value of Module, so the order must follow the enum. The assertion below
// compares the counts alone: two names swapped would still build. Entry 0 is a filler that
// module_name and module_from_name both skip.
const char* const kModuleNames[] = {
    "",       "ACAP",   "AFE",    "AOUT",    "AUDIO", "CAP",   "CEC",   "CIPHER", "DISPLAY",
    "DISPOUT", "DMX",   "DSC",    "EXTIN",   "FLASH", "GPIO",  "IIC",   "INJECT", "INJPLAY",
    "IRRT",   "MHL",    "OS",     "PCMCIA",  "PKTMON", "PM",   "PWM",   "SAR",    "SI",
    "SMC",    "SWDMX",  "SYNC",   "SYS",     "TUNER", "UART",  "V3D",   "VENC",   "VIDEO",
    "VMON",   "WDT",    "KESTRA", "TEE",     "RM",    "PROPS",
};
static_assert(sizeof(kModuleNames) / sizeof(kModuleNames[0]) == static_cast<size_t>(Module::COUNT_),
              "one name per module");

// What the process knows of its device. Immortal: model threads may outlive main().
// Strings and documents handed out by reference are never freed, so a reload cannot leave
// a caller with a dangling reference.
struct DeviceState {
    // Guards the fields below. device_dir() and board_load() take it themselves and it is not
    // recursive, so neither may be called with it held.
    std::mutex mu;
    // Null until the first lookup and again after device_reload(); otherwise it points at the
    // newest element of `dirs`.
    const std::string* dir = nullptr;
    const json* board = nullptr;
    std::string board_error;
    bool board_loaded = false;
    // A deque, because push_back leaves references to its existing elements valid; a vector would
    // move them when it grows. Each lookup after a reload adds one element.
    std::deque<std::string> dirs;
    std::deque<json> boards;
};

DeviceState& dev() {
    static DeviceState* p = new DeviceState;
    return *p;
}

// The folder of the code that runs this: the program's, or, where the device model is part
// of a shared library (the resource-manager client model that programs link), the library's,
// so that an installed library finds the install it belongs to.
std::string exe_dir() {
    // readlink writes no terminating zero, so one byte is held back for it.
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return {};
    buf[n] = 0;
    const fs::path exe(buf);
    Dl_info di{};
    // The address of this very function tells dladdr which loaded object holds the code, the
    // program or a shared library.
    if (dladdr(reinterpret_cast<void*>(&exe_dir), &di) != 0 && di.dli_fname && di.dli_fname[0]) {
        // In the program itself the name is its argv[0]; a library's is its path.
        std::error_code ec;
        const fs::path lib = fs::canonical(di.dli_fname, ec);
        // An argv[0] may be relative or a bare name, so it can fail to resolve or hit some other
        // file. The library's folder is taken when the path resolves, differs from the program and
        // has ".so" in its file name; otherwise the program's folder is used.
        if (!ec && lib != exe && lib.filename().string().find(".so") != std::string::npos)
            return lib.parent_path().string();
    }
    return exe.parent_path().string();
}

std::string find_device_dir() {
    // QZ_SIM wins over QZ_SIM_DEFAULT, and a variable set to the empty string counts as unset.
    for (const char* var : {"QZ_SIM", "QZ_SIM_DEFAULT"}) {
        const char* v = getenv(var);
        if (v && *v) return v;
    }
    return default_device_dir();
}

// The caller holds d.mu. The environment is read at the first lookup and the answer kept, so a
// later change of the variables shows only after device_reload().
const std::string& device_dir_locked(DeviceState& d) {
    if (!d.dir) {
        d.dirs.push_back(find_device_dir());
        d.dir = &d.dirs.back();
    }
    return *d.dir;
}

std::string strip_slashes(std::string_view rel) {
    while (!rel.empty() && rel.front() == '/') rel.remove_prefix(1);
    return std::string(rel);
}

// Makes the parent folders but not the last part: "debug/UART" below "state" makes state/debug. A
// failure to make them is not reported here; it shows when the caller opens the path.
std::string path_below(const char* sub, std::string_view rel) {
    const std::string& dir = device_dir();
    std::string p = dir + "/" + sub + "/" + strip_slashes(rel);
    std::error_code ec;
    // Folders are made inside a device only: one that is not there is never made.
    if (fs::is_directory(dir, ec)) fs::create_directories(fs::path(p).parent_path(), ec);
    return p;
}

// ---- board.json

const char* type_name(const json& j) {
    switch (j.type()) {
        case json::value_t::object: return "an object";
        case json::value_t::array: return "an array";
        case json::value_t::string: return "a string";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned: return "an integer";
        case json::value_t::number_float: return "a number";
        case json::value_t::binary: return "binary data";
        default: return "null";
    }
}

// Builds a JSON Pointer, where "~" and "/" inside a key are escaped. Key "a/b" below "/x" gives
// "/x/a~1b". Going character by character keeps the "~" of one escape from being escaped again.
std::string key_path(const std::string& parent, const std::string& key) {
    std::string k;
    for (char c : key) {
        if (c == '~') k += "~0";
        else if (c == '/') k += "~1";
        else k += c;
    }
    return parent + "/" + k;
}

// An object whose single key is "*" stands for a map with keys of the user's choice; the value
// under "*" is the shape of each entry.
bool free_form(const json& def) { return def.is_object() && def.size() == 1 && def.contains("*"); }

// Returns false in every case, so that a check can refuse and return in one statement. An empty
// path means the document itself, and the message then names no key.
bool refuse(const std::string& path, const char* what, std::string* error) {
    if (error) {
        if (path.empty()) *error = std::string("board.json: ") + what;
        else *error = "board.json: \"" + path + "\": " + what;
    }
    return false;
}

bool type_error(const std::string& path, const json& def, const json& user, std::string* error) {
    std::string what = std::string("expected ") + type_name(def) + ", found " + type_name(user);
    return refuse(path, what.c_str(), error);
}

// The defaults parsed once; a section that does not parse is reported and left out.
const json& raw_defaults() {
    static const json* p = [] {
        auto* doc = new json(json::object());
        for (unsigned i = 0; i < detail::kBoardSectionCount; ++i) {
            const auto& s = detail::kBoardSections[i];
            // The flags turn exceptions off, so a bad section comes back as discarded, and allow
            // comments in the built-in text.
            json v = json::parse(s.json, nullptr, false, true);
            if (v.is_discarded()) {
                fprintf(stderr, "qzsim: built-in board.json section \"%s\" is not valid JSON\n", s.name);
                continue;
            }
            (*doc)[s.name] = std::move(v);
        }
        return doc;
    }();
    return *p;
}

// The board of a device without a board.json. Checks use raw_defaults() instead, because cleaning
// removes the "*" shapes that they compare entries with.
const json& clean_defaults() {
    static const json* p = new json(detail::board_clean(raw_defaults()));
    return *p;
}

// Line and column (1-based) of byte offset `pos` in `text`.
void line_col(const std::string& text, size_t pos, size_t* line, size_t* col) {
    *line = 1;
    *col = 1;
    for (size_t i = 0; i < pos && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++*line;
            *col = 1;
        } else {
            ++*col;
        }
    }
}

// A board description is text of a few kilobytes; far more is not one.
constexpr uint64_t kBoardFileMax = 16u << 20;

bool load_board_file(const std::string& file, json* out, std::string* error) {
    std::error_code ec;
    if (!fs::exists(file, ec)) {  // no board.json: the board is the defaults
        *out = clean_defaults();
        return true;
    }
    std::string text, why;
    if (!read_regular(file, kBoardFileMax, &text, &why)) {
        *error = "board.json: cannot read it: " + why;
        return false;
    }
    json doc;
    try {
        // Parsed strictly: unlike the built-in sections, a user's file may hold no comments.
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        size_t line, col;
        // The parser counts bytes from 1 and gives 0 when it has no position, while line_col takes
        // an offset from 0.
        line_col(text, e.byte ? e.byte - 1 : 0, &line, &col);
        std::string what = e.what();
        // The library's message carries a position of its own. The text after "column N: " is
        // kept, so the position is not told twice; without that marker the whole message is used.
        size_t at = what.find("column ");
        if (at != std::string::npos) at = what.find(": ", at);
        std::string detail = at == std::string::npos ? what : what.substr(at + 2);
        *error = "board.json: invalid JSON at line " + std::to_string(line) + ", column " +
                 std::to_string(col) + ": " + detail;
        return false;
    }
    return board_check_taken(std::move(doc), out, error);
}

}  // namespace

const char* module_name(Module m) {
    auto i = static_cast<size_t>(m);
    // Value 0 and anything from COUNT_ up give "?" rather than a read outside the table.
    if (i == 0 || i >= static_cast<size_t>(Module::COUNT_)) return "?";
    return kModuleNames[i];
}

bool module_from_name(std::string_view name, Module* out) {
    for (size_t i = 1; i < static_cast<size_t>(Module::COUNT_); ++i) {
        const char* n = kModuleNames[i];
        // The lengths are compared first, because `name` need not end in a zero and a mere prefix
        // must not match. Case is ignored, so "uart" finds UART. `out` is left alone when nothing
        // matches.
        if (strlen(n) == name.size() && strncasecmp(n, name.data(), name.size()) == 0) {
            if (out) *out = static_cast<Module>(i);
            return true;
        }
    }
    return false;
}

const std::string& device_dir() {
    DeviceState& d = dev();
    std::lock_guard<std::mutex> g(d.mu);
    return device_dir_locked(d);
}

std::string state_path(std::string_view rel) { return path_below("state", rel); }

std::string root_path(std::string_view rel) {
    // Resolved by its text: ".." may climb only as far as root/ itself.
    std::vector<std::string_view> parts;
    // "/usr/../etc//x" drops "usr" at the "..", skips the empty part and ends as root/etc/x. The
    // parts are views into the caller's text, copied when the path is put together.
    while (!rel.empty()) {
        size_t slash = rel.find('/');
        std::string_view part = rel.substr(0, slash);
        rel.remove_prefix(slash == std::string_view::npos ? rel.size() : slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // A climb above root/ gives an empty string, which callers must take as a refusal; "/"
            // itself gives the root folder.
            if (parts.empty()) return {};
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string p = device_dir() + "/root";
    for (std::string_view part : parts) {
        p += '/';
        p += part;
    }
    return p;
}

std::string program_dir() { return exe_dir(); }

bool program_in_build_tree() {
    // The slash added to both sides makes the match end at a folder boundary: a program in
    // /b/build2 is not taken for one below /b/build.
    const std::string exe = exe_dir() + "/";
    const std::string tree = std::string(QZ_BUILD_TREE_DIR) + "/";
    return exe.compare(0, tree.size(), tree) == 0;
}

// An installed program finds its device relative to itself only, so that an install works
// the same with or without the build tree; a program of the build tree uses the build's.
std::string default_device_dir() {
    if (program_in_build_tree()) return QZ_SIM_DEFAULT_BUILD_DIR;
    std::string exe = exe_dir();
    if (exe.empty()) return QZ_SIM_DEFAULT_BUILD_DIR;
    fs::path installed = fs::path(exe) / ".." / QZ_SIM_DEFAULT_INSTALL_REL;
    std::error_code ec;
    // Unlike canonical, this accepts a path whose last parts do not exist, so a missing device
    // still gets a readable name for the error of device_start().
    fs::path canonical = fs::weakly_canonical(installed, ec);
    return (ec ? installed.lexically_normal() : canonical).string();
}

bool device_start(std::string* error) {
    const std::string& dir = device_dir();
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        std::string who = "the default device " + dir + " is missing";
        // The same order as in find_device_dir(), so the message names the variable that chose the
        // folder.
        for (const char* var : {"QZ_SIM", "QZ_SIM_DEFAULT"}) {
            const char* v = getenv(var);
            if (v && *v) {
                who = std::string(var) + "=" + dir + " names no folder";
                break;
            }
        }
        if (error) {
            // Tests how `who` begins: a missing default calls for a build or an install, a
            // variable naming no folder for a copy of the default device.
            if (who.rfind("the default device", 0) == 0)
                *error = who + (program_in_build_tree() ? ": build it (cmake --build build/default --target qz_sim_default)"
                                                        : ": the install lacks it (install again, or set QZ_SIM to a "
                                                          "device folder)");
            else
                *error = who + ". A simulated device is a folder: make one by copying the default device (cp -r " +
                         default_device_dir() + " " + dir + ")";
        }
        return false;
    }
    std::string err;
    if (!board_load(&err)) {
        if (error) *error = err + " (device " + dir + "; fix or remove its board.json)";
        return false;
    }
    return true;
}

void device_start_or_exit(const char* program) {
    std::string err;
    if (device_start(&err)) return;
    fprintf(stderr, "%s: %s\n", program, err.c_str());
    exit(1);
}

void device_reload() {
    detail::ensure_fork_handlers();
    DeviceState& d = dev();
    {
        // Nothing is loaded here: the next device_dir() or board() looks again. The lock is
        // released before the arena and trace reloads, and the old strings and documents stay for
        // callers that still refer to them.
        std::lock_guard<std::mutex> g(d.mu);
        d.dir = nullptr;
        d.board = nullptr;
        d.board_loaded = false;
        d.board_error.clear();
    }
    detail::arena_reload();
    detail::trace_reload();
}

namespace detail {

// Turns defaults with shapes into plain values: each free-form map becomes an empty object, since
// its "*" entry is a pattern and not data.
json board_clean(const json& def) {
    if (free_form(def)) return json::object();
    if (def.is_object()) {
        json r = json::object();
        for (auto it = def.begin(); it != def.end(); ++it) r[it.key()] = board_clean(it.value());
        return r;
    }
    if (def.is_array()) {
        // Later elements are completed from the first, as a user's elements would be.
        json r = json::array();
        // [{"a":1,"b":2},{"a":3}] gives a second element {"a":3,"b":2}. An element that does not
        // fit the first is cleaned by itself, which also replaces what the failed merge left in
        // `e`.
        for (size_t i = 0; i < def.size(); ++i) {
            json e;
            if (i == 0 || !board_merge(def[0], def[i], "", &e, nullptr)) e = board_clean(def[i]);
            r.push_back(std::move(e));
        }
        return r;
    }
    return def;
}

// Walks `user` along `def`, checking and completing it in place. It stops at the first mismatch
// with `user` possibly half completed, so after false the document must not be used.
bool board_fill(const json& def, json& user, const std::string& path, std::string* error) {
    switch (def.type()) {
        case json::value_t::null:  // no shape given: anything goes
            return true;
        case json::value_t::object: {
            if (!user.is_object()) return type_error(path, def, user, error);
            const bool any = free_form(def);
            if (any) user.erase("*");  // the shape shown in the default file, not an entry
            for (auto it = user.begin(); it != user.end(); ++it) {
                const std::string& k = it.key();
                const json* d = nullptr;
                if (any) {
                    d = &def["*"];
                } else {
                    auto f = def.find(k);
                    // A key that the defaults lack is refused, so a misspelt setting is reported
                    // instead of being ignored.
                    if (f == def.end()) return refuse(key_path(path, k), "unknown key", error);
                    d = &*f;
                }
                if (!board_fill(*d, it.value(), key_path(path, k), error)) return false;
            }
            // Keys the user left out take their defaults; only those are cleaned.
            if (!any)
                for (auto it = def.begin(); it != def.end(); ++it)
                    if (!user.contains(it.key())) user[it.key()] = board_clean(it.value());
            return true;
        }
        case json::value_t::array: {
            if (!user.is_array()) return type_error(path, def, user, error);
            // A user's array replaces the default one whole: one element against a default of two
            // stays one, and an empty array stays empty. Each element is completed from the first
            // default element or, when the default is empty, from the shape known for this path.
            const json* shape = def.empty() ? board_element_shape(path) : &def[0];
            if (!shape) return true;
            for (size_t i = 0; i < user.size(); ++i)
                if (!board_fill(*shape, user[i], path + "/" + std::to_string(i), error)) return false;
            return true;
        }
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
            // A float is refused even when whole, such as 3.0. The reverse is allowed: a float
            // default accepts an integer.
            if (!user.is_number_integer()) return type_error(path, def, user, error);
            return board_int_in_range(path, def, user, error);
        case json::value_t::number_float:
            if (!user.is_number()) return type_error(path, def, user, error);
            return board_number_in_range(path, user, error);
        case json::value_t::string:
            if (!user.is_string()) return type_error(path, def, user, error);
            return board_string_in_form(path, user, error);
        default:
            if (def.type() != user.type()) return type_error(path, def, user, error);
            return true;
    }
}

bool board_merge(const json& def, const json& user, const std::string& path, json* out,
                 std::string* error) {
    *out = user;
    return board_fill(def, *out, path, error);
}

}  // namespace detail

// The values are completed before board_check_whole runs, so that check can count on the defaults
// being filled in. `out` is overwritten even when the check fails.
bool board_check_into(const json& doc, json* out, std::string* error) {
    return detail::board_merge(raw_defaults(), doc, "", out, error) && detail::board_check_whole(*out, error);
}

// The same on a document of its own, checked and completed where it stands.
static bool board_check_taken(json doc, json* out, std::string* error) {
    // Works on its own document, so a large one is not copied again, and `out` changes on success
    // alone.
    if (!detail::board_fill(raw_defaults(), doc, "", error) || !detail::board_check_whole(doc, error)) return false;
    *out = std::move(doc);
    return true;
}

// Checks against the given defaults and leaves out board_check_whole. `merged` may be null and is
// written on success alone.
bool board_check_against(const json& defaults, const json& doc, json* merged, std::string* error) {
    json m;
    if (!detail::board_merge(defaults, doc, "", &m, error)) return false;
    if (merged) *merged = std::move(m);
    return true;
}

bool board_check(const json& doc, std::string* error) {
    json merged;
    return board_check_into(doc, &merged, error);
}

const json& board_defaults() { return clean_defaults(); }

bool board_load(std::string* error) {
    std::string file = device_dir() + "/board.json";
    json merged;
    std::string err;
    // Done before the lock is taken, so that readers of the board do not wait for the file.
    bool ok = load_board_file(file, &merged, &err);
    DeviceState& d = dev();
    std::lock_guard<std::mutex> g(d.mu);
    if (ok) {
        d.boards.push_back(std::move(merged));
        d.board = &d.boards.back();
    } else {
        // A board that is refused still leaves a usable document, the defaults; the reason goes to
        // the caller and into board_error.
        d.board = &clean_defaults();
        if (error) *error = err;
    }
    d.board_error = err;
    d.board_loaded = true;
    return ok;
}

const json& board() {
    DeviceState& d = dev();
    {
        // The lock ends with this block because board_load() takes it again. Two threads may both
        // find nothing loaded and both load; each document stays in `boards`, so either reference
        // remains good.
        std::lock_guard<std::mutex> g(d.mu);
        if (d.board_loaded) return *d.board;
    }
    std::string err;
    if (!board_load(&err)) fprintf(stderr, "%s\n", err.c_str());
    std::lock_guard<std::mutex> g(d.mu);
    return *d.board;
}

// ---- debug levels

QZ_RESULT debug_level_set(Module m, uint32_t level) {
    if (level > QZ_DBG_LEVEL_HANDLE_DUMP) return QZ_ERR_INVALID_PARAMETER;
    std::string file = state_path(std::string("debug/") + module_name(m));
    // Written aside and renamed, so a reader in another process never sees half a file.
    std::string tmp = file + ".tmp." + std::to_string(getpid());
    FILE* f = fopen(tmp.c_str(), "w");
    if (!f) return QZ_ERR_FAILED;
    bool ok = fprintf(f, "%u\n", level) > 0;
    // fclose comes first so that it runs even after a failed print. It also flushes the buffer, so
    // a full disk may show up here and not in fprintf.
    ok = (fclose(f) == 0) && ok;
    if (!ok || rename(tmp.c_str(), file.c_str()) != 0) {
        unlink(tmp.c_str());
        return QZ_ERR_FAILED;
    }
    return QZ_OK;
}

uint32_t debug_level_get(Module m) {
    // Built by hand because state_path() would make the folders, and a read should leave the
    // device as it is. A missing file, text that is no number or a level too high all give
    // QZ_DBG_LEVEL_ERR.
    std::string file = device_dir() + "/state/debug/" + module_name(m);
    FILE* f = fopen(file.c_str(), "r");
    if (!f) return QZ_DBG_LEVEL_ERR;
    unsigned v = 0;
    int n = fscanf(f, "%u", &v);
    fclose(f);
    if (n != 1 || v > QZ_DBG_LEVEL_HANDLE_DUMP) return QZ_DBG_LEVEL_ERR;
    return v;
}

QZ_RESULT set_debug(const Lifecycle& lc, int cmd, uint32_t value,
                    const std::function<void(bool all)>& dump) {
    if (!lc.inited()) return QZ_ERR_NOT_INITED;
    switch (cmd) {
        case QZ_DBG_CMD_SET_LEVEL:
            return debug_level_set(lc.module(), value);
        case QZ_DBG_CMD_DUMP_INFO:
            // The module's dump prints its own lines; without one, the common state.
            if (dump)
                dump(value != 0);
            else
                printf("[%s] init count %d, debug level %u\n", module_name(lc.module()), lc.count(),
                       debug_level_get(lc.module()));
            fflush(stdout);
            return QZ_OK;
        default:
            return QZ_ERR_INVALID_PARAMETER;
    }
}

// ---- time

uint64_t now_us() {
    // The monotonic clock does not jump when the date is set, but its values are no calendar time.
    // 2 s and 5,500,000 ns give 2,005,500.
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

uint64_t now_ms() { return now_us() / 1000u; }

void sleep_ms(uint32_t ms) {
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // nanosleep writes the time left back into `ts`, so a signal resumes the wait instead of
    // starting it over. 1500 ms begins as 1 s and 500,000,000 ns.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// ---- trace

namespace {

struct TraceState {
    std::mutex mu;
    bool checked = false;
    int fd = -1;
};

TraceState& tr() {
    static TraceState* p = new TraceState;
    return *p;
}

int trace_fd() {
    TraceState& t = tr();
    std::lock_guard<std::mutex> g(t.mu);
    if (!t.checked) {
        // Set before the open is tried, so a file that cannot be opened is reported once and not
        // at each traced call.
        t.checked = true;
        const char* file = getenv("QZ_SIM_TRACE");
        if (file && *file) {
            t.fd = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (t.fd < 0) fprintf(stderr, "qzsim: cannot open trace file %s: %s\n", file, strerror(errno));
        }
    }
    return t.fd;
}

}  // namespace

void detail::trace_reload() {
    TraceState& t = tr();
    std::lock_guard<std::mutex> g(t.mu);
    // The next trace_fd() reads QZ_SIM_TRACE again and opens the file anew.
    if (t.fd >= 0) close(t.fd);
    t.fd = -1;
    t.checked = false;
}

bool trace_enabled() { return trace_fd() >= 0; }

void trace(Module m, const char* function, const std::string& args, long result) {
    int fd = trace_fd();
    if (fd < 0) return;
    std::string line = fmt("%llu %s %s(", static_cast<unsigned long long>(now_ms()), module_name(m),
                           function ? function : "?");
    // Appended as it is, not passed through fmt, so a "%" in the arguments is plain text. A line
    // reads like "1234 UART name(args) = 0".
    line += args;
    line += fmt(") = %ld\n", result);
    // One write per line: with O_APPEND, lines of several processes never interleave.
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        // Any other failure drops the rest of the line silently; tracing does not change the
        // outcome of the traced call.
        if (n <= 0) break;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

std::string fmt(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    va_list ap2;
    // The first vsnprintf uses up `ap`, and a long result needs a second pass over the same
    // arguments.
    va_copy(ap2, ap);
    char small[256];
    int n = vsnprintf(small, sizeof(small), format, ap);
    va_end(ap);
    std::string out;
    if (n < 0) {
        va_end(ap2);
        return out;
    }
    // `n` leaves out the terminating zero: 255 characters fit the buffer, 256 take the second
    // pass. That pass needs one byte more for the zero, which the last resize cuts off.
    if (static_cast<size_t>(n) < sizeof(small)) {
        out.assign(small, static_cast<size_t>(n));
    } else {
        out.resize(static_cast<size_t>(n) + 1);
        vsnprintf(out.data(), out.size(), format, ap2);
        out.resize(static_cast<size_t>(n));
    }
    va_end(ap2);
    return out;
}

// Meant for the child just after a fork. New mutexes are built over the old ones without
// destroying them; the loaded board, the folder and the trace descriptor are kept as inherited.
void detail::device_after_fork() {
    // The child has one thread; a lock another thread held at fork time would never be freed.
    new (&dev().mu) std::mutex;
    new (&tr().mu) std::mutex;
}

}  // namespace qzsim

std::string qz_sim_path(std::string_view device_path) {
#ifdef QZ_REAL_DEVICE
    return std::string(device_path);
#else
    // "/a/b" and "a/b" both become root/a/b in the device folder; on a real device the path is
    // returned unchanged. No folder is made here, unlike in state_path().
    std::string p = qzsim::device_dir() + "/root";
    if (device_path.empty() || device_path.front() != '/') p += '/';
    p += device_path;
    return p;
#endif
}
