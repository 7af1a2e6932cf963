/*
 * Checks how a host's buffers are matched against declared ports, and how port views answer
 * questions by index. Each table case fills a new Host with views that agree with declared_inputs
 * and declared_outputs, spoils it, and compares the text of the first error with the expected one.
 * The access tests question the same kind of host: a missing port gives nullopt, while a question
 * that the port's timing cannot answer stops the process. Views are allocated from the Host's
 * arena, so the Host has to outlive their use.
 */
#include "base/testing/stop_pattern.h"
#include "tarnel/src/run/io/inputs.h"

#include "tarnel/src/run/allocator.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace run_io_inputs_test
{

using namespace tarnel::run;
using namespace tarnel::run::io;
using tarnel::data_type::DataType;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Timing;
using tarnel::ops::AtomType;
using tarnel::ops::FieldType;
using tarnel::ops::PortType;

constexpr PrimitiveType f32 = PrimitiveType::f32;
constexpr PrimitiveType i32 = PrimitiveType::i32;

PortType atom(PrimitiveType element, tarnel::ops::Width width, Timing timing)
{
    return PortType(AtomType{element, width, timing});
}

// Field 0 has no width and field 1 has width 2, so a view of this port has arity 2, and its fields
// read back as plain i32 and f32<2>.
PortType note_like()
{
    return PortType::structured({FieldType{i32, std::nullopt}, FieldType{f32, 2}});
}

// Host views built in an arena; each case edits a correct host and names the first error expected.
struct Host
{
    Arena arena{1 << 16};
    std::vector<DataRef> inputs;
    std::vector<DataMut> outputs;

    DataRef stream(PrimitiveType element, std::uint16_t channels, std::size_t frames = 8)
    {
        return alloc_atom_events(arena, DataShape::stream(StreamDataShape::interleaved(channels, frames)),
                                 element)
            .as_ref();
    }
    DataRef uniform(PrimitiveType element, std::uint16_t channels)
    {
        return alloc_atom_events(arena, DataShape::uniform(channels), element).as_ref();
    }
    DataRef atom_events(PrimitiveType element, std::uint16_t lanes)
    {
        return alloc_atom_events(arena, DataShape::event(EventShape{false, lanes, 4}), element).as_ref();
    }
    // Takes a whole PortType, unlike the helpers above, which take a single element type.
    // Structured inputs are therefore made here too and turned into read views with into_ref().
    DataMut output(const PortType& port) { return alloc_event_payload(arena, port, 8, 4); }
};

// The expected texts refer to these positions: 0 is a stream, 1 a uniform, 2 an atom event and 3 a
// structured event. Port 1 declares no width, which the check treats as 1, so a two-channel
// uniform there is refused.
const std::vector<PortType> declared_inputs = {atom(f32, 2, Timing::stream),
                                               atom(i32, std::nullopt, Timing::uniform),
                                               atom(f32, 3, Timing::event), note_like()};
const std::vector<PortType> declared_outputs = {atom(f32, 2, Timing::stream), note_like()};

void fill_correct(Host& host)
{
    host.inputs = {host.stream(f32, 2), host.uniform(i32, 1), host.atom_events(f32, 3),
                   host.output(note_like()).into_ref()};
    host.outputs = {host.output(declared_outputs[0]), host.output(declared_outputs[1])};
}

// Success and failure both become a string, so the table can hold "ok" beside the error texts and
// compare every row in the same way.
std::string check(Host& host)
{
    auto result =
        check_host_ports(declared_inputs, declared_outputs, Inputs(host.inputs), Outputs(host.outputs));
    return result ? "ok" : text(result.error());
}

struct HostCase
{
    const char* name;
    std::function<void(Host&)> spoil;
    const char* expected;
};

// A row that breaks two rules at once pins which one is reported. ElementTypeBeforeWidth supplies
// a one-channel i32 stream for f32<2>, wrong in both type and width, and the type is what the
// error names.
const HostCase host_cases[] = {
    {"Matching", [](Host&) {}, "ok"},
    {"InputCount", [](Host& h) { h.inputs.pop_back(); },
     "input port count mismatch: pipeline declares 4, 3 were provided"},
    {"OutputCountBeforeAnyPort",
     [](Host& h)
     {
         // Input 0 is given the wrong timing as well, yet the output count is reported: both
         // counts are compared before any single port is looked at.
         h.outputs.pop_back();
         h.inputs[0] = h.uniform(f32, 2);
     },
     "output port count mismatch: pipeline declares 2, 1 were provided"},
    {"Timing", [](Host& h) { h.inputs[0] = h.uniform(f32, 2); },
     "input port 0 is declared Stream-timed, but the host supplied Uniform"},
    {"ElementTypeBeforeWidth", [](Host& h) { h.inputs[0] = h.stream(i32, 1); },
     "input port 0 is declared f32<2>, but the host supplied i32"},
    {"Width", [](Host& h) { h.inputs[0] = h.stream(f32, 1); },
     "input port 0 declares width 2, but the host supplied 1"},
    {"UndeclaredWidthMeansOne", [](Host& h) { h.inputs[1] = h.uniform(i32, 2); },
     "input port 1 declares width 1, but the host supplied 2"},
    {"AtomEventLanes", [](Host& h) { h.inputs[2] = h.atom_events(f32, 1); },
     "input port 2 declares width 3, but the host supplied 1"},
    {"EventStructure", [](Host& h) { h.inputs[3] = h.atom_events(i32, 1); },
     "input port 3 is declared a structured event, but the host supplied an atom event"},
    {"Arity",
     [](Host& h) {
         h.inputs[3] = h.output(PortType::structured({FieldType{i32, std::nullopt}})).into_ref();
     },
     "input port 3 is declared a structured event of 2 fields, but the host supplied 1"},
    {"FieldLanes",
     [](Host& h)
     {
         // The arity of 2 is right here, so the check gets as far as the fields. Field 1 lacks its
         // width and is named as f32 against the declared f32<2>.
         h.inputs[3] =
             h.output(PortType::structured({FieldType{i32, std::nullopt}, FieldType{f32, std::nullopt}}))
                 .into_ref();
     },
     "input port 3 field 1 is declared f32<2>, but the host supplied f32"},
    {"PlanarStreamInput",
     [](Host& h)
     {
         // The 16 values of an interleaved buffer, 8 frames of 2 channels, are reused under
         // another shape, so values and element type stay right and the layout is what gets
         // refused.
         DataRef interleaved = h.stream(f32, 2);
         StreamDataShape planar{8, 8, 1, 2};
         h.inputs[0] = DataRef::stream(interleaved.stream_data()->values, planar);
     },
     "Stream input 0 must be interleaved (or frame-contiguous mono); interleave the buffer before run"},
    {"InputsBeforeOutputs",
     [](Host& h)
     {
         // Output 0 has the wrong timing and input 1 the wrong element type. The error names input
         // 1, so inputs are checked before outputs whatever the order of the edits.
         h.outputs[0] = h.output(atom(f32, 2, Timing::uniform));
         h.inputs[1] = h.uniform(f32, 1);
     },
     "input port 1 is declared i32, but the host supplied f32"},
    {"OutputTiming", [](Host& h) { h.outputs[0] = h.output(atom(f32, 2, Timing::uniform)); },
     "output port 0 is declared Stream-timed, but the host supplied Uniform"},
    {"OutputFieldType",
     [](Host& h) {
         // Field 1 keeps its width of 2 and changes only its element type, so the text shows
         // i32<2> against f32<2>.
         h.outputs[1] = h.output(PortType::structured({FieldType{i32, std::nullopt}, FieldType{i32, 2}}));
     },
     "output port 1 field 1 is declared f32<2>, but the host supplied i32<2>"},
};

TEST(HostCheck, ReportsFirstMismatchInOrder)
{
    for (const HostCase& c : host_cases)
    {
        SCOPED_TRACE(c.name);
        Host host;
        // Has to run before spoil: it assigns both vectors whole and would wipe out the case's
        // edit. A new Host for each case keeps one edit from reaching the next.
        fill_correct(host);
        c.spoil(host);
        EXPECT_EQ(check(host), c.expected);
    }
}

TEST(HostCheck, MonoStreamStoredFrameAfterFrameIsAccepted)
{
    Host host;
    // With one channel, interleaved and frame-after-frame storage are the same layout, so the
    // check must accept it. The missing width matches the single channel, and the empty output
    // lists agree in count.
    std::vector<PortType> mono = {atom(f32, std::nullopt, Timing::stream)};
    host.inputs = {host.stream(f32, 1)};
    EXPECT_TRUE(check_host_ports(mono, {}, Inputs(host.inputs), Outputs({})).ok());
}

TEST(PortAccess, AnswersByIndexAndNoneForMissingPorts)
{
    Host host;
    fill_correct(host);
    // The view covers ports 0 and 1 only. Index 2 is therefore missing although the host holds a
    // third input, which shows that the bound is the view's length and not the host's.
    Inputs inputs(std::span<const DataRef>(host.inputs).first(2));
    EXPECT_EQ(inputs.channels(0), std::optional<std::uint16_t>(2));
    EXPECT_EQ(inputs.channels(2), std::nullopt);
    EXPECT_EQ(inputs.element_type(5), std::nullopt);

    Inputs all(host.inputs);
    // An atom event answers as an event of one field: its three lanes are found at field 0, and
    // its arity is 1.
    EXPECT_EQ(all.lanes(2, 0), std::optional<std::uint16_t>(3));
    EXPECT_EQ(all.arity(2), std::optional<std::size_t>(1));
    EXPECT_EQ(all.arity(3), std::optional<std::size_t>(2));
    // A field with a declared width reads back as a vector type, and one without as a primitive
    // type.
    EXPECT_EQ(all.field_type(3, 1), DataType::vector(f32, 2));
    EXPECT_EQ(all.field_type(3, 0), DataType::primitive(i32));

    Outputs outputs(host.outputs);
    EXPECT_EQ(outputs.channels(0), std::optional<std::uint16_t>(2));
    EXPECT_EQ(outputs.field_type(1, 1), DataType::vector(f32, 2));
    EXPECT_EQ(outputs.lanes(1, 1), std::optional<std::uint16_t>(2));
}

TEST(PortAccessDeathTest, QuestionsThatDoNotFitTheTimingStop)
{
    // Each lambda builds its own Host, because EXPECT_DEATH runs the statement in a child process
    // and the stop must happen there. Ports are picked by timing: output 0 is a stream, which has
    // no arity.
    auto arity_of_stream_output = []
    {
        Host host;
        fill_correct(host);
        (void)Outputs(host.outputs).arity(0);
    };
    auto channels_of_event_input = []
    {
        Host host;
        fill_correct(host);
        (void)Inputs(host.inputs).channels(2);
    };
    // Input 2 is an atom event with arity 1, so field 1 is the first index out of range. The
    // timing fits the question here, and only the field index is wrong.
    auto lanes_past_atom_field = []
    {
        Host host;
        fill_correct(host);
        (void)Inputs(host.inputs).lanes(2, 1);
    };
    auto lanes_of_uniform = []
    {
        Host host;
        fill_correct(host);
        (void)Inputs(host.inputs).lanes(1, 0);
    };
    // Input 3 is a structured event whose fields are i32 and f32<2>, so no single element type
    // could be given back.
    auto element_type_of_structured = []
    {
        Host host;
        fill_correct(host);
        (void)Inputs(host.inputs).element_type(3);
    };
    EXPECT_DEATH(arity_of_stream_output(),
                 vessik_testing::stop_pattern("typecheck-unreachable: arity is an event concept"));
    EXPECT_DEATH(
        channels_of_event_input(),
        vessik_testing::stop_pattern("typecheck-unreachable: channels are a Uniform/Stream concept"));
    EXPECT_DEATH(lanes_past_atom_field(),
                 vessik_testing::stop_pattern("field 1 out of range for an event of arity 1"));
    EXPECT_DEATH(lanes_of_uniform(),
                 vessik_testing::stop_pattern("typecheck-unreachable: lanes are an event concept"));
    EXPECT_DEATH(
        element_type_of_structured(),
        vessik_testing::stop_pattern("typecheck-unreachable: a structured event has no single element type"));
}

} // namespace run_io_inputs_test
