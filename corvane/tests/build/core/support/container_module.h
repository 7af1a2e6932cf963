#pragma once
// A parent clip function holding one container core (a stack, a sequence, a choice or a loop) compiled
// through the core dispatch, over children that are either audio clips on the engine's audio processor (every
// asset reading the numbered stereo buffer of the build tests: sample k of channel c is c × 1000 + k + 1) or
// fake children (fake_child.h). Its results: the core's tail, its stage and every instance output. Test
// thread.
//
// Usage: ContainerSetting s; s.children = {audio_child(a, {0, 0, 300, 400})}; s.outputs = {stereo};
//        ContainerModule m = compile_container(AnyClipCore(sequence), s);
//        CoreRun run = m.module->run(container_parent_function, m.outputs, blocks, CoreRunSetting{});

#include "corvane/src/build/head_table.h"
#include "corvane/src/build/shared_compile_state.h"
#include "corvane/src/document/clip/core/audio/audio_core.h"
#include "corvane/src/document/data_type/channel_type.h"
#include "corvane/src/document/uuid_id.h"
#include "corvane/tests/build/core/support/core_run.h"
#include "corvane/tests/build/core/support/fake_child.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace corvane::document::clip::core
{
class AnyClipCore;
}

namespace corvane_test
{

inline constexpr tarnel::hir::FunctionId container_parent_function(1);
// The x input every fake child is called with.
inline constexpr float container_fake_input = 5.0f;
// The rate the children's assets and the runs share, so that no asset is resampled.
inline constexpr float container_rate = 48000.0f;

struct ContainerChild
{
    corvane::document::InstanceId instance;
    // An audio child plays this range of the numbered buffer; none makes a fake child of `script`.
    std::optional<corvane::document::clip::core::audio::ClipRange> range;
    ChildScript script;
    corvane::build::HeadDuration head;
    bool plays_nothing = false;
    // The instance outputs its one output feeds (none or one).
    std::vector<std::size_t> output_positions;
};

// A stereo audio child feeding `output`; its head is the range's head in seconds at the shared rate.
ContainerChild audio_child(const corvane::document::InstanceId& instance,
                           const corvane::document::clip::core::audio::ClipRange& range, std::size_t output);
// A mono fake child feeding `output`.
ContainerChild fake_child_of(const corvane::document::InstanceId& instance, const ChildScript& script,
                             std::size_t output);

struct ContainerSetting
{
    std::vector<ContainerChild> children;
    std::vector<corvane::document::data_type::ChannelType> outputs;
    // A stack's layer inputs by layer: the layer is enabled on frames whose body distance exceeds the value
    // (minus infinity: always, infinity: never). Layers past the list are always enabled.
    std::vector<float> enabled_above;
    // A choice's "selection" input: `selection_before` on frames whose body distance exceeds
    // `selection_above`, `selection_after` on the others.
    std::int32_t selection_before = 0;
    std::int32_t selection_after = 0;
    float selection_above = -std::numeric_limits<float>::infinity();
    // A random choice's weight inputs by option; options past the list weigh 1.
    std::vector<float> weights;
    // A loop's "condition": true on frames whose body distance exceeds the value (minus infinity: always,
    // infinity: never).
    float condition_above = -std::numeric_limits<float>::infinity();
    // A counting loop's "count" on every frame; none leaves it unbound.
    std::optional<std::int32_t> count = 2;
    bool probes = false;
    corvane::document::ClipId clip;
};

struct ContainerModule
{
    std::optional<CompiledModule> module;
    // Tail, stage and each instance output, for CompiledModule::run.
    std::vector<OutputKind> outputs;
    // The probe records the core appended (none when probes are off).
    std::vector<corvane::build::ProbeRecord> probes;
    // The core's number of options (a choice's; 0 for the other kinds).
    std::uint32_t option_count = 0;
    // The parent's memories and named variables, in declaration order.
    std::vector<std::string> memories;
    std::vector<std::string> variables;
};

ContainerModule compile_container(const corvane::document::clip::core::AnyClipCore& core,
                                  const ContainerSetting& setting);

// The parent compiled up to its core only, for the cores' stops on broken invariants: `drop_record` and
// `drop_tempo` leave that child's instance record or tempo out of the context, `drop_inputs` every core
// input.
void compile_core_only(const corvane::document::clip::core::AnyClipCore& core,
                       const ContainerSetting& setting, std::optional<std::size_t> drop_record,
                       std::optional<std::size_t> drop_tempo, bool drop_inputs);

} // namespace corvane_test
