#pragma once
// Stored modulation patches, input values and instances of older files: version 1 (read from the parsed
// document) and versions 2 to 7. A patch keeps its modulators in a map by id beside an "order" list that is
// never compared with it; a repeated modulator or instance id keeps the record written last. Number inputs
// are checked as they are read. Plain values, any thread.

#include "base/src/json/union.h"
#include "corvane/src/document/storage/records/inputs.h"
#include "corvane/src/document/storage/records/modulation.h"
#include "corvane/src/document/storage/records/out_of_line.h"
#include "corvane/src/document/storage/records/value_codecs.h"

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace corvane::document::storage::records
{

// A stored boolean or number of versions 1 to 7; the stored form is always {"<kind>": value}.
struct InputValueV1 : std::variant<bool, float>
{
    using variant::variant;

    static base::Result<InputValueV1> deserialize(base::json::Source& reader);
    static base::Result<InputValueV1> deserialize_from_value(const base::json::Value& value);
};
constexpr auto json_union(std::type_identity<InputValueV1>)
{
    using base::json::variant;
    return base::json::external_union<InputValueV1>("InputValueV1", variant<0>("bool"), variant<1>("number"));
}

// The random content of versions 1 to 4: no seed yet.
struct RandomModulatorV1
{
    bool bipolar = false;

    friend bool operator==(const RandomModulatorV1&, const RandomModulatorV1&) = default;
};
constexpr auto json_record(std::type_identity<RandomModulatorV1>)
{
    return base::json::record<RandomModulatorV1>("Random",
                                                 base::json::field<&RandomModulatorV1::bipolar>("bipolar"));
}

// The bool-input and random records are struct variants, objects only in the parsed document; the number
// input and the LFO are records of their own in both forms everywhere.
struct ModulatorContentV1 : std::variant<NumberInputV1, BoolInputV8, RandomModulatorV1, LfoModulatorV1>
{
    using variant::variant;

    static base::Result<ModulatorContentV1> deserialize_from_value(const base::json::Value& value);
};
constexpr auto json_union(std::type_identity<ModulatorContentV1>)
{
    using base::json::newtype_variant;
    using base::json::variant;
    return base::json::external_union<ModulatorContentV1>(
        "ModulatorContentV1", newtype_variant<0>("number_input"), variant<1>("bool_input"),
        variant<2>("random"), newtype_variant<3>("lfo"));
}

// Versions 5 to 7: the random content gains its seed.
struct ModulatorContentV5 : std::variant<NumberInputV1, BoolInputV8, RandomModulatorV5, LfoModulatorV1>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<ModulatorContentV5>)
{
    using base::json::newtype_variant;
    using base::json::variant;
    return base::json::external_union<ModulatorContentV5>(
        "ModulatorContentV5", newtype_variant<0>("number_input"), variant<1>("bool_input"),
        newtype_variant<2>("random"), newtype_variant<3>("lfo"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::ModulatorContentV1>
    : corvane::document::storage::records::OutOfLineCodec<
          corvane::document::storage::records::ModulatorContentV1>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::ModulatorContentV1>;
template <>
struct base::json::Codec<corvane::document::storage::records::ModulatorContentV5>
    : corvane::document::storage::records::OutOfLineCodec<
          corvane::document::storage::records::ModulatorContentV5>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::ModulatorContentV5>;

namespace corvane::document::storage::records
{

struct ModulatorV1
{
    std::optional<std::string> name;
    ModulatorContentV1 content;

    friend bool operator==(const ModulatorV1&, const ModulatorV1&) = default;
};
constexpr auto json_record(std::type_identity<ModulatorV1>)
{
    using base::json::field;
    return base::json::record<ModulatorV1>("ModulatorV1", field<&ModulatorV1::name>("name"),
                                           field<&ModulatorV1::content>("content"));
}

struct ModulatorV5
{
    std::optional<std::string> name;
    ModulatorContentV5 content;

    friend bool operator==(const ModulatorV5&, const ModulatorV5&) = default;
};
constexpr auto json_record(std::type_identity<ModulatorV5>)
{
    using base::json::field;
    return base::json::record<ModulatorV5>("ModulatorV5", field<&ModulatorV5::name>("name"),
                                           field<&ModulatorV5::content>("content"));
}

// Versions 1 to 4.
struct PatchV1
{
    std::map<ModulatorId, ModulatorV1> modulators;
    std::vector<ModulatorId> order;

    friend bool operator==(const PatchV1&, const PatchV1&) = default;

    static base::Result<PatchV1> deserialize(base::json::Source& reader);
    static base::Result<PatchV1> deserialize_from_value(const base::json::Value& value);
};
constexpr auto json_record(std::type_identity<PatchV1>)
{
    using base::json::field;
    return base::json::record<PatchV1>("PatchV1", field<&PatchV1::modulators>("modulators"),
                                       field<&PatchV1::order>("order"));
}

// Versions 5 to 7.
struct PatchV5
{
    std::map<ModulatorId, ModulatorV5> modulators;
    std::vector<ModulatorId> order;

    friend bool operator==(const PatchV5&, const PatchV5&) = default;

    static base::Result<PatchV5> deserialize(base::json::Source& reader);
};
constexpr auto json_record(std::type_identity<PatchV5>)
{
    using base::json::field;
    return base::json::record<PatchV5>("PatchV5", field<&PatchV5::modulators>("modulators"),
                                       field<&PatchV5::order>("order"));
}

// A patch's "modulators" object, a repeated id keeping the modulator written last.
base::Result<std::map<ModulatorId, ModulatorV1>> read_patch_modulators_v1(base::json::Source& reader);
base::Result<std::map<ModulatorId, ModulatorV1>>
read_patch_modulators_v1_from_value(const base::json::Value& value);
base::Result<std::map<ModulatorId, ModulatorV5>> read_patch_modulators_v5(base::json::Source& reader);

// A child clip placed in a clip (versions 1 to 7) with the values it gives the child's inputs.
struct InstanceV1
{
    ClipId clip;
    std::map<ClipInputId, InputValueV1> input_values;

    friend bool operator==(const InstanceV1&, const InstanceV1&) = default;

    // A clip's whole "instances" object, a repeated id keeping the record written last.
    static base::Result<std::map<InstanceId, InstanceV1>> deserialize(base::json::Source& reader);
    static base::Result<std::map<InstanceId, InstanceV1>>
    deserialize_from_value(const base::json::Value& value);
};
constexpr auto json_record(std::type_identity<InstanceV1>)
{
    using base::json::field;
    return base::json::record<InstanceV1>("InstanceV1", field<&InstanceV1::clip>("clip"),
                                          field<&InstanceV1::input_values>("input_values"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::PatchV1>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::PatchV1>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::PatchV1>;
template <>
struct base::json::Codec<corvane::document::storage::records::PatchV5>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::PatchV5>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::PatchV5>;
template <>
struct base::json::Codec<corvane::document::storage::records::InstanceV1>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::InstanceV1>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::InstanceV1>;
