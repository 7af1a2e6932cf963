#pragma once
// Whether a paste of copied devices would break a mixer channel: what the clipboard holds, and the first
// step whose signal the paste would break that was not broken before. Changes nothing; state thread.
// Also the signal walk along a channel's steps that finds every step breaking the chain of types.

#include "backend/src/protocol/answer/query_answer.h"
#include "corvane/src/document/clip/mixer/channel.h"
#include "corvane/src/document/data_type/channel_type.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace backend::planner
{

// Every step of the chain from `input` that breaks it, in step order, as the model types a channel: an active
// device that does not take the signal reaching it breaks the chain and nothing after it is looked at; a
// bypassed device that would refuse or change the signal is found and the signal goes on unchanged; sends
// pass it on.
std::vector<corvane::document::clip::mixer::ChannelTypeError>
channel_type_findings(corvane::document::data_type::ChannelType input,
                      std::span<const corvane::document::clip::mixer::Step> steps);

// An independent copy of the steps, for a trial edit.
std::vector<corvane::document::clip::mixer::Step>
clone_channel_steps(std::span<const corvane::document::clip::mixer::Step> steps);

// The first problem of the chain with the new steps inserted at `position` (the end when past it) that the
// channel did not already have; none when the paste fits. A device behind one that already fails is not
// examined.
std::optional<corvane::document::clip::mixer::ChannelTypeError>
check_paste_chain(const corvane::document::clip::mixer::MixerChannel& channel, std::size_t position,
                  std::span<const corvane::document::clip::mixer::Step> pasted);

// What pasting the clipboard text at step position `insert_at` of the channel (its end when past it)
// would bring: the clipboard's problem, or the copied devices' kinds and the refusal of the first step the
// paste would newly break. A finding the channel had before is not blamed on the paste.
protocol::answer::ClipboardContentView
clipboard_content_preview(std::string_view text, const corvane::document::clip::mixer::MixerChannel& channel,
                          std::size_t insert_at);

} // namespace backend::planner
