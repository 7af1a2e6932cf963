// The Clamp kernel: input 0 limited to the range of inputs 1 and 2, bounds swapped when crossed and a NaN
// bound bounding nothing. Audio thread; its own three-operand loop over the kernel frame's operand reading.

#include "tarnel/src/std/kernels.h"
#include "tarnel/src/std/loops.h"
#include "tarnel/src/std/math/numeric.h"

namespace tarnel::standard
{

namespace
{

// One operand as a run with a step: a slice steps by one, a single value by zero.
template <class T> struct Run
{
    const T* values;
    std::size_t step;
    T single;
};

template <class T> Run<T> run_of(const loops::Piecewise<T>& operand) noexcept
{
    if (operand.is_value())
        return {nullptr, 0, operand.value()};
    return {operand.slice().data(), 1, T{}};
}

template <class T> std::size_t common_length(std::size_t length, const loops::Piecewise<T>& operand) noexcept
{
    return operand.is_value() ? length : std::min(length, operand.slice().size());
}

template <class T> void clamp_block(const run::ProcessorCtx& ctx) noexcept
{
    loops::Piecewise<T> x = loops::read_input<T>(ctx, 0);
    loops::Piecewise<T> lo = loops::read_input<T>(ctx, 1);
    loops::Piecewise<T> hi = loops::read_input<T>(ctx, 2);
    std::span<T> out = loops::flat_output<T>(ctx);
    if (x.is_value() && lo.is_value() && hi.is_value())
    {
        loops::fill(out, math::clamp(x.value(), lo.value(), hi.value()));
        return;
    }
    std::size_t n = common_length(common_length(common_length(out.size(), x), lo), hi);
    if (lo.is_value() && hi.is_value())
    {
        // Single-valued bounds are ordered once for the block; x is then a slice.
        math::Bounds<T> bounds = math::order_bounds(lo.value(), hi.value());
        loops::map_into(out.data(), x.slice().data(), n,
                        [bounds](T v) noexcept { return math::clamp_ordered(v, bounds); });
        return;
    }
    Run<T> xs = run_of(x), los = run_of(lo), his = run_of(hi);
    T* __restrict o = out.data();
    for (std::size_t i = 0; i < n; ++i)
    {
        T xi = xs.step ? xs.values[i] : xs.single;
        T loi = los.step ? los.values[i] : los.single;
        T hii = his.step ? his.values[i] : his.single;
        o[i] = math::clamp(xi, loi, hii);
    }
}

} // namespace

void Clamp::process(run::ProcessorCtx& ctx) noexcept
{
    loops::dispatch<loops::TypeSet::numbers>(loops::output_element_type(ctx), "Clamp",
                                             [&](auto tag)
                                             {
                                                 using T = typename decltype(tag)::type;
                                                 clamp_block<T>(ctx);
                                             });
}

} // namespace tarnel::standard
