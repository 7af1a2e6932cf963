/*
 * Reads query requests from JSON, first as whole unions and then through hand-written tables of
 * refusals and equivalent texts. A query names a scope; audio_engine, project and asset hold an
 * inner query with its own action, and the other scopes carry nothing. The shape tests pair
 * samples and expected values by position, so a new scope or action needs an entry at the same
 * place in both lists. Reading is checked on its own: no query is answered here.
 */
#include "backend/src/protocol/request/query.h"

#include "backend/tests/protocol/support/request_text.h"
#include "backend/tests/protocol/support/shape_cases.h"
#include "base/src/json/uuid_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace protocol_request_query_test
{

namespace request = backend::protocol::request;
namespace project_query = backend::protocol::request::project_query;
namespace query_scope = backend::protocol::request::query_scope;
namespace model = corvane::document;
using backend_test::expand_ids;
using backend_test::parsed;
using backend_test::refusal_of;
using backend_test::request_id;
using backend_test::union_shape;
using backend_test::VariantSample;
using base::json::Value;
using request::ProjectQuery;
using request::Query;

// The same ids that $P, $C, $H, $S and $A stand for in the texts. The expected values are built
// from them, so text and value must change together.
const auto project = request_id<backend::protocol::ProjectId>(backend_test::project_text);
const auto clip = request_id<model::ClipId>(backend_test::clip_text);
const auto channel = request_id<model::ChannelId>(backend_test::channel_text);
const auto step = request_id<model::StepId>(backend_test::step_text);
const auto asset = request_id<model::AssetId>(backend_test::asset_text);

// Asking the parser for its message keeps the cases below independent of its wording; they check
// that it arrives unchanged through two levels of readers.
const std::string uuid_refusal = base::json::parse_uuid("nope").error().message;

TEST(QueryReading, ReadsEveryScopeByNameInBothFormsAndRefusesEveryShapeFault)
{
    // Eleven scopes in declaration order: three with fields, then eight empty samples for the
    // scopes without any. The path belongs to the asset scope itself, next to its query, which is
    // why that variant counts 2 elements.
    const VariantSample samples[] = {
        {{{"query", R"({"action":"state"})"}}, "struct variant Query::AudioEngine with 1 element"},
        {{{"id", expand_ids("$P")},
          {"query", "{\"action\":\"handed_tempo\",\"clip\":" + expand_ids("$C") + "}"}},
         "struct variant Query::Project with 2 elements"},
        {{{"path", R"("/home/ada/Samples")"}, {"query", R"(["audio_import"])"}},
         "struct variant Query::Asset with 2 elements"},
        {},
        {},
        {},
        {},
        {},
        {},
        {},
        {},
    };
    // AudioEngine and the query inside Asset are left default-made, because their inner queries
    // have a single action without data and so just one possible value.
    const std::vector<Query> values = {
        query_scope::AudioEngine{},
        query_scope::Project{project, project_query::HandedTempo{clip}},
        query_scope::Asset{"/home/ada/Samples", {}},
        query_scope::Recents{},
        query_scope::Examples{},
        query_scope::DistributionChannel{},
        query_scope::VessikVersion{},
        query_scope::AudioExtensions{},
        query_scope::Contexts{},
        query_scope::Settings{},
        query_scope::OutputDevices{},
    };
    backend_test::expect_shape_cases(backend_test::union_cases(union_shape<Query>(), samples),
                                     request::deserialize_query, std::span<const Query>(values));
}

TEST(QueryReading, TheTwoSubRequestsReadTheirOneActionByNameOrIndex)
{
    // One empty sample, because each of these unions has a single action without fields. Index 0
    // is thus the one index accepted; the refusal table below shows 1 being turned down with the
    // range 0 <= i < 1.
    const VariantSample unit[] = {{}};
    // The vector is a temporary, yet the span over it stays valid, because it lives until the end
    // of the full expression, which includes the call.
    backend_test::expect_shape_cases(
        backend_test::union_cases(union_shape<request::AudioEngineQuery>(), unit),
        request::deserialize_audio_engine_query,
        std::span<const request::AudioEngineQuery>(std::vector<request::AudioEngineQuery>{{}}));
    backend_test::expect_shape_cases(
        backend_test::union_cases(union_shape<request::AssetQuery>(), unit), request::deserialize_asset_query,
        std::span<const request::AssetQuery>(std::vector<request::AssetQuery>{{}}));
}

TEST(ProjectQueryReading, ReadsEveryActionInEveryFormAndRefusesEveryShapeFault)
{
    const std::string c = expand_ids("$C");
    const std::string h = expand_ids("$H");
    // Seventeen samples, one for each action, at the position of its index: clipboard_content is
    // 7, handed_tempo 14, audio_peaks 16. The pair {"after", 17} says that "after" may be empty
    // and that value 17, the extra one past the samples, is expected then. Adding an action moves
    // that extra value, so the 17 must move too.
    const VariantSample samples[] = {
        {},
        {},
        {},
        {},
        {},
        {},
        {},
        {{{"clip", c}, {"channel", h}, {"after", expand_ids("$S")}, {"text", R"("devices")"}},
         "struct variant ProjectQuery::ClipboardContent with 4 elements",
         {{"after", 17}}},
        {{{"clip", c}, {"channel", h}, {"steps", "[" + expand_ids("$S") + "]"}},
         "struct variant ProjectQuery::CopyDevices with 3 elements"},
        {{{"clip", c}, {"target", R"({"type":"core_input","input":"pitch"})"}},
         "struct variant ProjectQuery::InputPathName with 2 elements"},
        {},
        {},
        {},
        {},
        {{{"clip", c}}, "struct variant ProjectQuery::HandedTempo with 1 element"},
        {},
        {{{"asset", expand_ids("$A")},
          {"start", "0"},
          {"duration", "48000"},
          {"pixels", "300"},
          {"normalize", "true"},
          {"channel", "1"}},
         "struct variant ProjectQuery::AudioPeaks with 6 elements"},
    };
    // Values 0 to 16 answer the samples one by one. The target of input_path_name is itself a
    // tagged object, so its "core_input" tag must turn into CoreInput holding "pitch".
    const std::vector<ProjectQuery> values = {
        project_query::Document{},
        project_query::Revision{},
        project_query::ViewState{},
        project_query::Path{},
        project_query::DisplayName{},
        project_query::IsDirty{},
        project_query::History{},
        project_query::ClipboardContent{clip, channel, step, "devices"},
        project_query::CopyDevices{clip, channel, {step}},
        project_query::InputPathName{clip, request::input_path::CoreInput{"pitch"}},
        project_query::Diagnostics{},
        project_query::ChannelUpmixes{},
        project_query::ClipContexts{},
        project_query::ClipTimings{},
        project_query::HandedTempo{clip},
        project_query::FailedAssetScans{},
        project_query::AudioPeaks{asset, 0, 48000, 300, true, 1},
        // 17: no step to paste after.
        project_query::ClipboardContent{clip, channel, std::nullopt, "devices"},
    };
    backend_test::expect_shape_cases(backend_test::union_cases(union_shape<ProjectQuery>(), samples),
                                     request::deserialize_project_query,
                                     std::span<const ProjectQuery>(values));
}

// Refusals met inside a query pass up unchanged; of several faults the one first in key order wins, then
// the first missing field in declaration order.
TEST(QueryReading, RefusesWithTheTextOfTheFirstFaultMet)
{
    // The names stand in declaration order, as the message for an unknown action lists them.
    // Counting from 0, audio_peaks is 16, so 17 is the first index refused.
    const std::string seventeen =
        "`document`, `revision`, `view_state`, `path`, `display_name`, `is_dirty`, `history`, "
        "`clipboard_content`, `copy_devices`, `input_path_name`, `diagnostics`, `channel_upmixes`, "
        "`clip_contexts`, `clip_timings`, `handed_tempo`, `failed_asset_scans`, `audio_peaks`";
    // One case is no refusal: the asset path "/nowhere/at/all" gives "ok", since reading does not
    // look for the path on disk. Lengths leave out the tag but count a null:
    // ["clipboard_content",$C,$H,null] has length 3 of 4. The start of audio_peaks is refused just
    // outside both ends of u32, at -1 and at 4294967296, which is one more than the largest value.
    const struct
    {
        std::string_view text;
        // Owns its text, because one message is joined from a literal and the list of names. A
        // string_view would point into that temporary after it is gone.
        std::string error;
    } cases[] = {
        {R"({"scope":"Recents"})",
         "unknown variant `Recents`, expected one of `audio_engine`, `project`, `asset`, `recents`, "
         "`examples`, "
         "`distribution_channel`, `vessik_version`, `audio_extensions`, `contexts`, `settings`, "
         "`output_devices`"},
        {R"({"scope":3})", "invalid type: integer `3`, expected variant identifier"},
        {R"("recents")", "invalid type: string \"recents\", expected internally tagged enum Query"},
        {R"({"query":5})", "missing field `scope`"},
        {R"({"scope":"audio_engine"})", "missing field `query`"},
        {R"({"scope":"audio_engine","query":{}})", "missing field `action`"},
        {R"({"scope":"audio_engine","query":{"action":1}})",
         "invalid value: integer `1`, expected variant index 0 <= i < 1"},
        {R"({"scope":"audio_engine","query":{"action":"status"}})",
         "unknown variant `status`, expected `state`"},
        {R"({"scope":"audio_engine","query":"state"})",
         "invalid type: string \"state\", expected internally tagged enum AudioEngineQuery"},
        {R"({"scope":"asset","query":{"action":"audio_import"}})", "missing field `path`"},
        {R"({"scope":"asset","path":5,"query":{"action":"audio_import"}})",
         "invalid type: integer `5`, expected path string"},
        {R"({"scope":"asset","path":"/nowhere/at/all","query":{"action":0}})", "ok"},
        {R"(["project",$P])", "invalid length 1, expected struct variant Query::Project with 2 elements"},
        {R"({"scope":"project"})", "missing field `id`"},
        // "id" comes before "query" in key order, whatever the text's order.
        {R"({"query":{"action":"nothing"},"scope":"project","id":"nope"})", uuid_refusal},
        {R"({"scope":"project","id":$P,"query":{"action":"isDirty"}})",
         "unknown variant `isDirty`, expected one of " + seventeen},
        {R"({"scope":"project","id":$P,"query":{"action":17}})",
         "invalid value: integer `17`, expected variant index 0 <= i < 17"},
        {R"({"scope":"project","id":$P,"query":{"action":"handed_tempo"}})", "missing field `clip`"},
        {R"({"scope":"project","id":$P,"query":["handed_tempo"]})",
         "invalid length 0, expected struct variant ProjectQuery::HandedTempo with 1 element"},
        {R"({"scope":"project","id":$P,"query":["clipboard_content",$C,$H,null]})",
         "invalid length 3, expected struct variant ProjectQuery::ClipboardContent with 4 elements"},
        {R"({"scope":"project","id":$P,"query":{"action":"audio_peaks","asset":$A,"start":0,"duration":1,
            "pixels":2,"normalize":1,"channel":0}})",
         "invalid type: integer `1`, expected a boolean"},
        {R"({"scope":"project","id":$P,"query":["audio_peaks",$A,-1,1,2,true,0]})",
         "invalid value: integer `-1`, expected u32"},
        {R"({"scope":"project","id":$P,"query":["audio_peaks",$A,4294967296,1,2,true,0]})",
         "invalid value: integer `4294967296`, expected u32"},
        // A misspelt field is skipped, and the one it meant is then missing.
        {R"({"scope":"project","id":$P,"query":{"action":"audio_peaks","channel":0,"normalize":false,
            "pixel":300,"duration":1,"start":0,"asset":$A}})",
         "missing field `pixels`"},
        // "after" and "clip" faulty: "after" comes first in key order.
        {R"({"scope":"project","id":$P,"query":{"action":"clipboard_content","clip":5,"channel":$H,
            "after":"nope","text":""}})",
         uuid_refusal},
        {R"({"scope":"project","id":$P,"query":{"action":"copy_devices","clip":$C,"channel":$H,"steps":null}})",
         "invalid type: null, expected a sequence"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal_of(request::deserialize_query, c.text), c.error) << c.text;
}

TEST(QueryReading, ObjectsReadTheSameInAnyTextOrderAndArraysLikeObjects)
{
    // The two objects leave "after" out and the two arrays write null in its place, since a later
    // element is found by its position. All must read as no step. The last form picks
    // clipboard_content by its index, 7.
    const std::string_view forms[] = {
        R"({"scope":"project","id":$P,"query":{"action":"clipboard_content","clip":$C,"channel":$H,"text":"x"}})",
        R"({"query":{"text":"x","channel":$H,"clip":$C,"action":"clipboard_content"},"id":$P,"scope":"project"})",
        R"(["project",$P,["clipboard_content",$C,$H,null,"x"]])",
        R"(["project",$P,[7,$C,$H,null,"x"]])",
    };
    const Query expected =
        query_scope::Project{project, project_query::ClipboardContent{clip, channel, {}, "x"}};
    for (std::string_view form : forms)
    {
        auto query = request::deserialize_query(parsed(form));
        // Fatal because the result is dereferenced next; the form is printed along with the
        // message, as the loop alone would not show which text failed.
        ASSERT_TRUE(query.ok()) << form << ": " << query.error().message;
        EXPECT_EQ(*query, expected) << form;
    }

    // Asset has a field before its query, so the array form puts the path between the scope's name
    // and the inner array. The inner array holds nothing but its tag, as audio_import has no
    // fields.
    auto asset_query = request::deserialize_query(parsed(R"(["asset","/home/ada",["audio_import"]])"));
    ASSERT_TRUE(asset_query.ok()) << asset_query.error().message;
    // Wrapping the scope in Query gives both sides the same type, so the comparison covers which
    // scope was chosen as well as its contents.
    EXPECT_EQ(*asset_query, Query(query_scope::Asset{"/home/ada", {}}));
}

} // namespace protocol_request_query_test
