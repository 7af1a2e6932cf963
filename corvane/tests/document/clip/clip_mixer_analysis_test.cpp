// A clip's named outputs, the types of its routed sources, the typed inputs of its channels and the input
// mismatches, over a small document: a parent stack clip playing a child clip, a notes clip and audio clips
// with and without their asset.

#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace document_clip_clip_mixer_analysis_test
{

using namespace corvane::document;
using namespace corvane::document::clip;
using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;
using corvane_test::id_of;
using mixer::ChannelInput;
using mixer::ChannelInputSource;
using mixer::ChannelInputTypeMismatch;
using mixer::ChannelSource;
using mixer::MixerChannel;
using mixer::SourceTypeError;
using mixer::Step;
using mixer::StepKind;
using mixer::device::Device;
using mixer::device::DeviceKind;

// The channel types the tests compare with. A channel is given one as its type at the start of its
// steps, and devices such as the pan can change it on the way.
const ChannelType mono = ChannelType::audio(ChannelLayout::mono);
const ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);
const ChannelType notes = ChannelType::notes();

// The step id is built from the given byte. Expected send sources are matched by that id, so steps
// within one channel need different bytes.
Step device_step(DeviceKind kind, std::uint8_t id, bool bypassed = false)
{
    return Step{std::nullopt, std::nullopt, StepKind::device(Device(kind)), id_of<StepId>(id), bypassed};
}

// A bypassed send stays in the channel's steps, but it feeds nothing into its target.
Step send_step(ChannelId target, std::uint8_t id, bool bypassed = false)
{
    return Step{std::nullopt, std::nullopt, StepKind::send(target), id_of<StepId>(id), bypassed};
}

// A mixer output is identified by the text of its channel's id, not by the channel's name, so
// renaming a channel would leave routes to it intact. The result is dereferenced because an id's
// text is expected to be a valid output id.
OutputId output_named(const ChannelId& channel)
{
    return *OutputId::from_text(channel.to_string());
}

ChannelSource core_output(const char* name)
{
    return ChannelSource{ChannelSource::CoreOutput{OutputId::checked(name)}};
}

ChannelSource instance_output(const InstanceId& instance, const OutputId& output)
{
    return ChannelSource{ChannelSource::InstanceOutput{instance, output}};
}

// Sets up the clips and assets afresh for each test, as GoogleTest builds a new fixture object
// every time. Tests may therefore add channels and routes to the parent without affecting each
// other.
class ClipMixerAnalysis : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The child: output "Lead" (mono), an unnamed output (mono through a pan: stereo) and a channel that
        // is no output.
        Clip child = Clip::create("child", core::AnyClipCore(core::stack::StackCore{}));
        child.mixer.push_channel(lead, MixerChannel{{}, "Lead", mono});
        child.mixer.push_channel(wide, MixerChannel{{device_step(DeviceKind::pan, 1)}, std::nullopt, mono});
        child.mixer.push_channel(inner, MixerChannel{{}, "Inner", mono});
        // Outputs can be marked only after their channels were pushed, because marking a channel
        // the mixer lacks stops the program.
        child.mixer.mark_output(lead);
        child.mixer.mark_output(wide);
        // The clip is moved into the map, so from here on it has to be reached through its id.
        clips.emplace(child_id, std::move(child));

        Clip parent = Clip::create("parent", core::AnyClipCore(core::stack::StackCore{}));
        parent.instances.emplace(plays_child, ClipInstance{child_id, {}, {}});
        // This instance plays a clip id that is never put into the map, which is how a deleted
        // clip looks to the analysis.
        parent.instances.emplace(plays_missing, ClipInstance{id_of<ClipId>(0xee), {}, {}});
        clips.emplace(parent_id, std::move(parent));

        auto notes_core = core::notes::NotesCore::create(core::timeline::Beats{});
        clips.emplace(notes_id, Clip::create("notes", core::AnyClipCore(std::move(*notes_core))));
        // The audio clip holds only the id of its asset. Its output type is stereo because the
        // asset entry registered below says so.
        clips.emplace(audio_id,
                      Clip::create("audio", core::AnyClipCore(core::audio::AudioCore{stereo_asset, {}, {}})));
        // Asset 0x99 is never registered, so the type of this clip's output cannot be found.
        clips.emplace(
            lost_audio_id,
            Clip::create("lost", core::AnyClipCore(core::audio::AudioCore{id_of<AssetId>(0x99), {}, {}})));

        asset::AudioAssetMeta meta;
        meta.channel_layout = ChannelLayout::stereo;
        assets.insert(
            stereo_asset,
            asset::AssetEntry{*asset::BundlePath::from_text("assets/s.wav"), "s.wav", {}, {}, 0, meta});
    }

    // Returns a reference, so that edits change the very clip that is analysed together with the
    // map.
    Clip& parent() { return clips.at(parent_id); }

    // Some bytes recur in the tests as channel ids, such as 0xc1. They cannot clash, since clip
    // and channel ids are different types.
    const ClipId child_id = id_of<ClipId>(0xc1);
    const ClipId parent_id = id_of<ClipId>(0xc2);
    const ClipId notes_id = id_of<ClipId>(0xc3);
    const ClipId audio_id = id_of<ClipId>(0xc4);
    const ClipId lost_audio_id = id_of<ClipId>(0xc5);
    const ChannelId lead = id_of<ChannelId>(0x11);
    const ChannelId wide = id_of<ChannelId>(0x12);
    const ChannelId inner = id_of<ChannelId>(0x13);
    const InstanceId plays_child = id_of<InstanceId>(0x21);
    const InstanceId plays_missing = id_of<InstanceId>(0x22);
    const AssetId stereo_asset = id_of<AssetId>(0x31);
    ClipMap clips;
    asset::AssetRegistry assets;
};

TEST_F(ClipMixerAnalysis, NamedOutputs)
{
    const Clip& child = clips.at(child_id);
    EXPECT_EQ(child.output_type(output_named(lead)), (core::OutputType{"Lead", mono}));
    // A channel without a name is shown as "Output". Its type is the one after its steps: the
    // channel starts as mono and the pan makes it stereo.
    EXPECT_EQ(child.output_type(output_named(wide)), (core::OutputType{"Output", stereo}));
    EXPECT_EQ(child.output_type(output_named(inner)), std::nullopt) << "not an output";
    EXPECT_EQ(child.output_type(output_named(id_of<ChannelId>(0x55))), std::nullopt);
    // The name "output" belongs to core outputs such as that of the notes clip; it is not the id
    // of a channel marked as output here.
    EXPECT_EQ(child.output_type(OutputId::checked("output")), std::nullopt);
}

TEST_F(ClipMixerAnalysis, SourceDataTypes)
{
    struct Case
    {
        const char* name;
        ClipId clip;
        ChannelSource source;
        base::Result<ChannelType, SourceTypeError> expected;
    };
    // The two kinds of lost target are kept apart: an instance the parent does not have gives
    // no_such_source, while an instance whose clip is gone gives missing_clip. In the same way, an
    // audio core whose asset is gone reports missing_asset and not a missing source.
    const Case cases[] = {
        {"notes core", notes_id, core_output("output"), notes},
        {"audio core", audio_id, core_output("output"), stereo},
        {"another core output name", notes_id, core_output("position"),
         base::fail(SourceTypeError::no_such_source)},
        {"asset gone", lost_audio_id, core_output("output"), base::fail(SourceTypeError::missing_asset)},
        {"stack core", parent_id, core_output("output"), base::fail(SourceTypeError::no_such_source)},
        {"child output", parent_id, instance_output(plays_child, output_named(lead)), mono},
        {"child output after a pan", parent_id, instance_output(plays_child, output_named(wide)), stereo},
        {"child channel that is no output", parent_id, instance_output(plays_child, output_named(inner)),
         base::fail(SourceTypeError::no_such_source)},
        {"no such instance", parent_id, instance_output(id_of<InstanceId>(0x29), output_named(lead)),
         base::fail(SourceTypeError::no_such_source)},
        {"clip deleted", parent_id, instance_output(plays_missing, output_named(lead)),
         base::fail(SourceTypeError::missing_clip)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        base::Result<ChannelType, SourceTypeError> found =
            clips.at(c.clip).source_data_type(clips, assets, c.source);
        // Both must agree on success or failure before either is opened, so the branches below can
        // read the value or the error from both.
        ASSERT_EQ(found.ok(), c.expected.ok());
        if (found.ok())
            EXPECT_EQ(*found, *c.expected);
        else
            EXPECT_EQ(found.error(), c.expected.error());
    }
    // The numbers of these two enumerators are fixed as well, so reordering the enum or inserting
    // an entry before them fails here.
    EXPECT_EQ(static_cast<int>(SourceTypeError::missing_clip), 3);
    EXPECT_EQ(static_cast<int>(SourceTypeError::no_such_source), 5);
}

// Checks the order and type of what arrives at each channel. A send carries the type the signal
// has at its place in the chain, so the same channel can send mono before its pan and stereo after
// it.
TEST_F(ClipMixerAnalysis, ChannelInputsRoutedFirstThenSends)
{
    const ChannelId a = id_of<ChannelId>(0xa1);
    const ChannelId b = id_of<ChannelId>(0xb1);
    const ChannelId c = id_of<ChannelId>(0xc1);
    Clip& clip = parent();
    // a: send to b (mono), pan, send to b twice (stereo), bypassed send to c, send to c.
    clip.mixer.push_channel(a,
                            MixerChannel{{send_step(b, 1), device_step(DeviceKind::pan, 2), send_step(b, 3),
                                          send_step(b, 4), send_step(c, 5, true), send_step(c, 6)},
                                         std::nullopt,
                                         mono});
    clip.mixer.push_channel(b, MixerChannel{{}, std::nullopt, stereo});
    clip.mixer.push_channel(c, MixerChannel{{}, std::nullopt, stereo});
    // The child's lead output is mono and goes into b, where it must come before the sends from a,
    // although a is earlier in the channel list.
    clip.connections.outputs.emplace(instance_output(plays_child, output_named(lead)), b);
    // Sources without a type feed nothing.
    clip.connections.outputs.emplace(instance_output(plays_missing, output_named(lead)), a);

    const auto inputs = clip.channel_inputs(clips, assets);
    // Builds an expected input sent by channel a, identified by the step it comes from.
    const auto send = [&](std::uint8_t step, ChannelType type) {
        return ChannelInput{ChannelInputSource{ChannelInputSource::Send{a, id_of<StepId>(step)}}, type};
    };
    // The only route into a comes from the instance whose clip is gone, so a has no entry at all,
    // not an entry with an empty list.
    EXPECT_FALSE(inputs.contains(a));
    // Steps 3 and 4 send the same type to the same channel, yet they are listed separately and not
    // merged.
    EXPECT_EQ(inputs.at(b),
              (std::vector<ChannelInput>{ChannelInput{ChannelInputSource{ChannelSource::InstanceOutput{
                                                          plays_child, output_named(lead)}},
                                                      mono},
                                         send(1, mono), send(3, stereo), send(4, stereo)}));
    // Step 5 is bypassed and therefore missing. Only step 6 remains, stereo because it comes after
    // the pan.
    EXPECT_EQ(inputs.at(c), (std::vector<ChannelInput>{send(6, stereo)}));
    EXPECT_EQ(clip.analyse_mixer(clips, assets).value(), std::vector<ChannelInputTypeMismatch>{})
        << "mono and stereo both go into stereo";
}

TEST_F(ClipMixerAnalysis, SendsStopAtABrokenStep)
{
    const ChannelId a = id_of<ChannelId>(0xa1);
    const ChannelId b = id_of<ChannelId>(0xb1);
    Clip& clip = parent();
    // The subtractive device cannot take the mono audio that reaches it, so the type is unknown
    // from step 2 on. The send in step 1 keeps its type, and the one in step 3 feeds nothing.
    clip.mixer.push_channel(
        a, MixerChannel{{send_step(b, 1), device_step(DeviceKind::subtractive, 2), send_step(b, 3)},
                        std::nullopt,
                        mono});
    // With b a notes channel, the mono send from step 1 would count as a mismatch if the chain of
    // a were whole.
    clip.mixer.push_channel(b, MixerChannel{{}, std::nullopt, notes});
    const auto inputs = clip.channel_inputs(clips, assets);
    EXPECT_EQ(inputs.at(b), (std::vector<ChannelInput>{ChannelInput{
                                ChannelInputSource{ChannelInputSource::Send{a, id_of<StepId>(1)}}, mono}}));
    // A broken chain anywhere keeps the mismatch of a's mono send into b's notes unreported.
    EXPECT_EQ(clip.analyse_mixer(clips, assets).value(), std::vector<ChannelInputTypeMismatch>{});
}

// Each mismatch gives the arriving type, the channel's own type and the channel. The channels are
// pushed as m, n, s, but s is reported on first because it sends into the other two.
TEST_F(ClipMixerAnalysis, MismatchesInProcessingOrder)
{
    const ChannelId m = id_of<ChannelId>(0xa1);
    const ChannelId s = id_of<ChannelId>(0xb1);
    const ChannelId n = id_of<ChannelId>(0xc1);
    Clip& clip = parent();
    // s (stereo) sends into m (mono) and n (notes); the child feeds m stereo and s mono.
    clip.mixer.push_channel(m, MixerChannel{{}, std::nullopt, mono});
    clip.mixer.push_channel(n, MixerChannel{{}, std::nullopt, notes});
    clip.mixer.push_channel(s, MixerChannel{{send_step(m, 1), send_step(n, 2)}, std::nullopt, stereo});
    // The wide output gives m one stereo input and step 1 of s gives it another, so m appears
    // twice below. The mono lead output fits into the stereo channel s and is not reported.
    clip.connections.outputs.emplace(instance_output(plays_child, output_named(wide)), m);
    clip.connections.outputs.emplace(instance_output(plays_child, output_named(lead)), s);

    // Processing order: s, n, m.
    EXPECT_EQ(
        clip.analyse_mixer(clips, assets).value(),
        (std::vector<ChannelInputTypeMismatch>{{stereo, notes, n}, {stereo, mono, m}, {stereo, mono, m}}));

    // A send cycle hides every mismatch.
    clip.mixer.channel(m)->steps.push_back(send_step(s, 3));
    // The send just added from m to s closes the loop s, m, s. This check makes sure that the
    // cycle exists, so the empty result after it is due to the cycle; the analysis still succeeds.
    ASSERT_FALSE(clip.mixer.processing_order().ok());
    EXPECT_EQ(clip.analyse_mixer(clips, assets).value(), std::vector<ChannelInputTypeMismatch>{});
}

// A send left behind by a removed channel, bypassed or not, fails the analysis with the first sending channel
// in list order, whatever else the mixer holds: before a broken chain, a cycle or a mismatch.
TEST_F(ClipMixerAnalysis, ASendIntoARemovedChannelNamesItsSender)
{
    const ChannelId m = id_of<ChannelId>(0xa1);
    const ChannelId s = id_of<ChannelId>(0xb1);
    const ChannelId n = id_of<ChannelId>(0xc1);
    // The flag varies only the send from s to m. Neither setting may change the result, as n is
    // earlier in the list and also sends to m.
    for (bool bypassed : {false, true})
    {
        SCOPED_TRACE(bypassed);
        Clip& clip = parent();
        // The parent lives through both passes, so the mixer is emptied before the same channel
        // ids are pushed again.
        clip.mixer = mixer::Mixer{};
        clip.mixer.push_channel(m, MixerChannel{{}, std::nullopt, mono});
        clip.mixer.push_channel(n, MixerChannel{{send_step(m, 1), send_step(s, 2)}, std::nullopt, notes});
        // Together with step 2 of n this makes a cycle between n and s, and notes are sent into
        // stereo as well. The removed target has to be reported before either of these.
        clip.mixer.push_channel(
            s, MixerChannel{{send_step(n, 3), send_step(m, 4, bypassed)}, std::nullopt, stereo});
        (void)clip.mixer.remove_channel(m);
        // Removing m leaves the sends that point to it in place in both n and s, which is the
        // state under test.
        const auto analysed = clip.analyse_mixer(clips, assets);
        ASSERT_FALSE(analysed.ok());
        // The error names the channel that sends, not the one that was removed. With m gone the
        // list is n, s, so n is the first.
        EXPECT_EQ(analysed.error(), mixer::DanglingSend{n});
    }
}

} // namespace document_clip_clip_mixer_analysis_test
