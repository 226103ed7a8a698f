// The pre-parse of a TS file before it is played: the SI demo's summary of one program, with
// the refusals a play needs (no parser, nothing to play).
#include <cstdio>

#include "playback/qz_demo_inject.h"

QZ_DEMO_INJECT_ProgInfo_t _stPlayProgInfo;

QZ_U32 _QZ_DEMO_INJECT_GetTsStrmInfo(const char* pszFileName, QZ_U32 u32ProgIdx, QZ_DEMO_INJECT_ProgInfo_t* pstInfo) {
    if (!pszFileName || !pstInfo) return _QZ_DEMO_SI_GetTsStrmInfo(pszFileName, u32ProgIdx, pstInfo);
    // Whether the parser can run is the SI module's state, whatever the flows believe.
    QZ_SI_OpenParams_t probe{};
    probe.u16SizeofStructure = sizeof probe;
    probe.eSrcInput = 0x100;
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    QZ_RESULT r = QZ_SI_Open(&probe, &h);
    if (r == QZ_ERR_NOT_INITED) {
        std::printf("Error: %s(%d)module hasn't been inited!\n", __FUNCTION__, __LINE__);
        return 3;
    }
    if (r == QZ_OK) QZ_SI_Close(h);
    QZ_U32 res = _QZ_DEMO_SI_GetTsStrmInfo(pszFileName, u32ProgIdx, pstInfo);
    // A record left cleared would start a play of PIDs 0.
    if (res == 0 && pstInfo->u8PacketSize == 0) return 3;
    return res;
}

QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_GetTsStrmInfo(char* pszFileName) {
    _stPlayProgInfo = QZ_DEMO_INJECT_ProgInfo_t{};
    // The command brings its own parser up and down, so it works before the flows' Init
    // without marking them initialised.
    QZ_SI_InitParams_t init{};
    init.u16SizeofStructure = sizeof init;
    QZ_RESULT ri = QZ_SI_Init(&init);
    QZ_U32 r = _QZ_DEMO_INJECT_GetTsStrmInfo(pszFileName, 0, &_stPlayProgInfo);
    if (ri == QZ_OK) QZ_SI_DeInit();
    if (r == 0 || r == 5) return 1;
    if (_u8InjDemoDbgLevel >= E_QZ_DEMO_DBG_LEVEL_ERR) {
        qz_demo_blocks::err_begin(__FUNCTION__, __LINE__);
        std::printf("_QZ_DEMO_INJECT_GetTsStrmInfo((QZ_U8*)pszFileName, 0, &_stPlayProgInfo) return FALSE,return = %d!!\n",
                    static_cast<int>(r));
        qz_demo_blocks::err_end();
    }
    return 0;
}
