#pragma once
// The stop texts of the run time's arena and block-buffer allocation and of the engine-kind table, exactly as
// printed. Any thread.

namespace tarnel::run::messages
{

inline constexpr const char* out_of_memory = "out of memory";
inline constexpr const char* alignment_not_power_of_two = "arena alignment must be a power of two";

inline constexpr const char* zero_lanes = "an event payload needs at least one lane";
inline constexpr const char* structured_via_atom =
    "structured events are allocated via alloc_structured_event";
inline constexpr const char* no_fields = "a structured event needs at least one field";
inline constexpr const char* event_shape_overflow = "event shape holds more than usize::MAX elements";
inline constexpr const char* field_overflow = "structured event field holds more than usize::MAX elements";

inline constexpr const char* engine_kinds_installed_twice =
    "the engine kinds are installed once; a different table was installed before";
inline constexpr const char* not_an_engine_kind = "an engine-kind entry is asked of a kind outside 45 to 61";

} // namespace tarnel::run::messages
