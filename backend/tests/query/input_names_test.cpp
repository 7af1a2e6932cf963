/*
 * Runs name_of_input_path over a table of input targets and compares each answer with a name, a
 * success without a name, or the exact refusal. The ids come first, some of them present in the
 * document and some deliberately absent from it. sample_document builds the one document that the
 * rows share, and named and refused write the expected outcomes in the same Result type that the
 * function returns. The ids in the table and the document must be changed together, since a
 * refusal is told apart by which id is absent.
 */
#include "backend/src/query/input_names.h"

#include "backend/tests/query/steps.h"
#include "corvane/tests/build/support/document_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace query_input_names_test
{

namespace cd = corvane::document;
namespace path = backend::protocol::request::input_path;
using backend::protocol::answer::QueryError;
using backend::protocol::request::InputPath;
using cd::clip::context::ContextKind;
using cd::clip::mixer::device::DeviceKind;
using corvane_test::id_with;

const cd::ClipId holder = id_with<cd::ClipId>(0xc0, 1);
const cd::ClipId child = id_with<cd::ClipId>(0xc0, 2);
// Used by an instance but erased from the document at the end of sample_document, so a lookup gets
// past the instance and fails at the clip.
const cd::ClipId missing = id_with<cd::ClipId>(0xc0, 3);
const cd::InstanceId layer = id_with<cd::InstanceId>(0x40, 1);
// An instance the holder does have, playing the clip that is erased; compare `nowhere`, which no
// clip has.
const cd::InstanceId ghost = id_with<cd::InstanceId>(0x40, 2);
const cd::InstanceId nowhere = id_with<cd::InstanceId>(0x40, 9);
const cd::ClipInputId level = id_with<cd::ClipInputId>(0x1a, 1);
const cd::ClipInputId unnamed = id_with<cd::ClipInputId>(0x1a, 2);
// No clip declares this input, so a lookup reaches the child and is refused there.
const cd::ClipInputId stranger = id_with<cd::ClipInputId>(0x1a, 9);
const cd::ChannelId lead = id_with<cd::ChannelId>(0xca, 1);
const cd::ChannelId bus = id_with<cd::ChannelId>(0xca, 2);
const cd::ChannelId gone = id_with<cd::ChannelId>(0xca, 9);
// The numbers of the step ids must match those given to device_step and send_step in
// sample_document: 1 is the filter and 2 is the send.
const cd::StepId filter = query_steps::step_id(1);
const cd::StepId send = query_steps::step_id(2);
const cd::StepId absent_step = query_steps::step_id(9);
const cd::ModulatorId wave = id_with<cd::ModulatorId>(0x3d, 1);
const cd::ModulatorId noise = id_with<cd::ModulatorId>(0x3d, 2);
const cd::ModulatorId no_modulator = id_with<cd::ModulatorId>(0x3d, 9);

// A stack playing the child and a clip the document lacks; a mono channel with a filter and a send; an LFO
// and a random modulator. The child has a named and an unnamed input.
cd::Document sample_document()
{
    corvane_test::DocumentFixture f;
    f.clip(child, corvane_test::stack_core())
        .input(child, level, corvane_test::decimal_input(0.5f, 0.0f, 1.0f))
        .input(child, unnamed, corvane_test::bool_input(true));
    // Built like the other clips so that `ghost` can be given a clip to play, and taken out again
    // below.
    f.clip(missing, corvane_test::stack_core());
    f.clip(holder, corvane_test::stack_core())
        .instance(holder, layer, child)
        .instance(holder, ghost, missing)
        .output(holder, lead, cd::data_type::ChannelType::audio(cd::data_type::ChannelLayout::mono))
        .output(holder, bus, cd::data_type::ChannelType::audio(cd::data_type::ChannelLayout::mono))
        .modulator(holder, wave, corvane_test::lfo(2.0f, true))
        .modulator(holder, noise, corvane_test::random_modulator(7, false));
    cd::Document document = f.document();
    // Erased only after the instances are made, which leaves `ghost` in the holder with a clip id
    // that leads nowhere.
    document.clips.erase(missing);
    // Only `level` is named. `unnamed` stays without a name, and the table expects the general
    // word "Input" for it.
    document.clips.at(child).input_entry(level)->name = "Level";
    // Assigned to the lead channel only; the bus is just the target of the send.
    document.clips.at(holder).mixer.channel(lead)->steps = {query_steps::device_step(DeviceKind::filter, 1),
                                                            query_steps::send_step(bus, 2)};
    return document;
}

using Outcome = base::Result<std::optional<std::string>, QueryError>;

// An empty optional is still a success: named(std::nullopt) means that the target exists but has
// no name to give, which differs from a refusal.
Outcome named(std::optional<std::string> name)
{
    return name;
}

// Takes one of QueryError's alternatives and wraps it as a failed Outcome, so a table row states
// only the alternative and its ids.
template <class Kind> Outcome refused(Kind e)
{
    return base::fail(QueryError{std::move(e)});
}

TEST(NameOfInputPath, NamesEachTargetKindAndRefusesInOrder)
{
    // The key of a core input that belongs to one layer, made of a prefix and the instance's id;
    // it must be answered with "Layer 1 Enabled".
    const std::string enabled = "enabled:" + layer.to_string();
    // 47 bytes is the longest core input key that fits and 48 is one too many. Neither is
    // declared, so both must be refused in the same way, with the key unshortened in the error.
    const std::string core_at_capacity(47, 'x');
    const std::string core_past_capacity(48, 'x');
    // The same pair for param names, where 31 bytes fit and 32 do not.
    const std::string param_at_capacity(31, 'p');
    const std::string param_past_capacity(32, 'p');
    // Some rows fix the order of the checks or the source of a name. "unknown channel" also has an
    // unknown step, and the channel must be the one reported. The context row with an instance
    // that does not exist still answers "Tempo", so that name depends on the context kind alone. A
    // param of a send step is refused as an unknown param, not as an unknown step.
    const struct
    {
        const char* name;
        InputPath target;
        Outcome expected;
    } cases[] = {
        {"core input", path::CoreInput{enabled}, named("Layer 1 Enabled")},
        {"undeclared core input", path::CoreInput{"bpm"},
         refused(QueryError::UnknownCoreInput{holder, "bpm"})},
        {"core input at capacity", path::CoreInput{core_at_capacity},
         refused(QueryError::UnknownCoreInput{holder, core_at_capacity})},
        {"core input one byte past capacity", path::CoreInput{core_past_capacity},
         refused(QueryError::UnknownCoreInput{holder, core_past_capacity})},
        {"instance input", path::InstanceInput{layer, level}, named("Level")},
        {"unnamed instance input", path::InstanceInput{layer, unnamed}, named("Input")},
        {"unknown instance", path::InstanceInput{nowhere, level},
         refused(QueryError::UnknownInstance{holder, nowhere})},
        {"instance of a missing clip", path::InstanceInput{ghost, level},
         refused(QueryError::UnknownClip{missing})},
        {"input the played clip lacks", path::InstanceInput{layer, stranger},
         refused(QueryError::UnknownInput{child, stranger})},
        {"instance context", path::InstanceContext{layer, ContextKind::tempo}, named("Tempo")},
        {"context of an instance that does not exist", path::InstanceContext{nowhere, ContextKind::tempo},
         named("Tempo")},
        {"device param", path::DeviceParam{lead, filter, "mode"}, named("Mode")},
        {"unknown channel", path::DeviceParam{gone, absent_step, "mode"},
         refused(QueryError::UnknownChannel{holder, gone})},
        {"unknown step", path::DeviceParam{lead, absent_step, "mode"},
         refused(QueryError::UnknownStep{holder, lead, absent_step})},
        {"param of a send step", path::DeviceParam{lead, send, "mode"},
         refused(QueryError::UnknownParam{holder, "mode"})},
        {"param the device lacks", path::DeviceParam{lead, filter, "gain"},
         refused(QueryError::UnknownParam{holder, "gain"})},
        {"device param at capacity", path::DeviceParam{lead, filter, param_at_capacity},
         refused(QueryError::UnknownParam{holder, param_at_capacity})},
        {"device param one byte past capacity", path::DeviceParam{lead, filter, param_past_capacity},
         refused(QueryError::UnknownParam{holder, param_past_capacity})},
        {"LFO frequency", path::ModulatorParam{wave, "frequency"}, named(std::nullopt)},
        {"LFO bipolar", path::ModulatorParam{wave, "bipolar"}, named(std::nullopt)},
        {"random bipolar", path::ModulatorParam{noise, "bipolar"}, named(std::nullopt)},
        {"random frequency", path::ModulatorParam{noise, "frequency"},
         refused(QueryError::UnknownParam{holder, "frequency"})},
        {"unknown modulator", path::ModulatorParam{no_modulator, "frequency"},
         refused(QueryError::UnknownModulator{holder, no_modulator})},
        {"modulator param one byte past capacity", path::ModulatorParam{wave, param_past_capacity},
         refused(QueryError::UnknownParam{holder, param_past_capacity})},
    };
    const cd::Document document = sample_document();
    // A reference into `document`, which therefore has to outlive the loop. The pointer is
    // dereferenced unchecked because sample_document puts the holder in.
    const cd::clip::Clip& clip = *document.clip(holder);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Outcome answer = backend::query::name_of_input_path(document, holder, clip, c.target);
        // Stops the test when one side succeeded and the other was refused, because the lines
        // below read the value or the error from both.
        ASSERT_EQ(answer.ok(), c.expected.ok());
        if (answer.ok())
            EXPECT_EQ(*answer, *c.expected);
        else
            EXPECT_EQ(answer.error(), c.expected.error()) << answer.error().message();
    }
}

} // namespace query_input_names_test
