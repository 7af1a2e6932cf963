#pragma once
// The Distortion processor: drive, bias, one of six curves with antiderivative anti-aliasing, the shaped
// bias taken back out, a 10 Hz DC blocker, output gain and dry/wet mix. Each audio channel keeps its own
// shaping memories and DC blocker, made by the first block that needs them. The state is made off the audio
// thread; everything else runs on the audio thread.

#include "corvane/src/ops/distortion_curve.h"
#include "corvane/src/ops/frame.h"
#include "tarnel/src/run/engine_kinds.h"
#include "tarnel/src/run/state.h"
#include "wobrix/src/core/filter/first_order/one_pole_one_zero.h"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>

namespace corvane::ops
{

// The last input of an antiderivative anti-aliased curve and the curve's F there.
struct AdaaMemory
{
    double last = 0;
    double antiderivative = 0;
};

// Audio thread. One step of first-order antiderivative anti-aliasing of Curve at v: the difference quotient
// of F since the last input, or f at the midpoint when the two inputs lie within 1e-6 (where the quotient
// loses its digits). A non-finite v yields f(v) and leaves the memory as it was, so that one bad frame does
// not poison every later one.
template <class Curve> double adaa(AdaaMemory& memory, double v) noexcept
{
    if (!std::isfinite(v)) [[unlikely]]
        return Curve::f(v);
    double antiderivative = Curve::antiderivative(v);
    double difference = v - memory.last;
    double y = std::abs(difference) < 1e-6 ? Curve::f(0.5 * v + 0.5 * memory.last)
                                           : (antiderivative - memory.antiderivative) / difference;
    memory = {v, antiderivative};
    return y;
}

// The per-frame parameters of one block: drive and output gain as linear gains, bias, mix (0 dry, 1 wet).
struct DistortionParameters
{
    Piecewise<float> drive;
    Piecewise<float> bias;
    Piecewise<float> output;
    Piecewise<float> mix;
};

// One audio channel's shaping memories and DC blocker. Audio thread.
class DistortionChannel
{
public:
    // Audio thread. Both memories at input 0 (F(0) = 0 on every curve) and the DC blocker of
    // `normalized_cutoff` (cutoff / engine rate), which stops the program outside (0, 0.5) or where its
    // pole rounds to 1.
    DistortionChannel(double normalized_cutoff, DistortionCurve curve) noexcept;

    DistortionCurve curve() const noexcept { return curve_; }
    const AdaaMemory& shaped_memory() const noexcept { return shaped_; }
    const AdaaMemory& bias_memory() const noexcept { return bias_; }

    // Audio thread. Switches the curve in place: the stored inputs and the DC blocker stay, both stored
    // antiderivatives are taken again with the new curve's F so that the next difference quotient makes no
    // jump. The same curve changes nothing.
    void set_curve(DistortionCurve curve) noexcept;

    // Audio thread. Frames [start, end) of one channel with the current curve, in chunks of at most 64 on
    // the stack: the driven values of a chunk, then their shaping and DC blocking, then the mix.
    void process(const AudioPair& audio, const DistortionParameters& parameters, std::size_t start,
                 std::size_t end) noexcept;

private:
    template <class Curve>
    void process_chunk(const AudioPair& audio, const DistortionParameters& parameters, std::size_t start,
                       std::size_t count) noexcept;

    DistortionCurve curve_;
    AdaaMemory shaped_;
    AdaaMemory bias_;
    wobrix::core::filter::first_order::OnePoleOneZero dc_blocker_;
};

class DistortionState final : public tarnel::run::ProcessorState
{
public:
    static const tarnel::run::StateTypeId state_type; // the identity Distortion's signature declares

    tarnel::run::StateTypeId type_id() const noexcept override { return state_type; }
    // Audio thread. Both channels absent: the next block starts from fresh memories and a DC blocker for
    // the engine rate it runs at.
    void reset() noexcept override;

    std::array<std::optional<DistortionChannel>, 2> channels;
};

// Off the audio thread. Both channels absent.
std::unique_ptr<tarnel::run::ProcessorState> new_distortion_state(const tarnel::run::Processor& processor);

// Audio thread. Input 0 audio (one or two channels); inputs 1 to 5 drive, bias, output gain, mix and curve
// code (F32 parameters); output 0 the distorted audio. The frames are walked in runs of equal curve code.
// Always succeeds or stops.
tarnel::run::RunResult process_distortion(const tarnel::run::Processor& processor,
                                          tarnel::run::ProcessorCtx& ctx, tarnel::run::ProcessorState* state,
                                          tarnel::run::RunContext& context) noexcept;

} // namespace corvane::ops
