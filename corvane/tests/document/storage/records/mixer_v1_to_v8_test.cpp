/*
 * Checks how five older record versions read the same JSON, with one expected outcome per version
 * in each table row. Version 1 is read from an already parsed document, the others straight from
 * text, so the same mistake can give different messages or even be accepted by one route alone.
 * Row texts hold marks that are expanded for the version at hand, then go through a dispatcher
 * that picks the record type, and the result is cut down to "ok" or a message without its
 * position. Two further tests look at the values read, since "ok" says nothing about them.
 */
#include "corvane/src/document/storage/records/mixer_v1_to_v8.h"

#include "base/src/json/io.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace document_storage_records_mixer_v1_to_v8_test
{

using namespace corvane::document::storage::records;

// The values run from 0 without gaps and index both the expected arrays and version_names. They
// are not the version numbers: v5 is 2 and v8 is 4, which is what the "version index" in a failure
// shows.
enum Version
{
    v1,
    v2,
    v5,
    v6,
    v8,
    // Has to stay last, as it serves as the array length and as the end of the loops over
    // versions.
    version_count,
};

constexpr std::string_view place = " at line ";

// "ok" or the error without its place; a text version's error must have one, version 1's none.
template <class T> std::string outcome(const base::Result<T>& read, Version version)
{
    if (read.ok())
        return "ok";
    const std::string& message = read.error().message;
    std::size_t at = message.find(place);
    // A parsed document no longer knows where its values stood in the text, so a position in a
    // version 1 message would mean that it came from the wrong reader.
    if (version == v1)
    {
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. The message still goes back to be compared.
        EXPECT_EQ(at, std::string::npos) << message;
        return message;
    }
    EXPECT_NE(at, std::string::npos) << message;
    // When no position was found, `at` is npos and substr gives the whole message, so the caller's
    // comparison still shows it.
    return message.substr(0, at);
}

// Passes v2 for every Step type: outcome only tells version 1 from the rest, and all the types
// read here come from text.
template <class Step> std::string read_text_steps(const std::string& text)
{
    base::json::Reader reader(text);
    return outcome(Step::deserialize_list(reader), v2);
}

// Reads a bare list of steps, with no mixer or channel around it, so that a row exercises the step
// rules alone.
std::string read_steps(Version version, const std::string& text)
{
    switch (version)
    {
    case v1:
    {
        // Version 1 takes two stages, parsing into a tree and then reading the steps from it. A
        // syntax error belongs to the first stage and is returned as it is, without the check for
        // a position.
        auto tree = base::json::parse_value(text);
        if (!tree.ok())
            return tree.error().message;
        return outcome(StepV1::deserialize_list_from_value(*tree), v1);
    }
    case v2:
        return read_text_steps<StepV2>(text);
    case v5:
        return read_text_steps<StepV5>(text);
    case v6:
        return read_text_steps<StepV6>(text);
    // Both labels leave the switch and end at the version 8 read below. The loops stop before
    // version_count; it is listed so that the switch names every enumerator.
    case v8:
    case version_count:
        break;
    }
    return read_text_steps<StepV8>(text);
}

// The counterpart of read_steps for a whole mixer, with the same split: version 1 through a parsed
// tree, the others through read_text.
std::string read_mixer(Version version, const std::string& text)
{
    switch (version)
    {
    case v1:
    {
        auto tree = base::json::parse_value(text);
        if (!tree.ok())
            return tree.error().message;
        return outcome(MixerV1::deserialize_from_value(*tree), v1);
    }
    case v2:
        return outcome(base::json::read_text<MixerV2>(text), v2);
    case v5:
        return outcome(base::json::read_text<MixerV5>(text), v5);
    case v6:
        return outcome(base::json::read_text<MixerV6>(text), v6);
    case v8:
    case version_count:
        break;
    }
    return outcome(base::json::read_text<MixerV8>(text), v8);
}

// Indexed by Version, so the order must follow the enum.
const char* const version_names[version_count] = {"V1", "V2", "V5", "V6", "V8"};

// "{I}" a step or channel id, "{C}" another, "{K}" a device step kind, "{T}" a channel type each version
// takes, "{V}" the version in a record's name.
std::string expand(std::string text, Version version)
{
    // Works on `text` in place through the capture. The loop ends because no replacement below
    // contains the mark it stands for.
    auto replace = [&](std::string_view what, std::string_view with)
    {
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what))
            text.replace(at, what.size(), with);
    };
    // The quotes are part of the replacement, so rows write {I} and {C} bare where a JSON string
    // belongs.
    replace("{I}", R"("00000000-0000-4000-8000-00000000000b")");
    replace("{C}", R"("00000000-0000-4000-8000-00000000000a")");
    replace("{K}", R"({"device":{"gain":{"db":-6}}})");
    // Version 8 nests the layout inside `audio`, while the earlier versions use one flat name.
    // Choosing here lets a row about something else hold a valid channel type in all five
    // versions.
    replace("{T}", version == v8 ? R"({"audio":"stereo"})" : R"("audio_stereo")");
    replace("{V}", version_names[version]);
    return text;
}

struct Case
{
    const char* text;
    // In the order of Version: v1, v2, v5, v6, v8. All five must be given, since a shorter list
    // would leave null pointers that the comparison then reads as strings.
    std::array<const char*, version_count> expected;
};

// Version 1 steps have no id, so their arrays start with the name: `[null,{K}]` is an absent name
// and a kind, while the later versions meet null where an id belongs. With an id in front, version
// 1 takes it as the name and the following null as the kind, hence "expected string or map".
// Version 1 takes 2 to 4 elements, versions 2 to 6 take 3 to 5 and version 8 exactly 5. One
// element too many is an invalid length in a tree but trailing characters in text.
const Case step_cases[] = {
    // The shortest and longest arrays each version takes, and one element fewer and more.
    {"[[null,{K}]]",
     {"ok", "invalid type: null, expected a formatted UUID string",
      "invalid type: null, expected a formatted UUID string",
      "invalid type: null, expected a formatted UUID string",
      "invalid type: null, expected a formatted UUID string"}},
    {"[[null]]",
     {"invalid length 1, expected struct StepV1 with 4 elements",
      "invalid type: null, expected a formatted UUID string",
      "invalid type: null, expected a formatted UUID string",
      "invalid type: null, expected a formatted UUID string",
      "invalid type: null, expected a formatted UUID string"}},
    {R"([[null,{K},true,"l"]])",
     {"ok", "invalid type: null, expected a formatted UUID string",
      "invalid type: null, expected a formatted UUID string",
      "invalid type: null, expected a formatted UUID string",
      "invalid type: null, expected a formatted UUID string"}},
    {R"([[null,{K},true,"l",1]])",
     {"invalid length 5, expected fewer elements in array",
      "invalid type: null, expected a formatted UUID string",
      "invalid type: null, expected a formatted UUID string",
      "invalid type: null, expected a formatted UUID string",
      "invalid type: null, expected a formatted UUID string"}},
    {"[[{I},null,{K}]]",
     {"invalid type: null, expected string or map", "ok", "ok", "ok",
      "invalid length 3, expected struct StepV8 with 5 elements"}},
    {"[[{I},null]]",
     {"invalid type: null, expected string or map",
      "invalid length 2, expected struct StepV2 with 5 elements",
      "invalid length 2, expected struct StepV5 with 5 elements",
      "invalid length 2, expected struct StepV6 with 5 elements",
      "invalid length 2, expected struct StepV8 with 5 elements"}},
    {"[[{I},null,{K},true]]",
     {"invalid type: null, expected string or map", "ok", "ok", "ok",
      "invalid length 4, expected struct StepV8 with 5 elements"}},
    {R"([[{I},null,{K},true,"l"]])", {"invalid type: null, expected string or map", "ok", "ok", "ok", "ok"}},
    {R"([[{I},null,{K},true,"l",1]])",
     {"invalid type: null, expected string or map", "trailing characters", "trailing characters",
      "trailing characters", "trailing characters"}},
    // `bypassed` absent reads false up to version 7; null is refused everywhere.
    {"[{\"id\":{I},\"kind\":{K}}]", {"ok", "ok", "ok", "ok", "missing field `bypassed`"}},
    {"[{\"id\":{I},\"kind\":{K},\"bypassed\":null}]",
     {"invalid type: null, expected a boolean", "invalid type: null, expected a boolean",
      "invalid type: null, expected a boolean", "invalid type: null, expected a boolean",
      "invalid type: null, expected a boolean"}},
    {"[[{I},null,{K},null]]",
     {"invalid type: null, expected string or map", "invalid type: null, expected a boolean",
      "invalid type: null, expected a boolean", "invalid type: null, expected a boolean",
      "invalid type: null, expected a boolean"}},
    {"[{\"id\":{I},\"kind\":{K},\"bypassed\":0}]",
     {"invalid type: integer `0`, expected a boolean", "invalid type: integer `0`, expected a boolean",
      "invalid type: integer `0`, expected a boolean", "invalid type: integer `0`, expected a boolean",
      "invalid type: integer `0`, expected a boolean"}},
    // Required keys: only `kind` in version 1, where `id` is skipped as unknown.
    {"[{\"kind\":{K}}]",
     {"ok", "missing field `id`", "missing field `id`", "missing field `id`", "missing field `id`"}},
    {"[{\"id\":{I}}]",
     {"missing field `kind`", "missing field `kind`", "missing field `kind`", "missing field `kind`",
      "missing field `kind`"}},
    {"[{\"id\":{I},\"kind\":{K},\"label\":\"a\",\"label\":2}]",
     {"invalid type: integer `2`, expected a string", "duplicate field `label`", "duplicate field `label`",
      "duplicate field `label`", "duplicate field `label`"}},
    {"[7]",
     {"invalid type: integer `7`, expected struct StepV1",
      "invalid type: integer `7`, expected struct StepV2",
      "invalid type: integer `7`, expected struct StepV5",
      "invalid type: integer `7`, expected struct StepV6",
      "invalid type: integer `7`, expected struct StepV8"}},
    {"{}",
     {"invalid type: map, expected a sequence", "invalid type: map, expected a sequence",
      "invalid type: map, expected a sequence", "invalid type: map, expected a sequence",
      "invalid type: map, expected a sequence"}},
    // Step kinds.
    {"[{\"id\":{I},\"kind\":{\"send\":{C}},\"bypassed\":true}]", {"ok", "ok", "ok", "ok", "ok"}},
    {"[{\"id\":{I},\"kind\":\"send\"}]",
     {"invalid type: unit variant, expected newtype variant",
      "invalid type: unit variant, expected newtype variant",
      "invalid type: unit variant, expected newtype variant",
      "invalid type: unit variant, expected newtype variant",
      "invalid type: unit variant, expected newtype variant"}},
    {"[{\"id\":{I},\"kind\":\"device\"}]",
     {"invalid type: unit variant, expected newtype variant",
      "invalid type: unit variant, expected newtype variant",
      "invalid type: unit variant, expected newtype variant",
      "invalid type: unit variant, expected newtype variant",
      "invalid type: unit variant, expected newtype variant"}},
    {"[{\"id\":{I},\"kind\":{\"jump\":{C}}}]",
     {"unknown variant `jump`, expected `send` or `device`",
      "unknown variant `jump`, expected `send` or `device`",
      "unknown variant `jump`, expected `send` or `device`",
      "unknown variant `jump`, expected `send` or `device`",
      "unknown variant `jump`, expected `send` or `device`"}},
    {"[{\"id\":{I},\"kind\":{\"send\":{C},\"device\":\"to_stereo\"}}]",
     {"invalid value: map, expected map with a single key", "expected value", "expected value",
      "expected value", "expected value"}},
    {"[{\"id\":{I},\"kind\":1}]",
     {"invalid type: integer `1`, expected string or map", "expected value", "expected value",
      "expected value", "expected value"}},
    {"[{\"id\":{I},\"kind\":{\"send\":5}}]",
     {"invalid type: integer `5`, expected a formatted UUID string",
      "invalid type: integer `5`, expected a formatted UUID string",
      "invalid type: integer `5`, expected a formatted UUID string",
      "invalid type: integer `5`, expected a formatted UUID string",
      "invalid type: integer `5`, expected a formatted UUID string"}},
};

TEST(OlderStoredStep, ArraysBypassedAndKindsFollowTheirVersion)
{
    for (const Case& c : step_cases)
        for (int v = v1; v < version_count; ++v)
        {
            // Expanded anew for each version, because {T} and {V} depend on it.
            std::string text = expand(c.text, Version(v));
            // Shows the expanded text, which is what the reader received, and the index needed to
            // find the expectation in the row.
            SCOPED_TRACE(text + " of version index " + std::to_string(v));
            EXPECT_EQ(read_steps(Version(v), text), c.expected[v]);
        }
}

// Goes past "ok" to the values: an element or key that was left off has to read as false for
// `bypassed` and as absent for the optional texts.
TEST(OlderStoredStep, LeftOffFieldsReadAsAbsent)
{
    // The first step is the shortest array version 1 takes. The second is an object with its keys
    // out of order and an `id` that this version skips.
    auto tree = base::json::parse_value(
        expand(R"([[null,{"send":{C}}],{"kind":{"send":{C}},"id":{I},"bypassed":true,"name":"n"}])", v1));
    ASSERT_TRUE(tree.ok());
    auto v1_steps = StepV1::deserialize_list_from_value(*tree);
    ASSERT_TRUE(v1_steps.ok()) << v1_steps.error().message;
    // ASSERT, since the indexing below would run past the end of a shorter list.
    ASSERT_EQ(v1_steps->size(), 2u);
    // The id that {C} expands to, without the quotes. Dereferencing the parse result unchecked
    // relies on this literal being well formed.
    const corvane::document::ChannelId channel{
        *base::json::parse_uuid("00000000-0000-4000-8000-00000000000a")};
    // The null name gives nullopt; the two elements missing at the end give false and nullopt.
    EXPECT_EQ((*v1_steps)[0], (StepV1{std::nullopt, StepKindV1(channel), false, std::nullopt}));
    EXPECT_TRUE((*v1_steps)[1].bypassed);
    EXPECT_EQ((*v1_steps)[1].name, std::optional<std::string>("n"));

    // Three ways to leave something off in version 5: an array ending after the kind, an array
    // ending after `bypassed`, and an object without `name` or `bypassed`.
    std::string text = expand(R"([[{I},"n",{K}],[{I},null,{K},true],{"id":{I},"kind":{K},"label":"l"}])", v5);
    base::json::Reader reader(text);
    auto v5_steps = StepV5::deserialize_list(reader);
    ASSERT_TRUE(v5_steps.ok()) << v5_steps.error().message;
    ASSERT_EQ(v5_steps->size(), 3u);
    // The value {K} expands to. Its -6 is an integer in the text and becomes -6.0f here.
    const StepKindV5 gain(DeviceV5(GainDevice{-6.0f}));
    const corvane::document::StepId id{*base::json::parse_uuid("00000000-0000-4000-8000-00000000000b")};
    // The three expected steps share id and kind, so a difference can only come from name,
    // `bypassed` or label. The label in the last one arrives by key although no name was given.
    EXPECT_EQ((*v5_steps)[0], (StepV5{id, "n", gain, false, std::nullopt}));
    EXPECT_EQ((*v5_steps)[1], (StepV5{id, std::nullopt, gain, true, std::nullopt}));
    EXPECT_EQ((*v5_steps)[2], (StepV5{id, std::nullopt, gain, false, "l"}));
}

// A channel array needs exactly 4 elements in all five versions, whereas a step array may be
// shorter before version 8. Outputs may repeat an id. The last two rows put a step list inside a
// channel to show that it follows the step rules of the same version: `[null,{K}]` passes in
// version 1 alone, and `[{I},null,{K}]` in versions 2, 5 and 6.
const Case mixer_cases[] = {
    {R"({"channels":[],"outputs":[]})", {"ok", "ok", "ok", "ok", "ok"}},
    {R"({"outputs":[]})",
     {"missing field `channels`", "missing field `channels`", "missing field `channels`",
      "missing field `channels`", "missing field `channels`"}},
    {R"([[]])",
     {"invalid length 1, expected struct MixerV1 with 2 elements",
      "invalid length 1, expected struct MixerV2 with 2 elements",
      "invalid length 1, expected struct MixerV5 with 2 elements",
      "invalid length 1, expected struct MixerV6 with 2 elements",
      "invalid length 1, expected struct MixerV8 with 2 elements"}},
    {R"("m")",
     {"invalid type: string \"m\", expected struct MixerV1",
      "invalid type: string \"m\", expected struct MixerV2",
      "invalid type: string \"m\", expected struct MixerV5",
      "invalid type: string \"m\", expected struct MixerV6",
      "invalid type: string \"m\", expected struct MixerV8"}},
    // A repeated key: the parsed document keeps the later value, text refuses it.
    {R"({"channels":[],"outputs":[{C}],"outputs":[]})",
     {"ok", "duplicate field `outputs`", "duplicate field `outputs`", "duplicate field `outputs`",
      "duplicate field `outputs`"}},
    {R"({"channels":[[{C},null,{T}]],"outputs":[]})",
     {"invalid length 3, expected struct ChannelV1 with 4 elements",
      "invalid length 3, expected struct ChannelV2 with 4 elements",
      "invalid length 3, expected struct ChannelV5 with 4 elements",
      "invalid length 3, expected struct ChannelV6 with 4 elements",
      "invalid length 3, expected struct ChannelV8 with 4 elements"}},
    {R"({"channels":[[{C},null,{T},[],1]],"outputs":[]})",
     {"invalid length 5, expected fewer elements in array", "trailing characters", "trailing characters",
      "trailing characters", "trailing characters"}},
    {R"({"channels":[{"id":{C},"input_type":{T},"steps":[]}],"outputs":[{C},{C}]})",
     {"ok", "ok", "ok", "ok", "ok"}},
    {R"({"channels":[{"id":{C},"steps":[]}],"outputs":[]})",
     {"missing field `input_type`", "missing field `input_type`", "missing field `input_type`",
      "missing field `input_type`", "missing field `input_type`"}},
    {R"({"channels":[{"id":{C},"name":5,"input_type":{T},"steps":[]}],"outputs":[]})",
     {"invalid type: integer `5`, expected a string", "invalid type: integer `5`, expected a string",
      "invalid type: integer `5`, expected a string", "invalid type: integer `5`, expected a string",
      "invalid type: integer `5`, expected a string"}},
    {R"({"channels":[[{C},null,{T},[[null,{K}]]]],"outputs":[]})",
     {"ok", "invalid type: null, expected a formatted UUID string",
      "invalid type: null, expected a formatted UUID string",
      "invalid type: null, expected a formatted UUID string",
      "invalid type: null, expected a formatted UUID string"}},
    {R"({"channels":[[{C},null,{T},[[{I},null,{K}]]]],"outputs":[]})",
     {"invalid type: null, expected string or map", "ok", "ok", "ok",
      "invalid length 3, expected struct StepV8 with 5 elements"}},
};

// Uses the same loop as the step test, but reads whole mixers, so errors from nested channels and
// steps must come out unchanged.
TEST(OlderStoredMixer, CountTextsAndVersionOneTreeRules)
{
    for (const Case& c : mixer_cases)
        for (int v = v1; v < version_count; ++v)
        {
            std::string text = expand(c.text, Version(v));
            SCOPED_TRACE(text + " of version index " + std::to_string(v));
            EXPECT_EQ(read_mixer(Version(v), text), c.expected[v]);
        }
}

// Both keys occur twice, interleaved and with different sizes, so that keeping the first value,
// keeping the last and joining the two would give different counts.
TEST(OlderStoredMixer, VersionOneKeepsTheLaterOfARepeatedKey)
{
    auto tree = base::json::parse_value(
        expand(R"({"outputs":[{C}],"channels":[],"outputs":[{C},{C}],"channels":[[{C},"a",{T},[]]]})", v1));
    ASSERT_TRUE(tree.ok());
    auto mixer = MixerV1::deserialize_from_value(*tree);
    ASSERT_TRUE(mixer.ok()) << mixer.error().message;
    // One channel, as in the second `channels`; the first was empty.
    ASSERT_EQ(mixer->channels.size(), 1u);
    EXPECT_EQ(mixer->channels[0].name, std::optional<std::string>("a"));
    EXPECT_EQ(mixer->channels[0].input_type, InputTypeV1::audio_stereo);
    // Two outputs come from the later list alone. The first list would give one, and the two
    // joined would give three.
    EXPECT_EQ(mixer->outputs.size(), 2u);
}

// The closing part of an "unknown variant" message, spelled as the reader prints it, with the
// names in the reader's order.
constexpr const char* names_v1 =
    "expected one of `audio_mono`, `audio_stereo`, `modulator_bool`, `modulator_number`";
// Adds `notes` in third place, not at the end; the comparison is of exact text, so the position
// counts.
constexpr const char* names_v5 =
    "expected one of `audio_mono`, `audio_stereo`, `notes`, `modulator_bool`, `modulator_number`";

struct InputTypeCase
{
    // A complete JSON value, with its own quotes where it is a string, because it is pasted as it
    // stands into the channel array.
    const char* input_type;
    // "ok" or the error after "unknown variant `<name>`, " ("{1}" the list of versions 1 to 4, "{5}" of 5 to
    // 7,
    // "{8}" of version 8 on), or a whole error.
    std::array<const char*, version_count> expected;
};

// A name without data may be written as a string or as an object holding null, and both forms must
// fare the same. In the last row the versions stop at different points: version 1 refuses an
// object with two keys as a whole, versions 2, 5 and 6 take the first name and then fail at the
// second key, and version 8 already refuses the first name.
const InputTypeCase input_type_cases[] = {
    {R"("audio_mono")",
     {"ok", "ok", "ok", "ok", "unknown variant `audio_mono`, expected `audio` or `notes`"}},
    {R"({"audio_stereo":null})",
     {"ok", "ok", "ok", "ok", "unknown variant `audio_stereo`, expected `audio` or `notes`"}},
    {R"("modulator_bool")",
     {"ok", "ok", "ok", "ok", "unknown variant `modulator_bool`, expected `audio` or `notes`"}},
    {R"("modulator_number")",
     {"ok", "ok", "ok", "ok", "unknown variant `modulator_number`, expected `audio` or `notes`"}},
    {R"("notes")", {"unknown variant `notes`, {1}", "unknown variant `notes`, {1}", "ok", "ok", "ok"}},
    {R"({"audio":"mono"})",
     {"unknown variant `audio`, {1}", "unknown variant `audio`, {1}", "unknown variant `audio`, {5}",
      "unknown variant `audio`, {5}", "ok"}},
    {R"({"notes":null})", {"unknown variant `notes`, {1}", "unknown variant `notes`, {1}", "ok", "ok", "ok"}},
    {R"("audio")",
     {"unknown variant `audio`, {1}", "unknown variant `audio`, {1}", "unknown variant `audio`, {5}",
      "unknown variant `audio`, {5}", "invalid type: unit variant, expected newtype variant"}},
    {R"(5)",
     {"invalid type: integer `5`, expected string or map", "expected value", "expected value",
      "expected value", "expected value"}},
    {R"({"audio_mono":null,"notes":null})",
     {"invalid value: map, expected map with a single key", "expected value", "expected value",
      "expected value", "unknown variant `audio_mono`, expected `audio` or `notes`"}},
};

TEST(OlderStoredMixer, EachVersionTakesItsOwnChannelTypes)
{
    for (const InputTypeCase& c : input_type_cases)
        for (int v = v1; v < version_count; ++v)
        {
            // Places the value third in an otherwise valid channel, so the outcome depends on it
            // alone. The std::string is needed because two character pointers cannot be added.
            std::string text =
                expand(std::string(R"({"channels":[[{C},null,)") + c.input_type + ",[]]],\"outputs\":[]}",
                       Version(v));
            SCOPED_TRACE(text + " of version index " + std::to_string(v));
            std::string expected = c.expected[v];
            // These marks belong to the expectations and are filled in apart from expand, which
            // handles the input text. One replacement per mark is enough, as no row repeats one:
            // "unknown variant `notes`, {1}" gets the list of four names in place of its last 3
            // characters.
            for (auto [mark, list] : {std::pair{"{1}", names_v1}, std::pair{"{5}", names_v5}})
                if (std::size_t at = expected.find(mark); at != std::string::npos)
                    expected.replace(at, 3, list);
            EXPECT_EQ(read_mixer(Version(v), text), expected);
        }
}

} // namespace document_storage_records_mixer_v1_to_v8_test
