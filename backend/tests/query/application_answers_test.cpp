// The audio engine's state as the query answers it, inactive and playing on the scripted host.

#include "backend/src/query/application_answers.h"

#include "backend/tests/audio_engine/engine_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace query_application_answers_test
{

using audio_engine_support::Engine;
using audio_engine_support::project_id;
using audio_engine_support::project_with;
using audio_runtime::testing::ClipPlan;
using audio_runtime::testing::make_build;
using audio_runtime::testing::named_clip;
using audio_runtime::testing::TestBuild;
using audio_runtime::testing::TestProject;
using backend::audio_engine::ActivateOutcome;
using backend::protocol::answer::AudioEngineView;
using backend::query::audio_engine_view;

// Both states are read from one engine, so the inactive view has to be taken before the activation
// further down.
TEST(AudioEngineView, InactiveReportsNoStreamAndPlayingReportsTheRunningStream)
{
    // The reported buffer size is scripted before activation, and the 256 expected from the
    // playing view comes from here.
    Engine engine;
    engine.host().script().devices[0].reported_buffer_size = 256;
    engine->pending_sample_rate = 48000;
    backend_test::RecordingSink quiet;
    const backend_test::ScopedSink installed(quiet);

    // Only the pending rate is set and the views are compared whole, so an inactive engine must
    // leave each other field at its default.
    AudioEngineView inactive;
    inactive.pending_sample_rate = 48000;
    EXPECT_EQ(audio_engine_view(*engine), inactive);

    const TestProject source;
    const TestBuild build = make_build({ClipPlan{named_clip("silent")}});
    // The rate passed here differs from the pending 48000, so the 44100 expected below cannot be
    // the pending rate reported by mistake.
    ASSERT_EQ(engine->activate(project_id, project_with(source, &build), 44100), ActivateOutcome::started);
    // The voice is put straight into the engine's table, so the count of 1 needs no clip to be
    // triggered.
    engine->voices.emplace(3, named_clip("silent"));
    const AudioEngineView playing = audio_engine_view(*engine);
    EXPECT_EQ(playing.project, project_id);
    EXPECT_EQ(playing.voice_count, 1u);
    EXPECT_EQ(playing.sample_rate, 44100u);
    EXPECT_EQ(playing.buffer_size, 256u);
    EXPECT_EQ(playing.error, std::nullopt);
    EXPECT_TRUE(playing.load_failures.empty());
}

} // namespace query_application_answers_test
