#pragma once
// How a device parameter is shown: its value, range, drag and unit, and the bounds, format and drag of a
// modulation depth on it, all taken from the parameter's descriptor so that a knob or a menu needs nothing
// more from the back end. Control thread.

#include "backend/src/protocol/answer/mixer_views.h"
#include "corvane/src/document/clip/mixer/device/device.h"
#include "corvane/src/document/clip/mixer/device/param_descriptor.h"
#include "corvane/src/document/text_id.h"
#include "corvane/src/document/value_kind.h"

#include <optional>
#include <vector>

namespace backend::mapping
{

// A depth on a logarithmic scale counts octaves; one drag step moves it by a tenth of a semitone.
inline constexpr float log_depth_drag_interval = 1.0f / 120.0f;

// One parameter from what the device answers for its key. A missing descriptor or value, a value or default
// of another kind than the descriptor's, a reversed span the depth bound derives from and a logarithmic drag
// that does not move at a positive rate are broken device tables and stop the program.
protocol::answer::ParamView
param_view(const corvane::document::DeviceParamId& key,
           const std::optional<corvane::document::clip::mixer::device::ParamDescriptor>& descriptor,
           const std::optional<corvane::document::ScalarValue>& value);

// Every parameter of the device, in its kind's parameter order.
std::vector<protocol::answer::ParamView>
param_views(const corvane::document::clip::mixer::device::Device& device);

} // namespace backend::mapping
