// The per-clip steps of opening a read project: the refusals checked on the stored clip, its conversion, and
// what its core does not name or declare dropped; then the wiring left dangling anywhere in the document.
// Logged repairs come out sorted. Control thread.

#include "base/src/log.h"
#include "base/src/stop.h"
#include "corvane/src/document/clip/validation_walks.h"
#include "corvane/src/document/debug_text.h"
#include "corvane/src/document/document_tidy_steps.h"
#include "corvane/src/document/storage/errors.h"
#include "corvane/src/document/storage/records/clip.h"
#include "corvane/src/document/storage/tidy.h"

#include <algorithm>
#include <set>
#include <unordered_set>
#include <utility>
#include <variant>

namespace corvane::document
{

namespace
{

namespace records = storage::records;
using storage::DocumentLoadError;
using storage::tidy_log_target;

// The refusals that must come before the clip is converted: a channel listed twice cannot be kept without
// losing one, and an instance whose last eight bytes are zero cannot key its voices.
base::Result<void, DocumentLoadError> check_stored_clip(const ClipId& id, const records::ClipV14& stored)
{
    std::unordered_set<ChannelId> channels;
    for (const records::ChannelV14& channel : stored.mixer.channels)
        if (!channels.insert(channel.id).second)
            return base::fail(DocumentLoadError{DocumentLoadError::ChannelPlacedTwice{id, channel.id}});
    for (const auto& [instance, record] : stored.instances)
    {
        const auto& bytes = instance.uuid.bytes();
        if (std::all_of(bytes.begin() + 8, bytes.end(), [](std::uint8_t byte) { return byte == 0; }))
            return base::fail(DocumentLoadError{DocumentLoadError::ZeroInstanceKey{id, instance}});
    }
    return {};
}

// Refuses a core that names an instance its clip lacks or names one twice; then drops the instances it does
// not name, with the routes from their outputs, and what the clip holds for inputs the core does not declare.
base::Result<void, DocumentLoadError> drop_unnamed(const ClipId& id, clip::Clip& clip)
{
    std::unordered_set<InstanceId> named;
    for (const InstanceId& instance : clip.core.named_instances())
    {
        if (!clip.instances.contains(instance))
            return base::fail(DocumentLoadError{DocumentLoadError::InstancePlacement{id, instance, false}});
        if (!named.insert(instance).second)
            return base::fail(DocumentLoadError{DocumentLoadError::InstancePlacement{id, instance, true}});
    }

    std::set<InstanceId> dropped;
    std::erase_if(clip.instances,
                  [&](const auto& entry)
                  {
                      if (named.contains(entry.first))
                          return false;
                      dropped.insert(entry.first);
                      return true;
                  });
    std::erase_if(clip.connections.outputs,
                  [&](const auto& route)
                  {
                      const auto* output =
                          std::get_if<clip::mixer::ChannelSource::InstanceOutput>(&route.first.value);
                      return output != nullptr && dropped.contains(output->instance);
                  });
    for (const InstanceId& instance : dropped)
        base::log::warn(tidy_log_target, "Dropped an instance its clip's core doesn't name",
                        {{"clip", id.to_string()}, {"instance", instance.to_string()}});

    std::vector<CoreInputId> declared_list = clip.core.core_input_ids();
    std::unordered_set<CoreInputId> declared(declared_list.begin(), declared_list.end());
    // Text ids order as byte strings, a prefix first.
    std::set<std::string> undeclared;
    std::erase_if(clip.core_input_values,
                  [&](const auto& entry)
                  {
                      if (declared.contains(entry.first))
                          return false;
                      undeclared.insert(entry.first.to_string());
                      return true;
                  });
    std::erase_if(clip.connections.modulations,
                  [&](const auto& entry)
                  {
                      const auto* core = std::get_if<InputPath::CoreInput>(&entry.first.value);
                      if (core == nullptr || declared.contains(core->input))
                          return false;
                      undeclared.insert(core->input.to_string());
                      return true;
                  });
    for (const std::string& input : undeclared)
        base::log::warn(tidy_log_target, "Dropped what a clip held for a core input its core doesn't declare",
                        {{"clip", id.to_string()}, {"input", input}});
    return {};
}

// A target the clip holds, or an input of an instance it holds whose played clip is missing: the whole
// document's validation reports that clip, and the wiring waits for it.
bool keeps_target(const clip::ClipMap& clips, const clip::Clip& clip, const InputPath& target)
{
    if (const auto* input = std::get_if<InputPath::InstanceInput>(&target.value))
    {
        auto instance = clip.instances.find(input->instance);
        if (instance != clip.instances.end() && !clips.contains(instance->second.clip))
            return true;
    }
    return clip::describe_input_target(clips, clip, target).has_value();
}

} // namespace

void drop_dangling_modulations(clip::ClipMap& clips)
{
    std::vector<std::pair<ClipId, InputPath>> dangling;
    for (const auto& [id, clip] : clips)
        for (const auto& [target, modulation] : clip.connections.modulations)
            if (!keeps_target(clips, clip, target))
                dangling.emplace_back(id, target);
    std::sort(dangling.begin(), dangling.end());
    for (const auto& [id, target] : dangling)
    {
        auto clip = clips.find(id);
        base::check(clip != clips.end(), "the clip was just read");
        clip->second.connections.modulations.erase(target);
    }
    for (const auto& [id, target] : dangling)
        base::log::warn(tidy_log_target, "Dropped what a clip wired to a target it no longer holds",
                        {{"clip", id.to_string()}, {"target", debug_text(target)}});
}

base::Result<void, DocumentLoadError> tidy_clips(clip::ClipMap& clips,
                                                 std::map<ClipId, records::ClipV14>&& stored)
{
    clips.reserve(stored.size());
    for (auto& [id, stored_clip] : stored)
    {
        if (auto checked = check_stored_clip(id, stored_clip); !checked)
            return base::fail(std::move(checked).error());
        clip::Clip clip = clip::Clip::from_stored(std::move(stored_clip));
        if (auto tidied = drop_unnamed(id, clip); !tidied)
            return base::fail(std::move(tidied).error());
        clips.insert_or_assign(id, std::move(clip));
    }
    return {};
}

} // namespace corvane::document
