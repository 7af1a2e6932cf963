// The upmix walks.

#include "backend/src/query/channel_upmixes.h"

#include "base/src/overloaded.h"
#include "corvane/src/document/data_type/channel_type.h"

#include <iterator>
#include <variant>

namespace backend::query
{

namespace cd = corvane::document;
namespace mixer = cd::clip::mixer;
using cd::data_type::ChannelLayout;
using cd::data_type::ChannelType;

// Keeps a pointer to the clip but owns the table of inputs, so the clip has to outlive the walk.
ClipUpmixWalk::ClipUpmixWalk(const cd::Document& document, const cd::ClipId& clip_id,
                             const cd::clip::Clip& clip)
    : clip_id_(clip_id), clip_(&clip)
{
    auto inputs = clip.channel_inputs(document.clips, document.assets);
    // Moved into a vector so that next() can stop inside a channel and go on later from two plain
    // indices.
    inputs_.assign(std::make_move_iterator(inputs.begin()), std::make_move_iterator(inputs.end()));
}

std::optional<ChannelUpmix> ClipUpmixWalk::next()
{
    // Both indices are members, so a call resumes where the last one returned. The loop header
    // sets `input_` back to 0 on every move to another channel, including the `continue` below;
    // without that the next channel would be entered partway through its inputs.
    for (; channel_ < inputs_.size(); ++channel_, input_ = 0)
    {
        const auto& [id, inputs] = inputs_[channel_];
        const mixer::MixerChannel* channel = clip_->mixer.channel(id);
        if (channel == nullptr || channel->input_type != ChannelType::audio(ChannelLayout::stereo))
            continue;
        while (input_ < inputs.size())
        {
            // The index moves on before the test, so a returned input is not found again. With
            // inputs mono, stereo, mono, the first call returns input 0, the second passes over
            // input 1 and returns input 2, and the third goes on to the next channel.
            const mixer::ChannelInput& input = inputs[input_++];
            if (input.type == ChannelType::audio(ChannelLayout::mono))
                return ChannelUpmix{clip_id_, id, input.from};
        }
    }
    return std::nullopt;
}

ChannelUpmixWalk::ChannelUpmixWalk(const cd::Document& document) : document_(&document)
{
    // Only the ids are taken up front; the table of a clip's inputs is built when the walk reaches
    // that clip, so one table exists at a time.
    clips_.reserve(document.clips.size());
    for (const auto& [id, clip] : document.clips)
        clips_.push_back(id);
}

std::optional<ChannelUpmix> ChannelUpmixWalk::next()
{
    // Loops because a clip without upmixes gives none at once, which must lead to the next clip
    // and not end the whole walk.
    for (;;)
    {
        if (clip_)
        {
            if (std::optional<ChannelUpmix> upmix = clip_->next())
                return upmix;
            // The clip's table goes with its walk.
            clip_.reset();
        }
        if (at_ == clips_.size())
            return std::nullopt;
        const cd::ClipId& id = clips_[at_++];
        // The lookup relies on the id still being a key of the document, which holds only while
        // the document is left unchanged since the constructor.
        clip_.emplace(*document_, id, document_->clips.at(id));
    }
}

protocol::answer::ChannelUpmixView upmix_view(const ChannelUpmix& upmix)
{
    // Each kind of source has its own lambda and there is no catch-all, so a kind added to the
    // variant has to be handled here before this compiles. The two output kinds are wrapped back
    // into a ChannelSource.
    protocol::answer::UpmixOrigin from = std::visit(
        base::Overloaded{
            [](const mixer::ChannelInputSource::Send& send) -> protocol::answer::UpmixOrigin {
                return protocol::answer::UpmixFromSend{send.channel, send.step};
            },
            [](const mixer::ChannelSource::CoreOutput& output) -> protocol::answer::UpmixOrigin
            { return protocol::answer::UpmixFromSource{mixer::ChannelSource{output}}; },
            [](const mixer::ChannelSource::InstanceOutput& output) -> protocol::answer::UpmixOrigin
            { return protocol::answer::UpmixFromSource{mixer::ChannelSource{output}}; },
        },
        upmix.from.value);
    return protocol::answer::ChannelUpmixView{upmix.clip, upmix.channel, std::move(from)};
}

std::vector<protocol::answer::ChannelUpmixView>
collect_channel_upmixes(const corvane::document::Document& document)
{
    std::vector<protocol::answer::ChannelUpmixView> upmixes;
    ChannelUpmixWalk walk(document);
    while (std::optional<ChannelUpmix> upmix = walk.next())
        upmixes.push_back(upmix_view(*upmix));
    return upmixes;
}

} // namespace backend::query
