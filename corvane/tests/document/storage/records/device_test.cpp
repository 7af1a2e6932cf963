/*
 * Checks how version 14 and version 9 steps read, keep and refuse devices. Field tables are turned
 * into device texts in object and array form, each is wrapped in the same step text, and the steps
 * read from both must be equal and survive being written and read again. The shared refusals go
 * through the same wrapper, which shifts their columns by the length of the text before the
 * device. The last test skips the wrapper and reads `StoredDevice` from whole clipboard texts.
 */
#include "corvane/src/document/storage/records/device.h"

#include "base/src/json/io.h"
#include "corvane/src/document/storage/records/mixer.h"
#include "corvane/tests/document/storage/records/device_refusals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace document_storage_records_device_test
{

using namespace corvane::document::storage::records;

// Its 36 characters count towards the column of every expected refusal, so an id of another length
// would shift them all.
constexpr std::string_view step_id = "67e55044-10b1-426f-9247-bb680e5fe0c8";

// A step whose kind is the device `device`, as a clip file holds it.
std::string step_with(std::string_view device)
{
    // The device goes in as raw JSON, so a malformed one such as `{"gain":[-6,]}` reaches the
    // reader as it stands. The text after the device moves no column.
    return R"({"id":")" + std::string(step_id) + R"(","kind":{"device":)" + std::string(device) +
           R"(},"bypassed":false})";
}

template <class Step> base::Result<Step> read_step(std::string_view device)
{
    return base::json::read_text<Step>(step_with(device));
}

struct KindCase
{
    const char* key;
    // Field names and JSON values in declaration order; distinct values, so a field read into the wrong
    // member changes the device.
    std::vector<std::pair<const char*, const char*>> fields;
    // False keeps the row away from `StepV9`, whose device does not know the kind.
    bool in_v9;
};

// Holds the kinds that have fields; `to_stereo` has none and is read apart in the test. In the
// synthesiser row the numbers up to the fourteenth field follow its position, with a minus sign on
// the eleventh, so a failed comparison shows which field slipped. The sixth and eighth are option
// names.
const std::vector<KindCase>& kind_cases()
{
    static const std::vector<KindCase> cases = {
        {"gain", {{"db", "-6"}}, true},
        {"compressor",
         {{"threshold_db", "-20"},
          {"compression_percent", "50"},
          {"attack_ms", "5"},
          {"release_ms", "80"},
          {"knee_db", "6"},
          {"makeup_db", "2.5"}},
         true},
        {"filter", {{"mode", R"("band_pass")"}, {"cutoff_hz", "800"}, {"resonance", "0.7"}}, true},
        {"delay", {{"delay_ms", "250"}, {"feedback_percent", "40"}, {"mix_percent", "30"}}, true},
        {"chorus", {{"delay_ms", "12"}, {"depth_ms", "3"}, {"rate_hz", "0.5"}, {"mix_percent", "45"}}, true},
        {"flanger",
         {{"delay_ms", "2"},
          {"depth_ms", "1.5"},
          {"rate_hz", "0.25"},
          {"feedback_percent", "60"},
          {"mix_percent", "50"}},
         true},
        {"pan", {{"pan", "-0.25"}}, true},
        {"tremolo", {{"depth_percent", "70"}, {"rate_hz", "4"}}, true},
        {"distortion",
         {{"type", R"({"sine_fold":null})"},
          {"drive_db", "12"},
          {"bias_percent", "-5"},
          {"output_db", "-3"},
          {"mix_percent", "100"}},
         true},
        {"bitcrusher", {{"bits", "7.5"}, {"rate_hz", "8000"}, {"mix_percent", "100"}}, false},
        {"subtractive",
         {{"attack_ms", "1"},
          {"decay_ms", "2"},
          {"sustain_percent", "3"},
          {"release_ms", "4"},
          {"gain_db", "5"},
          {"osc_kind", R"("triangle")"},
          {"pulse_width_percent", "7"},
          {"filter_mode", R"("notch")"},
          {"cutoff_hz", "9"},
          {"resonance", "10"},
          {"filter_env_amount_semitones", "-11"},
          {"filter_attack_ms", "12"},
          {"filter_decay_ms", "13"},
          {"filter_sustain_percent", "14"},
          {"filter_release_ms", "-1e30"}},
         true},
    };
    return cases;
}

// The object form lists the keys last to first, so any order is shown to read.
std::string object_form(const KindCase& c)
{
    std::string content = "{";
    // The comma goes before each field but the first one written, which is the last one declared.
    // The delay row gives `{"delay":{"mix_percent":30,"feedback_percent":40,"delay_ms":250}}`.
    for (auto it = c.fields.rbegin(); it != c.fields.rend(); ++it)
        content += std::string(it == c.fields.rbegin() ? "" : ",") + "\"" + it->first + "\":" + it->second;
    return std::string(R"({")") + c.key + "\":" + content + "}}";
}

// Values are matched by position alone, so this form must keep the declaration order: the delay
// row gives `{"delay":[250,40,30]}`.
std::string array_form(const KindCase& c)
{
    std::string content = "[";
    for (std::size_t i = 0; i < c.fields.size(); ++i)
        content += std::string(i == 0 ? "" : ",") + c.fields[i].second;
    return std::string(R"({")") + c.key + "\":" + content + "]}";
}

// A failed ASSERT leaves only this helper, so the calling test still goes on to the next version
// and kind.
template <class Step> void check_both_forms(const KindCase& c)
{
    SCOPED_TRACE(c.key);
    auto from_object = read_step<Step>(object_form(c));
    auto from_array = read_step<Step>(array_form(c));
    ASSERT_TRUE(from_object.ok()) << from_object.error().message;
    ASSERT_TRUE(from_array.ok()) << from_array.error().message;
    EXPECT_EQ(*from_object, *from_array);
    // The device is the second alternative of the step's kind.
    EXPECT_EQ(from_object->kind.index(), 1u);
    // Written in declaration order, it reads back to the same step.
    auto written = base::json::write_compact(*from_object);
    ASSERT_TRUE(written.ok());
    auto again = base::json::read_text<Step>(*written);
    ASSERT_TRUE(again.ok()) << again.error().message;
    EXPECT_EQ(*again, *from_object);
}

TEST(StoredDevice, EveryKindReadsTheSameFromObjectAndArrayForm)
{
    for (const KindCase& c : kind_cases())
    {
        check_both_forms<StepV14>(c);
        if (c.in_v9)
            check_both_forms<StepV9>(c);
    }
    // A kind without fields may be a bare name or a key with null, and both must give the same
    // value.
    for (const char* to_stereo : {R"("to_stereo")", R"({"to_stereo":null})"})
    {
        auto v14 = read_step<StepV14>(to_stereo);
        auto v9 = read_step<StepV9>(to_stereo);
        ASSERT_TRUE(v14.ok() && v9.ok());
        EXPECT_EQ(std::get<DeviceV14>(v14->kind), DeviceV14(ToStereoDevice{}));
        EXPECT_EQ(std::get<DeviceV9>(v9->kind), DeviceV9(ToStereoDevice{}));
    }
}

// Reading neither rounds nor limits: 7.5 bits and a cutoff of -1e30 come through unchanged. The
// second text also gives the mode as a key with null and carries an unknown key `x` with nested
// content, which must be skipped.
TEST(StoredDevice, KeepsEveryNumberAsRead)
{
    auto step = read_step<StepV14>(R"({"bitcrusher":{"bits":7.5,"rate_hz":8000,"mix_percent":100}})");
    ASSERT_TRUE(step.ok());
    EXPECT_EQ(std::get<DeviceV14>(step->kind), DeviceV14(BitcrusherDevice{7.5f, 8000.0f, 100.0f}));
    auto filter =
        read_step<StepV14>(R"({"filter":{"mode":{"notch":null},"cutoff_hz":-1e30,"resonance":1,"x":[{}]}})");
    ASSERT_TRUE(filter.ok());
    EXPECT_EQ(std::get<DeviceV14>(filter->kind), DeviceV14(FilterDevice{FilterModeV5::notch, -1e30f, 1.0f}));
}

// The step's own text before its device.
constexpr int device_offset = 62;

TEST(StoredDevice, RefusesWithWholeTextAndPlace)
{
    for (const corvane_test::DeviceRefusal& c : corvane_test::device_refusals)
    {
        SCOPED_TRACE(c.device);
        // The offset of 62 is the 7 characters of `{"id":"`, the 36 of the id and the 19 up to the
        // device, so a refusal at column 7 of the device is expected at 69.
        std::string place = " at line 1 column " + std::to_string(device_offset + c.column);
        auto v14 = read_step<StepV14>(c.device);
        // Null marks a text that this version takes, and has to be ruled out before the message is
        // joined with the place.
        if (c.v14 == nullptr)
            EXPECT_TRUE(v14.ok());
        else
        {
            ASSERT_FALSE(v14.ok());
            EXPECT_EQ(v14.error().message, c.v14 + place);
        }
        auto v9 = read_step<StepV9>(c.device);
        ASSERT_FALSE(v9.ok());
        EXPECT_EQ(v9.error().message, c.v9 + place);
    }
}

struct ClipboardCase
{
    const char* text;
    const char* expected; // "ok" or the error text
};

// The device follows the 10 characters of `{"device":` here, so columns 6 and 17 of the shared
// refusals turn up as 16 and 27. An object may leave out `name` and `label`, as the first row
// does, but an array must give all four elements, even if they are null.
const ClipboardCase clipboard_cases[] = {
    {R"({"device":{"to_stereo":null},"bypassed":true})", "ok"},
    {R"([null,{"to_stereo":null},false,null])", "ok"},
    {R"({"name":null,"device":"to_stereo","bypassed":false,"label":"x"})", "ok"},
    {R"({"name":"a"})", "missing field `device` at line 1 column 12"},
    {R"({"device":"to_stereo"})", "missing field `bypassed` at line 1 column 22"},
    {R"([null,"to_stereo",false])",
     "invalid length 3, expected struct StoredDevice with 4 elements at line 1 column 24"},
    {R"("x")", "invalid type: string \"x\", expected struct StoredDevice at line 1 column 3"},
    {R"({"device":"gain","bypassed":false})",
     "invalid type: unit variant, expected struct variant at line 1 column 16"},
    {R"({"device":{"gain":{"db":0},"pan":{"pan":0}},"bypassed":false})",
     "expected value at line 1 column 27"},
};

TEST(StoredDevice, ClipboardStepReadsTheCurrentDevice)
{
    for (const ClipboardCase& c : clipboard_cases)
    {
        SCOPED_TRACE(c.text);
        auto device = base::json::read_text<StoredDevice>(c.text);
        // Success becomes the text `ok`, so one comparison covers the rows that read and the rows
        // that fail.
        EXPECT_EQ(device.ok() ? std::string("ok") : device.error().message, c.expected);
    }
}

} // namespace document_storage_records_device_test
