/*
 * Checks how updates from the audio runtime reach the state thread. Batches are split into engine
 * requests and process records in a buffer, and the batch that first fills it queues one job,
 * which takes all that has gathered by then. That job applies the requests to the engine store,
 * folds the playing run's records into the conflation and hands a snapshot to the sender. The
 * tests build up from the buffer alone, through a drain over stores held by the test, to a
 * collector wired to a running back end. Requests and records carry their loop run's number, so
 * news of an earlier run can be told apart.
 */
#include "backend/src/vessik/process_updates.h"

#include "backend/src/audio_engine/audio_engine_store.h"
#include "backend/src/vessik/vessik.h"
#include "backend/src/workspace/workspace_store.h"
#include "backend/tests/audio_engine/engine_support.h"
#include "backend/tests/process_conflation/fixture.h"
#include "backend/tests/state_thread/running_vessik.h"
#include "backend/tests/support/log_sinks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vessik_process_updates_test
{

using namespace backend::vessik;
using namespace process_conflation_fixture;
using audio_engine_support::Engine;
using audio_engine_support::project_id;
using backend::audio_engine::AudioEngineRequest;
using backend::process_conflation::ProcessRecord;
using backend::process_conflation::ReadingReport;
using backend_test::RecordingSink;
using backend_test::ScopedSink;
namespace ae = backend::audio_engine;
namespace rt = audio_runtime::runtime;

// The runtime's side of a reading, which has no run number; the collector adds that. Clip and
// frame count must match those in peak_record, because the tests compare the two forms for
// equality.
rt::Reading peak_reading(pc::VoiceId voice, float value)
{
    rt::Reading reading;
    reading.kind = 3; // channel_peak
    reading.values.floats = {value};
    reading.clip = clip;
    reading.frames = 64;
    reading.voice = voice;
    return reading;
}

// The form a peak_reading takes once collected: peak_reading(1, 0.5f) collected for run 4 must
// equal peak_record(4, 1, 0.5f).
ProcessRecord peak_record(ae::LoopRunId run, pc::VoiceId voice, float value)
{
    return ProcessRecord{
        run, ReadingReport{pc::ReadingAddress{voice, clip, {}, pc::ReadingKind::channel_peak, {}, {}, {}, 0},
                           pc::reading::ChannelValues{{value}}, 64}};
}

// Serves both as the error put in and as the one expected back, so the tests need not repeat its
// text.
parvo::output::AudioStreamError device_gone()
{
    return parvo::output::AudioStreamError{parvo::output::AudioStreamError::DeviceGone{}};
}

// Collects batches into a buffer and counts the drain jobs it was told to queue.
struct Collector
{
    RuntimeUpdateBuffer buffer;
    // Goes up when collect_runtime_updates returns true, which asks the caller to queue a job;
    // false means that one is already waiting or that nothing was added.
    std::size_t jobs_queued = 0;

    void collect(std::uint64_t run, const std::vector<rt::RuntimeUpdate>& batch)
    {
        if (collect_runtime_updates(buffer, run, batch))
            ++jobs_queued;
    }
};

TEST(CollectRuntimeUpdates, BatchesBeforeTheJobRunsAreTakenTogetherInOrder)
{
    Collector collector;
    // With run 4, VoiceStarted{1, clip, 1} comes out as the request VoiceStarted{4, clip, 1,
    // true}: the voice moves behind the clip and the trailing 1 turns into true.
    collector.collect(4, {rt::VoiceStarted{1, clip, 1}, peak_reading(1, 0.5f)});
    collector.collect(4, {peak_reading(2, 0.25f), rt::VoiceEnded{1}});
    // A later run may join while the job for run 4 still waits. It shares the buffer and queues no
    // second job, but its request carries 5.
    collector.collect(5, {rt::LoopStopped{device_gone()}});

    EXPECT_EQ(collector.jobs_queued, 1u);
    // Taking splits the updates by kind, each list in order of arrival, and leaves the buffer
    // without content. That emptiness is what lets the next batch ask for a job again.
    RuntimeUpdates taken = take_runtime_updates(collector.buffer);
    EXPECT_EQ(taken.requests,
              (std::vector<AudioEngineRequest>{{AudioEngineRequest::VoiceStarted{4, clip, 1, true}},
                                               {AudioEngineRequest::VoiceEnded{4, 1}},
                                               {AudioEngineRequest::StreamFailed{device_gone(), 5}}}));
    EXPECT_EQ(taken.records, (std::vector<ProcessRecord>{peak_record(4, 1, 0.5f), peak_record(4, 2, 0.25f)}));
    EXPECT_FALSE(collector.buffer.content);

    // The next batch finds the buffer empty and queues the next job.
    collector.collect(5, {peak_reading(1, 0.1f)});
    EXPECT_EQ(collector.jobs_queued, 2u);
}

TEST(CollectRuntimeUpdates, ABatchThatAddsNothingQueuesNothing)
{
    RecordingSink sink;
    ScopedSink scoped(sink);
    Collector collector;
    // A kind that gives no record. It is dropped silently: the expected log holds lines for the
    // two voice failures and nothing for this reading.
    rt::Reading unknown_kind = peak_reading(1, 0.5f);
    unknown_kind.kind = 30;
    collector.collect(4, {});
    // A voice failure ends in the log and not in the buffer. The line names the clip when there is
    // one and falls back to the voice number, here 8, when there is not.
    collector.collect(4, {rt::VoiceFailed{"division by zero", 3, clip},
                          rt::VoiceFailed{"stack overflow", 8, {}}, unknown_kind});

    EXPECT_FALSE(collector.buffer.content);
    EXPECT_EQ(collector.jobs_queued, 0u);
    const std::vector<backend_test::LoggedRecord> expected = {
        {base::log::Level::error,
         "vessik",
         "clip " + clip.to_string() + " stopped playing: division by zero",
         {}},
        {base::log::Level::error,
         "vessik",
         "voice 8 of an unknown clip stopped playing: stack overflow",
         {}}};
    EXPECT_EQ(sink.records(), expected);
}

// The drain over an engine store and an empty workspace; the snapshots the window was handed.
class Drain : public testing::Test
{
protected:
    Drain()
    {
        // Keeps each snapshot for the test and checks that it is addressed to the project that
        // activate() plays.
        conflation.sender = [this](const backend::protocol::ProjectId& project, pc::ProcessSnapshot snapshot)
        {
            EXPECT_EQ(project, project_id);
            sent.push_back(std::move(snapshot));
            return true;
        };
    }

    // Starts the loop for the test project; the run's number.
    ae::LoopRunId activate()
    {
        // Call this before store() or drain(): it works on `engine`, whose contents the first
        // store() call moves away.
        EXPECT_EQ(
            engine->activate(project_id, audio_engine_support::project_with(source, &build), std::nullopt),
            ae::ActivateOutcome::started);
        return engine->state.active()->run_id;
    }
    ae::AudioEngineStore& store()
    {
        if (!engine_store)
        {
            // Built on first use, so a test can start the loop beforehand. As the subscription
            // follows, `told` holds what the drain changed and nothing from the activation.
            engine_store.emplace(ae::make_audio_engine_store(engine.take()));
            subscription = engine_store->subscribe(
                [this](const ae::AudioEngine&, const std::optional<ae::AudioEngineChanges>& change)
                {
                    // A notification may come without a list of changes; there is nothing to
                    // record then.
                    if (change)
                        told.insert(told.end(), change->begin(), change->end());
                });
        }
        return *engine_store;
    }
    // Takes the updates by value to have an object to look at afterwards: the drain must leave no
    // records behind, whether it folded them or dropped them.
    void drain(RuntimeUpdates updates)
    {
        drain_process_updates(conflation, store(), workspace, updates);
        EXPECT_TRUE(updates.records.empty());
    }

    const audio_runtime::testing::TestProject source;
    const audio_runtime::testing::TestBuild build = audio_runtime::testing::make_build(
        {audio_runtime::testing::ClipPlan{audio_runtime::testing::named_clip("silent")}});
    Engine engine;
    std::optional<ae::AudioEngineStore> engine_store;
    std::optional<brenloc::store::Subscription> subscription;
    const backend::workspace::WorkspaceStore workspace = backend::workspace::make_workspace_store();
    pc::ProcessConflation conflation;
    std::vector<pc::ProcessSnapshot> sent;
    ae::AudioEngineChanges told;

public:
    // The subscription's callback writes to `told`, which is declared later and so would be
    // destroyed earlier. Ending the subscription first, then the store, also removes the playing
    // engine before the host it plays on.
    ~Drain() override
    {
        subscription.reset();
        engine_store.reset();
    }
};

TEST_F(Drain, AppliesTheRequestsFoldsThePlayingRunAndSendsASnapshot)
{
    const ae::LoopRunId run = activate();
    conflation.run_id = run;
    conflation.readings.push_back(
        pc::ConflatedReading{std::get<ReadingReport>(peak_record(run, 4, 0.9f).report).address,
                             pc::reading::ChannelValues{{0.9f}}, 64, std::nullopt});
    // The reading was pushed in by hand, so the index must be rebuilt to agree with the list
    // before the drain uses it.
    pc::reindex_readings(conflation);

    // Voice 4 starts and ends within one drain, which also removes its earlier reading of 0.9.
    // Voice 5 reports 0.5 and then 0.7 and keeps one reading, 0.7. The record for voice 6 belongs
    // to the run before and is left out.
    drain(RuntimeUpdates{
        {{AudioEngineRequest::VoiceStarted{run, clip, 5, false}},
         {AudioEngineRequest::VoiceStarted{run, clip, 4, false}},
         {AudioEngineRequest::VoiceEnded{run, 4}}},
        {peak_record(run, 5, 0.5f), peak_record(run, 5, 0.7f), peak_record(run - 1, 6, 0.1f)}});

    EXPECT_EQ(store().read()->voices, (std::map<pc::VoiceId, cd::ClipId>{{5, clip}}));
    // Subscribers hear of voice 4's start and end although the final state shows no trace of it.
    EXPECT_EQ(told, (ae::AudioEngineChanges{{ae::AudioEngineChange::VoiceStarted{5, clip, false}},
                                            {ae::AudioEngineChange::VoiceStarted{4, clip, false}},
                                            {ae::AudioEngineChange::VoiceEnded{4}}}));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].sequence, 1u);
    ASSERT_EQ(sent[0].readings.size(), 1u);
    EXPECT_EQ(sent[0].readings[0].address.voice, 5u);
    EXPECT_EQ(sent[0].readings[0].value, pc::ReadingValue(pc::reading::ChannelValues{{0.7f}}));
}

TEST_F(Drain, WithNothingPlayingDropsTheRecordsButForgetsEndedVoices)
{
    conflation.run_id = 1;
    conflation.readings.push_back(
        pc::ConflatedReading{std::get<ReadingReport>(peak_record(1, 4, 0.9f).report).address,
                             pc::reading::ChannelValues{{0.9f}}, 64, std::nullopt});
    pc::reindex_readings(conflation);

    // No loop was activated, so voice 5's record has no playing run to belong to. The end of voice
    // 4 still clears its reading and index entry, without a snapshot or an engine change.
    drain(RuntimeUpdates{{{AudioEngineRequest::VoiceEnded{1, 4}}}, {peak_record(1, 5, 0.5f)}});

    EXPECT_TRUE(conflation.readings.empty());
    EXPECT_TRUE(conflation.reading_index.empty());
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(told.empty());
}

// A running back end whose engine plays the test project on the scripted host, and the snapshots its process
// conflation handed to the window.
class Collecting : public testing::Test
{
protected:
    Collecting()
    {
        // The loop is started on the test thread, while the engine is still the test's own;
        // afterwards the engine moves into the back end and is reached through jobs.
        EXPECT_EQ(
            engine->activate(project_id, audio_engine_support::project_with(source, &build), std::nullopt),
            ae::ActivateOutcome::started);
        if (const ae::EngineState::Active* active = engine->state.active())
            run = active->run_id;
        // Replaces the back end's engine on the state thread, which owns the store. The lambda is
        // mutable because it moves the captured engine out.
        vessik.run(
            [this, taken = engine.take()](Vessik& v) mutable
            {
                (void)v.audio_engine.mutate(
                    [&](ae::AudioEngine& kept)
                    {
                        kept = std::move(taken);
                        return ae::AudioEngineOutcome(std::optional<ae::AudioEngineChanges>());
                    });
                // Called on the state thread only; the test reads them in a job of its own.
                v.process.sender = [this](const backend::protocol::ProjectId&, pc::ProcessSnapshot snapshot)
                {
                    sent.push_back(std::move(snapshot));
                    return true;
                };
            });
    }

    std::map<pc::VoiceId, cd::ClipId> voices()
    {
        // Runs as a job too, so it sees the effect of a job sent before it; the tests need no
        // other waiting for that.
        return vessik.run([](Vessik& v) { return v.audio_engine.read()->voices; });
    }
    std::vector<pc::ProcessSnapshot> snapshots()
    {
        return vessik.run([this](Vessik&) { return sent; });
    }

    const audio_runtime::testing::TestProject source;
    const audio_runtime::testing::TestBuild build = audio_runtime::testing::make_build(
        {audio_runtime::testing::ClipPlan{audio_runtime::testing::named_clip("silent")}});
    // Declared before the back end, which plays on its host.
    Engine engine;
    ae::LoopRunId run = 0;
    // Declared before the back end, whose sender writes to it, so it is destroyed after the back
    // end has gone.
    std::vector<pc::ProcessSnapshot> sent;
    backend_test::RunningVessik vessik;
    const std::shared_ptr<RuntimeUpdateBuffer> buffer = std::make_shared<RuntimeUpdateBuffer>();
};

TEST_F(Collecting, BatchesBeforeTheJobRunsAreDrainedByOneJobInOrder)
{
    // A channel of the test's own, so the job can be counted and held back until all batches are
    // in.
    auto [job_sender, job_receiver] = backend::state_thread::make_channel<backend::vessik::JobMessage>();
    {
        // The collector owns the sender. Leaving this scope destroys it and closes the channel;
        // without that, the receive loop below would wait forever.
        rt::UpdateSubscriber collector = runtime_update_collector(buffer, std::move(job_sender));
        collector(run, {});
        collector(run, {rt::VoiceStarted{5, clip, 0}, rt::VoiceStarted{6, clip, 0}, peak_reading(5, 0.5f)});
        // Ended after it started: in the other order voice 6 would still sound.
        collector(run, {rt::VoiceEnded{6}, peak_reading(5, 0.75f)});
    }
    std::vector<backend::vessik::Job> jobs;
    while (std::optional<backend::vessik::JobMessage> message = job_receiver.receive())
        jobs.push_back(std::move(message->value()));
    ASSERT_EQ(jobs.size(), 1u);

    (void)vessik.job_sender().send(std::move(jobs[0]));
    EXPECT_EQ(voices(), (std::map<pc::VoiceId, cd::ClipId>{{5, clip}}));
    const std::vector<pc::ProcessSnapshot> snapshots_sent = snapshots();
    // Two readings of voice 5, 0.5 and 0.75, arrived in separate batches, yet one job sends one
    // snapshot with 0.75.
    ASSERT_EQ(snapshots_sent.size(), 1u);
    ASSERT_EQ(snapshots_sent[0].readings.size(), 1u);
    EXPECT_EQ(snapshots_sent[0].readings[0].address.voice, 5u);
    EXPECT_EQ(snapshots_sent[0].readings[0].value, pc::ReadingValue(pc::reading::ChannelValues{{0.75f}}));
    EXPECT_FALSE(buffer->content);
}

TEST_F(Collecting, OnceTheStateThreadIsGoneBatchesAreDropped)
{
    // The receiver dies when this lambda returns, so the collector is left with a sender that
    // nobody listens to.
    rt::UpdateSubscriber collector = [&]
    {
        auto [job_sender, job_receiver] = backend::state_thread::make_channel<backend::vessik::JobMessage>();
        return runtime_update_collector(buffer, std::move(job_sender));
    }();
    // Twice, because content left by a failed send would make the second batch believe a job was
    // already on its way, and the buffer would grow with nobody to empty it.
    for (int batch = 0; batch < 2; ++batch)
    {
        collector(run, {rt::VoiceStarted{5, clip, 0}, peak_reading(5, 0.5f)});
        EXPECT_FALSE(buffer->content);
    }
}

// Polls `done` until it holds or twenty seconds pass; whether it holds.
bool eventually(const std::function<bool()>& done)
{
    // The steady clock keeps the limit right even if the system time is changed during the wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST_F(Collecting, FollowsTheRuntimeItIsSubscribedTo)
{
    vessik.run(
        [this](Vessik& v)
        { (void)v.audio_engine.read()->runtime->subscribe(runtime_update_collector(buffer, v.job_sender)); });
    ASSERT_FALSE(engine.host().streams().empty());
    // Reports the loss on the stream opened last, as the host would for a device that was pulled
    // out.
    ASSERT_TRUE(engine.host().streams().back()->inject_error(
        parvo::host::PlatformError(parvo::host::PlatformErrorKind::device_not_available, "unplugged")));

    // The error travels through the collector and a queued job, so the loop stops some time after
    // the injection and has to be polled for.
    EXPECT_TRUE(eventually(
        [&]
        { return vessik.run([](Vessik& v) { return v.audio_engine.read()->state.active() == nullptr; }); }));
    const std::optional<backend::protocol::answer::OutputDeviceError> error =
        vessik.run([](Vessik& v) { return v.audio_engine.read()->device_error; });
    ASSERT_TRUE(error);
    // The answer carries the text of the DeviceGone error, not the host's own "unplugged".
    EXPECT_EQ(error->message, device_gone().text());
}

} // namespace vessik_process_updates_test
