/*
 * Pins down, message by message, how JSON trees are read into plain named kinds and into three
 * types made of a `type` and a `value`: scalar values, input settings and channel types. A case
 * text becomes a tree, a reader takes the tree, and the result is turned into one string, "ok"
 * with a description or the error, to be compared with a table. Plain kinds are described by their
 * enum number, the others by their content. An input setting contains a scalar value and an audio
 * channel type a layout, so errors of the inner readers appear in the outer tables too.
 */
#include "backend/src/protocol/request/kinds.h"

#include "base/src/json/io.h"
#include "corvane/src/document/debug_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace protocol_request_kinds_test
{

using backend::protocol::request::deserialize_channel_type;
using backend::protocol::request::deserialize_device_kind;
using backend::protocol::request::deserialize_input_kind;
using backend::protocol::request::deserialize_input_setting;
using backend::protocol::request::deserialize_modulator_kind;
using backend::protocol::request::deserialize_scalar_value;
using base::json::Value;
using corvane::document::debug_text;
using corvane::document::ScalarValue;
using corvane::document::clip::inputs::InputSetting;
using corvane::document::data_type::ChannelLayout;

// The members as written, repeats kept, as a hand-built tree may hold them (a parsed request has them in key
// order, each key once).
Value as_written(std::string_view text)
{
    // The rows on duplicate fields and on `value` coming before `type` depend on as_met. With
    // unique keys in key order, `type` would sort before `value` and neither kind of tree could
    // arise. A text that does not parse records a failure and gives a default Value, so the
    // caller's comparison still runs.
    base::json::Reader reader(text);
    auto value = base::json::read_value(reader, base::json::MemberOrder::as_met);
    EXPECT_TRUE(value.ok()) << text;
    return value.ok() ? std::move(*value) : Value();
}

// Shows an enum as its number, which ties the test to the declared order: lfo, second among the
// modulator kinds, gives "ok 1". A reordered enum would fail even if the names still matched.
template <class T> std::string index_outcome(const base::Result<T>& read)
{
    return read.ok() ? "ok " + std::to_string(static_cast<int>(*read)) : read.error().message;
}

std::string describe(const ScalarValue& value)
{
    return debug_text(value);
}
std::string describe(corvane::document::data_type::ChannelType type)
{
    return debug_text(type);
}
// Names the setting and what it carries: a plain boolean for bipolar, a whole scalar value for the
// other three, as in Min(Decimal(0.5)).
std::string describe(const InputSetting& setting)
{
    if (const auto* bipolar = std::get_if<InputSetting::Bipolar>(&setting.value))
        return std::string("Bipolar(") + (bipolar->value ? "true" : "false") + ")";
    if (const auto* value = std::get_if<InputSetting::Default>(&setting.value))
        return "Default(" + debug_text(value->value) + ")";
    if (const auto* min = std::get_if<InputSetting::Min>(&setting.value))
        return "Min(" + debug_text(min->value) + ")";
    // std::get throws if the variant holds anything but Max, so a further kind of setting needs
    // its own branch above this line.
    return "Max(" + debug_text(std::get<InputSetting::Max>(setting.value).value) + ")";
}

// The describe overloads must stand above this template. Their argument types live in other
// namespaces, so an overload added to this namespace further down would not be found when the
// template is used.
template <class T> std::string outcome(const base::Result<T>& read)
{
    return read.ok() ? "ok " + describe(*read) : read.error().message;
}

// A type read by the plain-string procedure, with its names in declaration order as the protocol gives them.
struct PlainType
{
    const char* type;
    // The position in this list is the enum number the read must give, so the order counts as much
    // as the spelling.
    std::vector<std::string> names;
    // The lambdas in the table capture nothing and so convert to this plain pointer. Returning
    // text hides the different result types, which lets one loop serve them all.
    std::string (*read)(const Value&);
    // The refusal of the name "Nope".
    const char* unknown;
};

// ChannelLayout goes through read_tree with the buffered flavour, the others through a deserialize
// function of their own. A type added here needs at least two names, since the refusal test builds
// an object from the first two.
const PlainType plain_types[] = {
    {"InputKind",
     {"bool", "integer", "decimal"},
     [](const Value& v) { return index_outcome(deserialize_input_kind(v)); },
     "unknown variant `Nope`, expected one of `bool`, `integer`, `decimal`"},
    {"ModulatorKind",
     {"random", "lfo"},
     [](const Value& v) { return index_outcome(deserialize_modulator_kind(v)); },
     "unknown variant `Nope`, expected `random` or `lfo`"},
    {"DeviceKind",
     {"gain", "compressor", "filter", "distortion", "bitcrusher", "chorus", "flanger", "delay", "tremolo",
      "pan", "to_stereo", "subtractive"},
     [](const Value& v) { return index_outcome(deserialize_device_kind(v)); },
     "unknown variant `Nope`, expected one of `gain`, `compressor`, `filter`, `distortion`, `bitcrusher`, "
     "`chorus`, `flanger`, `delay`, `tremolo`, `pan`, `to_stereo`, `subtractive`"},
    {"ChannelLayout",
     {"mono", "stereo"},
     [](const Value& v)
     { return index_outcome(base::json::read_tree<ChannelLayout>(v, base::json::Flavour::buffered)); },
     "unknown variant `Nope`, expected `mono` or `stereo`"},
};

TEST(PlainStringKinds, ReadEveryNameAsAStringOrAOneEntryObject)
{
    for (const PlainType& type : plain_types)
        for (std::size_t i = 0; i < type.names.size(); ++i)
        {
            const std::string& name = type.names[i];
            // For lfo, at position 1, the inputs are "lfo", {"lfo":null} and {"lfo":{}}, and all
            // three must give "ok 1".
            const std::string expected = "ok " + std::to_string(i);
            for (const std::string& input :
                 {"\"" + name + "\"", "{\"" + name + "\":null}", "{\"" + name + "\":{}}"})
            {
                SCOPED_TRACE(std::string(type.type) + " " + input);
                EXPECT_EQ(type.read(as_written(input)), expected);
            }
        }
}

// The refusals are the same for each type apart from the list of known names, which is why that
// message comes from the table.
TEST(PlainStringKinds, RefuseOtherNodesNamesAndEntries)
{
    for (const PlainType& type : plain_types)
    {
        const std::string first = "\"" + type.names[0] + "\"";
        const std::string second = "\"" + type.names[1] + "\"";
        // Numbers are refused even where they would be a valid position: 0 does not stand for the
        // first name, nor 1 for the second. An object with two good names fails just as an empty
        // one does, because exactly one entry is allowed. That entry's value must be null or {},
        // so 1, false, [] and {"a":null} are refused.
        const std::pair<std::string, std::string> cases[] = {
            {"0", "invalid type: integer `0`, expected string or map"},
            {"1", "invalid type: integer `1`, expected string or map"},
            {"-1", "invalid type: integer `-1`, expected string or map"},
            {"0.0", "invalid type: floating point `0.0`, expected string or map"},
            {"true", "invalid type: boolean `true`, expected string or map"},
            {"null", "invalid type: null, expected string or map"},
            {"[" + first + "]", "invalid type: sequence, expected string or map"},
            {"{}", "invalid value: map, expected map with a single key"},
            {"{" + first + ":null," + second + ":null}",
             "invalid value: map, expected map with a single key"},
            {"{" + first + ":1}", "invalid type: integer `1`, expected unit"},
            {"{" + first + ":false}", "invalid type: boolean `false`, expected unit"},
            {"{" + first + ":[]}", "invalid type: sequence, expected unit"},
            {"{" + first + ":{\"a\":null}}", "invalid type: map, expected unit"},
            {"\"Nope\"", type.unknown},
            // The name is judged before the entry's value.
            {"{\"Nope\":1}", type.unknown},
        };
        for (const auto& [input, expected] : cases)
        {
            SCOPED_TRACE(std::string(type.type) + " " + input);
            EXPECT_EQ(type.read(as_written(input)), expected);
        }
    }
    // Names match exactly: no other case, no spaces.
    EXPECT_EQ(deserialize_modulator_kind(as_written(R"("LFO")")).error().message,
              "unknown variant `LFO`, expected `random` or `lfo`");
    // The error keeps the leading space, so the name is trimmed neither for the lookup nor for the
    // report.
    EXPECT_EQ(deserialize_device_kind(as_written(R"(" pan")")).error().message,
              "unknown variant ` pan`, expected one of `gain`, `compressor`, `filter`, `distortion`, "
              "`bitcrusher`, `chorus`, `flanger`, `delay`, `tremolo`, `pan`, `to_stereo`, `subtractive`");
}

struct Case
{
    const char* input;
    const char* expected; // "ok " and the value's description, or the error
};

// The reader is a parameter so that tables for different types can share the loop. EXPECT lets the
// remaining rows run after one has failed.
template <class Read> void check(Read read, const Case* begin, const Case* end)
{
    for (const Case* c = begin; c != end; ++c)
    {
        SCOPED_TRACE(c->input);
        EXPECT_EQ(outcome(read(as_written(c->input))), c->expected);
    }
}

// Unknown keys are skipped, even repeated ones such as x, while a second `type` or `value` is an
// error. An object's tag may be a name or a one-entry object but no number; a list's may be a name
// or an index but no object, so 1 means integer in [1,-5] and is refused in
// {"type":1,"value":true}. Faults in a list are reported in order: [3,-5,0] fails on its index,
// ["integer",1.5,0] on its payload, and ["integer",-5,0], good so far, on its length.
const Case scalar_value_cases[] = {
    // The object walk.
    {R"({"type":"bool","value":true})", "ok Bool(true)"},
    {R"({"value":false,"type":"bool"})", "ok Bool(false)"},
    {R"({"x":[1,{}],"type":"integer","y":null,"value":-5,"z":"w"})", "ok Integer(-5)"},
    {R"({"x":1,"value":-5,"x":2,"type":"integer","x":3})", "ok Integer(-5)"},
    {R"({"type":{"decimal":null},"value":0.25})", "ok Decimal(0.25)"},
    {R"({"type":{"decimal":{}},"value":0.25})", "ok Decimal(0.25)"},
    {R"({"type":{"decimal":1},"value":0.25})", "invalid type: integer `1`, expected unit"},
    {R"({"type":{},"value":1})", "invalid value: map, expected map with a single key"},
    {R"({"type":true,"value":true})", "invalid type: boolean `true`, expected string or map"},
    {R"({"type":1,"value":true})", "invalid type: integer `1`, expected string or map"},
    {R"({"type":"Bool","value":true})",
     "unknown variant `Bool`, expected one of `bool`, `integer`, `decimal`"},
    {R"({"type":"bool"})", "missing field `value`"},
    {R"({"value":true})", "missing field `type`"},
    {R"({})", "missing field `type`"},
    {R"({"other":1})", "missing field `type`"},
    {R"({"type":"bool","type":"bool","value":true})", "duplicate field `type`"},
    {R"({"type":"bool","value":true,"type":"bool"})", "duplicate field `type`"},
    {R"({"type":"bool","value":true,"value":true})", "duplicate field `value`"},
    {R"({"value":true,"value":true,"type":"bool"})", "duplicate field `value`"},
    {R"({"value":true,"type":"bool","value":true})", "duplicate field `value`"},
    {R"({"value":true,"type":"bool","type":"bool"})", "duplicate field `type`"},
    // A held payload is read once its tag is known; the tag is judged first.
    {R"({"value":1,"type":"nope"})", "unknown variant `nope`, expected one of `bool`, `integer`, `decimal`"},
    {R"({"value":1,"type":"bool"})", "invalid type: integer `1`, expected a boolean"},
    // The first fault ends the read.
    {R"({"type":"bool","value":1,"type":"bool"})", "invalid type: integer `1`, expected a boolean"},
    // Payloads.
    {R"({"type":"bool","value":null})", "invalid type: null, expected a boolean"},
    {R"({"type":"bool","value":0})", "invalid type: integer `0`, expected a boolean"},
    {R"({"type":"integer","value":2147483647})", "ok Integer(2147483647)"},
    {R"({"type":"integer","value":-2147483648})", "ok Integer(-2147483648)"},
    {R"({"type":"integer","value":2147483648})", "invalid value: integer `2147483648`, expected i32"},
    {R"({"type":"integer","value":-2147483649})", "invalid value: integer `-2147483649`, expected i32"},
    {R"({"type":"integer","value":2.0})", "invalid type: floating point `2.0`, expected i32"},
    {R"({"type":"integer","value":"3"})", "invalid type: string \"3\", expected i32"},
    {R"({"type":"integer","value":null})", "invalid type: null, expected i32"},
    {R"({"type":"decimal","value":3})", "ok Decimal(3.0)"},
    {R"({"type":"decimal","value":-2})", "ok Decimal(-2.0)"},
    {R"({"type":"decimal","value":0.1})", "ok Decimal(0.1)"},
    {R"({"type":"decimal","value":16777217})", "ok Decimal(16777216.0)"},
    {R"({"type":"decimal","value":"0.5"})", "invalid type: string \"0.5\", expected f32"},
    {R"({"type":"decimal","value":true})", "invalid type: boolean `true`, expected f32"},
    // The list form.
    {R"([])", "invalid length 0, expected adjacently tagged enum ScalarValue"},
    {R"(["bool"])", "invalid length 1, expected adjacently tagged enum ScalarValue"},
    {R"([2])", "invalid length 1, expected adjacently tagged enum ScalarValue"},
    {R"([3])", "invalid value: integer `3`, expected variant index 0 <= i < 3"},
    {R"(["bool",true])", "ok Bool(true)"},
    {R"(["integer",-5])", "ok Integer(-5)"},
    {R"([1,-5])", "ok Integer(-5)"},
    {R"([2,0.5])", "ok Decimal(0.5)"},
    {R"([3,-5])", "invalid value: integer `3`, expected variant index 0 <= i < 3"},
    {R"(["nope",1])", "unknown variant `nope`, expected one of `bool`, `integer`, `decimal`"},
    {R"([-1,1])", "invalid type: integer `-1`, expected variant identifier"},
    {R"([1.0,1])", "invalid type: floating point `1.0`, expected variant identifier"},
    {R"([null,true])", "invalid type: null, expected variant identifier"},
    {R"([{"bool":null},true])", "invalid type: map, expected variant identifier"},
    {R"(["integer",-5,0])", "invalid length 3, expected 2 elements in sequence"},
    {R"([1,-5,0])", "invalid length 3, expected 2 elements in sequence"},
    {R"([3,-5,0])", "invalid value: integer `3`, expected variant index 0 <= i < 3"},
    {R"(["integer",1.5,0])", "invalid type: floating point `1.5`, expected i32"},
    // Other nodes.
    {R"("bool")", "invalid type: string \"bool\", expected adjacently tagged enum ScalarValue"},
    {R"(5)", "invalid type: integer `5`, expected adjacently tagged enum ScalarValue"},
    {R"(null)", "invalid type: null, expected adjacently tagged enum ScalarValue"},
};

TEST(ScalarValueReading, WalksObjectsAndListsWithExactErrors)
{
    check(deserialize_scalar_value, std::begin(scalar_value_cases), std::end(scalar_value_cases));
}

TEST(ScalarValueReading, TakesDecimalsFromEveryNumberKindAndOverflowsToSignedInfinity)
{
    // The first two numbers are the largest unsigned and the smallest signed 64-bit integers, so
    // integers far outside i32 still make good decimals. 3.4028234663852886e38 is the largest
    // finite f32 and must stay finite, 1e39 lies beyond it and becomes infinity, and 1e-50, far
    // below the smallest positive f32 of about 1.4e-45, becomes zero.
    const std::pair<const char*, float> cases[] = {
        {"18446744073709551615", 18446744073709551615.0f},
        {"-9223372036854775808", -9223372036854775808.0f},
        {"3.4028234663852886e38", 3.4028234663852886e38f},
        {"1e39", INFINITY},
        {"-1e39", -INFINITY},
        {"1e-50", 0.0f},
    };
    for (const auto& [number, expected] : cases)
    {
        SCOPED_TRACE(number);
        auto read =
            deserialize_scalar_value(as_written(std::string(R"({"type":"decimal","value":)") + number + "}"));
        ASSERT_TRUE(read.ok()) << read.error().message;
        // Stops the test if the value is not a decimal, before the next line follows the pointer.
        ASSERT_NE(read->as_decimal(), nullptr);
        EXPECT_EQ(*read->as_decimal(), expected);
    }
}

// Positions run from bipolar at 0 to max at 3, so 3 reads as Max and 4 is out of range. Inside the
// payload [3,1] the same 3 is out of range, because there it counts scalar kinds, of which there
// are three. An inner error does not tell its depth: in {"value":{"value":1},"type":"max"} the
// missing `type` is the scalar's, as the setting has its own.
const Case input_setting_cases[] = {
    {R"({"type":"min","value":{"type":"decimal","value":0.5}})", "ok Min(Decimal(0.5))"},
    {R"({"value":{"value":0.5,"type":"decimal"},"type":"min"})", "ok Min(Decimal(0.5))"},
    {R"({"comment":1,"type":"bipolar","comment":2,"value":true,"comment":3})", "ok Bipolar(true)"},
    {R"({"type":{"bipolar":null},"value":false})", "ok Bipolar(false)"},
    {R"({"type":"default","value":{"type":"bool","value":true}})", "ok Default(Bool(true))"},
    {R"({"type":"bipolar","value":1})", "invalid type: integer `1`, expected a boolean"},
    {R"({"type":"bipolar","value":null})", "invalid type: null, expected a boolean"},
    {R"({"type":"bipolar"})", "missing field `value`"},
    {R"({"type":"default"})", "missing field `value`"},
    {R"({"value":true})", "missing field `type`"},
    {R"({"type":0,"value":false})", "invalid type: integer `0`, expected string or map"},
    {R"({"type":"Bipolar","value":true})",
     "unknown variant `Bipolar`, expected one of `bipolar`, `default`, `min`, `max`"},
    {R"({"type":"min","type":"max","value":true})", "duplicate field `type`"},
    {R"({"type":"bipolar","value":true,"type":"bipolar"})", "duplicate field `type`"},
    {R"({"type":"bipolar","value":true,"value":true})", "duplicate field `value`"},
    {R"({"value":true,"value":true,"type":"bipolar"})", "duplicate field `value`"},
    {R"({"value":true,"type":"bipolar","type":"bipolar"})", "duplicate field `type`"},
    // The scalar's own errors pass up unchanged.
    {R"({"type":"max","value":{"type":"integer","value":2.0}})",
     "invalid type: floating point `2.0`, expected i32"},
    {R"({"value":{"value":1},"type":"max"})", "missing field `type`"},
    {R"({"type":"default","value":"integer"})",
     "invalid type: string \"integer\", expected adjacently tagged enum ScalarValue"},
    {R"({"type":"min","value":[3,1]})", "invalid value: integer `3`, expected variant index 0 <= i < 3"},
    {R"([])", "invalid length 0, expected adjacently tagged enum InputSetting"},
    {R"(["bipolar"])", "invalid length 1, expected adjacently tagged enum InputSetting"},
    {R"([3])", "invalid length 1, expected adjacently tagged enum InputSetting"},
    {R"([4])", "invalid value: integer `4`, expected variant index 0 <= i < 4"},
    {R"(["max",{"type":"integer","value":12}])", "ok Max(Integer(12))"},
    {R"([3,{"type":"integer","value":12}])", "ok Max(Integer(12))"},
    {R"([4,true])", "invalid value: integer `4`, expected variant index 0 <= i < 4"},
    {R"(["bipolar",true,1])", "invalid length 3, expected 2 elements in sequence"},
    {R"([0,true,1])", "invalid length 3, expected 2 elements in sequence"},
    {R"([4,true,1])", "invalid value: integer `4`, expected variant index 0 <= i < 4"},
    {R"("bipolar")", "invalid type: string \"bipolar\", expected adjacently tagged enum InputSetting"},
    {R"(null)", "invalid type: null, expected adjacently tagged enum InputSetting"},
};

// One description covers both layers, so Min(Decimal(0.5)) checks the setting's kind, the scalar's
// kind and the number together.
TEST(InputSettingReading, WalksObjectsAndListsWithExactErrors)
{
    check(deserialize_input_setting, std::begin(input_setting_cases), std::end(input_setting_cases));
}

// Notes carries nothing: in an object its value may be left out or null, but {} is refused, unlike
// the {} allowed after a plain name. In a list the second element cannot be left out, so ["notes"]
// fails on its length while ["notes",null] reads. Audio needs a layout by name; 2 and null reach
// the layout's reader and get its message. A bad index is reported ahead of a bad length, as [2]
// and [2,null,null] show.
const Case channel_type_cases[] = {
    {R"({"type":"audio","value":"stereo"})", "ok Audio(Stereo)"},
    {R"({"value":"mono","type":"audio"})", "ok Audio(Mono)"},
    {R"({"type":"audio","value":{"stereo":null}})", "ok Audio(Stereo)"},
    {R"({"type":"notes"})", "ok Notes"},
    {R"({"type":"notes","value":null})", "ok Notes"},
    {R"({"value":null,"type":"notes"})", "ok Notes"},
    {R"({"a":1,"type":"notes","b":2})", "ok Notes"},
    {R"({"type":"notes","value":{}})", "invalid type: map, expected unit variant ChannelType::Notes"},
    {R"({"type":"notes","value":"mono"})",
     "invalid type: string \"mono\", expected unit variant ChannelType::Notes"},
    {R"({"value":"mono","type":"notes"})",
     "invalid type: string \"mono\", expected unit variant ChannelType::Notes"},
    {R"({"type":"audio"})", "missing field `value`"},
    {R"({"value":null})", "missing field `type`"},
    {R"({"type":"audio","value":"Stereo"})", "unknown variant `Stereo`, expected `mono` or `stereo`"},
    {R"({"type":"audio","value":2})", "invalid type: integer `2`, expected string or map"},
    {R"({"type":"audio","value":null})", "invalid type: null, expected string or map"},
    {R"({"type":"video"})", "unknown variant `video`, expected `audio` or `notes`"},
    {R"({"type":"notes","type":"notes"})", "duplicate field `type`"},
    {R"({"type":"notes","value":null,"value":null})", "duplicate field `value`"},
    {R"({"value":null,"value":null,"type":"notes"})", "duplicate field `value`"},
    {R"({"value":null,"type":"notes","type":"notes"})", "duplicate field `type`"},
    {R"([])", "invalid length 0, expected adjacently tagged enum ChannelType"},
    {R"(["notes"])", "invalid length 1, expected adjacently tagged enum ChannelType"},
    {R"([1])", "invalid length 1, expected adjacently tagged enum ChannelType"},
    {R"([2])", "invalid value: integer `2`, expected variant index 0 <= i < 2"},
    {R"(["notes",null])", "ok Notes"},
    {R"([1,null])", "ok Notes"},
    {R"([0,"stereo"])", "ok Audio(Stereo)"},
    {R"([2,null])", "invalid value: integer `2`, expected variant index 0 <= i < 2"},
    {R"(["notes",{}])", "invalid type: map, expected unit variant ChannelType::Notes"},
    {R"(["audio","mono","x"])", "invalid length 3, expected 2 elements in sequence"},
    {R"([1,null,null])", "invalid length 3, expected 2 elements in sequence"},
    {R"([2,null,null])", "invalid value: integer `2`, expected variant index 0 <= i < 2"},
    {R"("notes")", "invalid type: string \"notes\", expected adjacently tagged enum ChannelType"},
    {R"(1)", "invalid type: integer `1`, expected adjacently tagged enum ChannelType"},
};

// Notes with a payload of "mono" must fail in either order of the two keys, so a payload met
// before the tag is still checked once the tag turns out to need none.
TEST(ChannelTypeReading, WalksObjectsAndListsWithExactErrors)
{
    check(deserialize_channel_type, std::begin(channel_type_cases), std::end(channel_type_cases));
}

} // namespace protocol_request_kinds_test
