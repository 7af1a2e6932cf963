#pragma once
// The subtractive instrument: one oscillator, one filter with its own envelope and an amplitude envelope,
// turning notes into a mono signal. Its writes clamp through its descriptors. Control thread.

#include "corvane/src/document/clip/mixer/device/filter.h"
#include "corvane/src/document/clip/mixer/device/param_descriptor.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace corvane::document::clip::mixer::device
{

class Device;

// Option i is held as i.
enum class OscKind : std::uint8_t
{
    sine,
    saw,
    square,
    triangle,
    noise,
};

inline constexpr std::array<std::string_view, 5> osc_kind_labels = {"Sine", "Saw", "Square", "Triangle",
                                                                    "Noise"};

struct Subtractive
{
    float attack = 5.0f;
    float decay = 200.0f;
    float sustain = 70.0f;
    float release = 300.0f;
    float gain = -9.0f;
    OscKind osc_kind = OscKind::sine;
    float pulse_width = 50.0f;
    FilterMode filter_mode = FilterMode::low_pass;
    float cutoff = 2500.0f;
    // The float nearest the square root of one half.
    float resonance = 0.707106769084930419921875f;
    float filter_env_amount = 0.0f;
    float filter_attack = 5.0f;
    float filter_decay = 200.0f;
    float filter_sustain = 70.0f;
    float filter_release = 300.0f;

    friend constexpr bool operator==(const Subtractive&, const Subtractive&) = default;
};

// In the order the parameter view lists them.
inline constexpr std::array<std::string_view, 15> subtractive_param_keys = {
    "attack",       "decay",          "sustain",           "release",
    "gain",         "osc_kind",       "pulse_width",       "filter_mode",
    "cutoff",       "resonance",      "filter_env_amount", "filter_attack",
    "filter_decay", "filter_sustain", "filter_release",
};

ParamDescriptor subtractive_release_descriptor() noexcept;
std::optional<ParamDescriptor> param_descriptor(const Subtractive& device, std::string_view key) noexcept;
std::optional<ScalarValue> param_value(const Subtractive& device, std::string_view key) noexcept;
// Stores a value that the parameter's descriptor has clamped.
void store_param_value(Subtractive& device, std::string_view key, const ScalarValue& clamped) noexcept;

// Every parameter at its default, each read and written back through `Device::set_param_value` as a stored
// record is read.
Device new_subtractive_device() noexcept;

} // namespace corvane::document::clip::mixer::device
