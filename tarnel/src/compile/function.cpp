// The function compiler: block layout in reverse post-order, edge copies as parallel moves (in thunks where
// a Branch or Switch edge needs copies), target patching, reset resolution and the pipeline's tables.
// Compiling thread.

#include "tarnel/src/compile/function.h"

#include "base/src/stop.h"
#include "tarnel/src/compile/generator_messages.h"
#include "tarnel/src/compile/instruction.h"
#include "tarnel/src/compile/validate.h"

#include <algorithm>
#include <limits>
#include <variant>

namespace tarnel::compile
{
namespace
{

using mir::EdgeKind;
using mir::MirFunction;

// The limit is inclusive: check_channel_count accepts 65535 channels and stops at 65536.
constexpr std::uint64_t max_channels = std::numeric_limits<std::uint16_t>::max();

// Entries exist only for blocks that compile_block has laid out, so a target that was left out
// stops here instead of quietly resolving to stage 0.
std::uint64_t start_of(const std::map<BlockId, std::uint64_t>& starts, BlockId block)
{
    auto found = starts.find(block);
    base::check(found != starts.end(), messages::no_entry_for_key);
    return found->second;
}

const mir::Block& existing_block(const MirFunction& function, BlockId id)
{
    base::check(id.index() < function.blocks.size() && function.blocks[id.index()].has_value(),
                messages::block_must_exist);
    return *function.blocks[id.index()];
}

// Pushed in reverse of the order they are explored: a Branch explores its then side first, so the
// reversed post-order places the else side right after the Branch and the then side after that.
void push_successors(const mir::Terminator& terminator, std::vector<std::pair<BlockId, bool>>& stack)
{
    // A Return pushes nothing, which ends that path.
    if (const mir::Jump* jump = terminator.as<mir::Jump>())
        stack.emplace_back(jump->target, false);
    else if (const mir::Branch* branch = terminator.as<mir::Branch>())
    {
        stack.emplace_back(branch->else_target, false);
        stack.emplace_back(branch->then_target, false);
    }
    else if (const mir::Switch* sw = terminator.as<mir::Switch>())
    {
        // The default goes on the stack first and the arms last to first, so arm 0 is explored
        // first. With two arms whose blocks don't reach one another, the final order is the
        // Switch, default, arm 1, arm 0.
        stack.emplace_back(sw->default_target, false);
        for (auto arm = sw->arms.rbegin(); arm != sw->arms.rend(); ++arm)
            stack.emplace_back(arm->target, false);
    }
}

// Reverse post-order of the blocks the entry reaches; unreachable blocks are left out.
std::vector<BlockId> reverse_post_order(const MirFunction& function)
{
    std::vector<bool> seen(function.blocks.size(), false);
    std::vector<BlockId> post_order;
    // The flag tells the two visits to a block apart: false means it is still to be explored, true
    // means everything pushed after it has been dealt with and it can enter the post-order. This
    // replaces recursion.
    std::vector<std::pair<BlockId, bool>> stack{{function.entry, false}};
    while (!stack.empty())
    {
        auto [block, finished] = stack.back();
        stack.pop_back();
        if (finished)
        {
            post_order.push_back(block);
            continue;
        }
        // A block can be on the stack several times, once for each edge into it, and loops lead
        // back to seen blocks. Repeats are dropped here when popped. An index out of range passes
        // this test on purpose, so that existing_block stops with its message.
        if (block.index() < seen.size() && seen[block.index()])
            continue;
        const mir::Block& body = existing_block(function, block);
        // A block is marked when explored, not when pushed. Say A branches to B (then) and D
        // (else), and B jumps to D: D is finished beneath B, giving A, B, D. Marking at the push
        // would make B skip D and give A, D, B, with D ahead of its predecessor.
        seen[block.index()] = true;
        stack.emplace_back(block, true);
        push_successors(body.terminator, stack);
    }
    std::reverse(post_order.begin(), post_order.end());
    return post_order;
}

// Stops on a structured type with no fields or with a field of width 0. An absent width passes,
// and a width of 0 on an atom is rejected only under event timing.
void check_port_type(const PortType& type)
{
    if (const std::vector<ops::FieldType>* fields = type.as_structured())
    {
        base::check(!fields->empty(), messages::structured_event_without_fields);
        for (const ops::FieldType& field : *fields)
            if (field.width && *field.width == 0)
                base::fatal_stopf(messages::field_without_lanes, 0u);
        return;
    }
    // A type that is not structured is taken to be an atom, so the pointer is used without a test.
    const ops::AtomType& atom = *type.as_atom();
    if (atom.timing == data_type::Timing::event && atom.width && *atom.width == 0)
        base::fatal_stopf(messages::event_atom_without_lanes, 0u);
}

// The name in `what` only goes into the message, to tell which table was too large.
void check_channel_count(const char* what, std::size_t count)
{
    if (count > max_channels)
        base::fatal_stopf(messages::too_many_channels, what, count, static_cast<unsigned>(max_channels));
}

// The inline constants, empty-event types and output types every stage carries.
void check_stage(const Stage& stage)
{
    for (const StageOperand* operand : stage.read_operands())
    {
        if (const StageOperand::Constant* constant = operand->as<StageOperand::Constant>())
            check_channel_count("constant", constant->values.size());
        else if (const StageOperand::EmptyEvent* empty = operand->as<StageOperand::EmptyEvent>())
            check_port_type(empty->type);
    }
    // Only Process and Call stages have their output types checked here; other kinds pass once
    // their operands have been looked at.
    if (const Stage::Process* process = stage.as<Stage::Process>())
        std::for_each(process->output_types.begin(), process->output_types.end(), check_port_type);
    if (const Stage::Call* call = stage.as<Stage::Call>())
        std::for_each(call->output_types.begin(), call->output_types.end(), check_port_type);
}

bool reads_register(const StageOperand& operand, RegisterIndex reg)
{
    std::optional<RegisterIndex> read = operand.read_register();
    return read && *read == reg;
}

// The same view of `to` in place of the register the operand reads.
StageOperand redirected(const StageOperand& operand, RegisterIndex to)
{
    // This has to handle each operand form for which read_register yields a register, since
    // sequentialise calls it on precisely those when it breaks a cycle. A form missing here ends
    // in the fatal stop below.
    if (operand.as<StageOperand::Register>())
        return StageOperand::Register{to};
    if (const StageOperand::StreamRepeatOf* view = operand.as<StageOperand::StreamRepeatOf>())
        if (std::holds_alternative<StageOperand::Register>(view->source))
            return StageOperand::StreamRepeatOf{StageOperand::Register{to}};
    base::fatal_stop(messages::redirect_reads_no_register);
}

// One assignment of a parallel move. Its source means the value held before any move of the group
// has run, which is why the order of the copies matters.
struct Move
{
    RegisterIndex dest;
    StageOperand source;
};

// The moves as Copy stages that never overwrite a register a later copy still reads; a cycle is broken by
// saving the first pending destination into a fresh register.
std::vector<Stage> sequentialise(FunctionCompiler& compiler, std::vector<Move> moves)
{
    std::vector<Stage> copies;
    while (!moves.empty())
    {
        // A move is ready when no other pending move reads its destination. Reading its own
        // destination does not hold it back, because a single copy reads before it writes; a
        // repeat view of r3 going into r3 is such a case.
        std::vector<bool> ready(moves.size(), true);
        for (std::size_t i = 0; i < moves.size(); ++i)
            for (std::size_t j = 0; j < moves.size(); ++j)
                if (i != j && reads_register(moves[j].source, moves[i].dest))
                    ready[i] = false;
        // With distinct destinations and at most one register read per move, no ready move means
        // that each destination is read by exactly one other move, so all that is left consists of
        // cycles.
        if (std::find(ready.begin(), ready.end(), true) == ready.end())
        {
            // Take the swap r1 from r2 and r2 from r1, with next_register at 7. r1 is saved to r7
            // and the second move now reads r7. Nothing reads r1 any more, so the next round emits
            // r1 from r2, and the one after it r2 from r7. Each break makes the first move ready,
            // so the loop ends.
            RegisterIndex saved = moves.front().dest;
            RegisterIndex temporary(compiler.next_register++);
            copies.push_back(Stage::Copy{StageOperand::Register{saved}, temporary});
            for (Move& move : moves)
                if (reads_register(move.source, saved))
                    move.source = redirected(move.source, temporary);
            continue;
        }
        // Ready moves can be emitted in any order among themselves, as no pending move reads what
        // they write. For the chain r1 from r2, r2 from r3, the first round emits r1 and keeps r2
        // waiting, so r2 is read before it is overwritten.
        std::vector<Move> waiting;
        for (std::size_t i = 0; i < moves.size(); ++i)
        {
            if (ready[i])
                copies.push_back(Stage::Copy{std::move(moves[i].source), moves[i].dest});
            else
                waiting.push_back(std::move(moves[i]));
        }
        moves = std::move(waiting);
    }
    return copies;
}

// The copies for one Branch or Switch edge, held until the terminator's stage index is known.
// emit_thunks then places them after that stage and closes them with a Jump to the target block.
struct Thunk
{
    EdgeKind edge;
    BlockId target;
    std::vector<Stage> copies;
};

// Where the thunk of one edge of a terminator stage starts.
void set_edge_target(Stage& stage, EdgeKind edge, std::uint64_t target)
{
    Stage::Branch* branch = stage.as<Stage::Branch>();
    Stage::Switch* sw = stage.as<Stage::Switch>();
    switch (edge.tag())
    {
    case EdgeKind::Tag::branch_true:
        base::check(branch != nullptr, messages::terminal_edge_mismatch);
        branch->then_target = target;
        return;
    case EdgeKind::Tag::branch_false:
        base::check(branch != nullptr, messages::terminal_edge_mismatch);
        branch->else_target = target;
        return;
    case EdgeKind::Tag::switch_arm:
        base::check(sw != nullptr && edge.arm_index() < sw->arms.size(), messages::terminal_edge_mismatch);
        sw->arms[edge.arm_index()].target = target;
        return;
    case EdgeKind::Tag::switch_default:
        base::check(sw != nullptr, messages::terminal_edge_mismatch);
        sw->default_target = target;
        return;
    // A Jump runs its copies inline ahead of itself and has no thunk, so this edge kind ends in
    // the stop below.
    case EdgeKind::Tag::jump:
        break;
    }
    base::fatal_stop(messages::terminal_edge_mismatch);
}

// Lays the blocks out and patches their targets; lives for one compile_function.
class Emitter
{
public:
    explicit Emitter(FunctionCompiler& compiler) : compiler_(compiler), function_(compiler.function) {}

    base::Result<void, BlockError> compile_block(BlockId id);
    void patch_terminators();
    void patch_thunk_tails();
    base::Result<void, ValidationError> resolve_resets();

    program::PipelineBuilder stages;
    // The stage of each laid-out block's terminator. patch_terminators walks it to fill in
    // targets, and it is then handed on in the stage maps.
    std::map<BlockId, std::uint64_t> terminator_to_stage;
    // Keyed by the instruction's position within its block and the block. Instructions that yield
    // no stage have no entry.
    std::map<std::pair<std::uint64_t, BlockId>, std::uint64_t> instruction_stages;

private:
    base::Result<void, OperandLookupError> compile_terminator(BlockId id, const mir::Terminator& terminator);
    base::Result<std::optional<Thunk>, OperandLookupError> thunk_for(EdgeKind edge, BlockId target,
                                                                     std::span<const mir::Operand> args);
    base::Result<StageOperand, OperandLookupError> operand(const mir::Operand& operand);
    void emit_thunks(std::uint64_t terminator, std::vector<Thunk> thunks);
    bool is_thunked(std::uint64_t stage, EdgeKind edge) const;

    FunctionCompiler& compiler_;
    const MirFunction& function_;
};

base::Result<void, BlockError> Emitter::compile_block(BlockId id)
{
    const mir::Block& block = existing_block(function_, id);
    // Recorded before anything is pushed, so the start is the block's first stage whatever that
    // turns out to be: an instruction, an edge copy of its Jump, or the terminator itself. Each
    // block pushes at least its terminator, so no two blocks share a start.
    compiler_.block_starts[id] = stages.stage_count();
    for (std::size_t position = 0; position < block.instructions.size(); ++position)
    {
        auto produced = compile_instruction(compiler_, stages, block.instructions[position]);
        if (!produced)
            return base::fail(BlockError{BlockError::Instruction{position, std::move(produced).error()}});
        if (*produced)
            instruction_stages[{position, id}] = **produced;
    }
    if (auto terminated = compile_terminator(id, block.terminator); !terminated)
        return base::fail(BlockError{BlockError::Terminator{std::move(terminated).error()}});
    return {};
}

base::Result<StageOperand, OperandLookupError> Emitter::operand(const mir::Operand& operand)
{
    auto compiled = compile_operand(compiler_, operand);
    if (!compiled)
        return base::fail(OperandLookupError{std::move(compiled).error()});
    return std::move(compiled).value();
}

base::Result<std::optional<Thunk>, OperandLookupError> Emitter::thunk_for(EdgeKind edge, BlockId target,
                                                                          std::span<const mir::Operand> args)
{
    auto copies = compile_edge(compiler_, target, args);
    if (!copies)
        return base::fail(std::move(copies).error());
    // No copies means no thunk: the edge can go straight to the block, and patch_terminators fills
    // that target in. The compile_edge call still matters in this case, because it may have given
    // the target's params their registers.
    if (copies->empty())
        return std::optional<Thunk>();
    return std::optional<Thunk>(Thunk{edge, target, std::move(copies).value()});
}

base::Result<void, OperandLookupError> Emitter::compile_terminator(BlockId id,
                                                                   const mir::Terminator& terminator)
{
    // Thunks are collected first and emitted after the terminator, since their stages must lie
    // behind it and their edge targets can only be written once it exists.
    std::vector<Thunk> thunks;
    auto keep = [&](EdgeKind edge, BlockId target,
                    std::span<const mir::Operand> args) -> base::Result<void, OperandLookupError>
    {
        auto thunk = thunk_for(edge, target, args);
        if (!thunk)
            return base::fail(std::move(thunk).error());
        if (*thunk)
            thunks.push_back(std::move(**thunk));
        return {};
    };

    if (const mir::Jump* jump = terminator.as<mir::Jump>())
    {
        // A Jump has a single way out, so its copies can run unconditionally just before it and
        // need no thunk. Its target stays unset until patch_terminators.
        auto copies = compile_edge(compiler_, jump->target, jump->args);
        if (!copies)
            return base::fail(std::move(copies).error());
        for (Stage& copy : *copies)
            stages.push(std::move(copy));
        terminator_to_stage[id] = stages.push(Stage::Jump{});
        return {};
    }
    if (const mir::Return* ret = terminator.as<mir::Return>())
    {
        std::vector<StageOperand> values;
        for (const mir::Operand& value : ret->values)
        {
            // Elided values are dropped, so a value's place in the Return stage can be lower than
            // its place in the source list.
            if (is_elided(function_, compiler_.context, value))
                continue;
            auto compiled = operand(value);
            if (!compiled)
                return base::fail(std::move(compiled).error());
            values.push_back(std::move(compiled).value());
        }
        terminator_to_stage[id] = stages.push(Stage::Return{std::move(values)});
        return {};
    }
    if (const mir::Branch* branch = terminator.as<mir::Branch>())
    {
        // The thunk list follows the order of these calls, so the then thunk is laid out before
        // the else thunk.
        if (auto kept = keep(EdgeKind::branch_true(), branch->then_target, branch->then_args); !kept)
            return kept;
        if (auto kept = keep(EdgeKind::branch_false(), branch->else_target, branch->else_args); !kept)
            return kept;
        auto condition = operand(branch->condition);
        if (!condition)
            return base::fail(std::move(condition).error());
        std::uint64_t stage = stages.push(Stage::Branch{std::move(condition).value()});
        terminator_to_stage[id] = stage;
        emit_thunks(stage, std::move(thunks));
        return {};
    }
    // Jump, Return and Branch have all returned by now, so what is left is taken to be a Switch.
    const mir::Switch& sw = *terminator.as<mir::Switch>();
    for (std::size_t arm = 0; arm < sw.arms.size(); ++arm)
        if (auto kept = keep(EdgeKind::switch_arm(arm), sw.arms[arm].target, sw.arms[arm].args); !kept)
            return kept;
    if (auto kept = keep(EdgeKind::switch_default(), sw.default_target, sw.default_args); !kept)
        return kept;
    auto scrutinee = operand(sw.scrutinee);
    if (!scrutinee)
        return base::fail(std::move(scrutinee).error());
    // The zero targets here and in the arms are placeholders. emit_thunks overwrites those of
    // edges with copies, patch_terminators the rest. Arms are pushed one for one in source order,
    // and both steps rely on matching arm indices.
    Stage::Switch stage{std::move(scrutinee).value(), {}, 0};
    for (const mir::MirSwitchArm& arm : sw.arms)
        stage.arms.push_back({arm.pattern, 0});
    std::uint64_t index = stages.push(std::move(stage));
    terminator_to_stage[id] = index;
    emit_thunks(index, std::move(thunks));
    return {};
}

// Suppose a Branch is stage 10, its then edge needs two copies and its else edge one. Stages 11
// and 12 are the then copies and 13 their Jump; 14 is the else copy and 15 its Jump. The Branch
// targets become 11 and 14, and the next block starts at 16.
void Emitter::emit_thunks(std::uint64_t terminator, std::vector<Thunk> thunks)
{
    for (Thunk& thunk : thunks)
    {
        // The edge must be set before the copies are pushed, because the stage count at this
        // moment is the index of the thunk's first stage.
        set_edge_target(stages.stage(terminator), thunk.edge, stages.stage_count());
        // This record keeps patch_terminators from pointing the edge at the block itself, which
        // would bypass the copies.
        compiler_.thunked_edges[terminator].push_back(thunk.edge);
        for (Stage& copy : thunk.copies)
            stages.push(std::move(copy));
        // The target block may not be laid out yet, so only its id is noted; patch_thunk_tails
        // turns it into a stage index.
        compiler_.thunk_tail_jumps[stages.push(Stage::Jump{})] = thunk.target;
    }
}

bool Emitter::is_thunked(std::uint64_t stage, EdgeKind edge) const
{
    auto found = compiler_.thunked_edges.find(stage);
    return found != compiler_.thunked_edges.end() &&
           std::find(found->second.begin(), found->second.end(), edge) != found->second.end();
}

// Runs once all blocks are laid out, because edges may lead forward to blocks whose start was
// unknown when the terminator was emitted. A Return has no targets and is passed over.
void Emitter::patch_terminators()
{
    const std::map<BlockId, std::uint64_t>& starts = compiler_.block_starts;
    for (const auto& [block, index] : terminator_to_stage)
    {
        const mir::Terminator& terminator = existing_block(function_, block).terminator;
        Stage& stage = stages.stage(index);
        if (const mir::Jump* jump = terminator.as<mir::Jump>())
        {
            Stage::Jump* patched = stage.as<Stage::Jump>();
            base::check(patched != nullptr, messages::terminator_not_jump);
            patched->target = start_of(starts, jump->target);
        }
        else if (const mir::Branch* branch = terminator.as<mir::Branch>())
        {
            Stage::Branch* patched = stage.as<Stage::Branch>();
            base::check(patched != nullptr, messages::terminator_not_branch);
            // A thunked edge already holds its thunk's first stage and must keep it. The two edges
            // are tested separately, as one may need copies while the other goes straight to its
            // block.
            if (!is_thunked(index, EdgeKind::branch_true()))
                patched->then_target = start_of(starts, branch->then_target);
            if (!is_thunked(index, EdgeKind::branch_false()))
                patched->else_target = start_of(starts, branch->else_target);
        }
        else if (const mir::Switch* sw = terminator.as<mir::Switch>())
        {
            Stage::Switch* patched = stage.as<Stage::Switch>();
            base::check(patched != nullptr, messages::terminator_not_switch);
            for (std::size_t arm = 0; arm < sw->arms.size(); ++arm)
                if (!is_thunked(index, EdgeKind::switch_arm(arm)))
                    patched->arms[arm].target = start_of(starts, sw->arms[arm].target);
            if (!is_thunked(index, EdgeKind::switch_default()))
                patched->default_target = start_of(starts, sw->default_target);
        }
    }
}

void Emitter::patch_thunk_tails()
{
    for (const auto& [index, target] : compiler_.thunk_tail_jumps)
    {
        Stage::Jump* jump = stages.stage(index).as<Stage::Jump>();
        base::check(jump != nullptr, messages::thunk_tail_not_jump);
        jump->target = start_of(compiler_.block_starts, target);
    }
}

base::Result<void, ValidationError> Emitter::resolve_resets()
{
    // Sorting puts the lowest stage index first, so if several resets name unknown keys, the error
    // reports the earliest one.
    std::sort(compiler_.pending_resets.begin(), compiler_.pending_resets.end());
    for (const auto& [index, key] : compiler_.pending_resets)
    {
        // The lookup is left until all blocks are compiled, so it sees the key table in its final
        // form. An unknown key is an ordinary validation error, while a pending index that is not
        // a ResetState stage is a fatal stop.
        auto found = compiler_.call_slot_by_key.find(key);
        if (found == compiler_.call_slot_by_key.end())
            return base::fail(ValidationError{ValidationError::ResetStateUnknownTarget{key}});
        Stage::ResetState* reset = stages.stage(index).as<Stage::ResetState>();
        base::check(reset != nullptr, messages::pending_reset_not_reset);
        reset->slot = found->second.first;
    }
    return {};
}

// Input indices count only non-unit inputs: for an atom, a unit and another atom, the atoms get 0
// and 1 and the unit gets no operand. set_tables filters its port list with the same test, and the
// two must agree or stages would read the wrong port.
void map_inputs(FunctionCompiler& compiler)
{
    std::uint64_t next = 0;
    for (ValueId input : compiler.function.inputs)
        if (!is_unit_type(compiler.function.value(input).ty))
            compiler.value_to_operand.insert_or_assign(input, StageOperand::PipelineInput{next++});
}

// Unit memories get no slot and leave no gap, so a unit memory at index 0 gives the memory at
// index 1 slot 0.
void assign_memory_slots(FunctionCompiler& compiler)
{
    std::uint64_t next = 0;
    for (std::uint32_t memory = 0; memory < compiler.function.memories.size(); ++memory)
        if (compiler.function.memories[memory].element != data_type::PrimitiveType::unit)
            compiler.memory_slots[memory] = next++;
}

// Ports, memories and the per-stage checks, handed to the builder.
void set_tables(FunctionCompiler& compiler, program::PipelineBuilder& stages)
{
    const MirFunction& function = compiler.function;
    std::vector<PortType> inputs;
    for (ValueId input : function.inputs)
        if (const PortType& type = function.value(input).ty; !is_unit_type(type))
            inputs.push_back(type);
    std::vector<PortType> outputs;
    for (const PortType& type : function.outputs)
        if (!is_unit_type(type))
            outputs.push_back(type);
    std::for_each(inputs.begin(), inputs.end(), check_port_type);
    std::for_each(outputs.begin(), outputs.end(), check_port_type);

    // The slot number itself is not used here: each initial value lands at the position the
    // iteration gives it. That matches the assigned slots only while memory_slots is walked in
    // ascending memory index.
    std::vector<data_type::ElementVec> memories;
    for (const auto& [memory, slot] : compiler.memory_slots)
    {
        const data_type::ElementVec& init = function.memories[memory].init;
        check_channel_count("memory", init.size());
        memories.push_back(init);
    }
    // The checks read the stages still in the builder, so this must come before finish consumes
    // it.
    for (std::uint64_t index = 0; index < stages.stage_count(); ++index)
        check_stage(stages.stage(index));

    stages.set_input_port_types(std::move(inputs));
    stages.set_output_port_types(std::move(outputs));
    stages.set_memories(std::move(memories));
    stages.set_stream_constants(std::move(compiler.stream_constants));
    // The count includes the temporaries sequentialise takes to break cycles, so it may only be
    // read after the last block has been compiled.
    stages.set_registers_handed_out(compiler.next_register);
}

} // namespace

PipelineIndex CompileContext::pipeline_index_of(FunctionId id) const
{
    auto found = function_map.find(id);
    base::check(found != function_map.end(), messages::no_entry_for_key);
    return found->second;
}

std::uint32_t CompileContext::parameter_index_of(ParamId id) const
{
    auto found = parameter_indices.find(id);
    base::check(found != parameter_indices.end(), messages::undeclared_parameter);
    return found->second;
}

FunctionCompiler::FunctionCompiler(const CompileContext& context, const mir::MirFunction& function)
    : function(function), context(context), resources(context.resources)
{
}

// Each call takes a new number and replaces any operand the value had before. Stages already
// emitted keep the old one, so a value that must stay in one register is looked up first, as
// compile_edge does for block params.
RegisterIndex FunctionCompiler::fresh_register(ValueId value)
{
    RegisterIndex reg(next_register++);
    value_to_operand.insert_or_assign(value, StageOperand::Register{reg});
    return reg;
}

// A unit element under event timing does not count as unit, so such values keep their ports and
// registers. Structured types are never unit, whatever their fields.
bool is_unit_type(const ops::PortType& type) noexcept
{
    const ops::AtomType* atom = type.as_atom();
    return atom != nullptr && atom->element == data_type::PrimitiveType::unit &&
           atom->timing != data_type::Timing::event;
}

base::Result<std::vector<Stage>, OperandLookupError> compile_edge(FunctionCompiler& compiler, BlockId target,
                                                                  std::span<const mir::Operand> args)
{
    const MirFunction& function = compiler.function;
    base::check(target.index() < function.blocks.size() && function.blocks[target.index()].has_value(),
                messages::jump_target_must_exist);
    const std::vector<ValueId>& params = function.blocks[target.index()]->params;
    std::vector<Move> moves;
    for (std::size_t i = 0; i < std::min(params.size(), args.size()); ++i)
    {
        // Unit params carry no data, so they get neither a register nor a copy.
        if (is_unit_type(function.value(params[i]).ty))
            continue;
        RegisterIndex dest;
        // The first edge compiled into a block picks the param's register and later edges reuse
        // it, so all predecessors write to the same place. Reverse post-order puts at least one
        // predecessor ahead of each block other than the entry, so the params are mapped before
        // the block's own instructions are compiled.
        if (auto mapped = compiler.value_to_operand.find(params[i]);
            mapped != compiler.value_to_operand.end())
        {
            const StageOperand::Register* reg = mapped->second.as<StageOperand::Register>();
            if (reg == nullptr)
                base::fatal_stopf(messages::block_param_not_register, params[i].value);
            dest = reg->index;
        }
        else
            dest = compiler.fresh_register(params[i]);
        auto source = compile_operand(compiler, args[i]);
        if (!source)
            return base::fail(OperandLookupError{std::move(source).error()});
        moves.push_back({dest, std::move(source).value()});
    }
    // A loop that passes a param back unchanged would copy a register to itself. Dropping such
    // moves can leave the edge without copies and so spare its thunk. Only plain register reads
    // are dropped: a repeat view of the same register yields a different operand and must stay.
    std::erase_if(moves,
                  [](const Move& move)
                  {
                      const StageOperand::Register* reg = move.source.as<StageOperand::Register>();
                      return reg != nullptr && reg->index == move.dest;
                  });
    return sequentialise(compiler, std::move(moves));
}

// Takes the compiler by value, because its tables are filled during the run and moved into the
// result at the end. Bad input that can be reported returns a ValidationError; broken internal
// expectations stop the program.
base::Result<CompiledFunction, ValidationError> compile_function(FunctionCompiler compiler)
{
    const MirFunction& function = compiler.function;
    // Params get their values from the copies on incoming edges, and no edge is taken when the
    // pipeline starts, so params on the entry block would begin without a value.
    if (!existing_block(function, function.entry).params.empty())
        return base::fail(ValidationError{ValidationError::EntryBlockHasParams{}});
    // Inputs and memories are numbered before any block is compiled, so that the instructions can
    // refer to them.
    map_inputs(compiler);
    assign_memory_slots(compiler);

    Emitter emitter(compiler);
    for (BlockId block : reverse_post_order(function))
        if (auto compiled = emitter.compile_block(block); !compiled)
            return base::fail(ValidationError{ValidationError::Block{block, std::move(compiled).error()}});
    // Patching needs the complete block_starts table, so it follows the loop. The three steps
    // write different fields and don't depend on one another, but all of them must come before the
    // builder is finished.
    emitter.patch_terminators();
    emitter.patch_thunk_tails();
    if (auto resolved = emitter.resolve_resets(); !resolved)
        return base::fail(std::move(resolved).error());

    set_tables(compiler, emitter.stages);
    // finish consumes the builder, so from here on only the pipeline holds the stages. Validation
    // therefore sees them with their final targets, slots and register count.
    program::Pipeline pipeline =
        std::move(emitter.stages)
            .finish(std::move(compiler.processor_slot_keys), std::move(compiler.call_slot_keys));
    if (!pipeline.stages.empty())
        if (auto valid =
                validate(pipeline.stages, pipeline.call_state_slot_keys.size(), pipeline.register_count);
            !valid)
            return base::fail(std::move(valid).error());

    CompiledFunction result{std::move(pipeline), {}, std::move(compiler.output_annotations)};
    // The maps are moved out last, since the patching steps above still read block_starts and
    // terminator_to_stage.
    result.stage_maps.instruction_stages = std::move(emitter.instruction_stages);
    result.stage_maps.block_starts = std::move(compiler.block_starts);
    result.stage_maps.terminator_to_stage = std::move(emitter.terminator_to_stage);
    return result;
}

} // namespace tarnel::compile
