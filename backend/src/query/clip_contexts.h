#pragma once
// Which clips need a context (the tempo) from whoever plays them and which hand one on, one record at a
// time, so that the query collects them and the shell's document-update forwarder can drive the same walk.
// State thread; reads the document, which must not change while a walk is under way.

#include "backend/src/protocol/answer/timing_views.h"
#include "corvane/src/build/timing/context_needs.h"
#include "corvane/src/document/document.h"

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace backend::query
{

// A walk over a clip-context table (the contexts each clip needs, as the build's timing finds them).
class ClipContextWalk
{
public:
    ClipContextWalk(
        const corvane::document::Document& document,
        std::unordered_map<corvane::document::ClipId, corvane::build::timing::ContextKinds> table);

    // The next clip that needs or provides a context; none once the table is used up. A clip of the table
    // that the document lacks, and one that neither needs nor provides, is passed over. A timeline provides
    // the tempo to what it places.
    std::optional<protocol::answer::ClipContextView> next();

private:
    const corvane::document::Document* document_;
    std::vector<std::pair<corvane::document::ClipId, corvane::build::timing::ContextKinds>> table_;
    std::size_t at_ = 0;
};

// Every record of the walk over the document's own clip-context table; the order carries no meaning.
std::vector<protocol::answer::ClipContextView>
collect_clip_contexts(const corvane::document::Document& document);

} // namespace backend::query
