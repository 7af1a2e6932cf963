/*
 * Checks how the step from version 8 to version 9 treats audio assets: which ones it refuses, with
 * what message, and how a channel count becomes a channel layout. Documents are built in memory
 * and passed to upgrade_v8_to_v9 with a PinnedIds source that supplies one known id and counts the
 * draws. A successful call returns a version 12 document, because the step runs the later ones
 * too. Asset checks come before those later steps, so a refused document draws no id.
 */
#include "corvane/src/document/storage/upgrade/upgrade_v8_to_v12.h"

#include "corvane/src/document/storage/records/document_v8_to_v13.h"
#include "corvane/tests/document/storage/upgrade/upgrade_test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace document_storage_upgrade_upgrade_v8_to_v9_assets_test
{

using namespace corvane::document;
using namespace corvane::document::storage::records;
using corvane::document::storage::upgrade::upgrade_v8_to_v9;
using corvane_test::id_of;
using corvane_test::PinnedIds;
using corvane_test::RecordingLog;

// The parameters are the facts that the refusal messages depend on; the remaining fields hold
// fixed fillers.
AssetEntryV1 audio_asset(std::string path, std::uint32_t sample_rate, std::uint16_t channels,
                         std::optional<std::uint64_t> frames)
{
    AudioAssetMetaV1 audio;
    audio.sample_rate = sample_rate;
    audio.channels = channels;
    audio.duration_frames = frames;
    return AssetEntryV1{std::move(path), "file.wav", Instant{}, "hash", 10, AssetKindV1(audio)};
}

// GoogleTest's ASSERT macros need a function that returns void, so a refusal is recorded with
// ADD_FAILURE and an empty document is returned. The caller carries on, and its own comparison
// then fails as well. One pinned id is enough because the whole run draws one.
StoredDocumentV12 upgraded(StoredDocumentV8 document)
{
    PinnedIds ids({corvane_test::uuid_of(900)});
    auto result = upgrade_v8_to_v9(std::move(document), ids);
    if (!result)
    {
        ADD_FAILURE() << result.error().message();
        return {};
    }
    return std::move(*result);
}

TEST(UpgradeV8ToV9, RefusesTheFirstAudioFactVersionNineCannotHold)
{
    struct Case
    {
        const char* name;
        std::uint32_t sample_rate;
        std::uint16_t channels;
        std::optional<std::uint64_t> frames;
        std::string message;
    };
    // The checks run in the order sample rate, channels, length, and the first failure is the one
    // reported. With a rate of 0 and 3 channels the message is about the rate; with 3 channels and
    // no length it is about the channels. An absent length and a length of 0 have different
    // messages. 65535 is the largest count the field can hold and must be printed in full.
    const std::vector<Case> cases = {
        {"no sample rate", 0, 2, 1000, "Audio file assets/a.wav has no sample rate"},
        {"six channels", 48000, 6, 1000,
         "Audio file assets/a.wav has 6 channels; only mono and stereo files are supported"},
        {"no channels", 48000, 0, 1000,
         "Audio file assets/a.wav has 0 channels; only mono and stereo files are supported"},
        {"no length", 48000, 1, std::nullopt, "Audio file assets/a.wav has no known length"},
        {"length zero", 48000, 1, 0, "Audio file assets/a.wav contains no audio"},
        {"sample rate before channels", 0, 3, 1000, "Audio file assets/a.wav has no sample rate"},
        {"sample rate before length", 0, 1, std::nullopt, "Audio file assets/a.wav has no sample rate"},
        {"channels before length", 44100, 3, std::nullopt,
         "Audio file assets/a.wav has 3 channels; only mono and stereo files are supported"},
        {"channels before empty", 44100, 65535, 0,
         "Audio file assets/a.wav has 65535 channels; only mono and stereo files are supported"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoredDocumentV8 document;
        document.assets.emplace(id_of<AssetId>(1),
                                audio_asset("assets/a.wav", c.sample_rate, c.channels, c.frames));
        // A fresh id source per case makes the later count of 0 speak for this case alone.
        PinnedIds ids({corvane_test::uuid_of(900)});
        auto result = upgrade_v8_to_v9(std::move(document), ids);
        // Stops the test if the upgrade succeeded, since there would be no error to read on the
        // next line.
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), c.message);
        // Refused before the later steps run.
        EXPECT_EQ(ids.drawn(), 0U);
    }
}

TEST(UpgradeV8ToV9, NamesTheFirstRefusedAssetInIdOrder)
{
    struct Case
    {
        const char* name;
        AssetEntryV1 first;
        AssetEntryV1 second;
        std::string message;
    };
    // The paths sort against the ids: assets/z.wav gets id 1 and assets/a.wav gets id 2. When both
    // are refused, the message must name z, which rules out path order. In the second case id 1 is
    // valid, so the search has to go on to id 2.
    const std::vector<Case> cases = {
        {"both refused", audio_asset("assets/z.wav", 48000, 5, 10), audio_asset("assets/a.wav", 0, 1, 10),
         "Audio file assets/z.wav has 5 channels; only mono and stereo files are supported"},
        {"only the second", audio_asset("assets/z.wav", 48000, 1, 10),
         audio_asset("assets/a.wav", 48000, 2, 0), "Audio file assets/a.wav contains no audio"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoredDocumentV8 document;
        // Id 2 goes in before id 1, so reporting in insertion order would fail too.
        document.assets.emplace(id_of<AssetId>(2), c.second);
        document.assets.emplace(id_of<AssetId>(1), c.first);
        PinnedIds ids({corvane_test::uuid_of(900)});
        auto result = upgrade_v8_to_v9(std::move(document), ids);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), c.message);
    }
}

TEST(UpgradeV8ToV9, GivesAudioAssetsTheirLayoutAndKeepsTheRest)
{
    // The layout text says "5.1(side)" while the count says 2. The expected result is stereo, so
    // the count decides and the text is not carried over.
    AudioAssetMetaV1 stereo{"wav", "pcm_s16le", SampleFormatV1::s16, 16, 48000, 2, "5.1(side)", 1000};
    // One frame is the shortest length accepted, and the absent optional facts must stay absent
    // instead of gaining defaults.
    AudioAssetMetaV1 mono{std::nullopt, std::nullopt, std::nullopt, std::nullopt, 22050, 1, std::nullopt, 1};
    StoredDocumentV8 document;
    document.assets.emplace(id_of<AssetId>(1),
                            AssetEntryV1{"assets/kick.wav", "Kick.WAV", Instant{1700000000, 5}, "abcd", 1234,
                                         AssetKindV1(stereo)});
    document.assets.emplace(id_of<AssetId>(2),
                            AssetEntryV1{"assets/hat.wav", "hat.wav", Instant{}, "ef", 2, AssetKindV1(mono)});

    const StoredDocumentV12 result = upgraded(std::move(document));

    // In the version 9 record a single layout takes the place of the count and the layout text;
    // the other audio facts, and the path, name, time, hash and size, are expected unchanged.
    std::map<AssetId, AssetEntryV9> expected;
    expected.emplace(id_of<AssetId>(1),
                     AssetEntryV9{"assets/kick.wav", "Kick.WAV", Instant{1700000000, 5}, "abcd", 1234,
                                  AssetKindV9(AudioAssetMetaV9{"wav", "pcm_s16le", SampleFormatV1::s16, 16,
                                                               48000, ChannelLayoutV8::stereo, 1000})});
    expected.emplace(
        id_of<AssetId>(2),
        AssetEntryV9{"assets/hat.wav", "hat.wav", Instant{}, "ef", 2,
                     AssetKindV9(AudioAssetMetaV9{std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                  22050, ChannelLayoutV8::mono, 1})});
    EXPECT_TRUE(result.assets == expected);
}

// The step hands its result through the steps to version 12 itself, drawing the document id once.
TEST(UpgradeV8ToV9, GoesOnToVersionTwelve)
{
    ClipV8 clip;
    NotesCoreV5 notes;
    // The body runs from 0 to 4 and the tail also ends at 4, so the later step stores a body
    // length of 4.
    notes.range = {0, 0, 4, 4};
    // This note would sound from 0 to 8, so it is cut at 4 and should arrive with length 4.
    notes.notes.emplace(id_of<NoteId>(1), NoteV5{0, 8, 60, 1});
    clip.core = notes;
    ClipV8 loop;
    // The stored loop has no mode; the version 12 form is expected to say forever, which shows
    // that the steps after version 9 ran.
    loop.core = LoopCoreV1{id_of<InstanceId>(2)};
    StoredDocumentV8 document;
    document.meta = {"Song", {"Ann", "Bo"}, 48000};
    document.clips.emplace(id_of<ClipId>(1), std::move(clip));
    document.clips.emplace(id_of<ClipId>(2), std::move(loop));
    PinnedIds ids({corvane_test::uuid_of(900)});
    RecordingLog sink;

    auto result = upgrade_v8_to_v9(std::move(document), ids);

    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(ids.drawn(), 1U);
    // The drawn id becomes the first field of the header, and an empty text is added between the
    // authors and the sample rate.
    EXPECT_TRUE(result->meta ==
                (DocumentMetaV11{corvane_test::uuid_of(900), "Song", {"Ann", "Bo"}, "", 48000}));
    NotesV10 fitted;
    fitted.notes.emplace(id_of<NoteId>(1), NoteV5{0, 4, 60, 1});
    fitted.body_length = 4;
    EXPECT_TRUE(result->clips.at(id_of<ClipId>(1)).core == AnyClipCoreV12(fitted));
    EXPECT_TRUE(result->clips.at(id_of<ClipId>(2)).core ==
                AnyClipCoreV12(LoopCoreV12{id_of<InstanceId>(2), LoopModeV12::forever}));
}

} // namespace document_storage_upgrade_upgrade_v8_to_v9_assets_test
