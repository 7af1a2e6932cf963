#pragma once
// What device compilation takes and gives: the nodes of a device's parameters in program units, and the
// device's output with the extra outputs the mixer meters. Plain values; build thread.

#include "corvane/src/document/text_id.h"
#include "tarnel/src/hir/id.h"

#include <string_view>
#include <vector>

namespace corvane::build::device
{

// The node carrying one parameter's program value (an F32 stream, in operator units).
struct ParamNode
{
    document::DeviceParamId key;
    tarnel::hir::ExprId node;
};

struct ExtraOutput
{
    std::string_view name;
    tarnel::hir::ExprId node;

    friend bool operator==(const ExtraOutput&, const ExtraOutput&) = default;
};

struct CompiledDevice
{
    // The signal leaving the device.
    tarnel::hir::ExprId output;
    // Only the compressor has one: "gain_reduction".
    std::vector<ExtraOutput> extra_outputs;
};

} // namespace corvane::build::device
