#pragma once
// The Bitcrusher processor: sample and hold at a lower rate through a fractional phase shared by both
// channels, rounding of each held sample to a step of 2^(1 - bits), and a dry/wet mix. The state is made off
// the audio thread; everything else runs on the audio thread.

#include "tarnel/src/run/engine_kinds.h"
#include "tarnel/src/run/state.h"

#include <array>
#include <limits>
#include <memory>

namespace corvane::ops
{

class BitcrusherState final : public tarnel::run::ProcessorState
{
public:
    static const tarnel::run::StateTypeId state_type; // the identity Bitcrusher's signature declares

    tarnel::run::StateTypeId type_id() const noexcept override { return state_type; }
    // Audio thread. Back to the creation values: the next frame samples.
    void reset() noexcept override;

    // The sample-and-hold accumulator; +∞ makes the next frame take a new sample whatever the rate.
    double phase = std::numeric_limits<double>::infinity();
    std::array<float, 2> held{0.0f, 0.0f}; // per channel
};

// Off the audio thread. Phase +∞, held samples 0.
std::unique_ptr<tarnel::run::ProcessorState> new_bitcrusher_state(const tarnel::run::Processor& processor);

// Audio thread. The held sample rounded to a multiple of `step`, ties to even, keeping its sign; where that
// is not finite (a step of 0 or ∞, a NaN sample) the held sample unrounded.
float crush(float held, float step) noexcept;

// Audio thread. Input 0 audio (one or two channels); inputs 1 to 3 bits, target rate in Hz and mix (F32
// parameters); output 0 the crushed audio. Always succeeds or stops.
tarnel::run::RunResult process_bitcrusher(const tarnel::run::Processor& processor,
                                          tarnel::run::ProcessorCtx& ctx, tarnel::run::ProcessorState* state,
                                          tarnel::run::RunContext& context) noexcept;

} // namespace corvane::ops
