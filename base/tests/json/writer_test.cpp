/*
 * Checks the text that the JSON writer produces and that the reader takes it back unchanged.
 * Sample records with their field tables are written in both layouts and compared with fixed
 * strings, while a table of single calls on Writer pins the spelling of separate values. Two
 * randomised tests go further: one derives the expected digits of large whole numbers from
 * std::to_chars, the other sends random records through text and a parsed tree. Defaulted equality
 * on the sample types lets a record read back be compared as a whole.
 */
#include "base/src/json/io.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <variant>

namespace json_writer_test
{

using base::json::variant;
using base::json::Writer;

struct Generator
{
    std::string name;
    std::string version;
    friend bool operator==(const Generator&, const Generator&) = default;
};
// Found by argument-dependent lookup: the empty std::type_identity tag brings the namespace of
// Generator into the search, so this function has to stay in the same namespace as its type.
constexpr auto json_record(std::type_identity<Generator>)
{
    using base::json::field;
    return base::json::record<Generator>("Generator", field<&Generator::name>("name"),
                                         field<&Generator::version>("version"));
}

struct Lfo
{
    float frequency = 0;
    bool bipolar = false;
    friend bool operator==(const Lfo&, const Lfo&) = default;
};
constexpr auto json_record(std::type_identity<Lfo>)
{
    using base::json::field;
    return base::json::record<Lfo>("LfoModulatorV1", field<&Lfo::frequency>("frequency"),
                                   field<&Lfo::bipolar>("bipolar"));
}
struct Off
{
    // The comparison of std::variant needs == on its alternatives, even one without data, so Clip
    // could not be compared without this. Two Off values are equal.
    friend bool operator==(const Off&, const Off&) = default;
};
// Inherits the constructors of std::variant, so assigning an Lfo, an Off or a std::uint64_t first
// builds a Content from it and then moves that in.
struct Content : std::variant<Lfo, Off, std::uint64_t>
{
    using variant::variant;
};
constexpr auto json_union(std::type_identity<Content>)
{
    // The number is the index of the alternative in the std::variant, so reordering the
    // alternatives means reordering these too. The tag becomes the single member of an outer
    // object, as in {"lfo":{...}}.
    return base::json::external_union<Content>("ModulatorContentV8", variant<0>("lfo"), variant<1>("off"),
                                               variant<2>("seed"));
}

// Gathers many kinds of member in one record, so that one sample takes the writer through
// optional, integer, floating-point, list, map and union handling.
struct Clip
{
    base::Uuid id;
    std::optional<std::string> name;
    std::uint8_t color = 0;
    bool is_public = false;
    std::int32_t offset = 0;
    std::uint32_t size = 0;
    float gain = 0;
    double position = 0;
    std::vector<float> levels;
    std::map<base::Uuid, Generator> owners;
    // Starts as the first alternative, an Lfo with frequency 0 and bipolar false.
    Content content;
    std::vector<std::string> tags;
    friend bool operator==(const Clip&, const Clip&) = default;
};
constexpr auto json_record(std::type_identity<Clip>)
{
    using base::json::field;
    // Members are written in the order listed here, which the golden text fixes, and under the
    // names given here, so is_public comes out as "public". The record name "ClipV14" does not
    // appear in the text.
    return base::json::record<Clip>(
        "ClipV14", field<&Clip::id>("id"), field<&Clip::name>("name"), field<&Clip::color>("color"),
        field<&Clip::is_public>("public"), field<&Clip::offset>("offset"), field<&Clip::size>("size"),
        field<&Clip::gain>("gain"), field<&Clip::position>("position"), field<&Clip::levels>("levels"),
        field<&Clip::owners>("owners"), field<&Clip::content>("content"), field<&Clip::tags>("tags"));
}

// Byte i is first + step * i, cut to eight bits, so large values wrap. With 0x00 and 0x11 the
// bytes run 00, 11, 22 up to ff, which makes a wrong byte order or a misplaced dash easy to see.
base::Uuid uuid_from(std::uint8_t first, std::uint8_t step)
{
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(first + step * i);
    return base::Uuid(bytes);
}

Clip sample_clip()
{
    // name and levels are left alone on purpose of coverage: the unset optional must come out as
    // null and the empty list as [].
    Clip clip;
    clip.id = uuid_from(0x00, 0x11);
    clip.color = 3;
    clip.is_public = true;
    clip.offset = -5;
    clip.size = 4294967295u;
    clip.gain = 0.5f;
    clip.position = 20.0;
    std::array<std::uint8_t, 16> one{};
    // Only the last byte is set, so the map key reads as zeros ending in 1.
    one[15] = 1;
    clip.owners[base::Uuid(one)] = Generator{"corvane-vessik", "1.2.3"};
    clip.content = Lfo{2.0f, false};
    clip.tags = {"a", "b"};
    return clip;
}

TEST(Writer, WritesPrettyLayoutByteForByte)
{
    // Two blanks for each level, [] for the empty list on one line, and a line feed after the
    // closing brace. The raw string keeps that last line feed, so the closing delimiter must stay
    // on its own line.
    const char* golden = R"({
  "id": "00112233-4455-6677-8899-aabbccddeeff",
  "name": null,
  "color": 3,
  "public": true,
  "offset": -5,
  "size": 4294967295,
  "gain": 0.5,
  "position": 20.0,
  "levels": [],
  "owners": {
    "00000000-0000-0000-0000-000000000001": {
      "name": "corvane-vessik",
      "version": "1.2.3"
    }
  },
  "content": {
    "lfo": {
      "frequency": 2.0,
      "bipolar": false
    }
  },
  "tags": [
    "a",
    "b"
  ]
}
)";
    auto text = base::json::write_pretty(sample_clip());
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, golden);
}

TEST(Writer, WritesCompactWithoutAnyBlank)
{
    // The same record as in the pretty test, so the two expected texts differ in white space
    // alone. Compact text ends at the closing brace, with no line feed.
    auto text = base::json::write_compact(sample_clip());
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text,
              R"({"id":"00112233-4455-6677-8899-aabbccddeeff","name":null,"color":3,"public":true,)"
              R"("offset":-5,"size":4294967295,"gain":0.5,"position":20.0,"levels":[],)"
              R"("owners":{"00000000-0000-0000-0000-000000000001":{"name":"corvane-vessik",)"
              R"("version":"1.2.3"}},"content":{"lfo":{"frequency":2.0,"bipolar":false}},"tags":["a","b"]})");
}

// A member name written alone, without a value: the writer's text up to and with its colon.
std::string key_text(Writer::Layout layout, base::json::Key name)
{
    Writer writer(layout);
    writer.key(name);
    return std::move(writer).finish().value();
}

// The name as the string escapes write it, followed by the layout's colon.
std::string escaped_key_text(Writer::Layout layout, std::string_view name)
{
    Writer writer(layout);
    writer.string(name);
    std::string text = std::move(writer).finish().value();
    const bool pretty = layout == Writer::Layout::pretty;
    if (pretty)
        text.pop_back(); // the closing line feed, which the key's text has after its colon
    // In the pretty layout the colon is followed by a blank, and finish then adds its line feed,
    // so "voice" gives "voice": plus a blank and a line feed. The compact layout has the colon
    // alone.
    return text + (pretty ? ": \n" : ":");
}

TEST(Writer, KeysCopiedAsTheyAreWriteWhatTheStringEscapesWrite)
{
    struct Case
    {
        std::string name;
        bool plain; // copied without the escapes
    };
    // A name is plain unless it holds a quote, a backslash or a byte below 0x20. Hence 0x7f, UTF-8
    // bytes and the empty name are plain. The length 4 given for "nul" keeps its zero byte, which
    // a C string would lose.
    const Case cases[] = {
        {"voice", true},
        {"audible_in", true},
        {"", true},
        {"\x7f/\xc3\xa9", true},
        {"say \"hi\"", false},
        {"back\\slash", false},
        {"line\nbreak", false},
        {std::string("nul\0", 4), false},
        {"\x1f", false},
    };
    for (const Writer::Layout layout : {Writer::Layout::compact, Writer::Layout::pretty})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::PrintToString(c.name));
            EXPECT_EQ(base::json::Key(c.name).plain(), c.plain);
            EXPECT_EQ(key_text(layout, c.name), escaped_key_text(layout, c.name));
        }
    // Literals are judged when the program is compiled, by the same rule.
    EXPECT_EQ(key_text(Writer::Layout::compact, "audible_in"), R"("audible_in":)");
    EXPECT_EQ(key_text(Writer::Layout::compact, "say \"hi\""), R"("say \"hi\"":)");
}

// One row of the value table: a call or short series of calls on a fresh writer, and the text it
// must give.
struct ValueCase
{
    // Becomes part of the test's name, so it has to be unique in the table and made of characters
    // GoogleTest accepts there: letters, digits and underscores.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*write)(Writer&);
    const char* expected;
};

// The float rows sit on both sides of the switch between notations: 1.5e-6 and 1e12 are still
// positional, 1e-7 and 1.5e13 take an exponent. 987654336.0f gives "987654340.0" because those
// shorter digits already identify the float, whose neighbours are 64 apart.
const ValueCase value_cases[] = {
    {"LargestU32", [](Writer& w) { w.unsigned_integer(4294967295u); }, "4294967295"},
    {"Zero", [](Writer& w) { w.unsigned_integer(0); }, "0"},
    {"NegativeI32", [](Writer& w) { w.signed_integer(-2147483648); }, "-2147483648"},
    {"UuidLowerCase", [](Writer& w) { w.uuid(uuid_from(0xab, 0x01)); },
     "\"abacadae-afb0-b1b2-b3b4-b5b6b7b8b9ba\""},
    {"EscapedQuoteBackslashBreak", [](Writer& w) { w.string("say \"hi\" \\ now\r\nnext"); },
     R"("say \"hi\" \\ now\r\nnext")"},
    {"ControlCharacters", [](Writer& w) { w.string("\b\f\t\x01\x1f\x7f/\xc3\xa9"); },
     "\"\\b\\f\\t\\u0001\\u001f\x7f/\xc3\xa9\""},
    {"F32Twenty", [](Writer& w) { w.f32(20.0f); }, "20.0"},
    {"F32Hundredth", [](Writer& w) { w.f32(0.01f); }, "0.01"},
    {"F32Third", [](Writer& w) { w.f32(1.0f / 3.0f); }, "0.33333334"},
    {"F32Zero", [](Writer& w) { w.f32(0.0f); }, "0.0"},
    {"F32NegativeHalf", [](Writer& w) { w.f32(-0.5f); }, "-0.5"},
    {"F32SmallExponent", [](Writer& w) { w.f32(1e-7f); }, "1e-7"},
    {"F32SmallPositional", [](Writer& w) { w.f32(1.5e-6f); }, "0.0000015"},
    {"F32LargePositional", [](Writer& w) { w.f32(1e12f); }, "1000000000000.0"},
    {"F32LargeExponent", [](Writer& w) { w.f32(1.5e13f); }, "1.5e+13"},
    {"F32WholeShortestDigits", [](Writer& w) { w.f32(987654336.0f); }, "987654340.0"},
    {"F32TwoToTheTwentyFour", [](Writer& w) { w.f32(16777216.0f); }, "16777216.0"},
    {"F32AboveTwoToTheTwentyFour", [](Writer& w) { w.f32(16777218.0f); }, "16777218.0"},
    {"F32NegativeWholeShortestDigits", [](Writer& w) { w.f32(-987654336.0f); }, "-987654340.0"},
    {"F32BelowTwoToTheTwentyFour", [](Writer& w) { w.f32(16777215.0f); }, "16777215.0"},
    {"F64TwoToTheFiftyThree", [](Writer& w) { w.f64(9007199254740992.0); }, "9.007199254740992e+15"},
    {"F64Tenth", [](Writer& w) { w.f64(0.1); }, "0.1"},
    {"F64TenThousandth", [](Writer& w) { w.f64(0.0001); }, "0.0001"},
    {"F64WideWhole", [](Writer& w) { w.f64(123456789012345680000.0); }, "1.2345678901234568e+20"},
    {"F64ThirteenDigits", [](Writer& w) { w.f64(1234567890123.0); }, "1234567890123.0"},
    {"F32NaN", [](Writer& w) { w.f32(std::numeric_limits<float>::quiet_NaN()); }, "null"},
    {"F64Infinity", [](Writer& w) { w.f64(-std::numeric_limits<double>::infinity()); }, "null"},
    {"EmptyContainers",
     [](Writer& w)
     {
         // No separator is asked for here: the writer itself must put the comma between the object
         // and the inner array, and none before the first element.
         w.begin_array();
         w.begin_object();
         w.end_object();
         w.begin_array();
         w.end_array();
         w.end_array();
     },
     "[{},[]]"},
};

class WriterValues : public testing::TestWithParam<ValueCase>
{
};

TEST_P(WriterValues, WritesCompactText)
{
    // A writer made without a layout is compact and accepts non-finite numbers, which the NaN and
    // infinity rows need in order to get null.
    Writer writer;
    GetParam().write(writer);
    auto text = std::move(writer).finish();
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, WriterValues, testing::ValuesIn(value_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Writer, StoredFilesRefuseNonFiniteNumbers)
{
    // One infinite member is enough to make the whole pretty text fail, whereas the compact text
    // succeeds with null in its place.
    Clip clip = sample_clip();
    clip.gain = std::numeric_limits<float>::infinity();
    auto stored = base::json::write_pretty(clip);
    ASSERT_FALSE(stored.ok());
    EXPECT_EQ(stored.error().message, "number is not finite");
    auto reply = base::json::write_compact(clip);
    ASSERT_TRUE(reply.ok());
    EXPECT_NE(reply->find("\"gain\":null"), std::string::npos);
}

// Values from 2^digits up, all whole: the shortest digits, padded with zeros up to the point and ending in
// ".0" inside the positional range, in exponent form above it; each reads back to the same value.
template <class F, class Bits> void check_whole_values_from_exactness_limit(std::mt19937_64& rng)
{
    // This is 2^24 for float and 2^53 for double. From there on neighbouring values are at least 2
    // apart, so none has a fraction.
    const F limit = static_cast<F>(std::uint64_t{1} << std::numeric_limits<F>::digits);
    const Bits low = std::bit_cast<Bits>(limit);
    const Bits high = std::bit_cast<Bits>(limit * static_cast<F>(1u << 30));
    // Positive floating-point values keep their order when their bits are read as integers, so an
    // integer drawn between the two patterns is a value between the two limits. The draws spread
    // evenly over the powers of two, not over the numeric range.
    std::uniform_int_distribution<Bits> pick(low, high);
    for (int i = 0; i < 3000; ++i)
    {
        // The first round takes the limit itself, which a random draw would hardly ever hit.
        const F value = std::bit_cast<F>(i == 0 ? low : pick(rng));
        char shortest[64];
        // std::to_chars writes no terminator, and std::atoi further down needs one, so a byte of
        // the buffer is held back for it.
        char* end =
            std::to_chars(shortest, shortest + sizeof shortest - 1, value, std::chars_format::scientific).ptr;
        *end = '\0';
        std::string digits;
        int exponent = 0;
        // Splits the scientific form into bare digits and exponent: 9.8765434e+08 becomes
        // "98765434" and 8.
        for (const char* p = shortest; p < end; ++p)
            if (*p == 'e')
            {
                exponent = std::atoi(p + 1);
                break;
            }
            else if (*p != '.')
                digits += *p;
        std::string expected;
        // Exponent 12 is the last one written positionally. Digits "98765434" with exponent 8 need
        // nine places, so one zero is appended and the result is "987654340.0". The doubles drawn
        // here have an exponent of at least 15 and take the other branch, as in
        // "9.007199254740992e+15".
        if (exponent <= 12)
        {
            expected = digits.substr(0, std::min<std::size_t>(digits.size(), exponent + 1));
            expected.append(static_cast<std::size_t>(exponent + 1) - expected.size(), '0');
            expected += ".0";
        }
        else
            expected = digits.substr(0, 1) + (digits.size() > 1 ? "." + digits.substr(1) : "") + "e+" +
                       std::to_string(exponent);
        Writer writer;
        if constexpr (std::is_same_v<F, float>)
            writer.f32(value);
        else
            writer.f64(value);
        auto text = std::move(writer).finish();
        ASSERT_TRUE(text.ok());
        SCOPED_TRACE(*text);
        EXPECT_EQ(*text, expected);
        auto back = base::json::read_text<F>(*text);
        ASSERT_TRUE(back.ok());
        // Comparing bits demands exactly the same value back, without any tolerance.
        EXPECT_EQ(std::bit_cast<Bits>(*back), std::bit_cast<Bits>(value));
    }
}

TEST(Writer, WholeFloatsFromTheExactnessLimitTakeTheShortestDigits)
{
    std::mt19937_64 rng(24);
    check_whole_values_from_exactness_limit<float, std::uint32_t>(rng);
    check_whole_values_from_exactness_limit<double, std::uint64_t>(rng);
}

std::string random_text(std::mt19937& rng)
{
    // Each piece is a complete UTF-8 sequence, so however they are joined the text stays valid
    // UTF-8. They mix characters that need escapes with ones that must pass unchanged.
    static const char* pieces[] = {
        "a", "Z", " ", "\"", "\\", "\n", "\x01", "/", "\xc3\xa9", "\xf0\x9f\x98\x80", "\x7f"};
    std::string text;
    // Counts pieces, not bytes, and zero gives the empty string.
    int length = std::uniform_int_distribution<int>(0, 12)(rng);
    for (int i = 0; i < length; ++i)
        text += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(rng)];
    return text;
}

template <class F, class Bits> F random_finite(std::mt19937_64& rng)
{
    for (;;)
    {
        // Any bit pattern may come up, so subnormal values and both signs are covered. Infinities
        // and NaN are drawn again: the pretty layout refuses them, and NaN would not equal itself
        // after reading.
        F value = std::bit_cast<F>(static_cast<Bits>(rng()));
        if (std::isfinite(value))
            return value;
    }
}

Clip random_clip(std::mt19937& rng, std::mt19937_64& bits)
{
    Clip clip;
    clip.id = uuid_from(static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()));
    if (rng() % 2)
        clip.name = random_text(rng);
    clip.color = static_cast<std::uint8_t>(rng());
    clip.is_public = rng() % 2;
    clip.offset = static_cast<std::int32_t>(rng());
    clip.size = static_cast<std::uint32_t>(rng());
    clip.gain = random_finite<float, std::uint32_t>(bits);
    clip.position = random_finite<double, std::uint64_t>(bits);
    for (std::uint32_t i = rng() % 4; i > 0; --i)
        clip.levels.push_back(random_finite<float, std::uint32_t>(bits));
    // Two draws of the same first byte give the same key, and the later one replaces the earlier,
    // so the map may end with fewer entries than rounds.
    for (std::uint32_t i = rng() % 3; i > 0; --i)
        clip.owners[uuid_from(static_cast<std::uint8_t>(rng()), 3)] =
            Generator{random_text(rng), random_text(rng)};
    // Picks among the three alternatives of Content, so that over many records every tag gets
    // written and read.
    switch (rng() % 3)
    {
    case 0:
        clip.content = Lfo{random_finite<float, std::uint32_t>(bits), rng() % 2 == 0};
        break;
    case 1:
        clip.content = Off{};
        break;
    default:
        // The cast gives exactly the type of the third alternative, whatever integer type the
        // generator returns.
        clip.content = static_cast<std::uint64_t>(bits());
        break;
    }
    for (std::uint32_t i = rng() % 3; i > 0; --i)
        clip.tags.push_back(random_text(rng));
    return clip;
}

TEST(Writer, RoundTripGivesEqualRecords)
{
    // Fixed seeds repeat the same records on every run with a given standard library, so a failure
    // can be reproduced.
    std::mt19937 rng(20261214);
    std::mt19937_64 bits(7);
    for (int i = 0; i < 300; ++i)
    {
        Clip clip = random_clip(rng, bits);
        auto pretty = base::json::write_pretty(clip);
        auto compact = base::json::write_compact(clip);
        ASSERT_TRUE(pretty.ok() && compact.ok());
        // Puts the record's text into the message of any failure below.
        SCOPED_TRACE(*compact);
        auto from_pretty = base::json::read_text<Clip>(*pretty);
        auto from_compact = base::json::read_text<Clip>(*compact);
        ASSERT_TRUE(from_pretty.ok()) << from_pretty.error().message;
        ASSERT_TRUE(from_compact.ok()) << from_compact.error().message;
        EXPECT_EQ(*from_pretty, clip);
        EXPECT_EQ(*from_compact, clip);
        // The third way back: the text is first parsed to a generic tree, and the record is then
        // read from that tree, which must agree with reading the text directly.
        auto tree = base::json::parse_value(*pretty);
        ASSERT_TRUE(tree.ok());
        auto from_tree = base::json::read_tree<Clip>(*tree, base::json::Flavour::document);
        ASSERT_TRUE(from_tree.ok()) << from_tree.error().message;
        EXPECT_EQ(*from_tree, clip);
    }
}

} // namespace json_writer_test
