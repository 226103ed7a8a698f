// External-input stand-alone menu: command lines from standard input, one word each.
#pragma once

#include <cstddef>

#include "inputs/qz_demo_extin.h"

#define QZ_DEMO_EXTIN_MENU_WORDS 5
#define QZ_DEMO_EXTIN_MENU_LINE 256  // bytes a line buffer holds, the terminator included

// The words of one line: at most five, split at every space and newline (two separators in a
// row give an empty word), each cut to 255 bytes and terminated. Pure; any bytes are taken.
typedef struct {
    char aszWord[QZ_DEMO_EXTIN_MENU_WORDS][QZ_DEMO_EXTIN_MENU_LINE];
    unsigned u32Count;
} QZ_DEMO_EXTIN_MenuWords_t;
void _QZ_DEMO_EXTIN_SplitLine(const char* pLine, size_t u32Len, QZ_DEMO_EXTIN_MenuWords_t* pstWords);

// Lines from one descriptor: a line is at most 255 bytes (the rest of a longer one is
// dropped); the last line may lack its newline. False at end of input.
typedef struct {
    int s32Fd;
    char au8Buf[1024];
    size_t u32Have, u32Pos;
    bool bEnd;
} QZ_DEMO_EXTIN_LineReader_t;
void _QZ_DEMO_EXTIN_ReaderInit(QZ_DEMO_EXTIN_LineReader_t* pstReader, int s32Fd);
bool _QZ_DEMO_EXTIN_ReadLine(QZ_DEMO_EXTIN_LineReader_t* pstReader, char* pLine, size_t* pu32Len);

// One line of a module menu of the shared pattern, read and split, then echoed: "Command: %s\n"
// with the first word of the line before (pPrev, QZ_DEMO_EXTIN_MENU_LINE bytes, then set to
// this line's) and the five words as "<%s>", the last with a line end. False at end of input.
bool _QZ_DEMO_EXTIN_MenuLine(QZ_DEMO_EXTIN_LineReader_t* pstReader, QZ_DEMO_EXTIN_MenuWords_t* pstWords, char* pPrev);

// The menu over a descriptor; returns 0 when its input ends or an audio step ends it.
int _QZ_DEMO_EXTIN_Menu(int s32Fd);
int DEMO_EXTIN_main(void);
