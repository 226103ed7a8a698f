// Cipher-engine demo: the AES-128 ECB known-answer tests (encrypt on a heap buffer, decrypt
// in a mapped memory area by physical address) and the console commands over one slot.
#pragma once

#include "board/qz_demo_gpio_script.h"
#include "qz_cipher.h"

#define QZ_DEMO_CIPHER_SLOTS 1

extern QZ_U8 _u8CipherDemoDbgLevel;
extern QZ_HANDLE _hCIPHEROpen[QZ_DEMO_CIPHER_SLOTS];
extern QZ_HANDLE _hCIPHERGet[QZ_DEMO_CIPHER_SLOTS];
extern QZ_HANDLE _hCIPHERDup[QZ_DEMO_CIPHER_SLOTS];

// The test vectors: the key, the 128-byte plaintext and its AES-128 ECB encryption.
extern const QZ_U8 g_au8CipherKatKey[16];
extern const QZ_U8 g_au8CipherKatPlain[128];
extern const QZ_U8 g_au8CipherKatExpected[128];

// The test flows: 1 pass, 0 fail (3: the encrypt test's buffer could not be allocated).
QZ_U32 QZ_DEMO_CIPHER_DoEncrypt(void);
QZ_U32 QZ_DEMO_CIPHER_DoDecrypt(void);
QZ_U32 Auto_Test_Cipher_main(void);
int DEMO_CIPHER_main(int argc, char** argv);
QZ_U32 QZ_DEMO_CIPHER_SetDebug(const QZ_U32* pu32Level);
QZ_U32 QZ_DEMO_CIPHER_DumpInfo(const QZ_U8* pbAll);
QZ_U32 QZ_DEMO_CIPHER_Help(void);
void QZ_DEMO_SCRIPT_CIPHER_VariableInit(void);

QZ_U32 QZ_DEMO_SCRIPT_CIPHER_Init(void);
QZ_U32 QZ_DEMO_SCRIPT_CIPHER_DeInit(void);
QZ_U32 QZ_DEMO_SCRIPT_CIPHER_Open(QZ_U32 u32Index);
QZ_U32 QZ_DEMO_SCRIPT_CIPHER_Close(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_CIPHER_GetHandle(QZ_U32 u32Index);
QZ_U32 QZ_DEMO_SCRIPT_CIPHER_DupHandle(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_BOOL bStrongRef);
QZ_U32 QZ_DEMO_SCRIPT_CIPHER_SetAttr(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                     QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_CIPHER_Encrypt(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                     QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_CIPHER_Decrypt(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                     QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_CIPHER_DumpInfo(QZ_BOOL bAll);
QZ_U32 QZ_DEMO_SCRIPT_CIPHER_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel);
QZ_U32 QZ_DEMO_SCRIPT_CIPHER_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel);
