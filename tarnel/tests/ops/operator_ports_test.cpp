// Port counts, port types and missing-port stops of every operator kind, from one table of sample operators.

#include "base/testing/stop_pattern.h"
#include "tarnel/src/ops/operator.h"
#include "tarnel/tests/ops/port_printing.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarnel::ops
{
namespace ops_operator_ports_test
{

using data_type::PrimitiveType;
using data_type::Scalar;
using data_type::Timing;

constexpr PrimitiveType unit = PrimitiveType::unit;
constexpr PrimitiveType boolean = PrimitiveType::bool_;
constexpr PrimitiveType i32 = PrimitiveType::i32;
constexpr PrimitiveType i64 = PrimitiveType::i64;
constexpr PrimitiveType f32 = PrimitiveType::f32;
constexpr PrimitiveType f64 = PrimitiveType::f64;
constexpr Timing uniform = Timing::uniform;
constexpr Timing stream = Timing::stream;
constexpr Timing event = Timing::event;
// A port without width is not a port of width 1: nullopt and 1 compare unequal, so expected ports
// must use this name for single values.
constexpr Width scalar = std::nullopt;

// Gives an AtomType, which signatures take as it is and which converts to PortType in the expected
// port lists.
AtomType atom(PrimitiveType element, Width width, Timing timing)
{
    return AtomType{element, width, timing};
}

// The length is not checked against the kind's arity. The stop cases rely on this to build a Sub
// with three entries and a Div with one.
ElementWiseSignature signature(AtomType input, std::size_t inputs, AtomType output)
{
    return ElementWiseSignature{std::vector<AtomType>(inputs, input), output};
}

// `count` copies of `port` appended to `ports`.
std::vector<PortType> repeat(std::vector<PortType> ports, const PortType& port, std::size_t count)
{
    // `ports` is the function's own copy, so calls can be nested: repeat(repeat({mono}, f32s, 4),
    // f64s, 1) gives one mono port, four F32 ports and one F64 port, six in all.
    ports.insert(ports.end(), count, port);
    return ports;
}

// One sample operator with the answers expected of it. The expected lists are written by hand
// rather than read from the operator, and their sizes double as the expected port counts.
struct KindCase
{
    const char* label;
    Operator op;
    const char* name; // as the kind's messages print it
    std::vector<PortType> inputs;
    std::vector<PortType> outputs;
};

// Rows stand in ascending order of kind number, and a kind may have several neighbouring rows. A
// new kind needs a row at its place here, and an entry in offers_constants if its inputs offer
// constants. Each call builds the whole table anew.
std::vector<KindCase> kind_cases()
{
    const PortType notes = note_event_port();
    const PortType f32s = atom(f32, scalar, stream);
    const PortType f64s = atom(f64, scalar, stream);
    // The same port as f32s under a second name, so that rows can tell the audio signal from the
    // control inputs beside it.
    const PortType mono = f32s;
    const PortType stereo = atom(f32, 2, stream);
    const PortType active = atom(boolean, scalar, uniform);
    const PortType playhead = atom(f32, 2, uniform);
    const AtomType f32_stream = atom(f32, scalar, stream);
    const AtomType f64_wide = atom(f64, 4, stream);
    const AtomType i32_uniform = atom(i32, scalar, uniform);
    const AtomType bool_stream = atom(boolean, scalar, stream);
    // An empty list is enough, as the rows check names, kinds and ports and never look at a note.
    auto notes_list = std::make_shared<const std::vector<ClipNote>>();
    // Both TimelineClock rows share these two values while asking for 0 and 2 items, so the
    // expected number of outputs follows the operator's own count and not the length of this data.
    auto timeline = std::make_shared<const TimelineData>(TimelineData{{0.0, 4.0}});

    std::vector<KindCase> cases;
    // Takes everything by value and moves it into the row, so callers can pass temporaries and
    // braced lists.
    auto add = [&](const char* label, Operator op, const char* name, std::vector<PortType> inputs,
                   std::vector<PortType> outputs) {
        cases.push_back(KindCase{label, std::move(op), name, std::move(inputs), std::move(outputs)});
    };

    add("Constant", Operator(Constant{Scalar::f64(0.5)}), "Constant", {}, {f64s});
    add("Merge without width", Operator(Merge{scalar, uniform, i32}), "Merge", {atom(i32, scalar, uniform)},
        {atom(i32, scalar, uniform)});
    // With a width, Merge has one input per lane: eight single F32 ports become one port of width
    // 8. Without a width it has one input and hands the same type on.
    add("Merge of 8", Operator(Merge{8, stream, f32}), "Merge", repeat({}, f32s, 8), {atom(f32, 8, stream)});
    add("Split without width", Operator(Split{scalar, stream, f64}), "Split", {f64s}, {f64s});
    // The mirror image of Merge: one port of width 8 in, eight single ports out.
    add("Split of 8", Operator(Split{8, uniform, boolean}), "Split", {atom(boolean, 8, uniform)},
        repeat({}, atom(boolean, scalar, uniform), 8));
    // The 8 is the width of the input; the 5 shows up in no port type.
    add("Channel", Operator(Channel{5, 8, stream, f32}), "Channel", {atom(f32, 8, stream)}, {f32s});
    // The two timings belong to inputs 0 and 1 in that order. The index input is I32 and uniform
    // in all three rows; the last flag gives it the value's width, here 2, or no width when false.
    add("SpliceAt per lane", Operator(SpliceAt{f32, 2, uniform, stream, true}), "SpliceAt",
        {atom(f32, 2, uniform), atom(f32, 2, stream), atom(i32, 2, uniform)}, {atom(f32, 2, stream)});
    add("SpliceAt one index", Operator(SpliceAt{f32, 2, stream, uniform, false}), "SpliceAt",
        {atom(f32, 2, stream), atom(f32, 2, uniform), atom(i32, scalar, uniform)}, {atom(f32, 2, stream)});
    // Both value inputs are uniform, yet the output is still stream-timed. Without a width, the
    // per-lane index is a single value too.
    add("SpliceAt per lane without width", Operator(SpliceAt{i64, scalar, uniform, uniform, true}),
        "SpliceAt", {atom(i64, scalar, uniform), atom(i64, scalar, uniform), atom(i32, scalar, uniform)},
        {atom(i64, scalar, stream)});
    // The merged port may be structured, like the notes here, or an atom as in the next row;
    // either way the number sets how many inputs repeat it.
    add("EventMerge of notes", Operator(EventMerge{notes, 3}), "EventMerge", repeat({}, notes, 3), {notes});
    add("EventMerge of atoms", Operator(EventMerge{atom(f32, 2, event), 2}), "EventMerge",
        repeat({}, atom(f32, 2, event), 2), {atom(f32, 2, event)});
    add("All", Operator(All{signature(bool_stream, 3, bool_stream)}), "All", repeat({}, bool_stream, 3),
        {bool_stream});
    // F32 operands with a Bool result. The signature's output entry already says Bool here, unlike
    // in the comparison rows further down.
    add("None", Operator(None{signature(f32_stream, 2, atom(boolean, scalar, stream))}), "None",
        repeat({}, f32s, 2), {bool_stream});
    add("Any", Operator(Any{signature(bool_stream, 2, bool_stream)}), "Any", repeat({}, bool_stream, 2),
        {bool_stream});
    // Not is given a timing only; the element type Bool and the missing width are fixed by the
    // kind.
    add("Not", Operator(Not{uniform}), "Not", {atom(boolean, scalar, uniform)},
        {atom(boolean, scalar, uniform)});
    add("Abs", Operator(Abs{atom(i32, scalar, stream)}), "Abs", {atom(i32, scalar, stream)},
        {atom(i32, scalar, stream)});
    add("Add", Operator(Add{signature(f64_wide, 3, f64_wide)}), "Add", repeat({}, f64_wide, 3), {f64_wide});
    add("Atan2", Operator(Atan2{signature(f32_stream, 2, f32_stream)}), "Atan2", repeat({}, f32s, 2), {f32s});
    add("Ceil", Operator(Ceil{atom(f64, 2, uniform)}), "Ceil", {atom(f64, 2, uniform)},
        {atom(f64, 2, uniform)});
    add("Clamp", Operator(Clamp{signature(i32_uniform, 3, i32_uniform)}), "Clamp", repeat({}, i32_uniform, 3),
        {i32_uniform});
    add("Cos", Operator(Cos{f32_stream}), "Cos", {f32s}, {f32s});
    add("Div", Operator(Div{signature(i32_uniform, 2, i32_uniform)}), "Div", repeat({}, i32_uniform, 2),
        {i32_uniform});
    add("Exp", Operator(Exp{f32_stream}), "Exp", {f32s}, {f32s});
    add("Floor", Operator(Floor{atom(f64, scalar, event)}), "Floor", {atom(f64, scalar, event)},
        {atom(f64, scalar, event)});
    add("Fract", Operator(Fract{f32_stream}), "Fract", {f32s}, {f32s});
    add("Log", Operator(Log{f32_stream}), "Log", {f32s}, {f32s});
    add("Modulo", Operator(Modulo{signature(f64_wide, 2, f64_wide)}), "Modulo", repeat({}, f64_wide, 2),
        {f64_wide});
    add("Mul", Operator(Mul{signature(f32_stream, 4, f32_stream)}), "Mul", repeat({}, f32s, 4), {f32s});
    add("Negate", Operator(Negate{atom(i64, 3, uniform)}), "Negate", {atom(i64, 3, uniform)},
        {atom(i64, 3, uniform)});
    add("Pow", Operator(Pow{signature(f32_stream, 2, f32_stream)}), "Pow", repeat({}, f32s, 2), {f32s});
    add("Remainder", Operator(Remainder{signature(i32_uniform, 2, i32_uniform)}), "Remainder",
        repeat({}, i32_uniform, 2), {i32_uniform});
    add("Round", Operator(Round{f32_stream}), "Round", {f32s}, {f32s});
    add("Sqrt", Operator(Sqrt{f32_stream}), "Sqrt", {f32s}, {f32s});
    add("Sub", Operator(Sub{signature(f32_stream, 2, f32_stream)}), "Sub", repeat({}, f32s, 2), {f32s});
    add("Tan", Operator(Tan{f32_stream}), "Tan", {f32s}, {f32s});
    add("Trunc", Operator(Trunc{f32_stream}), "Trunc", {f32s}, {f32s});
    // The comparisons' output entry carries the operands' element type; the port is Bool of its width and
    // timing.
    add("Equal", Operator(Equal{signature(i32_uniform, 2, i32_uniform)}), "Equal", repeat({}, i32_uniform, 2),
        {atom(boolean, scalar, uniform)});
    add("NotEqual", Operator(NotEqual{signature(f32_stream, 3, f32_stream)}), "NotEqual", repeat({}, f32s, 3),
        {bool_stream});
    add("LessThan", Operator(LessThan{signature(f32_stream, 2, f32_stream)}), "LessThan", repeat({}, f32s, 2),
        {bool_stream});
    add("LessOrEqual", Operator(LessOrEqual{signature(f32_stream, 2, f32_stream)}), "LessOrEqual",
        repeat({}, f32s, 2), {bool_stream});
    // The output entry is uniform while the operands are stream-timed, so this row shows where the
    // result's timing comes from: F64 of width 4, uniform in the entry becomes Bool of width 4,
    // uniform.
    add("GreaterThan", Operator(GreaterThan{signature(f64_wide, 2, atom(f64, 4, uniform))}), "GreaterThan",
        repeat({}, f64_wide, 2), {atom(boolean, 4, uniform)});
    add("GreaterOrEqual", Operator(GreaterOrEqual{signature(f32_stream, 2, f32_stream)}), "GreaterOrEqual",
        repeat({}, f32s, 2), {bool_stream});
    add("Min", Operator(Min{signature(f32_stream, 2, f32_stream)}), "Min", repeat({}, f32s, 2), {f32s});
    add("Max", Operator(Max{signature(i32_uniform, 5, i32_uniform)}), "Max", repeat({}, i32_uniform, 5),
        {i32_uniform});
    add("RandomBool", Operator(RandomBool{}), "RandomBool", {}, {bool_stream});
    // The last number sets how many I64 inputs there are; the other three values show in no port.
    add("HashFloatUniform", Operator(HashFloatUniform{7, 0.0f, 1.0f, 2}), "HashFloatUniform",
        repeat({}, atom(i64, scalar, stream), 2), {f32s});
    // A uniform value needs just the one input. The stream-timed value in the next row adds a
    // second, uniform input of the same element type for the initial value. The output is uniform
    // in both.
    add("Latch of a uniform value", Operator(Latch{2, uniform, f32}), "Latch", {atom(f32, 2, uniform)},
        {atom(f32, 2, uniform)});
    add("Latch of a stream value", Operator(Latch{scalar, stream, i64}), "Latch",
        {atom(i64, scalar, stream), atom(i64, scalar, uniform)}, {atom(i64, scalar, uniform)});
    add("Sin", Operator(Sin{f32_stream}), "Sin", {f32s}, {f32s});
    // Rms and Peak turn a stream into a uniform value and keep the element type and width.
    add("Rms", Operator(Rms{2, f32}), "Rms", {atom(f32, 2, stream)}, {atom(f32, 2, uniform)});
    add("Peak", Operator(Peak{scalar, f64}), "Peak", {f64s}, {atom(f64, scalar, uniform)});

    // The flag changes only the first input and the output; the three control inputs stay single
    // F32 streams in the stereo row as well.
    add("Filter mono", Operator(Filter{false}), "Filter", repeat({mono}, f32s, 3), {mono});
    add("Filter stereo", Operator(Filter{true}), "Filter", repeat({stereo}, f32s, 3), {stereo});
    // The second output stays a single F32 stream even when the signal is stereo.
    add("Compressor stereo", Operator(Compressor{true}), "Compressor", repeat({stereo}, f32s, 6),
        {stereo, f32s});
    add("Compressor mono", Operator(Compressor{false}), "Compressor", repeat({mono}, f32s, 6), {mono, f32s});
    // Six inputs: the signal, four F32 controls and an F64 stream, which comes last. Flanger and
    // Tremolo end with the same F64 input after five and two controls.
    add("Chorus mono", Operator(Chorus{false}), "Chorus", repeat(repeat({mono}, f32s, 4), f64s, 1), {mono});
    add("Flanger stereo", Operator(Flanger{true}), "Flanger", repeat(repeat({stereo}, f32s, 5), f64s, 1),
        {stereo});
    add("Delay stereo", Operator(Delay{true}), "Delay", repeat({stereo}, f32s, 3), {stereo});
    add("DbToAmp", Operator(DbToAmp{}), "DbToAmp", {f32s}, {f32s});
    add("Position", Operator(Position{}), "Position", repeat({}, f32s, 2), {f64s});
    // The output is stereo for a mono input too, so the flag affects input 0 alone.
    add("Pan mono", Operator(Pan{false}), "Pan", {mono, f32s}, {stereo});
    add("Pan stereo", Operator(Pan{true}), "Pan", {stereo, f32s}, {stereo});
    // One channel means a port without width, not one of width 1; two channels give width 2 in the
    // next row.
    add("ActivityDetector of one channel", Operator(ActivityDetector{-60.0f, 0.15f, 1}), "ActivityDetector",
        {f32s}, {active});
    add("ActivityDetector of two channels", Operator(ActivityDetector{-60.0f, 0.15f, 2}), "ActivityDetector",
        {atom(f32, 2, stream)}, {active});
    add("NoteActivityMeter", Operator(NoteActivityMeter{}), "NoteActivityMeter", {notes},
        {atom(i32, 260, uniform)});
    add("Tremolo mono", Operator(Tremolo{false}), "Tremolo", repeat(repeat({mono}, f32s, 2), f64s, 1),
        {mono});
    add("Distortion stereo", Operator(Distortion{true}), "Distortion", repeat({stereo}, f32s, 5), {stereo});
    add("Bitcrusher mono", Operator(Bitcrusher{false}), "Bitcrusher", repeat({mono}, f32s, 3), {mono});
    add("NotesOperator", Operator(NotesOperator{notes_list, 0.0, 1.0, 5.0, 6.0}), "NotesOperator",
        {f32s, f32s, atom(i64, scalar, stream)}, {f32s, active, notes, playhead});
    add("TimelineClock without items", Operator(TimelineClock{timeline, 0, 8.0}), "TimelineClock",
        repeat({}, f32s, 3), {f32s, active, playhead});
    // Three fixed outputs come first, then one F32 stream per item, so two items make five outputs
    // and the item outputs start at index 3.
    add("TimelineClock with two items", Operator(TimelineClock{timeline, 2, 8.0}), "TimelineClock",
        repeat({}, f32s, 3), {f32s, active, playhead, f32s, f32s});
    // The notes are input 0 and the fifteen F32 inputs follow, sixteen in all.
    add("SubtractiveOperator", Operator(SubtractiveOperator{16}), "SubtractiveOperator",
        repeat({notes}, f32s, 15), {f32s});
    const AudioOperator audio{InMemoryLoad{}, base::Uuid{}, 0, 100, 1000, 1100, 48000, false};
    // Starts from the mono sample and changes two fields. The load mode differs as well, so the
    // rows cover both an in-memory and a streamed load; of the ports, only output 2 changes with
    // `stereo`.
    AudioOperator stereo_audio = audio;
    stereo_audio.stereo = true;
    stereo_audio.load_mode = StreamLoad{250, 0, 100};
    add("AudioOperator mono", Operator(audio), "AudioOperator", {f32s}, {f32s, active, mono, playhead});
    add("AudioOperator stereo", Operator(stereo_audio), "AudioOperator", {f32s},
        {f32s, active, stereo, playhead});
    return cases;
}

// The kinds whose inputs offer identity or absorbing constants; every other input offers none.
bool offers_constants(OperatorKind kind)
{
    // A kind missing from this list falls to the default, and CountsMatchTheAnsweredPorts then
    // requires nullopt for both constants on every input of its rows. For the listed kinds that
    // test leaves the constants unchecked.
    switch (kind)
    {
    case OperatorKind::add:
    case OperatorKind::sub:
    case OperatorKind::mul:
    case OperatorKind::div:
    case OperatorKind::modulo:
    case OperatorKind::remainder:
    case OperatorKind::pow:
    case OperatorKind::min:
    case OperatorKind::max:
    case OperatorKind::all:
    case OperatorKind::any:
        return true;
    default:
        return false;
    }
}

// Order and completeness are checked together: the rows may not step back in number, and the
// distinct numbers must add up to the kind count. The table holds 62 kinds, 0 to 61.
TEST(OperatorPorts, TableCoversEveryKindInOrder)
{
    const std::vector<KindCase> cases = kind_cases();
    std::set<int> kinds;
    // Below the lowest number, so the first row, Constant with 0, passes.
    int previous = -1;
    for (const KindCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        const int kind = code(c.op.kind());
        // Equal neighbours are allowed because kinds such as Merge and SpliceAt have more than one
        // row.
        EXPECT_GE(kind, previous) << "rows follow the kind numbers";
        previous = kind;
        // The set drops repeats, so three SpliceAt rows count once.
        kinds.insert(kind);
        EXPECT_EQ(c.op.name(), c.name);
    }
    EXPECT_EQ(kinds.size(), operator_kind_count);
}

TEST(OperatorPorts, CountsMatchTheAnsweredPorts)
{
    // The range-for keeps the returned table alive for the whole loop, so `c` stays valid in the
    // body.
    for (const KindCase& c : kind_cases())
    {
        SCOPED_TRACE(c.label);
        // These must be ASSERT, not EXPECT: with a wrong count, the loops below would ask for a
        // port that does not exist, which stops the whole process. A failure here ends the test,
        // leaving later rows unchecked.
        ASSERT_EQ(c.op.input_count(), c.inputs.size());
        ASSERT_EQ(c.op.output_count(), c.outputs.size());
        for (std::size_t i = 0; i < c.inputs.size(); ++i)
        {
            SCOPED_TRACE("input " + std::to_string(i));
            // Asking for an input also works out its constants, so the sample rows need element
            // types that have them: a Mul over Bool would stop right here.
            const InputPortType input = c.op.input_port(i);
            EXPECT_EQ(input.port, c.inputs[i]);
            if (!offers_constants(c.op.kind()))
            {
                EXPECT_EQ(input.identity, std::nullopt);
                EXPECT_EQ(input.absorber, std::nullopt);
            }
        }
        for (std::size_t j = 0; j < c.outputs.size(); ++j)
        {
            SCOPED_TRACE("output " + std::to_string(j));
            EXPECT_EQ(c.op.output_port(j), c.outputs[j]);
        }
    }
}

// The order check alone would accept a renumbering that keeps the order, such as every kind moved
// up by one. The literal numbers here rule that out.
TEST(OperatorPorts, KindNumbersAreFixed)
{
    // Spot checks at the family borders; the processor numbering shares only 0 to 57.
    EXPECT_EQ(code(Operator(Constant{Scalar::unit()}).kind()), 0);
    EXPECT_EQ(code(Operator(Not{stream}).kind()), 9);
    EXPECT_EQ(code(Operator(Sin{atom(f32, scalar, stream)}).kind()), 42);
    EXPECT_EQ(code(Operator(Peak{scalar, f32}).kind()), 44);
    EXPECT_EQ(code(Operator(Filter{false}).kind()), 45);
    EXPECT_EQ(code(Operator(Bitcrusher{false}).kind()), 57);
    // A null note list will do, as only the kind number is asked; the same goes for the timeline
    // in the next line.
    EXPECT_EQ(code(Operator(NotesOperator{nullptr, 0, 0, 0, 0}).kind()), 58);
    EXPECT_EQ(code(Operator(TimelineClock{nullptr, 0, 0}).kind()), 59);
    EXPECT_EQ(code(Operator(SubtractiveOperator{16}).kind()), 60);
    EXPECT_EQ(code(Operator(AudioOperator{}).kind()), 61);
}

// A call expected to end the process, with the message it must print.
struct StopCase
{
    // Owned text, because many labels are put together at run time from a row's label.
    std::string label;
    // The call is stored and not made, so that it runs only inside the death test. std::function
    // needs a copyable closure, which the captured operators allow.
    std::function<void()> stop;
    std::string message;
};

// Two cases come from each row of kind_cases, one for inputs and one for outputs; hand-written
// cases follow for wrong signature lengths, missing constants and a payload of the wrong kind.
std::vector<StopCase> stop_cases()
{
    std::vector<StopCase> cases;
    // The first index past each sample's counts stops with the kind's message.
    for (const KindCase& c : kind_cases())
    {
        // Indices start at 0, so the count is itself the first index past the end. Filter has four
        // inputs, 0 to 3, and is asked for 4: "Filter has no input at index 4".
        const std::uint64_t inputs = c.inputs.size();
        const std::uint64_t outputs = c.outputs.size();
        // AudioOperator words its stops differently: the input text carries no index, and the
        // output text does not name the kind.
        const bool audio = c.op.kind() == OperatorKind::audio_operator;
        // The closure holds its own copy of the operator, since the table being looped over is
        // gone by the time the closure runs.
        cases.push_back({std::string(c.label) + " input",
                         [op = c.op, inputs] { (void)op.input_port(inputs); },
                         audio ? std::string("AudioOperator has no inputs")
                               : c.name + std::string(" has no input at index ") + std::to_string(inputs)});
        cases.push_back({std::string(c.label) + " output",
                         [op = c.op, outputs] { (void)op.output_port(outputs); },
                         audio ? "Invalid output index: " + std::to_string(outputs)
                               : c.name + std::string(" has no output at index ") + std::to_string(outputs)});
    }

    const AtomType f32_stream = atom(f32, scalar, stream);
    // The operator is moved into the returned closure, so it outlives the temporary it was built
    // from.
    const auto ask_input = [](Operator op, std::uint64_t index)
    { return [op = std::move(op), index] { (void)op.input_port(index); }; };
    // The fixed arity wins over a longer signature; a shorter one has its own text.
    cases.push_back({"Sub with three signature entries",
                     ask_input(Operator(Sub{signature(f32_stream, 3, f32_stream)}), 2),
                     "Sub has no input at index 2"});
    // The signature does have an entry 3, but Clamp takes three inputs, so index 3 is refused by
    // the kind.
    cases.push_back({"Clamp past its arity",
                     ask_input(Operator(Clamp{signature(f32_stream, 4, f32_stream)}), 3),
                     "Clamp has no input at index 3"});
    // Index 1 is within Div's two inputs, so the arity lets it pass and the lookup in the
    // one-entry signature is what stops.
    cases.push_back({"Div with one signature entry",
                     ask_input(Operator(Div{signature(f32_stream, 1, f32_stream)}), 1),
                     "element-wise signature has no input at index 1"});
    // Index 1 exists only when the value is stream-timed.
    cases.push_back({"Latch of a uniform value has no initial value",
                     ask_input(Operator(Latch{scalar, uniform, f32}), 1), "Latch has no input at index 1"});
    cases.push_back({"Pan far index", ask_input(Operator(Pan{true}), 9), "Pan has no input at index 9"});
    // The operator is built inside the closure because building it is what stops; built out here,
    // it would end the test process while the table is being filled.
    cases.push_back({"Latch of an event value",
                     [] {
                         (void)Operator(Latch{scalar, event, f32});
                     },
                     "a Latch value input is uniform- or stream-timed"});

    // Constants that do not exist for the element type.
    const auto of = [](PrimitiveType element) { return atom(element, scalar, stream); };
    // From here on the index is valid, and the stop comes from working out the constant: Mul needs
    // a 1, which Bool does not have.
    cases.push_back({"Mul over Bool", ask_input(Operator(Mul{signature(of(boolean), 2, of(boolean))}), 0),
                     "PrimitiveType has no multiplicative identity"});
    // Only the divisor needs a 1. The dividend of a Div over Bool answers with no constants and
    // does not stop.
    cases.push_back({"Div over Bool divisor",
                     ask_input(Operator(Div{signature(of(boolean), 2, of(boolean))}), 1),
                     "PrimitiveType has no multiplicative identity"});
    // The base's constant is an absorber, 1 to any power being 1, but it is the same missing 1 and
    // therefore the same message.
    cases.push_back({"Pow over Unit base", ask_input(Operator(Pow{signature(of(unit), 2, of(unit))}), 0),
                     "PrimitiveType has no multiplicative identity"});
    cases.push_back({"Min over Bool", ask_input(Operator(Min{signature(of(boolean), 2, of(boolean))}), 1),
                     "internal error: entered unreachable code: Min only supports I32/I64/F32/F64"});
    cases.push_back({"Max over Unit", ask_input(Operator(Max{signature(of(unit), 2, of(unit))}), 0),
                     "internal error: entered unreachable code: Max only supports I32/I64/F32/F64"});

    // Filter and Delay both hold a single stereo flag, so the request must be refused by kind and
    // not by the payload's shape.
    cases.push_back({"payload of another kind", [] { (void)Operator(Filter{true}).get<Delay>(); },
                     "tarnel::ops: operator payload asked of another kind"});
    return cases;
}

// GoogleTest runs suites whose names end in DeathTest before the others.
TEST(OperatorPortsDeathTest, StopsWithTheExactMessage)
{
    for (const StopCase& c : stop_cases())
    {
        SCOPED_TRACE(c.label);
        // EXPECT_DEATH runs the call in a child process, so the loop goes on after each stop. It
        // matches a pattern and not plain text, hence stop_pattern around the message.
        EXPECT_DEATH(c.stop(), vessik_testing::stop_pattern(c.message));
    }
}

} // namespace ops_operator_ports_test
} // namespace tarnel::ops
