// The validation's view of a clip's settable targets: stored values against their declarations (with and
// without an overriding base, resumed mid-walk), the declarations of stored-value targets, what each kind of
// target accepts and holds, and the modulation sources whose kind conflicts with their target.

#include "corvane/src/document/clip/validation_walks.h"

#include "corvane/src/document/clip/target_kind.h"
#include "corvane/src/document/debug_text.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace document_clip_validation_walks_test
{

using namespace corvane::document;
using namespace corvane::document::clip;
using context::ContextKind;
using corvane_test::id_of;
using Settings = inputs::InputSettings;

// Shared by the fixture's channel and by the channel of devices that TargetKindIsTheDescribedKind
// adds.
const data_type::ChannelType mono = data_type::ChannelType::audio(data_type::ChannelLayout::mono);

// Builds the path form of a core input, which keys the modulation map. core_target builds the
// stored-value form of the same id, which the mismatch walk reports, so a case that both overrides
// and expects an input needs both helpers.
InputPath core_path(const char* input)
{
    return InputPath{InputPath::CoreInput{CoreInputId::checked(input)}};
}

StoredValueTarget core_target(const char* input)
{
    return StoredValueTarget{StoredValueTarget::Core{CoreInputId::checked(input)}};
}

// Every source gets the same Bool mapping whatever its own kind, so the conflicts the tests expect
// turn on the kinds of source and target, not on the mapping.
modulation::ModulationSource modulated_by(Source source)
{
    return modulation::ModulationSource{source, {modulation::ModulationMapping::Bool{}}};
}

// Takes the walk by value and drains that copy from wherever it stands: a walk that has already
// given two items yields the remaining ones here. The first empty result ends the loop.
std::vector<StoredValueKindMismatch> all_of(StoredValueKindMismatches walk)
{
    std::vector<StoredValueKindMismatch> found;
    while (std::optional<StoredValueKindMismatch> next = walk.next())
        found.push_back(*next);
    return found;
}

// The same draining for the source walk; the overload is picked by the type of walk passed in.
std::vector<ClipSourceTypeMismatch> all_of(ClipSourceTypeMismatches walk)
{
    std::vector<ClipSourceTypeMismatch> found;
    while (std::optional<ClipSourceTypeMismatch> next = walk.next())
        found.push_back(*next);
    return found;
}

// A counting loop clip playing a child clip with inputs x (integer 0..10), y (bool), z (decimal 0..1) through
// instance `plays`, and holding `lost`, whose clip the document lacks. Its own inputs: `flag` (bool) and
// `whole` (integer); one LFO; one channel with a filter.
class ValidationWalks : public ::testing::Test
{
public:
    // Public: the cases' edits take the fixture.
    void SetUp() override
    {
        Clip child = Clip::create("child", core::AnyClipCore(core::stack::StackCore{}));
        // The default 3 differs from the 7 that DescribesEveryKindOfTarget stores, so a
        // description that gave the default in place of the stored value would fail there.
        child.insert_input_at(x, inputs::Input{"X", "", {Settings::Integer{3, 0, 10, false}}}, 0);
        child.insert_input_at(y, inputs::Input{std::nullopt, "", {Settings::Bool{true}}}, 1);
        child.insert_input_at(z, inputs::Input{"Z", "", {Settings::Decimal{0.5f, 0.0f, 1.0f, false}}}, 2);
        // The map owns the clip from here on. emplace does not replace an entry already held, so
        // running SetUp again rebuilds the clips only after clips.clear().
        clips.emplace(child_id, std::move(child));

        // The tests overwrite "count" and "condition" through at(), which needs an existing entry,
        // so they rely on create giving the loop core stored values for both inputs.
        Clip held = Clip::create("parent",
                                 core::AnyClipCore(core::loop::LoopCore{plays, core::loop::LoopMode::count}));
        held.instances.emplace(plays, ClipInstance{child_id, {}, {}});
        // The played id 0xee is not put into clips, so input lookups through `lost` find no
        // declaration, while the instance itself is held and its tempo still resolves.
        held.instances.emplace(lost, ClipInstance{id_of<ClipId>(0xee), {}, {}});
        held.insert_input_at(flag, inputs::Input{std::nullopt, "", {Settings::Bool{false}}}, 0);
        held.insert_input_at(whole, inputs::Input{std::nullopt, "", {Settings::Integer{1, 0, 4, false}}}, 1);
        // The description cases read these two values back as the current "frequency" (2.0) and
        // "bipolar" (true) of the modulator.
        held.modulators.insert_modulator_at(
            lfo, modulation::Modulator{std::nullopt, modulation::LfoModulator{2.0f, true}}, 0);
        // One step holds a device and the other does not. A device parameter asked of the send
        // step must resolve to nothing, even when its name, such as "mode", is one the filter has.
        held.mixer.push_channel(
            channel,
            mixer::MixerChannel{
                {mixer::Step{
                     std::nullopt, std::nullopt,
                     mixer::StepKind::device(mixer::device::Device(mixer::device::DeviceKind::filter)),
                     filter_step, false},
                 mixer::Step{std::nullopt, std::nullopt, mixer::StepKind::send(channel), send_step, false}},
                std::nullopt,
                mono});
        clips.emplace(parent_id, std::move(held));
    }

    // Looks the clip up on each call, so it reaches the rebuilt clip after clips.clear() and
    // SetUp(). A reference kept across the clear would dangle.
    Clip& parent() { return clips.at(parent_id); }
    ClipInstance& instance() { return parent().instances.at(plays); }
    // Starts a new walk on every call, so it reflects the edits made so far. The clip map goes in
    // because an instance input's declared kind comes from the clip that the instance plays.
    std::vector<StoredValueKindMismatch> mismatches()
    {
        return all_of(parent().stored_value_kind_mismatches(clips));
    }
    // Indexing creates the modulation entry when the target has none and keeps the sources of one
    // that exists. The target is not checked, which lets tests put a base on an undeclared input
    // such as "bpm".
    void set_base(const InputPath& target, Source source)
    {
        parent().connections.modulations[target].base = source;
    }
    // Fixes the channel to the fixture's own and leaves the step open; a case about another
    // channel has to build its path by hand.
    InputPath device_path(const char* param, StepId step) const
    {
        return InputPath{
            InputPath::DeviceParam{DeviceParamPath{channel, step, DeviceParamId::checked(param)}}};
    }

    // The ids must stay distinct from one another and from those the tests use for things that are
    // not held: 0x29 for an instance, 0x59 for a modulator, 0x69 for a channel, 0x79 for a step
    // and 0xee for a clip.
    const ClipId child_id = id_of<ClipId>(0xc1);
    const ClipId parent_id = id_of<ClipId>(0xc2);
    const InstanceId plays = id_of<InstanceId>(0x21);
    const InstanceId lost = id_of<InstanceId>(0x22);
    const ClipInputId x = id_of<ClipInputId>(0x31);
    const ClipInputId y = id_of<ClipInputId>(0x32);
    const ClipInputId z = id_of<ClipInputId>(0x33);
    const ClipInputId flag = id_of<ClipInputId>(0x41);
    const ClipInputId whole = id_of<ClipInputId>(0x42);
    const ModulatorId lfo = id_of<ModulatorId>(0x51);
    const ChannelId channel = id_of<ChannelId>(0x61);
    const StepId filter_step = id_of<StepId>(0x71);
    const StepId send_step = id_of<StepId>(0x72);
    ClipMap clips;
};

// Each case edits a freshly built parent and compares the whole list of mismatches, order
// included. A stored value counts only when its target has a declaration of another kind and no
// base overrides it.
TEST_F(ValidationWalks, StoredValuesAgainstTheirDeclarations)
{
    const InputPath x_path{InputPath::InstanceInput{plays, x}};
    const InputPath tempo_path{InputPath::InstanceContext{plays, ContextKind::tempo}};
    // The stored kind comes first, then the declared one. This walk treats decimal and integer as
    // a mismatch, although the source walk in SourceKindConflicts lets the two serve each other.
    const StoredValueKindMismatch count_decimal{core_target("count"), ValueKind::decimal, ValueKind::integer};
    const StoredValueKindMismatch x_bool{StoredValueTarget{StoredValueTarget::Instance{plays, x}},
                                         ValueKind::bool_, ValueKind::integer};
    const StoredValueKindMismatch tempo_bool{
        StoredValueTarget{StoredValueTarget::InstanceContext{plays, ContextKind::tempo}}, ValueKind::bool_,
        ValueKind::decimal};
    struct Case
    {
        const char* name;
        // The edit receives the fixture as an argument, so most of the lambdas need no capture;
        // std::function is there to hold also those that capture a path.
        std::function<void(ValidationWalks&)> edit;
        std::vector<StoredValueKindMismatch> expected;
    };
    const Case cases[] = {
        {"defaults", [](ValidationWalks&) {}, {}},
        {"core input of the wrong kind",
         [](ValidationWalks& t)
         { t.parent().core_input_values.at(CoreInputId::checked("count")) = ScalarValue::decimal(2.0f); },
         {count_decimal}},
        {"core input overridden by a base",
         [](ValidationWalks& t)
         {
             // The wrong value stays in the map, so the empty result can only come from the base
             // set next.
             t.parent().core_input_values.at(CoreInputId::checked("count")) = ScalarValue::decimal(2.0f);
             t.set_base(core_path("count"), Source::modulator(t.lfo));
         },
         {}},
        {"core input with sources but no base",
         [](ValidationWalks& t)
         {
             // Sources modulate the stored value without replacing it, so its kind still matters
             // and the mismatch remains.
             t.parent().core_input_values.at(CoreInputId::checked("count")) = ScalarValue::decimal(2.0f);
             t.parent().connections.modulations[core_path("count")].sources.push_back(
                 modulated_by(Source::modulator(t.lfo)));
         },
         {count_decimal}},
        {"core input without a stored value",
         [](ValidationWalks& t) { t.parent().core_input_values.clear(); },
         {}},
        {"instance input of the wrong kind",
         [](ValidationWalks& t)
         { t.instance().input_values.insert_or_assign(t.x, ScalarValue::boolean(true)); },
         {x_bool}},
        {"instance input overridden by a base",
         [x_path](ValidationWalks& t)
         {
             // Stores the same bool that gives x_bool in the case without a base, so the two cases
             // differ only in the override.
             t.instance().input_values.insert_or_assign(t.x, ScalarValue::boolean(true));
             t.set_base(x_path, Source::input(t.whole));
         },
         {}},
        {"instance input of the right kind",
         [](ValidationWalks& t)
         { t.instance().input_values.insert_or_assign(t.z, ScalarValue::decimal(0.25f)); },
         {}},
        {"input the played clip no longer has",
         [](ValidationWalks& t)
         { t.instance().input_values.insert_or_assign(t.flag, ScalarValue::boolean(true)); },
         {}},
        {"instance whose played clip is missing",
         [](ValidationWalks& t)
         { t.parent().instances.at(t.lost).input_values.insert_or_assign(t.x, ScalarValue::boolean(true)); },
         {}},
        {"tempo stored as a bool",
         [](ValidationWalks& t)
         { t.instance().context_values.insert_or_assign(ContextKind::tempo, ScalarValue::boolean(true)); },
         {tempo_bool}},
        {"tempo overridden by a base",
         [tempo_path](ValidationWalks& t)
         {
             t.instance().context_values.insert_or_assign(ContextKind::tempo, ScalarValue::boolean(true));
             t.set_base(tempo_path, Source::context(ContextKind::tempo));
         },
         {}},
        {"tempo of an instance whose clip is missing",
         [](ValidationWalks& t)
         {
             // A tempo's declared kind does not depend on the played clip, so integer 120 is
             // reported against decimal here, whereas an input value on the same instance is
             // passed over for want of a declaration.
             t.parent().instances.at(t.lost).context_values.insert_or_assign(ContextKind::tempo,
                                                                             ScalarValue::integer(120));
         },
         {StoredValueKindMismatch{
             StoredValueTarget{StoredValueTarget::InstanceContext{lost, ContextKind::tempo}},
             ValueKind::integer, ValueKind::decimal}}},
        {"stages in order",
         [](ValidationWalks& t)
         {
             // The edits run tempo, instance input, core input, the reverse of the expected list,
             // so the result shows the walk's own order and not the order of the edits.
             t.instance().context_values.insert_or_assign(ContextKind::tempo, ScalarValue::boolean(true));
             t.instance().input_values.insert_or_assign(t.x, ScalarValue::boolean(true));
             t.parent().core_input_values.at(CoreInputId::checked("count")) = ScalarValue::decimal(2.0f);
         },
         {count_decimal, x_bool, tempo_bool}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once, so the first round finds both clips in place
        // and unedited; later rounds start from the map emptied at the end of the loop body.
        SetUp();
        c.edit(*this);
        EXPECT_EQ(mismatches(), c.expected);
        // Without this the next SetUp would keep the edited clips, and one case's wrong values
        // would leak into the next.
        clips.clear();
    }
}

TEST_F(ValidationWalks, AStoppedWalkResumesWhereItStopped)
{
    // Both instances play the child, each with two mismatched inputs and a mismatched tempo.
    parent().instances.at(lost).clip = child_id;
    for (const InstanceId& id : {plays, lost})
    {
        // x is declared integer and y bool, so both of their values mismatch. z gets a decimal
        // that fits, which makes the walk step over a matching value among the mismatched ones.
        ClipInstance& held = parent().instances.at(id);
        held.input_values.insert_or_assign(x, ScalarValue::decimal(1.0f));
        held.input_values.insert_or_assign(y, ScalarValue::integer(1));
        held.input_values.insert_or_assign(z, ScalarValue::decimal(0.5f));
        held.context_values.insert_or_assign(ContextKind::tempo, ScalarValue::integer(100));
    }
    parent().core_input_values.at(CoreInputId::checked("condition")) = ScalarValue::integer(1);
    // The uninterrupted result is the reference that every interrupted walk below must reproduce.
    const std::vector<StoredValueKindMismatch> full = mismatches();
    // One core input, two inputs on each of two instances and two tempos make 1 + 4 + 2 = 7. The
    // assertion stops the test early because the code below indexes and dereferences on the
    // strength of that count.
    ASSERT_EQ(full.size(), 7u);

    // Tries each break from after the first item to before the last. A stop of 1 falls between the
    // core input and the instance inputs, and a stop of 2 between two inputs of the same instance.
    for (std::size_t stop = 1; stop < full.size(); ++stop)
    {
        SCOPED_TRACE(stop);
        StoredValueKindMismatches walk = parent().stored_value_kind_mismatches(clips);
        std::vector<StoredValueKindMismatch> resumed;
        // Each result is dereferenced unchecked, which holds because stop is smaller than the
        // number of items a full walk gives.
        for (std::size_t i = 0; i < stop; ++i)
            resumed.push_back(*walk.next());
        // Handed on, as a consumer that keeps the walk between calls would.
        StoredValueKindMismatches kept = walk;
        // all_of copies the walk once more, so the position has to travel inside the walk object
        // through both copies.
        std::vector<StoredValueKindMismatch> rest = all_of(kept);
        resumed.insert(resumed.end(), rest.begin(), rest.end());
        // Comparing the full sequences catches an item given twice as well as one skipped at the
        // break.
        EXPECT_EQ(resumed, full);
    }
    // One instance's input values come together.
    EXPECT_EQ(std::get<StoredValueTarget::Instance>(full[1].target.value).instance,
              std::get<StoredValueTarget::Instance>(full[2].target.value).instance);
}

TEST_F(ValidationWalks, TargetDeclarations)
{
    struct Case
    {
        const char* name;
        StoredValueTarget target;
        // Empty means that the target has no declaration to hold a value against, whichever link
        // of the lookup is absent.
        std::optional<io::CoreInputSpec> expected;
    };
    // The "instance input" case takes its expected declaration from the child's own entry for z,
    // so it checks that the lookup goes through the instance to the right clip and input.
    const Case cases[] = {
        {"declared core input", core_target("condition"),
         io::CoreInputSpec{io::BoolInput{"Condition", true}}},
        {"undeclared core input", core_target("bpm"), std::nullopt},
        {"instance input", StoredValueTarget{StoredValueTarget::Instance{plays, z}},
         clips.at(child_id).input_entry(z)->io_spec()},
        {"input the played clip lacks", StoredValueTarget{StoredValueTarget::Instance{plays, flag}},
         std::nullopt},
        {"instance whose clip is missing", StoredValueTarget{StoredValueTarget::Instance{lost, x}},
         std::nullopt},
        {"instance not held", StoredValueTarget{StoredValueTarget::Instance{id_of<InstanceId>(0x29), x}},
         std::nullopt},
        {"tempo of a held instance",
         StoredValueTarget{StoredValueTarget::InstanceContext{lost, ContextKind::tempo}},
         tempo_context_declaration()},
        {"tempo of an instance not held",
         StoredValueTarget{StoredValueTarget::InstanceContext{id_of<InstanceId>(0x29), ContextKind::tempo}},
         std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(value_target_spec(clips, parent(), c.target), c.expected);
    }
    // Kept in a named variable because `tempo` below refers into it; taking that reference from a
    // temporary would leave it dangling.
    const io::CoreInputSpec declaration = tempo_context_declaration();
    const auto& tempo = std::get<io::NumberInput>(declaration.value);
    EXPECT_EQ(tempo.name(), "Tempo");
    EXPECT_EQ(tempo.min(), 20.0f);
    EXPECT_EQ(tempo.max(), 999.0f);
    EXPECT_EQ(tempo.drag(), std::make_pair(1.0f, 2.0f));
    EXPECT_EQ(tempo.depth_bound(), std::nullopt);
    // The default is the range's minimum. The stored value of 90 used in
    // DescribesEveryKindOfTarget differs from it, so the two cannot be confused there.
    EXPECT_EQ(tempo.default_value(), 20.0f);
}

// Checks the name, kind, range and current value of each target, then uses the same table to check
// that the source walk finds the same kind. Targets that do not resolve must give no description
// and no conflict.
TEST_F(ValidationWalks, DescribesEveryKindOfTarget)
{
    using Range = InputTargetInfo::Range;
    instance().context_values.insert_or_assign(ContextKind::tempo, ScalarValue::decimal(90.0f));
    instance().input_values.insert_or_assign(x, ScalarValue::integer(7));
    struct Case
    {
        const char* name;
        InputPath target;
        // The last field of the description is the value held now. It is empty when nothing is
        // stored: z has the declared default 0.5, but its case expects no value.
        std::optional<InputTargetInfo> expected;
    };
    const Case cases[] = {
        {"device pick", device_path("mode", filter_step),
         InputTargetInfo{"Mode", ValueKind::integer, Range{0.0f, 3.0f}, ScalarValue::integer(0)}},
        {"device number", device_path("cutoff", filter_step),
         InputTargetInfo{"Cutoff", ValueKind::decimal, Range{20.0f, 20000.0f}, ScalarValue::decimal(500.0f)}},
        {"unknown device parameter", device_path("gain", filter_step), std::nullopt},
        {"send step", device_path("mode", send_step), std::nullopt},
        {"missing step", device_path("mode", id_of<StepId>(0x79)), std::nullopt},
        {"missing channel",
         InputPath{InputPath::DeviceParam{
             DeviceParamPath{id_of<ChannelId>(0x69), filter_step, DeviceParamId::checked("mode")}}},
         std::nullopt},
        {"modulator frequency",
         InputPath{InputPath::ModulatorParam{lfo, ModulatorParamId::checked("frequency")}},
         InputTargetInfo{"frequency", ValueKind::decimal, std::nullopt, ScalarValue::decimal(2.0f)}},
        {"modulator bipolar", InputPath{InputPath::ModulatorParam{lfo, ModulatorParamId::checked("bipolar")}},
         InputTargetInfo{"bipolar", ValueKind::bool_, std::nullopt, ScalarValue::boolean(true)}},
        {"unknown modulator parameter",
         InputPath{InputPath::ModulatorParam{lfo, ModulatorParamId::checked("seed")}}, std::nullopt},
        {"missing modulator",
         InputPath{InputPath::ModulatorParam{id_of<ModulatorId>(0x59), ModulatorParamId::checked("bipolar")}},
         std::nullopt},
        {"tempo", InputPath{InputPath::InstanceContext{plays, ContextKind::tempo}},
         InputTargetInfo{"Tempo", ValueKind::decimal, Range{20.0f, 999.0f}, ScalarValue::decimal(90.0f)}},
        {"tempo without a stored value", InputPath{InputPath::InstanceContext{lost, ContextKind::tempo}},
         InputTargetInfo{"Tempo", ValueKind::decimal, Range{20.0f, 999.0f}, std::nullopt}},
        {"tempo of an instance not held",
         InputPath{InputPath::InstanceContext{id_of<InstanceId>(0x29), ContextKind::tempo}}, std::nullopt},
        {"integer core input with a minimum only", core_path("count"),
         InputTargetInfo{"Count", ValueKind::integer, Range{0.0f, std::nullopt}, ScalarValue::integer(2)}},
        {"bool core input", core_path("condition"),
         InputTargetInfo{"Condition", ValueKind::bool_, std::nullopt, ScalarValue::boolean(true)}},
        {"undeclared core input", core_path("bpm"), std::nullopt},
        {"instance input", InputPath{InputPath::InstanceInput{plays, x}},
         InputTargetInfo{"X", ValueKind::integer, Range{0.0f, 10.0f}, ScalarValue::integer(7)}},
        {"instance input without a stored value", InputPath{InputPath::InstanceInput{plays, z}},
         InputTargetInfo{"Z", ValueKind::decimal, Range{0.0f, 1.0f}, std::nullopt}},
        {"instance input of a missing clip", InputPath{InputPath::InstanceInput{lost, x}}, std::nullopt},
    };
    // A copy taken before the loop, since each round clears the live map and puts its own two
    // sources there.
    const auto modulations = parent().connections.modulations;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe_input_target(clips, parent(), c.target), c.expected);

        // The source-kind walk reads the target's kind on a path of its own: a bool base and a decimal
        // modulator on the target must conflict exactly as the described kind says.
        parent().connections.modulations.clear();
        // The two sources are chosen so that a resolved target conflicts with exactly one. On the
        // decimal "cutoff" the bool base conflicts and the LFO fits; on the bool "condition" the
        // base fits and the LFO conflicts. On the integer "mode" only the base conflicts, because
        // a decimal source serves an integer target.
        set_base(c.target, Source::input(flag));
        parent().connections.modulations[c.target].sources.push_back(modulated_by(Source::modulator(lfo)));
        std::vector<ClipSourceTypeMismatch> conflicts;
        if (c.expected && c.expected->kind != ValueKind::bool_)
            conflicts.push_back(
                {SourceRole::base, Source::input(flag), ValueKind::bool_, c.expected->kind, c.target});
        else if (c.expected)
            conflicts.push_back({SourceRole::modulation, Source::modulator(lfo), ValueKind::decimal,
                                 ValueKind::bool_, c.target});
        // Compares the whole list, so a conflict on the source that should fit fails the case too.
        EXPECT_EQ(all_of(ClipSourceTypeMismatches(parent(), clips)), conflicts);
        parent().connections.modulations = modulations;
    }
}

// target_kind and describe_input_target must agree on every target, including that one gives
// nothing exactly when the other does. The test crosses many targets, most simply by combination,
// with three clips that differ in their core.
TEST_F(ValidationWalks, TargetKindIsTheDescribedKind)
{
    // A channel holding a device of every kind, each asked for every kind's parameters and a made-up one.
    std::vector<mixer::Step> steps;
    std::vector<StepId> step_ids;
    for (mixer::device::DeviceKind kind : mixer::device::all_device_kinds)
    {
        // Adding the kind's number gives each step its own id, as long as the kinds have distinct
        // numbers below 0x80; from there on the cast to one byte would wrap and could repeat an
        // id. The id is stored first because the step built next reads it back, and it is needed
        // again after the steps have been moved away.
        step_ids.push_back(id_of<StepId>(static_cast<std::uint8_t>(0x80 + static_cast<int>(kind))));
        steps.push_back(mixer::Step{std::nullopt, std::nullopt,
                                    mixer::StepKind::device(mixer::device::Device(kind)), step_ids.back(),
                                    false});
    }
    const ChannelId devices = id_of<ChannelId>(0x62);
    parent().mixer.push_channel(devices, mixer::MixerChannel{std::move(steps), std::nullopt, mono});
    std::vector<std::string_view> keys = {"nope", ""};
    // Names shared by several kinds are added more than once, which only repeats a comparison.
    for (mixer::device::DeviceKind kind : mixer::device::all_device_kinds)
        for (std::string_view key : mixer::device::Device::param_keys(kind))
            keys.push_back(key);

    // Pairs every step with every name, so a device is also asked for parameters that belong to
    // other kinds.
    std::vector<InputPath> targets;
    for (const StepId& step : step_ids)
        for (std::string_view key : keys)
            targets.push_back(InputPath{
                InputPath::DeviceParam{DeviceParamPath{devices, step, DeviceParamId::checked(key)}}});
    // These go to all three variants, so an input that one core declares is also asked of cores
    // that may not declare it.
    for (const char* input : {"condition", "count", "bpm", "selection", "enabled:"})
        targets.push_back(core_path(input));
    // Covers an instance whose clip is present, one whose clip is absent and one that is not held.
    // `flag` belongs to the parent, so the child that `plays` refers to has no such input.
    for (const InstanceId& instance : {plays, lost, id_of<InstanceId>(0x29)})
    {
        targets.push_back(InputPath{InputPath::InstanceContext{instance, ContextKind::tempo}});
        for (const ClipInputId& input : {x, y, z, flag})
            targets.push_back(InputPath{InputPath::InstanceInput{instance, input}});
    }
    for (const char* param : {"frequency", "bipolar", "seed"})
        targets.push_back(InputPath{InputPath::ModulatorParam{lfo, ModulatorParamId::checked(param)}});
    targets.push_back(device_path("mode", send_step));

    // The loop clip above, and the same parts under a stack of two layers and a random choice.
    const Clip held = parent();
    std::vector<Clip> variants = {held, held, held};
    // Replacing the core alone leaves core_input_values as the loop clip had them. That does not
    // disturb the test, which compares kinds and whether a target resolves, not stored values.
    variants[1].core = core::AnyClipCore(core::stack::StackCore{{plays, lost}});
    variants[2].core =
        core::AnyClipCore(core::choice::ChoiceCore{{lost, plays}, {core::choice::ChoiceMode::Random{1}}});
    // Builds input names from a prefix and an instance's text id. The id 0x29 is in neither core,
    // so its names ask about a member that does not exist.
    for (const InstanceId& member : {plays, lost, id_of<InstanceId>(0x29)})
        for (const char* prefix : {"enabled:", "weight:"})
            targets.push_back(
                InputPath{InputPath::CoreInput{CoreInputId::checked(prefix + member.to_string())}});

    std::size_t described = 0;
    for (const Clip& variant : variants)
    {
        SCOPED_TRACE(variant.core.kind());
        for (const InputPath& target : targets)
        {
            SCOPED_TRACE(debug_text(target));
            const std::optional<InputTargetInfo> info = describe_input_target(clips, variant, target);
            EXPECT_EQ(target_kind(clips, variant, target), info ? std::optional(info->kind) : std::nullopt);
            // Adds one for each target that resolved and zero otherwise.
            described += info.has_value();
        }
    }
    // Each variant describes its core's inputs, every device parameter, the held instances' inputs and
    // tempos and the LFO's parameters, so the comparisons above are not all of nothing.
    EXPECT_GT(described, 3 * mixer::device::all_device_kinds.size());
}

// A source's kind is looked up in the clip that holds it. An id the clip does not hold gives no
// kind, even if another clip has it, and the conflict walk relies on this to pass over such
// sources.
TEST_F(ValidationWalks, SourceKinds)
{
    const Clip& clip = parent();
    EXPECT_EQ(Source::input(flag).value_kind(clip), ValueKind::bool_);
    EXPECT_EQ(Source::input(whole).value_kind(clip), ValueKind::integer);
    EXPECT_EQ(Source::input(x).value_kind(clip), std::nullopt) << "an input of another clip";
    EXPECT_EQ(Source::modulator(lfo).value_kind(clip), ValueKind::decimal);
    EXPECT_EQ(Source::modulator(id_of<ModulatorId>(0x59)).value_kind(clip), std::nullopt);
    EXPECT_EQ(Source::context(ContextKind::tempo).value_kind(clip), ValueKind::decimal);
}

TEST_F(ValidationWalks, SourceKindConflicts)
{
    const InputPath cutoff = device_path("cutoff", filter_step);
    const InputPath mode = device_path("mode", filter_step);
    // Integer and decimal serve each other; unheld sources and unresolved targets are passed over.
    set_base(core_path("count"), Source::modulator(lfo));
    // A decimal source on the integer "mode", the opposite pairing to the integer input set on
    // "resonance" next.
    set_base(mode, Source::context(ContextKind::tempo));
    set_base(device_path("resonance", filter_step), Source::input(whole));
    // The filter has no "gain" and the loop core no "bpm", so the bool sources on these two have
    // no target kind to conflict with.
    set_base(device_path("gain", filter_step), Source::input(flag));
    set_base(core_path("bpm"), Source::input(flag));
    // x is an input of the child, not of the parent, so this source has no kind here.
    parent().connections.modulations[mode].sources.push_back(modulated_by(Source::input(x)));
    EXPECT_EQ(all_of(ClipSourceTypeMismatches(parent(), clips)), std::vector<ClipSourceTypeMismatch>{});

    // A bool base of a decimal parameter, and a decimal modulator and a bool input modulating a bool input.
    set_base(cutoff, Source::input(flag));
    // The same input now serves as base and as modulation of one target, and each role must give
    // its own item.
    parent().connections.modulations[cutoff].sources.push_back(modulated_by(Source::input(flag)));
    // Replaces the source list and sets no base. The bool input fits the bool target, so of these
    // two sources only the LFO is expected in the result.
    parent().connections.modulations[core_path("condition")].sources = {modulated_by(Source::input(flag)),
                                                                        modulated_by(Source::modulator(lfo))};
    // The harmless entries from the first half are still in the map, so exactly three items also
    // shows that they stay silent beside real conflicts.
    const std::vector<ClipSourceTypeMismatch> found = all_of(ClipSourceTypeMismatches(parent(), clips));
    const ClipSourceTypeMismatch base{SourceRole::base, Source::input(flag), ValueKind::bool_,
                                      ValueKind::decimal, cutoff};
    const ClipSourceTypeMismatch modulated{SourceRole::modulation, Source::input(flag), ValueKind::bool_,
                                           ValueKind::decimal, cutoff};
    const ClipSourceTypeMismatch lfo_on_bool{SourceRole::modulation, Source::modulator(lfo),
                                             ValueKind::decimal, ValueKind::bool_, core_path("condition")};
    // Guards the indexing below, which would run past the end of a shorter list.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], base) << "bases come first";
    // The modulation items follow the map's order of their targets.
    EXPECT_TRUE((found[1] == modulated && found[2] == lfo_on_bool) ||
                (found[1] == lfo_on_bool && found[2] == modulated));
}

} // namespace document_clip_validation_walks_test
