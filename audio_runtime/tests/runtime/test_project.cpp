// The project folders and documents of the build-taking tests: float WAV files in memory, recorded in a
// document's asset registry. Test thread (the file system is also read by load threads).

#include "audio_runtime/tests/runtime/set_build_support.h"

#include "corvane/src/document/document.h"
#include "corvane/tests/run/wav_bytes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

namespace audio_runtime::testing
{
namespace
{

namespace format = wobrix::io::format;

using corvane_test::asset_id;
using corvane_test::BytesSource;

} // namespace

// Each sample is computed from its own index in double precision and narrowed last, so rounding
// does not build up over a long asset. The phase starts at 0, so sample 0 is 0. Tests can call it
// again at another rate to get the tone expected after a conversion.
std::vector<float> sine(double pitch, std::uint32_t rate, std::size_t frames)
{
    std::vector<float> samples(frames);
    for (std::size_t k = 0; k < frames; ++k)
        samples[k] = static_cast<float>(
            0.5 * std::sin(2.0 * std::numbers::pi * pitch * static_cast<double>(k) / rate));
    return samples;
}

base::Result<std::unique_ptr<format::ByteSource>, format::DecoderError>
MemoryFiles::open(const std::string& path) const
{
    // Counted before the lookup, so an attempt to open a missing file counts too.
    opens_.fetch_add(1);
    auto found = files_.find(path);
    if (found == files_.end())
        return base::fail(format::DecoderError::io(format::IoErrorKind::not_found, "no such file: " + path));
    return std::unique_ptr<format::ByteSource>(std::make_unique<BytesSource>(found->second));
}

namespace
{

// The registry entry has the bare name, "1.wav", while the file is stored under "assets/1.wav".
// The entry is built from `bytes` before they are moved into the file system; the other order
// would describe an empty vector.
void add_asset(corvane::document::Document& document, MemoryFiles& files, std::uint8_t n,
               const std::vector<float>& samples, std::uint32_t rate)
{
    const std::string name = std::to_string(n) + ".wav";
    std::vector<std::byte> bytes = corvane_test::wav_file({samples}, rate);
    document.assets.insert(asset_id(n), corvane_test::asset_entry(name, bytes, rate, 1, samples.size()));
    files.add("assets/" + name, std::move(bytes));
}

} // namespace

// The document is given 48000 whatever the asset's rate is, so a project made at 44100 differs
// from it.
TestProject::TestProject(std::uint32_t rate, std::size_t frames)
    : files(std::make_shared<MemoryFiles>()), samples(sine(440.0, rate, frames)), rate(rate),
      document_(std::make_unique<corvane::document::Document>(
          corvane::document::Document::new_with_fresh_id(48000)))
{
    // With zero frames the registry and the file system stay empty, which suits tests whose clips
    // play no audio.
    if (frames != 0)
        add_asset(*document_, *files, 1, samples, rate);
}

TestProject::TestProject(TestProject&&) noexcept = default;
TestProject::~TestProject() = default;

ClipPlan TestProject::clip(const ClipId& id) const
{
    return ClipPlan{id, play_asset(1, samples.size(), rate)};
}

tarnel::ops::AudioOperator play_asset(std::uint8_t n, std::uint64_t frames, std::uint32_t rate,
                                      tarnel::ops::LoadMode mode)
{
    // The fields are filled by position: the body and tail start at 0 and both end at `frames`.
    return tarnel::ops::AudioOperator{mode, asset_id(n).uuid, 0, 0, frames, frames, rate, false};
}

} // namespace audio_runtime::testing
