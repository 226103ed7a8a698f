// The frame-rate-converter kit commands and the firmware progress bar.
#include "qz_demo_dispout_kit.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "qz_iic.h"
#include "qzsim/qzsim.h"

// Sends commands to the frame-rate converter in short sessions: open the display-output device,
// open the IIC bus the driver names for it, make one call, then close both again. Switching the
// converter on or off skips the bus. The firmware update keeps two buses open while it polls the
// upgrade status and draws a text progress bar. Commands return 1 for success and 0 for failure.
// IIC initialisations are counted in a file-wide variable, so each bus open must be matched by one
// bus close, even when the open failed.
QZ_U32 _u32KitArrowStepMs = 100;
QZ_U32 _u32KitStallLimitMs = 60000;

namespace {

// write may accept just part of the data, so the loop goes on from where it stopped. An error or a
// zero result drops the rest silently, as the bar is display only.
void out(const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = ::write(1, s.data() + done, s.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// One call on the companion chip's bus: FRC open, IIC bus 5, `call`, everything closed.
template <class Call>
QZ_U32 on_chip(Call call) {
    QZ_HANDLE h = dispout_kit::frc_dispout_open();
    if (h == QZ_INVALID_HANDLE) return 0;
    // The 5 is the private-control command that asks the driver for a bus number, not the bus
    // number itself.
    QZ_HANDLE i = dispout_kit::frc_iic_open(h, 5);
    // The call receives the converter handle alone; the bus is simply held open around it. If the
    // bus could not be opened, the call is skipped and the closes below still run.
    bool ok = i != QZ_INVALID_HANDLE && call(h);
    dispout_kit::frc_iic_close(i);
    dispout_kit::frc_dispout_close(h);
    return ok ? 1 : 0;
}

// Builds an 8-byte message with unused bytes left at 0: {4, b0, b1, b2, b3} ends in three zero
// bytes. The length is not checked, so callers must pass 8 bytes at most.
bool message(QZ_HANDLE h, std::initializer_list<QZ_U8> bytes, const char* error) {
    QZ_U8 msg[8] = {0};
    size_t n = 0;
    for (QZ_U8 b : bytes) msg[n++] = b;
    if (QZ_DISPOUT_PrivateCtrl(h, 6, msg) != QZ_OK) {
        std::puts(error);
        return false;
    }
    return true;
}

QZ_U32 switch_frc(QZ_U8 disable, const char* error) {
    QZ_HANDLE h = dispout_kit::frc_dispout_open();
    if (h == QZ_INVALID_HANDLE) return 0;
    bool ok = QZ_DISPOUT_PrivateCtrl(h, 4, &disable) == QZ_OK;
    if (!ok) std::puts(error);
    dispout_kit::frc_dispout_close(h);
    return ok ? 1 : 0;
}

}  // namespace

// Polls the status callback and draws until the target, a failure or an outside stop. A stop set
// from outside returns false with no closing text. The function leaves stop at 1, so a record has
// to be reset before it is used again, or the loop would not start.
bool show_update_progress(progress_record* rec) {
    std::fflush(stdout);  // the bar is written unbuffered after what printf has kept
    // Draws the closing bracket first, then returns to the left edge and puts the arrow at the
    // start. The cursor stays just behind the arrow, which the later backspaces rely on. This
    // leaves 100 cells between the brackets, matching a target of 100.
    out(std::string(101, ' ') + "]\r[>");
    QZ_S32 shown = 0;
    QZ_U8 spinner = 0;
    QZ_U32 wait = rec->period_ms;
    uint64_t moved_at = qzsim::now_ms();
    bool success = false;
    while (!rec->stop) {
        qzsim::sleep_ms(wait);
        wait = rec->period_ms;
        QZ_S32 status = 0;
        int valid = rec->status(rec->ctx, &status);
        // A status past the target, or one that has not moved for the stall limit, ends the
        // update as failed instead of drawing past the bar or waiting for ever.
        bool stalled = qzsim::now_ms() - moved_at >= _u32KitStallLimitMs;
        if (!valid || status > rec->target || status < 0 || stalled) {
            out("\r[" + std::string(47, '-') + "\033[1;31mFAILED!\033[0m" + std::string(47, '-') + "]\r\n");
            break;
        }
        if (status == rec->target) {
            out("\r[" + std::string(46, ' ') + "\033[1;32mSUCCESS!\033[0m" + std::string(46, ' ') + "]\r\n");
            success = true;
            break;
        }
        if (status > shown) {
            for (QZ_S32 p = shown; p < status; ++p) {
                // Steps back onto the arrow, turns it into '=' and draws a new arrow one cell to
                // the right.
                out("\b=>");
                qzsim::sleep_ms(_u32KitArrowStepMs);
                // The time spent drawing is taken off the next wait to keep the polling rate
                // steady. With a period of 800 ms and 100 ms per arrow, a rise of 3 leaves 500 ms,
                // and a rise of 8 or more leaves 0.
                wait = wait > _u32KitArrowStepMs ? wait - _u32KitArrowStepMs : 0;
            }
            shown = status;
            // The stall clock restarts only when the status rises, and after the arrows are drawn,
            // so drawing time does not count as stalling. An equal or lower status just turns the
            // spinner.
            moved_at = qzsim::now_ms();
        } else {
            // The backspace puts the cursor back behind the arrow, so the next arrow step
            // overwrites the spinner character.
            out(std::string(1, "\\|/-"[spinner % 4]) + "\b");
            spinner = static_cast<QZ_U8>(spinner + 1);
        }
    }
    rec->stop = 1;
    return success;
}

namespace dispout_kit {

QZ_HANDLE frc_dispout_open() {
    QZ_DISPOUT_InitParams_t init{};
    init.u16SizeofStructure = sizeof init;
    if (QZ_DISPOUT_Init(&init) != QZ_OK) {
        std::puts("dispout init error!");
        return QZ_INVALID_HANDLE;
    }
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    // Takes the handle of an output that is already open and opens one only when there is none.
    if (QZ_DISPOUT_GetHandle(E_QZ_DISPOUT_DEVICE_FRC, 2, &h) == QZ_OK) return h;
    QZ_DISPOUT_OpenParams_t open{};
    open.u8SizeofStructure = sizeof open;
    open.eType = E_QZ_DISPOUT_DEVICE_FRC;
    open.u32DeviceId = 2;
    if (QZ_DISPOUT_Open(&open, &h) == QZ_OK) return h;
    std::puts("dispout open error!");
    return QZ_INVALID_HANDLE;
}

void frc_dispout_close(QZ_HANDLE h) {
    if (h != QZ_INVALID_HANDLE && QZ_DISPOUT_Close(h) != QZ_OK) std::puts("dispout close error");
    QZ_DISPOUT_DeInit();
}

// The IIC initialisations the kit's own opens made: its closes undo those only, so a failed
// bus-id read never takes down IIC that another holder brought up.
static QZ_U32 _u32KitIicInits = 0;

// id is a private-control command whose answer is the bus number. Whatever this returns, the
// caller passes it to frc_iic_close, which undoes the initialisation made here.
QZ_HANDLE frc_iic_open(QZ_HANDLE h, QZ_U32 id) {
    if (h == QZ_INVALID_HANDLE) return QZ_INVALID_HANDLE;
    QZ_U32 bus = 0;
    if (QZ_DISPOUT_PrivateCtrl(h, id, &bus) != QZ_OK) {
        std::puts("get dispout gid error.");
        return QZ_INVALID_HANDLE;
    }
    QZ_IIC_InitParams_t init{};
    init.u16SizeofStructure = sizeof init;
    if (QZ_IIC_Init(&init) != QZ_OK) {
        std::puts("iic init error!");
        return QZ_INVALID_HANDLE;
    }
    // Counted before a handle exists, so that a failed open below still has its initialisation
    // undone by the matching close.
    ++_u32KitIicInits;
    QZ_HANDLE i = QZ_INVALID_HANDLE;
    if (QZ_IIC_GetHandle(bus, &i) == QZ_OK) return i;
    QZ_IIC_OpenParams_t open{};
    open.u16SizeofStructure = sizeof open;
    open.u32GroupId = bus;
    if (QZ_IIC_Open(&open, &i) == QZ_OK) return i;
    std::puts("iic open error!");
    return QZ_INVALID_HANDLE;
}

void frc_iic_close(QZ_HANDLE h) {
    if (h != QZ_INVALID_HANDLE && QZ_IIC_Close(h) != QZ_OK) std::puts("iic close error!");
    // The counter decides, not the handle: an invalid handle still undoes an initialisation that
    // was counted, and a count of 0 leaves IIC alone.
    if (_u32KitIicInits == 0) return;
    --_u32KitIicInits;
    QZ_IIC_DeInit();
}

// Status callback for show_update_progress; ctx must point to an open converter handle. A failed
// query or the value 255 returns 0, which the bar shows as FAILED.
int get_update_status(void* ctx, QZ_S32* status) {
    QZ_U32 v = 0;
    if (QZ_DISPOUT_FRCGetAttr(*static_cast<QZ_HANDLE*>(ctx), QZ_DISPOUT_FRC_ATTR_UPGRADE_STATUS, &v) != QZ_OK) return 0;
    *status = static_cast<QZ_S32>(v);
    return v == 255 ? 0 : 1;
}

QZ_U32 frc_timing(QZ_DISPOUT_TimingType_e video, QZ_DISPOUT_TimingType_e output) {
    return on_chip([&](QZ_HANDLE h) {
        QZ_DISPOUT_FrcTiming_t t{static_cast<QZ_U32>(video), static_cast<QZ_U32>(output)};
        if (QZ_DISPOUT_FRCSetAttr(h, QZ_DISPOUT_FRC_ATTR_TIMING, &t) == QZ_OK) return true;
        std::printf("settiming vtiming=%d otiming=%d error!\n", static_cast<int>(video), static_cast<int>(output));
        return false;
    });
}

QZ_U32 frc_3dformat(EN_DEVICE_DISPOUT_3DFORMAT format) {
    return on_chip([&](QZ_HANDLE h) {
        // Copied into a QZ_U32 because the driver gets a bare pointer and the width of the value
        // behind it must not depend on the enum's type.
        QZ_U32 f = static_cast<QZ_U32>(format);
        if (QZ_DISPOUT_PrivateCtrl(h, 0, &f) == QZ_OK) return true;
        std::printf("set 3d format %d error!\n", static_cast<int>(format));
        return false;
    });
}

QZ_U32 frc_memc(EN_DEVICE_DISPOUT_FrcMfcLevel_e level) {
    return on_chip([&](QZ_HANDLE h) {
        QZ_U32 l = static_cast<QZ_U32>(level);
        if (QZ_DISPOUT_FRCSetAttr(h, QZ_DISPOUT_FRC_ATTR_MEMC, &l) == QZ_OK) return true;
        std::printf("set memc level %d error!\n", static_cast<int>(level));
        return false;
    });
}

QZ_U32 frc_unlock_bridge() {
    // A single 0 makes the whole message zeros, because the remaining seven bytes are padding.
    return on_chip([](QZ_HANDLE h) { return message(h, {0}, "set bexa cmd error!"); });
}

QZ_U32 frc_send_bexa(QZ_U8 b0, QZ_U8 b1, QZ_U8 b2, QZ_U8 b3) {
    return on_chip([&](QZ_HANDLE h) { return message(h, {4, b0, b1, b2, b3}, "set bexa cmd error!"); });
}

QZ_U32 frc_send_pelk(QZ_U16 id, QZ_U8 a0, QZ_U8 a1, QZ_U8 a2, QZ_U8 a3, QZ_U8 a4) {
    return on_chip([&](QZ_HANDLE h) {
        // Fills all 8 bytes, with the id sent high byte first: id 0x1234 gives 7, 0x12, 0x34, then
        // a0 to a4.
        return message(h, {7, static_cast<QZ_U8>(id >> 8), static_cast<QZ_U8>(id & 0xFF), a0, a1, a2, a3, a4},
                       "set pelk cmd error!");
    });
}

QZ_U32 frc_disable() { return switch_frc(1, "disable dispout frc failed!"); }
QZ_U32 frc_enable() { return switch_frc(0, "enable dispout frc failed!"); }

// Starts the upgrade and then waits in the progress bar until it ends, so the call blocks
// throughout. Both buses must be open before the upgrade starts and stay open until the bar
// returns. A null path is reported as a failed update without calling the driver.
QZ_U32 frc_pelk_updatefirmware(const char* path) {
    QZ_HANDLE h = frc_dispout_open();
    if (h == QZ_INVALID_HANDLE) return 0;
    QZ_HANDLE i7 = frc_iic_open(h, 7);
    QZ_HANDLE i8 = frc_iic_open(h, 8);
    bool ok = false;
    if (i7 != QZ_INVALID_HANDLE && i8 != QZ_INVALID_HANDLE) {
        if (!path || QZ_DISPOUT_FRCSetAttr(h, QZ_DISPOUT_FRC_ATTR_UPGRADE, path) != QZ_OK) {
            std::puts("update firmware failed!");
        } else {
            // The record points at the local h, which is fine because the bar finishes before this
            // function returns. The status is polled every 800 ms towards a target of 100.
            progress_record rec{get_update_status, &h, 800, 100, 0};
            ok = show_update_progress(&rec);
        }
    }
    // Both closes run even if one open failed, so the count of IIC initialisations returns to what
    // it was.
    frc_iic_close(i7);
    frc_iic_close(i8);
    frc_dispout_close(h);
    return ok ? 1 : 0;
}

}  // namespace dispout_kit
