#pragma once
// The kernel frame shared by the element-wise kernels: element-type choice, dense operands read as
// `Piecewise`, and the loops (unary map with its event path, folds, pair maps, comparisons). Audio thread
// only; nothing here allocates or keeps a view past the call.

#include "tarnel/src/data_type/primitive_type.h"
#include "tarnel/src/run/context.h"
#include "tarnel/src/run/io/data.h"
#include "tarnel/src/run/io/event_appends.h"
#include "tarnel/src/std/math/numeric.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>

namespace tarnel::standard::loops
{

using data_type::PrimitiveType;

// The element types a kernel accepts, and how its "only supports" stop lists them.
enum class TypeSet : std::uint8_t
{
    numbers,  // I32/I64/F32/F64
    floats,   // F32/F64
    bool_f32, // Bool/F32
};

template <TypeSet S, class T>
inline constexpr bool supports = S == TypeSet::numbers  ? math::Number<T>
                                 : S == TypeSet::floats ? math::Float<T>
                                                        : std::is_same_v<T, bool> || std::is_same_v<T, float>;

template <TypeSet S>
inline constexpr const char* type_list = S == TypeSet::numbers  ? "I32/I64/F32/F64"
                                         : S == TypeSet::floats ? "F32/F64"
                                                                : "Bool/F32";

// Audio thread. "internal error: entered unreachable code: <kind> only supports <types>, got <Type>".
[[noreturn]] void stop_only_supports(const char* kind, const char* types, PrimitiveType got) noexcept;

// Audio thread. Calls f(std::type_identity<T>{}) for the kernel's element type T, once per call; a type
// outside the set stops with the kind's "only supports" text.
template <TypeSet S, class F> void dispatch(PrimitiveType type, const char* kind, F&& f) noexcept
{
    switch (type)
    {
    case PrimitiveType::bool_:
        if constexpr (supports<S, bool>)
            return f(std::type_identity<bool>{});
        break;
    case PrimitiveType::i32:
        if constexpr (supports<S, std::int32_t>)
            return f(std::type_identity<std::int32_t>{});
        break;
    case PrimitiveType::i64:
        if constexpr (supports<S, std::int64_t>)
            return f(std::type_identity<std::int64_t>{});
        break;
    case PrimitiveType::f32:
        if constexpr (supports<S, float>)
            return f(std::type_identity<float>{});
        break;
    case PrimitiveType::f64:
        if constexpr (supports<S, double>)
            return f(std::type_identity<double>{});
        break;
    case PrimitiveType::unit:
        break;
    }
    stop_only_supports(kind, type_list<S>, type);
}

// Audio thread. Port `index`, or an index-out-of-bounds stop.
inline const run::io::DataRef& input_at(const run::ProcessorCtx& ctx, std::size_t index) noexcept
{
    if (index >= ctx.inputs.size()) [[unlikely]]
        run::io::detail::stop_index(index, ctx.inputs.size());
    return ctx.inputs[index];
}
inline const run::io::DataMut& output_at(const run::ProcessorCtx& ctx, std::size_t index) noexcept
{
    if (index >= ctx.outputs.size()) [[unlikely]]
        run::io::detail::stop_index(index, ctx.outputs.size());
    return ctx.outputs[index];
}

// Audio thread. Element types by the frame's rules: output 0's (maps, folds, Clamp; an event buffer is cut
// to the output range as a read view first, dense data keeps its type when cut); input 0 cut to the input
// range (Not); input 0 as stored, nothing without inputs (comparisons and logic).
PrimitiveType event_output_element_type(const run::ProcessorCtx& ctx) noexcept;
inline PrimitiveType output_element_type(const run::ProcessorCtx& ctx) noexcept
{
    const run::io::DataMut& output = output_at(ctx, 0);
    // Cutting dense data keeps its element type, and the loop cuts output 0 again (with the same range
    // stops) before writing, so only event buffers, whose read view has stops of its own, are cut first.
    if (const run::io::ElementSliceMut* uniform = output.uniform_values())
        return uniform->element_type();
    if (const run::io::UntypedStreamMut* stream = output.stream_data())
        return stream->values.element_type();
    return event_output_element_type(ctx);
}
PrimitiveType cut_input_element_type(const run::ProcessorCtx& ctx) noexcept;
std::optional<PrimitiveType> stored_input_element_type(const run::ProcessorCtx& ctx) noexcept;

// Audio thread. Stops unless a cut input is uniform or stream data of `type`: another type first ("expected
// {}, got {}"), then event timing.
void check_dense_operand_slow(const run::io::DataRef& cut, PrimitiveType type) noexcept;
inline void check_dense_operand(const run::io::DataRef& cut, PrimitiveType type) noexcept
{
    if (const run::io::ElementSlice* uniform = cut.uniform_values();
        uniform && uniform->element_type() == type)
        return;
    if (const run::io::UntypedStreamRef* stream = cut.stream_data();
        stream && stream->values.element_type() == type)
        return;
    check_dense_operand_slow(cut, type);
}
// Audio thread. The flat values of a cut output of element type `type`: an event buffer of that type stops
// with the flat-view text, anything of another type with "expected {}, got {}".
run::io::ElementSliceMut flat_values_slow(const run::io::DataMut& cut, PrimitiveType type) noexcept;
inline run::io::ElementSliceMut flat_values(const run::io::DataMut& cut, PrimitiveType type) noexcept
{
    if (const run::io::ElementSliceMut* uniform = cut.uniform_values();
        uniform && uniform->element_type() == type)
        return *uniform;
    if (const run::io::UntypedStreamMut* stream = cut.stream_data();
        stream && stream->values.element_type() == type)
        return stream->values;
    return flat_values_slow(cut, type);
}
// Audio thread. Stops with the fold's length mismatch.
[[noreturn]] void stop_fold_length(std::size_t operand, std::size_t output) noexcept;

// A dense operand: one value the loop broadcasts over the whole output, or a slice matched value by value
// with the output's flat values (never spread over channels or frames).
template <class T> class Piecewise
{
public:
    static Piecewise one(T value) noexcept { return Piecewise(value, {}, true); }
    static Piecewise of(std::span<const T> values) noexcept { return Piecewise(T{}, values, false); }

    bool is_value() const noexcept { return single_; }
    T value() const noexcept { return value_; }
    std::span<const T> slice() const noexcept { return slice_; }

private:
    Piecewise(T value, std::span<const T> slice, bool single) noexcept
        : value_(value), slice_(slice), single_(single)
    {
    }
    T value_;
    std::span<const T> slice_;
    bool single_;
};

// A uniform view of one channel and a stream view of exactly one element are one value; every other dense
// view is a slice of its flat values.
template <class T> Piecewise<T> as_piecewise(const run::io::DataRef& cut) noexcept;
template <class T>
Piecewise<T> read_piecewise(const run::io::DataRef& view, std::size_t start, std::size_t end) noexcept
{
    // Cutting leaves uniform data, and a stream over just the range, as they are: read in place, without a
    // copy of the view.
    if (view.covers_frames(start, end))
        return as_piecewise<T>(view);
    return as_piecewise<T>(view.slice_frames(start, end));
}

// Audio thread. Input `index` of the stage, cut to the input range, as a Piecewise of T.
template <class T> Piecewise<T> read_input(const run::ProcessorCtx& ctx, std::size_t index) noexcept
{
    return read_piecewise<T>(input_at(ctx, index), ctx.input_start, ctx.input_end);
}

// Audio thread. Output 0 cut to the output range, as flat values of T.
template <class T> std::span<T> flat_output(const run::ProcessorCtx& ctx) noexcept
{
    const run::io::DataMut& output = output_at(ctx, 0);
    // Cutting leaves uniform data, and a stream over just the range, as they are.
    if (output.covers_frames(ctx.output_start, ctx.output_end))
        return flat_values(output, data_type::primitive_type_of<T>).template typed<T>();
    run::io::DataMut cut = output.slice_frames(ctx.output_start, ctx.output_end);
    return flat_values(cut, data_type::primitive_type_of<T>).template typed<T>();
}

// Audio thread. The values of input `index` when it is a one-channel stream of T over exactly the input range
// with more than one frame, which read_input gives as a slice of these values; null for any other view
// (read_input then reads it, with its stops).
template <class T> const T* whole_mono_input(const run::ProcessorCtx& ctx, std::size_t index) noexcept
{
    if (index >= ctx.inputs.size())
        return nullptr;
    const run::io::UntypedStreamRef* stream = ctx.inputs[index].stream_data();
    if (stream == nullptr || ctx.input_start != 0 || ctx.input_end < 2 || stream->shape.channels != 1 ||
        stream->shape.frame_stride != 1 || stream->shape.frames != ctx.input_end ||
        stream->values.size() != ctx.input_end ||
        stream->values.element_type() != data_type::primitive_type_of<T>)
        return nullptr;
    return static_cast<const T*>(stream->values.data());
}

// The operand reader of the multi-input loops: the stage's inputs in port order.
template <class T> struct DenseOperands
{
    const run::ProcessorCtx& ctx;
    std::size_t next = 0;
};

// Audio thread. The next input cut to the input range as a Piecewise of T; nothing when the inputs are
// exhausted.
template <class T> std::optional<Piecewise<T>> dense_operands_next(DenseOperands<T>& operands) noexcept
{
    if (operands.next >= operands.ctx.inputs.size())
        return std::nullopt;
    return read_input<T>(operands.ctx, operands.next++);
}

// The inner loops. Bodies run in groups of eight so that g++ at -O2 (whose cost model vectorises only
// loops of a known multiple of the vector width) still vectorises them. Each is spelled out over its own
// `restrict` pointers: captured in a lambda they lose `restrict` and the loops stay scalar. `restrict` is
// sound because the run machine allocates every output buffer fresh for the stage.

template <class T> inline void fill(std::span<T> values, T value) noexcept
{
    T* __restrict out = values.data();
    std::size_t n = values.size(), i = 0;
    for (; i + 8 <= n; i += 8)
        for (std::size_t k = 0; k < 8; ++k)
            out[i + k] = value;
    for (; i < n; ++i)
        out[i] = value;
}

// out[i] = f(in[i]).
template <class T, class Out, class F>
inline void map_into(Out* __restrict out, const T* __restrict in, std::size_t n, F f) noexcept
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (std::size_t k = 0; k < 8; ++k)
            out[i + k] = f(in[i + k]);
    for (; i < n; ++i)
        out[i] = f(in[i]);
}

// out[i] = f(a[i], b[i]).
template <class T, class Out, class F>
inline void map_pair(Out* __restrict out, const T* __restrict a, const T* __restrict b, std::size_t n,
                     F f) noexcept
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (std::size_t k = 0; k < 8; ++k)
            out[i + k] = f(a[i + k], b[i + k]);
    for (; i < n; ++i)
        out[i] = f(a[i], b[i]);
}

// out[i] = g(out[i], in[i]): the running value on the left.
template <class T, class Out, class G>
inline void combine_slice(Out* __restrict out, const T* __restrict in, std::size_t n, G g) noexcept
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (std::size_t k = 0; k < 8; ++k)
            out[i + k] = g(out[i + k], in[i + k]);
    for (; i < n; ++i)
        out[i] = g(out[i], in[i]);
}

// out[i] = g(out[i], a[i], b[i]).
template <class T, class Out, class G>
inline void combine_pair(Out* __restrict out, const T* __restrict a, const T* __restrict b, std::size_t n,
                         G g) noexcept
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (std::size_t k = 0; k < 8; ++k)
            out[i + k] = g(out[i + k], a[i + k], b[i + k]);
    for (; i < n; ++i)
        out[i] = g(out[i], a[i], b[i]);
}

// out[i] = f(a[i], b[i], c[i]).
template <class T, class Out, class F>
inline void map_triple(Out* __restrict out, const T* __restrict a, const T* __restrict b,
                       const T* __restrict c, std::size_t n, F f) noexcept
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (std::size_t k = 0; k < 8; ++k)
            out[i + k] = f(a[i + k], b[i + k], c[i + k]);
    for (; i < n; ++i)
        out[i] = f(a[i], b[i], c[i]);
}

// out[i] = g(out[i], value).
template <class T, class G> inline void combine_value(T* __restrict out, T value, std::size_t n, G g) noexcept
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (std::size_t k = 0; k < 8; ++k)
            out[i + k] = g(out[i + k], value);
    for (; i < n; ++i)
        out[i] = g(out[i], value);
}

// out[i] = f(out[i]).
template <class T, class F> inline void update_in_place(T* __restrict out, std::size_t n, F f) noexcept
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (std::size_t k = 0; k < 8; ++k)
            out[i + k] = f(out[i + k]);
    for (; i < n; ++i)
        out[i] = f(out[i]);
}

// A fold rule may say that a single value leaves every running value as it is (skips) and give a cheaper
// form of itself with that value on the right (bind_right); without them, the plain rule serves.
template <class T, class G> bool fold_skips(const G& g, T value) noexcept
{
    if constexpr (requires { g.skips(value); })
        return g.skips(value);
    else
        return false;
}

// A fold rule may also give its own pass over two runs (one compiled loop that the execution plan calls
// too, so that both give the same bits); without it, map_pair serves.
template <class T, class G> void fold_runs(const G& g, T* out, const T* a, const T* b, std::size_t n) noexcept
{
    if constexpr (requires { G::runs(out, a, b, n); })
        G::runs(out, a, b, n);
    else
        map_pair(out, a, b, n, g);
}

// As fold_runs, for a run folded into the running values: a rule may give its own pass (the same loop with
// the output as its left run); without it, combine_slice serves.
template <class T, class G> void fold_combine(const G& g, T* out, const T* in, std::size_t n) noexcept
{
    if constexpr (requires { G::combine(out, in, n); })
        G::combine(out, in, n);
    else
        combine_slice(out, in, n, g);
}

// Several runs folded into the running values in port order, each the whole output long: a rule may give one
// pass over them all (the running values stay in registers between inputs); without it, one fold_combine
// each.
template <class T, class G>
void fold_combine_many(const G& g, T* out, const T* const* ins, std::size_t count, std::size_t n) noexcept
{
    if constexpr (requires { G::combine_many(out, ins, count, n); })
        G::combine_many(out, ins, count, n);
    else
        for (std::size_t k = 0; k < count; ++k)
            fold_combine(g, out, ins[k], n);
}

template <class T, class G> auto fold_bind_right(const G& g, T value) noexcept
{
    if constexpr (requires { g.bind_right(value); })
        return g.bind_right(value);
    else
        return [g, value](T r) { return g(r, value); };
}

// out[i] = g(a[i], value): a rule may give its own loop for that (run_value), else bind_right serves. Only a
// rule whose operands commute bit for bit gives one: the fold calls it for g(value, a[i]) too.
template <class T, class G>
void fold_run_value(const G& g, T* out, const T* a, T value, std::size_t n) noexcept
{
    if constexpr (requires { G::run_value(out, a, value, n); })
        G::run_value(out, a, value, n);
    else
        map_into(out, a, n, fold_bind_right(g, value));
}

// Audio thread. A cut dense view read as a Piecewise of T (the type checked first, then the timing).
template <class T> Piecewise<T> as_piecewise(const run::io::DataRef& cut) noexcept
{
    check_dense_operand(cut, data_type::primitive_type_of<T>);
    if (const auto* uniform = cut.uniform_values())
    {
        std::span<const T> values = uniform->typed<T>();
        return values.size() == 1 ? Piecewise<T>::one(values[0]) : Piecewise<T>::of(values);
    }
    const run::io::UntypedStreamRef& stream = *cut.stream_data();
    std::span<const T> values = stream.values.typed<T>();
    // A broadcast (frame stride 0, as splat constants and repeated values are read; channel stride 0 too when
    // it has several channels) shows its one element on every frame and channel.
    const bool one_frame = stream.shape.frames == 1 || stream.shape.frame_stride == 0;
    const bool one_channel = stream.shape.channels == 1 || stream.shape.channel_stride == 0;
    if (one_frame && one_channel && !values.empty())
        return Piecewise<T>::one(values[0]);
    return Piecewise<T>::of(values);
}

// Audio thread. Output 0 cut to the output range as an atom event buffer of element type `type`: dense
// output stops with "expected an event-timed port", a structured buffer with its no-single-type text,
// another element type with "expected {}, got {}".
run::io::EventDataMut event_output(const run::ProcessorCtx& ctx, PrimitiveType type) noexcept;
// Audio thread. Stops unless a cut event input's payload is of `type`.
void check_event_input(const run::io::DataRef& cut, PrimitiveType type) noexcept;
// Audio thread. Stops unless source and buffer have the same, non-zero, lanes.
void check_event_lanes(std::uint16_t source, std::uint16_t buffer) noexcept;

// Audio thread. Appends the events of a read view to an event buffer with every payload value mapped through
// f: frames kept relative to the range start, widths kept, events beyond the window skipped (not counted),
// events that find the buffer full counted in its overflow counter and skipped.
template <class T, class Out, class F>
void extend_mapped(const run::io::EventDataMut& buffer, const run::io::EventDataRef& events, F f) noexcept
{
    check_event_lanes(events.lanes(), buffer.lanes());
    std::size_t lanes = events.lanes();
    std::span<const T> in = events.values().typed<T>();
    Out* out = buffer.values().typed<Out>().data();
    std::span<const std::uint32_t> offsets = events.offsets();
    // A trailing partial group of payload values belongs to no event.
    std::size_t count = std::min(offsets.size(), in.size() / lanes);
    run::io::EventAppends appends(buffer.envelope());
    if (std::size_t first = appends.admit_all(offsets.data(), count, events.origin());
        first != run::io::EventEnvelopeMut::rejected)
    {
        for (std::size_t k = 0; k < count * lanes; ++k)
            out[first * lanes + k] = f(in[k]);
        return;
    }
    for (std::size_t e = 0; e < count; ++e)
    {
        // 32-bit: an offset below the view's frame base wraps far past any window and is skipped.
        std::uint32_t frame = offsets[e] - events.origin();
        std::size_t slot = appends.admit(frame);
        if (slot == run::io::EventEnvelopeMut::rejected)
            continue;
        for (std::size_t lane = 0; lane < lanes; ++lane)
            out[slot * lanes + lane] = f(in[e * lanes + lane]);
    }
}

// Audio thread. One input, one output of the same width and timing, f mapping T to Out (T, or Bool for Not);
// an event input takes the event path, a single value is mapped once.
template <class T, class Out, class F> void unary_map(const run::ProcessorCtx& ctx, F f) noexcept
{
    run::io::DataRef input = input_at(ctx, 0).slice_frames(ctx.input_start, ctx.input_end);
    if (input.timing() == data_type::Timing::event)
    {
        check_event_input(input, data_type::primitive_type_of<T>);
        run::io::EventDataMut buffer = event_output(ctx, data_type::primitive_type_of<Out>);
        extend_mapped<T, Out>(buffer, *input.events(), f);
        return;
    }
    std::span<Out> out = flat_output<Out>(ctx);
    Piecewise<T> operand = as_piecewise<T>(input);
    if (operand.is_value())
    {
        fill(out, static_cast<Out>(f(operand.value())));
        return;
    }
    std::span<const T> in = operand.slice();
    map_into(out.data(), in.data(), std::min(out.size(), in.size()), f);
}

// Audio thread. Any number of inputs folded into output 0 with g, the running value on the left; no input
// leaves the identity everywhere.
template <class T, class G> void variadic_fold(const run::ProcessorCtx& ctx, T identity, G g) noexcept
{
    std::span<T> out = flat_output<T>(ctx);
    DenseOperands<T> operands{ctx};
    std::optional<Piecewise<T>> first = dense_operands_next(operands);
    if (!first)
    {
        fill(out, identity);
        return;
    }
    if (!first->is_value() && first->slice().size() != out.size())
        stop_fold_length(first->slice().size(), out.size());
    // The first two operands go into the output in one pass (a block-long copy and a second pass saved);
    // where a short second slice ends, the first operand's values stand as they are.
    std::optional<Piecewise<T>> second = dense_operands_next(operands);
    if (first->is_value())
    {
        T a = first->value();
        if (!second)
            fill(out, a);
        else if (second->is_value())
            fill(out, g(a, second->value()));
        else
        {
            std::size_t n = std::min(out.size(), second->slice().size());
            if constexpr (requires { G::run_value(out.data(), second->slice().data(), a, n); })
                G::run_value(out.data(), second->slice().data(), a, n);
            else
                map_into(out.data(), second->slice().data(), n, [=](T x) { return g(a, x); });
            fill(out.subspan(n), a);
        }
    }
    else
    {
        std::span<const T> a = first->slice();
        if (!second || (second->is_value() && fold_skips(g, second->value())))
            std::copy(a.begin(), a.end(), out.begin());
        else if (second->is_value())
            fold_run_value(g, out.data(), a.data(), second->value(), out.size());
        else
        {
            std::size_t n = std::min(out.size(), second->slice().size());
            fold_runs(g, out.data(), a.data(), second->slice().data(), n);
            std::copy(a.begin() + static_cast<std::ptrdiff_t>(n), a.end(),
                      out.begin() + static_cast<std::ptrdiff_t>(n));
        }
    }
    // Runs that cover the whole output wait in `whole` to be folded in together; anything else folds the
    // waiting ones in first, so the order stays the ports'.
    constexpr std::size_t batch = 8;
    const T* whole[batch];
    std::size_t waiting = 0;
    auto fold_waiting = [&]
    {
        if (waiting > 0)
            fold_combine_many(g, out.data(), whole, waiting, out.size());
        waiting = 0;
    };
    while (std::optional<Piecewise<T>> operand = dense_operands_next(operands))
    {
        if (!operand->is_value() && operand->slice().size() >= out.size())
        {
            whole[waiting++] = operand->slice().data();
            if (waiting == batch)
                fold_waiting();
            continue;
        }
        fold_waiting();
        if (operand->is_value())
        {
            if (!fold_skips(g, operand->value()))
                update_in_place(out.data(), out.size(), fold_bind_right(g, operand->value()));
        }
        else
            fold_combine(g, out.data(), operand->slice().data(), operand->slice().size());
    }
    fold_waiting();
}

// Audio thread. Two operands a (input 0) and b (input 1) mapped into output 0 (of type Out: T, or Bool for
// comparisons); two single values are mapped once and filled.
template <class T, class Out, class F> void pair_apply(const run::ProcessorCtx& ctx, F f) noexcept
{
    // Two one-channel streams over the range, the common stage, are read in place.
    if (const T* x = whole_mono_input<T>(ctx, 0))
        if (const T* y = whole_mono_input<T>(ctx, 1))
        {
            std::span<Out> out = flat_output<Out>(ctx);
            map_pair(out.data(), x, y, std::min(out.size(), ctx.input_end),
                     [=](T u, T v) { return static_cast<Out>(f(u, v)); });
            return;
        }
    Piecewise<T> a = read_input<T>(ctx, 0);
    Piecewise<T> b = read_input<T>(ctx, 1);
    std::span<Out> out = flat_output<Out>(ctx);
    if (a.is_value() && b.is_value())
    {
        fill(out, static_cast<Out>(f(a.value(), b.value())));
        return;
    }
    if (a.is_value())
    {
        T u = a.value();
        std::span<const T> bs = b.slice();
        map_into(out.data(), bs.data(), std::min(out.size(), bs.size()),
                 [=](T x) { return static_cast<Out>(f(u, x)); });
        return;
    }
    std::span<const T> as = a.slice();
    if (b.is_value())
    {
        T v = b.value();
        map_into(out.data(), as.data(), std::min(out.size(), as.size()),
                 [=](T x) { return static_cast<Out>(f(x, v)); });
        return;
    }
    std::span<const T> bs = b.slice();
    map_pair(out.data(), as.data(), bs.data(), std::min({out.size(), as.size(), bs.size()}),
             [=](T x, T y) { return static_cast<Out>(f(x, y)); });
}

template <class T, class F> void pair_map(const run::ProcessorCtx& ctx, F f) noexcept
{
    pair_apply<T, T>(ctx, f);
}

// Audio thread. As pair_map with a predicate, into a Bool output.
template <class T, class P> void pair_compare(const run::ProcessorCtx& ctx, P p) noexcept
{
    pair_apply<T, bool>(ctx, p);
}

// Bool buffers are walked as bytes (0 or 1): byte-wise AND and OR vectorise where bool arithmetic would not.
inline std::span<std::uint8_t> as_bytes(std::span<bool> values) noexcept
{
    return {reinterpret_cast<std::uint8_t*>(values.data()), values.size()};
}

// out[i] = out[i] AND / OR the truth of in[i]; a Bool input is combined byte by byte.
template <bool Conjunction, class T>
inline void combine_truth(std::uint8_t* out, const T* in, std::size_t n) noexcept
{
    auto combine = [](std::uint8_t e, std::uint8_t t) noexcept -> std::uint8_t
    { return Conjunction ? e & t : e | t; };
    if constexpr (std::is_same_v<T, bool>)
        combine_slice(out, reinterpret_cast<const std::uint8_t*>(in), n, combine);
    else
        combine_slice(out, in, n,
                      [=](std::uint8_t e, T x) noexcept { return combine(e, math::truth(x) ? 1 : 0); });
}

// Audio thread. Output 0 set to `start`, then every input's truth values combined into it, AND when
// Conjunction, else OR; a single value is turned into its truth value once.
template <class T, bool Conjunction> void logic_fold(const run::ProcessorCtx& ctx, bool start) noexcept
{
    std::span<std::uint8_t> out = as_bytes(flat_output<bool>(ctx));
    fill(out, std::uint8_t{start});
    DenseOperands<T> operands{ctx};
    while (std::optional<Piecewise<T>> operand = dense_operands_next(operands))
    {
        if (operand->is_value())
        {
            // AND with true and OR with false change nothing; the other two set every value.
            bool t = math::truth(operand->value());
            if (t != Conjunction)
                fill(out, std::uint8_t{t});
            continue;
        }
        std::span<const T> in = operand->slice();
        combine_truth<Conjunction>(out.data(), in.data(), std::min(out.size(), in.size()));
    }
}

// Audio thread. Output 0 set to `start`; then input 0 (the reference for all, not a chain of neighbours)
// compared with every later input by p, combined into the output with AND when Conjunction, else OR.
template <class T, bool Conjunction, class P>
void variadic_compare(const run::ProcessorCtx& ctx, bool start, P p) noexcept
{
    std::span<std::uint8_t> out = as_bytes(flat_output<bool>(ctx));
    auto combine = [](std::uint8_t e, bool r) noexcept -> std::uint8_t
    { return Conjunction ? e & std::uint8_t{r} : e | std::uint8_t{r}; };
    // Two or three one-channel streams over the range, the common stage, are read in place and compared in
    // one pass; the values past the inputs keep the start value, as below.
    if (ctx.inputs.size() == 2 || ctx.inputs.size() == 3)
        if (const T* a = whole_mono_input<T>(ctx, 0))
            if (const T* b = whole_mono_input<T>(ctx, 1))
            {
                const T* c = ctx.inputs.size() == 3 ? whole_mono_input<T>(ctx, 2) : b;
                if (c != nullptr)
                {
                    const std::uint8_t s = start;
                    const std::size_t reached = std::min(out.size(), ctx.input_end);
                    map_triple(out.data(), a, b, c, reached,
                               [=](T x, T y, T z) noexcept { return combine(combine(s, p(x, y)), p(x, z)); });
                    fill(out.subspan(reached), s);
                    return;
                }
            }
    DenseOperands<T> operands{ctx};
    std::optional<Piecewise<T>> first = dense_operands_next(operands);
    std::optional<Piecewise<T>> second = first ? dense_operands_next(operands) : std::nullopt;
    if (!second)
    {
        fill(out, std::uint8_t{start});
        return;
    }
    // The first comparison is combined with the start value as it is written, saving a pass; the values it
    // does not reach keep the start value.
    std::uint8_t s = start;
    std::size_t reached = out.size();
    if (first->is_value() && second->is_value())
        fill(out, combine(s, p(first->value(), second->value())));
    else if (first->is_value())
    {
        T u = first->value();
        std::span<const T> b = second->slice();
        reached = std::min(out.size(), b.size());
        map_into(out.data(), b.data(), reached, [=](T x) noexcept { return combine(s, p(u, x)); });
    }
    else if (second->is_value())
    {
        T v = second->value();
        std::span<const T> a = first->slice();
        reached = std::min(out.size(), a.size());
        map_into(out.data(), a.data(), reached, [=](T x) noexcept { return combine(s, p(x, v)); });
    }
    else
    {
        std::span<const T> a = first->slice();
        std::span<const T> b = second->slice();
        reached = std::min({out.size(), a.size(), b.size()});
        map_pair(out.data(), a.data(), b.data(), reached,
                 [=](T x, T y) noexcept { return combine(s, p(x, y)); });
    }
    fill(out.subspan(reached), s);
    while (std::optional<Piecewise<T>> operand = dense_operands_next(operands))
    {
        if (first->is_value() && operand->is_value())
        {
            bool r = p(first->value(), operand->value());
            if (r != Conjunction)
                fill(out, std::uint8_t{r});
        }
        else if (first->is_value())
        {
            T u = first->value();
            std::span<const T> b = operand->slice();
            combine_slice(out.data(), b.data(), std::min(out.size(), b.size()),
                          [=](std::uint8_t e, T x) noexcept { return combine(e, p(u, x)); });
        }
        else if (operand->is_value())
        {
            T v = operand->value();
            std::span<const T> a = first->slice();
            combine_slice(out.data(), a.data(), std::min(out.size(), a.size()),
                          [=](std::uint8_t e, T x) noexcept { return combine(e, p(x, v)); });
        }
        else
        {
            std::span<const T> a = first->slice();
            std::span<const T> b = operand->slice();
            combine_pair(out.data(), a.data(), b.data(), std::min({out.size(), a.size(), b.size()}),
                         [=](std::uint8_t e, T x, T y) noexcept { return combine(e, p(x, y)); });
        }
    }
}

} // namespace tarnel::standard::loops
