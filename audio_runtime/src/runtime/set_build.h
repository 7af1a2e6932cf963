#pragma once
// What taking a build returns: the asset uses that failed to load, or why the build was not taken. And the
// process-wide counter that numbers compiled programs, shared by every runtime so that no two programs of a
// process share an id.

#include "corvane/src/run/asset_load_error.h"
#include "parvo/src/loop/audio_loop.h"
#include "tarnel/src/ops/engine.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace corvane::run
{
struct LiveBuild;
}
namespace tarnel::compile
{
struct ModuleCompileError;
}

namespace audio_runtime::runtime
{

namespace messages
{
inline constexpr std::string_view positive_rate = "the audio loop runs at a positive rate";
inline constexpr std::string_view buffer_size_nonzero = "buffer size must be nonzero";
inline constexpr std::string_view trigger_holds_state =
    "a prepared trigger holds its state until it starts a voice";
} // namespace messages

// In asset-use order.
using LoadFailures = std::vector<std::pair<tarnel::ops::AssetUse, corvane::run::AssetLoadError>>;

struct SetBuildError
{
    // The loop was not running when the call began, or refused the command batch.
    struct Loop
    {
        parvo::loop::SendResult refusal = parvo::loop::SendResult::not_running;
    };
    // The module did not compile; the failures are those of the load that preceded it.
    struct Compile
    {
        LoadFailures failures;
        // Shared so that this header needs no compiler header.
        std::shared_ptr<const tarnel::compile::ModuleCompileError> error;
    };

    std::variant<Loop, Compile> value;
};

// A build that compiled, with the batch that installs it, not sent yet. Its generation and program id are
// used up and its resolver is sent: one that is never sent counts as refused by the loop.
struct PreparedBuild
{
    corvane::run::Batch batch; // SetStreams (with a resolver), SwapProgram, then one SetParam per value
    std::shared_ptr<const corvane::run::LiveBuild> live;
    LoadFailures failures;
};

// Taken with one fetch-and-add by every program that compiles, in any runtime of the process.
inline std::atomic<std::uint64_t> next_program_id{0};

} // namespace audio_runtime::runtime
