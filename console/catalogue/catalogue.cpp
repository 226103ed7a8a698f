// The one catalogue builder: every family registers here, help last.
#include "catalogue.h"

namespace demo_symbols {

namespace {

// The families in registration order; a family joins with one row here.
const demo_family families[] = {
    {"framework", register_framework},
    {"dtv", register_dtv},
    {"display", register_display},
    {"video", register_video},
    {"audio", register_audio},
    {"playback", register_playback},
    {"inputs", register_inputs},
    {"board", register_board},
};

std::vector<demo_family_commands>& built_families() {
    static auto* list = new std::vector<demo_family_commands>;
    return *list;
}

// Runs one family's registrations and notes which commands it added.
void build(const char* name, void (*reg)()) {
    demo_exec& table = demo_exec::instance();
    const size_t first = table.insertion_order.size();
    reg();
    demo_family_commands added{name, {}};
    for (size_t i = first; i < table.insertion_order.size(); ++i) {
        const auto it = table.insertion_order[i];
        added.commands.emplace_back(it->first, it->second->arity);
    }
    built_families().push_back(std::move(added));
}

} // namespace

void demo_cmd_catalogue_init() {
    static bool built = false;
    if (built) return;
    built = true;
    for (const auto& f : families) build(f.name, f.reg);
    build("framework", register_help);  // help closes the framework's list
}

const std::vector<demo_family_commands>& demo_catalogue_families() { return built_families(); }

} // namespace demo_symbols
