// Records that the readers check, handed to the tidy unchecked: each breaks an invariant the tidy relies on
// and stops the program.

#include "base/testing/stop_pattern.h"
#include "corvane/src/document/clip/mixer/mixer.h"
#include "corvane/tests/document/stored_documents.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace document_document_tidy_death_test
{

using namespace corvane::document;
namespace records = corvane::document::storage::records;
using corvane_test::id_of;

// Googletest runs suites whose names end in DeathTest before the others, as a death test starts a
// child process and that is best done before other tests have started threads.
TEST(DocumentTidyDeathTest, UncheckedRecordsStop)
{
    struct Row
    {
        std::string message;
        // Builds its records inside the call, so the whole case runs within EXPECT_DEATH, in the
        // child process.
        std::function<void()> run;
    };
    // The first row lists the same channel id twice; the second gives an asset a path with a
    // leading slash.
    const std::vector<Row> rows = {
        {"the document's tidy refuses a mixer listing a channel twice",
         []
         {
             records::ChannelV14 channel{
                 id_of<ChannelId>(0x22), std::nullopt, records::ChannelLayoutV8::mono, {}};
             records::MixerV14 stored;
             stored.channels = {channel, channel};
             clip::mixer::Mixer::tidy_after_read(stored);
         }},
        {"reading normalises an asset's bundle path",
         []
         {
             records::StoredDocumentV14 stored = corvane_test::stored_document();
             records::AssetEntryV9 entry = corvane_test::asset_entry(std::string(64, 'a'));
             entry.path = "/audio/kick.wav";
             stored.assets.emplace(id_of<AssetId>(0x5a), std::move(entry));
             (void)corvane_test::tidy(std::move(stored));
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.message);
        // The stop ends only the child, so the loop goes on to the next row. The message serves as
        // both the trace and the expected output.
        EXPECT_DEATH(row.run(), vessik_testing::stop_pattern(row.message));
    }
}

} // namespace document_document_tidy_death_test
