/*
 * Represents each failure as a variant of small structs, so callers can branch on the kind and
 * still get one display line from text(). The device lookup and the configuration choice return
 * AudioLoopError inside a base::Result, while AudioStreamError describes a stream that was already
 * running. Fixed wording sits in messages, and fill puts a number or a platform text into the
 * entries that contain "{}". Alternatives that stem from a platform failure keep the whole
 * PlatformError, so its text can be appended when the message is made.
 */
#pragma once
// Why the audio loop could not start and why a running loop stopped, with their display texts. Plain values:
// any thread may make, copy and drop them.

#include "parvo/src/host/host.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace parvo::output
{

namespace messages
{
// The trailing colon and space belong to the text, because start_failure appends the reason
// directly after it.
inline constexpr std::string_view start_failed = "Could not start audio loop: ";
inline constexpr std::string_view already_running = "Audio loop is already running";
inline constexpr std::string_view build_stream_failed = "Failed to build audio stream";
inline constexpr std::string_view play_stream_failed = "Failed to start audio stream";
inline constexpr std::string_view no_output_device = "No audio output device available";
inline constexpr std::string_view device_not_connected = "The chosen audio output device isn't connected";
// Must keep its "{}", which fill looks for; the same goes for the buffer size and refusal patterns
// below.
inline constexpr std::string_view unsupported_rate = "The audio output device can't run at {} Hz";
inline constexpr std::string_view unsupported_buffer_size =
    "The audio output device can't run with a buffer of {} frames";
inline constexpr std::string_view cannot_list_devices = "Could not list the audio output devices";
inline constexpr std::string_view no_suitable_config = "Could not find suitable audio configuration";
inline constexpr std::string_view device_gone = "The audio output device is no longer available";
inline constexpr std::string_view device_config_changed = "The audio output device's configuration changed";
// Written to the log by stream_build_error, not returned as the text of an error.
inline constexpr std::string_view stream_refused = "The audio device refused the stream: {}";
} // namespace messages

// The result of a failed start.
struct AudioLoopError
{
    struct AlreadyRunning
    {
        friend bool operator==(const AlreadyRunning&, const AlreadyRunning&) = default;
    };
    struct BuildStreamFailed
    {
        host::PlatformError error;
        friend bool operator==(const BuildStreamFailed&, const BuildStreamFailed&) = default;
    };
    struct PlayStreamFailed
    {
        host::PlatformError error;
        friend bool operator==(const PlayStreamFailed&, const PlayStreamFailed&) = default;
    };
    struct NoOutputDevice
    {
        friend bool operator==(const NoOutputDevice&, const NoOutputDevice&) = default;
    };
    struct DeviceNotConnected
    {
        friend bool operator==(const DeviceNotConnected&, const DeviceNotConnected&) = default;
    };
    struct UnsupportedRate
    {
        std::uint32_t rate = 0;
        friend bool operator==(const UnsupportedRate&, const UnsupportedRate&) = default;
    };
    struct UnsupportedBufferSize
    {
        std::uint32_t frames = 0;
        friend bool operator==(const UnsupportedBufferSize&, const UnsupportedBufferSize&) = default;
    };
    struct CannotListDevices
    {
        friend bool operator==(const CannotListDevices&, const CannotListDevices&) = default;
    };
    struct NoSuitableConfig
    {
        friend bool operator==(const NoSuitableConfig&, const NoSuitableConfig&) = default;
    };

    using Variant =
        std::variant<AlreadyRunning, BuildStreamFailed, PlayStreamFailed, NoOutputDevice, DeviceNotConnected,
                     UnsupportedRate, UnsupportedBufferSize, CannotListDevices, NoSuitableConfig>;
    // A default-constructed error holds the first alternative, AlreadyRunning, so reordering the
    // list changes what an empty initializer means.
    Variant value;

    std::string text() const;
    // Compares the alternative and its contents: UnsupportedRate with 44100 differs from
    // UnsupportedRate with 48000.
    friend bool operator==(const AudioLoopError&, const AudioLoopError&) = default;
};

// Why a running loop stopped.
struct AudioStreamError
{
    struct DeviceGone
    {
        friend bool operator==(const DeviceGone&, const DeviceGone&) = default;
    };
    struct DeviceConfigChanged
    {
        friend bool operator==(const DeviceConfigChanged&, const DeviceConfigChanged&) = default;
    };
    struct Other
    {
        // Returned unchanged by AudioStreamError::text(), with no prefix added, so it has to be
        // readable by itself.
        std::string text;
        friend bool operator==(const Other&, const Other&) = default;
    };

    using Variant = std::variant<DeviceGone, DeviceConfigChanged, Other>;
    // Default construction gives DeviceGone, the first alternative.
    Variant value;

    std::string text() const;
    friend bool operator==(const AudioStreamError&, const AudioStreamError&) = default;
};

// `pattern` with its one "{}" replaced by `value`.
std::string fill(std::string_view pattern, std::string_view value);

} // namespace parvo::output
