/*
 * Checks the JSON reader on raw text: how it refuses bad syntax, how deep nesting may go, and how
 * escapes, keys and number kinds come out. Bad inputs form a table run through two routes,
 * `parse_value` and `Reader::skip` followed by `finish`, which must agree to the letter. The other
 * tests generate nested text or drive a reader step by step, consuming each value before asking
 * for the next key or element.
 */
#include "base/src/json/reader.h"
#include "base/src/json/value.h"

#include <gtest/gtest.h>

#include <string>

namespace json_reader_test
{

struct SyntaxCase
{
    const char* input;
    const char* error;
};

// Every generic refusal of the reader, with the place it reports.
const SyntaxCase syntax_cases[] = {
    {"", "EOF while parsing a value at line 1 column 0"},
    {"   ", "EOF while parsing a value at line 1 column 3"},
    {"{} x", "trailing characters at line 1 column 4"},
    {"[1] // note", "trailing characters at line 1 column 5"},
    {"{}\n\n x", "trailing characters at line 3 column 2"},
    {"1 2", "trailing characters at line 1 column 3"},
    {"[1,]", "trailing comma at line 1 column 4"},
    {"{\"a\":1,}", "trailing comma at line 1 column 8"},
    {"[1 2]", "expected `,` or `]` at line 1 column 4"},
    {"{\"a\" 1}", "expected `:` at line 1 column 6"},
    {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
    {"{1:2}", "key must be a string at line 1 column 2"},
    {"[", "EOF while parsing a list at line 1 column 1"},
    {"[1,", "EOF while parsing a value at line 1 column 3"},
    {"{", "EOF while parsing an object at line 1 column 1"},
    {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
    {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
    {"\"abc", "EOF while parsing a string at line 1 column 4"},
    {"x", "expected value at line 1 column 1"},
    {"[1,]]", "trailing comma at line 1 column 4"},
    {"tru", "EOF while parsing a value at line 1 column 3"},
    {"trux", "expected ident at line 1 column 4"},
    {"nul", "EOF while parsing a value at line 1 column 3"},
    {"01", "invalid number at line 1 column 2"},
    {"1.", "EOF while parsing a value at line 1 column 2"},
    {"1.e", "invalid number at line 1 column 3"},
    {"1e", "EOF while parsing a value at line 1 column 2"},
    {"1e+x", "invalid number at line 1 column 4"},
    {"-", "EOF while parsing a value at line 1 column 1"},
    {"-a", "invalid number at line 1 column 2"},
    {"1e400", "number out of range at line 1 column 5"},
    {"[-1e400]", "number out of range at line 1 column 7"},
    {"\"\\x\"", "invalid escape at line 1 column 3"},
    {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
    {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
    {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 8"},
    {"\"\\ud800\\n\"", "unexpected end of hex escape at line 1 column 9"},
    {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
    {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
    {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
    {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
    {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
    {"\"\xc3\"", "invalid unicode code point at line 1 column 2"},
    {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 2"},
    {"\"\xc0\xaf\"", "invalid unicode code point at line 1 column 2"},
};

// Holds no state; it gives TEST_P a fixture whose parameter is a table row.
class ReaderSyntax : public testing::TestWithParam<SyntaxCase>
{
};

TEST_P(ReaderSyntax, RefusesWithExactTextAndPlace)
{
    auto parsed = base::json::parse_value(GetParam().input);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().message, GetParam().error);

    // The second route hands back no tree, yet must report the same text and place, so a change
    // that shifts an error in one route alone shows here.
    base::json::Reader reader(GetParam().input);
    auto skipped = reader.skip();
    // `skip` reads one value, so `{} x` passes it and is refused by `finish`. After a failed skip
    // the first error is kept and `finish` is not called.
    auto result = skipped.ok() ? reader.finish() : std::move(skipped);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Table, ReaderSyntax, testing::ValuesIn(syntax_cases));

std::string nested_arrays(int depth)
{
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

std::string nested_objects(int depth)
{
    std::string text;
    // Starts at 1 because the innermost object is the literal `{}` added after the loop: depth 3
    // gives `{"a":{"a":{}}}`. Depth must be at least 1, since `depth - 1` is cast to an unsigned
    // count below.
    for (int i = 1; i < depth; ++i)
        text += "{\"a\":";
    text += "{}";
    text += std::string(static_cast<std::size_t>(depth - 1), '}');
    return text;
}

TEST(Reader, ReadsNestingJustBelowTheLimit)
{
    // 127 open brackets are the deepest nesting accepted, for arrays and objects alike, and `skip`
    // is held to the same depth.
    EXPECT_TRUE(base::json::parse_value(nested_arrays(127)).ok());
    EXPECT_TRUE(base::json::parse_value(nested_objects(127)).ok());
    std::string text = nested_arrays(127);
    base::json::Reader reader(text);
    EXPECT_TRUE(reader.skip().ok());
}

TEST(Reader, RefusesNestingAtTheLimit)
{
    auto arrays = base::json::parse_value(nested_arrays(128));
    ASSERT_FALSE(arrays.ok());
    EXPECT_EQ(arrays.error().message, "recursion limit exceeded at line 1 column 128");

    auto objects = base::json::parse_value(nested_objects(128));
    ASSERT_FALSE(objects.ok());
    // Each outer level writes the five characters `{"a":`, so 127 levels fill 635 columns and the
    // refused 128th brace stands at 636.
    EXPECT_EQ(objects.error().message,
              "recursion limit exceeded at line 1 column " + std::to_string(127 * 5 + 1));

    // Far deeper input ends in the same error instead of exhausting the stack.
    auto deep = base::json::parse_value(std::string(1'000'000, '['));
    ASSERT_FALSE(deep.ok());
    EXPECT_EQ(deep.error().message, "recursion limit exceeded at line 1 column 128");
}

TEST(Reader, AcceptsTrailingWhitespaceOnly)
{
    for (const char* text : {"[1]  ", "[1]\n\n", "{} \t\r\n", " 5 "})
    {
        SCOPED_TRACE(text);
        EXPECT_TRUE(base::json::parse_value(text).ok());
    }
}

TEST(Reader, DecodesEveryEscapeIntoUtf8)
{
    base::json::Reader reader(R"("a\"\\\/\b\f\n\r\t\u00e9\u20AC\ud83d\ude00 é")");
    ASSERT_EQ(*reader.peek(), base::json::Token::string);
    auto text = reader.read_string();
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, "a\"\\/\b\f\n\r\t\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 \xc3\xa9");
}

TEST(Reader, WalksArraysAndObjectsWithKeys)
{
    base::json::Reader reader(R"({"k\u0031": [1, -2, 3.5e0], "k2": {}})");
    ASSERT_TRUE(reader.begin_object().ok());
    std::string_view key;
    ASSERT_TRUE(*reader.next_key(key));
    EXPECT_EQ(key, "k1");
    ASSERT_EQ(*reader.peek(), base::json::Token::array);
    ASSERT_TRUE(reader.begin_array().ok());
    std::vector<base::json::Number::Kind> kinds;
    // The loop ends at `]`, which leaves the reader back in the outer object, ready for
    // `next_key`.
    while (*reader.next_element())
    {
        ASSERT_EQ(*reader.peek(), base::json::Token::number);
        kinds.push_back(reader.read_number()->kind);
    }
    using Kind = base::json::Number::Kind;
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::unsigned_integer, Kind::negative_integer, Kind::floating}));
    ASSERT_TRUE(*reader.next_key(key));
    EXPECT_EQ(key, "k2");
    EXPECT_TRUE(reader.skip().ok());
    EXPECT_FALSE(*reader.next_key(key));
    EXPECT_TRUE(reader.finish().ok());
}

} // namespace json_reader_test
