// The readers of clip and document values: each is its codec over buffered content.

#include "backend/src/protocol/request/clip_values.h"

#include "backend/src/protocol/request/buffered.h"

namespace backend::protocol::request
{

// Each reader hands its buffered value to read_buffered, which starts from a value-initialised
// object, runs that type's codec over it and returns the filled value or the codec's error. The
// readers share no state and can be called in any order.
base::Result<ClipColor> deserialize_clip_color(const base::json::Value& content)
{
    return read_buffered<ClipColor>(content);
}

base::Result<std::vector<corvane::document::tree::ClipTreeEntry>>
deserialize_clip_tree_entries(const base::json::Value& content)
{
    return read_buffered<std::vector<corvane::document::tree::ClipTreeEntry>>(content);
}

base::Result<corvane::document::clip::NewClipArgs> deserialize_new_clip_args(const base::json::Value& content)
{
    return read_buffered<corvane::document::clip::NewClipArgs>(content);
}

base::Result<corvane::document::clip::core::loop::LoopMode>
deserialize_loop_mode(const base::json::Value& content)
{
    return read_buffered<corvane::document::clip::core::loop::LoopMode>(content);
}

base::Result<corvane::document::clip::core::audio::LoadMode>
deserialize_load_mode(const base::json::Value& content)
{
    return read_buffered<corvane::document::clip::core::audio::LoadMode>(content);
}

// The codec goes through the wire twin: {"type": "random"} selects alternative 1 there, the same
// number as ChoiceMode::random, so both must keep one order.
base::Result<ChoiceMode> deserialize_choice_mode(const base::json::Value& content)
{
    return read_buffered<ChoiceMode>(content);
}

base::Result<SampleRate> deserialize_sample_rate(const base::json::Value& content)
{
    return read_buffered<SampleRate>(content);
}

} // namespace backend::protocol::request
