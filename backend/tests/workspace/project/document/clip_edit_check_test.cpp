// The clip-edit check: the value kind of each kind of target the fixture wires and TargetNotFound for each
// way a target can be missing; every refusal in the check's order with its text whole, beside edits that pass
// as given; the normalisation of input values; a normalised value stored as the check gave it; and the stop
// for a target that does not resolve.

#include "backend/src/workspace/project/document/clip_edit_check.h"

#include "backend/tests/workspace/project/document/core_edit_fixture.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "base/testing/stop_pattern.h"
#include "corvane/src/document/clip/core/choice/choice_core.h"
#include "corvane/src/document/clip/core/stack/stack_core.h"
#include "corvane/src/document/clip/validation_walks.h"
#include "corvane/src/document/diagnostic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace workspace_project_document_clip_edit_check_test
{

using namespace backend::workspace::project::document;
using namespace document_edit_fixture;
using cd::InputPath;
using cd::ValueKind;

// Builds the path from its three parts without looking them up in a document, so a row can pair a
// channel with a step it does not hold and leave the refusal to the code under test.
InputPath device_target(cd::ChannelId channel, cd::StepId step, std::string_view key)
{
    return InputPath{
        InputPath::DeviceParam{cd::DeviceParamPath{channel, step, cd::DeviceParamId::checked(key)}}};
}

// Only names a modulator and a key. Rows use it with a modulator of the clip, and with one
// belonging to a different clip to get a refusal.
InputPath modulator_target(cd::ModulatorId modulator, std::string_view key)
{
    return InputPath{InputPath::ModulatorParam{modulator, cd::ModulatorParamId::checked(key)}};
}

// The text becomes a core input id as it stands. "nope" is the id used throughout for an input
// that the core does not declare.
InputPath core_target(std::string_view id)
{
    return InputPath{InputPath::CoreInput{cd::CoreInputId::checked(id)}};
}

// The text of a fixture id ending in `tail`.
std::string uuid(std::string_view tail)
{
    // The last group has twelve digits: ten zeros here and two from the tail. The tail must
    // therefore be exactly two lowercase hex digits, the same number given to ids::id. For
    // example, 0x99 is printed as the id ending in "99", and uuid("99") gives that text.
    return "00000000-0000-00ed-0000-0000000000" + std::string(tail);
}

// Runs one table of targets, the resolvable ones first. Each refused row breaks one part of the
// path, such as the channel, the step, the key, the modulator or the instance, and the text must
// still print the path whole. The "missing step" row, for instance, names a real channel of the
// clip and a gain step that is not on it.
TEST(ResolveEditTarget, GivesTheKindOfEachTargetOrTargetNotFound)
{
    const cd::Document document = edit_document();
    // Must stay an id that edit_document gives to no instance, or the "missing instance" row would
    // stop testing a refusal.
    const cd::InstanceId missing_instance = ids::id<cd::InstanceId>(0x99);
    // The alternative held by expected decides what a row asserts: a ValueKind means the target
    // must resolve to that kind, a string means it must be refused with that text. The string rows
    // wrap their literals in std::string so that they join with uuid() and select the second
    // alternative.
    const struct
    {
        const char* name;
        cd::ClipId clip;
        InputPath target;
        // The kind, or the refusal's text.
        std::variant<ValueKind, std::string> expected;
    } rows[] = {
        {"core input", ids::lead, lead_bpm_target(), ValueKind::decimal},
        {"device parameter", ids::lead, lead_gain_target(), ValueKind::decimal},
        {"pick device parameter", ids::lead, device_target(ids::lead_out, ids::lead_filter, "mode"),
         ValueKind::integer},
        {"modulator parameter", ids::lead, modulator_target(ids::lead_lfo, "bipolar"), ValueKind::bool_},
        {"instance input", ids::layers, lead_layer_cutoff_target(), ValueKind::decimal},
        {"instance context", ids::layers, kick_layer_tempo_target(), ValueKind::decimal},
        {"undeclared core input", ids::lead, core_target("nope"),
         std::string("Input target not found: CoreInput(CoreInputId(\"nope\"))")},
        {"missing channel", ids::lead, device_target(ids::layers_main, ids::lead_filter, "cutoff"),
         std::string("Input target not found: DeviceParam(DeviceParamPath { channel: ChannelId(" +
                     uuid("44") + "), step: StepId(" + uuid("34") +
                     "), param: DeviceParamId(\"cutoff\") })")},
        {"missing step", ids::lead, device_target(ids::lead_out, ids::kick_gain, "gain"),
         std::string("Input target not found: DeviceParam(DeviceParamPath { channel: ChannelId(" +
                     uuid("32") + "), step: StepId(" + uuid("23") + "), param: DeviceParamId(\"gain\") })")},
        {"send step", ids::layers, device_target(ids::layers_drums, ids::layers_send, "gain"),
         std::string("Input target not found: DeviceParam(DeviceParamPath { channel: ChannelId(" +
                     uuid("45") + "), step: StepId(" + uuid("49") + "), param: DeviceParamId(\"gain\") })")},
        {"missing key", ids::lead, device_target(ids::lead_out, ids::lead_filter, "nope"),
         std::string("Input target not found: DeviceParam(DeviceParamPath { channel: ChannelId(" +
                     uuid("32") + "), step: StepId(" + uuid("34") + "), param: DeviceParamId(\"nope\") })")},
        {"missing modulator", ids::lead, modulator_target(ids::layers_random, "rate"),
         std::string("Input target not found: ModulatorParam { modulator: ModulatorId(" + uuid("4b") +
                     "), param: ModulatorParamId(\"rate\") }")},
        {"missing instance", ids::layers,
         InputPath{InputPath::InstanceInput{missing_instance, ids::lead_cutoff}},
         std::string("Input target not found: InstanceInput { instance: InstanceId(" + uuid("99") +
                     "), input: ClipInputId(" + uuid("36") + ") }")},
    };
    for (const auto& row : rows)
    {
        // The assertion comes before the dereference on the next step. Like the other ASSERT lines
        // in this loop it returns from the test, so after a fatal failure the later rows are not
        // run.
        const cd::clip::Clip* clip = document.clip(row.clip);
        ASSERT_NE(clip, nullptr) << row.name;
        const auto resolved = resolve_edit_target(document, *clip, row.target);
        if (const auto* kind = std::get_if<ValueKind>(&row.expected))
        {
            // The streamed message is evaluated only when the assertion fails, so error() is not
            // called on a result that holds a kind.
            ASSERT_TRUE(resolved.ok()) << row.name << ": " << resolved.error().message();
            EXPECT_EQ(*resolved, *kind) << row.name;
        }
        else
        {
            ASSERT_FALSE(resolved.ok()) << row.name;
            // The kind and the text are both checked, so a refusal of another kind with the same
            // wording would still fail.
            EXPECT_EQ(resolved.error().kind(), EditErrorKind::target_not_found) << row.name;
            EXPECT_EQ(resolved.error().message(), std::get<std::string>(row.expected)) << row.name;
        }
    }
}

namespace core_ids = core_edit_fixture::ids;
using cd::ScalarValue;
using cd::Source;
using cd::clip::ClipInstance;
using cd::clip::mixer::ChannelSource;
using cd::clip::modulation::ModulationMapping;

// The two inputs below exist only in documents made by check_document, and only on the "Repeat"
// clip. A source naming them in an edit of another clip would be refused as not in the clip.
const cd::ClipInputId repeat_speed = ids::id<cd::ClipInputId>(0x70);
const cd::ClipInputId repeat_steps = ids::id<cd::ClipInputId>(0x71);
// Names a clip the document must not hold. Edits that bring in an instance of it have to be
// refused, and its last two digits, 98, appear in the expected text.
const cd::ClipId missing_clip = ids::id<cd::ClipId>(0x98);
const cd::ClipInputId missing_input = ids::id<cd::ClipInputId>(0x97);
// Serves two purposes: the id for instances that an edit would add, and an instance that cannot be
// found. Both need it to be absent from the fixture document.
const cd::InstanceId new_instance = ids::id<cd::InstanceId>(0x96);

// The child-core document with a decimal and an integer input on "Repeat", so that integer and decimal
// sources and targets meet in one clip.
cd::Document check_document()
{
    // Each call builds a fresh document, so a test that applies edits or removes an asset does not
    // affect another.
    cd::Document document = core_edit_fixture::child_core_document();
    cd::clip::Clip* repeat = document.clip(core_ids::repeat);
    // EXPECT is used because the ASSERT macros return without a value and so cannot be used in a
    // function that returns a document. The final argument is the position: the decimal input goes
    // in at 0 and the integer one at 1, so the second call relies on the first having run.
    EXPECT_TRUE(repeat->insert_input_at(repeat_speed, corvane_test::decimal_input(0.5f, 0.0f, 1.0f), 0));
    EXPECT_TRUE(repeat->insert_input_at(repeat_steps, corvane_test::integer_input(3, 0, 8), 1));
    return document;
}

// A mapping of the number shape. It is accepted where source and target are both numbers, whether
// decimal or integer, and refused as a mismatch when either end is a bool.
ModulationMapping depth(float value)
{
    return ModulationMapping{ModulationMapping::Number{value}};
}

// A mapping of the bool shape, accepted only when source and target are both bools. Rows pair it
// with number sources or targets to provoke a mismatch.
const ModulationMapping switch_mapping{ModulationMapping::Bool{}};

// Leaves the fourth member of ConnectSource empty in every edit it makes. The target is taken by
// value and moved in, so callers can pass either a temporary or a path they go on using.
ClipEdit connect(InputPath target, Source source, ModulationMapping mapping)
{
    return {ClipEdit::ConnectSource{std::move(target), source, mapping, std::nullopt}};
}

// Builds both the edit that goes into the check and the edit expected back. Normalisation rows
// differ only in the value, for example 1500 in and 999 out on the same target.
ClipEdit set_value(InputPath target, ScalarValue value)
{
    return {ClipEdit::SetInputValue{std::move(target), value}};
}

// As an input this asks for an instance's own value to be dropped. As an expected result it shows
// that a set to the default was turned into a clear.
ClipEdit clear_value(InputPath target)
{
    return {ClipEdit::ClearInputValue{std::move(target)}};
}

InputPath instance_input(cd::InstanceId instance, cd::ClipInputId input)
{
    return InputPath{InputPath::InstanceInput{instance, input}};
}

InputPath instance_tempo(cd::InstanceId instance)
{
    return InputPath{InputPath::InstanceContext{instance, cd::clip::context::ContextKind::tempo}};
}

// The other two members stay empty, so the clip id is the only thing about the instance that can
// make an edit fail.
ClipInstance instance_of(cd::ClipId clip)
{
    return ClipInstance{clip, {}, {}};
}

// An instance's output is named by the text of a channel id, not by the id itself. For lead_out
// the output id is therefore the full id text ending in "32", which the "output of a missing
// instance" row expects to see in quotes.
ChannelSource instance_output(cd::InstanceId instance, cd::ChannelId channel)
{
    return ChannelSource{ChannelSource::InstanceOutput{instance, cd::OutputId::checked(channel.to_string())}};
}

// Belongs to the lead clip, so it is a valid source only in edits of that clip. Rows on the layers
// clip use layers_random instead.
const Source lfo = Source::modulator(ids::lead_lfo);
// A context source needs no id from the clip. It can drive an input's base, whereas a modulator is
// refused there.
const Source tempo = Source::context(cd::clip::context::ContextKind::tempo);

// The edit to plan, or the refusal's text.
using Checked = std::variant<ClipEdit, std::string>;

// One edit and what the check must answer. A string in expected converts to the refusal
// alternative and a ClipEdit to the planned one. Empty braces give a default ClipEdit, not "no
// expectation", so a row written that way needs its expected value filled in before it is run.
struct CheckRow
{
    const char* name;
    cd::ClipId clip;
    ClipEdit edit;
    Checked expected;
};

// Shared by the table tests below. It compares the whole outcome of check_clip_edit: the planned
// edit by equality, or the refusal by its full text. Failures here are not fatal, so one wrong row
// does not hide the rows after it.
void expect_checked(const std::vector<CheckRow>& rows)
{
    // One const document serves all rows. The check only plans and nothing is applied here, so no
    // row sees the effect of an earlier one.
    const cd::Document document = check_document();
    for (const CheckRow& row : rows)
    {
        // The rows share the same assertion lines, so the trace is what tells which row failed.
        SCOPED_TRACE(row.name);
        base::Result<ClipEdit, EditError> checked = check_clip_edit(document, row.clip, row.edit);
        if (const auto* planned = std::get_if<ClipEdit>(&row.expected))
        {
            // The result is dereferenced only in the branch where it holds an edit. A plain
            // comparison would read a value that a refused result does not have.
            if (!checked.ok())
                ADD_FAILURE() << "refused: " << checked.error().message();
            else
                EXPECT_EQ(*checked, *planned);
        }
        else if (checked.ok())
            ADD_FAILURE() << "not refused";
        else
            EXPECT_EQ(checked.error().message(), std::get<std::string>(row.expected));
    }
}

// Order is shown by rows that are wrong in two ways, where the text tells which step came first.
// Inserting a stage of a missing clip into a stack reports the core kind, not the child.
// Connecting an unknown input to the target "nope" reports the source, not the target. Remapping a
// pick parameter with a bool mapping reports that it takes no modulation, not the mismatch.
TEST(CheckClipEdit, RefusesInTheCheckOrderWithItsText)
{
    // Expected by every row that adds an instance of missing_clip, whichever core receives it, so
    // the wording must not depend on the core.
    const std::string missing_child = "Child clip not found: " + uuid("98");
    // One text covers all disagreements between source, target and mapping, and also a base of the
    // wrong kind. The row name, not the message, tells which pair disagrees.
    const std::string mismatch = "Mapping type mismatch: cannot connect to target";
    // Shared by connecting to and clearing the same missing key. Both kinds of edit must report an
    // unresolved target in the same words.
    const std::string pick_param =
        "Input target not found: DeviceParam(DeviceParamPath { channel: ChannelId(" + uuid("32") +
        "), step: StepId(" + uuid("34") + "), param: DeviceParamId(\"nope\") })";
    // In the lane row the first instance is of a clip the document has and only the second is of
    // the missing one, so a check that stopped after the first would pass it. The mismatch rows
    // vary one thing at a time: a bool source fails on a decimal gain, and also on a bool
    // parameter when the mapping is a number. The last row sits one past the limit, 48001 against
    // a length of 48000.
    expect_checked({
        {"missing clip",
         ids::id<cd::ClipId>(0x99),
         {ClipEdit::Rename{"Bass"}},
         "Clip not found: " + uuid("99")},
        // The audio check would stop on a clip without an audio core.
        {"audio edit on a timeline",
         core_ids::arrangement,
         {AudioEdit{AudioEdit::SetTailEnd{1'000'000}}},
         "Clip " + uuid("51") + " is Timeline, not Audio"},
        {"core kind before the child clip",
         ids::layers,
         {SequenceEdit{SequenceEdit::InsertStage{new_instance, 0, instance_of(missing_clip)}}},
         "Clip " + uuid("41") + " is Stack, not Sequence"},
        {"stage of a missing clip",
         core_ids::verses,
         {SequenceEdit{SequenceEdit::InsertStage{new_instance, 0, instance_of(missing_clip)}}},
         missing_child},
        {"option of a missing clip",
         core_ids::pick,
         {ChoiceEdit{ChoiceEdit::InsertOption{new_instance, 0, instance_of(missing_clip), std::nullopt,
                                              std::nullopt}}},
         missing_child},
        {"loop content of a missing clip",
         core_ids::repeat,
         {LoopEdit{LoopEdit::ReplaceChild{std::pair{new_instance, instance_of(missing_clip)}}}},
         missing_child},
        {"layer of a missing clip",
         ids::layers,
         {StackEdit{StackEdit::InsertLayer{new_instance, 0, instance_of(missing_clip), std::nullopt}}},
         missing_child},
        {"item of a missing clip",
         core_ids::arrangement,
         {TimelineEdit{TimelineEdit::PlaceItem{new_instance, core_ids::drums_lane,
                                               core_edit_fixture::beats(1), instance_of(missing_clip)}}},
         missing_child},
        {"lane of an instance of a missing clip",
         core_ids::arrangement,
         {TimelineEdit{TimelineEdit::InsertLane{
             ids::id<cd::LaneId>(0x95),
             0,
             cd::clip::core::timeline::Lane{std::nullopt,
                                            {{ids::id<cd::InstanceId>(0x94), core_edit_fixture::beats(0)},
                                             {new_instance, core_edit_fixture::beats(1)}}},
             {{ids::id<cd::InstanceId>(0x94), instance_of(ids::lead)},
              {new_instance, instance_of(missing_clip)}}}}},
         missing_child},
        {"unknown source before unknown target", ids::lead,
         connect(core_target("nope"), Source::input(missing_input), depth(1.0f)),
         "The input " + uuid("97") + " is not in the clip"},
        {"unknown modulator remapped",
         ids::lead,
         {ClipEdit::SetModulationMapping{lead_gain_target(), Source::modulator(ids::layers_random),
                                         depth(1.0f)}},
         "The modulator " + uuid("4b") + " is not in the clip"},
        {"undeclared core input", ids::lead, connect(core_target("nope"), lfo, depth(1.0f)),
         "Input target not found: CoreInput(CoreInputId(\"nope\"))"},
        {"parameter key the device lacks", ids::lead,
         connect(device_target(ids::lead_out, ids::lead_filter, "nope"), lfo, depth(1.0f)), pick_param},
        {"send step", ids::layers,
         connect(device_target(ids::layers_drums, ids::layers_send, "gain"),
                 Source::modulator(ids::layers_random), depth(1.0f)),
         "Input target not found: DeviceParam(DeviceParamPath { channel: ChannelId(" + uuid("45") +
             "), step: StepId(" + uuid("49") + "), param: DeviceParamId(\"gain\") })"},
        {"pick parameter", ids::lead,
         connect(device_target(ids::lead_out, ids::lead_filter, "mode"), lfo, depth(1.0f)),
         "This parameter does not accept modulation"},
        {"pick parameter before the mapping's shape",
         ids::lead,
         {ClipEdit::SetModulationMapping{device_target(ids::lead_out, ids::lead_filter, "mode"), lfo,
                                         switch_mapping}},
         "This parameter does not accept modulation"},
        {"number source to a bool core input", ids::layers,
         connect(InputPath{InputPath::CoreInput{
                     cd::clip::core::stack::StackCore::layer_input_id(ids::kick_layer)}},
                 Source::modulator(ids::layers_random), depth(1.0f)),
         mismatch},
        {"integer source to a bool core input", core_ids::repeat,
         connect(core_target("condition"), Source::input(repeat_steps), switch_mapping), mismatch},
        {"bool source to a decimal parameter", ids::lead,
         connect(lead_gain_target(), Source::input(ids::lead_gate), depth(1.0f)), mismatch},
        {"number source with a bool mapping", ids::lead, connect(lead_gain_target(), lfo, switch_mapping),
         mismatch},
        {"bool source with a number mapping", ids::lead,
         connect(modulator_target(ids::lead_lfo, "bipolar"), Source::input(ids::lead_gate), depth(1.0f)),
         mismatch},
        {"value for a missing instance", ids::layers,
         set_value(instance_tempo(new_instance), ScalarValue::decimal(90.0f)),
         "Input target not found: InstanceContext { instance: InstanceId(" + uuid("96") +
             "), context: Tempo }"},
        {"integer for a decimal", ids::lead, set_value(lead_bpm_target(), ScalarValue::integer(128)),
         "Invalid value type for target"},
        {"decimal for an integer", core_ids::pick,
         set_value(core_target("selection"), ScalarValue::decimal(1.0f)), "Invalid value type for target"},
        {"clearing a missing target", ids::lead,
         clear_value(device_target(ids::lead_out, ids::lead_filter, "nope")), pick_param},
        {"clearing a device parameter", ids::lead, clear_value(lead_gain_target()),
         "Input target DeviceParam(DeviceParamPath { channel: ChannelId(" + uuid("32") + "), step: StepId(" +
             uuid("35") + "), param: DeviceParamId(\"gain\") }) always holds a value"},
        {"clearing a modulator parameter", ids::lead,
         clear_value(modulator_target(ids::lead_lfo, "frequency")),
         "Input target ModulatorParam { modulator: ModulatorId(" + uuid("38") +
             "), param: ModulatorParamId(\"frequency\") } always holds a value"},
        {"base from an unknown input",
         ids::lead,
         {ClipEdit::SetInputBase{lead_bpm_target(), Source::input(missing_input)}},
         "The input " + uuid("97") + " is not in the clip"},
        {"base of an unknown target",
         ids::lead,
         {ClipEdit::SetInputBase{core_target("nope"), tempo}},
         "Input target not found: CoreInput(CoreInputId(\"nope\"))"},
        {"modulator as a base",
         ids::lead,
         {ClipEdit::SetInputBase{lead_bpm_target(), lfo}},
         "Only a clip input or a context can drive an input's base"},
        {"bool input as a decimal's base",
         ids::lead,
         {ClipEdit::SetInputBase{lead_bpm_target(), Source::input(ids::lead_gate)}},
         mismatch},
        {"output of a missing instance",
         ids::layers,
         {ClipEdit::ConnectChannel{instance_output(new_instance, ids::lead_out), ids::layers_main}},
         "Channel source not found: InstanceOutput { instance: InstanceId(" + uuid("96") +
             "), output: OutputId(\"" + uuid("32") + "\") }"},
        {"core output the core lacks",
         ids::kick,
         {ClipEdit::ConnectChannel{ChannelSource{ChannelSource::CoreOutput{cd::OutputId::checked("nope")}},
                                   ids::kick_out}},
         "Channel source not found: CoreOutput(OutputId(\"nope\"))"},
        {"missing channel",
         ids::layers,
         {ClipEdit::ConnectChannel{instance_output(ids::lead_layer, ids::lead_out), ids::lead_out}},
         "Channel not found: " + uuid("32")},
        {"audio point past the file",
         ids::kick,
         {AudioEdit{AudioEdit::SetTailEnd{48001}}},
         "Invalid timestamps: Tail end (48001) must be <= the audio's length (48000)"},
    });
}

// The counterpart to the refusals: edits close to a refused one that must come back unchanged. A
// tail end of 48000 equals the audio's length and passes where 48001 is refused. Integers and
// decimals mix in both directions, with repeat_steps driving a decimal cutoff and repeat_speed
// driving the integer "count". Emptying a loop names no child, so there is no clip to be missing.
TEST(CheckClipEdit, PassesWhatFitsAsGiven)
{
    // Not const, because the empty expected values are placeholders that the loop after the table
    // replaces with each row's own edit. Without that loop the rows would be compared with a
    // default ClipEdit.
    std::vector<CheckRow> rows = {
        {"a clip-level edit", ids::lead, {ClipEdit::Rename{"Bass"}}, {}},
        {"decimal source to a decimal instance input",
         ids::layers,
         connect(lead_layer_cutoff_target(), Source::modulator(ids::layers_random), depth(0.5f)),
         {}},
        {"integer source to a decimal instance input",
         core_ids::repeat,
         connect(instance_input(core_ids::repeated, ids::lead_cutoff), Source::input(repeat_steps),
                 depth(1.0f)),
         {}},
        {"decimal source to an integer core input",
         core_ids::repeat,
         {ClipEdit::SetModulationMapping{core_target("count"), Source::input(repeat_speed), depth(2.0f)}},
         {}},
        {"bool source to a bool parameter",
         ids::lead,
         connect(modulator_target(ids::lead_lfo, "bipolar"), Source::input(ids::lead_gate), switch_mapping),
         {}},
        {"context as a base", ids::layers, {ClipEdit::SetInputBase{lead_layer_cutoff_target(), tempo}}, {}},
        {"integer input as a decimal's base",
         core_ids::repeat,
         {ClipEdit::SetInputBase{instance_tempo(core_ids::repeated), Source::input(repeat_steps)}},
         {}},
        {"clearing an instance's tempo", ids::layers, clear_value(kick_layer_tempo_target()), {}},
        {"emptying a loop", core_ids::repeat, {LoopEdit{LoopEdit::ReplaceChild{std::nullopt}}}, {}},
        {"stage of a clip the document has",
         core_ids::verses,
         {SequenceEdit{SequenceEdit::InsertStage{new_instance, 3, instance_of(ids::kick)}}},
         {}},
        {"item of a clip the document has",
         core_ids::arrangement,
         {TimelineEdit{TimelineEdit::PlaceItem{new_instance, core_ids::drums_lane,
                                               core_edit_fixture::beats(8), instance_of(ids::lead)}}},
         {}},
        {"an instance's output to a channel",
         ids::layers,
         {ClipEdit::ConnectChannel{instance_output(ids::kick_layer, ids::kick_out), ids::layers_main}},
         {}},
        {"audio point at the file's end", ids::kick, {AudioEdit{AudioEdit::SetTailEnd{48000}}}, {}},
        // Other kinds are not checked: the applier finds nothing to change.
        {"disconnecting what is not connected",
         ids::lead,
         {ClipEdit::DisconnectSource{core_target("nope"), Source::input(missing_input)}},
         {}},
    };
    // Each passes as given.
    for (CheckRow& row : rows)
        row.expected = row.edit;
    // Must follow the loop that fills expected. From here a row passes only if the check returns
    // an edit equal to the one it was given.
    expect_checked(rows);
}

// The outcome depends on the kind of target. Core inputs are clamped and stay set, instance inputs
// are clamped but become a clear at their default, contexts are clamped and never cleared, and
// device and modulator parameters pass through unclamped. Every row needs a target that exists in
// its clip, since a missing one would be refused instead.
TEST(CheckClipEdit, NormalisesInputValues)
{
    // Limited at both ends in the pick clip: 7 becomes 2 and -3 becomes 0.
    const InputPath selection = core_target("selection");
    // Has a minimum but no maximum, so 1000 is kept while -5 becomes 0. A clamp that assumed both
    // limits would break this.
    const InputPath count = core_target("count");
    // The decimal case of a minimum alone, on an input whose id is derived from the option's
    // instance id: 50 is kept and -1 becomes 0.
    const InputPath weight = InputPath{
        InputPath::CoreInput{cd::clip::core::choice::ChoiceCore::weight_input_id(core_ids::dice_a)}};
    // A core input whose default is true. Setting it to true must stay a set, unlike the instance
    // inputs below, where the default turns into a clear.
    const InputPath enabled =
        InputPath{InputPath::CoreInput{cd::clip::core::stack::StackCore::layer_input_id(ids::kick_layer)}};
    // Its default is 0.5 and its maximum 1. Setting 0.5 becomes a clear, 1.5 becomes a set of 1,
    // and 0.25 passes unchanged.
    const InputPath cutoff = lead_layer_cutoff_target();
    // The default is true, so true becomes a clear and false stays a set. This shows that the
    // comparison with the default applies to bools as well as numbers.
    const InputPath gate = instance_input(core_ids::repeated, ids::lead_gate);
    // Not clamped: one million comes back exactly as given. The check leaves the ranges of device
    // parameters alone.
    const InputPath gain = lead_gain_target();
    // Also returned as given, at 100, because modulator parameters follow the same rule as device
    // parameters.
    const InputPath frequency = modulator_target(ids::lead_lfo, "frequency");
    // These three are short names for the factory functions, not values. The kind must match the
    // target, as the check refuses an integer for a decimal instead of converting it.
    const auto decimal = ScalarValue::decimal;
    const auto integer = ScalarValue::integer;
    const auto boolean = ScalarValue::boolean;
    // In each row the edit comes first and the planned edit second, both on the same target. The
    // tempo limits show up as 1500 becoming 999 and 5 becoming 20.
    expect_checked({
        {"decimal core input above its maximum", ids::lead, set_value(lead_bpm_target(), decimal(1500.0f)),
         set_value(lead_bpm_target(), decimal(999.0f))},
        {"decimal core input below its minimum", ids::lead, set_value(lead_bpm_target(), decimal(5.0f)),
         set_value(lead_bpm_target(), decimal(20.0f))},
        {"decimal core input within its range", ids::lead, set_value(lead_bpm_target(), decimal(128.5f)),
         set_value(lead_bpm_target(), decimal(128.5f))},
        {"decimal core input without a maximum", core_ids::dice, set_value(weight, decimal(50.0f)),
         set_value(weight, decimal(50.0f))},
        {"decimal core input below its minimum alone", core_ids::dice, set_value(weight, decimal(-1.0f)),
         set_value(weight, decimal(0.0f))},
        {"integer core input above its maximum", core_ids::pick, set_value(selection, integer(7)),
         set_value(selection, integer(2))},
        {"integer core input below its minimum", core_ids::pick, set_value(selection, integer(-3)),
         set_value(selection, integer(0))},
        {"integer core input without a maximum", core_ids::repeat, set_value(count, integer(1000)),
         set_value(count, integer(1000))},
        {"integer core input below its minimum alone", core_ids::repeat, set_value(count, integer(-5)),
         set_value(count, integer(0))},
        {"bool core input at its default stays set", ids::layers, set_value(enabled, boolean(true)),
         set_value(enabled, boolean(true))},
        {"instance input at its default", ids::layers, set_value(cutoff, decimal(0.5f)), clear_value(cutoff)},
        {"instance input above its maximum", ids::layers, set_value(cutoff, decimal(1.5f)),
         set_value(cutoff, decimal(1.0f))},
        {"instance input within its range", ids::layers, set_value(cutoff, decimal(0.25f)),
         set_value(cutoff, decimal(0.25f))},
        {"bool instance input at its default", core_ids::repeat, set_value(gate, boolean(true)),
         clear_value(gate)},
        {"bool instance input off its default", core_ids::repeat, set_value(gate, boolean(false)),
         set_value(gate, boolean(false))},
        {"instance tempo above its maximum", ids::layers,
         set_value(kick_layer_tempo_target(), decimal(1500.0f)),
         set_value(kick_layer_tempo_target(), decimal(999.0f))},
        {"instance tempo below its minimum", ids::layers, set_value(kick_layer_tempo_target(), decimal(5.0f)),
         set_value(kick_layer_tempo_target(), decimal(20.0f))},
        // A context always holds its value: even at the declaration's default it is not cleared.
        {"instance tempo at the declaration's default", ids::layers,
         set_value(kick_layer_tempo_target(), decimal(20.0f)),
         set_value(kick_layer_tempo_target(), decimal(20.0f))},
        {"device parameter past its range", ids::lead, set_value(gain, decimal(1.0e6f)),
         set_value(gain, decimal(1.0e6f))},
        {"modulator parameter past its range", ids::lead, set_value(frequency, decimal(100.0f)),
         set_value(frequency, decimal(100.0f))},
    });
}

// A NaN never equals the default, so it is set, not cleared; the instance then holds its own NaN.
TEST(CheckClipEdit, KeepsANotANumberInstanceInputSet)
{
    // Compared by hand instead of through expect_checked, because a NaN is unequal even to itself
    // and an equality test on the planned edit could not succeed.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The document is a temporary that ends with this statement, so the assertions below read only
    // the returned result.
    auto checked = check_clip_edit(check_document(), ids::layers,
                                   set_value(lead_layer_cutoff_target(), ScalarValue::decimal(nan)));
    ASSERT_TRUE(checked.ok());
    const auto* set = std::get_if<ClipEdit::SetInputValue>(&checked->value);
    // Null here would mean the plan became another kind of edit, such as a clear.
    ASSERT_NE(set, nullptr);
    // Guards the dereference below and shows that the value is still a decimal after
    // normalisation.
    ASSERT_NE(set->value.as_decimal(), nullptr);
    EXPECT_TRUE(std::isnan(*set->value.as_decimal()));
}

// The applier stores what the check planned: the stored value is the checked one, checking the same edit
// again plans the same value, and applying that changes nothing more.
TEST(CheckClipEdit, PlannedValueIsStoredAsChecked)
{
    // value is what the edit asks for and stored is what must end up in the document. The three
    // rows cover the three kinds of target whose values are clamped.
    const struct
    {
        const char* name;
        cd::ClipId clip;
        InputPath target;
        float value;
        float stored;
    } rows[] = {
        {"core input", ids::lead, lead_bpm_target(), 1500.0f, 999.0f},
        {"instance input", ids::layers, lead_layer_cutoff_target(), -2.0f, 0.0f},
        {"instance context", ids::layers, kick_layer_tempo_target(), 5.0f, 20.0f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Built anew for each row because the edit is really applied here, and each first
        // application must find something to change.
        cd::Document document = check_document();
        const ClipEdit edit = set_value(row.target, ScalarValue::decimal(row.value));
        auto planned = check_clip_edit(document, row.clip, edit);
        ASSERT_TRUE(planned.ok());
        EXPECT_EQ(*planned, set_value(row.target, ScalarValue::decimal(row.stored)));
        // The planned edit is applied, not the raw one. A reported change proves that the document
        // did not already hold the stored value, without which the later "unchanged" would show
        // nothing.
        EXPECT_TRUE(
            part_edit_checks::clip_change_of(part_edit_checks::apply_clip_edit(document, row.clip, *planned))
                .has_value());
        // Taken between the two applications. Earlier it would lack the first change, and later it
        // could not reveal an unwanted second one.
        const std::string stored = stored_text(document);
        // Reads the value back through the target's description, so the test sees what the
        // document holds and not merely what was planned. For the first row that is 999 after a
        // request for 1500.
        EXPECT_EQ(
            cd::clip::describe_input_target(document.clips, *document.clip(row.clip), row.target)->current,
            ScalarValue::decimal(row.stored));

        // Checks the raw edit again, now against the changed document: 1500 must still plan 999
        // even though 999 is already stored.
        auto again = check_clip_edit(document, row.clip, edit);
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(*again, *planned);
        // Having the same value as the document makes the edit a no-op. The outcome must say so,
        // and the text comparison after it confirms that nothing else moved.
        EXPECT_EQ(part_edit_checks::apply_clip_edit(document, row.clip, *again), EditOutcome::unchanged());
        EXPECT_EQ(stored_text(document), stored);
    }
}

TEST(CheckClipEdit, AnAudioClipWithoutItsAssetKeepsItsOutput)
{
    cd::Document document = check_document();
    // Removes the asset from the document but leaves the clip's reference to it in place. The
    // assertion confirms that there was an asset to remove, since otherwise the test would not be
    // exercising its absence.
    ASSERT_TRUE(document.assets.remove(ids::kick_asset).has_value());
    // This local hides the connect helper for the rest of the test. The output is named "output",
    // and it must remain connectable without the file's data.
    const ClipEdit connect{ClipEdit::ConnectChannel{
        ChannelSource{ChannelSource::CoreOutput{cd::OutputId::checked("output")}}, ids::kick_out}};
    base::Result<ClipEdit, EditError> checked = check_clip_edit(document, ids::kick, connect);
    ASSERT_TRUE(checked.ok()) << checked.error().message();
    EXPECT_EQ(*checked, connect);
    // The missing asset is what the document reports, and its output no dangling source.
    const std::vector<cd::Diagnostic> found = document.validate(nullptr);
    // Looks for the exact diagnostic, with both the clip and the asset matching. Other diagnostics
    // may appear beside it without failing the test.
    EXPECT_NE(std::find(found.begin(), found.end(),
                        cd::Diagnostic{cd::Diagnostic::MissingAsset{ids::kick, ids::kick_asset}}),
              found.end());
    // Covers every diagnostic in the document, so a dangling source on any clip fails, not just
    // one on the kick.
    for (const cd::Diagnostic& diagnostic : found)
        EXPECT_EQ(std::get_if<cd::Diagnostic::DanglingChannelSource>(&diagnostic.value), nullptr);
}

// check_clip_edit answers an unresolved target with a refusal, but normalize_input_value called
// directly requires the target to resolve and stops the process. Callers must therefore resolve
// first. The suite name ends in DeathTest so that GoogleTest runs it ahead of ordinary suites.
TEST(ClipEditCheckDeathTest, StopsWhenTheTargetDoesNotResolve)
{
    const cd::Document document = check_document();
    // A reference into the document above, which must outlive it. All rows are looked up in this
    // one clip.
    const cd::clip::Clip& layers = *document.clip(ids::layers);
    // Each row fails to resolve in its own way. In the third the instance exists, but kick_level
    // is not an input of the clip it plays, so finding the instance alone is not enough.
    const struct
    {
        const char* name;
        InputPath target;
    } rows[] = {
        {"undeclared core input", core_target("nope")},
        {"missing instance", instance_input(new_instance, ids::lead_cutoff)},
        {"input the child lacks", instance_input(ids::lead_layer, ids::kick_level)},
        {"context of a missing instance", instance_tempo(new_instance)},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The statement runs in a child process, so the stop does not end the test and the loop
        // reaches every row. The pattern is matched against the child's error output, so a crash
        // for another reason does not count. The value 1.0 plays no part, and the cast discards a
        // result that is never produced.
        EXPECT_DEATH((void)normalize_input_value(document, layers, row.target, ScalarValue::decimal(1.0f)),
                     vessik_testing::stop_pattern("the target resolved"));
    }
}

} // namespace workspace_project_document_clip_edit_check_test
