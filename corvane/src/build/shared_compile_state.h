#pragma once
// The build-wide record that the clip, core and mixer compilers fill while a document's clips compile: the
// probe records of the values the engine reports, and the tables the finished build keeps. One per build;
// build thread.

#include "corvane/src/build/core_compile.h"
#include "corvane/src/build/head_table.h"
#include "corvane/src/build/param_keys.h"
#include "corvane/src/document/input_path.h"
#include "corvane/src/document/uuid_id.h"
#include "tarnel/src/data_type/scalar.h"
#include "tarnel/src/hir/id.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace corvane::build
{

using tarnel::hir::FunctionId;
using tarnel::hir::ParamId;

// One value the engine reports. Kinds 0 to 8 come from the core compilers, 9 to 18 from the mixer.
struct ProbeRecord
{
    std::uint8_t kind = 0;
    document::ClipId clip;
    // The kind's payload beyond the clip; fields a kind does not carry stay empty.
    // A stack's layer (kind 4) or a loop's voice slot (kind 7).
    std::uint64_t index = 0;
    // The mixer channel (kinds 9 to 18).
    std::optional<document::ChannelId> channel;
    // The device step (kinds 13 to 15 and 18).
    std::optional<document::StepId> step;
    // A device meter's key (kind 15).
    std::string meter;

    friend bool operator==(const ProbeRecord&, const ProbeRecord&) = default;
};

// The first note-activity kind; its records and the later ones report under their own id range.
inline constexpr std::uint8_t first_note_activity_probe = 16;

// The event id that reports the record at `position` of the probe list: 1024 + position, or 0x1000000 +
// position for the note-activity kinds.
constexpr std::int32_t probe_event_id(std::uint8_t kind, std::size_t position) noexcept
{
    const std::int32_t base = kind >= first_note_activity_probe ? 0x1000000 : 1024;
    return base + static_cast<std::int32_t>(position);
}

// What the build keeps of a compiled clip besides its function.
struct CompiledClipRecord
{
    CoreSummary core;
    // The live device parameters of the clip's mixer.
    std::unordered_map<document::DeviceParamPath, ParamId> device_params;
    std::unordered_map<DepthParamKey, ParamId> depth_parameters;
    std::unordered_map<ModulatorParamKey, ParamId> rate_parameters;

    friend bool operator==(const CompiledClipRecord&, const CompiledClipRecord&) = default;
};

struct SharedCompileState
{
    // Present, empty at the start, exactly when the build collects probes; the record at position i reports
    // under `probe_event_id`.
    std::optional<std::vector<ProbeRecord>> probes;
    // The fields below the build hands on under the same names.
    std::unordered_map<document::ClipId, FunctionId> clip_functions;
    // Shared with the build state's kept clips.
    std::unordered_map<document::ClipId, std::shared_ptr<const CompiledClipRecord>> compiled_clips;
    // One default per clip input, in the clip's input order.
    std::unordered_map<document::ClipId, std::vector<tarnel::data_type::Scalar>> input_defaults;
    std::unordered_map<document::ClipId, HeadDuration> heads;
    // Compiled clips whose core keeps its own tempo (notes and timeline).
    std::unordered_set<document::ClipId> own_tempo_clips;
    std::unordered_map<DeviceParamKey, ParamId> device_params;
    std::unordered_map<DepthParamKey, ParamId> depth_params;
    std::unordered_map<ModulatorParamKey, ParamId> modulator_params;
    // The document's tempo, beats per minute.
    float tempo = 0.0f;
};

} // namespace corvane::build
