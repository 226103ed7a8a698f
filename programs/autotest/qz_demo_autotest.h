// The automatic test program: the runner of the modules' auto tests, the display auto test
// and the display console on standard input.
#pragma once

#include <cstddef>
#include <cstdio>

#include "qz_common.h"

// One row of the run: the line written before the entry, and the entry (its result is not
// looked at).
typedef struct {
    const char* pLine;
    int (*pfEntry)(void);
} QZ_DEMO_AUTOTEST_Row_t;

// The sixteen rows, in the order of the run.
extern const QZ_DEMO_AUTOTEST_Row_t qz_demo_autotest_rows[16];

// Longest frequency argument that fits the tuner's buffer.
constexpr std::size_t kAutoTestFreqMaxLen = 7;

// Runs the sixteen rows; 0 for a finished run, 2 for a frequency argument that does not fit.
int DEMO_AUTO_TEST_main(int argc, char** argv);
// Takes the frequency argument into the tuner's auto vectors (0), or refuses a text longer
// than kAutoTestFreqMaxLen or one that is not a number of kHz, with a message and the usage on
// standard error (2); no argument changes nothing.
int QZ_DEMO_AUTOTEST_TakeFrequency(int argc, char** argv);
// The runner's usage.
void QZ_DEMO_AUTOTEST_Usage(FILE* to);
// The run over any rows: announce, call, pause 1 s between rows, the closing line, with the
// auto-test flag raised throughout.
void QZ_DEMO_AUTOTEST_RunRows(const QZ_DEMO_AUTOTEST_Row_t* pRows, std::size_t n);

// The display windows and picture settings, on the pattern generator and on the VGA input;
// returns the last uninstall's result.
QZ_U32 Auto_Test_Display_main(void);

// The display console on standard input: one command per line, until the end of input
// (then 0).
int DEMO_DISPLAY2_main(void);
