#pragma once
// A parent clip function holding one timeline core compiled through the core dispatch, over fake children
// (fake_child.h), its "bpm" bound to the parent's tempo parameter and its own head as given; a head function
// of the timeline gives pos × its one input (seconds), the input bound to 0.001. Results: the core's tail,
// its stage, "own_head_dur" and every instance output. Test thread.

#include "corvane/src/build/head_table.h"
#include "corvane/src/build/shared_compile_state.h"
#include "corvane/src/document/data_type/channel_type.h"
#include "corvane/src/document/uuid_id.h"
#include "corvane/tests/build/core/support/core_run.h"
#include "corvane/tests/build/core/support/fake_child.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace corvane::document::clip::core::timeline
{
class Timeline;
}

namespace corvane_test
{

inline constexpr tarnel::hir::FunctionId timeline_parent_function(1);
inline constexpr tarnel::hir::FunctionId timeline_head_function(99);

struct TimelineItem
{
    corvane::document::InstanceId instance;
    ChildScript script;
    corvane::build::HeadDuration head;
    // The instance outputs its one mono output feeds.
    std::vector<std::size_t> output_positions;
};

struct TimelineSetting
{
    std::vector<TimelineItem> items;
    std::size_t outputs = 0; // mono instance outputs
    corvane::build::HeadDuration own_head;
    bool probes = false;
    corvane::document::ClipId clip;
    // Compiled by the former program (reference_timeline.h) instead of the build's.
    bool reference_program = false;
};

struct TimelineModule
{
    std::optional<CompiledModule> module;
    // Tail, stage, own head and each instance output.
    std::vector<OutputKind> outputs;
    std::vector<corvane::build::ProbeRecord> probes;
    std::vector<std::string> memories;
    std::vector<std::string> variables;
    // The clock's item starts in beats, in the order it was given them.
    std::vector<double> clock_starts;
    double clock_end = 0.0;
};

TimelineModule compile_timeline(const corvane::document::clip::core::timeline::Timeline& core,
                                const TimelineSetting& setting);

// The parent compiled up to its core only, for the core's stops on broken invariants: `drop_record` leaves
// that item's record out, `drop_bpm` the "bpm" input.
void compile_timeline_only(const corvane::document::clip::core::timeline::Timeline& core,
                           const TimelineSetting& setting, std::optional<std::size_t> drop_record,
                           bool drop_bpm);

} // namespace corvane_test
