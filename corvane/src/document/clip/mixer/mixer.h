#pragma once
// A clip's mixer: its channels in user-visible order with their records, and the channels whose results are
// the clip's outputs, in output order. Part of the document: control thread.

#include "base/src/flat_map.h"
#include "base/src/result.h"
#include "corvane/src/document/clip/mixer/analysis.h"
#include "corvane/src/document/clip/mixer/channel.h"
#include "corvane/src/document/uuid_id.h"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace corvane::document::storage::records
{
struct MixerV14;
}

namespace corvane::document::clip::mixer
{

// Invariants kept while callers respect each operation's preconditions: `channels` lists each key of
// `channel_records` exactly once; every id of `outputs` has a record; every send targets a channel of this
// mixer (the edits keep that one: removing a channel leaves sends into it in place).
struct Mixer
{
    std::vector<ChannelId> channels;
    std::vector<ChannelId> outputs;
    base::FlatMap<ChannelId, MixerChannel> channel_records;

    const MixerChannel* channel(const ChannelId& id) const noexcept;
    MixerChannel* channel(const ChannelId& id) noexcept;

    // Both hold the record under `id`, releasing any held there before, and list `id` without looking for it:
    // callers pass ids not yet in the mixer. `insert_channel_at` takes an index at most the number of
    // channels (equal appends; a larger one stops the program).
    void push_channel(const ChannelId& id, MixerChannel channel);
    void insert_channel_at(const ChannelId& id, MixerChannel channel, std::size_t index);

    // The channel must have a record. An id already marked is not refused.
    void mark_output(const ChannelId& id);
    // Also takes an index at most the number of outputs.
    void mark_output_at(const ChannelId& id, std::size_t index);

    // The record and the position its id held; none, with the mixer unchanged, for an id not listed. The
    // channel must not be an output. Sends into it and routes feeding it stay.
    std::optional<std::pair<MixerChannel, std::size_t>> remove_channel(const ChannelId& id);

    // Every channel after all channels that send into it, bypassed sends included; the list order settles
    // ties (without sends the order is the list reversed). A channel with a record is required for every
    // listed id.
    base::Result<std::vector<ChannelId>, SendCycle> processing_order() const;

    // The live mixer of a stored one, channel, step and output order kept: names and labels trimmed (each
    // change logged), devices clamped, outputs naming no channel and sends into one dropped with a warning.
    // A channel id listed twice stops the program: the document's tidy refuses such a clip first
    // (mixer_from_stored.cpp).
    static Mixer tidy_after_read(storage::records::MixerV14 stored);
    // Channels in channel order with their steps in order, then the outputs in order (mixer_to_stored.cpp).
    // A listed channel without a record stops the program.
    storage::records::MixerV14 to_stored() const;

    // Out of line: the records' comparison is costly to compile in every user.
    friend bool operator==(const Mixer&, const Mixer&);
};

} // namespace corvane::document::clip::mixer
