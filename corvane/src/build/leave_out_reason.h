#pragma once
// Why the build left a clip out: an issue of the clip itself, the left-out clips it depends on, or a clip
// that took its function id first. Plain value; the build's left-out map holds one per left-out clip.

#include "corvane/src/document/document_issue.h"
#include "corvane/src/document/uuid_id.h"

#include <unordered_map>
#include <variant>
#include <vector>

namespace corvane::build
{

struct LeaveOutReason
{
    struct Issue
    {
        document::DocumentIssue issue;
        friend bool operator==(const Issue&, const Issue&) = default;
    };
    // The root clips, left out for an issue of their own, in ascending order without repeats.
    struct DependsOnLeftOut
    {
        std::vector<document::ClipId> clips;
        friend bool operator==(const DependsOnLeftOut&, const DependsOnLeftOut&) = default;
    };

    // The clip's function id, or its head function's id, is taken by `clip`, compiled earlier in the build
    // (a copied or hand-edited project).
    struct FunctionIdCollision
    {
        document::ClipId clip;
        friend bool operator==(const FunctionIdCollision&, const FunctionIdCollision&) = default;
    };

    // In tag order.
    std::variant<Issue, DependsOnLeftOut, FunctionIdCollision> value;

    const DependsOnLeftOut* as_depends_on_left_out() const noexcept { return std::get_if<1>(&value); }

    friend bool operator==(const LeaveOutReason& a, const LeaveOutReason& b) noexcept;
};

using LeftOutMap = std::unordered_map<document::ClipId, LeaveOutReason>;

} // namespace corvane::build
