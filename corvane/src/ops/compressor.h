#pragma once
// The Compressor processor: a feed-forward peak compressor with a soft knee, attack and release smoothing of
// the gain reduction, make-up gain and one gain for both channels; its second output reports the smoothed
// reduction in dB. Its state is made off the audio thread; processing and reset run on the audio thread.

#include "tarnel/src/run/engine_kinds.h"
#include "tarnel/src/run/state.h"

#include <cstdint>
#include <memory>

namespace corvane::ops
{

// The six parameters in engine units, in port order.
struct CompressorParams
{
    float threshold;   // dB
    float compression; // 0 none to 1 limiting
    float attack;      // ms
    float release;     // ms
    float knee;        // dB
    float makeup;      // dB

    friend bool operator==(const CompressorParams&, const CompressorParams&) = default;
};

// A one-pole smoothing step: y ← (1 − p) × x + p × y, stored as (1 − p, p).
struct SettlingPole
{
    float gain; // 1 − p
    float pole; // p

    friend bool operator==(const SettlingPole&, const SettlingPole&) = default;
};

// Audio thread. The pole that settles a step to 90 % after `ms` milliseconds at `rate` Hz; a time that gives
// no positive frame count stops ("Settling time must be > 0"), as does a pole on or past the unit circle.
SettlingPole settling_pole(float ms, float rate) noexcept;

class CompressorState final : public tarnel::run::ProcessorState
{
public:
    static const tarnel::run::StateTypeId state_type; // the identity Compressor's signature declares

    // Off the audio thread. Threshold -18 dB, ratio 4, knee 6 dB, attack 10 ms and release 120 ms at `rate`,
    // no make-up, silent detector and no reduction; the first set_params always applies.
    explicit CompressorState(float rate) noexcept;

    tarnel::run::StateTypeId type_id() const noexcept override { return state_type; }
    // Audio thread. Silent detector and no reduction; the next block applies its parameters again.
    void reset() noexcept override;

    // Audio thread. Clamps the parameters (threshold [-60, 0] dB, compression [0, 1], attack [0.1, 200] ms,
    // release [5, 2000] ms, knee [0, 24] dB, make-up [-24, 24] dB; NaN takes the lower bound) and applies
    // them unless they equal bit for bit the last ones applied.
    void set_params(const CompressorParams& params, float rate) noexcept;

    // Audio thread. One frame whose peak level over the channels is `level` (linear, not NaN): updates the
    // detector and the smoothed reduction and returns the linear gain for the frame's samples, make-up
    // included.
    float step(float level) noexcept;

    bool params_set = false;
    CompressorParams applied{}; // the clamped values last applied
    float envelope = 0.0f;
    float envelope_gain = 1.0f; // b
    float envelope_pole = 0.0f; // a
    float threshold = -18.0f;   // dB
    float ratio = 4.0f;
    float knee = 6.0f;      // dB
    float reduction = 0.0f; // smoothed, dB, zero or negative
    SettlingPole release_pole;
    SettlingPole attack_pole;
    float makeup_gain = 1.0f; // linear
};

// Off the audio thread. The initial state at the processor's engine rate.
std::unique_ptr<tarnel::run::ProcessorState> new_compressor_state(const tarnel::run::Processor& processor);

// Audio thread. Input 0 audio (one or two channels), inputs 1 to 6 threshold, compression, attack, release,
// knee and make-up; output 0 the compressed audio, output 1 the smoothed gain reduction in dB per frame. The
// parameters are applied once per block when all six are constant, else at every frame. Always succeeds or
// stops.
tarnel::run::RunResult process_compressor(const tarnel::run::Processor& processor,
                                          tarnel::run::ProcessorCtx& ctx, tarnel::run::ProcessorState* state,
                                          tarnel::run::RunContext& context) noexcept;

} // namespace corvane::ops
