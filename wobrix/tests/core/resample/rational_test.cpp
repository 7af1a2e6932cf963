// Tests of the rational resampler: its design figures and refusals, the coefficient table, source positions
// and the accuracy of converted sines.

#include "wobrix/src/core/resample/rational.h"

#include "base/testing/alloc_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace wobrix::core::resample
{
namespace core_resample_rational_test
{

// Uses EXPECT because gtest's ASSERT macros need a function returning void. A refusal is therefore
// recorded as a failure and a value-initialised design returned, so that value() is not called on
// an error.
ResamplerDesign design_system(std::uint32_t source, std::uint32_t target)
{
    auto design = RationalResampler::design(source, target, system_design_parameters, coefficient_size);
    EXPECT_TRUE(design.ok()) << source << " -> " << target;
    return design.ok() ? design.value() : ResamplerDesign{};
}

// Expected figures for one rate pair. With g the greatest common divisor of the rates, the table
// has target / g phases, and one output frame moves source / g phases forward. For 44,100 ->
// 48,000, g is 300, which gives 160 phases and a move of 147.
struct FigureCase
{
    std::uint32_t source;
    std::uint32_t target;
    std::uint64_t phases;
    // The rolloff, scaled by target / source when the rate goes down: 0.95 x 44,100 / 48,000 =
    // 0.8728125. Equal rates give 1.
    double cutoff;
    // The 32 zero crossings divided by the cutoff, rounded up: 32 / 0.95 = 33.7 gives 34, and 32 /
    // 0.8728125 = 36.7 gives 37. Zero marks the identity.
    std::uint64_t half_width;
    // Twice the half width, except for the identity, which has one tap.
    std::uint64_t taps_per_phase;
    // Whole source frames moved per output frame, with the remainder in fractional_step counted in
    // phases: 160 / 147 is 1 frame and 13 phases, 3 / 1 is 3 frames and 0 phases.
    std::uint64_t integer_step;
    std::uint64_t fractional_step;
    std::uint64_t table_length;
};

TEST(RationalResamplerDesign, GivesTheFiguresOfKnownRatePairs)
{
    const FigureCase cases[] = {
        {44'100, 48'000, 160, 0.95, 34, 68, 0, 147, 10'880},
        {48'000, 44'100, 147, 0.8728125, 37, 74, 1, 13, 147 * 74},
        {1, 3, 3, 0.95, 34, 68, 0, 1, 3 * 68},
        {3, 1, 1, 0.95 / 3, 102, 204, 3, 0, 204},
        {22'050, 44'100, 2, 0.95, 34, 68, 0, 1, 2 * 68},
        {44'100, 44'100, 1, 1.0, 0, 1, 1, 0, 1},
        {96'000, 96'000, 1, 1.0, 0, 1, 1, 0, 1},
    };
    for (const FigureCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.source << " -> " << c.target);
        const ResamplerDesign d = design_system(c.source, c.target);
        EXPECT_EQ(d.phases, c.phases);
        EXPECT_NEAR(d.cutoff, c.cutoff, 1e-12);
        EXPECT_EQ(d.half_width, c.half_width);
        EXPECT_EQ(d.taps_per_phase, c.taps_per_phase);
        EXPECT_EQ(d.integer_step, c.integer_step);
        EXPECT_EQ(d.fractional_step, c.fractional_step);
        EXPECT_EQ(d.table_length, c.table_length);
        EXPECT_EQ(d.is_identity(), c.half_width == 0);
        // Building the table has to give exactly the length that the design announced beforehand.
        const RationalResampler resampler(d);
        EXPECT_EQ(resampler.coefficients().size(), c.table_length);
    }
}

TEST(RationalResamplerDesign, UsesTheKaiserBetaOfTheAttenuation)
{
    const ResamplerDesign d = design_system(44'100, 48'000);
    // The value for 100 dB: 0.1102 x (100 - 8.7) = 10.06126.
    EXPECT_NEAR(d.beta, 10.06126, 1e-12);
    EXPECT_DOUBLE_EQ(d.zero_crossings, 32.0);
    // I0(10.06126) = 2984.21858 by its series; the polynomial approximation is good to 2 parts in 10^7.
    EXPECT_NEAR(d.i0_beta / 2984.21858, 1.0, 1e-6);

    // One row for each branch of Kaiser's formula and its edges: 60 dB takes the linear branch, 50
    // dB still takes the middle one with 50 - 21 = 29, and from 21 dB down beta is 0.
    const struct
    {
        double attenuation;
        double beta;
    } betas[] = {
        {60.0, 0.1102 * 51.3},
        {50.0, 0.5842 * std::pow(29.0, 0.4) + 0.07886 * 29.0},
        {21.0, 0.0},
        {20.0, 0.0},
    };
    for (const auto& row : betas)
    {
        SCOPED_TRACE(row.attenuation);
        auto design =
            RationalResampler::design(44'100, 48'000, {32, row.attenuation, 0.95}, coefficient_size);
        ASSERT_TRUE(design.ok());
        EXPECT_NEAR(design->beta, row.beta, 1e-12);
    }
}

struct RefusalCase
{
    const char* name;
    std::uint32_t source;
    std::uint32_t target;
    DesignParameters parameters;
    // The error of the check that fails first; some rows break several parameters at once to fix
    // that order.
    ResamplerDesignError error;
};

TEST(RationalResamplerDesign, RefusesBadParametersInOrder)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    using E = ResamplerDesignError;
    // The too_large rows reach the limit in different ways. A rolloff of 1e-300 asks for a half
    // width near 3.2e301, beyond any 64-bit integer, and the subnormal one makes the division
    // infinite. With 2^62 crossings the taps of one phase still fit 64 bits, but times 160 phases
    // they do not. The largest down ratio has a single phase of about 2.9e11 taps, while 44,101
    // shares no factor with 768,000 and so needs 768,000 phases of 68 taps.
    const RefusalCase cases[] = {
        {"no zero crossings", 44'100, 48'000, {0, 100.0, 0.95}, E::no_zero_crossings},
        {"zero crossings checked first", 44'100, 48'000, {0, -1.0, 0.0}, E::no_zero_crossings},
        {"negative stopband", 44'100, 48'000, {32, -1.0, 0.95}, E::invalid_stopband},
        {"infinite stopband", 44'100, 48'000, {32, inf, 0.95}, E::invalid_stopband},
        {"NaN stopband", 44'100, 48'000, {32, nan, 0.95}, E::invalid_stopband},
        {"stopband before rolloff", 44'100, 48'000, {32, nan, nan}, E::invalid_stopband},
        {"zero rolloff", 44'100, 48'000, {32, 100.0, 0.0}, E::invalid_rolloff},
        {"negative rolloff", 44'100, 48'000, {32, 100.0, -0.5}, E::invalid_rolloff},
        {"rolloff above 1", 44'100, 48'000, {32, 100.0, 1.0000001}, E::invalid_rolloff},
        {"NaN rolloff", 44'100, 48'000, {32, 100.0, nan}, E::invalid_rolloff},
        {"identity still checks", 48'000, 48'000, {32, 100.0, 2.0}, E::invalid_rolloff},
        {"zero source rate", 0, 48'000, system_design_parameters, E::no_phases},
        {"zero target rate", 44'100, 0, system_design_parameters, E::no_phases},
        {"tiny rolloff", 44'100, 48'000, {32, 100.0, 1e-300}, E::too_large},
        {"subnormal rolloff", 44'100, 48'000, {32, 100.0, 5e-324}, E::too_large},
        {"huge zero crossings", 44'100, 48'000, {std::uint64_t{1} << 62, 100.0, 0.95}, E::too_large},
        {"coprime rates near the limit", 4'294'967'295, 4'294'967'294, system_design_parameters,
         E::too_large},
        {"largest down ratio", 4'294'967'295, 1, system_design_parameters, E::too_large},
        {"largest up ratio", 1, 4'294'967'295, system_design_parameters, E::too_large},
        {"prime source rate", 4'294'967'291, 48'000, system_design_parameters, E::too_large},
        {"prime target rate", 44'100, 4'294'967'291, system_design_parameters, E::too_large},
        {"odd rate into a high engine rate", 44'101, 768'000, system_design_parameters, E::too_large},
    };
    for (const RefusalCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Counting starts after the trace, whose message may allocate, so the count covers the
        // refusal itself.
        vessik_testing::ScopedAllocationCounter allocations;
        auto design = RationalResampler::design(c.source, c.target, c.parameters, coefficient_size);
        ASSERT_FALSE(design.ok());
        EXPECT_EQ(design.error(), c.error);
        EXPECT_EQ(allocations.count(), 0u);
    }
}

TEST(RationalResamplerDesign, AcceptsTheBoundaryParameters)
{
    // The accepted ends of the ranges: a rolloff of exactly 1, a stopband of zero with either sign
    // (-0.0 compares equal to 0.0) and a single zero crossing.
    const DesignParameters accepted[] = {
        {32, 100.0, 1.0}, {32, -0.0, 0.95}, {32, 0.0, 0.95}, {1, 100.0, 0.95}};
    for (const DesignParameters& p : accepted)
    {
        SCOPED_TRACE(testing::Message() << p.stopband_db << " dB, rolloff " << p.rolloff);
        EXPECT_TRUE(RationalResampler::design(44'100, 48'000, p, coefficient_size).ok());
    }
}

// Every pair among rates at the edges of the 32-bit range either designs a table within the limit or is
// refused, without allocating: a crafted rate never reaches a huge allocation.
TEST(RationalResamplerDesign, KeepsEveryRatePairWithinTheTableLimit)
{
    // The prime 4,294,967,291 shares no factor with the other rates, so converting to it takes as
    // many phases as the rate itself. Large rates alone do not mean a large table: 4,294,967,294
    // is twice 2,147,483,647, so that pair needs 2 phases going up and 1 going down.
    const std::uint32_t rates[] = {1,
                                   2,
                                   3,
                                   8'000,
                                   44'100,
                                   48'000,
                                   192'000,
                                   768'000,
                                   65'537,
                                   2'147'483'647,
                                   2'147'483'648,
                                   4'294'967'291,
                                   4'294'967'294,
                                   4'294'967'295};
    for (std::uint32_t source : rates)
        for (std::uint32_t target : rates)
        {
            SCOPED_TRACE(testing::Message() << source << " -> " << target);
            vessik_testing::ScopedAllocationCounter allocations;
            auto design =
                RationalResampler::design(source, target, system_design_parameters, coefficient_size);
            EXPECT_EQ(allocations.count(), 0u);
            if (design.ok())
            {
                EXPECT_LE(design->table_length, max_table_length);
                EXPECT_EQ(design->table_length, design->phases * design->taps_per_phase);
            }
            else
            {
                // The rates are nonzero and the parameters valid, so size is the one reason left
                // to refuse.
                EXPECT_EQ(design.error(), ResamplerDesignError::too_large);
            }
        }
}

TEST(RationalResamplerDesign, PrintsErrorsByTheirNames)
{
    using E = ResamplerDesignError;
    EXPECT_EQ(to_string(E::no_zero_crossings), "NoZeroCrossings");
    EXPECT_EQ(to_string(E::invalid_stopband), "InvalidStopband");
    EXPECT_EQ(to_string(E::invalid_rolloff), "InvalidRolloff");
    EXPECT_EQ(to_string(E::invalid_max_step), "InvalidMaxStep");
    EXPECT_EQ(to_string(E::no_phases), "NoPhases");
    EXPECT_EQ(to_string(E::too_large), "TooLarge");
}

TEST(RationalResamplerTable, IdentityHasTheSingleCoefficientOne)
{
    // One phase with one tap of exactly 1 copies samples unchanged, which is why the comparison
    // below has no tolerance.
    const RationalResampler resampler(design_system(44'100, 44'100));
    ASSERT_EQ(resampler.coefficients().size(), 1u);
    EXPECT_EQ(resampler.coefficients()[0], 1.0f);
}

TEST(RationalResamplerTable, CentreTapEqualsTheCutoffAndRowsHaveUnitGain)
{
    const std::pair<std::uint32_t, std::uint32_t> pairs[] = {
        {44'100, 48'000}, {48'000, 44'100}, {3, 1}, {1, 3}};
    for (auto [source, target] : pairs)
    {
        SCOPED_TRACE(testing::Message() << source << " -> " << target);
        const RationalResampler r(design_system(source, target));
        const std::uint64_t b = r.half_width();
        // A row holds 2b taps, and in phase 0 tap b - 1 sits right on the output instant. There
        // the sinc and the window are both 1, which leaves the cutoff: for 3 -> 1, b is 102 and
        // tap 101 is 0.95 / 3.
        EXPECT_EQ(r.row(0)[b - 1], static_cast<float>(r.figures().cutoff));
        for (std::uint64_t p = 0; p < r.phases(); ++p)
        {
            double gain = 0.0;
            for (float c : r.row(p))
                gain += c;
            // Each phase interpolates a constant signal unchanged, up to the window's passband ripple.
            ASSERT_NEAR(gain, 1.0, 1e-4) << "phase " << p;
            // The filter is symmetric about the output instant: phase p mirrors phase phases - p.
            if (p > 0)
            {
                // The mirror also reverses the taps: with 160 phases of 68 taps, tap 0 of phase 1
                // pairs with tap 67 of phase 159. Phase 0 is left out because its partner would be
                // row 160, one past the last.
                for (std::uint64_t j = 0; j < r.taps_per_phase(); ++j)
                    ASSERT_NEAR(r.row(p)[j], r.row(r.phases() - p)[r.taps_per_phase() - 1 - j], 1e-6);
            }
        }
        // A phase index equal to the phase count is answered with the last row, not with memory
        // behind the table.
        EXPECT_EQ(r.row(r.phases()).data(), r.row(r.phases() - 1).data());
    }
}

TEST(RationalResamplerPosition, SeekHelperSplitsFrameAndPhase)
{
    // Output frame o lies at o x 147 / 160 source frames. Frame 2 gives 294 = 1 x 160 + 134, so
    // frame 1 and phase 134; after 160 output frames the phase is back at 0.
    const RationalResampler up(design_system(44'100, 48'000));
    EXPECT_EQ(up.seek_helper(0), (SourcePosition{0, 0}));
    EXPECT_EQ(up.seek_helper(1), (SourcePosition{0, 147}));
    EXPECT_EQ(up.seek_helper(2), (SourcePosition{1, 134}));
    EXPECT_EQ(up.seek_helper(160), (SourcePosition{147, 0}));
    // Even scaled down by 147 / 160, the largest 64-bit output frame lies beyond the signed source
    // range, so the answer is empty.
    EXPECT_FALSE(up.seek_helper(std::numeric_limits<std::uint64_t>::max()).has_value());

    // 3 -> 1 maps output frame o to source frame 3o: the last o whose frame fits a signed 64-bit value.
    const RationalResampler down(design_system(3, 1));
    // Three times this is 2^63 - 2, which still fits; one output frame more gives 2^63 + 1, which
    // does not.
    constexpr std::uint64_t last = 3'074'457'345'618'258'602;
    EXPECT_EQ(down.seek_helper(last), (SourcePosition{9'223'372'036'854'775'806, 0}));
    EXPECT_FALSE(down.seek_helper(last + 1).has_value());
}

TEST(RationalResamplerPosition, AdvanceAgreesWithSeekHelper)
{
    const std::pair<std::uint32_t, std::uint32_t> pairs[] = {{44'100, 48'000}, {48'000, 44'100}, {3, 1}};
    for (auto [source, target] : pairs)
    {
        SCOPED_TRACE(testing::Message() << source << " -> " << target);
        const RationalResampler r(design_system(source, target));
        SourcePosition stepped{0, 0};
        for (std::uint64_t o = 1; o < 1000; ++o)
        {
            // Single steps have to carry from phase to frame: from phase 147, another 147 makes
            // 294, which is one frame and phase 134.
            ASSERT_TRUE(r.advance(stepped, 1));
            ASSERT_EQ(stepped, r.seek_helper(o)) << "frame " << o;
            // Starts from zero for each o, so one long jump is compared with the same number of
            // single steps.
            SourcePosition jumped{0, 0};
            ASSERT_TRUE(r.advance(jumped, o));
            ASSERT_EQ(jumped, r.seek_helper(o)) << "frame " << o;
        }
        // One frame below the limit, so a move of 10^9 output frames overflows at each of these
        // ratios. The refused call must leave the frame as it was.
        SourcePosition end{std::numeric_limits<std::int64_t>::max() - 1, 0};
        EXPECT_FALSE(r.advance(end, 1'000'000'000));
        EXPECT_EQ(end.frame, std::numeric_limits<std::int64_t>::max() - 1);
    }
}

// Frames outside the given samples read as 0: rendering from a short span equals rendering from the same
// span padded with explicit zeros (summed in another order, hence the tolerance).
TEST(RationalResamplerRender, ReadsMissingFramesAsZero)
{
    const RationalResampler r(design_system(44'100, 48'000));
    std::vector<float> samples(200);
    // The offset makes the first sample 0.25 instead of 0, so the signal starts with a jump and a
    // wrongly read edge shows.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::sin(0.05f * static_cast<float>(i)) + 0.25f;
    // 100 zeros on either side, so the padded span starts at source frame -100 and sample 0 stays
    // at frame 0.
    std::vector<float> padded(400, 0.0f);
    std::copy(samples.begin(), samples.end(), padded.begin() + 100);

    // 240 outputs from frame -20 run to about frame 199.6. With 33 taps before a position's frame
    // and 34 after it, they touch frames -53 to 233, inside the padded span of -100 to 299 but
    // outside the short one at both ends.
    std::vector<float> short_out(240);
    std::vector<float> padded_out(240);
    r.render(samples, 0, {-20, 0}, short_out);
    r.render(padded, -100, {-20, 0}, padded_out);
    for (std::size_t i = 0; i < short_out.size(); ++i)
        ASSERT_NEAR(short_out[i], padded_out[i], 1e-6) << "frame " << i;
}

// The documented order of one frame's sum: two four-lane partial sums over groups of eight taps, a last group
// of four into the first, the partial sums added lane by lane and then pairwise, then the rest tap by tap.
float sum_in_documented_order(std::span<const float> c, const float* x)
{
    // Float addition is not associative, so the lanes are kept apart and joined in this fixed
    // order; a plain running sum would round differently. The caller must have c.size() samples
    // readable at x.
    float first[4] = {};
    float second[4] = {};
    std::size_t j = 0;
    for (; j + 8 <= c.size(); j += 8)
        for (std::size_t l = 0; l < 4; ++l)
        {
            first[l] += c[j + l] * x[j + l];
            second[l] += c[j + 4 + l] * x[j + 4 + l];
        }
    // Runs for 68 taps (8 groups of eight and 4 left) and for 204 (25 groups and 4 left).
    if (j + 4 <= c.size())
    {
        for (std::size_t l = 0; l < 4; ++l)
            first[l] += c[j + l] * x[j + l];
        j += 4;
    }
    float lanes[4];
    for (std::size_t l = 0; l < 4; ++l)
        lanes[l] = first[l] + second[l];
    float sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    // Runs for 74 taps, where 9 groups of eight leave 2.
    for (; j < c.size(); ++j)
        sum += c[j] * x[j];
    return sum;
}

// Frames whose span lies inside the samples are summed in the documented order, bit for bit, by the
// eight-lane and the four-lane kernels alike, for one channel or several rendered together.
TEST(RationalResamplerRender, SumsInsideFramesInTheDocumentedOrder)
{
    // Between them these pairs have 68, 74 and 204 taps per phase, which reach both the group of
    // four and the single taps at the end of the sum.
    const std::pair<std::uint32_t, std::uint32_t> pairs[] = {{44'100, 48'000}, {48'000, 44'100}, {3, 1}};
    std::vector<std::vector<float>> samples(3, std::vector<float>(4'000));
    std::uint32_t state = 7;
    for (auto& channel : samples)
        for (float& x : channel)
        {
            // A fixed seed and wrapping unsigned arithmetic give the same samples in every run.
            state = state * 1'664'525u + 1'013'904'223u;
            // The upper 24 bits fit a float exactly; divided by 2^23 and less 1 they lie from -1
            // up to just below 1.
            x = static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
        }
    const std::span<const float> in[3] = {samples[0], samples[1], samples[2]};

    for (auto [source, target] : pairs)
        for (bool portable : {false, true})
        {
            SCOPED_TRACE(testing::Message()
                         << source << " -> " << target << (portable ? ", four lanes" : ""));
            const RationalResampler r(design_system(source, target));
            // Far enough in that no frame reaches past the samples: the widest filter, 3 -> 1,
            // starts at frame 300 - 101 = 199 and ends at 300 + 900 + 102 = 1,302 of 4,000.
            const SourcePosition from{300, 0};
            constexpr std::size_t frames = 301;
            std::vector<std::vector<float>> out(3, std::vector<float>(frames));
            const std::span<float> to[3] = {out[0], out[1], out[2]};
            std::vector<float> single(frames);
            use_portable_kernels_for_testing(portable);
            r.render(in, 0, from, to);
            // The third channel again, alone, to be compared bit for bit with its result from the
            // joint call.
            r.render(in[2], 0, from, single);
            // The switch belongs to no resampler, so it is set back before the assertions below,
            // which can leave the test early and would otherwise carry it into later tests.
            use_portable_kernels_for_testing(false);

            for (std::uint64_t i = 0; i < frames; ++i)
            {
                SourcePosition at = from;
                ASSERT_TRUE(r.advance(at, i));
                // The source frame under the row's first tap, half_width - 1 before the position.
                // The subtraction cannot wrap, as positions start at 300 and the largest half
                // width here is 102.
                const std::size_t lo = static_cast<std::size_t>(at.frame) - (r.half_width() - 1);
                for (std::size_t c = 0; c < 3; ++c)
                    ASSERT_EQ(out[c][i], sum_in_documented_order(r.row(at.phase), samples[c].data() + lo))
                        << "channel " << c << ", frame " << i;
                ASSERT_EQ(single[i], out[2][i]) << "frame " << i;
            }
        }
}

struct SineCase
{
    std::uint32_t source;
    std::uint32_t target;
};

// A 1 kHz full-scale sine converted whole stays within -90 dBFS of the ideal sine at the target rate, away
// from the edges where the filter reaches past the signal.
TEST(RationalResamplerRender, ConvertsASineWithinMinus90Dbfs)
{
    const SineCase cases[] = {{44'100, 48'000}, {48'000, 44'100}, {44'100, 96'000}, {96'000, 44'100}};
    for (const SineCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.source << " -> " << c.target);
        const RationalResampler r(design_system(c.source, c.target));
        const double w = 2.0 * std::numbers::pi * 1000.0;
        // A quarter of a second, which is 250 cycles of the sine.
        std::vector<float> input(c.source / 4);
        for (std::size_t k = 0; k < input.size(); ++k)
            input[k] = static_cast<float>(std::sin(w * static_cast<double>(k) / c.source));
        // Multiplies before dividing: 11,025 x 48,000 / 44,100 is 12,000, while target / source in
        // integers would be 1 going up and 0 going down.
        std::vector<float> output(input.size() * c.target / c.source);
        r.render(input, 0, {0, 0}, output);

        // Four half widths turned from source into output frames, plus 4: for 44,100 -> 48,000
        // that is 148 + 4 = 152 frames skipped at each end.
        const std::size_t margin = 4 * r.half_width() * c.target / c.source + 4;
        double worst = 0.0;
        // Adding the margin on the left avoids an unsigned subtraction that would wrap if the
        // output were shorter than the margin.
        for (std::size_t m = margin; m + margin < output.size(); ++m)
        {
            const double ideal = std::sin(w * static_cast<double>(m) / c.target);
            worst = std::max(worst, std::fabs(output[m] - ideal));
        }
        // -90 dBFS is an error of about 3.2e-5 on a sine of amplitude 1.
        EXPECT_LT(20.0 * std::log10(worst), -90.0);
    }
}

TEST(RationalResamplerDeathTest, StopsOnBrokenPreconditions)
{
    struct Case
    {
        const char* name;
        void (*run)();
        const char* message;
    };
    // The lambdas capture nothing, so they convert to the function pointer in Case, and each
    // builds what it needs itself.
    const Case cases[] = {
        {"design whose table length disagrees with its phases",
         []
         {
             ResamplerDesign design = design_system(44'100, 48'000);
             // Makes the length 10,881 where 160 phases of 68 taps need 10,880; the constructor
             // has to stop on it.
             design.table_length += 1;
             const RationalResampler resampler(design);
         },
         "wobrix::core::resample: a resampler is built from a design that fits"},
        {"more channels than outputs",
         []
         {
             const RationalResampler resampler(design_system(44'100, 48'000));
             const std::vector<float> samples(100);
             std::vector<float> out(10);
             // Two inputs against one output, so the second channel would have nowhere to go.
             const std::span<const float> in[2] = {samples, samples};
             const std::span<float> to[1] = {out};
             resampler.render(in, 0, {0, 0}, to);
         },
         "wobrix::core::resample: every channel rendered has an output"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The call runs in a child process, so a stop there does not end the loop over the cases.
        EXPECT_DEATH(c.run(), c.message);
    }
}

} // namespace core_resample_rational_test
} // namespace wobrix::core::resample
