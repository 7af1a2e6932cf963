#pragma once
// The audio host over ALSA: PCM devices from the name hints, their ranges and default configuration from
// the hardware parameters, and interleaved 32-bit float streams written by an audio thread of our own.
// Control thread: every call; the stream's audio thread calls the data and error callbacks.

#include "parvo/src/host/host.h"

#include <string_view>

namespace parvo::host
{

class AlsaHost final : public Host
{
public:
    // Only output and duplex PCMs are listed; a device's identifier is its hint name.
    HostResult<std::vector<std::unique_ptr<Device>>> output_devices() override;
    // ALSA's "default" PCM, which every configuration defines.
    std::unique_ptr<Device> default_output_device() override;

    // The device of this PCM name, listed or not ("null", "pulse", "hw:0,0").
    static std::unique_ptr<Device> device(std::string name);
};

// The platform error of an ALSA error code (a negative errno): a device that went away (-ENODEV, -EBADFD) is
// not available, every other code is of kind other. The text is `what`, ": " and ALSA's description.
PlatformError alsa_error(int code, std::string_view what);

} // namespace parvo::host
