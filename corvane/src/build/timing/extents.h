#pragma once
// How long a clip sounds, from its core and the extents of the instances it plays: ranges combined in one
// domain, each core kind's own extent, a loop's repetition and a part that may not sound at all. Build
// thread; reads the document only.

#include "corvane/src/build/timing/binding_ranges.h"
#include "corvane/src/build/timing/clip_timings.h"
#include "corvane/src/document/uuid_id.h"

#include <unordered_map>

namespace corvane::document::clip
{
class Clip;
}

namespace corvane::build::timing
{

struct TimingContext;

// Every instance the core names, timed or why it cannot be.
using InstanceTimings = std::unordered_map<document::InstanceId, ClipTiming::Instance>;

// The combinations, each after aligning the pair and in the first aligned range's domain.
TimeRange range_sum(const TimeRange& a, const TimeRange& b);
// [a.min - b.max, a.max - b.min].
TimeRange range_difference(const TimeRange& a, const TimeRange& b);
// Bound by bound the larger; a side that is not a number yields the other.
TimeRange upper_envelope(const TimeRange& a, const TimeRange& b);
// The smaller minimum and the larger maximum; a side that is not a number yields the other.
TimeRange hull(const TimeRange& a, const TimeRange& b);

// All three ranges [0, 0] seconds: nothing sounds.
Extent zero_extent();

// The extent of the instance's timing, or the unknown extent its entry or its timing carries, with the clip
// that entry names. The instance must have an entry.
ExtentOrUnknown instance_extent(const InstanceTimings& instances, const document::InstanceId& instance);

// The child played between a and b times (b may be +infinity); a zero factor keeps a product 0.
Extent repeat_extent(const Extent& child, double a, double b);

// Each range widened to include 0: a part that may not sound at all.
Extent extent_or_nothing(const Extent& extent);

// The clip's own extent under `context`, from its core, its instances' timings and its clock (only notes
// and timelines read it); the first issue met in visiting order makes it unknown.
ExtentOrUnknown clip_own_extent(TimingContext& walk, const document::ClipId& clip_id,
                                const document::clip::Clip& clip, const InputContext& context,
                                const InstanceTimings& instances, const ClipTiming::Clock& clock,
                                const BindingIssues& issues);

} // namespace corvane::build::timing
