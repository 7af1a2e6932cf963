// SubtractiveOperator: each waveform at its note's frequency, output independent of the block split, attack
// timing, voice stealing, events at one offset, note restarts, reset, gain, and NaN parameters that neither
// stop nor leave the output non-finite.

#include "base/testing/alloc_counter.h"
#include "corvane/src/ops/subtractive.h"
#include "corvane/tests/ops/harness.h"
#include "corvane/tests/ops/note_events.h"
#include "corvane/tests/ops/param_ref.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace ops_subtractive_test
{

using namespace corvane_test;
namespace ops = tarnel::ops;
using wobrix::synth::instrument::EnvelopeStage;
using wobrix::synth::instrument::Poly;
using wobrix::synth::instrument::SynthVoice;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Input ports past the notes.
enum Port : std::size_t
{
    attack = 1,
    decay = 2,
    sustain = 3,
    release = 4,
    gain = 5,
    waveform = 6,
    pulse_width = 7,
    filter_mode = 8,
    cutoff = 9,
    q = 10,
    amount = 11,
    filter_attack = 12,
    filter_decay = 13,
    filter_sustain = 14,
    filter_release = 15,
};

// The parameter inputs: one value each (a uniform view) unless a test gives one per frame. By default a gate
// envelope, unit gain, a sine and an open low-pass filter.
struct Params
{
    std::array<std::vector<float>, 16> values{{{},
                                               {0.0f},
                                               {0.0f},
                                               {1.0f},
                                               {0.0f},
                                               {1.0f},
                                               {0.0f},
                                               {0.5f},
                                               {0.0f},
                                               {20000.0f},
                                               {0.7071f},
                                               {0.0f},
                                               {0.0f},
                                               {0.0f},
                                               {1.0f},
                                               {0.0f}}};

    Params& set(Port port, std::vector<float> value)
    {
        values[port] = std::move(value);
        return *this;
    }

    std::vector<DataRef> inputs(const NoteEvents& notes) const
    {
        std::vector<DataRef> refs{notes.ref()};
        for (std::size_t p = 1; p < values.size(); ++p)
            refs.push_back(param_ref(values[p]));
        return refs;
    }
};

Processor synth(float rate, std::uint64_t voices = 16)
{
    return processor_of(ops::Operator(ops::SubtractiveOperator{voices}), rate);
}

Poly<SynthVoice>& poly_of(ProcessorRun& run)
{
    return static_cast<corvane::ops::SubtractiveState*>(run.state())->poly;
}

// `frames` frames of output in blocks of `block`.
std::vector<float> render(ProcessorRun& run, const Params& params, const NoteEvents& notes,
                          std::size_t frames, std::size_t block)
{
    HostStream<float> out(1, frames, 99.0f);
    std::vector<DataRef> inputs = params.inputs(notes);
    std::vector<DataMut> outputs{out.mut()};
    EXPECT_TRUE(run.run(inputs, outputs, frames, block));
    return out.values;
}

std::vector<float> render(float rate, const Params& params, const std::vector<NoteEvent>& events,
                          std::size_t frames, std::size_t block)
{
    ProcessorRun run(synth(rate), rate);
    NoteEvents notes(events);
    return render(run, params, notes, frames, block);
}

// The frequency from the upward zero crossings, each placed between its two frames.
double zero_crossing_frequency(const std::vector<float>& x, float rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            double at = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (crossings++ == 0)
                first = at;
            last = at;
        }
    return crossings < 2 ? 0.0 : (crossings - 1) * static_cast<double>(rate) / (last - first);
}

class Subtractive : public testing::Test
{
protected:
    void SetUp() override { install_test_engine_kinds(); }
};

TEST_F(Subtractive, EachWaveformRendersItsNotesFrequency)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            for (float code : {0.0f, 1.0f, 2.0f, 3.0f})
                for (float pitch : {57.0f, 81.0f}) // 220 and 880 Hz
                {
                    SCOPED_TRACE(testing::Message() << "waveform " << code << ", pitch " << pitch);
                    Params params;
                    params.set(waveform, {code});
                    std::vector<float> out = render(rate, params, {note_on(0, 1, pitch)}, 4800, block);
                    double expected = 440.0 * std::exp2((pitch - 69.0) / 12.0);
                    EXPECT_NEAR(zero_crossing_frequency(out, rate), expected, expected * 1e-3);
                }
        });
}

TEST_F(Subtractive, NoiseIsNeitherSilentNorPeriodic)
{
    Params params;
    params.set(waveform, {4.0f});
    std::vector<float> out = render(48000.0f, params, {note_on(0, 1, 69.0f)}, 4800, 512);
    double energy = 0.0;
    for (float x : out)
        energy += static_cast<double>(x) * x;
    EXPECT_GT(std::sqrt(energy / static_cast<double>(out.size())), 0.3);
    EXPECT_GT(std::fabs(zero_crossing_frequency(out, 48000.0f) - 440.0), 100.0);
}

// Notes at frames of their own, overlapping, restarted, released and stolen (4 voices), under moving cutoff,
// envelope amount, pulse width and gain: every split into blocks renders the same samples as one block. (The
// filter envelope releases faster than the amplitude: a voice freed with its filter envelope still moving
// keeps stepping it to the end of the render call, which makes the level a reused voice starts its filter
// attack from depend on where blocks end.)
TEST_F(Subtractive, RendersTheSameForEveryBlockSplit)
{
    constexpr std::size_t frames = 4096;
    std::vector<float> sweep(frames), amount_ramp(frames), width(frames), gain_ramp(frames);
    for (std::size_t f = 0; f < frames; ++f)
    {
        float x = static_cast<float>(f) / frames;
        sweep[f] = 200.0f + 8000.0f * x;
        amount_ramp[f] = 24.0f * (1.0f - x);
        width[f] = 0.1f + 0.8f * x;
        gain_ramp[f] = 0.25f + x;
    }
    const std::vector<NoteEvent> events = {
        note_on(0, 1, 48.0f, 0.9f),
        note_on(3, 2, 55.0f, 0.5f),
        note_on(70, 3, 60.0f),
        note_off(200, 2),
        note_on(200, 4, 64.5f, 0.7f),
        note_on(513, 5, 67.0f),
        note_on(513, 1, 43.0f, 0.3f),
        note_off(1000, 3),
        note_off(1000, 3),
        note_on(1500, 6, 72.0f),
        note_off(2047, 4),
        note_on(2048, 7, 36.0f),
        note_off(3000, 1),
        note_off(3001, 99),
        note_on(4095, 8, 80.0f),
    };
    for (float code : {1.0f, 2.0f})
    {
        SCOPED_TRACE(testing::Message() << "waveform " << code);
        Params params;
        params.set(waveform, {code})
            .set(cutoff, sweep)
            .set(q, {3.0f})
            .set(amount, amount_ramp)
            .set(pulse_width, width)
            .set(gain, gain_ramp)
            .set(attack, {0.003f})
            .set(decay, {0.01f})
            .set(sustain, {0.6f})
            .set(release, {0.004f})
            .set(filter_attack, {0.002f})
            .set(filter_decay, {0.02f})
            .set(filter_sustain, {0.2f})
            .set(filter_release, {0.002f});
        for (float rate : rates)
        {
            ProcessorRun whole_run(synth(rate, 4), rate);
            NoteEvents notes(events);
            const std::vector<float> whole = render(whole_run, params, notes, frames, frames);
            double energy = 0.0;
            for (float x : whole)
                energy += static_cast<double>(x) * x;
            ASSERT_GT(energy, 10.0);
            for (std::size_t block : block_sizes())
            {
                SCOPED_TRACE(testing::Message() << "rate " << rate << ", block " << block);
                ProcessorRun run(synth(rate, 4), rate);
                ASSERT_EQ(render(run, params, notes, frames, block), whole);
            }
        }
    }
}

// The attack rises alike whatever the sustain level; with no decay time, the frame after the attack reaches 1
// already holds the sustain level. So renders with sustain 1 and 0.5 first differ attack × rate frames after
// the note (at least one: a zero attack completes in one frame).
TEST_F(Subtractive, AttackEndsWithinAFrameOfItsTime)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            for (float seconds : {0.0f, 0.005f, 0.02f})
            {
                SCOPED_TRACE(testing::Message() << "attack " << seconds);
                constexpr std::size_t at = 100;
                Params params;
                params.set(waveform, {2.0f}).set(attack, {seconds});
                std::vector<float> full = render(rate, params, {note_on(at, 1, 60.0f)}, 2000, block);
                std::vector<float> half =
                    render(rate, params.set(sustain, {0.5f}), {note_on(at, 1, 60.0f)}, 2000, block);
                std::size_t first_difference = 0;
                while (first_difference < full.size() && full[first_difference] == half[first_difference])
                    ++first_difference;
                EXPECT_NEAR(static_cast<double>(first_difference - at),
                            std::max(1.0, static_cast<double>(seconds * rate)), 1.0);
            }
        });
}

// All 16 voices busy: a new note takes the oldest releasing voice, and only when none releases the oldest
// sounding one.
TEST_F(Subtractive, StealsTheOldestReleasingVoiceBeforeTheOldestSoundingOne)
{
    std::vector<NoteEvent> events;
    for (std::int64_t id = 1; id <= 16; ++id)
        events.push_back(note_on(static_cast<std::uint32_t>(id), id, 40.0f + static_cast<float>(id)));
    events.push_back(note_off(20, 5));
    events.push_back(note_off(21, 3));
    events.push_back(note_on(30, 100, 70.0f));
    events.push_back(note_on(31, 101, 71.0f));
    events.push_back(note_on(32, 102, 72.0f));
    for_each_rate_and_block(
        [&](float rate, std::size_t block)
        {
            Params params;
            params.set(release, {1.0f});
            ProcessorRun run(synth(rate), rate);
            NoteEvents notes(events);
            render(run, params, notes, 64, block);
            const Poly<SynthVoice>& poly = poly_of(run);
            EXPECT_EQ(poly.key(2), 100u) << "id 3 started before id 5";
            EXPECT_EQ(poly.key(4), 101u);
            EXPECT_EQ(poly.key(0), 102u) << "the oldest sounding note, once none releases";
            EXPECT_EQ(poly.key(1), 2u);
            EXPECT_EQ(poly.start_order(0), 18u);
        });
}

// A note on and its note off at one offset: the voice starts and releases at once, with no frame rendered
// between, so a release from level 0 ends it silently. One frame later the release has a level to fall from.
TEST_F(Subtractive, OnAndOffAtOneOffsetRenderNothingBetweenThem)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            Params params;
            params.set(waveform, {2.0f}).set(release, {0.01f});
            std::vector<float> same =
                render(rate, params, {note_on(50, 1, 60.0f), note_off(50, 1)}, 1024, block);
            EXPECT_EQ(same, std::vector<float>(1024, 0.0f));
            std::vector<float> later =
                render(rate, params, {note_on(50, 1, 60.0f), note_off(51, 1)}, 1024, block);
            EXPECT_NE(later[100], 0.0f);
        });
}

// An output range shorter than the input range: an event past the output's end is applied after its last
// frame and reads its envelope settings at that last frame.
TEST_F(Subtractive, EventPastTheEndIsHandledAtTheLastFrame)
{
    const Processor synth_processor = synth(48000.0f);
    ProcessorRun run(synth_processor, 48000.0f);
    NoteEvents notes({note_on(6, 1, 60.0f)});
    Params params;
    params.set(attack, {0.0f, 0.0f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f});
    std::vector<DataRef> inputs = params.inputs(notes);
    HostStream<float> out(1, 4, 99.0f);
    std::vector<DataMut> outputs{out.mut()};
    tarnel::run::ProcessorCtx ctx{inputs, 0, 8, outputs, 0, 4};
    {
        vessik_testing::ScopedForbidAllocation forbid;
        ASSERT_TRUE(synth_processor.process(ctx, run.state(), run.context()));
    }
    EXPECT_EQ(out.values, std::vector<float>(4, 0.0f));
    const Poly<SynthVoice>& poly = poly_of(run);
    ASSERT_EQ(poly.key(0), 1u);
    EXPECT_EQ(poly.voice(0).amplitude_stage(), EnvelopeStage::attack);
    // The attack read at frame 3 (0.25 s) rises slowly; read at any other frame (0 s) it would be full at
    // once.
    HostStream<float> more(1, 72);
    outputs = {more.mut()};
    params.set(attack, {0.25f});
    inputs = params.inputs(notes);
    ASSERT_TRUE(run.block(inputs, outputs, 8, 72));
    float peak = 0.0f;
    for (std::size_t f = 8; f < 72; ++f)
        peak = std::max(peak, std::fabs(more.values[f]));
    EXPECT_GT(peak, 0.0f);
    EXPECT_LT(peak, 0.05f);
}

// A note on for a sounding id cuts that voice (no release tail) and starts on the first free voice.
TEST_F(Subtractive, NoteOnForASoundingIdCutsIt)
{
    Params params;
    params.set(attack, {1.0f}).set(release, {1.0f});
    ProcessorRun run(synth(48000.0f), 48000.0f);
    NoteEvents notes({note_on(0, 1, 60.0f), note_on(1, 2, 62.0f), note_on(2, 7, 64.0f), note_on(3, 1, 65.0f),
                      note_on(5, 7, 67.0f)});
    render(run, params, notes, 16, 16);
    const Poly<SynthVoice>& poly = poly_of(run);
    // id 1 restarted on voice 0 (freed by the cut); id 7 moved from voice 2 to the first free voice, 2 again.
    EXPECT_EQ(poly.key(0), 1u);
    EXPECT_EQ(poly.start_order(0), 3u);
    EXPECT_EQ(poly.key(1), 2u);
    EXPECT_EQ(poly.key(2), 7u);
    EXPECT_EQ(poly.start_order(2), 4u);
    EXPECT_FALSE(poly.key(3).has_value());
    for (std::size_t v = 0; v < 3; ++v)
        EXPECT_EQ(poly.voice(v).amplitude_stage(), EnvelopeStage::attack);

    // Restarting id 7 where voice 0 is free takes voice 0 and leaves voice 2 free.
    ProcessorRun other(synth(48000.0f), 48000.0f);
    NoteEvents moved({note_on(0, 1, 60.0f), note_on(1, 2, 62.0f), note_on(2, 7, 64.0f), note_off(3, 1),
                      note_on(8, 7, 67.0f)});
    render(other, Params{}, moved, 16, 16);
    EXPECT_EQ(poly_of(other).key(0), 7u);
    EXPECT_FALSE(poly_of(other).key(2).has_value());
}

// A filter release longer than the amplitude's: the voice is freed with its filter envelope well above 0, and
// the next note on that voice starts its (slow) filter attack from there rather than from 0.
TEST_F(Subtractive, NextNoteStartsItsFilterAttackWhereTheLastReleaseLeftIt)
{
    Params params;
    params.set(release, {0.001f}).set(filter_sustain, {1.0f}).set(filter_release, {1.0f});
    ProcessorRun run(synth(48000.0f), 48000.0f);
    NoteEvents first({note_on(0, 1, 60.0f), note_off(100, 1)});
    render(run, params, first, 512, 512);
    const Poly<SynthVoice>& poly = poly_of(run);
    EXPECT_FALSE(poly.key(0).has_value());
    const float left = poly.voice(0).filter_envelope().value();
    EXPECT_GT(left, 0.5f);
    NoteEvents second({note_on(0, 2, 60.0f)});
    render(run, params.set(filter_attack, {1.0f}), second, 1, 1);
    EXPECT_EQ(poly.key(0), 2u);
    EXPECT_GE(poly.voice(0).filter_envelope().value(), left);
    EXPECT_NEAR(poly.voice(0).filter_envelope().value(), left, 1e-3f);
}

// After a reset every voice is free and silent; the next note starts its oscillator at phase 0 with a clear
// filter, so it renders as on a fresh synth, while the start counter goes on.
TEST_F(Subtractive, ResetFreesEveryVoiceAndTheNextNoteStartsAfresh)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            Params params;
            params.set(waveform, {1.0f}).set(cutoff, {3000.0f}).set(q, {4.0f}).set(release, {0.5f});
            ProcessorRun run(synth(rate), rate);
            NoteEvents before({note_on(0, 1, 50.0f), note_on(17, 2, 57.0f), note_off(300, 1)});
            render(run, params, before, 777, block);
            run.state()->reset();
            for (std::size_t v = 0; v < 16; ++v)
                ASSERT_FALSE(poly_of(run).key(v).has_value());
            NoteEvents after({note_on(5, 3, 61.0f)});
            std::vector<float> replay = render(run, params, after, 1000, block);
            EXPECT_EQ(replay, render(rate, params, {note_on(5, 3, 61.0f)}, 1000, block));
            EXPECT_EQ(poly_of(run).start_order(0), 2u);
        });
}

TEST_F(Subtractive, GainScalesTheSumConstantOrPerFrame)
{
    const std::vector<NoteEvent> events{note_on(0, 1, 60.0f), note_on(9, 2, 67.0f, 0.5f)};
    std::vector<float> ramp(512);
    for (std::size_t f = 0; f < ramp.size(); ++f)
        ramp[f] = static_cast<float>(f) / 256.0f - 1.0f;
    for_each_rate_and_block(
        [&](float rate, std::size_t block)
        {
            Params params;
            params.set(waveform, {3.0f});
            const std::vector<float> unit = render(rate, params, events, 512, block);
            const std::vector<float> half = render(rate, params.set(gain, {0.5f}), events, 512, block);
            const std::vector<float> ramped = render(rate, params.set(gain, ramp), events, 512, block);
            for (std::size_t f = 0; f < 512; ++f)
            {
                ASSERT_EQ(half[f], unit[f] * 0.5f) << "frame " << f;
                ASSERT_EQ(ramped[f], unit[f] * ramp[f]) << "frame " << f;
            }
            EXPECT_EQ(render(rate, params.set(gain, {3.0f}), {}, 512, block), std::vector<float>(512, 0.0f));
        });
}

// NaN cutoff, envelope amount, Q, waveform and filter mode, constant or at some frames, neither stop nor
// leave the output non-finite.
TEST_F(Subtractive, NotANumberParametersKeepTheOutputFinite)
{
    std::vector<float> cutoffs(1024, 800.0f), amounts(1024, 12.0f), qs(1024, 2.0f);
    for (std::size_t f = 100; f < 1024; f += 97)
    {
        cutoffs[f] = nan;
        amounts[f + 3] = nan;
        qs[f + 5] = nan;
    }
    for_each_rate_and_block(
        [&](float rate, std::size_t block)
        {
            for (bool per_frame : {false, true})
            {
                SCOPED_TRACE(per_frame ? "per frame" : "constant");
                Params params;
                params.set(waveform, {nan})
                    .set(filter_mode, {nan})
                    .set(filter_attack, {0.01f})
                    .set(cutoff, per_frame ? cutoffs : std::vector<float>{nan})
                    .set(amount, per_frame ? amounts : std::vector<float>{nan})
                    .set(q, per_frame ? qs : std::vector<float>{nan});
                std::vector<float> out =
                    render(rate, params, {note_on(0, 1, 45.0f), note_on(400, 2, 69.0f)}, 1024, block);
                double energy = 0.0;
                for (float x : out)
                {
                    ASSERT_TRUE(std::isfinite(x));
                    energy += static_cast<double>(x) * x;
                }
                EXPECT_GT(energy, 1.0);
            }
        });
}

// A note of NaN velocity plays as one of velocity 0, at every block split: silent, and no NaN reaches the
// output or the notes that follow it.
TEST_F(Subtractive, ANotANumberVelocityPlaysAsVelocityZero)
{
    for_each_rate_and_block(
        [&](float rate, std::size_t block)
        {
            for (float velocity : {nan, -nan})
            {
                const std::vector<float> out = render(
                    rate, Params{}, {note_on(0, 1, 45.0f, velocity), note_on(400, 2, 69.0f)}, 1024, block);
                const std::vector<float> zero =
                    render(rate, Params{}, {note_on(0, 1, 45.0f, 0.0f), note_on(400, 2, 69.0f)}, 1024, block);
                for (float x : out)
                    ASSERT_TRUE(std::isfinite(x));
                EXPECT_EQ(out, zero);
            }
        });
}

TEST(SynthCode, RoundsHalvesAwayFromZeroAndLimits)
{
    struct Case
    {
        float value;
        std::uint8_t highest, code;
    };
    for (Case c : {Case{2.5f, 4, 3}, Case{-1.0f, 4, 0}, Case{1.49f, 4, 1}, Case{9.0f, 4, 4}, Case{7.0f, 3, 3},
                   Case{nan, 4, 0}, Case{-0.5f, 3, 0}, Case{std::numeric_limits<float>::infinity(), 3, 3}})
    {
        SCOPED_TRACE(testing::Message() << "value " << c.value);
        EXPECT_EQ(corvane::ops::synth_code(c.value, c.highest), c.code);
    }
}

} // namespace ops_subtractive_test
