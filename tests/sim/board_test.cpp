#include <gtest/gtest.h>

#include "capture.h"
#include "qzsim/board_schema.h"
#include "qzsim/qzsim.h"
#include "qztest.h"

using nlohmann::json;

namespace {

// A small set of defaults showing every kind of rule.
const json kDefaults = json::parse(R"({
  "tuner": { "lock_delay_ms": 300, "gain": 1.5, "name": "t0", "enabled": true,
             "limits": { "min": 0, "max": 10 } },
  "memory": [ { "name": "A", "phy": 4096, "size": 64 } ],
  "tags": [],
  "presets": [ { "a": 1, "b": 2 }, { "a": 3 } ],
  "peers": { "*": { "addr": 0, "vendor": "x" } },
  "extra": null
})");

struct ErrorCase {
    const char* what;
    const char* doc;
    const char* message;
};

}  // namespace

TEST(SimBoard, RefusesWrongShapesNamingTheKey) {
    const ErrorCase cases[] = {
        {"string for integer", R"({"tuner":{"lock_delay_ms":"300"}})",
         R"(board.json: "/tuner/lock_delay_ms": expected an integer, found a string)"},
        {"fraction for integer", R"({"tuner":{"lock_delay_ms":2.5}})",
         R"(board.json: "/tuner/lock_delay_ms": expected an integer, found a number)"},
        {"bool for number", R"({"tuner":{"gain":true}})",
         R"(board.json: "/tuner/gain": expected a number, found a boolean)"},
        {"number for string", R"({"tuner":{"name":7}})", R"(board.json: "/tuner/name": expected a string, found an integer)"},
        {"string for bool", R"({"tuner":{"enabled":"yes"}})",
         R"(board.json: "/tuner/enabled": expected a boolean, found a string)"},
        {"array for object", R"({"tuner":{"limits":[1]}})",
         R"(board.json: "/tuner/limits": expected an object, found an array)"},
        {"object for array", R"({"memory":{}})", R"(board.json: "/memory": expected an array, found an object)"},
        {"unknown key", R"({"tuner":{"lock_delay":1}})", R"(board.json: "/tuner/lock_delay": unknown key)"},
        {"unknown section", R"({"tunr":{}})", R"(board.json: "/tunr": unknown key)"},
        {"unknown nested key", R"({"tuner":{"limits":{"mid":5}}})", R"(board.json: "/tuner/limits/mid": unknown key)"},
        {"bad array element", R"({"memory":[{"name":"B"},{"size":"big"}]})",
         R"(board.json: "/memory/1/size": expected an integer, found a string)"},
        {"unknown key in array element", R"({"memory":[{"nam":"B"}]})", R"(board.json: "/memory/0/nam": unknown key)"},
        {"free-form entry of wrong shape", R"({"peers":{"tv":{"addr":"0"}}})",
         R"(board.json: "/peers/tv/addr": expected an integer, found a string)"},
        {"unknown key in free-form entry", R"({"peers":{"tv":{"port":1}}})", R"(board.json: "/peers/tv/port": unknown key)"},
        {"key with slash is escaped", R"({"peers":{"a/b":{"addr":"0"}}})",
         R"(board.json: "/peers/a~1b/addr": expected an integer, found a string)"},
        {"not an object", R"([1,2])", R"(board.json: expected an object, found an array)"},
    };
    for (const auto& c : cases) {
        std::string err;
        json merged;
        EXPECT_FALSE(qzsim::board_check_against(kDefaults, json::parse(c.doc), &merged, &err)) << c.what;
        EXPECT_EQ(err, c.message) << c.what;
    }
}

TEST(SimBoard, MergesOverDefaultsAndCompletesElements) {
    const json doc = json::parse(R"({
      "tuner": { "lock_delay_ms": 50, "gain": 2 },
      "memory": [ { "name": "B", "size": 128 } ],
      "tags": [ 1, "two", {"three": 3} ],
      "peers": { "*": { "addr": 0 }, "tv": { "addr": 4 } },
      "extra": { "anything": [1] }
    })");
    json m;
    std::string err;
    ASSERT_TRUE(qzsim::board_check_against(kDefaults, doc, &m, &err)) << err;
    EXPECT_EQ(m["tuner"]["lock_delay_ms"], 50);
    EXPECT_EQ(m["tuner"]["gain"], 2);           // an integer is a number
    EXPECT_EQ(m["tuner"]["name"], "t0");        // untouched keys keep their defaults
    EXPECT_EQ(m["tuner"]["limits"]["max"], 10);
    ASSERT_EQ(m["memory"].size(), 1u);          // the user's array replaces the default's
    EXPECT_EQ(m["memory"][0], json::parse(R"({"name":"B","phy":4096,"size":128})"));
    EXPECT_EQ(m["tags"].size(), 3u);            // empty default array: anything goes
    EXPECT_EQ(m["peers"], json::parse(R"({"tv":{"addr":4,"vendor":"x"}})"));  // "*" is the shape, not an entry
    EXPECT_EQ(m["extra"]["anything"][0], 1);

    // Without a user file every key is there, free-form objects empty.
    ASSERT_TRUE(qzsim::board_check_against(kDefaults, json::object(), &m, &err)) << err;
    EXPECT_EQ(m["peers"], json::object());
    EXPECT_EQ(m["memory"][0]["size"], 64);
    EXPECT_EQ(m["presets"][1], json::parse(R"({"a":3,"b":2})"));  // default elements complete too
}

TEST(SimBoard, DeviceFileIsCheckedAndBadFilesFallBackToDefaults) {
    qztest::TempDevice dev;
    std::string err;
    ASSERT_TRUE(qzsim::board_load(&err)) << err;
    // The default device's board.json is the built-in defaults, so it passes as it is.
    EXPECT_EQ(qzsim::board(), qzsim::board_defaults());

    dev.write_board_text(R"({"memory": [ {"name": "X", "phy": 0, "size": "1"} ]})");
    EXPECT_FALSE(qzsim::board_load(&err));
    EXPECT_EQ(err, R"(board.json: "/memory/0/size": expected an integer, found a string)");
    EXPECT_EQ(qzsim::board(), qzsim::board_defaults());

    dev.write_board_text("{\n  \"memory\": [\n    { \"name\": \"X\",, }\n  ]\n}\n");
    EXPECT_FALSE(qzsim::board_load(&err));
    EXPECT_NE(err.find("board.json: invalid JSON at line 3, column 19"), std::string::npos) << err;

    dev.write_board_text(R"({"memory": [ {"name": "X", "phy": 8192, "size": 16} ]})");
    ASSERT_TRUE(qzsim::board_load(&err)) << err;
    EXPECT_EQ(qzsim::board_value<uint32_t>("/memory/0/phy"), 8192u);
}

TEST(SimBoard, FirstUseOfABadFileWarnsOnceAndAnswersDefaults) {
    qztest::TempDevice dev;
    dev.write_board_text(R"({"no_such_section": 1})");
    qztest::capture_stderr();
    const json& b1 = qzsim::board();
    const json& b2 = qzsim::board();
    std::string err = qztest::captured_stderr();
    EXPECT_EQ(b1, qzsim::board_defaults());
    EXPECT_EQ(&b1, &b2);
    EXPECT_EQ(err, "board.json: \"/no_such_section\": unknown key\n");
}

// The built-in board's value rules: numbers within their key's range, every element of an
// array of the right shape, the memory map within the arena.
TEST(SimBoard, RefusesValuesOutOfRangeAndBadArrayElements) {
    const ErrorCase cases[] = {
        {"negative flash size", R"({"flash":{"emmc":{"size":-1}}})",
         R"(board.json: "/flash/emmc/size": -1 is out of range (0 to 1073741824))"},
        {"flash larger than its image may be", R"({"flash":{"spi":{"size":4294967295}}})",
         R"(board.json: "/flash/spi/size": 4294967295 is out of range (0 to 1073741824))"},
        {"negative area size", R"({"memory":[{"name":"A"},{"name":"B"},{"name":"C","size":-1}]})",
         R"(board.json: "/memory/2/size": -1 is out of range (0 to 268435456))"},
        {"2^40 for a 32-bit key", R"({"tuner":{"lock_delay_ms":1099511627776}})",
         R"(board.json: "/tuner/lock_delay_ms": 1099511627776 is out of range (0 to 4294967295))"},
        {"negative for an unsigned key", R"({"cec":{"answer_delay_ms":-5}})",
         R"(board.json: "/cec/answer_delay_ms": -5 is out of range (0 to 4294967295))"},
        {"below a signed key's floor", R"({"rm":{"preempt_after_ms":-2}})",
         R"(board.json: "/rm/preempt_after_ms": -2 is out of range (-1 to 2147483647))"},
        {"frame byte over 255", R"({"cec":{"inject":[{"frame":[64,256]}]}})",
         R"(board.json: "/cec/inject/0/frame/1": 256 is out of range (0 to 255))"},
        {"factory record byte over 255", R"({"atv":{"vd_factory":[1,2,300]}})",
         R"(board.json: "/atv/vd_factory/2": 300 is out of range (0 to 255))"},
        {"areas larger than the arena", R"({"memory":[{"name":"A","size":268435456}]})",
         R"(board.json: "/memory": the areas need 268439552 bytes, more than the 268435456 the arena maps)"},
        {"integer for an injected frame", R"({"cec":{"inject":[1]}})",
         R"(board.json: "/cec/inject/0": expected an object, found an integer)"},
        {"string for an injected frame", R"({"cec":{"inject":["x"]}})",
         R"(board.json: "/cec/inject/0": expected an object, found a string)"},
        {"string in a frame", R"({"cec":{"inject":[{"frame":["x"]}]}})",
         R"(board.json: "/cec/inject/0/frame/0": expected an integer, found a string)"},
        {"unknown key in an injected frame", R"({"cec":{"inject":[{"at":1}]}})",
         R"(board.json: "/cec/inject/0/at": unknown key)"},
        {"integer for a key step", R"({"ir":{"keys":[1]}})", R"(board.json: "/ir/keys/0": expected an object, found an integer)"},
        {"string for a bad block", R"({"flash":{"emmc":{"bad_blocks":["3"]}}})",
         R"(board.json: "/flash/emmc/bad_blocks/0": expected an integer, found a string)"},
        {"object for a teletext line", R"({"atv":{"ttx_lines":[{}]}})",
         R"(board.json: "/atv/ttx_lines/0": expected an integer, found an object)"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_FALSE(qzsim::board_check(json::parse(c.doc), &err)) << c.what;
        EXPECT_EQ(err, c.message) << c.what;
    }

    // Within range and of the right shape: taken, elements completed from their shape.
    const char* good[] = {
        R"({"flash":{"emmc":{"size":1073741824}}})",
        R"({"sys":{"chip_id":18446744073709551615}})",
        R"({"rm":{"preempt_after_ms":-1}})",
        R"({"cec":{"inject":[{"at_ms":600,"frame":[64,4]}, {}]}})",
        R"({"ir":{"keys":[{"at_ms":10,"key":4}]}})",
    };
    for (const char* doc : good) {
        std::string err;
        EXPECT_TRUE(qzsim::board_check(json::parse(doc), &err)) << doc << ": " << err;
    }
    qztest::TempDevice dev(json::parse(R"({"cec":{"inject":[{"frame":[64]}, {}]}})"));
    std::string err;
    ASSERT_TRUE(qzsim::board_load(&err)) << err;
    EXPECT_EQ(qzsim::board()["cec"]["inject"][1], json::parse(R"({"at_ms":0,"frame":[]})"));
}
