#pragma once
// The refusal of placing a child-clip instance on a timeline lane when it is placed already. Plain value.

#include "corvane/src/document/uuid_id.h"

namespace corvane::document
{

struct AlreadyPlaced
{
    InstanceId instance;
    LaneId lane;

    friend constexpr bool operator==(const AlreadyPlaced&, const AlreadyPlaced&) = default;
};

// "AlreadyPlaced { instance: InstanceId(…), lane: LaneId(…) }".
void write_debug(DebugWriter& writer, const AlreadyPlaced& refusal);

} // namespace corvane::document
