/*
 * Holds the texts printed when a check on compiled programs, their builders or their state layouts
 * fails. Texts with conversions go to base::fatal_stopf, and the arguments must match them in
 * order and width, hence the casts to unsigned long long for %llu. Texts without conversions go to
 * base::check as they stand.
 */
#pragma once
// The stop texts of compiled programs and their builders, exactly as printed; formats take printf arguments.
// Any thread.

namespace tarnel::program::messages
{

inline constexpr const char* pipeline_is_tombstone = "Pipeline at index PipelineIndex(%zu) is a tombstone";
// The length comes first, then the index.
inline constexpr const char* index_out_of_bounds = "index out of bounds: the len is %zu but the index is %zu";
inline constexpr const char* pipeline_index_out_of_bounds =
    "Pipeline index PipelineIndex(%zu) is out of bounds";
inline constexpr const char* pipeline_already_defined =
    "Pipeline at index PipelineIndex(%zu) is already defined";
inline constexpr const char* parameter_already_defined = "Parameter at id %llu is already defined";
// Takes the parameter index and the parameter count, then the pipeline, stage and operand
// positions, counted from 0.
inline constexpr const char* parameter_out_of_range = "pipeline operand references parameter index %u out of "
                                                      "range (program has %zu parameters) at pipeline %zu, "
                                                      "stage %zu, operand %zu";

inline constexpr const char* processor_slot_overflow =
    "processor state slot index overflow: must be less than usize::MAX";
inline constexpr const char* call_slot_overflow =
    "call state slot index overflow: must be less than usize::MAX";
inline constexpr const char* call_slot_unclaimed = "call state slot %llu is claimed by no Call stage";
inline constexpr const char* call_slot_targets_differ =
    "calls sharing call state slot %llu target different pipelines";
inline constexpr const char* constant_out_of_range =
    "operand references constant %llu out of range (pipeline defines %zu constants)";

// Worded as the rule that must hold, but printed when it is broken.
inline constexpr const char* processor_slot_unclaimed = "every processor state slot is claimed by a stage";
inline constexpr const char* slot_owner_without_signature =
    "a processor owning a state slot declares a state signature";

} // namespace tarnel::program::messages
