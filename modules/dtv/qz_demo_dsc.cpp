// Descrambler demo flows, module-test chain, auto test and stand-alone entry.
#include "qz_demo_dsc.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/qz_demo_audio.h"
#include "display/qz_demo_display.h"
#include "dtv_input.h"
#include "dtv_verdict.h"
#include "qz_demo_dmx.h"
#include "qz_demo_tuner.h"
#include "qz_display.h"
#include "video/qz_demo_video.h"

// Macros rather than functions, so that __LINE__ and __FUNCTION__ name the flow where the verdict
// falls. set_keys serves two flows and therefore passes its own name to DTV_VERDICT_PASS and
// DTV_VERDICT_FAIL.
#define DSC_PASS() DTV_VERDICT_PASS("qz_demo_dsc", __LINE__, __FUNCTION__)
#define DSC_FAIL() DTV_VERDICT_FAIL("qz_demo_dsc", __LINE__, __FUNCTION__)

// The descrambler that the connect, key and disconnect flows act on. QZ_INVALID_HANDLE means none
// is open, and those that need one test for that first.
QZ_HANDLE _hDscDemoHandle = QZ_INVALID_HANDLE;
// Filled by QZ_DSC_DupHandle. ConnectAv then copies it to _hDscDemoHandle, and the later close
// goes through that variable, not this one.
QZ_HANDLE _hDscDemoDupHandle = QZ_INVALID_HANDLE;
// The PIDs of the last ConnectAv, kept because a disconnect must name the same PIDs again.
QZ_U16 _u16DscVideoPid = QZ_INVALID_PID;
QZ_U16 _u16DscAudioPid = QZ_INVALID_PID;
QZ_U8 _u8DscDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
// 1 from a successful QZ_DEMO_DSC_Init until a successful DeInit.
QZ_U8 _bDscInit = 0;
QZ_U8 _bDscUseDupHandle = 0;
// The control words last parsed by SetCw, zero beyond the digits given. set_keys relies on the
// size of 16 when it clears and fills them.
QZ_U8 gau8DscOddCW[16];
QZ_U8 gau8DscEvenCW[16];
QZ_U32 gu32DscCwLen = 0;
// This handle and the three below are filled by _QZ_DSC_InstallEnv and read again when the chain
// is taken down.
QZ_HANDLE _hDscTuner = QZ_INVALID_HANDLE;
QZ_HANDLE _hDscDispHandle = QZ_INVALID_HANDLE;
QZ_HANDLE _hDscDisplayWindow = QZ_INVALID_HANDLE;
QZ_HANDLE _hDscVdec = QZ_INVALID_HANDLE;

// Read by index in Auto_Test_Dsc_main: algorithm, video PID, audio PID, control word length and IV
// length, both lengths in bytes.
QZ_U32 qz_demo_dsc[5] = {0, 0x350, 0x352, 8, 8};
// In the order of the install arguments: demultiplexer path, display index, window index, video
// decoder, three video start arguments, audio PID and audio codec.
QZ_U32 qz_demo_dsc_other_env[9] = {0, 0, 0, 0, 0x350, 0x350, 1, 0x352, 1};
namespace {
// Writable arrays, because the install chain takes its tuner texts as plain char pointers.
char s_dvbc[] = "DVBC", s_freq[] = "786000", s_qam[] = "64", s_sr[] = "6875";
constexpr QZ_U32 kLivePath = 0x101000;  // the live path of video decoder 0
}  // namespace
char* qz_demo_dsc_dmx_env[4] = {s_dvbc, s_freq, s_qam, s_sr};
// Each text has sixteen hex digits, which make eight bytes and so agree with the length of 8 in
// qz_demo_dsc[3].
char qz_demo_dsc_OddKey[] = "5A7E0C1D2E3F4051";
char qz_demo_dsc_EvenKey[] = "8E2B7A05C4D91F36";
// Sent only when the algorithm in qz_demo_dsc[0] is 2 or 5; with the 0 set above they stay unused.
char qz_demo_dsc_OddIv[] = "5A7E0C1D2E3F4051";
char qz_demo_dsc_EvenIv[] = "8E2B7A05C4D91F36";
// Play time of one run. The auto test makes two runs, so 10 here means at least 20 seconds in all.
QZ_U32 _u32DscAutoTestPlaySeconds = 10;

// Turns pairs of hex digits into bytes and returns how many it wrote, at most u32Limit. An
// unpaired last digit is dropped: "ABC" gives the single byte 0xAB and returns 1. Bytes past the
// returned count are not touched, so the caller has to clear the buffer first.
QZ_U32 _QZ_DEMO_DSC_HexStrToBytes(QZ_U8* pu8Out, const char* pszText, QZ_U32 u32Limit) {
    if (!pu8Out || !pszText) return 0;
    size_t len = std::strlen(pszText);
    auto digit = [](char c) -> QZ_U8 {
        // Any character converts: digits by their code, the rest as a lower-case letter would.
        if (c <= '9') return static_cast<QZ_U8>(c - 0x30);
        // Lower-casing first lets both cases share one offset: 'F' becomes 'f', 0x66, and 0x66 -
        // 0x57 is 15.
        return static_cast<QZ_U8>(std::tolower(static_cast<unsigned char>(c)) - 0x57);
    };
    QZ_U32 i = 0;
    // The test 2 * i < len keeps both reads inside the text: with an odd length the second one
    // lands on the terminator, not beyond it.
    for (; i < u32Limit && 2 * i < len; ++i) {
        char hi = pszText[2 * i], lo = pszText[2 * i + 1];
        if (hi == '\0' || lo == '\0') break;
        // The first digit is the high half: "3f" gives 3 << 4 | 15, which is 0x3F.
        pu8Out[i] = static_cast<QZ_U8>((digit(hi) << 4) | digit(lo));
    }
    return i;
}

// ---------------------------------------------------------------- flows

QZ_U32 QZ_DEMO_DSC_Init(void) {
    // A repeated call leaves the library alone and still reports a pass, so flows may call this
    // without knowing whether another one already did.
    if (_bDscInit == 0) {
        QZ_DSC_InitParams_t stDscInitParams;
        std::memset(&stDscInitParams, 0, sizeof stDscInitParams);
        stDscInitParams.u16SizeofStructure = sizeof stDscInitParams;
        stDscInitParams.u32Param = 1;
        QZ_RESULT r = QZ_DSC_Init(&stDscInitParams);
        // QZ_ERR_NOT_SUPPORT counts as success, so the module is marked as up and a later DeInit
        // will call the library.
        if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) {
            DSC_FAIL();
            return 0;
        }
        _bDscInit = 1;
    }
    DSC_PASS();
    return 1;
}

QZ_U32 QZ_DEMO_DSC_DeInit(void) {
    if (_bDscInit == 0) {
        DSC_FAIL();
        std::printf("Error: %s() not init!!!\n", __FUNCTION__);
        return 0;
    }
    // On failure _bDscInit stays 1, so the call can be repeated.
    if (QZ_DSC_DeInit() != QZ_OK) {
        DSC_FAIL();
        std::printf("Error: %s() failed to call QZ_DSC_DeInit!!!\n", __FUNCTION__);
        return 0;
    }
    _bDscInit = 0;
    DSC_PASS();
    return 1;
}

namespace {
// Connect and disconnect take the same record; everything but the PID is zero.
QZ_DSC_ConnectParams_t pid_params(QZ_U16 pid) {
    QZ_DSC_ConnectParams_t p;
    std::memset(&p, 0, sizeof p);
    p.u16Pid = pid;
    return p;
}
}  // namespace

// Opens a descrambler on the live path, swaps it for a duplicate if asked, and connects both PIDs
// to it. It must come before SetCw and SetIv, which refuse to work without an open handle.
QZ_U32 QZ_DEMO_DSC_ConnectAv(QZ_U32 eDscAlgo, QZ_U16 u16VideoPid, QZ_U16 u16AudioPid, QZ_U32 bUseDupHandle) {
    _bDscUseDupHandle = bUseDupHandle ? 1 : 0;
    // A descrambler left from an earlier call is closed first, as its handle would be lost when
    // the open below overwrites it.
    if (_hDscDemoHandle != QZ_INVALID_HANDLE) {
        if (QZ_DSC_Close(_hDscDemoHandle) != QZ_OK) {
            DSC_FAIL();
            std::printf("Error: %s() failed to call QZ_DSC_Close(handle = 0x%x)!!!\n", __FUNCTION__, _hDscDemoHandle);
            return 0;
        }
        _hDscDemoHandle = QZ_INVALID_HANDLE;
    }
    // Algorithms 0 to 7 are accepted. The check comes after the close, so a refused algorithm
    // still leaves the earlier descrambler closed.
    if (eDscAlgo > 7) {
        DSC_FAIL();
        return 0;
    }
    QZ_DSC_OpenParams_t stOpenParams;
    std::memset(&stOpenParams, 0, sizeof stOpenParams);
    stOpenParams.u16SizeofStructure = sizeof stOpenParams;
    stOpenParams.eDscAlgo = eDscAlgo;
    stOpenParams.u32DmxPath = kLivePath;
    if (QZ_DSC_Open(&stOpenParams, &_hDscDemoHandle) != QZ_OK) {
        // Puts back the invalid mark whatever the failed open left in the variable, so that later
        // flows don't take it for an open handle.
        _hDscDemoHandle = QZ_INVALID_HANDLE;
        DSC_FAIL();
        std::printf("Error: %s() failed to call QZ_DSC_Open(eDscAlgo = %d)!!!\n", __FUNCTION__, eDscAlgo);
        return 0;
    }
    if (_bDscUseDupHandle) {
        // If this fails, the first handle stays in _hDscDemoHandle, where the next ConnectAv or a
        // DisconnectAv can close it.
        if (QZ_DSC_DupHandle(_hDscDemoHandle, 1, &_hDscDemoDupHandle) != QZ_OK) {
            DSC_FAIL();
            std::printf("Error: %s() failed to call QZ_DSC_DupHandle(handle = 0x%x)!!!\n", __FUNCTION__,
                        _hDscDemoHandle);
            return 0;
        }
        if (QZ_DSC_Close(_hDscDemoHandle) != QZ_OK) {
            DSC_FAIL();
            std::printf("Error: %s() failed to call QZ_DSC_Close(handle = 0x%x)!!!\n", __FUNCTION__, _hDscDemoHandle);
            return 0;
        }
        // The source is closed by now; connects, keys and the final close all go through the
        // duplicate.
        _hDscDemoHandle = _hDscDemoDupHandle;
    }
    // A failed video connect does not end the flow: audio is still tried, and the result is 1 only
    // if both succeed.
    QZ_U32 result = 1;
    std::printf("%s() connect video PID = 0x%x\n", __FUNCTION__, u16VideoPid);
    QZ_DSC_ConnectParams_t stParams = pid_params(u16VideoPid);
    if (QZ_DSC_Connect(_hDscDemoHandle, &stParams) != QZ_OK) {
        DSC_FAIL();
        std::printf("Error: %s() failed to call QZ_DSC_Connect(handle = 0x%x)!!!\n", __FUNCTION__, _hDscDemoHandle);
        result = 0;
    }
    std::printf("%s() connect audio PID = 0x%x\n", __FUNCTION__, u16AudioPid);
    stParams = pid_params(u16AudioPid);
    if (QZ_DSC_Connect(_hDscDemoHandle, &stParams) != QZ_OK) {
        DSC_FAIL();
        std::printf("Error: %s() failed to call QZ_DSC_Connect(handle = 0x%x)!!!\n", __FUNCTION__, _hDscDemoHandle);
        result = 0;
    }
    if (result) DSC_PASS();
    // Stored even after a failed connect, because DisconnectAv turns away invalid PIDs before it
    // reaches the close.
    _u16DscVideoPid = u16VideoPid;
    _u16DscAudioPid = u16AudioPid;
    return result;
}

// Undoes ConnectAv: both PIDs are disconnected, then the handle is closed. A failed disconnect is
// reported but does not stop the flow, so the handle still gets closed.
QZ_U32 QZ_DEMO_DSC_DisconnectAv(void) {
    if (_hDscDemoHandle == QZ_INVALID_HANDLE) {
        DSC_FAIL();
        std::printf("DSC Handle hasn't be created!!!\n");
        return 0;
    }
    if (_u16DscVideoPid == QZ_INVALID_PID || _u16DscAudioPid == QZ_INVALID_PID) {
        DSC_FAIL();
        return 0;
    }
    std::printf("%s() disconnect video PID = 0x%x\n", __FUNCTION__, _u16DscVideoPid);
    QZ_DSC_ConnectParams_t stParams = pid_params(_u16DscVideoPid);
    if (QZ_DSC_Disconnect(_hDscDemoHandle, &stParams) != QZ_OK) {
        DSC_FAIL();
        std::printf("Error: %s() failed to call QZ_DSC_Disconnect(...)!!!\n", __FUNCTION__);
    }
    std::printf("%s() disconnect audio PID = 0x%x\n", __FUNCTION__, _u16DscAudioPid);
    stParams = pid_params(_u16DscAudioPid);
    if (QZ_DSC_Disconnect(_hDscDemoHandle, &stParams) != QZ_OK) {
        DSC_FAIL();
        std::printf("Error: %s() failed to call QZ_DSC_Disconnect(...)!!!\n", __FUNCTION__);
    }
    // When the close fails, the PIDs and the handle are kept and the call can be made again.
    if (QZ_DSC_Close(_hDscDemoHandle) != QZ_OK) {
        DSC_FAIL();
        std::printf("Error: %s() failed to call QZ_DSC_Close(handle = 0x%x)!!!\n", __FUNCTION__, _hDscDemoHandle);
        return 0;
    }
    _u16DscVideoPid = _u16DscAudioPid = QZ_INVALID_PID;
    _hDscDemoHandle = QZ_INVALID_HANDLE;
    DSC_PASS();
    return 1;
}

namespace {

// Copies the bytes into the record, so the result does not depend on the caller's buffer. It does
// not check `len`; set_keys has already refused anything above 16.
QZ_DSC_KeyInfo_t key_info(QZ_U32 parity, QZ_U32 len, const QZ_U8* bytes) {
    QZ_DSC_KeyInfo_t k;
    std::memset(&k, 0, sizeof k);
    k.eParity = parity;
    k.u32KeyLen = len;
    std::memcpy(k.au8Key, bytes, len);
    return k;
}

void print_bytes(const char* title, const QZ_U8* b, QZ_U32 len, const char* end) {
    std::printf("%s", title);
    for (QZ_U32 i = 0; i < len; ++i) std::printf("%02x ", b[i]);
    std::printf("%s", end);
}

// SetCw and SetIv share every step but the call, the texts and where the bytes go.
struct KeyFlow {
    // The public flow's name for verdicts and messages, since __FUNCTION__ would name set_keys.
    const char* fn;
    // A printf format that takes the flow's name and then the length; the two fail texts below
    // take the name alone.
    const char* len_text;
    const char* odd_title;
    const char* even_title;
    const char* odd_end;
    const char* even_end;
    const char* odd_fail;
    const char* even_fail;
    // QZ_DSC_SetKey or QZ_DSC_SetIv, which share this signature.
    QZ_RESULT (*call)(QZ_HANDLE, const QZ_DSC_KeyInfo_t*);
};

// Parses the odd and even texts and hands each to the library call in `f`. Either text may be null
// and is then skipped, but not both. `len` counts bytes, not digits, and both buffers must hold 16
// bytes.
QZ_U32 set_keys(const KeyFlow& f, const char* odd, const char* even, QZ_U32 len, QZ_U8* odd_buf, QZ_U8* even_buf,
                QZ_U32* stored_len) {
    if (_hDscDemoHandle == QZ_INVALID_HANDLE) {
        DTV_VERDICT_FAIL("qz_demo_dsc", __LINE__, f.fn);
        std::printf("DSC Handle hasn't be created!!!\n");
        return 0;
    }
    if (!odd && !even) {
        DTV_VERDICT_FAIL("qz_demo_dsc", __LINE__, f.fn);
        std::printf("Error: %s(0x%x, 0x%x) got invalid parameters!!!\n", f.fn, 0, 0);
        return 0;
    }
    // SetIv passes null here, as it keeps no length.
    if (stored_len) *stored_len = len;
    // 16 is the size of the buffers that key_info copies from, so a greater length would read past
    // their end.
    if (len > 16) {
        DTV_VERDICT_FAIL("qz_demo_dsc", __LINE__, f.fn);
        std::printf(f.len_text, f.fn, len);
        return 0;
    }
    // Clears what an earlier key left and pads short texts with zeros: sixteen digits with a
    // length of 16 give eight parsed bytes followed by eight zero bytes.
    std::memset(odd_buf, 0, 16);
    std::memset(even_buf, 0, 16);
    QZ_U32 result = 1;
    if (odd) {
        // Parses up to 16 bytes whatever `len` is, but only the first `len` are printed and sent:
        // 32 digits with a length of 8 use the first sixteen digits.
        _QZ_DEMO_DSC_HexStrToBytes(odd_buf, odd, 16);
        print_bytes(f.odd_title, odd_buf, len, f.odd_end);
        QZ_DSC_KeyInfo_t k = key_info(E_QZ_DSC_KEY_ODD, len, odd_buf);
        if (f.call(_hDscDemoHandle, &k) != QZ_OK) {
            DTV_VERDICT_FAIL("qz_demo_dsc", __LINE__, f.fn);
            std::printf(f.odd_fail, f.fn);
            result = 0;
        }
    }
    // The even key is tried even if the odd one failed, so one call reports on both.
    if (even) {
        _QZ_DEMO_DSC_HexStrToBytes(even_buf, even, 16);
        print_bytes(f.even_title, even_buf, len, f.even_end);
        QZ_DSC_KeyInfo_t k = key_info(E_QZ_DSC_KEY_EVEN, len, even_buf);
        if (f.call(_hDscDemoHandle, &k) != QZ_OK) {
            DTV_VERDICT_FAIL("qz_demo_dsc", __LINE__, f.fn);
            std::printf(f.even_fail, f.fn);
            result = 0;
        }
    }
    if (result) DTV_VERDICT_PASS("qz_demo_dsc", __LINE__, f.fn);
    return result;
}

}  // namespace

QZ_U32 QZ_DEMO_DSC_SetCw(const char* pszOddKey, const char* pszEvenKey, QZ_U32 u32Len) {
    // The texts are matched to the KeyFlow fields by position, so a field added or moved there
    // needs the same change here and in SetIv.
    static const KeyFlow f{"QZ_DEMO_DSC_SetCw",
                           "Error: %s() got illegal key length = %d!!!\n",
                           "Odd Key: ",
                           "\nEven Key: ",
                           "\n \n",
                           "\n \n",
                           "Error: %s() failed to call QZ_DSC_SetKey() setting odd key!!!\n",
                           "Error: %s() failed to call QZ_DSC_SetKey() setting even key!!!\n",
                           QZ_DSC_SetKey};
    return set_keys(f, pszOddKey, pszEvenKey, u32Len, gau8DscOddCW, gau8DscEvenCW, &gu32DscCwLen);
}

QZ_U32 QZ_DEMO_DSC_SetIv(const char* pszOddIv, const char* pszEvenIv, QZ_U32 u32Len) {
    static const KeyFlow f{"QZ_DEMO_DSC_SetIv",
                           "Error: %s() got illegal IV length = %d!!!\n",
                           "Odd IV: ",
                           "\nEven IV: ",
                           "\n \n",
                           "\n",
                           "Error: %s() failed to call QZ_DSC_SetIv() setting odd IV!!!\n",
                           "Error: %s() failed to call QZ_DSC_SetIv() setting even IV!!!\n",
                           QZ_DSC_SetIv};
    // No first values are needed: set_keys clears both buffers before it reads them, and nothing
    // uses them after the call.
    QZ_U8 odd[16], even[16];
    return set_keys(f, pszOddIv, pszEvenIv, u32Len, odd, even, nullptr);
}

QZ_U32 QZ_DEMO_DSC_SetDebug(QZ_U32 u32Level) {
    // Indexed by the level itself, so the upper bound tested below has to match the last entry.
    static const char* const kNames[] = {"DBG: none", "DBG: error", "DBG: warning", "DBG: information", "DBG: all"};
    if (u32Level > 4) {
        DSC_FAIL();
        std::printf("unsupport debug mode\n");
        return 0;
    }
    std::printf("%s\n", kNames[u32Level]);
    if (QZ_DSC_SetDebug(QZ_DBG_CMD_SET_LEVEL, u32Level) != QZ_OK) {
        DSC_FAIL();
        std::printf("Error: %s() failed to call QZ_DSC_SetDebug()!!!\n", __FUNCTION__);
        return 0;
    }
    DSC_PASS();
    return 1;
}

// Goes through the same library call as SetDebug; the command picks the dump, and bAll takes the
// place of the level.
QZ_U32 QZ_DEMO_DSC_DumpInfo(QZ_U8 bAll) {
    if (QZ_DSC_SetDebug(QZ_DBG_CMD_DUMP_INFO, bAll) != QZ_OK) {
        DSC_FAIL();
        std::printf("Error: %s() failed to call QZ_DSC_SetDebug()!!!\n", __FUNCTION__);
        return 0;
    }
    DSC_PASS();
    return 1;
}

QZ_U32 QZ_DEMO_DSC_Help(void) {
    static const char* const kText[] = {
        "---------------------------------- DSC Help ------------------------------------",
        "1. Set debug level:",
        "\tUsage: QZ_DSC_DBG [debug level]",
        "",
        "2. Dump DSC resource information:",
        "\tUsage: QZ_DSC_Dump",
        "",
        "3. Do connect AV:",
        "\tUsage: QZ_DSC_ConnectAV [dscmb algorithm] [video PID] [audio PID]",
        "",
        "4. Do disconnect AV:",
        "\tUsage: QZ_DSC_DisconnectAV",
        "",
        "5. Set control word:",
        "\tUsage: QZ_DSC_SetCW [odd key] [even key] [key length]",
        "",
        "6. Set initial vector:",
        "\tUsage: QZ_DSC_SetIV [odd IV] [even IV] [IV length]",
        "",
        "\tExample:",
        "\t\tQZ_DSC_DBG 1: print error message",
        "\t\tQZ_DSC_DBG 2: print error and warning message",
        "\t\tQZ_DSC_DBG 3: print error, warning and infomation message",
        "\t\tQZ_DSC_ConnectAV 0 0x301 0x302: connect dscmb with algorithm CSA and video PID=0x301, audio PID=0x302",
        "\t\tQZ_DSC_DisconnectAV: disconnect dscmb",
        "\t\tQZ_DSC_SetCW 5A7E0C1D2E3F4051 8E2B7A05C4D91F36 8: set odd and even CW where length=8",
        "",
        "------------------------------- End of DSC Help --------------------------------",
    };
    for (const char* l : kText) std::printf("%s\n", l);
    return 1;
}

// Turns the flow's 1 for success into the 0 that the install chain tests for; 3 stands for
// failure.
QZ_U32 QZ_DEMO_DSC_InstallEnv(void) { return QZ_DEMO_DSC_Init() == 1 ? 0 : 3; }

QZ_U32 QZ_DEMO_DSC_UnInstallEnv(void) {
    // A failed DeInit returns before the handles are cleared, so an open descrambler can still be
    // reached by DisconnectAv.
    if (QZ_DEMO_DSC_DeInit() != 1) return 3;
    // The module has just gone down with its descramblers: the handles are only forgotten.
    _hDscDemoHandle = QZ_INVALID_HANDLE;
    _hDscDemoDupHandle = QZ_INVALID_HANDLE;
    return 0;
}

// ---------------------------------------------------------------- module-test chain

QZ_U32 _QZ_DSC_InstallEnv(char* s1, char* s2, char* s3, char* s4, QZ_U32 u32DmxPath, QZ_U8 u8DispIndex,
                          QZ_U8 u8WindowIndex, QZ_U8 u8VdecId, QZ_U32 u32VideoArg1, QZ_U32 u32VideoArg2,
                          QZ_U32 u32VideoArg3, QZ_U32 u32AudioPid, QZ_U32 u32AudioCodec) {
    // Steps done so far; a failure undoes them in reverse, the last one first.
    int done = 0;
    // Each test covers a step and all later ones. If the audio output fails, `done` is 5, so
    // video, display, demultiplexer and tuner are released in that order. It returns 0, so that
    // `return undo();` both cleans up and reports the failure.
    auto undo = [&]() {
        if (done >= 11) QZ_DEMO_AUDIO_UninstallEnv(0);
        if (done >= 10) QZ_DEMO_AOUT_UninstallEnv();
        if (done >= 4) QZ_DEMO_VIDEO_UninstallEnv();  // also stops a started video
        if (done >= 3) QZ_DEMO_DISPLAY_UninstallEnv(_hDscDispHandle, _hDscDisplayWindow);
        if (done >= 2) QZ_DEMO_DMX_UninstallEnv();
        if (done >= 1) QZ_DEMO_TUNER_Exit(_hDscTuner);
        return 0u;
    };
    char* vec[4] = {s1, s2, s3, s4};
    // Null texts are swapped for "(null)", since handing a null pointer to %s is undefined.
    std::printf("bf QZ_DEMO_TUNER_Lock,arg1=%s,arg2=%s,arg3=%s,arg4=%s\n", s1 ? s1 : "(null)", s2 ? s2 : "(null)",
                s3 ? s3 : "(null)", s4 ? s4 : "(null)");
    QZ_S32 r = QZ_DEMO_TUNER_Lock(vec, &_hDscTuner);
    if (r != 1) {
        std::printf("af QZ_DEMO_TUNER_Lock!eRet=%d\n", r);
        // A lock that opened a tuner without locking it still holds the tuner.
        if (_hDscTuner != QZ_INVALID_HANDLE) QZ_DEMO_TUNER_Exit(_hDscTuner);
        return 0;
    }
    done = 1;
    std::printf("bf QZ_DEMO_DMX_Init!u32DmxPath=%d\n", u32DmxPath);
    if ((r = QZ_DEMO_DMX_Init()) != 1) {
        std::printf("af QZ_DEMO_DMX_Init!eRet=%d\n", r);
        return undo();
    }
    done = 2;
    std::printf("bf QZ_DEMO_DISPLAY_InstallEnv!u8DispIndex=%d,u8windowIndex=%d\n", u8DispIndex, u8WindowIndex);
    // Success values differ along the chain: the display and video installs return 0, the tuner,
    // demultiplexer, audio output and audio calls return 1, and the video start returns anything
    // but 0.
    QZ_U32 u = QZ_DEMO_DISPLAY_InstallEnv(u8DispIndex, u8WindowIndex, &_hDscDispHandle, &_hDscDisplayWindow);
    if (u != 0) {
        std::printf("af QZ_DEMO_DISPLAY_InstallEnv!eRet=%d\n", u);
        return undo();
    }
    done = 3;
    std::printf("bf QZ_DEMO_VIDEO_InstallEnv!u8VdecId=%d\n", u8VdecId);
    if ((u = QZ_DEMO_VIDEO_InstallEnv(u8VdecId, _hDscDisplayWindow, &_hDscVdec)) != 0) {
        std::printf("af QZ_DEMO_VIDEO_InstallEnv!eRet=%d\n", u);
        return undo();
    }
    done = 4;
    std::printf("bf QZ_DEMO_VIDEO_Start(%u, %u, %u)\n", u32VideoArg1, u32VideoArg2, u32VideoArg3);
    if ((u = QZ_DEMO_VIDEO_Start(u32VideoArg1, u32VideoArg2, u32VideoArg3)) == 0) {
        std::printf("Error: %s() failed to call QZ_DEMO_VIDEO_Start!!!,bRet=%d\n", "_QZ_DSC_InstallEnv", u);
        return undo();
    }
    // The window calls that follow leave `done` at 5, as undo has no separate step for them; the
    // display uninstall gets the window handle.
    done = 5;
    QZ_DISPLAY_Rect_t rect;
    std::memset(&rect, 0xFF, sizeof rect);
    std::printf("bf QZ_DISPLAY_UpdateWindowOutputRect!\n");
    if ((r = QZ_DISPLAY_UpdateWindowOutputRect(_hDscDisplayWindow, &rect)) != QZ_OK) {
        std::printf("af QZ_DISPLAY_UpdateWindowOutputRect!eRet=%d\n", r);
        return undo();
    }
    std::printf("bf QZ_DISPLAY_ApplyWindowRect!\n");
    if ((r = QZ_DISPLAY_ApplyWindowRect(_hDscDisplayWindow)) != QZ_OK) {
        std::printf("af QZ_DISPLAY_ApplyWindowRect!eRet=%d\n", r);
        return undo();
    }
    // The window is enabled only after its rectangle has been set and applied.
    std::printf("bf QZ_DISPLAY_EnableWindow!\n");
    if ((r = QZ_DISPLAY_EnableWindow(_hDscDisplayWindow)) != QZ_OK) {
        std::printf("af QZ_DISPLAY_EnableWindow!eRet=%d\n", r);
        return undo();
    }
    std::printf("bf QZ_DISPLAY_SetWindowZOrder!\n");
    if ((r = QZ_DISPLAY_SetWindowZOrder(_hDscDisplayWindow, 0)) != QZ_OK) {
        std::printf("af QZ_DISPLAY_SetWindowZOrder!eRet=%d\n", r);
        return undo();
    }
    QZ_U16 u16Path = 11;
    std::printf("bf QZ_DEMO_AOUT_InstallEnv!pu16Path=%d\n", u16Path);
    if ((u = QZ_DEMO_AOUT_InstallEnv(&u16Path, 0, 0)) != 1) {
        std::printf("af QZ_DEMO_AOUT_InstallEnv!eRet=%d\n", u);
        return undo();
    }
    // The jump from 5 to 10 is harmless, because undo compares with >= and has no test between 4
    // and 10.
    done = 10;
    std::printf("bf QZ_DEMO_AUDIO_InstallEnv!u16AudPid=%d,u32AudType=%d\n", u32AudioPid, u32AudioCodec);
    if ((u = QZ_DEMO_AUDIO_InstallEnv(0, u32AudioPid, u32AudioCodec, "DTV")) != 1) {
        std::printf("af QZ_DEMO_AUDIO_InstallEnv!eRet=%d\n", u);
        return undo();
    }
    done = 11;
    std::printf("bf QZ_DEMO_DSC_InstallEnv!");
    // The descrambler is the last step, so no later failure could call for undoing it and it needs
    // no number in `done`.
    if (QZ_DEMO_DSC_InstallEnv() != 0) return undo();
    return 1;
}

QZ_U32 QZ_ModuleTest_DSC_InstallEnv(char* s1, char* s2, char* s3, char* s4, QZ_U32 u32DmxPath, QZ_U32 u32DispIndex,
                                    QZ_U32 u32WindowIndex, QZ_U32 u32VdecId, QZ_U32 u32VideoArg1, QZ_U32 u32VideoArg2,
                                    QZ_U32 u32VideoArg3, QZ_U32 u32AudioPid, QZ_U32 u32AudioCodec) {
    // The indices are narrowed to 8 bits, so they should lie in 0 to 255; 256 would arrive as 0.
    return _QZ_DSC_InstallEnv(s1, s2, s3, s4, u32DmxPath, static_cast<QZ_U8>(u32DispIndex),
                              static_cast<QZ_U8>(u32WindowIndex), static_cast<QZ_U8>(u32VdecId), u32VideoArg1,
                              u32VideoArg2, u32VideoArg3, u32AudioPid, u32AudioCodec);
}

// Takes the chain down from the descrambler back to the tuner, the reverse of the install. The
// results of the calls are not looked at and the return value is a fixed 1. DisconnectAv belongs
// before it, since the descrambler's handle is forgotten here.
QZ_U32 QZ_ModuleTest_DSC_UninstallEnv(void) {
    QZ_DEMO_VIDEO_Stop();
    // Has to come before the display uninstall, which is given this same window.
    QZ_DISPLAY_SetWindowZOrder(_hDscDisplayWindow, 1);
    QZ_DEMO_DSC_UnInstallEnv();
    QZ_DEMO_AUDIO_UninstallEnv(0);
    QZ_DEMO_AOUT_UninstallEnv();
    QZ_DEMO_VIDEO_UninstallEnv();
    QZ_DEMO_DISPLAY_UninstallEnv(_hDscDispHandle, _hDscDisplayWindow);
    QZ_DEMO_DMX_UninstallEnv();
    QZ_DEMO_TUNER_Exit(_hDscTuner);
    return 1;
}

// Builds the whole chain, plays, and takes it down, twice. The run number doubles as
// bUseDupHandle: run 0 descrambles through the opened handle, run 1 through a duplicate.
QZ_U32 Auto_Test_Dsc_main(void) {
    QZ_U32 result = 0;
    for (QZ_U32 run = 0; run < 2; ++run) {
        const QZ_U32* o = qz_demo_dsc_other_env;
        QZ_ModuleTest_DSC_InstallEnv(qz_demo_dsc_dmx_env[0], qz_demo_dsc_dmx_env[1], qz_demo_dsc_dmx_env[2],
                                     qz_demo_dsc_dmx_env[3], o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8]);
        // Level 4 is set once, in the first run, and not repeated for the second.
        if (run == 0) QZ_DEMO_DSC_SetDebug(4);
        QZ_DEMO_DSC_ConnectAv(qz_demo_dsc[0], static_cast<QZ_U16>(qz_demo_dsc[1]), static_cast<QZ_U16>(qz_demo_dsc[2]),
                              run);
        // Must follow ConnectAv, which opens the handle the keys are set on.
        QZ_DEMO_DSC_SetCw(qz_demo_dsc_OddKey, qz_demo_dsc_EvenKey, qz_demo_dsc[3]);
        if (qz_demo_dsc[0] == 2 || qz_demo_dsc[0] == 5) QZ_DEMO_DSC_SetIv(qz_demo_dsc_OddIv, qz_demo_dsc_EvenIv, qz_demo_dsc[4]);
        sleep(_u32DscAutoTestPlaySeconds);
        QZ_DEMO_DSC_DisconnectAv();
        result = QZ_ModuleTest_DSC_UninstallEnv();
    }
    return result;
}

// Reads the algorithm, PIDs and keys from the input and then keeps the descrambler connected. It
// returns 0 when input ends or does not parse; otherwise it stays in the loop at the end.
int DEMO_DSC_main(void) {
    if (QZ_DEMO_DSC_Init() != 1) std::printf("QZ_DEMO_DSC_Init error!!!!!\n");
    QZ_DEMO_DSC_SetDebug(4);
    char line[256];
    unsigned algo = 0;
    int vpid = 0, apid = 0;
    std::printf("please enter Algorithm VideoPid AudioPid\n");
    if (!dtv_read_line(line, sizeof line)) return 0;
    // %i takes decimal or 0x numbers, so "0 0x301 770" gives PIDs 0x301 and 0x302. The range is
    // checked while the values are still int: after the cast to 16 bits, 0x10301 would pass as
    // 0x301. 0x1FFF is the largest 13-bit PID.
    if (std::sscanf(line, "%u %i %i", &algo, &vpid, &apid) != 3 || vpid < 0 || vpid > 0x1FFF || apid < 0 ||
        apid > 0x1FFF) {
        std::printf("Error: expected an algorithm and two PIDs\n");
        return 0;
    }
    QZ_DEMO_DSC_ConnectAv(algo, static_cast<QZ_U16>(vpid), static_cast<QZ_U16>(apid), 0);
    std::printf("please enter OddKey HexKey Length\n");
    // Room for 32 digits, the 16 bytes set_keys allows, plus the terminator; the width in %32s
    // below must stay one less than this size.
    char odd[33] = {0}, even[33] = {0};
    unsigned len = 0;
    if (!dtv_read_line(line, sizeof line)) return 0;
    if (std::sscanf(line, "%32s %32s %u", odd, even, &len) != 3) {
        std::printf("Error: expected two keys of at most 32 digits and a length\n");
        return 0;
    }
    // The length is in bytes, so a key of sixteen digits goes with 8. SetCw itself refuses a
    // length above 16.
    QZ_DEMO_DSC_SetCw(odd, even, len);
    std::printf("dsc test loop\n");
    // The loop below never ends, so buffered output would otherwise not be sure to appear.
    std::fflush(stdout);
    // pause() returns once a signal handler has run; the loop then goes back to waiting.
    for (;;) pause();
}
