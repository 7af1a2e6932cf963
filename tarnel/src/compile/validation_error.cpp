// Debug forms of the validation error tree. Compiling thread; formatting allocates the text.

#include "tarnel/src/compile/validation_error.h"

#include "base/src/overloaded.h"
#include "tarnel/src/run/error.h"

#include <array>
#include <sstream>
#include <string_view>

namespace tarnel::compile
{
namespace
{

using base::Overloaded;

// Prints through the id's own stream operator, so any type that has one works here.
template <class Id> std::string id_text(Id id)
{
    std::ostringstream out;
    out << id;
    return out.str();
}

// Wraps text that is already formatted, so nested errors build up from the inside: the inner
// debug_text runs first and its result becomes `inner`.
std::string tuple(std::string_view name, const std::string& inner)
{
    return std::string(name).append("(").append(inner).append(")");
}

// "Name { a: x, b: y }" from (field, value) pairs.
std::string record(std::string_view name,
                   std::initializer_list<std::pair<std::string_view, std::string>> fields)
{
    // The opening brace comes from the first separator, so at least one field is needed. Fields a
    // and b give "Name { a: x, b: y }", in the order passed.
    std::string out(name);
    const char* separator = " { ";
    for (const auto& [field, value] : fields)
        out.append(separator).append(field).append(": ").append(value), separator = ", ";
    return out.append(" }");
}

} // namespace

std::string debug_text(const ValueLookupError& error)
{
    // Overloaded joins the lambdas into one visitor. std::visit needs a handler for every
    // alternative, so adding one to the variant without a lambda here does not compile. The other
    // visits without a generic handler work the same way.
    return std::visit(
        Overloaded{
            [](const ValueLookupError::UndefinedValue& e) {
                return record("UndefinedValue", {{"value", id_text(e.value)}});
            },
            [](const ValueLookupError::UseBeforeDef& e) {
                return record("UseBeforeDef", {{"value", id_text(e.value)}});
            },
        },
        error.kind);
}

std::string debug_text(const OperandLookupError& error)
{
    // This struct holds no variant, so the name is fixed here.
    return tuple("ValueLookup", debug_text(error.value_lookup));
}

std::string debug_text(const SplatError& error)
{
    return std::visit(
        Overloaded{
            [](const ValueLookupError& e) { return tuple("ValueLookup", debug_text(e)); },
            [](const SplatError::InputNotScalar& e) {
                return record("InputNotScalar", {{"lanes", std::to_string(e.lanes)}});
            },
        },
        error.kind);
}

std::string debug_text(const InstructionError& error)
{
    // Indexed by the position in InstructionError's variant, so the order here must match the
    // order there; a mismatch would still compile and print wrong names. For example, ReduceLast
    // is alternative 5 and so is names[5].
    static constexpr std::array<std::string_view, 12> names = {
        "ValueLookup", "Copy",      "ToStream", "Splat",     "ReduceFirst", "ReduceLast",
        "ReduceAt",    "FindFirst", "Cast",     "EmitEvent", "Store",       "SharedStateKeyTargetMismatch"};
    // Taken before the visit because the handlers for WithSource share one body and cannot tell
    // their kind from the type's name.
    std::string_view name = names[error.kind.index()];
    return std::visit(
        Overloaded{
            [&](const InstructionError::ValueLookup& e) { return tuple(name, debug_text(e.error)); },
            [&](const InstructionError::Copy& e) { return tuple(name, debug_text(e.error)); },
            [&](const InstructionError::Splat& e) {
                // Prints the same shape as the WithSource kinds but needs its own handler, since
                // its source is a SplatError.
                return record(name, {{"source", debug_text(e.source)}});
            },
            [&](const InstructionError::SharedStateKeyTargetMismatch& e)
            {
                // Both targets are printed, so the text shows which callee claimed the key and
                // which one clashed with it.
                return record(name, {{"state_key", id_text(e.state_key)},
                                     {"owner_target", id_text(e.owner_target)},
                                     {"current_target", id_text(e.current_target)}});
            },
            [&]<int Tag>(const InstructionError::WithSource<Tag>& e) {
                // One template covers all the tagged kinds, ToStream to Store. A new WithSource
                // alias needs no handler, only its entry in `names`. A Store of an undefined value
                // 9 prints "Store { source: ValueLookup(UndefinedValue { value: ValueId(9) }) }".
                return record(name, {{"source", debug_text(e.source)}});
            },
        },
        error.kind);
}

std::string debug_text(const BlockError& error)
{
    return std::visit(
        Overloaded{
            [](const BlockError::Instruction& e) {
                // The index is the position within the block, so it identifies an instruction only
                // together with the block id that ValidationError::Block prints around it.
                return record("Instruction",
                              {{"index", std::to_string(e.index)}, {"source", debug_text(e.source)}});
            },
            [](const BlockError::Terminator& e) { return tuple("Terminator", debug_text(e.error)); },
        },
        error.kind);
}

// The root of the tree: only Block goes down through the other overloads, while the remaining
// kinds print their own fields. A failed cast at the start of block 2 nests as Block, Instruction
// with index 0, Cast, ValueLookup, then the lookup error.
std::string debug_text(const ValidationError& error)
{
    using E = ValidationError;
    return std::visit(
        Overloaded{
            [](const E::EntryBlockHasParams&) { return std::string("EntryBlockHasParams"); },
            [](const E::Block& e) {
                return record("Block", {{"id", id_text(e.id)}, {"source", debug_text(e.source)}});
            },
            [](const E::RegisterReadBeforeWrite& e)
            {
                // `stage` is a position in the pipeline's stage list, unlike the block position
                // printed for an instruction error.
                return record("RegisterReadBeforeWrite",
                              {{"stage", std::to_string(e.stage)}, {"register", id_text(e.register_index)}});
            },
            [](const E::DuplicateOutputRegister& e)
            {
                return record("DuplicateOutputRegister",
                              {{"stage", std::to_string(e.stage)}, {"register", id_text(e.register_index)}});
            },
            [](const E::ResetStateUnknownTarget& e) {
                return record("ResetStateUnknownTarget", {{"state_key", id_text(e.state_key)}});
            },
            [](const E::ResetStateInvalidTarget& e)
            {
                return record("ResetStateInvalidTarget",
                              {{"stage", std::to_string(e.stage)}, {"slot", std::to_string(e.slot)}});
            },
            [](const E::CallCycle& e) {
                // The pipeline index takes its text from the run module's debug_text rather than
                // from id_text.
                return record("CallCycle", {{"pipeline", run::debug_text(e.pipeline)}});
            },
            [](const E::OutputTypeCountMismatch& e)
            {
                // Both counts are printed, so the text shows which list is longer.
                return record("OutputTypeCountMismatch", {{"stage", std::to_string(e.stage)},
                                                          {"outputs", std::to_string(e.outputs)},
                                                          {"output_types", std::to_string(e.output_types)}});
            },
        },
        error.kind);
}

} // namespace tarnel::compile
