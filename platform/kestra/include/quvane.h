/* The media player library: it starts and stops the media-codec coprocessor, which then
 * speaks with this side over the mailbox (kestra.h). */
#ifndef QUVANE_H
#define QUVANE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Starts the coprocessor's media player; non-zero on success (also when it already runs). */
int ZApp_MediaCodec_Initialize(void);
/* Stops it and waits until it has; harmless when it does not run. */
void ZApp_MediaCodec_Destroy(void);

#ifdef __cplusplus
}
#endif

#endif /* QUVANE_H */
