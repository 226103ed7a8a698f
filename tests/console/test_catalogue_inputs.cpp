// The inputs family against its list, module by module: each module's block holds all of its
// commands, the family's arity counts are those of the whole list once every module is in,
// and the CEC poll takes logical addresses 0 to 14 only.
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "capture.h"
#include "catalogue.h"
#include "demo_exec.h"
#include "test_script_support.h"

using namespace demo_symbols;

namespace {

// The commands of each module of the family, and the arity counts of all of them.
const std::map<std::string, unsigned> kModuleTotals = {
    {"ATV", 4}, {"EXTIN", 60}, {"MHL", 27}, {"CEC", 31}, {"AFE", 39}};
const std::map<unsigned, unsigned> kArityCounts = {{0, 25}, {1, 53}, {2, 17}, {3, 35}, {4, 14}, {5, 6},
                                                   {6, 4},  {7, 4},  {10, 1}, {11, 1}, {21, 1}};

struct Listed {
    std::map<std::string, std::map<std::string, unsigned>> modules;  // "# MODULE" blocks
};

Listed read_list() {
    Listed l;
    std::ifstream in(std::string(CONSOLE_FIXTURE_DIR) + "/catalogue_inputs.txt");
    std::string line, module;
    while (std::getline(in, line)) {
        if (line.rfind("# ", 0) == 0 && line.find(' ', 2) == std::string::npos) {
            module = line.substr(2);
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name;
        unsigned arity = 0;
        if (words >> name >> arity) l.modules[module][name] = arity;
    }
    return l;
}

TEST(InputsCatalogue, EachModuleBlockIsCompleteAndCountsAddUp) {
    demo_cmd_catalogue_init();
    const Listed l = read_list();
    std::map<std::string, unsigned> registered;
    for (const auto& f : demo_catalogue_families())
        if (std::string(f.name) == "inputs")
            for (const auto& [name, arity] : f.commands) registered[name] = arity;

    std::map<unsigned, unsigned> arities;
    unsigned total = 0;
    for (const auto& [module, commands] : l.modules) {
        ASSERT_TRUE(kModuleTotals.count(module)) << "unknown block " << module;
        EXPECT_EQ(commands.size(), kModuleTotals.at(module)) << module;
        for (const auto& [name, arity] : commands) {
            ASSERT_TRUE(registered.count(name)) << name;
            EXPECT_EQ(registered.at(name), arity) << name;
            ++arities[arity];
            ++total;
        }
    }
    EXPECT_EQ(total, registered.size());
    // The family's counts are checked whole once every module has its block.
    if (l.modules.size() == kModuleTotals.size()) {
        EXPECT_EQ(total, 161u);
        EXPECT_EQ(arities, kArityCounts);
    }
}

TEST(InputsCatalogue, CecPollTakesAddressesBelowFifteen) {
    demo_cmd_catalogue_init();
    struct Row {
        const char* line;
        bool reaches_call;
    };
    const Row rows[] = {{"QZ_DEMO_SCRIPT_CEC_SendTxPolling 0 14 0", true},
                        {"QZ_DEMO_SCRIPT_CEC_SendTxPolling 0 15 0", false},
                        {"QZ_DEMO_SCRIPT_CEC_SetLogicalAddr 0 15 0", true},
                        {"QZ_DEMO_SCRIPT_CEC_SetLogicalAddr 0 16 0", false}};
    for (const auto& r : rows) {
        script_test::Console console;
        std::string line = r.line;
        qztest::capture_stdout();
        demo_exec::instance().commit(line.data(), static_cast<unsigned>(line.size()));
        const std::string out = qztest::captured_stdout();
        // No module is up: a call that is made fails with its error block.
        EXPECT_EQ(out.find("return FALSE") != std::string::npos, r.reaches_call) << r.line << "\n" << out;
    }
}

}  // namespace
