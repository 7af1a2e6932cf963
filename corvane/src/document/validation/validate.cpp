// The whole-document validation as a recipe: the clip graph and its cycles, the checks in their order, the
// clips left unable to play by what they play, and the final order of the findings.

#include "corvane/src/document/dependency/clip_graph.h"
#include "corvane/src/document/document.h"
#include "corvane/src/document/validation/checks.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <unordered_map>
#include <utility>

namespace corvane::document
{

std::vector<Diagnostic> Document::validate(const asset_scans::AssetScans* scans) const
{
    using namespace validation;
    Findings findings;
    // What each clip plays, gathered by the walk below for the clip graph: the clips in one list, each clip's
    // run of it found by its start.
    std::vector<ClipId> played;
    std::vector<std::pair<const ClipId*, std::size_t>> starts;
    starts.reserve(clips.size());

    // Each clip goes through every check in their order while its records are at hand; findings that point
    // at one place concern one clip, so the sorted result is that of running each check over every clip in
    // turn. The warnings are listed after the clips' unavailability, as if judged after it.
    check_tree_placements(*this, findings);
    ClipRecords records;
    KindDescriptors kind_descriptors;
    // The clips' records lie scattered over the heap: the ones ahead are asked for early so that their loads
    // overlap the checks of this clip instead of each stalling in turn. Each stage reads only what the stage
    // before asked for a clip earlier: the entries of the clip map five clips ahead (each step reads the
    // entry reached one clip earlier and asks for the entry it reaches), their parts three ahead, the objects
    // of the clips they play two ahead, and those clips' parts one ahead.
    constexpr int object_lead = 5;
    auto object_ahead = clips.begin();
    auto step_ahead = [&]
    {
        if (object_ahead != clips.end() && ++object_ahead != clips.end())
            warm_clip_object(&*object_ahead);
    };
    if (object_ahead != clips.end())
        warm_clip_object(&*object_ahead);
    for (int i = 0; i < object_lead; ++i)
        step_ahead();
    // The clips the first few play are left to be loaded when used.
    auto parts_ahead = std::ranges::next(clips.begin(), 3, clips.end());
    auto played_objects_ahead = std::ranges::next(clips.begin(), 2, clips.end());
    auto played_parts_ahead = std::ranges::next(clips.begin(), 1, clips.end());
    for (auto at = clips.begin(); at != clips.end(); ++at)
    {
        const auto& [id, clip] = *at;
        step_ahead();
        if (parts_ahead != clips.end())
            warm_clip_parts(parts_ahead++->second);
        if (played_objects_ahead != clips.end())
            warm_played_clips(*this, played_objects_ahead++->second, PlayedWarmth::object);
        if (played_parts_ahead != clips.end())
            warm_played_clips(*this, played_parts_ahead++->second, PlayedWarmth::parts);
        records.load(*this, id, clip);
        starts.emplace_back(&id, played.size());
        for (const ClipRecords::Instance& instance : records.instances())
            played.push_back(instance.instance->clip);
        check_dangling_instances(records, findings);
        check_channel_types(records, findings);
        check_modulations(records, findings);
        check_stored_value_kinds(records, findings);
        check_channel_sources(records, findings);
        check_send_cycles(records, findings);
        check_channel_inputs(records, findings);
        check_missing_assets(records, findings);
        check_clip_ranges(records, findings);
        if (scans != nullptr)
            check_asset_files(records, *scans, findings);

        check_public_names(records, findings);
        check_public_outputs(records, findings);
        check_base_spans(records, findings);
        check_stored_value_spans(records, kind_descriptors, findings);
        check_missing_values(records, findings);
    }
    // One graph serves the cycle members, the cycle findings and the reach of the excluded clips. The checks
    // above read no exclusion, so the cycle members join the excluded clips only now.
    std::vector<dependency::ClipChildren> children;
    children.reserve(starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i)
    {
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1].second : played.size();
        children.push_back(dependency::ClipChildren{
            *starts[i].first, std::span(played).subspan(starts[i].second, end - starts[i].second)});
    }
    const dependency::ClipGraph graph = dependency::clip_graph_of(std::move(children));
    for (std::vector<ClipId>& group : dependency::clip_cycle_groups(graph))
    {
        for (const ClipId& member : group)
            findings.exclude(member);
        findings.add(Diagnostic::DependencyCycle{std::move(group)});
    }
    report_unavailable(graph, findings);
    return std::move(findings).take_sorted();
}

} // namespace corvane::document

namespace corvane::document::validation
{

std::vector<Diagnostic> Findings::take_sorted() &&
{
    list_.insert(list_.end(), std::make_move_iterator(warnings_.begin()),
                 std::make_move_iterator(warnings_.end()));
    std::stable_sort(list_.begin(), list_.end(),
                     [](const Diagnostic& a, const Diagnostic& b)
                     { return Diagnostic::location_order(a, b) < 0; });
    return std::move(list_);
}

void report_unavailable(const dependency::ClipGraph& graph, Findings& findings)
{
    std::unordered_map<ClipId, std::vector<ClipId>> causes;
    for (const ClipId& excluded : findings.excluded())
        for (const ClipId& player : dependency::clip_dependents_closure(graph, {excluded}))
            if (player != excluded)
                causes[player].push_back(excluded);
    for (auto& [player, because] : causes)
    {
        if (findings.is_excluded(player))
            continue;
        std::sort(because.begin(), because.end());
        findings.add(Diagnostic::Unavailable{player, std::move(because)});
    }
}

} // namespace corvane::document::validation
