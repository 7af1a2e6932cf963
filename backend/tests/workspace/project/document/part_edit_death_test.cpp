// Every broken expectation of the input, modulator and mixer edits, with its exact text, each reached through
// a hand-broken clip: an input id listed without its record, a record its order does not list, a channel
// record its order does not list, and the look-ups behind a write given a clip or patch that lacks the input,
// modulator or step.

#include "backend/src/workspace/project/document/input_edit.h"
#include "backend/src/workspace/project/document/mixer_edit.h"
#include "backend/src/workspace/project/document/modulator_edit.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "base/testing/stop_pattern.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace workspace_project_document_part_edit_death_test
{

using namespace backend::workspace::project::document;
using namespace document_edit_fixture;
using vessik_testing::stop_pattern;

const cd::ClipInputId stray_input = ids::id<cd::ClipInputId>(0x90);

cd::clip::Clip lead_clip()
{
    return *edit_document().clip(ids::lead);
}

struct StopCase
{
    const char* name;
    std::function<void()> stop;
    std::string message;
};

TEST(PartEditDeathTest, StopsWithExactMessage)
{
    const StopCase cases[] = {
        {"InsertedInputListedWithoutARecord",
         []
         {
             cd::clip::Clip clip = lead_clip();
             clip.inputs.order.push_back(stray_input);
             (void)apply_input_edit(
                 clip, InputEdit{InputEdit::Insert{corvane_test::bool_input(false), stray_input, 0}});
         },
         "the input was just inserted"},
        {"InsertedInputNotFoundAgain", [] { (void)inserted_input(lead_clip(), stray_input); },
         "the input was just inserted"},
        {"MovedInputMissingFromTheOrder",
         []
         {
             cd::clip::Clip clip = lead_clip();
             clip.inputs.records.insert_or_assign(stray_input, corvane_test::bool_input(false));
             (void)apply_input_edit(clip, InputEdit{InputEdit::Move{stray_input, 0}});
         },
         "the input was checked"},
        {"RedefinedInputNotFoundAgain", [] { (void)redefined_input(lead_clip(), stray_input); },
         "the edited input is in the clip"},
        {"InsertedModulatorNotFoundAgain",
         [] { (void)inserted_modulator(cd::clip::modulation::Patch{}, ids::lead_lfo); },
         "the modulator was just inserted"},
        {"CheckedModulatorMissingOnRemoval",
         []
         {
             cd::clip::modulation::Patch patch;
             (void)remove_checked_modulator(patch, ids::lead_lfo);
         },
         "the modulator was checked"},
        {"RemovedChannelMissingFromTheOrder",
         []
         {
             cd::clip::Clip clip = lead_clip();
             const cd::ChannelId stray = ids::id<cd::ChannelId>(0x91);
             clip.mixer.channel_records.insert_or_assign(stray, clip.mixer.channel_records.at(ids::lead_out));
             (void)apply_mixer_edit(clip.mixer, MixerEdit{MixerEdit::RemoveChannel{stray}});
         },
         "the channel was checked"},
        {"CheckedStepMissing",
         [] {
             (void)checked_step_position(*lead_clip().mixer.channel(ids::lead_out),
                                         ids::id<cd::StepId>(0x92));
         },
         "the step was checked"},
    };
    for (const StopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace workspace_project_document_part_edit_death_test
