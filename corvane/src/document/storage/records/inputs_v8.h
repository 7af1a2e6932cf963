#pragma once
// The clip inputs of versions 8 to 13, without a description, and the instances of versions 8 to 10, without
// context values. Only ever read, from text. Plain values, any thread.

#include "corvane/src/document/storage/records/inputs.h"
#include "corvane/src/document/storage/records/text_only.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::document::storage::records
{

struct InputV8
{
    ClipInputId id;
    std::optional<std::string> name;
    InputKindV8 kind;

    friend bool operator==(const InputV8&, const InputV8&) = default;

    // A clip's whole "inputs" list, no id twice.
    static base::Result<std::vector<InputV8>> deserialize(base::json::Source& reader);
};
constexpr auto json_record(std::type_identity<InputV8>)
{
    using base::json::field;
    return base::json::record<InputV8>("InputV8", field<&InputV8::id>("id"), field<&InputV8::name>("name"),
                                       field<&InputV8::kind>("kind"));
}

struct InstanceV8
{
    ClipId clip;
    std::map<ClipInputId, InputValueV8> input_values;

    friend bool operator==(const InstanceV8&, const InstanceV8&) = default;

    // A clip's whole "instances" object, a repeated id keeping the record written last.
    static base::Result<std::map<InstanceId, InstanceV8>> deserialize(base::json::Source& reader);
};
constexpr auto json_record(std::type_identity<InstanceV8>)
{
    using base::json::field;
    return base::json::record<InstanceV8>("InstanceV8", field<&InstanceV8::clip>("clip"),
                                          field<&InstanceV8::input_values>("input_values"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::InputV8>
    : corvane::document::storage::records::TextOnlyCodec<corvane::document::storage::records::InputV8>
{
};
extern template struct corvane::document::storage::records::TextOnlyCodec<
    corvane::document::storage::records::InputV8>;
template <>
struct base::json::Codec<corvane::document::storage::records::InstanceV8>
    : corvane::document::storage::records::TextOnlyCodec<corvane::document::storage::records::InstanceV8>
{
};
extern template struct corvane::document::storage::records::TextOnlyCodec<
    corvane::document::storage::records::InstanceV8>;
