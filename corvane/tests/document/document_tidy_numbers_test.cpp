// Numbers that are not finite after a read (infinities from numbers beyond the 32-bit range, and NaN) come
// out of the tidy inside their declared ranges, with one warning per clip naming what changed.

#include "corvane/src/document/clip/core/notes/notes_core.h"
#include "corvane/src/document/document.h"
#include "corvane/src/document/storage/errors.h"
#include "corvane/src/document/storage/records/document.h"
#include "corvane/tests/document/recording_log.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace document_document_tidy_numbers_test
{

using namespace corvane::document;
namespace records = corvane::document::storage::records;
using base::log::Level;
using corvane_test::id_of;
using corvane_test::LogEvent;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
// Where an infinite pitch ends up: the tests expect the largest finite float of the same sign, as
// no narrower bound applies to pitches.
constexpr float largest = std::numeric_limits<float>::max();

// One modulation with a single source, the tempo, mapped by a number, so the depth is the only
// thing that differs between uses.
records::ModulationV13 with_depth(float depth)
{
    return records::ModulationV13{std::nullopt,
                                  {{records::ModulationSourceKindV11(records::ContextKindV11::tempo),
                                    records::NumberMappingV1{depth}}}};
}

// Three clips share the work: the notes clip holds bad numbers of its own, the parent holds them
// in its instance of the played clip, and the played clip declares the ranges that the instance's
// input values must fit. An infinity goes to the bound on its side, while NaN has no side and
// takes a fixed value instead.
TEST(DocumentTidyNumbers, BringsEachNumberIntoItsDeclaredRangeAndNamesWhatChanged)
{
    const ClipId notes_id = id_of<ClipId>(0x10);
    const ClipId parent_id = id_of<ClipId>(0x20);
    const ClipId played_id = id_of<ClipId>(0x30);
    const InstanceId instance = id_of<InstanceId>(0xa1);
    const ClipInputId low = id_of<ClipInputId>(0x41);
    const ClipInputId unset = id_of<ClipInputId>(0x42);
    const ModulatorId lfo = id_of<ModulatorId>(0x51);
    const ChannelId channel = id_of<ChannelId>(0xc1);
    const StepId gain = id_of<StepId>(0xd1);

    records::StoredDocumentV14 stored;
    stored.meta.context_values.emplace(records::ContextKindV11::tempo, records::InputValueV8(120.0f));

    records::ClipV14 notes;
    // The last two numbers of a note are its pitch and velocity. The first note has both broken;
    // the second has a sound velocity of 0.5, which must come through unchanged while its pitch is
    // repaired.
    notes.core =
        records::NotesV10{{{id_of<clip::core::notes::NoteId>(0x61), records::NoteV5{0, 10, inf, nan}},
                           {id_of<clip::core::notes::NoteId>(0x62), records::NoteV5{0, 10, -inf, 0.5f}}},
                          100};
    notes.core_input_values.emplace(CoreInputId::checked("bpm"), records::InputValueV8(inf));
    notes.modulators = {{lfo, std::nullopt, records::LfoModulatorV1{-inf, false}}};
    // The channel and its gain step are here so that the modulation of "gain" below has a target
    // the clip holds; without them the tidy would drop it and there would be no depth to check.
    notes.mixer.channels = {
        {channel,
         std::nullopt,
         records::ChannelLayoutV8::mono,
         {{gain, std::nullopt, records::StepKindV14(records::DeviceV14(records::GainDevice{0.0f})), false,
           std::nullopt}}}};
    // The tempo runs from 20 to 999, so the widest depth is 999 - 20 = 979, and minus infinity
    // becomes -979.
    notes.connections.modulations.emplace(records::InputPathV11(CoreInputId::checked("bpm")),
                                          with_depth(-inf));
    notes.connections.modulations.emplace(
        records::InputPathV11(records::DeviceParamPathV5{channel, gain, DeviceParamId::checked("gain")}),
        with_depth(nan));
    stored.clips.emplace(notes_id, std::move(notes));

    records::ClipV14 parent;
    parent.core = records::SequenceCoreV12{{instance}};
    // Three values for one instance: an input at minus infinity, an input at NaN and a tempo at
    // infinity. The ranges for the two inputs come from the played clip, which has the highest id
    // of the three and so is not yet at hand if clips are tidied one by one in id order.
    parent.instances.emplace(
        instance,
        records::InstanceV11{played_id,
                             {{low, records::InputValueV8(-inf)}, {unset, records::InputValueV8(nan)}},
                             {{records::ContextKindV11::tempo, records::InputValueV8(inf)}}});
    stored.clips.emplace(parent_id, std::move(parent));

    // min above max means the same range; the tidy keeps to [smaller, larger].
    records::ClipV14 played;
    played.core = records::SequenceCoreV12{};
    // The first input has its bounds swapped, 5 and -2, which read as the range from -2 to 5, so
    // minus infinity becomes -2. The second runs from 0 to 3 and declares 1.5, which is what NaN
    // becomes.
    played.inputs = {{low, std::nullopt, "", records::NumberInputV1{false, 1.0f, 5.0f, -2.0f}},
                     {unset, std::nullopt, "", records::NumberInputV1{false, 1.5f, 0.0f, 3.0f}}};
    stored.clips.emplace(played_id, std::move(played));

    corvane_test::RecordingLog log;
    auto document = Document::tidy_after_read(records::StoredDocument(std::move(stored)));
    ASSERT_TRUE(document.ok()) << document.error().message();
    const std::string message = "Brought numbers that aren't finite into their ranges";
    // One warning per clip, in the order of the clip ids, however many numbers changed. Within a
    // warning the kinds stand in a fixed order and are named once each: two pitches were repaired,
    // yet "note pitches" appears once. The played clip gets no warning, since its numbers are
    // finite even where its bounds are swapped.
    EXPECT_EQ(
        log.events,
        (std::vector<LogEvent>{
            {Level::warn,
             "corvane::document::storage",
             message,
             {{"clip", notes_id.to_string()},
              {"fields", "core input values, modulation depths, note pitches, note velocities, modulator "
                         "parameters"}}},
            {Level::warn,
             "corvane::document::storage",
             message,
             {{"clip", parent_id.to_string()}, {"fields", "instance input values, instance context values"}}},
        }));

    const clip::Clip& tidied_notes = document->clips.at(notes_id);
    // Infinity stops at the upper bound of the tempo, 999, and doesn't fall back to the default of
    // 120.
    EXPECT_EQ(tidied_notes.core_input_values.at(CoreInputId::checked("bpm")), ScalarValue::decimal(999.0f));
    const auto& held_notes = std::get<clip::core::notes::NotesCore>(tidied_notes.core.value()).notes();
    EXPECT_EQ(held_notes.at(id_of<clip::core::notes::NoteId>(0x61)).pitch, largest);
    // A velocity of NaN becomes 0, so the note itself is kept.
    EXPECT_EQ(held_notes.at(id_of<clip::core::notes::NoteId>(0x61)).velocity, 0.0f);
    EXPECT_EQ(held_notes.at(id_of<clip::core::notes::NoteId>(0x62)).pitch, -largest);
    EXPECT_EQ(held_notes.at(id_of<clip::core::notes::NoteId>(0x62)).velocity, 0.5f);
    // Minus infinity goes to the lower bound of the frequency, 0.01, which keeps it above zero.
    EXPECT_EQ(
        std::get<clip::modulation::LfoModulator>(tidied_notes.modulators.modulator(lfo)->content).frequency,
        0.01f);
    // Looks up the modulation with at and takes its first source, so a dropped modulation or a
    // lost source makes the call throw instead of passing unnoticed.
    auto depth_of = [&](const InputPath& path)
    {
        return std::get<clip::modulation::ModulationMapping::Number>(
                   tidied_notes.connections.modulations.at(path).sources.at(0).mapping.value)
            .depth;
    };
    // The tempo's depth reaches across its span of 20 to 999.
    EXPECT_EQ(depth_of({InputPath::CoreInput{CoreInputId::checked("bpm")}}), -979.0f);
    // NaN gives no direction to reach in, so the depth becomes 0, whatever the span of the
    // parameter.
    EXPECT_EQ(depth_of({InputPath::DeviceParam{{channel, gain, DeviceParamId::checked("gain")}}}), 0.0f);

    const clip::ClipInstance& tidied_instance = document->clips.at(parent_id).instances.at(instance);
    // These three follow from the declared ranges: -2 is the smaller of the swapped bounds, 1.5
    // the value the second input declares, and 999 the top of the tempo.
    EXPECT_EQ(tidied_instance.input_values.at(low), ScalarValue::decimal(-2.0f));
    EXPECT_EQ(tidied_instance.input_values.at(unset), ScalarValue::decimal(1.5f));
    EXPECT_EQ(tidied_instance.context_values.at(clip::context::ContextKind::tempo),
              ScalarValue::decimal(999.0f));
}

// Completes the case above, where the device parameter's depth was NaN. An infinite depth is
// limited by the span of the parameter it moves: the pan runs from -100 to 100, so the depth
// becomes 100 - (-100) = 200, twice the upper bound.
TEST(DocumentTidyNumbers, AnInfiniteDepthOfADeviceParameterStopsAtItsBound)
{
    const ChannelId channel = id_of<ChannelId>(0xc1);
    const StepId pan = id_of<StepId>(0xd1);
    records::StoredDocumentV14 stored;
    stored.meta.context_values.emplace(records::ContextKindV11::tempo, records::InputValueV8(120.0f));
    records::ClipV14 clip;
    clip.core = records::SequenceCoreV12{};
    clip.mixer.channels = {
        {channel,
         std::nullopt,
         records::ChannelLayoutV8::stereo,
         {{pan, std::nullopt, records::StepKindV14(records::DeviceV14(records::PanDevice{0.0f})), false,
           std::nullopt}}}};
    // Names the pan step just placed on the channel. The target has to be held by the clip, or the
    // modulation would be dropped before its depth could be checked.
    const records::InputPathV11 target(
        records::DeviceParamPathV5{channel, pan, DeviceParamId::checked("pan")});
    clip.connections.modulations.emplace(target, with_depth(inf));
    stored.clips.emplace(id_of<ClipId>(0x10), std::move(clip));

    corvane_test::RecordingLog log;
    auto document = Document::tidy_after_read(records::StoredDocument(std::move(stored)));
    ASSERT_TRUE(document.ok());
    // The depth is the only number here that isn't finite, so a single kind is named; the device's
    // own value of 0 is left out.
    EXPECT_EQ(log.events, (std::vector<LogEvent>{{Level::warn,
                                                  "corvane::document::storage",
                                                  "Brought numbers that aren't finite into their ranges",
                                                  {{"clip", id_of<ClipId>(0x10).to_string()},
                                                   {"fields", "modulation depths"}}}}));
    const auto& modulation = document->clips.at(id_of<ClipId>(0x10))
                                 .connections.modulations.at(
                                     {InputPath::DeviceParam{{channel, pan, DeviceParamId::checked("pan")}}});
    // The pan's percent span of -100 to 100.
    EXPECT_EQ(
        std::get<clip::modulation::ModulationMapping::Number>(modulation.sources.at(0).mapping.value).depth,
        200.0f);
}

// A clip is looked at only when the read finds one number of some kind that is not finite: each kind alone
// gets its clip repaired and named.
TEST(DocumentTidyNumbers, EachKindAloneIsRepaired)
{
    const ClipId notes_id = id_of<ClipId>(0x10);
    const ClipId parent_id = id_of<ClipId>(0x20);
    const ClipId played_id = id_of<ClipId>(0x30);
    const InstanceId instance = id_of<InstanceId>(0xa1);
    const ClipInputId input = id_of<ClipInputId>(0x41);
    const ModulatorId lfo = id_of<ModulatorId>(0x51);
    const auto note = id_of<clip::core::notes::NoteId>(0x61);

    // Every number finite: a notes clip with a note, a "bpm" value and its modulation, and an LFO; a parent
    // whose instance of a third clip holds an input and a tempo value.
    auto finite_document = [&]
    {
        // Built anew on each call, so a row can break its copy without touching the next one.
        records::StoredDocumentV14 stored;
        stored.meta.context_values.emplace(records::ContextKindV11::tempo, records::InputValueV8(120.0f));
        records::ClipV14 notes;
        notes.core = records::NotesV10{{{note, records::NoteV5{0, 10, 60.0f, 0.5f}}}, 100};
        notes.core_input_values.emplace(CoreInputId::checked("bpm"), records::InputValueV8(120.0f));
        notes.modulators = {{lfo, std::nullopt, records::LfoModulatorV1{1.0f, false}}};
        notes.connections.modulations.emplace(records::InputPathV11(CoreInputId::checked("bpm")),
                                              with_depth(1.0f));
        stored.clips.emplace(notes_id, std::move(notes));
        records::ClipV14 parent;
        parent.core = records::SequenceCoreV12{{instance}};
        parent.instances.emplace(
            instance, records::InstanceV11{played_id,
                                           {{input, records::InputValueV8(2.0f)}},
                                           {{records::ContextKindV11::tempo, records::InputValueV8(90.0f)}}});
        stored.clips.emplace(parent_id, std::move(parent));
        records::ClipV14 played;
        played.core = records::SequenceCoreV12{};
        // The instance's value of 2 lies within 0 to 5, so nothing about this input calls for a
        // repair until a row breaks it.
        played.inputs = {{input, std::nullopt, "", records::NumberInputV1{false, 1.0f, 0.0f, 5.0f}}};
        stored.clips.emplace(played_id, std::move(played));
        return stored;
    };
    // The return type is spelled out as a reference because a lambda would otherwise return a
    // copy, and a row would then break the copy and leave the document finite. The same holds for
    // the two helpers below. The references are good only until the document is moved into the
    // tidy.
    auto notes_of = [&](records::StoredDocumentV14& stored) -> records::ClipV14&
    { return stored.clips.at(notes_id); };
    auto instance_of = [&](records::StoredDocumentV14& stored) -> records::InstanceV11&
    { return stored.clips.at(parent_id).instances.at(instance); };
    // Goes through notes_of to the note inside the core, which must hold notes; for another kind
    // of core std::get would throw.
    auto note_of = [&](records::StoredDocumentV14& stored) -> records::NoteV5&
    { return std::get<records::NotesV10>(notes_of(stored).core).notes.at(note); };

    struct Row
    {
        // Serves as the trace and as the exact "fields" text of the warning, so a row also shows
        // that no second kind is named.
        const char* fields;
        ClipId clip;
        std::function<void(records::StoredDocumentV14&)> break_one;
    };
    // Seven rows for the seven kinds that the two warnings of the first test name between them,
    // five for the notes clip and two for the parent. Infinity, minus infinity and NaN all occur,
    // so a check that looks for only one of them fails in some row.
    const std::vector<Row> rows = {
        {"core input values", notes_id,
         [&](auto& stored) { notes_of(stored).core_input_values.at(CoreInputId::checked("bpm")) = inf; }},
        {"instance input values", parent_id,
         [&](auto& stored) { instance_of(stored).input_values.at(input) = nan; }},
        {"instance context values", parent_id,
         [&](auto& stored) { instance_of(stored).context_values.at(records::ContextKindV11::tempo) = -inf; }},
        {"modulation depths", notes_id,
         [&](auto& stored)
         {
             // Replaces the whole modulation under the same target, with the same source and only
             // the depth changed.
             notes_of(stored).connections.modulations.at(records::InputPathV11(CoreInputId::checked("bpm"))) =
                 with_depth(nan);
         }},
        {"note pitches", notes_id, [&](auto& stored) { note_of(stored).pitch = inf; }},
        {"note velocities", notes_id, [&](auto& stored) { note_of(stored).velocity = nan; }},
        {"modulator parameters", notes_id,
         [&](auto& stored) {
             notes_of(stored).modulators.at(0).content = records::LfoModulatorV1{inf, false};
         }},
    };
    {
        // The unbroken document must pass without a warning; otherwise an event in the rows below
        // couldn't be put down to the number broken there. The block ends this log's life before
        // the loop makes its own.
        corvane_test::RecordingLog log;
        ASSERT_TRUE(Document::tidy_after_read(records::StoredDocument(finite_document())).ok());
        EXPECT_TRUE(log.events.empty());
    }
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.fields);
        records::StoredDocumentV14 stored = finite_document();
        // Has to come before the move into the tidy, which takes the document's contents.
        row.break_one(stored);
        corvane_test::RecordingLog log;
        ASSERT_TRUE(Document::tidy_after_read(records::StoredDocument(std::move(stored))).ok());
        // Compares the whole list: one warning, for the clip that holds the broken number, and
        // none for the other two.
        EXPECT_EQ(log.events,
                  (std::vector<LogEvent>{{Level::warn,
                                          "corvane::document::storage",
                                          "Brought numbers that aren't finite into their ranges",
                                          {{"clip", row.clip.to_string()}, {"fields", row.fields}}}}));
    }
}

} // namespace document_document_tidy_numbers_test
