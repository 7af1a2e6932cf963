/*
 * Holds the fixed texts that the lowering prints when it stops on a broken internal guarantee. The
 * type of a constant tells how it is used: a const char* is a printf format for base::fatal_stopf,
 * while a string_view is a complete message, as base::check takes it. The %zu fields need
 * std::size_t arguments in the order the text names them, which the compiler may not check for a
 * named constant.
 */
#pragma once
// Every stop message of the lowering from HIR into MIR, exactly as printed (printf formats where numbers
// follow). Each marks a broken guarantee of the type checker or the HIR builder, never bad input.

#include <string_view>

namespace tarnel::hir::lower::messages
{

inline constexpr const char* flat_wire_count =
    "assertion `left == right` failed: flat wire count must match the wire layout\n  left: %zu\n right: %zu";
inline constexpr std::string_view one_wire_per_leaf = "one wire per leaf";
// Takes the wire count first and the leaf count second: three wires against two leaves print left
// 3, right 2.
inline constexpr const char* shaped_leaf_count =
    "assertion `left == right` failed: the shaped value's leaf count "
    "must match the wire layout\n  left: %zu\n right: %zu";
inline constexpr const char* reseat_consumes_every_wire =
    "assertion `left == right` failed: reseat consumes every assigned phi wire\n  left: %zu\n right: %zu";
inline constexpr const char* range_out_of_slice = "range end index %zu out of range for slice of length %zu";
// Takes the length before the index.
inline constexpr const char* index_out_of_bounds = "index out of bounds: the len is %zu but the index is %zu";
inline constexpr std::string_view undefined_variable = "typecheck rejects undefined variables";
inline constexpr std::string_view undefined_memory = "typecheck rejects undefined memories";
inline constexpr std::string_view unknown_expr = "typecheck validates every ExprId";
inline constexpr std::string_view single_binding = "internal error: entered unreachable code: typecheck "
                                                   "guarantees single-value context has a single binding";
// Raised before a constant with event timing could be created.
inline constexpr std::string_view literal_in_event_slot =
    "typecheck-unreachable: a literal never fills an event slot";
inline constexpr std::string_view atom_field_projection =
    "internal error: entered unreachable code: typecheck guarantees an atom-field projection operand";
inline constexpr std::string_view complex_operand =
    "internal error: entered unreachable code: typecheck rejects "
    "complex expressions in operand position; let-bind first";
inline constexpr std::string_view tuple_for_projection =
    "internal error: entered unreachable code: typecheck guarantees a tuple operand for projection";
inline constexpr std::string_view projection_chain =
    "internal error: entered unreachable code: typecheck restricts projection operands to Var/Project chains";
// Covers an index equal to the member count too: index 2 of two members stops.
inline constexpr std::string_view projection_bounds = "typecheck bounds-checks projection";
inline constexpr std::string_view projection_of_flat =
    "internal error: entered unreachable code: a projection operand is a tuple binding";
inline constexpr std::string_view projection_of_event =
    "internal error: entered unreachable code: typecheck rejects projecting an event-tuple field";
inline constexpr std::string_view event_one_wire = "event value has exactly one wire";
// Raised when the outputs flatten to no wire at all.
inline constexpr std::string_view empty_return = "function returns at least one value: EmptyReturnTypesError";
inline constexpr std::string_view let_needs_variable = "let binding must have at least one variable";
inline constexpr std::string_view unresolved_call = "typecheck resolves every call target";
// Serves two checks on a tuple expression: that a type is expected at all, and that this type is a
// tuple with enough members.
inline constexpr std::string_view tuple_arity = "typecheck checks tuple arity";
// Also covers a recorded entry whose list of types is empty.
inline constexpr std::string_view expr_type_recorded = "typecheck records every expr's type";
inline constexpr std::string_view all_functions_defined = "All declared functions must be defined";

} // namespace tarnel::hir::lower::messages
