/*
 * Checks how the JSON bodies of the timeline mutations, which edit lanes, items and the body
 * length, are read into typed values. A table-like first test gives a sample and its expected
 * values for each mutation, built from shared key and JSON pairs. The later tests pin what such
 * samples leave open: which JSON values count as beats, how an empty lane name differs from none,
 * and which refusal is reported when a body is incomplete. Ids are held once as text and used for
 * both the JSON and the expected values.
 */
#include "backend/src/protocol/project_mutation/timeline_mutations.h"

#include "backend/tests/protocol/support/mutation_cases.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace protocol_project_mutation_timeline_mutations_test
{

using backend::protocol::project_mutation::TimelineCopyItem;
using backend::protocol::project_mutation::TimelineInsertLane;
using backend::protocol::project_mutation::TimelineMoveItem;
using backend::protocol::project_mutation::TimelineMoveLane;
using backend::protocol::project_mutation::TimelineNameLaneAfter;
using backend::protocol::project_mutation::TimelinePlaceClip;
using backend::protocol::project_mutation::TimelineRemoveItem;
using backend::protocol::project_mutation::TimelineRemoveLane;
using backend::protocol::project_mutation::TimelineRenameLane;
using backend::protocol::project_mutation::TimelineSetBodyLength;
using backend_test::error_of;
using backend_test::expect_mutation_cases;
using backend_test::id_of;
using backend_test::quoted;
using backend_test::read_body;

// Every id a distinct text, so that a table that swapped two fields of one type would show.
constexpr std::string_view timeline_text = "7113e11e-0000-4000-8000-000000000008";
constexpr std::string_view clip_text = "c1a1b2c3-0000-4000-8000-000000000001";
constexpr std::string_view lane_text = "1a4eb2c3-0000-4000-8000-000000000009";
constexpr std::string_view instance_text = "17257a3c-0000-4000-8000-000000000007";
constexpr std::string_view copy_text = "c0971e3c-0000-4000-8000-00000000000a";
// The timeline and the clip are both ClipId, and the instance and the copy are both InstanceId.
// The compiler would accept one in the other's place, so only their different values reveal a
// swap.
const auto timeline = id_of<corvane::document::ClipId>(timeline_text);
const auto clip = id_of<corvane::document::ClipId>(clip_text);
const auto lane = id_of<corvane::document::LaneId>(lane_text);
const auto instance = id_of<corvane::document::InstanceId>(instance_text);
const auto copy = id_of<corvane::document::InstanceId>(copy_text);

// For example, text("TimelineMoveItem", 4) gives "struct variant ProjectMutation::TimelineMoveItem
// with 4 elements". The number has to follow the sample's field count.
std::string text(std::string_view variant, int fields)
{
    return "struct variant ProjectMutation::" + std::string(variant) + " with " + std::to_string(fields) +
           " elements";
}

TEST(TimelineMutations, ReadEveryVariantInEveryFormAndRefuseEveryShapeFault)
{
    // Pairs of key and JSON text shared by the samples below. Within a sample their order matters:
    // it matches the order of the expected value's members, such as timeline, clip, instance,
    // lane, beats for a placed clip.
    const std::pair<std::string, std::string> at_timeline = {"timeline", quoted(timeline_text)};
    const std::pair<std::string, std::string> at_lane = {"lane", quoted(lane_text)};
    const std::pair<std::string, std::string> at_instance = {"instance", quoted(instance_text)};
    expect_mutation_cases<TimelineInsertLane>(
        "timeline_insert_lane", {{at_timeline, at_lane, {"index", "1"}}, text("TimelineInsertLane", 3)},
        {{timeline, lane, 1}});
    expect_mutation_cases<TimelineRemoveLane>(
        "timeline_remove_lane", {{at_timeline, at_lane}, text("TimelineRemoveLane", 2)}, {{timeline, lane}});
    expect_mutation_cases<TimelineMoveLane>(
        "timeline_move_lane", {{at_timeline, at_lane, {"index", "0"}}, text("TimelineMoveLane", 3)},
        {{timeline, lane, 0}});
    // The name is optional, so there are two expected values. The entry {"name", 1} points at the
    // second, counted from zero, where the name is std::nullopt.
    expect_mutation_cases<TimelineRenameLane>(
        "timeline_rename_lane",
        {{at_timeline, at_lane, {"name", R"("Verse")"}}, text("TimelineRenameLane", 3), {{"name", 1}}},
        {{timeline, lane, "Verse"}, {timeline, lane, std::nullopt}});
    expect_mutation_cases<TimelineNameLaneAfter>(
        "timeline_name_lane_after",
        {{at_timeline, at_lane, {"clip", quoted(clip_text)}}, text("TimelineNameLaneAfter", 3)},
        {{timeline, lane, clip}});
    // 32.5 has an exact binary form, so comparing the read double for equality is sound. The same
    // holds for the other beats used in this test.
    expect_mutation_cases<TimelineSetBodyLength>(
        "timeline_set_body_length", {{at_timeline, {"beats", "32.5"}}, text("TimelineSetBodyLength", 2)},
        {{timeline, 32.5}});
    // The beats are written as the integer 8 but expected as the double 8.0.
    expect_mutation_cases<TimelinePlaceClip>(
        "timeline_place_clip",
        {{at_timeline, {"clip", quoted(clip_text)}, at_instance, at_lane, {"beats", "8"}},
         text("TimelinePlaceClip", 5)},
        {{timeline, clip, instance, lane, 8.0}});
    expect_mutation_cases<TimelineRemoveItem>("timeline_remove_item",
                                              {{at_timeline, at_instance}, text("TimelineRemoveItem", 2)},
                                              {{timeline, instance}});
    // A negative position is read as it stands; reading sets no lower bound of zero.
    expect_mutation_cases<TimelineMoveItem>(
        "timeline_move_item",
        {{at_timeline, at_instance, at_lane, {"beats", "-2.25"}}, text("TimelineMoveItem", 4)},
        {{timeline, instance, lane, -2.25}});
    // Here the two InstanceId fields stand side by side, so their order is what this case pins.
    // The exponent form 1e1 must read as 10.0.
    expect_mutation_cases<TimelineCopyItem>(
        "timeline_copy_item",
        {{at_timeline, at_instance, {"copy", quoted(copy_text)}, at_lane, {"beats", "1e1"}},
         text("TimelineCopyItem", 5)},
        {{timeline, instance, copy, lane, 10.0}});
}

TEST(TimelineMutations, ReadBeatsFromAnyNumberAndNothingElse)
{
    // Left open on purpose: the loop appends the beats text and the closing brace, so "4" yields
    // an object that ends in "beats":4}.
    const std::string head = R"({"timeline":)" + quoted(timeline_text) + R"(,"beats":)";
    // The expected text is either "ok " with the number or the refusal's message. std::to_string
    // prints a double with six decimals, so 4, 4.0 and 4e0 all become "ok 4.000000". A quoted "4"
    // is refused, not converted.
    const std::pair<const char*, std::string> cases[] = {
        {"4", "ok 4.000000"},
        {"4.0", "ok 4.000000"},
        {"4e0", "ok 4.000000"},
        {"0", "ok 0.000000"},
        {"-1", "ok -1.000000"},
        {R"("4")", R"(invalid type: string "4", expected f64)"},
        {"null", "invalid type: null, expected f64"},
        {"false", "invalid type: boolean `false`, expected f64"},
        {"[4]", "invalid type: sequence, expected f64"},
    };
    for (const auto& [beats, expected] : cases)
    {
        // The cases share one assertion, so the trace is what names the failing beats text.
        SCOPED_TRACE(beats);
        auto read = read_body<TimelineSetBodyLength>("timeline_set_body_length", head + beats + "}");
        // Only the chosen side of the conditional runs, so the beats are not touched after a
        // refusal.
        EXPECT_EQ(read.ok() ? "ok " + std::to_string(read->beats) : read.error().message, expected);
    }
}

TEST(TimelineMutations, KeepLaneNamesAndSkipOtherVariantsKeys)
{
    // Members without braces, so that the cases can add further keys before closing the object.
    const std::string ids = R"("timeline":)" + quoted(timeline_text) + R"(,"lane":)" + quoted(lane_text);
    // The index "x" could not be read as a number. The read still succeeds because renaming has no
    // index field and passes over the key.
    auto renamed =
        read_body<TimelineRenameLane>("timeline_rename_lane", "{" + ids + R"(,"name":"","index":"x"})");
    ASSERT_TRUE(renamed.ok()) << renamed.error().message;
    // An empty name is a name that was given, so the optional must hold "" and not be
    // std::nullopt.
    EXPECT_EQ(renamed->name, std::optional<std::string>(""));

    // The reads run while this array is built, and "ok" stands for a body that was accepted. A
    // null index is refused as a wrong type, not reported as missing. The last body lacks both
    // clip and beats, and the refusal names clip, which comes first in field order.
    const std::pair<std::string, std::string> cases[] = {
        {error_of<TimelineMoveLane>("timeline_move_lane", "{" + ids + R"(,"index":3,"name":7})"), "ok"},
        {error_of<TimelineInsertLane>("timeline_insert_lane", "{" + ids + "}"), "missing field `index`"},
        {error_of<TimelineInsertLane>("timeline_insert_lane", "{" + ids + R"(,"index":null})"),
         "invalid type: null, expected u32"},
        {error_of<TimelineRenameLane>("timeline_rename_lane", "{" + ids + R"(,"name":1})"),
         "invalid type: integer `1`, expected a string"},
        {error_of<TimelinePlaceClip>("timeline_place_clip",
                                     R"({"timeline":)" + quoted(timeline_text) + R"(,"lane":)" +
                                         quoted(lane_text) + R"(,"instance":)" + quoted(instance_text) + "}"),
         "missing field `clip`"},
    };
    for (const auto& [got, expected] : cases)
        EXPECT_EQ(got, expected);
}

} // namespace protocol_project_mutation_timeline_mutations_test
