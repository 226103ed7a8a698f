// PVR console commands of the script family and the stand-alone menu.
#include <cstdlib>
#include <initializer_list>
#include <cstring>

#include "dtv_input.h"
#include "qz_cipher.h"
#include "qz_demo_pvr.h"
#include "qz_dmx.h"

// Gives the PVR flows a console face in two ways. The script commands hand their arguments to a
// flow or a cipher call and return 1 whatever that call reported, so the return value tells a
// caller nothing about success. DEMO_PVR_main instead installs the environment, reads one line at
// a time, splits it into words and calls the flows directly, also without looking at their
// results. Both ways work on the same PVR globals, such as the cipher flag, the cipher handle and
// the recorder handle.
QZ_U32 QZ_DEMO_SCRIPT_PVR_CIPHERInit(QZ_U8 bCipher) {
    _bPvrCipherEnable = bCipher;
    if (bCipher == 1 && _QZ_DEMO_PVR_CIPHER_Init() != 1) _bPvrCipherEnable = 0;  // never record in clear by mistake
    return 1;
}

// The flag guards the teardown: once it is 0, a second call closes nothing. The handle is
// invalidated right after the close so that no later code can use the closed one.
QZ_U32 QZ_DEMO_SCRIPT_PVR_CIPHERDeInit(void) {
    if (_bPvrCipherEnable) {
        QZ_CIPHER_Close(_hPvrCipher);
        _hPvrCipher = QZ_INVALID_HANDLE;
        QZ_CIPHER_DeInit();
        _bPvrCipherEnable = 0;
    }
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_PVR_RecInit(QZ_U16 u16Pid1, QZ_U16 u16Pid2, QZ_U16 u16Pid3, QZ_U16 u16Pid4) {
    if (_QZ_DEMO_PVR_RecordInit() == 1) {
        // PID 0 carries the PAT in a transport stream, so it is recorded besides the four given
        // PIDs to let a player find the programs. When the recorder could not be set up, no PID is
        // added at all.
        QZ_DMX_RecAddPid(_hPvrDmxRec, 0);
        for (QZ_U16 pid : {u16Pid1, u16Pid2, u16Pid3, u16Pid4}) QZ_DMX_RecAddPid(_hPvrDmxRec, pid);
    }
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_PVR_RecStart(const char* pszFile) {
    QZ_DEMO_PVR_RecordStart(pszFile);
    return 1;
}
QZ_U32 QZ_DEMO_SCRIPT_PVR_RecStop(void) {
    QZ_DEMO_PVR_RecordStop();
    return 1;
}
QZ_U32 QZ_DEMO_SCRIPT_PVR_PlaybackInit(void) {
    QZ_DEMO_PVR_PlaybackInit();
    return 1;
}
QZ_U32 QZ_DEMO_SCRIPT_PVR_PlaybackStart(const char* pszFile, QZ_U32 u32VideoPid, QZ_U32 u32AudioPid,
                                        QZ_U32 u32VideoCodec, QZ_U32 u32AudioCodec) {
    QZ_DEMO_PVR_PlaybackStart(pszFile, u32VideoPid, u32AudioPid, u32VideoCodec, u32AudioCodec);
    return 1;
}
QZ_U32 QZ_DEMO_SCRIPT_PVR_PlaybackPause(void) {
    QZ_DEMO_PVR_PlaybackPause();
    return 1;
}
QZ_U32 QZ_DEMO_SCRIPT_PVR_PlaybackResume(void) {
    QZ_DEMO_PVR_PlaybackResume();
    return 1;
}
QZ_U32 QZ_DEMO_SCRIPT_PVR_PlaybackSetSpeed(QZ_U32 u32Speed) {
    QZ_DEMO_PVR_PlaybackSetSpeed(u32Speed);
    return 1;
}
QZ_U32 QZ_DEMO_SCRIPT_PVR_PlaybackStop(void) {
    QZ_DEMO_PVR_PlaybackStop();
    return 1;
}

int DEMO_PVR_main(int argc, char** argv) {
    std::printf("pvr test start.\n");
    // A missing cipher flag means no cipher.
    QZ_U8 cipher = argc > 1 && argv && argv[1] ? static_cast<QZ_U8>(std::atoi(argv[1])) : 0;
    QZ_DEMO_PVR_InstallEnv(cipher, 0, 0, 0, 0);
    char previous[256] = "";
    char line[256];
    // Blocks on its input a line at a time, and ends at the end of input.
    for (;;) {
        if (!dtv_read_line(line, sizeof line)) {
            QZ_DEMO_PVR_UninstallEnv();
            std::printf("pvr test end \n");
            return 0;
        }
        // Echoes the first word of the line before this one, so the first round prints an empty
        // name.
        std::printf("Command: %s\n", previous);
        char words[6][256];
        std::memset(words, 0, sizeof words);
        int w = 0;
        size_t len = 0;
        // Splits at single spaces and newlines into at most six words: "pvr_record_start a.ts"
        // gives words[0] and words[1]. Two spaces in a row leave an empty word between them and
        // shift the later arguments by one.
        for (const char* c = line; *c && w < 6; ++c) {
            if (*c == ' ' || *c == '\n') {
                ++w;
                len = 0;
            } else if (len + 1 < sizeof words[0]) {
                // The length test before this keeps the last byte of each word at the zero from
                // the memset, so every word stays terminated.
                words[w][len++] = *c;
            }
        }
        std::strcpy(previous, words[0]);
        const char* cmd = words[0];
        // A missing or non-numeric word converts to 0, so arguments left out reach the flow as 0.
        auto num = [&](int i) { return static_cast<QZ_U32>(std::atoi(words[i])); };
        if (!std::strcmp(cmd, "pvr_record_start_dtv")) QZ_DEMO_PVR_RecordStartDTV(num(1), num(2), num(3), num(4), num(5));
        else if (!std::strcmp(cmd, "pvr_record_stop_dtv")) QZ_DEMO_PVR_RecordStopDTV();
        else if (!std::strcmp(cmd, "pvr_record_init")) QZ_DEMO_PVR_RecordInit();
        else if (!std::strcmp(cmd, "pvr_record_start")) QZ_DEMO_PVR_RecordStart(words[1]);
        else if (!std::strcmp(cmd, "pvr_record_stop")) QZ_DEMO_PVR_RecordStop();
        else if (!std::strcmp(cmd, "pvr_playback_init")) QZ_DEMO_PVR_PlaybackInit();
        else if (!std::strcmp(cmd, "pvr_playback_start")) QZ_DEMO_PVR_PlaybackStart(words[1], num(2), num(3), num(4), num(5));
        else if (!std::strcmp(cmd, "pvr_playback_pause")) QZ_DEMO_PVR_PlaybackPause();
        else if (!std::strcmp(cmd, "pvr_playback_resume")) QZ_DEMO_PVR_PlaybackResume();
        else if (!std::strcmp(cmd, "pvr_playback_stop")) QZ_DEMO_PVR_PlaybackStop();
        else if (!std::strcmp(cmd, "pvr_play_setspeed")) QZ_DEMO_PVR_PlaybackSetSpeed(num(1));
        else if (!std::strcmp(cmd, "pvr_uninstallenv")) {
            // Same teardown as at the end of input; these are the two ways out of the loop. A line
            // that matches no command is ignored without a message.
            QZ_DEMO_PVR_UninstallEnv();
            std::printf("pvr test end \n");
            return 0;
        }
    }
}
