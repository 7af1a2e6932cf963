// The three binding checks of a clip, gathered and sorted.

#include "corvane/src/build/binding_issues.h"

#include "corvane/src/document/clip/validation_walks.h"
#include "corvane/src/document/document.h"

#include <algorithm>
#include <compare>
#include <variant>

namespace corvane::build
{

namespace
{

using document::DocumentIssue;
using document::InputPath;
using document::Source;

// Kind first, then the identifier; every context source is the tempo.
std::strong_ordering compare(const Source& a, const Source& b)
{
    // Sources of different kinds are ordered by the position of their alternative in the variant.
    // Past this line both hold the same kind, so whichever accessor succeeds for a also succeeds
    // for b, and the dereferences of b below need no check.
    if (auto order = a.value().index() <=> b.value().index(); order != 0)
        return order;
    if (const auto* input = a.as_input())
        return *input <=> *b.as_input();
    if (const auto* modulator = a.as_modulator())
        return *modulator <=> *b.as_modulator();
    return *a.as_context() <=> *b.as_context();
}

// Maps a stored value's target to the input path of the same input, so that all three kinds of
// issue can be filed under one type of path.
InputPath path_of(const document::StoredValueTarget& target)
{
    using T = document::StoredValueTarget;
    if (const auto* core = std::get_if<T::Core>(&target.value))
        return InputPath{InputPath::CoreInput{core->input}};
    if (const auto* instance = std::get_if<T::Instance>(&target.value))
        return InputPath{InputPath::InstanceInput{instance->instance, instance->input}};
    // The last of the three alternatives. A fourth one added to the variant would end up here and
    // make std::get throw.
    const auto& context = std::get<T::InstanceContext>(target.value);
    return InputPath{InputPath::InstanceContext{context.instance, context.context}};
}

// A source whose mapping is of the other shape than its target: Bool on a number, a number on a Bool.
void add_mapping_shape_issues(const document::clip::Clip& clip, const document::Document& document,
                              std::vector<DocumentIssue::MappingShapeMismatch>& out)
{
    for (const auto& [target, modulation] : clip.connections.modulations)
    {
        std::optional<document::clip::InputTargetInfo> info =
            document::clip::describe_input_target(document.clips, clip, target);
        // A target that cannot be described has no kind to compare with, so its sources are passed
        // over.
        if (!info)
            continue;
        const bool bool_target = info->kind == document::ValueKind::bool_;
        for (const document::clip::modulation::ModulationSource& source : modulation.sources)
        {
            const bool bool_mapping =
                std::holds_alternative<document::clip::modulation::ModulationMapping::Bool>(
                    source.mapping.value);
            // Each source is judged by itself: a Bool target with one Bool and two number mappings
            // gives two issues, both with the same target.
            if (bool_mapping != bool_target)
                out.push_back({target, source.source});
        }
    }
}

} // namespace

// Runs the three checks one after another, sorts each list by itself and joins them: source types
// first, then mapping shapes, then stored values. The result is not sorted by path as a whole, and
// an input that fails more than one check appears once in each of those groups. A clip without
// mismatches gives an empty list.
std::vector<BindingIssue> clip_binding_issues(const document::clip::Clip& clip,
                                              const document::Document& document)
{
    std::vector<DocumentIssue::SourceTypeMismatch> sources;
    sources.reserve(4);
    document::clip::ClipSourceTypeMismatches source_walk(clip, document.clips);
    while (std::optional<document::clip::ClipSourceTypeMismatch> found = source_walk.next())
        sources.push_back({found->target, found->source, found->role});
    // Sorting makes the order independent of how the walk visits the clip. One target can have
    // several mismatches, so the source and then the role settle ties.
    std::sort(sources.begin(), sources.end(),
              [](const auto& a, const auto& b)
              {
                  if (auto order = a.target <=> b.target; order != 0)
                      return order < 0;
                  if (auto order = compare(a.source, b.source); order != 0)
                      return order < 0;
                  return a.role < b.role;
              });

    std::vector<DocumentIssue::MappingShapeMismatch> shapes;
    shapes.reserve(4);
    add_mapping_shape_issues(clip, document, shapes);
    // An issue here is just a target and a source, so these two settle the order and entries that
    // still tie are equal.
    std::sort(shapes.begin(), shapes.end(),
              [](const auto& a, const auto& b)
              {
                  if (auto order = a.target <=> b.target; order != 0)
                      return order < 0;
                  return compare(a.source, b.source) < 0;
              });

    std::vector<DocumentIssue::StoredValueKindMismatch> stored;
    stored.reserve(4);
    document::clip::StoredValueKindMismatches stored_walk = clip.stored_value_kind_mismatches(document.clips);
    while (std::optional<document::clip::StoredValueKindMismatch> found = stored_walk.next())
        stored.push_back({found->target});
    // Ordered by the stored value target itself, not by the input path it is turned into later.
    std::sort(stored.begin(), stored.end(), [](const auto& a, const auto& b) { return a.target < b.target; });

    std::vector<BindingIssue> issues;
    issues.reserve(sources.size() + shapes.size() + stored.size());
    for (auto& issue : sources)
    {
        // The path is copied out first because the issue that holds it is moved into the
        // DocumentIssue in the next statement. Within that one call the order of the two arguments
        // would not be fixed, and the path could be read after the move.
        InputPath target = issue.target;
        issues.emplace_back(std::move(target), DocumentIssue{std::move(issue)});
    }
    for (auto& issue : shapes)
    {
        InputPath target = issue.target;
        issues.emplace_back(std::move(target), DocumentIssue{std::move(issue)});
    }
    for (auto& issue : stored)
        issues.emplace_back(path_of(issue.target), DocumentIssue{std::move(issue)});
    return issues;
}

} // namespace corvane::build
