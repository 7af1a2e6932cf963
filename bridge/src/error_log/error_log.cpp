#include "bridge/src/error_log/error_log.h"

#include "base/src/json/io.h"
#include "base/src/json/utf8.h"
#include "base/src/stop.h"
#include "bridge/src/logging/local_time.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace bridge::error_log
{

namespace error_log_entries
{
// The error line as an entry holds it: its text made UTF-8, since the page cannot read a JSON string that is
// not.
backend::protocol::answer::LoggedError entry_of(const base::log::Record& record)
{
    backend::protocol::answer::LoggedError entry;
    entry.message = base::json::utf8_lossy(record.message);
    entry.target = base::json::utf8_lossy(record.target);
    for (const base::log::Field& field : record.fields)
        entry.fields.push_back({base::json::utf8_lossy(field.key), base::json::utf8_lossy(field.value)});
    return entry;
}

bool same_line(const backend::protocol::answer::LoggedError& kept,
               const backend::protocol::answer::LoggedError& line)
{
    return kept.target == line.target && kept.message == line.message && kept.fields == line.fields;
}
} // namespace error_log_entries

struct ErrorLog::Shared
{
    mutable std::mutex mutex;
    LoggedErrors errors; // guarded by mutex
    // When each entry was last seen, in the order of `errors.entries`: a count of lines, not a time, so that
    // two lines within one clock tick still order.
    std::vector<std::uint64_t> seen;                  // guarded by mutex
    std::uint64_t lines = 0;                          // guarded by mutex
    std::uint32_t next_id = 0;                        // guarded by mutex
    PostToMain post;                                  // guarded by mutex
    std::shared_ptr<const platform::Emitter> emitter; // guarded by mutex
    bool announcement_waiting = false;                // guarded by mutex

    // Main thread: what a waiting announcement sends is the log as it is when it runs.
    void announce()
    {
        LoggedErrors errors;
        std::shared_ptr<const platform::Emitter> to;
        {
            std::lock_guard lock(mutex);
            announcement_waiting = false;
            errors = this->errors;
            to = emitter;
        }
        // Announcements may have stopped while this one waited.
        if (to != nullptr)
            emit_errors_changed(*to, errors);
    }
};

ErrorLog::ErrorLog() : shared_(std::make_shared<Shared>()) {}

LoggedErrors ErrorLog::snapshot() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->errors;
}

LoggedErrors ErrorLog::clear()
{
    std::lock_guard lock(shared_->mutex);
    shared_->errors.entries.clear();
    shared_->seen.clear();
    // Unsigned: wraps at the 32-bit limit.
    ++shared_->errors.revision;
    return shared_->errors;
}

void ErrorLog::add(const base::log::Record& record, std::chrono::system_clock::time_point time)
{
    std::string at = logging::format_log_time(time);
    backend::protocol::answer::LoggedError added = error_log_entries::entry_of(record);
    PostToMain post;
    {
        std::lock_guard lock(shared_->mutex);
        Shared& log = *shared_;
        auto& entries = log.errors.entries;
        const auto found =
            std::find_if(entries.begin(), entries.end(),
                         [&](const auto& entry) { return error_log_entries::same_line(entry, added); });
        const std::uint64_t line = ++log.lines;
        if (found != entries.end())
        {
            // The count saturates rather than wrap back to a count of none.
            if (found->count != UINT32_MAX)
                ++found->count;
            found->last_at = std::move(at);
            log.seen[static_cast<std::size_t>(found - entries.begin())] = line;
        }
        else
        {
            if (entries.size() == max_entries)
            {
                const auto least = std::min_element(log.seen.begin(), log.seen.end());
                entries.erase(entries.begin() + (least - log.seen.begin()));
                log.seen.erase(least);
            }
            added.id = log.next_id++;
            added.first_at = at;
            added.last_at = std::move(at);
            added.count = 1;
            entries.push_back(std::move(added));
            log.seen.push_back(line);
        }
        if (log.post && !log.announcement_waiting)
        {
            log.announcement_waiting = true;
            post = log.post;
        }
    }
    if (!post)
        return;
    // Posting never logs, so a line logged here cannot come back through the hook.
    if (!post([shared = shared_] { shared->announce(); }))
    {
        std::lock_guard lock(shared_->mutex);
        shared_->announcement_waiting = false;
    }
}

logging::ErrorHook ErrorLog::hook() const
{
    return [log = *this](const base::log::Record& record) mutable
    { log.add(record, std::chrono::system_clock::now()); };
}

ErrorLog::Announcements ErrorLog::announce_changes(PostToMain post,
                                                   std::shared_ptr<const platform::Emitter> emitter)
{
    base::check(post != nullptr && emitter != nullptr,
                "bridge::error_log: announcements need a loop and an emitter");
    std::lock_guard lock(shared_->mutex);
    shared_->post = std::move(post);
    shared_->emitter = std::move(emitter);
    return Announcements(shared_);
}

ErrorLog::Announcements::~Announcements()
{
    if (shared_ == nullptr)
        return;
    PostToMain post;
    std::shared_ptr<const platform::Emitter> emitter;
    {
        std::lock_guard lock(shared_->mutex);
        post = std::move(shared_->post);
        emitter = std::move(shared_->emitter);
        shared_->post = nullptr;
        shared_->emitter = nullptr;
    }
}

base::Result<ErrorLog::Announcements> manage_error_log(platform::App& app, ErrorLog log)
{
    auto managed = app.manage(log);
    if (!managed)
        return base::fail(std::move(managed).error());
    return log.announce_changes([app = app.handle()](std::function<void()> closure)
                                { return app.post(std::move(closure)); },
                                std::make_shared<platform::AppEmitter>(app.handle()));
}

std::string write_logged_errors(const LoggedErrors& errors)
{
    base::json::Writer writer(base::json::Writer::Layout::compact, base::json::Writer::NonFinite::write_null);
    backend::protocol::answer::serialize_logged_errors(writer, errors);
    auto text = std::move(writer).finish();
    base::check(text.ok(), "bridge::error_log: the log's texts are always written");
    return std::move(*text);
}

void emit_errors_changed(const platform::Emitter& emitter, const LoggedErrors& errors)
{
    auto emitted = emitter.emit_all(std::string(text::errors_changed), write_logged_errors(errors));
    if (!emitted)
        base::log::warn(text::log_target, text::emit_failed, {{"error", emitted.error().message}});
}

} // namespace bridge::error_log
