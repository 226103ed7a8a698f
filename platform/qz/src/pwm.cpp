// Model of the PWM channels: one object per channel of the board ("pwm"/"channels"); the
// waveform of a channel is set field by field under a mask and reads back until DeInit.
#include "qz_pwm.h"

#include <array>
#include <mutex>

#include "basic_module.h"
#include "model_config.h"

namespace {

using qzsim::Module;

struct Channel {};  // the open object; the waveform is the module's

// `mu` guards `present` and `attr`, both indexed by channel number. Waveforms live here and not in
// the table's objects, so closing a channel and opening it again finds the same settings.
struct Pwm {
    qzmodel::BasicModule basic{Module::PWM, sizeof(QZ_PWM_InitParams_t)};
    qzsim::ObjectTable<Channel> table{Module::PWM, QZ_PWM_CHANNEL_COUNT};
    std::mutex mu;
    std::array<bool, QZ_PWM_CHANNEL_COUNT> present{};
    std::array<QZ_PWM_Attr_t, QZ_PWM_CHANNEL_COUNT> attr{};
};

Pwm& pwm() {
    static auto* m = new Pwm;
    return *m;
}

QZ_RESULT traced(const char* function, const std::string& args, QZ_RESULT r) {
    qzsim::trace(Module::PWM, function, args, r);
    return r;
}

// The caller holds `mu`. Every channel starts absent with a zero waveform whose size field is
// filled in, and only then are the board's channels marked.
void load_board(Pwm& m) {
    m.present.fill(false);
    for (QZ_PWM_Attr_t& a : m.attr) a = QZ_PWM_Attr_t{sizeof(QZ_PWM_Attr_t), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const nlohmann::json& b = qzsim::board();
    // Needed before the lookups below, because operator[] on a const json object must not be given
    // a missing key. A board without the section has no channels at all.
    if (!b.contains("pwm")) return;
    // Entries that are not unsigned numbers, or that lie beyond the last channel, are skipped
    // without an error. A list of [0, 2, -1] marks channels 0 and 2.
    for (const auto& c : b["pwm"].value("channels", nlohmann::json::array()))
        if (c.is_number_unsigned() && c.get<uint32_t>() < QZ_PWM_CHANNEL_COUNT) m.present[c.get<uint32_t>()] = true;
}

// The channel the panel drives its backlight with.
uint32_t backlight_channel() { return qzmodel::cfg_u32("/pwm/backlight_channel", 0); }

// The channel of a handle of this module.
QZ_RESULT channel_of(QZ_HANDLE h, uint32_t* channel) {
    // Handle calls come through here, so this is where use before Init is refused. On success the
    // lookup has also filled in the channel number, which indexes `attr`; on failure callers must
    // not use it.
    if (!pwm().basic.inited()) return QZ_ERR_NOT_INITED;
    QZ_RESULT err = QZ_OK;
    if (!pwm().table.lookup(h, &err, channel)) return err == QZ_OK ? QZ_ERR_INVALID_HANDLE : err;
    return QZ_OK;
}

// One text form for a waveform, shared by the debug dump and the SetAttr trace.
std::string attr_args(const QZ_PWM_Attr_t& a) {
    return qzsim::fmt("period 0x%x, duty 0x%x, shift 0x%x, div %u, polarity %u, Vdben %u, Rsten %u, Dben %u, Oen %u",
                      a.u32PWMPeriod, a.u32PWMDuty, a.u32PWMShift, a.u16PWMDiv, a.bPolarity, a.bVdben, a.bRsten,
                      a.bDben, a.bOen);
}

void dump(bool) {
    Pwm& m = pwm();
    std::lock_guard<std::mutex> l(m.mu);
    for (uint32_t c = 0; c < QZ_PWM_CHANNEL_COUNT; ++c) {
        if (!m.present[c]) continue;
        m.basic.print_line("channel %u: %s, %s", c, m.table.is_open(c) ? "open" : "closed", attr_args(m.attr[c]).c_str());
    }
}

}  // namespace

namespace qzmodel {
// Lets other models read a waveform without a handle. Only the number is checked: a channel that
// is closed or not on the board still gives true and its stored values.
bool pwm_channel_attr(uint32_t channel, QZ_PWM_Attr_t* out) {
    if (channel >= QZ_PWM_CHANNEL_COUNT) return false;
    std::lock_guard<std::mutex> l(pwm().mu);
    *out = pwm().attr[channel];
    return true;
}
}  // namespace qzmodel

QZ_RESULT QZ_PWM_Init(const QZ_PWM_InitParams_t* pstInitParams) {
    return pwm().basic.init(__func__, pstInitParams, [] {
        std::lock_guard<std::mutex> l(pwm().mu);
        // Runs as the init hook, under the lock load_board expects, and wipes the waveforms of an
        // earlier session.
        load_board(pwm());
        return QZ_OK;
    });
}

QZ_RESULT QZ_PWM_DeInit(void) {
    // Only the handles go here. The arrays keep their values until load_board next runs, and with
    // the handles gone GetAttr can no longer reach them.
    return pwm().basic.deinit(__func__, [] { pwm().table.clear(); });
}

QZ_RESULT QZ_PWM_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return pwm().basic.set_debug(__func__, eCmd, u32Value, dump);
}

QZ_RESULT QZ_PWM_Open(const QZ_PWM_OpenParams_t* pstOpenParams, QZ_HANDLE* phPwm) {
    QZ_RESULT r;
    // Taken before the checks for the sake of the trace; a null record shows as channel 0.
    uint32_t channel = pstOpenParams ? pstOpenParams->ePWMChannel : 0;
    if (!pwm().basic.inited()) {
        r = QZ_ERR_NOT_INITED;
    } else if (!phPwm || !pstOpenParams || !qzsim::init_record_ok(pstOpenParams, sizeof(QZ_PWM_OpenParams_t))) {
        r = QZ_ERR_INVALID_PARAMETER;
    } else {
        bool present;
        {
            std::lock_guard<std::mutex> l(pwm().mu);
            // The range test must come first, as it protects the array index. A number out of
            // range and a channel the board lacks give the same answer, QZ_ERR_NOT_AVAILABLE.
            present = channel < QZ_PWM_CHANNEL_COUNT && pwm().present[channel];
        }
        r = present ? pwm().table.open(channel, std::make_shared<Channel>(), phPwm) : QZ_ERR_NOT_AVAILABLE;
    }
    return traced(__func__, qzsim::fmt("channel %u", channel), r);
}

QZ_RESULT QZ_PWM_GetHandle(QZ_PWM_Channel_e eChannel, QZ_HANDLE* phPwm) {
    QZ_RESULT r;
    uint32_t channel = static_cast<uint32_t>(eChannel);
    if (!pwm().basic.inited())
        r = QZ_ERR_NOT_INITED;
    else if (!phPwm)
        r = QZ_ERR_INVALID_PARAMETER;
    else if (channel >= QZ_PWM_CHANNEL_COUNT)
        r = QZ_ERR_NOT_AVAILABLE;
    else {
        // Normally succeeds only for a channel that somebody has opened; the one exception
        // follows.
        r = pwm().table.get(channel, phPwm);
        // The panel holds its backlight channel open from the start: the first getter finds it.
        if (r != QZ_OK && channel == backlight_channel() && pwm().present[channel]) {
            // Opens the channel as QZ_PWM_Open would, so the handle is an ordinary one for Close
            // and DupHandle. For other channels the error from the table stands.
            r = pwm().table.open(channel, std::make_shared<Channel>(), phPwm);
        }
    }
    return traced(__func__, qzsim::fmt("%u", channel), r);
}

QZ_RESULT QZ_PWM_DupHandle(QZ_HANDLE hPwm, QZ_BOOL bStrongRef, QZ_HANDLE* phDup) {
    uint32_t channel;
    QZ_RESULT r = channel_of(hPwm, &channel);
    if (r == QZ_OK) r = phDup ? pwm().table.dup(hPwm, phDup) : QZ_ERR_INVALID_PARAMETER;
    return traced(__func__, qzsim::fmt("0x%08x, %u", hPwm, bStrongRef), r);
}

QZ_RESULT QZ_PWM_Close(QZ_HANDLE hPwm) {
    uint32_t channel;
    QZ_RESULT r = channel_of(hPwm, &channel);
    if (r == QZ_OK) r = pwm().table.close(hPwm);
    return traced(__func__, qzsim::fmt("0x%08x", hPwm), r);
}

// Changes only the fields named in the mask, and does so all or nothing. Mask bits outside
// QZ_PWM_ATTR_ALL are refused, and a structure size of 0 passes as well as the exact one.
QZ_RESULT QZ_PWM_SetAttr(QZ_HANDLE hPwm, QZ_U32 u32AttrMask, const QZ_PWM_Attr_t* pstAttr) {
    uint32_t channel;
    QZ_RESULT r = channel_of(hPwm, &channel);
    if (r == QZ_OK && (!pstAttr || (pstAttr->u16SizeofStructure != 0 && pstAttr->u16SizeofStructure != sizeof *pstAttr) ||
                       (u32AttrMask & ~QZ_PWM_ATTR_ALL)))
        r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> l(pwm().mu);
        // The new values are merged into a copy, so that a refused call leaves the stored waveform
        // as it was.
        QZ_PWM_Attr_t a = pwm().attr[channel];
        const QZ_PWM_Attr_t& n = *pstAttr;
        if (u32AttrMask & QZ_PWM_ATTR_PERIOD) a.u32PWMPeriod = n.u32PWMPeriod;
        if (u32AttrMask & QZ_PWM_ATTR_DUTY) a.u32PWMDuty = n.u32PWMDuty;
        if (u32AttrMask & QZ_PWM_ATTR_SHIFT) a.u32PWMShift = n.u32PWMShift;
        if (u32AttrMask & QZ_PWM_ATTR_DIV) a.u16PWMDiv = n.u16PWMDiv;
        if (u32AttrMask & QZ_PWM_ATTR_POLARITY) a.bPolarity = n.bPolarity;
        if (u32AttrMask & QZ_PWM_ATTR_VDBEN) a.bVdben = n.bVdben;
        if (u32AttrMask & QZ_PWM_ATTR_RSTEN) a.bRsten = n.bRsten;
        if (u32AttrMask & QZ_PWM_ATTR_DBEN) a.bDben = n.bDben;
        if (u32AttrMask & QZ_PWM_ATTR_OEN) a.bOen = n.bOen;
        // Checked on the merged result, not on the input alone. After Init the period is 0, so
        // setting only a duty of 0x10 fails, while period 0x100 and duty 0x10 in one call, or the
        // period first, succeeds. Lowering the period below the stored duty fails too.
        if (a.u32PWMDuty > a.u32PWMPeriod)
            r = QZ_ERR_INVALID_PARAMETER;
        else
            pwm().attr[channel] = a;
    }
    std::string args = qzsim::fmt("0x%08x, mask 0x%X", hPwm, u32AttrMask);
    // The full record is traced even when the call was refused, including fields the mask left
    // out.
    if (pstAttr) args += ", {" + attr_args(*pstAttr) + "}";
    return traced(__func__, args, r);
}

QZ_RESULT QZ_PWM_GetAttr(QZ_HANDLE hPwm, QZ_PWM_Attr_t* pstAttr) {
    uint32_t channel;
    QZ_RESULT r = channel_of(hPwm, &channel);
    if (r == QZ_OK && !pstAttr) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> l(pwm().mu);
        *pstAttr = pwm().attr[channel];
    }
    return traced(__func__, qzsim::fmt("0x%08x", hPwm), r);
}
