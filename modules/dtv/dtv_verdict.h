// The verdict lines that the auto tests read: "[AUTO_TEST][tag][line][function]auto test pass".
#pragma once

#include <cstdio>

#define DTV_VERDICT_PASS(tag, line, fn) std::printf("[AUTO_TEST][%s][%d][%s]auto test pass\n", tag, line, fn)
#define DTV_VERDICT_FAIL(tag, line, fn) std::printf("[AUTO_TEST][%s][%d][%s]auto test fail\n", tag, line, fn)

#define DMX_PASS() DTV_VERDICT_PASS("qz_demo_dmx", __LINE__, __FUNCTION__)
#define DMX_FAIL() DTV_VERDICT_FAIL("qz_demo_dmx", __LINE__, __FUNCTION__)
