#pragma once
// Where a mixer widens mono into stereo: each input carrying mono audio into a stereo-audio channel, one
// record at a time over one clip's channels or over every clip of the document, so that the query collects
// them and the shell's document-update forwarder can drive the same walk. State thread; reads the
// document, which must not change while a walk is under way.

#include "backend/src/protocol/answer/timing_views.h"
#include "corvane/src/document/clip/mixer/analysis.h"
#include "corvane/src/document/document.h"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace backend::query
{

// One mono input of a stereo channel.
struct ChannelUpmix
{
    corvane::document::ClipId clip;
    corvane::document::ChannelId channel;
    corvane::document::clip::mixer::ChannelInputSource from;

    friend bool operator==(const ChannelUpmix&, const ChannelUpmix&) = default;
};

// The upmixes of one clip, from the typed inputs of its channels (the mixer's own typing of what its
// sources and sends carry).
class ClipUpmixWalk
{
public:
    ClipUpmixWalk(const corvane::document::Document& document, const corvane::document::ClipId& clip_id,
                  const corvane::document::clip::Clip& clip);

    // The next upmix; none once the clip's channels are used up. Inputs of a channel the mixer no longer
    // holds, or of one that does not take stereo audio, are passed over.
    std::optional<ChannelUpmix> next();

private:
    corvane::document::ClipId clip_id_;
    const corvane::document::clip::Clip* clip_;
    std::vector<
        std::pair<corvane::document::ChannelId, std::vector<corvane::document::clip::mixer::ChannelInput>>>
        inputs_;
    std::size_t channel_ = 0;
    std::size_t input_ = 0;
};

// The upmixes of every clip of the document, clip after clip.
class ChannelUpmixWalk
{
public:
    explicit ChannelUpmixWalk(const corvane::document::Document& document);

    // The next upmix; none after the last clip.
    std::optional<ChannelUpmix> next();

private:
    const corvane::document::Document* document_;
    std::vector<corvane::document::ClipId> clips_;
    std::size_t at_ = 0;
    std::optional<ClipUpmixWalk> clip_;
};

// The record in the form the answer and event writers take.
protocol::answer::ChannelUpmixView upmix_view(const ChannelUpmix& upmix);

// Every record of the walk over the document's clips, in walk order.
std::vector<protocol::answer::ChannelUpmixView>
collect_channel_upmixes(const corvane::document::Document& document);

} // namespace backend::query
