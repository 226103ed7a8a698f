// The demultiplexer demo's stand-alone menu, its automatic test and its help text.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "dtv_verdict.h"
#include "qz_demo_dmx.h"
#include "qz_demo_tuner.h"

// Handed to QZ_DEMO_DMX_InstallTest as its last argument by the automatic test; the menu loop does
// not read it.
QZ_U32 qz_dmx_path = 0;

namespace {

constexpr int kWords = 8;

// Splits a line at blanks and line feeds into at most eight words of 255 bytes; two separators
// in a row make an empty word, as the menu has always read them.
void split(const char* line, char (*words)[256]) {
    // The caller's array is static, so without this a short command would pick up arguments from
    // the one before it.
    for (int i = 0; i < kWords; ++i) words[i][0] = 0;
    int w = 0;
    size_t at = 0;
    for (const char* c = line; *c && w < kWords; ++c) {
        if (*c == '\n' || *c == ' ') {
            // Each separator closes a word, even an empty one. With two blanks after the 0, "Sec 0
            // 5" gives Sec, 0, an empty word and 5, so the 5 becomes the third argument.
            words[w][at] = 0;
            ++w;
            at = 0;
            continue;
        }
        // Bytes past 255 are dropped, and the terminator written after each byte keeps the word
        // complete even when the line ends without a separator.
        if (at < 255) words[w][at++] = *c;
        words[w][at] = 0;
    }
}

// Reads base 10 and stops at the first byte that is no digit: 256 gives 256, 12ab gives 12. An
// empty word gives 0, so arguments left out act as zeros.
QZ_U32 num(const char* w) { return static_cast<QZ_U32>(std::strtoul(w, nullptr, 10)); }

}  // namespace

// Reads, splits and runs one command per round, until the input ends or a record can't be
// allocated; it returns 0 in both cases. The flows' own results are not looked at here, only their
// printed output tells how they went.
int DEMO_DMX_main(void) {
    static char words[kWords][256];
    char first[256] = "";
    for (;;) {
        // Shows the first word of the previous command, which is empty in the first round. The
        // flush is needed because the text would otherwise stay in a buffered stdout while read
        // blocks.
        std::printf("Command: %s\n", first);
        std::fflush(stdout);
        char buf[256];
        // The zeros also end the string: at most 255 bytes are stored, so the last one stays 0.
        std::memset(buf, 0, sizeof buf);
        // One line at a time, blocking; the end of input ends the menu. A line longer than
        // 255 bytes keeps its first 255 and the rest is passed over.
        size_t len = 0;
        // Tells an empty line from the end of input. A lone line feed sets it and the menu goes
        // on; an end of input with no byte before it leaves it false. A last line without a line
        // feed is still run, and the next round then returns.
        bool got = false;
        for (;;) {
            char c;
            // Reading byte by byte past stdio takes nothing beyond the line feed, so later input
            // stays in the descriptor.
            ssize_t n = read(0, &c, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got = true;
            if (c == '\n') break;
            if (len < 255) buf[len++] = c;
        }
        if (!got) return 0;
        split(buf, words);
        for (int i = 0; i < kWords - 1; ++i) std::printf("<%s>", words[i]);
        std::printf("<%s>\n", words[kWords - 1]);
        std::snprintf(first, sizeof first, "%s", words[0]);
        const char* w = words[0];
        // Names are compared exactly, including case. A word that fits none of them runs nothing,
        // and the menu asks again.
        if (!std::strcmp(w, "Init")) QZ_DEMO_DMX_Init();
        else if (!std::strcmp(w, "DeInit")) QZ_DEMO_DMX_DeInit();
        else if (!std::strcmp(w, "Pat")) QZ_DEMO_DMX_Pat();
        else if (!std::strcmp(w, "Pmt")) {
            // The flow fills a zeroed record that is freed right after the call; the menu does not
            // use its content. A failed allocation ends the whole menu, not just this command.
            auto* rec = static_cast<QZ_DEMO_DMX_ProgInfo_t*>(std::calloc(1, sizeof(QZ_DEMO_DMX_ProgInfo_t)));
            if (!rec) {
                DMX_FAIL();
                return 0;
            }
            QZ_DEMO_DMX_Pmt(num(words[1]), num(words[2]), rec);
            std::free(rec);
        } else if (!std::strcmp(w, "Scan")) QZ_DEMO_DMX_Scan();
        else if (!std::strcmp(w, "GetDtvDatabase")) {
            auto* db = static_cast<QZ_DEMO_DMX_DtvDatabase_t*>(std::calloc(1, sizeof(QZ_DEMO_DMX_DtvDatabase_t)));
            if (!db) {
                DMX_FAIL();
                return 0;
            }
            QZ_DEMO_DMX_GetDtvDatabase(db);
            std::free(db);
        } else if (!std::strcmp(w, "Sec"))
            QZ_DEMO_DMX_Section(num(words[1]), num(words[2]), num(words[3]), num(words[4]), num(words[5]));
        else if (!std::strcmp(w, "Pkt")) QZ_DEMO_DMX_Packet(num(words[1]));
        else if (!std::strcmp(w, "Pes")) QZ_DEMO_DMX_PES(num(words[1]));
        else if (!std::strcmp(w, "TestAllFilters")) QZ_DEMO_DMX_TestAllFilters();
        else if (!std::strcmp(w, "SetDebug")) QZ_DEMO_DMX_SetDebug(num(words[1]));
        else if (!std::strcmp(w, "DumpInfo")) QZ_DEMO_DMX_DumpInfo(static_cast<QZ_BOOL>(num(words[1]) & 0xFF));
        else if (!std::strcmp(w, "QZ_DMX_Help")) QZ_DEMO_DMX_Help();
        std::fflush(stdout);
    }
}

// Runs the demo flows in a fixed order with a second between them. The scan has to come before the
// packet and PES flows, which take their PIDs from the global database. Results of the flows are
// ignored and the return value is 0, so success is to be read from the verdict lines.
int Auto_Test_Dmx_main(void) {
    std::printf("dmx init test start \n ");
    QZ_DEMO_DMX_InstallTest(qz_demo_auto_tuner_dvbc[0], qz_demo_auto_tuner_dvbc[1], qz_demo_auto_tuner_dvbc[2],
                            qz_demo_auto_tuner_dvbc[3], qz_dmx_path);
    auto* db = static_cast<QZ_DEMO_DMX_DtvDatabase_t*>(std::calloc(1, sizeof(QZ_DEMO_DMX_DtvDatabase_t)));
    if (!db) return 0;
    QZ_DEMO_DMX_Init();
    sleep(1);
    QZ_DEMO_DMX_SetDebug(0);
    sleep(1);
    QZ_DEMO_DMX_Scan();
    sleep(1);
    QZ_DEMO_DMX_GetDtvDatabase(db);
    std::free(db);
    sleep(1);
    // Uses PID 0, which carries the PAT in a transport stream, so this step does not depend on
    // what the scan found.
    QZ_DEMO_DMX_Section(0, 0, 0, 0, 0);
    sleep(1);
    // Read from the global database, not from the copy, which has been freed by now.
    QZ_U16 video = _stDmxDatabase.astProg[0].u16VideoPid;
    QZ_DEMO_DMX_Packet(video);
    sleep(1);
    QZ_DEMO_DMX_Packet_Test(video);
    sleep(1);
    QZ_DEMO_DMX_PES(_stDmxDatabase.astProg[0].astAudio[0].u16Pid);
    sleep(1);
    // Has to follow the packet and PES flows: it clears _stDmxDatabase for each filter, and with
    // it the PIDs they were given.
    QZ_DEMO_DMX_TestAllFilters();
    sleep(1);
    QZ_DEMO_DMX_DumpInfo(0);
    sleep(1);
    QZ_DEMO_DMX_Help();
    sleep(1);
    std::printf("dmx init test end \n");
    QZ_DEMO_DMX_UninstallTest();
    return 0;
}

// Prints the text and reports a pass. The loop takes its length from the array, so a new line of
// help needs only a new entry.
QZ_S32 QZ_DEMO_DMX_Help() {
    static const char* const kSep = "---------------------------------------------------------------------";
    const char* const lines[] = {
        "---------------------------------- DMX Help ------------------------------------",
        "1. Set debug level:",
        "\tUsage: QZ_DMX_DBG [debug level]",
        "",
        "2. Dump DMX resource information:",
        "\tUsage: QZ_DMX_Dump",
        "",
        kSep,
        "3. QZ_DMX_Pat",
        "Usage:QZ_DMX_Pat",
        "", kSep,
        "4. QZ_DMX_Pmt",
        "Usage:QZ_DMX_Pmt [Pid]",
        "", kSep,
        "5. QZ_DMX_Scan : Scan Demo code",
        "Usage:QZ_DMX_Scan",
        "", kSep,
        "6. QZ_DMX_Section",
        "Usage:QZ_DMX_Sec [Pid] [Pattern0] [Pattern1] [Mask0] [Mask1]",
        "    Pid: Pid filter in hex",
        "    Pattern0: match pattern from byte 0~3 in hex",
        "    Pattern1: match pattern from byte 4~7 in hex",
        "    mask0: mask from byte 0~3 in hex",
        "    mask1: mask from byte 4~7 in hex",
        "    *Note: our demux support 16 bytes patterns and mask.",
        "           In this demo program, however, 2 bytes are only used for demo correctness",
        "",
        "Sample UART Command:DMX_Sec  0x0         0x0 0x0 0xFF000000 0x0",
        "Sample UART Command:DMX_Sec [Pid] 0x02000000 0x0 0xFF000000 0x0",
        "", kSep,
        "7. QZ_DMX_Packet",
        "Usage:QZ_DMX_Pkt [Pid]",
        "", kSep,
        "8. QZ_DMX_PES",
        "Usage:QZ_DMX_Pes [Pid]",
        "",
        "\tExample:",
        "\t\tQZ_DMX_DBG 1: print error message",
        "\t\tQZ_DMX_DBG 2: print error and warning message",
        "\t\tQZ_DMX_DBG 3: print error, warning and infomation message",
        "",
        "------------------------------- End of DMX Help --------------------------------",
    };
    for (const char* l : lines) std::printf("%s\n", l);
    DMX_PASS();
    return 1;
}
