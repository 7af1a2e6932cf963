// Opening a read project: the refusals with their whole texts, what is dropped with a warning, the header's
// texts trimmed with notes, and the log in its stable order.

#include "corvane/src/document/document.h"
#include "corvane/src/document/storage/errors.h"
#include "corvane/src/document/storage/records/document.h"
#include "corvane/tests/document/recording_log.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{

using namespace corvane::document;
namespace records = corvane::document::storage::records;
using base::log::Level;
using corvane_test::id_of;
using corvane_test::LogEvent;

const std::string target = "corvane::document::storage";
const std::string zero_hash(64, '0');

std::string text_of(std::uint8_t byte)
{
    return id_of<ClipId>(byte).to_string();
}

records::ClipV14 sequence_clip(std::vector<InstanceId> stages, std::vector<InstanceId> held, ClipId plays)
{
    records::ClipV14 clip;
    clip.core = records::SequenceCoreV12{std::move(stages)};
    for (const InstanceId& instance : held)
        clip.instances.emplace(instance, records::InstanceV11{plays, {}, {}});
    return clip;
}

records::StoredDocumentV14 stored_document()
{
    records::StoredDocumentV14 stored;
    stored.meta.id = id_of<ClipId>(0x0d).uuid;
    stored.meta.name = "Song";
    stored.meta.sample_rate = 48000;
    stored.meta.context_values.emplace(records::ContextKindV11::tempo, records::InputValueV8(120.0f));
    return stored;
}

records::AssetEntryV9 asset_entry(std::string hash)
{
    return records::AssetEntryV9{"audio/kick.wav",
                                 "Kick.WAV",
                                 records::Instant{1700000000, 5},
                                 std::move(hash),
                                 1234,
                                 records::AudioAssetMetaV9{"wav", "pcm", records::SampleFormatV1::s24, 24,
                                                           44100, records::ChannelLayoutV8::stereo, 88200}};
}

base::Result<Document, storage::DocumentLoadError> tidy(records::StoredDocumentV14 stored)
{
    return Document::tidy_after_read(records::StoredDocument(std::move(stored)));
}

TEST(DocumentTidyAfterRead, RefusesWhatItCannotRepairWithTheWholeText)
{
    const InstanceId a = id_of<InstanceId>(0xa1);
    const InstanceId b = id_of<InstanceId>(0xb1);
    const ClipId played = id_of<ClipId>(0x70);
    const std::string clip_10 = "Clip " + text_of(0x10);
    const std::string context = "The project's context values are invalid: ";
    auto set_tempo = [](records::InputValueV8 value)
    {
        return [value](records::StoredDocumentV14& stored)
        { stored.meta.context_values.insert_or_assign(records::ContextKindV11::tempo, value); };
    };
    auto with_hash = [](std::string hash)
    {
        return [hash](records::StoredDocumentV14& stored)
        { stored.assets.emplace(id_of<AssetId>(0x5a), asset_entry(hash)); };
    };
    struct Row
    {
        std::string name;
        std::function<void(records::StoredDocumentV14&)> change;
        std::string text;
    };
    const std::vector<Row> rows = {
        {"no tempo", [](records::StoredDocumentV14& stored) { stored.meta.context_values.clear(); },
         context + "Tempo has no value"},
        {"integer tempo", set_tempo(std::int32_t{120}),
         context + "Tempo takes a Decimal value, not a Integer one"},
        {"bool tempo", set_tempo(true), context + "Tempo takes a Decimal value, not a Bool one"},
        {"below", set_tempo(19.99f), context + "Tempo 19.99 is outside 20\u2013999"},
        {"above", set_tempo(999.01f), context + "Tempo 999.01 is outside 20\u2013999"},
        {"not a number", set_tempo(std::numeric_limits<float>::quiet_NaN()),
         context + "Tempo NaN is outside 20\u2013999"},
        {"hash of 63 digits", with_hash(std::string(63, 'a')),
         "Asset " + text_of(0x5a) + " has an invalid content hash: A content hash is 64 hex digits, not `" +
             std::string(63, 'a') + "`"},
        {"hash of 65 digits", with_hash(std::string(65, 'A')),
         "Asset " + text_of(0x5a) + " has an invalid content hash: A content hash is 64 hex digits, not `" +
             std::string(65, 'A') + "`"},
        {"hash holding g", with_hash(std::string(63, 'f') + "g"),
         "Asset " + text_of(0x5a) + " has an invalid content hash: A content hash is 64 hex digits, not `" +
             std::string(63, 'f') + "g`"},
        {"played, not held",
         [&](records::StoredDocumentV14& stored) {
             stored.clips.emplace(id_of<ClipId>(0x10), sequence_clip({a, b}, {a}, played));
         },
         clip_10 + " plays instance " + text_of(0xb1) + ", which it doesn't hold"},
        {"played twice",
         [&](records::StoredDocumentV14& stored) {
             stored.clips.emplace(id_of<ClipId>(0x10), sequence_clip({a, b, a}, {a, b}, played));
         },
         clip_10 + " plays instance " + text_of(0xa1) + " in more than one place"},
        {"the first failing clip in id order",
         [&](records::StoredDocumentV14& stored)
         {
             stored.clips.emplace(id_of<ClipId>(0x20), sequence_clip({a, a}, {a}, played));
             stored.clips.emplace(id_of<ClipId>(0x10), sequence_clip({b}, {}, played));
             records::ClipV14 later = sequence_clip({}, {}, played);
             later.mixer.channels.assign(
                 2, records::ChannelV14{
                        id_of<ChannelId>(0xc1), std::nullopt, records::ChannelLayoutV8::mono, {}});
             stored.clips.emplace(id_of<ClipId>(0x30), std::move(later));
         },
         clip_10 + " plays instance " + text_of(0xb1) + ", which it doesn't hold"},
        {"a channel listed twice, before the clip's instances",
         [&](records::StoredDocumentV14& stored)
         {
             records::ClipV14 clip = sequence_clip({b}, {}, played);
             clip.mixer.channels = {
                 {id_of<ChannelId>(0xc1), std::nullopt, records::ChannelLayoutV8::mono, {}},
                 {id_of<ChannelId>(0xc2), std::nullopt, records::ChannelLayoutV8::mono, {}},
                 {id_of<ChannelId>(0xc1), "again", records::NotesChannelV8{}, {}},
             };
             stored.clips.emplace(id_of<ClipId>(0x10), std::move(clip));
         },
         clip_10 + " has mixer channel " + text_of(0xc1) + " in more than one place"},
        {"an instance whose last eight bytes are zero",
         [&](records::StoredDocumentV14& stored)
         {
             std::array<std::uint8_t, 16> bytes{};
             bytes.fill(0xe1);
             std::fill(bytes.begin() + 8, bytes.end(), 0);
             const InstanceId zero{base::Uuid(bytes)};
             stored.clips.emplace(id_of<ClipId>(0x10), sequence_clip({zero}, {zero}, played));
         },
         clip_10 + " holds instance e1e1e1e1-e1e1-e1e1-0000-000000000000, whose last eight bytes are zero"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        records::StoredDocumentV14 stored = stored_document();
        row.change(stored);
        auto result = tidy(std::move(stored));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message(), row.text);
    }
}

TEST(DocumentTidyAfterRead, TakesATempoAtEitherBoundAndOnlyTheTempo)
{
    for (float tempo : {20.0f, 999.0f, 120.5f})
    {
        SCOPED_TRACE(tempo);
        records::StoredDocumentV14 stored = stored_document();
        stored.meta.context_values.insert_or_assign(records::ContextKindV11::tempo,
                                                    records::InputValueV8(tempo));
        auto document = tidy(std::move(stored));
        ASSERT_TRUE(document.ok()) << document.error().message();
        EXPECT_EQ(document->context_values, (clip::context::ContextValues{{clip::context::ContextKind::tempo,
                                                                           ScalarValue::decimal(tempo)}}));
    }
}

TEST(DocumentTidyAfterRead, TakesTheHeaderTreeAndAssetsAsStoredWithTextsTrimmed)
{
    records::StoredDocumentV14 stored = stored_document();
    stored.meta.name = " Song ";
    stored.meta.authors = {" Ann", "\u00a0", "Bo", ""};
    stored.meta.description = "notes\n";
    stored.clip_tree.entries = {
        records::ClipTreeEntryV7(records::FolderV7{
            id_of<FolderId>(0xf1), " Drums", {records::ClipTreeEntryV7(id_of<ClipId>(0x10))}}),
        records::ClipTreeEntryV7(id_of<ClipId>(0x11))};
    stored.clips.emplace(id_of<ClipId>(0x10), sequence_clip({}, {}, id_of<ClipId>(0x10)));
    stored.clips.emplace(id_of<ClipId>(0x11), sequence_clip({}, {}, id_of<ClipId>(0x10)));
    std::string hash;
    for (int i = 0; i < 32; ++i)
        hash += i % 2 == 0 ? "0A" : "b9";
    stored.assets.emplace(id_of<AssetId>(0x5a), asset_entry(hash));

    corvane_test::RecordingLog log;
    auto document = tidy(std::move(stored));
    ASSERT_TRUE(document.ok()) << document.error().message();
    EXPECT_EQ(log.events, (std::vector<LogEvent>{
                              {Level::info,
                               target,
                               "Tidied whitespace around read text",
                               {{"field", "folder name"}, {"was", "\" Drums\""}}},
                              {Level::info,
                               target,
                               "Tidied whitespace around read text",
                               {{"field", "project title"}, {"was", "\" Song \""}}},
                              {Level::info,
                               target,
                               "Tidied whitespace in a read list",
                               {{"field", "author"}, {"was", "[\" Ann\", \"\u00a0\", \"Bo\", \"\"]"}}},
                              {Level::info,
                               target,
                               "Tidied whitespace around read text",
                               {{"field", "project description"}, {"was", "\"notes\\n\""}}},
                          }));
    EXPECT_EQ(document->id, id_of<ClipId>(0x0d).uuid);
    EXPECT_EQ(document->sample_rate, 48000u);
    EXPECT_EQ(document->name, "Song");
    EXPECT_EQ(document->authors, (std::vector<std::string>{"Ann", "Bo"}));
    EXPECT_EQ(document->description, "notes");
    EXPECT_EQ(document->clips.size(), 2u);
    EXPECT_EQ(document->clip_tree.folders().at(id_of<FolderId>(0xf1)).name, "Drums");
    EXPECT_TRUE(document->clip_tree.is_placed(id_of<ClipId>(0x10)));

    const asset::AssetEntry* entry = document->assets.get(id_of<AssetId>(0x5a));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->path.text(), "audio/kick.wav");
    EXPECT_EQ(entry->original_filename, "Kick.WAV");
    EXPECT_EQ(entry->imported_at.time_since_epoch(),
              std::chrono::seconds(1700000000) + std::chrono::nanoseconds(5));
    EXPECT_EQ(entry->content_hash.bytes()[0], 0x0a);
    EXPECT_EQ(entry->content_hash.bytes()[1], 0xb9);
    EXPECT_EQ(entry->file_size_bytes, 1234u);
    EXPECT_EQ(entry->kind,
              asset::AssetKind(asset::AudioAssetMeta{"wav", "pcm", asset::SampleFormat::s24, 24, 44100,
                                                     data_type::ChannelLayout::stereo, 88200}));
}

TEST(DocumentTidyAfterRead, CleanAuthorsLogNothing)
{
    records::StoredDocumentV14 stored = stored_document();
    stored.meta.authors = {"Ann", "Bo"};
    corvane_test::RecordingLog log;
    auto document = tidy(std::move(stored));
    ASSERT_TRUE(document.ok());
    EXPECT_EQ(document->authors, (std::vector<std::string>{"Ann", "Bo"}));
    EXPECT_TRUE(log.events.empty());
}

records::InputPathV11 instance_input(InstanceId instance, ClipInputId input)
{
    return records::InputPathV11(records::InstanceInputPathV11{instance, input});
}

records::ModulationV13 based_on(ClipInputId input)
{
    return records::ModulationV13{records::ModulationSourceKindV11(input), {}};
}

// Clip 0x10 holds four instances and names two, one playing a clip the document lacks; its routes, values and
// modulations point at all of them.
TEST(DocumentTidyAfterRead, DropsWhatTheCoreDoesNotNameOrDeclareAndWhatWasWiredToIt)
{
    const InstanceId kept = id_of<InstanceId>(0xa1);
    const InstanceId dropped_b = id_of<InstanceId>(0xb2);
    const InstanceId dropped_c = id_of<InstanceId>(0xc2);
    const InstanceId plays_missing = id_of<InstanceId>(0xa3);
    const ClipId child = id_of<ClipId>(0x20);
    const ClipInputId child_input = id_of<ClipInputId>(0x31);

    records::StoredDocumentV14 stored = stored_document();
    records::ClipV14 parent = sequence_clip({kept, plays_missing}, {kept, dropped_c, dropped_b}, child);
    parent.instances.emplace(plays_missing, records::InstanceV11{id_of<ClipId>(0x99), {}, {}});
    parent.core_input_values.emplace(CoreInputId::checked("zeta"), records::InputValueV8(1.0f));
    parent.core_input_values.emplace(CoreInputId::checked("alpha"), records::InputValueV8(true));
    auto& modulations = parent.connections.modulations;
    modulations.emplace(records::InputPathV11(CoreInputId::checked("alpha")), based_on(child_input));
    modulations.emplace(records::InputPathV11(CoreInputId::checked("alp")), based_on(child_input));
    modulations.emplace(instance_input(kept, child_input), based_on(child_input));
    modulations.emplace(instance_input(kept, id_of<ClipInputId>(0x32)), based_on(child_input));
    modulations.emplace(instance_input(dropped_b, child_input), based_on(child_input));
    modulations.emplace(instance_input(plays_missing, child_input), based_on(child_input));
    const auto kept_route = records::ChannelSourceV1(records::InstanceOutputV1{kept, OutputId::checked("o")});
    const auto core_route = records::ChannelSourceV1(OutputId::checked("output"));
    parent.connections.outputs.emplace(kept_route, id_of<ChannelId>(0xd1));
    parent.connections.outputs.emplace(core_route, id_of<ChannelId>(0xd2));
    parent.connections.outputs.emplace(records::InstanceOutputV1{dropped_b, OutputId::checked("o")},
                                       id_of<ChannelId>(0xd3));
    parent.connections.outputs.emplace(records::InstanceOutputV1{dropped_c, OutputId::checked("x")},
                                       id_of<ChannelId>(0xd4));
    stored.clips.emplace(id_of<ClipId>(0x10), std::move(parent));

    records::ClipV14 played = sequence_clip({}, {}, child);
    played.inputs.push_back(records::InputV14{child_input, std::nullopt, "", records::BoolInputV8{false}});
    stored.clips.emplace(child, std::move(played));

    // A forever loop declares "condition" only: its "count" value and the modulation of "count" make one
    // warning.
    records::ClipV14 loop;
    loop.core = records::LoopCoreV12{std::nullopt, records::LoopModeV12::forever};
    loop.core_input_values.emplace(CoreInputId::checked("count"), records::InputValueV8(std::int32_t{3}));
    loop.core_input_values.emplace(CoreInputId::checked("condition"), records::InputValueV8(true));
    loop.connections.modulations.emplace(records::InputPathV11(CoreInputId::checked("count")),
                                         records::ModulationV13{records::ContextKindV11::tempo, {}});
    stored.clips.emplace(id_of<ClipId>(0x05), std::move(loop));

    corvane_test::RecordingLog log;
    auto document = tidy(std::move(stored));
    ASSERT_TRUE(document.ok()) << document.error().message();

    const std::string c05 = text_of(0x05);
    const std::string c10 = text_of(0x10);
    const std::string undeclared = "Dropped what a clip held for a core input its core doesn't declare";
    const std::string instance = "Dropped an instance its clip's core doesn't name";
    const std::string dangling = "Dropped what a clip wired to a target it no longer holds";
    EXPECT_EQ(log.events, (std::vector<LogEvent>{
                              {Level::warn, target, undeclared, {{"clip", c05}, {"input", "count"}}},
                              {Level::warn, target, instance, {{"clip", c10}, {"instance", text_of(0xb2)}}},
                              {Level::warn, target, instance, {{"clip", c10}, {"instance", text_of(0xc2)}}},
                              {Level::warn, target, undeclared, {{"clip", c10}, {"input", "alp"}}},
                              {Level::warn, target, undeclared, {{"clip", c10}, {"input", "alpha"}}},
                              {Level::warn, target, undeclared, {{"clip", c10}, {"input", "zeta"}}},
                              {Level::warn,
                               target,
                               dangling,
                               {{"clip", c10},
                                {"target", "InstanceInput { instance: InstanceId(" + text_of(0xa1) +
                                               "), input: ClipInputId(" + text_of(0x32) + ") }"}}},
                              {Level::warn,
                               target,
                               dangling,
                               {{"clip", c10},
                                {"target", "InstanceInput { instance: InstanceId(" + text_of(0xb2) +
                                               "), input: ClipInputId(" + text_of(0x31) + ") }"}}},
                          }));

    const clip::Clip& tidied = document->clips.at(id_of<ClipId>(0x10));
    EXPECT_EQ(tidied.instances.size(), 2u);
    EXPECT_TRUE(tidied.instances.contains(kept));
    EXPECT_TRUE(tidied.instances.contains(plays_missing));
    EXPECT_TRUE(tidied.core_input_values.empty());
    EXPECT_EQ(tidied.connections.outputs,
              (std::unordered_map<clip::mixer::ChannelSource, ChannelId>{
                  {{clip::mixer::ChannelSource::InstanceOutput{kept, OutputId::checked("o")}},
                   id_of<ChannelId>(0xd1)},
                  {{clip::mixer::ChannelSource::CoreOutput{OutputId::checked("output")}},
                   id_of<ChannelId>(0xd2)}}));
    // The input of an instance whose played clip is missing is left for the validation to report.
    std::vector<InputPath> targets;
    for (const auto& [path, modulation] : tidied.connections.modulations)
        targets.push_back(path);
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets, (std::vector<InputPath>{{InputPath::InstanceInput{kept, child_input}},
                                               {InputPath::InstanceInput{plays_missing, child_input}}}));

    const clip::Clip& loop_clip = document->clips.at(id_of<ClipId>(0x05));
    EXPECT_EQ(loop_clip.core_input_values,
              (std::unordered_map<CoreInputId, ScalarValue>{
                  {CoreInputId::checked("condition"), ScalarValue::boolean(true)}}));
    EXPECT_TRUE(loop_clip.connections.modulations.empty());
}

} // namespace
