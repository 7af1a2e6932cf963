#pragma once
// Every stop message of the MIR optimiser, exactly as printed (printf formats where a value follows). The
// passes report no ordinary errors; these guard invariants of well-formed MIR.

#include <string_view>

namespace tarnel::mir::opt::messages
{

inline constexpr std::string_view expected_atom_output =
    "expected an atom value type, got a structured event";
inline constexpr const char* fold_channel_count =
    "Operator::try_fold must return the declared output channel count, got %zu for a %zu-channel output";

inline constexpr const char* edge_kind_mismatch =
    "internal error: entered unreachable code: EdgeKind %s doesn't match terminator variant %s";
inline constexpr const char* edge_kind_not_jump =
    "internal error: entered unreachable code: EdgeKind %s doesn't match Jump";
inline constexpr const char* edge_kind_not_branch =
    "internal error: entered unreachable code: EdgeKind %s doesn't match Branch";
inline constexpr const char* edge_kind_not_switch =
    "internal error: entered unreachable code: EdgeKind %s doesn't match Switch";
inline constexpr std::string_view return_has_no_edges =
    "internal error: entered unreachable code: Return has no successor edges";
inline constexpr const char* index_out_of_range = "index %zu is out of range for a list of %zu";

inline constexpr std::string_view predecessor_exists = "predecessor exists";
inline constexpr std::string_view alive = "alive";
inline constexpr std::string_view taken_above = "taken above";
inline constexpr std::string_view filtered_to_jump =
    "internal error: entered unreachable code: filtered to Jump-tailed predecessors";

} // namespace tarnel::mir::opt::messages
