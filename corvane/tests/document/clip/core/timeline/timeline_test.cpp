// The timeline record: placements and their position index through edits and round trips, refusals that
// change nothing, the views, and the texts of beats and the negative-body-length refusal.

#include "corvane/src/document/clip/core/timeline/timeline.h"

#include "corvane/src/document/debug_text.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace document_clip_core_timeline_timeline_test
{

using namespace corvane::document;
using namespace corvane::document::clip::core::timeline;
using corvane_test::id_of;

// Positions and lengths are signed tick counts, which is why the tests can place an item at -1
// tick.
constexpr std::int64_t beat = Beats::ticks_per_beat;

InstanceId instance(std::uint8_t n)
{
    return id_of<InstanceId>(n);
}
LaneId lane_id(std::uint8_t n)
{
    return id_of<LaneId>(n);
}

// Two lanes: lane 1 holds instances 1 at beat 2 and 2 at beat 0; lane 2 holds instance 3 at beat 2.
Timeline two_lanes()
{
    // Dereferenced without a check because create refuses only negative lengths in these tests,
    // and this one is 8 beats.
    Timeline timeline = *Timeline::create(Beats{8 * beat});
    timeline.insert_lane(0, lane_id(1),
                         Lane{"drums", {{instance(1), Beats{2 * beat}}, {instance(2), Beats{0}}}});
    timeline.insert_lane(1, lane_id(2), Lane{std::nullopt, {{instance(3), Beats{2 * beat}}}});
    return timeline;
}

// The three maps agree: every item is placed on its lane and indexed at its position, and nothing else is.
void check_consistent(const Timeline& timeline)
{
    // Finding each item in both other maps shows that none is missing, and the equal sizes show
    // that nothing is left over. An instance on two lanes would count twice here but only once in
    // placements.
    std::size_t items = 0;
    for (LaneId id : timeline.lane_order())
        for (const auto& [placed, position] : timeline.lanes().at(id).items)
        {
            ++items;
            EXPECT_EQ(timeline.placements().at(placed), id);
            // The index holds the position first and the instance second, so entries sort by
            // position and then by id.
            EXPECT_TRUE(timeline.placed_order().contains({position, placed}));
        }
    EXPECT_EQ(timeline.lanes().size(), timeline.lane_order().size());
    EXPECT_EQ(timeline.placements().size(), items);
    EXPECT_EQ(timeline.placed_order().size(), items);
}

TEST(Timeline, PlacedInstancesByPositionThenIdentifier)
{
    Timeline timeline = two_lanes();
    // Instances 1 and 3 share beat 2 and order by their bytes; -1 tick comes before 0.
    ASSERT_TRUE(timeline.place_item(lane_id(2), instance(0xf0), Beats{-1}).ok());
    // The highest id comes first because its position is the lowest: tick -1, then 0, then the two
    // items at beat 2, although those sit on different lanes.
    EXPECT_EQ(timeline.placed_instances(),
              (std::vector<InstanceId>{instance(0xf0), instance(2), instance(1), instance(3)}));
    check_consistent(timeline);
}

// Each block starts from its own copy, makes a change, undoes it with what the change returned or
// replaced, and expects a timeline equal to the original.
TEST(Timeline, RoundTripsRestoreTheTimeline)
{
    const Timeline original = two_lanes();
    {
        SCOPED_TRACE("move on its own lane and back");
        Timeline timeline = original;
        auto moved = timeline.place_item(lane_id(1), instance(1), Beats{5 * beat});
        ASSERT_TRUE(moved.ok());
        // Moving an item on its own lane returns the position it had, which is what is needed to
        // move it back. A newly placed item returns nullopt instead.
        EXPECT_EQ(*moved, Beats{2 * beat});
        EXPECT_EQ(timeline.lane_mut(instance(1)), (LanePosition{lane_id(1), Beats{5 * beat}}));
        check_consistent(timeline);
        EXPECT_EQ(*timeline.place_item(lane_id(1), instance(1), Beats{2 * beat}), Beats{5 * beat});
        EXPECT_TRUE(timeline == original);
    }
    {
        SCOPED_TRACE("place a new item and remove it");
        Timeline timeline = original;
        auto placed = timeline.place_item(lane_id(2), instance(4), Beats{beat});
        ASSERT_TRUE(placed.ok());
        EXPECT_EQ(*placed, std::nullopt);
        check_consistent(timeline);
        // Removal returns the lane together with the position, enough to place the item again.
        EXPECT_EQ(timeline.remove_item(instance(4)), (LanePosition{lane_id(2), Beats{beat}}));
        EXPECT_TRUE(timeline == original);
    }
    {
        SCOPED_TRACE("remove an item and place it again");
        Timeline timeline = original;
        EXPECT_EQ(timeline.remove_item(instance(2)), (LanePosition{lane_id(1), Beats{0}}));
        check_consistent(timeline);
        // Once removed, an instance has no lane to report, although the lane it was on is still
        // there.
        EXPECT_EQ(timeline.lane_mut(instance(2)), std::nullopt);
        ASSERT_TRUE(timeline.place_item(lane_id(1), instance(2), Beats{0}).ok());
        EXPECT_TRUE(timeline == original);
    }
    {
        SCOPED_TRACE("remove a lane and insert it again");
        Timeline timeline = original;
        auto removed = timeline.remove_lane(lane_id(1));
        ASSERT_TRUE(removed.has_value());
        EXPECT_EQ(removed->first, 0u);
        // The lane's items leave the position index with it, so only the instance on the other
        // lane is left.
        EXPECT_EQ(timeline.placed_instances(), (std::vector<InstanceId>{instance(3)}));
        EXPECT_EQ(timeline.lane_mut(instance(1)), std::nullopt);
        check_consistent(timeline);
        // The lane goes back at the index it was removed from. At any other index the lane order,
        // and so the equality below, would differ.
        timeline.insert_lane(removed->first, lane_id(1), std::move(removed->second));
        EXPECT_TRUE(timeline == original);
    }
    {
        SCOPED_TRACE("absent lane and unplaced instance");
        Timeline timeline = original;
        EXPECT_EQ(timeline.remove_lane(lane_id(9)), std::nullopt);
        EXPECT_EQ(timeline.remove_item(instance(9)), std::nullopt);
        EXPECT_TRUE(timeline == original);
    }
}

// A refused edit must leave the timeline equal to the copy taken before it, so a check has to come
// before the first change to any of the maps.
TEST(Timeline, RefusalsChangeNothing)
{
    Timeline timeline = two_lanes();
    const Timeline before = timeline;
    // An item can't change lanes through place_item. The refusal names the lane that holds the
    // instance, lane 1, not the one asked for.
    auto refused = timeline.place_item(lane_id(2), instance(1), Beats{0});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), (AlreadyPlaced{instance(1), lane_id(1)}));
    EXPECT_TRUE(timeline == before);

    auto negative = timeline.set_body_length(Beats{-1});
    ASSERT_FALSE(negative.ok());
    EXPECT_EQ(negative.error(), NegativeBodyLength{Beats{-1}});
    EXPECT_TRUE(timeline == before);

    // Zero is the smallest length accepted. A successful call returns the length it replaced, here
    // still 8 beats because the refused call above changed nothing.
    EXPECT_EQ(*timeline.set_body_length(Beats{0}), Beats{8 * beat});
    EXPECT_EQ(timeline.body_length(), Beats{0});
    // Creating a timeline follows the same rule and gives the same error as setting its length.
    EXPECT_EQ(Timeline::create(Beats{-beat}).error(), NegativeBodyLength{Beats{-beat}});
    EXPECT_TRUE(Timeline::create(Beats{0}).ok());
}

TEST(Timeline, Views)
{
    Timeline timeline = two_lanes();
    ASSERT_TRUE(timeline.set_body_length(Beats{beat / 2}).ok());
    TimelineView view = timeline.collect_lanes();
    // Views give beats as doubles, so half a beat of ticks reads 0.5.
    EXPECT_EQ(view.body_length, 0.5);
    ASSERT_EQ(view.lanes.size(), 2u);
    EXPECT_EQ(view.lanes[0].id, lane_id(1));
    EXPECT_EQ(view.lanes[0].name, "drums");
    std::vector<std::pair<InstanceId, double>> items = view.lanes[0].items;
    // Sorted first so that the check doesn't depend on the order in which the view lists a lane's
    // items.
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::pair<InstanceId, double>>{{instance(1), 2.0}, {instance(2), 0.0}}));
    EXPECT_EQ(view.lanes[1], (LaneView{{{instance(3), 2.0}}, std::nullopt, lane_id(2)}));
    EXPECT_EQ(Timeline::create(Beats{beat})->collect_lanes(), (TimelineView{{}, 1.0}));
}

// The message writes the signed length as a plain decimal, without an exponent even for one tick.
// The debug text splits it into whole beats rounded down and a remainder that is never negative.
TEST(Beats, TextsOfBeatsAndNegativeLengths)
{
    struct Case
    {
        std::int64_t ticks;
        const char* message;
        std::string debug;
    };
    // One tick below zero is beat -1 with 1241855999 ticks left over, so a beat is 1241856000
    // ticks. Likewise -3.25 beats becomes -4 beats plus 0.75 of a beat, 931392000 ticks.
    const Case cases[] = {
        {-beat, "A clip's body can't be -1 beats long", "NegativeBodyLength(Beats { beats: -1, ticks: 0 })"},
        {-beat / 2, "A clip's body can't be -0.5 beats long",
         "NegativeBodyLength(Beats { beats: -1, ticks: 620928000 })"},
        {-1, "A clip's body can't be -0.0000000008052463409606267 beats long",
         "NegativeBodyLength(Beats { beats: -1, ticks: 1241855999 })"},
        {-1000 * beat, "A clip's body can't be -1000 beats long",
         "NegativeBodyLength(Beats { beats: -1000, ticks: 0 })"},
        {-3 * beat - beat / 4, "A clip's body can't be -3.25 beats long",
         "NegativeBodyLength(Beats { beats: -4, ticks: 931392000 })"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Built directly from the ticks, so only the texts are under test here and no timeline is
        // involved.
        NegativeBodyLength refusal{Beats{c.ticks}};
        EXPECT_EQ(refusal.message(), c.message);
        EXPECT_EQ(debug_text(refusal), c.debug);
    }
    EXPECT_EQ(debug_text(Beats{beat + 5}), "Beats { beats: 1, ticks: 5 }");
    // The multi-line form indents fields by four spaces, ends each with a comma, and has no line
    // break after the closing brace.
    EXPECT_EQ(debug_text_multi_line(Beats{0}), "Beats {\n    beats: 0,\n    ticks: 0,\n}");
}

} // namespace document_clip_core_timeline_timeline_test
