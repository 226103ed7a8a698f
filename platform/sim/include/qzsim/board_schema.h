// The board.json shape rules on their own, for tests and tools that check a document against
// defaults other than the built-in ones.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace qzsim {

// Checks `doc` against `defaults` and merges it over them into *merged:
//  - a key the defaults do not have is refused, and so is a value of another type (an integer
//    default needs an integer; a number default takes any number);
//  - in an array whose default has an element, each element is checked against and
//    completed from the default's first element; an empty default array takes anything;
//  - an object whose only key is "*" takes any key, each value shaped like the "*" value
//    (a "*" key in the document is the shape shown to users and is dropped);
//  - a null default takes anything.
// The error names the key path: board.json: "/tuner/lock_delay_ms": expected an integer, found a string
bool board_check_against(const nlohmann::json& defaults, const nlohmann::json& doc, nlohmann::json* merged,
                         std::string* error);

}  // namespace qzsim
