// The views a window receives for a change of its project: mapping a generated document's clips and writing
// them with the answer writers, against writing the same views mapped beforehand. Both reuse one buffer
// grown before the timing starts.

#include "backend/src/mapping/document_views.h"
#include "backend/src/protocol/answer/clip_views.h"
#include "backend/src/protocol/answer/reply.h"
#include "backend/src/workspace/project/document/document_edit.h"
#include "base/src/stop.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mapping_bench
{

namespace answer = backend::protocol::answer;
namespace cd = corvane::document;
namespace core = cd::clip::core;
using backend::mapping::DocumentUpdate;
using backend::workspace::project::document::ClipChange;
using backend::workspace::project::document::ClipEdit;
using backend::workspace::project::document::DocumentChange;
using backend::workspace::project::document::DocumentEdit;
using backend::workspace::project::document::EditOutcome;
using cd::clip::mixer::device::DeviceKind;
using core::timeline::Beats;

// Builds the same id for the same arguments on every run. The kind in the first byte keeps ids of
// different types apart even where their numbers agree, and the number goes big-endian into the
// last four bytes: n = 258 with kind 1 gives byte 0 = 1, byte 14 = 1 and byte 15 = 2.
template <class Id> Id bench_id(std::uint32_t n, std::uint8_t kind)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = kind;
    bytes[12] = static_cast<std::uint8_t>(n >> 24);
    bytes[13] = static_cast<std::uint8_t>(n >> 16);
    bytes[14] = static_cast<std::uint8_t>(n >> 8);
    bytes[15] = static_cast<std::uint8_t>(n);
    return Id{base::Uuid(bytes)};
}

constexpr std::uint32_t asset_count = 8;
constexpr std::int64_t beat = Beats::ticks_per_beat;

cd::ClipId clip_at(std::uint32_t n)
{
    return bench_id<cd::ClipId>(n, 1);
}

// Each clip owns four consecutive numbers, so channel must stay below 4: channel 4 of clip 5 would
// be number 24, which is channel 0 of clip 6.
cd::ChannelId channel_at(std::uint32_t clip, std::uint32_t channel)
{
    return bench_id<cd::ChannelId>(clip * 4 + channel, 2);
}

// Three instances of clip n, each playing an audio clip.
std::vector<cd::InstanceId> instances_of(std::uint32_t n)
{
    return {bench_id<cd::InstanceId>(n * 3, 3), bench_id<cd::InstanceId>(n * 3 + 1, 3),
            bench_id<cd::InstanceId>(n * 3 + 2, 3)};
}

// The remainder of n by 7 picks the kind of core, so neighbouring clips differ and every multiple
// of 7 is an audio clip. generated_clip relies on that when it chooses what an instance plays, so
// a new case here must change the 7 there and in generated_document too.
core::AnyClipCore generated_core(std::uint32_t n)
{
    const std::vector<cd::InstanceId> instances = instances_of(n);
    switch (n % 7)
    {
    case 0:
        // Wraps onto the asset ids that generated_document inserts with the same kind, 4. Audio
        // clips are multiples of 7, which shares no factor with 8, so they go through all eight
        // assets: clip 7 uses asset 7, clip 14 asset 6.
        return core::audio::AudioCore{bench_id<cd::AssetId>(n % asset_count, 4),
                                      {0, 100, 40000, 48000},
                                      {core::audio::LoadMode::InMemory{}}};
    case 1:
        return core::stack::StackCore{instances};
    case 2:
        return core::sequence::SequenceCore{instances};
    case 3:
        return core::choice::ChoiceCore{instances, {core::choice::ChoiceMode::Random{n}}};
    case 4:
        // A loop takes a single instance; the other two ids of this clip stay unused.
        return core::loop::LoopCore{instances.front(), core::loop::LoopMode::count};
    case 5:
    {
        // Sixteen notes of a quarter beat laid end to end, with pitches 60 to 75. The last starts
        // at 3.75 beats and ends at 4, exactly the length passed to create below. Ids step by 16
        // per clip, so no two clips share a note id.
        std::unordered_map<core::notes::NoteId, core::notes::Note> notes;
        for (std::uint32_t i = 0; i < 16; ++i)
            notes.emplace(
                bench_id<core::notes::NoteId>(n * 16 + i, 5),
                core::notes::Note{Beats{i * beat / 4}, Beats{beat / 4}, 60.0f + static_cast<float>(i), 0.8f});
        return *core::notes::NotesCore::create(Beats{4 * beat}, std::move(notes));
    }
    default:
    {
        // The three items start at beats 0, 4 and 8 of 16. Lanes alternate by i % 2, so the first
        // and third instances share lane 0 and the second sits on lane 1. Both lanes are inserted
        // before any item names them.
        core::timeline::Timeline timeline = *core::timeline::Timeline::create(Beats{16 * beat});
        for (std::uint32_t lane = 0; lane < 2; ++lane)
            timeline.insert_lane(lane, bench_id<cd::LaneId>(n * 2 + lane, 6),
                                 core::timeline::Lane{"Lane", {}});
        for (std::uint32_t i = 0; i < instances.size(); ++i)
            (void)timeline.place_item(bench_id<cd::LaneId>(n * 2 + i % 2, 6), instances[i],
                                      Beats{i * 4 * beat});
        return core::AnyClipCore(std::move(timeline));
    }
    }
}

// Four stereo channels of five devices, the first the clip's output.
void add_mixer(cd::clip::Clip& clip, std::uint32_t n)
{
    // These follow the steps a channel starts with. The filter comes first, and the code that
    // addresses steps[2] as the filter depends on this order and on two default steps before it.
    const std::array<DeviceKind, 3> effects = {DeviceKind::filter, DeviceKind::compressor, DeviceKind::delay};
    for (std::uint32_t c = 0; c < 4; ++c)
    {
        // A step's id is computed from the step count before the push, so the three effects of a
        // channel get consecutive numbers. Channels are 4 apart and clips 16 apart, which leaves
        // no overlap: the filter of clip 5's first channel, at index 2, is 5 * 16 + 0 + 2 = 82.
        cd::clip::mixer::MixerChannel channel = cd::clip::mixer::MixerChannel::with_default_steps(
            "Channel", cd::data_type::ChannelType::audio(cd::data_type::ChannelLayout::stereo));
        for (DeviceKind kind : effects)
            channel.steps.push_back(cd::clip::mixer::Step{
                std::nullopt, std::nullopt,
                cd::clip::mixer::StepKind::device(cd::clip::mixer::device::Device(kind)),
                bench_id<cd::StepId>(n * 16 + c * 4 + static_cast<std::uint32_t>(channel.steps.size()), 7),
                false});
        clip.mixer.push_channel(channel_at(n, c), std::move(channel));
    }
    clip.mixer.mark_output(channel_at(n, 0));
}

// An instance plays clip (n % audio_clips) * 7, which is a multiple of 7 and so an audio clip; no
// clip can contain itself through a chain of instances. With 143 audio clips, clip 150 plays clip
// 7 * 7 = 49. audio_clips must not be 0 once a core names an instance.
cd::clip::Clip generated_clip(std::uint32_t n, std::uint32_t audio_clips)
{
    cd::clip::Clip clip = cd::clip::Clip::create("Clip " + std::to_string(n), generated_core(n));
    // The instances the core names: none for audio and notes, the first alone for a loop.
    for (const cd::InstanceId& instance : clip.core.named_instances())
        clip.instances.insert_or_assign(instance,
                                        cd::clip::ClipInstance{clip_at((n % audio_clips) * 7), {}, {}});
    for (std::uint32_t i = 0; i < 3; ++i)
        clip.insert_input_at(
            bench_id<cd::ClipInputId>(n * 3 + i, 8),
            {"Level", "how loud", {cd::clip::inputs::InputSettings::Decimal{0.5f, 0.0f, 1.0f, false}}}, i);
    // Kept in a variable because the modulation connected at the end names this modulator as its
    // source.
    const cd::ModulatorId lfo = bench_id<cd::ModulatorId>(n * 2, 9);
    clip.modulators.insert_modulator_at(lfo, {"LFO", cd::clip::modulation::LfoModulator{2.0f, true}}, 0);
    clip.modulators.insert_modulator_at(bench_id<cd::ModulatorId>(n * 2 + 1, 9),
                                        {std::nullopt, cd::clip::modulation::RandomModulator{n, false}}, 1);
    // Must come before the connection below, whose target is a channel and a step that exist only
    // once the mixer is filled.
    add_mixer(clip, n);
    // Index 2 is the filter, the first effect after the default steps, and it is the device that
    // owns the cutoff parameter.
    const cd::clip::mixer::MixerChannel& first = *clip.mixer.channel(channel_at(n, 0));
    (void)clip.connect_modulation_source(
        cd::InputPath{cd::InputPath::DeviceParam{
            {channel_at(n, 0), first.steps[2].id, cd::DeviceParamId::checked("cutoff")}}},
        0, {cd::Source::modulator(lfo), {cd::clip::modulation::ModulationMapping::Number{1.5f}}});
    return clip;
}

cd::Document generated_document(std::uint32_t clips)
{
    cd::Document document;
    document.name = "Benchmark";
    document.authors = {"A", "B"};
    document.sample_rate = 48000;
    document.context_values.emplace(cd::clip::context::ContextKind::tempo, cd::ScalarValue::decimal(120.0f));
    // The ids 0 to 7 that the audio cores refer to. All entries share one path and one set of
    // metadata and differ only by id.
    for (std::uint32_t a = 0; a < asset_count; ++a)
    {
        cd::asset::AudioAssetMeta meta;
        meta.sample_rate = 48000;
        meta.channel_layout = cd::data_type::ChannelLayout::stereo;
        meta.duration_frames = 48000;
        document.assets.insert(bench_id<cd::AssetId>(a, 4),
                               cd::asset::AssetEntry{*cd::asset::BundlePath::from_text("assets/take.wav"),
                                                     "take.wav", cd::asset::Timestamp{},
                                                     cd::asset::ContentHash{}, 0, meta});
    }
    // Counts the multiples of 7 below clips, rounding up: 1,000 clips give 143, and the highest,
    // 142 * 7 = 994, is still in the document. Rounding down would leave the last audio clip
    // unplayed.
    const std::uint32_t audio_clips = (clips + 6) / 7;
    // A clip may name one that is inserted later, as clip 1 plays clip 7, so the references all
    // resolve only after the loop has ended.
    for (std::uint32_t n = 0; n < clips; ++n)
    {
        document.clips.emplace(clip_at(n), generated_clip(n, audio_clips));
        (void)document.clip_tree.insert_clip(clip_at(n), {});
    }
    return document;
}

// The properties, the tree and every clip, as a change touching them all reports them.
std::vector<DocumentChange> every_view_changed(std::uint32_t clips)
{
    // Nothing is applied to the document: these reports only say what to map. Their texts need not
    // match it; the clips are called "Clip 0", "Clip 1" and so on, while the changes say "Clip".
    std::vector<DocumentChange> changes = {
        {DocumentChange::NameChanged{"Benchmark"}},
        {DocumentChange::FolderRenamed{bench_id<cd::FolderId>(0, 10), "Folder"}}};
    for (std::uint32_t n = 0; n < clips; ++n)
        changes.push_back({DocumentChange::Clip{clip_at(n), ClipChange{ClipChange::NameChanged{"Clip"}}}});
    return changes;
}

// Stops the program when the mapping fails, so no timing is ever reported for views that were not
// produced.
DocumentUpdate mapped(const cd::Document& document, const std::vector<DocumentChange>& changes)
{
    auto update = backend::mapping::map_document_views(document, changes);
    if (!update.ok())
        base::fatal_stop("mapping_bench: the generated document maps");
    return std::move(*update);
}

// Writes with `write` into one buffer, grown before the timing starts.
template <class Write> void run_writes(benchmark::State& state, Write write)
{
    // The buffer is moved into the writer and comes back from finish, so its capacity goes round
    // from pass to pass. The first warm pass grows it and the second already runs as the timed
    // ones do.
    std::string buffer;
    for (int warm = 0; warm < 2; ++warm)
    {
        base::json::Writer writer = answer::answer_writer(std::move(buffer));
        write(writer);
        buffer = *std::move(writer).finish();
    }
    // Taken from the last warm pass and used for all iterations, so write must produce the same
    // output each time it is called.
    const std::size_t bytes = buffer.size();
    for (auto _ : state)
    {
        base::json::Writer writer = answer::answer_writer(std::move(buffer));
        write(writer);
        buffer = *std::move(writer).finish();
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["bytes"] = static_cast<double>(bytes);
}

constexpr std::uint32_t whole_document = 1000;

// Maps once, outside the loop, so an iteration pays for serialization alone.
void BM_document_views_baseline(benchmark::State& state)
{
    const cd::Document document = generated_document(whole_document);
    const DocumentUpdate update = mapped(document, every_view_changed(whole_document));
    run_writes(state, [&](base::json::Writer& writer)
               { backend::mapping::serialize_document_update(writer, update); });
    state.SetItemsProcessed(state.iterations() * whole_document);
}
BENCHMARK(BM_document_views_baseline)->Unit(benchmark::kMillisecond);

// Maps inside the callback, so an iteration also pays for building and destroying the update. The
// difference from the baseline is the cost of mapping.
void BM_document_views(benchmark::State& state)
{
    const cd::Document document = generated_document(whole_document);
    const std::vector<DocumentChange> changes = every_view_changed(whole_document);
    run_writes(state, [&](base::json::Writer& writer)
               { backend::mapping::serialize_document_update(writer, mapped(document, changes)); });
    state.SetItemsProcessed(state.iterations() * whole_document);
}
BENCHMARK(BM_document_views)->Unit(benchmark::kMillisecond);

// The changes of one device parameter set on the first channel's filter of a notes clip.
std::vector<DocumentChange> one_param_changed(cd::Document& document)
{
    // 5 % 7 is 5, the notes case of generated_core.
    const std::uint32_t n = 5;
    const cd::clip::mixer::MixerChannel& channel =
        *document.clip(clip_at(n))->mixer.channel(channel_at(n, 0));
    const cd::InputPath target{cd::InputPath::DeviceParam{
        {channel_at(n, 0), channel.steps[2].id, cd::DeviceParamId::checked("cutoff")}}};
    // The edit goes into the document itself, so the later mapping reads the new value. The target
    // was built beforehand from copied ids and does not depend on the channel reference surviving
    // the edit.
    EditOutcome outcome = backend::workspace::project::document::apply_document_entry(
        document, {DocumentEdit::Clip{clip_at(n),
                                      {ClipEdit::SetInputValue{target, cd::ScalarValue::decimal(440.0f)}}}});
    const auto* applied = std::get_if<EditOutcome::Applied>(&outcome.value);
    if (applied == nullptr)
        base::fatal_stop("mapping_bench: the parameter edit applies");
    return applied->changes;
}

// The edit is applied once, before timing; each iteration maps and writes the same reported
// changes again. The other 499 clips are there so that a mapping which walked the whole document
// would show in the result.
void BM_one_clip_edit(benchmark::State& state)
{
    cd::Document document = generated_document(500);
    const std::vector<DocumentChange> changes = one_param_changed(document);
    run_writes(state, [&](base::json::Writer& writer)
               { backend::mapping::serialize_document_update(writer, mapped(document, changes)); });
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_one_clip_edit)->Unit(benchmark::kMicrosecond);

} // namespace mapping_bench
