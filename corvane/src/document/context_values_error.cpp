// Texts of the context-values refusals.

#include "corvane/src/document/context_values_error.h"

#include "corvane/src/document/debug_text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace corvane::document
{

// Decides whether a tempo is refused and words the refusals. A tempo outside the limits becomes an
// OutOfRange that carries the limits with it, and message() and write_debug() each go through the
// error's alternatives to produce a sentence or a debug record. The sentence prints its numbers
// through decimal_text, while the debug record leaves them to the writer's float text, so 20 reads
// "20" in one and "20.0" in the other.
std::optional<ContextValuesError> tempo_out_of_range(clip::context::ContextKind kind, float bpm)
{
    // Written so that a NaN is refused too.
    if (bpm >= lowest_tempo && bpm <= highest_tempo)
        return std::nullopt;
    return ContextValuesError{ContextValuesError::OutOfRange{kind, bpm, lowest_tempo, highest_tempo}};
}

std::string decimal_text(float value)
{
    // Handled first because std::to_chars would spell it in lower case and may add a sign.
    if (std::isnan(value))
        return "NaN";
    // Fixed notation of the largest float is 39 digits and the smallest subnormal 46 fraction digits.
    std::array<char, 64> buffer;
    // Without a precision, to_chars writes the fewest digits that read back to the same float, so
    // 19.99f gives "19.99". The buffer fits any float, which is why the error is dropped.
    auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    (void)error;
    // to_chars writes no terminating null, so the end pointer must set the length.
    return std::string(buffer.data(), end);
}

std::string ContextValuesError::message() const
{
    using clip::context::name;
    if (const auto* wrong = std::get_if<WrongKind>(&value))
        return std::string(name(wrong->kind)) + " takes a " + std::string(document::name(wrong->expected)) +
               " value, not a " + std::string(document::name(wrong->found)) + " one";
    if (const auto* range = std::get_if<OutOfRange>(&value))
        return std::string(name(range->kind)) + " " + decimal_text(range->value) + " is outside " +
               decimal_text(range->min) + "\u2013" + decimal_text(range->max);
    if (const auto* missing = std::get_if<Missing>(&value))
        return std::string(name(missing->kind)) + " has no value";
    return std::string(name(std::get<Duplicate>(value).kind)) + " has more than one value";
}

void write_debug(DebugWriter& writer, const ContextValuesError& error)
{
    using E = ContextValuesError;
    // The record names are literals that differ from the type names, so renaming a type leaves the
    // debug text as it is.
    if (const auto* wrong = std::get_if<E::WrongKind>(&error.value))
        writer.record("Kind")
            .field("context", wrong->kind)
            .field("expected", wrong->expected)
            .field("found", wrong->found)
            .finish();
    else if (const auto* range = std::get_if<E::OutOfRange>(&error.value))
        writer.record("OutOfBounds")
            .field("context", range->kind)
            .field("value", range->value)
            .field("min", range->min)
            .field("max", range->max)
            .finish();
    else if (const auto* missing = std::get_if<E::Missing>(&error.value))
        writer.record("Missing").field("context", missing->kind).finish();
    else
        writer.record("Repeated").field("context", std::get<E::Duplicate>(error.value).kind).finish();
}

} // namespace corvane::document
