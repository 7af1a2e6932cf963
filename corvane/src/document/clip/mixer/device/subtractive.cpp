// The subtractive instrument's fifteen parameters and its new device.

#include "corvane/src/document/clip/mixer/device/subtractive.h"

#include "corvane/src/document/clip/mixer/device/device.h"
#include "corvane/src/document/clip/mixer/device/param_fields.h"
#include "corvane/src/document/clip/mixer/device/param_rows.h"
#include "corvane/src/document/text_id.h"

namespace corvane::document::clip::mixer::device
{

namespace
{

// Ties each string key to a field of the instrument and to the descriptor that bounds it. The
// thirteen float parameters are read and written through one lookup, while osc_kind and
// filter_mode are enums that both paths handle by name before it. Values arrive at the store
// already clamped, so a new parameter needs a field, a listed key, a descriptor and a place in the
// read and write paths. The lookup accepts a const or a mutable device, and its pointer is const
// float* or float* to match.
template <class D>
requires std::same_as<std::remove_const_t<D>, Subtractive>
auto number_field(D& device, std::string_view key) noexcept -> decltype(&device.attack)
{
    if (key == "attack")
        return &device.attack;
    if (key == "decay")
        return &device.decay;
    if (key == "sustain")
        return &device.sustain;
    if (key == "release")
        return &device.release;
    if (key == "gain")
        return &device.gain;
    if (key == "pulse_width")
        return &device.pulse_width;
    if (key == "cutoff")
        return &device.cutoff;
    if (key == "resonance")
        return &device.resonance;
    if (key == "filter_env_amount")
        return &device.filter_env_amount;
    if (key == "filter_attack")
        return &device.filter_attack;
    if (key == "filter_decay")
        return &device.filter_decay;
    if (key == "filter_sustain")
        return &device.filter_sustain;
    if (key == "filter_release")
        return &device.filter_release;
    // Unknown keys end here, as do osc_kind and filter_mode when a write brings a value that is no
    // integer.
    return nullptr;
}

// An envelope time in milliseconds from 1 to `max`.
ParamDescriptor envelope_time(std::string_view label, float max, float default_value) noexcept
{
    // The lower bound of 1 keeps the logarithmic scale above zero, where a logarithm has no value.
    return log_factor_param(label, ParamUnit::milliseconds(), 1.0f, max, default_value, 1.0f);
}

} // namespace

ParamDescriptor subtractive_release_descriptor() noexcept
{
    return envelope_time("Release", 5000.0f, 300.0f);
}

// Depends on the key alone. The defaults repeat the member initialisers of the struct (cutoff is
// 2500 in both), and a new device starts from those, so a default changed only here would not
// reach it.
std::optional<ParamDescriptor> param_descriptor(const Subtractive&, std::string_view key) noexcept
{
    if (key == "attack")
        return envelope_time("Attack", 2000.0f, 5.0f);
    if (key == "decay")
        return envelope_time("Decay", 2000.0f, 200.0f);
    if (key == "sustain")
        return percent_param("Sustain", 0.0f, 100.0f, 70.0f);
    if (key == "release")
        return subtractive_release_descriptor();
    if (key == "gain")
        return primary_param(decibel_param("Gain", -60.0f, 6.0f, -9.0f));
    if (key == "osc_kind")
        return pick_param("Waveform", osc_kind_labels, 0);
    if (key == "pulse_width")
        return percent_param("Pulse Width", 1.0f, 99.0f, 50.0f);
    if (key == "filter_mode")
        return pick_param("Filter Mode", filter_mode_labels, 0);
    if (key == "cutoff")
        return cutoff_param(2500.0f);
    if (key == "resonance")
        return resonance_param();
    // The range spans five octaves either way, and the depth starts at 12 semitones, one octave.
    if (key == "filter_env_amount")
        return linear_param("Filter Env Amount", ParamUnit::semitones(), -60.0f, 60.0f, 0.0f, 0.1f, 4.0f,
                            12.0f);
    if (key == "filter_attack")
        return envelope_time("Filter Attack", 2000.0f, 5.0f);
    if (key == "filter_decay")
        return envelope_time("Filter Decay", 2000.0f, 200.0f);
    if (key == "filter_sustain")
        return percent_param("Filter Sustain", 0.0f, 100.0f, 70.0f);
    if (key == "filter_release")
        return envelope_time("Filter Release", 5000.0f, 300.0f);
    return std::nullopt;
}

std::optional<ScalarValue> param_value(const Subtractive& device, std::string_view key) noexcept
{
    // The enum value is also the position in the label list: saw gives 1, which osc_kind_labels
    // shows as "Saw".
    if (key == "osc_kind")
        return ScalarValue::integer(static_cast<std::int32_t>(device.osc_kind));
    if (key == "filter_mode")
        return ScalarValue::integer(static_cast<std::int32_t>(device.filter_mode));
    return read_number(number_field(device, key));
}

void store_param_value(Subtractive& device, std::string_view key, const ScalarValue& clamped) noexcept
{
    const std::int32_t* index = clamped.as_integer();
    // The cast checks no range, so the index must already lie within the labels, 0 to 4 for
    // osc_kind.
    if (key == "osc_kind" && index != nullptr)
        device.osc_kind = static_cast<OscKind>(*index);
    else if (key == "filter_mode" && index != nullptr)
        device.filter_mode = static_cast<FilterMode>(*index);
    else
        store_number(number_field(device, key), clamped);
}

Device new_subtractive_device() noexcept
{
    Device device{Subtractive{}};
    // The same pass a stored record takes when it is read, so that both clamp alike.
    for (std::string_view key : subtractive_param_keys)
    {
        DeviceParamId id = DeviceParamId::checked(key);
        // The value comes from the member initialisers, so this pass changes only one that lies
        // outside its descriptor's range.
        if (std::optional<ScalarValue> value = device.param_value(id))
            (void)device.set_param_value(id, *value);
    }
    return device;
}

} // namespace corvane::document::clip::mixer::device
