// SplitMix64, the per-thread generator, and the Constant, RandomBool and HashFloatUniform processors over
// arena-allocated port buffers, with their stops.

#include "tarnel/src/data_type/scalar.h"
#include "tarnel/src/run/processor.h"
#include "tarnel/src/std/processors.h"
#include "tarnel/src/std/source.h"
#include "tarnel/tests/std/processor_stage.h"

#include "base/testing/alloc_counter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace processor_test
{
namespace std_source_test
{

namespace standard = tarnel::standard;
using tarnel::data_type::Scalar;
using tarnel::run::processors::HashFloatUniform;
using tarnel::standard::SplitMix64;
using tarnel::standard::ThreadRandom;

TEST(SplitMix64, MatchesTheReferenceSequence)
{
    // The first value for seed 0 equals mix(gamma), as the mix test below also expects, so next()
    // advances the state by gamma before it mixes. Mixing first would give mix(0), which is 0.
    SplitMix64 generator(0);
    EXPECT_EQ(generator.next(), 0xe220a8397b1dcdafull);
    EXPECT_EQ(generator.next(), 0x6e789e6aa1b965f4ull);
    EXPECT_EQ(generator.next(), 0x06c45d188009454full);
}

TEST(SplitMix64, MixIsTheFinaliserAlone)
{
    // Zero is a fixed point of the finaliser. EdgesOfSeedAndRange below relies on this, since seed
    // 0 with no inputs must hash to 0.
    EXPECT_EQ(SplitMix64::mix(0), 0u);
    EXPECT_EQ(SplitMix64::mix(1), 0x5692161d100b05e5ull);
    EXPECT_EQ(SplitMix64::mix(SplitMix64::gamma), 0xe220a8397b1dcdafull);
}

// A constant written to every element of output 0.
struct ConstantCase
{
    // Becomes the suffix of the generated test name, so it must be unique in the suite and hold
    // only letters, digits and underscores.
    const char* name;
    Scalar value;
    bool stream;
    std::uint16_t channels;
    // Zero for the uniform cases, whose shape is made from the channel count alone.
    std::size_t frames;

    // Without this, googletest would print a failing parameter as raw bytes.
    friend void PrintTo(const ConstantCase& c, std::ostream* out) { *out << c.name; }
};

class ConstantWrites : public testing::TestWithParam<ConstantCase>
{
};

TEST_P(ConstantWrites, EveryElementOfTheOutput)
{
    const ConstantCase& c = GetParam();
    Ports ports;
    // A stream output holds channels × frames elements and a uniform one holds one element per
    // channel, so BoolStream has 1026 elements and F32Uniform has 2.
    DataMut output = tarnel::run::alloc_atom_events(
        ports.arena,
        c.stream ? DataShape::stream(StreamDataShape::interleaved(c.channels, c.frames))
                 : DataShape::uniform(c.channels),
        c.value.element_type());
    Stage stage{{}, {output}};
    // For the uniform cases this is the empty range 0 to 0, and the checks below still expect each
    // element to be written. A uniform output therefore does not depend on the frame range.
    stage.frames(0, c.frames);
    {
        // The scope covers the processor call alone, because the set-up above and the assertions
        // below may allocate.
        vessik_testing::ScopedForbidAllocation forbid;
        ASSERT_TRUE(standard::constant(c.value, stage.ctx()).ok());
    }
    // Compared as stored bytes: a Bool is one byte, 0 or 1; floats by bit pattern.
    std::size_t size = tarnel::data_type::element_size(c.value.element_type());
    // The comparison takes the first `size` bytes of this 64-bit word, which are its low bytes on
    // a little-endian host. For 2.5f the word holds 0x40200000 and four bytes are compared; on a
    // big-endian host the same memcmp would read the high half.
    std::uint64_t bits = c.value.bits();
    // stream_data() returns null for a uniform output, and that picks the buffer to read.
    const auto* bytes = static_cast<const unsigned char*>(output.stream_data() != nullptr
                                                              ? output.stream_data()->values.data()
                                                              : output.uniform_values()->data());
    std::size_t count = c.stream ? c.channels * c.frames : c.channels;
    for (std::size_t i = 0; i < count; ++i)
        ASSERT_EQ(std::memcmp(bytes + i * size, &bits, size), 0) << "element " << i;
}

// The negative zero case needs the bytewise check, as -0.0 == 0.0 holds and a lost sign would pass
// an ordinary comparison. The I64 value does not fit in 32 bits, so a write cut to half its width
// would show up.
INSTANTIATE_TEST_SUITE_P(Constant, ConstantWrites,
                         testing::Values(ConstantCase{"F32Stream", Scalar::f32(2.5f), true, 3, 64},
                                         ConstantCase{"F32Uniform", Scalar::f32(2.5f), false, 2, 0},
                                         ConstantCase{"BoolStream", Scalar::boolean(true), true, 2, 513},
                                         ConstantCase{"I32Uniform", Scalar::i32(-3), false, 1, 0},
                                         ConstantCase{"I64Stream", Scalar::i64(-1234567890123), true, 1, 1},
                                         ConstantCase{"F64NegativeZero", Scalar::f64(-0.0), true, 2, 7}),
                         [](const testing::TestParamInfo<ConstantCase>& info)
                         { return std::string(info.param.name); });

TEST(Constant, WritesOnlyTheOutputRange)
{
    Ports ports;
    // Elements are interleaved, so element i belongs to frame i / 2. Frames 8 to 24 cover elements
    // 16 to 47, and the other elements must keep the zero that the buffer started with.
    Stage stage{{}, {ports.stream_out<std::int32_t>(2, 32)}};
    stage.frames(8, 24);
    ASSERT_TRUE(standard::constant(Scalar::i32(5), stage.ctx()).ok());
    std::span<std::int32_t> out = stage.outputs[0].flat_mut<std::int32_t>();
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], i >= 16 && i < 48 ? 5 : 0) << "element " << i;
}

TEST(RandomBool, DrawsEveryElementOnItsOwn)
{
    Ports ports;
    constexpr std::size_t frames = 4096;
    Stage stage{{}, {ports.stream_out<bool>(2, frames)}};
    stage.frames(0, frames);
    // Any one-time set-up of this thread's generator has to happen here, before the scope that
    // forbids allocation.
    ThreadRandom::warm();
    {
        vessik_testing::ScopedForbidAllocation forbid;
        ASSERT_TRUE(standard::random_bool(stage.ctx()).ok());
    }
    // Read as unsigned char and not as bool, so that a stored byte other than 0 or 1 can be seen
    // and reported.
    const auto* bytes = static_cast<const unsigned char*>(stage.outputs[0].stream_data()->values.data());
    std::size_t ones = 0;
    // Counts the frames whose two channels got different values. One draw copied to both channels
    // of a frame would leave it at 0 while the count of ones still looked fair.
    std::size_t channels_differ = 0;
    for (std::size_t i = 0; i < 2 * frames; ++i)
    {
        ASSERT_LE(bytes[i], 1) << "element " << i;
        ones += bytes[i];
        // An odd index is channel 1 of its frame, and the element before it is channel 0 of the
        // same frame.
        if (i % 2 == 1)
            channels_differ += bytes[i] != bytes[i - 1];
    }
    // 8192 fair draws: a count outside 40..60 % lies more than 18 standard deviations out.
    EXPECT_GT(ones, 2 * frames * 4 / 10);
    // Integer division makes the two bounds 3276 and 4915, around an expected 4096.
    EXPECT_LT(ones, 2 * frames * 6 / 10);
    // Independent channels differ in about half of the frames, 2048 of 4096. The bound of 1024
    // lies 32 standard deviations below that, so chance will not trip it.
    EXPECT_GT(channels_differ, frames / 4);
}

TEST(ThreadRandom, EachThreadDrawsItsOwnSequence)
{
    auto draw = [](std::array<std::uint32_t, 4>& words)
    {
        for (std::uint32_t& word : words)
            word = ThreadRandom::next_u32();
    };
    // Each thread writes only its own array, and both arrays are read only after the joins, so no
    // lock is needed.
    std::array<std::uint32_t, 4> first{};
    std::array<std::uint32_t, 4> second{};
    std::thread a(draw, std::ref(first));
    std::thread b(draw, std::ref(second));
    a.join();
    b.join();
    // The arrays compare unequal as soon as one word differs, so a chance match of single words
    // does no harm.
    EXPECT_NE(first, second);
    // Guards against a generator that repeats one word. Fair draws would fail here about once in
    // 2^32 runs.
    EXPECT_NE(first[0], first[1]);
}

TEST(ThreadRandom, WarmedThreadDrawsWithoutAllocating)
{
    // A new thread starts with a generator that no other test has used. The main thread would not
    // do, as the RandomBool test may already have warmed it.
    std::thread worker(
        []
        {
            ThreadRandom::warm();
            // Created after warm(), so that allocations made while warming are not counted.
            vessik_testing::ScopedAllocationCounter counter;
            // Gathers the bits of the 1000 draws. It stays 0 only if each word is 0, so a
            // generator that was never set up and returns zeros is caught.
            std::uint32_t any = 0;
            for (int i = 0; i < 1000; ++i)
                any |= ThreadRandom::next_u32();
            EXPECT_EQ(counter.count(), 0u);
            EXPECT_NE(any, 0u);
        });
    worker.join();
}

// The fold's form of the output: (high - low) × (u × 2^-24) + low, each step in F32.
float fold_value(std::uint64_t hash, float low, float high)
{
    // The shift keeps the top 24 bits, which a float's significand holds exactly, so the
    // conversion does not round. The result runs from 0 to 1 - 2^-24 and never reaches 1.
    float unit = static_cast<float>(hash >> 40) * 0x1p-24f;
    // The order of the steps decides the last bit: the range is rounded first, then the product,
    // then the sum. Callers compare results exactly, so regrouping the terms could break them.
    float range = high - low;
    float scaled = range * unit;
    return scaled + low;
}

// Runs the processor once over frames start to end and returns a copy of the whole output,
// including elements outside that range. Tests use those to check what was left alone. The arena
// that holds the ports is also handed to the processor.
std::vector<float> run_hash(Ports& ports, const HashFloatUniform& payload, std::vector<DataRef> inputs,
                            DataMut output, std::size_t start, std::size_t end)
{
    Stage stage{std::move(inputs), {output}, start, end, start, end};
    {
        vessik_testing::ScopedForbidAllocation forbid;
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and this
        // function returns a vector.
        EXPECT_TRUE(standard::hash_float_uniform(payload, stage.ctx(), ports.arena).ok());
    }
    std::span<float> flat = output.flat_mut<float>();
    return {flat.begin(), flat.end()};
}

TEST(HashFloatUniform, MatchesReferenceHashes)
{
    // Top 24 bits of mix(mix(42) ^ v), worked out apart from this code.
    Ports ports;
    // The payload is seed, low, high and the number of inputs. With low 0 and high 1 the output is
    // the hash's 24-bit fraction itself, so the first element is 8438568 / 2^24, about 0.503.
    std::vector<float> out = run_hash(ports, {42, 0.0f, 1.0f, 1}, {ports.stream<std::int64_t>(1, {5, -3, 7})},
                                      ports.stream_out<float>(1, 3), 0, 3);
    EXPECT_EQ(out, (std::vector<float>{8438568 * 0x1p-24f, 13725321 * 0x1p-24f, 15499848 * 0x1p-24f}));

    std::vector<float> one = run_hash(ports, {42, 0.0f, 1.0f, 1}, {ports.uniform<std::int64_t>({9})},
                                      ports.stream_out<float>(3, 1), 0, 1);
    EXPECT_EQ(one, std::vector<float>(3, 798244 * 0x1p-24f)) << "one element is mixed into every hash";

    // The range from -1 to 1 gives 2u - 1, so the expected value corresponds to u of about 0.6537.
    std::vector<float> none = run_hash(ports, {42, -1.0f, 1.0f, 0}, {}, ports.uniform_out<float>(4), 0, 16);
    EXPECT_EQ(none, std::vector<float>(4, 0.3074314594268799f)) << "no inputs: one value everywhere";
}

TEST(HashFloatUniform, EdgesOfSeedAndRange)
{
    Ports ports;
    // mix(0) is 0, so seed 0 without inputs gives low.
    EXPECT_EQ(run_hash(ports, {0, 0.25f, 3.0f, 0}, {}, ports.stream_out<float>(2, 5), 0, 5),
              std::vector<float>(10, 0.25f));
    // With low equal to high the range is 0, so each result is 0 × u - 4.5 whatever its hash.
    EXPECT_EQ(run_hash(ports, {77, -4.5f, -4.5f, 1}, {ports.stream<std::int64_t>(1, {1, 2, 3, 4})},
                       ports.stream_out<float>(1, 4), 0, 4),
              std::vector<float>(4, -4.5f));
}

TEST(HashFloatUniform, ShortInputChangesOnlyTheFirstHashes)
{
    Ports ports;
    // The payload counts one input, yet the plain run passes none and serves as the baseline.
    HashFloatUniform payload{1234, 0.0f, 1.0f, 1};
    std::vector<float> plain = run_hash(ports, payload, {}, ports.uniform_out<float>(4), 0, 1);
    // Two input elements meet four outputs. Unlike a single element, which is mixed into each
    // hash, they reach only outputs 0 and 1, and outputs 2 and 3 keep the baseline value.
    std::vector<float> mixed =
        run_hash(ports, payload, {ports.uniform<std::int64_t>({10, 11})}, ports.uniform_out<float>(4), 0, 1);
    EXPECT_NE(mixed[0], plain[0]);
    EXPECT_NE(mixed[1], plain[1]);
    EXPECT_NE(mixed[0], mixed[1]);
    EXPECT_EQ(mixed[2], plain[2]);
    EXPECT_EQ(mixed[3], plain[3]);
}

TEST(HashFloatUniform, EqualsTheFoldOfTheSameConstants)
{
    struct Row
    {
        std::uint64_t seed;
        float low, high;
        std::vector<std::int64_t> constants;
    };
    // The last row has low above high, which gives a range of -200 and values running down from
    // 100. The row with two constants covers an all-ones seed and the largest signed 64-bit value.
    const Row rows[] = {
        {0, -1.0f, 1.0f, {}},
        {42, -3.7f, 1e6f, {5}},
        {0xffffffffffffffffull, 0.1f, 0.3f, {-1, 0x7fffffffffffffff}},
        {987654321, 1e-30f, 2.5f, {3, -8, 12}},
        {5, 100.0f, -100.0f, {7}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.seed);
        Ports ports;
        std::vector<DataRef> inputs;
        // Builds the expected hash by hand: mix the seed, then for each constant in input order
        // xor it in and mix again. The order matters, so {3, -8, 12} must reach the processor in
        // that sequence.
        std::uint64_t hash = SplitMix64::mix(row.seed);
        for (std::int64_t constant : row.constants)
        {
            // A one-element uniform applies to all 64 outputs, which is why one folded value can
            // be expected everywhere.
            inputs.push_back(ports.uniform<std::int64_t>({constant}));
            // The cast keeps the two's complement bits, so -1 flips each bit of the hash.
            hash = SplitMix64::mix(hash ^ static_cast<std::uint64_t>(constant));
        }
        HashFloatUniform payload{row.seed, row.low, row.high, row.constants.size()};
        std::vector<float> out = run_hash(ports, payload, inputs, ports.stream_out<float>(1, 64), 0, 64);
        EXPECT_EQ(out, std::vector<float>(64, fold_value(hash, row.low, row.high)));
    }
}

TEST(HashFloatUniform, FramesHashTheSameInsideAFrameRange)
{
    // Each element's hash depends only on the seed and the inputs at its place, so a run over frames 4 to 8
    // reproduces those frames of a whole-block run.
    Ports ports;
    // 32 values are 2 channels by 16 frames, each a different multiple of 7919, so reading from
    // the wrong place gives a different input.
    std::vector<std::int64_t> values(32);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<std::int64_t>(i * 7919);
    DataRef input = ports.stream<std::int64_t>(2, std::span<const std::int64_t>(values));
    HashFloatUniform payload{99, -2.0f, 2.0f, 1};
    std::vector<float> whole = run_hash(ports, payload, {input}, ports.stream_out<float>(2, 16), 0, 16);
    // Frames 4 to 8 are elements 8 to 15. If the processor read its input from element 0 and not
    // from the frame's own place, part[8] would come out as whole[0].
    std::vector<float> part = run_hash(ports, payload, {input}, ports.stream_out<float>(2, 16), 4, 8);
    for (std::size_t i = 0; i < whole.size(); ++i)
        EXPECT_EQ(part[i], i >= 8 && i < 16 ? whole[i] : 0.0f) << "element " << i;
}

struct DeathCase
{
    const char* name;
    // A plain function pointer, which works because the lambdas in the table capture nothing.
    void (*run)();
    const char* message;

    friend void PrintTo(const DeathCase& c, std::ostream* out) { *out << c.name; }
};

// Googletest runs suites whose names end in DeathTest before the others, which keeps their child
// processes clear of tests that start threads.
class SourceDeathTest : public testing::TestWithParam<DeathCase>
{
};

TEST_P(SourceDeathTest, StopsWithItsMessage)
{
    // The statement runs in a child process, so the stop ends only the child, and the pattern is
    // matched against what the child wrote to standard error.
    EXPECT_DEATH(GetParam().run(), stop_pattern(GetParam().message));
}

// Each case builds its own ports inside the lambda and breaks one rule only, so that the expected
// message can come from no other check.
const DeathCase source_death_cases[] = {
    {"ConstantOfUnit",
     []
     {
         Ports ports;
         Stage stage{{}, {ports.uniform_out<float>(1)}};
         (void)standard::constant(Scalar::unit(), stage.ctx());
     },
     "internal error: entered unreachable code: Constant cannot have a Unit value"},
    {"ConstantIntoEvents",
     []
     {
         Ports ports;
         Stage stage{{}, {ports.events_out<float>(4)}};
         (void)standard::constant(Scalar::f32(1), stage.ctx());
     },
     "typecheck-unreachable: Event has no flat mutable slice view"},
    {"ConstantOfAnotherType",
     []
     {
         // The value's type must equal the output's type, as nothing is converted. The message
         // names the value's type first and the buffer's second.
         Ports ports;
         Stage stage{{}, {ports.uniform_out<std::int32_t>(1)}};
         (void)standard::constant(Scalar::f32(1), stage.ctx());
     },
     "expected f32, got i32"},
    {"RandomBoolIntoEvents",
     []
     {
         Ports ports;
         Stage stage{{}, {ports.events_out<bool>(4)}};
         (void)standard::random_bool(stage.ctx());
     },
     "typecheck-unreachable: Event has no flat mutable slice view"},
    {"HashOfAnEventInput",
     []
     {
         Ports ports;
         // The output is a valid f32 uniform, so the stop comes from the input.
         Stage stage{{ports.events<std::int64_t>(1, {{0, {1}}})}, {ports.uniform_out<float>(1)}};
         (void)standard::hash_float_uniform({1, 0, 1, 1}, stage.ctx(), ports.arena);
     },
     "typecheck-unreachable: Piecewise is dense-only; Event has no piecewise view"},
    {"HashOfAnotherInputType",
     []
     {
         Ports ports;
         Stage stage{{ports.uniform<std::int32_t>({1})}, {ports.uniform_out<float>(1)}};
         (void)standard::hash_float_uniform({1, 0, 1, 1}, stage.ctx(), ports.arena);
     },
     "expected i64, got i32"},
    {"HashIntoAnotherType",
     []
     {
         Ports ports;
         // There are no inputs here, which leaves the output's element type as the only mismatch.
         Stage stage{{}, {ports.uniform_out<double>(1)}};
         (void)standard::hash_float_uniform({1, 0, 1, 0}, stage.ctx(), ports.arena);
     },
     "expected f32, got f64"},
};

INSTANTIATE_TEST_SUITE_P(Source, SourceDeathTest, testing::ValuesIn(source_death_cases),
                         [](const testing::TestParamInfo<DeathCase>& info)
                         { return std::string(info.param.name); });

} // namespace std_source_test
} // namespace processor_test
