/*
 * Sets up logging as a whole process would, logs through the base::log calls, and compares what
 * reached standard output, standard error and the log file. A test builds options and an
 * environment, calls set_up_logging, logs, and then releases the guard or flushes before it reads,
 * since a writer thread does the output. Logging is process-wide and can be set up once at a time,
 * so a guard has to be released before the next set-up. The hooks in the options let tests slow or
 * block the writer, refuse a deletion or watch errors.
 */
#include "bridge/src/logging/set_up.h"

#include "base/testing/stop_pattern.h"
#include "bridge/tests/logging/fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <poll.h>
#include <regex>
#include <system_error>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace logging_set_up_test
{

namespace fs = std::filesystem;
using bridge::logging::LogEnvironment;
using bridge::logging::LoggingOptions;

// Every test logs in UTC and nowhere near the developer's own folders.
class SetUpLogging : public testing::Test
{
protected:
    // Members go in reverse order, so the captured files and the folder are gone before TZ is put
    // back. A guard declared in a test body goes before them, while the streams its writer uses
    // are still open.
    bridge_test::ScopedEnvironment zone_{{"TZ", "UTC0"}};
    bridge_test::TempFolder temp_{"logging"};
    bridge_test::CapturedOutput standard_output_;
    bridge_test::CapturedOutput standard_error_;

    // The folder does not exist at first. Set-up has to create it along with its parents, unless a
    // test makes it beforehand.
    fs::path logs() const { return temp_.path() / "state" / "com.corvane.vessik" / "logs"; }

    // Hands out the fixture's own captured streams, which must stay open while a writer uses them.
    // Tests that set up logging more than once put a fresh stream in place of standard output, so
    // that each round reads only its own lines.
    LoggingOptions options() const
    {
        LoggingOptions options;
        options.standard_output = standard_output_.file();
        options.standard_error = standard_error_.file();
        return options;
    }

    // With no filter set, logging runs at its default level, which lets info through and drops
    // debug.
    static LogEnvironment plain()
    {
        LogEnvironment environment;
        environment.no_color = "1";
        return environment;
    }
};

// Each line with its time stamp (which must be one) replaced by "<time>".
std::vector<std::string> without_times(const std::string& text)
{
    static const std::regex stamp(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}\+00:00 )");
    std::vector<std::string> lines;
    for (const std::string& line : bridge_test::split_lines(text))
    {
        // A line without a valid stamp fails here and is still returned, so the comparison that
        // follows shows its text too.
        EXPECT_TRUE(std::regex_search(line, stamp)) << line;
        // A stamp is 26 characters of date, time and fraction plus 6 of offset, 32 in all. The
        // space after it stays in the result, which is why INFO, padded to five characters,
        // follows "<time>" after two spaces and ERROR after one. The minimum keeps substr from
        // throwing on a line shorter than a stamp.
        lines.push_back("<time>" + line.substr(std::min<std::size_t>(line.size(), 32)));
    }
    return lines;
}

using Lines = std::vector<std::string>;

TEST_F(SetUpLogging, WritesEachLineToStandardOutputAndTheRunsFile)
{
    // A folder left readable by an earlier version is made the user's alone.
    fs::create_directories(logs());
    fs::permissions(logs(), fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    bridge::logging::LogGuard guard = bridge::logging::set_up_logging(logs(), plain(), options());
    // The two fields show both forms of a value: the number is printed bare, and the text with a
    // space in it is put in quotes.
    base::log::info("bridge::test", "hello", {{"n", 1}, {"name", "a b"}});
    base::log::debug("bridge::test", "below the default level");
    base::log::warn("tarnel::run", "careful");
    base::log::error("bridge::test", "broke", {{"error", "disk full"}});
    ASSERT_TRUE(guard.log_file().has_value());
    const fs::path file = *guard.log_file();
    // The texts are read only after release, which has the writer put out what is still queued.
    guard.release();

    const Lines expected = {
        "<time>  INFO bridge::test: hello n=1 name=\"a b\"",
        "<time>  WARN tarnel::run: careful",
        "<time> ERROR bridge::test: broke error=\"disk full\"",
    };
    EXPECT_EQ(without_times(standard_output_.text()), expected);
    // With colours off the two outputs must agree byte for byte, time stamps included, so a line
    // is stamped once and not once for each output.
    EXPECT_EQ(bridge_test::read_file(file), standard_output_.text());
    EXPECT_EQ(bridge_test::entry_names(logs()), Lines{file.filename().string()});
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // The folder was made with mode 0744 above. Set-up has to take the read bits of group and
    // others away from a folder that already exists, not only create new ones with the right mode.
    EXPECT_EQ(fs::status(logs()).permissions(), fs::perms::owner_all);
    EXPECT_TRUE(std::regex_match(file.filename().string(),
                                 std::regex(R"(vessik-\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.log)")))
        << file;
    EXPECT_EQ(standard_error_.text(), "");
}

TEST_F(SetUpLogging, TimeStampsFollowTheZoneOfEachSetUp)
{
    for (const auto& [zone, offset] : {std::pair{"UTC0", "+00:00 "}, std::pair{"CET-1", "+01:00 "}})
    {
        SCOPED_TRACE(zone);
        // Overrides the fixture's UTC for one round. The second set-up in the same process must
        // show +01:00, so an offset remembered from the first would fail.
        bridge_test::ScopedEnvironment variables{{"TZ", zone}};
        bridge_test::CapturedOutput output;
        LoggingOptions with_output = options();
        with_output.standard_output = output.file();
        bridge::logging::LogGuard guard =
            bridge::logging::set_up_logging(base::fail_message("no folder"), plain(), with_output);
        base::log::info("bridge::test", "hello");
        // Releasing ends this set-up, without which the next round's would stop the process.
        guard.release();
        Lines lines = bridge_test::split_lines(output.text());
        // The first line is the warning that there is no log file, and the second is the message
        // logged here.
        ASSERT_EQ(lines.size(), 2u);
        // The offset starts after the 26 characters of date and time. Seven characters are its six
        // and the space that ends the stamp.
        EXPECT_EQ(lines[1].substr(26, 7), offset);
    }
}

// A pseudo-terminal to log to, as a person's terminal is: raw, so that lines come back as written.
class Terminal
{
public:
    Terminal()
    {
        // O_NOCTTY keeps the new terminal from becoming the test process's controlling terminal.
        // The device side can be opened only after grantpt and unlockpt have succeeded.
        controller_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (controller_ < 0 || ::grantpt(controller_) != 0 || ::unlockpt(controller_) != 0)
            throw std::system_error(errno, std::generic_category(), "posix_openpt");
        const int device = ::open(::ptsname(controller_), O_RDWR | O_NOCTTY);
        // Raw mode turns off output processing, which would otherwise turn each "\n" into "\r\n"
        // and make the text read back differ from the text written.
        termios settings{};
        if (device < 0 || ::tcgetattr(device, &settings) != 0)
            throw std::system_error(errno, std::generic_category(), "pseudo-terminal");
        ::cfmakeraw(&settings);
        ::tcsetattr(device, TCSANOW, &settings);
        // The stream takes over the device descriptor, so fclose in the destructor closes it and
        // only the controller is closed by hand.
        file_ = ::fdopen(device, "w");
    }
    ~Terminal()
    {
        std::fclose(file_);
        ::close(controller_);
    }
    // A copy would close the same stream and descriptor a second time.
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    std::FILE* file() const { return file_; }
    // What reached the terminal so far.
    std::string text() const
    {
        std::string text;
        char buffer[4096];
        // Reading stops once nothing has arrived for 200 milliseconds, so a call takes at least
        // that long unless the read itself fails or ends. What is read is taken out of the
        // terminal, and a second call returns only newer output.
        for (pollfd ready{controller_, POLLIN, 0}; ::poll(&ready, 1, 200) == 1;)
        {
            const ssize_t got = ::read(controller_, buffer, sizeof buffer);
            if (got <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

private:
    int controller_ = -1;
    std::FILE* file_ = nullptr;
};

// The level is coloured only on a terminal, and NO_COLOR (when not empty) turns that off too; the log file
// never has colours.
TEST_F(SetUpLogging, ColoursTheLevelOnlyOnATerminalAndUnlessNoColorIsSet)
{
    struct ColourCase
    {
        const char* name;
        bool terminal;
        // Unset and empty are separate cases that must give the same result: nullopt and "" both
        // leave the colours on, and "1" turns them off.
        std::optional<std::string> no_color;
        const char* printed;
    };
    const ColourCase cases[] = {
        {"TerminalUnset", true, std::nullopt, "<time>  \x1b[32mINFO\x1b[0m bridge::test: hello"},
        {"TerminalEmpty", true, "", "<time>  \x1b[32mINFO\x1b[0m bridge::test: hello"},
        {"TerminalSet", true, "1", "<time>  INFO bridge::test: hello"},
        {"FileUnset", false, std::nullopt, "<time>  INFO bridge::test: hello"},
        {"FileSet", false, "1", "<time>  INFO bridge::test: hello"},
    };
    for (const ColourCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both are declared before the guard and so outlive it, which keeps the chosen stream open
        // until the writer is done with it. Only the one that the case needs is created.
        std::optional<Terminal> terminal;
        std::optional<bridge_test::CapturedOutput> captured;
        LoggingOptions with_output = options();
        if (c.terminal)
            with_output.standard_output = terminal.emplace().file();
        else
            with_output.standard_output = captured.emplace().file();
        LogEnvironment environment;
        environment.no_color = c.no_color;
        bridge::logging::LogGuard guard = bridge::logging::set_up_logging(logs(), environment, with_output);
        base::log::info("bridge::test", "hello");
        const fs::path file = *guard.log_file();
        guard.release();
        EXPECT_EQ(without_times(c.terminal ? terminal->text() : captured->text()), Lines{c.printed});
        // The file's text is the same in all the cases, even where the terminal shows the level in
        // green.
        EXPECT_EQ(without_times(bridge_test::read_file(file)), Lines{"<time>  INFO bridge::test: hello"});
        // File names go down to the second only, so the next case can arrive at the same name.
        // Removing the file gives each case a new one.
        fs::remove(file);
    }
}

TEST_F(SetUpLogging, ANameWithALineFeedOrAnEscapeStaysOneEscapedLine)
{
    Terminal terminal;
    LoggingOptions with_output = options();
    with_output.standard_output = terminal.file();
    // The default environment leaves NO_COLOR unset, so the level is coloured. That tells the
    // logger's own escape sequence, which must pass, from those in the message and the field,
    // which must not.
    bridge::logging::LogGuard guard = bridge::logging::set_up_logging(logs(), LogEnvironment{}, with_output);
    base::log::info("bridge::test", "opened /tmp/x\n2026-01-01T00:00:00 ERROR forged\x1b[2J",
                    {{"path", "/tmp/x\ny\x1b]0;t\x07"}});
    const fs::path file = *guard.log_file();
    guard.release();

    // Control characters turn into visible text: a line feed becomes a backslash and n, the escape
    // character \x1b. The message is escaped without quotes, the field's value inside them.
    const std::string escaped = "bridge::test: opened /tmp/x\\n2026-01-01T00:00:00 ERROR forged\\x1b[2J"
                                " path=\"/tmp/x\\ny\\x1b]0;t\\x07\"";
    // Only the level's own colour reaches the terminal.
    EXPECT_EQ(without_times(terminal.text()), Lines{"<time>  \x1b[32mINFO\x1b[0m " + escaped});
    EXPECT_EQ(without_times(bridge_test::read_file(file)), Lines{"<time>  INFO " + escaped});
}

TEST_F(SetUpLogging, FolderWithoutAFileWarnsOnStandardOutputAndLogsOn)
{
    struct NoFileCase
    {
        const char* name;
        base::Result<fs::path> folder;
        const char* warning;
    };
    // A regular file stands where a folder is needed, once as the folder's parent and once as the
    // folder itself. Both end in the same "Not a directory" text.
    const fs::path regular_file = temp_.path() / "a-file";
    std::ofstream(regular_file) << "not a folder";
    const NoFileCase cases[] = {
        {"NotResolved", base::fail_message("no folder for the user's state"),
         "<time>  WARN bridge::logging: Not writing a log file: no folder for the user's state"},
        {"PathRunsThroughAFile", regular_file / "logs",
         "<time>  WARN bridge::logging: Not writing a log file: Not a directory"},
        {"FolderIsAFile", regular_file,
         "<time>  WARN bridge::logging: Not writing a log file: Not a directory"},
    };
    for (const NoFileCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        bridge_test::CapturedOutput output;
        LoggingOptions with_output = options();
        with_output.standard_output = output.file();
        bridge::logging::LogGuard guard = bridge::logging::set_up_logging(c.folder, plain(), with_output);
        base::log::info("bridge::test", "still logging");
        // An empty log_file() is how a caller learns that only standard output is in use. Set-up
        // still succeeds, and its warning comes before the first logged message.
        EXPECT_FALSE(guard.log_file().has_value());
        guard.release();
        EXPECT_EQ(without_times(output.text()),
                  (Lines{c.warning, "<time>  INFO bridge::test: still logging"}));
    }
}

TEST_F(SetUpLogging, FailedDeleteOfAnOldFileIsLoggedToTheNewFile)
{
    fs::create_directories(logs());
    const auto now = fs::file_time_type::clock::now();
    for (int i = 0; i < 12; ++i)
    {
        // The files run from vessik-old-10, one hour old, to vessik-old-21, twelve hours old.
        // Higher numbers are older, the reverse of name order, so picking the right ones has to
        // rest on the modification time.
        fs::path path = logs() / ("vessik-old-" + std::to_string(10 + i) + ".log");
        std::ofstream(path) << "old";
        // The temporary stream above is closed by the end of its statement, so its write cannot
        // replace the time set here.
        fs::last_write_time(path, now - std::chrono::hours(1 + i));
    }
    LoggingOptions refusing = options();
    const fs::path oldest = logs() / "vessik-old-21.log";
    // Refuses the oldest file alone and passes the others to the real function, so the test sees
    // that one failure does not stop the other deletions.
    refusing.remove_file = [&](const fs::path& path)
    {
        return path == oldest ? std::make_error_code(std::errc::permission_denied)
                              : bridge::logging::remove_file(path);
    };
    bridge::logging::LogGuard guard = bridge::logging::set_up_logging(logs(), plain(), refusing);
    const fs::path file = *guard.log_file();
    guard.release();

    const Lines expected = {"<time>  WARN bridge::logging: Failed to delete old log file " + oldest.string() +
                            ": Permission denied"};
    EXPECT_EQ(without_times(standard_output_.text()), expected);
    EXPECT_EQ(without_times(bridge_test::read_file(file)), expected);
    // The two others of the three oldest are gone; the new file is the eleventh.
    Lines names = bridge_test::entry_names(logs());
    // Twelve old files and the new one make 13. Keeping ten means deleting three, and with one of
    // those refused 11 remain.
    EXPECT_EQ(names.size(), 11u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "vessik-old-20.log"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "vessik-old-19.log"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "vessik-old-21.log"), 1);
}

TEST_F(SetUpLogging, FilterComesFromTheVariable)
{
    struct VariableCase
    {
        const char* name;
        const char* value;
        Lines printed;
        const char* error;
    };
    // "bridge=debug,warn" gives targets under bridge the level debug and the others warn, so
    // tarnel::run loses its debug and info lines. A filter that does not parse is dropped whole:
    // both targets fall back to info, and the reason goes to standard error and not to the log.
    const VariableCase cases[] = {
        {"Parses",
         "bridge=debug,warn",
         {"<time> DEBUG bridge::test: debug", "<time>  INFO bridge::test: info",
          "<time>  WARN tarnel::run: warn"},
         ""},
        {"DoesNotParse",
         "bridge=loud",
         {"<time>  INFO bridge::test: info", "<time>  INFO tarnel::run: info",
          "<time>  WARN tarnel::run: warn"},
         "VESSIK_LOG=\"bridge=loud\" is not a log filter: unknown level \"loud\"; logging at level info for "
         "every "
         "target\n"},
    };
    for (const VariableCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        bridge_test::CapturedOutput output;
        bridge_test::CapturedOutput error;
        LoggingOptions with_outputs = options();
        with_outputs.standard_output = output.file();
        with_outputs.standard_error = error.file();
        LogEnvironment environment = plain();
        environment.filter = c.value;
        bridge::logging::LogGuard guard = bridge::logging::set_up_logging(logs(), environment, with_outputs);
        base::log::debug("bridge::test", "debug");
        base::log::info("bridge::test", "info");
        base::log::debug("tarnel::run", "debug");
        base::log::info("tarnel::run", "info");
        base::log::warn("tarnel::run", "warn");
        guard.release();
        EXPECT_EQ(without_times(output.text()), c.printed);
        EXPECT_EQ(error.text(), c.error);
    }
}

TEST_F(SetUpLogging, ErrorHookSeesEachErrorThatPasses)
{
    LoggingOptions hooked = options();
    std::vector<std::string> errors;
    // Copies the message into a string of its own, so the list does not depend on the record after
    // the hook returns. The list is declared before the guard and outlives it.
    hooked.on_error = [&](const base::log::Record& record) { errors.emplace_back(record.message); };
    LogEnvironment environment = plain();
    // Turning one target off shows that the filter comes before the hook: the error from "quiet"
    // must not be seen.
    environment.filter = "info,quiet=off";
    bridge::logging::LogGuard guard = bridge::logging::set_up_logging(logs(), environment, hooked);
    base::log::error("bridge::test", "first");
    base::log::warn("bridge::test", "only a warning");
    base::log::error("quiet", "filtered");
    base::log::error("tarnel::run", "second");
    guard.release();
    EXPECT_EQ(errors, (Lines{"first", "second"}));
}

TEST_F(SetUpLogging, FlushWaitsForTheQueuedLines)
{
    LoggingOptions slowed = options();
    // The delay before each batch makes it likely that lines are still queued when flush is
    // called. A flush that returned without waiting would then leave the file short of its 100
    // lines.
    slowed.before_writer_batch = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    bridge::logging::LogGuard guard = bridge::logging::set_up_logging(logs(), plain(), slowed);
    for (int i = 0; i < 100; ++i)
        base::log::info("bridge::test", "line", {{"i", i}});
    base::log::flush();
    // The guard is still held here, so the lines are in the file through flush alone and not
    // through release.
    EXPECT_EQ(bridge_test::split_lines(bridge_test::read_file(*guard.log_file())).size(), 100u);
}

TEST_F(SetUpLogging, StandardOutputIsWrittenOutAfterEachOfTheWritersBatches)
{
    bridge::logging::LogGuard guard = bridge::logging::set_up_logging(logs(), plain(), options());
    base::log::info("bridge::test", "seen before the guard goes");
    // Far less than the stream's buffer: only the writer's flush brings it out.
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls for up to 30 seconds in place of one fixed sleep, so a fast run ends at once and a
    // slow machine does not fail the test.
    while (standard_output_.text().empty() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(without_times(standard_output_.text()),
              Lines{"<time>  INFO bridge::test: seen before the guard goes"});
}

TEST_F(SetUpLogging, FlushWritesOutStandardOutputWithoutAFile)
{
    bridge::logging::LogGuard guard =
        bridge::logging::set_up_logging(base::fail_message("no folder"), plain(), options());
    base::log::info("bridge::test", "hello");
    base::log::flush();
    EXPECT_EQ(without_times(standard_output_.text()),
              (Lines{"<time>  WARN bridge::logging: Not writing a log file: no folder",
                     "<time>  INFO bridge::test: hello"}));
}

TEST_F(SetUpLogging, ReleaseDoesNotWaitForAStuckWriterAndPutsTheStderrSinkBack)
{
    // Release detaches the stuck writer, which goes on to write out its standard output after the test has
    // ended: that output must outlive the fixture's captured files, so it is one that is never closed.
    static std::FILE* const outlives_the_writer = std::fopen("/dev/null", "w");
    ASSERT_NE(outlives_the_writer, nullptr);
    LoggingOptions stuck = options();
    stuck.standard_output = outlives_the_writer;
    stuck.standard_error = outlives_the_writer;
    // Shared and captured by value, because the detached writer may still read the flag after the
    // test body has returned.
    auto unstuck = std::make_shared<std::atomic<bool>>(false);
    stuck.before_writer_batch = [unstuck]
    {
        while (!unstuck->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    LogEnvironment environment = plain();
    environment.filter = "trace";
    bridge::logging::LogGuard guard = bridge::logging::set_up_logging(logs(), environment, stuck);
    base::log::info("bridge::test", "queued behind a stuck writer");
    EXPECT_TRUE(base::log::enabled(base::log::Level::trace, "bridge::test"));
    // The flag is still false here, so a release that waited for the writer to finish would hang
    // the test.
    guard.release();
    // The stderr sink passes info and above only.
    EXPECT_FALSE(base::log::enabled(base::log::Level::trace, "bridge::test"));
    // Lets the detached thread leave its loop. It comes after the checks, so that the writer is
    // stuck throughout the release.
    unstuck->store(true);
}

TEST_F(SetUpLogging, SettingUpTwiceStops)
{
    // In this style the child process runs the test from the start and does not carry on from a
    // bare fork, which matters where threads may be running. The flag holds for the whole process,
    // so it is set back afterwards.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            bridge::logging::LogGuard first = bridge::logging::set_up_logging(logs(), plain(), options());
            bridge::logging::LogGuard second = bridge::logging::set_up_logging(logs(), plain(), options());
        },
        vessik_testing::stop_pattern("bridge::logging: logging is already set up in this process"));
    GTEST_FLAG_SET(death_test_style, "fast");
}

} // namespace logging_set_up_test
