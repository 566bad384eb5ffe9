/*
 * Checks how command arguments are read from JSON and which text a caller gets for a bad one.
 * `read_all` puts a payload through the reader's getters and answers either the values as JSON
 * text or the first error. The failing cases start from the payload of `valid()` and mostly change
 * one key, so the expected text can be traced to that change. The order of reads in `read_all`
 * matters, as it decides which of several mistakes is reported.
 */
#include "core/arg_reader.hpp"

#include <gtest/gtest.h>

namespace varnok::core {
namespace {

// Reads one argument of each kind the commands use, in a fixed order, and
// answers what it read; the reader's first error is what a caller would get.
std::string read_all(const Json& payload) {
    ArgReader args("probe", payload);
    auto id = args.string("id");
    auto task = args.optional_string("task");
    auto cols = args.u16("cols");
    auto height = args.number("height");
    auto login = args.boolean("login");
    auto list = args.strings("list");
    auto writable = args.optional_strings("writable");
    auto env = args.environment("env");
    auto turn = args.string_record("turn", "Turn", {"card", "action"});
    // Failure is checked once, after all the reads. The getters can be called on after a mistake,
    // and the first error is the one that is kept.
    if (args.failed()) return args.failure().text;
    // Absent optional values become null here, so the expected text shows them explicitly.
    Json read = {{"id", id}, {"task", task ? Json(*task) : Json()}, {"cols", cols}, {"height", height},
                 {"login", login}, {"list", list}, {"writable", writable ? Json(*writable) : Json()},
                 {"turn", turn}};
    // The environment is written as a list of pairs, which makes the order of its entries part of
    // the comparison.
    Json env_json = Json::array();
    for (const auto& [name, value] : env) env_json.push_back({name, value});
    read["env"] = env_json;
    return read.dump();
}

// `turn` lists its fields in reverse and has an extra one, and `env` puts B before A, so a valid
// read also shows that fields are found by name and that the environment keeps its order.
Json valid() {
    return Json::parse(R"({"id":"a","task":null,"cols":80,"height":2,"login":true,"list":["x"],
        "env":{"B":"2","A":""},"turn":{"action":"r","card":"c","extra":1}})");
}

// Replaces or adds one key in a fresh copy, so the cases cannot affect one another.
Json with(const char* key, Json value) {
    Json payload = valid();
    payload[key] = std::move(value);
    return payload;
}

Json without(const char* key) {
    Json payload = valid();
    payload.erase(key);
    return payload;
}

struct Case {
    const char* name;
    Json payload;
    std::string expected;
};

TEST(ArgReader, AnswersTheReadersTextsForEachKindOfMistake) {
    // A null counts as missing for a required key, and a payload that is not an object fails at
    // `id`, the first key read. A record may also be an array of its fields by position, so
    // `["c"]` is reported for its length of 1 and not for its type. In the last case both `turn`
    // and `cols` are wrong, and `cols` is reported because it is read earlier.
    const Case cases[] = {
        {"missing required key", without("id"), "invalid args `id` for command `probe`: command probe missing required key id"},
        {"null for a required key", with("id", nullptr), "invalid args `id` for command `probe`: command probe missing required key id"},
        {"payload not an object", Json::array(), "invalid args `id` for command `probe`: command probe missing required key id"},
        {"number for a string", with("id", 5), "invalid args `id` for command `probe`: invalid type: integer `5`, expected a string"},
        {"array for a string", with("id", Json::array({1})), "invalid args `id` for command `probe`: invalid type: sequence, expected a string"},
        {"optional of the wrong type", with("task", true), "invalid args `task` for command `probe`: invalid type: boolean `true`, expected a string"},
        {"u16 above range", with("cols", 70000), "invalid args `cols` for command `probe`: invalid value: integer `70000`, expected u16"},
        {"u16 negative", with("cols", -1), "invalid args `cols` for command `probe`: invalid value: integer `-1`, expected u16"},
        {"u16 fraction", with("cols", 1.5), "invalid args `cols` for command `probe`: invalid type: floating point `1.5`, expected u16"},
        {"u16 string", with("cols", "80"), "invalid args `cols` for command `probe`: invalid type: string \"80\", expected u16"},
        {"number string", with("height", "x\"y\n"), "invalid args `height` for command `probe`: invalid type: string \"x\\\"y\\n\", expected f64"},
        {"boolean", with("login", 1), "invalid args `login` for command `probe`: invalid type: integer `1`, expected a boolean"},
        {"list not an array", with("list", "x"), "invalid args `list` for command `probe`: invalid type: string \"x\", expected a sequence"},
        {"list item", with("list", Json::array({"x", 2})), "invalid args `list` for command `probe`: invalid type: integer `2`, expected a string"},
        {"environment not a map", with("env", Json::array()), "invalid args `env` for command `probe`: invalid type: sequence, expected a map"},
        {"environment value", with("env", {{"A", 1}}), "invalid args `env` for command `probe`: invalid type: integer `1`, expected a string"},
        {"record not a map", with("turn", "x"), "invalid args `turn` for command `probe`: invalid type: string \"x\", expected struct Turn"},
        {"record field missing", with("turn", {{"card", "c"}}), "invalid args `turn` for command `probe`: missing field `action`"},
        {"record as a short array", with("turn", Json::array({"c"})), "invalid args `turn` for command `probe`: invalid length 1, expected struct Turn with 2 elements"},
        {"only the first error counts", [] { Json p = with("turn", 1); p["cols"] = 70000; return p; }(), "invalid args `cols` for command `probe`: invalid value: integer `70000`, expected u16"},
    };
    // The case name is printed on a mismatch, since several cases expect the same text.
    for (const auto& test : cases) EXPECT_EQ(read_all(test.payload), test.expected) << test.name;
}

TEST(ArgReader, ReadsValidValuesAndIgnoresExtraKeys) {
    Json payload = valid();
    payload["ptys"] = "ignored";
    // The array form fills the fields in the order given to `string_record`: `c` is the card and
    // `r` the action.
    payload["turn"] = Json::array({"c", "r"});
    // The height of 2 comes back as `2.0` because it is read as a floating-point number, the
    // absent `writable` shows as null, and the unknown `ptys` leaves no trace.
    EXPECT_EQ(read_all(payload),
              R"({"id":"a","task":null,"cols":80,"height":2.0,"login":true,"list":["x"],"writable":null,)"
              R"("turn":["c","r"],"env":[["B","2"],["A",""]]})");
}

}  // namespace
}  // namespace varnok::core
