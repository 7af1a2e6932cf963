// The mutation readers: each its union's codec, the scope read from the argument itself and the rest from
// buffered content; the settings' changes converted from their twins.

#include "backend/src/protocol/request/mutation.h"

#include "backend/src/protocol/request/buffered.h"
#include "base/src/json/io.h"

namespace backend::protocol::request
{

namespace wire
{

// The alternatives are tried in turn and the last is assumed, so a fourth one added to the twin
// without a branch here would end in std::bad_variant_access.
settings::SettingsMutation to_model(const SettingsMutation& mutation)
{
    using Model = settings::SettingsMutation;
    if (const auto* authors = std::get_if<settings_mutation::SetDefaultAuthors>(&mutation))
        return {Model::SetDefaultAuthors{authors->authors}};
    if (const auto* device = std::get_if<settings_mutation::SetOutputDevice>(&mutation))
        return {Model::SetOutputDevice{device->device}};
    return {Model::SetBufferSize{std::get<settings_mutation::SetBufferSize>(mutation).size}};
}

// A request's author list cannot be null, so absent authors are written as an empty list, the form
// that clears them.
SettingsMutation to_wire(const settings::SettingsMutation& mutation)
{
    using Model = settings::SettingsMutation;
    if (const auto* authors = std::get_if<Model::SetDefaultAuthors>(&mutation.value))
        return settings_mutation::SetDefaultAuthors{authors->authors.value_or(std::vector<std::string>{})};
    if (const auto* device = std::get_if<Model::SetOutputDevice>(&mutation.value))
        return settings_mutation::SetOutputDevice{device->device};
    // The settings take 0 for no size, which the request spells as none.
    std::optional<std::uint32_t> size = std::get<Model::SetBufferSize>(mutation.value).size;
    // The request's codec for the size is NonzeroU32, so a 0 has to become none before writing: 0
    // turns into none and 512 stays 512. An empty size compares unequal to 0 and stays empty.
    if (size == 0u)
        size.reset();
    return settings_mutation::SetBufferSize{size};
}

} // namespace wire

base::Result<Mutation> deserialize_mutation(const base::json::Value& argument)
{
    // The direct flavour applies to the argument itself; the readers below take content that was
    // already buffered.
    return base::json::read_tree<Mutation>(argument, base::json::Flavour::direct);
}

base::Result<WorkspaceMutation> deserialize_workspace_mutation(const base::json::Value& content)
{
    return read_buffered<WorkspaceMutation>(content);
}

base::Result<RecentsMutation> deserialize_recents_mutation(const base::json::Value& content)
{
    return read_buffered<RecentsMutation>(content);
}

base::Result<AudioEngineMutation> deserialize_audio_engine_mutation(const base::json::Value& content)
{
    return read_buffered<AudioEngineMutation>(content);
}

base::Result<settings::SettingsMutation> deserialize_settings_mutation(const base::json::Value& content)
{
    base::json::ValueSource source(content, base::json::Flavour::buffered);
    settings::SettingsMutation mutation;
    // The settings type goes through its named codec, not through Codec. The cast makes the
    // template read from the base Source type.
    BASE_JSON_TRY(SettingsMutationCodec::read(static_cast<base::json::Source&>(source), mutation));
    return mutation;
}

base::Result<settings::OutputDevice> deserialize_output_device(const base::json::Value& content)
{
    base::json::ValueSource source(content, base::json::Flavour::buffered);
    settings::OutputDevice device;
    // A failed read returns the error, so a half-filled device never reaches the caller.
    BASE_JSON_TRY(OutputDeviceCodec::read(static_cast<base::json::Source&>(source), device));
    return device;
}

} // namespace backend::protocol::request
