// The settings and recents listeners subscribed to real stores: an event per change, none for a mutation that
// leaves the value as it was, and a logged line instead of a stop once the windows are gone.

#include "bridge/src/store_events/store_listeners.h"

#include "backend/tests/support/log_sinks.h"
#include "backend/tests/support/temp_dir.h"
#include "bridge/tests/support/recording_emitter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace store_events_store_listeners_test
{

using backend::recents::Recents;
using backend::recents::RecentsUpdate;
using backend::settings::Settings;
using backend::settings::SettingsMutation;
using bridge_test::EmittedEvent;

// Checks on the way that each event went to all windows with a `null` payload. These checks do not
// end the function, so the caller still gets the full list of names to compare.
std::vector<std::string> names_of(const std::vector<EmittedEvent>& events)
{
    std::vector<std::string> names;
    for (const EmittedEvent& event : events)
    {
        EXPECT_FALSE(event.label) << "an event for one window";
        EXPECT_EQ(event.payload, "null");
        names.push_back(event.name);
    }
    return names;
}

struct Step
{
    std::string name;
    std::function<void()> mutate;
    // Whether the step changed the value, and so sends its event.
    bool sends = false;
};

// The emitter is never cleared, so the whole history is compared after each step. For the settings
// steps below the expected length goes 1, 1, 2, and an extra or missing event is reported under
// the step that caused it.
void run_steps(const std::vector<Step>& steps, const bridge_test::RecordingEmitter& emitter,
               const std::string& event)
{
    std::vector<std::string> expected;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        step.mutate();
        if (step.sends)
            expected.push_back(event);
        // Nothing is waited for between the mutation and this check, so the listener has to have
        // run by the time the mutation returns.
        EXPECT_EQ(names_of(emitter.events()), expected);
    }
}

TEST(StoreListeners, SettingsChangedOnlyWhenTheSettingsChanged)
{
    // The listener keeps a reference to the emitter. Declared first, the emitter is destroyed
    // last, after the subscription and the store.
    bridge_test::RecordingEmitter emitter;
    auto store = backend::settings::SettingsStore::create(backend::settings::settings_store_name, Settings{});
    brenloc::store::Subscription subscription =
        store.subscribe([&](const Settings& settings, bool unchanged)
                        { bridge::store_events::emit_settings_changed(emitter, settings, unchanged); });
    const auto buffer_size = [&](std::uint32_t size)
    {
        // `size` is copied because the parameter is gone by the time the step runs; the store is
        // captured by reference, as it outlives the steps.
        return [&store, size]
        {
            (void)backend::settings::mutate_settings_store(
                store, SettingsMutation{SettingsMutation::SetBufferSize{size}});
        };
    };
    // The second step sets 256 over 256: the mutation still goes through the store, but the
    // listener is told the value is unchanged and sends nothing.
    run_steps({{"a new buffer size", buffer_size(256), true},
               {"the same size again", buffer_size(256), false},
               {"another size", buffer_size(512), true}},
              emitter, "settings_changed");
}

TEST(StoreListeners, RecentsChangedOnlyWhenTheListChanged)
{
    backend_test::TempDir folder;
    bridge_test::RecordingEmitter emitter;
    auto store = backend::recents::RecentsStore::create(backend::recents::recents_store_name, Recents{});
    brenloc::store::Subscription subscription =
        store.subscribe([&](const Recents& recents, bool unchanged)
                        { bridge::store_events::emit_recents_changed(emitter, recents, unchanged); });
    const auto update = [&](RecentsUpdate change)
    {
        // The change is copied into the closure, which `run_steps` calls only after `update` has
        // returned.
        return [&store, change]
        {
            // The outcome is expected to be ok even when the change has no effect, so clearing an
            // empty list is a success without an event and not an error.
            auto outcome = store.mutate([&](Recents& recents) { return recents.apply(change); });
            ASSERT_TRUE(outcome.ok());
        };
    };
    // The expected number of events after each step is 0, 1, 1, 2. Adding the same folder again
    // counts as no change, so only the first addition and the final clearing are announced.
    run_steps({{"clearing an empty list", update({RecentsUpdate::Clear{}}), false},
               {"adding a folder", update({RecentsUpdate::Add{folder.path()}}), true},
               {"adding it again", update({RecentsUpdate::Add{folder.path()}}), false},
               {"clearing the list", update({RecentsUpdate::Clear{}}), true}},
              emitter, "recents_changed");
}

TEST(StoreListeners, AnEventTheEndedLoopRefusesIsLogged)
{
    backend_test::RecordingSink sink;
    // Installed after the sink is made and therefore removed before the sink is destroyed, so no
    // log line can reach a dead sink.
    backend_test::ScopedSink installed(sink);
    bridge_test::RecordingEmitter emitter;
    emitter.refuse("the application's event loop has ended");
    // The listener functions are called directly with `unchanged` false, so no store is needed for
    // them to try to send.
    bridge::store_events::emit_settings_changed(emitter, Settings{}, false);
    bridge::store_events::emit_recents_changed(emitter, Recents{}, false);
    const auto line = [](std::string event)
    {
        return backend_test::LoggedRecord{
            base::log::Level::warn,
            "bridge::store_events",
            "Could not send an event to Vessik's windows",
            {{"event", std::move(event)}, {"error", "the application's event loop has ended"}}};
    };
    // Comparing the full list also proves that each refusal gives one line, in the order of the
    // calls, and that nothing else was logged.
    EXPECT_EQ(sink.records(), (std::vector{line("settings_changed"), line("recents_changed")}));
}

} // namespace store_events_store_listeners_test
