// The choice's stops on broken invariants of its compile context: an option without its instance record or
// tempo, a mode without its core inputs, and an output no option feeds.

#include "base/testing/stop_pattern.h"
#include "corvane/src/document/clip/core/any_clip_core.h"
#include "corvane/tests/build/core/support/container_module.h"

#include <gtest/gtest.h>

#include <functional>

namespace build_core_choice_choice_compile_death_test
{

using namespace corvane_test;
using corvane::document::InstanceId;
using corvane::document::clip::core::AnyClipCore;
using corvane::document::clip::core::choice::ChoiceCore;
using corvane::document::clip::core::choice::ChoiceMode;
using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;
using vessik_testing::stop_pattern;

// Checks that compiling a choice stops the process with the expected message when its compile
// context is incomplete. Two well-formed choices, one by selection and one random, are compiled
// against a setting of two mono options, and each case takes one thing away. The settings and
// cores are locals captured by reference, so the cases must run inside this function.
TEST(ChoiceCompileDeathTest, StopsOnBrokenInvariants)
{
    // The two ids differ only in their second argument, which keeps the options apart.
    const InstanceId a = instance_with(0x1122334455667788ull, 0x71);
    const InstanceId b = instance_with(0x1122334455667788ull, 0x72);
    const ChannelType mono = ChannelType::audio(ChannelLayout::mono);
    ContainerSetting two;
    two.outputs = {mono, mono};
    two.children = {fake_child_of(a, {}, 0), fake_child_of(b, {}, 1)};
    // Copied after the outputs and children are filled in, so it differs from the working setting
    // in one field only.
    ContainerSetting unfed = two;
    // Both options now feed output 0, which leaves output 1 without a source.
    unfed.children[1].output_positions = {0};
    const AnyClipCore selection(ChoiceCore{{a, b}, ChoiceMode{ChoiceMode::Selection{}}});
    const AnyClipCore random(ChoiceCore{{a, b}, ChoiceMode{ChoiceMode::Random{3}}});
    struct Case
    {
        const char* name;
        // Held as a callable so that nothing compiles while the table is being built.
        std::function<void()> stop;
        const char* message;
    };
    const Case cases[] = {
        {"an option without its record", [&] { compile_core_only(selection, two, 1, std::nullopt, false); },
         "no entry found for key"},
        {"an option without its tempo", [&] { compile_core_only(random, two, std::nullopt, 1, false); },
         "no entry found for key"},
        {"no selection input", [&] { compile_core_only(selection, two, std::nullopt, std::nullopt, true); },
         "no entry found for key"},
        {"no weight inputs", [&] { compile_core_only(random, two, std::nullopt, std::nullopt, true); },
         "no entry found for key"},
        {"an output no option feeds",
         [&] { compile_core_only(selection, unfed, std::nullopt, std::nullopt, false); },
         "All instance outputs should be filled"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The death assertion runs the call in a child process, so the remaining cases still run
        // after a stop; a call that returns normally fails the case.
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace build_core_choice_choice_compile_death_test
