#pragma once
// The audio host over ALSA: PCM devices from the name hints, their ranges and default configuration from
// the hardware parameters, and interleaved 32-bit float streams written by an audio thread of our own.
// Control thread: every call; the stream's audio thread calls the data and error callbacks.

#include "parvo/src/host/host.h"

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

} // namespace parvo::host
