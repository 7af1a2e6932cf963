#pragma once
// The errors this run has logged, as the front end lists them: every error-level line that passes the log's
// filter, repeated lines folded into one entry with a count. Kept in memory for the run, at most
// `max_entries`, the entry seen least recently giving way to a new one. Any thread: copies share one log
// behind one mutex, held only to change or copy the entries, never while logging or emitting.

#include "backend/src/protocol/answer/process_views.h"
#include "base/src/log.h"
#include "base/src/result.h"
#include "bridge/src/logging/sink.h"
#include "bridge/src/platform/emitter.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace bridge::error_log
{

namespace text
{
inline constexpr std::string_view log_target = "bridge::error_log";
inline constexpr std::string_view errors_changed = "errors_changed";
inline constexpr std::string_view emit_failed = "Could not send the logged errors to Vessik's windows";
} // namespace text

inline constexpr std::size_t max_entries = 1000;

using LoggedErrors = backend::protocol::answer::LoggedErrors;

// Runs a closure on the main thread later; refused once the event loop has ended.
using PostToMain = std::function<base::Result<void>(std::function<void()>)>;

class ErrorLog
{
public:
    // Empty, revision 0.
    ErrorLog();
    // A copy (also what a move makes) is the same log, so the logging hook and the managed state share it.
    ErrorLog(const ErrorLog&) = default;
    ErrorLog& operator=(const ErrorLog&) = default;

    // The entries, oldest first, and the revision.
    LoggedErrors snapshot() const;
    // Empties the log and raises its revision by one (wrapping); answers the log as it is then.
    LoggedErrors clear();

    // Adds the error line logged at `time`, or raises the count and last time of the entry of the same
    // target, message and fields.
    void add(const base::log::Record& record, std::chrono::system_clock::time_point time);

    // The logging hook that feeds this log. Any thread.
    logging::ErrorHook hook() const;

    class Announcements;

    // From now on, each change is announced to every window as "errors_changed" with the log, from the main
    // thread through `post`; changes made while an announcement waits there are announced with it. Main
    // thread, once the application exists. Announcements last as long as the returned value.
    [[nodiscard]] Announcements announce_changes(PostToMain post,
                                                 std::shared_ptr<const platform::Emitter> emitter);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// While held, the log's changes are announced. Dropping it lets go of the loop and the emitter, which hold
// the application whose managed state holds the log: the start-up drops it once the event loop has ended.
class ErrorLog::Announcements
{
public:
    Announcements(Announcements&& other) noexcept : shared_(std::move(other.shared_)) {}
    Announcements& operator=(Announcements&&) = delete;
    ~Announcements();

private:
    friend class ErrorLog;
    explicit Announcements(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    std::shared_ptr<Shared> shared_;
};

// Registers `log` as the application's managed state and announces its changes to the application's windows
// while the answer is held. Main thread, once the application exists.
[[nodiscard]] base::Result<ErrorLog::Announcements> manage_error_log(platform::App& app, ErrorLog log);

// The log as the front end reads it: {"revision":…,"entries":[…]}.
std::string write_logged_errors(const LoggedErrors& errors);

// Emits "errors_changed" to every window with `errors`; a refusal is logged as a warning (never an error,
// which would feed the log it reports on).
void emit_errors_changed(const platform::Emitter& emitter, const LoggedErrors& errors);

} // namespace bridge::error_log
