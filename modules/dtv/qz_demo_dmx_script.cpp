// The demultiplexer console's state between two commands: handle tables, the path map, the
// demo message level, the read-back variables and the receive state.
#include <cstdio>

#include "qz_demo_dmx.h"

// Keeps the console's global tables and gives them their starting values. A static object puts the
// invalid handle into the six handle tables while the process starts, and
// QZ_DEMO_SCRIPT_DMX_VariableInit does so again, zeroes the counters and loads the path map. Until
// that function has run the map holds zeros, so it has to come before
// QZ_DEMO_SCRIPT_DMX_PathMapVal is used.
QZ_HANDLE _hDmxFiltOpen[QZ_DEMO_DMX_FILTER_SLOTS];
QZ_HANDLE _hDmxFiltGet[QZ_DEMO_DMX_FILTER_SLOTS];
QZ_HANDLE _hDmxFiltDup[QZ_DEMO_DMX_FILTER_SLOTS];
QZ_U32 _hDmxFiltGetCnt[QZ_DEMO_DMX_FILTER_SLOTS];
QZ_U32 _hDmxFiltDupCnt[QZ_DEMO_DMX_FILTER_SLOTS];
QZ_HANDLE _hDmxRecOpen[QZ_DEMO_DMX_REC_SLOTS];
QZ_HANDLE _hDmxRecGet[QZ_DEMO_DMX_REC_SLOTS];
QZ_HANDLE _hDmxRecDup[QZ_DEMO_DMX_REC_SLOTS];
QZ_U32 _hDmxRecGetCnt[QZ_DEMO_DMX_REC_SLOTS];
QZ_U32 _hDmxRecDupCnt[QZ_DEMO_DMX_REC_SLOTS];
QZ_U32 _u32DmxPathMap[QZ_DEMO_DMX_PATH_COUNT];
QZ_U8 _u8DmxDemoDbgLevel = QZ_DBG_LEVEL_ERR;

// A PID has 13 bits, at most 0x1FFF, so this start value cannot be mistaken for one that was read
// back.
QZ_U16 _u16GetPid = 0xFFFF;
QZ_U32 _eCrcMode;
QZ_DMX_Caps_t _stDMXCaps;
QZ_DMX_PktCntInfo_t _GetstPktCntInfo;
QZ_DMX_AvPktCntInfo_t _GetAvstPktCntInfo;
QZ_U32 u32ScrambleStatus;
QZ_VOID* _pGetAttrUsrParam;
QZ_U32 _u32GetTimeStamp;
QZ_U32* _pu32GetWritePointer;
QZ_DEMO_DMX_RecBufferInfo_t _GetRecBufferInfo;

volatile QZ_U8 _bSecReceived;
volatile QZ_U32 _nReceivedPkts;
QZ_DEMO_DMX_ProgInfo_t _stPgInfo;

namespace {
// The tables hold the invalid handle from process start, before the initialiser runs.
template <class T, size_t N> void fill(T (&a)[N], T v) {
    for (auto& e : a) e = v;
}
struct StartState {
    StartState() {
        fill(_hDmxFiltOpen, QZ_INVALID_HANDLE);
        fill(_hDmxFiltGet, QZ_INVALID_HANDLE);
        fill(_hDmxFiltDup, QZ_INVALID_HANDLE);
        fill(_hDmxRecOpen, QZ_INVALID_HANDLE);
        fill(_hDmxRecGet, QZ_INVALID_HANDLE);
        fill(_hDmxRecDup, QZ_INVALID_HANDLE);
    }
} start_state;
}  // namespace

// Only overwrites the tables and closes nothing, so handles still open must be closed first or
// they are lost.
void QZ_DEMO_SCRIPT_DMX_VariableInit() {
    fill(_hDmxRecOpen, QZ_INVALID_HANDLE);
    fill(_hDmxRecGet, QZ_INVALID_HANDLE);
    fill(_hDmxRecDup, QZ_INVALID_HANDLE);
    // The suffix matters: fill deduces T from both arguments, and a plain 0 would be an int.
    fill(_hDmxRecGetCnt, 0u);
    fill(_hDmxRecDupCnt, 0u);
    fill(_hDmxFiltOpen, QZ_INVALID_HANDLE);
    fill(_hDmxFiltGet, QZ_INVALID_HANDLE);
    fill(_hDmxFiltDup, QZ_INVALID_HANDLE);
    fill(_hDmxFiltGetCnt, 0u);
    fill(_hDmxFiltDupCnt, 0u);
    for (size_t i = 0; i < QZ_DEMO_DMX_PATH_COUNT; ++i) _u32DmxPathMap[i] = kDmxPathValues[i];
}

// An index outside the map returns 0xFFFFFFFF, with a message unless the demo level is 0.
QZ_U32 QZ_DEMO_SCRIPT_DMX_PathMapVal(QZ_U32 u32Index) {
    if (u32Index < QZ_DEMO_DMX_PATH_COUNT) return _u32DmxPathMap[u32Index];
    if (_u8DmxDemoDbgLevel != 0) {
        std::printf("\033[1;31m[QZ DEMO ERR ]: %s[%d]: ", __FUNCTION__, __LINE__);
        std::printf("DMX");
        std::printf("[QZ DEMO ERR END]\n\033[0m");
    }
    return 0xFFFFFFFFu;
}
