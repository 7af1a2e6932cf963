/*
 * Feeds ErrorLog in three ways: straight through add(), through the hook of a LogSink, and with
 * announcements posted to a loop that the test runs by hand. ManualLoop holds the posted closures
 * until run(), and RecordingEmitter keeps what they send, so a test can change the log between
 * posting and sending. Snapshots are compared as values or as the JSON that write_logged_errors
 * makes of them. The log sink is shared by the whole process, so a test that sets one takes it
 * away again before the sink is destroyed.
 */
#include "bridge/src/error_log/error_log.h"

#include "base/src/json/value.h"

#include "bridge/src/logging/filter.h"
#include "bridge/src/logging/local_time.h"
#include "bridge/src/logging/sink.h"
#include "bridge/tests/support/recording_emitter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace error_log_error_log_test
{

using bridge::error_log::ErrorLog;
using bridge::error_log::LoggedErrors;
using bridge_test::EmittedEvent;
using bridge_test::RecordingEmitter;

// Fixed rather than the current time, so that the formatted times can be compared exactly.
const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));

// The span points into the caller's braced list, which lives only until the calling statement
// ends. The tests read the fields later from a snapshot, so the log has to keep its own copy.
void add(ErrorLog& log, std::string_view message, std::initializer_list<base::log::Field> fields = {},
         std::chrono::system_clock::time_point time = at)
{
    log.add({base::log::Level::error, "backend::vessik", message,
             std::span<const base::log::Field>(fields.begin(), fields.size())},
            time);
}

// Keeps the warnings of the error log's target.
class WarningCapture : public base::log::Sink
{
public:
    // Replaces whatever sink is set, and the destructor leaves none rather than the former one, so
    // two captures must not overlap.
    WarningCapture() { base::log::set_sink(this); }
    ~WarningCapture() override { base::log::set_sink(nullptr); }
    bool enabled(base::log::Level, std::string_view target) const override
    {
        // Looks at the target and not at the level, so a record of another level would be kept
        // too; the level name at the start of the line tells them apart.
        return target == bridge::error_log::text::log_target;
    }
    void write(const base::log::Record& record) override
    {
        std::lock_guard lock(mutex_);
        std::string line =
            std::string(base::log::level_name(record.level)) + " " + std::string(record.message);
        // Fields follow the message as key=value in their given order, so a warning with one field
        // reads "WARN message error=text".
        for (const base::log::Field& field : record.fields)
            line += " " + std::string(field.key) + "=" + field.value;
        lines_.push_back(std::move(line));
    }
    std::vector<std::string> lines() const
    {
        std::lock_guard lock(mutex_);
        // Returns a copy made under the lock, so the caller can compare it while records are still
        // being written.
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

TEST(ErrorLog, StartsEmptyAndEachClearRaisesTheRevision)
{
    ErrorLog log;
    EXPECT_EQ(bridge::error_log::write_logged_errors(log.snapshot()), R"({"revision":0,"entries":[]})");
    add(log, "one");
    // The first clear gives revision 1 although a line was added before it, so adding does not
    // raise the revision. The next clear finds the log empty and still raises it to 2.
    const LoggedErrors cleared = log.clear();
    EXPECT_EQ(cleared, (LoggedErrors{1, {}}));
    EXPECT_EQ(log.snapshot(), cleared);
    EXPECT_EQ(log.clear(), (LoggedErrors{2, {}}));
}

TEST(ErrorLog, FoldsARepeatedLineAndKeepsOtherFieldsApart)
{
    ErrorLog log;
    const auto later = at + std::chrono::seconds(3);
    add(log, "Failed", {{"path", "/a"}});
    add(log, "Failed", {{"path", "/b"}});
    // Same message and fields as the first line, so it raises that entry's count to 2 and moves
    // last_at three seconds on, while first_at stays. The entry also keeps its place ahead of
    // "/b", because a repeat does not reorder the snapshot.
    add(log, "Failed", {{"path", "/a"}}, later);

    const LoggedErrors errors = log.snapshot();
    ASSERT_EQ(errors.entries.size(), 2u);
    const auto& first = errors.entries[0];
    EXPECT_EQ(first.id, 0u);
    EXPECT_EQ(first.count, 2u);
    EXPECT_EQ(first.target, "backend::vessik");
    EXPECT_EQ(first.fields, (std::vector<backend::protocol::answer::LoggedErrorField>{{"path", "/a"}}));
    EXPECT_NE(first.first_at, first.last_at);
    EXPECT_EQ(first.last_at, bridge::logging::format_log_time(later));
    EXPECT_EQ(errors.entries[1].id, 1u);
    EXPECT_EQ(errors.entries[1].count, 1u);
    EXPECT_EQ(errors.entries[1].first_at, bridge::logging::format_log_time(at));
}

TEST(ErrorLog, KeepsALineThatIsNotUtf8AsTextThePageCanRead)
{
    ErrorLog log;
    // An OS error text naming a file in a Latin-1 name, and a cut sequence.
    add(log, "Could not open caf\xE9.wav", {{"path", "/a/caf\xE9.wav"}, {"error", "No such file\xE2\x82"}});
    // The same bytes again: the count of 2 below shows that replacing the bad bytes does not keep
    // a line from folding into its earlier self.
    add(log, "Could not open caf\xE9.wav", {{"path", "/a/caf\xE9.wav"}, {"error", "No such file\xE2\x82"}});

    const LoggedErrors errors = log.snapshot();
    ASSERT_EQ(errors.entries.size(), 1u);
    EXPECT_EQ(errors.entries[0].count, 2u);
    EXPECT_EQ(errors.entries[0].message, "Could not open caf\uFFFD.wav");
    // One U+FFFD stands for each bad byte: the lone \xE9 gives one, and the cut sequence \xE2\x82
    // gives two.
    EXPECT_EQ(errors.entries[0].fields,
              (std::vector<backend::protocol::answer::LoggedErrorField>{
                  {"path", "/a/caf\uFFFD.wav"}, {"error", "No such file\uFFFD\uFFFD"}}));
    const std::string json = bridge::error_log::write_logged_errors(errors);
    EXPECT_TRUE(base::json::parse_value(json).ok()) << json;
}

TEST(ErrorLog, ANewLineBeyondTheLimitDropsTheLineSeenLeastRecently)
{
    ErrorLog log;
    for (std::size_t i = 0; i < bridge::error_log::max_entries; ++i)
        add(log, "line " + std::to_string(i));
    // Seen again, the first line is now more recent than the second.
    add(log, "line 0");
    add(log, "line 1000");

    const LoggedErrors errors = log.snapshot();
    ASSERT_EQ(errors.entries.size(), bridge::error_log::max_entries);
    EXPECT_EQ(errors.entries.front().message, "line 0");
    EXPECT_EQ(errors.entries.front().count, 2u);
    EXPECT_EQ(errors.entries[1].message, "line 2");
    EXPECT_EQ(errors.entries.back().message, "line 1000");
    EXPECT_EQ(errors.entries.back().id, 1000u);
}

TEST(ErrorLog, IsFedByTheErrorsThatPassTheLogFilter)
{
    ErrorLog log;
    auto filter = bridge::logging::parse_filter("warn,quiet=off");
    ASSERT_TRUE(filter.ok());
    std::FILE* output = std::tmpfile();
    ASSERT_NE(output, nullptr);
    {
        // The inner scope destroys the sink while its output file is still open and the log behind
        // the hook still exists.
        bridge::logging::LogSink sink(*filter, {output, false, nullptr, log.hook()});
        base::log::set_sink(&sink);
        base::log::error("loud", "Broke", {{"count", 3}});
        base::log::error("loud", "Broke", {{"count", 3}});
        // Passes the filter, since "loud" falls under the bare "warn", but must not reach the log
        // because it is not an error. The "quiet" line after it is an error that the filter stops.
        base::log::warn("loud", "Nearly broke");
        base::log::error("quiet", "Broke unseen");
        base::log::set_sink(nullptr);
    }
    std::fclose(output);

    const LoggedErrors errors = log.snapshot();
    ASSERT_EQ(errors.entries.size(), 1u);
    EXPECT_EQ(errors.entries[0].message, "Broke");
    EXPECT_EQ(errors.entries[0].target, "loud");
    EXPECT_EQ(errors.entries[0].count, 2u);
}

// Closures posted to the main loop, run when the test says.
struct ManualLoop
{
    std::vector<std::function<void()>> posted;
    bool refuse = false;

    bridge::error_log::PostToMain post()
    {
        // Captures this, so the loop must neither move nor be destroyed while the log can still
        // post. The tests declare the loop before the announcing handle, which is therefore
        // destroyed first.
        return [this](std::function<void()> closure) -> base::Result<void>
        {
            if (refuse)
                return base::fail_message("the loop has ended");
            posted.push_back(std::move(closure));
            return {};
        };
    }
    void run()
    {
        // Takes the list out before running it, so a closure that posts again adds to an empty
        // list for the next run and does not disturb this loop.
        auto closures = std::move(posted);
        posted.clear();
        for (auto& closure : closures)
            closure();
    }
};

TEST(ErrorLog, AnnouncesChangesOnceForAllThatWaitOnTheLoop)
{
    ErrorLog log;
    add(log, "before the windows");
    ManualLoop loop;
    auto emitter = std::make_shared<RecordingEmitter>();
    auto announcing = log.announce_changes(loop.post(), emitter);

    add(log, "a");
    add(log, "b");
    // "a" posted a closure, and "b" found it still waiting and posted none. The line added before
    // announce_changes posted nothing either.
    ASSERT_EQ(loop.posted.size(), 1u);
    loop.run();
    add(log, "c");
    loop.run();

    const auto events = emitter->events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "errors_changed");
    EXPECT_EQ(events[0].label, std::nullopt);
    // The first event was sent when the log held three lines, before "c". Taking "c" off the
    // present snapshot rebuilds that state, and shows that the payload is made when the closure
    // runs, since "b" came after the posting.
    LoggedErrors three = log.snapshot();
    three.entries.pop_back();
    EXPECT_EQ(events[0].payload, bridge::error_log::write_logged_errors(three));
    EXPECT_EQ(events[1].payload, bridge::error_log::write_logged_errors(log.snapshot()));

    // A loop that refuses leaves no announcement waiting for ever.
    loop.refuse = true;
    add(log, "d");
    loop.refuse = false;
    add(log, "e");
    // This closure belongs to "e". Had the refused post for "d" still counted as waiting, "e"
    // would have posted nothing.
    EXPECT_EQ(loop.posted.size(), 1u);

    // Once announcements stop, one still waiting sends nothing, and the emitter is let go.
    const std::weak_ptr<RecordingEmitter> held = emitter;
    // Drops the test's own share, so that what still keeps the emitter alive can only be on the
    // announcing side.
    emitter.reset();
    {
        // Moving the handle into a local ends the announcements at the closing brace, while the
        // closure for "e" is still in the loop.
        auto ended = std::move(announcing);
    }
    // Checked before the loop runs: the waiting closure must not own the emitter, or it would keep
    // it alive here.
    EXPECT_TRUE(held.expired());
    loop.run();
    add(log, "f");
    EXPECT_TRUE(loop.posted.empty());
}

TEST(ErrorLog, ARefusedEmissionIsAWarning)
{
    ErrorLog log;
    ManualLoop loop;
    auto emitter = std::make_shared<RecordingEmitter>();
    emitter->refuse("the application's event loop has ended");
    auto announcing = log.announce_changes(loop.post(), emitter);
    // Declared after the log, the loop and the handle, so it is destroyed first and takes itself
    // off as the sink while they still exist.
    WarningCapture warnings;

    add(log, "a");
    loop.run();
    // The second way to send: clear() returns the new state and posts no announcement, and the
    // caller emits it at once. Both ways must give the same warning, hence two equal lines below.
    bridge::error_log::emit_errors_changed(*emitter, log.clear());

    const std::string warning = "WARN Could not send the logged errors to Vessik's windows "
                                "error=the application's event loop has ended";
    EXPECT_EQ(warnings.lines(), (std::vector<std::string>{warning, warning}));
    EXPECT_TRUE(loop.posted.empty());
}

} // namespace error_log_error_log_test
