#pragma once
// The execution plan of a program: what the run machine can settle about each stage before it runs, prepared
// once when the program is loaded, off the audio thread. Today it settles the uniform scalar stages of the
// arithmetic kinds: their operands' places, their element type and a direct kernel entry, so that such a
// stage is one call on two elements instead of the processor's general path. A stage the plan leaves out,
// or one whose operands at run time are not what the plan expects, runs through the interpreter, which keeps
// every stop and error of its own.

#include "tarnel/src/data_type/primitive_type.h"
#include "tarnel/src/program/pipeline_index.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarnel::program
{
struct Program;
} // namespace tarnel::program

namespace tarnel::run
{

class Processor;

// Audio thread. One element of the kernel's type from each of `a` and `b` into `out`, as the processor's own
// kernel computes a uniform stage of two one-channel inputs; false, with `out` untouched, for a pair whose
// result only the processor's kernel can say.
using ScalarKernel = bool (*)(const void* a, const void* b, void* out) noexcept;

// The direct kernel of `processor` on two one-channel uniform inputs of `element`, or null when its kind
// has none. Defined with the kernels. Any thread.
ScalarKernel scalar_kernel(const Processor& processor, data_type::PrimitiveType element) noexcept;

// Where a planned stage's operand is read at run time.
struct PlannedOperand
{
    enum class Source : std::uint8_t
    {
        constant, // `bits`, in the element's own bytes
        reg,      // register `index`
        input,    // pipeline input `index`
    };
    Source source = Source::constant;
    std::uint64_t index = 0;
    std::uint64_t bits = 0;
};

// One stage's plan. A null kernel leaves the stage to the interpreter.
struct StagePlan
{
    ScalarKernel kernel = nullptr;
    data_type::PrimitiveType element = data_type::PrimitiveType::unit;
    std::uint64_t output = 0; // the register written
    PlannedOperand operands[2];
};

class ExecutionPlan
{
public:
    // Compiling or control thread. The plan of `program`, which must not change while the plan is in use.
    explicit ExecutionPlan(const program::Program& program);

    // Audio thread. The stage plans of pipeline `index`, one per stage; empty when the plan was prepared for
    // another program or has nothing for the pipeline.
    std::span<const StagePlan> stages(const program::Program& program,
                                      program::PipelineIndex index) const noexcept
    {
        if (&program != program_ || index.value >= pipelines_.size())
            return {};
        return pipelines_[index.value];
    }

    // How many stages of the program the plan settled (for tests and benchmarks).
    std::size_t planned_stages() const noexcept { return planned_; }

private:
    const program::Program* program_;
    std::vector<std::vector<StagePlan>> pipelines_;
    std::size_t planned_ = 0;
};

} // namespace tarnel::run
