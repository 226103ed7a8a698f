// The main mix captured while an injection play runs: from its first sound until the play has
// stopped (four silent reads of 64 ms after the sound), bounded; the demo's audio set up and
// taken down around it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "capture.h"
#include "playback/qz_demo_inject.h"
#include "qz_acap.h"
#include "qz_audio.h"

namespace injcap {

// `play` starts the play (1 on success); `said` gets what the demo printed.
inline std::vector<int16_t> capture_play(const std::function<QZ_U32()>& play, std::string* said) {
    QZ_DEMO_SCRIPT_INJPLAY_VariableInit();
    qztest::capture_stdout();
    EXPECT_EQ(QZ_OK, QZ_AUDIO_Init(nullptr));
    EXPECT_EQ(1u, QZ_DEMO_INJECT_Init());
    EXPECT_EQ(1u, _QZ_DEMO_INJECT_OpenAudio());
    QZ_ACAP_InitParams_t init{4, 0};
    EXPECT_EQ(QZ_ACAP_Init(&init), QZ_OK);
    QZ_ACAP_OpenParams_t open{12, 0, 0, 10};
    QZ_HANDLE cap = QZ_INVALID_HANDLE;
    EXPECT_EQ(QZ_ACAP_Open(&open, &cap), QZ_OK);
    QZ_ACAP_SourceAttr_t src{12, 0, E_QZ_ACAP_DEVICE_0, E_QZ_ACAP_SOURCE_MAIN_MIX};
    EXPECT_EQ(QZ_ACAP_SetAttr(cap, QZ_ACAP_ATTR_SOURCE, &src), QZ_OK);
    EXPECT_EQ(QZ_ACAP_Start(cap), QZ_OK);
    EXPECT_EQ(1u, play());
    std::vector<int16_t> pcm;
    size_t quiet_reads = 0;
    bool heard = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until && !(heard && quiet_reads >= 4)) {
        std::vector<int16_t> buf(QZ_ACAP_READ_UNIT / 2);
        if (QZ_ACAP_Read(cap, buf.data(), QZ_ACAP_READ_UNIT) != QZ_OK) break;
        bool any = false;
        for (int16_t v : buf) any = any || v != 0;
        heard = heard || any;
        quiet_reads = any ? 0 : quiet_reads + 1;
        if (heard) pcm.insert(pcm.end(), buf.begin(), buf.end());
    }
    QZ_ACAP_Stop(cap);
    QZ_ACAP_Close(cap);
    QZ_ACAP_DeInit();
    QZ_DEMO_INJECT_Stop();
    QZ_AUDIO_Close(_hInjAudio);
    _hInjAudio = QZ_INVALID_HANDLE;
    QZ_DEMO_INJECT_DeInit();
    QZ_AUDIO_DeInit();
    *said = qztest::captured_stdout();
    return pcm;
}

}  // namespace injcap
