// The mutations the front end's builders write, as committed in the shared fixture: each reads, in the object
// form it was written in, with its action moved last, in the array form, and all of them as one transaction;
// and, taking the fixture's values as samples, every variant's generated checks run through the envelope.

#include "backend/src/protocol/project_mutation/project_mutation.h"

#include "backend/src/protocol/project_mutation/body.h"
#include "backend/tests/protocol/support/shape_cases.h"
#include "base/src/json/io.h"
#include "base/src/json/messages.h"
#include "base/testing/fixture_dirs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace protocol_project_mutation_mutation_fixture_test
{

namespace pm = backend::protocol::project_mutation;
using base::json::Value;

Value fixture()
{
    std::ifstream file(vessik_testing::source_dir() + "/testdata/protocol/project_mutations.json");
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

// The body read by variant `index`'s own reader, bypassing the envelope.
template <std::size_t... I>
base::Result<pm::ProjectMutation> read_body_as(std::size_t index, const Value& body,
                                               std::index_sequence<I...>)
{
    base::Result<pm::ProjectMutation> result = base::fail_message("no variant " + std::to_string(index));
    const auto read_one = [&]<std::size_t N>(std::integral_constant<std::size_t, N>)
    {
        using R = base::json::detail::Alternative<pm::ProjectMutation, N>;
        if (N != index)
            return;
        if constexpr (base::json::HasRecordTable<R>)
        {
            auto record =
                pm::read_mutation_body<R>(body, base::json::union_table<pm::ProjectMutation>.names[N]);
            if (record.ok())
                result = pm::ProjectMutation(std::in_place_index<N>, std::move(*record));
            else
                result = base::fail(std::move(record).error());
        }
        else
            result = pm::ProjectMutation(std::in_place_index<N>);
    };
    (read_one(std::integral_constant<std::size_t, I>{}), ...);
    return result;
}

base::Result<pm::ProjectMutation> read_body_as(std::size_t index, const Value& body)
{
    return read_body_as(index, body,
                        std::make_index_sequence<std::variant_size_v<pm::ProjectMutation::variant>>{});
}

// Every variant behind its action, by name and by index, in both forms, with the action first, last and
// between the fields: each reads as its own reader reads the same body, and each refusal is the one the
// union and record tables give.
TEST(MutationFixture, EveryVariantReadsThroughTheEnvelopeAsThroughItsOwnReader)
{
    const Value entries = fixture();
    ASSERT_EQ(entries.kind(), Value::Kind::array);
    const backend_test::UnionShape shape = backend_test::union_shape<pm::ProjectMutation>();

    std::vector<backend_test::VariantSample> samples(shape.names.size());
    std::vector<pm::ProjectMutation> values(shape.names.size());
    std::vector<bool> found(shape.names.size());
    for (const Value& entry : entries.as_array())
    {
        ASSERT_EQ(entry.kind(), Value::Kind::object);
        auto index = pm::deserialize_project_mutation_tag(entry.member("action"));
        ASSERT_TRUE(index.ok()) << index.error().message;
        const std::size_t v = *index;
        const auto fields = shape.fields[v];
        SCOPED_TRACE(std::string(shape.names[v]));
        ASSERT_FALSE(found[v]) << "one entry per action";
        found[v] = true;

        // Each field as the fixture writes it; an optional one it leaves out stands as null.
        Value::Object body;
        for (const base::json::RecordField& field : fields)
        {
            body.push_back({std::string(field.key), entry.member(field.key)});
            samples[v].fields.emplace_back(field.key, backend_test::json_text(entry.member(field.key)));
        }
        if (!fields.empty())
            samples[v].short_text =
                "struct variant ProjectMutation::" + base::json::model_name(shape.names[v]) + " with " +
                std::to_string(fields.size()) + (fields.size() == 1 ? " element" : " elements");
        auto value = read_body_as(v, Value(body));
        ASSERT_TRUE(value.ok()) << value.error().message;
        values[v] = std::move(*value);

        for (std::size_t f = 0; f < fields.size(); ++f)
        {
            if (!fields[f].optional)
                continue;
            Value::Object nulled = body;
            nulled[f].value = Value();
            auto none = read_body_as(v, Value(std::move(nulled)));
            ASSERT_TRUE(none.ok()) << none.error().message;
            samples[v].optional.push_back({std::string(fields[f].key), values.size()});
            values.push_back(std::move(*none));
        }
    }
    for (std::size_t v = 0; v < found.size(); ++v)
        EXPECT_TRUE(found[v]) << "the fixture lacks " << shape.names[v];

    backend_test::expect_shape_cases(backend_test::union_cases(shape, samples),
                                     pm::deserialize_project_mutation,
                                     std::span<const pm::ProjectMutation>(values));
}

} // namespace protocol_project_mutation_mutation_fixture_test
