// What the handle-table console commands of the board and input modules share: the console's
// enumerations and the coloured message blocks, filtered by a module's demo message level.
#pragma once

#include <cstdio>

#include "qz_common.h"

#ifndef QZ_DEMO_SCRIPT_TYPES_DEFINED
#define QZ_DEMO_SCRIPT_TYPES_DEFINED
// Which console table a command acts on.
typedef enum {
    E_QZ_DEMO_SCRIPT_HANDLE_OPEN = 0,
    E_QZ_DEMO_SCRIPT_HANDLE_GET = 1,
    E_QZ_DEMO_SCRIPT_HANDLE_DUP = 2,
} QZ_DEMO_SCRIPT_HandleType_e;
// Where a command takes a parameter from: its own argument (0) or the stored value (1).
typedef enum {
    E_QZ_DEMO_SCRIPT_PARAM_FROM_ARG = 0,
    E_QZ_DEMO_SCRIPT_PARAM_FROM_STORED = 1,
} QZ_DEMO_SCRIPT_ParamFromType_e;
// A module's demo message level: errors from 1, warnings 2, information 3, pass blocks 4,
// handle dumps 5.
typedef enum {
    E_QZ_DEMO_DBG_LEVEL_NONE = 0,
    E_QZ_DEMO_DBG_LEVEL_ERR = 1,
    E_QZ_DEMO_DBG_LEVEL_WARN = 2,
    E_QZ_DEMO_DBG_LEVEL_INFO = 3,
    E_QZ_DEMO_DBG_LEVEL_ALL = 4,
    E_QZ_DEMO_DBG_LEVEL_HANDLE_DUMP = 5,
} QZ_DEMO_DBG_LEVEL_e;
#endif

namespace qz_demo_blocks {

inline void err_begin(const char* fn, int line) { std::printf("\033[1;31m[QZ DEMO ERR ]: %s[%d]: ", fn, line); }
inline void err_end() { std::printf("[QZ DEMO ERR END]\n\033[0m"); }

// The error block of a failed call: "<call> return FALSE,return = <r>!!".
inline void err_call(QZ_U8 level, const char* fn, int line, const char* call, long r) {
    if (level < E_QZ_DEMO_DBG_LEVEL_ERR) return;
    err_begin(fn, line);
    std::printf("%s return FALSE,return = %ld!!\n", call, r);
    err_end();
}
// An error block with one text (the bare tag has no line end of its own).
inline void err_text(QZ_U8 level, const char* fn, int line, const char* text) {
    if (level < E_QZ_DEMO_DBG_LEVEL_ERR) return;
    err_begin(fn, line);
    std::printf("%s", text);
    err_end();
}
inline void warn_text(QZ_U8 level, const char* fn, int line, const char* text) {
    if (level < E_QZ_DEMO_DBG_LEVEL_WARN) return;
    std::printf("\033[1;33m[QZ DEMO WRN ]: %s[%d]: %s", fn, line, text);
    std::printf("[QZ DEMO WRN END]\n\033[0m");
}
inline void info_text(QZ_U8 level, const char* fn, int line, const char* text) {
    if (level < E_QZ_DEMO_DBG_LEVEL_INFO) return;
    std::printf("\033[1;32m[QZ DEMO INFO]: %s[%d]: %s", fn, line, text);
    std::printf("[QZ DEMO INFO END]\n\033[0m");
}
inline void pass(QZ_U8 level, const char* fn, int line) {
    if (level < E_QZ_DEMO_DBG_LEVEL_ALL) return;
    std::printf("\033[1;36m<<<[QZ DEMO PASS]: %s[%d] \n", fn, line);
    std::printf("[QZ DEMO PASS END]\n\033[0m");
}
inline void dump_handle(QZ_U8 level, QZ_U32 index, QZ_U32 type, QZ_HANDLE h) {
    if (level < E_QZ_DEMO_DBG_LEVEL_HANDLE_DUMP) return;
    std::printf("\033[1;32m===>[QZ DEMO DUMPHANDLE]: ");
    std::printf("===> index:%u, hType:%u, hRet:0x%x\n\033[0m", index, type, h);
}
// SetDemoDebugLevel's closing: the pass block from level 4, then its end line whatever the level.
inline void demo_level_set(QZ_U8 level, const char* fn, int line) {
    pass(level, fn, line);
    std::printf("[QZ DEMO PASS END]\n");
}
// The verdict lines that the automatic test program and outside harnesses read.
inline void verdict(bool ok, const char* tag, int line, const char* fn) {
    std::printf("[AUTO_TEST][%s][%d][%s]auto test %s\n", tag, line, fn, ok ? "pass" : "fail");
}

}  // namespace qz_demo_blocks
