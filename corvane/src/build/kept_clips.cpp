// The inputs of a clip's compile, copied and compared.

#include "corvane/src/build/kept_clips.h"

#include "corvane/src/build/core/core_heads.h"
#include "corvane/src/document/document.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <variant>

namespace corvane::build
{

namespace
{

using document::ClipId;
using document::clip::Clip;

// The clips `clip` plays, each once, by id.
std::vector<ClipId> played_clips(const Clip& clip)
{
    std::vector<ClipId> children;
    children.reserve(clip.instances.size());
    for (const auto& [id, instance] : clip.instances)
        children.push_back(instance.clip);
    // Sorting puts repeats side by side, which std::unique needs, and makes the list independent
    // of the order of the instances. Instances playing B, A and B give A, B. compile_inputs and
    // same_compile_inputs pair children by position, so both must build their lists here.
    std::sort(children.begin(), children.end());
    children.erase(std::unique(children.begin(), children.end()), children.end());
    return children;
}

std::optional<document::clip::core::OutputType> typed_output(const Clip& clip,
                                                             const document::ChannelId& channel)
{
    // The channel's id doubles as the output's id, carried over through its text form. An output
    // without a type gives none, which same_child compares like any other answer.
    return clip.output_type(document::OutputId::checked(channel.to_string()));
}

// Returns a copy, so the kept entry stays as it was when the registry changes later. A core that
// is not audio and an asset id the registry lacks both give none.
std::optional<document::asset::AssetEntry> audio_asset(const Clip& clip, const document::Document& document)
{
    const auto* core = std::get_if<document::clip::core::audio::AudioCore>(&clip.core.value());
    if (core == nullptr)
        return std::nullopt;
    const document::asset::AssetEntry* entry = document.assets.get(core->asset_id);
    if (entry == nullptr)
        return std::nullopt;
    return *entry;
}

// Gives the answer of comparing `kept` with audio_asset(clip, document), but without copying the
// entry. The two functions must treat a missing core or entry alike, so change them together.
bool same_asset(const std::optional<document::asset::AssetEntry>& kept, const Clip& clip,
                const document::Document& document)
{
    const auto* core = std::get_if<document::clip::core::audio::AudioCore>(&clip.core.value());
    if (core == nullptr)
        return !kept.has_value();
    const document::asset::AssetEntry* entry = document.assets.get(core->asset_id);
    // A missing entry matches a kept none: an asset that was absent then and is absent now counts
    // as unchanged.
    return entry == nullptr ? !kept.has_value() : kept.has_value() && *kept == *entry;
}

bool same_bits(float a, float b)
{
    // By `==`, 0.0f equals -0.0f, but their bits are 0x00000000 and 0x80000000, so they differ
    // here. A NaN matches itself here if its bits are the same, while `==` would refuse it.
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool same_bits(const document::ScalarValue& a, const document::ScalarValue& b)
{
    const float* x = a.as_decimal();
    const float* y = b.as_decimal();
    // Bits are compared when both values are decimal. Otherwise `==` decides, which also covers a
    // decimal set against a value of another kind.
    return x == nullptr || y == nullptr ? a == b : same_bits(*x, *y);
}

bool same_bits(const std::optional<document::ScalarValue>& a, const std::optional<document::ScalarValue>& b)
{
    // With at least one side empty, `==` is true just when both are.
    return a && b ? same_bits(*a, *b) : a == b;
}

// Whether every value of `kept` has the bits of the value `now` holds under its key; the maps are equal by
// `==`, so each key is in both.
template <class Map> bool same_value_bits(const Map& kept, const Map& now)
{
    for (const auto& [key, value] : kept)
        if (const auto found = now.find(key); found == now.end() || !same_bits(value, found->second))
            return false;
    return true;
}

// Whether two devices equal by `==` hold the same bits in every parameter: `==` takes 0 for -0, which the
// compiled constants tell apart.
bool same_device_bits(const document::clip::mixer::device::Device& a,
                      const document::clip::mixer::device::Device& b)
{
    using document::clip::mixer::device::Device;
    return std::visit(
        [&](const auto& kept)
        {
            using Record = std::decay_t<decltype(kept)>;
            // std::get throws if `b` holds another kind of device. The callers' earlier `==`
            // ensures that both hold the same one, so the key list of `a` serves both.
            const Record& now = std::get<Record>(b.value());
            for (std::string_view key : Device::param_keys(a.kind()))
                if (!same_bits(param_value(kept, key), param_value(now, key)))
                    return false;
            return true;
        },
        a.value());
}

bool same_input_bits(const document::clip::inputs::ClipInputs& kept,
                     const document::clip::inputs::ClipInputs& now)
{
    using Decimal = document::clip::inputs::InputSettings::Decimal;
    // Settings of other kinds are passed over here; the `==` on the whole inputs, made before this
    // call, has compared them.
    for (const auto& [id, input] : kept.records)
        if (const auto* a = std::get_if<Decimal>(&input.settings.value))
        {
            const auto found = now.records.find(id);
            const auto* b =
                found == now.records.end() ? nullptr : std::get_if<Decimal>(&found->second.settings.value);
            // Unlike the look-ups in same_number_bits, this one tolerates a missing input or one
            // of another kind and reports a difference.
            if (b == nullptr || !same_bits(a->default_value, b->default_value) ||
                !same_bits(a->min, b->min) || !same_bits(a->max, b->max))
                return false;
        }
    return true;
}

// The same for every number of two clips that are equal by `==`, so that their maps hold the same keys and
// their lists pair up: the values held for the core's inputs and for the instances' inputs and context, the
// devices' parameters, the modulation depths, the modulators' settings, the notes and the clip's inputs.
bool same_number_bits(const Clip& kept, const Clip& now)
{
    // Everything from here on may look up keys, index lists and call std::get without testing the
    // result, because the clips are already equal by `==`. Calling this on unequal clips could
    // dereference an end iterator.
    if (!same_value_bits(kept.core_input_values, now.core_input_values))
        return false;
    for (const auto& [id, instance] : kept.instances)
    {
        const document::clip::ClipInstance& other = now.instances.find(id)->second;
        if (!same_value_bits(instance.input_values, other.input_values) ||
            !same_value_bits(instance.context_values, other.context_values))
            return false;
    }
    for (const document::ChannelId& id : kept.mixer.channels)
    {
        const auto& kept_steps = kept.mixer.channel(id)->steps;
        const auto& now_steps = now.mixer.channel(id)->steps;
        // One index serves both lists, since equal mixers have the same steps in the same order. A
        // step that is no device is skipped, its equality being settled already.
        for (std::size_t i = 0; i < kept_steps.size(); ++i)
            if (const auto* device = kept_steps[i].kind.as_device();
                device != nullptr && !same_device_bits(*device, *now_steps[i].kind.as_device()))
                return false;
    }
    using Number = document::clip::modulation::ModulationMapping::Number;
    for (const auto& [target, modulation] : kept.connections.modulations)
    {
        const auto& sources = now.connections.modulations.find(target)->second.sources;
        // Mappings without a depth number need no second look. The std::get on the other side
        // relies on both sources holding the same kind of mapping.
        for (std::size_t i = 0; i < modulation.sources.size(); ++i)
            if (const auto* a = std::get_if<Number>(&modulation.sources[i].mapping.value);
                a != nullptr && !same_bits(a->depth, std::get<Number>(sources[i].mapping.value).depth))
                return false;
    }
    using Lfo = document::clip::modulation::LfoModulator;
    for (const auto& [id, modulator] : kept.modulators.modulators)
        if (const auto* a = std::get_if<Lfo>(&modulator.content);
            a != nullptr &&
            !same_bits(a->frequency,
                       std::get<Lfo>(now.modulators.modulators.find(id)->second.content).frequency))
            return false;
    using document::clip::core::notes::NotesCore;
    if (const auto* a = std::get_if<NotesCore>(&kept.core.value()))
    {
        const auto& notes = std::get<NotesCore>(now.core.value()).notes();
        for (const auto& [id, note] : a->notes())
            if (const auto found = notes.find(id); found == notes.end() ||
                                                   !same_bits(note.pitch, found->second.pitch) ||
                                                   !same_bits(note.velocity, found->second.velocity))
                return false;
    }
    return same_input_bits(kept.inputs, now.inputs);
}

// A child the driver compiled before its holder; anything else is no match.
struct ChildNow
{
    const Clip* clip = nullptr;
    const HeadEntry* head = nullptr;
    const FunctionId* function = nullptr;
};

// Gathers pointers into the document and the two tables, copying nothing. They must be used before
// any of these changes, and a failed look-up leaves its pointer null.
ChildNow child_now(const ClipId& id, const document::Document& document, const HeadTable& heads,
                   const std::unordered_map<ClipId, FunctionId>& functions)
{
    const auto head = heads.find(id);
    const auto function = functions.find(id);
    return ChildNow{document.clip(id), head == heads.end() ? nullptr : &head->second,
                    function == functions.end() ? nullptr : &function->second};
}

bool same_child(const ChildSignature& kept, const ChildNow& now)
{
    // The null tests must stay first, since the operands after them dereference the pointers.
    // Likewise `==` on the inputs comes before their bit comparison, and the size test keeps the
    // loop below in range.
    if (now.clip == nullptr || now.head == nullptr || now.function == nullptr ||
        kept.function != *now.function || !(kept.head == *now.head) || !(kept.inputs == now.clip->inputs) ||
        !same_input_bits(kept.inputs, now.clip->inputs) ||
        kept.outputs.size() != now.clip->mixer.outputs.size())
        return false;
    // Outputs are compared by position, so the same channels in a new order count as a changed
    // child.
    for (std::size_t i = 0; i < kept.outputs.size(); ++i)
        if (kept.outputs[i].first != now.clip->mixer.outputs[i] ||
            kept.outputs[i].second != typed_output(*now.clip, now.clip->mixer.outputs[i]))
            return false;
    return true;
}

} // namespace

CompileInputs compile_inputs(const Clip& clip, const document::Document& document, const HeadTable& heads,
                             const std::unordered_map<ClipId, FunctionId>& functions,
                             const HeadEntry& own_head, const CompileSetting& setting)
{
    // The values follow the field order of CompileInputs, with the children left empty for the
    // loop below. The clip and the head are copied, so later edits to the document do not reach
    // them.
    CompileInputs inputs{clip,     audio_asset(clip, document), {},
                         own_head, setting.probes_before,       setting.options};
    for (const ClipId& id : played_clips(clip))
    {
        const ChildNow now = child_now(id, document, heads, functions);
        // A child missing from a table cannot match any later build: its signature stays empty.
        ChildSignature& child = inputs.children.emplace_back();
        // The id is set even when the rest stays empty, so the list keeps one entry per played
        // clip and its positions line up with played_clips.
        child.clip = id;
        if (now.clip == nullptr || now.head == nullptr || now.function == nullptr)
            continue;
        child.function = *now.function;
        child.inputs = now.clip->inputs;
        for (const document::ChannelId& channel : now.clip->mixer.outputs)
            child.outputs.emplace_back(channel, typed_output(*now.clip, channel));
        child.head = *now.head;
    }
    return inputs;
}

bool same_compile_inputs(const CompileInputs& kept, const Clip& clip, const document::Document& document,
                         const HeadTable& heads, const std::unordered_map<ClipId, FunctionId>& functions,
                         const CompileSetting& setting)
{
    // The plain settings are tested before the costly comparison of whole clips. The `==` on the
    // clips must stay ahead of same_number_bits, which relies on it.
    if (kept.probes_before != setting.probes_before || !(kept.options == setting.options) ||
        !(kept.clip == clip) || !same_number_bits(kept.clip, clip) || !same_asset(kept.asset, clip, document))
        return false;
    const std::vector<ClipId> children = played_clips(clip);
    // Keeps the index into the kept children within range in the loop below.
    if (children.size() != kept.children.size())
        return false;
    for (std::size_t i = 0; i < children.size(); ++i)
        if (kept.children[i].clip != children[i] ||
            !same_child(kept.children[i], child_now(children[i], document, heads, functions)))
            return false;
    return true;
}

bool same_timing_inputs(const CompileInputs& kept, const Clip& clip, const document::Document& document)
{
    // Compared whole but for what timing does not read, which is taken from the kept clip: the mixer, and of
    // a notes core all but its bounds.
    Clip timed = clip;
    // With the kept mixer in place, both the `==` and the bit comparison below see the mixer as
    // unchanged, whatever was edited in it.
    timed.mixer = kept.clip.mixer;
    using document::clip::core::notes::NotesCore;
    const auto* kept_notes = std::get_if<NotesCore>(&kept.clip.core.value());
    const auto* notes = std::get_if<NotesCore>(&clip.core.value());
    // If just one of the two cores holds notes, neither is replaced, and the `==` at the end finds
    // them different.
    if (kept_notes != nullptr && notes != nullptr)
    {
        // The bounds must be compared before the core is replaced, for afterwards the difference
        // is gone. Changing a note's pitch from 60 to 62 passes, while moving the end of the last
        // note does not.
        if (!(core::notes_bounds(*kept_notes) == core::notes_bounds(*notes)))
            return false;
        timed.core = kept.clip.core;
    }
    return timed == kept.clip && same_number_bits(kept.clip, timed) && same_asset(kept.asset, clip, document);
}

} // namespace corvane::build
