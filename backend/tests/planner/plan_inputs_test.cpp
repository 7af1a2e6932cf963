// The system's draws: version-4 ids, and seeds that move on from one draw to the next.

#include "backend/src/planner/plan_inputs.h"

#include <gtest/gtest.h>

#include <set>

namespace planner_plan_inputs_test
{

using backend::planner::SystemDraws;

TEST(SystemDraws, DrawsFreshVersionFourIdsAndSeeds)
{
    SystemDraws draws;
    std::set<base::Uuid> ids;
    std::set<std::uint64_t> seeds;
    for (int i = 0; i < 8; ++i)
    {
        const auto id = draws.new_id<corvane::document::ChannelId>();
        EXPECT_EQ(id.uuid.version(), 4);
        ids.insert(id.uuid);
        seeds.insert(draws.seed());
    }
    EXPECT_EQ(ids.size(), 8u);
    EXPECT_EQ(seeds.size(), 8u);
}

} // namespace planner_plan_inputs_test
