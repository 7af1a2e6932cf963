#pragma once
// What the audio loop asks of a device: the configuration chosen among its supported ranges, the rates it
// can run at, and the stream configuration for a start's request. Control thread; pure queries of a device.

#include "parvo/src/host/host.h"
#include "parvo/src/output/errors.h"

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace parvo::output
{

// The rate a caller of the loop's start asks for.
struct SampleRateRequest
{
    struct DeviceDefault // the rate of the device's default output configuration
    {
        friend bool operator==(const DeviceDefault&, const DeviceDefault&) = default;
    };
    struct Preferred // this rate if a supported range allows it, else the default configuration's
    {
        std::uint32_t rate = 0;
        friend bool operator==(const Preferred&, const Preferred&) = default;
    };
    struct Required // this rate or fail
    {
        std::uint32_t rate = 0;
        friend bool operator==(const Required&, const Required&) = default;
    };

    std::variant<DeviceDefault, Preferred, Required> value;
};

// Inclusive sample-rate range, Hz.
struct RateRange
{
    std::uint32_t lowest = 0;
    std::uint32_t highest = 0;
    friend bool operator==(const RateRange&, const RateRange&) = default;
};

// The first supported range that meets every given constraint, turned into a stream configuration; none when
// the device is no output device, its ranges cannot be read or none matches.
std::optional<host::OutputConfig> choose_output_config(const host::Device& device,
                                                       std::optional<std::uint16_t> channels,
                                                       std::optional<std::uint32_t> rate,
                                                       std::optional<std::uint32_t> buffer_frames);

// The rates the device runs at with its default channel count, sorted and merged; empty on any failure.
std::vector<RateRange> supported_sample_rates(const host::Device& device);

// The stream configuration for a start: `defaults` is the device's default output configuration and
// `buffer_frames` the requested frames per buffer (0: none).
base::Result<host::OutputConfig, AudioLoopError>
choose_stream_config(const host::Device& device, const host::DefaultOutputConfig& defaults,
                     const SampleRateRequest& request, std::uint32_t buffer_frames);

// The start error for a stream build failure. A refusal of kind unsupported configuration that the request
// explains becomes the request's own error, after a warning; every other failure stays BuildStreamFailed.
AudioLoopError stream_build_error(const host::PlatformError& error, const SampleRateRequest& request,
                                  std::uint32_t buffer_frames);

} // namespace parvo::output
