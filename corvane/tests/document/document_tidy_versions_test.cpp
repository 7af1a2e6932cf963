// Opening a project stored in an older format: the upgrade runs first, its refusal reaches the caller
// unchanged, and what it carries forward is tidied like a current file.

#include "corvane/tests/document/recording_log.h"
#include "corvane/tests/document/stored_documents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace document_document_tidy_versions_test
{

using namespace corvane::document;
namespace records = corvane::document::storage::records;
using base::log::Level;
using corvane_test::id_of;
using corvane_test::LogEvent;

TEST(DocumentTidyVersions, AnUpgradeRefusalIsReturnedUnchanged)
{
    records::AudioAssetMetaV1 audio;
    audio.sample_rate = 0;
    audio.channels = 2;
    audio.duration_frames = 1000;
    records::StoredDocumentV8 stored;
    stored.assets.emplace(id_of<AssetId>(0x5a),
                          records::AssetEntryV1{"assets/a.wav", "a.wav", records::Instant{},
                                                std::string(64, 'a'), 10, records::AssetKindV1(audio)});
    auto document = Document::tidy_after_read(records::StoredDocument(std::move(stored)));
    ASSERT_FALSE(document.ok());
    EXPECT_EQ(document.error().message(), "Audio file assets/a.wav has no sample rate");
}

// Version 13 numbers the device kinds without the bitcrusher; the kinds after it keep their meaning.
TEST(DocumentTidyVersions, AnOlderDocumentIsUpgradedThenTidied)
{
    const ChannelId channel = id_of<ChannelId>(0xc1);
    records::SubtractiveDevice synth;
    synth.attack_ms = 0.0f;
    records::ClipV13 clip;
    clip.name = "Pad ";
    clip.core = records::SequenceCoreV12{};
    clip.mixer.channels = {records::ChannelV9{
        channel,
        std::nullopt,
        records::ChannelLayoutV8::stereo,
        {records::StepV9{id_of<StepId>(0xd1), std::nullopt,
                         records::StepKindV9(records::DeviceV9(records::ToStereoDevice{})), false,
                         std::nullopt},
         records::StepV9{id_of<StepId>(0xd2), std::nullopt, records::StepKindV9(records::DeviceV9(synth)),
                         false, std::nullopt}}}};
    records::StoredDocumentV13 stored;
    stored.meta.id = id_of<ClipId>(0x0d).uuid;
    stored.meta.sample_rate = 44100;
    stored.meta.context_values.emplace(records::ContextKindV11::tempo, records::InputValueV8(90.0f));
    stored.clips.emplace(id_of<ClipId>(0x10), std::move(clip));

    corvane_test::RecordingLog log;
    auto document = Document::tidy_after_read(records::StoredDocument(std::move(stored)));
    ASSERT_TRUE(document.ok()) << document.error().message();
    EXPECT_EQ(log.events, (std::vector<LogEvent>{{Level::info,
                                                  corvane_test::storage_target,
                                                  "Tidied whitespace around a read name",
                                                  {{"field", "clip name"}, {"was", "\"Pad \""}}}}));
    const clip::Clip& read = document->clips.at(id_of<ClipId>(0x10));
    EXPECT_EQ(read.name, "Pad");
    const std::vector<clip::mixer::Step>& steps = read.mixer.channel(channel)->steps;
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].kind.as_device()->kind(), clip::mixer::device::DeviceKind::to_stereo);
    EXPECT_EQ(steps[1].kind.as_device()->kind(), clip::mixer::device::DeviceKind::subtractive);
    EXPECT_EQ(steps[1].kind.as_device()->param_value(DeviceParamId::checked("attack")),
              ScalarValue::decimal(1.0f));
    EXPECT_EQ(document->context_values.at(clip::context::ContextKind::tempo), ScalarValue::decimal(90.0f));
}

} // namespace document_document_tidy_versions_test
