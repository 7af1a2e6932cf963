// Mixer pieces for the build's tests.

#include "corvane/tests/build/support/mixer_fixture.h"

#include "corvane/src/build/build.h"
#include "corvane/src/document/clip/clip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace corvane_test
{

using namespace corvane::document;
using clip::mixer::Step;
using clip::mixer::StepKind;

// Equal numbers give equal ids, so steps that must be told apart need different ones. step_id(1)
// is the id that param_walk calls `step`.
StepId step_id(std::uint64_t n)
{
    return id_with<StepId>(0x57, n);
}

Step device_step(clip::mixer::device::Device device, std::uint64_t n, bool bypassed)
{
    return Step{std::nullopt, std::nullopt, StepKind::device(std::move(device)), step_id(n), bypassed};
}

Step device_step(clip::mixer::device::DeviceKind kind, std::uint64_t n, bool bypassed)
{
    return device_step(clip::mixer::device::Device(kind), n, bypassed);
}

Step send_step(const ChannelId& target, std::uint64_t n, bool bypassed)
{
    return Step{std::nullopt, std::nullopt, StepKind::send(target), step_id(n), bypassed};
}

DocumentFixture audio_fixture(const ClipId& clip, const AssetId& asset, const ChannelId& lead,
                              data_type::ChannelType type)
{
    DocumentFixture f;
    // The last bound is exclusive: the head takes frames 10 to 49, the body 50 to 149 and the tail
    // 150 to 199, 190 of the asset's 4,000 frames.
    f.asset(asset, 4000, 48000, data_type::ChannelLayout::mono)
        .clip(clip, audio_core(asset, 10, 50, 150, 200))
        .output(clip, lead, type);
    return f;
}

// The clip must already be in the document. Routing the same clip again replaces the earlier
// channel instead of adding a second one.
void route_core(Document& document, const ClipId& clip, const ChannelId& channel)
{
    document.clips.at(clip).connections.outputs.insert_or_assign(
        clip::mixer::ChannelSource{clip::mixer::ChannelSource::CoreOutput{OutputId::checked("output")}},
        channel);
}

// A failure does not stop the test, which goes on with the empty Build; run_clip then reports that
// the clip has no function.
corvane::build::Build build_document(const Document& document, bool probes, bool fixed_parameters)
{
    // A fresh state for each call, so nothing carries over from one build to the next.
    corvane::build::BuildState state;
    state.options.collect_probes = probes;
    state.options.fixed_parameters = fixed_parameters;
    auto build = corvane::build::compile_document(document, state);
    if (!build.ok())
    {
        ADD_FAILURE() << build.error().message();
        return {};
    }
    return std::move(*build);
}

std::size_t count_named(const tarnel::hir::HirFunction& function, std::string_view name)
{
    return static_cast<std::size_t>(std::count_if(function.variables.begin(), function.variables.end(),
                                                  [&](const auto& variable)
                                                  { return variable.name == name; }));
}

} // namespace corvane_test
