// Expression lowering, one method per expression kind. Build thread only.

#include "tarnel/src/hir/lower/expr.h"

#include "base/src/stop.h"
#include "tarnel/src/hir/lower/control.h"
#include "tarnel/src/hir/lower/messages.h"
#include "tarnel/src/hir/lower/operand.h"
#include "tarnel/src/hir/messages.h"

namespace tarnel::hir::lower
{
namespace
{

using Types = std::span<const Ty>;

// Takes the error out of a failed result so that a method can return it under another result type.
// Call it only once the result has tested false, because it reads the error unconditionally.
template <class T> base::Unexpected<LowerError> pass_on(Lowered<T>&& failed)
{
    return base::fail(std::move(failed).error());
}

// Lowers one expression against the types its surroundings expect. The visitor in lower_expr picks
// the overload by expression kind, and operands and nested expressions are lowered with types or
// timings chosen here, since expected_ describes only this expression's own result.
class ExprLowerer
{
public:
    ExprLowerer(LoweringContext& context, Types expected) : context_(context), expected_(expected) {}

    // Emits nothing: the read yields whatever the variable is bound to at this point, so a read
    // after an assignment sees the assigned value.
    Lowered<Binding> lower(const Var& e) { return context_.binding(e.var); }

    // A literal has no timing of its own and takes that of the slot it fills: expected as a
    // stream, it becomes a stream constant.
    Lowered<Binding> lower(const Literal& e) { return copy(mir::Const{e.value, value_timing()}); }
    Lowered<Binding> lower(const SegmentLength&) { return copy(mir::SegmentLength{}); }
    Lowered<Binding> lower(const SampleRate&) { return copy(mir::SampleRate{value_timing()}); }
    Lowered<Binding> lower(const Param& e) { return copy(mir::Param{e.param}); }

    // The new value is typed by the operand built from e.ty, so this overload never reads
    // expected_.
    Lowered<Binding> lower(const EmptyEvent& e)
    {
        Operand src = event_operand(e.ty);
        // The type must be read here, before the next statement moves src away.
        const ValueId dest = context_.new_value(src.as<mir::EmptyEvent>()->ty);
        context_.emit(mir::Copy{std::move(src), dest});
        return Binding::single(dest);
    }

    // The operator's input ports decide the timing each argument is lowered with; the expected
    // types decide only the results.
    Lowered<Binding> lower(const Apply& e)
    {
        std::vector<Operand> operands;
        operands.reserve(e.args.size());
        for (std::size_t i = 0; i < e.args.size(); ++i)
        {
            const ops::PortType port = e.op.input_port(i).port;
            operands.push_back(lower_operand(context_, e.args[i], port.timing()));
        }
        const ValueShape shape = values_shape(expected_);
        std::vector<ValueId> results = new_results(shape);
        // The results are passed without a move because wires_from_flat still reads them, and the
        // operator is cloned because the expression stays const and keeps its own.
        context_.emit(mir::Apply{std::move(operands), results, e.op.clone(), e.state_key});
        return wires_from_flat(shape, results);
    }

    // Arguments are flattened into one operand list in parameter order: an atom followed by a
    // parameter of three wires gives four operands. lower_inputs flattens the callee's parameters
    // in the same order, so the two must change together.
    Lowered<Binding> lower(const Call& e)
    {
        auto found = context_.signatures.find(e.callee);
        base::check(found != context_.signatures.end(), messages::unresolved_call);
        const std::vector<Ty>& params = found->second.params;
        std::vector<Operand> args;
        for (std::size_t i = 0; i < std::min(e.args.size(), params.size()); ++i)
        {
            // An atom is exactly one operand and needs no list of wires.
            if (params[i].atom())
            {
                args.push_back(lower_operand(context_, e.args[i], params[i].timing));
                continue;
            }
            Lowered<std::vector<Operand>> wires = lower_shaped_value(context_, e.args[i], params[i]);
            if (!wires)
                return pass_on(std::move(wires));
            args.insert(args.end(), wires->begin(), wires->end());
        }
        const ValueShape shape = values_shape(expected_);
        // Without a segment the call covers no offset, length or initial outputs, and push_call
        // builds the instruction.
        if (!e.segment)
        {
            std::vector<ValueId> results = new_results(shape);
            push_call(context_, e.callee, std::move(args), results, e.origin, e.shared_state);
            return wires_from_flat(shape, results);
        }
        Operand offset = lower_operand(context_, e.segment->offset, Timing::uniform);
        Operand length = lower_operand(context_, e.segment->length, Timing::uniform);
        std::vector<std::optional<Operand>> inits;
        // Position j stands for output j, so an output without an initial value still takes an
        // entry: with a value for the second of two outputs only, the list is nullopt, then the
        // operand.
        for (std::size_t j = 0; j < std::min(e.segment->output_inits.size(), expected_.size()); ++j)
        {
            const std::optional<ExprId>& init = e.segment->output_inits[j];
            inits.push_back(init ? std::optional<Operand>(lower_operand(context_, *init, expected_[j].timing))
                                 : std::nullopt);
        }
        std::vector<ValueId> results = new_results(shape);
        // The count given here is of wires, not of outputs: one output of three wires counts as
        // three.
        mir::CallSegment segment(std::move(offset), std::move(length), std::move(inits), results.size());
        context_.emit(
            mir::Call{std::move(segment), std::move(args), results, e.origin, e.callee, e.shared_state});
        return wires_from_flat(shape, results);
    }

    // Builds a binding from the elements' bindings without an instruction of its own. The nesting
    // is kept, so a tuple inside a tuple can still be projected member by member.
    Lowered<Binding> lower(const Tuple& e)
    {
        base::check(!expected_.empty(), messages::tuple_arity);
        const std::vector<TyShape>* members = expected_[0].shape.members();
        base::check(members != nullptr && members->size() >= e.elements.size(), messages::tuple_arity);
        std::vector<Binding> bindings;
        bindings.reserve(e.elements.size());
        for (std::size_t i = 0; i < e.elements.size(); ++i)
        {
            // A tuple type has a single timing, which each member takes over.
            const Ty member{(*members)[i], expected_[0].timing};
            Lowered<Binding> element = lower_expr(context_, e.elements[i], member);
            if (!element)
                return element;
            bindings.push_back(std::move(*element));
        }
        return Binding::tuple(std::move(bindings));
    }

    // The base's type comes from the type checker's table, because expected_ describes only the
    // projected member and not the tuple it is taken from.
    Lowered<Binding> lower(const Project& e)
    {
        const std::optional<std::span<const Ty>> base_types = context_.types.find(e.base);
        base::check(base_types.has_value() && !base_types->empty(), messages::expr_type_recorded);
        Lowered<Binding> base = lower_expr(context_, e.base, base_types->first(1));
        if (!base)
            return base;
        // These checks come before members() is read, since neither a flat nor a single binding
        // can be projected; each has its own message.
        base::check(base->kind() != Binding::Kind::flat, messages::projection_of_flat);
        base::check(base->kind() != Binding::Kind::single, messages::projection_of_event);
        base::check(e.index < base->members().size(), messages::projection_bounds);
        return base->members()[e.index];
    }

    // The source is lowered as uniform whatever the result's timing, which new_dest takes from
    // expected_.
    Lowered<Binding> lower(const ToStream& e)
    {
        Operand src = lower_operand(context_, e.value, Timing::uniform);
        const ValueId dest = new_dest();
        context_.emit(mir::ToStream{std::move(src), dest});
        return Binding::single(dest);
    }

    Lowered<Binding> lower(const Splat& e)
    {
        Operand src = lower_operand(context_, e.value, Timing::uniform);
        const ValueId dest = new_dest();
        context_.emit(mir::Splat{std::move(src), dest, e.lanes});
        return Binding::single(dest);
    }

    Lowered<Binding> lower(const ReduceFirst& e) { return reduce<mir::ReduceFirst>(e.source, e.fallback); }
    Lowered<Binding> lower(const ReduceLast& e) { return reduce<mir::ReduceLast>(e.source, e.fallback); }

    // Only the source is a stream; the index and the fallback are single uniform operands. They
    // are lowered in the order source, index, fallback, which is also the order of any
    // instructions they need.
    Lowered<Binding> lower(const ReduceAt& e)
    {
        Operand source = lower_operand(context_, e.source, Timing::stream);
        Operand index = lower_operand(context_, e.index, Timing::uniform);
        Operand fallback = lower_operand(context_, e.fallback, Timing::uniform);
        const ValueId dest = new_dest();
        context_.emit(mir::ReduceAt{std::move(source), std::move(index), std::move(fallback), dest});
        return Binding::single(dest);
    }

    Lowered<Binding> lower(const FindFirst& e)
    {
        Operand source = lower_operand(context_, e.source, Timing::stream);
        Operand comparand = lower_operand(context_, e.comparand, Timing::uniform);
        const ValueId dest = new_dest();
        context_.emit(mir::FindFirst{std::move(source), std::move(comparand), dest});
        return Binding::single(dest);
    }

    // A cast leaves timing alone, so the source is lowered with the result's timing.
    Lowered<Binding> lower(const Cast& e)
    {
        Operand src = lower_operand(context_, e.value, expected_timing());
        const ValueId dest = new_dest();
        context_.emit(mir::Cast{std::move(src), e.target, dest});
        return Binding::single(dest);
    }

    // A HIR memory may stand for several MIR memories, as lower_memories creates one per initial
    // element. Each gets its own Load, in that same order, and the values are regrouped by the
    // memory's declared type: three memories give three loads and one binding over three values.
    Lowered<Binding> lower(const Load& e)
    {
        const std::vector<MirMemoryId>& memories = context_.memory_ids(e.memory);
        std::vector<ValueId> values;
        values.reserve(memories.size());
        for (MirMemoryId memory : memories)
        {
            const ValueId value = context_.new_value(context_.function.memory_value_type(memory));
            context_.emit(mir::Load{memory, value});
            values.push_back(value);
        }
        return wires_from_flat(value_shape(context_.hir.memories[e.memory.index()].ty), values);
    }

    Lowered<Binding> lower(const If& e) { return lower_if(context_, e, expected_); }
    Lowered<Binding> lower(const Switch& e) { return lower_switch(context_, e, expected_); }

private:
    // Tests for an empty list before reading its front, so new_dest and value_timing rely on it to
    // run first.
    Timing expected_timing() const
    {
        base::check(!expected_.empty(), hir::messages::not_an_atom);
        return expected_.front().timing;
    }

    // The timing of a literal or sample rate, which never fills an event slot.
    Timing value_timing() const
    {
        const Timing timing = expected_timing();
        base::check(timing != Timing::event, messages::literal_in_event_slot);
        return timing;
    }

    // A new value typed by the first expected type, which must be an atom.
    ValueId new_dest()
    {
        const Timing timing = expected_timing();
        const Atom& atom = expected_.front().expect_atom();
        return context_.new_value(ops::AtomType{atom.element, atom.width, timing});
    }

    // Gives an operand such as a constant a value of its own, because a binding refers to values
    // and cannot hold a bare constant.
    Lowered<Binding> copy(Operand src)
    {
        const ValueId dest = new_dest();
        context_.emit(mir::Copy{std::move(src), dest});
        return Binding::single(dest);
    }

    // One new value per slot of the expected types' shape, in slot order.
    std::vector<ValueId> new_results(const ValueShape& shape)
    {
        std::vector<ValueId> results;
        results.reserve(shape.layout.size());
        for (const WireSlot& slot : shape.layout)
            results.push_back(context_.new_value(slot_port_type(slot)));
        return results;
    }

    // Shared by the two reductions that differ only in the instruction: Reduce must be
    // constructible from source, fallback and destination, in that order.
    template <class Reduce> Lowered<Binding> reduce(ExprId source_id, ExprId fallback_id)
    {
        Operand source = lower_operand(context_, source_id, Timing::stream);
        Operand fallback = lower_operand(context_, fallback_id, Timing::uniform);
        const ValueId dest = new_dest();
        context_.emit(Reduce{std::move(source), std::move(fallback), dest});
        return Binding::single(dest);
    }

    LoweringContext& context_;
    // A view, not a copy: the types must outlive the lowerer. The single-type overload of
    // lower_expr points it at the caller's own Ty.
    Types expected_;
};

} // namespace

Lowered<Binding> lower_expr(LoweringContext& context, ExprId id, std::span<const Ty> expected)
{
    // One lowerer serves one expression; nested expressions come back through lower_expr and get
    // their own.
    ExprLowerer lowerer(context, expected);
    return std::visit([&](const auto& kind) { return lowerer.lower(kind); }, context.expr(id).kind);
}

} // namespace tarnel::hir::lower
