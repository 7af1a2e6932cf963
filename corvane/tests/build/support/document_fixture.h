#pragma once
// A document fixture builder for the build's tests: clips of any core kind with names, instances (listed
// by stack and sequence cores too) with the values they store, mixer output channels, the clips' own inputs,
// stored core-input values, modulators, modulation bases and sources, assets and the tempo, made into a
// Document. With a shuffle seed the hash maps (clips, instances, modulation entries) are filled in an order
// drawn from it and sized differently, so that a test can show a result does not depend on hash-map order.
// Test thread.
//
// Usage: DocumentFixture f; f.clip(a, stack_core(), "Drum Loop").instance(a, i1, b).output(a, ch, mono);
//        f.input(a, in, decimal_input(0.5f, 0.0f, 1.0f)).modulation(a, target, Source::input(in), 0.5f);
//        Document document = f.document(/*shuffle_seed=*/7);

#include "corvane/src/document/clip/core/any_clip_core.h"
#include "corvane/src/document/data_type/channel_type.h"
#include "corvane/src/document/document.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane_test
{

// An id whose sixteen bytes are `high` (bytes 0 to 7) and `low` (bytes 8 to 15), big-endian.
template <class Id> Id id_with(std::uint64_t high, std::uint64_t low)
{
    std::array<std::uint8_t, 16> bytes{};
    for (int i = 0; i < 8; ++i)
    {
        bytes[7 - i] = static_cast<std::uint8_t>(high >> (8 * i));
        bytes[15 - i] = static_cast<std::uint8_t>(low >> (8 * i));
    }
    return Id{base::Uuid(bytes)};
}

corvane::document::clip::core::AnyClipCore stack_core();
corvane::document::clip::core::AnyClipCore sequence_core();
corvane::document::clip::core::AnyClipCore audio_core(corvane::document::AssetId asset,
                                                      std::int64_t head_start, std::int64_t body_start,
                                                      std::int64_t tail_start, std::int64_t tail_end);

// Unnamed clip inputs of each kind; min above max is kept as given.
corvane::document::clip::inputs::Input bool_input(bool default_value);
corvane::document::clip::inputs::Input integer_input(std::int32_t default_value, std::int32_t min,
                                                     std::int32_t max, bool bipolar = false);
corvane::document::clip::inputs::Input decimal_input(float default_value, float min, float max,
                                                     bool bipolar = false);
corvane::document::clip::modulation::Modulator lfo(float frequency, bool bipolar,
                                                   std::optional<std::string> name = std::nullopt);
corvane::document::clip::modulation::Modulator random_modulator(std::uint64_t seed, bool bipolar);

class DocumentFixture
{
public:
    DocumentFixture& tempo(float bpm);
    DocumentFixture& clip(corvane::document::ClipId id, corvane::document::clip::core::AnyClipCore core,
                          std::optional<std::string> name = std::nullopt);
    // An instance of `child` in `holder` (listed by a stack or sequence core).
    DocumentFixture& instance(corvane::document::ClipId holder, corvane::document::InstanceId instance,
                              corvane::document::ClipId child);
    // A channel of the holder's mixer, marked as its next output.
    DocumentFixture& output(corvane::document::ClipId holder, corvane::document::ChannelId channel,
                            corvane::document::data_type::ChannelType type);
    DocumentFixture& asset(corvane::document::AssetId id, std::uint64_t frames, std::uint32_t sample_rate,
                           corvane::document::data_type::ChannelLayout layout =
                               corvane::document::data_type::ChannelLayout::mono);

    // The clip's own input, after its others.
    DocumentFixture& input(corvane::document::ClipId clip, corvane::document::ClipInputId id,
                           corvane::document::clip::inputs::Input input);
    // The value the clip stores for one of its core's inputs.
    DocumentFixture& core_value(corvane::document::ClipId clip, std::string core_input,
                                corvane::document::ScalarValue value);
    // A modulator, after the clip's others.
    DocumentFixture& modulator(corvane::document::ClipId clip, corvane::document::ModulatorId id,
                               corvane::document::clip::modulation::Modulator modulator);
    // The source the target follows instead of its stored value.
    DocumentFixture& base(corvane::document::ClipId clip, corvane::document::InputPath target,
                          corvane::document::Source source);
    // A modulation of the target after its others: a number mapping of `depth`, or a bool mapping.
    DocumentFixture& modulation(corvane::document::ClipId clip, corvane::document::InputPath target,
                                corvane::document::Source source, std::optional<float> depth);
    // The value an instance stores for an input of the clip it plays, and the tempo it stores.
    DocumentFixture& instance_value(corvane::document::ClipId holder, corvane::document::InstanceId instance,
                                    corvane::document::ClipInputId input,
                                    corvane::document::ScalarValue value);
    DocumentFixture& instance_tempo(corvane::document::ClipId holder, corvane::document::InstanceId instance,
                                    float bpm);

    // The document; no seed keeps the order the calls were made in.
    corvane::document::Document document(std::optional<std::uint32_t> shuffle_seed = std::nullopt) const;

private:
    struct ClipEntry
    {
        corvane::document::ClipId id;
        corvane::document::clip::Clip clip;
        std::vector<std::pair<corvane::document::InstanceId, corvane::document::clip::ClipInstance>>
            instances;
    };
    ClipEntry& entry(const corvane::document::ClipId& id);
    corvane::document::clip::ClipInstance& instance_entry(const corvane::document::ClipId& holder,
                                                          const corvane::document::InstanceId& instance);

    float tempo_ = 120.0f;
    std::vector<ClipEntry> clips_;
    std::vector<std::pair<corvane::document::AssetId, corvane::document::asset::AssetEntry>> assets_;
};

} // namespace corvane_test
