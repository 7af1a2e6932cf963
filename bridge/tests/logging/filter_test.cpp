/*
 * Checks the text form of log filters: directives separated by commas, each a bare level or
 * prefix=level. Tables pair a filter text with the level expected for a fixed set of targets, or
 * with the exact error message. The last test goes through filter_from_variable, which falls back
 * to the default and prints a message where parse_filter returns an error.
 */
#include "bridge/src/logging/filter.h"

#include "bridge/tests/logging/fixture.h"

#include <gtest/gtest.h>

#include <array>

namespace logging_filter_test
{

using bridge::logging::Filter;

// Targets each row is asked about: a prefix's own path, a path below it, a path that only shares its
// letters, and an unrelated one.
constexpr std::array<const char*, 4> targets = {"bridge", "bridge::logging", "bridgework", "tarnel::run"};

// Turns the answer of level_for into the words used in filter texts, so that the tables can be
// read side by side. An empty optional means that nothing passes, not even errors, and becomes
// "off".
std::string level_text(std::optional<base::log::Level> level)
{
    if (!level)
        return "off";
    std::string name(base::log::level_name(*level));
    for (char& c : name)
        c = static_cast<char>(c - 'A' + 'a');
    return name;
}

struct FilterCase
{
    const char* name;
    const char* text;
    std::array<const char*, 4> levels; // per target
};

// Order matters only between equal prefixes. In LongestPrefixDecides, "bridge::logging" matches
// two prefixes and takes trace from the longer one, although "bridge=off" comes later;
// "bridgework" lies under neither and falls to the bare "warn". Empty text gives info everywhere,
// but a text with directives and no bare level leaves unmatched targets off.
const FilterCase filter_cases[] = {
    {"NoDirectiveIsTheDefault", "", {"info", "info", "info", "info"}},
    {"LevelAlone", "debug", {"debug", "debug", "debug", "debug"}},
    {"PrefixAndLevelAlone", "bridge=debug,warn", {"debug", "debug", "warn", "warn"}},
    {"UnmatchedTargetIsOff", "bridge=debug", {"debug", "debug", "off", "off"}},
    {"LongestPrefixDecides", "warn,bridge::logging=trace,bridge=off", {"off", "trace", "warn", "warn"}},
    {"PrefixMatchesOnlyAtPathBoundary", "bridge::log=trace,tarnel=error", {"off", "off", "off", "error"}},
    {"Off", "off", {"off", "off", "off", "off"}},
    {"BlanksCaseAndEmptyDirectives", " bridge = DEBUG ,, Info ,", {"debug", "debug", "info", "info"}},
    {"LaterDirectiveWinsForTheSamePrefix",
     "bridge=info,trace,bridge=error",
     {"error", "error", "trace", "trace"}},
};

TEST(Filter, GivesTheLevelThatPassesPerTarget)
{
    for (const FilterCase& c : filter_cases)
    {
        SCOPED_TRACE(c.name);
        base::Result<Filter> filter = bridge::logging::parse_filter(c.text);
        // Ends the whole test at the first text that does not parse, since the filter cannot be
        // used then; a wrong level below only fails its own check.
        ASSERT_TRUE(filter.ok()) << filter.error().message;
        for (std::size_t i = 0; i < targets.size(); ++i)
            EXPECT_EQ(level_text(filter->level_for(targets[i])), c.levels[i]) << targets[i];
    }
}

TEST(Filter, PassesTheLevelAndTheLessVerboseOnes)
{
    base::Result<Filter> filter = bridge::logging::parse_filter("bridge=info");
    ASSERT_TRUE(filter.ok());
    EXPECT_TRUE(filter->passes(base::log::Level::error, "bridge::logging"));
    EXPECT_TRUE(filter->passes(base::log::Level::info, "bridge::logging"));
    EXPECT_FALSE(filter->passes(base::log::Level::debug, "bridge::logging"));
    // No directive covers "tarnel" and there is no bare level, so even an error is stopped.
    EXPECT_FALSE(filter->passes(base::log::Level::error, "tarnel"));
}

struct BadFilterCase
{
    const char* text;
    const char* error;
};

// One bad directive refuses the whole text, as "info,=debug" shows with its valid first part. The
// message quotes the part at fault: the level, the path, or the whole directive when it has a
// second "=".
const BadFilterCase bad_filter_cases[] = {
    {"loud", "unknown level \"loud\""},
    {"bridge=loud", "unknown level \"loud\""},
    {"bridge=", "unknown level \"\""},
    {"info,=debug", "not a module path: \"\""},
    {"bri dge=debug", "not a module path: \"bri dge\""},
    {"bridge::=debug", "not a module path: \"bridge::\""},
    {"bridge:logging=debug", "not a module path: \"bridge:logging\""},
    {"bridge=debug=trace", "more than one \"=\" in \"bridge=debug=trace\""},
};

TEST(Filter, RefusesTextThatDoesNotParse)
{
    for (const BadFilterCase& c : bad_filter_cases)
    {
        SCOPED_TRACE(c.text);
        base::Result<Filter> filter = bridge::logging::parse_filter(c.text);
        ASSERT_FALSE(filter.ok());
        EXPECT_EQ(filter.error().message, c.error);
    }
}

TEST(Filter, VariableThatDoesNotParsePrintsOneLineThenUsesTheDefault)
{
    struct VariableCase
    {
        const char* name;
        std::optional<std::string> value;
        const char* printed;
        const char* bridge_level;
        const char* tarnel_level;
    };
    // A text that parses is not mixed with the default: "bridge=trace" leaves "tarnel" off, while
    // an unset or refused variable gives info to both. In the last row the newline becomes \x0a
    // and the quote gets a backslash, both in the echoed value and in the quoted path.
    const VariableCase cases[] = {
        {"Unset", std::nullopt, "", "info", "info"},
        {"Parses", "bridge=trace", "", "trace", "off"},
        {"DoesNotParse", "bridge=loud",
         "VESSIK_LOG=\"bridge=loud\" is not a log filter: unknown level \"loud\"; logging at level info for "
         "every "
         "target\n",
         "info", "info"},
        // Control characters are escaped, so the message stays one line.
        {"DoesNotParseWithNewline", "x\n\"=debug",
         "VESSIK_LOG=\"x\\x0a\\\"=debug\" is not a log filter: not a module path: \"x\\x0a\\\"\"; logging at "
         "level info for every target\n",
         "info", "info"},
    };
    for (const VariableCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        bridge_test::CapturedOutput error;
        // Nothing here flushes the stream, and text() reads the file beneath it, so the message
        // must have left the stream's buffer when this call returns.
        Filter filter = bridge::logging::filter_from_variable(c.value, error.file());
        EXPECT_EQ(error.text(), c.printed);
        EXPECT_EQ(level_text(filter.level_for("bridge")), c.bridge_level);
        EXPECT_EQ(level_text(filter.level_for("tarnel")), c.tarnel_level);
    }
}

} // namespace logging_filter_test
