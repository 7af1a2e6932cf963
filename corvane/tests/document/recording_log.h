#pragma once
// A log sink that keeps every event whole (level, target, message, fields in order) while it lives, so that
// tests compare what was logged against a list.

#include "base/src/log.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace corvane_test
{

struct LogEvent
{
    base::log::Level level;
    std::string target;
    std::string message;
    std::vector<std::pair<std::string, std::string>> fields;

    friend bool operator==(const LogEvent&, const LogEvent&) = default;
};

inline void PrintTo(const LogEvent& event, std::ostream* out)
{
    *out << base::log::level_name(event.level) << " " << event.target << ": " << event.message;
    for (const auto& [key, value] : event.fields)
        *out << " " << key << "=" << value;
}

class RecordingLog final : public base::log::Sink
{
public:
    RecordingLog() { base::log::set_sink(this); }
    ~RecordingLog() override { base::log::set_sink(nullptr); }
    RecordingLog(const RecordingLog&) = delete;
    RecordingLog& operator=(const RecordingLog&) = delete;

    bool enabled(base::log::Level, std::string_view) const override { return true; }
    void write(const base::log::Record& record) override
    {
        LogEvent event{record.level, std::string(record.target), std::string(record.message), {}};
        for (const base::log::Field& field : record.fields)
            event.fields.emplace_back(std::string(field.key), field.value);
        events.push_back(std::move(event));
    }

    std::vector<LogEvent> events;
};

} // namespace corvane_test
