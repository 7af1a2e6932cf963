/*
 * Defines the type checker's errors as a variant of small structs, each with a static name and a
 * fields() tuple. Checks build one of them and return it through base::fail; operand checks with a
 * role go through role_mismatch, which turns an OperandRole and the types involved into the
 * fitting variant. Printing and equality work from fields() alone, so the order of its members is
 * the order of the debug text. A new error needs its struct and an entry in TypeErrorVariant. Text
 * members are views and do not own their characters.
 */
#pragma once
// The type checker's failure: one TypeError variant per broken rule, with the operand role that mismatch
// variants carry. Plain values made on the build's thread; their debug form is their only text.

#include "tarnel/src/data_type/scalar.h"
#include "tarnel/src/hir/id.h"
#include "tarnel/src/hir/ty.h"
#include "tarnel/src/ops/port_type.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>
#include <tuple>
#include <variant>

namespace tarnel::hir::typecheck
{

// Where a checked operand stands. `index` is the input, argument or output index of the indexed roles;
// `bound` is "offset" or "length" for a segment bound.
struct OperandRole
{
    // role_mismatch has one case for each of these. A kind added here without a case there would
    // end in its fatal stop.
    enum class Kind : std::uint8_t
    {
        apply_input,
        call_argument,
        segment_bound,
        output_init,
        to_stream_value,
        splat_value,
        reduce_source,
        reduce_fallback,
        reduce_at_source,
        reduce_at_index,
        reduce_at_fallback,
        find_first_source,
        find_first_comparand,
        cast_value,
        if_condition,
        switch_scrutinee,
        store_value,
        emit_offset,
    };

    // Not explicit, so a bare Kind can be passed where a role is expected; index is then 0 and
    // bound empty.
    constexpr OperandRole(Kind role_kind, std::uint64_t role_index = 0,
                          std::string_view role_bound = {}) noexcept
        : kind(role_kind), index(role_index), bound(role_bound)
    {
    }

    Kind kind;
    // Read by role_mismatch for apply_input, call_argument and output_init; the other kinds drop
    // it.
    std::uint64_t index;
    // Read for segment_bound only. SegmentBoundMismatch keeps the same view, so the text must
    // outlive the error as well as the role.
    std::string_view bound;
};

// What a mismatch of a role with a free expected slot carries.
struct OperandMismatch
{
    // Expected and found have the same types here, and the record is filled by position, so a
    // swapped pair would compile and read the wrong way round.
    Atom expected_atom;
    Timing expected_timing;
    Atom found_atom;
    Timing found_timing;

    // Returns references into this object, so the tuple must not be kept longer than the record
    // itself.
    auto fields() const { return std::tie(expected_atom, expected_timing, found_atom, found_timing); }
};

// What a mismatch of a role with a fixed expected slot carries.
struct OperandFound
{
    // The expected half is left out because the role alone already tells it.
    Atom found_atom;
    Timing found_timing;

    auto fields() const { return std::tie(found_atom, found_timing); }
};

// Each variant names itself and lists its data through fields(), which equality and printing use.

struct UnknownVariable
{
    // Static, so it takes no space in the error, can be read from the type alone and plays no part
    // in equality.
    static constexpr std::string_view name = "UnknownVariable";
    // The id as it was given, whose index lies at or past the end of the function's variables.
    VarId var;
    auto fields() const { return std::tie(var); }
};
struct UnknownMemory
{
    static constexpr std::string_view name = "UnknownMemory";
    MemoryId memory;
    auto fields() const { return std::tie(memory); }
};
struct UnknownFunction
{
    static constexpr std::string_view name = "UnknownFunction";
    FunctionId function;
    auto fields() const { return std::tie(function); }
};
// Raised when the id's index is at or past the end of the function's expressions. check_place is
// an exception and reports such an id as ComplexOperand.
struct UnknownExpr
{
    static constexpr std::string_view name = "UnknownExpr";
    ExprId expr;
    auto fields() const { return std::tie(expr); }
};
// Raised for an expression kind the position does not take. infer_operand_atom also uses it for a
// Project and for an empty event of structured type.
struct ComplexOperand
{
    static constexpr std::string_view name = "ComplexOperand";
    ExprId expr;
    auto fields() const { return std::tie(expr); }
};
struct LetCountMismatch
{
    static constexpr std::string_view name = "LetCountMismatch";
    std::size_t variables;
    std::size_t values;
    auto fields() const { return std::tie(variables, values); }
};
struct BlockValueCountMismatch
{
    static constexpr std::string_view name = "BlockValueCountMismatch";
    // Expected comes before found here, while the count errors of if, switch and value lists below
    // put found first. Both are plain sizes, so mixing up the order compiles.
    std::size_t expected;
    std::size_t found;
    auto fields() const { return std::tie(expected, found); }
};
struct IfBranchCountMismatch
{
    static constexpr std::string_view name = "IfBranchCountMismatch";
    // Neither branch is the expected one, so the two counts are kept side by side.
    std::size_t then_count;
    std::size_t else_count;
    auto fields() const { return std::tie(then_count, else_count); }
};
struct IfCountMismatch
{
    static constexpr std::string_view name = "IfCountMismatch";
    std::size_t found;
    std::size_t expected;
    auto fields() const { return std::tie(found, expected); }
};
struct SwitchArmCountMismatch
{
    static constexpr std::string_view name = "SwitchArmCountMismatch";
    // Printed ahead of the counts: arm 1 with 2 values where 3 are wanted reads
    // SwitchArmCountMismatch(1, 2, 3).
    std::size_t arm;
    std::size_t found;
    std::size_t expected;
    auto fields() const { return std::tie(arm, found, expected); }
};
struct SwitchDefaultCountMismatch
{
    static constexpr std::string_view name = "SwitchDefaultCountMismatch";
    std::size_t found;
    std::size_t expected;
    auto fields() const { return std::tie(found, expected); }
};
// check_projection raises it with found fixed at 1, since a projection yields a single value.
// Asked for two types it reads ValueCountMismatch(1, 2).
struct ValueCountMismatch
{
    static constexpr std::string_view name = "ValueCountMismatch";
    std::size_t found;
    std::size_t expected;
    auto fields() const { return std::tie(found, expected); }
};
struct ApplyArgumentCountMismatch
{
    static constexpr std::string_view name = "ApplyArgumentCountMismatch";
    std::uint64_t inputs;
    std::size_t arguments;
    auto fields() const { return std::tie(inputs, arguments); }
};
struct ApplyInputMismatch
{
    static constexpr std::string_view name = "ApplyInputMismatch";
    // Printed as a nested record, so the text reads ApplyInputMismatch(OperandMismatch(...), 2)
    // for input 2.
    OperandMismatch mismatch;
    // Comes from the role's index.
    std::uint64_t input;
    auto fields() const { return std::tie(mismatch, input); }
};
struct ApplyOutputCountMismatch
{
    static constexpr std::string_view name = "ApplyOutputCountMismatch";
    std::uint64_t outputs;
    std::size_t expected;
    auto fields() const { return std::tie(outputs, expected); }
};
struct ApplyOutputMismatch
{
    static constexpr std::string_view name = "ApplyOutputMismatch";
    std::uint64_t output;
    Ty expected;
    // A port type and not a Ty, so the two sides print in different forms: the port through its
    // own print_field overload, the expected type through its stream operator.
    ops::PortType port;
    auto fields() const { return std::tie(output, expected, port); }
};
struct CallArgumentCountMismatch
{
    static constexpr std::string_view name = "CallArgumentCountMismatch";
    std::size_t params;
    std::size_t arguments;
    auto fields() const { return std::tie(params, arguments); }
};
struct CallArgumentMismatch
{
    static constexpr std::string_view name = "CallArgumentMismatch";
    OperandMismatch mismatch;
    // Comes from the role's index, as with the input of ApplyInputMismatch.
    std::uint64_t argument;
    auto fields() const { return std::tie(mismatch, argument); }
};
struct CallOutputCountMismatch
{
    static constexpr std::string_view name = "CallOutputCountMismatch";
    std::size_t outputs;
    std::size_t expected;
    auto fields() const { return std::tie(outputs, expected); }
};
struct CallOutputMismatch
{
    static constexpr std::string_view name = "CallOutputMismatch";
    std::size_t output;
    // Whole types and not atoms, so tuples can be shown on either side.
    Ty expected;
    Ty found;
    auto fields() const { return std::tie(output, expected, found); }
};
struct SegmentBoundMismatch
{
    static constexpr std::string_view name = "SegmentBoundMismatch";
    OperandFound found;
    // Printed in quotes, which sets the bound's name apart from the record before it.
    std::string_view bound;
    auto fields() const { return std::tie(found, bound); }
};
struct OutputInitCountMismatch
{
    static constexpr std::string_view name = "OutputInitCountMismatch";
    std::size_t entries;
    std::size_t expected;
    auto fields() const { return std::tie(entries, expected); }
};
struct OutputInitMismatch
{
    static constexpr std::string_view name = "OutputInitMismatch";
    OperandMismatch mismatch;
    // Comes from the role's index.
    std::uint64_t output;
    auto fields() const { return std::tie(mismatch, output); }
};
struct SegmentTupleOutput
{
    static constexpr std::string_view name = "SegmentTupleOutput";
    Ty ty;
    auto fields() const { return std::tie(ty); }
};
struct ToStreamNotStream
{
    static constexpr std::string_view name = "ToStreamNotStream";
    Ty expected;
    auto fields() const { return std::tie(expected); }
};
// Built from the kind of role alone: there is one value to name, so index and bound are not
// carried over.
struct ToStreamValueMismatch
{
    static constexpr std::string_view name = "ToStreamValueMismatch";
    OperandMismatch mismatch;
    auto fields() const { return std::tie(mismatch); }
};
struct SplatNotUniform
{
    static constexpr std::string_view name = "SplatNotUniform";
    Ty expected;
    auto fields() const { return std::tie(expected); }
};
struct SplatTooFewLanes
{
    static constexpr std::string_view name = "SplatTooFewLanes";
    std::uint16_t lanes;
    auto fields() const { return std::tie(lanes); }
};
struct SplatWidthMismatch
{
    static constexpr std::string_view name = "SplatWidthMismatch";
    // A 16-bit count prints as a number; an 8-bit one would have come out as a character.
    std::uint16_t lanes;
    Ty expected;
    auto fields() const { return std::tie(lanes, expected); }
};
struct SplatValueMismatch
{
    static constexpr std::string_view name = "SplatValueMismatch";
    OperandMismatch mismatch;
    auto fields() const { return std::tie(mismatch); }
};
struct ReduceNotUniform
{
    static constexpr std::string_view name = "ReduceNotUniform";
    Ty expected;
    auto fields() const { return std::tie(expected); }
};
struct ReduceSourceMismatch
{
    static constexpr std::string_view name = "ReduceSourceMismatch";
    OperandMismatch mismatch;
    auto fields() const { return std::tie(mismatch); }
};
// Holds the same data as ReduceSourceMismatch, yet the two are never equal, because the variant
// compares the alternative before the fields. Tests and callers can thus tell which operand was
// wrong.
struct ReduceFallbackMismatch
{
    static constexpr std::string_view name = "ReduceFallbackMismatch";
    OperandMismatch mismatch;
    auto fields() const { return std::tie(mismatch); }
};
struct ReduceAtNotUniform
{
    static constexpr std::string_view name = "ReduceAtNotUniform";
    Ty expected;
    auto fields() const { return std::tie(expected); }
};
struct ReduceAtSourceMismatch
{
    static constexpr std::string_view name = "ReduceAtSourceMismatch";
    OperandMismatch mismatch;
    auto fields() const { return std::tie(mismatch); }
};
// Source, index and fallback of this expression have a variant each, so the name tells which
// operand failed without an index field.
struct ReduceAtIndexMismatch
{
    static constexpr std::string_view name = "ReduceAtIndexMismatch";
    OperandMismatch mismatch;
    auto fields() const { return std::tie(mismatch); }
};
struct ReduceAtFallbackMismatch
{
    static constexpr std::string_view name = "ReduceAtFallbackMismatch";
    OperandMismatch mismatch;
    auto fields() const { return std::tie(mismatch); }
};
struct FindFirstNotUniform
{
    static constexpr std::string_view name = "FindFirstNotUniform";
    Ty expected;
    auto fields() const { return std::tie(expected); }
};
struct FindFirstNotI32
{
    static constexpr std::string_view name = "FindFirstNotI32";
    Ty expected;
    auto fields() const { return std::tie(expected); }
};
struct FindFirstSourceMismatch
{
    static constexpr std::string_view name = "FindFirstSourceMismatch";
    OperandMismatch mismatch;
    auto fields() const { return std::tie(mismatch); }
};
// Keeps the expected atom and timing along with the found ones, unlike the condition and scrutinee
// errors, which keep only what was found.
struct FindFirstComparandMismatch
{
    static constexpr std::string_view name = "FindFirstComparandMismatch";
    OperandMismatch mismatch;
    auto fields() const { return std::tie(mismatch); }
};
struct CastToSameType
{
    static constexpr std::string_view name = "CastToSameType";
    Atom atom;
    auto fields() const { return std::tie(atom); }
};
struct CastNotAllowed
{
    static constexpr std::string_view name = "CastNotAllowed";
    // Source stands before target in the cast errors that hold both. The two have the same type,
    // so the order is the only thing that tells them apart in the debug text.
    Atom source;
    Atom target;
    auto fields() const { return std::tie(source, target); }
};
struct CastWidthMismatch
{
    static constexpr std::string_view name = "CastWidthMismatch";
    Atom source;
    Atom target;
    auto fields() const { return std::tie(source, target); }
};
struct CastToBool
{
    static constexpr std::string_view name = "CastToBool";
    Atom source;
    Atom target;
    auto fields() const { return std::tie(source, target); }
};
struct CastResultMismatch
{
    static constexpr std::string_view name = "CastResultMismatch";
    Atom target;
    Ty expected;
    auto fields() const { return std::tie(target, expected); }
};
struct CastValueMismatch
{
    static constexpr std::string_view name = "CastValueMismatch";
    OperandMismatch mismatch;
    auto fields() const { return std::tie(mismatch); }
};
// Tested before the width, so a literal wrong in both ways is reported with this one. The slot's
// atom is kept whole, the literal's side by element only.
struct LiteralElementMismatch
{
    static constexpr std::string_view name = "LiteralElementMismatch";
    Atom expected;
    PrimitiveType literal;
    auto fields() const { return std::tie(expected, literal); }
};
struct LiteralWidthMismatch
{
    static constexpr std::string_view name = "LiteralWidthMismatch";
    // The slot's width as declared, absent for a scalar. Three elements in a scalar slot read
    // LiteralWidthMismatch(None, 3).
    std::optional<std::uint16_t> expected;
    std::size_t length;
    auto fields() const { return std::tie(expected, length); }
};
struct LiteralTooWide
{
    static constexpr std::string_view name = "LiteralTooWide";
    // Wider than a width field on purpose: the lengths reported here start at 65536, which 16 bits
    // cannot hold.
    std::size_t length;
    auto fields() const { return std::tie(length); }
};
// Raised for a uniform slot that is not a scalar i32; stream and event slots are refused earlier
// with errors of their own.
struct SegmentLengthMismatch
{
    static constexpr std::string_view name = "SegmentLengthMismatch";
    Ty expected;
    std::string_view what;
    auto fields() const { return std::tie(expected, what); }
};
// Raised for a uniform or stream slot whose atom is not a scalar f32. The expected type comes
// first here and the text second, the reverse of the three errors below.
struct SampleRateMismatch
{
    static constexpr std::string_view name = "SampleRateMismatch";
    Ty expected;
    std::string_view what;
    auto fields() const { return std::tie(expected, what); }
};
// Raised for SegmentLength and for parameters. Literals and SampleRate may stand in a stream slot
// and do not lead here.
struct UniformOnlyInStream
{
    static constexpr std::string_view name = "UniformOnlyInStream";
    // Names the expression as the subject of the error, for example "A parameter". It is a view,
    // and the checks pass string literals.
    std::string_view what;
    Ty expected;
    auto fields() const { return std::tie(what, expected); }
};
// The event counterpart, raised for the same two kinds of expression.
struct UniformOnlyInEvent
{
    static constexpr std::string_view name = "UniformOnlyInEvent";
    std::string_view what;
    Ty expected;
    auto fields() const { return std::tie(what, expected); }
};
// Raised for literals and SampleRate. They are not bound to uniform slots, which is why they do
// not share UniformOnlyInEvent.
struct NotInEventSlot
{
    static constexpr std::string_view name = "NotInEventSlot";
    std::string_view what;
    Ty expected;
    auto fields() const { return std::tie(what, expected); }
};
struct PayloadNotUniform
{
    static constexpr std::string_view name = "PayloadNotUniform";
    Ty ty;
    auto fields() const { return std::tie(ty); }
};
// The first thing check_event_type tests, so a type with another timing is reported here before
// its fields are looked at.
struct NotAnEventType
{
    static constexpr std::string_view name = "NotAnEventType";
    Ty ty;
    auto fields() const { return std::tie(ty); }
};
// The event type is well formed by itself but differs from the slot in atom or timing. A
// structured event ends here too, as it has no atom to compare.
struct EmptyEventMismatch
{
    static constexpr std::string_view name = "EmptyEventMismatch";
    Ty expected;
    Ty event;
    auto fields() const { return std::tie(expected, event); }
};
// Takes precedence over the slot's timing: the declaration is looked up before the slot is
// examined.
struct UndeclaredParameter
{
    static constexpr std::string_view name = "UndeclaredParameter";
    ParamId param;
    auto fields() const { return std::tie(param); }
};
struct ParameterMismatch
{
    static constexpr std::string_view name = "ParameterMismatch";
    // The declared element of the parameter. It can equal the slot's element, because a slot with
    // more than one channel is refused as well.
    PrimitiveType element;
    Ty expected;
    auto fields() const { return std::tie(element, expected); }
};
struct VariableMismatch
{
    static constexpr std::string_view name = "VariableMismatch";
    VarId var;
    Ty expected;
    Ty found;
    auto fields() const { return std::tie(var, expected, found); }
};
struct LoadMismatch
{
    static constexpr std::string_view name = "LoadMismatch";
    Ty memory;
    Ty expected;
    auto fields() const { return std::tie(memory, expected); }
};
struct StoreValueMismatch
{
    static constexpr std::string_view name = "StoreValueMismatch";
    // Holds both sides, since the role store_value goes with a slot that varies.
    OperandMismatch mismatch;
    auto fields() const { return std::tie(mismatch); }
};
struct EmitOffsetMismatch
{
    static constexpr std::string_view name = "EmitOffsetMismatch";
    // Only the found side, since the role emit_offset has a fixed slot.
    OperandFound found;
    auto fields() const { return std::tie(found); }
};
struct ConditionMismatch
{
    static constexpr std::string_view name = "ConditionMismatch";
    OperandFound found;
    auto fields() const { return std::tie(found); }
};
struct ScrutineeMismatch
{
    static constexpr std::string_view name = "ScrutineeMismatch";
    OperandFound found;
    auto fields() const { return std::tie(found); }
};
struct PatternNotI32
{
    static constexpr std::string_view name = "PatternNotI32";
    std::size_t arm;
    PrimitiveType element;
    auto fields() const { return std::tie(arm, element); }
};
struct DuplicatePattern
{
    static constexpr std::string_view name = "DuplicatePattern";
    std::size_t arm;
    // Printed through the Scalar overload, which uses the scalar's debug text.
    data_type::Scalar pattern;
    auto fields() const { return std::tie(arm, pattern); }
};
struct BlockYieldsUnit
{
    static constexpr std::string_view name = "BlockYieldsUnit";
    Ty expected;
    auto fields() const { return std::tie(expected); }
};
struct AssignToImmutable
{
    static constexpr std::string_view name = "AssignToImmutable";
    VarId var;
    auto fields() const { return std::tie(var); }
};
struct WhileBodyYieldsValues
{
    static constexpr std::string_view name = "WhileBodyYieldsValues";
    // An empty tuple: two errors of this kind are equal, and the debug form is the bare name.
    auto fields() const { return std::tie(); }
};
struct TupleWhereAtomExpected
{
    static constexpr std::string_view name = "TupleWhereAtomExpected";
    Ty expected;
    auto fields() const { return std::tie(expected); }
};
struct AtomWhereTupleExpected
{
    static constexpr std::string_view name = "AtomWhereTupleExpected";
    Ty expected;
    auto fields() const { return std::tie(expected); }
};
struct TupleArityMismatch
{
    static constexpr std::string_view name = "TupleArityMismatch";
    // Stands before the count of elements that were written, so 3 wanted and 2 given reads
    // TupleArityMismatch(3, 2).
    std::size_t expected;
    std::size_t elements;
    auto fields() const { return std::tie(expected, elements); }
};
// Raised when the value under a Project is an atom. The index is the one that was asked for, and
// base is the type found there.
struct ProjectFromNonTuple
{
    static constexpr std::string_view name = "ProjectFromNonTuple";
    std::uint64_t index;
    Ty base;
    auto fields() const { return std::tie(index, base); }
};
// Indices start at 0, so with two members index 2 is the first to fail and reads
// ProjectIndexOutOfRange(2, 2).
struct ProjectIndexOutOfRange
{
    static constexpr std::string_view name = "ProjectIndexOutOfRange";
    std::uint64_t index;
    std::size_t members;
    auto fields() const { return std::tie(index, members); }
};
struct ProjectMismatch
{
    static constexpr std::string_view name = "ProjectMismatch";
    Ty expected;
    // Carries the timing of the tuple it was taken from, so a difference in timing alone still
    // shows in the text.
    Ty member;
    auto fields() const { return std::tie(expected, member); }
};
// Raised by check_projection when the base is a structured event: its fields cannot be taken out
// like the members of a plain tuple.
struct ProjectEventField
{
    static constexpr std::string_view name = "ProjectEventField";
    auto fields() const { return std::tie(); }
};
struct TupleWhereEventExpected
{
    static constexpr std::string_view name = "TupleWhereEventExpected";
    Ty expected;
    auto fields() const { return std::tie(expected); }
};
struct MemoryNotUniform
{
    static constexpr std::string_view name = "MemoryNotUniform";
    Timing timing;
    auto fields() const { return std::tie(timing); }
};
// Raised for a structured event with a tuple among its fields. It does not say which field.
struct NestedEventField
{
    static constexpr std::string_view name = "NestedEventField";
    auto fields() const { return std::tie(); }
};
// Only a width given as 0 leads here; an absent width stands for a scalar and passes.
struct ZeroWidthEvent
{
    static constexpr std::string_view name = "ZeroWidthEvent";
    Atom atom;
    auto fields() const { return std::tie(atom); }
};
struct ZeroLaneEventField
{
    static constexpr std::string_view name = "ZeroLaneEventField";
    // Counted from 0, and the first offending field is the one reported.
    std::size_t field;
    auto fields() const { return std::tie(field); }
};
// Raised by check_operand and infer_operand_atom, which need an atom. The variable itself is
// known; an unknown id is caught before.
struct TupleVariableAsOperand
{
    static constexpr std::string_view name = "TupleVariableAsOperand";
    VarId var;
    auto fields() const { return std::tie(var); }
};
// Raised only for lists of two or more types; a tuple alone in its list passes, and so does a
// structured event among others.
struct TupleAmongValues
{
    static constexpr std::string_view name = "TupleAmongValues";
    // Text from the caller of check_multi_value_types that names the list. It is kept as a view,
    // so it must outlive the error.
    std::string_view what;
    auto fields() const { return std::tie(what); }
};

using TypeErrorVariant = std::variant<
    UnknownVariable, UnknownMemory, UnknownFunction, UnknownExpr, ComplexOperand, LetCountMismatch,
    BlockValueCountMismatch, IfBranchCountMismatch, IfCountMismatch, SwitchArmCountMismatch,
    SwitchDefaultCountMismatch, ValueCountMismatch, ApplyArgumentCountMismatch, ApplyInputMismatch,
    ApplyOutputCountMismatch, ApplyOutputMismatch, CallArgumentCountMismatch, CallArgumentMismatch,
    CallOutputCountMismatch, CallOutputMismatch, SegmentBoundMismatch, OutputInitCountMismatch,
    OutputInitMismatch, SegmentTupleOutput, ToStreamNotStream, ToStreamValueMismatch, SplatNotUniform,
    SplatTooFewLanes, SplatWidthMismatch, SplatValueMismatch, ReduceNotUniform, ReduceSourceMismatch,
    ReduceFallbackMismatch, ReduceAtNotUniform, ReduceAtSourceMismatch, ReduceAtIndexMismatch,
    ReduceAtFallbackMismatch, FindFirstNotUniform, FindFirstNotI32, FindFirstSourceMismatch,
    FindFirstComparandMismatch, CastToSameType, CastNotAllowed, CastWidthMismatch, CastToBool,
    CastResultMismatch, CastValueMismatch, LiteralElementMismatch, LiteralWidthMismatch, LiteralTooWide,
    SegmentLengthMismatch, SampleRateMismatch, UniformOnlyInStream, UniformOnlyInEvent, NotInEventSlot,
    PayloadNotUniform, NotAnEventType, EmptyEventMismatch, UndeclaredParameter, ParameterMismatch,
    VariableMismatch, LoadMismatch, StoreValueMismatch, EmitOffsetMismatch, ConditionMismatch,
    ScrutineeMismatch, PatternNotI32, DuplicatePattern, BlockYieldsUnit, AssignToImmutable,
    WhileBodyYieldsValues, TupleWhereAtomExpected, AtomWhereTupleExpected, TupleArityMismatch,
    ProjectFromNonTuple, ProjectIndexOutOfRange, ProjectMismatch, ProjectEventField, TupleWhereEventExpected,
    MemoryNotUniform, NestedEventField, ZeroWidthEvent, ZeroLaneEventField, TupleVariableAsOperand,
    TupleAmongValues>;

// The variant under a name of its own, so that its moves and comparison are compiled once, in
// type_error.cpp: spelled inline, every file that passes a type error on compiles the 85-way variant's
// machinery again. Moved, never copied: a copy would compile the construction of each alternative once more.
struct TypeError : TypeErrorVariant
{
    using TypeErrorVariant::TypeErrorVariant;

    TypeError(const TypeError&) = delete;
    TypeError(TypeError&&) noexcept;
    TypeError& operator=(const TypeError&) = delete;
    TypeError& operator=(TypeError&&) noexcept;
    // Declaring it would suppress the implicit moves, so the move operations above have to be
    // declared as well.
    ~TypeError();

    friend bool operator==(const TypeError&, const TypeError&);
};

// Field-by-field equality of a variant's data (and of the mismatch records).
template <class T>
requires requires(const T& t)
{
    // Limits the template to types with a fields() member. Without the constraint it would also be
    // a candidate for unrelated types compared in this namespace.
    t.fields();
}
bool operator==(const T& a, const T& b)
{
    // The tuples hold references but compare the values behind them. A nested OperandMismatch
    // comes back through this same template, and two empty tuples are equal.
    return a.fields() == b.fields();
}

// The mismatch variant of the role: ApplyInputMismatch for apply_input, ConditionMismatch for
// if_condition, and so on. Roles with a fixed expected slot keep only what was found.
TypeError role_mismatch(const OperandRole& role, Atom expected_atom, Timing expected_timing, Atom found_atom,
                        Timing found_timing);

// The variant's name, e.g. "LetCountMismatch".
std::string_view type_error_name(const TypeError& error);

// Debug form: the name with the data in parentheses, e.g. "LetCountMismatch(0, 1)",
// "UnknownVariable(VarId(4))".
std::ostream& operator<<(std::ostream& out, const TypeError& error);

} // namespace tarnel::hir::typecheck
