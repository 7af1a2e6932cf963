#pragma once
// The instruction compiler: per MIR instruction kind, whether it needs a stage, which operands its MIR
// operands become, where constants go, which values get registers, and the Process and Call stages with
// their state slots. Compiling thread; works on the FunctionCompiler of the function being compiled.

#include "base/src/result.h"
#include "tarnel/src/compile/function.h"
#include "tarnel/src/compile/validation_error.h"
#include "tarnel/src/mir/function.h"
#include "tarnel/src/program/builder.h"

#include <cstdint>
#include <optional>

namespace tarnel::compile
{

// The index of the stage the instruction produced (a call: its Call stage, not the copies before it), or
// none when it needs no stage. A failing instruction appends no stage.
base::Result<std::optional<std::uint64_t>, InstructionError>
compile_instruction(FunctionCompiler& compiler, program::PipelineBuilder& stages,
                    const mir::Instruction& instruction);

base::Result<StageOperand, ValueLookupError> compile_operand(FunctionCompiler& compiler,
                                                             const mir::Operand& operand);

// Whether the operand is Unit-typed (a value id outside the table is not).
bool is_elided(const mir::MirFunction& function, const CompileContext& context, const mir::Operand& operand);

// A uniform constant inline; a stream constant as a splat when every channel holds one value, else as a
// row of the function's table, shared with an equal earlier row.
StageOperand compile_constant(FunctionCompiler& compiler, data_type::ElementVec values, bool stream);

} // namespace tarnel::compile
