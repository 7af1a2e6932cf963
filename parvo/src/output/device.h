#pragma once
// Finding the output device: the one a start opens, and the queries of the back end's device list and
// output-device watcher. Control thread.

#include "parvo/src/host/host.h"
#include "parvo/src/output/errors.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace parvo::output
{

// The device a start opens, with its default output configuration.
struct FoundDevice
{
    std::unique_ptr<host::Device> device;
    host::DefaultOutputConfig defaults;
};

// With an identifier: the first listed output device whose identifier equals it byte for byte; without: the
// system's default output device. The device must render audio and have a readable default configuration.
base::Result<FoundDevice, AudioLoopError> find_output_device(host::Host& host,
                                                             const std::optional<std::string>& device_id);

// The identifier of the system's default output device; none when there is none or it cannot be read.
std::optional<std::string> default_output_device_id(host::Host& host);

// The rate of the chosen (or, without an identifier, the default) device's default output configuration;
// none on any failure.
std::optional<std::uint32_t> output_device_snapshot(host::Host& host,
                                                    const std::optional<std::string>& device_id);

} // namespace parvo::output
