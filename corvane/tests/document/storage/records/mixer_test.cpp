/*
 * Feeds one table of JSON texts to the mixer readers of two record versions and compares the whole
 * outcome, either "ok" or the exact message with its line and column. Expected messages carry a
 * mark in place of the version, filled in before the comparison, so both versions share the table.
 * An accepted text is also written out and read back, and the two records must be equal. That loop
 * does not show that a value landed in the right field, so a separate test reads one mixer and
 * checks its fields.
 */
#include "corvane/src/document/storage/records/mixer.h"

#include "base/src/json/io.h"

#include <gtest/gtest.h>

#include <string>

namespace document_storage_records_mixer_test
{

using namespace corvane::document::storage::records;

constexpr const char* channel_a = "00000000-0000-4000-8000-00000000000a";

struct MixerCase
{
    const char* text;
    // "ok" or the error, "{V}" standing for the record version ("V14" or "V9").
    const char* expected;
};

// Columns count from 1 and show how far the reader had got. In `{"channels":[],"channels":...` the
// second key ends at column 25, where the duplicate is refused; a missing field is noticed at the
// closing brace, column 14 of `{"outputs":[]}`. A container of the wrong kind is refused before
// its bracket is consumed, so `{"channels":{}` fails at 12, the colon. Records are taken as
// objects by key or as arrays by position, hence rows in both forms.
const MixerCase mixer_cases[] = {
    {R"({"channels":[],"outputs":[]})", "ok"},
    {R"([[],["00000000-0000-4000-8000-00000000000a"]])", "ok"},
    {R"({"outputs":[]})", "missing field `channels` at line 1 column 14"},
    {R"({"channels":[]})", "missing field `outputs` at line 1 column 15"},
    {R"({"channels":[],"channels":[],"outputs":[]})", "duplicate field `channels` at line 1 column 25"},
    {R"([[]])", "invalid length 1, expected struct Mixer{V} with 2 elements at line 1 column 4"},
    {R"("mixer")", "invalid type: string \"mixer\", expected struct Mixer{V} at line 1 column 7"},
    {R"({"channels":{},"outputs":[]})", "invalid type: map, expected a sequence at line 1 column 12"},
    {R"({"channels":[],"outputs":[1]})",
     "invalid type: integer `1`, expected a formatted UUID string at line 1 column 27"},
    // Channels.
    {R"({"channels":[{"id":"00000000-0000-4000-8000-00000000000a","input_type":"notes","steps":[]}],"outputs":[]})",
     "ok"},
    {R"({"channels":[["00000000-0000-4000-8000-00000000000a",null,{"audio":"stereo"},[]]],"outputs":[]})",
     "ok"},
    {R"({"channels":[["00000000-0000-4000-8000-00000000000a","a",{"audio":"mono"}]],"outputs":[]})",
     "invalid length 3, expected struct Channel{V} with 4 elements at line 1 column 74"},
    {R"({"channels":[7],"outputs":[]})",
     "invalid type: integer `7`, expected struct Channel{V} at line 1 column 14"},
    {R"({"channels":[{"id":"00000000-0000-4000-8000-00000000000a","steps":[]}],"outputs":[]})",
     "missing field `input_type` at line 1 column 69"},
    {R"({"channels":[{"name":5}],"outputs":[]})",
     "invalid type: integer `5`, expected a string at line 1 column 22"},
    // Channel types.
    {R"({"channels":[["00000000-0000-4000-8000-00000000000a",null,{"notes":null},[]]],"outputs":[]})", "ok"},
    {R"({"channels":[["00000000-0000-4000-8000-00000000000a",null,"audio",[]]],"outputs":[]})",
     "invalid type: unit variant, expected newtype variant at line 1 column 65"},
    {R"({"channels":[["00000000-0000-4000-8000-00000000000a",null,{"notes":1},[]]],"outputs":[]})",
     "invalid type: integer `1`, expected unit at line 1 column 68"},
    {R"({"channels":[["00000000-0000-4000-8000-00000000000a",null,{"audio":"quad"},[]]],"outputs":[]})",
     "unknown variant `quad`, expected `mono` or `stereo` at line 1 column 73"},
    {R"({"channels":[["00000000-0000-4000-8000-00000000000a",null,{"video":null},[]]],"outputs":[]})",
     "unknown variant `video`, expected `audio` or `notes` at line 1 column 66"},
    {R"({"channels":[["00000000-0000-4000-8000-00000000000a",null,{"audio":{"stereo":null}},[]]],"outputs":[]})",
     "ok"},
    {R"({"channels":[["00000000-0000-4000-8000-00000000000a",null,1,[]]],"outputs":[]})",
     "expected value at line 1 column 59"},
    // Steps and step kinds.
    {R"({"channels":[["00000000-0000-4000-8000-00000000000a",null,"notes",[{"id":"00000000-0000-4000-8000-00000000000b","kind":{"send":"00000000-0000-4000-8000-00000000000a"},"bypassed":true}]]],"outputs":[]})",
     "ok"},
    {R"({"channels":[["00000000-0000-4000-8000-00000000000a",null,"notes",[["00000000-0000-4000-8000-00000000000b",null,{"device":{"gain":[0]}},false,"x"]]]],"outputs":[]})",
     "ok"},
    {R"({"channels":[["00000000-0000-4000-8000-00000000000a",null,"notes",[["00000000-0000-4000-8000-00000000000b",null,{"device":"to_stereo"}]]]],"outputs":[]})",
     "invalid length 3, expected struct Step{V} with 5 elements at line 1 column 135"},
    {R"({"channels":[["00000000-0000-4000-8000-00000000000a",null,"notes",[{"id":"00000000-0000-4000-8000-00000000000b","kind":{"device":"to_stereo"}}]]],"outputs":[]})",
     "missing field `bypassed` at line 1 column 142"},
    {R"({"channels":[["00000000-0000-4000-8000-00000000000a",null,"notes",[{"bypassed":null}]]],"outputs":[]})",
     "invalid type: null, expected a boolean at line 1 column 83"},
    {R"({"channels":[["00000000-0000-4000-8000-00000000000a",null,"notes",[{"kind":"send"}]]],"outputs":[]})",
     "invalid type: unit variant, expected newtype variant at line 1 column 81"},
    {R"({"channels":[["00000000-0000-4000-8000-00000000000a",null,"notes",[{"kind":"device"}]]],"outputs":[]})",
     "invalid type: unit variant, expected newtype variant at line 1 column 83"},
    {R"({"channels":[["00000000-0000-4000-8000-00000000000a",null,"notes",[{"kind":{"jump":1}}]]],"outputs":[]})",
     "unknown variant `jump`, expected `send` or `device` at line 1 column 82"},
    {R"({"channels":[["00000000-0000-4000-8000-00000000000a",null,"notes",[{"kind":{"send":"00000000-0000-4000-8000-00000000000a","device":"to_stereo"}}]]],"outputs":[]})",
     "expected value at line 1 column 122"},
    {R"({"channels":[["00000000-0000-4000-8000-00000000000a",null,"notes",[{"kind":{}}]]],"outputs":[]})",
     "expected value at line 1 column 77"},
    {R"({"channels":[["00000000-0000-4000-8000-00000000000a",null,"notes",[{"id":"x"}]]],"outputs":[]})",
     "UUID parsing failed: invalid character: expected a hexadecimal digit or `-`, found `x` at 1 at line 1 "
     "column 76"},
    {R"({"channels":[["00000000-0000-4000-8000-00000000000a",null,"notes",{}]],"outputs":[]})",
     "invalid type: map, expected a sequence at line 1 column 66"},
};

// Turns a row's expectation into one version's text: "expected struct Channel{V}" with "V9"
// becomes "expected struct ChannelV9". A text without the mark, such as "ok", comes back
// unchanged.
std::string with_version(std::string text, std::string_view version)
{
    // The search restarts from the front after a replacement, which ends only because the version
    // put in does not itself contain the mark. The 3 is the mark's length.
    for (std::size_t at = text.find("{V}"); at != std::string::npos; at = text.find("{V}"))
        text.replace(at, 3, version);
    return text;
}

// The version must match the suffix of the record types behind Mixer, or the rows that name a
// struct fail. Returns void because the ASSERT macros below leave by a plain return.
template <class Mixer> void check_mixers(std::string_view version)
{
    for (const MixerCase& c : mixer_cases)
    {
        // Names the row in a failure, since all rows share the assertions below.
        SCOPED_TRACE(c.text);
        auto mixer = base::json::read_text<Mixer>(c.text);
        EXPECT_EQ(mixer.ok() ? std::string("ok") : mixer.error().message, with_version(c.expected, version));
        // A refused text has no mixer, and the dereference below needs one.
        if (!mixer.ok())
            continue;
        // Records are compared, not texts: an input in array form or with another layout need not
        // come back character for character.
        auto written = base::json::write_pretty(*mixer);
        // A failure here leaves check_mixers, so the later rows are not run for this version.
        ASSERT_TRUE(written.ok());
        auto again = base::json::read_text<Mixer>(*written);
        ASSERT_TRUE(again.ok()) << again.error().message;
        EXPECT_EQ(*again, *mixer);
    }
}

TEST(StoredMixer, CurrentRecordsReadAndRefuseWithWholeTexts)
{
    check_mixers<MixerV14>("V14");
}

TEST(StoredMixer, VersionNineRecordsReadAndRefuseAlike)
{
    check_mixers<MixerV9>("V9");
}

// The text mixes forms on purpose: `outputs` stands ahead of `channels`, and a channel written as
// an object holds a step written as an array.
TEST(StoredMixer, HoldsWhatWasStored)
{
    auto mixer = base::json::read_text<MixerV14>(
        R"({"outputs":["00000000-0000-4000-8000-00000000000a"],"channels":[{"id":"00000000-0000-4000-8000-00000000000a","name":"","input_type":{"audio":"stereo"},"steps":[["00000000-0000-4000-8000-00000000000b","Gain",{"device":{"gain":{"db":-6}}},false,null]]}]})");
    ASSERT_TRUE(mixer.ok()) << mixer.error().message;
    ASSERT_EQ(mixer->channels.size(), 1u);
    const ChannelV14& channel = mixer->channels[0];
    EXPECT_EQ(channel.id.to_string(), channel_a);
    // An empty string is a present name; comparing with an optional tells it from an absent one.
    EXPECT_EQ(channel.name, std::optional<std::string>(""));
    EXPECT_EQ(channel.input_type, ChannelTypeV8(ChannelLayoutV8::stereo));
    ASSERT_EQ(channel.steps.size(), 1u);
    EXPECT_EQ(channel.steps[0].name, std::optional<std::string>("Gain"));
    // The text has the integer -6, which must arrive as a float. The value is exact in binary, so
    // plain equality works.
    EXPECT_EQ(channel.steps[0].kind, StepKindV14(DeviceV14(GainDevice{-6.0f})));
    // The output and the channel have the same id in the text, so the two parsed ids must be
    // equal.
    EXPECT_EQ(mixer->outputs, std::vector<corvane::document::ChannelId>{channel.id});
}

} // namespace document_storage_records_mixer_test
