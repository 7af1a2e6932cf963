#pragma once
// The batch that installs a compiled build on the audio thread: its stream resolver, the program swap with
// the kept voices and voice tables, then the engine's parameter values. Made on the thread that takes builds;
// kept apart from the load and compile of a build, whose headers are costly to compile.

#include "audio_runtime/src/runtime/set_build.h"
#include "corvane/src/run/commands.h"
#include "wobrix/src/io/stream/pool/resolver.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

namespace audio_runtime::runtime
{

// `live` is the compiled build, `current` the one the loop holds (null after a start), `rate` the running
// stream's; the resolver, failures and values are taken over.
PreparedBuild assemble_build(std::shared_ptr<const corvane::run::LiveBuild> live,
                             const corvane::run::LiveBuild* current,
                             std::optional<wobrix::io::stream::pool::StreamResolver> resolver,
                             LoadFailures failures,
                             std::unordered_map<std::uint64_t, corvane::run::AtomValue> parameter_values,
                             std::uint32_t rate, std::uint64_t generation);

} // namespace audio_runtime::runtime
