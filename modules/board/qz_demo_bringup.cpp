// Bring-up checks.
#include "board/qz_demo_bringup.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "qz_sys.h"
#include "qzsim/qzsim.h"

namespace bringup_walker {

// 4 lies above LEVEL_3, so until walk or select_one sets a level, messages of levels 0 to 3 all
// print. The enum has a fixed unsigned base, which makes 4 a valid value.
Level global_level = static_cast<Level>(4);

// A smaller number is more urgent. At level 1 a message of level 3 is dropped (1 < 3), while level
// 0 prints at every setting because the comparison is unsigned.
void printf_level(unsigned level, const char* format, ...) {
    if (global_level < level) return;
    va_list ap;
    va_start(ap, format);
    std::vprintf(format, ap);
    va_end(ap);
}

// The list is created on first use, so a walker built during static initialisation in another
// source file finds it ready whatever the order. It is never deleted and so outlives static
// destructors.
std::vector<const walker*>& walker::park() {
    static auto* p = new std::vector<const walker*>;  // filled during static initialisation
    return *p;
}

// Registration stores the bare this pointer and the name pointer, so both the walker and its name
// must live as long as the list is used. Position in the list sets the console index.
walker::walker(const char* n) : name(n) { park().push_back(this); }

namespace {

// A row's zero fields switch checks off: align 0 skips both alignment tests, min_size 0 skips the
// size test, and must_exist 0 lets a missing area pass without a report.
struct MmapRow {
    const char* name;
    QZ_U8 must_exist;
    QZ_U32 align;
    QZ_U32 min_size;
};
// The minimum sizes are 20 MiB (0x1400000) and 1 MiB (0x100000). Both rows have align 0, so the
// alignment branch in analyze does not run for them.
const MmapRow kMmapRows[] = {
    {"E_LX_MEM", 1, 0, 0x1400000},
    {"E_MMAP_ID_INJPLAY", 1, 0, 0x100000},
};

struct NodeRow {
    const char* name;
    QZ_U64 dev;
};
const NodeRow kNodeRows[] = {{"binder", 0}, {"ashmem", 0}};

// Copies the name into a 64-byte buffer, cutting it at 63 characters, and clears info first so
// that fields the call does not fill read as zero.
bool lookup(const char* name, QZ_SYS_MmapInfo_t* info) {
    char buf[64] = {0};
    std::snprintf(buf, sizeof buf, "%s", name);
    std::memset(info, 0, sizeof *info);
    return QZ_SYS_GetMmapInfo(buf, info) == QZ_OK;
}

}  // namespace

// Objects in one source file are constructed in definition order, so the memory map check
// registers, and runs, before the binder check. Swapping these lines swaps their console indexes.
const mmap_walker mmap_walker::instance;
const binder_walker binder_walker::instance;

// Returns 1 when nothing is wrong and 0 otherwise. Once QZ_SYS_Init has succeeded, each way out
// must call QZ_SYS_DeInit.
int mmap_walker::analyze() const {
    const char* fn = "analyze";
    QZ_SYS_InitParams_t init{};
    if (QZ_SYS_Init(&init) != QZ_OK) {
        printf_level(0, "\033[1;31m%s <%d> sys init failed!\033[0m\n", fn, __LINE__);
        return 0;
    }
    QZ_SYS_MmapInfo_t lx, emac;
    if (!lookup("E_LX_MEM", &lx)) {
        printf_level(0, "\033[1;31m%s <%d> get LX_MEM failed!\033[0m\n", fn, __LINE__);
        QZ_SYS_DeInit();
        return 0;
    }
    // E_EMAC_MEM may be absent, and emac is read only after its lookup succeeds. When present it
    // must start where E_LX_MEM ends: an area at 0x1000000 of size 0x1400000 needs its neighbour
    // at 0x2400000.
    if (lookup("E_EMAC_MEM", &emac) && lx.u32Addr + lx.u32Size != emac.u32Addr) {
        printf_level(0, "\033[1;31m%s <%d> E_LX_MEM E_EMAC_MEM not continue!\033[0m\n", fn, __LINE__);
        QZ_SYS_DeInit();
        return 0;
    }
    // From here a problem clears result and the loop goes on, so one run reports the faults of
    // every row.
    int result = 1;
    for (const MmapRow& row : kMmapRows) {
        printf_level(3, "\033[1;37m%s <%d> check %s...\033[0m\n", fn, __LINE__, row.name);
        QZ_SYS_MmapInfo_t e;
        if (!lookup(row.name, &e)) {
            if (row.must_exist) {
                printf_level(0, "\033[1;31m%s <%d> %s must be exist! but not found!\033[0m\n", fn, __LINE__, row.name);
                result = 0;
            }
            continue;
        }
        printf_level(3, "\033[1;37m%s <%d> %s gID:%lx, addr: %lx, size %lx, align: %lx\033[0m\n", fn, __LINE__,
                     row.name, static_cast<unsigned long>(e.u32gID), static_cast<unsigned long>(e.u32Addr),
                     static_cast<unsigned long>(e.u32Size), static_cast<unsigned long>(e.u32Align));
        if (row.align) {
            printf_level(3, "\033[1;37m%s <%d> check aligen...\n\033[0m\n", fn, __LINE__);
            if (e.u32Align % row.align) {
                printf_level(0, "\033[1;31m%s <%d> %s align setting was wrong! (%lx) %% (%lx)\033[0m\n", fn, __LINE__,
                             row.name, static_cast<unsigned long>(e.u32Align), static_cast<unsigned long>(row.align));
                result = 0;
            }
            // The first test keeps a reported alignment of zero out of the modulo, which would
            // otherwise divide by zero.
            if (e.u32Align && e.u32Addr % e.u32Align) {
                printf_level(0, "\033[1;31m%s <%d> %s addr was not align! (%lx) %% (%lx)\033[0m\n", fn, __LINE__,
                             row.name, static_cast<unsigned long>(e.u32Addr), static_cast<unsigned long>(e.u32Align));
                result = 0;
            }
        }
        if (row.min_size) {
            printf_level(3, "\033[1;37m%s <%d> check minsize...\033[0m\n", fn, __LINE__);
            if (e.u32Size < row.min_size) {
                printf_level(0, "\033[1;31m%s <%d> %s size to small! (%lx) < (%lx)\033[0m\n", fn, __LINE__, row.name,
                             static_cast<unsigned long>(e.u32Size), static_cast<unsigned long>(row.min_size));
                result = 0;
            }
        }
    }
    QZ_SYS_DeInit();
    return result;
}

int binder_walker::analyze() const {
    const char* fn = "analyze";
    // A working copy is needed because kNodeRows is const and the loop below fills in dev.
    NodeRow rows[sizeof kNodeRows / sizeof kNodeRows[0]];
    std::memcpy(rows, kNodeRows, sizeof rows);
    int result = 1;
    for (NodeRow& row : rows) {
        char path[64];
        std::snprintf(path, sizeof path, "/dev/%s", row.name);
        struct stat st{};
        if (stat(qz_sim_path(path).c_str(), &st) != 0) {
            printf_level(1, "\033[1;33m%s <%d> file %s stat failed!(%s)\033[0m\n", fn, __LINE__, path,
                         std::strerror(errno));
            result = 0;
            break;
        }
        if (!S_ISCHR(st.st_mode)) {
            printf_level(0, "\033[1;31m%s <%d> file %s not a character device!\033[0m\n", fn, __LINE__, path);
            result = 0;
            break;
        }
        // st_rdev is the number of the device the node stands for; st_dev would be that of the
        // filesystem holding the node.
        row.dev = st.st_rdev;
    }
    // The kernel's list of misc devices is small; read whole and bounded, so that what stands
    // in its place (a FIFO, a huge file) cannot hold the walk.
    std::string why, text;
    const std::string misc_path = qz_sim_path("/proc/misc");
    // Reading stops at 1 MiB. A list that cannot be read does not count as a finding: the result
    // of the node checks stands, and the reason is printed only if the file is there.
    if (!qzsim::read_regular(misc_path, 1 << 20, &text, &why)) {
        if (qzsim::file_present(misc_path)) std::printf("%s\n", why.c_str());
        return result;
    }
    // One "minor name" pair a line.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        // A last line without a newline ends at the end of the text; at then becomes size + 1 and
        // the loop stops.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        unsigned minor_id = 0;
        char name[64] = {0};
        // The width 63 leaves room for the terminator in name[64]. Blank or malformed lines give
        // fewer than two fields and are skipped.
        if (std::sscanf(line.c_str(), "%u %63s", &minor_id, name) != 2) continue;
        printf_level(3, "\033[1;37m%s <%d> name:%s slaveid:%d\033[0m\n", fn, __LINE__, name, static_cast<int>(minor_id));
        for (const NodeRow& row : rows) {
            if (!std::strstr(name, row.name)) continue;
            // For a line "57 binder", a /dev/binder node with device number 10:57 gives minor 57
            // and passes; 10:58 would be reported.
            const unsigned dev_minor = minor(static_cast<dev_t>(row.dev));
            if (dev_minor != minor_id) {
                printf_level(0, "\033[1;31m%s <%d> file %s device minor id is: %d but misc id is:%d\033[0m\n", fn,
                             __LINE__, row.name, static_cast<int>(dev_minor), static_cast<int>(minor_id));
                result = 0;
                break;
            }
        }
    }
    return result;
}

// Runs on after a check that found something, so all of them report. The level stays set
// afterwards, and the turn and done lines print whatever it is.
QZ_U32 walk(Level level) {
    global_level = level;
    QZ_U32 all = 1;
    for (const walker* w : walker::park()) {
        std::printf("\033[1;36mturn %s...\n\033[0m", w->name);
        if (w->analyze() != 1) {
            all = 0;
            printf_level(1, "\033[1;33m%s <%d> %s found some thing, please check!\033[0m\n", "walk", __LINE__, w->name);
        }
        std::printf("\033[1;36mdone!\n\033[0m");
    }
    return all;
}

QZ_U32 select_one(QZ_U32 index, Level level) {
    global_level = level;
    auto& park = walker::park();
    // Index 0 is dealt with first, which also keeps index - 1 below from wrapping round. The list
    // shows positions from 1, matching the indexes accepted here.
    if (index == 0) {
        for (size_t i = 0; i < park.size(); ++i) std::printf("%d. %s...ready!\n", static_cast<int>(i + 1), park[i]->name);
        return 1;
    }
    if (index > park.size()) {
        printf_level(0, "\033[1;31m%s <%d> no blackspot %u: there are %zu\033[0m\n", "select_one", __LINE__, index,
                     park.size());
        return 0;
    }
    return park[index - 1]->analyze() == 1 ? 1 : 0;
}

}  // namespace bringup_walker
