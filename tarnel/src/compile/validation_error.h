#pragma once
// Why a MIR function did not become a pipeline: the error tree from the function down to one value lookup.
// Errors are plain values for diagnostics, made on the compiling thread; their debug form is their only text.

#include "tarnel/src/hir/id.h"
#include "tarnel/src/mir/function.h"
#include "tarnel/src/program/stage.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <variant>

namespace tarnel::compile
{

using hir::FunctionId;
using hir::StateKey;
using mir::BlockId;
using mir::ValueId;
using program::PipelineIndex;
using program::RegisterIndex;

// An operand's MIR value has no compiled location yet.
struct ValueLookupError
{
    struct UndefinedValue // not below the function's value count
    {
        ValueId value;
        friend bool operator==(const UndefinedValue&, const UndefinedValue&) = default;
    };
    struct UseBeforeDef // no instruction compiled so far defines it
    {
        ValueId value;
        friend bool operator==(const UseBeforeDef&, const UseBeforeDef&) = default;
    };

    std::variant<UndefinedValue, UseBeforeDef> kind;
    friend bool operator==(const ValueLookupError&, const ValueLookupError&) = default;
};

// The one variant ValueLookup, holding the lookup error.
struct OperandLookupError
{
    ValueLookupError value_lookup;
    friend bool operator==(const OperandLookupError&, const OperandLookupError&) = default;
};

struct SplatError
{
    struct InputNotScalar
    {
        std::uint64_t lanes; // the constant source's element count
        friend bool operator==(const InputNotScalar&, const InputNotScalar&) = default;
    };

    // ValueLookupError is the tuple variant ValueLookup.
    std::variant<ValueLookupError, InputNotScalar> kind;
    friend bool operator==(const SplatError&, const SplatError&) = default;
};

struct InstructionError
{
    struct ValueLookup // an operand of an operator or call
    {
        ValueLookupError error;
        friend bool operator==(const ValueLookup&, const ValueLookup&) = default;
    };
    struct Copy
    {
        OperandLookupError error;
        friend bool operator==(const Copy&, const Copy&) = default;
    };
    // The kinds whose operand lookup fails with a field `source`.
    template <int Tag> struct WithSource
    {
        OperandLookupError source;
        friend bool operator==(const WithSource&, const WithSource&) = default;
    };
    using ToStream = WithSource<0>;
    struct Splat
    {
        SplatError source;
        friend bool operator==(const Splat&, const Splat&) = default;
    };
    using ReduceFirst = WithSource<1>;
    using ReduceLast = WithSource<2>;
    using ReduceAt = WithSource<3>;
    using FindFirst = WithSource<4>;
    using Cast = WithSource<5>;
    using EmitEvent = WithSource<6>;
    using Store = WithSource<7>;
    struct SharedStateKeyTargetMismatch
    {
        StateKey state_key;
        FunctionId owner_target;   // the callee of the earlier call that claimed the key
        FunctionId current_target; // this call's callee
        friend bool operator==(const SharedStateKeyTargetMismatch&,
                               const SharedStateKeyTargetMismatch&) = default;
    };

    std::variant<ValueLookup, Copy, ToStream, Splat, ReduceFirst, ReduceLast, ReduceAt, FindFirst, Cast,
                 EmitEvent, Store, SharedStateKeyTargetMismatch>
        kind;
    friend bool operator==(const InstructionError&, const InstructionError&) = default;
};

struct BlockError
{
    struct Instruction
    {
        std::uint64_t index; // the instruction's position in its block
        InstructionError source;
        friend bool operator==(const Instruction&, const Instruction&) = default;
    };
    struct Terminator // an operand of the terminator or of its edges
    {
        OperandLookupError error;
        friend bool operator==(const Terminator&, const Terminator&) = default;
    };

    std::variant<Instruction, Terminator> kind;
    friend bool operator==(const BlockError&, const BlockError&) = default;
};

struct ValidationError
{
    struct EntryBlockHasParams
    {
        friend bool operator==(const EntryBlockHasParams&, const EntryBlockHasParams&) = default;
    };
    struct Block
    {
        BlockId id;
        BlockError source;
        friend bool operator==(const Block&, const Block&) = default;
    };
    struct RegisterReadBeforeWrite
    {
        std::uint64_t stage;
        RegisterIndex register_index; // printed as `register`
        friend bool operator==(const RegisterReadBeforeWrite&, const RegisterReadBeforeWrite&) = default;
    };
    struct DuplicateOutputRegister
    {
        std::uint64_t stage;
        RegisterIndex register_index; // printed as `register`
        friend bool operator==(const DuplicateOutputRegister&, const DuplicateOutputRegister&) = default;
    };
    // A Process or Call stage lists `outputs` output registers but `output_types` output types: the run
    // pairs each register with its type, so the two lists must be as long as each other.
    struct OutputTypeCountMismatch
    {
        std::uint64_t stage;
        std::uint64_t outputs;
        std::uint64_t output_types;
        friend bool operator==(const OutputTypeCountMismatch&, const OutputTypeCountMismatch&) = default;
    };
    struct ResetStateUnknownTarget
    {
        StateKey state_key;
        friend bool operator==(const ResetStateUnknownTarget&, const ResetStateUnknownTarget&) = default;
    };
    struct ResetStateInvalidTarget
    {
        std::uint64_t stage;
        std::uint64_t slot;
        friend bool operator==(const ResetStateInvalidTarget&, const ResetStateInvalidTarget&) = default;
    };
    // The static call graph reaches `pipeline` again from itself: callee run states would nest forever.
    struct CallCycle
    {
        PipelineIndex pipeline;
        friend bool operator==(const CallCycle&, const CallCycle&) = default;
    };

    std::variant<EntryBlockHasParams, Block, RegisterReadBeforeWrite, DuplicateOutputRegister,
                 ResetStateUnknownTarget, ResetStateInvalidTarget, CallCycle, OutputTypeCountMismatch>
        kind;
    friend bool operator==(const ValidationError&, const ValidationError&) = default;
};

// Debug forms: unit variants print their name, tuple variants Name(inner), record variants
// Name { field: value, ... }; ids print as their type name with the number in parentheses.
std::string debug_text(const ValueLookupError& error);
std::string debug_text(const OperandLookupError& error);
std::string debug_text(const SplatError& error);
std::string debug_text(const InstructionError& error);
std::string debug_text(const BlockError& error);
std::string debug_text(const ValidationError& error);

inline std::ostream& operator<<(std::ostream& out, const ValidationError& error)
{
    return out << debug_text(error);
}

} // namespace tarnel::compile
