// The command dispatch on a scripted host whose stream the test pumps: each command with no engine, with the
// engine's project closed and with it playing (the refusal texts, the answers and how many records reached
// the command ring), the resolution of trigger overrides, the previews (the value the device hears), and the
// voice parameter writes with their warnings.

#include "backend/src/command/command_dispatch.h"

#include "audio_runtime/src/runtime/runtime_update.h"
#include "audio_runtime/tests/runtime/set_build_support.h"
#include "backend/tests/audio_engine/engine_support.h"
#include "backend/tests/support/log_sinks.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "corvane/src/build/build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace command_command_dispatch_test
{

namespace cd = corvane::document;
namespace ids = document_edit_fixture::ids;
namespace commands = backend::protocol::request::audio_engine_command;
namespace request = backend::protocol::request;
using audio_runtime::runtime::RuntimeUpdate;
using audio_runtime::runtime::VoiceStarted;
using audio_runtime::testing::ClipPlan;
using audio_runtime::testing::make_build;
using audio_runtime::testing::named_clip;
using backend::audio_engine::ActivateOutcome;
using backend::command::CommandOutcome;
using backend::command::dispatch_command;
using backend::protocol::ProjectId;
using backend_test::LoggedRecord;
using backend_test::RecordingSink;
using backend_test::ScopedSink;
using cd::ScalarValue;
using cd::Source;
using cd::clip::modulation::ModulationMapping;
using document_edit_fixture::lead_bpm_target;
using document_edit_fixture::lead_gain_target;
using document_edit_fixture::lead_layer_cutoff_target;
using Level = base::log::Level;

// The bytes must stay in step with project_text below, since the closed-project test expects the
// refusal to spell this id out.
const ProjectId project_id = ProjectId{base::Uuid({3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3})};
const std::string project_text = "03030303-0303-0303-0303-030303030303";
// Compared letter for letter with the error message, so a change of wording in the dispatch has to
// be made here too.
const std::string not_active = "The audio engine is not active";
// Comes from converting the target's name to an id, a step that runs before the check for an
// active engine; two rows below rely on that order.
const std::string unaddressable = "mutation names an id longer than the document can hold";
// Clips the build plays and the document lacks: `meter` puts out the program parameter.
const cd::ClipId gone = named_clip("gone");
const cd::ClipId meter = named_clip("meter");
// Named here because command_document puts this input on the lead at position 2, behind the two
// the edit fixture gives it.
const cd::ClipInputId lead_steps = ids::id<cd::ClipInputId>(0x61);
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
// The one program parameter: every preview target of the build writes it and the meter puts it out.
constexpr std::uint64_t parameter = 10;

// One function serves the document's stored value, the modulation target and the build's tables.
// The tables are looked up by path, so a difference between these places would make a preview find
// no slot.
cd::DeviceParamPath pan_path()
{
    return cd::DeviceParamPath{ids::layers_main, ids::layers_pan, cd::DeviceParamId::checked("pan")};
}

cd::InputPath lfo_param(std::string_view name)
{
    return cd::InputPath{cd::InputPath::ModulatorParam{ids::lead_lfo, cd::ModulatorParamId::checked(name)}};
}

// The edit tests' document, with the layers' pan stored at -25 % and modulated by the layers' random source
// at depth 30, and on the lead an integer input after its decimal and bool ones, and its gate switching its
// gain.
cd::Document command_document()
{
    // Works on a fresh copy from the fixture, so each test may change its document without
    // touching another's.
    cd::Document document = document_edit_fixture::edit_document();
    cd::clip::Clip& layers = document.clips.at(ids::layers);
    // The stored -25 is what a cancelled preview has to bring back: the cancel row of the preview
    // test hears -25 / 100 = -0.25.
    EXPECT_TRUE(layers.mixer.channel(ids::layers_main)
                    ->steps.front()
                    .kind.as_device()
                    ->set_param_value(cd::DeviceParamId::checked("pan"), ScalarValue::decimal(-25.0f)));
    const cd::InputPath pan{cd::InputPath::DeviceParam{pan_path()}};
    // The connection stands although the call answers false: the depth cancel row later reads this
    // 30 back and hears 30 / 100 = 0.3.
    EXPECT_FALSE(layers.connect_modulation_source(
        pan, 0,
        {Source::modulator(ids::layers_random), ModulationMapping{ModulationMapping::Number{30.0f}}}));
    // A depth no edit makes, as a damaged file could hold it.
    EXPECT_FALSE(layers.connect_modulation_source(
        document_edit_fixture::kick_layer_tempo_target(), 0,
        {Source::input(ids::layers_mix), ModulationMapping{ModulationMapping::Number{nan}}}));
    cd::clip::Clip& lead = document.clips.at(ids::lead);
    // Commands address inputs by position, so the insert at 2 fixes the order as cutoff 0, gate 1,
    // steps 2. The tests' override and voice param indexes depend on it.
    EXPECT_TRUE(lead.insert_input_at(lead_steps, corvane_test::integer_input(4, 1, 16), 2));
    // A bool mapping holds no number. A depth cancel on this pair therefore finds a connection but
    // nothing to restore, a different case from finding no connection.
    EXPECT_FALSE(lead.connect_modulation_source(
        lead_gain_target(), 2,
        {Source::input(ids::lead_gate), ModulationMapping{ModulationMapping::Bool{}}}));
    return document;
}

// The lead (two F32 voice params), the layers, `gone` and the meter; every table entry a preview below names
// leads to the parameter. A voice of the lead fails as it starts (the test build declares its voice params
// uniform, the runner hands streams), so its voice params are looked up but never played.
corvane::build::Build command_build()
{
    // The plans differ from the document on purpose of the rows below: the lead has two voice
    // params against three document inputs, so index 2 converts and is then refused by the
    // program; `gone` and the meter are in the build but not in the document; the kick is in the
    // document but not in the build. Held as a local value because its three tables are replaced
    // next.
    corvane::build::Build build = make_build({ClipPlan{ids::lead, std::nullopt, {}, 2}, ClipPlan{ids::layers},
                                              ClipPlan{gone}, ClipPlan{meter, std::nullopt, {parameter}}},
                                             {{parameter, 0.0f}})
                                      .get();
    // One slot behind every entry lets a single meter voice measure each kind of target.
    const tarnel::hir::ParamId slot(parameter);
    const cd::InputPath pan{cd::InputPath::DeviceParam{pan_path()}};
    const cd::DeviceParamPath filter{ids::lead_out, ids::lead_filter, cd::DeviceParamId::checked("cutoff")};
    // The lead's gain has no entry here, though it has one among the depths. Moving that gain
    // directly thus sends nothing, which is the row for a parameter the program lacks.
    build.device_params = std::make_shared<const corvane::build::DeviceParamMap>(
        corvane::build::DeviceParamMap{{{ids::layers, pan_path()}, slot}, {{ids::lead, filter}, slot}});
    // The two "bipolar" entries have a slot although their previews must send nothing. A row that
    // stays silent therefore shows that the dispatch declined the parameter, not that the lookup
    // failed.
    build.modulator_params =
        std::make_shared<const corvane::build::ModulatorParamMap>(corvane::build::ModulatorParamMap{
            {{ids::lead, ids::lead_lfo, cd::ModulatorParamId::checked("frequency")}, slot},
            {{ids::lead, ids::lead_lfo, cd::ModulatorParamId::checked("bipolar")}, slot},
            {{ids::layers, ids::layers_random, cd::ModulatorParamId::checked("bipolar")}, slot},
        });
    // The key is target, clip and source together. The tempo of the lead has a slot for the cutoff
    // but no connection in the document, so a move is heard there and a cancel is not. The LFO
    // frequency also has a slot, yet a depth move onto it must stay silent. The gate has no entry
    // for the pan, which gives the row with a source the program lacks.
    build.depth_params = std::make_shared<const corvane::build::DepthParamMap>(corvane::build::DepthParamMap{
        {{pan, ids::layers, Source::modulator(ids::layers_random)}, slot},
        {{lead_layer_cutoff_target(), ids::layers, Source::input(ids::layers_mix)}, slot},
        {{document_edit_fixture::kick_layer_tempo_target(), ids::layers, Source::input(ids::layers_mix)},
         slot},
        {{lead_bpm_target(), ids::lead, Source::input(ids::lead_cutoff)}, slot},
        {{lead_gain_target(), ids::lead, Source::input(ids::lead_gate)}, slot},
        {{lfo_param("frequency"), ids::lead, Source::input(ids::lead_cutoff)}, slot},
    });
    return build;
}

// The name is free text as in a request, so a test can pass one the device lacks or one too long
// for an id.
request::InputPath device_target(std::string param = "pan")
{
    return request::input_path::DeviceParam{ids::layers_main, ids::layers_pan, std::move(param)};
}

request::InputPath lfo_target(std::string param)
{
    return request::input_path::ModulatorParam{ids::lead_lfo, std::move(param)};
}

// A move brings its own value, while a cancel brings none and has to take the stored one from the
// document.
request::PreviewPhase move(float value)
{
    return request::preview_phase::Move{value};
}

const request::PreviewPhase cancel{request::preview_phase::Cancel{}};

request::AudioEngineCommand trigger(cd::ClipId clip, std::vector<request::VoiceParamOverride> overrides = {})
{
    return commands::TriggerClip{clip, std::move(overrides)};
}

// The fixed 1 is the number the note off rows pass as well, so both name the same preview note.
request::AudioEngineCommand note_on(cd::ClipId clip, float pitch = 60.0f, float velocity = 1.0f)
{
    return commands::PreviewNoteOn{clip, 1, pitch, velocity};
}

request::AudioEngineCommand preview_value(cd::ClipId clip, request::InputPath target,
                                          request::PreviewPhase phase)
{
    return commands::PreviewInputValue{clip, std::move(target), std::move(phase)};
}

// The source is part of the request because one target can have several modulations, each with its
// own depth; the build's table is keyed by it too.
request::AudioEngineCommand preview_depth(cd::ClipId clip, Source source, request::InputPath target,
                                          request::PreviewPhase phase)
{
    return commands::PreviewModulationDepth{clip, source, std::move(target), std::move(phase)};
}

// The answer as one comparable text: "sent", "not sent" or the refusal.
std::string answer_text(const base::Result<CommandOutcome>& answer)
{
    // An error is a refusal with a text for the caller. A command that was understood but put
    // nothing into the ring is a success whose `sent` is false, and the tests keep the two apart.
    if (!answer.ok())
        return answer.error().message;
    return answer.value().sent ? "sent" : "not sent";
}

// The clips of the voices the runtime reported started; filled by the runtime's worker.
struct StartedVoices
{
    // Guards `clips`, which the runtime's worker writes and the test thread reads.
    std::mutex mutex;
    std::condition_variable changed;
    // Grows for the whole life of the fixture and is not cleared. A second start_voice of the same
    // clip would find the first entry and return without waiting for the new voice.
    std::vector<cd::ClipId> clips;
};

// The project plays on the engine, the command ring empty; the voices the runtime reports started are
// collected.
class Playing
{
public:
    // The order matters: subscribing comes before activation so that no report is missed, and the
    // ring is measured only after activation's own records have been taken.
    Playing()
    {
        // The callback owns a share of the list. `started_` is declared after `engine` and so is
        // destroyed first, while the runtime's worker is joined only when the engine ends; a
        // report arriving in between still finds a live list.
        engine->runtime->subscribe(
            [started = started_](std::uint64_t, const std::vector<RuntimeUpdate>& list)
            {
                std::lock_guard lock(started->mutex);
                for (const RuntimeUpdate& update : list)
                    if (const auto* voice = std::get_if<VoiceStarted>(&update))
                        started->clips.push_back(voice->clip);
                // Notified once per list of updates, after the whole list is stored; a waiter
                // checks the clips itself, so lists without a started voice do no harm.
                started->changed.notify_all();
            });
        backend::workspace::project::Project project;
        project.document = command_document();
        project.build.build = command_build();
        workspace.insert_project(project_id, std::move(project));
        // Everything after this line assumes an active engine, so the outcome is checked here and
        // not left to show up as odd answers in the rows.
        EXPECT_EQ(engine->activate(project_id, *workspace.find(project_id), std::nullopt),
                  ActivateOutcome::started);
        // Takes what activation left in the ring. Records still waiting would make the capacity
        // measured next too small, and every later count would be off by the same number.
        engine.pump();
        // Filling the empty ring until it refuses gives its capacity, and the pump after it
        // empties the ring again for the first command.
        capacity_ = fill_ring();
        engine.pump();
    }

    // Does not pump, so whatever the command sent stays in the ring. The caller decides when the
    // audio thread takes it.
    base::Result<CommandOutcome> run(request::AudioEngineCommand command)
    {
        return dispatch_command(workspace, *engine, std::move(command));
    }

    // The answer and the number of records it left in the ring, which is empty again afterwards.
    std::pair<std::string, std::size_t> run_counted(request::AudioEngineCommand command)
    {
        // The ring must be empty on entry, since older records would be counted as this command's.
        std::string answer = answer_text(run(std::move(command)));
        // Counts by what still fits: with room for N records, a note off that left two lets only N
        // - 2 more in, and N - (N - 2) = 2. This must come before the pump, which would take the
        // command's records away.
        const std::size_t records = capacity_ - fill_ring();
        engine.pump();
        return {std::move(answer), records};
    }

    // Fills the command ring with records that change nothing, so that playing voices go on; the number it
    // took.
    std::size_t fill_ring()
    {
        std::size_t taken = 0;
        // Any answer other than sent ends the loop, so a stopped loop gives 0 just as a ring that
        // is already full does.
        while (engine->runtime->audio_loop().send(corvane::run::VoiceCommand(
                   corvane::run::voice_commands::SetGain{1.0f})) == parvo::loop::SendResult::sent)
            ++taken;
        return taken;
    }

    // Starts a voice of the clip and waits until the runtime reports it.
    void start_voice(const cd::ClipId& clip)
    {
        EXPECT_EQ(answer_text(run(trigger(clip))), "sent");
        // The trigger only waits in the ring until the stream is pumped. Without this call no
        // voice would start and the wait below would run out.
        engine.pump();
        std::unique_lock lock(started_->mutex);
        // The predicate looks at the list before sleeping, so a report that arrived between the
        // pump and this line is not lost. The 30 seconds are a limit for failure and not a delay;
        // a passing test goes on as soon as the clip appears.
        EXPECT_TRUE(started_->changed.wait_for(lock, std::chrono::seconds(30),
                                               [&]
                                               {
                                                   const std::vector<cd::ClipId>& clips = started_->clips;
                                                   return std::find(clips.begin(), clips.end(), clip) !=
                                                          clips.end();
                                               }));
    }

    // Channel 0 of what the last pump wrote.
    std::vector<float> last_left()
    {
        // Takes the newest stream, the same one that the engine fixture pumps. There has to be
        // one, which activation in the constructor provides.
        const std::shared_ptr<parvo::host::FakeStreamControl> stream = engine.host().streams().back();
        const std::vector<float> buffer = stream->last_buffer();
        std::vector<float> left;
        // Samples are interleaved by channel, so the step is the channel count: with two channels
        // it reads 0, 2, 4 and so on. An empty buffer gives an empty result, which callers must
        // check before using back().
        for (std::size_t i = 0; i < buffer.size(); i += stream->config().channels)
            left.push_back(buffer[i]);
        return left;
    }

    audio_engine_support::Engine engine;
    backend::workspace::Workspace workspace;

private:
    std::shared_ptr<StartedVoices> started_ = std::make_shared<StartedVoices>();
    // How many records the empty ring takes, measured once in the constructor; run_counted
    // subtracts from it.
    std::size_t capacity_ = 0;
};

struct CommandCase
{
    std::string name;
    request::AudioEngineCommand command;
    std::string answer;
    // Stays 0 and unread in the tests that compare answers only.
    std::size_t records = 0;
};

TEST(CommandDispatch, WithoutAnActiveEngineEveryCommandIsRefused)
{
    // This engine has a runtime but was not activated, and the project is in the workspace. The
    // refusals can therefore come only from the engine's state.
    audio_engine_support::Engine engine;
    backend::workspace::Workspace workspace;
    backend::workspace::project::Project project;
    project.document = command_document();
    workspace.insert_project(project_id, std::move(project));

    const std::vector<CommandCase> cases = {
        {"trigger", trigger(ids::lead), not_active},
        {"kill a voice", commands::KillVoice{3}, not_active},
        {"kill every voice", commands::KillAllVoices{}, not_active},
        {"preview a value", preview_value(ids::layers, device_target(), move(50.0f)), not_active},
        {"preview a depth",
         preview_depth(ids::layers, Source::modulator(ids::layers_random), device_target(), move(1.0f)),
         not_active},
        {"set a voice param", commands::SetVoiceParam{3, 0, ScalarValue::decimal(0.5f)}, not_active},
        {"note on", note_on(ids::lead), not_active},
        {"note off", commands::PreviewNoteOff{ids::lead, 1}, not_active},
        // The target is converted before anything else is looked at.
        {"a core input name longer than an id holds",
         preview_value(ids::lead, request::input_path::CoreInput{std::string(48, 'x')}, move(1.0f)),
         unaddressable},
        {"a device parameter name longer than an id holds",
         preview_depth(ids::layers, Source::modulator(ids::layers_random),
                       device_target(std::string(32, 'x')), cancel),
         unaddressable},
    };
    for (const CommandCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The dispatch takes its command by value, so each row hands over a copy and the table
        // stays constant.
        request::AudioEngineCommand command = c.command;
        EXPECT_EQ(answer_text(dispatch_command(workspace, *engine, std::move(command))), c.answer);
    }
}

TEST(CommandDispatch, WithTheEnginesProjectClosedOnlyCommandsWithoutTheDocumentAct)
{
    Playing playing;
    // Emptied after activation: the engine still plays the project, but the dispatch can no longer
    // find its document.
    playing.workspace = backend::workspace::Workspace{};
    // The same missing document gives two texts. Previews and voice param writes answer that the
    // engine is not active, while note on names the project that was not found. The trigger still
    // leaves one record, because its override is dropped and not sent on to be refused.
    const std::vector<CommandCase> cases = {
        // The override that the build's lead refuses below is not even resolved without the document.
        {"trigger, its overrides left out", trigger(ids::lead, {{2, ScalarValue::integer(8)}}), "sent", 1},
        {"kill a voice", commands::KillVoice{3}, "sent", 1},
        {"kill every voice", commands::KillAllVoices{}, "sent", 1},
        {"preview a value", preview_value(ids::layers, device_target(), move(50.0f)), not_active, 0},
        {"preview a depth",
         preview_depth(ids::layers, Source::modulator(ids::layers_random), device_target(), move(1.0f)),
         not_active, 0},
        {"set a voice param", commands::SetVoiceParam{3, 0, ScalarValue::decimal(0.5f)}, not_active, 0},
        {"note on", note_on(ids::lead), "Project not found: " + project_text, 0},
        {"note off: the stand-in's and the lead's", commands::PreviewNoteOff{ids::lead, 1}, "sent", 2},
    };
    for (const CommandCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Answer and count are compared together, so a command that says "sent" but leaves the
        // wrong number of records fails as well.
        EXPECT_EQ(playing.run_counted(c.command), std::pair(c.answer, c.records));
    }
}

TEST(CommandDispatch, WhilePlayingEachCommandSendsItsRecords)
{
    Playing playing;
    const std::string kick_text = ids::kick.to_string();
    // Dropped and refused overrides differ. For the lead, index 2 passes the document and the
    // program then refuses the whole trigger, leaving 0 records; for `gone` there is no document
    // clip to resolve against, so its override falls away and the trigger goes out. Killing voice
    // 3 is sent without knowing that voice, whereas writing a param to it is not.
    const std::vector<CommandCase> cases = {
        {"trigger", trigger(ids::lead), "sent", 1},
        {"trigger with an override", trigger(ids::lead, {{0, ScalarValue::decimal(0.5f)}}), "sent", 1},
        // The document's third input converts; the build's lead has two voice params and refuses it.
        {"trigger with an override the program refuses", trigger(ids::lead, {{2, ScalarValue::integer(8)}}),
         "not sent", 0},
        {"trigger a clip the document lacks, without its overrides",
         trigger(gone, {{5, ScalarValue::decimal(1.0f)}}), "sent", 1},
        {"trigger a clip outside the build", trigger(ids::kick), "not sent", 0},
        {"kill a voice", commands::KillVoice{3}, "sent", 1},
        {"kill every voice", commands::KillAllVoices{}, "sent", 1},
        {"note on", note_on(ids::lead), "sent", 1},
        {"note on an audio clip", note_on(ids::kick), "Clip " + kick_text + " is not a notes clip", 0},
        {"note on a clip the document lacks", note_on(gone), "Clip not found: " + gone.to_string(), 0},
        {"note on with a pitch that is not finite", note_on(ids::lead, nan), "not sent", 0},
        {"note on with a velocity that is not finite", note_on(ids::lead, 60.0f, infinity), "not sent", 0},
        {"note off: the stand-in's and the lead's", commands::PreviewNoteOff{ids::lead, 1}, "sent", 2},
        {"note off of a clip outside the build: the stand-in's", commands::PreviewNoteOff{ids::kick, 1},
         "sent", 1},
        {"set a param of a voice the engine does not know",
         commands::SetVoiceParam{3, 0, ScalarValue::decimal(0.5f)}, "not sent", 0},
    };
    // The rows share one engine. They can follow each other because run_counted leaves the ring
    // empty each time.
    for (const CommandCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(playing.run_counted(c.command), std::pair(c.answer, c.records));
    }
}

TEST(CommandDispatch, AFullRingOrAStoppedLoopTakesNothingAndNothingWaits)
{
    Playing playing;
    // Each of these leaves at least one record when there is room, as the tests above show for
    // most of them, so "not sent" here is due to the ring or the loop.
    const std::vector<CommandCase> cases = {
        {"trigger", trigger(ids::lead), "not sent"},
        {"kill a voice", commands::KillVoice{3}, "not sent"},
        {"kill every voice", commands::KillAllVoices{}, "not sent"},
        {"preview a value", preview_value(ids::layers, device_target(), move(50.0f)), "not sent"},
        {"note on", note_on(ids::lead), "not sent"},
        {"note off", commands::PreviewNoteOff{ids::lead, 1}, "not sent"},
    };
    // Deliberately not followed by a pump: the first loop needs the ring to stay full, which is
    // also why it calls run and not run_counted.
    playing.fill_ring();
    for (const CommandCase& c : cases)
    {
        SCOPED_TRACE("full ring: " + c.name);
        EXPECT_EQ(answer_text(playing.run(c.command)), c.answer);
    }
    // Makes room again, so that the refusals in the second loop come from the stopped loop and not
    // from a ring still full.
    playing.engine.pump();
    // The stream leaves the loop, which then takes nothing; the engine still believes it plays.
    std::optional<parvo::loop::RunningStream> taken =
        playing.engine->runtime->audio_loop().take_slot(std::nullopt);
    // `taken` holds the stream outside the loop until the test ends. Being declared after the
    // fixture, it is destroyed before the host the stream came from.
    ASSERT_TRUE(taken.has_value());
    for (const CommandCase& c : cases)
    {
        SCOPED_TRACE("stopped loop: " + c.name);
        EXPECT_EQ(answer_text(playing.run(c.command)), c.answer);
    }
}

TEST(CommandDispatch, OverridesResolveInOrderAndTheOthersAreDropped)
{
    const cd::Document document = command_document();
    // The lead's inputs: a decimal "cutoff", a bool "gate", an integer "steps".
    const std::vector<request::VoiceParamOverride> overrides = {
        {2, ScalarValue::integer(8)},    {0, ScalarValue::decimal(0.25f)},
        {3, ScalarValue::decimal(1.0f)}, {1, ScalarValue::decimal(1.0f)},
        {0, ScalarValue::decimal(nan)},  {2, ScalarValue::decimal(infinity)},
        {0, ScalarValue::boolean(true)}, {1, ScalarValue::boolean(true)},
    };
    // Works on the document clip alone, without engine or build. Index 3 is past the inputs; the
    // decimal for the bool gate, the decimal for the integer steps and the bool for the cutoff are
    // of the wrong kind; the NaN is not finite. Three of the eight are left.
    const std::vector<corvane::run::ParamOverride> resolved =
        backend::command::resolve_overrides(*document.clip(ids::lead), overrides);
    using tarnel::data_type::Scalar;
    // The order is that of the request, 2, 0, 1, and not sorted by index. Each value takes the
    // type of its input: integer to i32, decimal to f32, bool to boolean.
    const std::vector<std::pair<std::uint64_t, Scalar>> expected = {
        {2, Scalar::i32(8)}, {0, Scalar::f32(0.25f)}, {1, Scalar::boolean(true)}};
    // Ends the test on a wrong size, since the loop indexes `resolved` by the expected length.
    ASSERT_EQ(resolved.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(resolved[i].index, expected[i].first) << i;
        EXPECT_EQ(resolved[i].value, expected[i].second) << i;
    }
}

TEST(CommandPreviews, EachTargetKindWritesTheValueTheDeviceHears)
{
    // The meter's voice puts out the parameter. Before each row the parameter is set to a marker, so that a
    // row that sends nothing leaves the marker on the device.
    Playing playing;
    // Has to play before the first row, as without the meter's voice nothing would carry the
    // parameter to the device.
    playing.start_voice(meter);
    // Must differ from every value a row expects to hear, or a silent row could not be told from
    // one that wrote.
    constexpr float marker = 123.0f;
    struct Case
    {
        std::string name;
        request::AudioEngineCommand command;
        std::optional<float> heard; // none: nothing sent
    };
    // Depths follow the unit of their target. Onto the pan, a percentage, 40 is heard as 0.4 and
    // the stored 30 as 0.3; onto an instance input, an instance context or the tempo, the number
    // arrives unchanged, so 0.75 stays 0.75 and 3 stays 3.
    const Source random = Source::modulator(ids::layers_random);
    const Source mix = Source::input(ids::layers_mix);
    const Source cutoff = Source::input(ids::lead_cutoff);
    // Moves are limited to the target's range before they are written: a pan of 150 becomes 100
    // and is heard as 1.0, and a frequency of 50 becomes 20, one of 0.001 becomes 0.01. Values
    // that are not finite part ways here: the frequency falls back to 1.0 and is sent, while a
    // device parameter or a depth sends nothing.
    const std::vector<Case> cases = {
        // The pan's percent is a fraction in the program.
        {"device parameter move", preview_value(ids::layers, device_target(), move(50.0f)), 0.5f},
        {"device parameter move past its range", preview_value(ids::layers, device_target(), move(150.0f)),
         1.0f},
        {"device parameter cancel", preview_value(ids::layers, device_target(), cancel), -0.25f},
        {"device parameter move that is not finite", preview_value(ids::layers, device_target(), move(nan)),
         std::nullopt},
        {"device parameter the device lacks", preview_value(ids::layers, device_target("gain"), move(1.0f)),
         std::nullopt},
        {"device parameter the program lacks",
         preview_value(ids::lead, request::input_path::DeviceParam{ids::lead_out, ids::lead_gain, "gain"},
                       move(1.0f)),
         std::nullopt},
        {"device parameter of a clip the document lacks", preview_value(gone, device_target(), move(50.0f)),
         std::nullopt},
        {"frequency move", preview_value(ids::lead, lfo_target("frequency"), move(5.0f)), 5.0f},
        {"frequency move above 20", preview_value(ids::lead, lfo_target("frequency"), move(50.0f)), 20.0f},
        {"frequency move below 0.01", preview_value(ids::lead, lfo_target("frequency"), move(0.001f)), 0.01f},
        {"frequency move that is not finite", preview_value(ids::lead, lfo_target("frequency"), move(nan)),
         1.0f},
        {"frequency move to minus infinity",
         preview_value(ids::lead, lfo_target("frequency"), move(-infinity)), 1.0f},
        {"frequency cancel", preview_value(ids::lead, lfo_target("frequency"), cancel), 2.0f},
        {"another parameter of the LFO", preview_value(ids::lead, lfo_target("bipolar"), move(1.0f)),
         std::nullopt},
        {"a random modulator",
         preview_value(ids::layers, request::input_path::ModulatorParam{ids::layers_random, "bipolar"},
                       move(1.0f)),
         std::nullopt},
        {"a core input", preview_value(ids::lead, request::input_path::CoreInput{"bpm"}, move(1.0f)),
         std::nullopt},

        {"depth move onto a device parameter",
         preview_depth(ids::layers, random, device_target(), move(40.0f)), 0.4f},
        {"depth cancel onto a device parameter", preview_depth(ids::layers, random, device_target(), cancel),
         0.3f},
        {"depth move that is not finite", preview_depth(ids::layers, random, device_target(), move(infinity)),
         std::nullopt},
        {"depth move onto an instance input",
         preview_depth(ids::layers, mix,
                       request::input_path::InstanceInput{ids::lead_layer, ids::lead_cutoff}, move(0.75f)),
         0.75f},
        {"depth cancel onto an instance input",
         preview_depth(ids::layers, mix,
                       request::input_path::InstanceInput{ids::lead_layer, ids::lead_cutoff}, cancel),
         1.0f},
        {"depth move onto an instance context",
         preview_depth(ids::layers, mix, request::input_path::InstanceContext{ids::kick_layer}, move(2.0f)),
         2.0f},
        {"depth cancel of a stored depth that is not finite",
         preview_depth(ids::layers, mix, request::input_path::InstanceContext{ids::kick_layer}, cancel),
         std::nullopt},
        {"depth move onto a core input",
         preview_depth(ids::lead, cutoff, request::input_path::CoreInput{"bpm"}, move(3.0f)), 3.0f},
        {"depth cancel without a connection",
         preview_depth(ids::lead, cutoff, request::input_path::CoreInput{"bpm"}, cancel), std::nullopt},
        {"depth cancel of a connection without a number mapping",
         preview_depth(ids::lead, Source::input(ids::lead_gate),
                       request::input_path::DeviceParam{ids::lead_out, ids::lead_gain, "gain"}, cancel),
         std::nullopt},
        {"depth move onto a modulator parameter",
         preview_depth(ids::lead, cutoff, lfo_target("frequency"), move(1.0f)), std::nullopt},
        {"depth move from a source the program lacks",
         preview_depth(ids::layers, Source::input(ids::lead_gate), device_target(), move(1.0f)),
         std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Written through the runtime directly, past the dispatch under test, and pumped at once
        // so that the marker is in place before the command runs.
        ASSERT_EQ(playing.engine->runtime->send_parameter_writes(
                      {{parameter, corvane::run::AtomValue::f32(marker)}}),
                  parvo::loop::SendResult::sent);
        playing.engine.pump();
        EXPECT_EQ(answer_text(playing.run(c.command)), c.heard ? "sent" : "not sent");
        // The second pump takes the command's write and renders with it. For the pan move the
        // device goes from 123 to 0.5; a row that sent nothing renders 123 once more.
        playing.engine.pump();
        const std::vector<float> left = playing.last_left();
        // Calling back() on an empty vector is undefined, so an empty buffer ends the test here.
        ASSERT_FALSE(left.empty());
        // Compared with float tolerance, since percent values pass through a division before they
        // are heard.
        EXPECT_FLOAT_EQ(left.back(), c.heard.value_or(marker));
    }
}

TEST(CommandDispatch, AVoiceParamWriteChecksTheVoiceAndLogsEachRefusal)
{
    // The runtime learns of a voice from the audio thread's report; this one is recorded as such a report
    // would, for the lead, whose voices cannot play here.
    Playing playing;
    // Known to the registry and to the engine's own list, so its writes get as far as the
    // program's check of index and type.
    constexpr corvane::run::VoiceId voice = 42;
    {
        audio_runtime::runtime::RuntimeShared& shared = playing.engine->runtime->shared();
        // The registry is shared with the runtime's worker, hence the lock; the braces release it
        // before the first command runs.
        std::lock_guard lock(shared.registry.lock);
        shared.registry.voices.emplace(voice, ids::lead);
    }
    constexpr corvane::run::VoiceId unknown_to_runtime = 900;
    constexpr corvane::run::VoiceId of_gone_clip = 901;
    // Replaces the engine's list, giving each voice another place to fail: 900 is missing from the
    // runtime's registry, and 901 belongs to a clip the document lacks. Voice 77 in the rows is
    // missing here as well and is dropped first.
    playing.engine->voices = {{voice, ids::lead}, {unknown_to_runtime, ids::lead}, {of_gone_clip, gone}};
    // Stops right after "index=" so that each expectation adds its own index and reason.
    const std::string prefix = "set_voice_param(voice=VoiceId(" + std::to_string(voice) + "), index=";

    struct Case
    {
        std::string name;
        commands::SetVoiceParam command;
        std::string answer;
        std::size_t records;
        // Empty for a write that was sent and also for one dropped without a log line.
        std::vector<std::string> warnings;
    };
    // Only refusals by the runtime are logged; what fails against the engine's voices or the
    // document is dropped silently. Bool for index 1 suits the document's gate, but the program's
    // param is F32, so it warns of a type mismatch. Integer 8 for index 2 suits the steps, but the
    // program has params 0 and 1 only, so it warns of the range. NaN, an integer for the cutoff,
    // and index 3 do not get that far.
    const std::vector<Case> cases = {
        {"a decimal for the decimal input", {voice, 0, ScalarValue::decimal(0.3f)}, "sent", 1, {}},
        {"a bool for the program's F32",
         {voice, 1, ScalarValue::boolean(true)},
         "not sent",
         0,
         {prefix + "1) failed: ElementTypeMismatch { expected: Primitive(F32), actual: Primitive(Bool) }"}},
        {"an input the program's voice lacks",
         {voice, 2, ScalarValue::integer(8)},
         "not sent",
         0,
         {prefix + "2) failed: InputOutOfRange"}},
        {"a voice the runtime does not know",
         {unknown_to_runtime, 0, ScalarValue::decimal(0.3f)},
         "not sent",
         0,
         {"set_voice_param(voice=VoiceId(900), index=0) failed: VoiceNotFound"}},
        {"a decimal that is not finite", {voice, 0, ScalarValue::decimal(nan)}, "not sent", 0, {}},
        {"a value of another kind than the input's", {voice, 0, ScalarValue::integer(1)}, "not sent", 0, {}},
        {"an index past the clip's inputs", {voice, 3, ScalarValue::decimal(0.3f)}, "not sent", 0, {}},
        {"a voice whose clip the document lacks",
         {of_gone_clip, 0, ScalarValue::decimal(0.3f)},
         "not sent",
         0,
         {}},
        {"a voice the engine does not know", {77, 0, ScalarValue::decimal(0.3f)}, "not sent", 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new sink for each row keeps one row's warnings out of the next. The scoped guard is
        // declared after it and so ends before the sink does.
        RecordingSink sink;
        ScopedSink scoped(sink);
        EXPECT_EQ(playing.run_counted(c.command), std::pair(c.answer, c.records));
        std::vector<std::string> warnings;
        for (const LoggedRecord& record : sink.records())
        {
            // Every record caught during the row must be such a warning, so unrelated log output
            // from the command or the pump fails the row too.
            EXPECT_EQ(record.level, Level::warn);
            EXPECT_EQ(record.target, "vessik");
            warnings.push_back(record.message);
        }
        EXPECT_EQ(warnings, c.warnings);
    }

    // One sink spans both attempts, because the order of their two warnings is checked at the end.
    RecordingSink sink;
    ScopedSink scoped(sink);
    // The same write that was sent in the first row now meets a full ring, so its refusal cannot
    // be due to the voice, the index or the value.
    playing.fill_ring();
    EXPECT_EQ(answer_text(playing.run(commands::SetVoiceParam{voice, 0, ScalarValue::decimal(0.3f)})),
              "not sent");
    // Empties the ring before the stream is taken out; otherwise the second attempt could be
    // refused for being full again and not for the closed loop.
    playing.engine.pump();
    std::optional<parvo::loop::RunningStream> taken =
        playing.engine->runtime->audio_loop().take_slot(std::nullopt);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(answer_text(playing.run(commands::SetVoiceParam{voice, 0, ScalarValue::decimal(0.3f)})),
              "not sent");
    std::vector<std::string> warnings;
    for (const LoggedRecord& record : sink.records())
        warnings.push_back(record.message);
    // Both attempts answer "not sent", so the log line is what tells a full queue from a closed
    // loop.
    EXPECT_EQ(warnings, (std::vector<std::string>{prefix + "0) failed: CommandQueueFull",
                                                  prefix + "0) failed: AudioLoopClosed"}));
}

} // namespace command_command_dispatch_test
