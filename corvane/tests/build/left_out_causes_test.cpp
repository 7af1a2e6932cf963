// The root causes of a left-out clip: the left-out children, or the roots they depend on.

#include "corvane/src/build/left_out_causes.h"

#include "corvane/src/build/leave_out_reason.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace build_left_out_causes_test
{

using namespace corvane::document;
using corvane::build::LeaveOutReason;
using corvane::build::LeftOutMap;
using corvane_test::id_of;

// The values rise from a to x, the order in which the expected cause lists below are written.
const ClipId a = id_of<ClipId>(0x0a);
const ClipId b = id_of<ClipId>(0x0b);
const ClipId c = id_of<ClipId>(0x0c);
const ClipId d = id_of<ClipId>(0x0d);
const ClipId l = id_of<ClipId>(0x4c);
const ClipId x = id_of<ClipId>(0x78);

InstanceId instance_with(std::uint64_t low)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[7] = 7;
    // Writes the number most significant byte last to first: i = 0 fills bytes[15] and i = 7 fills
    // bytes[8], so the 7 set above survives and different numbers give different ids.
    for (int i = 0; i < 8; ++i)
        bytes[15 - i] = static_cast<std::uint8_t>(low >> (8 * i));
    return InstanceId{base::Uuid(bytes)};
}

LeaveOutReason issue_reason()
{
    return LeaveOutReason{LeaveOutReason::Issue{DocumentIssue{DocumentIssue::DependencyCycle{}}}};
}

LeaveOutReason depends_on(std::vector<ClipId> clips)
{
    return LeaveOutReason{LeaveOutReason::DependsOnLeftOut{std::move(clips)}};
}

TEST(LeftOutCauses, NamesRootCausesSortedAndOnce)
{
    struct Case
    {
        const char* name;
        std::vector<ClipId> children;
        LeftOutMap left_out;
        std::vector<ClipId> causes;
    };
    // In the last case d contributes x and l, c contributes b, and a counts as its own root
    // because it has an issue. The holders d and c are not causes themselves, and b, l and x are
    // expected although the map has no entry for them.
    const std::vector<Case> cases = {
        {"no child left out", {a, b}, {{c, issue_reason()}}, {}},
        {"no children", {}, {{c, issue_reason()}}, {}},
        {"a child left out for an issue", {a, b}, {{b, issue_reason()}}, {b}},
        {"three instances of one left-out child", {b, b, b}, {{b, issue_reason()}}, {b}},
        {"two children depending on the same root",
         {a, b},
         {{a, depends_on({l})}, {b, depends_on({l})}},
         {l}},
        {"roots of a chain of holders, merged and sorted",
         {d, c, a},
         {{d, depends_on({x, l})}, {c, depends_on({b})}, {a, issue_reason()}},
         {a, b, l, x}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        clip::Clip holder =
            clip::Clip::create(std::nullopt, clip::core::AnyClipCore(clip::core::sequence::SequenceCore{}));
        std::uint64_t next = 1;
        // Each child gets a fresh instance id, so {b, b, b} really places three instances instead
        // of colliding on one key.
        for (const ClipId& child : test.children)
            holder.instances.emplace(instance_with(next++), clip::ClipInstance{child, {}, {}});
        // Comparing whole vectors makes a wrong order or a repeated cause fail, not just a missing
        // one.
        EXPECT_EQ(corvane::build::left_out_causes(holder, test.left_out), test.causes);
    }
}

} // namespace build_left_out_causes_test
