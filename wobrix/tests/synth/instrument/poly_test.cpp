/*
 * Checks how a fixed pool of voices is allocated, stolen, released and mixed, first with a stub
 * voice of constant level and then with the real synthesis voice. Most tests follow one path:
 * note_on assigns a voice, render advances it chunk by chunk, note_off starts its release, and the
 * key, stage or samples show the result. Several tests build a fresh Poly for each render and
 * compare the samples with exact equality, so output must depend only on settings, controls and
 * event frames. The last tests drive the envelope and its parameters directly, then check that
 * invalid pool sizes stop the program.
 */
#include "wobrix/src/synth/instrument/poly.h"

#include "base/testing/alloc_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace synth_instrument_poly_test
{

using wobrix::core::Control;
using wobrix::synth::instrument::AdsrEnvelope;
using wobrix::synth::instrument::EnvelopeParams;
using wobrix::synth::instrument::EnvelopeStage;
using wobrix::synth::instrument::FilterMode;
using wobrix::synth::instrument::Poly;
using wobrix::synth::instrument::SynthVoice;
using wobrix::synth::instrument::VoiceControls;
using wobrix::synth::instrument::Waveform;

// Sets the times in seconds and the sustain level, and leaves the curve ratios at their defaults,
// which the timing test below takes to be 0.001.
EnvelopeParams envelope(float attack, float decay, float sustain, float release)
{
    EnvelopeParams params;
    params.attack = attack;
    params.decay = decay;
    params.sustain = sustain;
    params.release = release;
    return params;
}

// With zero times and full sustain this envelope jumps to 1 on its first step and drops to 0 on
// the first step after release.
const EnvelopeParams gate = envelope(0.0f, 0.0f, 1.0f, 0.0f);
// The release of one second is 48000 steps at 48 kHz, so a released voice stays occupied
// throughout the short renders here.
const EnvelopeParams long_release = envelope(0.0f, 0.0f, 1.0f, 1.0f);

// Constant controls that leave a note unfiltered for the purpose of a test.
struct OpenControls
{
    Control cutoff = Control::constant(20000.0f);
    Control resonance = Control::constant(static_cast<float>(M_SQRT1_2));
    Control envelope_amount = Control::constant(0.0f);
    Control pulse_width = Control::constant(0.5f);

    VoiceControls view() const { return {cutoff, resonance, envelope_amount, pulse_width}; }
};

// Lists the key of each voice in voice order, with all bits set for a free voice. A note using
// that value as its key would look free, so the tests keep to small keys.
std::vector<std::uint64_t> keys(const Poly<SynthVoice>& poly)
{
    std::vector<std::uint64_t> result;
    for (std::size_t i = 0; i < poly.voice_count(); ++i)
        result.push_back(poly.key(i).value_or(~std::uint64_t{0}));
    return result;
}

constexpr std::uint64_t none = ~std::uint64_t{0};

// A voice that plays a constant level and ends one chunk after its release, to check allocation and mixing
// apart from synthesis.
struct LevelVoice
{
    struct StartSettings
    {
        float level;
    };
    struct Controls
    {
        std::size_t frames;
    };

    // The arguments are ignored because the output depends only on the start level and the stage.
    LevelVoice(std::uint64_t, float) noexcept {}
    void start(const StartSettings& settings) noexcept
    {
        level = settings.level;
        stage = EnvelopeStage::sustain;
    }
    // Goes straight to idle, without the one chunk that release still plays.
    void silence() noexcept { stage = EnvelopeStage::idle; }
    void release() noexcept { stage = EnvelopeStage::release; }
    EnvelopeStage amplitude_stage() const noexcept { return stage; }
    // A releasing voice still fills this whole chunk at its level and turns idle only afterwards,
    // so the chunk length decides how long its tail lasts.
    void render(std::span<float> out, std::size_t, const Controls&) noexcept
    {
        std::fill(out.begin(), out.end(), stage == EnvelopeStage::idle ? 0.0f : level);
        if (stage == EnvelopeStage::release)
            stage = EnvelopeStage::idle;
    }
    // The shorter of the two lengths wins: controls for 8 frames and a request for 10 give 8.
    static std::size_t renderable_frames(const Controls& controls, std::size_t n) noexcept
    {
        return std::min(controls.frames, n);
    }

    float level = 0.0f;
    EnvelopeStage stage = EnvelopeStage::idle;
};

TEST(Poly, SumsVoicesAndFreesThemChunkByChunk)
{
    // With at most 4 frames per chunk, a request for 10 is rendered as 4, 4 and 2.
    Poly<LevelVoice> poly(4, 3, 48000.0f); // chunks of 4 frames
    poly.note_on(1, {0.5f});
    poly.note_on(2, {0.25f});
    // The filler 9 shows that render overwrites the buffer and does not add to it. The levels 0.5,
    // 0.25 and their sum are exact in binary, so equality is a fair check.
    std::vector<float> out(10, 9.0f);
    poly.render(out, {10});
    EXPECT_EQ(out, std::vector<float>(10, 0.75f));

    poly.note_off(1);
    poly.render(out, {8}); // the controls cover 8 of the 10 frames
    // Voice 0 plays through frames 0 to 3 and then goes idle, leaving 0.25 for frames 4 to 7.
    // Frames 8 and 9 lie beyond the controls and are cleared to 0.
    EXPECT_EQ(out, (std::vector<float>{0.75f, 0.75f, 0.75f, 0.75f, 0.25f, 0.25f, 0.25f, 0.25f, 0.0f, 0.0f}))
        << "the released voice ends after its first chunk";
    EXPECT_FALSE(poly.key(0).has_value());
    EXPECT_EQ(poly.key(1), 2u);
}

TEST(Poly, SilenceAllFreesEveryVoiceAtOnce)
{
    Poly<LevelVoice> poly(4, 3, 48000.0f);
    poly.note_on(1, {0.5f});
    poly.note_on(2, {0.25f});
    // This leaves one voice sustaining, one releasing and one never used, so silence_all meets all
    // three states.
    poly.note_off(2);
    {
        // The guard covers only silence_all, as the vectors made later in the test do allocate.
        vessik_testing::ScopedForbidAllocation forbid;
        poly.silence_all();
    }
    for (std::size_t i = 0; i < poly.voice_count(); ++i)
    {
        EXPECT_FALSE(poly.key(i).has_value());
        EXPECT_EQ(poly.voice(i).amplitude_stage(), EnvelopeStage::idle);
    }
    std::vector<float> out(4, 9.0f);
    poly.render(out, {4});
    EXPECT_EQ(out, std::vector<float>(4, 0.0f));
}

TEST(Poly, StealsTheOldestVoicePreferringReleasingOnes)
{
    Poly<SynthVoice> poly(64, 4, 48000.0f);
    // Four notes fill the four voices, so each further new key has to take a voice from another
    // note.
    for (std::uint64_t key = 10; key < 14; ++key)
        poly.note_on(key, {60.0f, 1.0f, long_release, gate});
    EXPECT_EQ(keys(poly), (std::vector<std::uint64_t>{10, 11, 12, 13}));

    poly.note_on(14, {60.0f, 1.0f, long_release, gate});
    EXPECT_EQ(keys(poly), (std::vector<std::uint64_t>{14, 11, 12, 13})) << "the oldest note-on goes";
    poly.note_on(15, {60.0f, 1.0f, long_release, gate});
    EXPECT_EQ(keys(poly), (std::vector<std::uint64_t>{14, 15, 12, 13}));

    // The newest note is releasing: it goes before older notes that still sound.
    poly.note_off(13);
    poly.note_on(16, {60.0f, 1.0f, long_release, gate});
    EXPECT_EQ(keys(poly), (std::vector<std::uint64_t>{14, 15, 12, 16}));
    // Start orders count note-ons from 0: keys 10 to 16 get 0 to 6, and the newest note sits in
    // voice 3.
    EXPECT_EQ(poly.start_order(3), 6u);
    // Nothing has been rendered since the note-on, so even an attack of zero length has not been
    // stepped through yet.
    EXPECT_EQ(poly.voice(3).amplitude_envelope().stage(), EnvelopeStage::attack);
}

TEST(Poly, RestartsASoundingKeyWithoutReleaseTail)
{
    OpenControls controls;
    std::vector<float> out(256);
    Poly<SynthVoice> poly(64, 3, 48000.0f);
    // An attack of 0.1 s lasts 4800 samples at 48 kHz, so after 256 frames the level is above 0
    // but still rising. That makes a restart from 0 visible.
    const EnvelopeParams slow_attack = envelope(0.1f, 0.0f, 1.0f, 1.0f);
    poly.note_on(1, {60.0f, 1.0f, slow_attack, gate});
    poly.note_on(5, {64.0f, 1.0f, slow_attack, gate});
    poly.render(out, controls.view());
    ASSERT_GT(poly.voice(1).amplitude_envelope().value(), 0.0f);

    poly.note_on(5, {64.0f, 1.0f, slow_attack, gate});
    // The repeated key takes its own voice again although the third is free, so one key never
    // holds two voices here.
    EXPECT_EQ(keys(poly), (std::vector<std::uint64_t>{1, 5, none}));
    // The restart counts as a new note-on: orders 0 and 1 went to the first two, so this one gets
    // 2.
    EXPECT_EQ(poly.start_order(1), 2u);
    EXPECT_EQ(poly.voice(1).amplitude_envelope().stage(), EnvelopeStage::attack);
    EXPECT_EQ(poly.voice(1).amplitude_envelope().value(), 0.0f) << "silenced, then started from 0";
}

TEST(Poly, NoteOffReleasesOnceAndIgnoresUnknownKeys)
{
    OpenControls controls;
    std::vector<float> out(64);
    Poly<SynthVoice> poly(64, 2, 44100.0f);
    poly.note_on(7, {60.0f, 1.0f, long_release, long_release});
    // Rendering first brings the envelopes up to full level, so the release has something to fall
    // from.
    poly.render(out, controls.view());

    poly.note_off(7);
    EXPECT_EQ(poly.voice(0).amplitude_envelope().stage(), EnvelopeStage::release);
    EXPECT_EQ(poly.voice(0).filter_envelope().stage(), EnvelopeStage::release);
    poly.render(out, controls.view());
    // No frames are rendered after this reading, so the later comparison can demand exactly the
    // same level.
    const float released = poly.voice(0).amplitude_envelope().value();
    EXPECT_LT(released, 1.0f);

    poly.note_off(7);
    poly.note_off(99);
    EXPECT_EQ(poly.voice(0).amplitude_envelope().stage(), EnvelopeStage::release);
    EXPECT_EQ(poly.voice(0).amplitude_envelope().value(), released);
    // A releasing voice keeps its key until its release has ended.
    EXPECT_EQ(keys(poly), (std::vector<std::uint64_t>{7, none}));
}

TEST(Poly, FreesAVoiceOnceItsReleaseEnds)
{
    OpenControls controls;
    std::vector<float> out(64);
    Poly<SynthVoice> poly(64, 2, 48000.0f);
    poly.note_on(3, {60.0f, 1.0f, gate, gate});
    poly.render(out, controls.view());
    // The release time is 0, so the envelope becomes idle within the next render and that same
    // render frees the voice.
    poly.note_off(3);
    poly.render(out, controls.view());
    EXPECT_EQ(keys(poly), (std::vector<std::uint64_t>{none, none}));
    EXPECT_TRUE(poly.voice(0).amplitude_envelope().is_idle());
}

TEST(Poly, PitchSetsThePhaseIncrement)
{
    struct Case
    {
        float pitch;
        float frequency;
    };
    for (float rate : {44100.0f, 48000.0f})
    {
        // Pitch 69 is 440 Hz and 12 semitones double or halve it, so 81 gives 880 Hz and 57 gives
        // 220 Hz.
        for (Case c : {Case{69.0f, 440.0f}, Case{81.0f, 880.0f}, Case{57.0f, 220.0f}})
        {
            SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " rate " << rate);
            Poly<SynthVoice> poly(16, 1, rate);
            poly.note_on(1, {c.pitch, 0.8f, gate, gate});
            // The increment is in cycles per sample, for example 440 / 44100, or about 0.00998. It
            // is already set by note_on, before any rendering.
            EXPECT_FLOAT_EQ(poly.voice(0).phase_increment(), c.frequency / rate);
            EXPECT_EQ(poly.voice(0).gain(), 0.8f);
        }
    }
}

// Rising zero crossings, interpolated between samples, give the frequency to far better than 0.5 Hz over a
// second; every waveform but noise crosses upward once per cycle.
double measure_frequency(const std::vector<float>& signal, double rate)
{
    std::vector<double> crossings;
    // A crossing needs a strictly negative sample followed by one at or above 0, so the divisor
    // below cannot be 0. Going from -0.25 to 0.75 places the crossing 0.25 of a sample after the
    // first.
    for (std::size_t n = 1; n < signal.size(); ++n)
        if (signal[n - 1] < 0.0f && signal[n] >= 0.0f)
            crossings.push_back(static_cast<double>(n - 1) + signal[n - 1] / (signal[n - 1] - signal[n]));
    // A single crossing spans no whole cycle, so silence or a very short signal reports 0 Hz.
    if (crossings.size() < 2)
        return 0.0;
    // The crossings enclose one cycle fewer than their number. Dividing by the distance between
    // first and last spreads the error of those two over the whole signal.
    return static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front()) * rate;
}

// Renders one second in blocks of the given sizes (cycled), as the subtractive processor does.
std::vector<float> render_note(Waveform waveform, float pitch, float rate, std::vector<std::size_t> blocks)
{
    OpenControls controls;
    Poly<SynthVoice> poly(512, 4, rate);
    // Each voice gets the waveform and mode, so the result does not depend on which one note_on
    // picks.
    for (std::size_t i = 0; i < poly.voice_count(); ++i)
    {
        poly.voice(i).set_waveform(waveform);
        poly.voice(i).set_filter_mode(FilterMode::low_pass);
    }
    poly.note_on(9, {pitch, 0.5f, gate, gate});
    std::vector<float> signal(static_cast<std::size_t>(rate));
    for (std::size_t start = 0, b = 0; start < signal.size(); ++b)
    {
        // The last block is cut to the samples that remain, so the signal ends after exactly one
        // second.
        std::size_t n = std::min(blocks[b % blocks.size()], signal.size() - start);
        poly.render(std::span<float>(signal).subspan(start, n), controls.view());
        start += n;
    }
    return signal;
}

TEST(Poly, RenderedNoteHasItsPitchFrequency)
{
    std::mt19937 rng(4);
    // The lower bound 1 keeps render_note moving forward. Sizes above 512 exceed its Poly's block
    // length and make render split a request. The fixed seed repeats the same sizes on each run.
    std::uniform_int_distribution<std::size_t> random_block(1, 700);
    std::vector<std::size_t> random_blocks(64);
    for (std::size_t& b : random_blocks)
        b = random_block(rng);
    const std::vector<std::vector<std::size_t>> block_plans = {{1}, {64}, {512}, random_blocks};

    for (float rate : {44100.0f, 96000.0f})
        for (Waveform waveform : {Waveform::sine, Waveform::saw, Waveform::square, Waveform::triangle})
            for (float pitch : {45.5f, 69.0f, 100.0f})
            {
                // Pitch 45.5 gives about 113.2 Hz and pitch 100 about 2637 Hz.
                double expected = 440.0 * std::exp2((pitch - 69.0) / 12.0);
                // Rotates through the block plans instead of trying each with every note. The
                // pitch is truncated first: 45 and 69 both leave 1 modulo 4 and 100 leaves 0, and
                // the waveform's number shifts the choice.
                const auto& blocks = block_plans[(static_cast<int>(waveform) + static_cast<int>(pitch)) % 4];
                SCOPED_TRACE(testing::Message()
                             << "rate " << rate << " waveform " << static_cast<int>(waveform) << " pitch "
                             << pitch << " block plan size " << blocks.size());
                EXPECT_NEAR(measure_frequency(render_note(waveform, pitch, rate, blocks), rate), expected,
                            0.5);
            }
}

// A sweeping cutoff, resonance, filter envelope, decay and a note-off, rendered whole, in blocks of several
// sizes and through a Poly whose scratch block is smaller than the request: all must agree sample for sample,
// which shows that controls are read at the output frame and that chunking carries voice state over.
TEST(Poly, RenderIsIndependentOfBlockAndChunkSizes)
{
    constexpr std::size_t frames = 3000;
    constexpr std::size_t note_off_frame = 1500;
    std::vector<float> cutoff(frames);
    // The cutoff rises by 3 Hz per frame from 200 to 9197 Hz, so reading it even one frame off
    // would change the filter input.
    for (std::size_t n = 0; n < frames; ++n)
        cutoff[n] = 200.0f + 3.0f * static_cast<float>(n);
    const EnvelopeParams amplitude = envelope(0.002f, 0.01f, 0.4f, 0.05f);
    const EnvelopeParams filter = envelope(0.001f, 0.02f, 0.2f, 0.05f);

    auto render = [&](std::size_t max_block, std::size_t block, float rate)
    {
        Poly<SynthVoice> poly(max_block, 3, rate);
        for (std::size_t i = 0; i < poly.voice_count(); ++i)
        {
            poly.voice(i).set_waveform(Waveform::saw);
            poly.voice(i).set_filter_mode(FilterMode::band_pass);
        }
        poly.note_on(1, {57.0f, 1.0f, amplitude, filter});
        // Only key 1 is released later, so the second half mixes a releasing voice with one that
        // is still held.
        poly.note_on(2, {64.3f, 0.7f, amplitude, filter});
        std::vector<float> out(frames);
        // Blocks end at the note-off, as the owner renders up to each event's frame.
        for (std::size_t start = 0; start < frames;)
        {
            // With blocks of 333 the fifth would run from 1332 to 1665, but it is cut at 1500.
            // Some block therefore starts exactly at the note-off frame whatever the size, and the
            // note-off happens once.
            std::size_t end = std::min(start + block, start < note_off_frame ? note_off_frame : frames);
            if (start == note_off_frame)
                poly.note_off(1);
            // The control is cut to the same range as the output, because a per-frame control is
            // indexed from the start of each block.
            Control c = Control::per_frame(std::span<const float>(cutoff).subspan(start, end - start));
            Control q = Control::constant(3.0f);
            Control amount = Control::constant(24.0f);
            Control width = Control::constant(0.3f);
            poly.render(std::span<float>(out).subspan(start, end - start),
                        VoiceControls{c, q, amount, width});
            start = end;
        }
        return out;
    };

    for (float rate : {44100.0f, 48000.0f})
    {
        const std::vector<float> reference = render(frames, frames, rate);
        // The first pair splits only inside Poly and the second renders frame by frame. The last
        // does both: 333 frames become chunks of 100, 100, 100 and 33.
        for (auto [max_block, block] :
             {std::pair<std::size_t, std::size_t>{64, frames}, {512, 1}, {512, 64}, {512, 512}, {100, 333}})
        {
            SCOPED_TRACE(testing::Message()
                         << "rate " << rate << " max block " << max_block << " block " << block);
            EXPECT_EQ(render(max_block, block, rate), reference);
        }
    }
}

TEST(Poly, FilterEnvelopeAmountShiftsCutoffBySemitones)
{
    // At full filter envelope, 12 semitones double the cutoff exactly, so both renders match bit for bit.
    auto render = [](float cutoff, float amount)
    {
        Poly<SynthVoice> poly(256, 1, 48000.0f);
        poly.voice(0).set_waveform(Waveform::saw);
        // The second gate is the filter envelope. It is at full level from its first step, so the
        // whole amount applies to each frame.
        poly.note_on(1, {48.0f, 1.0f, gate, gate});
        Control c = Control::constant(cutoff);
        Control q = Control::constant(2.0f);
        Control a = Control::constant(amount);
        Control w = Control::constant(0.5f);
        std::vector<float> out(256);
        poly.render(out, VoiceControls{c, q, a, w});
        return out;
    };
    EXPECT_EQ(render(1000.0f, 12.0f), render(2000.0f, 0.0f));
    // Guards against a pass in which the amount has no effect at all.
    EXPECT_NE(render(1000.0f, 12.0f), render(1000.0f, 0.0f));
}

// A NaN control stands for a value the voice can render: cutoff the upper limit (0.49 × rate, 19600 Hz at
// 40 kHz, below the 20 kHz bound so that a finite cutoff can match it), envelope amount 0, Q its lower
// bound. Each pair renders bit for bit alike, finite, with a moving filter envelope.
TEST(Poly, NotANumberControlsRenderAsTheirStandIns)
{
    const float nan = std::nanf("");
    struct Case
    {
        const char* name;
        float cutoff, q, amount;          // with a NaN
        float cutoff_as, q_as, amount_as; // what it renders as
    };
    // The row with an envelope shows that the cutoff is replaced before the envelope shifts it: at
    // full level, -24 semitones take 19600 Hz down to 4900 Hz.
    const Case cases[] = {
        {"cutoff", nan, 2.0f, 0.0f, 19600.0f, 2.0f, 0.0f},
        {"cutoff with envelope", nan, 2.0f, -24.0f, 19600.0f, 2.0f, -24.0f},
        {"amount", 1000.0f, 2.0f, nan, 1000.0f, 2.0f, 0.0f},
        {"q", 1000.0f, nan, 12.0f, 1000.0f, 0.1f, 12.0f},
    };
    auto render = [](float cutoff, float q, float amount)
    {
        Poly<SynthVoice> poly(256, 1, 40000.0f);
        poly.voice(0).set_waveform(Waveform::saw);
        // Attack and decay of the filter envelope take at most 80 samples each at 40 kHz, so 512
        // frames cover both movements and the sustain.
        poly.note_on(1, {57.0f, 1.0f, gate, envelope(0.002f, 0.002f, 0.3f, 0.0f)});
        Control c = Control::constant(cutoff);
        Control r = Control::constant(q);
        Control a = Control::constant(amount);
        Control w = Control::constant(0.5f);
        std::vector<float> out(512);
        poly.render(out, VoiceControls{c, r, a, w});
        return out;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<float> with_nan = render(c.cutoff, c.q, c.amount);
        EXPECT_EQ(with_nan, render(c.cutoff_as, c.q_as, c.amount_as));
        // Equality already fails on a NaN, which differs even from itself, but two matching
        // infinities would pass it.
        for (float x : with_nan)
            ASSERT_TRUE(std::isfinite(x));
    }
}

TEST(Poly, VelocityScalesTheVoice)
{
    auto render = [](float velocity)
    {
        OpenControls controls;
        Poly<SynthVoice> poly(128, 1, 44100.0f);
        poly.voice(0).set_waveform(Waveform::triangle);
        poly.note_on(1, {60.0f, velocity, envelope(0.001f, 0.0f, 1.0f, 0.0f), gate});
        std::vector<float> out(128);
        poly.render(out, controls.view());
        return out;
    };
    const std::vector<float> full = render(1.0f);
    const std::vector<float> half = render(0.5f);
    // Multiplying by 0.5 only lowers the binary exponent, so exact equality holds when velocity
    // acts as a plain gain on the finished voice.
    for (std::size_t n = 0; n < full.size(); ++n)
        ASSERT_EQ(half[n], full[n] * 0.5f) << "sample " << n;
}

TEST(Poly, RendersOnlyAsFarAsTheShortestPerFrameControl)
{
    OpenControls controls;
    std::vector<float> cutoff(100, 5000.0f);
    // Only the cutoff has a length. Its 100 frames limit the render to chunks of 64 and 36,
    // although 256 frames are requested.
    controls.cutoff = Control::per_frame(cutoff);
    Poly<SynthVoice> poly(64, 1, 48000.0f);
    poly.voice(0).set_waveform(Waveform::square);
    poly.note_on(1, {60.0f, 1.0f, gate, gate});
    std::vector<float> out(256, 9.0f);
    poly.render(out, controls.view());
    // The sum of squares shows that the first 100 frames carry sound, so a render that merely
    // cleared everything would fail.
    float energy = 0.0f;
    for (std::size_t n = 0; n < 100; ++n)
        energy += out[n] * out[n];
    EXPECT_GT(energy, 1.0f);
    for (std::size_t n = 100; n < out.size(); ++n)
        ASSERT_EQ(out[n], 0.0f) << "sample " << n;
}

TEST(Poly, NotesAndRenderingDoNotAllocate)
{
    OpenControls controls;
    std::vector<float> out(1024);
    Poly<SynthVoice> poly(256, 8, 48000.0f);
    // Declared after the buffer and the Poly, whose construction may allocate; from here to the
    // end of the test nothing may.
    vessik_testing::ScopedForbidAllocation forbid;
    // Twenty keys on eight voices also cover stealing, and releasing each third key covers taking
    // a voice in its release.
    for (std::uint64_t key = 0; key < 20; ++key)
    {
        poly.note_on(key, {40.0f + static_cast<float>(key), 0.5f, long_release, long_release});
        poly.render(out, controls.view());
        if (key % 3 == 0)
            poly.note_off(key);
    }
}

// Each exponential stage aims 0.001 beyond its target, so it ends after ln((distance + r) / r) / ln((1 + r) /
// r) of its time: exactly its time for attack from 0 and release from 1, a little less for a decay to 0.3.
// f32 rounding near the slow end of the curve shifts the last step by well under 1 %.
TEST(AdsrEnvelope, TimedStagesEndAfterTheirTime)
{
    constexpr double r = 0.001;
    constexpr float sustain = 0.3f;
    for (float rate : {44100.0f, 96000.0f})
    {
        for (float seconds : {0.001f, 0.01f, 0.25f})
        {
            SCOPED_TRACE(testing::Message() << "rate " << rate << " seconds " << seconds);
            const double samples = static_cast<double>(seconds) * rate;
            // The decay falls by 0.7, so its share of the time is ln(701) / ln(1001), about 0.948.
            // At 44100 Hz, 0.25 s is 11025 samples, and the decay ends after roughly 10457.
            const double decay_samples =
                samples * std::log((1.0 - sustain + r) / r) / std::log((1.0 + r) / r);
            // One whole step is allowed for rounding to samples, plus 1 % for the drift of the
            // curve.
            auto tolerance = [](double expected) { return 1.0 + 0.01 * expected; };
            // The limit, about twice the expected count, stops the loop if a stage never ends; the
            // count is then far outside the tolerance and the check fails.
            auto count_steps = [](AdsrEnvelope& envelope, EnvelopeStage stage, double limit)
            {
                int n = 0;
                while (envelope.stage() == stage && n < limit)
                    envelope.step(), ++n;
                return n;
            };

            AdsrEnvelope attack(rate);
            attack.set_params(envelope(seconds, 0.0f, 1.0f, 0.0f));
            attack.enter_attack();
            EXPECT_NEAR(count_steps(attack, EnvelopeStage::attack, 2 * samples + 10), samples,
                        tolerance(samples));
            // The curve aims at 1.001, so this shows that the level is set to exactly 1 when the
            // stage ends.
            EXPECT_EQ(attack.value(), 1.0f);

            AdsrEnvelope decay(rate);
            decay.set_params(envelope(0.0f, seconds, sustain, 0.0f));
            decay.enter_attack();
            decay.step(); // instant attack, now in decay at 1
            EXPECT_NEAR(count_steps(decay, EnvelopeStage::decay, 2 * samples + 10), decay_samples,
                        tolerance(decay_samples));
            EXPECT_EQ(decay.stage(), EnvelopeStage::sustain);
            EXPECT_EQ(decay.value(), sustain);

            AdsrEnvelope release(rate);
            release.set_params(envelope(0.0f, 0.0f, 1.0f, seconds));
            release.enter_attack();
            // The first step completes the attack and the second the decay, so the release starts
            // from exactly 1 and takes its full time.
            release.step();
            release.step(); // at sustain 1
            release.enter_release();
            EXPECT_NEAR(count_steps(release, EnvelopeStage::release, 2 * samples + 10), samples,
                        tolerance(samples));
            EXPECT_TRUE(release.is_idle());
            EXPECT_EQ(release.value(), 0.0f);
        }
    }
}

TEST(AdsrEnvelope, ZeroTimesCompleteInOneStep)
{
    AdsrEnvelope envelope_zero_sustain(48000.0f);
    envelope_zero_sustain.set_params(envelope(0.0f, 0.0f, 0.0f, 0.0f));
    envelope_zero_sustain.enter_attack();
    // The step returns the peak and already moves on to decay, so a zero attack still yields one
    // sample at 1 before the drop to a sustain of 0.
    EXPECT_EQ(envelope_zero_sustain.step(), 1.0f) << "full level on the first sample";
    EXPECT_EQ(envelope_zero_sustain.stage(), EnvelopeStage::decay);
    EXPECT_EQ(envelope_zero_sustain.step(), 0.0f);
    EXPECT_EQ(envelope_zero_sustain.stage(), EnvelopeStage::sustain);
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(envelope_zero_sustain.step(), 0.0f);
    EXPECT_EQ(envelope_zero_sustain.stage(), EnvelopeStage::sustain) << "held until note-off";

    AdsrEnvelope unset(48000.0f);
    unset.enter_attack();
    EXPECT_EQ(unset.step(), 1.0f) << "an envelope never set acts as an instant gate";
    // The release is entered after a single step, without waiting for sustain, and still falls
    // from 1 to 0 in one step.
    unset.enter_release();
    EXPECT_EQ(unset.step(), 0.0f);
    EXPECT_TRUE(unset.is_idle());
}

TEST(EnvelopeParams, ReadsControlsAtTheFrameAndClampsThem)
{
    // Frame 0 keeps the attack of 0.5 and cuts the sustain of 1.5 to 1. Frame 1 raises both
    // negative values to 0.
    const std::vector<float> attack{0.5f, -1.0f};
    const std::vector<float> sustain{1.5f, -0.2f};
    for (std::size_t frame : {0u, 1u})
    {
        EnvelopeParams params =
            EnvelopeParams::at(Control::per_frame(attack), Control::constant(std::nanf("")),
                               Control::per_frame(sustain), Control::constant(0.25f), frame);
        EXPECT_EQ(params.attack, frame == 0 ? 0.5f : 0.0f);
        EXPECT_EQ(params.decay, 0.0f) << "not a number becomes 0";
        EXPECT_EQ(params.sustain, frame == 0 ? 1.0f : 0.0f);
        EXPECT_EQ(params.release, 0.25f);
        // A second call is needed because the first one uses its sustain input to test the range.
        EXPECT_EQ(EnvelopeParams::at(Control::per_frame(attack), Control::constant(0.0f),
                                     Control::constant(std::nanf("")), Control::constant(0.0f), frame)
                      .sustain,
                  0.0f)
            << "not a number becomes the lower bound";
        // No control feeds the ratios, so they keep the value that the timing test calls r.
        EXPECT_EQ(params.attack_ratio, 0.001f);
        EXPECT_EQ(params.decay_ratio, 0.001f);
        EXPECT_EQ(params.release_ratio, 0.001f);
    }
}

TEST(PolyDeathTest, StopsOnBrokenInvariant)
{
    struct Case
    {
        const char* name;
        // Lambdas without captures convert to plain function pointers, so each case can sit in a
        // simple table.
        void (*run)();
        const char* expected;
    };
    // The anchor and the final newline tie each pattern to a whole message at the start of the
    // error output. The second case breaks both rules, so its message shows that the block length
    // is checked first.
    const Case cases[] = {
        {"ZeroMaxBlock", [] { Poly<SynthVoice> poly(0, 4, 48000.0f); },
         "^a Poly needs a non-zero max_block_len\n"},
        {"ZeroMaxBlockCheckedFirst", [] { Poly<SynthVoice> poly(0, 0, 48000.0f); },
         "^a Poly needs a non-zero max_block_len\n"},
        {"NoVoices", [] { Poly<SynthVoice> poly(64, 0, 48000.0f); }, "^a Poly needs at least one voice\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The statement runs in a child process, so its death leaves this loop free to go on to
        // the next case.
        EXPECT_DEATH(c.run(), c.expected);
    }
}

} // namespace synth_instrument_poly_test
