// A stored clip made live field for field, its texts trimmed in the record's order with a note for each
// change, and its palette index kept within the palette.

#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/storage/records/clip.h"
#include "corvane/tests/document/recording_log.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

namespace document_clip_clip_from_stored_test
{

using namespace corvane::document;
using namespace corvane::document::clip;
namespace records = corvane::document::storage::records;
using base::log::Level;
using corvane_test::id_of;
using corvane_test::LogEvent;

// The log target expected on each tidying note.
const std::string target = "corvane::document::storage";

TEST(ClipFromStored, ConvertsEveryFieldAndKeepsTheStoredOrders)
{
    // The ids run against the stored order on purpose: the input 0x41 is stored before 0x32, and
    // the modulator 0x51 before 0x42. A conversion that sorted by id would fail the order checks
    // below.
    const InstanceId instance = id_of<InstanceId>(0xa1);
    const ClipInputId second = id_of<ClipInputId>(0x32);
    const ClipInputId first = id_of<ClipInputId>(0x41);
    const ModulatorId lfo = id_of<ModulatorId>(0x51);
    const ModulatorId random = id_of<ModulatorId>(0x42);

    records::ClipV14 stored;
    stored.name = "Beat";
    stored.description = "four on the floor";
    stored.color = 9;
    stored.is_public = true;
    // The loop core refers to the same instance that is stored below, which lets the test check
    // that the id survives inside the core as well as in the instance map.
    stored.core = records::LoopCoreV12{instance, records::LoopModeV12::count};
    stored.core_input_values.emplace(CoreInputId::checked("count"), records::InputValueV8(std::int32_t{4}));
    stored.instances.emplace(
        instance, records::InstanceV11{id_of<ClipId>(0x20),
                                       {{first, records::InputValueV8(0.25f)}},
                                       {{records::ContextKindV11::tempo, records::InputValueV8(90.0f)}}});
    // One input of each kind: number, integer and bool. The second has no name and an empty
    // description, and both must come through as they are.
    stored.inputs = {
        {first, "Depth", "how deep", records::NumberInputV1{true, 0.5f, 0.0f, 1.0f}},
        {second, std::nullopt, "", records::IntegerInputV8{false, 2, -3, 7}},
        {id_of<ClipInputId>(0x33), "On", "", records::BoolInputV8{true}},
    };
    stored.modulators = {{lfo, "Wobble", records::LfoModulatorV1{2.5f, true}},
                         {random, std::nullopt, records::RandomModulatorV5{false, 77}}};
    stored.mixer.channels = {{id_of<ChannelId>(0xc1), "Out", records::ChannelLayoutV8::mono, {}}};
    stored.mixer.outputs = {id_of<ChannelId>(0xc1)};
    // The three modulations differ in target and in shape. This one has a source of its own
    // followed by two mapped sources, one with a number mapping and one with a bool mapping.
    stored.connections.modulations.emplace(
        records::InputPathV11(records::ModulatorParamPathV11{lfo, ModulatorParamId::checked("frequency")}),
        records::ModulationV13{
            records::ModulationSourceKindV11(first),
            {{records::ModulationSourceKindV11(random), records::NumberMappingV1{0.5f}},
             {records::ModulationSourceKindV11(records::ContextKindV11::tempo), records::BoolMappingV1{}}}});
    // Here the leading source is absent and only a mapped one is given; the live modulation must
    // keep it absent and not promote the mapped source.
    stored.connections.modulations.emplace(
        records::InputPathV11(records::DeviceParamPathV5{id_of<ChannelId>(0xc1), id_of<StepId>(0xd1),
                                                         DeviceParamId::checked("gain")}),
        records::ModulationV13{std::nullopt,
                               {{records::ModulationSourceKindV11(lfo), records::NumberMappingV1{-2.0f}}}});
    // A leading source with an empty list of mapped sources is still a connection and must not be
    // dropped.
    stored.connections.modulations.emplace(
        records::InputPathV11(records::InstanceContextPathV11{instance, records::ContextKindV11::tempo}),
        records::ModulationV13{records::ModulationSourceKindV11(second), {}});
    stored.connections.outputs.emplace(records::InstanceOutputV1{instance, OutputId::checked("o")},
                                       id_of<ChannelId>(0xc1));

    // The log is not passed to the conversion, so it has to exist before the call to record what
    // the call writes.
    corvane_test::RecordingLog log;
    Clip clip = Clip::from_stored(stored);
    // None of the stored texts has whitespace at its ends, so a conversion without changes must
    // write no note. Spaces inside, as in "four on the floor", do not count.
    EXPECT_TRUE(log.events.empty());

    EXPECT_EQ(clip.name, "Beat");
    EXPECT_EQ(clip.description, "four on the floor");
    EXPECT_EQ(clip.color.palette_index, 9);
    EXPECT_TRUE(clip.is_public);
    EXPECT_EQ(clip.core.named_instances(), std::vector<InstanceId>{instance});
    EXPECT_EQ(clip.core_input_values, (base::FlatMap<CoreInputId, ScalarValue>{
                                          {CoreInputId::checked("count"), ScalarValue::integer(4)}}));
    EXPECT_EQ(clip.instances, (base::FlatMap<InstanceId, ClipInstance>{
                                  {instance,
                                   {id_of<ClipId>(0x20),
                                    {{first, ScalarValue::decimal(0.25f)}},
                                    {{context::ContextKind::tempo, ScalarValue::decimal(90.0f)}}}}}));
    EXPECT_EQ(clip.inputs.order, (std::vector<ClipInputId>{first, second, id_of<ClipInputId>(0x33)}));
    // The stored number input leads with its flag, {true, 0.5, 0, 1}, while the live one ends with
    // it, {0.5, 0, 1, true}. The integer input moves its flag the same way.
    EXPECT_EQ(clip.inputs.records.at(first),
              (inputs::Input{"Depth", "how deep", {inputs::InputSettings::Decimal{0.5f, 0.0f, 1.0f, true}}}));
    EXPECT_EQ(clip.inputs.records.at(second),
              (inputs::Input{std::nullopt, "", {inputs::InputSettings::Integer{2, -3, 7, false}}}));
    EXPECT_EQ(clip.inputs.records.at(id_of<ClipInputId>(0x33)),
              (inputs::Input{"On", "", {inputs::InputSettings::Bool{true}}}));
    EXPECT_EQ(clip.modulators.order, (std::vector<ModulatorId>{lfo, random}));
    EXPECT_EQ(*clip.modulators.modulator(lfo),
              (modulation::Modulator{"Wobble", modulation::LfoModulator{2.5f, true}}));
    // The random modulator also swaps its two members, from {false, 77} to {77, false}, whereas
    // the LFO keeps the stored order.
    EXPECT_EQ(*clip.modulators.modulator(random),
              (modulation::Modulator{std::nullopt, modulation::RandomModulator{77, false}}));
    EXPECT_EQ(clip.mixer.outputs, std::vector<ChannelId>{id_of<ChannelId>(0xc1)});

    using modulation::Modulation;
    using modulation::ModulationMapping;
    // The whole map is compared, so a connection that is lost, added or given another source order
    // fails the test. The list inside each modulation must keep the order it was stored in.
    EXPECT_EQ(clip.connections.modulations,
              (base::FlatMap<InputPath, Modulation>{
                  {{InputPath::ModulatorParam{lfo, ModulatorParamId::checked("frequency")}},
                   {Source::input(first),
                    {{Source::modulator(random), {ModulationMapping::Number{0.5f}}},
                     {Source::context(context::ContextKind::tempo), {ModulationMapping::Bool{}}}}}},
                  {{InputPath::DeviceParam{
                       {id_of<ChannelId>(0xc1), id_of<StepId>(0xd1), DeviceParamId::checked("gain")}}},
                   {std::nullopt, {{Source::modulator(lfo), {ModulationMapping::Number{-2.0f}}}}}},
                  {{InputPath::InstanceContext{instance, context::ContextKind::tempo}},
                   {Source::input(second), {}}},
              }));
    EXPECT_EQ(clip.connections.outputs,
              (base::FlatMap<mixer::ChannelSource, ChannelId>{
                  {{mixer::ChannelSource::InstanceOutput{instance, OutputId::checked("o")}},
                   id_of<ChannelId>(0xc1)}}));
}

// Eight texts have whitespace to trim, and exactly eight notes are expected.
TEST(ClipFromStored, TrimsTextsInRecordOrderWithANoteForEachChange)
{
    records::ClipV14 stored;
    // A name made of whitespace alone has nothing left after trimming and must become an absent
    // name, not an empty one.
    stored.name = " \n";
    stored.description = "\tabout ";
    // U+2029 and U+2003 are a paragraph separator and an em space, so trimming has to know Unicode
    // whitespace and not just ASCII. The empty description of the second input is unchanged and
    // gives no note.
    stored.inputs = {{id_of<ClipInputId>(0x31), " Depth", "deep\u2029", records::BoolInputV8{false}},
                     {id_of<ClipInputId>(0x32), "\u2003", "", records::BoolInputV8{false}}};
    stored.modulators = {{id_of<ModulatorId>(0x41), "Wobble ", records::LfoModulatorV1{1.0f, false}}};
    // The lane name lies inside the core, which shows that tidying reaches into the core's own
    // records too. The timeline is moved into the stored clip and is not used after that.
    records::TimelineV10 timeline;
    timeline.lanes.push_back(records::LaneV10{id_of<LaneId>(0x51), " Lane", {}});
    stored.core = std::move(timeline);
    stored.mixer.channels = {{id_of<ChannelId>(0xc1), "Out ", records::ChannelLayoutV8::mono, {}}};

    corvane_test::RecordingLog log;
    Clip clip = Clip::from_stored(stored);
    const std::string name = "Tidied whitespace around a read name";
    const std::string text = "Tidied whitespace around read text";
    // The order is inputs, modulators, the clip's name and description, the core's lanes, then
    // channels, so the clip's own name is not first. The old value is logged in quotes, with
    // newline and tab written as escapes but U+2029 and U+2003 kept as they are.
    EXPECT_EQ(log.events,
              (std::vector<LogEvent>{
                  {Level::info, target, name, {{"field", "input name"}, {"was", "\" Depth\""}}},
                  {Level::info, target, text, {{"field", "input description"}, {"was", "\"deep\u2029\""}}},
                  {Level::info, target, name, {{"field", "input name"}, {"was", "\"\u2003\""}}},
                  {Level::info, target, name, {{"field", "modulator name"}, {"was", "\"Wobble \""}}},
                  {Level::info, target, name, {{"field", "clip name"}, {"was", "\" \\n\""}}},
                  {Level::info, target, text, {{"field", "clip description"}, {"was", "\"\\tabout \""}}},
                  {Level::info, target, name, {{"field", "lane name"}, {"was", "\" Lane\""}}},
                  {Level::info, target, name, {{"field", "channel name"}, {"was", "\"Out \""}}},
              }));
    EXPECT_EQ(clip.name, std::nullopt);
    EXPECT_EQ(clip.description, "about");
    EXPECT_EQ(clip.inputs.records.at(id_of<ClipInputId>(0x31)).name, "Depth");
    EXPECT_EQ(clip.inputs.records.at(id_of<ClipInputId>(0x31)).description, "deep");
    EXPECT_EQ(clip.inputs.records.at(id_of<ClipInputId>(0x32)).name, std::nullopt);
    EXPECT_EQ(clip.modulators.modulator(id_of<ModulatorId>(0x41))->name, "Wobble");
}

TEST(ClipFromStored, APaletteIndexBeyondThePaletteReadsAsTheFirstColour)
{
    // Index 15 is the last one kept. 16 and 255 both give 0, so the index is reset: clamping would
    // turn them into 15, and wrapping at 16 would turn 255 into 15.
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0, 0}, {15, 15}, {16, 0}, {255, 0}};
    for (const auto& [stored_index, expected] : cases)
    {
        // The cast makes the trace show a number, since a std::uint8_t would be printed as a
        // character.
        SCOPED_TRACE(int(stored_index));
        records::ClipV14 stored;
        stored.color = stored_index;
        EXPECT_EQ(Clip::from_stored(stored).color.palette_index, expected);
    }
}

} // namespace document_clip_clip_from_stored_test
