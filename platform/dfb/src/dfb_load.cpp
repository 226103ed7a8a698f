// DirectFB's library is loaded by the first call into it, not at the program's start: most runs
// of the programs never open a surface, and DirectFB with its own libraries is the largest part
// of what a start would otherwise pay for. Every other call goes through the interfaces that
// DirectFBCreate hands out, so these few entries are all the program takes from the library by
// name. The board's input driver joins DirectFB's input drivers once the library is there,
// before DirectFB looks for them.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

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

const Library* library() {
    static Library lib;
    static const Library* ready = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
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
    return l ? l->set_option(name, value) : DFB_INIT;
}

DFBResult DirectFBCreate(IDirectFB** interface_ptr) {
    const Library* l = library();
    return l ? l->create(interface_ptr) : DFB_INIT;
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
