// The environment image of a flash device, as the boot loader keeps it: a CRC-32 of the rest
// (little-endian) in the first four bytes, then "name=value" texts each ended by a NUL, and a
// second NUL after the last. Pure functions over a buffer of a given size: they never read or
// write past it, whatever the buffer holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qzmodel::flashenv {

using Vars = std::vector<std::pair<std::string, std::string>>;

uint32_t crc32(const uint8_t* data, size_t n);
// False for an image shorter than its CRC or whose CRC does not match.
bool crc_ok(const uint8_t* img, size_t n);

// The variables in image order. An entry without '=' is skipped; an entry that runs to the end
// of the image without its NUL is not a variable.
Vars parse(const uint8_t* img, size_t n);

// The image of `vars` (CRC set, the rest zero); false when they do not fit, the image unchanged.
bool build(uint8_t* img, size_t n, const Vars& vars);

// Adds or replaces `name`, or deletes it for an empty value; false (image unchanged) for an
// empty name, a name with '=', a NUL in either text, or no room.
bool set(uint8_t* img, size_t n, std::string_view name, std::string_view value);

// The variables of `current` with the edits that made `mine` of `base` (an added or changed
// value set, a variable `base` has and `mine` lacks deleted), in `current`'s order, the new ones
// after: what a writer that loaded `base` means to store over what another wrote meanwhile.
Vars merge(const Vars& current, const Vars& base, const Vars& mine);

// The value of the variable whose whole name is `name`; false when absent.
bool find(const uint8_t* img, size_t n, std::string_view name, std::string* value);

}  // namespace qzmodel::flashenv
