#pragma once
// The argument of the `mutate` command: one change, tagged by "scope", of an open project, the audio
// engine, the workspace, the recent projects or the user's settings, each carrying its sub-request tagged
// by "action". The scope is read from the argument itself and must be a name; everything below it is
// buffered content, where an action may also be its index. Reading checks the form only: a project is not
// looked up, a path not checked, a rate, buffer size or device not held against the hardware. Any thread;
// readers keep no state.

#include "backend/src/protocol/project_id.h"
#include "backend/src/protocol/project_mutation/project_mutation.h"
#include "backend/src/protocol/request/ids.h"
#include "backend/src/protocol/request/model_codecs.h"
#include "backend/src/settings/settings.h"
#include "base/src/json/union.h"
#include "base/src/json/value.h"
#include "base/src/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace backend::protocol::request
{

namespace workspace_mutation
{
struct NewProject
{
    friend bool operator==(const NewProject&, const NewProject&) = default;
};
// The project folder as sent: the workspace resolves it.
struct OpenProject
{
    std::filesystem::path path;
    friend bool operator==(const OpenProject&, const OpenProject&) = default;
};
struct OpenCopy
{
    std::filesystem::path path;
    friend bool operator==(const OpenCopy&, const OpenCopy&) = default;
};

constexpr auto json_record(std::type_identity<OpenProject>)
{
    return base::json::record<OpenProject>("OpenProject", base::json::field<&OpenProject::path>("path"));
}
constexpr auto json_record(std::type_identity<OpenCopy>)
{
    return base::json::record<OpenCopy>("OpenCopy", base::json::field<&OpenCopy::path>("path"));
}
} // namespace workspace_mutation

struct WorkspaceMutation : std::variant<workspace_mutation::NewProject, workspace_mutation::OpenProject,
                                        workspace_mutation::OpenCopy>
{
    using variant::variant;
};

constexpr auto json_union(std::type_identity<WorkspaceMutation>)
{
    using base::json::variant;
    return base::json::internal_union<WorkspaceMutation>("WorkspaceMutation", "action",
                                                         variant<0>("new_project"),
                                                         variant<1>("open_project"), variant<2>("open_copy"));
}

namespace recents_mutation
{
struct Clear
{
    friend bool operator==(const Clear&, const Clear&) = default;
};
struct RemoveUnavailable
{
    friend bool operator==(const RemoveUnavailable&, const RemoveUnavailable&) = default;
};
} // namespace recents_mutation

struct RecentsMutation : std::variant<recents_mutation::Clear, recents_mutation::RemoveUnavailable>
{
    using variant::variant;
};

constexpr auto json_union(std::type_identity<RecentsMutation>)
{
    using base::json::variant;
    return base::json::internal_union<RecentsMutation>("RecentsMutation", "action", variant<0>("clear"),
                                                       variant<1>("remove_unavailable"));
}

namespace audio_engine_mutation
{
struct ActivateProject
{
    protocol::ProjectId project;
    friend bool operator==(const ActivateProject&, const ActivateProject&) = default;
};
// Frames per second; the output device judges it.
struct SetDeviceSampleRate
{
    std::uint32_t sample_rate = 0;
    friend bool operator==(const SetDeviceSampleRate&, const SetDeviceSampleRate&) = default;
};

constexpr auto json_record(std::type_identity<ActivateProject>)
{
    return base::json::record<ActivateProject>(
        "ActivateProject", base::json::field<&ActivateProject::project, RequestId>("project"));
}
constexpr auto json_record(std::type_identity<SetDeviceSampleRate>)
{
    return base::json::record<SetDeviceSampleRate>(
        "SetDeviceSampleRate", base::json::field<&SetDeviceSampleRate::sample_rate>("sample_rate"));
}
} // namespace audio_engine_mutation

struct AudioEngineMutation
    : std::variant<audio_engine_mutation::ActivateProject, audio_engine_mutation::SetDeviceSampleRate>
{
    using variant::variant;
};

constexpr auto json_union(std::type_identity<AudioEngineMutation>)
{
    using base::json::variant;
    return base::json::internal_union<AudioEngineMutation>("AudioEngineMutation", "action",
                                                           variant<0>("activate_project"),
                                                           variant<1>("set_device_sample_rate"));
}

namespace wire
{
// The settings' own output device, as a request names it: members it lacks are skipped, where the settings
// file refuses them.
struct OutputDevice
{
    std::string id;
    std::string name;
};

constexpr auto json_record(std::type_identity<OutputDevice>)
{
    using base::json::field;
    return base::json::record<OutputDevice>("OutputDevice", field<&OutputDevice::id>("id"),
                                            field<&OutputDevice::name>("name"));
}
} // namespace wire

// The named codec of a request's output device.
struct OutputDeviceCodec
{
    template <class Source> static base::Result<void> read(Source& source, settings::OutputDevice& out)
    {
        wire::OutputDevice device;
        BASE_JSON_TRY(base::json::Codec<wire::OutputDevice>::read(source, device));
        out = {std::move(device.id), std::move(device.name)};
        return {};
    }
    static void write(base::json::Writer& writer, const settings::OutputDevice& device)
    {
        base::json::Codec<wire::OutputDevice>::write(writer, {device.id, device.name});
    }
};

namespace wire
{
namespace settings_mutation
{
// Required, and null refused: an empty list is how the front end clears the authors.
struct SetDefaultAuthors
{
    std::vector<std::string> authors;
};
// None: the system's default device.
struct SetOutputDevice
{
    std::optional<settings::OutputDevice> device;
};
// None: the device's own buffer size.
struct SetBufferSize
{
    std::optional<std::uint32_t> size;
};

constexpr auto json_record(std::type_identity<SetDefaultAuthors>)
{
    return base::json::record<SetDefaultAuthors>("SetDefaultAuthors",
                                                 base::json::field<&SetDefaultAuthors::authors>("authors"));
}
constexpr auto json_record(std::type_identity<SetOutputDevice>)
{
    return base::json::record<SetOutputDevice>(
        "SetOutputDevice",
        base::json::field<&SetOutputDevice::device, base::json::OptionalCodec<OutputDeviceCodec>>("device"));
}
constexpr auto json_record(std::type_identity<SetBufferSize>)
{
    return base::json::record<SetBufferSize>(
        "SetBufferSize",
        base::json::field<&SetBufferSize::size, base::json::OptionalCodec<base::json::NonzeroU32>>("size"));
}
} // namespace settings_mutation

struct SettingsMutation : std::variant<settings_mutation::SetDefaultAuthors,
                                       settings_mutation::SetOutputDevice, settings_mutation::SetBufferSize>
{
    using variant::variant;
};

constexpr auto json_union(std::type_identity<SettingsMutation>)
{
    using base::json::variant;
    return base::json::internal_union<SettingsMutation>(
        "SettingsMutation", "action", variant<0>("set_default_authors"), variant<1>("set_output_device"),
        variant<2>("set_buffer_size"));
}

settings::SettingsMutation to_model(const SettingsMutation& mutation);
SettingsMutation to_wire(const settings::SettingsMutation& mutation);
} // namespace wire

// The named codec of a request's settings change.
struct SettingsMutationCodec
{
    template <class Source> static base::Result<void> read(Source& source, settings::SettingsMutation& out)
    {
        wire::SettingsMutation mutation;
        BASE_JSON_TRY(base::json::Codec<wire::SettingsMutation>::read(source, mutation));
        out = wire::to_model(mutation);
        return {};
    }
    static void write(base::json::Writer& writer, const settings::SettingsMutation& mutation)
    {
        base::json::Codec<wire::SettingsMutation>::write(writer, wire::to_wire(mutation));
    }
};

namespace mutation_scope
{
struct Project
{
    protocol::ProjectId id;
    project_mutation::ProjectMutation mutation;
    friend bool operator==(const Project&, const Project&) = default;
};
struct AudioEngine
{
    AudioEngineMutation mutation;
    friend bool operator==(const AudioEngine&, const AudioEngine&) = default;
};
struct Workspace
{
    WorkspaceMutation mutation;
    friend bool operator==(const Workspace&, const Workspace&) = default;
};
struct Recents
{
    RecentsMutation mutation;
    friend bool operator==(const Recents&, const Recents&) = default;
};
struct Settings
{
    backend::settings::SettingsMutation mutation;
    friend bool operator==(const Settings&, const Settings&) = default;
};

constexpr auto json_record(std::type_identity<Project>)
{
    using base::json::field;
    return base::json::record<Project>("Project", field<&Project::id, RequestId>("id"),
                                       field<&Project::mutation>("mutation"));
}
constexpr auto json_record(std::type_identity<AudioEngine>)
{
    return base::json::record<AudioEngine>("AudioEngine",
                                           base::json::field<&AudioEngine::mutation>("mutation"));
}
constexpr auto json_record(std::type_identity<Workspace>)
{
    return base::json::record<Workspace>("Workspace", base::json::field<&Workspace::mutation>("mutation"));
}
constexpr auto json_record(std::type_identity<Recents>)
{
    return base::json::record<Recents>("Recents", base::json::field<&Recents::mutation>("mutation"));
}
constexpr auto json_record(std::type_identity<Settings>)
{
    return base::json::record<Settings>(
        "Settings", base::json::field<&Settings::mutation, SettingsMutationCodec>("mutation"));
}
} // namespace mutation_scope

struct Mutation : std::variant<mutation_scope::Project, mutation_scope::AudioEngine,
                               mutation_scope::Workspace, mutation_scope::Recents, mutation_scope::Settings>
{
    using variant::variant;
};

// The top of a request: its scope is a name, never an index.
constexpr auto json_union(std::type_identity<Mutation>)
{
    using base::json::variant;
    return base::json::named_internal_union<Mutation>("Mutation", "scope", variant<0>("project"),
                                                      variant<1>("audio_engine"), variant<2>("workspace"),
                                                      variant<3>("recents"), variant<4>("settings"));
}

// The `mutate` command's argument as parsed.
base::Result<Mutation> deserialize_mutation(const base::json::Value& argument);
// Each reads one value of buffered content (a `mutation` member, or the last element of a mutation's array).
base::Result<WorkspaceMutation> deserialize_workspace_mutation(const base::json::Value& content);
base::Result<RecentsMutation> deserialize_recents_mutation(const base::json::Value& content);
base::Result<AudioEngineMutation> deserialize_audio_engine_mutation(const base::json::Value& content);
base::Result<settings::SettingsMutation> deserialize_settings_mutation(const base::json::Value& content);
// The value of `device` when it is not null.
base::Result<settings::OutputDevice> deserialize_output_device(const base::json::Value& content);

} // namespace backend::protocol::request
