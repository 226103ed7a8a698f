// The built catalogue: each family's names and arities against its list under
// fixtures/, the shared enumeration table, and the framework commands as
// a user meets them.
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "capture.h"
#include "catalogue.h"
#include "demo_catalogue.h"
#include "demo_exec.h"
#include "test_script_support.h"

using namespace demo_symbols;
using script_test::Console;

namespace {

// fixtures/catalogue_<family>.txt: "name arity" per line, '#' comments.
std::map<std::string, unsigned> read_family_list(const std::string& family, bool& found,
                                                 std::vector<std::string>& problems) {
    std::map<std::string, unsigned> list;
    std::ifstream in(std::string(CONSOLE_FIXTURE_DIR) + "/catalogue_" + family + ".txt");
    // A missing file leaves found false and the map empty, so the caller can tell it from a list
    // that exists but holds no commands.
    found = static_cast<bool>(in);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name;
        unsigned arity = 0;
        // The arity must parse as a number, so a name standing alone is a bad line. Words after
        // the arity are not read.
        if (!(words >> name >> arity)) {
            problems.push_back(family + " list: bad line: " + line);
        } else if (!list.emplace(name, arity).second) {
            // The arity given first stays in the map; the later one is only reported.
            problems.push_back(family + " list: " + name + " twice");
        }
    }
    return list;
}

// Fixture for tests that need the commands registered. The set-up is per suite, so registration
// happens once before the first of these tests, and they share the one demo_exec instance.
class Catalogue : public ::testing::Test {
protected:
    static void SetUpTestSuite() { demo_cmd_catalogue_init(); }
    // Returns what commit returns; the tests below expect 1 for a command that succeeded and 0 for
    // one that was refused or failed.
    static int run(const std::string& line) {
        return demo_exec::instance().commit(line.data(), static_cast<unsigned>(line.size()));
    }
};

TEST_F(Catalogue, EachFamilyRegistersExactlyItsList) {
    // Keyed by family and then by name, so a name repeated within a family collapses here to its
    // last arity. The case-folding pass further down looks for repeats in demo_exec's own table
    // instead.
    std::map<std::string, std::map<std::string, unsigned>> registered;
    for (const auto& f : demo_catalogue_families()) {
        for (const auto& [name, arity] : f.commands) registered[f.name][name] = arity;
    }
    // Without this an empty catalogue would pass, since the loops below would have nothing to
    // compare.
    ASSERT_TRUE(registered.count("framework"));
    std::vector<std::string> problems;
    for (const auto& [family, commands] : registered) {
        bool found = false;
        const auto listed = read_family_list(family, found, problems);
        // A family without a list is noted but does not fail the test; the other families are
        // still checked.
        if (!found) {
            std::printf("note: family %s has no list fixtures/catalogue_%s.txt to check against\n", family.c_str(),
                        family.c_str());
            continue;
        }
        for (const auto& [name, arity] : commands) {
            auto it = listed.find(name);
            if (it == listed.end()) {
                problems.push_back(family + ": " + name + " is registered but not listed");
            } else if (it->second != arity) {
                problems.push_back(family + ": " + name + " takes " + std::to_string(arity) + " arguments, listed " +
                                   std::to_string(it->second));
            }
        }
        // The loop above sees only registered names, so this reverse pass finds those that exist
        // in the list alone. Arities need no second comparison here.
        for (const auto& [name, arity] : listed) {
            if (!commands.count(name)) problems.push_back(family + ": " + name + " is listed but not registered");
        }
    }
    // Names differ even ignoring case, across all families.
    std::set<std::string> folded;
    for (const auto& [name, op] : demo_exec::instance().commands) {
        std::string lower;
        // The cast to unsigned char comes first because tolower is undefined for negative values
        // other than EOF, which a plain char may hold.
        for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!folded.insert(lower).second) problems.push_back(name + ": registered twice (ignoring case)");
    }
    // Differences are gathered and reported together, so one run shows every mismatch and not just
    // the first.
    for (const auto& p : problems) ADD_FAILURE() << p;
}

// A list's module headings "# MODULE (N)" count the rows below them, so that a list made from
// per-module tables keeps each module's count.
TEST(CatalogueLists, ModuleHeadingsCountTheirRows) {
    for (const char* family : {"dtv", "board", "dispout", "video"}) {
        std::ifstream in(std::string(CONSOLE_FIXTURE_DIR) + "/catalogue_" + family + ".txt");
        ASSERT_TRUE(in) << family;
        std::map<std::string, unsigned> want, got;
        std::map<unsigned, unsigned> arities;
        std::string line, module;
        unsigned total = 0;
        while (std::getline(in, line)) {
            char name[32];
            unsigned n = 0;
            // Both conversions must succeed, so a plain comment such as "# some words" gives 1 and
            // falls through to the next branch, which skips it for its '#'. Digits are allowed in
            // the name for modules like V3D, and the width 31 leaves room for the terminator in
            // name[32].
            if (std::sscanf(line.c_str(), "# %31[A-Za-z0-9_] (%u)", name, &n) == 2) {
                module = name;
                want[module] = n;
            } else if (!line.empty() && line[0] != '#') {
                // A row above the first heading is counted under the empty name, which no heading
                // can supply, so the comparison of want and got then fails.
                ++got[module];
                ++total;
                char cmd[96];
                // A row whose arity does not parse still counts in total but not here. The video
                // arities below add up to 145, the same as its total, so such a row would show
                // there.
                if (std::sscanf(line.c_str(), "%95s %u", cmd, &n) == 2) ++arities[n];
            }
        }
        // Whole maps are compared, so a heading "(0)" without rows fails too: want has the key and
        // got does not.
        EXPECT_EQ(want, got) << family;
        if (std::string(family) == "dtv") {
            EXPECT_EQ(total, 148u);
            EXPECT_EQ(want.size(), 7u);
        }
        if (std::string(family) == "video") {
            EXPECT_EQ(total, 145u);
            const std::map<std::string, unsigned> modules{{"PHOTO", 7}, {"VIDEO", 63}, {"VENC", 37}, {"CAP", 23}, {"VMON", 15}};
            EXPECT_EQ(want, modules);
            const std::map<unsigned, unsigned> by_arity{{0, 43}, {1, 35}, {2, 29}, {3, 13}, {4, 11}, {5, 2},
                                                        {6, 6},  {7, 1},  {8, 3},  {10, 1}, {11, 1}};
            EXPECT_EQ(arities, by_arity);
        }
        if (std::string(family) == "dispout") {
            const std::map<std::string, unsigned> modules = {{"V3D", 33}, {"DISPOUT", 84}, {"Kit_dispout", 9}};
            EXPECT_EQ(want, modules);
            EXPECT_EQ(total, 126u);
        }
    }
}

TEST(EnumTable, RowsAreUsableDescriptors) {
    std::set<std::string> names;
    for (const auto& r : demo_enum_table) {
        EXPECT_TRUE(names.insert(r.name).second) << r.name;
        ASSERT_NE(r.text, nullptr) << r.name;
        EXPECT_LE(r.min, r.max) << r.name;
        // The bounds are held in a wider type, yet the maximum has to fit in 32 unsigned bits.
        EXPECT_LE(r.max, 0xFFFFFFFFll) << r.name;
    }
    EXPECT_EQ(names.size(), 92u);
    // The rows the hint line is quoted for elsewhere.
    constexpr auto tuner = demo_enum_lookup("QZ_TUNER_Mode_e");
    // The lookup is constexpr, so it has to stay usable at compile time or this test no longer
    // builds.
    EXPECT_EQ(tuner.min, 1);
    EXPECT_EQ(tuner.max, 512);
    EXPECT_TRUE(tuner.closed);
    constexpr auto ypbpr = demo_enum_lookup("QZ_DISPOUT_YpbprAttrType_e");
    EXPECT_EQ(ypbpr.max, 0);
    Console console;
    QZ_ENUM(QZ_DBG_LEVEL_e).hint();
    EXPECT_EQ(console.direct(), "QZ_DBG_LEVEL_e.~[0,4]%1\n");
}

TEST_F(Catalogue, HelpPrintsUsageOrListsTheNames) {
    Console console;
    qztest::capture_stdout();
    EXPECT_EQ(run("help help"), 1);
    EXPECT_EQ(run("help nosuch"), 0);
    const std::string out = qztest::captured_stdout();
    // One capture covers both runs: the usage text comes from "help help", the error block from
    // "help nosuch", where cast[0] is the first argument. The list of names does not appear here
    // but in the console's direct output, checked below.
    EXPECT_EQ(out,
              "help Usage:\n\tshow function info message.\n\n"
              "\033[1;31m[QZ DEMO ERR ]variable cast[0] failed!\n[QZ DEMO ERR END]\n\033[0m");
    // The hint of the name argument: every command, in table order, four to a row.
    std::string names;
    int col = 0;
    for (auto it = demo_exec::instance().names_begin(); it != demo_exec::instance().names_end(); ++it) {
        names += std::string(*it) + "\t";
        if (++col == 4) {
            names += "\n";
            col = 0;
        }
    }
    // Closes a partly filled row. Ten names make rows of 4, 4 and 2 and need this line end; eight
    // names have already ended theirs and col is 0.
    if (col) names += "\n";
    EXPECT_EQ(console.direct(), names + "\n");
}

TEST_F(Catalogue, ExampleCommandsAcceptWhatTheirHelpSays) {
    struct Row {
        const char* line;
        int result;
    };
    // The numeric rows try both sides of the limits: -8 and 7 pass where -9 and 8 fail, 15 passes
    // and 16 fails, 255 and 256 pass between 254 and 257, and the last argument refuses 2. The
    // string and enum rows show that case matters, and the wildcard rows that AB has to come
    // before CD.
    const Row rows[] = {
        {"example_args -8 0 255 0", 1},  {"example_args 7 15 256 1", 1},   {"example_args -9 0 255 0", 0},
        {"example_args 8 0 255 0", 0},   {"example_args 0 16 255 0", 0},   {"example_args 0 0 254 0", 0},
        {"example_args 0 0 257 0", 0},   {"example_args 0 0 255 2", 0},    {"example_string_fixed hello", 1},
        {"example_string_fixed world", 1}, {"example_string_fixed Hello", 0}, {"example_string_wildcard xABxCDx", 1},
        {"example_string_wildcard CDAB", 0}, {"example_enum EXAMPLE_2", 1},  {"example_enum example_2", 0},
        {"example_struct {5,7,0}", 1},   {"example_filepath nothing_here.txt", 0}, {"Sleep 0", 1},
    };
    for (const auto& r : rows) {
        Console console;
        qztest::capture_stdout();
        EXPECT_EQ(run(r.line), r.result) << r.line;
        // The text is dropped, but the call is needed to end this row's capture before the next
        // one begins.
        qztest::captured_stdout();
    }
    // The empty boolean word (an omitted argument) converts to 0 like every number.
    Console console;
    qztest::capture_stdout();
    EXPECT_EQ(run("example_args -8 0 255"), 1);
    EXPECT_EQ(qztest::captured_stdout(), "-8 0 255 0\n");
}

} // namespace

// The board family's list, section by section ("# MODULE (count)"), against the fifteen module
// counts of its command tables: 184 commands.
TEST(BoardCatalogue, ModuleCountsOfTheList) {
    const std::map<std::string, unsigned> want = {
        {"PM", 28},   {"WDT", 3},  {"UART", 2},   {"PWM", 10}, {"CIPHER", 14}, {"SMC", 35},     {"OS", 4},
        {"IRRT", 13}, {"GPIO", 15}, {"IIC", 9}, {"FLASH", 15}, {"SYS", 9},  {"PCMCIA", 24}, {"Kit_bringup", 2}, {"KEYPAD", 1}};
    std::ifstream in(std::string(CONSOLE_FIXTURE_DIR) + "/catalogue_board.txt");
    ASSERT_TRUE(in);
    std::map<std::string, unsigned> header, rows;
    std::string line, section;
    while (std::getline(in, line)) {
        // For "# PM (28)" the " (" is found at 4, so the section is the two characters from 2,
        // "PM", and stoul reads "28)" up to the bracket. A comment containing " (" must have a
        // number after it, because stoul throws when it finds no digits.
        if (line.rfind("# ", 0) == 0 && line.find(" (") != std::string::npos) {
            section = line.substr(2, line.find(" (") - 2);
            header[section] = static_cast<unsigned>(std::stoul(line.substr(line.find(" (") + 2)));
        } else if (!line.empty() && line[0] != '#') {
            ++rows[section];
        }
    }
    EXPECT_EQ(header, want);
    // Headings and counted rows are each held against the fixed table, so changing a heading
    // together with its rows still fails until want is changed as well.
    EXPECT_EQ(rows, want);
    unsigned total = 0;
    for (const auto& [m, n] : rows) total += n;
    EXPECT_EQ(total, 184u);
}

// The playback family's list, module by module, against the module counts of its command
// tables (101 commands in all). The source commands' rows may not be registered yet.
TEST(PlaybackCatalogue, ModuleCountsOfTheList) {
    const std::map<std::string, unsigned> want = {{"SYNC", 23}, {"INJECT", 38}, {"SI", 1},
                                                  {"SWDMX", 1}, {"INJPLAY", 28}, {"SOURCE", 10}};
    std::ifstream in(std::string(CONSOLE_FIXTURE_DIR) + "/catalogue_playback.txt");
    ASSERT_TRUE(in);
    std::map<std::string, unsigned> header, rows;
    std::string line, section;
    while (std::getline(in, line)) {
        char name[32];
        unsigned n = 0;
        // This pattern takes letters and underscores only. A module name with a digit would not be
        // recognised as a heading, and its rows would be counted under the section before it.
        if (std::sscanf(line.c_str(), "# %31[A-Za-z_] (%u)", name, &n) == 2) {
            section = name;
            header[section] = n;
        } else if (!line.empty() && line[0] != '#') {
            ++rows[section];
        }
    }
    // Checks the list against itself, with or without SOURCE. A SOURCE heading may therefore
    // appear only together with its rows.
    EXPECT_EQ(header, rows);
    unsigned total = 0;
    for (const auto& [module, count] : want) {
        // Asked with count because rows[module] would insert a zero entry, and the two checks
        // after the loop tell from the presence of that key whether SOURCE is listed.
        if (module == "SOURCE" && !rows.count(module)) {
            std::printf("note: the SOURCE rows are not listed yet\n");
            continue;
        }
        EXPECT_EQ(rows[module], count) << module;
        total += rows[module];
    }
    // The six modules make 101; without the 10 of SOURCE, 91 remain.
    EXPECT_EQ(total, rows.count("SOURCE") ? 101u : 91u);
    // The loop visits only the modules in want, so this is what catches an extra section in the
    // list.
    EXPECT_EQ(rows.size(), rows.count("SOURCE") ? 6u : 5u);
}
