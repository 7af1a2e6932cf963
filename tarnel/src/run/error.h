#pragma once
// The one error of a Tarnel run, the call-stack records it carries, and the texts of the small run types that
// errors and stops print. Errors are built on the audio thread (their boxes and call-stack copies come from
// the general heap so they outlive the arena reset) and formatted on the thread that reports them.

#include "base/src/result.h"
#include "tarnel/src/data_type/data_type.h"
#include "tarnel/src/data_type/event_kind.h"
#include "tarnel/src/data_type/port_direction.h"
#include "tarnel/src/data_type/scalar.h"
#include "tarnel/src/data_type/timing.h"
#include "tarnel/src/program/pipeline_index.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarnel::run
{

using data_type::DataType;
using data_type::EventKind;
using data_type::PortDirection;
using data_type::Scalar;
using data_type::Timing;

using program::CallSite;
using program::PipelineIndex;

// A half-open range of absolute frames.
struct FrameSegment
{
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const FrameSegment&, const FrameSegment&) = default;
};

struct CallFrame
{
    std::optional<CallSite> call_site; // absent for the root frame
    PipelineIndex pipeline;
    FrameSegment segment;
    friend bool operator==(const CallFrame&, const CallFrame&) = default;
};

enum class OperandSite : std::uint8_t
{
    branch_condition = 0,
    switch_scrutinee = 1,
    switch_arm_pattern = 2,
};

std::string_view text(OperandSite site) noexcept;
std::string_view debug_text(OperandSite site) noexcept;

// A fault of a view over a frame range. Views are correct by construction, so this is never returned: it
// stops the process with its text.
struct IoViewError
{
    enum class Kind : std::uint8_t
    {
        port_too_short = 0,       // port, frames, view_frames
        frame_count_mismatch = 1, // inputs, outputs
        range_escapes_view = 2,   // start, end, view_frames
        range_runs_backwards = 3, // start, end
    };
    Kind kind;
    std::size_t a = 0;
    std::size_t b = 0;
    std::size_t c = 0;

    static IoViewError port_too_short(std::size_t port, std::size_t frames, std::size_t view_frames) noexcept
    {
        return {Kind::port_too_short, port, frames, view_frames};
    }
    static IoViewError frame_count_mismatch(std::size_t inputs, std::size_t outputs) noexcept
    {
        return {Kind::frame_count_mismatch, inputs, outputs, 0};
    }
    static IoViewError range_escapes_view(std::size_t start, std::size_t end,
                                          std::size_t view_frames) noexcept
    {
        return {Kind::range_escapes_view, start, end, view_frames};
    }
    static IoViewError range_runs_backwards(std::size_t start, std::size_t end) noexcept
    {
        return {Kind::range_runs_backwards, start, end, 0};
    }
};

std::string text(const IoViewError& error);
// Audio thread. Stops the process with the error's text; formats without allocating.
[[noreturn]] void stop_with(const IoViewError& error) noexcept;

class RunError;

namespace errors
{

struct MissingInput
{
    std::size_t index;
};
struct MissingOutput
{
    std::size_t index;
};
struct PortCountMismatch
{
    PortDirection direction;
    std::size_t expected;
    std::size_t actual;
};
struct NonInterleavedStreamInput
{
    std::size_t port;
};
struct BlockSizeExceedsMax
{
    std::size_t max;
    std::size_t actual;
};
struct CapacityOverflow
{
    bool events;
    bool event_buffers;
};
struct PortTimingMismatch
{
    PortDirection direction;
    std::size_t port;
    Timing expected;
    Timing actual;
};
struct PortWidthMismatch
{
    PortDirection direction;
    std::size_t port;
    std::uint16_t expected;
    std::uint16_t actual;
};
struct PortElementTypeMismatch
{
    PortDirection direction;
    std::size_t port;
    DataType expected;
    DataType actual;
};
struct PortEventStructureMismatch
{
    PortDirection direction;
    std::size_t port;
    EventKind expected;
    EventKind actual;
};
struct PortArityMismatch
{
    PortDirection direction;
    std::size_t port;
    std::size_t expected;
    std::size_t actual;
};
struct PortFieldTypeMismatch
{
    PortDirection direction;
    std::size_t port;
    std::uint32_t field;
    DataType expected;
    DataType actual;
};
struct SegmentOperandNotScalar
{
    std::string_view kind;
}; // "offset" or "length"
struct InvalidSegmentOperandValue
{
    std::string_view kind;
    Scalar value;
};
struct OperandTypeMismatch
{
    OperandSite site;
    DataType expected;
    Scalar found;
};
struct InvalidSegmentRange
{
    std::size_t offset;
    std::size_t length;
    std::size_t frame_count;
};
struct PipelineFailed
{
    std::vector<CallFrame> call_stack;
    std::unique_ptr<RunError> error;
};

} // namespace errors

// The variants in code order: the index of the variant is the error's code.
class RunError
{
public:
    using Variant =
        std::variant<errors::MissingInput, errors::MissingOutput, errors::PortCountMismatch,
                     errors::NonInterleavedStreamInput, errors::BlockSizeExceedsMax, errors::CapacityOverflow,
                     errors::PortTimingMismatch, errors::PortWidthMismatch, errors::PortElementTypeMismatch,
                     errors::PortEventStructureMismatch, errors::PortArityMismatch,
                     errors::PortFieldTypeMismatch, errors::SegmentOperandNotScalar,
                     errors::InvalidSegmentOperandValue, errors::OperandTypeMismatch,
                     errors::InvalidSegmentRange, errors::PipelineFailed>;

    // A placeholder (a missing input at 0) for the boxes the failure reserve holds until an error moves in.
    RunError() noexcept = default;

    // Out of line: spelled inline, every file that copies one compiles the variant's machinery again.
    RunError(RunError&&) noexcept;
    RunError& operator=(RunError&&) noexcept;
    ~RunError();

    template <class V>
    requires std::is_constructible_v<Variant, V&&> RunError(V&& variant) : variant_(std::forward<V>(variant))
    {
    }

    // Wraps `inner` in PipelineFailed with a copy of `call_stack`.
    static RunError pipeline_failed(std::vector<CallFrame> call_stack, RunError inner);

    std::size_t code() const noexcept { return variant_.index(); }
    const Variant& variant() const noexcept { return variant_; }
    template <class V> const V* get_if() const noexcept { return std::get_if<V>(&variant_); }

    // The error first raised: through every PipelineFailed to the innermost error.
    const RunError& innermost() const noexcept;

private:
    Variant variant_;
};

// Success with no value, or the error of a stage, a processor or a run.
using RunResult = base::Result<void, RunError>;

// One line, no trailing newline.
std::string text(const RunError& error);
std::string debug_text(const RunError& error);

std::string debug_text(PipelineIndex index);
std::string debug_text(const CallSite& site);
std::string debug_text(const CallFrame& frame);
std::string debug_text(const std::vector<CallFrame>& frames);

} // namespace tarnel::run
