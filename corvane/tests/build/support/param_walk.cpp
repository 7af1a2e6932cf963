/*
 * Builds the input path of a device parameter on the shared channel, and compiles a device's
 * modulation mappings there, after the clip's patch in the same harness context unless the caller
 * has compiled that already.
 */
#include "corvane/tests/build/support/param_walk.h"

namespace corvane_test::param_walk
{

using namespace corvane::document;

InputPath target_of(std::string_view key, const StepId& at)
{
    return InputPath{InputPath::DeviceParam{DeviceParamPath{channel, at, DeviceParamId::checked(key)}}};
}

Walk walk(ClipContextHarness& harness, const clip::mixer::device::Device& device, const StepId& at,
          bool patch)
{
    if (patch)
        corvane::build::compile_patch(harness.context());
    Walk out{{}, {}, {}};
    // Nodes and ids are written straight into `out`, beside the outcome.
    out.outcome = corvane::build::compile_modulation_mappings(harness.context(), device, channel, at,
                                                              out.params, out.device_params);
    return out;
}

} // namespace corvane_test::param_walk
