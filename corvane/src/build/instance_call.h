#pragma once
// What a clip's core needs to call one child instance: the child's head and function, and where its input
// values and its outputs stand in the clip's lists. Plain value; build thread.

#include "corvane/src/build/head_table.h"
#include "corvane/src/document/uuid_id.h"
#include "tarnel/src/hir/id.h"

#include <cstddef>
#include <vector>

namespace corvane::build
{

struct InstanceCall
{
    // A copy of the child clip's entry in the head table.
    HeadDuration head;
    // The child takes no time and makes no sound; the core compilers skip it.
    bool plays_nothing = false;
    // Positions in the clip's call arguments, one per input of the child, in the child's input order.
    std::vector<std::size_t> argument_positions;
    // Positions in the clip's instance outputs, one per output of the child, in the child's output order.
    std::vector<std::size_t> output_positions;
    tarnel::hir::FunctionId function;
    document::InstanceId instance;

    friend bool operator==(const InstanceCall&, const InstanceCall&) = default;
};

} // namespace corvane::build
