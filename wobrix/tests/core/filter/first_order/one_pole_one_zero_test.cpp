#include "wobrix/src/core/filter/first_order/one_pole_one_zero.h"

#include <gtest/gtest.h>

#include <cmath>

namespace core_filter_first_order_one_pole_one_zero_test
{

using wobrix::core::filter::first_order::OnePoleOneZero;

struct Case
{
    double cutoff_hz;
    double rate;
};

// The distortion device's use: a DC blocker at a few Hz; plus one high cutoff to show the gains do not depend
// on where the cutoff sits.
const Case cases[] = {{5.0, 44100.0}, {5.0, 96000.0}, {20.0, 48000.0}, {2000.0, 44100.0}};

TEST(OnePoleOneZero, BlocksDcAndPassesNyquist)
{
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.cutoff_hz << " Hz at " << c.rate);
        OnePoleOneZero dc = OnePoleOneZero::dc_blocker(c.cutoff_hz / c.rate);
        OnePoleOneZero nyquist = OnePoleOneZero::dc_blocker(c.cutoff_hz / c.rate);
        // Long enough for the slowest pole (5 Hz at 96 kHz decays by e per 3000 samples) to die out.
        double y_dc = 1.0;
        double y_nyquist = 0.0;
        const int samples = 20 * static_cast<int>(c.rate);
        for (int n = 0; n < samples; ++n)
        {
            y_dc = dc.tick(1.0);
            y_nyquist = nyquist.tick(n % 2 == 0 ? 1.0 : -1.0);
        }
        EXPECT_NEAR(y_dc, 0.0, 1e-9);
        EXPECT_NEAR(y_nyquist, (samples - 1) % 2 == 0 ? 1.0 : -1.0, 1e-9);
    }
}

// About -3 dB at the cutoff: the zero at DC and the pole at exp(-2 pi x) put the half-power point there for
// small x. Measured by the steady-state amplitude of a sine; 0.1 dB allows for the approximation.
TEST(OnePoleOneZero, IsAboutThreeDecibelsDownAtItsCutoff)
{
    for (const Case& c : cases)
    {
        if (c.cutoff_hz > 100.0)
            continue; // the approximation holds only well below Nyquist
        SCOPED_TRACE(testing::Message() << c.cutoff_hz << " Hz at " << c.rate);
        OnePoleOneZero filter = OnePoleOneZero::dc_blocker(c.cutoff_hz / c.rate);
        const double omega = 2.0 * M_PI * c.cutoff_hz / c.rate;
        const int settle = 20 * static_cast<int>(c.rate);
        const int measure = static_cast<int>(c.rate); // a whole number of cycles
        double sin_sum = 0.0;
        double cos_sum = 0.0;
        for (int n = 0; n < settle + measure; ++n)
        {
            double y = filter.tick(std::sin(omega * n));
            if (n >= settle)
            {
                sin_sum += y * std::sin(omega * n);
                cos_sum += y * std::cos(omega * n);
            }
        }
        double gain = 2.0 * std::hypot(sin_sum, cos_sum) / measure;
        EXPECT_NEAR(20.0 * std::log10(gain), -3.01, 0.1);
    }
}

TEST(OnePoleOneZeroDeathTest, StopsOnBrokenInvariant)
{
    struct DeathCase
    {
        const char* name;
        void (*run)();
        const char* expected;
    };
    const DeathCase death_cases[] = {
        {"ZeroCutoff", [] { (void)OnePoleOneZero::dc_blocker(0.0); },
         "^Normalized cutoff must be in \\(0, 0\\.5\\)\n"},
        {"NyquistCutoff", [] { (void)OnePoleOneZero::dc_blocker(0.5); },
         "^Normalized cutoff must be in \\(0, 0\\.5\\)\n"},
        {"NotANumber", [] { (void)OnePoleOneZero::dc_blocker(std::nan("")); },
         "^Normalized cutoff must be in \\(0, 0\\.5\\)\n"},
        {"PoleRoundsToOne", [] { (void)OnePoleOneZero::dc_blocker(1e-20); },
         "^DC blocker pole must be in \\[0, 1\\)\n"},
    };
    for (const DeathCase& c : death_cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.run(), c.expected);
    }
}

} // namespace core_filter_first_order_one_pole_one_zero_test
