// The keypad viewer's key-name tables.
#pragma once

#include "qz_common.h"

// Pairs a numeric key value with its printable name. Both tables are searched by bisection, so
// entries must ascend by u32Value.
typedef struct {
    QZ_U32 u32Value;
    const char* pszName;
} QZ_KEYPAD_Name_t;

#define QZ_KEYPAD_SYMBOL_NAMES 369
#define QZ_KEYPAD_IDENTIFIER_NAMES 116

extern const QZ_KEYPAD_Name_t g_astKeypadSymbolNames[QZ_KEYPAD_SYMBOL_NAMES];
extern const QZ_KEYPAD_Name_t g_astKeypadIdentifierNames[QZ_KEYPAD_IDENTIFIER_NAMES];
