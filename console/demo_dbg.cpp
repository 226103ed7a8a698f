/*
 * Runs one debug command on one API module picked by name. The name becomes an index into a
 * constant table, and that row's three function pointers are called in turn: init on a scratch
 * copy of the zero block, then the debug call, then deinit. The templates ahead of the table wrap
 * the modules' differing signatures into the uniform ones a row holds, so the dispatch itself has
 * no per-module branches. The debug calls return 1 on success, or 0 after printing what went
 * wrong.
 */
#include "demo_dbg.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "qz_afe.h"
#include "qz_aout.h"
#include "qz_audio.h"
#include "qz_cap.h"
#include "qz_cec.h"
#include "qz_cipher.h"
#include "qz_display.h"
#include "qz_dispout.h"
#include "qz_dmx.h"
#include "qz_dsc.h"
#include "qz_extin.h"
#include "qz_flash.h"
#include "qz_gpio.h"
#include "qz_iic.h"
#include "qz_inject.h"
#include "qz_injplay.h"
#include "qz_mhl.h"
#include "qz_pcmcia.h"
#include "qz_pm.h"
#include "qz_pwm.h"
#include "qz_sar.h"
#include "qz_si.h"
#include "qz_smc.h"
#include "qz_sync.h"
#include "qz_tuner.h"
#include "qz_uart.h"
#include "qz_v3d.h"
#include "qz_video.h"
#include "qz_vmon.h"

namespace demo_dbg {
namespace {

// Left undefined on purpose of matching: only the function-pointer specialisation below has
// members, so a thunk over anything else does not compile.
template <class F> struct fn_traits;
template <class R, class... A> struct fn_traits<R (*)(A...)> {
    using args = std::tuple<A...>;
    static constexpr std::size_t arity = sizeof...(A);
};

// The modules' Init functions take their own record (or, for PCMCIA, a flag by value): the
// zeroed block is handed over as whatever the function takes.
template <auto F> QZ_RESULT init_thunk(void* block) {
    using T = fn_traits<decltype(F)>;
    // The branch must be chosen at compile time: tuple_element_t<0> on the empty tuple of a
    // parameterless Init would not compile.
    if constexpr (T::arity == 0) {
        (void)block;
        return F();
    } else {
        using P = std::tuple_element_t<0, typename T::args>;
        if constexpr (std::is_pointer_v<P>) {
            static_assert(sizeof(std::remove_pointer_t<P>) <= qz_dbg_init_param_size,
                          "an init record must fit the dispatcher's zeroed block");
            return F(static_cast<P>(block));
        } else {
            static_assert(sizeof(P) <= qz_dbg_init_param_size);
            // Copying bytes out of the block avoids reading it through a pointer to P, so neither
            // alignment nor aliasing matters; a zeroed block gives a zero flag.
            P v{};
            std::memcpy(&v, block, sizeof v);
            return F(v);
        }
    }
}

// Both arguments are cast to the parameter types the module's own SetDebug declares, which lets
// functions with different enum or integer types share one pointer type.
template <auto F> QZ_RESULT set_debug_thunk(QZ_DBG_CMD_e cmd, QZ_U32 value) {
    using A = typename fn_traits<decltype(F)>::args;
    return F(static_cast<std::tuple_element_t<0, A>>(cmd), static_cast<std::tuple_element_t<1, A>>(value));
}

template <auto F> QZ_RESULT deinit_thunk() { return F(); }

}  // namespace

// One row per module: its Init, SetDebug and DeInit, and the zeroed parameter block.
#define QZ_DBG_ROW(M) \
    {#M, &init_thunk<&QZ_##M##_Init>, {}, &set_debug_thunk<&QZ_##M##_SetDebug>, &deinit_thunk<&QZ_##M##_DeInit>}

// The array size must agree with the number of rows. An extra row does not compile, but a missing
// one would leave a null name at the end for the lookup to hand to strcasecmp.
const qz_dbg_module qz_dbg_modules[qz_dbg_module_count] = {
    QZ_DBG_ROW(AFE), QZ_DBG_ROW(AOUT), QZ_DBG_ROW(AUDIO),
    QZ_DBG_ROW(CAP), QZ_DBG_ROW(CEC), QZ_DBG_ROW(CIPHER),
    QZ_DBG_ROW(DISPLAY), QZ_DBG_ROW(DISPOUT), QZ_DBG_ROW(DMX),
    QZ_DBG_ROW(DSC), QZ_DBG_ROW(EXTIN), QZ_DBG_ROW(FLASH),
    QZ_DBG_ROW(GPIO), QZ_DBG_ROW(IIC), QZ_DBG_ROW(INJPLAY),
    QZ_DBG_ROW(INJECT), QZ_DBG_ROW(MHL), QZ_DBG_ROW(PCMCIA),
    QZ_DBG_ROW(PM), QZ_DBG_ROW(PWM), QZ_DBG_ROW(SAR),
    QZ_DBG_ROW(SI), QZ_DBG_ROW(SMC), QZ_DBG_ROW(SYNC),
    QZ_DBG_ROW(TUNER), QZ_DBG_ROW(UART), QZ_DBG_ROW(V3D),
    QZ_DBG_ROW(VIDEO), QZ_DBG_ROW(VMON),
};

int all_module_name(char const*** list) {
    // Static, because the caller keeps using the pointers after the return; each call refills the
    // array with the same names.
    static const char* names[qz_dbg_module_count];
    for (unsigned i = 0; i < qz_dbg_module_count; ++i) names[i] = qz_dbg_modules[i].name;
    *list = names;
    return static_cast<int>(qz_dbg_module_count);
}

unsigned get_module_index(const char* name) {
    // A null name makes the loop condition hold for each row, so it ends at 29 just as an unknown
    // name does.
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
    // The order is fixed, and the first call that does not answer QZ_OK ends the sequence.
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

// The dump command goes through the same path as the level command, with 0 in the value slot.
int dump_module_message(const char* name) { return qz_debug(QZ_DBG_CMD_DUMP_INFO, name, 0); }

}  // namespace demo_dbg
