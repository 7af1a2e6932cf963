// The arithmetic kernels: the folds Add, Mul, Min and Max over any number of inputs, and the two-input Sub,
// Div, Modulo, Remainder, Pow and Atan2. Audio thread: every kernel; each dispatches on its element type once
// and runs a loop of the kernel frame with a rule of math/numeric.h.

#include "tarnel/src/std/kernels.h"
#include "tarnel/src/std/loops.h"
#include "tarnel/src/std/math/numeric.h"

namespace tarnel::standard
{

namespace
{

using loops::TypeSet;

// The rules are plain function objects so that the loops inline them.
struct AddRule
{
    template <class T> T operator()(T a, T b) const noexcept { return math::add(a, b); }
};
struct MulRule
{
    template <class T> T operator()(T a, T b) const noexcept { return math::mul(a, b); }
};
// Min and Max skip a NaN input, so a NaN single value leaves the running values as they are, and any other
// single value needs no NaN test of its own in the loop (the fold asks through skips and bind_right).
struct SkipsNaN
{
    template <class T> static bool skips(T value) noexcept
    {
        if constexpr (math::Float<T>)
            return math::is_nan(value);
        else
            return false;
    }
};
struct MinRule : SkipsNaN
{
    template <class T> T operator()(T a, T b) const noexcept { return math::min(a, b); }
    template <class T> static auto bind_right(T value) noexcept
    {
        return [value](T r) { return math::min_of_number(r, value); };
    }
};
struct MaxRule : SkipsNaN
{
    template <class T> T operator()(T a, T b) const noexcept { return math::max(a, b); }
    template <class T> static auto bind_right(T value) noexcept
    {
        return [value](T r) { return math::max_of_number(r, value); };
    }
};
struct SubRule
{
    template <class T> T operator()(T a, T b) const noexcept { return math::sub(a, b); }
};
struct DivRule
{
    template <class T> T operator()(T a, T b) const noexcept { return math::div(a, b); }
};
struct ModuloRule
{
    template <class T> T operator()(T a, T b) const noexcept { return math::modulo(a, b); }
};
struct RemainderRule
{
    template <class T> T operator()(T a, T b) const noexcept { return math::remainder(a, b); }
};
struct PowRule
{
    template <class T> T operator()(T a, T b) const noexcept { return math::pow(a, b); }
};
struct Atan2Rule
{
    template <class T> T operator()(T a, T b) const noexcept { return math::atan2(a, b); }
};

template <class Rule, template <class> class Identity>
void fold(run::ProcessorCtx& ctx, const char* kind) noexcept
{
    loops::dispatch<TypeSet::numbers>(loops::output_element_type(ctx), kind,
                                      [&](auto tag)
                                      {
                                          using T = typename decltype(tag)::type;
                                          loops::variadic_fold<T>(ctx, Identity<T>::value, Rule{});
                                      });
}

template <class T> struct AddIdentity
{
    static constexpr T value = math::add_identity<T>;
};
template <class T> struct MulIdentity
{
    static constexpr T value = math::mul_identity<T>;
};
template <class T> struct MinIdentity
{
    static constexpr T value = math::min_identity<T>;
};
template <class T> struct MaxIdentity
{
    static constexpr T value = math::max_identity<T>;
};

template <TypeSet S, class Rule> void pair(run::ProcessorCtx& ctx, const char* kind) noexcept
{
    loops::dispatch<S>(loops::output_element_type(ctx), kind,
                       [&](auto tag)
                       {
                           using T = typename decltype(tag)::type;
                           loops::pair_map<T>(ctx, Rule{});
                       });
}

} // namespace

void Add::process(run::ProcessorCtx& ctx) noexcept
{
    fold<AddRule, AddIdentity>(ctx, "Add");
}

void Mul::process(run::ProcessorCtx& ctx) noexcept
{
    fold<MulRule, MulIdentity>(ctx, "Mul");
}

void Min::process(run::ProcessorCtx& ctx) noexcept
{
    fold<MinRule, MinIdentity>(ctx, "Min");
}

void Max::process(run::ProcessorCtx& ctx) noexcept
{
    fold<MaxRule, MaxIdentity>(ctx, "Max");
}

void Sub::process(run::ProcessorCtx& ctx) noexcept
{
    pair<TypeSet::numbers, SubRule>(ctx, "Sub");
}

void Div::process(run::ProcessorCtx& ctx) noexcept
{
    pair<TypeSet::numbers, DivRule>(ctx, "Div");
}

void Modulo::process(run::ProcessorCtx& ctx) noexcept
{
    pair<TypeSet::numbers, ModuloRule>(ctx, "Modulo");
}

void Remainder::process(run::ProcessorCtx& ctx) noexcept
{
    pair<TypeSet::numbers, RemainderRule>(ctx, "Remainder");
}

void Pow::process(run::ProcessorCtx& ctx) noexcept
{
    pair<TypeSet::floats, PowRule>(ctx, "Pow");
}

void Atan2::process(run::ProcessorCtx& ctx) noexcept
{
    pair<TypeSet::floats, Atan2Rule>(ctx, "Atan2");
}

} // namespace tarnel::standard
