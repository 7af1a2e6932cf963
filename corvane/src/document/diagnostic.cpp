// The findings' severities, wire names, locations and order, the issue-to-finding rule and the per-clip
// index.

#include "corvane/src/document/diagnostic.h"

#include "base/src/rebuild_assign.h"

#include <algorithm>
#include <array>

namespace corvane::document
{
namespace
{

using D = Diagnostic;
using L = DiagnosticLocation;

// A name's place is the number of its kind, so the order must follow DiagnosticKind. A surplus
// name fails to compile, but a forgotten one leaves an empty text at the end and shifts the names
// after the gap.
constexpr std::array<std::string_view, diagnostic_kind_count> kind_names = {
    "dangling_instance_ref",
    "dangling_tree_placement",
    "channel_type_error",
    "dangling_source",
    "dangling_channel_source",
    "mixer_send_cycle",
    "channel_input_type_mismatch",
    "missing_asset",
    "clip_range_past_asset_end",
    "missing_asset_file",
    "unopenable_asset_file",
    "unreadable_asset_file",
    "asset_file_shape_mismatch",
    "changed_asset_file",
    "dependency_cycle",
    "unavailable",
    "public_clip_unnamed",
    "public_clip_outputs_notes",
    "input_base_span_exceeds_target",
    "stored_value_out_of_span",
    "source_type_mismatch",
    "mapping_shape_mismatch",
    "stored_value_kind_mismatch",
    "stored_value_missing",
};

// Indexed by the alternative a location's variant holds, so the names must stay in the order of
// those alternatives.
constexpr std::array<std::string_view, 6> location_names = {
    "document", "clip", "clips", "instance", "channel", "channel_step",
};

// A target does not name its clip, so the caller passes it in. An input of the clip itself or a
// modulator parameter has no narrower place than the clip. An alternative without an overload here
// stops the build.
L location_of_target(ClipId clip, const InputPath& target)
{
    struct Visit
    {
        ClipId clip;
        L operator()(const InputPath::CoreInput&) const { return L{L::Clip{clip}}; }
        L operator()(const InputPath::InstanceInput& t) const { return L{L::Instance{clip, t.instance}}; }
        L operator()(const InputPath::InstanceContext& t) const { return L{L::Instance{clip, t.instance}}; }
        L operator()(const InputPath::DeviceParam& t) const
        {
            // The device's path supplies both channel and step, so the finding points at the one
            // step and not at the whole channel.
            return L{L::ChannelStep{clip, t.path.channel, t.path.step}};
        }
        L operator()(const InputPath::ModulatorParam&) const { return L{L::Clip{clip}}; }
    };
    return std::visit(Visit{clip}, target.value);
}

// Both instance forms give the same location, so a finding on an instance's value and one on its
// context compare as equivalent in location_order.
L location_of_target(ClipId clip, const StoredValueTarget& target)
{
    struct Visit
    {
        ClipId clip;
        L operator()(const StoredValueTarget::Core&) const { return L{L::Clip{clip}}; }
        L operator()(const StoredValueTarget::Instance& t) const { return L{L::Instance{clip, t.instance}}; }
        L operator()(const StoredValueTarget::InstanceContext& t) const
        {
            return L{L::Instance{clip, t.instance}};
        }
    };
    return std::visit(Visit{clip}, target.value);
}

// A kind with its own overload takes it; the rest fall to the template, which needs only a `clip`
// member. A new kind that also names a channel or instance therefore compiles without an overload
// and points at the whole clip.
struct LocationOf
{
    L operator()(const D::DanglingInstanceRef& d) const { return L{L::Instance{d.clip, d.instance}}; }
    L operator()(const D::ChannelTypeError& d) const
    {
        // The step comes from the nested type error, the channel from the finding itself.
        return L{L::ChannelStep{d.clip, d.channel, d.error.step}};
    }
    L operator()(const D::DanglingChannelSource& d) const { return L{L::Channel{d.clip, d.channel}}; }
    L operator()(const D::MixerSendCycle& d) const { return L{L::Channel{d.clip, d.channel}}; }
    L operator()(const D::ChannelInputTypeMismatch& d) const { return L{L::Channel{d.clip, d.channel}}; }
    L operator()(const D::DependencyCycle& d) const { return L{L::Clips{d.members}}; }
    L operator()(const D::InputBaseSpanExceedsTarget& d) const
    {
        return location_of_target(d.clip, d.target);
    }
    L operator()(const D::StoredValueOutOfSpan& d) const { return location_of_target(d.clip, d.target); }
    L operator()(const D::SourceTypeMismatch& d) const { return location_of_target(d.clip, d.target); }
    L operator()(const D::MappingShapeMismatch& d) const { return location_of_target(d.clip, d.target); }
    L operator()(const D::StoredValueKindMismatch& d) const { return location_of_target(d.clip, d.target); }
    // Every other kind points at its clip.
    template <class Kind> L operator()(const Kind& d) const { return L{L::Clip{d.clip}}; }
};

// The fields of a location in comparison order; identifiers compare by their bytes, unsigned, first byte
// most significant, which is the order of their uuids.
struct LocationKey
{
    std::weak_ordering operator()(const L::Document&, const L::Document&) const
    {
        return std::weak_ordering::equivalent;
    }
    std::weak_ordering operator()(const L::Clip& a, const L::Clip& b) const { return a.clip <=> b.clip; }
    std::weak_ordering operator()(const L::Clips& a, const L::Clips& b) const
    {
        // The lists compare clip by clip, and a list that is the start of another comes first: {A}
        // before {A, B}, and {A, C} before {B}.
        return std::lexicographical_compare_three_way(a.clips.begin(), a.clips.end(), b.clips.begin(),
                                                      b.clips.end());
    }
    std::weak_ordering operator()(const L::Instance& a, const L::Instance& b) const
    {
        // The clip decides first, so the instance findings of one clip stay together; the instance
        // matters only within one clip.
        if (auto c = a.clip <=> b.clip; c != 0)
            return c;
        return a.instance <=> b.instance;
    }
    std::weak_ordering operator()(const L::Channel& a, const L::Channel& b) const
    {
        if (auto c = a.clip <=> b.clip; c != 0)
            return c;
        return a.channel <=> b.channel;
    }
    std::weak_ordering operator()(const L::ChannelStep& a, const L::ChannelStep& b) const
    {
        if (auto c = a.clip <=> b.clip; c != 0)
            return c;
        // The step is compared only when clip and channel are equal, which keeps the findings of
        // one channel next to each other.
        if (auto c = a.channel <=> b.channel; c != 0)
            return c;
        return a.step <=> b.step;
    }
    // Visiting two variants needs an overload for each pairing of alternatives, the mixed ones
    // included, or it does not compile.
    template <class A, class B> std::weak_ordering operator()(const A&, const B&) const
    {
        return std::weak_ordering::equivalent; // unreachable: the variants were compared first
    }
};

// The finding of kind `Kind`, when `diagnostic` is one.
template <class Kind> const Kind* as(const Diagnostic& diagnostic)
{
    return std::get_if<Kind>(&diagnostic.value);
}

// Tells whether the finding `d` is the cause of a clip's issue: the kinds must correspond and the
// identifying fields agree. The clip is not compared, so the caller must offer findings of the
// issue's own clip, as DiagnosticIndex::explaining does. A finding of another kind makes `k` null,
// and the test ends before its fields are read.
struct Explains
{
    const Diagnostic& d;

    // The kind alone is enough: a cycle finding is listed under each of its members, so one found
    // in a clip's list has that clip in its cycle.
    bool operator()(const DocumentIssue::DependencyCycle&) const
    {
        return as<D::DependencyCycle>(d) != nullptr;
    }
    bool operator()(const DocumentIssue::DanglingInstanceRef& i) const
    {
        auto k = as<D::DanglingInstanceRef>(d);
        return k && k->instance == i.instance;
    }
    // The step is left out, so an error at any step of the channel explains the issue.
    bool operator()(const DocumentIssue::ChannelType& i) const
    {
        auto k = as<D::ChannelTypeError>(d);
        return k && k->channel == i.channel;
    }
    bool operator()(const DocumentIssue::ChannelInputTypeMismatch& i) const
    {
        auto k = as<D::ChannelInputTypeMismatch>(d);
        return k && k->channel == i.channel;
    }
    bool operator()(const DocumentIssue::DanglingSource& i) const
    {
        auto k = as<D::DanglingSource>(d);
        return k && k->source == i.source;
    }
    bool operator()(const DocumentIssue::DanglingChannelSource& i) const
    {
        auto k = as<D::DanglingChannelSource>(d);
        return k && k->channel == i.channel;
    }
    bool operator()(const DocumentIssue::MixerSendCycle& i) const
    {
        auto k = as<D::MixerSendCycle>(d);
        return k && k->channel == i.channel;
    }
    // One source can meet one target in different roles, so the role must agree too; a finding for
    // another role does not explain the issue.
    bool operator()(const DocumentIssue::SourceTypeMismatch& i) const
    {
        auto k = as<D::SourceTypeMismatch>(d);
        return k && k->target == i.target && k->source == i.source && k->role == i.role;
    }
    bool operator()(const DocumentIssue::MappingShapeMismatch& i) const
    {
        auto k = as<D::MappingShapeMismatch>(d);
        return k && k->target == i.target && k->source == i.source;
    }
    // The target alone identifies the stored value, so no source is compared.
    bool operator()(const DocumentIssue::StoredValueKindMismatch& i) const
    {
        auto k = as<D::StoredValueKindMismatch>(d);
        return k && k->target == i.target;
    }
    bool operator()(const DocumentIssue::MissingAsset& i) const
    {
        auto k = as<D::MissingAsset>(d);
        return k && k->asset == i.asset;
    }
    // Only the asset is compared, so one finding answers for every such issue the clip has with
    // that asset.
    bool operator()(const DocumentIssue::ClipRangePastAssetEnd& i) const
    {
        auto k = as<D::ClipRangePastAssetEnd>(d);
        return k && k->asset == i.asset;
    }
};

} // namespace

std::string_view wire_name(Severity severity) noexcept
{
    return severity == Severity::warning ? "warning" : "error";
}

std::string_view wire_name(const DiagnosticLocation& location) noexcept
{
    return location_names[location.value.index()];
}

// The kind indexes the table unchecked, so it must be one of the enumerators and not a number cast
// from outside.
std::string_view wire_name(DiagnosticKind kind) noexcept
{
    return kind_names[static_cast<std::size_t>(kind)];
}

Diagnostic::Diagnostic(const Diagnostic&) = default;
// Being noexcept, this lets a growing std::vector move its findings instead of copying them.
Diagnostic::Diagnostic(Diagnostic&&) noexcept = default;
Diagnostic& Diagnostic::operator=(const Diagnostic& other)
{
    return base::rebuild_assign(*this, other);
}
Diagnostic& Diagnostic::operator=(Diagnostic&& other) noexcept
{
    return base::rebuild_assign(*this, std::move(other));
}
Diagnostic::~Diagnostic() = default;

// Compares the whole finding, kind and fields. This is stricter than location_order, where two
// different findings at one place are equivalent.
bool operator==(const Diagnostic& a, const Diagnostic& b) noexcept
{
    return a.value == b.value;
}

// A kind not listed here is an error, so a new kind counts as one until it is added. The choice
// reaches further than the display: index_diagnostics_by_clip leaves warnings out, so a warning
// never explains an issue.
Severity Diagnostic::severity(DiagnosticKind kind) noexcept
{
    switch (kind)
    {
    case DiagnosticKind::public_clip_unnamed:
    case DiagnosticKind::public_clip_outputs_notes:
    case DiagnosticKind::input_base_span_exceeds_target:
    case DiagnosticKind::stored_value_out_of_span:
    case DiagnosticKind::stored_value_missing:
        return Severity::warning;
    default:
        return Severity::error;
    }
}

// Worked out from the finding at each call and not stored, so it cannot disagree with `value`.
DiagnosticLocation Diagnostic::location() const
{
    return std::visit(LocationOf{}, value);
}

// The form of the location decides before any id does: a finding on a clip precedes one on an
// instance even when its clip id is the greater. Different findings at one place are equivalent,
// so only a stable sort keeps their given order.
std::weak_ordering Diagnostic::location_order(const Diagnostic& a, const Diagnostic& b)
{
    const L la = a.location();
    const L lb = b.location();
    // Past this point both variants hold the same alternative, which the comparison below relies
    // on.
    if (la.value.index() != lb.value.index())
        return la.value.index() <=> lb.value.index();
    return std::visit(LocationKey{}, la.value, lb.value);
}

bool DocumentIssue::explains(const Diagnostic& diagnostic) const
{
    return std::visit(Explains{diagnostic}, value);
}

// The index stores pointers into `result`, so that array must outlive it and must not be moved or
// resized meanwhile. Each clip's list keeps the order of `result`. A cycle of A and B puts the
// same pointer into both lists.
DiagnosticIndex index_diagnostics_by_clip(std::span<const Diagnostic> result)
{
    DiagnosticIndex index;
    for (const Diagnostic& diagnostic : result)
    {
        if (diagnostic.severity() == Severity::warning)
            continue;
        const L location = diagnostic.location();
        auto add = [&](ClipId clip) { index.by_clip_[clip].push_back(&diagnostic); };
        std::visit(
            [&](const auto& at)
            {
                using At = std::decay_t<decltype(at)>;
                // The branches are chosen at compile time because the forms differ in their
                // members: a cycle has `clips`, a document location has no clip, and the others
                // have `clip`. A finding on the whole document enters no list.
                if constexpr (std::is_same_v<At, L::Clips>)
                {
                    for (ClipId clip : at.clips)
                        add(clip);
                }
                else if constexpr (!std::is_same_v<At, L::Document>)
                    add(at.clip);
            },
            location.value);
    }
    return index;
}

// Null means the clip has no errors, though it may have warnings. A list is created together with
// its first entry, so one that is returned is not empty.
const std::vector<const Diagnostic*>* DiagnosticIndex::of_clip(ClipId clip) const
{
    auto found = by_clip_.find(clip);
    return found == by_clip_.end() ? nullptr : &found->second;
}

// The first match in the order of the indexed findings wins. Null covers both a clip without
// errors and one whose errors do not fit the issue. The pointer returned leads to the caller's
// finding, not to a copy in the index.
const Diagnostic* DiagnosticIndex::explaining(ClipId clip, const DocumentIssue& issue) const
{
    const auto* list = of_clip(clip);
    if (list == nullptr)
        return nullptr;
    auto found =
        std::find_if(list->begin(), list->end(), [&](const Diagnostic* d) { return issue.explains(*d); });
    return found == list->end() ? nullptr : *found;
}

} // namespace corvane::document
