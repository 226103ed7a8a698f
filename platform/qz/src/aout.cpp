// Audio output model: one output object per path; volume, mute and digital mode are kept
// per path, the other settings once for the output stage, and all of them read back as set.
// The capture model reads the capture volumes and mutes and the AD mix level from here.
#include "qz_aout.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "audio_pcm.h"
#include "av_model.h"

namespace {

using qzmodel::hx;

// An open object holds just what Open was given. Settings sit in State instead, so each handle on
// a path works on the same values and closing one does not lose them.
struct Output {
    uint32_t path = 0;
    uint32_t value = 0;
};

// A path starts at volume 0 and unmuted, and Init puts it back there by assigning a fresh
// PathState. A new per-path setting needs a default here to be reset with the others.
struct PathState {
    uint8_t volume = 0;
    uint8_t mute = 0;
    uint32_t mute_type = 0;
    uint32_t digital_mode = 0;
};

// What the output stage keeps beside the paths (reset by the first Init).
struct Stage {
    uint32_t track_mode = 0;
    uint32_t delay[E_QZ_AOUT_DELAY_NUM] = {0, 0};
    // Factors from 0 to 100; SetBalance refuses anything above.
    uint8_t balance_left = 50, balance_right = 50;
    uint32_t output_source = 0;
    // Keyed by attribute number. An attribute has no entry until it is set or seeded by the
    // constructor, so readers must cope with a missing key.
    std::map<uint32_t, uint32_t> attrs;  // the byte and word attributes
    QZ_AOUT_BSEParam_t effects{};
    // The high-pass filter's enable, kept out of `effects` because its record uses the same byte
    // 10 as the echo's enable.
    uint8_t hpf_enable = 0;
    QZ_AOUT_HdmiArcCapability_t arc{};
    QZ_AOUT_VolumeFadingTime_t fading{};
    uint32_t adv_type = 0;
    // Type numbers come straight from the caller and need not be small or contiguous, so these are
    // maps; a later call on the same number replaces its entry.
    std::map<uint32_t, uint8_t> adv_func;
    std::map<uint32_t, std::pair<uint16_t, uint16_t>> adv_param;
    std::map<uint32_t, std::vector<uint8_t>> adv_block;

    // GetAttr reads a missing attribute as 0, which for a volume would mean silence. Seeding these
    // three makes it agree with the default of 100 that mix_levels uses.
    Stage() {
        attrs[E_QZ_AOUT_ATTR_CAPTURE1_VOLUME] = 100;
        attrs[E_QZ_AOUT_ATTR_CAPTURE2_VOLUME] = 100;
        attrs[E_QZ_AOUT_ATTR_AD_VOLUME] = 100;
    }
};

struct State : qzmodel::AvModel<Output> {
    State() : AvModel(qzsim::Module::AOUT, QZ_AOUT_PATH_NUM) {}
    PathState paths[QZ_AOUT_PATH_NUM];
    Stage stage;
};

// The object is built on the first call, and C++ runs a local static's initialiser once even if
// several threads arrive together.
State& st() {
    static State* s = new State;  // immortal: model threads may outlive main
    return *s;
}

// A call on a path through a handle: both must be good; `body` runs under the lock.
QZ_RESULT on_path(const char* fn, const std::string& args, QZ_HANDLE h, QZ_U32 path,
                  const std::function<QZ_RESULT(PathState&)>& body) {
    // The object behind the handle is not looked at: the `path` argument picks the settings, so a
    // handle opened on one path can change another. The range check must stay ahead of the array
    // access, since `path` comes unchecked from the caller.
    return st().with(h, fn, args, [&](Output&) {
        if (path >= QZ_AOUT_PATH_NUM) return QZ_ERR_INVALID_PARAMETER;
        return body(st().paths[path]);
    });
}

// A call on the output stage through a handle; `body` runs under the lock.
QZ_RESULT on_stage(const char* fn, const std::string& args, QZ_HANDLE h, const std::function<QZ_RESULT(Stage&)>& body) {
    // There is one Stage for all handles, so a value set through one path's handle reads back
    // through another's.
    return st().with(h, fn, args, [&](Output&) { return body(st().stage); });
}

// The bytes an attribute carries: 1 (set as a byte), 4, or a record.
enum class AttrForm { Byte, Word, Effects, Arc, Fading, TxStatus, None };
// SetAttr and GetAttr both branch on this result, and it decides how many bytes they move through
// an untyped pointer. A wrong form for an attribute therefore reads or writes past the caller's
// buffer.
AttrForm form_of(uint32_t a) {
    switch (a) {
    case E_QZ_AOUT_ATTR_SPDIF_HW_ENABLE:
    case E_QZ_AOUT_ATTR_AD_VOLUME:
    case E_QZ_AOUT_ATTR_AD_MUTE:
    case E_QZ_AOUT_ATTR_AMP1_MUTE:
    case E_QZ_AOUT_ATTR_AMP2_MUTE:
    case E_QZ_AOUT_ATTR_KTV_MIC_MUTE:
    case E_QZ_AOUT_ATTR_KTV_MP3_MUTE:
    case E_QZ_AOUT_ATTR_KTV_PCM_MUTE:
    case E_QZ_AOUT_ATTR_KTV_MIC_VOLUME:
    case E_QZ_AOUT_ATTR_KTV_MP3_VOLUME:
    case E_QZ_AOUT_ATTR_KTV_PCM_VOLUME:
    case E_QZ_AOUT_ATTR_CAPTURE1_MUTE:
    case E_QZ_AOUT_ATTR_CAPTURE2_MUTE: return AttrForm::Byte;
    // The capture volumes are words, while the AD volume above is a byte: a caller must supply 4
    // bytes here and one there.
    case E_QZ_AOUT_ATTR_CAPTURE1_SOURCE:
    case E_QZ_AOUT_ATTR_CAPTURE2_SOURCE:
    case E_QZ_AOUT_ATTR_CAPTURE1_VOLUME:
    case E_QZ_AOUT_ATTR_CAPTURE2_VOLUME: return AttrForm::Word;
    case E_QZ_AOUT_ATTR_HDMITX_STATUS: return AttrForm::TxStatus;
    case E_QZ_AOUT_PARAMTYPE_SET_HDMI_ARC_CAPABILITY: return AttrForm::Arc;
    case E_QZ_AOUT_PARAMTYPE_SET_VOLUME_FADINGTIME: return AttrForm::Fading;
    default:
        // Relies on the basic sound effect numbers lying in one run from PRESCALE to HPF. A number
        // inside the run with no effect of its own still counts as Effects, and merge_effects then
        // leaves everything as it was.
        if (a >= E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_PRESCALE && a <= E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_HPF)
            return AttrForm::Effects;
        return AttrForm::None;
    }
}

// Merges the values of the effect that the attribute names (its enable byte and its fixed
// bytes); the other effects keep theirs. The high-pass filter's record carries only its
// enable, in byte 10, which is not the echo's enable of the other records: it is kept apart.
void merge_effects(Stage& s, const QZ_AOUT_BSEParam_t& in, uint32_t attr) {
    // The caller hands over a whole record but vouches only for the effect it names, so copying
    // the record outright would wipe the others. Enable byte 7 belongs to no case and stays 0.
    QZ_AOUT_BSEParam_t& to = s.effects;
    switch (attr) {
    case E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_PRESCALE: to.u8Enable[0] = in.u8Enable[0]; to.u16Prescale = in.u16Prescale; break;
    case E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_EQ:
        to.u8Enable[1] = in.u8Enable[1];
        to.u8GeqBands = in.u8GeqBands;
        // The whole array is copied whatever the band count says, so entries beyond the count also
        // read back as set. The parametric bands below work the same way.
        std::memcpy(to.u16Geq, in.u16Geq, sizeof to.u16Geq);
        break;
    case E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_PEQ:
        to.u8Enable[2] = in.u8Enable[2];
        to.u8PeqBands = in.u8PeqBands;
        std::memcpy(to.stPeq, in.stPeq, sizeof to.stPeq);
        break;
    case E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_TREBLE: to.u8Enable[3] = in.u8Enable[3]; to.u16Treble = in.u16Treble; break;
    case E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_BASS: to.u8Enable[4] = in.u8Enable[4]; to.u16Bass = in.u16Bass; break;
    case E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_AVC:
        to.u8Enable[5] = in.u8Enable[5];
        to.u16AvcThreshold = in.u16AvcThreshold;
        to.u16AvcAttack = in.u16AvcAttack;
        to.u16AvcRelease = in.u16AvcRelease;
        break;
    case E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_SURROUND:
        to.u8Enable[6] = in.u8Enable[6];
        to.u16SurroundXA = in.u16SurroundXA;
        to.u16SurroundXB = in.u16SurroundXB;
        to.u16SurroundXK = in.u16SurroundXK;
        to.u16SurroundLpGain = in.u16SurroundLpGain;
        break;
    case E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_SOUNDMODE: to.u8Enable[8] = in.u8Enable[8]; to.u32SoundMode = in.u32SoundMode; break;
    case E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_DRC: to.u8Enable[9] = in.u8Enable[9]; to.u16DrcThreshold = in.u16DrcThreshold; break;
    case E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_ECHO: to.u8Enable[10] = in.u8Enable[10]; to.u16Echo = in.u16Echo; break;
    case E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_NR: to.u8Enable[11] = in.u8Enable[11]; to.u16NrThreshold = in.u16NrThreshold; break;
    // For example, with the echo on (byte 10 of `effects` is 1), an HPF record with byte 10 at 0
    // sets hpf_enable to 0 and the echo stays on.
    case E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_HPF: s.hpf_enable = in.u8Enable[10]; break;
    default: break;  // 23: no effect of its own; the record is taken and changes nothing
    }
}

// Given to set_debug as a callback. It takes the mutex itself, so it must not be called by a
// thread that already holds it. Closed paths are skipped, although their settings are still kept.
void dump(bool) {
    std::lock_guard<std::mutex> g(st().mu);
    for (uint32_t i = 0; i < QZ_AOUT_PATH_NUM; ++i)
        if (st().table.is_open(i))
            printf("[AOUT] path %u volume %u mute %u refs %d\n", i, st().paths[i].volume, st().paths[i].mute,
                   st().table.refs(i));
}

}  // namespace

namespace qzsim::pcm {

// Returns a copy taken under one lock, so the volumes and mutes belong to the same moment. Before
// Init the caller gets MixLevels as it is constructed, and the stage is not read.
MixLevels mix_levels() {
    MixLevels m;
    if (!st().lc.inited()) return m;
    std::lock_guard<std::mutex> g(st().mu);
    auto& a = st().stage.attrs;
    // Looks up with find, not operator[], so that reading never adds an entry. The mutes are not
    // seeded by Stage, so until they are set they come out as 0, not muted.
    auto at = [&](uint32_t k, uint32_t dflt) {
        auto it = a.find(k);
        return it == a.end() ? dflt : it->second;
    };
    m.capture_volume[0] = at(E_QZ_AOUT_ATTR_CAPTURE1_VOLUME, 100);
    m.capture_volume[1] = at(E_QZ_AOUT_ATTR_CAPTURE2_VOLUME, 100);
    // SetAttr keeps a mute byte as given, so any nonzero value counts: a stored 5 is muted here,
    // yet GetAttr still returns 5.
    m.capture_mute[0] = at(E_QZ_AOUT_ATTR_CAPTURE1_MUTE, 0) != 0;
    m.capture_mute[1] = at(E_QZ_AOUT_ATTR_CAPTURE2_MUTE, 0) != 0;
    m.ad_volume = at(E_QZ_AOUT_ATTR_AD_VOLUME, 100);
    m.ad_mute = at(E_QZ_AOUT_ATTR_AD_MUTE, 0) != 0;
    return m;
}

}  // namespace qzsim::pcm

extern "C" {

QZ_RESULT QZ_AOUT_Init(const QZ_AOUT_InitParams_t* pstInit) {
    return st().init(__func__, pstInit, sizeof(QZ_AOUT_InitParams_t), [] {
        // The callback locks for itself because init runs it without the mutex held; a std::mutex
        // cannot be locked twice by one thread. Assigning Stage{} runs the constructor again,
        // which brings the seeded volumes back to 100.
        std::lock_guard<std::mutex> g(st().mu);
        for (auto& p : st().paths) p = PathState{};
        st().stage = Stage{};
        return QZ_OK;
    });
}

// Only the table of open objects is cleared. Volumes and stage settings stay in memory until the
// next Init resets them.
QZ_RESULT QZ_AOUT_DeInit(void) { return st().deinit(__func__, [] { st().table.clear(); }); }

QZ_RESULT QZ_AOUT_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) { return st().set_debug(__func__, eCmd, u32Value, dump); }

QZ_RESULT QZ_AOUT_GetCaps(QZ_AOUT_Caps_t* pstCaps) {
    return st().caps(__func__, pstCaps, [](QZ_AOUT_Caps_t& c) { c.u16PathCount = QZ_AOUT_PATH_NUM; });
}

QZ_RESULT QZ_AOUT_Open(const QZ_AOUT_OpenParams_t* pstOpen, QZ_HANDLE* phAout) {
    auto o = std::make_shared<Output>();
    // A bad request is not returned from here but passed on as `valid` false. Its slot number is
    // then 0, which is itself a good path, so open has to go by `valid` and not by the slot. The
    // log text still shows the path that was asked for.
    bool valid = pstOpen && pstOpen->eOpenPath < QZ_AOUT_PATH_NUM;
    if (valid) {
        o->path = pstOpen->eOpenPath;
        o->value = pstOpen->u32Value;
    }
    return st().open(__func__, qzsim::fmt("{path %u}", pstOpen ? pstOpen->eOpenPath : 0), valid, o->path, o, phAout);
}

// Uses the path number as the slot, as Open does, so the two must keep the same numbering.
QZ_RESULT QZ_AOUT_GetHandle(QZ_HANDLE* phAout, QZ_U32 ePath) {
    return st().get(__func__, qzsim::fmt("%u", ePath), ePath < QZ_AOUT_PATH_NUM, ePath, phAout);
}

QZ_RESULT QZ_AOUT_DupHandle(QZ_HANDLE hAout, QZ_U8 bStrongRef, QZ_HANDLE* phNew) {
    return st().dup(__func__, hAout, bStrongRef, phNew);
}

// Nothing here touches the settings: a volume of 40 set before the close is still 40 when the path
// is opened again, unless Init has reset it.
QZ_RESULT QZ_AOUT_Close(QZ_HANDLE hAout) { return st().close(__func__, hAout, {}); }

QZ_RESULT QZ_AOUT_SetVolume(QZ_HANDLE hAout, QZ_U32 ePath, QZ_U8 u8Volume) {
    return on_path(__func__, qzsim::fmt("%s, %u, %u", hx(hAout).c_str(), ePath, u8Volume), hAout, ePath, [&](PathState& p) {
        // 100 is accepted; 101 is refused and the old volume stays.
        if (u8Volume > 100) return QZ_ERR_INVALID_PARAMETER;
        p.volume = u8Volume;
        return QZ_OK;
    });
}
QZ_RESULT QZ_AOUT_GetVolume(QZ_HANDLE hAout, QZ_U32 ePath, QZ_U8* pu8Volume) {
    return on_path(__func__, qzsim::fmt("%s, %u", hx(hAout).c_str(), ePath), hAout, ePath, [&](PathState& p) {
        // Checked inside the body, so a bad handle or path is reported ahead of a null pointer.
        if (!pu8Volume) return QZ_ERR_INVALID_PARAMETER;
        *pu8Volume = p.volume;
        return QZ_OK;
    });
}
QZ_RESULT QZ_AOUT_SetMute(QZ_HANDLE hAout, QZ_U32 eMuteType, QZ_U32 ePath, QZ_U8 bMute) {
    // The mute type comes before the path in this call, unlike the other path calls, which take
    // the path right after the handle.
    return on_path(__func__, qzsim::fmt("%s, %u, %u, %u", hx(hAout).c_str(), eMuteType, ePath, bMute), hAout, ePath,
                   [&](PathState& p) {
                       // There is one flag per path, not one per type: muting with type 1 and then
                       // unmuting with type 2 leaves the path unmuted. The flag is reduced to 0 or
                       // 1, so a 5 reads back as 1.
                       p.mute = bMute ? 1 : 0;
                       p.mute_type = eMuteType;
                       return QZ_OK;
                   });
}
QZ_RESULT QZ_AOUT_GetMute(QZ_HANDLE hAout, QZ_U32 ePath, QZ_U8* pbMute) {
    return on_path(__func__, qzsim::fmt("%s, %u", hx(hAout).c_str(), ePath), hAout, ePath, [&](PathState& p) {
        if (!pbMute) return QZ_ERR_INVALID_PARAMETER;
        *pbMute = p.mute;
        return QZ_OK;
    });
}


QZ_RESULT QZ_AOUT_SetTrackMode(QZ_HANDLE hAout, QZ_U32 eMode) {
    return on_stage(__func__, qzsim::fmt("%s, %u", hx(hAout).c_str(), eMode), hAout, [&](Stage& s) {
        // Any number is taken, as the mode is only stored and read back. The output source below
        // is treated the same way.
        s.track_mode = eMode;
        return QZ_OK;
    });
}
QZ_RESULT QZ_AOUT_GetTrackMode(QZ_HANDLE hAout, QZ_U32* peMode) {
    return on_stage(__func__, hx(hAout), hAout, [&](Stage& s) {
        if (!peMode) return QZ_ERR_INVALID_PARAMETER;
        *peMode = s.track_mode;
        return QZ_OK;
    });
}

QZ_RESULT QZ_AOUT_SetDelay(QZ_HANDLE hAout, QZ_U32 eType, QZ_U32 u32DelayMs) {
    return on_stage(__func__, qzsim::fmt("%s, %u, %u", hx(hAout).c_str(), eType, u32DelayMs), hAout, [&](Stage& s) {
        // The type is the array index, so it must be checked before use, here and in GetDelay. The
        // delay itself has no upper limit.
        if (eType >= E_QZ_AOUT_DELAY_NUM) return QZ_ERR_INVALID_PARAMETER;
        s.delay[eType] = u32DelayMs;
        return QZ_OK;
    });
}
QZ_RESULT QZ_AOUT_GetDelay(QZ_HANDLE hAout, QZ_U32 eType, QZ_U32* pu32DelayMs) {
    return on_stage(__func__, qzsim::fmt("%s, %u", hx(hAout).c_str(), eType), hAout, [&](Stage& s) {
        if (eType >= E_QZ_AOUT_DELAY_NUM || !pu32DelayMs) return QZ_ERR_INVALID_PARAMETER;
        *pu32DelayMs = s.delay[eType];
        return QZ_OK;
    });
}

QZ_RESULT QZ_AOUT_SetDigitalMode(QZ_HANDLE hAout, QZ_U32 ePath, QZ_U32 eMode) {
    return on_path(__func__, qzsim::fmt("%s, %u, %u", hx(hAout).c_str(), ePath, eMode), hAout, ePath, [&](PathState& p) {
        // Besides being read back, the HDMI path's mode is reported in a single byte of the
        // transmitter status by GetAttr.
        if (eMode >= E_QZ_AOUT_DIGITAL_NUM) return QZ_ERR_INVALID_PARAMETER;
        p.digital_mode = eMode;
        return QZ_OK;
    });
}
QZ_RESULT QZ_AOUT_GetDigitalMode(QZ_HANDLE hAout, QZ_U32 ePath, QZ_U32* peMode) {
    return on_path(__func__, qzsim::fmt("%s, %u", hx(hAout).c_str(), ePath), hAout, ePath, [&](PathState& p) {
        if (!peMode) return QZ_ERR_INVALID_PARAMETER;
        *peMode = p.digital_mode;
        return QZ_OK;
    });
}

QZ_RESULT QZ_AOUT_SetBalance(QZ_HANDLE hAout, QZ_U8 u8LeftFactor, QZ_U8 u8RightFactor) {
    return on_stage(__func__, qzsim::fmt("%s, %u, %u", hx(hAout).c_str(), u8LeftFactor, u8RightFactor), hAout,
                    [&](Stage& s) {
                        // Both factors are checked before either is stored, so a refused call such
                        // as 60 and 101 leaves the earlier pair whole.
                        if (u8LeftFactor > 100 || u8RightFactor > 100) return QZ_ERR_INVALID_PARAMETER;
                        s.balance_left = u8LeftFactor;
                        s.balance_right = u8RightFactor;
                        return QZ_OK;
                    });
}
QZ_RESULT QZ_AOUT_GetBalance(QZ_HANDLE hAout, QZ_U8* pu8LeftFactor, QZ_U8* pu8RightFactor) {
    return on_stage(__func__, hx(hAout), hAout, [&](Stage& s) {
        // Both pointers are required; a caller who wants one side must still supply the other.
        if (!pu8LeftFactor || !pu8RightFactor) return QZ_ERR_INVALID_PARAMETER;
        *pu8LeftFactor = s.balance_left;
        *pu8RightFactor = s.balance_right;
        return QZ_OK;
    });
}

QZ_RESULT QZ_AOUT_SetOutputSource(QZ_HANDLE hAout, QZ_U32 eSource) {
    return on_stage(__func__, qzsim::fmt("%s, %u", hx(hAout).c_str(), eSource), hAout, [&](Stage& s) {
        s.output_source = eSource;
        return QZ_OK;
    });
}
QZ_RESULT QZ_AOUT_GetOutputSource(QZ_HANDLE hAout, QZ_U32* peSource) {
    return on_stage(__func__, hx(hAout), hAout, [&](Stage& s) {
        if (!peSource) return QZ_ERR_INVALID_PARAMETER;
        *peSource = s.output_source;
        return QZ_OK;
    });
}

QZ_RESULT QZ_AOUT_SetAttr(QZ_HANDLE hAout, QZ_U32 eAttr, const void* pValue) {
    return on_stage(__func__, qzsim::fmt("%s, %u", hx(hAout).c_str(), eAttr), hAout, [&](Stage& s) {
        if (!pValue) return QZ_ERR_INVALID_PARAMETER;
        // No size is passed in, so the attribute alone decides how much is read from pValue: 1
        // byte, 4 bytes or a whole record.
        switch (form_of(eAttr)) {
        case AttrForm::Byte: s.attrs[eAttr] = *static_cast<const QZ_U8*>(pValue); return QZ_OK;
        case AttrForm::Word: {
            uint32_t v;
            // Copied rather than read through a cast pointer, because the caller's buffer need not
            // be aligned for a 32-bit load.
            std::memcpy(&v, pValue, 4);
            s.attrs[eAttr] = v;
            return QZ_OK;
        }
        case AttrForm::Effects: {
            QZ_AOUT_BSEParam_t in;
            // The full record is read even though only one effect is merged, so the caller must
            // supply all of it.
            std::memcpy(&in, pValue, sizeof in);
            merge_effects(s, in, eAttr);
            return QZ_OK;
        }
        case AttrForm::Arc: std::memcpy(&s.arc, pValue, sizeof s.arc); return QZ_OK;
        case AttrForm::Fading: std::memcpy(&s.fading, pValue, sizeof s.fading); return QZ_OK;
        case AttrForm::TxStatus: return QZ_ERR_NOT_SUPPORT;  // read only
        default: return QZ_ERR_INVALID_PARAMETER;
        }
    });
}
QZ_RESULT QZ_AOUT_GetAttr(QZ_HANDLE hAout, QZ_U32 eAttr, void* pValue) {
    return on_stage(__func__, qzsim::fmt("%s, %u", hx(hAout).c_str(), eAttr), hAout, [&](Stage& s) {
        if (!pValue) return QZ_ERR_INVALID_PARAMETER;
        switch (form_of(eAttr)) {
        case AttrForm::Byte:
        case AttrForm::Word: {
            auto it = s.attrs.find(eAttr);
            // An attribute that was never set reads as 0, and find keeps the read from creating
            // it.
            uint32_t v = it == s.attrs.end() ? 0 : it->second;
            // Always writes 4 bytes, so the buffer must hold 4 even for an attribute set from a
            // single byte: an AD volume set as the byte 80 comes back as the 32-bit value 80.
            std::memcpy(pValue, &v, 4);  // bytes read back as 32 bits
            return QZ_OK;
        }
        case AttrForm::Effects: {
            // Each effect attribute returns the whole record, not just its own fields. The
            // high-pass enable is put into byte 10 of this copy only: with the echo on and the
            // filter off, byte 10 reads 1 through the ECHO attribute and 0 through the HPF one.
            QZ_AOUT_BSEParam_t out = s.effects;
            if (eAttr == E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_HPF) out.u8Enable[10] = s.hpf_enable;
            std::memcpy(pValue, &out, sizeof out);
            return QZ_OK;
        }
        case AttrForm::Arc: std::memcpy(pValue, &s.arc, sizeof s.arc); return QZ_OK;
        case AttrForm::Fading: std::memcpy(pValue, &s.fading, sizeof s.fading); return QZ_OK;
        case AttrForm::TxStatus: {
            // Built afresh on each read from the open table and the HDMI path's mode, so there is
            // no stored value for SetAttr to change. The status bytes not filled below are 0.
            QZ_AOUT_HdmiTxStatus_t t{};
            // Reads the table and path directly because the lock is already held; going through a
            // call such as QZ_AOUT_GetDigitalMode would try to take it again.
            t.au8Status[0] = st().table.is_open(QZ_AOUT_PATH_HDMI) ? 1 : 0;  // HDMI output open
            t.au8Status[1] = static_cast<QZ_U8>(st().paths[QZ_AOUT_PATH_HDMI].digital_mode);
            std::memcpy(pValue, &t, sizeof t);
            return QZ_OK;
        }
        default: return QZ_ERR_INVALID_PARAMETER;
        }
    });
}

QZ_RESULT QZ_AOUT_AdvSound_ProcessEnable(QZ_HANDLE hAout, QZ_U32 eAdvSndType) {
    return on_stage(__func__, qzsim::fmt("%s, %u", hx(hAout).c_str(), eAdvSndType), hAout, [&](Stage& s) {
        // One type is held at a time, and a later call replaces it.
        s.adv_type = eAdvSndType;
        return QZ_OK;
    });
}
QZ_RESULT QZ_AOUT_AdvSound_SubProcessEnable(QZ_HANDLE hAout, QZ_U32 eAdvSndFuncType, QZ_U8 bEnable) {
    return on_stage(__func__, qzsim::fmt("%s, %u, %u", hx(hAout).c_str(), eAdvSndFuncType, bEnable), hAout,
                    [&](Stage& s) {
                        s.adv_func[eAdvSndFuncType] = bEnable;
                        return QZ_OK;
                    });
}
QZ_RESULT QZ_AOUT_AdvSound_SetParam(QZ_HANDLE hAout, QZ_U32 eAdvSndParamType, QZ_U16 u16Param1, QZ_U16 u16Param2) {
    return on_stage(__func__, qzsim::fmt("%s, %u, %u, %u", hx(hAout).c_str(), eAdvSndParamType, u16Param1, u16Param2),
                    hAout, [&](Stage& s) {
                        s.adv_param[eAdvSndParamType] = {u16Param1, u16Param2};
                        return QZ_OK;
                    });
}
QZ_RESULT QZ_AOUT_AdvSoundSetParam2(QZ_HANDLE hAout, QZ_U32 eAdvSndParamType, const void* pParam, QZ_U32 u32Size) {
    return on_stage(__func__, qzsim::fmt("%s, %u, %s, %u", hx(hAout).c_str(), eAdvSndParamType, pParam ? "block" : "NULL", u32Size),
                    hAout, [&](Stage& s) {
                        // Only the block type carries a block, of its own size.
                        bool block = eAdvSndParamType == QZ_AOUT_ADVSND_PARAM_BLOCK_TYPE;
                        // Pointer and type must agree: the block type needs a pointer, and every
                        // other type needs NULL. With the two size checks below, only the block
                        // type with its exact size, or another type with NULL and 0, gets through.
                        if (block != (pParam != nullptr)) return QZ_ERR_INVALID_PARAMETER;
                        if (block && u32Size != QZ_AOUT_ADVSND_PARAM_BLOCK_SIZE) return QZ_ERR_INVALID_PARAMETER;
                        if (!block && u32Size != 0) return QZ_ERR_INVALID_PARAMETER;
                        auto p = static_cast<const uint8_t*>(pParam);
                        // The bytes are copied, so the caller may reuse its buffer afterwards. The
                        // checks above guarantee that `p` is not null and the size is exact
                        // whenever the range is used; other types store an empty vector.
                        s.adv_block[eAdvSndParamType] = block ? std::vector<uint8_t>(p, p + u32Size) : std::vector<uint8_t>{};
                        return QZ_OK;
                    });
}

}  // extern "C"
