// The command variants' out-of-line members and the voice tables' random hashing keys.

#include "corvane/src/run/commands.h"

#include "corvane/src/run/hash_keys.h"
#include "tarnel/src/run/siphash.h"

#include <array>

namespace corvane::run
{

std::size_t PipelineHash::operator()(std::uint64_t pipeline) const noexcept
{
    std::array<std::byte, 8> bytes;
    // Takes the lowest byte first whatever the host's byte order: pipeline 0x0102 is hashed as the
    // bytes 02 01 00 00 00 00 00 00.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::byte>(pipeline >> (8 * i));
    return static_cast<std::size_t>(tarnel::run::siphash<2, 4>(bytes, k0, k1));
}

VoiceTables VoiceTables::with_random_keys()
{
    const auto [k0, k1] = random_hash_keys();
    VoiceTables tables;
    // An unordered_map takes its hasher at construction, so keying the table means replacing the
    // still empty map.
    tables.default_params = PipelineMap<std::vector<AtomValue>>(0, PipelineHash{k0, k1});
    tables.body_lengths = PipelineMap<std::uint64_t>(0, PipelineHash{k0 + 1, k1});
    return tables;
}

VoiceCommand::VoiceCommand() noexcept = default;
VoiceCommand::VoiceCommand(VoiceCommand&&) noexcept = default;
// The source keeps its kind after a move; only the contents of that alternative are moved out.
VoiceCommand& VoiceCommand::operator=(VoiceCommand&&) noexcept = default;
VoiceCommand::~VoiceCommand() = default;

// Holds a default VoiceCommand, so drain_commands can declare one as the target for pop.
RunnerCommand::RunnerCommand() noexcept = default;
RunnerCommand::RunnerCommand(RunnerCommand&&) noexcept = default;
RunnerCommand& RunnerCommand::operator=(RunnerCommand&&) noexcept = default;
RunnerCommand::~RunnerCommand() = default;

} // namespace corvane::run
