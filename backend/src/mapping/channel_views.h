#pragma once
// A mixer channel as the clip view shows it: the type it takes and gives, and a view of each device step with
// the type after it and every parameter. Control thread.

#include "backend/src/protocol/answer/mixer_views.h"
#include "corvane/src/document/clip/mixer/channel.h"
#include "corvane/src/document/data_type/channel_type.h"

#include <span>
#include <vector>

namespace backend::mapping
{

// The type after each step, walking from the channel's input type: a device that is not bypassed turns it as
// its kind does (one that does not take the type leaves it, as the model's walk does), a send or a bypassed
// step leaves it. A broken chain is shown as the walk gives it; the diagnostics report it.
std::vector<corvane::document::data_type::ChannelType>
step_output_types(const corvane::document::clip::mixer::MixerChannel& channel);

// One view per device step, in step order, each with the type after it; sends get none. `output_types` holds
// one type per step; another count is a caller's broken expectation and stops the program.
std::vector<protocol::answer::DeviceView>
device_views(std::span<const corvane::document::clip::mixer::Step> steps,
             std::span<const corvane::document::data_type::ChannelType> output_types);

protocol::answer::ChannelView channel_view(const corvane::document::clip::mixer::MixerChannel& channel);

} // namespace backend::mapping
