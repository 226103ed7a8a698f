// The descriptor values that the command catalogue shares: the kinds with
// their default texts and ranges, the enumeration table, and the entry points
// of the catalogue builder. Each family file under catalogue/ includes this.
#ifndef DEMO_CATALOGUE_H
#define DEMO_CATALOGUE_H

#include <cstdint>
#include <string_view>

#include "qz_common.h"
#include "demo_descriptor.h"
#include "demo_operator.h"

namespace demo_symbols {

// Builds the catalogue once (later calls do nothing): the framework family,
// then every module family, help last.
void demo_cmd_catalogue_init();

// The kinds and their default texts and ranges; a command with a different
// text or range builds its own demo_type.
namespace kinds {
// The five values are the hint text, the minimum, the maximum, a one and the closed flag, in the
// same order in which demo_enum passes them. Being inline, each kind is a single object shared by
// all the family files that include this header, so editing a text or range here changes every
// command that uses the kind.
inline const demo_type<unsigned int> U32{"QZ_U32.", 0u, 0xFFFFFFFFu, 1u, false};
inline const demo_type<unsigned short> U16{"QZ_U16.", 0, 65535, 1, false};
inline const demo_type<unsigned char> U8{"QZ_U8.", 0, 255, 1, false};
// Stored in the same unsigned char as U8 but with its own text and range. The closed flag matters
// here: it makes the maximum part of the range, so both 0 and 1 are accepted, while an open top
// would leave only 0.
inline const demo_type<unsigned char> BOOL{"QZ_BOOL.", 0, 1, 1, true};
inline const demo_type<int> S32{"QZ_S32.", INT32_MIN, INT32_MAX, 1, false};
inline const demo_type<signed char> S8{"QZ_S8.", -128, 127, 1, false};
// The complement of zero sets all 64 bits, which gives the maximum 18446744073709551615. The
// bounds are written as unsigned long long so that they match the kind's type without narrowing.
inline const demo_type<unsigned long long> U64{"QZ_U64.", 0ull, ~0ull, 1ull, false};
// The null second argument means that the text has no pattern to match, as with DEMO_STRING below.
inline const demo_string<char const*> STR{"QZ_SRTING.", nullptr};
// Covers the same range as the QZ_DBG_LEVEL_e row of the table, 0 to 4 inclusive, but is written
// with the enumerators. The two are separate definitions, so a change to one has to be repeated in
// the other. The cast is needed because C++ does not convert an integer to an enumeration
// implicitly.
inline const demo_type<QZ_DBG_LEVEL_e> LV{"QZ_DBG_LEVEL_e.", QZ_DBG_LEVEL_NONE, QZ_DBG_LEVEL_ALL,
                                          static_cast<QZ_DBG_LEVEL_e>(1), true};

// A text word with its own description and no pattern.
constexpr demo_string<char const*> DEMO_STRING(const char* text) { return demo_string<char const*>(text, nullptr); }
} // namespace kinds

// One row of the enumeration table: the text the hint prints and the range
// that every use of the enumeration shares.
struct demo_enum_row {
    // Lookup key, compared character by character with the spelling given to QZ_ENUM. A qualified
    // type needs its qualifier here too, as in bringup_walker::Level, and an alias of a listed
    // type would not be found under its own name.
    const char* name;
    // Shown to the user and independent of the key: some rows add a full stop and others use a
    // phrase, such as "memc level.".
    const char* text;
    // Bounds are 64 bits wide so that one row type can hold both small ranges and unsigned 32-bit
    // masks. The value 0xFFFFFFFF stays 4294967295 here, whereas a signed 32-bit field could not
    // represent it.
    int64_t min;
    int64_t max;
    // True when max itself is accepted, false when the range stops just below it. The row for
    // bringup_walker::Level shows the open form: its maximum is 4 and its text says 0~3. Check
    // this flag whenever max is changed, or the last value is gained or lost by one.
    bool closed;
};

// It has to be constexpr because demo_enum_lookup reads it during compilation. The rows are kept
// roughly in alphabetical order for the reader only, since the search does not depend on it. A
// name entered twice would compile, but only its first row would ever be used.
inline constexpr demo_enum_row demo_enum_table[] = {
    {"bringup_walker::Level", "print level, 0~3.", 0, 4, false},
    {"E_CALLBACKTYPE", "E_CALLBACKTYPE", 0, 5, true},
    {"EN_CAP_MEM_FORMAT_e", "EN_CAP_MEM_FORMAT_e", 0, 8, false},
    {"EN_DEVICE_DISPOUT_3DFORMAT", "3d type value.", 0, 32, false},
    {"EN_DEVICE_DISPOUT_FrcMfcLevel_e", "memc level.", 0, 8, true},
    {"QZ_ACAP_AudioCaptureSourceType_e", "QZ_ACAP_AudioCaptureSourceType_e", 0, 34, false},
    {"QZ_ACAP_AudioDeviceType_e", "QZ_ACAP_AudioDeviceType_e", 0, 5, false},
    {"QZ_AFE_CallbackEvent_e", "QZ_AFE_CallbackEvent_e", 1, 0xFFFFFFFF, false},
    {"QZ_AFE_IF_FreqType_e", "QZ_AFE_IF_FreqType_e", 0, 11, false},
    {"QZ_AFE_RFBAND_e", "QZ_AFE_RFBAND_e", 0, 3, false},
    {"QZ_AFE_SetAttr_ParamType_e", "QZ_AFE_SetAttr_ParamType_e", 0, 1, true},
    {"QZ_AFE_SIF_AudioStandard_Type_e", "QZ_AFE_SIF_AudioStandard_Type_e", 0, 15, false},
    {"QZ_AFE_VideoStandard_e", "QZ_AFE_VideoStandard_e", 0, 10, false},
    {"QZ_AOUT_AdvSndFuncType_e", "QZ_AOUT_AdvSndFuncType_e", 0, 43, false},
    {"QZ_AOUT_AdvSndParamType_e", "QZ_AOUT_AdvSndParamType_e", 0, 151, false},
    {"QZ_AOUT_AdvSndType_e", "QZ_AOUT_AdvSndType_e", 0, 13, false},
    {"QZ_AOUT_AttrType_e", "QZ_AOUT_AttrType_e", 0, 255, false},
    {"QZ_AOUT_DelayType_e", "QZ_AOUT_DelayType_e", 0, 2, false},
    {"QZ_AOUT_DigitalMode_e", "QZ_AOUT_DigitalMode_e", 0, 2, false},
    {"QZ_AOUT_MuteType_e", "QZ_AOUT_MuteType_e", 0, 5, false},
    {"QZ_AOUT_Output_SourceType_e", "QZ_AOUT_Output_SourceType_e", 0, 2, true},
    {"QZ_AOUT_Path_e", "QZ_AOUT_Path_e.", 0, 12, false},
    {"QZ_AOUT_TrackMode_e", "QZ_AOUT_TrackMode_e", 0, 255, true},
    {"QZ_AUDIO_AttrType_e", "QZ_AUDIO_AttrType_e", 0, 43, false},
    {"QZ_AUDIO_CodecType_e", "QZ_AUDIO_CodecType_e", 0, 54, false},
    {"QZ_AUDIO_PlayerType_e", "QZ_AUDIO_PlayerType_e", 0, 5, true},
    {"QZ_CEC_DeviceLA_e", "QZ_CEC_DeviceLA_e", 0, 15, true},
    {"QZ_CEC_MsgTransType_e", "QZ_CEC_MsgTransType_e", 0, 2, true},
    {"QZ_CEC_OpCode_e", "QZ_CEC_OpCode_e", 0, 255, true},
    {"QZ_DBG_LEVEL_e", "QZ_DBG_LEVEL_e.", 0, 4, true},
    {"QZ_DEMO_AUDIO_InputSourceType_e", "QZ_DEMO_AUDIO_InputSourceType_e.", 0, 10, false},
    {"QZ_DEMO_DBG_LEVEL_e", "QZ_DEMO_DBG_LEVEL_e.", 0, 6, false},
    {"QZ_DEMO_SCRIPT_DISPLAY_InputSrcType_e", "QZ_DEMO_SCRIPT_DISPLAY_InputSrcType_e", 0, 13, false},
    {"QZ_DEMO_SCRIPT_DISPOUT_InputSrcType_e", "QZ_DEMO_SCRIPT_DISPOUT_InputSrcType_e", 0, 13, false},
    {"QZ_DEMO_SCRIPT_HandleType_e", "QZ_DEMO_SCRIPT_HandleType_e.", 0, 3, false},
    {"QZ_DEMO_SCRIPT_ParamFromType_e", "QZ_DEMO_SCRIPT_ParamFromType_e.", 0, 2, false},
    {"QZ_DEMO_SCRIPTS_DMX_Path_e", "QZ_DEMO_SCRIPTS_DMX_Path_e.", 0, 26, false},
    {"QZ_DISPLAY_COLOR_STAGE_e", "QZ_DISPLAY_COLOR_STAGE_e", 1, 3, true},
    {"QZ_DISPLAY_COLORRANGE_e", "QZ_DISPLAY_COLORRANGE_e", 0, 4, true},
    {"QZ_DISPLAY_DYNAMIC_CONTRAST_TYPE_e", "QZ_DISPLAY_DYNAMIC_CONTRAST_TYPE_e", 0, 6, true},
    {"QZ_DISPLAY_GAMMA_BIT_TYPE_e", "QZ_DISPLAY_GAMMA_BIT_TYPE_e", 0, 1, true},
    {"QZ_DISPLAY_GAMMA_ENTRY_TYPE_e", "QZ_DISPLAY_GAMMA_ENTRY_TYPE_e", 0, 1, true},
    {"QZ_DISPLAY_OutputTiming_e", "QZ_DISPLAY_OutputTiming_e", 0, 27, false},
    {"QZ_DISPLAY_PictureMode_TYPE_e", "QZ_DISPLAY_PictureMode_TYPE_e", 1, 31, true},
    {"QZ_DISPLAY_Test_Pattern_Mode_e", "QZ_DISPLAY_Test_Pattern_Mode_e", 0, 7, true},
    {"QZ_DISPLAY_XVYCC_FORMAT_e", "QZ_DISPLAY_XVYCC_FORMAT_e", 0, 255, false},
    {"QZ_DISPOUT_CvbsAttrType_e", "QZ_DISPOUT_CvbsAttrType_e.", 0, 8, false},
    {"QZ_DISPOUT_DeviceType_e", "QZ_DISPOUT_DeviceType_e", 0, 255, false},
    {"QZ_DISPOUT_FRCAttrType_e", "QZ_DISPOUT_FRCAttrType_e.", 0, 16, false},
    {"QZ_DISPOUT_HdmiAttrType_e", "QZ_DISPOUT_HdmiAttrType_e.", 0, 11, false},
    {"QZ_DISPOUT_PanelAttrType_e", "QZ_DISPOUT_PanelAttrType_e.", 0, 11, false},
    {"QZ_DISPOUT_TimingType_e", "timing type value.", 0, 255, false},
    {"QZ_DISPOUT_YpbprAttrType_e", "QZ_DISPOUT_YpbprAttrType_e.", 0, 0, false},
    {"QZ_DMX_SectCrcMode_e", "QZ_DMX_SectCrcMode_e", 0, 3, false},
    {"QZ_DMX_SectMode_e", "QZ_DMX_SectMode_e", 0, 3, false},
    {"QZ_DMX_SrcInput_e", "QZ_DMX_SrcInput_e", 0, 257, true},
    {"QZ_DSC_ParamType_e", "QZ_DSC_ParamType_e", 0, 1, true},
    {"QZ_EXTIN_ADC_CALIBRATION_TYPE_E", "QZ_EXTIN_ADC_CALIBRATION_TYPE_E", 0, 1, true},
    {"QZ_EXTIN_CallbackEvent_e", "QZ_EXTIN_CallbackEvent_e", 1, 0xFFFFFFFF, false},
    {"QZ_EXTIN_GetAttr_e", "QZ_EXTIN_GetAttr_e", 0, 5, false},
    {"QZ_EXTIN_INPUTSOURCE_TYPE_e", "QZ_EXTIN_INPUTSOURCE_TYPE_e", 0, 6, false},
    {"QZ_EXTIN_SIGNAL_STATUS_e", "QZ_EXTIN_SIGNAL_STATUS_e", 0, 2, false},
    {"QZ_EXTIN_TVSYSTEM_E", "QZ_EXTIN_TVSYSTEM_E", 0, 15, false},
    {"QZ_FLASH_Type_e", "QZ_FLASH_Type_e", 0, 3, false},
    {"QZ_GPIO_Level_e", "QZ_GPIO_Level_e", 0, 1, true},
    {"QZ_INJECT_StreamType_e", "QZ_INJECT_StreamType_e", 0, 5, false},
    {"QZ_MHL_VbusCrtl_Type_e", "QZ_MHL_VbusCrtl_Type_e", 0, 2, true},
    {"QZ_PCMCIA_Module_e", "QZ_PCMCIA_Module_e", 0, 1, true},
    {"QZ_PM_LedMode_e", "QZ_PM_LedMode_e", 0, 4, true},
    {"QZ_PM_ModuleClass_e", "QZ_PM_ModuleClass_e.", 1, 4, true},
    {"QZ_PM_RtcMode_e", "QZ_PM_RtcMode_e", 0, 1, true},
    {"QZ_PM_Type_e", "QZ_PM_Type_e", 0, 1, true},
    {"QZ_SMC_CardDetectType_e", "QZ_SMC_CardDetectType_e", 0, 2, false},
    {"QZ_SMC_Class_e", "QZ_SMC_Class_e", 0, 3, false},
    {"QZ_SMC_Clock_e", "QZ_SMC_Clock_e", 0, 4, false},
    {"QZ_SMC_Protocol_e", "QZ_SMC_Protocol_e", 0, 15, false},
    {"QZ_SMC_Standard_e", "QZ_SMC_Standard_e", 0, 5, false},
    {"QZ_SMC_VccMode_e", "QZ_SMC_VccMode_e", 0, 3, false},
    {"QZ_SYNC_SyncMode_e", "QZ_SYNC_SyncMode_e", 0, 7, false},
    {"QZ_SYS_DMA_SrcDev_e", "QZ_SYS_DMA_SrcDev_e.", 0, 11, false},
    {"QZ_TUNER_Mode_e", "QZ_TUNER_Mode_e", 1, 512, true},
    {"QZ_V3D_3dType_e", "QZ_V3D_3dType_e.", 0, 15, false},
    {"QZ_V3D_ParamsType_e", "QZ_V3D_ParamsType_e", 0, 7, false},
    {"QZ_VIDEO_CodecType_e", "QZ_VIDEO_CodecType_e", 0, 18, false},
    {"QZ_VIDEO_FlushType_e", "QZ_VIDEO_FlushType_e", 1, 2, true},
    {"QZ_VIDEO_Speed_e", "QZ_VIDEO_Speed_e", 0, 10, true},
    {"QZ_VIDEO_StreamType_e", "QZ_VIDEO_StreamType_e", 0, 5, false},
    {"QZ_VIDEO_TrickDec_e", "QZ_VIDEO_TrickDec_e", 0, 3, false},
    {"QZ_VIDEO_VdecStage_e", "QZ_VIDEO_VdecStage_e", 0, 3, true},
    {"QZ_VMON_FastZapSignal_e", "QZ_VMON_FastZapSignal_e", 1, 4, true},
    {"QZ_VMON_ParamType_e", "QZ_VMON_ParamType_e", 0, 6, true},
    {"QZ_VMON_Path_e", "QZ_VMON_Path_e.", 0, 2, false},
};

// The row of an enumeration, found at compile time: a name missing from the
// table does not compile.
consteval demo_enum_row demo_enum_lookup(std::string_view name) {
    // A plain scan from the top costs nothing at run time, because a consteval function is
    // evaluated wholly by the compiler. The comparison is on the characters, not the pointers,
    // since one side is a string_view.
    for (const auto& r : demo_enum_table) {
        if (name == r.name) return r;
    }
    // Never thrown in a running program: reaching a throw stops the call from being a constant
    // expression, so the compiler rejects the QZ_ENUM that named the unknown enumeration. The cure
    // is to add a row to the table.
    throw "enumeration missing from demo_enum_table";
}

// Turns a table row into a typed descriptor by narrowing the 64-bit bounds to the type in which
// demo_type compares. That type matters for masks: a maximum of 0xFFFFFFFF cast to a signed 32-bit
// type becomes -1, which lies below a minimum of 1 and leaves no valid value. A specialisation of
// demo_compares_unsigned must be declared before the first use that instantiates the descriptor
// for that enumeration.
template <class E>
demo_type<E> demo_enum(const demo_enum_row& r) {
    using B = typename demo_type<E>::bound_type;
    // The row may be a temporary that ends with the calling expression, but its text points to a
    // string literal, which lives as long as the program, so the pointer stays valid in the
    // descriptor.
    return demo_type<E>(r.text, static_cast<B>(r.min), static_cast<B>(r.max), B{1}, r.closed);
}

// The shared descriptor of an enumeration, e.g. QZ_ENUM(QZ_FLASH_Type_e).
// The HT, PF and DLV kinds are QZ_ENUM(QZ_DEMO_SCRIPT_HandleType_e),
// QZ_ENUM(QZ_DEMO_SCRIPT_ParamFromType_e) and QZ_ENUM(QZ_DEMO_DBG_LEVEL_e).
// Bit-mask enumerations that compare unsigned say so in their family file:
//   template <> struct demo_symbols::demo_compares_unsigned<QZ_AFE_CallbackEvent_e> : std::true_type {};
#define QZ_ENUM(E) ::demo_symbols::demo_enum<E>(::demo_symbols::demo_enum_lookup(#E))

} // namespace demo_symbols

#endif // DEMO_CATALOGUE_H
