/* The board's front-panel keypad and IR remote as DirectFB input devices: what each device is
 * and the key events it sends, at their moments after the device opens (board.json, dfb.input). */
#ifndef QZ_DFB_SIM_INPUT_H
#define QZ_DFB_SIM_INPUT_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    unsigned int at_ms;  /* after the device's open */
    int press;           /* 1 press, 0 release */
    unsigned int symbol; /* DirectFB key symbol */
    unsigned int id;     /* DirectFB key identifier */
    int code;            /* hardware key code, -1 for none */
} qz_sim_key_t;

/* The board's devices; a name of at most `len` - 1 characters; 1 for a remote control. */
int qz_sim_input_count(void);
int qz_sim_input_device(int n, char* name, unsigned int len, int* remote);
/* Up to `max` of device n's events into `out`, sorted by their moment; their number. */
int qz_sim_input_keys(int n, qz_sim_key_t* out, int max);

/* Offers the driver to DirectFB, whose library handle (dlopen) is `directfb`, before its input
 * core starts; 0 when the library lacks what the driver needs. */
int qz_sim_input_register(void* directfb);

#ifdef __cplusplus
}
#endif

#endif
