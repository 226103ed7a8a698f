// Model of the service-information parser: parser instances behind handles, each a
// qzsi::Parser (si_parse.h) over the bytes its caller hands it.
#include "qz_si.h"

#include <memory>
#include <mutex>

#include "basic_module.h"
#include "si_parse.h"

namespace {

using qzsim::Module;

// One mutex serves every parser, so calls on different handles also wait for each other.
struct SiModel {
    qzmodel::BasicModule basic{Module::SI, sizeof(QZ_SI_InitParams_t)};
    std::mutex mu;
    qzsim::ObjectTable<qzsi::Parser> parsers{Module::SI, 32};
};

SiModel& si() {
    static auto* m = new SiModel;  // immortal, as every model
    return *m;
}

// The arguments are expanded inside the test, so text built in the macro call costs nothing while
// tracing is off. The do/while makes it a single statement.
#define TRACE(fn, args, r) \
    do { if (qzsim::trace_enabled()) qzsim::trace(Module::SI, fn, args, r); } while (0)

// The common path of calls on a handle: check init, find the parser, run `f` on it under the lock
// and trace the result. When the lookup fails, its error is returned and `f` does not run.
template <class F>
QZ_RESULT on_parser(const char* fn, QZ_HANDLE h, const std::string& args, F&& f) {
    QZ_RESULT r = QZ_OK;
    if (!si().basic.inited()) {
        r = QZ_ERR_NOT_INITED;
    } else if (auto p = si().parsers.lookup(h, &r)) {
        std::lock_guard<std::mutex> g(si().mu);
        r = f(*p);
    }
    TRACE(fn, qzsim::fmt("0x%x", h) + args, r);
    return r;
}

}  // namespace

extern "C" {

QZ_RESULT QZ_SI_Init(const QZ_SI_InitParams_t* pstInitParams) { return si().basic.init(__func__, pstInitParams); }

QZ_RESULT QZ_SI_DeInit(void) {
    // Drops the parsers with all they have collected; a new Open starts from an empty one.
    return si().basic.deinit(__func__, [] { si().parsers.clear(); });
}

QZ_RESULT QZ_SI_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) { return si().basic.set_debug(__func__, eCmd, u32Value); }

QZ_RESULT QZ_SI_Open(const QZ_SI_OpenParams_t* p, QZ_HANDLE* out) {
    QZ_RESULT r = QZ_OK;
    if (!si().basic.inited()) r = QZ_ERR_NOT_INITED;
    else if (!p || !out || (p->u16SizeofStructure != 0 && p->u16SizeofStructure != sizeof *p)) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        // Held over both the search and the open, so two threads cannot choose the same free slot.
        std::lock_guard<std::mutex> g(si().mu);
        uint32_t i = 0;
        while (i < si().parsers.capacity() && si().parsers.is_open(i)) ++i;
        // The lowest free slot is used. With all 32 open the search runs to the capacity and the
        // caller gets QZ_ERR_BUSY.
        r = i < si().parsers.capacity() ? si().parsers.open(i, std::make_shared<qzsi::Parser>(), out) : QZ_ERR_BUSY;
    }
    TRACE(__func__, p ? qzsim::fmt("source 0x%x", p->eSrcInput) : "null", r);
    return r;
}

QZ_RESULT QZ_SI_Close(QZ_HANDLE h) {
    QZ_RESULT r = si().basic.inited() ? si().parsers.close(h) : QZ_ERR_NOT_INITED;
    TRACE(__func__, qzsim::fmt("0x%x", h), r);
    return r;
}

QZ_RESULT QZ_SI_DupHandle(QZ_HANDLE h, QZ_BOOL strong, QZ_HANDLE* out) {
    QZ_RESULT r = !si().basic.inited() ? QZ_ERR_NOT_INITED : !out ? QZ_ERR_INVALID_PARAMETER : si().parsers.dup(h, out);
    TRACE(__func__, qzsim::fmt("0x%x, %u", h, strong), r);
    return r;
}

// Needs Init but no handle, and keeps nothing. Empty data passes the parameter check and then
// fails with QZ_ERR_FAILED, as no packet can be found in it.
QZ_RESULT QZ_SI_CheckTsSync(const QZ_SI_ParseData_t* d, QZ_SI_TsSyncInfo_t* out) {
    QZ_RESULT r = QZ_OK;
    if (!si().basic.inited()) r = QZ_ERR_NOT_INITED;
    else if (!d || !out || (!d->pu8Data && d->u32DataLen)) r = QZ_ERR_INVALID_PARAMETER;
    else if (!qzsi::find_sync(d->pu8Data, d->u32DataLen, &out->u32FirstSyncOffset, &out->u8PacketSize)) r = QZ_ERR_FAILED;
    TRACE(__func__, d ? qzsim::fmt("%u bytes", d->u32DataLen) : "null", r);
    return r;
}

QZ_RESULT QZ_SI_ResyncTs(QZ_HANDLE h, const QZ_SI_ResyncTs_t* p) {
    if (!p) return QZ_ERR_INVALID_PARAMETER;
    uint8_t size = p->u8PacketSize;
    return on_parser(__func__, h, qzsim::fmt(", size %u", size), [size](qzsi::Parser& parser) {
        // The sizes find_sync knows. A 0 must not get through, since the parser takes it to mean
        // that the size is still unknown.
        if (size != 188 && size != 192 && size != 204) return QZ_ERR_INVALID_PARAMETER;
        parser.resync(size);
        return QZ_OK;
    });
}

QZ_RESULT QZ_SI_ResetParser(QZ_HANDLE h) {
    return on_parser(__func__, h, "", [](qzsi::Parser& parser) {
        parser.reset();
        return QZ_OK;
    });
}

// A null pointer is allowed with length 0. Such a call adds nothing but still reports whether the
// tables are complete.
QZ_RESULT QZ_SI_Parse(QZ_HANDLE h, const QZ_SI_ParseData_t* d) {
    if (!d || (!d->pu8Data && d->u32DataLen)) return QZ_ERR_INVALID_PARAMETER;
    const QZ_U8* data = d->pu8Data;
    QZ_U32 len = d->u32DataLen;
    return on_parser(__func__, h, qzsim::fmt(", %u bytes", len), [data, len](qzsi::Parser& parser) {
        // QZ_SI_MORE_DATA is not a failure: the bytes were taken, and the caller should go on with
        // those that follow.
        return parser.feed(data, len) ? QZ_OK : QZ_SI_MORE_DATA;
    });
}

// Copies what is known so far under the lock; it may be called before parsing is complete, so
// check the bParsed flags.
QZ_RESULT QZ_SI_GetStreamInfo(QZ_HANDLE h, QZ_SI_StreamInfo_t* out) {
    if (!out) return QZ_ERR_INVALID_PARAMETER;
    return on_parser(__func__, h, "", [out](qzsi::Parser& parser) {
        *out = parser.info();
        return QZ_OK;
    });
}

// A plain table lookup that needs neither Init nor a handle. An unknown type is still QZ_OK, with
// codec 0.
QZ_RESULT QZ_SI_VideoStreamType2CodecType(const QZ_SI_StreamType_t* t, QZ_U32* codec) {
    if (!t || !codec) return QZ_ERR_INVALID_PARAMETER;
    *codec = qzsi::video_codec(t->u8StreamType, t->bHDMV != 0);
    return QZ_OK;
}

QZ_RESULT QZ_SI_AudioStreamType2CodecType(const QZ_SI_StreamType_t* t, QZ_U32* codec) {
    if (!t || !codec) return QZ_ERR_INVALID_PARAMETER;
    *codec = qzsi::audio_codec(t->u8StreamType, t->bHDMV != 0);
    return QZ_OK;
}

}  // extern "C"
