// tee_selftest: command line, option store and the mode dispatcher.
#include <fcntl.h>
#include <getopt.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mclient_common.h"
#include "mclient_debug.h"
#include "qzsim/qzsim.h"
#include "semphore_test.h"

namespace {

// Reads the command line into file-wide options, brings the TEE client up, runs the test named by
// the mode word and turns its result into a printed verdict and an exit status. Code outside reads
// the options through the g_get functions, as the SHA-256 test does for its file names. Control
// passes from parse_options to teec and back, and the strings are freed only after the verdict is
// printed. The auto-test mode starts this program again for each listed run, while sema-test forks
// into eight processes.
char* g_sMode = nullptr;
char* g_sIntFile = nullptr;
char* g_sOutFile = nullptr;
char* g_sKeyFile = nullptr;
char* g_sIVFile = nullptr;
// 0 means decryption, which is also the default. When both -d and -e are given, the later one
// wins.
uint8_t g_bIsAES128Encryption = 0;
// An index into the words of tee_level_of, so the default 1 is "info".
uint8_t g_tee_debug_level = 1;

// Option arguments longer than this are refused (file names and mode words alike).
constexpr size_t kMaxOptionLen = 4095;

// A colon marks a letter that takes an argument. The long options return the same letters, so one
// switch serves both forms.
const char* const short_option = "m:desi:o:k:l:v:";
// A long name with a space must arrive as one quoted argument, but getopt_long also accepts a
// unique beginning: --input is enough, while --i fits both "input file" and "iv file".
const struct option long_options[] = {
    {"mode", required_argument, nullptr, 'm'},
    {"decryption", no_argument, nullptr, 'd'},
    {"encryption", no_argument, nullptr, 'e'},
    {"input file", required_argument, nullptr, 'i'},
    {"output file", required_argument, nullptr, 'o'},
    {"key file", required_argument, nullptr, 'k'},
    {"iv file", required_argument, nullptr, 'v'},
    {"tee debug level", required_argument, nullptr, 'l'},
    {nullptr, 0, nullptr, 0},
};

// Only the help text reads this list. The dispatch in teec compares against its own words, so a
// new mode has to be added in both places, and in kAutoRuns if the auto-test should run it.
const char* const kModes[] = {
    "auto-test", "aes128-cbc", "aes128-ecb", "aes128-ctr", "aes128-cbc-cts", "sha224", "sha512",
    "sha384", "sha256", "sha1", "crypto", "aes128-ecb-keyladder", "sstore", "up", "ask-TA-do-sstore",
    "read-sfile", "mbx", "sema-test", "mem-test", "mbx-test", "sha1-performance-test",
    "aes128-ctr-performance-test", "aes128-ecb-performance-test", "aes-mbx-test", "aes-multi-test",
    "rsa1024-performance-test", "hardware-memcpy", "rsa2048-auth", "dscmb-test", "gen-random",
    "gen-random-test",
};

// The auto-test's runs, in order: mode word and the options after it.
const char* const kAutoRuns[29][2] = {
    {"aes128-cbc", nullptr}, {"aes128-ecb", "-d"}, {"aes128-ecb", "-e"}, {"aes128-ctr", nullptr},
    {"aes128-cbc-cts", nullptr}, {"sha224", nullptr}, {"sha512", nullptr}, {"sha384", nullptr},
    {"sha256", nullptr}, {"sha1", nullptr}, {"crypto", nullptr}, {"aes128-ecb-keyladder", nullptr},
    {"sstore", nullptr}, {"up", nullptr}, {"ask-TA-do-sstore", nullptr}, {"read-sfile", nullptr},
    {"mbx", nullptr}, {"sema-test", nullptr}, {"mem-test", nullptr}, {"mbx-test", nullptr},
    {"sha1-performance-test", nullptr}, {"aes128-ctr-performance-test", nullptr},
    {"aes128-ecb-performance-test", nullptr}, {"aes-mbx-test", nullptr}, {"aes-multi-test", nullptr},
    {"rsa1024-performance-test", nullptr}, {"hardware-memcpy", nullptr}, {"rsa2048-auth", nullptr},
    {"dscmb-test", nullptr},
};

// Returns a heap copy that the caller owns, or null for a null source, an overlong one or a failed
// allocation.
char* _saveFileName(const char* src) {
    CA_IN();
    if (!src) {
        CA_ERROR("Err->src is a null pointer");
        return nullptr;
    }
    // The scan stops after 4096 characters, which is enough to tell an allowed length of 4095 from
    // one that is too long.
    size_t len = strnlen(src, kMaxOptionLen + 1);
    if (len > kMaxOptionLen) {
        CA_ERROR("argument longer than %zu characters", kMaxOptionLen);
        return nullptr;
    }
    // The extra zeroed byte is the terminator, since the copy below takes only the characters.
    auto* dest = static_cast<char*>(std::calloc(1, len + 1));
    if (!dest) {
        CA_ERROR("malloc for dest fail");
        return nullptr;
    }
    std::memcpy(dest, src, len);
    CA_OK();
    return dest;
}

int _freeFileName(char** p) {
    CA_IN();
    // Freeing null does nothing, and the slot is null afterwards, so an empty or already freed
    // slot can be passed again.
    std::free(*p);
    *p = nullptr;
    CA_OK();
    return 0;
}

void free_all() {
    _freeFileName(&g_sMode);
    _freeFileName(&g_sIntFile);
    _freeFileName(&g_sOutFile);
    _freeFileName(&g_sKeyFile);
    _freeFileName(&g_sIVFile);
}

void usage(FILE* to) {
    std::fprintf(to, "\n");
    std::fprintf(to, "kvz - for testing and debugging\n");
    std::fprintf(to, "\033[0;33m-m:\033[0m mode\n");
    for (const char* m : kModes) std::fprintf(to, "    %s\n", m);
    std::fprintf(to, "\033[0;33m-l:\033[0m set debugging leve in TEE\n");
    std::fprintf(to, "    error\n    info\n    trace\n    debug\n    debug_L2\n");
    std::fprintf(to, "\033[0;33m-d:\033[0m decryption\n");
    std::fprintf(to, "\033[0;33m-e:\033[0m encryption\n");
    std::fprintf(to, "\033[0;33m-i:\033[0m input file\n");
    std::fprintf(to, "\033[0;33m-o:\033[0m output file\n");
    std::fprintf(to, "\033[0;33m-k:\033[0m external key file\n");
    std::fprintf(to, "\033[0;33m-v:\033[0m external iv file\n");
    std::fprintf(to, "\033[0;32mFor example 1: kvz -l debug -m aes128-ecb -e\033[0m\n");
    std::fprintf(to, "For this case, we didn't assing any external files, so 'kvz' used the internal pattern to verify aes128-ecb encryption\n");
    std::fprintf(to, "\033[0;32mFor example 2: kvz -l debug -d -m aes128-ecb -i [file] -o [file] -k [file]\033[0m\n");
    std::fprintf(to, "For this case, we assinged the external files, so 'kvz' decrypt the input file by input key\n");
    std::fprintf(to, "\n\n");
}

// Returns the word's position, which is the level number: "error" gives 0 and "debug" gives 3. The
// match is exact and case-sensitive, and -1 means no match.
int tee_level_of(const char* word) {
    static const char* const words[5] = {"error", "info", "trace", "debug", "debug_L2"};
    for (int i = 0; i < 5; ++i)
        if (std::strcmp(word, words[i]) == 0) return i;
    return -1;
}

// Replaces the copy in *slot by a copy of `arg`; 1 on failure.
int store(char** slot, const char* arg) {
    // The old copy goes first, so a repeated option keeps its last value and a failed copy leaves
    // the slot null. The argument must therefore not point into the old copy.
    _freeFileName(slot);
    *slot = _saveFileName(arg);
    return *slot ? 0 : 1;
}

// Returns the number of refused arguments. It reads on after an error, so one run reports them
// all.
int parse_options(int argc, char** argv) {
    int errors = 0;
    opterr = 1;
    for (;;) {
        int index = -1;
        int c = getopt_long(argc, argv, short_option, long_options, &index);
        if (c == -1) break;
        // Looks up the long name by its letter, so that -i and --input are logged alike.
        const char* name = nullptr;
        for (const option& o : long_options)
            if (o.name && o.val == c) name = o.name;
        switch (c) {
        case 'm':
            errors += store(&g_sMode, optarg);
            // The slot is null when the copy failed, and %s must not be given a null pointer.
            std::printf("g_sMode =%s \n", g_sMode ? g_sMode : "");
            break;
        case 'd':
            g_bIsAES128Encryption = 0;
            CA_INFO("decryption\n");
            // Goes straight to the next option, past the log line below, because optarg is null
            // for an option without an argument.
            continue;
        case 'e':
            g_bIsAES128Encryption = 1;
            CA_INFO("encryption\n");
            continue;
        case 'i':
            if (store(&g_sIntFile, optarg)) {
                ++errors;
                CA_ERROR("copy file name '%s' fail\n", optarg);
            }
            break;
        case 'o': errors += store(&g_sOutFile, optarg); break;
        case 'k': errors += store(&g_sKeyFile, optarg); break;
        case 'v': errors += store(&g_sIVFile, optarg); break;
        case 'l': {
            int level = tee_level_of(optarg);
            if (level < 0) {
                ++errors;
                CA_ERROR("wrong tee debug level");
            } else {
                g_tee_debug_level = static_cast<uint8_t>(level);
            }
        } break;
        default:
            continue;  // unknown option: getopt has complained, the run goes on
        }
        if (name) CA_INFO("%s=%s\n", name, optarg);
    }
    return errors;
}

// Runs this program again, once per mode, each run's output appended to the report file.
// The program is this very executable, never a name from outside.
int8_t auto_test() {
    const std::string report = qz_sim_path("/Customer/Report_Auto_test");
    std::fflush(stdout);
    for (size_t i = 0; i < sizeof kAutoRuns / sizeof kAutoRuns[0]; ++i) {
        pid_t pid = fork();
        if (pid < 0) return -1;
        if (pid == 0) {
            // The first run empties the report and the later ones append to it.
            int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (i == 0 ? O_TRUNC : O_APPEND);
            int fd = ::open(report.c_str(), flags, 0600);
            // Duplicating onto standard output clears the close-on-exec flag there, so the new
            // program keeps descriptor 1 while the original descriptor closes. _exit leaves
            // without flushing the output buffers inherited from the parent.
            if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(127);
            // A run without an extra option has null in the fourth place, which ends the argument
            // list early. The second run becomes: tee_selftest.exe -m aes128-ecb -d.
            const char* args[5] = {"tee_selftest.exe", "-m", kAutoRuns[i][0], kAutoRuns[i][1], nullptr};
            execv("/proc/self/exe", const_cast<char* const*>(args));
            _exit(127);
        }
        int status = 0;
        // Waiting here keeps the runs one after another, so their output lands in the report in
        // table order. A wait interrupted by a signal is repeated.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // Show the whole report.
    if (FILE* f = std::fopen(report.c_str(), "rb")) {
        char buf[8192];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) std::fwrite(buf, 1, n, stdout);
        std::fclose(f);
    }
    return 0;
}

// Eight processes (three forks, each process forking again) take turns on the semaphore.
// Each waits for the children it made, so that the run ends only when all eight are done.
void sema_test() {
    pid_t last = 0;
    pid_t children[3];
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        // Text still in the buffer would be copied into the child and printed by both processes.
        std::fflush(stdout);
        // The child stays in the loop too, so the count goes from 1 to 2, 4 and 8 when every fork
        // succeeds.
        last = fork();
        if (last > 0) children[n++] = last;
        else if (last == 0) n = 0;  // a new process waits only for its own children
    }
    // The argument is 0 in the four processes made by the last round and a child's process id in
    // the other four. Nothing here ends a child: one that returns goes on through teec like the
    // first process.
    semphore_test(static_cast<int>(last));
    for (int i = 0; i < n; ++i)
        while (waitpid(children[i], nullptr, 0) < 0 && errno == EINTR) {
        }
}

int8_t teec() {
    setTEEClientDebugLevel(g_tee_debug_level);
    setMClientDebugLevel(g_tee_debug_level);
    // Only -1 counts as a failed start. The mbx mode has an empty branch below and so reports this
    // value as its own result; sema-test leaves it unchanged as well.
    int8_t result = static_cast<int8_t>(TEEC_Initialize());
    if (result != -1) {
        // The level inside the TEE is set only once the client is up, unlike the two client-side
        // levels above.
        setTEEDebugLevel(g_tee_debug_level);
        const char* m = g_sMode;
        // Needs a mode that is not null, which qz_program_main checks before it calls teec.
        auto is = [m](const char* w) { return std::strcmp(m, w) == 0; };
        if (is("aes128-cbc") || is("aes128-ecb") || is("aes128-ctr") || is("aes128-cbc-cts")) result = verifyAES128();
        else if (is("aes128-ecb-keyladder")) result = verifyKeyLadder();
        else if (is("aes-mbx-test")) result = doAES_MBX_TEST();
        else if (is("aes-multi-test")) result = doAES_MULTI_TEST();
        else if (is("sha224")) result = doSHA224();
        else if (is("sha256")) result = doSHA256();
        else if (is("sha1")) result = doSHA1();
        else if (is("sha384")) result = doSHA384();
        else if (is("sha512")) result = doSHA512();
        else if (is("crypto")) result = doCryptoSelfTest();
        else if (is("rsa2048-auth")) result = doRSA2048Auth();
        else if (is("dscmb-test")) result = doDSCMB_TEST();
        else if (is("gen-random")) result = doGenRandomNumber();
        else if (is("gen-random-test")) result = doGenRandomNumberTest();
        else if (is("mem-test")) result = MemAllocTest();
        else if (is("sstore")) result = doSStoreSelfTest();
        else if (is("up")) result = unplug_power_test_case() == 1 ? 0 : -1;
        else if (is("ask-TA-do-sstore")) result = AskTAtoDoSStore();
        else if (is("read-sfile")) result = ReadSfile();
        else if (is("mbx-test")) result = doMBX_UNIT_TEST();
        else if (is("hardware-memcpy")) result = doHardWareMemcpyTest();
        else if (is("sha1-performance-test")) result = doCryptoPerformanceTest(CMD_PERF_SHA1, "sha1");
        else if (is("aes128-ctr-performance-test")) result = doCryptoPerformanceTest(CMD_PERF_AES_CTR, "aes128-ctr");
        else if (is("aes128-ecb-performance-test")) result = doCryptoPerformanceTest(CMD_PERF_AES_ECB, "aes128-ecb");
        else if (is("rsa1024-performance-test")) result = doCryptoPerformanceTest(CMD_PERF_RSA1024, "rsa-1024");
        else if (is("mbx")) {
        } else if (is("sema-test")) sema_test();
        else if (is("auto-test")) auto_test();
        else {
            CA_ERROR("wrong mode");
            result = -1;
        }
    }
    if (result == -1) CA_ERROR("fail");
    else CA_OK();
    TEEC_Finalize();
    return result;
}

}  // namespace

// These accessors lend pointers into the option store. They are null for an option that was not
// given and stay valid until free_all; callers must not free them.
const char* g_get_mode() { return g_sMode; }
const char* g_get_int_file() { return g_sIntFile; }
const char* g_get_out_file() { return g_sOutFile; }
const char* g_get_key_file() { return g_sKeyFile; }
const char* g_get_iv_file() { return g_sIVFile; }
uint8_t g_is_aes128_encryption() { return g_bIsAES128Encryption; }
uint8_t g_get_tee_debug_level() { return g_tee_debug_level; }

const char* qz_program_name(int, char**) { return "tee_selftest"; }
// "-h" and "--help" show the bare run's text (the modes and options) under a synopsis.
void qz_program_usage(int, char**, FILE* to) {
    std::fprintf(to, "usage: tee_selftest -m MODE [-l LEVEL] [-d|-e] [-i FILE] [-o FILE] [-k FILE] [-v FILE]\n");
    usage(to);
}

int qz_program_main(int argc, char** argv) {
    if (argc < 2) {
        usage(stdout);
        return 0;
    }
    std::printf("\033[33m %s%s\033[0m\n", "tee_selftest.exe", "ZVIF         TEE_120301206722");
    std::printf("\033[33m %s%s\033[0m\n", "tee_modcheck.exe", "ZVIF         TEE_120301206722");
    _SetDbgLevel(8);
    int errors = parse_options(argc, argv);
    // A command line such as "-l debug" parses without errors but names no test, so the mode is
    // checked separately. free_all also copes with a partly filled store.
    if (errors != 0 || !g_sMode) {
        free_all();
        CA_ERROR("fail~fail~fail~");
        return -1;
    }
    int8_t result = teec();
    // Borrowed from the option store, so free_all has to wait until the verdict is printed.
    const char* mode = g_sMode;
    if (result != 0) {
        std::printf("[TEE][%s][Fail]\n", mode);
        for (int i = 0; i < 5; ++i) std::printf("\033[31m !!!!!fail!!!!!fail!!!!!fail!!!!! \033[0m\n");
    } else {
        std::printf("[TEE][%s][Pass]\n", mode);
        for (int i = 0; i < 5; ++i) std::printf("\033[33m !!!!!PASS!!!!!PASS!!!!!PASS!!!!! \033[0m\n");
    }
    free_all();
    // A Fail verdict is also the exit status, so that scripts see it.
    return result != 0 ? 1 : 0;
}
