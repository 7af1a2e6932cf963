/*
 * Pins the exact JSON text that the answer writers produce for device kinds, sources, targets,
 * channels, parameters, modulators and connections. Most tests walk a table that pairs a model
 * value with its golden text, write the value through the fixture and compare the strings byte for
 * byte, so member order and number spelling count too. Where a request reader takes the same form,
 * the written text is parsed again and must give back an equal value, which ties both directions
 * of the protocol together. The last test compares the writer's output with a JSON file on disk
 * instead of a literal.
 */
#include "backend/src/protocol/answer/mixer_views.h"

#include "backend/src/protocol/request/input_paths.h"
#include "backend/src/protocol/request/kinds.h"
#include "backend/tests/protocol/answer/fixture.h"
#include "base/src/json/value.h"
#include "base/testing/fixture_dirs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace protocol_answer_mixer_views_test
{

using namespace backend::protocol::answer;
using corvane::document::ChannelId;
using corvane::document::ClipInputId;
using corvane::document::InputPath;
using corvane::document::InstanceId;
using corvane::document::ModulatorId;
using corvane::document::Source;
using corvane::document::StepId;
using corvane::document::clip::context::ContextKind;
using corvane::document::clip::mixer::ChannelSource;
using corvane::document::clip::mixer::device::DeviceKind;
using corvane::document::clip::modulation::ModulationMapping;
using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;
using protocol_answer_fixture::expect_reads_back;
using protocol_answer_fixture::id_of;
using protocol_answer_fixture::members_written;
using protocol_answer_fixture::written;

// JSON has no spelling for NaN or the infinities, so the tests that use these two constants expect
// null in their place. They compare text only, because null can't tell which of the values was
// there.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Uses EXPECT rather than ASSERT because a function that returns a value can't contain ASSERT.
// When the text doesn't parse, the failure is recorded and a default Value goes back, so the
// caller still has something to hand to its reader.
base::json::Value parsed(const std::string& text)
{
    auto tree = base::json::parse_value(text);
    EXPECT_TRUE(tree.ok()) << tree.error().message;
    return tree.ok() ? std::move(*tree) : base::json::Value();
}

// Reads `value` of `text` with a request reader and expects `expected`.
template <class T, class Read>
void expect_request_reads(const std::string& text, Read read, const T& expected)
{
    auto back = read(parsed(text));
    // ASSERT leaves only this helper, not the test that called it, so a loop over cases carries on
    // with the next one. It has to stand before the dereference of `back` below.
    ASSERT_TRUE(back.ok()) << back.error().message << " in " << text;
    // Comparing inside EXPECT_TRUE asks no more of T than an equality operator, and the JSON text
    // is printed on failure instead of the value.
    EXPECT_TRUE(*back == expected) << text;
}

TEST(DeviceKindText, EveryKindReadsBackThroughTheRequestReader)
{
    // Walking all_device_kinds means that a kind added to that list is covered without touching
    // this test.
    for (DeviceKind kind : corvane::document::clip::mixer::device::all_device_kinds)
    {
        std::string text = written([&](base::json::Writer& writer) { serialize_device_kind(writer, kind); });
        // The expected text is built from name(kind), so this line proves only that the writer and
        // name() agree. A changed spelling in name() would still pass here, which is why one
        // literal is pinned after the loop.
        EXPECT_EQ(text, "\"" + std::string(name(kind)) + "\"");
        expect_request_reads(text, &backend::protocol::request::deserialize_device_kind, kind);
    }
    // One spelling written out by hand. It fails if the text of this kind changes, even when
    // name(), the writer and the reader all change together.
    EXPECT_EQ(
        written([](base::json::Writer& writer) { serialize_device_kind(writer, DeviceKind::to_stereo); }),
        R"("to_stereo")");
}

TEST(SourceForm, EveryVariantReadsBackThroughTheRequestReader)
{
    // The "type" member says which variant follows, and the second member is named after that
    // variant. An identifier made with id_of carries its number in the first and the last byte:
    // 0xa1 becomes a1000000-0000-0000-0000-0000000000a1, so mixed-up identifiers are easy to spot
    // in a failure.
    const struct
    {
        Source source;
        std::string golden;
    } cases[] = {
        {Source::input(id_of<ClipInputId>(0xa1)),
         R"({"type":"input","input":"a1000000-0000-0000-0000-0000000000a1"})"},
        {Source::modulator(id_of<ModulatorId>(0xb2)),
         R"({"type":"modulator","modulator":"b2000000-0000-0000-0000-0000000000b2"})"},
        {Source::context(ContextKind::tempo), R"({"type":"context","context":"tempo"})"},
    };
    for (const auto& c : cases)
    {
        std::string text = written([&](base::json::Writer& writer) { serialize_source(writer, c.source); });
        EXPECT_EQ(text, c.golden);
        expect_request_reads(text, &backend::protocol::request::deserialize_source, c.source);
    }
}

TEST(TargetForm, EveryInputPathReadsBackThroughTheRequestReader)
{
    using corvane::document::CoreInputId;
    using corvane::document::DeviceParamId;
    using corvane::document::ModulatorParamId;
    // One row per kind of target. The device parameter is the deepest one: channel 0x33, step 0x44
    // and the name "cutoff" are nested in the model but come out as three flat members beside
    // "type". Two neighbouring rows share instance 0x11 and differ in whether an input identifier
    // or a context name follows.
    const struct
    {
        InputPath target;
        std::string golden;
    } cases[] = {
        // A core input is named by text, an instance's input by its identifier.
        {InputPath{InputPath::CoreInput{CoreInputId::checked("enabled:x")}},
         R"({"target":{"type":"core_input","input":"enabled:x"}})"},
        {InputPath{InputPath::InstanceInput{id_of<InstanceId>(0x11), id_of<ClipInputId>(0x22)}},
         R"({"target":{"type":"instance_input","instance":"11000000-0000-0000-0000-000000000011",)"
         R"("input":"22000000-0000-0000-0000-000000000022"}})"},
        {InputPath{InputPath::InstanceContext{id_of<InstanceId>(0x11), ContextKind::tempo}},
         R"({"target":{"type":"instance_context","instance":"11000000-0000-0000-0000-000000000011",)"
         R"("context":"tempo"}})"},
        {InputPath{InputPath::DeviceParam{
             {id_of<ChannelId>(0x33), id_of<StepId>(0x44), DeviceParamId::checked("cutoff")}}},
         R"({"target":{"type":"device_param","channel":"33000000-0000-0000-0000-000000000033",)"
         R"("step":"44000000-0000-0000-0000-000000000044","param":"cutoff"}})"},
        {InputPath{
             InputPath::ModulatorParam{id_of<ModulatorId>(0x55), ModulatorParamId::checked("frequency")}},
         R"({"target":{"type":"modulator_param","modulator":"55000000-0000-0000-0000-000000000055",)"
         R"("param":"frequency"}})"},
    };
    for (const auto& c : cases)
    {
        // serialize_target_field writes the key "target" along with its value, so it needs an open
        // object around it. members_written supplies the outer braces seen in the golden text,
        // while written is for writers that make a complete value.
        std::string text =
            members_written([&](base::json::Writer& writer) { serialize_target_field(writer, c.target); });
        EXPECT_EQ(text, c.golden);
        // The reader gets the value under "target", not the whole object. Its result is a
        // request-side path, so to_model has to convert it before it can be compared with the
        // document's InputPath.
        auto back = backend::protocol::request::deserialize_input_path(parsed(text).member("target"));
        // This ASSERT stands in the test body itself, so a reader that refuses one row ends the
        // test and the later rows don't run.
        ASSERT_TRUE(back.ok()) << back.error().message;
        EXPECT_TRUE(backend::protocol::request::to_model(*back) == c.target) << text;
    }
}

TEST(ChannelSourceForm, BothVariantsReadBackThroughTheRequestReader)
{
    using corvane::document::OutputId;
    // The second row has quotes inside the output name, so `out "1"` must be written as `out
    // \"1\"`. Reading it back then shows that the escape is undone and the name arrives unchanged.
    const struct
    {
        ChannelSource source;
        std::string golden;
    } cases[] = {
        {ChannelSource{ChannelSource::CoreOutput{OutputId::checked("audio")}},
         R"({"source":{"type":"core_output","output":"audio"}})"},
        {ChannelSource{
             ChannelSource::InstanceOutput{id_of<InstanceId>(0x66), OutputId::checked("out \"1\"")}},
         R"({"source":{"type":"instance_output","instance":"66000000-0000-0000-0000-000000000066",)"
         R"("output":"out \"1\""}})"},
    };
    for (const auto& c : cases)
    {
        std::string text = members_written([&](base::json::Writer& writer)
                                           { serialize_channel_source_field(writer, c.source); });
        EXPECT_EQ(text, c.golden);
        // As with targets, the reader returns a request-side value and to_model turns it into the
        // ChannelSource that the comparison needs.
        auto back = backend::protocol::request::deserialize_channel_source(parsed(text).member("source"));
        ASSERT_TRUE(back.ok()) << back.error().message;
        EXPECT_TRUE(backend::protocol::request::to_model(*back) == c.source) << text;
    }
}

TEST(MappingAndChannelTypeForms, ReadBackThroughTheRequestReaders)
{
    // A bool mapping has no depth, so its object holds the type alone. The number rows fix how
    // floats are spelled: 0.01f must come out as 0.01, not as the longer digits it gets when
    // widened to double, and the whole number -2.0f keeps its ".0".
    const struct
    {
        ModulationMapping mapping;
        std::string golden;
    } mappings[] = {
        {ModulationMapping{ModulationMapping::Bool{}}, R"({"type":"bool"})"},
        {ModulationMapping{ModulationMapping::Number{0.01f}}, R"({"type":"number","depth":0.01})"},
        {ModulationMapping{ModulationMapping::Number{-2.0f}}, R"({"type":"number","depth":-2.0})"},
    };
    for (const auto& c : mappings)
    {
        std::string text =
            written([&](base::json::Writer& writer) { base::json::write_value(writer, c.mapping); });
        EXPECT_EQ(text, c.golden);
        expect_request_reads(text, &backend::protocol::request::deserialize_modulation_mapping, c.mapping);
    }

    // Only audio carries a "value" with the channel layout; notes has nothing to add, so the
    // member is left out rather than written as null.
    const struct
    {
        ChannelType type;
        std::string golden;
    } types[] = {
        {ChannelType::audio(ChannelLayout::mono), R"({"found":{"type":"audio","value":"mono"}})"},
        {ChannelType::audio(ChannelLayout::stereo), R"({"found":{"type":"audio","value":"stereo"}})"},
        {ChannelType::notes(), R"({"found":{"type":"notes"}})"},
    };
    for (const auto& c : types)
    {
        // The caller chooses the key, here "found", which lets one writer serve members with
        // different names, such as "input_data_type" and "output_data_type" in the channel views
        // further down.
        std::string text = members_written([&](base::json::Writer& writer)
                                           { serialize_channel_type_field(writer, "found", c.type); });
        EXPECT_EQ(text, c.golden);
        // This reader returns the model's ChannelType directly, so no to_model step is needed
        // before comparing.
        auto back = backend::protocol::request::deserialize_channel_type(parsed(text).member("found"));
        ASSERT_TRUE(back.ok()) << back.error().message;
        EXPECT_TRUE(*back == c.type) << text;
    }
}

// Builds a quantity parameter around the values a case wants to vary. `shape` lands in two places,
// the parameter's modulation shape and the scale of its drag, so a log case shows "log" twice. The
// modulation range stays the same for each call, with a default DragSpec that is written as linear
// with interval 0.0 and rate 0.0.
ParamView quantity_param(float value, float default_value, float min, float max, ParamFormat format,
                         ValueScale shape)
{
    return ParamView{corvane::document::DeviceParamId::checked("cutoff"), "Cutoff", true, shape,
                     QuantityParamView{value, default_value, min, max, DragSpec{shape, 0.01f, 80.0f},
                                       std::move(format),
                                       ModulationRangeView{-10.0f, 10.0f, 0.0f, PlainFormat{}, DragSpec{}}}};
}

// One device of one channel holding `param`, as the "channels" member writes it.
std::string channel_with_param(const ParamView& param)
{
    // The entries are filled in directly, and the writer turns the map into an object whose keys
    // are the identifiers. With a single entry the text around the parameter is constant, which
    // the test below relies on for its shared head and tail.
    IdMap<ChannelId, ChannelView> channels;
    channels.entries.push_back(
        {id_of<ChannelId>(0x33), ChannelView{"Bus",
                                             ChannelType::audio(ChannelLayout::stereo),
                                             ChannelType::audio(ChannelLayout::stereo),
                                             {DeviceView{id_of<StepId>(0x44),
                                                         "Filter",
                                                         DeviceKind::filter,
                                                         ChannelType::audio(ChannelLayout::stereo),
                                                         {param},
                                                         false,
                                                         "Low"}}}});
    return members_written([&](base::json::Writer& writer) { serialize_channel_views(writer, channels); });
}

TEST(ParamView, WritesPickAndQuantityFormsWithNonFiniteNumbersAsNull)
{
    // The golden text is put together as head + parameter + tail. The head stops right after the
    // opening bracket of "params", so a case has to spell out only the one parameter object.
    const std::string head =
        R"({"channels":{"33000000-0000-0000-0000-000000000033":{"name":"Bus",)"
        R"("input_data_type":{"type":"audio","value":"stereo"},"output_data_type":{"type":"audio","value":"stereo"},)"
        R"("devices":[{"step":"44000000-0000-0000-0000-000000000044","name":"Filter","kind":"filter",)"
        R"("output_data_type":{"type":"audio","value":"stereo"},"params":[)";
    // Closes, in order, the params array, the device, the devices array, the channel, the map of
    // channels and the outer object.
    const std::string tail = R"(],"bypassed":false,"label":"Low"}]}}})";
    // Matches the fixed range built by quantity_param and must change along with it. The "}}" that
    // the cases append after it closes "kind" and then the parameter.
    const std::string modulation =
        R"("modulation":{"min":-10.0,"max":10.0,"default":0.0,"format":{"type":"plain"},)"
        R"("drag":{"scale":"linear","interval":0.0,"rate":0.0}})";
    // The pick row uses 4294967295 and 2147483648, both above 2147483647, so a writer that went
    // through a signed 32-bit number would print them as negative. Its index also lies far beyond
    // the two labels and is written as it is. The log row does the same with a value of 0.01 under
    // a minimum of 20.0: the writer neither clamps nor rejects.
    const struct
    {
        const char* name;
        ParamView param;
        std::string golden;
    } cases[] = {
        {"pick beyond the signed range",
         ParamView{corvane::document::DeviceParamId::checked("mode"), "Mode", false, ValueScale::linear,
                   PickParamView{4294967295u, 2147483648u, {"Low pass", "High \"pass\""}}},
         R"({"id":"mode","name":"Mode","is_primary":false,"modulation_shape":"linear",)"
         R"("kind":{"type":"pick","index":4294967295,"default":2147483648,"labels":["Low pass","High \"pass\""]}})"},
        {"pick without options",
         ParamView{corvane::document::DeviceParamId::checked("mode"), "Mode", false, ValueScale::linear,
                   PickParamView{0, 0, {}}},
         R"({"id":"mode","name":"Mode","is_primary":false,"modulation_shape":"linear",)"
         R"("kind":{"type":"pick","index":0,"default":0,"labels":[]}})"},
        {"log quantity with unit",
         quantity_param(0.01f, 20.0f, 20.0f, 20000.0f, UnitFormat{"Hz"}, ValueScale::log),
         R"({"id":"cutoff","name":"Cutoff","is_primary":true,"modulation_shape":"log",)"
         R"("kind":{"type":"quantity","value":0.01,"default":20.0,"min":20.0,"max":20000.0,)"
         R"("drag":{"scale":"log","interval":0.01,"rate":80.0},"format":{"type":"unit","label":"Hz"},)" +
             modulation + "}}"},
        {"non-finite quantity as compression ratio",
         quantity_param(nan, inf, -inf, nan, CompressionRatioFormat{}, ValueScale::linear),
         R"({"id":"cutoff","name":"Cutoff","is_primary":true,"modulation_shape":"linear",)"
         R"("kind":{"type":"quantity","value":null,"default":null,"min":null,"max":null,)"
         R"("drag":{"scale":"linear","interval":0.01,"rate":80.0},"format":{"type":"compression_ratio"},)" +
             modulation + "}}"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(channel_with_param(c.param), head + c.golden + tail);
    }

    // Every float of the drag and the modulation range too.
    ParamView all_nan = quantity_param(1.0f, 1.0f, 0.0f, 2.0f, UnitFormat{"dB"}, ValueScale::linear);
    // Takes a reference into the variant so that the changes below reach all_nan itself. std::get
    // throws if the parameter holds another kind, which can't happen here because quantity_param
    // builds a QuantityParamView.
    auto& quantity = std::get<QuantityParamView>(all_nan.kind);
    quantity.drag = DragSpec{ValueScale::linear, nan, inf};
    // The range has its own drag besides the parameter's, so both need non-finite numbers. Giving
    // this one the log scale keeps the two apart in the text.
    quantity.modulation =
        ModulationRangeView{nan, -inf, inf, PlainFormat{}, DragSpec{ValueScale::log, nan, nan}};
    // Looks for the part from the drag onwards instead of comparing the whole reply, since the
    // table above already covers the rest. The scales must still be written as names while each
    // number beside them turns into null.
    EXPECT_NE(
        channel_with_param(all_nan).find(
            R"("drag":{"scale":"linear","interval":null,"rate":null},"format":{"type":"unit","label":"dB"},)"
            R"("modulation":{"min":null,"max":null,"default":null,"format":{"type":"plain"},)"
            R"("drag":{"scale":"log","interval":null,"rate":null}}})"),
        std::string::npos);
}

TEST(MixerMembers, WriteEmptyAndAbsentValues)
{
    // The text column is filled while the table is being built, so each writer has run before the
    // first comparison. A crash inside a writer would therefore come without the case name that
    // SCOPED_TRACE adds later.
    const struct
    {
        const char* name;
        std::string text;
        std::string golden;
    } cases[] = {
        {"mixer without channels",
         members_written(
             [](base::json::Writer& writer)
             {
                 // Four writers share one object, each adding its own key, so the order of these
                 // calls is the order of the members in the golden text. Lists come out empty as
                 // [] and identifier maps as {}, never as null.
                 serialize_mixer_view(writer, MixerView{});
                 serialize_channel_views(writer, {});
                 serialize_modulator_views(writer, {});
                 serialize_connections(writer, ConnectionsView{});
             }),
         R"({"mixer":{"channels":[],"outputs":[]},"channels":{},"modulators":{},)"
         R"("connections":{"modulations":[],"outputs":[]}})"},
        {"mixer order",
         members_written(
             [](base::json::Writer& writer)
             {
                 // Two channels are listed but only the second is an output, which shows that the
                 // lists are written separately and in the order given.
                 serialize_mixer_view(
                     writer, MixerView{{id_of<ChannelId>(1), id_of<ChannelId>(2)}, {id_of<ChannelId>(2)}});
             }),
         R"({"mixer":{"channels":["01000000-0000-0000-0000-000000000001","02000000-0000-0000-0000-000000000002"],)"
         R"("outputs":["02000000-0000-0000-0000-000000000002"]}})"},
        {"unnamed channel without devices, unnamed to_stereo device",
         members_written(
             [](base::json::Writer& writer)
             {
                 IdMap<ChannelId, ChannelView> channels;
                 // A missing name is written as null and its key stays, so a reader finds the same
                 // members on each channel.
                 channels.entries.push_back(
                     {id_of<ChannelId>(1),
                      ChannelView{std::nullopt, ChannelType::notes(), ChannelType::notes(), {}}});
                 // The input is mono and the output stereo, so swapping the two types in the
                 // writer would show up. The device is bypassed and has no label, giving true and
                 // null where the earlier cases have false and "Low".
                 channels.entries.push_back(
                     {id_of<ChannelId>(2), ChannelView{std::nullopt,
                                                       ChannelType::audio(ChannelLayout::mono),
                                                       ChannelType::audio(ChannelLayout::stereo),
                                                       {DeviceView{id_of<StepId>(3),
                                                                   std::nullopt,
                                                                   DeviceKind::to_stereo,
                                                                   ChannelType::audio(ChannelLayout::stereo),
                                                                   {},
                                                                   true,
                                                                   std::nullopt}}}});
                 serialize_channel_views(writer, channels);
             }),
         R"({"channels":{"01000000-0000-0000-0000-000000000001":{"name":null,"input_data_type":{"type":"notes"},)"
         R"("output_data_type":{"type":"notes"},"devices":[]},)"
         R"("02000000-0000-0000-0000-000000000002":{"name":null,"input_data_type":{"type":"audio","value":"mono"},)"
         R"("output_data_type":{"type":"audio","value":"stereo"},"devices":[{"step":)"
         R"("03000000-0000-0000-0000-000000000003","name":null,"kind":"to_stereo",)"
         R"("output_data_type":{"type":"audio","value":"stereo"},"params":[],"bypassed":true,"label":null}]}}})"},
        {"random and lfo modulators",
         members_written(
             [](base::json::Writer& writer)
             {
                 // The content's own members sit beside its "type": random has only "bipolar",
                 // while lfo adds "frequency". A bool parameter has no number range, so "number"
                 // is null, whereas the decimal one carries min, max and drag.
                 IdMap<ModulatorId, ModulatorView> modulators;
                 modulators.entries.push_back(
                     {id_of<ModulatorId>(4),
                      ModulatorView{
                          std::nullopt,
                          RandomContentView{true},
                          {ModulatorParamView{corvane::document::ModulatorParamId::checked("bipolar"),
                                              corvane::document::ValueKind::bool_, std::nullopt}}}});
                 modulators.entries.push_back(
                     {id_of<ModulatorId>(5),
                      ModulatorView{
                          "Wobble",
                          LfoContentView{0.5f, false},
                          {ModulatorParamView{
                              corvane::document::ModulatorParamId::checked("frequency"),
                              corvane::document::ValueKind::decimal,
                              NumberRangeView{0.01f, 20.0f, DragSpec{ValueScale::log, 0.01f, 80.0f}}}}}});
                 serialize_modulator_views(writer, modulators);
             }),
         R"({"modulators":{"04000000-0000-0000-0000-000000000004":{"name":null,)"
         R"("content":{"type":"random","bipolar":true},"params":[{"id":"bipolar","kind":"bool","number":null}]},)"
         R"("05000000-0000-0000-0000-000000000005":{"name":"Wobble","content":{"type":"lfo","frequency":0.5,)"
         R"("bipolar":false},"params":[{"id":"frequency","kind":"decimal","number":{"min":0.01,"max":20.0,)"
         R"("drag":{"scale":"log","interval":0.01,"rate":80.0}}}]}}})"},
        {"modulation without base, with and with a base",
         members_written(
             [](base::json::Writer& writer)
             {
                 using corvane::document::CoreInputId;
                 const InputPath target{InputPath::CoreInput{CoreInputId::checked("gain")}};
                 ConnectionsView connections;
                 // Without a base and without sources the modulation still has its three members:
                 // "base" is null and "sources" an empty list.
                 connections.modulations.push_back(ModulationView{target, std::nullopt, {}});
                 // The same target is used again, and both entries are written, in order. The base
                 // and the sources all use the Source form, but each source is wrapped in its own
                 // object together with its mapping.
                 connections.modulations.push_back(ModulationView{
                     target,
                     Source::context(ContextKind::tempo),
                     {ModulationSourceView{Source::modulator(id_of<ModulatorId>(4)),
                                           ModulationMapping{ModulationMapping::Bool{}}},
                      ModulationSourceView{Source::input(id_of<ClipInputId>(6)),
                                           ModulationMapping{ModulationMapping::Number{0.25f}}}}});
                 connections.outputs.push_back(OutputConnectionView{
                     ChannelSource{ChannelSource::CoreOutput{corvane::document::OutputId::checked("notes")}},
                     id_of<ChannelId>(1)});
                 serialize_connections(writer, connections);
             }),
         R"({"connections":{"modulations":[{"target":{"type":"core_input","input":"gain"},"base":null,"sources":[]},)"
         R"({"target":{"type":"core_input","input":"gain"},"base":{"type":"context","context":"tempo"},"sources":[)"
         R"({"source":{"type":"modulator","modulator":"04000000-0000-0000-0000-000000000004"},)"
         R"("mapping":{"type":"bool"}},{"source":{"type":"input","input":"06000000-0000-0000-0000-000000000006"},)"
         R"("mapping":{"type":"number","depth":0.25}}]}],"outputs":[{"source":{"type":"core_output",)"
         R"("output":"notes"},"channel":"01000000-0000-0000-0000-000000000001"}]}})"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, c.golden);
    }
}

TEST(MixerMembers, ReadBackAsTheRecords)
{
    // Covers the forms that the connections case above leaves out: a modulator parameter as
    // target, an input as base and an instance's output as channel source. The depth of -0.5 is
    // exact in binary, so equality after reading doesn't hang on rounding.
    ConnectionsView connections;
    connections.modulations.push_back(
        ModulationView{InputPath{InputPath::ModulatorParam{
                           id_of<ModulatorId>(4), corvane::document::ModulatorParamId::checked("f")}},
                       Source::input(id_of<ClipInputId>(6)),
                       {ModulationSourceView{Source::modulator(id_of<ModulatorId>(4)),
                                             ModulationMapping{ModulationMapping::Number{-0.5f}}}}});
    connections.outputs.push_back(
        OutputConnectionView{ChannelSource{ChannelSource::InstanceOutput{
                                 id_of<InstanceId>(7), corvane::document::OutputId::checked("a")}},
                             id_of<ChannelId>(1)});
    // ConnectionsView is written here as a complete value through write_value, without the
    // "connections" key that serialize_connections puts in front.
    expect_reads_back(
        written([&](base::json::Writer& writer) { base::json::write_value(writer, connections); }),
        connections);
}

// The front end's tests read a channel view from this shared file: it must stay what the writer makes.
TEST(ParamView, SharedChannelFixtureIsWhatTheWriterWrites)
{
    // Index 1 and default 0 differ on purpose-free positions: swapping them in the writer would
    // change the text. The three parameters built here must match the file in value and in order.
    const auto mode = ParamView{corvane::document::DeviceParamId::checked("mode"), "Mode", false,
                                ValueScale::linear, PickParamView{1, 0, {"Low pass", "High pass"}}};
    // The parameter's own drag is logarithmic with the unit Hz, while its modulation is in
    // semitones with a linear drag at another rate, so the two sets of settings can't be confused
    // in the file.
    const auto cutoff =
        ParamView{corvane::document::DeviceParamId::checked("cutoff"), "Cutoff", true, ValueScale::log,
                  QuantityParamView{1000.0f, 20000.0f, 20.0f, 20000.0f,
                                    DragSpec{ValueScale::log, 0.01f, 80.0f}, UnitFormat{"Hz"},
                                    ModulationRangeView{-10.0f, 10.0f, 0.0f, SemitonesFormat{},
                                                        DragSpec{ValueScale::linear, 0.01f, 200.0f}}}};
    // The modulation range of -48 to 48 equals the full width of the parameter, 24 - (-24) = 48,
    // in both directions.
    const auto gain =
        ParamView{corvane::document::DeviceParamId::checked("gain"), "Gain", false, ValueScale::linear,
                  QuantityParamView{0.0f, 0.0f, -24.0f, 24.0f, DragSpec{ValueScale::linear, 0.1f, 10.0f},
                                    UnitFormat{"dB"},
                                    ModulationRangeView{-48.0f, 48.0f, 0.0f, UnitFormat{"dB"},
                                                        DragSpec{ValueScale::linear, 0.1f, 10.0f}}}};
    IdMap<ChannelId, ChannelView> channels;
    channels.entries.push_back(
        {id_of<ChannelId>(0x33), ChannelView{"Bus",
                                             ChannelType::audio(ChannelLayout::stereo),
                                             ChannelType::audio(ChannelLayout::stereo),
                                             {DeviceView{id_of<StepId>(0x44),
                                                         "Filter",
                                                         DeviceKind::filter,
                                                         ChannelType::audio(ChannelLayout::stereo),
                                                         {mode, cutoff, gain},
                                                         false,
                                                         "Low"}}}});

    // A file that can't be opened doesn't throw. The stream then yields nothing and the string
    // stays empty, which the ASSERT below catches.
    std::ifstream file(vessik_testing::source_dir() + "/testdata/protocol/channel_views.json");
    std::stringstream text;
    text << file.rdbuf();
    std::string fixture = text.str();
    // The writer ends without a newline, but a text file usually has one. Only line feeds at the
    // very end are dropped; a carriage return or any space between members would still make the
    // comparison fail.
    while (!fixture.empty() && fixture.back() == '\n')
        fixture.pop_back();
    ASSERT_FALSE(fixture.empty());
    // This is a byte comparison, so the file must hold the compact form on one line. After a
    // change to the channel view's form, the file and this test have to change together.
    EXPECT_EQ(members_written([&](base::json::Writer& writer) { serialize_channel_views(writer, channels); }),
              fixture);
}

} // namespace protocol_answer_mixer_views_test
