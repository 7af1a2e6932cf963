/*
 * Keeps one struct and one key table for each stored shape from version 8 on, so that older text
 * is read without bending the current record. Each step replaces only the parts that changed; the
 * rest keep their types, and some of those are still used by ClipV14. An edit to such a shared
 * type for the current format therefore also alters how old files are read. The Codec
 * specialisations at the end lead to TextOnlyCodec, instantiated in clip_v8_to_v10.cpp for the
 * first three records and in clip_v11_to_v13.cpp for the others.
 */
#pragma once
// The clip records of versions 8 to 13, one file each: name and looks, core, core input values, instances,
// inputs, modulators, mixer and connections, in the shapes of their version. Only ever read, from text; their
// copies and comparisons are compiled with their readers. Plain values, any thread.

#include "corvane/src/document/storage/records/connections.h"
#include "corvane/src/document/storage/records/connections_v1_to_v12.h"
#include "corvane/src/document/storage/records/core_v1_to_v10.h"
#include "corvane/src/document/storage/records/inputs_v8.h"
#include "corvane/src/document/storage/records/mixer.h"
#include "corvane/src/document/storage/records/mixer_v1_to_v8.h"
#include "corvane/src/document/storage/records/modulation.h"
#include "corvane/src/document/storage/records/text_only.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::document::storage::records
{

// Version 8: clips declare their inputs and list their modulators.
struct ClipV8
{
    std::optional<std::string> name;
    std::uint8_t color = 0;
    // Stored as "public".
    bool is_public = false;
    AnyClipCoreV8 core;
    // InputValueV8 stays the value type in each later record, up to and including ClipV14.
    std::map<CoreInputId, InputValueV8> core_input_values;
    std::map<InstanceId, InstanceV8> instances;
    // Together with modulators this takes the place of the patch field of ClipV6. Unlike the maps
    // above, a vector keeps its order, and equality depends on it.
    std::vector<InputV8> inputs;
    // The same ModulatorV8 is used by each later record, ClipV14 included, so it can't change for
    // one version alone.
    std::vector<ModulatorV8> modulators;
    MixerV8 mixer;
    ConnectionsV8 connections;

    ClipV8();
    ClipV8(const ClipV8&);
    // The declared copies and destructor suppress the implicit moves; without this line, moving a
    // clip would copy its maps and vectors.
    ClipV8(ClipV8&&) noexcept;
    ClipV8& operator=(const ClipV8&);
    ClipV8& operator=(ClipV8&&) noexcept;
    ~ClipV8();

    // Seen by including files only through argument lookup, as it is declared nowhere else in this
    // header; the definition is in clip_v8_to_v10.cpp.
    friend bool operator==(const ClipV8&, const ClipV8&);
};
constexpr auto json_record(std::type_identity<ClipV8>)
{
    using base::json::field;
    // Two entries name their readers through ReadBy: instances uses InstanceV8::deserialize and
    // inputs uses InputV8::deserialize. The other entries name none.
    return base::json::record<ClipV8>(
        "ClipV8", field<&ClipV8::name>("name"), field<&ClipV8::color>("color"),
        field<&ClipV8::is_public>("public"), field<&ClipV8::core>("core"),
        field<&ClipV8::core_input_values>("core_input_values"),
        field<&ClipV8::instances, ReadBy<&InstanceV8::deserialize>>("instances"),
        field<&ClipV8::inputs, ReadBy<&InputV8::deserialize>>("inputs"),
        field<&ClipV8::modulators>("modulators"), field<&ClipV8::mixer>("mixer"),
        field<&ClipV8::connections>("connections"));
}

// Version 9: the mixer of version 9.
struct ClipV9
{
    std::optional<std::string> name;
    std::uint8_t color = 0;
    // Stored as "public".
    bool is_public = false;
    AnyClipCoreV8 core;
    std::map<CoreInputId, InputValueV8> core_input_values;
    std::map<InstanceId, InstanceV8> instances;
    std::vector<InputV8> inputs;
    std::vector<ModulatorV8> modulators;
    // The only field whose type differs from ClipV8. MixerV9 then stays in use up to ClipV13.
    MixerV9 mixer;
    ConnectionsV8 connections;

    ClipV9();
    ClipV9(const ClipV9&);
    ClipV9(ClipV9&&) noexcept;
    ClipV9& operator=(const ClipV9&);
    ClipV9& operator=(ClipV9&&) noexcept;
    ~ClipV9();

    friend bool operator==(const ClipV9&, const ClipV9&);
};
constexpr auto json_record(std::type_identity<ClipV9>)
{
    using base::json::field;
    return base::json::record<ClipV9>(
        "ClipV9", field<&ClipV9::name>("name"), field<&ClipV9::color>("color"),
        field<&ClipV9::is_public>("public"), field<&ClipV9::core>("core"),
        field<&ClipV9::core_input_values>("core_input_values"),
        field<&ClipV9::instances, ReadBy<&InstanceV8::deserialize>>("instances"),
        field<&ClipV9::inputs, ReadBy<&InputV8::deserialize>>("inputs"),
        field<&ClipV9::modulators>("modulators"), field<&ClipV9::mixer>("mixer"),
        field<&ClipV9::connections>("connections"));
}

// Version 10: notes bodies and timelines.
struct ClipV10
{
    std::optional<std::string> name;
    std::uint8_t color = 0;
    // Stored as "public".
    bool is_public = false;
    // The only field whose type differs from ClipV9; ClipV11 uses the same core type.
    AnyClipCoreV10 core;
    std::map<CoreInputId, InputValueV8> core_input_values;
    std::map<InstanceId, InstanceV8> instances;
    std::vector<InputV8> inputs;
    std::vector<ModulatorV8> modulators;
    MixerV9 mixer;
    ConnectionsV8 connections;

    ClipV10();
    ClipV10(const ClipV10&);
    ClipV10(ClipV10&&) noexcept;
    ClipV10& operator=(const ClipV10&);
    ClipV10& operator=(ClipV10&&) noexcept;
    ~ClipV10();

    friend bool operator==(const ClipV10&, const ClipV10&);
};
// Same keys as in version 9. What differs in the text lies inside the value of "core", which is
// read by the type of that member.
constexpr auto json_record(std::type_identity<ClipV10>)
{
    using base::json::field;
    return base::json::record<ClipV10>(
        "ClipV10", field<&ClipV10::name>("name"), field<&ClipV10::color>("color"),
        field<&ClipV10::is_public>("public"), field<&ClipV10::core>("core"),
        field<&ClipV10::core_input_values>("core_input_values"),
        field<&ClipV10::instances, ReadBy<&InstanceV8::deserialize>>("instances"),
        field<&ClipV10::inputs, ReadBy<&InputV8::deserialize>>("inputs"),
        field<&ClipV10::modulators>("modulators"), field<&ClipV10::mixer>("mixer"),
        field<&ClipV10::connections>("connections"));
}

// Version 11: instances give context values; connections name them.
struct ClipV11
{
    std::optional<std::string> name;
    std::uint8_t color = 0;
    // Stored as "public".
    bool is_public = false;
    AnyClipCoreV10 core;
    std::map<CoreInputId, InputValueV8> core_input_values;
    // Instances and connections change type together in this version, and the other fields stay as
    // in ClipV10. InstanceV11 is also the instance type of ClipV14.
    std::map<InstanceId, InstanceV11> instances;
    std::vector<InputV8> inputs;
    std::vector<ModulatorV8> modulators;
    MixerV9 mixer;
    ConnectionsV11 connections;

    ClipV11();
    ClipV11(const ClipV11&);
    ClipV11(ClipV11&&) noexcept;
    ClipV11& operator=(const ClipV11&);
    ClipV11& operator=(ClipV11&&) noexcept;
    ~ClipV11();

    friend bool operator==(const ClipV11&, const ClipV11&);
};
constexpr auto json_record(std::type_identity<ClipV11>)
{
    using base::json::field;
    // From this version on, instances is listed without ReadBy, unlike in the tables of versions 8
    // to 10; inputs still names InputV8::deserialize.
    return base::json::record<ClipV11>(
        "ClipV11", field<&ClipV11::name>("name"), field<&ClipV11::color>("color"),
        field<&ClipV11::is_public>("public"), field<&ClipV11::core>("core"),
        field<&ClipV11::core_input_values>("core_input_values"), field<&ClipV11::instances>("instances"),
        field<&ClipV11::inputs, ReadBy<&InputV8::deserialize>>("inputs"),
        field<&ClipV11::modulators>("modulators"), field<&ClipV11::mixer>("mixer"),
        field<&ClipV11::connections>("connections"));
}

// Version 12: the loop core gains its mode.
struct ClipV12
{
    std::optional<std::string> name;
    std::uint8_t color = 0;
    // Stored as "public".
    bool is_public = false;
    // The only field whose type differs from ClipV11. ClipV14 uses the same AnyClipCoreV12, so a
    // change to that type touches versions 12, 13 and 14.
    AnyClipCoreV12 core;
    std::map<CoreInputId, InputValueV8> core_input_values;
    std::map<InstanceId, InstanceV11> instances;
    std::vector<InputV8> inputs;
    std::vector<ModulatorV8> modulators;
    MixerV9 mixer;
    ConnectionsV11 connections;

    ClipV12();
    ClipV12(const ClipV12&);
    ClipV12(ClipV12&&) noexcept;
    ClipV12& operator=(const ClipV12&);
    ClipV12& operator=(ClipV12&&) noexcept;
    ~ClipV12();

    friend bool operator==(const ClipV12&, const ClipV12&);
};
constexpr auto json_record(std::type_identity<ClipV12>)
{
    using base::json::field;
    return base::json::record<ClipV12>(
        "ClipV12", field<&ClipV12::name>("name"), field<&ClipV12::color>("color"),
        field<&ClipV12::is_public>("public"), field<&ClipV12::core>("core"),
        field<&ClipV12::core_input_values>("core_input_values"), field<&ClipV12::instances>("instances"),
        field<&ClipV12::inputs, ReadBy<&InputV8::deserialize>>("inputs"),
        field<&ClipV12::modulators>("modulators"), field<&ClipV12::mixer>("mixer"),
        field<&ClipV12::connections>("connections"));
}

// Version 13: connections as modulations.
struct ClipV13
{
    // Set beside ClipV14, this record has no description, holds InputV8 and MixerV9 where the
    // later one holds InputV14 and MixerV14, and keeps its values and instances in std::map where
    // the later one uses FlatMap.
    std::optional<std::string> name;
    std::uint8_t color = 0;
    // Stored as "public".
    bool is_public = false;
    AnyClipCoreV12 core;
    std::map<CoreInputId, InputValueV8> core_input_values;
    std::map<InstanceId, InstanceV11> instances;
    std::vector<InputV8> inputs;
    std::vector<ModulatorV8> modulators;
    MixerV9 mixer;
    // The only field whose type differs from ClipV12; ClipV14 carries the same type on.
    ConnectionsV13 connections;

    ClipV13();
    ClipV13(const ClipV13&);
    ClipV13(ClipV13&&) noexcept;
    ClipV13& operator=(const ClipV13&);
    ClipV13& operator=(ClipV13&&) noexcept;
    ~ClipV13();

    friend bool operator==(const ClipV13&, const ClipV13&);
};
constexpr auto json_record(std::type_identity<ClipV13>)
{
    using base::json::field;
    // There is no entry for a description, since the struct has no such member; that key first
    // appears in the table of ClipV14.
    return base::json::record<ClipV13>(
        "ClipV13", field<&ClipV13::name>("name"), field<&ClipV13::color>("color"),
        field<&ClipV13::is_public>("public"), field<&ClipV13::core>("core"),
        field<&ClipV13::core_input_values>("core_input_values"), field<&ClipV13::instances>("instances"),
        field<&ClipV13::inputs, ReadBy<&InputV8::deserialize>>("inputs"),
        field<&ClipV13::modulators>("modulators"), field<&ClipV13::mixer>("mixer"),
        field<&ClipV13::connections>("connections"));
}

} // namespace corvane::document::storage::records

// Each specialisation has to come before the first use of Codec for its record; declared after an
// implicit instantiation it would be ill-formed.
template <>
struct base::json::Codec<corvane::document::storage::records::ClipV8>
    : corvane::document::storage::records::TextOnlyCodec<corvane::document::storage::records::ClipV8>
{
};
// Pairs with the explicit instantiation in clip_v8_to_v10.cpp. With one of the two removed, either
// each including file could build its own copy or the link would fail.
extern template struct corvane::document::storage::records::TextOnlyCodec<
    corvane::document::storage::records::ClipV8>;

template <>
struct base::json::Codec<corvane::document::storage::records::ClipV9>
    : corvane::document::storage::records::TextOnlyCodec<corvane::document::storage::records::ClipV9>
{
};
extern template struct corvane::document::storage::records::TextOnlyCodec<
    corvane::document::storage::records::ClipV9>;

template <>
struct base::json::Codec<corvane::document::storage::records::ClipV10>
    : corvane::document::storage::records::TextOnlyCodec<corvane::document::storage::records::ClipV10>
{
};
extern template struct corvane::document::storage::records::TextOnlyCodec<
    corvane::document::storage::records::ClipV10>;

template <>
struct base::json::Codec<corvane::document::storage::records::ClipV11>
    : corvane::document::storage::records::TextOnlyCodec<corvane::document::storage::records::ClipV11>
{
};
// From this record on, the matching definitions are in clip_v11_to_v13.cpp.
extern template struct corvane::document::storage::records::TextOnlyCodec<
    corvane::document::storage::records::ClipV11>;

template <>
struct base::json::Codec<corvane::document::storage::records::ClipV12>
    : corvane::document::storage::records::TextOnlyCodec<corvane::document::storage::records::ClipV12>
{
};
extern template struct corvane::document::storage::records::TextOnlyCodec<
    corvane::document::storage::records::ClipV12>;

template <>
struct base::json::Codec<corvane::document::storage::records::ClipV13>
    : corvane::document::storage::records::TextOnlyCodec<corvane::document::storage::records::ClipV13>
{
};
extern template struct corvane::document::storage::records::TextOnlyCodec<
    corvane::document::storage::records::ClipV13>;
