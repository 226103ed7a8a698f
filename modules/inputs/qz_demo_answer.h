// The operator's answer to a question of a flow: one line from the console's own input (the
// terminal, echoed; in plain line mode the script's next line; standard input elsewhere), or,
// while a script file runs, the script's next line.
#pragma once

#include <cstddef>

// Answers that stand before the console's input: 1 with a line, 0 when there is none left
// (no answer), -1 to ask the console's input. The console's script runner installs its own.
using QZ_DEMO_AnswerSource = int (*)(char* line, size_t size);
void QZ_DEMO_SetAnswerSource(QZ_DEMO_AnswerSource source);

// One line without its line end, at most size - 1 characters (the rest of a longer line is
// read and dropped). false at the end of input with nothing read.
bool QZ_DEMO_ReadAnswerLine(char* line, size_t size);
// One decimal number (leading and trailing blanks allowed). false at the end of input or
// when the line holds no number; *ended tells which.
bool QZ_DEMO_ReadAnswerNumber(long* value, bool* ended);
// The decimal number an answer line holds (blanks around it allowed); false for anything else.
bool QZ_DEMO_AnswerNumber(const char* line, long* value);
