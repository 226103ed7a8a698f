// A model module taken fully down (every nested Init undone), so that a test of a binary run
// whole starts on its own board: a module an earlier test left up keeps that test's board
// and open objects, since a repeated Init only counts.
#pragma once

#include "qz_common.h"

namespace qztest {

inline void take_down(QZ_RESULT (*deinit)()) {
    for (int i = 0; i < 64 && deinit() == QZ_OK; ++i) {
    }
}

}  // namespace qztest
