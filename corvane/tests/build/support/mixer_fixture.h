#pragma once
// Mixer pieces for the build's tests: device and send steps with numbered ids, an audio clip whose core
// feeds its first output channel, a whole document built with chosen options, and the let-bound names of a
// function counted. Kept out of the test files so that each compiles the helpers' templates only once.
// Test thread.
//
// Usage: DocumentFixture f = audio_fixture(a, asset, lead, mono);
//        Document d = f.document(); route_core(d, a, lead);
//        d.clips.at(a).mixer.channel(lead)->steps = {device_step(DeviceKind::delay, 1)};
//        const Build build = build_document(d, /*probes=*/true);

#include "corvane/src/document/clip/mixer/channel.h"
#include "corvane/tests/build/support/document_fixture.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvane::build
{
struct Build;
}
namespace tarnel::hir
{
struct HirFunction;
}

namespace corvane_test
{

// An id whose high half is 0x57 and whose low half is `n`.
corvane::document::StepId step_id(std::uint64_t n);
corvane::document::clip::mixer::Step device_step(corvane::document::clip::mixer::device::Device device,
                                                 std::uint64_t n, bool bypassed = false);
corvane::document::clip::mixer::Step device_step(corvane::document::clip::mixer::device::DeviceKind kind,
                                                 std::uint64_t n, bool bypassed = false);
corvane::document::clip::mixer::Step send_step(const corvane::document::ChannelId& target, std::uint64_t n,
                                               bool bypassed = false);

// An audio clip on a mono asset of 4,000 frames at 48,000 Hz, playing asset frames 10 to 199 (its body from
// 50, its tail from 150), with `lead` its first output channel of `type`.
DocumentFixture audio_fixture(const corvane::document::ClipId& clip, const corvane::document::AssetId& asset,
                              const corvane::document::ChannelId& lead,
                              corvane::document::data_type::ChannelType type);
// Routes the clip's core output "output" into `channel`.
void route_core(corvane::document::Document& document, const corvane::document::ClipId& clip,
                const corvane::document::ChannelId& channel);

// The document built; a failing build is reported and gives an empty Build.
corvane::build::Build build_document(const corvane::document::Document& document, bool probes,
                                     bool fixed_parameters = false);

// How many of the function's variables are named `name`.
std::size_t count_named(const tarnel::hir::HirFunction& function, std::string_view name);

} // namespace corvane_test
