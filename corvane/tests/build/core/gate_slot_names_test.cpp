// The results for a clip whose instance outputs are of several channel types: the gate's one variable per
// slot its child feeds and none for the others, named by the slot's position, and the slot types, each of the
// slot's own channel type wherever the types change.

#include "corvane/src/build/combine.h"
#include "corvane/src/build/core/core_nodes.h"
#include "corvane/src/build/core/shared_pieces.h"
#include "corvane/src/build/core_compile.h"
#include "corvane/src/document/asset/asset_registry.h"
#include "tarnel/src/hir/module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace build_core_gate_slot_names_test
{

using namespace corvane::build::core;
using namespace corvane::build::core::nodes;
using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;

const ChannelType mono = ChannelType::audio(ChannelLayout::mono);
const ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);
const ChannelType notes = ChannelType::notes();

struct SlotCase
{
    const char* name;
    std::vector<ChannelType> slots;
    std::vector<std::size_t> fed; // the slot each of the child's outputs feeds
};

// `count` slots cycling through runs of each channel type, so that the types change and repeat on both
// sides of the slots whose names gain a digit.
std::vector<ChannelType> cycling_slots(std::size_t count)
{
    const ChannelType cycle[] = {mono, mono, stereo, notes, notes, notes, mono};
    std::vector<ChannelType> slots;
    for (std::size_t i = 0; i < count; ++i)
        slots.push_back(cycle[i % std::size(cycle)]);
    return slots;
}

// The gate's and the call's variables, by name, with their types.
std::unordered_map<std::string, tarnel::hir::Ty> gate_variables(const std::vector<ChannelType>& slots,
                                                                const std::vector<std::size_t>& fed)
{
    HirBuilder builder("parent", {});
    const ExprId distance = builder.add_param(f32_stream_ty(), "body_dist");
    const ExprId trigger = builder.add_param(i64_stream_ty(), "trigger_key");
    const ExprId key = builder.add_param(i64_stream_ty(), "instance_key");
    const ExprId tempo = builder.add_param(f32_stream_ty(), "tempo");
    const MemoryId lifecycle = builder.add_index_memory(0, "c0_lifecycle");
    const corvane::document::InstanceId instance = corvane::document::InstanceId::new_v4();
    const std::unordered_map<corvane::document::CoreInputId, ExprId> core_inputs;
    const corvane::document::asset::AssetRegistry assets;
    const corvane::build::InstanceCall entry{corvane::build::HeadDuration{}, false,   {}, fed,
                                             tarnel::hir::FunctionId(2),     instance};
    const corvane::build::CoreCompileContext context{corvane::build::HeadDuration{},
                                                     {},
                                                     slots,
                                                     {},
                                                     {{instance, tempo}},
                                                     core_inputs,
                                                     {{instance, entry}},
                                                     assets,
                                                     {},
                                                     distance,
                                                     trigger,
                                                     key,
                                                     tempo};
    gate_routed_instance(builder, builder.body_stmts(), context, entry, distance, lifecycle, "c0",
                         pending_instance_defaults(builder, slots));
    // Other values (the child's key) are named alike in both branches that make them; the results are not.
    std::unordered_map<std::string, tarnel::hir::Ty> bound;
    for (const tarnel::hir::Variable& variable : builder.variables())
    {
        if (!variable.name ||
            !(variable.name->starts_with("c0_gate_") || variable.name->starts_with("c0_call_")))
            continue;
        EXPECT_TRUE(bound.emplace(*variable.name, variable.ty).second) << *variable.name << " bound twice";
    }
    return bound;
}

class GateSlotNames : public testing::TestWithParam<SlotCase>
{
};

TEST_P(GateSlotNames, EachFedSlotAndNoOtherHasOneResultOfItsOwnType)
{
    const SlotCase& c = GetParam();
    const auto bound = gate_variables(c.slots, c.fed);
    for (std::size_t k = 0; k < c.fed.size(); ++k)
    {
        const std::size_t slot = c.fed[k];
        const auto gated = bound.find("c0_gate_out" + std::to_string(slot));
        ASSERT_NE(gated, bound.end()) << "slot " << slot;
        EXPECT_EQ(gated->second, corvane::build::channel_value_type(c.slots[slot])) << "slot " << slot;
        const auto called = bound.find("c0_call_out" + std::to_string(k));
        ASSERT_NE(called, bound.end()) << "output " << k;
        EXPECT_EQ(called->second, corvane::build::channel_value_type(c.slots[slot])) << "output " << k;
    }
    for (std::size_t i = 0; i <= c.slots.size(); ++i)
    {
        const bool fed = std::find(c.fed.begin(), c.fed.end(), i) != c.fed.end();
        EXPECT_EQ(bound.count("c0_gate_out" + std::to_string(i)), fed ? 1u : 0u) << "slot " << i;
    }
    EXPECT_EQ(bound.count("c0_call_out" + std::to_string(c.fed.size())), 0u);
}

// The types a core gives its members' results.
TEST_P(GateSlotNames, SlotValueTypesFollowEachSlot)
{
    const SlotCase& c = GetParam();
    const std::vector<tarnel::hir::Ty> types = slot_value_types(c.slots);
    ASSERT_EQ(types.size(), c.slots.size());
    for (std::size_t i = 0; i < c.slots.size(); ++i)
        EXPECT_EQ(types[i], corvane::build::channel_value_type(c.slots[i])) << "slot " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Slots, GateSlotNames,
    testing::Values(SlotCase{"none", {}, {}}, SlotCase{"one_mono", {mono}, {0}},
                    SlotCase{"twelve_mono", std::vector<ChannelType>(12, mono), {11}},
                    SlotCase{"alternating",
                             {mono, stereo, notes, mono, stereo, notes, mono, stereo, notes, mono, stereo},
                             {4, 5, 6, 7}},
                    SlotCase{
                        "runs",
                        {stereo, stereo, mono, mono, mono, notes, notes, stereo, mono, mono, notes, stereo},
                        {10, 0, 1, 2, 5, 6}},
                    SlotCase{"change_at_the_last",
                             {notes, notes, notes, notes, notes, notes, notes, notes, notes, notes, mono},
                             {0, 10}},
                    SlotCase{"a_hundred_and_one_cycling", cycling_slots(101), {100, 99, 9, 10}},
                    SlotCase{"a_thousand_and_one_cycling_unfed", cycling_slots(1001), {}}),
    [](const testing::TestParamInfo<SlotCase>& info) { return std::string(info.param.name); });

// A slot's name is its stem and its position in decimal, whatever the number of digits.
TEST(NumberedName, IsTheStemAndTheDecimalNumber)
{
    const std::size_t numbers[] = {
        0, 1, 9, 10, 99, 100, 101, 999, 1000, 65536, std::numeric_limits<std::size_t>::max()};
    for (const std::string stem : {"", "c0_gate_out", "i12_out"})
        for (const std::size_t number : numbers)
            EXPECT_EQ(numbered_name(stem, number), stem + std::to_string(number));
}

} // namespace build_core_gate_slot_names_test
