// The Operator's constructors, copies and comparison, compiled here once rather than in every file that
// copies an operator. Compiling thread.

#include "tarnel/src/ops/operator.h"

#include "base/src/rebuild_assign.h"

namespace tarnel::ops
{

// The check runs inside the member initialiser, so an event-timed Latch stops the program before
// payload_ exists. The payload is taken by value and moved through checked(), so an argument
// passed as a temporary has its lists moved, not copied.
template <OperatorPayloadType P> Operator::Operator(P payload) : payload_(checked(std::move(payload))) {}

// The copy has vectors of its own, while the note list and the timeline data gain one more
// reference.
Operator::Operator(const Operator&) = default;
Operator::Operator(Operator&&) noexcept = default;
// Assignment is handed to rebuild_assign instead of being defaulted, because the defaulted form
// would assign payload_ and so need the variant's code for a held and an incoming alternative that
// differ.
Operator& Operator::operator=(const Operator& other)
{
    return base::rebuild_assign(*this, other);
}
// `other` is an lvalue inside the body, so std::move is needed to pass it on as a source to move
// from.
Operator& Operator::operator=(Operator&& other) noexcept
{
    return base::rebuild_assign(*this, std::move(other));
}
Operator::~Operator() = default;

// Operators of different kinds are unequal; within a kind the payload fields decide.
// Floating-point fields compare by value, so an ActivityDetector whose threshold is NaN is not
// equal even to itself.
bool operator==(const Operator&, const Operator&) = default;

// One per payload, in kind order; a payload missing here fails to link where it is used.
template Operator::Operator(Constant);
template Operator::Operator(Merge);
template Operator::Operator(Split);
template Operator::Operator(Channel);
template Operator::Operator(SpliceAt);
template Operator::Operator(EventMerge);
template Operator::Operator(All);
template Operator::Operator(None);
template Operator::Operator(Any);
template Operator::Operator(Not);
template Operator::Operator(Abs);
template Operator::Operator(Add);
template Operator::Operator(Atan2);
template Operator::Operator(Ceil);
template Operator::Operator(Clamp);
template Operator::Operator(Cos);
template Operator::Operator(Div);
template Operator::Operator(Exp);
template Operator::Operator(Floor);
template Operator::Operator(Fract);
template Operator::Operator(Log);
template Operator::Operator(Modulo);
template Operator::Operator(Mul);
template Operator::Operator(Negate);
template Operator::Operator(Pow);
template Operator::Operator(Remainder);
template Operator::Operator(Round);
template Operator::Operator(Sqrt);
template Operator::Operator(Sub);
template Operator::Operator(Tan);
template Operator::Operator(Trunc);
template Operator::Operator(Equal);
template Operator::Operator(NotEqual);
template Operator::Operator(LessThan);
template Operator::Operator(LessOrEqual);
template Operator::Operator(GreaterThan);
template Operator::Operator(GreaterOrEqual);
template Operator::Operator(Min);
template Operator::Operator(Max);
template Operator::Operator(RandomBool);
template Operator::Operator(HashFloatUniform);
// The one instantiation in which checked() tests anything; for the other payloads `if constexpr`
// drops the test.
template Operator::Operator(Latch);
template Operator::Operator(Sin);
template Operator::Operator(Rms);
template Operator::Operator(Peak);
// The device effects are aliases of DeviceEffect with different kinds, so each is a type of its
// own and needs its own line.
template Operator::Operator(Filter);
template Operator::Operator(Compressor);
template Operator::Operator(Chorus);
template Operator::Operator(Flanger);
template Operator::Operator(Delay);
template Operator::Operator(DbToAmp);
template Operator::Operator(Position);
template Operator::Operator(Pan);
template Operator::Operator(ActivityDetector);
template Operator::Operator(NoteActivityMeter);
template Operator::Operator(Tremolo);
template Operator::Operator(Distortion);
template Operator::Operator(Bitcrusher);
template Operator::Operator(NotesOperator);
template Operator::Operator(TimelineClock);
template Operator::Operator(SubtractiveOperator);
template Operator::Operator(AudioOperator);

} // namespace tarnel::ops
