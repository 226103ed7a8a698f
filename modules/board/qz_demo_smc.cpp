// Smart-card demo: the card test in the card-event callback, the flows, the help, the menu and
// the console commands.
//
// The callback runs on the SMC library's thread while the console runs start, stop and reset:
// the card table, option bytes, selector and read-back rows are kept under one lock, which is
// never held across an API call that waits for the callback (a Close), so that a Stop from the
// console and a running test never deadlock and never race.
#include "board/qz_demo_smc.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "board/qz_demo_handle_family.h"

namespace blk = qz_demo_blocks;

// Read through its address in tables() and directly by the open and status commands, so a new
// level applies from the next command on.
QZ_U8 _u8SmcDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
// The console's handles, one set per slot index. The card test doesn't read them: it uses g_card,
// which is indexed by card number, and the console's open command writes to both.
QZ_HANDLE _hSMCOpen[QZ_DEMO_SMC_SLOTS];
QZ_HANDLE _hSMCGet[QZ_DEMO_SMC_SLOTS];
QZ_HANDLE _hSMCDup[QZ_DEMO_SMC_SLOTS];
QZ_U32 _u32SMCGetCnt[QZ_DEMO_SMC_SLOTS];
QZ_U32 _u32SMCDupCnt[QZ_DEMO_SMC_SLOTS];

namespace {
const char kTag[] = "QZ_DEMO_SMC";
const char kFile[] = "qz_demo_smc.cpp";

// Test rows: command, expected reply and read-back command, each a length byte then bytes.
const QZ_U8 kCmd[5][20] = {
    {6, 0xD2, 0x42, 0x00, 0x00, 0x01, 0x1D},
    {7, 0x01, 0x02, 0x21, 0x00, 0x00, 0x00, 0x1D},
    {9, 0x80, 0x46, 0x00, 0x00, 0x04, 0x07, 0x00, 0x00, 0x08},
    {5, 0x84, 0xAA, 0x00, 0x00, 0x10},
    {17, 0xCA, 0x24, 0x03, 0x00, 0x0C, 0, 0, 0, 0, 0, 0, 'Q', 'Z', 'D', 'E', 'M', 'O'},
};
// Row n answers row n of kCmd. The first byte is the count of bytes compared, so a reply only has
// to begin with them: row 0 checks the single byte 0x90, row 4 checks 0x90 0x00.
const QZ_U8 kExpected[5][10] = {
    {1, 0x90}, {8, 0x01, 0x02, 0x00, 0x00, 0x21, 0x00, 0x00, 0x10}, {2, 0x61, 0x08}, {1, 0xAA}, {2, 0x90, 0x00},
};
const char* const _aszSmcTestPattern[5] = {"Irdeto T=0 Card", "Irdeto T=14 Card", "TF T=0 Card", "DVN T=0 Card",
                                           "Viaccess T=0 Card"};
const char* const _aszSmcTestMode[2] = {"One Shot Mode", "Repeat Mode"};
// Tried from top to bottom by the card test, 1 with 372 first, then 2 with 620, then 0 with 372.
// The first pair is also what QZ_DEMO_SMC_Start opens the card with.
const struct {
    QZ_U32 clock;
    QZ_U16 value;
} kClockTries[3] = {{1, 372}, {2, 620}, {0, 372}};

std::mutex g_mu;  // the state below
// QZ_INVALID_HANDLE marks a card that is not open. The list names two entries, so with more slots
// the rest would start as zero and would need an entry of their own.
QZ_HANDLE g_card[QZ_DEMO_SMC_SLOTS] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
// The whole pattern byte of the last start of each card. The card test reads bit 0x40 of it to
// choose the reset mode.
QZ_U8 g_option[QZ_DEMO_SMC_SLOTS];
QZ_U8 g_inverse;
// One value for all cards: a start of either card changes the exchange that the next card-in event
// runs on both.
QZ_U8 g_selector;
QZ_U8 g_test_mode;
// Set by QZ_DEMO_SMC_Start after its init and cleared by a stop with deinit, so repeated starts
// initialise the library once. The console's own init and deinit commands leave it alone.
QZ_U8 g_inited;
// Each row is a length of 5 and then the five command bytes. The last of them, at index 5, is a
// placeholder that the card test overwrites with the second byte of the card's reply.
QZ_U8 g_readback[5][20] = {
    {5, 0xD2, 0xFE, 0x03, 0x00, 0x00}, {5, 0xD2, 0xFE, 0x03, 0x00, 0x00}, {5, 0xD2, 0xFE, 0x03, 0x00, 0x00},
    {5, 0xD2, 0xFE, 0x03, 0x00, 0x00}, {5, 0xD2, 0xFE, 0x03, 0x00, 0x00},
};
// Atomic, so that the count can be read from the console while a test ends on the library's
// thread, without taking g_mu.
std::atomic<QZ_U32> g_tests_run{0};

// Console state.
QZ_SMC_Atr_t _stAtr;
// Shared by the send and receive commands. Each sets only u32Value, so whatever else is in the
// record carries over from one command to the next.
QZ_SMC_Data_t _stDataParams;
QZ_SMC_Transfer_t _stTransferParams;
QZ_SMC_Status_t _stStatus;

// Covers only the console's slots, counters and level. g_card is not in it, so a reset of these
// tables does not touch the card test.
const qz_demo_family::Tables& tables() {
    static const qz_demo_family::Tables t{kTag,     &_u8SmcDemoDbgLevel, QZ_DEMO_SMC_SLOTS, _hSMCOpen,    _hSMCGet,
                                          _hSMCDup, nullptr,             _u32SMCGetCnt,     _u32SMCDupCnt};
    return t;
}

void trace_line(const char* fn, int line) { std::printf("%s,%s,%d\n", kFile, fn, line); }

QZ_SMC_InitParams_t init_record(QZ_U32 mode) {
    QZ_SMC_InitParams_t r{};
    r.u16SizeofStructure = sizeof r;
    r.eVccMode = mode;
    return r;
}

// A nibble as an inverse-convention card means it: complemented, bits in reverse order.
unsigned inverse_digit(unsigned n) {
    // Masking after the complement keeps the result to four bits. For 0x3 the complement is 0xC,
    // binary 1100, which reversed is 0011, so 3; for 0xF it is 0.
    n = ~n & 0xF;
    return ((n & 1) << 3) | ((n & 2) << 1) | ((n & 4) >> 1) | ((n & 8) >> 3);
}

bool starts_with(const QZ_U8* p, unsigned n, const char* text) {
    // The length is compared first, so memcmp stays within the n bytes given; they carry no
    // terminating NUL that could stop it.
    size_t t = std::strlen(text);
    return n >= t && std::memcmp(p, text, t) == 0;
}

// Steps 7 and 8 of the test: standard, PPS and the guard and waiting times.
void negotiate(QZ_HANDLE h, const QZ_SMC_Atr_t& atr, const QZ_DEMO_SMC_AtrInfo_t& info) {
    // Verdicts are printed under the callback's name, as this is a part of its test. A refused
    // setting is reported but does not stop the steps after it, nor does it fail the test by
    // itself.
    const char* fn = "QZ_DEMO_SMC_Callback";
    // Standard 0 is the starting point for every card; the historical bytes below can then move it
    // to standard 4.
    if (QZ_SMC_SetStandard(h, E_QZ_SMC_STANDARD_0) != QZ_OK) blk::verdict(false, kTag, __LINE__, fn);
    // Points into the raw ATR, so the offset and length must come from a parse of the same bytes.
    // The caller comes here only when that parse was not truncated.
    const QZ_U8* hist = atr.au8Atr + info.u8HistOffset;
    // PPS is sent when the ATR sets bSpecific, or when the historical bytes begin with DVN or
    // NASP. Other cards keep the parameters they have after the reset.
    bool pps = info.bSpecific != 0;
    if (starts_with(hist, info.u8HistLen, "DVN")) {
        if (QZ_SMC_SetStandard(h, E_QZ_SMC_STANDARD_4) != QZ_OK) blk::verdict(false, kTag, __LINE__, fn);
        pps = true;
    } else if (starts_with(hist, info.u8HistLen, "NASP")) {
        if (QZ_SMC_SetStandard(h, E_QZ_SMC_STANDARD_0) != QZ_OK) blk::verdict(false, kTag, __LINE__, fn);
        pps = true;
    }
    if (pps) {
        QZ_SMC_Pps_t p{info.u8T, info.u8DI, info.u8FI, {0, 0}};
        if (QZ_SMC_SetPps(h, &p) != QZ_OK)
            blk::verdict(false, kTag, __LINE__, fn);
        else
            std::printf("Call QZ_SMC_SetPps() successfully\n");
    }
    // Timings are worked out from the parsed ATR and set after the PPS, not before it.
    QZ_DEMO_SMC_Timing_t t = QZ_DEMO_SMC_TimingOf(&info);
    // Block guard and block waiting times belong to the block protocol T=1, so other protocols
    // skip them. The extra guard time and the waiting time below are set for either kind.
    if (info.u8T == 1) {
        std::printf("BGT = %d etu\n", 22);
        std::printf("BWT = %d etu\n", static_cast<int>(t.u32Bwt));
        if (QZ_SMC_SetBgt(h, 22) != QZ_OK) blk::verdict(false, kTag, __LINE__, fn);
        if (QZ_SMC_SetBwt(h, t.u32Bwt) != QZ_OK) blk::verdict(false, kTag, __LINE__, fn);
    }
    std::printf("EGT = %d etu\n", t.u8Egt);
    std::printf("CWT = %d etu\n", t.u16Wt);
    if (QZ_SMC_SetEgt(h, t.u8Egt) != QZ_OK) blk::verdict(false, kTag, __LINE__, fn);
    if (QZ_SMC_SetWt(h, t.u16Wt) != QZ_OK) blk::verdict(false, kTag, __LINE__, fn);
}
}  // namespace

QZ_HANDLE QZ_DEMO_SMC_CardHandle(QZ_U8 u8Card) {
    // The answer is a snapshot: once the lock is released, a stop can empty the slot, so a caller
    // that must know whether the card is still open has to ask again.
    std::lock_guard<std::mutex> l(g_mu);
    return u8Card < QZ_DEMO_SMC_SLOTS ? g_card[u8Card] : QZ_INVALID_HANDLE;
}

void QZ_DEMO_SMC_ReadBackRow(QZ_U8 u8Row, QZ_U8 au8Out[5]) {
    std::lock_guard<std::mutex> l(g_mu);
    // The row wraps, so 7 reads row 2, and the copy starts at index 1 to leave out the length
    // byte. The caller's buffer must hold five bytes.
    std::memcpy(au8Out, &g_readback[u8Row % 5][1], 5);
}

// Counts finished card-in tests, failed ones included; card-out and unknown events don't count.
QZ_U32 QZ_DEMO_SMC_TestsRun(void) { return g_tests_run.load(); }

void _QZ_DEMO_SMC_DumpData(const char* pszTitle, QZ_U32 u32Count, const QZ_U8* pu8Data) {
    std::printf("\033[1;7;33m%s:\n", pszTitle);
    // A line ends after each 16 bytes: 20 bytes print as 16 and 4. A count of 0 prints just the
    // title and an empty line, without reading pu8Data.
    for (QZ_U32 i = 0; i < u32Count; ++i) {
        std::printf("\033[0;1;33m%02X ", pu8Data[i]);
        if ((i + 1) % 16 == 0) std::printf(" \n");
    }
    std::printf(" \n\033[m");
}

// ---------------------------------------------------------------- the card test

QZ_U32 QZ_DEMO_SMC_Callback(QZ_HANDLE hSmc, QZ_U32 u32Event) {
    const char* fn = "QZ_DEMO_SMC_Callback";
    struct Done {
        // The destructor does the counting, so each return below the point where the object is
        // created counts the test, with no counter line at every exit.
        ~Done() { g_tests_run.fetch_add(1); }
    };
    // The event brings only a handle, so the card number that selects the slot has to be fetched
    // from the status.
    QZ_SMC_Status_t st{};
    if (QZ_SMC_GetStatus(hSmc, &st) != QZ_OK) {
        blk::verdict(false, kTag, __LINE__, fn);
        return 0;
    }
    QZ_U8 card = static_cast<QZ_U8>(st.u32CardNum & 0xFF);
    if (card >= QZ_DEMO_SMC_SLOTS) {
        blk::verdict(false, kTag, __LINE__, fn);
        return 0;
    }
    // The slot keeps its handle when the card is pulled, so a card put in later is tested without
    // a new start. The 0 returned here is the same value as for a failed test.
    if (u32Event == QZ_SMC_EVENT_CARD_OUT) {
        std::printf("SMC[%d]: Card Out\n", card);
        return 0;
    }
    if (u32Event != QZ_SMC_EVENT_CARD_IN) {
        std::printf("SMC[%d]: Unknown Event\n", card);
        return 0;
    }
    // Created only after the event checks, so that from here on the test is counted however it
    // ends.
    Done done;
    QZ_HANDLE h;
    QZ_U8 option, selector;
    {
        // This lock also makes the first event wait: QZ_DEMO_SMC_Start holds it across its open,
        // so the handle is in the table before it is read here. The values are copied out and the
        // library calls below run unlocked.
        std::lock_guard<std::mutex> l(g_mu);
        h = g_card[card];
        option = g_option[card];
        selector = g_selector;
    }
    // Happens when a stop has already taken the handle out of the table.
    if (h == QZ_INVALID_HANDLE) {
        blk::verdict(false, kTag, __LINE__, fn);
        return 0;
    }
    // Step 4: up to three clock settings until a reset succeeds.
    for (int i = 0; i < 3; ++i) {
        // A refused clock moves on to the next pair, and so does a refused reset. When all three
        // pairs fail, the loop just ends and the ATR read below decides whether the test fails.
        QZ_SMC_ClockParams_t clk{kClockTries[i].clock, kClockTries[i].value, 0};
        if (QZ_SMC_SetClock(h, &clk) != QZ_OK) {
            std::printf("[%s][%d]ERROR: QZ_SMC_SetClock Fail[%d]\n", fn, __LINE__, i);
            continue;
        }
        // Bit 0x40 of the stored pattern byte picks mode 1, otherwise mode 0: pattern 0x42 gives 1
        // and 0x02 gives 0.
        QZ_SMC_ResetParams_t rst{static_cast<QZ_U8>((option & 0x40) ? 1 : 0), {0, 0, 0}, 500};
        if (QZ_SMC_Reset(h, &rst) == QZ_OK) {
            // A stop empties the slot before it closes the handle and then waits for this
            // callback. Looking again here ends the test early instead of making the stop wait for
            // the whole exchange.
            if (QZ_DEMO_SMC_CardHandle(card) == QZ_INVALID_HANDLE) {
                blk::verdict(false, kTag, __LINE__, fn);
                return 0;
            }
            break;
        }
    }
    // Step 5: the ATR.
    QZ_SMC_Atr_t atr{};
    if (QZ_SMC_GetAtr(h, &atr) != QZ_OK) {
        blk::verdict(false, kTag, __LINE__, fn);
        return 0;
    }
    // The reported length is capped to the array size, and the dump, the inverse print and the
    // parse all rely on the capped value.
    QZ_U8 len = atr.u8AtrLen > QZ_SMC_ATR_MAX ? QZ_SMC_ATR_MAX : atr.u8AtrLen;
    _QZ_DEMO_SMC_DumpData("ATR", len, atr.au8Atr);
    // 0x3F as first byte is how an inverse-convention card announces itself. The length is tested
    // first, so an empty ATR counts as direct.
    bool inverse = len > 0 && atr.au8Atr[0] == 0x3F;
    {
        std::lock_guard<std::mutex> l(g_mu);
        g_inverse = inverse ? 1 : 0;
    }
    if (inverse) {
        std::printf("\033[1;7;35m%s:\n", "ATR Inverce Data");
        for (QZ_U8 i = 0; i < len; ++i) {
            // Reversing a whole byte also swaps its halves, so the low nibble is printed first.
            // 0x3F gives 0 from its F and then 3 from its 3, shown as 03.
            std::printf("\033[1;35m%X%X \033[0m", inverse_digit(atr.au8Atr[i] & 0xF), inverse_digit(atr.au8Atr[i] >> 4));
            if ((i + 1) % 16 == 0) std::printf(" \n");
        }
        std::printf(" \n\033[m");
    }
    // Steps 6 to 8: parse, then (unless the ATR stopped short) standard, PPS and timings.
    QZ_DEMO_SMC_AtrInfo_t info;
    // The parser gets the bytes as received, not the inverse digits printed above, which are for
    // display only.
    QZ_DEMO_SMC_ParseAtrBytes(atr.au8Atr, len, &info);
    for (const std::string& s : info.lines) std::fputs(s.c_str(), stdout);
    if (!info.bTruncated) negotiate(h, atr, info);

    // Step 9: the test exchange.
    if (selector > 3) {
        blk::verdict(false, kTag, __LINE__, fn);
        return 0;
    }
    // Turns the selector into a row of kCmd and kExpected: 0, 1, 2 and 3 give rows 0, 2, 3 and 4.
    // The check above keeps the subscript in range, so a new entry here needs a new limit there.
    // The pattern given to the start plays no part in this choice.
    static const QZ_U8 kRowOf[4] = {0, 2, 3, 4};
    QZ_U8 row = kRowOf[selector];
    // Zeroed, and one byte larger than the 255 asked for in the transfer.
    QZ_U8 rx[256] = {};
    // The first byte of the row is the command length and the command starts right after it, so
    // the length byte itself is never sent.
    QZ_SMC_Transfer_t xfer{kCmd[row][0], &kCmd[row][1], 255, rx};
    if (QZ_SMC_Transfer(h, &xfer) != QZ_OK) {
        blk::verdict(false, kTag, __LINE__, fn);
        return 0;
    }
    // Only the low 16 bits are used as the length, so 0x10002 counts as 2; the cap then keeps the
    // dump inside rx.
    QZ_U32 got = xfer.u32RecvLen & 0xFFFF;
    if (got > 255) got = 255;
    _QZ_DEMO_SMC_DumpData("RX data", got, rx);
    QZ_U8 n = kExpected[row][0];
    if (got < n || std::memcmp(rx, &kExpected[row][1], n) != 0) {  // a short reply fails too
        blk::verdict(false, kTag, __LINE__, fn);
        _QZ_DEMO_SMC_DumpData("Expected RX data", n, &kExpected[row][1]);
        return 0;
    }
    // Step 10: the read-back of the card's pending response.
    QZ_SMC_Status_t st2{};
    // Only a reply starting with 0x90 leads here. Having passed the comparison, rows 2 and 3 start
    // with 0x61 and 0xAA, so they never read back. At least two bytes are needed because rx[1]
    // goes into the next command.
    if (QZ_SMC_GetStatus(h, &st2) == QZ_OK && st2.bCardIn == 1 && st2.u32Error == 0 && rx[0] == 0x90 && got >= 2) {
        QZ_U8 cmd[20];
        {
            std::lock_guard<std::mutex> l(g_mu);
            // The second reply byte becomes the last command byte: a reply of 0x90 0x08 sends D2
            // FE 03 00 08. The row is copied to a local array under the lock, so that the transfer
            // runs without it.
            g_readback[row][5] = rx[1];
            std::memcpy(cmd, g_readback[row], sizeof cmd);
        }
        QZ_U8 back[256] = {};
        QZ_SMC_Transfer_t rb{cmd[0], &cmd[1], 255, back};
        // The read-back only adds a dump: if it fails, the test still passes on the exchange
        // above.
        if (QZ_SMC_Transfer(h, &rb) == QZ_OK) {
            QZ_U32 m = rb.u32RecvLen & 0xFFFF;
            _QZ_DEMO_SMC_DumpData("Read-back data", m > 255 ? 255 : m, back);
        }
    }
    blk::verdict(true, kTag, __LINE__, fn);
    return 1;
}

// Handed to the library by the console's open and register commands, so a card opened there goes
// through the same test as one opened by the start flow.
QZ_U32 QzSmcCallbackFunc(QZ_HANDLE hSmc, QZ_U32 u32Event) { return QZ_DEMO_SMC_Callback(hSmc, u32Event); }

// ---------------------------------------------------------------- flows

QZ_U32 QZ_DEMO_SMC_Start(QZ_U8 u8Card, QZ_U8 u8Pattern, QZ_U8 u8TestMode, QZ_U8 u8Selector) {
    const char* fn = "QZ_DEMO_SMC_Start";
    trace_line(fn, __LINE__);
    {
        std::lock_guard<std::mutex> l(g_mu);
        g_selector = u8Selector;
    }
    QZ_SMC_InitParams_t init = init_record(E_QZ_SMC_VCC_AUTO);
    QZ_SMC_Caps_t caps{sizeof(QZ_SMC_Caps_t), 0};
    std::printf("Start test SMC[%d]\n", u8Card);
    if (u8Card >= QZ_DEMO_SMC_SLOTS) {
        blk::verdict(false, kTag, __LINE__, fn);
        return 0;
    }
    QZ_HANDLE old;
    bool inited;
    {
        std::lock_guard<std::mutex> l(g_mu);
        // Pattern and mode are stored before the open, as a card-in event can arrive as soon as
        // the card is open and reads the pattern.
        g_option[u8Card] = u8Pattern;
        g_test_mode = u8TestMode;
        // Both values are copied so that the init and the close below can run with the lock
        // released.
        inited = g_inited != 0;
        old = g_card[u8Card];
    }
    if (!inited) {
        if (QZ_SMC_Init(&init) != QZ_OK) {
            blk::verdict(false, kTag, __LINE__, fn);
            return 0;
        }
        (void)QZ_SMC_GetCaps(&caps);
        std::lock_guard<std::mutex> l(g_mu);
        g_inited = 1;
    }
    if (old != QZ_INVALID_HANDLE) {
        (void)QZ_SMC_Close(old);  // waits for a running test of that slot: not under the lock
        std::lock_guard<std::mutex> l(g_mu);
        // Cleared only if the slot still holds the handle just closed, since another command may
        // have stored a new one while the close was waiting.
        if (g_card[u8Card] == old) g_card[u8Card] = QZ_INVALID_HANDLE;
    }
    // The low nibble is the pattern, 0 to 4, and the upper bits carry options: 0x42 is pattern 2
    // and passes, 0x05 is refused. A refusal comes after the old handle was closed, so the slot is
    // then empty.
    if ((u8Pattern & 0x0F) > 4) {
        blk::verdict(false, kTag, __LINE__, fn);
        return 0;
    }
    (void)_aszSmcTestPattern;
    (void)_aszSmcTestMode;
    QZ_SMC_OpenParams_t open{};
    open.u16SizeofStructure = sizeof open;
    open.u32CardNum = u8Card;
    open.eClock = 1;
    open.u16ClockValue = 372;
    open.pfnCallback = QZ_DEMO_SMC_Callback;
    open.eCardDetectType = 0;
    QZ_RESULT r;
    {
        // Held across the Open so that the first card-in event finds the handle in the table.
        std::lock_guard<std::mutex> l(g_mu);
        // g_mu is not recursive, so this relies on the library calling back on its own thread: a
        // callback made on this thread inside the open would block on the lock.
        r = QZ_SMC_Open(&open, &g_card[u8Card]);
        // Puts the empty mark back, whatever the failed open left in the slot.
        if (r != QZ_OK) g_card[u8Card] = QZ_INVALID_HANDLE;
    }
    blk::verdict(r == QZ_OK, kTag, __LINE__, fn);
    return r == QZ_OK ? 1 : 0;
}

QZ_U32 QZ_DEMO_SMC_Stop(QZ_U8 u8Card, QZ_U8 u8DeInit) {
    const char* fn = "QZ_DEMO_SMC_Stop";
    trace_line(fn, __LINE__);
    std::printf("Stop test SMC[%d]\n", u8Card);
    if (u8Card >= QZ_DEMO_SMC_SLOTS) {
        blk::verdict(false, kTag, __LINE__, fn);
        return 0;
    }
    QZ_HANDLE h;
    {
        // The handle leaves the table before the close. A running test then sees the empty slot
        // after its reset and gives up, and the close itself waits with the lock released, which
        // that test needs to go on.
        std::lock_guard<std::mutex> l(g_mu);
        h = g_card[u8Card];
        g_card[u8Card] = QZ_INVALID_HANDLE;
    }
    (void)QZ_SMC_Close(h);
    // Only the value 1 shuts the library down. Clearing g_inited afterwards makes the next start
    // initialise it again.
    if (u8DeInit == 1) {
        (void)QZ_SMC_DeInit();
        std::lock_guard<std::mutex> l(g_mu);
        g_inited = 0;
    }
    blk::verdict(true, kTag, __LINE__, fn);
    return 1;
}

// Modes 0 and 1 reset, 2 deactivates, 3 activates; the command passes only when the call did.
QZ_U32 QZ_DEMO_SMC_Reset(QZ_U8 u8Card, QZ_U8 u8Mode) {
    const char* fn = "QZ_DEMO_SMC_Reset";
    std::printf("Reset SMC[%d]\n", u8Card);
    if (u8Card >= QZ_DEMO_SMC_SLOTS) {
        std::printf("\033[1;31mInvalid Smc ID\n\033[0m");
        blk::verdict(false, kTag, __LINE__, fn);
        return 0;
    }
    // The handle is copied out, so the lock is not held while the card is reset or switched.
    QZ_HANDLE h = QZ_DEMO_SMC_CardHandle(u8Card);
    QZ_RESULT r;
    if (u8Mode <= 1) {
        // The mode goes unchanged into the reset record: 0 is the warm and 1 the cold reset of the
        // help text.
        QZ_SMC_ResetParams_t rst{u8Mode, {0, 0, 0}, 500};
        r = QZ_SMC_Reset(h, &rst);
    } else if (u8Mode == 2) {
        r = QZ_SMC_Deactivate(h);
    } else if (u8Mode == 3) {
        r = QZ_SMC_Activate(h);
    } else {
        blk::verdict(false, kTag, __LINE__, fn);
        return 0;
    }
    blk::verdict(r == QZ_OK, kTag, __LINE__, fn);
    return r == QZ_OK ? 1 : 0;
}

QZ_U32 QZ_DEMO_SMC_SetDebug(QZ_U32 u32Level) {
    trace_line("QZ_DEMO_SMC_SetDebug", __LINE__);
    static const char* const kNames[5] = {"DBG: none", "DBG: error", "DBG: warning", "DBG: information", "DBG: all"};
    if (u32Level > 4) {
        std::printf("unsupport debug mode\n");
        return 0;
    }
    // The range check above keeps this subscript inside the five names.
    std::printf("%s\n", kNames[u32Level]);
    (void)QZ_SMC_SetDebug(QZ_DBG_CMD_SET_LEVEL, u32Level);
    return 1;
}

QZ_U32 QZ_DEMO_SMC_DumpInfo(QZ_BOOL bAll) {
    trace_line("QZ_DEMO_SMC_DumpInfo", __LINE__);
    (void)QZ_SMC_SetDebug(QZ_DBG_CMD_SET_LEVEL, bAll);
    return 1;
}

QZ_U32 QZ_DEMO_SMC_Help(void) {
    // Fixed text with no link to the code: a new mode or argument of the start, stop or reset flow
    // has to be added here by hand.
    static const char* const kHelp[] = {
        "---------------------------------- Smartcard Help ------------------------------------",
        "1. Set debug level:",
        "\tUsage: QZ_SMC_DBG [debug level]",
        "",
        "2. Dump smartcard interface resource information:",
        "\tUsage: QZ_SMC_Dump",
        "",
        "3. Start SMC test: Start the task to test the smart card",
        "\tUsage: QZ_SMC_Start [sc_id] [pattern] [test mode]",
        "",
        "4. Stop SMC test: Stop the smart card test task",
        "\tUsage: QZ_SMC_Stop [sc_id]",
        "",
        "5. Stop SMC test: Reset smart card",
        "\tUsage: QZ_SMC_Reset [sc_id] [mode]",
        "",
        "\tExample:",
        "\t\tQZ_SMC_DBG 1: print error message",
        "\t\tQZ_SMC_DBG 2: print error and warning message",
        "\t\tQZ_SMC_DBG 3: print error, warning and infomation message",
        "",
        "\t\tQZ_SMC_Start 0 0 0: Test Irdeto T=0 card with one shot mode",
        "\t\tQZ_SMC_Start 0 0 1: Test Irdeto T=0 card with repeat mode",
        "\t\tQZ_SMC_Start 0 1 0: Test Irdeto T=14 card with one shot mode",
        "\t\tQZ_SMC_Start 0 1 1: Test Irdeto T=14 card with repeat mode",
        "\t\tQZ_SMC_Start 0 2 0: Test TF card with one shot mode",
        "\t\tQZ_SMC_Start 0 2 1: Test TF card with repeat mode",
        "",
        "\t\tQZ_SMC_Stop 0: Stop test",
        "\t\tQZ_SMC_Stop 0 1: Stop test and DeInit smartcard interface",
        "",
        "\t\tQZ_SMC_Reset 0 0: Warm reset",
        "\t\tQZ_SMC_Reset 0 1: Cold reset",
        "\t\tQZ_SMC_Reset 0 2: Deactivate",
        "\t\tQZ_SMC_Reset 0 3: Activate",
        "",
        "------------------------------- End of Smartcard Help --------------------------------",
    };
    for (const char* l : kHelp) std::printf("%s\n", l);
    return 1;
}

QZ_U32 QZ_DEMO_SMC_InstallEnv(QZ_U8 u8Card, QZ_U8 u8Pattern, QZ_U8 u8TestMode, QZ_HANDLE* phSmc, QZ_U8 u8Selector) {
    const char* fn = "QZ_DEMO_SMC_InstallEnv";
    // The results here are 0 for pass and 3 for failure, the reverse sense of the start flow,
    // whose 1 means pass.
    if (QZ_DEMO_SMC_Start(u8Card, u8Pattern, u8TestMode, u8Selector) == 1) {
        // The start flow returns only a flag, so the handle is read from the table. phSmc may be
        // null when the caller doesn't want it; after a failure it receives QZ_INVALID_HANDLE.
        if (phSmc) *phSmc = QZ_DEMO_SMC_CardHandle(u8Card);
        blk::verdict(true, kTag, __LINE__, fn);
        return 0;
    }
    if (phSmc) *phSmc = QZ_INVALID_HANDLE;
    blk::verdict(false, kTag, __LINE__, fn);
    return 3;
}

QZ_U32 QZ_DEMO_SMC_UninstallEnv(QZ_HANDLE hSmc) {
    const char* fn = "QZ_DEMO_SMC_UninstallEnv";
    QZ_U8 card;
    // The card is found by comparing the handle with the slots. The invalid handle is ruled out
    // first, because an empty slot holds that same value and would match it.
    if (hSmc != QZ_INVALID_HANDLE && hSmc == QZ_DEMO_SMC_CardHandle(0))
        card = 0;
    else if (hSmc != QZ_INVALID_HANDLE && hSmc == QZ_DEMO_SMC_CardHandle(1))
        card = 1;
    else
        return 3;
    // The second argument 1 also shuts down the library, so the next install starts with an init.
    bool ok = QZ_DEMO_SMC_Stop(card, 1) == 1;
    blk::verdict(ok, kTag, __LINE__, fn);
    return ok ? 0 : 3;
}

QZ_U32 QZ_ModuleTest_SMC_InstallEnv(QZ_U8 u8Card, QZ_U8 u8Pattern, QZ_BOOL u8TestMode, QZ_U8 u8Selector) {
    // Same start as QZ_DEMO_SMC_InstallEnv, but with 1 for pass and 0 for failure, and no handle
    // returned.
    return QZ_DEMO_SMC_Start(u8Card, u8Pattern, u8TestMode, u8Selector) == 1 ? 1 : 0;
}

QZ_U32 QZ_ModuleTest_SMC_UninstallEnv(QZ_U8 u8Card) { return QZ_DEMO_SMC_Stop(u8Card, 1) == 1 ? 1 : 0; }

// The stand-alone menu; it ends at the end of its input.
int DEMO_SMC_main(void) {
    std::printf("enter command\n1:  ==>>Start\n2:  ==>>Reset\n3:  ==>>Stop\n");
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        int n = 0;
        // A line that doesn't begin with a number becomes 0, which the switch ignores, so the menu
        // just waits for the next line.
        if (std::sscanf(line, "%d", &n) != 1) n = 0;
        switch (n) {
            case 1: QZ_DEMO_SMC_Start(0, 0, 0, 0); break;
            case 2: QZ_DEMO_SMC_Reset(0, 1); break;
            // Stops without deinit, so choosing 1 again opens the card without another init.
            case 3: QZ_DEMO_SMC_Stop(0, 0); break;
            default: break;
        }
    }
    return 0;
}

void QZ_DEMO_SCRIPT_SMC_VariableInit(void) {
    // Resets the console's side only: the card table, options and selector of the card test stay
    // as they are.
    tables().reset();
    _stAtr = QZ_SMC_Atr_t{};
}

// ---------------------------------------------------------------- console commands

namespace {
// The slot check, the handle choice and one call judged by 0 or 5.
template <class F>
QZ_U32 on_handle(const char* fn, int line, QZ_U32 index, QZ_DEMO_SCRIPT_HandleType_e type, const char* call, F&& f) {
    // The name and line come from the calling command, so the reports point to it and not to this
    // helper. The function passed in runs at most once and before the return, so it may capture
    // the caller's local records by reference.
    if (!tables().slot_ok(index, fn, line)) return 0;
    QZ_HANDLE hSmc = tables().chosen(index, type, fn, line);
    return tables().judge(fn, line, call, f(hSmc));
}
}  // namespace

QZ_U32 QZ_DEMO_SCRIPT_SMC_Init(QZ_SMC_VccMode_e eVccMode) {
    QZ_SMC_InitParams_t stInitParams = init_record(eVccMode);
    return tables().judge(__FUNCTION__, __LINE__, "QZ_SMC_Init(&stInitParams)", QZ_SMC_Init(&stInitParams));
}

QZ_U32 QZ_DEMO_SCRIPT_SMC_DeInit(void) {
    return tables().judge(__FUNCTION__, __LINE__, "QZ_SMC_DeInit()", QZ_SMC_DeInit());
}

QZ_U32 QZ_DEMO_SCRIPT_SMC_Open(QZ_U32 u32Index, QZ_U32 u32SmcId, QZ_SMC_Clock_e eClock, QZ_U16 u16ClockValue,
                               QZ_SMC_CardDetectType_e eDetect) {
    if (!tables().slot_ok(u32Index, __FUNCTION__, __LINE__)) return 0;
    // Two separate checks, as the two numbers subscript different arrays: the index selects the
    // console slot, the card number the entry of g_card.
    if (u32SmcId >= QZ_DEMO_SMC_SLOTS) {
        char text[48];
        std::snprintf(text, sizeof text, "pu32SmcId:%u\n", u32SmcId);
        blk::err_text(_u8SmcDemoDbgLevel, __FUNCTION__, __LINE__, text);
        return 0;
    }
    QZ_SMC_OpenParams_t stOpenParam{};
    stOpenParam.u16SizeofStructure = sizeof stOpenParam;
    stOpenParam.u32CardNum = u32SmcId;
    stOpenParam.eClock = eClock;
    stOpenParam.u16ClockValue = u16ClockValue;
    stOpenParam.pfnCallback = QzSmcCallbackFunc;
    stOpenParam.eCardDetectType = eDetect;
    QZ_RESULT r;
    {
        std::lock_guard<std::mutex> l(g_mu);  // the card test finds the handle in its table
        r = QZ_SMC_Open(&stOpenParam, &_hSMCOpen[u32Index]);
        // Index 0 with card 1 fills _hSMCOpen[0] and g_card[1]. Not-supported is treated like
        // success here; any other error leaves the card table unchanged.
        if (r == QZ_OK || r == QZ_ERR_NOT_SUPPORT) g_card[u32SmcId] = _hSMCOpen[u32Index];
    }
    return tables().judge(__FUNCTION__, __LINE__, "QZ_SMC_Open(&stOpenParam, &_hSMCOpen[u32Index])", r);
}

QZ_U32 QZ_DEMO_SCRIPT_SMC_Close(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    if (!tables().slot_ok(u32Index, __FUNCTION__, __LINE__)) return 0;
    // Called without g_mu, as the close waits for a running callback and that callback takes the
    // lock.
    return tables().close(__FUNCTION__, __LINE__, u32Index, eHandleType, {false, qz_demo_family::InvalidClose::Error},
                          [](QZ_HANDLE h) { return QZ_SMC_Close(h); });
}

QZ_U32 QZ_DEMO_SCRIPT_SMC_GetHandle(QZ_U32 u32Index) {
    if (!tables().slot_ok(u32Index, __FUNCTION__, __LINE__)) return 0;
    return tables().take(
        __FUNCTION__, __LINE__, &_hSMCGet[u32Index], &_u32SMCGetCnt[u32Index],
        [u32Index](QZ_HANDLE* slot) { return QZ_SMC_GetHandle(u32Index, slot); },
        "QZ_SMC_GetHandle(u32Index, &_hSMCGet[u32Index])", true);
}

QZ_U32 QZ_DEMO_SCRIPT_SMC_DupHandle(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_BOOL bStrongRef) {
    if (!tables().slot_ok(u32Index, __FUNCTION__, __LINE__)) return 0;
    // The source handle is chosen first and captured by value, so it is fixed before the
    // duplicate's slot is written.
    QZ_HANDLE hSmc = tables().chosen(u32Index, eHandleType, __FUNCTION__, __LINE__);
    return tables().take(
        __FUNCTION__, __LINE__, &_hSMCDup[u32Index], &_u32SMCDupCnt[u32Index],
        [hSmc, bStrongRef](QZ_HANDLE* slot) { return QZ_SMC_DupHandle(hSmc, bStrongRef, slot); },
        "QZ_SMC_DupHandle(hSmc, bStrongRef, &_hSMCDup[u32Index])", true);
}

QZ_U32 QZ_DEMO_SCRIPT_SMC_SetDbgLevel(QZ_DBG_LEVEL_e eDbgLevel) {
    return tables().judge(__FUNCTION__, __LINE__, "QZ_SMC_SetDebug(QZ_DBG_CMD_SET_LEVEL,eDbgLevel)",
                          QZ_SMC_SetDebug(QZ_DBG_CMD_SET_LEVEL, eDbgLevel));
}

QZ_U32 QZ_DEMO_SCRIPT_SMC_DumpInfo(QZ_BOOL bAll) {
    return tables().judge(__FUNCTION__, __LINE__, "QZ_SMC_SetDebug(QZ_DBG_CMD_SET_LEVEL , (QZ_U32)bAll)",
                          QZ_SMC_SetDebug(QZ_DBG_CMD_SET_LEVEL, bAll));
}

QZ_U32 QZ_DEMO_SCRIPT_SMC_SetClock(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U16 u16ClockValue,
                                   QZ_SMC_Clock_e eClock) {
    // The record takes the clock before the value, the reverse of this command's argument order.
    QZ_SMC_ClockParams_t stClkParams{static_cast<QZ_U32>(eClock), u16ClockValue, 0};
    return on_handle(__FUNCTION__, __LINE__, u32Index, eHandleType, "QZ_SMC_SetClock(hSmc, &stClkParams)",
                     [&](QZ_HANDLE h) { return QZ_SMC_SetClock(h, &stClkParams); });
}

QZ_U32 QZ_DEMO_SCRIPT_SMC_Reset(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_BOOL u8Mode,
                                QZ_U32 u32Value) {
    QZ_SMC_ResetParams_t stResetParams{u8Mode, {0, 0, 0}, u32Value};
    return on_handle(__FUNCTION__, __LINE__, u32Index, eHandleType, "QZ_SMC_Reset(hSmc, &stResetParams)",
                     [&](QZ_HANDLE h) { return QZ_SMC_Reset(h, &stResetParams); });
}

QZ_U32 QZ_DEMO_SCRIPT_SMC_Activate(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    return on_handle(__FUNCTION__, __LINE__, u32Index, eHandleType, "QZ_SMC_Activate(hSmc)",
                     [](QZ_HANDLE h) { return QZ_SMC_Activate(h); });
}

QZ_U32 QZ_DEMO_SCRIPT_SMC_Deactivate(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    return on_handle(__FUNCTION__, __LINE__, u32Index, eHandleType, "QZ_SMC_Deactivate(hSmc)",
                     [](QZ_HANDLE h) { return QZ_SMC_Deactivate(h); });
}

QZ_U32 QZ_DEMO_SCRIPT_SMC_GetAtr(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    // The ATR stays in a global after the command, until the next read or
    // QZ_DEMO_SCRIPT_SMC_VariableInit replaces it.
    QZ_U32 ok = on_handle(__FUNCTION__, __LINE__, u32Index, eHandleType, "QZ_SMC_GetAtr(hSmc, &_stAtr)",
                          [](QZ_HANDLE h) { return QZ_SMC_GetAtr(h, &_stAtr); });
    if (ok) {
        // The loop uses the capped length, while the line below prints the length as the library
        // reported it, so the two can differ.
        QZ_U8 len = _stAtr.u8AtrLen > QZ_SMC_ATR_MAX ? QZ_SMC_ATR_MAX : _stAtr.u8AtrLen;
        std::printf("_stAtr Len:%d, _stAtr:", _stAtr.u8AtrLen);
        for (QZ_U8 i = 0; i < len; ++i) {
            // Breaks the line before values 0, 8, 16 and so on: ten bytes print as a line of eight
            // and a line of two.
            if (i % 8 == 0) std::printf("\n");
            std::printf("0x%02x ", _stAtr.au8Atr[i]);
        }
        std::printf("\n");
    }
    return ok;
}

QZ_U32 QZ_DEMO_SCRIPT_SMC_SetStandard(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                      QZ_SMC_Standard_e eStandard) {
    return on_handle(__FUNCTION__, __LINE__, u32Index, eHandleType, "QZ_SMC_SetStandard(hSmc, eStandard)",
                     [&](QZ_HANDLE h) { return QZ_SMC_SetStandard(h, eStandard); });
}

QZ_U32 QZ_DEMO_SCRIPT_SMC_SetPps(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_SMC_Protocol_e eProtocol,
                                 QZ_U8 u8DI, QZ_U8 u8FI) {
    // Filled by position in the order protocol, DI, FI, the same as in the card test.
    QZ_SMC_Pps_t stPps{static_cast<QZ_U32>(eProtocol), u8DI, u8FI, {0, 0}};
    return on_handle(__FUNCTION__, __LINE__, u32Index, eHandleType, "QZ_SMC_SetPps(hSmc, &stPps)",
                     [&](QZ_HANDLE h) { return QZ_SMC_SetPps(h, &stPps); });
}

QZ_U32 QZ_DEMO_SCRIPT_SMC_SetEgt(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U8 u8GuardTime) {
    return on_handle(__FUNCTION__, __LINE__, u32Index, eHandleType, "QZ_SMC_SetEgt(hSmc, u8GuardTime)",
                     [&](QZ_HANDLE h) { return QZ_SMC_SetEgt(h, u8GuardTime); });
}

QZ_U32 QZ_DEMO_SCRIPT_SMC_SetWt(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U16 u16WaitingTime) {
    return on_handle(__FUNCTION__, __LINE__, u32Index, eHandleType, "QZ_SMC_SetWt(hSmc, u16WaitingTime)",
                     [&](QZ_HANDLE h) { return QZ_SMC_SetWt(h, u16WaitingTime); });
}

QZ_U32 QZ_DEMO_SCRIPT_SMC_SetBgt(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U8 u8GuardTime) {
    return on_handle(__FUNCTION__, __LINE__, u32Index, eHandleType, "QZ_SMC_SetBgt(hSmc, u8GuardTime)",
                     [&](QZ_HANDLE h) { return QZ_SMC_SetBgt(h, u8GuardTime); });
}

QZ_U32 QZ_DEMO_SCRIPT_SMC_SetBwt(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32WaitingTime) {
    return on_handle(__FUNCTION__, __LINE__, u32Index, eHandleType, "QZ_SMC_SetBwt(hSmc, u32WaitingTime)",
                     [&](QZ_HANDLE h) { return QZ_SMC_SetBwt(h, u32WaitingTime); });
}

QZ_U32 QZ_DEMO_SCRIPT_SMC_SetClass(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_SMC_Class_e eClass) {
    return on_handle(__FUNCTION__, __LINE__, u32Index, eHandleType, "QZ_SMC_SetClass(hSmc, eClass)",
                     [&](QZ_HANDLE h) { return QZ_SMC_SetClass(h, eClass); });
}

QZ_U32 QZ_DEMO_SCRIPT_SMC_Send(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Value) {
    // The value is stored before the slot check, so it stays in the shared record even if the
    // index is refused.
    _stDataParams.u32Value = u32Value;
    return on_handle(__FUNCTION__, __LINE__, u32Index, eHandleType, "QZ_SMC_Send(hSmc, &_stDataParams)",
                     [](QZ_HANDLE h) { return QZ_SMC_Send(h, &_stDataParams); });
}

QZ_U32 QZ_DEMO_SCRIPT_SMC_Receive(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Value) {
    _stDataParams.u32Value = u32Value;
    return on_handle(__FUNCTION__, __LINE__, u32Index, eHandleType, "QZ_SMC_Receive(hSmc, &_stDataParams)",
                     [](QZ_HANDLE h) { return QZ_SMC_Receive(h, &_stDataParams); });
}

// The record no command fills: an empty command, which the interface refuses.
QZ_U32 QZ_DEMO_SCRIPT_SMC_Transfer(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    return on_handle(__FUNCTION__, __LINE__, u32Index, eHandleType, "QZ_SMC_Transfer(hSmc, &_stTransferParams)",
                     [](QZ_HANDLE h) { return QZ_SMC_Transfer(h, &_stTransferParams); });
}

QZ_U32 QZ_DEMO_SCRIPT_SMC_RegisterCallback(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    // Registers the same card test that the open command installs, so later card-in events run it
    // with the handle the library passes.
    QZ_SMC_CallbackParams_t stSmcCallbackParams{QzSmcCallbackFunc, 0};
    return on_handle(__FUNCTION__, __LINE__, u32Index, eHandleType,
                     "QZ_SMC_RegisterCallback(hSmc, &stSmcCallbackParams)",
                     [&](QZ_HANDLE h) { return QZ_SMC_RegisterCallback(h, &stSmcCallbackParams); });
}

QZ_U32 QZ_DEMO_SCRIPT_SMC_GetStatus(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_U32 ok = on_handle(__FUNCTION__, __LINE__, u32Index, eHandleType, "QZ_SMC_GetStatus(hSmc, &_stStatus)",
                          [](QZ_HANDLE h) { return QZ_SMC_GetStatus(h, &_stStatus); });
    // Printed only after a passing call. The order is card in, powered, ATR valid, error, protocol
    // and card number, and snprintf cuts the text at the buffer size.
    if (ok) {
        char text[96];
        std::snprintf(text, sizeof text, "%d, %d, %d, %d, %d, %u\n", _stStatus.bCardIn, _stStatus.bPowered,
                      _stStatus.bAtrValid, static_cast<int>(_stStatus.u32Error), static_cast<int>(_stStatus.u32Protocol),
                      _stStatus.u32CardNum);
        blk::info_text(_u8SmcDemoDbgLevel, __FUNCTION__, __LINE__, text);
    }
    return ok;
}

QZ_U32 QZ_DEMO_SCRIPT_SMC_StressTest(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    return on_handle(__FUNCTION__, __LINE__, u32Index, eHandleType, "QZ_SMC_StressTest(hSmc)",
                     [](QZ_HANDLE h) { return QZ_SMC_StressTest(h); });
}

QZ_U32 QZ_DEMO_SCRIPT_SMC_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel) {
    // Sets the demo's own level; the library's level is changed by QZ_DEMO_SCRIPT_SMC_SetDbgLevel.
    _u8SmcDemoDbgLevel = static_cast<QZ_U8>(eLevel);
    blk::demo_level_set(_u8SmcDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}
