/*
 * Checks that misuse of the JSON code stops the process with an exact message instead of returning
 * an error. A table pairs a call that breaks a rule with the pattern expected on stderr, and one
 * death test runs the rows; the enum and the union declared first exist to be misused there.
 */
#include "base/src/json/io.h"

#include <gtest/gtest.h>

#include <variant>

namespace json_invariants_test
{

enum class Layout
{
    mono,
    stereo,
};
constexpr auto json_enum(std::type_identity<Layout>)
{
    // Names cover values 0 and 1, so the value 2 cast in the table has none.
    return base::json::plain_enum<Layout>("mono", "stereo");
}

// Internal tagging inlines a record's members; a bare number has none to inline.
struct Misdeclared : std::variant<std::uint32_t>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<Misdeclared>)
{
    return base::json::internal_union<Misdeclared>("Misdeclared", "type", base::json::variant<0>("count"));
}

struct StopCase
{
    const char* name;
    void (*stop)();
    const char* expected;
};

const StopCase stop_cases[] = {
    {"ValueSourceReadTwice",
     []
     {
         // The skip uses up the source's one node, so the peek after it must stop.
         base::json::Value null_value;
         base::json::ValueSource source(null_value, base::json::Flavour::document);
         (void)source.skip();
         (void)source.peek();
     },
     "^base::json: value source read past its node\n  at "},
    {"InternalNewtypeWithoutRecord", [] { (void)base::json::write_compact(Misdeclared{7u}); },
     "^base::json: an internally tagged variant carries no record\n  at "},
    {"EnumeratorWithoutName", [] { (void)base::json::write_compact(static_cast<Layout>(2)); },
     "^base::json: enumerator without a name\n  at "},
};

TEST(JsonInvariantsDeathTest, StopsWithExactMessage)
{
    for (const StopCase& c : stop_cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.stop(), c.expected);
    }
}

} // namespace json_invariants_test
