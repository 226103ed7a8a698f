// The line parsers of demo_setdbglv.
#include <gtest/gtest.h>

#include "setdbglv.h"

namespace {

// Feeds single lines to the two parsers and the name lookups, with no device or program involved.
// The file parser removes blanks and turns one character into a level, while the console parser
// keeps its text as typed and leaves the level as a name. Neither decides whether a command or
// level exists; the exact-match lookups do that.
TEST(SetDbgLvLines, ConfigurationFileLines) {
    using K = SetDbgLvFileLine;
    struct Case {
        const char* line;
        K::Kind kind;
        const char* word;
        const char* rest;
        // The level is the character after the first "=" minus '0', kept in eight bits and not
        // range-checked. A tab gives 9 - 48 + 256 = 217, and an empty rest gives 208 from the
        // terminator.
        int level;
    } cases[] = {
        {"QzSetDmxDbgLv=3\n", K::Entry, "QzSetDmxDbgLv", "3\n", 3},
        {" QzSetDmx DbgLv = 3 \n", K::Entry, "QzSetDmxDbgLv", "3\n", 3},   // blanks go
        {"QzSetDmxDbgLv=\t3\n", K::Entry, "QzSetDmxDbgLv", "\t3\n", '\t' - '0' + 256},  // tabs stay
        {"QzSetGpioDbgLv=9\n", K::Entry, "QzSetGpioDbgLv", "9\n", 9},
        {"QzSetGpioDbgLv=a\n", K::Entry, "QzSetGpioDbgLv", "a\n", 'a' - '0'},
        {"QzSetGpioDbgLv=\n", K::Entry, "QzSetGpioDbgLv", "\n", '\n' - '0' + 256},
        {"QzSetGpioDbgLv=", K::Entry, "QzSetGpioDbgLv", "", 256 - '0'},
        {"QzSetGpioDbgLv=2=3\n", K::Entry, "QzSetGpioDbgLv", "2=3\n", 2},  // the first "=" counts
        {"=2\n", K::Entry, "", "2\n", 2},
        {"# QzSetDmxDbgLv=3\n", K::Skip, "", "", 0},
        {" # not a comment\n", K::NoEquals, "#notacomment", "", 0},
        {"QzSetDmxDbgLv 3\n", K::NoEquals, "QzSetDmxDbgLv3", "", 0},
        {"\n", K::Skip, "", "", 0},
        {"   \r\n", K::Skip, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SetDbgLvFileLine l = setdbglv_parse_file_line(c.line);
        EXPECT_EQ(l.kind, c.kind);
        EXPECT_EQ(l.word, c.word);
        // The word is compared for lines without "=" too, since it holds the blank-free text; rest
        // and level count for entries alone.
        if (c.kind == K::Entry) {
            EXPECT_EQ(l.rest, c.rest);
            EXPECT_EQ(l.level, static_cast<uint8_t>(c.level));
        }
    }
}

// Both sides of "=" must be non-empty, and Exit must match exactly: one trailing blank makes it an
// ordinary line without "=".
TEST(SetDbgLvLines, ConsoleLines) {
    using K = SetDbgLvConsoleLine;
    struct Case {
        const char* line;
        K::Kind kind;
        const char* word;
        const char* level;
    } cases[] = {
        {"QzSetCecDbgLv=QZ_DBG_ALL", K::Entry, "QzSetCecDbgLv", "QZ_DBG_ALL"},
        {"QzSetCecDbgLv=ALL", K::Entry, "QzSetCecDbgLv", "ALL"},
        {"QzSetCecDbgLv = QZ_DBG_ALL", K::Entry, "QzSetCecDbgLv ", " QZ_DBG_ALL"},  // no blank removal here
        {"Exit", K::ExitWord, "", ""},
        {"Exit ", K::NoEquals, "", ""},
        {"QzSetCecDbgLv", K::NoEquals, "", ""},
        {"QzSetCecDbgLv=", K::NoEquals, "", ""},
        {"=QZ_DBG_ALL", K::NoEquals, "", ""},
        {"", K::Empty, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SetDbgLvConsoleLine l = setdbglv_parse_console_line(c.line);
        EXPECT_EQ(l.kind, c.kind);
        // Compared for all kinds, so a line that is not an entry must leave both strings empty.
        EXPECT_EQ(l.word, c.word);
        EXPECT_EQ(l.level_name, c.level);
    }
}

// Zero is a valid answer from both lookups, for QZ_DBG_NONE and for Exit, so a caller has to test
// for -1. Case and trailing blanks matter.
TEST(SetDbgLvLines, NamesAreMatchedExactly) {
    EXPECT_EQ(setdbglv_level_from_name("QZ_DBG_NONE"), 0);
    EXPECT_EQ(setdbglv_level_from_name("QZ_DBG_WRN"), 2);
    EXPECT_EQ(setdbglv_level_from_name("HANDLE_DUMP"), 5);
    EXPECT_EQ(setdbglv_level_from_name("QZ_DBG_WARN"), -1);
    EXPECT_EQ(setdbglv_level_from_name("qz_dbg_all"), -1);
    EXPECT_EQ(setdbglv_find_command("Exit"), 0);
    EXPECT_EQ(setdbglv_find_command("QzSetAfeDbgLv"), 1);
    EXPECT_EQ(setdbglv_find_command("QzSetCecDbgLv"), 30);
    EXPECT_EQ(setdbglv_find_command("qzsetcecdbglv"), -1);
    EXPECT_EQ(setdbglv_find_command("QzSetCecDbgLv "), -1);
}

}  // namespace
