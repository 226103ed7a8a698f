// The frame-rate-converter kit: raw commands to the companion chip and the bridge chip behind
// the FRC output, its timing, 3D format and MEMC level, and the companion chip's firmware
// update with a progress bar. Each command opens and closes everything it uses; 1 when the
// operation succeeded, 0 when it failed.
#pragma once

#include "qz_common.h"
#include "qz_dispout.h"

typedef enum {
    E_DEVICE_DISPOUT_3D_NONE = 0,
    E_DEVICE_DISPOUT_3D_MAX = 31,
} EN_DEVICE_DISPOUT_3DFORMAT;

typedef enum {
    E_DEVICE_DISPOUT_FRC_MFC_OFF = 0,
    E_DEVICE_DISPOUT_FRC_MFC_MAX = 8,
} EN_DEVICE_DISPOUT_FrcMfcLevel_e;

// What the progress bar polls: `status` gives the state into *out (non-zero when valid).
struct progress_record {
    int (*status)(void* ctx, QZ_S32* out);
    void* ctx;
    QZ_U32 period_ms;
    QZ_S32 target;
    QZ_U8 stop;
};

// Draws the bar on standard output until the status reaches the target (SUCCESS!), the status
// read fails, passes the target or stops moving for the stall limit (FAILED!). True on SUCCESS!.
bool show_update_progress(progress_record* rec);
// The pause per arrow point (100 ms) and the stall limit (60 s); tests shorten them.
extern QZ_U32 _u32KitArrowStepMs;
extern QZ_U32 _u32KitStallLimitMs;

namespace dispout_kit {
QZ_HANDLE frc_dispout_open();
void frc_dispout_close(QZ_HANDLE h);
QZ_HANDLE frc_iic_open(QZ_HANDLE h, QZ_U32 id);
void frc_iic_close(QZ_HANDLE h);
int get_update_status(void* ctx, QZ_S32* status);

QZ_U32 frc_timing(QZ_DISPOUT_TimingType_e video, QZ_DISPOUT_TimingType_e output);
QZ_U32 frc_3dformat(EN_DEVICE_DISPOUT_3DFORMAT format);
QZ_U32 frc_memc(EN_DEVICE_DISPOUT_FrcMfcLevel_e level);
QZ_U32 frc_unlock_bridge();
QZ_U32 frc_send_bexa(QZ_U8 b0, QZ_U8 b1, QZ_U8 b2, QZ_U8 b3);
QZ_U32 frc_send_pelk(QZ_U16 id, QZ_U8 a0, QZ_U8 a1, QZ_U8 a2, QZ_U8 a3, QZ_U8 a4);
QZ_U32 frc_disable();
QZ_U32 frc_enable();
QZ_U32 frc_pelk_updatefirmware(const char* path);
}  // namespace dispout_kit
