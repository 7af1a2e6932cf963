/*
 * Checks a vector that keeps its first elements inside itself and moves to the heap when they no
 * longer fit. Most tests fill lists with elements numbered in order, carry out one operation and
 * check the contents again, at sizes chosen around the point where the storage changes. The
 * elements keep global counts of how many are alive, copied and moved. The fixture resets those
 * counts before each test and expects none alive afterwards, so a leaked or doubly destroyed
 * element fails the test.
 */
#include "base/src/small_vector.h"

#include "base/testing/alloc_counter.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace small_vector_test
{

struct Counts
{
    // Raised by every constructor of Tracked and lowered by its destructor. Below zero would mean
    // an element destroyed twice.
    int live = 0;
    // Copies and moves count constructions only; the defaulted assignments of Tracked leave both
    // numbers alone.
    int copies = 0;
    int moves = 0;
};

// Global because the constructors of the elements have no other way to report.
Counts counts;

// An element that counts itself. Its text is too long for the string's own room, so that an element lost,
// destroyed twice or read after it was destroyed shows under AddressSanitizer too.
struct Tracked
{
    int value = 0;
    std::string text;

    explicit Tracked(int n) : value(n), text(std::string(32, 'x') + std::to_string(n)) { ++counts.live; }
    Tracked(const Tracked& other) : value(other.value), text(other.text)
    {
        ++counts.live;
        ++counts.copies;
    }
    // noexcept, so that code which chooses between moving and copying on that ground may move. The
    // number is copied and only the text is taken, so a moved-from element shows by its text.
    Tracked(Tracked&& other) noexcept : value(other.value), text(std::move(other.text))
    {
        ++counts.live;
        ++counts.moves;
    }
    Tracked& operator=(const Tracked&) = default;
    Tracked& operator=(Tracked&&) noexcept = default;
    ~Tracked() { --counts.live; }

    friend bool operator==(const Tracked&, const Tracked&) = default;
};

constexpr std::size_t inline_room = 3;
using List = base::SmallVector<Tracked, inline_room>;

// Builds the list by emplacing one element at a time, so a size above the inline room passes
// through growth. Tests that count copies or moves reset the counter after this call.
List numbered(std::size_t size, int first = 0)
{
    List list;
    for (std::size_t i = 0; i < size; ++i)
        list.emplace_back(first + static_cast<int>(i));
    return list;
}

void expect_numbered(const List& list, std::size_t size, int first = 0)
{
    // Guards the indexing below. A failure here leaves only this helper, and the calling test goes
    // on.
    ASSERT_EQ(list.size(), size);
    EXPECT_EQ(list.empty(), size == 0);
    for (std::size_t i = 0; i < size; ++i)
    {
        EXPECT_EQ(list[i].value, first + static_cast<int>(i));
        EXPECT_EQ(list[i].text, std::string(32, 'x') + std::to_string(first + static_cast<int>(i)));
    }
}

// Empty, one, exactly the inline room, one past it, and well past it after several growths.
constexpr std::size_t sizes[] = {0, 1, inline_room, inline_room + 1, 3 * inline_room + 1};

class SmallVector : public testing::Test
{
protected:
    void SetUp() override { counts = {}; }
    // Runs after the test body has returned, when its local lists are already destroyed.
    void TearDown() override { EXPECT_EQ(counts.live, 0) << "elements left alive"; }
};

TEST_F(SmallVector, StaysInsideItselfUntilFullThenMovesToOneHeapBlock)
{
    base::SmallVector<int, 4> list;
    {
        // The counter covers just the four pushes that fit the inline room, which must not
        // allocate at all.
        vessik_testing::ScopedAllocationCounter counter;
        for (int i = 0; i < 4; ++i)
            list.push_back(i * 10);
        EXPECT_EQ(counter.count(), 0u);
    }
    EXPECT_TRUE(list.is_inline());
    EXPECT_EQ(list.capacity(), 4u);
    {
        vessik_testing::ScopedAllocationCounter counter;
        // The fifth element does not fit: one allocation has to hold it and the four moved over.
        list.push_back(40);
        EXPECT_EQ(counter.count(), 1u);
    }
    EXPECT_FALSE(list.is_inline());
    EXPECT_GE(list.capacity(), 5u);
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), (std::vector<int>{0, 10, 20, 30, 40}));
    EXPECT_EQ(list.front(), 0);
    EXPECT_EQ(list.back(), 40);
    list.pop_back();
    list.clear();
    EXPECT_TRUE(list.empty());
    // An emptied list stays on the heap, so refilling it needs no new block.
    EXPECT_FALSE(list.is_inline()) << "clear keeps the storage";
}

TEST_F(SmallVector, GrowsPastItsRoomKeepingEveryElementInOrder)
{
    List list;
    for (int i = 0; i < 20; ++i)
    {
        list.emplace_back(i);
        expect_numbered(list, static_cast<std::size_t>(i) + 1);
        // A growth that left the old elements undestroyed would show here as a count that is too
        // high.
        EXPECT_EQ(counts.live, i + 1);
    }
    list.reserve(100);
    EXPECT_GE(list.capacity(), 100u);
    expect_numbered(list, 20);
    for (int i = 0; i < 5; ++i)
        list.pop_back();
    expect_numbered(list, 15);
    EXPECT_EQ(counts.live, 15);
    list.clear();
    EXPECT_EQ(counts.live, 0);
}

// The element pushed may live in the storage the push replaces.
TEST_F(SmallVector, PushesOneOfItsOwnElementsWhileGrowing)
{
    // The first size starts from inline storage, the second from a heap block.
    for (std::size_t size : {inline_room, 4 * inline_room})
    {
        SCOPED_TRACE(size);
        List list = numbered(size);
        // Fills the list to the brim, so that the next push has to replace the storage. The
        // numbering goes on, so element n still has the value n.
        while (list.size() != list.capacity())
            list.emplace_back(static_cast<int>(list.size()));
        const std::size_t full = list.size();
        // The argument refers to the storage being given up, so the new element must be built
        // before the old ones are moved away or destroyed. Otherwise it would take an emptied
        // text.
        list.push_back(list[0]);
        list.push_back(std::move(list[1]));
        ASSERT_EQ(list.size(), full + 2);
        EXPECT_EQ(list[full], Tracked(0));
        EXPECT_EQ(list[full + 1], Tracked(1));
    }
}

TEST_F(SmallVector, CopiesAtEverySize)
{
    for (std::size_t size : sizes)
    {
        SCOPED_TRACE(size);
        const List source = numbered(size);
        counts.copies = 0;
        List copy = source;
        expect_numbered(copy, size);
        // Exactly one copy for each element: a copy that grew step by step by copying would count
        // more.
        EXPECT_EQ(counts.copies, static_cast<int>(size));
        EXPECT_EQ(copy.is_inline(), size <= inline_room);
        if (size > 0)
        {
            copy[0].value = -1;
            EXPECT_EQ(source[0].value, 0) << "the copy shares storage with its source";
        }
        expect_numbered(source, size);
    }
}

// A list on the heap hands its block over whole; an inline one moves each element and is left empty.
TEST_F(SmallVector, MovesAtEverySize)
{
    for (std::size_t size : sizes)
    {
        SCOPED_TRACE(size);
        List source = numbered(size);
        // Remembered before the move, to tell whether the same block arrives on the other side.
        const Tracked* block = source.data();
        counts.moves = 0;
        List moved = std::move(source);
        expect_numbered(moved, size);
        EXPECT_TRUE(source.empty());
        EXPECT_TRUE(source.is_inline());
        if (size > inline_room)
        {
            EXPECT_EQ(moved.data(), block);
            EXPECT_EQ(counts.moves, 0);
        }
        else
        {
            EXPECT_TRUE(moved.is_inline());
            EXPECT_EQ(counts.moves, static_cast<int>(size));
        }
        // A moved-from list must still be usable. The live count of size + 1 also shows that an
        // inline move destroyed the elements it left behind.
        source.emplace_back(7);
        expect_numbered(source, 1, 7);
        EXPECT_EQ(counts.live, static_cast<int>(size) + 1);
    }
}

// Each size assigned, by copy and by move, over an empty list, an inline one and one on the heap.
TEST_F(SmallVector, AssignsAtEverySizeOverEveryShape)
{
    for (std::size_t size : sizes)
        for (std::size_t target_size : {std::size_t{0}, inline_room - 1, 2 * inline_room + 1})
        {
            SCOPED_TRACE(testing::Message() << size << " over " << target_size);
            const List source = numbered(size);
            // Numbered from 100, so an element of the old target that survives cannot pass for one
            // of the source.
            List copied = numbered(target_size, 100);
            copied = source;
            expect_numbered(copied, size);
            expect_numbered(source, size);

            List moved_from = numbered(size);
            List moved = numbered(target_size, 100);
            moved = std::move(moved_from);
            expect_numbered(moved, size);
            EXPECT_TRUE(moved_from.empty());
            // source, copied and moved hold size elements each and moved_from holds none. For size
            // 4 that is 12, and old target elements left alive would raise it.
            EXPECT_EQ(counts.live, 3 * static_cast<int>(size));
        }
}

TEST_F(SmallVector, AssignsToItself)
{
    for (std::size_t size : sizes)
    {
        SCOPED_TRACE(size);
        List list = numbered(size);
        List& same = list;
        list = same;
        expect_numbered(list, size);
        // Moving between two lists empties the source, but here source and target are one object,
        // so the elements must stay.
        list = std::move(same);
        expect_numbered(list, size);
    }
}

TEST_F(SmallVector, ComparesElementsInOrderWhateverTheStorage)
{
    List on_heap = numbered(2);
    // Puts two elements on the heap that would fit inline. The move into the table hands that
    // block over, so equal contents are compared across different storage.
    on_heap.reserve(10);
    struct Case
    {
        const char* name;
        List a;
        List b;
        bool equal;
    };
    const Case cases[] = {
        {"both empty", List{}, List{}, true},
        {"inline and heap, same elements", numbered(2), std::move(on_heap), true},
        {"both on the heap", numbered(9), numbered(9), true},
        {"one shorter", numbered(2), numbered(3), false},
        {"one empty", List{}, numbered(1), false},
        {"last differs", numbered(5), numbered(5, 1), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        // Asked both ways round, since a shorter left side and a shorter right side could be
        // treated differently.
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

TEST_F(SmallVector, TakesAndGivesContiguousLists)
{
    const std::vector<int> values = {1, 2, 3, 4, 5};
    // With an inline room of 2, the counts 0 to 5 cover both kinds of storage.
    for (std::size_t count = 0; count <= values.size(); ++count)
    {
        SCOPED_TRACE(count);
        const std::vector<int> part(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count));
        const base::SmallVector<int, 2> list = part;
        const std::span<const int> view = list;
        EXPECT_EQ(std::vector<int>(view.begin(), view.end()), part);
        EXPECT_EQ(list, (base::SmallVector<int, 2>(part.begin(), part.end())));
    }
    const base::SmallVector<int, 2> listed = {7, 8, 9};
    EXPECT_EQ(std::vector<int>(listed.begin(), listed.end()), (std::vector<int>{7, 8, 9}));
    base::SmallVector<int, 2> assigned = {1};
    assigned = listed;
    EXPECT_EQ(assigned, listed);
    // A single element replaces three, so nothing of the longer list may remain.
    assigned = base::SmallVector<int, 2>{4};
    EXPECT_EQ(std::vector<int>(assigned.begin(), assigned.end()), (std::vector<int>{4}));
}

} // namespace small_vector_test
