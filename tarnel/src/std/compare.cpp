// The comparison kernels: Equal and NotEqual compare input 0 with every later input, the four orderings
// compare input 0 with input 1; all over I32, I64, F32 or F64 into Bool. Audio thread: every kernel; each
// dispatches on input 0's element type once. Floats compare by IEC 60559: false on NaN but for !=.

#include "tarnel/src/std/kernels.h"
#include "tarnel/src/std/loops.h"

namespace tarnel::standard
{

namespace
{

using loops::TypeSet;

// Without inputs the F32 instance runs; it only leaves the start value in place.
template <bool Conjunction, class P>
void variadic(run::ProcessorCtx& ctx, const char* kind, bool start, P p) noexcept
{
    data_type::PrimitiveType type =
        loops::stored_input_element_type(ctx).value_or(data_type::PrimitiveType::f32);
    loops::dispatch<TypeSet::numbers>(type, kind,
                                      [&](auto tag)
                                      {
                                          using T = typename decltype(tag)::type;
                                          loops::variadic_compare<T, Conjunction>(ctx, start, p);
                                      });
}

// Input 0 is required: a stage without it stops with the index-out-of-bounds text.
template <class P> void ordering(run::ProcessorCtx& ctx, const char* kind, P p) noexcept
{
    loops::dispatch<TypeSet::numbers>(loops::input_at(ctx, 0).element_type().element(), kind,
                                      [&](auto tag)
                                      {
                                          using T = typename decltype(tag)::type;
                                          loops::pair_compare<T>(ctx, p);
                                      });
}

} // namespace

void Equal::process(run::ProcessorCtx& ctx) noexcept
{
    variadic<true>(ctx, "Equal", true, [](auto a, auto b) noexcept { return a == b; });
}

void NotEqual::process(run::ProcessorCtx& ctx) noexcept
{
    variadic<false>(ctx, "NotEqual", false, [](auto a, auto b) noexcept { return a != b; });
}

void LessThan::process(run::ProcessorCtx& ctx) noexcept
{
    ordering(ctx, "LessThan", [](auto a, auto b) noexcept { return a < b; });
}

void LessOrEqual::process(run::ProcessorCtx& ctx) noexcept
{
    ordering(ctx, "LessOrEqual", [](auto a, auto b) noexcept { return a <= b; });
}

void GreaterThan::process(run::ProcessorCtx& ctx) noexcept
{
    ordering(ctx, "GreaterThan", [](auto a, auto b) noexcept { return a > b; });
}

void GreaterOrEqual::process(run::ProcessorCtx& ctx) noexcept
{
    ordering(ctx, "GreaterOrEqual", [](auto a, auto b) noexcept { return a >= b; });
}

} // namespace tarnel::standard
