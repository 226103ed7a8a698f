// Cipher-engine demo: the known-answer tests, the auto test, the stand-alone entry and the
// console commands.
#include "board/qz_demo_cipher.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/qz_demo_handle_family.h"
#include "qz_sys.h"

namespace blk = qz_demo_blocks;

QZ_U8 _u8CipherDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
// Handles taken by the console commands, one per slot. The known-answer flows keep theirs in
// _hEncrypt and _hDecrypt instead, so the two do not overwrite each other.
QZ_HANDLE _hCIPHEROpen[QZ_DEMO_CIPHER_SLOTS];
QZ_HANDLE _hCIPHERGet[QZ_DEMO_CIPHER_SLOTS];
QZ_HANDLE _hCIPHERDup[QZ_DEMO_CIPHER_SLOTS];
// Only Get and Dup have counters; tables() passes a null pointer in the place of the Open counter.
static QZ_U32 _u32CIPHERGetCnt[QZ_DEMO_CIPHER_SLOTS];
static QZ_U32 _u32CIPHERDupCnt[QZ_DEMO_CIPHER_SLOTS];

// The known-answer key (the first AES-128 example key of NIST SP 800-38A, so the table below
// can be recomputed with any AES); the PVR's recordings use a key of the device's own.
const QZ_U8 g_au8CipherKatKey[16] = {0x2B, 0x7E, 0x15, 0x16, 0x28, 0xAE, 0xD2, 0xA6,
                                     0xAB, 0xF7, 0x15, 0x88, 0x09, 0xCF, 0x4F, 0x3C};

// 128 bytes make eight AES blocks, one per row. ECB encrypts each block on its own, so row n here
// belongs to row n of the expected table, and a single wrong row points to a single block.
const QZ_U8 g_au8CipherKatPlain[128] = {
    0x37, 0xD8, 0xF7, 0x7B, 0xAF, 0x82, 0x1D, 0x3E, 0xAE, 0xEC, 0x4E, 0x86, 0xB8, 0x7C, 0xEB, 0x9B,
    0x69, 0x2B, 0x0E, 0x33, 0x03, 0xFF, 0x49, 0x2F, 0xE3, 0xA8, 0x57, 0x95, 0x8C, 0xA6, 0xE7, 0x75,
    0x6D, 0x88, 0x05, 0xBF, 0x64, 0x84, 0x32, 0xB3, 0x06, 0x83, 0x44, 0x5D, 0x2E, 0x9D, 0xF6, 0x18,
    0xAD, 0xDD, 0x02, 0x2D, 0x28, 0x67, 0x8E, 0xFA, 0x2A, 0x01, 0x56, 0x0A, 0x16, 0xA1, 0x7E, 0xA5,
    0x42, 0x00, 0x3C, 0x07, 0x9C, 0x40, 0x36, 0x65, 0x23, 0xCB, 0x1A, 0x08, 0x52, 0xE0, 0x89, 0xF8,
    0xCF, 0x4B, 0x14, 0x15, 0x7F, 0x98, 0x92, 0xB4, 0xE2, 0x21, 0x54, 0xD3, 0xE4, 0xB7, 0xC3, 0x8F,
    0xA2, 0x6B, 0xC5, 0xAA, 0xE1, 0x6A, 0x8B, 0x34, 0x3D, 0x46, 0x73, 0x78, 0x4D, 0xDA, 0x61, 0x1C,
    0xB1, 0xC4, 0x5A, 0x66, 0xC8, 0x0B, 0xE9, 0x55, 0x17, 0xA9, 0x1B, 0xBD, 0x1F, 0x79, 0xED, 0xF9,
};

// Serves both directions: the encrypt test compares its output with this table, and the decrypt
// test uses it as input. A change to the key or the plain table needs this one recomputed.
const QZ_U8 g_au8CipherKatExpected[128] = {
    0x89, 0x7A, 0xAD, 0x72, 0x47, 0xF3, 0xF8, 0x4D, 0x1C, 0x75, 0x13, 0xE3, 0x64, 0x25, 0x77, 0xC1,
    0xA5, 0xE1, 0x5D, 0x43, 0x3A, 0x59, 0xF9, 0x71, 0xDC, 0xD0, 0xD6, 0x82, 0x98, 0xC2, 0xB7, 0x18,
    0x74, 0x2E, 0x49, 0xB7, 0x3A, 0x13, 0x37, 0x56, 0x1A, 0xD8, 0x7E, 0xAC, 0xF0, 0x39, 0xB9, 0xD6,
    0xB4, 0x5A, 0x77, 0x57, 0x57, 0xA1, 0x75, 0xF7, 0x16, 0x6A, 0x87, 0xE5, 0x42, 0xE6, 0x36, 0x14,
    0xAA, 0xDD, 0x7D, 0x8C, 0xB8, 0x92, 0x89, 0xBE, 0x59, 0x71, 0x7D, 0x96, 0xA8, 0xF4, 0x05, 0x21,
    0x0E, 0xAB, 0xE3, 0x9B, 0xF9, 0x2E, 0xAD, 0x34, 0x0E, 0x27, 0xA6, 0x3D, 0x49, 0xA2, 0xDF, 0x56,
    0x9A, 0x31, 0x54, 0x98, 0xBC, 0xCA, 0xB5, 0xE4, 0x2C, 0xA4, 0x17, 0xA1, 0x63, 0xCC, 0x25, 0x8E,
    0x2D, 0xDF, 0x7C, 0xE7, 0x35, 0x16, 0x98, 0x09, 0xE2, 0x5D, 0x6C, 0x46, 0x9D, 0x1E, 0x8B, 0x47,
};

namespace {
const char kTag[] = "qz_demo_cipher";
const char kMmapName[] = "E_MMAP_ID_INJPLAY";

// Set and cleared only by run_flow. The console's Init and DeInit commands leave it alone, so it
// tells whether a flow initialised the engine, not whether the engine is up.
bool _bCipherInited = false;
QZ_HANDLE _hEncrypt = QZ_INVALID_HANDLE;
QZ_HANDLE _hDecrypt = QZ_INVALID_HANDLE;

// The table is built on the first call and the same object is returned afterwards. It holds the
// addresses of the arrays and of the debug level, so commands work on the live values.
const qz_demo_family::Tables& tables() {
    static const qz_demo_family::Tables t{kTag,        &_u8CipherDemoDbgLevel, QZ_DEMO_CIPHER_SLOTS,
                                          _hCIPHEROpen, _hCIPHERGet,            _hCIPHERDup,
                                          nullptr,      _u32CIPHERGetCnt,       _u32CIPHERDupCnt};
    return t;
}
constexpr qz_demo_family::CloseRule kClose{false, qz_demo_family::InvalidClose::Error};

// With sized false the structure size stays zero. The decrypt flow asks for that form; the encrypt
// flow and the console commands fill the size in.
QZ_CIPHER_InitParams_t init_record(bool sized) {
    QZ_CIPHER_InitParams_t r{};
    if (sized) r.u16SizeofStructure = sizeof r;
    return r;
}

QZ_CIPHER_OpenParams_t open_record(bool sized) {
    QZ_CIPHER_OpenParams_t r{};
    if (sized) r.u16SizeofStructure = sizeof r;
    return r;
}

// The key length is in bytes: 16, which makes this AES-128. ECB uses no initialisation vector, so
// the fields not set here stay zero.
QZ_CIPHER_Attr_t kat_attr() {
    QZ_CIPHER_Attr_t a{};
    a.eAlgo = E_QZ_CIPHER_ALGO_AES;
    a.eMode = E_QZ_CIPHER_MODE_ECB;
    a.u32KeyLen = sizeof g_au8CipherKatKey;
    std::memcpy(a.au8Key, g_au8CipherKatKey, sizeof g_au8CipherKatKey);
    return a;
}

// Encrypts a copy of the plain table in place and compares it with the expected one. Returns 1 on
// a match, 0 on an engine error or mismatch and 3 when memory runs out. u32Len must not exceed
// 128, the size of both tables, and should be a multiple of the 16-byte block.
QZ_U32 _DoEncrypt_AES_EBC(QZ_U32 u32Len) {
    std::printf("!!!!! do AES ECB encrypt !!!!!\n");
    QZ_CIPHER_Attr_t attr = kat_attr();
    // The key and mode have to be on the handle before the data call, which carries only a length
    // and addresses.
    if (QZ_CIPHER_SetAttr(_hEncrypt, &attr) != QZ_OK) {
        std::printf("\033[1;31mError: call QZ_CIPHER_SetAttr fail\n\033[0m");
        return 0;
    }
    auto* buf = static_cast<QZ_U8*>(std::malloc(u32Len));
    if (!buf) {
        std::printf("%s %d malloc fail!\n", __FUNCTION__, __LINE__);
        return 3;
    }
    std::memset(buf, 0, u32Len);
    std::memcpy(buf, g_au8CipherKatPlain, u32Len);
    QZ_CIPHER_Data_t data{};
    data.u32Length = u32Len;
    // The heap buffer is named by its virtual address and the physical one is zero. The decrypt
    // test does the reverse, so the two tests cover both ways of passing data.
    data.u32VirAddr = reinterpret_cast<QZ_VIRT>(buf);
    data.u32PhyAddr = 0;
    if (QZ_CIPHER_Encrypt(_hEncrypt, &data) != QZ_OK) {
        std::printf("\033[1;31mError: call QZ_CIPHER_Encrypt fail\n\033[0m");
        std::free(buf);
        return 0;
    }
    // The engine's output replaced the input in buf, so the comparison has to come before the
    // free. The same variable then serves both outcomes without a second free.
    bool same = std::memcmp(buf, g_au8CipherKatExpected, data.u32Length) == 0;
    std::free(buf);
    if (same) {
        std::printf("\033[1;32mAES ECB Encrypt test success\n\n\033[0m");
        return 1;
    }
    std::printf("\033[1;31mAES ECB Encrypt test failed\n\n\033[0m");
    return 0;
}

// Every return after the system module's init takes it down again.
QZ_U32 _DoDecrypt_AES_EBC(QZ_U32 u32Len) {
    std::printf("!!!!! do AES ECB decrypt !!!!!\n");
    // Works on _hDecrypt, which run_flow has opened. A failure here returns before the system
    // module is initialised, so there is nothing to take down yet.
    QZ_CIPHER_Attr_t attr = kat_attr();
    if (QZ_CIPHER_SetAttr(_hDecrypt, &attr) != QZ_OK) {
        std::printf("\033[1;31mError: call QZ_CIPHER_SetAttr fail\n\033[0m");
        return 0;
    }
    QZ_SYS_InitParams_t sys{};
    sys.u16SizeofStructure = sizeof sys;
    const QZ_U32 words[2] = {1, 0};
    // The two words go in at byte offset 2 of the reserved area. Copying bytes avoids a QZ_U32
    // store to an address that may not be aligned for it.
    std::memcpy(sys.au8Reserved + 2, words, sizeof words);
    QZ_SYS_Init(&sys);
    char name[64] = {0};
    std::snprintf(name, sizeof name, "%s", kMmapName);
    QZ_SYS_MmapInfo_t info{};
    if (QZ_SYS_GetMmapInfo(name, &info) != QZ_OK) {
        std::printf("Get MMAP information failed\n");
        QZ_SYS_DeInit();
        return 0;
    }
    std::printf("[%s] MMAP info: \n", name);
    std::printf("    ID     = 0x%x\n", info.u32gID);
    std::printf("    Addr = 0x%x\n", info.u32Addr);
    std::printf("    Size  = 0x%x\n", info.u32Size);
    std::printf("    Align = 0x%x\n", info.u32Align);
    std::printf("    isMif0 = %d\n", static_cast<int>(info.u32IsMif0));
    QZ_VIRT va = 0;
    // The engine gets the physical address, but the CPU needs a virtual one to fill and read the
    // area. A zero address is refused even when the call reports success, because it is used as a
    // pointer below.
    if (QZ_SYS_MmapPa2Va(info.u32Addr, &va, u32Len) != QZ_OK || va == 0) {
        std::printf("QZ_SYS_MmapPa2Va failed!\n");
        QZ_SYS_DeInit();
        return 0;
    }
    std::printf("QZ_SYS_MmapPa2Va success!\n");
    std::printf("stMmapInfo.u32Addr pa is:0x%x\n", info.u32Addr);
    std::printf("pu8DataBuff_point va is:0x%lx\n", static_cast<unsigned long>(va));
    auto* area = reinterpret_cast<QZ_U8*>(va);
    // The cipher text is written through the virtual address while the engine is given the
    // physical address of the same memory. The decrypted bytes replace it there and are read back
    // through area.
    std::memcpy(area, g_au8CipherKatExpected, u32Len);
    QZ_CIPHER_Data_t data{};
    data.u32Length = u32Len;
    data.u32VirAddr = 0;
    data.u32PhyAddr = info.u32Addr;
    if (QZ_CIPHER_Decrypt(_hDecrypt, &data) != QZ_OK) {
        std::printf("\033[1;31mError: call QZ_CIPHER_Decrypt fail\n\033[0m");
        QZ_SYS_DeInit();
        return 0;
    }
    // Compared before QZ_SYS_DeInit, while the system module that supplied the mapping is still
    // up.
    QZ_U32 ok = std::memcmp(area, g_au8CipherKatPlain, data.u32Length) == 0 ? 1 : 0;
    std::printf(ok ? "\033[1;32mAES ECB Decrypt test success\n\n\033[0m"
                   : "\033[1;31mAES ECB Decrypt test failed\n\n\033[0m");
    QZ_SYS_DeInit();
    return ok;
}

// One flow: init (guarded by the flag), open or get (guarded by the flow's handle), the test,
// then close and de-init, so flows run any number of times in any order.
QZ_U32 run_flow(QZ_HANDLE* h, bool sized, QZ_U32 (*test)(QZ_U32)) {
    // If the open below fails, the flag stays true, so the next flow skips this step and goes
    // straight to opening.
    if (!_bCipherInited) {
        QZ_CIPHER_InitParams_t init = init_record(sized);
        if (QZ_CIPHER_Init(&init) != QZ_OK) {
            std::printf("\033[1;31mError: call QZ_CIPHER_Init fail\n\033[0m");
            return 0;
        }
        _bCipherInited = true;
    }
    if (*h == QZ_INVALID_HANDLE) {
        QZ_CIPHER_OpenParams_t open = open_record(sized);
        // The handle lookup for index 0 runs only when the open fails, so a flow can still use an
        // engine handle that already exists. Both must fail before the flow gives up.
        if (QZ_CIPHER_Open(&open, h) != QZ_OK && QZ_CIPHER_GetHandle(0, h) != QZ_OK) {
            *h = QZ_INVALID_HANDLE;
            std::printf("\033[1;31mError: call QZ_CIPHER_Open QZ_CIPHER_GetHandle  fail\n\033[0m");
            return 0;
        }
    }
    // sizeof gives 128, the full table, which keeps both tests inside their arrays.
    QZ_U32 r = test(sizeof g_au8CipherKatPlain);
    // The handle is closed before the engine goes down, whether the test passed or not. Clearing
    // the handle and the flag afterwards makes the next flow start again from init; a stale handle
    // would make it skip the open.
    QZ_CIPHER_Close(*h);
    QZ_CIPHER_DeInit();
    *h = QZ_INVALID_HANDLE;
    _bCipherInited = false;
    return r;
}
}  // namespace

// ---------------------------------------------------------------- the tests

QZ_U32 QZ_DEMO_CIPHER_DoEncrypt(void) { return run_flow(&_hEncrypt, true, _DoEncrypt_AES_EBC); }

// Passes false, so the init and open records go to the engine with a zero size field, unlike those
// of the encrypt flow.
QZ_U32 QZ_DEMO_CIPHER_DoDecrypt(void) { return run_flow(&_hDecrypt, false, _DoDecrypt_AES_EBC); }

// The return value is that of the decrypt flow alone; the outcome of the encrypt flow shows only
// in the printed text.
QZ_U32 Auto_Test_Cipher_main(void) {
    QZ_DEMO_CIPHER_DoEncrypt();
    return QZ_DEMO_CIPHER_DoDecrypt();
}

int DEMO_CIPHER_main(int argc, char** argv) {
    // argc and argv are tested before argv[1] is read, so the order of the conditions matters. A
    // missing argument prints the usage text and returns 0, like a normal run.
    if (argc < 2 || !argv || !argv[1]) {
        std::printf("Usage:./demo_cipher num\n");
        std::printf("      para:\n");
        std::printf("      num:1(cipher do encrypt test)\n");
        std::printf("           (cipher undo encrypt  test)\n");
        return 0;
    }
    std::printf("cipher test start......!\n");
    // Only the first character is compared, so "1" and "10" both run the two flows. Other
    // arguments print just the start and end lines. The return value is 0 either way and does not
    // carry the test results.
    if (argv[1][0] == '1') {
        std::printf("==============DoEncrypt==============================\n");
        QZ_DEMO_CIPHER_DoEncrypt();
        sleep(1);
        std::printf("==============DoDecrypt==============================\n");
        QZ_DEMO_CIPHER_DoDecrypt();
    }
    std::printf("cipher test end......!\n");
    return 0;
}

// Sets the engine's own level, not _u8CipherDemoDbgLevel. Levels 0 to 4 index the five names, so 4
// prints "DBG: all", while 5 or a null pointer is refused before the array is touched.
QZ_U32 QZ_DEMO_CIPHER_SetDebug(const QZ_U32* pu32Level) {
    static const char* const names[] = {"DBG: none", "DBG: error", "DBG: warning", "DBG: information", "DBG: all"};
    if (!pu32Level || *pu32Level > 4) {
        std::printf("unsupport debug mode\n");
        return 0;
    }
    std::printf("%s\n", names[*pu32Level]);
    QZ_CIPHER_SetDebug(QZ_DBG_CMD_SET_LEVEL, *pu32Level);
    return 1;
}

// A null pointer counts as 0. The engine's result is not looked at, so this returns 1 in every
// case; the console's own dump command passes that result to judge.
QZ_U32 QZ_DEMO_CIPHER_DumpInfo(const QZ_U8* pbAll) {
    QZ_CIPHER_SetDebug(QZ_DBG_CMD_DUMP_INFO, pbAll ? *pbAll : 0);
    return 1;
}

QZ_U32 QZ_DEMO_CIPHER_Help(void) {
    std::printf("---------------------------------- Cipher Help ------------------------------------\n");
    std::printf("Set debug level: 1 errors only, 2 errors and warnings, 3 errors, warnings and information\n");
    std::printf("Dump info: print the cipher engine's resources\n");
    std::printf("QZ_Encrypt_Test: AES-128 ECB encryption of a known block table, compared with its answer\n");
    std::printf("QZ_Decrypt_Test: AES-128 ECB decryption in mapped memory, compared with the plain table\n");
    std::printf("------------------------------- End of Cipher Help --------------------------------\n");
    return 1;
}

// Reaches only what tables() refers to; the flows' handles and init flag are outside it.
void QZ_DEMO_SCRIPT_CIPHER_VariableInit(void) { tables().reset(); }

// ---------------------------------------------------------------- console commands

QZ_U32 QZ_DEMO_SCRIPT_CIPHER_Init(void) {
    // Leaves _bCipherInited unchanged, so a flow started after this command still makes its own
    // init call.
    QZ_CIPHER_InitParams_t stInitParam = init_record(true);
    return tables().judge(__FUNCTION__, __LINE__, "QZ_CIPHER_Init(&stInitParam)", QZ_CIPHER_Init(&stInitParam));
}

QZ_U32 QZ_DEMO_SCRIPT_CIPHER_DeInit(void) {
    return tables().judge(__FUNCTION__, __LINE__, "QZ_CIPHER_DeInit()", QZ_CIPHER_DeInit());
}

QZ_U32 QZ_DEMO_SCRIPT_CIPHER_Open(QZ_U32 u32Index) {
    // The slot test has to come first, because the address of the slot's array element is formed
    // below. The other slot commands start the same way for the same reason.
    if (!tables().slot_ok(u32Index, __FUNCTION__, __LINE__)) return 0;
    QZ_CIPHER_OpenParams_t stOpenParams = open_record(true);
    // The engine call is an argument, so it has already run when judge is entered. The string
    // spells out that call and must be kept in step with it by hand.
    return tables().judge(__FUNCTION__, __LINE__, "QZ_CIPHER_Open(&stOpenParams, &_hCIPHEROpen[u32Index])",
                          QZ_CIPHER_Open(&stOpenParams, &_hCIPHEROpen[u32Index]));
}

QZ_U32 QZ_DEMO_SCRIPT_CIPHER_Close(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    if (!tables().slot_ok(u32Index, __FUNCTION__, __LINE__)) return 0;
    // The handle is picked by slot and type inside the shared close routine; the lambda supplies
    // the cipher-specific call, and kClose holds the rule for this module.
    return tables().close(__FUNCTION__, __LINE__, u32Index, eHandleType, kClose,
                          [](QZ_HANDLE h) { return QZ_CIPHER_Close(h); });
}

QZ_U32 QZ_DEMO_SCRIPT_CIPHER_GetHandle(QZ_U32 u32Index) {
    if (!tables().slot_ok(u32Index, __FUNCTION__, __LINE__)) return 0;
    // u32Index has two roles here: it selects the console slot that receives the handle and its
    // counter, and it is the index the engine is asked for.
    return tables().take(
        __FUNCTION__, __LINE__, &_hCIPHERGet[u32Index], &_u32CIPHERGetCnt[u32Index],
        [u32Index](QZ_HANDLE* slot) { return QZ_CIPHER_GetHandle(u32Index, slot); },
        "QZ_CIPHER_GetHandle(u32Index, &_hCIPHERGet[u32Index])", true);
}

QZ_U32 QZ_DEMO_SCRIPT_CIPHER_DupHandle(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_BOOL bStrongRef) {
    if (!tables().slot_ok(u32Index, __FUNCTION__, __LINE__)) return 0;
    // The source handle is looked up before take runs and captured by value. When the source is
    // the Dup entry of the same slot, the duplicate call therefore still uses the old handle, even
    // though the new one is stored there.
    QZ_HANDLE hCipher = tables().chosen(u32Index, eHandleType, __FUNCTION__, __LINE__);
    return tables().take(
        __FUNCTION__, __LINE__, &_hCIPHERDup[u32Index], &_u32CIPHERDupCnt[u32Index],
        [hCipher, bStrongRef](QZ_HANDLE* slot) { return QZ_CIPHER_DupHandle(hCipher, bStrongRef, slot); },
        "QZ_CIPHER_DupHandle(hCipher, bStrongRef, &(_hCIPHERDup[u32Index]))", true);
}

QZ_U32 QZ_DEMO_SCRIPT_CIPHER_SetAttr(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                     QZ_DEMO_SCRIPT_ParamFromType_e) {
    if (!tables().slot_ok(u32Index, __FUNCTION__, __LINE__)) return 0;
    QZ_HANDLE hCipher = tables().chosen(u32Index, eHandleType, __FUNCTION__, __LINE__);
    // The record is all zero and the third parameter is unnamed and unused, so this sends zeroed
    // attributes, not the known-answer key. Running it on a handle replaces the use of kat_attr
    // with those zeros.
    QZ_CIPHER_Attr_t stAttrParams{};
    return tables().judge(__FUNCTION__, __LINE__, "QZ_CIPHER_SetAttr(hCipher, &stAttrParams)",
                          QZ_CIPHER_SetAttr(hCipher, &stAttrParams));
}

QZ_U32 QZ_DEMO_SCRIPT_CIPHER_Encrypt(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                     QZ_DEMO_SCRIPT_ParamFromType_e) {
    if (!tables().slot_ok(u32Index, __FUNCTION__, __LINE__)) return 0;
    QZ_HANDLE hCipher = tables().chosen(u32Index, eHandleType, __FUNCTION__, __LINE__);
    // The data record is zeroed: length 0 and no address. The command exercises the call and its
    // result; real data goes through the known-answer flow.
    QZ_CIPHER_Data_t stDataParams{};
    return tables().judge(__FUNCTION__, __LINE__, "QZ_CIPHER_Encrypt(hCipher, &stDataParams)",
                          QZ_CIPHER_Encrypt(hCipher, &stDataParams));
}

QZ_U32 QZ_DEMO_SCRIPT_CIPHER_Decrypt(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                     QZ_DEMO_SCRIPT_ParamFromType_e) {
    if (!tables().slot_ok(u32Index, __FUNCTION__, __LINE__)) return 0;
    QZ_HANDLE hCipher = tables().chosen(u32Index, eHandleType, __FUNCTION__, __LINE__);
    // As with the encrypt command, the engine receives an empty record, and the parameter source
    // is ignored.
    QZ_CIPHER_Data_t stDataParams{};
    return tables().judge(__FUNCTION__, __LINE__, "QZ_CIPHER_Decrypt(hCipher, &stDataParams)",
                          QZ_CIPHER_Decrypt(hCipher, &stDataParams));
}

QZ_U32 QZ_DEMO_SCRIPT_CIPHER_DumpInfo(QZ_BOOL bAll) {
    return tables().judge(__FUNCTION__, __LINE__, "QZ_CIPHER_SetDebug(QZ_DBG_CMD_DUMP_INFO , (QZ_U32)bAll)",
                          QZ_CIPHER_SetDebug(QZ_DBG_CMD_DUMP_INFO, static_cast<QZ_U32>(bAll)));
}

QZ_U32 QZ_DEMO_SCRIPT_CIPHER_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel) {
    // The level goes to the engine unchanged, and the engine's own result is what judge receives.
    // The demo's message level is set by the next command instead.
    return tables().judge(__FUNCTION__, __LINE__, "QZ_CIPHER_SetDebug(QZ_DBG_CMD_SET_LEVEL ,eDbgLevel)",
                          QZ_CIPHER_SetDebug(QZ_DBG_CMD_SET_LEVEL, eDbgLevel));
}

QZ_U32 QZ_DEMO_SCRIPT_CIPHER_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel) {
    // Stored before the call below so that it receives the new level. tables() holds the address
    // of this variable, so later commands see the change without the table being rebuilt.
    _u8CipherDemoDbgLevel = static_cast<QZ_U8>(eLevel);
    blk::demo_level_set(_u8CipherDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}
