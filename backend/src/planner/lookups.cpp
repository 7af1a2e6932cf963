// Clip and channel look-ups and the request's paths in the document's form.

#include "backend/src/planner/lookups.h"

#include <algorithm>

namespace backend::planner
{

// On success the pointer is never null. It points at the clip inside the document, so it is good
// only as long as the document keeps that clip.
base::Result<const cd::clip::Clip*, MutationError> find_clip(const cd::Document& document,
                                                             const cd::ClipId& clip)
{
    const cd::clip::Clip* found = document.clip(clip);
    if (found == nullptr)
        return base::fail(MutationError{MutationError::UnknownClip{clip}});
    return found;
}

// The clip is resolved first, so an unknown clip is reported even if the channel is unknown too.
base::Result<const cd::clip::mixer::MixerChannel*, MutationError>
find_channel(const cd::Document& document, const cd::ClipId& clip, const cd::ChannelId& channel)
{
    auto found = find_clip(document, clip);
    if (!found)
        return base::fail(std::move(found).error());
    const cd::clip::mixer::MixerChannel* record = (*found)->mixer.channel(channel);
    if (record == nullptr)
        return base::fail(MutationError{MutationError::UnknownChannel{channel}});
    return record;
}

std::vector<cd::ClipId> clip_ids_ascending(const cd::Document& document)
{
    std::vector<cd::ClipId> ids;
    ids.reserve(document.clips.size());
    for (const auto& [id, clip] : document.clips)
        ids.push_back(id);
    // Sorting makes the result depend on the ids alone, not on the order in which the clip
    // container is walked.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Empty when the request's path has no form in the model; the caller decides what that means.
std::optional<cd::InputPath> planner_resolve_input_path(const protocol::request::InputPath& path) noexcept
{
    return protocol::request::to_model(path);
}

std::optional<cd::clip::mixer::ChannelSource>
planner_resolve_channel_source(const protocol::request::ChannelSource& source) noexcept
{
    return protocol::request::to_model(source);
}

// Turns the empty result into a refusal, so the plans can hand it on like any other error.
// UnaddressableId carries no detail about which path failed.
base::Result<cd::InputPath, MutationError> resolved_input_path(const protocol::request::InputPath& path)
{
    std::optional<cd::InputPath> resolved = planner_resolve_input_path(path);
    if (!resolved)
        return base::fail(MutationError{MutationError::UnaddressableId{}});
    return *resolved;
}

// The same treatment for channel sources, with the same error as for input paths.
base::Result<cd::clip::mixer::ChannelSource, MutationError>
resolved_channel_source(const protocol::request::ChannelSource& source)
{
    std::optional<cd::clip::mixer::ChannelSource> resolved = planner_resolve_channel_source(source);
    if (!resolved)
        return base::fail(MutationError{MutationError::UnaddressableId{}});
    return *resolved;
}

} // namespace backend::planner
