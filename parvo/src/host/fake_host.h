#pragma once
// A scripted audio host for tests of everything above the host: devices with scripted identifiers (also
// unreadable ones), ranges, default configurations and failures, and streams whose callbacks a test drives by
// hand (`pump`) or a paced thread drives at the stream's rate. Control thread: the host, its devices and the
// stream controls; the paced thread calls the data callback. Callbacks are called under the stream's lock, so
// pumping, injecting errors and releasing may happen from any threads at once.

#include "parvo/src/host/host.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace parvo::host
{

struct FakeDeviceScript
{
    std::optional<std::string> id;   // none: reading the identifier fails
    std::optional<std::string> name; // none: reading the name fails
    bool output = true;
    std::optional<DefaultOutputConfig> default_config;    // none: reading it fails
    std::optional<std::vector<OutputConfigRange>> ranges; // none: reading them fails
    std::optional<PlatformError> build_failure;
    std::optional<PlatformError> play_failure;
    std::optional<std::uint32_t> reported_buffer_size; // none: the stream reports no buffer size
    bool paced = false; // a played stream is driven by a thread at its rate instead of by `pump`
};

struct FakeHostScript
{
    // Listed in this order, input devices included: the listing is the platform's, not filtered.
    std::vector<FakeDeviceScript> devices;
    std::optional<std::size_t> default_device; // index into devices; none: no default device
    std::optional<PlatformError> listing_failure;
};

// A test's view of one built stream; it outlives the stream.
class FakeStreamControl
{
public:
    virtual ~FakeStreamControl() = default;

    virtual const OutputConfig& config() const = 0;
    virtual bool is_playing() const = 0;
    virtual bool is_released() const = 0;
    // Calls the data callback once with `frames` frames on the calling thread. The callback instant is the
    // frames delivered so far over the rate, the playback instant one buffer later. Returns false without a
    // call when the stream is not playing, is released or is paced.
    virtual bool pump(std::uint32_t frames) = 0;
    // Calls the error callback on the calling thread; false when the stream is released.
    virtual bool inject_error(const PlatformError& error) = 0;
    virtual std::uint64_t frames_delivered() const = 0;
    virtual std::uint64_t callbacks() const = 0;
    // A copy of the samples the data callback wrote last.
    virtual std::vector<float> last_buffer() const = 0;
};

class FakeHost final : public Host
{
public:
    explicit FakeHost(FakeHostScript script);
    ~FakeHost() override;

    // The script may be changed between calls; devices listed before see the change.
    FakeHostScript& script();
    // Changes the script under the host's lock, for a test that changes it while another thread queries.
    void edit_script(const std::function<void(FakeHostScript&)>& edit);

    HostResult<std::vector<std::unique_ptr<Device>>> output_devices() override;
    std::unique_ptr<Device> default_output_device() override;

    // Every stream built so far, in order.
    std::vector<std::shared_ptr<FakeStreamControl>> streams() const;
    // Every configuration a build was asked for, failed builds included.
    std::vector<OutputConfig> build_requests() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace parvo::host
