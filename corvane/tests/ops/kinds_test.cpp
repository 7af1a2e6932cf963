// Corvane's engine kinds in Tarnel's table: what an installed table reaches, installing Corvane's own table
// (once, idempotent), and the stop of an engine kind run before any table is installed.

#include "corvane/src/ops/kinds.h"
#include "corvane/src/ops/position.h"
#include "corvane/tests/ops/harness.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ops_kinds_test
{

using namespace corvane_test;
namespace ops = tarnel::ops;

TEST(EngineKinds, InstalledTableReachesCorvanesProcessorsAndStates)
{
    install_test_engine_kinds();
    ProcessorRun pan(processor_of(ops::Operator(ops::Pan{false}), 48000.0f));
    HostStream<float> in(1, 4, 1.0f);
    HostStream<float> out(2, 4);
    std::vector<float> left{-1.0f};
    std::vector<DataRef> inputs{in.ref(), uniform_ref(left)};
    std::vector<DataMut> outputs{out.mut()};
    ASSERT_TRUE(pan.run(inputs, outputs, 4, 4));
    EXPECT_EQ(out.values, (std::vector<float>{1, 0, 1, 0, 1, 0, 1, 0}));

    std::unique_ptr<ProcessorState> state =
        ProcessorState::new_state(processor_of(ops::Operator(ops::Position{}), 48000.0f));
    auto* position = dynamic_cast<corvane::ops::PositionState*>(state.get());
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->position, 0.0);
    EXPECT_FALSE(position->started);
    EXPECT_EQ(state->type_id(),
              processor_of(ops::Operator(ops::Position{}), 48000.0f).state_signature()->type_id);
}

// Each case runs in a re-executed child, where no table has been installed by an earlier test.
class EngineKindsDeathTest : public testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    void TearDown() override { GTEST_FLAG_SET(death_test_style, "fast"); }
};

TEST_F(EngineKindsDeathTest, WithoutTableAnEngineKindStops)
{
    auto run_pan = []
    {
        ProcessorRun pan(processor_of(ops::Operator(ops::Pan{false}), 48000.0f));
        HostStream<float> in(1, 1);
        HostStream<float> out(2, 1);
        std::vector<float> centre{0.0f};
        std::vector<DataRef> inputs{in.ref(), uniform_ref(centre)};
        std::vector<DataMut> outputs{out.mut()};
        (void)pan.run(inputs, outputs, 1, 1);
    };
    EXPECT_DEATH(run_pan(), stop_pattern("the run-time processor of Pan is not built yet"));
}

TEST_F(EngineKindsDeathTest, InstallingCorvanesTableAgainChangesNothing)
{
    auto install_twice = []
    {
        corvane::ops::install_engine_kinds();
        corvane::ops::install_engine_kinds();
        const tarnel::run::EngineKinds* installed = tarnel::run::installed_engine_kinds();
        std::_Exit(installed != nullptr && *installed == corvane::ops::engine_kinds() ? 0 : 1);
    };
    EXPECT_EXIT(install_twice(), testing::ExitedWithCode(0), "");
}

TEST_F(EngineKindsDeathTest, AnotherTableAfterCorvanesStops)
{
    auto install_both = []
    {
        corvane::ops::install_engine_kinds();
        // Corvane's table with one entry changed: the tests' own table equals Corvane's once every kind is
        // built.
        tarnel::run::EngineKinds other = corvane::ops::engine_kinds();
        other.process[0] = nullptr;
        tarnel::run::install_engine_kinds(other);
    };
    EXPECT_DEATH(install_both(),
                 stop_pattern("the engine kinds are installed once; a different table was installed before"));
}

} // namespace ops_kinds_test
