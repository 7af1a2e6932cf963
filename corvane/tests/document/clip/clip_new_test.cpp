// New clips of every kind: core, core input values, output channel with its steps, route and output mark;
// audio clips named after their file; the refusal of an unknown asset.

#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/new_clip.h"

#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace document_clip_clip_new_test
{

using namespace corvane::document;
using namespace corvane::document::clip;
using corvane_test::id_of;
using data_type::ChannelLayout;
using data_type::ChannelType;
using mixer::device::DeviceKind;

// Creates clips through Clip::from_new_clip_args and checks every part of the outcome against a
// table with one row per case. The audio rows depend on the registry built here, whose file names,
// layouts and frame counts come back as clip names, channel steps and core ranges. Further tests
// cover what the table cannot show: that ids differ between two calls, that a missing asset gives
// an error instead of a clip, and how a file name turns into a clip name.
constexpr std::int64_t beat = core::timeline::Beats::ticks_per_beat;
const AssetId stereo_asset = id_of<AssetId>(0xa2);
const AssetId mono_asset = id_of<AssetId>(0xa1);
const LaneId lane = id_of<LaneId>(0x1a);
// An arbitrary colour that only has to arrive in the clip unchanged.
const ClipColor color{7};

// Only the file name, layout and frame count vary. The bundle path is the same for each entry, so
// an expected clip name can come from the original file name alone.
asset::AssetEntry audio_entry(std::string original_filename, ChannelLayout layout, std::uint64_t frames)
{
    asset::AudioAssetMeta meta;
    meta.channel_layout = layout;
    meta.duration_frames = frames;
    return asset::AssetEntry{
        *asset::BundlePath::from_text("assets/a.wav"), std::move(original_filename), {}, {}, 0, meta};
}

// Returns a new registry on each call, which lets a test compare the one it used with an untouched
// one.
asset::AssetRegistry registry()
{
    asset::AssetRegistry assets;
    assets.insert(stereo_asset, audio_entry("kick_drum-01.WAV", ChannelLayout::stereo, 96000));
    assets.insert(mono_asset, audio_entry("hat.wav", ChannelLayout::mono, 1234));
    return assets;
}

// The channel a new clip's core output feeds: its name, input type and step kinds.
struct ExpectedChannel
{
    std::string name;
    ChannelType type;
    // In processing order as stored; empty for a channel that starts without devices.
    std::vector<DeviceKind> steps;
};

struct NewClipCase
{
    const char* kind;
    NewClipArgs args;
    // nullopt means that the new clip is expected to stay unnamed.
    std::optional<std::string> name;
    core::AnyClipCore core;
    base::FlatMap<CoreInputId, ScalarValue> values;
    // nullopt means no channel at all, and then no output connection either.
    std::optional<ExpectedChannel> channel;
};

// The lane id is passed in the arguments rather than made during creation, so the expected core
// can be built here and compared as a whole.
core::AnyClipCore timeline_with_lane()
{
    core::timeline::Timeline timeline = core::timeline::Timeline::create({4 * beat}).value();
    timeline.insert_lane(0, lane, core::timeline::Lane{});
    return core::AnyClipCore(std::move(timeline));
}

CoreInputId id(const char* text)
{
    return CoreInputId::checked(text);
}

TEST(NewClip, EveryKind)
{
    using Args = NewClipArgs;
    // The starting value of "bpm" for the two kinds that have it, notes and timeline.
    const ScalarValue tempo = ScalarValue::decimal(120.0f);
    // Kinds that look alike differ in their details. A choice by selection starts with selection
    // 0, while a random one has no input value. Notes and timeline both carry "bpm", but only
    // notes get a channel. Stereo audio gets pan and gain, mono only gain. For audio, the frame
    // count of the asset reappears as the end of the range, 96000 or 1234.
    const std::vector<NewClipCase> cases = {
        {"stereo audio",
         {Args::Audio{stereo_asset}},
         "Kick Drum 01",
         core::AnyClipCore(
             core::audio::AudioCore{stereo_asset, {0, 0, 96000, 96000}, {core::audio::LoadMode::InMemory{}}}),
         {},
         ExpectedChannel{
             "Output", ChannelType::audio(ChannelLayout::stereo), {DeviceKind::pan, DeviceKind::gain}}},
        {"mono audio",
         {Args::Audio{mono_asset}},
         "Hat",
         core::AnyClipCore(
             core::audio::AudioCore{mono_asset, {0, 0, 1234, 1234}, {core::audio::LoadMode::InMemory{}}}),
         {},
         ExpectedChannel{"Output", ChannelType::audio(ChannelLayout::mono), {DeviceKind::gain}}},
        {"sequence",
         {Args::Sequence{}},
         std::nullopt,
         core::AnyClipCore(core::sequence::SequenceCore{}),
         {},
         std::nullopt},
        {"choice by selection",
         {Args::Choice{{core::choice::ChoiceMode::Selection{}}}},
         std::nullopt,
         core::AnyClipCore(core::choice::ChoiceCore{{}, {core::choice::ChoiceMode::Selection{}}}),
         {{id("selection"), ScalarValue::integer(0)}},
         std::nullopt},
        {"random choice",
         {Args::Choice{{core::choice::ChoiceMode::Random{42}}}},
         std::nullopt,
         core::AnyClipCore(core::choice::ChoiceCore{{}, {core::choice::ChoiceMode::Random{42}}}),
         {},
         std::nullopt},
        {"loop",
         {Args::Loop{}},
         std::nullopt,
         core::AnyClipCore(core::loop::LoopCore{std::nullopt, core::loop::LoopMode::forever}),
         {{id("condition"), ScalarValue::boolean(true)}},
         std::nullopt},
        {"stack",
         {Args::Stack{}},
         std::nullopt,
         core::AnyClipCore(core::stack::StackCore{}),
         {},
         std::nullopt},
        {"notes",
         {Args::Notes{}},
         std::nullopt,
         core::AnyClipCore(core::notes::NotesCore::create({4 * beat}).value()),
         {{id("bpm"), tempo}},
         ExpectedChannel{"Notes", ChannelType::notes(), {}}},
        {"timeline",
         {Args::Timeline{lane}},
         std::nullopt,
         timeline_with_lane(),
         {{id("bpm"), tempo}},
         std::nullopt},
    };
    const asset::AssetRegistry assets = registry();
    for (const NewClipCase& c : cases)
    {
        SCOPED_TRACE(c.kind);
        base::Result<Clip, UnknownAsset> made = Clip::from_new_clip_args(c.args, color, assets);
        // Guards the dereference below. A failed ASSERT leaves the whole test, so the rows after
        // it do not run.
        ASSERT_TRUE(made.ok());
        const Clip& clip = *made;
        EXPECT_EQ(clip.name, c.name);
        EXPECT_EQ(clip.core, c.core);
        EXPECT_EQ(clip.core_input_values, c.values);
        EXPECT_EQ(clip.color, color);
        // From here to the modulations, the fields that start out empty or false whatever the
        // kind.
        EXPECT_EQ(clip.description, "");
        EXPECT_FALSE(clip.is_public);
        EXPECT_TRUE(clip.instances.empty());
        EXPECT_TRUE(clip.inputs.order.empty());
        EXPECT_TRUE(clip.inputs.records.empty());
        EXPECT_TRUE(clip.modulators.order.empty());
        EXPECT_TRUE(clip.connections.modulations.empty());
        // Without a channel both the mixer and the output map have to be empty. The continue is
        // needed because the checks below index the first channel.
        if (!c.channel)
        {
            EXPECT_EQ(clip.mixer, mixer::Mixer{});
            EXPECT_TRUE(clip.connections.outputs.empty());
            continue;
        }
        ASSERT_EQ(clip.mixer.channels.size(), 1u);
        const ChannelId channel = clip.mixer.channels[0];
        // The clip's only channel is also marked as its output.
        EXPECT_EQ(clip.mixer.outputs, std::vector{channel});
        // The core output has the id "output" for audio and notes alike, even though the notes
        // channel itself is named "Notes".
        const mixer::ChannelSource output{mixer::ChannelSource::CoreOutput{OutputId::checked("output")}};
        EXPECT_EQ(clip.connections.outputs,
                  (base::FlatMap<mixer::ChannelSource, ChannelId>{{output, channel}}));
        const mixer::MixerChannel* record = clip.mixer.channel(channel);
        // The look-up by id returns a pointer, so a channel that is listed but has no record would
        // show up here.
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->name, c.channel->name);
        EXPECT_EQ(record->input_type, c.channel->type);
        std::vector<DeviceKind> kinds;
        for (const mixer::Step& step : record->steps)
        {
            // as_device gives null for a step that is not a device, and the lines below
            // dereference it.
            ASSERT_NE(step.kind.as_device(), nullptr);
            // Compares with a device built from the kind alone, so each step must start with the
            // default settings of its kind.
            EXPECT_EQ(*step.kind.as_device(), mixer::device::Device(step.kind.as_device()->kind()));
            EXPECT_FALSE(step.bypassed);
            kinds.push_back(step.kind.as_device()->kind());
        }
        // Compares the lists in order, so gain before pan would fail as well.
        EXPECT_EQ(kinds, c.channel->steps);
    }
}

// Both clips come from the same arguments and the same registry, so any difference between them is
// in the ids made during creation.
TEST(NewClip, FreshIdentifiersEachTime)
{
    const asset::AssetRegistry assets = registry();
    const Clip first = Clip::from_new_clip_args({NewClipArgs::Audio{stereo_asset}}, color, assets).value();
    const Clip second = Clip::from_new_clip_args({NewClipArgs::Audio{stereo_asset}}, color, assets).value();
    EXPECT_NE(first.mixer.channels, second.mixer.channels);
    // Index 0 exists because a stereo clip starts with two steps.
    EXPECT_NE(first.mixer.channel(first.mixer.channels[0])->steps[0].id,
              second.mixer.channel(second.mixer.channels[0])->steps[0].id);
}

TEST(NewClip, UnknownAssetIsRefused)
{
    const asset::AssetRegistry assets = registry();
    // An id that registry() never inserts.
    const AssetId missing = id_of<AssetId>(0x99);
    base::Result<Clip, UnknownAsset> made =
        Clip::from_new_clip_args({NewClipArgs::Audio{missing}}, color, assets);
    ASSERT_FALSE(made.ok());
    // The error carries the id that was asked for, so a caller can name the missing asset.
    EXPECT_EQ(made.error(), UnknownAsset{missing});
    EXPECT_EQ(assets, registry());
}

// The name is the title-cased stem: the file name without its last extension.
TEST(NewClip, AudioNamesFromFileNames)
{
    struct Case
    {
        const char* original;
        std::optional<std::string> name;
    };
    // In the first row the extension goes, the underscore and the hyphen become spaces, and each
    // word gets a capital: "kick_drum-01" gives "Kick Drum 01". A change from lower to upper case
    // also splits words, as in "noExtension". Directories are dropped before the stem is taken. In
    // "--.wav" the stem holds nothing but separators, so no word is left.
    const Case cases[] = {
        {"kick_drum-01.WAV", "Kick Drum 01"},
        {"noExtension", "No Extension"},
        // Only the last extension goes.
        {"loop.take.2.wav", "Loop Take 2"},
        {"archive.tar.gz", "Archive Tar"},
        // A leading dot is no extension.
        {".hidden", "Hidden"},
        {".hidden.wav", "Hidden"},
        {"sub/dir/Snare Roll.aiff", "Snare Roll"},
        {"Größe.flac", "Größe"},
        // Without a file-name part, or with nothing to name the clip by, it stays unnamed.
        {"", std::nullopt},
        {"sub/..", std::nullopt},
        {"--.wav", std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.original);
        // A new registry per row, so that the same asset id can stand for a different file name
        // each time.
        asset::AssetRegistry assets;
        assets.insert(mono_asset, audio_entry(c.original, ChannelLayout::mono, 10));
        EXPECT_EQ(Clip::from_new_clip_args({NewClipArgs::Audio{mono_asset}}, color, assets).value().name,
                  c.name);
    }
}

} // namespace document_clip_clip_new_test
