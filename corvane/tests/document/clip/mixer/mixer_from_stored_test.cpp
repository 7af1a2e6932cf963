// A stored mixer made live: orders kept, texts trimmed with a note each, devices clamped, and outputs and
// sends that name a channel the mixer lacks dropped with a warning.

#include "corvane/src/document/clip/mixer/mixer.h"
#include "corvane/src/document/storage/records/mixer.h"
#include "corvane/tests/document/recording_log.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace document_clip_mixer_mixer_from_stored_test
{

using namespace corvane::document;
using namespace corvane::document::clip::mixer;
namespace records = corvane::document::storage::records;
using base::log::Level;
using corvane_test::id_of;
using corvane_test::LogEvent;

// Builds stored mixer records by hand, passes them through `Mixer::tidy_after_read` and compares
// the live mixer with what was stored. Where the log matters, a `RecordingLog` is set up just
// before the read and its events are compared as one list, so their number, order and fields all
// count. The expected events carry this constant as their target. Ids come from single bytes,
// which lets a test tell channels and steps apart at a glance and spell out the ids the warnings
// print.
const std::string target = "corvane::document::storage";

// Takes the step's own id first and the channel it sends into second. `id_of` repeats the byte
// through the whole id, so 0x31 prints as 31313131-3131-3131-3131-313131313131.
records::StepV14 send_step(std::uint8_t id, std::uint8_t into)
{
    return records::StepV14{id_of<StepId>(id), std::nullopt, records::StepKindV14(id_of<ChannelId>(into)),
                            false, std::nullopt};
}

// Leaves the name and label unset and the step not bypassed; a test that needs them sets the
// fields on the result. The device is taken by value and moved into the step.
records::StepV14 device_step(std::uint8_t id, records::DeviceV14 device)
{
    return records::StepV14{id_of<StepId>(id), std::nullopt, records::StepKindV14(std::move(device)), false,
                            std::nullopt};
}

TEST(MixerFromStored, KeepsChannelStepAndOutputOrderWithTypesAndFlags)
{
    records::MixerV14 stored;
    // Name, label and bypass flag are all set, with different texts, so a field that is lost or
    // swapped on the way shows up.
    records::StepV14 gain = device_step(0x31, records::GainDevice{-6.0f});
    gain.bypassed = true;
    gain.name = "Level";
    gain.label = "pre";
    // The ids stand as 0x22, 0x11, 0x33, so sorting them would be noticed. The send in the first
    // channel names 0x11, which is listed after it: a target counts as present wherever it stands
    // in the list.
    stored.channels = {
        {id_of<ChannelId>(0x22),
         "Drums",
         records::ChannelTypeV8(records::ChannelLayoutV8::stereo),
         {gain, send_step(0x32, 0x11)}},
        {id_of<ChannelId>(0x11), std::nullopt, records::ChannelTypeV8(records::NotesChannelV8{}), {}},
        {id_of<ChannelId>(0x33), std::nullopt, records::ChannelTypeV8(records::ChannelLayoutV8::mono), {}},
    };
    // The outputs run against the channel order, which shows that their order is their own and not
    // taken from the channels.
    stored.outputs = {id_of<ChannelId>(0x33), id_of<ChannelId>(0x22)};

    corvane_test::RecordingLog log;
    Mixer mixer = Mixer::tidy_after_read(stored);
    // Nothing in this mixer needs tidying, so the read must stay silent.
    EXPECT_TRUE(log.events.empty());

    EXPECT_EQ(mixer.channels, (std::vector<ChannelId>{id_of<ChannelId>(0x22), id_of<ChannelId>(0x11),
                                                      id_of<ChannelId>(0x33)}));
    EXPECT_EQ(mixer.outputs, (std::vector<ChannelId>{id_of<ChannelId>(0x33), id_of<ChannelId>(0x22)}));
    const MixerChannel* drums = mixer.channel(id_of<ChannelId>(0x22));
    ASSERT_NE(drums, nullptr);
    EXPECT_EQ(drums->name, "Drums");
    EXPECT_EQ(drums->input_type, data_type::ChannelType::audio(data_type::ChannelLayout::stereo));
    ASSERT_EQ(drums->steps.size(), 2u);
    EXPECT_EQ(drums->steps[0], (Step{"Level", "pre", StepKind::device(device::Device(device::Gain{-6.0f})),
                                     id_of<StepId>(0x31), true}));
    EXPECT_EQ(drums->steps[1], (Step{std::nullopt, std::nullopt, StepKind::send(id_of<ChannelId>(0x11)),
                                     id_of<StepId>(0x32), false}));
    EXPECT_EQ(mixer.channel(id_of<ChannelId>(0x11))->input_type, data_type::ChannelType::notes());
    EXPECT_EQ(mixer.channel(id_of<ChannelId>(0x33))->input_type,
              data_type::ChannelType::audio(data_type::ChannelLayout::mono));
}

TEST(MixerFromStored, TrimsChannelAndStepTextsWithANoteForEachChange)
{
    records::MixerV14 stored;
    records::StepV14 step = device_step(0x31, records::ToStereoDevice{});
    // Only the ends are trimmed away: " Wide " becomes "Wide". The label is a lone ideographic
    // space, so trimming must know whitespace beyond ASCII, and a text with nothing left becomes
    // no text instead of an empty one.
    step.name = " Wide ";
    step.label = "\u3000";
    // This name is already tidy and must cause no event, which the exact list of four below
    // proves.
    records::StepV14 clean = device_step(0x32, records::ToStereoDevice{});
    clean.name = "Clean";
    stored.channels = {
        {id_of<ChannelId>(0x22),
         "\t ",
         records::ChannelTypeV8(records::ChannelLayoutV8::mono),
         {step, clean}},
        {id_of<ChannelId>(0x23), "Bus\n", records::ChannelTypeV8(records::ChannelLayoutV8::mono), {}},
    };

    corvane_test::RecordingLog log;
    Mixer mixer = Mixer::tidy_after_read(stored);
    const std::string note = "Tidied whitespace around a read name";
    // Notes follow the stored order: a channel's name, then the name and label of each of its
    // steps, then the next channel. The `was` field holds the text before trimming, in quotes,
    // with tab and newline written as escapes while the ideographic space stands as itself.
    EXPECT_EQ(log.events, (std::vector<LogEvent>{
                              {Level::info, target, note, {{"field", "channel name"}, {"was", "\"\\t \""}}},
                              {Level::info, target, note, {{"field", "step name"}, {"was", "\" Wide \""}}},
                              {Level::info, target, note, {{"field", "step label"}, {"was", "\"\u3000\""}}},
                              {Level::info, target, note, {{"field", "channel name"}, {"was", "\"Bus\\n\""}}},
                          }));
    const MixerChannel* first = mixer.channel(id_of<ChannelId>(0x22));
    EXPECT_EQ(first->name, std::nullopt);
    EXPECT_EQ(first->steps[0].name, "Wide");
    EXPECT_EQ(first->steps[0].label, std::nullopt);
    EXPECT_EQ(first->steps[1].name, "Clean");
    EXPECT_EQ(mixer.channel(id_of<ChannelId>(0x23))->name, "Bus");
}

TEST(MixerFromStored, DropsOutputsAndSendsNamingAMissingChannel)
{
    records::MixerV14 stored;
    // The two sends into missing channels stand on either side of a good one, so dropping an entry
    // must neither skip nor take its neighbour. The good send names the channel listed second.
    stored.channels = {
        {id_of<ChannelId>(0x22),
         std::nullopt,
         records::ChannelTypeV8(records::ChannelLayoutV8::mono),
         {send_step(0x31, 0x99), send_step(0x32, 0x23), send_step(0x33, 0x98)}},
        {id_of<ChannelId>(0x23), std::nullopt, records::ChannelTypeV8(records::ChannelLayoutV8::mono), {}},
    };
    stored.outputs = {id_of<ChannelId>(0x97), id_of<ChannelId>(0x23), id_of<ChannelId>(0x96)};

    corvane_test::RecordingLog log;
    Mixer mixer = Mixer::tidy_after_read(stored);
    const std::string send = "Dropped a send into a channel the mixer doesn't hold";
    const std::string output = "Dropped a mixer output that names no channel";
    // Warnings for sends come before those for outputs. Both name the missing channel, and a
    // send's warning also names the step that held it.
    EXPECT_EQ(log.events,
              (std::vector<LogEvent>{
                  {Level::warn,
                   target,
                   send,
                   {{"channel", "99999999-9999-9999-9999-999999999999"},
                    {"step", "31313131-3131-3131-3131-313131313131"}}},
                  {Level::warn,
                   target,
                   send,
                   {{"channel", "98989898-9898-9898-9898-989898989898"},
                    {"step", "33333333-3333-3333-3333-333333333333"}}},
                  {Level::warn, target, output, {{"channel", "97979797-9797-9797-9797-979797979797"}}},
                  {Level::warn, target, output, {{"channel", "96969696-9696-9696-9696-969696969696"}}},
              }));
    const MixerChannel* first = mixer.channel(id_of<ChannelId>(0x22));
    // An assertion that ends the test, because the next line reads the first step.
    ASSERT_EQ(first->steps.size(), 1u);
    EXPECT_EQ(first->steps[0].id, id_of<StepId>(0x32));
    EXPECT_EQ(mixer.outputs, std::vector<ChannelId>{id_of<ChannelId>(0x23)});
    // What is left is consistent: the analyses find every channel they reach.
    EXPECT_TRUE(mixer.processing_order().ok());
}

// Outputs that name no channel dropped wherever they stand, each with its warning in list order; the rest
// kept in their order, a repeat included.
TEST(MixerFromStored, OutputListsKeepTheirOrderAroundDroppedEntries)
{
    struct Case
    {
        std::vector<std::uint8_t> outputs;
        // Written out by hand and not worked out from `outputs`, so the expectation does not
        // repeat the rule under test.
        std::vector<std::uint8_t> kept;
    };
    // 0x22 and 0x23 are channels; 0x9_ are not.
    const std::vector<Case> cases = {
        {{}, {}},
        {{0x23}, {0x23}},
        {{0x97, 0x23, 0x96, 0x22}, {0x23, 0x22}},
        {{0x22, 0x23, 0x97}, {0x22, 0x23}},
        {{0x97, 0x96}, {}},
        {{0x23, 0x97, 0x23}, {0x23, 0x23}},
        {{0x22, 0x97, 0x96, 0x95, 0x23}, {0x22, 0x23}},
    };
    for (const Case& c : cases)
    {
        records::MixerV14 stored;
        // Both channels exist but hold no steps, so the only events to expect are those about
        // outputs.
        stored.channels = {
            {id_of<ChannelId>(0x22),
             std::nullopt,
             records::ChannelTypeV8(records::ChannelLayoutV8::mono),
             {}},
            {id_of<ChannelId>(0x23),
             std::nullopt,
             records::ChannelTypeV8(records::ChannelLayoutV8::mono),
             {}},
        };
        std::vector<ChannelId> kept;
        std::vector<LogEvent> warnings;
        for (std::uint8_t output : c.outputs)
        {
            stored.outputs.push_back(id_of<ChannelId>(output));
            // The test's own rule for a missing channel is a byte of 0x90 or more. Warnings are
            // gathered in the loop that fills the stored outputs and so stand in list order:
            // {0x97, 0x23, 0x96, 0x22} expects one for 0x97 and then one for 0x96.
            if (output >= 0x90)
                warnings.push_back({Level::warn,
                                    target,
                                    "Dropped a mixer output that names no channel",
                                    {{"channel", id_of<ChannelId>(output).to_string()}}});
        }
        for (std::uint8_t output : c.kept)
            kept.push_back(id_of<ChannelId>(output));
        // The cases have no names, so a failure shows the output list instead.
        SCOPED_TRACE(testing::PrintToString(c.outputs));

        corvane_test::RecordingLog log;
        Mixer mixer = Mixer::tidy_after_read(stored);
        EXPECT_EQ(mixer.outputs, kept);
        EXPECT_EQ(log.events, warnings);
    }
}

TEST(MixerFromStored, DevicesComeBackClampedIntoTheirRanges)
{
    // Just these two fields are set out of range, one below its minimum and one above its maximum;
    // the others keep the record's own defaults.
    records::SubtractiveDevice synth;
    synth.attack_ms = 0.0f;
    synth.sustain_percent = 250.0f;
    records::MixerV14 stored;
    stored.channels = {
        {id_of<ChannelId>(0x22),
         std::nullopt,
         records::ChannelTypeV8(records::ChannelLayoutV8::stereo),
         {device_step(0x31, records::ChorusDevice{50.0f, 1.0f, 1.0f, 50.0f}),
          device_step(0x32, records::PanDevice{-3.0f}), device_step(0x33, records::GainDevice{40.0f}),
          device_step(0x34, std::move(synth))}},
    };
    Mixer mixer = Mixer::tidy_after_read(stored);
    const std::vector<Step>& steps = mixer.channel(id_of<ChannelId>(0x22))->steps;
    // Reads a step's value by key, as a user of the device would, and so on the parameter's scale.
    // It dereferences `as_device()`, so it suits device steps only, and it refers to `steps`,
    // which lives inside `mixer`.
    auto value = [&](std::size_t step, std::string_view key)
    { return steps[step].kind.as_device()->param_value(DeviceParamId::checked(key)); };
    EXPECT_EQ(value(0, "delay"), ScalarValue::decimal(35.0f));
    EXPECT_EQ(value(1, "pan"), ScalarValue::decimal(-100.0f));
    // The field and the parameter use different scales: the stored -3.0 is held as -1.0 in the
    // field and reads as -100 through the key.
    EXPECT_EQ(std::get<device::Pan>(steps[1].kind.as_device()->value()).pan, -1.0f);
    // The gain device stops at 12, while the gain parameter inside the subtractive device has a
    // limit of its own.
    EXPECT_EQ(value(2, "gain"), ScalarValue::decimal(12.0f));
    EXPECT_EQ(value(3, "attack"), ScalarValue::decimal(1.0f));
    EXPECT_EQ(value(3, "sustain"), ScalarValue::decimal(100.0f));
}

} // namespace document_clip_mixer_mixer_from_stored_test
