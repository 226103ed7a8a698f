// The analog-TV world shared by the tuner, the front end and the audio decoder: the board's
// channel plan ("atv" section) and what an analog tune started.
#pragma once

#include <cstdint>

#include "qz_common.h"

namespace qzmodel::atv {

// An analog tune of the tuner: takes the channel within capture_khz of the frequency.
void tuned(uint32_t frequency_khz, uint32_t tuner_mode, uint32_t audio_standard);
// The tuner's lock on an analog channel is the VIF lock.
bool vif_locked();
// Step code of the tuner's attribute 2: 62.5 kHz 2, 50 kHz 1, else 0.
uint32_t step_code();

// Attributes 14, 15, 16, 17 and 22 of an audio decoder whose input is the front end; false
// for the other attributes (the decoder answers them itself).
bool audio_set_attr(uint32_t attr, const void* value, QZ_RESULT* result);
bool audio_get_attr(uint32_t attr, void* value, QZ_RESULT* result);

}  // namespace qzmodel::atv
