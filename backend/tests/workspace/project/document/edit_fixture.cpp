// The document edit tests' fixture document, saved-form text and apply-then-undo run.

#include "backend/tests/workspace/project/document/edit_fixture.h"

#include "corvane/src/document/clip/core/notes/notes_core.h"
#include "corvane/src/document/clip/core/stack/stack_core.h"
#include "corvane/src/document/clip/mixer/device/device.h"
#include "corvane/src/document/storage/current_format.h"
#include "corvane/src/document/storage/records/document_v14.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>

namespace document_edit_fixture
{

namespace
{

using cd::InputPath;
using cd::ScalarValue;
using cd::Source;
using cd::clip::Clip;
using cd::clip::mixer::ChannelSource;
using cd::clip::mixer::MixerChannel;
using cd::clip::mixer::Step;
using cd::clip::mixer::StepKind;
using cd::clip::mixer::device::Device;
using cd::clip::mixer::device::DeviceKind;
using cd::clip::modulation::ModulationMapping;
using cd::data_type::ChannelLayout;
using cd::data_type::ChannelType;
using cd::tree::TreeLocation;

// Builds a step with its two leading optional fields empty. The send step in layers_clip is
// written out by hand because it fills the first of them.
Step device_step(cd::StepId id, Device device)
{
    return Step{std::nullopt, std::nullopt, StepKind::device(std::move(device)), id, false};
}

// Sets one parameter and leaves the others as the device kind starts them. A refused key or value
// fails the test and names the key, but the device is still returned, so the run goes on without
// that setting.
Device device_with(DeviceKind kind, std::string_view key, ScalarValue value)
{
    Device device(kind);
    EXPECT_TRUE(device.set_param_value(cd::DeviceParamId::checked(key), value).has_value()) << key;
    return device;
}

// The entry is fixed by its arguments and constants, timestamp included, so the saved text is the
// same on each run. The size is two bytes per frame: the kick's 48000 frames give 96000 bytes and,
// at 48000 Hz, last one second.
cd::asset::AssetEntry asset_entry(std::string_view path, std::uint8_t hash_byte, std::uint64_t frames)
{
    std::array<std::uint8_t, 32> hash{};
    hash.fill(hash_byte);
    cd::asset::AudioAssetMeta meta;
    meta.container = "wav";
    meta.sample_rate = 48000;
    meta.channel_layout = ChannelLayout::mono;
    meta.duration_frames = frames;
    // Pass a path that from_text accepts: the check does not stop the function, and the result is
    // dereferenced right after it.
    auto bundle_path = cd::asset::BundlePath::from_text(path);
    EXPECT_TRUE(bundle_path.ok());
    return cd::asset::AssetEntry{*bundle_path,
                                 std::string(bundle_path->file_name()),
                                 cd::asset::Timestamp{std::chrono::seconds(1'700'000'000)},
                                 cd::asset::ContentHash(hash),
                                 frames * 2,
                                 meta};
}

// The key under which kick_clip and lead_clip route their core's sound to a mixer channel.
ChannelSource core_output()
{
    return ChannelSource{ChannelSource::CoreOutput{cd::OutputId::checked("output")}};
}

// An instance's output is one of its clip's output channels, named by the channel's id.
ChannelSource layer_output(cd::InstanceId layer, cd::ChannelId channel)
{
    // The channel must belong to the clip the layer plays: kick_layer holds the kick clip, so its
    // output is named after kick_out.
    return ChannelSource{ChannelSource::InstanceOutput{layer, cd::OutputId::checked(channel.to_string())}};
}

// Adds the source behind those already on the target, so the order of the calls is the order of
// the list. A value returned by connect_modulation_source is a refusal, the reverse of
// set_param_value above, where a value means success.
void connect(Clip& clip, const InputPath& target, Source source, ModulationMapping mapping)
{
    // The count of present sources is also the index just past the last one: 0 for the first
    // connection, 1 for the second.
    const std::size_t end = clip.modulation_sources(target).size();
    EXPECT_FALSE(clip.connect_modulation_source(target, end, {source, mapping}).has_value());
}

ModulationMapping depth(float value)
{
    return ModulationMapping{ModulationMapping::Number{value}};
}

// The simplest clip of the three: one input, one channel with a single gain step, and the core's
// output routed to that channel.
Clip kick_clip()
{
    Clip clip = Clip::create("Kick", corvane_test::audio_core(ids::kick_asset, 0, 0, 44100, 48000));
    clip.color.palette_index = 3;
    clip.insert_input_at(ids::kick_level, corvane_test::decimal_input(0.8f, 0.0f, 1.0f), 0);
    clip.mixer.push_channel(ids::kick_out,
                            MixerChannel{{device_step(ids::kick_gain, Device(DeviceKind::gain))},
                                         "Out",
                                         ChannelType::audio(ChannelLayout::mono)});
    // Names the channel pushed just above, as does the route on the next line, so both come after
    // it.
    clip.mixer.mark_output(ids::kick_out);
    clip.connections.outputs.insert_or_assign(core_output(), ids::kick_out);
    return clip;
}

// The clip with the modulation: two inputs, an LFO and a three-step channel, with two sources on
// the gain and the core's bpm following the tempo.
Clip lead_clip()
{
    // Creation can be refused, so the result is checked before it is moved into the clip. The
    // length is given in ticks, here four whole beats.
    auto core = cd::clip::core::notes::NotesCore::create(
        cd::clip::core::timeline::Beats{4 * cd::clip::core::timeline::Beats::ticks_per_beat});
    EXPECT_TRUE(core.ok());
    Clip clip = Clip::create("Lead", std::move(*core));
    clip.description = "A plucked lead";
    clip.is_public = true;
    clip.insert_input_at(ids::lead_cutoff, corvane_test::decimal_input(0.5f, 0.0f, 1.0f), 0);
    clip.insert_input_at(ids::lead_gate, corvane_test::bool_input(true), 1);
    clip.modulators.insert_modulator_at(ids::lead_lfo, corvane_test::lfo(2.0f, true, "Wobble"), 0);
    clip.mixer.push_channel(
        ids::lead_out,
        MixerChannel{{device_step(ids::lead_synth, Device(DeviceKind::subtractive)),
                      device_step(ids::lead_filter,
                                  device_with(DeviceKind::filter, "cutoff", ScalarValue::decimal(1200.0f))),
                      device_step(ids::lead_gain, Device(DeviceKind::gain))},
                     std::nullopt,
                     ChannelType::notes()});
    clip.mixer.mark_output(ids::lead_out);
    clip.connections.outputs.insert_or_assign(core_output(), ids::lead_out);
    // Two sources on one target with different depths, 0.25 at index 0 and 0.5 at index 1, so a
    // change of order or a mix-up between them shows in the saved text.
    connect(clip, lead_gain_target(), Source::modulator(ids::lead_lfo), depth(0.25f));
    connect(clip, lead_gain_target(), Source::input(ids::lead_cutoff), depth(0.5f));
    // The base is set apart from the source list, and only an input or a context may drive it, not
    // a modulator.
    clip.set_modulation_base(lead_bpm_target(), Source::context(cd::clip::context::ContextKind::tempo));
    return clip;
}

// A stack of two layers that play the other two clips. It holds them by id only, so the layer,
// input and channel ids used here must match those in kick_clip and lead_clip.
Clip layers_clip()
{
    Clip clip = Clip::create("Layers", cd::clip::core::AnyClipCore(cd::clip::core::stack::StackCore{
                                           {ids::kick_layer, ids::lead_layer}}));
    clip.core_input_values.insert_or_assign(cd::clip::core::stack::StackCore::layer_input_id(ids::lead_layer),
                                            ScalarValue::boolean(false));
    // The instance ids are the same ones the stack core lists above; core and instance map have to
    // agree.
    clip.instances.emplace(ids::kick_layer, cd::clip::ClipInstance{ids::kick, {}, {}});
    clip.instances.emplace(ids::lead_layer, cd::clip::ClipInstance{ids::lead, {}, {}});
    // at() throws for an unknown id, so the instances are put in first. The 0.75 is this layer's
    // own value for an input that lead_clip creates with 0.5.
    clip.instances.at(ids::lead_layer)
        .input_values.insert_or_assign(ids::lead_cutoff, ScalarValue::decimal(0.75f));
    // Gives this layer a tempo of 140 where the document has 120.
    clip.instances.at(ids::kick_layer)
        .context_values.insert_or_assign(cd::clip::context::ContextKind::tempo, ScalarValue::decimal(140.0f));
    clip.insert_input_at(ids::layers_mix, corvane_test::decimal_input(0.5f, 0.0f, 1.0f), 0);
    clip.modulators.insert_modulator_at(ids::layers_random, corvane_test::random_modulator(7, false), 0);
    clip.mixer.push_channel(ids::layers_main,
                            MixerChannel{{device_step(ids::layers_pan, Device(DeviceKind::pan)),
                                          device_step(ids::layers_main_gain, Device(DeviceKind::gain))},
                                         "Main",
                                         ChannelType::audio(ChannelLayout::stereo)});
    // The drums channel is not marked as an output. It reaches the main channel through its send
    // step, which names layers_main, pushed before it.
    clip.mixer.push_channel(
        ids::layers_drums,
        MixerChannel{
            {device_step(ids::layers_drums_gain,
                         device_with(DeviceKind::gain, "gain", ScalarValue::decimal(-6.0f))),
             Step{"To main", std::nullopt, StepKind::send(ids::layers_main), ids::layers_send, false}},
            "Drums",
            ChannelType::audio(ChannelLayout::mono)});
    clip.mixer.mark_output(ids::layers_main);
    // The kick goes through the drums channel and the lead straight to main, so both kinds of
    // route are in the fixture.
    clip.connections.outputs.insert_or_assign(layer_output(ids::kick_layer, ids::kick_out),
                                              ids::layers_drums);
    clip.connections.outputs.insert_or_assign(layer_output(ids::lead_layer, ids::lead_out), ids::layers_main);
    // This input also has the fixed value 0.75 set above, so the fixture covers a target that
    // holds a value and a source together. The next call does the same with a base and the tempo
    // of 140.
    connect(clip, lead_layer_cutoff_target(), Source::input(ids::layers_mix), depth(1.0f));
    clip.set_modulation_base(kick_layer_tempo_target(),
                             Source::context(cd::clip::context::ContextKind::tempo));
    return clip;
}

void place(cd::Document& document, cd::ClipId id, Clip clip, std::optional<cd::FolderId> parent)
{
    EXPECT_TRUE(document.insert_clip(id, TreeLocation{parent, std::nullopt}, std::move(clip)).ok());
}

// A parent folder has to be in the tree before anything is put in it, so the order of calls in
// edit_document matters.
void add_folder(cd::Document& document, cd::FolderId id, std::string name, std::optional<cd::FolderId> parent)
{
    EXPECT_TRUE(
        document.clip_tree.insert_folder(std::move(name), id, TreeLocation{parent, std::nullopt}).ok());
}

} // namespace

// Makes sense only inside the lead clip, whose lead_out channel holds the lead_gain step.
InputPath lead_gain_target()
{
    return InputPath{InputPath::DeviceParam{
        cd::DeviceParamPath{ids::lead_out, ids::lead_gain, cd::DeviceParamId::checked("gain")}}};
}

InputPath lead_bpm_target()
{
    return InputPath{InputPath::CoreInput{cd::CoreInputId::checked("bpm")}};
}

// Joins a layer of the layers clip with an input of the lead clip that the layer plays.
InputPath lead_layer_cutoff_target()
{
    return InputPath{InputPath::InstanceInput{ids::lead_layer, ids::lead_cutoff}};
}

InputPath kick_layer_tempo_target()
{
    return InputPath{InputPath::InstanceContext{ids::kick_layer, cd::clip::context::ContextKind::tempo}};
}

// Builds a new document on each call, so a test may change its copy freely. The tree has Drums,
// holding Kicks with the kick clip and then the layers clip, followed by the lead clip and an
// empty Sketches folder beside Drums.
cd::Document edit_document()
{
    cd::Document document;
    document.id = base::Uuid(std::array<std::uint8_t, 16>{0xed, 0xed});
    document.name = "Night Drive";
    document.authors = {"Ann", "Bo"};
    document.description = "A sketch";
    document.sample_rate = 48000;
    document.context_values.emplace(cd::clip::context::ContextKind::tempo, ScalarValue::decimal(120.0f));
    document.assets.insert(ids::kick_asset, asset_entry("assets/kick.wav", 0x01, 48000));
    // None of the three clips uses the snare asset, unlike the kick asset, which kick_clip plays.
    document.assets.insert(ids::snare_asset, asset_entry("assets/snare.wav", 0x02, 24000));
    add_folder(document, ids::drums, "Drums", std::nullopt);
    add_folder(document, ids::kicks, "Kicks", ids::drums);
    place(document, ids::kick, kick_clip(), ids::kicks);
    // Goes in before the lead clip it refers to, and the insertion is still expected to succeed.
    place(document, ids::layers, layers_clip(), ids::drums);
    place(document, ids::lead, lead_clip(), std::nullopt);
    add_folder(document, ids::sketches, "Sketches", std::nullopt);
    return document;
}

// Joins the saved files into one string, each under a heading, so two document states can be
// compared with a single check and a difference shows which file it is in.
std::string stored_text(const cd::Document& document)
{
    // The generator name and version are fixed here so that the text depends on the document
    // alone.
    auto texts = cd::storage::folder_texts(document.collect_for_save(),
                                           cd::storage::Generator{"corvane-vessik", "0.0.0-test"});
    if (!texts.ok())
    {
        // Records a failure and still returns a string. Two refused documents could give equal
        // texts, but the test fails regardless.
        ADD_FAILURE() << "the saved form is refused: " << texts.error().message;
        return texts.error().message;
    }
    std::string text = "document.json\n" + texts->document + "clips.json\n" + texts->clips +
                       "clip_tree.json\n" + texts->clip_tree + "assets.json\n" + texts->assets;
    for (const auto& [id, clip_text] : texts->clip_files)
        text += "clip " + id.to_string() + "\n" + clip_text;
    return text;
}

// Applies the edits in order, then undoes those that took effect. It checks nothing itself: the
// caller reads both outcome lists and compares the document.
AppliedAndUndone apply_and_undo(cd::Document& document, std::vector<edits::DocumentEdit> edits)
{
    AppliedAndUndone run;
    std::vector<edits::DocumentEdit> inverses;
    // The parameter shares its name with the namespace, which works because a name before :: is
    // looked up only among namespaces and types.
    for (edits::DocumentEdit& edit : edits)
    {
        // A refused edit does not stop the run; the edits after it are still applied.
        run.outcomes.push_back(edits::apply_document_entry(document, std::move(edit)));
        // Only applied edits have an inverse, so three edits with the second refused give three
        // outcomes and two undo outcomes. The inverse is moved out, so the one left in the outcome
        // must not be used.
        if (auto* applied = std::get_if<edits::EditOutcome::Applied>(&run.outcomes.back().value))
            inverses.push_back(std::move(applied->inverse));
    }
    // Backwards, because each inverse fits the document as it was right after its own edit. If a
    // folder is added and then a clip put in it, the clip has to leave first.
    for (auto inverse = inverses.rbegin(); inverse != inverses.rend(); ++inverse)
        run.undo_outcomes.push_back(edits::apply_document_entry(document, std::move(*inverse)));
    return run;
}

} // namespace document_edit_fixture
