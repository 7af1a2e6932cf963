#pragma once
// The steps of the whole-document validation and the working state they share: the findings in the order the
// steps give them, and the clips with a fault of their own that keeps them from playing. One state per call
// of `Document::validate`, on the thread that owns the document.

#include "corvane/src/document/clip/mixer/device/device_kind.h"
#include "corvane/src/document/clip/mixer/device/param_descriptor.h"
#include "corvane/src/document/diagnostic.h"
#include "corvane/src/document/uuid_id.h"

#include <array>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

namespace corvane::document
{
struct Document;
}

namespace corvane::document::clip
{
class Clip;
}

namespace corvane::document::asset_scans
{
class AssetScans;
}

namespace corvane::document::dependency
{
class ClipGraph;
}

namespace corvane::document::validation
{

class Findings
{
public:
    // Clips on a cycle start out excluded.
    explicit Findings(std::unordered_set<ClipId> excluded) : excluded_(std::move(excluded)) {}

    void add(Diagnostic finding) { list_.push_back(std::move(finding)); }
    // A fault that keeps `clip` from playing.
    void add_excluding(const ClipId& clip, Diagnostic finding)
    {
        excluded_.insert(clip);
        list_.push_back(std::move(finding));
    }

    bool is_excluded(const ClipId& clip) const { return excluded_.contains(clip); }
    const std::unordered_set<ClipId>& excluded() const noexcept { return excluded_; }
    std::span<const Diagnostic> list() const noexcept { return list_; }

    // Grouped by where each finding points; findings at one place keep the order they were added in.
    std::vector<Diagnostic> take_sorted() &&;

private:
    std::vector<Diagnostic> list_;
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

// The checks of one clip; those that exclude say so.

// Excludes: instances of clips the document lacks.
void check_dangling_instances(const Document& document, const ClipId& id, const clip::Clip& clip,
                              Findings& findings);
// Excludes: the first broken step of each channel.
void check_channel_types(const ClipId& id, const clip::Clip& clip, Findings& findings);
// Excludes: inputs and modulators the modulations name but the clip lacks, once per clip.
void check_dangling_sources(const ClipId& id, const clip::Clip& clip, Findings& findings);
// Excludes: modulation sources and mappings of the wrong kind, and stored values of the wrong kind.
void check_source_types(const Document& document, const ClipId& id, const clip::Clip& clip,
                        Findings& findings);
void check_mapping_shapes(const Document& document, const ClipId& id, const clip::Clip& clip,
                          Findings& findings);
void check_stored_value_kinds(const Document& document, const ClipId& id, const clip::Clip& clip,
                              Findings& findings);
// Excludes: channel routes whose source is not there, and channels sending into a channel the mixer lacks.
void check_channel_sources(const Document& document, const ClipId& id, const clip::Clip& clip,
                           Findings& findings);
// Excludes: a channel on a cycle of sends.
void check_send_cycles(const ClipId& id, const clip::Clip& clip, Findings& findings);
// Excludes: inputs a channel cannot take.
void check_channel_inputs(const Document& document, const ClipId& id, const clip::Clip& clip,
                          Findings& findings);
// Excludes: an audio core on an asset the registry lacks, or a range past its asset's end.
void check_missing_assets(const Document& document, const ClipId& id, const clip::Clip& clip,
                          Findings& findings);
void check_clip_ranges(const Document& document, const ClipId& id, const clip::Clip& clip,
                       Findings& findings);
// An audio core on an asset whose file failed its scan; an asset without an outcome yet gives nothing.
void check_asset_files(const Document& document, const ClipId& id, const clip::Clip& clip,
                       const asset_scans::AssetScans& scans, Findings& findings);
// Warnings.
void check_public_names(const ClipId& id, const clip::Clip& clip, Findings& findings);
void check_public_outputs(const ClipId& id, const clip::Clip& clip, Findings& findings);
void check_base_spans(const Document& document, const ClipId& id, const clip::Clip& clip, Findings& findings);
void check_stored_value_spans(const Document& document, const ClipId& id, const clip::Clip& clip,
                              KindDescriptors& kind_descriptors, Findings& findings);
void check_missing_values(const ClipId& id, const clip::Clip& clip, Findings& findings);

// Tree entries naming clips the document lacks.
void check_tree_placements(const Document& document, Findings& findings);
// Every clip that plays an excluded clip, directly or through others, and is not excluded itself, with the
// excluded clips it plays in ascending order.
void report_unavailable(const dependency::ClipGraph& graph, Findings& findings);

} // namespace corvane::document::validation
