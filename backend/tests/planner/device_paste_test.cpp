// The paste's chain check over device kinds, channel types, bypass flags and positions, and its insertions:
// one checked edit per pasted step at consecutive positions, or the check's refusal.

#include "backend/src/planner/device_paste.h"
#include "backend/src/planner/paste_preview.h"

#include "backend/tests/planner/planning_fixture.h"
#include "backend/tests/query/steps.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace planner_device_paste_test
{

namespace cd = corvane::document;
namespace mixer = cd::clip::mixer;
namespace edits = backend::workspace::project::document;
namespace fixture_ids = document_edit_fixture::ids;
using backend::planner::check_paste_chain;
using backend::planner::paste_insert_edits;
using cd::data_type::ChannelLayout;
using cd::data_type::ChannelType;
using mixer::ChannelTypeError;
using mixer::ChannelTypeErrorKind;
using mixer::device::DeviceKind;
using query_steps::device_step;
using query_steps::send_step;
using query_steps::step_id;

// Follows a channel type through a chain of mixer steps to see whether a paste may go in at a
// position, then checks the edits that carry the paste out. The chain table builds a channel from
// present steps, hands it over with the pasted ones and expects either no error or the step to
// blame. The insertion tests work on a whole document instead: one plans, applies and undoes a
// paste, the other asks for a clip that is not there. Step numbers tell present and pasted devices
// apart in both the inputs and the expected errors.
const ChannelType mono = ChannelType::audio(ChannelLayout::mono);
const ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);
const ChannelType notes = ChannelType::notes();

// The input is the type arriving at the blamed step, which may differ from the channel's own type
// once an earlier device has changed it.
ChannelTypeError unsupported(ChannelType input, DeviceKind device, std::uint64_t step)
{
    return {ChannelTypeErrorKind::unsupported_input, input, device, step_id(step)};
}

// For a bypassed device that cannot simply be passed over, because the type after it would not be
// the one it gives when active.
ChannelTypeError bypassed_change(ChannelType input, DeviceKind device, std::uint64_t step)
{
    return {ChannelTypeErrorKind::bypassed_type_change, input, device, step_id(step)};
}

// Present steps are numbered from 1, pasted ones from 10.
struct ChainCase
{
    const char* name;
    ChannelType type;
    std::vector<mixer::Step> present;
    // An index into the present steps before which the pasted ones go; a larger one than the chain
    // has means the end.
    std::size_t position;
    std::vector<mixer::Step> pasted;
    // Empty when the paste is allowed.
    std::optional<ChannelTypeError> expected;
};

// Gives a braced list a definite vector type where it is used inside a larger braced case.
std::vector<mixer::Step> steps(std::initializer_list<mixer::Step> list)
{
    return list;
}

// A failure is reported when the paste causes it, even if it shows up in a present step further
// down. Trouble the channel had beforehand is not held against the paste.
TEST(CheckPasteChain, BlamesOnlyWhatThePasteBreaks)
{
    const cd::ChannelId other = fixture_ids::layers_main;
    std::vector<ChainCase> cases;
    cases.push_back({"an effect that does not take notes",
                     notes,
                     {},
                     0,
                     steps({device_step(DeviceKind::compressor, 10)}),
                     unsupported(notes, DeviceKind::compressor, 10)});
    // On its own the gain would fail on notes. The pasted synthesiser takes the notes and puts out
    // mono audio, so this paste mends the chain.
    cases.push_back({"a synthesiser before a gain on notes: notes reach it, mono audio the gain", notes,
                     steps({device_step(DeviceKind::gain, 1)}), 0,
                     steps({device_step(DeviceKind::subtractive, 10)}), std::nullopt});
    // An active pan turns mono into stereo. Bypassed, it would leave mono, so the type would
    // depend on the bypass flag.
    cases.push_back({"a bypassed pan on mono would change the type",
                     mono,
                     {},
                     0,
                     steps({device_step(DeviceKind::pan, 10, true)}),
                     bypassed_change(mono, DeviceKind::pan, 10)});
    cases.push_back({"a bypassed pan on stereo changes nothing",
                     stereo,
                     {},
                     0,
                     steps({device_step(DeviceKind::pan, 10, true)}),
                     std::nullopt});
    // The bypass error takes precedence: the same device when active gets the unsupported input
    // error on mono, as a later case shows.
    cases.push_back({"a bypassed synthesiser would refuse audio",
                     mono,
                     {},
                     0,
                     steps({device_step(DeviceKind::subtractive, 10, true)}),
                     bypassed_change(mono, DeviceKind::subtractive, 10)});
    // The pasted widener turns mono into stereo, and the present one, which worked on mono, now
    // gets stereo. The error therefore names step 1 and not step 10.
    cases.push_back({"a widener in front of a widener makes the one further down fail, blamed on it", mono,
                     steps({device_step(DeviceKind::to_stereo, 1)}), 0,
                     steps({device_step(DeviceKind::to_stereo, 10)}),
                     unsupported(stereo, DeviceKind::to_stereo, 1)});
    // Position 99 in a chain of one step acts as position 1, so the pasted widener receives the
    // stereo that step 1 puts out.
    cases.push_back({"a position past the end appends", mono, steps({device_step(DeviceKind::to_stereo, 1)}),
                     99, steps({device_step(DeviceKind::to_stereo, 10)}),
                     unsupported(stereo, DeviceKind::to_stereo, 10)});
    // The gain at step 1 fails on notes, so no known type reaches position 2 and the pasted steps
    // cannot be judged.
    cases.push_back(
        {"behind a device that already fails nothing is examined", notes,
         steps({device_step(DeviceKind::gain, 1), device_step(DeviceKind::filter, 2)}), 2,
         steps({device_step(DeviceKind::subtractive, 10), device_step(DeviceKind::pan, 11, true)}),
         std::nullopt});
    // The mono type carries on past the bypassed pan unchanged, as the expected input of the
    // pasted synthesiser shows.
    cases.push_back({"a bypassed change the channel had is passed over, a pasted failure behind it is not",
                     mono, steps({device_step(DeviceKind::pan, 1, true)}), 1,
                     steps({device_step(DeviceKind::subtractive, 10)}),
                     unsupported(mono, DeviceKind::subtractive, 10)});
    // The resulting order is send 1, pan 10, send 11, gain 2. Mono reaches the pan, stereo leaves
    // it, and the second send hands that stereo to the gain.
    cases.push_back({"sends pass the type on", mono,
                     steps({send_step(other, 1), device_step(DeviceKind::gain, 2)}), 1,
                     steps({device_step(DeviceKind::pan, 10), send_step(other, 11)}), std::nullopt});
    cases.push_back({"the first pasted device's output reaches the second",
                     mono,
                     {},
                     0,
                     steps({device_step(DeviceKind::pan, 10), device_step(DeviceKind::to_stereo, 11)}),
                     unsupported(stereo, DeviceKind::to_stereo, 11)});
    cases.push_back({"an empty channel of the right type",
                     stereo,
                     {},
                     0,
                     steps({device_step(DeviceKind::delay, 10), device_step(DeviceKind::chorus, 11)}),
                     std::nullopt});

    for (const ChainCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        mixer::MixerChannel channel{row.present, std::nullopt, row.type};
        // Comparing the optionals covers both outcomes: a missing error and an unexpected one fail
        // alike, and a wrong kind, input, device or step does too.
        EXPECT_EQ(check_paste_chain(channel, row.position, row.pasted), row.expected);
    }
}

// Builds the expected edit by hand, independently of the planner, for the lead clip's output
// channel.
edits::DocumentEdit insert_device(std::size_t index, mixer::Step step)
{
    // Copied out first, because the step itself is moved into the same edit that also carries its
    // id.
    const cd::StepId id = step.id;
    return edits::DocumentEdit{edits::DocumentEdit::Clip{
        fixture_ids::lead, edits::ClipEdit{edits::MixerEdit{edits::MixerEdit::InsertDevice{
                               fixture_ids::lead_out, id, index, std::move(step)}}}}};
}

// Each index assumes that the edits before it have been applied. Starting at 1, three steps go to
// 1, 2 and 3; giving all of them index 1 would reverse their order.
TEST(PasteInsertEdits, InsertsEachStepRightAfterTheOneBefore)
{
    const cd::Document document = planning_fixture::planning_document();
    const std::vector<mixer::Step> pasted =
        steps({device_step(DeviceKind::delay, 10), device_step(DeviceKind::chorus, 11, true),
               device_step(DeviceKind::tremolo, 12)});
    auto planned = paste_insert_edits(document, fixture_ids::lead, fixture_ids::lead_out, 1, pasted);
    ASSERT_TRUE(planned.ok()) << planned.error().user_message();
    std::vector<edits::DocumentEdit> expected;
    for (std::size_t k = 0; k < pasted.size(); ++k)
        expected.push_back(insert_device(1 + k, pasted[k]));
    // Compared before the edits are moved into the group below, after which the plan's list can no
    // longer be relied on.
    EXPECT_EQ(*planned, expected);
    // Applying the group to the document shows that the indices also hold in practice, and undoing
    // it that the edits can be taken back together.
    planning_fixture::expect_applies_and_undoes(
        document, backend::workspace::project::PlannedEdit{
                      backend::workspace::project::PlannedEdit::Group{"Paste Devices", std::move(*planned)}});
}

// The planner hands on the refusal of the edit check, with its kind intact, when the clip does not
// exist.
TEST(PasteInsertEdits, AnswersTheChecksRefusal)
{
    const cd::Document document = planning_fixture::planning_document();
    const cd::ClipId missing = fixture_ids::id<cd::ClipId>(0x7f);
    auto planned = paste_insert_edits(document, missing, fixture_ids::lead_out, 0,
                                      steps({device_step(DeviceKind::gain, 10)}));
    ASSERT_FALSE(planned.ok());
    // Yields null when the error is another alternative, so the assertion below must come before
    // the kind is read.
    const auto* refused =
        std::get_if<backend::workspace::project::MutationError::Refused>(&planned.error().value);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->error.kind(), edits::EditErrorKind::clip_not_found);
}

} // namespace planner_device_paste_test
