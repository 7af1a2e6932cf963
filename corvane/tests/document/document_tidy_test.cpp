// Opening a read project: what is dropped with a warning, the header's texts trimmed with notes, the tree and
// assets converted, and the log in its stable order.

#include "corvane/tests/document/recording_log.h"
#include "corvane/tests/document/stored_documents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace document_document_tidy_test
{

using namespace corvane::document;
namespace records = corvane::document::storage::records;
using base::log::Level;
using corvane_test::asset_entry;
using corvane_test::id_of;
using corvane_test::LogEvent;
using corvane_test::sequence_clip;
using corvane_test::stored_document;
using corvane_test::text_of;
using corvane_test::tidy;

// Every event these tests expect carries this one target.
const std::string& target = corvane_test::storage_target;

// Trimming is logged at info rather than warn, and each note quotes the text as it was before.
TEST(DocumentTidyAfterRead, TakesTheHeaderTreeAndAssetsAsStoredWithTextsTrimmed)
{
    records::StoredDocumentV14 stored = stored_document();
    stored.meta.name = " Song ";
    // Two of the four entries trim to nothing, one of them because a no-break space counts as
    // whitespace. They are left out, and Ann and Bo stay in their order.
    stored.meta.authors = {" Ann", "\u00a0", "Bo", ""};
    stored.meta.description = "notes\n";
    // One clip sits inside a folder and one at the top level, so the conversion has to go down
    // into folders, where it also trims the folder's name.
    stored.clip_tree.entries = {
        records::ClipTreeEntryV7(records::FolderV7{
            id_of<FolderId>(0xf1), " Drums", {records::ClipTreeEntryV7(id_of<ClipId>(0x10))}}),
        records::ClipTreeEntryV7(id_of<ClipId>(0x11))};
    // Neither clip names or holds an instance, so nothing in them is dropped and the log holds
    // only the trimming notes.
    stored.clips.emplace(id_of<ClipId>(0x10), sequence_clip({}, {}, id_of<ClipId>(0x10)));
    stored.clips.emplace(id_of<ClipId>(0x11), sequence_clip({}, {}, id_of<ClipId>(0x10)));
    // 32 pairs make the 64 digits a hash needs. The text begins 0Ab9, so the first two bytes must
    // be 0x0a and 0xb9: both letter cases are read, and the first digit of a pair is the high
    // half.
    std::string hash;
    for (int i = 0; i < 32; ++i)
        hash += i % 2 == 0 ? "0A" : "b9";
    stored.assets.emplace(id_of<AssetId>(0x5a), asset_entry(hash));

    // Has to exist before tidy runs, or the events would be missed.
    corvane_test::RecordingLog log;
    auto document = tidy(std::move(stored));
    ASSERT_TRUE(document.ok()) << document.error().message();
    // The order is part of the check: the folder's name comes before the title, the authors and
    // the description. The authors make one event quoting the whole list, not one for each name.
    // Quoted text is escaped, so the description's newline shows as a backslash and an n, while
    // the no-break space stands as itself.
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
    // The document's id is a bare Uuid; ClipId serves here only to build one from the byte 0x0d.
    EXPECT_EQ(document->id, id_of<ClipId>(0x0d).uuid);
    EXPECT_EQ(document->sample_rate, 48000u);
    EXPECT_EQ(document->name, "Song");
    EXPECT_EQ(document->authors, (std::vector<std::string>{"Ann", "Bo"}));
    EXPECT_EQ(document->description, "notes");
    EXPECT_EQ(document->clips.size(), 2u);
    EXPECT_EQ(document->clip_tree.folders().at(id_of<FolderId>(0xf1)).name, "Drums");
    // Clip 0x10 is stored only inside the folder, so this shows that a clip in a folder counts as
    // placed.
    EXPECT_TRUE(document->clip_tree.is_placed(id_of<ClipId>(0x10)));

    const asset::AssetEntry* entry = document->assets.get(id_of<AssetId>(0x5a));
    // Ends the test on a missing asset, since the lines below read through the pointer.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->path.text(), "audio/kick.wav");
    EXPECT_EQ(entry->original_filename, "Kick.WAV");
    // The seconds and nanoseconds become one time. The 5 ns would be lost if the conversion went
    // through a coarser unit.
    EXPECT_EQ(entry->imported_at.time_since_epoch(),
              std::chrono::seconds(1700000000) + std::chrono::nanoseconds(5));
    EXPECT_EQ(entry->content_hash.bytes()[0], 0x0a);
    EXPECT_EQ(entry->content_hash.bytes()[1], 0xb9);
    EXPECT_EQ(entry->file_size_bytes, 1234u);
    // One comparison covers both which kind of asset this is and what its fields hold.
    EXPECT_EQ(entry->kind,
              asset::AssetKind(asset::AudioAssetMeta{"wav", "pcm", asset::SampleFormat::s24, 24, 44100,
                                                     data_type::ChannelLayout::stereo, 88200}));
}

// Counterpart of the author list above: a list that trimming leaves unchanged makes no note. The
// log must be empty for the whole document, so the starting document may not itself gain text to
// trim or content to drop.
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

// Target path for an input of an instance the clip holds. The input id is one declared by the clip
// that instance plays, not by the clip holding it.
records::InputPathV11 instance_input(InstanceId instance, ClipInputId input)
{
    return records::InputPathV11(records::InstanceInputPathV11{instance, input});
}

// The modulations of clip 0x10 are all built with the same source, so which of them survive
// depends on their targets alone.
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
    // The core names a1 and a3, while a1, c2 and b2 are held here, so b2 and c2 are the ones to
    // drop. c2 is passed before b2, the reverse of the order the log must show.
    records::ClipV14 parent = sequence_clip({kept, plays_missing}, {kept, dropped_c, dropped_b}, child);
    // Added by hand because it has to play 0x99 rather than child. The core names it, so without
    // this line the document would be refused for playing an instance it doesn't hold.
    parent.instances.emplace(plays_missing, records::InstanceV11{id_of<ClipId>(0x99), {}, {}});
    // The core declares none of alpha, alp and zeta. alpha gets both a value and a modulation and
    // must still give one warning; zeta has only a value and alp only a modulation. The names are
    // added out of order, and alp has to sort before the longer alpha.
    parent.core_input_values.emplace(CoreInputId::checked("zeta"), records::InputValueV8(1.0f));
    parent.core_input_values.emplace(CoreInputId::checked("alpha"), records::InputValueV8(true));
    auto& modulations = parent.connections.modulations;
    modulations.emplace(records::InputPathV11(CoreInputId::checked("alpha")), based_on(child_input));
    modulations.emplace(records::InputPathV11(CoreInputId::checked("alp")), based_on(child_input));
    // This target resolves, as a1 stays and clip 0x20 declares input 0x31. The next one fails
    // because 0x32 is not declared there, and the one on b2 fails because the instance is dropped,
    // although the clip it plays does declare 0x31.
    modulations.emplace(instance_input(kept, child_input), based_on(child_input));
    modulations.emplace(instance_input(kept, id_of<ClipInputId>(0x32)), based_on(child_input));
    modulations.emplace(instance_input(dropped_b, child_input), based_on(child_input));
    modulations.emplace(instance_input(plays_missing, child_input), based_on(child_input));
    // These two routes must survive: one starts at an instance that stays, the other at the core's
    // own output.
    const auto kept_route = records::ChannelSourceV1(records::InstanceOutputV1{kept, OutputId::checked("o")});
    const auto core_route = records::ChannelSourceV1(OutputId::checked("output"));
    parent.connections.outputs.emplace(kept_route, id_of<ChannelId>(0xd1));
    parent.connections.outputs.emplace(core_route, id_of<ChannelId>(0xd2));
    // The routes from b2 and c2 go with their instances and get no warning of their own, unlike a
    // modulation aimed at a dropped instance.
    parent.connections.outputs.emplace(records::InstanceOutputV1{dropped_b, OutputId::checked("o")},
                                       id_of<ChannelId>(0xd3));
    parent.connections.outputs.emplace(records::InstanceOutputV1{dropped_c, OutputId::checked("x")},
                                       id_of<ChannelId>(0xd4));
    stored.clips.emplace(id_of<ClipId>(0x10), std::move(parent));

    records::ClipV14 played = sequence_clip({}, {}, child);
    // Declares input 0x31. Without it the modulation on the kept instance would be dropped like
    // the one for 0x32.
    played.inputs.push_back(records::InputV14{child_input, std::nullopt, "", records::BoolInputV8{false}});
    stored.clips.emplace(child, std::move(played));

    // A forever loop declares "condition" only: its "count" value and the modulation of "count" make one
    // warning.
    records::ClipV14 loop;
    loop.core = records::LoopCoreV12{std::nullopt, records::LoopModeV12::forever};
    loop.core_input_values.emplace(CoreInputId::checked("count"), records::InputValueV8(std::int32_t{3}));
    loop.core_input_values.emplace(CoreInputId::checked("condition"), records::InputValueV8(true));
    // The source is the tempo, which the document has, so this modulation goes because of its
    // target.
    loop.connections.modulations.emplace(records::InputPathV11(CoreInputId::checked("count")),
                                         records::ModulationV13{records::ContextKindV11::tempo, {}});
    // Added after 0x10 but with a lower id, so its warning has to come first in the log.
    stored.clips.emplace(id_of<ClipId>(0x05), std::move(loop));

    corvane_test::RecordingLog log;
    auto document = tidy(std::move(stored));
    // Nothing here is a reason to refuse: the document opens even though a3 plays a clip that is
    // missing.
    ASSERT_TRUE(document.ok()) << document.error().message();

    const std::string c05 = text_of(0x05);
    const std::string c10 = text_of(0x10);
    const std::string undeclared = "Dropped what a clip held for a core input its core doesn't declare";
    const std::string instance = "Dropped an instance its clip's core doesn't name";
    const std::string dangling = "Dropped what a clip wired to a target it no longer holds";
    // Clips go in id order. Within a clip the dropped instances come first, by id, then the
    // undeclared core inputs, by name, then the lost targets, by instance. In clip 0x10 two values
    // and two modulations on core inputs make three warnings, because alpha is counted once.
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
    // The size and the two lookups together fix the exact set of instances.
    EXPECT_EQ(tidied.instances.size(), 2u);
    EXPECT_TRUE(tidied.instances.contains(kept));
    EXPECT_TRUE(tidied.instances.contains(plays_missing));
    EXPECT_TRUE(tidied.core_input_values.empty());
    // Comparing the whole map shows that both surviving routes kept their channels and that the
    // two from dropped instances are gone.
    EXPECT_EQ(tidied.connections.outputs,
              (base::FlatMap<clip::mixer::ChannelSource, ChannelId>{
                  {{clip::mixer::ChannelSource::InstanceOutput{kept, OutputId::checked("o")}},
                   id_of<ChannelId>(0xd1)},
                  {{clip::mixer::ChannelSource::CoreOutput{OutputId::checked("output")}},
                   id_of<ChannelId>(0xd2)}}));
    // The input of an instance whose played clip is missing is left for the validation to report.
    std::vector<InputPath> targets;
    for (const auto& [path, modulation] : tidied.connections.modulations)
        targets.push_back(path);
    // Sorted so that the check does not depend on the order in which the map yields its entries.
    std::sort(targets.begin(), targets.end());
    // Two of the six stored modulations remain.
    EXPECT_EQ(targets, (std::vector<InputPath>{{InputPath::InstanceInput{kept, child_input}},
                                               {InputPath::InstanceInput{plays_missing, child_input}}}));

    const clip::Clip& loop_clip = document->clips.at(id_of<ClipId>(0x05));
    // Only the undeclared input loses its value; condition, which a forever loop does declare,
    // keeps its own.
    EXPECT_EQ(loop_clip.core_input_values,
              (base::FlatMap<CoreInputId, ScalarValue>{
                  {CoreInputId::checked("condition"), ScalarValue::boolean(true)}}));
    // The clip's one modulation was aimed at count, so it went together with the value, under the
    // same single warning.
    EXPECT_TRUE(loop_clip.connections.modulations.empty());
}

} // namespace document_document_tidy_test
