// A stack's layers and a sequence's stages each bind a value only for the outputs their own instance feeds:
// with every member feeding its own output, the values a core binds grow with its members, not their square.

#include "corvane/src/document/clip/core/any_clip_core.h"
#include "corvane/tests/build/core/support/container_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace build_core_member_outputs_test
{

using namespace corvane_test;
using corvane::document::InstanceId;
using corvane::document::clip::core::AnyClipCore;
using corvane::document::clip::core::sequence::SequenceCore;
using corvane::document::clip::core::stack::StackCore;
using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;

TEST(MemberOutputs, EachMemberBindsOnlyTheOutputsItFeeds)
{
    const ChannelType mono = ChannelType::audio(ChannelLayout::mono);
    constexpr std::size_t members = 4;
    std::vector<InstanceId> ids;
    ContainerSetting setting;
    for (std::size_t i = 0; i < members; ++i)
    {
        ids.push_back(instance_with(0x3141592653589793ull, 0x60 + i));
        setting.children.push_back(fake_child_of(ids.back(), {}, i));
        setting.outputs.push_back(mono);
    }
    struct Case
    {
        const char* name;
        AnyClipCore core;
        // The stems of a member's names for an output, followed by the output's position.
        std::function<std::vector<std::string>(std::size_t member)> stems;
    };
    const Case cases[] = {
        {"stack", AnyClipCore(StackCore{ids}),
         [](std::size_t i)
         {
             return std::vector<std::string>{"l" + std::to_string(i) + "_out",
                                             "l" + std::to_string(i) + "_gate_out"};
         }},
        {"sequence", AnyClipCore(SequenceCore{ids}),
         [](std::size_t i) { return std::vector<std::string>{std::to_string(i) + "_out"}; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ContainerModule built = compile_container(c.core, setting);
        ASSERT_TRUE(built.module);
        const auto has = [&](const std::string& name)
        { return std::find(built.variables.begin(), built.variables.end(), name) != built.variables.end(); };
        for (std::size_t i = 0; i < members; ++i)
            for (const std::string& stem : c.stems(i))
                for (std::size_t output = 0; output < members; ++output)
                    EXPECT_EQ(has(stem + std::to_string(output)), output == i) << stem << output;
    }
}

} // namespace build_core_member_outputs_test
