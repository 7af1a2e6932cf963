// The signal walk and the paste preview's trial paste.

#include "backend/src/planner/paste_preview.h"

#include "backend/src/workspace/project/mutation_error.h"
#include "base/src/overloaded.h"
#include "corvane/src/document/storage/clipboard/clipboard.h"
#include "corvane/src/document/storage/current_format.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <utility>
#include <variant>

namespace backend::planner
{

namespace
{

namespace cd = corvane::document;
namespace mixer = cd::clip::mixer;
using protocol::answer::ClipboardContentView;

// Works out what pasting clipboard text into a mixer channel would do, without touching the
// channel. The text is read into copied devices, which become steps with fresh ids and are
// inserted into a copy of the channel's chain. The signal walk then runs over both the original
// chain and the copy, and a finding on a step that had none before becomes the refusal. Text that
// cannot be read skips the trial and is turned into the view of its problem instead.
ClipboardContentView clipboard_problem(const cd::storage::clipboard::ClipboardError& error)
{
    using Error = cd::storage::clipboard::ClipboardError;
    // The overload set has no catch-all, so a new error alternative fails to compile until it gets
    // a view here.
    return std::visit(
        base::Overloaded{
            [](const Error::Foreign&) { return ClipboardContentView{ClipboardContentView::Foreign{}}; },
            [](const Error::OtherFormat& e)
            {
                return ClipboardContentView{
                    ClipboardContentView::OtherFormat{e.format, cd::storage::current_format_version}};
            },
            [&](const Error::Malformed&)
            { return ClipboardContentView{ClipboardContentView::Unreadable{error.message()}}; },
            [&](const Error::NoDevices&)
            { return ClipboardContentView{ClipboardContentView::Unreadable{error.message()}}; },
        },
        error.value);
}

} // namespace

std::vector<mixer::ChannelTypeError> channel_type_findings(cd::data_type::ChannelType input,
                                                           std::span<const mixer::Step> steps)
{
    std::vector<mixer::ChannelTypeError> findings;
    cd::data_type::ChannelType signal = input;
    for (const mixer::Step& step : steps)
    {
        const mixer::device::Device* device = step.kind.as_device();
        if (device == nullptr)
            continue;
        // Empty when the device does not take `signal`, otherwise the type it puts out.
        const std::optional<cd::data_type::ChannelType> out =
            mixer::device_output_type(device->kind(), signal);
        if (step.bypassed)
        {
            // An empty optional compares unequal to any signal, so this one test catches both a
            // bypassed device that would refuse the signal and one that would change it.
            if (out != signal)
                findings.push_back(
                    {mixer::ChannelTypeErrorKind::bypassed_type_change, signal, device->kind(), step.id});
            continue;
        }
        if (!out)
        {
            findings.push_back(
                {mixer::ChannelTypeErrorKind::unsupported_input, signal, device->kind(), step.id});
            // With no output type there is nothing to feed the next step, so an unsupported input
            // is always the last finding of a walk.
            break;
        }
        signal = *out;
    }
    return findings;
}

std::vector<mixer::Step> clone_channel_steps(std::span<const mixer::Step> steps)
{
    // Step ids are copied too, which lets check_paste_chain match findings of the trial against
    // those of the channel.
    return {steps.begin(), steps.end()};
}

std::optional<mixer::ChannelTypeError> check_paste_chain(const mixer::MixerChannel& channel,
                                                         std::size_t position,
                                                         std::span<const mixer::Step> pasted)
{
    std::vector<cd::StepId> broken_before;
    for (const mixer::ChannelTypeError& finding : channel_type_findings(channel.input_type, channel.steps))
        broken_before.push_back(finding.step);

    std::vector<mixer::Step> trial = clone_channel_steps(channel.steps);
    // With 3 steps, position 7 becomes 3 and appends; without the clamp the insert iterator would
    // lie past the end.
    const std::size_t at = std::min(position, trial.size());
    trial.insert(trial.begin() + static_cast<std::ptrdiff_t>(at), pasted.begin(), pasted.end());

    // The finding may name an existing step behind the paste, when the pasted devices change the
    // type that reaches it.
    for (mixer::ChannelTypeError& finding : channel_type_findings(channel.input_type, trial))
        if (std::find(broken_before.begin(), broken_before.end(), finding.step) == broken_before.end())
            return std::move(finding);
    return std::nullopt;
}

ClipboardContentView clipboard_content_preview(std::string_view text, const mixer::MixerChannel& channel,
                                               std::size_t insert_at)
{
    auto copied = cd::storage::clipboard::read_devices(text);
    if (!copied)
        return clipboard_problem(copied.error());

    ClipboardContentView::Devices devices;
    std::vector<mixer::Step> pasted;
    pasted.reserve(copied->size());
    for (mixer::CopiedDevice& device : *copied)
    {
        // The kind has to be read before the device is moved into its step below.
        devices.kinds.push_back(device.device.kind());
        pasted.push_back(mixer::Step{std::move(device.name), std::move(device.label),
                                     mixer::StepKind::device(std::move(device.device)), cd::StepId::new_v4(),
                                     device.bypassed});
    }
    if (auto broken = check_paste_chain(channel, insert_at, pasted))
        devices.refusal = workspace::project::paste_breaks_chain_text(*broken);
    return ClipboardContentView{std::move(devices)};
}

} // namespace backend::planner
