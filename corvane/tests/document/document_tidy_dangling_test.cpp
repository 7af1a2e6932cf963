// Opening a read project drops each modulation whose target its clip does not hold, one target kind at a
// time: device and modulator parameters, instance contexts and instance inputs, whose played clip may come
// before or after the clip in id order or be missing.

#include "corvane/src/document/debug_text.h"
#include "corvane/tests/document/recording_log.h"
#include "corvane/tests/document/stored_documents.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace document_document_tidy_dangling_test
{

using namespace corvane::document;
namespace records = corvane::document::storage::records;
using base::log::Level;
using corvane_test::id_of;
using corvane_test::LogEvent;
using corvane_test::text_of;

// The clip whose wiring is under test. Its id lies between those of the two clips it plays, so one
// of them is read before it and the other after it.
const ClipId owner = id_of<ClipId>(0x10);
// The first byte `first`, every other byte 0xf0.
ClipId id_starting(std::uint8_t first)
{
    std::array<std::uint8_t, 16> bytes;
    bytes.fill(0xf0);
    // Set after the fill, which would otherwise overwrite it. With 0x05 the bytes are 05 f0 f0 and
    // so on: low when compared from the first byte, high when compared from the last.
    bytes[0] = first;
    return ClipId{base::Uuid(bytes)};
}

// Played by instance 0xa2 and 0xa1, before and after the owner in id order; 0x99 is missing. The clip played
// before comes after the other in an order that reads the bytes the wrong way round.
const ClipId played_before = id_starting(0x05);
const ClipId played_after = id_of<ClipId>(0x20);
const ChannelId channel = id_of<ChannelId>(0xc1);
// A second channel without steps, so that the send leads to a channel the mixer holds and only the
// modulation's own target is in question.
const ChannelId send_target = id_of<ChannelId>(0xc2);
const StepId gain = id_of<StepId>(0xd1);
const StepId send = id_of<StepId>(0xd2);
const ModulatorId lfo = id_of<ModulatorId>(0x51);
const ClipInputId declared = id_of<ClipInputId>(0x31);
// No played clip lists this input, so a modulation of it must go when the played clip is present
// to be checked, and may stay only when that clip is missing.
const ClipInputId undeclared = id_of<ClipInputId>(0x32);

// The declared input comes last of several listed against id order, so that a look-up which takes the list
// order for the id order misses it.
records::ClipV14 played_clip()
{
    records::ClipV14 clip = corvane_test::sequence_clip({}, {}, owner);
    // The ids fall from 0x3e to 0x34 and 0x31 follows. A binary search over this list as it stands
    // would start at 0x38, go left because 0x31 is smaller, and find only 0x3a and above there, so
    // it would miss the declared input.
    for (std::uint8_t byte : {0x3e, 0x3c, 0x3a, 0x38, 0x36, 0x34})
        clip.inputs.push_back(
            records::InputV14{id_of<ClipInputId>(byte), std::nullopt, "", records::BoolInputV8{false}});
    clip.inputs.push_back(records::InputV14{declared, std::nullopt, "", records::BoolInputV8{false}});
    return clip;
}

// The owner holds a gain and a send on one channel, an LFO and three instances: of the clip before it, of the
// one after it and of a missing clip.
records::StoredDocumentV14 document_modulating(const records::InputPathV11& target)
{
    // The instance ids run against the clip ids on purpose: 0xa1 plays the later clip and 0xa2 the
    // earlier one, so the order of the instances can't stand in for the order of the clips.
    const InstanceId after = id_of<InstanceId>(0xa1);
    const InstanceId before = id_of<InstanceId>(0xa2);
    const InstanceId missing = id_of<InstanceId>(0xa3);
    records::StoredDocumentV14 stored = corvane_test::stored_document();
    records::ClipV14 clip = corvane_test::sequence_clip({after, before, missing}, {}, owner);
    clip.instances.emplace(after, records::InstanceV11{played_after, {}, {}});
    clip.instances.emplace(before, records::InstanceV11{played_before, {}, {}});
    clip.instances.emplace(missing, records::InstanceV11{id_of<ClipId>(0x99), {}, {}});
    clip.modulators = {{lfo, std::nullopt, records::LfoModulatorV1{1.0f, false}}};
    // The gain step holds a device and so has parameters. The send step holds just a channel id,
    // which leaves a modulation of its "gain" without a target even though the channel and step
    // both exist.
    clip.mixer.channels = {
        {channel,
         std::nullopt,
         records::ChannelLayoutV8::stereo,
         {{gain, std::nullopt, records::StepKindV14(records::DeviceV14(records::GainDevice{0.0f})), false,
           std::nullopt},
          {send, std::nullopt, records::StepKindV14(send_target), false, std::nullopt}}},
        {send_target, std::nullopt, records::ChannelLayoutV8::stereo, {}}};
    // The only modulation in the document, so each row tests one target alone. Its source list is
    // empty, and the kept rows show that this by itself is no reason to drop it.
    clip.connections.modulations.emplace(
        target, records::ModulationV13{records::ModulationSourceKindV11(records::ContextKindV11::tempo), {}});
    stored.clips.emplace(owner, std::move(clip));
    stored.clips.emplace(played_before, played_clip());
    stored.clips.emplace(played_after, played_clip());
    return stored;
}

// One target written twice: stored goes into the record before the tidy, live is looked up after
// it. The two must name the same target, or a dropped row would find nothing for the wrong reason;
// the expected warning text, built from live, guards against that.
struct Row
{
    const char* what;
    records::InputPathV11 stored;
    InputPath live;
    bool kept;
};

// The parameter name is made without regard to the device on the step, which lets a row ask a gain
// for "cutoff".
records::InputPathV11 stored_param(ChannelId on, StepId step, const char* param)
{
    return records::InputPathV11(records::DeviceParamPathV5{on, step, DeviceParamId::checked(param)});
}

InputPath live_param(ChannelId on, StepId step, const char* param)
{
    return {InputPath::DeviceParam{DeviceParamPath{on, step, DeviceParamId::checked(param)}}};
}

// As with devices, the name isn't tied to the modulator's kind here, so "seed" can be aimed at an
// LFO, which lacks it.
records::InputPathV11 stored_modulator(ModulatorId modulator, const char* param)
{
    return records::InputPathV11(records::ModulatorParamPathV11{modulator, ModulatorParamId::checked(param)});
}

InputPath live_modulator(ModulatorId modulator, const char* param)
{
    return {InputPath::ModulatorParam{modulator, ModulatorParamId::checked(param)}};
}

records::InputPathV11 stored_input(std::uint8_t instance, ClipInputId input)
{
    return records::InputPathV11(records::InstanceInputPathV11{id_of<InstanceId>(instance), input});
}

InputPath live_input(std::uint8_t instance, ClipInputId input)
{
    return {InputPath::InstanceInput{id_of<InstanceId>(instance), input}};
}

// The context is the tempo throughout, so whether the instance exists is the only thing that
// varies between these rows.
records::InputPathV11 stored_context(std::uint8_t instance)
{
    return records::InputPathV11(
        records::InstanceContextPathV11{id_of<InstanceId>(instance), records::ContextKindV11::tempo});
}

InputPath live_context(std::uint8_t instance)
{
    return {InputPath::InstanceContext{id_of<InstanceId>(instance), clip::context::ContextKind::tempo}};
}

TEST(DocumentTidyDangling, DropsExactlyTheTargetsItsClipDoesNotHold)
{
    // These three ids occur nowhere in the document, so each breaks exactly one link of a path
    // whose other parts are held.
    const ChannelId no_channel = id_of<ChannelId>(0xc9);
    const StepId no_step = id_of<StepId>(0xd9);
    const ModulatorId no_modulator = id_of<ModulatorId>(0x59);
    // The rows for device parameters break one link at a time: channel, step, kind of step, then
    // parameter name. An input of 0xa3 is kept even though it is undeclared, because the clip it
    // plays is missing and there is no list of inputs to hold it against; an input of the absent
    // instance 0xa9 is dropped.
    const std::vector<Row> rows = {
        {"a held device parameter", stored_param(channel, gain, "gain"), live_param(channel, gain, "gain"),
         true},
        {"a parameter on a missing channel", stored_param(no_channel, gain, "gain"),
         live_param(no_channel, gain, "gain"), false},
        {"a parameter of a missing step", stored_param(channel, no_step, "gain"),
         live_param(channel, no_step, "gain"), false},
        {"a parameter of a send", stored_param(channel, send, "gain"), live_param(channel, send, "gain"),
         false},
        {"a parameter the device lacks", stored_param(channel, gain, "cutoff"),
         live_param(channel, gain, "cutoff"), false},
        {"a held modulator parameter", stored_modulator(lfo, "frequency"), live_modulator(lfo, "frequency"),
         true},
        {"a parameter of a missing modulator", stored_modulator(no_modulator, "frequency"),
         live_modulator(no_modulator, "frequency"), false},
        {"a parameter the modulator lacks", stored_modulator(lfo, "seed"), live_modulator(lfo, "seed"),
         false},
        {"a held instance's context", stored_context(0xa1), live_context(0xa1), true},
        {"a missing instance's context", stored_context(0xa9), live_context(0xa9), false},
        {"a declared input of a clip read later", stored_input(0xa1, declared), live_input(0xa1, declared),
         true},
        {"an undeclared input of a clip read later", stored_input(0xa1, undeclared),
         live_input(0xa1, undeclared), false},
        {"a declared input of a clip read earlier", stored_input(0xa2, declared), live_input(0xa2, declared),
         true},
        {"an undeclared input of a clip read earlier", stored_input(0xa2, undeclared),
         live_input(0xa2, undeclared), false},
        {"an input of an instance playing a missing clip", stored_input(0xa3, undeclared),
         live_input(0xa3, undeclared), true},
        {"an input of a missing instance", stored_input(0xa9, declared), live_input(0xa9, declared), false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Made before the tidy runs so that it records what the tidy logs, and anew for each row
        // so that events don't carry over.
        corvane_test::RecordingLog log;
        auto document = corvane_test::tidy(document_modulating(row.stored));
        ASSERT_TRUE(document.ok()) << document.error().message();
        // Looked up by the live path, since the tidy turns the stored path into that form.
        EXPECT_EQ(document->clips.at(owner).connections.modulations.contains(row.live), row.kept);
        // Stays empty for a kept row, so a needless warning fails as well. A dropped row must give
        // exactly one event, naming the owner and the target.
        std::vector<LogEvent> expected;
        if (!row.kept)
            expected.push_back({Level::warn,
                                corvane_test::storage_target,
                                "Dropped what a clip wired to a target it no longer holds",
                                {{"clip", text_of(0x10)}, {"target", debug_text(row.live)}}});
        // The owner plays the missing clip 0x99 in each row, so comparing the whole list also
        // shows that the missing clip causes no warning of its own.
        EXPECT_EQ(log.events, expected);
    }
}

} // namespace document_document_tidy_dangling_test
