#include "corvane/src/document/storage/records/connections.h"

#include "base/src/json/io.h"
#include "corvane/src/document/debug_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace document_storage_records_connections_test
{

using namespace corvane::document::storage::records;
using corvane::document::debug_text;
using corvane::document::debug_text_multi_line;

// Identifiers written short: "…0a" for the tenth, and so on.
std::string id(int n)
{
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012x", n);
    return text;
}

std::string outputs(const std::string& list)
{
    return R"({"modulations":[],"outputs":)" + list + "}";
}

struct Case
{
    std::string text;
    std::string expected; // "ok" or the whole error
};

TEST(StoredConnections, OutputPairListReadsAsAMapKeyedBySource)
{
    const std::string core = R"({"core_output":"main"})";
    const std::string instance = R"({"instance_output":{"instance":")" + id(3) + R"(","output":"out"}})";
    const std::vector<Case> cases = {
        {outputs("[]"), "ok"},
        {outputs("[[\"" + id(1) + "\"," + core + "],[\"" + id(1) + "\"," + instance + "]]"), "ok"},
        {outputs(R"([[")" + id(1) + R"(",{"instance_output":[")" + id(3) + R"(","out"]}]])"), "ok"},
        {outputs("[[\"" + id(1) + "\"," + core + "],[\"" + id(2) + "\"," + core + "]]"),
         "CoreOutput(OutputId(\"main\")) is listed more than once at line 1 column 157"},
        {outputs("[[\"" + id(1) + "\"," + instance + "],[\"" + id(2) + "\"," + instance + "]]"),
         "InstanceOutput { instance: InstanceId(00000000-0000-4000-8000-000000000003), output: "
         "OutputId(\"out\") } is "
         "listed more than once at line 1 column 285"},
        // Of two repeated sources, the one repeated first in the list, although core outputs come first in
        // key order.
        {outputs("[[\"" + id(1) + "\"," + instance + "],[\"" + id(2) + "\"," + core + "],[\"" + id(3) +
                 "\"," + instance + "],[\"" + id(4) + "\"," + core + "]]"),
         "InstanceOutput { instance: InstanceId(00000000-0000-4000-8000-000000000003), output: "
         "OutputId(\"out\") } is listed more than once at line 1 column 413"},
        {outputs("[[\"" + id(1) + "\"," + core + "],[\"" + id(2) + "\"," + instance + "],[\"" + id(3) +
                 "\"," + core + "],[\"" + id(4) + "\"," + instance + "]]"),
         "CoreOutput(OutputId(\"main\")) is listed more than once at line 1 column 413"},
        // A malformed entry after a repeated source is what is reported: every entry is read first.
        {outputs("[[\"" + id(1) + "\"," + core + "],[\"" + id(2) + "\"," + core + "],[1]]"),
         "invalid type: integer `1`, expected a formatted UUID string at line 1 column 159"},
        {outputs("[[" + core + ",\"" + id(1) + "\"]]"),
         "invalid type: map, expected a formatted UUID string at line 1 column 30"},
        {outputs("{}"), "invalid type: map, expected a sequence at line 1 column 28"},
        {outputs("[{}]"), "invalid type: map, expected a tuple of size 2 at line 1 column 29"},
        {outputs("[[]]"), "invalid length 0, expected a tuple of size 2 at line 1 column 31"},
        {outputs("[[\"" + id(1) + "\"]]"),
         "invalid length 1, expected a tuple of size 2 at line 1 column 69"},
        {outputs("[[\"" + id(1) + "\"," + core + ",1]]"), "trailing characters at line 1 column 93"},
        {outputs("[[\"" + id(1) + "\",\"core_output\"]]"),
         "invalid type: unit variant, expected newtype variant at line 1 column 82"},
        {outputs("[[\"" + id(1) + "\",{\"core_output\":\"a\",\"instance_output\":[]}]]"),
         "expected value at line 1 column 88"},
        {outputs("[[\"" + id(1) + "\",{\"output\":\"a\"}]]"),
         "unknown variant `output`, expected `core_output` or `instance_output` at line 1 column 78"},
        {outputs("[[\"" + id(1) + "\",{\"core_output\":1}]]"),
         "invalid type: integer `1`, expected a string buffer at line 1 column 85"},
        {outputs("[[\"" + id(1) + "\",{\"core_output\":\"" + std::string(47, 'x') + "\"}]]"), "ok"},
        {outputs("[[\"" + id(1) + "\",{\"core_output\":\"" + std::string(48, 'x') + "\"}]]"),
         "Exceeds buffer capacity(47 bytes) at line 1 column 134"},
        {outputs("[[\"" + id(1) + "\",{\"instance_output\":[\"" + id(3) + "\"]}]]"),
         "invalid length 1, expected struct variant ChannelSourceV1::InstanceOutput with 2 elements at line "
         "1 column "
         "128"},
        {outputs("[[\"" + id(1) + "\",{\"instance_output\":{\"instance\":\"" + id(3) + "\"}}]]"),
         "missing field `output` at line 1 column 139"},
        {outputs("[[\"" + id(1) + "\",{\"instance_output\":5}]]"),
         "invalid type: integer `5`, expected struct variant ChannelSourceV1::InstanceOutput at line 1 "
         "column 89"},
        {R"({"outputs":[],"modulations":[],"bases":[[1]]})", "ok"},
        {R"({"outputs":[]})", "missing field `modulations` at line 1 column 14"},
        {R"([[]])", "invalid length 1, expected struct ConnectionsV13 with 2 elements at line 1 column 4"},
        {R"(1)", "invalid type: integer `1`, expected struct ConnectionsV13 at line 1 column 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        auto connections = base::json::read_text<ConnectionsV13>(c.text);
        EXPECT_EQ(connections.ok() ? std::string("ok") : connections.error().message, c.expected);
    }
}

// Long output lists drawn at random from a few sources, so that most hold several repeated sources and each
// repeat's runs of equal keys are long: the source named is always the first one in the list whose source
// came before, at the list's end. The reference is a plain walk in list order.
TEST(StoredConnections, LongOutputListsNameTheFirstRepeatInListOrder)
{
    struct RandomCase
    {
        std::uint32_t seed;
        int length;
        int sources;
    };
    const RandomCase cases[] = {{1, 40, 30}, {2, 60, 20}, {3, 100, 60}, {4, 200, 150}, {5, 200, 190}};
    for (const RandomCase& c : cases)
    {
        SCOPED_TRACE(c.seed);
        std::mt19937 random(c.seed);
        std::string list;
        std::set<int> seen;
        std::optional<int> first_repeat;
        for (int n = 0; n < c.length; ++n)
        {
            const int source = static_cast<int>(random() % static_cast<std::uint32_t>(c.sources));
            if (!seen.insert(source).second && !first_repeat)
                first_repeat = source;
            list += std::string(n == 0 ? "[" : ",") + "[\"" + id(n + 1) + "\",{\"core_output\":\"o" +
                    std::to_string(source) + "\"}]";
        }
        list += "]";
        ASSERT_TRUE(first_repeat.has_value());
        const std::string text = outputs(list);
        auto connections = base::json::read_text<ConnectionsV13>(text);
        ASSERT_FALSE(connections.ok());
        EXPECT_EQ(connections.error().message, "CoreOutput(OutputId(\"o" + std::to_string(*first_repeat) +
                                                   "\")) is listed more than once at line 1 column " +
                                                   std::to_string(text.size() - 1));
    }
}

std::string modulation_entry(const std::string& path)
{
    return "[" + path + R"(,{"base":{"context":"tempo"},"sources":[]}])";
}

TEST(StoredConnections, RepeatedTargetIsRefusedWithItsDebugText)
{
    const std::string path =
        R"({"device_param":{"channel":")" + id(1) + R"(","step":")" + id(2) + R"(","param":"gain"}})";
    const std::string same_path_as_array =
        R"({"device_param":[")" + id(1) + R"(",")" + id(2) + R"(","gain"]})";
    auto connections =
        base::json::read_text<ConnectionsV13>(R"({"modulations":[)" + modulation_entry(path) + "," +
                                              modulation_entry(same_path_as_array) + R"(],"outputs":[]})");
    ASSERT_FALSE(connections.ok());
    EXPECT_EQ(
        connections.error().message,
        "DeviceParam(DeviceParamPathV5 { channel: ChannelId(00000000-0000-4000-8000-000000000001), step: "
        "StepId(00000000-0000-4000-8000-000000000002), param: DeviceParamId(\"gain\") }) is listed more than "
        "once at line 1 column 337");
    // Two instance contexts of one instance are one target.
    const std::string context = R"({"instance_context":{"instance":")" + id(4) + R"(","context":"tempo"}})";
    auto contexts =
        base::json::read_text<ConnectionsV13>(R"({"modulations":[)" + modulation_entry(context) + "," +
                                              modulation_entry(context) + R"(],"outputs":[]})");
    ASSERT_FALSE(contexts.ok());
    EXPECT_EQ(
        contexts.error().message,
        "InstanceContext { instance: InstanceId(00000000-0000-4000-8000-000000000004), context: Tempo } is "
        "listed more than once at line 1 column 286");
}

TEST(StoredConnections, ModulationMapFollowsTheStoredPathOrder)
{
    // Listed in the reverse of the order the map keeps.
    const std::vector<std::string> ordered = {
        R"({"core_input":"B"})",
        R"({"core_input":"a"})",
        R"({"core_input":"ab"})",
        R"({"instance_input":[")" + id(1) + R"(",")" + id(9) + R"("]})",
        R"({"instance_input":[")" + id(2) + R"(",")" + id(1) + R"("]})",
        R"({"instance_context":[")" + id(1) + R"(","tempo"]})",
        R"({"device_param":[")" + id(1) + R"(",")" + id(1) + R"(","z"]})",
        R"({"device_param":[")" + id(1) + R"(",")" + id(2) + R"(","a"]})",
        R"({"device_param":[")" + id(2) + R"(",")" + id(0) + R"(","a"]})",
        R"({"modulator_param":[")" + id(1) + R"(","rate"]})",
        R"({"modulator_param":[")" + id(1) + R"(","rate2"]})",
    };
    std::string list;
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it)
        list += std::string(list.empty() ? "" : ",") + modulation_entry(*it);
    auto connections =
        base::json::read_text<ConnectionsV13>(R"({"modulations":[)" + list + R"(],"outputs":[]})");
    ASSERT_TRUE(connections.ok()) << connections.error().message;
    ASSERT_EQ(connections->modulations.size(), ordered.size());
    std::size_t i = 0;
    for (const auto& [path, modulation] : connections->modulations)
    {
        SCOPED_TRACE(ordered[i]);
        auto expected = base::json::read_text<InputPathV11>(ordered[i++]);
        ASSERT_TRUE(expected.ok()) << expected.error().message;
        EXPECT_EQ(path, *expected);
        EXPECT_EQ(modulation.base, std::optional<ModulationSourceKindV11>(ContextKindV11::tempo));
    }
    // Written in map order, read back unchanged.
    auto written = base::json::write_pretty(*connections);
    ASSERT_TRUE(written.ok());
    auto again = base::json::read_text<ConnectionsV13>(*written);
    ASSERT_TRUE(again.ok()) << again.error().message;
    EXPECT_EQ(*again, *connections);
}

TEST(StoredConnections, InputPathsCompareByKindThenFields)
{
    auto path = [](const std::string& text)
    {
        auto read = base::json::read_text<InputPathV11>(text);
        EXPECT_TRUE(read.ok()) << read.error().message;
        return *read;
    };
    EXPECT_LT(path(R"({"core_input":"zzz"})"),
              path(R"({"instance_input":[")" + id(0) + R"(",")" + id(0) + R"("]})"));
    EXPECT_LT(path(R"({"device_param":[")" + id(1) + R"(",")" + id(1) + R"(","zz"]})"),
              path(R"({"device_param":[")" + id(1) + R"(",")" + id(2) + R"(","a"]})"));
    EXPECT_EQ(InputPathV11::cmp(path(R"({"core_input":"x"})"), path(R"({"core_input":"x"})")),
              std::strong_ordering::equal);
    EXPECT_EQ(InputPathV11::cmp(path(R"({"core_input":"xy"})"), path(R"({"core_input":"x"})")),
              std::strong_ordering::greater);
}

TEST(StoredConnections, DebugTextsOfKeysAndSources)
{
    auto source = base::json::read_text<ModulationSourceKindV11>(R"({"modulator":")" + id(5) + R"("})");
    ASSERT_TRUE(source.ok());
    EXPECT_EQ(debug_text(*source), "Modulator(ModulatorId(00000000-0000-4000-8000-000000000005))");
    EXPECT_EQ(debug_text(ModulationSourceKindV11(ContextKindV11::tempo)), "Context(Tempo)");
    auto input = base::json::read_text<ModulationSourceKindV11>(R"({"input":")" + id(6) + R"("})");
    ASSERT_TRUE(input.ok());
    EXPECT_EQ(debug_text(*input), "Input(ClipInputId(00000000-0000-4000-8000-000000000006))");

    auto path = base::json::read_text<InputPathV11>(R"({"modulator_param":{"modulator":")" + id(7) +
                                                    R"(","param":"q\"\\é"}})");
    ASSERT_TRUE(path.ok()) << path.error().message;
    EXPECT_EQ(debug_text(*path),
              "ModulatorParam { modulator: ModulatorId(00000000-0000-4000-8000-000000000007), param: "
              "ModulatorParamId(\"q\\\"\\\\é\") }");
    auto core = base::json::read_text<InputPathV11>(R"({"core_input":"bpm"})");
    ASSERT_TRUE(core.ok());
    EXPECT_EQ(debug_text(*core), "CoreInput(CoreInputId(\"bpm\"))");
    auto device = base::json::read_text<InputPathV11>(R"({"device_param":[")" + id(1) + R"(",")" + id(2) +
                                                      R"(","gain"]})");
    ASSERT_TRUE(device.ok());
    // Nested tuples open their own lines too.
    EXPECT_EQ(debug_text_multi_line(*device), "DeviceParam(\n"
                                              "    DeviceParamPathV5 {\n"
                                              "        channel: ChannelId(\n"
                                              "            00000000-0000-4000-8000-000000000001,\n"
                                              "        ),\n"
                                              "        step: StepId(\n"
                                              "            00000000-0000-4000-8000-000000000002,\n"
                                              "        ),\n"
                                              "        param: DeviceParamId(\n"
                                              "            \"gain\",\n"
                                              "        ),\n"
                                              "    },\n"
                                              ")");
    auto instance = base::json::read_text<InputPathV11>(R"({"instance_input":{"instance":")" + id(3) +
                                                        R"(","input":")" + id(4) + R"("}})");
    ASSERT_TRUE(instance.ok());
    EXPECT_EQ(debug_text(*instance),
              "InstanceInput { instance: InstanceId(00000000-0000-4000-8000-000000000003), "
              "input: ClipInputId(00000000-0000-4000-8000-000000000004) }");
}

struct PathCase
{
    std::string text;
    std::string expected;
};

TEST(StoredConnections, InputPathRefusals)
{
    const std::vector<PathCase> cases = {
        {R"("core_input")", "invalid type: unit variant, expected newtype variant at line 1 column 12"},
        {R"({"core_input":"bpm","extra":1})", "expected value at line 1 column 20"},
        {R"({"core":"bpm"})",
         "unknown variant `core`, expected one of `core_input`, `instance_input`, `instance_context`, "
         "`device_param`, `modulator_param` at line 1 column 7"},
        {R"({"core_input":")" + std::string(47, 'c') + R"("})", "ok"},
        {R"({"core_input":")" + std::string(48, 'c') + R"("})",
         "Exceeds buffer capacity(47 bytes) at line 1 column 64"},
        {R"({"modulator_param":[")" + id(1) + R"(",")" + std::string(31, 'p') + R"("]})", "ok"},
        {R"({"modulator_param":[")" + id(1) + R"(",")" + std::string(32, 'p') + R"("]})",
         "Exceeds buffer capacity(31 bytes) at line 1 column 93"},
        {R"({"modulator_param":{"modulator":")" + id(1) + R"(","param_index":2}})",
         "missing field `param` at line 1 column 87"},
        {R"({"device_param":[")" + id(1) + R"(",")" + id(2) + R"("]})",
         "invalid length 2, expected struct DeviceParamPathV5 with 3 elements at line 1 column 95"},
        {R"({"device_param":5})",
         "invalid type: integer `5`, expected struct DeviceParamPathV5 at line 1 column 17"},
        {R"({"instance_context":{"instance":")" + id(1) + R"(","context":"swing"}})",
         "unknown variant `swing`, expected `tempo` at line 1 column 88"},
        {R"({"instance_input":[")" + id(1) + R"("]})",
         "invalid length 1, expected struct variant InputPathV11::InstanceInput with 2 elements at line 1 "
         "column 58"},
    };
    for (const PathCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        auto path = base::json::read_text<InputPathV11>(c.text);
        EXPECT_EQ(path.ok() ? std::string("ok") : path.error().message, c.expected);
    }
}

} // namespace document_storage_records_connections_test
