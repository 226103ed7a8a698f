// What the 3D tests share: the model and the module taken down between tests, the init record
// as the unit's full dump shows it, and the traced calls after a mark.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "capture.h"
#include "console_run.h"
#include "dispout/qz_demo_v3d.h"
#include "dispout/qz_demo_v3d_script.h"
#include "qz_display.h"
#include "qz_dispout.h"
#include "qz_extin.h"
#include "qz_gpio.h"
#include "qz_pwm.h"
#include "qz_v3d.h"
#include "qztest.h"

namespace v3dtest {

inline void reset() {
    while (QZ_V3D_DeInit() == QZ_OK) {
    }
    while (QZ_PWM_DeInit() == QZ_OK) {
    }
    while (QZ_DISPOUT_DeInit() == QZ_OK) {
    }
    while (QZ_DISPLAY_DeInit() == QZ_OK) {
    }
    while (QZ_GPIO_DeInit() == QZ_OK) {
    }
    while (QZ_EXTIN_DeInit() == QZ_OK) {
    }
    bV3dDispoutOpen = bV3dFrcChip = bV3dActiveFrcPanel = 0;
    u8V3dPlatform = 0;
    _hDispoutHandle = _hV3dDisplayHandle = _hV3dSubWinHandle = _hV3dPwmHandle = QZ_INVALID_HANDLE;
    _hV3dMainWinHandle = QZ_INVALID_HANDLE;
    _hInputHandle = QZ_INVALID_HANDLE;
    _hV3d = _hV3dhandle = _hGethandle = _hDuphandle = QZ_INVALID_HANDLE;
    u32V3dMenuGetCount = u32V3dMenuDupCount = 0;
    eV3dTestCase = 0;
    _u8V3dDemoDbgLevel = 1;
    QZ_DEMO_SCRIPT_V3D_VariableInit();
}

// The init record the unit keeps, from its full dump ("[V3D] init record: 04 b4 ...").
inline std::vector<uint8_t> init_record() {
    qztest::capture_stdout();
    QZ_V3D_SetDebug(QZ_DBG_CMD_DUMP_INFO, 1);
    const std::string out = qztest::captured_stdout();
    std::vector<uint8_t> bytes;
    const std::string key = "[V3D] init record: ";
    const size_t at = out.find(key);
    if (at == std::string::npos) return bytes;
    std::istringstream s(out.substr(at + key.size(), out.find('\n', at) - at - key.size()));
    std::string hex;
    while (s >> hex) bytes.push_back(static_cast<uint8_t>(std::stoul(hex, nullptr, 16)));
    return bytes;
}

using Call = qztest::TraceCall;

// The traced calls from the `mark`-th trace line on.
inline std::vector<Call> calls_since(const qztest::TempDevice& dev, size_t mark) {
    std::vector<Call> all = qztest::trace_calls(dev);
    const size_t lines = dev.trace_lines().size();
    // trace_calls drops lines of another shape; every model line has the call's shape.
    const size_t skip = mark <= lines ? all.size() - (lines - mark) : all.size();
    return std::vector<Call>(all.begin() + static_cast<long>(std::min(skip, all.size())), all.end());
}

}  // namespace v3dtest
