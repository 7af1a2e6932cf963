#pragma once
// The values mutations carry about a clip's look and modes, its place in the tree and the document's sample
// rate: the request's own colour, choice mode and sample rate, and the readers of these and of the model's
// tree entries, new-clip kinds, loop modes and load modes. Any thread; readers keep no state.

#include "backend/src/protocol/request/model_codecs.h"
#include "base/src/json/value.h"
#include "base/src/result.h"

#include <cstdint>
#include <type_traits>
#include <variant>
#include <vector>

namespace backend::protocol::request
{

// Any index into the front end's palette; the planner maps it onto the model's colours.
struct ClipColor
{
    std::uint8_t palette_index = 0;
    friend bool operator==(const ClipColor&, const ClipColor&) = default;
};

constexpr auto json_record(std::type_identity<ClipColor>)
{
    return base::json::record<ClipColor>("ClipColor",
                                         base::json::field<&ClipColor::palette_index>("palette_index"));
}

// The model's random mode carries a seed, which the planner draws.
enum class ChoiceMode : std::uint8_t
{
    selection,
    random,
};

// A plain string naming the rate in hertz.
enum class SampleRate : std::uint8_t
{
    hz_44100,
    hz_48000,
    hz_88200,
    hz_96000,
};

constexpr auto json_enum(std::type_identity<SampleRate>)
{
    return base::json::plain_enum<SampleRate>("44100", "48000", "88200", "96000");
}

constexpr std::uint32_t hertz(SampleRate rate) noexcept
{
    switch (rate)
    {
    case SampleRate::hz_44100:
        return 44100;
    case SampleRate::hz_48000:
        return 48000;
    case SampleRate::hz_88200:
        return 88200;
    case SampleRate::hz_96000:
        break;
    }
    return 96000;
}

namespace wire
{
// Internally tagged by "type": selection, then random.
struct ChoiceMode : std::variant<Unit, Unit>
{
    using variant::variant;
};

constexpr auto json_union(std::type_identity<ChoiceMode>)
{
    using base::json::variant;
    return base::json::internal_union<ChoiceMode>("ChoiceMode", "type", variant<0>("selection"),
                                                  variant<1>("random"));
}
} // namespace wire

// Each reads one value of buffered content and returns it or the first read error.
base::Result<ClipColor> deserialize_clip_color(const base::json::Value& content);
// A list of entries in list order, repeats kept; the first refused element refuses the list.
base::Result<std::vector<corvane::document::tree::ClipTreeEntry>>
deserialize_clip_tree_entries(const base::json::Value& content);
// The planner's members of the model's value (the choice's mode, the timeline's first lane) start as
// constructed.
base::Result<corvane::document::clip::NewClipArgs>
deserialize_new_clip_args(const base::json::Value& content);
base::Result<corvane::document::clip::core::loop::LoopMode>
deserialize_loop_mode(const base::json::Value& content);
base::Result<corvane::document::clip::core::audio::LoadMode>
deserialize_load_mode(const base::json::Value& content);
base::Result<ChoiceMode> deserialize_choice_mode(const base::json::Value& content);
// A number, even one of the four rates, is no sample rate.
base::Result<SampleRate> deserialize_sample_rate(const base::json::Value& content);

} // namespace backend::protocol::request

namespace base::json
{

template <>
struct Codec<backend::protocol::request::ChoiceMode>
    : backend::protocol::request::wire::TwinCodec<backend::protocol::request::ChoiceMode,
                                                  backend::protocol::request::wire::ChoiceMode>
{
};

} // namespace base::json
