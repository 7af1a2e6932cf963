#pragma once
// Stored clip inputs and instances: the inputs a clip offers with their kinds, defaults and ranges, and the
// child clips it places with the values it gives them. Ranges and lists are checked as they are read. Plain
// values, any thread.

#include "base/src/flat_map.h"
#include "base/src/json/union.h"
#include "corvane/src/document/storage/records/checks.h"
#include "corvane/src/document/storage/records/out_of_line.h"
#include "corvane/src/document/storage/records/value_codecs.h"
#include "corvane/src/document/storage/records/values.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace corvane::document::storage::records
{

struct BoolInputV8
{
    bool default_value = false;

    friend bool operator==(const BoolInputV8&, const BoolInputV8&) = default;
};
constexpr auto json_record(std::type_identity<BoolInputV8>)
{
    return base::json::record<BoolInputV8>("Bool",
                                           base::json::field<&BoolInputV8::default_value>("default_value"));
}

// Stored under the record name "Fields".
struct IntegerInputV8
{
    bool bipolar = false;
    std::int32_t default_value = 0;
    std::int32_t min = 0;
    std::int32_t max = 0;

    friend bool operator==(const IntegerInputV8&, const IntegerInputV8&) = default;
};
constexpr auto json_record(std::type_identity<IntegerInputV8>)
{
    using base::json::field;
    return base::json::record<IntegerInputV8>("Fields", field<&IntegerInputV8::bipolar>("bipolar"),
                                              field<&IntegerInputV8::default_value>("default_value"),
                                              field<&IntegerInputV8::min>("min"),
                                              field<&IntegerInputV8::max>("max"));
}
// The default, then min, then max lie within ±2^24; min may exceed max and the default lie outside them.
base::Result<void> check_stored(const IntegerInputV8& input);

// Stored under the record name "Fields".
struct NumberInputV1
{
    bool bipolar = false;
    float default_value = 0;
    float min = 0;
    float max = 0;

    friend bool operator==(const NumberInputV1&, const NumberInputV1&) = default;
};
constexpr auto json_record(std::type_identity<NumberInputV1>)
{
    using base::json::field;
    return base::json::record<NumberInputV1>("Fields", field<&NumberInputV1::bipolar>("bipolar"),
                                             field<&NumberInputV1::default_value>("default_value"),
                                             field<&NumberInputV1::min>("min"),
                                             field<&NumberInputV1::max>("max"));
}
// The three numbers are finite, then max - min in f32 is finite; min may exceed max and the default lie
// outside them.
base::Result<void> check_stored(const NumberInputV1& input);

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::IntegerInputV8>
    : corvane::document::storage::records::CheckedCodec<
          corvane::document::storage::records::IntegerInputV8,
          base::json::RecordCodec<corvane::document::storage::records::IntegerInputV8>>
{
};
template <>
struct base::json::Codec<corvane::document::storage::records::NumberInputV1>
    : corvane::document::storage::records::CheckedCodec<
          corvane::document::storage::records::NumberInputV1,
          base::json::RecordCodec<corvane::document::storage::records::NumberInputV1>>
{
};

namespace corvane::document::storage::records
{

struct InputKindV8 : std::variant<BoolInputV8, IntegerInputV8, NumberInputV1>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<InputKindV8>)
{
    using base::json::newtype_variant;
    using base::json::variant;
    return base::json::external_union<InputKindV8>(
        "InputKindV8", variant<0>("bool"), newtype_variant<1>("integer"), newtype_variant<2>("decimal"));
}

struct InputV14
{
    ClipInputId id;
    std::optional<std::string> name;
    std::string description;
    InputKindV8 kind;

    friend bool operator==(const InputV14&, const InputV14&) = default;
};
constexpr auto json_record(std::type_identity<InputV14>)
{
    using base::json::field;
    return base::json::record<InputV14>(
        "InputV14", field<&InputV14::id>("id"), field<&InputV14::name>("name"),
        field<&InputV14::description>("description"), field<&InputV14::kind>("kind"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::InputV14>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::InputV14>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::InputV14>;

namespace corvane::document::storage::records
{

// A clip's inputs: no id twice, compared once the whole list is read.
base::Result<void> check_stored(const std::vector<InputV14>& inputs);

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<std::vector<corvane::document::storage::records::InputV14>>
    : corvane::document::storage::records::CheckedCodec<
          std::vector<corvane::document::storage::records::InputV14>,
          base::json::ListCodec<corvane::document::storage::records::InputV14>>
{
};

namespace corvane::document::storage::records
{

struct InstanceV11
{
    ClipId clip;
    base::FlatMap<ClipInputId, InputValueV8> input_values;
    base::FlatMap<ContextKindV11, InputValueV8> context_values;

    friend bool operator==(const InstanceV11&, const InstanceV11&) = default;
};
constexpr auto json_record(std::type_identity<InstanceV11>)
{
    using base::json::field;
    return base::json::record<InstanceV11>("InstanceV11", field<&InstanceV11::clip>("clip"),
                                           field<&InstanceV11::input_values>("input_values"),
                                           field<&InstanceV11::context_values>("context_values"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::InstanceV11>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::InstanceV11>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::InstanceV11>;

namespace corvane::document::storage::records
{

} // namespace corvane::document::storage::records
