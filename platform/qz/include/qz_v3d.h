/* V3D: the 3D format converter of the display path. */
#ifndef QZ_V3D_H
#define QZ_V3D_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 3D formats. 10 and 13 are used in conversion tables without a name. */
typedef enum {
    E_QZ_V3D_NONE = 0,
    E_QZ_V3D_SIDE_BY_SIDE_HALF = 1,
    E_QZ_V3D_TOP_BOTTOM = 2,
    E_QZ_V3D_FRAME_PACKING_1080P = 3,
    E_QZ_V3D_FRAME_PACKING_720P = 4,
    E_QZ_V3D_LINE_ALTERNATIVE = 5,
    E_QZ_V3D_FRAME_ALTERNATIVE = 6,
    E_QZ_V3D_FIELD_ALTERNATIVE = 7,
    E_QZ_V3D_CHECK_BOARD = 8,
    E_QZ_V3D_2DTO3D = 9,
    E_QZ_V3D_PIXEL_ALTERNATIVE = 11,
    E_QZ_V3D_4K2K_VIDEO_SPLIT = 12,
} QZ_V3D_3dType_e;

/* One conversion rule (20 bytes): what the input format becomes at the scaler output, in
 * the FRC chip and on the panel. Each rule carries its size even when its formats are 0. */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 20 */
    QZ_U16 u16Reserved;
    QZ_U32 eInput;  /* QZ_V3D_3dType_e (32-bit) */
    QZ_U32 eOutput;
    QZ_U32 ePelk;   /* the FRC chip's format */
    QZ_U32 ePanel;
} QZ_V3D_ConvRule_t;

#define QZ_V3D_RULE_GROUPS 4
#define QZ_V3D_RULES_PER_GROUP 15

/* Init record (1204 bytes): 60 rules in four groups of fifteen. */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 1204 */
    QZ_U16 u16Reserved;
    QZ_V3D_ConvRule_t astRules[QZ_V3D_RULE_GROUPS][QZ_V3D_RULES_PER_GROUP];
} QZ_V3D_InitParams_t;

/* A null record, or a record whose size field is 0, is accepted. Init nests with DeInit. */
QZ_RESULT QZ_V3D_Init(const QZ_V3D_InitParams_t* pstInitParams);
QZ_RESULT QZ_V3D_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_V3D_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_V3D_ConvRule_t) == 20, "V3D conversion rule size");
static_assert(offsetof(QZ_V3D_ConvRule_t, ePanel) == 16, "V3D rule: panel format");
static_assert(sizeof(QZ_V3D_InitParams_t) == 1204, "V3D init record size");
static_assert(offsetof(QZ_V3D_InitParams_t, astRules[1][0]) == 304, "V3D init record: group 1");
#endif

#endif /* QZ_V3D_H */
