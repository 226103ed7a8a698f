// Model of the software demultiplexer: each instance reads its transport-stream file on a
// thread of its own (with pread, so a fork leaves nothing shared), reassembles the PES packets
// of its PID and calls the caller's function with each payload and its PTS, then once with the
// end of stream. The callback may block, which is how the caller holds the reading back; Close
// asks the thread to end and joins it.
#include "qz_swdmx.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "basic_module.h"
#include "es_parse.h"
#include "si_parse.h"
#include "ts.h"

namespace {

using qzsim::Module;

constexpr uint32_t kInstances = 8;
constexpr size_t kReadBlock = 64 * 1024;

struct Instance {
    int fd = -1;
    uint16_t pid = qzts::kNullPid;
    uint32_t packet = qzts::kPacket;
    uint64_t first = 0;  // offset of the first sync byte
    QZ_SWDMX_EsCallback_pfn callback = nullptr;
    QZ_HANDLE handle = QZ_INVALID_HANDLE;
    qzsim::Worker reader;
    ~Instance() {
        if (fd >= 0) ::close(fd);
    }
};

struct SwdmxModel {
    // The record has no size field: any record is accepted.
    qzmodel::BasicModule basic{Module::SWDMX, sizeof(QZ_SWDMX_InitParams_t), false};
    qzsim::ObjectTable<Instance> table{Module::SWDMX, kInstances};
};

SwdmxModel& model() {
    static auto* m = new SwdmxModel;  // immortal: readers may outlive main
    return *m;
}

// One PES packet: its payload and PTS go to the callback (a packet without payload is skipped).
void deliver(Instance& in, const uint8_t* pes, size_t len) {
    qzsim::es::Pes p;
    if (!qzsim::es::parse_pes(pes, len, &p) || p.payload_len == 0) return;
    in.callback(in.handle, const_cast<QZ_U8*>(p.payload), static_cast<QZ_U32>(p.payload_len), 0,
                p.has_pts ? p.pts : QZ_SWDMX_PTS_NONE, 0, 0);
}

thread_local Instance* t_running = nullptr;  // the instance whose reader this thread is

void run(qzsim::Worker& wk, Instance& in) {
    t_running = &in;
    qzts::PesAssembler pes;
    const auto sink = [&in](const uint8_t* d, size_t n) { deliver(in, d, n); };
    const size_t lead = in.packet == 192 ? 4 : 0;
    std::vector<uint8_t> block(kReadBlock / in.packet * in.packet);
    uint64_t at = in.first;
    while (!wk.should_stop()) {
        ssize_t n = ::pread(in.fd, block.data(), block.size(), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n < static_cast<ssize_t>(in.packet)) break;
        const size_t whole = static_cast<size_t>(n) / in.packet * in.packet;
        for (size_t i = 0; i < whole && !wk.should_stop(); i += in.packet) {
            const uint8_t* pkt = block.data() + i + lead;
            if (pkt[0] != qzts::kSync || qzts::pid(pkt) != in.pid) continue;
            pes.feed(pkt, sink);
        }
        at += whole;
    }
    if (wk.should_stop()) return;
    // The file's last packet is complete once the file ends.
    pes.flush(sink);
    in.callback(in.handle, nullptr, 0, 0, QZ_SWDMX_PTS_NONE, 0, 1);
}

#define TRACE(fn, args, r) qzsim::trace(Module::SWDMX, fn, args, r)

}  // namespace

extern "C" {

QZ_RESULT QZ_SWDMX_Init(const QZ_SWDMX_InitParams_t* pstInitParams) { return model().basic.init(__func__, pstInitParams); }

QZ_RESULT QZ_SWDMX_DeInit(void) {
    return model().basic.deinit(__func__, [] {
        for (uint32_t i = 0; i < kInstances; ++i)
            if (auto in = model().table.at(i)) in->reader.stop();
        model().table.clear();
    });
}

QZ_RESULT QZ_SWDMX_SetDebugLevel(QZ_U32 u32Level) {
    return model().basic.set_debug(__func__, QZ_DBG_CMD_SET_LEVEL, u32Level);
}

QZ_RESULT QZ_SWDMX_Open(const QZ_SWDMX_OpenParams_t* p, QZ_HANDLE* out) {
    QZ_RESULT r = QZ_OK;
    auto in = std::make_shared<Instance>();
    if (!model().basic.inited()) r = QZ_ERR_NOT_INITED;
    else if (!p || !out || !p->pszFileName || !p->pfnCallback || p->u16Pid >= qzts::kNullPid) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        std::string why;
        in->fd = qzsim::open_regular(p->pszFileName, &why);
        if (in->fd < 0) std::fprintf(stderr, "qzsim: SWDMX: %s\n", why.c_str());
        uint8_t head[kReadBlock];
        ssize_t n = in->fd >= 0 ? ::pread(in->fd, head, sizeof head, 0) : -1;
        uint32_t off = 0;
        uint8_t size = 0;
        if (n <= 0 || !qzsi::find_sync(head, static_cast<size_t>(n), &off, &size)) {
            r = QZ_ERR_FAILED;
        } else {
            // find_sync reports a 192-byte packet at its sync byte; the packet starts 4 before.
            in->packet = size;
            in->first = size == 192 && off >= 4 ? off - 4 : off;
            in->pid = p->u16Pid;
            in->callback = p->pfnCallback;
        }
    }
    if (r == QZ_OK) {
        r = QZ_ERR_BUSY;
        for (uint32_t i = 0; i < kInstances && r == QZ_ERR_BUSY; ++i) r = model().table.open(i, in, out);
    }
    if (r == QZ_OK) {
        in->handle = *out;
        Instance* raw = in.get();
        in->reader.start("SWDMX reader", [raw](qzsim::Worker& wk) { run(wk, *raw); });
    }
    TRACE(__func__, p && p->pszFileName ? qzsim::fmt("%s, pid 0x%x", p->pszFileName, p->u16Pid) : "null", r);
    return r;
}

QZ_RESULT QZ_SWDMX_Close(QZ_HANDLE h) {
    QZ_RESULT r = QZ_OK;
    std::shared_ptr<Instance> last;
    if (!model().basic.inited()) r = QZ_ERR_NOT_INITED;
    else r = model().table.close(h, &last);
    if (last) {
        last->reader.stop();
        // Closed from its own callback, the reader is still on its way out: it must outlive
        // this call, so it is kept (the file closed) rather than freed under the thread.
        if (last.get() == t_running) {
            static auto* kept = new std::vector<std::shared_ptr<Instance>>;
            static std::mutex kept_mu;
            std::lock_guard<std::mutex> g(kept_mu);
            ::close(last->fd);
            last->fd = -1;
            kept->push_back(last);
        }
    }
    TRACE(__func__, qzsim::fmt("0x%x", h), r);
    return r;
}

}  // extern "C"
