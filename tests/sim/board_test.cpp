/*
 * Checks how a board document is validated, completed from defaults and loaded from a device
 * folder, and pins the messages given for refused ones. Tables of small JSON texts go to
 * board_check_against with the defaults below, or to board_check for the value rules of the
 * built-in board. The tests that use a TempDevice instead write a board file first, call
 * board_load or let board() load on first use, and then read the result through board() or
 * board_value. The tables compare messages in full, so a change of wording, key path or range in
 * the checker has to be made here as well.
 */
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

// One refused document per entry. The loops below parse doc, expect the check to fail and compare
// its message, so an entry should break a single rule; with two faults the result would depend on
// the order of checking.
struct ErrorCase {
    // Shown when an expectation fails, to tell which entry of the table it was.
    const char* what;
    // JSON text, parsed by the loop before the check. It has to be well-formed, since json::parse
    // throws on a syntax error and the test would end there.
    const char* doc;
    // The whole expected message, compared for equality. It holds the JSON Pointer of the
    // offending key, except where the document itself has the wrong type and there is no key to
    // name.
    const char* message;
};

}  // namespace

// Runs against kDefaults rather than the built-in board, so these cases stay valid when the real
// sections change. The type of each default value sets what the user may give in its place.
TEST(SimBoard, RefusesWrongShapesNamingTheKey) {
    // Integers and fractions are told apart: 2.5 for lock_delay_ms, whose default is 300, is
    // refused as "a number", while true is no number at all for gain. Array elements are named by
    // index, so a bad size in the second area gives /memory/1/size. Keys under peers are free, but
    // their contents are checked against the "*" entry. A slash within a key is written ~1, as
    // JSON Pointer requires, so "a/b" appears as a~1b and can't be read as two levels.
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
        // Declared anew for each case, so a check that fails without setting a message is compared
        // as an empty string and not with the text left by the case before.
        std::string err;
        // Needed as the output argument only; what a refused document leaves in it is not looked
        // at.
        json merged;
        EXPECT_FALSE(qzsim::board_check_against(kDefaults, json::parse(c.doc), &merged, &err)) << c.what;
        EXPECT_EQ(err, c.message) << c.what;
    }
}

// Follows one accepted document through the merge, then an empty one. Objects merge key by key, a
// given array takes the place of the default array, and the elements of that array are still
// completed.
TEST(SimBoard, MergesOverDefaultsAndCompletesElements) {
    // Touches each kind of default once: a partly given object, an array with a shape, an array
    // without one, a free-form object and a null.
    const json doc = json::parse(R"({
      "tuner": { "lock_delay_ms": 50, "gain": 2 },
      "memory": [ { "name": "B", "size": 128 } ],
      "tags": [ 1, "two", {"three": 3} ],
      "peers": { "*": { "addr": 0 }, "tv": { "addr": 4 } },
      "extra": { "anything": [1] }
    })");
    json m;
    std::string err;
    // An ASSERT, because the lookups that follow mean something only if the merge has filled m.
    ASSERT_TRUE(qzsim::board_check_against(kDefaults, doc, &m, &err)) << err;
    EXPECT_EQ(m["tuner"]["lock_delay_ms"], 50);
    EXPECT_EQ(m["tuner"]["gain"], 2);           // an integer is a number
    EXPECT_EQ(m["tuner"]["name"], "t0");        // untouched keys keep their defaults
    // limits is missing from the document although its parent tuner is given, so the nested object
    // has to come over from the defaults.
    EXPECT_EQ(m["tuner"]["limits"]["max"], 10);
    ASSERT_EQ(m["memory"].size(), 1u);          // the user's array replaces the default's
    // The element gives name and size but no phy. The missing key is filled from the default
    // element, whose phy is 4096, while 128 replaces the default size of 64.
    EXPECT_EQ(m["memory"][0], json::parse(R"({"name":"B","phy":4096,"size":128})"));
    EXPECT_EQ(m["tags"].size(), 3u);            // empty default array: anything goes
    EXPECT_EQ(m["peers"], json::parse(R"({"tv":{"addr":4,"vendor":"x"}})"));  // "*" is the shape, not an entry
    // The default of extra is null, which sets no type, so an object with any content is kept as
    // it is.
    EXPECT_EQ(m["extra"]["anything"][0], 1);

    // Without a user file every key is there, free-form objects empty.
    ASSERT_TRUE(qzsim::board_check_against(kDefaults, json::object(), &m, &err)) << err;
    // The "*" entry of the defaults serves to check and complete named peers. With none given, it
    // must not turn up as a peer itself.
    EXPECT_EQ(m["peers"], json::object());
    // With no memory key in the document the default array stays, in contrast to the merge above,
    // where one user element replaced it. The same m is passed again, so this also shows that the
    // earlier result is gone.
    EXPECT_EQ(m["memory"][0]["size"], 64);
    // The second default element has no b of its own. It takes 2 from the first element, which
    // acts as the shape for the array, and keeps its own a of 3.
    EXPECT_EQ(m["presets"][1], json::parse(R"({"a":3,"b":2})"));  // default elements complete too
}

// Goes through the file on the device: untouched, wrong type, broken syntax, then valid. Each step
// writes the file before calling board_load, since it is the load that takes in the new text.
TEST(SimBoard, DeviceFileIsCheckedAndBadFilesFallBackToDefaults) {
    qztest::TempDevice dev;
    std::string err;
    ASSERT_TRUE(qzsim::board_load(&err)) << err;
    // The default device's board.json is the built-in defaults, so it passes as it is.
    EXPECT_EQ(qzsim::board(), qzsim::board_defaults());

    dev.write_board_text(R"({"memory": [ {"name": "X", "phy": 0, "size": "1"} ]})");
    EXPECT_FALSE(qzsim::board_load(&err));
    EXPECT_EQ(err, R"(board.json: "/memory/0/size": expected an integer, found a string)");
    // The refused file also had a usable name and phy, yet nothing of it is taken over: the board
    // equals the complete defaults, not a partial merge.
    EXPECT_EQ(qzsim::board(), qzsim::board_defaults());

    dev.write_board_text("{\n  \"memory\": [\n    { \"name\": \"X\",, }\n  ]\n}\n");
    EXPECT_FALSE(qzsim::board_load(&err));
    // Looks for the position only and leaves the rest of the message open.
    EXPECT_NE(err.find("board.json: invalid JSON at line 3, column 19"), std::string::npos) << err;

    // A good file after two refused ones must load, so a failure doesn't stick. The value 8192
    // differs from the 4096 used in kDefaults and is read back by its JSON Pointer.
    dev.write_board_text(R"({"memory": [ {"name": "X", "phy": 8192, "size": 16} ]})");
    ASSERT_TRUE(qzsim::board_load(&err)) << err;
    EXPECT_EQ(qzsim::board_value<uint32_t>("/memory/0/phy"), 8192u);
}

// Leaves out board_load on purpose: the first call of board() has to read the file, report the
// fault and fall back without any error being returned to the caller.
TEST(SimBoard, FirstUseOfABadFileWarnsOnceAndAnswersDefaults) {
    qztest::TempDevice dev;
    dev.write_board_text(R"({"no_such_section": 1})");
    // Has to come before the first board() call, as that is the one that prints the warning.
    qztest::capture_stderr();
    const json& b1 = qzsim::board();
    const json& b2 = qzsim::board();
    std::string err = qztest::captured_stderr();
    EXPECT_EQ(b1, qzsim::board_defaults());
    // Comparing addresses shows that the second call hands out the same object rather than
    // building another.
    EXPECT_EQ(&b1, &b2);
    // Equality, not a search: a warning repeated by the second call would make the captured text
    // longer and fail here.
    EXPECT_EQ(err, "board.json: \"/no_such_section\": unknown key\n");
}

// The built-in board's value rules: numbers within their key's range, every element of an
// array of the right shape, the memory map within the arena.
TEST(SimBoard, RefusesValuesOutOfRangeAndBadArrayElements) {
    // Mostly values just outside a limit, such as 16777217 for a block of at most 16777216 or 256
    // for a byte. The arena case is different: a size of 268435456 is within the range of its own
    // key, so it is the total that is refused, at 268439552, which is 4096 more than the arena
    // maps. Positions count from 0, so the 256 in [64,256] is reported as frame/1.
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
        // Keys whose range starts above 0: a 0 is out of range as much as one over the top.
        {"receive FIFO of no frames", R"({"cec":{"rx_fifo_size":0}})",
         R"(board.json: "/cec/rx_fifo_size": 0 is out of range (1 to 255))"},
        {"IFSC 0", R"({"smc":{"slots":[{"ifsc":0}]}})",
         R"(board.json: "/smc/slots/0/ifsc": 0 is out of range (1 to 254))"},
        {"erase block of no bytes", R"({"flash":{"spi":{"erase_block":0}}})",
         R"(board.json: "/flash/spi/erase_block": 0 is out of range (1 to 16777216))"},
        {"erase block of no bytes, other medium", R"({"flash":{"emmc":{"erase_block":0}}})",
         R"(board.json: "/flash/emmc/erase_block": 0 is out of range (1 to 16777216))"},
        {"erase block over its top", R"({"flash":{"emmc":{"erase_block":16777217}}})",
         R"(board.json: "/flash/emmc/erase_block": 16777217 is out of range (1 to 16777216))"},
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
    // board_check takes no defaults argument and gives back no merged document, so these cases
    // depend on the sections and ranges of the built-in board.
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
        R"({"cec":{"rx_fifo_size":1},"smc":{"slots":[{"ifsc":1}]},"flash":{"spi":{"erase_block":1}}})",
        R"({"cec":{"rx_fifo_size":255},"flash":{"emmc":{"erase_block":16777216}}})",
        R"({"cec":{"inject":[{"at_ms":600,"frame":[64,4]}, {}]}})",
        R"({"ir":{"keys":[{"at_ms":10,"key":4}]}})",
    };
    // The ends of a range belong to it: 1 and 255 both pass for rx_fifo_size, and -1 for
    // preempt_after_ms. The chip_id is 2^64 - 1, which passes only if it is handled as an unsigned
    // 64-bit number.
    for (const char* doc : good) {
        std::string err;
        EXPECT_TRUE(qzsim::board_check(json::parse(doc), &err)) << doc << ": " << err;
    }
    qztest::TempDevice dev(json::parse(R"({"cec":{"inject":[{"frame":[64]}, {}]}})"));
    std::string err;
    // Stops the test on failure, because board() would then answer the defaults and the lookup
    // below would not concern the frames of this file.
    ASSERT_TRUE(qzsim::board_load(&err)) << err;
    // The second frame was given as {}, and both of its keys are filled in: at_ms as 0 and frame
    // as an empty array.
    EXPECT_EQ(qzsim::board()["cec"]["inject"][1], json::parse(R"({"at_ms":0,"frame":[]})"));
}

// Covers rules that a type alone can't express: the form of a string, and numbers whose limits
// come from what they measure, such as a percentage or an error rate of 0 to 1.
TEST(SimBoard, RefusesStringsOfTheWrongFormAndNumbersOutsideTheirPhysicalRange) {
    // Holds std::string where ErrorCase holds pointers, because the entry with an overlong
    // environment value joins its text at run time and the table has to own the result.
    struct Case {
        const char* what;
        std::string doc, message;
    };
    // A refused string is quoted in JSON form, so a newline shows as \n and the message stays on
    // one line. Long values are cut after 75 characters and end in "...": the 256 letters v show
    // as 75, and the ATR of 34 bytes, 101 characters with its spaces, stops after 25 bytes. The
    // key that is not hex has exactly 32 characters, so its length passes and its digits are what
    // is refused. For env_defaults the name chosen by the user is checked as well as the value.
    const Case cases[] = {
        {"ATR of control bytes", R"({"smc":{"slots":[{"atr":"\u0002\n"}]}})",
         R"(board.json: "/smc/slots/0/atr": "\u0002\n" is not an answer to reset: 2 to 33 hex bytes such as "3B 7A 13", the first 3B or 3F)"},
        {"ATR not starting 3B or 3F", R"({"smc":{"slots":[{"atr":"02 0A"}]}})",
         R"(board.json: "/smc/slots/0/atr": "02 0A" is not an answer to reset: 2 to 33 hex bytes such as "3B 7A 13", the first 3B or 3F)"},
        {"ATR with a three-digit byte", R"({"smc":{"slots":[{"atr":"3B 7A1 13"}]}})",
         R"(board.json: "/smc/slots/0/atr": "3B 7A1 13" is not an answer to reset: 2 to 33 hex bytes such as "3B 7A 13", the first 3B or 3F)"},
        {"ATR of 34 bytes", R"({"smc":{"slots":[{"atr":"3B 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"}]}})",
         R"(board.json: "/smc/slots/0/atr": "3B 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ..." is not an answer to reset: 2 to 33 hex bytes such as "3B 7A 13", the first 3B or 3F)"},
        {"reply with no status word", R"({"smc":{"slots":[{"apdus":[{"reply":"90"}]}]}})",
         R"(board.json: "/smc/slots/0/apdus/0/reply": "90" is not a reply APDU: 2 to 258 hex bytes, the status word last)"},
        {"command shorter than its header", R"({"smc":{"slots":[{"apdus":[{"command":"D2 42 00"}]}]}})",
         R"(board.json: "/smc/slots/0/apdus/0/command": "D2 42 00" is not a command APDU: 4 to 261 hex bytes)"},
        {"EDC neither lrc nor crc", R"({"smc":{"slots":[{"edc":"CRC16"}]}})",
         R"(board.json: "/smc/slots/0/edc": "CRC16" is not the error detection code: "lrc" or "crc")"},
        {"PVR key of 31 digits", R"({"pvr":{"key":"c3d1f07a9e25b6d4081fa3c7e95d2b6"}})",
         R"(board.json: "/pvr/key": "c3d1f07a9e25b6d4081fa3c7e95d2b6" is not an AES-128 key: 32 hex digits)"},
        {"PVR key not hex", R"({"pvr":{"key":"not-a-key-not-a-key-not-a-key-ab"}})",
         R"(board.json: "/pvr/key": "not-a-key-not-a-key-not-a-key-ab" is not an AES-128 key: 32 hex digits)"},
        {"CEC physical address of five parts", R"({"cec":{"peers":[{"physical":"1.0.0.0.0"}]}})",
         R"(board.json: "/cec/peers/0/physical": "1.0.0.0.0" is not a physical address: four numbers 0 to 15 joined by dots, such as "1.0.0.0")"},
        {"CEC physical part over 15", R"({"cec":{"peers":[{"physical":"16.0.0.0"}]}})",
         R"(board.json: "/cec/peers/0/physical": "16.0.0.0" is not a physical address: four numbers 0 to 15 joined by dots, such as "1.0.0.0")"},
        {"OSD name of 15 characters", R"({"cec":{"peers":[{"osd_name":"123456789012345"}]}})",
         R"(board.json: "/cec/peers/0/osd_name": "123456789012345" is not an OSD name: 1 to 14 printable ASCII characters)"},
        {"unknown standard", R"({"tuner":{"channels":[{"standard":"dvbc"}]}})",
         R"(board.json: "/tuner/channels/0/standard": "dvbc" is not a standard: DVBT, DVBC, DVBS, DTMB, ATSC, PAL, SEC, NTSC, ISDBC, DVBT2, ISDBT or ISDBS)"},
        {"quality as a per mille", R"({"tuner":{"channels":[{"quality":1000}]}})",
         R"(board.json: "/tuner/channels/0/quality": 1000 is out of range (0 to 100))"},
        {"strength 4000", R"({"tuner":{"channels":[{"strength":4000}]}})",
         R"(board.json: "/tuner/channels/0/strength": 4000 is out of range (0 to 100))"},
        {"BER over 1", R"({"tuner":{"channels":[{"ber":2.5}]}})",
         R"(board.json: "/tuner/channels/0/ber": 2.5 is out of range (0 to 1))"},
        {"negative BER", R"({"tuner":{"channels":[{"ber":-0.1}]}})",
         R"(board.json: "/tuner/channels/0/ber": -0.1 is out of range (0 to 1))"},
        {"IFSC 255", R"({"smc":{"slots":[{"ifsc":255}]}})",
         R"(board.json: "/smc/slots/0/ifsc": 255 is out of range (1 to 254))"},
        {"logical address 16", R"({"cec":{"peers":[{"logical":16}]}})",
         R"(board.json: "/cec/peers/0/logical": 16 is out of range (0 to 15))"},
        {"GPIO timeline from another start", R"({"gpio":{"inputs":[{"from":"open"}]}})",
         R"(board.json: "/gpio/inputs/0/from": "open" is not a start of the input's timeline: "init" or "interrupt")"},
        {"input type of another chip", R"({"extin":{"inputs":[{"type":"dvi"}]}})",
         R"(board.json: "/extin/inputs/0/type": "dvi" is not an input type: ypbpr, vga, hdmi, cvbs, svideo or scart)"},
        {"area name with a space", R"({"memory":[{"name":"E SECURE"}]})",
         R"(board.json: "/memory/0/name": "E SECURE" is not an area name: 1 to 63 letters, digits or '_')"},
        {"stream path with a newline", R"({"tuner":{"channels":[{"stream":"streams/a.ts\nb"}]}})",
         R"(board.json: "/tuner/channels/0/stream": "streams/a.ts\nb" is not a path: at most 4095 bytes, no control characters)"},
        {"environment value over 255", R"({"flash":{"env_defaults":{"a":")" + std::string(256, 'v') + R"("}}})",
         R"(board.json: "/flash/env_defaults/a": ")" + std::string(75, 'v') + R"(..." is not an environment value: at most 255 characters, no control characters)"},
        {"environment name with '='", R"({"flash":{"env_defaults":{"a=b":"1"}}})",
         R"(board.json: "/flash/env_defaults/a=b": a variable name is 1 to 255 characters, with no '=' in it)"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_FALSE(qzsim::board_check(json::parse(c.doc), &err)) << c.what;
        EXPECT_EQ(err, c.message) << c.what;
    }
    // Each check holds at start: a device whose board has one is refused with its message.
    qztest::TempDevice dev;
    // The same ATR as in the second entry of the table, this time read from the device's file.
    qztest::write_file(dev.board_file(), R"({"smc":{"slots":[{"atr":"02 0A"}]}})");
    std::string err;
    EXPECT_FALSE(qzsim::board_load(&err));
    // Searching for the key path is enough here, as the full wording is already compared in the
    // table.
    EXPECT_NE(err.find("\"/smc/slots/0/atr\""), std::string::npos) << err;
    // Several of these sit on a limit: "3F 00" and "6A 82" have the minimum of two bytes, the
    // command has its minimum of four, the OSD name has all 14 characters, and quality 100 and
    // strength 0 are the ends of their range. Hex digits may be of either case, as "3b 7a 13"
    // shows.
    const char* good[] = {
        R"({"smc":{"slots":[{"atr":"3F 00","edc":"crc","apdus":[{"command":"00 A4 04 00","reply":"6A 82"}]}]}})",
        R"({"smc":{"slots":[{"atr":"3b 7a 13"}]}})",
        R"({"pvr":{"key":"00112233445566778899AABBCCDDEEFF"}})",
        R"({"cec":{"peers":[{"physical":"15.15.0.0","osd_name":"12345678901234"}]}})",
        R"({"tuner":{"channels":[{"quality":100,"strength":0,"ber":0.5,"standard":"DVBT2"}]}})",
        R"({"flash":{"env_defaults":{"bootdelay":"3"}}})",
    };
    for (const char* doc : good) {
        std::string err;
        // Prints the document with the message, since this list has no description to tell its
        // entries apart.
        EXPECT_TRUE(qzsim::board_check(json::parse(doc), &err)) << doc << ": " << err;
    }
}
