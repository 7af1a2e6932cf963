// The type walk along a channel's steps (every device kind against every input type, active and bypassed) and
// the processing order of a mixer's channels: hand-made tie-breaks, send cycles and seeded random mixers.

#include "corvane/src/document/clip/mixer/analysis.h"

#include "corvane/src/document/clip/mixer/mixer.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace document_clip_mixer_analysis_test
{

using namespace corvane::document;
using namespace corvane::document::clip::mixer;
using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;
using corvane_test::id_of;
using device::Device;
using device::DeviceKind;

// Exercises two analyses of a mixer. The first follows the channel type from step to step, where a
// device may change it, and reports the first device that can't take what reaches it or whose
// bypass would alter the result. The second orders channels so that a sender comes before its
// targets, or names a channel on a send cycle. Expected results come from outside the analyses: a
// device table written by hand, orders worked out by hand, and a separate reachability search over
// random mixers.
const ChannelType mono = ChannelType::audio(ChannelLayout::mono);
const ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);
const ChannelType notes = ChannelType::notes();

// The id byte matters because type errors name the failing step by its id, so steps within one
// channel need different bytes.
Step device_step(DeviceKind kind, std::uint8_t id, bool bypassed = false)
{
    return Step{std::nullopt, std::nullopt, StepKind::device(Device(kind)), id_of<StepId>(id), bypassed};
}

Step send_step(ChannelId target, std::uint8_t id, bool bypassed = false)
{
    return Step{std::nullopt, std::nullopt, StepKind::send(target), id_of<StepId>(id), bypassed};
}

// The type given here is the one that enters the first step, from which the type walk starts.
MixerChannel channel_of(ChannelType type, std::vector<Step> steps)
{
    return MixerChannel{std::move(steps), std::nullopt, type};
}

// The accepted input → output pairs of each kind, written out kind by kind.
std::optional<ChannelType> table_output(DeviceKind kind, ChannelType input)
{
    // The default branch stands for devices that keep an audio type as it is and refuse notes. A
    // kind added later lands there, so it needs its own case if it behaves differently.
    switch (kind)
    {
    case DeviceKind::pan:
        return input.is_audio() ? std::optional(stereo) : std::nullopt;
    case DeviceKind::to_stereo:
        return input == mono ? std::optional(stereo) : std::nullopt;
    case DeviceKind::subtractive:
        return input == notes ? std::optional(mono) : std::nullopt;
    default:
        return input.is_audio() ? std::optional(input) : std::nullopt;
    }
}

TEST(ChannelTypes, EveryKindAgainstEveryTypeActiveAndBypassed)
{
    for (DeviceKind kind : device::all_device_kinds)
        for (ChannelType input : {mono, stereo, notes})
            for (bool bypassed : {false, true})
            {
                SCOPED_TRACE(std::string(device::name(kind)) + " " + std::string(input.text()) +
                             (bypassed ? " bypassed" : ""));
                const std::optional<ChannelType> out = table_output(kind, input);
                const MixerChannel channel = channel_of(input, {device_step(kind, 1, bypassed)});
                std::optional<ChannelTypeError> expected;
                // The two conditions exclude each other through the bypassed flag, so the second
                // can't overwrite the first.
                if (!bypassed && !out)
                    expected = ChannelTypeError{ChannelTypeErrorKind::unsupported_input, input, kind,
                                                id_of<StepId>(1)};
                // An empty optional compares unequal to any type, so a bypassed device that
                // doesn't take the input counts as a type change too. A bypassed filter on notes
                // gives bypassed_type_change, not unsupported_input, and so does a bypassed pan on
                // mono, which would turn it into stereo.
                if (bypassed && out != input)
                    expected = ChannelTypeError{ChannelTypeErrorKind::bypassed_type_change, input, kind,
                                                id_of<StepId>(1)};
                EXPECT_EQ(channel.type_error(), expected);
                EXPECT_EQ(device_output_type(kind, input), out);
                // The output type passes bypassed devices and devices that do not take the type.
                EXPECT_EQ(channel.output_type(), bypassed ? input : out.value_or(input));
            }
}

TEST(ChannelTypes, ChainsOfSteps)
{
    struct Case
    {
        const char* name;
        ChannelType input;
        std::vector<Step> steps;
        std::optional<ChannelTypeError> error;
        ChannelType output;
    };
    // No mixer holds this channel. The type walk sees a single MixerChannel, so the target of a
    // send isn't looked up and the type passes the send unchanged.
    const ChannelId other = id_of<ChannelId>(0x77);
    // The error and the output are checked separately because the output type continues past a
    // failure. In "widener twice", step 1 turns mono into stereo and step 2 refuses stereo, which
    // is the reported error. The output walk skips steps 2 and 3, as neither takes stereo, and
    // ends at stereo.
    const Case cases[] = {
        {"pan then gain",
         mono,
         {device_step(DeviceKind::pan, 1), device_step(DeviceKind::gain, 2)},
         {},
         stereo},
        {"instrument then filter",
         notes,
         {device_step(DeviceKind::subtractive, 1), device_step(DeviceKind::filter, 2)},
         {},
         mono},
        {"filter on notes",
         notes,
         {send_step(other, 1), device_step(DeviceKind::filter, 2)},
         ChannelTypeError{ChannelTypeErrorKind::unsupported_input, notes, DeviceKind::filter,
                          id_of<StepId>(2)},
         notes},
        {"bypassed widener on mono",
         mono,
         {device_step(DeviceKind::to_stereo, 1, true)},
         ChannelTypeError{ChannelTypeErrorKind::bypassed_type_change, mono, DeviceKind::to_stereo,
                          id_of<StepId>(1)},
         mono},
        {"bypassed gain on stereo", stereo, {device_step(DeviceKind::gain, 1, true)}, {}, stereo},
        // The first failure counts, with the type that reaches it.
        {"widener twice",
         mono,
         {device_step(DeviceKind::to_stereo, 1), device_step(DeviceKind::to_stereo, 2),
          device_step(DeviceKind::subtractive, 3)},
         ChannelTypeError{ChannelTypeErrorKind::unsupported_input, stereo, DeviceKind::to_stereo,
                          id_of<StepId>(2)},
         stereo},
        {"bypassed pan on stereo after a widener",
         mono,
         {device_step(DeviceKind::to_stereo, 1), device_step(DeviceKind::pan, 2, true)},
         {},
         stereo},
        {"no steps", notes, {}, {}, notes},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const MixerChannel channel = channel_of(c.input, c.steps);
        EXPECT_EQ(channel.type_error(), c.error);
        EXPECT_EQ(channel.output_type(), c.output);
    }
}

TEST(InputCompatibility, MonoUpmixesIntoStereoOnly)
{
    for (ChannelType expected : {mono, stereo, notes})
        for (ChannelType found : {mono, stereo, notes})
        {
            // The expected type is the first argument and the found type the second. Swapping them
            // would accept stereo into mono, which must be refused.
            SCOPED_TRACE(std::string(found.text()) + " into " + std::string(expected.text()));
            EXPECT_EQ(accepts_input(expected, found),
                      found == expected || (found == mono && expected == stereo));
        }
}

// Channels named by letters: id_of<ChannelId>(letter).
class ProcessingOrder : public ::testing::Test
{
protected:
    // The letter's code becomes the byte that letters() reads back from the front of the uuid, so
    // the two functions must stay inverse to each other.
    static ChannelId id(char letter) { return id_of<ChannelId>(static_cast<std::uint8_t>(letter)); }

    // Lists the channels in `order`, each with sends to the targets `sends` gives it, in that order.
    static Mixer mixer_of(const std::string& order, const std::map<char, std::string>& sends = {})
    {
        Mixer mixer;
        // The counter runs on across channels, which keeps step ids distinct in the whole mixer.
        // It is one byte wide and would wrap past 255 sends; the random mixers below reach at most
        // 19.
        std::uint8_t step = 1;
        for (char letter : order)
        {
            std::vector<Step> steps;
            // Letters in sends that aren't in order are passed over, so a sender must be listed to
            // have any effect.
            if (auto found = sends.find(letter); found != sends.end())
                for (char target : found->second)
                    steps.push_back(send_step(id(target), step++));
            mixer.push_channel(id(letter), channel_of(mono, std::move(steps)));
        }
        return mixer;
    }

    static std::string letters(const std::vector<ChannelId>& ids)
    {
        std::string text;
        for (const ChannelId& channel : ids)
            text += static_cast<char>(channel.uuid.bytes()[0]);
        return text;
    }

    // Folds both outcomes into one string, so a table row can expect an order or a cycle in the
    // same field.
    static std::string order_of(const Mixer& mixer)
    {
        auto order = mixer.processing_order();
        if (!order)
            return "cycle at " + std::string(1, static_cast<char>(order.error().channel.uuid.bytes()[0]));
        return letters(*order);
    }
};

TEST_F(ProcessingOrder, HandMadeMixers)
{
    struct Case
    {
        const char* order;
        std::map<char, std::string> sends;
        // For a cycle, this names the channel whose send closes the loop when the walk starts at
        // the first listed channel on it. With A to B, B to C and C to A, that is C.
        const char* expected;
    };
    // The orders can be worked out by hand: visit channels as listed, follow each one's sends from
    // last to first, note a channel once its targets are finished, then reverse the notes. For
    // "ABC" with A sending to C, the channels finish as C, A, B, giving "BAC". For "AXY" with A
    // sending to X and Y, they finish as Y, X, A, giving "AXY".
    const Case cases[] = {
        {"ABC", {}, "CBA"},
        {"ABC", {{'A', "C"}}, "BAC"},
        {"BA", {{'A', "B"}}, "AB"},
        {"AXY", {{'A', "XY"}}, "AXY"},
        {"XYA", {{'A', "XY"}}, "AYX"},
        // Once both targets are finished, the send order no longer matters.
        {"XYA", {{'A', "YX"}}, "AYX"},
        // Two sends to one target make one edge.
        {"BA", {{'A', "BB"}}, "AB"},
        {"ABCD", {{'A', "B"}, {'B', "C"}, {'C', "D"}}, "ABCD"},
        {"DCBA", {{'A', "B"}, {'B', "C"}, {'C', "D"}}, "ABCD"},
        {"A", {{'A', "A"}}, "cycle at A"},
        {"ABC", {{'B', "B"}}, "cycle at B"},
        {"AB", {{'A', "B"}, {'B', "A"}}, "cycle at B"},
        {"ABC", {{'A', "B"}, {'B', "C"}, {'C', "A"}}, "cycle at C"},
        {"", {}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.order);
        EXPECT_EQ(order_of(mixer_of(c.order, c.sends)), c.expected);
    }
}

TEST_F(ProcessingOrder, ABypassedSendStillOrders)
{
    Mixer mixer;
    mixer.push_channel(id('B'), channel_of(mono, {}));
    mixer.push_channel(id('A'), channel_of(mono, {send_step(id('B'), 1, true)}));
    EXPECT_EQ(order_of(mixer), "AB");
}

// Whether `from` reaches `to` along one or more sends.
bool reaches(const Mixer& mixer, const ChannelId& from, const ChannelId& to)
{
    std::vector<ChannelId> stack{from};
    // The start isn't entered here, so a channel reaches itself only if a send really leads back
    // to it. The set also ends the search on a cycle, as no target is pushed twice.
    std::unordered_set<ChannelId> seen;
    while (!stack.empty())
    {
        const ChannelId at = stack.back();
        stack.pop_back();
        // The looked-up channel is dereferenced unchecked, so the targets followed here must be in
        // the mixer.
        for (const Step& step : mixer.channel(at)->steps)
            if (const ChannelId* target = step.kind.as_send())
            {
                if (*target == to)
                    return true;
                if (seen.insert(*target).second)
                    stack.push_back(*target);
            }
    }
    return false;
}

TEST_F(ProcessingOrder, SeededRandomMixers)
{
    // A fixed seed makes a run repeatable with the same standard library. The distributions and
    // the shuffle may still give other mixers with another library.
    std::mt19937 random(20261214);
    int cycles = 0;
    for (int round = 0; round < 300; ++round)
    {
        SCOPED_TRACE(round);
        const int count = std::uniform_int_distribution<int>(1, 9)(random);
        // A hidden rank decides which sends keep the graph acyclic; the listed order is another shuffle.
        std::vector<char> ranked;
        for (int i = 0; i < count; ++i)
            ranked.push_back(static_cast<char>('A' + i));
        std::shuffle(ranked.begin(), ranked.end(), random);
        std::string listed(ranked.begin(), ranked.end());
        std::shuffle(listed.begin(), listed.end(), random);
        const int mode = round % 3; // 0 no sends, 1 acyclic, 2 one send against the rank

        std::map<char, std::string> sends;
        if (mode != 0)
            for (int s = 0; s < count * 2; ++s)
            {
                int from = std::uniform_int_distribution<int>(0, count - 1)(random);
                int to = std::uniform_int_distribution<int>(0, count - 1)(random);
                if (from == to)
                    continue;
                // Sends run from the lower rank to the higher, so no path can come back. A draw of
                // from 4 and to 1 becomes a send from rank 1 to rank 4.
                if (from > to)
                    std::swap(from, to);
                sends[ranked[from]] += ranked[to];
            }
        if (mode == 2)
        {
            const int to = std::uniform_int_distribution<int>(0, count - 1)(random);
            // Drawing from at or above to makes a self-send or a send against the rank. It closes
            // a cycle only if it is a self-send or a path already leads back, so mode 2 rounds may
            // still be acyclic.
            const int from = std::uniform_int_distribution<int>(to, count - 1)(random);
            sends[ranked[from]] += ranked[to];
        }
        const Mixer mixer = mixer_of(listed, sends);
        auto order = mixer.processing_order();

        bool cyclic = false;
        // Whether the mixer is cyclic is measured, not assumed from the mode: it is when some
        // channel can reach itself.
        for (char letter : listed)
            cyclic = cyclic || reaches(mixer, id(letter), id(letter));
        // Must be fatal, because the lines below read either the error or the order, depending on
        // this result.
        ASSERT_EQ(order.ok(), !cyclic);
        if (cyclic)
        {
            ++cycles;
            // Which channel gets named is left open here; it just has to lie on a cycle.
            EXPECT_TRUE(reaches(mixer, order.error().channel, order.error().channel));
            continue;
        }
        std::string sorted = letters(*order);
        if (mode == 0)
        {
            // Without sends the order is exactly the listing reversed, so "CAB" gives "BAC".
            EXPECT_EQ(sorted, std::string(listed.rbegin(), listed.rend()));
        }
        std::string all = sorted;
        std::sort(all.begin(), all.end());
        std::string expected_all = listed;
        std::sort(expected_all.begin(), expected_all.end());
        // Equal sorted copies mean that each channel appears exactly once. The position check
        // below can't show this: find returns npos for a missing target, which is larger than any
        // position and would pass.
        EXPECT_EQ(all, expected_all);
        for (const auto& [from, targets] : sends)
            for (char to : targets)
                EXPECT_LT(sorted.find(from), sorted.find(to)) << from << " sends to " << to;
    }
    // Guards the test itself. Of the 300 rounds, only the 100 in mode 2 can be cyclic, and too few
    // of them would leave the error path barely tested.
    EXPECT_GT(cycles, 30) << "the seed makes enough cycles";
}

} // namespace document_clip_mixer_analysis_test
