/*
 * Reads mutation requests from JSON and compares the outcome with model values or with exact
 * refusal texts. A request has two levels, a scope and within it a mutation with its own action,
 * and the top-level reader goes through both. The shape tests pass a union's shape, a sample for
 * each variant and the expected values to shared helpers that build the cases, so samples and
 * values must keep the order of the variants. The two table tests spell out their texts by hand:
 * one for the first fault met, one for different texts that must read as the same mutation.
 */
#include "backend/src/protocol/request/mutation.h"

#include "backend/tests/protocol/support/request_text.h"
#include "backend/tests/protocol/support/shape_cases.h"
#include "base/src/json/uuid_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace protocol_request_mutation_test
{

namespace request = backend::protocol::request;
namespace pm = backend::protocol::project_mutation;
namespace mutation_scope = backend::protocol::request::mutation_scope;
namespace workspace_mutation = backend::protocol::request::workspace_mutation;
namespace recents_mutation = backend::protocol::request::recents_mutation;
namespace audio_engine_mutation = backend::protocol::request::audio_engine_mutation;
namespace wire = backend::protocol::request::wire;
using backend::settings::OutputDevice;
using backend::settings::SettingsMutation;
using backend_test::expand_ids;
using backend_test::parsed;
using backend_test::refusal_of;
using backend_test::request_id;
using backend_test::union_shape;
using backend_test::VariantSample;
using base::json::Value;
using request::Mutation;

// Expected values are built from these ids while the request texts use $P and $C, so both must
// come from the same id texts or the comparisons fail.
const auto project = request_id<backend::protocol::ProjectId>(backend_test::project_text);
const auto clip = request_id<corvane::document::ClipId>(backend_test::clip_text);

// Builds the cases for one union and runs them through its reader. T is deduced from the vector of
// expected values, so it may differ from the wire type the shape was taken from, as it does for
// the settings mutation. The temporary vectors passed by the callers live until the call ends,
// which keeps the span valid.
template <class T, class Read>
void expect_union(const backend_test::UnionShape& shape, std::span<const VariantSample> samples, Read read,
                  const std::vector<T>& values)
{
    // One test below runs four unions through this helper, so the trace tells which of them a
    // failure belongs to.
    SCOPED_TRACE(std::string(shape.type_name));
    backend_test::expect_shape_cases(backend_test::union_cases(shape, samples), read,
                                     std::span<const T>(values));
}

TEST(MutationReading, ReadsEveryScopeByNameInBothFormsAndRefusesEveryShapeFault)
{
    // A sample names no variant; its position does. Each lists the variant's fields as a name with
    // its JSON text, then the phrase a length refusal uses for that variant. The element count in
    // the phrase leaves out the tag: Project has an id and a mutation, hence 2. The inner
    // mutations vary their form on purpose of coverage: most are objects, open_project is an
    // array, and the recents one gives its action as an index.
    const VariantSample samples[] = {
        {{{"id", expand_ids("$P")}, {"mutation", R"({"action":"undo"})"}},
         "struct variant Mutation::Project with 2 elements"},
        {{{"mutation", R"({"action":"set_device_sample_rate","sample_rate":48000})"}},
         "struct variant Mutation::AudioEngine with 1 element"},
        {{{"mutation", R"(["open_project","/home/ada/Song.corvane"])"}},
         "struct variant Mutation::Workspace with 1 element"},
        {{{"mutation", R"({"action":1})"}}, "struct variant Mutation::Recents with 1 element"},
        {{{"mutation", R"({"action":"set_buffer_size","size":256})"}},
         "struct variant Mutation::Settings with 1 element"},
    };
    // Entry i is what sample i must read as. The recents sample has action 1, and counting from 0
    // that is the second action, RemoveUnavailable.
    const std::vector<Mutation> values = {
        mutation_scope::Project{project, pm::Undo{}},
        mutation_scope::AudioEngine{audio_engine_mutation::SetDeviceSampleRate{48000}},
        mutation_scope::Workspace{workspace_mutation::OpenProject{"/home/ada/Song.corvane"}},
        mutation_scope::Recents{recents_mutation::RemoveUnavailable{}},
        mutation_scope::Settings{{SettingsMutation::SetBufferSize{256}}},
    };
    expect_union(union_shape<Mutation>(), samples, request::deserialize_mutation, values);
}

// Calls the readers of the inner mutations directly, with no scope around them, so a failure here
// lies in the inner reader and not in the choice of scope.
TEST(MutationReading, EverySubRequestReadsEveryActionByNameOrIndexAndRefusesEveryShapeFault)
{
    // The empty first sample stands for new_project, which has no fields. The relative path of
    // open_copy must come back exactly as written: reading does not resolve it.
    const VariantSample workspace[] = {
        {},
        {{{"path", R"("/home/ada/Song.corvane")"}},
         "struct variant WorkspaceMutation::OpenProject with 1 element"},
        {{{"path", R"("relative/Demo")"}}, "struct variant WorkspaceMutation::OpenCopy with 1 element"},
    };
    expect_union(
        union_shape<request::WorkspaceMutation>(), workspace, request::deserialize_workspace_mutation,
        std::vector<request::WorkspaceMutation>{workspace_mutation::NewProject{},
                                                workspace_mutation::OpenProject{"/home/ada/Song.corvane"},
                                                workspace_mutation::OpenCopy{"relative/Demo"}});

    const VariantSample units[] = {{}, {}};
    expect_union(union_shape<request::RecentsMutation>(), units, request::deserialize_recents_mutation,
                 std::vector<request::RecentsMutation>{recents_mutation::Clear{},
                                                       recents_mutation::RemoveUnavailable{}});

    // 4294967295 is the largest value a u32 can hold, so this sample checks that the upper end of
    // the range is still accepted.
    const VariantSample engine[] = {
        {{{"project", expand_ids("$P")}},
         "struct variant AudioEngineMutation::ActivateProject with 1 element"},
        {{{"sample_rate", "4294967295"}},
         "struct variant AudioEngineMutation::SetDeviceSampleRate with 1 element"},
    };
    expect_union(
        union_shape<request::AudioEngineMutation>(), engine, request::deserialize_audio_engine_mutation,
        std::vector<request::AudioEngineMutation>{audio_engine_mutation::ActivateProject{project},
                                                  audio_engine_mutation::SetDeviceSampleRate{4294967295u}});

    // The extra pair in the last two samples marks a field that may be empty and gives the index
    // of the value expected then. Samples 0 to 2 use values 0 to 2, so {"device", 3} points at the
    // entry with no device and {"size", 4} at the one with no buffer size. A new variant shifts
    // these indexes.
    const VariantSample settings[] = {
        {{{"authors", R"(["Ada Lovelace",""])"}},
         "struct variant SettingsMutation::SetDefaultAuthors with 1 element"},
        {{{"device", R"({"id":"hw:0","name":"Speakers"})"}},
         "struct variant SettingsMutation::SetOutputDevice with 1 element",
         {{"device", 3}}},
        {{{"size", "256"}}, "struct variant SettingsMutation::SetBufferSize with 1 element", {{"size", 4}}},
    };
    // The shape comes from the wire type, but the reader returns the settings model's own type, so
    // the values are of that type. The empty author name is kept in the list, not dropped.
    expect_union(union_shape<wire::SettingsMutation>(), settings, request::deserialize_settings_mutation,
                 std::vector<SettingsMutation>{
                     {SettingsMutation::SetDefaultAuthors{std::vector<std::string>{"Ada Lovelace", ""}}},
                     {SettingsMutation::SetOutputDevice{OutputDevice{"hw:0", "Speakers"}}},
                     {SettingsMutation::SetBufferSize{256}},
                     {SettingsMutation::SetOutputDevice{std::nullopt}},
                     {SettingsMutation::SetBufferSize{std::nullopt}},
                 });
}

TEST(OutputDeviceReading, ReadsBothFormsAndRefusesEveryShapeFault)
{
    // A plain record has no tag, so the cases come from its field list and this one sample, and
    // the element count covers the whole array.
    const VariantSample sample = {{{"id", R"("hw:0")"}, {"name", R"("Speakers")"}},
                                  "struct OutputDevice with 2 elements"};
    const std::vector<OutputDevice> values = {{"hw:0", "Speakers"}};
    backend_test::expect_shape_cases(
        backend_test::record_cases(backend_test::fields_of<wire::OutputDevice>(), sample, {}, 0),
        request::deserialize_output_device, std::span<const OutputDevice>(values));
}

// Each text is refused with one message, that of the first fault the reader meets. The tag is
// looked at before the fields: a text without a usable scope is refused for that, whatever its
// mutation holds. The scope must be a name, so 0 is a wrong type, while an action may be an index
// and 3 is then a value out of range.
TEST(MutationReading, RefusesWithTheTextOfTheFirstFaultMet)
{
    // Taken from the parser itself, so the cases check that its message passes up unchanged and do
    // not fix its wording here.
    const std::string uuid_refusal = base::json::parse_uuid("nope").error().message;
    // Lengths in the messages leave out the tag: ["activate_project"] has length 0 and
    // ["new_project","x"] has length 1. OutputDevice has no tag, so ["hw:0"] has length 1 and is
    // refused as too short, while three elements are refused as too long with a different phrase.
    // For the numbers, 256.0 is a wrong type, whereas 0 and -256 are integers with a value outside
    // the nonzero u32 range.
    const struct
    {
        // Holds $P and $C without quotes, which is not JSON until the helper has put the quoted
        // ids in their place.
        std::string_view text;
        std::string error;
    } cases[] = {
        {R"({"mutation":{"action":"undo"}})", "missing field `scope`"},
        {R"([])", "missing field `scope`"},
        {R"({"scope":"Project","id":$P,"mutation":{"action":"undo"}})",
         "unknown variant `Project`, expected one of `project`, `audio_engine`, `workspace`, `recents`, "
         "`settings`"},
        {R"({"scope":0,"id":$P,"mutation":{"action":"undo"}})",
         "invalid type: integer `0`, expected variant identifier"},
        {R"(7)", "invalid type: integer `7`, expected internally tagged enum Mutation"},
        {R"({"scope":"project","mutation":{"action":"undo"}})", "missing field `id`"},
        {R"({"scope":"workspace"})", "missing field `mutation`"},
        {R"({"scope":"settings","mutation":{"action":"set_buffer_size","size":0}})",
         "invalid value: integer `0`, expected a nonzero u32"},
        {R"({"scope":"settings","mutation":{"action":"set_buffer_size","size":256.0}})",
         "invalid type: floating point `256.0`, expected a nonzero u32"},
        {R"({"scope":"settings","mutation":{"action":"set_buffer_size","size":-256}})",
         "invalid value: integer `-256`, expected a nonzero u32"},
        {R"({"scope":"settings","mutation":{"action":"set_output_device","device":{"id":"hw:0"}}})",
         "missing field `name`"},
        {R"({"scope":"settings","mutation":{"action":"set_output_device","device":"hw:0"}})",
         "invalid type: string \"hw:0\", expected struct OutputDevice"},
        {R"({"scope":"settings","mutation":{"action":"set_output_device","device":["hw:0","Speakers","x"]}})",
         "invalid length 3, expected 2 elements in sequence"},
        {R"({"scope":"settings","mutation":{"action":"set_output_device","device":["hw:0"]}})",
         "invalid length 1, expected struct OutputDevice with 2 elements"},
        {R"({"scope":"settings","mutation":{"action":"set_default_authors"}})", "missing field `authors`"},
        {R"({"scope":"settings","mutation":{"action":"set_default_authors","authors":null}})",
         "invalid type: null, expected a sequence"},
        {R"({"scope":"settings","mutation":{"action":"set_default_authors","authors":["Ada",1]}})",
         "invalid type: integer `1`, expected a string"},
        {R"({"scope":"settings","mutation":{"action":"set_theme"}})",
         "unknown variant `set_theme`, expected one of `set_default_authors`, `set_output_device`, "
         "`set_buffer_size`"},
        {R"({"scope":"workspace","mutation":["new_project","x"]})",
         "invalid length 1, expected 0 elements in sequence"},
        {R"({"scope":"workspace","mutation":{"action":3}})",
         "invalid value: integer `3`, expected variant index 0 <= i < 3"},
        {R"({"scope":"workspace","mutation":{"action":"open"}})",
         "unknown variant `open`, expected one of `new_project`, `open_project`, `open_copy`"},
        {R"({"scope":"workspace","mutation":{"action":"open_copy","path":null}})",
         "invalid type: null, expected path string"},
        {R"({"scope":"recents","mutation":{"action":"clear_all"}})",
         "unknown variant `clear_all`, expected `clear` or `remove_unavailable`"},
        {R"({"scope":"audio_engine","mutation":{"action":"set_device_sample_rate","sample_rate":48000.0}})",
         "invalid type: floating point `48000.0`, expected u32"},
        {R"({"scope":"audio_engine","mutation":{"action":"set_device_sample_rate","sample_rate":-1}})",
         "invalid value: integer `-1`, expected u32"},
        {R"({"scope":"audio_engine","mutation":{"action":"activate"}})",
         "unknown variant `activate`, expected `activate_project` or `set_device_sample_rate`"},
        {R"({"scope":"audio_engine","mutation":["activate_project"]})",
         "invalid length 0, expected struct variant AudioEngineMutation::ActivateProject with 1 element"},
        // "id" comes before "mutation" in key order, whatever the text's order.
        {R"({"mutation":{"action":"no_such_action"},"scope":"project","id":"nope"})", uuid_refusal},
        // The project mutation's own refusals pass up unchanged.
        {R"({"scope":"project","id":$P,"mutation":{"action":"clip_rename","clip":$C,"name":5}})",
         "invalid type: integer `5`, expected a string"},
        {R"({"scope":"project","id":$P,"mutation":["save_as"]})",
         "invalid length 0, expected struct variant ProjectMutation::SaveAs with 1 element"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal_of(request::deserialize_mutation, c.text), c.error) << c.text;
}

// Groups texts that must give equal mutations. In ["workspace",[1,"/home/ada/Song.corvane"]] the 1
// picks open_project, the second workspace action, and the path follows by position. An output
// device may be left out of an object or be null, and both mean no device; the array form here
// writes the null. An unknown key in an object is skipped, so new_project with a "path" still
// reads, although the array ["new_project","x"] is refused.
TEST(MutationReading, ArrayFormsAndAnyTextOrderReadLikeTheObjectForm)
{
    const struct
    {
        std::vector<std::string_view> forms;
        Mutation expected;
    } cases[] = {
        {{R"({"scope":"workspace","mutation":{"action":"open_project","path":"/home/ada/Song.corvane"}})",
          R"({"mutation":{"path":"/home/ada/Song.corvane","action":"open_project"},"scope":"workspace"})",
          R"(["workspace",["open_project","/home/ada/Song.corvane"]])",
          R"(["workspace",[1,"/home/ada/Song.corvane"]])"},
         mutation_scope::Workspace{workspace_mutation::OpenProject{"/home/ada/Song.corvane"}}},
        {{R"({"scope":"project","id":$P,"mutation":{"action":"clip_rename","clip":$C,"name":"Bass"}})",
          R"({"mutation":{"name":"Bass","clip":$C,"action":"clip_rename"},"id":$P,"scope":"project"})",
          R"(["project",$P,["clip_rename",$C,"Bass"]])"},
         mutation_scope::Project{project, pm::ClipRename{clip, "Bass"}}},
        {{R"({"scope":"settings","mutation":{"action":"set_output_device"}})",
          R"({"scope":"settings","mutation":{"action":"set_output_device","device":null}})",
          R"(["settings",["set_output_device",null]])"},
         mutation_scope::Settings{{SettingsMutation::SetOutputDevice{std::nullopt}}}},
        {{R"({"scope":"settings","mutation":{"action":"set_default_authors","authors":[]}})",
          R"(["settings",[0,[]]])"},
         mutation_scope::Settings{{SettingsMutation::SetDefaultAuthors{std::vector<std::string>{}}}}},
        {{R"({"scope":"workspace","mutation":{"action":"new_project","path":"/x"}})", R"(["workspace",[0]])"},
         mutation_scope::Workspace{workspace_mutation::NewProject{}}},
    };
    for (const auto& c : cases)
        for (std::string_view form : c.forms)
        {
            auto mutation = request::deserialize_mutation(parsed(form));
            // Must be fatal, since the next line dereferences the result. It ends the whole test,
            // so the forms after a refused one are not tried.
            ASSERT_TRUE(mutation.ok()) << form << ": " << mutation.error().message;
            EXPECT_EQ(*mutation, c.expected) << form;
        }
}

} // namespace protocol_request_mutation_test
