// The display-output stand-alone menu: one output fed by a video decoder, then command words
// and their numbers from standard input until "exit".
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "dtv/dtv_verdict.h"
#include "qz_demo_dispout.h"
#include "qz_demo_dispout_menu.h"
#include "qz_display.h"
#include "qz_gpio.h"
#include "qz_video.h"

// Runs a console session for one display output. Set-up starts the display, gets an output handle
// and a video decoder and connects them; a loop then reads command words and turns them into calls
// on that output, with a line printed around the call. The output handle and the argument slots
// live in the main function and keep their values between commands, while this decoder handle is a
// global that set-up fills and the connect commands pass on. Words and numbers come from the same
// input stream through two readers, so what one leaves unread the other meets next.
QZ_HANDLE _hVidDec = QZ_INVALID_HANDLE;

namespace {

// One word of at most 99 characters; the rest of a longer word is dropped. False at the end
// of input.
bool read_word(char (&word)[100]) {
    // Output may still sit in the buffer, so it is pushed out before the read blocks; otherwise
    // the user could be waiting at an invisible prompt.
    std::fflush(stdout);
    // An int and not a char, so that EOF stays distinct from all byte values and isspace gets the
    // range it accepts.
    int c;
    // Skips leading white space, including the line end that a number read earlier leaves behind.
    while ((c = std::fgetc(stdin)) != EOF && std::isspace(c)) {
    }
    // The input ended before a word began: the caller's buffer is left as it was.
    if (c == EOF) return false;
    size_t n = 0;
    while (c != EOF && !std::isspace(c)) {
        // One place is kept for the terminator: n stops at 99 in the 100-byte array. Further
        // characters are still read, so the tail of a long word does not turn up as the next
        // command.
        if (n < sizeof word - 1) word[n++] = static_cast<char>(c);
        c = std::fgetc(stdin);
    }
    // A word cut off by the end of input still counts; it is the next call that returns false.
    word[n] = '\0';
    return true;
}

// A number answered with "%d"; false when none comes (end of input or not a number, whose
// word is dropped), which ends the menu.
bool read_number(QZ_U32* out) {
    std::fflush(stdout);
    // Read as a signed decimal and then converted: -1 becomes 4294967295 in *out, and the menu's
    // prints cast it back, so the console shows -1 again.
    int v = 0;
    // The result is 1 for a number, 0 when the text is not one and EOF at the end of input. For
    // "12abc" the answer is 12, and "abc" waits for the next read.
    int r = std::scanf("%d", &v);
    if (r != 1) {
        // On 0 scanf leaves the unmatched text in the stream, so it has to be taken out here; at
        // the end of input there is nothing to remove.
        if (r == 0) {
            char junk[100];
            read_word(junk);
        }
        // *out is not written on this path, so the caller's slot keeps its former value.
        return false;
    }
    *out = static_cast<QZ_U32>(v);
    return true;
}

// The prompt needs no line end, because read_number flushes before it waits. The answer tells
// whether a number came, which lets callers chain questions with &&.
bool ask(const char* prompt, QZ_U32* out) {
    std::printf("%s", prompt);
    return read_number(out);
}

// Used as the prompt of the 3D command. The values are not continuous (6, 8, 15), and the answer
// goes on without being checked against this list.
const char* const k3dFormats =
    "E_QZ_DISPOUT_3D_FramePacking = 0,\nE_QZ_DISPOUT_3D_FieldAlternative = 1,\nE_QZ_DISPOUT_3D_LineAlternative = 2,\n"
    "E_QZ_DISPOUT_3D_SidebySide_FULL = 3,\nE_QZ_DISPOUT_3D_L_Dep = 4,\nE_QZ_DISPOUT_3D_L_Dep_Graphic_Dep = 5,\n"
    "E_QZ_DISPOUT_3D_TopandBottom = 6,\nE_QZ_DISPOUT_3D_SidebySide_Half = 8,\nE_QZ_DISPOUT_3D_Not_in_Use = 15,\n";

// `text` is used as the printf format, so it must hold exactly one %d. The value printed and
// returned is the shared last result, so a step has to leave its result there before it comes
// here. The caller passes its own line so that the verdict points at the failed step.
int setup_failed(const char* text, int line) {
    std::printf(text, static_cast<int>(_s32DispoutLastResult));
    DTV_VERDICT_FAIL("qz_demo_dispout", line, "DEMO_DISPOUT_main");
    return _s32DispoutLastResult;
}

}  // namespace

// Set-up runs in a straight line and leaves at the first failed step. API failures go through
// setup_failed, while a missing device number or a GPIO failure ends the menu with 0.
int DEMO_DISPOUT_main(void) {
    QZ_HANDLE h = QZ_INVALID_HANDLE, got = QZ_INVALID_HANDLE;
    QZ_U32 type = 0, id = 0;
    std::printf("bf QZ_DISPLAY_Init! \n ");
    QZ_DISPLAY_InitParams_t dinit{2};
    _s32DispoutLastResult = QZ_DISPLAY_Init(&dinit);
    if (_s32DispoutLastResult != QZ_OK) return setup_failed("QZ_DISPLAY_Init(&stDisplayInitParams) return FALSE,return = %d!!\n", __LINE__);
    QZ_DISPOUT_SetDebug(0, 4);
    std::printf("bf QZ_DEMO_DISPOUT_Init! \n ");
    // The demo-level functions tested in set-up report success with 0, so they are compared with 0
    // and not with QZ_OK.
    if (QZ_DEMO_DISPOUT_Init() != 0) return setup_failed("QZ_DEMO_DISPOUT_Init() return FALSE,return = %d!!\n", __LINE__);
    std::printf("bf QZ_DEMO_DISPOUT_Open! \n ");
    std::printf("please enter device type:\n ");
    std::printf("E_QZ_DISPOUT_DEVICE_PANEL    = 0,\nE_QZ_DISPOUT_DEVICE_FRC      = 1,\nE_QZ_DISPOUT_DEVICE_HDMI  = 2,\n"
                "E_QZ_DISPOUT_DEVICE_YPBPR = 3,\nE_QZ_DISPOUT_DEVICE_CVBS  = 4,\nE_QZ_DISPOUT_DEVICE_MAX      = 0xFF,\n");
    if (!read_number(&type)) return 0;
    std::printf("please enter device id:\n ");
    if (!read_number(&id)) return 0;
    // An output that already gives out a handle for this type and id is reused through a strong
    // duplicate; otherwise the menu opens it. Both ways end with a single handle in h.
    if (QZ_DISPOUT_GetHandle(type, id, &got) == QZ_OK) {
        _s32DispoutLastResult = QZ_DISPOUT_DupHandle(got, 1, &h);
        if (_s32DispoutLastResult != QZ_OK) return setup_failed("QZ_DISPOUT_DupHandle(hDispoutGet,TRUE,&hDispout) return FALSE,return = %d!!\n", __LINE__);
        // Given back only after the duplicate exists, since the duplicate is made from it. From
        // here on the menu holds the output through h.
        QZ_DISPOUT_Close(got);
    } else if (QZ_DEMO_DISPOUT_Open(&h, &type, &id) != 0) {
        return setup_failed("QZ_DEMO_DISPOUT_Open(&hDispout,(QZ_U32 *)&arg1,(QZ_U32 *)&arg2) return FALSE,return = %d!!\n", __LINE__);
    }
    std::printf("bf QZ_VIDEO_Init! \n ");
    QZ_VIDEO_InitParams_t vinit{};
    _s32DispoutLastResult = QZ_VIDEO_Init(&vinit);
    if (_s32DispoutLastResult != QZ_OK) return setup_failed("QZ_VIDEO_Init(&stVideoInitParams) return FALSE,return = %d!!\n", __LINE__);
    std::printf("bf QZ_VIDEO_Open! \n ");
    QZ_VIDEO_PlayerAttr_t player{};
    _s32DispoutLastResult = QZ_VIDEO_Open(&player, &_hVidDec);
    if (_s32DispoutLastResult != QZ_OK) return setup_failed("QZ_VIDEO_Open(&stPlayerAttr, &_hVidDec) return FALSE,return = %d!!\n", __LINE__);
    std::printf("bf QZ_DISPOUT_ConnectInput! \n ");
    // Needs both the output and the decoder handle, so it can only come after the two opening
    // steps.
    _s32DispoutLastResult = QZ_DISPOUT_ConnectInput(h, _hVidDec);
    if (_s32DispoutLastResult != QZ_OK) return setup_failed("QZ_DISPOUT_ConnectInput(hDispout,_hVidDec) return FALSE,return = %d!!\n", __LINE__);
    QZ_GPIO_InitParams_t ginit{};
    QZ_GPIO_OpenParams_t gopen{};
    QZ_HANDLE gpio = QZ_INVALID_HANDLE;
    // The || stops at the first failure, so opening is not tried when the GPIO initialisation
    // failed.
    if (QZ_GPIO_Init(&ginit) != QZ_OK || QZ_GPIO_Open(&gopen, &gpio) != QZ_OK) return 0;
    std::printf("bf QZ_DISPOUT_SetDebug! \n ");

    // Declared outside the loop, so values carry over. After a timing command answered with 5, the
    // teletext command, which asks nothing, still prints arg1=5.
    QZ_U32 a1 = 0, a2 = 0, a3 = 0;
    QZ_DISPOUT_PwmSetting_t pwm{};
    char word[100];
    // These helpers capture by reference and so print what a1 holds at the time of the call, not
    // at their definition.
    auto bf_n = [&](const char* w) { std::printf("bf %s:arg1=%d\n", w, static_cast<int>(a1)); };
    auto bf_l = [&](const char* w) { std::printf("bf %s\n", w); };
    auto af = [&](const char* w, QZ_U32 r) { std::printf("af %s ,ret value = %d\n", w, static_cast<int>(r)); };
    // The flow's result is an argument here, so the flow has finished, and has written a1 if it
    // does so, before this body prints a1.
    auto af_r = [&](const char* w, QZ_U32 r) {
        std::printf("af %s ,ret value = %d===arg1=%d!\n", w, static_cast<int>(r), static_cast<int>(a1));
    };
    // A command with one prompt whose answer goes to the first slot, then the flow.
    auto one = [&](const char* w, const char* prompt, QZ_U32 (*flow)(QZ_HANDLE, QZ_U32)) {
        // False means only that no number came. A flow that fails is printed with its return value
        // and the menu goes on. With a null prompt the question is skipped and a1 is used as it
        // stands.
        if (prompt && !ask(prompt, &a1)) return false;
        bf_n(w);
        af(w, flow(h, a1));
        return true;
    };
    // The preset replaces the previous command's number, so a flow that writes nothing shows the
    // preset and not a stale value. n_line chooses whether the first line shows a1.
    auto read_into = [&](const char* w, QZ_U32 preset, bool n_line, QZ_U32 (*flow)(QZ_HANDLE, QZ_U32*)) {
        a1 = preset;
        if (n_line) bf_n(w);
        else bf_l(w);
        af_r(w, flow(h, &a1));
    };
    // One command per turn, matched exactly and with case. A word that matches no branch leaves ok
    // true, so the loop simply asks again.
    for (;;) {
        std::puts("enter cmd :");
        if (!read_word(word)) return 0;  // the end of input ends the menu
        std::printf("cmd : %s\n", word);
        // Copied into a string so that == compares the text and not two addresses.
        std::string w = word;
        bool ok = true;
        if (w == "exit") return 0;
        else if (w == "QZ_DEMO_DISPOUT_SetTimingType") ok = one(word, "please enter output timing \n ", QZ_DEMO_DISPOUT_SetTimingType);
        else if (w == "QZ_DEMO_DISPOUT_SetColorType") ok = one(word, "please enter set color \n ", [](QZ_HANDLE x, QZ_U32 v) { return QZ_DEMO_DISPOUT_SetColorType(x, &v); });
        else if (w == "QZ_DEMO_DISPOUT_SetOutputPath") {
            // The && stops at the first missing answer, so the second question is not shown after
            // the input has ended.
            ok = ask("please enter output path\n 0: HDMI \n1: YPBPR \n2: CVBS1 \n3: CVBS2 \n", &a1) &&
                 ask("please enter enbale or disable\n 0: disable \n1: enbale \n", &a2);
            if (ok) std::printf("bf QZ_DEMO_DISPOUT_SetOutputPath:arg1=%d,arg2=%d\n", static_cast<int>(a1), static_cast<int>(a2));
        } else if (w == "QZ_DEMO_DISPOUT_SetColorDepthType") ok = one(word, "please enter set color depth\n ", [](QZ_HANDLE x, QZ_U32 v) { return QZ_DEMO_DISPOUT_SetColorDepthType(x, &v); });
        else if (w == "QZ_DEMO_DISPOUT_SetOutputMode") ok = one(word, "please enter set output mode\n ", [](QZ_HANDLE x, QZ_U32 v) { return QZ_DEMO_DISPOUT_SetOutputMode(x, &v); });
        else if (w == "QZ_DEMO_DISPOUT_Set3DFormat") {
            // Only a heading; the list that follows is the real prompt, printed by the helper
            // before it reads the answer.
            std::printf("please enter set 3D Format\n ");
            ok = one(word, k3dFormats, QZ_DEMO_DISPOUT_Set3DFormat);
        } else if (w == "QZ_DEMO_DISPOUT_SetTvSystem") ok = one(word, "please enter set TvSystem\n ", QZ_DEMO_DISPOUT_SetTvSystem);
        else if (w == "QZ_DEMO_DISPOUT_FRC_SetAttr") {
            // The attribute type has its own variable, because a1 carries the value and both are
            // passed by address.
            QZ_U32 t = 0;
            // No switch surrounds this, so the break leaves the command loop and reaches the final
            // return.
            if (!(ok = ask("please enter set Type\n ", &t))) break;
            std::printf("QZ_DEMO_DISPOUT_FRC_SetAttr Type:arg1=%d\n", static_cast<int>(t));
            QZ_U32 r;
            // Type 15 takes a record built from two numbers; other types take a single 32-bit
            // value.
            if (t != 15) {
                if (!(ok = read_number(&a1))) break;
                std::printf("QZ_DEMO_DISPOUT_FRC_SetAttr Type:arg1=%d\n", static_cast<int>(a1));
                r = QZ_DEMO_DISPOUT_FRC_SetAttr(h, &t, &a1);
            } else {
                // The FRC timing is two 32-bit timings, as the output reads it.
                if (!(ok = read_number(&a2) && read_number(&a3))) break;
                std::printf("QZ_DEMO_DISPOUT_FRC_SetAttr Type:arg2=%d\n", static_cast<int>(a2));
                std::printf("QZ_DEMO_DISPOUT_FRC_SetAttr Type:arg3=%d\n", static_cast<int>(a3));
                // The answers go in reversed: entering 10 and then 20 gives {20, 10}, with the
                // second answer in the first member.
                QZ_DISPOUT_FrcTiming_t timing{a3, a2};
                r = QZ_DEMO_DISPOUT_FRC_SetAttr(h, &t, &timing);
            }
            af(word, r);
        } else if (w == "QZ_DEMO_DISPOUT_TtxData") {
            bf_n(word);
            // 24 is the length of the text without its terminating zero; the two must change
            // together.
            af(word, QZ_DEMO_DISPOUT_TtxData(h, reinterpret_cast<const QZ_U8*>("test for send ttx data!!"), 24, 1));
        } else if (w == "QZ_DEMO_DISPOUT_SetBacklight") ok = one(word, "please enter set SetBacklight:0 disable;1 enable\n ", [](QZ_HANDLE x, QZ_U32 v) { return QZ_DEMO_DISPOUT_SetBacklight(x, static_cast<QZ_U8>(v)); });
        else if (w == "QZ_DEMO_DISPOUT_SetPwm") {
            // The answers are matched by position: kPrompts[k] asks for v[k], and the assignments
            // below rely on the same order.
            QZ_U32 v[7];
            static const char* const kPrompts[] = {"u32Period", "u32Duty", "u32Shift", "u16Div", "bDben", "bResetEn", "bVdben"};
            // Stops at the first missing answer. The entries of v left unfilled are not read, as
            // the break below comes before their use.
            for (int k = 0; k < 7 && ok; ++k) {
                char prompt[48];
                // The longest name has 9 characters, which makes 31 with the fixed text, so 48
                // bytes leave room.
                std::snprintf(prompt, sizeof prompt, "please enter %s value:\n ", kPrompts[k]);
                ok = ask(prompt, &v[k]);
            }
            if (!ok) break;
            // The shared record is touched only once all seven answers are in; clearing it also
            // zeroes the members not set below.
            pwm = QZ_DISPOUT_PwmSetting_t{};
            pwm.u16SizeofStructure = sizeof pwm;
            pwm.u32Period = v[0];
            pwm.u32Duty = v[1];
            pwm.u32Shift = v[2];
            // The casts keep the low bits only: a divider of 65537 becomes 1, and a flag of 256
            // becomes 0.
            pwm.u16Div = static_cast<QZ_U16>(v[3]);
            pwm.bDben = static_cast<QZ_U8>(v[4]);
            pwm.bResetEn = static_cast<QZ_U8>(v[5]);
            pwm.bVdben = static_cast<QZ_U8>(v[6]);
            bf_l(word);
            af(word, QZ_DEMO_DISPOUT_SetPwm(h, &pwm));
        } else if (w == "QZ_DEMO_DISPOUT_GetPwm") {
            // Drops what an earlier set command left in the record. The size is written again
            // because the clearing wiped it.
            pwm = QZ_DISPOUT_PwmSetting_t{};
            pwm.u16SizeofStructure = sizeof pwm;
            af(word, QZ_DEMO_DISPOUT_GetPwm(h, &pwm));
        } else if (w == "QZ_DEMO_DISPOUT_SetVCC") ok = one(word, "please enter set SetVCC:0 disable;1 enable\n ", [](QZ_HANDLE x, QZ_U32 v) { return QZ_DEMO_DISPOUT_SetVCC(x, static_cast<QZ_U8>(v)); });
        else if (w == "QZ_DEMO_DISPOUT_SetPanelOutputMode") {
            std::printf("please enter set SetPanelOutputMode:\n ");
            ok = one(word, "E_QZ_DISPOUT_PANEL_OUTPUT_NO_OUTPUT = 0,\nE_QZ_DISPOUT_PANEL_OUTPUT_CLK_ONLY = 1,\nE_QZ_DISPOUT_PANEL_OUTPUT_DATA_ONLY = 2,\nE_QZ_DISPOUT_PANEL_OUTPUT_CLK_DATA = 3,\n", QZ_DEMO_DISPOUT_SetPanelOutputMode);
        } else if (w == "QZ_DEMO_DISPOUT_ChangePanelId") {
            if (!(ok = ask("please enter change panel id:\n ", &a1))) break;
            bf_n(word);
            af(word, QZ_DEMO_DISPOUT_ChangePanelId(&h, a1));  // the menu's handle follows the panel
        } else if (w == "QZ_DEMO_DISPOUT_DeInit") {
            std::puts("bf QZ_DEMO_DISPOUT_DeInit:arg1!");
            af(word, QZ_DEMO_DISPOUT_DeInit());
        } else if (w == "QZ_DEMO_DISPOUT_Close") {
            std::puts("bf QZ_DEMO_DISPOUT_Close:arg1!");
            af(word, QZ_DEMO_DISPOUT_Close(h));
        } else if (w == "QZ_DEMO_DISPOUT_UserCmd") { bf_l(word); af(word, QZ_DEMO_DISPOUT_UserCmd(h)); }
        else if (w == "QZ_DEMO_DISPOUT_PowerOn") { bf_l(word); af(word, QZ_DEMO_DISPOUT_PowerOn(h)); }
        else if (w == "QZ_DEMO_DISPOUT_PowerOff") { bf_l(word); af(word, QZ_DEMO_DISPOUT_PowerOff(h)); }
        else if (w == "QZ_DEMO_DISPOUT_GetColorType") read_into(word, 0, true, QZ_DEMO_DISPOUT_GetColorType);
        else if (w == "QZ_DEMO_DISPOUT_GetOutputMode") read_into(word, 0, true, QZ_DEMO_DISPOUT_GetOutputMode);
        else if (w == "QZ_DEMO_DISPOUT_Get3DFormat") read_into(word, 0, false, QZ_DEMO_DISPOUT_Get3DFormat);
        else if (w == "QZ_DEMO_DISPOUT_GetBacklight" || w == "QZ_DEMO_DISPOUT_GetVCC") {
            // These flows write a single byte, so they get a byte variable, which is then widened
            // into a1 for the print. It starts at 0, the value shown if nothing is written.
            QZ_U8 b = 0;
            a1 = 0;
            bf_l(word);
            QZ_U32 r = w == "QZ_DEMO_DISPOUT_GetVCC" ? QZ_DEMO_DISPOUT_GetVCC(h, &b) : QZ_DEMO_DISPOUT_GetBacklight(h, &b);
            a1 = b;
            af_r(word, r);
        } else if (w == "QZ_DEMO_DISPOUT_ConnectInput" || w == "QZ_DEMO_DISPOUT_ConnectDisplay" || w == "QZ_DEMO_DISPOUT_ConnectWindow") {
            // The connect calls give back no number, so a1 is cleared to keep an older answer out
            // of the closing line.
            a1 = 0;
            bf_l(word);
            QZ_U32 r = w == "QZ_DEMO_DISPOUT_ConnectInput"     ? QZ_DEMO_DISPOUT_ConnectInput(h, _hVidDec)
                       : w == "QZ_DEMO_DISPOUT_ConnectDisplay" ? QZ_DEMO_DISPOUT_ConnectDisplay(h, _hVidDec)
                                                               : QZ_DEMO_DISPOUT_ConnectWindow(h, _hVidDec);
            af_r(word, r);
        } else if (w == "QZ_DEMO_DISPOUT_EnableMute" || w == "QZ_DEMO_DISPOUT_DisableMute") {
            // Passed by address, so the closing line shows whatever the flow left in it.
            a1 = 1;
            bf_l(word);
            af_r(word, w == "QZ_DEMO_DISPOUT_EnableMute" ? QZ_DEMO_DISPOUT_EnableMute(h, &a1) : QZ_DEMO_DISPOUT_DisableMute(h, &a1));
        } else if (w == "QZ_DEMO_DISPOUT_SetAudioConfiguration") {
            // No question is asked: the fixed values 3, 2 and 0 go in by address, and the closing
            // line shows only the first.
            a1 = 3, a2 = 2, a3 = 0;
            bf_l(word);
            af_r(word, QZ_DEMO_DISPOUT_SetAudioConfiguration(h, &a1, &a2, &a3));
        } else if (w == "QZ_DEMO_DISPOUT_GetAudioConfiguration") {
            // Cleared first, so a read that writes nothing prints zeros instead of older answers.
            a1 = a2 = a3 = 0;
            bf_l(word);
            QZ_U32 r = QZ_DEMO_DISPOUT_GetAudioConfiguration(h, &a1, &a2, &a3);
            std::printf("af QZ_DEMO_DISPOUT_GetAudioConfiguration ,ret value = %d===arg1=%darg2=%darg3=%d!\n", static_cast<int>(r),
                        static_cast<int>(a1), static_cast<int>(a2), static_cast<int>(a3));
        } else if (w == "QZ_DEMO_DISPOUT_GetTimingType") read_into(word, 0, false, QZ_DEMO_DISPOUT_GetTimingType);
        else if (w == "QZ_DEMO_DISPOUT_DumpInfo") {
            a1 = 0;
            bf_l(word);
            af_r(word, QZ_DEMO_DISPOUT_DumpInfo(1));
        } else if (w == "setTvSystem") {
            std::puts("please enter tv system:\nNTSC     = 0,\nNTSC_443 = 1,\nNTSC_J   = 2,\nPAL_M    = 3,\nPAL_N    = 4,\nPAL_NC   = 5,\nPAL      = 6,");
            ok = read_number(&a1);
        } else if (w == "QZ_DEMO_DISPOUT_SetBacklightValue") ok = one(word, "please enter set SetBacklight value:\n ", QZ_DEMO_DISPOUT_SetBacklightValue);
        else if (w == "QZ_DEMO_DISPOUT_GetBacklightValue") read_into(word, 0, false, QZ_DEMO_DISPOUT_GetBacklightValue);
        else if (w == "QZ_DEMO_DISPOUT_SetPanelSsc") {
            ok = ask("please enter bSscEnable value:\n ", &a1) && ask("please enter u16SscSpan value:\n ", &a2) &&
                 ask("please enter u16SscStep value:\n ", &a3);
            if (!ok) break;
            bf_l(word);
            // The masks cut the answers to 8 and 16 bits: an enable value of 256 becomes 0, and a
            // span of 65537 becomes 1.
            af(word, QZ_DEMO_DISPOUT_SetPanelSsc(h, a1 & 0xFF, a2 & 0xFFFF, a3 & 0xFFFF));
        } else if (w == "QZ_DEMO_DISPOUT_GetPanelSsc") {
            // The flow writes one 8-bit and two 16-bit values, so it needs variables of just those
            // widths; they are copied to the slots for printing.
            QZ_U8 e = 0;
            QZ_U16 s = 0, t = 0;
            bf_l(word);
            QZ_U32 r = QZ_DEMO_DISPOUT_GetPanelSsc(h, &e, &s, &t);
            a1 = e, a2 = s, a3 = t;
            std::printf("af QZ_DEMO_DISPOUT_GetPanelSsc ,ret value = %d===arg1=%d,arg2=%d,arg3=%d!\n", static_cast<int>(r),
                        static_cast<int>(a1), static_cast<int>(a2), static_cast<int>(a3));
        } else if (w == "QZ_DEMO_DISPOUT_GetPanelInfo") {
            QZ_U16 pw = 0, ph = 0;
            bf_l(word);
            QZ_U32 r = QZ_DEMO_DISPOUT_GetPanelInfo(h, &pw, &ph);
            a1 = pw, a2 = ph;
            std::printf("af QZ_DEMO_DISPOUT_GetPanelInfo ,ret value = %d===arg1=%d,arg2=%d!\n", static_cast<int>(r),
                        static_cast<int>(a1), static_cast<int>(a2));
        } else if (w == "QZ_DEMO_DISPOUT_GetPwmRange") {
            bf_l(word);
            // This flow takes 32-bit values, so the slots go in directly, without the narrower
            // locals of the panel reads.
            QZ_U32 r = QZ_DEMO_DISPOUT_GetPwmRange(h, &a1, &a2);
            std::printf("af QZ_DEMO_DISPOUT_GetPwmRange ,ret value = %d===arg1=%d,arg2=%d!\n", static_cast<int>(r),
                        static_cast<int>(a1), static_cast<int>(a2));
        } else if (w == "QZ_DEMO_DISPOUT_SetAudioMute") ok = one(word, "please enter set audio mute\n ", [](QZ_HANDLE x, QZ_U32 v) { return QZ_DEMO_DISPOUT_SetAudioMute(x, &v); });
        else if (w == "QZ_DEMO_DISPOUT_GetAudioMute") read_into(word, 0, false, QZ_DEMO_DISPOUT_GetAudioMute);
        else if (w == "QZ_DEMO_DISPOUT_SetAudioSourceFormat") ok = one(word, "please enter set audio source format\n ", [](QZ_HANDLE x, QZ_U32 v) { return QZ_DEMO_DISPOUT_SetAudioSourceFormat(x, &v); });
        else if (w == "QZ_DEMO_DISPOUT_SetCecEnable") ok = one(word, "please enter set CEC flag\n ", [](QZ_HANDLE x, QZ_U32 v) { QZ_U8 b = static_cast<QZ_U8>(v); return QZ_DEMO_DISPOUT_SetCecEnable(x, &b); });
        // Reached with false only when a number was missing; a failed demo call does not end the
        // menu.
        if (!ok) break;
    }
    return 0;  // no answer came: the menu ends instead of spinning
}
