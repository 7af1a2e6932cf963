// The build's shared records: head durations and their functions, probe event ids, and the live-parameter
// keys' equality as hash-map keys.

#include "corvane/src/build/compiled_clip.h"
#include "corvane/src/build/core_compile.h"
#include "corvane/src/build/shared_compile_state.h"

#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <unordered_map>
#include <vector>

namespace build_shared_records_test
{

using namespace corvane::build;
using namespace corvane::document;
using corvane_test::id_of;
using tarnel::hir::FunctionId;

// Checks three separate parts of the build's shared records, with no state passed between the
// tests. Head durations must hand out the function and inputs of their bounded and unbounded forms
// and nothing for the others. Probe event ids must fall in the range of their kind, and the
// parameter keys must find their entries again when rebuilt from equal parts.
TEST(SharedRecords, HeadDurationsNameTheirFunctions)
{
    // The inputs are not in ascending order, so the comparison below also fails if they come back
    // sorted.
    const std::vector<std::uint64_t> inputs = {2, 0};
    struct Case
    {
        const char* name;
        HeadDuration head;
        const std::vector<std::uint64_t>* inputs;
        std::optional<FunctionId> function;
    };
    const std::vector<Case> cases = {
        {"unbounded", {HeadDuration::Unbounded{inputs, FunctionId(7)}}, &inputs, FunctionId(7)},
        {"bounded", {HeadDuration::Bounded{1.5, inputs, FunctionId(9)}}, &inputs, FunctionId(9)},
        {"zero", {}, nullptr, std::nullopt},
        {"fixed", {HeadDuration::Fixed{0.25}}, nullptr, std::nullopt},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(test.head.function(), test.function);
        if (test.inputs == nullptr)
            EXPECT_EQ(test.head.function_inputs(), nullptr);
        else
        {
            // An assertion, since the next line dereferences the pointer; a null ends the test
            // here and skips the remaining cases.
            ASSERT_NE(test.head.function_inputs(), nullptr);
            EXPECT_EQ(*test.head.function_inputs(), *test.inputs);
        }
    }
    // A head entry that nobody has filled in counts as a zero duration.
    EXPECT_TRUE(std::holds_alternative<HeadDuration::Zero>(HeadEntry{}.head.value));
}

TEST(SharedRecords, ProbeEventIds)
{
    struct Case
    {
        std::uint8_t kind;
        std::size_t position;
        std::int32_t id;
    };
    // The kind picks the base and the position is added to it: kind 15 at 100 gives 1024 + 100 =
    // 1124, and kind 17 at 5 gives 0x1000000 + 5. Kinds that share a base get the same id at the
    // same position.
    const std::vector<Case> cases = {
        {0, 0, 1024},       {8, 3, 1027},       {15, 100, 1124},
        {16, 0, 0x1000000}, {17, 5, 0x1000005}, {18, 9, 0x1000009},
    };
    for (const Case& test : cases)
    {
        // The unary plus widens the 8-bit kind to int, so that the trace prints a number and not a
        // character.
        SCOPED_TRACE(testing::Message() << "kind " << +test.kind << " at " << test.position);
        EXPECT_EQ(probe_event_id(test.kind, test.position), test.id);
    }
}

TEST(SharedRecords, DepthKeysAreEqualByClipTargetAndSource)
{
    const ClipId clip = id_of<ClipId>(0xc1);
    const InstanceId instance = id_of<InstanceId>(0x11);
    const ClipInputId input = id_of<ClipInputId>(0x21);
    const InputPath target{InputPath::InstanceInput{instance, input}};
    const Source source = Source::modulator(id_of<ModulatorId>(0x31));

    // A false `second` from emplace means that the key was found and its old value kept, which is
    // why the lookup below still expects ParamId(1) after the attempt with ParamId(2).
    std::unordered_map<DepthParamKey, ParamId> depths;
    depths.emplace(DepthParamKey{target, clip, source}, ParamId(1));
    // Equal parts make an equal key; any part changed makes another.
    EXPECT_FALSE(depths.emplace(DepthParamKey{target, clip, source}, ParamId(2)).second);
    EXPECT_TRUE(depths.emplace(DepthParamKey{target, id_of<ClipId>(0xc2), source}, ParamId(3)).second);
    EXPECT_TRUE(
        depths
            .emplace(DepthParamKey{InputPath{InputPath::InstanceInput{instance, id_of<ClipInputId>(0x22)}},
                                   clip, source},
                     ParamId(4))
            .second);
    // The target and clip stay the same here; the source changes from a modulator to a clip input.
    EXPECT_TRUE(depths.emplace(DepthParamKey{target, clip, Source::input(input)}, ParamId(5)).second);
    EXPECT_EQ(depths.at(DepthParamKey{target, clip, source}), ParamId(1));

    // The parameter id is built anew for each key, so equality has to come from its content.
    std::unordered_map<ModulatorParamKey, ParamId> rates;
    const ModulatorId lfo = id_of<ModulatorId>(0x31);
    rates.emplace(ModulatorParamKey{clip, lfo, ModulatorParamId::checked("frequency")}, ParamId(6));
    EXPECT_FALSE(
        rates.emplace(ModulatorParamKey{clip, lfo, ModulatorParamId::checked("frequency")}, ParamId(7))
            .second);
    EXPECT_TRUE(
        rates.emplace(ModulatorParamKey{clip, lfo, ModulatorParamId::checked("bipolar")}, ParamId(8)).second);
}

} // namespace build_shared_records_test
