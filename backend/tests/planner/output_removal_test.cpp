// Removing an output: every route of it from an instance playing the clip, clip by clip in ascending id, then
// the output mark through the check; applied and undone, and refused for a clip the document lacks.

#include "backend/src/planner/output_removal.h"

#include "backend/tests/planner/planning_fixture.h"
#include "backend/tests/workspace/project/document/core_edit_fixture.h"
#include "corvane/src/document/clip/core/output_id_of.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace planner_output_removal_test
{

namespace cd = corvane::document;
namespace edits = backend::workspace::project::document;
namespace fixture_ids = document_edit_fixture::ids;
namespace core_ids = core_edit_fixture::ids;
using backend::planner::plan_output_removal;
using backend::workspace::project::PlannedEdit;
using cd::clip::mixer::ChannelSource;
using cd::clip::mixer::MixerChannel;
using edits::ClipEdit;
using edits::DocumentEdit;

const cd::ChannelId arrangement_keys = fixture_ids::id<cd::ChannelId>(0x91);
const cd::ChannelId arrangement_drums = fixture_ids::id<cd::ChannelId>(0x92);

ChannelSource instance_output(const cd::InstanceId& instance, const cd::ChannelId& channel)
{
    return ChannelSource{ChannelSource::InstanceOutput{instance, cd::clip::core::output_id_of(channel)}};
}

DocumentEdit disconnect(const cd::ClipId& clip, ChannelSource source, const cd::ChannelId& channel)
{
    return DocumentEdit{DocumentEdit::Clip{clip, ClipEdit{ClipEdit::DisconnectChannel{source, channel}}}};
}

// The lead's output is routed from Layers (the lead layer, into Main) and from Arrangement (both lead items,
// into Keys). Arrangement also routes a kick item into Drums, and a kick item under the lead output's name,
// which plays another clip and stays.
cd::Document routed_document()
{
    cd::Document document = core_edit_fixture::child_core_document();
    cd::clip::Clip& arrangement = *document.clip(core_ids::arrangement);
    arrangement.mixer.push_channel(arrangement_keys,
                                   MixerChannel{{}, "Keys", cd::data_type::ChannelType::notes()});
    arrangement.mixer.push_channel(
        arrangement_drums,
        MixerChannel{{}, "Drums", cd::data_type::ChannelType::audio(cd::data_type::ChannelLayout::mono)});
    arrangement.connections.outputs.insert_or_assign(instance_output(core_ids::lead_b, fixture_ids::lead_out),
                                                     arrangement_keys);
    arrangement.connections.outputs.insert_or_assign(instance_output(core_ids::lead_a, fixture_ids::lead_out),
                                                     arrangement_keys);
    arrangement.connections.outputs.insert_or_assign(instance_output(core_ids::kick_a, fixture_ids::kick_out),
                                                     arrangement_drums);
    arrangement.connections.outputs.insert_or_assign(instance_output(core_ids::kick_b, fixture_ids::lead_out),
                                                     arrangement_drums);
    return document;
}

TEST(PlanOutputRemoval, DisconnectsEveryRouteOfTheOutputThenRemovesIt)
{
    const cd::Document document = routed_document();
    auto plan = plan_output_removal(document, fixture_ids::lead, fixture_ids::lead_out);
    ASSERT_TRUE(plan.ok()) << plan.error().user_message();

    std::vector<DocumentEdit> expected;
    // Layers' id sorts before Arrangement's; within a clip the routes go in their map's order.
    expected.push_back(disconnect(fixture_ids::layers,
                                  instance_output(fixture_ids::lead_layer, fixture_ids::lead_out),
                                  fixture_ids::layers_main));
    expected.push_back(disconnect(
        core_ids::arrangement, instance_output(core_ids::lead_a, fixture_ids::lead_out), arrangement_keys));
    expected.push_back(disconnect(
        core_ids::arrangement, instance_output(core_ids::lead_b, fixture_ids::lead_out), arrangement_keys));
    expected.push_back(DocumentEdit{DocumentEdit::Clip{
        fixture_ids::lead,
        ClipEdit{edits::MixerEdit{edits::MixerEdit::RemoveOutput{fixture_ids::lead_out}}}}});
    EXPECT_EQ(*plan, expected);

    planning_fixture::expect_applies_and_undoes(
        document, PlannedEdit{PlannedEdit::Group{"Remove Output", std::move(*plan)}});
}

TEST(PlanOutputRemoval, AnOutputNoInstanceRoutesIsOnlyUnmarked)
{
    const cd::Document document = routed_document();
    auto plan = plan_output_removal(document, fixture_ids::layers, fixture_ids::layers_main);
    ASSERT_TRUE(plan.ok()) << plan.error().user_message();
    std::vector<DocumentEdit> expected;
    expected.push_back(DocumentEdit{DocumentEdit::Clip{
        fixture_ids::layers,
        ClipEdit{edits::MixerEdit{edits::MixerEdit::RemoveOutput{fixture_ids::layers_main}}}}});
    EXPECT_EQ(*plan, expected);
}

TEST(PlanOutputRemoval, RefusesWhatTheCheckRefuses)
{
    const cd::Document document = routed_document();
    const cd::ClipId missing = fixture_ids::id<cd::ClipId>(0x7f);
    auto plan = plan_output_removal(document, missing, fixture_ids::lead_out);
    ASSERT_FALSE(plan.ok());
    EXPECT_EQ(plan.error().user_message(), "Clip not found: " + missing.to_string());
}

} // namespace planner_output_removal_test
