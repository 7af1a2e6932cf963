#pragma once
// The generated reading checks of one struct variant of a project mutation, run through the body reader the
// envelope calls: the record checks of shape_cases.h and, for each field whose sample is UUID text (an
// identifier), the same body with an id whose low half is zero, which requests refuse. Test thread.
//
// Usage: expect_mutation_cases<ClipRename>("clip_rename",
//            {{{"clip", quoted(clip_text)}, {"name", "\"Bass\""}}, "struct variant
//            ProjectMutation::ClipRename with 2 elements", {{"name", 1}}}, {ClipRename{clip, "Bass"},
//            ClipRename{clip, std::nullopt}});

#include "backend/src/protocol/project_mutation/body.h"
#include "backend/tests/protocol/support/shape_cases.h"
#include "base/src/json/uuid_text.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace backend_test
{

inline std::string quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

template <class Id> Id id_of(std::string_view text)
{
    auto uuid = base::json::parse_uuid(text);
    EXPECT_TRUE(uuid.ok()) << text;
    return Id{uuid.ok() ? *uuid : base::Uuid()};
}

// One body, as written (members in text order, repeats kept), read as variant R of `action`.
template <class R> base::Result<R> read_body(std::string_view action, std::string_view text)
{
    return backend::protocol::project_mutation::read_mutation_body<R>(as_written(text), action);
}

// The body's refusal, or "ok" when it reads.
template <class R> std::string error_of(std::string_view action, std::string_view text)
{
    auto read = read_body<R>(action, text);
    return read.ok() ? "ok" : read.error().message;
}

// `values[0]` is what the sample reads as; the optional fields' none values follow as the sample numbers
// them.
template <class R>
void expect_mutation_cases(std::string_view action, const VariantSample& sample, const std::vector<R>& values)
{
    SCOPED_TRACE(std::string(action));
    const auto read = [action](const base::json::Value& body)
    { return backend::protocol::project_mutation::read_mutation_body<R>(body, action); };
    expect_shape_cases(record_cases(fields_of<R>(), sample, {}, 0), read, std::span<const R>(values));

    // Hyphenated UUID text: the low half is the last four digits of the fourth group and the fifth group.
    for (std::size_t i = 0; i < sample.fields.size(); ++i)
    {
        const std::string& text = sample.fields[i].second;
        if (text.size() != 38 || text.front() != '"' || !base::json::parse_uuid(text.substr(1, 36)).ok())
            continue;
        const std::string zero_low = text.substr(0, 20) + "0000-000000000000\"";
        base::json::Value::Object body;
        for (std::size_t j = 0; j < sample.fields.size(); ++j)
            body.push_back({sample.fields[j].first, as_written(j == i ? zero_low : sample.fields[j].second)});
        SCOPED_TRACE(sample.fields[i].first + " with a zero low half");
        auto got = read(base::json::Value(std::move(body)));
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error().message, "invalid value: string " + zero_low +
                                           ", expected a UUID whose low 64 bits are not all zero");
    }
}

// Each of `bad` given as field `key` of the sample's otherwise valid body is refused, in the object and the
// array form, exactly as `own` (the field's reader, taking a JSON value alone) refuses it.
template <class R, class Own>
void expect_field_errors_passed_up(std::string_view action, const VariantSample& sample, std::string_view key,
                                   std::span<const std::string_view> bad, Own own)
{
    SCOPED_TRACE(std::string(action) + " field " + std::string(key));
    bool found = false;
    for (const auto& field : sample.fields)
        found = found || field.first == key;
    ASSERT_TRUE(found) << "no field " << key;
    for (std::string_view text : bad)
    {
        SCOPED_TRACE(std::string(text));
        const auto alone = own(as_written(text));
        ASSERT_FALSE(alone.ok());
        base::json::Value::Object object;
        base::json::Value::Array array;
        for (const auto& [name, value] : sample.fields)
        {
            object.push_back({name, as_written(name == key ? text : std::string_view(value))});
            array.push_back(as_written(name == key ? text : std::string_view(value)));
        }
        for (const base::json::Value& body :
             {base::json::Value(std::move(object)), base::json::Value(std::move(array))})
        {
            auto read = backend::protocol::project_mutation::read_mutation_body<R>(body, action);
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(read.error().message, alone.error().message);
        }
    }
}

} // namespace backend_test
