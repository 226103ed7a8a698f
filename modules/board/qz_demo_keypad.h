// The keypad viewer: every input event of every device shown full screen with DirectFB, and one
// line per event on standard output.
#pragma once

#include <directfb.h>

#include <atomic>
#include <string>
#include <vector>

#include "board/qz_demo_keypad_names.h"
#include "qz_common.h"

// One input device found at start.
typedef struct QZ_KEYPAD_Device_s {
    DFBInputDeviceID device_id;
    DFBInputDeviceDescription desc;
    struct QZ_KEYPAD_Device_s* next;
} QZ_KEYPAD_Device_t;

// The viewer's DirectFB objects, for the life of one run (released when it returns). The event
// buffer is where DirectFB, or a caller's PostEvent, delivers the events.
extern IDirectFB* g_pKeypadDfb;
extern IDirectFBEventBuffer* g_pKeypadEvents;
extern IDirectFBSurface* g_pKeypadPrimary;
// The devices found at start, the last found first (nodes from calloc, freed at the end).
extern QZ_KEYPAD_Device_t* g_pKeypadDevices;
// True from the viewer's first wait for events until it stops looking at them (before it
// releases the buffer).
extern std::atomic<bool> g_bKeypadWaiting;
// The texts of the last picture drawn, in drawing order (a glyph as "glyph 0x%X").
extern std::vector<std::string> g_vKeypadFrameTexts;

// Draws every event until ESC or EXIT is released twice in a row, or ten waits for events have
// passed; 1, or 0 when DirectFB could not be set up.
QZ_U32 QZ_DEMO_KEYPADTest(void);

const char* get_device_name(const QZ_KEYPAD_Device_t* pList, DFBInputDeviceID id);
DFBInputDeviceTypeFlags get_device_type(const QZ_KEYPAD_Device_t* pList, DFBInputDeviceID id);
// The table entry's name for `value`, or nullptr.
const char* QZ_KEYPAD_LookupName(const QZ_KEYPAD_Name_t* pTable, QZ_U32 u32Count, QZ_U32 u32Value);
