// The timing walk: signatures, the memo and its rekeying, records, and the contexts instances give.

#include "corvane/src/build/timing/timing_walk.h"

#include "base/src/stop.h"
#include "corvane/src/build/input_binding.h"
#include "corvane/src/build/timing/extents.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <optional>
#include <type_traits>

namespace corvane::build::timing
{

namespace
{

using document::DocumentIssue;
using document::InputPath;
using document::clip::context::ContextKind;

std::uint64_t bits(double x)
{
    return std::bit_cast<std::uint64_t>(x);
}

struct Signature
{
    TimingSignature signature;
    // The distinct non-constant keys, in order of first appearance.
    std::vector<ValueKey> keys;
};

void add_entry(Signature& signature, const ResolvedValue& value)
{
    if (const auto* flag = std::get_if<ResolvedValue::Flag>(&value.value))
    {
        signature.signature.entries.push_back({SignatureEntry::Flag{flag->reach}});
        return;
    }
    const ValueRange& range = std::get<ResolvedValue::Number>(value.value).range;
    if (const auto* constant = std::get_if<ValueKey::Constant>(&range.key.value))
    {
        signature.signature.entries.push_back(
            {SignatureEntry::Constant{bits(constant->value), bits(range.min), bits(range.max)}});
        return;
    }
    auto at = std::find(signature.keys.begin(), signature.keys.end(), range.key);
    const auto index = static_cast<std::uint64_t>(at - signature.keys.begin());
    if (at == signature.keys.end())
        signature.keys.push_back(range.key);
    signature.signature.entries.push_back({SignatureEntry::Shared{index, bits(range.min), bits(range.max)}});
}

// The value the context holds for each of the clip's inputs, in input order.
std::vector<const ResolvedValue*> input_values(const document::clip::Clip& clip, const InputContext& context)
{
    std::vector<const ResolvedValue*> values;
    values.reserve(clip.inputs.order.size());
    for (const document::ClipInputId& input : clip.inputs.order)
    {
        auto found = context.inputs.find(input);
        base::check(clip.inputs.records.contains(input) && found != context.inputs.end(),
                    "no entry found for key");
        values.push_back(&found->second);
    }
    return values;
}

ValueKey with_serial(const ValueKey& key, std::uint32_t serial)
{
    ValueKey result = key;
    if (auto* varying = std::get_if<ValueKey::Varying>(&result.value))
        varying->serial = serial;
    return result;
}

std::uint32_t serial_of(const ValueKey& key)
{
    const auto* varying = std::get_if<ValueKey::Varying>(&key.value);
    return varying != nullptr ? varying->serial : 0;
}

void rekey_in_place(ValueKey& key, PairList& pairs, std::uint32_t& serial)
{
    key = rekey(key, pairs, serial);
}

// rekey for a clip timed afresh: the same pairs, kept as serials. A key met first here is paired where it is,
// so it must stay there as long as the pairs do.
void rekey_in_place(ValueKey& key, CopySerials& copies, std::uint32_t& serial)
{
    auto [found, added] = copies.try_emplace(KeptKey{&key, serial_of(key)}, 0);
    if (added && std::holds_alternative<ValueKey::Varying>(key.value))
        found->second = serial++;
    if (auto* varying = std::get_if<ValueKey::Varying>(&key.value))
        varying->serial = found->second;
}

template <class Pairs> void rekey_range(TimeRange& range, Pairs& pairs, std::uint32_t& serial)
{
    if (auto* beats = std::get_if<Domain::Beats>(&range.domain.value))
        rekey_in_place(beats->tempo.key, pairs, serial);
}

template <class Pairs> void rekey_extent(ExtentOrUnknown& extent, Pairs& pairs, std::uint32_t& serial)
{
    auto* known = std::get_if<Extent>(&extent);
    if (known == nullptr)
        return;
    rekey_range(known->head, pairs, serial);
    rekey_range(known->tail_start, pairs, serial);
    rekey_range(known->tail_end, pairs, serial);
}

template <class Pairs> void rekey_instance(InstanceTiming& timing, Pairs& pairs, std::uint32_t& serial)
{
    rekey_extent(timing.extent, pairs, serial);
    for (TempoPair& pair : timing.tempi)
        rekey_in_place(pair.caller, pairs, serial);
}

bool is_kind(const document::clip::Clip& clip, std::size_t kind)
{
    return clip.core.value().index() == kind;
}

bool left_out_for_a_seed(const LeftOutMap& left_out, const document::ClipId& clip)
{
    auto found = left_out.find(clip);
    if (found == left_out.end())
        return false;
    const auto* issue = std::get_if<LeaveOutReason::Issue>(&found->second.value);
    return issue != nullptr &&
           (std::holds_alternative<DocumentIssue::DependencyCycle>(issue->issue.value) ||
            std::holds_alternative<DocumentIssue::DanglingInstanceRef>(issue->issue.value));
}

// Whether the binding reads the tempo handed to it.
bool reads_context(const ValueBinding& binding)
{
    if (binding.base && binding.base->as_context() != nullptr)
        return true;
    return std::any_of(binding.modulations.begin(), binding.modulations.end(),
                       [](const auto& modulation) { return modulation.source.as_context() != nullptr; });
}

} // namespace

// The memo's pairs point into the records' instances, which a growing table moves rather than copies.
static_assert(std::is_nothrow_move_constructible_v<ClipTiming>);

ValueKey KeptKey::key() const
{
    return with_serial(*at, serial);
}

std::size_t TimingSignatureHash::operator()(const TimingSignature& signature) const noexcept
{
    std::size_t hash = std::hash<document::ClipId>{}(signature.clip);
    auto mix = [&](std::uint64_t x) { hash = (hash ^ x) * 0x100000001B3ull + (hash >> 29); };
    for (const SignatureEntry& entry : signature.entries)
    {
        mix(entry.value.index());
        if (const auto* flag = std::get_if<SignatureEntry::Flag>(&entry.value))
            mix(static_cast<std::uint64_t>(flag->reach));
        else if (const auto* constant = std::get_if<SignatureEntry::Constant>(&entry.value))
        {
            mix(constant->value);
            mix(constant->min);
            mix(constant->max);
        }
        else
        {
            const auto& shared = std::get<SignatureEntry::Shared>(entry.value);
            mix(shared.index);
            mix(shared.min);
            mix(shared.max);
        }
    }
    return hash;
}

namespace
{

// The key itself, or a copy with the next serial for a Varying key.
ValueKey unpaired(const ValueKey& key, std::uint32_t& serial)
{
    ValueKey result = key;
    if (auto* varying = std::get_if<ValueKey::Varying>(&result.value))
        varying->serial = serial++;
    return result;
}

// rekey for the keys of a memo's pairs, which come last on a use met again: they are distinct and nothing is
// rekeyed after them, so a pair made for one would never be looked up and is not added.
ValueKey rekey_last(const ValueKey& key, const PairList& pairs, std::uint32_t& serial)
{
    if (auto found = pairs.find(key); found != pairs.end())
        return found->second;
    return unpaired(key, serial);
}

} // namespace

ValueKey rekey(const ValueKey& key, PairList& pairs, std::uint32_t& serial)
{
    if (auto found = pairs.find(key); found != pairs.end())
        return found->second;
    ValueKey result = unpaired(key, serial);
    pairs.emplace(key, result);
    return result;
}

namespace
{

// The walk of compute_timings, returning the record's index; the timing goes to `out` when there is one. A
// root's caller reads only the index, so its pairs, which can be one per key met below it, are never listed.
std::uint32_t time_clip(TimingContext& walk, const document::ClipId& clip_id,
                        const document::clip::Clip& clip, const InputContext& context, InstanceTiming* out)
{
    bool needs_tempo = false;
    if (auto known = walk.needs.memo.find(clip_id); known != walk.needs.memo.end())
        needs_tempo = !known->second.empty();
    else
        needs_tempo = !clip_context_needs(walk.needs, clip_id).kinds.empty();

    const std::vector<const ResolvedValue*> inputs = input_values(clip, context);
    Signature signature{TimingSignature{clip_id, {}}, {}};
    for (const ResolvedValue* value : inputs)
        add_entry(signature, *value);
    if (needs_tempo)
        add_entry(signature, context.tempo);

    if (auto hit = walk.memo.find(signature.signature); hit != walk.memo.end())
    {
        const TimingMemoEntry& seen = hit->second;
        PairList pairs;
        const std::size_t common = std::min(seen.keys.size(), signature.keys.size());
        pairs.reserve(common);
        // A signature's keys are distinct, so no key is paired twice.
        for (std::size_t i = 0; i < common; ++i)
            pairs.emplace(seen.keys[i], signature.keys[i]);
        // The extent first, then the pairs in the memo's order: the copies draw serials, which the keys met
        // later depend on, so a root's are drawn too.
        ExtentOrUnknown extent = seen.extent;
        rekey_extent(extent, pairs, walk.serial);
        if (out == nullptr)
        {
            for (const auto& [from, copy] : seen.copies)
                rekey_last(from.key(), pairs, walk.serial);
            return seen.timing;
        }
        std::vector<TempoPair> tempi;
        tempi.reserve(seen.copies.size());
        for (const auto& [from, copy] : seen.copies)
            tempi.push_back(
                TempoPair{with_serial(*from.at, copy), rekey_last(from.key(), pairs, walk.serial)});
        *out = InstanceTiming{std::move(tempi), std::move(extent), seen.timing};
        return seen.timing;
    }

    // Only a clip the build left out may meet an issue; for any other the issues stay empty.
    const bool left_out = walk.left_out.contains(clip_id);
    BindingIssuesIndex issues;
    if (left_out)
        issues = binding_issues_index(clip, walk.document);

    ClipTiming::Clock clock;
    constexpr std::size_t notes_kind = 5;
    constexpr std::size_t timeline_kind = 6;
    if (is_kind(clip, notes_kind) || is_kind(clip, timeline_kind))
    {
        ResolvedOrIssue bpm = resolve_core_input(
            clip_id, clip, context, document::CoreInputId::checked("bpm"), issues.by_target, walk.serial);
        if (bpm.ok())
        {
            const auto* number = std::get_if<ResolvedValue::Number>(&bpm->value);
            if (number == nullptr)
                base::fatal_stop("internal error: entered unreachable code: a tempo is a decimal input");
            auto clamp = [](double x) { return std::min(std::max(x, 20.0), 999.0); };
            clock = Tempo{number->range.key, clamp(number->range.min), clamp(number->range.max)};
        }
        else
        {
            base::check(left_out, "the build leaves out a clip with an unresolved binding");
            clock = UnknownExtent{std::move(bpm).error(), clip_id};
        }
    }

    ResolvedOrIssue handed = context.tempo;
    if (is_kind(clip, timeline_kind))
    {
        base::check(!std::holds_alternative<std::monostate>(clock),
                    "a clip that provides Tempo keeps a clock");
        if (const auto* own = std::get_if<Tempo>(&clock))
            handed = ResolvedValue{ResolvedValue::Number{ValueRange{own->key, own->min_bpm, own->max_bpm}}};
        else
            handed = base::fail(std::get<UnknownExtent>(clock).reason);
    }

    const std::vector<document::InstanceId> named = clip.core.named_instances();
    InstanceTimings children;
    for (const document::InstanceId& instance : named)
    {
        if (!left_out)
        {
            base::Result<InstanceTiming, DocumentIssue> timing =
                time_instance(walk, clip_id, clip, context, handed, instance);
            base::check(timing.ok(), "the build leaves out a clip with a binding it can't resolve");
            children.insert_or_assign(instance, std::move(*timing));
            continue;
        }
        auto held = clip.instances.find(instance);
        base::check(held != clip.instances.end(), "no entry found for key");
        if (left_out_for_a_seed(walk.left_out, held->second.clip))
        {
            const auto& reason = std::get<LeaveOutReason::Issue>(walk.left_out.at(held->second.clip).value);
            children.insert_or_assign(instance, UnknownExtent{reason.issue, held->second.clip});
            continue;
        }
        if (auto issue = issues.by_instance.find(instance); issue != issues.by_instance.end())
        {
            children.insert_or_assign(instance, UnknownExtent{issue->second, clip_id});
            continue;
        }
        base::Result<InstanceTiming, DocumentIssue> timing =
            time_instance(walk, clip_id, clip, context, handed, instance);
        if (timing.ok())
            children.insert_or_assign(instance, std::move(*timing));
        else
            children.insert_or_assign(instance, UnknownExtent{std::move(timing).error(), clip_id});
    }

    ExtentOrUnknown own = clip_own_extent(walk, clip_id, clip, context, children, clock, issues.by_target);
    base::check(left_out || std::holds_alternative<Extent>(own),
                "the build leaves out a clip with an unregistered asset or an unresolved binding");

    // The context's own keys stand for themselves; keys met only inside the clip get copies of their own. The
    // signature's keys are the context's, in the order the context gives them.
    CopySerials pairs;
    for (const ValueKey& key : signature.keys)
        pairs.try_emplace(KeptKey{&key, serial_of(key)}, serial_of(key));

    // A key met first here is paired where it stays: the clip's own in a vector that moves into the memo, a
    // child's in the record's map, whose entries never move.
    ClipTiming record;
    std::vector<ValueKey> own_keys;
    // Three ranges and a clock at most: the vector must not grow once its keys are paired.
    own_keys.reserve(4);
    auto rekey_own = [&](ValueKey& key)
    {
        own_keys.push_back(key);
        rekey_in_place(own_keys.back(), pairs, walk.serial);
        key = own_keys.back();
    };
    record.own = own;
    if (auto* known = std::get_if<Extent>(&record.own))
        for (TimeRange* range : {&known->head, &known->tail_start, &known->tail_end})
            if (auto* beats = std::get_if<Domain::Beats>(&range->domain.value))
                rekey_own(beats->tempo.key);
    record.clock = clock;
    if (auto* tempo = std::get_if<Tempo>(&record.clock))
        rekey_own(tempo->key);
    for (const document::InstanceId& instance : named)
    {
        auto child = children.find(instance);
        base::check(child != children.end(), "a clip's instances are each timed or unknown");
        auto [entry, added] = record.instances.try_emplace(instance, std::move(child->second));
        children.erase(child);
        if (auto* timing = std::get_if<InstanceTiming>(&entry->second))
            rekey_instance(*timing, pairs, walk.serial);
    }
    base::check(walk.records.size() <= std::numeric_limits<std::uint32_t>::max(),
                "a document's timings fit a u32");
    const auto index = static_cast<std::uint32_t>(walk.records.size());
    walk.records.push_back(std::move(record));

    if (out != nullptr)
    {
        std::vector<TempoPair> tempi;
        tempi.reserve(pairs.size());
        for (const auto& [from, copy] : pairs)
            tempi.push_back(TempoPair{with_serial(*from.at, copy), from.key()});
        *out = InstanceTiming{std::move(tempi), own, index};
    }
    walk.memo.insert_or_assign(std::move(signature.signature),
                               TimingMemoEntry{std::move(signature.keys), std::move(own_keys),
                                               std::move(pairs), std::move(own), index});
    return index;
}

} // namespace

InstanceTiming compute_timings(TimingContext& walk, const document::ClipId& clip_id,
                               const document::clip::Clip& clip, const InputContext& context)
{
    InstanceTiming timing;
    time_clip(walk, clip_id, clip, context, &timing);
    return timing;
}

std::uint32_t time_root(TimingContext& walk, const document::ClipId& clip_id,
                        const document::clip::Clip& clip, const InputContext& context)
{
    return time_clip(walk, clip_id, clip, context, nullptr);
}

base::Result<InstanceTiming, DocumentIssue>
time_instance(TimingContext& walk, const document::ClipId& clip_id, const document::clip::Clip& clip,
              const InputContext& context, const ResolvedOrIssue& handed,
              const document::InstanceId& instance)
{
    auto held = clip.instances.find(instance);
    base::check(held != clip.instances.end(), "no entry found for key");
    const document::clip::ClipInstance& played = held->second;
    const document::clip::Clip* child = walk.document.clip(played.clip);
    base::check(child != nullptr, "a clip's children are in the document");

    InputValues child_inputs;
    for (const document::ClipInputId& input : child->inputs.order)
    {
        const document::clip::inputs::Input* record = child->input_entry(input);
        base::check(record != nullptr, "no entry found for key");
        const ValueBinding binding = bind_instance_input(clip, instance, played, input, record->io_spec());
        ResolvedOrIssue value =
            resolve_binding_range(clip_id, clip, context.inputs, context.tempo, binding,
                                  InputPath{InputPath::InstanceInput{instance, input}}, walk.serial);
        if (!value.ok())
            return base::fail(std::move(value).error());
        child_inputs.insert_or_assign(input, std::move(*value));
    }

    const ValueBinding tempo_binding = bind_instance_tempo(clip, instance, played);
    // A tempo that stopped at an issue stops every binding that reads it; one that does not read it never
    // looks at the placeholder.
    if (!handed.ok() && reads_context(tempo_binding))
        return base::fail(handed.error());
    const ResolvedValue placeholder{ResolvedValue::Flag{Reach::sometimes}};
    ResolvedOrIssue tempo = resolve_binding_range(
        clip_id, clip, context.inputs, handed.ok() ? *handed : placeholder, tempo_binding,
        InputPath{InputPath::InstanceContext{instance, ContextKind::tempo}}, walk.serial);
    if (!tempo.ok())
        return base::fail(std::move(tempo).error());
    return compute_timings(walk, played.clip, *child,
                           InputContext{std::move(child_inputs), std::move(*tempo)});
}

} // namespace corvane::build::timing
