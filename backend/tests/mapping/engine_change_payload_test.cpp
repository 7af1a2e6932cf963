// Engine changes copied into their payload records, and load failures into the view the front end lists.

#include "backend/src/mapping/engine_change_payload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mapping_engine_change_payload_test
{

namespace answer = backend::protocol::answer;
using backend::audio_engine::AudioEngineChange;
using backend::mapping::audio_engine_change_payload;
using backend::mapping::load_failure_view;
using backend::protocol::ProjectId;
using corvane::document::AssetId;
using corvane::document::ClipId;
using corvane::run::AssetLoadFailure;
using corvane::run::LoadFailureCause;
using corvane::run::LoadFailureKind;
using Change = AudioEngineChange;

const ProjectId project = ProjectId::new_v4();
const ClipId first_clip = ClipId::new_v4();
const ClipId second_clip = ClipId::new_v4();
const AssetId asset = AssetId::new_v4();

// Serves on both sides of a check: as the engine's failure handed to the mapping and, with its
// reason already set to what should remain, as the expected view. Path, clips and asset are the
// same in both, so a view that dropped or reordered one of them would not compare equal.
AssetLoadFailure failure(LoadFailureKind kind, std::optional<std::string> reason)
{
    return AssetLoadFailure{
        LoadFailureCause{kind, std::move(reason)}, "assets/kick.wav", {first_clip, second_clip}, asset};
}

TEST(LoadFailureView, KeepsAReasonOnlyForTheCausesThatCarryOne)
{
    struct Case
    {
        LoadFailureKind kind;
        bool carries_reason;
    };
    // Four kinds carry a reason and four do not. The rows are written by hand, so a new kind needs
    // its own row and flag to be tested.
    const std::vector<Case> cases = {
        {LoadFailureKind::no_file_system, false}, {LoadFailureKind::missing, false},
        {LoadFailureKind::unopenable, true},      {LoadFailureKind::unreadable, true},
        {LoadFailureKind::changed, false},        {LoadFailureKind::undecodable, true},
        {LoadFailureKind::shape_mismatch, true},  {LoadFailureKind::too_long, false},
    };
    for (const Case& c : cases)
    {
        // Names the kind in a failure message, since all rows share the same assertions.
        SCOPED_TRACE(std::string(corvane::run::wire_name(c.kind)));
        // A reason left on a kind without one is not shown.
        const answer::AssetCheckFailure view = load_failure_view(failure(c.kind, "Permission denied"));
        // For `missing` the input holds "Permission denied" and the expected view holds no reason;
        // for `unreadable` the text stays in both.
        const answer::AssetCheckFailure expected = failure(
            c.kind, c.carries_reason ? std::optional<std::string>("Permission denied") : std::nullopt);
        EXPECT_EQ(view, expected);
        // A kind that carries a reason keeps an absent one absent.
        EXPECT_EQ(load_failure_view(failure(c.kind, std::nullopt)), failure(c.kind, std::nullopt));
    }
}

TEST(AudioEngineChangePayload, CopiesEveryKindIntoItsRecord)
{
    // One error object goes into both the change and the expected record, so its text and remedy
    // must arrive as they were.
    const answer::OutputDeviceError error{"The audio output device is no longer available",
                                          answer::OutputDeviceRemedy::use_system_default_device};
    struct Case
    {
        std::string name;
        Change change;
        answer::AudioEngineChangePayload expected;
    };
    // Optional fields are tried both set and empty, as an absent project, rate or error has to
    // stay absent and not turn into a default. In the last row the failures pass through the
    // reason rule as well: `changed` loses "stale", `unreadable` keeps "bad", and their order
    // stays.
    const std::vector<Case> cases = {
        {"active project",
         Change{Change::ActiveProjectChanged{project, 44100, std::nullopt}},
         {answer::ActiveProjectChangedPayload{project, 44100, std::nullopt}}},
        {"nothing plays, with the device error",
         Change{Change::ActiveProjectChanged{std::nullopt, std::nullopt, error}},
         {answer::ActiveProjectChangedPayload{std::nullopt, std::nullopt, error}}},
        {"pending rate",
         Change{Change::PendingSampleRateChanged{96000}},
         {answer::PendingSampleRateChangedPayload{96000}}},
        {"pending rate taken",
         Change{Change::PendingSampleRateChanged{std::nullopt}},
         {answer::PendingSampleRateChangedPayload{std::nullopt}}},
        {"voice started",
         Change{Change::VoiceStarted{7, first_clip, true}},
         {answer::VoiceStartedPayload{7, first_clip, true}}},
        {"voice ended", Change{Change::VoiceEnded{7}}, {answer::VoiceEndedPayload{7}}},
        {"no load failures",
         Change{Change::LoadFailuresChanged{project, {}}},
         {answer::LoadFailuresChangedPayload{project, {}}}},
        {"load failures, each through the view",
         Change{Change::LoadFailuresChanged{
             project,
             {failure(LoadFailureKind::changed, "stale"), failure(LoadFailureKind::unreadable, "bad")}}},
         {answer::LoadFailuresChangedPayload{project,
                                             {failure(LoadFailureKind::changed, std::nullopt),
                                              failure(LoadFailureKind::unreadable, "bad")}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Compares the whole payload, so a change copied into the record of another kind fails as
        // well as a wrong field.
        EXPECT_EQ(audio_engine_change_payload(c.change), c.expected);
    }
}

} // namespace mapping_engine_change_payload_test
