// Device compilation and the option switch stop on the invariants the validation and the build establish:
// a notes input to an effect, a parameter without a node (the first missing in the kind's lookup order),
// the position of the three kinds that read it (checked after their parameters), and an empty option list.

#include "corvane/src/build/core/choice/option_switch.h"
#include "corvane/tests/build/device/device_compile_fixture.h"

#include "base/testing/stop_pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace build_device_device_compile_death_test
{

using namespace corvane::document::clip::mixer::device;
using corvane_test::ChannelLayout;
using corvane_test::ChannelType;
using corvane_test::DeviceCompileFixture;
using vessik_testing::stop_pattern;

// The input for each effect case that is not about notes, so that the input check passes and a
// later check is the one that stops.
const ChannelType mono = ChannelType::audio(ChannelLayout::mono);

// Compiles a device of `kind` whose param nodes lack `missing`.
void compile_without(DeviceKind kind, ChannelType input, std::vector<std::string_view> missing, bool position)
{
    // The filter keeps the kind's key order and drops only names that match exactly. A name in
    // `missing` that is not a key of the kind removes nothing, and the compile would then run
    // through instead of stopping.
    std::vector<std::string_view> keys;
    for (std::string_view key : Device::param_keys(kind))
        if (std::find(missing.begin(), missing.end(), key) == missing.end())
            keys.push_back(key);
    // The compiled device is discarded, since a case passes only if the process stops before this
    // function returns. A normal return makes EXPECT_DEATH fail.
    DeviceCompileFixture fixture(input, keys, position);
    fixture.compile(Device(kind));
}

TEST(DeviceCompileDeathTest, StopsWithExactMessage)
{
    // One expected stop. The closure runs in the child process of the death assertion, so the
    // builder it fills and the stop it causes leave the test process untouched.
    struct StopCase
    {
        std::string name;
        // Called after the loops that fill the table have ended, so these closures capture by
        // value and never by reference.
        std::function<void()> stop;
        std::string message;
    };
    std::vector<StopCase> cases;
    // The effects that check their input. Each is compiled with all its parameters and a position,
    // which leaves the notes input as the only possible cause of the stop. The kind to_stereo is
    // absent because it compiles on notes without a check, and subtractive because notes are its
    // proper input.
    const std::pair<DeviceKind, const char*> checked[] = {
        {DeviceKind::gain, "Gain"},
        {DeviceKind::compressor, "Compressor"},
        {DeviceKind::filter, "Filter"},
        {DeviceKind::distortion, "Distortion"},
        {DeviceKind::bitcrusher, "Bitcrusher"},
        {DeviceKind::chorus, "Chorus"},
        {DeviceKind::flanger, "Flanger"},
        {DeviceKind::delay, "Delay"},
        {DeviceKind::tremolo, "Tremolo"},
        {DeviceKind::pan, "Pan"},
    };
    for (auto [kind, word] : checked)
        cases.push_back({"NotesInto" + std::string(word),
                         [kind] { compile_without(kind, ChannelType::notes(), {}, true); },
                         std::string(word) + " input must be audio (validated before compilation)"});

    // Label, kind, keys left out, and the key the message must name. Rows with two or more missing
    // keys pin the lookup order: a bitcrusher without mix and rate reports rate, so rate is looked
    // up first, and a subtractive without sustain, gain and filter_release reports filter_release.
    const std::tuple<const char*, DeviceKind, std::vector<std::string_view>, const char*> undeclared[] = {
        {"BitcrusherMix", DeviceKind::bitcrusher, {"mix"}, "mix"},
        {"BitcrusherRateBeforeMix", DeviceKind::bitcrusher, {"mix", "rate"}, "rate"},
        {"CompressorAttackFirst", DeviceKind::compressor, {"threshold", "attack"}, "attack"},
        {"FilterModeLast", DeviceKind::filter, {"mode"}, "mode"},
        {"GainGain", DeviceKind::gain, {"gain"}, "gain"},
        {"PanPan", DeviceKind::pan, {"pan"}, "pan"},
        {"DistortionTypeLast", DeviceKind::distortion, {"type", "bias"}, "bias"},
        {"ChorusBeforePosition", DeviceKind::chorus, {"mix"}, "mix"},
        {"SubtractiveCutoffFirst", DeviceKind::subtractive, {"attack", "cutoff"}, "cutoff"},
        {"SubtractiveGainAfterTimes",
         DeviceKind::subtractive,
         {"sustain", "gain", "filter_release"},
         "filter_release"},
        {"SubtractiveSustainAfterGain", DeviceKind::subtractive, {"filter_sustain", "sustain"}, "sustain"},
    };
    for (const auto& [label, kind, missing, key] : undeclared)
    {
        // Each kind gets the input it accepts, so the parameter lookup is reached. No position is
        // given either; the chorus row must still name mix, which shows that its parameters are
        // checked before its position.
        const ChannelType input = kind == DeviceKind::subtractive ? ChannelType::notes() : mono;
        cases.push_back({std::string("Undeclared") + label,
                         [kind, input, missing] { compile_without(kind, input, missing, false); },
                         std::string("device compiled against undeclared param `") + key + "`"});
    }

    // All parameters are present and the input is audio, so the absent position is the only thing
    // left to stop on.
    for (auto [kind, text] : {std::pair{DeviceKind::chorus, "the chorus reads the position"},
                              std::pair{DeviceKind::flanger, "the flanger reads the position"},
                              std::pair{DeviceKind::tremolo, "the tremolo reads the position"}})
        cases.push_back({"NoPosition" + std::string(name(kind)),
                         [kind] { compile_without(kind, mono, {}, false); }, text});

    cases.push_back({"EmptyOptionList",
                     []
                     {
                         // This case calls the switch directly, without a device. The selector is
                         // a valid uniform integer, which leaves the empty list as the only fault
                         // in the call.
                         tarnel::hir::HirBuilder builder("choice", {});
                         tarnel::hir::ExprId selector =
                             builder.add_param(tarnel::hir::Ty::scalar(tarnel::data_type::PrimitiveType::i32,
                                                                       tarnel::data_type::Timing::uniform),
                                               "selection");
                         corvane::build::core::choice::option_switch(builder, selector, {});
                     },
                     "a switch covers at least two options"});

    for (const StopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // EXPECT_DEATH matches a regular expression against the child's error output, and some
        // messages hold parentheses, so the text goes through stop_pattern instead of being passed
        // raw. The EXPECT form lets the remaining cases run after a failure.
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace build_device_device_compile_death_test
