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
    {"dispout", register_dispout},
    {"inputs", register_inputs},
    {"board", register_board},
};

// Each family's commands: a run of the table's insertion order, named when first asked for
// (tests ask; a start builds the table only).
struct FamilyRun {
    const char* name;
    size_t first, end;
};
std::vector<FamilyRun>& family_runs() {
    static auto* runs = new std::vector<FamilyRun>;
    return *runs;
}

// Runs one family's registrations and notes which commands it added.
void build(const char* name, void (*reg)()) {
    demo_exec& table = demo_exec::instance();
    const size_t first = table.insertion_order.size();
    reg();
    family_runs().push_back({name, first, table.insertion_order.size()});
}

} // namespace

void demo_cmd_catalogue_init() {
    static bool built = false;
    if (built) return;
    built = true;
    for (const auto& f : families) build(f.name, f.reg);
    build("framework", register_help);  // help closes the framework's list
}

const std::vector<demo_family_commands>& demo_catalogue_families() {
    static auto* list = new std::vector<demo_family_commands>;
    const demo_exec& table = demo_exec::instance();
    for (size_t n = list->size(); n < family_runs().size(); ++n) {
        const FamilyRun& r = family_runs()[n];
        demo_family_commands f{r.name, {}};
        for (size_t i = r.first; i < r.end; ++i)
            f.commands.emplace_back(table.insertion_order[i]->first, table.insertion_order[i]->second->arity);
        list->push_back(std::move(f));
    }
    return *list;
}

} // namespace demo_symbols
