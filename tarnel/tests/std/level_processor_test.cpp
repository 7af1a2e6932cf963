// The Rms and Peak processors: the F32 or F64 kernel chosen by output 0's element type, and the stops for
// every other type.

#include "tarnel/src/data_type/data_type.h"
#include "tarnel/src/std/processors.h"
#include "tarnel/tests/std/processor_stage.h"

#include "base/testing/alloc_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace processor_test
{
namespace std_level_processor_test
{

namespace standard = tarnel::standard;

// Per channel of {3, -4} and {1, 1}: the statistic of each, written into a two-channel uniform output.
template <class T> std::vector<T> level_of(tarnel::run::RunResult (*level)(const ProcessorCtx&) noexcept)
{
    Ports ports;
    // Samples are interleaved by frame: frame 0 is (3, 1) and frame 1 is (-4, 1), so channel 0
    // reads {3, -4} and channel 1 {1, 1}.
    Stage stage{{ports.stream<T>(2, {3, 1, -4, 1})}, {ports.uniform_out<T>(2)}};
    stage.frames(0, 2);
    {
        // The inner scope covers just the level call; setup before it and the returned vector
        // after it may allocate.
        vessik_testing::ScopedForbidAllocation forbid;
        EXPECT_TRUE(level(stage.ctx()).ok());
    }
    std::span<T> out = stage.outputs[0].flat_mut<T>();
    return {out.begin(), out.end()};
}

TEST(Level, RunsTheKernelOfTheOutputType)
{
    // Exact equality holds because (9 + 16) / 2 = 12.5 has no rounding in either precision,
    // leaving the square root as the one rounded step; channel 1 gives sqrt((1 + 1) / 2) = 1.
    EXPECT_EQ(level_of<float>(standard::rms), (std::vector<float>{std::sqrt(12.5f), 1.0f}));
    EXPECT_EQ(level_of<double>(standard::rms), (std::vector<double>{std::sqrt(12.5), 1.0}));
    EXPECT_EQ(level_of<float>(standard::peak), (std::vector<float>{4.0f, 1.0f}));
    EXPECT_EQ(level_of<double>(standard::peak), (std::vector<double>{4.0, 1.0}));
}

struct DeathCase
{
    const char* name;
    // A plain function pointer suffices because the case lambdas capture nothing and build their
    // own ports and stage.
    void (*run)();
    const char* message;

    // googletest finds this by argument-dependent lookup and prints the case name instead of raw
    // bytes.
    friend void PrintTo(const DeathCase& c, std::ostream* out) { *out << c.name; }
};

class LevelDeathTest : public testing::TestWithParam<DeathCase>
{
};

TEST_P(LevelDeathTest, StopsWithItsMessage)
{
    // The case runs in a child process, which must die with the pattern in its stderr.
    EXPECT_DEATH(GetParam().run(), stop_pattern(GetParam().message));
}

const DeathCase level_death_cases[] = {
    {"RmsOfI32",
     []
     {
         Ports ports;
         Stage stage{{ports.uniform<std::int32_t>({1})}, {ports.uniform_out<std::int32_t>(1)}};
         (void)standard::rms(stage.ctx());
     },
     "internal error: entered unreachable code: Rms only supports F32/F64, got I32"},
    {"PeakOfBool",
     []
     {
         Ports ports;
         Stage stage{{ports.uniform<bool>({true})}, {ports.uniform_out<bool>(1)}};
         (void)standard::peak(stage.ctx());
     },
     "internal error: entered unreachable code: Peak only supports F32/F64, got Bool"},
    {"PeakOfUnit",
     []
     {
         Ports ports;
         // With no inputs at all, the expected message can come only from the output's type.
         Stage stage{{}, {ports.uniform_out<tarnel::data_type::UnitElement>(1)}};
         (void)standard::peak(stage.ctx());
     },
     "internal error: entered unreachable code: Peak only supports F32/F64, got Unit"},
    {"RmsIntoStructuredEvents",
     []
     {
         Ports ports;
         // Even a single f32 field does not make the event count as F32: the expected stop differs
         // from the unsupported-type one.
         const tarnel::data_type::DataType fields[] = {
             tarnel::data_type::DataType::primitive(PrimitiveType::f32)};
         Stage stage{{}, {tarnel::run::alloc_structured_event(ports.arena, 4, fields)}};
         (void)standard::rms(stage.ctx());
     },
     "typecheck-unreachable: a structured event has no single element type"},
};

// Case names become test name suffixes, so they must be unique and free of spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Level, LevelDeathTest, testing::ValuesIn(level_death_cases),
                         [](const testing::TestParamInfo<DeathCase>& info)
                         { return std::string(info.param.name); });

} // namespace std_level_processor_test
} // namespace processor_test
