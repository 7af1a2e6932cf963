// The run machine's dispatch of one stage to its kind's processing: the standard kinds' kernels live in this
// layer, the engine's kinds behind the table it installs. Audio thread.

#include "base/src/stop.h"
#include "tarnel/src/run/engine_kinds.h"
#include "tarnel/src/run/machine.h"
#include "tarnel/src/run/plan.h"
#include "tarnel/src/run/processor.h"
#include "tarnel/src/std/kernels.h"
#include "tarnel/src/std/math/numeric.h"
#include "tarnel/src/std/math/stream_kernels.h"
#include "tarnel/src/std/processors.h"

#include <cstring>

namespace tarnel::run
{

namespace p = processors;

std::uint32_t whole_dense_outputs(const Processor& processor) noexcept
{
    // Every path of these kinds' loops sets the whole output or stops: the folds Add, Mul, Min and Max, the
    // truth folds All, None and Any, and Equal and NotEqual, which write their start value where a short
    // operand ends. The pair and unary maps leave such elements as they are, so their buffers stay zeroed.
    // The engine's kinds say it in their table.
    std::size_t kind = processor.kind();
    if (kind >= EngineKinds::first_kind && kind < EngineKinds::first_kind + EngineKinds::count)
        return engine_whole_outputs(kind);
    switch (kind)
    {
    case 6:
    case 7:
    case 8:
    case 11:
    case 22:
    case 31:
    case 32:
    case 37:
    case 38:
        return 1;
    default:
        return 0;
    }
}

namespace
{

// Two single values go through the same rule the kernel's loop applies to them (a fold of two values is its
// rule on the pair, with no identity folded in). Add and Mul commute, so the compiler may put either operand
// first, and with two NaNs the payload of the result follows that order: such a pair is left to the kernel.
template <class T, T (*Rule)(T, T) noexcept, bool Commutes>
bool scalar_rule(const void* a, const void* b, void* out) noexcept
{
    T x;
    T y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    if constexpr (Commutes && standard::math::Float<T>)
        if (standard::math::is_nan(x) && standard::math::is_nan(y))
            return false;
    T result = Rule(x, y);
    std::memcpy(out, &result, sizeof result);
    return true;
}

template <template <class> class Rule> ScalarKernel for_element(data_type::PrimitiveType element) noexcept
{
    switch (element)
    {
    case data_type::PrimitiveType::i32:
        return Rule<std::int32_t>::kernel;
    case data_type::PrimitiveType::i64:
        return Rule<std::int64_t>::kernel;
    case data_type::PrimitiveType::f32:
        return Rule<float>::kernel;
    case data_type::PrimitiveType::f64:
        return Rule<double>::kernel;
    default:
        return nullptr;
    }
}

#define TARNEL_SCALAR_RULE(Name, function, commutes)                                                         \
    template <class T> struct Name                                                                           \
    {                                                                                                        \
        static T apply(T a, T b) noexcept { return standard::math::function(a, b); }                         \
        static constexpr ScalarKernel kernel = scalar_rule<T, &Name::apply, commutes>;                       \
    }
TARNEL_SCALAR_RULE(AddScalar, add, true);
TARNEL_SCALAR_RULE(MulScalar, mul, true);
TARNEL_SCALAR_RULE(MinScalar, min, false);
TARNEL_SCALAR_RULE(MaxScalar, max, false);
TARNEL_SCALAR_RULE(SubScalar, sub, false);
TARNEL_SCALAR_RULE(DivScalar, div, false);
TARNEL_SCALAR_RULE(ModuloScalar, modulo, false);
#undef TARNEL_SCALAR_RULE

// A comparison of two one-element inputs into one Bool, as the comparison kernels compute it with two inputs
// (Equal and NotEqual combine their start value with the one comparison, which leaves it as it is); floats
// compare by IEC 60559, so a NaN is unequal to everything.
template <class T, bool (*Rule)(T, T) noexcept>
bool scalar_compare(const void* a, const void* b, void* out) noexcept
{
    T x;
    T y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    bool result = Rule(x, y);
    std::memcpy(out, &result, sizeof result);
    return true;
}

#define TARNEL_SCALAR_COMPARE(Name, op)                                                                      \
    template <class T> struct Name                                                                           \
    {                                                                                                        \
        static bool apply(T a, T b) noexcept { return a op b; }                                              \
        static constexpr ScalarKernel kernel = scalar_compare<T, &Name::apply>;                              \
    }
TARNEL_SCALAR_COMPARE(EqualScalar, ==);
TARNEL_SCALAR_COMPARE(NotEqualScalar, !=);
TARNEL_SCALAR_COMPARE(LessThanScalar, <);
TARNEL_SCALAR_COMPARE(LessOrEqualScalar, <=);
TARNEL_SCALAR_COMPARE(GreaterThanScalar, >);
TARNEL_SCALAR_COMPARE(GreaterOrEqualScalar, >=);
#undef TARNEL_SCALAR_COMPARE

// The truth folds of two one-element Bool or F32 inputs into one Bool: All is both truths, Any either, None
// neither; Not (one input, read as `a`; `b` is not looked at) the inversion, an F32 being false exactly at
// ±0.0.
enum class TruthRule : std::uint8_t
{
    all,
    any,
    none,
    invert,
};

template <class T, TruthRule Rule> bool scalar_truth(const void* a, const void* b, void* out) noexcept
{
    T x;
    std::memcpy(&x, a, sizeof x);
    bool result = false;
    if constexpr (Rule == TruthRule::invert)
        result = !standard::math::truth(x);
    else
    {
        T y;
        std::memcpy(&y, b, sizeof y);
        bool either = standard::math::truth(x) || standard::math::truth(y);
        if constexpr (Rule == TruthRule::all)
            result = standard::math::truth(x) && standard::math::truth(y);
        else if constexpr (Rule == TruthRule::any)
            result = either;
        else
            result = !either;
    }
    std::memcpy(out, &result, sizeof result);
    return true;
}

template <TruthRule Rule> ScalarKernel truth_for_element(data_type::PrimitiveType operand) noexcept
{
    switch (operand)
    {
    case data_type::PrimitiveType::bool_:
        return scalar_truth<bool, Rule>;
    case data_type::PrimitiveType::f32:
        return scalar_truth<float, Rule>;
    default:
        return nullptr;
    }
}

} // namespace

ScalarKernel scalar_kernel(const Processor& processor, std::size_t inputs, data_type::PrimitiveType operand,
                           data_type::PrimitiveType result) noexcept
{
    const bool bool_result = result == data_type::PrimitiveType::bool_;
    if (inputs == 1)
        return processor.kind() == 9 && bool_result ? truth_for_element<TruthRule::invert>(operand) : nullptr;
    if (inputs > 2)
    {
        // The pair kernel of a kind whose result over more inputs is the pair's folded from the left and
        // whose pair result is again an operand: All and Any over Bool, and Add, Mul, Min and Max over
        // integers, which wrap and order exactly in any grouping.
        const std::size_t kind = processor.kind();
        if (operand == data_type::PrimitiveType::bool_ && bool_result && (kind == 6 || kind == 8))
            return kind == 6 ? truth_for_element<TruthRule::all>(operand)
                             : truth_for_element<TruthRule::any>(operand);
        const bool integer = operand == result && (operand == data_type::PrimitiveType::i32 ||
                                                   operand == data_type::PrimitiveType::i64);
        if (!integer || (kind != 11 && kind != 22 && kind != 37 && kind != 38))
            return nullptr;
        return scalar_kernel(processor, 2, operand, result);
    }
    if (inputs != 2)
        return nullptr;
    if (bool_result)
    {
        // The comparison kinds over a number type, the truth folds over Bool or F32; all write Bool.
        switch (processor.kind())
        {
        case 31:
            return for_element<EqualScalar>(operand);
        case 32:
            return for_element<NotEqualScalar>(operand);
        case 33:
            return for_element<LessThanScalar>(operand);
        case 34:
            return for_element<LessOrEqualScalar>(operand);
        case 35:
            return for_element<GreaterThanScalar>(operand);
        case 36:
            return for_element<GreaterOrEqualScalar>(operand);
        case 6:
            return truth_for_element<TruthRule::all>(operand);
        case 8:
            return truth_for_element<TruthRule::any>(operand);
        case 7:
            return truth_for_element<TruthRule::none>(operand);
        default:
            return nullptr;
        }
    }
    if (operand != result)
        return nullptr;
    const data_type::PrimitiveType element = result;
    // The kinds whose kernel, given two one-element inputs and a one-element output of the same number
    // type, writes the rule of the pair and nothing else.
    switch (processor.kind())
    {
    case 11:
        return for_element<AddScalar>(element);
    case 22:
        return for_element<MulScalar>(element);
    case 37:
        return for_element<MinScalar>(element);
    case 38:
        return for_element<MaxScalar>(element);
    case 28:
        return for_element<SubScalar>(element);
    case 16:
        return for_element<DivScalar>(element);
    case 21:
        return for_element<ModuloScalar>(element);
    default:
        return nullptr;
    }
}

StreamKernel stream_kernel(const Processor& processor, data_type::PrimitiveType element) noexcept
{
    using standard::PlannedArithmetic;
    switch (processor.kind())
    {
    case 11:
        return standard::arithmetic_stream_kernel(PlannedArithmetic::add, element);
    case 22:
        return standard::arithmetic_stream_kernel(PlannedArithmetic::mul, element);
    case 37:
        return standard::arithmetic_stream_kernel(PlannedArithmetic::min, element);
    case 38:
        return standard::arithmetic_stream_kernel(PlannedArithmetic::max, element);
    case 28:
        return standard::arithmetic_stream_kernel(PlannedArithmetic::sub, element);
    case 16:
        return standard::arithmetic_stream_kernel(PlannedArithmetic::div, element);
    default:
        return nullptr;
    }
}

ChainKind chain_kind(const Processor& processor) noexcept
{
    switch (processor.kind())
    {
    case 11:
        return ChainKind::add;
    case 22:
        return ChainKind::mul;
    case 37:
        return ChainKind::min;
    case 38:
        return ChainKind::max;
    case 28:
        return ChainKind::sub;
    case 16:
        return ChainKind::div;
    default:
        return ChainKind::none;
    }
}

bool single_nan_declines(const Processor& processor) noexcept
{
    return processor.kind() == 11 || processor.kind() == 22;
}

RunResult Processor::process(ProcessorCtx& ctx, ProcessorState* state, RunContext& context) const noexcept
{
    // The element-wise kinds have no error result: their kernel writes output 0 and the stage succeeds.
    auto kernel = [&ctx](void (*run)(ProcessorCtx&) noexcept) -> RunResult
    {
        run(ctx);
        return {};
    };
    switch (kind())
    {
    case 0:
        return standard::constant(std::get<p::Constant>(payload_).value, ctx);
    case 1:
        return standard::merge(ctx);
    case 2:
        return standard::split(ctx);
    case 3:
        return standard::channel(std::get<p::Channel>(payload_).index, ctx);
    case 4:
        return standard::splice_at(std::get<p::SpliceAt>(payload_).element, ctx);
    case 5:
        return standard::event_merge(ctx);
    case 6:
        return kernel(standard::All::process);
    case 7:
        return kernel(standard::None::process);
    case 8:
        return kernel(standard::Any::process);
    case 9:
        return kernel(standard::Not::process);
    case 10:
        return kernel(standard::Abs::process);
    case 11:
        return kernel(standard::Add::process);
    case 12:
        return kernel(standard::Atan2::process);
    case 13:
        return kernel(standard::Ceil::process);
    case 14:
        return kernel(standard::Clamp::process);
    case 15:
        return kernel(standard::Cos::process);
    case 16:
        return kernel(standard::Div::process);
    case 17:
        return kernel(standard::Exp::process);
    case 18:
        return kernel(standard::Floor::process);
    case 19:
        return kernel(standard::Fract::process);
    case 20:
        return kernel(standard::Log::process);
    case 21:
        return kernel(standard::Modulo::process);
    case 22:
        return kernel(standard::Mul::process);
    case 23:
        return kernel(standard::Negate::process);
    case 24:
        return kernel(standard::Pow::process);
    case 25:
        return kernel(standard::Remainder::process);
    case 26:
        return kernel(standard::Round::process);
    case 27:
        return kernel(standard::Sqrt::process);
    case 28:
        return kernel(standard::Sub::process);
    case 29:
        return kernel(standard::Tan::process);
    case 30:
        return kernel(standard::Trunc::process);
    case 31:
        return kernel(standard::Equal::process);
    case 32:
        return kernel(standard::NotEqual::process);
    case 33:
        return kernel(standard::LessThan::process);
    case 34:
        return kernel(standard::LessOrEqual::process);
    case 35:
        return kernel(standard::GreaterThan::process);
    case 36:
        return kernel(standard::GreaterOrEqual::process);
    case 37:
        return kernel(standard::Min::process);
    case 38:
        return kernel(standard::Max::process);
    case 39:
        return standard::random_bool(ctx);
    case 40:
        return standard::hash_float_uniform(std::get<p::HashFloatUniform>(payload_), ctx, context.arena);
    case 41:
        return standard::latch(std::get<p::Latch>(payload_).timing, ctx, state);
    case 42:
        return kernel(standard::Sin::process);
    case 43:
        return standard::rms(ctx);
    case 44:
        return standard::peak(ctx);
    default:
        // The engine kinds (45 to 61): one indirect call into the engine's table.
        if (EngineKinds::Process engine = engine_process(kind()))
            return engine(*this, ctx, state, context);
        base::fatal_stopf("the run-time processor of %.*s is not built yet", static_cast<int>(name().size()),
                          name().data());
    }
}

} // namespace tarnel::run
