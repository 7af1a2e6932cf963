// Every invariant of the document model that stops the program, with its exact text. Where only a broken
// invariant reaches a stop, the test breaks it through the type's test access.

#include "base/testing/stop_pattern.h"
#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/document/clip/core/any_clip_core.h"
#include "corvane/src/document/clip/core/timeline/timeline.h"
#include "corvane/src/document/clip/inputs/input.h"
#include "corvane/src/document/clip/io/core_input_spec.h"
#include "corvane/src/document/text_id.h"
#include "corvane/src/document/tree/clip_tree.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace corvane::document::tree
{
// Erases from one of the tree's containers at a time, which leaves the containers disagreeing with
// each other. The stops for a broken tree can only be reached from such a state.
struct ClipTreeTestAccess
{
    // The folder keeps its record in folders_, so the tree still knows it but can no longer say
    // where it is placed.
    static void drop_parent_entry(ClipTree& tree, const ClipTreeEntry& entry)
    {
        tree.parent_index_.erase(entry);
    }
    // The opposite break: the folder's place stays in parent_index_ while its own record is gone.
    static void drop_folder_record(ClipTree& tree, FolderId folder) { tree.folders_.erase(folder); }
};
} // namespace corvane::document::tree

namespace corvane::document::clip::core::timeline
{
// Removes a lane's record while the lane order and the placement of its instances still refer to
// it. Four timeline cases below start from this state and differ in the call that runs into it.
struct TimelineTestAccess
{
    static void drop_lane_record(Timeline& timeline, LaneId lane) { timeline.lanes_.erase(lane); }
};
} // namespace corvane::document::clip::core::timeline

namespace document_document_death_test
{

using namespace corvane::document;
using namespace corvane::document::tree;
using namespace corvane::document::clip::core::timeline;
using corvane_test::id_of;
using vessik_testing::stop_pattern;

// One stop to provoke. Each case builds its own objects inside the function, so no case depends on
// what another left behind.
struct StopCase
{
    const char* name;
    // Must end the process when called; a function that returns normally fails its case.
    std::function<void()> stop;
    // The literal text, which stop_pattern turns into the pattern to match. Numbers stand as the
    // program prints them: a range of 0 to 0 has a span of 0, and its negated float bound prints
    // as "-0", hence "-0..=0".
    std::string message;
};

const FolderId folder = id_of<FolderId>(0xf1);
const ClipId clip = id_of<ClipId>(0xc1);
const LaneId lane = id_of<LaneId>(0x1a);
const InstanceId instance = id_of<InstanceId>(0x11);
// The text form of the lane id above: id_of repeats its byte 0x1a through the whole id, so this
// must change together with that byte.
const std::string lane_text = "1a1a1a1a-1a1a-1a1a-1a1a-1a1a1a1a1a1a";

// A folder at the top level holding one clip.
ClipTree folder_with_clip()
{
    // The folder has to go in before the clip, because the clip's destination names it.
    ClipTree tree;
    (void)tree.insert_folder("f", folder, {});
    (void)tree.insert_clip(clip, {folder, std::nullopt});
    return tree;
}

Timeline one_lane()
{
    // Create returns a wrapped result, and dereferencing it relies on a start of 0 beats being
    // accepted.
    Timeline timeline = *Timeline::create(Beats{0});
    // Index 0 is the only place for a first lane. With this one lane in, a further lane may go to
    // index 0 or 1.
    timeline.insert_lane(0, lane, Lane{std::nullopt, {{instance, Beats{0}}}});
    return timeline;
}

asset::AssetEntry asset_entry()
{
    // The path is dereferenced unchecked, so its text must be one that from_text accepts.
    return asset::AssetEntry{
        *asset::BundlePath::from_text("assets/a.wav"), "a.wav", {}, {}, 0, asset::AudioAssetMeta{}};
}

// The suite name ends in DeathTest, which makes GoogleTest run it ahead of ordinary suites, before
// those can start threads that would disturb the child processes.
TEST(DocumentDeathTest, StopsWithExactMessage)
{
    // Limits are tested one step beyond: 48 bytes against 47, and a parameter name of 32 bytes
    // against 31. Each message is given in full, so rewording a stop in the program means changing
    // it here too.
    const StopCase cases[] = {
        {"CoreInputIdTooLong", [] { (void)CoreInputId::checked(std::string(48, 'c')); },
         "a compiled-in CoreInputId holds at most 47 bytes: \"" + std::string(48, 'c') + "\""},
        {"DeviceParamIdTooLong", [] { (void)DeviceParamId::checked("a_device_parameter_name_too_long"); },
         "a compiled-in DeviceParamId holds at most 31 bytes: \"a_device_parameter_name_too_long\""},
        {"TreeFolderNotPlaced",
         []
         {
             ClipTree tree;
             (void)tree.insert_folder("f", folder, {});
             // The folder still has its record, so removal gets past finding it and stops when it
             // looks up where the folder is placed.
             ClipTreeTestAccess::drop_parent_entry(tree, ClipTreeEntry::folder(folder));
             (void)tree.remove_folder(folder);
         },
         "a folder is placed"},
        {"TreeAncestorNotIndexed",
         []
         {
             ClipTree tree = folder_with_clip();
             // The clip's own parent entry remains, so the walk climbs from the clip to the folder
             // and stops at the folder's missing entry. The empty list of folders gives no match
             // that could end the walk earlier.
             ClipTreeTestAccess::drop_parent_entry(tree, ClipTreeEntry::folder(folder));
             (void)tree.is_inside_any(ClipTreeEntry::clip(clip), {});
         },
         "no entry found for key"},
        {"TreeWithinAncestorNotIndexed",
         []
         {
             ClipTree tree = folder_with_clip();
             // The folder sought, 0x99, differs from the starting one, so the search can't succeed
             // at once and has to look up the parent that was dropped.
             ClipTreeTestAccess::drop_parent_entry(tree, ClipTreeEntry::folder(folder));
             (void)tree.parent_is_within(folder, id_of<FolderId>(0x99));
         },
         "no entry found for key"},
        {"TreeSubtreeFolderWithoutRecord",
         []
         {
             ClipTree tree = folder_with_clip();
             // Listing a subtree needs the folder's record to find its children; the intact parent
             // entry doesn't help.
             ClipTreeTestAccess::drop_folder_record(tree, folder);
             std::vector<ClipTreeEntry> out;
             tree.subtree_children_first(ClipTreeEntry::folder(folder), out);
         },
         "no entry found for key"},
        {"DuplicateAsset",
         []
         {
             asset::AssetRegistry registry;
             registry.insert(id_of<AssetId>(1), asset_entry());
             // The first insert is accepted and the second stops, although both entries are equal:
             // the id alone decides.
             registry.insert(id_of<AssetId>(1), asset_entry());
         },
         "Duplicate asset ID"},
        {"TimelineLaneTaken",
         []
         {
             Timeline timeline = one_lane();
             // Index 1 is valid after one lane, so only the repeated lane id can cause the stop.
             timeline.insert_lane(1, lane, Lane{});
         },
         "the timeline already has lane " + lane_text},
        {"TimelineInstanceOnTwoLanes",
         []
         {
             Timeline timeline = one_lane();
             // The lane id 0x1b and index 1 are both fine; the instance already sits on lane 0x1a.
             // Its different beat doesn't make it a different placement, and the message names the
             // new lane, not the one that holds it.
             timeline.insert_lane(1, id_of<LaneId>(0x1a + 1), Lane{std::nullopt, {{instance, Beats{5}}}});
         },
         "an instance of lane 1b1b1b1b-1b1b-1b1b-1b1b-1b1b1b1b1b1b is already placed"},
        {"TimelineLaneIndexPastTheLanes",
         []
         {
             Timeline timeline = one_lane();
             // With one lane, index 1 would append and 2 would leave a gap.
             timeline.insert_lane(2, id_of<LaneId>(0x2a), Lane{});
         },
         "a lane index is within the lanes"},
        {"TimelinePlaceOnMissingLane",
         []
         {
             Timeline timeline = one_lane();
             (void)timeline.place_item(id_of<LaneId>(0x2a), id_of<InstanceId>(0x22), Beats{0});
         },
         "the timeline has no lane 2a2a2a2a-2a2a-2a2a-2a2a-2a2a2a2a2a2a"},
        {"TimelineOrderedLaneNotStored",
         []
         {
             Timeline timeline = one_lane();
             // The lane order still lists the lane, so removal finds its position and then no
             // record behind it.
             TimelineTestAccess::drop_lane_record(timeline, lane);
             (void)timeline.remove_lane(lane);
         },
         "an ordered lane is stored"},
        {"TimelinePlacedInstanceWithoutLane",
         []
         {
             Timeline timeline = one_lane();
             // The instance is still noted as placed, but the lane it points to is gone.
             TimelineTestAccess::drop_lane_record(timeline, lane);
             (void)timeline.remove_item(instance);
         },
         "a placed instance is on its lane"},
        {"TimelineLaneOfPlacedInstanceMissing",
         []
         {
             Timeline timeline = one_lane();
             // Same broken state as in the case before, reached through a plain lookup, hence the
             // general message.
             TimelineTestAccess::drop_lane_record(timeline, lane);
             (void)timeline.lane_mut(instance);
         },
         "no entry found for key"},
        {"TimelineViewOfMissingLane",
         []
         {
             Timeline timeline = one_lane();
             // Collecting follows the lane order and looks up each lane's record, so the one
             // dropped lane stops it.
             TimelineTestAccess::drop_lane_record(timeline, lane);
             (void)timeline.collect_lanes();
         },
         "no entry found for key"},
        {"DeclaredIntegerBeyondExact", [] { (void)clip::io::IntegerInput("Steps", 0).ranged(0, 16777217); },
         "input `Steps` declares 16777217, beyond the \u00b116777216 an integer holds exactly at runtime"},
        {"DeclaredIntegerMinBeyondExact",
         [] { (void)clip::io::IntegerInput("Steps", 0).with_min(-16777217); },
         "input `Steps` declares -16777217, beyond the \u00b116777216 an integer holds exactly at runtime"},
        {"InputDefaultBeyondExact",
         []
         {
             // 16777216 is 2 to the power 24, and 16777217 is the first whole number a 32-bit
             // float can't hold: it would round back to 16777216. Here the value comes in through
             // an input's settings instead of the builder calls used in the two cases above.
             clip::inputs::Input input{
                 "Big", "", {clip::inputs::InputSettings::Integer{16777217, 0, 1, false}}};
             (void)input.io_spec();
         },
         "input `Big` declares 16777217, beyond the \u00b116777216 an integer holds exactly at runtime"},
        {"SpanBoundWithoutRange", [] { (void)clip::io::NumberInput("Rate", 1.0f).modulated_from_span(0.0f); },
         "input `Rate` derives its modulation depth bound from a range it has not declared yet; call "
         "`with_range` "
         "first, or `modulated_within` to state the bound outright"},
        {"IntegerSpanBoundWithoutRange",
         [] { (void)clip::io::IntegerInput("Steps", 0).modulated_from_span(0.0f); },
         "input `Steps` derives its modulation depth bound from a range it has not declared yet; call "
         "`with_range` "
         "first, or `modulated_within` to state the bound outright"},
        {"SpanBoundWithHalfARange",
         [] { (void)clip::io::NumberInput("Rate", 1.0f).with_min(0.0f).modulated_from_span(0.0f); },
         "input `Rate` derives its modulation depth bound from a span it no longer declares; use "
         "`modulated_within` to state the bound outright"},
        {"SpanBoundOfReversedRange",
         [] { (void)clip::io::NumberInput("Rate", 1.0f).with_range(4.0f, 0.5f).modulated_from_span(0.0f); },
         "a depth bound derives from an ordered span, not 4..=0.5"},
        {"StartDepthOutsideStatedBound",
         [] { (void)clip::io::NumberInput("Rate", 1.0f).modulated_within(2.5f, -1.0f, 1.0f); },
         "`Rate` starts its modulation depth at 2.5, outside the bound -1..=1 it offers"},
        {"StartDepthOutsideSpanBound",
         [] { (void)clip::io::IntegerInput("Selection", 0).ranged(0, 0).modulated_from_span(1.0f); },
         "`Selection` starts its modulation depth at 1, outside the bound -0..=0 it offers"},
        {"OutputTypeOfMissingAsset",
         []
         {
             // Left empty on purpose: the audio core refers to asset 5, and its output type can't
             // be told without that asset's entry.
             asset::AssetRegistry assets;
             clip::core::AnyClipCore core({clip::core::audio::AudioCore{
                 id_of<AssetId>(5), {}, {clip::core::audio::LoadMode::InMemory{}}}});
             (void)core.output_type(OutputId::checked("output"), assets);
         },
         "the asset is in the registry"},
    };
    for (const StopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The call runs in a child process, so the stop ends only the child and the loop goes on
        // to the next case.
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace document_document_death_test
