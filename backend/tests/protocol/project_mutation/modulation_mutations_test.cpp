/*
 * Checks how the six modulation mutations are read from JSON, always against values built by hand
 * from the same id texts. The samples pair each field's key with valid JSON, and the shared
 * mutation checks take them together with the records they should yield. Two further tests cover
 * the values themselves: what the source and mapping readers let through, and whether their
 * refusals reach the caller unchanged. The constants build on one another, so their order of
 * declaration matters.
 */
#include "backend/src/protocol/project_mutation/modulation_mutations.h"

#include "backend/tests/protocol/support/mutation_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace protocol_project_mutation_modulation_mutations_test
{

using backend::protocol::project_mutation::ConnectSource;
using backend::protocol::project_mutation::DisconnectSource;
using backend::protocol::project_mutation::InsertModulator;
using backend::protocol::project_mutation::RemoveModulator;
using backend::protocol::project_mutation::RenameModulator;
using backend::protocol::project_mutation::SetModulationMapping;
using backend::protocol::request::InputPath;
using backend::protocol::request::ModulatorKind;
using backend_test::expect_field_errors_passed_up;
using backend_test::expect_mutation_cases;
using backend_test::id_of;
using backend_test::quoted;
using backend_test::read_body;
using backend_test::VariantSample;
using corvane::document::Source;
using corvane::document::clip::modulation::ModulationMapping;
namespace input_path = backend::protocol::request::input_path;

// Each id is needed twice, as text inside the JSON and as a parsed id in the expected record. Both
// come from one constant, so they cannot drift apart.
constexpr std::string_view clip_text = "c1a1b2c3-0000-4000-8000-000000000001";
constexpr std::string_view modulator_text = "70d0a7c4-0000-4000-8000-000000000003";
constexpr std::string_view channel_text = "c4a77e15-0000-4000-8000-000000000004";
constexpr std::string_view step_text = "57e95e1d-0000-4000-8000-000000000005";
const auto clip = id_of<corvane::document::ClipId>(clip_text);
const auto modulator = id_of<corvane::document::ModulatorId>(modulator_text);
const auto channel = id_of<corvane::document::ChannelId>(channel_text);
const auto step = id_of<corvane::document::StepId>(step_text);

// These two texts describe the same source and target as the values below them; a change to one
// side needs the same change to the other, or the equality checks fail.
const std::string source_json = R"({"type":"modulator","modulator":)" + quoted(modulator_text) + "}";
const std::string target_json = R"({"type":"device_param","channel":)" + quoted(channel_text) +
                                R"(,"step":)" + quoted(step_text) + R"(,"param":"cutoff_hz"})";
// Built from the parsed ids at static initialisation, which runs in order of declaration within a
// file, so this has to stay below them.
const Source source = Source::modulator(modulator);
const InputPath target = input_path::DeviceParam{channel, step, "cutoff_hz"};
// A half is exact in binary, so the depth read from the JSON text 0.5 compares equal to 0.5f.
const ModulationMapping mapping{ModulationMapping::Number{0.5f}};

// Builds the part of a length error that names the variant: text("InsertModulator", 4) ends in
// "InsertModulator with 4 elements". The plural is fixed, which suits the variants here as they
// have two to four fields.
std::string text(std::string_view variant, int fields)
{
    return "struct variant ProjectMutation::" + std::string(variant) + " with " + std::to_string(fields) +
           " elements";
}

// The fields stand in the same order as in the expected record, because the array form has no keys
// and is matched by position. The count given to text() must equal the number of fields listed.
const VariantSample insert_sample{
    {{"clip", quoted(clip_text)}, {"id", quoted(modulator_text)}, {"kind", R"("lfo")"}, {"index", "1"}},
    text("InsertModulator", 4)};
// Serves three purposes: the sample for ConnectSource, the base for SetModulationMapping, and the
// valid surroundings into which the last test puts bad values.
const VariantSample connect_sample{{{"clip", quoted(clip_text)},
                                    {"source", source_json},
                                    {"target", target_json},
                                    {"mapping", R"({"type":"number","depth":0.5})"}},
                                   text("ConnectSource", 4)};

TEST(ModulationMutations, ReadEveryVariantInEveryFormAndRefuseEveryShapeFault)
{
    expect_mutation_cases<InsertModulator>("insert_modulator", insert_sample,
                                           {{clip, modulator, ModulatorKind::lfo, 1}});
    expect_mutation_cases<RemoveModulator>(
        "remove_modulator",
        {{{"clip", quoted(clip_text)}, {"modulator", quoted(modulator_text)}}, text("RemoveModulator", 2)},
        {{clip, modulator}});
    // Name is the optional field. The 1 beside it is the position in the expected list of the
    // record read when name is null, here the one holding std::nullopt.
    expect_mutation_cases<RenameModulator>(
        "rename_modulator",
        {{{"clip", quoted(clip_text)}, {"modulator", quoted(modulator_text)}, {"name", R"("Wobble")"}},
         text("RenameModulator", 3),
         {{"name", 1}}},
        {{clip, modulator, "Wobble"}, {clip, modulator, std::nullopt}});
    expect_mutation_cases<ConnectSource>("connect_source", connect_sample, {{clip, source, target, mapping}});
    expect_mutation_cases<DisconnectSource>(
        "disconnect_source",
        {{{"clip", quoted(clip_text)}, {"source", source_json}, {"target", target_json}},
         text("DisconnectSource", 3)},
        {{clip, source, target}});
    // Both mutations take the same four fields, so a copy will do; only the variant name in the
    // length error differs.
    VariantSample set_mapping = connect_sample;
    set_mapping.short_text = text("SetModulationMapping", 4);
    expect_mutation_cases<SetModulationMapping>("set_modulation_mapping", set_mapping,
                                                {{clip, source, target, mapping}});
}

// A depth beyond the f32 range reads as an infinity, a tempo source and a bool mapping with further keys
// read; the planner, not the reader, refuses what the model cannot hold.
TEST(ModulationMutations, ReadSourcesAndMappingsAsTheirReadersDo)
{
    // Pastes both texts into the body unquoted, so each argument must be a complete JSON value.
    // The target is fixed, since only the source and the mapping vary.
    const auto connect = [](std::string_view source_text, std::string_view mapping_text)
    {
        return R"({"clip":)" + quoted(clip_text) + R"(,"source":)" + std::string(source_text) +
               R"(,"target":{"type":"core_input","input":"gain"},"mapping":)" + std::string(mapping_text) +
               "}";
    };
    // The depth -1e39 is finite as a double but lies beyond the f32 limit of about 3.4e38, so
    // narrowing it gives minus infinity.
    auto far = read_body<ConnectSource>("connect_source",
                                        connect(source_json, R"({"type":"number","depth":-1e39})"));
    ASSERT_TRUE(far.ok()) << far.error().message;
    // Yields null when the mapping holds another alternative, hence the assertion before the depth
    // is used.
    const auto* number = std::get_if<ModulationMapping::Number>(&far->mapping.value);
    ASSERT_NE(number, nullptr);
    // isinf accepts either sign, so the comparison with zero is what shows that the minus
    // survived.
    EXPECT_TRUE(std::isinf(number->depth) && number->depth < 0);

    // A bool mapping has no depth. The extra key is skipped, and the result equals a plain Bool{}.
    auto tempo = read_body<ConnectSource>(
        "connect_source", connect(R"({"type":"context","context":"tempo"})", R"({"type":"bool","depth":2})"));
    ASSERT_TRUE(tempo.ok()) << tempo.error().message;
    EXPECT_EQ(tempo->source, Source::context(corvane::document::clip::context::ContextKind::tempo));
    EXPECT_EQ(tempo->mapping, ModulationMapping{ModulationMapping::Bool{}});
    EXPECT_EQ(tempo->target, InputPath(input_path::CoreInput{"gain"}));
}

// The kind, source, target and mapping hand their readers' refusals up as those readers word them.
TEST(ModulationMutations, PassValueReadersErrorsUp)
{
    // Wrong case, an unknown name and a number. Unlike an action, a modulator kind cannot be given
    // by its index.
    const std::string_view bad_kinds[] = {R"("LFO")", R"("sine")", "1"};
    expect_field_errors_passed_up<InsertModulator>("insert_modulator", insert_sample, "kind", bad_kinds,
                                                   backend::protocol::request::deserialize_modulator_kind);
    // A valid id under the wrong key: the type says modulator, so the source lacks its modulator
    // field.
    const std::string input_under_modulator =
        R"({"type":"modulator","input":)" + quoted(modulator_text) + "}";
    const std::string_view bad_sources[] = {input_under_modulator, R"({"type":"context","context":"swing"})",
                                            R"("input")"};
    // The reader passed last supplies the expected message, so a change in its wording needs no
    // change here.
    expect_field_errors_passed_up<ConnectSource>("connect_source", connect_sample, "source", bad_sources,
                                                 backend::protocol::request::deserialize_source);
    // The sample target with its step left out and the other fields intact, so the missing step is
    // the sole fault.
    const std::string without_step =
        R"({"type":"device_param","channel":)" + quoted(channel_text) + R"(,"param":"cutoff_hz"})";
    const std::string_view bad_targets[] = {without_step, R"({"type":"core_input","input":5})", "null"};
    expect_field_errors_passed_up<ConnectSource>("connect_source", connect_sample, "target", bad_targets,
                                                 backend::protocol::request::deserialize_input_path);
    // In turn, a depth left out, a depth sent as a string and a type name in the wrong case.
    const std::string_view bad_mappings[] = {R"({"type":"number"})", R"({"type":"number","depth":"0.5"})",
                                             R"({"type":"Number","depth":1})"};
    expect_field_errors_passed_up<SetModulationMapping>(
        "set_modulation_mapping", connect_sample, "mapping", bad_mappings,
        backend::protocol::request::deserialize_modulation_mapping);
}

} // namespace protocol_project_mutation_modulation_mutations_test
