// Output device and recent project entries.

#include "backend/src/query/entry_views.h"

#include "backend/src/protocol/path_text.h"

#include <array>
#include <cstdint>
#include <system_error>
#include <utility>
#include <vector>

namespace backend::query
{

namespace
{

// The rates and buffer sizes the settings let a user choose from, in the order they are listed.
constexpr std::array<std::uint32_t, 6> candidate_rates = {44100, 48000, 88200, 96000, 176400, 192000};
constexpr std::array<std::uint32_t, 7> candidate_buffer_sizes = {32, 64, 128, 256, 512, 1024, 2048};

// The host every device id names.
constexpr std::string_view host_name = "alsa";

// The candidate rates the device can run at with its default channel count. Without a default
// configuration there is no channel count to compare, and without readable ranges nothing to test
// against, so both cases give an empty list.
std::vector<std::uint32_t> offered_rates(const parvo::host::Device& device,
                                         const std::optional<parvo::host::DefaultOutputConfig>& defaults)
{
    std::vector<std::uint32_t> rates;
    if (!defaults)
        return rates;
    parvo::host::HostResult<std::vector<parvo::host::OutputConfigRange>> ranges =
        device.supported_output_configs();
    if (!ranges)
        return rates;
    // Both ends of a range count: one from 44100 to 96000 with the right channel count offers
    // 44100, 48000, 88200 and 96000.
    for (std::uint32_t rate : candidate_rates)
        for (const parvo::host::OutputConfigRange& range : *ranges)
            if (range.channels == defaults->channels && range.lowest_rate <= rate &&
                rate <= range.highest_rate)
            {
                rates.push_back(rate);
                // Leaves only the loop over ranges, so a rate covered by two ranges is listed
                // once.
                break;
            }
    return rates;
}

std::vector<std::uint32_t>
offered_buffer_sizes(const std::optional<parvo::host::DefaultOutputConfig>& defaults)
{
    // No configuration and a configuration without buffer limits are treated differently: the
    // first offers every candidate, the second none.
    if (!defaults)
        return {candidate_buffer_sizes.begin(), candidate_buffer_sizes.end()};
    std::vector<std::uint32_t> sizes;
    if (!defaults->buffer)
        return sizes;
    // Limits of 100 to 1000 offer 128, 256 and 512.
    for (std::uint32_t size : candidate_buffer_sizes)
        if (defaults->buffer->lowest <= size && size <= defaults->buffer->highest)
            sizes.push_back(size);
    return sizes;
}

// The last component that names something: trailing separators and "." are passed over, and ".." or a
// root names nothing.
std::optional<std::filesystem::path> last_component(const std::filesystem::path& path)
{
    // Keeps the latest part that counts: "/music/song/" gives "song", while "/" and "music/.."
    // give nothing. Only a final ".." matters, so "a/../b" gives "b".
    std::optional<std::filesystem::path> last;
    for (const std::filesystem::path& part : path.relative_path())
        if (!part.empty() && part != ".")
            last = part;
    if (last && *last == "..")
        return std::nullopt;
    return last;
}

} // namespace

// Puts the host's name and a colon in front, so "x" becomes "alsa:x". Listed devices and the
// default device both get their ids here, which keeps them comparable.
std::string output_device_id(std::string_view host_device_id)
{
    std::string id(host_name);
    id += ':';
    id += host_device_id;
    return id;
}

// Returns the next usable device and advances the caller's span past it and past those skipped on
// the way. An empty result means the span is used up, not that one device failed.
std::optional<protocol::answer::OutputDeviceInfo>
output_device_view(std::span<const std::unique_ptr<parvo::host::Device>>& devices)
{
    while (!devices.empty())
    {
        const parvo::host::Device& device = *devices.front();
        // Done before the checks so that a skipped device is consumed too. The reference stays
        // valid, since the span does not own the devices.
        devices = devices.subspan(1);
        if (!device.is_output())
            continue;
        // A device whose default configuration cannot be read is still listed, with no current
        // rate, no rates to choose from and all candidate buffer sizes. An unreadable id or name,
        // by contrast, drops it.
        std::optional<parvo::host::DefaultOutputConfig> defaults;
        if (auto read = device.default_output_config())
            defaults = *read;
        parvo::host::HostResult<std::string> id = device.id();
        parvo::host::HostResult<std::string> name = device.name();
        if (!id || !name)
            continue;
        protocol::answer::OutputDeviceInfo info;
        info.id = output_device_id(*id);
        info.name = std::move(*name);
        if (defaults)
            info.sample_rate = defaults->sample_rate;
        info.sample_rates = offered_rates(device, defaults);
        info.buffer_sizes = offered_buffer_sizes(defaults);
        return info;
    }
    return std::nullopt;
}

protocol::answer::RecentProjectView recent_project_entry(const std::filesystem::path& path)
{
    protocol::answer::RecentProjectView entry;
    entry.path = path;
    // A path with no last component, such as "/", is shown whole as its own name.
    entry.name = protocol::path_text(last_component(path).value_or(path));
    // With an error code passed in, a failed lookup does not throw, and the entry is still
    // returned, marked as unavailable.
    std::error_code error;
    (void)std::filesystem::status(path, error);
    entry.available = !error;
    return entry;
}

} // namespace backend::query
