#pragma once
// What the audio engine is asked to follow, one request at a time: the front end's choices (the project to
// play, the device, its rate and buffer size), the workspace's projects opening, changing and closing, and
// the runtime's reports of its stream and voices. Plain values; made on any thread, applied on the state
// thread.

#include "backend/src/protocol/project_id.h"
#include "backend/src/settings/settings.h"
#include "corvane/src/document/uuid_id.h"
#include "parvo/src/output/errors.h"

#include <cstdint>
#include <optional>
#include <variant>

namespace backend::audio_engine
{

// One run of the audio loop, as its start numbers it. Reports carry it so that those of an earlier run can
// be told apart and dropped.
using LoopRunId = std::uint64_t;
// The runner's voice number.
using VoiceId = std::uint32_t;

struct AudioEngineRequest
{
    struct ActivateProject
    {
        protocol::ProjectId project;
        friend bool operator==(const ActivateProject&, const ActivateProject&) = default;
    };
    // None: the system's default device.
    struct SetOutputDevice
    {
        std::optional<settings::OutputDevice> device;
        friend bool operator==(const SetOutputDevice&, const SetOutputDevice&) = default;
    };
    struct SetDeviceSampleRate
    {
        std::uint32_t rate = 0;
        friend bool operator==(const SetDeviceSampleRate&, const SetDeviceSampleRate&) = default;
    };
    // None: the device's own; never 0.
    struct SetBufferSize
    {
        std::optional<std::uint32_t> size;
        friend bool operator==(const SetBufferSize&, const SetBufferSize&) = default;
    };
    struct ProjectClosed
    {
        protocol::ProjectId project;
        friend bool operator==(const ProjectClosed&, const ProjectClosed&) = default;
    };
    struct StreamFailed
    {
        parvo::output::AudioStreamError error;
        LoopRunId run_id = 0;
        friend bool operator==(const StreamFailed&, const StreamFailed&) = default;
    };
    // The system's output device changed under the run.
    struct DeviceChanged
    {
        LoopRunId run_id = 0;
        friend bool operator==(const DeviceChanged&, const DeviceChanged&) = default;
    };
    // The project's document changed.
    struct ProjectUpdated
    {
        protocol::ProjectId project;
        friend bool operator==(const ProjectUpdated&, const ProjectUpdated&) = default;
    };
    // The project was saved to a new folder.
    struct ProjectRelocated
    {
        protocol::ProjectId project;
        friend bool operator==(const ProjectRelocated&, const ProjectRelocated&) = default;
    };
    // The asset's file was reloaded unchanged: try loading it again.
    struct RetryAssetLoad
    {
        protocol::ProjectId project;
        corvane::document::AssetId asset;
        friend bool operator==(const RetryAssetLoad&, const RetryAssetLoad&) = default;
    };
    struct VoiceStarted
    {
        LoopRunId run_id = 0;
        corvane::document::ClipId clip;
        VoiceId voice = 0;
        bool preview = false;
        friend bool operator==(const VoiceStarted&, const VoiceStarted&) = default;
    };
    struct VoiceEnded
    {
        LoopRunId run_id = 0;
        VoiceId voice = 0;
        friend bool operator==(const VoiceEnded&, const VoiceEnded&) = default;
    };

    std::variant<ActivateProject, SetOutputDevice, SetDeviceSampleRate, SetBufferSize, ProjectClosed,
                 StreamFailed, DeviceChanged, ProjectUpdated, ProjectRelocated, RetryAssetLoad, VoiceStarted,
                 VoiceEnded>
        value;

    friend bool operator==(const AudioEngineRequest&, const AudioEngineRequest&) = default;
};

} // namespace backend::audio_engine
