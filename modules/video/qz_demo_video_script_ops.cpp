// Video decoder and video monitor console commands: one command per API operation, on the
// handle the slot rule picks.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "video/qz_demo_video_flow.h"
#include "video/qz_demo_video_script.h"
#include "video/qz_demo_video_script_rules.h"

namespace blk = qz_demo_blocks;
using namespace qz_demo_video_script;

namespace {

// Runs the decoder and monitor operations of the console, most of them through one shared path:
// pick the handle by slot and table type, print an information line, call the API, and turn its
// result into 1 or 0. Each command supplies two small functions, one making the line from the
// handle and one making the call. Queries print after the call instead, since their value doesn't
// exist earlier. Commands with extra checks or a wait, such as playing a still frame, write the
// steps out themselves. Callback and clear settings live in global records that keep their
// contents between commands.
template <class... A>
std::string text(const char* format, A... args) {
    // snprintf cuts a longer line to 255 characters plus the terminator, so an oversized message
    // is shortened and can't overrun the buffer.
    char buf[256];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

// Slot rule, the info line (made from the picked handle; none when `line_of` gives ""), the call.
template <class Info, class Api>
QZ_U32 command(const ConsoleTables& t, QZ_U32 index, QZ_U32 type, const char* fn, int line, const char* call,
               Info&& line_of, Api&& api) {
    // May stay uninitialised: pick writes it only when it returns true, and the next line leaves
    // otherwise.
    QZ_HANDLE h;
    if (!pick(t, index, type, fn, line, &h)) return 0;
    // The line is made and printed before the call, so the log shows what was attempted even if
    // the API blocks or fails.
    std::string s = line_of(h);
    if (!s.empty()) info(fn, line, s.c_str());
    // An empty slot gets this far with the invalid handle, and the API's answer to it decides the
    // result. State changes placed inside api happen only once the slot has been accepted.
    return judge(fn, line, call, api(h));
}

// The empty string tells command to print nothing. It's used where there is nothing to show or
// where the value is known only after the call.
auto no_info = [](QZ_HANDLE) { return std::string(); };

auto id_line(QZ_U8 id) {
    // The id is captured by value because the returned function outlives this call; a reference to
    // the parameter would dangle. The handle is cast to int to match %d.
    return [id](QZ_HANDLE h) { return text("pu8DecoderID:%d, hVideo:%d\n", id, static_cast<int>(h)); };
}

}  // namespace

// ---------------------------------------------------------------- video

QZ_U32 QZ_DEMO_SCRIPT_VIDEO_Init(void) {
    // The size comes first in the record and the remaining field is zero.
    QZ_VIDEO_InitParams_t stInitParam{sizeof(QZ_VIDEO_InitParams_t), 0};
    return judge(__FUNCTION__, __LINE__, "QZ_VIDEO_Init(&stInitParam)", QZ_VIDEO_Init(&stInitParam));
}

// Takes no handle, so there's no slot to check and the result goes straight to judge.
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_DeInit(void) { return judge(__FUNCTION__, __LINE__, "QZ_VIDEO_DeInit()", QZ_VIDEO_DeInit()); }

QZ_U32 QZ_DEMO_SCRIPT_VIDEO_Start(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_VIDEO_CodecType_e eCodecType,
                                  QZ_DEMO_SCRIPT_ParamFromType_e) {
    // The functions passed here capture by reference, which works because command runs them before
    // it returns. Don't store them for later use.
    return command(
        kVideoTables, u8DecoderID, eType, __FUNCTION__, __LINE__, "QZ_VIDEO_Start(hVideo, eCodecType)",
        [&](QZ_HANDLE h) {
            return text("u8DecoderID:%d, hVideo:%d, eCodecType:%d\n", u8DecoderID, static_cast<int>(h), eCodecType);
        },
        [&](QZ_HANDLE h) { return QZ_VIDEO_Start(h, eCodecType); });
}

QZ_U32 QZ_DEMO_SCRIPT_VIDEO_Stop(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType) {
    // The handle comes from the picked slot and stays there; stopping doesn't remove it from the
    // table, which is the close command's work.
    return command(kVideoTables, u8DecoderID, eType, __FUNCTION__, __LINE__, "QZ_VIDEO_Stop(hVideo)", id_line(u8DecoderID),
                   [](QZ_HANDLE h) { return QZ_VIDEO_Stop(h); });
}

QZ_U32 QZ_DEMO_SCRIPT_VIDEO_Pause(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType) {
    return command(kVideoTables, u8DecoderID, eType, __FUNCTION__, __LINE__, "QZ_VIDEO_Pause(hVideo)",
                   id_line(u8DecoderID), [](QZ_HANDLE h) { return QZ_VIDEO_Pause(h); });
}

QZ_U32 QZ_DEMO_SCRIPT_VIDEO_Resume(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType) {
    return command(kVideoTables, u8DecoderID, eType, __FUNCTION__, __LINE__, "QZ_VIDEO_Resume(hVideo)",
                   id_line(u8DecoderID), [](QZ_HANDLE h) { return QZ_VIDEO_Resume(h); });
}

// One command for both directions: bFreeze goes to the API as given and appears in the information
// line.
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_FreezeDisp(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_BOOL bFreeze,
                                       QZ_DEMO_SCRIPT_ParamFromType_e) {
    return command(
        kVideoTables, u8DecoderID, eType, __FUNCTION__, __LINE__, "QZ_VIDEO_FreezeDisp(hVideo, bFreeze)",
        [&](QZ_HANDLE h) {
            return text("pu8DecoderID:%d, hVideo:%d, bFreeze:%d\n", u8DecoderID, static_cast<int>(h), bFreeze);
        },
        [&](QZ_HANDLE h) { return QZ_VIDEO_FreezeDisp(h, bFreeze); });
}

// Written out in full because it has refusals before the call, accepts a second result code and
// waits afterwards. The checks run in the order slot, parameter source, codec, so with several bad
// arguments the first of these is the one reported.
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_PlayIFrame(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType,
                                       QZ_DEMO_SCRIPT_ParamFromType_e eFrom, QZ_VIDEO_CodecType_e eCodecType, QZ_S8) {
    QZ_HANDLE hVideo;
    if (!pick(kVideoTables, u8DecoderID, eType, __FUNCTION__, __LINE__, &hVideo)) return 0;
    // Only the built-in frames can be played; any other source ends here before the decoder is
    // touched.
    if (eFrom != E_QZ_DEMO_SCRIPT_PARAM_FROM_STORED) {
        blk::err_text(_u8VideoDemoDbgLevel, __FUNCTION__, __LINE__, "Not Support now\n");
        return 0;
    }
    // The two codecs accepted here are the only ones for which a built-in frame is requested
    // below.
    if (eCodecType == E_QZ_VIDEO_CODEC_MPEG2) {
        info(__FUNCTION__, __LINE__, "play mpeg 2...\n");
    } else if (eCodecType == E_QZ_VIDEO_CODEC_H264) {
        info(__FUNCTION__, __LINE__, "play h.264 2...\n");
    } else {
        blk::err_text(_u8VideoDemoDbgLevel, __FUNCTION__, __LINE__, "Not Support Codec Type\n");
        return 0;
    }
    // The frame record depends on the codec, so the request has to follow the codec check.
    QZ_VIDEO_IFrameData_t stIFrameData = QZ_DEMO_VIDEO_BuiltInIFrame(eCodecType);
    QZ_RESULT r = QZ_VIDEO_PlayIFrame(hVideo, &stIFrameData);
    // A not-supported answer doesn't end the command: it goes on to the wait like a success. Any
    // other error is reported and gives 0.
    if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) {
        blk::err_call(_u8VideoDemoDbgLevel, __FUNCTION__, __LINE__, "QZ_VIDEO_PlayIFrame(hVideo, &stIFrameData)", r);
        return 0;
    }
    // Polls until the decoder can describe a picture. The wait is bounded: 51 tries with a 10 ms
    // sleep after each failed one come to about 510 ms, plus the time of the calls.
    for (int i = 0; i < 51; ++i) {
        // Made anew in every round, so nothing written by a failed query carries over, and the
        // size is set again before the record is handed over.
        QZ_VIDEO_PictureInfo_t pi{};
        pi.u16Size = sizeof pi;
        if (QZ_VIDEO_GetAttr(hVideo, E_QZ_VIDEO_ATTR_PICTURE_INFO, &pi) == QZ_OK) {
            info(__FUNCTION__, __LINE__, text("video status ok break..., Image:W:%d: H%d\n", pi.u16Width, pi.u16Height).c_str());
            // Leaves before the sleep, so a picture that is ready at once costs no delay.
            break;
        }
        info(__FUNCTION__, __LINE__, "Sleeping...");
        usleep(10 * 1000);
    }
    blk::pass(_u8VideoDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

// Uses the same slot and type choice as the play command; give both the same values to act on the
// same handle.
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_StopIFrame(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType) {
    return command(kVideoTables, u8DecoderID, eType, __FUNCTION__, __LINE__, "QZ_VIDEO_StopIFrame(hVideo)",
                   id_line(u8DecoderID), [](QZ_HANDLE h) { return QZ_VIDEO_StopIFrame(h); });
}

QZ_U32 QZ_DEMO_SCRIPT_VIDEO_RegisterCallback(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType,
                                             QZ_U32 u32EventFlags) {
    return command(
        kVideoTables, u8DecoderID, eType, __FUNCTION__, __LINE__, "QZ_VIDEO_RegisterCallback(hVideo, &_stCallbackParams)",
        [&](QZ_HANDLE h) {
            return text("pu8DecoderID:%d, hVideo:%d, u32EventFlags:%u\n", u8DecoderID, static_cast<int>(h), u32EventFlags);
        },
        [&](QZ_HANDLE h) {
            // ORed in, not assigned, so earlier events stay registered: 0x1 followed by 0x4 leaves
            // 0x5. It must come before the call, which reads the flags from this record.
            _stCallbackParams.u32EventFlags |= u32EventFlags;
            return QZ_VIDEO_RegisterCallback(h, &_stCallbackParams);
        });
}

QZ_U32 QZ_DEMO_SCRIPT_VIDEO_UnRegisterCallback(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType,
                                               QZ_U32 u32EventFlags) {
    return command(
        kVideoTables, u8DecoderID, eType, __FUNCTION__, __LINE__, "QZ_VIDEO_UnRegisterCallback(hVideo, u32EventFlags)",
        [&](QZ_HANDLE h) {
            return text("pu8DecoderID:%d, hVideo:%d, u32EventFlags:%u\n", u8DecoderID, static_cast<int>(h), u32EventFlags);
        },
        [&](QZ_HANDLE h) {
            // Clears just the given bits, 0x5 without 0x1 leaving 0x4. Without this step the next
            // register command would bring the removed events back.
            _stCallbackParams.u32EventFlags &= ~u32EventFlags;
            // The API is given the flags to remove, not the record with those that remain.
            return QZ_VIDEO_UnRegisterCallback(h, u32EventFlags);
        });
}

QZ_U32 QZ_DEMO_SCRIPT_VIDEO_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel) {
    return judge(__FUNCTION__, __LINE__, "QZ_VIDEO_SetDebug(QZ_DBG_CMD_SET_LEVEL ,eDbgLevel)",
                 QZ_VIDEO_SetDebug(QZ_DBG_CMD_SET_LEVEL, eDbgLevel));
}

QZ_U32 QZ_DEMO_SCRIPT_VIDEO_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel) {
    // Set before the pass message, so that message already obeys the new level: choosing the error
    // level hides it, choosing the pass level shows it.
    _u8VideoDemoDbgLevel = static_cast<QZ_U8>(eLevel);
    blk::pass(_u8VideoDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_VIDEO_SetCodecParam(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType,
                                          QZ_DEMO_SCRIPT_ParamFromType_e eFrom, QZ_VIDEO_CodecType_e eCodecType,
                                          QZ_U16 u16Param0, QZ_U16 u16Param1, QZ_U32 u32Param2, QZ_U32 u32Param3,
                                          QZ_U32 u32Param4, QZ_U32 u32Param5) {
    // Starts as all zeros, and that's what is sent when the stored source is chosen.
    QZ_VIDEO_CodecParam_t stCodecParam{};
    if (eFrom != E_QZ_DEMO_SCRIPT_PARAM_FROM_STORED) {
        stCodecParam.eCodec = eCodecType;
        stCodecParam.u16Param0 = u16Param0;
        stCodecParam.u16Param1 = u16Param1;
        stCodecParam.u32Param2 = u32Param2;
        stCodecParam.u32Param3 = u32Param3;
        // Splits the word highest byte first, whatever the machine's byte order. For 0x11223344
        // the shifts are 24, 16, 8 and 0, giving 0x11, 0x22, 0x33, 0x44.
        for (int i = 0; i < 4; ++i) stCodecParam.au8Param4[i] = static_cast<QZ_U8>(u32Param4 >> (24 - 8 * i));
        stCodecParam.u32Param5 = u32Param5;
    }
    // The record is filled before the slot is checked; with a bad slot it's simply discarded. The
    // printed codec is the argument, also when the stored source leaves the record at zero.
    return command(
        kVideoTables, u8DecoderID, eType, __FUNCTION__, __LINE__, "QZ_VIDEO_SetCodecParam(hVideo, &stCodecParam)",
        [&](QZ_HANDLE h) {
            return text("pu8DecoderID:%d, hVideo:%d, eCodecType:%d\n", u8DecoderID, static_cast<int>(h), eCodecType);
        },
        [&](QZ_HANDLE h) { return QZ_VIDEO_SetCodecParam(h, &stCodecParam); });
}

// Sets the mode that QZ_DEMO_SCRIPT_VIDEO_GetTrickMode asks for; use the same decoder slot for
// both.
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_SetTrickMode(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType,
                                         QZ_VIDEO_TrickDec_e eTrickMode, QZ_DEMO_SCRIPT_ParamFromType_e) {
    return command(
        kVideoTables, u8DecoderID, eType, __FUNCTION__, __LINE__, "QZ_VIDEO_SetTrickMode(hVideo, eTrickMode)",
        [&](QZ_HANDLE h) {
            return text("pu8DecoderID:%d, hVideo:%d, eTrickMode:%d\n", u8DecoderID, static_cast<int>(h), eTrickMode);
        },
        [&](QZ_HANDLE h) { return QZ_VIDEO_SetTrickMode(h, eTrickMode); });
}

// The speed value isn't range-checked here; it's printed as a number and handed on.
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_SetSpeed(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_VIDEO_Speed_e eVidSpeed,
                                     QZ_DEMO_SCRIPT_ParamFromType_e) {
    return command(
        kVideoTables, u8DecoderID, eType, __FUNCTION__, __LINE__, "QZ_VIDEO_SetSpeed(hVideo, eVidSpeed)",
        [&](QZ_HANDLE h) {
            return text("pu8DecoderID:%d, hVideo:%d, eVidSpeed:%d\n", u8DecoderID, static_cast<int>(h), eVidSpeed);
        },
        [&](QZ_HANDLE h) { return QZ_VIDEO_SetSpeed(h, eVidSpeed); });
}

QZ_U32 QZ_DEMO_SCRIPT_VIDEO_Clear(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_VIDEO_VdecStage_e eStage,
                                  QZ_U16 u16Value, QZ_U8 u8Value, QZ_DEMO_SCRIPT_ParamFromType_e) {
    return command(kVideoTables, u8DecoderID, eType, __FUNCTION__, __LINE__, "QZ_VIDEO_Clear(hVideo, &_stClearParams)",
                   no_info, [&](QZ_HANDLE h) {
                       // Written inside the call function, so a refused slot leaves the global
                       // record alone. Only these three fields change, and the callback from
                       // start-up goes along with them.
                       _stClearParams.eStage = eStage;
                       _stClearParams.u16Value = u16Value;
                       _stClearParams.u8Value = u8Value;
                       return QZ_VIDEO_Clear(h, &_stClearParams);
                   });
}

QZ_U32 QZ_DEMO_SCRIPT_VIDEO_GetTrickMode(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType) {
    // Starts at 0 so the line below has a defined value to print even if a failed call writes
    // nothing.
    QZ_U32 eTrickDec = 0;
    QZ_U32 ok = command(kVideoTables, u8DecoderID, eType, __FUNCTION__, __LINE__,
                        "QZ_VIDEO_GetTrickMode(hVideo, &eTrickDec)", no_info, [&](QZ_HANDLE h) {
                            // The result is kept aside so the value can be printed first; command
                            // judges it after the return. A printed mode therefore counts only if
                            // the command also passes.
                            QZ_RESULT r = QZ_VIDEO_GetTrickMode(h, &eTrickDec);
                            info(__FUNCTION__, __LINE__,
                                 text("pu8DecoderID:%d, hVideo:%d, eTrickDec:%d\n", u8DecoderID, static_cast<int>(h),
                                      static_cast<int>(eTrickDec))
                                     .c_str());
                            return r;
                        });
    return ok;
}

// The flush type is passed through as given. QZ_DEMO_SCRIPT_VIDEO_SetEndOfStream takes a value of
// the same type but makes a different API call.
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_Flush(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_VIDEO_FlushType_e eFluhType,
                                  QZ_DEMO_SCRIPT_ParamFromType_e) {
    return command(
        kVideoTables, u8DecoderID, eType, __FUNCTION__, __LINE__, "QZ_VIDEO_Flush(hVideo, eFluhType)",
        [&](QZ_HANDLE h) {
            return text("pu8DecoderID:%d, hVideo:%d, eFluhType:%d\n", u8DecoderID, static_cast<int>(h), eFluhType);
        },
        [&](QZ_HANDLE h) { return QZ_VIDEO_Flush(h, eFluhType); });
}

QZ_U32 QZ_DEMO_SCRIPT_VIDEO_SetEndOfStream(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType,
                                           QZ_VIDEO_FlushType_e eFluhType, QZ_DEMO_SCRIPT_ParamFromType_e) {
    return command(
        kVideoTables, u8DecoderID, eType, __FUNCTION__, __LINE__, "QZ_VIDEO_SetEndOfStream(hVideo, eFluhType)",
        [&](QZ_HANDLE h) {
            return text("pu8DecoderID:%d, hVideo:%d, eFluhType:%d\n", u8DecoderID, static_cast<int>(h), eFluhType);
        },
        [&](QZ_HANDLE h) { return QZ_VIDEO_SetEndOfStream(h, eFluhType); });
}

QZ_U32 QZ_DEMO_SCRIPT_VIDEO_IsPlayDone(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType) {
    return command(kVideoTables, u8DecoderID, eType, __FUNCTION__, __LINE__, "QZ_VIDEO_IsPlayDone(hVideo, &bPlayDone)",
                   no_info, [&](QZ_HANDLE h) {
                       // Preset to 0, so a query that fails without writing is printed as not
                       // done.
                       QZ_U8 bPlayDone = 0;
                       QZ_RESULT r = QZ_VIDEO_IsPlayDone(h, &bPlayDone);
                       info(__FUNCTION__, __LINE__,
                            text("pu8DecoderID:%d, hVideo:%d, bPlayDone:%d\n", u8DecoderID, static_cast<int>(h), bPlayDone)
                                .c_str());
                       return r;
                   });
}

QZ_U32 QZ_DEMO_SCRIPT_VIDEO_GetDecQVacancy(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType) {
    return command(kVideoTables, u8DecoderID, eType, __FUNCTION__, __LINE__,
                   "QZ_VIDEO_GetDecQVacancy(hVideo, &u32Vacancy)", no_info, [&](QZ_HANDLE h) {
                       // A printed 0 can mean a full queue or a failed query that wrote nothing;
                       // the command's result tells them apart.
                       QZ_U32 u32Vacancy = 0;
                       QZ_RESULT r = QZ_VIDEO_GetDecQVacancy(h, &u32Vacancy);
                       info(__FUNCTION__, __LINE__,
                            text("pu8DecoderID:%d, hVideo:%d, u32Vacancy:%u\n", u8DecoderID, static_cast<int>(h), u32Vacancy)
                                .c_str());
                       return r;
                   });
}

// Passes no_info, so a successful step leaves no line with ID and handle in the log.
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_StepDisp(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType) {
    return command(kVideoTables, u8DecoderID, eType, __FUNCTION__, __LINE__, "QZ_VIDEO_StepDisp(hVideo)", no_info,
                   [](QZ_HANDLE h) { return QZ_VIDEO_StepDisp(h); });
}

// Copies 23 plain numbers into the mode record by position, so the order of the array is the
// contract with the caller.
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_SetMode(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType,
                                    QZ_DEMO_SCRIPT_ParamFromType_e eFrom, const QZ_U32 au32Values[23]) {
    QZ_VIDEO_ModeInfo_t stInfo{};
    // A null array is treated like the stored source: the record stays all zero and is still sent.
    if (eFrom != E_QZ_DEMO_SCRIPT_PARAM_FROM_STORED && au32Values) {
        const QZ_U32* v = au32Values;
        stInfo.u32Mode = v[0];
        stInfo.u32FrameAddr = v[1];
        stInfo.u32Value8 = v[2];
        stInfo.u8Value12 = static_cast<QZ_U8>(v[3]);
        // Casts to the narrower fields keep the low bits only. A frame rate above 65535 or an
        // 8-bit value above 255 wraps, so 256 becomes 0.
        stInfo.u16FrameRate = static_cast<QZ_U16>(v[4]);
        stInfo.u8Interlace = static_cast<QZ_U8>(v[5]);
        stInfo.u16Width = static_cast<QZ_U16>(v[6]);
        stInfo.u16Height = static_cast<QZ_U16>(v[7]);
        // Takes entries 8 to 11, which is why the next single value is entry 12.
        for (int i = 0; i < 4; ++i) stInfo.au16Value22[i] = static_cast<QZ_U16>(v[8 + i]);
        stInfo.u8Value30 = static_cast<QZ_U8>(v[12]);
        stInfo.u8Value31 = static_cast<QZ_U8>(v[13]);
        stInfo.u32Value32 = v[14];
        stInfo.u8Value36 = static_cast<QZ_U8>(v[15]);
        stInfo.u8Value37 = static_cast<QZ_U8>(v[16]);
        // Takes entries 17 to 20 at full width, leaving 21 and 22 for the last two fields.
        for (int i = 0; i < 4; ++i) stInfo.au32Value40[i] = v[17 + i];
        // Separate from the 16-bit width and height above, which come from entries 6 and 7. Each
        // pair is filled from its own entries, so a caller has to supply the size twice.
        stInfo.u32Width = v[21];
        stInfo.u32Height = v[22];
    }
    return command(kVideoTables, u8DecoderID, eType, __FUNCTION__, __LINE__, "QZ_VIDEO_SetMode(hVideo, &stInfo)",
                   no_info, [&](QZ_HANDLE h) { return QZ_VIDEO_SetMode(h, &stInfo); });
}

// ---------------------------------------------------------------- monitor

QZ_U32 QZ_DEMO_SCRIPT_VMON_Init(void) {
    // Zeroed first and given its size after; the other order would wipe the size out.
    QZ_VMON_InitParams_t stInitParams{};
    stInitParams.u16Size = sizeof stInitParams;
    return judge(__FUNCTION__, __LINE__, "QZ_VMON_Init(&stInitParams)", QZ_VMON_Init(&stInitParams));
}

QZ_U32 QZ_DEMO_SCRIPT_VMON_DeInit(void) { return judge(__FUNCTION__, __LINE__, "QZ_VMON_DeInit()", QZ_VMON_DeInit()); }

// Same path as the video commands but with the monitor tables, so the path value is checked as a
// slot number first.
QZ_U32 QZ_DEMO_SCRIPT_VMON_Start(QZ_VMON_Path_e ePath, QZ_DEMO_SCRIPT_HandleType_e eType) {
    return command(kVmonTables, ePath, eType, __FUNCTION__, __LINE__, "QZ_VMON_Start(hVmon)", no_info,
                   [](QZ_HANDLE h) { return QZ_VMON_Start(h); });
}

QZ_U32 QZ_DEMO_SCRIPT_VMON_Stop(QZ_VMON_Path_e ePath, QZ_DEMO_SCRIPT_HandleType_e eType) {
    return command(kVmonTables, ePath, eType, __FUNCTION__, __LINE__, "QZ_VMON_Stop(hVmon)", no_info,
                   [](QZ_HANDLE h) { return QZ_VMON_Stop(h); });
}

QZ_U32 QZ_DEMO_SCRIPT_VMON_RegisterCallback(QZ_VMON_Path_e ePath, QZ_DEMO_SCRIPT_HandleType_e eType,
                                            QZ_U32 u32EventFlags) {
    return command(
        kVmonTables, ePath, eType, __FUNCTION__, __LINE__, "QZ_VMON_RegisterCallback(hVmon, &_stVmonCallbackParams)",
        [&](QZ_HANDLE) { return text(", u32EventFlags:%u\n", u32EventFlags); },
        [&](QZ_HANDLE h) {
            // Collected in the monitor's own record, so video registrations don't mix with these.
            // As there, the new flags must be in place before the call reads them.
            _stVmonCallbackParams.u32EventFlags |= u32EventFlags;
            return QZ_VMON_RegisterCallback(h, &_stVmonCallbackParams);
        });
}

QZ_U32 QZ_DEMO_SCRIPT_VMON_UnRegisterCallback(QZ_VMON_Path_e ePath, QZ_DEMO_SCRIPT_HandleType_e eType,
                                              QZ_U32 u32EventFlags) {
    return command(
        kVmonTables, ePath, eType, __FUNCTION__, __LINE__, "QZ_VMON_UnRegisterCallback(hVmon, u32EventFlags)",
        [&](QZ_HANDLE) { return text("*pu32EventFlags:%u\n", u32EventFlags); },
        [&](QZ_HANDLE h) {
            // Keeps the record in step with what remains registered, so a later register command
            // doesn't ask for these events again.
            _stVmonCallbackParams.u32EventFlags &= ~u32EventFlags;
            return QZ_VMON_UnRegisterCallback(h, u32EventFlags);
        });
}

// The same command turns the feature on and off, by the flag it passes on.
QZ_U32 QZ_DEMO_SCRIPT_VMON_EnableFastZap(QZ_VMON_Path_e ePath, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_BOOL bEnable) {
    return command(kVmonTables, ePath, eType, __FUNCTION__, __LINE__, "QZ_VMON_EnableFastZap(hVmon, bEnable)", no_info,
                   [&](QZ_HANDLE h) { return QZ_VMON_EnableFastZap(h, bEnable); });
}

QZ_U32 QZ_DEMO_SCRIPT_VMON_SendFastZapSignal(QZ_VMON_Path_e ePath, QZ_DEMO_SCRIPT_HandleType_e eType,
                                             QZ_VMON_FastZapSignal_e eFzSignal) {
    return command(kVmonTables, ePath, eType, __FUNCTION__, __LINE__, "QZ_VMON_SendFastZapSignal(hVmon, eFzSignal)",
                   no_info, [&](QZ_HANDLE h) { return QZ_VMON_SendFastZapSignal(h, eFzSignal); });
}

// Takes the same signal type as the send command; send and clear both need the path and handle
// type of the monitor they are meant for.
QZ_U32 QZ_DEMO_SCRIPT_VMON_ClearFastZapSignal(QZ_VMON_Path_e ePath, QZ_DEMO_SCRIPT_HandleType_e eType,
                                              QZ_VMON_FastZapSignal_e eFzSignal) {
    return command(kVmonTables, ePath, eType, __FUNCTION__, __LINE__, "QZ_VMON_ClearFastZapSignal(hVmon, eFzSignal)",
                   no_info, [&](QZ_HANDLE h) { return QZ_VMON_ClearFastZapSignal(h, eFzSignal); });
}

// Sets the monitor API's own level. The console messages of these commands follow the level shared
// with the video family.
QZ_U32 QZ_DEMO_SCRIPT_VMON_SetDebugLevel(QZ_DBG_LEVEL_e eDgbLevel) {
    return judge(__FUNCTION__, __LINE__, "QZ_VMON_SetDebug(QZ_DBG_CMD_SET_LEVEL ,eDgbLevel)",
                 QZ_VMON_SetDebug(QZ_DBG_CMD_SET_LEVEL, eDgbLevel));
}

// Branches by parameter type so that the message and the call text name the attribute being set.
// The slot is checked before the type, so a bad path is reported first.
QZ_U32 QZ_DEMO_SCRIPT_VMON_SetAttr(QZ_VMON_Path_e ePath, QZ_DEMO_SCRIPT_HandleType_e eType,
                                   QZ_VMON_ParamType_e eParamType, QZ_U32 u32Param) {
    QZ_HANDLE hVmon;
    if (!pick(kVmonTables, ePath, eType, __FUNCTION__, __LINE__, &hVmon)) return 0;
    if (eParamType == E_QZ_VMON_PARAMTYPE_MUTE_TYPE) {
        info(__FUNCTION__, __LINE__, "E_QZ_VMON_PARAMTYPE_MUTE_TYPE\n");
        // Passes the address of this function's own copy of the value, which is valid only until
        // the return.
        return judge(__FUNCTION__, __LINE__, "QZ_VMON_SetAttr(hVmon, E_QZ_VMON_PARAMTYPE_MUTE_TYPE, &u32Param)",
                     QZ_VMON_SetAttr(hVmon, E_QZ_VMON_PARAMTYPE_MUTE_TYPE, &u32Param));
    }
    if (eParamType == E_QZ_VMON_PARAMTYPE_DISPLAY_PATH) {
        info(__FUNCTION__, __LINE__, "E_QZ_VMON_PARAMTYPE_DISPLAY_PATH\n");
        return judge(__FUNCTION__, __LINE__, "QZ_VMON_SetAttr(hVmon, E_QZ_VMON_PARAMTYPE_DISPLAY_PATH, &u32Param)",
                     QZ_VMON_SetAttr(hVmon, E_QZ_VMON_PARAMTYPE_DISPLAY_PATH, &u32Param));
    }
    // Reached by the types not handled above; the handle was picked but no API call is made.
    blk::err_text(_u8VideoDemoDbgLevel, __FUNCTION__, __LINE__, "Not Support Now\n");
    return 0;
}
