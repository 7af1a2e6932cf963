// Pipeline validation (two passes over the stage list) and the call-cycle check over a program's table.
// Compiling thread.

#include "tarnel/src/compile/validate.h"

#include "base/src/stop.h"
#include "tarnel/src/compile/messages.h"
#include "tarnel/src/program/messages.h"
#include "tarnel/src/program/program.h"

#include <utility>

namespace tarnel::compile
{
namespace
{

using program::Stage;

// Looks at each stage alone, in index order, without following control flow, so it also covers
// stages that no path reaches.
base::Result<void, ValidationError> check_pass_one(std::span<const Stage> stages, std::uint64_t call_slots)
{
    for (std::uint64_t index = 0; index < stages.size(); ++index)
    {
        const Stage& stage = stages[index];
        // Valid slots run from 0 to call_slots - 1; with no call slots, every ResetState fails.
        if (const Stage::ResetState* reset = stage.as<Stage::ResetState>();
            reset && reset->slot >= call_slots)
            return base::fail(ValidationError{ValidationError::ResetStateInvalidTarget{index, reset->slot}});
        const Stage::Process* process = stage.as<Stage::Process>();
        const Stage::Call* call = stage.as<Stage::Call>();
        if (!process && !call)
            continue;
        std::span<const RegisterIndex> outputs = stage.written_registers();
        // The run gives each output register the buffer of the type beside it.
        const std::size_t types = process ? process->output_types.size() : call->output_types.size();
        if (outputs.size() != types)
            return base::fail(
                ValidationError{ValidationError::OutputTypeCountMismatch{index, outputs.size(), types}});
        // Compares each output with those before it: for registers 4, 7, 4 the third matches the
        // first and register 4 is reported. Only the first repeat in a stage is named.
        for (std::size_t i = 0; i < outputs.size(); ++i)
            for (std::size_t earlier = 0; earlier < i; ++earlier)
                if (outputs[earlier] == outputs[i])
                    return base::fail(
                        ValidationError{ValidationError::DuplicateOutputRegister{index, outputs[i]}});
    }
    return {};
}

// The definitely-written dataflow: one optional set per stage, a LIFO work list of stages to walk from.
class WrittenFlow
{
public:
    // Marks the leaders: stage 0 and every jump target inside the list. These are the stages where
    // paths may meet, so only they get a stored set. Targets past the end are ignored here and in
    // merge.
    WrittenFlow(std::span<const Stage> stages, std::uint64_t register_count)
        : stages_(stages), leaders_(stages.size(), false), sets_(stages.size()),
          queued_(stages.size(), false), register_count_(register_count)
    {
        if (!stages.empty())
            leaders_[0] = true;
        for (const Stage& stage : stages)
            for (std::uint64_t target : stage.targets())
                if (target < stages.size())
                    leaders_[target] = true;
    }

    // Repeats walks until no stored set changes. It ends because a stage is queued again only when
    // its set has lost a register, and a set can lose only as many as it holds.
    base::Result<void, ValidationError> run()
    {
        // On entry no register is written, so the walk from stage 0 starts with an empty set.
        merge(0, RegisterSet(register_count_));
        while (!work_.empty())
        {
            std::uint64_t start = work_.back();
            work_.pop_back();
            // Cleared before the walk, so that a loop back to this same stage can queue it again.
            queued_[start] = false;
            base::check(sets_[start].has_value(), messages::queued_entry_has_state);
            // Works on a copy: walk adds registers to it, while the stored set must stay the state
            // on entry to the stage.
            RegisterSet current = *sets_[start];
            if (auto walked = walk(start, current); !walked)
                return walked;
        }
        return {};
    }

private:
    void merge(std::uint64_t index, const RegisterSet& incoming)
    {
        if (index >= stages_.size())
            return;
        // The first arrival counts as a change even when the incoming set is empty; otherwise the
        // stage would never be walked.
        bool changed = true;
        if (!sets_[index])
            sets_[index] = incoming;
        else
            changed = sets_[index]->intersect(incoming);
        if (changed && !queued_[index])
        {
            work_.push_back(index);
            queued_[index] = true;
        }
    }

    // Follows straight-line stages from `index`, growing `current`, until control transfers, ends
    // or reaches a leader.
    base::Result<void, ValidationError> walk(std::uint64_t index, RegisterSet& current)
    {
        for (;;)
        {
            const Stage& stage = stages_[index];
            // Reads are checked before this stage's outputs are added, so a stage cannot satisfy
            // its own read.
            for (const program::StageOperand* operand : stage.read_operands())
                if (auto checked = check_register_operand(*operand, current, index); !checked)
                    return checked;
            for (RegisterIndex reg : stage.written_registers())
                current.insert(reg);
            if (stage.as<Stage::Jump>() || stage.as<Stage::Branch>() || stage.as<Stage::Switch>())
            {
                for (std::uint64_t target : stage.targets())
                    merge(target, current);
                return {};
            }
            if (stage.as<Stage::Return>())
                return {};
            std::uint64_t next = index + 1;
            if (next >= stages_.size()) // running off the end is the run machine's concern
                return {};
            // Another path may enter at a leader, so the walk hands its set to merge and stops
            // rather than carrying on with registers that the other path may not have written.
            if (leaders_[next])
            {
                merge(next, current);
                return {};
            }
            index = next;
        }
    }

    std::span<const Stage> stages_;
    std::vector<bool> leaders_;
    // No value means not reached yet, which differs from an empty set: reached with nothing surely
    // written. Stages never reached have their reads unchecked.
    std::vector<std::optional<RegisterSet>> sets_;
    // True exactly while the index is in work_, so no stage is listed twice.
    std::vector<bool> queued_;
    std::vector<std::uint64_t> work_;
    std::uint64_t register_count_;
};

} // namespace

bool RegisterSet::contains(RegisterIndex reg) const noexcept
{
    // Tested against the count, not the word vector: with 65 registers there are two words, and
    // register 100 would still fall inside the second.
    if (reg.value >= count_)
        base::fatal_stopf(program::messages::index_out_of_bounds, static_cast<std::size_t>(count_),
                          static_cast<std::size_t>(reg.value));
    // Register 70 is bit 6 of word 1.
    return (words_[reg.value / 64] >> (reg.value % 64)) & 1u;
}

void RegisterSet::insert(RegisterIndex reg) noexcept
{
    if (reg.value >= count_)
        base::fatal_stopf(program::messages::index_out_of_bounds, static_cast<std::size_t>(count_),
                          static_cast<std::size_t>(reg.value));
    words_[reg.value / 64] |= std::uint64_t{1} << (reg.value % 64);
}

// Bits are only ever cleared, which WrittenFlow relies on to finish. The sets it compares share
// one register count, so their words line up.
bool RegisterSet::intersect(const RegisterSet& other) noexcept
{
    bool removed = false;
    for (std::size_t i = 0; i < words_.size() && i < other.words_.size(); ++i)
    {
        std::uint64_t kept = words_[i] & other.words_[i];
        removed = removed || kept != words_[i];
        words_[i] = kept;
    }
    return removed;
}

base::Result<void, ValidationError> check_register_operand(const program::StageOperand& operand,
                                                           const RegisterSet& written, std::uint64_t stage)
{
    std::optional<RegisterIndex> reg = operand.read_register();
    // Operands that read no register pass.
    if (reg && !written.contains(*reg))
        return base::fail(ValidationError{ValidationError::RegisterReadBeforeWrite{stage, *reg}});
    return {};
}

base::Result<void, ValidationError> validate(std::span<const program::Stage> stages,
                                             std::uint64_t call_state_slot_count,
                                             std::uint64_t register_count)
{
    if (auto first = check_pass_one(stages, call_state_slot_count); !first)
        return first;
    // With no stages there is no entry to walk from.
    if (stages.empty())
        return {};
    return WrittenFlow(stages, register_count).run();
}

// Depth-first search with its own stack instead of recursion, so a long call chain does not deepen
// the thread's stack.
base::Result<void, ValidationError>
validate_call_graph(std::span<const std::optional<program::Pipeline>> pipelines)
{
    // fresh is unvisited, on_path is on the current call chain, and done means everything
    // reachable from it was searched without finding a cycle.
    enum class Mark : std::uint8_t
    {
        fresh,
        on_path,
        done
    };
    std::vector<std::vector<std::size_t>> callees = program::call_graph(pipelines);

    std::vector<Mark> marks(pipelines.size(), Mark::fresh);
    std::vector<std::pair<std::size_t, std::size_t>> path; // (pipeline, next callee position)
    for (std::size_t root = 0; root < pipelines.size(); ++root)
    {
        if (!pipelines[root] || marks[root] != Mark::fresh)
            continue;
        marks[root] = Mark::on_path;
        path.emplace_back(root, 0);
        while (!path.empty())
        {
            // References into the top of the stack, so next++ is remembered for the return to this
            // pipeline. emplace_back may invalidate them, so they are not used after it.
            auto& [pipeline, next] = path.back();
            if (next == callees[pipeline].size())
            {
                marks[pipeline] = Mark::done;
                path.pop_back();
                continue;
            }
            std::size_t callee = callees[pipeline][next++];
            // A callee still on the path closes a cycle: for 0 calls 1, 1 calls 2, 2 calls 1, the
            // error names 1. A done callee is skipped, so two callers may share one callee.
            if (marks[callee] == Mark::on_path)
                return base::fail(
                    ValidationError{ValidationError::CallCycle{program::PipelineIndex{callee}}});
            if (marks[callee] == Mark::fresh)
            {
                marks[callee] = Mark::on_path;
                path.emplace_back(callee, 0);
            }
        }
    }
    return {};
}

} // namespace tarnel::compile
