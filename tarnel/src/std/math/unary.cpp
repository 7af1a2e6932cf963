// The one-input math kernels Abs, Negate, Sin, Cos, Tan, Exp, Log, Sqrt, Ceil, Floor, Round, Trunc and Fract.
// Audio thread: every kernel; each dispatches on output 0's element type once and runs the unary map (dense
// values, or event payloads through the event path) with a rule of math/numeric.h.

#include "tarnel/src/std/kernels.h"
#include "tarnel/src/std/loops.h"
#include "tarnel/src/std/math/numeric.h"

namespace tarnel::standard
{

namespace
{

using loops::TypeSet;

// `rule` is a generic lambda over the element type; only the supported types instantiate it.
template <TypeSet S, class Rule> void unary(run::ProcessorCtx& ctx, const char* kind, Rule rule) noexcept
{
    loops::dispatch<S>(loops::output_element_type(ctx), kind,
                       [&](auto tag)
                       {
                           using T = typename decltype(tag)::type;
                           loops::unary_map<T, T>(ctx, rule);
                       });
}

} // namespace

void Abs::process(run::ProcessorCtx& ctx) noexcept
{
    unary<TypeSet::numbers>(ctx, "Abs", [](auto x) noexcept { return math::abs(x); });
}

void Negate::process(run::ProcessorCtx& ctx) noexcept
{
    unary<TypeSet::numbers>(ctx, "Negate", [](auto x) noexcept { return math::negate(x); });
}

void Sin::process(run::ProcessorCtx& ctx) noexcept
{
    unary<TypeSet::floats>(ctx, "Sin", [](auto x) noexcept { return math::sin_turns(x); });
}

void Cos::process(run::ProcessorCtx& ctx) noexcept
{
    unary<TypeSet::floats>(ctx, "Cos", [](auto x) noexcept { return math::cos_turns(x); });
}

void Tan::process(run::ProcessorCtx& ctx) noexcept
{
    unary<TypeSet::floats>(ctx, "Tan", [](auto x) noexcept { return math::tan_turns(x); });
}

void Exp::process(run::ProcessorCtx& ctx) noexcept
{
    unary<TypeSet::floats>(ctx, "Exp", [](auto x) noexcept { return math::exp(x); });
}

void Log::process(run::ProcessorCtx& ctx) noexcept
{
    unary<TypeSet::floats>(ctx, "Log", [](auto x) noexcept { return math::log(x); });
}

void Sqrt::process(run::ProcessorCtx& ctx) noexcept
{
    unary<TypeSet::floats>(ctx, "Sqrt", [](auto x) noexcept { return math::sqrt(x); });
}

void Ceil::process(run::ProcessorCtx& ctx) noexcept
{
    unary<TypeSet::floats>(ctx, "Ceil", [](auto x) noexcept { return math::ceil(x); });
}

void Floor::process(run::ProcessorCtx& ctx) noexcept
{
    unary<TypeSet::floats>(ctx, "Floor", [](auto x) noexcept { return math::floor(x); });
}

void Round::process(run::ProcessorCtx& ctx) noexcept
{
    unary<TypeSet::floats>(ctx, "Round", [](auto x) noexcept { return math::round(x); });
}

void Trunc::process(run::ProcessorCtx& ctx) noexcept
{
    unary<TypeSet::floats>(ctx, "Trunc", [](auto x) noexcept { return math::trunc(x); });
}

void Fract::process(run::ProcessorCtx& ctx) noexcept
{
    unary<TypeSet::floats>(ctx, "Fract", [](auto x) noexcept { return math::fract(x); });
}

} // namespace tarnel::standard
