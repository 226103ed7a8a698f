/* DISPOUT: Display outputs (panel, FRC chip, HDMI). */
#ifndef QZ_DISPOUT_H
#define QZ_DISPOUT_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init record (8 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* the record's size: 8 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Reserved;
} QZ_DISPOUT_InitParams_t;

/* A null record, or a record whose size field is 0, is accepted. Init nests with DeInit. */
QZ_RESULT QZ_DISPOUT_Init(const QZ_DISPOUT_InitParams_t* pstInitParams);
QZ_RESULT QZ_DISPOUT_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_DISPOUT_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);

/* Output types: 0 panel, 1 frame-rate converter, 2 HDMI, 3 YPbPr, 4 CVBS; the board lists the
 * devices of each type by id ("dispout"/"devices"). */
typedef enum {
    E_QZ_DISPOUT_DEVICE_PANEL = 0,
    E_QZ_DISPOUT_DEVICE_FRC = 1,
    E_QZ_DISPOUT_DEVICE_HDMI = 2,
    E_QZ_DISPOUT_DEVICE_YPBPR = 3,
    E_QZ_DISPOUT_DEVICE_CVBS = 4,
    E_QZ_DISPOUT_DEVICE_MAX = 0xFF,
} QZ_DISPOUT_DeviceType_e;
#define QZ_DISPOUT_TYPE_COUNT 5

/* Output timing types of the HDMI timing attribute (0 to 254; the values' meaning is the
 * output's). */
typedef enum {
    E_QZ_DISPOUT_TIMING_NONE = 0,
    E_QZ_DISPOUT_TIMING_MAX = 254,
} QZ_DISPOUT_TimingType_e;
#define QZ_DISPOUT_HDMI_ATTR_TIMING 8

typedef struct {
    QZ_U8 u8SizeofStructure; /* 16; read as a u16 with the byte after it */
    QZ_U8 au8Reserved[3];
    QZ_U32 eType;
    QZ_U32 u32DeviceId;
    QZ_U32 u32Reserved;
} QZ_DISPOUT_OpenParams_t;

/* Open fails with QZ_ERR_BUSY on an output already open and QZ_ERR_NOT_AVAILABLE on one the
 * board lacks; GetHandle succeeds only on an open one and takes a reference; Close drops one. */
QZ_RESULT QZ_DISPOUT_Open(const QZ_DISPOUT_OpenParams_t* pstOpenParams, QZ_HANDLE* phOut);
QZ_RESULT QZ_DISPOUT_GetHandle(QZ_U32 eType, QZ_U32 u32DeviceId, QZ_HANDLE* phOut);
QZ_RESULT QZ_DISPOUT_DupHandle(QZ_HANDLE hOut, QZ_U8 bStrongRef, QZ_HANDLE* phNew);
QZ_RESULT QZ_DISPOUT_Close(QZ_HANDLE hOut);
QZ_RESULT QZ_DISPOUT_EnableMute(QZ_HANDLE hOut, QZ_U32 u32Mute);
QZ_RESULT QZ_DISPOUT_DisableMute(QZ_HANDLE hOut, QZ_U32 u32Mute);
QZ_RESULT QZ_DISPOUT_GetMute(QZ_HANDLE hOut, QZ_U32* pu32Mute);
QZ_RESULT QZ_DISPOUT_PowerOn(QZ_HANDLE hOut);
QZ_RESULT QZ_DISPOUT_PowerOff(QZ_HANDLE hOut);
QZ_RESULT QZ_DISPOUT_GetPower(QZ_HANDLE hOut, QZ_U32* pu32On);
/* The source of the output: any handle (a decoder, an input, a display, a window or another
 * output); the last one given is kept and read back by GetConnection. */
QZ_RESULT QZ_DISPOUT_ConnectInput(QZ_HANDLE hOut, QZ_HANDLE hInput);
QZ_RESULT QZ_DISPOUT_ConnectDisplay(QZ_HANDLE hOut, QZ_HANDLE hDisplay);
QZ_RESULT QZ_DISPOUT_ConnectWindow(QZ_HANDLE hOut, QZ_HANDLE hWindow);
/* u32Kind: 0 input, 1 display, 2 window. */
QZ_RESULT QZ_DISPOUT_GetConnection(QZ_HANDLE hOut, QZ_U32 u32Kind, QZ_HANDLE* phOther);
/* A command for the output's driver; the parameters are read (up to 256 bytes), never
 * interpreted. A null parameter block is refused. */
QZ_RESULT QZ_DISPOUT_UserCmd(QZ_HANDLE hOut, QZ_U32 u32Cmd, const void* pParams, QZ_U32 u32Len);

/* Device ids of one type. */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 258 */
    QZ_U8 u8Count;
    QZ_U8 au8Ids[255];
} QZ_DISPOUT_DeviceIdList_t;
QZ_RESULT QZ_DISPOUT_GetDeviceIdList(QZ_U32 eDeviceType, QZ_DISPOUT_DeviceIdList_t* pstList);

/* HDMI attributes. */
typedef enum {
    E_QZ_DISPOUT_HDMI_ATTR_COLORTYPE = 0,
    E_QZ_DISPOUT_HDMI_ATTR_COLORDEPTHTYPE = 1,
    E_QZ_DISPOUT_HDMI_ATTR_OUTPUTMODE = 2,
    E_QZ_DISPOUT_HDMI_ATTR_AUDIOCONFIGURATION = 3,
    E_QZ_DISPOUT_HDMI_ATTR_3DFORMAT = 4,
    E_QZ_DISPOUT_HDMI_ATTR_HDMIAUDIOMUTE = 5,
    E_QZ_DISPOUT_HDMI_ATTR_CECENABLE = 6,      /* one byte */
    E_QZ_DISPOUT_HDMI_ATTR_AUDIOSOURCEFORMAT = 7,
    E_QZ_DISPOUT_HDMI_ATTR_TIMINGTYPE = 8,
    E_QZ_DISPOUT_HDMI_ATTR_DEVICEINFO = 9,     /* get only: QZ_DISPOUT_DeviceInfo_t */
    E_QZ_DISPOUT_HDMI_ATTR_UPGRADE_IMAGE = 10, /* set only: a NUL-terminated file path */
} QZ_DISPOUT_HdmiAttrType_e;

typedef enum {
    E_QZ_DISPOUT_3D_FramePacking = 0,
    E_QZ_DISPOUT_3D_FieldAlternative = 1,
    E_QZ_DISPOUT_3D_LineAlternative = 2,
    E_QZ_DISPOUT_3D_SidebySide_FULL = 3,
    E_QZ_DISPOUT_3D_L_Dep = 4,
    E_QZ_DISPOUT_3D_L_Dep_Graphic_Dep = 5,
    E_QZ_DISPOUT_3D_TopandBottom = 6,
    E_QZ_DISPOUT_3D_SidebySide_Half = 8,
    E_QZ_DISPOUT_3D_Not_in_Use = 15,
} QZ_DISPOUT_3DFormat_e;

typedef struct {
    QZ_U16 u16SizeofStructure; /* 16 */
    QZ_U16 u16Reserved;
    QZ_U32 u32AudioFrequency;
    QZ_U32 u32ChannelCount;
    QZ_U32 u32CodingType;
} QZ_DISPOUT_HdmiAudioConfig_t;

/* The device record of HDMI attribute 9 (284 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 284 */
    QZ_U16 u16Reserved;
    QZ_U32 eDeviceType;
    QZ_U32 u32DeviceId;
    QZ_U32 eTimingType;
    QZ_U32 u32PowerOn;
    QZ_U32 u32Mute;
    QZ_U8 au8Reserved[260];
} QZ_DISPOUT_DeviceInfo_t;

/* HDMI attributes; the panel takes the timing (8) too. Get gives what Set stored. Upgrade
 * (10) stores the named file as the device's image (state/dispout/<type>-<id>.img); a missing,
 * empty, unreadable or oversized file is QZ_ERR_FAILED and the old image is kept. */
QZ_RESULT QZ_DISPOUT_HdmiSetAttr(QZ_HANDLE hOut, QZ_U32 u32Attr, const void* pValue);
QZ_RESULT QZ_DISPOUT_HdmiGetAttr(QZ_HANDLE hOut, QZ_U32 u32Attr, void* pValue);

/* CVBS attributes. */
typedef enum {
    E_QZ_DISPOUT_CVBS_ATTR_TVSYSTEM = 0,
    E_QZ_DISPOUT_CVBS_ATTR_TTXDATA = 7,
} QZ_DISPOUT_CvbsAttrType_e;
typedef enum {
    E_QZ_DISPOUT_TVSYS_NTSC = 0,
    E_QZ_DISPOUT_TVSYS_NTSC_443 = 1,
    E_QZ_DISPOUT_TVSYS_NTSC_J = 2,
    E_QZ_DISPOUT_TVSYS_PAL_M = 3,
    E_QZ_DISPOUT_TVSYS_PAL_N = 4,
    E_QZ_DISPOUT_TVSYS_PAL_NC = 5,
    E_QZ_DISPOUT_TVSYS_PAL = 6,
} QZ_DISPOUT_TvSystem_e;
/* Teletext data: exactly u32Length bytes at pu8Data are read (at most 4096). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* the record's size */
    QZ_U16 u16Reserved;
    const QZ_U8* pu8Data;
    QZ_U32 u32Length;
    QZ_U32 u32Count;
} QZ_DISPOUT_TtxData_t;
QZ_RESULT QZ_DISPOUT_CvbsSetAttr(QZ_HANDLE hOut, QZ_U32 u32Attr, const void* pValue);
QZ_RESULT QZ_DISPOUT_CvbsGetAttr(QZ_HANDLE hOut, QZ_U32 u32Attr, void* pValue);
/* YPbPr attribute 0: a u32. */
typedef enum {
    E_QZ_DISPOUT_YPBPR_ATTR_0 = 0,
} QZ_DISPOUT_YpbprAttrType_e;
QZ_RESULT QZ_DISPOUT_YpbprSetAttr(QZ_HANDLE hOut, QZ_U32 u32Attr, const void* pValue);
QZ_RESULT QZ_DISPOUT_YpbprGetAttr(QZ_HANDLE hOut, QZ_U32 u32Attr, void* pValue);

/* Panel attributes. */
typedef enum {
    E_QZ_DISPOUT_PANEL_ATTR_BACKLIGHT = 0,     /* one byte */
    E_QZ_DISPOUT_PANEL_ATTR_VCC = 1,           /* one byte */
    E_QZ_DISPOUT_PANEL_ATTR_OUTPUTMODE = 2,
    E_QZ_DISPOUT_PANEL_ATTR_BACKLIGHT_VALUE = 3,
    E_QZ_DISPOUT_PANEL_ATTR_LVDS_SSC = 4,      /* QZ_DISPOUT_PanelSsc_t */
    E_QZ_DISPOUT_PANEL_ATTR_PANEL_INFO = 5,    /* get only: QZ_DISPOUT_PanelInfo_t */
    E_QZ_DISPOUT_PANEL_ATTR_PWM_RANGE = 6,     /* get only: QZ_DISPOUT_PwmRange_t */
    E_QZ_DISPOUT_PANEL_ATTR_PWM_SETTING = 7,   /* get only: PWM channel 0 */
    E_QZ_DISPOUT_PANEL_ATTR_SSC_DISABLE = 8,   /* one byte */
    E_QZ_DISPOUT_PANEL_ATTR_SSC_FREQUENCY = 9, /* u16 span */
    E_QZ_DISPOUT_PANEL_ATTR_SSC_RATIO = 10,    /* u16 step */
} QZ_DISPOUT_PanelAttrType_e;
typedef enum {
    E_QZ_DISPOUT_PANEL_OUTPUT_NO_OUTPUT = 0,
    E_QZ_DISPOUT_PANEL_OUTPUT_CLK_ONLY = 1,
    E_QZ_DISPOUT_PANEL_OUTPUT_DATA_ONLY = 2,
    E_QZ_DISPOUT_PANEL_OUTPUT_CLK_DATA = 3,
} QZ_DISPOUT_PanelOutputMode_e;
typedef struct {
    QZ_U16 u16SizeofStructure; /* 8 */
    QZ_U8 bSscEnable;
    QZ_U8 u8Reserved;
    QZ_U16 u16SscSpan;
    QZ_U16 u16SscStep;
} QZ_DISPOUT_PanelSsc_t;
typedef struct {
    QZ_U16 u16SizeofStructure; /* 6 */
    QZ_U16 u16Width;
    QZ_U16 u16Height;
} QZ_DISPOUT_PanelInfo_t;
typedef struct {
    QZ_U16 u16SizeofStructure; /* 12 */
    QZ_U16 u16Reserved;
    QZ_U32 u32MinPwmValue;
    QZ_U32 u32MaxPwmValue;
} QZ_DISPOUT_PwmRange_t;
typedef struct {
    QZ_U16 u16SizeofStructure; /* 24 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Period;
    QZ_U32 u32Duty;
    QZ_U16 u16Div;
    QZ_U8 bResetEn;
    QZ_U8 bVdben;
    QZ_U8 bDben;
    QZ_U8 au8Reserved[3];
    QZ_U32 u32Shift;
} QZ_DISPOUT_PwmSetting_t;
QZ_RESULT QZ_DISPOUT_PanelSetAttr(QZ_HANDLE hOut, QZ_U32 u32Attr, const void* pValue);
QZ_RESULT QZ_DISPOUT_PanelGetAttr(QZ_HANDLE hOut, QZ_U32 u32Attr, void* pValue);

/* Frame-rate converter attributes: 0 MEMC level; 11 starts a firmware update from the named
 * file on a model thread; 13 reads its progress (0-100, 100 once stored, 255 failed); 15 the
 * FRC timing, QZ_DISPOUT_FrcTiming_t; any other below 16 a u32 kept and read back. */
#define QZ_DISPOUT_FRC_ATTR_MEMC 0
#define QZ_DISPOUT_FRC_ATTR_UPGRADE 11
#define QZ_DISPOUT_FRC_ATTR_UPGRADE_STATUS 13
#define QZ_DISPOUT_FRC_ATTR_TIMING 15
#define QZ_DISPOUT_FRC_ATTR_COUNT 16
typedef enum {
    E_QZ_DISPOUT_FRC_ATTR_MEMC = QZ_DISPOUT_FRC_ATTR_MEMC,
    E_QZ_DISPOUT_FRC_ATTR_UPGRADE = QZ_DISPOUT_FRC_ATTR_UPGRADE,
    E_QZ_DISPOUT_FRC_ATTR_UPGRADE_STATUS = QZ_DISPOUT_FRC_ATTR_UPGRADE_STATUS,
    E_QZ_DISPOUT_FRC_ATTR_TIMING = QZ_DISPOUT_FRC_ATTR_TIMING,
} QZ_DISPOUT_FRCAttrType_e;
typedef struct {
    QZ_U32 u32VideoTiming;
    QZ_U32 u32OutputTiming;
} QZ_DISPOUT_FrcTiming_t;
QZ_RESULT QZ_DISPOUT_FRCSetAttr(QZ_HANDLE hOut, QZ_U32 u32Attr, const void* pValue);
QZ_RESULT QZ_DISPOUT_FRCGetAttr(QZ_HANDLE hOut, QZ_U32 u32Attr, void* pValue);
/* Private controls of the FRC: 0 3D format (u32); 4 one byte, 1 disables every other FRC call
 * until 0 is given (kept over DeInit); 5, 7, 8 write the IIC bus of the companion chip and of
 * the two firmware buses (u32); 6 a message {count, count bytes} of 1, 5 or 8 bytes in all. */
QZ_RESULT QZ_DISPOUT_PrivateCtrl(QZ_HANDLE hOut, QZ_U32 u32Id, void* pParam);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_DISPOUT_InitParams_t) == 8, "DISPOUT init record size");
static_assert(sizeof(QZ_DISPOUT_OpenParams_t) == 16 && offsetof(QZ_DISPOUT_OpenParams_t, eType) == 4, "DISPOUT open record");
static_assert(sizeof(QZ_DISPOUT_DeviceIdList_t) == 258, "DISPOUT device-id list");
static_assert(sizeof(QZ_DISPOUT_HdmiAudioConfig_t) == 16, "DISPOUT audio configuration");
static_assert(sizeof(QZ_DISPOUT_DeviceInfo_t) == 284, "DISPOUT device record");
static_assert(sizeof(QZ_DISPOUT_PanelSsc_t) == 8 && offsetof(QZ_DISPOUT_PanelSsc_t, u16SscSpan) == 4, "SSC record");
static_assert(sizeof(QZ_DISPOUT_PanelInfo_t) == 6, "panel-info record");
static_assert(sizeof(QZ_DISPOUT_PwmRange_t) == 12 && offsetof(QZ_DISPOUT_PwmRange_t, u32MaxPwmValue) == 8, "PWM range");
static_assert(sizeof(QZ_DISPOUT_PwmSetting_t) == 24 && offsetof(QZ_DISPOUT_PwmSetting_t, bDben) == 16 &&
                  offsetof(QZ_DISPOUT_PwmSetting_t, u32Shift) == 20,
              "PWM setting");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(QZ_DISPOUT_TtxData_t) == 16 && offsetof(QZ_DISPOUT_TtxData_t, u32Length) == 8, "teletext record");
#endif
#endif

#endif /* QZ_DISPOUT_H */
