// The per-clip steps of opening a read project: the refusals checked on the stored clip, its conversion, and
// what its core does not name or declare dropped; then the wiring left dangling anywhere in the document.
// Logged repairs come out sorted. Control thread.

#include "base/src/log.h"
#include "base/src/stop.h"
#include "corvane/src/document/clip/core/core_lookups.h"
#include "corvane/src/document/clip/target_kind.h"
#include "corvane/src/document/debug_text.h"
#include "corvane/src/document/document_tidy_steps.h"
#include "corvane/src/document/storage/errors.h"
#include "corvane/src/document/storage/records/clip.h"
#include "corvane/src/document/storage/tidy.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <type_traits>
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

// Lists shorter than this are searched by scanning rather than hashed: a read meets one or more per clip, and
// almost all of them are short.
constexpr std::size_t scan_limit = 16;

// The index of the first item whose key an earlier item already has, or the size when all keys differ.
template <class Item, class Key> std::size_t first_repeat(std::span<const Item> items, Key key)
{
    if (items.size() <= scan_limit)
    {
        for (std::size_t i = 1; i < items.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (key(items[j]) == key(items[i]))
                    return i;
        return items.size();
    }
    std::unordered_set<std::decay_t<decltype(key(items.front()))>> seen;
    seen.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!seen.insert(key(items[i])).second)
            return i;
    return items.size();
}

// Whether `id` is in `ids`; a long list is hashed on the first question.
template <class Id> class Membership
{
public:
    explicit Membership(std::span<const Id> ids) : ids_(ids) {}

    bool contains(const Id& id)
    {
        if (ids_.size() <= scan_limit)
            return std::find(ids_.begin(), ids_.end(), id) != ids_.end();
        if (set_.empty())
            set_.insert(ids_.begin(), ids_.end());
        return set_.contains(id);
    }

private:
    std::span<const Id> ids_;
    std::unordered_set<Id> set_;
};

// The refusals that must come before the clip is converted: a channel listed twice, or a step twice in one
// channel, cannot be kept without losing one, and an instance whose last eight bytes are zero cannot key its
// voices.
base::Result<void, DocumentLoadError> check_stored_clip(const ClipId& id, const records::ClipV14& stored)
{
    const auto& channels = stored.mixer.channels;
    std::size_t repeat = first_repeat(std::span<const records::ChannelV14>(channels),
                                      [](const records::ChannelV14& channel) { return channel.id; });
    if (repeat < channels.size())
        return base::fail(DocumentLoadError{DocumentLoadError::ChannelPlacedTwice{id, channels[repeat].id}});
    for (const records::ChannelV14& channel : channels)
    {
        const std::size_t step = first_repeat(std::span<const records::StepV14>(channel.steps),
                                              [](const records::StepV14& held) { return held.id; });
        if (step < channel.steps.size())
            return base::fail(DocumentLoadError{
                DocumentLoadError::StepPlacedTwice{id, channel.id, channel.steps[step].id}});
    }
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
    std::vector<InstanceId> scratch;
    const std::span<const InstanceId> named_list = clip::core::named_instances_in(clip.core, scratch);
    // The first name the clip lacks comes before any later repeat of it, so the earlier of the two refusals
    // is the one a walk in list order meets first.
    std::size_t repeat = first_repeat(named_list, [](const InstanceId& instance) { return instance; });
    for (std::size_t i = 0; i < repeat; ++i)
        if (!clip.instances.contains(named_list[i]))
            return base::fail(
                DocumentLoadError{DocumentLoadError::InstancePlacement{id, named_list[i], false}});
    if (repeat < named_list.size())
        return base::fail(
            DocumentLoadError{DocumentLoadError::InstancePlacement{id, named_list[repeat], true}});

    // Every name is distinct and held, so equal counts mean that nothing is dropped.
    if (clip.instances.size() != named_list.size())
    {
        Membership<InstanceId> named(named_list);
        std::set<InstanceId> dropped;
        erase_if(clip.instances,
                 [&](const auto& entry)
                 {
                     if (named.contains(entry.first))
                         return false;
                     dropped.insert(entry.first);
                     return true;
                 });
        erase_if(clip.connections.outputs,
                 [&](const auto& route)
                 {
                     const auto* output =
                         std::get_if<clip::mixer::ChannelSource::InstanceOutput>(&route.first.value);
                     return output != nullptr && dropped.contains(output->instance);
                 });
        for (const InstanceId& instance : dropped)
            base::log::warn(tidy_log_target, "Dropped an instance its clip's core doesn't name",
                            {{"clip", id.to_string()}, {"instance", instance.to_string()}});
    }

    bool holds_core_modulation = std::any_of(
        clip.connections.modulations.begin(), clip.connections.modulations.end(),
        [](const auto& entry) { return std::holds_alternative<InputPath::CoreInput>(entry.first.value); });
    if (clip.core_input_values.empty() && !holds_core_modulation)
        return {};
    const auto declared = [&](const CoreInputId& input)
    { return clip::core::core_input_kind(clip.core, input).has_value(); };
    // Text ids order as byte strings, a prefix first.
    std::set<std::string> undeclared;
    erase_if(clip.core_input_values,
             [&](const auto& entry)
             {
                 if (declared(entry.first))
                     return false;
                 undeclared.insert(entry.first.to_string());
                 return true;
             });
    erase_if(clip.connections.modulations,
             [&](const auto& entry)
             {
                 const auto* core = std::get_if<InputPath::CoreInput>(&entry.first.value);
                 if (core == nullptr || declared(core->input))
                     return false;
                 undeclared.insert(core->input.to_string());
                 return true;
             });
    for (const std::string& input : undeclared)
        base::log::warn(tidy_log_target, "Dropped what a clip held for a core input its core doesn't declare",
                        {{"clip", id.to_string()}, {"input", input}});
    return {};
}

// Notes the modulations whose target the clip does not hold while the clip is at hand. An input of an
// instance the clip holds waits for the clip it plays: when that clip is missing, the whole document's
// validation reports it, and the wiring stays.
void find_dangling(const ClipId& id, const clip::ClipMap& clips, const clip::Clip& clip,
                   ClipFindings& findings)
{
    for (const auto& [target, modulation] : clip.connections.modulations)
    {
        if (const auto* input = std::get_if<InputPath::InstanceInput>(&target.value))
        {
            auto instance = clip.instances.find(input->instance);
            if (instance != clip.instances.end())
            {
                findings.instance_inputs.push_back(
                    {id, input->instance, instance->second.clip, input->input});
                continue;
            }
        }
        // Only an instance input's target looks at the other clips.
        else if (clip::target_kind(clips, clip, target))
            continue;
        findings.dangling.emplace_back(id, target);
    }
}

// The pair as four big-endian words: compared as numbers they order as the ids' bytes do.
std::array<std::uint64_t, 4> clip_input_words(const ClipId& clip, const ClipInputId& input)
{
    std::array<std::uint64_t, 4> words{};
    for (std::size_t i = 0; i < 8; ++i)
    {
        words[0] = words[0] << 8 | clip.uuid.bytes()[i];
        words[1] = words[1] << 8 | clip.uuid.bytes()[i + 8];
        words[2] = words[2] << 8 | input.uuid.bytes()[i];
        words[3] = words[3] << 8 | input.uuid.bytes()[i + 8];
    }
    return words;
}

// Appends the clip's inputs in id order; clips come in ascending id order, so the list stays sorted.
void note_clip_inputs(const ClipId& id, const clip::Clip& clip,
                      std::vector<std::array<std::uint64_t, 4>>& inputs)
{
    const std::size_t first = inputs.size();
    for (const ClipInputId& input : clip.inputs.order)
        inputs.push_back(clip_input_words(id, input));
    std::sort(inputs.begin() + static_cast<std::ptrdiff_t>(first), inputs.end());
}

// Converts the stored clip where a clip is constructed from it, so that the map's node is built in place.
struct ReadClip
{
    records::ClipV14& stored;

    operator clip::Clip() const { return clip::Clip::from_stored(std::move(stored)); }
};

} // namespace

void drop_dangling_modulations(clip::ClipMap& clips, ClipFindings& findings)
{
    std::vector<std::pair<ClipId, InputPath>>& dangling = findings.dangling;
    const std::vector<std::array<std::uint64_t, 4>>& inputs = findings.clip_inputs;
    for (const ClipFindings::InstanceInputTarget& entry : findings.instance_inputs)
    {
        // A played clip that declares the input is the common case; only a miss asks whether the played clip
        // is there at all.
        if (std::binary_search(inputs.begin(), inputs.end(), clip_input_words(entry.played, entry.input)) ||
            !clips.contains(entry.played))
            continue;
        dangling.emplace_back(entry.clip, InputPath{InputPath::InstanceInput{entry.instance, entry.input}});
    }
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

base::Result<void, DocumentLoadError>
tidy_clips(clip::ClipMap& clips, std::map<ClipId, records::ClipV14>&& stored, ClipFindings& findings)
{
    clips.reserve(stored.size());
    // Each stored clip is released as soon as it is converted, while it is still in cache, rather than in one
    // walk over the whole read document at the end.
    while (!stored.empty())
    {
        auto node = stored.extract(stored.begin());
        const ClipId& id = node.key();
        records::ClipV14& stored_clip = node.mapped();
        if (auto checked = check_stored_clip(id, stored_clip); !checked)
            return base::fail(std::move(checked).error());
        // Converted straight into the map's node rather than moved there: a clip is large. Only an instance
        // input's target looks at the other clips, and this clip's own are put off to the end.
        auto [at, inserted] = clips.try_emplace(id, ReadClip{stored_clip});
        base::check(inserted, "the stored clips are keyed by id");
        clip::Clip& clip = at->second;
        if (auto tidied = drop_unnamed(id, clip); !tidied)
            return base::fail(std::move(tidied).error());
        find_dangling(id, clips, clip, findings);
        note_clip_inputs(id, clip, findings.clip_inputs);
        if (holds_number_to_repair(clip))
            findings.non_finite.push_back(id);
    }
    return {};
}

} // namespace corvane::document
