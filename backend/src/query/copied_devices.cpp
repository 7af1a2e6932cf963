// Copying devices from a mixer channel as clipboard text.

#include "backend/src/query/copied_devices.h"

#include "corvane/src/document/clip/mixer/channel.h"
#include "corvane/src/document/storage/clipboard/clipboard.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace backend::query
{

namespace
{

using protocol::answer::QueryError;

// The caller's list serves only as a set here: its order and repeats have no effect on the result.
bool lists_step(std::span<const corvane::document::StepId> steps, const corvane::document::StepId& id)
{
    return std::find(steps.begin(), steps.end(), id) != steps.end();
}

} // namespace

// Checks the whole request first, then gathers the devices and writes them in one go, so a refusal
// never comes with partial text.
base::Result<std::string, QueryError> copy_devices_text(const corvane::document::Document& document,
                                                        const corvane::document::ClipId& clip_id,
                                                        const corvane::document::ChannelId& channel_id,
                                                        std::span<const corvane::document::StepId> steps)
{
    if (steps.empty())
        return base::fail(QueryError{QueryError::NothingToCopy{}});
    const corvane::document::clip::Clip* clip = document.clip(clip_id);
    if (clip == nullptr)
        return base::fail(QueryError{QueryError::UnknownClip{clip_id}});
    const corvane::document::clip::mixer::MixerChannel* channel = clip->mixer.channel(channel_id);
    if (channel == nullptr)
        return base::fail(QueryError{QueryError::UnknownChannel{clip_id, channel_id}});
    // Checked for the whole list before anything is copied. The walk below starts from the
    // channel's steps and would silently leave out an id the channel lacks. The first unknown id
    // in list order is the one reported.
    for (const corvane::document::StepId& listed : steps)
        if (std::none_of(channel->steps.begin(), channel->steps.end(),
                         [&](const corvane::document::clip::mixer::Step& step) { return step.id == listed; }))
            return base::fail(QueryError{QueryError::UnknownStep{clip_id, channel_id, listed}});

    // Walking the channel rather than the list gives channel order and takes each step once.
    std::vector<corvane::document::clip::mixer::CopiedDevice> copied;
    for (const corvane::document::clip::mixer::Step& step : channel->steps)
    {
        // For a channel holding A, B, C and a list of C, A, C, this passes over B and copies A,
        // then C. Since unlisted steps are dropped before the conversion, a send lying between two
        // listed devices causes no refusal.
        if (!lists_step(steps, step.id))
            continue;
        // An empty result means the step is not a device. That refuses the whole copy, and the
        // devices gathered so far are discarded.
        std::optional<corvane::document::clip::mixer::CopiedDevice> device = step.to_copied_device();
        if (!device)
            return base::fail(QueryError{QueryError::NotADevice{clip_id, channel_id, step.id}});
        copied.push_back(std::move(*device));
    }
    return corvane::document::storage::clipboard::write_devices(copied);
}

} // namespace backend::query
