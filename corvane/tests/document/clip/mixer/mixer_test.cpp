// Mixer channels and outputs (edits round trip through their removal), new channels with their default steps,
// moving a step, copying a device step, and channel sources as keys and debug texts.

#include "corvane/src/document/clip/mixer/mixer.h"

#include "corvane/src/document/clip/mixer/channel_source.h"
#include "corvane/src/document/debug_text.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace document_clip_mixer_mixer_test
{

using namespace corvane::document;
using namespace corvane::document::clip::mixer;
using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;
using corvane_test::id_of;
using device::Device;
using device::DeviceKind;

// Edits live mixers and checks that the ordered id lists and the map of channel records stay in
// step. `MixerEdits` builds a small mixer for the tests that insert, remove and mark outputs; many
// of them keep a copy and compare the whole mixer after undoing an edit, so a leftover in a list
// or in the map fails. Moving and copying steps is tested on a lone channel or step, with no mixer
// around it. The last test covers channel sources as hash keys and as text.
const ChannelType mono = ChannelType::audio(ChannelLayout::mono);
const ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);

// Dereferences `as_device()` for each step, so it may only be given channels whose steps are all
// devices, as the default ones are.
std::vector<DeviceKind> kinds_of(const MixerChannel& channel)
{
    std::vector<DeviceKind> kinds;
    for (const Step& step : channel.steps)
        kinds.push_back(step.kind.as_device()->kind());
    return kinds;
}

// Takes the target channel before the step's own id. The step has no name or label and is not
// bypassed.
Step send_to(ChannelId target, StepId id)
{
    return Step{std::nullopt, std::nullopt, StepKind::send(target), id, false};
}

TEST(MixerChannel, DefaultStepsFollowTheType)
{
    struct Case
    {
        const char* name;
        ChannelType type;
        std::vector<DeviceKind> kinds;
    };
    const Case cases[] = {
        {"Mono", mono, {DeviceKind::gain}},
        {"Stereo", stereo, {DeviceKind::pan, DeviceKind::gain}},
        {"Notes", ChannelType::notes(), {}},
    };
    // Shared by all the cases, so step ids must differ between channels too and not just within
    // one.
    std::unordered_set<StepId> ids;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const MixerChannel channel = MixerChannel::with_default_steps("Main", c.type);
        EXPECT_EQ(channel.name, "Main");
        EXPECT_EQ(channel.input_type, c.type);
        EXPECT_EQ(kinds_of(channel), c.kinds);
        for (const Step& step : channel.steps)
        {
            EXPECT_EQ(step.name, std::nullopt);
            EXPECT_EQ(step.label, std::nullopt);
            EXPECT_FALSE(step.bypassed);
            // Compared with a new device of the same kind, so a default step must carry that
            // kind's default settings.
            EXPECT_EQ(*step.kind.as_device(), Device(step.kind.as_device()->kind()));
            EXPECT_TRUE(ids.insert(step.id).second) << "step ids are fresh";
        }
    }
    // A missing name stays missing; no default text is put in its place.
    EXPECT_EQ(MixerChannel::with_default_steps(std::nullopt, mono).name, std::nullopt);
}

// GoogleTest makes a new fixture object for each test, so edits in one test never reach another.
class MixerEdits : public ::testing::Test
{
protected:
    // Channels a, b, c with b sending into c; outputs c then a.
    void SetUp() override
    {
        mixer.push_channel(a, MixerChannel::with_default_steps("a", mono));
        mixer.push_channel(c, MixerChannel::with_default_steps("c", stereo));
        // Inserted last at index 1, which pushes c from 1 to 2 and gives the order a, b, c.
        mixer.insert_channel_at(b, MixerChannel::with_default_steps("b", ChannelType::notes()), 1);
        // A notes channel starts with no steps, so this send is the only one b has. Its id is
        // fixed because a later test looks for the same step again.
        mixer.channel(b)->steps.push_back(send_to(c, id_of<StepId>(0x5e)));
        mixer.mark_output(c);
        mixer.mark_output_at(a, 1);
    }

    const ChannelId a = id_of<ChannelId>(0xa1);
    const ChannelId b = id_of<ChannelId>(0xb2);
    const ChannelId c = id_of<ChannelId>(0xc3);
    Mixer mixer;
};

TEST_F(MixerEdits, ListsChannelsAndOutputsInTheirOrder)
{
    EXPECT_EQ(mixer.channels, (std::vector<ChannelId>{a, b, c}));
    EXPECT_EQ(mixer.outputs, (std::vector<ChannelId>{c, a}));
    ASSERT_NE(mixer.channel(b), nullptr);
    EXPECT_EQ(mixer.channel(b)->name, "b");
    // `std::as_const` picks the const lookup, which must also answer null for an id the mixer
    // lacks.
    EXPECT_EQ(std::as_const(mixer).channel(id_of<ChannelId>(0x01)), nullptr);

    // Inserting at the channel count appends; marking at the output count appends.
    const ChannelId d = id_of<ChannelId>(0xd4);
    mixer.insert_channel_at(d, MixerChannel::with_default_steps(std::nullopt, mono), 3);
    EXPECT_EQ(mixer.channels, (std::vector<ChannelId>{a, b, c, d}));
    // Adding d at 2 turns c, a into c, a, d; adding b at 0 then shifts them all and gives b, c, a,
    // d.
    mixer.mark_output_at(d, 2);
    mixer.mark_output_at(b, 0);
    EXPECT_EQ(mixer.outputs, (std::vector<ChannelId>{b, c, a, d}));
}

TEST(Mixer, AddingReplacesARecordHeldUnderTheId)
{
    const ChannelId id = id_of<ChannelId>(0xa1);
    Mixer mixer;
    // Puts a record in the map with no entry in the list. Pushing the same id must overwrite that
    // record; a plain map insertion would keep "held".
    mixer.channel_records.emplace(id, MixerChannel::with_default_steps("held", mono));
    mixer.push_channel(id, MixerChannel::with_default_steps("pushed", stereo));
    EXPECT_EQ(mixer.channel(id)->name, "pushed");
    EXPECT_EQ(mixer.channel_records.size(), 1u);
    EXPECT_EQ(mixer.channels, (std::vector<ChannelId>{id}));

    // Clears the list alone and leaves the record in the map, so the insertion below meets the
    // same situation as the push above.
    mixer.channels.clear();
    mixer.insert_channel_at(id, MixerChannel::with_default_steps("inserted", mono), 0);
    EXPECT_EQ(mixer.channel(id)->name, "inserted");
    EXPECT_EQ(mixer.channel_records.size(), 1u);
    EXPECT_EQ(mixer.channels, (std::vector<ChannelId>{id}));
}

TEST_F(MixerEdits, RemoveThenReinsertRestoresListsAndRecords)
{
    // With no outputs left, the round trip is about the channel list and the records alone.
    mixer.outputs.clear();
    for (const ChannelId& id : {a, b, c})
    {
        SCOPED_TRACE(id.to_string());
        const Mixer before = mixer;
        // Answers the record together with the index it stood at, which is just what the insertion
        // below needs to undo the removal.
        auto removed = mixer.remove_channel(id);
        ASSERT_TRUE(removed.has_value());
        EXPECT_EQ(removed->first, before.channel_records.at(id));
        EXPECT_EQ(mixer.channel(id), nullptr);
        EXPECT_EQ(mixer.channels.size(), 2u);
        mixer.insert_channel_at(id, std::move(removed->first), removed->second);
        EXPECT_EQ(mixer, before);
    }
    EXPECT_EQ(mixer.remove_channel(a)->second, 0u);
    // The index is the one at the time of the call: c started at 2 but stands at 1 once a is gone.
    EXPECT_EQ(mixer.remove_channel(c)->second, 1u);
    EXPECT_EQ(mixer.channels, (std::vector<ChannelId>{b}));
}

TEST_F(MixerEdits, RemovingLeavesSendsIntoTheChannel)
{
    // Takes c out of the outputs before it is removed below, leaving just the send in b to refer
    // to it.
    mixer.outputs = {a};
    const Mixer before = mixer;
    EXPECT_EQ(mixer.remove_channel(id_of<ChannelId>(0x01)), std::nullopt);
    EXPECT_EQ(mixer, before);

    ASSERT_TRUE(mixer.remove_channel(c).has_value());
    // Removal does not touch the steps of other channels: b still sends into c, which the mixer no
    // longer holds.
    EXPECT_EQ(mixer.channel(b)->steps.back(), send_to(c, id_of<StepId>(0x5e)));
}

TEST(MixerChannel, MoveStepClampsToTheLastPlace)
{
    MixerChannel channel{{}, std::nullopt, mono};
    const StepId ids[] = {id_of<StepId>(1), id_of<StepId>(2), id_of<StepId>(3)};
    for (const StepId& id : ids)
        channel.steps.push_back(send_to(id_of<ChannelId>(0xc0), id));
    auto order = [&]
    {
        std::vector<StepId> out;
        for (const Step& step : channel.steps)
            out.push_back(step.id);
        return out;
    };
    // `step` and `expected` are positions in `ids`, not ids, and `index` is the place the step
    // should end up in.
    struct Case
    {
        const char* name;
        std::size_t step;
        std::size_t index;
        std::vector<std::size_t> expected;
    };
    // The index counts places after the step has been taken out: moving step 0 to 1 gives 1, 0, 2,
    // where counting in the old list would change nothing. With three steps the last place is 2,
    // so 3 and 99 both mean the end.
    const Case cases[] = {
        {"FirstToOne", 0, 1, {1, 0, 2}}, {"FirstToTwo", 0, 2, {1, 2, 0}}, {"LastToFront", 2, 0, {2, 0, 1}},
        {"OwnIndex", 1, 1, {0, 1, 2}},   {"AtTheEnd", 0, 3, {1, 2, 0}},   {"PastTheEnd", 1, 99, {0, 2, 1}},
    };
    const MixerChannel initial = channel;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        channel = initial;
        channel.move_step(ids[c.step], c.index);
        std::vector<StepId> expected;
        for (std::size_t i : c.expected)
            expected.push_back(ids[i]);
        EXPECT_EQ(order(), expected);
    }
    channel = initial;
    // An id the channel lacks leaves the steps as they were.
    channel.move_step(id_of<StepId>(0x99), 0);
    EXPECT_EQ(channel, initial);

    // Moving a step back to where it stood restores the list.
    for (std::size_t from = 0; from < 3; ++from)
        for (std::size_t to = 0; to < 3; ++to)
        {
            // No reset is needed between the nine pairs, since each ends on the initial order.
            // From 0 to 2 gives 1, 2, 0, and moving that step back to 0 gives 0, 1, 2 again.
            SCOPED_TRACE(testing::Message() << from << " to " << to);
            channel.move_step(ids[from], to);
            channel.move_step(ids[from], from);
            EXPECT_EQ(channel, initial);
        }
}

TEST(Step, CopiesOnlyDevices)
{
    // Starts bypassed and is switched later, so the flag is seen to be copied in both states.
    Step device_step{std::nullopt, std::nullopt, StepKind::device(Device(DeviceKind::delay)),
                     id_of<StepId>(1), true};
    EXPECT_EQ(device_step.to_copied_device(),
              (CopiedDevice{std::nullopt, std::nullopt, Device(DeviceKind::delay), true}));
    device_step.name = "Echo";
    device_step.label = "long";
    device_step.bypassed = false;
    EXPECT_EQ(device_step.to_copied_device(),
              (CopiedDevice{"Echo", "long", Device(DeviceKind::delay), false}));

    for (bool bypassed : {false, true})
    {
        Step send = send_to(id_of<ChannelId>(0xc0), id_of<StepId>(2));
        send.bypassed = bypassed;
        // A send gives no copy, bypassed or not.
        EXPECT_EQ(send.to_copied_device(), std::nullopt);
    }
}

TEST(ChannelSource, KeysAndDebugTexts)
{
    const InstanceId instance = id_of<InstanceId>(0x1e);
    // Both sources use the same output id, so only their kind and the instance can tell them
    // apart.
    const ChannelSource core{ChannelSource::CoreOutput{OutputId::checked("output")}};
    const ChannelSource child{ChannelSource::InstanceOutput{instance, OutputId::checked("output")}};
    EXPECT_EQ(debug_text(core), "CoreOutput(OutputId(\"output\"))");
    EXPECT_EQ(debug_text(child),
              "InstanceOutput { instance: InstanceId(1e1e1e1e-1e1e-1e1e-1e1e-1e1e1e1e1e1e), "
              "output: OutputId(\"output\") }");
    // The multi-line form indents four spaces for each level and ends each entry with a comma, the
    // last one included.
    EXPECT_EQ(debug_text_multi_line(child), "InstanceOutput {\n"
                                            "    instance: InstanceId(\n"
                                            "        1e1e1e1e-1e1e-1e1e-1e1e-1e1e1e1e1e1e,\n"
                                            "    ),\n"
                                            "    output: OutputId(\n"
                                            "        \"output\",\n"
                                            "    ),\n"
                                            "}");

    std::unordered_set<ChannelSource> keys{core, child};
    EXPECT_EQ(keys.size(), 2u);
    // Looks up a source built anew, so hash and equality must go by content.
    EXPECT_TRUE(keys.contains(ChannelSource{ChannelSource::CoreOutput{OutputId::checked("output")}}));
    EXPECT_FALSE(keys.contains(ChannelSource{ChannelSource::CoreOutput{OutputId::checked("notes")}}));
    // Same output but instance 0x1f instead of 0x1e, so the instance must count in the comparison.
    EXPECT_FALSE(keys.contains(
        ChannelSource{ChannelSource::InstanceOutput{id_of<InstanceId>(0x1f), OutputId::checked("output")}}));
}

} // namespace document_clip_mixer_mixer_test
