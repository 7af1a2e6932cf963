#pragma once
// Device compilation: the node a device reads for a parameter target and the operator nodes of one device,
// emitted into the clip function the mixer's compiler writes. Build thread.

#include "corvane/src/build/device/compiled_device.h"
#include "corvane/src/document/clip/mixer/device/device.h"
#include "corvane/src/document/data_type/channel_type.h"
#include "corvane/src/document/text_id.h"
#include "tarnel/src/hir/id.h"

#include <optional>
#include <span>

namespace tarnel::hir
{
class HirBuilder;
} // namespace tarnel::hir

namespace corvane::build::device
{

using document::clip::mixer::device::Device;

// Binds the clamped, converted node the device reads for `key` from `value` (an F32 stream in the
// parameter's unit), named "<kind>_<label in lower case>_operand"; a pick is rounded first. None, with
// nothing emitted, for a key the kind does not have.
std::optional<tarnel::hir::ExprId> declare_param_target(const Device& device,
                                                        const document::DeviceParamId& key,
                                                        tarnel::hir::ExprId value,
                                                        tarnel::hir::HirBuilder& builder);
// Emits the device's operator node and its auxiliary nodes, named after the kind. `params` holds one node
// per parameter of the kind; `position` is given to the chorus, flanger and tremolo; the state key goes
// on the operator node of the stateful kinds. A notes input to an effect, a missing parameter or a
// missing position are invariants the validation and the build establish, and stop the program.
CompiledDevice compile_device(const Device& device, tarnel::hir::HirBuilder& builder,
                              tarnel::hir::ExprId input, document::data_type::ChannelType input_type,
                              std::span<const ParamNode> params, std::optional<tarnel::hir::ExprId> position,
                              tarnel::hir::StateKey state_key);

} // namespace corvane::build::device
