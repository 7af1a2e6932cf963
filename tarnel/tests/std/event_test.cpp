// The EventMerge processor: input order at equal offsets after the seal, windows, drops, and the append's
// mismatch stops.

#include "tarnel/src/data_type/data_type.h"
#include "tarnel/src/std/processors.h"
#include "tarnel/tests/std/processor_stage.h"

#include "base/testing/alloc_counter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace processor_test
{
namespace std_event_test
{

using tarnel::standard::event_merge;

// All three inputs carry an event at offset 5, so the result depends on how ties are broken. Equal
// offsets must come out by input index, then by place within the input: 11, then 21 and 22, then
// 30.
TEST(EventMerge, KeepsInputOrderAtEqualOffsets)
{
    Ports ports;
    Stage stage{{ports.events<std::int32_t>(1, {{2, {10}}, {5, {11}}, {9, {12}}}),
                 ports.events<std::int32_t>(1, {{0, {20}}, {5, {21}}, {5, {22}}}),
                 ports.events<std::int32_t>(1, {{5, {30}}})},
                {ports.events_out<std::int32_t>(16)}};
    stage.frames(0, 16);
    {
        // The guard's scope holds the merge call alone, because building the expected vectors
        // below does allocate.
        vessik_testing::ScopedForbidAllocation forbid;
        ASSERT_TRUE(event_merge(stage.ctx()).ok());
    }
    EXPECT_EQ(
        sealed_events<std::int32_t>(stage.outputs[0]),
        (std::vector<Event<std::int32_t>>{{0, 20}, {2, 10}, {5, 11}, {5, 21}, {5, 22}, {5, 30}, {9, 12}}));
}

TEST(EventMerge, RebasesIntoTheOutputWindowAndCountsDrops)
{
    Ports ports;
    // Both views are shared by the two stages below, so the same five events are merged once
    // through a narrow window and once through a narrow buffer.
    DataRef first = ports.events<float>(1, {{1, {1}}, {6, {2}}, {12, {3}}});
    DataRef second = ports.events<float>(1, {{4, {4}}, {7, {5}}});

    // Input frames 4 to 12 into output frames 0 to 8: the events at 1 and 12 lie outside and are left out.
    Stage window{{first, second}, {ports.events_out<float>(8)}, 4, 12, 0, 8};
    ASSERT_TRUE(event_merge(window.ctx()).ok());
    // Each offset loses the window start of 4: 4 becomes 0, 6 becomes 2 and 7 becomes 3.
    EXPECT_EQ(sealed_events<float>(window.outputs[0]), (std::vector<Event<float>>{{0, 4}, {2, 2}, {3, 5}}));
    // Events outside the window do not count as drops; only a full buffer raises the counter.
    EXPECT_EQ(window.outputs[0].events()->dropped(), 0u);

    // A buffer of two keeps the first two appended, in input order, and counts the rest.
    Stage full{{first, second}, {ports.events_out<float>(2)}};
    full.frames(0, 16);
    ASSERT_TRUE(event_merge(full.ctx()).ok());
    EXPECT_EQ(full.outputs[0].events()->dropped(), 3u);
    // The kept pair is 1 and 6, both from the first input, and not the two smallest offsets, 1 and
    // 4. Inputs are appended whole, one after the other, and sorting by offset comes later.
    EXPECT_EQ(sealed_events<float>(full.outputs[0]), (std::vector<Event<float>>{{1, 1}, {6, 2}}));
}

TEST(EventMerge, CarriesEveryLaneOfWideEvents)
{
    Ports ports;
    Stage stage{{ports.events<double>(2, {{3, {1, 2}}}), ports.events<double>(2, {{1, {3, 4}}})},
                {ports.events_out<double>(4, 2)}};
    stage.frames(0, 8);
    ASSERT_TRUE(event_merge(stage.ctx()).ok());
    const tarnel::run::io::EventDataRef merged = *stage.outputs[0].into_ref().events();
    std::span<const double> values = merged.values().typed<double>();
    EXPECT_EQ((std::vector<std::uint32_t>(merged.offsets().begin(), merged.offsets().end())),
              (std::vector<std::uint32_t>{1, 3}));
    // Lanes of one event stay side by side, so the sort has to move pairs: {3, 4} from offset 1
    // goes ahead of {1, 2} from offset 3.
    EXPECT_EQ((std::vector<double>(values.begin(), values.end())), (std::vector<double>{3, 4, 1, 2}));
}

struct DeathCase
{
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; each builds its own
    // ports and stage inside the process that dies.
    void (*run)();
    const char* message;

    friend void PrintTo(const DeathCase& c, std::ostream* out) { *out << c.name; }
};

class EventMergeDeathTest : public testing::TestWithParam<DeathCase>
{
};

TEST_P(EventMergeDeathTest, StopsWithItsMessage)
{
    EXPECT_DEATH(GetParam().run(), stop_pattern(GetParam().message));
}

const DeathCase event_merge_death_cases[] = {
    {"InputOfAnotherType",
     []
     {
         Ports ports;
         Stage stage{{ports.events<std::int32_t>(1, {{0, {1}}})}, {ports.events_out<float>(4)}};
         stage.frames(0, 4);
         (void)event_merge(stage.ctx());
     },
     "extend_from element type mismatch: dst f32, src i32"},
    {"AtomIntoStructured",
     []
     {
         Ports ports;
         // The single field has the input's own element type, so only the structured form of the
         // output can cause the stop.
         const tarnel::data_type::DataType fields[] = {
             tarnel::data_type::DataType::primitive(PrimitiveType::f32)};
         Stage stage{{ports.events<float>(1, {{0, {1}}})},
                     {tarnel::run::alloc_structured_event(ports.arena, 4, fields)}};
         stage.frames(0, 4);
         (void)event_merge(stage.ctx());
     },
     "extend_from: structured/atom event mismatch"},
    {"WithoutAnOutput",
     []
     {
         // A default stage has no outputs, so the lookup of output 0 is what stops.
         Stage stage;
         (void)event_merge(stage.ctx());
     },
     "index 0 out of range for 0 elements"},
};

INSTANTIATE_TEST_SUITE_P(EventMerge, EventMergeDeathTest, testing::ValuesIn(event_merge_death_cases),
                         [](const testing::TestParamInfo<DeathCase>& info)
                         { return std::string(info.param.name); });

} // namespace std_event_test
} // namespace processor_test
