#pragma once
// A signal source built into a clip: a low-frequency oscillator or a random source, with the fields it shows
// as parameters. Part of the document: control thread.

#include "corvane/src/document/text_id.h"
#include "corvane/src/document/value_kind.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace corvane::document::clip::modulation
{

struct RandomModulator
{
    // Makes the sequence repeatable.
    std::uint64_t seed;
    // Centred on zero when true; at or above zero when false.
    bool bipolar;

    friend bool operator==(const RandomModulator&, const RandomModulator&) = default;
};

struct LfoModulator
{
    // Cycles per second, kept within 0.01..=20 by the parameter setter.
    float frequency;
    bool bipolar;

    friend bool operator==(const LfoModulator&, const LfoModulator&) = default;
};

// Stored as "random" and "lfo", in this order.
using ModulatorContent = std::variant<RandomModulator, LfoModulator>;

struct Modulator
{
    // Absent rather than empty.
    std::optional<std::string> name;
    ModulatorContent content;

    // "bipolar" (Bool) on either kind, "frequency" (Decimal) on an LFO; none for any other id.
    std::optional<ScalarValue> param_value(const ModulatorParamId& param) const;
    // Stores the value and answers the previous one; none, changing nothing, for an id the kind does not have
    // or a value of the wrong kind. An LFO frequency is kept within 0.01..=20, and one that is not finite
    // becomes 1.
    std::optional<ScalarValue> set_param_value(const ModulatorParamId& param, const ScalarValue& value);

    friend bool operator==(const Modulator&, const Modulator&) = default;
};

} // namespace corvane::document::clip::modulation
