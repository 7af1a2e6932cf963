// Load failures: the display texts, causes from load errors, the grouped and ordered list with its clips, and
// the stop for an asset outside the registry.

#include "corvane/src/run/load_failures.h"

#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/core/audio/audio_core.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/run/contents_support.h"

#include "base/testing/stop_pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace corvane_test
{
namespace run_load_failures_test
{

using corvane::run::AssetLoadError;
using corvane::run::AssetLoadFailure;
using corvane::run::LoadFailure;
using corvane::run::LoadFailureCause;
using corvane::run::LoadFailureKind;
using tarnel::ops::AssetUse;
namespace audio = corvane::document::clip::core::audio;
namespace format = wobrix::io::format;
namespace pool = wobrix::io::stream::pool;
using Mismatch = pool::AssetShapeMismatch;
using corvane::document::asset::IoError;

// Compares whole strings, so any change of wording, punctuation or number format in a display or
// debug text must be made here too.
TEST(LoadFailureTexts, EveryDisplayTextWhole)
{
    struct Case
    {
        std::string got;
        std::string want;
    };
    // Mismatch values are given as found, then declared: `Length{10, 12}` reads "10 frames long,
    // not 12". The debug texts print them the other way round, declared first, and show a stereo
    // declaration as `true`. Channel counts 1 and 2 are worded as mono and stereo, while 6 stays a
    // number. A missing sample rate has its own sentence.
    const Case cases[] = {
        {Mismatch{Mismatch::Channels{2, pool::AssetChannels::mono}}.text(), "it is stereo, not mono"},
        {Mismatch{Mismatch::Channels{1, pool::AssetChannels::stereo}}.text(), "it is mono, not stereo"},
        {Mismatch{Mismatch::Channels{6, pool::AssetChannels::stereo}}.text(), "it is 6 channels, not stereo"},
        {Mismatch{Mismatch::SampleRate{48000, 44100}}.text(), "it is 48000 Hz, not 44100 Hz"},
        {Mismatch{Mismatch::SampleRate{std::nullopt, 44100}}.text(),
         "it has no sample rate, but 44100 Hz was declared"},
        {Mismatch{Mismatch::Length{10, 12}}.text(), "it is 10 frames long, not 12"},
        {corvane::run::AssetReadError{
             corvane::run::AssetReadError::Decoding{format::DecoderError::decode("bad")}}
             .text(),
         "Failed to read audio file"},
        {corvane::run::AssetReadError{
             corvane::run::AssetReadError::Io{IoError{format::IoErrorKind::other, "x"}}}
             .text(),
         "I/O error reading asset file"},
        {LoadFailure{LoadFailure::Missing{}}.text(), "The file is missing"},
        {LoadFailure{
             LoadFailure::Unopenable{IoError{format::IoErrorKind::permission_denied, "Permission denied"}}}
             .text(),
         "The file can't be opened: Permission denied"},
        {LoadFailure{LoadFailure::Unreadable{format::DecoderError::decode("decode error")}}.text(),
         "The file can't be read as audio: decode error"},
        {LoadFailure{LoadFailure::Mismatch{Mismatch{Mismatch::Channels{2, pool::AssetChannels::mono}}}}
             .text(),
         "The file doesn't match its import: it is stereo, not mono"},
        {LoadFailure{LoadFailure::Changed{}}.text(),
         "The file changed since it was imported or last reloaded"},
        {corvane::run::debug_text(Mismatch{Mismatch::SampleRate{std::nullopt, 44100}}),
         "SampleRate { declared: 44100, found: none }"},
        {corvane::run::debug_text(Mismatch{Mismatch::Channels{6, pool::AssetChannels::stereo}}),
         "Channels { declared: true, found: 6 }"},
        {corvane::run::debug_text(Mismatch{Mismatch::Length{10, 12}}), "Length { declared: 12, found: 10 }"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
}

// The file error's kind matters only when opening: not_found under `Unopenable` becomes `missing`
// and drops its text, while the same kind under `Unreadable` stays `unreadable` and keeps "gone".
// Other open errors keep their text as the reason.
TEST(LoadFailureCause, FromEachLoadError)
{
    struct Case
    {
        AssetLoadError error;
        LoadFailureCause want;
    };
    const Case cases[] = {
        {{AssetLoadError::Mismatch{Mismatch{Mismatch::Length{10, 12}}}},
         {LoadFailureKind::shape_mismatch, "it is 10 frames long, not 12"}},
        {{AssetLoadError::Undecodable{base::Error{"decode error"}}},
         {LoadFailureKind::undecodable, "decode error"}},
        {{AssetLoadError::NoFileSystem{}}, {LoadFailureKind::no_file_system, std::nullopt}},
        {{AssetLoadError::Unopenable{IoError{format::IoErrorKind::not_found, "No such file"}}},
         {LoadFailureKind::missing, std::nullopt}},
        {{AssetLoadError::Unopenable{IoError{format::IoErrorKind::permission_denied, "Permission denied"}}},
         {LoadFailureKind::unopenable, "Permission denied"}},
        {{AssetLoadError::Unopenable{IoError{format::IoErrorKind::invalid_input, "leaves"}}},
         {LoadFailureKind::unopenable, "leaves"}},
        {{AssetLoadError::Unreadable{IoError{format::IoErrorKind::not_found, "gone"}}},
         {LoadFailureKind::unreadable, "gone"}},
        {{AssetLoadError::Changed{}}, {LoadFailureKind::changed, std::nullopt}},
    };
    for (const Case& c : cases)
    {
        // Names the failing case by its error, since all cases share the one check below.
        SCOPED_TRACE(corvane::run::debug_text(c.error));
        EXPECT_EQ(LoadFailureCause::from_error(c.error), c.want);
    }
    // The wire names are compared as literal text, so renaming an enumerator must not silently
    // change them.
    EXPECT_EQ(corvane::run::wire_name(LoadFailureKind::too_long), "too_long");
    EXPECT_EQ(corvane::run::wire_name(LoadFailureKind::no_file_system), "no_file_system");
}

// A document of assets 1 to 3 and audio clips on them; clip n's identifier ends in n.
struct FailureDocument
{
    // Assets get ids 1 to 3 and names "a1.wav" to "a3.wav", which the expected lists below spell
    // out. Id 4 and above are outside the registry.
    FailureDocument() : document(corvane::document::Document::new_with_fresh_id(48000))
    {
        for (std::uint8_t n = 1; n <= 3; ++n)
            document.assets.insert(asset_id(n),
                                   asset_entry("a" + std::to_string(n) + ".wav", {}, 48000, 1, 100));
    }

    // The clip's range starts at `head` and ends ten later, the same window that `streamed`
    // builds. A streaming clip added at head 5 therefore covers 5 to 15 and can be matched with a
    // failing use of that window.
    void add_clip(std::uint8_t n, std::uint8_t asset, audio::LoadMode mode, std::int64_t head = 0)
    {
        std::array<std::uint8_t, 16> bytes{};
        bytes[15] = n;
        audio::AudioCore core{asset_id(asset), audio::ClipRange{head, head + 10, 50, 100}, mode};
        document.clips.emplace(corvane::document::ClipId{base::Uuid(bytes)},
                               corvane::document::clip::Clip::create(std::nullopt, std::move(core)));
    }

    corvane::document::Document document;
};

// Builds the same bytes as `add_clip`, zeros with `n` last, so the expected ids compare equal to
// those in the document. Change both together.
corvane::document::ClipId clip_id(std::uint8_t n)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[15] = n;
    return corvane::document::ClipId{base::Uuid(bytes)};
}

// Prefetch and window are both part of the use, so two uses of one asset that differ in either are
// distinct. The `head + 10` end must match the range in `add_clip`.
AssetUse streamed(std::uint8_t asset, std::uint32_t prefetch, std::uint64_t head)
{
    return tarnel::ops::asset_use(asset_operator(asset, tarnel::ops::StreamLoad{prefetch, head, head + 10}));
}

// Five failing uses collapse into four entries, because entries are grouped by asset and cause
// rather than by use.
TEST(LoadFailureCollect, GroupsOrdersAndFindsTheSilentClips)
{
    FailureDocument doc;
    const audio::LoadMode in_memory{audio::LoadMode::InMemory{}};
    const audio::LoadMode stream{audio::LoadMode::Stream{100}};
    // Clips are added out of id order, 9 before 4, so that the expected order 4, 9 can't simply be
    // the order of insertion.
    doc.add_clip(9, 2, in_memory);
    doc.add_clip(4, 2, stream, 5);
    doc.add_clip(7, 2, stream, 6); // another window: not among the failing uses
    doc.add_clip(5, 1, in_memory);
    const AssetLoadError changed{AssetLoadError::Changed{}};
    const AssetLoadError missing{AssetLoadError::Unopenable{IoError{format::IoErrorKind::not_found, "gone"}}};
    // Clip 9 matches the in-memory use of asset 2 and clip 4 the streamed one at head 5; both
    // failed with `changed`, so they share an entry. The failing use at head 6 has prefetch 50,
    // whereas clip 7 streams with 100, so that entry names no clip.
    std::vector<std::pair<AssetUse, AssetLoadError>> failures = {
        {tarnel::ops::asset_use(asset_operator(1)), missing},
        {tarnel::ops::asset_use(asset_operator(2)), changed},
        {streamed(2, 100, 5), changed},
        {streamed(2, 50, 6), missing},
        {tarnel::ops::asset_use(asset_operator(3)), changed},
    };
    // Asset 2 appears twice since it failed for two causes, with `missing` ahead of `changed`.
    // Asset 3 is listed although no clip plays it.
    const std::vector<AssetLoadFailure> want = {
        {{LoadFailureKind::missing, std::nullopt}, "a1.wav", {clip_id(5)}, asset_id(1)},
        {{LoadFailureKind::missing, std::nullopt}, "a2.wav", {}, asset_id(2)},
        {{LoadFailureKind::changed, std::nullopt}, "a2.wav", {clip_id(4), clip_id(9)}, asset_id(2)},
        {{LoadFailureKind::changed, std::nullopt}, "a3.wav", {}, asset_id(3)},
    };
    // The first round checks the order as written and later rounds a shuffled one, so the result
    // may not depend on the order of the input. The fixed seed gives the same random sequence on
    // each run.
    std::mt19937 random(7);
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE(round);
        EXPECT_EQ(LoadFailure::collect(failures, doc.document), want);
        std::shuffle(failures.begin(), failures.end(), random);
    }
    EXPECT_TRUE(LoadFailure::collect({}, doc.document).empty());
}

// Uppercase "B" is byte 66 and "a" is 97, so "B" comes first, unlike in a dictionary order; "a"
// precedes "ab" because it is its prefix.
TEST(LoadFailureCollect, ReasonsOrderBytewiseShorterFirst)
{
    FailureDocument doc;
    auto undecodable = [](const char* text)
    { return AssetLoadError{AssetLoadError::Undecodable{base::Error{text}}}; };
    // The prefetch values 1, 2 and 3 make three distinct uses. Asset and kind are equal
    // throughout, which leaves the reason alone to separate and order the entries.
    std::vector<std::pair<AssetUse, AssetLoadError>> failures = {
        {streamed(1, 1, 0), undecodable("ab")},
        {streamed(1, 2, 0), undecodable("a")},
        {streamed(1, 3, 0), undecodable("B")},
    };
    std::vector<std::string> reasons;
    // The reason is read without a check, which holds because an undecodable failure carries its
    // text as the reason.
    for (const AssetLoadFailure& failure : LoadFailure::collect(failures, doc.document))
        reasons.push_back(*failure.cause.reason);
    EXPECT_EQ(reasons, (std::vector<std::string>{"B", "a", "ab"}));
}

TEST(LoadFailureCollectDeathTest, StopsWithExactMessage)
{
    // The document registers assets 1 to 3 only, so the use of asset 8 has no entry to take a name
    // from.
    FailureDocument doc;
    std::vector<std::pair<AssetUse, AssetLoadError>> failures = {
        {tarnel::ops::asset_use(asset_operator(8)), AssetLoadError{AssetLoadError::Changed{}}}};
    EXPECT_DEATH((void)LoadFailure::collect(failures, doc.document),
                 vessik_testing::stop_pattern("the link loads only assets in the registry"));
}

} // namespace run_load_failures_test
} // namespace corvane_test
