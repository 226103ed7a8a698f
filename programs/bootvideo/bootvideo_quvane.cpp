// The media-codec coprocessor path: the memory areas and the shared block, the mailbox
// thread, and what each message of the coprocessor makes the player do.
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bootvideo.h"
#include "bootvideo_internal.h"
#include "quvane.h"
#include "qz_audio.h"
#include "qz_display.h"
#include "qz_dmx.h"
#include "qz_sys.h"
#include "qz_video.h"
#include "qz_vmon.h"
#include "qzsim/qzsim.h"

namespace bootvideo {

namespace {

// Class 21 carries the messages sent from here, class 22 is the queue the mailbox thread polls and
// quvane_setup registers.
constexpr uint8_t kClassCtrl = 21, kClassMain = 22;
// Sizes of the first two parts of the E_MMAP_ID_QUVANE_DATA area, 0x11000 bytes together.
// map_areas gives what remains after them to the third part.
constexpr uint32_t kShareBytes = 0x1000, kSv51Bytes = 0x10000;

// Plain data without a lock. quvane_setup fills it while g_mbx_state is still 0, and the mailbox
// thread handles no message in that state, so it reads the addresses after they are complete.
Areas g_areas;
// What plan_message gets to know besides the message. handle_message refreshes the copied flags
// before it asks for a plan.
MbxContext g_ctx;
// Gate and progress of the mailbox. At 0 the thread leaves the queue alone, 1 is set once
// quvane_setup has sent the first message, 2 when the init is done, 4 at the play message. File
// reads test it too.
std::atomic<uint8_t> g_mbx_state{0};
// The mailbox thread, joined before the teardown: what it does at the decoding's end (the
// stop, its messages) is over before the program goes on to leave.
pthread_t g_mbx_thread;
// True from the creation of the thread until its join, so that mbx_join does nothing when no
// thread was started or it has been joined already.
bool g_mbx_running = false;
// Set after the answer to the display message. Together with the state it decides whether a
// non-blocking read without a destination is reported.
std::atomic<uint8_t> g_display_set_up{0};
// The file the coprocessor reads through messages. Null means no file: reads then give 0 bytes and
// seeks do nothing.
std::FILE* g_file = nullptr;

// Builds a message and sends it with the retries of send_mail. A count that make_msg refuses is
// printed and nothing is sent. The result of the sending is dropped, so callers go on after a
// failed mail.
void send(uint8_t cls, uint8_t index, const uint8_t* params, uint8_t count) {
    ZDrv_VMBX_Msg_t m;
    if (!make_msg(cls, index, params, count, &m)) {
        std::printf("Invalid MSG data count %d.\n", count);
        return;
    }
    send_mail(m);
}

// Looks up a named area and maps it. The record is written after both calls have succeeded, so a
// failure leaves *a as it was. `report` switches the error lines on.
bool map_area(const char* name, Area* a, bool report) {
    QZ_SYS_MmapInfo_t info{};
    if (QZ_SYS_GetMmapInfo(name, &info) != QZ_OK) {
        if (report) std::printf("QZ_SYS_GetMmapInfo fail \n");
        return false;
    }
    QZ_VIRT va = 0;
    if (QZ_SYS_MmapPa2Va(info.u32Addr, &va, info.u32Size) != QZ_OK) {
        if (report) std::printf("cannot pa2va 0x%x \n", info.u32Addr);
        return false;
    }
    a->pa = info.u32Addr;
    a->va = va;
    a->size = info.u32Size;
    a->mif0 = info.u32IsMif0;
    return true;
}

void print_area(const char* name, const Area& a) {
    std::printf("%s PA: 0x%x, VA: 0x%lx, size: 0x%x, IsMIF0: %u.\n", name, a.pa, static_cast<unsigned long>(a.va),
                a.size, a.mif0);
}

bool mm_init() {
    std::printf("QZ_DEMO_BOOTVIDEO_LocalMMInit start %d \n", now_ms());
    if (!ZApp_MediaCodec_Initialize()) {
        std::printf("ZApp_MediaCodec_Initialize() fail \n");
        return false;
    }
    std::printf("quvane thread initialize finish %d \n", now_ms());
    return true;
}

// Splits the data area into three parts and maps the named areas. A failure returns at once, with
// the records filled so far left in *a.
bool map_areas(Areas* a, uint32_t* interval) {
    ZvOS_MPool_Init();
    QZ_SYS_MemoryInfo_t mi{};
    if (QZ_SYS_GetMemoryInfo(&mi) != QZ_OK) {
        std::printf("QZ_SYS_GetMemoryInfo fail \n");
        return false;
    }
    *interval = mi.u32MifInterval;
    std::printf("MIF interval 0x%x.\n", *interval);
    QZ_SYS_MmapInfo_t info{};
    // The size must be larger than 0x11000, not equal: the third part gets the rest, which would
    // be empty at 0x11000 and would wrap to a huge unsigned number below it.
    if (QZ_SYS_GetMmapInfo("E_MMAP_ID_QUVANE_DATA", &info) != QZ_OK || info.u32Size <= kShareBytes + kSv51Bytes) {
        std::printf("QZ_SYS_GetMmapInfo fail \n");
        return false;
    }
    // The parts follow one another without gaps. With an area of 0x100000 bytes, share takes 0 to
    // 0xFFF, sv51 takes 0x1000 to 0x10FFF, and ivra starts at 0x11000 with 0xEF000 bytes.
    struct Part {
        Area* area;
        uint32_t off, size;
        const char* fail;
    } parts[] = {{&a->share, 0, kShareBytes, "stVideoShareMem pa2va fail \n"},
                 {&a->sv51, kShareBytes, kSv51Bytes, "stVideoSV51Data pa2va fail \n"},
                 {&a->ivra, kShareBytes + kSv51Bytes, info.u32Size - kShareBytes - kSv51Bytes,
                  "stVideoIvraData pa2va fail \n"}};
    // The parts are mapped one by one at their own physical address, so their virtual addresses
    // need not be contiguous. All three inherit the MIF flag of the whole area.
    for (auto& p : parts) {
        QZ_VIRT va = 0;
        if (QZ_SYS_MmapPa2Va(info.u32Addr + p.off, &va, p.size) != QZ_OK) {
            std::printf("%s", p.fail);
            return false;
        }
        *p.area = Area{info.u32Addr + p.off, va, p.size, info.u32IsMif0};
    }
    std::printf("stVideoIvraData.u32VirtualAddr 0x%lx \n", static_cast<unsigned long>(a->ivra.va));
    // Areas looked up under names of their own. An entry with a null `fail` may be missing;
    // map_area still prints its line for it, but the start goes on.
    struct Named {
        const char* name;
        Area* area;
        const char* fail;  // null: a missing area is no failure
    } named[] = {{"E_MMAP_ID_QUVANE_BITSTREAM", &a->bitstream, "E_MMAP_ID_QUVANE_BITSTREAM get fail \n"},
                 {"E_MMAP_ID_QUVANE_BITSTREAM_EXT", &a->bitstream_ext, "E_MMAP_ID_QUVANE_BITSTREAM_EXT get fail \n"},
                 {"E_MMAP_ID_VDEC_CPU", &a->vdec_cpu, "E_MMAP_ID_VDEC_CPU get fail \n"},
                 {"E_MMAP_ID_VDEC_FRAMEBUFFER_SD", &a->framebuffer_sd, nullptr},
                 {"E_MMAP_ID_VDEC_BITSTREAM", &a->vdec_bitstream, "E_MMAP_ID_VDEC_BITSTREAM get fail \n"},
                 {"E_MMAP_ID_DMX_SECBUF", &a->secbuf, "E_MMAP_ID_DMX_SECBUF get fail \n"}};
    for (auto& n : named) {
        if (map_area(n.name, n.area, true)) continue;
        if (!n.fail) {
            *n.area = a->framebuffer;  // the (zero) frame-buffer record
            continue;
        }
        std::printf("%s", n.fail);
        return false;
    }
    // The size printed here is that of the share part, 0x1000, not that of the whole data area.
    print_area("E_MMAP_ID_QUVANE_DATA", a->share);
    print_area("E_MMAP_ID_QUVANE_BITSTREAM", a->bitstream);
    print_area("E_MMAP_ID_QUVANE_BITSTREAM_EXT", a->bitstream_ext);
    print_area("E_MMAP_ID_VDEC_CPU", a->vdec_cpu);
    print_area("E_MMAP_ID_VDEC_FRAMEBUFFER", a->framebuffer);
    print_area("E_MMAP_ID_VDEC_FRAMEBUFFERSD", a->framebuffer_sd);
    print_area("E_MMAP_ID_VDEC_BITSTREAM", a->vdec_bitstream);
    print_area("E_MMAP_ID_DMX_SECBUF", a->secbuf);
    return true;
}

// ------------------------------------------------------------ audio
void audio_stop(uint32_t path) {
    // The range test comes first, so a path above 1 does not index the handle array.
    if (path > 1 || handles().audio[path].load() == QZ_INVALID_HANDLE) {
        std::printf("%s(%d)[ERROR]Audio handle does not create.\n", "_QZ_DEMO_BOOTVIDEO_AudioStop", __LINE__);
        return;
    }
    // The exchange takes the handle and leaves the invalid one in a single step, so two callers
    // cannot both stop and close the same filter.
    QZ_HANDLE f = handles().audio_filter.exchange(QZ_INVALID_HANDLE);
    if (f != QZ_INVALID_HANDLE) {
        QZ_DMX_Stop(f);
        QZ_DMX_Close(f);
    }
    QZ_HANDLE h = handles().audio[path].load();
    // Stop, disconnect, close and deinit run in this order, and the first failure ends the
    // function. The handle is forgotten after the last one, so after a failure audio[path] still
    // holds it and decode_end would try again.
    if (QZ_AUDIO_Stop(h) != QZ_OK) return write_line("[ERROR]Audio player stop fail.");
    if (QZ_AUDIO_DisconnectInput(h, QZ_INVALID_HANDLE) != QZ_OK) return write_line("[ERROR]Audio player disconnect fail.");
    if (QZ_AUDIO_Close(h) != QZ_OK) return write_line("[ERROR]Audio player close fail.");
    if (QZ_AUDIO_DeInit() != QZ_OK) return write_line("[ERROR]Audio player deinit fail.");
    handles().audio[path] = QZ_INVALID_HANDLE;
}

// Opens the player on path 0 unless a handle exists, then sets the codec record, connects the
// input and starts. A failure after the opening leaves the handle in handles(), where audio_stop
// finds it.
bool audio_start(int codec, const QZ_AUDIO_CodecParams_t* record) {
    std::printf("u16AudioPID %d ,bIsDTV %d \n", 0, 0);
    if (handles().audio[0].load() == QZ_INVALID_HANDLE) {
        QZ_AUDIO_OpenParams_t op{};
        op.u16Size = sizeof op;
        op.ePath = 0;
        op.ePlayerType = 0;
        op.eInputKind = 0;
        op.u32Reserved1 = 3;
        QZ_HANDLE h = QZ_INVALID_HANDLE;
        QZ_RESULT r = QZ_AUDIO_Open(&op, &h);
        if (r != QZ_OK) {
            std::printf("\033[31m %s(%d) failed to QZ_AUDIO_Open(...), err code= %d!\033[m\n",
                        "_QZ_DEMO_BOOTVIDEO_AudioStart", __LINE__, r);
            return false;
        }
        handles().audio[0] = h;
    }
    QZ_HANDLE h = handles().audio[0].load();
    // The record goes in before the connect and the start. It is null for codecs that audio_open
    // gives no record, and the attribute is then left alone.
    if (record) QZ_AUDIO_SetAttr(h, E_QZ_AUDIO_ATTR_CODEC_PARAMS, record);
    if (QZ_AUDIO_ConnectInput(h, QZ_INVALID_HANDLE) != QZ_OK) {
        write_line("[ERROR]Audio player connect fail.");
        return false;
    }
    if (QZ_AUDIO_Start(h, static_cast<QZ_U8>(codec & 0xFF)) != QZ_OK) {
        std::printf("\033[31m %s(%d) failed to QZ_AUDIO_Start(...)!\033[m\n", "_QZ_DEMO_BOOTVIDEO_AudioStart", __LINE__);
        return false;
    }
    return true;
}

// Reads the 32-bit word `index` of the shared block, so word 91 lies at byte 364. The memory call
// comes before the copy because the coprocessor writes the block. Without a mapping the result is
// 0. The index is not checked: the block holds 1024 words, 0 to 1023.
uint32_t shared_word(uint32_t index) {
    ZvOS_ReadMemory();
    uint32_t v = 0;
    if (g_areas.share.va) std::memcpy(&v, reinterpret_cast<const uint8_t*>(g_areas.share.va) + index * 4, 4);
    return v;
}

void audio_open(const ZDrv_VMBX_Msg_t& m) {
    std::printf("MB_QUVANE_AUDIO_OPEN %d \n", now_ms());
    for (auto& a : handles().audio) a = QZ_INVALID_HANDLE;
    handles().audio_filter = QZ_INVALID_HANDLE;
    QZ_AUDIO_InitParams_t init{};
    init.u16Size = sizeof init;
    QZ_RESULT r = QZ_AUDIO_Init(&init);
    // An audio module that something else has brought up already is as good as one initialized
    // here, so QZ_HAS_INITED gives no error line.
    if (r != QZ_OK && r != QZ_HAS_INITED)
        std::printf("\033[31m %s(%d)[ERROR]Audio init fail.\033[m\n", "_QZ_DEMO_BOOTVIDEO_AudioInit", __LINE__);
    // Word 91 of the shared block names the audio codec. A type without a text line is reported as
    // unsupported, and a negative codec number skips the start.
    const uint32_t type = shared_word(91);
    AudioCodec c = audio_codec_for(type);
    if (!c.line) std::printf("Un-support audio codec type: %u.\n", type);
    else write_line(c.line);
    if (c.codec >= 0) {
        // Words 139 to 145, bytes 556 to 583 of the block, go with the message's parameters into
        // the codec record. They are read for all startable codecs, but the record is passed on
        // when c.record is set.
        uint32_t words[7];
        for (uint32_t i = 0; i < 7; ++i) words[i] = shared_word(139 + i);
        QZ_AUDIO_CodecParams_t rec = audio_record(c, m.au8Param, words);
        audio_start(c.codec, c.record ? &rec : nullptr);
    }
    std::printf("audio init finish %d \n", now_ms());
}

// ------------------------------------------------------------ video
void close_display() {
    write_line("MB_QUVANE_CLOSE_DISPLAY ");
    // The path index comes from the current decoder. A value above 1 names no entry in the handle
    // arrays, so there is nothing to close.
    const uint32_t path = handles().cur_dec.load();
    if (path > 1) return;
    QZ_HANDLE mon = handles().vmon[path].load(), dec = handles().video[path].load();
    if (mon != QZ_INVALID_HANDLE) {
        // The attribute decides about the callbacks: at 3 they are unregistered from monitor and
        // decoder before the monitor stops. The start value 5 is different from 3.
        QZ_U32 attr = 5;
        QZ_RESULT r = QZ_VIDEO_GetAttr(dec, 0, &attr);
        if (r != QZ_OK) {
            std::printf("Error 0x%x: failed to QZ_VIDEO_GetAttr(...)!\n", r);
            return;
        }
        if (attr == 3) {
            write_line("BootVideo unRegisterCallback ");
            QZ_VMON_UnRegisterCallback(mon, 1);
            QZ_VIDEO_UnRegisterCallback(dec, 1);
        }
        // The monitor stops before the decoder it goes with. If that fails, the function returns
        // with the window, the filter and the decoder as they were.
        if ((r = QZ_VMON_Stop(mon)) != QZ_OK) {
            std::printf("Error 0x%x: failed to QZ_VMON_Stop(...)!\n", r);
            return;
        }
    }
    // The video window leaves the front before the filter and the decoder stop.
    window_front(false);
    QZ_HANDLE f = handles().filter[path].exchange(QZ_INVALID_HANDLE);
    if (f != QZ_INVALID_HANDLE) {
        QZ_DMX_Stop(f);
        QZ_DMX_Close(f);
    }
    verdict(__LINE__, "_QZ_DEMO_BOOTVIDEO_DTVStopDMX", true);
    if (mon != QZ_INVALID_HANDLE) QZ_VMON_ClearFastZapSignal(mon, 4);
    if (dec != QZ_INVALID_HANDLE) {
        QZ_RESULT r = QZ_VIDEO_Stop(dec);
        if (r != QZ_OK) std::printf("Error 0x%x: failed to QZ_VIDEO_Stop(...)!\n", r);
    }
    if (mon != QZ_INVALID_HANDLE) QZ_VMON_ClearFastZapSignal(mon, 2);
    reset_pids(path);
    verdict(__LINE__, "_QZ_DEMO_BOOTVIDEO_Stop", true);
}

// The end of decoding, done or failed: audio and video stop and close.
void decode_end() {
    // Audio is stopped if it was opened, then video is closed before its module goes down. The
    // exit flag comes last, since it ends the mailbox loop and lets waiting code go on while
    // nothing is left to stop here.
    if (handles().audio[0].load() != QZ_INVALID_HANDLE) audio_stop(0);
    video_close();
    video_deinit();
    raise(flags().exit);
}

// ------------------------------------------------------------ the file service
uint32_t file_read(uint8_t* dest, uint32_t n) {
    // An item size of 1 makes the result a byte count, so a short read at the end of the file
    // gives the bytes really read. A missing file, a null destination or a length of 0 gives 0.
    if (!g_file || !dest || !n) return 0;
    return static_cast<uint32_t>(std::fread(dest, 1, n, g_file));
}

void file_seek(uint64_t offset) {
    if (!g_file) return;
    // The offset is unsigned, but off_t is signed: 0x8000000000000000 would become negative. Such
    // values take the same way as a failed seek.
    if (offset > static_cast<uint64_t>(INT64_MAX) || fseeko(g_file, static_cast<off_t>(offset), SEEK_SET) != 0) {
        std::printf("File seek fail in %d of %s.\n", __LINE__, "qz_demo_bootvideo");
        fseeko(g_file, 0, SEEK_END);  // what follows reads the end of the file, not a wrong place
    }
}

// Sends the reply planned for a message, with `got` as the number of bytes read. When answer_for
// returns false, the message gets no reply.
void answer(const Plan& p, uint32_t got) {
    ZDrv_VMBX_Msg_t out;
    if (answer_for(p, got, &out)) send_mail(out);
}

void* mailbox_thread(void*);

}  // namespace

Areas& areas() { return g_areas; }
// A state above 0 lets the mailbox thread begin to receive, so the areas have to be in place
// before such a value is set.
void set_mbx_state(uint8_t state, bool display_set_up) {
    g_mbx_state = state;
    g_display_set_up = display_set_up ? 1 : 0;
}
// Returns a reference to the pointer, so the caller can put the opened file there. From then on
// the file-close message closes it and sets the pointer to null.
std::FILE*& play_file() { return g_file; }

// Puts the shared records back to their start values. The areas and the context have no lock, so
// no mailbox thread may be handling a message meanwhile.
void mbx_reset() {
    g_areas = Areas{};
    g_ctx = MbxContext{};
    g_mbx_state = 0;
    g_display_set_up = 0;
}

// Sends a message, trying again every 10 ms until more than 1999 ms have passed since the first
// try; returns 1 when sent, 0 when given up. The caller is blocked during that time, and on the
// mailbox thread this also delays the messages behind it.
int send_mail(const ZDrv_VMBX_Msg_t& m) {
    const int start = now_ms();
    for (int retry = 1;; ++retry) {
        int r = ZDrv_VMBX_SendMsg(&m);
        if (r == ZDRV_VMBX_OK) return 1;
        if (now_ms() - start > 1999) {
            std::printf("Send Mail fail: 0x%x.\n", r);
            return 0;
        }
        qzsim::sleep_ms(10);
        std::printf("Send Mail, Retry %d, 0x%x.\n", retry, r);
    }
}

// plan_message decides what a message asks for and this function does it: file work, players,
// flags and the reply. The mailbox thread calls it for one message after another, so the cases
// need no lock among themselves.
void handle_message(const ZDrv_VMBX_Msg_t& m) {
    g_ctx.state = g_mbx_state.load();
    g_ctx.display_set_up = g_display_set_up.load() != 0;
    g_ctx.first_frame = flags().first_frame.load() != 0;
    // The two bitstream areas are offered to plan_message as the places a file read may write to.
    // The array lives on this stack, so the pointer in the global context is cleared after the
    // planning; it would dangle once the function returns.
    const Area writable[] = {g_areas.bitstream, g_areas.bitstream_ext};
    g_ctx.writable = writable;
    g_ctx.writable_count = 2;
    Plan p = plan_message(m, g_ctx);
    g_ctx.writable = nullptr;
    g_ctx.writable_count = 0;
    switch (p.act) {
        case Act::FileRead: {
            if (!p.dest) std::printf("MB_QUVANE_FILE_READ pa2va failed viraddr %p \n", static_cast<void*>(p.dest));
            // With a null destination file_read gives 0, and the answer still goes out with that
            // count, so the coprocessor gets its reply to a failed read as well.
            uint32_t got = file_read(p.dest, p.to_read);
            if (got == 0) std::printf("File read fail in %d of %s.\n", __LINE__, "qz_demo_bootvideo");
            answer(p, got);
            break;
        }
        case Act::FileReadNonBlocking: {
            // In state 2 with the display not yet set up, an empty plan is passed over without a
            // line; in other states it is reported.
            if (!p.dest && p.to_read == 0 && (g_ctx.state != 2 || g_ctx.display_set_up))
                std::printf("MB_QUVANE_FILE_READ_NONBLOCKING failed viraddr %p \n", static_cast<void*>(p.dest));
            uint32_t got = file_read(p.dest, p.to_read);
            // The answer goes out before the end-of-file message. If 4096 bytes are asked for and
            // 1000 come, the coprocessor first gets the 1000, then message 166. A read that ends
            // exactly at the file's end may come back full, and then the next read, with 0 bytes,
            // brings the message.
            answer(p, got);
            // The end of the file reached by a read: the coprocessor is told once more.
            if (p.to_read && g_ctx.state > 1 && g_file && (got < p.to_read || std::feof(g_file))) {
                std::printf("File is end in %d.\n", __LINE__);
                std::printf("videoForceFileEnd\r\n");
                send(kClassCtrl, 166, nullptr, 0);
            }
            break;
        }
        case Act::FileSeek:
        case Act::FileSeekNonBlocking:
            // The file position moves before the reply, so a read requested after the reply starts
            // at the new place.
            file_seek(p.offset);
            answer(p, 0);
            break;
        case Act::FileSize: answer(p, 0); break;
        case Act::FileClose:
            write_line("MB_QUVANE_FILE_CLOSE ");
            // Setting the pointer to null makes later reads return 0 and a second close message
            // harmless to the file.
            if (g_file) std::fclose(g_file);
            g_file = nullptr;
            break;
        case Act::AudioOpen: audio_open(m); break;
        case Act::SetupDisplay:
            std::printf("[Init_perf]setup disp: %d\n", now_ms());
            write_line("Video set up display.");
            answer(p, 0);
            g_display_set_up = 1;
            std::printf("[Init_perf]setup disp done: %d\n", now_ms());
            break;
        case Act::CloseDisplay: close_display(); break;
        case Act::AudioStart:
            write_line("MB_QUVANE_AUDIO_START ");
            answer(p, 0);
            std::printf("finish audio start %d \n", now_ms());
            break;
        case Act::FirstFrame:
            raise(flags().first_frame);
            std::printf("[Init_perf]bFirstFrameDisplayDone: %d\n", 1);
            break;
        case Act::AudioUnsupport: std::printf("MB_QUVANE_AUDIO_UNSUPPORT: %d.\n", 142); break;
        case Act::StateInit: {
            write_line("MB_QUVANE_INIT ");
            if (p.init_done) {
                std::printf("init done %d \n", now_ms());
                // State 2 is set before message 16 goes out, so whatever the coprocessor sends in
                // response is planned with the new state.
                g_mbx_state = 2;
                uint8_t zero = 0;
                send(kClassCtrl, 16, &zero, 1);
            }
            break;
        }
        case Act::StatePlay:
            write_line("MB_QUVANE_PLAY ");
            g_mbx_state = 4;
            break;
        case Act::StateStop: write_line("MB_QUVANE_STOP "); break;
        case Act::StateOther: break;
        case Act::DecodeDone:
            // The flag for a finished play is raised before decode_end, which raises the exit
            // flag: whoever waits for the exit then finds the outcome already recorded.
            raise(flags().played);
            decode_end();
            write_line("Decode done.");
            break;
        case Act::DecodeError:
            // A decoding that failed stops like one that ended, and says so in the exit status.
            raise(flags().decode_error);
            decode_end();
            write_line("Decode error.");
            break;
        case Act::Unknown:
        case Act::None: std::printf("Un-know video mail: %d.\n", m.u8Index); break;
    }
}

namespace {

// Polls the queue about once a millisecond until the exit flag. The flag is tested again between
// messages, because one message can end the decoding; those still queued behind it are then left
// unread.
void* mailbox_thread(void*) {
    while (!flags().exit.load()) {
        if (g_mbx_state.load() > 0) {
            ZDrv_VMBX_QueueStatus_t st{};
            if (ZDrv_VMBX_GetMsgQueueStatus(kClassMain, &st) != ZDRV_VMBX_OK) {
                std::printf("Get E_MBX_CLASS_QUVANE status fail in %d of %s.\n", __LINE__, "qz_demo_bootvideo");
            } else {
                for (uint32_t i = 0; i < st.u32PendingCount && !flags().exit.load(); ++i) {
                    ZDrv_VMBX_Msg_t m{};
                    // A message that cannot be received is skipped, and the loop goes on to the
                    // next one counted in the status.
                    if (ZDrv_VMBX_RecvMsg(kClassMain, &m, 0, ZDRV_VMBX_RECV_NORMAL) != ZDRV_VMBX_OK) continue;
                    handle_message(m);
                }
            }
        }
        qzsim::sleep_ms(1);
    }
    return nullptr;
}

}  // namespace

// Maps the areas and writes the shared block from them. It has to finish before quvane_setup sends
// the block's address, since the coprocessor would otherwise be pointed at a block without its
// contents.
bool local_mm_init(Areas* a) {
    uint32_t interval = 0;
    if (!map_areas(a, &interval)) {
        std::printf("local mm init failed \n");
        return false;
    }
    std::printf("mm init finish %d \n", now_ms());
    std::printf("QZ_DEMO_BOOTVIDEO_LocalMMCreateMedia start %d \n", now_ms());
    write_share_block(reinterpret_cast<uint8_t*>(a->share.va), *a, interval);
    std::atomic_thread_fence(std::memory_order_release);
    return true;
}

// Brings the path up: codec library, thread, areas, message class, then the first messages. The
// steps after the thread's creation return false with the thread still idling in state 0, and
// mbx_join is what ends it.
bool quvane_setup() {
    if (!mm_init()) {
        std::printf("local mm init failed \n");
        return false;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // A stack of 1 MiB for the thread that does the file reads and the player calls of the
    // messages.
    pthread_attr_setstacksize(&attr, 0x100000);
    bool started = pthread_create(&g_mbx_thread, &attr, mailbox_thread, nullptr) == 0;
    pthread_attr_destroy(&attr);
    if (!started) {
        std::printf("create thread fail \n");
        std::printf("local mm init failed \n");
        return false;
    }
    // Set before the steps that can still fail, so that mbx_join finds the thread after a failed
    // setup too.
    g_mbx_running = true;
    if (!local_mm_init(&g_areas)) return false;
    if (ZDrv_VMBX_RegisterMSG(kClassMain, 32) != ZDRV_VMBX_OK) {
        std::printf("ZDrv_VMBX_RegisterMSG failed");
        std::printf("local mm create failed \n");
        return false;
    }
    ZDrv_VMBX_Enable(1);
    // The physical address of the shared block, highest byte first: 0x12345678 goes out as 12 34
    // 56 78 in hex, followed by four zero bytes.
    uint8_t pa[8] = {0};
    pa[0] = uint8_t(g_areas.share.pa >> 24);
    pa[1] = uint8_t(g_areas.share.pa >> 16);
    pa[2] = uint8_t(g_areas.share.pa >> 8);
    pa[3] = uint8_t(g_areas.share.pa);
    send(kClassCtrl, 1, pa, 8);
    // Opens the gate for the mailbox thread. The areas are filled by now, and the atomic store
    // makes them visible to the thread that reads the new state.
    g_mbx_state = 1;
    uint8_t five = 5;
    send(kClassCtrl, 71, &five, 1);
    std::printf("createMedia done %d \n", now_ms());
    return true;
}

void quvane_stop() { decode_end(); }

// Ends the mailbox thread and waits for it. It must be called from another thread, as a thread
// cannot join itself. A message being handled is finished first.
void mbx_join() {
    if (!g_mbx_running) return;
    raise(flags().exit);  // the thread's loop ends on it
    pthread_join(g_mbx_thread, nullptr);
    g_mbx_running = false;
}

}  // namespace bootvideo
