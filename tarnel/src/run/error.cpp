// Texts and debug forms of run errors and call-stack records. Formatting allocates only the text, on the
// reporting thread.

#include "tarnel/src/run/error.h"

#include "base/src/overloaded.h"
#include "base/src/rebuild_assign.h"
#include "base/src/stop.h"

#include <array>

namespace tarnel::run
{
namespace
{

// Builds "Name { field: value, ... }" debug forms.
class DebugStruct
{
public:
    // The name is appended at once, so `out` must outlive the object, which keeps only a reference
    // to it. Text already in `out` stays in front.
    DebugStruct(std::string& out, std::string_view name) : out_(out) { out_.append(name); }
    // The first field opens the brace and each later one puts a comma before itself: fields `a` =
    // 1 and `b` = 2 after the name `X` give `X { a: 1, b: 2`, left open until finish(). The value
    // is copied into the output during the call, so a view of a temporary string is fine as an
    // argument.
    DebugStruct& field(std::string_view name, std::string_view value)
    {
        out_.append(first_ ? " { " : ", ").append(name).append(": ").append(value);
        first_ = false;
        return *this;
    }
    // Turns the number into decimal text and leaves the separators to the string overload, so both
    // kinds of field share one `first_` state.
    DebugStruct& field(std::string_view name, std::size_t value)
    {
        return field(name, std::to_string(value));
    }
    // Has a name of its own because a bool passed to field() would convert to std::size_t and
    // print as 1 or 0.
    DebugStruct& flag(std::string_view name, bool value)
    {
        return field(name, std::string_view(value ? "true" : "false"));
    }
    // Must end the chain, since nothing else writes the closing brace. With no field written there
    // is no open brace to close, and the bare name stands alone.
    void finish() { out_.append(first_ ? "" : " }"); }

private:
    std::string& out_;
    // True until the first field is written; it decides both the opening separator and whether
    // finish() has a brace to close.
    bool first_ = true;
};

// Adds the surrounding quotes only; the text between them is copied as it stands, with no
// escaping.
std::string quoted(std::string_view text)
{
    return std::string("\"").append(text).append("\"");
}

std::string_view bool_text(bool value)
{
    return value ? "true" : "false";
}

// Appends the parts from left to right through a fold over the comma operator. Each part must be
// something std::string::append takes by itself (a string, a view or a C string), which is why
// numbers go through num() and flags through bool_text() first.
template <class... Parts> std::string join(const Parts&... parts)
{
    std::string out;
    (out.append(parts), ...);
    return out;
}

std::string num(std::size_t value)
{
    return std::to_string(value);
}

std::string direction_text(PortDirection direction)
{
    return std::string(data_type::text(direction));
}

using base::Overloaded;

} // namespace

// The enumerator's numeric value is the index, so the entries must stay in the order of those
// values, and a new site needs an entry here and in debug_text below. The returned view points at
// a string literal and stays valid after the call.
std::string_view text(OperandSite site) noexcept
{
    constexpr std::array<std::string_view, 3> texts = {"Branch condition", "Switch scrutinee",
                                                       "Switch arm pattern"};
    return texts[static_cast<std::size_t>(site)];
}

// Same indexing rule as text(OperandSite), with identifier-style names for the `site` field of the
// debug form.
std::string_view debug_text(OperandSite site) noexcept
{
    constexpr std::array<std::string_view, 3> texts = {"BranchCondition", "SwitchScrutinee",
                                                       "SwitchArmPattern"};
    return texts[static_cast<std::size_t>(site)];
}

// The meaning of `a`, `b` and `c` depends on the kind: port, frames covered and frames needed for
// a short port; input and output frames for a mismatch; start, end and, for an escaping range, the
// view's frames. A range of 32 to 80 in a view of 64 frames reads "sub-range 32..80 escapes the
// view's 64 frames".
std::string text(const IoViewError& error)
{
    switch (error.kind)
    {
    case IoViewError::Kind::port_too_short:
        return join("port ", num(error.a), " covers ", num(error.b), " frames, short of the view's ",
                    num(error.c));
    case IoViewError::Kind::frame_count_mismatch:
        return join("inputs cover ", num(error.a), " frames and outputs ", num(error.b),
                    "; the two must agree");
    case IoViewError::Kind::range_escapes_view:
        return join("sub-range ", num(error.a), "..", num(error.b), " escapes the view's ", num(error.c),
                    " frames");
    case IoViewError::Kind::range_runs_backwards:
        return join("sub-range ", num(error.a), "..", num(error.b), " runs backwards");
    }
    // Reached only when `kind` holds none of the values handled above; the text is then empty.
    return {};
}

// Repeats the wording of text(IoViewError) as format strings, so no std::string is built on the
// way to the stop. A change to one wording has to be made in the other too.
void stop_with(const IoViewError& error) noexcept
{
    // The cases have no break: they rely on fatal_stopf not returning, and would otherwise run
    // into the next message.
    switch (error.kind)
    {
    case IoViewError::Kind::port_too_short:
        base::fatal_stopf("port %zu covers %zu frames, short of the view's %zu", error.a, error.b, error.c);
    case IoViewError::Kind::frame_count_mismatch:
        base::fatal_stopf("inputs cover %zu frames and outputs %zu; the two must agree", error.a, error.b);
    case IoViewError::Kind::range_escapes_view:
        base::fatal_stopf("sub-range %zu..%zu escapes the view's %zu frames", error.a, error.b, error.c);
    case IoViewError::Kind::range_runs_backwards:
        base::fatal_stopf("sub-range %zu..%zu runs backwards", error.a, error.b);
    }
    base::fatal_stop("internal error: entered unreachable code: unknown view error");
}

// Takes both arguments by value and moves them on, so a caller that moves its stack in pays for no
// copy of the frames. The inner error goes on the heap because a RunError can hold a
// PipelineFailed, which in turn holds a RunError, and a type cannot contain itself by value.
RunError RunError::pipeline_failed(std::vector<CallFrame> call_stack, RunError inner)
{
    return RunError(
        errors::PipelineFailed{std::move(call_stack), std::make_unique<RunError>(std::move(inner))});
}

// Follows the chain of PipelineFailed wrappers to the error that started it. A PipelineFailed
// around a PipelineFailed around a MissingInput takes two steps and yields the MissingInput; an
// error of another kind yields itself. The result refers into this object, so it lives no longer
// than this error does.
const RunError& RunError::innermost() const noexcept
{
    const RunError* error = this;
    // The loop ends when get_if returns null for any other kind. Each wrapper must hold a non-null
    // inner error, as pipeline_failed() provides.
    while (const auto* failed = error->get_if<errors::PipelineFailed>())
        error = failed->error.get();
    return *error;
}

std::string text(const RunError& error)
{
    using namespace errors;
    // One handler per kind of error, so adding a kind to the variant also needs a handler here and
    // in debug_text(RunError). For a failed pipeline the text gives the call stack but not the
    // cause, which a caller gets from innermost().
    return std::visit(
        Overloaded{
            [](const MissingInput& e) { return join("Missing input ", num(e.index)); },
            [](const MissingOutput& e) { return join("Missing output ", num(e.index)); },
            [](const PortCountMismatch& e)
            {
                return join(direction_text(e.direction), " port count mismatch: pipeline declares ",
                            num(e.expected), ", ", num(e.actual), " were provided");
            },
            [](const NonInterleavedStreamInput& e)
            {
                return join(
                    "Stream input ", num(e.port),
                    " must be interleaved (or frame-contiguous mono); interleave the buffer before run");
            },
            [](const BlockSizeExceedsMax& e) {
                return join("Block of ", num(e.actual), " frames exceeds the program's max block size of ",
                            num(e.max));
            },
            [](const CapacityOverflow& e)
            {
                return join("Run capacities overflow usize (events: ", bool_text(e.events),
                            ", event_buffers: ", bool_text(e.event_buffers), ")");
            },
            [](const PortTimingMismatch& e)
            {
                return join(direction_text(e.direction), " port ", num(e.port), " is declared ",
                            data_type::debug_text(e.expected), "-timed, but the host supplied ",
                            data_type::debug_text(e.actual));
            },
            [](const PortWidthMismatch& e)
            {
                return join(direction_text(e.direction), " port ", num(e.port), " declares width ",
                            num(e.expected), ", but the host supplied ", num(e.actual));
            },
            [](const PortElementTypeMismatch& e)
            {
                // The object whose view() is taken is a temporary that lives until the end of the
                // full expression, and join() has copied the characters by then. Storing such a
                // view in a variable first would leave it dangling.
                return join(direction_text(e.direction), " port ", num(e.port), " is declared ",
                            data_type::text(e.expected).view(), ", but the host supplied ",
                            data_type::text(e.actual).view());
            },
            [](const PortEventStructureMismatch& e)
            {
                return join(direction_text(e.direction), " port ", num(e.port), " is declared ",
                            data_type::text(e.expected), ", but the host supplied ",
                            data_type::text(e.actual));
            },
            [](const PortArityMismatch& e)
            {
                return join(direction_text(e.direction), " port ", num(e.port),
                            " is declared a structured event of ", num(e.expected),
                            " fields, but the host supplied ", num(e.actual));
            },
            [](const PortFieldTypeMismatch& e)
            {
                return join(direction_text(e.direction), " port ", num(e.port), " field ", num(e.field),
                            " is declared ", data_type::text(e.expected).view(), ", but the host supplied ",
                            data_type::text(e.actual).view());
            },
            [](const SegmentOperandNotScalar& e)
            { return join("Call segment `", e.kind, "` must be a uniform-rate scalar operand"); },
            [](const InvalidSegmentOperandValue& e)
            {
                return join("Call segment `", e.kind, "` must be a non-negative integer, found ",
                            data_type::text(e.value).view());
            },
            [](const OperandTypeMismatch& e)
            {
                return join(text(e.site), " expected ", data_type::text(e.expected).view(), ", found ",
                            data_type::text(e.found).view());
            },
            [](const InvalidSegmentRange& e)
            {
                // The three numbers are printed as recorded and never added, so the message holds
                // even for an offset and length whose sum would overflow.
                return join("Invalid call segment range: offset=", num(e.offset), ", length=", num(e.length),
                            ", frame_count=", num(e.frame_count));
            },
            [](const PipelineFailed& e)
            { return join("Running pipeline ", debug_text(e.call_stack), " failed"); },
        },
        error.variant());
}

// The handlers write into `out` by reference and return nothing. Kinds with a single index assign
// a finished "Name(index)" text, while the rest append through DebugStruct, which relies on `out`
// starting empty.
std::string debug_text(const RunError& error)
{
    using namespace errors;
    std::string out;
    auto dir = [](PortDirection d) { return data_type::debug_text(d); };
    // Returns an owned string, because a view into the temporary made here would dangle once the
    // lambda returned.
    auto type = [](const DataType& t) { return data_type::debug_text(t).str(); };
    std::visit(
        Overloaded{
            [&](const MissingInput& e) { out = join("MissingInput(", num(e.index), ")"); },
            [&](const MissingOutput& e) { out = join("MissingOutput(", num(e.index), ")"); },
            [&](const PortCountMismatch& e)
            {
                // The builder is a temporary that lives to the end of this statement, so the whole
                // chain up to finish() has to stay one expression.
                DebugStruct(out, "PortCountMismatch")
                    .field("direction", dir(e.direction))
                    .field("expected", e.expected)
                    .field("actual", e.actual)
                    .finish();
            },
            [&](const NonInterleavedStreamInput& e)
            { DebugStruct(out, "NonInterleavedStreamInput").field("port", e.port).finish(); },
            [&](const BlockSizeExceedsMax& e) {
                DebugStruct(out, "BlockSizeExceedsMax")
                    .field("max", e.max)
                    .field("actual", e.actual)
                    .finish();
            },
            [&](const CapacityOverflow& e)
            {
                DebugStruct(out, "CapacityOverflow")
                    .flag("events", e.events)
                    .flag("event_buffers", e.event_buffers)
                    .finish();
            },
            [&](const PortTimingMismatch& e)
            {
                DebugStruct(out, "PortTimingMismatch")
                    .field("direction", dir(e.direction))
                    .field("port", e.port)
                    .field("expected", data_type::debug_text(e.expected))
                    .field("actual", data_type::debug_text(e.actual))
                    .finish();
            },
            [&](const PortWidthMismatch& e)
            {
                // The braces around the widths accept only a lossless conversion to std::size_t; a
                // type that could be narrowed would fail to compile.
                DebugStruct(out, "PortWidthMismatch")
                    .field("direction", dir(e.direction))
                    .field("port", e.port)
                    .field("expected", std::size_t{e.expected})
                    .field("actual", std::size_t{e.actual})
                    .finish();
            },
            [&](const PortElementTypeMismatch& e)
            {
                DebugStruct(out, "PortElementTypeMismatch")
                    .field("direction", dir(e.direction))
                    .field("port", e.port)
                    .field("expected", type(e.expected))
                    .field("actual", type(e.actual))
                    .finish();
            },
            [&](const PortEventStructureMismatch& e)
            {
                DebugStruct(out, "PortEventStructureMismatch")
                    .field("direction", dir(e.direction))
                    .field("port", e.port)
                    .field("expected", data_type::debug_text(e.expected))
                    .field("actual", data_type::debug_text(e.actual))
                    .finish();
            },
            [&](const PortArityMismatch& e)
            {
                DebugStruct(out, "PortArityMismatch")
                    .field("direction", dir(e.direction))
                    .field("port", e.port)
                    .field("expected", e.expected)
                    .field("actual", e.actual)
                    .finish();
            },
            [&](const PortFieldTypeMismatch& e)
            {
                DebugStruct(out, "PortFieldTypeMismatch")
                    .field("direction", dir(e.direction))
                    .field("port", e.port)
                    .field("field", std::size_t{e.field})
                    .field("expected", type(e.expected))
                    .field("actual", type(e.actual))
                    .finish();
            },
            [&](const SegmentOperandNotScalar& e)
            { DebugStruct(out, "SegmentOperandNotScalar").field("kind", quoted(e.kind)).finish(); },
            [&](const InvalidSegmentOperandValue& e)
            {
                DebugStruct(out, "InvalidSegmentOperandValue")
                    .field("kind", quoted(e.kind))
                    .field("value", data_type::debug_text(e.value).view())
                    .finish();
            },
            [&](const OperandTypeMismatch& e)
            {
                DebugStruct(out, "OperandTypeMismatch")
                    .field("site", debug_text(e.site))
                    .field("expected", type(e.expected))
                    .field("found", data_type::debug_text(e.found).view())
                    .finish();
            },
            [&](const InvalidSegmentRange& e)
            {
                DebugStruct(out, "InvalidSegmentRange")
                    .field("offset", e.offset)
                    .field("length", e.length)
                    .field("frame_count", e.frame_count)
                    .finish();
            },
            [&](const PipelineFailed& e)
            {
                // Recurses into the inner error, so unlike text() this form shows the whole chain,
                // one nested PipelineFailed per level down to the cause. The inner pointer is
                // dereferenced unchecked and must not be null.
                DebugStruct(out, "PipelineFailed")
                    .field("call_stack", debug_text(e.call_stack))
                    .field("error", debug_text(*e.error))
                    .finish();
            },
        },
        error.variant());
    return out;
}

std::string debug_text(PipelineIndex index)
{
    return join("PipelineIndex(", num(index.value), ")");
}

// Stage 4 of pipeline 1 gives "CallSite { pipeline: PipelineIndex(1), stage: 4 }".
std::string debug_text(const CallSite& site)
{
    std::string out;
    DebugStruct(out, "CallSite")
        .field("pipeline", debug_text(site.pipeline))
        .field("stage", site.stage)
        .finish();
    return out;
}

// The call site is optional: a frame without one, such as the root, prints "None", and a called
// frame prints its site inside "Some(...)". The segment is written as start..end, for example
// "0..128".
std::string debug_text(const CallFrame& frame)
{
    std::string out;
    DebugStruct(out, "CallFrame")
        .field("pipeline", debug_text(frame.pipeline))
        .field("call_site",
               frame.call_site ? join("Some(", debug_text(*frame.call_site), ")") : std::string("None"))
        .field("segment", join(num(frame.segment.start), "..", num(frame.segment.end)))
        .finish();
    return out;
}

// Keeps the order of the vector and puts a separator before every frame but the first; an empty
// stack gives "[]".
std::string debug_text(const std::vector<CallFrame>& frames)
{
    std::string out = "[";
    for (std::size_t i = 0; i < frames.size(); ++i)
        out.append(i == 0 ? "" : ", ").append(debug_text(frames[i]));
    return out.append("]");
}

// Defined here, where RunError is a complete type, as destroying the std::unique_ptr<RunError>
// inside a PipelineFailed requires.
RunError::RunError(RunError&&) noexcept = default;
// `other` is handed over as an rvalue, so its contents must not be relied on afterwards.
RunError& RunError::operator=(RunError&& other) noexcept
{
    return base::rebuild_assign(*this, std::move(other));
}
// Destroying a PipelineFailed also destroys the error it owns, so a nested chain is released
// recursively, one level per wrapper.
RunError::~RunError() = default;

} // namespace tarnel::run
