// The program values the build looks up through a clip: device parameters by their path and the decimal
// parameters of modulators.

#include "corvane/src/document/clip/clip.h"

#include <algorithm>

namespace corvane::document::clip
{

namespace
{

// The device at the path's channel and step; none for a missing channel or step or for a send.
const mixer::device::Device* device_at(const mixer::Mixer& mixer, const DeviceParamPath& path)
{
    const mixer::MixerChannel* channel = mixer.channel(path.channel);
    if (channel == nullptr)
        return nullptr;
    auto step = std::find_if(channel->steps.begin(), channel->steps.end(),
                             [&](const mixer::Step& held) { return held.id == path.step; });
    if (step == channel->steps.end())
        return nullptr;
    return step->kind.as_device();
}

} // namespace

std::optional<tarnel::data_type::Scalar> Clip::device_param_operator_value(const DeviceParamPath& path,
                                                                           const ScalarValue& value) const
{
    const mixer::device::Device* device = device_at(mixer, path);
    if (device == nullptr)
        return std::nullopt;
    return device->operator_value(path.param, value);
}

std::optional<tarnel::data_type::Scalar> Clip::device_param_depth(const DeviceParamPath& path,
                                                                  float depth) const
{
    const mixer::device::Device* device = device_at(mixer, path);
    if (device == nullptr)
        return std::nullopt;
    std::optional<float> scaled = device->scale_depth(path.param, depth);
    if (!scaled)
        return std::nullopt;
    return tarnel::data_type::Scalar::f32(*scaled);
}

std::optional<tarnel::data_type::Scalar> Clip::modulator_param_decimal(const ModulatorId& modulator,
                                                                       const ModulatorParamId& param) const
{
    const modulation::Modulator* held = modulators.modulator(modulator);
    if (held == nullptr)
        return std::nullopt;
    std::optional<ScalarValue> value = held->param_value(param);
    if (!value || !value->as_decimal())
        return std::nullopt;
    return tarnel::data_type::Scalar::f32(*value->as_decimal());
}

} // namespace corvane::document::clip
