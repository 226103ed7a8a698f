// Display model: displays 0 and 1 with two windows each; window state read back as set,
// events on the display callback thread, and a compositor of the windows' sources.
#include "qz_display.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "av_model.h"
#include "display_compose.h"
#include "qzsim/qzsim.h"
#include "video_model.h"

namespace {

using qzsim::Module;
using qzsim::display::SourcePicture;

// The handle table, the traces and the callback queue are all given this one id, so the three
// agree on whose objects they speak of.
constexpr Module kMod = Module::DISPLAY;

// One registration per object, copied out whole under the model's lock before an event is posted.
// flags is the mask of wanted events; when unregistering clears its last bit, fn goes back to
// null.
struct Callback {
    QZ_U32 flags = 0;
    QZ_DISPLAY_EventCallback fn = nullptr;
    // Passed back to the callback as its first argument. Opening sets it to the new handle, and a
    // later registration replaces it with the handle that registration came in through.
    QZ_HANDLE handle = QZ_INVALID_HANDLE;
};

// A rectangle as the caller gave it, not yet resolved. Each field can hold 0xFFFF by itself:
// resolve_output then reads x or y as 0, and w or h as what is left up to the far edge. A default
// Rect therefore spans the whole area, whatever its size turns out to be.
struct Rect {
    uint16_t x = 0xFFFF, y = 0xFFFF, w = 0xFFFF, h = 0xFFFF;  // the whole-area markers
};

// The common base of displays and windows. It has no virtual functions, so is_window is the sole
// record of what an object really is and must be set before the object enters the table, because
// the checked lookups cast by it. Objects are made with make_shared of their real type, which also
// destroys them as that type.
struct Object {
    bool is_window = false;
    uint32_t display = 0;
    uint32_t window = 0;  // windows only
    Callback cb;
    uint32_t pattern_mode = 0;
    bool pattern_on = false;
    // Picture quality kept on displays and windows alike (gamma and rules take either handle).
    uint32_t gamma_type = 0;
    // Red, green and blue tables. SetGAMMA fills the three together, so an empty first table means
    // that none was ever set, which is what GetGAMMA tests.
    std::vector<uint16_t> gamma[3];
    // Status by rule number; a rule that was not set has no entry and reads back as 0.
    std::map<uint32_t, uint32_t> pq_rules;
};

// Of these fields the compositor reads color, as the background, and timing, for the output size.
// The attributes and the pixel shift are stored to be read back.
struct Display : Object {
    QZ_DISPLAY_Color_t color{0, 0, 0};
    uint32_t timing = E_QZ_DISPLAY_TIMING_1920x1080_60;
    // Indexed directly by the attribute number, which SetAttr and GetAttr limit to 0 and 1.
    uint32_t attr[2] = {0, 0};
    int32_t shift_x = 0, shift_y = 0;
};

// Two kinds of state live here: what the window's pixels depend on, which view_of copies into a
// WinView, and settings kept for reading back or for reports. A new field that alters pixels has
// to go into WinView, view_of and signature together; otherwise the compose cache would go on
// returning a picture made with the old value.
struct Window : Object {
    QZ_HANDLE input = QZ_INVALID_HANDLE;
    bool enabled = false;
    // A mask, and any set bit fills the window with mute_color. Callers can thus mute for separate
    // reasons, and the picture comes back once the last bit is cleared.
    uint32_t mute = 0;
    QZ_DISPLAY_Color_t mute_color{0, 0, 0};
    // The update calls write the pending pair. The compositor and the rectangle getters read the
    // applied pair, which ApplyWindowRect fills from the pending one.
    Rect in_pending, out_pending, in_applied, out_applied;
    bool in_null = true, out_null = true;  // pending rectangle given as null
    uint32_t zorder = 0;
    // Stored as given, without a range check: the compositor takes 255 and above as opaque, 0 as
    // transparent, and blends in between.
    uint32_t alpha = 0xFF;
    bool frozen = false;
    // The counter and the image come from the same reading of the source at the freeze, and
    // fill_source puts both in place of the live ones.
    uint64_t frozen_frame = 0;
    qzmedia::PicturePtr frozen_image;
    bool p2p = false, panorama = false;
    uint8_t hdr = 0;
    uint32_t picture_mode = 0;
    QZ_DISPLAY_PictureModeParams_t picture{};
    QZ_DISPLAY_ColorTemperature_t colortemp{};
    uint32_t nr_enable = 0, nr_level = 0;
    uint32_t game = 0;
    uint32_t xvycc = 0, xvycc_format = 0;
    // Starts at 0 by 0, so the first ApplyWindowRect that gives a window any size reports a size
    // change.
    uint16_t last_w = 0, last_h = 0;  // applied output size last reported
    uint32_t film = 0;
    uint32_t mpeg_nr_enable = 0, mpeg_nr_level = 0;
    uint32_t demo_mode = 0;
    QZ_DISPLAY_DemoMode_t demo{};
    uint32_t color_range = 0, dc_type = 0;
    uint32_t dc_curve[QZ_DISPLAY_DC_CURVE_POINTS] = {};
    // Stays false for a null or empty rectangle; the luma reports then take in the whole picture
    // of the window.
    bool luma_range_set = false;
    QZ_DISPLAY_Rect_t luma_range{};
    uint32_t pixel_report_on = 0;
    QZ_DISPLAY_PixelReportWindow_t pixel_window{};
    // Indexed by eHsbType, below 3, then eColorType, below 16; the setter refuses anything beyond.
    uint8_t adv_color[3][16] = {};
    QZ_DISPLAY_ModeInfo_t mode_info{};
    uint32_t mode_enable = 0;
    QZ_DISPLAY_HdrMetadata_t hdr_meta{};
    uint32_t hdr_level = 0;
    uint8_t hdr_value = 0;
    std::vector<uint8_t> motion_luma;  // the picture of the previous motion reading
};

// Index in the handle table: displays 0-1, windows 2 + display * 2 + window.
uint32_t window_slot(uint32_t d, uint32_t w) { return 2 + d * 2 + w; }

// The model's one shared record. Its table has 6 slots, 2 displays and 2 windows for each, and mu
// guards the objects' fields and the source list. Sources are asked and events posted with mu
// free: source_of and post_event lock it themselves, and it is a plain std::mutex that a thread
// cannot take twice.
struct State : qzmodel::AvModel<Object> {
    State() : AvModel(kMod, 6) {}
    // Picture functions by the module that owns the input. VIDEO needs no entry, since source_of
    // asks the video model directly before it looks here.
    std::map<Module, qzsim::display::SourceFn> sources;
};

State& st() {
    static State* s = new State;  // immortal: callback threads may outlive main
    return *s;
}

// A macro so that __func__ names the API call that uses it. The result passes through, which lets
// a function end with return TRACE(...), and the traced work is often done right in the r
// argument.
#define TRACE(args, r) st().traced(__func__, args, r)
using qzmodel::hx;

std::shared_ptr<Object> lookup(QZ_HANDLE h, QZ_RESULT* err) { return st().lookup(h, err); }
// A window's handle can be perfectly good in the table and still be wrong here. It is refused as
// an invalid handle before the cast, since treating a Window as a Display would read another
// type's fields.
std::shared_ptr<Display> lookup_display(QZ_HANDLE h, QZ_RESULT* err) {
    auto o = lookup(h, err);
    if (!o) return nullptr;
    if (o->is_window) {
        *err = QZ_ERR_INVALID_HANDLE;
        return nullptr;
    }
    return std::static_pointer_cast<Display>(o);
}
// The counterpart of lookup_display. Callers start err at QZ_OK, and when the result is null they
// hand err on as their own result.
std::shared_ptr<Window> lookup_window(QZ_HANDLE h, QZ_RESULT* err) {
    auto o = lookup(h, err);
    if (!o) return nullptr;
    if (!o->is_window) {
        *err = QZ_ERR_INVALID_HANDLE;
        return nullptr;
    }
    return std::static_pointer_cast<Window>(o);
}

struct TimingSize {
    uint16_t w, h;
};
// The size follows from ranges of the timing number: 0 to 3 from the table, 4 and 5 are 1280 x
// 720, 6 to 25 are 1920 x 1080, and above that 3840 x 2160. Timing 20, for example, gives 1920 x
// 1080. A timing inserted into the middle of the enumeration would shift these limits.
TimingSize timing_size(uint32_t t) {
    if (t <= 3) {
        static const TimingSize sd[4] = {{720, 240}, {720, 480}, {720, 288}, {720, 576}};
        return sd[t];
    }
    if (t <= 5) return {1280, 720};
    if (t <= 25) return {1920, 1080};
    return {3840, 2160};
}

// Runs `fn` with the object's callback on the display callback thread, when registered for
// one of `flags`. `data` is copied so the event outlives the caller's frame.
template <size_t N>
void post_event(const std::shared_ptr<Object>& o, uint32_t slot, QZ_U32 flags, const uint8_t (&data)[N]) {
    // The registration is copied under the lock and used after its release, so a change to it
    // meanwhile cannot leave this event with one registration's function and another's handle.
    Callback cb;
    {
        std::lock_guard<std::mutex> g(st().mu);
        cb = o->cb;
    }
    // Nothing is posted without a function or when none of the event's bits is wanted, so callers
    // post without asking first.
    if (!cb.fn || !(cb.flags & flags)) return;
    struct Buf {
        uint8_t b[N];
    } buf;
    std::memcpy(buf.b, data, N);
    // Posted under the object's slot, the same number that closing and unregistering pass to
    // quiesce_callbacks. The lambda owns its copies of the registration and the bytes, and is
    // mutable so that the callback receives a writable pointer to that buffer.
    qzsim::post_callback(kMod, slot, [cb, flags, buf]() mutable { cb.fn(cb.handle, flags, buf.b); });
}

// Resolves a rectangle inside an area of ow x oh, which is the output for output rectangles and
// the source picture for input ones. The position is clamped first and the size then to what
// remains, so the result stays inside the area but may be empty. In 1920 x 1080, {1800, 0xFFFF,
// 400, 0xFFFF} becomes x 1800, y 0, width 120, height 1080. ow and oh must fit in 16 bits.
void resolve_output(const Rect& r, bool null_rect, uint32_t ow, uint32_t oh, QZ_DISPLAY_Rect_t* out) {
    uint32_t x = (null_rect || r.x == 0xFFFF) ? 0 : std::min<uint32_t>(r.x, ow);
    uint32_t y = (null_rect || r.y == 0xFFFF) ? 0 : std::min<uint32_t>(r.y, oh);
    uint32_t w = (null_rect || r.w == 0xFFFF) ? ow - x : std::min<uint32_t>(r.w, ow - x);
    uint32_t h = (null_rect || r.h == 0xFFFF) ? oh - y : std::min<uint32_t>(r.h, oh - y);
    *out = {static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(w), static_cast<uint16_t>(h)};
}

bool source_of(QZ_HANDLE input, SourcePicture* pic, uint64_t at_us = 0) {
    *pic = SourcePicture{};
    // The picture was cleared above, so every refusal from here on leaves the caller with an
    // invalid picture and no image from an earlier call.
    if (input == QZ_INVALID_HANDLE) return false;
    Module m;
    if (!qzsim::handle_module(input, &m)) return false;
    // The video model alone is told at_us; the registered functions are asked without a time.
    if (m == Module::VIDEO) return qzsim::video::source_picture(input, pic, at_us);
    // Copied out under the lock and called after it, so that a source can take its own locks, or
    // come back into this model, without meeting st().mu held by this thread.
    qzsim::display::SourceFn fn;
    {
        std::lock_guard<std::mutex> g(st().mu);
        auto it = st().sources.find(m);
        if (it != st().sources.end()) fn = it->second;
    }
    if (fn) return fn(input, pic);
    // Reached when no function is registered for the module, so registering one replaces the test
    // card.
    if (m == Module::EXTIN || m == Module::AFE) {  // a test card until the input model says more
        pic->valid = true;
        pic->width = 1920;
        pic->height = 1080;
        pic->frame_rate_x1000 = 60000;
        // The low 12 bits of the handle serve as the seed from which draw_bars derives the tint.
        pic->seed = input & 0xFFF;
        return true;
    }
    return false;
}

// Takes a window copied earlier, because source_of locks st().mu itself. A true result from
// source_of does not yet promise a picture, hence the further tests of valid and the size before
// it replaces the output size.
void resolve_input(const Window& w, QZ_DISPLAY_Rect_t* out, uint32_t ow, uint32_t oh) {
    SourcePicture pic;
    uint32_t sw = ow, sh = oh;  // without a picture the whole source reads as the output size
    if (source_of(w.input, &pic) && pic.valid && pic.width && pic.height) {
        sw = pic.width;
        sh = pic.height;
    }
    resolve_output(w.in_applied, w.in_null, sw, sh, out);
}

// The low 8 bits of a component count, so 0x1FF is taken as 0xFF, and the result is opaque.
uint32_t color_argb(const QZ_DISPLAY_Color_t& c) {
    return 0xFF000000u | ((c.u32Red & 0xFF) << 16) | ((c.u32Green & 0xFF) << 8) | (c.u32Blue & 0xFF);
}

// Mode 0 is a grey ramp from left to right, mode 1 a checkerboard, and every other mode the colour
// bars. At x 960 of 1920 the ramp gives 960 * 255 / 1920 = 127, grey 0x7F7F7F, and the bars give
// index 960 * 8 / 1920 = 4, magenta.
uint32_t pattern_pixel(uint32_t mode, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    // Colour bars by fractions of the width, so that the proportions do not depend on timing.
    static const uint32_t bars[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};
    if (mode == 0) return 0xFF000000u | ((x * 255 / std::max<uint32_t>(w, 1)) * 0x010101u);
    // Squares of 32 pixels, white where the square numbers across and down add up to an odd
    // number: pixel (40, 10) lies in squares 1 and 0 and is white.
    if (mode == 1) return 0xFF000000u | (((x / 32 + y / 32) & 1) ? 0xFFFFFF : 0);
    (void)h;
    // The mask keeps the index inside the table even for an x at or past the width.
    return 0xFF000000u | bars[(x * 8 / std::max<uint32_t>(w, 1)) & 7];
}

// (under * (255 - alpha) + over * alpha) / 255 per colour, rounded down; opaque. Two colours at
// a time, each in 16 bits of a 32-bit word; x / 255 is (x + 1 + (x >> 8)) >> 8 for every x a
// product can reach (at most 255 * 255).
inline uint32_t blend_mix(uint32_t under, uint32_t over, uint32_t alpha) {
    const uint32_t inv = 255 - alpha;
    // Red and blue share one word, 16 bits apart. The two weights add up to 255, so each sum is at
    // most 255 * 255 = 65025 and the blue half cannot carry into the red one.
    uint32_t rb = (under & 0x00FF00FFu) * inv + (over & 0x00FF00FFu) * alpha;
    uint32_t g = ((under >> 8) & 0xFFu) * inv + ((over >> 8) & 0xFFu) * alpha;
    // Divides both halves by 255 at once; the mask on the shifted copy keeps the low byte of red
    // out of the blue half. For white over black at alpha 128 a half holds 32640, and (32640 + 1 +
    // 127) >> 8 = 128, which is 32640 / 255 exactly.
    rb = ((rb + 0x00010001u + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    g = ((g + 1 + (g >> 8)) >> 8) & 0xFFu;
    return 0xFF000000u | rb | (g << 8);
}

// The two ends skip the arithmetic. At 255 and above the upper pixel is returned as it is, its top
// byte included; at 0 the lower one is returned made opaque.
uint32_t blend(uint32_t under, uint32_t over, uint32_t alpha) {
    if (alpha >= 255) return over;
    if (alpha == 0) return under | 0xFF000000u;
    return blend_mix(under, over, alpha);
}

// A row of `n` pixels of `over` blended with one alpha (1 to 254) onto `dst`.
void blend_row(uint32_t* dst, const uint32_t* over, size_t n, uint32_t alpha) {
    for (size_t x = 0; x < n; ++x) dst[x] = blend_mix(dst[x], over[x], alpha);
}

// What composing a window reads, taken under the model's lock (the Window record itself is
// large and holds what only its reports use).
struct WinView {
    QZ_HANDLE input = QZ_INVALID_HANDLE;
    uint32_t mute = 0;
    QZ_DISPLAY_Color_t mute_color{0, 0, 0};
    Rect in_applied, out_applied;
    bool in_null = true, out_null = true;
    uint32_t zorder = 0, alpha = 0xFF;
    bool frozen = false;
    uint64_t frozen_frame = 0;
    qzmedia::PicturePtr frozen_image;
    bool pattern_on = false;
    uint32_t pattern_mode = 0;
    SourcePicture pic;  // filled outside the lock
};

// Call it with st().mu held. The copied image reference keeps a frozen picture alive after the
// lock is released, even if the window is unfrozen or closed before it is drawn.
WinView view_of(const Window& w) {
    WinView v;
    v.input = w.input;
    v.mute = w.mute;
    v.mute_color = w.mute_color;
    v.in_applied = w.in_applied;
    v.out_applied = w.out_applied;
    v.in_null = w.in_null;
    v.out_null = w.out_null;
    v.zorder = w.zorder;
    v.alpha = w.alpha;
    v.frozen = w.frozen;
    v.frozen_frame = w.frozen_frame;
    v.frozen_image = w.frozen_image;
    v.pattern_on = w.pattern_on;
    v.pattern_mode = w.pattern_mode;
    return v;
}

// The source's picture as the window shows it (frozen: the picture held at the freeze).
void fill_source(WinView& v, uint64_t at_us) {
    // The source is asked for a frozen window too: its size, seed and validity stay the live ones,
    // and the counter and image are then replaced. An input that gives nothing leaves the picture
    // cleared, which draw_bars later shows as black.
    source_of(v.input, &v.pic, at_us);
    if (v.frozen) {
        v.pic.frame = v.frozen_frame;
        v.pic.image = v.frozen_image;
    }
}

// Everything a window's pixels depend on, for telling whether a display changed.
void signature(const WinView& v, std::vector<uint64_t>* sig) {
    const SourcePicture& p = v.pic;
    // Every window adds the same number of words in the same order, so the signatures of one
    // window and of two differ in length. The image counts by its address, which identifies it
    // only as long as the cache entry holds a reference to it.
    uint64_t f[] = {v.mute, color_argb(v.mute_color), v.in_applied.x, v.in_applied.y, v.in_applied.w, v.in_applied.h,
                    v.out_applied.x, v.out_applied.y, v.out_applied.w, v.out_applied.h, v.in_null, v.out_null,
                    v.zorder, v.alpha, v.pattern_on, v.pattern_mode, p.valid, p.width, p.height, p.bars, p.seed, p.frame,
                    reinterpret_cast<uintptr_t>(p.image.get())};
    sig->insert(sig->end(), std::begin(f), std::end(f));
}

// A source without a picture: colour bars tinted by the seed, with a band that moves with the
// picture counter, for a synthetic source; black for a decoder that has none yet.
void draw_bars(const SourcePicture& pic, const QZ_DISPLAY_Rect_t& irc, int64_t fx0, int64_t fw, int64_t fy0,
               int64_t fh, uint32_t vx0, uint32_t vy0, uint32_t rw, uint32_t rh, uint32_t* dst, size_t pitch) {
    // Also keeps a zero width away from the division by pic.width below.
    if (!pic.valid || !pic.bars || !pic.width || !pic.height) {
        for (uint32_t y = 0; y < rh; ++y) std::fill_n(dst + y * pitch, rw, 0xFF000000u);
        return;
    }
    static const uint32_t bars[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};
    // Mixes the seed by a wrapping 32-bit multiplication and takes the top byte, so neighbouring
    // seeds do not give neighbouring tints.
    const uint32_t tint = (pic.seed * 2654435761u) >> 24;
    std::vector<uint32_t> row(rw);
    // The bars are the same on every line, so one row is worked out here and each line below only
    // adds the band to it.
    for (uint32_t x = 0; x < rw; ++x) {
        // Maps a frame column through the window's full rectangle back to a source column. With a
        // frame rectangle 960 wide starting at 0 and an input 1920 wide, column 480 is source
        // column 960, and 960 * 8 / 1920 picks bar 4. fx0 can be negative, so the difference is
        // taken in 64 signed bits.
        uint64_t sx = irc.u16X + uint64_t(vx0 + x - fx0) * irc.u16Width / std::max<int64_t>(fw, 1);
        // The tint touches the six low bits of blue and nothing else, which leaves the bars
        // recognisable.
        row[x] = bars[(sx * 8 / pic.width) & 7] ^ (tint & 0x3F);
    }
    const uint32_t band = static_cast<uint32_t>(pic.frame % 16) * pic.height / 16;
    for (uint32_t y = 0; y < rh; ++y) {
        uint64_t sy = irc.u16Y + uint64_t(vy0 + y - fy0) * irc.u16Height / std::max<int64_t>(fh, 1);
        uint32_t x_or = (sy >= band && sy < band + pic.height / 16 + 1) ? 0x404040u : 0;
        uint32_t* d = dst + y * pitch;
        for (uint32_t x = 0; x < rw; ++x) d[x] = 0xFF000000u | (row[x] ^ x_or);
    }
}

// Where a scaled row of a window's picture is blended as it comes out of the scaler.
struct BlendInto {
    uint32_t* dst;
    size_t pitch;
    uint32_t alpha;
};
// The row function handed to scale_bgra by draw_content. y counts from the top of the part being
// drawn, so dst has to point at that part's first pixel and not at the start of the frame.
void blend_scaled_row(void* ctx, uint32_t y, const uint32_t* px, uint32_t n) {
    const auto* b = static_cast<const BlendInto*>(ctx);
    blend_row(b->dst + size_t(y) * b->pitch, px, n, b->alpha);
}

// Draws the window's content into rw x rh pixels at `dst` (`pitch` pixels a row): the part of
// its full frame rectangle [fx0, fx0 + fw) x [fy0, fy0 + fh) that starts at (vx0, vy0). With an
// `alpha` of 1 to 254 it is blended over what `dst` holds in the same pass where it can be (an
// enlarged picture); false when it cannot, with nothing drawn.
bool draw_content(const WinView& w, uint32_t ow, uint32_t oh, int64_t fx0, int64_t fw, int64_t fy0, int64_t fh,
                  uint32_t vx0, uint32_t vy0, uint32_t rw, uint32_t rh, uint32_t* dst, size_t pitch,
                  uint32_t alpha = 255) {
    // What is shown is decided in order: mute, then the test pattern, then the picture, then bars
    // or black. Mute therefore hides a pattern, and a pattern hides the source.
    const SourcePicture& pic = w.pic;
    const bool picture = !w.mute && !w.pattern_on && pic.valid && pic.width && pic.height && pic.image;
    // Blending in the same pass is offered for a real picture alone. The test stands before any
    // drawing, so that false leaves dst untouched and the caller can draw to a buffer and blend
    // from there.
    if (alpha < 255 && !picture) return false;
    if (w.mute) {
        uint32_t c = color_argb(w.mute_color);
        for (uint32_t y = 0; y < rh; ++y) std::fill_n(dst + y * pitch, rw, c);
        return true;
    }
    if (w.pattern_on) {
        for (uint32_t y = 0; y < rh; ++y)
            for (uint32_t x = 0; x < rw; ++x)
                dst[y * pitch + x] = pattern_pixel(w.pattern_mode, uint32_t(vx0 + x - fx0), uint32_t(vy0 + y - fy0),
                                                   uint32_t(fw), uint32_t(fh));
        return true;
    }
    QZ_DISPLAY_Rect_t irc;
    uint32_t sw = ow, sh = oh;  // without a picture the whole source reads as the output size
    if (pic.valid && pic.width && pic.height) {
        sw = pic.width;
        sh = pic.height;
    }
    // The input rectangle is resolved against the source's reported size, and not the decoded one;
    // the conversion to decoded pixels comes below.
    resolve_output(w.in_applied, w.in_null, sw, sh, &irc);
    if (pic.valid && pic.width && pic.height && pic.image && irc.u16Width && irc.u16Height) {
        // The visible part of the input rectangle, in the decoded picture's pixels (which may be
        // fewer than the size the decoder reports: cropping).
        const uint32_t iw = pic.image->width(), ih = pic.image->height();
        // Converts from reported to decoded pixels, rounding down: with 1920 reported and 960
        // decoded, column 200 becomes 100.
        auto to_img = [](uint64_t v, uint32_t img, uint32_t rep) { return static_cast<uint32_t>(v * img / rep); };
        // The visible edges in source pixels, kept multiplied by fw or fh so that the division,
        // and its rounding, comes once at the end. A window drawn 960 wide from an input 1920 wide
        // at 0, with its first 100 columns cut off, starts at 100 * 1920 / 960 = 200. fw and fh
        // are not zero here, as draw_window returns early on an empty rectangle.
        uint64_t sx0 = irc.u16X * uint64_t(fw) + uint64_t(vx0 - fx0) * irc.u16Width;
        uint64_t sx1 = irc.u16X * uint64_t(fw) + uint64_t(vx0 + rw - fx0) * irc.u16Width;
        uint64_t sy0 = irc.u16Y * uint64_t(fh) + uint64_t(vy0 - fy0) * irc.u16Height;
        uint64_t sy1 = irc.u16Y * uint64_t(fh) + uint64_t(vy0 + rh - fy0) * irc.u16Height;
        qzmedia::Rect src;
        // The start is rounded down and the end up, so source pixels that are partly visible are
        // included. The start is held inside the decoded image and the size is at least 1, so a
        // very strong enlargement still has a pixel to read.
        src.x = std::min(to_img(sx0 / fw, iw, pic.width), iw - 1);
        src.y = std::min(to_img(sy0 / fh, ih, pic.height), ih - 1);
        src.w = uint32_t(std::max<int64_t>(int64_t(to_img((sx1 + fw - 1) / fw, iw, pic.width)) - src.x, 1));
        src.h = uint32_t(std::max<int64_t>(int64_t(to_img((sy1 + fh - 1) / fh, ih, pic.height)) - src.y, 1));
        // Enlarged by the model's own scaler straight into the frame (or blended there row by
        // row); at its own size, made smaller (where libswscale's bilinear filter widens to take
        // in every source pixel), or in a layout the scaler does not take, by libswscale.
        if (rw >= src.w && rh >= src.h && (rw > src.w || rh > src.h)) {
            // The row function gets this by pointer, which is good for as long as scale_bgra runs,
            // and with a blend no destination is passed to the scaler at all.
            BlendInto b{dst, pitch, alpha};
            if (alpha < 255 ? qzmedia::scale_bgra(*pic.image, src, rw, rh, nullptr, 0, blend_scaled_row, &b)
                            : qzmedia::scale_bgra(*pic.image, src, rw, rh, dst, pitch))
                return true;
        }
        // The promise that nothing was drawn rests on scale_bgra refusing before it hands out its
        // first row.
        if (alpha < 255) return false;
        // The pitch here counts pixels, while convert takes bytes, hence the factor of 4.
        if (qzmedia::convert(*pic.image, src, qzmedia::Format::BGRA, rw, rh, reinterpret_cast<uint8_t*>(dst),
                             pitch * 4))
            return true;
    }
    if (alpha < 255) return false;
    // Reached by a source without an image, by an empty input rectangle, and by a picture that
    // neither scaler took.
    SourcePicture none = pic;
    if (pic.image) none.bars = false;  // a picture that cannot be shown shows black
    draw_bars(none, irc, fx0, fw, fy0, fh, vx0, vy0, rw, rh, dst, pitch);
    return true;
}

// Draws window `w` of a display with output ow x oh into a frame of fw x fh that shows the
// output's part `area`; `whole_frame`: the window's picture fills the frame instead.
void draw_window(const WinView& w, uint32_t ow, uint32_t oh, const qzmedia::Rect& area, uint32_t fw, uint32_t fh,
                 std::vector<uint32_t>& px, bool whole_frame) {
    QZ_DISPLAY_Rect_t orc;
    resolve_output(w.out_applied, w.out_null, ow, oh, &orc);
    // With whole_frame the edges stay those of the frame, and the window's place on the output is
    // ignored.
    int64_t x0 = 0, y0 = 0, x1 = fw, y1 = fh;
    if (!whole_frame) {
        const int64_t aw = std::max<uint32_t>(area.w, 1), ah = std::max<uint32_t>(area.h, 1);
        // From output pixels to frame pixels. When the area at x 480, 960 wide, is shown in a
        // frame 1920 wide, a window from 0 to 1920 gets x0 = (0 - 480) * 1920 / 960 = -960 and x1
        // = 2880: it reaches past both sides, which is why the edges are signed and 64 bits wide.
        x0 = (int64_t(orc.u16X) - area.x) * fw / aw;
        x1 = (int64_t(orc.u16X) + orc.u16Width - area.x) * fw / aw;
        y0 = (int64_t(orc.u16Y) - area.y) * fh / ah;
        y1 = (int64_t(orc.u16Y) + orc.u16Height - area.y) * fh / ah;
    }
    // Only the visible part is drawn, but the unclipped edges go on to draw_content as well,
    // because the scale has to be that of the whole window and not of the part that shows.
    const uint32_t vx0 = uint32_t(std::clamp<int64_t>(x0, 0, fw)), vx1 = uint32_t(std::clamp<int64_t>(x1, 0, fw));
    const uint32_t vy0 = uint32_t(std::clamp<int64_t>(y0, 0, fh)), vy1 = uint32_t(std::clamp<int64_t>(y1, 0, fh));
    // Also keeps a zero width or height from draw_content, which divides by both.
    if (vx1 <= vx0 || vy1 <= vy0) return;
    const uint32_t rw = vx1 - vx0, rh = vy1 - vy0;
    uint32_t* at = px.data() + size_t(vy0) * fw + vx0;
    // A window composed by itself ignores its alpha: there is nothing under it to show through.
    if (whole_frame || w.alpha >= 255) {
        draw_content(w, ow, oh, x0, x1 - x0, y0, y1 - y0, vx0, vy0, rw, rh, at, fw);
        return;
    }
    // Blended only where the window is not opaque; a transparent one leaves what is under it
    // (made opaque).
    if (w.alpha == 0) {
        for (uint32_t y = 0; y < rh; ++y)
            for (uint32_t* d = at + size_t(y) * fw, *e = d + rw; d < e; ++d) *d |= 0xFF000000u;
        return;
    }
    // First try to blend while scaling. On false the frame is as it was, so the content is drawn
    // opaque into a buffer of its own, with a pitch of rw, and blended from there row by row.
    if (draw_content(w, ow, oh, x0, x1 - x0, y0, y1 - y0, vx0, vy0, rw, rh, at, fw, w.alpha)) return;
    thread_local std::vector<uint32_t> tmp;  // kept: a window's size stays from frame to frame
    // Old pixels may remain after the resize; that does no harm, because draw_content at full
    // alpha writes the whole rw x rh part. The buffer is per thread because drawing runs without a
    // lock.
    tmp.resize(size_t(rw) * rh);
    draw_content(w, ow, oh, x0, x1 - x0, y0, y1 - y0, vx0, vy0, rw, rh, tmp.data(), rw);
    for (uint32_t y = 0; y < rh; ++y) blend_row(at + size_t(y) * fw, tmp.data() + size_t(y) * rw, rw, w.alpha);
}

// Whether window `w` covers the whole of a frame of fw x fh that shows the output's part `area`
// with opaque pixels: what lies under it cannot be seen.
bool covers_frame(const WinView& w, uint32_t ow, uint32_t oh, const qzmedia::Rect& area, uint32_t fw, uint32_t fh) {
    // The window's alpha alone decides whether it counts as opaque.
    if (w.alpha < 255) return false;
    QZ_DISPLAY_Rect_t orc;
    resolve_output(w.out_applied, w.out_null, ow, oh, &orc);
    const int64_t aw = std::max<uint32_t>(area.w, 1), ah = std::max<uint32_t>(area.h, 1);
    // The same divisions as in draw_window, rounding included, and they have to stay the same.
    // When this returns true compose_area does not clear the frame, so an edge on which the two
    // disagreed would show pixels left from before.
    return (int64_t(orc.u16X) - area.x) * fw / aw <= 0 && (int64_t(orc.u16Y) - area.y) * fh / ah <= 0 &&
           (int64_t(orc.u16X) + orc.u16Width - area.x) * fw / aw >= fw &&
           (int64_t(orc.u16Y) + orc.u16Height - area.y) * fh / ah >= fh;
}

// Runs `body` on the window or display of `h` under the model's lock and traces the call.
template <class Obj>
QZ_RESULT object_call(QZ_HANDLE h, const char* fn, const std::string& args, const std::function<QZ_RESULT(Obj&)>& body) {
    // When the lookup fails r holds its reason, the body is not run, and the trace still records
    // the refused call.
    QZ_RESULT r = QZ_OK;
    std::shared_ptr<Obj> o;
    if constexpr (std::is_same_v<Obj, Window>) o = lookup_window(h, &r);
    else o = lookup_display(h, &r);
    if (o) {
        // The body runs with the lock held, so it must not call source_of or post_event, which
        // would lock it again.
        std::lock_guard<std::mutex> g(st().mu);
        r = body(*o);
    }
    qzsim::trace(kMod, fn, args, r);
    return r;
}
// The body is a braced block passed through __VA_ARGS__, so commas inside it do not break the
// macro. In it w is the window, or d the display, and every path returns a result. The trace text
// is built before the handle is looked up, so it has to cope with null pointers by itself.
#define WIN(h, args, ...) object_call<Window>(h, __func__, args, [&](Window & w) -> QZ_RESULT __VA_ARGS__)
#define DISP(h, args, ...) object_call<Display>(h, __func__, args, [&](Display & d) -> QZ_RESULT __VA_ARGS__)

// The calls that only store one field or read one back, on a window or a display.
// Stores `v`.
template <class Obj, class T, class V>
QZ_RESULT put_field(QZ_HANDLE h, const char* fn, const std::string& args, T Obj::*field, V v) {
    // No range is checked here; the value is stored as it converts to the field's type.
    return object_call<Obj>(h, fn, args, [&](Obj& o) -> QZ_RESULT {
        o.*field = v;
        return QZ_OK;
    });
}
// Stores `*in`; a null `in` is refused.
template <class Obj, class T>
QZ_RESULT copy_field_in(QZ_HANDLE h, const char* fn, T Obj::*field, const T* in) {
    return object_call<Obj>(h, fn, hx(h), [&](Obj& o) -> QZ_RESULT {
        // Tested after the handle, so a call with a bad handle and a null pointer reports the
        // handle.
        if (!in) return QZ_ERR_INVALID_PARAMETER;
        o.*field = *in;
        return QZ_OK;
    });
}
// Reads the field into `*out`; a null `out` is refused.
template <class Obj, class T, class O>
QZ_RESULT copy_field_out(QZ_HANDLE h, const char* fn, T Obj::*field, O* out) {
    return object_call<Obj>(h, fn, hx(h), [&](Obj& o) -> QZ_RESULT {
        if (!out) return QZ_ERR_INVALID_PARAMETER;
        *out = o.*field;
        return QZ_OK;
    });
}
// The same over two fields set or read together.
template <class Obj, class T1, class V1, class T2, class V2>
QZ_RESULT put_fields(QZ_HANDLE h, const char* fn, const std::string& args, T1 Obj::*f1, V1 v1, T2 Obj::*f2, V2 v2) {
    return object_call<Obj>(h, fn, args, [&](Obj& o) -> QZ_RESULT {
        // Both go in under one hold of the lock, so a reader under the same lock cannot see one
        // new and one old value.
        o.*f1 = v1;
        o.*f2 = v2;
        return QZ_OK;
    });
}
template <class Obj, class T1, class O1, class T2, class O2>
QZ_RESULT copy_fields_out(QZ_HANDLE h, const char* fn, T1 Obj::*f1, O1* out1, T2 Obj::*f2, O2* out2) {
    return object_call<Obj>(h, fn, hx(h), [&](Obj& o) -> QZ_RESULT {
        // Both pointers are tested before either is written, so a refused call leaves the caller's
        // variables alone.
        if (!out1 || !out2) return QZ_ERR_INVALID_PARAMETER;
        *out1 = static_cast<O1>(o.*f1);
        *out2 = static_cast<O2>(o.*f2);
        return QZ_OK;
    });
}

// Handed to set_debug by SetDebug; the flag it receives makes no difference. It prints one line
// for each open slot.
void dump(bool) {
    for (uint32_t i = 0; i < 6; ++i) {
        if (!st().table.is_open(i)) continue;
        auto o = st().table.at(i);
        // The slot can be emptied between the two questions to the table, so the object is tested
        // again.
        if (!o) continue;
        std::lock_guard<std::mutex> g(st().mu);
        if (!o->is_window) {
            auto& d = static_cast<Display&>(*o);
            printf("[DISPLAY] display %u timing %u refs %d\n", d.display, d.timing, st().table.refs(i));
        } else {
            auto& w = static_cast<Window&>(*o);
            printf("[DISPLAY] window %u/%u input 0x%x enabled %d mute 0x%x zorder %u refs %d\n", w.display, w.window,
                   w.input, w.enabled, w.mute, w.zorder, st().table.refs(i));
        }
    }
}

}  // namespace

namespace qzsim::display {

namespace {
// The layer functions have a lock of their own, held just long enough to copy or replace one and
// not while one runs.
std::mutex& layer_mu() {
    static auto* m = new std::mutex;
    return *m;
}
// Call it with layer_mu held. The mask keeps the index inside the array; register_layer turns away
// anything above 1 before it gets here.
qzsim::display::LayerFn& layer_fn(uint32_t index) {
    static auto* fns = new qzsim::display::LayerFn[2];
    return fns[index & 1];
}
// The layer over a composed frame that shows the output's part `area` (the layer covers the
// whole output); blended where its pixels are not transparent. False when there is none.
bool draw_layer(uint32_t index, uint32_t ow, uint32_t oh, const qzmedia::Rect& area, uint32_t width, uint32_t height,
                std::vector<uint32_t>& px) {
    qzsim::display::LayerFn fn;
    {
        std::lock_guard<std::mutex> g(layer_mu());
        fn = layer_fn(index);
    }
    qzsim::display::Layer l;
    // The layer is used when it is present, has a level of at least 1 and a size, and carries as
    // many pixels as that size claims; the last test keeps the indexing below inside argb.
    if (!fn || !fn(&l) || l.level < 1 || !l.width || !l.height || l.argb.size() < size_t(l.width) * l.height) return false;
    // The layer column for each frame column, worked out once for all rows by taking the nearest
    // pixel to the left. For a layer 1280 wide on an output of 1920 shown whole in a frame 960
    // wide, column 480 is output column 960 and layer column 960 * 1280 / 1920 = 640.
    std::vector<uint32_t> lx(width);
    for (uint32_t x = 0; x < width; ++x)
        lx[x] = std::min<uint32_t>(l.width - 1, uint32_t((area.x + uint64_t(x) * area.w / width) * l.width / ow));
    for (uint32_t y = 0; y < height; ++y) {
        uint32_t ly = std::min<uint32_t>(l.height - 1, uint32_t((area.y + uint64_t(y) * area.h / height) * l.height / oh));
        const uint32_t* src = l.argb.data() + size_t(ly) * l.width;
        uint32_t* dst = px.data() + size_t(y) * width;
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t c = src[lx[x]];
            // The top byte of a layer pixel is its own alpha, and at 0 the frame's pixel is left
            // as it is.
            if (c >> 24) dst[x] = blend(dst[x], c, c >> 24);
        }
    }
    return true;
}

// The last pictures composed of each display, by what they depend on: a display whose windows
// and sources have not changed is not composed again. A composition's pixels are kept only when
// it is asked for a second time: a display that changes every frame (a playing video) is not
// copied for nothing.
struct Composed {
    // Compared word for word, so a match means the same frame size, area, display settings and
    // window contents.
    std::vector<uint64_t> sig;
    std::vector<uint32_t> px;  // empty until the same composition came again
    // The pictures the signature names by address: held, so that no other picture can come to
    // live at one of those addresses while the entry stands.
    std::vector<qzmedia::PicturePtr> held;
};
// One list per display: a hit is brought to the front, a new entry is inserted there, and a full
// list drops its last. It has its own lock, so copying a large frame out of the cache does not
// hold up calls on the model.
struct ComposeCache {
    std::mutex mu;
    std::vector<Composed> entries[2];
};
ComposeCache& compose_cache() {
    static auto* c = new ComposeCache;
    return *c;
}
constexpr size_t kComposedKept = 3;

}  // namespace

// Replaces the display's former layer; an empty function removes it, after which the display's
// pictures are cached again. An index above 1 is ignored.
void register_layer(uint32_t index, LayerFn fn) {
    if (index >= 2) return;
    std::lock_guard<std::mutex> g(layer_mu());
    layer_fn(index) = std::move(fn);
}

// Posts a size change to each open window whose input same_source accepts, whether or not the
// window is enabled. The input is read under the lock and same_source is called after it, so that
// it is free to take other locks.
void source_resized(const std::function<bool(QZ_HANDLE input)>& same_source, uint32_t width, uint32_t height) {
    for (uint32_t i = 0; i < 6; ++i) {
        if (!st().table.is_open(i)) continue;
        auto o = st().table.at(i);
        if (!o || !o->is_window) continue;
        std::shared_ptr<Window> w = std::static_pointer_cast<Window>(o);
        QZ_HANDLE input;
        {
            std::lock_guard<std::mutex> g(st().mu);
            input = w->input;
        }
        if (input == QZ_INVALID_HANDLE || !same_source(input)) continue;
        // Window number in byte 2, display in byte 3, then width and height, low byte first: 1920
        // is 0x0780 and goes out as 0x80, 0x07. ApplyWindowRect sends the same layout.
        uint8_t data[8] = {0, 0, static_cast<uint8_t>(w->window), static_cast<uint8_t>(w->display),
                           static_cast<uint8_t>(width & 0xFF), static_cast<uint8_t>(width >> 8),
                           static_cast<uint8_t>(height & 0xFF), static_cast<uint8_t>(height >> 8)};
        post_event(w, window_slot(w->display, w->window), QZ_DISPLAY_WINDOW_EVENT_SIZE_CHANGE, data);
    }
}


// A later registration for the same module replaces the earlier one.
void register_source(Module m, SourceFn fn) {
    std::lock_guard<std::mutex> g(st().mu);
    st().sources[m] = std::move(fn);
}

// Takes a display's or a window's handle, since a window carries the number of its display.
bool display_index_of(QZ_HANDLE handle, uint32_t* index) {
    QZ_RESULT r;
    auto o = lookup(handle, &r);
    if (!o) return false;
    *index = o->display;
    return true;
}

// True says that the window exists, not that it is connected: the input may still be
// QZ_INVALID_HANDLE.
bool window_input(QZ_HANDLE window, QZ_HANDLE* input) {
    QZ_RESULT r;
    auto w = lookup_window(window, &r);
    if (!w) return false;
    std::lock_guard<std::mutex> g(st().mu);
    *input = w->input;
    return true;
}

// On false the outputs are not written. compose_window and window_picture rely on that: they
// preset 1920 x 1080 and ignore the result.
bool output_size(uint32_t index, uint32_t* width, uint32_t* height) {
    if (index >= 2 || !st().lc.inited()) return false;
    auto o = st().table.at(index);
    if (!o) return false;
    std::lock_guard<std::mutex> g(st().mu);
    TimingSize s = timing_size(static_cast<Display&>(*o).timing);
    *width = s.w;
    *height = s.h;
    return true;
}

// Besides the pixels this gives up the decoded pictures that the entries hold.
void forget_composed() {
    ComposeCache& cache = compose_cache();
    std::lock_guard<std::mutex> g(cache.mu);
    for (auto& list : cache.entries) list.clear();
}

// Composes in steps: copy the state under st().mu, ask the sources without it, look the signature
// up in the cache, draw, and record the result. The model, layer and cache locks are taken one
// after another here and not inside each other, so no order between them has to be kept.
bool compose_area(uint32_t index, const qzmedia::Rect& want, uint32_t width, uint32_t height,
                  std::vector<uint32_t>* argb, uint64_t at_us) {
    // The limit of 8192 a side bounds the frame at 8192 * 8192 pixels of 4 bytes, 256 MiB.
    if (index >= 2 || !width || !height || width > 8192 || height > 8192 || !st().lc.inited()) return false;
    auto o = st().table.at(index);
    if (!o) return false;
    // These references keep the windows alive for this call even if their handles are closed
    // meanwhile.
    std::vector<std::shared_ptr<Window>> wins;
    for (uint32_t w = 0; w < 2; ++w)
        if (auto wo = st().table.at(window_slot(index, w))) wins.push_back(std::static_pointer_cast<Window>(wo));
    QZ_DISPLAY_Color_t color;
    uint32_t timing, pattern_mode;
    bool pattern_on;
    std::vector<WinView> views;
    {
        std::lock_guard<std::mutex> g(st().mu);
        const Display& disp = static_cast<Display&>(*o);
        color = disp.color;
        timing = disp.timing;
        pattern_on = disp.pattern_on;
        pattern_mode = disp.pattern_mode;
        for (auto& w : wins)
            if (w->enabled) views.push_back(view_of(*w));
    }
    for (WinView& v : views) fill_source(v, at_us);  // asks the sources: no model lock held
    // Lowest z-order first, so that later drawing lands on top. The sort is stable, so at equal
    // order window 1 lies over window 0.
    std::stable_sort(views.begin(), views.end(), [](const WinView& a, const WinView& b) { return a.zorder < b.zorder; });
    TimingSize s = timing_size(timing);
    qzmedia::Rect area = want;
    // An empty request means the whole output.
    if (!area.w || !area.h) area = qzmedia::Rect{0, 0, s.w, s.h};
    // The position is held to the last column and row before the size is cut, which leaves at
    // least one pixel. On 1920 x 1080 a request at x 1900, 100 wide, becomes 20 wide.
    area.x = std::min<uint32_t>(area.x, s.w - 1u);
    area.y = std::min<uint32_t>(area.y, s.h - 1u);
    area.w = std::min<uint32_t>(area.w, s.w - area.x);
    area.h = std::min<uint32_t>(area.h, s.h - area.y);

    std::vector<uint64_t> sig = {width, height, area.x, area.y, area.w, area.h, timing, color_argb(color), pattern_on,
                                 pattern_mode};
    // A display pattern hides the windows, so they are left out and the pattern's picture stays
    // cached while they change.
    if (!pattern_on)
        for (const WinView& v : views) signature(v, &sig);
    bool layer;
    {
        std::lock_guard<std::mutex> g(layer_mu());
        layer = static_cast<bool>(layer_fn(index));
    }
    ComposeCache& cache = compose_cache();
    bool seen = false;  // composed before, its pixels not kept
    if (!layer) {  // a layer's pixels change unseen: a display under one is composed every time
        std::lock_guard<std::mutex> g(cache.mu);
        auto& list = cache.entries[index];
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].sig == sig) {
                // Brought to the front even when it has no pixels yet, because the store at the
                // end looks at the first entry alone.
                if (i) std::swap(list[0], list[i]);
                if (list[0].px.empty()) {
                    seen = true;
                    break;
                }
                *argb = list[0].px;
                return true;
            }
    }
    const size_t n = static_cast<size_t>(width) * height;
    if (pattern_on) {
        // The display's pattern replaces the windows and the layer, and it spans the requested
        // frame, not the output area.
        argb->resize(n);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                (*argb)[static_cast<size_t>(y) * width + x] = pattern_pixel(pattern_mode, x, y, width, height);
    } else {
        // Only what can be seen is drawn: nothing under the topmost window that covers the
        // whole frame opaquely, and no background colour then.
        size_t first = 0;
        // Searched from the top window down. first is that window's index plus 1, so that 0 can
        // mean none: of two windows, an upper one that covers the frame gives 2, and drawing
        // starts at index 1.
        for (size_t i = views.size(); i-- > 0;)
            if (covers_frame(views[i], s.w, s.h, area, width, height)) {
                first = i + 1;
                break;
            }
        // Without the fill, what the caller's vector held before stays until the covering window
        // overwrites it.
        if (first) argb->resize(n);
        else argb->assign(n, color_argb(color));
        for (size_t i = first ? first - 1 : 0; i < views.size(); ++i)
            draw_window(views[i], s.w, s.h, area, width, height, *argb, false);
        // draw_layer stands first so that it runs in every case. The result also stays true when a
        // layer was registered but drew nothing, or appeared during the composition, and such a
        // frame is not cached.
        layer = draw_layer(index, s.w, s.h, area, width, height, *argb) || layer;
    }
    if (!layer) {
        std::lock_guard<std::mutex> g(cache.mu);
        auto& list = cache.entries[index];
        // The lock was given up while drawing and another call may have reordered the list, so the
        // entry is compared again. The first composition leaves just its signature, the second
        // adds the pixels here, and the third is answered from them.
        if (seen && !list.empty() && list[0].sig == sig) {
            list[0].px = *argb;
        } else {
            if (list.size() >= kComposedKept) list.pop_back();
            std::vector<qzmedia::PicturePtr> held;
            // After fill_source this is the frozen image for a frozen window, so the address held
            // is the one that the signature names.
            for (const WinView& v : views)
                if (v.pic.image) held.push_back(v.pic.image);
            list.insert(list.begin(), Composed{std::move(sig), {}, std::move(held)});
        }
    }
    return true;
}

bool compose(uint32_t index, uint32_t width, uint32_t height, std::vector<uint32_t>* argb) {
    return compose_area(index, qzmedia::Rect{}, width, height, argb);
}

// Shows one window stretched over the whole frame, whether or not it is enabled, without the
// display's colour, pattern or layer and without the cache. Its place and order on the output play
// no part.
bool compose_window(QZ_HANDLE window, uint32_t width, uint32_t height, std::vector<uint32_t>* argb, uint64_t at_us) {
    QZ_RESULT r;
    auto w = lookup_window(window, &r);
    if (!w || !width || !height || width > 8192 || height > 8192) return false;
    WinView v;
    uint32_t display;
    {
        std::lock_guard<std::mutex> g(st().mu);
        v = view_of(*w);
        display = w->display;
    }
    fill_source(v, at_us);
    // Kept when the window's display is not open; output_size then leaves both alone.
    uint32_t ow = 1920, oh = 1080;
    output_size(display, &ow, &oh);
    argb->assign(static_cast<size_t>(width) * height, 0xFF000000u);
    draw_window(v, ow, oh, qzmedia::Rect{0, 0, ow, oh}, width, height, *argb, true);
    return true;
}

}  // namespace qzsim::display

extern "C" {

QZ_RESULT QZ_DISPLAY_Init(const QZ_DISPLAY_InitParams_t* pstInit) {
    // The callers' records carry 2 in their first field; any value is taken.
    (void)pstInit;
    return TRACE("", st().lc.init());
}

QZ_RESULT QZ_DISPLAY_DeInit(void) {
    // The callbacks of all six slots are quiesced before the table lets go of its objects, and the
    // cached pictures go last.
    QZ_RESULT r = st().lc.deinit([] {
        for (uint32_t i = 0; i < 6; ++i) qzsim::quiesce_callbacks(kMod, i);
        st().table.clear();
        qzsim::display::forget_composed();
    });
    return TRACE("", r);
}

QZ_RESULT QZ_DISPLAY_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return TRACE(qzsim::fmt("%u, %u", eCmd, u32Value), qzsim::set_debug(st().lc, static_cast<int>(eCmd), u32Value, dump));
}

// Fixed answers, the same for both displays; the counts match the 2 + 2 * 2 slots the table is
// built with.
QZ_RESULT QZ_DISPLAY_GetCaps(QZ_U8 u8DispIndex, QZ_DISPLAY_Caps_t* pstCaps) {
    QZ_RESULT r = QZ_OK;
    if (!st().lc.inited()) r = QZ_ERR_NOT_INITED;
    else if (!pstCaps || u8DispIndex >= 2) r = QZ_ERR_INVALID_PARAMETER;
    else {
        pstCaps->u8SupportedDispCount = 2;
        pstCaps->u8SupportedWindowCountByDisp = 2;
        pstCaps->bIsSupport4K2K60POutput = 1;
    }
    return TRACE(qzsim::fmt("%u", u8DispIndex), r);
}

QZ_RESULT QZ_DISPLAY_Open(QZ_U8 u8DispIndex, QZ_HANDLE* phDisp) {
    QZ_RESULT r;
    if (!st().lc.inited()) r = QZ_ERR_NOT_INITED;
    else if (!phDisp || u8DispIndex >= 2) r = QZ_ERR_INVALID_PARAMETER;
    else {
        auto d = std::make_shared<Display>();
        d->display = u8DispIndex;
        d->timing = qzsim::board_value<uint32_t>("/display/output_timing");  // the power-on timing
        r = st().table.open(u8DispIndex, d, phDisp);
        if (r == QZ_OK) {
            // The handle exists only once the table has made it, so the callback's copy is filled
            // in afterwards.
            std::lock_guard<std::mutex> g(st().mu);
            d->cb.handle = *phDisp;
        }
    }
    return TRACE(qzsim::fmt("%u", u8DispIndex), r);
}

QZ_RESULT QZ_DISPLAY_GetDisplayHandle(QZ_U8 u8DispIndex, QZ_HANDLE* phDisp) {
    QZ_RESULT r;
    if (!st().lc.inited()) r = QZ_ERR_NOT_INITED;
    else if (!phDisp || u8DispIndex >= 2) r = QZ_ERR_INVALID_PARAMETER;
    else r = st().table.get(u8DispIndex, phDisp);
    return TRACE(qzsim::fmt("%u", u8DispIndex), r);
}

// Serves both close calls; window says which kind the handle must be. The slot number is worked
// out before the close, and the callbacks are quiesced when the table hands an object back through
// last.
static QZ_RESULT close_handle(QZ_HANDLE h, bool window) {
    QZ_RESULT r = QZ_OK;
    auto o = window ? std::shared_ptr<Object>(lookup_window(h, &r)) : std::shared_ptr<Object>(lookup_display(h, &r));
    if (!o) return r;
    uint32_t idx = o->is_window ? window_slot(o->display, o->window) : o->display;
    std::shared_ptr<Object> last;
    r = st().table.close(h, &last);
    if (r == QZ_OK && last) qzsim::quiesce_callbacks(kMod, idx);
    return r;
}

QZ_RESULT QZ_DISPLAY_Close(QZ_HANDLE hDisp) { return TRACE(hx(hDisp), close_handle(hDisp, false)); }

// u8WinIndex counts within the display of hDisp. The window keeps that display's number and not a
// reference to it, so it can stay open after the display is closed.
QZ_RESULT QZ_DISPLAY_OpenWindowHandle(QZ_U8 u8WinIndex, QZ_HANDLE hDisp, QZ_HANDLE* phWin) {
    QZ_RESULT r = QZ_OK;
    auto d = lookup_display(hDisp, &r);
    if (d) {
        if (!phWin || u8WinIndex >= 2) r = QZ_ERR_INVALID_PARAMETER;
        else {
            auto w = std::make_shared<Window>();
            // Set before the object enters the table, since from then on a lookup may ask for it.
            w->is_window = true;
            w->display = d->display;
            w->window = u8WinIndex;
            r = st().table.open(window_slot(d->display, u8WinIndex), w, phWin);
            if (r == QZ_OK) {
                std::lock_guard<std::mutex> g(st().mu);
                w->cb.handle = *phWin;
            }
        }
    }
    return TRACE(qzsim::fmt("%u, %s", u8WinIndex, hx(hDisp).c_str()), r);
}

QZ_RESULT QZ_DISPLAY_GetWindowHandle(QZ_U8 u8WinIndex, QZ_HANDLE hDisp, QZ_HANDLE* phWin) {
    QZ_RESULT r = QZ_OK;
    auto d = lookup_display(hDisp, &r);
    if (d) {
        if (!phWin || u8WinIndex >= 2) r = QZ_ERR_INVALID_PARAMETER;
        else r = st().table.get(window_slot(d->display, u8WinIndex), phWin);
    }
    return TRACE(qzsim::fmt("%u, %s", u8WinIndex, hx(hDisp).c_str()), r);
}

QZ_RESULT QZ_DISPLAY_CloseWindowHandle(QZ_HANDLE hWin) { return TRACE(hx(hWin), close_handle(hWin, true)); }

QZ_RESULT QZ_DISPLAY_Dup(QZ_HANDLE hHandle, QZ_U8 bStrongRef, QZ_HANDLE* phNew) {
    QZ_RESULT r = QZ_OK;
    // The handle is checked before the pointer. bStrongRef goes into the trace and has no effect
    // on the new handle.
    if (lookup(hHandle, &r)) r = phNew ? st().table.dup(hHandle, phNew) : QZ_ERR_INVALID_PARAMETER;
    return TRACE(qzsim::fmt("%s, %u", hx(hHandle).c_str(), bStrongRef), r);
}

// Refusals come in this order: unknown handle, handle of the other kind, missing record or
// function. Registering 0x1 and later 0x2 leaves the mask at 0x3 with the second function called
// for both.
static QZ_RESULT register_cb(QZ_HANDLE h, bool window, const QZ_DISPLAY_CallbackParams_t* cb) {
    QZ_RESULT r = QZ_OK;
    auto o = lookup(h, &r);
    if (!o) return r;
    if (o->is_window != window) return QZ_ERR_INVALID_HANDLE;
    if (!cb || !cb->pfCallback) return QZ_ERR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> g(st().mu);
    // Flags accumulate over registrations; the latest function is the one called.
    o->cb.flags |= cb->u32EventFlags;
    o->cb.fn = cb->pfCallback;
    o->cb.handle = h;
    return QZ_OK;
}
static QZ_RESULT unregister_cb(QZ_HANDLE h, bool window, QZ_U32 flags) {
    QZ_RESULT r = QZ_OK;
    auto o = lookup(h, &r);
    if (!o) return r;
    if (o->is_window != window) return QZ_ERR_INVALID_HANDLE;
    {
        std::lock_guard<std::mutex> g(st().mu);
        o->cb.flags &= ~flags;
        // While other bits remain the function stays, because they still need it.
        if (!o->cb.flags) o->cb.fn = nullptr;
    }
    uint32_t idx = o->is_window ? window_slot(o->display, o->window) : o->display;
    // Done after the lock is released, so a callback that calls into this model is not held up by
    // this thread.
    qzsim::quiesce_callbacks(kMod, idx);
    return QZ_OK;
}

QZ_RESULT QZ_DISPLAY_RegisterDisplayCallback(QZ_HANDLE hDisp, const QZ_DISPLAY_CallbackParams_t* pstCb) {
    return TRACE(qzsim::fmt("%s, 0x%x", hx(hDisp).c_str(), pstCb ? pstCb->u32EventFlags : 0), register_cb(hDisp, false, pstCb));
}
QZ_RESULT QZ_DISPLAY_UnRegisterDisplayCallback(QZ_HANDLE hDisp, QZ_U32 u32EventFlags) {
    return TRACE(qzsim::fmt("%s, 0x%x", hx(hDisp).c_str(), u32EventFlags), unregister_cb(hDisp, false, u32EventFlags));
}
QZ_RESULT QZ_DISPLAY_RegisterWindowCallback(QZ_HANDLE hWin, const QZ_DISPLAY_CallbackParams_t* pstCb) {
    return TRACE(qzsim::fmt("%s, 0x%x", hx(hWin).c_str(), pstCb ? pstCb->u32EventFlags : 0), register_cb(hWin, true, pstCb));
}
QZ_RESULT QZ_DISPLAY_UnRegisterWindowCallback(QZ_HANDLE hWin, QZ_U32 u32EventFlags) {
    return TRACE(qzsim::fmt("%s, 0x%x", hx(hWin).c_str(), u32EventFlags), unregister_cb(hWin, true, u32EventFlags));
}

QZ_RESULT QZ_DISPLAY_ConnectWindowInput(QZ_HANDLE hInput, QZ_HANDLE hWin) {
    QZ_RESULT r = QZ_OK;
    auto w = lookup_window(hWin, &r);
    if (w) {
        SourcePicture pic;
        // The source is asked once to see whether its model answers for the handle, and the
        // picture is dropped. On a refusal the window keeps the input it had.
        if (!source_of(hInput, &pic)) {
            r = QZ_ERR_INVALID_HANDLE;
        } else {
            {
                std::lock_guard<std::mutex> g(st().mu);
                w->input = hInput;
            }
            uint8_t data[8] = {0, 0, static_cast<uint8_t>(w->window), static_cast<uint8_t>(w->display), 0, 0, 0, 0};
            // Posted after the new input is stored and the lock released, as post_event takes the
            // lock itself.
            post_event(w, window_slot(w->display, w->window), QZ_DISPLAY_WINDOW_EVENT_SOURCE_CHANGE, data);
        }
    }
    return TRACE(qzsim::fmt("%s, %s", hx(hInput).c_str(), hx(hWin).c_str()), r);
}

// Unlike connecting, this posts no event.
QZ_RESULT QZ_DISPLAY_DisconnectWindowInput(QZ_HANDLE hWin) {
    return put_field(hWin, __func__, hx(hWin), &Window::input, QZ_INVALID_HANDLE);
}

QZ_RESULT QZ_DISPLAY_EnableWindow(QZ_HANDLE hWin) { return put_field(hWin, __func__, hx(hWin), &Window::enabled, true); }
QZ_RESULT QZ_DISPLAY_DisableWindow(QZ_HANDLE hWin) { return put_field(hWin, __func__, hx(hWin), &Window::enabled, false); }
QZ_RESULT QZ_DISPLAY_GetWindowEnableStatus(QZ_HANDLE hWin, QZ_U32* pu32Status) {
    return copy_field_out(hWin, __func__, &Window::enabled, pu32Status);  // 1 or 0
}
// Bits add up over calls: 0x1 and then 0x4 give 0x5, and clearing 0x1 afterwards leaves the window
// muted by 0x4.
QZ_RESULT QZ_DISPLAY_EnableWindowMute(QZ_HANDLE hWin, QZ_U32 u32MuteFlags) {
    return WIN(hWin, qzsim::fmt("%s, 0x%x", hx(hWin).c_str(), u32MuteFlags), {
        w.mute |= u32MuteFlags;
        return QZ_OK;
    });
}
QZ_RESULT QZ_DISPLAY_DisableWindowMute(QZ_HANDLE hWin, QZ_U32 u32MuteFlags) {
    return WIN(hWin, qzsim::fmt("%s, 0x%x", hx(hWin).c_str(), u32MuteFlags), {
        w.mute &= ~u32MuteFlags;
        return QZ_OK;
    });
}
QZ_RESULT QZ_DISPLAY_SetWindowMuteColor(QZ_HANDLE hWin, const QZ_DISPLAY_Color_t* pstColor) {
    return copy_field_in(hWin, __func__, &Window::mute_color, pstColor);
}
// Either pointer may be null for a caller who wants the other value; with both null there is
// nothing to report.
QZ_RESULT QZ_DISPLAY_GetWindowMuteStatus(QZ_HANDLE hWin, QZ_U32* pu32MuteFlags, QZ_DISPLAY_Color_t* pstColor) {
    return WIN(hWin, hx(hWin), {
        if (!pu32MuteFlags && !pstColor) return QZ_ERR_INVALID_PARAMETER;
        if (pu32MuteFlags) *pu32MuteFlags = w.mute;
        if (pstColor) *pstColor = w.mute_color;
        return QZ_OK;
    });
}

// Copes with a null rectangle, because the trace text is built before anything is checked.
static std::string rect_arg(QZ_HANDLE h, const QZ_DISPLAY_Rect_t* r) {
    if (!r) return hx(h) + ", NULL";
    return qzsim::fmt("%s, {%u, %u, %u, %u}", hx(h).c_str(), r->u16X, r->u16Y, r->u16Width, r->u16Height);
}

QZ_RESULT QZ_DISPLAY_UpdateWindowInputRect(QZ_HANDLE hWin, const QZ_DISPLAY_Rect_t* pstRect) {
    return WIN(hWin, rect_arg(hWin, pstRect), {
        w.in_null = !pstRect;
        w.in_pending = pstRect ? Rect{pstRect->u16X, pstRect->u16Y, pstRect->u16Width, pstRect->u16Height} : Rect{};
        return QZ_OK;
    });
}
QZ_RESULT QZ_DISPLAY_UpdateWindowOutputRect(QZ_HANDLE hWin, const QZ_DISPLAY_Rect_t* pstRect) {
    return WIN(hWin, rect_arg(hWin, pstRect), {
        w.out_null = !pstRect;
        w.out_pending = pstRect ? Rect{pstRect->u16X, pstRect->u16Y, pstRect->u16Width, pstRect->u16Height} : Rect{};
        return QZ_OK;
    });
}

// Call it with st().mu held. A window can outlive its display, and the size then falls back to the
// default timing.
static uint32_t display_timing_locked(uint32_t d) {
    auto o = st().table.at(d);
    return o ? static_cast<Display&>(*o).timing : static_cast<uint32_t>(E_QZ_DISPLAY_TIMING_1920x1080_60);
}

QZ_RESULT QZ_DISPLAY_GetWindowInputRect(QZ_HANDLE hWin, QZ_DISPLAY_Rect_t* pstRect) {
    QZ_RESULT r = QZ_OK;
    auto w = lookup_window(hWin, &r);
    if (w) {
        if (!pstRect) r = QZ_ERR_INVALID_PARAMETER;
        else {
            // The whole window is copied because its source must be asked with the lock free.
            Window copy;
            TimingSize s;
            {
                std::lock_guard<std::mutex> g(st().mu);
                copy = *w;
                s = timing_size(display_timing_locked(w->display));
            }
            resolve_input(copy, pstRect, s.w, s.h);  // asks the source: no model lock held
        }
    }
    return TRACE(hx(hWin), r);
}
// Reports the applied rectangle in output pixels, the markers resolved. No source is involved, so
// it can run wholly under the lock, unlike the input rectangle.
QZ_RESULT QZ_DISPLAY_GetWindowOutputRect(QZ_HANDLE hWin, QZ_DISPLAY_Rect_t* pstRect) {
    return WIN(hWin, hx(hWin), {
        if (!pstRect) return QZ_ERR_INVALID_PARAMETER;
        TimingSize s = timing_size(display_timing_locked(w.display));
        resolve_output(w.out_applied, w.out_null, s.w, s.h, pstRect);
        return QZ_OK;
    });
}

// Makes the pending rectangles the ones in use, and posts an event if the resolved output size
// differs from the one last reported. A window that is just moved posts nothing. A timing change
// can alter the size of a window that spans the whole output, and that is noticed here at the next
// apply.
QZ_RESULT QZ_DISPLAY_ApplyWindowRect(QZ_HANDLE hWin) {
    QZ_RESULT r = QZ_OK;
    auto w = lookup_window(hWin, &r);
    if (w) {
        bool changed;
        QZ_DISPLAY_Rect_t o;
        {
            std::lock_guard<std::mutex> g(st().mu);
            w->in_applied = w->in_pending;
            w->out_applied = w->out_pending;
            TimingSize s = timing_size(display_timing_locked(w->display));
            resolve_output(w->out_applied, w->out_null, s.w, s.h, &o);
            // Compared and recorded under one hold of the lock, so two applies at once do not both
            // report the same change.
            changed = o.u16Width != w->last_w || o.u16Height != w->last_h;
            w->last_w = o.u16Width;
            w->last_h = o.u16Height;
        }
        if (changed) {
            uint8_t data[8] = {0, 0, static_cast<uint8_t>(w->window), static_cast<uint8_t>(w->display),
                               static_cast<uint8_t>(o.u16Width & 0xFF), static_cast<uint8_t>(o.u16Width >> 8),
                               static_cast<uint8_t>(o.u16Height & 0xFF), static_cast<uint8_t>(o.u16Height >> 8)};
            post_event(w, window_slot(w->display, w->window), QZ_DISPLAY_WINDOW_EVENT_SIZE_CHANGE, data);
        }
    }
    return TRACE(hx(hWin), r);
}

QZ_RESULT QZ_DISPLAY_UpdatePointToPoint(QZ_HANDLE hWin, QZ_U32 bEnable) {
    return put_field(hWin, __func__, qzsim::fmt("%s, %u", hx(hWin).c_str(), bEnable), &Window::p2p, bEnable != 0);
}
QZ_RESULT QZ_DISPLAY_UpdatePanorama(QZ_HANDLE hWin, QZ_U32 bEnable) {
    return put_field(hWin, __func__, qzsim::fmt("%s, %u", hx(hWin).c_str(), bEnable), &Window::panorama, bEnable != 0);
}
QZ_RESULT QZ_DISPLAY_FreezeWindow(QZ_HANDLE hWin) {
    QZ_RESULT r = QZ_OK;
    auto w = lookup_window(hWin, &r);
    if (w) {
        QZ_HANDLE in;
        {
            std::lock_guard<std::mutex> g(st().mu);
            in = w->input;
        }
        SourcePicture pic;
        // Asked between two holds of the lock, since source_of takes it too.
        source_of(in, &pic);
        std::lock_guard<std::mutex> g(st().mu);
        // Freezing a frozen window again keeps the first picture.
        if (!w->frozen) {
            w->frozen_frame = pic.frame;
            w->frozen_image = pic.image;
        }
        w->frozen = true;
    }
    return TRACE(hx(hWin), r);
}
QZ_RESULT QZ_DISPLAY_UnFreezeWindow(QZ_HANDLE hWin) { return put_field(hWin, __func__, hx(hWin), &Window::frozen, false); }

QZ_RESULT QZ_DISPLAY_SetDisplayColor(QZ_HANDLE hDisp, const QZ_DISPLAY_Color_t* pstColor) {
    return copy_field_in(hDisp, __func__, &Display::color, pstColor);
}
QZ_RESULT QZ_DISPLAY_GetDisplayColor(QZ_HANDLE hDisp, QZ_DISPLAY_Color_t* pstColor) {
    return copy_field_out(hDisp, __func__, &Display::color, pstColor);
}
QZ_RESULT QZ_DISPLAY_SetWindowAlpha(QZ_HANDLE hWin, QZ_U32 u32Alpha) {
    return put_field(hWin, __func__, qzsim::fmt("%s, %u", hx(hWin).c_str(), u32Alpha), &Window::alpha, u32Alpha);
}
QZ_RESULT QZ_DISPLAY_GetWindowAlpha(QZ_HANDLE hWin, QZ_U32* pu32Alpha) {
    return copy_field_out(hWin, __func__, &Window::alpha, pu32Alpha);
}
QZ_RESULT QZ_DISPLAY_SetWindowZOrder(QZ_HANDLE hWin, QZ_U32 u32ZOrder) {
    return put_field(hWin, __func__, qzsim::fmt("%s, %u", hx(hWin).c_str(), u32ZOrder), &Window::zorder, u32ZOrder);
}
QZ_RESULT QZ_DISPLAY_GetWindowZOrder(QZ_HANDLE hWin, QZ_U32* pu32ZOrder) {
    return copy_field_out(hWin, __func__, &Window::zorder, pu32ZOrder);
}

// The record goes both ways: the caller gives the timing and gets back its width and height. The
// new timing is stored before either event is posted, so a callback that reads it sees the new
// one.
QZ_RESULT QZ_DISPLAY_SetOutputTiming(QZ_HANDLE hDisp, QZ_DISPLAY_OutputTiming_t* pstTiming) {
    QZ_RESULT r = QZ_OK;
    auto d = lookup_display(hDisp, &r);
    if (d) {
        if (!pstTiming || pstTiming->eTiming >= E_QZ_DISPLAY_TIMING_NUM) {
            r = QZ_ERR_INVALID_PARAMETER;
        } else {
            TimingSize s = timing_size(pstTiming->eTiming);
            {
                std::lock_guard<std::mutex> g(st().mu);
                d->timing = pstTiming->eTiming;
            }
            pstTiming->u16HResolution = s.w;
            pstTiming->u16VResolution = s.h;
            uint32_t t = pstTiming->eTiming;
            // The timing number, low byte first; both events carry the same bytes.
            uint8_t data[4] = {static_cast<uint8_t>(t), static_cast<uint8_t>(t >> 8), static_cast<uint8_t>(t >> 16),
                               static_cast<uint8_t>(t >> 24)};
            // A timing change is announced as started and then done.
            post_event(d, d->display, QZ_DISPLAY_EVENT_TIMING_CHANGE_START, data);
            post_event(d, d->display, QZ_DISPLAY_EVENT_TIMING_CHANGE_DONE, data);
        }
    }
    return TRACE(qzsim::fmt("%s, %u", hx(hDisp).c_str(), pstTiming ? pstTiming->eTiming : 0), r);
}
QZ_RESULT QZ_DISPLAY_GetOutputTiming(QZ_HANDLE hDisp, QZ_DISPLAY_OutputTiming_t* pstTiming) {
    return DISP(hDisp, hx(hDisp), {
        if (!pstTiming) return QZ_ERR_INVALID_PARAMETER;
        TimingSize s = timing_size(d.timing);
        pstTiming->eTiming = d.timing;
        pstTiming->u16HResolution = s.w;
        pstTiming->u16VResolution = s.h;
        return QZ_OK;
    });
}
QZ_RESULT QZ_DISPLAY_SetAttr(QZ_HANDLE hDisp, QZ_U32 eAttr, const QZ_DISPLAY_AttrParams_t* pstAttr) {
    return DISP(hDisp, qzsim::fmt("%s, %u, %u", hx(hDisp).c_str(), eAttr, pstAttr ? pstAttr->u32Value : 0), {
        if (!pstAttr || eAttr > 1) return QZ_ERR_INVALID_PARAMETER;
        d.attr[eAttr] = pstAttr->u32Value;
        return QZ_OK;
    });
}
QZ_RESULT QZ_DISPLAY_GetAttr(QZ_HANDLE hDisp, QZ_U32 eAttr, QZ_DISPLAY_AttrParams_t* pstAttr) {
    return DISP(hDisp, qzsim::fmt("%s, %u", hx(hDisp).c_str(), eAttr), {
        if (!pstAttr || eAttr > 1) return QZ_ERR_INVALID_PARAMETER;
        pstAttr->u32Value = d.attr[eAttr];
        return QZ_OK;
    });
}
QZ_RESULT QZ_DISPLAY_SetPixelShift(QZ_HANDLE hDisp, QZ_S32 s32X, QZ_S32 s32Y) {
    return put_fields(hDisp, __func__, qzsim::fmt("%s, %d, %d", hx(hDisp).c_str(), s32X, s32Y), &Display::shift_x, s32X,
                      &Display::shift_y, s32Y);
}
// The shift is stored signed and read back through unsigned variables, so -1 comes back as
// 0xFFFFFFFF.
QZ_RESULT QZ_DISPLAY_GetPixelShift(QZ_HANDLE hDisp, QZ_U32* pu32X, QZ_U32* pu32Y) {
    return copy_fields_out(hDisp, __func__, &Display::shift_x, pu32X, &Display::shift_y, pu32Y);
}

// On a display the pattern replaces the whole composition; on a window it replaces that window's
// content, which is still placed, ordered and blended as before. Modes 2 to 7 all show the same
// bars.
QZ_RESULT QZ_DISPLAY_GenerateTestPattern(QZ_HANDLE hHandle, QZ_U32 u32Mode, const void* pParams) {
    QZ_RESULT r = QZ_OK;
    auto o = lookup(hHandle, &r);
    if (o) {
        if (u32Mode > 7) {
            r = QZ_ERR_INVALID_PARAMETER;
        } else {
            // The pattern records carry their enable in their first bytes after the size (mode 0:
            // the u32 itself); a null record switches the pattern on.
            bool on = true;
            if (pParams) {
                const uint8_t* p = static_cast<const uint8_t*>(pParams);
                if (u32Mode == 0) {
                    uint32_t v;
                    // Copied byte by byte, because an untyped pointer promises no alignment.
                    std::memcpy(&v, p, 4);
                    on = v != 0;
                } else {
                    on = p[2] != 0;
                }
            }
            std::lock_guard<std::mutex> g(st().mu);
            o->pattern_mode = u32Mode;
            o->pattern_on = on;
        }
    }
    return TRACE(qzsim::fmt("%s, %u", hx(hHandle).c_str(), u32Mode), r);
}

// What pValue must point at depends on the attribute: one byte for the connected and HDR
// attributes, a whole frame information record for the third. The window's fields are read under
// the lock first, and the source is asked after it.
QZ_RESULT QZ_DISPLAY_GetWindowAttr(QZ_HANDLE hWin, QZ_U32 u32Attr, void* pValue) {
    QZ_RESULT r = QZ_OK;
    auto w = lookup_window(hWin, &r);
    if (w) {
        QZ_HANDLE in;
        uint8_t hdr;
        {
            std::lock_guard<std::mutex> g(st().mu);
            in = w->input;
            hdr = w->hdr;
        }
        if (!pValue) {
            r = QZ_ERR_INVALID_PARAMETER;
        } else if (u32Attr == QZ_DISPLAY_WINDOW_ATTR_CONNECTED) {
            *static_cast<uint8_t*>(pValue) = in != QZ_INVALID_HANDLE ? 1 : 0;
        } else if (u32Attr == QZ_DISPLAY_WINDOW_ATTR_HDR_ON) {
            *static_cast<uint8_t*>(pValue) = hdr;
        } else if (u32Attr == QZ_DISPLAY_WINDOW_ATTR_FRAME_INFO) {
            auto* f = static_cast<QZ_DISPLAY_WindowFrameInfo_t*>(pValue);
            SourcePicture pic;
            // Without a picture the call still succeeds, and the record comes back zeroed except
            // for its size.
            bool have = source_of(in, &pic) && pic.valid;
            // The caller's size field is carried over the clearing.
            uint16_t size = f->u16Size;
            std::memset(f, 0, sizeof(*f));
            f->u16Size = size;
            if (have) {
                f->DSStatus = 1;
                f->enCodecType = pic.codec;
                // From thousandths to hundredths of a frame per second: 60000 becomes 6000.
                f->u16FrameRate = static_cast<QZ_U16>(pic.frame_rate_x1000 / 10);
                f->u8Interlace = pic.interlaced ? 1 : 0;
                f->u16HorSize = static_cast<QZ_U16>(pic.width);
                f->u16VerSize = static_cast<QZ_U16>(pic.height);
                f->u32AspectWidth = pic.width;
                f->u32AspectHeight = pic.height;
            }
        } else {
            r = QZ_ERR_INVALID_PARAMETER;
        }
    }
    return TRACE(qzsim::fmt("%s, %u", hx(hWin).c_str(), u32Attr), r);
}
// The HDR byte is the one attribute that can be written; connected and frame information are
// derived from the input.
QZ_RESULT QZ_DISPLAY_SetWindowAttr(QZ_HANDLE hWin, QZ_U32 u32Attr, const void* pValue) {
    return WIN(hWin, qzsim::fmt("%s, %u", hx(hWin).c_str(), u32Attr), {
        if (!pValue || u32Attr != QZ_DISPLAY_WINDOW_ATTR_HDR_ON) return QZ_ERR_INVALID_PARAMETER;
        w.hdr = *static_cast<const uint8_t*>(pValue);
        return QZ_OK;
    });
}

QZ_RESULT QZ_DISPLAY_SetWindowPictureMode(QZ_HANDLE hWin, QZ_U32 u32Mode, const QZ_DISPLAY_PictureModeParams_t* pst) {
    return WIN(hWin, qzsim::fmt("%s, %u", hx(hWin).c_str(), u32Mode), {
        if (!pst) return QZ_ERR_INVALID_PARAMETER;
        w.picture_mode = u32Mode;
        w.picture = *pst;
        return QZ_OK;
    });
}
QZ_RESULT QZ_DISPLAY_GetWindowPictureMode(QZ_HANDLE hWin, QZ_DISPLAY_PictureModeParams_t* pst) {
    return copy_field_out(hWin, __func__, &Window::picture, pst);
}
QZ_RESULT QZ_DISPLAY_SetWindowColorTemperature(QZ_HANDLE hWin, const QZ_DISPLAY_ColorTemperature_t* pst) {
    return copy_field_in(hWin, __func__, &Window::colortemp, pst);
}
QZ_RESULT QZ_DISPLAY_GetWindowColorTemperature(QZ_HANDLE hWin, QZ_DISPLAY_ColorTemperature_t* pst) {
    return copy_field_out(hWin, __func__, &Window::colortemp, pst);
}
QZ_RESULT QZ_DISPLAY_SetNR(QZ_HANDLE hWin, QZ_U32 bEnable, QZ_U32 u32Level) {
    return put_fields(hWin, __func__, qzsim::fmt("%s, %u, %u", hx(hWin).c_str(), bEnable, u32Level), &Window::nr_enable,
                      bEnable, &Window::nr_level, u32Level);
}
QZ_RESULT QZ_DISPLAY_GetNR(QZ_HANDLE hWin, QZ_U32* pbEnable, QZ_U32* pu32Level) {
    return copy_fields_out(hWin, __func__, &Window::nr_enable, pbEnable, &Window::nr_level, pu32Level);
}
QZ_RESULT QZ_DISPLAY_EnableGameMode(QZ_HANDLE hWin) { return put_field(hWin, __func__, hx(hWin), &Window::game, 1u); }
QZ_RESULT QZ_DISPLAY_DisableGameMode(QZ_HANDLE hWin) { return put_field(hWin, __func__, hx(hWin), &Window::game, 0u); }
QZ_RESULT QZ_DISPLAY_GetGameMode(QZ_HANDLE hWin, QZ_U32* pbEnable) {
    return copy_field_out(hWin, __func__, &Window::game, pbEnable);
}
QZ_RESULT QZ_DISPLAY_EnableXVYCC(QZ_HANDLE hWin, QZ_U32 u32Format) {
    return put_fields(hWin, __func__, qzsim::fmt("%s, %u", hx(hWin).c_str(), u32Format), &Window::xvycc, 1u,
                      &Window::xvycc_format, u32Format);
}
// Clears the enable alone, so the format given last can still be read back.
QZ_RESULT QZ_DISPLAY_DisableXVYCC(QZ_HANDLE hWin) { return put_field(hWin, __func__, hx(hWin), &Window::xvycc, 0u); }
QZ_RESULT QZ_DISPLAY_GetXVYCC(QZ_HANDLE hWin, QZ_U32* pbEnable, QZ_U32* pu32Format) {
    return copy_fields_out(hWin, __func__, &Window::xvycc, pbEnable, &Window::xvycc_format, pu32Format);
}


// ---------------------------------------------------------------- picture quality

QZ_RESULT QZ_DISPLAY_GetPQStatus(QZ_HANDLE hWin, QZ_DISPLAY_PQStatus_t* pstStatus) {
    // Gathers what separate setters stored. The two enables are reduced to 1 or 0 here, while
    // GetNR returns the stored number itself.
    return WIN(hWin, hx(hWin), {
        if (!pstStatus) return QZ_ERR_INVALID_PARAMETER;
        pstStatus->bGameModeEnable = w.game ? 1 : 0;
        pstStatus->bNREnable = w.nr_enable ? 1 : 0;
        pstStatus->eColorRange = w.color_range;
        pstStatus->eDCType = w.dc_type;
        return QZ_OK;
    });
}
QZ_RESULT QZ_DISPLAY_SetMPEGNR(QZ_HANDLE hWin, QZ_U32 bEnable, QZ_U32 u32Level) {
    return put_fields(hWin, __func__, qzsim::fmt("%s, %u, %u", hx(hWin).c_str(), bEnable, u32Level),
                      &Window::mpeg_nr_enable, bEnable, &Window::mpeg_nr_level, u32Level);
}
QZ_RESULT QZ_DISPLAY_GetMPEGNR(QZ_HANDLE hWin, QZ_U32* pbEnable, QZ_U32* pu32Level) {
    return copy_fields_out(hWin, __func__, &Window::mpeg_nr_enable, pbEnable, &Window::mpeg_nr_level, pu32Level);
}
QZ_RESULT QZ_DISPLAY_EnableFilmMode(QZ_HANDLE hWin) { return put_field(hWin, __func__, hx(hWin), &Window::film, 1u); }
QZ_RESULT QZ_DISPLAY_DisableFilmMode(QZ_HANDLE hWin) { return put_field(hWin, __func__, hx(hWin), &Window::film, 0u); }
QZ_RESULT QZ_DISPLAY_GetFilmMode(QZ_HANDLE hWin, QZ_U32* pbEnable) {
    return copy_field_out(hWin, __func__, &Window::film, pbEnable);
}
QZ_RESULT QZ_DISPLAY_SetDemoMode(QZ_HANDLE hWin, QZ_U32 u32Mode, const QZ_DISPLAY_DemoMode_t* pstDemo) {
    return WIN(hWin, qzsim::fmt("%s, %u", hx(hWin).c_str(), u32Mode), {
        if (!pstDemo) return QZ_ERR_INVALID_PARAMETER;
        w.demo_mode = u32Mode;
        w.demo = *pstDemo;
        return QZ_OK;
    });
}
QZ_RESULT QZ_DISPLAY_GetDemoMode(QZ_HANDLE hWin, QZ_U32* pu32Mode, QZ_DISPLAY_DemoMode_t* pstDemo) {
    return copy_fields_out(hWin, __func__, &Window::demo_mode, pu32Mode, &Window::demo, pstDemo);
}

QZ_RESULT QZ_DISPLAY_SetGAMMA(QZ_HANDLE hHandle, QZ_U32 u32Type, const QZ_DISPLAY_GammaSetting_t* pstGamma) {
    QZ_RESULT r = QZ_OK;
    auto o = lookup(hHandle, &r);
    if (o) {
        if (!pstGamma || !pstGamma->pu16Red || !pstGamma->pu16Green || !pstGamma->pu16Blue) {
            r = QZ_ERR_INVALID_PARAMETER;
        } else {
            const QZ_U16* t[3] = {pstGamma->pu16Red, pstGamma->pu16Green, pstGamma->pu16Blue};
            // The tables are copied, so the caller's arrays need to last only for this call, but
            // each must hold QZ_DISPLAY_GAMMA_ENTRIES values. The entry and bit types are traced
            // and not kept.
            std::lock_guard<std::mutex> g(st().mu);
            o->gamma_type = u32Type;
            for (int c = 0; c < 3; ++c) o->gamma[c].assign(t[c], t[c] + QZ_DISPLAY_GAMMA_ENTRIES);
        }
    }
    return TRACE(qzsim::fmt("%s, %u, {%u, %u, r0 %u, g0 %u, b0 %u}", hx(hHandle).c_str(), u32Type,
                            pstGamma ? pstGamma->eEntryType : 0, pstGamma ? pstGamma->eBitType : 0,
                            pstGamma && pstGamma->pu16Red ? pstGamma->pu16Red[0] : 0,
                            pstGamma && pstGamma->pu16Green ? pstGamma->pu16Green[0] : 0,
                            pstGamma && pstGamma->pu16Blue ? pstGamma->pu16Blue[0] : 0),
                 r);
}
QZ_RESULT QZ_DISPLAY_GetGAMMA(QZ_HANDLE hHandle, QZ_U32* pu32Type, QZ_U16* pu16Red, QZ_U16* pu16Green, QZ_U16* pu16Blue) {
    QZ_RESULT r = QZ_OK;
    auto o = lookup(hHandle, &r);
    if (o) {
        QZ_U16* t[3] = {pu16Red, pu16Green, pu16Blue};
        // The caller's arrays are written under the lock so that the three tables come from one
        // setting, and each needs room for QZ_DISPLAY_GAMMA_ENTRIES values.
        std::lock_guard<std::mutex> g(st().mu);
        if (!pu32Type || !pu16Red || !pu16Green || !pu16Blue) r = QZ_ERR_INVALID_PARAMETER;
        else if (o->gamma[0].empty()) r = QZ_ERR_NOT_AVAILABLE;
        else {
            *pu32Type = o->gamma_type;
            for (int c = 0; c < 3; ++c) std::copy(o->gamma[c].begin(), o->gamma[c].end(), t[c]);
        }
    }
    return TRACE(hx(hHandle), r);
}

QZ_RESULT QZ_DISPLAY_SetInputColorRange(QZ_HANDLE hWin, QZ_U32 eRange) {
    return put_field(hWin, __func__, qzsim::fmt("%s, %u", hx(hWin).c_str(), eRange), &Window::color_range, eRange);
}
QZ_RESULT QZ_DISPLAY_SetDynamicContrastMode(QZ_HANDLE hWin, QZ_U32 eType) {
    return put_field(hWin, __func__, qzsim::fmt("%s, %u", hx(hWin).c_str(), eType), &Window::dc_type, eType);
}
QZ_RESULT QZ_DISPLAY_SetDynamicContrastCurve(QZ_HANDLE hWin, const QZ_U32* pu32Curve) {
    // The trace reads entries 0, 1 and 15 of a curve that is not null before the handle is
    // checked, so the array needs at least 16 values whatever the result.
    return WIN(hWin, qzsim::fmt("%s, {%u, %u, ..., %u}", hx(hWin).c_str(), pu32Curve ? pu32Curve[0] : 0,
                                pu32Curve ? pu32Curve[1] : 0, pu32Curve ? pu32Curve[15] : 0), {
        if (!pu32Curve) return QZ_ERR_INVALID_PARAMETER;
        std::memcpy(w.dc_curve, pu32Curve, sizeof w.dc_curve);
        return QZ_OK;
    });
}
QZ_RESULT QZ_DISPLAY_GetDynamicContrastCurve(QZ_HANDLE hWin, QZ_U32* pu32Curve) {
    return WIN(hWin, hx(hWin), {
        if (!pu32Curve) return QZ_ERR_INVALID_PARAMETER;
        std::memcpy(pu32Curve, w.dc_curve, sizeof w.dc_curve);
        return QZ_OK;
    });
}

QZ_RESULT QZ_DISPLAY_LumaReportWindow(QZ_HANDLE hWin, const QZ_DISPLAY_Rect_t* pstRange) {
    return WIN(hWin, rect_arg(hWin, pstRange), {
        w.luma_range_set = pstRange && pstRange->u16Width && pstRange->u16Height;
        w.luma_range = pstRange ? *pstRange : QZ_DISPLAY_Rect_t{};
        return QZ_OK;
    });
}
QZ_RESULT QZ_DISPLAY_SetPixelReportWindow(QZ_HANDLE hWin, QZ_U32 bEnable, const QZ_DISPLAY_PixelReportWindow_t* pst) {
    return WIN(hWin,
               qzsim::fmt("%s, %u, {%u, %u, %u, %u, %u, %u, %u}", hx(hWin).c_str(), bEnable, pst ? pst->u16X : 0,
                          pst ? pst->u16Y : 0, pst ? pst->u16Width : 0, pst ? pst->u16Height : 0,
                          pst ? pst->eColorStage : 0, pst ? pst->u32Value : 0, pst ? pst->u8Value : 0),
               {
                   if (!pst) return QZ_ERR_INVALID_PARAMETER;
                   w.pixel_report_on = bEnable;
                   w.pixel_window = *pst;
                   return QZ_OK;
               });
}

QZ_RESULT QZ_DISPLAY_SetPQGRuleStatus(QZ_HANDLE hHandle, QZ_U32 u32Rule, QZ_U32 u32Status) {
    QZ_RESULT r = QZ_OK;
    if (auto o = lookup(hHandle, &r)) {
        std::lock_guard<std::mutex> g(st().mu);
        o->pq_rules[u32Rule] = u32Status;
    }
    return TRACE(qzsim::fmt("%s, %u, %u", hx(hHandle).c_str(), u32Rule, u32Status), r);
}
QZ_RESULT QZ_DISPLAY_GetPQGRuleStatus(QZ_HANDLE hHandle, QZ_U32 u32Rule, QZ_U32* pu32Status) {
    QZ_RESULT r = QZ_OK;
    if (auto o = lookup(hHandle, &r)) {
        std::lock_guard<std::mutex> g(st().mu);
        // Uses find and not the index operator, so that asking about a rule does not create an
        // entry for it.
        auto it = o->pq_rules.find(u32Rule);
        if (!pu32Status) r = QZ_ERR_INVALID_PARAMETER;
        else *pu32Status = it == o->pq_rules.end() ? 0 : it->second;
    }
    return TRACE(qzsim::fmt("%s, %u", hx(hHandle).c_str(), u32Rule), r);
}

QZ_RESULT QZ_DISPLAY_SetAdvancedColor(QZ_HANDLE hWin, QZ_U32 eHsbType, QZ_U32 eColorType, QZ_U8 u8Value) {
    return WIN(hWin, qzsim::fmt("%s, %u, %u, %u", hx(hWin).c_str(), eHsbType, eColorType, u8Value), {
        if (eHsbType >= 3 || eColorType >= 16) return QZ_ERR_INVALID_PARAMETER;
        w.adv_color[eHsbType][eColorType] = u8Value;
        return QZ_OK;
    });
}
QZ_RESULT QZ_DISPLAY_GetAdvancedColor(QZ_HANDLE hWin, QZ_U32 eHsbType, QZ_DISPLAY_AdvancedColor_t* pst) {
    // A whole row of 16 colour types belongs to one eHsbType; the record's array sets how many
    // bytes are copied and must not be longer than that row.
    return WIN(hWin, qzsim::fmt("%s, %u", hx(hWin).c_str(), eHsbType), {
        if (!pst || eHsbType >= 3) return QZ_ERR_INVALID_PARAMETER;
        std::memcpy(pst->u8Value, w.adv_color[eHsbType], sizeof pst->u8Value);
        return QZ_OK;
    });
}
QZ_RESULT QZ_DISPLAY_SetMode(QZ_HANDLE hWin, const QZ_DISPLAY_ModeInfo_t* pstInfo, QZ_U32 u32WinEnable) {
    return WIN(hWin, qzsim::fmt("%s, %u", hx(hWin).c_str(), u32WinEnable), {
        if (!pstInfo) return QZ_ERR_INVALID_PARAMETER;
        w.mode_info = *pstInfo;
        w.mode_enable = u32WinEnable;
        return QZ_OK;
    });
}
QZ_RESULT QZ_DISPLAY_SetHdrMetadata(QZ_HANDLE hWin, const QZ_DISPLAY_HdrMetadata_t* pst) {
    return WIN(hWin, qzsim::fmt("%s, {%u, %u, %u, %u}", hx(hWin).c_str(), pst ? pst->u16Value : 0,
                                pst ? pst->au8Value[0] : 0, pst ? pst->au8Value[1] : 0, pst ? pst->au8Value[2] : 0), {
        if (!pst) return QZ_ERR_INVALID_PARAMETER;
        w.hdr_meta = *pst;
        return QZ_OK;
    });
}
QZ_RESULT QZ_DISPLAY_SetHdrLevel(QZ_HANDLE hWin, QZ_U8 u8Value, QZ_U32 u32Level) {
    return WIN(hWin, qzsim::fmt("%s, %u, %u", hx(hWin).c_str(), u8Value, u32Level), {
        if (u32Level > 2) return QZ_ERR_INVALID_PARAMETER;
        w.hdr_value = u8Value;
        w.hdr_level = u32Level;
        return QZ_OK;
    });
}
QZ_RESULT QZ_DISPLAY_GetHdrStatus(QZ_HANDLE hWin, QZ_DISPLAY_HdrStatus_t* pst) {
    // Puts together two sources: the enable is the byte stored by SetWindowAttr, the other two are
    // the pair stored by SetHdrLevel.
    return WIN(hWin, hx(hWin), {
        if (!pst) return QZ_ERR_INVALID_PARAMETER;
        pst->bHdrEnable = w.hdr ? 1 : 0;
        pst->bAutoDetect = w.hdr_value ? 1 : 0;
        pst->eActiveHdrLevel = w.hdr_level;
        return QZ_OK;
    });
}

}  // extern "C"

// ---------------------------------------------------------------- reports from the picture

namespace {

// The window's picture at its applied output size; false for a bad handle (r says why).
bool window_picture(QZ_HANDLE hWin, QZ_RESULT* r, Window* copy, uint32_t* pw, uint32_t* ph, std::vector<uint32_t>* px) {
    // Callers start r at QZ_OK. On false it still holds that when the handle was good and the
    // composition failed, which they then turn into QZ_ERR_FAILED.
    auto w = lookup_window(hWin, r);
    if (!w) return false;
    {
        std::lock_guard<std::mutex> g(st().mu);
        *copy = *w;
    }
    uint32_t ow = 1920, oh = 1080;
    qzsim::display::output_size(copy->display, &ow, &oh);
    QZ_DISPLAY_Rect_t orc;
    // An empty output rectangle is raised to one pixel each way below, since compose_window
    // refuses a size of 0.
    resolve_output(copy->out_applied, copy->out_null, ow, oh, &orc);
    *pw = std::max<uint32_t>(orc.u16Width, 1);
    *ph = std::max<uint32_t>(orc.u16Height, 1);
    return qzsim::display::compose_window(hWin, *pw, *ph, px);
}

// The Rec. 601 weights in thousandths; they add up to 1000, so white gives 255 and the result fits
// a byte. The 500 rounds to the nearest: pure red is (299 * 255 + 500) / 1000 = 76.
uint32_t luma601(uint32_t argb) {
    uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return (299 * r + 587 * g + 114 * b + 500) / 1000;
}

// The part of a w x h picture that `rc` covers (the whole picture for an empty rectangle).
void clip(const QZ_DISPLAY_Rect_t& rc, bool set, uint32_t w, uint32_t h, uint32_t* x0, uint32_t* y0, uint32_t* x1,
          uint32_t* y1) {
    // Otherwise the start is clamped first and the end counted from it, so a range outside the
    // picture comes out empty. In a picture 720 wide, x 700 with width 100 covers columns 700 to
    // 719.
    if (!set) {
        *x0 = *y0 = 0;
        *x1 = w;
        *y1 = h;
        return;
    }
    *x0 = std::min<uint32_t>(rc.u16X, w);
    *y0 = std::min<uint32_t>(rc.u16Y, h);
    *x1 = std::min<uint32_t>(*x0 + rc.u16Width, w);
    *y1 = std::min<uint32_t>(*y0 + rc.u16Height, h);
}

// Shared by the histogram and the average: composes the window at its output size and hands
// per_pixel each ARGB value in the luma range, row by row. per_pixel runs without the model's
// lock.
template <class F>
QZ_RESULT over_luma_range(QZ_HANDLE hWin, F&& per_pixel) {
    QZ_RESULT r = QZ_OK;
    Window w;
    uint32_t pw = 0, ph = 0;
    std::vector<uint32_t> px;
    if (!window_picture(hWin, &r, &w, &pw, &ph, &px)) return r == QZ_OK ? QZ_ERR_FAILED : r;
    uint32_t x0, y0, x1, y1;
    clip(w.luma_range, w.luma_range_set, pw, ph, &x0, &y0, &x1, &y1);
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) per_pixel(px[static_cast<size_t>(y) * pw + x]);
    return QZ_OK;
}

}  // namespace

extern "C" {

QZ_RESULT QZ_DISPLAY_GetLumaHistogram(QZ_HANDLE hWin, QZ_U32 u32Type, QZ_U32* pu32Bins) {
    QZ_RESULT r = QZ_ERR_INVALID_PARAMETER;
    if (pu32Bins) {
        // Counted in a vector of its own, so a failed call leaves the caller's array as it was.
        std::vector<QZ_U32> bins(QZ_DISPLAY_LUMA_HISTOGRAM_BINS, 0);
        // Scales luma 0 to 255 evenly over the bins; 255 * bins / 256 is still below the number of
        // bins, so the index stays in range.
        r = over_luma_range(hWin, [&](uint32_t c) { ++bins[luma601(c) * QZ_DISPLAY_LUMA_HISTOGRAM_BINS / 256]; });
        if (r == QZ_OK) std::copy(bins.begin(), bins.end(), pu32Bins);
    }
    return TRACE(qzsim::fmt("%s, %u", hx(hWin).c_str(), u32Type), r);
}

QZ_RESULT QZ_DISPLAY_GetAverageLuma(QZ_HANDLE hWin, QZ_U32* pu32Luma) {
    QZ_RESULT r = QZ_ERR_INVALID_PARAMETER;
    if (pu32Luma) {
        uint64_t sum = 0, n = 0;
        r = over_luma_range(hWin, [&](uint32_t c) {
            sum += luma601(c);
            ++n;
        });
        // Rounded to the nearest: a sum of 7 over 2 pixels gives (7 + 1) / 2 = 4. An empty range
        // gives 0 instead of a division by zero.
        if (r == QZ_OK) *pu32Luma = n ? static_cast<QZ_U32>((sum + n / 2) / n) : 0;
    }
    return TRACE(hx(hWin), r);
}

QZ_RESULT QZ_DISPLAY_GetPixelReport(QZ_HANDLE hWin, QZ_DISPLAY_PixelReport_t* pstReport) {
    QZ_RESULT r = QZ_OK;
    Window w;
    uint32_t pw = 0, ph = 0;
    std::vector<uint32_t> px;
    if (!pstReport) {
        r = QZ_ERR_INVALID_PARAMETER;
    } else if (window_picture(hWin, &r, &w, &pw, &ph, &px)) {
        QZ_DISPLAY_Rect_t rc{w.pixel_window.u16X, w.pixel_window.u16Y, w.pixel_window.u16Width, w.pixel_window.u16Height};
        uint32_t x0, y0, x1, y1;
        // An empty report window measures the whole picture.
        clip(rc, rc.u16Width && rc.u16Height, pw, ph, &x0, &y0, &x1, &y1);
        uint32_t mn[3] = {255, 255, 255}, mx[3] = {0, 0, 0};
        uint64_t sum[3] = {0, 0, 0};
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x) {
                uint32_t c = px[static_cast<size_t>(y) * pw + x];
                uint32_t v[3] = {(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF};
                for (int k = 0; k < 3; ++k) {
                    mn[k] = std::min(mn[k], v[k]);
                    mx[k] = std::max(mx[k], v[k]);
                    sum[k] += v[k];
                }
            }
        // When no pixel was measured the minimum would still be at its starting 255, above the
        // maximum; both then read 0.
        if (x1 <= x0 || y1 <= y0) mn[0] = mn[1] = mn[2] = 0;
        pstReport->u32RCrMin = mn[0];
        pstReport->u32RCrMax = mx[0];
        pstReport->u32GYMin = mn[1];
        pstReport->u32GYMax = mx[1];
        pstReport->u32BCbMin = mn[2];
        pstReport->u32BCbMax = mx[2];
        // The narrowing loses nothing at the largest output size: 3840 x 2160 pixels at 255 add up
        // to 2115072000, which fits in 32 bits.
        pstReport->u32RCrSum = static_cast<QZ_U32>(sum[0]);
        pstReport->u32GYSum = static_cast<QZ_U32>(sum[1]);
        pstReport->u32BCbSum = static_cast<QZ_U32>(sum[2]);
    } else if (r == QZ_OK) {
        // The handle was good but the picture could not be composed.
        r = QZ_ERR_FAILED;
    }
    return TRACE(hx(hWin), r);
}

// Gives the mean absolute luma difference per pixel since the previous reading of this window. If
// every pixel changed by 10 the result is 10; a single pixel going from 0 to 255 gives 255 / 5184
// = 0.
QZ_RESULT QZ_DISPLAY_GetMotion(QZ_HANDLE hWin, QZ_U32* pu32Motion) {
    QZ_RESULT r = QZ_OK;
    auto w = lookup_window(hWin, &r);
    if (w && !pu32Motion) r = QZ_ERR_INVALID_PARAMETER;
    if (w && pu32Motion) {
        // A small picture is enough to see a change between two readings.
        constexpr uint32_t kW = 96, kH = 54;
        std::vector<uint32_t> px;
        if (!qzsim::display::compose_window(hWin, kW, kH, &px)) {
            r = QZ_ERR_FAILED;
        } else {
            std::vector<uint8_t> luma(px.size());
            for (size_t i = 0; i < px.size(); ++i) luma[i] = static_cast<uint8_t>(luma601(px[i]));
            // Taken after composing, because compose_window locks it too.
            std::lock_guard<std::mutex> g(st().mu);
            uint64_t diff = 0;
            // The first reading has nothing to compare with and reports 0.
            if (w->motion_luma.size() == luma.size())
                for (size_t i = 0; i < luma.size(); ++i) diff += static_cast<uint64_t>(std::abs(int(luma[i]) - int(w->motion_luma[i])));
            *pu32Motion = static_cast<QZ_U32>(diff / luma.size());
            // Each reading becomes the reference for the next, so two callers polling the same
            // window shorten each other's interval.
            w->motion_luma = std::move(luma);
        }
    }
    return TRACE(hx(hWin), r);
}

}  // extern "C"
