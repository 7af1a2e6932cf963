/*
 * Checks what a paste into a mixer channel is said to do before it happens. Device lists are
 * written as real clipboard text, previewed against a channel at an insert position, and compared
 * with the expected device kinds and refusal sentence. Text that is foreign, in another format,
 * malformed or without devices gets its own kind of answer. The last test walks step chains for
 * channel type errors and ties the first one found to the channel's own type check. The tests
 * share only the constants and small helpers at the top.
 */
#include "backend/src/planner/paste_preview.h"

#include "backend/tests/query/steps.h"
#include "corvane/src/document/storage/clipboard/clipboard.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace planner_paste_preview_test
{

namespace cd = corvane::document;
namespace mixer = cd::clip::mixer;
using backend::planner::channel_type_findings;
using backend::planner::clipboard_content_preview;
using backend::protocol::answer::ClipboardContentView;
using cd::data_type::ChannelLayout;
using cd::data_type::ChannelType;
using mixer::ChannelTypeError;
using mixer::ChannelTypeErrorKind;
using mixer::device::DeviceKind;
using query_steps::device_step;
using query_steps::send_step;
using query_steps::step_id;

// The types a channel's input can start with in the cases below; each device in a chain then
// receives what the step before it hands on.
const ChannelType mono = ChannelType::audio(ChannelLayout::mono);
const ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);
const ChannelType notes = ChannelType::notes();
// The target of the send steps. No channel built here has this id, so a send matters only as a
// step that the channel type must get past.
const cd::ChannelId elsewhere = corvane_test::id_with<cd::ChannelId>(0xca, 1);

// The part of a copied device that the cases vary. Name and description are filled in by
// clipboard_text, since the expected previews hold only kinds and a refusal.
struct Copied
{
    DeviceKind kind;
    bool bypassed = false;
};

// Goes through the storage writer instead of spelling out the text, so the preview reads what a
// real copy would produce. An empty list is written as well, which the clipboard problem test
// relies on.
std::string clipboard_text(const std::vector<Copied>& copied)
{
    std::vector<mixer::CopiedDevice> devices;
    for (const Copied& c : copied)
        devices.push_back(
            mixer::CopiedDevice{"Copy", "of a device", mixer::device::Device(c.kind), c.bypassed});
    return cd::storage::clipboard::write_devices(devices);
}

// The whole sentence is compared, so a change to the preview's wording must be made here too. The
// device and type arguments are display names, such as "ToStereo" and "stereo audio".
std::string refused(const char* device, const char* type)
{
    return std::string("Pasting here would hand ") + device + " " + type + ", which it does not accept.";
}

// A bypassed device has to hand on its input as it came, so the complaint is about passing through
// and not about accepting. A bypassed gain on mono audio is fine, while a bypassed widener is not.
std::string refused_bypassed(const char* device, const char* type)
{
    return std::string("Pasting here would hand bypassed ") + device + " " + type +
           ", which it does not pass through unchanged.";
}

// A refusal can name a pasted device or one already in the channel, but only for a break that the
// paste itself causes. Breaks the channel had before are left out of the answer.
TEST(ClipboardContentPreview, RefusesTheFirstStepThePasteNewlyBreaks)
{
    // The copied devices go in before the step at insert_at, so 0 is the start and the number of
    // steps is the end. For the two copies on stereo audio, the pan keeps the type stereo and the
    // instrument after it is the one refused. Index 7 on a channel of one step is past the end and
    // must still give an answer without a refusal.
    const struct
    {
        const char* name;
        ChannelType type;
        std::vector<mixer::Step> steps;
        std::vector<Copied> copied;
        std::size_t insert_at;
        // Empty when the paste breaks nothing new, even if the channel already holds a refused
        // step.
        std::optional<std::string> refusal;
    } cases[] = {
        {"instrument into mono audio at the start",
         mono,
         {device_step(DeviceKind::gain, 1), device_step(DeviceKind::gain, 2)},
         {{DeviceKind::subtractive}},
         0,
         refused("Subtractive", "mono audio")},
        {"instrument into mono audio in the middle",
         mono,
         {device_step(DeviceKind::gain, 1), device_step(DeviceKind::gain, 2)},
         {{DeviceKind::subtractive}},
         1,
         refused("Subtractive", "mono audio")},
        {"instrument into mono audio at the end",
         mono,
         {device_step(DeviceKind::gain, 1), device_step(DeviceKind::gain, 2)},
         {{DeviceKind::subtractive}},
         2,
         refused("Subtractive", "mono audio")},
        {"filter after the instrument",
         notes,
         {device_step(DeviceKind::subtractive, 1)},
         {{DeviceKind::filter}},
         1,
         std::nullopt},
        {"filter before the instrument",
         notes,
         {device_step(DeviceKind::subtractive, 1)},
         {{DeviceKind::filter}},
         0,
         refused("Filter", "notes")},
        {"bypassed widener into mono audio",
         mono,
         {},
         {{DeviceKind::to_stereo, true}},
         0,
         refused_bypassed("ToStereo", "mono audio")},
        {"bypassed gain into mono audio", mono, {}, {{DeviceKind::gain, true}}, 0, std::nullopt},
        // The pasted widener takes mono audio; the one after it now meets stereo audio.
        {"widener ahead of a widener",
         mono,
         {device_step(DeviceKind::to_stereo, 1)},
         {{DeviceKind::to_stereo}},
         0,
         refused("ToStereo", "stereo audio")},
        {"widener into stereo audio",
         stereo,
         {},
         {{DeviceKind::to_stereo}},
         0,
         refused("ToStereo", "stereo audio")},
        {"pan then gain into mono audio past a send",
         mono,
         {send_step(elsewhere, 1), device_step(DeviceKind::gain, 2)},
         {{DeviceKind::pan}, {DeviceKind::gain}},
         1,
         std::nullopt},
        {"two copies, the second refused",
         stereo,
         {},
         {{DeviceKind::pan}, {DeviceKind::subtractive}},
         0,
         refused("Subtractive", "stereo audio")},
        // The third step was refused before: what lands after it is not blamed, nor what fits before it.
        {"after a step already refused",
         mono,
         {device_step(DeviceKind::gain, 1), device_step(DeviceKind::gain, 2),
          device_step(DeviceKind::subtractive, 3), device_step(DeviceKind::gain, 4)},
         {{DeviceKind::subtractive}},
         3,
         std::nullopt},
        {"fitting before a step already refused",
         mono,
         {device_step(DeviceKind::gain, 1), device_step(DeviceKind::gain, 2),
          device_step(DeviceKind::subtractive, 3)},
         {{DeviceKind::gain}},
         0,
         std::nullopt},
        {"breaking before a step already refused",
         mono,
         {device_step(DeviceKind::gain, 1), device_step(DeviceKind::gain, 2),
          device_step(DeviceKind::subtractive, 3)},
         {{DeviceKind::subtractive}},
         0,
         refused("Subtractive", "mono audio")},
        {"after a bypassed step already found",
         mono,
         {device_step(DeviceKind::to_stereo, 1, true)},
         {{DeviceKind::gain}},
         1,
         std::nullopt},
        {"past the channel's end",
         notes,
         {device_step(DeviceKind::subtractive, 1)},
         {{DeviceKind::filter}},
         7,
         std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const mixer::MixerChannel channel{c.steps, "Lead", c.type};
        const ClipboardContentView preview =
            clipboard_content_preview(clipboard_text(c.copied), channel, c.insert_at);
        // The kinds are expected in copied order and in full, also when the paste is refused: a
        // refusal does not shorten the list.
        ClipboardContentView::Devices expected{{}, c.refusal};
        for (const Copied& copied : c.copied)
            expected.kinds.push_back(copied.kind);
        EXPECT_EQ(preview, ClipboardContentView{expected});
        // The trial paste leaves the channel as it was.
        EXPECT_EQ(channel, (mixer::MixerChannel{c.steps, "Lead", c.type}));
    }
}

TEST(ClipboardContentPreview, AnswersEachClipboardProblem)
{
    const mixer::MixerChannel channel{{device_step(DeviceKind::gain, 1)}, std::nullopt, mono};
    // The format number is the one the reader accepts, so reading gets as far as the device name,
    // which no device has. With another number the answer would be OtherFormat instead.
    const std::string malformed =
        R"({"corvane":{"format":14,"content":{"devices":[{"device":"theremin","bypassed":false}]}}})";
    // The reader is asked for its own message, so the preview must pass that on unchanged. Only
    // the opening words are pinned here, which leaves the detail after them free to change.
    auto reader_says = cd::storage::clipboard::read_devices(malformed);
    ASSERT_FALSE(reader_says.ok());
    const std::string malformed_reason = reader_says.error().message();
    ASSERT_TRUE(malformed_reason.starts_with("the clipboard content could not be read: "))
        << malformed_reason;

    // OtherFormat carries the number found in the text first and the readable one second, here 13
    // and 14. A well-formed list with no devices counts as unreadable, not as an empty Devices
    // answer, and two delays are listed twice.
    const struct
    {
        std::string text;
        ClipboardContentView expected;
    } cases[] = {
        {"Dear diary", {ClipboardContentView::Foreign{}}},
        {R"({"corvane":{"format":13,"content":{"devices":[]}}})",
         {ClipboardContentView::OtherFormat{13, 14}}},
        {malformed, {ClipboardContentView::Unreadable{malformed_reason}}},
        {clipboard_text({}), {ClipboardContentView::Unreadable{"the clipboard content lists no devices"}}},
        {clipboard_text({{DeviceKind::delay}, {DeviceKind::delay}}),
         {ClipboardContentView::Devices{{DeviceKind::delay, DeviceKind::delay}, std::nullopt}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Position 1 is the end of the one-step channel, where a delay fits after the gain, so the
        // last case has no refusal.
        EXPECT_EQ(clipboard_content_preview(c.text, channel, 1), c.expected);
    }
}

// Bypassed type changes do not stop the walk, as the type simply carries on unchanged; a refused
// input does, because nothing is known about what comes out of that step.
TEST(ChannelTypeFindings, FindsEveryBreakUpToTheFirstRefusal)
{
    // In the long chain the bypassed widener and pan are both reported with mono as their input,
    // since neither changes the type. Step 4 is then refused, and step 5, the same device, gives
    // no finding. In the last case a bypassed gain on notes counts as a type change and not as
    // unsupported input, and the instrument after it still receives notes.
    const struct
    {
        const char* name;
        ChannelType type;
        std::vector<mixer::Step> steps;
        std::vector<ChannelTypeError> expected;
    } cases[] = {
        {"a whole chain", mono, {device_step(DeviceKind::pan, 1), device_step(DeviceKind::delay, 2)}, {}},
        {"bypassed changes, then a refusal and what follows it unchecked",
         mono,
         {device_step(DeviceKind::to_stereo, 1, true), send_step(elsewhere, 2),
          device_step(DeviceKind::pan, 3, true), device_step(DeviceKind::subtractive, 4),
          device_step(DeviceKind::subtractive, 5)},
         {{ChannelTypeErrorKind::bypassed_type_change, mono, DeviceKind::to_stereo, step_id(1)},
          {ChannelTypeErrorKind::bypassed_type_change, mono, DeviceKind::pan, step_id(3)},
          {ChannelTypeErrorKind::unsupported_input, mono, DeviceKind::subtractive, step_id(4)}}},
        {"a bypassed device that would refuse",
         notes,
         {device_step(DeviceKind::gain, 1, true), device_step(DeviceKind::subtractive, 2)},
         {{ChannelTypeErrorKind::bypassed_type_change, notes, DeviceKind::gain, step_id(1)}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(channel_type_findings(c.type, c.steps), c.expected);
        // The first finding is the model's own verdict on the channel.
        const mixer::MixerChannel channel{c.steps, std::nullopt, c.type};
        // The empty case is split off because front() on an empty vector is undefined.
        EXPECT_EQ(channel.type_error(),
                  c.expected.empty() ? std::nullopt : std::optional<ChannelTypeError>(c.expected.front()));
    }
}

} // namespace planner_paste_preview_test
