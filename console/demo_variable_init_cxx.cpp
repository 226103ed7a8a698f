#include "demo_variable_init.h"

// Module code lands module by module: each initialiser is weak so the console
// links (and skips it) until its module is built.
#define DEMO_DECLARE_INIT(M) void QZ_DEMO_SCRIPT_##M##_VariableInit() __attribute__((weak));
DEMO_VARIABLE_INIT_MODULES(DEMO_DECLARE_INIT)
#undef DEMO_DECLARE_INIT

void demo_symbols::demo_variable_inits_cxx(demo_init_fn out[]) {
    DEMO_VARIABLE_INIT_FILL(out);
}
