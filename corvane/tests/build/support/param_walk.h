#pragma once
// The device parameter tests' shared walk: clip a's channel and device step, three clip inputs, the input
// path of a parameter of that step, and the modulation walk over a device's parameters with its nodes and
// outcome. Test thread.
//
// Usage: ClipContextHarness h(document, param_walk::a, /*fixed=*/true);
//        const Walk w = walk(h, device);   // compiles the patch first, then walks

#include "corvane/src/build/clip_compiler.h"
#include "corvane/src/build/device/compiled_device.h"
#include "corvane/src/document/clip/mixer/device/device.h"
#include "corvane/tests/build/support/clip_context.h"
#include "corvane/tests/build/support/document_fixture.h"

#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvane_test::param_walk
{

inline const corvane::document::ClipId a = id_with<corvane::document::ClipId>(0xa, 0xa);
inline const corvane::document::ChannelId channel = id_with<corvane::document::ChannelId>(0xc4, 1);
inline const corvane::document::StepId step = id_with<corvane::document::StepId>(0x57, 1);
inline const corvane::document::ClipInputId in1 = id_with<corvane::document::ClipInputId>(0x17, 1);
inline const corvane::document::ClipInputId in2 = id_with<corvane::document::ClipInputId>(0x17, 2);
inline const corvane::document::ClipInputId in3 = id_with<corvane::document::ClipInputId>(0x17, 3);

// The path of parameter `key` of the device at step `at` on `channel`.
corvane::document::InputPath target_of(std::string_view key, const corvane::document::StepId& at = step);

struct Walk
{
    std::vector<corvane::build::device::ParamNode> params;
    std::unordered_map<corvane::document::DeviceParamPath, corvane::build::ParamId> device_params;
    base::Result<void, corvane::document::DocumentIssue> outcome;
};

// The device's modulation mappings compiled on `channel` at step `at`, after the clip's patch unless `patch`
// is false (a test that compiled it already).
Walk walk(ClipContextHarness& harness, const corvane::document::clip::mixer::device::Device& device,
          const corvane::document::StepId& at = step, bool patch = true);

} // namespace corvane_test::param_walk
