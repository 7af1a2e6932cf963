/*
 * Pins the exact JSON text the value view serializers write and, for finite values, checks that
 * the text can be read back. Two helpers carry most cases: each captures the writer's output,
 * compares it with a golden string and then reads that text again, scalars going through the
 * request side's own reader so that the two directions cannot drift apart. Serializers that write
 * a named member instead of a whole value run inside an object that the fixture opens and closes.
 * Non-finite floats are compared as text alone, because null does not carry the number back.
 */
#include "backend/src/protocol/answer/value_views.h"

#include "backend/src/protocol/request/kinds.h"
#include "backend/tests/protocol/answer/fixture.h"
#include "base/src/json/uuid_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace protocol_answer_value_views_test
{

using namespace backend::protocol::answer;
using corvane::document::ScalarValue;
using corvane::document::ValueKind;
using corvane::document::data_type::ChannelLayout;
using protocol_answer_fixture::expect_member_reads_back;
using protocol_answer_fixture::expect_reads_back;
using protocol_answer_fixture::members_written;
using protocol_answer_fixture::written;

// NaN is unequal even to itself, so a view holding it could not pass an equality check after being
// read back; the test that uses it compares text only.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Writes `view` with `write`, expects `golden` exactly and reads the text back as the view.
template <class T>
void check_view(void (*write)(base::json::Writer&, const T&), const T& view, const std::string& golden)
{
    // A failure in here reports the helper's own line, so the trace is what tells which view was
    // being checked.
    SCOPED_TRACE(golden);
    std::string text = written([&](base::json::Writer& writer) { write(writer, view); });
    // An expectation and not an assertion, so the read-back still runs when the text differs and
    // one run shows both results.
    EXPECT_EQ(text, golden);
    expect_reads_back(text, view);
}

// Writes `value`, expects `golden` exactly and reads it back as a request reads a scalar value.
void check_scalar(const ScalarValue& value, const std::string& golden)
{
    SCOPED_TRACE(golden);
    std::string text = written([&](base::json::Writer& writer) { serialize_scalar_value(writer, value); });
    EXPECT_EQ(text, golden);
    auto tree = base::json::parse_value(text);
    // The assertion guards the dereference below. It returns from this helper only, so a caller
    // looping over cases still goes on to the next one.
    ASSERT_TRUE(tree.ok()) << tree.error().message;
    // Reading with the request side's function is the point of the check: a scalar sent in an
    // answer must be usable unchanged in a request.
    auto back = backend::protocol::request::deserialize_scalar_value(*tree);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_TRUE(*back == value);
}

// The four empty optionals are min, max, modulation and drag. Each must still appear as a null
// member, so a reader finds the same keys whatever the view holds.
TEST(InputParamView, WritesEveryMemberAbsentOnesAsNull)
{
    check_view(&serialize_input_param_view,
               InputParamView{"Enabled", ScalarValue::boolean(true), std::nullopt, std::nullopt, std::nullopt,
                              std::nullopt},
               R"({"name":"Enabled","default_value":{"type":"bool","value":true},"min":null,"max":null,)"
               R"("modulation":null,"drag":null})");
    // With only min set, a serializer that swapped the two bounds would show. The float bound
    // keeps its fraction as -8.0, while the integer default is written as plain -5.
    check_view(
        &serialize_input_param_view,
        InputParamView{"Steps", ScalarValue::integer(-5), -8.0f, std::nullopt, std::nullopt, std::nullopt},
        R"({"name":"Steps","default_value":{"type":"integer","value":-5},"min":-8.0,"max":null,)"
        R"("modulation":null,"drag":null})");
    // The same drag goes into the modulation and into the view itself, so the golden text holds it
    // twice, once nested and once at the top level. In the raw string the backslashes around hi
    // are literal, which makes them the JSON escapes expected in the name.
    const DragSpec drag{ValueScale::linear, 0.01f, 200.0f};
    check_view(
        &serialize_input_param_view,
        InputParamView{.name = "Cutoff \"hi\"",
                       .default_value = ScalarValue::decimal(0.1f),
                       .min = 0.0f,
                       .max = 1.0f,
                       .modulation = ModulationRangeView{-1.0f, 1.0f, 0.0f, PlainFormat{}, drag},
                       .drag = drag},
        R"({"name":"Cutoff \"hi\"","default_value":{"type":"decimal","value":0.1},"min":0.0,"max":1.0,)"
        R"("modulation":{"min":-1.0,"max":1.0,"default":0.0,"format":{"type":"plain"},)"
        R"("drag":{"scale":"linear","interval":0.01,"rate":200.0}},)"
        R"("drag":{"scale":"linear","interval":0.01,"rate":200.0}})");
}

TEST(ModulationRange, WritesEachNumberFormatTagFirst)
{
    const DragSpec log_drag{ValueScale::log, 0.01f, 80.0f};
    // The unit format has a member besides its tag, and the label must follow the type. The other
    // three formats in this test write the tag alone.
    check_view(&serialize_modulation_range,
               ModulationRangeView{-24.0f, 24.0f, 0.0f, UnitFormat{"dB"}, std::nullopt},
               R"({"min":-24.0,"max":24.0,"default":0.0,"format":{"type":"unit","label":"dB"},"drag":null})");
    check_view(&serialize_modulation_range, ModulationRangeView{-2.0f, 2.0f, 1.0f, FactorFormat{}, log_drag},
               R"({"min":-2.0,"max":2.0,"default":1.0,"format":{"type":"factor"},)"
               R"("drag":{"scale":"log","interval":0.01,"rate":80.0}})");
    // Here min, max and default all differ, so no two of them can trade places unnoticed.
    check_view(&serialize_modulation_range,
               ModulationRangeView{-48.0f, 48.0f, 12.0f, SemitonesFormat{}, std::nullopt},
               R"({"min":-48.0,"max":48.0,"default":12.0,"format":{"type":"semitones"},"drag":null})");
    check_view(&serialize_modulation_range,
               ModulationRangeView{0.0f, 0.5f, 0.25f, PlainFormat{}, std::nullopt},
               R"({"min":0.0,"max":0.5,"default":0.25,"format":{"type":"plain"},"drag":null})");
    // Standing alone, the drag has the same text it had nested in the factor range above.
    check_view(&serialize_drag_spec, log_drag, R"({"scale":"log","interval":0.01,"rate":80.0})");
}

TEST(InputContent, WritesEachVariantTagFirst)
{
    struct Case
    {
        InputContentView content;
        std::string golden;
    };
    // The boolean variant carries a default only, while the numeric ones add bipolar before it and
    // the bounds after it. The integer case uses both ends of the 32-bit signed range, so a bound
    // that passed through a float, which cannot hold 2147483647 exactly, would show.
    const Case cases[] = {
        {BoolInputContent{true}, R"({"content":{"type":"bool_input","default_value":true}})"},
        {IntegerInputContent{false, -5, std::numeric_limits<std::int32_t>::min(),
                             std::numeric_limits<std::int32_t>::max()},
         R"({"content":{"type":"integer_input","bipolar":false,"default_value":-5,"min":-2147483648,)"
         R"("max":2147483647}})"},
        {DecimalInputContent{true, 0.5f, -1.0f, 1.0f},
         R"({"content":{"type":"decimal_input","bipolar":true,"default_value":0.5,"min":-1.0,"max":1.0}})"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.golden);
        // The serializer writes a key and its value without enclosing braces, so it needs an open
        // object around it.
        std::string text = members_written([&](base::json::Writer& writer)
                                           { serialize_input_content_field(writer, "content", c.content); });
        EXPECT_EQ(text, c.golden);
        expect_member_reads_back(text, "content", c.content);
    }
}

TEST(ValueMembers, WriteTheirTextsAndLists)
{
    // The upper-case digits are deliberate input: the golden text below expects the same id in
    // lower case. The result is dereferenced unchecked, so the literal has to be a valid UUID.
    const base::Uuid a = *base::json::parse_uuid("A1B2C3D4-E5F6-4A0B-8C1D-2E3F4A5B6C7D");
    const base::Uuid b = *base::json::parse_uuid("00000000-0000-4000-8000-000000000001");
    const std::vector<corvane::document::ChannelId> channels = {{a}, {b}};
    std::string text = members_written(
        [&](base::json::Writer& writer)
        {
            serialize_channel_layout_field(writer, "mono", ChannelLayout::mono);
            serialize_channel_layout_field(writer, "stereo", ChannelLayout::stereo);
            serialize_value_scale_field(writer, "linear", ValueScale::linear);
            // The key differs from the value's own text, which shows that the key comes from the
            // argument and the value from the enum: modulation_shape is paired with log.
            serialize_value_scale_field(writer, "modulation_shape", ValueScale::log);
            serialize_input_kind_field(writer, "bool", ValueKind::bool_);
            serialize_input_kind_field(writer, "integer", ValueKind::integer);
            serialize_input_kind_field(writer, "decimal", ValueKind::decimal);
            // The id list writer is called with a vector of channel ids here, then with an array
            // and a vector of plain UUIDs, and all of them must give a list of strings.
            serialize_id_list_field(writer, "channels", channels);
            serialize_id_list_field(writer, "clips", std::array<base::Uuid, 1>{b});
            // An empty list is written as [] and not as null, unlike the absent drag that follows.
            serialize_id_list_field(writer, "because", std::vector<base::Uuid>{});
            // This function takes no key and writes drag itself, so the two calls give the object
            // two members of that name.
            serialize_drag_field(writer, std::nullopt);
            serialize_drag_field(writer, DragSpec{ValueScale::log, 1.0f, 4.0f});
        });
    EXPECT_EQ(text,
              R"({"mono":"mono","stereo":"stereo","linear":"linear","modulation_shape":"log","bool":"bool",)"
              R"("integer":"integer","decimal":"decimal","channels":["a1b2c3d4-e5f6-4a0b-8c1d-2e3f4a5b6c7d",)"
              R"("00000000-0000-4000-8000-000000000001"],"clips":["00000000-0000-4000-8000-000000000001"],)"
              R"("because":[],"drag":null,"drag":{"scale":"log","interval":1.0,"rate":4.0}})");
    // Only well-formedness is checked here, and the parser has to accept the repeated drag key.
    EXPECT_TRUE(base::json::parse_value(text).ok());
}

TEST(ScalarValue, WritesTheFormTheRequestsRead)
{
    struct Case
    {
        ScalarValue value;
        std::string golden;
    };
    // A whole decimal keeps its fraction, 3.0, and negative zero keeps its sign in the text.
    const Case cases[] = {
        {ScalarValue::boolean(false), R"({"type":"bool","value":false})"},
        {ScalarValue::integer(-5), R"({"type":"integer","value":-5})"},
        {ScalarValue::integer(std::numeric_limits<std::int32_t>::max()),
         R"({"type":"integer","value":2147483647})"},
        {ScalarValue::decimal(3.0f), R"({"type":"decimal","value":3.0})"},
        {ScalarValue::decimal(-0.0f), R"({"type":"decimal","value":-0.0})"},
    };
    for (const Case& c : cases)
        check_scalar(c.value, c.golden);
}

// Each value at the width it is held in: an f32 is written by its own shortest text, never its widening's.
TEST(FloatPositions, WriteTheShortestTextAtTheirOwnWidth)
{
    struct Case
    {
        float value;
        std::string text;
    };
    // The list covers both notations. 16777216 is 2 to the 24th and stays in plain digits, while
    // 1e-7 and the largest float switch to an exponent, written with a plus sign when positive.
    // The smallest subnormal is about 1.4e-45, yet 1e-45 is enough to identify it.
    const Case cases[] = {
        {0.1f, "0.1"},
        {0.01f, "0.01"},
        {1.0f / 3.0f, "0.33333334"},
        {20.0f, "20.0"},
        {16777216.0f, "16777216.0"},
        {-1.5f, "-1.5"},
        {1e-7f, "1e-7"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        check_scalar(ScalarValue::decimal(c.value), R"({"type":"decimal","value":)" + c.text + "}");
    }
    // The same f32 in a 64-bit position keeps every digit of its widening.
    EXPECT_EQ(written([](base::json::Writer& writer) { writer.f64(0.1f); }), "0.10000000149011612");
}

TEST(FloatPositions, WriteNullForNanAndBothInfinities)
{
    for (float special : {nan, inf, -inf})
    {
        SCOPED_TRACE(special);
        // JSON has no spelling for NaN or the infinities, so each float position has to fall back
        // to null.
        const DragSpec drag{ValueScale::log, special, special};
        // The bounds are present here but not finite, and they come out as the same null an absent
        // bound gives. A reader of the text cannot tell the two apart.
        const InputParamView view{.name = "x",
                                  .default_value = ScalarValue::decimal(special),
                                  .min = special,
                                  .max = special,
                                  .modulation =
                                      ModulationRangeView{special, special, special, PlainFormat{}, drag},
                                  .drag = drag};
        EXPECT_EQ(written([&](base::json::Writer& writer) { serialize_input_param_view(writer, view); }),
                  R"({"name":"x","default_value":{"type":"decimal","value":null},"min":null,"max":null,)"
                  R"("modulation":{"min":null,"max":null,"default":null,"format":{"type":"plain"},)"
                  R"("drag":{"scale":"log","interval":null,"rate":null}},)"
                  R"("drag":{"scale":"log","interval":null,"rate":null}})");
        // The decimal input's default and bounds are plain floats and not optionals, so null in
        // these places comes from the number itself.
        EXPECT_EQ(members_written(
                      [&](base::json::Writer& writer) {
                          serialize_input_content_field(
                              writer, "content", DecimalInputContent{false, special, special, special});
                      }),
                  R"({"content":{"type":"decimal_input","bipolar":false,"default_value":null,"min":null,)"
                  R"("max":null}})");
    }
}

} // namespace protocol_answer_value_views_test
