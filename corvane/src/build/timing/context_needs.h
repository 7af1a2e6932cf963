#pragma once
// How the tempo flows between clips, as timing sees it: the context kinds a clip needs from whoever plays it,
// the tempo range a clip hands to what it plays when it is played at the top of the document, and a clip's
// broken bindings indexed by target and by instance. Build thread; reads the document only.

#include "corvane/src/build/timing/binding_ranges.h"
#include "corvane/src/document/clip/context/context_kind.h"
#include "corvane/src/document/document_issue.h"
#include "corvane/src/document/uuid_id.h"

#include <cstddef>
#include <limits>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace corvane::document
{
struct Document;
}
namespace corvane::document::clip
{
class Clip;
}

namespace corvane::build::timing
{

using ContextKinds = std::set<document::clip::context::ContextKind>;

// The working state of clip_context_needs: the clips being visited and the final needs found so far.
struct ContextNeedsMemo
{
    explicit ContextNeedsMemo(const document::Document& document) : document(document) {}

    std::vector<document::ClipId> stack;
    const document::Document& document;
    std::unordered_map<document::ClipId, ContextKinds> memo;
};

inline constexpr std::size_t no_cycle = std::numeric_limits<std::size_t>::max();

struct ContextNeeds
{
    ContextKinds kinds;
    // The lowest stack position of a clip met again while it was being visited; no_cycle when none was.
    std::size_t lowest = no_cycle;

    friend bool operator==(const ContextNeeds&, const ContextNeeds&) = default;
};

// The kinds the clip needs, following its instances; a clip met again on the stack contributes nothing, and
// a clip is memoised only once its needs are final.
ContextNeeds clip_context_needs(ContextNeedsMemo& memo, const document::ClipId& clip);

// Every clip of the document with the kinds it needs.
std::unordered_map<document::ClipId, ContextKinds> context_needs_by_clip(const document::Document& document);

struct TempoRange
{
    double min_bpm = 0.0;
    double max_bpm = 0.0;

    friend bool operator==(const TempoRange&, const TempoRange&) = default;
};

// The document's tempo as held for a clip that is not a timeline; a timeline's "bpm" range clamped into
// 20..999; none for a clip the document lacks or a broken "bpm" binding.
std::optional<TempoRange> handed_tempo(const document::Document& document, const document::ClipId& clip);

// The clip's binding issues by target and by instance (instance inputs and contexts); the first issue of a
// key wins.
struct BindingIssuesIndex
{
    BindingIssues by_target;
    std::unordered_map<document::InstanceId, document::DocumentIssue> by_instance;
};

BindingIssuesIndex binding_issues_index(const document::clip::Clip& clip, const document::Document& document);

} // namespace corvane::build::timing
