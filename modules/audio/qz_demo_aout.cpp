// Audio output settings and sound effects on the installed output (_hAoutEnv): each flow
// makes one QZ call and prints its information lines; none prints a verdict line.
#include <cstdio>
#include <cstring>

#include "audio/qz_demo_audio.h"

namespace {

// Exclusive bound: path_ok lets 0 to 12 through and refuses 13. The digital mode flow does not use
// it and has a tighter bound of its own.
constexpr QZ_U32 kPathLimit = 13;  // paths below this are accepted where a flow takes one

// Every flow needs an installed output.
bool installed(const char* fn, int line) {
    // This comparison is the only check of the handle here, so whoever takes the output down must
    // put _hAoutEnv back to QZ_INVALID_HANDLE, or the flows go on to call with a stale handle.
    if (_hAoutEnv != QZ_INVALID_HANDLE) return true;
    // The name and line are those of the flow that was refused, handed in by NEED_AOUT. The escape
    // codes turn the text red and then restore the terminal's colour.
    std::printf("\033[31m [ERROR]:[%s][%d]Install Aout first, please call QZ_DEMO_AOUT_InstallEnv()\033[m\n", fn, line);
    return false;
}
// A macro and not a function, because its return must leave the calling flow and __FUNCTION__ and
// __LINE__ must name that flow. The do/while(0) makes it one statement, so it needs its semicolon
// and also works under an unbraced if. It stands first in a flow, so without an output nothing
// else is printed and no QZ call is made.
#define NEED_AOUT()                                       \
    do {                                                  \
        if (!installed(__FUNCTION__, __LINE__)) return 0; \
    } while (0)

// Turns the library's convention round: QZ_OK becomes the console's 1, any other result becomes 0.
// The code itself is dropped, so a flow ending here fails without saying why.
QZ_U32 pass_on_0(QZ_RESULT r) { return r == QZ_OK ? 1 : 0; }
// 0 passes; otherwise the line and 0.
QZ_U32 pass_or(QZ_RESULT r, const char* err) {
    if (r == QZ_OK) return 1;
    // puts adds the newline, so the texts passed in as err carry none.
    std::puts(err);
    return 0;
}

// The path is unsigned, so one upper comparison covers the whole range: a -1 converted to QZ_U32
// arrives as 4294967295 and is refused. The refusal prints its own line, so callers just return 0.
bool path_ok(QZ_U32 path) {
    if (path < kPathLimit) return true;
    std::puts("[Error]Please set corrent path cfg.");
    return false;
}

// A byte attribute as the flows send it.
QZ_RESULT set_byte(QZ_U32 attr, QZ_U8 v) { return QZ_AOUT_SetAttr(_hAoutEnv, attr, &v); }
// The call receives an address and no size, so the caller has to choose between set_byte and
// set_word by the width the attribute is meant to have. The address is that of the by-value
// parameter, which lives until the call returns.
QZ_RESULT set_word(QZ_U32 attr, QZ_U32 v) { return QZ_AOUT_SetAttr(_hAoutEnv, attr, &v); }
// Hands the caller's word straight to the call. The flows preset it to 0, so it holds a defined
// value even if the call fills only part of it.
QZ_RESULT get_word(QZ_U32 attr, QZ_U32* v) { return QZ_AOUT_GetAttr(_hAoutEnv, attr, v); }

// Capture 1 or 2 to its attribute; any other prints the error.
bool capture_attr(QZ_U32 capture, QZ_U32 first, QZ_U32* attr) {
    // The attribute is computed, not looked up: first must be the capture 1 attribute, and the
    // capture 2 attribute must be the next number. Capture 1 gives first + 0, capture 2 gives
    // first + 1. Reordering those constants would make capture 2 address something else.
    if (capture == 1 || capture == 2) {
        *attr = first + capture - 1;
        return true;
    }
    // *attr is left unwritten on this path, so a caller must return on false before it uses its
    // uninitialised variable.
    std::printf("[ERROR]No capture source:%u\n", capture);
    return false;
}

// One sound effect: a zeroed record, its enable byte 1, its values, one SetAttr.
template <class Fill>
QZ_U32 effect(QZ_U32 attr, int enable_byte, Fill fill) {
    QZ_AOUT_BSEParam_t rec;
    // Clearing the whole record leaves the enable bytes and values of the other effects at 0, so
    // what is sent names just the one effect that the caller fills in.
    std::memset(&rec, 0, sizeof rec);
    // A negative index means that no byte is set here and fill writes the enable itself. This
    // comes before fill, so a fill that writes the same byte has the last word.
    if (enable_byte >= 0) rec.u8Enable[enable_byte] = 1;
    // The fills capture the flow's parameters by reference. That holds because they run here,
    // before the flow returns, and are not kept.
    fill(rec);
    return pass_on_0(QZ_AOUT_SetAttr(_hAoutEnv, attr, &rec));
}

// The two GetMode flows preset mode to 255, so a mode that was not filled in ends in the last
// branch and is shown as None.
void mode_line(const char* who, QZ_U32 mode) {
    if (mode == 0) std::printf("[qz Demo]%s = PCM mode\n", who);
    else if (mode == 1) std::printf("[qz Demo]%s = nonPCM mode (RAW/Bypass)\n", who);
    else std::printf("[qz Demo]%s = None. Something wrong!!!\n", who);
}

}  // namespace

QZ_U32 QZ_DEMO_AOUT_SetTrackMode(QZ_U8 u8Mode) {
    NEED_AOUT();
    std::printf("[qz Demo]Stereo mode: %d\n", u8Mode);
    // The mode is not range-checked here; a value the output does not take shows up only as the
    // call's failure.
    return pass_or(QZ_AOUT_SetTrackMode(_hAoutEnv, u8Mode), "[ERROR]Set track mode fail.");
}

QZ_U32 QZ_DEMO_AOUT_GetTrackMode(void) {
    NEED_AOUT();
    QZ_U32 mode = 255;
    if (QZ_AOUT_GetTrackMode(_hAoutEnv, &mode) != QZ_OK) {
        std::puts("[ERROR]Get track mode fail.");
        return 0;
    }
    std::printf("[qz Demo]QZ_DEMO_AUDIO_OUT_GetMode=%d\n", mode);
    return 1;
}

QZ_U32 QZ_DEMO_AOUT_Mute(QZ_U32 u32MuteType, QZ_U32 u32Path, QZ_U8 bMute) {
    NEED_AOUT();
    // Only the path is checked. The mute type goes to the call as given.
    if (!path_ok(u32Path)) return 0;
    return pass_on_0(QZ_AOUT_SetMute(_hAoutEnv, u32MuteType, u32Path, bMute));
}

QZ_U32 QZ_DEMO_AOUT_GetMute(QZ_U32 u32Path) {
    NEED_AOUT();
    QZ_U8 mute = 0;
    // Unlike the setter, the query does not run path_ok: any path reaches the call, and a refusal
    // there gives 0 without a line.
    if (QZ_AOUT_GetMute(_hAoutEnv, u32Path, &mute) != QZ_OK) return 0;
    std::printf("[qz Demo]QZ_DEMO_AUDIO_OUT_GetMute=%d\n", mute);
    return 1;
}

QZ_U32 QZ_DEMO_AOUT_SetVolume(QZ_U32 u32Path, QZ_U8 u8Volume) {
    NEED_AOUT();
    // Printed before the path check, so this line also appears for a path that is then refused. It
    // shows the request, not the result.
    std::printf("[qz Demo]Volume: %d\n", u8Volume);
    if (!path_ok(u32Path)) return 0;
    return pass_on_0(QZ_AOUT_SetVolume(_hAoutEnv, u32Path, u8Volume));
}

QZ_U32 QZ_DEMO_AOUT_GetVolume(QZ_U32 u32Path) {
    NEED_AOUT();
    QZ_U8 vol = 0;
    if (QZ_AOUT_GetVolume(_hAoutEnv, u32Path, &vol) != QZ_OK) return 0;
    std::printf("[qz Demo]QZ_DEMO_AUDIO_OUT_GetVolume=%d\n", vol);
    return 1;
}

QZ_U32 QZ_DEMO_AOUT_SetADVolume(QZ_U8 u8Volume) {
    NEED_AOUT();
    std::printf("[qz Demo]AD Volume: %d\n", u8Volume);
    return pass_or(set_byte(E_QZ_AOUT_ATTR_AD_VOLUME, u8Volume), "[ERROR]Set volume fail.");
}

QZ_U32 QZ_DEMO_AOUT_GetADVolume(void) {
    NEED_AOUT();
    // The setter sends this attribute as one byte while the query reads into a full word. Starting
    // from 0 keeps the whole word defined whichever width is written.
    QZ_U32 v = 0;
    if (get_word(E_QZ_AOUT_ATTR_AD_VOLUME, &v) != QZ_OK) {
        std::puts("[ERROR]Get volume fail.");
        return 0;
    }
    std::printf("[qz Demo] GetADVolume=%u\n", v);
    return 1;
}

QZ_U32 QZ_DEMO_AOUT_SetADMute(QZ_U8 bMute) {
    NEED_AOUT();
    if (set_byte(E_QZ_AOUT_ATTR_AD_MUTE, bMute) != QZ_OK) {
        std::puts("[ERROR]Set AD mute fail.");
        return 0;
    }
    // Reported only after the call has succeeded, unlike the HDMI and SPDIF mute flows, which
    // print the request first.
    std::printf("[qz Demo]AD mute=%d\n", bMute);
    return 1;
}

QZ_U32 QZ_DEMO_AOUT_GetADMute(void) {
    NEED_AOUT();
    QZ_U32 v = 0;
    if (get_word(E_QZ_AOUT_ATTR_AD_MUTE, &v) != QZ_OK) {
        std::puts("[ERROR]Get AD mute fail.");
        return 0;
    }
    std::printf("[qz Demo]AD mute=%u\n", v);
    return 1;
}

QZ_U32 QZ_DEMO_AOUT_SetCaptureVolume(QZ_U32 u32Capture, QZ_U32 u32Volume) {
    NEED_AOUT();
    QZ_U32 attr;
    // capture_attr has already printed its error when it returns false. Past this line u32Capture
    // is 1 or 2, which is why the two-way choice of error text below is enough.
    if (!capture_attr(u32Capture, E_QZ_AOUT_ATTR_CAPTURE1_VOLUME, &attr)) return 0;
    // Sent as a word, so a volume above 255 reaches the output whole; the AD volume goes as a
    // byte.
    if (set_word(attr, u32Volume) != QZ_OK) {
        std::puts(u32Capture == 1 ? "[ERROR]Set   Capture1 Volume fail." : "[ERROR]Set   Capture2 Volume fail.");
        return 0;
    }
    std::printf("[qz Demo]Capture%u Volume=%u\n", u32Capture, u32Volume);
    return 1;
}

QZ_U32 QZ_DEMO_AOUT_GetCaptureVolume(QZ_U32 u32Capture) {
    NEED_AOUT();
    QZ_U32 attr, v = 0;
    if (!capture_attr(u32Capture, E_QZ_AOUT_ATTR_CAPTURE1_VOLUME, &attr)) return 0;
    if (get_word(attr, &v) != QZ_OK) {
        std::puts(u32Capture == 1 ? "[ERROR]Get Capture1 volume fail." : "[ERROR]Get Capture2 volume fail.");
        return 0;
    }
    std::printf("[qz Demo] GetCapture%u Volume=%u\n", u32Capture, v);
    return 1;
}

QZ_U32 QZ_DEMO_AOUT_SetCaptureMute(QZ_U32 u32Capture, QZ_U8 bMute) {
    NEED_AOUT();
    QZ_U32 attr;
    if (!capture_attr(u32Capture, E_QZ_AOUT_ATTR_CAPTURE1_MUTE, &attr)) return 0;
    // The mute goes as a byte although the capture volume goes as a word; GetCaptureMute reads it
    // back as a word.
    if (set_byte(attr, bMute) != QZ_OK) {
        std::puts(u32Capture == 1 ? "[ERROR]Set Capture1 mute fail." : "[ERROR]Set Capture2 mute fail.");
        return 0;
    }
    std::printf("[qz Demo]Capture%u mute=%d\n", u32Capture, bMute);
    return 1;
}

QZ_U32 QZ_DEMO_AOUT_GetCaptureMute(QZ_U32 u32Capture) {
    NEED_AOUT();
    QZ_U32 attr, v = 0;
    if (!capture_attr(u32Capture, E_QZ_AOUT_ATTR_CAPTURE1_MUTE, &attr)) return 0;
    if (get_word(attr, &v) != QZ_OK) {
        std::puts(u32Capture == 1 ? "[ERROR]Get Capture1 mute fail." : "[ERROR]Get Capture2 mute fail.");
        return 0;
    }
    std::printf("[qz Demo]Capture%u mute=%u\n", u32Capture, v);
    return 1;
}

namespace {
bool delay_ok(QZ_U32 ms) {
    // Both ends count: 0 and 250 pass, 251 is refused. The value is unsigned, so a negative number
    // wraps to a huge one and is refused too.
    if (ms <= 250) return true;
    std::puts("[ERROR]Wrong setting! Please enter 0~250ms value.");
    return false;
}
}  // namespace

QZ_U32 QZ_DEMO_AOUT_SetSpeakerDelay(QZ_U32 u32DelayMs) {
    NEED_AOUT();
    std::printf("[qz Demo]Set speaker delay: %d\n", u32DelayMs);
    // The check comes after the information line and before the call, so an out-of-range delay is
    // shown but leaves the output's setting alone.
    if (!delay_ok(u32DelayMs)) return 0;
    return pass_or(QZ_AOUT_SetDelay(_hAoutEnv, E_QZ_AOUT_DELAY_SPEAKER, u32DelayMs), "[ERROR]Set delay fail.");
}

QZ_U32 QZ_DEMO_AOUT_GetSpeakerDelay(void) {
    NEED_AOUT();
    QZ_U32 ms = 0;
    if (QZ_AOUT_GetDelay(_hAoutEnv, E_QZ_AOUT_DELAY_SPEAKER, &ms) != QZ_OK) {
        std::puts("[ERROR]Get delay fail.");
        return 0;
    }
    std::printf("[qz Demo]Get speaker delay: %d ms\n", ms);
    return 1;
}

QZ_U32 QZ_DEMO_AOUT_SetSPDIFDelay(QZ_U32 u32DelayMs) {
    NEED_AOUT();
    std::printf("[qz Demo]Set spdif delay: %d\n", u32DelayMs);
    if (!delay_ok(u32DelayMs)) return 0;
    // Same limit as the speaker delay, but a failing call gives only 0 here, with no error line.
    return pass_on_0(QZ_AOUT_SetDelay(_hAoutEnv, E_QZ_AOUT_DELAY_SPDIF, u32DelayMs));
}

QZ_U32 QZ_DEMO_AOUT_GetSPDIFDelay(void) {
    NEED_AOUT();
    QZ_U32 ms = 0;
    if (QZ_AOUT_GetDelay(_hAoutEnv, E_QZ_AOUT_DELAY_SPDIF, &ms) != QZ_OK) return 0;
    std::printf("[qz Demo]Get spdif delay: %d ms\n", ms);
    return 1;
}

QZ_U32 QZ_DEMO_AOUT_DIGITAL_SetMode(QZ_U8 u8Path, QZ_U8 u8Mode) {
    NEED_AOUT();
    std::printf("[qz Demo]Digital setPATH: %d,setMODE %d\n", u8Path, u8Mode);
    // Paths 0 to 11 and modes 0 and 1 pass. This is narrower than kPathLimit: path 12 is accepted
    // by the mute and volume flows but refused here.
    if (u8Path > 11 || u8Mode > 1) {
        std::puts("[ERROR]Wrong setting! Please check parameters fo path and mode.");
        return 0;
    }
    return pass_on_0(QZ_AOUT_SetDigitalMode(_hAoutEnv, u8Path, u8Mode));
}

QZ_U32 QZ_DEMO_AOUT_HDMI_Mute(QZ_U8 bMute) {
    NEED_AOUT();
    std::printf("[qz Demo]HDMI mute: %d\n", bMute);
    // The same call as QZ_DEMO_AOUT_Mute, with mute type 0 and the path fixed, so path_ok is not
    // needed.
    return pass_or(QZ_AOUT_SetMute(_hAoutEnv, 0, QZ_AOUT_PATH_HDMI, bMute), "[ERROR]Set mute fail.");
}

QZ_U32 QZ_DEMO_AOUT_HDMI_GetMute(void) {
    NEED_AOUT();
    QZ_U8 mute = 0;
    if (QZ_AOUT_GetMute(_hAoutEnv, QZ_AOUT_PATH_HDMI, &mute) != QZ_OK) {
        std::puts("[ERROR]Get mute status fail.");
        return 0;
    }
    std::printf("[qz Demo]QZ_DEMO_AOUT_HDMI_GetMute=%d\n", mute);
    return 1;
}

QZ_U32 QZ_DEMO_AOUT_HDMI_SetMode(QZ_U8 u8Mode) {
    NEED_AOUT();
    std::printf("[qz Demo]HDMITx set mode: %d\n", u8Mode);
    // Refused without an error line; the SPDIF counterpart prints the accepted values for the same
    // case.
    if (u8Mode >= 2) return 0;
    return pass_on_0(QZ_AOUT_SetDigitalMode(_hAoutEnv, QZ_AOUT_PATH_HDMI, u8Mode));
}

QZ_U32 QZ_DEMO_AOUT_HDMI_GetMode(void) {
    NEED_AOUT();
    QZ_U32 mode = 255;
    // The result is not looked at. If the call leaves mode at 255, mode_line prints the None line,
    // and the flow still returns 1, so success here does not tell that a mode was read.
    QZ_AOUT_GetDigitalMode(_hAoutEnv, QZ_AOUT_PATH_HDMI, &mode);
    mode_line("QZ_DEMO_AUDIO_OUT_HDMI_GetMode", mode);
    return 1;
}

QZ_U32 QZ_DEMO_AOUT_SPDIF_Mute(QZ_U8 bMute) {
    NEED_AOUT();
    std::printf("[qz Demo]SPDIF mute: %d\n", bMute);
    return pass_or(QZ_AOUT_SetMute(_hAoutEnv, 0, QZ_AOUT_PATH_SPDIF, bMute), "[ERROR]Set mute fail.");
}

QZ_U32 QZ_DEMO_AOUT_SPDIF_GetMute(void) {
    NEED_AOUT();
    QZ_U8 mute = 0;
    if (QZ_AOUT_GetMute(_hAoutEnv, QZ_AOUT_PATH_SPDIF, &mute) != QZ_OK) {
        std::puts("[ERROR]Get mute status fail.");
        return 0;
    }
    std::printf("[qz Demo]QZ_DEMO_AUDIO_SPDIF_GetMute=%d\n", mute);
    return 1;
}

QZ_U32 QZ_DEMO_AOUT_SPDIF_SetMode(QZ_U8 u8Mode) {
    NEED_AOUT();
    std::printf("[qz Demo]SPDIF set mode: %d\n", u8Mode);
    if (u8Mode >= 2) {
        std::puts("[ERROR]Wrong setting! Please enter 0:PCM/1:RAW data value.");
        return 0;
    }
    return pass_or(QZ_AOUT_SetDigitalMode(_hAoutEnv, QZ_AOUT_PATH_SPDIF, u8Mode), "[ERROR]Set SPDIF mode fail.");
}

QZ_U32 QZ_DEMO_AOUT_SPDIF_GetMode(void) {
    NEED_AOUT();
    QZ_U32 mode = 255;
    QZ_AOUT_GetDigitalMode(_hAoutEnv, QZ_AOUT_PATH_SPDIF, &mode);
    mode_line("QZ_DEMO_AUDIO_OUT_SPDIF_GetMode", mode);
    return 1;
}

QZ_U32 QZ_DEMO_AOUT_SPDIF_HWEN(QZ_U8 bEnable) {
    NEED_AOUT();
    return pass_or(set_byte(E_QZ_AOUT_ATTR_SPDIF_HW_ENABLE, bEnable), "[ERROR]SPDIF HW Enable fail.");
}

QZ_U32 QZ_DEMO_AOUT_SetOutputSourceInfo(QZ_U32 u32Path, QZ_U32 eSource) {
    NEED_AOUT();
    std::printf("[qz Demo]Path: %d, OutputSource: %d \n", u32Path, eSource);
    if (!path_ok(u32Path)) return 0;
    return pass_on_0(QZ_AOUT_SetOutputSource(_hAoutEnv, eSource));
}

QZ_U32 QZ_DEMO_AOUT_SetBalance(QZ_U8 u8Left) {
    NEED_AOUT();
    // Must come before the subtraction below: with 101 the right side would be -1, which the cast
    // would turn into 255.
    if (u8Left > 100) {
        std::puts("[ERROR]Wrong setting! Please enter 0~100 value.");
        return 0;
    }
    // The right side is whatever the left leaves of 100: left 30 gives right 70, left 100 gives
    // right 0.
    return pass_on_0(QZ_AOUT_SetBalance(_hAoutEnv, u8Left, static_cast<QZ_U8>(100 - u8Left)));
}

QZ_U32 QZ_DEMO_AOUT_SetAMPMute(QZ_U8 u8Amp, QZ_U8 bMute) {
    NEED_AOUT();
    std::printf("[qz Demo]%s u8AMPNUM: %d; bMute: %d \n", __FUNCTION__, u8Amp, bMute);
    if (u8Amp != 1 && u8Amp != 2) {
        std::puts("[ERROR]Wrong setting! Please enter 1 or 2 AMPNUM.");
        return 0;
    }
    // With 1 and 2 the only values left, the else branch can stand for amplifier 2.
    return pass_on_0(set_byte(u8Amp == 1 ? E_QZ_AOUT_ATTR_AMP1_MUTE : E_QZ_AOUT_ATTR_AMP2_MUTE, bMute));
}

QZ_U32 QZ_DEMO_AOUT_SetCaptureSource(QZ_U32 u32CapDevice, QZ_U32 u32SourceType) {
    NEED_AOUT();
    std::printf("[qz Demo]%s u32CapDevice: %d; u32SourceType: %d \n", __FUNCTION__, u32CapDevice, u32SourceType);
    if (u32CapDevice != 1 && u32CapDevice != 2) {
        std::puts("[ERROR]Wrong setting! Please enter 1 or 2 capture device number.");
        return 0;
    }
    // Both attributes are named, so unlike capture_attr this does not rely on their numbers being
    // consecutive. The source type is passed unchecked.
    return pass_on_0(set_word(u32CapDevice == 1 ? E_QZ_AOUT_ATTR_CAPTURE1_SOURCE : E_QZ_AOUT_ATTR_CAPTURE2_SOURCE,
                              u32SourceType));
}

namespace {
// Karaoke path 0 PCM, 1 microphone, 2 MP3 to the mute or volume attribute.
bool ktv_attr(QZ_U8 path, bool volume, QZ_U32* attr) {
    // Both tables are indexed by the karaoke path, so their entries must stay in the same order:
    // PCM, microphone, MP3.
    static const QZ_U32 kMute[3] = {E_QZ_AOUT_ATTR_KTV_PCM_MUTE, E_QZ_AOUT_ATTR_KTV_MIC_MUTE, E_QZ_AOUT_ATTR_KTV_MP3_MUTE};
    static const QZ_U32 kVol[3] = {E_QZ_AOUT_ATTR_KTV_PCM_VOLUME, E_QZ_AOUT_ATTR_KTV_MIC_VOLUME,
                                   E_QZ_AOUT_ATTR_KTV_MP3_VOLUME};
    // Guards the table lookups below, which have three entries each. On false *attr stays
    // unwritten and the callers return at once.
    if (path > 2) {
        std::puts("[ERROR]Wrong setting! Please enter 0:PCM / 1:MIC / 2:MP3 KTV PATH.");
        return false;
    }
    *attr = volume ? kVol[path] : kMute[path];
    return true;
}
}  // namespace

QZ_U32 QZ_DEMO_AOUT_SetKTVMute(QZ_U8 u8KtvPath, QZ_U8 bMute) {
    NEED_AOUT();
    std::printf("[qz Demo]%s u8KTVPath: %d; bMute: %d \n", __FUNCTION__, u8KtvPath, bMute);
    QZ_U32 attr;
    if (!ktv_attr(u8KtvPath, false, &attr)) return 0;
    return pass_on_0(set_byte(attr, bMute));
}

QZ_U32 QZ_DEMO_AOUT_SetKTVVolume(QZ_U8 u8KtvPath, QZ_U8 u8Volume) {
    NEED_AOUT();
    std::printf("[qz Demo]%s u8KTVPath: %d; pu8Vol: %d \n", __FUNCTION__, u8KtvPath, u8Volume);
    QZ_U32 attr;
    if (!ktv_attr(u8KtvPath, true, &attr)) return 0;
    return pass_on_0(set_byte(attr, u8Volume));
}

QZ_U32 QZ_DEMO_AOUT_AdvSoundProcessEnable(QZ_U32 eAdvSndType) {
    NEED_AOUT();
    std::printf("[qz Demo]%s eAdvSndType: %d \n", __FUNCTION__, eAdvSndType);
    // The three advanced sound flows check no range of their own. A type the library refuses is
    // seen only as a return of 0.
    return pass_on_0(QZ_AOUT_AdvSound_ProcessEnable(_hAoutEnv, eAdvSndType));
}

QZ_U32 QZ_DEMO_AOUT_AdvSoundSubProcessEnable(QZ_U32 eAdvSndFuncType, QZ_U8 bEnable) {
    NEED_AOUT();
    std::printf("[qz Demo]%s eAdvSndFuncType: %d; bEnable: %d \n", __FUNCTION__, eAdvSndFuncType, bEnable);
    return pass_on_0(QZ_AOUT_AdvSound_SubProcessEnable(_hAoutEnv, eAdvSndFuncType, bEnable));
}

QZ_U32 QZ_DEMO_AOUT_AdvSoundSetParam(QZ_U32 eAdvSndParamType, QZ_U16 u16Param1, QZ_U16 u16Param2) {
    NEED_AOUT();
    std::printf("[qz Demo]%s eAdvSndParamType: %d; u16Param1: %d, u16Param2: %d \n", __FUNCTION__, eAdvSndParamType,
                u16Param1, u16Param2);
    return pass_on_0(QZ_AOUT_AdvSound_SetParam(_hAoutEnv, eAdvSndParamType, u16Param1, u16Param2));
}

QZ_U32 QZ_DEMO_AOUT_SetPrescale(QZ_U16 u16Prescale) {
    NEED_AOUT();
    std::printf("[qz Demo]%s pu16Prescale: %d, \n", __FUNCTION__, u16Prescale);
    // The second argument is the index of this effect's enable byte. Each effect flow pairs its
    // attribute with its own index, and the two must be changed together.
    return effect(E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_PRESCALE, 0,
                  [&](QZ_AOUT_BSEParam_t& r) { r.u16Prescale = u16Prescale; });
}

QZ_U32 QZ_DEMO_AOUT_SetGEQ(QZ_U16 u16Band1, QZ_U16 u16Band2, QZ_U16 u16Band3, QZ_U16 u16Band4, QZ_U16 u16Band5) {
    NEED_AOUT();
    std::printf("[qz Demo]%s u16Band1: %d, u16Band2: %d, u16Band3: %d, u16Band4: %d, u16Band5: %d, \n", __FUNCTION__,
                u16Band1, u16Band2, u16Band3, u16Band4, u16Band5);
    return effect(E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_EQ, 1, [&](QZ_AOUT_BSEParam_t& r) {
        r.u8GeqBands = 5;
        const QZ_U16 bands[5] = {u16Band1, u16Band2, u16Band3, u16Band4, u16Band5};
        // Copies five 16-bit values, 10 bytes, in band order. The band count of 5 set above must
        // match, and any further entries of the record stay 0.
        std::memcpy(r.u16Geq, bands, sizeof bands);
    });
}

QZ_U32 QZ_DEMO_AOUT_SetPEQ(const QZ_U16* pu16Bands) {
    NEED_AOUT();
    // Null is all that can be checked: the length is not passed, so the caller must supply 24
    // values, eight bands of three.
    if (!pu16Bands) {
        std::puts("[Error]Invalid parameter !");
        return 0;
    }
    return effect(E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_PEQ, 2, [&](QZ_AOUT_BSEParam_t& r) {
        for (int i = 0; i < 8; ++i) {
            // Each band takes three consecutive values in the order Fc, gain, Q. Band index 2
            // reads entries 6, 7 and 8; the last band, index 7, ends at entry 23.
            r.stPeq[i].u16Fc = pu16Bands[3 * i];
            r.stPeq[i].u16Gain = pu16Bands[3 * i + 1];
            r.stPeq[i].u16Q = pu16Bands[3 * i + 2];
            // The flow's name is written out because __FUNCTION__ inside a lambda names the
            // lambda's call operator. Bands are printed from 1, and gain comes before Fc, unlike
            // the input order.
            std::printf("[qz Demo]%s Band%d, Gain:%d, Fc:%d, Qvalue:%d \n", "QZ_DEMO_AOUT_SetPEQ", i + 1,
                        r.stPeq[i].u16Gain, r.stPeq[i].u16Fc, r.stPeq[i].u16Q);
        }
        r.u8PeqBands = 8;
    });
}

QZ_U32 QZ_DEMO_AOUT_SetTreble(QZ_U16 u16Treble) {
    NEED_AOUT();
    std::printf("[qz Demo]%s u16Trebel: %d, \n", __FUNCTION__, u16Treble);
    return effect(E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_TREBLE, 3, [&](QZ_AOUT_BSEParam_t& r) { r.u16Treble = u16Treble; });
}

QZ_U32 QZ_DEMO_AOUT_SetBass(QZ_U16 u16Bass) {
    NEED_AOUT();
    std::printf("[qz Demo]%s u16Bass: %d, \n", __FUNCTION__, u16Bass);
    return effect(E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_BASS, 4, [&](QZ_AOUT_BSEParam_t& r) { r.u16Bass = u16Bass; });
}

QZ_U32 QZ_DEMO_AOUT_SetAVC(QZ_U16 u16Threshold, QZ_U16 u16AttackTime, QZ_U16 u16ReleaseTime) {
    NEED_AOUT();
    std::printf("[qz Demo]%s u16AvcThr: %d, u16AvcAT: %d, u16AvcRT: %d\n", __FUNCTION__, u16Threshold, u16AttackTime,
                u16ReleaseTime);
    // The threshold and both times go into the record exactly as typed, with no conversion or
    // range check.
    return effect(E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_AVC, 5, [&](QZ_AOUT_BSEParam_t& r) {
        r.u16AvcThreshold = u16Threshold;
        r.u16AvcAttack = u16AttackTime;
        r.u16AvcRelease = u16ReleaseTime;
    });
}

QZ_U32 QZ_DEMO_AOUT_SetSurround(QZ_U16 u16XA, QZ_U16 u16XB, QZ_U16 u16XK, QZ_U16 u16LpGain) {
    NEED_AOUT();
    std::printf("[qz Demo]%s u16XA: %d, u16XB: %d, u16XK: %d, u16LpGain: %d\n", __FUNCTION__, u16XA, u16XB, u16XK,
                u16LpGain);
    return effect(E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_SURROUND, 6, [&](QZ_AOUT_BSEParam_t& r) {
        r.u16SurroundXA = u16XA;
        r.u16SurroundXB = u16XB;
        r.u16SurroundXK = u16XK;
        r.u16SurroundLpGain = u16LpGain;
    });
}

QZ_U32 QZ_DEMO_AOUT_SetSoundMode(QZ_U8 u8SoundMode) {
    NEED_AOUT();
    std::printf("[qz Demo]%s u8Soundmode: %d \n", __FUNCTION__, u8SoundMode);
    // The byte is widened into a 32-bit field of the record. Enable index 8 follows surround's 6;
    // no flow here sets index 7.
    return effect(E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_SOUNDMODE, 8,
                  [&](QZ_AOUT_BSEParam_t& r) { r.u32SoundMode = u8SoundMode; });
}

QZ_U32 QZ_DEMO_AOUT_SetDRC(QZ_U16 u16Threshold) {
    NEED_AOUT();
    std::printf("[qz Demo]%s u16DrcThr: %d \n", __FUNCTION__, u16Threshold);
    return effect(E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_DRC, 9,
                  [&](QZ_AOUT_BSEParam_t& r) { r.u16DrcThreshold = u16Threshold; });
}

QZ_U32 QZ_DEMO_AOUT_SetNR(QZ_U16 u16Threshold) {
    NEED_AOUT();
    std::printf("[qz Demo]%s u16NRThr: %d \n", __FUNCTION__, u16Threshold);
    return effect(E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_NR, 11,
                  [&](QZ_AOUT_BSEParam_t& r) { r.u16NrThreshold = u16Threshold; });
}

QZ_U32 QZ_DEMO_AOUT_SetEcho(QZ_U16 u16Echo) {
    NEED_AOUT();
    std::printf("[qz Demo]%s u16Echo: %d \n", __FUNCTION__, u16Echo);
    // Uses enable index 10, the same byte as the high-pass filter below; the attribute passed with
    // the record tells the two apart.
    return effect(E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_ECHO, 10, [&](QZ_AOUT_BSEParam_t& r) { r.u16Echo = u16Echo; });
}

// The high-pass filter's record carries only its enable, in byte 10; the output reads that
// byte of attribute 28 as the filter's switch (not as the echo's).
QZ_U32 QZ_DEMO_AOUT_EnableHPF(QZ_U8 bEnable) {
    NEED_AOUT();
    std::printf("[qz Demo]%s Enable HPF: %d \n", __FUNCTION__, bEnable);
    // The -1 keeps effect from forcing an enable to 1, so bEnable 0 sends an all-zero record that
    // switches the filter off. The other effect flows always send their enable as 1 and so offer
    // no way to switch off.
    return effect(E_QZ_AOUT_PARAMTYPE_BASIC_SOUNDEFFECT_HPF, -1, [&](QZ_AOUT_BSEParam_t& r) { r.u8Enable[10] = bEnable; });
}
