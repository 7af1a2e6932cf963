// The contents load tests' signals, file system and modules. Test thread.

#include "corvane/tests/run/contents_support.h"

#include <algorithm>
#include <cstring>

namespace corvane_test
{
namespace format = wobrix::io::format;

// Deterministic inputs for the load tests: noise-like audio, files held in memory and hand-built
// modules. The audio goes into WAV bytes that MemoryFileSystem hands back through open, while
// asset_operator and module_of describe to the load which assets a build uses. An asset is tied to
// its uses by the uuid that asset_id derives from the same small number in both places. The open
// counter and the injected failures let a test see whether a load touched a file.
Planar test_signal(std::size_t channels, std::size_t frames, std::uint32_t seed)
{
    Planar audio(channels, std::vector<float>(frames));
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& channel : audio)
        for (float& sample : channel)
        {
            state = state * 1664525u + 1013904223u;
            // The shift leaves 24 bits, which a float holds exactly, so the quotient lies in [0,
            // 1) and never rounds up to 1.
            sample = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
        }
    return audio;
}

base::Result<std::unique_ptr<format::ByteSource>, format::DecoderError>
MemoryFileSystem::open(const std::string& path) const
{
    // Counted before the lookups, so failed opens count as well.
    opens_.fetch_add(1);
    if (auto failing = failing_.find(path); failing != failing_.end())
        return base::fail(format::DecoderError::io(failing->second, "fake failure opening " + path));
    auto found = files_.find(path);
    if (found == files_.end())
        return base::fail(format::DecoderError::io(format::IoErrorKind::not_found, "no such file: " + path));
    return std::unique_ptr<format::ByteSource>(std::make_unique<BytesSource>(found->second));
}

tarnel::ops::AudioOperator asset_operator(std::uint8_t n, tarnel::ops::LoadMode mode)
{
    return tarnel::ops::AudioOperator{mode, asset_id(n).uuid, 0, 0, 1, 2, 48000, false};
}

tarnel::mir::MirModule module_of(const std::vector<tarnel::ops::AudioOperator>& operators)
{
    std::vector<tarnel::mir::Instruction> instructions;
    for (std::size_t i = 0; i < operators.size(); ++i)
        instructions.push_back(
            tarnel::mir::Apply{{}, {}, tarnel::ops::Operator(operators[i]), tarnel::mir::StateKey(i + 1)});
    tarnel::mir::MirFunction function("clip", {});
    function.blocks.push_back(std::nullopt); // a vacant slot is skipped
    function.blocks.push_back(tarnel::mir::Block{
        {}, std::move(instructions), std::nullopt, tarnel::mir::Terminator(tarnel::mir::Return{{}})});
    tarnel::mir::MirModule module;
    module.functions.emplace(tarnel::mir::FunctionId(1),
                             std::make_shared<const tarnel::mir::MirFunction>(std::move(function)));
    return module;
}

} // namespace corvane_test
