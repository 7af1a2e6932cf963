/*
 * Checks how single stored values are read and written: text ids with a byte limit, ids used as
 * map keys, UUID ids, timestamps, and the path, time and audio facts of an asset entry. Most tests
 * read a small JSON text and compare either the value or the whole error message with its column.
 * The timestamp tests call parse_rfc3339 and format_rfc3339 directly, and the asset entry test
 * then shows the same rules applied through JSON. Tables of text and expected result are shared in
 * form only, so each test stands alone.
 */
#include "corvane/src/document/storage/records/value_codecs.h"

#include "base/src/json/io.h"
#include "corvane/src/document/storage/records/assets.h"
#include "corvane/src/document/storage/records/instant.h"
#include "corvane/src/document/storage/records/values.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace document_storage_records_value_codecs_test
{

using namespace corvane::document::storage::records;
using corvane::document::CoreInputId;
using corvane::document::DeviceParamId;

// Joins count copies of piece; a count of 0 gives an empty string. The size grows by bytes, not
// characters, so 23 copies of "é" make 46 bytes.
std::string repeat(std::string_view piece, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}

// A JSON text and what reading it should give. Tables made up of refusals alone use it too, and
// there expected is always an error.
struct TextIdCase
{
    std::string text;
    std::string expected; // "ok" or the whole error
};

TEST(StoredValueCodecs, TextIdsHoldTheirCapacityInBytes)
{
    // "é" takes two bytes: 23 of them and one "a" fill 47 bytes, 24 of them take 48.
    const std::vector<TextIdCase> core_cases = {
        {"\"" + repeat("é", 23) + "a\"", "ok"},
        {"\"" + repeat("é", 24) + "\"", "Exceeds buffer capacity(47 bytes) at line 1 column 50"},
        {"\"\"", "ok"},
        {"5", "invalid type: integer `5`, expected a string buffer at line 1 column 1"},
        {"null", "invalid type: null, expected a string buffer at line 1 column 4"},
    };
    // The columns count bytes as well: an opening quote, 48 bytes and a closing quote put the
    // refusal at column 50, although only 26 characters are visible. The limit is judged once the
    // string has ended.
    for (const TextIdCase& c : core_cases)
    {
        SCOPED_TRACE(c.text);
        auto id = base::json::read_text<CoreInputId>(c.text);
        EXPECT_EQ(id.ok() ? std::string("ok") : id.error().message, c.expected);
        if (id.ok())
        {
            // An accepted id must keep its bytes unchanged; putting the quotes back is enough to
            // rebuild the JSON, since these ids hold nothing that needs escaping.
            EXPECT_EQ("\"" + id->to_string() + "\"", c.text);
        }
    }
    // The smaller limit of this id type is met exactly: 15 times two bytes and one "a" are 31.
    // Sixteen times two bytes are 32, one too many, and with both quotes the refusal falls on
    // column 34.
    auto param = base::json::read_text<DeviceParamId>("\"" + repeat("é", 15) + "a\"");
    ASSERT_TRUE(param.ok());
    EXPECT_EQ(param->size(), 31u);
    auto long_param = base::json::read_text<DeviceParamId>("\"" + repeat("é", 16) + "\"");
    ASSERT_FALSE(long_param.ok());
    EXPECT_EQ(long_param.error().message, "Exceeds buffer capacity(31 bytes) at line 1 column 34");
}

TEST(StoredValueCodecs, TextIdsAsMapKeys)
{
    using Values = std::map<CoreInputId, std::uint32_t>;
    // The second key fills all 47 bytes, so the limit is the same for keys as for values.
    auto values = base::json::read_text<Values>("{\"b\":2,\"" + repeat("é", 23) + "a\":1}");
    ASSERT_TRUE(values.ok()) << values.error().message;
    ASSERT_EQ(values->size(), 2u);
    // "b" must sort first. Its byte 0x62 is smaller than 0xC3, the first byte of "é", only when
    // bytes compare as unsigned; as signed characters the order would turn round and the written
    // text below would change.
    EXPECT_EQ(values->begin()->first.view(), "b");
    auto written = base::json::write_compact(*values);
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(*written, "{\"b\":2,\"" + repeat("é", 23) + "a\":1}");
    // The opening brace moves the refusal one column on from the same id read as a plain value,
    // from 50 to 51.
    auto too_long = base::json::read_text<Values>("{\"" + repeat("é", 24) + "\":1}");
    ASSERT_FALSE(too_long.ok());
    EXPECT_EQ(too_long.error().message, "Exceeds buffer capacity(47 bytes) at line 1 column 51");
}

TEST(StoredValueCodecs, ContextKindKeysAndUuidKeys)
{
    using Contexts = std::map<ContextKindV11, InputValueV8>;
    // An enumeration works as a map key through its name, and an unknown name is refused at the
    // key's closing quote, column 8, before its value is looked at.
    auto contexts = base::json::read_text<Contexts>(R"({"tempo":{"decimal":120}})");
    ASSERT_TRUE(contexts.ok());
    EXPECT_EQ(contexts->at(ContextKindV11::tempo), InputValueV8(120.0f));
    auto swing = base::json::read_text<Contexts>(R"({"swing":{"decimal":1}})");
    ASSERT_FALSE(swing.ok());
    EXPECT_EQ(swing.error().message, "unknown variant `swing`, expected `tempo` at line 1 column 8");
    // "decimal" alone names a variant that needs a number with it, so the bare string is refused
    // even though the name is known.
    auto string_value = base::json::read_text<Contexts>(R"({"tempo":"decimal"})");
    ASSERT_FALSE(string_value.ok());
    EXPECT_EQ(string_value.error().message,
              "invalid type: unit variant, expected newtype variant at line 1 column 18");

    using Inputs = std::map<corvane::document::ClipInputId, InputValueV8>;
    // The second key in the text is the smaller UUID, so after reading it comes first in the map.
    // Its value is the smallest 32-bit integer, which must survive the sign and the digits being
    // read together.
    auto inputs = base::json::read_text<Inputs>(
        R"({"00000000-0000-4000-8000-000000000002":{"bool":true},"00000000-0000-4000-8000-000000000001":{"integer":-2147483648}})");
    ASSERT_TRUE(inputs.ok()) << inputs.error().message;
    EXPECT_EQ(inputs->begin()->second, InputValueV8(std::int32_t{-2147483648}));
    // Two positions appear in this message: "at 1" counts within the UUID text, and column 4 is
    // the key's closing quote in the JSON.
    auto bad_key = base::json::read_text<Inputs>(R"({"x":{"bool":true}})");
    ASSERT_FALSE(bad_key.ok());
    EXPECT_EQ(bad_key.error().message, "UUID parsing failed: invalid character: expected a hexadecimal digit "
                                       "or `-`, found `x` at 1 at line 1 column 4");
}

// Clip and instance ids key the engine by their last eight bytes: with those all zero they are refused, as
// values and as keys; other ids take any UUID.
TEST(StoredValueCodecs, EngineKeyedIdsRefuseAZeroLowHalf)
{
    // Only the last two groups are zero. The first half is not, so a check for an all-zero UUID
    // would let this one through.
    const std::string zero_low = "a1000000-0000-4000-0000-000000000000";
    const std::string refusal =
        "invalid value: string \"" + zero_low + "\", expected a UUID whose low 64 bits are not all zero";

    auto clip = base::json::read_text<corvane::document::ClipId>("\"" + zero_low + "\"");
    ASSERT_FALSE(clip.ok());
    EXPECT_EQ(clip.error().message, refusal + " at line 1 column 38");
    // The first element is valid, which shows that the refusal concerns one element and ends the
    // whole list. Column 78 is the bracket, 38 characters, a comma and 38 more.
    auto instances = base::json::read_text<std::vector<corvane::document::InstanceId>>(
        "[\"a1000000-0000-4000-8000-000000000001\",\"" + zero_low + "\"]");
    ASSERT_FALSE(instances.ok());
    EXPECT_EQ(instances.error().message, refusal + " at line 1 column 78");
    auto keyed =
        base::json::read_text<std::map<corvane::document::ClipId, bool>>("{\"" + zero_low + "\":true}");
    ASSERT_FALSE(keyed.ok());
    EXPECT_EQ(keyed.error().message, refusal + " at line 1 column 39");

    // The same text is a valid folder id and comes back unchanged, so the rule belongs to the id
    // type and not to UUID reading in general.
    auto folder = base::json::read_text<corvane::document::FolderId>("\"" + zero_low + "\"");
    ASSERT_TRUE(folder.ok()) << folder.error().message;
    EXPECT_EQ(folder->to_string(), zero_low);
    // One set bit in the low half is enough for a clip id.
    auto clip_one =
        base::json::read_text<corvane::document::ClipId>("\"a1000000-0000-4000-0000-000000000001\"");
    EXPECT_TRUE(clip_one.ok());
}

// A timestamp text, the instant it stands for and its normal form.
struct InstantCase
{
    const char* text;
    // Whole seconds since 1970-01-01T00:00:00Z, negative before that.
    std::int64_t seconds;
    // Counts forward from seconds, also before 1970: 1969-12-31T23:59:59.9Z is -1 second plus
    // 900'000'000 nanoseconds.
    std::uint32_t nanoseconds;
    // The text written back.
    const char* written;
};

TEST(StoredInstant, ReadsAnyOffsetAndWritesUtc)
{
    // The offset is taken away from the local time: 05:04:56 at -05:30 becomes 10:34:56 UTC. A
    // small "t" or "z" and a space between date and time are accepted on reading, but writing
    // gives "T" and "Z". Trailing zeros of the fraction are dropped, so .120 comes back as .12.
    // The first and last rows of the year range hold the limits that the refusals in the next test
    // step over.
    const InstantCase cases[] = {
        {"2024-03-10T10:34:56Z", 1'710'066'896, 0, "2024-03-10T10:34:56Z"},
        {"2024-03-10T12:34:56+02:00", 1'710'066'896, 0, "2024-03-10T10:34:56Z"},
        {"2024-03-10t05:04:56-05:30", 1'710'066'896, 0, "2024-03-10T10:34:56Z"},
        {"2024-03-10 10:34:56z", 1'710'066'896, 0, "2024-03-10T10:34:56Z"},
        {"2024-03-10T10:34:56.5Z", 1'710'066'896, 500'000'000, "2024-03-10T10:34:56.5Z"},
        {"2024-03-10T10:34:56.120Z", 1'710'066'896, 120'000'000, "2024-03-10T10:34:56.12Z"},
        {"2024-03-10T10:34:56.000000001Z", 1'710'066'896, 1, "2024-03-10T10:34:56.000000001Z"},
        {"2024-03-10T10:34:56.123456789+00:00", 1'710'066'896, 123'456'789, "2024-03-10T10:34:56.123456789Z"},
        {"0001-01-01T00:00:00Z", -62'135'596'800, 0, "0001-01-01T00:00:00Z"},
        {"0001-01-01T01:00:00.25+01:00", -62'135'596'800, 250'000'000, "0001-01-01T00:00:00.25Z"},
        {"9999-12-31T23:59:59.999999999Z", 253'402'300'799, 999'999'999, "9999-12-31T23:59:59.999999999Z"},
        {"1969-12-31T23:59:59.9Z", -1, 900'000'000, "1969-12-31T23:59:59.9Z"},
        // A leap second reads as the first second of the next minute.
        {"2016-12-31T23:59:60Z", 1'483'228'800, 0, "2017-01-01T00:00:00Z"},
        {"2024-02-29T00:00:00Z", 1'709'164'800, 0, "2024-02-29T00:00:00Z"},
    };
    for (const InstantCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        auto instant = parse_rfc3339(c.text);
        ASSERT_TRUE(instant.has_value());
        EXPECT_EQ(*instant, (Instant{c.seconds, c.nanoseconds}));
        EXPECT_EQ(format_rfc3339(*instant), std::optional<std::string>(c.written));
        // The normal form must read as the same instant, or a stored time would drift with each
        // save.
        EXPECT_EQ(parse_rfc3339(c.written), instant);
    }
    // Every count of fraction digits from none to nine.
    std::string fraction;
    // The fraction grows by one digit after each round: with three digits the text ends in .123,
    // and the inner loop pads 123 with six zeros to 123000000 nanoseconds. No fraction here ends
    // in 0, so each text is already in normal form and must be written back unchanged.
    for (int digits = 0; digits <= 9; ++digits)
    {
        std::string text = "2000-01-01T00:00:00" + (digits == 0 ? std::string() : "." + fraction) + "Z";
        SCOPED_TRACE(text);
        auto instant = parse_rfc3339(text);
        ASSERT_TRUE(instant.has_value());
        std::uint32_t expected = 0;
        for (int i = 0; i < 9; ++i)
            expected = expected * 10 + (i < digits ? static_cast<std::uint32_t>(i + 1) : 0);
        EXPECT_EQ(instant->nanoseconds, expected);
        EXPECT_EQ(format_rfc3339(*instant), std::optional<std::string>(text));
        fraction += static_cast<char>('1' + digits);
    }
}

TEST(StoredInstant, RefusesTextsThatAreNoTimestamp)
{
    // The two rows at the ends of the range have valid local times; only the conversion to UTC
    // carries them out. 00:30 at +01:00 on the first day of year 0000 is 23:30 of the day before,
    // and 23:30 at -01:00 on the last day of 9999 is already year 10000.
    const char* refused[] = {
        "2024-03-10T10:34:56",       // no offset
        "2024-03-10",                // no time
        "2024-03-10T10:34Z",         // no seconds
        "2024-13-10T10:34:56Z",      // month
        "2023-02-29T10:34:56Z",      // not a leap year
        "2024-03-10T24:00:00Z",      // hour
        "2024-03-10T10:34:61Z",      // second
        "2024-03-10T10:34:56.Z",     // empty fraction
        "2024-03-10T10:34:56+0200",  // offset without colon
        "2024-03-10T10:34:56+24:00", // offset hour
        "2024-03-10T10:34:56Z ",     // trailing text
        "0000-01-01T00:30:00+01:00", // before the year 0000 in UTC
        "9999-12-31T23:30:00-01:00", // after the year 9999 in UTC
        "+2024-03-10T10:34:56Z",
    };
    for (const char* text : refused)
    {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_rfc3339(text).has_value());
    }
    // One second past 9999-12-31T23:59:59Z needs a year of five digits, so there is no text for
    // it.
    EXPECT_FALSE(format_rfc3339(Instant{253'402'300'800, 0}).has_value());
    // A full 1'000'000'000 nanoseconds would be another second; an Instant must keep this part
    // below that.
    EXPECT_FALSE(format_rfc3339(Instant{0, 1'000'000'000}).has_value());
}

TEST(StoredAssetEntry, ReadsPathAndImportTimeThroughTheirRules)
{
    // Everything after the path, so that path rows differ only in what they test. The size is the
    // largest unsigned 64-bit number, the empty hash is accepted, and "channels" is an unknown key
    // and ignored.
    const std::string tail =
        R"(,"original_filename":"Kick.WAV","imported_at":"2024-03-10T12:34:56.5+02:00","content_hash":"","file_size_bytes":18446744073709551615,"kind":{"audio":{"sample_rate":48000,"channel_layout":"stereo","duration_frames":1,"channels":2}}})";
    // The path is brought to one form while reading: "./" goes, the double slash becomes one, the
    // backslash (escaped once for JSON) counts as a separator, and "old" is cancelled by "..".
    // What is left is assets/kick.wav.
    auto entry = base::json::read_text<AssetEntryV9>(R"({"path":"./assets//old/..\\kick.wav")" + tail);
    ASSERT_TRUE(entry.ok()) << entry.error().message;
    EXPECT_EQ(entry->path, "assets/kick.wav");
    EXPECT_EQ(entry->imported_at, (Instant{1'710'066'896, 500'000'000}));
    auto written = base::json::write_compact(*entry);
    ASSERT_TRUE(written.ok());
    EXPECT_NE(written->find(R"("imported_at":"2024-03-10T10:34:56.5Z")"), std::string::npos);
    // Reading the written entry gives an equal one, so normalizing the path and time a second time
    // changes nothing.
    auto again = base::json::read_text<AssetEntryV9>(*written);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *entry);

    // Reading stops at the first bad value, at the closing quote of a string or the last digit of
    // a number. The texts that end right after that value therefore need no closing brace.
    // "C:kick.wav" has no separator but is still refused for its drive letter, and "./" is refused
    // because nothing remains of it.
    const TextIdCase refusals[] = {
        {R"({"path":"../kick.wav")" + tail,
         "bundle path escapes the bundle root via `..` at line 1 column 21"},
        {R"({"path":"C:kick.wav")" + tail, "bundle path must be relative (got leading separator or Windows "
                                           "drive-letter prefix) at line 1 column 20"},
        {R"({"path":"./")" + tail, "bundle path is empty at line 1 column 12"},
        {R"({"path":5)" + tail, "invalid type: integer `5`, expected a string at line 1 column 9"},
        {R"({"path":"a","imported_at":"2024-03-10 10:34:56")",
         "invalid value: string \"2024-03-10 10:34:56\", expected an RFC 3339 timestamp at line 1 column 47"},
        {R"({"path":"a","imported_at":1)",
         "invalid type: integer `1`, expected an RFC 3339 timestamp at line 1 column 27"},
        {R"({"path":"a","file_size_bytes":-1)",
         "invalid value: integer `-1`, expected u64 at line 1 column 32"},
    };
    for (const TextIdCase& c : refusals)
    {
        SCOPED_TRACE(c.text);
        auto refused = base::json::read_text<AssetEntryV9>(c.text);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().message, c.expected);
    }
}

TEST(StoredAssetEntry, AudioFactsRefuseZeroCountsAndUnknownNames)
{
    // The accepted row leaves out container, codec and bits per sample and gives a null sample
    // format, so these are optional. Sample rate, layout and duration are not, and the two numbers
    // among them must not be zero. Variant names are matched by case: "U8" is not "u8".
    const TextIdCase cases[] = {
        {R"({"sample_rate":44100,"channel_layout":"mono","duration_frames":1,"sample_format":null})", "ok"},
        {R"({"sample_rate":0,"channel_layout":"mono","duration_frames":1})",
         "invalid value: integer `0`, expected a nonzero u32 at line 1 column 16"},
        {R"({"sample_rate":1,"channel_layout":"mono","duration_frames":0})",
         "invalid value: integer `0`, expected a nonzero u64 at line 1 column 60"},
        {R"({"sample_rate":1,"channel_layout":"mono"})",
         "missing field `duration_frames` at line 1 column 41"},
        {R"({"sample_rate":1,"channel_layout":"quad","duration_frames":1})",
         "unknown variant `quad`, expected `mono` or `stereo` at line 1 column 40"},
        {R"({"sample_format":"U8","sample_rate":1,"channel_layout":"mono","duration_frames":1})",
         "unknown variant `U8`, expected one of `u8`, `u16`, `u24`, `u32`, `s8`, `s16`, `s24`, `s32`, `f32`, "
         "`f64` at "
         "line 1 column 21"},
    };
    for (const TextIdCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        auto meta = base::json::read_text<AudioAssetMetaV9>(c.text);
        EXPECT_EQ(meta.ok() ? std::string("ok") : meta.error().message, c.expected);
    }
    // Optional values may be null in the array form but must keep their place. Six elements are
    // one short, here the duration, and are refused at the closing bracket.
    auto kind = base::json::read_text<AssetKindV9>(R"({"audio":[null,null,"f32",32,44100,"mono"]})");
    ASSERT_FALSE(kind.ok());
    EXPECT_EQ(kind.error().message,
              "invalid length 6, expected struct AudioAssetMetaV9 with 7 elements at line 1 column 42");
    auto bare = base::json::read_text<AssetKindV9>(R"("audio")");
    ASSERT_FALSE(bare.ok());
    EXPECT_EQ(bare.error().message,
              "invalid type: unit variant, expected newtype variant at line 1 column 7");
}

} // namespace document_storage_records_value_codecs_test
