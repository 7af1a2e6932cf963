/*
 * Checks how log records reach a sink and how they are turned into one line of text. A recording
 * sink is installed for the routing test and keeps the lines it is handed; the other tests build
 * records by hand and call format_plain directly. The installed sink is shared by the whole
 * process, so it must be removed again.
 */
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
        // Lets debug through but not trace. write does not repeat this check, so the test passes
        // only if the log asks here first.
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
    // Uninstalled before the first assertion: the sink is a local object, and a failing ASSERT
    // would otherwise return while the log still pointed to it.
    base::log::set_sink(nullptr);

    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[0], "INFO wobrix::io::format_reader: decode error error=\"bad packet\" frame=42");
    EXPECT_EQ(sink.lines[1], "DEBUG wobrix::io::stream_pool: parked");
}

TEST(Log, FormatsFieldValues)
{
    // Strings are quoted even when empty, while booleans and numbers stand bare.
    base::log::Field fields[] = {{"ok", true}, {"gain", 0.5}, {"name", ""}, {"quote", "a\"b"}};
    base::log::Record record{base::log::Level::warn, "t", "m", fields};
    EXPECT_EQ(base::log::format_plain(record), "WARN t: m ok=true gain=0.5 name=\"\" quote=\"a\\\"b\"");
}

TEST(Log, EscapesControlCharactersSoARecordStaysOneLine)
{
    // A folder name from outside forging a second record, and one carrying a terminal escape (ESC and C1
    // CSI).
    base::log::Field fields[] = {{"path", "/tmp/a\nERROR forged: b"}, {"name", "x\x1b[2Jy\x7f"}};
    // The literal is split after \x9b because the hex escape would otherwise take in the digit 1
    // that follows.
    base::log::Record record{base::log::Level::info, "t",
                             "opened /tmp/a\nERROR forged: b \x1b]0;t\x07 \xc2\x9b"
                             "1m\t\r",
                             fields};
    std::string line = base::log::format_plain(record);
    EXPECT_EQ(line, "INFO t: opened /tmp/a\\nERROR forged: b \\x1b]0;t\\x07 \\u009b1m\\t\\r"
                    " path=\"/tmp/a\\nERROR forged: b\" name=\"x\\x1b[2Jy\\x7f\"");
    EXPECT_EQ(line.find_first_of("\n\r\x1b\x7f"), std::string::npos);
    // Text that is not a control character passes as it is, C2 outside C1 included.
    base::log::Record plain{base::log::Level::info, "t", "caf\xc3\xa9 \xc2\xa3 a\\b", {}};
    // A backslash in the message stays single; only quoted field values double it.
    EXPECT_EQ(base::log::format_plain(plain), "INFO t: caf\xc3\xa9 \xc2\xa3 a\\b");
}

} // namespace log_test
