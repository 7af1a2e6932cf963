// Opening a read project: each refusal with its whole text, the first failing clip in id order reported,
// and the tempo taken at either bound.

#include "corvane/tests/document/stored_documents.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace document_document_tidy_refusals_test
{

using namespace corvane::document;
namespace records = corvane::document::storage::records;
using corvane_test::asset_entry;
using corvane_test::id_of;
using corvane_test::sequence_clip;
using corvane_test::stored_document;
using corvane_test::text_of;
using corvane_test::tidy;

// Each row starts from a document that opens, breaks it in one or more ways and compares the whole
// message. Rows with several faults pin which one is reported: within a clip a repeated channel
// comes before an unheld instance, and among instances the first fault in play order wins.
TEST(DocumentTidyAfterRead, RefusesWhatItCannotRepairWithTheWholeText)
{
    const InstanceId a = id_of<InstanceId>(0xa1);
    const InstanceId b = id_of<InstanceId>(0xb1);
    const ClipId played = id_of<ClipId>(0x70);
    const std::string clip_10 = "Clip " + text_of(0x10);
    const std::string context = "The project's context values are invalid: ";
    // The starting document already has a tempo, so this must replace it; emplace would keep the
    // old one and the row would test nothing. The value's C++ type picks the stored kind, so 120
    // as an int32 is refused for its kind although it lies in range.
    auto set_tempo = [](records::InputValueV8 value)
    {
        return [value](records::StoredDocumentV14& stored)
        { stored.meta.context_values.insert_or_assign(records::ContextKindV11::tempo, value); };
    };
    // The hash is captured by value because the returned change runs after this call's parameter
    // is gone.
    auto with_hash = [](std::string hash)
    {
        return [hash](records::StoredDocumentV14& stored)
        { stored.assets.emplace(id_of<AssetId>(0x5a), asset_entry(hash)); };
    };
    // Longer lists than a clip usually holds, so that the refusals are found by hashing rather than scanning.
    std::vector<InstanceId> many;
    std::vector<records::ChannelV14> channels;
    // Bytes 0x21 to 0x34 give 20 entries, where entry i has byte 0x21 + i. The rows rely on this:
    // many[19] is 0x34 and channels[7] is 0x28, the ids their texts name.
    for (std::uint8_t byte = 0x21; byte < 0x35; ++byte)
    {
        many.push_back(id_of<InstanceId>(byte));
        channels.push_back({id_of<ChannelId>(byte), std::nullopt, records::ChannelLayoutV8::mono, {}});
    }
    // Plays the 20 instances and then the tail, but holds only the 20, so a tail entry taken from
    // many is a repeat and b is not held. With the tail 0x34, b, 0x24 the first fault met is the
    // second 0x34; with b, 0x21 it is b.
    auto with_stages = [&](std::vector<InstanceId> tail)
    {
        std::vector<InstanceId> stages = many;
        stages.insert(stages.end(), tail.begin(), tail.end());
        // stages is local to this call, so the change must own a copy; a reference would dangle by
        // the time a row runs.
        return [stages, held = many, played](records::StoredDocumentV14& stored)
        { stored.clips.emplace(id_of<ClipId>(0x10), sequence_clip(stages, held, played)); };
    };
    struct Row
    {
        std::string name;
        // Applied to a fresh document just before it is tidied. Some of these lambdas hold
        // references to the locals above, so a row must not outlive the test body.
        std::function<void(records::StoredDocumentV14&)> change;
        std::string text;
    };
    // The tempo rows step just outside each bound. NaN needs its own row because every ordered
    // comparison with it is false, so checking only for below 20 or above 999 would let it pass.
    // The hash rows miss 64 digits by one on each side, then keep the length and spoil only the
    // last digit.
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
             // The repeat of a is not next to its first use, and both instances are held, so only
             // the repeat can be refused.
             stored.clips.emplace(id_of<ClipId>(0x10), sequence_clip({a, b, a}, {a, b}, played));
         },
         clip_10 + " plays instance " + text_of(0xa1) + " in more than one place"},
        {"the first failing clip in id order",
         [&](records::StoredDocumentV14& stored)
         {
             // The clips are added as 0x20, 0x10, 0x30, each with a different fault: a repeat, an
             // unheld instance and a repeated channel. Only the fault of 0x10 may be reported, so
             // neither the order of adding nor the kind of fault decides between clips.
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
             // b is played but not held here as well, so the expected text shows that the mixer is
             // checked first.
             records::ClipV14 clip = sequence_clip({b}, {}, played);
             // The two entries for 0xc1 differ in name and kind and have 0xc2 between them; the id
             // alone makes a repeat.
             clip.mixer.channels = {
                 {id_of<ChannelId>(0xc1), std::nullopt, records::ChannelLayoutV8::mono, {}},
                 {id_of<ChannelId>(0xc2), std::nullopt, records::ChannelLayoutV8::mono, {}},
                 {id_of<ChannelId>(0xc1), "again", records::NotesChannelV8{}, {}},
             };
             stored.clips.emplace(id_of<ClipId>(0x10), std::move(clip));
         },
         clip_10 + " has mixer channel " + text_of(0xc1) + " in more than one place"},
        {"a step listed twice in one channel",
         [&](records::StoredDocumentV14& stored)
         {
             // b is held this time, so no instance refusal competes with the repeated step.
             records::ClipV14 clip = sequence_clip({b}, {b}, played);
             const auto send = [](int step)
             {
                 return records::StepV14{id_of<StepId>(step), std::nullopt,
                                         records::StepKindV14(id_of<ChannelId>(0xc1)), false, std::nullopt};
             };
             // The same step in two channels is no repeat; twice in one is.
             clip.mixer.channels = {
                 {id_of<ChannelId>(0xc1), std::nullopt, records::ChannelLayoutV8::mono, {send(0xd1)}},
                 {id_of<ChannelId>(0xc2),
                  std::nullopt,
                  records::ChannelLayoutV8::mono,
                  {send(0xd1), send(0xd2), send(0xd1)}},
             };
             stored.clips.emplace(id_of<ClipId>(0x10), std::move(clip));
         },
         clip_10 + " has step " + text_of(0xd1) + " in more than one place in mixer channel " +
             text_of(0xc2)},
        {"played twice in a long list", with_stages({many[19], b, many[3]}),
         clip_10 + " plays instance " + text_of(0x34) + " in more than one place"},
        {"played, not held, in a long list before a repeat", with_stages({b, many[0]}),
         clip_10 + " plays instance " + text_of(0xb1) + ", which it doesn't hold"},
        {"a channel listed twice in a long mixer",
         [&](records::StoredDocumentV14& stored)
         {
             // 0x28 is appended before 0x23, so it is the first repeat met, although 0x23 has the
             // lower id and the earlier first use. The unheld b must again stay unreported.
             records::ClipV14 clip = sequence_clip({b}, {}, played);
             clip.mixer.channels = channels;
             clip.mixer.channels.push_back(channels[7]);
             clip.mixer.channels.push_back(channels[2]);
             stored.clips.emplace(id_of<ClipId>(0x10), std::move(clip));
         },
         clip_10 + " has mixer channel " + text_of(0x28) + " in more than one place"},
        {"an instance whose last eight bytes are zero",
         [&](records::StoredDocumentV14& stored)
         {
             std::array<std::uint8_t, 16> bytes{};
             bytes.fill(0xe1);
             // Bytes 0 to 7 stay 0xe1 and bytes 8 to 15 become zero, so the id as a whole is not
             // zero.
             std::fill(bytes.begin() + 8, bytes.end(), 0);
             const InstanceId zero{base::Uuid(bytes)};
             // Held, and played once, so the id itself is all there is to refuse.
             stored.clips.emplace(id_of<ClipId>(0x10), sequence_clip({zero}, {zero}, played));
         },
         clip_10 + " holds instance e1e1e1e1-e1e1-e1e1-0000-000000000000, whose last eight bytes are zero"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Each row needs its own document, since the row changes it and tidy takes it by move.
        records::StoredDocumentV14 stored = stored_document();
        row.change(stored);
        auto result = tidy(std::move(stored));
        // If a row opens after all there is no error to read, so the test stops here and the later
        // rows do not run. A wrong text below fails only its own row.
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message(), row.text);
    }
}

// With the refusals of 19.99 and 999.01 above, this fixes both bounds as inclusive.
TEST(DocumentTidyAfterRead, TakesATempoAtEitherBoundAndOnlyTheTempo)
{
    // All three values are exact in binary, so the equality below needs no tolerance; 120.5 shows
    // that a fraction is not rounded away.
    for (float tempo : {20.0f, 999.0f, 120.5f})
    {
        SCOPED_TRACE(tempo);
        records::StoredDocumentV14 stored = stored_document();
        stored.meta.context_values.insert_or_assign(records::ContextKindV11::tempo,
                                                    records::InputValueV8(tempo));
        auto document = tidy(std::move(stored));
        ASSERT_TRUE(document.ok()) << document.error().message();
        // Compares the whole map, so an extra context value would fail as surely as a changed
        // tempo.
        EXPECT_EQ(document->context_values, (clip::context::ContextValues{{clip::context::ContextKind::tempo,
                                                                           ScalarValue::decimal(tempo)}}));
    }
}

} // namespace document_document_tidy_refusals_test
