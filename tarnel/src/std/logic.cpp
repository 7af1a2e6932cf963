// The logic kernels All, Any and None (folds of truth values) and Not (an inversion, events included), over
// Bool or F32 inputs into Bool. Audio thread: every kernel; each dispatches on input 0's element type once.

#include "tarnel/src/std/kernels.h"
#include "tarnel/src/std/loops.h"
#include "tarnel/src/std/math/numeric.h"

namespace tarnel::standard
{

namespace
{

using loops::TypeSet;

// Without inputs the F32 instance runs; it only leaves the start value in place.
template <bool Conjunction> void truth_fold(run::ProcessorCtx& ctx, const char* kind, bool start) noexcept
{
    data_type::PrimitiveType type =
        loops::stored_input_element_type(ctx).value_or(data_type::PrimitiveType::f32);
    loops::dispatch<TypeSet::bool_f32>(type, kind,
                                       [&](auto tag)
                                       {
                                           using T = typename decltype(tag)::type;
                                           loops::logic_fold<T, Conjunction>(ctx, start);
                                       });
}

} // namespace

void All::process(run::ProcessorCtx& ctx) noexcept
{
    truth_fold<true>(ctx, "All", true);
}

void Any::process(run::ProcessorCtx& ctx) noexcept
{
    truth_fold<false>(ctx, "Any", false);
}

void None::process(run::ProcessorCtx& ctx) noexcept
{
    truth_fold<false>(ctx, "None", false);
    std::span<std::uint8_t> out = loops::as_bytes(loops::flat_output<bool>(ctx));
    loops::combine_value(out.data(), std::uint8_t{1}, out.size(),
                         [](std::uint8_t e, std::uint8_t one) noexcept -> std::uint8_t { return e ^ one; });
}

void Not::process(run::ProcessorCtx& ctx) noexcept
{
    loops::dispatch<TypeSet::bool_f32>(loops::cut_input_element_type(ctx), "Not",
                                       [&](auto tag)
                                       {
                                           using T = typename decltype(tag)::type;
                                           // An F32 is false exactly at ±0.0, so its inversion is x == 0.
                                           loops::unary_map<T, bool>(
                                               ctx,
                                               [](T x) noexcept
                                               {
                                                   if constexpr (std::is_same_v<T, bool>)
                                                       return !x;
                                                   else
                                                       return x == 0.0f;
                                               });
                                       });
}

} // namespace tarnel::standard
