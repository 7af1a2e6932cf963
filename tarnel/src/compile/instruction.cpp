// The instruction compiler: one MIR instruction into at most one stage (a call: its output-init copies and
// the Call), operands into stage operands, constants into inline values, splats or shared stream rows.
// Compiling thread.

#include "tarnel/src/compile/instruction.h"

#include "base/src/stop.h"
#include "tarnel/src/compile/generator_messages.h"
#include "tarnel/src/run/processor.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <variant>

namespace tarnel::compile
{
namespace
{

using data_type::ElementVec;
using data_type::PrimitiveType;
using mir::MirFunction;
using ops::OperatorKind;
using Produced = base::Result<std::optional<std::uint64_t>, InstructionError>;

// Stands in a ResetState stage until its key is resolved to a slot. compile_simple pushes it
// together with a pending_resets entry, because the state the key names may get its slot from a
// later instruction.
constexpr std::uint64_t unresolved_slot = std::numeric_limits<std::uint64_t>::max();
// The largest count SplatConstant's 16-bit channel field can hold: 65535 fits, while 65536 would
// wrap to 0 in the cast, so compile_constant checks against this first.
constexpr std::size_t max_channel_count = std::numeric_limits<std::uint16_t>::max();

// An id beyond the value table counts as not unit. The operand then goes on to compile_operand,
// which reports an unknown id as UndefinedValue, where indexing the table would read past its end.
bool is_unit_value(const MirFunction& function, ValueId id)
{
    return id.index() < function.values.size() && is_unit_type(function.values[id.index()].ty);
}

// Kinds compiled even when none of their results is used: they act on the world or on their state.
bool runs_for_effect(OperatorKind kind)
{
    // Asked by compile_apply only when no result needs a register. The list differs from
    // is_stateful_kind: random_bool is kept without having a state slot, while latch, position and
    // timeline_clock have state and are still dropped when all their results are unit.
    switch (kind)
    {
    case OperatorKind::random_bool:
    case OperatorKind::filter:
    case OperatorKind::compressor:
    case OperatorKind::chorus:
    case OperatorKind::flanger:
    case OperatorKind::delay:
    case OperatorKind::activity_detector:
    case OperatorKind::note_activity_meter:
    case OperatorKind::tremolo:
    case OperatorKind::distortion:
    case OperatorKind::bitcrusher:
    case OperatorKind::notes_operator:
    case OperatorKind::subtractive_operator:
    case OperatorKind::audio_operator:
        return true;
    default:
        return false;
    }
}

// Must agree with the processors: compile_apply stops when a kind listed here has no state
// signature, or when an unlisted one has. A new stateful kind falls into the default and stops
// there until it is added.
bool is_stateful_kind(OperatorKind kind)
{
    switch (kind)
    {
    case OperatorKind::latch:
    case OperatorKind::filter:
    case OperatorKind::compressor:
    case OperatorKind::chorus:
    case OperatorKind::flanger:
    case OperatorKind::delay:
    case OperatorKind::position:
    case OperatorKind::activity_detector:
    case OperatorKind::note_activity_meter:
    case OperatorKind::tremolo:
    case OperatorKind::distortion:
    case OperatorKind::bitcrusher:
    case OperatorKind::notes_operator:
    case OperatorKind::timeline_clock:
    case OperatorKind::subtractive_operator:
    case OperatorKind::audio_operator:
        return true;
    default:
        return false;
    }
}

// Compiles `operand`, wrapping a lookup failure as the instruction kind's error.
template <class Error>
base::Result<StageOperand, InstructionError> operand_as(FunctionCompiler& compiler,
                                                        const mir::Operand& operand)
{
    auto compiled = compile_operand(compiler, operand);
    if (!compiled)
        return base::fail(InstructionError{Error{OperandLookupError{std::move(compiled).error()}}});
    return std::move(compiled).value();
}

// The Apply and Call counterpart of operand_as: both report a failed lookup as the one ValueLookup
// error, so no error type has to be chosen.
base::Result<StageOperand, InstructionError> value_operand(FunctionCompiler& compiler,
                                                           const mir::Operand& operand)
{
    auto compiled = compile_operand(compiler, operand);
    if (!compiled)
        return base::fail(InstructionError{InstructionError::ValueLookup{std::move(compiled).error()}});
    return std::move(compiled).value();
}

// The output registers and types of a Process or Call, with annotations keyed by the stage about to be
// pushed.
struct Outputs
{
    // Entry i here and entry i of types describe the same output. Unit results have no entry, so
    // an output index can be smaller than the result's index in the instruction.
    std::vector<RegisterIndex> registers;
    std::vector<PortType> types;
};

// The caller must pass the index that its Process or Call will really get, since annotations are
// stored under it. Results (unit, b, c) give b output 0 and c output 1, and an annotation on c
// lands at {stage, 1}.
Outputs claim_outputs(FunctionCompiler& compiler, std::uint64_t stage, std::span<const ValueId> results)
{
    Outputs outputs;
    for (ValueId result : results)
    {
        if (is_unit_value(compiler.function, result))
            continue;
        const mir::ValueInfo& info = compiler.function.value(result);
        // Read before the push_back below, the register count is this output's own index; after
        // it, the key would be one too high.
        if (info.annotation)
            compiler.output_annotations[{stage, outputs.registers.size()}] = *info.annotation;
        outputs.registers.push_back(compiler.fresh_register(result));
        outputs.types.push_back(info.ty);
    }
    return outputs;
}

Produced compile_apply(FunctionCompiler& compiler, program::PipelineBuilder& stages, const mir::Apply& apply)
{
    const MirFunction& function = compiler.function;
    // all_of is true for an empty range, so an Apply without results is also dropped unless its
    // kind runs for effect.
    bool all_unit = std::all_of(apply.results.begin(), apply.results.end(),
                                [&](ValueId result) { return is_unit_value(function, result); });
    if (all_unit && !runs_for_effect(apply.op.kind()))
        return std::optional<std::uint64_t>();

    // Inputs are looked up before the outputs are claimed. Claiming maps each result to a new
    // register, so the other order would let an input that names its own result resolve to that
    // register instead of failing.
    std::vector<StageOperand> inputs;
    for (const mir::Operand& operand : apply.operands)
    {
        auto compiled = value_operand(compiler, operand);
        if (!compiled)
            return base::fail(std::move(compiled).error());
        inputs.push_back(std::move(compiled).value());
    }
    // stage_count() is the index the Process will get only because nothing else is pushed before
    // the push at the end; a stage added in between would misplace the annotations.
    Outputs outputs = claim_outputs(compiler, stages.stage_count(), apply.results);

    // The audio clip's one declared resource goes on to its conversion; no other stage has one.
    const std::shared_ptr<const void>* resource = nullptr;
    if (const ops::AudioOperator* audio = apply.op.get_if<ops::AudioOperator>())
    {
        // Only a missing entry stops. An entry with null content passes through, and the processor
        // can tell it from no resource at all: the pointer is then set but points to a null
        // shared_ptr.
        auto entry = compiler.resources.find(ops::asset_use(*audio));
        base::check(entry != compiler.resources.end(), messages::no_entry_for_key);
        resource = &entry->second;
    }
    run::EngineContext engine{compiler.context.engine.max_block_size, compiler.context.engine.sample_rate};
    auto processor =
        std::make_shared<const run::Processor>(apply.op.processor(run::BuildContext{engine, resource}));

    // The processor has to be built first, as its state signature is what the kind table is
    // checked against.
    bool stateful = is_stateful_kind(apply.op.kind());
    base::check(stateful == processor->state_signature().has_value(),
                messages::stateful_exactly_with_signature);
    // Slot 0 is also a real slot, so a stateless stage is told apart by its stateful flag, not by
    // this number.
    std::uint64_t slot = 0;
    if (stateful)
    {
        // The size before the push is the new entry's index. Each stateful Apply gets a slot of
        // its own here, with no search for an equal key, unlike the shared keys in
        // call_state_slot.
        slot = compiler.processor_slot_keys.size();
        compiler.processor_slot_keys.push_back(apply.state_key);
    }
    return std::optional<std::uint64_t>(
        stages.push(Stage::Process{stateful, slot, std::move(processor), std::move(inputs),
                                   std::move(outputs.registers), std::move(outputs.types)}));
}

// The call state slot of a call: shared by key with earlier calls of the same callee, else its own.
base::Result<std::uint64_t, InstructionError> call_state_slot(FunctionCompiler& compiler,
                                                              const mir::Call& call)
{
    // An unkeyed call still adds an entry, an empty one, so that call_slot_keys stays indexed by
    // slot. Two unkeyed calls of the same function therefore keep separate state.
    if (!call.shared_state)
    {
        compiler.call_slot_keys.push_back(std::nullopt);
        return compiler.call_slot_keys.size() - 1;
    }
    StateKey key = *call.shared_state;
    // If the first call under key K goes to F and takes slot 2, a later call of F under K returns
    // 2 and adds nothing. A call of G under K fails with the key, F and G.
    if (auto owner = compiler.call_slot_by_key.find(key); owner != compiler.call_slot_by_key.end())
    {
        if (owner->second.second != call.callee)
            return base::fail(InstructionError{
                InstructionError::SharedStateKeyTargetMismatch{key, owner->second.second, call.callee}});
        return owner->second.first;
    }
    // The list and the map must be updated together: the list gives the key of a slot, the map
    // finds the slot and its callee for the next call with this key.
    std::uint64_t slot = compiler.call_slot_keys.size();
    compiler.call_slot_keys.push_back(key);
    compiler.call_slot_by_key.emplace(key, std::pair{slot, call.callee});
    return slot;
}

// All lookups that can fail come before the first push, so a failed call leaves no stages behind,
// though registers, stream constants and annotations may already have been added to the compiler.
// The returned index is the Call's, not that of its first copy.
Produced compile_call(FunctionCompiler& compiler, program::PipelineBuilder& stages, const mir::Call& call)
{
    const MirFunction& function = compiler.function;
    std::vector<StageOperand> args;
    for (const mir::Operand& arg : call.args)
    {
        // Dropped arguments close up: for (unit, x), x becomes argument 0 of the Call.
        if (is_elided(function, compiler.context, arg))
            continue;
        auto compiled = value_operand(compiler, arg);
        if (!compiled)
            return base::fail(std::move(compiled).error());
        args.push_back(std::move(compiled).value());
    }
    // Without an explicit segment the callee starts at offset 0 and runs for the current segment's
    // length. With one, both defaults are replaced below.
    StageOperand offset = StageOperand::Constant{ElementVec::from_elements<std::int32_t>({0})};
    StageOperand length = StageOperand::SegmentLength{};
    if (call.segment)
    {
        auto compiled_offset = value_operand(compiler, call.segment->offset);
        if (!compiled_offset)
            return base::fail(std::move(compiled_offset).error());
        auto compiled_length = value_operand(compiler, call.segment->length);
        if (!compiled_length)
            return base::fail(std::move(compiled_length).error());
        offset = std::move(compiled_offset).value();
        length = std::move(compiled_length).value();
    }

    // The copies of the output inits come before the Call, so the Call's stage index is known only after
    // them: annotations are keyed once the init copies are counted.
    std::vector<Stage> init_copies;
    std::vector<ValueId> kept_results;
    for (std::size_t i = 0; i < call.results.size(); ++i)
        if (!is_unit_value(function, call.results[i]))
            kept_results.push_back(call.results[i]);
    // This condition must match the skips in the copy loop below. With 10 stages so far and two
    // inits to copy, the copies become stages 10 and 11 and the Call 12; a wrong count would key
    // the annotations to another stage. The init list may be shorter than the results, and a
    // result beyond its end has no init.
    std::uint64_t copy_count = 0;
    if (call.segment)
        for (std::size_t i = 0; i < call.results.size(); ++i)
            copy_count += !is_unit_value(function, call.results[i]) &&
                          i < call.segment->output_inits.size() && call.segment->output_inits[i].has_value();
    Outputs outputs = claim_outputs(compiler, stages.stage_count() + copy_count, kept_results);

    if (call.segment)
    {
        // i runs over all results, output only over those with a register. It advances even when a
        // result has no init: for results (unit, a, b) with an init for b alone, the copy goes to
        // registers[1].
        std::size_t output = 0;
        for (std::size_t i = 0; i < call.results.size(); ++i)
        {
            if (is_unit_value(function, call.results[i]))
                continue;
            RegisterIndex reg = outputs.registers[output++];
            if (i >= call.segment->output_inits.size() || !call.segment->output_inits[i])
                continue;
            auto init = value_operand(compiler, *call.segment->output_inits[i]);
            if (!init)
                return base::fail(std::move(init).error());
            // The init is written to the result's own register, which therefore already holds it
            // when the Call starts.
            init_copies.push_back(Stage::Copy{std::move(init).value(), reg});
        }
    }
    PipelineIndex callee = compiler.context.pipeline_index_of(call.callee);
    auto slot = call_state_slot(compiler, call);
    if (!slot)
        return base::fail(std::move(slot).error());

    // Pushing the copies directly before the Call gives it the index claim_outputs was told.
    for (Stage& copy : init_copies)
        stages.push(std::move(copy));
    return std::optional<std::uint64_t>(stages.push(
        Stage::Call{std::move(offset), std::move(length), std::move(args), std::move(outputs.registers),
                    std::move(outputs.types), call.origin, callee, *slot}));
}

// Tries the cheapest form first: a constant is folded, a source that can be read repeatedly
// becomes a view, and what is left gets a ToStream stage. The first two only map the destination
// to an operand, so they use no register and return no index.
Produced compile_to_stream(FunctionCompiler& compiler, program::PipelineBuilder& stages,
                           const mir::ToStream& op)
{
    if (is_unit_value(compiler.function, op.dest))
        return std::optional<std::uint64_t>();
    auto source = operand_as<InstructionError::ToStream>(compiler, op.src);
    if (!source)
        return base::fail(std::move(source).error());
    // The values can be moved out because compile_operand returned a copy; the entry in
    // value_to_operand that it may have come from keeps its own.
    if (StageOperand::Constant* constant = std::get_if<StageOperand::Constant>(&source->kind))
    {
        compiler.value_to_operand.insert_or_assign(
            op.dest, compile_constant(compiler, std::move(constant->values), true));
        return std::optional<std::uint64_t>();
    }
    // Reached after constants are folded, so the stop for a structured destination applies to the
    // remaining sources only.
    const ops::AtomType* atom = compiler.function.value(op.dest).ty.as_atom();
    base::check(atom != nullptr, messages::to_stream_of_structured);
    // A type without a width counts as one lane. A register or pipeline input with two or more
    // lanes gets no view and falls through to the stage.
    bool one_lane = atom->width.value_or(1) == 1;
    std::optional<StageOperand> view;
    if (const StageOperand::PipelineInput* input = source->as<StageOperand::PipelineInput>();
        input && one_lane)
        view = StageOperand::StreamRepeatOf{*input};
    else if (const StageOperand::Register* reg = source->as<StageOperand::Register>(); reg && one_lane)
        view = StageOperand::StreamRepeatOf{*reg};
    else if (source->as<StageOperand::SegmentLength>())
        view = StageOperand::StreamRepeatOf{StageOperand::SegmentLength{}};
    else if (const StageOperand::Parameter* parameter = source->as<StageOperand::Parameter>())
        view = StageOperand::StreamRepeatOf{*parameter};
    if (view)
    {
        compiler.value_to_operand.insert_or_assign(op.dest, std::move(*view));
        return std::optional<std::uint64_t>();
    }
    RegisterIndex dest = compiler.fresh_register(op.dest);
    return std::optional<std::uint64_t>(stages.push(Stage::ToStream{std::move(source).value(), dest}));
}

// A scalar constant is widened at compile time: {0.5} with 4 channels maps the destination to four
// lanes of 0.5 and pushes nothing. Other operands are widened by a Splat stage when the pipeline
// runs.
Produced compile_splat(FunctionCompiler& compiler, program::PipelineBuilder& stages, const mir::Splat& op)
{
    auto source = compile_operand(compiler, op.src);
    if (!source)
        return base::fail(InstructionError{InstructionError::Splat{SplatError{std::move(source).error()}}});
    if (const StageOperand::Constant* constant = source->as<StageOperand::Constant>())
    {
        // Zero lanes fail as well as two or more. The count is tested for inline constants only,
        // since other operands do not carry their values here.
        if (constant->values.size() != 1)
            return base::fail(InstructionError{
                InstructionError::Splat{SplatError{SplatError::InputNotScalar{constant->values.size()}}}});
        compiler.value_to_operand.insert_or_assign(
            op.dest, StageOperand::Constant{constant->values.broadcast(op.channels)});
        return std::optional<std::uint64_t>();
    }
    RegisterIndex dest = compiler.fresh_register(op.dest);
    return std::optional<std::uint64_t>(
        stages.push(Stage::Splat{std::move(source).value(), dest, op.channels}));
}

// ReduceFirst and ReduceLast: source, then fallback.
template <class Error, class StageKind, class Op>
Produced compile_reduce(FunctionCompiler& compiler, program::PipelineBuilder& stages, const Op& op)
{
    // A unit destination returns before the operands are looked up, so a bad operand of a dropped
    // reduction is not reported.
    if (is_unit_value(compiler.function, op.dest))
        return std::optional<std::uint64_t>();
    auto source = operand_as<Error>(compiler, op.source);
    if (!source)
        return base::fail(std::move(source).error());
    auto fallback = operand_as<Error>(compiler, op.fallback);
    if (!fallback)
        return base::fail(std::move(fallback).error());
    // The destination is mapped only after both operands are found, so that a reduction reading
    // its own result cannot pick up the register made for it.
    RegisterIndex dest = compiler.fresh_register(op.dest);
    return std::optional<std::uint64_t>(
        stages.push(StageKind{std::move(source).value(), std::move(fallback).value(), dest}));
}

// Kept apart from compile_reduce because of its third operand. Lookups stop at the first failure,
// so with both a bad source and a bad index the source's error is returned.
Produced compile_reduce_at(FunctionCompiler& compiler, program::PipelineBuilder& stages,
                           const mir::ReduceAt& op)
{
    using Error = InstructionError::ReduceAt;
    if (is_unit_value(compiler.function, op.dest))
        return std::optional<std::uint64_t>();
    auto source = operand_as<Error>(compiler, op.source);
    if (!source)
        return base::fail(std::move(source).error());
    auto index = operand_as<Error>(compiler, op.index);
    if (!index)
        return base::fail(std::move(index).error());
    auto fallback = operand_as<Error>(compiler, op.fallback);
    if (!fallback)
        return base::fail(std::move(fallback).error());
    RegisterIndex dest = compiler.fresh_register(op.dest);
    // All three operands have the same type, so the compiler would accept them in the wrong order;
    // the stage expects source, index, fallback.
    return std::optional<std::uint64_t>(stages.push(Stage::ReduceAt{
        std::move(source).value(), std::move(index).value(), std::move(fallback).value(), dest}));
}

Produced compile_find_first(FunctionCompiler& compiler, program::PipelineBuilder& stages,
                            const mir::FindFirst& op)
{
    using Error = InstructionError::FindFirst;
    if (is_unit_value(compiler.function, op.dest))
        return std::optional<std::uint64_t>();
    auto source = operand_as<Error>(compiler, op.source);
    if (!source)
        return base::fail(std::move(source).error());
    auto comparand = operand_as<Error>(compiler, op.comparand);
    if (!comparand)
        return base::fail(std::move(comparand).error());
    RegisterIndex dest = compiler.fresh_register(op.dest);
    // As in ReduceAt, source and comparand share one type and only their position tells them
    // apart.
    return std::optional<std::uint64_t>(
        stages.push(Stage::FindFirst{std::move(source).value(), std::move(comparand).value(), dest}));
}

Produced compile_emit(FunctionCompiler& compiler, program::PipelineBuilder& stages, const mir::EmitEvent& op)
{
    using Error = InstructionError::EmitEvent;
    auto frame = operand_as<Error>(compiler, op.frame);
    if (!frame)
        return base::fail(std::move(frame).error());
    std::optional<StageOperand> payload;
    // A unit payload is left out but the event is still emitted, with its frame alone. There is no
    // destination, so this instruction always yields a stage unless a lookup fails.
    if (op.payload && !is_elided(compiler.function, compiler.context, *op.payload))
    {
        auto compiled = operand_as<Error>(compiler, *op.payload);
        if (!compiled)
            return base::fail(std::move(compiled).error());
        payload = std::move(compiled).value();
    }
    return std::optional<std::uint64_t>(
        stages.push(Stage::EmitEvent{std::move(frame).value(), std::move(payload), op.origin}));
}

// memory_slots must be filled before the first Load or Store is compiled. A memory without a slot
// stops the compile instead of coming back as an InstructionError.
std::uint64_t memory_slot(const FunctionCompiler& compiler, mir::MirMemoryId memory)
{
    auto found = compiler.memory_slots.find(memory.value);
    base::check(found != compiler.memory_slots.end(), messages::no_entry_for_key);
    return found->second;
}

// The instructions that need no more than their operands and one register.
Produced compile_simple(FunctionCompiler& compiler, program::PipelineBuilder& stages,
                        const mir::Instruction& instruction)
{
    const MirFunction& function = compiler.function;
    if (const mir::Copy* copy = instruction.as<mir::Copy>())
    {
        if (is_unit_value(function, copy->dest))
            return std::optional<std::uint64_t>();
        auto source = operand_as<InstructionError::Copy>(compiler, copy->src);
        if (!source)
            return base::fail(std::move(source).error());
        RegisterIndex dest = compiler.fresh_register(copy->dest);
        return std::optional<std::uint64_t>(stages.push(Stage::Copy{std::move(source).value(), dest}));
    }
    if (const mir::Cast* cast = instruction.as<mir::Cast>())
    {
        auto source = operand_as<InstructionError::Cast>(compiler, cast->src);
        if (!source)
            return base::fail(std::move(source).error());
        RegisterIndex dest = compiler.fresh_register(cast->dest);
        return std::optional<std::uint64_t>(
            stages.push(Stage::Cast{std::move(source).value(), dest, cast->to}));
    }
    if (const mir::Load* load = instruction.as<mir::Load>())
    {
        // Returning before memory_slot matters: a unit load then needs no slot and cannot stop on
        // a memory without one. The Store below does the same.
        if (is_unit_value(function, load->dest))
            return std::optional<std::uint64_t>();
        std::uint64_t slot = memory_slot(compiler, load->memory);
        RegisterIndex dest = compiler.fresh_register(load->dest);
        return std::optional<std::uint64_t>(stages.push(Stage::Load{slot, dest}));
    }
    if (const mir::Store* store = instruction.as<mir::Store>())
    {
        if (is_elided(function, compiler.context, store->value))
            return std::optional<std::uint64_t>();
        auto value = operand_as<InstructionError::Store>(compiler, store->value);
        if (!value)
            return base::fail(std::move(value).error());
        std::uint64_t slot = memory_slot(compiler, store->memory);
        return std::optional<std::uint64_t>(stages.push(Stage::Store{std::move(value).value(), slot}));
    }
    // The result of as is dereferenced untested, so whatever gets this far must be a ResetState. A
    // new instruction kind needs its own branch before this point or in compile_instruction.
    const mir::ResetState& reset = *instruction.as<mir::ResetState>();
    std::uint64_t index = stages.push(Stage::ResetState{unresolved_slot});
    compiler.pending_resets.emplace_back(index, reset.state);
    return std::optional<std::uint64_t>(index);
}

} // namespace

// An empty result is success without a stage: the instruction was dropped or folded into an
// operand. Otherwise the index is that of the stage doing the work.
Produced compile_instruction(FunctionCompiler& compiler, program::PipelineBuilder& stages,
                             const mir::Instruction& instruction)
{
    if (const mir::Apply* apply = instruction.as<mir::Apply>())
        return compile_apply(compiler, stages, *apply);
    if (const mir::Call* call = instruction.as<mir::Call>())
        return compile_call(compiler, stages, *call);
    if (const mir::ToStream* to_stream = instruction.as<mir::ToStream>())
        return compile_to_stream(compiler, stages, *to_stream);
    if (const mir::Splat* splat = instruction.as<mir::Splat>())
        return compile_splat(compiler, stages, *splat);
    if (const mir::ReduceFirst* first = instruction.as<mir::ReduceFirst>())
        return compile_reduce<InstructionError::ReduceFirst, Stage::ReduceFirst>(compiler, stages, *first);
    if (const mir::ReduceLast* last = instruction.as<mir::ReduceLast>())
        return compile_reduce<InstructionError::ReduceLast, Stage::ReduceLast>(compiler, stages, *last);
    if (const mir::ReduceAt* at = instruction.as<mir::ReduceAt>())
        return compile_reduce_at(compiler, stages, *at);
    if (const mir::FindFirst* find = instruction.as<mir::FindFirst>())
        return compile_find_first(compiler, stages, *find);
    if (const mir::EmitEvent* emit = instruction.as<mir::EmitEvent>())
        return compile_emit(compiler, stages, *emit);
    return compile_simple(compiler, stages, instruction);
}

// Besides looking things up, this can append a row to stream_constants, which is why the compiler
// is not const.
base::Result<StageOperand, ValueLookupError> compile_operand(FunctionCompiler& compiler,
                                                             const mir::Operand& operand)
{
    if (const mir::Const* constant = operand.as<mir::Const>())
        return compile_constant(compiler, constant->values, constant->timing == data_type::Timing::stream);
    if (const mir::Value* value = operand.as<mir::Value>())
    {
        if (auto found = compiler.value_to_operand.find(value->id); found != compiler.value_to_operand.end())
            return found->second;
        // Tells the two failures apart by the table size: with 8 values, an unmapped id 3 is
        // UseBeforeDef and id 9 is UndefinedValue. Definitions must therefore be compiled before
        // their uses.
        if (value->id.index() < compiler.function.values.size())
            return base::fail(ValueLookupError{ValueLookupError::UseBeforeDef{value->id}});
        return base::fail(ValueLookupError{ValueLookupError::UndefinedValue{value->id}});
    }
    if (operand.as<mir::SegmentLength>())
        return StageOperand(StageOperand::SegmentLength{});
    // The rate is baked in as a constant: a pipeline compiled for 48000 keeps that number, and a
    // change of rate needs a new compile.
    if (const mir::SampleRate* rate = operand.as<mir::SampleRate>())
        return compile_constant(compiler,
                                ElementVec::from_elements<float>({compiler.context.engine.sample_rate}),
                                rate->timing == data_type::Timing::stream);
    if (const mir::Param* param = operand.as<mir::Param>())
        return StageOperand(StageOperand::Parameter{compiler.context.parameter_index_of(param->id)});
    return StageOperand(StageOperand::EmptyEvent{operand.as<mir::EmptyEvent>()->ty});
}

// Used where a unit operand can simply be left out: call arguments, stored values and event
// payloads. Segment length, sample rate and empty events are never elided.
bool is_elided(const mir::MirFunction& function, const CompileContext& context, const mir::Operand& operand)
{
    if (const mir::Const* constant = operand.as<mir::Const>())
        return constant->values.element_type() == PrimitiveType::unit;
    if (const mir::Value* value = operand.as<mir::Value>())
        return is_unit_value(function, value->id);
    if (const mir::Param* param = operand.as<mir::Param>())
    {
        auto found = context.module.params.find(param->id);
        base::check(found != context.module.params.end(), messages::undeclared_parameter);
        return found->second.element_type() == PrimitiveType::unit;
    }
    return false;
}

StageOperand compile_constant(FunctionCompiler& compiler, data_type::ElementVec values, bool stream)
{
    if (!stream)
        return StageOperand::Constant{std::move(values)};
    // Equal channels need no row: stream values {1, 1} become SplatConstant{1, 2}, whatever the
    // block size.
    if (std::optional<data_type::Scalar> common = values.is_uniform())
    {
        base::check(values.size() <= max_channel_count, messages::stream_constant_too_wide);
        return StageOperand::SplatConstant{*common, static_cast<std::uint16_t>(values.size())};
    }
    // Rows are found by their channel values, so two uses of {1, 2} share one row. Rows are only
    // appended, which keeps row numbers already handed out valid.
    std::vector<program::StreamConstantEntry>& rows = compiler.stream_constants;
    for (std::uint64_t row = 0; row < rows.size(); ++row)
        if (rows[row].values.eq(values))
            return StageOperand::StreamConstant{row};
    // Needed only for a new row, as a row found above passed this test when it was added.
    base::check(values.size() <= max_channel_count, messages::stream_broadcast_too_wide);
    std::uint64_t frames = compiler.context.engine.max_block_size;
    ElementVec repeated = values.repeated(frames);
    // Read before the push_back because the braces are evaluated left to right: after the move,
    // values no longer has a size to rely on.
    std::uint64_t channels = values.size();
    rows.push_back({std::move(values), std::move(repeated), frames, channels});
    return StageOperand::StreamConstant{rows.size() - 1};
}

} // namespace tarnel::compile
