// Front-end console tables and the accessor that the display, display-output and audio
// commands use to reach the front end.
#include "inputs/qz_demo_afe.h"

#include <cstdio>

namespace blk = qz_demo_blocks;

namespace {
const char kTag[] = "qz_demo_afe";
}

QZ_U8 _u8AtvDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
QZ_HANDLE _hAFEOpen[1] = {QZ_INVALID_HANDLE};
QZ_HANDLE _hAFEGet[1] = {QZ_INVALID_HANDLE};
QZ_HANDLE _hAFEDup[1] = {QZ_INVALID_HANDLE};
QZ_U32 _u32AFEGetCnt = 0;
QZ_U32 _u32AFEDupCnt = 0;

void QZ_DEMO_SCRIPT_AFE_VariableInit(void) {
    _hAFEOpen[0] = _hAFEGet[0] = _hAFEDup[0] = QZ_INVALID_HANDLE;
    _u32AFEGetCnt = _u32AFEDupCnt = 0;
}

QZ_U32 QZ_DEMO_SCRIPT_AFE_GetHandleEx(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_HANDLE* phAFE) {
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    switch (eHandleType) {
    case E_QZ_DEMO_SCRIPT_HANDLE_OPEN: h = _hAFEOpen[0]; break;
    case E_QZ_DEMO_SCRIPT_HANDLE_GET: h = _hAFEGet[0]; break;
    case E_QZ_DEMO_SCRIPT_HANDLE_DUP: h = _hAFEDup[0]; break;
    default: blk::verdict(false, kTag, __LINE__, __FUNCTION__); break;
    }
    blk::dump_handle(_u8AtvDemoDbgLevel, 0, static_cast<QZ_U32>(eHandleType), h);
    if (h == QZ_INVALID_HANDLE) {
        char text[64];
        std::snprintf(text, sizeof text, "hAFE == NULL, peHandleType = %d\n", static_cast<int>(eHandleType));
        blk::info_text(_u8AtvDemoDbgLevel, __FUNCTION__, __LINE__, text);
        blk::err_text(_u8AtvDemoDbgLevel, __FUNCTION__, __LINE__, kTag);
    }
    if (!phAFE) return 0;
    *phAFE = h;
    blk::pass(_u8AtvDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}
