// Packet monitor demo: the monitors report through the library; the demo creates, destroys and
// sets their level.
#include "qz_demo_pktmon.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "dtv_input.h"

// Switches three kinds of packet monitor on and off, keeping one state byte for each kind. The
// three public switches differ only in the state byte, kind and message they pass to
// switch_monitor, which creates or destroys the monitor and then stores the new state. The
// stand-alone entry reads three pids, switches the monitors on, sets the debug level, sleeps while
// they report and switches them off again. Switches and entry alike return 1 for success and 0
// otherwise.
QZ_U8 _bPktMonVideo = 0;
QZ_U8 _bPktMonAudio = 0;
QZ_U8 _bPktMonPacket = 0;
QZ_U32 _u32PktMonDemoSeconds = 20;

namespace {

QZ_U32 _QZ_DEMO_PKT_MON_Create(QZ_U32 kind, QZ_U16 pid, QZ_U8 a, QZ_U8 b, QZ_U8 value) {
    // Any nonzero a or b sets its flag: a = 1 with b = 0 gives the base and PES flags without PTS.
    QZ_U8 flags = static_cast<QZ_U8>(QZ_PKTMON_FLAG_BASE | (a ? QZ_PKTMON_FLAG_PES : 0) | (b ? QZ_PKTMON_FLAG_PTS : 0));
    QZ_RESULT r = QZ_PKTMON_Create(kind, pid, flags, value);
    if (r == QZ_OK) return 1;
    std::printf("Error 0x%x: %s(%d) failed to QZ_PKTMON_Create(pid = 0x%x)!!!\n", r, "_QZ_DEMO_PKT_MON_Create",
                __LINE__, pid);
    return 0;
}

// A monitor is on or off: an enable value is taken as a truth value, so that a second "on"
// changes nothing and a value of 256 does not read as "off".
QZ_U32 switch_monitor(QZ_U8& state, QZ_U32 kind, const char* fn, const char* success, QZ_U32 enable, QZ_U32 pid,
                      QZ_U32 a, QZ_U32 b, QZ_U32 value) {
    QZ_U8 on = enable != 0;
    if (state == on) return 1;
    if (on) {
        // A transport stream pid has 13 bits, so higher bits are dropped: 0x2100 becomes 0x0100,
        // and the messages below show the reduced value.
        QZ_U16 p = static_cast<QZ_U16>(pid & 0x1FFF);
        if (_QZ_DEMO_PKT_MON_Create(kind, p, static_cast<QZ_U8>(a), static_cast<QZ_U8>(b), static_cast<QZ_U8>(value)) !=
            1) {
            std::printf("Error: %s(%d) failed to QZ_PKTMON_Create(pid = 0x%x)!!!\n", fn, __LINE__, p);
            // The state is left at off here, so a later "on" tries the creation again instead of
            // returning early.
            return 0;
        }
        // The caller's text is the format itself, so it must take a string, a line number and a
        // pid in that order.
        std::printf(success, fn, __LINE__, p);
    } else {
        (void)QZ_PKTMON_Destroy(kind);
    }
    state = on;
    return 1;
}

}  // namespace

QZ_U32 QZ_DEMO_PKTMON_Video(QZ_U32 u32Enable, QZ_U32 u32Pid, QZ_U32 u32FlagA, QZ_U32 u32FlagB, QZ_U32 u32Value) {
    return switch_monitor(_bPktMonVideo, E_QZ_PKTMON_KIND_VIDEO, __FUNCTION__,
                          "%s(%d) succeeded to create video(pid = 0x%x) packet monitor!!!\n", u32Enable, u32Pid, u32FlagA,
                          u32FlagB, u32Value);
}

QZ_U32 QZ_DEMO_PKTMON_Audio(QZ_U32 u32Enable, QZ_U32 u32Pid, QZ_U32 u32FlagA, QZ_U32 u32FlagB, QZ_U32 u32Value) {
    return switch_monitor(_bPktMonAudio, E_QZ_PKTMON_KIND_AUDIO, __FUNCTION__,
                          "%s(%d) succeeded to create audio(pid = 0x%x) packet monitor!!!\n", u32Enable, u32Pid, u32FlagA,
                          u32FlagB, u32Value);
}

QZ_U32 QZ_DEMO_PKTMON_Packet(QZ_U32 u32Enable, QZ_U32 u32Pid, QZ_U32 u32FlagA, QZ_U32 u32FlagB, QZ_U32 u32Value) {
    return switch_monitor(_bPktMonPacket, E_QZ_PKTMON_KIND_PACKET, __FUNCTION__,
                          "%s(%d) succeeded to create (pid = 0x%x) packet monitor!!!\n", u32Enable, u32Pid, u32FlagA,
                          u32FlagB, u32Value);
}

QZ_U32 QZ_DEMO_PKTMON_SetDebug(QZ_U32 u32Level) {
    static const char* const kNames[] = {"DBG: none", "DBG: error", "DBG: warning", "DBG: information", "DBG: all"};
    // The table has five names, so this check must come before the lookup; the level is unsigned
    // and needs no lower bound.
    if (u32Level > 4) {
        std::printf("unsupport debug mode\n");
        return 0;
    }
    std::printf("%s\n", kNames[u32Level]);
    (void)QZ_PKTMON_SetDebugLevel(u32Level);
    return 1;
}

int DEMO_PKTMON_main(void) {
    static const char* const kAsk[] = {"please enter video pid ", "please enter audio pid ", "please enter packet pid "};
    unsigned pid[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        std::printf("%s\n", kAsk[i]);
        char line[64];
        if (!dtv_read_line(line, sizeof line)) return 0;  // the end of input ends the demo
        int v = 0;
        // The pid is read as decimal, and input that is no number or lies outside 0 to 8191 leaves
        // it at 0. Typing 256 gives 0x100, while 0x100 reads as 0 because the conversion stops at
        // the x.
        if (std::sscanf(line, "%d", &v) == 1 && v >= 0 && v <= 0x1FFF) pid[i] = static_cast<unsigned>(v);
    }
    static const char* const kFail[] = {"Error: failed to QZ_PKTMON_Create  video pid = %u !!!\n",
                                        "Error: failed to QZ_PKTMON_Create  audio pid = %u !!!\n",
                                        "Error: failed to QZ_PKTMON_Create  packet pid = %u !!!\n"};
    QZ_U32 (*const on[3])(QZ_U32, QZ_U32, QZ_U32, QZ_U32, QZ_U32) = {QZ_DEMO_PKTMON_Video, QZ_DEMO_PKTMON_Audio,
                                                                      QZ_DEMO_PKTMON_Packet};
    for (int i = 0; i < 3; ++i) {
        if (on[i](1, pid[i], 1, 1, 0) != 1) {
            std::printf(kFail[i], pid[i]);
            std::printf("Error: failed to demo pktmon!!!\n");
            return 0;
        }
    }
    QZ_DEMO_PKTMON_SetDebug(4);
    sleep(_u32PktMonDemoSeconds);
    // With enable at 0 the other arguments are not used.
    for (int i = 0; i < 3; ++i) on[i](0, 0, 0, 0, 0);
    return 1;
}
