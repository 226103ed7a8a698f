/* Asks the platform's resource manager for the media components before they are used, and
 * learns when it takes them back. Each function answers 1 on success, 0 on failure. */
#ifndef QZ_RESMGR_H
#define QZ_RESMGR_H

#ifdef __cplusplus
extern "C" {
#endif

#define QZ_RESMGR_EXPORT __attribute__((visibility("default")))

/* Registers with the resource manager (ending an earlier registration first). */
QZ_RESMGR_EXPORT int qz_resmgr_register(void);
/* Gives everything back and ends the registration. */
QZ_RESMGR_EXPORT int qz_resmgr_deregister(void);
/* Requests the components and waits up to 2 seconds for the grant: 1 when they are held. */
QZ_RESMGR_EXPORT int qz_resmgr_do_request(void);
/* The function called when the resource manager takes the components back; the user stops
 * using them there. */
QZ_RESMGR_EXPORT int qz_resmgr_set_release_func(void (*func)(void));

#ifdef __cplusplus
}
#endif

#endif /* QZ_RESMGR_H */
