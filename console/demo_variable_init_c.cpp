#include "demo_variable_init.h"

// The same initialisers for modules that give them C linkage.
#define DEMO_DECLARE_INIT(M) extern "C" void QZ_DEMO_SCRIPT_##M##_VariableInit() __attribute__((weak));
DEMO_VARIABLE_INIT_MODULES(DEMO_DECLARE_INIT)
#undef DEMO_DECLARE_INIT

void demo_symbols::demo_variable_inits_c(demo_init_fn out[]) {
    DEMO_VARIABLE_INIT_FILL(out);
}
