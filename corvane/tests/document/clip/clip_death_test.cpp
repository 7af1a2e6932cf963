// Broken preconditions of the clip's inputs, modulation map, mixer and the document's context values stop the
// program with their exact texts. Where only a broken invariant reaches a stop, the test breaks it directly.

#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/context/context.h"
#include "corvane/src/document/clip/mixer/mixer.h"

#include "base/testing/stop_pattern.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace document_clip_clip_death_test
{

using namespace corvane::document;
using namespace corvane::document::clip;
using corvane_test::id_of;
using vessik_testing::stop_pattern;

// One stop to provoke and the text it must print. The name serves only the trace.
struct StopCase
{
    const char* name;
    // Held as a callable so that building the table runs nothing; the stop happens only when the
    // death check calls it.
    std::function<void()> stop;
    std::string message;
};

const ClipInputId input = id_of<ClipInputId>(0x1a);
// The text form of the id above, whose byte 0x1a is repeated through the whole id. Change both
// together, as the expected messages are built from this string.
const std::string input_text = "1a1a1a1a-1a1a-1a1a-1a1a-1a1a1a1a1a1a";
const ChannelId channel = id_of<ChannelId>(0xc1);

// Ids count up from 0x1a, so the first input is the constant above. Each one goes in at an index
// equal to the current count, the largest index an insert accepts.
Clip clip_with_inputs(int count)
{
    Clip clip = Clip::create(std::nullopt, core::AnyClipCore(core::sequence::SequenceCore{}));
    for (int i = 0; i < count; ++i)
        clip.insert_input_at(id_of<ClipInputId>(static_cast<std::uint8_t>(0x1a + i)),
                             inputs::Input{std::nullopt, "", {inputs::InputSettings::Bool{true}}},
                             static_cast<std::size_t>(i));
    return clip;
}

// An input listed in the order whose record is gone.
Clip clip_with_unrecorded_input()
{
    Clip clip = clip_with_inputs(1);
    // The order still lists the input, so a lookup by position finds an id and then stops at the
    // missing record.
    clip.inputs.records.clear();
    return clip;
}

// The channel is added but not marked, so the mixer has one channel and no outputs. That is why
// marking it at 1 stops with "1 of 0".
mixer::Mixer mixer_with_channel()
{
    mixer::Mixer mixer;
    mixer.push_channel(
        channel, mixer::MixerChannel::with_default_steps(std::nullopt, data_type::ChannelType::notes()));
    return mixer;
}

TEST(ClipDeathTest, StopsWithExactMessage)
{
    // The bounds differ between operations. An insert may use an index equal to the count, so 1 of
    // 0 is the first bad one. A move needs an existing position, so with 3 inputs index 3 is
    // already refused.
    const StopCase cases[] = {
        {"InputInsertedPastTheEnd",
         []
         {
             clip_with_inputs(0).insert_input_at(
                 input, inputs::Input{std::nullopt, "", {inputs::InputSettings::Bool{true}}}, 1);
         },
         "an input is inserted within the order, not at 1 of 0"},
        {"RemovedInputNotInOrder",
         []
         {
             // The reverse of the unrecorded input: the record stays while the order is emptied,
             // so removal fails at finding the position.
             Clip clip = clip_with_inputs(1);
             clip.inputs.order.clear();
             (void)clip.remove_input(input);
         },
         "input " + input_text + " not found in order"},
        {"InputMovedPastTheEnd", [] { (void)clip_with_inputs(3).move_input(input, 3); },
         "moving input " + input_text + " to 3, past the end of 3 inputs"},
        {"IndexOfUnrecordedInput",
         [] { (void)clip_with_unrecorded_input().input_index(id_of<InstanceId>(1), 120.0f); },
         "no entry found for key"},
        {"ValueOfUnrecordedInput",
         [] { (void)clip_with_unrecorded_input().input_value_at(0, ScalarValue::boolean(true)); },
         "no entry found for key"},
        {"ModulationSourceInsertedPastTheEnd",
         []
         {
             Clip clip = clip_with_inputs(0);
             (void)clip.connect_modulation_source(
                 InputPath{InputPath::CoreInput{CoreInputId::checked("bpm")}}, 1,
                 modulation::ModulationSource{Source::input(input), {modulation::ModulationMapping::Bool{}}});
         },
         "a modulation source is inserted within the sources, not at 1 of 0"},
        {"NoTempoHeld", [] { (void)context::Context::first_held({}); }, "no entry found for key"},
        {"MarkMissingOutput", [] { mixer::Mixer{}.mark_output(channel); },
         "assertion failed: self.contains(&id)"},
        {"MarkMissingOutputAt", [] { mixer::Mixer{}.mark_output_at(channel, 0); },
         "assertion failed: self.contains(&id)"},
        {"MarkOutputPastTheEnd", [] { mixer_with_channel().mark_output_at(channel, 1); },
         "an output is marked within the outputs, not at 1 of 0"},
        {"ChannelInsertedPastTheEnd",
         []
         {
             mixer::Mixer{}.insert_channel_at(
                 channel,
                 mixer::MixerChannel::with_default_steps(std::nullopt, data_type::ChannelType::notes()), 1);
         },
         "a channel is inserted within the order, not at 1 of 0"},
        {"RemoveOutputChannel",
         []
         {
             mixer::Mixer mixer = mixer_with_channel();
             // Marking comes first because removal is refused only for a channel that is currently
             // an output.
             mixer.mark_output(channel);
             (void)mixer.remove_channel(channel);
         },
         "unmark an output before removing it"},
        {"RemoveChannelWithoutRecord",
         []
         {
             mixer::Mixer mixer = mixer_with_channel();
             // The channel is still in the order and is no output, so the stop for outputs cannot
             // fire and the missing record is what ends the program.
             mixer.channel_records.clear();
             (void)mixer.remove_channel(channel);
         },
         "an ordered channel exists"},
    };
    for (const StopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The call runs in a child process, so the stop does not end the other cases. EXPECT_DEATH
        // matches a regular expression, and texts such as "self.contains(&id)" hold characters
        // with a special meaning there, so the message goes through stop_pattern.
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace document_clip_clip_death_test
