/*
 * Checks the verdict device_watch_report gives on an engine's stream, over a table of settings,
 * reported sizes and changes made after the start. Each row builds a fresh engine, scripts the
 * size its first device reports, takes a report before anything plays, activates a project,
 * applies the row's change and takes a second report. The buffer rows follow one split: with a
 * fixed size the reported size must equal it, without one it must not exceed the block size.
 */
#include "backend/src/vessik/device_watch.h"

#include "backend/tests/audio_engine/engine_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vessik_device_watch_test
{

using namespace backend::state_thread;
using audio_engine_support::Engine;
using audio_engine_support::project_id;
using audio_engine_support::project_with;
using backend::vessik::device_watch_report;
using backend::vessik::DeviceWatchReport;
using backend::vessik::DeviceWatchVerdict;

struct Case
{
    std::string name;
    // The engine's buffer size setting, and the size the stream reports (none: it reports none).
    std::uint32_t fixed_size;
    std::optional<std::uint32_t> stream_size;
    // Applied after the activation.
    std::function<void(Engine&)> then;
    DeviceWatchVerdict verdict;
};

// Programs compile for `block` frames while the stream reports what it reported at its start.
std::function<void(Engine&)> block_size(std::uint64_t block)
{
    return [block](Engine& engine)
    { engine->runtime->stream_frames(engine->runtime->audio_loop().stream_buffer_size().value(), block); };
}

TEST(DeviceWatchReport, JudgesThePlayingStream)
{
    const audio_runtime::testing::TestProject source;
    const audio_runtime::testing::TestBuild build = audio_runtime::testing::make_build(
        {audio_runtime::testing::ClipPlan{audio_runtime::testing::named_clip("silent")}});
    // The three rows around 256 pin the limit: block sizes 257 and 256 still hold a 256-frame
    // buffer, 255 does not, so of these only the last gives buffer_moved.
    const std::vector<Case> cases = {
        {"unresolvable device", 0, 256,
         [](Engine& engine) {
             engine->output_device = backend::settings::OutputDevice{"nowhere", "Gone"};
         },
         DeviceWatchVerdict::nothing_to_check},
        {"loop stopped", 0, 256, [](Engine& engine) { engine->runtime->stop(); },
         DeviceWatchVerdict::nothing_to_check},
        {"fixed size equal", 256, 256, nullptr, DeviceWatchVerdict::check_rate},
        {"fixed size different", 256, 512, nullptr, DeviceWatchVerdict::buffer_moved},
        {"no fixed size, below the block size", 0, 256, block_size(257), DeviceWatchVerdict::check_rate},
        {"no fixed size, at the block size", 0, 256, block_size(256), DeviceWatchVerdict::check_rate},
        {"no fixed size, above the block size", 0, 256, block_size(255), DeviceWatchVerdict::buffer_moved},
        {"unreadable size", 0, std::nullopt, block_size(1), DeviceWatchVerdict::check_rate},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Engine engine(std::nullopt, c.fixed_size);
        // Scripted before the activation, so that the stream starts with it.
        engine.host().script().devices[0].reported_buffer_size = c.stream_size;
        // With nothing active yet, the report is the default one.
        EXPECT_EQ(device_watch_report(*engine), DeviceWatchReport{});

        ASSERT_EQ(engine->activate(project_id, project_with(source, &build), std::nullopt),
                  backend::audio_engine::ActivateOutcome::started);
        // Rows with nullptr hold an empty std::function, and calling one throws.
        if (c.then)
            c.then(engine);

        const DeviceWatchReport report = device_watch_report(*engine);
        EXPECT_EQ(report.verdict, c.verdict);
        if (c.verdict != DeviceWatchVerdict::nothing_to_check)
        {
            // Compares the whole report, so a wrong run id or rate fails even when the verdict is
            // right.
            EXPECT_EQ(report,
                      (DeviceWatchReport{c.verdict, engine->state.active()->run_id, std::nullopt, 48000}));
        }
    }
}

} // namespace vessik_device_watch_test
