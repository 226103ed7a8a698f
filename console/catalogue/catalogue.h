// The command families of the catalogue: one file each, one register_<family>()
// each, all called by demo_cmd_catalogue_init() in catalogue.cpp.
#ifndef DEMO_CATALOGUE_FAMILIES_H
#define DEMO_CATALOGUE_FAMILIES_H

#include "demo_catalogue.h"

namespace demo_symbols {

// Shorthand for a catalogue line: name, function, help text (or null), descriptors.
template <class R, class... P, class... D>
inline demo_operator* cmd(const char* name, R (*fn)(P...), const char* help, const D&... d) {
    return demo_export_api(name, fn, help, d...);
}

// The framework's own commands (examples, script runners, debug levels).
void register_framework();
// help is registered last, after every family.
void register_help();

} // namespace demo_symbols

#endif // DEMO_CATALOGUE_FAMILIES_H
