// The mutations the front end's builders write, as committed in the shared fixture: each reads, in the object
// form it was written in, with its action moved last, in the array form, and all of them as one transaction.

#include "backend/src/protocol/project_mutation/project_mutation.h"

#include "backend/tests/protocol/support/shape_cases.h"
#include "base/src/json/io.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace protocol_project_mutation_mutation_fixture_test
{

namespace pm = backend::protocol::project_mutation;
using base::json::Value;

Value fixture()
{
    std::ifstream file(std::string(VESSIK_SOURCE_DIR) + "/testdata/protocol/project_mutations.json");
    std::stringstream text;
    text << file.rdbuf();
    auto parsed = base::json::parse_value(text.str());
    EXPECT_TRUE(parsed.ok()) << parsed.error().message;
    return parsed.ok() ? *parsed : Value();
}

TEST(MutationFixture, ReadEveryEntryInEveryFormAndAllAsOneTransaction)
{
    const Value entries = fixture();
    ASSERT_EQ(entries.kind(), Value::Kind::array);
    ASSERT_FALSE(entries.as_array().empty());
    for (const Value& entry : entries.as_array())
    {
        auto read = pm::deserialize_project_mutation(entry);
        ASSERT_TRUE(read.ok()) << read.error().message;

        // Written back, the action leads and the fields follow in declaration order: that order is the
        // array form, and the action may stand last in an object.
        auto written = base::json::write_compact(*read);
        ASSERT_TRUE(written.ok()) << written.error().message;
        SCOPED_TRACE(*written);
        // Read as written: a parse would order the members by key and lose the declaration order.
        const Value tree = backend_test::as_written(*written);
        ASSERT_EQ(tree.kind(), Value::Kind::object);
        Value::Array array;
        Value::Object action_last;
        std::optional<Value> action;
        for (const Value::Member& member : tree.as_object())
        {
            if (member.key == "action")
            {
                action = member.value;
                continue;
            }
            array.push_back(member.value);
            action_last.push_back(member);
        }
        ASSERT_TRUE(action.has_value());
        array.insert(array.begin(), *action);
        action_last.push_back({"action", *action});
        for (const Value& form : {Value(std::move(array)), Value(std::move(action_last))})
        {
            auto again = pm::deserialize_project_mutation(form);
            ASSERT_TRUE(again.ok()) << again.error().message;
            EXPECT_EQ(*again, *read);
        }
    }

    Value::Object transaction{{"action", Value(std::string("transaction"))},
                              {"description", Value(std::string("Everything"))},
                              {"mutations", entries}};
    auto all = pm::deserialize_project_mutation(Value(std::move(transaction)));
    ASSERT_TRUE(all.ok()) << all.error().message;
    EXPECT_EQ(std::get<pm::Transaction>(*all).mutations.size(), entries.as_array().size());
}

} // namespace protocol_project_mutation_mutation_fixture_test
