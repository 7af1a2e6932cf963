// The requests the front end's client sends, as committed in the shared fixture: each reads through the
// reader of its command, as what its kind names.

#include "backend/src/protocol/request/audio_engine_command.h"
#include "backend/src/protocol/request/mutation.h"
#include "backend/src/protocol/request/query.h"

#include "base/src/json/union.h"
#include "base/src/json/value.h"
#include "base/testing/fixture_dirs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <variant>

namespace protocol_request_request_fixture_test
{

namespace request = backend::protocol::request;
using base::json::Value;

// The held alternative's index() picks the name, so the union table must list its names in the
// order of the variant's alternatives.
template <class U> std::string name_of(const U& value)
{
    return std::string(base::json::union_table<U>.names[value.index()]);
}

// "scope" or "scope.action", as the fixture names its entries.
std::string kind_of(const request::Query& query)
{
    // The requires test is settled at compile time for each alternative: a scope with a `query`
    // member adds a dot and its inner name, and one without stays the bare scope name.
    return name_of(query) + std::visit(
                                [](const auto& scope) -> std::string
                                {
                                    if constexpr (requires { scope.query; })
                                        return "." + name_of(scope.query);
                                    else
                                        return "";
                                },
                                query);
}

// Unlike a query, a mutation has no bare-scope form: the dot and an action name are appended for
// each scope.
std::string kind_of(const request::Mutation& mutation)
{
    return name_of(mutation) + "." +
           std::visit(
               [](const auto& scope) -> std::string
               {
                   // Settings keeps its variant one level deeper, in `mutation.value`, and takes
                   // its names from the table of the wire type. The two must list their
                   // alternatives in the same order, or the kind comes out wrong.
                   if constexpr (std::is_same_v<std::decay_t<decltype(scope)>,
                                                request::mutation_scope::Settings>)
                       return std::string(
                           base::json::union_table<request::wire::SettingsMutation>.names[scope.mutation.value
                                                                                              .index()]);
                   else
                       return name_of(scope.mutation);
               },
               mutation);
}

TEST(RequestFixture, EveryRequestReadsThroughItsCommandsReaderAsItsKind)
{
    // An unopened file is not checked here: the text then stays empty, which is not JSON, and the
    // parse assertion below fails.
    std::ifstream file(vessik_testing::source_dir() + "/testdata/protocol/requests.json");
    std::stringstream text;
    text << file.rdbuf();
    auto entries = base::json::parse_value(text.str());
    ASSERT_TRUE(entries.ok()) << entries.error().message;
    ASSERT_EQ(entries->kind(), Value::Kind::array);
    // Without this an empty fixture would pass, since the loop would check nothing.
    ASSERT_FALSE(entries->as_array().empty());

    for (const Value& entry : entries->as_array())
    {
        const std::string command = entry.member("command").as_string();
        const std::string kind = entry.member("kind").as_string();
        const Value& argument = entry.member("request");
        SCOPED_TRACE(command + " " + kind);
        if (command == "query")
        {
            auto query = request::deserialize_query(argument);
            // The result is dereferenced next, so a refusal must end the test here. A wrong kind
            // is only an EXPECT, and the later entries are still checked.
            ASSERT_TRUE(query.ok()) << query.error().message;
            EXPECT_EQ(kind_of(*query), kind);
        }
        else if (command == "mutate")
        {
            auto mutation = request::deserialize_mutation(argument);
            ASSERT_TRUE(mutation.ok()) << mutation.error().message;
            EXPECT_EQ(kind_of(*mutation), kind);
        }
        else
        {
            // The shell's envelope, whose reader hands its `command` over.
            ASSERT_EQ(command, "command");
            // The reader below gets only the inner `command` and never sees the scope, so the
            // scope is checked here and the expected kind's prefix is written out as a literal.
            EXPECT_EQ(argument.member("scope").as_string(), "audio_engine");
            auto engine_command = request::deserialize_audio_engine_command(argument.member("command"));
            ASSERT_TRUE(engine_command.ok()) << engine_command.error().message;
            EXPECT_EQ("audio_engine." + name_of(*engine_command), kind);
        }
    }
}

} // namespace protocol_request_request_fixture_test
