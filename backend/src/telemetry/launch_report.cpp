// The launch report's thread, its one request and the log lines of each outcome.

#include "backend/src/telemetry/launch_report.h"

#include "backend/src/app_data/app_data.h"
#include "backend/src/app_data/build_info.h"
#include "backend/src/state_thread/thread_name.h"
#include "backend/src/telemetry/http_client.h"
#include "backend/src/telemetry/install_id.h"
#include "backend/src/telemetry/messages.h"
#include "backend/src/telemetry/telemetry_error.h"
#include "base/src/json/writer.h"
#include "base/src/log.h"

#include <memory>
#include <pthread.h>
#include <utility>

#ifndef VESSIK_LAUNCH_REPORT_URL
#error "the build defines VESSIK_LAUNCH_REPORT_URL, the launch report's base address (empty for none)"
#endif

namespace backend::telemetry
{

namespace
{

// Posts the install identifier, version, system and architecture once per spawn, on a detached
// thread, so the caller waits for neither disk nor network. spawn_launch_telemetry packs its
// arguments into a ReportStart and hands it to the thread, where report_launch obtains the
// identifier, posts the body and logs the outcome. What goes wrong on that thread is at most a
// warning in the log; the spawning caller never learns of it.
constexpr std::string_view endpoint_path = "/telemetry/launch.php";

// Fixed at compile time from the target's macros, so it names what the program was built for: a
// 32-bit x86 build reports "x86" even on a 64-bit machine.
constexpr std::string_view target_arch =
#if defined(__x86_64__)
    "x86_64";
#elif defined(__aarch64__)
    "aarch64";
#elif defined(__i386__)
    "x86";
#elif defined(__arm__)
    "arm";
#elif defined(__riscv) && __riscv_xlen == 64
    "riscv64";
#else
    "unknown";
#endif

// Holds its own strings and path, since the spawning call may return before the thread reads them.
struct ReportStart
{
    std::string endpoint;
    std::chrono::milliseconds timeout;
    std::optional<std::filesystem::path> config_folder;
};

void* run_report_thread(void* argument)
{
    // Ownership is taken first, so the arguments are freed however report_launch returns.
    std::unique_ptr<ReportStart> start(static_cast<ReportStart*>(argument));
    state_thread::name_this_thread(messages::thread_name);
    report_launch(start->config_folder, start->endpoint, start->timeout);
    return nullptr;
}

void log_not_reported(LaunchReportError error)
{
    base::log::warn(messages::log_target, std::string(messages::not_reported) + error.message());
}

} // namespace

std::optional<std::string> launch_endpoint()
{
    return launch_endpoint(VESSIK_LAUNCH_REPORT_URL);
}

std::optional<std::string> launch_endpoint(std::string_view base)
{
    // No base address means no report: the spawn then returns false without a thread or a log
    // line.
    if (base.empty())
        return std::nullopt;
    // endpoint_path begins with a slash, so "base/" and "base" both give
    // "base/telemetry/launch.php".
    if (base.ends_with('/'))
        base.remove_suffix(1);
    return std::string(base) + std::string(endpoint_path);
}

std::string launch_report_body(const base::Uuid& install_id)
{
    base::json::Writer writer(base::json::Writer::Layout::compact);
    writer.begin_object();
    writer.key("install_id");
    writer.string(install_id.to_string());
    writer.key("version");
    writer.string(app_data::build_info::version);
    writer.key("os");
    writer.string("linux");
    writer.key("arch");
    writer.string(target_arch);
    writer.end_object();
    // Strings only: nothing here can be refused.
    return *std::move(writer).finish();
}

void spawn_launch_telemetry()
{
    (void)spawn_launch_telemetry(launch_endpoint(), launch_report_timeout, app_data::config_folder());
}

// True means only that the thread started, not that a report arrived.
bool spawn_launch_telemetry(std::optional<std::string> endpoint, std::chrono::milliseconds timeout,
                            std::optional<std::filesystem::path> config_folder)
{
    if (!endpoint)
        return false;
    auto start =
        std::make_unique<ReportStart>(ReportStart{std::move(*endpoint), timeout, std::move(config_folder)});
    pthread_t thread{};
    // The system's default attributes, so its default stack; nobody joins the thread.
    if (int failed = pthread_create(&thread, nullptr, &run_report_thread, start.get()); failed != 0)
    {
        // pthread_create returns its error number instead of setting errno, so that value is what
        // gets translated. `start` still owns the arguments here and frees them.
        base::log::warn(messages::log_target,
                        std::string(messages::thread_not_started) +
                            corvane::document::storage::io_failure_text(app_data::io_failure_of(failed)));
        return false;
    }
    // Released only after a successful start. The thread may already have freed the object by now,
    // which is harmless, as release only forgets the pointer.
    start.release(); // the thread owns it now
    pthread_detach(thread);
    return true;
}

void report_launch(const std::optional<std::filesystem::path>& config_folder, const std::string& endpoint,
                   std::chrono::milliseconds timeout)
{
    // Without a configuration folder there is no identifier to report; the rest of the program goes on.
    if (!config_folder)
        return;
    // On a first launch this also writes the file, before any request, so the identifier survives
    // a failed report.
    auto id = get_install_id(install_id_path(*config_folder));
    if (!id)
    {
        base::log::warn(messages::log_target, std::string(messages::not_reporting) + id.error().message());
        return;
    }
    auto client = HttpClient::create(timeout);
    if (!client)
        return log_not_reported({LaunchReportError::Http{std::move(client).error()}});
    auto answer = client->post(endpoint, "application/json", launch_report_body(*id));
    if (!answer)
        return log_not_reported({LaunchReportError::Http{std::move(answer).error()}});
    // Only 204 counts as accepted. A 200 with a page, for instance, is logged as rejected, with
    // its status and the part of the body the client kept.
    if (answer->status == 204)
    {
        base::log::info(messages::log_target, messages::reported);
        return;
    }
    log_not_reported({LaunchReportError::Rejected{answer->status, std::move(answer->body)}});
}

} // namespace backend::telemetry
