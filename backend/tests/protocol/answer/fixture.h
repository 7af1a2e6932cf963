#pragma once
// Helpers of the answer writer tests: sample identifiers, a message written whole, a member written into an
// object of its own, and a written value read back through the toolkit.

#include "backend/src/protocol/answer/reply.h"
#include "base/src/json/io.h"
#include "base/src/json/value.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace protocol_answer_fixture
{

// An identifier whose first and last bytes are `n`: "nn000000-0000-0000-0000-0000000000nn".
template <class Id> Id id_of(std::uint8_t n)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = n;
    bytes[15] = n;
    return Id{base::Uuid(bytes)};
}

// `text` with each $name of a sample identifier (the id_of numbers below) replaced by its UUID text.
inline std::string golden(std::string text)
{
    const std::pair<std::string_view, std::string_view> names[] = {
        {"$other_clip", "c2000000-0000-0000-0000-0000000000c2"},
        {"$clip", "c1000000-0000-0000-0000-0000000000c1"},
        {"$instance", "11000000-0000-0000-0000-000000000011"},
        {"$input", "22000000-0000-0000-0000-000000000022"},
        {"$channel", "33000000-0000-0000-0000-000000000033"},
        {"$step", "44000000-0000-0000-0000-000000000044"},
        {"$asset", "a5000000-0000-0000-0000-0000000000a5"},
        {"$modulator", "55000000-0000-0000-0000-000000000055"},
    };
    for (const auto& [name, uuid] : names)
        for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at))
            text.replace(at, name.size(), uuid);
    return text;
}

// The text `write` gives a fresh answer writer; a refused message fails the test.
template <class Write> std::string written(Write write)
{
    base::json::Writer writer = backend::protocol::answer::answer_writer();
    write(writer);
    auto text = std::move(writer).finish();
    EXPECT_TRUE(text.ok()) << text.error().message;
    return text.ok() ? *text : std::string();
}

// The members `write` adds, inside an object of their own.
template <class Write> std::string members_written(Write write)
{
    return written(
        [&](base::json::Writer& writer)
        {
            writer.begin_object();
            write(writer);
            writer.end_object();
        });
}

// `text` is JSON whose member `key` reads back as `expected`.
template <class T>
void expect_member_reads_back(const std::string& text, std::string_view key, const T& expected)
{
    auto tree = base::json::parse_value(text);
    ASSERT_TRUE(tree.ok()) << tree.error().message;
    auto back = base::json::read_tree<T>(tree->member(key), base::json::Flavour::document);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_TRUE(*back == expected) << text;
}

// `text` is one JSON value that reads back as `expected`.
template <class T> void expect_reads_back(const std::string& text, const T& expected)
{
    auto back = base::json::read_text<T>(text);
    ASSERT_TRUE(back.ok()) << back.error().message << " in " << text;
    EXPECT_TRUE(*back == expected) << text;
}

} // namespace protocol_answer_fixture
