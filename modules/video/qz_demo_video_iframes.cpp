// The two built-in I-frames of the demo (made by tools/make-video-fixtures), linked in as
// read-only data.
#include "video/qz_demo_video_flow.h"

// Embeds two picture files in read-only data through the assembler and hands out the pointer, byte
// length and codec of the one asked for.
#define QZ_IFRAME_STR2(x) #x
// The extra macro level expands QZ_VIDEO_DATA_DIR before it is quoted; a single level would quote
// the macro's name.
#define QZ_IFRAME_STR(x) QZ_IFRAME_STR2(x)
#define QZ_IFRAME_BLOB(sym, file)                                                                                      \
    ".balign 16\n.global " #sym "\n.hidden " #sym "\n" #sym ":\n.incbin \"" QZ_IFRAME_STR(QZ_VIDEO_DATA_DIR) "/" file \
    "\"\n.global " #sym "_end\n.hidden " #sym "_end\n" #sym "_end:\n"

// The closing .previous returns the assembler to the section it was in, so the code that follows
// does not land in .rodata.
asm(".section .rodata\n" QZ_IFRAME_BLOB(qz_demo_video_mpeg2_iframe, "iframe_mpeg2_720x576.m2v")
        QZ_IFRAME_BLOB(qz_demo_video_h264_iframe, "iframe_h264_720x576.h264") ".previous\n");

extern "C" const unsigned char qz_demo_video_mpeg2_iframe[], qz_demo_video_mpeg2_iframe_end[];
extern "C" const unsigned char qz_demo_video_h264_iframe[], qz_demo_video_h264_iframe_end[];

// The length is the end label minus the start label, so it follows the file. The data is static
// and must not be freed.
QZ_VIDEO_IFrameData_t QZ_DEMO_VIDEO_BuiltInIFrame(QZ_U32 eCodec) {
    if (eCodec == E_QZ_VIDEO_CODEC_MPEG2)
        return {qz_demo_video_mpeg2_iframe,
                static_cast<QZ_U32>(qz_demo_video_mpeg2_iframe_end - qz_demo_video_mpeg2_iframe), eCodec};
    return {qz_demo_video_h264_iframe, static_cast<QZ_U32>(qz_demo_video_h264_iframe_end - qz_demo_video_h264_iframe),
            E_QZ_VIDEO_CODEC_H264};
}
