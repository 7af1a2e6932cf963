#pragma once
// Log sinks for tests of code that logs: one that keeps each record for the test to read, and one that holds
// its lines until flushed, as a file sink with a writer queue does, for death tests that check a line reached
// the log before the process ended. Any thread; install with base::log::set_sink.

#include "base/src/log.h"

#include <mutex>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace backend_test
{

// One record as the sink received it, its views copied.
struct LoggedRecord
{
    base::log::Level level;
    std::string target;
    std::string message;
    std::vector<std::pair<std::string, std::string>> fields;

    friend bool operator==(const LoggedRecord&, const LoggedRecord&) = default;
};

// Keeps `lowest` and the levels above it: by default info, since the debug lines that trace an edit's stages
// are no part of what most tests compare.
class RecordingSink final : public base::log::Sink
{
public:
    explicit RecordingSink(base::log::Level lowest = base::log::Level::info) : lowest_(lowest) {}

    bool enabled(base::log::Level level, std::string_view) const override { return level <= lowest_; }
    void write(const base::log::Record& record) override
    {
        LoggedRecord kept{record.level, std::string(record.target), std::string(record.message), {}};
        for (const base::log::Field& field : record.fields)
            kept.fields.emplace_back(std::string(field.key), field.value);
        std::lock_guard lock(mutex_);
        records_.push_back(std::move(kept));
    }

    std::vector<LoggedRecord> records() const
    {
        std::lock_guard lock(mutex_);
        return records_;
    }

private:
    base::log::Level lowest_;
    mutable std::mutex mutex_;
    std::vector<LoggedRecord> records_;
};

// Installs `sink` for one test's scope and puts the default sink back after it.
class ScopedSink
{
public:
    explicit ScopedSink(base::log::Sink& sink) { base::log::set_sink(&sink); }
    ~ScopedSink() { base::log::set_sink(nullptr); }
    ScopedSink(const ScopedSink&) = delete;
    ScopedSink& operator=(const ScopedSink&) = delete;
};

// A flush writes the held lines and then "flushed" to stderr, where the death test sees them.
class HoldingSink final : public base::log::Sink
{
public:
    bool enabled(base::log::Level, std::string_view) const override { return true; }
    void write(const base::log::Record& record) override
    {
        std::lock_guard lock(mutex_);
        held_ += base::log::format_plain(record) + "\n";
    }
    void flush() override
    {
        std::lock_guard lock(mutex_);
        held_ += "flushed\n";
        [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, held_.data(), held_.size());
        held_.clear();
    }

private:
    std::mutex mutex_;
    std::string held_;
};

// Installs a holding sink for the rest of the (death test's) process.
inline void install_holding_sink()
{
    static HoldingSink sink;
    base::log::set_sink(&sink);
}

} // namespace backend_test
