// The loop's stops on broken invariants of its compile context: a child without its instance record or
// tempo, and a loop without its "condition" or, counting, its "count".

#include "base/testing/stop_pattern.h"
#include "corvane/src/document/clip/core/any_clip_core.h"
#include "corvane/tests/build/core/support/container_module.h"

#include <gtest/gtest.h>

#include <functional>

namespace build_core_loop_loop_compile_death_test
{

using namespace corvane_test;
using corvane::document::InstanceId;
using corvane::document::clip::core::AnyClipCore;
using corvane::document::clip::core::loop::LoopCore;
using corvane::document::clip::core::loop::LoopMode;
using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;
using vessik_testing::stop_pattern;

// Compiles a loop core with one needed entry left out at a time and expects each compile to stop.
// The cases share a single message, which cannot tell one failed lookup from another, so each case
// must leave out exactly one entry or it could pass for the wrong reason.
TEST(LoopCompileDeathTest, StopsOnBrokenInvariants)
{
    const InstanceId child = instance_with(0x1122334455667788ull, 0x81);
    ContainerSetting setting;
    setting.outputs = {ChannelType::audio(ChannelLayout::mono)};
    setting.children = {fake_child_of(child, {}, 0)};
    ContainerSetting uncounted = setting;
    // Differs from setting only in the count, and is used only with the counting core.
    uncounted.count.reset();
    const AnyClipCore forever(LoopCore{child, LoopMode::forever});
    const AnyClipCore counting(LoopCore{child, LoopMode::count});
    struct Case
    {
        const char* name;
        // Held as a function so that the compile runs inside EXPECT_DEATH and not while the table
        // is built. The lambdas capture by reference, so they must be called while the locals
        // above are alive.
        std::function<void()> stop;
        const char* message;
    };
    // The first optional argument picks the child that loses its record, the second the child that
    // loses its tempo; the final flag drops the condition.
    const Case cases[] = {
        {"a child without its record", [&] { compile_core_only(forever, setting, 0, std::nullopt, false); },
         "no entry found for key"},
        {"a child without its tempo", [&] { compile_core_only(counting, setting, std::nullopt, 0, false); },
         "no entry found for key"},
        {"no condition", [&] { compile_core_only(forever, setting, std::nullopt, std::nullopt, true); },
         "no entry found for key"},
        {"no count", [&] { compile_core_only(counting, uncounted, std::nullopt, std::nullopt, false); },
         "no entry found for key"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace build_core_loop_loop_compile_death_test
