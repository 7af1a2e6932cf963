#pragma once
// A clip's wiring: what drives each settable target inside it, and which channel of its mixer each core or
// instance output feeds. Part of the document: control thread.

#include "base/src/flat_map.h"
#include "corvane/src/document/clip/mixer/channel_source.h"
#include "corvane/src/document/clip/modulation/modulation.h"
#include "corvane/src/document/input_path.h"
#include "corvane/src/document/uuid_id.h"

namespace corvane::document::storage::records
{
struct ConnectionsV13;
}

namespace corvane::document::clip
{

struct Connections
{
    base::FlatMap<InputPath, modulation::Modulation> modulations;
    // A source feeds at most one channel.
    base::FlatMap<mixer::ChannelSource, ChannelId> outputs;

    // Field for field (clip_from_stored.cpp).
    static Connections from_stored(storage::records::ConnectionsV13 stored);

    // Out of line: the maps' comparison is costly to compile in every user.
    friend bool operator==(const Connections&, const Connections&);
};

} // namespace corvane::document::clip
