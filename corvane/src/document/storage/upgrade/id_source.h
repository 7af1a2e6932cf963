#pragma once
// Where the upgrade steps draw the ids a newer version needs (step ids, a document id). Real openings draw
// fresh random ids; tests hand in a source that gives known ids, so upgraded folders can be compared whole.
// Used on the thread that opens the document.

#include "base/src/uuid.h"

namespace corvane::document::storage::upgrade
{

class IdSource
{
public:
    virtual ~IdSource() = default;
    virtual base::Uuid next() = 0;
};

// Fresh random version-4 UUIDs.
class FreshIds final : public IdSource
{
public:
    base::Uuid next() override { return base::Uuid::new_v4(); }
};

} // namespace corvane::document::storage::upgrade
