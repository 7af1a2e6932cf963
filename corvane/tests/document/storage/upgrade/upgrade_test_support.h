#pragma once
// What the tests of the upgrade steps from version 8 on share: ids made from a number, a source of known
// ids, and a log sink that keeps every event. One test thread.

#include "base/src/log.h"
#include "base/src/uuid.h"
#include "corvane/src/document/storage/upgrade/id_source.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace corvane_test
{

// Distinct for each n below 65536 and ordered as n is.
inline base::Uuid uuid_of(int n)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = static_cast<std::uint8_t>(n >> 8);
    bytes[1] = static_cast<std::uint8_t>(n);
    bytes[6] = 0x40;
    bytes[8] = 0x80;
    return base::Uuid(bytes);
}

template <class Id> Id id_of(int n)
{
    return Id{uuid_of(n)};
}

// Hands out the ids it was given, in order; asking for one more fails the test.
class PinnedIds final : public corvane::document::storage::upgrade::IdSource
{
public:
    explicit PinnedIds(std::vector<base::Uuid> ids) : ids_(std::move(ids)) {}

    base::Uuid next() override
    {
        if (drawn_ >= ids_.size())
        {
            ADD_FAILURE() << "drew more ids than the test pinned";
            return {};
        }
        return ids_[drawn_++];
    }
    std::size_t drawn() const { return drawn_; }

private:
    std::vector<base::Uuid> ids_;
    std::size_t drawn_ = 0;
};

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

// Installed for its lifetime.
class RecordingSink final : public base::log::Sink
{
public:
    RecordingSink() { base::log::set_sink(this); }
    ~RecordingSink() override { base::log::set_sink(nullptr); }
    RecordingSink(const RecordingSink&) = delete;
    RecordingSink& operator=(const RecordingSink&) = delete;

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
