#pragma once
// The steps of the whole-document validation and the working state they share: the findings in the order the
// steps give them, and the clips with a fault of their own that keeps them from playing. One state per call
// of `Document::validate`, on the thread that owns the document.

#include "corvane/src/document/clip/mixer/analysis.h"
#include "corvane/src/document/clip/mixer/device/device_kind.h"
#include "corvane/src/document/clip/mixer/device/param_descriptor.h"
#include "corvane/src/document/diagnostic.h"
#include "corvane/src/document/text_id.h"
#include "corvane/src/document/uuid_id.h"
#include "corvane/src/document/validation/declared_bounds.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

namespace corvane::document
{
struct Document;
}

namespace corvane::document::clip
{
class Clip;
struct ClipInstance;
} // namespace corvane::document::clip

namespace corvane::document::clip::inputs
{
struct Input;
}

namespace corvane::document::clip::modulation
{
struct Modulator;
}

namespace corvane::document::clip::mixer
{
struct MixerChannel;
}

namespace corvane::document::asset_scans
{
class AssetScans;
}

namespace corvane::document::validation
{

class Findings
{
public:
    void add(Diagnostic finding) { list_.push_back(std::move(finding)); }
    // A clip unable to play without a finding of its own here, such as a member of a cycle.
    void exclude(const ClipId& clip) { excluded_.insert(clip); }
    // A fault that keeps `clip` from playing.
    void add_excluding(const ClipId& clip, Diagnostic finding)
    {
        excluded_.insert(clip);
        list_.push_back(std::move(finding));
    }
    // The warnings come after every other finding, in the order they are given: they are judged with the
    // errors while a clip's records are at hand, and listed as if judged after the clips' unavailability.
    void warn(Diagnostic finding) { warnings_.push_back(std::move(finding)); }

    bool is_excluded(const ClipId& clip) const { return excluded_.contains(clip); }
    const std::unordered_set<ClipId>& excluded() const noexcept { return excluded_; }

    // Grouped by where each finding points; findings at one place keep the order they were given in.
    std::vector<Diagnostic> take_sorted() &&;

private:
    std::vector<Diagnostic> list_;
    std::vector<Diagnostic> warnings_;
    std::unordered_set<ClipId> excluded_;
};

// The descriptors of each device kind's parameters in the kind's listing order, built once per kind met in
// one validation. A descriptor is a compiled-in constant of its kind, the same for every device of it.
class KindDescriptors
{
public:
    using Descriptors = std::vector<std::optional<clip::mixer::device::ParamDescriptor>>;

    const Descriptors& of(clip::mixer::device::DeviceKind kind);

private:
    std::array<std::optional<Descriptors>, clip::mixer::device::all_device_kinds.size()> kinds_;
};

// The records of one clip that several checks read, each looked up once: the checks walk these instead of
// going through the clip's hash maps again. Loaded clip after clip into the same buffers.
class ClipRecords
{
public:
    struct Instance
    {
        const InstanceId* id;
        const clip::ClipInstance* instance;
        // None when the document lacks the clip it plays.
        const clip::Clip* played;
    };
    struct Route
    {
        const clip::mixer::ChannelSource* source;
        const ChannelId* channel;
        // The routed source's type, or why it has none.
        std::optional<data_type::ChannelType> type;
        clip::mixer::SourceTypeError error;
    };

    // The type of a played clip's output, kept from one routed source to the next.
    struct OutputAnswer
    {
        const clip::Clip* played = nullptr;
        OutputId output;
        std::optional<data_type::ChannelType> type;
    };

    // `played` holds the clip each instance plays, in the instance map's order, null for a clip the document
    // lacks. A channel the mixer lists without a record stops the program.
    void load(const Document& document, const ClipId& id, const clip::Clip& clip,
              std::span<const clip::Clip* const> played);

    const Document& document() const noexcept { return *document_; }
    const ClipId& id() const noexcept { return *id_; }
    const clip::Clip& clip() const noexcept { return *clip_; }

    // The mixer's channel records in list order, with the first broken step of each.
    std::span<const clip::mixer::MixerChannel* const> channels() const noexcept { return channels_; }
    std::span<const std::optional<clip::mixer::ChannelTypeError>> type_errors() const noexcept
    {
        return type_errors_;
    }
    bool any_type_error() const noexcept { return any_type_error_; }
    // The record of a channel; none when the mixer lacks it.
    const clip::mixer::MixerChannel* channel(const ChannelId& id) const noexcept;
    // The channels with a send, bypassed or not, into a channel the mixer lacks.
    std::span<const ChannelId> senders_nowhere() const noexcept { return senders_nowhere_; }
    // The routed sources in the routing map's order.
    std::span<const Route> routes() const noexcept { return routes_; }
    // In the instance map's order.
    std::span<const Instance> instances() const noexcept { return instances_; }
    // Each none when the clip lacks it.
    const Instance* instance(const InstanceId& id) const noexcept;
    const clip::inputs::Input* input(const ClipInputId& id) const noexcept;
    const clip::modulation::Modulator* modulator(const ModulatorId& id) const noexcept;
    // In the core's declaration order.
    std::span<const CoreInputId> core_inputs() const noexcept { return core_inputs_; }
    // What the core declares for one of its inputs; none for an id it does not declare.
    const DeclaredBounds* core_input_bounds(const CoreInputId& id) const noexcept;

    // Whether a modulation base overrides the target, so that its stored value is not used.
    bool base_overrides(const InputPath& target) const noexcept;

    // Core inputs without a stored value or a base, found by the kind check's walk and reported with the
    // warnings.
    std::vector<CoreInputId>& missing_values() noexcept { return missing_values_; }
    std::span<const CoreInputId> missing_values() const noexcept { return missing_values_; }
    // Stored values out of their span, found by the kind check's walk and reported with the warnings.
    std::vector<StoredValueTarget>& stored_out_of_span() noexcept { return stored_out_of_span_; }
    std::span<const StoredValueTarget> stored_out_of_span() const noexcept { return stored_out_of_span_; }
    OutputAnswer& last_output() noexcept { return last_output_; }

private:
    const Document* document_ = nullptr;
    const ClipId* id_ = nullptr;
    const clip::Clip* clip_ = nullptr;
    std::vector<const clip::mixer::MixerChannel*> channels_;
    std::vector<std::optional<clip::mixer::ChannelTypeError>> type_errors_;
    bool any_type_error_ = false;
    std::vector<ChannelId> senders_nowhere_;
    std::vector<Route> routes_;
    std::vector<Instance> instances_;
    // The clip's own inputs and modulators, in their maps' order: a clip holds a few, so a walk over a list
    // finds one sooner than a hash look-up.
    std::vector<std::pair<const ClipInputId*, const clip::inputs::Input*>> inputs_;
    std::vector<std::pair<const ModulatorId*, const clip::modulation::Modulator*>> modulators_;
    std::vector<CoreInputId> core_inputs_;
    // Beside `core_inputs_`, each read once per clip: a stack's or a choice's declaration is found by
    // formatting its members' ids in turn, and several checks ask for the same inputs.
    std::vector<std::optional<DeclaredBounds>> core_bounds_;
    // The modulation targets with a base: a clip holds a few.
    std::vector<const InputPath*> based_targets_;
    std::vector<CoreInputId> missing_values_;
    std::vector<StoredValueTarget> stored_out_of_span_;
    OutputAnswer last_output_;
};

// The checks of one clip; those that exclude say so.

// Excludes: instances of clips the document lacks.
void check_dangling_instances(const ClipRecords& records, Findings& findings);
// Excludes: the first broken step of each channel.
void check_channel_types(const ClipRecords& records, Findings& findings);
// Excludes, in this order: inputs and modulators the modulations name but the clip lacks (once per clip),
// modulation sources of the wrong kind, and mappings of the wrong shape; one walk over the modulations.
void check_modulations(const ClipRecords& records, KindDescriptors& kind_descriptors, Findings& findings);
// Excludes: stored values of the wrong kind.
// Also keeps the stored values out of their span for `check_stored_value_spans` and the core inputs without a
// value for `check_missing_values`, which walk the same values.
void check_stored_value_kinds(ClipRecords& records, Findings& findings);
// Excludes: channel routes whose source is not there, and channels sending into a channel the mixer lacks.
void check_channel_sources(const ClipRecords& records, Findings& findings);
// Excludes: a channel on a cycle of sends.
void check_send_cycles(const ClipRecords& records, Findings& findings);
// Excludes: inputs a channel cannot take.
void check_channel_inputs(const ClipRecords& records, Findings& findings);
// Excludes: an audio core on an asset the registry lacks, or a range past its asset's end.
void check_missing_assets(const ClipRecords& records, Findings& findings);
void check_clip_ranges(const ClipRecords& records, Findings& findings);
// An audio core on an asset whose file failed its scan; an asset without an outcome yet gives nothing.
void check_asset_files(const ClipRecords& records, const asset_scans::AssetScans& scans, Findings& findings);
// Warnings.
void check_public_names(const ClipRecords& records, Findings& findings);
void check_public_outputs(const ClipRecords& records, Findings& findings);
void check_base_spans(const ClipRecords& records, Findings& findings);
// After `check_stored_value_kinds` on the same records.
void check_stored_value_spans(const ClipRecords& records, KindDescriptors& kind_descriptors,
                              Findings& findings);
// After `check_stored_value_kinds` on the same records.
void check_missing_values(const ClipRecords& records, Findings& findings);

// Tree entries naming clips the document lacks.
void check_tree_placements(const Document& document, Findings& findings);

} // namespace corvane::document::validation
