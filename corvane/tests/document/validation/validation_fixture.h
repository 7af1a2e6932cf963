#pragma once
// Small documents for the validation's tests: clips of a few kinds, channels and steps, assets, and the
// comparison of validation results that leaves findings of one check at one place in any order.

#include "corvane/src/document/diagnostic.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/document/test_ids.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace corvane::document
{
// The kind's wire name and the location, so that a failed comparison says which finding differs.
void PrintTo(const Diagnostic& diagnostic, std::ostream* out);
} // namespace corvane::document

namespace corvane_test
{

namespace doc = corvane::document;

inline const doc::data_type::ChannelType mono_type =
    doc::data_type::ChannelType::audio(doc::data_type::ChannelLayout::mono);
inline const doc::data_type::ChannelType stereo_type =
    doc::data_type::ChannelType::audio(doc::data_type::ChannelLayout::stereo);
inline const doc::data_type::ChannelType notes_type = doc::data_type::ChannelType::notes();

// A named stack clip playing each clip through its own instance, one layer each.
doc::clip::Clip stack_clip(const std::vector<std::pair<doc::InstanceId, doc::ClipId>>& plays = {},
                           std::optional<std::string> name = "clip");
// A named notes clip with an empty pattern.
doc::clip::Clip notes_clip();
// A named audio clip on `asset`, its range ending at `tail_end`.
doc::clip::Clip audio_clip(doc::AssetId asset, std::int64_t tail_end);
// A registry entry of a mono file of `frames` frames at "assets/take.wav".
doc::asset::AssetEntry audio_asset(std::uint64_t frames);

doc::clip::mixer::Step device_step(doc::StepId id, doc::clip::mixer::device::Device device,
                                   bool bypassed = false);
doc::clip::mixer::Step device_step(doc::StepId id, doc::clip::mixer::device::DeviceKind kind,
                                   bool bypassed = false);
doc::clip::mixer::Step send_step(doc::StepId id, doc::ChannelId target, bool bypassed = false);
doc::clip::mixer::MixerChannel channel_of(doc::data_type::ChannelType type,
                                          std::vector<doc::clip::mixer::Step> steps = {});

doc::InputPath device_param(doc::ChannelId channel, doc::StepId step, const char* param);
doc::clip::modulation::ModulationSource number_source(doc::Source source, float depth = 1.0f);
doc::clip::modulation::ModulationSource bool_source(doc::Source source);

// Equal lengths, the same places in the same order, and at each place the same kinds in the same order;
// findings of one kind at one place may stand in any order, as a check over a hash map gives them.
void expect_same_findings(const std::vector<doc::Diagnostic>& expected,
                          const std::vector<doc::Diagnostic>& actual);

} // namespace corvane_test
