// Where the tests find the committed streams and fixtures: $QZ_SOURCE_DIR, else the source
// folder the test was built from.
#pragma once

#include <string>

#include "qztest.h"

namespace tstest {
inline std::string source_dir() {
    std::string s = qztest::source_dir();
#ifdef QZ_TEST_SOURCE_DIR
    if (s.empty()) s = QZ_TEST_SOURCE_DIR;
#endif
    return s;
}
}  // namespace tstest
