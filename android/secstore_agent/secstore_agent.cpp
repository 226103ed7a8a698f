// secstore_agent: stores the files that the TEE lists in the secure update area.
#include <android/log.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstring>
#include <string>

#include "kestra.h"
#include "qzsim/qzsim.h"
#include "secstore_core.h"
#include "secure_update_area.h"

namespace {

const char* const kTag = "secstore_agent";
const char* const SDaemonMmapIniArray[2] = {"/tee/mmap.ini", "/config/mmap.ini"};
constexpr size_t kMaxMmapFile = 1u << 20;

uint8_t enDebugLog = 0;
uint32_t SHM_OFFSET = 0;
uint32_t SHM_SIZE = 0;
uint32_t IsSHMBufMIF0 = 0;
uint8_t* DISK_ADR = nullptr;

void sink(bool error, const char* fn, int line, const std::string& text) {
    if (error)
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "\033[0;31m[SECSTORE_AGENT] %s:%d: \033[0m%s", fn, line,
                            text.c_str());
    else
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "\033[0;32m[SECSTORE_AGENT] %s \033[0m%s", fn, text.c_str());
}

secstore::Log g_log;

#define LOG_ERR(...) g_log.err(__func__, __LINE__, secstore::format(__VA_ARGS__))
#define LOG_DBG(...) g_log.dbg(__func__, __LINE__, secstore::format(__VA_ARGS__))

// Only a regular file of a memory map's size: a FIFO would hold the daemon before it serves.
// When it is not read, `why` names the file and the reason.
bool read_text(const std::string& path, std::string* out, std::string* why) {
    return qzsim::read_regular(path, kMaxMmapFile, out, why);
}

int _GetPaAddr(int argc, char** argv) {
    int expected = enDebugLog ? 2 : 1;
    std::string text;
    if (argc == expected) {
        LOG_DBG("(sizeof(SDaemonMmapIniArray)/ARRAY_LEN) : %zd\n", sizeof SDaemonMmapIniArray / sizeof SDaemonMmapIniArray[0]);
        bool found = false;
        for (const char* ini : SDaemonMmapIniArray) {
            const std::string path = qz_sim_path(ini);
            std::string why;
            if (read_text(path, &text, &why)) {
                LOG_DBG("get mmap:%s \n", ini);
                found = true;
                break;
            }
            if (::access(path.c_str(), F_OK) == 0) LOG_ERR("%s\n", why.c_str());  // else the next place is tried
        }
        if (!found) {
            LOG_ERR("open fail!!!!!,Is mmap in partition?\n");
            return 0;
        }
    } else if (argc == expected + 1) {
        LOG_DBG("MmapIni =%s \n", argv[1]);
        std::string why;
        if (!read_text(argv[1], &text, &why)) {
            LOG_ERR("fopen fail. Is mmap in partition?\n");
            LOG_ERR("%s\n", why.c_str());
            return 0;
        }
    } else {
        LOG_ERR("argc =%d\n", argc);
        LOG_ERR("parameter is wrong\n");
        qz_program_usage(argc, argv, stderr);
        return 0;
    }
    secstore::MmapInfo info;
    if (!secstore::parse_mmap(text, &info, g_log)) return 0;
    SHM_OFFSET = info.adr;
    SHM_SIZE = info.len;
    IsSHMBufMIF0 = info.mif0;
    return 1;
}

// One daemon per device: two would answer for each other's batches and clear the area under
// each other. The lock lives as long as the process (the kernel drops it when it dies).
bool take_device_lock() {
    const std::string file = qzsim::state_path("secstore_agent.lock");
    std::string err;
    int fd = qzsim::open_output(file, O_RDWR, &err, false, 0600);
    if (fd < 0) {
        LOG_ERR("cannot open the lock file: %s\n", err.c_str());
        return false;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const char* why = errno == EWOULDBLOCK ? "another secstore_agent already runs on this device"
                                               : std::strerror(errno);
        LOG_ERR("%s (lock %s); exiting\n", why, file.c_str());
        ::close(fd);
        return false;
    }
    return true;  // fd stays open for the life of the process
}

}  // namespace

const char* qz_program_name(int, char**) { return "secstore_agent"; }
void qz_program_usage(int, char**, FILE* to) {
    std::fputs("usage: secstore_agent [MMAP_FILE] [-d]\n"
               "  The daemon that writes the files the TEE hands over, one per device. MMAP_FILE: the memory\n"
               "  map to read the secure update area from instead of /tee/mmap.ini, else /config/mmap.ini\n"
               "  of the device; -d (last) logs every step to the Android log.\n",
               to);
}

int qz_program_main(int argc, char** argv) {
    enDebugLog = argc > 1 && std::strncmp(argv[argc - 1], "-d", 2) == 0;
    g_log.debug = enDebugLog;
    g_log.sink = sink;
    // Every line is logged at the debug priority, which the log's default threshold drops.
    __android_log_set_minimum_priority(ANDROID_LOG_DEBUG);
    LOG_DBG("%s %d argc =%d argv[0]=%s, argv[1]=%s, argv[2]=%s\n", __func__, __LINE__, argc, argv[0],
            argc > 1 ? argv[1] : "(null)", argc > 2 ? argv[2] : "(null)");
    LOG_DBG("\033[33m %s%s\033[0m\n", "secstore_agent ", "ZVIF         TEE_120301206722");
    ZvOS_Init();
    ZDrv_MMIO_Init();
    ZDrv_SEM_Init();
    if (ZvOS_MPool_Init() != 1) {
        LOG_ERR("ZvOS_MPool_Init fail\n");
        return -1;
    }
    if (!_GetPaAddr(argc, argv)) return -1;
    if (!take_device_lock()) return -1;
    ZvOS_MPool_SetDbgLevel(1);
    if (SHM_SIZE < sua::OFF_DATA || !ZvOS_MPool_Mapping(0, SHM_OFFSET, SHM_SIZE, 1) ||
        !ZvOS_MPool_Mapping(0, SHM_OFFSET, SHM_SIZE, 0)) {
        LOG_ERR("secure update area 0x%x+0x%x cannot be mapped\n", SHM_OFFSET, SHM_SIZE);
        return -1;
    }
    DISK_ADR = reinterpret_cast<uint8_t*>(ZvOS_PA2KSEG1(SHM_OFFSET));
    LOG_DBG("SHM_OFFSET : %zx \n", static_cast<size_t>(SHM_OFFSET));
    LOG_DBG("DISK_ADR : %zx \n", reinterpret_cast<size_t>(DISK_ADR));
    // Files are written only below the device's file system root.
    const std::string root = qz_sim_path("/");
    int root_fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!DISK_ADR || root_fd < 0) {
        LOG_ERR("storage root %s or area not available\n", root.c_str());
        return -1;
    }
    // The area is shared with the writer: it is cleared, or a batch posted before the daemon
    // ran is handled, under the semaphore.
    while (!ZDrv_SEM_Lock(ZDRV_SEM_RESOURCE_TEE, 5000)) LOG_ERR("get semaphore fail, time exceeded\n\n");
    secstore::start_area(DISK_ADR, SHM_SIZE, root_fd, g_log);
    if (!ZDrv_SEM_Unlock(ZDRV_SEM_RESOURCE_TEE)) LOG_ERR("num unlock fail : %d \n", 0);
    LOG_DBG("\033[0;31m GET share mem info start ! \033[0m\n");
    for (;;) {
        ZvOS_ReadMemory();
        int32_t count = static_cast<int32_t>(__atomic_load_n(reinterpret_cast<uint32_t*>(DISK_ADR), __ATOMIC_ACQUIRE));
        if (count > 0) {
            LOG_DBG("start to write file : %d\n", count);
            qzsim::sleep_ms(10);
            if (!ZDrv_SEM_Lock(ZDRV_SEM_RESOURCE_TEE, 5000)) {
                LOG_ERR("get semaphore fail, time exceeded\n\n");
            } else {
                secstore::BatchResult r = secstore::handle_batch(DISK_ADR, SHM_SIZE, root_fd, g_log);
                if (!ZDrv_SEM_Unlock(ZDRV_SEM_RESOURCE_TEE)) LOG_ERR("num unlock fail : %d \n", r.count);
            }
        }
        qzsim::sleep_ms(100);
    }
}
