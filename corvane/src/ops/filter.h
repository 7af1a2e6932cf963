#pragma once
// The Filter processor: a second-order state-variable filter (low-pass, high-pass, band-pass, notch) over
// one or two channels whose cutoff, resonance and mode may change at every frame. Its state is made off the
// audio thread; processing and reset run on the audio thread.

#include "tarnel/src/run/engine_kinds.h"
#include "tarnel/src/run/state.h"
#include "wobrix/src/core/filter/second_order/state_variable.h"

#include <array>
#include <memory>

namespace corvane::ops
{

// One coefficient set shared by both channels, and each channel's integrators.
class FilterState final : public tarnel::run::ProcessorState
{
public:
    static const tarnel::run::StateTypeId state_type; // the identity Filter's signature declares

    tarnel::run::StateTypeId type_id() const noexcept override { return state_type; }
    // Audio thread. The identity filter with an empty cache and silent integrators: the next block
    // recomputes its coefficients.
    void reset() noexcept override;

    wobrix::core::filter::second_order::SvfCoefficients coefficients;
    std::array<wobrix::core::filter::second_order::SvfIntegrators, 2> channels{};
};

// One set of parameter values made ready for the coefficients.
struct FilterSetting
{
    wobrix::core::filter::second_order::FilterMode mode;
    float normalized_cutoff; // within [0.00001, 0.49]
    float q;                 // within [0.1, 10]
};

// Audio thread. Cutoff (Hz) limited to [20, 20000] and to max(0.49 × rate, 20), a NaN cutoff taking that
// upper limit; normalised by `rate` and limited to [0.00001, 0.49]. Resonance limited to [0.1, 10] (NaN
// gives 0.1). Mode rounded to the nearest whole number, halves away from zero; NaN and anything below 1 give
// low-pass, anything above 3 notch.
FilterSetting condition_filter(float cutoff, float resonance, float mode, float rate) noexcept;

// Off the audio thread. The identity filter.
std::unique_ptr<tarnel::run::ProcessorState> new_filter_state(const tarnel::run::Processor& processor);

// Audio thread. Input 0 audio (one or two channels), inputs 1 to 3 cutoff (Hz), resonance (Q) and mode;
// output 0 the filtered audio. The rate is the reciprocal of the host's sample period. Coefficients once per
// block when all three parameters are constant, else per frame through the cache. Always succeeds or stops.
tarnel::run::RunResult process_filter(const tarnel::run::Processor& processor, tarnel::run::ProcessorCtx& ctx,
                                      tarnel::run::ProcessorState* state,
                                      tarnel::run::RunContext& context) noexcept;

} // namespace corvane::ops
