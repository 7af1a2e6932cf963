// The context needs of clips, the tempo a clip hands on, and a clip's binding issues indexed.

#include "corvane/src/build/timing/context_needs.h"

#include "base/src/stop.h"
#include "corvane/src/build/binding_issues.h"
#include "corvane/src/build/timing/root_context.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/context/context.h"
#include "corvane/src/document/document.h"

#include <algorithm>
#include <string>

namespace corvane::build::timing
{

namespace
{

using document::InputPath;
using document::clip::context::ContextKind;

// Timelines are singled out because they stop the needs of what they play and hand on their own
// "bpm" instead of the document's tempo.
bool is_timeline(const document::clip::Clip& clip)
{
    return std::holds_alternative<document::clip::core::timeline::Timeline>(clip.core.value());
}

// The instance whose context the target is; none for other targets.
const document::InstanceId* context_instance(const InputPath& target)
{
    const auto* context = std::get_if<InputPath::InstanceContext>(&target.value);
    return context != nullptr ? &context->instance : nullptr;
}

} // namespace

// Walks the instances depth first, with the clips being visited on `memo.stack`. The result joins
// the unmet needs of the played clips with the context sources the clip's own modulations read.
// `lowest` tells the caller whether the answer was cut short by a clip still being visited.
ContextNeeds clip_context_needs(ContextNeedsMemo& memo, const document::ClipId& id)
{
    // A memoised set no longer depends on the stack, so it reports no cycle.
    if (auto known = memo.memo.find(id); known != memo.memo.end())
        return {known->second, no_cycle};
    auto found = memo.document.clips.find(id);
    if (found == memo.document.clips.end())
        return {};
    // Going on here would recurse without end. The position returned marks every clip above it on
    // the stack as possibly incomplete.
    if (auto on_stack = std::find(memo.stack.begin(), memo.stack.end(), id); on_stack != memo.stack.end())
        return {{}, static_cast<std::size_t>(on_stack - memo.stack.begin())};
    const document::clip::Clip& clip = found->second;
    const bool timeline = is_timeline(clip);
    // Taken before the push, so it is this clip's own position on the stack.
    const std::size_t own = memo.stack.size();
    memo.stack.push_back(id);

    ContextNeeds needs;
    std::unordered_map<document::InstanceId, ContextKinds> child_needs;
    for (const auto& [instance_id, instance] : clip.instances)
    {
        ContextNeeds child = clip_context_needs(memo, instance.clip);
        needs.lowest = std::min(needs.lowest, child.lowest);
        // A child's needs pass up unless this clip is a timeline. Its cycle position was already
        // merged above, since that matters for timelines too.
        if (!child.kinds.empty() && !timeline)
            for (ContextKind kind : child.kinds)
            {
                const bool stored = instance.context_values.contains(kind);
                auto entry = clip.connections.modulations.find(
                    InputPath{InputPath::InstanceContext{instance_id, kind}});
                const bool based =
                    entry != clip.connections.modulations.end() && entry->second.base.has_value();
                // A stored value or a modulation base supplies the kind at this instance, so the
                // need ends here. If that base itself reads a context, the loop over modulations
                // below adds it.
                if (!stored && !based)
                    needs.kinds.insert(kind);
            }
        // Kept for the second loop, which has to know whether an instance needs any context at
        // all.
        child_needs.emplace(instance_id, std::move(child.kinds));
    }

    for (const auto& [target, modulation] : clip.connections.modulations)
    {
        // A context source read for any target other than an instance's context is needed
        // outright, even in a timeline. One that feeds an instance's context counts only if that
        // instance's clip needs something and this clip is not a timeline.
        auto reference = [&](const document::Source& source)
        {
            const ContextKind* kind = source.as_context();
            if (kind == nullptr)
                return;
            const document::InstanceId* instance = context_instance(target);
            if (instance == nullptr)
                needs.kinds.insert(*kind);
            else if (auto child = child_needs.find(*instance);
                     child != child_needs.end() && !child->second.empty() && !timeline)
                needs.kinds.insert(*kind);
        };
        if (modulation.base)
            reference(*modulation.base);
        for (const auto& source : modulation.sources)
            reference(source.source);
    }

    memo.stack.pop_back();
    // Final only if no clip lower on the stack was met again. If A plays B and B plays A, a walk
    // from A gives B position 1 and lowest 0, so B is left out, while A at position 0 is stored. A
    // later walk from B then finds A's full needs.
    if (needs.lowest >= own)
        memo.memo.insert_or_assign(id, needs.kinds);
    return needs;
}

std::unordered_map<document::ClipId, ContextKinds> context_needs_by_clip(const document::Document& document)
{
    // One memo serves all the clips. The stack is empty between these calls, so each clip asked
    // for here sits at position 0 and its result is final.
    ContextNeedsMemo memo(document);
    std::unordered_map<document::ClipId, ContextKinds> needs;
    for (const auto& [id, clip] : document.clips)
        needs.emplace(id, clip_context_needs(memo, id).kinds);
    return needs;
}

std::optional<TempoRange> handed_tempo(const document::Document& document, const document::ClipId& id)
{
    auto found = document.clips.find(id);
    if (found == document.clips.end())
        return std::nullopt;
    const document::ScalarValue& held = document::clip::context::Context::first_held(document.context_values);
    const float* tempo = held.as_decimal();
    if (tempo == nullptr)
        base::fatal_stop(
            std::string("internal error: entered unreachable code: Tempo is held as a decimal, not ") +
            std::string(document::name(held.kind())));
    const document::clip::Clip& clip = found->second;
    // A clip without a tempo of its own passes the document's on unchanged, as a range of one
    // value.
    if (!is_timeline(clip))
        return TempoRange{*tempo, *tempo};

    // The clip is taken as played at the top, so its "bpm" binding sees the document's tempo as
    // its context.
    const InputContext context = root_input_context(id, clip, *tempo);
    const BindingIssuesIndex issues = binding_issues_index(clip, document);
    // Local and dropped afterwards: only the bounds of the result are used, so a key drawn here
    // never leaves the function.
    std::uint32_t serial = 0;
    ResolvedOrIssue bpm = resolve_core_input(id, clip, context, document::CoreInputId::checked("bpm"),
                                             issues.by_target, serial);
    if (!bpm.ok())
        return std::nullopt;
    const auto* number = std::get_if<ResolvedValue::Number>(&bpm->value);
    base::check(number != nullptr, "a tempo is a decimal input");
    // Both bounds are clamped separately, so 5..1200 becomes 20..999 and a range wholly above the
    // limit shrinks to 999..999.
    auto clamp = [](double bpm) { return std::min(std::max(bpm, double(min_tempo)), double(max_tempo)); };
    return TempoRange{clamp(number->range.min), clamp(number->range.max)};
}

BindingIssuesIndex binding_issues_index(const document::clip::Clip& clip, const document::Document& document)
{
    BindingIssuesIndex index;
    for (auto& [target, issue] : clip_binding_issues(clip, document))
    {
        // An issue on an instance's input or context goes under both indexes. It is copied here
        // first because the last step of the loop moves it away.
        if (const auto* input = std::get_if<InputPath::InstanceInput>(&target.value))
            index.by_instance.try_emplace(input->instance, issue);
        else if (const document::InstanceId* instance = context_instance(target))
            index.by_instance.try_emplace(*instance, issue);
        // `try_emplace` leaves an existing entry alone, which is what makes the first issue of a
        // target win.
        index.by_target.try_emplace(target, std::move(issue));
    }
    return index;
}

} // namespace corvane::build::timing
