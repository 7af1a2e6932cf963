/*
 * Pins the checks that stored records make beyond their field types: clip range order and limits,
 * negative bodies, repeated lanes, instances, inputs, modulators and modulation targets, and the
 * limits of number inputs. The cases are JSON texts built by small helpers, run through a reader
 * and compared with "ok" or the complete error. The column matters as much as the words, since it
 * shows when a check ran: after one field, after its record, or after the whole list. Where two
 * faults are present, the expected message fixes which one wins.
 */
#include "corvane/src/document/storage/records/checks.h"

#include "base/src/flat_map.h"
#include "base/src/json/io.h"
#include "corvane/src/document/storage/records/connections.h"
#include "corvane/src/document/storage/records/core.h"
#include "corvane/src/document/storage/records/inputs.h"
#include "corvane/src/document/storage/records/modulation.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace document_storage_records_checks_test
{

using namespace corvane::document::storage::records;

// Identifiers written short: id(10) is "…00000000000a".
std::string id(int n)
{
    // The text is 36 characters, 24 fixed and 12 hexadecimal digits, and the last place is for the
    // terminating zero.
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012x", n);
    return text;
}
std::string quoted(int n)
{
    return "\"" + id(n) + "\"";
}

// "ok" or the whole error.
template <class Read> std::string outcome(const std::string& text, Read read)
{
    base::json::Reader reader(text);
    auto result = read(reader);
    // Text left over after the value is looked for just when the read succeeded, so an error from
    // the read is not replaced by one from finish.
    if (result.ok())
        result = reader.finish();
    return result.ok() ? "ok" : result.error().message;
}

// The texts here contain no line breaks, so the line is 1 throughout and a column equals a count
// of characters from the start of the text.
std::string at(std::string_view message, std::size_t column)
{
    return std::string(message) + " at line 1 column " + std::to_string(column);
}

// Reads a clip range in both forms; `expected[0]` for frames, `[1]` for beats: "ok", "order" (the order
// check), a frame bound past the signed range (also the range's own check), both placed after the range, or a
// field refusal placed after the bound it names (by index).
struct RangeCase
{
    // JSON number texts in the order head_start, body_start, tail_start, tail_end. Keeping them as
    // text allows values no 64-bit type holds in both readings, and spellings such as 10.0 or 1e2.
    std::array<std::string, 4> bounds;
    std::array<std::string, 2> expected;
    // One entry for frames and one for beats: 0 to 3 places the error at the end of that bound,
    // and -1 at the end of the range.
    std::array<int, 2> refused_bound = {-1, -1};
};

TEST(StoredClipRange, ChecksBoundKindsThenOrder)
{
    const std::string u64_max = "18446744073709551615";
    const std::string i64_max = "9223372036854775807";
    const std::string i64_min = "-9223372036854775808";
    const std::string order = "order";
    // Equal neighbours are in order; a bound smaller than the one before it is not. Frames are
    // read as unsigned and then held to the signed maximum, so 9223372036854775808 parses as a
    // frame and is refused once the range is read, whereas as a beat it is refused at the number
    // itself. Negative bounds are the reverse: fine as beats, refused as frames.
    const RangeCase cases[] = {
        {{"0", "0", "0", "0"}, {"ok", "ok"}},
        {{"7", "7", "9", "9"}, {"ok", "ok"}},
        {{"1", "0", "2", "3"}, {order, order}},
        {{"0", "2", "1", "3"}, {order, order}},
        {{"0", "1", "3", "2"}, {order, order}},
        {{"0", "0", "0", i64_max}, {"ok", "ok"}},
        {{i64_max, i64_max, i64_max, i64_max}, {"ok", "ok"}},
        // Frames past the signed range are refused before the order is looked at, the first such bound named.
        {{"0", "0", "0", u64_max},
         {frame_bound_too_large("tail_end", UINT64_MAX),
          "invalid value: integer `18446744073709551615`, expected i64"},
         {-1, 3}},
        {{u64_max, u64_max, u64_max, u64_max},
         {frame_bound_too_large("head_start", UINT64_MAX),
          "invalid value: integer `18446744073709551615`, expected i64"},
         {-1, 0}},
        {{"0", "9223372036854775808", "0", "0"},
         {frame_bound_too_large("body_start", 9223372036854775808u),
          "invalid value: integer `9223372036854775808`, expected i64"},
         {-1, 1}},
        {{"0", "0", "9223372036854775808", "9223372036854775808"},
         {frame_bound_too_large("tail_start", 9223372036854775808u),
          "invalid value: integer `9223372036854775808`, expected i64"},
         {-1, 2}},
        {{i64_min, i64_min, "0", i64_max},
         {"invalid value: integer `-9223372036854775808`, expected u64", "ok"},
         {0, -1}},
        {{"-10", "-5", "0", "5"}, {"invalid value: integer `-10`, expected u64", "ok"}, {0, -1}},
        {{i64_max, i64_min, "0", "0"},
         {"invalid value: integer `-9223372036854775808`, expected u64", order},
         {1, -1}},
        // A field is refused before any comparison.
        {{"5", "4", "3", "-1"}, {"invalid value: integer `-1`, expected u64", order}, {3, -1}},
        {{"0", "1.5", "2", "3"},
         {"invalid type: floating point `1.5`, expected u64",
          "invalid type: floating point `1.5`, expected i64"},
         {1, 1}},
        {{"0", "10.0", "20", "30"},
         {"invalid type: floating point `10.0`, expected u64",
          "invalid type: floating point `10.0`, expected i64"},
         {1, 1}},
        {{"0", "1e2", "200", "300"},
         {"invalid type: floating point `100.0`, expected u64",
          "invalid type: floating point `100.0`, expected i64"},
         {1, 1}},
    };
    const char* keys[] = {"head_start", "body_start", "tail_start", "tail_end"};
    for (const RangeCase& c : cases)
    {
        std::string object = "{";
        std::string array = "[";
        // The length of the text just after a bound is written equals the column of that bound's
        // last character. For a first bound of -10 that is 4 in the array form `[-10` and 17 in
        // the object form `{"head_start":-10`.
        std::array<std::size_t, 4> object_ends{};
        std::array<std::size_t, 4> array_ends{};
        for (std::size_t i = 0; i < 4; ++i)
        {
            object += (i ? ",\"" : "\"") + std::string(keys[i]) + "\":" + c.bounds[i];
            array += (i ? "," : "") + c.bounds[i];
            object_ends[i] = object.size();
            array_ends[i] = array.size();
        }
        object += "}";
        array += "]";
        // Four reads for each case: frames and beats, each from the object and from the array
        // form.
        for (std::size_t kind = 0; kind < 2; ++kind)
            for (const auto& [text, ends] : {std::pair{object, object_ends}, std::pair{array, array_ends}})
            {
                SCOPED_TRACE(text + (kind == 0 ? " as frames" : " as beats"));
                std::string expected = c.expected[kind];
                if (expected == order)
                    expected = std::string(clip_range_out_of_order);
                if (expected != "ok")
                    expected = at(expected, c.refused_bound[kind] < 0
                                                ? text.size()
                                                : ends[static_cast<std::size_t>(c.refused_bound[kind])]);
                if (kind == 0)
                    EXPECT_EQ(outcome(text,
                                      [](base::json::Reader& r)
                                      {
                                          ClipRange<std::uint64_t> range;
                                          return read_frame_range(r, range);
                                      }),
                              expected);
                else
                    EXPECT_EQ(outcome(text,
                                      [](base::json::Reader& r)
                                      {
                                          ClipRange<std::int64_t> range;
                                          return read_beat_range(r, range);
                                      }),
                              expected);
            }
    }
}

TEST(StoredClipRange, ReadsBoundsUnchanged)
{
    // The bounds sit on both limits at once: equal neighbours and the largest signed value are
    // still accepted and come back unchanged.
    auto core = base::json::read_text<AnyClipCoreV12>(
        R"({"audio":{"asset_id":)" + quoted(1) +
        R"(,"range":[3,3,9223372036854775807,9223372036854775807],"load":"in_memory"}})");
    ASSERT_TRUE(core.ok()) << core.error().message;
    const auto& audio = std::get<AudioCoreV12>(*core);
    EXPECT_EQ(audio.range, (ClipRange<std::uint64_t>{3, 3, INT64_MAX, INT64_MAX}));
    // The checks hold in the audio core as well, placed after the range.
    const std::string reversed = R"({"audio":{"asset_id":)" + quoted(1) +
                                 R"(,"range":{"head_start":1,"body_start":0,"tail_start":2,"tail_end":3})";
    // `reversed` stops right after the range's closing brace, so its length is the column of the
    // error. That puts the range check ahead of reading `load`: a check made after the whole core
    // would report a later column.
    EXPECT_EQ(outcome(reversed + R"(,"load":"in_memory"}})",
                      [](base::json::Reader& r)
                      {
                          AnyClipCoreV12 value;
                          return base::json::Codec<AnyClipCoreV12>::read(r, value);
                      }),
              at(clip_range_out_of_order, reversed.size()));
    // The first three bounds are equal and the last is one above the signed maximum, so size is
    // the only thing wrong with this range.
    const std::string beyond =
        R"({"audio":{"asset_id":)" + quoted(1) + R"(,"range":[3,3,3,9223372036854775808])";
    EXPECT_EQ(outcome(beyond + R"(,"load":"in_memory"}})",
                      [](base::json::Reader& r)
                      {
                          AnyClipCoreV12 value;
                          return base::json::Codec<AnyClipCoreV12>::read(r, value);
                      }),
              at(frame_bound_too_large("tail_end", 9223372036854775808u), beyond.size()));
}

TEST(StoredNotesAndTimeline, NegativeBodiesAreShownInBeats)
{
    const struct
    {
        std::int64_t ticks;
        std::string beats;
    } cases[] = {
        {-1241856000, "-1"},
        {-620928000, "-0.5"},
        {-3725568000, "-3"},
        {-1241856000LL * 1000000000, "-1000000000"},
        {-1, "-0.0000000008052463409606267"},
        {-1241856001, "-1.0000000008052463"},
        {INT64_MIN, "-7427086583.995871"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ticks);
        EXPECT_EQ(ticks_in_beats(c.ticks), c.beats);
        const std::string body = std::to_string(c.ticks);
        // The closing brace of the outer object is left off here and added in the call, so
        // `notes.size()` is the column of the inner record's brace, where the check on the body
        // reports.
        const std::string notes =
            R"({"notes":{"notes":{)" + quoted(1) + R"(:[0,1,60,1]},"body_length":)" + body + "}";
        EXPECT_EQ(
            outcome(notes + "}",
                    [](base::json::Reader& r)
                    {
                        AnyClipCoreV12 value;
                        return base::json::Codec<AnyClipCoreV12>::read(r, value);
                    }),
            at("a notes clip's `body_length` is " + c.beats + " beats; it can't be negative", notes.size()));
        // The array form has no field names, and the timeline has its own wording for the same
        // fault.
        const std::string timeline = R"({"timeline":[[],)" + body + "]";
        EXPECT_EQ(outcome(timeline + "}",
                          [](base::json::Reader& r)
                          {
                              AnyClipCoreV12 value;
                              return base::json::Codec<AnyClipCoreV12>::read(r, value);
                          }),
                  at("the body is " + c.beats + " beats long", timeline.size()));
    }
}

// `items` and `name` are pasted in as they are. A name must bring its own leading comma and key,
// and an empty one leaves the field out.
std::string lane(int lane_id, const std::string& items, const std::string& name = "")
{
    return R"({"id":)" + quoted(lane_id) + name + R"(,"items":{)" + items + "}}";
}
std::string item(int instance, int start = 0)
{
    return quoted(instance) + ":" + std::to_string(start);
}

TEST(StoredNotesAndTimeline, TimelineReportsTheFirstFaultItMeets)
{
    // The body is checked first, then the lanes in the order listed; for each lane its id comes
    // before its items. With lanes 1, 2, 1 where lane 2 repeats instance 10, the instance is met
    // at the second lane and is reported before the repeated lane id at the third.
    const struct
    {
        std::vector<std::string> lanes;
        std::string body;
        std::string expected;
    } cases[] = {
        {{lane(1, item(10)), lane(1, item(10))}, "-1241856000", "the body is -1 beats long"},
        {{lane(1, item(10)), lane(2, item(10)), lane(1, "")}, "0", "instance " + id(10) + " is placed twice"},
        {{lane(1, item(10)), lane(1, item(11)), lane(2, item(10))},
         "0",
         "lane " + id(1) + " is listed twice"},
        // The lane's id is compared before its items.
        {{lane(1, item(10)), lane(1, item(10))}, "0", "lane " + id(1) + " is listed twice"},
        // A lane's items are walked in id order, not in the order written.
        {{lane(1, item(10) + "," + item(11)), lane(2, item(11) + "," + item(10))},
         "0",
         "instance " + id(10) + " is placed twice"},
        {{lane(1, ""), lane(2, "", R"(,"name":null)"), lane(3, item(10), R"(,"name":"")")}, "0", "ok"},
        // One instance written twice in one lane is one item.
        {{lane(1, item(10, 5) + "," + item(10, -7))}, "0", "ok"},
        {{}, "0", "ok"},
    };
    for (const auto& c : cases)
    {
        std::string lanes;
        for (const std::string& l : c.lanes)
            lanes += (lanes.empty() ? "" : ",") + l;
        const std::string text = R"({"lanes":[)" + lanes + R"(],"body_length":)" + c.body + "}";
        SCOPED_TRACE(text);
        auto timeline = base::json::read_text<TimelineV10>(text);
        // The checks run once the record is complete, so a fault is placed at its closing brace
        // whichever lane caused it.
        EXPECT_EQ(timeline.ok() ? "ok" : timeline.error().message,
                  c.expected == "ok" ? c.expected : at(c.expected, text.size()));
    }
    auto one_item = base::json::read_text<TimelineV10>(
        R"({"lanes":[)" + lane(1, item(10, 5) + "," + item(10, -7)) + R"(],"body_length":0})");
    ASSERT_TRUE(one_item.ok());
    ASSERT_EQ(one_item->lanes.size(), 1u);
    EXPECT_EQ(one_item->lanes[0].items.size(), 1u);
    // The later start, -7, replaces 5, which is why one instance written twice in a lane does not
    // count as placed twice.
    EXPECT_EQ(one_item->lanes[0].items.begin()->second, -7);
    // A lane written without a name has none; it does not get an empty one.
    EXPECT_FALSE(one_item->lanes[0].name);
}

TEST(StoredNotesAndTimeline, CheckNamesItsFaultAndKeepsWhatItAccepts)
{
    using corvane::document::InstanceId;
    using corvane::document::LaneId;
    // Dereferenced without a test because id() writes a well-formed identifier.
    auto uuid = [](int n) { return *base::json::parse_uuid(id(n)); };
    const LaneV10 first{LaneId{uuid(1)}, "a", {{InstanceId{uuid(10)}, 3}}};
    // The same instance as in `first` but with another start and another lane: a repeat is judged
    // by the instance alone.
    const LaneV10 second{LaneId{uuid(2)}, std::nullopt, {{InstanceId{uuid(10)}, 4}}};
    const struct
    {
        // The check is called directly on built values, so its errors are compared as typed values
        // with the ids or ticks they carry, not as text.
        TimelineV10 timeline;
        std::optional<TimelineCheckError> expected;
    } cases[] = {
        {{{first}, 0}, std::nullopt},
        {{{first, second}, 0},
         TimelineCheckError{TimelineCheckError::InstancePlacedTwice{InstanceId{uuid(10)}}}},
        {{{first, first}, 0}, TimelineCheckError{TimelineCheckError::LaneListedTwice{LaneId{uuid(1)}}}},
        {{{first, first}, -1}, TimelineCheckError{TimelineCheckError::NegativeBody{-1}}},
    };
    for (const auto& c : cases)
    {
        auto checked = TimelineV10::check(c.timeline);
        if (c.expected)
        {
            ASSERT_FALSE(checked.ok());
            EXPECT_EQ(checked.error(), *c.expected);
        }
        else
        {
            ASSERT_TRUE(checked.ok());
            // An accepted timeline must come back equal to what went in, so the check may not sort
            // or drop lanes.
            EXPECT_EQ(*checked, c.timeline);
        }
    }
}

TEST(StoredNotesAndTimeline, ZeroLengthNotesRead)
{
    // The fields stand in the opposite order to the notes text used above: in the object form they
    // are found by name.
    auto notes = base::json::read_text<NotesV10>(R"({"body_length":0,"notes":{}})");
    ASSERT_TRUE(notes.ok()) << notes.error().message;
    EXPECT_EQ(*notes, NotesV10{});
    // A note outside the body is kept: notes are not compared with it.
    auto outside = base::json::read_text<NotesV10>(R"([{)" + quoted(1) + R"(:[-5,0,60,1]},0])");
    ASSERT_TRUE(outside.ok()) << outside.error().message;
    EXPECT_EQ(outside->notes.size(), 1u);
}

// A kind is read inside an input, whose reader is compiled once; `column` counts within the kind's text.
const std::string kind_holder = "[" + quoted(1) + R"(,null,"",)";
// The kind is placed as the last field of an otherwise plain input, so a refusal comes from the
// kind.
std::string read_kind(const std::string& kind)
{
    auto read = base::json::read_text<InputV14>(kind_holder + kind + "]");
    return read.ok() ? "ok" : read.error().message;
}
std::string at_kind(std::string_view message, std::size_t column)
{
    // The holder is 48 characters long, so column 27 within a kind is column 75 of the whole text.
    return at(message, kind_holder.size() + column);
}

TEST(StoredInputKind, IntegerFieldsLieWithinTwoToTheTwentyFourth)
{
    // The limit is inclusive on both sides and holds for each of the three fields separately. When
    // several are out of range, the first in the order default, min, max is named, with its value.
    const struct
    {
        std::string fields; // default_value, min, max
        std::string expected;
    } cases[] = {
        {"16777216,-16777216,16777216", "ok"},
        {"-16777216,16777216,-16777216", "ok"},
        {"16777217,0,0", "expected a whole number within \u00b1"
                         "16777216, got 16777217"},
        {"-16777217,0,0", "expected a whole number within \u00b1"
                          "16777216, got -16777217"},
        {"0,16777217,0", "expected a whole number within \u00b1"
                         "16777216, got 16777217"},
        {"0,-16777217,0", "expected a whole number within \u00b1"
                          "16777216, got -16777217"},
        {"0,0,16777217", "expected a whole number within \u00b1"
                         "16777216, got 16777217"},
        {"0,0,-16777217", "expected a whole number within \u00b1"
                          "16777216, got -16777217"},
        // Default, then min, then max.
        {"-20000000,0,30000000", "expected a whole number within \u00b1"
                                 "16777216, got -20000000"},
        {"0,2147483647,-2147483648", "expected a whole number within \u00b1"
                                     "16777216, got 2147483647"},
        // Neither the bounds' order nor the default's place is checked.
        {"50,10,1", "ok"},
    };
    // Each case runs in both forms. The object form is cut from the same list at its first and
    // last comma: "50,10,1" gives default_value 50, min 10 and max 1.
    for (const auto& c : cases)
        for (const std::string& text :
             {R"({"integer":[true,)" + c.fields + "]}",
              R"({"integer":{"bipolar":true,"default_value":)" + c.fields.substr(0, c.fields.find(',')) +
                  R"(,"min":)" +
                  c.fields.substr(c.fields.find(',') + 1, c.fields.rfind(',') - c.fields.find(',') - 1) +
                  R"(,"max":)" + c.fields.substr(c.fields.rfind(',') + 1) + "}}"})
        {
            SCOPED_TRACE(text);
            // A refusal stands after the record, before the kind's closing brace.
            EXPECT_EQ(read_kind(text),
                      c.expected == "ok" ? c.expected : at_kind(c.expected, text.size() - 1));
        }
    auto reversed = base::json::read_text<InputV14>(kind_holder + R"({"integer":[true,50,10,1]}])");
    ASSERT_TRUE(reversed.ok());
    // Acceptance alone would not show that reversed bounds survive, so the values are compared:
    // they are neither swapped nor clamped.
    EXPECT_EQ(std::get<IntegerInputV8>(reversed->kind), (IntegerInputV8{true, 50, 10, 1}));
    // Beyond 32 bits the field itself is refused.
    EXPECT_EQ(read_kind(R"({"integer":[true,3000000000,0,0]})"),
              at_kind("invalid value: integer `3000000000`, expected i32", 27));
}

TEST(StoredInputKind, DecimalNumbersAreFiniteThenTheirSpan)
{
    const std::string finite = std::string(expect_finite_f32);
    const std::string span = std::string(span_overflows_f32);
    // 1e39 is beyond the largest float, about 3.4e38, and so is not finite. With bounds of -3e38
    // and 3e38 each value fits, but their difference of 6e38 does not, and the order of the bounds
    // makes no difference. Bounds of -1e38 and 1e38 span 2e38, which fits.
    const struct
    {
        std::string fields; // default_value, min, max
        std::string expected;
    } cases[] = {
        {"0.5,-1,1", "ok"},
        {"1e39,0,1", finite},
        {"0,0,-1e39", finite},
        {"0,-1e39,0", finite},
        // Finiteness is tested first, although the span overflows too.
        {"0,1e39,3e38", finite},
        {"0,-3e38,3e38", span},
        {"0,3e38,-3e38", span},
        {"0,-1e38,1e38", "ok"},
        // Reversed bounds and a default outside them are read as they are.
        {"50,10,0", "ok"},
    };
    for (const auto& c : cases)
    {
        const std::string text = R"({"decimal":[false,)" + c.fields + "]}";
        SCOPED_TRACE(text);
        // As with integers, the refusal stands at the end of the record, one character before the
        // kind's closing brace.
        EXPECT_EQ(read_kind(text), c.expected == "ok" ? c.expected : at_kind(c.expected, text.size() - 1));
    }
    auto reversed = base::json::read_text<InputV14>(
        kind_holder + R"({"decimal":{"bipolar":false,"default_value":50,"min":10,"max":0}}])");
    ASSERT_TRUE(reversed.ok());
    EXPECT_EQ(std::get<NumberInputV1>(reversed->kind), (NumberInputV1{false, 50.0f, 10.0f, 0.0f}));
}

// An input in array form that differs from its siblings in id and kind; two calls with the same
// number make a repeated id.
std::string input(int n, const std::string& kind = R"({"bool":[true]})")
{
    return "[" + quoted(n) + R"(,null,"",)" + kind + "]";
}
std::string modulator(int n)
{
    return "[" + quoted(n) + R"(,null,{"lfo":[1,true]}])";
}

// Reads the list through its vector type, so the check for repeats under test is the one that
// belongs to reading a vector of these elements.
template <class T> std::string read_list(const std::string& text)
{
    auto list = base::json::read_text<std::vector<T>>(text);
    return list.ok() ? "ok" : list.error().message;
}

TEST(StoredLists, NameTheFirstRepeatedIdOnceTheListIsRead)
{
    // The winner is the id whose second appearance comes earliest. In 1, 2, 2, 1 that is 2,
    // although 1 appears first; in 1, 2, 1, 2 it is 1.
    const struct
    {
        std::vector<int> ids;
        int repeated; // 0: none
    } cases[] = {
        {{}, 0},           {{1}, 0},          {{2, 1, 3}, 0}, {{1, 2, 1}, 1},
        {{1, 2, 1, 2}, 1}, {{1, 2, 2, 1}, 2}, {{3, 3, 3}, 3},
    };
    for (const auto& c : cases)
    {
        std::string inputs = "[";
        std::string modulators = "[";
        for (int n : c.ids)
        {
            inputs += (inputs.size() > 1 ? "," : "") + input(n);
            modulators += (modulators.size() > 1 ? "," : "") + modulator(n);
        }
        inputs += "]";
        modulators += "]";
        SCOPED_TRACE(inputs);
        // The column is the closing bracket of the list, even when the repeat came in the middle.
        EXPECT_EQ(read_list<InputV14>(inputs),
                  c.repeated ? at("input " + id(c.repeated) + " is listed more than once", inputs.size())
                             : "ok");
        EXPECT_EQ(read_list<ModulatorV8>(modulators),
                  c.repeated
                      ? at("modulator " + id(c.repeated) + " is listed more than once", modulators.size())
                      : "ok");
    }
    // Ids are compared but not sorted: 2 before 1 stays that way.
    auto kept = base::json::read_text<std::vector<InputV14>>("[" + input(2) + "," + input(1) + "]");
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(kept->at(0).id.to_string(), id(2));
    EXPECT_EQ(kept->at(1).id.to_string(), id(1));
}

TEST(StoredLists, AMalformedElementAfterARepeatIsReportedInstead)
{
    // The third input has three numbers where its kind needs four. Three characters follow the
    // inner array's bracket apart from none of its own: the kind's brace, the input's bracket and
    // the list's bracket, hence the 3 taken off the size.
    const std::string inputs =
        "[" + input(1) + "," + input(1) + "," + input(2, R"({"integer":[true,0,0]})") + "]";
    EXPECT_EQ(read_list<InputV14>(inputs),
              at("invalid length 3, expected struct Fields with 4 elements", inputs.size() - 3));
    // Here the short element ends directly before the list's own bracket, so its error is one
    // column from the end.
    const std::string modulators = "[" + modulator(1) + "," + modulator(1) + ",[" + quoted(2) + ",null]]";
    EXPECT_EQ(read_list<ModulatorV8>(modulators),
              at("invalid length 2, expected struct ModulatorV8 with 3 elements", modulators.size() - 1));
    // An element's own check, also after a repeat.
    const std::string checked =
        "[" + input(1) + "," + input(1) + "," + input(2, R"({"integer":[true,0,0,16777217]})") + "]";
    EXPECT_EQ(read_list<InputV14>(checked), at("expected a whole number within \u00b1"
                                               "16777216, got 16777217",
                                               checked.size() - 3));
}

// Targets in key order: CoreInput "a", CoreInput "b", then the instance context of instance 5.
const std::string target_a = R"({"core_input":"a"})";
const std::string target_b = R"({"core_input":"b"})";
const std::string target_c = R"({"instance_context":{"instance":)" + quoted(5) + R"(,"context":"tempo"}})";
const std::string text_a = R"(CoreInput(CoreInputId("a")))";
const std::string text_b = R"(CoreInput(CoreInputId("b")))";
const std::string text_c = "InstanceContext { instance: InstanceId(" + id(5) + "), context: Tempo }";
// by_modulator and by_modulator_bool have the same source and different mappings, while by_input
// uses the same number 7 as an input. Together they show what makes two sources equal.
const std::string by_modulator =
    R"({"source":{"modulator":)" + quoted(7) + R"(},"mapping":{"type":"number","depth":1}})";
const std::string by_modulator_bool = R"({"source":{"modulator":)" + quoted(7) + R"(},"mapping":["bool"]})";
const std::string by_input = R"({"source":{"input":)" + quoted(7) + R"(},"mapping":{"type":"bool"}})";
const std::string by_tempo = R"({"source":{"context":"tempo"},"mapping":{"type":"bool"}})";
const std::string modulator_text = "Modulator(ModulatorId(" + id(7) + "))";

// An entry without `base`, which reads the same as one with a null base. With the default source
// it is valid.
std::string driven(const std::string& target, const std::string& sources = by_modulator)
{
    return "[" + target + R"(,{"sources":[)" + sources + "]}]";
}
// An entry with neither a base nor a source, which is refused because nothing drives its target.
std::string empty(const std::string& target)
{
    return "[" + target + R"(,{"base":null,"sources":[]}])";
}
std::string twice(const std::string& target)
{
    // The same modulator with two mappings: the mapping does not count.
    return driven(target, by_modulator + "," + by_input + "," + by_modulator_bool);
}

TEST(StoredModulations, RepeatedPathThenEntriesInKeyOrder)
{
    const std::string repeated_a = text_a + " is listed more than once";
    // Two passes run after the list is read. The first looks for a repeated target in file order;
    // the second, reached when there is none, looks at each entry in key order for a missing
    // driver or a repeated source. So with targets c, b, c, b the message names c, whose repeat
    // comes first, whereas an empty b written before a faulty a still leaves a to be named.
    const struct
    {
        std::vector<std::string> entries;
        std::string expected;
    } cases[] = {
        {{}, "ok"},
        {{driven(target_a), driven(target_a, by_input)}, repeated_a},
        // The repeated path wins wherever it stands.
        {{empty(target_b), twice(target_c), driven(target_a), driven(target_a)}, repeated_a},
        {{driven(target_a), twice(target_b), empty(target_c), driven(target_a)}, repeated_a},
        // Of two repeated paths, the one repeated first in the list, whichever comes first in key order.
        {{driven(target_c), driven(target_b), driven(target_c), driven(target_b)},
         text_c + " is listed more than once"},
        {{driven(target_b), driven(target_c), driven(target_b), driven(target_c)},
         text_b + " is listed more than once"},
        {{"[" + target_c + ",[null,[]]]", driven(target_a),
          std::string("[") + R"({"instance_context":[)" + quoted(5) + R"(,"tempo"]})" + ",[null,[" +
              by_tempo + "]]]"},
         text_c + " is listed more than once"},
        // Otherwise the first faulty entry in key order, not in file order.
        {{twice(target_a), empty(target_b)}, modulator_text + " drives " + text_a + " more than once"},
        {{empty(target_b), twice(target_a)}, modulator_text + " drives " + text_a + " more than once"},
        {{twice(target_b), empty(target_a)}, "nothing drives " + text_a + ", but it is listed"},
        {{empty(target_c), twice(target_b), driven(target_a)},
         modulator_text + " drives " + text_b + " more than once"},
        {{driven(target_c, by_tempo + "," + by_modulator + "," + by_tempo)},
         "Context(Tempo) drives " + text_c + " more than once"},
        {{"[" + target_b + R"(,{"sources":[]}])"}, "nothing drives " + text_b + ", but it is listed"},
        {{"[" + target_b + ",[null,[]]]"}, "nothing drives " + text_b + ", but it is listed"},
        // A base alone drives; a base may also be a source; a source may drive two targets; an input and a
        // modulator with one id are two sources.
        {{"[" + target_a + R"(,{"base":{"context":"tempo"},"sources":[]}])"}, "ok"},
        {{"[" + target_a + R"(,{"base":{"modulator":)" + quoted(7) + R"(},"sources":[)" + by_modulator +
          "]}]"},
         "ok"},
        {{driven(target_a), driven(target_b),
          driven(target_c, by_input + "," + by_modulator + "," + by_tempo)},
         "ok"},
    };
    for (const auto& c : cases)
    {
        std::string text = "[";
        for (const std::string& entry : c.entries)
            text += (text.size() > 1 ? "," : "") + entry;
        text += "]";
        SCOPED_TRACE(text);
        // Whichever pass refuses, the error is placed at the closing bracket of the list, so the
        // message has to name the target by itself.
        EXPECT_EQ(outcome(text,
                          [](base::json::Reader& r)
                          {
                              base::FlatMap<InputPathV11, ModulationV13> modulations;
                              return read_modulations_v13(r, modulations);
                          }),
                  c.expected == "ok" ? c.expected : at(c.expected, text.size()));
    }
}

TEST(StoredModulations, AMalformedEntryAfterARepeatIsReportedInstead)
{
    // The head already holds a repeated target and an entry that nothing drives. Neither may be
    // reported, because the last entry can't be read and both checks wait for the complete list.
    const std::string head =
        "[" + driven(target_a) + "," + driven(target_a) + "," + empty(target_b) + ",[" + target_c;
    // The first bracket added closes an entry that has a target and no modulation, so the error is
    // one column past the head.
    const std::string text = head + "]]";
    EXPECT_EQ(outcome(text,
                      [](base::json::Reader& r)
                      {
                          base::FlatMap<InputPathV11, ModulationV13> modulations;
                          return read_modulations_v13(r, modulations);
                      }),
              at("invalid length 1, expected a tuple of size 2", head.size() + 1));
}

} // namespace document_storage_records_checks_test
