/*
 * Parses mixers written as version-9 JSON, runs them through convert_stored_mixer_items and writes
 * the result out again, expecting the very same text. Each row of the case table supplies one
 * device, mixer_text wraps it in a two-channel mixer, and the loop reads, converts and compares.
 * The text names a device but not its place in the variant, so the rows also carry the expected
 * index before and after the conversion.
 */
#include "corvane/src/document/storage/stored_mixer_items.h"

#include "base/src/json/io.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace document_storage_stored_mixer_items_test
{

using namespace corvane::document::storage;
using namespace corvane::document::storage::records;

struct KindCase
{
    // One device of each stored kind, with distinct values, as a clip file of version 13 holds it.
    const char* device;
    // Positions of the device in the DeviceV9 and DeviceV14 variants. They agree from 0 to 8 and
    // part after that: to_stereo goes from 9 to 10 and subtractive from 10 to 11, so a conversion
    // that carried the bare index over would pick the wrong alternative.
    std::size_t index_v9;
    std::size_t index_v14;
};

// The texts are compared byte for byte with the writer's output, so a new row needs its keys in
// written order and its numbers spelled as written, -6.0 and not -6.
const KindCase kind_cases[] = {
    {R"({"gain":{"db":-6.0}})", 0, 0},
    {R"({"compressor":{"threshold_db":-20.0,"compression_percent":50.0,"attack_ms":5.0,"release_ms":80.0,"knee_db":6.0,"makeup_db":2.5}})",
     1, 1},
    {R"({"filter":{"mode":"band_pass","cutoff_hz":800.0,"resonance":0.7}})", 2, 2},
    {R"({"delay":{"delay_ms":250.0,"feedback_percent":40.0,"mix_percent":30.0}})", 3, 3},
    {R"({"chorus":{"delay_ms":12.0,"depth_ms":3.0,"rate_hz":0.5,"mix_percent":45.0}})", 4, 4},
    {R"({"flanger":{"delay_ms":2.0,"depth_ms":1.5,"rate_hz":0.25,"feedback_percent":60.0,"mix_percent":50.0}})",
     5, 5},
    {R"({"pan":{"pan":-0.25}})", 6, 6},
    {R"({"tremolo":{"depth_percent":70.0,"rate_hz":4.0}})", 7, 7},
    {R"({"distortion":{"type":"sine_fold","drive_db":12.0,"bias_percent":-10.0,"output_db":-3.0,"mix_percent":80.0}})",
     8, 8},
    {R"("to_stereo")", 9, 10},
    {R"({"subtractive":{"attack_ms":1.0,"decay_ms":2.0,"sustain_percent":3.0,"release_ms":4.0,"gain_db":-5.0,"osc_kind":"triangle","pulse_width_percent":6.0,"filter_mode":"notch","cutoff_hz":7.0,"resonance":0.8,"filter_env_amount_semitones":9.0,"filter_attack_ms":10.0,"filter_decay_ms":11.0,"filter_sustain_percent":12.0,"filter_release_ms":13.0}})",
     10, 11},
};

// The step records of both versions share their field names and the device kinds their names, so a mixer
// whose every field came across writes the same text it was read from.
std::string mixer_text(const std::string& device)
{
    // Named and null names, audio and notes inputs, a send and a device step, both bypassed
    // values, and outputs listed in the reverse of channel order: a field dropped or swapped
    // changes the text.
    return R"({"channels":[{"id":"31000000-0000-4000-8000-000000000001","name":"Main","input_type":{"audio":"stereo"},"steps":[)"
           R"({"id":"51000000-0000-4000-8000-000000000001","name":"Send","kind":{"send":"32000000-0000-4000-8000-000000000001"},"bypassed":true,"label":null},)"
           R"({"id":"52000000-0000-4000-8000-000000000001","name":null,"kind":{"device":)" +
           device +
           R"(},"bypassed":false,"label":"L"}]},)"
           R"({"id":"32000000-0000-4000-8000-000000000001","name":null,"input_type":"notes","steps":[]}],)"
           R"("outputs":["32000000-0000-4000-8000-000000000001","31000000-0000-4000-8000-000000000001"]})";
}

TEST(ConvertStoredMixerItems, EveryKindKeepsItsFieldsUnderItsNewNumber)
{
    for (const KindCase& c : kind_cases)
    {
        SCOPED_TRACE(c.device);
        const std::string text = mixer_text(c.device);
        auto read = base::json::read_text<MixerV9>(text);
        ASSERT_TRUE(read.ok()) << read.error().message;
        // A reference into *read, so the index has to be checked before the mixer is moved out
        // below.
        const StepKindV9& stored = read->channels[0].steps[1].kind;
        ASSERT_EQ(std::get<DeviceV9>(stored).index(), c.index_v9);

        const MixerV14 converted = convert_stored_mixer_items(std::move(*read));

        auto written = base::json::write_compact(converted);
        ASSERT_TRUE(written.ok()) << written.error().message;
        EXPECT_EQ(*written, text);
        const DeviceV14& device = std::get<DeviceV14>(converted.channels[0].steps[1].kind);
        EXPECT_EQ(device.index(), c.index_v14);
        EXPECT_FALSE(std::holds_alternative<BitcrusherDevice>(device));
    }
}

TEST(ConvertStoredMixerItems, EmptyMixerStaysEmpty)
{
    EXPECT_EQ(convert_stored_mixer_items(MixerV9{}), MixerV14{});
}

} // namespace document_storage_stored_mixer_items_test
