// The LFO phase chain and shapes, and the random source.

#include "corvane/src/build/modulators.h"

#include "corvane/src/build/node_ops.h"

#include <bit>
#include <utility>

namespace corvane::build
{

using namespace nodes;

tarnel::hir::ExprId compile_lfo_phase(HirBuilder& builder, ExprId position, ExprId rate)
{
    const ExprId rate_f64 = bind_cast(builder, rate, PrimitiveType::f64, "lfo_rate_f64", Timing::uniform);
    const ExprId sample_rate = builder.push_expr(tarnel::hir::SampleRate{});
    const ExprId sample_rate_f64 =
        bind_cast(builder, sample_rate, PrimitiveType::f64, "sample_rate_f64", Timing::uniform);
    const ExprId per_sample =
        bind_apply(builder, element_wise<tarnel::ops::Div>(2, PrimitiveType::f64, Timing::uniform),
                   {rate_f64, sample_rate_f64}, "lfo_cycles_per_sample", uniform_ty(PrimitiveType::f64));
    // A stream times a one-lane uniform.
    tarnel::ops::Operator mul(tarnel::ops::Mul{tarnel::ops::ElementWiseSignature{
        {port(PrimitiveType::f64), port(PrimitiveType::f64, Timing::uniform)}, port(PrimitiveType::f64)}});
    return bind_apply(builder, std::move(mul), {position, per_sample}, "lfo_phase",
                      stream_ty(PrimitiveType::f64));
}

tarnel::hir::ExprId compile_lfo_shape(HirBuilder& builder, ExprId phase, bool bipolar, std::string name)
{
    const Ty f64s = stream_ty(PrimitiveType::f64);
    ExprId wave;
    if (bipolar)
        wave = bind_apply(builder, tarnel::ops::Operator(tarnel::ops::Sin{port(PrimitiveType::f64)}), {phase},
                          "lfo_sin_f64", f64s);
    else
    {
        const ExprId cos =
            bind_apply(builder, tarnel::ops::Operator(tarnel::ops::Cos{port(PrimitiveType::f64)}), {phase},
                       "lfo_cos_f64", f64s);
        const ExprId rise = bind_apply(builder, element_wise<tarnel::ops::Sub>(2, PrimitiveType::f64),
                                       {literal(builder, 1.0), cos}, "lfo_rise_f64", f64s);
        wave = bind_apply(builder, element_wise<tarnel::ops::Mul>(2, PrimitiveType::f64),
                          {rise, literal(builder, 0.5)}, "lfo_unipolar_f64", f64s);
    }
    return bind_cast(builder, wave, PrimitiveType::f32, std::move(name));
}

tarnel::hir::ExprId compile_random(HirBuilder& builder, std::uint64_t seed, bool bipolar, ExprId trigger_key,
                                   ExprId instance_key, std::string name)
{
    // The float just above 1.0, so that 1.0 itself can come out.
    const float high = std::bit_cast<float>(0x3F800001u);
    tarnel::ops::Operator hash(tarnel::ops::HashFloatUniform{seed, bipolar ? -1.0f : 0.0f, high, 2});
    return bind_apply(builder, std::move(hash), {trigger_key, instance_key}, std::move(name),
                      stream_ty(PrimitiveType::f32));
}

} // namespace corvane::build
