/*
 * Pairs configured devices of different kinds with the exact compact JSON text expected for their
 * stored records. A device starts from its kind alone and is then filled parameter by parameter
 * through the setter, with a read back after each write, so a value that did not hold is reported
 * while the table is being built rather than later as a puzzling text difference. The finished
 * table is a function-local static that callers share by reference.
 */
#include "corvane/tests/document/storage/clipboard/device_samples.h"

#include <gtest/gtest.h>

#include <utility>

namespace corvane_test
{

namespace
{

using corvane::document::DeviceParamId;
using corvane::document::ScalarValue;
using corvane::document::clip::mixer::device::Device;
using corvane::document::clip::mixer::device::DeviceKind;

// The key is a bare pointer, so the text it points at must outlive the setting. The table passes
// string literals, which last for the whole run.
struct Setting
{
    const char* key;
    ScalarValue value;
};

// Applies the settings in list order on top of whatever the constructor gives, so a parameter left
// out keeps its initial value. The check inside is non-fatal: a value that did not hold is
// reported with its key, and the device is still returned.
Device with(DeviceKind kind, const std::vector<Setting>& settings)
{
    Device device(kind);
    for (const Setting& s : settings)
    {
        auto id = DeviceParamId::checked(s.key);
        device.set_param_value(id, s.value);
        // A sample value the setter clamped would not show a field carried wrongly.
        EXPECT_EQ(device.param_value(id), s.value) << s.key;
    }
    return device;
}

// Takes a float so that whole numbers in the table can be written plainly: d(-20) converts exactly
// and appears in the record as -20.0. The fractions used below, such as 0.25 and -7.5, are exact
// in binary too, so the expected texts do not depend on rounding.
ScalarValue d(float value)
{
    return ScalarValue::decimal(value);
}
// A parameter that chooses from a list is set by index, while the record holds a name: pick(2) as
// the filter mode is stored as "band_pass", pick(4) as the distortion type as "sine_fold".
ScalarValue pick(int index)
{
    return ScalarValue::integer(index);
}

} // namespace

// The first call builds the table, so the checks made while filling the devices are reported in
// whichever test calls this first. Later calls return the same vector without repeating them.
const std::vector<DeviceSample>& device_samples()
{
    // Settings are matched by key, so their order in a row need not follow the record: the
    // compressor sets its knee third, yet knee_db comes after release_ms in the text. A device
    // built from its kind alone, to_stereo, is stored as a bare string instead of an object with
    // members.
    static const std::vector<DeviceSample> samples = {
        {with(DeviceKind::gain, {{"gain", d(-7.5f)}}), R"({"gain":{"db":-7.5}})"},
        {with(DeviceKind::compressor, {{"threshold", d(-20)},
                                       {"compression", d(50)},
                                       {"knee", d(3)},
                                       {"attack", d(5)},
                                       {"release", d(80)},
                                       {"makeup", d(2.5f)}}),
         R"({"compressor":{"threshold_db":-20.0,"compression_percent":50.0,"attack_ms":5.0,"release_ms":80.0,)"
         R"("knee_db":3.0,"makeup_db":2.5}})"},
        {with(DeviceKind::filter, {{"mode", pick(2)}, {"cutoff", d(800)}, {"resonance", d(0.5f)}}),
         R"({"filter":{"mode":"band_pass","cutoff_hz":800.0,"resonance":0.5}})"},
        {with(DeviceKind::distortion,
              {{"type", pick(4)}, {"drive", d(10)}, {"bias", d(-5)}, {"output", d(-3)}, {"mix", d(60)}}),
         R"({"distortion":{"type":"sine_fold","drive_db":10.0,"bias_percent":-5.0,"output_db":-3.0,)"
         R"("mix_percent":60.0}})"},
        {with(DeviceKind::bitcrusher, {{"bits", d(7.5f)}, {"rate", d(8000)}, {"mix", d(90)}}),
         R"({"bitcrusher":{"bits":7.5,"rate_hz":8000.0,"mix_percent":90.0}})"},
        {with(DeviceKind::chorus, {{"delay", d(12)}, {"depth", d(3)}, {"rate", d(0.25f)}, {"mix", d(45)}}),
         R"({"chorus":{"delay_ms":12.0,"depth_ms":3.0,"rate_hz":0.25,"mix_percent":45.0}})"},
        {with(
             DeviceKind::flanger,
             {{"delay", d(2)}, {"depth", d(1.5f)}, {"rate", d(0.75f)}, {"feedback", d(-40)}, {"mix", d(55)}}),
         R"({"flanger":{"delay_ms":2.0,"depth_ms":1.5,"rate_hz":0.75,"feedback_percent":-40.0,"mix_percent":55.0}})"},
        {with(DeviceKind::delay, {{"delay", d(250)}, {"feedback", d(40)}, {"mix", d(30)}}),
         R"({"delay":{"delay_ms":250.0,"feedback_percent":40.0,"mix_percent":30.0}})"},
        {with(DeviceKind::tremolo, {{"depth", d(70)}, {"rate", d(6)}}),
         R"({"tremolo":{"depth_percent":70.0,"rate_hz":6.0}})"},
        // Percent in, fraction stored.
        {with(DeviceKind::pan, {{"pan", d(-25)}}), R"({"pan":{"pan":-0.25}})"},
        {Device(DeviceKind::to_stereo), R"("to_stereo")"},
        {with(DeviceKind::subtractive, {{"attack", d(2)},
                                        {"decay", d(150)},
                                        {"sustain", d(60)},
                                        {"release", d(400)},
                                        {"gain", d(-6)},
                                        {"osc_kind", pick(3)},
                                        {"pulse_width", d(30)},
                                        {"filter_mode", pick(3)},
                                        {"cutoff", d(1200)},
                                        {"resonance", d(2)},
                                        {"filter_env_amount", d(12)},
                                        {"filter_attack", d(8)},
                                        {"filter_decay", d(250)},
                                        {"filter_sustain", d(40)},
                                        {"filter_release", d(500)}}),
         R"({"subtractive":{"attack_ms":2.0,"decay_ms":150.0,"sustain_percent":60.0,"release_ms":400.0,)"
         R"("gain_db":-6.0,"osc_kind":"triangle","pulse_width_percent":30.0,"filter_mode":"notch",)"
         R"("cutoff_hz":1200.0,"resonance":2.0,"filter_env_amount_semitones":12.0,"filter_attack_ms":8.0,)"
         R"("filter_decay_ms":250.0,"filter_sustain_percent":40.0,"filter_release_ms":500.0}})"},
    };
    return samples;
}

} // namespace corvane_test
