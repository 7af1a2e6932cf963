/*
 * Pairs a plain struct with a table of its stored keys and routes its JSON codec to
 * OutOfLineCodec, whose instantiation is declared here and made once in clip.cpp. A new field goes
 * into both the struct and the table.
 */
#pragma once
// The stored clip of the current version: name and looks, core, core input values, instances, inputs,
// modulators, mixer and connections. Plain value, any thread.

#include "base/src/flat_map.h"
#include "base/src/json/union.h"
#include "corvane/src/document/storage/records/connections.h"
#include "corvane/src/document/storage/records/core.h"
#include "corvane/src/document/storage/records/inputs.h"
#include "corvane/src/document/storage/records/mixer.h"
#include "corvane/src/document/storage/records/modulation.h"
#include "corvane/src/document/storage/records/out_of_line.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::document::storage::records
{

struct ClipV14
{
    std::optional<std::string> name;
    std::string description;
    std::uint8_t color = 0;
    // Stored as "public".
    bool is_public = false;
    AnyClipCoreV12 core;
    base::FlatMap<CoreInputId, InputValueV8> core_input_values;
    base::FlatMap<InstanceId, InstanceV11> instances;
    std::vector<InputV14> inputs;
    std::vector<ModulatorV8> modulators;
    MixerV14 mixer;
    ConnectionsV13 connections;

    friend bool operator==(const ClipV14&, const ClipV14&) = default;
};
// A member left out of this table would still be copied and compared, but the codec would have no
// key for it.
constexpr auto json_record(std::type_identity<ClipV14>)
{
    using base::json::field;
    return base::json::record<ClipV14>(
        "ClipV14", field<&ClipV14::name>("name"), field<&ClipV14::description>("description"),
        field<&ClipV14::color>("color"), field<&ClipV14::is_public>("public"), field<&ClipV14::core>("core"),
        field<&ClipV14::core_input_values>("core_input_values"), field<&ClipV14::instances>("instances"),
        field<&ClipV14::inputs>("inputs"), field<&ClipV14::modulators>("modulators"),
        field<&ClipV14::mixer>("mixer"), field<&ClipV14::connections>("connections"));
}

} // namespace corvane::document::storage::records

// Has to be seen before Codec<ClipV14> is first used: specialising a template after it was
// implicitly instantiated is ill-formed.
template <>
struct base::json::Codec<corvane::document::storage::records::ClipV14>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::ClipV14>
{
};
// Keeps each including file from instantiating the codec itself; without the matching definition
// in clip.cpp the program wouldn't link.
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::ClipV14>;

namespace corvane::document::storage::records
{

} // namespace corvane::document::storage::records
