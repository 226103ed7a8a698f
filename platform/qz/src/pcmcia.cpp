// Model of the common-interface slot and the module in it: attribute memory holding the CIS,
// the configuration register that switches to I/O mode, the buffer-size negotiation, and a
// module that answers the link, transport and session layers of a DVB CI exchange (transport
// connection, resource-manager session, profile enquiry). The card comes and goes as the
// board's "ci"/"slots"/0 says: "present" is a timeline of {"at_ms", "present"} steps from Init
// (played again every "repeat_ms" when that is not 0); a card that leaves is reset, and an open
// handle with its interrupt enabled hears of both moves on the module's callback thread.
// "resources" lists the ids the module's profile_reply names.
#include "qz_pcmcia.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "basic_module.h"
#include "timeline.h"

namespace {

using qzsim::Module;
using Bytes = std::vector<uint8_t>;
constexpr uint64_t kCisMax = 256;

constexpr uint8_t kDA = 0x80, kFR = 0x40;
constexpr uint8_t kCmdRS = 0x08;

// The default card: DEVICE_OA, VERS_1 5.0, CONFIG with the DVB CI interface sub-tuple,
// one CFTABLE_ENTRY naming host and module, END.
Bytes default_cis() {
    Bytes c = {0x1D, 0x04, 0x00, 0xDB, 0x08, 0xFF,
               0x15, 0x0A, 0x05, 0x00, 'Q', 'Z', 0x00, 'C', 'A', 'M', 0x00, 0xFF,
               0x1A, 0x15, 0x01, 0x0F, 0x00, 0x02, 0x03, 0xC0, 0x0E, 0x41, 0x02};
    for (char ch : std::string("DVB_CI_V1.00")) c.push_back(static_cast<uint8_t>(ch));
    Bytes entry = {0x4F, 0x04, 0x00, 0xC0, 0x09};
    for (char ch : std::string("DVB_HOST")) entry.push_back(static_cast<uint8_t>(ch));
    entry.push_back(0);
    entry.push_back(0xC1);
    entry.push_back(0x0E);
    for (char ch : std::string("DVB_CI_MODULE")) entry.push_back(static_cast<uint8_t>(ch));
    entry.push_back(0);
    c.push_back(0x1B);
    c.push_back(static_cast<uint8_t>(entry.size()));
    c.insert(c.end(), entry.begin(), entry.end());
    c.push_back(0xFF);
    return c;
}

// An open slot: its callback and interrupt enable.
struct Slot {
    QZ_PCMCIA_Callback_t cb = nullptr;
    QZ_U32 param = 0;
    QZ_HANDLE cb_handle = QZ_INVALID_HANDLE;
    bool irq = false;
};

struct CiModel {
    qzmodel::BasicModule basic{Module::PCMCIA, 1, false};
    qzsim::ObjectTable<Slot> slots{Module::PCMCIA, 2};
    std::mutex mu;
    Bytes cis;
    bool loaded = false;
    bool present_default = true;
    uint64_t repeat_ms = 0;
    qzmodel::Timeline<bool> present_tl;
    uint64_t up_ms = 0;
    bool seen_present = true;  // the presence the model last acted on
    bool told_present = true;  // the presence the callbacks last heard of
    std::vector<uint32_t> resources{0x00010041};
    qzsim::Worker watch;
    uint32_t buffer_size = 1024;
    uint64_t reply_delay_ms = 0;
    uint32_t config_base = 0x200;
    uint8_t config_value = 0;
    bool io_mode = false;
    uint16_t link_size = 0;  // written by the host; 0 before
    std::deque<Bytes> replies;  // link-layer packets waiting for the host
    uint64_t reply_at = 0;
    bool tc_open = false;
    bool session_request = false;  // the module wants a resource-manager session
    bool profile_reply = false;    // a profile_reply waits behind T_RCV
};

CiModel& ci() {
    static auto* m = new CiModel;  // immortal, as every model
    return *m;
}

QZ_RESULT traced(const char* fn, const std::string& args, QZ_RESULT r) {
    if (qzsim::trace_enabled()) qzsim::trace(Module::PCMCIA, fn, args, r);
    return r;
}

void load_locked(CiModel& m) {
    const auto& slot = qzsim::board().at("ci").at("slots");
    const nlohmann::json s = slot.empty() ? nlohmann::json::object() : slot.at(0);
    m.present_tl.clear();
    m.repeat_ms = s.value("repeat_ms", 0u);
    // Without a timeline the card is in; with one, out until its first step.
    m.present_default = !s.contains("present");
    if (!m.present_default)
        qzmodel::timeline_load(m.present_tl, s.at("present"),
                               [](const nlohmann::json& e) { return e.value("present", true); });
    m.resources.clear();
    for (const auto& id : s.value("resources", nlohmann::json::array({0x00010041})))
        if (id.is_number_unsigned()) m.resources.push_back(id.get<uint32_t>());
    m.buffer_size = s.value("buffer_size", 1024u);
    m.reply_delay_ms = s.value("reply_delay_ms", 0u);
    std::string file = s.value("cis", "");
    m.cis.clear();
    if (!file.empty()) {
        std::string why;
        // A card's attribute memory holds its CIS in at most 256 bytes; a module whose file
        // cannot be taken has none.
        if (!qzsim::read_regular(qzsim::root_path(file), kCisMax, &m.cis, &why)) {
            std::fprintf(stderr, "qzsim: PCMCIA: the module's CIS is empty: %s\n", why.c_str());
            m.cis.clear();
        }
    } else {
        m.cis = default_cis();
    }
    QZ_PCMCIA_Info_t info{};
    QZ_PCMCIA_ParseCis(m.cis.data(), static_cast<QZ_U16>(std::min<size_t>(m.cis.size(), 0xFFFF)), &info);
    m.config_base = info.ConfigOffset;
    m.config_value = info.Config;
    m.loaded = true;
}

bool present_locked(const CiModel& m) {
    return qzmodel::timeline_at(m.present_tl, m.repeat_ms, qzsim::now_ms() - m.up_ms, m.present_default);
}

void reset_card_locked(CiModel& m) {
    m.io_mode = false;
    m.link_size = 0;
    m.replies.clear();
    m.tc_open = false;
    m.session_request = false;
    m.profile_reply = false;
}

// An ASN.1 length field (EN 50221 length_field).
void put_len(Bytes& b, size_t n) {
    if (n < 0x80) {
        b.push_back(static_cast<uint8_t>(n));
    } else if (n < 0x100) {
        b.insert(b.end(), {0x81, static_cast<uint8_t>(n)});
    } else {
        b.insert(b.end(), {0x82, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    }
}

// A TPDU: tag, length field, t_c_id, body.
Bytes tpdu(uint8_t tag, uint8_t tcid, const Bytes& body) {
    Bytes t{tag};
    put_len(t, body.size() + 1);
    t.push_back(tcid);
    t.insert(t.end(), body.begin(), body.end());
    return t;
}

// The profile_reply APDU of session 1, naming the card's resources.
Bytes profile_reply(const CiModel& m) {
    Bytes apdu{0x90, 0x02, 0x00, 0x01, 0x9F, 0x80, 0x11};
    put_len(apdu, m.resources.size() * 4);
    for (uint32_t id : m.resources)
        apdu.insert(apdu.end(), {static_cast<uint8_t>(id >> 24), static_cast<uint8_t>(id >> 16),
                                 static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)});
    return apdu;
}

// The module's response TPDU to one from the host (t_c_id, more/last, TPDU...), with the
// status TPDU every response ends with; empty when the module does not answer.
Bytes answer_locked(CiModel& m, const uint8_t* p, size_t n) {
    if (n < 5) return {};
    const uint8_t tcid = p[0];
    const uint8_t tag = p[2];
    auto sb = [&](Bytes r) {
        const bool da = m.session_request || m.profile_reply;
        r.insert(r.end(), {0x80, 0x02, tcid, static_cast<uint8_t>(da ? 0x80 : 0x00)});
        return r;
    };
    switch (tag) {
        case 0x82:  // Create_T_C: the reply, then the resource manager asks for a session
            m.tc_open = true;
            m.session_request = true;
            return sb({0x83, 0x01, tcid});
        case 0x81:  // T_RCV: what the module holds
            if (m.session_request) {
                m.session_request = false;
                return sb(tpdu(0xA0, tcid, {0x91, 0x04, 0x00, 0x01, 0x00, 0x41}));
            }
            if (m.profile_reply) {
                m.profile_reply = false;
                return sb(tpdu(0xA0, tcid, profile_reply(m)));
            }
            return sb({});
        case 0xA0: {  // T_Data_Last: a poll or an SPDU
            if (!m.tc_open) return {};
            const uint8_t len = p[3];
            if (len > 1 && n >= 6) {
                const uint8_t spdu = p[5];
                if (spdu == 0x90 && n >= 13 && p[9] == 0x9F && p[10] == 0x80 && p[11] == 0x10) m.profile_reply = true;
            }
            return sb({});
        }
        default:
            return {};
    }
}

// The link layer: packets of at most the written buffer size, t_c_id and more/last first.
void queue_answer_locked(CiModel& m, uint8_t tcid, const Bytes& r) {
    const size_t room = m.link_size > 2 ? m.link_size - 2u : 1u;
    for (size_t at = 0; at < r.size(); at += room) {
        const size_t k = std::min(room, r.size() - at);
        Bytes pkt{tcid, static_cast<uint8_t>(at + k < r.size() ? 0x80 : 0x00)};
        pkt.insert(pkt.end(), r.begin() + static_cast<long>(at), r.begin() + static_cast<long>(at + k));
        m.replies.push_back(std::move(pkt));
    }
}

// The status register as the host reads it: DA while a reply is ready, FR when nothing waits;
// never both while a reply waits.
uint8_t status_locked(const CiModel& m) {
    if (!m.replies.empty()) return qzsim::now_ms() >= m.reply_at ? kDA : 0;
    return m.link_size ? kFR : 0;
}

// Follows the card's timeline: a card that left is reset. True when it is in the slot.
bool follow_card_locked(CiModel& m) {
    if (!m.loaded) load_locked(m);
    const bool now = present_locked(m);
    if (now != m.seen_present) {
        m.seen_present = now;
        reset_card_locked(m);
    }
    return now;
}

// Looks at the card whenever its timeline can change it and tells the open slots with their
// interrupt on; sleeps while nothing can change.
void watch_card(qzsim::Worker& w) {
    CiModel& m = ci();
    uint64_t next = 0;  // ms until the card may come or go
    while (next == UINT64_MAX ? w.wait() : w.wait_for(static_cast<uint32_t>(std::min<uint64_t>(next, 60000)))) {
        bool now;
        {
            std::lock_guard<std::mutex> g(m.mu);
            now = follow_card_locked(m);
            next = qzmodel::timeline_next(m.present_tl, m.repeat_ms, qzsim::now_ms() - m.up_ms);
            if (now == m.told_present) continue;
            m.told_present = now;
        }
        for (uint32_t n = 0; n < 2; ++n) {
            std::shared_ptr<Slot> s = m.slots.at(n);
            if (!s) continue;
            QZ_PCMCIA_Callback_t cb;
            QZ_U32 param;
            QZ_HANDLE h;
            {
                std::lock_guard<std::mutex> g(m.mu);
                if (!s->irq || !s->cb) continue;
                cb = s->cb;
                param = s->param;
                h = s->cb_handle;
            }
            QZ_PCMCIA_Event_t ev{};
            ev.bInsert = now ? 1 : 0;
            ev.bRemove = now ? 0 : 1;
            qzsim::post_callback(Module::PCMCIA, n, [cb, param, h, ev] { cb(h, param, &ev); });
        }
    }
}

// Common checks: the module initialised, the handle, the card in the slot, and I/O mode where
// `io` asks for it.
QZ_RESULT check(QZ_HANDLE h, bool io = false) {
    QZ_RESULT r = QZ_OK;
    if (!ci().basic.inited()) return QZ_ERR_NOT_INITED;
    if (!ci().slots.lookup(h, &r)) return r;
    std::lock_guard<std::mutex> g(ci().mu);
    if (!follow_card_locked(ci())) return QZ_ERR_NOT_AVAILABLE;
    if (io && !ci().io_mode) return QZ_ERR_FAILED;
    return QZ_OK;
}

std::string str_at(const uint8_t* p, size_t n, size_t* used) {
    size_t k = 0;
    while (k < n && p[k] != 0 && p[k] != 0xFF) ++k;
    *used = k < n ? k + 1 : k;
    return std::string(reinterpret_cast<const char*>(p), k);
}

}  // namespace

extern "C" QZ_RESULT QZ_PCMCIA_ParseCis(const QZ_U8* cis, QZ_U16 len, QZ_PCMCIA_Info_t* info) {
    if (!cis || !info) return QZ_ERR_INVALID_PARAMETER;
    std::memset(info, 0, sizeof *info);
    bool ended = false;
    size_t i = 0;
    while (i < len) {
        const uint8_t code = cis[i];
        if (code == 0xFF) {
            ended = true;
            break;
        }
        if (i + 1 >= len) break;
        const size_t link = cis[i + 1];
        const uint8_t* body = cis + i + 2;
        if (i + 2 + link > len) break;  // a link past the end
        switch (code) {
            case 0x15:  // VERS_1
                if (link >= 2) {
                    info->u8VersMajor = body[0];
                    info->u8VersMinor = body[1];
                    size_t used = 0, at = 2;
                    std::string s = str_at(body + at, link - at, &used);
                    std::snprintf(info->pszManufacturer, sizeof info->pszManufacturer, "%s", s.c_str());
                    at += used;
                    s = str_at(body + at, link - std::min(link, at), &used);
                    std::snprintf(info->pszProduct, sizeof info->pszProduct, "%s", s.c_str());
                }
                break;
            case 0x20:  // MANFID
                if (link >= 4) {
                    info->wManufacturerId = static_cast<QZ_U16>(body[0] | body[1] << 8);
                    info->wCardId = static_cast<QZ_U16>(body[2] | body[3] << 8);
                }
                break;
            case 0x1A: {  // CONFIG: sizes, last index, register base, mask, then sub-tuples
                if (link < 2) break;
                const size_t rasz = (body[0] & 0x03) + 1, rmsz = ((body[0] >> 2) & 0x0F) + 1;
                size_t at = 2;
                if (at + rasz > link) break;
                uint32_t base = 0;
                for (size_t k = 0; k < rasz; ++k) base |= uint32_t(body[at + k]) << (8 * k);
                info->ConfigOffset = base;
                at += rasz + rmsz;
                while (at + 2 <= link) {
                    const uint8_t st = body[at], sl = body[at + 1];
                    if (at + 2 + sl > link) break;
                    static const char kCif[] = "DVB_CI_V1.00";
                    if (st == 0xC0 && sl >= 2 + sizeof kCif - 1 && body[at + 2] == 0x41 && body[at + 3] == 0x02 &&
                        std::memcmp(body + at + 4, kCif, sizeof kCif - 1) == 0)
                        info->bDvbCi = 1;
                    at += 2 + sl;
                }
                break;
            }
            case 0x1B: {  // CFTABLE_ENTRY
                if (link < 1) break;
                if (info->bNumConfigs == 0) info->Config = body[0] & 0x3F;
                info->bNumConfigs++;
                size_t at = 1;
                if (body[0] & 0x80) ++at;  // interface byte
                if (at < link) {
                    const uint8_t fs = body[at++];
                    if (fs & 0x10) info->bINT = 1;
                    // The feature fields are skipped as a whole: scan the rest for the names.
                    (void)fs;
                }
                for (size_t k = at; k + 2 <= link; ++k) {
                    const uint8_t st = body[k], sl = body[k + 1];
                    if ((st != 0xC0 && st != 0xC1) || k + 2 + sl > link) continue;
                    size_t used = 0;
                    std::string s = str_at(body + k + 2, sl, &used);
                    if (s == "DVB_HOST") info->bDvbHost = 1;
                    if (s == "DVB_CI_MODULE") info->bDvbModule = 1;
                    k += 1 + sl;
                }
                break;
            }
            default:
                break;
        }
        i += 2 + link;
    }
    return ended && info->bDvbCi && info->bNumConfigs ? QZ_OK : QZ_ERR_FAILED;
}

QZ_RESULT QZ_PCMCIA_Init(QZ_BOOL bHighActiveTrigger) {
    // Kept as the module's record (one byte), for the dump.
    const QZ_U8 record[2] = {bHighActiveTrigger, 0};
    return ci().basic.init(__func__, record, [] {
        std::lock_guard<std::mutex> g(ci().mu);
        load_locked(ci());
        reset_card_locked(ci());
        ci().up_ms = qzsim::now_ms();
        ci().seen_present = ci().told_present = present_locked(ci());
        return QZ_OK;
    });
}

QZ_RESULT QZ_PCMCIA_DeInit(void) {
    return ci().basic.deinit(__func__, [] {
        ci().watch.stop();
        for (uint32_t n = 0; n < 2; ++n) qzsim::quiesce_callbacks(Module::PCMCIA, n);
        ci().slots.clear();
    });
}

QZ_RESULT QZ_PCMCIA_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) { return ci().basic.set_debug(__func__, eCmd, u32Value); }

QZ_RESULT QZ_PCMCIA_Open(QZ_HANDLE* out, QZ_PCMCIA_Module_e m) {
    QZ_RESULT r = !ci().basic.inited()                       ? QZ_ERR_NOT_INITED
                  : !out || static_cast<uint32_t>(m) > 1u     ? QZ_ERR_INVALID_PARAMETER
                                                              : ci().slots.open(m, std::make_shared<Slot>(), out);
    if (r == QZ_OK && !ci().watch.running()) ci().watch.start("qz-ci-card", watch_card);
    return traced(__func__, qzsim::fmt("%u", static_cast<unsigned>(m)), r);
}

QZ_RESULT QZ_PCMCIA_DupHandle(QZ_HANDLE h, QZ_BOOL strong, QZ_HANDLE* out) {
    QZ_RESULT r = !ci().basic.inited() ? QZ_ERR_NOT_INITED : !out ? QZ_ERR_INVALID_PARAMETER : ci().slots.dup(h, out);
    return traced(__func__, qzsim::fmt("0x%x, %u", h, strong), r);
}

QZ_RESULT QZ_PCMCIA_Close(QZ_HANDLE h) {
    uint32_t n = 0;
    std::shared_ptr<Slot> last;
    QZ_RESULT r = QZ_OK;
    if (!ci().basic.inited()) r = QZ_ERR_NOT_INITED;
    else if (ci().slots.lookup(h, &r, &n)) r = ci().slots.close(h, &last);
    if (last) {  // no more events for this slot
        {
            std::lock_guard<std::mutex> g(ci().mu);
            last->cb = nullptr;
        }
        qzsim::quiesce_callbacks(Module::PCMCIA, n);
    }
    return traced(__func__, qzsim::fmt("0x%x", h), r);
}

QZ_RESULT QZ_PCMCIA_Detect(QZ_HANDLE h, QZ_BOOL* det) {
    QZ_RESULT r = check(h);
    if (r == QZ_ERR_NOT_AVAILABLE) r = QZ_OK;
    if (r == QZ_OK && !det) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> g(ci().mu);
        *det = follow_card_locked(ci()) ? 1 : 0;
    }
    return traced(__func__, qzsim::fmt("0x%x", h), r);
}

QZ_RESULT QZ_PCMCIA_Enable_Interrupt(QZ_HANDLE h, QZ_BOOL on) {
    QZ_RESULT r = QZ_OK;
    if (!ci().basic.inited()) r = QZ_ERR_NOT_INITED;
    else if (auto s = ci().slots.lookup(h, &r)) {
        std::lock_guard<std::mutex> g(ci().mu);
        s->irq = on != 0;
    }
    return traced(__func__, qzsim::fmt("0x%x, %u", h, on), r);
}

QZ_RESULT QZ_PCMCIA_RegisterCallback(QZ_HANDLE h, const QZ_PCMCIA_CallbackParams_t* cb) {
    QZ_RESULT r = QZ_OK;
    if (!ci().basic.inited()) r = QZ_ERR_NOT_INITED;
    else if (!cb) r = QZ_ERR_INVALID_PARAMETER;
    else if (auto s = ci().slots.lookup(h, &r)) {
        std::lock_guard<std::mutex> g(ci().mu);
        s->cb = cb->pfnCallback;
        s->param = cb->u32Param;
        s->cb_handle = h;
    }
    return traced(__func__, qzsim::fmt("0x%x, %u", h, cb ? cb->u32Param : 0u), r);
}

QZ_RESULT QZ_PCMCIA_CheckDataAvailable(QZ_HANDLE h, QZ_BOOL* avail) {
    QZ_RESULT r = check(h, true);
    if (r == QZ_OK && !avail) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> g(ci().mu);
        *avail = (status_locked(ci()) & kDA) ? 1 : 0;
    }
    return traced(__func__, qzsim::fmt("0x%x", h), r);
}

QZ_RESULT QZ_PCMCIA_ResetHW(QZ_HANDLE h) {
    QZ_RESULT r = check(h);
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> g(ci().mu);
        reset_card_locked(ci());
    }
    return traced(__func__, qzsim::fmt("0x%x", h), r);
}

QZ_RESULT QZ_PCMCIA_ReadAttribMem(QZ_HANDLE h, QZ_U16 addr, QZ_U8* v) {
    QZ_RESULT r = check(h);
    if (r == QZ_OK && !v) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> g(ci().mu);
        *v = addr < ci().cis.size() ? ci().cis[addr] : 0xFF;
    }
    return traced(__func__, qzsim::fmt("0x%x, 0x%x", h, addr), r);
}

QZ_RESULT QZ_PCMCIA_WriteAttribMem(QZ_HANDLE h, QZ_U16 addr, QZ_U8 v) {
    QZ_RESULT r = check(h);
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> g(ci().mu);
        if (addr == ci().config_base && ci().config_base != 0) ci().io_mode = (v & 0x3F) == ci().config_value;
    }
    return traced(__func__, qzsim::fmt("0x%x, 0x%x, 0x%02x", h, addr, v), r);
}

QZ_RESULT QZ_PCMCIA_ParseAttribMem(QZ_HANDLE h, const QZ_U8* cis, QZ_U16 len, QZ_PCMCIA_Info_t* info) {
    QZ_RESULT r = check(h);
    if (r == QZ_OK) r = QZ_PCMCIA_ParseCis(cis, len, info);
    return traced(__func__, qzsim::fmt("0x%x, %u bytes", h, len), r);
}

QZ_RESULT QZ_PCMCIA_SwitchToIOMode(QZ_HANDLE h, const QZ_PCMCIA_Info_t* info) {
    QZ_RESULT r = check(h);
    if (r == QZ_OK && (!info || info->ConfigOffset == 0)) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) r = QZ_PCMCIA_WriteAttribMem(h, static_cast<QZ_U16>(info->ConfigOffset), info->Config);
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> g(ci().mu);
        if (!ci().io_mode) r = QZ_ERR_FAILED;
    }
    return traced(__func__, qzsim::fmt("0x%x", h), r);
}

QZ_RESULT QZ_PCMCIA_ResetInterface(QZ_HANDLE h) {
    QZ_RESULT r = check(h, true);
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> g(ci().mu);
        ci().replies.clear();
    }
    return traced(__func__, qzsim::fmt("0x%x", h), r);
}

QZ_RESULT QZ_PCMCIA_NegotiateBufferSize(QZ_HANDLE h, const QZ_PCMCIA_Info_t*, QZ_U16* size) {
    QZ_RESULT r = check(h, true);
    if (r == QZ_OK && !size) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> g(ci().mu);
        *size = static_cast<QZ_U16>(std::min<uint32_t>(ci().buffer_size, 0xFFFF));
    }
    return traced(__func__, qzsim::fmt("0x%x", h), r);
}

QZ_RESULT QZ_PCMCIA_WriteBufferSize(QZ_HANDLE h, QZ_U16 size) {
    QZ_RESULT r = check(h, true);
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> g(ci().mu);
        if (size < 16 || size > ci().buffer_size) r = QZ_ERR_INVALID_PARAMETER;
        else ci().link_size = size;
    }
    return traced(__func__, qzsim::fmt("0x%x, %u", h, size), r);
}

QZ_RESULT QZ_PCMCIA_ReadIOMem(QZ_HANDLE h, QZ_U16 addr, QZ_U8* v) {
    QZ_RESULT r = check(h, true);
    if (r == QZ_OK && !v) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> g(ci().mu);
        *v = addr == 1 ? status_locked(ci()) : 0;
    }
    return traced(__func__, qzsim::fmt("0x%x, 0x%x", h, addr), r);
}

QZ_RESULT QZ_PCMCIA_WriteIOMem(QZ_HANDLE h, QZ_U16 addr, QZ_U8 v) {
    QZ_RESULT r = check(h, true);
    if (r == QZ_OK && addr == 1 && (v & kCmdRS)) {
        std::lock_guard<std::mutex> g(ci().mu);
        ci().replies.clear();
    }
    return traced(__func__, qzsim::fmt("0x%x, 0x%x, 0x%02x", h, addr, v), r);
}

QZ_RESULT QZ_PCMCIA_ReadData(QZ_HANDLE h, QZ_U8* buf, QZ_U16 cap, QZ_U16* len) {
    QZ_RESULT r = check(h, true);
    if (r == QZ_OK && !len) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> g(ci().mu);
        CiModel& m = ci();
        *len = 0;
        if (!(status_locked(m) & kDA)) r = QZ_ERR_FAILED;
        else if (!buf || cap < m.replies.front().size()) r = QZ_ERR_INVALID_PARAMETER;
        else {
            const Bytes& pkt = m.replies.front();
            std::memcpy(buf, pkt.data(), pkt.size());
            *len = static_cast<QZ_U16>(pkt.size());
            m.replies.pop_front();
        }
    }
    return traced(__func__, qzsim::fmt("0x%x, %u", h, cap), r);
}

QZ_RESULT QZ_PCMCIA_WriteData(QZ_HANDLE h, const QZ_U8* data, QZ_U16 n) {
    QZ_RESULT r = check(h, true);
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> g(ci().mu);
        CiModel& m = ci();
        if (!data || n < 2 || n > m.link_size) r = QZ_ERR_INVALID_PARAMETER;
        else if (!(status_locked(m) & kFR)) r = QZ_ERR_BUSY;
        else {
            queue_answer_locked(m, data[0], answer_locked(m, data, n));
            m.reply_at = qzsim::now_ms() + m.reply_delay_ms;
        }
    }
    return traced(__func__, qzsim::fmt("0x%x, %u bytes", h, n), r);
}
