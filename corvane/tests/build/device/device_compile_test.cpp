// Device compilation's structure, kind by kind on mono and stereo inputs: node names, operator kinds,
// payload widths, operand order, state keys and output types; and the nodes pass the type check. The
// processors are not run here.

#include "corvane/src/build/combine.h"
#include "corvane/tests/build/device/device_compile_fixture.h"
#include "corvane/tests/build/device/device_compile_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace build_device_device_compile_test
{

using namespace corvane::build::device;
using namespace corvane::document::clip::mixer::device;
using corvane_test::body_listing;
using corvane_test::ChannelLayout;
using corvane_test::ChannelType;
using corvane_test::DeviceCompileFixture;
using corvane_test::operand_text;

// "{L}" stands for the input's layout type, "{S}" for the payload's width mark.
std::string with_layout(std::string line, bool stereo)
{
    // Each mark is replaced until none is left, which ends because no replacement text contains a
    // mark. On stereo, "filter: {L} = Filter{S}(input" becomes "filter: f32x2 = Filter/2(input";
    // on mono it becomes "filter: f32 = Filter(input".
    for (auto [mark, text] : {std::pair<std::string, std::string>{"{L}", stereo ? "f32x2" : "f32"},
                              std::pair<std::string, std::string>{"{S}", stereo ? "/2" : ""}})
        for (std::size_t at = line.find(mark); at != std::string::npos; at = line.find(mark))
            line.replace(at, mark.size(), text);
    return line;
}

// The expected listing of one kind, written once for both layouts.
struct KindCase
{
    DeviceKind kind;
    // In the order the nodes are emitted, since the comparison is of whole vectors: an extra,
    // missing or reordered node fails the case.
    std::vector<std::string> lines;
};

// Effects whose mono and stereo listings differ only in the two marks. Gain has its own test
// because its stereo form has one node more, and subtractive because it takes notes.
const std::vector<KindCase>& effect_cases()
{
    // Parameters held as base-2 logarithms pass through Pow(2, x) before the effect reads them.
    // The filter's cutoff is a note number: 81 gives an offset of 12, one octave, a ratio of 2 and
    // so 880 Hz. Pan and to_stereo have a fixed f32x2 result and no state key, while the other
    // rows end in the fixture's key.
    static const std::vector<KindCase> cases = {
        {DeviceKind::compressor,
         {"compressor_attack_ms: f32 = Pow(2, attack)", "compressor_release_ms: f32 = Pow(2, release)",
          "compressor, compressor_gain_reduction_db: {L}, f32 = Compressor{S}(input, threshold, compression, "
          "compressor_attack_ms, compressor_release_ms, knee, makeup) #4660"}},
        {DeviceKind::filter,
         {"filter_cutoff_hz_pitch_offset: f32 = Sub(cutoff, 69)",
          "filter_cutoff_hz_octaves: f32 = Div(filter_cutoff_hz_pitch_offset, 12)",
          "filter_cutoff_hz_ratio: f32 = Pow(2, filter_cutoff_hz_octaves)",
          "filter_cutoff_hz: f32 = Mul(440, filter_cutoff_hz_ratio)",
          "filter_resonance: f32 = Pow(2, resonance)",
          "filter: {L} = Filter{S}(input, filter_cutoff_hz, filter_resonance, mode) #4660"}},
        {DeviceKind::distortion,
         {"distortion_drive: f32 = DbToAmp(drive)", "distortion_output: f32 = DbToAmp(output)",
          "distortion: {L} = Distortion{S}(input, distortion_drive, bias, distortion_output, mix, type) "
          "#4660"}},
        {DeviceKind::bitcrusher,
         {"bitcrusher_rate_hz: f32 = Pow(2, rate)",
          "bitcrusher: {L} = Bitcrusher{S}(input, bits, bitcrusher_rate_hz, mix) #4660"}},
        {DeviceKind::chorus,
         {"chorus_rate_hz: f32 = Pow(2, rate)",
          "chorus: {L} = Chorus{S}(input, delay, depth, chorus_rate_hz, mix, position) #4660"}},
        {DeviceKind::flanger,
         {"flanger_rate_hz: f32 = Pow(2, rate)",
          "flanger: {L} = Flanger{S}(input, delay, depth, flanger_rate_hz, feedback, mix, position) #4660"}},
        {DeviceKind::delay,
         {"delay_ms: f32 = Pow(2, delay)", "delay: {L} = Delay{S}(input, delay_ms, feedback, mix) #4660"}},
        {DeviceKind::tremolo,
         {"tremolo_rate_hz: f32 = Pow(2, rate)",
          "tremolo: {L} = Tremolo{S}(input, depth, tremolo_rate_hz, position) #4660"}},
        {DeviceKind::pan, {"pan: f32x2 = Pan{S}(input, pan)"}},
        {DeviceKind::to_stereo, {"to_stereo: f32x2 = Merge/2(input, input)"}},
    };
    return cases;
}

// The fixture gets a position only for these kinds, so the other effects are also shown to compile
// without one.
bool reads_position(DeviceKind kind)
{
    return kind == DeviceKind::chorus || kind == DeviceKind::flanger || kind == DeviceKind::tremolo;
}

TEST(DeviceCompile, EffectsOnMonoAndStereoInputs)
{
    // Each row is compiled twice with a fresh fixture, since a builder keeps the nodes of an
    // earlier compilation and would list them again.
    for (bool stereo : {false, true})
        for (const KindCase& row : effect_cases())
        {
            SCOPED_TRACE(std::string(name(row.kind)) + (stereo ? " stereo" : " mono"));
            const ChannelType input =
                ChannelType::audio(stereo ? ChannelLayout::stereo : ChannelLayout::mono);
            // These two return stereo even for a mono input. The function's declared result must
            // follow, or the type check at the end would refuse a correct device.
            const bool widens = row.kind == DeviceKind::pan || row.kind == DeviceKind::to_stereo;
            DeviceCompileFixture fixture(input, Device::param_keys(row.kind), reads_position(row.kind),
                                         {corvane::build::channel_value_type(
                                             widens ? ChannelType::audio(ChannelLayout::stereo) : input)});
            CompiledDevice compiled = fixture.compile(Device(row.kind));

            // Only the device's own nodes are expected here: the fixture adds its inputs as
            // parameters, which are not body statements.
            std::vector<std::string> expected;
            for (const std::string& line : row.lines)
                expected.push_back(with_layout(line, stereo));
            EXPECT_EQ(body_listing(fixture.builder), expected);
            // The node that carries a device's audio is bound under the plain name of the kind,
            // without a suffix.
            EXPECT_EQ(operand_text(fixture.builder, compiled.output), name(row.kind));
            if (row.kind == DeviceKind::compressor)
            {
                // An ASSERT, because the lines below index the first element. The extra output
                // must point at the second variable of the compressor's let, not at its audio.
                ASSERT_EQ(compiled.extra_outputs.size(), 1u);
                EXPECT_EQ(compiled.extra_outputs[0].name, "gain_reduction");
                EXPECT_EQ(operand_text(fixture.builder, compiled.extra_outputs[0].node),
                          "compressor_gain_reduction_db");
            }
            else
            {
                EXPECT_TRUE(compiled.extra_outputs.empty());
            }
            // A stereo input into to_stereo is refused by the mixer analysis; its merge would not type.
            if (!(stereo && row.kind == DeviceKind::to_stereo))
            {
                // Comes last because it moves the builder out of the fixture, and the checks above
                // still read it.
                EXPECT_EQ(corvane_test::lowering_error(std::move(fixture), compiled.output), "");
            }
        }
}

// Gain has no memory between frames, so its expected lines carry no state key. The gain parameter
// is a single lane; on stereo the amplitude is first merged with itself, so that both operands of
// the multiplication are two lanes wide and left and right get the same factor.
TEST(DeviceCompile, GainMultipliesEveryChannelWithoutState)
{
    const std::vector<std::pair<ChannelLayout, std::vector<std::string>>> cases = {
        {ChannelLayout::mono, {"gain_amp: f32 = DbToAmp(gain)", "gain: f32 = Mul(input, gain_amp)"}},
        {ChannelLayout::stereo,
         {"gain_amp: f32 = DbToAmp(gain)", "gain_stereo_amp: f32x2 = Merge/2(gain_amp, gain_amp)",
          "gain: f32x2 = Mul/2(input, gain_stereo_amp)"}},
    };
    // The layout sets both the input type and the declared result type, since gain keeps the width
    // of what it is given.
    for (const auto& [layout, expected] : cases)
    {
        SCOPED_TRACE(layout == ChannelLayout::mono ? "mono" : "stereo");
        DeviceCompileFixture fixture(ChannelType::audio(layout), Device::param_keys(DeviceKind::gain), false,
                                     {corvane::build::channel_value_type(ChannelType::audio(layout))});
        CompiledDevice compiled = fixture.compile(Device(DeviceKind::gain));
        EXPECT_EQ(body_listing(fixture.builder), expected);
        EXPECT_EQ(operand_text(fixture.builder, compiled.output), "gain");
        EXPECT_TRUE(compiled.extra_outputs.empty());
        EXPECT_EQ(corvane_test::lowering_error(std::move(fixture), compiled.output), "");
    }
}

// The notes input goes straight into one operator, and the parameters are converted around it. The
// result is declared as mono audio, so the type check at the end also confirms that notes do not
// leak into the output.
TEST(DeviceCompile, SubtractiveTurnsNotesIntoOneMonoVoiceNode)
{
    DeviceCompileFixture fixture(
        ChannelType::notes(), Device::param_keys(DeviceKind::subtractive), false,
        {corvane::build::channel_value_type(ChannelType::audio(ChannelLayout::mono))});
    CompiledDevice compiled = fixture.compile(Device(DeviceKind::subtractive));
    // The cutoff and resonance conversions match those of the filter effect, with the names
    // prefixed by this device's kind. That prefix keeps the bound names distinct from the
    // parameters they are computed from.
    std::vector<std::string> expected = {
        "subtractive_cutoff_hz_pitch_offset: f32 = Sub(cutoff, 69)",
        "subtractive_cutoff_hz_octaves: f32 = Div(subtractive_cutoff_hz_pitch_offset, 12)",
        "subtractive_cutoff_hz_ratio: f32 = Pow(2, subtractive_cutoff_hz_octaves)",
        "subtractive_cutoff_hz: f32 = Mul(440, subtractive_cutoff_hz_ratio)",
        "subtractive_resonance: f32 = Pow(2, resonance)",
    };
    // Each time is the base-2 logarithm of milliseconds and needs two nodes, one back to
    // milliseconds and one to seconds. A release of 10 gives 1024 ms and then about 1.024 s. The
    // six keys stand in emission order; the two sustains are levels and are passed on unconverted.
    for (std::string key : {"attack", "decay", "release", "filter_attack", "filter_decay", "filter_release"})
    {
        expected.push_back("subtractive_" + key + "_ms: f32 = Pow(2, " + key + ")");
        expected.push_back("subtractive_" + key + "_s: f32 = Mul(subtractive_" + key + "_ms, 0.00100000005)");
    }
    expected.push_back("subtractive_gain_amp: f32 = DbToAmp(gain)");
    // The "/16" is the voice count. The operand order differs from the order in which the
    // conversions are emitted: the gain follows the amplitude envelope here but is converted last.
    expected.push_back(
        "subtractive: f32 = SubtractiveOperator/16(input, subtractive_attack_s, subtractive_decay_s, "
        "sustain, subtractive_release_s, subtractive_gain_amp, osc_kind, pulse_width, filter_mode, "
        "subtractive_cutoff_hz, subtractive_resonance, filter_env_amount, subtractive_filter_attack_s, "
        "subtractive_filter_decay_s, filter_sustain, subtractive_filter_release_s) #4660");
    EXPECT_EQ(body_listing(fixture.builder), expected);
    EXPECT_EQ(operand_text(fixture.builder, compiled.output), "subtractive");
    EXPECT_TRUE(compiled.extra_outputs.empty());
    EXPECT_EQ(corvane_test::lowering_error(std::move(fixture), compiled.output), "");
}

// The build meters and the mixer analysis refuse notes into to_stereo earlier; the compile itself checks
// nothing for it.
TEST(DeviceCompile, ToStereoOnNotesCompilesWithoutCheck)
{
    // The fixture has no parameter keys and no declared outputs, as the function is only listed
    // and never finished or lowered. Both lanes of the merge read the notes input directly.
    DeviceCompileFixture fixture(ChannelType::notes(), {}, false);
    fixture.compile(Device(DeviceKind::to_stereo));
    EXPECT_EQ(body_listing(fixture.builder),
              std::vector<std::string>{"to_stereo: f32x2 = Merge/2(input, input)"});
}

// Only the three kinds that read it need a position; a compressor ignores a missing one.
TEST(DeviceCompile, CompressorNeedsNoPosition)
{
    // All parameters are present and only the position is withheld. Reaching the check below is
    // most of the test, since a required position would stop the process inside the compile.
    DeviceCompileFixture fixture(ChannelType::audio(ChannelLayout::mono),
                                 Device::param_keys(DeviceKind::compressor), false);
    CompiledDevice compiled = fixture.compile(Device(DeviceKind::compressor));
    EXPECT_EQ(operand_text(fixture.builder, compiled.output), "compressor");
}

} // namespace build_device_device_compile_test
