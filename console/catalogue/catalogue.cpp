// The one catalogue builder: every family registers here, help last.
#include "catalogue.h"

namespace demo_symbols {

void demo_cmd_catalogue_init() {
    static bool built = false;
    if (built) return;
    built = true;
    register_framework();
    // Module families are added here as their code lands.
    register_help();
}

} // namespace demo_symbols
