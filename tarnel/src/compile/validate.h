#pragma once
// The checks a finished pipeline passes before the run machine may see it: reset targets, duplicate outputs
// and registers read before written; and, over a program's table, a static call graph without cycles.
// Compiling thread; state lives for one call.

#include "base/src/result.h"
#include "tarnel/src/compile/validation_error.h"
#include "tarnel/src/program/pipeline.h"
#include "tarnel/src/program/stage.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarnel::compile
{

// One bit per register of a pipeline: the registers written on every path seen so far.
class RegisterSet
{
public:
    explicit RegisterSet(std::uint64_t register_count)
        : words_((register_count + 63) / 64, 0), count_(register_count)
    {
    }

    // Registers at or past the count stop the program.
    bool contains(RegisterIndex reg) const noexcept;
    void insert(RegisterIndex reg) noexcept;
    // Keeps only the registers also in `other`; answers whether anything was removed.
    bool intersect(const RegisterSet& other) noexcept;

    friend bool operator==(const RegisterSet&, const RegisterSet&) = default;

private:
    std::vector<std::uint64_t> words_;
    std::uint64_t count_;
};

// Pass 1 (reset slots below `call_state_slot_count`, no output register twice in one Process or Call), then
// pass 2 (every register read is written on every path to the read). The first error found ends it.
base::Result<void, ValidationError> validate(std::span<const program::Stage> stages,
                                             std::uint64_t call_state_slot_count,
                                             std::uint64_t register_count);

// RegisterReadBeforeWrite at `stage` when `operand` reads a register (directly or through a StreamRepeatOf)
// that `written` lacks.
base::Result<void, ValidationError> check_register_operand(const program::StageOperand& operand,
                                                           const RegisterSet& written, std::uint64_t stage);

// CallCycle when some pipeline can reach itself through Call stages (a self-call included), naming the
// pipeline that the first call closing a cycle enters (pipelines searched in index order, callees in stage
// order). Calls into tombstones or past the table are not edges.
base::Result<void, ValidationError>
validate_call_graph(std::span<const std::optional<program::Pipeline>> pipelines);

} // namespace tarnel::compile
