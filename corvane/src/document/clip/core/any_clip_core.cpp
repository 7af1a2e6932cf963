// The core queries, dispatched over the seven kinds, and the core's out-of-line copies and comparison (the
// variant's members are costly to compile in every user).

#include "corvane/src/document/clip/core/any_clip_core.h"

#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/document/clip/core/core_lookups.h"

#include "base/src/stop.h"

#include <algorithm>

namespace corvane::document::clip::core
{

// Answers questions about a clip's core by testing which kind the variant holds. Stack, choice and
// loop cores are asked for their own inputs, while the one input of notes and timeline cores,
// "bpm", is written out both in core_input_ids and in core_input_spec, so the two must change
// together. A kind that a query does not handle falls through to an empty result: audio and
// sequence cores, for example, declare no core inputs.
AnyClipCore::AnyClipCore(Value value) : value_(std::move(value)) {}
AnyClipCore::AnyClipCore(audio::AudioCore core) : value_(std::move(core)) {}
AnyClipCore::AnyClipCore(stack::StackCore core) : value_(std::move(core)) {}
AnyClipCore::AnyClipCore(sequence::SequenceCore core) : value_(std::move(core)) {}
AnyClipCore::AnyClipCore(choice::ChoiceCore core) : value_(std::move(core)) {}
AnyClipCore::AnyClipCore(loop::LoopCore core) : value_(std::move(core)) {}
AnyClipCore::AnyClipCore(notes::NotesCore core) : value_(std::move(core)) {}
AnyClipCore::AnyClipCore(timeline::Timeline core) : value_(std::move(core)) {}
AnyClipCore::AnyClipCore(const AnyClipCore& other) = default;
AnyClipCore::AnyClipCore(AnyClipCore&& other) noexcept = default;
AnyClipCore& AnyClipCore::operator=(const AnyClipCore& other) = default;
AnyClipCore& AnyClipCore::operator=(AnyClipCore&& other) noexcept = default;
AnyClipCore::~AnyClipCore() = default;

bool operator==(const AnyClipCore& a, const AnyClipCore& b)
{
    // Cores of different kinds are unequal whatever they hold; cores of the same kind are compared
    // by content.
    return a.value_ == b.value_;
}

std::vector<InstanceId> AnyClipCore::named_instances() const
{
    std::vector<InstanceId> scratch;
    const std::span<const InstanceId> named = named_instances_in(*this, scratch);
    // The span may view the local scratch, so the ids are copied out before scratch is destroyed.
    return {named.begin(), named.end()};
}

std::vector<CoreInputId> AnyClipCore::core_input_ids() const
{
    if (const auto* stack = std::get_if<stack::StackCore>(&value_))
        return stack->core_input_ids();
    if (const auto* choice = std::get_if<choice::ChoiceCore>(&value_))
        return choice->core_input_ids();
    if (const auto* loop = std::get_if<loop::LoopCore>(&value_))
        return loop->core_input_ids();
    if (std::holds_alternative<notes::NotesCore>(value_) ||
        std::holds_alternative<timeline::Timeline>(value_))
        return {CoreInputId::checked("bpm")};
    return {};
}

std::optional<io::CoreInputSpec> AnyClipCore::core_input_spec(const CoreInputId& id) const
{
    if (const auto* stack = std::get_if<stack::StackCore>(&value_))
        return stack->core_input_spec(id);
    // The answer follows the choice's mode. With three options picked by selection, "selection"
    // gives an integer from 0 to 2 and a "weight:" id gives nothing.
    if (const auto* choice = std::get_if<choice::ChoiceCore>(&value_))
        return choice->core_input_spec(id);
    if (const auto* loop = std::get_if<loop::LoopCore>(&value_))
        return loop->core_input_spec(id);
    // Both kinds share the notes core's tempo specification. An id other than "bpm" drops out of
    // the inner test to the empty result below.
    if (std::holds_alternative<notes::NotesCore>(value_) ||
        std::holds_alternative<timeline::Timeline>(value_))
        if (id.view() == "bpm")
            return notes::tempo_input_spec();
    return std::nullopt;
}

std::optional<OutputType> AnyClipCore::output_type(const OutputId& id,
                                                   const asset::AssetRegistry& assets) const
{
    // Tested before the kind, so any other id returns without touching the registry.
    if (id.view() != "output")
        return std::nullopt;
    if (const auto* audio = std::get_if<audio::AudioCore>(&value_))
    {
        const asset::AssetEntry* entry = assets.get(audio->asset_id);
        base::check(entry != nullptr, "the asset is in the registry");
        // std::get throws if the registry entry is not an audio asset, so the core's asset id must
        // name one.
        const auto& meta = std::get<asset::AudioAssetMeta>(entry->kind);
        return OutputType{"Output", data_type::ChannelType::audio(meta.channel_layout)};
    }
    // A timeline gets no type here, although it shares the tempo input with notes.
    if (std::holds_alternative<notes::NotesCore>(value_))
        return OutputType{"Notes", data_type::ChannelType::notes()};
    return std::nullopt;
}

std::optional<CoreInputId> AnyClipCore::member_input_id(InstanceId member) const
{
    if (const auto* stack = std::get_if<stack::StackCore>(&value_))
    {
        // An instance that is not a layer skips this return and reaches the empty result at the
        // end.
        if (std::find(stack->layers.begin(), stack->layers.end(), member) != stack->layers.end())
            return stack::StackCore::layer_input_id(member);
    }
    else if (const auto* choice = std::get_if<choice::ChoiceCore>(&value_);
             choice && choice->mode.is_random())
    {
        // Reached only in random mode, where each option has its own weight input; by selection,
        // one "selection" input serves all the options.
        if (std::find(choice->options.begin(), choice->options.end(), member) != choice->options.end())
            return choice::ChoiceCore::weight_input_id(member);
    }
    return std::nullopt;
}

} // namespace corvane::document::clip::core
