// The instance gate's test parent.

#include "corvane/tests/build/core/support/gate_module.h"

#include "corvane/src/build/core/core_nodes.h"
#include "corvane/src/build/core/shared_pieces.h"
#include "corvane/src/build/core_compile.h"
#include "corvane/src/document/asset/asset_registry.h"
#include "tarnel/src/hir/module.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane_test
{

using namespace corvane::build::core;
using namespace corvane::build::core::nodes;

namespace
{

// Assembles a parent that runs gate_routed_instance for a single child and returns the gate's
// values beside two probes of its state cells. The context and the call entry are filled by hand,
// so the gate is exercised without a timeline around it. The probes are bound after the gate in
// the same body and therefore read what the gate left in the cells during that block. The module
// then gets the parent, the child and the head function under three distinct ids.
constexpr tarnel::hir::FunctionId gate_child_function(2);

} // namespace

// The parent's results: gate tail, gate stage, gate output, the started cell as I32, the lifecycle cell.
std::optional<CompiledModule> compile_gate(const corvane::build::HeadDuration& head,
                                           const ChildScript& script,
                                           const corvane::document::InstanceId& child_instance,
                                           float sample_rate)
{
    HirBuilder builder("parent", {f32_stream_ty(), i32_ty(), f32_stream_ty(), i32_ty(), i32_ty()});
    const ExprId distance = builder.add_param(f32_stream_ty(), "body_dist");
    const ExprId trigger = builder.add_param(i64_stream_ty(), "trigger_key");
    const ExprId key = builder.add_param(i64_stream_ty(), "instance_key");
    const ExprId tempo = builder.add_param(f32_stream_ty(), "tempo");
    // The caller owns this cell and passes it to the gate, unlike the started cell, which is
    // looked up by name further down.
    const MemoryId lifecycle = builder.add_index_memory(0, "c0_lifecycle");

    const std::unordered_map<corvane::document::CoreInputId, ExprId> core_inputs;
    const corvane::document::asset::AssetRegistry assets;
    corvane::build::InstanceCall entry{head, false, {0}, {0}, gate_child_function, child_instance};
    // The context's own head stays a default HeadDuration; the head under test travels in `entry`.
    // The single input is the literal 0.0123, which as a head length at 48000 Hz is 590.4 frames.
    corvane::build::CoreCompileContext context{
        corvane::build::HeadDuration{},
        {f32_literal(builder, gate_head_seconds)},
        {corvane::document::data_type::ChannelType::audio(corvane::document::data_type::ChannelLayout::mono)},
        {},
        {{child_instance, tempo}},
        core_inputs,
        {{child_instance, entry}},
        assets,
        {},
        distance,
        trigger,
        key,
        tempo};
    // Gives the tail at 0, the stage at 1 and the routed outputs from 2 on; with one mono output,
    // index 2 is the last one used.
    const std::vector<ExprId> gated =
        gate_routed_instance(builder, builder.body_stmts(), context, entry, distance, lifecycle, "c0",
                             pending_instance_defaults(builder, context.instance_output_types));

    // This search has to follow the gate call, since the started cell is not created here and only
    // its name, built from the "c0" prefix, is known.
    const auto& memories = builder.memories();
    const auto started = std::find_if(memories.begin(), memories.end(),
                                      [](const tarnel::hir::Memory& m) { return m.name == "c0_started"; });
    EXPECT_NE(started, memories.end());
    // A memory's id is its index in the builder's list, so the iterator's offset gives the id to
    // load.
    const ExprId started_v = bind_load(builder, builder.body_stmts(),
                                       MemoryId(static_cast<std::uint32_t>(started - memories.begin())),
                                       bool_ty(), "started_probe");
    // The run harness collects only F32 streams and uniform I32s, so the Bool is widened to be
    // readable as an output.
    const ExprId started_i32 = builder.let_in_body(
        i32_ty(),
        builder.push_expr(tarnel::hir::Cast{tarnel::hir::Atom{PrimitiveType::i32, std::nullopt}, started_v}),
        "started_i32");
    const ExprId lifecycle_v =
        bind_load(builder, builder.body_stmts(), lifecycle, i32_ty(), "lifecycle_probe");

    tarnel::hir::HirModule module;
    // All three ids are declared before any body is defined, because the parent's body refers to
    // functions that are defined after it.
    for (tarnel::hir::FunctionId id : {gate_parent_function, gate_child_function, gate_head_function})
        module.declare_function(id);
    module.define_function(gate_parent_function, std::move(builder).finish({gated[0], gated[1], gated[2],
                                                                            started_i32, lifecycle_v}));
    module.define_function(gate_child_function, fake_child(script));
    // Defined whatever `head` holds, so the same module layout serves heads that name a function
    // and heads that do not.
    module.define_function(gate_head_function, fake_head_function());
    return CompiledModule::compile(module, sample_rate);
}

} // namespace corvane_test
