// The planner's broken invariants: a mixer listing a channel it holds no record for, an output type left
// without a channel after the new channels are planned, and an import planned before its file was read.

#include "backend/src/planner/document_arms.h"
#include "backend/src/planner/instance_outputs.h"
#include "backend/src/planner/references.h"

#include "backend/tests/planner/planning_fixture.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "base/testing/stop_pattern.h"

#include <gtest/gtest.h>

#include <functional>

namespace planner_planner_death_test
{

namespace cd = corvane::document;
namespace ids = document_edit_fixture::ids;
using backend::planner::ChannelsByType;
using cd::data_type::ChannelLayout;
using cd::data_type::ChannelType;

// Layers lists a channel without its record.
cd::clip::Clip unrecorded_channel_clip()
{
    cd::clip::Clip layers = *document_edit_fixture::edit_document().clip(ids::layers);
    layers.mixer.channels.push_back(ids::id<cd::ChannelId>(0x7c));
    return layers;
}

TEST(PlannerDeathTest, StopsWithExactMessage)
{
    struct Case
    {
        const char* name;
        std::function<void()> run;
        const char* message;
    };
    const Case cases[] = {
        {"a send walk over a channel without a record",
         []
         {
             auto edits = backend::planner::collect_reference_edits(
                 unrecorded_channel_clip(), ids::layers,
                 backend::planner::ReferenceTarget{
                     backend::planner::ReferenceTarget::Channel{ids::layers_main}});
             static_cast<void>(edits);
         },
         "no entry found for key"},
        {"the channels by type of a mixer listing a channel without a record",
         [] { static_cast<void>(ChannelsByType::first_of(unrecorded_channel_clip().mixer)); },
         "no entry found for key"},
        {"notes without a channel",
         [] { static_cast<void>(ChannelsByType{}.channel_for(ChannelType::notes())); },
         "every output type has a channel or upmixes into a stereo one"},
        {"mono audio without a mono or a stereo channel",
         []
         {
             ChannelsByType channels;
             channels.set(ChannelType::notes(), ids::layers_main);
             static_cast<void>(channels.channel_for(ChannelType::audio(ChannelLayout::mono)));
         },
         "every output type has a channel or upmixes into a stereo one"},
        {"an import without its prepared entry",
         []
         {
             planning_fixture::PlanningInputs held{document_edit_fixture::edit_document(),
                                                   {},
                                                   std::nullopt,
                                                   {},
                                                   planning_fixture::ScriptedDraws{}};
             static_cast<void>(backend::planner::plan(
                 backend::protocol::project_mutation::ImportAsset{ids::id<cd::AssetId>(0x7d), "kick.wav"},
                 held.inputs()));
         },
         "an import's file is read before it's planned"},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        EXPECT_DEATH(row.run(), vessik_testing::stop_pattern(row.message));
    }
}

} // namespace planner_planner_death_test
