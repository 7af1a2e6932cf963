#include "corvane/src/document/storage/records/connections_v1_to_v12.h"

#include "base/src/json/io.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

namespace document_storage_records_connections_v1_to_v12_test
{

using namespace corvane::document::storage::records;
using corvane::document::CoreInputId;

std::string id(int n)
{
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012x", n);
    return text;
}

std::string text_of(int n)
{
    return "\"" + id(n) + "\"";
}

enum class Version
{
    v1,
    v2,
    v4,
    v5,
    v8,
    v11,
};
constexpr Version every_version[] = {Version::v1, Version::v2, Version::v4,
                                     Version::v5, Version::v8, Version::v11};

// Calls `f` with the record type of the version.
template <class F> auto with_record(Version version, F f)
{
    switch (version)
    {
    case Version::v1:
        return f(std::type_identity<ConnectionsV1>{});
    case Version::v2:
        return f(std::type_identity<ConnectionsV2>{});
    case Version::v4:
        return f(std::type_identity<ConnectionsV4>{});
    case Version::v5:
        return f(std::type_identity<ConnectionsV5>{});
    case Version::v8:
        return f(std::type_identity<ConnectionsV8>{});
    case Version::v11:
        break;
    }
    return f(std::type_identity<ConnectionsV11>{});
}

template <class T> base::Result<T> read_record(const std::string& text)
{
    if constexpr (std::is_same_v<T, ConnectionsV1>)
    {
        auto tree = base::json::parse_value(text);
        if (!tree.ok())
            return base::fail(std::move(tree).error());
        return ConnectionsV1::deserialize_from_value(*tree);
    }
    else
        return base::json::read_text<T>(text);
}

constexpr std::string_view place = " at line ";

// "ok" or the error without its place; a text's error has one, the parsed document's none.
template <class T> std::string outcome(const base::Result<T>& read)
{
    if (read.ok())
        return "ok";
    const std::string& message = read.error().message;
    std::size_t at = message.find(place);
    if (std::is_same_v<T, ConnectionsV1>)
    {
        EXPECT_EQ(at, std::string::npos) << message;
        return message;
    }
    EXPECT_NE(at, std::string::npos) << message;
    return message.substr(0, at);
}

struct Read
{
    std::string outcome;
    std::size_t output_count = 0;
};

Read read_connections(Version version, const std::string& text)
{
    return with_record(version,
                       [&]<class T>(std::type_identity<T>)
                       {
                           auto read = read_record<T>(text);
                           return Read{outcome(read), read.ok() ? read->outputs.size() : 0};
                       });
}

bool has_bases(Version version)
{
    return version != Version::v1 && version != Version::v2;
}

// A record of the version in object form with `outputs` and empty other lists.
std::string with_outputs(Version version, const std::string& outputs)
{
    return std::string(R"({"inputs":[],)") + (has_bases(version) ? R"("bases":[],)" : "") + R"("outputs":)" +
           outputs + "}";
}

const std::string core_main = R"({"core_output":"main"})";
const std::string instance_out = R"({"instance_output":{"instance":)" + text_of(3) + R"(,"output":"out"}})";

std::string entry(int channel, const std::string& source)
{
    return "[" + text_of(channel) + "," + source + "]";
}

TEST(StoredConnectionsOfOlderVersions, ASourceUnderTwoChannelsIsKeptUpToVersionFour)
{
    const std::string core_twice = "[" + entry(1, core_main) + "," + entry(2, core_main) + "]";
    const std::string instance_twice = "[" + entry(1, instance_out) + "," + entry(2, instance_out) + "]";
    const std::string two_into_one = "[" + entry(1, core_main) + "," + entry(1, instance_out) + "]";
    const std::string core_repeat = "CoreOutput(OutputId(\"main\")) is listed more than once";
    const std::string instance_repeat = "InstanceOutput { instance: InstanceId(" + id(3) +
                                        "), output: OutputId(\"out\") } is listed more than once";
    for (Version version : every_version)
    {
        SCOPED_TRACE(static_cast<int>(version));
        bool kept = !has_bases(version) || version == Version::v4;
        Read core = read_connections(version, with_outputs(version, core_twice));
        EXPECT_EQ(core.outcome, kept ? "ok" : core_repeat);
        EXPECT_EQ(core.output_count, kept ? 2u : 0u);
        Read instance = read_connections(version, with_outputs(version, instance_twice));
        EXPECT_EQ(instance.outcome, kept ? "ok" : instance_repeat);
        Read shared = read_connections(version, with_outputs(version, two_into_one));
        EXPECT_EQ(shared.outcome, "ok");
        EXPECT_EQ(shared.output_count, 2u);
    }
}

TEST(StoredConnectionsOfOlderVersions, MalformedOutputEntriesAreRefusedWhereTheyStand)
{
    struct Case
    {
        std::string outputs;
        std::string from_text;
        std::string from_document;
    };
    const std::vector<Case> cases = {
        {"[]", "ok", "ok"},
        {"{}", "invalid type: map, expected a sequence", "invalid type: map, expected a sequence"},
        {"[{}]", "invalid type: map, expected a tuple of size 2",
         "invalid type: map, expected a tuple of size 2"},
        {"[[]]", "invalid length 0, expected a tuple of size 2",
         "invalid length 0, expected a tuple of size 2"},
        {"[[" + text_of(1) + "]]", "invalid length 1, expected a tuple of size 2",
         "invalid length 1, expected a tuple of size 2"},
        {"[[" + text_of(1) + "," + core_main + ",1]]", "trailing characters",
         "invalid length 3, expected fewer elements in array"},
        // Reversed: the source stands where the channel belongs.
        {"[[" + core_main + "," + text_of(1) + "]]", "invalid type: map, expected a formatted UUID string",
         "invalid type: map, expected a formatted UUID string"},
        // A malformed entry after a repeated source: every entry is read before any is compared.
        {"[" + entry(1, core_main) + "," + entry(2, core_main) + ",[1]]",
         "invalid type: integer `1`, expected a formatted UUID string",
         "invalid type: integer `1`, expected a formatted UUID string"},
        {"[" + entry(1, R"("core_output")") + "]", "invalid type: unit variant, expected newtype variant",
         "invalid type: unit variant, expected newtype variant"},
        {"[" + entry(1, "5") + "]", "expected value", "invalid type: integer `5`, expected string or map"},
        {"[" + entry(1, R"({"core_output":"a","instance_output":[]})") + "]", "expected value",
         "invalid value: map, expected map with a single key"},
        {"[" + entry(1, R"({"instance_output":[)" + text_of(3) + R"(,"out"]})") + "]", "ok",
         "invalid type: sequence, expected struct variant"},
        {"[" + entry(1, R"({"instance_output":{"instance":)" + text_of(3) + "}}") + "]",
         "missing field `output`", "missing field `output`"},
        {"[" + entry(1, R"({"core_output":")" + std::string(48, 'o') + "\"}") + "]",
         "Exceeds buffer capacity(47 bytes)", "Exceeds buffer capacity(47 bytes)"},
    };
    for (const Case& c : cases)
        for (Version version : every_version)
        {
            SCOPED_TRACE(c.outputs);
            SCOPED_TRACE(static_cast<int>(version));
            const std::string& expected = version == Version::v1 ? c.from_document : c.from_text;
            EXPECT_EQ(read_connections(version, with_outputs(version, c.outputs)).outcome, expected);
        }
}

TEST(StoredConnectionsOfOlderVersions, OutputReadersOfEachForm)
{
    const std::string list = "[" + entry(2, core_main) + "," + entry(1, core_main) + "]";
    base::json::Reader pairs_reader(list);
    auto pairs = read_channel_source_pairs(pairs_reader);
    ASSERT_TRUE(pairs.ok()) << pairs.error().message;
    ASSERT_EQ(pairs->size(), 2u);
    EXPECT_EQ((*pairs)[0].first.to_string(), id(2));
    EXPECT_EQ((*pairs)[1].first.to_string(), id(1));

    base::json::Reader map_reader(list);
    auto map = read_channel_source_map(map_reader);
    ASSERT_FALSE(map.ok());
    EXPECT_EQ(map.error().message,
              "CoreOutput(OutputId(\"main\")) is listed more than once at line 1 column 129");

    auto tree = base::json::parse_value(list);
    ASSERT_TRUE(tree.ok());
    auto from_value = read_channel_source_pairs_from_value(*tree);
    ASSERT_TRUE(from_value.ok()) << from_value.error().message;
    EXPECT_EQ(*from_value, *pairs);

    auto source_tree =
        base::json::parse_value(R"({"instance_output":{"output":"o","instance":)" + text_of(4) + "}}");
    ASSERT_TRUE(source_tree.ok());
    auto source = ChannelSourceV1::deserialize_from_value(*source_tree);
    ASSERT_TRUE(source.ok()) << source.error().message;
    EXPECT_EQ(std::get<InstanceOutputV1>(*source).output.view(), "o");
}

const std::string number_mapping = R"({"type":"number","depth":0.5})";
const std::string bool_mapping = R"({"type":"bool"})";

// One full record of each version in object form and the same in array form.
struct Forms
{
    Version version;
    std::string object;
    std::string array;
    std::string count_text;
    std::string first_key;
};

std::vector<Forms> forms()
{
    const std::string output = entry(9, core_main);
    const std::string v1_path =
        R"({"device_param":{"channel":)" + text_of(1) + R"(,"step_index":0,"param_index":2}})";
    const std::string v2_path = R"({"device_param":[)" + text_of(1) + "," + text_of(2) + ",2]}";
    const std::string v5_path = R"({"device_param":[)" + text_of(1) + "," + text_of(2) + R"(,"gain"]})";
    const std::string context_path = R"({"instance_context":[)" + text_of(4) + R"(,"tempo"]})";
    const std::string v1_source = R"({"modulator":)" + text_of(5) + R"(,"mapping":)" + number_mapping + "}";
    const std::string v1_source_array = "[" + text_of(5) + "," + number_mapping + "]";
    const std::string v8_source =
        R"({"source":{"input":)" + text_of(6) + R"(},"mapping":)" + bool_mapping + "}";
    const std::string v8_source_array = R"([{"input":)" + text_of(6) + "}," + bool_mapping + "]";
    const std::string v11_source = R"({"source":{"context":"tempo"},"mapping":)" + bool_mapping + "}";
    const std::string v11_source_array = R"([{"context":"tempo"},)" + bool_mapping + "]";
    auto pair = [](const std::string& a, const std::string& b) { return "[[" + a + "," + b + "]]"; };
    auto list = [](const std::string& a) { return "[" + a + "]"; };
    return {
        {Version::v1,
         R"({"outputs":)" + list(output) + R"(,"inputs":)" + pair(v1_path, list(v1_source)) + "}",
         "[" + pair(v1_path, list(v1_source_array)) + "," + list(output) + "]",
         "invalid length 1, expected struct ConnectionsV1 with 2 elements", "inputs"},
        {Version::v2,
         R"({"outputs":)" + list(output) + R"(,"x":{"y":[]},"inputs":)" + pair(v2_path, list(v1_source)) +
             "}",
         "[" + pair(v2_path, list(v1_source_array)) + "," + list(output) + "]",
         "invalid length 1, expected struct ConnectionsV2 with 2 elements", "inputs"},
        {Version::v4,
         R"({"bases":)" + pair(v2_path, text_of(5)) + R"(,"outputs":)" + list(output) + R"(,"inputs":)" +
             pair(v2_path, list(v1_source)) + "}",
         "[" + pair(v2_path, list(v1_source_array)) + "," + pair(v2_path, text_of(5)) + "," + list(output) +
             "]",
         "invalid length 1, expected struct ConnectionsV4 with 3 elements", "inputs"},
        {Version::v5,
         R"({"inputs":)" + pair(v5_path, list(v1_source)) + R"(,"outputs":)" + list(output) + R"(,"bases":)" +
             pair(v5_path, text_of(5)) + "}",
         "[" + pair(v5_path, list(v1_source_array)) + "," + pair(v5_path, text_of(5)) + "," + list(output) +
             "]",
         "invalid length 1, expected struct ConnectionsV5 with 3 elements", "inputs"},
        {Version::v8,
         R"({"inputs":)" + pair(v5_path, list(v8_source)) + R"(,"bases":)" +
             pair(v5_path, R"({"modulator":)" + text_of(5) + "}") + R"(,"outputs":)" + list(output) + "}",
         "[" + pair(v5_path, list(v8_source_array)) + "," +
             pair(v5_path, R"({"modulator":)" + text_of(5) + "}") + "," + list(output) + "]",
         "invalid length 1, expected struct ConnectionsV8 with 3 elements", "inputs"},
        {Version::v11,
         R"({"outputs":)" + list(output) + R"(,"bases":)" +
             pair(context_path, R"({"input":)" + text_of(6) + "}") + R"(,"inputs":)" +
             pair(context_path, list(v11_source)) + "}",
         "[" + pair(context_path, list(v11_source_array)) + "," +
             pair(context_path, R"({"input":)" + text_of(6) + "}") + "," + list(output) + "]",
         "invalid length 1, expected struct ConnectionsV11 with 3 elements", "inputs"},
    };
}

TEST(StoredConnectionsOfOlderVersions, ObjectAndArrayFormsGiveOneRecord)
{
    for (const Forms& f : forms())
    {
        SCOPED_TRACE(f.object);
        with_record(f.version,
                    [&]<class T>(std::type_identity<T>)
                    {
                        auto object = read_record<T>(f.object);
                        auto array = read_record<T>(f.array);
                        ASSERT_TRUE(object.ok()) << object.error().message;
                        ASSERT_TRUE(array.ok()) << array.error().message;
                        EXPECT_EQ(*object, *array);
                        EXPECT_EQ(object->inputs.size(), 1u);
                        EXPECT_EQ(object->outputs.size(), 1u);
                        if constexpr (!std::is_same_v<T, ConnectionsV1> && !std::is_same_v<T, ConnectionsV2>)
                        {
                            EXPECT_EQ(object->bases.size(), 1u);
                        }
                        EXPECT_EQ(outcome(read_record<T>("[[]]")), f.count_text);
                        EXPECT_EQ(outcome(read_record<T>(R"({"outputs":[],"bases":[]})")),
                                  "missing field `" + f.first_key + "`");
                        // "invalid length 1, expected struct ConnectionsV4 with 3 elements" names the record.
                        std::string name = f.count_text.substr(f.count_text.find("struct "));
                        name = name.substr(0, name.find(" with"));
                        EXPECT_EQ(outcome(read_record<T>("1")),
                                  "invalid type: integer `1`, expected " + name);
                    });
    }
    // The parsed document's records keep the last of a repeated key; a file refuses it.
    auto repeated = [](Version version)
    { return read_connections(version, R"({"inputs":[],"inputs":[],"bases":[],"outputs":[]})").outcome; };
    EXPECT_EQ(repeated(Version::v1), "ok");
    EXPECT_EQ(repeated(Version::v8), "duplicate field `inputs`");
}

std::string inputs_with(Version version, const std::string& inputs, const std::string& bases = "[]")
{
    return R"({"inputs":)" + inputs + (has_bases(version) ? R"(,"bases":)" + bases : std::string()) +
           R"(,"outputs":[]})";
}

std::string v1_source(int modulator, const std::string& mapping)
{
    return R"({"modulator":)" + text_of(modulator) + R"(,"mapping":)" + mapping + "}";
}
std::string kind_source(const std::string& kind, const std::string& mapping)
{
    return R"({"source":)" + kind + R"(,"mapping":)" + mapping + "}";
}
std::string modulator_kind(int n)
{
    return R"({"modulator":)" + text_of(n) + "}";
}
std::string input_kind(int n)
{
    return R"({"input":)" + text_of(n) + "}";
}
std::string core_path(const std::string& name)
{
    return R"({"core_input":")" + name + "\"}";
}
std::string inputs_entry(const std::string& path, const std::vector<std::string>& sources)
{
    std::string list;
    for (const std::string& source : sources)
        list += (list.empty() ? "" : ",") + source;
    return "[" + path + ",[" + list + "]]";
}

TEST(StoredConnectionsOfOlderVersions, SourceRepeatsAreRefusedFromVersionFive)
{
    struct Case
    {
        Version version;
        std::string inputs;
        std::string bases;
        std::string expected;
    };
    const std::string bpm = "CoreInput(CoreInputId(\"bpm\"))";
    const std::string m1 = v1_source(1, number_mapping);
    const std::string m1_bool = v1_source(1, bool_mapping);
    const std::vector<Case> cases = {
        // Two mappings of one modulator still count as the same source.
        {Version::v2, "[" + inputs_entry(core_path("bpm"), {m1, m1_bool}) + "]", "[]", "ok"},
        {Version::v4,
         "[" + inputs_entry(core_path("bpm"), {m1, m1}) + "," + inputs_entry(core_path("bpm"), {}) + "]",
         "[]", "ok"},
        {Version::v5, "[" + inputs_entry(core_path("bpm"), {m1, m1_bool}) + "]", "[]",
         "modulator " + id(1) + " drives " + bpm + " more than once"},
        {Version::v8,
         "[" +
             inputs_entry(core_path("bpm"), {kind_source(input_kind(1), number_mapping),
                                             kind_source(input_kind(1), bool_mapping)}) +
             "]",
         "[]", "input " + id(1) + " drives " + bpm + " more than once"},
        {Version::v8,
         "[" +
             inputs_entry(core_path("bpm"), {kind_source(modulator_kind(2), number_mapping),
                                             kind_source(input_kind(2), number_mapping),
                                             kind_source(modulator_kind(2), bool_mapping)}) +
             "]",
         "[]", "modulator " + id(2) + " drives " + bpm + " more than once"},
        {Version::v11,
         "[" +
             inputs_entry(core_path("bpm"), {kind_source(R"({"context":"tempo"})", number_mapping),
                                             kind_source(R"({"context":"tempo"})", bool_mapping)}) +
             "]",
         "[]", "Context(Tempo) drives " + bpm + " more than once"},
        {Version::v11,
         "[" +
             inputs_entry(core_path("bpm"), {kind_source(modulator_kind(2), number_mapping),
                                             kind_source(modulator_kind(2), number_mapping)}) +
             "]",
         "[]", "Modulator(ModulatorId(" + id(2) + ")) drives " + bpm + " more than once"},
        // The same source under two targets, and a base that is also a source, pass.
        {Version::v5,
         "[" + inputs_entry(core_path("a"), {m1}) + "," + inputs_entry(core_path("b"), {m1}) + "]",
         "[[" + core_path("a") + "," + text_of(1) + "]]", "ok"},
        {Version::v8,
         "[" + inputs_entry(core_path("a"), {kind_source(modulator_kind(1), number_mapping)}) + "," +
             inputs_entry(core_path("b"), {kind_source(modulator_kind(1), number_mapping)}) + "]",
         "[[" + core_path("a") + "," + modulator_kind(1) + "]]", "ok"},
        {Version::v11,
         "[" + inputs_entry(core_path("a"), {kind_source(modulator_kind(1), number_mapping)}) + "," +
             inputs_entry(core_path("b"), {kind_source(modulator_kind(1), number_mapping)}) + "]",
         "[[" + core_path("a") + "," + modulator_kind(1) + "]]", "ok"},
        // An input and a modulator with the same id are two sources.
        {Version::v8,
         "[" +
             inputs_entry(core_path("a"), {kind_source(modulator_kind(1), number_mapping),
                                           kind_source(input_kind(1), number_mapping)}) +
             "]",
         "[]", "ok"},
        // Of two targets repeating a source, the first in key order is named, not the first in the file.
        {Version::v5,
         "[" + inputs_entry(core_path("b"), {m1, m1}) + "," + inputs_entry(core_path("a"), {m1, m1}) + "]",
         "[]", "modulator " + id(1) + " drives CoreInput(CoreInputId(\"a\")) more than once"},
        // A repeated target is found before any source is compared, wherever it stands.
        {Version::v5,
         "[" + inputs_entry(core_path("a"), {m1, m1}) + "," + inputs_entry(core_path("b"), {}) + "," +
             inputs_entry(core_path("b"), {}) + "]",
         "[]", "CoreInput(CoreInputId(\"b\")) is listed more than once"},
        {Version::v11,
         "[" + inputs_entry(R"({"instance_context":[)" + text_of(4) + R"(,"tempo"]})", {}) + "," +
             inputs_entry(R"({"instance_context":{"context":"tempo","instance":)" + text_of(4) + "}}", {}) +
             "]",
         "[]",
         "InstanceContext { instance: InstanceId(" + id(4) + "), context: Tempo } is listed more than once"},
        {Version::v8, "[]",
         "[[" + core_path("a") + "," + modulator_kind(1) + "],[" + core_path("a") + "," + input_kind(1) +
             "]]",
         "CoreInput(CoreInputId(\"a\")) is listed more than once"},
        {Version::v4, "[]",
         "[[" + core_path("a") + "," + text_of(1) + "],[" + core_path("a") + "," + text_of(1) + "]]", "ok"},
        // Each generation's source kinds.
        {Version::v8, "[]", "[[" + core_path("a") + R"(,{"context":"tempo"}]])",
         "unknown variant `context`, expected `input` or `modulator`"},
        {Version::v11, "[]", "[[" + core_path("a") + R"(,"modulator"]])",
         "invalid type: unit variant, expected newtype variant"},
        {Version::v8,
         "[" + inputs_entry(core_path("a"), {"[" + number_mapping + "," + modulator_kind(1) + "]"}) + "]",
         "[]", "unknown variant `type`, expected `input` or `modulator`"},
        {Version::v5, "[" + inputs_entry(core_path("a"), {R"({"mapping":)" + number_mapping + "}"}) + "]",
         "[]", "missing field `modulator`"},
        {Version::v11,
         "[" +
             inputs_entry(core_path("a"), {R"({"source":{"input":)" + text_of(1) + R"(},"mapping":)" +
                                           number_mapping + R"(,"mapping":)" + bool_mapping + "}"}) +
             "]",
         "[]", "duplicate field `mapping`"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.inputs + " " + c.bases);
        SCOPED_TRACE(static_cast<int>(c.version));
        EXPECT_EQ(read_connections(c.version, inputs_with(c.version, c.inputs, c.bases)).outcome, c.expected);
    }
}

TEST(StoredConnectionsOfOlderVersions, VersionOneReadsInputsAsWritten)
{
    const std::string path = R"({"modulator_param":{"modulator":)" + text_of(7) + R"(,"param_index":1}})";
    const std::string m1 = v1_source(1, number_mapping);
    auto tree =
        base::json::parse_value("[" + inputs_entry(path, {m1, m1}) + "," + inputs_entry(path, {}) + "]");
    ASSERT_TRUE(tree.ok());
    auto inputs = ModulationSourceV1::deserialize_from_value(*tree);
    ASSERT_TRUE(inputs.ok()) << inputs.error().message;
    ASSERT_EQ(inputs->size(), 2u);
    EXPECT_EQ((*inputs)[0].first, (*inputs)[1].first);
    EXPECT_EQ((*inputs)[0].second.size(), 2u);

    auto three = base::json::parse_value("[[" + path + ",[],[]]]");
    ASSERT_TRUE(three.ok());
    auto refused = ModulationSourceV1::deserialize_from_value(*three);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "invalid length 3, expected fewer elements in array");

    const std::string source_list = "[" + m1 + ",[" + text_of(2) + "," + bool_mapping + "]]";
    base::json::Reader sources(source_list);
    auto list = ModulationSourceV1::deserialize(sources);
    ASSERT_TRUE(list.ok()) << list.error().message;
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[1].modulator.to_string(), id(2));
}

TEST(StoredConnectionsOfOlderVersions, NamedReadersReadOneList)
{
    const std::string v2_path = R"({"core_input":"a"})";
    const std::string bases = "[[" + v2_path + "," + text_of(1) + "],[" + v2_path + "," + text_of(2) + "]]";
    base::json::Reader v4_reader(bases);
    auto v4 = read_connection_bases_v4(v4_reader);
    ASSERT_TRUE(v4.ok()) << v4.error().message;
    EXPECT_EQ(v4->size(), 2u);
    base::json::Reader v5_reader(bases);
    auto v5 = read_connection_bases_v5(v5_reader);
    ASSERT_FALSE(v5.ok());
    EXPECT_EQ(v5.error().message,
              "CoreInput(CoreInputId(\"a\")) is listed more than once at line 1 column 121");

    const std::string inputs =
        "[" + inputs_entry(core_path("b"), {}) + "," + inputs_entry(core_path("a"), {}) + "]";
    base::json::Reader v2_reader(inputs);
    auto v2 = read_connection_inputs_v2(v2_reader);
    ASSERT_TRUE(v2.ok()) << v2.error().message;
    EXPECT_EQ(std::get<CoreInputId>(v2->front().first).view(), "b");
    base::json::Reader v8_reader(inputs);
    auto v8 = read_connection_inputs_v8(v8_reader);
    ASSERT_TRUE(v8.ok()) << v8.error().message;
    EXPECT_EQ(std::get<CoreInputId>(v8->begin()->first).view(), "a");
    base::json::Reader v11_reader(inputs);
    auto v11 = read_connection_inputs_v11(v11_reader);
    ASSERT_TRUE(v11.ok()) << v11.error().message;
    EXPECT_EQ(v11->size(), 2u);
    base::json::Reader v5_inputs_reader(inputs);
    EXPECT_TRUE(read_connection_inputs_v5(v5_inputs_reader).ok());

    const std::string kinds = "[[" + core_path("a") + "," + input_kind(3) + "]]";
    base::json::Reader kinds_reader(kinds);
    auto v8_bases = read_connection_bases_v8(kinds_reader);
    ASSERT_TRUE(v8_bases.ok()) << v8_bases.error().message;
    EXPECT_EQ(source_text(v8_bases->begin()->second), "input " + id(3));
    const std::string context = "[[" + core_path("a") + R"(,{"context":"tempo"}]])";
    base::json::Reader context_reader(context);
    auto v11_bases = read_connection_bases_v11(context_reader);
    ASSERT_TRUE(v11_bases.ok()) << v11_bases.error().message;
    EXPECT_EQ(v11_bases->begin()->second, ModulationSourceKindV11(ContextKindV11::tempo));
}

} // namespace document_storage_records_connections_v1_to_v12_test
