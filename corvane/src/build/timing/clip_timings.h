#pragma once
// The timing table a build carries: for each clip timed as a root, a record of its extent, its own tempo and
// the timing of each instance it plays; records are shared between uses of a clip, whose keys the uses
// translate. Plain values; built on the build thread, read by the back end's mapping.

#include "corvane/src/build/timing/values.h"
#include "corvane/src/document/document_issue.h"
#include "corvane/src/document/uuid_id.h"

#include <cstdint>
#include <unordered_map>
#include <variant>
#include <vector>

namespace corvane::build::timing
{

// How long the head lasts, when the tail starts and when it ends.
struct Extent
{
    TimeRange head;
    TimeRange tail_start;
    TimeRange tail_end;

    friend bool operator==(const Extent&, const Extent&) = default;
};

// Why the extent of a clip cannot be stated.
struct UnknownExtent
{
    document::DocumentIssue reason;
    document::ClipId clip;

    friend bool operator==(const UnknownExtent&, const UnknownExtent&) = default;
};

using ExtentOrUnknown = std::variant<Extent, UnknownExtent>;

// A key of a timing record and the key it stands for in one use of the clip.
struct TempoPair
{
    ValueKey local;
    ValueKey caller;

    friend bool operator==(const TempoPair&, const TempoPair&) = default;
};

// A clip's timing as seen from one place that plays it.
struct InstanceTiming
{
    std::vector<TempoPair> tempi;
    // In this use's keys.
    ExtentOrUnknown extent;
    // The position of the clip's record in ClipTimings.
    std::uint32_t timing = 0;

    // The tempo of this use that `tempo`, named in the clip's record, stands for: its bounds with the caller
    // key of the first pair whose local key is its key. The record must name it here.
    Tempo tempo_of(const Tempo& tempo) const;

    friend bool operator==(const InstanceTiming&, const InstanceTiming&) = default;
};

struct ClipTiming
{
    // No own tempo (cores other than notes and timeline), the resolved "bpm", or why it is unknown.
    using Clock = std::variant<std::monostate, Tempo, UnknownExtent>;
    // An unknown instance names the clip whose issue keeps it from being timed: the played clip when the
    // build left it out for a cycle or a dangling instance, else the holder.
    using Instance = std::variant<InstanceTiming, UnknownExtent>;

    ExtentOrUnknown own;
    Clock clock;
    // One entry per instance the clip's core names.
    std::unordered_map<document::InstanceId, Instance> instances;

    friend bool operator==(const ClipTiming&, const ClipTiming&) = default;
};

struct ClipTimings
{
    // A record's position is its timing index; their number fits a u32.
    std::vector<ClipTiming> records;
    // The record of each clip timed as a root.
    std::unordered_map<document::ClipId, std::uint32_t> roots;

    // None for a clip that was not timed.
    const ClipTiming* get(const document::ClipId& clip) const;

    friend bool operator==(const ClipTimings&, const ClipTimings&) = default;
};

} // namespace corvane::build::timing
