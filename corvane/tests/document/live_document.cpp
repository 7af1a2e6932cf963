// The every-variant live document and the reinsertion of its hash maps.

#include "corvane/tests/document/live_document.h"

#include "corvane/tests/document/storage/clipboard/device_samples.h"
#include "corvane/tests/document/test_ids.h"

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace corvane_test
{

namespace
{

using namespace corvane::document;
using clip::Clip;
using clip::ClipInstance;
using clip::mixer::ChannelSource;
using clip::mixer::MixerChannel;
using clip::mixer::Step;
using clip::mixer::StepKind;
using clip::mixer::device::DeviceKind;
using clip::modulation::ModulationMapping;
using clip::modulation::ModulationSource;
using Settings = clip::inputs::InputSettings;
namespace core = clip::core;

constexpr clip::context::ContextKind tempo_kind = clip::context::ContextKind::tempo;

const data_type::ChannelType mono_type = data_type::ChannelType::audio(data_type::ChannelLayout::mono);
const data_type::ChannelType stereo_type = data_type::ChannelType::audio(data_type::ChannelLayout::stereo);

// Identifiers by role; each byte is used once per kind, and never 0 (an instance needs nonzero key bytes).
const ClipId audio_clip = id_of<ClipId>(0x11), streamed_clip = id_of<ClipId>(0x12),
             notes_clip = id_of<ClipId>(0x13), stack_clip = id_of<ClipId>(0x14),
             sequence_clip = id_of<ClipId>(0x15), random_clip = id_of<ClipId>(0x16),
             selection_clip = id_of<ClipId>(0x17), loop_clip = id_of<ClipId>(0x18),
             forever_clip = id_of<ClipId>(0x19), timeline_clip = id_of<ClipId>(0x1a),
             bare_clip = id_of<ClipId>(0x1b);
const AssetId kick = id_of<AssetId>(0x21), pad = id_of<AssetId>(0x22);
const ClipInputId level = id_of<ClipInputId>(0x31), steps = id_of<ClipInputId>(0x32),
                  gate = id_of<ClipInputId>(0x33);
const ModulatorId lfo = id_of<ModulatorId>(0x41), random = id_of<ModulatorId>(0x42);
const ChannelId synth = id_of<ChannelId>(0x51), effects = id_of<ChannelId>(0x52),
                widen = id_of<ChannelId>(0x53);

Step device_step(std::uint8_t id, DeviceKind kind, std::optional<std::string> name = std::nullopt,
                 std::optional<std::string> label = std::nullopt, bool bypassed = false)
{
    const auto& samples = device_samples();
    return Step{std::move(name), std::move(label),
                StepKind::device(samples.at(static_cast<std::size_t>(kind)).device), id_of<StepId>(id),
                bypassed};
}

ModulationSource number(Source source, float depth)
{
    return ModulationSource{source, {ModulationMapping::Number{depth}}};
}

asset::AssetEntry asset_entry(std::string path, std::string hash, std::int64_t nanoseconds,
                              asset::AudioAssetMeta meta)
{
    return asset::AssetEntry{*asset::BundlePath::from_text(path),
                             path.substr(path.rfind('/') + 1),
                             asset::Timestamp{std::chrono::nanoseconds(nanoseconds)},
                             *asset::ContentHash::from_hex(hash),
                             4096,
                             meta};
}

// A clip's three inputs, two modulators and three channels holding one device of every kind, with the
// routes and modulations of a notes clip.
void add_inputs_and_modulators(Clip& clip)
{
    clip.insert_input_at(level, {"Level", "how loud", {Settings::Decimal{0.5f, 1.0f, 0.0f, true}}}, 0);
    clip.insert_input_at(gate, {std::nullopt, "", {Settings::Bool{true}}}, 1);
    clip.insert_input_at(steps, {"Steps", "", {Settings::Integer{4, 1, 16, false}}}, 1);
    clip.modulators.insert_modulator_at(random, {std::nullopt, clip::modulation::RandomModulator{99, true}},
                                        0);
    clip.modulators.insert_modulator_at(lfo, {"Wobble", clip::modulation::LfoModulator{2.5f, false}}, 0);
}

void add_mixer(Clip& clip)
{
    auto& mixer = clip.mixer;
    mixer.push_channel(synth, MixerChannel{{device_step(0x61, DeviceKind::subtractive, "Synth"),
                                            device_step(0x62, DeviceKind::filter, std::nullopt, "dark"),
                                            device_step(0x63, DeviceKind::compressor),
                                            Step{std::nullopt, "to effects", StepKind::send(effects),
                                                 id_of<StepId>(0x64), true}},
                                           "Synth",
                                           data_type::ChannelType::notes()});
    mixer.push_channel(
        effects,
        MixerChannel{{device_step(0x65, DeviceKind::delay), device_step(0x66, DeviceKind::chorus),
                      device_step(0x67, DeviceKind::flanger),
                      device_step(0x68, DeviceKind::pan, "Pan", "wide", true),
                      device_step(0x69, DeviceKind::tremolo), device_step(0x6a, DeviceKind::distortion),
                      device_step(0x6b, DeviceKind::bitcrusher), device_step(0x6c, DeviceKind::gain)},
                     std::nullopt,
                     stereo_type});
    mixer.insert_channel_at(widen,
                            MixerChannel{{device_step(0x6d, DeviceKind::to_stereo)}, "Widen", mono_type}, 0);
    mixer.mark_output(effects);
    mixer.mark_output_at(widen, 0);
}

Clip notes_clip_record()
{
    std::unordered_map<core::notes::NoteId, core::notes::Note> notes;
    notes.emplace(id_of<core::notes::NoteId>(0x71),
                  core::notes::Note{core::timeline::Beats{-3}, core::timeline::Beats{2}, 61.0f, 0.5f});
    notes.emplace(id_of<core::notes::NoteId>(0x72),
                  core::notes::Note{core::timeline::Beats{0}, core::timeline::Beats{5}, 60.0f, 1.0f});
    Clip clip = Clip::create("Lead", core::AnyClipCore(*core::notes::NotesCore::create(
                                         core::timeline::Beats{960}, std::move(notes))));
    clip.description = "a line";
    clip.color.palette_index = 15;
    add_inputs_and_modulators(clip);
    add_mixer(clip);
    clip.core_input_values.insert_or_assign(CoreInputId::checked("bpm"), ScalarValue::decimal(97.5f));
    auto& modulations = clip.connections.modulations;
    modulations.emplace(InputPath{InputPath::CoreInput{CoreInputId::checked("bpm")}},
                        clip::modulation::Modulation{Source::input(level),
                                                     {number(Source::modulator(lfo), 4.0f),
                                                      number(Source::context(tempo_kind), -0.5f)}});
    modulations.emplace(
        InputPath{InputPath::DeviceParam{{synth, id_of<StepId>(0x62), DeviceParamId::checked("cutoff")}}},
        clip::modulation::Modulation{std::nullopt, {number(Source::modulator(random), 1200.0f)}});
    modulations.emplace(
        InputPath{InputPath::DeviceParam{{effects, id_of<StepId>(0x6a), DeviceParamId::checked("type")}}},
        clip::modulation::Modulation{Source::input(steps), {}});
    modulations.emplace(
        InputPath{InputPath::DeviceParam{{effects, id_of<StepId>(0x68), DeviceParamId::checked("pan")}}},
        clip::modulation::Modulation{std::nullopt, {{Source::input(gate), {ModulationMapping::Bool{}}}}});
    modulations.emplace(InputPath{InputPath::ModulatorParam{lfo, ModulatorParamId::checked("frequency")}},
                        clip::modulation::Modulation{std::nullopt, {number(Source::input(level), 2.0f)}});
    modulations.emplace(InputPath{InputPath::ModulatorParam{random, ModulatorParamId::checked("bipolar")}},
                        clip::modulation::Modulation{Source::input(gate), {}});
    clip.connections.outputs.emplace(ChannelSource{ChannelSource::CoreOutput{OutputId::checked("output")}},
                                     synth);
    return clip;
}

Clip audio_clip_record(AssetId asset, core::audio::LoadMode load, std::optional<std::string> name)
{
    Clip clip = Clip::create(std::move(name),
                             core::AnyClipCore(core::audio::AudioCore{asset, {0, 10, 900, 1000}, load}));
    clip.mixer.push_channel(widen,
                            MixerChannel{{device_step(0x6c, DeviceKind::gain)}, std::nullopt, mono_type});
    clip.mixer.mark_output(widen);
    clip.connections.outputs.emplace(ChannelSource{ChannelSource::CoreOutput{OutputId::checked("output")}},
                                     widen);
    return clip;
}

ClipInstance playing(ClipId played, bool with_values)
{
    ClipInstance instance{played, {}, {}};
    if (with_values)
    {
        instance.input_values.emplace(level, ScalarValue::decimal(0.75f));
        instance.input_values.emplace(steps, ScalarValue::integer(-7));
        instance.input_values.emplace(gate, ScalarValue::boolean(false));
        instance.context_values.emplace(tempo_kind, ScalarValue::decimal(140.0f));
    }
    return instance;
}

OutputId output_of(ChannelId channel)
{
    return OutputId::checked(channel.to_string());
}

// A container core over `members`, each playing the clip paired with it; the first with values.
Clip container(core::AnyClipCore core, const std::vector<std::pair<InstanceId, ClipId>>& members,
               std::optional<std::string> name)
{
    Clip clip = Clip::create(std::move(name), std::move(core));
    for (std::size_t i = 0; i < members.size(); ++i)
        clip.instances.emplace(members[i].first, playing(members[i].second, i == 0));
    add_inputs_and_modulators(clip);
    clip.mixer.push_channel(effects, MixerChannel{{device_step(0x6c, DeviceKind::gain)}, "Mix", stereo_type});
    clip.mixer.mark_output(effects);
    return clip;
}

Clip stack_clip_record()
{
    const InstanceId lead = id_of<InstanceId>(0x81), drums = id_of<InstanceId>(0x82);
    Clip clip = container(core::AnyClipCore(core::stack::StackCore{{lead, drums}}),
                          {{lead, notes_clip}, {drums, audio_clip}}, "Layers");
    clip.is_public = true;
    clip.core_input_values.insert_or_assign(core::stack::StackCore::layer_input_id(drums),
                                            ScalarValue::boolean(false));
    auto& modulations = clip.connections.modulations;
    modulations.emplace(InputPath{InputPath::CoreInput{core::stack::StackCore::layer_input_id(lead)}},
                        clip::modulation::Modulation{Source::input(gate), {}});
    modulations.emplace(
        InputPath{InputPath::InstanceInput{lead, level}},
        clip::modulation::Modulation{Source::modulator(lfo), {number(Source::input(level), 0.25f)}});
    modulations.emplace(InputPath{InputPath::InstanceContext{drums, tempo_kind}},
                        clip::modulation::Modulation{Source::context(tempo_kind),
                                                     {number(Source::modulator(random), 10.0f)}});
    // Both outputs of the notes clip, and the audio clip's.
    clip.connections.outputs.emplace(ChannelSource{ChannelSource::InstanceOutput{lead, output_of(effects)}},
                                     effects);
    clip.connections.outputs.emplace(ChannelSource{ChannelSource::InstanceOutput{lead, output_of(widen)}},
                                     effects);
    clip.connections.outputs.emplace(ChannelSource{ChannelSource::InstanceOutput{drums, output_of(widen)}},
                                     effects);
    return clip;
}

Clip timeline_clip_record()
{
    const InstanceId first = id_of<InstanceId>(0x91), second = id_of<InstanceId>(0x92),
                     third = id_of<InstanceId>(0x93);
    core::timeline::Timeline line = *core::timeline::Timeline::create(core::timeline::Beats{7680});
    line.insert_lane(
        0, id_of<LaneId>(0xa2),
        core::timeline::Lane{"Verse",
                             {{first, core::timeline::Beats{0}}, {second, core::timeline::Beats{1920}}}});
    line.insert_lane(0, id_of<LaneId>(0xa1),
                     core::timeline::Lane{std::nullopt, {{third, core::timeline::Beats{-480}}}});
    return container(core::AnyClipCore(std::move(line)),
                     {{first, stack_clip}, {second, notes_clip}, {third, streamed_clip}}, "Song");
}

void insert(Document& document, ClipId id, std::optional<FolderId> folder, Clip clip)
{
    auto inserted = document.insert_clip(id, tree::TreeLocation{folder, std::nullopt}, std::move(clip));
    if (!inserted)
        std::abort();
}

// Rebuilds `map` with its entries in an order drawn from `random`, and for a hash map a bucket count drawn
// too.
template <class Map> void reinsert(Map& map, std::mt19937& random)
{
    std::vector<std::pair<typename Map::key_type, typename Map::mapped_type>> entries;
    for (auto& entry : map)
        entries.emplace_back(entry.first, std::move(entry.second));
    std::shuffle(entries.begin(), entries.end(), random);
    Map rebuilt;
    if constexpr (requires { rebuilt.rehash(std::size_t{1}); })
        rebuilt.rehash(std::uniform_int_distribution<std::size_t>(1, 64)(random));
    for (auto& entry : entries)
        rebuilt.emplace(std::move(entry.first), std::move(entry.second));
    map = std::move(rebuilt);
}

} // namespace

Document every_variant_document()
{
    Document document;
    document.id = base::Uuid(
        std::array<std::uint8_t, 16>{0x0f, 1, 2, 3, 4, 5, 0x46, 7, 0x88, 9, 10, 11, 12, 13, 14, 15});
    document.name = "Every variant";
    document.authors = {"Ada", "Grace"};
    document.description = "One of each";
    document.sample_rate = 44100;
    document.context_values.emplace(tempo_kind, ScalarValue::decimal(128.0f));

    document.assets.insert(kick, asset_entry("audio/kick.wav", "0a" + std::string(62, 'f'),
                                             1'700'000'000'123'456'789,
                                             {"wav", "pcm_s16le", asset::SampleFormat::s16, 16, 44100,
                                              data_type::ChannelLayout::mono, 22050}));
    document.assets.insert(pad, asset_entry("audio/pads/pad.flac", std::string(63, '1') + "2", -1'000'000'005,
                                            {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 48000,
                                             data_type::ChannelLayout::stereo, 96000}));

    const FolderId sounds = id_of<FolderId>(0xf1), deep = id_of<FolderId>(0xf2),
                   empty = id_of<FolderId>(0xf3), arrangements = id_of<FolderId>(0xf4);
    const auto folder = [&](std::string name, FolderId id, std::optional<FolderId> parent)
    {
        if (!document.clip_tree.insert_folder(std::move(name), id, tree::TreeLocation{parent, std::nullopt}))
            std::abort();
    };
    folder("Sounds", sounds, std::nullopt);
    insert(document, audio_clip, sounds,
           audio_clip_record(kick, {core::audio::LoadMode::InMemory{}}, "Kick"));
    insert(document, streamed_clip, sounds,
           audio_clip_record(pad, {core::audio::LoadMode::Stream{250}}, std::nullopt));
    folder("Deep", deep, sounds);
    insert(document, notes_clip, deep, notes_clip_record());
    folder("Empty", empty, sounds);
    insert(document, stack_clip, std::nullopt, stack_clip_record());
    insert(document, sequence_clip, std::nullopt,
           container(core::AnyClipCore(
                         core::sequence::SequenceCore{{id_of<InstanceId>(0xb1), id_of<InstanceId>(0xb2)}}),
                     {{id_of<InstanceId>(0xb1), stack_clip}, {id_of<InstanceId>(0xb2), audio_clip}},
                     "Steps"));
    folder("Arrangements", arrangements, std::nullopt);
    const InstanceId heads = id_of<InstanceId>(0xc1), tails = id_of<InstanceId>(0xc2);
    Clip choice = container(
        core::AnyClipCore(core::choice::ChoiceCore{{heads, tails}, {core::choice::ChoiceMode::Random{42}}}),
        {{heads, notes_clip}, {tails, audio_clip}}, "Coin");
    choice.core_input_values.insert_or_assign(core::choice::ChoiceCore::weight_input_id(tails),
                                              ScalarValue::decimal(3.0f));
    insert(document, random_clip, arrangements, std::move(choice));
    Clip selection = container(core::AnyClipCore(core::choice::ChoiceCore{
                                   {id_of<InstanceId>(0xc3)}, {core::choice::ChoiceMode::Selection{}}}),
                               {{id_of<InstanceId>(0xc3), notes_clip}}, "Pick");
    selection.core_input_values.insert_or_assign(CoreInputId::checked("selection"), ScalarValue::integer(0));
    insert(document, selection_clip, arrangements, std::move(selection));
    Clip loop = container(
        core::AnyClipCore(core::loop::LoopCore{id_of<InstanceId>(0xd1), core::loop::LoopMode::count}),
        {{id_of<InstanceId>(0xd1), notes_clip}}, "Repeat");
    loop.core_input_values.insert_or_assign(CoreInputId::checked("count"), ScalarValue::integer(3));
    insert(document, loop_clip, arrangements, std::move(loop));
    insert(document, forever_clip, arrangements,
           container(core::AnyClipCore(core::loop::LoopCore{std::nullopt, core::loop::LoopMode::forever}), {},
                     std::nullopt));
    insert(document, timeline_clip, arrangements, timeline_clip_record());
    insert(document, bare_clip, std::nullopt,
           Clip::create(std::nullopt, core::AnyClipCore(core::sequence::SequenceCore{})));
    return document;
}

void reinsert_hash_maps(Document& document, std::uint32_t seed)
{
    std::mt19937 random(seed);
    reinsert(document.clips, random);
    for (auto& [id, clip] : document.clips)
    {
        reinsert(clip.core_input_values, random);
        reinsert(clip.instances, random);
        for (auto& [instance_id, instance] : clip.instances)
        {
            reinsert(instance.input_values, random);
            reinsert(instance.context_values, random);
        }
        reinsert(clip.inputs.records, random);
        reinsert(clip.modulators.modulators, random);
        reinsert(clip.mixer.channel_records, random);
        reinsert(clip.connections.modulations, random);
        reinsert(clip.connections.outputs, random);
    }
    std::vector<std::pair<AssetId, asset::AssetEntry>> assets(document.assets.entries().begin(),
                                                              document.assets.entries().end());
    std::shuffle(assets.begin(), assets.end(), random);
    document.assets = asset::AssetRegistry{};
    for (auto& [id, entry] : assets)
        document.assets.insert(id, std::move(entry));
}

} // namespace corvane_test
