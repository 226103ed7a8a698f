// Module debug dispatcher: sets the message level of an API module, or makes it dump its
// state, by the module's name.
#pragma once

#include "qz_common.h"

namespace demo_dbg {

constexpr unsigned qz_dbg_module_count = 29;
constexpr unsigned qz_dbg_init_param_size = 1204;

struct qz_dbg_module {
    const char* name;
    QZ_RESULT (*init)(void* param);
    unsigned char init_param[qz_dbg_init_param_size];
    QZ_RESULT (*set_debug)(QZ_DBG_CMD_e cmd, QZ_U32 value);
    QZ_RESULT (*deinit)();
};

extern const qz_dbg_module qz_dbg_modules[qz_dbg_module_count];

// Names accepted by the level argument of qzdbg_set_level, in registration order.
struct level_name {
    const char* name;
    unsigned int value;
};
inline constexpr level_name level_names[6] = {
    {"NONE", 0}, {"ERR", 1}, {"WARN", 2}, {"INFO", 3}, {"ALL", 4}, {"HANDLE_DUMP", 5},
};

// Value-list function of the module-name argument: points *list at the 29 names.
int all_module_name(char const*** list);
// Index of the first module whose name equals `name` ignoring case; 29 when none does.
unsigned get_module_index(const char* name);
// Init, SetDebug, DeInit of module `index`; 1 when all three answered QZ_OK.
int do_qz_debug(unsigned index, QZ_DBG_CMD_e cmd, QZ_U32 value);
int qz_debug(QZ_DBG_CMD_e cmd, const char* name, QZ_U32 value);
// Bodies of qzdbg_set_level and qzdbg_dump_message.
int set_debug_level(const char* name, unsigned int level);
int dump_module_message(const char* name);

}  // namespace demo_dbg
