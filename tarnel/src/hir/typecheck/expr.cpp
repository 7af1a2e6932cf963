// Checking of expressions against their expected result types. Build thread only.

#include "tarnel/src/hir/typecheck/rules.h"

#include "base/src/overloaded.h"
#include "base/src/stop.h"

namespace tarnel::hir::typecheck
{
namespace
{

using Types = std::span<const Ty>;
using Role = OperandRole::Kind;

using base::Overloaded;

// Kinds whose result is an atom type. check_expr refuses a tuple type for them before their check
// runs, so those checks may dereference x().atom() without a null test. A kind that also accepts
// tuples, such as Load or EmptyEvent, must stay off this list.
template <class K>
constexpr bool yields_atom_v =
    std::is_same_v<K, Literal> || std::is_same_v<K, SegmentLength> || std::is_same_v<K, SampleRate> ||
    std::is_same_v<K, Param> || std::is_same_v<K, ToStream> || std::is_same_v<K, Splat> ||
    std::is_same_v<K, ReduceFirst> || std::is_same_v<K, ReduceLast> || std::is_same_v<K, ReduceAt> ||
    std::is_same_v<K, FindFirst> || std::is_same_v<K, Cast>;

// Kinds that may yield any number of values. check_expr skips the single-value count for them, so
// each of their checks must compare expected_.size() with its own count and must not call x()
// before that.
template <class K>
constexpr bool yields_many_v =
    std::is_same_v<K, Apply> || std::is_same_v<K, Call> || std::is_same_v<K, If> || std::is_same_v<K, Switch>;

// Whether a leaf expression was already checked against this one type: its check reads nothing but the
// expression, the type and what the module declares, and every check that records a type for it implies that
// this check passes, so checking it again would pass and record the same type. Shared literals (the same
// default value in every branch of a large function) are met many times.
bool rechecks_leaf(const CheckContext& context, ExprId id, const Expr& expr, std::span<const Ty> expected)
{
    // The leaf kinds below yield one value, so any other count goes to the full check, which
    // reports the mismatch.
    if (expected.size() != 1)
        return false;
    // Kinds with operands are left out: their result depends on other expressions, which the type
    // recorded under this id says nothing about.
    if (!(expr.as<Literal>() || expr.as<Var>() || expr.as<Param>() || expr.as<SegmentLength>() ||
          expr.as<SampleRate>() || expr.as<EmptyEvent>()))
        return false;
    // The recorded type must match exactly, timing and width included. A literal recorded as
    // uniform f32 and now expected as stream f32 is checked again.
    const std::optional<std::span<const Ty>> recorded = context.types.find(id);
    return recorded && recorded->size() == 1 && recorded->front() == expected[0];
}

// An atom with a width for `channels` channels: absent for one.
Atom with_channels(PrimitiveType element, std::uint32_t channels)
{
    // The width of a one-channel atom stays absent because Atom equality tells f32 from f32<1>.
    // For i32, 4 channels give i32<4> and 1 channel gives plain i32.
    Atom atom{element, std::nullopt};
    // The callers pass a channel_count(), which is either a 16-bit width or 1, so the narrowing
    // cast loses nothing.
    if (channels != 1)
        atom.width = static_cast<std::uint16_t>(channels);
    return atom;
}

// Runs check_operand and drops the type it returns, keeping only success or the error. Used where
// the wanted type is an atom; tuple-shaped values go through place().
Checked<void> operand(CheckContext& context, ExprId id, Atom atom, Timing timing, OperandRole role)
{
    Checked<Ty> checked = check_operand(context, id, atom, timing, role);
    return checked ? ok() : pass_on(std::move(checked));
}

// The counterpart of operand() for values of tuple shape: structured-event inputs, tuple arguments
// and structured-event initial values.
Checked<void> place(CheckContext& context, ExprId id, const Ty& ty)
{
    return check_place(context, id, ty);
}

// Turns an operator port's field list into the event type that expressions carry, keeping field
// order and widths, so that it can be compared with a Ty by plain equality. The list must not be
// empty, since Ty::structured_event stops on that.
Ty structured_event_type(const std::vector<ops::FieldType>& fields)
{
    std::vector<Atom> atoms;
    atoms.reserve(fields.size());
    for (const ops::FieldType& field : fields)
        atoms.push_back(Atom{field.element, field.width});
    return Ty::structured_event(atoms);
}

// Checks one kind of expression; x() is the single expected type of the single-value kinds.
class ExprChecker
{
public:
    // Keeps a reference and a span, not copies, so the context and the expected types must outlive
    // the checker. check_expr builds one for each expression it checks in full.
    ExprChecker(CheckContext& context, Types expected) : context_(context), expected_(expected) {}

    // A variable is used at its declared type with no conversion: one declared f32 does not pass
    // where f32<1> or a stream f32 is expected.
    Checked<void> check(const Var& e)
    {
        const Variable* variable = find_variable(context_, e.var);
        if (variable == nullptr)
            return base::fail(UnknownVariable{e.var});
        // check_expr leaves the count to this method so that an unknown variable is reported
        // first. It must come before the first use of x().
        if (Checked<void> count = single(); !count)
            return pass_on(std::move(count));
        if (variable->ty != x())
            return base::fail(VariableMismatch{e.var, x(), variable->ty});
        return ok();
    }

    // A literal takes its type from where it stands: both uniform and stream are accepted, an
    // event is not.
    Checked<void> check(const Literal& e)
    {
        if (x().timing == Timing::event)
            return base::fail(NotInEventSlot{"A literal", x()});
        const Atom& atom = *x().atom();
        if (e.value.element_type() != atom.element)
            return base::fail(LiteralElementMismatch{atom, e.value.element_type()});
        // Compares channel counts, not widths, so a one-element literal fits both f32 and f32<1>,
        // while f32<4> needs four elements.
        if (e.value.size() != atom.channel_count())
            return base::fail(LiteralWidthMismatch{atom.width, e.value.size()});
        return ok();
    }

    // The segment length is a uniform i32 only. The two timing tests come first so that a wrong
    // timing gets its own error instead of a type mismatch.
    Checked<void> check(const SegmentLength&)
    {
        if (x().timing == Timing::stream)
            return base::fail(UniformOnlyInStream{"SegmentLength", x()});
        if (x().timing == Timing::event)
            return base::fail(UniformOnlyInEvent{"SegmentLength", x()});
        if (*x().atom() != i32_atom())
            return base::fail(SegmentLengthMismatch{x(), "SegmentLength"});
        return ok();
    }

    // Unlike the segment length, the sample rate may stand directly in a stream slot; only events
    // are refused. The atom must be f32 with no width, so f32<1> fails.
    Checked<void> check(const SampleRate&)
    {
        if (x().timing == Timing::event)
            return base::fail(NotInEventSlot{"SampleRate", x()});
        if (*x().atom() != Atom{PrimitiveType::f32, std::nullopt})
            return base::fail(SampleRateMismatch{x(), "SampleRate"});
        return ok();
    }

    // The expression names its own event type. That type is checked first, so a malformed one is
    // reported as such and not as a mismatch with the expected type.
    Checked<void> check(const EmptyEvent& e)
    {
        if (Checked<void> event = check_event_type(e.ty); !event)
            return pass_on(std::move(event));
        if (e.ty != x())
            return base::fail(EmptyEventMismatch{x(), e.ty});
        return ok();
    }

    // The element type comes from the parameter's value in the module. Parameters are uniform, so
    // a stream use is refused here and has to be wrapped in ToStream.
    Checked<void> check(const Param& e)
    {
        auto found = context_.module.params->find(e.param);
        if (found == context_.module.params->end())
            return base::fail(UndeclaredParameter{e.param});
        if (x().timing == Timing::stream)
            return base::fail(UniformOnlyInStream{"A parameter", x()});
        if (x().timing == Timing::event)
            return base::fail(UniformOnlyInEvent{"A parameter", x()});
        const Atom& atom = *x().atom();
        const PrimitiveType element = found->second.element_type();
        // Parameters have one channel. Testing the channel count lets the same parameter fit f32
        // and f32<1>, but not f32<2>.
        if (atom.element != element || atom.channel_count() != 1)
            return base::fail(ParameterMismatch{element, x()});
        return ok();
    }

    // Checks the argument and output counts first, then the inputs in port order, then the
    // outputs. The counts guard the indexing of e.args and expected_ in the loops below.
    Checked<void> check(const Apply& e)
    {
        const std::uint64_t inputs = e.op.input_count();
        if (e.args.size() != inputs)
            return base::fail(ApplyArgumentCountMismatch{inputs, e.args.size()});
        const std::uint64_t outputs = e.op.output_count();
        if (expected_.size() != outputs)
            return base::fail(ApplyOutputCountMismatch{outputs, expected_.size()});
        for (std::uint64_t i = 0; i < inputs; ++i)
        {
            // A structured port needs a value of exactly that event type. An atom port passes its
            // element, width and timing to the operand check, with the input index kept for the
            // error.
            const ops::PortType port = e.op.input_port(i).port;
            Checked<void> input =
                port.as_structured()
                    ? place(context_, e.args[i], structured_event_type(*port.as_structured()))
                    : operand(context_, e.args[i], Atom{port.as_atom()->element, port.as_atom()->width},
                              port.as_atom()->timing, OperandRole{Role::apply_input, i});
            if (!input)
                return pass_on(std::move(input));
        }
        for (std::uint64_t j = 0; j < outputs; ++j)
        {
            const ops::PortType port = e.op.output_port(j);
            const Ty& expected = expected_[j];
            if (const std::vector<ops::FieldType>* fields = port.as_structured())
            {
                // Ty equality covers the order, element and width of the fields as well as the
                // event timing.
                if (structured_event_type(*fields) != expected)
                    return base::fail(ApplyOutputMismatch{j, expected, port});
                continue;
            }
            const Atom* atom = expected.atom();
            if (atom == nullptr)
                return base::fail(AtomWhereTupleExpected{expected});
            const ops::AtomType& out = *port.as_atom();
            // Widths are compared as optionals, so an output port of f32 does not satisfy an
            // expected f32<1>, although both have one channel.
            if (expected.timing != out.timing || atom->element != out.element || atom->width != out.width)
                return base::fail(ApplyOutputMismatch{j, expected, port});
        }
        return ok();
    }

    // Looks the callee up in the module context, whose signatures were collected beforehand, so
    // the callee's body is not needed here. Arguments are checked before outputs, and the segment
    // last.
    Checked<void> check(const Call& e)
    {
        auto found = context_.module.functions.find(e.callee);
        if (found == context_.module.functions.end())
            return base::fail(UnknownFunction{e.callee});
        const FunctionSignature& callee = found->second;
        if (e.args.size() != callee.params.size())
            return base::fail(CallArgumentCountMismatch{callee.params.size(), e.args.size()});
        if (expected_.size() != callee.outputs.size())
            return base::fail(CallOutputCountMismatch{callee.outputs.size(), expected_.size()});
        for (std::size_t i = 0; i < e.args.size(); ++i)
        {
            const Ty& param = callee.params[i];
            // Atom parameters take an operand. Any other parameter is a tuple and needs a place of
            // exactly that type, after a check that the type has no nested field.
            if (const Atom* atom = param.atom())
            {
                if (Checked<void> arg = operand(context_, e.args[i], *atom, param.timing,
                                                OperandRole{Role::call_argument, i});
                    !arg)
                    return pass_on(std::move(arg));
                continue;
            }
            if (Checked<void> nested = check_no_nested_field(param); !nested)
                return pass_on(std::move(nested));
            if (Checked<void> arg = place(context_, e.args[i], param); !arg)
                return pass_on(std::move(arg));
        }
        // The result types are fixed by the callee's signature and must equal the expected ones in
        // order; nothing is converted.
        for (std::size_t j = 0; j < expected_.size(); ++j)
            if (callee.outputs[j] != expected_[j])
                return base::fail(CallOutputMismatch{j, expected_[j], callee.outputs[j]});
        // Runs after the outputs have matched, so check_segment can use expected_ as the callee's
        // output types.
        if (e.segment)
            if (Checked<void> segment = check_segment(*e.segment); !segment)
                return pass_on(std::move(segment));
        return ok();
    }

    // Passes the expected type down to the elements. For (f32, (i32, bool)) Stream, element 0 is
    // checked as a stream f32 and element 1 as a stream (i32, bool), which may be a Tuple in turn.
    Checked<void> check(const Tuple& e)
    {
        // An event has tuple shape too, so it must be refused before the members are read, or its
        // fields would be checked as separate event-timed values.
        if (x().timing == Timing::event)
            return base::fail(TupleWhereEventExpected{x()});
        const std::vector<TyShape>* members = x().shape.members();
        if (members == nullptr)
            return base::fail(TupleWhereAtomExpected{x()});
        if (members->size() != e.elements.size())
            return base::fail(TupleArityMismatch{members->size(), e.elements.size()});
        for (std::size_t i = 0; i < e.elements.size(); ++i)
        {
            base::check(i < members->size(), "index < arity");
            // A type has one timing for the whole value, so each member inherits the tuple's.
            const Ty member{(*members)[i], x().timing};
            if (Checked<void> element = check_expr(context_, e.elements[i], member); !element)
                return element;
        }
        return ok();
    }

    // Passes the whole expected list, because the projection rule does the counting itself.
    Checked<void> check(const Project& e) { return check_projection(context_, e.base, e.index, expected_); }

    // The only change is in timing: the value must be a uniform operand of the same atom as the
    // stream result.
    Checked<void> check(const ToStream& e)
    {
        if (x().timing != Timing::stream)
            return base::fail(ToStreamNotStream{x()});
        if (Checked<void> value =
                operand(context_, e.value, *x().atom(), Timing::uniform, OperandRole{Role::to_stream_value});
            !value)
            return pass_on(std::move(value));
        return ok();
    }

    // Copies one channel into several lanes. For a result of f32<4>, lanes must be 4 and the value
    // a uniform f32 with no width.
    Checked<void> check(const Splat& e)
    {
        if (x().timing != Timing::uniform)
            return base::fail(SplatNotUniform{x()});
        // Tested before the width so that 0 or 1 lanes get their own error. A one-lane result
        // would otherwise match f32<1>.
        if (e.lanes < 2)
            return base::fail(SplatTooFewLanes{e.lanes});
        // An absent width differs from every lane count, so a plain f32 result is refused here as
        // well.
        if (x().atom()->width != e.lanes)
            return base::fail(SplatWidthMismatch{e.lanes, x()});
        if (Checked<void> value = operand(context_, e.value, Atom{x().atom()->element, std::nullopt},
                                          Timing::uniform, OperandRole{Role::splat_value});
            !value)
            return pass_on(std::move(value));
        return ok();
    }

    Checked<void> check(const ReduceFirst& e) { return check_reduce(e.source, e.fallback); }
    Checked<void> check(const ReduceLast& e) { return check_reduce(e.source, e.fallback); }

    // Reads a stream at a given index, with a uniform result. The source and fallback share the
    // result's atom; the three operands are checked in turn, and the first failure is the one
    // reported.
    Checked<void> check(const ReduceAt& e)
    {
        if (x().timing != Timing::uniform)
            return base::fail(ReduceAtNotUniform{x()});
        const Atom& atom = *x().atom();
        Checked<void> checked =
            operand(context_, e.source, atom, Timing::stream, OperandRole{Role::reduce_at_source});
        // There is one index per channel: a result of f32<4> needs an i32<4> index, and a result
        // of f32 or f32<1> needs a plain i32.
        if (checked)
            checked = operand(context_, e.index, with_channels(PrimitiveType::i32, atom.channel_count()),
                              Timing::uniform, OperandRole{Role::reduce_at_index});
        if (checked)
            checked =
                operand(context_, e.fallback, atom, Timing::uniform, OperandRole{Role::reduce_at_fallback});
        if (!checked)
            return pass_on(std::move(checked));
        return ok();
    }

    // The result holds one i32 index per channel, so it reveals the channel count but not the
    // element being searched for. The element has to be inferred from the source.
    Checked<void> check(const FindFirst& e)
    {
        if (x().timing != Timing::uniform)
            return base::fail(FindFirstNotUniform{x()});
        if (x().atom()->element != PrimitiveType::i32)
            return base::fail(FindFirstNotI32{x()});
        Checked<OperandType> source = infer_operand_atom(context_, e.source);
        if (!source)
            return pass_on(std::move(source));
        // Joins the source's element with the result's channel count. For an i32<4> result over an
        // f32 source type, both source and comparand are then required as f32<4>, so a source of
        // another width is judged against that.
        const Atom searched = with_channels(source->atom.element, x().atom()->channel_count());
        Checked<void> checked =
            operand(context_, e.source, searched, Timing::stream, OperandRole{Role::find_first_source});
        if (checked)
            checked = operand(context_, e.comparand, searched, Timing::uniform,
                              OperandRole{Role::find_first_comparand});
        if (!checked)
            return pass_on(std::move(checked));
        return ok();
    }

    // The source type is inferred, since the expected type only describes the target. The cast
    // itself is judged before the result and the operand, so an impossible cast is the first error
    // seen.
    Checked<void> check(const Cast& e)
    {
        Checked<OperandType> source = infer_operand_atom(context_, e.value);
        if (!source)
            return pass_on(std::move(source));
        const Atom& from = source->atom;
        const Atom& to = e.target;
        // Only identical atoms are refused. Casting f32 to f32<1> goes through, because the types
        // differ while element and channel count agree.
        if (from == to)
            return base::fail(CastToSameType{to});
        if (from.channel_count() != to.channel_count())
            return base::fail(CastWidthMismatch{from, to});
        const bool numeric_target = to.element == PrimitiveType::i32 || to.element == PrimitiveType::i64 ||
                                    to.element == PrimitiveType::f32 || to.element == PrimitiveType::f64;
        // Either the element stays the same and just the width form changes, or a non-unit element
        // becomes a numeric one. So bool to i32 passes, while i32 to bool and unit to f32 do not.
        const bool allowed =
            from.element == to.element || (from.element != PrimitiveType::unit && numeric_target);
        if (!allowed)
        {
            if (from.element != PrimitiveType::unit && to.element == PrimitiveType::bool_)
                return base::fail(CastToBool{from, to});
            if (from.element == PrimitiveType::unit || to.element == PrimitiveType::unit)
                return base::fail(CastNotAllowed{from, to});
            // Reached only by a target element that is neither numeric, bool nor unit. A new
            // PrimitiveType needs a decision in the rules above before it can be a cast target.
            base::fatal_stopf("no error for a rejected cast %s %s",
                              data_type::debug_text(from.element).data(),
                              data_type::debug_text(to.element).data());
        }
        if (*x().atom() != to)
            return base::fail(CastResultMismatch{to, x()});
        // A cast keeps timing, so the operand is asked for with the timing of the result.
        if (Checked<void> value = operand(context_, e.value, from, x().timing, OperandRole{Role::cast_value});
            !value)
            return pass_on(std::move(value));
        return ok();
    }

    // A load yields the whole memory at its declared shape, tuple or atom, and only as a uniform
    // value. Shapes are compared exactly, so a memory of f32<1> does not load as f32.
    Checked<void> check(const Load& e)
    {
        if (e.memory.index() >= context_.function.memories.size())
            return base::fail(UnknownMemory{e.memory});
        const Ty& memory = context_.function.memories[e.memory.index()].ty;
        if (memory.timing != Timing::uniform)
            return base::fail(MemoryNotUniform{memory.timing});
        if (x().timing != Timing::uniform || x().shape != memory.shape)
            return base::fail(LoadMismatch{memory, x()});
        return ok();
    }

    // Both branches are checked against the same expected types, so they agree with each other
    // without a direct comparison of their types.
    Checked<void> check(const If& e)
    {
        if (Checked<void> condition = operand(context_, e.condition, Atom{PrimitiveType::bool_, std::nullopt},
                                              Timing::uniform, OperandRole{Role::if_condition});
            !condition)
            return pass_on(std::move(condition));
        const std::size_t then_count = block_count(e.then_block);
        const std::size_t else_count = block_count(e.else_block);
        // The branches are compared with each other first. With 1 and 2 values the error names
        // both counts, even when one of them is the expected count.
        if (then_count != else_count)
            return base::fail(IfBranchCountMismatch{then_count, else_count});
        if (then_count != expected_.size())
            return base::fail(IfCountMismatch{then_count, expected_.size()});
        Checked<void> checked = check_multi_value_types(expected_, "if/else");
        if (checked)
            checked = typecheck_block(context_, e.then_block, expected_);
        if (checked)
            checked = typecheck_block(context_, e.else_block, expected_);
        if (!checked)
            return pass_on(std::move(checked));
        return ok();
    }

    // Checks the scrutinee, then all patterns, then the arm bodies, and the default last. A bad
    // pattern in a late arm is therefore reported before an error in an earlier body.
    Checked<void> check(const Switch& e)
    {
        Checked<OperandType> scrutinee = infer_operand_atom(context_, e.scrutinee);
        if (!scrutinee)
            return pass_on(std::move(scrutinee));
        if (scrutinee->atom != i32_atom() || scrutinee->timing != Timing::uniform)
            return base::fail(ScrutineeMismatch{OperandFound{scrutinee->atom, scrutinee->timing}});
        Checked<void> checked =
            operand(context_, e.scrutinee, i32_atom(), Timing::uniform, OperandRole{Role::switch_scrutinee});
        if (checked)
            checked = check_multi_value_types(expected_, "switch");
        if (!checked)
            return pass_on(std::move(checked));
        for (std::size_t arm = 0; arm < e.arms.size(); ++arm)
        {
            const Scalar& pattern = e.arms[arm].pattern;
            if (pattern.element_type() != PrimitiveType::i32)
                return base::fail(PatternNotI32{arm, pattern.element_type()});
            // Compares each pattern with those before it. For patterns 1, 2, 1 the error names arm
            // 2, the later of the equal pair. The cost grows with the square of the number of
            // arms.
            for (std::size_t earlier = 0; earlier < arm; ++earlier)
                if (e.arms[earlier].pattern == pattern)
                    return base::fail(DuplicatePattern{arm, pattern});
        }
        for (std::size_t arm = 0; arm < e.arms.size(); ++arm)
        {
            const std::size_t count = block_count(e.arms[arm].body);
            if (count != expected_.size())
                return base::fail(SwitchArmCountMismatch{arm, count, expected_.size()});
            if (Checked<void> body = typecheck_block(context_, e.arms[arm].body, expected_); !body)
                return pass_on(std::move(body));
        }
        const std::size_t count = block_count(e.default_block);
        if (count != expected_.size())
            return base::fail(SwitchDefaultCountMismatch{count, expected_.size()});
        if (Checked<void> body = typecheck_block(context_, e.default_block, expected_); !body)
            return pass_on(std::move(body));
        return ok();
    }

    // The count rule of single-value kinds.
    Checked<void> single() const
    {
        if (expected_.size() != 1)
            return base::fail(ValueCountMismatch{1, expected_.size()});
        return ok();
    }

private:
    // Valid only when expected_ holds exactly one type. check_expr ensures this before most
    // single-value checks; Var calls single() itself.
    const Ty& x() const { return expected_[0]; }

    // The shared rule of ReduceFirst and ReduceLast: a stream source and a uniform fallback, both
    // of the result's atom, give a uniform result.
    Checked<void> check_reduce(ExprId source, ExprId fallback)
    {
        if (x().timing != Timing::uniform)
            return base::fail(ReduceNotUniform{x()});
        Checked<void> checked =
            operand(context_, source, *x().atom(), Timing::stream, OperandRole{Role::reduce_source});
        if (checked)
            checked =
                operand(context_, fallback, *x().atom(), Timing::uniform, OperandRole{Role::reduce_fallback});
        if (!checked)
            return pass_on(std::move(checked));
        return ok();
    }

    // Checks the bounds of a call that runs on a segment, then an optional initial value for each
    // output. Offset and length are uniform i32 operands that differ only in the name given to the
    // error.
    Checked<void> check_segment(const CallSegment& segment)
    {
        Checked<void> checked = operand(context_, segment.offset, i32_atom(), Timing::uniform,
                                        OperandRole{Role::segment_bound, 0, "offset"});
        if (checked)
            checked = operand(context_, segment.length, i32_atom(), Timing::uniform,
                              OperandRole{Role::segment_bound, 0, "length"});
        if (!checked)
            return checked;
        // The list has one slot per output even where no value is given, which keeps the index j
        // below valid for both lists.
        if (segment.output_inits.size() != expected_.size())
            return base::fail(OutputInitCountMismatch{segment.output_inits.size(), expected_.size()});
        for (std::size_t j = 0; j < expected_.size(); ++j)
        {
            const Ty& output = expected_[j];
            // Among tuple outputs only structured events are accepted in a segment call. This
            // holds even when the output has no initial value, so it is tested before the slot is
            // read.
            if (output.shape.is_tuple())
            {
                if (!output.is_structured_event())
                    return base::fail(SegmentTupleOutput{output});
                if (Checked<void> nested = check_no_nested_field(output); !nested)
                    return nested;
            }
            const std::optional<ExprId>& init = segment.output_inits[j];
            if (!init)
                continue;
            // The initial value must have the output's own type and timing: a place for a
            // structured event, an operand for an atom.
            Checked<void> init_checked = output.shape.is_tuple()
                                             ? place(context_, *init, output)
                                             : operand(context_, *init, *output.atom(), output.timing,
                                                       OperandRole{Role::output_init, j});
            if (!init_checked)
                return init_checked;
        }
        return ok();
    }

    CheckContext& context_;
    Types expected_;
};

} // namespace

// The entry point for every expression, which also recurses through tuple elements and, by way of
// typecheck_block, through branch bodies. The order matters: the count guards expected[0], the
// atom test guards the dereferences in the checks, and the type is recorded only after all of them
// pass.
Checked<void> check_expr(CheckContext& context, ExprId id, Types expected)
{
    const Expr* expr = find_expr(context, id);
    if (expr == nullptr)
        return base::fail(UnknownExpr{id});
    if (rechecks_leaf(context, id, *expr, expected))
        return ok();
    ExprChecker checker(context, expected);
    Checked<void> checked = std::visit(
        [&](const auto& kind) -> Checked<void>
        {
            using K = std::decay_t<decltype(kind)>;
            // Var checks its variable before the count, Project counts inside the projection rule.
            if constexpr (!yields_many_v<K> && !std::is_same_v<K, Var> && !std::is_same_v<K, Project>)
                if (Checked<void> count = checker.single(); !count)
                    return count;
            if constexpr (yields_atom_v<K>)
                if (expected[0].atom() == nullptr)
                    return base::fail(AtomWhereTupleExpected{expected[0]});
            return checker.check(kind);
        },
        expr->kind);
    if (!checked)
        return checked;
    // Every kind that checks yields exactly the expected types, so those are what the table records.
    // Only event types can be invalid: the others skip the call.
    for (const Ty& ty : expected)
        if (ty.timing == Timing::event)
            if (Checked<void> valid = check_valid_type(ty); !valid)
                return valid;
    context.types.record(id, expected);
    return ok();
}

// For callers that want the types back. A successful check means the expression yields exactly the
// expected types, so a copy of them is the answer.
Checked<std::vector<Ty>> typecheck_expr(CheckContext& context, ExprId id, Types expected)
{
    if (Checked<void> checked = check_expr(context, id, expected); !checked)
        return pass_on(std::move(checked));
    return std::vector<Ty>(expected.begin(), expected.end());
}

} // namespace tarnel::hir::typecheck
