// The common steps of one display flow: the handle check, the call (0 and 5 succeed), the
// flow's output, the verdict.
#pragma once

#include <cstdio>

#include "dtv/dtv_verdict.h"
#include "qz_display.h"

#define DISP_TAG "qz_demo_display"

namespace qz_demo_display_flow {

constexpr QZ_HANDLE kNone = QZ_INVALID_HANDLE;

inline void null_line(const char* name) {
    std::printf("[%s] HANDLE is NULL, please open display/window firstly!\n", name);
}

// `tested` is the handle of step 1, or kNone's address-free form: pass has_handle = false.
template <class Call, class Print>
QZ_U32 run_op(const char* name, int line, bool has_handle, QZ_HANDLE tested, Call call, Print print) {
    if (has_handle && tested == kNone) {
        null_line(name);
        return 0;
    }
    QZ_RESULT r = call();
    if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) {
        DTV_VERDICT_FAIL(DISP_TAG, line, name);
        return 0;
    }
    print(r);
    DTV_VERDICT_PASS(DISP_TAG, line, name);
    return 1;
}

}  // namespace qz_demo_display_flow

#define OP_H(h, call) qz_demo_display_flow::run_op(__FUNCTION__, __LINE__, true, h, [&] { return call; }, [](QZ_RESULT) {})
// The print runs in a lambda, where __FUNCTION__ names the lambda: it names its flow by
// flow_name, taken in the flow itself.
#define OP_H_PRINT(h, call, ...) qz_demo_display_flow::run_op(__FUNCTION__, __LINE__, true, h, [&] { return call; }, [&, flow_name = __FUNCTION__](QZ_RESULT r) { (void)r; (void)flow_name; __VA_ARGS__; })
#define OP(call) qz_demo_display_flow::run_op(__FUNCTION__, __LINE__, false, qz_demo_display_flow::kNone, [&] { return call; }, [](QZ_RESULT) {})
