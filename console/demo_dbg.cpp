#include "demo_dbg.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <tuple>
#include <type_traits>

// Every API module that is part of the build brings its header; a module whose header is
// absent still has its row, answering QZ_ERR_NOT_SUPPORT, so the names stay the 29 the
// commands accept.
#if __has_include("qz_afe.h")
#include "qz_afe.h"
#define QZ_DBG_ROW_AFE QZ_DBG_ROW(AFE)
#else
#define QZ_DBG_ROW_AFE QZ_DBG_ABSENT(AFE)
#endif
#if __has_include("qz_aout.h")
#include "qz_aout.h"
#define QZ_DBG_ROW_AOUT QZ_DBG_ROW(AOUT)
#else
#define QZ_DBG_ROW_AOUT QZ_DBG_ABSENT(AOUT)
#endif
#if __has_include("qz_audio.h")
#include "qz_audio.h"
#define QZ_DBG_ROW_AUDIO QZ_DBG_ROW(AUDIO)
#else
#define QZ_DBG_ROW_AUDIO QZ_DBG_ABSENT(AUDIO)
#endif
#if __has_include("qz_cap.h")
#include "qz_cap.h"
#define QZ_DBG_ROW_CAP QZ_DBG_ROW(CAP)
#else
#define QZ_DBG_ROW_CAP QZ_DBG_ABSENT(CAP)
#endif
#if __has_include("qz_cec.h")
#include "qz_cec.h"
#define QZ_DBG_ROW_CEC QZ_DBG_ROW(CEC)
#else
#define QZ_DBG_ROW_CEC QZ_DBG_ABSENT(CEC)
#endif
#if __has_include("qz_cipher.h")
#include "qz_cipher.h"
#define QZ_DBG_ROW_CIPHER QZ_DBG_ROW(CIPHER)
#else
#define QZ_DBG_ROW_CIPHER QZ_DBG_ABSENT(CIPHER)
#endif
#if __has_include("qz_display.h")
#include "qz_display.h"
#define QZ_DBG_ROW_DISPLAY QZ_DBG_ROW(DISPLAY)
#else
#define QZ_DBG_ROW_DISPLAY QZ_DBG_ABSENT(DISPLAY)
#endif
#if __has_include("qz_dispout.h")
#include "qz_dispout.h"
#define QZ_DBG_ROW_DISPOUT QZ_DBG_ROW(DISPOUT)
#else
#define QZ_DBG_ROW_DISPOUT QZ_DBG_ABSENT(DISPOUT)
#endif
#if __has_include("qz_dmx.h")
#include "qz_dmx.h"
#define QZ_DBG_ROW_DMX QZ_DBG_ROW(DMX)
#else
#define QZ_DBG_ROW_DMX QZ_DBG_ABSENT(DMX)
#endif
#if __has_include("qz_dsc.h")
#include "qz_dsc.h"
#define QZ_DBG_ROW_DSC QZ_DBG_ROW(DSC)
#else
#define QZ_DBG_ROW_DSC QZ_DBG_ABSENT(DSC)
#endif
#if __has_include("qz_extin.h")
#include "qz_extin.h"
#define QZ_DBG_ROW_EXTIN QZ_DBG_ROW(EXTIN)
#else
#define QZ_DBG_ROW_EXTIN QZ_DBG_ABSENT(EXTIN)
#endif
#if __has_include("qz_flash.h")
#include "qz_flash.h"
#define QZ_DBG_ROW_FLASH QZ_DBG_ROW(FLASH)
#else
#define QZ_DBG_ROW_FLASH QZ_DBG_ABSENT(FLASH)
#endif
#if __has_include("qz_gpio.h")
#include "qz_gpio.h"
#define QZ_DBG_ROW_GPIO QZ_DBG_ROW(GPIO)
#else
#define QZ_DBG_ROW_GPIO QZ_DBG_ABSENT(GPIO)
#endif
#if __has_include("qz_iic.h")
#include "qz_iic.h"
#define QZ_DBG_ROW_IIC QZ_DBG_ROW(IIC)
#else
#define QZ_DBG_ROW_IIC QZ_DBG_ABSENT(IIC)
#endif
#if __has_include("qz_injplay.h")
#include "qz_injplay.h"
#define QZ_DBG_ROW_INJPLAY QZ_DBG_ROW(INJPLAY)
#else
#define QZ_DBG_ROW_INJPLAY QZ_DBG_ABSENT(INJPLAY)
#endif
#if __has_include("qz_inject.h")
#include "qz_inject.h"
#define QZ_DBG_ROW_INJECT QZ_DBG_ROW(INJECT)
#else
#define QZ_DBG_ROW_INJECT QZ_DBG_ABSENT(INJECT)
#endif
#if __has_include("qz_mhl.h")
#include "qz_mhl.h"
#define QZ_DBG_ROW_MHL QZ_DBG_ROW(MHL)
#else
#define QZ_DBG_ROW_MHL QZ_DBG_ABSENT(MHL)
#endif
#if __has_include("qz_pcmcia.h")
#include "qz_pcmcia.h"
#define QZ_DBG_ROW_PCMCIA QZ_DBG_ROW(PCMCIA)
#else
#define QZ_DBG_ROW_PCMCIA QZ_DBG_ABSENT(PCMCIA)
#endif
#if __has_include("qz_pm.h")
#include "qz_pm.h"
#define QZ_DBG_ROW_PM QZ_DBG_ROW(PM)
#else
#define QZ_DBG_ROW_PM QZ_DBG_ABSENT(PM)
#endif
#if __has_include("qz_pwm.h")
#include "qz_pwm.h"
#define QZ_DBG_ROW_PWM QZ_DBG_ROW(PWM)
#else
#define QZ_DBG_ROW_PWM QZ_DBG_ABSENT(PWM)
#endif
#if __has_include("qz_sar.h")
#include "qz_sar.h"
#define QZ_DBG_ROW_SAR QZ_DBG_ROW(SAR)
#else
#define QZ_DBG_ROW_SAR QZ_DBG_ABSENT(SAR)
#endif
#if __has_include("qz_si.h")
#include "qz_si.h"
#define QZ_DBG_ROW_SI QZ_DBG_ROW(SI)
#else
#define QZ_DBG_ROW_SI QZ_DBG_ABSENT(SI)
#endif
#if __has_include("qz_smc.h")
#include "qz_smc.h"
#define QZ_DBG_ROW_SMC QZ_DBG_ROW(SMC)
#else
#define QZ_DBG_ROW_SMC QZ_DBG_ABSENT(SMC)
#endif
#if __has_include("qz_sync.h")
#include "qz_sync.h"
#define QZ_DBG_ROW_SYNC QZ_DBG_ROW(SYNC)
#else
#define QZ_DBG_ROW_SYNC QZ_DBG_ABSENT(SYNC)
#endif
#if __has_include("qz_tuner.h")
#include "qz_tuner.h"
#define QZ_DBG_ROW_TUNER QZ_DBG_ROW(TUNER)
#else
#define QZ_DBG_ROW_TUNER QZ_DBG_ABSENT(TUNER)
#endif
#if __has_include("qz_uart.h")
#include "qz_uart.h"
#define QZ_DBG_ROW_UART QZ_DBG_ROW(UART)
#else
#define QZ_DBG_ROW_UART QZ_DBG_ABSENT(UART)
#endif
#if __has_include("qz_v3d.h")
#include "qz_v3d.h"
#define QZ_DBG_ROW_V3D QZ_DBG_ROW(V3D)
#else
#define QZ_DBG_ROW_V3D QZ_DBG_ABSENT(V3D)
#endif
#if __has_include("qz_video.h")
#include "qz_video.h"
#define QZ_DBG_ROW_VIDEO QZ_DBG_ROW(VIDEO)
#else
#define QZ_DBG_ROW_VIDEO QZ_DBG_ABSENT(VIDEO)
#endif
#if __has_include("qz_vmon.h")
#include "qz_vmon.h"
#define QZ_DBG_ROW_VMON QZ_DBG_ROW(VMON)
#else
#define QZ_DBG_ROW_VMON QZ_DBG_ABSENT(VMON)
#endif

extern "C" {
QZ_U8 gbAutoTestFlag = 0;
QZ_U8 QZ_DEMO_COMMON_GetAutoTestFlag(void) { return gbAutoTestFlag; }
}

namespace demo_dbg {
namespace {

template <class F> struct fn_traits;
template <class R, class... A> struct fn_traits<R (*)(A...)> {
    using args = std::tuple<A...>;
    static constexpr std::size_t arity = sizeof...(A);
};

// The modules' Init functions take their own record (or, for PCMCIA, a flag by value): the
// zeroed block is handed over as whatever the function takes.
template <auto F> QZ_RESULT init_thunk(void* block) {
    using T = fn_traits<decltype(F)>;
    if constexpr (T::arity == 0) {
        (void)block;
        return F();
    } else {
        using P = std::tuple_element_t<0, typename T::args>;
        if constexpr (std::is_pointer_v<P>) {
            return F(static_cast<P>(block));
        } else {
            P v{};
            std::memcpy(&v, block, sizeof v);
            return F(v);
        }
    }
}

template <auto F> QZ_RESULT set_debug_thunk(QZ_DBG_CMD_e cmd, QZ_U32 value) {
    using A = typename fn_traits<decltype(F)>::args;
    return F(static_cast<std::tuple_element_t<0, A>>(cmd), static_cast<std::tuple_element_t<1, A>>(value));
}

template <auto F> QZ_RESULT deinit_thunk() { return F(); }

[[maybe_unused]] QZ_RESULT absent_init(void*) { return QZ_ERR_NOT_SUPPORT; }
[[maybe_unused]] QZ_RESULT absent_set_debug(QZ_DBG_CMD_e, QZ_U32) { return QZ_ERR_NOT_SUPPORT; }
[[maybe_unused]] QZ_RESULT absent_deinit() { return QZ_ERR_NOT_SUPPORT; }

}  // namespace

#define QZ_DBG_ROW(M) \
    {#M, &init_thunk<&QZ_##M##_Init>, {}, &set_debug_thunk<&QZ_##M##_SetDebug>, &deinit_thunk<&QZ_##M##_DeInit>}
#define QZ_DBG_ABSENT(M) {#M, &absent_init, {}, &absent_set_debug, &absent_deinit}

const qz_dbg_module qz_dbg_modules[qz_dbg_module_count] = {
    QZ_DBG_ROW_AFE,
    QZ_DBG_ROW_AOUT,
    QZ_DBG_ROW_AUDIO,
    QZ_DBG_ROW_CAP,
    QZ_DBG_ROW_CEC,
    QZ_DBG_ROW_CIPHER,
    QZ_DBG_ROW_DISPLAY,
    QZ_DBG_ROW_DISPOUT,
    QZ_DBG_ROW_DMX,
    QZ_DBG_ROW_DSC,
    QZ_DBG_ROW_EXTIN,
    QZ_DBG_ROW_FLASH,
    QZ_DBG_ROW_GPIO,
    QZ_DBG_ROW_IIC,
    QZ_DBG_ROW_INJPLAY,
    QZ_DBG_ROW_INJECT,
    QZ_DBG_ROW_MHL,
    QZ_DBG_ROW_PCMCIA,
    QZ_DBG_ROW_PM,
    QZ_DBG_ROW_PWM,
    QZ_DBG_ROW_SAR,
    QZ_DBG_ROW_SI,
    QZ_DBG_ROW_SMC,
    QZ_DBG_ROW_SYNC,
    QZ_DBG_ROW_TUNER,
    QZ_DBG_ROW_UART,
    QZ_DBG_ROW_V3D,
    QZ_DBG_ROW_VIDEO,
    QZ_DBG_ROW_VMON
};

int all_module_name(char const*** list) {
    static const char* names[qz_dbg_module_count];
    for (unsigned i = 0; i < qz_dbg_module_count; ++i) names[i] = qz_dbg_modules[i].name;
    *list = names;
    return static_cast<int>(qz_dbg_module_count);
}

unsigned get_module_index(const char* name) {
    unsigned i = 0;
    while (i < qz_dbg_module_count && (name == nullptr || strcasecmp(qz_dbg_modules[i].name, name) != 0)) ++i;
    return i;
}

int do_qz_debug(unsigned index, QZ_DBG_CMD_e cmd, QZ_U32 value) {
    // The name lookup answers 29 for an unknown name; never index past the table.
    if (index >= qz_dbg_module_count) {
        std::printf("module index %u out of range\n", index);
        return 0;
    }
    const qz_dbg_module& m = qz_dbg_modules[index];
    // A module may write into its record: hand it a copy of the constant zero block.
    unsigned char param[qz_dbg_init_param_size];
    std::memcpy(param, m.init_param, sizeof param);
    if (m.init(param) != QZ_OK) {
        std::printf("%s init failed\n", m.name);
        return 0;
    }
    if (m.set_debug(cmd, value) != QZ_OK) {
        std::printf("%s dbg failed\n", m.name);
        return 0;
    }
    if (m.deinit() != QZ_OK) {
        std::printf("%s deinit failed\n", m.name);
        return 0;
    }
    return 1;
}

int qz_debug(QZ_DBG_CMD_e cmd, const char* name, QZ_U32 value) {
    return do_qz_debug(get_module_index(name), cmd, value);
}

int set_debug_level(const char* name, unsigned int level) { return qz_debug(QZ_DBG_CMD_SET_LEVEL, name, level); }

int dump_module_message(const char* name) { return qz_debug(QZ_DBG_CMD_DUMP_INFO, name, 0); }

}  // namespace demo_dbg
