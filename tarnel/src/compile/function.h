#pragma once
// The function compiler: one optimised MIR function into one validated pipeline (layout, registers, edge
// copies, target patching, slot tables), and the compile context every function of a module shares.
// Compiling thread; a FunctionCompiler lives for one call of compile_function.

#include "base/src/result.h"
#include "base/src/uuid.h"
#include "tarnel/src/compile/validation_error.h"
#include "tarnel/src/hir/origin.h"
#include "tarnel/src/mir/function.h"
#include "tarnel/src/ops/engine.h"
#include "tarnel/src/program/builder.h"
#include "tarnel/src/program/pipeline.h"
#include "tarnel/src/program/program.h"
#include "tarnel/src/program/stage.h"

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tarnel::compile
{

using hir::ParamId;
using ops::PortType;
using program::Stage;
using program::StageOperand;

// The contents loader's map from an asset use to its loaded content. The compiler tests only membership; the
// content (null for a failed load) is the loader's type and passes through untouched.
using BoundResources = std::map<ops::AssetUse, std::shared_ptr<const void>>;

struct EngineSetting
{
    std::uint64_t max_block_size = 0; // stream constants are repeated to this many frames
    float sample_rate = 0;            // the value of the SampleRate built-in
};

// What every function of one module compile shares; it refers to the module compiler's tables.
struct CompileContext
{
    EngineSetting engine;
    const mir::MirModule& module;
    const std::map<ParamId, std::uint32_t>& parameter_indices;
    const std::map<FunctionId, PipelineIndex>& function_map;
    const BoundResources& resources;

    // The function's pipeline index; an id outside the module stops.
    PipelineIndex pipeline_index_of(FunctionId id) const;
    // The parameter's index; an undeclared id stops.
    std::uint32_t parameter_index_of(ParamId id) const;
};

// The per-function state, shared by the function compiler and the instruction compiler.
struct FunctionCompiler
{
    FunctionCompiler(const CompileContext& context, const mir::MirFunction& function);

    std::vector<StateKey> processor_slot_keys;           // entry i: the key of processor state slot i
    std::vector<std::optional<StateKey>> call_slot_keys; // entry i: the shared key of call state slot i
    std::vector<program::StreamConstantEntry> stream_constants;     // deduplicated by channel values
    std::vector<std::pair<std::uint64_t, StateKey>> pending_resets; // ResetState stages to resolve
    const mir::MirFunction& function;
    const CompileContext& context;
    const BoundResources& resources;
    std::map<ValueId, StageOperand> value_to_operand; // filled as values are defined
    std::map<BlockId, std::uint64_t> block_starts;
    std::map<std::pair<std::uint64_t, std::uint64_t>, hir::Annotation> output_annotations;
    std::map<std::uint32_t, std::uint64_t> memory_slots; // memory index → slot
    std::map<std::uint64_t, BlockId> thunk_tail_jumps;   // a thunk's closing Jump → its edge's target
    std::map<std::uint64_t, std::vector<mir::EdgeKind>> thunked_edges; // Branch/Switch stage → thunked edges
    std::map<StateKey, std::pair<std::uint64_t, FunctionId>> call_slot_by_key; // → (slot, callee)
    std::uint64_t next_register = 0;

    // A fresh register for `value`, replacing any earlier mapping.
    RegisterIndex fresh_register(ValueId value);
};

// A compiled function: its pipeline and the side tables the module compiler keeps with the program.
struct CompiledFunction
{
    program::Pipeline pipeline;
    program::FunctionStageMaps stage_maps;
    std::map<std::pair<std::uint64_t, std::uint64_t>, hir::Annotation> output_annotations; // (stage, output)
};

base::Result<CompiledFunction, ValidationError> compile_function(FunctionCompiler compiler);

// The Copy stages of one edge into `target`: the target's parameters take the arguments as one parallel
// assignment. A parameter without a register gets one here.
base::Result<std::vector<Stage>, OperandLookupError> compile_edge(FunctionCompiler& compiler, BlockId target,
                                                                  std::span<const mir::Operand> args);

// Unit-typed: an atom of element type Unit that is not event-timed. Such values have no run-time presence.
bool is_unit_type(const ops::PortType& type) noexcept;

} // namespace tarnel::compile
