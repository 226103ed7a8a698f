// The shared core of the simulated device: modules, handles, life cycle, callback threads,
// the device folder and its board description, the physical memory arena, time and trace.
// Every platform model (platform/qz, platform/kestra, platform/tee, ...) is written on this.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "qz_common.h"

// Maps a fixed device path ("/data/8185.ts") below root/ of the simulated device.
// Paths that a user types are used as typed and never passed through here.
std::string qz_sim_path(std::string_view device_path);

// A program's own entry, called by the shared main() (library qzsim_main) once its device is
// sound, and the name its start-up messages carry.
int qz_program_main(int argc, char** argv);
const char* qz_program_name(int argc, char** argv);
// The exit status on a device that device_start refuses (its message already printed); a
// program that defines none ends with 1.
int qz_program_refused(int argc, char** argv);
// The program's usage: its synopsis and what its arguments mean. The shared main() prints it
// on standard output for "-h" or "--help" (exit status 0, before the device is looked at); a
// program that refuses an argument prints it on standard error (exit status 2).
void qz_program_usage(int argc, char** argv, FILE* to);

namespace qzsim {

// ---------------------------------------------------------------- modules
// One tag per API module; the tag is the top byte of every handle the module hands out.
enum class Module : uint8_t {
    ACAP = 1, AFE, AOUT, AUDIO, CAP, CEC, CIPHER, DISPLAY, DISPOUT, DMX, DSC, EXTIN, FLASH,
    GPIO, IIC, INJECT, INJPLAY, IRRT, MHL, OS, PCMCIA, PKTMON, PM, PWM, SAR, SI, SMC, SWDMX,
    SYNC, SYS, TUNER, UART, V3D, VENC, VIDEO, VMON, WDT,
    // stand-ins for the other platform libraries
    KESTRA, TEE, RM, PROPS,
    COUNT_
};
const char* module_name(Module m);               // "DMX"
bool module_from_name(std::string_view name, Module* out);  // case-insensitive

// ---------------------------------------------------------------- device folder
// The simulated device: $QZ_SIM, else the installed default, else the build's default.
const std::string& device_dir();
std::string state_path(std::string_view rel);    // <device>/state/<rel>, parent folders created
// <device>/root/<rel> for a path the board names, resolved by its text and confined below
// root/: "" when ".." would climb out of it. Creates nothing.
std::string root_path(std::string_view rel);
// The default device: for a program of the build tree the build's, for an installed program
// the one installed beside it (<prefix>/share/qz/sim-default), whether it is there or not.
std::string default_device_dir();
// The folder of the running program (of the shared library, where the model is part of one),
// and whether it lies in the build tree that made it.
std::string program_dir();
bool program_in_build_tree();
// What every program checks before it does anything else: the device is a folder and its
// board.json is sound. False with the message to print (the program then ends non-zero).
bool device_start(std::string* error);
// The same for a program's main: on failure "<program>: <message>" on standard error and
// exit status 1.
void device_start_or_exit(const char* program);
// Re-reads QZ_SIM and board.json (tests switch devices inside one process).
void device_reload();

// ---------------------------------------------------------------- reading files
// Every reader of a file that the board or a user names opens it here. Only a regular file
// opens: a FIFO (which would hold the open or the reads for ever), a device, a folder or a
// socket is refused at once with a message naming the path. The descriptor is blocking and
// close-on-exec; -1 with *error set. *size, when given, is the file's size at the open.
int open_regular(const std::string& path, std::string* error, uint64_t* size = nullptr);
// The same as a stdio stream for reading.
FILE* fopen_regular(const std::string& path, std::string* error, uint64_t* size = nullptr);
// The whole of a regular file, read in bounded chunks; a file of more than `max_bytes` (what
// the reader's format allows) is refused naming the path and the bound, before it is read.
bool read_regular(const std::string& path, uint64_t max_bytes, std::vector<uint8_t>* out, std::string* error);
bool read_regular(const std::string& path, uint64_t max_bytes, std::string* out, std::string* error);
// A path below the device folder resolves inside it: a symbolic link (or "..") that leads out
// of it, or a link to nothing, is refused with its name. Any other path is the user's and true.
// Every open here checks it first.
bool inside_device(const std::string& path, std::string* error);
// Something is there by that name (any kind of file, a link to nothing too).
bool file_present(const std::string& path);

// ---------------------------------------------------------------- writing files
// Every writer of a file that a user or the device names opens it here, without waiting: a
// regular file opens (created 0644 when missing; `flags` adds O_TRUNC, O_APPEND or O_RDWR); a
// FIFO that a reader holds opens only for a stream written (`stream`), write only; anything
// else, a FIFO without a reader and a link to nothing are refused at once naming the path.
int open_output(const std::string& path, int flags, std::string* error, bool stream = false, unsigned mode = 0644);
// The same as a stdio stream, by fopen's mode ("wb", "ab+", "w+").
FILE* fopen_output(const std::string& path, const char* mode, std::string* error, bool stream = false);
// Takes the blocks of the first `size` bytes of the regular file open as `fd` (named `path`),
// growing it to `size` with `fill` bytes where it is shorter, so that no later write into it,
// nor a first touch of a page of a shared mapping of it, finds the disk full. Cheap where the
// blocks are taken already; where the file system cannot allocate ahead, the missing parts
// are written. False with the reason naming the path, the file's size as it was. The caller
// keeps other processes from sizing the same file meanwhile (flock).
bool allocate_file(int fd, const std::string& path, uint64_t size, uint8_t fill, std::string* error);
// flock(fd, op), taken again when a signal interrupts it; 0 or -1 with errno set.
int flock_retry(int fd, int op);
// Replaces a small whole file: written (and, `durable`, synced to the disk) under a new name
// beside it and renamed over it, so a reader finds the old content or the new one. What is
// there and not a regular file (or a link to one) is refused and left as it is.
bool replace_file(const std::string& path, const void* data, size_t n, std::string* error, unsigned mode = 0644,
                  bool durable = true);

// ---------------------------------------------------------------- board.json
// board.json merged over the built-in defaults. Every key has a default; a key of the wrong
// type, or one the defaults do not know, is refused with a message naming the key path.
// board_load returns false and fills *error; board() loads on first use and, when the file
// is bad, prints the error on stderr once and answers the defaults.
bool board_load(std::string* error);
const nlohmann::json& board();
// Checks a document against the defaults without loading it (for tests and tools).
bool board_check(const nlohmann::json& doc, std::string* error);
const nlohmann::json& board_defaults();
// A value by JSON pointer ("/tuner/lock_delay_ms"), falling back to the default.
template <class T> T board_value(const std::string& pointer) {
    return board().at(nlohmann::json::json_pointer(pointer)).get<T>();
}

// ---------------------------------------------------------------- life cycle
// Init and DeInit nest: the first Init runs `setup`, later ones count and answer QZ_OK;
// DeInit runs `teardown` when the count reaches 0; DeInit without Init is QZ_ERR_NOT_INITED.
class Lifecycle {
public:
    explicit Lifecycle(Module m);
    Lifecycle(const Lifecycle&) = delete;
    Lifecycle& operator=(const Lifecycle&) = delete;
    QZ_RESULT init(const std::function<QZ_RESULT()>& setup = {});
    QZ_RESULT deinit(const std::function<void()>& teardown = {});
    bool inited() const;
    int count() const;
    Module module() const { return module_; }
private:
    // Kept by the core like an ObjectTable's state (never freed), so that a forked child can
    // free a lock that a thread of the parent held in the middle of an Init or DeInit.
    struct State;
    Module module_;
    State* state_;
};

// Init's record check: a null record, or a record whose leading 16-bit size field is 0 (the
// debug dispatcher's all-zero block), is accepted; otherwise the size must be `expected`.
bool init_record_ok(const void* record, uint16_t expected);

// Module message level, persisted in state/ so that it outlives the process.
QZ_RESULT debug_level_set(Module m, uint32_t level);  // 0..5, else QZ_ERR_INVALID_PARAMETER
uint32_t debug_level_get(Module m);                   // 1 (ERR) until set
// The usual SetDebug: SET_LEVEL stores the level; DUMP_INFO prints "[<MOD>] ..." lines from
// `dump` (module state) on stdout. Answers QZ_ERR_NOT_INITED when the module is not inited.
QZ_RESULT set_debug(const Lifecycle& lc, int cmd, uint32_t value,
                    const std::function<void(bool all)>& dump = {});

// ---------------------------------------------------------------- handles
// A handle: [module:8][generation:12][slot:12]. Never 0, never 0xFFFFFFFF.
QZ_HANDLE make_handle(Module m, uint32_t generation, uint32_t slot);
bool handle_module(QZ_HANDLE h, Module* m);
// True when `h` is a live handle of some object table (any module). A handle that one call
// takes to name another object (an input to connect, a decoder to sync with) is checked here.
bool handle_live(QZ_HANDLE h);
// QZ_OK when `h` is a live handle of one of `modules`, else QZ_ERR_INVALID_HANDLE.
QZ_RESULT handle_check(QZ_HANDLE h, std::initializer_list<Module> modules);

// Objects of one module addressed by an index (tuner 0, DMX filter 17, ...). Each handle is
// one reference; the object lives while it has one. Thread-safe.
//   open:  the object at `index` must not be open (QZ_ERR_BUSY); makes it with `make`.
//   get:   the object at `index` must be open (QZ_ERR_FAILED otherwise); new reference.
//   dup:   new reference to the object of `h` (strong or weak: both keep it here).
//   close: drops the reference of `h`; the last one ends the object (`on_last` runs first).
//   lookup: the object of `h`, or null with QZ_ERR_INVALID_HANDLE for a stale/foreign handle.
template <class T> class ObjectTable;

class ObjectTableBase {
public:
    ObjectTableBase(Module m, uint32_t capacity);
    Module module() const { return module_; }
    uint32_t capacity() const { return capacity_; }
    struct Impl;
protected:
    Impl* impl_;
    Module module_;
    uint32_t capacity_;
    QZ_RESULT open_any(uint32_t index, std::shared_ptr<void> obj, QZ_HANDLE* out);
    QZ_RESULT get_any(uint32_t index, QZ_HANDLE* out);
    QZ_RESULT dup_any(QZ_HANDLE h, QZ_HANDLE* out);
    QZ_RESULT close_any(QZ_HANDLE h, std::shared_ptr<void>* last);
    std::shared_ptr<void> lookup_any(QZ_HANDLE h, QZ_RESULT* err, uint32_t* index) const;
    std::shared_ptr<void> at_any(uint32_t index) const;
public:
    bool is_open(uint32_t index) const;
    int refs(uint32_t index) const;
    void clear();  // DeInit: forget everything
};

template <class T> class ObjectTable : public ObjectTableBase {
public:
    using ObjectTableBase::ObjectTableBase;
    QZ_RESULT open(uint32_t index, std::shared_ptr<T> obj, QZ_HANDLE* out) {
        return open_any(index, std::move(obj), out);
    }
    QZ_RESULT get(uint32_t index, QZ_HANDLE* out) { return get_any(index, out); }
    QZ_RESULT dup(QZ_HANDLE h, QZ_HANDLE* out) { return dup_any(h, out); }
    // `last` receives the object when this close ended it (so the model can stop it
    // outside the table's lock).
    QZ_RESULT close(QZ_HANDLE h, std::shared_ptr<T>* last = nullptr) {
        std::shared_ptr<void> l;
        QZ_RESULT r = close_any(h, &l);
        if (last) *last = std::static_pointer_cast<T>(l);
        return r;
    }
    std::shared_ptr<T> lookup(QZ_HANDLE h, QZ_RESULT* err = nullptr, uint32_t* index = nullptr) const {
        return std::static_pointer_cast<T>(lookup_any(h, err, index));
    }
    std::shared_ptr<T> at(uint32_t index) const { return std::static_pointer_cast<T>(at_any(index)); }
};

// ---------------------------------------------------------------- callback threads
// One callback thread per module (started lazily, in whichever process first posts).
// Callbacks of one module run one at a time, in order, never on the caller's thread, with no
// model lock held. `key` names the object (for example the handle's slot) for quiesce().
void post_callback(Module m, uint64_t key, std::function<void()> fn);
// Drops queued callbacks of `key` and waits until none is running. Called from the module's
// own callback thread it does not wait for itself (a callback may Stop/Close its object).
void quiesce_callbacks(Module m, uint64_t key);
bool on_callback_thread(Module m);

// A worker thread of the model (a stream pump, a timeline): SIGINT and SIGQUIT blocked,
// named, stopped by stop() (which joins unless called from the worker itself).
class Worker {
public:
    Worker();
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    // `body` runs until should_stop(); it should wait with wait_for() so stop() wakes it.
    void start(const std::string& name, std::function<void(Worker&)> body);
    void stop();
    bool running() const;
    bool should_stop() const;
    // Sleeps up to `ms`, or until wake(); returns false when stopped meanwhile.
    bool wait_for(uint32_t ms);
    // Sleeps until wake() or stop(), without a timeout: for a body with nothing to do until
    // a call gives it work. Returns false when stopped.
    bool wait();
    // Ends the body's current or next wait (a wake-up before the wait is not lost).
    void wake();
private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Blocks SIGINT and SIGQUIT in the calling thread (every model thread calls this first).
void block_console_signals();

// Registers a handler run in the child after fork(): models reset their locks and forget the
// threads that do not exist there. Handlers run in registration order.
void on_fork_child(std::function<void()> fn);

// ---------------------------------------------------------------- time
uint64_t now_ms();   // monotonic
uint64_t now_us();
void sleep_ms(uint32_t ms);  // retries on EINTR

// ---------------------------------------------------------------- trace
// With QZ_SIM_TRACE=FILE, one line per API call, appended with one write:
//   "<ms> <MODULE> <Function>(<args>) = <result>\n"   (ms: monotonic, from now_ms())
bool trace_enabled();
void trace(Module m, const char* function, const std::string& args, long result);
// printf-style argument formatting for trace().
std::string fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---------------------------------------------------------------- physical memory arena
// The board's memory map (board.json "memory": [{"name","phy","size"}]) backed by
// state/phys.mem, a file mapped shared, so that several processes see the same bytes.
struct MemArea {
    std::string name;
    QZ_PHY phy = 0;
    uint32_t size = 0;
};
bool mem_area(std::string_view name, MemArea* out);
void* phys_to_virt(QZ_PHY phy);           // null outside every area
// [phy, phy + len) whole inside one area (len 0: the first byte only), else null.
void* phys_range_to_virt(QZ_PHY phy, uint64_t len);
bool virt_to_phys(const void* p, QZ_PHY* out);
// Memory of this process that devices must reach by physical address (a graphics surface):
// [p, p + len) gets a physical range of its own, outside the board's areas, until unmapped.
// Mapping the same `p` again updates its length and keeps its address. 0 when no room is left.
QZ_PHY host_range_map(void* p, uint64_t len);
void host_range_unmap(void* p);  // waits for a device that is in the range (with_phys_range)
// The memory behind every host range is about to go (the process is ending): all are unmapped,
// once no device is in one, and none is given from then on.
void host_ranges_close();
// A device's access to [phy, phy + len): `fn` gets its memory, and while `fn` runs a host range
// holding it is not unmapped. False, without calling `fn`, when the range is not mapped whole.
bool with_phys_range(QZ_PHY phy, uint64_t len, const std::function<void(void*)>& fn);

// Hardware semaphores: process-shared robust mutexes in the arena's header, ids 0..63.
// Timed lock answers QZ_OK or QZ_ERR_TIMEOUT; a holder that died leaves the lock usable.
QZ_RESULT hwsem_lock(uint32_t id, uint32_t timeout_ms);
QZ_RESULT hwsem_unlock(uint32_t id);

}  // namespace qzsim
