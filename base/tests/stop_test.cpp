/*
 * Checks what the process prints when it stops on a fatal error, and that the log is flushed on
 * the way out. Stops run as death tests in a child process, whose standard error output is matched
 * against a pattern. A special sink makes the flush visible and can stop again from inside it.
 */
#include "base/src/stop.h"

#include "base/src/log.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace stop_test
{

struct StopCase
{
    const char* name;
    void (*stop)();
    const char* expected; // regex of the whole first line
};

const StopCase stop_cases[] = {
    {"PlainMessage", [] { base::fatal_stop("a bundle file path always has a parent directory"); },
     "^a bundle file path always has a parent directory\n  at .*stop_test\\.cpp:[0-9]+"},
    {"FailedCheck", [] { base::check(1 + 1 == 3, "tarnel::mir: block has no terminator"); },
     "^tarnel::mir: block has no terminator\n  at .*stop_test\\.cpp:[0-9]+"},
    {"Formatted", [] { base::fatal_stopf("index %d out of range for %s", 7, "ports"); },
     "^index 7 out of range for ports\n  at .*stop_test\\.cpp:[0-9]+"},
};

TEST(FatalStopDeathTest, PrintsExactMessageThenLocation)
{
    for (const StopCase& c : stop_cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.stop(), c.expected);
    }
}

TEST(FatalStopDeathTest, CutsOverlongFormattedMessage)
{
    // The message would be 2004 characters long. It is cut to 1023, so "tail" is lost, but the
    // location still follows on its own line.
    EXPECT_DEATH(base::fatal_stopf("%s%s", std::string(2000, 'x').c_str(), "tail"), "^x{1023}\n  at ");
}

// A sink whose flush says so on stderr, and may itself stop, as a writer that finds a broken queue would.
class FlushingSink final : public base::log::Sink
{
public:
    explicit FlushingSink(bool stops) : stops_(stops) {}
    // Accepts no records, which shows that the flush does not depend on any having been written.
    bool enabled(base::log::Level, std::string_view) const override { return false; }
    void write(const base::log::Record&) override {}
    void flush() override
    {
        static constexpr char said[] = "flushed\n";
        // Written straight to the descriptor, without buffering, so it appears in order even
        // though the process is about to abort. The - 1 leaves out the terminating zero.
        [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, said, sizeof said - 1);
        if (stops_)
            base::fatal_stop("stopped inside the flush");
    }

private:
    bool stops_;
};

TEST(FatalStopDeathTest, FlushesTheLogOnceAfterPrinting)
{
    struct FlushCase
    {
        const char* name;
        bool flush_stops;
        const char* expected; // regex of the whole output
    };
    const FlushCase cases[] = {
        {"Flushes", false, "^outer\n  at [^\n]*\nflushed\n$"},
        // The second stop prints, skips the flush it is inside, and aborts.
        {"StopInsideFlush", true, "^outer\n  at [^\n]*\nflushed\nstopped inside the flush\n  at [^\n]*\n$"},
    };
    for (const FlushCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The block runs only in the child, so the static sink is built afresh for each case with
        // its own flag, and the parent's log never sees it.
        EXPECT_DEATH(
            {
                static FlushingSink sink(c.flush_stops);
                base::log::set_sink(&sink);
                base::fatal_stop("outer");
            },
            c.expected);
    }
}

TEST(Check, PassesWhenConditionHolds)
{
    base::check(true, "never printed");
    SUCCEED();
}

} // namespace stop_test
