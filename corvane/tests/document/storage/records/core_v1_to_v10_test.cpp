/*
 * Table-driven tests that feed stored clip-core JSON to the readers of six format versions and
 * compare the outcome with an exact string, either "ok" or an error message. Each input goes
 * through read_core, which picks the type and the input path for a version, and then through
 * outcome, which strips the text position so that one expected string can serve several versions.
 * The first test covers variants and fields, the second the four range boundaries. The last
 * bypasses these helpers and compares the parsed values themselves, to show that object and array
 * spellings give equal results.
 */
#include "corvane/src/document/storage/records/core_v1_to_v10.h"

#include "base/src/json/io.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace document_storage_records_core_v1_to_v10_test
{

using namespace corvane::document::storage::records;

// Returns the id already wrapped in JSON quotes, so callers can splice it straight into a document
// as a value or as an object key. id(10) ends in 00000000000a, since n is printed as twelve hex
// digits.
std::string id(int n)
{
    // Exactly full: 36 id characters, two quotes and the terminating null make 39. A longer
    // pattern would be cut by snprintf without any error here.
    char text[39];
    std::snprintf(text, sizeof text, "\"00000000-0000-4000-8000-%012x\"", n);
    return text;
}

enum class Version
{
    v1,
    v2,
    v3,
    v5,
    v8,
    v10,
};

constexpr std::string_view place = " at line ";

// Reduces a result to a string a table row can hold. It also checks where the error came from:
// messages from text must carry a position, messages from a parsed tree must not.
template <class T> std::string outcome(const base::Result<T>& read, bool from_text)
{
    if (read.ok())
        return "ok";
    const std::string& message = read.error().message;
    std::size_t at = message.find(place);
    if (!from_text)
    {
        EXPECT_EQ(at, std::string::npos) << message;
        return message;
    }
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void.
    // If the marker is absent, at is npos and substr gives back the whole message, so the
    // comparison still has something to show.
    EXPECT_NE(at, std::string::npos) << message;
    return message.substr(0, at);
}

template <class T> std::string read_text_core(const std::string& text)
{
    base::json::Reader reader(text);
    auto core = T::deserialize(reader);
    // A successful read counts only if nothing invalid follows the value, so finish runs on
    // success alone. Its error is returned whole, with no position removed, unlike errors that
    // pass through outcome.
    if (core.ok())
    {
        auto end = reader.finish();
        if (!end.ok())
            return end.error().message;
    }
    return outcome(core, true);
}

// v1 and v2 share the type AnyClipCoreV1 and differ only in input: v1 goes through a parsed tree,
// v2 straight from text. This is why their accepted forms and messages can differ in the tables.
std::string read_core(Version version, const std::string& text)
{
    switch (version)
    {
    case Version::v1:
    {
        auto tree = base::json::parse_value(text);
        if (!tree.ok())
            return tree.error().message;
        return outcome(AnyClipCoreV1::deserialize_from_value(*tree), false);
    }
    case Version::v2:
        return read_text_core<AnyClipCoreV1>(text);
    case Version::v3:
        return read_text_core<AnyClipCoreV3>(text);
    case Version::v5:
        return read_text_core<AnyClipCoreV5>(text);
    case Version::v8:
        return read_text_core<AnyClipCoreV8>(text);
    // Leaves the switch so that the v10 read is the function's final return, and every path
    // returns a value.
    case Version::v10:
        break;
    }
    return read_text_core<AnyClipCoreV10>(text);
}

// One input and the outcome that every listed version must give. When versions disagree on the
// same text, it takes a separate row for each outcome.
struct Case
{
    std::vector<Version> versions;
    std::string text;
    std::string expected;
};

std::string range(const std::string& bounds)
{
    return "[" + bounds + "]";
}

const std::string frames = range("0,1,2,3");
const std::string stream_load = R"({"stream":{"prefetch_ms":20}})";
const std::string random_mode = R"({"random":{"seed":4}})";

TEST(StoredClipCoresOfOlderVersions, EachVersionReadsItsOwnVariants)
{
    using enum Version;
    const std::vector<Version> all = {v1, v2, v3, v5, v8, v10};
    // Every version but v1, for rows whose result depends on reading from text, such as array
    // forms.
    const std::vector<Version> text = {v2, v3, v5, v8, v10};
    // These lists are compared character for character, so the order of the names matters.
    // six_kinds extends this one, and the v10 row appends `timeline` in turn.
    const std::string five_kinds = "expected one of `audio`, `stack`, `sequence`, `choice`, `loop`";
    const std::string six_kinds = five_kinds + ", `notes`";
    const std::string audio_v1 = R"({"audio":{"asset_id":)" + id(1) + R"(,"range":)" + frames + "}}";
    const std::string audio_v3 =
        R"({"audio":{"asset_id":)" + id(1) + R"(,"range":)" + frames + R"(,"load":"in_memory"}})";
    // Negative boundaries are deliberate: note ranges are signed, while audio ranges refuse -1.
    const std::string notes_v5 = R"({"notes":{"notes":{)" + id(7) +
                                 R"(:{"start_beats":0,"length_beats":5,"pitch":60,"velocity":1}},"range":)" +
                                 range("-10,-5,0,5") + "}}";
    // In array form the outer array holds a variant's fields by position. In {"sequence":[[id]]}
    // the outer array is the field list and the inner one is `stages`. Skipped keys are not
    // type-checked either: "mode":5 passes in v1 to v5, which don't know `mode`, though 5 is no
    // valid mode for v8.
    const std::vector<Case> cases = {
        // Each variant in object form.
        {{v1, v2}, audio_v1, "ok"},
        {{v3, v5, v8, v10}, audio_v3, "ok"},
        {all, R"({"stack":{"layers":[)" + id(1) + "," + id(1) + "]}}", "ok"},
        {all, R"({"sequence":{"stages":[]}})", "ok"},
        {{v1, v2, v3, v5}, R"({"choice":{"options":[)" + id(2) + "]}}", "ok"},
        {{v8, v10}, R"({"choice":{"options":[],"mode":"selection"}})", "ok"},
        {all, R"({"loop":{}})", "ok"},
        {all, R"({"loop":{"child":null}})", "ok"},
        {all, R"({"loop":{"child":)" + id(3) + "}}", "ok"},
        {{v5, v8}, notes_v5, "ok"},
        {{v10}, R"({"notes":{"notes":{},"body_length":0}})", "ok"},
        {{v10}, R"({"timeline":{"lanes":[],"body_length":0}})", "ok"},
        // Array forms: from text only.
        {text, R"({"sequence":[[)" + id(1) + "]]}", "ok"},
        {{v1}, R"({"sequence":[[)" + id(1) + "]]}", "invalid type: sequence, expected struct variant"},
        {{v2}, R"({"audio":[)" + id(1) + "," + frames + "]}", "ok"},
        {{v3, v5, v8, v10}, R"({"audio":[)" + id(1) + "," + frames + R"(,"in_memory"]})", "ok"},
        {{v8, v10}, R"({"choice":[[],)" + random_mode + "]}", "ok"},
        {{v5, v8}, R"({"notes":[{},)" + range("0,0,0,0") + "]}", "ok"},
        {text, R"({"loop":[null]})", "ok"},
        // Short arrays name the version's record.
        {{v2},
         R"({"audio":[)" + id(1) + "]}",
         "invalid length 1, expected struct variant AnyClipCoreV1::Audio with 2 elements"},
        {{v3},
         R"({"audio":[)" + id(1) + "]}",
         "invalid length 1, expected struct variant AnyClipCoreV3::Audio with 3 elements"},
        {{v10},
         R"({"audio":[)" + id(1) + "]}",
         "invalid length 1, expected struct variant AnyClipCoreV10::Audio with 3 elements"},
        {{v2},
         R"({"loop":[]})",
         "invalid length 0, expected struct variant AnyClipCoreV1::Loop with 1 element"},
        {{v10},
         R"({"loop":[]})",
         "invalid length 0, expected struct variant AnyClipCoreV10::Loop with 1 element"},
        {{v8},
         R"({"choice":[[]]})",
         "invalid length 1, expected struct variant AnyClipCoreV8::Choice with 2 elements"},
        {{v5},
         R"({"notes":[{}]})",
         "invalid length 1, expected struct variant AnyClipCoreV5::Notes with 2 elements"},
        // Required fields, the first missing one in declaration order named.
        {all, R"({"audio":{}})", "missing field `asset_id`"},
        {all, R"({"audio":{"asset_id":)" + id(1) + "}}", "missing field `range`"},
        {{v3, v5, v8, v10}, audio_v1, "missing field `load`"},
        {all, R"({"stack":{}})", "missing field `layers`"},
        {{v8, v10}, R"({"choice":{"options":[]}})", "missing field `mode`"},
        {{v5, v8}, R"({"notes":{"range":)" + frames + "}}", "missing field `notes`"},
        // Another version's keys are skipped like any unknown key.
        {{v1, v2}, audio_v3, "ok"},
        {{v1, v2, v3, v5}, R"({"choice":{"options":[],"mode":5}})", "ok"},
        {{v10}, R"({"loop":{"child":null,"mode":"forever"}})", "ok"},
        // Another version's variants are refused with this version's list.
        {{v1, v2, v3}, notes_v5, "unknown variant `notes`, " + five_kinds},
        {{v5, v8},
         R"({"timeline":{"lanes":[],"body_length":0}})",
         "unknown variant `timeline`, " + six_kinds},
        {{v10}, R"({"lane":{}})", "unknown variant `lane`, " + six_kinds + ", `timeline`"},
        // A bare name and a second key are refused.
        {all, R"("audio")", "invalid type: unit variant, expected struct variant"},
        {text, R"({"stack":{"layers":[]},"loop":{}})", "expected value"},
        {{v1}, R"({"stack":{"layers":[]},"loop":{}})", "invalid value: map, expected map with a single key"},
        {text, R"({"stack":{"layers":[],"layers":[]}})", "duplicate field `layers`"},
        {{v10},
         R"({"notes":{"notes":{},"body_length":-1241856000}})",
         "a notes clip's `body_length` is -1 beats; it can't be negative"},
    };
    for (const Case& c : cases)
        for (Version version : c.versions)
        {
            SCOPED_TRACE(c.text);
            // Prints the enumerator's position, not the version number: v1 shows as 0, v5 as 3 and
            // v10 as 5.
            SCOPED_TRACE(static_cast<int>(version));
            EXPECT_EQ(read_core(version, c.text), c.expected);
        }
}

TEST(StoredClipCoresOfOlderVersions, RangesAreReadAndCheckedInEveryVersion)
{
    using enum Version;
    const std::string order =
        "clip range boundaries are out of order: expected head_start <= body_start <= tail_start <= tail_end";
    auto audio = [](Version version, const std::string& bounds)
    {
        // From v3 on `load` is required; without it these inputs would fail with a missing field
        // before saying anything about the range.
        std::string load = version == v1 || version == v2 ? "" : R"(,"load":"in_memory")";
        return R"({"audio":{"asset_id":)" + id(1) + R"(,"range":)" + bounds + load + "}}";
    };
    auto notes = [](const std::string& bounds) { return R"({"notes":{"notes":{},"range":)" + bounds + "}}"; };
    for (Version version : {v1, v2, v3, v5, v8, v10})
    {
        SCOPED_TRACE(static_cast<int>(version));
        bool from_text = version != v1;
        EXPECT_EQ(read_core(version, audio(version, range("0,0,0,9223372036854775807"))), "ok");
        // This value fits an unsigned 64-bit integer, so it gets past the number parsing and is
        // refused by the clip range's own limit, the signed 64-bit maximum accepted just above.
        EXPECT_EQ(
            read_core(version, audio(version, range("0,0,0,18446744073709551615"))),
            "`tail_end` is 18446744073709551615 frames; a clip range holds at most 9223372036854775807");
        EXPECT_EQ(read_core(version,
                            audio(version, R"({"head_start":0,"body_start":1,"tail_start":1,"tail_end":2})")),
                  "ok");
        EXPECT_EQ(read_core(version, audio(version, range("-1,0,0,0"))),
                  "invalid value: integer `-1`, expected u64");
        EXPECT_EQ(read_core(version, audio(version, range("0.5,1,1,1"))),
                  "invalid type: floating point `0.5`, expected u64");
        // 10 > 5 breaks head_start <= body_start. The object form below repeats the same numbers,
        // so the order check has to hold for both spellings.
        EXPECT_EQ(read_core(version, audio(version, range("10,5,20,30"))), order);
        EXPECT_EQ(
            read_core(version,
                      audio(version, R"({"head_start":10,"body_start":5,"tail_start":20,"tail_end":30})")),
            order);
        EXPECT_EQ(read_core(version, audio(version, range("0,0,0,0,0"))),
                  from_text ? "trailing characters" : "invalid length 5, expected fewer elements in array");
    }
    // Only these two versions are given notes with a `range`; the v10 rows above use `body_length`
    // instead.
    for (Version version : {v5, v8})
    {
        SCOPED_TRACE(static_cast<int>(version));
        EXPECT_EQ(read_core(version, notes(range("-10,-5,0,5"))), "ok");
        EXPECT_EQ(read_core(version, notes(range("0,-5,0,5"))), order);
        EXPECT_EQ(read_core(version, notes(range("-9223372036854775808,0,0,9223372036854775807"))), "ok");
        // One below the smallest signed 64-bit integer. The number is then treated as floating
        // point, so the error is about type, and it shows the rounded value instead of the digits
        // given.
        EXPECT_EQ(read_core(version, notes(range("-9223372036854775809,0,0,0"))),
                  "invalid type: floating point `-9223372036854776000.0`, expected i64");
    }
}

TEST(StoredClipCoresOfOlderVersions, FormsGiveOneValue)
{
    // The object puts `range` before `asset_id` on purpose: named fields may come in any order,
    // while the array below must follow declaration order.
    auto tree = base::json::parse_value(R"({"audio":{"range":[0,1,2,3],"asset_id":)" + id(1) + "}}");
    // The ASSERT checks guard the dereferences that follow; a failed one ends the test before an
    // absent value is used.
    ASSERT_TRUE(tree.ok());
    auto from_value = AnyClipCoreV1::deserialize_from_value(*tree);
    ASSERT_TRUE(from_value.ok()) << from_value.error().message;
    const std::string array = R"({"audio":[)" + id(1) + ",[0,1,2,3]]}";
    base::json::Reader reader(array);
    auto from_text = AnyClipCoreV1::deserialize(reader);
    ASSERT_TRUE(from_text.ok()) << from_text.error().message;
    EXPECT_EQ(*from_value, *from_text);
    const auto& audio = std::get<AudioCoreV1>(*from_text);
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    EXPECT_EQ(audio.range, (ClipRange<std::uint64_t>{0, 1, 2, 3}));

    const std::string choice_object =
        R"({"choice":{"mode":{"random":{"seed":9}},"options":[)" + id(2) + "]}}";
    // Both levels use positions here: the options come first, then the mode, whose seed is itself
    // given as [9]. The object form names everything and lists `mode` first.
    const std::string choice_array = R"({"choice":[[)" + id(2) + R"(],{"random":[9]}]})";
    base::json::Reader object_reader(choice_object);
    base::json::Reader array_reader(choice_array);
    auto object = AnyClipCoreV8::deserialize(object_reader);
    auto array_form = AnyClipCoreV8::deserialize(array_reader);
    ASSERT_TRUE(object.ok() && array_form.ok());
    EXPECT_EQ(*object, *array_form);
    // Equality alone would also hold if both forms lost the seed in the same way, so the value is
    // checked directly. std::get throws if the core holds another variant.
    EXPECT_EQ(std::get<RandomChoiceV8>(std::get<ChoiceCoreV12>(*object).mode).seed, 9u);
}

} // namespace document_storage_records_core_v1_to_v10_test
