// Model of the video encoder: H.264 through the picture path's libx264 encoder. PutFrame copies the
// frame out of the physical arena into a bounded queue; the encoder's own thread encodes the
// copies and hands each stream buffer to the stream callback on the module's callback thread:
// the parameter sets before every IDR frame, then one I or P buffer per accepted frame.
#include "qz_venc.h"

#include <pthread.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "av_model.h"
#include "qzmedia/media.h"

namespace {

using qzmodel::hx;

constexpr size_t kQueueFrames = 6;

struct Input {
    std::vector<uint8_t> nv12;  // luma, then interleaved chroma
    uint16_t index = 0;
};

using Codec = qzmedia::H264Encoder;

struct Encoder {
    QZ_VENC_AttrParams_t attr{};
    QZ_U32 type = 0;
    qzmodel::Registration<QZ_VENC_EventCallback> cb;
    bool started = false;
    bool force_idr = false;
    bool reconfigure = false;  // new attributes: a new codec before the next frame
    uint64_t accepted = 0;     // frames taken since Start
    uint64_t encoded = 0, pts = 0;
    std::deque<Input> queue;
    bool busy = false;  // the thread is encoding a frame taken off the queue
    std::unique_ptr<Codec> codec;  // the encoding thread's once started
    std::vector<uint8_t> header;  // what GetHeaderInfo hands out
    std::thread thread;
    std::condition_variable cv;       // queue, stop and idle changes (with the model's lock)
};

struct State : qzmodel::AvModel<Encoder> {
    State() : AvModel(qzsim::Module::VENC, QZ_VENC_DEVICES) {}
};

State& st() {
    static State* s = new State;  // immortal: callback threads may outlive main
    return *s;
}

bool attr_ok(const QZ_VENC_AttrParams_t& a) {
    const auto& f = a.stFrame;
    return f.u32Width && f.u32Height && f.u32Width <= QZ_VENC_MAX_WIDTH && f.u32Height <= QZ_VENC_MAX_HEIGHT &&
           !(f.u32Width & 1) && !(f.u32Height & 1) && f.u32FrameRate && f.u32FrameRate <= QZ_VENC_MAX_FRAMERATE * 100 &&
           a.u32OutputBitrate && a.u32OutputBitrate <= QZ_VENC_MAX_BITRATE;
}

// A libx264 encoder for the attributes: IDR frames every GOP (every frame when I-only) and
// where asked for, the parameter sets handed out before each IDR frame.
std::unique_ptr<Codec> make_codec(const QZ_VENC_AttrParams_t& a, std::vector<uint8_t>* header) {
    qzmedia::EncoderConfig cfg;
    cfg.width = a.stFrame.u32Width;
    cfg.height = a.stFrame.u32Height;
    cfg.rate_x100 = a.stFrame.u32FrameRate;
    cfg.bitrate_kbps = a.u32OutputBitrate;
    cfg.gop = a.bIFrameOnly ? 1 : a.u16PbetweenI + 1u;
    auto k = std::make_unique<Codec>();
    if (!k->open(cfg)) return nullptr;
    *header = k->header();
    return k;
}

// The client's callback for event `flag`, on the callback thread, while the encoder runs and
// the flag is registered, once for each of `data` (stream buffers, or one null) in turn: the
// buffers of one frame arrive together or not at all, so a stop never leaves a header without
// its frame. The buffers live as long as the calls.
using Buffers = std::vector<std::shared_ptr<QZ_VENC_StreamBuffer_t>>;
void post_event(QZ_HANDLE h, QZ_U32 flag, Buffers data) {
    qzsim::post_callback(qzsim::Module::VENC, 0, [h, flag, data = std::move(data)] {
        QZ_RESULT r;
        auto e = st().lookup(h, &r);
        if (!e) return;
        QZ_VENC_EventCallback fn = nullptr;
        {
            std::lock_guard<std::mutex> g(st().mu);
            if (!e->started || !(e->cb.flags & flag)) return;
            fn = e->cb.fn;
        }
        if (fn)
            for (const auto& b : data) fn(h, flag, b.get());
    });
}

// One stream buffer holding a copy of `bytes`.
std::shared_ptr<QZ_VENC_StreamBuffer_t> stream_buffer(uint32_t type, const uint8_t* bytes, size_t n, uint16_t index) {
    struct Owned : QZ_VENC_StreamBuffer_t {
        std::vector<uint8_t> bytes;
    };
    auto b = std::make_shared<Owned>();
    b->bytes.assign(bytes, bytes + n);
    QZ_VENC_StreamBuffer_t& v = *b;
    v = QZ_VENC_StreamBuffer_t{};
    v.pVirAddr = b->bytes.data();
    v.u32Size = static_cast<QZ_U32>(n);
    v.eFrameType = type;
    v.u8BufferIndexLow = uint8_t(index);
    v.u8BufferIndexHigh = uint8_t(index >> 8);
    return b;
}

void ask_for_iframe(QZ_HANDLE h) { post_event(h, QZ_VENC_EVENT_REQUEST_IFRAME, {nullptr}); }

// One frame through the codec: the header before an IDR frame, then the frame's buffer.
void encode_one(QZ_HANDLE h, Encoder& e, Input& in) {
    bool idr = false, remake = false;
    QZ_VENC_AttrParams_t attr{};
    {
        std::lock_guard<std::mutex> g(st().mu);
        remake = e.reconfigure || !e.codec;
        e.reconfigure = false;
        attr = e.attr;
        idr = e.force_idr;
        e.force_idr = false;
    }
    if (remake) {  // made outside the model's lock: a codec takes a while to set up
        std::vector<uint8_t> hdr;
        auto k = make_codec(attr, &hdr);
        std::lock_guard<std::mutex> g(st().mu);
        if (k) {
            e.codec = std::move(k);
            e.header = hdr;
        }
        e.pts = 0;
    }
    Codec* k = e.codec.get();
    if (!k) return;
    const size_t w = k->width(), hgt = k->height();
    if (in.nv12.size() != w * hgt * 3 / 2) return;  // made before new attributes: dropped
    k->encode(in.nv12.data(), in.nv12.data() + w * hgt, idr, [&](const uint8_t* data, size_t n, bool key) {
        Buffers out;
        if (key) out.push_back(stream_buffer(E_QZ_VENC_FRAME_TYPE_HEADER, e.header.data(), e.header.size(), in.index));
        out.push_back(stream_buffer(key ? E_QZ_VENC_FRAME_TYPE_I : E_QZ_VENC_FRAME_TYPE_P, data, n, in.index));
        post_event(h, QZ_VENC_EVENT_STREAM, std::move(out));
        std::lock_guard<std::mutex> g(st().mu);
        ++e.encoded;
    });
}

void run(QZ_HANDLE h, std::shared_ptr<Encoder> e) {
    qzsim::block_console_signals();
    pthread_setname_np(pthread_self(), "venc_encode");
    std::unique_lock<std::mutex> g(st().mu);
    for (;;) {
        e->cv.wait(g, [&] { return !e->started || !e->queue.empty(); });
        if (!e->started) break;
        Input in = std::move(e->queue.front());
        e->queue.pop_front();
        e->busy = true;
        g.unlock();
        encode_one(h, *e, in);
        g.lock();
        e->busy = false;
        e->cv.notify_all();
    }
    e->busy = false;
    e->cv.notify_all();
}

// Ends the encoding thread and drops what is queued; no callback runs after it returns.
void stop_thread(Encoder& e) {
    std::thread t;
    {
        std::lock_guard<std::mutex> g(st().mu);
        e.started = false;
        e.queue.clear();
        t.swap(e.thread);
    }
    e.cv.notify_all();
    if (t.joinable()) t.join();
    qzsim::quiesce_callbacks(qzsim::Module::VENC, 0);
}

void dump(bool) {
    std::printf("[VENC] init count %d, debug level %u\n", st().lc.count(), qzsim::debug_level_get(st().module()));
    if (auto e = st().table.at(0)) {
        std::lock_guard<std::mutex> g(st().mu);
        std::printf("[VENC] encoder 0 %ux%u rate %u bit rate %u GOP %u started %d queued %zu encoded %llu\n",
                    e->attr.stFrame.u32Width, e->attr.stFrame.u32Height, e->attr.stFrame.u32FrameRate,
                    e->attr.u32OutputBitrate, e->attr.u16PbetweenI + 1u, e->started, e->queue.size(),
                    static_cast<unsigned long long>(e->encoded));
    }
}

std::string attr_text(const QZ_VENC_AttrParams_t& a) {
    return qzsim::fmt("%ux%u, %u, %u kbit/s, %u, %u", a.stFrame.u32Width, a.stFrame.u32Height, a.stFrame.u32FrameRate,
                      a.u32OutputBitrate, a.u16PbetweenI, a.bIFrameOnly);
}

}  // namespace

extern "C" {

QZ_RESULT QZ_VENC_Init(const QZ_VENC_InitParams_t* pstInitParams) {
    return st().init(__func__, pstInitParams, sizeof(QZ_VENC_InitParams_t));
}
QZ_RESULT QZ_VENC_DeInit(void) {
    return st().deinit(__func__, [] {
        if (auto e = st().table.at(0)) stop_thread(*e);
        st().table.clear();
    });
}
QZ_RESULT QZ_VENC_SetDebugLevel(QZ_U32 eDbgLevel) {
    return st().traced(__func__, qzsim::fmt("%u", eDbgLevel), qzsim::debug_level_set(st().module(), eDbgLevel));
}
QZ_RESULT QZ_VENC_DumpInfo(void) {
    return st().set_debug(__func__, QZ_DBG_CMD_DUMP_INFO, 1, dump);
}

QZ_RESULT QZ_VENC_GetCaps(QZ_VENC_Caps_t* pstCaps) {
    return st().caps(__func__, pstCaps, [](QZ_VENC_Caps_t& c) {
        c = QZ_VENC_Caps_t{QZ_VENC_MAX_WIDTH, QZ_VENC_MAX_HEIGHT, QZ_VENC_MAX_FRAMERATE, QZ_VENC_MAX_BITRATE, 0};
    });
}

QZ_RESULT QZ_VENC_Open(const QZ_VENC_OpenParams_t* p, QZ_HANDLE* phVenc) {
    auto e = std::make_shared<Encoder>();
    bool valid = p && p->eEncoderType == E_QZ_VENC_TYPE_H264 && attr_ok(p->stAttr);
    if (valid) {
        e->attr = p->stAttr;
        e->type = p->eEncoderType;
        // The codec is made now so that the parameter sets can be read before the first frame.
        e->codec = make_codec(e->attr, &e->header);
        valid = e->codec != nullptr;
    }
    return st().open(__func__, p ? attr_text(p->stAttr) : std::string("null"), valid, 0, e, phVenc);
}
QZ_RESULT QZ_VENC_Close(QZ_HANDLE hVenc) {
    return st().close(__func__, hVenc, [](const std::shared_ptr<Encoder>& e, uint32_t) { stop_thread(*e); });
}

QZ_RESULT QZ_VENC_SetAttr(QZ_HANDLE hVenc, const QZ_VENC_AttrParams_t* pstAttr) {
    return st().with(hVenc, __func__, pstAttr ? attr_text(*pstAttr) : std::string("null"), [&](Encoder& e) -> QZ_RESULT {
        if (!pstAttr || !attr_ok(*pstAttr)) return QZ_ERR_INVALID_PARAMETER;
        e.attr = *pstAttr;
        e.reconfigure = true;
        e.force_idr = true;
        return QZ_OK;
    });
}
QZ_RESULT QZ_VENC_GetAttr(QZ_HANDLE hVenc, QZ_VENC_AttrParams_t* pstAttr) {
    return st().with(hVenc, __func__, hx(hVenc), [&](Encoder& e) -> QZ_RESULT {
        if (!pstAttr) return QZ_ERR_INVALID_PARAMETER;
        *pstAttr = e.attr;
        return QZ_OK;
    });
}
QZ_RESULT QZ_VENC_GetHandle(QZ_U32 u32DevIndex, QZ_HANDLE* phVenc) {
    return st().get(__func__, qzsim::fmt("%u", u32DevIndex), u32DevIndex < QZ_VENC_DEVICES, u32DevIndex, phVenc);
}

QZ_RESULT QZ_VENC_Start(QZ_HANDLE hVenc) {
    QZ_RESULT r = QZ_OK;
    auto e = st().lookup(hVenc, &r);
    if (e) {
        std::lock_guard<std::mutex> g(st().mu);
        if (!e->started) {
            e->started = true;
            e->accepted = 0;
            e->force_idr = true;  // a stream starts with its parameter sets and an IDR frame
            e->thread = std::thread(run, hVenc, e);
        }
    }
    return st().traced(__func__, hx(hVenc), r);
}
QZ_RESULT QZ_VENC_Stop(QZ_HANDLE hVenc) {
    QZ_RESULT r = QZ_OK;
    if (auto e = st().lookup(hVenc, &r)) stop_thread(*e);
    return st().traced(__func__, hx(hVenc), r);
}

QZ_RESULT QZ_VENC_PutFrame(QZ_HANDLE hVenc, const QZ_VENC_InputFrame_t* f) {
    QZ_RESULT r = QZ_OK;
    std::string args = f ? qzsim::fmt("%s, 0x%x, 0x%x, %u, %u, %u", hx(hVenc).c_str(), f->u32LumaPhyAddr,
                                      f->u32ChromaPhyAddr, f->u32LumaSize, f->u32ChromaSize, f->u16BufferIndex)
                         : hx(hVenc) + ", null";
    auto e = st().lookup(hVenc, &r);
    if (!e) return st().traced(__func__, args, r);
    uint32_t w = 0, h = 0;
    bool started = false;
    {
        std::lock_guard<std::mutex> g(st().mu);
        w = e->attr.stFrame.u32Width;
        h = e->attr.stFrame.u32Height;
        started = e->started;
    }
    const uint8_t* luma = nullptr;
    const uint8_t* chroma = nullptr;
    if (f && f->u32LumaSize == w * h && f->u32ChromaSize == w * h / 2) {
        luma = static_cast<const uint8_t*>(qzsim::phys_range_to_virt(f->u32LumaPhyAddr, f->u32LumaSize));
        chroma = static_cast<const uint8_t*>(qzsim::phys_range_to_virt(f->u32ChromaPhyAddr, f->u32ChromaSize));
    }
    if (!luma || !chroma) {
        bool ask = false;
        {
            std::lock_guard<std::mutex> g(st().mu);
            ask = e->started && e->accepted > 0;
        }
        if (ask) ask_for_iframe(hVenc);
        return st().traced(__func__, args, QZ_ERR_INVALID_PARAMETER);
    }
    if (!started) return st().traced(__func__, args, QZ_ERR_FAILED);
    Input in;
    in.nv12.resize(size_t(w) * h * 3 / 2);
    std::memcpy(in.nv12.data(), luma, size_t(w) * h);
    std::memcpy(in.nv12.data() + size_t(w) * h, chroma, size_t(w) * h / 2);
    in.index = f->u16BufferIndex;
    {
        std::lock_guard<std::mutex> g(st().mu);
        if (!e->started) r = QZ_ERR_FAILED;
        else if (e->queue.size() >= kQueueFrames) r = QZ_ERR_BUSY;
        else {
            e->queue.push_back(std::move(in));
            ++e->accepted;
        }
    }
    if (r == QZ_OK) e->cv.notify_all();
    return st().traced(__func__, args, r);
}

QZ_RESULT QZ_VENC_RequestIFrame(QZ_HANDLE hVenc) {
    return st().with(hVenc, __func__, hx(hVenc), [&](Encoder& e) -> QZ_RESULT {
        e.force_idr = true;
        return QZ_OK;
    });
}
QZ_RESULT QZ_VENC_GetHeaderInfo(QZ_HANDLE hVenc, QZ_VENC_HeaderInfo_t* pstHeaderInfo) {
    return st().with(hVenc, __func__, hx(hVenc), [&](Encoder& e) -> QZ_RESULT {
        if (!pstHeaderInfo) return QZ_ERR_INVALID_PARAMETER;
        if (e.header.empty()) return QZ_ERR_FAILED;
        pstHeaderInfo->pHeader = e.header.data();
        pstHeaderInfo->u32Length = static_cast<QZ_U32>(e.header.size());
        return QZ_OK;
    });
}
QZ_RESULT QZ_VENC_Flush(QZ_HANDLE hVenc, QZ_U8 bDropFrame) {
    QZ_RESULT r = QZ_OK;
    if (auto e = st().lookup(hVenc, &r)) {
        std::unique_lock<std::mutex> g(st().mu);
        if (bDropFrame) e->queue.clear();
        else
            // What is queued goes through the codec first (bounded: a stuck thread cannot hang the caller).
            e->cv.wait_for(g, std::chrono::seconds(5), [&] { return !e->started || (e->queue.empty() && !e->busy); });
    }
    return st().traced(__func__, qzsim::fmt("%s, %u", hx(hVenc).c_str(), bDropFrame), r);
}

QZ_RESULT QZ_VENC_RegisterCallback(QZ_HANDLE hVenc, const QZ_VENC_CallbackParams_t* pstCb) {
    return st().register_callback(__func__, hVenc, pstCb);
}
QZ_RESULT QZ_VENC_UnRegisterCallback(QZ_HANDLE hVenc, QZ_U32 u32EventFlags) {
    return st().unregister_callback(__func__, hVenc, u32EventFlags);
}

}  // extern "C"
