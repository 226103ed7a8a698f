// DirectFB's library is loaded by the first call into it, not at the program's start: most runs
// of the programs never open a surface, and DirectFB with its own libraries is the largest part
// of what a start would otherwise pay for. Every other call goes through the interfaces that
// DirectFBCreate hands out, so these few entries are all the program takes from the library by
// name. The board's input driver joins DirectFB's input drivers once the library is there,
// before DirectFB looks for them.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <directfb.h>

#include "sim_input.h"

namespace {

struct Library {
    void* handle = nullptr;
    DFBResult (*init)(int*, char*(*[])) = nullptr;
    DFBResult (*set_option)(const char*, const char*) = nullptr;
    DFBResult (*create)(IDirectFB**) = nullptr;
    DFBResult (*error)(const char*, DFBResult) = nullptr;
    DFBResult (*error_fatal)(const char*, DFBResult) = nullptr;
    const char* (*error_string)(DFBResult) = nullptr;
};

template <class F>
bool bind(void* h, const char* name, F* out) {
    *out = reinterpret_cast<F>(dlsym(h, name));
    return *out != nullptr;
}

// The DirectFB system of this process: the one DFBARGS names, or one set by DirectFBSetOption;
// headless hosts run the dummy system when neither names one (an empty DFBARGS included), so
// the programs need no DFBARGS from the user. The dummy system's screen is otherwise 8 x 8
// pixels: full-screen views need a real size.
std::mutex g_system_mu;
std::string g_system;
bool g_options[2] = {false, false};  // video-phys, video-length given (the devmem system's)

void read_args(const char* args) {
    std::string a = args ? args : "";
    for (size_t at = 0; at <= a.size();) {
        size_t end = a.find(',', at);
        if (end == std::string::npos) end = a.size();
        const std::string word = a.substr(at, end - at);
        const size_t eq = word.find('=');
        const std::string key = word.substr(0, eq), value = eq == std::string::npos ? "" : word.substr(eq + 1);
        if (key == "system") g_system = value;
        if (key == "video-phys") g_options[0] = true;
        if (key == "video-length") g_options[1] = true;
        at = end + 1;
    }
}

void default_system() {
    const char* args = getenv("DFBARGS");
    std::lock_guard<std::mutex> g(g_system_mu);
    read_args(args);
    if (g_system.empty()) {
        std::string with = args && *args ? std::string(args) + ",system=dummy" : "system=dummy,quiet,no-sighandler,mode=1280x720";
        setenv("DFBARGS", with.c_str(), 1);
        g_system = "dummy";
    }
}

bool openable(const char* path) {
    int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// Whether the chosen system can start here; "" when it can, else why not. Debian's DirectFB 1.7
// does not survive a system that fails to start: its dispatch thread goes on over the world it
// has freed and the process dies of it, so such a start is refused before DirectFB sees it.
std::string cannot_start() {
    std::lock_guard<std::mutex> g(g_system_mu);
    if (g_system == "fbdev") {
        const char* fb = getenv("FRAMEBUFFER");
        const char* dev = fb && *fb ? fb : "/dev/fb0";
        if (!openable(dev)) return std::string("no frame buffer ") + dev + " to open";
    } else if (g_system == "devmem") {
        if (!g_options[0] || !g_options[1]) return "the video-phys and video-length options are not given";
        if (!openable("/dev/mem")) return "no /dev/mem to open";
    } else if (g_system == "x11") {
        const char* d = getenv("DISPLAY");
        if (!d || !*d) return "no X display (DISPLAY is not set)";
    } else if (g_system == "mesa") {
        if (!openable("/dev/dri/card0")) return "no /dev/dri/card0 to open";
    }
    return "";
}

const Library* library() {
    static Library lib;
    static const Library* ready = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        default_system();
        // Global, as if linked: DirectFB's own modules (systems, drivers) resolve against it.
        void* h = dlopen(QZ_DIRECTFB_SONAME, RTLD_NOW | RTLD_GLOBAL);
        if (!h) {
            const char* e = dlerror();
            std::fprintf(stderr, "dfb: cannot load DirectFB (%s): %s\n", QZ_DIRECTFB_SONAME, e ? e : "not found");
            return;
        }
        lib.handle = h;
        if (!bind(h, "DirectFBInit", &lib.init) || !bind(h, "DirectFBSetOption", &lib.set_option) ||
            !bind(h, "DirectFBCreate", &lib.create) || !bind(h, "DirectFBError", &lib.error) ||
            !bind(h, "DirectFBErrorFatal", &lib.error_fatal) || !bind(h, "DirectFBErrorString", &lib.error_string)) {
            std::fprintf(stderr, "dfb: %s lacks DirectFB's entries\n", QZ_DIRECTFB_SONAME);
            return;
        }
        if (!qz_sim_input_register(h)) std::fprintf(stderr, "dfb: the board's keypad and remote are not offered\n");
        ready = &lib;
    });
    return ready;
}

}  // namespace

extern "C" {

DFBResult DirectFBInit(int* argc, char*(*argv[])) {
    const Library* l = library();
    return l ? l->init(argc, argv) : DFB_INIT;
}

DFBResult DirectFBSetOption(const char* name, const char* value) {
    const Library* l = library();
    if (!l) return DFB_INIT;
    DFBResult r = l->set_option(name, value);
    if (r == DFB_OK && name) {
        std::lock_guard<std::mutex> g(g_system_mu);
        if (!std::strcmp(name, "system")) g_system = value ? value : "";
        if (!std::strcmp(name, "video-phys")) g_options[0] = true;
        if (!std::strcmp(name, "video-length")) g_options[1] = true;
    }
    return r;
}

DFBResult DirectFBCreate(IDirectFB** interface_ptr) {
    const Library* l = library();
    if (!l) return DFB_INIT;
    const std::string why = cannot_start();
    if (!why.empty()) {
        std::string system;
        {
            std::lock_guard<std::mutex> g(g_system_mu);
            system = g_system;
        }
        std::fprintf(stderr, "dfb: DirectFB's %s system cannot start here: %s\n", system.c_str(), why.c_str());
        return DFB_INIT;
    }
    return l->create(interface_ptr);
}

DFBResult DirectFBError(const char* msg, DFBResult result) {
    if (const Library* l = library()) return l->error(msg, result);
    std::fprintf(stderr, "%s: DirectFB error %d\n", msg ? msg : "DirectFB", static_cast<int>(result));
    return result;
}

DFBResult DirectFBErrorFatal(const char* msg, DFBResult result) {
    if (const Library* l = library()) return l->error_fatal(msg, result);
    DirectFBError(msg, result);
    std::exit(static_cast<int>(result));
}

const char* DirectFBErrorString(DFBResult result) {
    const Library* l = library();
    return l ? l->error_string(result) : "DirectFB is not loaded";
}

}  // extern "C"
