// PVR demo: record and playback flows, their OS tasks and the player's end-of-stream callback.
#include "qz_demo_pvr.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <mutex>
#include <string>

#include <qzsim/qzsim.h>

#include "audio/qz_demo_audio.h"
#include "common/qz_demo_dump.h"
#include "display/qz_demo_display.h"
#include "playback/qz_demo_sync.h"
#include "qz_aout.h"
#include "qz_cipher.h"
#include "qz_demo_dmx.h"
#include "qz_display.h"
#include "qz_dmx.h"
#include "qz_inject.h"
#include "qz_injplay.h"
#include "qz_os.h"
#include "qz_video.h"
#include "video/qz_demo_video.h"

// Records a transport stream from the demux recorder into a file and plays a file back through an
// injection player, with optional AES ciphering in both directions. The environment is installed
// first; RecordInit then comes before RecordStart, and PlaybackInit before PlaybackStart. Each
// flow runs a task: one drains the recorder's ring into the file, the other feeds the file to the
// player and moves the file position for trick play. Tasks and public calls share the handles and
// the trick state below. A playback ends through the caller's stop or the player's end-of-stream
// callback, which meet in playback_stop.
QZ_U8 _bPvrCipherEnable = 0;
QZ_HANDLE _hPvrCipher = QZ_INVALID_HANDLE;
QZ_HANDLE _hPvrDmxRec = QZ_INVALID_HANDLE;
QZ_HANDLE _hPvrInjPlay = QZ_INVALID_HANDLE;
QZ_HANDLE _hPvrAout = QZ_INVALID_HANDLE;
QZ_HANDLE _hPvrVideo = QZ_INVALID_HANDLE;
// Also a code for the kind of play: 1 is normal, 2 fast forward by the player, 3 to 32 forward by
// seeking, 200 to 3200 backward at a hundredth of the value, and 20000 to 160000 the slow steps.
QZ_U32 _u32PvrSpeed = 1;
// 1 is normal play, 2 pause, 3 fast forward, 4 the state for seeking speeds above 199, and 5 slow
// forward. Pause acts only in state 1, and resume treats 3 to 5 differently from 2.
QZ_U32 ePlaybkState = 1;
// While this is set, the playback task repositions the file before feeding, whenever the player is
// ready for a step.
QZ_U8 _bPvrTrickSeek = 0;
// The system time and file offset at which the current trick play began; each later position is
// worked out from this pair, not from the previous jump.
QZ_U32 _u32PvrTrickStartMs = 0;
QZ_S32 _s32PvrTrickBasePos = 0;
QZ_SYS_MmapInfo_t _stPvrUploadMmap;
QZ_U8* _pPvrUploadBuf = nullptr;
// Start, read and write are physical addresses inside the recorder's ring, and the size is in
// bytes. RecordInit sets them; after that the record task refreshes the write pointer and moves
// the read pointer.
QZ_U32 _u32PvrRecStart = 0, _u32PvrRecSize = 0, _u32PvrRecRead = 0, _u32PvrRecWrite = 0;
// Filled by RecordStartDTV in the order pid A, PCR, video, pid B, and read by RecordInit, which
// therefore has to come later.
QZ_U32 _u32PvrDtvPid[4];
QZ_DEMO_PVR_Task_t _stPvrRecordTask = {nullptr, QZ_INVALID_HANDLE, 0, nullptr, 0};
QZ_DEMO_PVR_Task_t _stPvrPlaybackTask = {nullptr, QZ_INVALID_HANDLE, 0, nullptr, 0};
// Raised by the record task just before it gives up, and turned into a result of 0 by RecordStop
// once the task has ended.
volatile QZ_U8 _bPvrRecordFailed = 0;

namespace {

// Window 0 has a handle of its own because PlaybackStart unmutes that window, whichever window the
// environment was installed with.
QZ_HANDLE _hPvrDisp = QZ_INVALID_HANDLE, _hPvrWin = QZ_INVALID_HANDLE, _hPvrWin0 = QZ_INVALID_HANDLE;
QZ_HANDLE _hPvrVideoEnv = QZ_INVALID_HANDLE;
// What the playback init took, so that the playback stop gives back just that: its count of
// the video module, and the decoder when it opened one (a decoder the environment holds is
// borrowed, and stays the environment's).
bool _bPvrVideoInitTaken = false;
// Decides whether release_video closes the decoder or merely forgets its handle.
bool _bPvrVideoOwned = false;
QZ_U8 _bPvrDtvDecoding = 0;
// Tells whether decoder path 0 counts as open; RecordStartDTV opens the path only when this is 0.
QZ_U8 _bPvrVdec0Open = 1;
// Kept between steps, because a speed outside both ranges of the position formula reuses the last
// offset.
QZ_S32 _s32PvrTrickOffset = 0;

// The size of one playback read in bytes, and so also the least size accepted for the upload area
// and for a free player buffer.
constexpr QZ_U32 kChunk = 131072;
// It is a multiple of the 16-byte AES block too (188 blocks), so a chunk rounded to it never ends
// inside a block.
constexpr QZ_U32 kGroup = 3008;  // 16 transport packets
constexpr QZ_U32 kStack = 8192;
constexpr QZ_U32 kRecPath = 0x100102;
// Turns trick time into a file distance: 1000 ms stands for 1572864 bytes, which is 1.5 MiB. It is
// a fixed rate, not one measured from the stream.
constexpr double kBytesPerSecond = 1572864;

// One lock for the process (never destroyed): the playback task's feed step, the speed change,
// pause and resume, and the player's stop. `stop_mu` lets one stop run at a time; the player's
// own end-of-stream callback gives way to a stop already running.
std::mutex& pvr_mutex() {
    static auto* m = new std::mutex;
    return *m;
}
// When both locks are needed, this one is taken first and pvr_mutex second, as playback_stop does;
// the opposite order elsewhere could deadlock.
std::mutex& stop_mutex() {
    static auto* m = new std::mutex;
    return *m;
}

// Reads two hex digits per byte, so "0A" becomes 10. On failure the output may already hold the
// first bytes, so callers must go by the result alone.
bool parse_key(const std::string& hex, QZ_U8 out[16]) {
    if (hex.size() != 32) return false;
    for (size_t i = 0; i < 16; ++i) {
        char b[3] = {hex[2 * i], hex[2 * i + 1], 0};
        char* end = nullptr;
        long v = std::strtol(b, &end, 16);
        // strtol also accepts a leading blank or sign, so the first character is checked
        // separately: " 5" and "+5" fail here, while "5g" fails because the conversion stops
        // early.
        if (!end || *end || !std::isxdigit(static_cast<unsigned char>(b[0]))) return false;
        out[i] = static_cast<QZ_U8>(v);
    }
    return true;
}

// The PVR key is the device's setting (board.json "pvr"/"key"), which stored recordings rely on.
bool board_key(QZ_U8 out[16]) {
    // A missing entry or one that is not a string throws in the JSON library; both end as false,
    // the same as a malformed key.
    try {
        return parse_key(qzsim::board().at(nlohmann::json::json_pointer("/pvr/key")).get<std::string>(), out);
    } catch (const std::exception&) {
        return false;
    }
}

// Works in place: callers pass one physical address and afterwards read the result through the
// virtual address of the same memory.
QZ_RESULT cipher_data(bool encrypt, QZ_PHY phy, QZ_U32 len) {
    QZ_CIPHER_Data_t d;
    std::memset(&d, 0, sizeof d);
    d.u32Length = len;
    d.u32PhyAddr = phy;
    return encrypt ? QZ_CIPHER_Encrypt(_hPvrCipher, &d) : QZ_CIPHER_Decrypt(_hPvrCipher, &d);
}

// Polls the recorder about once a millisecond, takes what lies between the read and write
// pointers, encrypts it if asked, and writes it to the file. An error in mapping, ciphering or
// writing raises the failure flag and ends the loop, while a failed pointer query only skips the
// pass.
void _QZ_DEMO_PVR_Record_Monitor(void* arg) {
    auto* t = static_cast<QZ_DEMO_PVR_Task_t*>(arg);
    if (!t) {
        std::printf("Error: %s(%d) got NULL entry data!\n", "_QZ_DEMO_PVR_Record_Monitor", 401);
        return;
    }
    while (!t->bExit) {
        QZ_RESULT r = QZ_DMX_RecGetAttr(_hPvrDmxRec, E_QZ_DMX_REC_ATTR_WRITE_PTR, &_u32PvrRecWrite);
        if (r != QZ_OK) std::printf("Error 0x%x: %s(%d) failed to QZ_DMX_RecGetAttr(write pointer)!\n", r,
                                    "_QZ_DEMO_PVR_Record_Monitor", __LINE__);
        // These defaults mean "nothing to do": when the query failed, chunk stays 0 and the read
        // pointer does not move.
        QZ_U32 read = _u32PvrRecRead, chunk = 0, next = read;
        if (r == QZ_OK && _u32PvrRecWrite >= read) {
            // Only whole groups are taken. With 10000 bytes waiting, 10000 / 3008 is 3, so 9024
            // bytes go out and 976 wait for a later pass; equal pointers give 0.
            chunk = (_u32PvrRecWrite - read) / kGroup * kGroup;
            next = read + chunk;
        } else if (r == QZ_OK) {
            // A write pointer below the read pointer means the ring has wrapped. With start
            // 0x1000, size 0x8000 and read at 0x7000, the tail is 0x2000 bytes; the data at the
            // ring's start follows on the next pass.
            chunk = _u32PvrRecStart + _u32PvrRecSize - read;  // the ring's tail, then its start
            next = _u32PvrRecStart;
        }
        if (chunk) {
            QZ_VIRT va = 0;
            // The recorder and the cipher work with physical addresses, but the file write needs
            // one the CPU can read.
            if (QZ_SYS_MmapPa2Va(read, &va) != QZ_OK || !va) {
                std::printf("Error: %s(%d) failed to map the recorder ring!\n", "_QZ_DEMO_PVR_Record_Monitor", __LINE__);
                _bPvrRecordFailed = 1;
                break;
            }
            // A chunk that cannot be encrypted is not written in clear: the recording stops here.
            if (_bPvrCipherEnable && cipher_data(true, read, chunk) != QZ_OK) {
                std::printf("Error: %s(%d) failed to QZ_CIPHER_Encrypt!!!\n", "_QZ_DEMO_PVR_DoEncrypt", 167);
                std::printf("Error: recording stopped, the chunk was not written!!!\n");
                _bPvrRecordFailed = 1;
                break;
            }
            // Whole chunks only, and a FIFO's stalled reader gives the chunk up well within the
            // stop's wait for this task.
            const qz_demo_dump::Written w = qz_demo_dump::write_record(t->pFile, reinterpret_cast<void*>(va), chunk);
            if (!w.ok) {
                std::printf("Error: %s(%d) failed to write the recording! (%s)\n", "_QZ_DEMO_PVR_Record_Monitor",
                            __LINE__, w.why("packet", 188).c_str());
                _bPvrRecordFailed = 1;
                break;
            }
        }
        // Moved only after the chunk has been written, so this pointer marks how far the file has
        // got.
        _u32PvrRecRead = next;
        usleep(1000);
    }
}

// Frees what a deleted task used; a task that did not end keeps them (it may still use them).
bool end_task(QZ_DEMO_PVR_Task_t& t) {
    // An id of 0 or less means no task is running; then only the stack and the exit flag are
    // reset, which makes a repeated call harmless.
    if (t.s32TaskId > 0) {
        // The task loops test this flag on each turn, so it has to be raised before the deletion
        // is requested.
        t.bExit = 1;
        if (QZ_OS_DeleteTask(t.s32TaskId) != QZ_OK) {
            std::printf("Error: %s(%d) the task did not end!\n", "QZ_OS_DeleteTask", __LINE__);
            return false;
        }
        t.s32TaskId = -1;
    }
    std::free(t.pu8Stack);
    t.pu8Stack = nullptr;
    // Cleared again so that a task started later with this record does not leave its loop at once.
    t.bExit = 0;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- environment

QZ_U32 _QZ_DEMO_PVR_CIPHER_Init(void) {
    QZ_CIPHER_InitParams_t init;
    std::memset(&init, 0, sizeof init);
    init.u16SizeofStructure = sizeof init;
    if (QZ_CIPHER_Init(&init) != QZ_OK) {
        std::printf("Error: %s() %dfailed to QZ_CIPHER_Init!!!\n", "_QZ_DEMO_PVR_CIPHER_Init", 121);
        return 0;
    }
    QZ_CIPHER_OpenParams_t open;
    std::memset(&open, 0, sizeof open);
    open.u16SizeofStructure = sizeof open;
    // When no new channel can be opened, a handle obtained from the library is used instead; the
    // init gives up only if both calls fail.
    if (QZ_CIPHER_Open(&open, &_hPvrCipher) != QZ_OK && QZ_CIPHER_GetHandle(0, &_hPvrCipher) != QZ_OK) {
        _hPvrCipher = QZ_INVALID_HANDLE;
        std::printf("Error: %s() %dfailed to QZ_CIPHER_Open!!!\n", "_QZ_DEMO_PVR_CIPHER_Init", 131);
        QZ_CIPHER_DeInit();
        return 0;
    }
    QZ_CIPHER_Attr_t attr;
    std::memset(&attr, 0, sizeof attr);
    attr.eAlgo = E_QZ_CIPHER_ALGO_AES;
    // ECB ciphers each 16-byte block on its own, with no state carried between calls. That is why
    // a recording encrypted in multiples of 3008 bytes can be decrypted in reads of 131072.
    attr.eMode = E_QZ_CIPHER_MODE_ECB;
    attr.u32KeyLen = 16;
    // The attributes are set only after the key has been parsed in full, so a partly filled key
    // never reaches the cipher.
    bool keyed = board_key(attr.au8Key) && QZ_CIPHER_SetAttr(_hPvrCipher, &attr) == QZ_OK;
    std::memset(&attr, 0, sizeof attr);  // the key does not linger on the stack
    if (!keyed) {
        std::printf("\033[1;31mError: call QZ_CIPHER_SetAttr fail\n\033[0m");
        // Undone in reverse order, with the handle reset, so that a failed init leaves neither an
        // open channel nor an initialised module.
        QZ_CIPHER_Close(_hPvrCipher);
        _hPvrCipher = QZ_INVALID_HANDLE;
        QZ_CIPHER_DeInit();
        return 0;
    }
    return 1;
}

QZ_U32 QZ_DEMO_PVR_InstallEnv(QZ_U8 bCipher, QZ_U32 u32DmxPath, QZ_U8 u8DispIndex, QZ_U8 u8WinIndex, QZ_U8 u8DecPath) {
    _bPvrCipherEnable = bCipher;
    // A recording must not go to the file in clear when ciphering was asked for.
    if (bCipher && _QZ_DEMO_PVR_CIPHER_Init() != 1) {
        // Cleared so that UninstallEnv does not close a cipher that this call failed to set up.
        _bPvrCipherEnable = 0;
        return 0;
    }
    QZ_SYS_InitParams_t sys;
    std::memset(&sys, 0, sizeof sys);
    QZ_SYS_Init(&sys);
    QZ_DEMO_AUDIO_Init();
    QZ_DEMO_SYNC_Init();
    // The demux, display and video installs report success as 0, whereas this function and the
    // other public calls here report it as 1.
    QZ_S32 r = QZ_DEMO_DMX_InstallEnv(u32DmxPath);
    if (r != 0) {
        std::printf(" QZ_DEMO_DMX_InstallEnv!eRet=%d\n", r);
        QZ_DEMO_DMX_UninstallEnv();
        return 0;
    }
    std::printf("bf QZ_DEMO_DISPLAY_InstallEnv!u8DispIndex=%d,u8windowIndex=%d\n", u8DispIndex, u8WinIndex);
    QZ_U32 u = QZ_DEMO_DISPLAY_InstallEnv(u8DispIndex, u8WinIndex, &_hPvrDisp, &_hPvrWin);
    if (u != 0) {
        std::printf("af QZ_DEMO_DISPLAY_InstallEnv!eRet=%d\n", u);
        QZ_DEMO_DMX_UninstallEnv();
        return 0;
    }
    if (u8WinIndex == 0) _hPvrWin0 = _hPvrWin;
    std::printf("bf QZ_DEMO_VIDEO_InstallEnv!u8VdecId=%d\n", u8DecPath);
    if ((u = QZ_DEMO_VIDEO_InstallEnv(u8DecPath, _hPvrWin, &_hPvrVideoEnv)) != 0) {
        std::printf("af QZ_DEMO_VIDEO_InstallEnv!eRet=%d\n", u);
        // Each failure gives back the installs that came before it, newest first: the window goes
        // before the demux.
        QZ_DEMO_DISPLAY_UninstallEnv(_hPvrDisp, _hPvrWin);
        QZ_DEMO_DMX_UninstallEnv();
        return 0;
    }
    // The video environment opened decoder path 0: a DTV record start must not open it again
    // (a second install after a DTV record stop would otherwise find it busy).
    _bPvrVdec0Open = 1;
    QZ_DISPLAY_Rect_t rect = {0, 0, 1920, 1080};
    std::printf("bf QZ_DISPLAY_UpdateWindowOutputRect!\n");
    QZ_RESULT rr = QZ_DISPLAY_UpdateWindowOutputRect(_hPvrWin, &rect);
    // Holds the message of the first window step that failed. Later steps are skipped once it is
    // set, so all four share the single cleanup below.
    const char* failed = rr ? "af QZ_DISPLAY_UpdateWindowOutputRect!eRet=%d\n" : nullptr;
    if (!failed) {
        std::printf("bf QZ_DISPLAY_ApplyWindowRect!\n");
        if ((rr = QZ_DISPLAY_ApplyWindowRect(_hPvrWin)) != QZ_OK) failed = "af QZ_DISPLAY_ApplyWindowRect!eRet=%d\n";
    }
    if (!failed) {
        std::printf("bf QZ_DISPLAY_EnableWindow!\n");
        if ((rr = QZ_DISPLAY_EnableWindow(_hPvrWin)) != QZ_OK) failed = "af QZ_DISPLAY_EnableWindow!eRet=%d\n";
    }
    if (!failed) {
        std::printf("bf QZ_DISPLAY_SetWindowZOrder!\n");
        if ((rr = QZ_DISPLAY_SetWindowZOrder(_hPvrWin, 0)) != QZ_OK) failed = "af QZ_DISPLAY_SetWindowZOrder!eRet=%d\n";
    }
    if (failed) {
        std::printf(failed, rr);
        QZ_DEMO_VIDEO_UninstallEnv();
        QZ_DEMO_DISPLAY_UninstallEnv(_hPvrDisp, _hPvrWin);
        QZ_DEMO_DMX_UninstallEnv();
        return 0;
    }
    return 1;
}

QZ_U32 QZ_DEMO_PVR_UninstallEnv(void) {
    // Running flows are stopped before the modules are taken down, because their tasks still use
    // the recorder, the player and the cipher handle.
    if (_bPvrDtvDecoding) QZ_DEMO_PVR_RecordStopDTV();
    if (_hPvrDmxRec != QZ_INVALID_HANDLE) QZ_DEMO_PVR_RecordStop();
    if (_hPvrInjPlay != QZ_INVALID_HANDLE) QZ_DEMO_PVR_PlaybackStop();
    QZ_DISPLAY_SetWindowZOrder(_hPvrWin, 1);
    QZ_DEMO_VIDEO_UninstallEnv();
    _hPvrVideoEnv = QZ_INVALID_HANDLE;
    _bPvrVdec0Open = 0;
    QZ_DEMO_DISPLAY_UninstallEnv(_hPvrDisp, _hPvrWin);
    QZ_DEMO_DMX_UninstallEnv();
    QZ_DEMO_AUDIO_DeInit();
    QZ_DEMO_SYNC_DeInit();
    QZ_SYS_DeInit();
    // The cipher goes last, after the record and playback stops above, since both tasks work
    // through its handle.
    if (_bPvrCipherEnable) {
        QZ_CIPHER_Close(_hPvrCipher);
        _hPvrCipher = QZ_INVALID_HANDLE;
        QZ_CIPHER_DeInit();
        _bPvrCipherEnable = 0;
    }
    return 1;
}

// ---------------------------------------------------------------- recording

QZ_U32 QZ_DEMO_PVR_RecordStartDTV(QZ_U32 u32PidA, QZ_U32 u32PcrPid, QZ_U32 u32VideoPid, QZ_U32 u32PidB,
                                  QZ_U32 u32VideoCodec) {
    // The pids are kept for RecordInit, which has no parameters and adds them to the recorder.
    _u32PvrDtvPid[0] = u32PidA;
    _u32PvrDtvPid[1] = u32PcrPid;
    _u32PvrDtvPid[2] = u32VideoPid;
    _u32PvrDtvPid[3] = u32PidB;
    if (!_bPvrVdec0Open) QZ_DEMO_VIDEO_Open(0, 0);
    QZ_DEMO_VIDEO_Start(u32VideoPid, u32PcrPid, u32VideoCodec);
    _bPvrDtvDecoding = 1;
    _bPvrVdec0Open = 1;
    return 1;
}

QZ_U32 QZ_DEMO_PVR_RecordStopDTV(void) {
    // Both flags are needed: after an install the decoder is open although no DTV decoding runs,
    // and in that case it is not closed here.
    if (_bPvrDtvDecoding && _bPvrVdec0Open) {
        QZ_DEMO_VIDEO_Stop();
        QZ_DEMO_VIDEO_Close(0);
    }
    _bPvrDtvDecoding = 0;
    _bPvrVdec0Open = 0;
    return 1;
}

QZ_U32 _QZ_DEMO_PVR_RecordInit(void) {
    QZ_DMX_PathSet_t set;
    std::memset(&set, 0, sizeof set);
    set.u8Value2 = 1;
    set.u8Value3 = 1;
    // The path has to be registered and switched to before the recorder is opened on it.
    QZ_DMX_PathRegister(kRecPath, &set);
    QZ_DMX_PathSwitch(kRecPath);
    QZ_DMX_RecOpenParams_t open;
    std::memset(&open, 0, sizeof open);
    open.u16Size = sizeof open;
    open.u32Path = kRecPath;
    QZ_RESULT r = QZ_DMX_RecOpen(&open, &_hPvrDmxRec);
    if (r != QZ_OK) {
        // UninstallEnv takes any other value as a recording to stop, so a failed open must leave
        // the handle invalid.
        _hPvrDmxRec = QZ_INVALID_HANDLE;
        std::printf("Error 0x%x: %s(%d) failed to execute QZ_DMX_RecOpen()!\n", r, "_QZ_DEMO_PVR_RecordInit", 335);
        return 0;
    }
    // The file is handled as plain 188-byte packets: the group size is 16 of them, and the player
    // is told 188 as well.
    QZ_U8 prefix = 0;
    if ((r = QZ_DMX_RecSetAttr(_hPvrDmxRec, E_QZ_DMX_REC_ATTR_TS_PREFIX, &prefix)) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to execute QZ_DMX_RecSetAttr()!\n", r, "_QZ_DEMO_PVR_RecordInit", 343);
        return 0;
    }
    QZ_DMX_RecBufferInfo_t buf;
    std::memset(&buf, 0, sizeof buf);
    buf.u16Size = sizeof buf;
    if (QZ_DMX_RecGetAttr(_hPvrDmxRec, E_QZ_DMX_REC_ATTR_BUFFER, &buf) != QZ_OK) return 0;
    _u32PvrRecStart = buf.u32PhyStart;
    _u32PvrRecSize = buf.u32Size;
    // Both pointers begin at the ring's start, so the task's first pass sees an empty ring until
    // the recorder has written something.
    _u32PvrRecRead = _u32PvrRecWrite = _u32PvrRecStart;
    return 1;
}

QZ_U32 QZ_DEMO_PVR_RecordInit(void) {
    if (_QZ_DEMO_PVR_RecordInit() != 1) return 0;
    // Pid 0 carries the program association table, which leads a demultiplexer to the programs of
    // the recorded stream.
    QZ_DMX_RecAddPid(_hPvrDmxRec, 0);
    // The order is pid A, video, PCR, pid B. A PCR carried on the video pid is simply added twice.
    for (QZ_U32 i : {0u, 2u, 1u, 3u}) QZ_DMX_RecAddPid(_hPvrDmxRec, static_cast<QZ_U16>(_u32PvrDtvPid[i]));
    return 1;
}

QZ_U32 QZ_DEMO_PVR_RecordStart(const char* pszFile) {
    if (!pszFile) {
        std::printf("Error: %s(%d) got NULL filename!\n", "QZ_DEMO_PVR_RecordStart", 804);
        return 0;
    }
    QZ_DMX_RecStartParams_t start;
    std::memset(&start, 0, sizeof start);
    start.u16Size = sizeof start;
    QZ_RESULT r = QZ_DMX_RecStart(_hPvrDmxRec, &start);
    if (r != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to execute QZ_DMX_RecStart()!\n", r, "QZ_DEMO_PVR_RecordStart", 812);
        return 0;
    }
    // With a task already running, its open file stays in use and the new file name is ignored.
    if (_stPvrRecordTask.s32TaskId > 0) return 1;
    // The recording is a stream: a FIFO that a reader holds may take it, but no open waits.
    std::string why;
    _stPvrRecordTask.pFile = qzsim::fopen_output(pszFile, "wb", &why, true);
    if (!_stPvrRecordTask.pFile) {
        std::printf("Error: %s(%d) failed to open file %s!!! (%s)\n", "_QZ_DEMO_PVR_RecordStart", __LINE__, pszFile,
                    why.c_str());
        return 0;
    }
    // The outcome of an earlier recording must not count against this one, and it is cleared
    // before the new task can set it.
    _bPvrRecordFailed = 0;
    _stPvrRecordTask.bExit = 0;
    // The OS task runs on this memory, so it must outlive this call; end_task frees it once the
    // task is gone.
    _stPvrRecordTask.pu8Stack = static_cast<QZ_U8*>(std::malloc(kStack));
    // Static, so the name stays valid however long the OS keeps the pointer.
    static char name[] = "PVR Record";
    QZ_OS_TaskParams_t task = {_QZ_DEMO_PVR_Record_Monitor, &_stPvrRecordTask, 8, 1, {0, 0, 0},
                               _stPvrRecordTask.pu8Stack, kStack, name};
    if ((r = QZ_OS_CreateTask(&task, &_stPvrRecordTask.s32TaskId)) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to QZ_OS_CreateTask(...)!\n", r, "_QZ_DEMO_PVR_RecordStart", 387);
        std::fclose(_stPvrRecordTask.pFile);
        // RecordStop closes any file it finds here, so the pointer is cleared to avoid a second
        // close.
        _stPvrRecordTask.pFile = nullptr;
        return 0;
    }
    return 1;
}

QZ_U32 QZ_DEMO_PVR_RecordStop(void) {
    // The task uses both the file and the recorder, so nothing else is touched until it has ended.
    // If it does not end, everything stays in place for another try.
    if (!end_task(_stPvrRecordTask)) return 0;
    if (_stPvrRecordTask.pFile) {
        // The flush moves the C library's buffer to the kernel and the sync moves it on to
        // storage; in the other order the last bytes would miss the sync.
        std::fflush(_stPvrRecordTask.pFile);
        fsync(fileno(_stPvrRecordTask.pFile));
        std::fclose(_stPvrRecordTask.pFile);
        _stPvrRecordTask.pFile = nullptr;
    }
    QZ_U32 result = 1;
    if (_bPvrRecordFailed) {
        std::printf("Error: %s(%d) the recording stopped early: its file ends at the last chunk written!\n",
                    "QZ_DEMO_PVR_RecordStop", __LINE__);
        // Only the result changes: the recorder is still stopped and closed below.
        result = 0;
    }
    if (_hPvrDmxRec != QZ_INVALID_HANDLE) {
        QZ_RESULT r = QZ_DMX_RecStop(_hPvrDmxRec);
        if (r != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to execute QZ_DMX_RecStop()!\n", r, "QZ_DEMO_PVR_RecordStop", 833);
            // The handle is kept, so another stop can try again; by then the task and the file are
            // already gone and are skipped.
            return 0;
        }
        if ((r = QZ_DMX_RecClose(_hPvrDmxRec)) != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to execute QZ_DMX_RecClose()!\n", r, "QZ_DEMO_PVR_RecordStop", 839);
            return 0;
        }
        _hPvrDmxRec = QZ_INVALID_HANDLE;
    }
    return result;
}

// ---------------------------------------------------------------- playback

long _QZ_DEMO_PVR_TrickPosition(QZ_U32 u32Speed, QZ_U32 u32StartMs, QZ_U32 u32NowMs, QZ_S32 s32BasePos,
                                QZ_S32* ps32Offset) {
    // Forward at speed 8, started at 1000 ms and now at 3000 ms, gives 8 * 2000 = 16000 ms.
    // Backward at speed 400 over 500 ms gives -500 * 4 = -2000 ms. The times are subtracted as
    // unsigned values, so a clock that wraps between them still gives the right distance.
    if (u32Speed >= 3 && u32Speed <= 32)
        *ps32Offset = static_cast<QZ_S32>(u32Speed * (u32NowMs - u32StartMs));
    else if (u32Speed >= 200 && u32Speed <= 3200)
        *ps32Offset = static_cast<QZ_S32>(u32StartMs - u32NowMs) * static_cast<QZ_S32>(u32Speed / 100);
    // An offset of -2000 ms is -3145728 bytes, so a base of 4000000 leads to 854272.
    double pos = s32BasePos + static_cast<double>(*ps32Offset) * kBytesPerSecond / 1000.0;
    // Going back past the beginning stops at 0, which trick_step takes as the signal to return to
    // normal play.
    return pos < 0 ? 0 : static_cast<long>(pos);
}

namespace {

void _QZ_DEMO_PVR_EventCallback(QZ_HANDLE hPlayer, QZ_U32 u32Event);
QZ_U32 playback_stop(bool from_player);

// Gives back what the playback init took of the video module.
void release_video() {
    // A decoder that fails to close keeps its handle, its ownership and the module's init, so the
    // next PlaybackInit finds them and goes on with them.
    bool deinit = true;
    if (_hPvrVideo != QZ_INVALID_HANDLE && _bPvrVideoOwned) {
        QZ_RESULT r = QZ_VIDEO_Close(_hPvrVideo);
        if (r == QZ_OK) {
            _hPvrVideo = QZ_INVALID_HANDLE;
            _bPvrVideoOwned = false;
        } else {
            std::printf("\033[31m Error 0x%x: failed to QZ_VIDEO_Close(...)!\033[m\n", r);
            deinit = false;
        }
    } else {
        _hPvrVideo = QZ_INVALID_HANDLE;  // the environment's decoder: only forgotten
    }
    if (deinit && _bPvrVideoInitTaken) {
        _bPvrVideoInitTaken = false;
        QZ_RESULT r = QZ_VIDEO_DeInit();
        if (r != QZ_OK) std::printf("\033[31m Error 0x%x: failed to QZ_VIDEO_DeInit(...)!\033[m\n", r);
    }
}

void trick_step(QZ_DEMO_PVR_Task_t& t) {
    QZ_U8 ready = 0;
    // Acts only during seeking trick play and only once the player reports that it is ready for
    // the next step; otherwise the feed continues from the current position.
    if (!_bPvrTrickSeek || QZ_INJPLAY_GetAttr(t.hPlayer, E_QZ_INJPLAY_ATTR_STEP_READY, &ready) != QZ_OK || ready != 1)
        return;
    long at = _QZ_DEMO_PVR_TrickPosition(_u32PvrSpeed, _u32PvrTrickStartMs, QZ_OS_GetSystemTime(),
                                         _s32PvrTrickBasePos, &_s32PvrTrickOffset);
    // Data queued from the old position is dropped before the file moves, so that what is fed next
    // comes from the new place.
    QZ_INJPLAY_Clear(t.hPlayer, 1);
    QZ_INJPLAY_StepDisp(t.hPlayer);
    // The feed step that follows under the same lock reads from here.
    std::fseek(t.pFile, at, SEEK_SET);
    // At the start of the file the trick ends by itself: the queue is emptied, the sound returns,
    // and speed, flag and state go back to normal play together.
    if (at == 0) {
        QZ_INJPLAY_Pause(t.hPlayer);
        QZ_INJPLAY_Clear(t.hPlayer, 1);
        QZ_INJPLAY_Resume(t.hPlayer);
        QZ_AOUT_SetMute(_hPvrAout, 0, QZ_AOUT_PATH_ENV, 0);
        _u32PvrSpeed = 1;
        _bPvrTrickSeek = 0;
        ePlaybkState = 1;
        std::printf("\n...........restart.....begin.........");
    }
    usleep(100 * 1000);
}

// One feed step; false at the end of the file (the end of stream has been sent).
bool feed(QZ_DEMO_PVR_Task_t& t) {
    QZ_INJPLAY_BufferInfo_t b;
    std::memset(&b, 0, sizeof b);
    b.u32Size = kChunk;
    // Without a free buffer of a full chunk nothing is read, so the file position stays put and
    // the next turn tries again.
    if (QZ_INJPLAY_QueryFreeBuffer(t.hPlayer, &b) != QZ_OK || !b.pu8Buffer || b.u32Size < kChunk) return true;
    // The data goes through the upload area because the cipher needs a physical address, which the
    // player's buffer does not offer here.
    size_t n = std::fread(_pPvrUploadBuf, 1, kChunk, t.pFile);
    QZ_INJPLAY_BufferInfo_t done;
    std::memset(&done, 0, sizeof done);
    done.pu8Buffer = b.pu8Buffer;
    done.au32Pts[0] = done.au32Pts[1] = QZ_INJPLAY_PTS_NONE;
    // A short read still counts as data. A file of 300000 bytes gives reads of 131072, 131072 and
    // 37856, and the fourth returns 0 and sends the end of stream.
    if (n == 0) {
        std::printf("%s(%d) read end of file!\n", "_QZ_DEMO_PVR_Playback_Monitor", 588);
        done.bEos = 1;
        QZ_RESULT r = QZ_INJPLAY_WriteBufferComplete(t.hPlayer, &done);
        if (r != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_WriteBufferComplete(...)!\n", r,
                        "_QZ_DEMO_PVR_Playback_Monitor", 596);
            usleep(100 * 1000);
        }
        // Ends the playback task, but the file and the stack stay until playback_stop releases
        // them.
        return false;
    }
    if (_bPvrCipherEnable && cipher_data(false, _stPvrUploadMmap.u32Addr, static_cast<QZ_U32>(n)) != QZ_OK)
        std::printf("Error: %s(%d) failed to QZ_CIPHER_Decrypt!!!\n", "_QZ_DEMO_PVR_DoDecrypt", 180);
    std::memcpy(b.pu8Buffer, _pPvrUploadBuf, n);
    done.u32Size = static_cast<QZ_U32>(n);
    QZ_RESULT r = QZ_INJPLAY_WriteBufferComplete(t.hPlayer, &done);
    if (r != QZ_OK) {
        std::printf("Errlr 0x%x: %s(%d) failed to QZ_INJPLAY_WriteBufferComplete(...)!\n", r,
                    "_QZ_DEMO_PVR_Playback_Monitor", 615);
        usleep(100 * 1000);
    }
    return true;
}

// Feeds the player until it is told to exit or the file has run out. Each turn first lets trick
// play move the file and then sends one chunk, so a jump and the read that belongs to it stay
// together.
void _QZ_DEMO_PVR_Playback_Monitor(void* arg) {
    auto* t = static_cast<QZ_DEMO_PVR_Task_t*>(arg);
    if (!t) {
        std::printf("Error: %s(%d) got NULL entry data!\n", "_QZ_DEMO_PVR_Playback_Monitor", 530);
        return;
    }
    _s32PvrTrickOffset = 0;
    while (!t->bExit) {
        bool more;
        {
            // Held for the whole turn, so a pause or speed change cannot fall between the seek and
            // the read; it is released before the sleep to let those calls in.
            std::lock_guard<std::mutex> g(pvr_mutex());
            trick_step(*t);
            more = feed(*t);
        }
        usleep(10 * 1000);
        if (!more) return;
    }
}

void _QZ_DEMO_PVR_EventCallback(QZ_HANDLE hPlayer, QZ_U32 u32Event) {
    if (hPlayer == QZ_INVALID_HANDLE) {
        std::printf("Error: %s(%d) got NULL injection handler !\n", "_QZ_DEMO_PVR_EventCallback", 292);
        return;
    }
    // Either kind of done event leads to the same stop. A second event finds a stop in progress or
    // no player left, and changes nothing.
    if (u32Event == E_QZ_INJPLAY_VIDEO_EVENT_PLAYBACK_DONE) {
        std::printf("_QZ_DEMO_PVR_EventCallback.E_QZ_INJPLAY_VIDEO_EVENT_PLAYBACK_DONE\n");
    } else if (u32Event == E_QZ_INJPLAY_AUDIO_EVENT_PLAYBACK_DONE) {
        std::printf("_QZ_DEMO_PVR_EventCallback.E_QZ_INJPLAY_AUDIO_EVENT_PLAYBACK_DONE\n");
    } else {
        std::printf("_QZ_DEMO_PVR_EventCallback.Warning! Unknown support event = %d \n", u32Event);
        return;
    }
    std::fflush(stdout);  // from the player's thread: a script waiting for the line sees it now
    playback_stop(true);
}

QZ_U32 playback_stop(bool from_player) {
    // Created unlocked, because the two kinds of caller take the lock in different ways.
    std::unique_lock<std::mutex> stop(stop_mutex(), std::defer_lock);
    if (from_player) {
        // Waiting here could block the player's own thread while the running stop waits for that
        // thread to finish.
        if (!stop.try_lock()) return 1;  // a stop is already running: it takes this player down
    } else {
        stop.lock();
    }
    if (_hPvrInjPlay == QZ_INVALID_HANDLE) {
        if (!from_player) std::printf("Error: %s(%d) NO injection player!\n", "QZ_DEMO_PVR_PlaybackStop", 1005);
        return 0;
    }
    QZ_AOUT_Close(_hPvrAout);
    _hPvrAout = QZ_INVALID_HANDLE;
    QZ_AOUT_DeInit();
    // The task ends before the lock is taken: its feed step holds the lock.
    if (!end_task(_stPvrPlaybackTask)) return 0;
    // Closed only now, since the task reads and seeks in this file until it has ended.
    if (_stPvrPlaybackTask.pFile) {
        std::fclose(_stPvrPlaybackTask.pFile);
        _stPvrPlaybackTask.pFile = nullptr;
    }
    // Pause, resume and speed changes test the player handle under this lock, so they see the
    // player either whole or gone.
    std::lock_guard<std::mutex> g(pvr_mutex());
    _stPvrPlaybackTask.hPlayer = QZ_INVALID_HANDLE;
    QZ_RESULT r = QZ_INJPLAY_Stop(_hPvrInjPlay);
    if (r != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_Stop(...)!\n", r, "QZ_DEMO_PVR_PlaybackStop", 1024);
        // The handle stays set, so PlaybackStart refuses a new player until a later stop gets
        // through.
        return 0;
    }
    if ((r = QZ_INJPLAY_Close(_hPvrInjPlay)) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_Close(...)!\n", r, "QZ_DEMO_PVR_PlaybackStop", 1031);
        return 0;
    }
    _hPvrInjPlay = QZ_INVALID_HANDLE;
    // The decoder is given back only after the player that was running has been closed.
    release_video();
    // The next playback starts from these values, so no speed or seek is carried over from this
    // one.
    _u32PvrSpeed = 1;
    ePlaybkState = 1;
    _bPvrTrickSeek = 0;
    _u32PvrTrickStartMs = 0;
    _s32PvrTrickBasePos = 0;
    return 1;
}

}  // namespace

QZ_U32 QZ_DEMO_PVR_PlaybackInit(void) {
    QZ_VIDEO_InitParams_t vi;
    std::memset(&vi, 0, sizeof vi);
    vi.u16Size = sizeof vi;
    // A repeated init takes nothing more: one stop gives back one init.
    QZ_RESULT r = _bPvrVideoInitTaken ? QZ_OK : QZ_VIDEO_Init(&vi);
    if (r != QZ_OK) {
        std::printf("\033[31m Error 0x%x: failed to QZ_VIDEO_Init(...)!\033[m\n", r);
    } else {
        _bPvrVideoInitTaken = true;
        if (_hPvrVideo != QZ_INVALID_HANDLE) {
            // the decoder of an earlier init plays on
        } else if (_hPvrVideoEnv != QZ_INVALID_HANDLE) {
            // The environment's install holds the decoders: the playback drives the one it gave.
            _hPvrVideo = _hPvrVideoEnv;
            _bPvrVideoOwned = false;
        } else {
            QZ_VIDEO_PlayerAttr_t vo;
            std::memset(&vo, 0, sizeof vo);
            vo.u16Size = sizeof vo;
            // Tries the decoder paths from 0 upward and keeps the first that opens; if none does,
            // r holds the error of the last attempt.
            for (QZ_U8 path = 0; path < QZ_VIDEO_MAX_DECODERS; ++path) {
                vo.u8DecoderPath = path;
                if ((r = QZ_VIDEO_Open(&vo, &_hPvrVideo)) == QZ_OK) break;
            }
            if (r != QZ_OK) {
                _hPvrVideo = QZ_INVALID_HANDLE;
                std::printf("\033[31m Error 0x%x: failed to QZ_VIDEO_Open(...)!\033[m\n", r);
            }
            // True only for a decoder opened right here, which the stop then has to close.
            _bPvrVideoOwned = r == QZ_OK;
        }
    }
    QZ_AOUT_InitParams_t ai;
    std::memset(&ai, 0, sizeof ai);
    ai.u16Size = sizeof ai;
    QZ_AOUT_Init(&ai);
    // A handle that already exists on this output path is reused, and a new one is opened only if
    // there is none.
    if (QZ_AOUT_GetHandle(&_hPvrAout, QZ_AOUT_PATH_ENV) != QZ_OK) {
        QZ_AOUT_OpenParams_t ao;
        std::memset(&ao, 0, sizeof ao);
        ao.eOpenPath = QZ_AOUT_PATH_ENV;
        if (QZ_AOUT_Open(&ao, &_hPvrAout) != QZ_OK) _hPvrAout = QZ_INVALID_HANDLE;
    }
    char name[64];
    std::memset(name, 0, sizeof name);
    std::strcpy(name, "E_MMAP_ID_PVR_UPLOAD");
    std::memset(&_stPvrUploadMmap, 0, sizeof _stPvrUploadMmap);
    QZ_VIRT va = 0;
    // The feed reads a full chunk into this area, so a smaller area or mapping is refused here.
    if (QZ_SYS_GetMmapInfo(name, &_stPvrUploadMmap) != QZ_OK || _stPvrUploadMmap.u32Size < kChunk ||
        QZ_SYS_MmapPa2Va(_stPvrUploadMmap.u32Addr, &va, kChunk) != QZ_OK || !va) {
        std::printf("Get MMAP information failed\n");
        return 0;
    }
    // The same memory has two addresses: file reads and copies use this virtual one, the cipher
    // uses the physical one in the mmap record.
    _pPvrUploadBuf = reinterpret_cast<QZ_U8*>(va);
    QZ_INJECT_InitParams_t ii;
    std::memset(&ii, 0, sizeof ii);
    ii.u16SizeofStructure = 2;
    if ((r = QZ_INJECT_Init(&ii)) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to execute QZ_INJECT_Init()!\n", r, "QZ_DEMO_PVR_PlaybackInit", 889);
        return 0;
    }
    QZ_INJPLAY_InitParams_t pi;
    pi.u16SizeofStructure = 2;
    if ((r = QZ_INJPLAY_Init(&pi)) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to execute QZ_INJPLAY_Init()!\n", r, "QZ_DEMO_PVR_PlaybackInit", 897);
        return 0;
    }
    return 1;
}

QZ_U32 QZ_DEMO_PVR_PlaybackStart(const char* pszFile, QZ_U32 u32VideoPid, QZ_U32 u32AudioPid, QZ_U32 u32VideoCodec,
                                 QZ_U32 u32AudioCodec) {
    const char* fn = "QZ_DEMO_PVR_PlaybackStart";
    if (!pszFile) {
        std::printf("Error: %s(%d) got NULL filename!\n", fn, 914);
        return 0;
    }
    std::lock_guard<std::mutex> stop(stop_mutex());  // not while a stop takes a player down
    // There is a single player handle and a single playback task, so a second start is refused
    // rather than replacing the first.
    if (_hPvrInjPlay != QZ_INVALID_HANDLE) {
        std::printf("Error: %s(%d) a injection player is playing now, plz stop previous INJECT player before play next "
                    "file!\n",
                    fn, 919);
        return 0;
    }
    QZ_INJPLAY_OpenParams_t op;
    std::memset(&op, 0, sizeof op);
    op.u16SizeofStructure = sizeof op;
    QZ_RESULT r = QZ_INJPLAY_Open(&op, &_hPvrInjPlay);
    if (r != QZ_OK) {
        _hPvrInjPlay = QZ_INVALID_HANDLE;
        std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_Open(path = %d, stream type = %d)!\n", r, fn, 931,
                    op.u32Path, op.eStreamType);
        return 0;
    }
    QZ_INJPLAY_VideoCodecData_t vc;
    std::memset(&vc, 0, sizeof vc);
    vc.eCodec = u32VideoCodec;
    vc.u16Pid = static_cast<QZ_U16>(u32VideoPid);
    vc.u8PacketSize = 188;
    // A failure from this step on returns with the player handle still set, so PlaybackStop has to
    // run before another start is accepted.
    if ((r = QZ_INJPLAY_SetVideoCodecData(_hPvrInjPlay, &vc)) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_SetVideoCodecData(...)!\n", r, fn, 941);
        return 0;
    }
    QZ_INJPLAY_AudioCodecData_t ac;
    std::memset(&ac, 0, sizeof ac);
    ac.eCodec = u32AudioCodec;
    ac.u16Pid = static_cast<QZ_U16>(u32AudioPid);
    ac.u8PacketSize = 188;
    if ((r = QZ_INJPLAY_SetAudioCodecData(_hPvrInjPlay, &ac)) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_SetAudioCodecData(..)!\n", r, fn, 952);
        return 0;
    }
    QZ_INJPLAY_CallbackParams_t cb;
    std::memset(&cb, 0, sizeof cb);
    // Only the audio event is asked for, so it is the end of the audio that starts the automatic
    // stop.
    cb.u32EventMask = E_QZ_INJPLAY_AUDIO_EVENT_PLAYBACK_DONE;
    cb.pfnCallback = _QZ_DEMO_PVR_EventCallback;
    // Registered before the start, so that even a very short stream cannot finish unnoticed.
    if ((r = QZ_INJPLAY_RegisterCallback(_hPvrInjPlay, &cb)) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_RegisterCallback(...)!\n", r, fn, 964);
        return 0;
    }
    if ((r = QZ_INJPLAY_Start(_hPvrInjPlay)) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_Start(...)!\n", r, fn, 982);
        return 0;
    }
    QZ_DISPLAY_DisableWindowMute(_hPvrWin0, 1);
    if (_stPvrPlaybackTask.s32TaskId > 0) return 1;
    bool ok = false;
    std::string why;
    // Trick play seeks in the file, so it is opened through a different helper from the recording,
    // which may go to a FIFO.
    _stPvrPlaybackTask.pFile = qzsim::fopen_regular(pszFile, &why);
    if (!_stPvrPlaybackTask.pFile) {
        std::printf("Error: %s(%d) failed to open file %s!!! (%s)\n", "_QZ_DEMO_PVR_PlaybackStart", 490,
                    pszFile, why.c_str());
    } else {
        // The task uses the player from its first turn, so the handle is stored before the task is
        // created.
        _stPvrPlaybackTask.hPlayer = _hPvrInjPlay;
        _stPvrPlaybackTask.bExit = 0;
        _stPvrPlaybackTask.pu8Stack = static_cast<QZ_U8*>(std::malloc(kStack));
        static char name[] = "PVR Playback";
        QZ_OS_TaskParams_t task = {_QZ_DEMO_PVR_Playback_Monitor, &_stPvrPlaybackTask, 8, 1, {0, 0, 0},
                                   _stPvrPlaybackTask.pu8Stack, kStack, name};
        if ((r = QZ_OS_CreateTask(&task, &_stPvrPlaybackTask.s32TaskId)) != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to QZ_OS_CreateTask(...)!\n", r, "_QZ_DEMO_PVR_PlaybackStart", 511);
            std::fclose(_stPvrPlaybackTask.pFile);
            _stPvrPlaybackTask.pFile = nullptr;
        } else {
            ok = true;
        }
    }
    if (!ok) {
        std::printf("Error 0x%x: %s(%d) failed to _QZ_DEMO_INJECT_StartFileReader(...)!\n", 3, fn, 991);
        return 0;
    }
    return 1;
}

QZ_U32 QZ_DEMO_PVR_PlaybackStop(void) { return playback_stop(false); }

QZ_U32 QZ_DEMO_PVR_PlaybackPause(void) {
    std::lock_guard<std::mutex> g(pvr_mutex());
    if (_hPvrInjPlay == QZ_INVALID_HANDLE) {
        std::printf("Error: %s(%d) NO injection player!\n", "QZ_DEMO_PVR_PlaybackPause", 1054);
        return 0;
    }
    // In pause or in a trick state nothing is done and the call still succeeds.
    if (ePlaybkState == 1) {
        QZ_RESULT r = QZ_INJPLAY_Pause(_hPvrInjPlay);
        if (r != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_Pause(...)!\n", r, "QZ_DEMO_PVR_PlaybackPause", 1063);
            return 0;
        }
        ePlaybkState = 2;
    }
    return 1;
}

namespace {
// Back to normal play from a trick state (3 to 5) or from pause (2). Under the lock.
QZ_U32 resume_locked(int clear_line, int resume_line, bool unmute) {
    QZ_RESULT r = QZ_OK;
    // Trick play leaves data from scattered positions in the player, so the queue is cleared
    // before resuming; after a plain pause the queued data is still wanted and is kept.
    if (ePlaybkState >= 3 && ePlaybkState <= 5) {
        if ((r = QZ_INJPLAY_Clear(_hPvrInjPlay, 1)) != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_Clear(...)!\n", r, "QZ_DEMO_PVR_PlaybackResume", clear_line);
            return 0;
        }
        r = QZ_INJPLAY_Resume(_hPvrInjPlay);
        // Only the speed change asks for this, to undo the mute that it set when seeking began.
        if (unmute && r == QZ_OK) QZ_AOUT_SetMute(_hPvrAout, 0, QZ_AOUT_PATH_ENV, 0);
    } else if (ePlaybkState == 2) {
        r = QZ_INJPLAY_Resume(_hPvrInjPlay);
    }
    if (r != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_Resume(...)!\n", r, "QZ_DEMO_PVR_PlaybackResume", resume_line);
        return 0;
    }
    // Reached only without an error; from normal play no library call is made and the state stays
    // at 1.
    ePlaybkState = 1;
    return 1;
}
}  // namespace

QZ_U32 QZ_DEMO_PVR_PlaybackResume(void) {
    std::lock_guard<std::mutex> g(pvr_mutex());
    if (_hPvrInjPlay == QZ_INVALID_HANDLE) {
        std::printf("Error: %s(%d) NO injection player!\n", "QZ_DEMO_PVR_PlaybackResume", 1076);
        return 0;
    }
    // The two numbers only choose what an error message prints; the work is the same as for a
    // return to speed 1, apart from the sound.
    return resume_locked(1086, ePlaybkState == 2 ? 1101 : 1092, false);
}

QZ_U32 QZ_DEMO_PVR_PlaybackSetSpeed(QZ_U32 u32Speed) {
    std::lock_guard<std::mutex> g(pvr_mutex());
    if (_hPvrInjPlay == QZ_INVALID_HANDLE) {
        std::printf("Error: %s(%d) NO injection player!\n", "QZ_DEMO_PVR_PlaybackSetSpeed", 1117);
        return 0;
    }
    // Speed and seek flag are read by trick_step under the same lock, so the playback task does
    // not see a half-made change. Seeking is switched off first, and only the default case turns
    // it on again.
    _u32PvrSpeed = u32Speed;
    _bPvrTrickSeek = 0;
    std::printf(".PlaybackSetSpeed...ePlaybkState=%d..%d...\n", ePlaybkState, u32Speed);
    switch (u32Speed) {
        case 1: (void)resume_locked(1086, 1092, true); break;
        case 2: {
            // Coming from another trick state, the player is emptied first so that fast forward
            // does not begin with leftover data.
            if (ePlaybkState >= 3 && ePlaybkState <= 5) {
                QZ_INJPLAY_Pause(_hPvrInjPlay);
                QZ_INJPLAY_Clear(_hPvrInjPlay, 1);
                QZ_INJPLAY_Resume(_hPvrInjPlay);
            }
            QZ_RESULT r = QZ_INJPLAY_FastForward(_hPvrInjPlay, 1);
            if (r != QZ_OK) {
                std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_FastForward(...)!\n", r,
                            "QZ_DEMO_PVR_PlaybackSetSpeed", 1152);
                return 0;
            }
            ePlaybkState = 3;
            break;
        }
        case 20000:
        case 40000:
        case 80000:
        case 160000: {
            // The four codes map to levels 1 to 4, for example 80000 to level 3.
            QZ_U32 level = u32Speed == 20000 ? 1 : u32Speed == 40000 ? 2 : u32Speed == 80000 ? 3 : 4;
            QZ_INJPLAY_SlowForward(_hPvrInjPlay, level);
            ePlaybkState = 5;
            break;
        }
        default:
            // All other speeds are made by jumping through the file: this flag sets trick_step to
            // work, and the sound stays muted until normal play returns.
            _bPvrTrickSeek = 1;
            QZ_AOUT_SetMute(_hPvrAout, 0, QZ_AOUT_PATH_ENV, 1);
            // Time and file offset are taken together as the origin of the trick. The offset is
            // where the feed has read to, slightly ahead of the picture because of the data still
            // queued.
            _u32PvrTrickStartMs = QZ_OS_GetSystemTime();
            _s32PvrTrickBasePos = _stPvrPlaybackTask.pFile ? static_cast<QZ_S32>(std::ftell(_stPvrPlaybackTask.pFile)) : 0;
            QZ_INJPLAY_Clear(_hPvrInjPlay, 1);
            QZ_RESULT r = QZ_VIDEO_SetTrickMode(_hPvrVideo, 0);
            if (r != QZ_OK) {
                std::printf("Error 0x%x: %s(%d) failed to QZ_VIDEO_SetTrickMode(...)!\n", r, "QZ_DEMO_PVR_PlaybackSetSpeed",
                            __LINE__);
                return 0;
            }
            QZ_INJPLAY_StepDisp(_hPvrInjPlay);
            if ((r = QZ_VIDEO_SetSpeed(_hPvrVideo, 0)) != QZ_OK) {
                std::printf("Error 0x%x: %s(%d) failed to QZ_VIDEO_SetSpeed(...)!\n", r, "QZ_DEMO_PVR_PlaybackSetSpeed",
                            __LINE__);
                return 0;
            }
            // Speed 8 gives state 3 and speed 400 gives state 4, and from both resume_locked
            // clears the queue before normal play.
            if (u32Speed >= 3 && u32Speed <= 32) ePlaybkState = 3;
            else if (u32Speed > 199) ePlaybkState = 4;
            break;
    }
    return 1;
}
