// The parameters of the modulator kinds.

#include "corvane/src/document/clip/modulation/modulator.h"

#include <cmath>

namespace corvane::document::clip::modulation
{

namespace
{

// Both alternatives of the variant carry a `bipolar` field, so one generic visitor serves them,
// and a kind without that field would not compile. The pointer leads into `content` and lasts
// until another alternative is put there.
bool* bipolar_of(ModulatorContent& content) noexcept
{
    return std::visit([](auto& kind) { return &kind.bipolar; }, content);
}

float clamp_frequency(float hertz) noexcept
{
    // Tested first, so that a NaN or an infinity never reaches the comparisons below.
    if (!std::isfinite(hertz))
        return 1.0f;
    // Finite rates are pulled to the nearer end: 0 and -3 both give 0.01, 50 gives 20.
    if (hertz < 0.01f)
        return 0.01f;
    if (hertz > 20.0f)
        return 20.0f;
    return hertz;
}

} // namespace

std::optional<ScalarValue> Modulator::param_value(const ModulatorParamId& param) const
{
    if (param.view() == "bipolar")
        return ScalarValue::boolean(std::visit([](const auto& kind) { return kind.bipolar; }, content));
    if (const LfoModulator* lfo = std::get_if<LfoModulator>(&content);
        lfo != nullptr && param.view() == "frequency")
        return ScalarValue::decimal(lfo->frequency);
    return std::nullopt;
}

std::optional<ScalarValue> Modulator::set_param_value(const ModulatorParamId& param, const ScalarValue& value)
{
    if (param.view() == "bipolar")
    {
        // The value's kind is checked before any write, so a refused value leaves the flag as it
        // was.
        const bool* flag = value.as_bool();
        if (flag == nullptr)
            return std::nullopt;
        bool* bipolar = bipolar_of(content);
        bool previous = *bipolar;
        *bipolar = *flag;
        return ScalarValue::boolean(previous);
    }
    LfoModulator* lfo = std::get_if<LfoModulator>(&content);
    const float* hertz = value.as_decimal();
    if (lfo == nullptr || hertz == nullptr || param.view() != "frequency")
        return std::nullopt;
    // Read before the store, so the answer is the rate that was held, not the one asked for: at 5,
    // setting 50 stores 20 and answers 5.
    float previous = lfo->frequency;
    lfo->frequency = clamp_frequency(*hertz);
    return ScalarValue::decimal(previous);
}

} // namespace corvane::document::clip::modulation
