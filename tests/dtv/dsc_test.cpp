// The descrambler: the packet ciphers on their own, the model on the default channel's
// scrambled program (against the committed clear stream), and the demo flows and console
// commands over it.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "dmx_feed.h"
#include "dtv/qz_demo_dsc.h"
#include "qz_dmx.h"
#include "qztest.h"
#include "ts.h"
#include "ts_scramble.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr QZ_U32 kLivePath = 0x101000;
// The packets built by hand below carry the video PID too: header bytes 0x03 and 0x50 read as
// 0x350.
constexpr uint16_t kVideo = 0x350, kAudio = 0x352;

Bytes read_stream(const std::string& path) {
    std::string s = qztest::read_file(path);
    return Bytes(s.begin(), s.end());
}

// The packets of `pid` in a stream, in order.
std::vector<Bytes> packets_of(const Bytes& ts, uint16_t pid) {
    std::vector<Bytes> out;
    // The stream has to begin on a packet boundary, as there is no search for a sync byte. The
    // bound `at + 188 <= size` drops a cut packet at the end, and an empty stream gives an empty
    // list.
    for (size_t at = 0; at + 188 <= ts.size(); at += 188)
        if (qzts::pid(&ts[at]) == pid) out.emplace_back(ts.begin() + at, ts.begin() + at + 188);
    return out;
}

TEST(PacketCipher, ScramblesAndDescramblesEveryCipherLeavingTheResidueClear) {
    const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // The bytes not listed are zero. Ciphers without an IV are given one as well, so the loop
    // needs no special case for them.
    const uint8_t iv[16] = {0xA0, 0xA1};
    for (uint32_t algo : {0u, 1u, 2u, 5u, 7u}) {
        SCOPED_TRACE(algo);
        qzts::Cipher c;
        ASSERT_TRUE(qzts::cipher_of(algo, &c));
        qzts::PacketCipher pc(c);
        ASSERT_FALSE(pc.set_key(1, key, qzts::key_length(c) + 1));
        ASSERT_TRUE(pc.set_key(1, key, qzts::key_length(c)));
        pc.set_iv(1, iv, sizeof iv);
        Bytes clear(188);
        // 13 is odd, so i * 13 mod 256 does not repeat within 188 bytes. No two cipher blocks of
        // the payload are alike, and a misplaced block would show.
        for (size_t i = 0; i < clear.size(); ++i) clear[i] = static_cast<uint8_t>(i * 13);
        clear[0] = 0x47, clear[1] = 0x03, clear[2] = 0x50, clear[3] = 0x10;  // payload only, 184 bytes
        Bytes p = clear;
        ASSERT_TRUE(pc.scramble(p.data(), 1));
        // The two top bits of header byte 3 hold 2 | parity, so a packet scrambled with the odd
        // key (parity 1) reads 3 and an even one reads 2.
        EXPECT_EQ(3, qzts::scrambling(p.data()));
        // 176 bytes is the largest run of whole 16-byte blocks in 184, so this range is ciphered
        // by each algorithm in the list. What happens to the last 8 bytes depends on the block
        // size.
        EXPECT_NE(0, std::memcmp(p.data() + 4, clear.data() + 4, 176));
        if (c == qzts::Cipher::AesEcb || c == qzts::Cipher::AesCbc) {  // 184 = 11 blocks + 8 bytes
            EXPECT_EQ(0, std::memcmp(p.data() + 180, clear.data() + 180, 8));
        }
        ASSERT_TRUE(pc.descramble(p.data()));
        // The comparison covers the header as well, so descrambling must also put the scrambling
        // bits back to 0, giving 0x10 in byte 3 again.
        EXPECT_EQ(clear, p);
        // No even key: an even packet stays as it came.
        Bytes even = clear;
        // 0x10 | 0x80 = 0x90 sets the scrambling bits to 2, the even parity, while the key above
        // was set for parity 1.
        even[3] |= 0x80;
        EXPECT_FALSE(pc.descramble(even.data()));
    }
    qzts::Cipher c;
    for (uint32_t algo : {3u, 4u, 6u, 8u}) EXPECT_FALSE(qzts::cipher_of(algo, &c)) << algo;
}

TEST(PacketCipher, AesEcbIsFips197) {
    // FIPS-197 appendix C.1, the plaintext as a packet payload's first block.
    const uint8_t key[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                             0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};
    const uint8_t plain[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                               0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    const uint8_t cipher[16] = {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30,
                                0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a};
    qzts::PacketCipher pc(qzts::Cipher::AesEcb);
    ASSERT_TRUE(pc.set_key(0, key, 16));
    Bytes p(188, 0);
    p[0] = 0x47, p[3] = 0x10;
    std::memcpy(&p[4], plain, 16);
    ASSERT_TRUE(pc.scramble(p.data(), 0));
    // The standard gives a single block, so just the first 16 payload bytes are compared. ECB
    // ciphers a block without regard to its neighbours and takes no IV, so the zeros behind it and
    // the unset IV do not matter.
    EXPECT_EQ(0, std::memcmp(&p[4], cipher, 16));
}

// A packet whose payload is `payload` bytes long (an adaptation field fills the rest).
Bytes packet_with_payload(size_t payload, uint8_t seed) {
    Bytes p(188);
    // The seed shifts the pattern, so packets made with different seeds differ and a batch that
    // swaps two of them is noticed.
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(seed + i * 7);
    p[0] = 0x47, p[1] = 0x03, p[2] = 0x50;
    // A full payload is a case of its own because an adaptation field costs at least its length
    // byte, so 183 is the longest payload that can go with one.
    if (payload == 184) {
        p[3] = 0x10;
    } else {
        p[3] = 0x30;
        // 188 bytes less the 4 of the header and the length byte itself leave 183 to share. A
        // payload of 1 gives a field length of 182, and the payload starts at 4 + 1 + 182 = 187,
        // the last byte.
        p[4] = static_cast<uint8_t>(183 - payload);
        // This clears the flags of the adaptation field. With a payload of 183 the field length is
        // 0 and this byte is already the first of the payload, which does no harm as its value is
        // free.
        p[5] = 0;
    }
    return p;
}

// Descrambling one packet at a time serves as the reference here, and the batch call has to match
// it in bytes, in the flag per packet and in the returned count.
TEST(PacketCipher, ABatchDescramblesAsOnePacketAtATime) {
    const uint8_t even[16] = {0x8E, 0x2B, 0x7A, 0x05, 0xC4, 0xD9, 0x1F, 0x36, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    const uint8_t odd[16] = {0x5A, 0x7E, 0x0C, 0x1D, 0x2E, 0x3F, 0x40, 0x51, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x01};
    const uint8_t iv[2][16] = {{0xE0, 0xE1, 0xE2}, {0x0F, 0x1F, 0x2F}};
    for (uint32_t algo : {0u, 1u, 2u, 5u, 7u}) {
        SCOPED_TRACE(algo);
        qzts::Cipher c;
        ASSERT_TRUE(qzts::cipher_of(algo, &c));
        const size_t klen = qzts::key_length(c);
        qzts::PacketCipher enc(c);
        ASSERT_TRUE(enc.set_key(0, even, klen));
        ASSERT_TRUE(enc.set_key(1, odd, klen));
        for (int par = 0; par < 2; ++par) enc.set_iv(par, iv[par], 16);
        // Every payload length, both parities interleaved, and now and then a clear packet or
        // one of a parity the descrambler has no key for (both must come out untouched).
        std::vector<Bytes> in;
        for (size_t len = 1; len <= 184; ++len) {
            Bytes p = packet_with_payload(len, static_cast<uint8_t>(len));
            // Lengths divisible by 11 stay clear, 16 of the 184. Of the others, those divisible by
            // 3 take the odd key, so runs of one parity are short and the batch has to sort a
            // mixture.
            if (len % 11 != 0) {
                // Success is expected even where the payload is shorter than a cipher block and
                // there is nothing to cipher, such as a length of 1 with AES.
                ASSERT_TRUE(enc.scramble(p.data(), static_cast<int>(len % 3 == 0)));
            }
            in.push_back(p);
        }
        for (bool odd_key : {true, false}) {
            SCOPED_TRACE(odd_key ? "both keys" : "even key only");
            // New objects in each round, because an odd key set in the first round would otherwise
            // still be there when the round with the even key alone runs.
            qzts::PacketCipher one(c), batch(c);
            for (auto* pc : {&one, &batch}) {
                for (int par = 0; par < 2; ++par) pc->set_iv(par, iv[par], 16);
                ASSERT_TRUE(pc->set_key(0, even, klen));
                if (odd_key) {
                    ASSERT_TRUE(pc->set_key(1, odd, klen));
                }
            }
            // In place and into other buffers; batches of several sizes, the short ones below
            // where the bitslice cipher pays.
            for (bool apart : {false, true}) {
                // 184 packets do not divide evenly by 3 or 17, so those sizes also end on a
                // shorter batch: 17 gives ten full batches and one of 14.
                for (size_t size : {size_t{1}, size_t{3}, size_t{17}, in.size()}) {
                    SCOPED_TRACE(testing::Message() << (apart ? "apart, " : "in place, ") << size);
                    // `a` goes through the single calls, `b` through the batch, and `o` takes the
                    // batch output when it is written apart. The 0xEE filling makes an output that
                    // was not written stand out.
                    std::vector<Bytes> a = in, b = in, o(in.size(), Bytes(188, 0xEE));
                    std::vector<const uint8_t*> from;
                    std::vector<uint8_t*> to;
                    for (size_t i = 0; i < in.size(); ++i) {
                        from.push_back(b[i].data());
                        to.push_back(apart ? o[i].data() : b[i].data());
                    }
                    // A plain bool array, since std::vector<bool> packs its bits and cannot hand
                    // out the bool pointer that the batch call takes.
                    std::unique_ptr<bool[]> done(new bool[in.size()]);
                    size_t count = 0, want = 0;
                    for (size_t at = 0; at < in.size(); at += size)
                        count += batch.descramble(from.data() + at, to.data() + at, std::min(size, in.size() - at),
                                                  done.get() + at);
                    for (size_t i = 0; i < in.size(); ++i) {
                        bool d = one.descramble(a[i].data());
                        want += d;
                        EXPECT_EQ(d, done[i]) << "packet " << i;
                        if (apart) {
                            EXPECT_EQ(in[i], b[i]) << "packet " << i << ": the input changed";
                            // For a packet that was not descrambled the content of the separate
                            // output buffer is left open, so it is compared just when the flag is
                            // set.
                            if (d) {
                                EXPECT_EQ(a[i], o[i]) << "packet " << i;
                            }
                        } else {
                            // In place, the packets that were not descrambled are compared too,
                            // which shows that they came through unchanged.
                            EXPECT_EQ(a[i], b[i]) << "packet " << i;
                        }
                    }
                    EXPECT_EQ(want, count);
                }
            }
        }
    }
}

TEST(DscHex, ConvertsAsTheDemoDoes) {
    struct Case {
        const char* text;
        QZ_U32 limit;
        QZ_U32 count;
        Bytes bytes;
    } cases[] = {
        {"5A7E0C1D2E3F4051", 16, 8, {0x5A, 0x7E, 0x0C, 0x1D, 0x2E, 0x3F, 0x40, 0x51}},
        {"abCD1", 16, 2, {0xAB, 0xCD}},     // a trailing odd digit is dropped
        {"zz", 16, 1, {0x33}},              // junk converts without complaint: 'z' - 0x57 = 0x23
        {"0102030405", 2, 2, {0x01, 0x02}}, // the limit holds
        {"", 16, 0, {}},
    };
    // The "zz" case worked through: each digit gives 0x23, the first shifted by four is 0x230, and
    // joined with the second it is 0x233, of which the byte keeps 0x33.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QZ_U8 out[16];
        std::memset(out, 0xEE, sizeof out);
        EXPECT_EQ(c.count, _QZ_DEMO_DSC_HexStrToBytes(out, c.text, c.limit));
        EXPECT_EQ(c.bytes, Bytes(out, out + c.count));
        // The largest count in the table is 8, so this index stays inside the 16 bytes of `out`.
        EXPECT_EQ(0xEE, out[c.count]);  // nothing past the converted bytes
    }
}

// Filled by the filter callback and read by the test while packets may still be arriving, so
// access to the map goes through the mutex.
struct Inbox {
    std::mutex mu;
    std::map<uint16_t, std::vector<Bytes>> by_pid;
};

void collect(QZ_DMX_CallbackParams_t* p) {
    auto* in = static_cast<Inbox*>(p->pUserParam);
    std::lock_guard<std::mutex> g(in->mu);
    // The packet is copied, so nothing here points into the callback's buffer afterwards. A
    // delivery of another length is dropped, and feed() then finds too few packets and runs into
    // its time limit.
    if (p->pu8Data && p->u32Length == 188) in->by_pid[qzts::pid(p->pu8Data)].emplace_back(p->pu8Data, p->pu8Data + 188);
}

// The descrambler model and flows fed with the default channel's scrambled stream.
class Dsc : public testing::Test {
protected:
    // The demux is brought up before the descrambler demo, and TearDown goes the opposite way. The
    // filters are running before a test feeds anything, so they see the stream from its first
    // packet.
    void SetUp() override {
        clear_ = read_stream(qztest::source_dir() + "/streams/dvbc_786000.ts");
        scrambled_ = read_stream(dev_.root("streams/dvbc_786000_csa.ts"));
        // The tests compare the two streams by offset and by packet index, which has a meaning
        // only if they are equally long.
        ASSERT_EQ(clear_.size(), scrambled_.size());
        QZ_DMX_InitParams_t ip{};
        ip.u16Size = sizeof ip;
        ASSERT_EQ(QZ_OK, QZ_DMX_Init(&ip));
        ASSERT_EQ(1u, QZ_DEMO_DSC_Init());
        // The order matters to the tests: filters_[0] is the video filter and filters_[1] the
        // audio filter.
        for (uint16_t pid : {kVideo, kAudio}) {
            QZ_DMX_OpenParams_t op{};
            op.u16Size = sizeof op;
            op.u32Path = kLivePath;
            op.eFilterType = E_QZ_DMX_FILTER_TYPE_PACKET;
            op.pfnCallback = collect;
            op.pUserParam = &inbox_;
            op.u32BufferSize = 65536;
            QZ_HANDLE h = QZ_INVALID_HANDLE;
            ASSERT_EQ(QZ_OK, QZ_DMX_Open(&op, &h));
            ASSERT_EQ(QZ_OK, QZ_DMX_SetPid(h, pid));
            ASSERT_EQ(QZ_OK, QZ_DMX_Start(h));
            filters_.push_back(h);
        }
    }
    void TearDown() override {
        // The filters are closed first, as their callbacks write to inbox_, which goes away with
        // the fixture.
        for (QZ_HANDLE h : filters_) QZ_DMX_Close(h);
        if (_hDscDemoHandle != QZ_INVALID_HANDLE) QZ_DSC_Close(_hDscDemoHandle);
        // The handle is a global of the demo. Left as it was, the next test's TearDown could close
        // a handle that is long gone.
        _hDscDemoHandle = QZ_INVALID_HANDLE;
        QZ_DEMO_DSC_DeInit();
        QZ_DMX_DeInit();
    }
    // Feeds the scrambled stream once and waits until both filters have all their packets.
    void feed() { feed(scrambled_, 0, scrambled_.size(), 0); }
    // Feeds ts[from, to) in pieces of `piece` bytes (0: at once) and waits until the filters
    // have every packet of the stream up to `to`.
    void feed(const Bytes& ts, size_t from, size_t to, size_t piece) {
        // With a piece of 0 the step is `to`, so the loop runs once. For from = half, n is to -
        // half, and the next position, half + to, is past the end.
        for (size_t at = from; at < to; at += piece ? piece : to) {
            size_t n = std::min(piece ? piece : to, to - at);
            qzsim::dmx::feed(qzsim::dmx::kLive1, ts.data() + at, n);
        }
        // Counted from the start of the stream and not from `from`, because the inbox keeps the
        // packets of earlier calls. Feeding the same stream again therefore needs an emptied inbox
        // first.
        Bytes head(ts.begin(), ts.begin() + static_cast<long>(to));
        size_t want = packets_of(head, kVideo).size() + packets_of(head, kAudio).size();
        // Waits at least ten seconds before giving up. Running out of time raises no failure here;
        // the tests see it as a wrong number of packets.
        for (int i = 0; i < 10000; ++i) {
            {
                std::lock_guard<std::mutex> g(inbox_.mu);
                if (inbox_.by_pid[kVideo].size() + inbox_.by_pid[kAudio].size() >= want) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Returns a copy made under the lock, so a test can go through the packets without holding up
    // the callback.
    std::vector<Bytes> got(uint16_t pid) {
        std::lock_guard<std::mutex> g(inbox_.mu);
        return inbox_.by_pid[pid];
    }
    // How many packets differ from `ref` (a count is readable where a dump of packets is not).
    static size_t differing(const std::vector<Bytes>& ref, const std::vector<Bytes>& got) {
        // A missing or extra packet gives SIZE_MAX, which cannot pass for the 0 the tests expect.
        if (ref.size() != got.size()) return SIZE_MAX;
        size_t n = 0;
        for (size_t i = 0; i < ref.size(); ++i) n += ref[i] != got[i];
        return n;
    }
    qztest::TempDevice dev_;
    Bytes clear_, scrambled_;
    Inbox inbox_;
    std::vector<QZ_HANDLE> filters_;
};

TEST_F(Dsc, TheGeneratedChannelScramblesOnlyProgramThreeAndChangesParity) {
    int parity_changes = 0, last = -1;
    for (size_t at = 0; at < scrambled_.size(); at += 188) {
        const uint8_t* p = &scrambled_[at];
        uint16_t pid = qzts::pid(p);
        bool chosen = pid == kVideo || pid == kAudio;
        // Packets of other PIDs, and chosen ones with an adaptation field alone, have nothing to
        // scramble and must equal the clear stream to the byte, scrambling bits included.
        if (!chosen || !qzts::has_payload(p)) {
            ASSERT_EQ(0, std::memcmp(p, &clear_[at], 188)) << "packet " << at / 188;
            continue;
        }
        int sc = qzts::scrambling(p);
        ASSERT_GE(sc, 2);
        // Both PIDs share `last`, so video and audio have to change parity at the same place in
        // the stream. The starting value of -1 keeps the first packet from counting as a change.
        if (last >= 0 && sc != last) ++parity_changes;
        last = sc;
    }
    EXPECT_GE(parity_changes, 2);  // a few seconds of stream, one parity per second
}

TEST_F(Dsc, ConnectedPidsComeOutAsTheClearReference) {
    ASSERT_EQ(1u, QZ_DEMO_DSC_ConnectAv(0, kVideo, kAudio, 0));
    // The odd key comes first in this call, then the even one. Both are needed because the stream
    // switches between the parities.
    ASSERT_EQ(1u, QZ_DEMO_DSC_SetCw(qz_demo_dsc_OddKey, qz_demo_dsc_EvenKey, 8));
    feed();
    EXPECT_EQ(0u, differing(packets_of(clear_, kVideo), got(kVideo)));
    EXPECT_EQ(0u, differing(packets_of(clear_, kAudio), got(kAudio)));
}

TEST_F(Dsc, EveryWayOfFeedingComesOutAsTheClearReference) {
    // At once (runs of packets ciphered together), a packet at a time, and pieces that split
    // packets (each joined packet descrambled on its own).
    for (size_t piece : {size_t{0}, size_t{188}, size_t{188 * 5 + 77}, size_t{100}}) {
        SCOPED_TRACE(piece);
        qzsim::dmx::input_reset(qzsim::dmx::kLive1);
        {
            std::lock_guard<std::mutex> g(inbox_.mu);
            // Without this, feed() would find the packets of the previous round, take them for the
            // new ones and return at once.
            inbox_.by_pid.clear();
        }
        ASSERT_EQ(1u, QZ_DEMO_DSC_ConnectAv(0, kVideo, kAudio, 0));
        ASSERT_EQ(1u, QZ_DEMO_DSC_SetCw(qz_demo_dsc_OddKey, qz_demo_dsc_EvenKey, 8));
        feed(scrambled_, 0, scrambled_.size(), piece);
        EXPECT_EQ(0u, differing(packets_of(clear_, kVideo), got(kVideo)));
        EXPECT_EQ(0u, differing(packets_of(clear_, kAudio), got(kAudio)));
    }
}

TEST_F(Dsc, AKeySetMidStreamTakesOverFromTheNextPacketFed) {
    ASSERT_EQ(1u, QZ_DEMO_DSC_ConnectAv(0, kVideo, kAudio, 0));
    ASSERT_EQ(1u, QZ_DEMO_DSC_SetCw(qz_demo_dsc_OddKey, qz_demo_dsc_EvenKey, 8));
    // Rounded down to a whole packet, so the key change falls between two packets: of 1001 packets
    // the first half is 500 * 188 bytes.
    const size_t half = scrambled_.size() / 188 / 2 * 188;
    // This returns once the first half has reached the filters, so no packet of it can still be
    // under way when the key is replaced.
    feed(scrambled_, 0, half, 0);
    ASSERT_EQ(1u, QZ_DEMO_DSC_SetCw("0011223344556677", qz_demo_dsc_EvenKey, 8));  // a wrong odd key
    feed(scrambled_, half, scrambled_.size(), 0);
    auto out = got(kVideo);
    auto ref = packets_of(clear_, kVideo), in = packets_of(scrambled_, kVideo);
    // Turns the split from a byte position into an index among the video packets, which is what
    // the loop below counts in.
    const size_t first_half = packets_of(Bytes(scrambled_.begin(), scrambled_.begin() + static_cast<long>(half)), kVideo).size();
    ASSERT_EQ(ref.size(), out.size());
    int late_odd = 0, late_odd_right = 0, wrong = 0;
    for (size_t i = 0; i < ref.size(); ++i) {
        // A payload under 8 bytes is left clear by this cipher and comes out right even with a
        // wrong key. Such packets are counted with those that must match.
        bool odd = qzts::scrambling(in[i].data()) == 3 && 188 - qzts::payload_offset(in[i].data()) >= 8;
        if (i >= first_half && odd) {
            ++late_odd;
            late_odd_right += ref[i] == out[i];
        } else {
            wrong += ref[i] != out[i];
        }
    }
    EXPECT_GT(late_odd, 0);
    EXPECT_EQ(0, late_odd_right);
    EXPECT_EQ(0, wrong);  // the first half, and the even packets after the change
}

// AES and TDES: the clear stream scrambled here with a fresh OpenSSL context per packet (as a
// reference apart from the model's kept contexts), the parity changing every 500 packets.
TEST_F(Dsc, BlockCiphersComeOutAsTheClearReference) {
    struct Case {
        QZ_U32 algo;
        const EVP_CIPHER* (*evp)();
        // The unit the ciphered length is rounded down to. CTR works as a stream cipher, so 1
        // makes it cover the whole payload with no residue.
        size_t block;
    } cases[] = {
        {1, EVP_aes_128_ecb, 16},
        {2, EVP_aes_128_cbc, 16},
        {5, EVP_aes_128_ctr, 1},
        {7, EVP_des_ede_ecb, 8},
    };
    // Indexed by parity, even first. All 16 bytes serve the triple DES case as well, where they
    // are its two 8-byte keys.
    const uint8_t keys[2][16] = {{0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F},
                                 {0x01, 0x12, 0x23, 0x34, 0x45, 0x56, 0x67, 0x78, 0x89, 0x9A, 0xAB, 0xBC, 0xCD, 0xDE, 0xEF, 0xF0}};
    const uint8_t ivs[2][16] = {{0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF},
                                {0x0F, 0x1F, 0x2F, 0x3F, 0x4F, 0x5F, 0x6F, 0x7F, 0x8F, 0x9F, 0xAF, 0xBF, 0xCF, 0xDF, 0xEF, 0xFF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.algo);
        Bytes ts = clear_;
        size_t n = 0;
        for (size_t at = 0; at < ts.size(); at += 188) {
            uint8_t* p = &ts[at];
            uint16_t pid = qzts::pid(p);
            if ((pid != kVideo && pid != kAudio) || !qzts::has_payload(p)) continue;
            // Packets 0 to 499 are even, 500 to 999 odd, 1000 to 1499 even again. The count runs
            // over both PIDs together.
            int parity = static_cast<int>((n++ / 500) & 1);
            // A full payload of 184 gives 176 for AES and 184 for triple DES. A payload of 10
            // gives 0 for AES, and the packet is still marked as scrambled below.
            size_t off = qzts::payload_offset(p), len = (188 - off) / c.block * c.block;
            EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
            int out = 0;
            // Starting anew from the same IV for each packet is what lets the receiver descramble
            // a packet without the ones before it.
            ASSERT_EQ(1, EVP_EncryptInit_ex(ctx, c.evp(), nullptr, keys[parity], ivs[parity]));
            EVP_CIPHER_CTX_set_padding(ctx, 0);
            // Ciphers in place. The length is a whole number of blocks, so this call puts out
            // everything and no final call is needed.
            ASSERT_EQ(1, EVP_EncryptUpdate(ctx, p + off, &out, p + off, static_cast<int>(len)));
            EVP_CIPHER_CTX_free(ctx);
            // Keeps the low six bits and sets the top two to 2 | parity: 0x10 becomes 0x90 for
            // even and 0xD0 for odd.
            p[3] = static_cast<uint8_t>((p[3] & 0x3F) | ((2 | parity) << 6));
        }
        // More than 1000 packets means the stream reaches a third period, so it changes to the odd
        // key and back at least once.
        ASSERT_GT(n, 1000u);
        qzsim::dmx::input_reset(qzsim::dmx::kLive1);
        {
            std::lock_guard<std::mutex> g(inbox_.mu);
            inbox_.by_pid.clear();
        }
        ASSERT_EQ(1u, QZ_DEMO_DSC_ConnectAv(c.algo, kVideo, kAudio, 0));
        for (QZ_U32 parity : {0u, 1u}) {
            QZ_DSC_KeyInfo_t k{};
            k.eParity = parity;
            k.u32KeyLen = 16;
            std::memcpy(k.au8Key, keys[parity], 16);
            ASSERT_EQ(QZ_OK, QZ_DSC_SetKey(_hDscDemoHandle, &k));
            // The same structure now carries the IV in its key field, with parity and length kept.
            // The key has to be handed over before this line overwrites it.
            std::memcpy(k.au8Key, ivs[parity], 16);
            if (c.algo == 2 || c.algo == 5) {
                ASSERT_EQ(QZ_OK, QZ_DSC_SetIv(_hDscDemoHandle, &k));
            }
        }
        feed(ts, 0, ts.size(), 0);
        EXPECT_EQ(0u, differing(packets_of(clear_, kVideo), got(kVideo)));
        EXPECT_EQ(0u, differing(packets_of(clear_, kAudio), got(kAudio)));
    }
}

TEST_F(Dsc, AWrongEvenKeyGarblesOnlyTheEvenPeriods) {
    ASSERT_EQ(1u, QZ_DEMO_DSC_ConnectAv(0, kVideo, kAudio, 0));
    ASSERT_EQ(1u, QZ_DEMO_DSC_SetCw(qz_demo_dsc_OddKey, "0011223344556677", 8));
    feed();
    auto out = got(kVideo);
    auto ref = packets_of(clear_, kVideo), in = packets_of(scrambled_, kVideo);
    ASSERT_EQ(ref.size(), out.size());
    int even = 0, odd = 0, even_right = 0, odd_wrong = 0;
    for (size_t i = 0; i < ref.size(); ++i) {
        int sc = qzts::scrambling(in[i].data());
        if (sc == 3) {
            // Short payloads need no exception here: with the right odd key they match the
            // reference as well.
            odd_wrong += ref[i] != out[i];
            ++odd;
        } else if (sc == 2 && 188 - qzts::payload_offset(in[i].data()) >= 8) {  // CSA leaves less in clear
            even_right += ref[i] == out[i];
            ++even;
        }
    }
    // Both counts must be above zero, or the two checks for 0 below would pass without having
    // looked at a single packet.
    EXPECT_GT(even, 0);
    EXPECT_GT(odd, 0);
    EXPECT_EQ(0, odd_wrong);
    EXPECT_EQ(0, even_right);
}

TEST_F(Dsc, ADisconnectedPidStaysScrambled) {
    ASSERT_EQ(1u, QZ_DEMO_DSC_ConnectAv(0, kVideo, kAudio, 0));
    ASSERT_EQ(1u, QZ_DEMO_DSC_SetCw(qz_demo_dsc_OddKey, qz_demo_dsc_EvenKey, 8));
    QZ_DSC_ConnectParams_t p{};
    p.u16Pid = kVideo;
    // Takes one PID off after the keys are set. The audio PID stays connected and must go on being
    // descrambled by the same handle.
    ASSERT_EQ(QZ_OK, QZ_DSC_Disconnect(_hDscDemoHandle, &p));
    feed();
    EXPECT_EQ(0u, differing(packets_of(scrambled_, kVideo), got(kVideo)));
    EXPECT_EQ(0u, differing(packets_of(clear_, kAudio), got(kAudio)));
    QZ_U32 status = 0;
    // filters_[0] is the video filter, the one whose packets still arrive scrambled.
    EXPECT_EQ(QZ_OK, QZ_DMX_GetAttr(filters_[0], E_QZ_DMX_SCRAMBLE_STATUS, &status));
    EXPECT_EQ(1u, status);
}

TEST_F(Dsc, ADuplicateDescramblesAfterTheOriginalsClose) {
    ASSERT_EQ(1u, QZ_DEMO_DSC_ConnectAv(0, kVideo, kAudio, 1));
    // With the last argument of the connect call at 1, both globals hold the same handle, so the
    // keys set next and the close in TearDown go to the duplicate.
    EXPECT_EQ(_hDscDemoDupHandle, _hDscDemoHandle);
    ASSERT_EQ(1u, QZ_DEMO_DSC_SetCw(qz_demo_dsc_OddKey, qz_demo_dsc_EvenKey, 8));
    feed();
    EXPECT_EQ(0u, differing(packets_of(clear_, kVideo), got(kVideo)));
    EXPECT_EQ(1u, QZ_DEMO_DSC_DisconnectAv());
    EXPECT_EQ(0u, QZ_DEMO_DSC_DisconnectAv());  // nothing left to disconnect
}

TEST_F(Dsc, AlgorithmsAndKeyLengths) {
    struct Case {
        QZ_U32 algo;
        QZ_U32 len;
        // The values the two calls are expected to return, 1 for success and 0 for refusal.
        QZ_U32 connect, set;
    } cases[] = {
        {0, 8, 1, 1},
        {0, 16, 1, 0},   // CSA takes 8 bytes: the descrambler refuses 16
        {0, 17, 1, 0},   // past the buffer: refused before any call
        {1, 16, 1, 1},   // AES takes 16
        {7, 16, 1, 1},   // 7 opens
        {3, 8, 0, 0},    // no cipher behind 3
        {8, 8, 0, 0},    // out of the range the flows accept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "algo " << c.algo << " len " << c.len);
        EXPECT_EQ(c.connect, QZ_DEMO_DSC_ConnectAv(c.algo, kVideo, kAudio, 0));
        // One key may be left out as a null pointer, here the even one; leaving out both is
        // refused, as checked after the loop.
        EXPECT_EQ(c.set, QZ_DEMO_DSC_SetCw("5A7E0C1D2E3F4051", nullptr, c.len));
        if (c.connect) {
            EXPECT_EQ(c.len, gu32DscCwLen);  // kept before it is checked
        }
    }
    EXPECT_EQ(0u, QZ_DEMO_DSC_SetCw(nullptr, nullptr, 8));
    EXPECT_EQ(0u, QZ_DEMO_DSC_SetDebug(5));
}

class DscConsole : public testing::Test {
protected:
    // The slot tables, counters and lengths of the console commands are globals, so they are set
    // to their initial state before each test and again after it.
    void SetUp() override {
        QZ_DEMO_SCRIPT_DSC_VariableInit();
        ASSERT_EQ(1u, QZ_DEMO_SCRIPT_DSC_Init());
    }
    void TearDown() override {
        QZ_DEMO_SCRIPT_DSC_DeInit();
        QZ_DEMO_SCRIPT_DSC_VariableInit();
    }
    qztest::TempDevice dev_;
};

TEST_F(DscConsole, CountedDuplicatesSlotsAndReopen) {
    ASSERT_EQ(1u, QZ_DEMO_SCRIPT_DSC_Open(0, 0, 0));
    QZ_HANDLE first = _hDscOpen[0];
    ASSERT_EQ(1u, QZ_DEMO_SCRIPT_DSC_Open(0, 1, 0));  // over a held slot: the old one is closed
    EXPECT_NE(first, _hDscOpen[0]);
    QZ_DSC_ConnectParams_t p{};
    p.u16Pid = 0x100;
    // Connecting a PID through the old handle must fail, which shows that it was really closed and
    // not just overwritten in the slot.
    EXPECT_NE(QZ_OK, QZ_DSC_Connect(first, &p));

    ASSERT_EQ(1u, QZ_DEMO_SCRIPT_DSC_DupHandle(0, 1));
    ASSERT_EQ(1u, QZ_DEMO_SCRIPT_DSC_DupHandle(0, 1));
    // Two duplications of the same slot share one entry with a count of 2. The first close brings
    // it to 1 and keeps the handle, the second brings it to 0 and clears the slot.
    EXPECT_EQ(2u, _hDscDupCnt[0]);
    EXPECT_EQ(1u, QZ_DEMO_SCRIPT_DSC_Close(E_QZ_DEMO_SCRIPT_HANDLE_DUP, 0));
    EXPECT_NE(QZ_INVALID_HANDLE, _hDscDup[0]);
    EXPECT_EQ(1u, QZ_DEMO_SCRIPT_DSC_Close(E_QZ_DEMO_SCRIPT_HANDLE_DUP, 0));
    EXPECT_EQ(QZ_INVALID_HANDLE, _hDscDup[0]);
    // A counted close of a counter 0 is refused and leaves the counter as it was.
    EXPECT_EQ(0u, QZ_DEMO_SCRIPT_DSC_Close(E_QZ_DEMO_SCRIPT_HANDLE_DUP, 0));
    EXPECT_EQ(0u, _hDscDupCnt[0]);
    // Slots past the tables are refused.
    EXPECT_EQ(0u, QZ_DEMO_SCRIPT_DSC_DupHandle(2, 1));
    EXPECT_EQ(0u, QZ_DEMO_SCRIPT_DSC_Connect(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 2, 0x100));

    // 32 hex digits make the 16 bytes asked for. The call also shows that the opened handle still
    // works after its duplicates were closed.
    EXPECT_EQ(1u, QZ_DEMO_SCRIPT_DSC_SetCw(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 0, "00112233445566778899aabbccddeeff", nullptr,
                                           16));
    EXPECT_EQ(0u, QZ_DEMO_SCRIPT_DSC_SetIv(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 0, "00", nullptr, 17));
    // The refused length is kept all the same, as with gu32DscCwLen, so this global does not tell
    // whether an IV was accepted.
    EXPECT_EQ(17u, gu32DscIvLen);
    // The system key copies at most its 32 bytes, and the model refuses the longer length.
    EXPECT_EQ(1u, QZ_DEMO_SCRIPT_DSC_SetAttr(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 0, E_QZ_DSC_PARAM_SYSTEM_KEY, 0, 32,
                                             "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"));
    EXPECT_EQ(0u, QZ_DEMO_SCRIPT_DSC_SetAttr(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 0, E_QZ_DSC_PARAM_SYSTEM_KEY, 0, 200, "00"));
    EXPECT_EQ(0u, QZ_DEMO_SCRIPT_DSC_SetAttr(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 0, E_QZ_DSC_PARAM_SYSTEM_KEY, 0, 8, nullptr));
    EXPECT_EQ(1u, QZ_DEMO_SCRIPT_DSC_Close(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 0));
    EXPECT_EQ(QZ_INVALID_HANDLE, _hDscOpen[0]);
}

}  // namespace
