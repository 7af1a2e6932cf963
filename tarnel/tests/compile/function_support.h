/*
 * Compiles single MIR functions against hand-filled tables and renders the resulting pipelines as
 * text. A test first fills a ContextTables with the parameters and callees its function refers to,
 * then passes both to `compile`, which returns the compiled function or the error's text.
 * `stage_texts` then walks a pipeline in order, with `stage_text` spelling each stage and the
 * operand, list and register helpers spelling its parts. The spelling is what tests compare, so
 * changing a separator or prefix changes the expected lines that use it.
 */
#pragma once
// Test-only helpers for the code generator: the shared MIR builders, a compile context that owns its tables,
// and a one-line text of every stage so that layouts compare as lists of lines. Test thread.

#include "tarnel/src/compile/function.h"
#include "tarnel/src/compile/instruction.h"
#include "tarnel/src/mir/function.h"
#include "tarnel/src/ops/operator.h"
#include "tarnel/src/program/stage.h"
#include "tarnel/src/run/processor.h"
#include "tarnel/tests/support/mir_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tarnel_test::codegen
{

using namespace tarnel;
using data_type::ElementVec;
using data_type::PrimitiveType;
using data_type::Scalar;
using data_type::Timing;
using hir::FunctionId;
using hir::ParamId;
using hir::StateKey;
using mir::BlockId;
using mir::MirFunction;
using mir::Operand;
using mir::ValueId;
using ops::PortType;
using program::Stage;
using program::StageOperand;

using namespace mir_support;
// The run and program test helpers have functions of these names in tarnel_test; here the MIR builder's are
// meant.
using mir_support::atom;
using mir_support::constant;
using mir_support::f32_stream;
inline const PortType unit = unit_uniform;
using MirBuilder = FunctionBuilder;

// A module's tables for compiling functions one by one: callees resolve through `pipelines`, parameters
// take their positions in ascending id order.
struct ContextTables
{
    // The small default block and 48 kHz suit tests that only look at the compiled layout.
    // Parameters and pipelines start out empty.
    explicit ContextTables(std::uint64_t max_block_size = 4, float sample_rate = 48000.0f)
        : engine{max_block_size, sample_rate}
    {
    }

    // Positions are renumbered from scratch on each call, because a new id can land before
    // existing ones. Adding id 7 gives it position 0; adding id 3 afterwards gives 3 position 0
    // and moves 7 to position 1.
    void add_parameter(std::uint64_t id, Scalar default_value)
    {
        module.params.emplace(ParamId(id), default_value);
        parameters.clear();
        std::uint32_t next = 0;
        for (const auto& [param, value] : module.params)
            parameters.emplace(param, next++);
    }
    // Built from the members as they stand at the call, so the tables must be filled first.
    compile::CompileContext context() const
    {
        return compile::CompileContext{engine, module, parameters, pipelines, resources};
    }

    compile::EngineSetting engine;
    mir::MirModule module;
    // Derived from `module.params` by `add_parameter`. Adding to either map directly would leave
    // the two out of step.
    std::map<ParamId, std::uint32_t> parameters;
    // Filled in by the test itself, one entry for each function the compiled code calls. A call to
    // an id with no entry stops the compile.
    std::map<FunctionId, program::PipelineIndex> pipelines;
    compile::BoundResources resources;
};

// Gives the element type followed by the values in brackets, as in "f32[2]"; no values give an
// empty pair of brackets. The index stays below the size, so each scalar dereferenced is there.
inline std::string values_text(const ElementVec& values)
{
    std::string out(data_type::text(values.element_type()));
    out += "[";
    for (std::size_t i = 0; i < values.size(); ++i)
        out.append(i ? ", " : "").append(data_type::text(*values.scalar_at(i)).view());
    return out + "]";
}

// Tries the operand kinds one after another, `as` giving null for each that doesn't match. The
// last kind, StreamRepeatOf, is dereferenced without a test, so a new kind needs its own branch
// above it.
inline std::string operand_text(const StageOperand& operand)
{
    using O = StageOperand;
    if (const O::Constant* c = operand.as<O::Constant>())
        return values_text(c->values);
    // Shows only the row's index. A test that cares about the values of a stream constant has to
    // look them up separately.
    if (const O::StreamConstant* row = operand.as<O::StreamConstant>())
        return "row" + std::to_string(row->index);
    if (const O::SplatConstant* splat = operand.as<O::SplatConstant>())
        return "splat(" + std::string(data_type::debug_text(splat->value).view()) + " x" +
               std::to_string(splat->channels) + ")";
    if (operand.as<O::EmptyEvent>())
        return "empty";
    if (const O::PipelineInput* input = operand.as<O::PipelineInput>())
        return "in" + std::to_string(input->index);
    if (const O::Register* reg = operand.as<O::Register>())
        return "r" + std::to_string(reg->index.value);
    if (operand.as<O::SegmentLength>())
        return "len";
    if (const O::Parameter* param = operand.as<O::Parameter>())
        return "param" + std::to_string(param->index);
    const O::StreamRepeatOf& view = *operand.as<O::StreamRepeatOf>();
    // The repeated source is wrapped as an operand and sent back through this function, so inside
    // "repeat(...)" it is spelled just as it would be on its own.
    return "repeat(" +
           std::visit([](const auto& source) { return operand_text(StageOperand(source)); }, view.source) +
           ")";
}

inline std::string list_text(const std::vector<StageOperand>& operands)
{
    std::string out = "(";
    for (std::size_t i = 0; i < operands.size(); ++i)
        out.append(i ? ", " : "").append(operand_text(operands[i]));
    return out + ")";
}

// Follows the layout of `list_text` for bare register indices: registers 0 and 3 give "(r0, r3)",
// and none give "()".
inline std::string registers_text(const std::vector<program::RegisterIndex>& registers)
{
    std::string out = "(";
    for (std::size_t i = 0; i < registers.size(); ++i)
        out.append(i ? ", " : "").append("r" + std::to_string(registers[i].value));
    return out + ")";
}

// One line per stage, e.g. "process Add(in0, f32[2]) -> (r0)", "branch r1 ? 3 : 5", "copy r2 = r0".
inline std::string stage_text(const Stage& stage)
{
    auto r = [](program::RegisterIndex reg) { return "r" + std::to_string(reg.value); };
    auto o = [](const StageOperand& operand) { return operand_text(operand); };
    if (const Stage::Copy* s = stage.as<Stage::Copy>())
        return "copy " + r(s->dest) + " = " + o(s->source);
    // The state slot is printed only for a stateful stage, as a trailing " state 2" for slot 2. A
    // stateless stage's line says nothing of its slot.
    if (const Stage::Process* s = stage.as<Stage::Process>())
        return "process " + std::string(s->processor->name()) + list_text(s->inputs) + " -> " +
               registers_text(s->outputs) + (s->stateful ? " state " + std::to_string(s->state_slot) : "");
    // The brackets hold the segment's offset and length, not its end. Callee 1 with call slot 0
    // might read "call p1 slot 0 [r2, r3](r0) -> (r1)".
    if (const Stage::Call* s = stage.as<Stage::Call>())
        return "call p" + std::to_string(s->callee.value) + " slot " + std::to_string(s->call_state_slot) +
               " [" + o(s->offset) + ", " + o(s->length) + "]" + list_text(s->args) + " -> " +
               registers_text(s->outputs);
    if (const Stage::Jump* s = stage.as<Stage::Jump>())
        return "jump " + std::to_string(s->target);
    if (const Stage::Branch* s = stage.as<Stage::Branch>())
        return "branch " + o(s->condition) + " ? " + std::to_string(s->then_target) + " : " +
               std::to_string(s->else_target);
    // Arms keep their stored order and the default target follows the brackets, as in "switch r0
    // [1 => 4, 2 => 6] else 8". With no arms the brackets are empty.
    if (const Stage::Switch* s = stage.as<Stage::Switch>())
    {
        std::string out = "switch " + o(s->scrutinee) + " [";
        for (std::size_t i = 0; i < s->arms.size(); ++i)
            out.append(i ? ", " : "")
                .append(data_type::text(s->arms[i].pattern).view())
                .append(" => " + std::to_string(s->arms[i].target));
        return out + "] else " + std::to_string(s->default_target);
    }
    if (const Stage::Return* s = stage.as<Stage::Return>())
        return "return " + list_text(s->values);
    if (const Stage::ToStream* s = stage.as<Stage::ToStream>())
        return "to_stream " + r(s->dest) + " = " + o(s->source);
    // In the three reduce stages, the operand after "or" is the stage's fallback.
    if (const Stage::ReduceFirst* s = stage.as<Stage::ReduceFirst>())
        return "reduce_first " + r(s->dest) + " = " + o(s->source) + " or " + o(s->fallback);
    if (const Stage::ReduceLast* s = stage.as<Stage::ReduceLast>())
        return "reduce_last " + r(s->dest) + " = " + o(s->source) + " or " + o(s->fallback);
    if (const Stage::ReduceAt* s = stage.as<Stage::ReduceAt>())
        return "reduce_at " + r(s->dest) + " = " + o(s->source) + " at " + o(s->index) + " or " +
               o(s->fallback);
    if (const Stage::FindFirst* s = stage.as<Stage::FindFirst>())
        return "find_first " + r(s->dest) + " = " + o(s->source) + " == " + o(s->comparand);
    if (const Stage::Cast* s = stage.as<Stage::Cast>())
        return "cast " + r(s->dest) + " = " + o(s->source) + " as " +
               std::string(data_type::text(s->to.element));
    // The payload is optional and dereferenced only when present; without one the line ends after
    // the frame operand.
    if (const Stage::EmitEvent* s = stage.as<Stage::EmitEvent>())
        return "emit " + o(s->frame) + (s->payload ? " with " + o(*s->payload) : "");
    if (const Stage::Load* s = stage.as<Stage::Load>())
        return "load " + r(s->dest) + " = m" + std::to_string(s->memory);
    if (const Stage::Store* s = stage.as<Stage::Store>())
        return "store m" + std::to_string(s->memory) + " = " + o(s->value);
    if (const Stage::ResetState* s = stage.as<Stage::ResetState>())
        return "reset " + std::to_string(s->slot);
    // Splat is what remains once every other kind has been ruled out, and it is dereferenced
    // untested. A new stage kind must be handled above this point.
    const Stage::Splat& s = *stage.as<Stage::Splat>();
    return "splat " + r(s.dest) + " = " + o(s.source) + " x" + std::to_string(s.channels);
}

// Keeps one line per stage in pipeline order, so line i describes stage i.
inline std::vector<std::string> stage_texts(const program::Pipeline& pipeline)
{
    std::vector<std::string> lines;
    for (const Stage& stage : pipeline.stages)
        lines.push_back(stage_text(stage));
    return lines;
}

// Compiles `function` against `tables`; a failure is returned as its debug form.
inline base::Result<compile::CompiledFunction, std::string> compile(const ContextTables& tables,
                                                                    const MirFunction& function)
{
    // Held in a named local so that it lives until `compile_function` has returned.
    compile::CompileContext context = tables.context();
    auto compiled = compile::compile_function(compile::FunctionCompiler(context, function));
    if (!compiled)
        return base::fail(compile::debug_text(compiled.error()));
    return std::move(compiled).value();
}

} // namespace tarnel_test::codegen
