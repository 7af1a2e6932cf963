// A document collected for a save and tidied back as a read comes back equal, whatever the order of its hash
// maps, without a warning and without a text tidied: the two directions lose nothing between them.

#include "corvane/src/document/storage/errors.h"
#include "corvane/src/document/storage/records/document.h"
#include "corvane/tests/document/document_equality.h"
#include "corvane/tests/document/generated_live_document.h"
#include "corvane/tests/document/live_document.h"
#include "corvane/tests/document/recording_log.h"

#include <gtest/gtest.h>

namespace document_document_round_trip_test
{

using namespace corvane::document;
namespace records = corvane::document::storage::records;

TEST(DocumentRoundTrip, TidyingTheCollectedFormGivesTheDocumentBack)
{
    // Seed 0 keeps the maps as built.
    for (std::uint32_t seed = 0; seed <= 2; ++seed)
    {
        SCOPED_TRACE(seed);
        Document document = corvane_test::every_variant_document();
        if (seed != 0)
            corvane_test::reinsert_hash_maps(document, seed);
        corvane_test::RecordingLog log;
        auto read = Document::tidy_after_read(records::StoredDocument(document.collect_for_save()));
        ASSERT_TRUE(read.ok()) << read.error().message();
        EXPECT_TRUE(corvane_test::documents_equal(document, *read));
        EXPECT_EQ(log.events, std::vector<corvane_test::LogEvent>{});
    }
}

// The benchmarks' document reads back too, so that their read measures a clean read; at 64 clips the clips'
// ids are put in order by a sort that partitions, not by insertion alone.
TEST(DocumentRoundTrip, GeneratedDocumentComesBackEqual)
{
    for (const std::int64_t clip_count : {8, 64})
    {
        SCOPED_TRACE(clip_count);
        const Document document = corvane_test::generated_live_document(clip_count);
        ASSERT_EQ(document.clips.size(), static_cast<std::size_t>(clip_count));
        corvane_test::RecordingLog log;
        auto read = Document::tidy_after_read(records::StoredDocument(document.collect_for_save()));
        ASSERT_TRUE(read.ok()) << read.error().message();
        EXPECT_TRUE(corvane_test::documents_equal(document, *read));
        EXPECT_EQ(log.events, std::vector<corvane_test::LogEvent>{});
    }
}

} // namespace document_document_round_trip_test
