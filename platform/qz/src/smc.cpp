// Model of the smart-card interface: two slots, each holding the card that board.json puts
// there ("smc"/"slots"): whether it is in the slot over time ("present", "repeat_ms",
// "timeline", as the GPIO inputs), its ATR, the protocols, IFSC, EDC and highest Fi/Di index
// it offers, and the replies it gives to commands ("apdus": command, reply, delay_ms, and
// "corrupt": how many T=1 blocks of the reply go out with a bad EDC first). Insertion and
// removal call an open slot's callback on the SMC callback thread. The exchange runs the
// ISO/IEC 7816-3 transmission protocols between the interface and the card.
#include "qz_smc.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <vector>

#include "basic_module.h"
#include "timeline.h"

namespace {

using qzsim::Module;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kIfsd = 32;          // what the interface takes per T=1 block
constexpr double kClockHz = 3.57e6;     // the card clock the waiting times are counted in
// Three repeats may follow the first sending of a block, so the fourth bad copy in a row fails the
// exchange.
constexpr int kT1Retries = 3;

// `command` is compared whole and byte for byte. `reply` ends with the status, so its last two
// bytes are SW1 and SW2 and anything before them is data.
struct Apdu {
    Bytes command, reply;
    uint32_t delay_ms = 0;
    uint32_t corrupt = 0;
};

// What load_board reads from the board for one slot. QZ_SMC_Open carries it over while it resets
// the rest of the slot, so a card stays the same from one open to the next.
struct Card {
    bool configured = false;
    bool present_default = false;
    uint64_t repeat_ms = 0;
    qzmodel::Timeline<bool> timeline;
    Bytes atr;
    std::vector<uint32_t> protocols;
    // load_board keeps this within 1 to 254. At 0 the send loop in t1_exchange would cut empty
    // blocks and never move on.
    uint32_t ifsc = 32;
    bool crc = false;
    uint32_t fi = 1, di = 1;  // the highest indices the card takes
    // Specific mode (TA2): the card runs `specific_t` at the parameters it names and takes no
    // others.
    bool specific = false;
    uint32_t specific_t = 0, specific_fi = 1, specific_di = 1;
    std::vector<Apdu> apdus;
};

// What an ATR says the card can do (ISO/IEC 7816-3): TA1's Fi/Di, TA2's specific mode and the
// protocols its TD bytes name (T=0 when none does).
void caps_from_atr(const Bytes& atr, Card* c) {
    // The walk starts after TS and T0, and the high nibble of T0 says which of TA1, TB1, TC1 and
    // TD1 follow. For 3B 90 95 01, y is 9: TA1 is 95, giving Fi index 9 and Di index 5, and TD1 is
    // 01, giving T=1 and no further group.
    c->protocols.clear();
    c->fi = c->di = 1;
    c->specific = false;
    uint32_t fi = 1, di = 1;
    size_t pos = 2;
    uint8_t y = atr.size() > 1 ? atr[1] >> 4 : 0;
    for (int i = 1; y && pos <= atr.size(); ++i) {
        // A read past the end gives 0 but still moves `pos`, so a truncated ATR is taken as if
        // zeros followed. A TD read that way has no high nibble and ends the walk.
        auto next = [&]() -> uint8_t { return pos < atr.size() ? atr[pos++] : (pos++, 0); };
        if (y & 1) {
            uint8_t ta = next();
            if (i == 1) {
                fi = ta >> 4;
                di = ta & 0x0F;
            } else if (i == 2) {
                c->specific = true;
                c->specific_t = ta & 0x0F;
                // With this bit set the card does not run at TA1's values but at index 1 for both,
                // which is Fi 372 and Di 1.
                bool implicit = ta & 0x10;
                c->specific_fi = implicit ? 1 : fi;
                c->specific_di = implicit ? 1 : di;
            }
        }
        if (y & 2) next();
        if (y & 4) next();
        // Without a TD byte there is no further group of interface bytes, so whatever follows is
        // not looked at.
        if (!(y & 8)) break;
        uint8_t td = next();
        uint32_t t = td & 0x0F;
        // Several TD bytes may name the same T. It is listed once, in order of first mention,
        // because QZ_SMC_Reset starts a card at the front of this list.
        if (std::find(c->protocols.begin(), c->protocols.end(), t) == c->protocols.end()) c->protocols.push_back(t);
        y = td >> 4;
    }
    // This also keeps the list from being empty, which QZ_SMC_Reset relies on when it takes
    // front().
    if (c->protocols.empty()) c->protocols.push_back(0);
    c->fi = fi;
    c->di = di;
}

struct SlotObj {};  // the open object; the slot's state is the module's

// The board's card together with what the interface has set up for it. QZ_SMC_Transfer copies the
// whole struct to work outside the lock, so new state that an exchange changes must also be
// written back there.
struct Slot {
    Card card;
    // interface state
    QZ_SMC_Callback_t cb = nullptr;
    // The handle the callback is given: the one from QZ_SMC_Open, or the one that
    // QZ_SMC_RegisterCallback was called with.
    QZ_HANDLE cb_handle = QZ_INVALID_HANDLE;
    // Starts false on each open, so a card that is already in the slot is reported as an insertion
    // on the first look of watch_cards.
    bool last_present = false;
    // QZ_SMC_Activate sets only `powered`, while QZ_SMC_Reset sets both. An exchange needs both.
    bool powered = false, atr_valid = false;
    uint32_t protocol = 0;
    uint32_t fi = 1, di = 1;  // the indices in use
    // Counted in etu, so their length in milliseconds changes with Fi and Di. At the defaults `wt`
    // comes to 1001 ms and `bwt` to 1602 ms in etu_ms.
    uint32_t wt = 9600, bwt = 15371, egt = 0, bgt = 22;
    uint32_t error = 0;
    uint32_t clock = 1, clock_value = 372, standard = 0, klass = 0;
    // The one-bit N(S) of the next I-block from each side. They run on from one transfer to the
    // next and go back to 0 only at a reset or a fresh open.
    uint8_t reader_ns = 0, card_ns = 0;
    std::map<size_t, uint32_t> corrupt_left;  // per APDU index
};

// `mu` guards `slots`. It is not recursive, so code that holds it must not call with_slot or an
// API function that takes it again.
struct Smc {
    qzmodel::BasicModule basic{Module::SMC, sizeof(QZ_SMC_InitParams_t)};
    qzsim::ObjectTable<SlotObj> table{Module::SMC, QZ_SMC_SLOT_COUNT};
    std::mutex mu;
    std::array<Slot, QZ_SMC_SLOT_COUNT> slots;
    // The zero point of the card timelines, taken at QZ_SMC_Init.
    uint64_t up_ms = 0;
    qzsim::Worker watch;
};

// Built on first use, which the language makes safe between threads, and not deleted, so threads
// still running at program exit do not meet a destroyed object.
Smc& smc() {
    static Smc* m = [] {
        auto* m = new Smc;
        m->basic.check_record_with([](const void* r) { return static_cast<const QZ_SMC_InitParams_t*>(r)->eVccMode < 3; });
        return m;
    }();
    return *m;
}

// Hands the result back unchanged, so that an API function can trace and return in one statement.
QZ_RESULT traced(const char* function, const std::string& args, QZ_RESULT r) {
    qzsim::trace(Module::SMC, function, args, r);
    return r;
}

std::string hex(const Bytes& b) {
    std::string s;
    for (size_t i = 0; i < b.size(); ++i) s += qzsim::fmt(i ? " %02X" : "%02X", b[i]);
    return s;
}

// Two digits make a byte, and any other character ends the one in progress. So "3B90" gives 3B 90
// and "3B 9 0A" gives 3B 09 0A, while a "0x" prefix would add a byte 00 of its own.
Bytes parse_hex(const std::string& text) {
    Bytes out;
    unsigned v = 0;
    int digits = 0;
    for (char c : text) {
        int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (d < 0) {
            if (digits) out.push_back(static_cast<uint8_t>(v));
            v = 0;
            digits = 0;
            continue;
        }
        v = v * 16 + static_cast<unsigned>(d);
        if (++digits == 2) {
            out.push_back(static_cast<uint8_t>(v));
            v = 0;
            digits = 0;
        }
    }
    // A single digit at the very end has no separator after it to push it out.
    if (digits) out.push_back(static_cast<uint8_t>(v));
    return out;
}

// Puts every slot back to its defaults first, so a slot the board does not list ends up with no
// configured card. The caller holds the lock.
void load_board(Smc& m) {
    for (Slot& s : m.slots) s = Slot{};
    const nlohmann::json& b = qzsim::board();
    if (!b.contains("smc")) return;
    for (const auto& j : b["smc"].value("slots", nlohmann::json::array())) {
        uint32_t n = j.value("slot", 0u);
        // An entry for a slot number that does not exist is passed over, and the rest are still
        // loaded.
        if (n >= QZ_SMC_SLOT_COUNT) continue;
        Card& c = m.slots[n].card;
        c.configured = true;
        c.present_default = j.value("present", 0) != 0;
        c.repeat_ms = j.value("repeat_ms", 0ull);
        qzmodel::timeline_load(c.timeline, j.value("timeline", nlohmann::json::array()),
                               [](const nlohmann::json& e) { return e.value("present", 0) != 0; });
        c.atr = parse_hex(j.value("atr", std::string()));
        // The ATR is cut before it is parsed, so the capabilities match the bytes QZ_SMC_GetAtr
        // reports. That function copies the ATR without a length check of its own and depends on
        // this limit.
        if (c.atr.size() > QZ_SMC_ATR_MAX) c.atr.resize(QZ_SMC_ATR_MAX);
        caps_from_atr(c.atr, &c);
        // Keys set beside the ATR make a card that does not keep to it.
        const auto protocols = j.value("protocols", nlohmann::json());
        if (protocols.is_array()) {
            // The board's list replaces the ATR's and is not added to it. Entries that are not
            // unsigned numbers are dropped, and if nothing is left the card offers T=0.
            c.protocols.clear();
            for (const auto& p : protocols)
                if (p.is_number_unsigned()) c.protocols.push_back(p.get<uint32_t>());
            if (c.protocols.empty()) c.protocols.push_back(0);
        }
        // These are table indices and not the factors themselves: "fi": 9 stands for 512.
        if (j.contains("fi") && j["fi"].is_number_unsigned()) c.fi = j["fi"].get<uint32_t>();
        if (j.contains("di") && j["di"].is_number_unsigned()) c.di = j["di"].get<uint32_t>();
        c.ifsc = std::clamp(j.value("ifsc", 32u), 1u, 254u);
        c.crc = j.value("edc", std::string("lrc")) == "crc";
        // The order of the list counts: the first entry with a matching command answers, and its
        // position is the key in `corrupt_left`.
        for (const auto& a : j.value("apdus", nlohmann::json::array()))
            c.apdus.push_back(Apdu{parse_hex(a.value("command", std::string())), parse_hex(a.value("reply", std::string())),
                                   a.value("delay_ms", 0u), a.value("corrupt", 0u)});
    }
}

// Works the state out from the time since QZ_SMC_Init on every call and stores nothing, so it can
// be ahead of `last_present` until the next look of watch_cards.
bool present_now(const Smc& m, const Slot& s) {
    const Card& c = s.card;
    if (!c.configured) return false;
    return qzmodel::timeline_at(c.timeline, c.repeat_ms, qzsim::now_ms() - m.up_ms, c.present_default);
}

// Fi and Di of the ISO/IEC 7816-3 tables, 0 for a reserved code.
uint32_t fi_code(uint32_t i) {
    static const uint32_t t[16] = {372, 372, 558, 744, 1116, 1488, 1860, 0, 0, 512, 768, 1024, 1536, 2048, 0, 0};
    // The mask keeps the read inside the table but folds 16 onto 0, so QZ_SMC_SetPps tests for
    // values above 15 before it asks.
    return t[i & 15];
}
uint32_t di_code(uint32_t i) {
    static const uint32_t t[16] = {0, 1, 2, 4, 8, 16, 32, 64, 12, 20, 0, 0, 0, 0, 0, 0};
    return t[i & 15];
}
// The same, where a reserved code gives the defaults (Fi 372, Di 1).
uint32_t fi_of(uint32_t i) { return fi_code(i) ? fi_code(i) : 372; }
// Never 0, which etu_ms needs because it divides by it.
uint32_t di_of(uint32_t i) { return di_code(i) ? di_code(i) : 1; }

// A waiting time in etu, in milliseconds at the slot's Fi/Di.
uint32_t etu_ms(const Slot& s, uint32_t etu) {
    // One etu lasts F / (D * f). At Fi index 9 and Di index 5 that is 512 / 16 / 3.57 MHz, about
    // 8.96 us, so 9600 etu are 86.05 ms. The cast drops the fraction and the 1 added makes it 87,
    // so a limit is not rounded down to less than the time asked for.
    double us = 1e6 * fi_of(s.fi) / di_of(s.di) / kClockHz;
    return static_cast<uint32_t>(etu * us / 1000.0) + 1;
}

// The card's reply to a whole command: the board's, else "INS not supported".
const Apdu* answer(Slot& s, const Bytes& cmd, size_t* index) {
    // `index` is written only on a match. With nullptr the callers answer 6D 00 themselves.
    for (size_t i = 0; i < s.card.apdus.size(); ++i)
        if (s.card.apdus[i].command == cmd) {
            *index = i;
            return &s.card.apdus[i];
        }
    return nullptr;
}

void trace_wire(const char* what, const Bytes& b) {
    // The test comes first so that the hex text is not built when nobody is tracing.
    if (qzsim::trace_enabled()) qzsim::trace(Module::SMC, what, hex(b), 0);
}

// The card's wait before it answers; false (after the waiting time) when it is too slow.
bool card_answers_in_time(const Slot& s, const Apdu* a, uint32_t wait_etu) {
    // Without an entry there is no delay, which covers unknown commands and the second round of
    // T=0.
    uint32_t delay = a ? a->delay_ms : 0;
    uint32_t limit = etu_ms(s, wait_etu);
    // A delay equal to the limit is still in time. For a longer one only the limit is slept, since
    // the interface gives up at that point and does not wait for the card.
    if (delay > limit) {
        qzsim::sleep_ms(limit);
        return false;
    }
    if (delay) qzsim::sleep_ms(delay);
    return true;
}

// ---------------------------------------------------------------- T=0
// The card's side of one TPDU: its procedure bytes, data and status as a byte stream, given
// the header the interface sent.
Bytes t0_card_stream(const Bytes& reply, uint8_t ins, bool outgoing, uint32_t le, bool* wrong_le, uint32_t* la) {
    // The last two bytes are the status: 01 02 90 00 splits into data 01 02 and status 90 00. The
    // minimum keeps the iterator in range when the reply is shorter than that.
    Bytes sw(reply.end() - std::min<size_t>(2, reply.size()), reply.end());
    Bytes data(reply.begin(), reply.end() - static_cast<long>(sw.size()));
    *wrong_le = false;
    // The card acknowledges with INS to take the command data, then sends its status. Status bytes
    // the reply lacks are filled in as 6F and 00.
    if (outgoing) return {ins, sw.size() > 0 ? sw[0] : uint8_t(0x6F), sw.size() > 1 ? sw[1] : uint8_t(0)};
    // With no data to send, the status comes without an INS byte before it. An empty reply gives
    // an empty stream, which t0_reader_parse refuses.
    if (data.empty()) return sw;
    if (data.size() != le) {  // "wrong length, La is": the interface asks again
        *wrong_le = true;
        *la = static_cast<uint32_t>(data.size());
        return {0x6C, static_cast<uint8_t>(data.size())};
    }
    Bytes out{ins};
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), sw.begin(), sw.end());
    return out;
}

// The interface's side: reads procedure bytes and collects the reply (data, SW1, SW2).
bool t0_reader_parse(const Bytes& stream, uint8_t ins, bool outgoing, uint32_t le, Bytes* reply) {
    // Each turn of the loop handles one procedure byte. Only a status pair ends it with success,
    // so a stream that runs out earlier is a failure.
    size_t i = 0;
    while (i < stream.size()) {
        uint8_t pb = stream[i++];
        if (pb == 0x60) continue;  // NULL: the card wants more time
        // 60 has been taken out above, so a 6x or 9x here is SW1. This test comes before the one
        // against INS, so a byte in these ranges is read as status whatever the command's INS is.
        if ((pb & 0xF0) == 0x60 || (pb & 0xF0) == 0x90) {
            if (i >= stream.size()) return false;
            reply->push_back(pb);
            reply->push_back(stream[i++]);
            return true;
        }
        if (pb == ins) {  // all the remaining bytes
            if (!outgoing) {
                // Fewer bytes than asked for is a failure, and the check keeps the copy below
                // within the stream.
                if (stream.size() - i < le) return false;
                reply->insert(reply->end(), stream.begin() + static_cast<long>(i), stream.begin() + static_cast<long>(i + le));
                i += le;
            }
            // The status is still to come after the data, so the loop goes on.
            continue;
        }
        // The cast is needed because ~ works on int: for INS A4 it gives FFFFFF5B, which would
        // never equal the byte 5B.
        if (pb == static_cast<uint8_t>(~ins)) {  // one byte
            if (!outgoing && i < stream.size()) reply->push_back(stream[i++]);
            continue;
        }
        return false;
    }
    return false;
}

// Splits the command into a five-byte header and data, then plays both sides of the exchange. 00
// B0 00 00 04 asks for 4 bytes, and 00 A4 00 00 02 3F 00 sends 2. A four-byte command goes out
// with P3 as 0.
QZ_RESULT t0_exchange(Slot& s, const Bytes& cmd, Bytes* reply) {
    if (cmd.size() < 4) return QZ_ERR_INVALID_PARAMETER;
    Bytes hdr(cmd.begin(), cmd.begin() + 4);
    uint8_t p3 = cmd.size() > 4 ? cmd[4] : 0;
    hdr.push_back(p3);
    Bytes data(cmd.size() > 5 ? cmd.begin() + 5 : cmd.end(), cmd.end());
    // P3 has to count exactly the bytes after it. A command with both data and a trailing Le is
    // one byte too long for that and is refused.
    if (!data.empty() && data.size() != p3) return QZ_ERR_INVALID_PARAMETER;
    bool outgoing = !data.empty();
    // P3 counts the data sent or the data expected, never both. When receiving, 0 stands for 256.
    uint32_t le = outgoing ? 0 : (p3 == 0 ? 256 : p3);
    size_t index = 0;
    const Apdu* a = answer(s, cmd, &index);
    Bytes card_reply = a ? a->reply : Bytes{0x6D, 0x00};
    // The second round happens only after a wrong length. If P3 is 00 and the card has 4 data
    // bytes, it answers 6C 04, the header is repeated with 04, and this time 4 bytes and the
    // status arrive. The lengths then agree, so a third round is not needed.
    for (int round = 0; round < 2; ++round) {
        trace_wire("T0Header", hdr);
        if (!card_answers_in_time(s, a, s.wt)) return QZ_ERR_TIMEOUT;
        bool wrong = false;
        uint32_t la = 0;
        Bytes stream = t0_card_stream(card_reply, hdr[1], outgoing, le, &wrong, &la);
        trace_wire("T0Card", stream);
        // Removes the 6C status that the first round left in the reply, so the caller sees only
        // the final answer.
        reply->clear();
        if (!t0_reader_parse(stream, hdr[1], outgoing, le, reply)) return QZ_ERR_FAILED;
        if (!wrong) return QZ_OK;
        // For 256 bytes the cast gives 0, which is how P3 writes that length, while `le` keeps the
        // full number.
        hdr[4] = static_cast<uint8_t>(la);  // the interface repeats the header with La
        le = la;
        a = nullptr;  // the card has its answer ready
    }
    return QZ_OK;
}

// ---------------------------------------------------------------- T=1
uint16_t crc16(const Bytes& b) {
    uint16_t c = 0xFFFF;
    for (uint8_t x : b) {
        c ^= static_cast<uint16_t>(x) << 8;
        for (int k = 0; k < 8; ++k) c = (c & 0x8000) ? static_cast<uint16_t>((c << 1) ^ 0x1021) : static_cast<uint16_t>(c << 1);
    }
    return c;
}

// Lays out NAD (0 here), PCB, LEN, INF and the EDC, which covers everything before it. With LRC,
// an I-block carrying 90 00 is 00 00 02 90 00 92. LEN is one byte, so callers must keep INF within
// it, which the IFSC and IFSD limits do.
Bytes t1_block(uint8_t pcb, const Bytes& inf, bool crc) {
    Bytes b{0x00, pcb, static_cast<uint8_t>(inf.size())};
    b.insert(b.end(), inf.begin(), inf.end());
    if (crc) {
        uint16_t c = crc16(b);
        b.push_back(static_cast<uint8_t>(c >> 8));
        b.push_back(static_cast<uint8_t>(c));
    } else {
        uint8_t l = 0;
        for (uint8_t x : b) l ^= x;
        b.push_back(l);
    }
    return b;
}

// A received block: its PCB and INF when its length and EDC are right.
bool t1_check(const Bytes& b, bool crc, uint8_t* pcb, Bytes* inf) {
    size_t edc = crc ? 2 : 1;
    // The size is tested first, so a block too short to hold a length byte is refused before b[2]
    // is read.
    if (b.size() < 3 + edc || b[2] != b.size() - 3 - edc) return false;
    Bytes head(b.begin(), b.end() - static_cast<long>(edc));
    // Builds the block again from its PCB and INF and compares all of it. As t1_block writes NAD
    // 0, a block with another NAD would fail as well.
    Bytes again = t1_block(b[1], Bytes(head.begin() + 3, head.end()), crc);
    if (again != b) return false;
    *pcb = b[1];
    *inf = Bytes(head.begin() + 3, head.end());
    return true;
}

// Plays both sides of the exchange and moves the sequence numbers of the slot it is given. They
// stay moved when it fails, and QZ_SMC_Transfer stores them in either case.
QZ_RESULT t1_exchange(Slot& s, const Bytes& cmd, Bytes* reply) {
    const bool crc = s.card.crc;
    // The interface sends the command in I-blocks of at most the card's IFSC.
    for (size_t at = 0; at < cmd.size() || at == 0;) {
        size_t n = std::min<size_t>(s.card.ifsc, cmd.size() - at);
        bool more = at + n < cmd.size();
        // N(S) is bit 0x40 and the M bit, "more follows", is 0x20. With IFSC 32 a command of 70
        // bytes goes as 32, 32 and 6, the first two with the M bit.
        Bytes blk = t1_block(static_cast<uint8_t>((s.reader_ns << 6) | (more ? 0x20 : 0)),
                             Bytes(cmd.begin() + static_cast<long>(at), cmd.begin() + static_cast<long>(at + n)), crc);
        trace_wire("T1Reader", blk);
        // Flipped before the acknowledgement is built, because an R-block names the number of the
        // block expected next.
        s.reader_ns ^= 1;
        at += n;
        if (!more) break;
        Bytes ack = t1_block(static_cast<uint8_t>(0x80 | (s.reader_ns << 4)), {}, crc);  // the card's R(N(R))
        trace_wire("T1Card", ack);
    }
    size_t index = 0;
    const Apdu* a = answer(s, cmd, &index);
    Bytes card_reply = a ? a->reply : Bytes{0x6D, 0x00};
    // The card looks at the command once the whole chain is in, so the delay is measured once
    // against BWT and not per block.
    if (!card_answers_in_time(s, a, s.bwt)) return QZ_ERR_TIMEOUT;
    uint32_t& corrupt = s.corrupt_left.try_emplace(index, a ? a->corrupt : 0).first->second;
    reply->clear();
    // The card answers in I-blocks of at most the interface's IFSD, chained with the M bit.
    for (size_t at = 0; at < card_reply.size() || at == 0;) {
        size_t n = std::min<size_t>(kIfsd, card_reply.size() - at);
        bool more = at + n < card_reply.size();
        Bytes inf(card_reply.begin() + static_cast<long>(at), card_reply.begin() + static_cast<long>(at + n));
        Bytes blk = t1_block(static_cast<uint8_t>((s.card_ns << 6) | (more ? 0x20 : 0)), inf, crc);
        int tries = 0;
        for (;;) {
            Bytes sent = blk;
            if (a && corrupt > 0) {
                --corrupt;
                // The value is not zero, so the last EDC byte is sure to change and t1_check to
                // refuse the block. `blk` itself stays intact for the next try.
                sent.back() ^= 0x5A;  // a bit error on the line
            }
            trace_wire("T1Card", sent);
            uint8_t pcb = 0;
            Bytes got;
            if (t1_check(sent, crc, &pcb, &got)) {
                reply->insert(reply->end(), got.begin(), got.end());
                break;
            }
            // With 3 bad copies in a row the fourth sending gets through; with 4 the exchange
            // fails here.
            if (++tries > kT1Retries) return QZ_ERR_FAILED;
            // R-block with N(R) of the expected block and "EDC error".
            Bytes nak = t1_block(static_cast<uint8_t>(0x81 | (s.card_ns << 4)), {}, crc);
            trace_wire("T1Reader", nak);
        }
        // Flipped only once the block has been accepted, so repeats carry the same N(S) as the
        // first sending.
        s.card_ns ^= 1;
        at += n;
        if (!more) break;
        Bytes ack = t1_block(static_cast<uint8_t>(0x80 | (s.card_ns << 4)), {}, crc);
        trace_wire("T1Reader", ack);
    }
    return QZ_OK;
}

// ---------------------------------------------------------------- handles and slots
QZ_RESULT slot_of(QZ_HANDLE h, uint32_t* slot) {
    if (!smc().basic.inited()) return QZ_ERR_NOT_INITED;
    QZ_RESULT err = QZ_OK;
    if (!smc().table.lookup(h, &err, slot)) return err == QZ_OK ? QZ_ERR_INVALID_HANDLE : err;
    return QZ_OK;
}

// Runs `f` on the handle's slot under the model's lock.
template <class F>
QZ_RESULT with_slot(QZ_HANDLE h, F&& f) {
    // The handle is resolved before the lock is taken, and `f` then runs with the lock held. So
    // `f` must not call with_slot again, and it should not wait on the card.
    uint32_t n = 0;
    QZ_RESULT r = slot_of(h, &n);
    if (r != QZ_OK) return r;
    std::lock_guard<std::mutex> l(smc().mu);
    return f(smc().slots[n]);
}

// Leaves protocol, Fi, Di and the sequence numbers as they are; QZ_SMC_Reset sets them anew before
// the next exchange can run.
void power_off(Slot& s) {
    s.powered = false;
    s.atr_valid = false;
}

// Looks at the open slots every few milliseconds and reports insertions and removals.
void watch_cards(qzsim::Worker& w) {
    Smc& m = smc();
    // A card that goes out and comes back between two looks is not noticed, since only the states
    // at the looks are compared.
    while (w.wait_for(5)) {
        // Events are gathered under the lock and posted after it is released, so that a callback
        // can use the API without meeting a lock held by this thread.
        std::vector<std::tuple<QZ_SMC_Callback_t, QZ_HANDLE, uint32_t, uint32_t>> events;
        {
            std::lock_guard<std::mutex> l(m.mu);
            for (uint32_t n = 0; n < QZ_SMC_SLOT_COUNT; ++n) {
                Slot& s = m.slots[n];
                if (!m.table.is_open(n)) continue;
                bool now = present_now(m, s);
                if (now == s.last_present) continue;
                s.last_present = now;
                // A card that comes back has lost its power and its session, so it has to be reset
                // before the next transfer.
                if (!now) power_off(s);
                if (s.cb) events.emplace_back(s.cb, s.cb_handle, n, now ? QZ_SMC_EVENT_CARD_IN : QZ_SMC_EVENT_CARD_OUT);
            }
        }
        // The captures copy the callback, handle and event, because the vector is gone by the time
        // a queued call may run.
        for (const auto& [cb, h, n, ev] : events)
            qzsim::post_callback(Module::SMC, n, [cb = cb, h = h, ev = ev] { cb(h, ev); });
    }
}

void dump(bool) {
    Smc& m = smc();
    std::lock_guard<std::mutex> l(m.mu);
    for (uint32_t n = 0; n < QZ_SMC_SLOT_COUNT; ++n) {
        const Slot& s = m.slots[n];
        m.basic.print_line("slot %u: %s, card %s, %s, T=%u, Fi %u Di %u, WT %u BWT %u EGT %u", n,
                           m.table.is_open(n) ? "open" : "closed", present_now(m, s) ? "in" : "out",
                           s.powered ? "powered" : "off", s.protocol, fi_of(s.fi), di_of(s.di), s.wt, s.bwt, s.egt);
    }
}

template <class F>
QZ_RESULT setter(const char* fn, QZ_HANDLE h, uint32_t v, F&& apply) {
    QZ_RESULT r = with_slot(h, [&](Slot& s) { return apply(s); });
    return traced(fn, qzsim::fmt("0x%08x, %u", h, v), r);
}

}  // namespace

QZ_RESULT QZ_SMC_Init(const QZ_SMC_InitParams_t* pstInitParams) {
    return smc().basic.init(__func__, pstInitParams, [] {
        std::lock_guard<std::mutex> l(smc().mu);
        load_board(smc());
        // Card timelines start over here, so their times count from each initialisation.
        smc().up_ms = qzsim::now_ms();
        return QZ_OK;
    });
}

QZ_RESULT QZ_SMC_DeInit(void) {
    return smc().basic.deinit(__func__, [] {
        // The watcher goes first because it is what posts the events. Only then can the callbacks
        // be brought to rest for good, and the handles go last.
        smc().watch.stop();
        for (uint32_t n = 0; n < QZ_SMC_SLOT_COUNT; ++n) qzsim::quiesce_callbacks(Module::SMC, n);
        smc().table.clear();
    });
}

QZ_RESULT QZ_SMC_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return smc().basic.set_debug(__func__, eCmd, u32Value, dump);
}

QZ_RESULT QZ_SMC_GetCaps(QZ_SMC_Caps_t* pstCaps) {
    QZ_RESULT r = QZ_OK;
    if (!smc().basic.inited())
        r = QZ_ERR_NOT_INITED;
    else if (!pstCaps)
        r = QZ_ERR_INVALID_PARAMETER;
    else
        pstCaps->u16SlotCount = QZ_SMC_SLOT_COUNT;
    return traced(__func__, "", r);
}

QZ_RESULT QZ_SMC_Open(const QZ_SMC_OpenParams_t* pstOpenParams, QZ_HANDLE* phSmc) {
    QZ_RESULT r;
    uint32_t n = pstOpenParams ? pstOpenParams->u32CardNum : 0;
    if (!smc().basic.inited()) {
        r = QZ_ERR_NOT_INITED;
    } else if (!phSmc || !pstOpenParams || !qzsim::init_record_ok(pstOpenParams, sizeof(QZ_SMC_OpenParams_t)) ||
               n >= QZ_SMC_SLOT_COUNT || pstOpenParams->eClock > E_QZ_SMC_CLOCK_3) {
        r = QZ_ERR_INVALID_PARAMETER;
    } else {
        // Comes before any change to the slot, so a refused open leaves an existing user's state
        // alone.
        r = smc().table.open(n, std::make_shared<SlotObj>(), phSmc);
        if (r == QZ_OK) {
            {
                std::lock_guard<std::mutex> l(smc().mu);
                Slot& s = smc().slots[n];
                // The board's card is kept aside while all interface state goes back to its
                // defaults, so nothing of an earlier session, such as a protocol or a waiting
                // time, carries over.
                Card card = s.card;
                s = Slot{};
                s.card = std::move(card);
                s.cb = pstOpenParams->pfnCallback;
                s.cb_handle = *phSmc;
                s.clock = pstOpenParams->eClock;
                s.clock_value = pstOpenParams->u16ClockValue;
            }
            // One watcher serves all slots. It starts with the first open and goes on after a
            // close, until QZ_SMC_DeInit.
            if (!smc().watch.running()) smc().watch.start("qz-smc-cards", watch_cards);
        }
    }
    return traced(__func__, qzsim::fmt("card %u", n), r);
}

QZ_RESULT QZ_SMC_GetHandle(QZ_U32 u32CardNum, QZ_HANDLE* phSmc) {
    QZ_RESULT r;
    if (!smc().basic.inited())
        r = QZ_ERR_NOT_INITED;
    else if (!phSmc || u32CardNum >= QZ_SMC_SLOT_COUNT)
        r = QZ_ERR_INVALID_PARAMETER;
    else
        r = smc().table.get(u32CardNum, phSmc);
    return traced(__func__, qzsim::fmt("%u", u32CardNum), r);
}

QZ_RESULT QZ_SMC_DupHandle(QZ_HANDLE hSmc, QZ_BOOL bStrongRef, QZ_HANDLE* phDup) {
    uint32_t n;
    QZ_RESULT r = slot_of(hSmc, &n);
    if (r == QZ_OK) r = phDup ? smc().table.dup(hSmc, phDup) : QZ_ERR_INVALID_PARAMETER;
    return traced(__func__, qzsim::fmt("0x%08x, %u", hSmc, bStrongRef), r);
}

QZ_RESULT QZ_SMC_Close(QZ_HANDLE hSmc) {
    uint32_t n = 0;
    QZ_RESULT r = slot_of(hSmc, &n);
    std::shared_ptr<SlotObj> last;
    if (r == QZ_OK) r = smc().table.close(hSmc, &last);
    if (last) {  // the slot ends: no more events, the card goes unpowered
        {
            std::lock_guard<std::mutex> l(smc().mu);
            // Cleared under the lock, so later looks of the watcher find no callback to post. The
            // quiescing below is done without the lock, because a callback still running may need
            // it to finish.
            smc().slots[n].cb = nullptr;
            power_off(smc().slots[n]);
        }
        qzsim::quiesce_callbacks(Module::SMC, n);
    }
    return traced(__func__, qzsim::fmt("0x%08x", hSmc), r);
}

// A slot has one callback, and this replaces the one given at open or by another handle. NULL is
// refused, so it cannot be used to switch events off.
QZ_RESULT QZ_SMC_RegisterCallback(QZ_HANDLE hSmc, const QZ_SMC_CallbackParams_t* pstCallback) {
    QZ_RESULT r = with_slot(hSmc, [&](Slot& s) {
        if (!pstCallback || !pstCallback->pfnCallback) return QZ_ERR_INVALID_PARAMETER;
        s.cb = pstCallback->pfnCallback;
        s.cb_handle = hSmc;
        return QZ_OK;
    });
    return traced(__func__, qzsim::fmt("0x%08x", hSmc), r);
}

QZ_RESULT QZ_SMC_GetStatus(QZ_HANDLE hSmc, QZ_SMC_Status_t* pstStatus) {
    uint32_t n = 0;
    QZ_RESULT r = slot_of(hSmc, &n);
    if (r == QZ_OK && !pstStatus) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> l(smc().mu);
        const Slot& s = smc().slots[n];
        *pstStatus = QZ_SMC_Status_t{};
        pstStatus->u32CardNum = n;
        pstStatus->u32Error = s.error;
        pstStatus->u32Protocol = s.protocol;
        // Asked afresh, while `powered` is cleared only when the watcher notices a removal. For a
        // few milliseconds the status can show no card and still be powered.
        pstStatus->bCardIn = present_now(smc(), s) ? 1 : 0;
        pstStatus->bAtrValid = s.atr_valid ? 1 : 0;
        pstStatus->bPowered = s.powered ? 1 : 0;
    }
    return traced(__func__, qzsim::fmt("0x%08x", hSmc), r);
}

QZ_RESULT QZ_SMC_SetClock(QZ_HANDLE hSmc, const QZ_SMC_ClockParams_t* pstClock) {
    QZ_RESULT r = with_slot(hSmc, [&](Slot& s) {
        if (!pstClock || pstClock->eClock > E_QZ_SMC_CLOCK_3 || pstClock->u16ClockValue == 0)
            return QZ_ERR_INVALID_PARAMETER;
        // Stored for the slot only: etu_ms goes on counting waiting times with kClockHz.
        s.clock = pstClock->eClock;
        s.clock_value = pstClock->u16ClockValue;
        return QZ_OK;
    });
    return traced(__func__,
                  pstClock ? qzsim::fmt("0x%08x, %u, %u", hSmc, pstClock->eClock, pstClock->u16ClockValue)
                           : qzsim::fmt("0x%08x, NULL", hSmc),
                  r);
}

// Starts a new session: parameters agreed by PPS are dropped and both sequence numbers return to
// 0. Waiting and guard times set by the caller stay.
QZ_RESULT QZ_SMC_Reset(QZ_HANDLE hSmc, const QZ_SMC_ResetParams_t* pstReset) {
    QZ_RESULT r = with_slot(hSmc, [&](Slot& s) {
        if (!pstReset || pstReset->u8Mode > 1) return QZ_ERR_INVALID_PARAMETER;
        if (!present_now(smc(), s) || s.card.atr.empty()) {
            power_off(s);
            return QZ_ERR_FAILED;  // nothing answers
        }
        s.powered = true;
        s.atr_valid = true;
        s.error = 0;
        // A card in specific mode starts at its own parameters without PPS: with TA1 95 and TA2 01
        // that is T=1 at Fi index 9 and Di index 5. Other cards start at index 1 for both, in the
        // first protocol they offer.
        s.fi = s.card.specific ? s.card.specific_fi : 1;
        s.di = s.card.specific ? s.card.specific_di : 1;
        s.protocol = s.card.specific ? s.card.specific_t : s.card.protocols.front();
        s.reader_ns = s.card_ns = 0;
        // Each entry's bad blocks are counted afresh from the board's number after a reset.
        s.corrupt_left.clear();
        return QZ_OK;
    });
    return traced(__func__, pstReset ? qzsim::fmt("0x%08x, %u, %u", hSmc, pstReset->u8Mode, pstReset->u32Value)
                                     : qzsim::fmt("0x%08x, NULL", hSmc),
                  r);
}

QZ_RESULT QZ_SMC_Activate(QZ_HANDLE hSmc) {
    QZ_RESULT r = with_slot(hSmc, [&](Slot& s) {
        // Gives power without an ATR, so QZ_SMC_GetAtr and QZ_SMC_Transfer still fail until
        // QZ_SMC_Reset has run.
        if (!present_now(smc(), s)) return QZ_ERR_FAILED;
        s.powered = true;
        return QZ_OK;
    });
    return traced(__func__, qzsim::fmt("0x%08x", hSmc), r);
}

QZ_RESULT QZ_SMC_Deactivate(QZ_HANDLE hSmc) {
    QZ_RESULT r = with_slot(hSmc, [&](Slot& s) {
        power_off(s);
        return QZ_OK;
    });
    return traced(__func__, qzsim::fmt("0x%08x", hSmc), r);
}

QZ_RESULT QZ_SMC_GetAtr(QZ_HANDLE hSmc, QZ_SMC_Atr_t* pstAtr) {
    QZ_RESULT r = with_slot(hSmc, [&](Slot& s) {
        if (!pstAtr) return QZ_ERR_INVALID_PARAMETER;
        // Available from a successful reset until the card is powered off or removed.
        if (!s.atr_valid) return QZ_ERR_FAILED;
        *pstAtr = QZ_SMC_Atr_t{};
        pstAtr->u8AtrLen = static_cast<QZ_U8>(s.card.atr.size());
        std::copy(s.card.atr.begin(), s.card.atr.end(), pstAtr->au8Atr);
        return QZ_OK;
    });
    return traced(__func__, qzsim::fmt("0x%08x", hSmc), r);
}

QZ_RESULT QZ_SMC_SetStandard(QZ_HANDLE hSmc, QZ_SMC_Standard_e eStandard) {
    return setter(__func__, hSmc, eStandard, [&](Slot& s) {
        if (eStandard > E_QZ_SMC_STANDARD_4) return QZ_ERR_INVALID_PARAMETER;
        s.standard = eStandard;
        return QZ_OK;
    });
}

QZ_RESULT QZ_SMC_SetPps(QZ_HANDLE hSmc, const QZ_SMC_Pps_t* pstPps) {
    QZ_RESULT r = with_slot(hSmc, [&](Slot& s) {
        if (!pstPps) return QZ_ERR_INVALID_PARAMETER;
        if (!s.atr_valid) return QZ_ERR_FAILED;
        // PPSS, PPS0 (PPS1 follows, T), PPS1 (FI, DI), PCK; the card echoes what it takes.
        Bytes req{0xFF, static_cast<uint8_t>(0x10 | (pstPps->eProtocol & 0x0F)),
                  static_cast<uint8_t>((pstPps->u8FI & 0x0F) << 4 | (pstPps->u8DI & 0x0F))};
        // PCK makes the XOR of all four bytes 0. For T=1, FI 9, DI 5 the request is FF 11 95 7B.
        req.push_back(static_cast<uint8_t>(req[0] ^ req[1] ^ req[2]));
        trace_wire("PpsRequest", req);
        const Card& c = s.card;
        bool offered = std::find(c.protocols.begin(), c.protocols.end(), pstPps->eProtocol) != c.protocols.end();
        // A card takes a proposal of defined codes whose F and D are at most its own Fi and Di,
        // by value: the tables are not in order (FI 9 is 512, below FI 2's 558; DI 8 is 12).
        const uint32_t f = pstPps->u8FI < 16 ? fi_code(pstPps->u8FI) : 0;
        const uint32_t d = pstPps->u8DI < 16 ? di_code(pstPps->u8DI) : 0;
        // For a card with TA1 95, the limits are 512 and 16: FI 9 with DI 8 (12) is taken, but FI
        // 2 (558) is refused although its index is lower.
        bool takes = offered && f != 0 && d != 0 && f <= fi_of(c.fi) && d <= di_of(c.di);
        // A card in specific mode confirms only the parameters it runs.
        if (c.specific)
            takes = takes && pstPps->eProtocol == c.specific_t && pstPps->u8FI == c.specific_fi &&
                    pstPps->u8DI == c.specific_di;
        // A refusal changes nothing in the slot: protocol, Fi and Di stay in use and the ATR stays
        // valid.
        if (!takes) {
            trace_wire("PpsNoAnswer", {});
            return QZ_ERR_FAILED;
        }
        trace_wire("PpsResponse", req);
        // From here on QZ_SMC_Transfer follows this protocol, and the waiting times shrink or grow
        // with the new etu: 9600 etu go from 1001 ms at the defaults to 87 ms at FI 9, DI 5.
        s.protocol = pstPps->eProtocol;
        s.fi = pstPps->u8FI;
        s.di = pstPps->u8DI;
        return QZ_OK;
    });
    return traced(__func__, pstPps ? qzsim::fmt("0x%08x, T=%u, DI %u, FI %u", hSmc, pstPps->eProtocol, pstPps->u8DI, pstPps->u8FI)
                                   : qzsim::fmt("0x%08x, NULL", hSmc),
                  r);
}

QZ_RESULT QZ_SMC_SetBgt(QZ_HANDLE hSmc, QZ_U8 u8GuardTime) {
    return setter(__func__, hSmc, u8GuardTime, [&](Slot& s) {
        s.bgt = u8GuardTime;
        return QZ_OK;
    });
}

// The limit for the card's answer under T=1, in etu; 1000 at the default Fi and Di allow 105 ms. 0
// is refused.
QZ_RESULT QZ_SMC_SetBwt(QZ_HANDLE hSmc, QZ_U32 u32WaitingTime) {
    return setter(__func__, hSmc, u32WaitingTime, [&](Slot& s) {
        if (u32WaitingTime == 0) return QZ_ERR_INVALID_PARAMETER;
        s.bwt = u32WaitingTime;
        return QZ_OK;
    });
}

QZ_RESULT QZ_SMC_SetEgt(QZ_HANDLE hSmc, QZ_U8 u8GuardTime) {
    return setter(__func__, hSmc, u8GuardTime, [&](Slot& s) {
        s.egt = u8GuardTime;
        return QZ_OK;
    });
}

// The limit for the card's answer under T=0, in etu. It applies to each round, so a command
// repeated with a corrected length gets it anew.
QZ_RESULT QZ_SMC_SetWt(QZ_HANDLE hSmc, QZ_U16 u16WaitingTime) {
    return setter(__func__, hSmc, u16WaitingTime, [&](Slot& s) {
        if (u16WaitingTime == 0) return QZ_ERR_INVALID_PARAMETER;
        s.wt = u16WaitingTime;
        return QZ_OK;
    });
}

QZ_RESULT QZ_SMC_SetClass(QZ_HANDLE hSmc, QZ_SMC_Class_e eClass) {
    return setter(__func__, hSmc, eClass, [&](Slot& s) {
        if (eClass > E_QZ_SMC_CLASS_C) return QZ_ERR_INVALID_PARAMETER;
        s.klass = eClass;
        return QZ_OK;
    });
}

// `u32RecvLen` is the room in the buffer on entry and the length of the reply on success. On
// failure neither it nor the buffer is touched.
QZ_RESULT QZ_SMC_Transfer(QZ_HANDLE hSmc, QZ_SMC_Transfer_t* pstTransfer) {
    uint32_t n = 0;
    QZ_RESULT r = slot_of(hSmc, &n);
    if (r == QZ_OK && (!pstTransfer || (pstTransfer->u32SendLen && !pstTransfer->pu8Send) ||
                       (pstTransfer->u32RecvLen && !pstTransfer->pu8Recv)))
        r = QZ_ERR_INVALID_PARAMETER;
    Bytes reply;
    if (r == QZ_OK) {
        // The exchange waits on the card: it runs on a copy of the slot, outside the lock.
        Slot s;
        {
            std::lock_guard<std::mutex> l(smc().mu);
            s = smc().slots[n];
        }
        Bytes cmd(pstTransfer->pu8Send, pstTransfer->pu8Send + pstTransfer->u32SendLen);
        // Presence is asked for directly, because the watcher may not have seen a removal yet and
        // `powered` could still be set.
        if (!s.powered || !s.atr_valid || !present_now(smc(), s))
            r = QZ_ERR_FAILED;
        else
            r = s.protocol == 1 ? t1_exchange(s, cmd, &reply) : t0_exchange(s, cmd, &reply);
        // The exchange has already taken place by now, so its sequence numbers and corruption
        // counts are stored all the same.
        if (r == QZ_OK && reply.size() > pstTransfer->u32RecvLen) r = QZ_ERR_FAILED;  // no room: nothing written
        {
            std::lock_guard<std::mutex> l(smc().mu);
            Slot& live = smc().slots[n];
            // Only what the exchange itself changes goes back, and not the whole copy, so settings
            // made by other calls while it ran are not overwritten.
            live.reader_ns = s.reader_ns;
            live.card_ns = s.card_ns;
            live.corrupt_left = s.corrupt_left;
            // Holds the outcome of the latest exchange for QZ_SMC_GetStatus: 1 for any failure,
            // including a card without power, and 0 again after a success or a reset.
            live.error = r == QZ_OK ? 0 : 1;
        }
        if (r == QZ_OK) {
            std::copy(reply.begin(), reply.end(), pstTransfer->pu8Recv);
            pstTransfer->u32RecvLen = static_cast<QZ_U32>(reply.size());
        }
    }
    return traced(__func__,
                  pstTransfer && pstTransfer->pu8Send
                      ? qzsim::fmt("0x%08x, [%s]", hSmc,
                                   hex(Bytes(pstTransfer->pu8Send, pstTransfer->pu8Send + std::min<QZ_U32>(pstTransfer->u32SendLen, 64))).c_str())
                      : qzsim::fmt("0x%08x", hSmc),
                  r);
}

QZ_RESULT QZ_SMC_Send(QZ_HANDLE hSmc, QZ_SMC_Data_t* pstData) {
    QZ_RESULT r = with_slot(hSmc, [&](Slot&) { return pstData ? QZ_OK : QZ_ERR_INVALID_PARAMETER; });
    return traced(__func__, qzsim::fmt("0x%08x, %u", hSmc, pstData ? pstData->u32Value : 0), r);
}

QZ_RESULT QZ_SMC_Receive(QZ_HANDLE hSmc, QZ_SMC_Data_t* pstData) {
    QZ_RESULT r = with_slot(hSmc, [&](Slot&) { return pstData ? QZ_OK : QZ_ERR_INVALID_PARAMETER; });
    return traced(__func__, qzsim::fmt("0x%08x, %u", hSmc, pstData ? pstData->u32Value : 0), r);
}

QZ_RESULT QZ_SMC_StressTest(QZ_HANDLE hSmc) {
    // Depends on power alone, so it succeeds after QZ_SMC_Activate without a reset.
    QZ_RESULT r = with_slot(hSmc, [&](Slot& s) { return s.powered ? QZ_OK : QZ_ERR_FAILED; });
    return traced(__func__, qzsim::fmt("0x%08x", hSmc), r);
}
