// Tempo numbers: first seen first numbered, an equal tempo (same bounds and key) keeps its number.

#include "backend/src/workspace/project/build/tempo_table.h"

#include "backend/tests/mapping/support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace workspace_project_build_tempo_table_test
{

using namespace mapping_support;
using backend::workspace::project::build::intern_tempo;
using backend::workspace::project::build::TempoTable;

TEST(InternTempo, NumbersTempiInFirstSeenOrder)
{
    const Tempo fast = root_tempo(clip_id(1), 120.0, 130.0);
    const Tempo other_range = root_tempo(clip_id(1), 120.0, 140.0);
    const Tempo other_key = root_tempo(clip_id(2), 120.0, 130.0);
    const Tempo constant_zero{ValueKey{ValueKey::Constant{0.0}}, 60.0, 60.0};
    const Tempo constant_negative_zero{ValueKey{ValueKey::Constant{-0.0}}, 60.0, 60.0};
    const Tempo nan_bound = root_tempo(clip_id(1), std::nan(""), 130.0);

    TempoTable table;
    EXPECT_EQ(intern_tempo(table, fast), 0u);
    EXPECT_EQ(intern_tempo(table, other_range), 1u);
    EXPECT_EQ(intern_tempo(table, fast), 0u);
    EXPECT_EQ(intern_tempo(table, other_key), 2u);
    // A constant key compares its bits, so 0.0 and -0.0 are two tempi.
    EXPECT_EQ(intern_tempo(table, constant_zero), 3u);
    EXPECT_EQ(intern_tempo(table, constant_negative_zero), 4u);
    EXPECT_EQ(intern_tempo(table, constant_zero), 3u);
    // A bound that is not a number never equals, itself included.
    EXPECT_EQ(intern_tempo(table, nan_bound), 5u);
    EXPECT_EQ(intern_tempo(table, nan_bound), 6u);

    ASSERT_EQ(table.tempi().size(), 7u);
    EXPECT_EQ(table.tempi()[1], other_range);
    EXPECT_EQ(table.tempi()[4], constant_negative_zero);
}

TEST(InternTempo, BoundsOfZeroAndNegativeZeroAreOneTempo)
{
    // Equal bounds compare as numbers: the hash must not tell them apart.
    TempoTable table;
    EXPECT_EQ(intern_tempo(table, root_tempo(clip_id(1), 0.0, 120.0)), 0u);
    EXPECT_EQ(intern_tempo(table, root_tempo(clip_id(1), -0.0, 120.0)), 0u);
}

TEST(NextTempoNumber, TheLastNumberAU32Holds)
{
    const auto most = std::numeric_limits<std::uint32_t>::max();
    EXPECT_EQ(backend::workspace::project::build::next_tempo_number(most - 1), most - 1);
}

} // namespace workspace_project_build_tempo_table_test
