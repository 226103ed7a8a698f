// Board peripherals and system services: the console commands of the board modules.
#include "board/qz_demo_flash.h"
#include "board/qz_demo_gpio.h"
#include "board/qz_demo_iic.h"
#include "board/qz_demo_pwm.h"
#include "catalogue.h"

namespace demo_symbols {

void register_board();

void register_board() {
    using namespace kinds;
    const auto HT = QZ_ENUM(QZ_DEMO_SCRIPT_HandleType_e);
    const auto PF = QZ_ENUM(QZ_DEMO_SCRIPT_ParamFromType_e);
    const auto DLV = QZ_ENUM(QZ_DEMO_DBG_LEVEL_e);
    // GPIO
    cmd("QZ_DEMO_SCRIPT_GPIO_Init", QZ_DEMO_SCRIPT_GPIO_Init, nullptr);
    cmd("QZ_DEMO_SCRIPT_GPIO_DeInit", QZ_DEMO_SCRIPT_GPIO_DeInit, nullptr);
    cmd("QZ_DEMO_SCRIPT_GPIO_Open", QZ_DEMO_SCRIPT_GPIO_Open, nullptr, U8);
    cmd("QZ_DEMO_SCRIPT_GPIO_Close", QZ_DEMO_SCRIPT_GPIO_Close, nullptr, HT);
    cmd("QZ_DEMO_SCRIPT_GPIO_GetHandle", QZ_DEMO_SCRIPT_GPIO_GetHandle, nullptr);
    cmd("QZ_DEMO_SCRIPT_GPIO_DupHandle", QZ_DEMO_SCRIPT_GPIO_DupHandle, nullptr, BOOL);
    cmd("QZ_DEMO_SCRIPT_GPIO_RegisterCallback", QZ_DEMO_SCRIPT_GPIO_RegisterCallback, nullptr, HT);
    cmd("QZ_DEMO_SCRIPT_GPIO_UnRegisterCallback", QZ_DEMO_SCRIPT_GPIO_UnRegisterCallback, nullptr, HT);
    cmd("QZ_DEMO_SCRIPT_GPIO_SetInvert", QZ_DEMO_SCRIPT_GPIO_SetInvert, nullptr, HT, U8, BOOL, PF);
    cmd("QZ_DEMO_SCRIPT_GPIO_SetInput", QZ_DEMO_SCRIPT_GPIO_SetInput, nullptr, HT, U8, PF);
    cmd("QZ_DEMO_SCRIPT_GPIO_SetOutput", QZ_DEMO_SCRIPT_GPIO_SetOutput, nullptr, HT, U8, QZ_ENUM(QZ_GPIO_Level_e), PF);
    cmd("QZ_DEMO_SCRIPT_GPIO_EnableInterrupt", QZ_DEMO_SCRIPT_GPIO_EnableInterrupt, nullptr, HT, U8, BOOL, PF);
    cmd("QZ_DEMO_SCRIPT_GPIO_DisableInterrupt", QZ_DEMO_SCRIPT_GPIO_DisableInterrupt, nullptr, HT, U8, BOOL, PF);
    cmd("QZ_DEMO_SCRIPT_GPIO_SetDebugLevel", QZ_DEMO_SCRIPT_GPIO_SetDebugLevel, nullptr, LV);
    cmd("QZ_DEMO_SCRIPT_GPIO_SetDemoDebugLevel", QZ_DEMO_SCRIPT_GPIO_SetDemoDebugLevel, nullptr, DLV);
    // PWM
    cmd("QZ_PWM_Test", QZ_DEMO_PWM_TEST, nullptr, U32, U32);
    cmd("QZ_DEMO_SCRIPT_PWM_Init", QZ_DEMO_SCRIPT_PWM_Init, nullptr);
    cmd("QZ_DEMO_SCRIPT_PWM_DeInit", QZ_DEMO_SCRIPT_PWM_DeInit, nullptr);
    cmd("QZ_DEMO_SCRIPT_PWM_Open", QZ_DEMO_SCRIPT_PWM_Open, nullptr, U32, U8);
    cmd("QZ_DEMO_SCRIPT_PWM_Close", QZ_DEMO_SCRIPT_PWM_Close, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_PWM_GetHandle", QZ_DEMO_SCRIPT_PWM_GetHandle, nullptr, U32);
    cmd("QZ_DEMO_SCRIPT_PWM_DupHandle", QZ_DEMO_SCRIPT_PWM_DupHandle, nullptr, U32, HT, BOOL);
    cmd("QZ_DEMO_SCRIPT_PWM_SetAttr", QZ_DEMO_SCRIPT_PWM_SetAttr, nullptr, U32, HT, U32, U32, U32, U32, U16, BOOL, BOOL,
        BOOL, BOOL);
    cmd("QZ_DEMO_SCRIPT_PWM_SetDebugLevel", QZ_DEMO_SCRIPT_PWM_SetDebugLevel, nullptr, LV);
    cmd("QZ_DEMO_SCRIPT_PWM_SetDemoDebugLevel", QZ_DEMO_SCRIPT_PWM_SetDemoDebugLevel, nullptr, DLV);
    // IIC
    cmd("QZ_DEMO_SCRIPT_IIC_Init", QZ_DEMO_SCRIPT_IIC_Init, nullptr);
    cmd("QZ_DEMO_SCRIPT_IIC_DeInit", QZ_DEMO_SCRIPT_IIC_DeInit, nullptr);
    cmd("QZ_DEMO_SCRIPT_IIC_Open", QZ_DEMO_SCRIPT_IIC_Open, nullptr, U32, U8);
    cmd("QZ_DEMO_SCRIPT_IIC_Close", QZ_DEMO_SCRIPT_IIC_Close, nullptr, U32, HT);
    cmd("QZ_DEMO_SCRIPT_IIC_GetHandle", QZ_DEMO_SCRIPT_IIC_GetHandle, nullptr, U32);
    cmd("QZ_DEMO_SCRIPT_IIC_DupHandle", QZ_DEMO_SCRIPT_IIC_DupHandle, nullptr, U32, BOOL);
    cmd("QZ_DEMO_SCRIPT_IIC_SetSpeed", QZ_DEMO_SCRIPT_IIC_SetSpeed, nullptr, U32, HT, U32, PF);
    cmd("QZ_DEMO_SCRIPT_IIC_SetDebugLevel", QZ_DEMO_SCRIPT_IIC_SetDebugLevel, nullptr, U32, HT, LV);
    cmd("QZ_DEMO_SCRIPT_IIC_SetDemoDebugLevel", QZ_DEMO_SCRIPT_IIC_SetDemoDebugLevel, nullptr, DLV);
    // FLASH
    const auto FT = QZ_ENUM(QZ_FLASH_Type_e);
    cmd("QZ_DEMO_SCRIPT_FLASH_Init", QZ_DEMO_SCRIPT_FLASH_Init, nullptr);
    cmd("QZ_DEMO_SCRIPT_FLASH_DeInit", QZ_DEMO_SCRIPT_FLASH_DeInit, nullptr);
    cmd("QZ_DEMO_SCRIPT_FLASH_Open", QZ_DEMO_SCRIPT_FLASH_Open, nullptr, FT);
    cmd("QZ_DEMO_SCRIPT_FLASH_Close", QZ_DEMO_SCRIPT_FLASH_Close, nullptr, FT, HT);
    cmd("QZ_DEMO_SCRIPT_FLASH_GetHandle", QZ_DEMO_SCRIPT_FLASH_GetHandle, nullptr, FT);
    cmd("QZ_DEMO_SCRIPT_FLASH_DupHandle", QZ_DEMO_SCRIPT_FLASH_DupHandle, nullptr, FT, HT, BOOL);
    cmd("QZ_DEMO_SCRIPT_FLASH_LoadEnv", QZ_DEMO_SCRIPT_FLASH_LoadEnv, nullptr, FT, HT, PF);
    cmd("QZ_DEMO_SCRIPT_FLASH_StoreEnv", QZ_DEMO_SCRIPT_FLASH_StoreEnv, nullptr, FT, HT, PF);
    cmd("QZ_DEMO_SCRIPT_FLASH_SetEnvVar", QZ_DEMO_SCRIPT_FLASH_SetEnvVar, nullptr, FT, HT, STR, PF);
    cmd("QZ_DEMO_SCRIPT_FLASH_SetDebugLevel", QZ_DEMO_SCRIPT_FLASH_SetDebugLevel, nullptr, LV);
    cmd("QZ_DEMO_SCRIPT_FLASH_Read", QZ_DEMO_SCRIPT_FLASH_Read, nullptr, FT, HT, PF);
    cmd("QZ_DEMO_SCRIPT_FLASH_Write", QZ_DEMO_SCRIPT_FLASH_Write, nullptr, FT, HT, PF);
    cmd("QZ_DEMO_SCRIPT_FLASH_Erase", QZ_DEMO_SCRIPT_FLASH_Erase, nullptr, FT, HT, PF);
    cmd("QZ_DEMO_SCRIPT_FLASH_Upgrade", QZ_DEMO_SCRIPT_FLASH_Upgrade, nullptr, FT, HT, PF);
    cmd("QZ_DEMO_SCRIPT_FLASH_SetDemoDebugLevel", QZ_DEMO_SCRIPT_FLASH_SetDemoDebugLevel, nullptr, DLV);
}

} // namespace demo_symbols
