// The transport-stream path: the start of the file is pre-parsed for the program's PIDs and
// codecs, an injection player is opened with them, and the OS task "TSFILE Reader" feeds the
// file to the player. The player's events show the picture, flag decode errors and, at the
// end of playback, stop everything.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bootvideo.h"
#include "bootvideo_internal.h"
#include "qz_display.h"
#include "qz_injplay.h"
#include "qz_os.h"
#include "qz_si.h"
#include "qzsim/qzsim.h"

namespace bootvideo {

namespace {

// The reader asks the player for 131072 bytes at a time and waits while it offers less.
constexpr uint32_t kBlock = 0x20000;
constexpr size_t kReadBuffer = 65536;
// Limit of the pre-parsing, 5242880 bytes, which is 80 full reads of 65536. A file whose program
// information does not turn up by then is judged by what was found.
constexpr int kPreparseBudget = 0x500000;
constexpr uint32_t kTaskStack = 8192;

// What the starting code shares with the reader task. It owns the file, the stack and the
// semaphore; the player belongs to g_player. A task or semaphore number above 0 means that it
// exists.
struct Reader {
    std::FILE* file = nullptr;
    QZ_HANDLE player = QZ_INVALID_HANDLE;
    QZ_S32 task = -1;
    void* stack = nullptr;
    QZ_S32 exit_sem = -1;
    std::atomic<uint8_t> exit_request{0};
};

Reader g_reader;
// The open player, set right after its opening, so that the stop can close it even when a later
// step of the start fails.
std::atomic<QZ_HANDLE> g_player{QZ_INVALID_HANDLE};
// Set at the end of a complete start and cleared by the stop. inject_end looks at it beside
// g_player to tell whether there is a play to stop.
std::atomic<uint8_t> g_playing{0};
// The start and the stop exclude each other, and the stop runs once: it comes from the
// playback-done event, after a failed start, or after an end signal.
std::mutex g_stop_mu;
bool g_stopped = false;  // the stop of this play has run

// Closes the handle and makes it invalid, so a second call does nothing. get_ts_stream_info relies
// on this when it closes once on its normal way and again at its end.
void si_close(QZ_HANDLE* h) {
    if (*h == QZ_INVALID_HANDLE) return;
    QZ_RESULT r = QZ_SI_Close(*h);
    if (r != QZ_OK) std::printf("Error 0x%x: %s(%d) failed to QZ_SI_Close(...)!\n", r, "_QZ_DEMO_BOOTVIDEO_GetTsStrmInfo", __LINE__);
    *h = QZ_INVALID_HANDLE;
}

void reader_task(void* arg) {
    auto* rd = static_cast<Reader*>(arg);
    if (!rd) {
        std::printf("Error: %s(%d) got NULL entry data!\n", "_QZ_DEMO_BOOTVIDEO_TsFileReader", __LINE__);
        std::printf("Exit %s() with NULL entry data!!!\n", "_QZ_DEMO_BOOTVIDEO_TsFileReader");
        return;
    }
    // The request is looked at once per round, so the task leaves after the call or delay it is
    // in, not at once.
    while (!rd->exit_request.load()) {
        QZ_INJPLAY_BufferInfo_t b{};
        b.u32Size = kBlock;
        if (QZ_INJPLAY_QueryFreeBuffer(rd->player, &b) == QZ_OK) {
            // A buffer smaller than a block is not used. Nothing has been read from the file at
            // this point, so waiting loses no data.
            if (!b.pu8Buffer || b.u32Size < kBlock) {
                QZ_OS_DelayTask(100);
            } else {
                // The file is read straight into the player's buffer. A file of 300000 bytes gives
                // blocks of 131072, 131072 and 37856 bytes, then a read of 0, which is sent as the
                // end of the stream and ends the loop.
                size_t n = std::fread(b.pu8Buffer, 1, kBlock, rd->file);
                if (n == 0) std::printf("%s(%d) read end of file!\n", "_QZ_DEMO_BOOTVIDEO_TsFileReader", __LINE__);
                // The end of the file goes to the player as an empty end-of-stream buffer.
                b.u32Size = static_cast<QZ_U32>(n);
                // The blocks carry no time stamps of their own.
                b.au32Pts[0] = b.au32Pts[1] = QZ_INJPLAY_PTS_NONE;
                b.bEos = n == 0;
                QZ_RESULT r = QZ_INJPLAY_WriteBufferComplete(rd->player, &b);
                if (r != QZ_OK) {
                    std::printf("%s 0x%x: %s(%d) failed to QZ_INJPLAY_WriteBufferComplete(...)!\n", n ? "Errlr" : "Error",
                                r, "_QZ_DEMO_BOOTVIDEO_TsFileReader", __LINE__);
                    QZ_OS_DelayTask(100);
                }
                if (n == 0) break;
            }
        }
        QZ_OS_DelayTask(10);
    }
    std::printf("Exit %s() \n", "_QZ_DEMO_BOOTVIDEO_TsFileReader");
    // The last use of the shared record. Once the semaphore is released, stop_file_reader may
    // delete the task, free the stack and close the file.
    if (rd->exit_sem > 0) QZ_OS_ReleaseSemaphore(rd->exit_sem);
}

// Ends the task if there is one, then releases what the reader holds. It also cleans up a start
// that got only part of the way, because missing pieces are skipped, and leaves the record ready
// for another start.
void stop_file_reader() {
    Reader& rd = g_reader;
    if (rd.task > 0) {
        rd.exit_request = 1;
        // Waits until the task has left its loop; closing the file or freeing the stack earlier
        // would take them away from running code. A task that ended by itself at the end of the
        // file has already released the semaphore, so the wait passes. Without a semaphore a fixed
        // delay of 500 ms takes its place.
        if (rd.exit_sem > 0) QZ_OS_ObtainSemaphore(rd.exit_sem, QZ_OS_WAIT_FOREVER);
        else QZ_OS_DelayTask(500);
        QZ_OS_DeleteTask(rd.task);
        rd.task = -1;
    }
    if (rd.exit_sem > 0) QZ_OS_DeleteSemaphore(rd.exit_sem);
    rd.exit_sem = -1;
    // The stack is freed after the task has been deleted, because the task runs on it.
    std::free(rd.stack);
    rd.stack = nullptr;
    if (rd.file) std::fclose(rd.file);
    rd.file = nullptr;
    rd.player = QZ_INVALID_HANDLE;
    rd.exit_request = 0;
}

// Opens the file and starts the reader task for g_player. It returns 0 when the task runs, also if
// it ran before, 8 without a player, and 3 when a step fails, after the earlier steps have been
// undone.
int start_file_reader(const char* file) {
    Reader& rd = g_reader;
    if (g_player.load() == QZ_INVALID_HANDLE) return 8;
    if (rd.task > 0) return 0;
    std::string why;
    rd.file = qzsim::fopen_regular(file, &why);
    if (!rd.file) {
        std::printf("Error: %s(%d) failed to open file %s!!! (%s)\n", "_QZ_DEMO_BOOTVIDEO_StartFileReader", __LINE__, file,
                    why.c_str());
        stop_file_reader();
        return 3;
    }
    rd.stack = std::malloc(kTaskStack);
    if (!rd.stack) {
        std::printf("Error: %s(%d) failed to malloc(%d)!\n", "_QZ_DEMO_BOOTVIDEO_StartFileReader", __LINE__, kTaskStack);
        stop_file_reader();
        return 3;
    }
    // Starts at 0, so the wait in stop_file_reader holds until the task releases it.
    QZ_OS_SemaphoreParams_t sp{"TSFILE Reader exit sem", 0};
    QZ_RESULT r = QZ_OS_CreateSemaphore(&sp, &rd.exit_sem);
    if (r != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to QZ_OS_CreateSemaphore(...) for task exit!\n", r,
                    "_QZ_DEMO_BOOTVIDEO_StartFileReader", __LINE__);
        // Marks the semaphore as missing, so that the clean-up does not delete a number the failed
        // call may have left.
        rd.exit_sem = -1;
        stop_file_reader();
        return 3;
    }
    // The record is complete before the task is created: it starts by itself and may read the
    // record before QZ_OS_CreateTask returns.
    rd.exit_request = 0;
    rd.player = g_player.load();
    QZ_OS_TaskParams_t tp{};
    tp.pfnEntry = reader_task;
    tp.pArg = &rd;
    tp.u32Priority = 8;
    tp.bAutoStart = 1;
    tp.pStack = rd.stack;
    tp.u32StackSize = kTaskStack;
    tp.pszName = "TSFILE Reader";
    if ((r = QZ_OS_CreateTask(&tp, &rd.task)) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to QZ_OS_CreateTask(...)!\n", r, "_QZ_DEMO_BOOTVIDEO_StartFileReader",
                    __LINE__);
        // With the number at -1 the clean-up skips the wait. Otherwise it would wait for ever on a
        // semaphore that no task is going to release.
        rd.task = -1;
        stop_file_reader();
        return 3;
    }
    return 0;
}

// Called by the player with one event at a time; the value is compared as a whole, not bit by bit.
void on_event(QZ_HANDLE h, QZ_U32 event) {
    if (h == QZ_INVALID_HANDLE) {
        std::printf("Error: %s(%d) got NULL injection handler !\n", "_QZ_DEMO_BOOTVIDEO_InjectEventCallback", __LINE__);
        return;
    }
    switch (event) {
        case E_QZ_INJPLAY_VIDEO_EVENT_START_DONE:
            std::printf("boovideo E_QZ_INJPLAY_VIDEO_EVENT_START_DONE %d \n", now_ms());
            // The window comes to the front when the video has started, so nothing empty is shown
            // before. The first_frame flag follows it.
            window_front(true);
            raise(flags().first_frame);
            std::printf("boovideo show video screen %d \n", now_ms());
            break;
        case E_QZ_INJPLAY_VIDEO_EVENT_DECODE_ERROR:
            write_line("E_QZ_INJPLAY_VIDEO_EVENT_DECODE_ERROR");
            // A decode error is recorded in the flag and does not stop the play by itself.
            raise(flags().decode_error);
            break;
        case E_QZ_INJPLAY_VIDEO_EVENT_FIRST_FRAME:
            std::printf("E_QZ_INJPLAY_VIDEO_EVENT_FIRST_FRAME %d \n", now_ms());
            break;
        case E_QZ_INJPLAY_VIDEO_EVENT_PLAYBACK_DONE:
            write_line("E_QZ_INJPLAY_VIDEO_EVENT_PLAYBACK_DONE");
            // Takes g_stop_mu, which inject_play holds during the whole start. An end reported
            // that early waits until the start is over, and then stops a play whose fields are all
            // set.
            inject_stop(true);
            break;
        case E_QZ_INJPLAY_AUDIO_EVENT_PLAYBACK_DONE: write_line("E_QZ_INJPLAY_AUDIO_EVENT_PLAYBACK_DONE"); break;
        default: std::printf("Warning! Unknown support event = %u \n", event); break;
    }
}

// The codec data of one stream (video 24 bytes, audio 56 bytes, the same head).
template <class Data, class Set>
QZ_RESULT set_codec_data(Set set, QZ_HANDLE h, uint32_t codec, uint16_t pid, uint8_t packet_size) {
    Data d{};
    d.eCodec = codec;
    d.u16Pid = pid;
    d.u8PacketSize = packet_size;
    return set(h, &d);
}

// Steps 3 to 9 of the start; false after the failing call's line.
bool open_and_start(const char* file, const PlayProgram& pp) {
    write_line("start QZ_INJPLAY_Open ");
    QZ_INJPLAY_OpenParams_t op{};
    op.u16SizeofStructure = sizeof op;
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    QZ_RESULT r = QZ_INJPLAY_Open(&op, &h);
    if (r != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_Open(path = %u, stream type = %u)!\n", r,
                    "_QZ_DEMO_BOOTVIDEO_InjectPlay", __LINE__, op.u32Path, op.eStreamType);
        return false;
    }
    // Stored before the next step, since the error returns below do not close the player:
    // inject_play calls the stop, which finds the handle here.
    g_player = h;
    std::printf("start QZ_INJPLAY_SetVideoCodecData pid %d, type %u \n", pp.video_pid, pp.video_codec);
    if ((r = set_codec_data<QZ_INJPLAY_VideoCodecData_t>(QZ_INJPLAY_SetVideoCodecData, h, pp.video_codec, pp.video_pid,
                                                        pp.packet_size)) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_SetVideoCodecData(...)!\n", r,
                    "_QZ_DEMO_BOOTVIDEO_InjectPlay", __LINE__);
        return false;
    }
    std::printf("start QZ_INJPLAY_SetAudioCodecData pid %d, type %u \n", pp.audio_pid, pp.audio_codec);
    // 0x1FFF stands for no stream; in a transport stream that PID belongs to null packets. A
    // program without a usable audio stream skips this call and plays its video alone.
    if (pp.audio_pid != 0x1FFF &&
        (r = set_codec_data<QZ_INJPLAY_AudioCodecData_t>(QZ_INJPLAY_SetAudioCodecData, h, pp.audio_codec, pp.audio_pid,
                                                         pp.packet_size)) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_SetAudioCodecData(..)!\n", r,
                    "_QZ_DEMO_BOOTVIDEO_InjectPlay", __LINE__);
        return false;
    }
    // The mask asks for three events: start done, decode error and playback done. The callback is
    // registered before QZ_INJPLAY_Start, so the start event cannot come before there is someone
    // to receive it.
    QZ_INJPLAY_CallbackParams_t cb{E_QZ_INJPLAY_VIDEO_EVENT_START_DONE | E_QZ_INJPLAY_VIDEO_EVENT_DECODE_ERROR |
                                       E_QZ_INJPLAY_VIDEO_EVENT_PLAYBACK_DONE,
                                   on_event, 0};
    if ((r = QZ_INJPLAY_RegisterCallback(h, &cb)) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_RegisterCallback(...)!\n", r,
                    "_QZ_DEMO_BOOTVIDEO_InjectPlay", __LINE__);
        return false;
    }
    // The player gets the PID of the program's clock reference before it starts.
    QZ_INJPLAY_PcrParams_t pcr{};
    pcr.u16PcrPid = pp.pcr_pid;
    pcr.u32SyncMode = 4;
    if ((r = QZ_INJPLAY_SetAttr(h, E_QZ_INJPLAY_ATTR_PCR, &pcr)) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_SetAttr(...)!\n", r, "_QZ_DEMO_BOOTVIDEO_InjectPlay",
                    __LINE__);
        return false;
    }
    write_line("start QZ_INJPLAY_Start ");
    if ((r = QZ_INJPLAY_Start(h)) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_Start(...)!\n", r, "_QZ_DEMO_BOOTVIDEO_InjectPlay", __LINE__);
        return false;
    }
    QZ_U8 low_delay = 1;
    // A player that refuses this attribute still plays, so the failure is printed and the start
    // goes on.
    if ((r = QZ_INJPLAY_SetAttr(h, E_QZ_INJPLAY_ATTR_LOW_DELAY, &low_delay)) != QZ_OK)
        std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_SetAttr(...)!\n", r, "_QZ_DEMO_BOOTVIDEO_InjectPlay",
                    __LINE__);
    write_line("start _QZ_DEMO_BOOTVIDEO_StartFileReader ");
    // The file is fed once the player has started, and g_player has to be set by then because the
    // reader takes the handle from it.
    if ((r = start_file_reader(file)) != 0) {
        std::printf("Error 0x%x: %s(%d) failed to _QZ_DEMO_INJECT_StartFileReader(...)!\n", r,
                    "_QZ_DEMO_BOOTVIDEO_InjectPlay", __LINE__);
        return false;
    }
    g_playing = 1;
    return true;
}

}  // namespace

// Finds the packet size and the first sync, feeds the parser from there until it has the program
// information, and lets pick_program choose. Returns 0 with *out filled, or 3. The do-while runs
// once, so that a `break` leads to the closing of the file and the parser.
int get_ts_stream_info(const char* file, PlayProgram* out) {
    std::string why;
    std::FILE* f = qzsim::fopen_regular(file, &why);
    if (!f) {
        std::printf("Error: %s(%d) failed to open file %s!!! (%s)\n", "_QZ_DEMO_BOOTVIDEO_GetTsStrmInfo", __LINE__, file,
                    why.c_str());
        return 3;
    }
    std::vector<QZ_U8> buf(kReadBuffer);
    auto info = std::make_unique<QZ_SI_StreamInfo_t>();
    // Cleared so that a program the parser did not fill in reads as not parsed, which pick_program
    // rejects.
    std::memset(info.get(), 0, sizeof *info);
    QZ_HANDLE si = QZ_INVALID_HANDLE;
    int result = 3;
    do {
        size_t n = std::fread(buf.data(), 1, buf.size(), f);
        if (n == 0) {
            std::printf("Error: %s(%d) end of file!\n", "_QZ_DEMO_BOOTVIDEO_GetTsStrmInfo", __LINE__);
            break;
        }
        QZ_SI_ParseData_t pd{buf.data(), static_cast<QZ_U32>(n), 3000};
        QZ_SI_TsSyncInfo_t sync{};
        QZ_RESULT r = QZ_SI_CheckTsSync(&pd, &sync);
        if (r != QZ_OK) {
            std::printf("Error %d: %s(%d) can not find the TS sync of the file:%s!\n", r,
                        "_QZ_DEMO_BOOTVIDEO_GetTsStrmInfo", __LINE__, file);
            break;
        }
        std::printf("%s(%d) file:%s ts packet size = %u, first sync offset = %u\n", "_QZ_DEMO_BOOTVIDEO_GetTsStrmInfo",
                    __LINE__, file, sync.u8PacketSize, sync.u32FirstSyncOffset);
        QZ_SI_OpenParams_t op{};
        op.u16SizeofStructure = sizeof op;
        op.eSrcInput = 256;
        if ((r = QZ_SI_Open(&op, &si)) != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to QZ_SI_Open(...)!\n", r, "_QZ_DEMO_BOOTVIDEO_GetTsStrmInfo", __LINE__);
            // Keeps the closing at the end from using whatever the failed open left in the handle.
            si = QZ_INVALID_HANDLE;
            break;
        }
        QZ_SI_ResyncTs_t rs{3000, sync.u8PacketSize, {0, 0, 0}};
        if ((r = QZ_SI_ResyncTs(si, &rs)) != QZ_OK) {
            if (r == QZ_SI_TIMEOUT)
                std::printf("Error:%s(%d) called QZ_SI_ResyncTs(%d, %d) timeout!\n", "_QZ_DEMO_BOOTVIDEO_GetTsStrmInfo",
                            __LINE__, sync.u8PacketSize, 3000);
            else
                std::printf("Error %d: %s(%d) failed to call QZ_SI_ResyncTs(%d, %d)!\n", r,
                            "_QZ_DEMO_BOOTVIDEO_GetTsStrmInfo", __LINE__, sync.u8PacketSize, 3000);
        }
        if ((r = QZ_SI_ResetParser(si)) != QZ_OK)
            std::printf("Error %d: %s(%d) failed to call QZ_SI_ResetParser()!\n", r, "_QZ_DEMO_BOOTVIDEO_GetTsStrmInfo",
                        __LINE__);
        // Goes back to the first sync byte. The block read for the sync check is thereby read
        // again from a packet boundary and not lost to the parser.
        std::fseek(f, static_cast<long>(sync.u32FirstSyncOffset), SEEK_SET);
        int budget = kPreparseBudget;
        while (budget > 0) {
            size_t got = std::fread(buf.data(), 1, buf.size(), f);
            if (got == 0) {
                std::printf("%s(%d) end of file!\n", "_QZ_DEMO_BOOTVIDEO_GetTsStrmInfo", __LINE__);
                break;
            }
            QZ_SI_ParseData_t chunk{buf.data(), static_cast<QZ_U32>(got), 3000};
            // QZ_OK means that the information is complete, and QZ_SI_MORE_DATA asks for another
            // block. Other results end the feeding, but the stream information is asked for all
            // the same.
            r = QZ_SI_Parse(si, &chunk);
            if (r == QZ_OK) {
                std::printf("%s(%d) preparse done!!!\n", "_QZ_DEMO_BOOTVIDEO_GetTsStrmInfo", __LINE__);
                break;
            }
            if (r != QZ_SI_MORE_DATA) {
                std::printf("Error %d: %s(%d) failed to execute QZ_SI_Parse(...)!!!\n", r,
                            "_QZ_DEMO_BOOTVIDEO_GetTsStrmInfo", __LINE__);
                break;
            }
            // Counts the bytes really read. Full reads bring 5242880 down to 0 after 80 rounds;
            // the last one may also take it below 0.
            budget -= static_cast<int>(got);
            std::printf("TS preparse size remain = %d\n", budget);
        }
        if ((r = QZ_SI_ResetParser(si)) != QZ_OK) {
            if (r == QZ_SI_TIMEOUT)
                std::printf("Error:%s(%d) called QZ_SI_ResetParser(%d, %d) timeout!!!\n",
                            "_QZ_DEMO_BOOTVIDEO_GetTsStrmInfo", __LINE__, sync.u8PacketSize, 3000);
            else
                std::printf("Error %d: %s(%d) failed to call QZ_SI_ResetParser(%d, %d)!!!\n", r,
                            "_QZ_DEMO_BOOTVIDEO_GetTsStrmInfo", __LINE__, sync.u8PacketSize, 3000);
        }
        if ((r = QZ_SI_ResyncTs(si, &rs)) != QZ_OK)
            std::printf("Error 0x%x: %s(%d) failed to QZ_SI_ResyncTs(...)!\n", r, "_QZ_DEMO_BOOTVIDEO_GetTsStrmInfo",
                        __LINE__);
        // This result alone decides whether a program is picked. Failures of the reset and resync
        // calls before it are printed and passed over.
        if ((r = QZ_SI_GetStreamInfo(si, info.get())) != QZ_OK)
            std::printf("Error 0x%x: %s(%d) failed to QZ_SI_GetStreamInfo(...)!\n", r, "_QZ_DEMO_BOOTVIDEO_GetTsStrmInfo",
                        __LINE__);
        si_close(&si);
        if (r == QZ_OK) {
            char message[160];
            result = pick_program(*info, out, sync.u8PacketSize, message, sizeof message);
            // pick_program empties the text first, so on success this prints nothing.
            std::fputs(message, stdout);
        }
    } while (false);
    std::fclose(f);
    si_close(&si);
    return result;
}

// Makes the next inject_stop do its work again after an earlier stop.
void inject_reset() {
    std::lock_guard<std::mutex> g(g_stop_mu);
    g_stopped = false;
}

// Starts a play under g_stop_mu, from the parsing to the running reader. A call while a player is
// open is refused without touching that player.
void inject_play(const char* file) {
    bool ok = false;
    {
        std::lock_guard<std::mutex> g(g_stop_mu);
        // Tested under the lock that inject_end takes too. A flag raised before this point
        // prevents the start; an inject_end that comes later waits for the lock and finds the
        // player.
        if (flags().end_asked.load()) return;  // no play starts after an end signal
        if (g_player.load() != QZ_INVALID_HANDLE) {
            std::printf("Error: %s(%d) a injection player is playing now, plz stop previous INJECT player before play "
                        "next file!\n",
                        "_QZ_DEMO_BOOTVIDEO_InjectPlay", __LINE__);
            return;
        }
        g_stopped = false;
        PlayProgram pp;
        int r = get_ts_stream_info(file, &pp);
        ok = r == 0;
        if (!ok)
            std::printf("Error 0x%x: %s(%d) failed to _QZ_DEMO_INJECT_GetTsStrmInfo(...)!\n", r,
                        "_QZ_DEMO_BOOTVIDEO_InjectPlay", __LINE__);
        else
            ok = open_and_start(file, pp);
    }
    if (!ok) {
        // A start that failed ends the program; nothing played. The undoing waits until no
        // start-up thread is still bringing a module up.
        raise(flags().start_failed);
        // The lock has been given back by now. It has to be, as inject_stop takes it again and a
        // std::mutex cannot be locked twice by one thread.
        join_startup_threads();
        inject_stop(false);
    }
}

namespace {

// The stop itself, with g_stop_mu held by the caller. Later calls return 1 without doing anything.
// `finished` tells a play that reached its end from one that was broken off; of the two, the first
// raises the played flag.
int stop_locked(bool finished) {
    if (g_stopped) return 1;
    g_stopped = true;
    std::printf("_QZ_DEMO_BOOTVIDEO_LocalInjectVideoStop start %d \n", now_ms());
    window_front(false);
    // The reader goes before the player, since it writes into the player's buffers and would
    // otherwise use a closed handle.
    stop_file_reader();
    int result = 1;
    QZ_HANDLE h = g_player.load();
    if (h != QZ_INVALID_HANDLE) {
        QZ_RESULT r = QZ_INJPLAY_Stop(h);
        if (r != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_Stop(...)!\n", r, "_QZ_DEMO_BOOTVIDEO_InjectStop", __LINE__);
            result = 0;
        }
        // The close is tried even if the stop failed, and the handle is forgotten in both cases,
        // so result 0 does not leave a player behind in g_player.
        r = QZ_INJPLAY_Close(h);
        if (r != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_Close(...)!\n", r, "_QZ_DEMO_BOOTVIDEO_InjectStop",
                        __LINE__);
            result = 0;
        }
        g_player = QZ_INVALID_HANDLE;
        if (!result) std::printf("playback done stop failed :%d \n", 0);
    }
    g_playing = 0;
    // The module is taken down if the player was stopped and closed without an error, or if there
    // was none. After a failure the call is skipped and result stays 0.
    if (result && !inject_deinit()) {
        std::printf("playback done DEINIT failed :%d \n", 0);
        result = 0;
    }
    if (result) {
        video_close();
        if (finished) raise(flags().played);  // before the exit flag, which ends the main thread's wait
    } else {
        // A stop that failed still ends the program (else the main thread would wait for ever).
        raise(flags().start_failed);
    }
    // Raised after the flags that tell the outcome, on the good and the failed way alike, so a
    // thread waiting for it can read them.
    raise(flags().exit);
    std::printf("bootvideo End QZ_DEMO_BOOTVIDEO_DeInit. %d \n", now_ms());
    return result;
}

}  // namespace

// For callers that do not hold g_stop_mu. Returns 1 when the stop succeeded or had run before,
// else 0.
int inject_stop(bool finished) {
    std::lock_guard<std::mutex> g(g_stop_mu);
    return stop_locked(finished);
}

void inject_end() {
    std::lock_guard<std::mutex> g(g_stop_mu);
    // Before any play started there is nothing of the play's to stop: the teardown undoes the
    // start-up.
    if (g_player.load() != QZ_INVALID_HANDLE || g_playing.load()) stop_locked(false);
}

}  // namespace bootvideo
