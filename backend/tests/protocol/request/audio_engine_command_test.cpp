/*
 * Checks how audio engine commands, with the preview phases and voice parameter overrides nested
 * in them, are read from JSON. For each of these types a shape test pairs samples with expected
 * values by position and hands both to the shared case builder. Tables then pin what is particular
 * to this reader: the exact refusal texts, the fault that is reported first, and the odd but
 * accepted forms. Overrides are read as a list, so a small wrapper lets a single one go through
 * the same shape checks.
 */
#include "backend/src/protocol/request/audio_engine_command.h"

#include "backend/tests/protocol/support/request_text.h"
#include "backend/tests/protocol/support/shape_cases.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace protocol_request_audio_engine_command_test
{

namespace request = backend::protocol::request;
namespace command = backend::protocol::request::audio_engine_command;
namespace preview_phase = backend::protocol::request::preview_phase;
namespace model = corvane::document;
using backend_test::expand_ids;
using backend_test::parsed;
using backend_test::refusal_of;
using backend_test::request_id;
using backend_test::union_shape;
using backend_test::VariantSample;
using base::json::Value;
using model::ScalarValue;
using request::AudioEngineCommand;
using request::VoiceParamOverride;

const auto clip = request_id<model::ClipId>(backend_test::clip_text);
const auto input = request_id<model::ClipInputId>(backend_test::input_text);
// The typed twin of the "core_input" target named "pitch" that the JSON texts below spell out.
const request::InputPath pitch = request::input_path::CoreInput{"pitch"};

TEST(AudioEngineCommandReading, ReadsEveryActionInEveryFormAndRefusesEveryShapeFault)
{
    // The placeholder carries its own quotes, so $C stands in the JSON texts without any around
    // it.
    const std::string c = expand_ids("$C");
    const std::string target = R"({"type":"core_input","input":"pitch"})";
    // The position is the variant's index, so the order must follow the union: trigger_clip is 0
    // and preview_note_off is 7. The empty entry at 2 is kill_all_voices, which has no fields. The
    // trigger's overrides mix an object and an array on purpose. Its last part says that overrides
    // may be left out, giving the expected value at index 8, but that null is refused.
    const VariantSample samples[] = {
        {{{"clip", c},
          {"overrides",
           R"([{"index":0,"value":{"type":"bool","value":true}},[2,{"type":"integer","value":-3}]])"}},
         "struct variant AudioEngineCommand::TriggerClip with 2 elements",
         {{"overrides", 8, "invalid type: null, expected a sequence"}}},
        {{{"voice", "4294967295"}}, "struct variant AudioEngineCommand::KillVoice with 1 element"},
        {},
        {{{"clip", c}, {"target", target}, {"phase", R"({"type":"move","value":0.5})"}},
         "struct variant AudioEngineCommand::PreviewInputValue with 3 elements"},
        {{{"clip", c},
          {"source", expand_ids(R"({"type":"input","input":$I})")},
          {"target", target},
          {"phase", R"(["cancel"])"}},
         "struct variant AudioEngineCommand::PreviewModulationDepth with 4 elements"},
        {{{"voice", "5"}, {"index", "9"}, {"value", R"({"type":"decimal","value":0.25})"}},
         "struct variant AudioEngineCommand::SetVoiceParam with 3 elements"},
        {{{"clip", c}, {"key", "1"}, {"pitch", "60"}, {"velocity", "0.9"}},
         "struct variant AudioEngineCommand::PreviewNoteOn with 4 elements"},
        {{{"clip", c}, {"key", "1"}}, "struct variant AudioEngineCommand::PreviewNoteOff with 2 elements"},
    };
    // The first eight line up with the samples by index; inserting one in the middle would shift
    // the rest and the 8 named above. 4294967295 is the largest u32, so it must arrive whole. 0.9
    // has no exact binary form, so the reader has to reach the same float as the literal 0.9f.
    const std::vector<AudioEngineCommand> values = {
        command::TriggerClip{clip, {{0, ScalarValue::boolean(true)}, {2, ScalarValue::integer(-3)}}},
        command::KillVoice{4294967295u},
        command::KillAllVoices{},
        command::PreviewInputValue{clip, pitch, preview_phase::Move{0.5f}},
        command::PreviewModulationDepth{clip, model::Source::input(input), pitch, preview_phase::Cancel{}},
        command::SetVoiceParam{5, 9, ScalarValue::decimal(0.25f)},
        command::PreviewNoteOn{clip, 1, 60.0f, 0.9f},
        command::PreviewNoteOff{clip, 1},
        // 8: a trigger without overrides.
        command::TriggerClip{clip, {}},
    };
    // The case builder takes the shape of the union along with the samples, so a command added to
    // the union also needs a sample and an expected value here.
    backend_test::expect_shape_cases(backend_test::union_cases(union_shape<AudioEngineCommand>(), samples),
                                     request::deserialize_audio_engine_command,
                                     std::span<const AudioEngineCommand>(values));
}

TEST(PreviewPhaseReading, ReadsBothPhasesInEveryFormAndRefusesEveryShapeFault)
{
    // Index 0 is the move and index 1 the cancel, which has no fields. The value -1e39 lies below
    // the f32 range.
    const VariantSample samples[] = {
        {{{"value", "-1e39"}}, "struct variant PreviewPhase::Move with 1 element"},
        {},
    };
    // The move is expected as negative infinity: a number out of range is not refused at this
    // stage.
    const std::vector<request::PreviewPhase> values = {
        preview_phase::Move{-std::numeric_limits<float>::infinity()}, preview_phase::Cancel{}};
    backend_test::expect_shape_cases(backend_test::union_cases(union_shape<request::PreviewPhase>(), samples),
                                     request::deserialize_preview_phase,
                                     std::span<const request::PreviewPhase>(values));
}

// One override read as the only element of a list, whose reader hands each element's refusal up unchanged.
base::Result<VoiceParamOverride> read_one_override(const Value& element)
{
    // The element is wrapped in an array of one, because the reader used here takes a whole list.
    auto list = request::deserialize_voice_param_overrides(Value(Value::Array{element}));
    // The refusal is passed on with its message untouched, since the shape cases compare that
    // text.
    if (!list.ok())
        return base::fail(std::move(list).error());
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which this function's
    // return type does not allow.
    EXPECT_EQ(list->size(), 1u);
    // The check above does not stop the function, so an empty list must be caught here; calling
    // front() on it would be undefined behaviour.
    return list->empty() ? VoiceParamOverride{} : list->front();
}

TEST(VoiceParamOverrideReading, ReadsBothFormsAndRefusesEveryShapeFault)
{
    // The value is given in array form, tag first and then the content, and must read the same as
    // the tagged object would.
    const VariantSample sample = {{{"index", "3"}, {"value", R"(["decimal",-0.5])"}},
                                  "struct VoiceParamOverride with 2 elements"};
    const std::vector<VoiceParamOverride> values = {{3, ScalarValue::decimal(-0.5f)}};
    // An override has no tag to choose a variant by, so its cases come from record_cases instead
    // of union_cases.
    backend_test::expect_shape_cases(
        backend_test::record_cases(backend_test::fields_of<VoiceParamOverride>(), sample, {}, 0),
        read_one_override, std::span<const VoiceParamOverride>(values));
}

TEST(VoiceParamOverrideReading, AListKeepsItsOrderAcrossBothFormsAndFailsWholeOnOneBadElement)
{
    // The first and last overrides are arrays and the middle one is an object with its keys
    // reversed. Index 5 appears twice, and the last decimal is written as the integer 1.
    auto mixed = request::deserialize_voice_param_overrides(parsed(
        R"([[5,{"type":"bool","value":false}],{"value":{"type":"integer","value":7},"index":1},[5,["decimal",1]]])"));
    ASSERT_TRUE(mixed.ok()) << mixed.error().message;
    // Both overrides for index 5 stay, in the order sent: the reader neither merges nor sorts
    // them.
    const std::vector<VoiceParamOverride> expected = {
        {5, ScalarValue::boolean(false)}, {1, ScalarValue::integer(7)}, {5, ScalarValue::decimal(1.0f)}};
    EXPECT_EQ(*mixed, expected);

    // Several texts put a good element before the bad one, and the read must still fail as a
    // whole. An array that is too short is refused with the struct's description, as [1] is with
    // length 1, while one that is too long reports only the expected count. The empty object lacks
    // both fields and the refusal names index, the first of them.
    const struct
    {
        std::string_view text;
        // The text "ok" stands for a list that was accepted, as with the empty one.
        std::string error;
    } cases[] = {
        {R"([])", "ok"},
        {R"(null)", "invalid type: null, expected a sequence"},
        {R"({"index":0,"value":["bool",true]})", "invalid type: map, expected a sequence"},
        {R"([[0,["bool",true]],{"value":["bool",true]}])", "missing field `index`"},
        {R"([[0,["bool",true]],{"index":0}])", "missing field `value`"},
        {R"([{}])", "missing field `index`"},
        {R"([[1]])", "invalid length 1, expected struct VoiceParamOverride with 2 elements"},
        {R"([[1,["bool",true],2]])", "invalid length 3, expected 2 elements in sequence"},
        {R"([[0,["bool",true]],"x"])", "invalid type: string \"x\", expected struct VoiceParamOverride"},
        {R"([[-1,["bool",true]]])", "invalid value: integer `-1`, expected u32"},
        {R"([[0,["integer",2147483648]]])", "invalid value: integer `2147483648`, expected i32"},
    };
    // The JSON text is streamed into the failure message because the cases share one assertion.
    for (const auto& c : cases)
        EXPECT_EQ(refusal_of(request::deserialize_voice_param_overrides, c.text), c.error) << c.text;
}

// Reading stops at the first fault, in field order. A modulation depth command with no fields
// reports clip; with the clip given it reports source, and with both it reports target. Faults
// inside a phase, an override or a value come up in that part's own wording, without naming the
// command around it.
TEST(AudioEngineCommandReading, RefusesWithTheTextOfTheFirstFaultMet)
{
    // The lengths leave out the tag: ["trigger_clip"] has length 0, and ["trigger_clip",$C,[],7]
    // has length 3 where 2 is the most. The index 8 is one past the last variant. 4294967296 is
    // one past the largest u32 and so an invalid value, while 1.5 is an invalid type.
    const struct
    {
        // Some texts run over two source lines. The line break falls between JSON members, where
        // white space has no meaning.
        std::string_view text;
        std::string error;
    } cases[] = {
        {R"("kill_all_voices")",
         "invalid type: string \"kill_all_voices\", expected internally tagged enum AudioEngineCommand"},
        {R"({"voice":1})", "missing field `action`"},
        {R"({"action":8})", "invalid value: integer `8`, expected variant index 0 <= i < 8"},
        {R"({"action":"KillVoice"})",
         "unknown variant `KillVoice`, expected one of `trigger_clip`, `kill_voice`, `kill_all_voices`, "
         "`preview_input_value`, `preview_modulation_depth`, `set_voice_param`, `preview_note_on`, "
         "`preview_note_off`"},
        {R"({"action":true})", "invalid type: boolean `true`, expected variant identifier"},
        {R"(["trigger_clip"])",
         "invalid length 0, expected struct variant AudioEngineCommand::TriggerClip with 2 elements"},
        {R"(["trigger_clip",$C,[],7])", "invalid length 3, expected 2 elements in sequence"},
        {R"({"action":"trigger_clip","clip":$C,"overrides":null})",
         "invalid type: null, expected a sequence"},
        {R"({"action":"trigger_clip","clip":$C,"overrides":[{"value":{"type":"bool","value":true}}]})",
         "missing field `index`"},
        {R"({"action":"kill_voice","voice":4294967296})",
         "invalid value: integer `4294967296`, expected u32"},
        {R"({"action":"kill_voice","voice":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"action":"kill_voice","voice":1.5})", "invalid type: floating point `1.5`, expected u32"},
        {R"(["kill_all_voices",3])", "invalid length 1, expected 0 elements in sequence"},
        {R"({"action":"preview_input_value","clip":$C,"target":{"type":"core_input","input":"pitch"}})",
         "missing field `phase`"},
        {R"({"action":"preview_input_value","clip":$C,"target":{"type":"core_input","input":"pitch"},
            "phase":{"type":"move"}})",
         "missing field `value`"},
        {R"({"action":"preview_input_value","clip":$C,"target":{"type":"core_input","input":"pitch"},
            "phase":["cancel",1]})",
         "invalid length 1, expected 0 elements in sequence"},
        {R"({"action":"preview_input_value","clip":$C,"target":{"type":"core_input","input":"pitch"},
            "phase":{"type":2}})",
         "invalid value: integer `2`, expected variant index 0 <= i < 2"},
        {R"({"action":"preview_input_value","clip":$C,"target":{"type":"core_input","input":"pitch"},
            "phase":["move"]})",
         "invalid length 0, expected struct variant PreviewPhase::Move with 1 element"},
        {R"({"action":"preview_input_value","clip":$C,"target":{"type":"core_input","input":"pitch"},
            "phase":["move",1,2]})",
         "invalid length 2, expected 1 element in sequence"},
        {R"({"action":"preview_input_value","clip":$C,"target":{"type":"core_input","input":"pitch"},
            "phase":{"type":"stop"}})",
         "unknown variant `stop`, expected `move` or `cancel`"},
        {R"({"action":"preview_modulation_depth"})", "missing field `clip`"},
        {R"({"action":"preview_modulation_depth","clip":$C})", "missing field `source`"},
        {R"({"action":"preview_modulation_depth","clip":$C,"source":{"type":"context","context":"tempo"}})",
         "missing field `target`"},
        {R"({"action":"preview_note_on","clip":$C,"key":1,"pitch":"60","velocity":1})",
         "invalid type: string \"60\", expected f32"},
        {R"({"action":"preview_note_on","clip":$C,"key":1,"pitch":60})", "missing field `velocity`"},
        {R"({"action":"set_voice_param","voice":5,"index":9,"value":"loud"})",
         "invalid type: string \"loud\", expected adjacently tagged enum ScalarValue"},
    };
    // EXPECT lets the loop go on, so one run shows all the texts whose refusal differs.
    for (const auto& c : cases)
        EXPECT_EQ(refusal_of(request::deserialize_audio_engine_command, c.text), c.error) << c.text;
}

// Forms and values the reader takes as they are: the dispatch judges positions, kinds and numbers.
TEST(AudioEngineCommandReading, ReadsWhatOnlyTheDispatchJudges)
{
    // The forms in one entry must give the same command. A trigger may name its action or give
    // index 0, and may leave out its overrides or send an empty list. Unknown keys in an object
    // are skipped, such as voice for kill_all_voices or value for a cancelled phase, although a
    // surplus array element is refused in the test above. Out of range pitches and velocities
    // become infinities, and a key of 4294967295 is kept.
    const struct
    {
        // Views of string literals, which last for the whole program, so nothing has to own the
        // texts.
        std::vector<std::string_view> forms;
        AudioEngineCommand expected;
    } cases[] = {
        {{R"({"action":"trigger_clip","clip":$C})", R"(["trigger_clip",$C])", R"([0,$C,[]])",
          R"({"overrides":[],"clip":$C,"action":0})"},
         command::TriggerClip{clip, {}}},
        {{R"({"action":"kill_all_voices","voice":3})", R"({"action":2})", R"([2])"},
         command::KillAllVoices{}},
        {{R"({"action":"preview_note_on","clip":$C,"key":4294967295,"pitch":60,"velocity":1})"},
         command::PreviewNoteOn{clip, 4294967295u, 60.0f, 1.0f}},
        {{R"({"action":"preview_note_on","clip":$C,"key":0,"pitch":1e39,"velocity":-1e39})"},
         command::PreviewNoteOn{clip, 0, std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity()}},
        {{R"({"action":"set_voice_param","voice":5,"index":9,"value":{"type":"bool","value":true}})"},
         command::SetVoiceParam{5, 9, ScalarValue::boolean(true)}},
        {{R"({"action":"preview_input_value","clip":$C,"target":{"type":"core_input","input":"pitch"},
             "phase":{"type":"cancel","value":1}})",
          R"(["preview_input_value",$C,["core_input","pitch"],[1]])"},
         command::PreviewInputValue{clip, pitch, preview_phase::Cancel{}}},
        {{R"({"action":"preview_input_value","clip":$C,"target":{"type":"core_input","input":"pitch"},
             "phase":[0,0.5]})"},
         command::PreviewInputValue{clip, pitch, preview_phase::Move{0.5f}}},
    };
    // The inner loop compares each spelling with the expected command itself, not with the other
    // spellings.
    for (const auto& c : cases)
        for (std::string_view form : c.forms)
        {
            auto read = request::deserialize_audio_engine_command(parsed(form));
            // A refused form ends the whole test, because there is no command to compare, and the
            // remaining forms are then not tried. A wrong value in the next check lets the loop
            // continue.
            ASSERT_TRUE(read.ok()) << form << ": " << read.error().message;
            EXPECT_EQ(*read, c.expected) << form;
        }
}

} // namespace protocol_request_audio_engine_command_test
