/*
 * Builds a program in two passes: generate() draws and declares the shape of each function, then
 * one FunctionGenerator per function writes its body, so a call can look up a callee whose body
 * does not exist yet. Inside a body, values_ lists what can be read now; operands are found there
 * by Kind, and bind() appends each new let. Helpers that need extra lets write them to the
 * statement list they are given, which has to be the innermost block being built. One Random is
 * shared throughout, so adding, removing or reordering a draw changes the rest of a seed's
 * program.
 */
#pragma once
// Test-only generator of random well-typed HIR modules for the optimiser's differential test: scalar F32,
// I32 and Bool values of uniform and stream timing, element-wise operators with identity and absorbing
// literals among their operands, casts, copies, If expressions, bounded While loops, memories and calls
// (some over a segment). Deterministic for a seed. Function 1 is the entry; function k calls only functions
// with a greater id, so there is no recursion. Test thread.

#include "tarnel/src/hir/builder.h"
#include "tarnel/src/hir/module.h"
#include "tarnel/src/ops/operator.h"

#include <bit>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tarnel_test::random_program
{

using tarnel::data_type::ElementVec;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Scalar;
using tarnel::data_type::Timing;
using tarnel::hir::ExprId;
using tarnel::hir::HirBlock;
using tarnel::hir::HirBuilder;
using tarnel::hir::Stmt;
using tarnel::hir::Ty;
using tarnel::hir::VarId;

// A scalar value type: element and timing.
struct Kind
{
    PrimitiveType element;
    Timing timing;

    Ty ty() const { return Ty::scalar(element, timing); }
    // Both fields have to match, and scope lookups rely on that: a uniform f32 in scope is no
    // candidate where a stream f32 is wanted, and has to pass through a ToStream first.
    friend bool operator==(const Kind&, const Kind&) = default;
};

// The awkward constants: signed zeros, infinities, NaNs with payloads, denormals, extremes.
inline std::vector<float> awkward_floats()
{
    // Several entries aim at casts and overflow: -2147483648.0f is exactly the lowest int32, 3e9f
    // lies above the int32 range, and 1e30f times itself exceeds the largest float. -1e-40f is a
    // denormal, unlike min(), which is the smallest normal value.
    return {0.0f,
            -0.0f,
            1.0f,
            -1.0f,
            0.5f,
            2.0f,
            -3.25f,
            std::numeric_limits<float>::infinity(),
            -std::numeric_limits<float>::infinity(),
            std::numeric_limits<float>::quiet_NaN(),
            std::bit_cast<float>(0x7fc01234u), // a quiet NaN with a payload
            std::bit_cast<float>(0xffc00007u), // a negative quiet NaN with a payload
            std::numeric_limits<float>::denorm_min(),
            -1e-40f,
            std::numeric_limits<float>::min(),
            std::numeric_limits<float>::max(),
            -std::numeric_limits<float>::max(),
            1e30f,
            -1e-30f,
            3e9f,
            -2147483648.0f,
            48000.0f};
}

inline std::vector<std::int32_t> awkward_ints()
{
    // The lowest int32 has no positive counterpart, so negating it or dividing it by -1 leaves the
    // range, while its neighbour min() + 1 negates exactly to max(). 65536 times itself is 2^32,
    // just past 32 bits.
    return {0,
            1,
            -1,
            2,
            -2,
            3,
            7,
            -7,
            100,
            std::numeric_limits<std::int32_t>::min(),
            std::numeric_limits<std::int32_t>::max(),
            std::numeric_limits<std::int32_t>::min() + 1,
            65536};
}

// The source of every choice in a program, passed by reference so that there is one sequence. The
// standard fixes what mt19937 yields but leaves the distributions to the implementation, so a seed
// can give another program under a different standard library.
class Random
{
public:
    explicit Random(std::uint32_t seed) : engine_(seed) {}

    // Uniform over 0 to count - 1, as the distribution includes both ends. count has to be at
    // least 1: with 0, count - 1 wraps to the largest size_t and the result is no usable index.
    std::size_t below(std::size_t count)
    {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(engine_);
    }
    bool chance(double p) { return std::bernoulli_distribution(p)(engine_); }
    // Returns a reference into `values`, which may not be empty. Callers that pass a temporary
    // vector, as any_float() and any_int() do, have to copy the element within the same statement;
    // returning it by value does that.
    template <class T> const T& pick(const std::vector<T>& values) { return values[below(values.size())]; }

    float any_float()
    {
        // Overall 60% awkward constants, 20% ordinary values between -100 and 100 and 20% raw bit
        // patterns, since the second draw splits the remaining 40% in half.
        if (chance(0.6))
            return pick(awkward_floats());
        if (chance(0.5))
            return std::uniform_real_distribution<float>(-100.0f, 100.0f)(engine_);
        return std::bit_cast<float>(
            static_cast<std::uint32_t>(engine_())); // any pattern but a signalling NaN
    }
    std::int32_t any_int()
    {
        if (chance(0.6))
            return pick(awkward_ints());
        // below(21) yields 0 to 20, so this gives -10 to 10: small numbers that often meet as
        // equal operands or small divisors. The last case reuses all 32 engine bits as a signed
        // value.
        if (chance(0.5))
            return static_cast<std::int32_t>(below(21)) - 10;
        return static_cast<std::int32_t>(engine_());
    }

    std::mt19937& engine() { return engine_; }

private:
    std::mt19937 engine_;
};

// No input or literal is a signalling NaN: arithmetic quiets one but the copy an identity rewrite (x * 1)
// leaves keeps it.
inline float quieted(float value)
{
    // All exponent bits set with a non-zero mantissa means NaN; infinity has a zero mantissa and
    // passes unchanged. Setting the top mantissa bit makes the NaN quiet and keeps its sign and
    // the rest of its payload: 0x7f800001 becomes 0x7fc00001, while 0x7fc01234 stays as it is.
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    if ((bits & 0x7f800000u) == 0x7f800000u && (bits & 0x007fffffu) != 0)
        return std::bit_cast<float>(bits | 0x00400000u);
    return value;
}

struct FunctionShape
{
    std::vector<Kind> params;
    std::vector<Kind> outputs;
};

struct Generated
{
    tarnel::hir::HirModule module;
    std::map<std::uint64_t, FunctionShape> shapes; // by function id
    // Tied to generate(), which restricts function 1 to host element types; pointing the entry
    // elsewhere needs that test to change as well.
    std::uint64_t entry = 1;
};

namespace detail
{

using namespace tarnel;

// Wraps operator type P in a signature with one atom per input, in argument order. The timing of
// each input is kept separately from the output's, which is how a uniform input to a stream
// operator is declared.
template <class P> ops::Operator element_wise(std::vector<Kind> inputs, Kind output)
{
    std::vector<ops::AtomType> atoms;
    for (const Kind& input : inputs)
        atoms.push_back(ops::AtomType{input.element, std::nullopt, input.timing});
    return ops::Operator(
        P{ops::ElementWiseSignature{std::move(atoms), {output.element, std::nullopt, output.timing}}});
}

template <class P> ops::Operator unary(Kind kind)
{
    return ops::Operator(P{ops::AtomType{kind.element, std::nullopt, kind.timing}});
}

// Something a later operand may read. The same read expression is handed out each time the value
// is picked, so one ExprId can have many users.
struct Value
{
    ExprId read; // a Var expression
    Kind kind;
};

// One function under construction.
class FunctionGenerator
{
public:
    FunctionGenerator(Random& random, const std::map<std::uint64_t, FunctionShape>& shapes, std::uint64_t id,
                      std::uint64_t function_count)
        : random_(random), shapes_(shapes), id_(id), function_count_(function_count),
          builder_("fn" + std::to_string(id), tys(shapes.at(id).outputs))
    {
    }

    // Call once per generator: finish() consumes the builder. Parameters enter scope first, so
    // memories, mutable variables and statements that follow can draw on them.
    hir::HirFunction generate()
    {
        const FunctionShape& shape = shapes_.at(id_);
        for (std::size_t i = 0; i < shape.params.size(); ++i)
            values_.push_back(
                {builder_.add_param(shape.params[i].ty(), "p" + std::to_string(i)), shape.params[i]});

        for (std::size_t m = 0, count = random_.below(3); m < count; ++m)
        {
            const PrimitiveType element = random_.chance(0.5) ? PrimitiveType::f32 : PrimitiveType::i32;
            memories_.push_back({builder_.add_index_memory(0, "m" + std::to_string(m)), element});
        }
        // add_index_memory makes I32 memories; the F32 ones are retyped once the function is finished.

        // Mutable variables get their first value at the top, before any construct that assigns them.
        std::vector<Stmt>& body = builder_.body_stmts();
        for (std::size_t v = 0, count = random_.below(3); v < count; ++v)
        {
            // The initial operand comes from the overload that adds no statements, so it is a
            // parameter, an earlier mutable, a literal or a built-in. The variable joins scope
            // only after its own first assignment is in place.
            const Kind kind = random_kind();
            const VarId var = builder_.declare_mutable("mut" + std::to_string(v), kind.ty());
            body.emplace_back(hir::Assign{var, operand(kind)});
            mutables_.push_back({var, kind});
            values_.push_back({builder_.push_expr(hir::Var{var}), kind});
        }

        // 4 to 15 top-level statements at depth 0; nested blocks add their own on top of that.
        const std::size_t statements = 4 + random_.below(12);
        for (std::size_t s = 0; s < statements; ++s)
            statement(body, 0);

        std::vector<ExprId> results;
        // Taking the newest value of the right kind makes the results depend on late statements.
        // Two outputs of one kind return the same read when such a value is in scope. A fallback
        // operand may still append lets to body, so this has to come before finish().
        for (const Kind& output : shape.outputs)
            results.push_back(latest(output, body));
        hir::HirFunction function = std::move(builder_).finish(std::move(results));
        for (const auto& [memory, element] : memories_)
            if (element == PrimitiveType::f32)
            {
                // Loads and stores were generated from the element recorded in memories_, not from
                // the type the builder gave the slot, so without this retyping an F32 memory would
                // disagree with its own users. The initial value has to change along with the
                // type.
                hir::Memory& slot = function.memories[memory.index()];
                slot.ty = Ty::scalar(PrimitiveType::f32, Timing::uniform);
                slot.init = {ElementVec::from_scalar(Scalar::f32(0.25f))};
            }
        return function;
    }

private:
    static std::vector<Ty> tys(const std::vector<Kind>& kinds)
    {
        std::vector<Ty> out;
        for (const Kind& kind : kinds)
            out.push_back(kind.ty());
        return out;
    }

    Kind random_kind()
    {
        // Half of the draws reuse an output kind of this function, so that values suited to the
        // results keep appearing. The rest are f32, i32 and Bool in the ratio 2 : 2 : 1, the array
        // repeating entries to weight them. pick() needs the outputs to be non-empty, and
        // generate() gives each function at least one.
        const std::vector<Kind>& outputs = shapes_.at(id_).outputs;
        if (random_.chance(0.5))
            return random_.pick(outputs);
        static const PrimitiveType elements[] = {PrimitiveType::f32, PrimitiveType::f32, PrimitiveType::i32,
                                                 PrimitiveType::i32, PrimitiveType::bool_};
        return Kind{elements[random_.below(5)], random_.chance(0.5) ? Timing::uniform : Timing::stream};
    }

    ExprId literal(PrimitiveType element)
    {
        switch (element)
        {
        case PrimitiveType::f32:
            // Random bit patterns can be NaNs of either sort, so the quiet bit is set here, where
            // the value becomes a literal.
            return builder_.push_expr(
                hir::Literal{ElementVec::from_elements({quieted(random_.any_float())})});
        case PrimitiveType::i32:
            return builder_.push_expr(hir::Literal{ElementVec::from_elements({random_.any_int()})});
        default:
            return builder_.push_expr(hir::Literal{ElementVec::from_elements({random_.chance(0.5)})});
        }
    }

    ExprId literal_of(Scalar value)
    {
        return builder_.push_expr(hir::Literal{ElementVec::from_scalar(value)});
    }

    // An operand of exactly this kind with no statement: a value in scope, a literal or a built-in.
    ExprId operand(Kind kind)
    {
        // Candidates keep the order of values_, so back() is the newest. With n candidates the
        // newest is taken 48% of the time outright (0.8 * 0.6), a uniform pick among the n takes
        // 32%, and the remaining 20% goes on to the built-ins and literals.
        std::vector<ExprId> candidates;
        for (const Value& value : values_)
            if (value.kind == kind)
                candidates.push_back(value.read);
        // Recent values are preferred, so that data flows on towards the outputs.
        if (!candidates.empty() && random_.chance(0.8))
            return random_.chance(0.6) ? candidates.back() : random_.pick(candidates);
        if (kind.element == PrimitiveType::f32 && random_.chance(0.1))
            return builder_.push_expr(hir::SampleRate{});
        if (kind == Kind{PrimitiveType::i32, Timing::uniform} && random_.chance(0.15))
            return builder_.push_expr(hir::SegmentLength{});
        // Only the element is passed on: a literal, like the sample rate above, is returned as it
        // stands for a stream kind too.
        return literal(kind.element);
    }

    // The value of this kind bound last, else any operand.
    ExprId latest(Kind kind, std::vector<Stmt>& stmts)
    {
        for (auto value = values_.rbegin(); value != values_.rend(); ++value)
            if (value->kind == kind)
                return value->read;
        return operand(kind, stmts);
    }

    // As above, but a stream operand may also come from a uniform value in scope through a new ToStream.
    ExprId operand(Kind kind, std::vector<Stmt>& stmts)
    {
        // The ToStream result is bound, so it also becomes a stream value that later statements
        // can pick. The uniform operand is fetched without statements, which keeps this from
        // nesting further.
        if (kind.timing == Timing::stream && random_.chance(0.3))
        {
            const ExprId uniform = operand(Kind{kind.element, Timing::uniform});
            return bind(stmts, kind, builder_.push_expr(hir::ToStream{uniform}));
        }
        return operand(kind);
    }

    ExprId bind(std::vector<Stmt>& stmts, Kind kind, ExprId value)
    {
        // Emits the let into `stmts` and brings its variable into scope. Passing a list other than
        // the block being built would leave values_ offering a variable that the current block
        // cannot see. The shared counter keeps names distinct from those of loop counters and call
        // results.
        const ExprId read = builder_.let_named(stmts, kind.ty(), "v" + std::to_string(next_name_++), value);
        values_.push_back({read, kind});
        return read;
    }

    // Starts at 1 and grows by one per call, so no two Apply expressions of a function share a
    // key. Each generator counts afresh.
    hir::StateKey key() { return hir::StateKey(++next_key_); }

    // An input kind for an operator whose output has `timing`: a stream output takes uniform inputs too.
    Kind input_kind(PrimitiveType element, Timing timing)
    {
        // The mix goes one way: a uniform result gets uniform inputs only, because a stream cannot
        // feed it without a reduction.
        if (timing == Timing::stream && random_.chance(0.3))
            return Kind{element, Timing::uniform};
        return Kind{element, timing};
    }

    // An operand for input `kind` that is often the operator's identity or absorbing constant.
    ExprId special_operand(Kind kind, std::vector<Stmt>& stmts, ops::OperatorKind op)
    {
        // Every input of an Apply passes through here, whatever its position, so 0 or -1 can also
        // turn up as a divisor. A number input to mul, for example, is an ordinary operand 60% of
        // the time, one of that operator's own constants 28% (0.4 * 0.7) and a general constant
        // 12%.
        if (!random_.chance(0.4))
            return operand(kind, stmts);
        using ops::OperatorKind;
        const PrimitiveType e = kind.element;
        const float inf = std::numeric_limits<float>::infinity();
        std::vector<Scalar> choices;
        const float big = std::numeric_limits<float>::max();
        const std::int32_t least = std::numeric_limits<std::int32_t>::min();
        const std::int32_t greatest = std::numeric_limits<std::int32_t>::max();
        // Mostly the operator's own identity and absorbing elements, and their near misses.
        if (random_.chance(0.7) && e != PrimitiveType::bool_)
        {
            const bool f = e == PrimitiveType::f32;
            switch (op)
            {
            case OperatorKind::add:
            case OperatorKind::sub:
                // The sign of zero matters to a rewrite: x + -0.0 gives back x, whereas -0.0 + 0.0
                // is +0.0, so adding positive zero is not an identity for every x.
                choices = f ? std::vector<Scalar>{Scalar::f32(0.0f), Scalar::f32(-0.0f)}
                            : std::vector<Scalar>{Scalar::i32(0)};
                break;
            case OperatorKind::mul:
            case OperatorKind::div:
                choices = f ? std::vector<Scalar>{Scalar::f32(1.0f), Scalar::f32(0.0f), Scalar::f32(-0.0f),
                                                  Scalar::f32(-1.0f)}
                            : std::vector<Scalar>{Scalar::i32(1), Scalar::i32(0), Scalar::i32(-1)};
                break;
            case OperatorKind::min:
            case OperatorKind::max:
            case OperatorKind::clamp:
                // For min, +infinity is the identity and -infinity absorbs; for max the roles
                // swap. The largest finite float is the near miss: min(infinity, big) is big, not
                // infinity. Integers have no infinity, so their two extremes are the true
                // identities.
                choices = f ? std::vector<Scalar>{Scalar::f32(inf), Scalar::f32(-inf), Scalar::f32(big),
                                                  Scalar::f32(-big)}
                            : std::vector<Scalar>{Scalar::i32(least), Scalar::i32(greatest)};
                break;
            default:
                break;
            }
        }
        // Reached when the 0.7 draw failed, when the operator has no set of its own, such as a
        // comparison or abs, or when the input is Bool.
        if (choices.empty() && e == PrimitiveType::f32)
            choices = {Scalar::f32(0.0f), Scalar::f32(-0.0f), Scalar::f32(1.0f), Scalar::f32(inf),
                       Scalar::f32(-inf)};
        else if (choices.empty() && e == PrimitiveType::i32)
            choices = {Scalar::i32(0), Scalar::i32(1), Scalar::i32(-1),
                       Scalar::i32(std::numeric_limits<std::int32_t>::min()),
                       Scalar::i32(std::numeric_limits<std::int32_t>::max())};
        else if (choices.empty())
            choices = {Scalar::boolean(true), Scalar::boolean(false)};
        const ExprId constant = literal_of(random_.pick(choices));
        // Half of the stream cases wrap the constant in a bound ToStream and half pass it bare, so
        // both forms of a constant operand occur.
        if (kind.timing == Timing::stream && random_.chance(0.5))
            return bind(stmts, kind, builder_.push_expr(hir::ToStream{constant}));
        return constant;
    }

    // A new Apply, let-bound; returns its value.
    ExprId apply(std::vector<Stmt>& stmts, Kind out)
    {
        using ops::OperatorKind;
        const PrimitiveType e = out.element;
        std::vector<OperatorKind> kinds;
        if (e == PrimitiveType::bool_)
            kinds = {OperatorKind::all,           OperatorKind::any,          OperatorKind::not_,
                     OperatorKind::equal,         OperatorKind::not_equal,    OperatorKind::less_than,
                     OperatorKind::less_or_equal, OperatorKind::greater_than, OperatorKind::greater_or_equal};
        else
            kinds = {OperatorKind::add, OperatorKind::add,    OperatorKind::sub,  OperatorKind::mul,
                     OperatorKind::mul, OperatorKind::div,    OperatorKind::min,  OperatorKind::max,
                     OperatorKind::abs, OperatorKind::negate, OperatorKind::clamp};
        const OperatorKind kind = random_.pick(kinds);

        // The input kinds and the operator's signature are settled first and the arguments are
        // drawn from the same list below, so the two agree in number, order and kind. Each path
        // through the switch has to fill both.
        std::vector<Kind> inputs;
        std::optional<ops::Operator> op;
        switch (kind)
        {
        case OperatorKind::not_:
            inputs = {out};
            op = ops::Operator(ops::Not{out.timing});
            break;
        case OperatorKind::abs:
            inputs = {out};
            op = unary<ops::Abs>(out);
            break;
        case OperatorKind::negate:
            inputs = {out};
            op = unary<ops::Negate>(out);
            break;
        case OperatorKind::equal:
        case OperatorKind::not_equal:
        case OperatorKind::less_than:
        case OperatorKind::less_or_equal:
        case OperatorKind::greater_than:
        case OperatorKind::greater_or_equal:
        {
            const PrimitiveType compared = random_.chance(0.5) ? PrimitiveType::f32 : PrimitiveType::i32;
            inputs = {input_kind(compared, out.timing), input_kind(compared, out.timing)};
            // Comparisons put the compared element, not Bool, in the signature's output slot; the
            // Bool result appears only in the kind the value is bound with. The loop condition in
            // loop() is built the same way.
            const Kind signature_out{compared, out.timing};
            switch (kind)
            {
            case OperatorKind::equal:
                op = element_wise<ops::Equal>(inputs, signature_out);
                break;
            case OperatorKind::not_equal:
                op = element_wise<ops::NotEqual>(inputs, signature_out);
                break;
            case OperatorKind::less_than:
                op = element_wise<ops::LessThan>(inputs, signature_out);
                break;
            case OperatorKind::less_or_equal:
                op = element_wise<ops::LessOrEqual>(inputs, signature_out);
                break;
            case OperatorKind::greater_than:
                op = element_wise<ops::GreaterThan>(inputs, signature_out);
                break;
            default:
                op = element_wise<ops::GreaterOrEqual>(inputs, signature_out);
                break;
            }
            break;
        }
        case OperatorKind::sub:
        case OperatorKind::div:
            inputs = {input_kind(e, out.timing), input_kind(e, out.timing)};
            op = kind == OperatorKind::sub ? element_wise<ops::Sub>(inputs, out)
                                           : element_wise<ops::Div>(inputs, out);
            break;
        case OperatorKind::clamp:
            inputs = {input_kind(e, out.timing), input_kind(e, out.timing), input_kind(e, out.timing)};
            op = element_wise<ops::Clamp>(inputs, out);
            break;
        default:
        {
            // The operators handled here accept more than two inputs: one in five gets three, the
            // others two.
            const std::size_t arity = 2 + (random_.chance(0.2) ? 1 : 0);
            for (std::size_t i = 0; i < arity; ++i)
                inputs.push_back(input_kind(e, out.timing));
            switch (kind)
            {
            case OperatorKind::all:
                op = element_wise<ops::All>(inputs, out);
                break;
            case OperatorKind::any:
                op = element_wise<ops::Any>(inputs, out);
                break;
            case OperatorKind::add:
                op = element_wise<ops::Add>(inputs, out);
                break;
            case OperatorKind::mul:
                op = element_wise<ops::Mul>(inputs, out);
                break;
            case OperatorKind::min:
                op = element_wise<ops::Min>(inputs, out);
                break;
            default:
                op = element_wise<ops::Max>(inputs, out);
                break;
            }
            break;
        }
        }
        // Arguments are built before the Apply is bound, so the lets they need stand ahead of it
        // in `stmts`.
        std::vector<ExprId> args;
        for (const Kind& input : inputs)
            args.push_back(special_operand(input, stmts, kind));
        return bind(stmts, out, builder_.push_expr(hir::Apply{std::move(args), std::move(*op), key()}));
    }

    // A value expression of kind `out` other than an Apply (which apply() makes), not yet bound.
    ExprId expression(std::vector<Stmt>& stmts, Kind out, int depth)
    {
        // A case that does not fit `out` breaks out to apply() at the end: a cast to Bool, an If
        // at depth 2, or a load with no matching memory. Only 7, 8 and 9 go there directly, so
        // Apply makes up at least 30%. A result from that path is already bound.
        switch (random_.below(10))
        {
        case 0: // a copy
            return operand(out, stmts);
        case 1:
        case 2:
            if (out.element != PrimitiveType::bool_)
            {
                // From the other number type, or from Bool.
                const PrimitiveType from =
                    random_.chance(0.2)
                        ? PrimitiveType::bool_
                        : (out.element == PrimitiveType::f32 ? PrimitiveType::i32 : PrimitiveType::f32);
                return builder_.push_expr(
                    hir::Cast{hir::Atom{out.element, std::nullopt}, operand(Kind{from, out.timing}, stmts)});
            }
            break;
        case 3:
            // This case changes timing: a stream is made by widening a uniform, and a uniform by
            // reducing a stream to its first or last value with a second operand of the result's
            // own kind. The braced initialisers evaluate left to right, which fixes the order of
            // the draws.
            if (out.timing == Timing::stream)
                return builder_.push_expr(hir::ToStream{operand(Kind{out.element, Timing::uniform}, stmts)});
            if (random_.chance(0.5))
                return builder_.push_expr(
                    hir::ReduceFirst{operand(Kind{out.element, Timing::stream}, stmts), operand(out, stmts)});
            return builder_.push_expr(
                hir::ReduceLast{operand(Kind{out.element, Timing::stream}, stmts), operand(out, stmts)});
        case 4:
        case 5:
            if (depth < 2)
                return if_expression(stmts, out, depth);
            break;
        case 6:
            // Memories hold uniform values, so a stream `out` never matches. The first memory of
            // the right element is taken, in order of creation.
            for (const auto& [memory, element] : memories_)
                if (out == Kind{element, Timing::uniform})
                    return builder_.push_expr(hir::Load{memory});
            break;
        default:
            break;
        }
        return apply(stmts, out);
    }

    ExprId if_expression(std::vector<Stmt>& stmts, Kind out, int depth)
    {
        // The condition is drawn before the branches, in the enclosing block, so that its lets
        // precede the If. Three in ten are literal, which leaves one branch that never runs.
        ExprId condition;
        if (random_.chance(0.3))
            condition = literal(PrimitiveType::bool_);
        else
            condition = operand(Kind{PrimitiveType::bool_, Timing::uniform}, stmts);
        HirBlock then_block = branch(out, depth + 1);
        HirBlock else_block = branch(out, depth + 1);
        return builder_.push_expr(hir::If{std::move(then_block), std::move(else_block), condition});
    }

    // A nested block: its own scope, a few statements and one value of kind `out` (none for Unit).
    HirBlock branch(std::optional<Kind> out, int depth)
    {
        // The block holds 0 to 3 statements. Since values_ only grows at its end, cutting it back
        // to the saved length drops exactly what was bound inside, and nothing outside can read a
        // variable from a branch that may not have run. mutables_ needs no such cut, as only
        // generate() adds to it.
        HirBlock block;
        const std::size_t scope = values_.size();
        for (std::size_t s = 0, count = random_.below(4); s < count; ++s)
            statement(block.stmts, depth);
        if (out)
            block.values.push_back(random_.chance(0.7) ? latest(*out, block.stmts)
                                                       : operand(*out, block.stmts));
        values_.resize(scope);
        return block;
    }

    void statement(std::vector<Stmt>& stmts, int depth)
    {
        // The tests are cumulative, so a choice whose condition fails slides on to the next
        // construct that accepts it. A draw of 9 with no mutables becomes a store; with no
        // memories either, it becomes a loop; at depth 2 in the last function it ends as the Apply
        // at the bottom. Nesting stops because each construct with blocks requires depth below 2
        // and builds its contents at depth + 1.
        const std::size_t choice = random_.below(20);
        if (choice < 8)
        {
            const Kind kind = random_kind();
            const ExprId value = expression(stmts, kind, depth);
            // An expression that is not a plain variable read has to be bound, or its value would
            // be lost. A read is already in scope, so binding it again, half of the time, merely
            // adds a copy.
            if (builder_.exprs()[value.index()].as<hir::Var>() == nullptr || random_.chance(0.5))
                bind(stmts, kind, value);
            return;
        }
        if (choice < 11 && !mutables_.empty())
        {
            const auto& [var, kind] = mutables_[random_.below(mutables_.size())];
            const Kind k = kind;
            const VarId v = var;
            // The value is built before emplace_back() runs, so any lets it needs land in `stmts`
            // ahead of the assignment. The store below relies on the same order.
            stmts.emplace_back(
                hir::Assign{v, random_.chance(0.5) ? expression(stmts, k, depth) : apply(stmts, k)});
            return;
        }
        if (choice < 13 && !memories_.empty())
        {
            const auto& [memory, element] = memories_[random_.below(memories_.size())];
            const hir::MemoryId m = memory;
            stmts.emplace_back(hir::Store{m, operand(Kind{element, Timing::uniform}, stmts)});
            return;
        }
        if (choice < 15 && depth < 2)
        {
            loop(stmts, depth);
            return;
        }
        if (choice < 18 && id_ < function_count_)
        {
            call(stmts);
            return;
        }
        if (depth < 2 && random_.chance(0.5))
        {
            // An If for its effects: yields Unit.
            ExprId condition = random_.chance(0.3)
                                   ? literal(PrimitiveType::bool_)
                                   : operand(Kind{PrimitiveType::bool_, Timing::uniform}, stmts);
            HirBlock then_block = branch(std::nullopt, depth + 1);
            HirBlock else_block = branch(std::nullopt, depth + 1);
            stmts.emplace_back(hir::Eval{
                builder_.push_expr(hir::If{std::move(then_block), std::move(else_block), condition})});
            return;
        }
        apply(stmts, random_kind());
    }

    // counter = 0; while counter < bound { ...; counter = counter + 1 }
    void loop(std::vector<Stmt>& stmts, int depth)
    {
        const Kind i32u{PrimitiveType::i32, Timing::uniform};
        // The counter is left out of mutables_, so no random assignment can reach it and the loop
        // ends after `bound` passes, 0 to 3. Two nested loops therefore run the inner body at most
        // 9 times.
        const VarId counter = builder_.declare_mutable("count" + std::to_string(next_name_++), i32u.ty());
        stmts.emplace_back(hir::Assign{counter, literal_of(Scalar::i32(0))});
        const ExprId counter_read = builder_.push_expr(hir::Var{counter});
        const ExprId bound = literal_of(Scalar::i32(static_cast<std::int32_t>(random_.below(4))));
        // Handed to While without a let: a variable bound before the loop would hold the result of
        // the first test only.
        const ExprId condition = builder_.push_expr(
            hir::Apply{{counter_read, bound}, element_wise<ops::LessThan>({i32u, i32u}, i32u), key()});

        hir::HirBlock body;
        const std::size_t scope = values_.size();
        values_.push_back({counter_read, i32u}); // readable, never assigned but by the increment
        for (std::size_t s = 0, count = 1 + random_.below(4); s < count; ++s)
            statement(body.stmts, depth + 1);
        values_.resize(scope);
        // Added after the random statements and after the scope is cut back, so the increment
        // closes each pass and the body sees the counter unchanged throughout.
        body.stmts.emplace_back(
            hir::Assign{counter, builder_.push_expr(hir::Apply{{counter_read, literal_of(Scalar::i32(1))},
                                                               element_wise<ops::Add>({i32u, i32u}, i32u),
                                                               key()})});
        stmts.emplace_back(hir::While{condition, std::move(body)});
    }

    void call(std::vector<Stmt>& stmts)
    {
        // Yields id_ + 1 to function_count_: function 1 of 3 draws below(2) and calls 2 or 3. The
        // last function has no callee and would ask for below(0), so statement() checks id_ <
        // function_count_ first.
        const std::uint64_t callee = id_ + 1 + random_.below(function_count_ - id_);
        const FunctionShape& shape = shapes_.at(callee);
        std::vector<ExprId> args;
        for (const Kind& param : shape.params)
            args.push_back(operand(param, stmts));
        std::optional<hir::CallSegment> segment;
        if (random_.chance(0.5))
        {
            const Kind i32u{PrimitiveType::i32, Timing::uniform};
            const ExprId length_all = builder_.push_expr(hir::SegmentLength{});
            ExprId offset;
            ExprId length;
            switch (random_.below(3))
            {
            case 0: // the whole frame range
                offset = literal_of(Scalar::i32(0));
                length = length_all;
                break;
            case 1: // [len / a, len / a + len / b) with a, b at least 2
            {
                // Both divisors are 2 to 4, so offset and length are each at most half the range
                // and their sum stays inside it. With 512 frames, a = 2 and b = 4, the segment is
                // [256, 384). With a single frame both quotients are 0 and the segment is empty.
                const ExprId a = literal_of(Scalar::i32(static_cast<std::int32_t>(2 + random_.below(3))));
                const ExprId b = literal_of(Scalar::i32(static_cast<std::int32_t>(2 + random_.below(3))));
                offset = bind(stmts, i32u,
                              builder_.push_expr(hir::Apply{
                                  {length_all, a}, element_wise<ops::Div>({i32u, i32u}, i32u), key()}));
                length = bind(stmts, i32u,
                              builder_.push_expr(hir::Apply{
                                  {length_all, b}, element_wise<ops::Div>({i32u, i32u}, i32u), key()}));
                break;
            }
            default: // the tail from len / 3
            {
                // Subtracting the offset, rather than dividing again, makes the segment end
                // exactly at the end of the range whatever the rounding: 512 frames give offset
                // 170 and length 342.
                const ExprId three = literal_of(Scalar::i32(3));
                offset = bind(stmts, i32u,
                              builder_.push_expr(hir::Apply{
                                  {length_all, three}, element_wise<ops::Div>({i32u, i32u}, i32u), key()}));
                length = bind(stmts, i32u,
                              builder_.push_expr(hir::Apply{
                                  {length_all, offset}, element_wise<ops::Sub>({i32u, i32u}, i32u), key()}));
                break;
            }
            }
            // A segmented call carries one initial value per callee output, in output order and of
            // that output's kind. They are drawn after the offset and length are bound, so they
            // may read those.
            std::vector<std::optional<ExprId>> inits;
            for (const Kind& output : shape.outputs)
                inits.push_back(operand(output, stmts));
            segment = hir::CallSegment{std::move(inits), offset, length};
        }
        const ExprId value = builder_.push_expr(
            hir::Call{std::move(args), std::move(segment), {}, hir::FunctionId(callee), std::nullopt});
        // The result variables are declared in the order of the callee's outputs, which lets
        // reads[i] take its kind from shape.outputs[i].
        std::vector<std::pair<Ty, std::optional<std::string>>> vars;
        for (const Kind& output : shape.outputs)
            vars.emplace_back(output.ty(), "r" + std::to_string(next_name_++));
        const std::vector<ExprId> reads = builder_.let_many(stmts, std::move(vars), value);
        for (std::size_t i = 0; i < reads.size(); ++i)
            values_.push_back({reads[i], shape.outputs[i]});
    }

    Random& random_;
    const std::map<std::uint64_t, FunctionShape>& shapes_;
    std::uint64_t id_;
    std::uint64_t function_count_;
    HirBuilder builder_;
    // Works as a stack: nested blocks push onto it and restore its length when they end. Order
    // matters too, as the newest entries are preferred.
    std::vector<Value> values_;
    std::vector<std::pair<VarId, Kind>> mutables_;
    // Holds the intended element of each memory, which for F32 differs from the builder's own
    // record until generate() retypes the slot.
    std::vector<std::pair<hir::MemoryId, PrimitiveType>> memories_;
    std::uint64_t next_key_ = 0;
    std::size_t next_name_ = 0;
};

} // namespace detail

// A module of one to three functions; the entry's parameters and outputs are F32 or I32 (host data).
inline Generated generate(std::uint32_t seed)
{
    Random random(seed);
    Generated out;
    const std::uint64_t count = 1 + random.below(3);
    for (std::uint64_t id = 1; id <= count; ++id)
    {
        FunctionShape shape;
        auto kind = [&](bool host)
        {
            // Host kinds split evenly between f32 and i32. Inner functions get 40% f32, 36% i32
            // (0.6 * 0.6) and 24% Bool, so Bool crosses only calls between functions.
            const PrimitiveType element =
                host
                    ? (random.chance(0.5) ? PrimitiveType::f32 : PrimitiveType::i32)
                    : (random.chance(0.4) ? PrimitiveType::f32
                                          : (random.chance(0.6) ? PrimitiveType::i32 : PrimitiveType::bool_));
            return Kind{element, random.chance(0.5) ? Timing::uniform : Timing::stream};
        };
        for (std::size_t p = 0, params = 1 + random.below(3); p < params; ++p)
            shape.params.push_back(kind(id == 1));
        // The entry has 1 to 5 outputs and other functions 1 to 3. The minimum of one matters,
        // because random_kind() picks from this list.
        for (std::size_t o = 0, outputs = 1 + random.below(id == 1 ? 5 : 3); o < outputs; ++o)
            shape.outputs.push_back(kind(id == 1));
        out.shapes.emplace(id, std::move(shape));
        out.module.declare_function(tarnel::hir::FunctionId(id));
    }
    for (std::uint64_t id = 1; id <= count; ++id)
    {
        // Runs only once all shapes exist, since a body looks up functions with greater ids. The
        // generator keeps a reference to out.shapes, which no longer changes from here on.
        detail::FunctionGenerator generator(random, out.shapes, id, count);
        out.module.define_function(tarnel::hir::FunctionId(id), generator.generate());
    }
    return out;
}

} // namespace tarnel_test::random_program
