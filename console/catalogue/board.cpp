// Board peripherals and system services: the console commands of the board modules.
#include "board/qz_demo_bringup.h"
#include "board/qz_demo_cipher.h"
#include "board/qz_demo_flash.h"
#include "board/qz_demo_gpio.h"
#include "board/qz_demo_iic.h"
#include "board/qz_demo_irrt.h"
#include "board/qz_demo_keypad.h"
#include "board/qz_demo_os.h"
#include "board/qz_demo_pcmcia.h"
#include "board/qz_demo_pm.h"
#include "board/qz_demo_pwm.h"
#include "board/qz_demo_smc.h"
#include "board/qz_demo_sys.h"
#include "board/qz_demo_uart.h"
#include "board/qz_demo_wdt.h"
#include "catalogue.h"

namespace demo_symbols {

// Builds the board part of the console's command table, tying each name to a function of a board
// module and to the kinds of its arguments. The groups stand one module after another; several
// offer ready-made commands with few or no arguments beside a longer set that exposes the module's
// single steps. Each function is bound directly, with no thunk between, so its arguments are
// shaped by the declared kinds alone. Registering calls none of the functions, and the groups
// share nothing but the kinds made at the top, so their order does not tie one module to another.
void register_board();

// In most modules with several instances or types, the selecting argument comes first and HT
// second: U32 then HT for PWM, or the flash type then HT. This is the reverse of the audio
// consoles, where HT leads, so a line copied from there needs its kinds reordered.
void register_board() {
    using namespace kinds;
    // The handle type kind shared by the script commands. GPIO and IRRT have no selecting argument
    // before it, so there it comes first.
    const auto HT = QZ_ENUM(QZ_DEMO_SCRIPT_HandleType_e);
    // Wherever this kind is taken it is the last argument, after the values themselves. A new
    // value for such a command goes before it.
    const auto PF = QZ_ENUM(QZ_DEMO_SCRIPT_ParamFromType_e);
    // This kind serves the SetDemoDebugLevel commands, which are separate from the SetDebugLevel
    // commands and use a different level kind.
    const auto DLV = QZ_ENUM(QZ_DEMO_DBG_LEVEL_e);
    // GPIO
    cmd("QZ_DEMO_SCRIPT_GPIO_Init", QZ_DEMO_SCRIPT_GPIO_Init, nullptr);
    cmd("QZ_DEMO_SCRIPT_GPIO_DeInit", QZ_DEMO_SCRIPT_GPIO_DeInit, nullptr);
    cmd("QZ_DEMO_SCRIPT_GPIO_Open", QZ_DEMO_SCRIPT_GPIO_Open, nullptr, U8);
    cmd("QZ_DEMO_SCRIPT_GPIO_Close", QZ_DEMO_SCRIPT_GPIO_Close, nullptr, HT);
    cmd("QZ_DEMO_SCRIPT_GPIO_GetHandle", QZ_DEMO_SCRIPT_GPIO_GetHandle, nullptr);
    // Takes neither HT nor a selecting argument, only the BOOL. Most other modules' DupHandle
    // commands name the handle type as well, so this list is no pattern for them.
    cmd("QZ_DEMO_SCRIPT_GPIO_DupHandle", QZ_DEMO_SCRIPT_GPIO_DupHandle, nullptr, BOOL);
    cmd("QZ_DEMO_SCRIPT_GPIO_RegisterCallback", QZ_DEMO_SCRIPT_GPIO_RegisterCallback, nullptr, HT);
    cmd("QZ_DEMO_SCRIPT_GPIO_UnRegisterCallback", QZ_DEMO_SCRIPT_GPIO_UnRegisterCallback, nullptr, HT);
    // The GPIO settings share one shape: the handle type, a U8, the value if there is one, then
    // PF.
    cmd("QZ_DEMO_SCRIPT_GPIO_SetInvert", QZ_DEMO_SCRIPT_GPIO_SetInvert, nullptr, HT, U8, BOOL, PF);
    cmd("QZ_DEMO_SCRIPT_GPIO_SetInput", QZ_DEMO_SCRIPT_GPIO_SetInput, nullptr, HT, U8, PF);
    cmd("QZ_DEMO_SCRIPT_GPIO_SetOutput", QZ_DEMO_SCRIPT_GPIO_SetOutput, nullptr, HT, U8, QZ_ENUM(QZ_GPIO_Level_e), PF);
    cmd("QZ_DEMO_SCRIPT_GPIO_EnableInterrupt", QZ_DEMO_SCRIPT_GPIO_EnableInterrupt, nullptr, HT, U8, BOOL, PF);
    // Takes a BOOL just as EnableInterrupt does, so the two commands have identical lists and
    // differ only in the function called.
    cmd("QZ_DEMO_SCRIPT_GPIO_DisableInterrupt", QZ_DEMO_SCRIPT_GPIO_DisableInterrupt, nullptr, HT, U8, BOOL, PF);
    cmd("QZ_DEMO_SCRIPT_GPIO_SetDebugLevel", QZ_DEMO_SCRIPT_GPIO_SetDebugLevel, nullptr, LV);
    cmd("QZ_DEMO_SCRIPT_GPIO_SetDemoDebugLevel", QZ_DEMO_SCRIPT_GPIO_SetDemoDebugLevel, nullptr, DLV);
    // PM
    const auto MC = QZ_ENUM(QZ_PM_ModuleClass_e);
    // These six flow commands take no arguments. The script commands below reach the same module
    // step by step and need the module class for most of their calls.
    cmd("QZ_PM_InstallEnv", QZ_DEMO_PM_InstallEnv, nullptr);
    cmd("QZ_PM_UninstallEnv", QZ_DEMO_PM_UninstallEnv, nullptr);
    cmd("QZ_PM_Standby", QZ_DEMO_PM_Standby, nullptr);
    cmd("QZ_PM_FastStandby", QZ_DEMO_PM_FastStandby, nullptr);
    // Differs from the script command for the same purpose in spelling as well as in arguments:
    // Wakeup here, WakeUp there, where a U32 and an RTC mode are also required.
    cmd("QZ_PM_RtcWakeup", QZ_DEMO_PM_RtcWakeup, nullptr);
    cmd("QZ_PM_EnterStrMode", QZ_DEMO_PM_EnterStrMode, nullptr);
    // The module class says which part of PM is meant. Init, Open, Close, the handle commands, the
    // callbacks and SetLedMode take it first; the standby and RTC commands leave it out.
    cmd("QZ_DEMO_SCRIPT_PM_Init", QZ_DEMO_SCRIPT_PM_Init, nullptr, MC, U8);
    cmd("QZ_DEMO_SCRIPT_PM_DeInit", QZ_DEMO_SCRIPT_PM_DeInit, nullptr);
    cmd("QZ_DEMO_SCRIPT_PM_Open", QZ_DEMO_SCRIPT_PM_Open, nullptr, MC);
    cmd("QZ_DEMO_SCRIPT_PM_Close", QZ_DEMO_SCRIPT_PM_Close, nullptr, MC, HT);
    cmd("QZ_DEMO_SCRIPT_PM_GetHandle", QZ_DEMO_SCRIPT_PM_GetHandle, nullptr, MC);
    cmd("QZ_DEMO_SCRIPT_PM_DupHandle", QZ_DEMO_SCRIPT_PM_DupHandle, nullptr, MC, HT, BOOL);
    cmd("QZ_DEMO_SCRIPT_PM_RegisterCallback", QZ_DEMO_SCRIPT_PM_RegisterCallback, nullptr, MC, HT, PF);
    cmd("QZ_DEMO_SCRIPT_PM_UnRegisterCallback", QZ_DEMO_SCRIPT_PM_UnRegisterCallback, nullptr, MC, HT, PF);
    // The list runs over two lines: after the class and handle type come the PM type, the LED mode
    // and one 32-bit word, with PF still last.
    cmd("QZ_DEMO_SCRIPT_PM_SetLedMode", QZ_DEMO_SCRIPT_PM_SetLedMode, nullptr, MC, HT, QZ_ENUM(QZ_PM_Type_e),
        QZ_ENUM(QZ_PM_LedMode_e), U32, PF);
    cmd("QZ_DEMO_SCRIPT_PM_Standby", QZ_DEMO_SCRIPT_PM_Standby, nullptr);
    cmd("QZ_DEMO_SCRIPT_PM_FastStandby", QZ_DEMO_SCRIPT_PM_FastStandby, nullptr);
    cmd("QZ_DEMO_SCRIPT_PM_RtcInit", QZ_DEMO_SCRIPT_PM_RtcInit, nullptr);
    cmd("QZ_DEMO_SCRIPT_PM_RtcGetTime", QZ_DEMO_SCRIPT_PM_RtcGetTime, nullptr);
    // The time goes in as a single 32-bit word, as does the match time below; neither command
    // splits it into hours or days here.
    cmd("QZ_DEMO_SCRIPT_PM_RtcSetTime", QZ_DEMO_SCRIPT_PM_RtcSetTime, nullptr, U32);
    cmd("QZ_DEMO_SCRIPT_PM_RtcGetMatchTime", QZ_DEMO_SCRIPT_PM_RtcGetMatchTime, nullptr);
    cmd("QZ_DEMO_SCRIPT_PM_RtcSetMatchTime", QZ_DEMO_SCRIPT_PM_RtcSetMatchTime, nullptr, U32);
    cmd("QZ_DEMO_SCRIPT_PM_RtcEnableInterrupt", QZ_DEMO_SCRIPT_PM_RtcEnableInterrupt, nullptr, BOOL);
    // The word comes before the RTC mode. Given the other way round, the mode's number would be
    // read as the word.
    cmd("QZ_DEMO_SCRIPT_PM_RtcWakeUp", QZ_DEMO_SCRIPT_PM_RtcWakeUp, nullptr, U32, QZ_ENUM(QZ_PM_RtcMode_e));
    cmd("QZ_DEMO_SCRIPT_PM_SetDebugLevel", QZ_DEMO_SCRIPT_PM_SetDebugLevel, nullptr, LV);
    cmd("QZ_DEMO_SCRIPT_PM_GetWakeUpSource", QZ_DEMO_SCRIPT_PM_GetWakeUpSource, nullptr);
    cmd("QZ_DEMO_SCRIPT_PM_EnterStrMode", QZ_DEMO_SCRIPT_PM_EnterStrMode, nullptr);
    cmd("QZ_DEMO_SCRIPT_PM_SetDemoDebugLevel", QZ_DEMO_SCRIPT_PM_SetDemoDebugLevel, nullptr, DLV);
    // PWM
    cmd("QZ_PWM_Test", QZ_DEMO_PWM_TEST, nullptr, U32, U32);
    cmd("QZ_DEMO_SCRIPT_PWM_Init", QZ_DEMO_SCRIPT_PWM_Init, nullptr);
    cmd("QZ_DEMO_SCRIPT_PWM_DeInit", QZ_DEMO_SCRIPT_PWM_DeInit, nullptr);
    cmd("QZ_DEMO_SCRIPT_PWM_Open", QZ_DEMO_SCRIPT_PWM_Open, nullptr, U32, U8);
    cmd("QZ_DEMO_SCRIPT_PWM_Close", QZ_DEMO_SCRIPT_PWM_Close, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_PWM_GetHandle", QZ_DEMO_SCRIPT_PWM_GetHandle, nullptr, U32);
    cmd("QZ_DEMO_SCRIPT_PWM_DupHandle", QZ_DEMO_SCRIPT_PWM_DupHandle, nullptr, U32, HT, BOOL);
    // Eleven arguments in all: after U32 and HT come four U32, one U16 and four BOOL. Neighbours
    // of the same kind can be swapped without any complaint from the compiler, so check their
    // order against the function's parameters.
    cmd("QZ_DEMO_SCRIPT_PWM_SetAttr", QZ_DEMO_SCRIPT_PWM_SetAttr, nullptr, U32, HT, U32, U32, U32, U32, U16, BOOL, BOOL,
        BOOL, BOOL);
    cmd("QZ_DEMO_SCRIPT_PWM_SetDebugLevel", QZ_DEMO_SCRIPT_PWM_SetDebugLevel, nullptr, LV);
    cmd("QZ_DEMO_SCRIPT_PWM_SetDemoDebugLevel", QZ_DEMO_SCRIPT_PWM_SetDemoDebugLevel, nullptr, DLV);
    // SMC
    cmd("QZ_ModuleTest_SMC_InstallEnv", QZ_ModuleTest_SMC_InstallEnv, nullptr, U8, U8, BOOL, U8);
    cmd("QZ_ModuleTest_SMC_UninstallEnv", QZ_ModuleTest_SMC_UninstallEnv, nullptr, U8);
    // The same four kinds as QZ_ModuleTest_SMC_InstallEnv, in the same order, so one set of
    // arguments suits either command.
    cmd("QZ_SMC_Start", QZ_DEMO_SMC_Start, nullptr, U8, U8, BOOL, U8);
    cmd("QZ_SMC_Stop", QZ_DEMO_SMC_Stop, nullptr, U8, BOOL);
    // The flow form takes a U8 and a BOOL. The script form of Reset takes a U32, HT, the BOOL and
    // one more U32, so their arguments are not interchangeable.
    cmd("QZ_SMC_Reset", QZ_DEMO_SMC_Reset, nullptr, U8, BOOL);
    cmd("QZ_SMC_Dbg", QZ_DEMO_SMC_SetDebug, nullptr, U32);
    cmd("QZ_SMC_Dump", QZ_DEMO_SMC_DumpInfo, nullptr, BOOL);
    cmd("QZ_SMC_Help", QZ_DEMO_SMC_Help, nullptr);
    cmd("QZ_DEMO_SCRIPT_SMC_Init", QZ_DEMO_SCRIPT_SMC_Init, nullptr, QZ_ENUM(QZ_SMC_VccMode_e));
    cmd("QZ_DEMO_SCRIPT_SMC_DeInit", QZ_DEMO_SCRIPT_SMC_DeInit, nullptr);
    // Here the clock enum comes before the U16. SetClock below takes them the other way round, the
    // U16 first and then the clock, so the pair cannot be carried over from one command to the
    // other.
    cmd("QZ_DEMO_SCRIPT_SMC_Open", QZ_DEMO_SCRIPT_SMC_Open, nullptr, U32, U32, QZ_ENUM(QZ_SMC_Clock_e), U16,
        QZ_ENUM(QZ_SMC_CardDetectType_e));
    cmd("QZ_DEMO_SCRIPT_SMC_Close", QZ_DEMO_SCRIPT_SMC_Close, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_SMC_GetHandle", QZ_DEMO_SCRIPT_SMC_GetHandle, nullptr, U32);
    cmd("QZ_DEMO_SCRIPT_SMC_DupHandle", QZ_DEMO_SCRIPT_SMC_DupHandle, nullptr, U32, HT, BOOL);
    // Spelt SetDbgLevel, where the other modules' script commands say SetDebugLevel; the full name
    // has to be used as it stands.
    cmd("QZ_DEMO_SCRIPT_SMC_SetDbgLevel", QZ_DEMO_SCRIPT_SMC_SetDbgLevel, nullptr, LV);
    cmd("QZ_DEMO_SCRIPT_SMC_SetClock", QZ_DEMO_SCRIPT_SMC_SetClock, nullptr, U32, HT, U16, QZ_ENUM(QZ_SMC_Clock_e));
    cmd("QZ_DEMO_SCRIPT_SMC_Reset", QZ_DEMO_SCRIPT_SMC_Reset, nullptr, U32, HT, BOOL, U32);
    cmd("QZ_DEMO_SCRIPT_SMC_Activate", QZ_DEMO_SCRIPT_SMC_Activate, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_SMC_Deactivate", QZ_DEMO_SCRIPT_SMC_Deactivate, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_SMC_GetAtr", QZ_DEMO_SCRIPT_SMC_GetAtr, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_SMC_SetStandard", QZ_DEMO_SCRIPT_SMC_SetStandard, nullptr, U32, HT, QZ_ENUM(QZ_SMC_Standard_e));
    // The protocol is followed by two bytes of the same kind, so only their order tells them
    // apart.
    cmd("QZ_DEMO_SCRIPT_SMC_SetPps", QZ_DEMO_SCRIPT_SMC_SetPps, nullptr, U32, HT, QZ_ENUM(QZ_SMC_Protocol_e), U8, U8);
    cmd("QZ_DEMO_SCRIPT_SMC_SetEgt", QZ_DEMO_SCRIPT_SMC_SetEgt, nullptr, U32, HT, U8);
    // The four timing setters from SetEgt to SetBwt differ in width: U8, U16, U8 and U32. A value
    // such as 300 fits SetWt and SetBwt but not the two U8 ones.
    cmd("QZ_DEMO_SCRIPT_SMC_SetWt", QZ_DEMO_SCRIPT_SMC_SetWt, nullptr, U32, HT, U16);
    cmd("QZ_DEMO_SCRIPT_SMC_SetBgt", QZ_DEMO_SCRIPT_SMC_SetBgt, nullptr, U32, HT, U8);
    cmd("QZ_DEMO_SCRIPT_SMC_SetBwt", QZ_DEMO_SCRIPT_SMC_SetBwt, nullptr, U32, HT, U32);
    cmd("QZ_DEMO_SCRIPT_SMC_SetClass", QZ_DEMO_SCRIPT_SMC_SetClass, nullptr, U32, HT, QZ_ENUM(QZ_SMC_Class_e));
    cmd("QZ_DEMO_SCRIPT_SMC_Send", QZ_DEMO_SCRIPT_SMC_Send, nullptr, U32, HT, U32);
    cmd("QZ_DEMO_SCRIPT_SMC_Receive", QZ_DEMO_SCRIPT_SMC_Receive, nullptr, U32, HT, U32);
    // Send and Receive above each take a further U32; Transfer takes only the U32 and the handle
    // type.
    cmd("QZ_DEMO_SCRIPT_SMC_Transfer", QZ_DEMO_SCRIPT_SMC_Transfer, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_SMC_RegisterCallback", QZ_DEMO_SCRIPT_SMC_RegisterCallback, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_SMC_GetStatus", QZ_DEMO_SCRIPT_SMC_GetStatus, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_SMC_StressTest", QZ_DEMO_SCRIPT_SMC_StressTest, nullptr, U32, HT);
    // Takes a BOOL alone, with no U32 or HT, as the DumpInfo commands of CIPHER and IRRT do.
    cmd("QZ_DEMO_SCRIPT_SMC_DumpInfo", QZ_DEMO_SCRIPT_SMC_DumpInfo, nullptr, BOOL);
    cmd("QZ_DEMO_SCRIPT_SMC_SetDemoDebugLevel", QZ_DEMO_SCRIPT_SMC_SetDemoDebugLevel, nullptr, DLV);
    // IIC
    cmd("QZ_DEMO_SCRIPT_IIC_Init", QZ_DEMO_SCRIPT_IIC_Init, nullptr);
    cmd("QZ_DEMO_SCRIPT_IIC_DeInit", QZ_DEMO_SCRIPT_IIC_DeInit, nullptr);
    cmd("QZ_DEMO_SCRIPT_IIC_Open", QZ_DEMO_SCRIPT_IIC_Open, nullptr, U32, U8);
    cmd("QZ_DEMO_SCRIPT_IIC_Close", QZ_DEMO_SCRIPT_IIC_Close, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_IIC_GetHandle", QZ_DEMO_SCRIPT_IIC_GetHandle, nullptr, U32);
    // Unlike PWM and SMC, this DupHandle has no HT between the U32 and the BOOL.
    cmd("QZ_DEMO_SCRIPT_IIC_DupHandle", QZ_DEMO_SCRIPT_IIC_DupHandle, nullptr, U32, BOOL);
    cmd("QZ_DEMO_SCRIPT_IIC_SetSpeed", QZ_DEMO_SCRIPT_IIC_SetSpeed, nullptr, U32, HT, U32, PF);
    // The only SetDebugLevel in this function that takes a U32 and a handle type before the level;
    // elsewhere the level stands alone. A script that sets the level for every module has to treat
    // IIC separately.
    cmd("QZ_DEMO_SCRIPT_IIC_SetDebugLevel", QZ_DEMO_SCRIPT_IIC_SetDebugLevel, nullptr, U32, HT, LV);
    cmd("QZ_DEMO_SCRIPT_IIC_SetDemoDebugLevel", QZ_DEMO_SCRIPT_IIC_SetDemoDebugLevel, nullptr, DLV);
    // FLASH
    const auto FT = QZ_ENUM(QZ_FLASH_Type_e);
    cmd("QZ_DEMO_SCRIPT_FLASH_Init", QZ_DEMO_SCRIPT_FLASH_Init, nullptr);
    cmd("QZ_DEMO_SCRIPT_FLASH_DeInit", QZ_DEMO_SCRIPT_FLASH_DeInit, nullptr);
    // The flash type replaces the U32 that other modules put first, and every later command that
    // works on an opened flash repeats it before the handle type.
    cmd("QZ_DEMO_SCRIPT_FLASH_Open", QZ_DEMO_SCRIPT_FLASH_Open, nullptr, FT);
    cmd("QZ_DEMO_SCRIPT_FLASH_Close", QZ_DEMO_SCRIPT_FLASH_Close, nullptr, FT, HT);
    cmd("QZ_DEMO_SCRIPT_FLASH_GetHandle", QZ_DEMO_SCRIPT_FLASH_GetHandle, nullptr, FT);
    cmd("QZ_DEMO_SCRIPT_FLASH_DupHandle", QZ_DEMO_SCRIPT_FLASH_DupHandle, nullptr, FT, HT, BOOL);
    cmd("QZ_DEMO_SCRIPT_FLASH_LoadEnv", QZ_DEMO_SCRIPT_FLASH_LoadEnv, nullptr, FT, HT, PF);
    cmd("QZ_DEMO_SCRIPT_FLASH_StoreEnv", QZ_DEMO_SCRIPT_FLASH_StoreEnv, nullptr, FT, HT, PF);
    // The only flash command that carries text. It is a single STR, so the variable and its value
    // have to fit in one argument.
    cmd("QZ_DEMO_SCRIPT_FLASH_SetEnvVar", QZ_DEMO_SCRIPT_FLASH_SetEnvVar, nullptr, FT, HT, STR, PF);
    cmd("QZ_DEMO_SCRIPT_FLASH_SetDebugLevel", QZ_DEMO_SCRIPT_FLASH_SetDebugLevel, nullptr, LV);
    // Read, Write, Erase and Upgrade take the type, HT and PF only. No address or length comes
    // with the command, so the function has to get them by other means.
    cmd("QZ_DEMO_SCRIPT_FLASH_Read", QZ_DEMO_SCRIPT_FLASH_Read, nullptr, FT, HT, PF);
    cmd("QZ_DEMO_SCRIPT_FLASH_Write", QZ_DEMO_SCRIPT_FLASH_Write, nullptr, FT, HT, PF);
    // Differs from Read only in the name and the function bound. A wrong function in a copied line
    // would still build, and here it could change what the flash holds.
    cmd("QZ_DEMO_SCRIPT_FLASH_Erase", QZ_DEMO_SCRIPT_FLASH_Erase, nullptr, FT, HT, PF);
    cmd("QZ_DEMO_SCRIPT_FLASH_Upgrade", QZ_DEMO_SCRIPT_FLASH_Upgrade, nullptr, FT, HT, PF);
    cmd("QZ_DEMO_SCRIPT_FLASH_SetDemoDebugLevel", QZ_DEMO_SCRIPT_FLASH_SetDemoDebugLevel, nullptr, DLV);
    // CIPHER
    cmd("QZ_Encrypt_Test", QZ_DEMO_CIPHER_DoEncrypt, nullptr);
    // Like its encrypting partner above, this command has no module name in it, so a search of the
    // commands for CIPHER finds only the script ones below.
    cmd("QZ_Decrypt_Test", QZ_DEMO_CIPHER_DoDecrypt, nullptr);
    cmd("QZ_DEMO_SCRIPT_CIPHER_Init", QZ_DEMO_SCRIPT_CIPHER_Init, nullptr);
    cmd("QZ_DEMO_SCRIPT_CIPHER_DeInit", QZ_DEMO_SCRIPT_CIPHER_DeInit, nullptr);
    cmd("QZ_DEMO_SCRIPT_CIPHER_Open", QZ_DEMO_SCRIPT_CIPHER_Open, nullptr, U32);
    cmd("QZ_DEMO_SCRIPT_CIPHER_Close", QZ_DEMO_SCRIPT_CIPHER_Close, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_CIPHER_GetHandle", QZ_DEMO_SCRIPT_CIPHER_GetHandle, nullptr, U32);
    cmd("QZ_DEMO_SCRIPT_CIPHER_DupHandle", QZ_DEMO_SCRIPT_CIPHER_DupHandle, nullptr, U32, HT, BOOL);
    cmd("QZ_DEMO_SCRIPT_CIPHER_SetAttr", QZ_DEMO_SCRIPT_CIPHER_SetAttr, nullptr, U32, HT, PF);
    cmd("QZ_DEMO_SCRIPT_CIPHER_Encrypt", QZ_DEMO_SCRIPT_CIPHER_Encrypt, nullptr, U32, HT, PF);
    cmd("QZ_DEMO_SCRIPT_CIPHER_Decrypt", QZ_DEMO_SCRIPT_CIPHER_Decrypt, nullptr, U32, HT, PF);
    cmd("QZ_DEMO_SCRIPT_CIPHER_DumpInfo", QZ_DEMO_SCRIPT_CIPHER_DumpInfo, nullptr, BOOL);
    cmd("QZ_DEMO_SCRIPT_CIPHER_SetDebugLevel", QZ_DEMO_SCRIPT_CIPHER_SetDebugLevel, nullptr, LV);
    cmd("QZ_DEMO_SCRIPT_CIPHER_SetDemoDebugLevel", QZ_DEMO_SCRIPT_CIPHER_SetDemoDebugLevel, nullptr, DLV);
    // KEYPAD
    cmd("QZ_KEYPAD_Test", QZ_DEMO_KEYPADTest, nullptr);
    // WDT
    cmd("QZ_WDT_InstallEnv", QZ_DEMO_WDT_InstallEnv, nullptr);
    // The environment is set up and taken down by separate commands without arguments, and the
    // test is a third one.
    cmd("QZ_WDT_UninstallEnv", QZ_DEMO_WDT_UninstallEnv, nullptr);
    cmd("QZ_WDT_Test", QZ_DEMO_WDT_Test, nullptr);
    // UART
    cmd("QZ_UART_Test", QZ_DEMO_UART_RWTest, nullptr);
    cmd("QZ_UART_DEBUGSTART_Test", QZ_DEMO_UART_DEBUGSTART_Test, nullptr);
    // OS
    cmd("QZ_OS_ShowSysTime", QZ_DEMO_OS_GetSystemTime, nullptr);
    // The command ends in Test while the function does not; the semaphore and mutex lines follow
    // the same pattern.
    cmd("QZ_OS_TaskTest", QZ_DEMO_OS_Task, nullptr);
    cmd("QZ_OS_SemaphoreTest", QZ_DEMO_OS_Semaphore, nullptr);
    cmd("QZ_OS_MutexTest", QZ_DEMO_OS_Mutex, nullptr);
    // IRRT
    cmd("QZ_DEMO_IRRT_Test", QZ_DEMO_IRRT_Test, nullptr);
    cmd("QZ_DEMO_SCRIPT_IRRT_Init", QZ_DEMO_SCRIPT_IRRT_Init, nullptr, U8);
    cmd("QZ_DEMO_SCRIPT_IRRT_DeInit", QZ_DEMO_SCRIPT_IRRT_DeInit, nullptr);
    // No argument at all, while GetHandle below takes a U32 and the other handle commands take HT.
    cmd("QZ_DEMO_SCRIPT_IRRT_Open", QZ_DEMO_SCRIPT_IRRT_Open, nullptr);
    cmd("QZ_DEMO_SCRIPT_IRRT_Close", QZ_DEMO_SCRIPT_IRRT_Close, nullptr, HT);
    cmd("QZ_DEMO_SCRIPT_IRRT_GetHandle", QZ_DEMO_SCRIPT_IRRT_GetHandle, nullptr, U32);
    cmd("QZ_DEMO_SCRIPT_IRRT_DupHandle", QZ_DEMO_SCRIPT_IRRT_DupHandle, nullptr, HT, BOOL);
    // The receive and transmit commands share one list, HT and then PF, and none of them carries
    // data on the command line.
    cmd("QZ_DEMO_SCRIPT_IRRT_ReceiveRequire", QZ_DEMO_SCRIPT_IRRT_ReceiveRequire, nullptr, HT, PF);
    cmd("QZ_DEMO_SCRIPT_IRRT_ReceiveExit", QZ_DEMO_SCRIPT_IRRT_ReceiveExit, nullptr, HT, PF);
    cmd("QZ_DEMO_SCRIPT_IRRT_TransmitRequire", QZ_DEMO_SCRIPT_IRRT_TransmitRequire, nullptr, HT, PF);
    cmd("QZ_DEMO_SCRIPT_IRRT_DumpInfo", QZ_DEMO_SCRIPT_IRRT_DumpInfo, nullptr, BOOL);
    cmd("QZ_DEMO_SCRIPT_IRRT_SetDebugLevel", QZ_DEMO_SCRIPT_IRRT_SetDebugLevel, nullptr, LV);
    cmd("QZ_DEMO_SCRIPT_IRRT_SetDemoDebugLevel", QZ_DEMO_SCRIPT_IRRT_SetDemoDebugLevel, nullptr, DLV);
    // SYS
    cmd("QZ_DEMO_SCRIPT_SYS_Init", QZ_DEMO_SCRIPT_SYS_Init, nullptr);
    cmd("QZ_DEMO_SCRIPT_SYS_DeInit", QZ_DEMO_SCRIPT_SYS_DeInit, nullptr);
    cmd("QZ_DEMO_SCRIPT_SYS_MmapPa2Va", QZ_DEMO_SCRIPT_SYS_MmapPa2Va, nullptr);
    // SYS commands take no handle type: each gets its values directly, or has no arguments.
    cmd("QZ_DEMO_SCRIPT_SYS_SetMifSsc", QZ_DEMO_SCRIPT_SYS_SetMifSsc, nullptr, U8, U16, U16, BOOL);
    // Eight arguments: a U8, two U32, a BOOL and four more U32. The BOOL in the middle parts the
    // two groups, so a word left out before it shifts everything after.
    cmd("QZ_DEMO_SCRIPT_SYS_MifProtect", QZ_DEMO_SCRIPT_SYS_MifProtect, nullptr, U8, U32, U32, BOOL, U32, U32, U32, U32);
    cmd("QZ_DEMO_SCRIPT_SYS_SetDemoDebugLevel", QZ_DEMO_SCRIPT_SYS_SetDemoDebugLevel, nullptr, DLV);
    cmd("QZ_DEMO_SCRIPT_SYS_SetDebugLevel", QZ_DEMO_SCRIPT_SYS_SetDebugLevel, nullptr, LV);
    // The first argument is the only U64 in this function, for a value that may need more than 32
    // bits. Declared as U32 it could not carry the upper half.
    cmd("QZ_DEMO_SCRIPT_SYS_DmaSearch", QZ_DEMO_SCRIPT_SYS_DmaSearch, nullptr, U64, U32, U32, U32,
        QZ_ENUM(QZ_SYS_DMA_SrcDev_e));
    cmd("QZ_DEMO_SCRIPT_SYS_GetDeviceId", QZ_DEMO_SCRIPT_SYS_GetDeviceId, nullptr);
    // PCMCIA
    cmd("QZ_DEMO_SCRIPT_PCMCIA_Init", QZ_DEMO_SCRIPT_PCMCIA_Init, nullptr, BOOL);
    cmd("QZ_DEMO_SCRIPT_PCMCIA_DeInit", QZ_DEMO_SCRIPT_PCMCIA_DeInit, nullptr);
    cmd("QZ_DEMO_SCRIPT_PCMCIA_Open", QZ_DEMO_SCRIPT_PCMCIA_Open, nullptr, U32, QZ_ENUM(QZ_PCMCIA_Module_e));
    cmd("QZ_DEMO_SCRIPT_PCMCIA_Close", QZ_DEMO_SCRIPT_PCMCIA_Close, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_PCMCIA_GetHandle", QZ_DEMO_SCRIPT_PCMCIA_GetHandle, nullptr, U32);
    cmd("QZ_DEMO_SCRIPT_PCMCIA_DupHandle", QZ_DEMO_SCRIPT_PCMCIA_DupHandle, nullptr, U32, HT, BOOL);
    cmd("QZ_DEMO_SCRIPT_PCMCIA_Detect", QZ_DEMO_SCRIPT_PCMCIA_Detect, nullptr, U32, HT);
    // The only PCMCIA command with a BOOL after the U32 and HT; most of the others take just those
    // two.
    cmd("QZ_DEMO_SCRIPT_PCMCIA_Interrupt", QZ_DEMO_SCRIPT_PCMCIA_Interrupt, nullptr, U32, HT, BOOL);
    cmd("QZ_DEMO_SCRIPT_PCMCIA_CheckDataAvailable", QZ_DEMO_SCRIPT_PCMCIA_CheckDataAvailable, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_PCMCIA_NegotiateBufferSize", QZ_DEMO_SCRIPT_PCMCIA_NegotiateBufferSize, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_PCMCIA_ParseAttribMem", QZ_DEMO_SCRIPT_PCMCIA_ParseAttribMem, nullptr, U32, HT);
    // Reading attribute memory takes two further U16 values, while WriteAttribMem, ReadIOMem and
    // WriteIOMem have no such arguments.
    cmd("QZ_DEMO_SCRIPT_PCMCIA_ReadAttribMem", QZ_DEMO_SCRIPT_PCMCIA_ReadAttribMem, nullptr, U32, HT, U16, U16);
    cmd("QZ_DEMO_SCRIPT_PCMCIA_ReadData", QZ_DEMO_SCRIPT_PCMCIA_ReadData, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_PCMCIA_ReadIOMem", QZ_DEMO_SCRIPT_PCMCIA_ReadIOMem, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_PCMCIA_ResetHW", QZ_DEMO_SCRIPT_PCMCIA_ResetHW, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_PCMCIA_ResetInterface", QZ_DEMO_SCRIPT_PCMCIA_ResetInterface, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_PCMCIA_SwitchToIOMode", QZ_DEMO_SCRIPT_PCMCIA_SwitchToIOMode, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_PCMCIA_WriteAttribMem", QZ_DEMO_SCRIPT_PCMCIA_WriteAttribMem, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_PCMCIA_WriteBufferSize", QZ_DEMO_SCRIPT_PCMCIA_WriteBufferSize, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_PCMCIA_WriteData", QZ_DEMO_SCRIPT_PCMCIA_WriteData, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_PCMCIA_WriteIOMem", QZ_DEMO_SCRIPT_PCMCIA_WriteIOMem, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_PCMCIA_SetDebugLevel", QZ_DEMO_SCRIPT_PCMCIA_SetDebugLevel, nullptr, LV);
    cmd("QZ_DEMO_SCRIPT_PCMCIA_SetDemoDebugLevel", QZ_DEMO_SCRIPT_PCMCIA_SetDemoDebugLevel, nullptr, DLV);
    // The prefix here is SCRIPTS, with an S, and ExChange has a capital C, in both the command and
    // the function. A search for the usual SCRIPT_PCMCIA prefix misses this line.
    cmd("QZ_DEMO_SCRIPTS_PCMCIA_ExChange", QZ_DEMO_SCRIPTS_PCMCIA_ExChange, nullptr, U32, HT);
    // Kit_bringup
    const auto LEVEL = QZ_ENUM(bringup_walker::Level);
    // The two bring-up commands give help text where all the others pass nullptr. The text brings
    // its own tabs and line ends, so a new one should do the same to look alike.
    cmd("Kit_bringup_blackspot_roam", bringup_walker::walk, "\twalk all blacksport that have been found.\n", LEVEL);
    // The index kind is built in place because it carries its own name and limits. By the help
    // text 0 lists the blackspots and any other number selects one, so 0 has to remain an accepted
    // value. The level comes last, as in the command above.
    cmd("Kit_bringup_blackspot_select", bringup_walker::select_one,
        "\tselect a blacksport to analyze.\n\tinput zero list all blackspot.\n\tand input non zero select a blackspot.\n",
        demo_type<unsigned int>("index", 0u, 0xFFFFFFFFu, 1u, false), LEVEL);
}

} // namespace demo_symbols
