// The run machine's direct paths against its general ones: operands pushed without a result read as
// read_operand reads them, dense output buffers come out as the general allocator lays them out, and a Call's
// pre-filled buffer holds what compose_from writes into a fresh one.

#include "tarnel/src/run/machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace tarnel::run
{
namespace run_machine_fast_path_test
{

using data_type::ElementVec;
using data_type::PrimitiveType;
using data_type::Scalar;
using data_type::Timing;
using ops::PortType;
using program::RegisterIndex;
using program::StageOperand;

// Ports made without a width serve below as the mono and single-value cases; a number gives the
// port that many channels.
PortType atom(PrimitiveType element, Timing timing, std::optional<std::uint16_t> width = std::nullopt)
{
    return ops::AtomType{element, width, timing};
}
PortType f32_stream(std::optional<std::uint16_t> width = std::nullopt)
{
    return atom(PrimitiveType::f32, Timing::stream, width);
}

// The same elements seen the same way: timing, element type, backing and shape.
void expect_same_view(const io::DataRef& got, const io::DataRef& want)
{
    // The timing has to agree first, because the lines below dereference the views of `got`
    // according to the kind that `want` has. An ASSERT in a helper leaves only the helper, so the
    // calling test goes on with its next case.
    ASSERT_EQ(got.timing(), want.timing());
    if (const io::ElementSlice* uniform = want.uniform_values())
    {
        EXPECT_EQ(got.uniform_values()->element_type(), uniform->element_type());
        // Addresses are compared, not values: a reader that copied the elements elsewhere would
        // fail here even if the copy were equal.
        EXPECT_EQ(got.uniform_values()->data(), uniform->data());
        EXPECT_EQ(got.uniform_values()->size(), uniform->size());
        return;
    }
    // What isn't uniform is taken to be a stream and dereferenced at once, so callers must not
    // pass an event view.
    const io::UntypedStreamRef& stream = *want.stream_data();
    EXPECT_EQ(got.stream_data()->values.element_type(), stream.values.element_type());
    EXPECT_EQ(got.stream_data()->values.data(), stream.values.data());
    EXPECT_EQ(got.stream_data()->values.size(), stream.values.size());
    EXPECT_EQ(got.stream_data()->shape, stream.shape);
}

TEST(MachineFastPath, PlainOperandsReadAsTheGeneralReader)
{
    // Register 0 holds a stereo stream of 6 frames; input 0 is the same size, input 1 a uniform pair.
    std::vector<float> samples(12), pair = {1.5f, -2.0f};
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(i);
    io::DataRef stream = io::DataRef::stream(io::ElementSlice::of(std::span<const float>(samples)),
                                             io::StreamDataShape::interleaved(2, 6));
    io::DataRef uniform = io::DataRef::uniform(io::ElementSlice::of(std::span<const float>(pair)));
    std::vector<io::DataRef> inputs = {stream, uniform};

    // What a frame needs of its pipeline: two registers, room for three operands and one output.
    program::Pipeline pipeline;
    pipeline.register_count = 2;
    pipeline.max_stage_operands = 3;
    pipeline.max_stage_outputs = 1;

    struct Case
    {
        std::string name;
        StageOperand operand;
        std::size_t start, end; // the frame's range over the inputs
        bool plain;             // read by the direct path
    };
    // In the 2..5 case the frame covers only part of the six-frame stream, so both readers must
    // agree on where the view starts, its size and its shape. Input 2 is one past the two inputs
    // given. It, the segment length and the splat constant are the operands the direct path has to
    // turn down.
    const Case cases[] = {
        {"constant", StageOperand::Constant{ElementVec::from_elements<float>({0.25f, 4.0f})}, 0, 6, true},
        {"register", StageOperand::Register{RegisterIndex(0)}, 0, 6, true},
        {"whole stream input", StageOperand::PipelineInput{0}, 0, 6, true},
        {"stream input cut to the frame", StageOperand::PipelineInput{0}, 2, 5, true},
        {"uniform input", StageOperand::PipelineInput{1}, 1, 4, true},
        {"missing input", StageOperand::PipelineInput{2}, 0, 6, false},
        {"segment length", StageOperand::SegmentLength{}, 0, 6, false},
        {"splat constant", StageOperand::SplatConstant{Scalar::f32(1.0f), 2}, 0, 6, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets its own arena, context and frame, so that no view or register is carried
        // over from the case before.
        Arena arena(1 << 12);
        RunContext context(arena, 4, 4);
        Frame frame =
            Machine::new_frame(PipelineIndex{0}, pipeline, {inputs, c.start, c.end}, arena, std::nullopt);
        write_register(frame, 0, stream, 0);

        // Emptied so that the size checks below count only what this one push adds.
        frame.input_views.clear();
        ASSERT_EQ(push_plain_operand(c.operand, frame), c.plain);
        if (!c.plain)
        {
            // A refused operand must not leave a half-made view behind. The case ends here, so
            // read_operand is compared only on operands the direct path takes and the missing
            // input is never handed to it.
            EXPECT_TRUE(frame.input_views.empty());
            continue;
        }
        ASSERT_EQ(frame.input_views.size(), 1u);
        auto general = read_operand(c.operand, frame, context, pipeline);
        ASSERT_TRUE(general.ok());
        expect_same_view(frame.input_views[0], *general);
    }
}

TEST(MachineFastPath, DenseOutputBuffersMatchTheGeneralAllocator)
{
    struct Case
    {
        std::string name;
        PortType port;
        std::size_t frames;
    };
    // The cases cover the ends of the size range as well: the stream without frames has 2 × 0
    // elements, so its size and shape are compared but no bytes are. The event port takes neither
    // branch below and is compared by timing and element type alone.
    const Case cases[] = {
        {"uniform f32", atom(PrimitiveType::f32, Timing::uniform), 16},
        {"uniform i64 of three channels", atom(PrimitiveType::i64, Timing::uniform, 3), 16},
        {"uniform bool", atom(PrimitiveType::bool_, Timing::uniform), 16},
        {"stereo f32 stream", f32_stream(2), 37},
        {"mono i32 stream", atom(PrimitiveType::i32, Timing::stream), 5},
        {"stream without frames", f32_stream(2), 0},
        {"uniform unit", atom(PrimitiveType::unit, Timing::uniform), 4},
        {"f32 events", atom(PrimitiveType::f32, Timing::event), 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Arena arena(1 << 12);
        // Dirty the arena first, so that a buffer left unzeroed shows.
        std::memset(arena.allocate_bytes(1 << 11, 64), 0xAB, 1 << 11);
        // Both buffers below are taken from the rewound arena, over the 2048 bytes just dirtied.
        // The largest case needs 37 × 2 × 4 = 296 bytes for each buffer, so the pair fits inside
        // the dirtied range.
        arena.reset();
        io::DataMut fast = alloc_output_buffer(arena, c.port, c.frames, 4);
        io::DataMut general = alloc_event_payload(arena, c.port, c.frames, 4);
        // Checked with ASSERT since the branches below pick the view to read from the general
        // buffer's kind and dereference the same one on the fast buffer.
        ASSERT_EQ(fast.timing(), general.timing());
        EXPECT_EQ(fast.element_type(), general.element_type());
        if (const io::ElementSliceMut* values = general.uniform_values())
        {
            // The sizes must be equal before the memcmp, which reads as many bytes from the fast
            // buffer as the general one holds.
            ASSERT_EQ(fast.uniform_values()->size(), values->size());
            std::size_t bytes = values->size() * data_type::element_size(values->element_type());
            std::vector<unsigned char> zero(bytes, 0);
            // An empty vector may give a null data pointer, which memcmp must not be passed even
            // for a length of zero.
            if (bytes != 0)
            {
                EXPECT_EQ(std::memcmp(fast.uniform_values()->data(), zero.data(), bytes), 0);
            }
        }
        else if (const io::UntypedStreamMut* stream = general.stream_data())
        {
            ASSERT_EQ(fast.stream_data()->values.size(), stream->values.size());
            EXPECT_EQ(fast.stream_data()->shape, stream->shape);
            // For the stereo case this is 74 elements of 4 bytes, so 296 bytes that all have to be
            // zero.
            std::size_t bytes =
                stream->values.size() * data_type::element_size(stream->values.element_type());
            std::vector<unsigned char> zero(bytes, 0);
            if (bytes != 0)
            {
                EXPECT_EQ(std::memcmp(fast.stream_data()->values.data(), zero.data(), bytes), 0);
            }
        }
    }
}

TEST(MachineFastPath, PrefilledBuffersHoldWhatComposeWrites)
{
    std::vector<float> stereo(2 * 6), longer(2 * 9), one = {4.5f}, none;
    // The values rise by 0.5 from -2.0 and none repeats, so a sample copied from the wrong frame
    // or channel shows up as a difference.
    for (std::size_t i = 0; i < longer.size(); ++i)
        longer[i] = static_cast<float>(i) * 0.5f - 2.0f;
    std::copy(longer.begin(), longer.begin() + static_cast<std::ptrdiff_t>(stereo.size()), stereo.begin());
    // The lambda returns a view of the vector it is given. The cases keep only such views, so the
    // four vectors above must outlive the loop.
    auto stream_of = [](const std::vector<float>& values, io::StreamDataShape shape)
    { return io::DataRef::stream(io::ElementSlice::of(std::span<const float>(values)), shape); };

    struct Case
    {
        std::string name;
        PortType port;
        std::size_t frames;
        io::DataRef source;
    };
    // The expected contents are whatever compose_from writes, so no case lists values. The longer
    // stream offers 9 frames to a buffer of 6. The broadcast source has a single float behind 6
    // frames of 2 channels, so each element has to read that same one.
    const Case cases[] = {
        {"stream of the buffer's layout", f32_stream(2), 6,
         stream_of(stereo, io::StreamDataShape::interleaved(2, 6))},
        {"longer stream", f32_stream(2), 6, stream_of(longer, io::StreamDataShape::interleaved(2, 9))},
        {"broadcast element", f32_stream(2), 6, stream_of(one, {0, 6, 0, 2})},
        {"one frame, one channel", f32_stream(), 1, stream_of(one, io::StreamDataShape::interleaved(1, 1))},
        {"stream without frames", f32_stream(2), 0, stream_of(none, io::StreamDataShape::interleaved(2, 0))},
        {"uniform scalar into a stream", f32_stream(), 6,
         io::DataRef::uniform(io::ElementSlice::of(std::span<const float>(one)))},
        {"uniform scalar into a uniform", atom(PrimitiveType::f32, Timing::uniform), 6,
         io::DataRef::uniform(io::ElementSlice::of(std::span<const float>(one)))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Arena arena(1 << 12);
        // The arena is dirtied so that an element the pre-fill skips keeps 0xAB bytes and differs
        // from the composed buffer.
        std::memset(arena.allocate_bytes(1 << 11, 64), 0xAB, 1 << 11);
        arena.reset();
        io::DataMut fast = alloc_prefilled_buffer(arena, c.port, c.frames, 4, c.source);
        io::DataMut general = alloc_output_buffer(arena, c.port, c.frames, 4);
        compose_from(general, c.source);
        ASSERT_EQ(fast.timing(), general.timing());
        // Reading the buffers as flat floats relies on each port in the cases being f32; a case
        // with another element type would need its own comparison.
        std::span<const float> got = fast.flat_mut<float>();
        std::span<const float> want = general.flat_mut<float>();
        ASSERT_EQ(got.size(), want.size());
        // Bit patterns are compared because 0.0 and -0.0 are equal as floats, and the source data
        // does contain a zero, at element 4.
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got[i]), std::bit_cast<std::uint32_t>(want[i]))
                << "element " << i;
        if (const io::UntypedStreamMut* stream = general.stream_data())
        {
            EXPECT_EQ(fast.stream_data()->shape, stream->shape);
        }
    }
}

// Stream buffers of a cache line or more start on a line, wherever the arena's cursor stood, so that vector
// loops over them never straddle two lines; a shorter one, and any uniform one, keeps its element alignment
// and lies right after what came before.
TEST(MachineFastPath, StreamBuffersOfALineOrMoreStartOnALine)
{
    std::vector<float> source(2 * 37, 1.5f);
    const io::DataRef stereo = io::DataRef::stream(io::ElementSlice::of(std::span<const float>(source)),
                                                   io::StreamDataShape::interleaved(2, 37));
    struct Case
    {
        std::string name;
        PortType port;
        std::size_t frames;
        bool on_a_line;
    };
    // The byte counts decide the flag: 37 × 2 × 4 = 296, 8 × 8 = 64 and 64 × 1 = 64 reach a line
    // of 64 bytes, while 5 × 4 = 20 does not. The uniform takes 32 × 4 = 128 bytes and still
    // expects no line start, since the rule is for streams.
    const Case cases[] = {
        {"stereo f32 stream", f32_stream(2), 37, true},
        {"f64 stream of one line", atom(PrimitiveType::f64, Timing::stream), 8, true},
        {"mono i32 stream under a line", atom(PrimitiveType::i32, Timing::stream), 5, false},
        {"bool stream of one line", atom(PrimitiveType::bool_, Timing::stream), 64, true},
        {"uniform of a line", atom(PrimitiveType::f32, Timing::uniform, 32), 4, false},
    };
    enum class Way
    {
        zeroed,
        unzeroed,
        prefilled,
    };
    for (const Case& c : cases)
        for (Way way : {Way::zeroed, Way::unzeroed, Way::prefilled})
            for (std::size_t before : {1, 4, 36})
            {
                SCOPED_TRACE(testing::Message() << c.name << ", way " << static_cast<int>(way) << ", "
                                                << before << " bytes before");
                // The source is a stereo f32 stream of 37 frames.
                if (way == Way::prefilled && c.name != "stereo f32 stream")
                    continue;
                Arena arena(1 << 12);
                // The lead-in block is aligned to 64, so the arena's cursor then stands exactly
                // `before` bytes past the start of a line.
                const auto* first = static_cast<const unsigned char*>(arena.allocate_bytes(before, 64));
                io::DataMut buffer =
                    way == Way::prefilled
                        ? alloc_prefilled_buffer(arena, c.port, c.frames, 4, stereo)
                        : alloc_output_buffer(arena, c.port, c.frames, 4, way == Way::zeroed);
                const io::UntypedStreamMut* stream = buffer.stream_data();
                // With no event port among the cases, a buffer that is no stream has uniform
                // values to dereference.
                const io::ElementSliceMut& values =
                    stream != nullptr ? stream->values : *buffer.uniform_values();
                const auto address = reinterpret_cast<std::uintptr_t>(values.data());
                const std::size_t size = data_type::element_size(values.element_type());
                if (c.on_a_line)
                    EXPECT_EQ(address % 64, 0u);
                else
                {
                    EXPECT_EQ(address % size, 0u);
                    // The gap after the lead-in must be smaller than one element: for i32 after 1
                    // byte the buffer starts at byte 4, a gap of 3, and after 36 bytes the gap is
                    // 0. The subtraction is unsigned, so a buffer placed before the lead-in's end
                    // wraps to a huge number and fails too.
                    EXPECT_LT(address - reinterpret_cast<std::uintptr_t>(first + before), size);
                }
            }
}

} // namespace run_machine_fast_path_test
} // namespace tarnel::run
