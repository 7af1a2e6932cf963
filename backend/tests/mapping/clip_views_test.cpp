/*
 * Checks the answer view that map_clip_details builds from one clip and the document's assets.
 * small_document supplies a common set of clips, and the tests map some of them and compare the
 * results with views that are mostly written out in place. Some tests first replace a core, a mode
 * or an asset entry to reach a special case, and since each test builds its own document, such a
 * change does not reach another test. A mapping can also fail, and the frame range test then
 * compares the error and the log lines caught by a recording sink.
 */
#include "backend/src/mapping/clip_views.h"

#include "backend/src/mapping/channel_views.h"
#include "backend/tests/mapping/support.h"
#include "backend/tests/support/log_sinks.h"
#include "corvane/src/document/clip/core/timeline/beats.h"
#include "corvane/tests/build/support/document_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace mapping_clip_views_test
{

namespace answer = backend::protocol::answer;
namespace core = corvane::document::clip::core;
using backend::mapping::map_clip_details;
using backend_test::LoggedRecord;
using backend_test::RecordingSink;
using backend_test::ScopedSink;
using core::timeline::Beats;
using corvane::document::AssetId;
using corvane::document::ChannelId;
using corvane::document::ClipId;
using corvane::document::ClipInputId;
using corvane::document::CoreInputId;
using corvane::document::InputPath;
using corvane::document::InstanceId;
using corvane::document::LaneId;
using corvane::document::ModulatorId;
using corvane::document::ModulatorParamId;
using corvane::document::OutputId;
using corvane::document::ScalarValue;
using corvane::document::Source;
using corvane::document::clip::mixer::ChannelSource;
using corvane::document::clip::mixer::MixerChannel;
using corvane::document::clip::modulation::ModulationMapping;
using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;
using mapping_support::clip_id;
using mapping_support::instance_id;

constexpr std::int64_t beat = Beats::ticks_per_beat;
// The largest unsigned 32 bit value, 2^32 - 1. Frame positions in a view have that width, so this
// frame still maps while 4294967296 is refused.
constexpr std::int64_t last_frame = 4294967295;

const AssetId asset = corvane_test::id_with<AssetId>(0xa5, 1);
const AssetId missing_asset = corvane_test::id_with<AssetId>(0xa5, 2);

const ClipId kick = clip_id(1);
const ClipId ghost = clip_id(2);
const ClipId drums = clip_id(3);
const ClipId arp = clip_id(4);
const ClipId pick = clip_id(5);
const ClipId repeat = clip_id(6);
const ClipId melody = clip_id(7);
const ClipId song = clip_id(8);

// The number given to instance_id comes back inside core input ids. layer_2 is 2 and its enabled
// input ends in 000000000002, and option is 4 and its weight input ends in 000000000004, so
// renumbering an instance means changing those strings as well.
const InstanceId layer_1 = instance_id(1);
const InstanceId layer_2 = instance_id(2);
const InstanceId stage = instance_id(3);
const InstanceId option = instance_id(4);
const InstanceId looped = instance_id(5);
const InstanceId item = instance_id(6);

const ClipInputId kick_switch = corvane_test::id_with<ClipInputId>(0x22, 1);
const ClipInputId level = corvane_test::id_with<ClipInputId>(0x22, 2);
const ChannelId kick_out = corvane_test::id_with<ChannelId>(0x33, 1);
const ChannelId drums_out = corvane_test::id_with<ChannelId>(0x33, 2);
const ModulatorId wobble = corvane_test::id_with<ModulatorId>(0x55, 1);
const ModulatorId jitter = corvane_test::id_with<ModulatorId>(0x55, 2);
const LaneId lane = corvane_test::id_with<LaneId>(0x1a, 1);
const core::notes::NoteId note = corvane_test::id_with<core::notes::NoteId>(0x70, 1);

const ChannelType mono = ChannelType::audio(ChannelLayout::mono);
const ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);

// 00 01 02 … 1f.
corvane::document::asset::ContentHash counting_hash()
{
    // The values count up, so each byte has a known place in the hex text. Byte 10 must come out
    // as 0a and byte 31 as 1f, 64 characters in total, so a dropped leading zero or a reversed
    // order would show in the audio clip's expected hash.
    std::array<std::uint8_t, 32> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    return corvane::document::asset::ContentHash(bytes);
}

core::AnyClipCore notes_core(std::int64_t start, std::int64_t length)
{
    // The result of create is dereferenced without a check, so start and length must be values it
    // accepts. Both are in ticks: notes_core(beat, beat / 2) makes a note that starts at beat 1
    // and lasts half a beat, in content 4 beats long.
    return *core::notes::NotesCore::create(
        Beats{4 * beat}, {{note, core::notes::Note{Beats{start}, Beats{length}, 60.0f, 0.8f}}});
}

core::AnyClipCore timeline_core(std::int64_t position)
{
    core::timeline::Timeline timeline = *core::timeline::Timeline::create(Beats{8 * beat});
    // The lane goes in first because place_item names the lane it places into. A refused placement
    // marks the test as failed but does not end this function, which still returns the timeline.
    timeline.insert_lane(0, lane, core::timeline::Lane{"Drums", {}});
    EXPECT_TRUE(timeline.place_item(lane, item, Beats{position}).ok());
    return core::AnyClipCore(std::move(timeline));
}

// The stereo channel of the drums, with its default pan and gain.
const MixerChannel& drums_channel()
{
    // Static, so the returned reference stays valid after the call and small_document and the
    // stack test work from the same object. One puts it in the mixer and the other maps it for the
    // expected view, so nothing set at creation can differ between them.
    static const MixerChannel channel = MixerChannel::with_default_steps("Bus", stereo);
    return channel;
}

// A clip of each core kind, all playing the kick; the ghost plays an asset the registry lacks.
corvane::document::Document small_document()
{
    corvane_test::DocumentFixture f;
    f.asset(asset, 1000, 44100, ChannelLayout::stereo);
    // The four frame numbers are head start, body start, tail start and tail end. The view groups
    // them differently: 10, 20, 900 and 1000 become the range {10, 1000} and the body {20, 900}.
    f.clip(kick, corvane_test::audio_core(asset, 10, 20, 900, 1000), "Kick")
        .input(kick, kick_switch, corvane_test::bool_input(true))
        .output(kick, kick_out, mono);
    f.clip(ghost, corvane_test::audio_core(missing_asset, 0, 0, 48000, 96000));
    // Both layers play the kick but carry different overrides: layer_1 sets the kick's switch to
    // false and layer_2 sets a tempo of 90. With equal overrides, a mapping that mixed up the two
    // instances would go unnoticed.
    f.clip(drums, corvane_test::stack_core(), "Drums")
        .instance(drums, layer_1, kick)
        .instance(drums, layer_2, kick)
        .instance_value(drums, layer_1, kick_switch, ScalarValue::boolean(false))
        .instance_tempo(drums, layer_2, 90.0f)
        .input(drums, level, corvane_test::decimal_input(0.5f, 0.0f, 1.0f))
        .core_value(drums, "enabled:00000000-0000-0040-0000-000000000002", ScalarValue::boolean(false))
        .modulator(drums, wobble, corvane_test::lfo(2.0f, true, "Wobble"))
        .modulator(drums, jitter, corvane_test::random_modulator(7, false))
        .modulation(drums,
                    InputPath{InputPath::ModulatorParam{wobble, ModulatorParamId::checked("frequency")}},
                    Source::input(level), 0.5f);
    f.clip(arp, corvane_test::sequence_core()).instance(arp, stage, kick);
    f.clip(pick, core::AnyClipCore(core::choice::ChoiceCore{{option}, {core::choice::ChoiceMode::Random{7}}}))
        .instance(pick, option, kick);
    f.clip(repeat, core::AnyClipCore(core::loop::LoopCore{looped, core::loop::LoopMode::count}))
        .instance(repeat, looped, kick);
    f.clip(melody, notes_core(beat, beat / 2), "Melody")
        .core_value(melody, "bpm", ScalarValue::decimal(90.0f));
    f.clip(song, timeline_core(5 * beat / 2)).instance(song, item, kick);
    corvane::document::Document document = f.document();
    // The entry is taken out, given its hash and put back under the same id, so the kick still
    // finds its asset. The result of remove can be dereferenced at once because the fixture
    // registered this asset above.
    corvane::document::asset::AssetEntry hashed = *document.assets.remove(asset);
    hashed.content_hash = counting_hash();
    document.assets.insert(asset, std::move(hashed));
    corvane::document::clip::Clip& kick_clip = document.clips.at(kick);
    kick_clip.connections.outputs.insert_or_assign(
        ChannelSource{ChannelSource::CoreOutput{OutputId::checked("output")}}, kick_out);
    corvane::document::clip::Clip& drums_clip = document.clips.at(drums);
    drums_clip.input_entry(level)->name = "Level";
    drums_clip.input_entry(level)->description = "How loud";
    // The channel is added before it is marked as an output and connected. Its source is the
    // output of the instance layer_1, whereas the kick's channel is fed by the output of the
    // kick's own core, so the two clips cover both forms of channel source.
    drums_clip.mixer.push_channel(drums_out, drums_channel());
    drums_clip.mixer.mark_output(drums_out);
    drums_clip.connections.outputs.insert_or_assign(
        ChannelSource{ChannelSource::InstanceOutput{layer_1, OutputId::checked("output")}}, drums_out);
    return document;
}

answer::ClipView mapped(const corvane::document::Document& document, const ClipId& id)
{
    // The id must belong to a clip of the document, because the lookup is dereferenced at once. If
    // the mapping fails, the test is marked as failed and an empty view is returned, so the
    // caller's comparison still runs without reading a view out of an error.
    auto view = map_clip_details(id, *document.clip(id), document.assets);
    EXPECT_TRUE(view.ok());
    return view.ok() ? *view : answer::ClipView{};
}

// The four empty fields are the lower bound, the upper bound, the modulation range and the drag. A
// boolean has none of them, while the BPM input of the notes clip fills all four.
answer::InputParamView plain_bool(std::string name, bool default_value)
{
    return {std::move(name), ScalarValue::boolean(default_value), std::nullopt, std::nullopt, std::nullopt,
            std::nullopt};
}

TEST(MapClipDetails, AudioClipWithItsAssetAndOutput)
{
    answer::ClipView expected;
    expected.clip.name = "Kick";
    expected.clip.kind = answer::ClipCoreKind::audio;
    expected.clip.inputs_order = {kick_switch};
    // The same input appears twice with different names. It has no name of its own, so the
    // parameter view falls back to "Input", while the input's own view further down leaves the
    // name absent. In the stack test the name "Level" shows up in both.
    expected.clip.inputs.entries = {{kick_switch, plain_bool("Input", true)}};
    expected.clip.connections.outputs = {
        {ChannelSource{ChannelSource::CoreOutput{OutputId::checked("output")}}, kick_out}};
    expected.core = answer::AudioCoreView{asset,
                                          {10, 1000},
                                          {20, 900},
                                          answer::AudioShapeView{44100, ChannelLayout::stereo, 1000},
                                          "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
                                          {core::audio::LoadMode::InMemory{}}};
    expected.inputs.entries = {
        {kick_switch, answer::ClipInputView{std::nullopt, "", answer::BoolInputContent{true}}}};
    expected.mixer = answer::MixerView{{kick_out}, {kick_out}};
    expected.channels.entries = {{kick_out, answer::ChannelView{std::nullopt, mono, mono, {}}}};

    EXPECT_EQ(mapped(small_document(), kick), expected);
}

TEST(MapClipDetails, StackClipWithInputsModulatorsMixerAndInstances)
{
    const CoreInputId enabled_1 = CoreInputId::checked("enabled:00000000-0000-0040-0000-000000000001");
    const CoreInputId enabled_2 = CoreInputId::checked("enabled:00000000-0000-0040-0000-000000000002");
    const ModulatorParamId bipolar = ModulatorParamId::checked("bipolar");
    const ModulatorParamId frequency = ModulatorParamId::checked("frequency");
    answer::ClipView expected;
    expected.clip.name = "Drums";
    expected.clip.kind = answer::ClipCoreKind::stack;
    expected.clip.inputs_order = {level};
    // The modulation range spans the distance between the bounds in both directions: 1.0 - 0.0
    // gives -1.0 to 1.0.
    expected.clip.inputs.entries = {
        {level, answer::InputParamView{
                    "Level", ScalarValue::decimal(0.5f), 0.0f, 1.0f,
                    answer::ModulationRangeView{-1.0f, 1.0f, 0.0f, answer::PlainFormat{}, std::nullopt},
                    std::nullopt}}};
    // The names count the layers from 1 in instance order. Switching layer 2 off leaves its
    // declared default at true; the false appears in core_input_values, where layer 1 has no entry
    // because no value was set for it.
    expected.clip.core_inputs.entries = {{enabled_1, plain_bool("Layer 1 Enabled", true)},
                                         {enabled_2, plain_bool("Layer 2 Enabled", true)}};
    expected.clip.core_input_values.entries = {{enabled_2, ScalarValue::boolean(false)}};
    expected.clip.connections.modulations = {answer::ModulationView{
        InputPath{InputPath::ModulatorParam{wobble, frequency}},
        std::nullopt,
        {answer::ModulationSourceView{Source::input(level),
                                      ModulationMapping{ModulationMapping::Number{0.5f}}}}}};
    expected.clip.connections.outputs = {
        {ChannelSource{ChannelSource::InstanceOutput{layer_1, OutputId::checked("output")}}, drums_out}};
    expected.clip.instances = {layer_1, layer_2};
    expected.core = answer::StackCoreView{{{layer_1, enabled_1}, {layer_2, enabled_2}}};
    expected.inputs.entries = {
        {level,
         answer::ClipInputView{"Level", "How loud", answer::DecimalInputContent{false, 0.5f, 0.0f, 1.0f}}}};
    expected.patch.modulators = {wobble, jitter};
    const answer::NumberRangeView frequency_range{0.01f, 20.0f,
                                                  answer::DragSpec{answer::ValueScale::log, 0.01f, 80.0f}};
    // Each modulator lists the parameters it has: bipolar and frequency for the LFO, just bipolar
    // for the random one. The boolean parameter carries no number range. The 7 passed to
    // random_modulator has no field in the expected view, so a change of that number would not
    // alter it.
    expected.modulators.entries = {
        {wobble,
         answer::ModulatorView{"Wobble",
                               answer::LfoContentView{2.0f, true},
                               {{bipolar, corvane::document::ValueKind::bool_, std::nullopt},
                                {frequency, corvane::document::ValueKind::decimal, frequency_range}}}},
        {jitter, answer::ModulatorView{std::nullopt,
                                       answer::RandomContentView{false},
                                       {{bipolar, corvane::document::ValueKind::bool_, std::nullopt}}}}};
    expected.mixer = answer::MixerView{{drums_out}, {drums_out}};
    // The channel's own view is the channel views' business; the clip puts it under its id.
    expected.channels.entries = {{drums_out, backend::mapping::channel_view(drums_channel())}};
    // The two kinds of override stay apart in an instance view: the second field holds values for
    // the inputs of the played clip, the third holds context values such as the tempo.
    answer::InstanceView first{kick, {}, {}};
    first.input_values.entries = {{kick_switch, ScalarValue::boolean(false)}};
    const answer::InstanceView second{
        kick, {}, {{corvane::document::clip::context::ContextKind::tempo, ScalarValue::decimal(90.0f)}}};
    expected.instances.entries = {{layer_1, first}, {layer_2, second}};

    const answer::ClipView view = mapped(small_document(), drums);

    EXPECT_EQ(view, expected);
    // The expected channel was made by channel_view itself, so the comparison above would also
    // pass if both sides lost their devices. These checks pin one channel with two devices.
    ASSERT_EQ(view.channels.size(), 1u);
    EXPECT_EQ(view.channels.entries[0].second.devices.size(), 2u);
}

TEST(MapClipDetails, NotesClipWithItsTempoInput)
{
    const CoreInputId bpm = CoreInputId::checked("bpm");
    const answer::DragSpec drag{answer::ValueScale::linear, 1.0f, 2.0f};
    answer::ClipView expected;
    expected.clip.name = "Melody";
    expected.clip.kind = answer::ClipCoreKind::notes;
    // The declared input keeps its default of 120 although the clip sets 90, which is listed
    // separately in core_input_values. The modulation range again follows from the bounds: 999 -
    // 20 gives -979 to 979.
    expected.clip.core_inputs.entries = {
        {bpm, answer::InputParamView{
                  "BPM", ScalarValue::decimal(120.0f), 20.0f, 999.0f,
                  answer::ModulationRangeView{-979.0f, 979.0f, 30.0f, answer::PlainFormat{}, drag}, drag}}};
    expected.clip.core_input_values.entries = {{bpm, ScalarValue::decimal(90.0f)}};
    expected.core = answer::NotesCoreView{{{note, 1.0, 0.5, 60.0f, 0.8f}}, 4.0};

    EXPECT_EQ(mapped(small_document(), melody), expected);
}

// A clip of small_document with the kind and core view it must map to. The other parts of a view
// are left to the tests above, which compare whole views.
struct CoreCase
{
    const char* name;
    ClipId clip;
    answer::ClipCoreKind kind;
    answer::ClipCoreView core;
};

TEST(MapClipDetails, EachCoreKind)
{
    // An unknown asset does not make the mapping fail. The ghost's asset id, range and body come
    // from the clip and are still present, while the shape and the hash come from the asset's
    // entry and are therefore absent.
    const CoreCase cases[] = {
        {"AudioOnAMissingAsset", ghost, answer::ClipCoreKind::audio,
         answer::AudioCoreView{missing_asset,
                               {0, 96000},
                               {0, 48000},
                               std::nullopt,
                               std::nullopt,
                               {core::audio::LoadMode::InMemory{}}}},
        {"Sequence", arp, answer::ClipCoreKind::sequence, answer::SequenceCoreView{{stage}}},
        {"RandomChoice", pick, answer::ClipCoreKind::choice,
         answer::ChoiceCoreView{
             {{option, CoreInputId::checked("weight:00000000-0000-0040-0000-000000000004")}},
             {core::choice::ChoiceMode::Random{7}}}},
        {"CountedLoop", repeat, answer::ClipCoreKind::loop,
         answer::LoopCoreView{looped, core::loop::LoopMode::count}},
        {"Timeline", song, answer::ClipCoreKind::timeline,
         answer::TimelineCoreView{{answer::LaneView{lane, "Drums", {{item, 2.5}}}}, 8.0}},
    };
    const corvane::document::Document document = small_document();
    for (const CoreCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const answer::ClipView view = mapped(document, c.clip);
        EXPECT_EQ(view.clip.kind, c.kind);
        EXPECT_EQ(view.core, c.core);
    }
}

TEST(MapClipDetails, ChoiceBySelectionStillNamesEachWeightInput)
{
    corvane::document::Document document = small_document();
    auto& choice = std::get<core::choice::ChoiceCore>(document.clips.at(pick).core.value());
    choice.mode = {core::choice::ChoiceMode::Selection{}};

    const answer::ClipView view = mapped(document, pick);

    EXPECT_EQ(view.core, (answer::ClipCoreView{answer::ChoiceCoreView{
                             {{option, CoreInputId::checked("weight:00000000-0000-0040-0000-000000000004")}},
                             {core::choice::ChoiceMode::Selection{}}}}));
    // In selection mode the core view still names a weight input for the option, but the clip
    // declares just the selection input. Code that reads the view must not expect to find each
    // named weight id among the core inputs.
    std::vector<CoreInputId> declared;
    for (const auto& [id, input] : view.clip.core_inputs)
        declared.push_back(id);
    EXPECT_EQ(declared, std::vector<CoreInputId>{CoreInputId::checked("selection")});
}

struct TickCase
{
    const char* name;
    std::int64_t ticks;
    double beats;
};

TEST(MapClipDetails, TicksBecomeBeats)
{
    // The results are compared exactly, without a tolerance. That works because the tick counts
    // fit a double without rounding, even 1000000 beats at about 1.24e15 ticks, and because a beat
    // divides evenly by 3: 413952000 / 1241856000 rounds to the same double as 1.0 / 3.0.
    const TickCase cases[] = {
        {"OneBeat", beat, 1.0},
        {"ManyWholeBeats", 1000000 * beat, 1000000.0},
        {"Half", beat / 2, 0.5},
        {"Third", beat / 3, 1.0 / 3.0},
        {"OneTick", 1, 1.0 / 1241856000.0},
        {"Zero", 0, 0.0},
        {"NegativeWhole", -2 * beat, -2.0},
        {"NegativeQuarter", -beat / 4, -0.25},
    };
    for (const TickCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        corvane::document::Document document = small_document();
        // One tick count serves as the note's start, the note's length and the timeline item's
        // position, so each row checks three conversions. The sizes are asserted before the
        // elements are read, since indexing an empty list would be undefined.
        document.clips.at(melody).core = notes_core(c.ticks, c.ticks);
        document.clips.at(song).core = timeline_core(c.ticks);

        const auto notes = std::get<answer::NotesCoreView>(mapped(document, melody).core);
        const auto timeline = std::get<answer::TimelineCoreView>(mapped(document, song).core);

        ASSERT_EQ(notes.notes.size(), 1u);
        EXPECT_EQ(notes.notes[0].start_beats, c.beats);
        EXPECT_EQ(notes.notes[0].length_beats, c.beats);
        ASSERT_EQ(timeline.lanes.size(), 1u);
        ASSERT_EQ(timeline.lanes[0].items.size(), 1u);
        EXPECT_EQ(timeline.lanes[0].items[0].position, c.beats);
    }
}

// A row with a log line also expects the mapping to fail with an AudioBeyondFrameRange error that
// names the ghost. A row without one expects a view and an empty log.
struct FrameCase
{
    const char* name;
    // The asset's frame count; none: the registry lacks the asset.
    std::optional<std::uint64_t> frames;
    core::audio::ClipRange range;
    // The line logged; none: the view is made.
    std::optional<LoggedRecord> logged;
};

// An asset that is too long is logged as an error, a range that is too long as a warning. Both
// lines name the ghost because the test using them maps no other clip.
LoggedRecord asset_line(const char* frames)
{
    return {base::log::Level::error,
            "vessik::mapping",
            "audio asset is too long for Vessik to address",
            {{"clip", ghost.to_string()}, {"frames", frames}}};
}

LoggedRecord range_line(const char* end)
{
    // The end field holds the boundary that did not fit, which need not be the tail end: for the
    // range {-1, 0, 10, 20} it is -1.
    return {base::log::Level::warn,
            "vessik::mapping",
            "audio clip range is too long for Vessik to address",
            {{"clip", ghost.to_string()}, {"end", end}}};
}

TEST(MapClipDetails, FramesAnUnsigned32BitPositionReaches)
{
    constexpr std::int64_t past = last_frame + 1;
    // Most rows come in pairs one frame apart. Cut down to 32 bits, 4294967296 would turn into 0
    // and pass for a real position, so it has to be refused before the conversion. The boundaries
    // are kept in ascending order, so moving an early one past the limit takes the later ones with
    // it.
    const FrameCase cases[] = {
        {"AssetAtTheLimit", last_frame, {0, 0, 10, 20}, std::nullopt},
        {"AssetPastTheLimit", last_frame + 1, {0, 0, 10, 20}, asset_line("4294967296")},
        {"HeadStartAtTheLimit", std::nullopt, {last_frame, last_frame, last_frame, last_frame}, std::nullopt},
        {"HeadStartPastTheLimit", std::nullopt, {past, past, past, past}, range_line("4294967296")},
        {"BodyStartAtTheLimit", std::nullopt, {0, last_frame, last_frame, last_frame}, std::nullopt},
        {"BodyStartPastTheLimit", std::nullopt, {0, past, past, past}, range_line("4294967296")},
        {"TailStartAtTheLimit", std::nullopt, {0, 0, last_frame, last_frame}, std::nullopt},
        {"TailStartPastTheLimit", std::nullopt, {0, 0, past, past}, range_line("4294967296")},
        {"TailEndAtTheLimit", std::nullopt, {0, 0, 0, last_frame}, std::nullopt},
        {"TailEndPastTheLimit", std::nullopt, {0, 0, 0, past}, range_line("4294967296")},
        {"FarTailEnd",
         std::nullopt,
         {0, 0, 0, std::numeric_limits<std::int64_t>::max()},
         range_line("9223372036854775807")},
        // A boundary before the first frame would wrap to a far one.
        {"BeforeTheFirstFrame", std::nullopt, {-1, 0, 10, 20}, range_line("-1")},
        // The asset's length is looked at first.
        {"AssetAndRangePast", last_frame + 1, {0, 0, 0, past}, asset_line("4294967296")},
    };
    for (const FrameCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        corvane::document::Document document = small_document();
        // A row with a frame count plays the registered asset, whose length is overwritten below.
        // The other rows play the missing asset, so no asset length takes part and the range alone
        // decides the result.
        const AssetId played = c.frames ? asset : missing_asset;
        if (c.frames)
        {
            corvane::document::asset::AssetEntry entry = *document.assets.remove(asset);
            std::get<corvane::document::asset::AudioAssetMeta>(entry.kind).duration_frames = *c.frames;
            document.assets.insert(asset, std::move(entry));
        }
        document.clips.at(ghost).core = corvane_test::audio_core(
            played, c.range.head_start, c.range.body_start, c.range.tail_start, c.range.tail_end);
        // The sink goes in after the document is built, so the records come from the mapping. The
        // log is declared before the guard because locals are destroyed in reverse order, which
        // lets it outlive the guard that refers to it.
        RecordingSink log;
        const ScopedSink installed(log);

        auto view = map_clip_details(ghost, document.clips.at(ghost), document.assets);

        if (c.logged)
        {
            ASSERT_FALSE(view.ok());
            EXPECT_EQ(view.error(), answer::QueryError{answer::QueryError::AudioBeyondFrameRange{ghost}});
            EXPECT_EQ(log.records(), std::vector<LoggedRecord>{*c.logged});
            // A failed mapping has no view, so the checks below, which dereference it, must be
            // skipped.
            continue;
        }
        ASSERT_TRUE(view.ok());
        EXPECT_TRUE(log.records().empty());
        const auto& audio = std::get<answer::AudioCoreView>(view->core);
        // The casts lose nothing here, because rows that reach this point have boundaries between
        // 0 and 4294967295.
        EXPECT_EQ(audio.range, (answer::FrameRange{static_cast<std::uint32_t>(c.range.head_start),
                                                   static_cast<std::uint32_t>(c.range.tail_end)}));
        EXPECT_EQ(audio.body, (answer::FrameRange{static_cast<std::uint32_t>(c.range.body_start),
                                                  static_cast<std::uint32_t>(c.range.tail_start)}));
        if (c.frames)
        {
            EXPECT_EQ(audio.shape->frames, *c.frames);
        }
    }
}

} // namespace mapping_clip_views_test
