// Device lookup by identifier or as the system's default.

#include "parvo/src/output/device.h"

#include <utility>

namespace parvo::output
{

namespace
{

// An absent identifier and an empty one differ: only the absent one selects the system default,
// while an empty string is searched for like any other identifier.
base::Result<std::unique_ptr<host::Device>, AudioLoopError>
lookup(host::Host& host, const std::optional<std::string>& device_id)
{
    if (!device_id)
    {
        auto device = host.default_output_device();
        if (!device)
            return base::fail(AudioLoopError{AudioLoopError::NoOutputDevice{}});
        return device;
    }
    auto devices = host.output_devices();
    if (!devices)
        return base::fail(AudioLoopError{AudioLoopError::CannotListDevices{}});
    for (std::unique_ptr<host::Device>& device : *devices)
    {
        // Only devices that render audio are searched; an unreadable identifier skips its device.
        if (!device->is_output())
            continue;
        auto id = device->id();
        // The explicit move is needed because the loop variable is a reference into the list and a
        // unique_ptr cannot be copied. Ownership passes to the caller, and the remaining devices
        // are destroyed with the list on return.
        if (id && *id == *device_id)
            return std::move(device);
    }
    return base::fail(AudioLoopError{AudioLoopError::DeviceNotConnected{}});
}

} // namespace

base::Result<FoundDevice, AudioLoopError> find_output_device(host::Host& host,
                                                             const std::optional<std::string>& device_id)
{
    auto device = lookup(host, device_id);
    if (!device)
        return base::fail(std::move(device).error());
    // Only the listed devices were tested for output in lookup; this covers the system default,
    // which lookup hands over untested.
    if (!(*device)->is_output())
        return base::fail(AudioLoopError{AudioLoopError::NoSuitableConfig{}});
    auto defaults = (*device)->default_output_config();
    if (!defaults)
        return base::fail(AudioLoopError{AudioLoopError::NoSuitableConfig{}});
    return FoundDevice{std::move(*device), *defaults};
}

std::optional<std::string> default_output_device_id(host::Host& host)
{
    auto device = host.default_output_device();
    if (!device)
        return std::nullopt;
    auto id = device->id();
    if (!id)
        return std::nullopt;
    return std::move(id).value();
}

// Goes through the same search as a start, so a device that a start could not find or configure
// gives none here too, with the reason dropped.
std::optional<std::uint32_t> output_device_snapshot(host::Host& host,
                                                    const std::optional<std::string>& device_id)
{
    auto found = find_output_device(host, device_id);
    if (!found)
        return std::nullopt;
    return found->defaults.sample_rate;
}

} // namespace parvo::output
