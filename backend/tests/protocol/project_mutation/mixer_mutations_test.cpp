/*
 * Checks how the JSON bodies of mixer edits, on channels, on their outputs and on the steps within
 * them, become typed mutations or are refused. Many of these edits share the same leading fields,
 * so the samples are built from common pieces: constants for the ids, one helper for edits of a
 * step, and one sample that is copied for edits of a whole channel. The first test reads them all
 * through the table helper; the others cover untouched texts and lists, exact messages for wrong
 * types, and errors handed up from the channel type and device kind readers, for which two of the
 * samples are used again.
 */
#include "backend/src/protocol/project_mutation/mixer_channel_mutations.h"
#include "backend/src/protocol/project_mutation/mixer_step_mutations.h"

#include "backend/src/protocol/request/kinds.h"
#include "backend/tests/protocol/support/mutation_cases.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace protocol_project_mutation_mixer_mutations_test
{

using backend::protocol::project_mutation::MixerInsertChannel;
using backend::protocol::project_mutation::MixerInsertDevice;
using backend::protocol::project_mutation::MixerInsertOutput;
using backend::protocol::project_mutation::MixerMoveStep;
using backend::protocol::project_mutation::MixerMoveToParent;
using backend::protocol::project_mutation::MixerPasteDevices;
using backend::protocol::project_mutation::MixerRemoveChannel;
using backend::protocol::project_mutation::MixerRemoveOutput;
using backend::protocol::project_mutation::MixerRemoveStep;
using backend::protocol::project_mutation::MixerRenameChannel;
using backend::protocol::project_mutation::MixerSetChannelDataType;
using backend::protocol::project_mutation::MixerSetStepBypassed;
using backend::protocol::project_mutation::MixerSetStepLabel;
using backend_test::error_of;
using backend_test::expect_field_errors_passed_up;
using backend_test::expect_mutation_cases;
using backend_test::id_of;
using backend_test::quoted;
using backend_test::read_body;
using backend_test::VariantSample;
using corvane::document::StepId;
using corvane::document::clip::mixer::device::DeviceKind;
using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;

// Each id is told apart from the others, so that a table that swapped two would show.
constexpr std::string_view clip_text = "c1a1b2c3-0000-4000-8000-000000000001";
constexpr std::string_view channel_text = "c4a77e15-0000-4000-8000-000000000004";
constexpr std::string_view step_text = "57e95e1d-0000-4000-8000-000000000005";
// This differs from the step id above in a single digit near the end, and both have the same type.
// Only a comparison of whole ids can tell them apart.
constexpr std::string_view other_step_text = "57e95e1d-0000-4000-8000-000000000015";
const auto clip = id_of<corvane::document::ClipId>(clip_text);
const auto channel = id_of<corvane::document::ChannelId>(channel_text);
const auto step = id_of<StepId>(step_text);
const auto other_step = id_of<StepId>(other_step_text);

// Gives the description for a sample, so "MixerMoveStep" and 4 become "struct variant
// ProjectMutation::MixerMoveStep with 4 elements". It does not handle the singular.
std::string text(std::string_view variant, int fields)
{
    return "struct variant ProjectMutation::" + std::string(variant) + " with " + std::to_string(fields) +
           " elements";
}

// The clip, the channel and the step every step edit names, then its own last field.
VariantSample step_sample(std::string_view variant, std::string key, std::string value)
{
    // The three shared fields and the caller's own make up the 4 in the description. The value
    // must already be JSON, so a string has to arrive with its quotes. No field is marked
    // optional; a caller whose last field may be missing has to add that itself.
    return {{{"clip", quoted(clip_text)},
             {"channel", quoted(channel_text)},
             {"step", quoted(step_text)},
             {std::move(key), std::move(value)}},
            text(variant, 4)};
}

// The name is the only optional field, although it stands in the middle: the 1 selects the
// expected value that lacks it. The channel type is an object whose type says audio and whose
// value gives the layout.
const VariantSample insert_channel_sample{{{"clip", quoted(clip_text)},
                                           {"id", quoted(channel_text)},
                                           {"name", R"("Drums")"},
                                           {"index", "2"},
                                           {"data_type", R"({"type":"audio","value":"stereo"})"}},
                                          text("MixerInsertChannel", 5),
                                          {{"name", 1}}};
// The step here is the id sent along for the device being inserted, and it comes last, after the
// index. None of the five fields is optional.
const VariantSample insert_device_sample{{{"clip", quoted(clip_text)},
                                          {"channel", quoted(channel_text)},
                                          {"kind", R"("to_stereo")"},
                                          {"index", "1"},
                                          {"step", quoted(step_text)}},
                                         text("MixerInsertDevice", 5)};
// The step that "after" names also appears in the list, behind the other step. The list is not in
// ascending order, so a reader that sorted it would give an unequal value, and "after" is the one
// field that may be missing.
const VariantSample paste_sample{{{"clip", quoted(clip_text)},
                                  {"channel", quoted(channel_text)},
                                  {"after", quoted(step_text)},
                                  {"text", R"("devices")"},
                                  {"steps", "[" + quoted(other_step_text) + "," + quoted(step_text) + "]"}},
                                 text("MixerPasteDevices", 5),
                                 {{"after", 1}}};

// The expected values list their members in the same order as the sample's fields. Where a sample
// marks an optional field, a second expected value shows the mutation without it.
TEST(MixerMutations, ReadEveryVariantInEveryFormAndRefuseEveryShapeFault)
{
    const auto stereo = ChannelType::audio(ChannelLayout::stereo);
    // The description is left empty on purpose, because the variant's name is not known yet; the
    // function below fills it in.
    const VariantSample channel_only{{{"clip", quoted(clip_text)}, {"channel", quoted(channel_text)}}, ""};
    // Works on a copy, so the shared sample keeps its empty description and can be used for the
    // next variant. The count is fixed at 2, for the clip and the channel.
    const auto named = [&](std::string_view variant)
    {
        VariantSample s = channel_only;
        s.short_text = text(variant, 2);
        return s;
    };
    expect_mutation_cases<MixerInsertChannel>(
        "mixer_insert_channel", insert_channel_sample,
        {{clip, channel, "Drums", 2, stereo}, {clip, channel, std::nullopt, 2, stereo}});
    expect_mutation_cases<MixerRemoveChannel>("mixer_remove_channel", named("MixerRemoveChannel"),
                                              {{clip, channel}});
    // The missing name is an accepted body of its own and reads as no value, which is not the same
    // as an empty text.
    expect_mutation_cases<MixerRenameChannel>(
        "mixer_rename_channel",
        {{{"clip", quoted(clip_text)}, {"channel", quoted(channel_text)}, {"name", R"("Bus")"}},
         text("MixerRenameChannel", 3),
         {{"name", 1}}},
        {{clip, channel, "Bus"}, {clip, channel, std::nullopt}});
    // The notes type is written without a value, whereas the audio type in the insert sample
    // carries its layout there.
    expect_mutation_cases<MixerSetChannelDataType>("mixer_set_channel_data_type",
                                                   {{{"clip", quoted(clip_text)},
                                                     {"channel", quoted(channel_text)},
                                                     {"data_type", R"({"type":"notes"})"}},
                                                    text("MixerSetChannelDataType", 3)},
                                                   {{clip, channel, ChannelType::notes()}});
    // Inserting and removing an output carry the same two fields as removing a channel, so these
    // bodies differ only in the wire name and the mutation type it must yield.
    expect_mutation_cases<MixerInsertOutput>("mixer_insert_output", named("MixerInsertOutput"),
                                             {{clip, channel}});
    expect_mutation_cases<MixerRemoveOutput>("mixer_remove_output", named("MixerRemoveOutput"),
                                             {{clip, channel}});

    expect_mutation_cases<MixerInsertDevice>("mixer_insert_device", insert_device_sample,
                                             {{clip, channel, DeviceKind::to_stereo, 1, step}});
    // Both expected values keep the two steps in the order sent, with the other step first.
    expect_mutation_cases<MixerPasteDevices>("mixer_paste_devices", paste_sample,
                                             {{clip, channel, step, "devices", {other_step, step}},
                                              {clip, channel, std::nullopt, "devices", {other_step, step}}});
    expect_mutation_cases<MixerRemoveStep>(
        "mixer_remove_step",
        {{{"clip", quoted(clip_text)}, {"channel", quoted(channel_text)}, {"step", quoted(step_text)}},
         text("MixerRemoveStep", 3)},
        {{clip, channel, step}});
    // The target index is called to_index here, not index as in the inserts, and 6 differs from
    // the other indexes used in this test.
    expect_mutation_cases<MixerMoveStep>("mixer_move_step", step_sample("MixerMoveStep", "to_index", "6"),
                                         {{clip, channel, step, 6}});
    // In this mutation to_stereo is a field that holds a step id, while in the device insert the
    // same word is a device kind. It gets the other step's id, so that reading one step in place
    // of the other gives an unequal value.
    expect_mutation_cases<MixerMoveToParent>(
        "mixer_move_to_parent", step_sample("MixerMoveToParent", "to_stereo", quoted(other_step_text)),
        {{clip, channel, step, other_step}});
    expect_mutation_cases<MixerSetStepBypassed>("mixer_set_step_bypassed",
                                                step_sample("MixerSetStepBypassed", "bypassed", "true"),
                                                {{clip, channel, step, true}});
    // The helper marks nothing as optional, so the label is added on the next line. Without it,
    // the second expected value would have no field pointing to it.
    VariantSample label = step_sample("MixerSetStepLabel", "label", R"("Warm")");
    label.optional = {{"label", 1}};
    expect_mutation_cases<MixerSetStepLabel>(
        "mixer_set_step_label", label, {{clip, channel, step, "Warm"}, {clip, channel, step, std::nullopt}});
}

TEST(MixerMutations, KeepTextsAsSentAndReadAnyStepList)
{
    // Ends with a comma, so each use must add one more member and the closing brace.
    const std::string head = R"({"clip":)" + quoted(clip_text) + R"(,"channel":)" + quoted(channel_text) +
                             R"(,"step":)" + quoted(step_text) + ",";
    // Empty and blank labels must both arrive as present texts; neither may be turned into a
    // missing label.
    const std::pair<std::string, std::optional<std::string>> labels[] = {
        {head + R"("label":""})", ""},
        {head + R"("label":"   "})", "   "},
    };
    for (const auto& [body, expected] : labels)
    {
        SCOPED_TRACE(body);
        auto read = read_body<MixerSetStepLabel>("mixer_set_step_label", body);
        ASSERT_TRUE(read.ok()) << read.error().message;
        EXPECT_EQ(read->label, expected);
    }
    // The name is a single space, which must survive unchanged.
    auto renamed = read_body<MixerRenameChannel>("mixer_rename_channel",
                                                 R"({"clip":)" + quoted(clip_text) + R"(,"channel":)" +
                                                     quoted(channel_text) + R"(,"name":" "})");
    ASSERT_TRUE(renamed.ok()) << renamed.error().message;
    EXPECT_EQ(renamed->name, " ");

    // Neither the list's length nor the text is checked against the other here.
    auto pasted = read_body<MixerPasteDevices>(
        "mixer_paste_devices", R"({"clip":)" + quoted(clip_text) + R"(,"channel":)" + quoted(channel_text) +
                                   R"(,"text":" not a clipboard ","steps":[]})");
    ASSERT_TRUE(pasted.ok()) << pasted.error().message;
    EXPECT_EQ(pasted->text, " not a clipboard ");
    // An empty list of steps is a valid value, and the missing "after" reads as no value.
    EXPECT_EQ(pasted->steps, std::vector<StepId>{});
    EXPECT_EQ(pasted->after, std::nullopt);
}

// Bodies are built by small functions that vary one value and keep the rest valid, so the message
// in the table can only come from that value. A body that reads well gives "ok".
TEST(MixerMutations, RefuseValuesOfTheWrongType)
{
    const std::string head = R"({"clip":)" + quoted(clip_text) + R"(,"channel":)" + quoted(channel_text) +
                             R"(,"step":)" + quoted(step_text) + ",";
    // Takes raw JSON, so true and "true" in quotes are different inputs: the first is a boolean,
    // the second a string that is refused.
    const auto bypassed = [&](std::string_view value)
    {
        return error_of<MixerSetStepBypassed>("mixer_set_step_bypassed",
                                              head + R"("bypassed":)" + std::string(value) + "}");
    };
    const auto moved = [&](std::string_view value) {
        return error_of<MixerMoveStep>("mixer_move_step", head + R"("to_index":)" + std::string(value) + "}");
    };
    // Leaves out the optional "after" and sends an empty text, both of which are accepted, so only
    // the list of steps can be refused.
    const auto pasted = [&](std::string_view steps)
    {
        return error_of<MixerPasteDevices>("mixer_paste_devices",
                                           R"({"clip":)" + quoted(clip_text) + R"(,"channel":)" +
                                               quoted(channel_text) + R"(,"text":"","steps":)" +
                                               std::string(steps) + "}");
    };
    const std::string good = quoted(step_text);
    // The last accepted index is 4294967295, and the next number is refused by value, while 1e1 is
    // refused by type and shown as 10.0. In the lists, a valid id comes first, so the fault is
    // found in a later element. The id ending in 0000-000000000000 is well formed but refused, as
    // its last two groups are its low 64 bits and are all zero. A lone id is refused too: it is
    // not taken as a list of one.
    const std::pair<std::string, std::string> cases[] = {
        {bypassed("false"), "ok"},
        {bypassed("1"), "invalid type: integer `1`, expected a boolean"},
        {bypassed(R"("true")"), R"(invalid type: string "true", expected a boolean)"},
        {bypassed("null"), "invalid type: null, expected a boolean"},
        {moved("4294967295"), "ok"},
        {moved("4294967296"), "invalid value: integer `4294967296`, expected u32"},
        {moved("-1"), "invalid value: integer `-1`, expected u32"},
        {moved("2.5"), "invalid type: floating point `2.5`, expected u32"},
        {moved("1e1"), "invalid type: floating point `10.0`, expected u32"},
        // The first bad element is the one reported.
        {pasted("[" + good + R"(,"nope",5])"),
         "UUID parsing failed: invalid character: expected a hexadecimal digit or `-`, found `n` at 1"},
        {pasted("[" + good + ",5," + R"("nope"])"),
         "invalid type: integer `5`, expected a formatted UUID string"},
        {pasted("[" + good + R"(,"57e95e1d-0000-4000-0000-000000000000"])"),
         R"(invalid value: string "57e95e1d-0000-4000-0000-000000000000", expected a UUID whose low 64 bits are not all zero)"},
        {pasted(good), "invalid type: string \"" + std::string(step_text) + "\", expected a sequence"},
        {pasted("null"), "invalid type: null, expected a sequence"},
        {error_of<MixerPasteDevices>("mixer_paste_devices", R"({"clip":)" + quoted(clip_text) +
                                                                R"(,"channel":)" + quoted(channel_text) +
                                                                R"(,"after":5,"text":"","steps":[]})"),
         "invalid type: integer `5`, expected a formatted UUID string"},
        {error_of<MixerSetStepLabel>("mixer_set_step_label", head + R"("label":[]})"),
         "invalid type: sequence, expected a string"},
    };
    // The reads have already run while the table was built, so this loop only compares the
    // collected messages.
    for (const auto& [got, expected] : cases)
        EXPECT_EQ(got, expected);
}

// The channel type and the device kind hand their readers' refusals up as those readers word them.
TEST(MixerMutations, PassValueReadersErrorsUp)
{
    // The cases are an unknown type, a known type with an unknown layout, a bare string in place
    // of the tagged object, and null. The notes string shows that even a type without a value must
    // be written as an object.
    const std::string_view bad_types[] = {R"({"type":"video"})", R"({"type":"audio","value":"quad"})",
                                          R"("notes")", "null"};
    // The reader is passed in to supply the expected message, so the wording is not repeated here.
    // The field name has to match a key of the sample.
    expect_field_errors_passed_up<MixerInsertChannel>("mixer_insert_channel", insert_channel_sample,
                                                      "data_type", bad_types,
                                                      backend::protocol::request::deserialize_channel_type);
    // Kinds are matched exactly: a capital letter or a leading space is enough for a refusal, and
    // so is a number in place of a string.
    const std::string_view bad_kinds[] = {R"("Gain")", R"(" pan")", R"("reverb")", "3"};
    expect_field_errors_passed_up<MixerInsertDevice>("mixer_insert_device", insert_device_sample, "kind",
                                                     bad_kinds,
                                                     backend::protocol::request::deserialize_device_kind);
}

} // namespace protocol_project_mutation_mixer_mutations_test
