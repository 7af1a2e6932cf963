#include "bridge/src/platform/page_queue.h"

#include <gtest/gtest.h>

namespace platform_page_queue_test
{

using bridge::platform::PageQueue;

struct Page
{
    std::vector<std::string> ran;
    PageQueue queue{[this](const std::string& script, PageQueue::Done) { ran.push_back(script); }};
};

TEST(PageQueue, HoldsUntilReadyThenRunsInOrder)
{
    Page page;
    page.queue.deliver("a");
    page.queue.deliver("b");
    EXPECT_TRUE(page.ran.empty());
    page.queue.ready();
    page.queue.deliver("c");
    EXPECT_EQ(page.ran, (std::vector<std::string>{"a", "b", "c"}));

    page.queue.unready();
    page.queue.deliver("d");
    EXPECT_EQ(page.ran.size(), 3u);
    page.queue.ready();
    EXPECT_EQ(page.ran, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(PageQueue, RunsWhatBelongsToADocumentOnlyInThatDocument)
{
    Page page;
    page.queue.committed();
    page.queue.ready();
    EXPECT_EQ(page.queue.document(), 1u);
    page.queue.deliver("answer to 1", {}, 1);
    page.queue.deliver("answer to 2", {}, 2);

    // A reload: what the first document was owed and is still held when the second loads is dropped; what
    // belongs to no document (events) waits for the second.
    page.queue.unready();
    page.queue.deliver("late answer to 1", {}, 1);
    page.queue.deliver("event");
    page.queue.committed();
    page.queue.deliver("answer to 2, early", {}, 2);
    page.queue.ready();
    page.queue.deliver("answer to 1, after", {}, 1);
    EXPECT_EQ(page.ran, (std::vector<std::string>{"answer to 1", "event", "answer to 2, early"}));
}

} // namespace platform_page_queue_test
