/*
 * Checks the walk that finds where a mono signal enters a stereo channel, either from a routed
 * source or from a send. One sample document holds the three inputs that count beside near misses
 * that must not be yielded. The tests pull upmixes with next() until it returns none, then compare
 * them as views in any order, or as raw upmixes in exact walk order. The order matters where a
 * moved walk and a series of per-clip walks must both reproduce the full walk.
 */
#include "backend/src/query/channel_upmixes.h"

#include "backend/tests/query/steps.h"
#include "corvane/src/document/clip/core/timeline/beats.h"
#include "corvane/tests/build/support/document_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace query_channel_upmixes_test
{

namespace cd = corvane::document;
namespace mixer = cd::clip::mixer;
using backend::protocol::answer::ChannelUpmixView;
using backend::protocol::answer::UpmixFromSend;
using backend::protocol::answer::UpmixFromSource;
using backend::query::ChannelUpmix;
using backend::query::ChannelUpmixWalk;
using backend::query::ClipUpmixWalk;
using cd::data_type::ChannelLayout;
using cd::data_type::ChannelType;
using corvane_test::id_with;
using mixer::device::DeviceKind;
using query_steps::send_step;
using query_steps::step_id;

const ChannelType mono = ChannelType::audio(ChannelLayout::mono);
const ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);
const ChannelType notes = ChannelType::notes();

const cd::AssetId mono_asset = id_with<cd::AssetId>(0xa5, 1);
const cd::AssetId stereo_asset = id_with<cd::AssetId>(0xa5, 2);
const cd::ClipId voice = id_with<cd::ClipId>(0xc0, 1);  // mono audio
const cd::ClipId pad = id_with<cd::ClipId>(0xc0, 2);    // stereo audio
const cd::ClipId melody = id_with<cd::ClipId>(0xc0, 3); // notes
const cd::ClipId stray = id_with<cd::ClipId>(0xc0, 4);  // mono audio routed nowhere it has
const cd::ClipId group = id_with<cd::ClipId>(0xc0, 5);  // a stack playing the voice
// The instance through which the group plays the voice; routes in the group name it together with
// one of the voice's outputs.
const cd::InstanceId played_voice = id_with<cd::InstanceId>(0x40, 1);
const cd::ChannelId voice_bus = id_with<cd::ChannelId>(0xca, 1);
const cd::ChannelId voice_dry = id_with<cd::ChannelId>(0xca, 2);
const cd::ChannelId voice_widened = id_with<cd::ChannelId>(0xca, 3);
const cd::ChannelId voice_wide = id_with<cd::ChannelId>(0xca, 4);
const cd::ChannelId voice_mono = id_with<cd::ChannelId>(0xca, 5);
const cd::ChannelId voice_notes = id_with<cd::ChannelId>(0xca, 6);
const cd::ChannelId pad_bus = id_with<cd::ChannelId>(0xca, 7);
const cd::ChannelId melody_bus = id_with<cd::ChannelId>(0xca, 8);
const cd::ChannelId group_bus = id_with<cd::ChannelId>(0xca, 9);
// No clip is ever given a channel with this id, so a route to it leads nowhere.
const cd::ChannelId removed = id_with<cd::ChannelId>(0xca, 10);
const cd::OutputId core_output = cd::OutputId::checked("output");

// Pushes a channel straight into the mixer of a clip that must already exist, since at() throws
// for an unknown id. Channels added this way get no route, so only their own steps can feed
// another channel.
void add_channel(cd::Document& document, const cd::ClipId& clip, const cd::ChannelId& id, ChannelType type,
                 std::vector<mixer::Step> steps = {})
{
    document.clips.at(clip).mixer.push_channel(id, mixer::MixerChannel{std::move(steps), std::nullopt, type});
}

// Connects a source to a channel inside one clip. A source has one destination, so a second call
// with the same source replaces the first. The channel is not looked up, which lets a test route
// to one that does not exist.
void route(cd::Document& document, const cd::ClipId& clip, mixer::ChannelSource source,
           const cd::ChannelId& to)
{
    document.clips.at(clip).connections.outputs.insert_or_assign(std::move(source), to);
}

// The source names no clip, so the same value serves each clip's routes and the expected views.
mixer::ChannelSource core_source()
{
    return mixer::ChannelSource{mixer::ChannelSource::CoreOutput{core_output}};
}

// The voice's mono core feeds its stereo bus, and its dry mono channel sends there (once more bypassed);
// a mono channel widened before its send, a stereo channel, and sends into a mono and a notes channel do
// not upmix. A stereo and a notes core feed stereo buses, a mono core a channel its mixer no longer has,
// and a stack routes the voice's dry output into its stereo bus.
cd::Document sample_document()
{
    // The two assets differ only in layout, and that layout is what makes the voice's core mono
    // and the pad's stereo.
    corvane_test::DocumentFixture f;
    f.asset(mono_asset, 1000, 48000, ChannelLayout::mono)
        .asset(stereo_asset, 1000, 48000, ChannelLayout::stereo);
    f.clip(voice, corvane_test::audio_core(mono_asset, 10, 20, 900, 1000))
        .output(voice, voice_bus, stereo)
        .output(voice, voice_dry, mono);
    f.clip(pad, corvane_test::audio_core(stereo_asset, 10, 20, 900, 1000)).output(pad, pad_bus, stereo);
    f.clip(melody, cd::clip::core::AnyClipCore(
                       *cd::clip::core::notes::NotesCore::create(cd::clip::core::timeline::Beats{0})))
        .output(melody, melody_bus, stereo);
    f.clip(stray, corvane_test::audio_core(mono_asset, 10, 20, 900, 1000));
    f.clip(group, corvane_test::stack_core())
        .instance(group, played_voice, voice)
        .output(group, group_bus, stereo);
    // The remaining channels, steps and routes are written into this document directly, not
    // through the fixture.
    cd::Document document = f.document();

    // Step order decides this case: the conversion to stereo stands before the send, so the mono
    // channel already carries stereo when it reaches the bus. With the two swapped, the send would
    // be a fourth upmix.
    add_channel(document, voice, voice_widened, mono,
                {query_steps::device_step(DeviceKind::to_stereo, 10), send_step(voice_bus, 11)});
    add_channel(document, voice, voice_wide, stereo, {send_step(voice_bus, 12)});
    add_channel(document, voice, voice_mono, mono);
    add_channel(document, voice, voice_notes, notes);
    // Four sends leave the mono channel and just the first is an upmix: step 2 is bypassed, step 3
    // goes to a mono channel and step 4 to a notes channel. The ids let the expected view name
    // step 1 exactly.
    document.clips.at(voice).mixer.channel(voice_dry)->steps = {
        send_step(voice_bus, 1), send_step(voice_bus, 2, /*bypassed=*/true), send_step(voice_mono, 3),
        send_step(voice_notes, 4)};
    route(document, voice, core_source(), voice_bus);
    route(document, pad, core_source(), pad_bus);
    route(document, melody, core_source(), melody_bus);
    // A mono source is not enough: the destination must be found in the mixer before its type can
    // be judged, so this route yields nothing.
    route(document, stray, core_source(), removed);
    // An instance's output is identified by the text of the played clip's channel id. The walk has
    // to follow the instance to the voice and find its dry channel there to learn that this source
    // is mono.
    const mixer::ChannelSource voice_dry_output{
        mixer::ChannelSource::InstanceOutput{played_voice, cd::OutputId::checked(voice_dry.to_string())}};
    route(document, group, voice_dry_output, group_bus);
    return document;
}

// Takes the walk by reference and leaves it used up, so a caller can go on to check what next()
// gives after the end.
std::vector<ChannelUpmix> drained(ChannelUpmixWalk& walk)
{
    std::vector<ChannelUpmix> upmixes;
    while (std::optional<ChannelUpmix> upmix = walk.next())
        upmixes.push_back(std::move(*upmix));
    return upmixes;
}

// Compares the walk with the three inputs the sample document is built to have: a core source, a
// send, and an instance's output. The near misses are covered by the count, as one more upmix
// would fail it.
TEST(ChannelUpmixWalk, YieldsEachMonoInputOfAStereoChannel)
{
    const cd::Document document = sample_document();
    ChannelUpmixWalk walk(document);
    std::vector<ChannelUpmixView> views;
    for (const ChannelUpmix& upmix : drained(walk))
        views.push_back(backend::query::upmix_view(upmix));
    const std::vector<ChannelUpmixView> expected = {
        {voice, voice_bus, UpmixFromSource{core_source()}},
        {voice, voice_bus, UpmixFromSend{voice_dry, step_id(1)}},
        {group, group_bus,
         UpmixFromSource{mixer::ChannelSource{mixer::ChannelSource::InstanceOutput{
             played_voice, cd::OutputId::checked(voice_dry.to_string())}}}},
    };
    EXPECT_EQ(views.size(), expected.size());
    // The order of the upmixes is left open here. The call with both end iterators also fails on
    // unequal lengths instead of reading past the shorter list.
    EXPECT_TRUE(std::is_permutation(views.begin(), views.end(), expected.begin(), expected.end()));
    // The walk was drained above, and asking again must still give none.
    EXPECT_EQ(walk.next(), std::nullopt);
}

// The full walk is the reference for two other ways to drive it: stopping after two upmixes and
// moving the walk, and walking each clip separately. Both must give the same upmixes in the same
// order.
TEST(ChannelUpmixWalk, AWalkStoppedAndResumedOrDrivenClipByClipYieldsTheFullWalk)
{
    const cd::Document document = sample_document();
    ChannelUpmixWalk full(document);
    const std::vector<ChannelUpmix> expected = drained(full);
    // Stops the test unless there are three upmixes: the code below dereferences the first two
    // without a check, and one must be left for the moved walk.
    ASSERT_EQ(expected.size(), 3u);

    ChannelUpmixWalk started(document);
    // A braced list evaluates its elements from left to right, so the two upmixes are stored in
    // walk order.
    std::vector<ChannelUpmix> resumed = {*started.next(), *started.next()};
    // The position has to travel with the move. A walk that started again would give five upmixes,
    // and one that lost its place would miss the third.
    ChannelUpmixWalk kept = std::move(started);
    for (const ChannelUpmix& upmix : drained(kept))
        resumed.push_back(upmix);
    EXPECT_EQ(resumed, expected);

    // Joining the per-clip results in the order of document.clips must equal the full walk, which
    // therefore has to visit the clips in that same order.
    std::vector<ChannelUpmix> by_clip;
    for (const auto& [id, clip] : document.clips)
    {
        ClipUpmixWalk walk(document, id, clip);
        while (std::optional<ChannelUpmix> upmix = walk.next())
            by_clip.push_back(std::move(*upmix));
    }
    EXPECT_EQ(by_clip, expected);
}

// A mono core feeding a mono channel is the nearest thing to an upmix without a stereo channel,
// and it must yield nothing.
TEST(ChannelUpmixWalk, ADocumentWithoutStereoChannelsHasNone)
{
    corvane_test::DocumentFixture f;
    f.asset(mono_asset, 1000, 48000, ChannelLayout::mono);
    f.clip(voice, corvane_test::audio_core(mono_asset, 10, 20, 900, 1000)).output(voice, voice_dry, mono);
    cd::Document document = f.document();
    route(document, voice, core_source(), voice_dry);
    ChannelUpmixWalk walk(document);
    EXPECT_EQ(walk.next(), std::nullopt);
}

} // namespace query_channel_upmixes_test
