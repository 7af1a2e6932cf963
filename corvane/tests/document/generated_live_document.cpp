// The benchmarks' generated document; the validation, save and read benchmarks share it.

#include "corvane/tests/document/generated_live_document.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane_test
{

// Named rather than anonymous: the test fixtures of this folder share a translation unit, and another one's
// local helpers use the same short names.
namespace generated_live_document_parts
{

using namespace corvane::document;
using clip::Clip;
using clip::mixer::device::DeviceKind;

const data_type::ChannelType mono = data_type::ChannelType::audio(data_type::ChannelLayout::mono);
const data_type::ChannelType stereo = data_type::ChannelType::audio(data_type::ChannelLayout::stereo);

clip::mixer::Step device_step(SeededIds& ids, DeviceKind kind)
{
    return clip::mixer::Step{std::nullopt, std::nullopt,
                             clip::mixer::StepKind::device(clip::mixer::device::Device(kind)),
                             ids.next<StepId>(), false};
}

clip::mixer::Step send_step(SeededIds& ids, ChannelId target)
{
    return clip::mixer::Step{std::nullopt, std::nullopt, clip::mixer::StepKind::send(target),
                             ids.next<StepId>(), false};
}

InputPath device_param(ChannelId channel, const clip::mixer::Step& step, const char* param)
{
    return InputPath{
        InputPath::DeviceParam{DeviceParamPath{channel, step.id, DeviceParamId::checked(param)}}};
}

clip::modulation::ModulationSource number_source(Source source)
{
    return clip::modulation::ModulationSource{source, {clip::modulation::ModulationMapping::Number{0.5f}}};
}

// A clip's own parts, ready for its core: a Decimal and a Bool input, an LFO and a random source, and four
// channels (the first of `first_type`) that send into the stereo output channel, with modulations of device
// and modulator parameters.
struct Parts
{
    ClipInputId level;
    ClipInputId flag;
    ModulatorId lfo;
    ModulatorId random;
    std::array<ChannelId, 4> channels;
};

// Drawn one by one, in this order (a braced list is evaluated left to right).
Parts new_parts(SeededIds& ids)
{
    return Parts{
        ids.next<ClipInputId>(),
        ids.next<ClipInputId>(),
        ids.next<ModulatorId>(),
        ids.next<ModulatorId>(),
        {ids.next<ChannelId>(), ids.next<ChannelId>(), ids.next<ChannelId>(), ids.next<ChannelId>()}};
}

void add_parts(SeededIds& id_source, Clip& clip, const Parts& parts, data_type::ChannelType first_type)
{
    const auto device = [&](DeviceKind kind) { return device_step(id_source, kind); };
    const auto send = [&](ChannelId target) { return send_step(id_source, target); };
    using clip::inputs::InputSettings;
    clip.insert_input_at(
        parts.level, clip::inputs::Input{"Level", "", {InputSettings::Decimal{0.5f, 0.0f, 1.0f, false}}}, 0);
    clip.insert_input_at(parts.flag, clip::inputs::Input{"Flag", "", {InputSettings::Bool{true}}}, 1);
    clip.modulators.insert_modulator_at(
        parts.lfo, clip::modulation::Modulator{std::nullopt, clip::modulation::LfoModulator{1.0f, true}}, 0);
    clip.modulators.insert_modulator_at(
        parts.random, clip::modulation::Modulator{std::nullopt, clip::modulation::RandomModulator{7, false}},
        1);

    const std::array<ChannelId, 4>& ids = parts.channels;
    const bool notes = first_type.is_notes();
    std::vector<clip::mixer::Step> first = {device(notes ? DeviceKind::subtractive : DeviceKind::gain),
                                            device(DeviceKind::filter), send(ids[3])};
    // The gain, or the filter after the instrument of a notes channel.
    const clip::mixer::Step modulated = first[notes ? 1 : 0];
    const clip::mixer::Step compressor = device(DeviceKind::compressor);
    clip.mixer.push_channel(ids[0], clip::mixer::MixerChannel{std::move(first), std::nullopt, first_type});
    clip.mixer.push_channel(
        ids[1],
        clip::mixer::MixerChannel{{compressor, device(DeviceKind::pan), send(ids[3])}, std::nullopt, mono});
    clip.mixer.push_channel(
        ids[2], clip::mixer::MixerChannel{
                    {device(DeviceKind::delay), device(DeviceKind::chorus)}, std::nullopt, stereo});
    clip.mixer.push_channel(ids[3],
                            clip::mixer::MixerChannel{{device(DeviceKind::gain)}, std::nullopt, stereo});
    clip.mixer.mark_output(ids[3]);

    auto& modulations = clip.connections.modulations;
    modulations[device_param(ids[0], modulated, notes ? "cutoff" : "gain")].sources.push_back(
        number_source(Source::modulator(parts.lfo)));
    modulations[device_param(ids[1], compressor, "threshold")].base = Source::input(parts.level);
    modulations[InputPath{InputPath::ModulatorParam{parts.lfo, ModulatorParamId::checked("frequency")}}]
        .sources.push_back(number_source(Source::modulator(parts.random)));
}

} // namespace generated_live_document_parts

base::Uuid SeededIds::next_uuid()
{
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t half = 0; half < 2; ++half)
    {
        const std::uint64_t word = next_word();
        for (std::size_t i = 0; i < 8; ++i)
            bytes[half * 8 + i] = static_cast<std::uint8_t>(word >> (56 - 8 * i));
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant
    return base::Uuid(bytes);
}

std::uint64_t SeededIds::next_word()
{
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

corvane::document::Document generated_live_document(std::int64_t clip_count)
{
    SeededIds ids;
    return generated_live_document(clip_count, ids);
}

// Instances reach three levels deep.
corvane::document::Document generated_live_document(std::int64_t clip_count, SeededIds& ids)
{
    using namespace generated_live_document_parts;
    Document document = Document::new_with_fresh_id(48000);
    document.id = ids.next_uuid();
    document.context_values.emplace(clip::context::ContextKind::tempo, ScalarValue::decimal(120.0f));
    document.clips.reserve(static_cast<std::size_t>(clip_count));
    for (std::int64_t group = 0; group < clip_count / 4; ++group)
    {
        const Parts parts = new_parts(ids);
        Clip leaf = Clip::create("Notes", clip::core::AnyClipCore(*clip::core::notes::NotesCore::create(
                                              clip::core::timeline::Beats{1241856000})));
        add_parts(ids, leaf, parts, data_type::ChannelType::notes());
        leaf.connections.modulations[InputPath{InputPath::CoreInput{CoreInputId::checked("bpm")}}]
            .sources.push_back(number_source(Source::input(parts.level)));
        leaf.connections.outputs.emplace(
            clip::mixer::ChannelSource{clip::mixer::ChannelSource::CoreOutput{OutputId::checked("output")}},
            parts.channels[0]);
        ClipId child = ids.next<ClipId>();
        Parts child_parts = parts;
        document.clips.emplace(child, std::move(leaf));

        for (int level = 1; level < 4; ++level)
        {
            const Parts own = new_parts(ids);
            const std::array<InstanceId, 2> layers = {ids.next<InstanceId>(), ids.next<InstanceId>()};
            Clip stack = Clip::create(
                "Stack", clip::core::AnyClipCore(clip::core::stack::StackCore{{layers[0], layers[1]}}));
            add_parts(ids, stack, own, stereo);
            auto& modulations = stack.connections.modulations;
            for (const InstanceId& layer : layers)
            {
                stack.instances.emplace(
                    layer,
                    clip::ClipInstance{child,
                                       {{child_parts.level, ScalarValue::decimal(0.25f)}},
                                       {{clip::context::ContextKind::tempo, ScalarValue::decimal(120.0f)}}});
                modulations[InputPath{
                                InputPath::CoreInput{clip::core::stack::StackCore::layer_input_id(layer)}}]
                    .base = Source::input(own.flag);
                modulations[InputPath{InputPath::InstanceInput{layer, child_parts.level}}].sources.push_back(
                    number_source(Source::input(own.level)));
                modulations[InputPath{InputPath::InstanceContext{layer, clip::context::ContextKind::tempo}}]
                    .sources.push_back(number_source(Source::modulator(own.lfo)));
                stack.connections.outputs.emplace(
                    clip::mixer::ChannelSource{clip::mixer::ChannelSource::InstanceOutput{
                        layer, OutputId::checked(child_parts.channels[3].uuid.to_string())}},
                    own.channels[2]);
            }
            child = ids.next<ClipId>();
            child_parts = own;
            document.clips.emplace(child, std::move(stack));
        }
    }
    return document;
}

} // namespace corvane_test
