#pragma once
// What the build-taking tests share: float WAV files in an in-memory project folder recorded in a document's
// asset registry, and builds put together by hand, each clip's function written with Tarnel's HIR builder
// and lowered, with the build record's tables filled as the tests need them. Out of line, so that the test
// files need not parse the HIR, MIR or build headers. Test thread (the file system is also read by load
// threads; its counter is atomic).

#include "corvane/src/document/uuid_id.h"
#include "corvane/tests/run/named_clip.h"
#include "tarnel/src/ops/engine.h"
#include "wobrix/src/io/stream/pool/resolver.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::build
{
struct Build;
}
namespace corvane::document
{
struct Document;
}
namespace tarnel::compile
{
struct ModuleCompileError;
}
namespace tarnel::program
{
struct Program;
}

namespace audio_runtime::testing
{

using corvane::document::ClipId;

// A clip id that spells `name`.
using corvane::run::testing::named_clip;

// `frames` frames of a sine of `pitch` hertz at `rate`, amplitude 0.5.
std::vector<float> sine(double pitch, std::uint32_t rate, std::size_t frames);

class MemoryFiles final : public wobrix::io::stream::pool::AssetFileSystem
{
public:
    void add(const std::string& path, std::vector<std::byte> bytes) { files_[path] = std::move(bytes); }
    base::Result<std::unique_ptr<wobrix::io::format::ByteSource>, wobrix::io::format::DecoderError>
    open(const std::string& path) const override;
    int opens() const { return opens_.load(); }

private:
    std::map<std::string, std::vector<std::byte>> files_;
    mutable std::atomic<int> opens_{0};
};

// An audio clip operator playing asset `n` (mono) from frame 0 to `frames`, body and tail at 0 and `frames`.
tarnel::ops::AudioOperator play_asset(std::uint8_t n, std::uint64_t frames, std::uint32_t rate,
                                      tarnel::ops::LoadMode mode = tarnel::ops::InMemoryLoad{});

// One clip's function: the four host inputs and `voice_params` F32 voice params; the audio operator's tail,
// active flag and audio as outputs 0 to 2 (without one: tail 0, always active, no audio); one mono output
// per program parameter of `parameter_outputs`; with `latch` an extra Latch state; with `stand_in` only an
// event output after the leading two.
struct ClipPlan
{
    ClipId clip;
    std::optional<tarnel::ops::AudioOperator> audio = std::nullopt;
    std::vector<std::uint64_t> parameter_outputs = {};
    std::uint64_t voice_params = 0;
    bool latch = false;
    bool stand_in = false;
};

// A build record made by hand; it owns the record, so that a test needs not see the record's type.
class TestBuild
{
public:
    explicit TestBuild(std::unique_ptr<corvane::build::Build> build);
    TestBuild(TestBuild&&) noexcept;
    ~TestBuild();

    const corvane::build::Build& get() const { return *build_; }

private:
    std::unique_ptr<corvane::build::Build> build_;
};

// The build of the clips, with the program parameters' defaults (F32); `broken` adds a function the module
// compiler refuses.
TestBuild make_build(const std::vector<ClipPlan>& clips,
                     const std::map<std::uint64_t, float>& parameters = {}, bool broken = false);

// A project folder and its document; with `frames`, one asset: a 440 Hz sine of `frames` frames at `rate`,
// written as a mono 32-bit float WAV file "assets/1.wav" and recorded in the registry as asset 1.
class TestProject
{
public:
    explicit TestProject(std::uint32_t rate = 48000, std::size_t frames = 48000);
    TestProject(TestProject&&) noexcept;
    ~TestProject();

    // A clip playing the whole asset.
    ClipPlan clip(const ClipId& id) const;
    const corvane::document::Document& document() const { return *document_; }

    std::shared_ptr<MemoryFiles> files;
    std::vector<float> samples;
    std::uint32_t rate;

private:
    std::unique_ptr<corvane::document::Document> document_;
};

// The module compiler's error in its debug form.
std::string compile_error_text(const tarnel::compile::ModuleCompileError& error);
// The pipeline slots of a program.
std::size_t pipeline_count(const tarnel::program::Program& program);

} // namespace audio_runtime::testing
