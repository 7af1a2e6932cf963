#pragma once
// The edits that connect every output of the clip an instance plays into channels of the clip holding it,
// adding an output channel for each type the holder has no channel for (mono audio upmixes into a stereo
// channel when there is one). Reads the document only; draws the new channels' ids. State thread.

#include "backend/src/planner/plan_inputs.h"
#include "backend/src/workspace/project/document/document_edit.h"
#include "backend/src/workspace/project/mutation_error.h"
#include "base/src/result.h"
#include "corvane/src/document/clip/mixer/mixer.h"
#include "corvane/src/document/data_type/channel_type.h"
#include "corvane/src/document/document.h"

#include <array>
#include <optional>
#include <vector>

namespace backend::planner
{

namespace cd = corvane::document;

// The channel an output of each type feeds: at first the first channel of that type in a mixer's order.
class ChannelsByType
{
public:
    // A channel listed without a record stops the program ("no entry found for key").
    static ChannelsByType first_of(const cd::clip::mixer::Mixer& mixer);

    bool has(cd::data_type::ChannelType type) const noexcept { return channels_[type.code()].has_value(); }
    void set(cd::data_type::ChannelType type, const cd::ChannelId& channel)
    {
        channels_[type.code()] = channel;
    }

    // The channel of the type, or for mono audio without one the stereo channel; with neither the program
    // stops.
    const cd::ChannelId& channel_for(cd::data_type::ChannelType type) const;

private:
    std::array<std::optional<cd::ChannelId>, 3> channels_;
};

// In order: the new channels, each inserted after the holder's channels (checked) and marked an output, named
// after the played clip (with " 1", " 2", … when more than one is needed); then one route per output of the
// played clip in its output order, checked unless it feeds a new channel, which the check cannot see yet.
// Refused with UnknownClip {clip}, UnknownInstance, UnknownClip {played clip}, UnknownChannel for an output
// naming no channel, or the check's first refusal. A played clip without outputs gives no edits.
base::Result<std::vector<workspace::project::document::DocumentEdit>, workspace::project::MutationError>
plan_instance_outputs(const cd::Document& document, const cd::ClipId& clip, const cd::InstanceId& instance,
                      PlanDraws& draws);

} // namespace backend::planner
