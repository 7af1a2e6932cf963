#pragma once
// The entries of two lists the front end shows: one audio output device as the host describes it (rates and
// buffer sizes it offers among the ones the settings offer) and one recent project as the file system finds
// it. State thread; the device queries open the device and close it again.

#include "backend/src/protocol/answer/query_answer.h"
#include "parvo/src/host/host.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace backend::query
{

// The identifier the settings store for a device: the host's name, a colon and the host's own identifier of
// it, which may hold colons itself: a reader splits at the first one.
std::string output_device_id(std::string_view host_device_id);

// The next output device of `devices`, which it advances past that device; none when they run out. A device
// that renders nothing, or whose identifier or name cannot be read, is passed over. Other failures of the
// host only narrow what the device offers: with no default configuration, no rate and every buffer size;
// with a buffer range the host does not know, no buffer size.
std::optional<protocol::answer::OutputDeviceInfo>
output_device_view(std::span<const std::unique_ptr<parvo::host::Device>>& devices);

// The path as stored, named by its last component (the whole path when it has none), available while its
// metadata can be read.
protocol::answer::RecentProjectView recent_project_entry(const std::filesystem::path& path);

} // namespace backend::query
