#pragma once
// The random identifiers of the document: one distinct type per kind of thing named, each a version-4 UUID.
// Plain values, any thread; drawing a new one reads the operating system's random source, so never on the
// audio thread.

#include "base/src/uuid.h"
#include "wobrix/src/core/asset_id.h"

#include <compare>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace corvane::document
{

class DebugWriter;

// A fresh random version-4 UUID; the program stops with "could not retrieve random bytes for uuid: " and the
// error when the random source fails.
inline base::Uuid new_uuid_v4()
{
    return base::Uuid::new_v4();
}

// `Tag` gives the type's name (`Tag::name`), which its debug text shows.
template <class Tag> struct UuidId
{
    base::Uuid uuid;

    static UuidId new_v4() { return UuidId{new_uuid_v4()}; }

    // 36 lower-case characters, hyphenated 8-4-4-4-12.
    std::string to_string() const { return uuid.to_string(); }

    // Byte order, first byte most significant: the order of the hyphenated texts.
    friend constexpr auto operator<=>(const UuidId&, const UuidId&) = default;
};

struct ClipIdTag
{
    static constexpr std::string_view name = "ClipId";
};
struct FolderIdTag
{
    static constexpr std::string_view name = "FolderId";
};
struct ClipInputIdTag
{
    static constexpr std::string_view name = "ClipInputId";
};
struct InstanceIdTag
{
    static constexpr std::string_view name = "InstanceId";
};
struct ModulatorIdTag
{
    static constexpr std::string_view name = "ModulatorId";
};
struct LaneIdTag
{
    static constexpr std::string_view name = "LaneId";
};
struct ChannelIdTag
{
    static constexpr std::string_view name = "ChannelId";
};
struct StepIdTag
{
    static constexpr std::string_view name = "StepId";
};

using ClipId = UuidId<ClipIdTag>;
using FolderId = UuidId<FolderIdTag>;
using ClipInputId = UuidId<ClipInputIdTag>;
using InstanceId = UuidId<InstanceIdTag>;
using ModulatorId = UuidId<ModulatorIdTag>;
using LaneId = UuidId<LaneIdTag>;
using ChannelId = UuidId<ChannelIdTag>;
using StepId = UuidId<StepIdTag>;
// The stream pool's resolver keys assets by this identifier, so the document shares it.
using AssetId = wobrix::core::AssetId;

// "ClipId(0f8e…)": the name and the hyphenated text, unquoted.
void write_uuid_debug(DebugWriter& writer, std::string_view name, const base::Uuid& uuid);

template <class Tag> void write_debug(DebugWriter& writer, const UuidId<Tag>& id)
{
    write_uuid_debug(writer, Tag::name, id.uuid);
}
void write_debug(DebugWriter& writer, const AssetId& id);

} // namespace corvane::document

template <class Tag> struct std::hash<corvane::document::UuidId<Tag>>
{
    std::size_t operator()(const corvane::document::UuidId<Tag>& id) const noexcept
    {
        return std::hash<base::Uuid>{}(id.uuid);
    }
};
