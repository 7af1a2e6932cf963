#pragma once
// Live builds of named test clips, each clip's function written with Tarnel's HIR builder and the module
// compiled by the module compiler, so that pipelines, state slots and ports are the compiler's own. Made out
// of line, so that the test files need not parse the HIR, compiler or program headers. Test thread.

#include "corvane/src/run/live_build.h"
#include "corvane/tests/run/named_clip.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace tarnel::compile
{
class ModuleCompiler;
}

namespace corvane::run::testing
{

// A uniform voice param; a width makes it a vector.
struct TestParam
{
    tarnel::data_type::PrimitiveType element;
    std::optional<std::uint16_t> width = std::nullopt;
};

enum class TestOutput : std::uint8_t
{
    f32_stream,
    i32_uniform,
    note_events, // a structured event port
};

// The function of one clip: the four host inputs, then one uniform voice param per entry of
// `voice_params`; one Latch state slot per entry of `latches`; a call into the function of each clip of
// `calls`, in order; and `outputs` (the tail and the active flag by default).
struct ClipShape
{
    std::vector<TestParam> voice_params;
    std::vector<tarnel::data_type::PrimitiveType> latches;
    std::vector<ClipId> calls;
    std::vector<TestOutput> outputs{TestOutput::f32_stream, TestOutput::i32_uniform};
};

struct TestClip
{
    ClipId clip;
    ClipShape shape;
};

// One module compiler kept across builds, as the runtime keeps it: a function keeps its pipeline index.
class TestCompiler
{
public:
    TestCompiler();
    TestCompiler(TestCompiler&&) noexcept;
    ~TestCompiler();

    // The clips' functions as one module, compiled for 64-frame blocks at 48 kHz; a failing compile is a
    // test failure and gives a build without a program.
    LiveBuild compile(const std::vector<TestClip>& clips, std::uint64_t program_id = 1);

private:
    std::unique_ptr<tarnel::compile::ModuleCompiler> compiler_;
};

// Two clips whose pipelines 0 and 1 call each other; the first holds a Latch of `element`. Placed by hand,
// since the compiler refuses call cycles.
LiveBuild call_cycle_build(ClipId first, ClipId second, tarnel::data_type::PrimitiveType element);

// A clip whose pipeline index names a tombstone of its program.
LiveBuild tombstone_build(ClipId clip, std::uint64_t index);
// A clip whose pipeline takes a structured event as voice param 0.
LiveBuild structured_param_build(ClipId clip);

} // namespace corvane::run::testing
