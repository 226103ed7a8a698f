// Every program's output reaches a pipe line by line, as it is printed: a harness reading it
// (or tee) sees each line while the program still runs, and a program killed part-way leaves
// everything it printed before.
#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "piped_program.h"
#include "qztest.h"

namespace {

TEST(ProgramOutput, TheFirstLineReachesAPipeWhileTheProgramRuns) {
    const struct {
        const char* program;
        const char* first;  // a line among the first it prints
    } rows[] = {
        {"demo_source", "[TestExtin]"},  // then every source in turn, for minutes
        {"demo_setdbglv", "QZ Set Module Debug Level Help Start"},  // then its console lines
        {"demo_display2", "[QZ_DEMO_DISPLAY_Init]auto test pass\n"},
        {"demo_dtv", "Welcome to QZ DTV Demo!"},  // then its scan lines
        {"demo_autotest", "AutoTest KeyWord"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.program);
        qztest::TempDevice dev;
        qztest::PipedProgram p({row.program}, dev.env());
        ASSERT_TRUE(p.started()) << p.error();
        // Standard input stays open: none of them is through.
        EXPECT_TRUE(p.wait_for(row.first, 60000)) << p.out() << p.err();
        EXPECT_EQ(p.wait_exit(0), -1) << "the program had ended\n" << p.out();
    }
}

}  // namespace
