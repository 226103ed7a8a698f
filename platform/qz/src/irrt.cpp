// Model of the IR receiver and transmitter: keys come from the board's timeline or from lines
// written into a FIFO in the state folder; sent keys are appended to a file there.
#include "qz_irrt.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "basic_module.h"
#include "timeline.h"

namespace {

using qzsim::Module;

// Serves a single receiver object through handles, with one shared model behind all the calls.
// Init loads the key timeline and opens the FIFO, and a receive then loops over both until a key,
// an exit request or the deadline ends it. ReceiveExit reaches a waiting receive through an atomic
// counter, not through the lock. Sent keys go straight to their file and never come back as
// received ones.
struct Receiver {};

// mu guards the key list, its cursor, the start time, the FIFO descriptor and the pending bytes,
// which receiving threads share.
struct IrModel {
    qzmodel::BasicModule basic{Module::IRRT, 0, false};
    qzsim::ObjectTable<Receiver> table{Module::IRRT, 1};
    std::mutex mu;
    qzmodel::Timeline<uint32_t> keys;
    size_t next_key = 0;
    uint64_t start_ms = 0;
    int fifo = -1;
    std::string pending;  // FIFO bytes not yet ended by a line end
    // Counts exit requests; a receive compares it with the value it saw on entry, so it needs no
    // reset.
    std::atomic<uint32_t> exit_gen{0};
    uint8_t flag = 0;
};

IrModel& ir() {
    static auto* m = new IrModel;  // immortal, as every model
    return *m;
}

QZ_RESULT traced(const char* fn, const std::string& args, QZ_RESULT r) {
    if (qzsim::trace_enabled()) qzsim::trace(Module::IRRT, fn, args, r);
    return r;
}

// Runs inside Init. Timeline times count from start_ms, so a key listed at 500 falls due 500 ms
// after this call.
void setup() {
    IrModel& m = ir();
    std::lock_guard<std::mutex> g(m.mu);
    m.keys.clear();
    qzmodel::timeline_load(m.keys, qzsim::board().at("ir").at("keys"),
                           [](const nlohmann::json& e) { return e.at("key").get<uint32_t>(); });
    m.next_key = 0;
    m.start_ms = qzsim::now_ms();
    m.pending.clear();
    std::string path = qzsim::state_path("ir0.fifo");
    struct stat st{};
    // An existing FIFO is kept, while anything else under that name is replaced, since only a FIFO
    // gives the reads below their meaning.
    if (stat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) {
        unlink(path.c_str());
        mkfifo(path.c_str(), 0600);
    }
    // Read and write, so the FIFO never reads as ended between writers.
    m.fifo = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

void teardown() {
    IrModel& m = ir();
    std::lock_guard<std::mutex> g(m.mu);
    if (m.fifo >= 0) close(m.fifo);
    // With -1 here, reading is skipped and the poll in a receive becomes a plain sleep.
    m.fifo = -1;
    ir().table.clear();
}

// A whole line of the FIFO as a key, when one is there.
bool fifo_key_locked(IrModel& m, uint32_t* key) {
    // The caller holds m.mu. Reading comes first and parsing second, so a line that arrives in
    // pieces is joined in pending, and further lines wait there for later calls.
    char buf[256];
    ssize_t n;
    while (m.fifo >= 0 && (n = read(m.fifo, buf, sizeof buf)) > 0) {
        m.pending.append(buf, static_cast<size_t>(n));
        if (m.pending.size() > 4096) m.pending.erase(0, m.pending.size() - 4096);  // no line end: keep the tail
    }
    size_t eol;
    while ((eol = m.pending.find('\n')) != std::string::npos) {
        std::string line = m.pending.substr(0, eol);
        m.pending.erase(0, eol + 1);
        char* end = nullptr;
        // Base 0 lets the prefix choose: "0x1a", "26" and "032" all give 26. A line that doesn't
        // start with a number is dropped and the next one is tried.
        unsigned long v = std::strtoul(line.c_str(), &end, 0);
        if (end != line.c_str()) {
            *key = static_cast<uint32_t>(v);
            return true;
        }
    }
    return false;
}

}  // namespace

QZ_RESULT QZ_IRRT_Init(QZ_U8 u8Flag) {
    QZ_RESULT r = ir().basic.init(__func__, nullptr, [] {
        setup();
        return QZ_OK;
    });
    if (r == QZ_OK) ir().flag = u8Flag;
    return r;
}

QZ_RESULT QZ_IRRT_DeInit(QZ_VOID) { return ir().basic.deinit(__func__, teardown); }

QZ_RESULT QZ_IRRT_Open(QZ_HANDLE* out) {
    QZ_RESULT r = !ir().basic.inited() ? QZ_ERR_NOT_INITED : !out ? QZ_ERR_INVALID_PARAMETER : QZ_OK;
    if (r == QZ_OK) {
        r = ir().table.open(0, std::make_shared<Receiver>(), out);
        // The receiver already exists, so this open takes another handle to it instead of failing.
        if (r == QZ_ERR_BUSY) r = ir().table.get(0, out);  // one receiver, a handle per open
    }
    return traced(__func__, "", r);
}

QZ_RESULT QZ_IRRT_GetHandle(QZ_U32 index, QZ_HANDLE* out) {
    QZ_RESULT r = !ir().basic.inited() ? QZ_ERR_NOT_INITED
                  : !out || index != 0 ? QZ_ERR_INVALID_PARAMETER
                                       : ir().table.get(0, out);
    return traced(__func__, qzsim::fmt("%u", index), r);
}

QZ_RESULT QZ_IRRT_DupHandle(QZ_HANDLE h, QZ_BOOL strong, QZ_HANDLE* out) {
    QZ_RESULT r = !ir().basic.inited() ? QZ_ERR_NOT_INITED : !out ? QZ_ERR_INVALID_PARAMETER : ir().table.dup(h, out);
    return traced(__func__, qzsim::fmt("0x%x, %u", h, strong), r);
}

QZ_RESULT QZ_IRRT_Close(QZ_HANDLE h) {
    QZ_RESULT r = ir().basic.inited() ? ir().table.close(h) : QZ_ERR_NOT_INITED;
    return traced(__func__, qzsim::fmt("0x%x", h), r);
}

QZ_RESULT QZ_IRRT_ReceiveRequire(QZ_HANDLE h, QZ_U32* key, QZ_U32 timeout_ms) {
    QZ_RESULT r = QZ_OK;
    IrModel& m = ir();
    if (!m.basic.inited()) r = QZ_ERR_NOT_INITED;
    else if (!key) r = QZ_ERR_INVALID_PARAMETER;
    else m.table.lookup(h, &r);
    if (r == QZ_OK) {
        // Taken before the loop, so only exits requested from here on end this call; an earlier
        // one has no effect on it.
        const uint32_t gen = m.exit_gen.load();
        const uint64_t end = qzsim::now_ms() + timeout_ms;
        r = QZ_ERR_TIMEOUT;
        while (true) {
            int fd;
            {
                std::lock_guard<std::mutex> g(m.mu);
                uint64_t t = qzsim::now_ms() - m.start_ms;
                // Timeline keys come before FIFO keys, one for each call. Keys due at 100 and 200
                // with a first call at 500 are both still delivered, by two calls in a row.
                if (m.next_key < m.keys.size() && m.keys[m.next_key].first <= t) {
                    *key = m.keys[m.next_key++].second;
                    r = QZ_OK;
                    break;
                }
                if (fifo_key_locked(m, key)) {
                    r = QZ_OK;
                    break;
                }
                // Copied out so that the poll below runs without mu and doesn't hold up other
                // receivers.
                fd = m.fifo;
            }
            // Checked after both key sources, so a key that is ready wins over an exit request.
            if (m.exit_gen.load() != gen) {
                r = QZ_ERR_FAILED;
                break;
            }
            uint64_t now = qzsim::now_ms();
            // Tested only after one full look for keys, so a timeout of 0 still returns a key that
            // is ready.
            if (now >= end) break;
            pollfd p{fd, POLLIN, 0};
            // Neither a timeline key nor an exit request wakes poll, so each sleep is capped at 20
            // ms: with 50 ms left it sleeps at most 20, 20 and 10.
            poll(&p, fd >= 0 ? 1 : 0, static_cast<int>(std::min<uint64_t>(end - now, 20)));
        }
    }
    return traced(__func__, qzsim::fmt("0x%x, %u ms", h, timeout_ms), r);
}

QZ_RESULT QZ_IRRT_ReceiveExit(QZ_HANDLE h) {
    QZ_RESULT r = QZ_OK;
    if (!ir().basic.inited()) r = QZ_ERR_NOT_INITED;
    else if (ir().table.lookup(h, &r)) ir().exit_gen++;
    return traced(__func__, qzsim::fmt("0x%x", h), r);
}

QZ_RESULT QZ_IRRT_TransmitRequire(QZ_HANDLE h, QZ_U32 key) {
    QZ_RESULT r = QZ_OK;
    if (!ir().basic.inited()) r = QZ_ERR_NOT_INITED;
    else if (ir().table.lookup(h, &r)) {
        std::string err;
        FILE* out = qzsim::fopen_output(qzsim::state_path("ir0.sent"), "a", &err);
        bool ok = out && std::fprintf(out, "0x%x\n", key) > 0;
        // Buffered text may reach the file only at fclose, so its result counts too. It stands
        // left of && so that the file is closed even when the print failed.
        if (out) ok = std::fclose(out) == 0 && ok;
        if (!out) std::fprintf(stderr, "qzsim: %s\n", err.c_str());
        if (!ok) r = QZ_ERR_FAILED;
    }
    return traced(__func__, qzsim::fmt("0x%x, 0x%x", h, key), r);
}

QZ_RESULT QZ_IRRT_DumpInfo(QZ_BOOL bAll) { return ir().basic.set_debug(__func__, QZ_DBG_CMD_DUMP_INFO, bAll); }

QZ_RESULT QZ_IRRT_SetDebugLevel(QZ_U32 level) { return ir().basic.set_debug(__func__, QZ_DBG_CMD_SET_LEVEL, level); }
