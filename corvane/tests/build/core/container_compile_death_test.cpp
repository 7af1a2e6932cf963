// The stack's and the sequence's stops on broken invariants of their compile context: a member without its
// instance record, tempo or core input, an output no layer feeds and an output routed past the clip's.

#include "base/testing/stop_pattern.h"
#include "corvane/src/document/clip/core/any_clip_core.h"
#include "corvane/tests/build/core/support/container_module.h"

#include <gtest/gtest.h>

#include <functional>

namespace build_core_container_compile_death_test
{

using namespace corvane_test;
using corvane::document::InstanceId;
using corvane::document::clip::core::AnyClipCore;
using corvane::document::clip::core::sequence::SequenceCore;
using corvane::document::clip::core::stack::StackCore;
using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;
using vessik_testing::stop_pattern;

// Each case starts from a setting that compiles its two members soundly and breaks one thing in
// it, so the message that ends the process can be put down to that break. The stack and the
// sequence run over the same settings, since both hold members a and b in the same order.
TEST(ContainerCompileDeathTest, StopsOnBrokenInvariants)
{
    const InstanceId a = instance_with(0x1122334455667788ull, 0x51);
    const InstanceId b = instance_with(0x1122334455667788ull, 0x52);
    const ChannelType mono = ChannelType::audio(ChannelLayout::mono);
    ContainerSetting two;
    two.outputs = {mono, mono};
    two.children = {fake_child_of(a, {}, 0), fake_child_of(b, {}, 1)};
    // Sending the second member to output 0 as well leaves output 1 with nothing feeding it.
    ContainerSetting shared_output = two;
    shared_output.children[1].output_positions = {0};
    // Position 3 lies beyond the two outputs, which gives the "len is 2 but the index is 3" in the
    // expected message.
    ContainerSetting past = two;
    past.children[1].output_positions = {3};
    const AnyClipCore stack(StackCore{{a, b}});
    const AnyClipCore sequence(SequenceCore{{a, b}});
    struct Case
    {
        const char* name;
        std::function<void()> stop;
        const char* message;
    };
    // The two optional numbers pick the member, counted from 0, that loses its record or its
    // tempo, and the last flag withholds the core inputs.
    const Case cases[] = {
        {"a layer without its record", [&] { compile_core_only(stack, two, 1, std::nullopt, false); },
         "no entry found for key"},
        {"a layer without its core input",
         [&] { compile_core_only(stack, two, std::nullopt, std::nullopt, true); }, "no entry found for key"},
        {"a layer without its tempo", [&] { compile_core_only(stack, two, std::nullopt, 0, false); },
         "no entry found for key"},
        {"an output no layer feeds",
         [&] { compile_core_only(stack, shared_output, std::nullopt, std::nullopt, false); },
         "All instance outputs should be filled"},
        {"a layer output past the clip's",
         [&] { compile_core_only(stack, past, std::nullopt, std::nullopt, false); },
         "index out of bounds: the len is 2 but the index is 3"},
        {"a stage without its record", [&] { compile_core_only(sequence, two, 1, std::nullopt, false); },
         "sequence stage is not in ctx.instances"},
        {"a stage without its tempo", [&] { compile_core_only(sequence, two, std::nullopt, 1, false); },
         "no entry found for key"},
        {"a stage output past the clip's",
         [&] { compile_core_only(sequence, past, std::nullopt, std::nullopt, false); },
         "index out of bounds: the len is 2 but the index is 3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // EXPECT_DEATH runs the lambda in a child process and matches the text it writes to
        // stderr, so a stop doesn't end the loop and the next case starts from unchanged settings.
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace build_core_container_compile_death_test
