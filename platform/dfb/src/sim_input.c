/* A DirectFB input driver for the simulated device: one input device per board entry (the
 * front-panel keypad, the IR remote), each sending its key timeline from its open on, as the
 * chip's keypad and IR drivers feed DirectFB. Registered with DirectFB's input core once the
 * program loads DirectFB, beside the drivers DirectFB loads as modules. */
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <directfb.h>

#include <core/coredefs.h>
#include <core/coretypes.h>
#include <core/input.h>
#include <direct/modules.h>

#include <core/input_driver.h>

#include "sim_input.h"

/* DirectFB's, looked up when it is loaded (the program does not link it). */
static void (*input_dispatch)(CoreInputDevice* device, DFBInputEvent* event);
/* Set by qz_sim_input_register and kept afterwards, since unregister_driver needs both the list
   and the function at exit. */
static DirectModuleDir* input_modules;
static void (*modules_unregister)(DirectModuleDir* directory, const char* name);

static void unregister_driver(void) { modules_unregister(input_modules, "qz_sim_input"); }

/* Looks up everything first and registers last, so a library lacking one of the four symbols gets
   0 back with nothing registered and no exit handler installed. */
int qz_sim_input_register(void* directfb) {
    /* The results of dlsym are stored through void** because ISO C has no conversion from an
       object pointer to a function pointer. */
    void (*modules_register)(DirectModuleDir*, unsigned int, const char*, const void*);
    *(void**)&modules_register = dlsym(directfb, "direct_modules_register");
    *(void**)&modules_unregister = dlsym(directfb, "direct_modules_unregister");
    *(void**)&input_dispatch = dlsym(directfb, "dfb_input_dispatch");
    input_modules = dlsym(directfb, "dfb_input_modules");
    if (!modules_register || !modules_unregister || !input_dispatch || !input_modules) return 0;
    /* unregister_driver finds the entry by this name, so the two strings must stay equal. */
    modules_register(input_modules, DFB_INPUT_DRIVER_ABI_VERSION, "qz_sim_input", &driver_funcs);
    atexit(unregister_driver);
    return 1;
}

enum { kMaxKeys = 256 };

/* One opened device, allocated by driver_open_device and freed by driver_close_device. mu guards
   stop; device, opened, count and keys are filled before the thread starts and not changed
   afterwards, so send_keys reads them without the lock. */
typedef struct {
    CoreInputDevice* device;
    pthread_t thread;
    pthread_mutex_t mu;
    pthread_cond_t cv;
    int stop;
    struct timespec opened;
    int count;
    qz_sim_key_t keys[kMaxKeys];
} SimDevice;

static int driver_get_available(void) { return qz_sim_input_count(); }

static void driver_get_info(InputDriverInfo* info) {
    snprintf(info->name, DFB_INPUT_DRIVER_INFO_NAME_LENGTH, "QZ simulated keypad and IR");
    snprintf(info->vendor, DFB_INPUT_DRIVER_INFO_VENDOR_LENGTH, "QZ device model");
    info->version.major = 1;
    info->version.minor = 0;
}

/* The moment `ms` after the open, on the clock the waits use. */
static struct timespec moment(const struct timespec* from, unsigned int ms) {
    struct timespec t = *from;
    t.tv_sec += ms / 1000;
    t.tv_nsec += (long)(ms % 1000) * 1000000L;
    /* One carry is enough, as both parts are below a second. An open at 10 s 800000000 ns plus
       1500 ms gives 11 s 1300000000 ns, which becomes 12 s 300000000 ns. */
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

/* The device's thread. Each wait ends at a moment counted from the open, not from the previous
   key, so delays do not add up and a key whose moment has passed goes out at once. */
static void* send_keys(void* arg) {
    SimDevice* d = arg;
    for (int i = 0; i < d->count; ++i) {
        const qz_sim_key_t* k = &d->keys[i];
        struct timespec at = moment(&d->opened, k->at_ms);
        pthread_mutex_lock(&d->mu);
        /* A wake-up before the moment, spurious or not, goes back to waiting unless stop is set.
           Testing stop under the lock before each wait means a close that came earlier is not
           missed. */
        while (!d->stop && pthread_cond_timedwait(&d->cv, &d->mu, &at) != ETIMEDOUT) {
        }
        /* Copied under the lock, so that the dispatch below runs without it and
           driver_close_device can set stop meanwhile. */
        const int stop = d->stop;
        pthread_mutex_unlock(&d->mu);
        if (stop) break;
        DFBInputEvent ev;
        memset(&ev, 0, sizeof ev);
        ev.clazz = DFEC_INPUT;
        ev.type = k->press ? DIET_KEYPRESS : DIET_KEYRELEASE;
        ev.flags = DIEF_KEYSYMBOL | DIEF_KEYID;
        ev.key_symbol = (DFBInputDeviceKeySymbol)k->symbol;
        ev.key_id = (DFBInputDeviceKeyIdentifier)k->id;
        /* Zero is a valid key code; a negative one leaves the flag off, so key_code is not
           announced as valid. */
        if (k->code >= 0) {
            ev.flags |= DIEF_KEYCODE;
            ev.key_code = k->code;
        }
        input_dispatch(d->device, &ev);
    }
    return NULL;
}

/* On failure whatever was set up is undone and driver_data stays untouched; on success it takes
   the SimDevice that driver_close_device later frees. */
static DFBResult driver_open_device(CoreInputDevice* device, unsigned int number, InputDeviceInfo* info,
                                    void** driver_data) {
    SimDevice* d = calloc(1, sizeof *d);
    if (!d) return DFB_NOSYSTEMMEMORY;
    int remote = 0;
    if (!qz_sim_input_device((int)number, info->desc.name, DFB_INPUT_DEVICE_DESC_NAME_LENGTH, &remote)) {
        free(d);
        return DFB_INIT;
    }
    snprintf(info->desc.vendor, DFB_INPUT_DEVICE_DESC_VENDOR_LENGTH, "QZ device model");
    info->prefered_id = remote ? DIDID_REMOTE : DIDID_KEYBOARD;
    info->desc.type = remote ? DIDTF_REMOTE : DIDTF_KEYBOARD;
    info->desc.caps = DICAPS_KEYS;
    info->desc.min_keycode = -1;
    info->desc.max_keycode = -1;
    d->device = device;
    d->count = qz_sim_input_keys((int)number, d->keys, kMaxKeys);
    pthread_condattr_t ca;
    pthread_condattr_init(&ca);
    /* A condition variable measures its deadlines on the realtime clock by default, while those of
       send_keys derive from the monotonic `opened`; both must use one clock. */
    pthread_condattr_setclock(&ca, CLOCK_MONOTONIC);
    pthread_cond_init(&d->cv, &ca);
    pthread_condattr_destroy(&ca);
    pthread_mutex_init(&d->mu, NULL);
    /* The zero point of the key timeline, taken after the keys are read so that reading them uses
       up none of it. */
    clock_gettime(CLOCK_MONOTONIC, &d->opened);
    if (pthread_create(&d->thread, NULL, send_keys, d) != 0) {
        pthread_cond_destroy(&d->cv);
        pthread_mutex_destroy(&d->mu);
        free(d);
        return DFB_INIT;
    }
    *driver_data = d;
    return DFB_OK;
}

static DFBResult driver_get_keymap_entry(CoreInputDevice* device, void* driver_data, DFBInputDeviceKeymapEntry* entry) {
    (void)device;
    (void)driver_data;
    (void)entry;
    return DFB_UNSUPPORTED;
}

static void driver_close_device(void* driver_data) {
    SimDevice* d = driver_data;
    pthread_mutex_lock(&d->mu);
    d->stop = 1;
    pthread_cond_broadcast(&d->cv);
    pthread_mutex_unlock(&d->mu);
    /* A dispatch under way is waited for here; destroying the lock or freeing the device before
       the join would pull them from under the thread. */
    pthread_join(d->thread, NULL);
    pthread_cond_destroy(&d->cv);
    pthread_mutex_destroy(&d->mu);
    free(d);
}
