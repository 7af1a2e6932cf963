#pragma once
// What a clip's core compiler receives and returns: the context the clip compiler prepares for it, and the
// values the core adds to the clip's function. Build thread; a context is moved into one core compile.

#include "corvane/src/build/head_table.h"
#include "corvane/src/build/instance_call.h"
#include "corvane/src/document/data_type/channel_type.h"
#include "corvane/src/document/text_id.h"
#include "corvane/src/document/uuid_id.h"
#include "tarnel/src/hir/id.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace corvane::document::asset
{
class AssetRegistry;
}

namespace corvane::build
{

using tarnel::hir::ExprId;

// The core's kind and the one word only a choice fills; what the build keeps of a compiled core.
struct CoreSummary
{
    // The core's tag: 0 audio, 1 stack, 2 sequence, 3 choice, 4 loop, 5 notes, 6 timeline.
    std::uint8_t kind = 0;
    // The number of a choice's options; 0 for every other kind.
    std::uint32_t option_count = 0;

    friend bool operator==(const CoreSummary&, const CoreSummary&) = default;
};

// One record for all seven kinds: only the choice's word differs between them.
struct CompiledCore
{
    CoreSummary summary;
    // One value per instance output of the clip, in its order; empty for the audio and notes cores.
    std::vector<ExprId> instance_outputs;
    // The core's own named outputs: "output" for the audio and notes cores, none for containers.
    std::unordered_map<document::OutputId, ExprId> core_outputs;
    // F32 stream: samples until the tail begins, 0.0 once it has, 3.4028235e38 while it is not in sight.
    ExprId tail;
    // Uniform I32: 2 while playing, 1 while only the tail sounds, 0 when silent or done.
    ExprId stage;
};

struct CoreCompileContext
{
    HeadDuration own_head;
    // The values bound to the child instances' inputs, one per (instance, child input) pair.
    std::vector<ExprId> call_arguments;
    // The type of each instance output; `CompiledCore::instance_outputs` must have as many entries.
    std::vector<document::data_type::ChannelType> instance_output_types;
    // The clip's inputs in its input order, which the own head function takes by position.
    std::vector<ExprId> own_head_inputs;
    // The tempo each child instance runs at.
    std::unordered_map<document::InstanceId, ExprId> instance_tempos;
    // The bound value of every core input the core declares.
    const std::unordered_map<document::CoreInputId, ExprId>& core_inputs;
    std::unordered_map<document::InstanceId, InstanceCall> instances;
    const document::asset::AssetRegistry& assets;
    document::ClipId clip_id;
    // The clip function's parameters: body distance (F32 stream), trigger key and instance key (I64
    // streams), tempo (F32 stream).
    ExprId body_dist;
    ExprId trigger_key;
    ExprId instance_key;
    ExprId tempo;
};

} // namespace corvane::build
