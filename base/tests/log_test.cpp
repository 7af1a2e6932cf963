#include "base/src/log.h"

#include <gtest/gtest.h>

#include <vector>

namespace log_test
{

class RecordingSink final : public base::log::Sink
{
public:
    bool enabled(base::log::Level level, std::string_view target) const override
    {
        return level <= base::log::Level::debug && target.starts_with("wobrix");
    }
    void write(const base::log::Record& record) override { lines.push_back(base::log::format_plain(record)); }

    std::vector<std::string> lines;
};

TEST(Log, RoutesRecordsThroughInstalledSinkAndItsFilter)
{
    RecordingSink sink;
    base::log::set_sink(&sink);
    base::log::info("wobrix::io::format_reader", "decode error", {{"error", "bad packet"}, {"frame", 42}});
    base::log::debug("wobrix::io::stream_pool", "parked");
    base::log::trace("wobrix::io::stream_pool", "too verbose");
    base::log::error("tarnel::run", "filtered by target");
    base::log::set_sink(nullptr);

    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[0], "INFO wobrix::io::format_reader: decode error error=\"bad packet\" frame=42");
    EXPECT_EQ(sink.lines[1], "DEBUG wobrix::io::stream_pool: parked");
}

TEST(Log, FormatsFieldValues)
{
    base::log::Field fields[] = {{"ok", true}, {"gain", 0.5}, {"name", ""}, {"quote", "a\"b"}};
    base::log::Record record{base::log::Level::warn, "t", "m", fields};
    EXPECT_EQ(base::log::format_plain(record), "WARN t: m ok=true gain=0.5 name=\"\" quote=\"a\\\"b\"");
}

} // namespace log_test
