#pragma once
// The audio core: plays a range of an asset's frames, loaded whole or streamed. Plain record.

#include "corvane/src/document/uuid_id.h"

#include <cstdint>
#include <variant>

namespace corvane::document::clip::core::audio
{

// Frame positions in the asset's own frames: head [head_start, body_start), body [body_start, tail_start),
// tail [tail_start, tail_end). Readers refuse a range out of this order.
struct ClipRange
{
    std::int64_t head_start = 0;
    std::int64_t body_start = 0;
    std::int64_t tail_start = 0;
    std::int64_t tail_end = 0;

    friend bool operator==(const ClipRange&, const ClipRange&) = default;
};

struct LoadMode
{
    // The file is loaded whole.
    struct InMemory
    {
        friend bool operator==(const InMemory&, const InMemory&) = default;
    };
    // The file is streamed, read ahead by this many milliseconds.
    struct Stream
    {
        std::uint32_t prefetch_ms;
        friend bool operator==(const Stream&, const Stream&) = default;
    };

    std::variant<InMemory, Stream> value;

    friend bool operator==(const LoadMode&, const LoadMode&) = default;
};

struct AudioCore
{
    AssetId asset_id;
    ClipRange range;
    LoadMode load;

    friend bool operator==(const AudioCore&, const AudioCore&) = default;
};

} // namespace corvane::document::clip::core::audio
