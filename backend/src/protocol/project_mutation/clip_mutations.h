#pragma once
// The edits of one clip's own properties and of an audio clip's range boundaries and load mode, each a
// record read from a mutation's body. Whether the clip exists, is an audio clip and keeps its boundaries in
// order is the planner's to decide. Any thread; tables are constants.

#include "backend/src/protocol/request/clip_values.h"
#include "backend/src/protocol/request/ids.h"
#include "backend/src/protocol/request/model_codecs.h"
#include "base/src/json/record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

namespace backend::protocol::project_mutation
{

// No name leaves the clip unnamed; an empty one is kept as given.
struct ClipRename
{
    corvane::document::ClipId clip;
    std::optional<std::string> name;
    friend bool operator==(const ClipRename&, const ClipRename&) = default;
};

struct ClipSetDescription
{
    corvane::document::ClipId clip;
    std::string description;
    friend bool operator==(const ClipSetDescription&, const ClipSetDescription&) = default;
};

struct ClipSetColor
{
    corvane::document::ClipId clip;
    request::ClipColor color;
    friend bool operator==(const ClipSetColor&, const ClipSetColor&) = default;
};

struct ClipSetPublic
{
    corvane::document::ClipId clip;
    bool is_public = false;
    friend bool operator==(const ClipSetPublic&, const ClipSetPublic&) = default;
};

// The four boundaries of an audio clip's range, each in sample frames of its asset.
struct AudioSetHeadStart
{
    corvane::document::ClipId clip;
    std::uint32_t sample = 0;
    friend bool operator==(const AudioSetHeadStart&, const AudioSetHeadStart&) = default;
};

struct AudioSetBodyStart
{
    corvane::document::ClipId clip;
    std::uint32_t sample = 0;
    friend bool operator==(const AudioSetBodyStart&, const AudioSetBodyStart&) = default;
};

struct AudioSetTailStart
{
    corvane::document::ClipId clip;
    std::uint32_t sample = 0;
    friend bool operator==(const AudioSetTailStart&, const AudioSetTailStart&) = default;
};

struct AudioSetTailEnd
{
    corvane::document::ClipId clip;
    std::uint32_t sample = 0;
    friend bool operator==(const AudioSetTailEnd&, const AudioSetTailEnd&) = default;
};

struct AudioSetLoadMode
{
    corvane::document::ClipId clip;
    corvane::document::clip::core::audio::LoadMode load;
    friend bool operator==(const AudioSetLoadMode&, const AudioSetLoadMode&) = default;
};

constexpr auto json_record(std::type_identity<ClipRename>)
{
    using base::json::field;
    using R = ClipRename;
    return base::json::record<R>("ClipRename", field<&R::clip, request::RequestId>("clip"),
                                 field<&R::name>("name"));
}

constexpr auto json_record(std::type_identity<ClipSetDescription>)
{
    using base::json::field;
    using R = ClipSetDescription;
    return base::json::record<R>("ClipSetDescription", field<&R::clip, request::RequestId>("clip"),
                                 field<&R::description>("description"));
}

constexpr auto json_record(std::type_identity<ClipSetColor>)
{
    using base::json::field;
    using R = ClipSetColor;
    return base::json::record<R>("ClipSetColor", field<&R::clip, request::RequestId>("clip"),
                                 field<&R::color>("color"));
}

constexpr auto json_record(std::type_identity<ClipSetPublic>)
{
    using base::json::field;
    using R = ClipSetPublic;
    return base::json::record<R>("ClipSetPublic", field<&R::clip, request::RequestId>("clip"),
                                 field<&R::is_public>("public"));
}

// The four boundary edits share their shape and differ in name only.
template <class R> constexpr auto audio_boundary_record(std::string_view name)
{
    using base::json::field;
    return base::json::record<R>(name, field<&R::clip, request::RequestId>("clip"),
                                 field<&R::sample>("sample"));
}

constexpr auto json_record(std::type_identity<AudioSetHeadStart>)
{
    return audio_boundary_record<AudioSetHeadStart>("AudioSetHeadStart");
}

constexpr auto json_record(std::type_identity<AudioSetBodyStart>)
{
    return audio_boundary_record<AudioSetBodyStart>("AudioSetBodyStart");
}

constexpr auto json_record(std::type_identity<AudioSetTailStart>)
{
    return audio_boundary_record<AudioSetTailStart>("AudioSetTailStart");
}

constexpr auto json_record(std::type_identity<AudioSetTailEnd>)
{
    return audio_boundary_record<AudioSetTailEnd>("AudioSetTailEnd");
}

constexpr auto json_record(std::type_identity<AudioSetLoadMode>)
{
    using base::json::field;
    using R = AudioSetLoadMode;
    return base::json::record<R>("AudioSetLoadMode", field<&R::clip, request::RequestId>("clip"),
                                 field<&R::load>("load"));
}

} // namespace backend::protocol::project_mutation
