/*
 * Gives each old stored shape its own struct and key table, so that text of that version is read
 * into the fields it had. The Codec specialisations at the end send each struct to TextOnlyCodec,
 * whose instantiations are made in clip_v2_to_v4.cpp and clip_v5_v6.cpp. The number in a field's
 * type can be lower than the clip's: a part that didn't change keeps its type, as InstanceV1 does
 * from ClipV2 to ClipV6. A change to such a shared part therefore reaches several versions at
 * once.
 */
#pragma once
// The clip records of versions 2 to 7, one file each: name and looks, core, core input values, instances,
// patch, mixer and connections, in the shapes of their version. Only ever read, from text; their copies and
// comparisons are compiled with their readers. Plain values, any thread.

#include "corvane/src/document/storage/records/connections_v1_to_v12.h"
#include "corvane/src/document/storage/records/core_v1_to_v10.h"
#include "corvane/src/document/storage/records/mixer_v1_to_v8.h"
#include "corvane/src/document/storage/records/patch_v1_to_v7.h"
#include "corvane/src/document/storage/records/text_only.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace corvane::document::storage::records
{

// Version 2.
struct ClipV2
{
    // An unset name and an empty one compare as different.
    std::optional<std::string> name;
    std::uint8_t color = 0;
    // Stored as "public".
    bool is_public = false;
    AnyClipCoreV1 core;
    std::map<CoreInputId, InputValueV1> core_input_values;
    // std::map sorts by id, so the order of the entries in the text isn't kept and plays no part
    // in equality.
    std::map<InstanceId, InstanceV1> instances;
    PatchV1 patch;
    MixerV2 mixer;
    ConnectionsV2 connections;

    // With declared constructors the struct is no aggregate: it can't be filled from a braced list
    // of its fields, but is default-constructed and then assigned to.
    ClipV2();
    ClipV2(const ClipV2&);
    // Has to be declared, since the declared copies and destructor suppress the implicit moves,
    // and a move would then copy the maps. noexcept also lets a std::vector of clips move its
    // elements when it grows.
    ClipV2(ClipV2&&) noexcept;
    ClipV2& operator=(const ClipV2&);
    ClipV2& operator=(ClipV2&&) noexcept;
    ~ClipV2();

    friend bool operator==(const ClipV2&, const ClipV2&);
};
constexpr auto json_record(std::type_identity<ClipV2>)
{
    using base::json::field;
    // The entry for instances names InstanceV1::deserialize as its reader through ReadBy; the
    // other entries name none. The strings are the keys of the stored format, so a member may be
    // renamed but its key must stay.
    return base::json::record<ClipV2>(
        "ClipV2", field<&ClipV2::name>("name"), field<&ClipV2::color>("color"),
        field<&ClipV2::is_public>("public"), field<&ClipV2::core>("core"),
        field<&ClipV2::core_input_values>("core_input_values"),
        field<&ClipV2::instances, ReadBy<&InstanceV1::deserialize>>("instances"),
        field<&ClipV2::patch>("patch"), field<&ClipV2::mixer>("mixer"),
        field<&ClipV2::connections>("connections"));
}

// Version 3: the audio core gains its load mode.
struct ClipV3
{
    std::optional<std::string> name;
    std::uint8_t color = 0;
    // Stored as "public".
    bool is_public = false;
    // The only field whose type differs from ClipV2.
    AnyClipCoreV3 core;
    std::map<CoreInputId, InputValueV1> core_input_values;
    std::map<InstanceId, InstanceV1> instances;
    PatchV1 patch;
    MixerV2 mixer;
    ConnectionsV2 connections;

    ClipV3();
    ClipV3(const ClipV3&);
    ClipV3(ClipV3&&) noexcept;
    ClipV3& operator=(const ClipV3&);
    ClipV3& operator=(ClipV3&&) noexcept;
    ~ClipV3();

    friend bool operator==(const ClipV3&, const ClipV3&);
};
// Each version needs a table of its own even when the keys are the same, because the entries are
// pointers to members of that one struct.
constexpr auto json_record(std::type_identity<ClipV3>)
{
    using base::json::field;
    return base::json::record<ClipV3>(
        "ClipV3", field<&ClipV3::name>("name"), field<&ClipV3::color>("color"),
        field<&ClipV3::is_public>("public"), field<&ClipV3::core>("core"),
        field<&ClipV3::core_input_values>("core_input_values"),
        field<&ClipV3::instances, ReadBy<&InstanceV1::deserialize>>("instances"),
        field<&ClipV3::patch>("patch"), field<&ClipV3::mixer>("mixer"),
        field<&ClipV3::connections>("connections"));
}

// Version 4: connections gain their bases.
struct ClipV4
{
    std::optional<std::string> name;
    std::uint8_t color = 0;
    // Stored as "public".
    bool is_public = false;
    AnyClipCoreV3 core;
    std::map<CoreInputId, InputValueV1> core_input_values;
    std::map<InstanceId, InstanceV1> instances;
    PatchV1 patch;
    MixerV2 mixer;
    // The only field whose type differs from ClipV3; the core stays at AnyClipCoreV3.
    ConnectionsV4 connections;

    ClipV4();
    ClipV4(const ClipV4&);
    ClipV4(ClipV4&&) noexcept;
    ClipV4& operator=(const ClipV4&);
    ClipV4& operator=(ClipV4&&) noexcept;
    ~ClipV4();

    friend bool operator==(const ClipV4&, const ClipV4&);
};
constexpr auto json_record(std::type_identity<ClipV4>)
{
    using base::json::field;
    return base::json::record<ClipV4>(
        "ClipV4", field<&ClipV4::name>("name"), field<&ClipV4::color>("color"),
        field<&ClipV4::is_public>("public"), field<&ClipV4::core>("core"),
        field<&ClipV4::core_input_values>("core_input_values"),
        field<&ClipV4::instances, ReadBy<&InstanceV1::deserialize>>("instances"),
        field<&ClipV4::patch>("patch"), field<&ClipV4::mixer>("mixer"),
        field<&ClipV4::connections>("connections"));
}

// Version 5: notes cores, seeded random modulators, notes channels, connections keyed by target.
struct ClipV5
{
    std::optional<std::string> name;
    std::uint8_t color = 0;
    // Stored as "public".
    bool is_public = false;
    // Core, patch, mixer and connections all change type in this version, while the input values
    // and instances keep the types they had in ClipV2.
    AnyClipCoreV5 core;
    std::map<CoreInputId, InputValueV1> core_input_values;
    std::map<InstanceId, InstanceV1> instances;
    PatchV5 patch;
    MixerV5 mixer;
    ConnectionsV5 connections;

    ClipV5();
    ClipV5(const ClipV5&);
    ClipV5(ClipV5&&) noexcept;
    ClipV5& operator=(const ClipV5&);
    ClipV5& operator=(ClipV5&&) noexcept;
    ~ClipV5();

    friend bool operator==(const ClipV5&, const ClipV5&);
};
constexpr auto json_record(std::type_identity<ClipV5>)
{
    using base::json::field;
    return base::json::record<ClipV5>(
        "ClipV5", field<&ClipV5::name>("name"), field<&ClipV5::color>("color"),
        field<&ClipV5::is_public>("public"), field<&ClipV5::core>("core"),
        field<&ClipV5::core_input_values>("core_input_values"),
        field<&ClipV5::instances, ReadBy<&InstanceV1::deserialize>>("instances"),
        field<&ClipV5::patch>("patch"), field<&ClipV5::mixer>("mixer"),
        field<&ClipV5::connections>("connections"));
}

// Versions 6 and 7: the mixer of version 6.
struct ClipV6
{
    std::optional<std::string> name;
    std::uint8_t color = 0;
    // Stored as "public".
    bool is_public = false;
    AnyClipCoreV5 core;
    std::map<CoreInputId, InputValueV1> core_input_values;
    std::map<InstanceId, InstanceV1> instances;
    PatchV5 patch;
    // The only field whose type differs from ClipV5.
    MixerV6 mixer;
    ConnectionsV5 connections;

    ClipV6();
    ClipV6(const ClipV6&);
    ClipV6(ClipV6&&) noexcept;
    ClipV6& operator=(const ClipV6&);
    ClipV6& operator=(ClipV6&&) noexcept;
    ~ClipV6();

    friend bool operator==(const ClipV6&, const ClipV6&);
};
// Version 7 has no table of its own, so a change made here for one of the two versions also
// changes how the other is read.
constexpr auto json_record(std::type_identity<ClipV6>)
{
    using base::json::field;
    return base::json::record<ClipV6>(
        "ClipV6", field<&ClipV6::name>("name"), field<&ClipV6::color>("color"),
        field<&ClipV6::is_public>("public"), field<&ClipV6::core>("core"),
        field<&ClipV6::core_input_values>("core_input_values"),
        field<&ClipV6::instances, ReadBy<&InstanceV1::deserialize>>("instances"),
        field<&ClipV6::patch>("patch"), field<&ClipV6::mixer>("mixer"),
        field<&ClipV6::connections>("connections"));
}

} // namespace corvane::document::storage::records

// This and the specialisations below stand after the tables and outside the records namespace,
// because a specialisation of Codec has to be declared in a namespace that encloses base::json.
template <>
struct base::json::Codec<corvane::document::storage::records::ClipV2>
    : corvane::document::storage::records::TextOnlyCodec<corvane::document::storage::records::ClipV2>
{
};
// Stops including files from instantiating the reader themselves; the definition is in
// clip_v2_to_v4.cpp.
extern template struct corvane::document::storage::records::TextOnlyCodec<
    corvane::document::storage::records::ClipV2>;

template <>
struct base::json::Codec<corvane::document::storage::records::ClipV3>
    : corvane::document::storage::records::TextOnlyCodec<corvane::document::storage::records::ClipV3>
{
};
extern template struct corvane::document::storage::records::TextOnlyCodec<
    corvane::document::storage::records::ClipV3>;

template <>
struct base::json::Codec<corvane::document::storage::records::ClipV4>
    : corvane::document::storage::records::TextOnlyCodec<corvane::document::storage::records::ClipV4>
{
};
extern template struct corvane::document::storage::records::TextOnlyCodec<
    corvane::document::storage::records::ClipV4>;

template <>
struct base::json::Codec<corvane::document::storage::records::ClipV5>
    : corvane::document::storage::records::TextOnlyCodec<corvane::document::storage::records::ClipV5>
{
};
// This instantiation and that of ClipV6 are defined in clip_v5_v6.cpp, not with those of the
// earlier versions.
extern template struct corvane::document::storage::records::TextOnlyCodec<
    corvane::document::storage::records::ClipV5>;

template <>
struct base::json::Codec<corvane::document::storage::records::ClipV6>
    : corvane::document::storage::records::TextOnlyCodec<corvane::document::storage::records::ClipV6>
{
};
extern template struct corvane::document::storage::records::TextOnlyCodec<
    corvane::document::storage::records::ClipV6>;
