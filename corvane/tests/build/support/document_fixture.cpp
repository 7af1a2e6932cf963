// The build tests' document fixture.

#include "corvane/tests/build/support/document_fixture.h"

#include "corvane/src/document/clip/context/context_kind.h"

#include <algorithm>
#include <random>

namespace corvane_test
{

using namespace corvane::document;

// Collects the parts of a test document in vectors through chained calls, then copies them into a
// Document. A clip has to be added before calls that change it, and an instance before its values
// are set, because both are looked up at once and a missing one throws. Without a seed the maps
// are filled in call order; with one, the clips, instances and modulations are shuffled first.
// Building leaves the fixture unchanged, so one fixture can give several documents to compare.
clip::core::AnyClipCore stack_core()
{
    return clip::core::AnyClipCore(clip::core::stack::StackCore{});
}

clip::core::AnyClipCore sequence_core()
{
    return clip::core::AnyClipCore(clip::core::sequence::SequenceCore{});
}

// The asset id is stored without a lookup, so the asset may be added to the fixture later. The
// four positions are passed on in the order given.
clip::core::AnyClipCore audio_core(AssetId asset, std::int64_t head_start, std::int64_t body_start,
                                   std::int64_t tail_start, std::int64_t tail_end)
{
    return clip::core::AnyClipCore(clip::core::audio::AudioCore{
        asset, {head_start, body_start, tail_start, tail_end}, {clip::core::audio::LoadMode::InMemory{}}});
}

DocumentFixture& DocumentFixture::tempo(float bpm)
{
    tempo_ = bpm;
    return *this;
}

DocumentFixture& DocumentFixture::clip(ClipId id, clip::core::AnyClipCore core,
                                       std::optional<std::string> name)
{
    clips_.push_back({id, clip::Clip::create(std::move(name), std::move(core)), {}});
    return *this;
}

// Finds the first clip with the id, so a second clip added under the same id is out of reach of
// the other calls. The reference points into a vector and may dangle after the next clip() call.
DocumentFixture::ClipEntry& DocumentFixture::entry(const ClipId& id)
{
    auto found = std::find_if(clips_.begin(), clips_.end(), [&](const ClipEntry& e) { return e.id == id; });
    if (found == clips_.end())
        throw std::logic_error("the fixture has no such clip");
    return *found;
}

// The holder must exist already, but the child is just an id here and may be added later.
DocumentFixture& DocumentFixture::instance(ClipId holder, InstanceId instance, ClipId child)
{
    ClipEntry& at = entry(holder);
    at.instances.emplace_back(instance, clip::ClipInstance{child, {}, {}});
    // The core's list sets the order of layers or stages, so it follows the calls even when the
    // instance map is shuffled. A core of another kind, such as audio, gets the instance without a
    // list entry.
    if (auto* stack = std::get_if<clip::core::stack::StackCore>(&at.clip.core.value()))
        stack->layers.push_back(instance);
    else if (auto* sequence = std::get_if<clip::core::sequence::SequenceCore>(&at.clip.core.value()))
        sequence->stages.push_back(instance);
    return *this;
}

// The reference may dangle after another instance is added to the same holder, or another clip to
// the fixture.
clip::ClipInstance& DocumentFixture::instance_entry(const ClipId& holder, const InstanceId& instance)
{
    auto& instances = entry(holder).instances;
    auto found =
        std::find_if(instances.begin(), instances.end(), [&](const auto& e) { return e.first == instance; });
    if (found == instances.end())
        throw std::logic_error("the fixture has no such instance");
    return found->second;
}

DocumentFixture& DocumentFixture::output(ClipId holder, ChannelId channel, data_type::ChannelType type)
{
    clip::mixer::Mixer& mixer = entry(holder).clip.mixer;
    // The channel goes in first, so that the mark names one that the mixer holds.
    mixer.push_channel(channel, clip::mixer::MixerChannel{{}, std::nullopt, type});
    mixer.mark_output(channel);
    return *this;
}

DocumentFixture& DocumentFixture::asset(AssetId id, std::uint64_t frames, std::uint32_t sample_rate,
                                        data_type::ChannelLayout layout)
{
    asset::AudioAssetMeta meta;
    meta.sample_rate = sample_rate;
    meta.channel_layout = layout;
    meta.duration_frames = frames;
    // Path, name, timestamp and content hash are the same for all assets here; the id and the
    // metadata tell them apart.
    assets_.emplace_back(id, asset::AssetEntry{*asset::BundlePath::from_text("assets/take.wav"), "take.wav",
                                               asset::Timestamp{}, asset::ContentHash{}, 0, meta});
    return *this;
}

clip::inputs::Input bool_input(bool default_value)
{
    return {std::nullopt, {}, {clip::inputs::InputSettings::Bool{default_value}}};
}

clip::inputs::Input integer_input(std::int32_t default_value, std::int32_t min, std::int32_t max,
                                  bool bipolar)
{
    return {std::nullopt, {}, {clip::inputs::InputSettings::Integer{default_value, min, max, bipolar}}};
}

clip::inputs::Input decimal_input(float default_value, float min, float max, bool bipolar)
{
    return {std::nullopt, {}, {clip::inputs::InputSettings::Decimal{default_value, min, max, bipolar}}};
}

clip::modulation::Modulator lfo(float frequency, bool bipolar, std::optional<std::string> name)
{
    return {std::move(name), clip::modulation::LfoModulator{frequency, bipolar}};
}

clip::modulation::Modulator random_modulator(std::uint64_t seed, bool bipolar)
{
    return {std::nullopt, clip::modulation::RandomModulator{seed, bipolar}};
}

DocumentFixture& DocumentFixture::input(ClipId clip, ClipInputId id, clip::inputs::Input input)
{
    clip::Clip& at = entry(clip).clip;
    // The current count as the index appends the input, so inputs keep the order of the calls.
    at.insert_input_at(id, std::move(input), at.inputs.order.size());
    return *this;
}

DocumentFixture& DocumentFixture::core_value(ClipId clip, std::string core_input, ScalarValue value)
{
    // A second call for the same core input replaces the first value.
    entry(clip).clip.core_input_values.insert_or_assign(CoreInputId::checked(std::move(core_input)), value);
    return *this;
}

DocumentFixture& DocumentFixture::modulator(ClipId clip, ModulatorId id,
                                            clip::modulation::Modulator modulator)
{
    clip::modulation::Patch& patch = entry(clip).clip.modulators;
    patch.insert_modulator_at(id, std::move(modulator), patch.order.size());
    return *this;
}

DocumentFixture& DocumentFixture::base(ClipId clip, InputPath target, Source source)
{
    entry(clip).clip.set_modulation_base(target, source);
    return *this;
}

DocumentFixture& DocumentFixture::modulation(ClipId clip, InputPath target, Source source,
                                             std::optional<float> depth)
{
    clip::Clip& at = entry(clip).clip;
    // The mapping starts as a bool and becomes a number when a depth is present. The test is for
    // presence and not for value, so a depth of 0.0f still makes a number mapping.
    clip::modulation::ModulationMapping mapping{clip::modulation::ModulationMapping::Bool{}};
    if (depth)
        mapping.value = clip::modulation::ModulationMapping::Number{*depth};
    // The index is the count of sources that the target already has: with two connected, the new
    // one goes in at 2.
    const std::size_t index = at.modulation_sources(target).size();
    // Throwing ends the test's set-up, which would otherwise go on with a modulation missing.
    if (at.connect_modulation_source(target, index, {source, mapping}))
        throw std::logic_error("the fixture connects a source twice");
    return *this;
}

DocumentFixture& DocumentFixture::instance_value(ClipId holder, InstanceId instance, ClipInputId input,
                                                 ScalarValue value)
{
    instance_entry(holder, instance).input_values.insert_or_assign(input, value);
    return *this;
}

DocumentFixture& DocumentFixture::instance_tempo(ClipId holder, InstanceId instance, float bpm)
{
    // Stored under the same context kind as the document's own tempo; a repeated call replaces the
    // value.
    instance_entry(holder, instance)
        .context_values.insert_or_assign(clip::context::ContextKind::tempo, ScalarValue::decimal(bpm));
    return *this;
}

Document DocumentFixture::document(std::optional<std::uint32_t> shuffle_seed) const
{
    Document document;
    document.sample_rate = 48000;
    document.context_values.emplace(clip::context::ContextKind::tempo, ScalarValue::decimal(tempo_));
    std::vector<const ClipEntry*> order;
    for (const ClipEntry& clip : clips_)
        order.push_back(&clip);
    // The generator is drawn from just when a seed was given. A seed of 0 still shuffles, because
    // the checks ask whether there is a seed and not what it is.
    std::mt19937 random(shuffle_seed.value_or(0));
    if (shuffle_seed)
    {
        std::shuffle(order.begin(), order.end(), random);
        // The factor runs from 1 to 8, so three clips reserve room for 3 to 24. The bucket count
        // affects a hash map's iteration order as well as the insertion order does.
        document.clips.reserve(order.size() * (1 + random() % 8));
    }
    for (const ClipEntry* entry : order)
    {
        // Works on copies, so that shuffling here does not carry over into the next document built
        // from this fixture.
        clip::Clip clip = entry->clip;
        auto instances = entry->instances;
        if (shuffle_seed)
        {
            std::shuffle(instances.begin(), instances.end(), random);
            clip.instances.reserve(instances.size() * (1 + random() % 8));
            // Keys in a map are const and its entries cannot be reordered in place, so they are
            // copied into a vector to be shuffled.
            std::vector<std::pair<InputPath, clip::modulation::Modulation>> modulations(
                clip.connections.modulations.begin(), clip.connections.modulations.end());
            std::shuffle(modulations.begin(), modulations.end(), random);
            // The map must be empty before the refill; with the keys still present, the inserts
            // would change nothing.
            clip.connections.modulations.clear();
            clip.connections.modulations.reserve(modulations.size() * (1 + random() % 8));
            for (auto& modulation : modulations)
                clip.connections.modulations.insert(std::move(modulation));
        }
        for (const auto& [instance, held] : instances)
            clip.instances.emplace(instance, held);
        document.clips.emplace(entry->id, std::move(clip));
    }
    // Assets go in by call order even with a seed.
    for (const auto& [id, entry] : assets_)
        document.assets.insert(id, entry);
    return document;
}

} // namespace corvane_test
