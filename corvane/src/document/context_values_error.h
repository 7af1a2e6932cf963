#pragma once
// Why a project's context values are refused when it is read: the tempo missing, of the wrong kind, out of
// range, or given twice. Plain value; the load error carries it.

#include "corvane/src/document/clip/context/context_kind.h"
#include "corvane/src/document/value_kind.h"

#include <optional>
#include <string>
#include <variant>

namespace corvane::document
{

struct ContextValuesError
{
    struct WrongKind
    {
        clip::context::ContextKind kind;
        ValueKind expected;
        ValueKind found;
        friend bool operator==(const WrongKind&, const WrongKind&) = default;
    };
    struct OutOfRange
    {
        clip::context::ContextKind kind;
        float value;
        float min;
        float max;
        friend bool operator==(const OutOfRange&, const OutOfRange&) = default;
    };
    struct Missing
    {
        clip::context::ContextKind kind;
        friend bool operator==(const Missing&, const Missing&) = default;
    };
    // A second value for one kind.
    struct Duplicate
    {
        clip::context::ContextKind kind;
        friend bool operator==(const Duplicate&, const Duplicate&) = default;
    };

    std::variant<WrongKind, OutOfRange, Missing, Duplicate> value;

    // "Tempo takes a Decimal value, not a Integer one", "Tempo 19.99 is outside 20–999", "Tempo has no
    // value", "Tempo has more than one value".
    std::string message() const;

    friend bool operator==(const ContextValuesError&, const ContextValuesError&) = default;
};

// The tempo in beats per minute a project may hold.
inline constexpr float lowest_tempo = 20.0f;
inline constexpr float highest_tempo = 999.0f;

// The refusal of a tempo outside lowest_tempo..highest_tempo (NaN too), none for one inside.
std::optional<ContextValuesError> tempo_out_of_range(clip::context::ContextKind kind, float bpm);

// "Kind { context: Tempo, expected: Decimal, found: Integer }", "OutOfBounds { context: Tempo, value: 19.99,
// min: 20.0, max: 999.0 }", "Missing { context: Tempo }", "Repeated { context: Tempo }".
void write_debug(DebugWriter& writer, const ContextValuesError& error);

// The shortest fixed-notation text that reads back to `value` ("20", "19.99", "0.000001"), "NaN", "inf" or
// "-inf".
std::string decimal_text(float value);

} // namespace corvane::document
