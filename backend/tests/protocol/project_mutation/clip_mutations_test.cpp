/*
 * Checks how the JSON bodies of clip mutations are read into typed structs. A shared case runner
 * takes each variant's sample fields, its name as errors word it and the expected structs; the
 * other tests then cover what a uniform table cannot: text kept as sent, values of the wrong type
 * or range, and errors that come from nested readers. Bodies appear both as objects, matched by
 * key, and as arrays, matched by position with the clip first.
 */
#include "backend/src/protocol/project_mutation/clip_mutations.h"

#include "backend/tests/protocol/support/mutation_cases.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace protocol_project_mutation_clip_mutations_test
{

using backend::protocol::project_mutation::AudioSetBodyStart;
using backend::protocol::project_mutation::AudioSetHeadStart;
using backend::protocol::project_mutation::AudioSetLoadMode;
using backend::protocol::project_mutation::AudioSetTailEnd;
using backend::protocol::project_mutation::AudioSetTailStart;
using backend::protocol::project_mutation::ClipRename;
using backend::protocol::project_mutation::ClipSetColor;
using backend::protocol::project_mutation::ClipSetDescription;
using backend::protocol::project_mutation::ClipSetPublic;
using backend::protocol::project_mutation::read_mutation_body;
using backend_test::as_written;
using backend_test::error_of;
using backend_test::expect_mutation_cases;
using backend_test::id_of;
using backend_test::quoted;
using backend_test::read_body;
using base::json::Value;
using corvane::document::clip::core::audio::LoadMode;

constexpr std::string_view clip_text = "c1a1b2c3-0000-4000-8000-000000000001";
const auto clip = id_of<corvane::document::ClipId>(clip_text);
// One member without braces, so that a test can put it in an object and append the member under
// test after a comma.
const std::string clip_member = R"("clip":)" + quoted(clip_text);

TEST(ClipMutations, ReadEveryVariantInEveryFormAndRefuseEveryShapeFault)
{
    // The count is fixed at 2 because every variant in this file has two fields, the clip and one
    // value. For ClipRename it gives "struct variant ProjectMutation::ClipRename with 2 elements".
    const auto text = [](std::string_view variant)
    { return "struct variant ProjectMutation::" + std::string(variant) + " with 2 elements"; };
    // The name is the one optional field among these variants, so this sample alone has a third
    // part naming it and a second expected struct, in which the clip is kept and the name is
    // empty.
    expect_mutation_cases<ClipRename>(
        "clip_rename",
        {{{"clip", quoted(clip_text)}, {"name", R"("Bass")"}}, text("ClipRename"), {{"name", 1}}},
        {{clip, "Bass"}, {clip, std::nullopt}});
    expect_mutation_cases<ClipSetDescription>(
        "clip_set_description",
        {{{"clip", quoted(clip_text)}, {"description", R"("low end")"}}, text("ClipSetDescription")},
        {{clip, "low end"}});
    expect_mutation_cases<ClipSetColor>(
        "clip_set_color",
        {{{"clip", quoted(clip_text)}, {"color", R"({"palette_index":7})"}}, text("ClipSetColor")},
        {{clip, {7}}});
    expect_mutation_cases<ClipSetPublic>(
        "clip_set_public", {{{"clip", quoted(clip_text)}, {"public", "true"}}, text("ClipSetPublic")},
        {{clip, true}});
    // The four audio edits share one shape, a clip and a sample, so the action and variant names
    // are what set them apart. Each uses a different sample number, which makes a mixed-up case
    // easy to recognise.
    expect_mutation_cases<AudioSetHeadStart>(
        "audio_set_head_start", {{{"clip", quoted(clip_text)}, {"sample", "11"}}, text("AudioSetHeadStart")},
        {{clip, 11}});
    expect_mutation_cases<AudioSetBodyStart>(
        "audio_set_body_start", {{{"clip", quoted(clip_text)}, {"sample", "22"}}, text("AudioSetBodyStart")},
        {{clip, 22}});
    expect_mutation_cases<AudioSetTailStart>(
        "audio_set_tail_start", {{{"clip", quoted(clip_text)}, {"sample", "33"}}, text("AudioSetTailStart")},
        {{clip, 33}});
    expect_mutation_cases<AudioSetTailEnd>(
        "audio_set_tail_end", {{{"clip", quoted(clip_text)}, {"sample", "44"}}, text("AudioSetTailEnd")},
        {{clip, 44}});
    // The load is itself a tagged object: type selects the alternative and prefetch_ms fills it,
    // so the text becomes Stream{250}.
    expect_mutation_cases<AudioSetLoadMode>(
        "audio_set_load_mode",
        {{{"clip", quoted(clip_text)}, {"load", R"({"type":"stream","prefetch_ms":250})"}},
         text("AudioSetLoadMode")},
        {{clip, {LoadMode::Stream{250}}}});
}

TEST(ClipMutations, KeepNamesAndDescriptionsAsSent)
{
    // An empty name is a value and must not collapse into an absent one, and spaces at either end
    // survive. Only null, sent here in the array form, gives no name at all.
    const std::pair<std::string, std::optional<std::string>> names[] = {
        {"{" + clip_member + R"(,"name":""})", ""},
        {"{" + clip_member + R"(,"name":" Lead  "})", " Lead  "},
        {"[" + quoted(clip_text) + ",null]", std::nullopt},
    };
    for (const auto& [body, name] : names)
    {
        SCOPED_TRACE(body);
        auto read = read_body<ClipRename>("clip_rename", body);
        // Stops before the result is dereferenced. Being in the test body, a failure here also
        // ends the remaining cases.
        ASSERT_TRUE(read.ok()) << read.error().message;
        EXPECT_EQ(read->name, name);
    }
    auto described =
        read_body<ClipSetDescription>("clip_set_description", "{" + clip_member + R"(,"description":""})");
    ASSERT_TRUE(described.ok()) << described.error().message;
    EXPECT_EQ(described->description, "");

    // The in_memory load needs nothing beyond its tag, whereas a stream without prefetch_ms is
    // among the loads refused in the last test.
    auto streamed = read_body<AudioSetLoadMode>("audio_set_load_mode",
                                                "{" + clip_member + R"(,"load":{"type":"in_memory"}})");
    ASSERT_TRUE(streamed.ok()) << streamed.error().message;
    EXPECT_EQ(streamed->load, LoadMode{LoadMode::InMemory{}});
}

TEST(ClipMutations, RefuseValuesOfTheWrongType)
{
    // Completes a body around one member: passing "public":1 gives an object with the valid clip
    // and that member, so the value under test is the only thing that can be refused.
    const auto with = [](std::string_view member)
    { return "{" + clip_member + "," + std::string(member) + "}"; };
    // Success is reported as "ok", so accepted and refused bodies share one table. For the sample,
    // 0 and 4294967295 are the ends of the u32 range. One step outside, -1 or 4294967296, is an
    // invalid value, but 48000.0 is an invalid type although it is whole, because it was written
    // as a floating point number. A null description is refused, unlike a null name.
    const std::pair<std::string, std::string> cases[] = {
        {error_of<ClipSetPublic>("clip_set_public", with(R"("public":"true")")),
         R"(invalid type: string "true", expected a boolean)"},
        {error_of<ClipSetPublic>("clip_set_public", with(R"("public":1)")),
         "invalid type: integer `1`, expected a boolean"},
        {error_of<ClipSetPublic>("clip_set_public", with(R"("public":null)")),
         "invalid type: null, expected a boolean"},
        {error_of<ClipSetDescription>("clip_set_description", with(R"("description":null)")),
         "invalid type: null, expected a string"},
        {error_of<ClipRename>("clip_rename", with(R"("name":7)")),
         "invalid type: integer `7`, expected a string"},
        {error_of<AudioSetTailEnd>("audio_set_tail_end", with(R"("sample":4294967295)")), "ok"},
        {error_of<AudioSetTailEnd>("audio_set_tail_end", with(R"("sample":0)")), "ok"},
        {error_of<AudioSetTailEnd>("audio_set_tail_end", with(R"("sample":4294967296)")),
         "invalid value: integer `4294967296`, expected u32"},
        {error_of<AudioSetTailEnd>("audio_set_tail_end", with(R"("sample":-1)")),
         "invalid value: integer `-1`, expected u32"},
        {error_of<AudioSetTailEnd>("audio_set_tail_end", with(R"("sample":48000.0)")),
         "invalid type: floating point `48000.0`, expected u32"},
        {error_of<AudioSetTailEnd>("audio_set_tail_end", with(R"("sample":"48000")")),
         R"(invalid type: string "48000", expected u32)"},
    };
    for (const auto& [got, expected] : cases)
        EXPECT_EQ(got, expected);
}

// Each value field hands its reader's refusal up as that reader words it.
TEST(ClipMutations, PassValueReadersErrorsUp)
{
    // A bare number, an index of 256, and the array form holding a float.
    const std::string bad_colors[] = {"7", R"({"palette_index":256})", "[7.0]"};
    for (const std::string& color : bad_colors)
    {
        SCOPED_TRACE(color);
        // The expected message is taken from the color reader itself, so its wording can change
        // without touching this test, while any prefix or rewording added by the mutation reader
        // still fails.
        const auto own = backend::protocol::request::deserialize_clip_color(as_written(color));
        // If the reader accepted the sample there would be no error to compare, so this has to
        // hold first.
        ASSERT_FALSE(own.ok());
        // The color goes in as an array body, where order decides which field is which; the loads
        // below use an object body, so errors are passed up from both forms.
        auto read = read_mutation_body<ClipSetColor>(
            Value(Value::Array{Value(std::string(clip_text)), as_written(color)}), "clip_set_color");
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().message, own.error().message);
    }
    const std::string bad_loads[] = {R"({"type":"stream"})", R"({"type":"disk"})", R"("in_memory")"};
    for (const std::string& load : bad_loads)
    {
        SCOPED_TRACE(load);
        const auto own = backend::protocol::request::deserialize_load_mode(as_written(load));
        ASSERT_FALSE(own.ok());
        auto read = read_mutation_body<AudioSetLoadMode>(
            Value(Value::Object{{"clip", Value(std::string(clip_text))}, {"load", as_written(load)}}),
            "audio_set_load_mode");
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().message, own.error().message);
    }
}

} // namespace protocol_project_mutation_clip_mutations_test
