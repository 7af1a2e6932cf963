// The shared core pieces' stops: a child without a tempo, a zero call-site key, an output routed past the
// core's slots, pending values that do not match the slots and a stage maximum over nothing.

#include "base/testing/stop_pattern.h"
#include "corvane/src/build/core/core_nodes.h"
#include "corvane/src/build/core/shared_pieces.h"
#include "corvane/src/build/core_compile.h"
#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/tests/build/core/support/core_run.h"

#include <gtest/gtest.h>

#include <functional>

namespace build_core_shared_pieces_death_test
{

using namespace corvane::build::core;
using namespace corvane::build::core::nodes;
using corvane::build::HeadDuration;
using corvane::document::InstanceId;
using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;
using vessik_testing::stop_pattern;

// Gates `entry` in a parent whose context knows the tempos of `with_tempo` and has one mono slot; the
// pending values cover `pending_slots` slots.
void gate(const corvane::build::InstanceCall& entry, std::vector<InstanceId> with_tempo,
          std::size_t pending_slots = 1)
{
    // Building the parent takes a single stream parameter. Its expression stands in for every
    // distance, position and tempo the context asks for, since no case gets as far as running the
    // function.
    HirBuilder builder("parent", {});
    const ExprId distance = builder.add_param(f32_stream_ty(), "body_dist");
    const std::unordered_map<corvane::document::CoreInputId, ExprId> core_inputs;
    const corvane::document::asset::AssetRegistry assets;
    std::unordered_map<InstanceId, ExprId> tempos;
    // An id left out of `with_tempo` has no entry here, and that absence is what the first case
    // relies on.
    for (const InstanceId& id : with_tempo)
        tempos.emplace(id, distance);
    // The one mono channel type makes slot 0 the only valid output index, and the empty lists
    // leave an instance without any value to read as input.
    corvane::build::CoreCompileContext context{HeadDuration{},
                                               {},
                                               {ChannelType::audio(ChannelLayout::mono)},
                                               {},
                                               tempos,
                                               core_inputs,
                                               {},
                                               assets,
                                               {},
                                               distance,
                                               distance,
                                               distance,
                                               distance};
    // This count is set apart from the context's single slot, so 0 and 2 break the match in both
    // directions while the default of 1 keeps it.
    const ChannelTypes pending_types(pending_slots, ChannelType::audio(ChannelLayout::mono));
    gate_routed_instance(builder, builder.body_stmts(), context, entry, distance,
                         builder.add_index_memory(0, "l"), "c",
                         pending_instance_defaults(builder, pending_types));
}

TEST(SharedPiecesDeathTest, StopsOnBrokenInvariants)
{
    // The low half is nonzero, so the call-site key of this child needs no replacement and plays
    // no part in the stops below.
    const InstanceId child = corvane_test::instance_with(0x1122334455667788ull, 0x99);
    // The well-formed call: no inputs, and one output that goes to slot 0. Cases that use it must
    // therefore break something else, either the tempos or the pending values.
    const corvane::build::InstanceCall routed{HeadDuration{}, false, {}, {0}, tarnel::hir::FunctionId(2),
                                              child};
    struct Case
    {
        const char* name;
        // The work is deferred in a callable so that it runs inside the death test's child
        // process. Run while the table is built, the first stop would end the whole test program.
        std::function<void()> stop;
        const char* message;
    };
    const Case cases[] = {
        {"a child without a tempo", [&] { gate(routed, {}); }, "no entry found for key"},
        {"an output routed past the slots",
         [&]
         {
             // The child has its tempo and output 0 is in range, so the stop has to come from the
             // second output: index 3 against a length of 1.
             gate(
                 corvane::build::InstanceCall{
                     HeadDuration{}, false, {}, {0, 3}, tarnel::hir::FunctionId(2), child},
                 {child});
         },
         "index out of bounds: the len is 1 but the index is 3"},
        {"an input past the instance's values",
         [&]
         {
             // Output and tempo are valid here. Input 4 is looked up among the context's instance
             // values, which are empty, hence the length of 0 in the message.
             gate(
                 corvane::build::InstanceCall{
                     HeadDuration{}, false, {4}, {0}, tarnel::hir::FunctionId(2), child},
                 {child});
         },
         "index out of bounds: the len is 0 but the index is 4"},
        {"pending values for fewer slots than the context's", [&] { gate(routed, {child}, 0); },
         "the pending values cover every slot"},
        {"pending values for more slots than the context's", [&] { gate(routed, {child}, 2); },
         "the pending values cover every slot"},
        {"a stage maximum over nothing",
         []
         {
             // The builder is made inside the callable, so this case shares nothing with the
             // parent that `gate` builds.
             HirBuilder builder("stages", {});
             (void)max_stage_node(builder, {}, "stage");
         },
         "a stage maximum takes at least one stage"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Dying is not enough: the child's error output must also match the message, which keeps a
        // case from passing on some other stop.
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace build_core_shared_pieces_death_test
