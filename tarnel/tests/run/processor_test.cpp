// Operators converted into processors with the engine applied, state signatures, state construction and the
// dispatch of a kernel kind.

#include "tarnel/src/ops/operator.h"
#include "tarnel/src/run/processor.h"
#include "tarnel/src/run/siphash.h"
#include "tarnel/tests/run/machine_harness.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <span>
#include <vector>

namespace run_processor_test
{

using namespace tarnel_test;
namespace ops = tarnel::ops;

// Builds the Processor through an EngineContext that holds the block limit first and the rate
// second, the reverse of this function's parameters. Both contexts end with the call, so the tests
// read engine values from the returned Processor alone. The default of 512 serves operators whose
// checks don't involve the block limit.
Processor convert(const ops::Operator& op, float sample_rate, std::uint64_t max_block_len = 512)
{
    EngineContext engine{max_block_len, sample_rate};
    return op.processor(BuildContext{engine});
}

// Expected shape hash for a state whose whole shape is one 64-bit count: SipHash-1-3 under zero
// keys over its eight little-endian bytes, with nothing before or after them.
std::uint64_t hash_of_u64(std::uint64_t value)
{
    ShapeHasher hasher;
    hasher.write_u64(value);
    return hasher.finish();
}

TEST(OperatorProcessor, EngineValuesAreAppliedOnce)
{
    // The comparison is exact and its right side is a double. 10.0 / 48000.0 has no exact float
    // value, so dividing in single precision would fail here.
    Processor distortion = convert(ops::Operator(ops::Distortion{true}), 48000.0f);
    EXPECT_EQ(distortion.get_if<processors::Distortion>()->rate_factor, 10.0 / 48000.0);
    Processor crusher = convert(ops::Operator(ops::Bitcrusher{false}), 48000.0f);
    EXPECT_EQ(crusher.get_if<processors::Bitcrusher>()->sample_rate, 48000.0);
    Processor channel =
        convert(ops::Operator(ops::Channel{3, std::nullopt, Timing::stream, PrimitiveType::f32}), 48000.0f);
    EXPECT_EQ(*channel.get_if<processors::Channel>(), (processors::Channel{3, 1}));
    // 256 differs from the helper's default, which shows that the first expected field comes from
    // the engine. The 8 is the operator's own value, and the rate again comes from the engine.
    Processor synth = convert(ops::Operator(ops::SubtractiveOperator{8}), 44100.0f, 256);
    EXPECT_EQ(*synth.get_if<processors::Subtractive>(), (processors::Subtractive{256, 8, 44100.0f}));
    EXPECT_EQ(synth.kind(), Processor::subtractive_kind);
    EXPECT_EQ(synth.name(), "Subtractive");
    Processor add = convert(ops::Operator(ops::Add{}), 48000.0f);
    // The kind is pinned as a plain number, so renumbering the processor kinds fails here even if
    // every named constant moves along with them.
    EXPECT_EQ(add.kind(), 11u);
    EXPECT_EQ(add.name(), "Add");
}

TEST(OperatorProcessor, NotesCarryTheRateAndTheirNotesHash)
{
    // Of the four doubles after the note list, just the leading 1.0 enters the hash checked below.
    // The 2.0 and 3.0 in the expected bytes are the note's own start and end, not the operator's
    // values.
    auto notes_operator = [](std::vector<ops::ClipNote> notes)
    {
        return ops::Operator(ops::NotesOperator{
            std::make_shared<const std::vector<ops::ClipNote>>(std::move(notes)), 1.0, 2.0, 3.0, 4.0});
    };
    const ops::ClipNote note{2.0, 3.0, 60.0f, 0.5f, 7};
    Processor notes = convert(notes_operator({note}), 44100.0f);
    // Stops the test on a wrong kind, because the pointer from get_if is dereferenced on the next
    // line.
    ASSERT_EQ(notes.kind(), Processor::notes_kind);
    const auto& payload = *notes.get_if<processors::Notes>();
    EXPECT_EQ(payload.sample_rate, 44100.0f);
    // The head start 1.0, then start 2.0, end 3.0, pitch 60.0f, velocity 0.5f and id 7, each little-endian.
    const unsigned char spelled[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf0, 0x3f, 0x00, 0x00,
                                     0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00,
                                     0x00, 0x00, 0x08, 0x40, 0x00, 0x00, 0x70, 0x42, 0x00, 0x00,
                                     0x00, 0x3f, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // The 40 bytes are three doubles, two floats and a 64-bit id, packed without padding and
    // without a note count. Changing a field's width, its place in the order or the zero keys
    // changes the hash.
    EXPECT_EQ(payload.notes_hash,
              (tarnel::run::siphash<1, 3>(std::as_bytes(std::span<const unsigned char>(spelled)), 0, 0)));
    // Just the id differs, 8 instead of 7, so two otherwise equal notes must still produce
    // different hashes.
    EXPECT_NE(payload.notes_hash, convert(notes_operator({{2.0, 3.0, 60.0f, 0.5f, 8}}), 44100.0f)
                                      .get_if<processors::Notes>()
                                      ->notes_hash);
}

TEST(OperatorProcessor, ActivityDetectorHoldsAtLeastOneFrame)
{
    struct Case
    {
        float hold_seconds;
        float rate;
        std::uint64_t frames;
    };
    // Zero and negative holds both end at the floor of one frame; -1.0f at 48000 would otherwise
    // be -48000 frames, which an unsigned count can't hold. The middle case is sensitive to
    // rounding: 0.01f lies slightly below 0.01, so its product with 44100 in double is just under
    // 441, and truncating that would give 440.
    for (Case c : {Case{0.0f, 48000.0f, 1}, Case{0.01f, 44100.0f, 441}, Case{-1.0f, 48000.0f, 1}})
    {
        SCOPED_TRACE(c.hold_seconds);
        Processor p = convert(ops::Operator(ops::ActivityDetector{-60.0f, c.hold_seconds, 2}), c.rate, 1024);
        const auto* detector = p.get_if<processors::ActivityDetector>();
        EXPECT_EQ(detector->hold_frames, c.frames);
        EXPECT_EQ(detector->max_block_len, 1024u);
        EXPECT_EQ(detector->channels, 2u);
    }
}

TEST(StateSignature, DelayHashesItsRoundedUpLineLength)
{
    // Two seconds of frames exactly: the conversion divides by 1000 rather than multiplying by 0.001 in f32.
    for (auto [rate, frames] :
         {std::pair{48000.0f, 96000ull}, std::pair{44100.0f, 88200ull}, std::pair{22050.25f, 44101ull}})
    {
        SCOPED_TRACE(rate);
        // Checks the frame count by itself before the hash, so a failure tells a wrong length from
        // wrong hashing. For 22050.25f, two seconds are 44100.5 frames, which round up to 44101.
        EXPECT_EQ(delay_line_frames(rate), frames);
        auto signature = convert(ops::Operator(ops::Delay{false}), rate).state_signature();
        ASSERT_TRUE(signature);
        // The line length is the only value hashed, so the rate affects the signature just through
        // the frame count.
        EXPECT_EQ(signature->shape_hash, hash_of_u64(frames));
        EXPECT_EQ(signature->type_id, state_type_ids::delay);
    }
}

TEST(StateSignature, EqualExactlyWhenTheShapeMatches)
{
    // Reads the signature from a Latch built directly, since no engine value is involved. Timing
    // stays fixed, so the comparisons below cover just the element type and the channel count.
    auto latch = [](PrimitiveType element, std::uint16_t channels) {
        return Processor(processors::Latch{channels, element, Timing::uniform}).state_signature();
    };
    EXPECT_EQ(latch(PrimitiveType::f32, 2), latch(PrimitiveType::f32, 2));
    EXPECT_NE(latch(PrimitiveType::f32, 2), latch(PrimitiveType::f32, 1));
    EXPECT_NE(latch(PrimitiveType::f32, 2), latch(PrimitiveType::i32, 2));

    auto at = [](const ops::Operator& op, float rate) { return convert(op, rate).state_signature(); };
    ops::Operator filter(ops::Filter{false});
    ops::Operator compressor(ops::Compressor{true});
    // A Filter has the same signature at both rates, and its hash is that of a hasher to which
    // nothing was written: its shape has no variable part. The type id alone then separates it
    // from other states with an empty shape.
    EXPECT_EQ(at(filter, 44100.0f), at(filter, 48000.0f));
    EXPECT_EQ(at(filter, 44100.0f)->shape_hash, 0xd1fba762150c532cull);
    // Unlike the Filter, the Compressor has a shape that depends on the rate, so its signatures at
    // 44100 and 48000 must differ.
    EXPECT_NE(at(compressor, 44100.0f), at(compressor, 48000.0f));
    EXPECT_NE(at(compressor, 48000.0f)->type_id, at(ops::Operator(ops::Chorus{true}), 48000.0f)->type_id);
    // Operators without state yield an empty optional rather than a signature with an empty shape,
    // which is what the Filter above has.
    EXPECT_FALSE(at(ops::Operator(ops::Add{}), 48000.0f).has_value());
    EXPECT_FALSE(at(ops::Operator(ops::Pan{false}), 48000.0f).has_value());
    EXPECT_FALSE(at(ops::Operator(ops::DbToAmp{}), 48000.0f).has_value());
}

TEST(StateSignature, ActivityDetectorHashesItsFourShapeValuesInOrder)
{
    Processor p(processors::ActivityDetector{441, 512, -48.0f, 2});
    ShapeHasher hasher;
    // Hash order is not field order: -48.0f stands third in the initializer but is hashed first.
    // Its bit pattern is written, because a numeric conversion of a negative float to unsigned is
    // undefined. The widths matter as much as the order, since the hasher puts no separators
    // between values.
    hasher.write_u32(std::bit_cast<std::uint32_t>(-48.0f));
    hasher.write_u64(441);
    hasher.write_u64(512);
    hasher.write_u16(2);
    EXPECT_EQ(p.state_signature(), (StateSignature{state_type_ids::activity_detector, hasher.finish()}));
}

TEST(ProcessorState, LatchStateStartsUnlatchedWithZeros)
{
    auto state =
        ProcessorState::new_state(Processor(processors::Latch{3, PrimitiveType::i64, Timing::stream}));
    auto* latch = dynamic_cast<LatchState*>(state.get());
    // The cast gives null if the factory built another state type, so this check must precede the
    // reads through latch.
    ASSERT_NE(latch, nullptr);
    EXPECT_EQ(latch->value, ElementVec::zeroed(PrimitiveType::i64, 3));
    EXPECT_FALSE(latch->latched);
    // A state and the signature of its processor must report the same type id, or comparing
    // signatures would say nothing about the state actually held.
    EXPECT_EQ(state->type_id(),
              Processor(processors::Latch{3, PrimitiveType::i64, Timing::stream}).state_signature()->type_id);
}

TEST(ProcessorProcess, AddWritesOutputZeroOverTheRange)
{
    Arena arena(4096);
    RunContext context(arena, 1, 1);
    std::vector<float> a{1, 2, 3, 4};
    std::vector<float> b{10, 20, 30, 40};
    std::vector<io::DataRef> inputs{io::DataRef::stream(io::ElementSlice::of(std::span<const float>(a)),
                                                        io::StreamDataShape::interleaved(1, 4)),
                                    io::DataRef::stream(io::ElementSlice::of(std::span<const float>(b)),
                                                        io::StreamDataShape::interleaved(1, 4))};
    HostStream<float> out(1, 4);
    std::vector<io::DataMut> outputs{out.mut()};
    ProcessorCtx ctx{inputs, 0, 4, outputs, 0, 4};
    // Add has no state signature, so null is passed for the state. The inputs are small whole
    // numbers whose sums are exact in float, for example 1 + 10 = 11, which allows an exact
    // comparison.
    RunResult result = add_processor()->process(ctx, nullptr, context);
    EXPECT_TRUE(result);
    EXPECT_EQ(out.values, (std::vector<float>{11, 22, 33, 44}));
}

} // namespace run_processor_test
