/*
 * Runs one table of edge cases over the older clip records, so that the versions in `versions()`
 * are held to the same messages and columns. `fields_of` gives a version's valid record as pairs
 * of key and JSON text, small helpers drop, replace or prepend pairs, and `object_text` or
 * `array_text` joins them. `version_of` hides each record type behind plain functions, which lets
 * one loop read them all. Two further tests compare the object and array forms and check what
 * `read_clips_v6` allows around a record.
 */
#include "corvane/src/document/storage/older_folders.h"
#include "corvane/src/document/storage/records/clip_v2_to_v6.h"
#include "corvane/src/document/storage/records/clip_v8_to_v13.h"

#include "base/src/json/io.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace document_storage_records_clip_v2_to_v13_test
{

using namespace corvane::document::storage::records;

// Holds its own quotes, ready to be spliced into JSON; the expected message for a repeated input
// spells the identifier without them.
const std::string input_id = "\"11000000-0000-4000-8000-000000000001\"";

// A valid record of one version, key by key in field order.
using Fields = std::vector<std::pair<std::string, std::string>>;

// Gives nine fields up to version 7 and ten from version 8, where `inputs` and `modulators` take
// the place of `patch`. The expected length errors use this count, and `array_text` relies on the
// order, so a field has to be added at its proper position.
Fields fields_of(int version)
{
    Fields fields = {
        {"name", "\"Pad\""},
        {"color", "3"},
        {"public", "true"},
        {"core",
         version >= 12 ? R"({"loop":{"child":null,"mode":"forever"}})" : R"({"loop":{"child":null}})"},
        {"core_input_values", version <= 7 ? R"({"gain":{"number":0.5}})" : R"({"gain":{"decimal":0.5}})"},
        {"instances", "{}"}};
    if (version <= 7)
        fields.emplace_back("patch", R"({"modulators":{},"order":[]})");
    else
    {
        fields.emplace_back("inputs",
                            "[{\"id\":" + input_id + R"(,"kind":{"bool":{"default_value":true}}}])");
        fields.emplace_back("modulators", "[]");
    }
    fields.emplace_back("mixer", R"({"channels":[],"outputs":[]})");
    // Three shapes: versions 2 and 3 have no `bases`, 4 to 12 have them, and 13 has `modulations`
    // in place of both `inputs` and `bases`.
    if (version <= 3)
        fields.emplace_back("connections", R"({"inputs":[],"outputs":[]})");
    else if (version <= 12)
        fields.emplace_back("connections", R"({"inputs":[],"bases":[],"outputs":[]})");
    else
        fields.emplace_back("connections", R"({"modulations":[],"outputs":[]})");
    return fields;
}

// Keys and values are joined as they are, without escaping, so values must already be JSON. A key
// may appear twice, which the duplicate case needs.
std::string object_text(const Fields& fields)
{
    std::string text = "{";
    // The text holds more than its opening brace once a field has been written, so the first field
    // gets no comma.
    for (const auto& [key, value] : fields)
        text += (text.size() > 1 ? "," : "") + ("\"" + key + "\":" + value);
    return text + "}";
}

// Drops the keys, so the order of `fields` alone decides which value is read as which field.
std::string array_text(const Fields& fields)
{
    std::string text = "[";
    for (const auto& [key, value] : fields)
        text += (text.size() > 1 ? "," : "") + value;
    return text + "]";
}

// Works on its own copy, so the caller's valid fields stay whole. A key that isn't there is passed
// over silently.
Fields without(Fields fields, const std::vector<std::string>& keys)
{
    std::erase_if(fields, [&](const auto& field)
                  { return std::find(keys.begin(), keys.end(), field.first) != keys.end(); });
    return fields;
}

// Replaces in place and so keeps the position, which the array form depends on. If no field has
// the key, the record comes back unchanged and still valid, so a misspelt key would make a case
// test nothing.
Fields with_value(Fields fields, const std::string& key, const std::string& value)
{
    for (auto& field : fields)
        if (field.first == key)
            field.second = value;
    return fields;
}

// Doesn't look for an existing field of that key. Prepending `name` therefore yields a duplicate
// whose second appearance is the valid one.
Fields with_first(Fields fields, const std::string& key, const std::string& value)
{
    fields.insert(fields.begin(), {key, value});
    return fields;
}

// Columns count from 1, so the length of a one-line text is the column of its last character. A
// missing field or a short array is reported there, at the closing bracket.
std::string at_end(const std::string& text)
{
    return " at line 1 column " + std::to_string(text.size());
}

// Just after the `occurrence`th (from 1) appearance of `part`.
std::string after(const std::string& text, const std::string& part, int occurrence = 1)
{
    // In `{"name":null,"name":"Pad"` the second `"name"` starts at offset 13 and is 6 long, giving
    // column 19, its closing quote. The part must occur at least `occurrence` times, or the sum is
    // no real column.
    std::size_t at = std::string::npos;
    for (int i = 0; i < occurrence; ++i)
        at = text.find(part, at == std::string::npos ? 0 : at + 1);
    return " at line 1 column " + std::to_string(at + part.size());
}

// What a test needs of a record of any version.
struct Read
{
    std::optional<std::string> name;
    std::uint8_t color = 0;
    std::size_t instances = 0;
};

// Carries no record type of its own, so records of different types can stand in one vector and be
// read by the same loop.
struct Version
{
    int number;
    // Appears in expected messages such as "expected struct ClipV2", so it must match the name the
    // reader reports.
    std::string type;
    std::function<base::Result<Read>(const std::string&)> read;
    // Whether two texts read into equal records.
    std::function<bool(const std::string&, const std::string&)> same;
};

// The type is fixed when the two lambdas are made; after that only text goes in and a `Read` or a
// bool comes out.
template <class Clip> Version version_of(int number, std::string type)
{
    return {number, std::move(type),
            [](const std::string& text) -> base::Result<Read>
            {
                auto clip = base::json::read_text<Clip>(text);
                // The result types differ, so the error is moved out of the clip's result into a
                // new failed one, which keeps its message.
                if (!clip)
                    return base::fail(std::move(clip).error());
                return Read{clip->name, clip->color, clip->instances.size()};
            },
            [](const std::string& a, const std::string& b)
            {
                auto first = base::json::read_text<Clip>(a);
                auto second = base::json::read_text<Clip>(b);
                // False can also mean that one of the texts didn't read, so only a true result
                // says something about both records.
                return first && second && *first == *second;
            }};
}

const std::vector<Version>& versions()
{
    static const std::vector<Version> all = {
        version_of<ClipV2>(2, "ClipV2"),    version_of<ClipV3>(3, "ClipV3"),
        version_of<ClipV4>(4, "ClipV4"),    version_of<ClipV5>(5, "ClipV5"),
        version_of<ClipV6>(6, "ClipV6"),    version_of<ClipV8>(8, "ClipV8"),
        version_of<ClipV9>(9, "ClipV9"),    version_of<ClipV10>(10, "ClipV10"),
        version_of<ClipV11>(11, "ClipV11"), version_of<ClipV12>(12, "ClipV12"),
        version_of<ClipV13>(13, "ClipV13"),
    };
    return all;
}

// `from` and `to` are both included. A case that holds only for later versions starts higher, as
// the repeated input does at 8, the first listed version with an `inputs` field.
struct Case
{
    std::string name;
    int from;
    int to;
    // The text to read, from the version's valid fields.
    std::function<std::string(const Fields&)> text;
    // The error's whole text, from the text and the record's type name and field count; empty when it reads.
    std::function<std::string(const std::string&, const std::string&, std::size_t)> error;
    // These defaults repeat the name and color that `fields_of` writes and must change with them.
    // They're compared only when the record is expected to read.
    std::optional<std::string> name_read = "Pad";
    std::uint8_t color_read = 3;
};

// The empty text stands for no error, so the loop goes on to compare the name and color.
std::function<std::string(const std::string&, const std::string&, std::size_t)> reads()
{
    return [](const std::string&, const std::string&, std::size_t) { return std::string(); };
}

TEST(OlderClipRecords, EdgeCasesAcrossVersions)
{
    // One byte over the limit of 47. The passing case drops the first letter, and the lambdas hold
    // this string by reference, so it has to outlive `cases`.
    const std::string long_name(48, 'g');
    const std::vector<Case> cases = {
        {"the object form reads", 2, 13, object_text, reads()},
        {"the array form reads", 2, 13, array_text, reads()},
        {"no name reads as none", 2, 13, [](const Fields& f) { return object_text(without(f, {"name"})); },
         reads(), std::nullopt},
        {"a null name reads as none", 2, 13,
         [](const Fields& f) { return object_text(with_value(f, "name", "null")); }, reads(), std::nullopt},
        {"a null name in the array form reads as none", 2, 13,
         [](const Fields& f) { return array_text(with_value(f, "name", "null")); }, reads(), std::nullopt},
        {"a name given twice, null first, is a duplicate", 2, 13,
         [](const Fields& f) { return object_text(with_first(f, "name", "null")); },
         [](const std::string& text, const std::string&, std::size_t)
         { return "duplicate field `name`" + after(text, "\"name\"", 2); }},
        {"core_input_value does not stand in for core_input_values", 2, 13,
         [](const Fields& f)
         {
             // Only the key changes. The near miss is skipped as unknown, and the real field is
             // then found missing at the closing brace.
             Fields changed = f;
             for (auto& field : changed)
                 if (field.first == "core_input_values")
                     field.first = "core_input_value";
             return object_text(changed);
         },
         [](const std::string& text, const std::string&, std::size_t)
         { return "missing field `core_input_values`" + at_end(text); }},
        {"core_input_value beside core_input_values is skipped", 2, 13,
         [](const Fields& f)
         { return object_text(with_first(f, "core_input_value", "{\"x\":{\"bool\":1}}")); },
         reads()},
        {"without color and connections, color is named", 2, 13,
         [](const Fields& f) {
             // Two fields are missing but one is named: `color`, which comes before `connections`
             // in field order.
             return object_text(without(f, {"color", "connections"}));
         },
         [](const std::string& text, const std::string&, std::size_t)
         { return "missing field `color`" + at_end(text); }},
        {"without mixer, mixer is named", 2, 13,
         [](const Fields& f) { return object_text(without(f, {"mixer"})); },
         [](const std::string& text, const std::string&, std::size_t)
         { return "missing field `mixer`" + at_end(text); }},
        {"color 0 reads", 2, 13, [](const Fields& f) { return object_text(with_value(f, "color", "0")); },
         reads(), "Pad", 0},
        {"color 255 reads", 2, 13, [](const Fields& f) { return object_text(with_value(f, "color", "255")); },
         reads(), "Pad", 255},
        {"color 256 is refused", 2, 13,
         [](const Fields& f) { return object_text(with_value(f, "color", "256")); },
         [](const std::string& text, const std::string&, std::size_t)
         { return "invalid value: integer `256`, expected u8" + after(text, "256"); }},
        {"color -1 is refused", 2, 13,
         [](const Fields& f) { return object_text(with_value(f, "color", "-1")); },
         [](const std::string& text, const std::string&, std::size_t)
         { return "invalid value: integer `-1`, expected u8" + after(text, "-1"); }},
        {"color 1.5 is refused", 2, 13,
         [](const Fields& f) { return object_text(with_value(f, "color", "1.5")); },
         [](const std::string& text, const std::string&, std::size_t)
         { return "invalid type: floating point `1.5`, expected u8" + after(text, "1.5"); }},
        {"an unknown key holding nested values is skipped", 2, 13,
         [](const Fields& f)
         { return object_text(with_first(f, "extra", R"({"a":[1,{"b":[null,{}]}],"c":"}"})")); },
         reads()},
        {"a description key is skipped", 8, 13,
         [](const Fields& f) { return object_text(with_first(f, "description", "\"notes\"")); }, reads()},
        {"an array one value short", 2, 13,
         [](const Fields& f) { return array_text(Fields(f.begin(), f.end() - 1)); },
         [](const std::string& text, const std::string& type, std::size_t count)
         {
             // The count comes from the valid fields, not from the shortened text: for version 6
             // the message says length 8, with 9 elements expected.
             return "invalid length " + std::to_string(count - 1) + ", expected struct " + type + " with " +
                    std::to_string(count) + " elements" + at_end(text);
         }},
        {"an array one value long", 2, 13,
         [](const Fields& f)
         {
             Fields longer = f;
             // The key is never written in array form, so it can be empty. The expected column is
             // found with `rfind` because the core already holds a null for its child.
             longer.emplace_back("", "null");
             return array_text(longer);
         },
         // Refused where the extra value starts.
         [](const std::string& text, const std::string&, std::size_t)
         { return "trailing characters at line 1 column " + std::to_string(text.rfind("null") + 1); }},
        {"a value that is no record", 2, 13, [](const Fields&) { return std::string("5"); },
         [](const std::string&, const std::string& type, std::size_t)
         { return "invalid type: integer `5`, expected struct " + type + " at line 1 column 1"; }},
        {"text after the record", 2, 13, [](const Fields& f) { return object_text(f) + " {}"; },
         [](const std::string& text, const std::string&, std::size_t)
         { return "trailing characters at line 1 column " + std::to_string(text.size() - 1); }},
        {"a core input name of 47 bytes reads", 2, 13,
         [&](const Fields& f)
         {
             return object_text(
                 with_value(f, "core_input_values", "{\"" + long_name.substr(1) + "\":{\"bool\":true}}"));
         },
         reads()},
        {"a core input name of 48 bytes is refused", 2, 13,
         [&](const Fields& f) {
             // The error falls on the closing quote of the name, before its value is read, so the
             // expected column includes that quote.
             return object_text(
                 with_value(f, "core_input_values", "{\"" + long_name + "\":{\"bool\":true}}"));
         },
         [&](const std::string& text, const std::string&, std::size_t)
         { return "Exceeds buffer capacity(47 bytes)" + after(text, long_name + "\""); }},
        {"an input listed twice is refused", 8, 13,
         [](const Fields& f)
         {
             // Both entries are valid alone and differ in nothing, so only their shared identifier
             // can be refused.
             const std::string input = "{\"id\":" + input_id + R"(,"kind":{"bool":{"default_value":true}}})";
             return object_text(with_value(f, "inputs", "[" + input + "," + input + "]"));
         },
         [](const std::string& text, const std::string&, std::size_t) {
             // `}}}]` first occurs where the list of inputs closes, so the repeat is reported
             // there and not at the second identifier.
             return "input 11000000-0000-4000-8000-000000000001 is listed more than once" +
                    after(text, "}}}]");
         }},
    };
    for (const Version& version : versions())
        for (const Case& row : cases)
        {
            // Not every case applies to each version; those outside the range are passed over
            // before any text is built.
            if (version.number < row.from || version.number > row.to)
                continue;
            SCOPED_TRACE(version.type + ": " + row.name);
            const Fields fields = fields_of(version.number);
            const std::string text = row.text(fields);
            auto read = version.read(text);
            // The field count is that of the valid record, whatever the case did to the text.
            const std::string error = row.error(text, version.type, fields.size());
            if (!error.empty())
            {
                // An assertion that fails here ends the whole test, since the checks after it need
                // an error to look at; later cases and versions are then not run.
                ASSERT_FALSE(read) << text;
                EXPECT_EQ(read.error().message, error);
                continue;
            }
            ASSERT_TRUE(read) << text << ": " << read.error().message;
            EXPECT_EQ(read->name, row.name_read);
            EXPECT_EQ(read->color, row.color_read);
        }
}

TEST(OlderClipRecords, TheArrayFormReadsAsTheObjectForm)
{
    for (const Version& version : versions())
    {
        SCOPED_TRACE(version.type);
        Fields fields = fields_of(version.number);
        // The first piece leaves the instance open, and the second closes it, adding
        // `context_values` from version 11 on.
        const std::string instance = R"({"clip":"c1000000-0000-4000-8000-000000000001","input_values":{})" +
                                     std::string(version.number >= 11 ? R"(,"context_values":{}})" : "}");
        fields =
            with_value(fields, "instances", R"({"b1000000-0000-4000-8000-000000000001":)" + instance + "}");
        auto read = version.read(array_text(fields));
        ASSERT_TRUE(read) << read.error().message;
        EXPECT_EQ(read->instances, 1U);
        EXPECT_TRUE(version.same(object_text(fields), array_text(fields)));
        // A single changed color must make the records unequal, which shows that the comparison
        // above can fail.
        EXPECT_FALSE(version.same(object_text(fields), array_text(with_value(fields, "color", "4"))));
    }
}

// Whitespace is accepted on both sides of the record, line breaks included, but a second record is
// not.
TEST(OlderClipRecords, ReadClipsV6ReadsOneRecordThenOnlyWhitespace)
{
    const std::string text = object_text(fields_of(6));
    auto clip = corvane::document::storage::read_clips_v6(" \n" + text + "\n\t ");
    ASSERT_TRUE(clip) << clip.error().message;
    EXPECT_EQ(clip->name, "Pad");
    auto second = corvane::document::storage::read_clips_v6(text + text);
    ASSERT_FALSE(second);
    // The second record starts right after the first, so its opening brace is in column size + 1,
    // and that is where reading stops.
    EXPECT_EQ(second.error().message,
              "trailing characters at line 1 column " + std::to_string(text.size() + 1));
}

} // namespace document_storage_records_clip_v2_to_v13_test
