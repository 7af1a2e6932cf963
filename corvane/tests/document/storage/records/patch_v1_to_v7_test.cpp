/*
 * Reads older patches, input values and placed instances from JSON text and from a parsed
 * document, and compares the outcomes. Patches of versions 1 and 2 share one record type and
 * differ only in the route, tree or text, while version 5 has its own type and is read from text.
 * Helpers build the JSON from numbered ids and reduce a result to "ok" or its message without the
 * position. Table tests cover what is accepted or refused, and the remaining tests check the
 * values kept, above all when a key is repeated.
 */
#include "corvane/src/document/storage/records/patch_v1_to_v7.h"

#include "base/src/json/io.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace document_storage_records_patch_v1_to_v7_test
{

using namespace corvane::document::storage::records;

// A UUID that ends in n as 12 hexadecimal digits, so id(10) ends in 00000000000a. The JSON quotes
// are included, which lets it serve as a key or as a value.
std::string id(int n)
{
    // 36 characters of UUID, 2 quotes and the terminating zero make 39.
    char text[39];
    std::snprintf(text, sizeof text, "\"00000000-0000-4000-8000-%012x\"", n);
    return text;
}

constexpr std::string_view place = " at line ";

// Cuts the position off a message read from text and expects none in one read from a tree. The
// flag has to match the route that produced the result, or the check inside fails.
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
    EXPECT_NE(at, std::string::npos) << message;
    // With no position found, npos makes this the whole message, so it still reaches the
    // comparison.
    return message.substr(0, at);
}

// Failures print these as 0, 1 and 2, so 2 stands for v5.
enum class Version
{
    v1,
    v2,
    v5,
};

// The patch of the version read from text (versions 2 and 5) or from the parsed document (version 1).
std::string read_patch(Version version, const std::string& text)
{
    if (version == Version::v1)
    {
        auto tree = base::json::parse_value(text);
        // A syntax error comes from the parser, not from the patch reader, and is returned whole.
        if (!tree.ok())
            return tree.error().message;
        return outcome(PatchV1::deserialize_from_value(*tree), false);
    }
    base::json::Reader reader(text);
    // Version 2 reads into the same PatchV1 as version 1; only the route differs. That is why some
    // rows below separate the two even though the record is one.
    if (version == Version::v2)
        return outcome(PatchV1::deserialize(reader), true);
    return outcome(PatchV5::deserialize(reader), true);
}

// Wraps a content value in a patch that is valid otherwise: one modulator with a null name, listed
// in `order`. An error can then come from the content alone.
std::string patch_with(const std::string& content)
{
    return R"({"modulators":{)" + id(1) + R"(:{"name":null,"content":)" + content + R"(}},"order":[)" +
           id(1) + "]}";
}

struct Case
{
    // The versions for which this one expectation holds. Content on which they disagree gets
    // several rows.
    std::vector<Version> versions;
    std::string content;
    std::string expected;
};

TEST(StoredPatchesOfOlderVersions, EveryContentKindInItsForms)
{
    using enum Version;
    const std::vector<Version> all = {v1, v2, v5};
    const std::string number = R"({"number_input":{"min":0,"max":1,"default_value":0.5,"bipolar":false}})";
    // `bool_input` and `random` may be arrays in text but not in a tree. Version 5 adds a required
    // `seed`, an unsigned 64-bit number whose largest value, 18446744073709551615, must still fit.
    // For `number_input` a minimum above the maximum is accepted, but the span must fit a float,
    // whose limit is about 3.4e38: from -3e38 to 3e38 is 6e38 and fails, from -1e38 to 1e38 is
    // 2e38 and passes.
    const std::vector<Case> cases = {
        {all, number, "ok"},
        {all, R"({"number_input":[true,0.5,0,1]})", "ok"},
        {all, R"({"number_input":[true,0.5,0]})", "invalid length 3, expected struct Fields with 4 elements"},
        {all, R"({"bool_input":{"default_value":true}})", "ok"},
        {{v2, v5}, R"({"bool_input":[true]})", "ok"},
        {{v1}, R"({"bool_input":[true]})", "invalid type: sequence, expected struct variant"},
        {{v1, v2}, R"({"random":{"bipolar":true}})", "ok"},
        {{v2}, R"({"random":[true]})", "ok"},
        {{v1}, R"({"random":[true]})", "invalid type: sequence, expected struct variant"},
        {{v5}, R"({"random":{"bipolar":true}})", "missing field `seed`"},
        {{v5}, R"({"random":[true,7]})", "ok"},
        {{v5}, R"({"random":{"bipolar":true,"seed":18446744073709551615}})", "ok"},
        {{v5}, R"({"random":{"bipolar":true,"seed":-1}})", "invalid value: integer `-1`, expected u64"},
        {{v5},
         R"({"random":{"bipolar":true,"seed":1.5}})",
         "invalid type: floating point `1.5`, expected u64"},
        {all, R"({"lfo":{"frequency":2,"bipolar":true}})", "ok"},
        {all, R"({"lfo":[1.5,true]})", "ok"},
        {all, R"({"lfo":{"frequency":2}})", "missing field `bipolar`"},
        {all, R"("lfo")", "invalid type: unit variant, expected newtype variant"},
        {{v2},
         R"({"gate":{}})",
         "unknown variant `gate`, expected one of `number_input`, `bool_input`, `random`, `lfo`"},
        {all, "null", "invalid type: null, expected string or map"},
        // The number-input checks, reached from both versions' patches.
        {all, R"({"number_input":{"min":10,"max":0,"default_value":50,"bipolar":false}})", "ok"},
        {all, R"({"number_input":{"min":-3e38,"max":3e38,"default_value":0,"bipolar":false}})",
         "the span between `min` and `max` overflows f32"},
        {all, R"({"number_input":{"min":-1e38,"max":1e38,"default_value":0,"bipolar":false}})", "ok"},
        {all, R"({"number_input":{"min":0,"max":1,"default_value":1e39,"bipolar":false}})",
         "expected a finite number within f32 range"},
        {all, R"({"number_input":[false,0,1e39,3e38]})", "expected a finite number within f32 range"},
    };
    for (const Case& c : cases)
        for (Version version : c.versions)
        {
            SCOPED_TRACE(c.content);
            // Stacks on the trace above, so a failure shows both content and version.
            SCOPED_TRACE(static_cast<int>(version));
            // Copied because the expectation may be swapped for text below while the row still
            // serves its other versions.
            std::string expected = c.expected;
            // Text reading names the place of an unexpected value differently from a parsed tree.
            if (version != v1 && expected == "invalid type: null, expected string or map")
                expected = "expected value";
            EXPECT_EQ(read_patch(version, patch_with(c.content)), expected);
        }
}

TEST(StoredPatchesOfOlderVersions, ModulatorsAreReadAsWritten)
{
    // Has no `name` key at all, which is accepted just as a null name is.
    const std::string lfo = R"({"content":{"lfo":[1,true]}})";
    const std::string named = R"({"name":"wobble","content":{"lfo":[2,false]}})";
    // One id twice: the later modulator stays; "order" names an absent id and one id twice.
    const std::string patch = R"({"order":[)" + id(9) + "," + id(1) + "," + id(1) + R"(],"modulators":{)" +
                              id(1) + ":" + lfo + "," + id(1) + ":" + named + "}}";
    // A reader advances through its text, so each read in this test starts with a new one.
    base::json::Reader reader(patch);
    auto v2 = PatchV1::deserialize(reader);
    ASSERT_TRUE(v2.ok()) << v2.error().message;
    ASSERT_EQ(v2->modulators.size(), 1u);
    EXPECT_EQ(v2->modulators.begin()->second.name, std::optional<std::string>("wobble"));
    // All three entries stay. The list is neither rid of repeats nor checked against the
    // modulators present.
    EXPECT_EQ(v2->order.size(), 3u);

    base::json::Reader v5_reader(patch);
    auto v5 = PatchV5::deserialize(v5_reader);
    ASSERT_TRUE(v5.ok()) << v5.error().message;
    // Only the order is compared, as the two patches are of different types.
    EXPECT_EQ(v5->order, v2->order);

    auto tree = base::json::parse_value(patch);
    ASSERT_TRUE(tree.ok());
    auto v1 = PatchV1::deserialize_from_value(*tree);
    ASSERT_TRUE(v1.ok()) << v1.error().message;
    // Both are PatchV1, so the two routes can be compared whole, repeated key included.
    EXPECT_EQ(*v1, *v2);

    // The modulator map can also be read without a patch around it. The same text goes through the
    // text reader, the tree reader and the version 5 reader.
    const std::string modulators = "{" + id(2) + ":" + lfo + "}";
    base::json::Reader map_reader(modulators);
    auto map = read_patch_modulators_v1(map_reader);
    ASSERT_TRUE(map.ok()) << map.error().message;
    auto map_tree = base::json::parse_value(modulators);
    ASSERT_TRUE(map_tree.ok());
    auto map_from_value = read_patch_modulators_v1_from_value(*map_tree);
    ASSERT_TRUE(map_from_value.ok()) << map_from_value.error().message;
    EXPECT_EQ(*map, *map_from_value);
    base::json::Reader v5_map_reader(modulators);
    auto v5_map = read_patch_modulators_v5(v5_map_reader);
    ASSERT_TRUE(v5_map.ok()) << v5_map.error().message;
    // std::get throws if the content is of another kind, so this checks the kind as well as the
    // value. Version 5 still holds the lfo of version 1.
    EXPECT_EQ(std::get<LfoModulatorV1>(v5_map->begin()->second.content).frequency, 1.0f);

    EXPECT_EQ(read_patch(Version::v2, R"({"modulators":[],"order":[]})"),
              "invalid type: sequence, expected a map");
    EXPECT_EQ(read_patch(Version::v5, R"({"modulators":{}})"), "missing field `order`");
    // A patch may itself be an array, with the modulators first and the order second.
    EXPECT_EQ(read_patch(Version::v1, R"([{},[]])"), "ok");
}

TEST(StoredInputValuesOfOlderVersions, OnlyBooleansAndNumbers)
{
    // One expectation is enough, since these rows must end alike from text and from a tree.
    struct Row
    {
        std::string text;
        std::string expected;
    };
    // `number` takes whole numbers too, and 1e39 passes here although the same value is refused in
    // a `number_input`.
    const std::vector<Row> rows = {
        {R"({"bool":true})", "ok"},
        {R"({"number":1.5})", "ok"},
        {R"({"number":3})", "ok"},
        {R"({"number":1e39})", "ok"},
        {R"({"decimal":1.5})", "unknown variant `decimal`, expected `bool` or `number`"},
        {R"({"integer":1})", "unknown variant `integer`, expected `bool` or `number`"},
        {R"({"modulator":"x"})", "unknown variant `modulator`, expected `bool` or `number`"},
        {R"({"bool":1})", "invalid type: integer `1`, expected a boolean"},
        {R"("bool")", "invalid type: unit variant, expected newtype variant"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text);
        base::json::Reader reader(row.text);
        EXPECT_EQ(outcome(InputValueV1::deserialize(reader), true), row.expected);
        auto tree = base::json::parse_value(row.text);
        ASSERT_TRUE(tree.ok());
        EXPECT_EQ(outcome(InputValueV1::deserialize_from_value(*tree), false), row.expected);
    }
    auto tree = base::json::parse_value(R"({"number":1e39})");
    ASSERT_TRUE(tree.ok());
    auto infinite = InputValueV1::deserialize_from_value(*tree);
    ASSERT_TRUE(infinite.ok());
    // 1e39 lies beyond the range of a float and becomes infinity, which explains the "ok" in the
    // table.
    EXPECT_TRUE(std::isinf(std::get<float>(*infinite)));
    // Forms that only a parsed tree or only a text refuses in its own words.
    auto empty = base::json::parse_value("{}");
    ASSERT_TRUE(empty.ok());
    // An empty object names no variant, and the tree reader reports it with the message it also
    // uses for several keys.
    EXPECT_EQ(outcome(InputValueV1::deserialize_from_value(*empty), false),
              "invalid value: map, expected map with a single key");
    base::json::Reader two_keys(R"({"bool":true,"number":1})");
    // The text reader takes `bool` and its value, then expects the object to close and meets a
    // second key instead.
    EXPECT_EQ(outcome(InputValueV1::deserialize(two_keys), true), "expected value");
}

// Sends one text down either route. The static readers of InstanceV1 return a map from instance id
// to record, not one instance.
std::string read_instances(bool from_text, const std::string& text)
{
    if (from_text)
    {
        base::json::Reader reader(text);
        return outcome(InstanceV1::deserialize(reader), true);
    }
    auto tree = base::json::parse_value(text);
    if (!tree.ok())
        return tree.error().message;
    return outcome(InstanceV1::deserialize_from_value(*tree), false);
}

TEST(StoredInstancesOfOlderVersions, InstanceMapsOfBothForms)
{
    // Two expectations, because the routes differ for a surplus element and for a repeated key.
    struct Row
    {
        std::string text;
        std::string from_text;
        std::string from_value;
    };
    // Two input values of different types, used to fill the second element of an array-form
    // instance.
    const std::string values = "{" + id(5) + R"(:{"number":0.5},)" + id(6) + R"(:{"bool":false}})";
    // An unknown key such as `context_values` is skipped. `clip` given twice is refused in text,
    // but in a tree the repeat is gone before the reader runs, so that column says "ok". A bad id
    // fails with the same message as an instance key or as an input value key.
    const std::vector<Row> rows = {
        {"{}", "ok", "ok"},
        {"{" + id(1) + R"(:{"clip":)" + id(2) + R"(,"input_values":{}}})", "ok", "ok"},
        {"{" + id(1) + ":[" + id(2) + "," + values + "]}", "ok", "ok"},
        {"{" + id(1) + R"(:{"clip":)" + id(2) + R"(,"input_values":{},"context_values":{}}})", "ok", "ok"},
        {"{" + id(1) + R"(:{"clip":)" + id(2) + "}}", "missing field `input_values`",
         "missing field `input_values`"},
        {"{" + id(1) + ":{}}", "missing field `clip`", "missing field `clip`"},
        {"{" + id(1) + ":[" + id(2) + "]}", "invalid length 1, expected struct InstanceV1 with 2 elements",
         "invalid length 1, expected struct InstanceV1 with 2 elements"},
        {"{" + id(1) + ":[" + id(2) + ",{},1]}", "trailing characters",
         "invalid length 3, expected fewer elements in array"},
        {"{" + id(1) + R"(:{"clip":)" + id(2) + R"(,"clip":)" + id(2) + R"(,"input_values":{}}})",
         "duplicate field `clip`", "ok"},
        {"{" + id(1) + R"(:{"clip":)" + id(2) + R"(,"input_values":{)" + id(5) + R"(:{"decimal":1.5}}}})",
         "unknown variant `decimal`, expected `bool` or `number`",
         "unknown variant `decimal`, expected `bool` or `number`"},
        {R"({"x":{"clip":)" + id(2) + R"(,"input_values":{}}})",
         "UUID parsing failed: invalid character: expected a hexadecimal digit or `-`, found `x` at 1",
         "UUID parsing failed: invalid character: expected a hexadecimal digit or `-`, found `x` at 1"},
        {"{" + id(1) + R"(:{"clip":)" + id(2) + R"(,"input_values":{"y":{"bool":true}}}})",
         "UUID parsing failed: invalid character: expected a hexadecimal digit or `-`, found `y` at 1",
         "UUID parsing failed: invalid character: expected a hexadecimal digit or `-`, found `y` at 1"},
        {"[]", "invalid type: sequence, expected a map", "invalid type: sequence, expected a map"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(read_instances(true, row.text), row.from_text);
        EXPECT_EQ(read_instances(false, row.text), row.from_value);
    }
}

// Repeats a key on two levels, the instance id and, within the later record, an input value id.
// Map keys may repeat in text, unlike the named fields of a record.
TEST(StoredInstancesOfOlderVersions, RepeatedInstanceIdKeepsTheLaterRecord)
{
    // The first record is an object with clip 2, the second an array with clip 3, so the clip
    // shows which one was kept.
    const std::string text = "{" + id(1) + R"(:{"clip":)" + id(2) + R"(,"input_values":{}},)" + id(1) + ":[" +
                             id(3) + ",{" + id(5) + R"(:{"bool":true},)" + id(5) + R"(:{"number":2}}]})";
    base::json::Reader reader(text);
    auto from_text = InstanceV1::deserialize(reader);
    ASSERT_TRUE(from_text.ok()) << from_text.error().message;
    ASSERT_EQ(from_text->size(), 1u);
    // Refers into the map held by from_text, which lives to the end of the test.
    const InstanceV1& kept = from_text->begin()->second;
    // id() includes the JSON quotes and to_string() does not, so they are added for the
    // comparison.
    EXPECT_EQ('"' + kept.clip.to_string() + '"', id(3));
    ASSERT_EQ(kept.input_values.size(), 1u);
    // The later value replaces the earlier one even though it changes from a boolean to a number.
    EXPECT_EQ(kept.input_values.begin()->second, InputValueV1(2.0f));
    // The same records from the parsed document, where a repeated key already kept its last value.
    auto tree = base::json::parse_value(text);
    ASSERT_TRUE(tree.ok());
    auto from_value = InstanceV1::deserialize_from_value(*tree);
    ASSERT_TRUE(from_value.ok()) << from_value.error().message;
    // Both routes must settle on the same records, although one drops repeats while reading and
    // the other while parsing.
    EXPECT_EQ(*from_value, *from_text);
}

} // namespace document_storage_records_patch_v1_to_v7_test
