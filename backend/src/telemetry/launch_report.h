#pragma once
// The launch report: once per start, a thread of its own ("launch telemetry") posts the installation's
// identifier, the version, the system and the architecture to the build's endpoint, one attempt, and only the
// log hears how it went. The thread shares nothing but the log; nothing waits for it or joins it.

#include "base/src/uuid.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace backend::telemetry
{

inline constexpr std::chrono::milliseconds launch_report_timeout = std::chrono::seconds(10);

// The build's endpoint (see launch_endpoint below over its base address); none when the build names none.
std::optional<std::string> launch_endpoint();

// `base` with "/telemetry/launch.php" after it (a slash at its end not doubled); none for an empty base.
std::optional<std::string> launch_endpoint(std::string_view base);

// {"install_id":"<36 lower-case characters>","version":"…","os":"linux","arch":"…"}, written compactly.
std::string launch_report_body(const base::Uuid& install_id);

// Set-up thread. Starts the report thread with the build's endpoint, the 10-second time-out and the
// configuration folder; a build without an endpoint starts nothing. A thread that cannot start is logged.
void spawn_launch_telemetry();

// The same with a given endpoint and time-out: whether a thread was started.
bool spawn_launch_telemetry(std::optional<std::string> endpoint, std::chrono::milliseconds timeout,
                            std::optional<std::filesystem::path> config_folder);

// The report thread's whole work, on the calling thread: the install id from the configuration folder (none:
// nothing is sent), then one POST to `endpoint`; each outcome is one log line.
void report_launch(const std::optional<std::filesystem::path>& config_folder, const std::string& endpoint,
                   std::chrono::milliseconds timeout);

} // namespace backend::telemetry
