// Mapping a build's timings as a recipe: the clips left out with a reason, whether to validate, the findings
// by clip, the tempi each record names, the records in index order, then the clips and the tempi.

#include "backend/src/workspace/project/build/clip_timings.h"

#include "backend/src/workspace/project/build/messages.h"
#include "backend/src/workspace/project/build/tempo_table.h"
#include "base/src/log.h"
#include "base/src/stop.h"
#include "corvane/src/build/build.h"
#include "corvane/src/document/debug_text.h"
#include "corvane/src/document/document.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace backend::workspace::project::build
{
namespace
{

namespace answer = protocol::answer;
using corvane::build::LeaveOutReason;
using corvane::build::timing::ClipTiming;
using corvane::build::timing::ClipTimings;
using corvane::build::timing::Domain;
using corvane::build::timing::Extent;
using corvane::build::timing::ExtentOrUnknown;
using corvane::build::timing::InstanceTiming;
using corvane::build::timing::Tempo;
using corvane::build::timing::TimeRange;
using corvane::build::timing::UnknownExtent;
using corvane::document::ClipId;
using corvane::document::DiagnosticIndex;
using corvane::document::DocumentIssue;
using corvane::document::InstanceId;

using InstanceEntry = std::pair<const InstanceId, ClipTiming::Instance>;
using SortedInstances = std::vector<const InstanceEntry*>;

// The clips the build left out and did not time, with the issue it left each out for; a clip left out
// without one is not shown.
std::vector<std::pair<ClipId, const DocumentIssue*>>
left_out_with_reason(const corvane::document::Document& document, const corvane::build::Build& build)
{
    std::vector<std::pair<ClipId, const DocumentIssue*>> collected;
    for (const auto& [clip, record] : document.clips)
    {
        // map_document appends these clips after the timed ones without looking for duplicates, so
        // a clip that has a timing is dropped here.
        if (build.timings->get(clip) != nullptr)
            continue;
        auto found = build.left_out.find(clip);
        if (found == build.left_out.end())
            continue;
        // The pointer refers to the issue inside build.left_out, so the list is usable only while
        // the build stays unchanged. Any other kind of reason leaves the clip out of the view.
        if (const auto* issue = std::get_if<LeaveOutReason::Issue>(&found->second.value))
            collected.emplace_back(clip, &issue->issue);
    }
    return collected;
}

bool is_unknown(const ExtentOrUnknown& extent)
{
    return std::holds_alternative<UnknownExtent>(extent);
}

// Whether any record holds a value the validation must explain; stops at the first.
bool has_unknown(const ClipTimings& timings)
{
    for (const ClipTiming& record : timings.records)
    {
        // The clock has its own test because it holds either a tempo or an unknown of its own,
        // apart from the record's extent.
        if (is_unknown(record.own) || std::holds_alternative<UnknownExtent>(record.clock))
            return true;
        for (const auto& [instance, entry] : record.instances)
        {
            const auto* timing = std::get_if<InstanceTiming>(&entry);
            // An instance entry without an InstanceTiming is itself an unknown, so it counts just
            // like a known instance whose extent is unknown.
            if (timing == nullptr || is_unknown(timing->extent))
                return true;
        }
    }
    return false;
}

// A record's instances in ascending identifier order, so that the numbers do not follow the hash map's
// order, which changes from build to build.
SortedInstances sorted_instances(const ClipTiming& record)
{
    SortedInstances sorted;
    sorted.reserve(record.instances.size());
    for (const InstanceEntry& entry : record.instances)
        sorted.push_back(&entry);
    // Only pointers are sorted, so the entries stay in the record's map and are not copied. The
    // record must outlive the list.
    std::sort(sorted.begin(), sorted.end(),
              [](const InstanceEntry* a, const InstanceEntry* b) { return a->first < b->first; });
    return sorted;
}

// Appends the tempo of each point measured in beats; a point in seconds names none. The same tempo
// may be appended up to three times, which is harmless because instance_view sets one pair for
// equal tempi.
void add_named_tempi(std::vector<Tempo>& named, const ExtentOrUnknown& extent)
{
    const auto* known = std::get_if<Extent>(&extent);
    if (known == nullptr)
        return;
    for (const TimeRange* point : {&known->head, &known->tail_start, &known->tail_end})
        if (const auto* beats = std::get_if<Domain::Beats>(&point->domain.value))
            named.push_back(beats->tempo);
}

// Per record, the tempi it names in its own keys: its own extent's points, its known instances' extents,
// then its clock. Collected once; every instance of the record reads them.
std::vector<std::vector<Tempo>> tempi_named_by_timing(const ClipTimings& timings,
                                                      const std::vector<SortedInstances>& instances)
{
    // One list for each record, also when it stays empty, so that a record's number can index this
    // vector directly.
    std::vector<std::vector<Tempo>> named(timings.records.size());
    for (std::size_t index = 0; index < timings.records.size(); ++index)
    {
        const ClipTiming& record = timings.records[index];
        add_named_tempi(named[index], record.own);
        // `instances` must run parallel to timings.records. The sorted order matters here too,
        // because instance_view numbers tempi in the order of this list.
        for (const InstanceEntry* entry : instances[index])
            if (const auto* timing = std::get_if<InstanceTiming>(&entry->second))
                add_named_tempi(named[index], timing->extent);
        if (const auto* clock = std::get_if<Tempo>(&record.clock))
            named[index].push_back(*clock);
    }
    return named;
}

// What one mapping carries from record to record.
struct TimingWalk
{
    // A reference, so the index has to outlive the walk; map_document keeps both as locals and
    // builds the index first.
    const DiagnosticIndex& issues_by_clip;
    std::vector<std::vector<Tempo>> named;
    TempoTable tempi;
};

// The value is reported as unknown even when no finding explains it; the explanation inside is
// then empty.
answer::TimingUnknown unknown_view(const TimingWalk& walk, const UnknownExtent& unknown)
{
    return answer::TimingUnknown{explain_unknown_timing(walk.issues_by_clip, unknown.clip, unknown.reason)};
}

// An infinite or NaN bound has no number to show and becomes none: a range from 0 to infinity is
// reported as 0 and none.
std::optional<double> finite_or_none(double bound)
{
    return std::isfinite(bound) ? std::optional<double>(bound) : std::nullopt;
}

// Seconds is the starting choice, and a range in beats replaces it with its tempo's number.
// Interning may add to the tempo table, so the order in which ranges are viewed decides the
// numbering.
answer::TimingRangeView range_view(TimingWalk& walk, const TimeRange& range)
{
    answer::TimingDomain domain{answer::SecondsDomain{}};
    if (const auto* beats = std::get_if<Domain::Beats>(&range.domain.value))
        domain = answer::BeatsDomain{intern_tempo(walk.tempi, beats->tempo)};
    return answer::TimingRangeView{finite_or_none(range.min), finite_or_none(range.max), std::move(domain)};
}

answer::TimingView extent_view(TimingWalk& walk, const ExtentOrUnknown& extent)
{
    if (const auto* unknown = std::get_if<UnknownExtent>(&extent))
        return unknown_view(walk, *unknown);
    const Extent& known = std::get<Extent>(extent);
    // A braced list runs in order: head, tail start and tail end intern their tempi in that order.
    return answer::TimingSpans{range_view(walk, known.head), range_view(walk, known.tail_start),
                               range_view(walk, known.tail_end)};
}

// Sets `key` to `value`, replacing the value of an equal key met before.
void set_tempo_pair(answer::IdMap<std::uint32_t, std::uint32_t>& pairs, std::uint32_t key,
                    std::uint32_t value)
{
    // A replaced pair keeps its place in the list. With the pair 0→1 present, setting key 0 to 2
    // leaves the single pair 0→2. The search is linear over one instance's pairs.
    auto found = std::find_if(pairs.entries.begin(), pairs.entries.end(),
                              [&](const auto& pair) { return pair.first == key; });
    if (found != pairs.entries.end())
        found->second = value;
    else
        pairs.entries.emplace_back(key, value);
}

// Translates the tempi of the record the instance refers to into those the instance binds, then
// views the instance's own extent. Both sides of a pair are numbers in the mapping's one tempo
// table.
answer::InstanceTimingView instance_view(TimingWalk& walk, const ClipTiming::Instance& entry)
{
    if (const auto* unknown = std::get_if<UnknownExtent>(&entry))
        return unknown_view(walk, *unknown);
    const InstanceTiming& timing = std::get<InstanceTiming>(entry);
    // The number indexes walk.named below, and operator[] does not check its range.
    base::check(timing.timing < walk.named.size(), messages::instance_timing_listed);
    answer::InstanceTimingKnown known;
    // Each named tempo before the one the instance binds to it.
    for (const Tempo& named : walk.named[timing.timing])
    {
        // The two calls stay separate statements to fix their order. With an empty table, a named
        // tempo A bound to B gives A number 0 and B number 1, hence the pair 0→1; a tempo bound to
        // itself gives 0→0.
        const std::uint32_t local = intern_tempo(walk.tempi, named);
        const std::uint32_t bound = intern_tempo(walk.tempi, timing.tempo_of(named));
        set_tempo_pair(known.tempi, local, bound);
    }
    // Viewed after the pairs, so a tempo met first in this extent gets a higher number than those
    // in the pairs.
    known.extent = extent_view(walk, timing.extent);
    known.timing = timing.timing;
    return known;
}

// Instances come first, then the record's own extent, then its clock. Changing this order would
// change the numbers given to tempi that are met here for the first time.
answer::TimingEntryView timing_view(TimingWalk& walk, const ClipTiming& record,
                                    const SortedInstances& instances)
{
    answer::TimingEntryView view;
    view.instances.entries.reserve(instances.size());
    for (const InstanceEntry* entry : instances)
        view.instances.entries.emplace_back(entry->first, instance_view(walk, entry->second));
    view.own = extent_view(walk, record.own);
    if (const auto* tempo = std::get_if<Tempo>(&record.clock))
        view.clock = answer::ClockView{intern_tempo(walk.tempi, *tempo)};
    else if (const auto* unknown = std::get_if<UnknownExtent>(&record.clock))
        view.clock = answer::ClockView{unknown_view(walk, *unknown)};
    return view;
}

} // namespace

std::optional<corvane::document::Diagnostic>
explain_unknown_timing(const DiagnosticIndex& issues_by_clip, const ClipId& clip, const DocumentIssue& reason)
{
    // The finding is returned by value, so the result does not depend on the index staying alive.
    if (const corvane::document::Diagnostic* found = issues_by_clip.explaining(clip, reason))
        return *found;
    base::log::error(messages::timings_log_target, messages::unexplained_timing,
                     {{"clip", clip.to_string()}, {"reason", corvane::document::debug_text(reason)}});
    return std::nullopt;
}

answer::ClipTimingsView map_document(const corvane::document::Document& document,
                                     const corvane::build::Build& build)
{
    return map_document(document, build,
                        [](const corvane::document::Document& validated)
                        { return validated.validate(nullptr); });
}

answer::ClipTimingsView map_document(const corvane::document::Document& document,
                                     const corvane::build::Build& build, const ValidateDocument& validate)
{
    // The build must carry its timings: they are dereferenced here and in left_out_with_reason
    // without a test.
    const ClipTimings& timings = *build.timings;
    const std::vector<std::pair<ClipId, const DocumentIssue*>> left_out =
        left_out_with_reason(document, build);

    // Validation is the costly step: only an unknown value needs its findings.
    std::vector<corvane::document::Diagnostic> issues;
    // Each clip in left_out is shown as unknown, so one alone is enough to need the findings. When
    // neither condition holds, the index stays empty and no lookup is made in it.
    if (!left_out.empty() || has_unknown(timings))
        issues = validate(document);
    const DiagnosticIndex issues_by_clip = corvane::document::index_diagnostics_by_clip(issues);

    // Sorted once and used twice, for collecting the named tempi and for viewing the records, so
    // both passes follow the same order.
    std::vector<SortedInstances> instances;
    instances.reserve(timings.records.size());
    for (const ClipTiming& record : timings.records)
        instances.push_back(sorted_instances(record));
    // Collecting the named tempi numbers nothing; the tempo table starts empty and fills while the
    // records are viewed.
    TimingWalk walk{issues_by_clip, tempi_named_by_timing(timings, instances), {}};

    answer::ClipTimingsView view;
    view.timings.entries.reserve(timings.records.size());
    // The key is the record's index, the same number that an instance view gives as its timing.
    for (std::size_t index = 0; index < timings.records.size(); ++index)
        view.timings.entries.emplace_back(static_cast<std::uint32_t>(index),
                                          timing_view(walk, timings.records[index], instances[index]));

    view.clips.entries.reserve(timings.roots.size() + left_out.size());
    // A timed clip carries only the number of its record; the record itself is in view.timings.
    for (const auto& [clip, number] : timings.roots)
        view.clips.entries.emplace_back(clip, answer::ClipTimingStatus{number});
    for (const auto& [clip, reason] : left_out)
        view.clips.entries.emplace_back(clip, answer::ClipTimingStatus{answer::TimingUnknown{
                                                  explain_unknown_timing(issues_by_clip, clip, *reason)}});

    // Taken only after the last record is viewed: the span looks into the table's vector, which a
    // further intern_tempo could reallocate.
    const auto tempi = walk.tempi.tempi();
    view.tempi.entries.reserve(tempi.size());
    // The position is the number used throughout the view. Tempi with equal bounds but different
    // keys keep separate rows here, though the rows show the same bounds.
    for (std::size_t number = 0; number < tempi.size(); ++number)
        view.tempi.entries.emplace_back(static_cast<std::uint32_t>(number),
                                        answer::TempoRangeView{tempi[number].min_bpm, tempi[number].max_bpm});
    return view;
}

} // namespace backend::workspace::project::build
