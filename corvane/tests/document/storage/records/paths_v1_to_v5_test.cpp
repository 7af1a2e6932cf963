/*
 * Feeds small JSON texts to the stored input path types of three generations and checks what is
 * accepted, which error comes back, how paths order and how they print. The first generation is
 * read from an already parsed document, the other two straight from text, so the same mistake can
 * give a different message. Acceptance cases run through `read_path` and `outcome`, which reduce
 * each read to one comparable string. The ordering and printing tests build their values from JSON
 * through `path`, and so depend on the text reader working.
 */
#include "corvane/src/document/storage/records/paths_v1_to_v5.h"

#include "base/src/json/io.h"
#include "corvane/src/document/debug_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace document_storage_records_paths_v1_to_v5_test
{

using namespace corvane::document::storage::records;
using corvane::document::debug_text;

// The fixed head is 24 characters and the padded hexadecimal tail 12, so the 36 characters and the
// terminator exactly fill the buffer. The number is printed in hexadecimal: `id(1)` ends in
// `000000000001`, while `id(10)` would end in `00000000000a`.
std::string id(int n)
{
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012x", n);
    return text;
}

// Nothing is escaped, so the text must already be valid inside a JSON string. Plain letters and
// the two-byte UTF-8 characters used below are.
std::string json_string(const std::string& text)
{
    return "\"" + text + "\"";
}

// Selects the reader, not a number to compute with. The trace in the first test prints the
// enumerator's position, so a failure in `v5` shows as 2.
enum class Generation
{
    v1,
    v2,
    v5,
};

constexpr std::string_view place = " at line ";

// "ok" or the error without its place; a text's error has one, the parsed document's none.
template <class T> std::string outcome(const base::Result<T>& read, Generation generation)
{
    // Success is reduced to `ok` without looking at the value, so these cases prove acceptance
    // only. The later tests check the values that were read.
    if (read.ok())
        return "ok";
    const std::string& message = read.error().message;
    std::size_t at = message.find(place);
    if (generation == Generation::v1)
    {
        EXPECT_EQ(at, std::string::npos) << message;
        return message;
    }
    // The check does not stop the function. If the place is absent, `substr(0, npos)` returns the
    // whole message, and the caller's comparison still shows what was read.
    EXPECT_NE(at, std::string::npos) << message;
    return message.substr(0, at);
}

// Returns `ok` or the error text for one input. A syntax error in the `v1` branch comes from the
// parser before any path is read and is returned unshortened, so it would keep whatever place the
// parser gave it.
std::string read_path(Generation generation, const std::string& text)
{
    switch (generation)
    {
    case Generation::v1:
    {
        auto tree = base::json::parse_value(text);
        if (!tree.ok())
            return tree.error().message;
        return outcome(InputPathV1::deserialize_from_value(*tree), generation);
    }
    case Generation::v2:
        return outcome(base::json::read_text<InputPathV2>(text), generation);
    // Leaves the switch so that the last generation is read by the final return, which gives the
    // function a result on every route.
    case Generation::v5:
        break;
    }
    return outcome(base::json::read_text<InputPathV5>(text), generation);
}

struct Case
{
    // Picks the reader for `text`. The expected string is compared in full, so it must be exactly
    // `ok` or the complete message up to its place.
    Generation generation;
    std::string text;
    std::string expected;
};

// One list serves all three generations because they accept the same four kinds in the same
// printed order. What differs between them is the content of the parameter kinds.
const std::string four_kinds =
    "expected one of `core_input`, `instance_input`, `device_param`, `modulator_param`";

TEST(StoredInputPathsOfOlderVersions, EachGenerationReadsItsOwnShapes)
{
    using enum Generation;
    const std::string context = R"({"instance_context":{"instance":")" + id(1) + R"(","context":"tempo"}})";
    const std::string name47 = std::string(47, 'n');
    // 24 two-byte characters: 48 bytes.
    std::string name48;
    // 24 characters would fit a limit of 47 if characters were counted. The expected rejection at
    // 48 bytes shows that the capacity is measured in bytes.
    for (int i = 0; i < 24; ++i)
        name48 += "\xc3\xa9";
    // Some rules run through the rows. Unknown keys inside a kind's object are ignored, such as
    // `x` or `note`, but a repeated known key is an error. Indexes must be written as non-negative
    // integers, so `1.0` fails although its value is whole. An index key does not stand in for a
    // name key or the reverse: `param_index` given to `v5` is skipped as unknown, and the error is
    // then the missing `param`. Parameter names hold 31 bytes, against 47 for core input names.
    const std::vector<Case> cases = {
        // Every generation: a core input, its name at capacity, one byte over, a bare name, a second key.
        {v1, R"({"core_input":"bpm"})", "ok"},
        {v2, R"({"core_input":"bpm"})", "ok"},
        {v5, R"({"core_input":"bpm"})", "ok"},
        {v1, R"({"core_input":)" + json_string(name47) + "}", "ok"},
        {v2, R"({"core_input":)" + json_string(name47) + "}", "ok"},
        {v5, R"({"core_input":)" + json_string(name47) + "}", "ok"},
        {v1, R"({"core_input":)" + json_string(name48) + "}", "Exceeds buffer capacity(47 bytes)"},
        {v2, R"({"core_input":)" + json_string(name48) + "}", "Exceeds buffer capacity(47 bytes)"},
        {v5, R"({"core_input":)" + json_string(name48) + "}", "Exceeds buffer capacity(47 bytes)"},
        {v1, R"("core_input")", "invalid type: unit variant, expected newtype variant"},
        {v2, R"("core_input")", "invalid type: unit variant, expected newtype variant"},
        {v5, R"("core_input")", "invalid type: unit variant, expected newtype variant"},
        {v1, R"({"core_input":"bpm","extra":1})", "invalid value: map, expected map with a single key"},
        {v2, R"({"core_input":"bpm","extra":1})", "expected value"},
        {v5, R"({"core_input":"bpm","extra":1})", "expected value"},
        {v1, "5", "invalid type: integer `5`, expected string or map"},
        {v1, "{}", "invalid value: map, expected map with a single key"},
        // The newest kind is no kind of these generations; each lists its own four.
        {v1, context, "unknown variant `instance_context`, " + four_kinds},
        {v2, context, "unknown variant `instance_context`, " + four_kinds},
        {v5, context, "unknown variant `instance_context`, " + four_kinds},
        // Instance inputs: in the parsed document only as objects.
        {v1, R"({"instance_input":{"instance":")" + id(1) + R"(","input":")" + id(2) + R"(","x":[1]}})",
         "ok"},
        {v1, R"({"instance_input":[")" + id(1) + R"(",")" + id(2) + R"("]})",
         "invalid type: sequence, expected struct variant"},
        {v2, R"({"instance_input":[")" + id(1) + R"(",")" + id(2) + R"("]})", "ok"},
        {v5, R"({"instance_input":{"instance":")" + id(1) + R"("}})", "missing field `input`"},
        // Device parameters: by step index and parameter index, by step id and index, by step id and name.
        {v1, R"({"device_param":[")" + id(1) + R"(",0,1]})", "ok"},
        {v1, R"({"device_param":{"channel":")" + id(1) + R"(","step_index":0,"param_index":2,"x":0}})", "ok"},
        {v1, R"({"device_param":{"channel":")" + id(1) + R"(","step_index":-1,"param_index":2}})",
         "invalid value: integer `-1`, expected u64"},
        {v1, R"({"device_param":{"channel":")" + id(1) + R"(","step_index":0,"param_index":1.0}})",
         "invalid type: floating point `1.0`, expected u64"},
        {v1, R"({"device_param":[")" + id(1) + R"(",0,1,2]})",
         "invalid length 4, expected fewer elements in array"},
        {v2, R"({"device_param":{"channel":")" + id(1) + R"(","step":")" + id(2) + R"(","param_index":2}})",
         "ok"},
        {v2, R"({"device_param":[")" + id(1) + R"(",")" + id(2) + R"(",-1]})",
         "invalid value: integer `-1`, expected u64"},
        {v2, R"({"device_param":[")" + id(1) + R"(",")" + id(2) + R"(",0.5]})",
         "invalid type: floating point `0.5`, expected u64"},
        {v2, R"({"device_param":{"channel":")" + id(1) + R"(","step":")" + id(2) + R"(","param":"gain"}})",
         "missing field `param_index`"},
        {v2, R"({"device_param":[")" + id(1) + R"("]})",
         "invalid length 1, expected struct DeviceParamPathV2 with 3 elements"},
        {v5, R"({"device_param":[")" + id(1) + R"(",")" + id(2) + R"(","gain"]})", "ok"},
        {v5, R"({"device_param":[")" + id(1) + R"(",")" + id(2) + R"(",")" + std::string(31, 'p') + R"("]})",
         "ok"},
        {v5, R"({"device_param":[")" + id(1) + R"(",")" + id(2) + R"(",")" + std::string(32, 'p') + R"("]})",
         "Exceeds buffer capacity(31 bytes)"},
        {v5, R"({"device_param":{"channel":")" + id(1) + R"(","step":")" + id(2) + R"(","param_index":2}})",
         "missing field `param`"},
        // Modulator parameters: by index up to version 4, by name from version 5.
        {v1, R"({"modulator_param":{"modulator":")" + id(3) + R"(","param_index":0}})", "ok"},
        {v1, R"({"modulator_param":[")" + id(3) + R"(",0]})",
         "invalid type: sequence, expected struct variant"},
        {v2, R"({"modulator_param":[")" + id(3) + R"(",0]})", "ok"},
        {v2, R"({"modulator_param":{"modulator":")" + id(3) + R"(","param_index":-1}})",
         "invalid value: integer `-1`, expected u64"},
        {v2, R"({"modulator_param":{"modulator":")" + id(3) + R"(","param":"frequency"}})",
         "missing field `param_index`"},
        {v5, R"({"modulator_param":{"modulator":")" + id(3) + R"(","param":"frequency","note":"x"}})", "ok"},
        {v5, R"({"modulator_param":{"modulator":")" + id(3) + R"(","param_index":0}})",
         "missing field `param`"},
        {v5, R"({"modulator_param":[")" + id(3) + R"(",")" + std::string(32, 'f') + R"("]})",
         "Exceeds buffer capacity(31 bytes)"},
        {v5, R"({"modulator_param":{"modulator":")" + id(3) + R"(","param":"a","param":"b"}})",
         "duplicate field `param`"},
    };
    for (const Case& c : cases)
    {
        // Both traces are needed to identify a failing row, since several generations are given
        // the same text.
        SCOPED_TRACE(c.text);
        SCOPED_TRACE(static_cast<int>(c.generation));
        EXPECT_EQ(read_path(c.generation, c.text), c.expected);
    }
}

// Compares values rather than mere acceptance. The indexes 3 and 4 differ so that swapping the
// step and parameter positions would be noticed.
TEST(StoredInputPathsOfOlderVersions, ArrayAndObjectFormsReadTheSamePath)
{
    auto tree = base::json::parse_value(R"({"device_param":[")" + id(1) + R"(",3,4]})");
    ASSERT_TRUE(tree.ok());
    auto from_array = InputPathV1::deserialize_from_value(*tree);
    ASSERT_TRUE(from_array.ok()) << from_array.error().message;
    EXPECT_EQ(*from_array, InputPathV1(DeviceParamPathV1{{base::json::parse_uuid(id(1)).value()}, 3, 4}));

    auto v2_array = base::json::read_text<InputPathV2>(R"({"modulator_param":[")" + id(3) + R"(",7]})");
    // The keys are written in the opposite order to the array's positions, so a reader that took
    // object members by position would fail here.
    auto v2_object = base::json::read_text<InputPathV2>(
        R"({"modulator_param":{"param_index":7,"modulator":")" + id(3) + "\"}}");
    // Stops the test before either result is dereferenced, because a failed read holds no path.
    ASSERT_TRUE(v2_array.ok() && v2_object.ok());
    EXPECT_EQ(*v2_array, *v2_object);
    // Equality alone would also hold if both forms were misread alike, so the number itself is
    // checked. The `std::get` also demands that this alternative is the active one, and throws
    // otherwise.
    EXPECT_EQ(std::get<ModulatorParamPathV1>(*v2_array).param_index, 7u);
}

// Gives the ordering and printing tests a value from JSON. A failed read is recorded but does not
// end the test: a default path is returned, so later comparisons in the same test may fail as a
// consequence.
InputPathV5 path(const std::string& text)
{
    auto read = base::json::read_text<InputPathV5>(text);
    EXPECT_TRUE(read.ok()) << text << ": " << read.error().message;
    return read.ok() ? *read : InputPathV5{};
}

// This builder and the three after it splice their arguments in unescaped, so a quote within a
// name must arrive already escaped for JSON.
std::string core(const std::string& name)
{
    return R"({"core_input":")" + name + "\"}";
}
std::string instance(const std::string& a, const std::string& b)
{
    return R"({"instance_input":[")" + a + R"(",")" + b + "\"]}";
}
std::string device(const std::string& channel, const std::string& step, const std::string& param)
{
    return R"({"device_param":[")" + channel + R"(",")" + step + R"(",")" + param + "\"]}";
}
std::string modulator(const std::string& id_text, const std::string& param)
{
    return R"({"modulator_param":[")" + id_text + R"(",")" + param + "\"]}";
}

// The order is by kind first: core input, instance input, device parameter, modulator parameter.
// Within a kind the fields decide in turn, and a later field matters only when the earlier ones
// are equal.
TEST(StoredInputPathsOfOlderVersions, TaggedIdPairOrderComparesKindThenFields)
{
    // Each row's first path orders before its second.
    const std::string high = "80000000-0000-4000-8000-000000000000";
    // Starts with a smaller byte than `high` but ends in larger ones, so it comes first only if
    // ids compare from the front. Treating bytes as signed would also reverse the pair, since 0x80
    // would turn negative.
    const std::string low = "7f000000-0000-4000-8000-ffffffffffff";
    // The first three rows give the earlier kind the larger fields, so only the kind can decide.
    // Names compare by unsigned byte: `B` is 0x42 and precedes `a` at 0x61, 0x7f precedes 0xc3,
    // and a prefix such as `gain` precedes `gain_db`.
    const std::vector<std::pair<std::string, std::string>> ordered = {
        {core("zzz"), instance(id(0), id(0))},
        {instance(high, high), device(id(0), id(0), "")},
        {device(high, high, "zz"), modulator(id(0), "")},
        {core("B"), core("a")},
        {core("a"), core("ab")},
        {core(""), core("a")},
        {core("\x7f"), core("\xc3\xa9")},
        {instance(low, high), instance(high, low)},
        {instance(id(1), id(1)), instance(id(1), id(2))},
        {device(id(1), id(9), "z"), device(id(2), id(0), "a")},
        {device(id(1), id(1), "z"), device(id(1), id(2), "a")},
        {device(id(1), id(1), "gain"), device(id(1), id(1), "gain_db")},
        {modulator(id(1), "rate2"), modulator(id(2), "rate")},
        {modulator(id(1), "rate"), modulator(id(1), "rate2")},
    };
    for (const auto& [first, second] : ordered)
    {
        SCOPED_TRACE(first + " < " + second);
        // Each pair is compared both ways and each path with itself, so a comparison that always
        // answered `less` would fail. The equality operators are checked alongside to keep them in
        // agreement with the ordering.
        EXPECT_EQ(tagged_id_pair_cmp(path(first), path(second)), std::strong_ordering::less);
        EXPECT_EQ(tagged_id_pair_cmp(path(second), path(first)), std::strong_ordering::greater);
        EXPECT_NE(path(first), path(second));
        EXPECT_EQ(tagged_id_pair_cmp(path(first), path(first)), std::strong_ordering::equal);
        EXPECT_EQ(path(second), path(second));
    }
    // The same fields written in the other form are the same path.
    EXPECT_EQ(path(device(id(1), id(2), "gain")), path(R"({"device_param":{"param":"gain","step":")" + id(2) +
                                                       R"(","channel":")" + id(1) + "\"}}"));
}

// The printed shape follows the kind: a core input and a device parameter wrap one value in
// parentheses, while the other two print their fields in braces.
TEST(StoredInputPathsOfOlderVersions, DebugTextNamesEveryField)
{
    EXPECT_EQ(debug_text(path(core("bpm"))), "CoreInput(CoreInputId(\"bpm\"))");
    EXPECT_EQ(debug_text(path(instance(id(1), id(2)))),
              "InstanceInput { instance: InstanceId(00000000-0000-4000-8000-000000000001), input: "
              "ClipInputId(00000000-0000-4000-8000-000000000002) }");
    EXPECT_EQ(
        debug_text(path(device(id(1), id(2), "cutoff_hz"))),
        "DeviceParam(DeviceParamPathV5 { channel: ChannelId(00000000-0000-4000-8000-000000000001), step: "
        "StepId(00000000-0000-4000-8000-000000000002), param: DeviceParamId(\"cutoff_hz\") })");
    // The C++ literal holds `fre\"q`, which JSON reads as a name with a bare quote. The debug text
    // escapes that quote again, so the expected output has the backslash back.
    EXPECT_EQ(debug_text(path(modulator(id(3), "fre\\\"q"))),
              "ModulatorParam { modulator: ModulatorId(00000000-0000-4000-8000-000000000003), param: "
              "ModulatorParamId(\"fre\\\"q\") }");
}

} // namespace document_storage_records_paths_v1_to_v5_test
