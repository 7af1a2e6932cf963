/*
 * Builds one large clip record as JSON text and pins down how `ClipV14` reads it. Quoted
 * identifiers are spliced into lists and maps, and `clip_object` and `clip_array` join those
 * pieces into an object or an array. The tests cut the text short, read it whole, or swap one
 * piece for a faulty one and expect an exact message and column. They pick cores by index and find
 * pieces by their exact text, so a change to the fixture has to be carried into the tests.
 */
#include "corvane/src/document/storage/records/clip.h"

#include "base/src/json/io.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace document_storage_records_clip_test
{

using namespace corvane::document::storage::records;

// The quotes are part of the result, so it can be spliced in as a JSON value or as an object key:
// id(0xa1) gives "00000000-0000-4000-8000-0000000000a1", quotes included. Where a message shows
// the bare identifier, the tests take `substr(1, 36)`.
std::string id(int n)
{
    // Two quotes, 36 characters of identifier and the terminating zero make 39. A longer format
    // needs a larger array, or snprintf cuts the text short.
    char text[39];
    std::snprintf(text, sizeof text, "\"00000000-0000-4000-8000-%012x\"", n);
    return text;
}

// Identifiers of the fixture by what they name.
const std::string asset = id(0xa1);
const std::string clip_1 = id(0xc1);
const std::string clip_2 = id(0xc2);
const std::string instance_1 = id(0xb1);
const std::string instance_2 = id(0xb2);
const std::string input_1 = id(0x11);
const std::string input_2 = id(0x12);
const std::string input_3 = id(0x13);
const std::string modulator_1 = id(0x21);
const std::string modulator_2 = id(0x22);
const std::string channel_1 = id(0x31);
const std::string channel_2 = id(0x32);
const std::string step_1 = id(0x41);
const std::string step_2 = id(0x42);
const std::string step_3 = id(0x43);
const std::string note_1 = id(0xd1);
const std::string note_2 = id(0xd2);
const std::string lane_1 = id(0xe1);
const std::string lane_2 = id(0xe2);

// The second input is in array form with a null name, and the third leaves the name out, so both
// ways of having none are read. These constants are initialised in the order they are written, so
// each must stay below the ones it is built from.
const std::string inputs =
    R"([{"id":)" + input_1 +
    R"(,"name":"Amount","description":"d","kind":{"integer":{"bipolar":false,"default_value":4,"min":1,"max":16}}},[)" +
    input_2 + R"(,null,"",{"decimal":[true,0,-1,1]}],{"id":)" + input_3 +
    R"(,"description":"","kind":{"bool":{"default_value":true}}}])";
const std::string modulators = R"([{"id":)" + modulator_1 +
                               R"(,"name":"L","content":{"lfo":{"frequency":2,"bipolar":true}}},[)" +
                               modulator_2 + R"(,null,{"random":[false,42]}]])";
// The second step sends to `channel_2`, which is listed only later, so this reads only if a
// reference may come before its channel.
const std::string mixer =
    R"({"channels":[{"id":)" + channel_1 + R"(,"input_type":{"audio":"stereo"},"steps":[{"id":)" + step_1 +
    R"(,"kind":{"device":{"filter":{"mode":"band_pass","cutoff_hz":800,"resonance":0.7}}},"bypassed":false},{"id":)" +
    step_2 + R"(,"kind":{"send":)" + channel_2 + R"(},"bypassed":true},[)" + step_3 +
    R"(,null,{"device":{"distortion":[{"sine_fold":null},12,-5,-3,100]}},false,"dist"]]},{"id":)" +
    channel_2 + R"(,"input_type":{"audio":"mono"},"steps":[]}],"outputs":[)" + channel_1 + "]}";
// JSON keys can only be strings and the targets here are objects, hence a list of pairs. The
// fourth pair has a base and no sources and still reads; a pair with neither is refused in
// ChecksRefuseInsideTheClip.
const std::string modulations =
    R"([[{"core_input":"bpm"},{"base":{"context":"tempo"},"sources":[{"source":{"modulator":)" + modulator_1 +
    R"(},"mapping":{"type":"number","depth":0.5}}]}],[{"instance_input":{"instance":)" + instance_1 +
    R"(,"input":)" + input_1 + R"(}},{"sources":[{"source":{"input":)" + input_1 +
    R"(},"mapping":{"type":"bool"}}]}],[{"instance_context":{"instance":)" + instance_1 +
    R"(,"context":"tempo"}},[null,[[{"modulator":)" + modulator_2 +
    R"(},["number",1]]]]],[{"device_param":{"channel":)" + channel_1 + R"(,"step":)" + step_1 +
    R"(,"param":"cutoff_hz"}},{"base":{"input":)" + input_2 +
    R"(},"sources":[]}],[{"modulator_param":{"modulator":)" + modulator_1 +
    R"(,"param":"frequency"}},{"sources":[{"source":{"context":"tempo"},"mapping":{"type":"number","depth":-1}}]}]])";
const std::string connections =
    R"({"modulations":)" + modulations + R"(,"outputs":[[)" + channel_1 + R"(,{"core_output":"main"}],[)" +
    channel_2 + R"(,{"instance_output":{"instance":)" + instance_1 + R"(,"output":"out"}}]]})";
const std::string instances = "{" + instance_1 + R"(:{"clip":)" + clip_1 + R"(,"input_values":{)" + input_1 +
                              R"(:{"integer":2}},"context_values":{"tempo":{"decimal":90}}},)" + instance_2 +
                              ":[" + clip_2 + ",{},{}]}";

// The clip in object form, its core written last so that the texts of all cores share what stands before.
std::string clip_object(const std::string& core)
{
    // With an empty `core` the result is all that stands before the core plus one closing brace,
    // which is how the prefix test measures the shared part.
    return R"({"name":"Fixture","description":"every record","color":7,"public":false,"core_input_values":{"bpm":{"decimal":120.5},"on":{"bool":true},"count":{"integer":-3}},"instances":)" +
           instances + R"(,"inputs":)" + inputs + R"(,"modulators":)" + modulators + R"(,"mixer":)" + mixer +
           R"(,"connections":)" + connections + R"(,"core":)" + core + "}";
}

// Tests rely on the positions: 0 is audio, 5 is notes and 6 is timeline. Add new cores at the end.
const std::vector<std::string>& cores()
{
    // A `body_length` of -620928000 is reported as -0.5 beats, so 1241856000 is one beat, the
    // notes body lasts four and the timeline two. Both body lengths are too large for a signed
    // 32-bit integer.
    static const std::vector<std::string> all = {
        R"({"audio":{"asset_id":)" + asset +
            R"(,"range":{"head_start":0,"body_start":10,"tail_start":20,"tail_end":30},"load":{"stream":{"prefetch_ms":250}}}})",
        R"({"stack":{"layers":[)" + instance_1 + "," + instance_2 + "]}}",
        R"({"sequence":[[)" + instance_2 + "," + instance_1 + "]]}",
        R"({"choice":{"options":[)" + instance_1 + R"(],"mode":{"random":[7]}}})",
        R"({"loop":{"child":)" + instance_1 + R"(,"mode":"count"}})",
        R"({"notes":{"notes":{)" + note_1 +
            R"(:{"start_beats":0,"length_beats":1241856000,"pitch":60,"velocity":0.8},)" + note_2 +
            R"(:[-5,0,61.5,1]},"body_length":4967424000}})",
        R"({"timeline":[[{"id":)" + lane_1 + R"(,"name":"Drums","items":{)" + instance_1 + R"(:0}},[)" +
            lane_2 + ",null,{" + instance_2 + ":1241856000}]],2483712000]}",
    };
    return all;
}

// Without keys, position alone tells the values apart. The core stands fifth here, before the core
// input values, not last as in `clip_object`.
std::string clip_array()
{
    return R"([null,"",0,true,)" + cores()[0] + R"(,{},)" + instances + "," + inputs + "," + modulators +
           "," + mixer + "," + connections + "]";
}

// Each text ends with the bracket that closes the whole record, so any shorter cut leaves it open.
// Lengths start at 0, so the empty text is tried too.
TEST(StoredClip, EveryProperPrefixOfAValidRecordIsRefused)
{
    std::vector<std::string> texts;
    for (const std::string& core : cores())
        texts.push_back(clip_object(core));
    texts.push_back(clip_array());
    // What stands before the core is the same in every object form: its prefixes are read once.
    const std::size_t shared = clip_object("").size() - 1;
    for (std::size_t t = 0; t < texts.size(); ++t)
    {
        const std::string& text = texts[t];
        SCOPED_TRACE(text);
        // The whole text has to read first; otherwise its prefixes could be refused for a fault in
        // the fixture and the test would prove nothing.
        auto whole = base::json::read_text<ClipV14>(text);
        ASSERT_TRUE(whole.ok()) << whole.error().message;
        // Text 0 is cut from its start and covers the shared part for texts 1 to 6. The array form
        // comes last and shares no such beginning, so it is cut from 0 as well.
        const bool later_object = t > 0 && t < cores().size();
        for (std::size_t length = later_object ? shared : 0; length < text.size(); ++length)
        {
            auto prefix = base::json::read_text<ClipV14>(std::string_view(text).substr(0, length));
            ASSERT_FALSE(prefix.ok()) << length;
            ASSERT_FALSE(prefix.error().message.empty()) << length;
        }
    }
}

TEST(StoredClip, FixtureReadsEveryRecord)
{
    // Index 6 holds the timeline, which the `std::get` below needs: it throws if the core is of
    // another kind.
    auto clip = base::json::read_text<ClipV14>(clip_object(cores()[6]));
    ASSERT_TRUE(clip.ok()) << clip.error().message;
    EXPECT_EQ(clip->inputs.size(), 3u);
    EXPECT_EQ(clip->modulators.size(), 2u);
    EXPECT_EQ(clip->connections.modulations.size(), 5u);
    EXPECT_EQ(clip->mixer.channels.size(), 2u);
    const auto& timeline = std::get<TimelineV10>(clip->core);
    EXPECT_EQ(timeline.lanes.size(), 2u);
    EXPECT_EQ(timeline.body_length, 2483712000);
    auto array = base::json::read_text<ClipV14>(clip_array());
    ASSERT_TRUE(array.ok()) << array.error().message;
    // Four different numbers show that each bound landed in its own place.
    EXPECT_EQ(std::get<AudioCoreV12>(array->core).range, (ClipRange<std::uint64_t>{0, 10, 20, 30}));
}

// Each check, met inside a clip file, ends the read with its text where the record or list it checks ends.
TEST(StoredClip, ChecksRefuseInsideTheClip)
{
    const struct
    {
        std::size_t core;
        std::string part;
        // Must end with the bracket that closes the checked record or list, because the expected
        // column is taken from its end. The values sit just past a rule: `tail_start` 5 comes
        // before `body_start` 10, and -3e38 to 3e38 spans 6e38, more than a 32-bit float can hold
        // although both ends fit.
        std::string faulty;
        std::string message;
    } cases[] = {
        {0, R"("tail_start":20,"tail_end":30})", R"("tail_start":5,"tail_end":30})",
         std::string(clip_range_out_of_order)},
        {5, R"("body_length":4967424000})", R"("body_length":-620928000})",
         "a notes clip's `body_length` is -0.5 beats; it can't be negative"},
        {6, "[" + lane_2 + ",null,{" + instance_2 + ":1241856000}]],2483712000]",
         "[" + lane_1 + ",null,{}]],2483712000]", "lane " + lane_1.substr(1, 36) + " is listed twice"},
        {6, R"("min":1,"max":16})", R"("min":-16777217,"max":16})",
         "expected a whole number within \u00b1"
         "16777216, got -16777217"},
        {6, R"({"decimal":[true,0,-1,1])", R"({"decimal":[true,0,-3e38,3e38])",
         std::string(span_overflows_f32)},
        {6, R"({"id":)" + input_3 + R"(,"description":"","kind":{"bool":{"default_value":true}}}])",
         R"({"id":)" + input_1 + R"(,"description":"","kind":{"bool":{"default_value":true}}}])",
         "input " + input_1.substr(1, 36) + " is listed more than once"},
        {6, "[" + modulator_2 + R"(,null,{"random":[false,42]}]])",
         "[" + modulator_1 + R"(,null,{"random":[false,42]}]])",
         "modulator " + modulator_1.substr(1, 36) + " is listed more than once"},
        {6, R"({"type":"number","depth":-1}}]}]])",
         R"({"type":"number","depth":-1}}]}],[{"core_input":"x"},{"sources":[]}]])",
         R"(nothing drives CoreInput(CoreInputId("x")), but it is listed)"},
    };
    for (const auto& c : cases)
    {
        std::string text = clip_object(cores()[c.core]);
        const std::size_t at = text.find(c.part);
        // If an edit to the fixture removes the part, the test stops here and doesn't go on with
        // an unaltered text.
        ASSERT_NE(at, std::string::npos) << c.part;
        text.replace(at, c.part.size(), c.faulty);
        SCOPED_TRACE(text);
        auto clip = base::json::read_text<ClipV14>(text);
        ASSERT_FALSE(clip.ok());
        EXPECT_EQ(clip.error().message,
                  c.message + " at line 1 column " + std::to_string(at + c.faulty.size()));
    }
}

} // namespace document_storage_records_clip_test
