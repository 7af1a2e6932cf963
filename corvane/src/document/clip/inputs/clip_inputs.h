#pragma once
// A clip's own inputs: their order (input k is position k wherever inputs are numbered) and their records.
// Part of the document: control thread.

#include "base/src/flat_map.h"
#include "corvane/src/document/clip/inputs/input.h"
#include "corvane/src/document/uuid_id.h"

#include <vector>

namespace corvane::document::clip::inputs
{

// Invariant: every id of `order` has a record, and every record's id stands exactly once in `order`.
struct ClipInputs
{
    std::vector<ClipInputId> order;
    base::FlatMap<ClipInputId, Input> records;

    // Out of line: the records' comparison is costly to compile in every user.
    friend bool operator==(const ClipInputs&, const ClipInputs&);
};

} // namespace corvane::document::clip::inputs
