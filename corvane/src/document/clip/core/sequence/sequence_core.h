#pragma once
// The sequence core: child instances that play one after another. Plain record.

#include "corvane/src/document/uuid_id.h"

#include <vector>

namespace corvane::document::clip::core::sequence
{

struct SequenceCore
{
    // In stage order.
    std::vector<InstanceId> stages;

    friend bool operator==(const SequenceCore&, const SequenceCore&) = default;
};

} // namespace corvane::document::clip::core::sequence
