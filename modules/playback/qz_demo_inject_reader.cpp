// The stream file readers of the injection flows: a reader task per stream kind (transport
// stream, video elementary-stream records, MP3 or LPCM audio) writing into the injection
// players, the push functions that write one elementary-stream unit (also the software
// demultiplexer's callbacks), the PES time stamp of a packet and the time-stamp pre-scan that
// sizes the TS reader's steps.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "playback/qz_demo_inject.h"
#include "qz_os.h"
#include "qzsim/qzsim.h"

// Feeds stream files to the injection players: a started task reads its file piece by piece until
// the file ends or its record's exit flag is set. The transport-stream task writes straight into
// the player's buffers under _TsReaderLock, which the speed control also takes, while the video
// and audio tasks go through push functions that wait for room. In file mode 0 a time-stamp scan
// runs before the task starts and derives the duration, bitrate and step size used while stepping
// through the file. Start and stop own the reader record, and stop waits for the task to leave
// before it releases the file and the buffer.
QZ_DEMO_INJECT_FileReader_t _stTsFileReader = {nullptr, QZ_INVALID_HANDLE, -1, nullptr, -1, 0};
// The -1 ids mark a record without a task or semaphore; start and stop take only ids above 0 as
// live.
QZ_DEMO_INJECT_FileReader_t _stVesFileReader = {nullptr, QZ_INVALID_HANDLE, -1, nullptr, -1, 0};
QZ_DEMO_INJECT_FileReader_t _stAesFileReader = {nullptr, QZ_INVALID_HANDLE, -1, nullptr, -1, 0};

// Ends the wait for room in the push functions, which do not look at a reader's exit flag.
// Stopping a video or audio reader whose player is full therefore needs this flag raised too, or
// the stop waits until room appears.
volatile QZ_U8 _bInjEsPushStop = 0;
volatile QZ_U8 _bInjTrickStepping = 0;
// Set from the moment a step is asked for until the player reports it ready. Meanwhile the reader
// goes on feeding data but does not move the file position again.
volatile QZ_U8 _bInjTrickStepWait = 0;
volatile QZ_S32 _s32InjTrickSpeed = 1;
// The scan for time stamps runs at a reader's start only while this is 0.
QZ_U32 _eInjFileMode = 5;
// Non-zero asks for the next audio unit's header to be checked; it is cleared once a unit has been
// let through.
QZ_U8 _bInjLpcmCheck = 0;
QZ_INJPLAY_EsAudioCodecData_t _stInjAudCodecData;
// Whole seconds, and at least 1 after a successful scan, so that it can be divided by.
QZ_U64 _u64Duration = 0;
// Counted in bytes per second, not bits.
QZ_U64 _u64Bitrate = 0;
// Bytes read per chunk while stepping. While it is 0, the reader falls back to kTsChunk.
QZ_U32 _u32PacketSize = 0;

namespace {
// Threads waiting for _TsReaderLock besides the reader.
std::atomic<int> _s32TsReaderWaiters{0};
}  // namespace

void _QZ_DEMO_INJECT_LockTsReader(void) {
    // The waiter is counted before it blocks, so the reader sees it right after its own unlock and
    // sleeps until the count is 0 again. Without the count, the reader could take the lock back
    // first, time after time. The caller unlocks the mutex itself.
    ++_s32TsReaderWaiters;
    pthread_mutex_lock(&_TsReaderLock);
    --_s32TsReaderWaiters;
}

namespace {
constexpr QZ_U32 kWorkBuffer = 8192;
constexpr QZ_U32 kTsChunk = 0x20000;
constexpr QZ_U32 kScanBlock = 64 * 1024;
// Must not exceed kScanBlock, because the backward scan reads into the same buffer.
constexpr QZ_U32 kScanBack = 4096;
// Each scan for a time stamp, forward from the start and back from the end, looks at this
// much of the file at most: a file without one is not read whole.
constexpr long long kScanLimit = 16ll << 20;
constexpr QZ_U32 kMp3Slice = 32768;
// A real time stamp has 33 bits, so all 64 bits set cannot be mistaken for one.
constexpr QZ_U64 kNoPts = ~0ull;

void sleep_ms(QZ_U32 ms) { QZ_OS_DelayTask(ms); }

// The cast has to come before the shift, since a 32-bit value cannot be shifted by 32. A high word
// of 1 and a low word of 0 give 4294967296.
QZ_U64 pts_of(const QZ_DEMO_INJECT_Pts_t& p) { return static_cast<QZ_U64>(p.u32Pts32) << 32 | p.u32Pts; }

void buffer_pts(QZ_INJPLAY_BufferInfo_t& b, QZ_U64 pts) {
    b.au32Pts[0] = static_cast<QZ_U32>(pts);
    b.au32Pts[1] = static_cast<QZ_U32>(pts >> 32);
}
}  // namespace

// ---------------------------------------------------------------- PES time stamp
QZ_U32 _QZ_DEMO_INJECT_GetPesPts(const QZ_U8* pu8Pkt, QZ_DEMO_INJECT_Pts_t* pstPts, QZ_U16 u16Pid) {
    // Returns 1 only when a time stamp has been stored. Other PIDs, packets that do not start a
    // PES packet and malformed ones all give 0, so a search can simply go on to the next packet.
    if (!pu8Pkt || !pstPts) return 0;
    // The PID is 13 bits: the low five of byte 1, then byte 2. Bytes 41 00 give PID 0x100, and the
    // 0x40 bit tested next says that a PES packet starts here; only such a packet carries the PES
    // header.
    const QZ_U16 pid = static_cast<QZ_U16>(((pu8Pkt[1] & 0x1F) << 8) | pu8Pkt[2]);
    if (pid != u16Pid || !(pu8Pkt[1] & 0x40)) return 0;
    if (pu8Pkt[1] & 0x80) std::printf("PID[0x%x] TEI\n", pid);
    const QZ_U8 afc = (pu8Pkt[3] >> 4) & 3;
    if (!(afc & 1)) {
        std::printf("error no payload in the packet \n");
        return 0;
    }
    // Everything is read within the 188 bytes of the transport packet.
    QZ_U32 off = 4;
    // The adaptation field's length byte and the bytes it counts lie before the payload: a length
    // of 7 gives an offset of 12 and leaves 176 bytes. From a length of 183 on the offset is 188
    // or more, and the test below turns that into 0 instead of letting the subtraction wrap.
    if (afc == 3) off += 1u + pu8Pkt[4];
    const QZ_U32 left = off < 188 ? 188 - off : 0;
    if (left == 0) {
        std::printf("error no payload data in the packet \n");
        return 0;
    }
    const QZ_U8* pes = pu8Pkt + off;
    // The length is tested first, so the three start-code bytes are read only if they lie in the
    // packet.
    if (left < 3 || pes[0] != 0 || pes[1] != 0 || pes[2] != 1) {
        std::printf("Error: detect unknown PES start prefix code %02x %02x %02x\n", left > 0 ? pes[0] : 0,
                    left > 1 ? pes[1] : 0, left > 2 ? pes[2] : 0);
        return 0;
    }
    // The PTS flag and the five PTS bytes must lie in the packet.
    if (left < 14 || !(pes[7] & 0x80)) return 0;
    // The 33 bits are spread over five bytes as 3, 8, 7, 8 and 7 bits, and the masks and the last
    // shift drop the marker bits between them. Bytes 21 00 05 BF 21 give 65536 + 24448 + 16 =
    // 90000, one second on the 90 kHz clock.
    const QZ_U64 pts = (static_cast<QZ_U64>(pes[9] & 0x0E) << 29) | (static_cast<QZ_U64>(pes[10]) << 22) |
                       (static_cast<QZ_U64>(pes[11] & 0xFE) << 14) | (static_cast<QZ_U64>(pes[12]) << 7) |
                       (static_cast<QZ_U64>(pes[13]) >> 1);
    pstPts->u32Pts = static_cast<QZ_U32>(pts);
    pstPts->u32Pts32 = static_cast<QZ_U32>(pts >> 32);
    return 1;
}

// ---------------------------------------------------------------- time-stamp pre-scan
namespace {
// The first PTS of `vpid` in `block` (n bytes read at file offset `at`), completing a packet
// that runs past the block from the file.
bool search_block(FILE* f, const QZ_U8* block, QZ_U32 n, long at, QZ_U32 P, QZ_U16 vpid, QZ_U8* pkt, QZ_U64* pts) {
    QZ_DEMO_INJECT_Pts_t out{};
    QZ_U32 i = 0;
    while (i < n) {
        // Moves byte by byte until a sync byte turns up, then in whole packets. A 0x47 that was
        // only payload costs one jump, after which this test searches again. Extra bytes between
        // packets, as with size 192, need no special case, because the distance from sync to sync
        // is still P.
        if (block[i] != 0x47) {
            ++i;
            continue;
        }
        if (n - i >= P) {
            if (_QZ_DEMO_INJECT_GetPesPts(block + i, &out, vpid)) {
                *pts = pts_of(out);
                return true;
            }
            i += P;
            continue;
        }
        // The packet runs past the block, so its start is saved and the rest is read from the file
        // right behind the block. That moves the file position, which is why the scan seeks before
        // each of its block reads.
        const QZ_U32 have = n - i;
        std::memcpy(pkt, block + i, have);
        std::fseek(f, at + static_cast<long>(n), SEEK_SET);
        if (std::fread(pkt + have, 1, P - have, f) == P - have && _QZ_DEMO_INJECT_GetPesPts(pkt, &out, vpid)) {
            *pts = pts_of(out);
            return true;
        }
        return false;
    }
    return false;
}
}  // namespace

// Takes the first time stamp from the front of the file and a late one from its end, and derives
// the three globals from their distance. It returns 0 with the globals unchanged if no first stamp
// is found; a missing last stamp is no failure and only leads to the smallest step. After a scan
// the file stands at its start again.
QZ_U32 _QZ_DEMO_INJECT_ScanTimeStamps(FILE* f, QZ_U32 u32PacketSize, QZ_U16 u16VideoPid) {
    const QZ_U32 P = u32PacketSize;
    if (!f) {
        std::printf("please call this function after fopen \n");
        return 0;
    }
    // Any other packet size would not advance the search.
    if (P != 188 && P != 192 && P != 204) {
        std::printf("Can not parse bitrate of packet size %u \n", P);
        return 0;
    }
    QZ_U8* block = static_cast<QZ_U8*>(std::malloc(kScanBlock));
    QZ_U8* pkt = static_cast<QZ_U8*>(std::malloc(P));
    if (!block || !pkt) {
        std::printf("Can not malloc buffer for parse bitrate \n");
        std::free(block);
        std::free(pkt);
        return 0;
    }
    std::fseek(f, 0, SEEK_END);
    long long size = std::ftell(f);
    std::rewind(f);
    QZ_U64 first = 0, last = 0;
    bool found = false;
    long at = 0;
    while (!found) {
        if (at >= kScanLimit) {
            std::printf("no video time stamp in the first %lld bytes for parse bitrate \n", kScanLimit);
            std::free(block);
            std::free(pkt);
            std::rewind(f);
            return 0;
        }
        std::fseek(f, at, SEEK_SET);
        const size_t n = std::fread(block, 1, kScanBlock, f);
        if (n == 0) {
            std::printf("fread failed for parse bitrate \n");
            std::free(block);
            std::free(pkt);
            std::rewind(f);
            return 0;
        }
        found = search_block(f, block, static_cast<QZ_U32>(n), at, P, u16VideoPid, pkt, &first);
        at += static_cast<long>(n);
    }
    std::printf("get first pts finish & start get last pts \n");
    std::memset(block, 0, kScanBlock);
    std::printf("filesize :%lld , u64DetectLastOffset : %lld \n", size, size - kScanBack);
    // The bytes that the measured duration is taken to cover. If a last stamp is found, this
    // shrinks to the end of its block, so a tail without stamps does not raise the bitrate.
    long long used = size;
    // Stays false if no block near the end holds a stamp, and also for a file under 4096 bytes,
    // where the first offset is negative and the loop does not run.
    bool have_last = false;
    // Whole 4096-byte blocks from the end back towards the start.
    for (long long off = size - kScanBack; off >= 0 && !have_last && size - off <= kScanLimit; off -= kScanBack) {
        std::fseek(f, static_cast<long>(off), SEEK_SET);
        const size_t n = std::fread(block, 1, kScanBack, f);
        if (n == 0) break;
        if (search_block(f, block, static_cast<QZ_U32>(n), static_cast<long>(off), P, u16VideoPid, pkt, &last)) {
            have_last = true;
            used = off + static_cast<long long>(n);
        }
        if (off == 0) break;
    }
    // The comparison guards the unsigned subtraction, which would give a huge value if the last
    // stamp were missing or lower than the first. Stamps 90000 and 5490000 give 60 seconds.
    _u64Duration = last > first ? (last - first) / 90000 : 0;
    // A play under one second is taken as one second long.
    if (_u64Duration == 0) _u64Duration = 1;
    _u64Bitrate = static_cast<QZ_U64>(used) / _u64Duration;
    // A twentieth of a second of data, rounded down to whole packets and then to a multiple of 8.
    // At 1,000,000 bytes per second and P = 188, 50000 becomes 265 packets or 49820 bytes, then
    // 49816. The lines below hold the result between 256 and 1500 packets, here 48128 and 282000
    // bytes, so 49816 stands.
    QZ_U64 chunk = (P * ((_u64Bitrate / 20) / P)) & ~7ull;
    if (!have_last || chunk < P * 256ull) _u32PacketSize = P * 256;  // without an end, the smallest step
    else if (chunk > P * 1500ull) _u32PacketSize = (P * 1500) & ~7u;
    else _u32PacketSize = static_cast<QZ_U32>(chunk);
    std::printf("Parse finish ,u64FirstVideoPts : %lld , u64LastVideoPts : %lld ,u64Filesize : %lld ,_u64Duration : %lld "
                ",_u64Bitrate : %lld, _u32PacketSize : %d \n",
                static_cast<long long>(first), static_cast<long long>(last), size, static_cast<long long>(_u64Duration),
                static_cast<long long>(_u64Bitrate), static_cast<int>(_u32PacketSize));
    std::free(block);
    std::free(pkt);
    std::rewind(f);
    return 1;
}

// ---------------------------------------------------------------- video ES records
QZ_U32 _QZ_DEMO_INJECT_ReadVesRecord(FILE* f, QZ_U8* pu8Buf, QZ_U32 u32Cap, QZ_U32* pu32Len, QZ_U64* pu64Pts) {
    // Loops so that the caller gets the next usable record after a skipped one. Length and time
    // stamp are written only when a unit is returned.
    QZ_U8 hdr[16];
    for (;;) {
        // A header cut short ends the file like no header at all.
        if (std::fread(hdr, 1, sizeof hdr, f) != sizeof hdr) return E_QZ_DEMO_INJECT_VES_END;
        // Size and time are big-endian: 00 00 04 00 is a payload of 1024 bytes. The time is signed
        // milliseconds, turned into 90 kHz ticks further down, so 00 00 03 E8 is 1000 ms and
        // becomes 90000. The other eight header bytes are not used.
        const QZ_U32 size = (QZ_U32(hdr[4]) << 24) | (QZ_U32(hdr[5]) << 16) | (QZ_U32(hdr[6]) << 8) | hdr[7];
        const QZ_S32 ms = static_cast<QZ_S32>((QZ_U32(hdr[8]) << 24) | (QZ_U32(hdr[9]) << 16) | (QZ_U32(hdr[10]) << 8) | hdr[11]);
        if (size == 0) return E_QZ_DEMO_INJECT_VES_ZERO;
        if (size > u32Cap) {
            // A record the buffer cannot hold is skipped whole.
            std::printf("%s(%d) skip VES record of %u bytes (more than %u)!\n", __FUNCTION__, __LINE__, size, u32Cap);
            // Seeking past the end of a regular file succeeds; the next header read then comes up
            // short and ends the file.
            if (std::fseek(f, static_cast<long>(size), SEEK_CUR) != 0) return E_QZ_DEMO_INJECT_VES_END;
            continue;
        }
        std::memset(pu8Buf, 0, size);
        // A payload cut short by the end of the file is still delivered, with the length that was
        // really read; only an empty read counts as the end.
        const size_t n = std::fread(pu8Buf, 1, size, f);
        if (n == 0) return E_QZ_DEMO_INJECT_VES_END;
        *pu32Len = static_cast<QZ_U32>(n);
        *pu64Pts = static_cast<QZ_U64>(static_cast<QZ_S64>(ms) * 90);
        return E_QZ_DEMO_INJECT_VES_UNIT;
    }
}

// ---------------------------------------------------------------- LPCM header
QZ_U32 _QZ_DEMO_INJECT_DecodeLpcmHeader(const QZ_U8* pu8Hdr, QZ_S8* ps8Channels, QZ_S32* ps32Rate, QZ_S8* ps8Bits) {
    // A -1 in either table marks a code that is not supported. Header bytes 0x31 and 0x40 at
    // positions 2 and 3 give 2 channels, 48000 Hz and 16 bits. The outputs are filled even when 0
    // is returned, so the caller can print which value was not recognised.
    static const QZ_S8 channels[16] = {-1, 1, -1, 2, 3, 3, 4, 4, 5, 6, 7, 8, -1, -1, -1, -1};
    static const QZ_S8 bits[4] = {-1, 16, 20, 24};
    const QZ_U8 rate_code = pu8Hdr[2] & 0x0F;
    *ps8Channels = channels[pu8Hdr[2] >> 4];
    *ps32Rate = rate_code == 1 ? 48000 : rate_code == 4 ? 96000 : rate_code == 5 ? 192000 : -1;
    *ps8Bits = bits[pu8Hdr[3] >> 6];
    return *ps8Channels != -1 && *ps32Rate != -1 && *ps8Bits != -1;
}

namespace {
// 0 when the unit is to be written, else the failing step's result (the unit is dropped).
QZ_U32 check_lpcm(const QZ_U8* data, QZ_U32 len) {
    QZ_U32 ret = 0;
    if (_hInjAesPlayer == 0 || _hInjAesPlayer == QZ_INVALID_HANDLE || !data || len < 4) {
        std::printf("Error: %s() got invalid parameters pEsStrm = 0x%x, u32EsStrmLen = %d(should > 4)!!!\n", __FUNCTION__,
                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(data)), static_cast<int>(len));
        ret = 8;
    } else {
        std::printf("\033[33m %s() got LPCM header = %02x %02x %02x %02x\033[m\n", __FUNCTION__, data[0], data[1], data[2],
                    data[3]);
        QZ_S8 ch, bits;
        QZ_S32 rate;
        if (!_QZ_DEMO_INJECT_DecodeLpcmHeader(data, &ch, &rate, &bits)) {
            std::printf("\033[31m Error: %s() got invalid wave format: s8Channels = %d, s32SampleRate = %d, s8BitsPerSample = "
                        "%d!!!\033[m\n",
                        __FUNCTION__, ch, static_cast<int>(rate), bits);
        } else {
            std::printf("\033[33m %s() got s8Channels = %d, s32SampleRate = %d, s8BitsPerSample = %d\033[m\n", __FUNCTION__,
                        ch, static_cast<int>(rate), bits);
            // The player is stopped, given the new format and started again only if one of the
            // three values differs from the stored ones; an unchanged format leaves it running.
            if (ch != _stInjAudCodecData.s8Channels || rate != _stInjAudCodecData.s32SampleRate ||
                bits != _stInjAudCodecData.s8BitsPerSample) {
                QZ_RESULT r = QZ_INJPLAY_Stop(_hInjAesPlayer);
                if (r != QZ_OK) {
                    std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_Stop(...)!\n", r, __FUNCTION__, __LINE__);
                } else {
                    _stInjAudCodecData.s8Channels = ch;
                    _stInjAudCodecData.s32SampleRate = rate;
                    _stInjAudCodecData.s8BitsPerSample = bits;
                    r = QZ_INJPLAY_SetAudioCodecData(_hInjAesPlayer, &_stInjAudCodecData);
                    if (r != QZ_OK) {
                        std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_SetAudioCodecData(...)!\n", r, __FUNCTION__,
                                    __LINE__);
                    } else if ((r = QZ_INJPLAY_Start(_hInjAesPlayer)) != QZ_OK) {
                        std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_Start(...)!\n", r, __FUNCTION__, __LINE__);
                    } else {
                        std::printf("\033[32m %s() update XPCM parameters done !\033[m\n", __FUNCTION__);
                    }
                }
                // At this point r holds the result of the step where the chain ended, so one
                // assignment covers stop, set and start.
                ret = r;
            }
        }
    }
    if (ret != 0) {
        std::printf("Error 0x%x: %s(%d) failed to _QZ_DEMO_INJECT_CheckLpcmHeader(...)!\n", ret, __FUNCTION__, __LINE__);
        return ret;
    }
    // Reached only if the unit may be written. After a failed step the flag stays set, so the next
    // unit is checked again.
    _bInjLpcmCheck = 0;
    return 0;
}

// Writes one unit into `player`, waiting for room while the flows let it.
void push(QZ_HANDLE player, const QZ_U8* data, QZ_U32 len, QZ_U64 pts, QZ_U8 flag, QZ_U8 eos) {
    // A full player and a refused write both lead to another try with the same unit after 10 ms.
    // The caller is held until the unit is written or the stop flag goes up, and only the flag
    // makes a unit with data get lost here.
    while (!_bInjEsPushStop) {
        // A bare end marker needs no free buffer; it is written once and not tried again.
        if (eos && len == 0) {
            QZ_INJPLAY_BufferInfo_t b{};
            b.bEos = 1;
            QZ_INJPLAY_WriteBufferComplete(player, &b);
            return;
        }
        QZ_INJPLAY_BufferInfo_t b{};
        b.u32Size = len;
        // The size field carries the wanted size in and the granted size out, so pointer and size
        // are both checked before the copy. It is then set to the true length, since the granted
        // size may be larger.
        if (QZ_INJPLAY_QueryFreeBuffer(player, &b) == QZ_OK && b.pu8Buffer && b.u32Size >= len) {
            std::memcpy(b.pu8Buffer, data, len);
            b.u32Size = len;
            buffer_pts(b, pts);
            b.bEos = eos;
            b.u8Flag18 = flag;
            QZ_RESULT r = QZ_INJPLAY_WriteBufferComplete(player, &b);
            if (r == QZ_OK) return;
            std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_WriteBufferComplete(...)!\n", r, __FUNCTION__, __LINE__);
        }
        sleep_ms(10);
    }
}
}  // namespace

// The unnamed parameters are there for the callback's signature and are ignored: the unit goes to
// _hInjVesPlayer whatever handle comes in. The result is 0 even if the stop flag made push give
// up.
QZ_U32 _QZ_DEMO_INJECT_PushVideoES(QZ_HANDLE, QZ_U8* pu8Data, QZ_U32 u32Len, QZ_U32, QZ_U64 u64Pts, QZ_U8 u8Flag,
                                   QZ_U8 bEos) {
    push(_hInjVesPlayer, pu8Data, u32Len, u64Pts, u8Flag, bEos);
    return 0;
}

QZ_U32 _QZ_DEMO_INJECT_PushAudioES(QZ_HANDLE, QZ_U8* pu8Data, QZ_U32 u32Len, QZ_U32, QZ_U64 u64Pts, QZ_U8 u8Flag,
                                   QZ_U8 bEos) {
    // The check needs the four header bytes, so it runs before they are cut off below. A bare end
    // marker has no header and goes past it. A unit that fails the check is dropped, and the
    // caller still gets 0.
    if (_bInjLpcmCheck && !(bEos && u32Len == 0) && check_lpcm(pu8Data, u32Len) != 0) return 0;
    // For codec 9 the first four bytes are not passed to the player: a unit of 964 bytes is
    // written as 960, starting at its fifth byte.
    if (_stInjAudCodecData.eCodec == 9 && pu8Data && u32Len >= 4) {
        pu8Data += 4;
        u32Len -= 4;
    }
    push(_hInjAesPlayer, pu8Data, u32Len, u64Pts, u8Flag, bEos);
    return 0;
}

// ---------------------------------------------------------------- reader tasks
namespace {
// The reader record a task was started with (null, with the lines, when there is none).
QZ_DEMO_INJECT_FileReader_t* entry(QZ_VOID* arg, const char* name, int line) {
    auto* r = static_cast<QZ_DEMO_INJECT_FileReader_t*>(arg);
    if (!r) {
        std::printf("Error: %s(%d) got NULL entry data!\n", name, line);
        std::printf("Exit %s() with NULL entry data!!!\n", name);
    }
    return r;
}

// Releasing the semaphore must stay the task's last use of the record, because the stop function
// waits for it and then frees what the record holds.
void task_exit(QZ_DEMO_INJECT_FileReader_t* r, const char* name) {
    std::printf("Exit %s() \n", name);
    if (r->s32ExitSemId != 0) QZ_OS_ReleaseSemaphore(r->s32ExitSemId);
}
}  // namespace

// Each pass handles at most one chunk under the lock, then sleeps without it for 10 ms, or 100 ms
// when the player is full or refuses a write. Speed changes get in between passes, so they do not
// meet a half-written chunk. The task ends on the exit flag or after it has sent the end marker.
QZ_VOID _QZ_DEMO_INJECT_TsFileReader(QZ_VOID* pArg) {
    auto* r = entry(pArg, __FUNCTION__, __LINE__);
    if (!r) return;
    QZ_U32 chunk = kTsChunk;
    while (!r->bExit) {
        pthread_mutex_lock(&_TsReaderLock);
        bool leave = false;
        QZ_U32 pause = 10;  // slept with the lock given back
        // A block that runs once, so that a break ends the pass early and still reaches the unlock
        // below.
        do {
            if (_bInjTrickStepping) {
                chunk = _u32PacketSize ? _u32PacketSize : kTsChunk;
                if (_bInjTrickStepWait) {
                    QZ_U8 shown = 0;
                    // Once the step is ready the pass ends, and the next one asks for another
                    // step. Until then control falls through to the read below, since the player
                    // needs data from the new position to show its picture.
                    if (QZ_INJPLAY_GetAttr(r->hPlayer, E_QZ_INJPLAY_ATTR_STEP_READY, &shown) == QZ_OK && shown == 1) {
                        _bInjTrickStepWait = 0;
                        break;
                    }
                } else {
                    // Data queued from the old position is thrown out before the step is asked for
                    // and the file position moves.
                    QZ_INJPLAY_Clear(r->hPlayer, 1);
                    QZ_INJPLAY_StepDisp(r->hPlayer);
                    _bInjTrickStepWait = 1;
                    // A step covers a fifth of a second's bytes times the speed: at 1,000,000
                    // bytes per second, speed 8 jumps 1,600,000 bytes ahead and speed -8 as far
                    // back. The bitrate is cast to signed first, or a negative speed would become
                    // a huge unsigned factor.
                    long long target = static_cast<long long>(std::ftell(r->pFile)) +
                                       static_cast<long long>(_u64Bitrate) * _s32InjTrickSpeed / 5;
                    // A step back past the start lands on the start.
                    if (target < 0) target = 0;
                    std::fseek(r->pFile, static_cast<long>(target), SEEK_SET);
                    std::printf("dbg: fast FF|BF target position %d \n", static_cast<int>(target));
                    if (target == 0) {
                        QZ_INJPLAY_Pause(r->hPlayer);
                        _bInjTrickStepWait = 0;
                        chunk = kTsChunk;
                        _s32InjTrickSpeed = 1;
                        break;
                    }
                }
            }
            QZ_INJPLAY_BufferInfo_t b{};
            b.u32Size = chunk;
            if (QZ_INJPLAY_QueryFreeBuffer(r->hPlayer, &b) != QZ_OK) break;
            // The file is read only when a whole chunk fits, so a full player costs a longer sleep
            // but no data.
            if (!b.pu8Buffer || b.u32Size < chunk) {
                pause = 100;
                break;
            }
            const size_t n = std::fread(b.pu8Buffer, 1, chunk, r->pFile);
            // The end marker carries no data and no time stamp. The flag is used instead of a
            // return so that the lock is given back before the task leaves.
            if (n == 0) {
                std::printf("%s(%d) read end of file!\n", __FUNCTION__, __LINE__);
                QZ_INJPLAY_BufferInfo_t e{};
                buffer_pts(e, kNoPts);
                e.bEos = 1;
                QZ_RESULT res = QZ_INJPLAY_WriteBufferComplete(r->hPlayer, &e);
                if (res != QZ_OK) {
                    std::printf("Error 0x%x: %s(%d) failed to QZ_INJPLAY_WriteBufferComplete(...)!\n", res, __FUNCTION__,
                                __LINE__);
                    sleep_ms(100);
                }
                leave = true;
                break;
            }
            // The last chunk of a file can be short, so the size is set to what was really read.
            b.u32Size = static_cast<QZ_U32>(n);
            buffer_pts(b, kNoPts);
            b.bEos = 0;
            QZ_RESULT res = QZ_INJPLAY_WriteBufferComplete(r->hPlayer, &b);
            if (res != QZ_OK) {
                std::printf("Errlr 0x%x: %s(%d) failed to QZ_INJPLAY_WriteBufferComplete(...)!\n", res, __FUNCTION__,
                            __LINE__);
                pause = 100;
            }
        } while (false);
        pthread_mutex_unlock(&_TsReaderLock);
        if (leave) break;
        sleep_ms(pause);
        // A change waiting for the lock takes it before the next chunk.
        while (_s32TsReaderWaiters.load() > 0 && !r->bExit) sleep_ms(1);
    }
    task_exit(r, __FUNCTION__);
}

QZ_VOID _QZ_DEMO_INJECT_VesFileReader(QZ_VOID* pArg) {
    auto* r = entry(pArg, __FUNCTION__, __LINE__);
    if (!r) return;
    QZ_U8* payload = static_cast<QZ_U8*>(std::malloc(QZ_DEMO_INJECT_VES_MAX));
    if (!payload) std::printf("Error: %s(%d) failed to malloc(%d) for reading VES file!\n", __FUNCTION__, __LINE__,
                              QZ_DEMO_INJECT_VES_MAX);
    // Without a buffer the loop is skipped, but the task still goes through task_exit, because a
    // stop would otherwise wait for a semaphore that nobody releases.
    while (payload && !r->bExit) {
        QZ_U32 len = 0;
        QZ_U64 pts = 0;
        const QZ_U32 got = _QZ_DEMO_INJECT_ReadVesRecord(r->pFile, payload, QZ_DEMO_INJECT_VES_MAX, &len, &pts);
        if (got != E_QZ_DEMO_INJECT_VES_UNIT) {
            if (got == E_QZ_DEMO_INJECT_VES_ZERO)
                std::printf("%s(%d) read end of file because of ZERO PKT!\n", __FUNCTION__, __LINE__);
            else
                std::printf("%s(%d) read end of file!\n", __FUNCTION__, __LINE__);
            _QZ_DEMO_INJECT_PushVideoES(QZ_INVALID_HANDLE, nullptr, 0, 0, kNoPts, 0, 1);
            break;
        }
        // Does not come back until the unit is written or pushing is stopped, so the player sets
        // the pace at which the file is read.
        _QZ_DEMO_INJECT_PushVideoES(QZ_INVALID_HANDLE, payload, len, 0, pts, 0, 0);
    }
    std::free(payload);
    task_exit(r, __FUNCTION__);
}

// Cuts the file into 32768-byte slices without looking for frame borders, so the slices carry no
// time stamp. A file of 100000 bytes gives three full slices, one of 1696 bytes and then the end
// marker.
QZ_VOID _QZ_DEMO_INJECT_MP3FileReader(QZ_VOID* pArg) {
    auto* r = entry(pArg, __FUNCTION__, __LINE__);
    if (!r) return;
    QZ_U8* buf = static_cast<QZ_U8*>(std::malloc(kMp3Slice));
    if (!buf) std::printf("Error: %s(%d) failed to malloc(%d) for reading MP3 file!\n", __FUNCTION__, __LINE__, kMp3Slice);
    while (buf && !r->bExit) {
        const size_t n = std::fread(buf, 1, kMp3Slice, r->pFile);
        if (n == 0) {
            std::printf("%s(%d) read end of file!\n", __FUNCTION__, __LINE__);
            _QZ_DEMO_INJECT_PushAudioES(QZ_INVALID_HANDLE, nullptr, 0, 0, kNoPts, 0, 1);
            break;
        }
        _QZ_DEMO_INJECT_PushAudioES(QZ_INVALID_HANDLE, buf, static_cast<QZ_U32>(n), 0, kNoPts, 0, 0);
    }
    std::free(buf);
    task_exit(r, __FUNCTION__);
}

// ---------------------------------------------------------------- start and stop
QZ_U32 _QZ_DEMO_INJECT_StartFileReader(QZ_HANDLE hPlayer, const char* pszFileName, QZ_DEMO_INJECT_FileReader_t* pstReader,
                                       QZ_OS_TaskEntry_pfn pfnTask) {
    if (hPlayer == QZ_INVALID_HANDLE || !pszFileName || !pstReader) return 8;
    // A record whose task is already running is left alone and counts as success, so another file
    // needs a stop first.
    if (pstReader->s32TaskId > 0) return 0;
    bool ok = false;
    do {
        std::string why;
        pstReader->pFile = qzsim::fopen_regular(pszFileName, &why);
        if (!pstReader->pFile) {
            std::printf("Error: %s(%d) failed to open file %s (%s)!!!\n", __FUNCTION__, __LINE__, pszFileName, why.c_str());
            break;
        }
        std::fseek(pstReader->pFile, 0, SEEK_SET);
        pstReader->pu8Buffer = static_cast<QZ_U8*>(std::malloc(kWorkBuffer));
        if (!pstReader->pu8Buffer) {
            std::printf("Error: %s(%d) failed to malloc(%d)!\n", __FUNCTION__, __LINE__, kWorkBuffer);
            break;
        }
        // The scan needs the program's packet size and video PID, so _stPlayProgInfo must be
        // filled before the start. It has to finish before the task exists, as both move the same
        // file position. Its result is not read, so a failed scan does not prevent the play.
        if (_eInjFileMode == 0)
            _QZ_DEMO_INJECT_ScanTimeStamps(pstReader->pFile, _stPlayProgInfo.u8PacketSize, _stPlayProgInfo.u16VidPid);
        // Made before the task, because with a very short file the task may release it almost at
        // once.
        QZ_OS_SemaphoreParams_t sem{"TSFILE Reader exit sem", 0};
        QZ_RESULT r = QZ_OS_CreateSemaphore(&sem, &pstReader->s32ExitSemId);
        if (r != QZ_OK) {
            pstReader->s32ExitSemId = -1;
            std::printf("Error 0x%x: %s(%d) failed to QZ_OS_CreateSemaphore(...) for task exit!\n", r, __FUNCTION__, __LINE__);
            break;
        }
        // The task starts as soon as it is created and reads the record through its argument, so
        // the exit flag and the player have to be in place first.
        pstReader->bExit = 0;
        pstReader->hPlayer = hPlayer;
        QZ_OS_TaskParams_t task{};
        task.pfnEntry = pfnTask;
        task.pArg = pstReader;
        task.u32Priority = 8;
        task.bAutoStart = 1;
        task.pStack = nullptr;
        task.u32StackSize = 8192;
        task.pszName = "TSFILE Reader";
        r = QZ_OS_CreateTask(&task, &pstReader->s32TaskId);
        if (r != QZ_OK) {
            pstReader->s32TaskId = -1;
            std::printf("Error 0x%x: %s(%d) failed to QZ_OS_CreateTask(...)!\n", r, __FUNCTION__, __LINE__);
            break;
        }
        ok = true;
    } while (false);
    if (ok) return 0;
    // Undoes a start that broke off at any step: the stop function releases only what the record
    // shows as made, and the -1 task id keeps it from waiting for a task that never ran.
    _QZ_DEMO_INJECT_StopFileReader(pstReader);
    return 3;
}

// Works on a running, half-started or already stopped record, as each field is tested and put back
// to its idle value; a second call changes nothing. It must not be called with _TsReaderLock held,
// because the TS task may need that lock to finish its pass and reach its exit.
QZ_U32 _QZ_DEMO_INJECT_StopFileReader(QZ_DEMO_INJECT_FileReader_t* pstReader) {
    if (!pstReader) return 8;
    if (pstReader->s32TaskId > 0) {
        pstReader->bExit = 1;
        // Waits until the task has released the semaphore itself, so that it is not deleted while
        // it holds the lock or uses the file. Without a semaphore a fixed half second takes the
        // place of that signal.
        if (pstReader->s32ExitSemId > 0) QZ_OS_ObtainSemaphore(pstReader->s32ExitSemId, static_cast<QZ_U32>(-256));
        else sleep_ms(500);
        QZ_OS_DeleteTask(pstReader->s32TaskId);
        pstReader->s32TaskId = -1;
    }
    if (pstReader->s32ExitSemId > 0) {
        QZ_OS_DeleteSemaphore(pstReader->s32ExitSemId);
        pstReader->s32ExitSemId = -1;
    }
    // Comes after the task has been deleted, since a running task still reads from the file.
    std::free(pstReader->pu8Buffer);
    pstReader->pu8Buffer = nullptr;
    if (pstReader->pFile) std::fclose(pstReader->pFile);
    pstReader->pFile = nullptr;
    pstReader->bExit = 0;
    pstReader->hPlayer = QZ_INVALID_HANDLE;
    return 0;
}
