// Whether a timeline plays nothing: the order of its tests (body, then each item's start and child by
// start) and which children it asks, through a context that records the child checks.

#include "corvane/src/build/core/core_heads.h"
#include "corvane/src/build/head_duration.h"
#include "corvane/src/document/clip/core/timeline/timeline.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace build_core_timeline_all_items_pass_test
{

using namespace corvane::document;
using namespace corvane::document::clip::core::timeline;
using corvane::build::FlagState;
using corvane::build::HeadDuration;
using corvane::build::ValueRangeResult;
using corvane_test::id_of;

// Runs all_items_pass over a table of small timelines and compares both its answer and the exact
// sequence of children it asked. Each case places its items, puts their silent flags in a map, and
// lets ChildChecks answer from that map while logging every id. The log shows where the walk
// stopped, which the bool alone cannot tell. A request for anything but a child check fails the
// test or aborts it.
constexpr std::int64_t beat = Beats::ticks_per_beat;

InstanceId instance(std::uint8_t n)
{
    return id_of<InstanceId>(n);
}

// Being noreturn lets overrides that have no dummy value to give back, such as a reference to a
// registry, go without a return statement.
[[noreturn]] void not_asked(const char* what)
{
    std::fprintf(stderr, "the timeline asked the context for %s\n", what);
    std::abort();
}

// Answers the child checks from a table and records them; the timeline asks nothing else.
class ChildChecks final : public corvane::build::HeadDurationContext
{
public:
    explicit ChildChecks(std::map<InstanceId, bool> silent) : silent_(std::move(silent)) {}

    bool child_plays_nothing(const InstanceId& child) override
    {
        // Logged before the answer is looked up, so a child that refuses appears in the list as
        // its last entry.
        asked.push_back(child);
        // An id that was never placed is missing from the map, and at() throws for it instead of
        // inventing an answer.
        return silent_.at(child);
    }
    HeadDuration child_head(const InstanceId&) override
    {
        // ADD_FAILURE does not leave the function, so a placeholder value is still returned and
        // the case runs on.
        ADD_FAILURE() << "a child head was asked";
        return {};
    }
    ValueRangeResult core_input_range(const CoreInputId&) override
    {
        ADD_FAILURE() << "a core input range was asked";
        return ValueRangeResult::unknown();
    }
    FlagState core_input_flag(const CoreInputId&) override
    {
        ADD_FAILURE() << "a core input flag was asked";
        return FlagState::unknown;
    }
    const asset::AssetRegistry& assets() override { not_asked("the assets"); }
    corvane::build::HeadFunction new_head_function() override { not_asked("a head function"); }

    std::vector<InstanceId> asked;

private:
    std::map<InstanceId, bool> silent_;
};

// `start` is in ticks and may be negative; `silent` is the answer the context gives for this
// item's child.
struct Item
{
    std::uint8_t instance;
    std::int64_t start;
    bool silent;
};

TEST(TimelineAllItemsPass, TestsInOrderAndStopsAtTheFirstRefusal)
{
    struct Case
    {
        const char* name;
        std::int64_t body;
        // Spread over two lanes, so that the walk follows the starts, not a lane.
        std::vector<Item> items;
        bool expected;
        // The ids in call order, empty when the timeline refuses before reaching a child.
        std::vector<std::uint8_t> asked;
    };
    // In the non-zero start case, item 1 at 0 is asked and is silent, then item 2 fails on its own
    // start, leaving {1}. With item 2 at minus one beat it sorts ahead of item 1, so nothing is
    // asked.
    const std::vector<Case> cases = {
        {"an empty timeline", 0, {}, true, {}},
        {"a body length refuses before any child is asked", beat, {{1, 0, true}}, false, {}},
        {"silent items at 0, asked by identifier",
         0,
         {{3, 0, true}, {1, 0, true}, {2, 0, true}},
         true,
         {1, 2, 3}},
        {"a non-zero start refuses without asking its child", 0, {{1, 0, true}, {2, beat, true}}, false, {1}},
        {"an item before 0 comes first and refuses", 0, {{1, 0, true}, {2, -beat, true}}, false, {}},
        {"a refusing child: later children are not asked",
         0,
         {{1, 0, true}, {2, 0, false}, {3, 0, true}},
         false,
         {1, 2}},
        {"a child that refuses first", 0, {{1, 0, false}, {2, 0, true}}, false, {1}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Timeline timeline = *Timeline::create(Beats{test.body});
        timeline.insert_lane(0, id_of<LaneId>(0xa1), Lane{});
        timeline.insert_lane(1, id_of<LaneId>(0xa2), Lane{});
        std::map<InstanceId, bool> silent;
        for (std::size_t i = 0; i < test.items.size(); ++i)
        {
            const Item& item = test.items[i];
            // Items alternate between lanes: for 3, 1, 2 at start 0, items 3 and 2 share the first
            // lane and 1 sits in the second, so a lane-by-lane walk could not give 1, 2, 3.
            const LaneId lane = id_of<LaneId>(i % 2 == 0 ? 0xa1 : 0xa2);
            // A refused placement ends the whole test, since the case would otherwise check a
            // timeline with fewer items than its table row.
            ASSERT_TRUE(timeline.place_item(lane, instance(item.instance), Beats{item.start}).ok());
            silent.emplace(instance(item.instance), item.silent);
        }
        ChildChecks context(std::move(silent));
        EXPECT_EQ(corvane::build::core::all_items_pass(timeline, context), test.expected);
        std::vector<InstanceId> asked;
        for (std::uint8_t n : test.asked)
            asked.push_back(instance(n));
        // Read only after all_items_pass has run, as that call fills the log; order and repeats
        // count in the comparison.
        EXPECT_EQ(context.asked, asked);
    }
}

} // namespace build_core_timeline_all_items_pass_test
