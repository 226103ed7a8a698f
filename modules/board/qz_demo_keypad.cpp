// Keypad viewer: a full-screen DirectFB view of every input event.
#include "board/qz_demo_keypad.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qzsim/qzsim.h"

// Runs a full-screen event viewer as one blocking call: it builds the DirectFB objects, waits for
// input and redraws the whole screen for each input event. show_event picks the drawing routine,
// by event type for keys and by device type for buttons and axes. The routines share file-level
// state such as fonts, pointer position, axis values and recent key releases. Key releases also
// steer the run, since two quit releases in a row end the loop. The long-lived objects sit in
// globals, so release_all can undo a set-up that stopped at any step.
#define KEYPAD_TAG "qz_demo_keypad"

IDirectFB* g_pKeypadDfb = nullptr;
IDirectFBEventBuffer* g_pKeypadEvents = nullptr;
IDirectFBSurface* g_pKeypadPrimary = nullptr;
std::vector<std::string> g_vKeypadFrameTexts;
std::atomic<bool> g_bKeypadWaiting{false};
QZ_KEYPAD_Device_t* g_pKeypadDevices = nullptr;

namespace {

// Marks "no key held" in g_eLastSymbol; show_key excludes it explicitly, so a press carrying this
// value is never counted as a repeat.
constexpr DFBInputDeviceKeySymbol kNoSymbol = static_cast<DFBInputDeviceKeySymbol>(0xF600);
constexpr unsigned kSymbolEscape = 0x1B, kSymbolExit = 0xF062;

// One on-screen label tied to one bit of an event's bit field. x is -1 until a place_from_
// function sets it; it then holds the left or the right edge of the label, depending on which
// function ran.
struct Indicator {
    unsigned mask;
    const char* label;
    int x;  // computed on first use from the label widths
};

Indicator g_astModifiers[] = {{1, "Shift", -1}, {2, "Ctrl", -1},  {4, "Alt", -1},    {8, "AltGr", -1},
                              {0x10, "Meta", -1}, {0x20, "Super", -1}, {0x40, "Hyper", -1}};
Indicator g_astLocks[] = {{1, "ScrollLock", -1}, {2, "NumLock", -1}, {4, "CapsLock", -1}};
// Listed in screen order, not bit order: the middle button is bit 4 and the right one bit 2.
Indicator g_astMouseButtons[] = {{1, "Left", -1}, {4, "Middle", -1}, {2, "Right", -1}};

// The rest of the viewer's state, for one run.
IDirectFBFont* g_pFontSmall = nullptr;
IDirectFBFont* g_pFontNormal = nullptr;
IDirectFBFont* g_pFontLarge = nullptr;
IDirectFBSurface* g_pKeysImage = nullptr;
IDirectFBSurface* g_pMouseImage = nullptr;
IDirectFBSurface* g_pJoystickImage = nullptr;
int g_iScreenWidth = 0, g_iScreenHeight = 0;
int g_iPointerX = 0, g_iPointerY = 0;
// -1 means that no absolute event has reported a range for that axis yet; show_mouse then treats
// the pointer position as pixels.
int g_iAxisMinX = -1, g_iAxisMaxX = -1, g_iAxisMinY = -1, g_iAxisMaxY = -1;
int g_aiJoystickAxes[8];
DFBInputDeviceKeySymbol g_eLastSymbol = kNoSymbol;
int g_iRepeat = 0;
// The symbols of the last two key releases. Only show_key writes them during a run, so mouse or
// joystick events between two releases do not disturb the pair.
unsigned g_u32LastRelease = 0, g_u32ReleaseBefore = 0;

void frame_text(const char* text) { g_vKeypadFrameTexts.emplace_back(text); }

// DrawString of one text, kept in the frame's list.
void draw_text(IDirectFBFont* font, const char* text, int x, int y, DFBSurfaceTextFlags flags) {
    // DrawString uses the surface's current font, so the font is set on each call. The length -1
    // makes DirectFB read up to the terminating NUL.
    g_pKeypadPrimary->SetFont(g_pKeypadPrimary, font);
    g_pKeypadPrimary->DrawString(g_pKeypadPrimary, text, -1, x, y, flags);
    frame_text(text);
}

void color(int r, int g, int b) { g_pKeypadPrimary->SetColor(g_pKeypadPrimary, r, g, b, 0xFF); }

int text_width(IDirectFBFont* font, const char* text) {
    int w = 0;
    font->GetStringWidth(font, text, -1, &w);
    return w;
}

// Left to right from x 40, 20 pixels apart.
void place_from_left(Indicator* t, size_t n, IDirectFBFont* font) {
    // Positions are computed once per run, and only the first entry is tested for that. With a
    // first label 50 pixels wide, the first x is 40 and the second 40 + 50 + 20 = 110.
    if (t[0].x >= 0) return;
    int x = 40;
    for (size_t i = 0; i < n; ++i) {
        t[i].x = x;
        x += text_width(font, t[i].label) + 20;
    }
}

// Right-aligned, the last ending at W - 40: x is the label's right edge.
void place_from_right(Indicator* t, size_t n, IDirectFBFont* font) {
    if (t[0].x >= 0) return;
    int x = g_iScreenWidth - 40;
    // Walks from the last entry to the first; testing before the decrement lets the unsigned index
    // stop at 0. On a 1280-pixel screen the last label ends at 1240, and if it is 60 wide the one
    // before it ends at 1160.
    for (size_t i = n; i-- > 0;) {
        t[i].x = x;
        x -= text_width(font, t[i].label) + 20;
    }
}

// Draws all n labels each time, purple when the bit is set and dark grey when not. The alignment
// in flags must match how x was computed: a left edge after place_from_left, a right edge after
// place_from_right.
void draw_indicators(const Indicator* t, size_t n, unsigned bits, int y, DFBSurfaceTextFlags flags) {
    for (size_t i = 0; i < n; ++i) {
        if (bits & t[i].mask) color(0x90, 0x30, 0x90);
        else color(0x20, 0x20, 0x20);
        draw_text(g_pFontSmall, t[i].label, t[i].x, y, flags);
    }
}

void blit_image(IDirectFBSurface* image) {
    if (image) g_pKeypadPrimary->Blit(g_pKeypadPrimary, image, nullptr, 40, 40);
}

bool is_quit_symbol(unsigned s) { return s == kSymbolEscape || s == kSymbolExit; }

// Handles both presses and releases. The symbol, key code and names are drawn first, then the
// repeat and release history is updated, because the PRESS text below depends on the new count.
void show_key(const DFBInputEvent& ev) {
    const int W = g_iScreenWidth, H = g_iScreenHeight;
    char text[64];
    blit_image(g_pKeysImage);
    const unsigned sym = ev.key_symbol;
    // Symbols from 0xF000 to 0xFFFF are not drawn as characters and can appear only by name and
    // number; the others are passed to DrawGlyph as character codes.
    if (sym < 0xF000 || sym > 0xFFFF) {
        color(0x70, 0x80, 0xE0);
        g_pKeypadPrimary->SetFont(g_pKeypadPrimary, g_pFontLarge);
        g_pKeypadPrimary->DrawGlyph(g_pKeypadPrimary, sym, W / 2, H / 2, DSTF_CENTER);
        std::snprintf(text, sizeof text, "glyph 0x%X", sym);
        // DrawGlyph bypasses draw_text, so the glyph is recorded in the frame's text list by hand.
        frame_text(text);
    }
    if (const char* name = QZ_KEYPAD_LookupName(g_astKeypadSymbolNames, QZ_KEYPAD_SYMBOL_NAMES, sym)) {
        color(0xF0, 0xC0, 0x30);
        draw_text(g_pFontNormal, name, 40, H / 3, DSTF_LEFT);
    }
    color(0x60, 0x60, 0x60);
    std::snprintf(text, sizeof text, "0x%X", sym);
    draw_text(g_pFontNormal, text, W - 40, H / 3, DSTF_RIGHT);
    color(0x80, 0x80, 0x80);
    std::snprintf(text, sizeof text, "%d", ev.key_code);
    draw_text(g_pFontSmall, text, W - 40, H / 4, DSTF_RIGHT);
    if (const char* name = QZ_KEYPAD_LookupName(g_astKeypadIdentifierNames, QZ_KEYPAD_IDENTIFIER_NAMES, ev.key_id)) {
        color(0x60, 0x60, 0x60);
        draw_text(g_pFontNormal, name, 40, 2 * H / 3, DSTF_LEFT);
    }
    if (ev.flags & DIEF_MODIFIERS) {
        place_from_left(g_astModifiers, 7, g_pFontSmall);
        draw_indicators(g_astModifiers, 7, ev.modifiers, 2 * H / 3 + 20, DSTF_TOPLEFT);
    }
    if (ev.flags & DIEF_LOCKS) {
        place_from_right(g_astLocks, 3, g_pFontSmall);
        draw_indicators(g_astLocks, 3, ev.locks, H - 40, DSTF_RIGHT);
    }
    if (ev.type == DIET_KEYPRESS) {
        // A press of the same symbol with no key release in between is a repeat. Three such
        // presses leave g_iRepeat at 0, 1 and 2 and show "PRESS", "2x PRESS" and "3x PRESS".
        if (ev.key_symbol == g_eLastSymbol && g_eLastSymbol != kNoSymbol) {
            ++g_iRepeat;
        } else {
            g_iRepeat = 0;
            g_eLastSymbol = ev.key_symbol;
        }
    } else {
        // Any key release ends the repeat run, whichever key it was, and shifts the release
        // history by one. After ESC then EXIT, the pair holds both quit symbols and the main loop
        // stops.
        g_iRepeat = 0;
        g_eLastSymbol = kNoSymbol;
        g_u32ReleaseBefore = g_u32LastRelease;
        g_u32LastRelease = sym;
    }
    color(0x60, 0x60, 0x60);
    if (ev.type == DIET_KEYPRESS && g_iRepeat > 0) std::snprintf(text, sizeof text, "%dx PRESS", g_iRepeat + 1);
    else std::snprintf(text, sizeof text, "%s", ev.type == DIET_KEYPRESS ? "PRESS" : "RELEASE");
    draw_text(g_pFontNormal, text, W - 40, 2 * H / 3, DSTF_RIGHT);
    if (is_quit_symbol(sym)) {
        color(0xF0, 0xC0, 0x30);
        draw_text(g_pFontSmall, "Press ESC/EXIT again to quit", W / 2, H / 6, DSTF_CENTER);
    }
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

void show_mouse(const DFBInputEvent& ev) {
    const int W = g_iScreenWidth, H = g_iScreenHeight;
    char text[64] = "";
    blit_image(g_pMouseImage);
    place_from_right(g_astMouseButtons, 3, g_pFontSmall);
    // Without DIEF_BUTTONS the event's button field is not used, and all three labels are drawn
    // dark.
    draw_indicators(g_astMouseButtons, 3, (ev.flags & DIEF_BUTTONS) ? ev.buttons : 0, H - 40, DSTF_RIGHT);
    if (ev.type == DIET_AXISMOTION) {
        // Absolute X and Y events replace the pointer position and bring the axis range along;
        // relative ones add to the position. The other axes leave the pointer alone and only
        // produce a text line.
        if (ev.flags & DIEF_AXISABS) {
            if (ev.axis == DIAI_X) {
                g_iPointerX = ev.axisabs;
                g_iAxisMinX = ev.min;
                g_iAxisMaxX = ev.max;
            } else if (ev.axis == DIAI_Y) {
                g_iPointerY = ev.axisabs;
                g_iAxisMinY = ev.min;
                g_iAxisMaxY = ev.max;
            } else if (ev.axis == DIAI_Z) {
                std::snprintf(text, sizeof text, "Z axis (abs): %d", ev.axisabs);
            } else {
                std::snprintf(text, sizeof text, "Axis %d (abs): %d", ev.axis, ev.axisabs);
            }
        } else if (ev.flags & DIEF_AXISREL) {
            if (ev.axis == DIAI_X) g_iPointerX += ev.axisrel;
            else if (ev.axis == DIAI_Y) g_iPointerY += ev.axisrel;
            else if (ev.axis == DIAI_Z) std::snprintf(text, sizeof text, "Z axis (rel): %d", ev.axisrel);
            else std::snprintf(text, sizeof text, "Axis %d (rel): %d", ev.axis, ev.axisrel);
        }
    } else {
        std::snprintf(text, sizeof text, "Button %d", ev.button);
    }
    char pos[64];
    // The maxima are printed as soon as one axis has reported its range; an axis that has not yet
    // done so shows -1.
    if (g_iAxisMaxX >= 0 || g_iAxisMaxY >= 0)
        std::snprintf(pos, sizeof pos, "(%d/%d,%d/%d)", g_iPointerX, g_iAxisMaxX, g_iPointerY, g_iAxisMaxY);
    else
        std::snprintf(pos, sizeof pos, "(%d,%d)", g_iPointerX, g_iPointerY);
    color(0xF0, 0xF0, 0xF0);
    draw_text(g_pFontSmall, pos, W - 40, H - 20, DSTF_RIGHT);
    if (text[0]) {
        color(0xF0, 0xC0, 0x30);
        draw_text(g_pFontNormal, text, 40, H - 40, DSTF_LEFT);
    }
    int x, y;
    // Scales to the screen only when both ranges are known; the tests for a maximum above 0 also
    // keep the divisors from being zero. With W 1280, a maximum of 1023 and a position of 512, x
    // is 512 * 1279 / 1023 = 640. The product is formed in long long so that it cannot overflow an
    // int.
    if (g_iAxisMinX < g_iAxisMaxX && g_iAxisMinY < g_iAxisMaxY && g_iAxisMaxX > 0 && g_iAxisMaxY > 0) {
        x = static_cast<int>(static_cast<long long>(clamp(g_iPointerX, 0, g_iAxisMaxX)) * (W - 1) / g_iAxisMaxX);
        y = static_cast<int>(static_cast<long long>(clamp(g_iPointerY, 0, g_iAxisMaxY)) * (H - 1) / g_iAxisMaxY);
    } else {
        x = clamp(g_iPointerX, 0, W - 1);
        y = clamp(g_iPointerY, 0, H - 1);
    }
    color(0x70, 0x80, 0xE0);
    g_pKeypadPrimary->DrawLine(g_pKeypadPrimary, x, 0, x, H - 1);
    g_pKeypadPrimary->DrawLine(g_pKeypadPrimary, 0, y, W - 1, y);
}

// Draws a frame with a crosshair for one pair of axes. Adding 0x8000 moves the signed 16-bit range
// to 0..65535, which is then scaled to the frame: with w 630, a = -32768 gives offset 0, a = 0
// gives 314 and a = 32767 gives 629.
void axis_view(int x, int y, int w, int h, int a, int b) {
    color(0x80, 0x80, 0x80);
    g_pKeypadPrimary->DrawRectangle(g_pKeypadPrimary, x, y, w, h);
    const int vx = x + static_cast<int>((a + 0x8000) / 65535.0 * (w - 1));
    const int hy = y + static_cast<int>((b + 0x8000) / 65535.0 * (h - 1));
    g_pKeypadPrimary->SetColor(g_pKeypadPrimary, 0, 0, 0xFF, 0xFF);
    g_pKeypadPrimary->DrawLine(g_pKeypadPrimary, vx, y, vx, y + h - 1);
    g_pKeypadPrimary->DrawLine(g_pKeypadPrimary, x, hy, x + w - 1, hy);
}

void show_joystick(const DFBInputEvent& ev) {
    const int W = g_iScreenWidth, H = g_iScreenHeight;
    blit_image(g_pJoystickImage);
    // The range test guards the eight-element array. Motion on other axes changes nothing, but the
    // panels are still redrawn below because show_event has cleared the screen.
    if (ev.type == DIET_AXISMOTION && ev.axis >= 0 && ev.axis < 8) {
        if (ev.flags & DIEF_AXISABS) g_aiJoystickAxes[ev.axis] = ev.axisabs;
        else if (ev.flags & DIEF_AXISREL) g_aiJoystickAxes[ev.axis] += ev.axisrel;
    } else if (ev.type != DIET_AXISMOTION) {
        char text[32];
        std::snprintf(text, sizeof text, "Button %d", ev.button);
        color(0xF0, 0xC0, 0x30);
        draw_text(g_pFontNormal, text, 40, H - 40, DSTF_LEFT);
    }
    const int w = W / 2 - 10, h = H / 2 - 10;
    // Axes 0 to 5 fill three quadrants in pairs; 6 and 7 are stored but not drawn. The bottom left
    // quadrant has no panel, and the button text goes there.
    axis_view(0, 0, w, h, g_aiJoystickAxes[0], g_aiJoystickAxes[1]);
    axis_view(W / 2, 0, w, h, g_aiJoystickAxes[2], g_aiJoystickAxes[3]);
    axis_view(W / 2, H / 2, w, h, g_aiJoystickAxes[4], g_aiJoystickAxes[5]);
}

// Fallback for devices that are neither mouse nor joystick, including an id missing from the
// device list, for which get_device_type returns DIDTF_NONE.
void show_any(const DFBInputEvent& ev) {
    char text[64];
    if (ev.type == DIET_AXISMOTION) {
        if (ev.flags & DIEF_AXISABS) std::snprintf(text, sizeof text, "Axis %d (abs): %d", ev.axis, ev.axisabs);
        else std::snprintf(text, sizeof text, "Axis %d (rel): %d", ev.axis, ev.axisrel);
    } else {
        std::snprintf(text, sizeof text, "Button %d %s", ev.button,
                      ev.type == DIET_BUTTONPRESS ? "pressed" : "released");
    }
    color(0xF0, 0xC0, 0x30);
    draw_text(g_pFontNormal, text, 40, g_iScreenHeight - 40, DSTF_LEFT);
}

// Builds one complete picture per event: the text list and the surface are cleared first, and the
// Flip at the end shows the result, so a half-drawn frame does not appear. Event types without a
// case get the device line only.
void show_event(const DFBInputEvent& ev) {
    g_vKeypadFrameTexts.clear();
    g_pKeypadPrimary->Clear(g_pKeypadPrimary, 0, 0, 0, 0);
    char head[128];
    std::snprintf(head, sizeof head, "%s (Device ID %d)", get_device_name(g_pKeypadDevices, ev.device_id),
                  static_cast<int>(ev.device_id));
    color(0x60, 0x60, 0x60);
    draw_text(g_pFontSmall, head, 100, 40, DSTF_TOPLEFT);
    switch (ev.type) {
        case DIET_KEYPRESS:
        case DIET_KEYRELEASE:
            show_key(ev);
            break;
        case DIET_BUTTONPRESS:
        case DIET_BUTTONRELEASE:
        case DIET_AXISMOTION: {
            const DFBInputDeviceTypeFlags type = get_device_type(g_pKeypadDevices, ev.device_id);
            // Mouse is tested first, so a device that reports both flags is shown as a mouse.
            if (type & DIDTF_MOUSE) show_mouse(ev);
            else if (type & DIDTF_JOYSTICK) show_joystick(ev);
            else show_any(ev);
            break;
        }
        default:
            break;
    }
    std::printf("Line:%d = key:%x, flags:%x, Type:%x, symbol:%x!!\n", __LINE__, static_cast<unsigned>(ev.key_code),
                static_cast<unsigned>(ev.flags), static_cast<unsigned>(ev.type), static_cast<unsigned>(ev.key_symbol));
    // Pushes the line out at once, since stdout may be fully buffered when it goes to a file or
    // pipe.
    std::fflush(stdout);
    g_pKeypadPrimary->Flip(g_pKeypadPrimary, nullptr, DSFLIP_NONE);
}

// Enumeration callback that puts a copy of each description at the head of the list. When memory
// runs out it stops the enumeration and keeps the devices found so far; events of the rest then
// show "<unknown>".
DFBEnumerationResult add_device(DFBInputDeviceID id, DFBInputDeviceDescription desc, void*) {
    auto* node = static_cast<QZ_KEYPAD_Device_t*>(std::calloc(1, sizeof(QZ_KEYPAD_Device_t)));
    if (!node) return DFENUM_CANCEL;
    node->device_id = id;
    node->desc = desc;
    node->next = g_pKeypadDevices;
    g_pKeypadDevices = node;
    return DFENUM_OK;
}

// Accepts a null pointer and leaves the pointer null, which lets release_all run after a partial
// set-up and again at the next start.
template <class T>
void release(T*& p) {
    if (p) p->Release(p);
    p = nullptr;
}

// Everything the run created, so that the next run starts afresh.
void release_all() {
    // Images, fonts, the primary surface and the event buffer go before the IDirectFB interface
    // that created them.
    release(g_pKeysImage);
    release(g_pMouseImage);
    release(g_pJoystickImage);
    release(g_pFontSmall);
    release(g_pFontNormal);
    release(g_pFontLarge);
    release(g_pKeypadPrimary);
    release(g_pKeypadEvents);
    release(g_pKeypadDfb);
    while (g_pKeypadDevices) {
        QZ_KEYPAD_Device_t* next = g_pKeypadDevices->next;
        std::free(g_pKeypadDevices);
        g_pKeypadDevices = next;
    }
}

// Decodes a picture into an ARGB surface, then blends that onto opaque black in the screen's own
// pixel format, so blit_image can copy it without blending. Returns nullptr on failure; otherwise
// the caller owns the surface. It needs g_pKeypadPrimary to exist already.
IDirectFBSurface* load_image(const std::string& file) {
    IDirectFBImageProvider* provider = nullptr;
    DFBResult err = g_pKeypadDfb->CreateImageProvider(g_pKeypadDfb, file.c_str(), &provider);
    if (err != DFB_OK) {
        std::fprintf(stderr, "Couldn't load image from file '%s': %s\n", file.c_str(), DirectFBErrorString(err));
        return nullptr;
    }
    DFBSurfaceDescription d{};
    provider->GetSurfaceDescription(provider, &d);
    // The flag makes CreateSurface take the pixel format from the description. The same
    // description, with the provider's size, serves again below with the screen's format.
    d.flags = static_cast<DFBSurfaceDescriptionFlags>(d.flags | DSDESC_PIXELFORMAT);
    d.pixelformat = DSPF_ARGB;
    IDirectFBSurface* argb = nullptr;
    IDirectFBSurface* image = nullptr;
    if (g_pKeypadDfb->CreateSurface(g_pKeypadDfb, &d, &argb) == DFB_OK) {
        provider->RenderTo(provider, argb, nullptr);
        g_pKeypadPrimary->GetPixelFormat(g_pKeypadPrimary, &d.pixelformat);
        if (g_pKeypadDfb->CreateSurface(g_pKeypadDfb, &d, &image) == DFB_OK) {
            image->Clear(image, 0, 0, 0, 0xFF);
            image->SetBlittingFlags(image, DSBLIT_BLEND_ALPHACHANNEL);
            image->Blit(image, argb, nullptr, 0, 0);
        } else {
            image = nullptr;
        }
        argb->Release(argb);
    }
    provider->Release(provider);
    return image;
}

}  // namespace

// A failed set-up step is reported with its call and DirectFB's reason; what was made is
// released and the command fails, the console goes on.
#define KEYPAD_CHECK(x)                                                     \
    do {                                                                    \
        DFBResult err_ = (x);                                               \
        if (err_ != DFB_OK) {                                               \
            std::fprintf(stderr, "%s <%d>:\n\t", KEYPAD_TAG, __LINE__);     \
            DirectFBError(#x, err_);                                        \
            release_all();                                                  \
            return 0;                                                       \
        }                                                                   \
    } while (0)

// Binary search, so the table must be in ascending order of u32Value and u32Count must not exceed
// its length.
const char* QZ_KEYPAD_LookupName(const QZ_KEYPAD_Name_t* pTable, QZ_U32 u32Count, QZ_U32 u32Value) {
    const QZ_KEYPAD_Name_t key{u32Value, nullptr};
    const void* hit = std::bsearch(&key, pTable, u32Count, sizeof *pTable, [](const void* a, const void* b) {
        const QZ_U32 x = static_cast<const QZ_KEYPAD_Name_t*>(a)->u32Value;
        const QZ_U32 y = static_cast<const QZ_KEYPAD_Name_t*>(b)->u32Value;
        return x < y ? -1 : x > y ? 1 : 0;
    });
    return hit ? static_cast<const QZ_KEYPAD_Name_t*>(hit)->pszName : nullptr;
}

// The returned name points into the list node, so it is valid only until release_all frees the
// list.
const char* get_device_name(const QZ_KEYPAD_Device_t* pList, DFBInputDeviceID id) {
    for (; pList; pList = pList->next)
        if (pList->device_id == id) return pList->desc.name;
    return "<unknown>";
}

DFBInputDeviceTypeFlags get_device_type(const QZ_KEYPAD_Device_t* pList, DFBInputDeviceID id) {
    for (; pList; pList = pList->next)
        if (pList->device_id == id) return pList->desc.type;
    return DIDTF_NONE;
}

QZ_U32 QZ_DEMO_KEYPADTest(void) {
    release_all();
    g_pKeypadDevices = nullptr;
    g_iAxisMinX = g_iAxisMaxX = g_iAxisMinY = g_iAxisMaxY = -1;
    std::memset(g_aiJoystickAxes, 0, sizeof g_aiJoystickAxes);
    g_eLastSymbol = kNoSymbol;
    g_iRepeat = 0;
    g_u32LastRelease = g_u32ReleaseBefore = 0;
    // Resetting the first entry of each table is enough, because the place_from_ functions test
    // only that one. Without it a new run would keep positions measured with an earlier font and
    // screen width.
    for (auto* t : {&g_astModifiers[0], &g_astLocks[0], &g_astMouseButtons[0]}) t->x = -1;
    g_vKeypadFrameTexts.clear();

    KEYPAD_CHECK(DirectFBInit(nullptr, nullptr));
    // Options take effect only between DirectFBInit and DirectFBCreate, so these three calls must
    // keep their order.
    KEYPAD_CHECK(DirectFBSetOption("bg-none", nullptr));
    KEYPAD_CHECK(DirectFBCreate(&g_pKeypadDfb));
    g_pKeypadDfb->EnumInputDevices(g_pKeypadDfb, add_device, nullptr);
    KEYPAD_CHECK(g_pKeypadDfb->CreateInputEventBuffer(g_pKeypadDfb, DICAPS_ALL, DFB_FALSE, &g_pKeypadEvents));
    g_pKeypadDfb->SetCooperativeLevel(g_pKeypadDfb, DFSCL_FULLSCREEN);
    DFBSurfaceDescription sdsc{};
    sdsc.flags = DSDESC_CAPS;
    sdsc.caps = static_cast<DFBSurfaceCapabilities>(DSCAPS_PRIMARY | DSCAPS_FLIPPING);
    KEYPAD_CHECK(g_pKeypadDfb->CreateSurface(g_pKeypadDfb, &sdsc, &g_pKeypadPrimary));
    g_pKeypadPrimary->GetSize(g_pKeypadPrimary, &g_iScreenWidth, &g_iScreenHeight);
    const int W = g_iScreenWidth, H = g_iScreenHeight;
    g_iPointerX = W / 2;
    g_iPointerY = H / 2;

    // Font heights follow the screen width: 1280 pixels give 42, 64 and 128. A missing font fails
    // the run, unlike a missing image.
    const std::string fontfile = qz_sim_path("/applications/bin/keypad.ttf");
    DFBFontDescription fdsc{};
    fdsc.flags = DFDESC_HEIGHT;
    fdsc.height = W / 30;
    KEYPAD_CHECK(g_pKeypadDfb->CreateFont(g_pKeypadDfb, fontfile.c_str(), &fdsc, &g_pFontSmall));
    fdsc.height = W / 20;
    KEYPAD_CHECK(g_pKeypadDfb->CreateFont(g_pKeypadDfb, fontfile.c_str(), &fdsc, &g_pFontNormal));
    fdsc.height = W / 10;
    KEYPAD_CHECK(g_pKeypadDfb->CreateFont(g_pKeypadDfb, fontfile.c_str(), &fdsc, &g_pFontLarge));

    g_pKeypadPrimary->Clear(g_pKeypadPrimary, 0, 0, 0, 0);
    color(0x60, 0x60, 0x60);
    draw_text(g_pFontNormal, "KEYPAD TEST, Press keypad button!", W / 2, H / 2, DSTF_CENTER);
    g_pKeypadPrimary->Flip(g_pKeypadPrimary, nullptr, DSFLIP_NONE);

    // Images are optional: load_image leaves a null pointer on failure and blit_image then draws
    // nothing.
    g_pKeysImage = load_image(qz_sim_path("/applications/bin/gnu-keys.png"));
    g_pMouseImage = load_image(qz_sim_path("/applications/bin/gnome-mouse.png"));
    g_pJoystickImage = load_image(qz_sim_path("/applications/bin/joystick.png"));

    g_bKeypadWaiting = true;
    // The timeout is 1000 seconds and 0 milliseconds, and it covers only the wait for the first
    // event. Running into it still returns 1, after the message has stayed up for two seconds.
    if (g_pKeypadEvents->WaitForEventWithTimeout(g_pKeypadEvents, 1000, 0) == DFB_TIMEOUT) {
        g_bKeypadWaiting = false;
        g_pKeypadPrimary->Clear(g_pKeypadPrimary, 0, 0, 0, 0);
        g_vKeypadFrameTexts.clear();
        draw_text(g_pFontNormal, "Timed out!", W / 2, H / 2, DSTF_CENTER);
        g_pKeypadPrimary->Flip(g_pKeypadPrimary, nullptr, DSFLIP_NONE);
        g_pKeypadPrimary->Clear(g_pKeypadPrimary, 0, 0, 0, 0);
        sleep(2);
        std::printf("xxxxxxxxxxxxxxxxxx time out ===>\n");
        release_all();
        return 1;
    }

    // Counts returns from WaitForEvent, not events, as one wake-up may bring several. The timed
    // wait above is not included.
    int budget = 10;
    for (;;) {
        DFBEvent ev;
        // Empties the queue before the quit test, so that test sees the last two key releases of
        // the whole batch. Events of other classes are taken out and dropped.
        while (g_pKeypadEvents->GetEvent(g_pKeypadEvents, &ev) == DFB_OK)
            if (ev.clazz == DFEC_INPUT) show_event(ev.input);
        if (is_quit_symbol(g_u32LastRelease) && is_quit_symbol(g_u32ReleaseBefore)) break;
        g_pKeypadEvents->WaitForEvent(g_pKeypadEvents);
        if (--budget == 0) break;
    }
    g_bKeypadWaiting = false;
    release_all();
    return 1;
}
