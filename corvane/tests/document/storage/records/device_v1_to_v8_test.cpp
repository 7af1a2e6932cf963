/*
 * Reads the same device texts through the step list readers of versions 1, 2, 5, 6 and 8 and
 * compares the outcome for each. `read_device` maps an enumerator to its reader and reduces the
 * result to two strings, so that devices of different types can be checked in one loop. Version 1
 * goes through a parsed value and its errors name no place, while the others read text and end
 * their errors with a column. A new version needs an enumerator, a case in that switch and an
 * entry in each array indexed by version.
 */
#include "corvane/src/document/storage/records/device_v1_to_v8.h"

#include "base/src/json/io.h"
#include "corvane/src/document/storage/records/mixer_v1_to_v8.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace document_storage_records_device_v1_to_v8_test
{

using namespace corvane::document::storage::records;

// The record versions: 1 reads the parsed document, the others clip-file text.
enum Version
{
    // The enumerators index the arrays below, so their order is the order of the entries there.
    // Version 1 has index 0, which is what the traces print.
    v1,
    v2,
    v5,
    v6,
    v8,
    // The number of versions, which sizes the arrays and ends the loops.
    version_count,
};

// The record name that an error quotes. Version 2 steps hold the version 1 device, so their errors
// say `DeviceV1::Gain` too. The messages of version 1 itself quote no record name.
const char* const device_names[version_count] = {"DeviceV1", "DeviceV1", "DeviceV5", "DeviceV6", "DeviceV8"};

// It is 63 characters long, with the list's opening bracket. The expected columns add its size, so
// this text can change without touching the refusal table.
constexpr std::string_view text_prefix = R"([{"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","kind":{"device":)";

struct Outcome
{
    // "ok" or the error.
    std::string message;
    // The device as written back, to compare readings.
    std::string device;
};

// Needs a list with at least one step whose kind holds its device at index 1: on an empty list
// `at` throws, and on another kind `std::get` does. Writing the device back gives a string that
// can be compared whatever the device's type.
template <class Step> Outcome outcome_of(const base::Result<std::vector<Step>>& steps)
{
    if (!steps.ok())
        return {steps.error().message, {}};
    auto written = base::json::write_compact(std::get<1>(steps->at(0).kind));
    // The message tells only of reading, so a failed write shows in the device text alone.
    return {"ok", written.ok() ? *written : "unwritable"};
}

template <class Step> Outcome read_text_step(std::string_view device)
{
    std::string text = std::string(text_prefix) + std::string(device) + R"(},"bypassed":false}])";
    base::json::Reader reader(text);
    return outcome_of(Step::deserialize_list(reader));
}

// A device step holding `device`, read by the step list reader of `version`.
Outcome read_device(Version version, std::string_view device)
{
    switch (version)
    {
    case v1:
    {
        // This step has no id and no `bypassed`, and version 1 reads it without them. The text is
        // parsed in full first, so a syntax error comes from the parser, while an error in the
        // device's shape is found in the value tree, which gives no column.
        auto tree = base::json::parse_value(R"([{"kind":{"device":)" + std::string(device) + "}}]");
        if (!tree.ok())
            return {tree.error().message, {}};
        return outcome_of(StepV1::deserialize_list_from_value(*tree));
    }
    case v2:
        return read_text_step<StepV2>(device);
    case v5:
        return read_text_step<StepV5>(device);
    case v6:
        return read_text_step<StepV6>(device);
    case v8:
    // Named so that the switch covers every enumerator; it shares the return below with version 8.
    case version_count:
        break;
    }
    return read_text_step<StepV8>(device);
}

using Fields = std::vector<std::pair<const char*, const char*>>;

struct KindCase
{
    const char* key;
    // Field names and values in declaration order, distinct so that a field read into the wrong member
    // changes the device.
    Fields fields;
    // One flag per version, indexed by the enumerator. A kind whose fields changed has several
    // rows whose flags do not overlap: one compressor row is set for versions 1, 2 and 5, the
    // other for 6 and 8.
    std::array<bool, version_count> in;
};

// The two compressor lists differ in their second field alone: `ratio` up to version 5,
// `compression_percent` from version 6.
const Fields compressor_v1 = {{"threshold_db", "-20"}, {"ratio", "4"},   {"attack_ms", "5"},
                              {"release_ms", "80"},    {"knee_db", "6"}, {"makeup_db", "2.5"}};
const Fields compressor_v6 = {{"threshold_db", "-20"}, {"compression_percent", "50"},
                              {"attack_ms", "5"},      {"release_ms", "80"},
                              {"knee_db", "6"},        {"makeup_db", "2.5"}};

// Both arguments are raw JSON for the sixth and eighth of the fifteen fields, the two that version
// 6 reads as numbers and version 8 as option names. The list keeps the pointers as given, so the
// text behind them must outlive it; the callers pass literals.
Fields subtractive(const char* osc_kind, const char* filter_mode)
{
    return {{"attack_ms", "1"},
            {"decay_ms", "2"},
            {"sustain_percent", "3"},
            {"release_ms", "4"},
            {"gain_db", "5"},
            {"osc_kind", osc_kind},
            {"pulse_width_percent", "7"},
            {"filter_mode", filter_mode},
            {"cutoff_hz", "9"},
            {"resonance", "10"},
            {"filter_env_amount_semitones", "-11"},
            {"filter_attack_ms", "12"},
            {"filter_decay_ms", "13"},
            {"filter_sustain_percent", "14"},
            {"filter_release_ms", "-1e30"}};
}

// The rows copy the field lists above on the first call, which comes from a test and so after
// those lists are constructed. `mono_to_stereo` and `to_stereo` have no fields and are covered in
// the refusal table instead, where `ok` marks the versions that take them.
const std::vector<KindCase>& kind_cases()
{
    static const std::vector<KindCase> cases = {
        {"gain", {{"db", "-6"}}, {true, true, true, true, true}},
        {"compressor", compressor_v1, {true, true, true, false, false}},
        {"compressor", compressor_v6, {false, false, false, true, true}},
        {"filter", {{"cutoff_hz", "800"}, {"resonance", "0.7"}}, {true, true, false, false, false}},
        {"filter",
         {{"mode", R"("band_pass")"}, {"cutoff_hz", "800"}, {"resonance", "0.7"}},
         {false, false, true, true, true}},
        {"delay", {{"delay_ms", "250"}, {"feedback_percent", "40"}}, {true, true, true, true, true}},
        {"chorus",
         {{"delay_ms", "12"},
          {"depth_percent", "3"},
          {"rate_hz", "0.5"},
          {"mix_percent", "45"},
          {"feedback_percent", "20"}},
         {true, true, true, true, true}},
        {"flanger",
         {{"delay_ms", "2"},
          {"depth_percent", "1.5"},
          {"rate_hz", "0.25"},
          {"feedback_percent", "60"},
          {"mix_percent", "50"}},
         {true, true, true, true, true}},
        {"pan", {{"pan", "0"}}, {true, true, true, true, true}},
        {"tremolo", {{"depth_percent", "70"}, {"rate_hz", "4"}}, {true, true, true, true, true}},
        {"instrument",
         {{"attack_ms", "1"}, {"decay_ms", "2"}, {"sustain", "0.5"}, {"release_ms", "4"}, {"gain", "-3"}},
         {false, false, true, false, false}},
        {"subtractive", subtractive("2.5", "9"), {false, false, false, true, false}},
        {"subtractive", subtractive(R"("saw")", R"({"notch":null})"), {false, false, false, false, true}},
    };
    return cases;
}

// Keys last to first, so any order is shown to read.
std::string object_form(const KindCase& c)
{
    std::string content = "{";
    // The reverse walk makes the last declared field the first one written, and that one gets no
    // comma. The tremolo row gives `{"tremolo":{"rate_hz":4,"depth_percent":70}}`.
    for (auto it = c.fields.rbegin(); it != c.fields.rend(); ++it)
        content += std::string(it == c.fields.rbegin() ? "" : ",") + "\"" + it->first + "\":" + it->second;
    return std::string(R"({")") + c.key + "\":" + content + "}}";
}

// Without names the position decides, so the declaration order is kept: the tremolo row gives
// `{"tremolo":[70,4]}`.
std::string array_form(const KindCase& c)
{
    std::string content = "[";
    for (std::size_t i = 0; i < c.fields.size(); ++i)
        content += std::string(i == 0 ? "" : ",") + c.fields[i].second;
    return std::string(R"({")") + c.key + "\":" + content + "]}";
}

// Each row is read only by the versions flagged in it. A failed ASSERT ends the whole test here,
// so later rows stay unread until the first failure is cleared.
TEST(OlderStoredDevice, EveryKindOfEachVersionReadsFromObjectAndArrayForm)
{
    for (const KindCase& c : kind_cases())
        for (int v = v1; v < version_count; ++v)
        {
            if (!c.in[v])
                continue;
            SCOPED_TRACE(std::string(c.key) + " of version index " + std::to_string(v));
            Outcome object = read_device(Version(v), object_form(c));
            ASSERT_EQ(object.message, "ok");
            Outcome array = read_device(Version(v), array_form(c));
            if (v == v1)
            {
                // The parsed document has no array form for a device's content.
                EXPECT_EQ(array.message, "invalid type: sequence, expected struct variant");
                // The array was refused, so there is no second device to compare.
                continue;
            }
            ASSERT_EQ(array.message, "ok");
            // The device is written in declaration order whichever form was read, so the reversed
            // keys of the object form leave no trace and equal strings mean equal fields.
            EXPECT_EQ(array.device, object.device);
        }
}

TEST(OlderStoredDevice, KeepsEachVariantsOwnFieldOrder)
{
    // Both kinds get the same five numbers. The fourth, 30, is the mix of a chorus but the
    // feedback of a flanger, and the fifth, 40, is the other way round, so one order used for both
    // would show up as swapped names.
    const std::string chorus = R"({"chorus":[10,20,0.5,30,40]})";
    const std::string flanger = R"({"flanger":[10,20,0.5,30,40]})";
    // Version 1 is left out because it takes no array as a device's content.
    for (int v = v2; v < version_count; ++v)
    {
        SCOPED_TRACE(v);
        EXPECT_EQ(
            read_device(Version(v), chorus).device,
            R"({"chorus":{"delay_ms":10.0,"depth_percent":20.0,"rate_hz":0.5,"mix_percent":30.0,"feedback_percent":40.0}})");
        EXPECT_EQ(
            read_device(Version(v), flanger).device,
            R"({"flanger":{"delay_ms":10.0,"depth_percent":20.0,"rate_hz":0.5,"feedback_percent":30.0,"mix_percent":40.0}})");
    }
    // The numbers follow the field's position except at the two picks. The sixth value, 2.5, and
    // the eighth, -1, must be written back as they came, with no rounding and no lower limit.
    Outcome picks = read_device(v6, R"({"subtractive":[1,2,3,4,5,2.5,7,-1,9,10,11,12,13,14,15]})");
    EXPECT_EQ(picks.device,
              R"({"subtractive":{"attack_ms":1.0,"decay_ms":2.0,"sustain_percent":3.0,"release_ms":4.0,)"
              R"("gain_db":5.0,"osc_kind":2.5,"pulse_width_percent":7.0,"filter_mode":-1.0,"cutoff_hz":9.0,)"
              R"("resonance":10.0,"filter_env_amount_semitones":11.0,"filter_attack_ms":12.0,)"
              R"("filter_decay_ms":13.0,"filter_sustain_percent":14.0,"filter_release_ms":15.0}})");
}

// "{V}" stands for the version's record, "{L}" for its variant list; "@N" ends a text error, N the column in
// the device's own text.
struct RefusalCase
{
    const char* device;
    // In enumerator order. Version 1 entries carry no `@N`, as its errors name no place, and `ok`
    // entries carry none either.
    std::array<const char*, version_count> expected;
};

// The order of the names is part of the message. `instrument` is listed in version 5 alone; from
// version 6 `subtractive` is there and `to_stereo` stands in place of `mono_to_stereo`.
const char* const variant_lists[version_count] = {
    "`gain`, `compressor`, `filter`, `delay`, `chorus`, `flanger`, `pan`, `tremolo`, `mono_to_stereo`",
    "`gain`, `compressor`, `filter`, `delay`, `chorus`, `flanger`, `pan`, `tremolo`, `mono_to_stereo`",
    "`gain`, `compressor`, `filter`, `delay`, `chorus`, `flanger`, `pan`, `tremolo`, `mono_to_stereo`, "
    "`instrument`",
    "`gain`, `compressor`, `filter`, `delay`, `chorus`, `flanger`, `pan`, `tremolo`, `to_stereo`, "
    "`subtractive`",
    "`gain`, `compressor`, `filter`, `delay`, `chorus`, `flanger`, `pan`, `tremolo`, `to_stereo`, "
    "`subtractive`",
};

// Adjacent string literals are joined, so the name must be a literal and a place can follow the
// macro directly: `UNKNOWN("Gain") "@6"` ends in `expected one of {L}@6`.
#define UNKNOWN(name) "unknown variant `" name "`, expected one of {L}"
// Each text goes to every version, which shows where they part. An unknown name is refused at its
// closing quote, before the content is looked at: `{"mono_to_stereo":{}}` stops at 17 in version
// 6, but at 18 in version 2, which knows the name and refuses the map. A doubled `db` is an error
// at the second key for the text readers, while version 1 takes it. The mode `lowpass` passes in
// versions 1 and 2, which have no `mode` and skip it.
const RefusalCase refusal_cases[] = {
    // Bare names and unit content.
    {R"("mono_to_stereo")",
     {"ok", "ok", "ok", UNKNOWN("mono_to_stereo") "@16", UNKNOWN("mono_to_stereo") "@16"}},
    {R"({"mono_to_stereo":null})",
     {"ok", "ok", "ok", UNKNOWN("mono_to_stereo") "@17", UNKNOWN("mono_to_stereo") "@17"}},
    {R"("to_stereo")",
     {UNKNOWN("to_stereo"), UNKNOWN("to_stereo") "@11", UNKNOWN("to_stereo") "@11", "ok", "ok"}},
    {R"({"to_stereo":null})",
     {UNKNOWN("to_stereo"), UNKNOWN("to_stereo") "@12", UNKNOWN("to_stereo") "@12", "ok", "ok"}},
    {R"({"mono_to_stereo":{}})",
     {"invalid type: map, expected unit", "invalid type: map, expected unit@18",
      "invalid type: map, expected unit@18", UNKNOWN("mono_to_stereo") "@17",
      UNKNOWN("mono_to_stereo") "@17"}},
    {R"("gain")",
     {"invalid type: unit variant, expected struct variant",
      "invalid type: unit variant, expected struct variant@6",
      "invalid type: unit variant, expected struct variant@6",
      "invalid type: unit variant, expected struct variant@6",
      "invalid type: unit variant, expected struct variant@6"}},
    {R"("Gain")",
     {UNKNOWN("Gain"), UNKNOWN("Gain") "@6", UNKNOWN("Gain") "@6", UNKNOWN("Gain") "@6",
      UNKNOWN("Gain") "@6"}},
    {R"({"instrument":[1,2,3,4,5]})",
     {UNKNOWN("instrument"), UNKNOWN("instrument") "@13", "ok", UNKNOWN("instrument") "@13",
      UNKNOWN("instrument") "@13"}},
    {R"({"bitcrusher":{"bits":8,"rate_hz":8000,"mix_percent":100}})",
     {UNKNOWN("bitcrusher"), UNKNOWN("bitcrusher") "@13", UNKNOWN("bitcrusher") "@13",
      UNKNOWN("bitcrusher") "@13", UNKNOWN("bitcrusher") "@13"}},
    {R"({"subtractive":[]})",
     {UNKNOWN("subtractive"), UNKNOWN("subtractive") "@14", UNKNOWN("subtractive") "@14",
      "invalid length 0, expected struct variant DeviceV6::Subtractive with 15 elements@17",
      "invalid length 0, expected struct variant DeviceV8::Subtractive with 15 elements@17"}},
    // Device values and contents of the wrong shape.
    {R"(7)",
     {"invalid type: integer `7`, expected string or map", "expected value@1", "expected value@1",
      "expected value@1", "expected value@1"}},
    {R"({})",
     {"invalid value: map, expected map with a single key", "expected value@2", "expected value@2",
      "expected value@2", "expected value@2"}},
    {R"({"gain":{"db":1},"pan":{"pan":0}})",
     {"invalid value: map, expected map with a single key", "expected value@17", "expected value@17",
      "expected value@17", "expected value@17"}},
    {R"({"gain":5})",
     {"invalid type: integer `5`, expected struct variant",
      "invalid type: integer `5`, expected struct variant {V}::Gain@9",
      "invalid type: integer `5`, expected struct variant {V}::Gain@9",
      "invalid type: integer `5`, expected struct variant {V}::Gain@9",
      "invalid type: integer `5`, expected struct variant {V}::Gain@9"}},
    {R"({"gain":[]})",
     {"invalid type: sequence, expected struct variant",
      "invalid length 0, expected struct variant {V}::Gain with 1 element@10",
      "invalid length 0, expected struct variant {V}::Gain with 1 element@10",
      "invalid length 0, expected struct variant {V}::Gain with 1 element@10",
      "invalid length 0, expected struct variant {V}::Gain with 1 element@10"}},
    {R"({"compressor":[1,2]})",
     {"invalid type: sequence, expected struct variant",
      "invalid length 2, expected struct variant {V}::Compressor with 6 elements@19",
      "invalid length 2, expected struct variant {V}::Compressor with 6 elements@19",
      "invalid length 2, expected struct variant {V}::Compressor with 6 elements@19",
      "invalid length 2, expected struct variant {V}::Compressor with 6 elements@19"}},
    {R"({"gain":[1,2]})",
     {"invalid type: sequence, expected struct variant", "trailing characters@12", "trailing characters@12",
      "trailing characters@12", "trailing characters@12"}},
    {R"({"gain":{"db":1,"db":2}})",
     {"ok", "duplicate field `db`@20", "duplicate field `db`@20", "duplicate field `db`@20",
      "duplicate field `db`@20"}},
    {R"({"gain":{"db":"x"}})",
     {"invalid type: string \"x\", expected f32", "invalid type: string \"x\", expected f32@17",
      "invalid type: string \"x\", expected f32@17", "invalid type: string \"x\", expected f32@17",
      "invalid type: string \"x\", expected f32@17"}},
    {R"({"gain":{"db":null}})",
     {"invalid type: null, expected f32", "invalid type: null, expected f32@18",
      "invalid type: null, expected f32@18", "invalid type: null, expected f32@18",
      "invalid type: null, expected f32@18"}},
    // Fields of a neighbouring version: the stray key skipped, the missing one named.
    {R"({"compressor":{"threshold_db":1,"compression_percent":2,"attack_ms":3,"release_ms":4,"knee_db":5,"makeup_db":6}})",
     {"missing field `ratio`", "missing field `ratio`@111", "missing field `ratio`@111", "ok", "ok"}},
    {R"({"compressor":{"threshold_db":1,"ratio":2,"attack_ms":3,"release_ms":4,"knee_db":5,"makeup_db":6}})",
     {"ok", "ok", "ok", "missing field `compression_percent`@97", "missing field `compression_percent`@97"}},
    {R"({"filter":{"mode":"notch","cutoff_hz":1,"resonance":2}})", {"ok", "ok", "ok", "ok", "ok"}},
    {R"({"filter":{"cutoff_hz":1,"resonance":2}})",
     {"ok", "ok", "missing field `mode`@39", "missing field `mode`@39", "missing field `mode`@39"}},
    {R"({"delay":{"delay_ms":1,"feedback_percent":2,"mix_percent":3}})", {"ok", "ok", "ok", "ok", "ok"}},
    {R"({"chorus":{"delay_ms":1,"depth_ms":2,"rate_hz":3,"mix_percent":4,"feedback_percent":5}})",
     {"missing field `depth_percent`", "missing field `depth_percent`@86", "missing field `depth_percent`@86",
      "missing field `depth_percent`@86", "missing field `depth_percent`@86"}},
    {R"({"instrument":{"attack_ms":1,"decay_ms":2,"sustain_percent":3,"release_ms":4,"gain":5}})",
     {UNKNOWN("instrument"), UNKNOWN("instrument") "@13", "missing field `sustain`@86",
      UNKNOWN("instrument") "@13", UNKNOWN("instrument") "@13"}},
    {R"({"filter":{"mode":"lowpass","cutoff_hz":1,"resonance":2}})",
     {"ok", "ok",
      "unknown variant `lowpass`, expected one of `low_pass`, `high_pass`, `band_pass`, `notch`@27",
      "unknown variant `lowpass`, expected one of `low_pass`, `high_pass`, `band_pass`, `notch`@27",
      "unknown variant `lowpass`, expected one of `low_pass`, `high_pass`, `band_pass`, `notch`@27"}},
};
#undef UNKNOWN

std::string expected_text(const char* pattern, Version version)
{
    std::string text = pattern;
    auto replace = [&](std::string_view what, std::string_view with)
    {
        // Each search starts from the front again, so the loop ends only because no replacement
        // contains its own placeholder.
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what))
            text.replace(at, what.size(), with);
    };
    replace("{V}", device_names[version]);
    replace("{L}", variant_lists[version]);
    // The mark stands at the end of a pattern, hence the search from the back. What follows it
    // must be a number, or `std::stoul` throws. A pattern without a mark, such as `ok`, is
    // returned with no place added.
    std::size_t at = text.rfind('@');
    if (at != std::string::npos)
        text = text.substr(0, at) + " at line 1 column " +
               std::to_string(text_prefix.size() + std::stoul(text.substr(at + 1)));
    return text;
}

TEST(OlderStoredDevice, RefusesWithEachVersionsTexts)
{
    // Rows with `ok` run through the same comparison, as a good read gives that very message.
    // EXPECT lets the other versions and rows run after a mismatch.
    for (const RefusalCase& c : refusal_cases)
        for (int v = v1; v < version_count; ++v)
        {
            SCOPED_TRACE(std::string(c.device) + " of version index " + std::to_string(v));
            EXPECT_EQ(read_device(Version(v), c.device).message, expected_text(c.expected[v], Version(v)));
        }
}

// Versions 6 and 7 keep the synthesiser's picks as numbers; version 8 takes only the option names.
TEST(OlderStoredDevice, SubtractivePicksFollowTheirVersion)
{
    // The picks are left out here and appended last, `osc_kind` before `filter_mode`. The reader
    // has then taken the other thirteen fields, so an error can only come from a pick, and a bad
    // waveform is met before a bad filter mode.
    const std::string before =
        R"({"subtractive":{"attack_ms":1,"decay_ms":2,"sustain_percent":3,"release_ms":4,)"
        R"("gain_db":5,"pulse_width_percent":7,"cutoff_hz":9,"resonance":10,)"
        R"("filter_env_amount_semitones":11,"filter_attack_ms":12,"filter_decay_ms":13,)"
        R"("filter_sustain_percent":14,"filter_release_ms":15,"osc_kind":)";
    struct PickCase
    {
        const char* osc_kind;
        const char* filter_mode;
        const char* v6;
        const char* v8;
        // The waveform pick as version 6 keeps it, written back.
        const char* kept;
    };
    // When a version refuses both picks, the message is about the waveform: `"saw"` with `"notch"`
    // in version 6 names `saw`. With 1 and `"notch"`, version 6 takes the waveform and fails on
    // the mode, while version 8 already stops at the 1. Version 6 also takes 2.5, 9 and -1 for the
    // waveform, so such a number is kept and not matched against a list of options.
    const PickCase cases[] = {
        {"2.5", "3", "ok", "expected value", "2.5"},
        {"9", "-1", "ok", "expected value", "9.0"},
        {"-1", "0", "ok", "expected value", "-1.0"},
        {R"("saw")", R"("notch")", "invalid type: string \"saw\", expected f32", "ok", nullptr},
        {"1", R"("notch")", "invalid type: string \"notch\", expected f32", "expected value", nullptr},
        {R"("saw")", "1", "invalid type: string \"saw\", expected f32", "expected value", nullptr},
        {R"("pulse")", R"("notch")", "invalid type: string \"pulse\", expected f32",
         "unknown variant `pulse`, expected one of `sine`, `saw`, `square`, `triangle`, `noise`", nullptr},
    };
    for (const PickCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.osc_kind) + " " + c.filter_mode);
        std::string device = before + c.osc_kind + R"(,"filter_mode":)" + c.filter_mode + "}}";
        // The place is cut off because it moves with the length of the pick. A message without one
        // is kept whole, since `find` then gives `npos`, so `ok` stays `ok`.
        auto without_place = [](std::string message) { return message.substr(0, message.find(" at line ")); };
        Outcome v6_read = read_device(v6, device);
        EXPECT_EQ(without_place(v6_read.message), c.v6);
        EXPECT_EQ(without_place(read_device(v8, device).message), c.v8);
        if (c.kept != nullptr)
        {
            // The comma ends the number, so `9.0` cannot match the start of a longer one. This
            // relies on another field being written after `osc_kind`.
            EXPECT_NE(v6_read.device.find(std::string(R"("osc_kind":)") + c.kept + ","), std::string::npos)
                << v6_read.device;
        }
    }
}

// Calls the device's own reader, with no step or list around it. The unknown key `z` holds an
// array with an object inside, and must be skipped without disturbing `pan`.
TEST(OlderStoredDevice, VersionOneDeviceReadsFromTheParsedValue)
{
    auto tree = base::json::parse_value(R"({"pan":{"pan":0,"z":[1,{}]}})");
    ASSERT_TRUE(tree.ok());
    auto device = DeviceV1::deserialize_from_value(*tree);
    ASSERT_TRUE(device.ok()) << device.error().message;
    EXPECT_EQ(*device, DeviceV1(PanDevice{0.0f}));
    // The rule of a single key is kept by the device reader itself, so the message is the same as
    // through the step list.
    auto two_keys = base::json::parse_value(R"({"pan":{"pan":0},"gain":{"db":1}})");
    EXPECT_EQ(DeviceV1::deserialize_from_value(*two_keys).error().message,
              "invalid value: map, expected map with a single key");
}

} // namespace document_storage_records_device_v1_to_v8_test
