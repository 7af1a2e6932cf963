#pragma once
// Every stop message of the HIR types, modules and builder, exactly as printed.

#include <string_view>

namespace tarnel::hir::messages
{

inline constexpr std::string_view structured_event_leaves =
    "structured event leaves must be one or more types of at least one lane";
inline constexpr std::string_view tuple_needs_a_leaf = "a tuple type must have at least one leaf";
inline constexpr std::string_view not_an_atom = "value-type is not an atom";
inline constexpr std::string_view function_already_defined = "Function ID already defined";
inline constexpr std::string_view function_not_declared = "Function ID not declared";
inline constexpr std::string_view function_is_null = "a function defined in a module is not null";

} // namespace tarnel::hir::messages
