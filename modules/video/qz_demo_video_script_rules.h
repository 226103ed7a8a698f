// The slot rule that every video and monitor console command follows, on the board consoles'
// handle-table family, shared by the table commands and the operation commands.
#pragma once

#include "board/qz_demo_handle_family.h"
#include "video/qz_demo_video_script.h"

namespace qz_demo_video_script {

inline constexpr char kTag[] = "qz_demo_video";
inline constexpr QZ_U32 kSlots = 2;

using ConsoleTables = qz_demo_family::Tables;
extern const ConsoleTables kVideoTables;
extern const ConsoleTables kVmonTables;

// Steps 1 to 3: false (after the module-tag error block) for a slot of 2 or more; else the
// handle of `type` (the invalid handle, after a fail verdict, for a type outside 0 to 2).
bool pick(const ConsoleTables& t, QZ_U32 index, QZ_U32 type, const char* fn, int line, QZ_HANDLE* out);
// Step 4: 0 or 5 passes (pass block, 1); anything else prints "<call> return FALSE..." (0).
QZ_U32 judge(const char* fn, int line, const char* call, QZ_RESULT r);
// An information block at level 3 and more.
void info(const char* fn, int line, const char* text);

}  // namespace qz_demo_video_script
