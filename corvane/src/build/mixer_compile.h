#pragma once
// The mixer of a clip compiled into its function: the core's and the child instances' outputs routed into
// channels, what reaches each channel combined, each channel's steps run in processing order (sends deliver
// the value as it stands at the send; devices run on their parameters' values), and the output channels'
// values. When the build collects probes, every channel's input and output, every device step and every
// device meter is reported. Build thread.

#include "base/src/result.h"
#include "corvane/src/build/core_compile.h"
#include "corvane/src/document/clip/mixer/mixer.h"
#include "corvane/src/document/document_issue.h"
#include "corvane/src/document/input_path.h"
#include "tarnel/src/hir/id.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace corvane::build
{

struct ClipCompileContext;

struct MixerResult
{
    // One value per output channel, in the mixer's output order.
    std::vector<ExprId> outputs;
    // The live device parameters the mixer declares.
    std::unordered_map<document::DeviceParamPath, tarnel::hir::ParamId> device_params;
};

// The mixer compiled after `core`; a connection from a source the clip lacks, a send into a channel the
// mixer lacks, a send cycle, an input a channel cannot take or a device parameter's source without a value
// gives the clip's issue.
base::Result<MixerResult, document::DocumentIssue> compile_mixer(ClipCompileContext& context,
                                                                 const CompiledCore& core);

// How many live device parameters the mixer's devices that are not bypassed declare: as many as its compile
// records, or more.
std::size_t active_device_params(const document::clip::mixer::Mixer& mixer);

} // namespace corvane::build
