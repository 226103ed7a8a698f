// The command families of the catalogue: one file each, one register_<family>()
// each, all called by demo_cmd_catalogue_init() in catalogue.cpp.
#ifndef DEMO_CATALOGUE_FAMILIES_H
#define DEMO_CATALOGUE_FAMILIES_H

#include <string>
#include <utility>
#include <vector>

#include "demo_catalogue.h"

namespace demo_symbols {

// Shorthand for a catalogue line: name, function, help text (or null), descriptors.
template <class R, class... P, class... D>
inline demo_operator* cmd(const char* name, R (*fn)(P...), const char* help, const D&... d) {
    return demo_export_api(name, fn, help, d...);
}

// Marks a command whose flow asks the operator: in a script, the lines after it that name
// no command are its answers.
inline demo_operator* asking(demo_operator* op) {
    op->asks = true;
    return op;
}

// The framework's own commands (examples, script runners, debug levels).
void register_framework();
// Module families, in catalogue order.
void register_dtv();
void register_display();
void register_video();
void register_audio();
void register_playback();
void register_dispout();
void register_inputs();
void register_board();
// help is registered last, after every family.
void register_help();

// A family of the builder's list (catalogue.cpp).
struct demo_family {
    const char* name;
    void (*reg)();
};

// What each family registered, in build order, for the catalogue's tests.
struct demo_family_commands {
    const char* name;
    std::vector<std::pair<std::string, unsigned>> commands;  // name, arity
};
const std::vector<demo_family_commands>& demo_catalogue_families();

} // namespace demo_symbols

#endif // DEMO_CATALOGUE_FAMILIES_H
