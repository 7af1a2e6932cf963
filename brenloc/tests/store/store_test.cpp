/*
 * Checks which uses of a store are allowed beside its own mutations, notifications and held reads,
 * and how subscriptions outlive, follow and clean up after it. A table of small scenarios is run
 * one row per test against a fresh pair of stores: an allowed row must leave an exact log, and a
 * refused one must stop the program with an exact message. Separate tests then cover failed
 * mutations, subscription order, reentrant release, lifetimes and moves. The log is a single
 * string shared by both stores, so it also proves the order in which nested notifications happen.
 */
#include "brenloc/src/store/store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace store_store_test
{

using brenloc::store::ReadGuard;
using brenloc::store::Subscription;
using Outcome = base::Result<int, std::string>;
using IntStore = brenloc::store::Store<int, int>;

// Two stores whose subscribers and operations write what they see to one log.
struct World
{
    IntStore a = IntStore::create("test::A", 0);
    // Starts at 100 where `a` starts at 0, so a logged number shows which store it came from.
    IntStore b = IntStore::create("test::B", 100);
    // Holds what `watch` returns: a subscription that is not kept unsubscribes as soon as it is
    // destroyed.
    std::vector<Subscription> subscriptions;
    std::string log;

    void note(const std::string& text)
    {
        if (!log.empty())
            log += "; ";
        log += text;
    }

    // Adds one to the store's value and answers the new value as the change.
    static Outcome increment(int& value) { return ++value; }

    // Logs value and change as "a0 told 1/1". The label is captured by value because the
    // subscriber stays in the list after this call returns; `this` is captured too, so the World
    // must stay in place while subscribed.
    Subscription watch(IntStore& store, std::string label)
    {
        return store.subscribe(
            [this, label](const int& value, const int& change)
            { note(label + " told " + std::to_string(value) + "/" + std::to_string(change)); });
    }
};

std::string message_for(const char* format, const char* store)
{
    // The formats use `%.*s`, which takes an int length and then the pointer, in that order. Text
    // beyond 511 characters would be cut and no longer match.
    char text[512];
    std::snprintf(text, sizeof text, format, static_cast<int>(std::string_view(store).size()), store);
    return text;
}

// A regular expression matching `text` exactly, at the start of the output.
std::string exactly(const std::string& text)
{
    std::string pattern = "^";
    for (char c : text)
    {
        // The messages contain characters that are special in a pattern: `read()` has to become
        // `read\(\)` to match literally.
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern + "\n";
}

// The scenarios are plain function pointers, so a row's lambda can capture nothing and gets its
// stores through the World argument.
struct UseCase
{
    const char* name;
    void (*run)(World&);
    const char* expected_log;      // for a use that is allowed
    const char* refusal = nullptr; // for a refused one: the message's format, naming store A
};

// Where a row has a refusal, its expected log is not compared and stays empty.
const UseCase use_cases[] = {
    // Inside a mutation operation of A.
    {"ReadOwnStoreInsideOperation",
     [](World& w) { (void)w.a.mutate([&](int& value) -> Outcome { return *w.a.read() + value; }); }, "",
     brenloc::store::messages::read_refused},
    {"ReadOtherStoreInsideOperation",
     [](World& w)
     {
         (void)w.a.mutate(
             [&](int& value) -> Outcome
             {
                 value = *w.b.read() + 1;
                 return value;
             });
         // Reading `a` is allowed again here because `mutate` has returned.
         w.note("a=" + std::to_string(*w.a.read()));
     },
     "a=101"},
    {"MutateOwnStoreInsideOperation",
     [](World& w) { (void)w.a.mutate([&](int&) -> Outcome { return w.a.mutate(World::increment); }); }, "",
     brenloc::store::messages::write_refused},
    {"MutateOtherStoreInsideOperation",
     [](World& w)
     {
         w.subscriptions.push_back(w.watch(w.a, "a0"));
         // The mutation of `b` completes inside the operation, notification included, so b0 is
         // logged before `a` begins telling a0.
         w.subscriptions.push_back(w.watch(w.b, "b0"));
         (void)w.a.mutate(
             [&](int& value) -> Outcome
             {
                 (void)w.b.mutate(World::increment);
                 return ++value;
             });
     },
     "b0 told 101/101; a0 told 1/1"},
    {"SubscribeToOwnStoreInsideOperationHearsThatChange",
     [](World& w)
     {
         (void)w.a.mutate(
             [&](int& value) -> Outcome
             {
                 // The subscriber list is marked busy only during a notification, not during the
                 // operation, so this entry is in place when the list is walked afterwards.
                 w.subscriptions.push_back(w.watch(w.a, "new"));
                 return ++value;
             });
     },
     "new told 1/1"},
    {"UnsubscribeFromOwnStoreInsideOperation",
     [](World& w)
     {
         w.subscriptions.push_back(w.watch(w.a, "a0"));
         w.subscriptions.push_back(w.watch(w.a, "a1"));
         (void)w.a.mutate(
             [&](int& value) -> Outcome
             {
                 // Erasing the first element move-assigns a1's subscription over a0's, and that
                 // assignment is what drops a0. The emptied last element then unsubscribes
                 // nothing.
                 w.subscriptions.erase(w.subscriptions.begin());
                 return ++value;
             });
     },
     "a1 told 1/1"},
    // Inside a subscriber of A.
    {"ReadOwnStoreInsideSubscriberSeesNewValue",
     [](World& w)
     {
         w.subscriptions.push_back(
             w.a.subscribe([&](const int&, const int&) { w.note("read " + std::to_string(*w.a.read())); }));
         (void)w.a.mutate(World::increment);
     },
     "read 1"},
    {"MutateOwnStoreInsideSubscriber",
     [](World& w)
     {
         // While subscribers run, the notification itself counts as one read, so the nested write
         // finds the store in use.
         w.subscriptions.push_back(
             w.a.subscribe([&](const int&, const int&) { (void)w.a.mutate(World::increment); }));
         (void)w.a.mutate(World::increment);
     },
     "", brenloc::store::messages::write_refused},
    {"MutateOtherStoreInsideSubscriberTellsItsSubscribersFirst",
     [](World& w)
     {
         w.subscriptions.push_back(
             w.a.subscribe([&](const int&, const int&) { (void)w.b.mutate(World::increment); }));
         // Subscribed after the one that mutates `b`, so it has to wait until b0 and b1 have both
         // been told.
         w.subscriptions.push_back(w.watch(w.a, "a1"));
         w.subscriptions.push_back(w.watch(w.b, "b0"));
         w.subscriptions.push_back(w.watch(w.b, "b1"));
         (void)w.a.mutate(World::increment);
     },
     "b0 told 101/101; b1 told 101/101; a1 told 1/1"},
    {"SubscribeToOwnStoreInsideSubscriber",
     [](World& w)
     {
         w.subscriptions.push_back(
             w.a.subscribe([&](const int&, const int&) { w.subscriptions.push_back(w.watch(w.a, "late")); }));
         (void)w.a.mutate(World::increment);
     },
     "", brenloc::store::messages::subscribe_refused},
    {"UnsubscribeFromOwnStoreInsideSubscriber",
     [](World& w)
     {
         w.subscriptions.push_back(w.watch(w.a, "a0"));
         w.subscriptions.push_back(
             w.a.subscribe([&](const int&, const int&) { w.subscriptions.erase(w.subscriptions.begin()); }));
         (void)w.a.mutate(World::increment);
     },
     "", brenloc::store::messages::unsubscribe_refused},
    {"SubscribeToAndUnsubscribeFromOtherStoreInsideSubscriber",
     [](World& w)
     {
         // The subscriber shares ownership of this slot, since its entry in the list outlasts this
         // function's locals.
         auto dropped = std::make_shared<std::optional<Subscription>>(w.watch(w.b, "dropped"));
         w.subscriptions.push_back(w.a.subscribe(
             [&w, dropped](const int&, const int&)
             {
                 dropped->reset();
                 // The vector may reallocate and move the subscription to `a` while `a` is
                 // notifying. That is allowed, because moving a subscription only passes its
                 // pointer on and never touches the list.
                 w.subscriptions.push_back(w.watch(w.b, "added"));
             }));
         (void)w.a.mutate(World::increment);
         (void)w.b.mutate(World::increment);
     },
     "added told 101/101"},
    // Beside a held read.
    {"MutateOwnStoreWhileReadHeld",
     [](World& w)
     {
         ReadGuard<int> held = w.a.read();
         (void)w.a.mutate(World::increment);
     },
     "", brenloc::store::messages::write_refused},
    {"MutateOtherStoreWhileReadHeld",
     [](World& w)
     {
         ReadGuard<int> held = w.a.read();
         (void)w.b.mutate(World::increment);
         // `held` still reads 0: the guard on `a` blocks writes to `a` alone.
         w.note("b=" + std::to_string(*w.b.read()) + " a=" + std::to_string(*held));
     },
     "b=101 a=0"},
    {"ReadAndSubscribeWhileReadHeldThenMutateOnceReleased",
     [](World& w)
     {
         {
             ReadGuard<int> first = w.a.read();
             // Guards are counted, so both must be gone before a write. The closing brace ends
             // them, bringing the count from 2 to 0 ahead of the mutation.
             ReadGuard<int> second = w.a.read();
             w.subscriptions.push_back(w.watch(w.a, "a0"));
         }
         (void)w.a.mutate(World::increment);
     },
     "a0 told 1/1"},
    {"ReadHeldPastItsNotificationKeepsTheStoreInUse",
     [](World& w)
     {
         // The guard taken during the first notification raises the count from 1 to 2. The end of
         // the notification lowers it to 1, not 0, so the second mutation is refused.
         std::optional<ReadGuard<int>> kept;
         w.subscriptions.push_back(w.a.subscribe([&](const int&, const int&) { kept.emplace(w.a.read()); }));
         (void)w.a.mutate(World::increment);
         (void)w.a.mutate(World::increment);
     },
     "", brenloc::store::messages::write_refused},
    {"MoveStoreWhileReadHeld",
     [](World& w)
     {
         ReadGuard<int> held = w.a.read();
         IntStore moved(std::move(w.a));
     },
     "", brenloc::store::messages::moved_in_use},
};

// Death tests run first, so the suite carries the name for its refused rows.
class StoreUseDeathTest : public testing::TestWithParam<UseCase>
{
};

TEST_P(StoreUseDeathTest, IsAllowedWithItsEffectOrStopsNamingTheStore)
{
    const UseCase& use = GetParam();
    World world;
    if (use.refusal != nullptr)
    {
        // The statement runs in a child process, so the stop does not end the test run and this
        // process's World stays unchanged.
        EXPECT_DEATH(use.run(world), exactly(message_for(use.refusal, "test::A")));
        return;
    }
    use.run(world);
    EXPECT_EQ(world.log, use.expected_log);
}

// The row names become test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Uses, StoreUseDeathTest, testing::ValuesIn(use_cases),
                         [](const testing::TestParamInfo<UseCase>& info)
                         { return std::string(info.param.name); });

TEST(Store, FailedMutationTellsNobodyAndKeepsWhatTheOperationLeft)
{
    World world;
    world.subscriptions.push_back(world.watch(world.a, "a0"));
    world.subscriptions.push_back(world.watch(world.a, "a1"));

    Outcome failed = world.a.mutate(
        [](int& value) -> Outcome
        {
            // Written before failing, to show that nothing is rolled back: the next increment
            // gives 8, not 1.
            value = 7;
            return base::fail(std::string("refused"));
        });
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "refused");
    EXPECT_EQ(*world.a.read(), 7);
    EXPECT_EQ(world.log, "");

    // Also shows that the failed mutation freed the store, since a write to a store in use would
    // stop the program.
    Outcome changed = world.a.mutate(World::increment);
    ASSERT_TRUE(changed.ok());
    EXPECT_EQ(*changed, 8);
    EXPECT_EQ(world.log, "a0 told 8/8; a1 told 8/8");
}

TEST(Store, TellsSubscribersInSubscriptionOrderWhateverWasDropped)
{
    World world;
    std::vector<Subscription> kept;
    for (int i = 0; i < 6; ++i)
        kept.push_back(world.watch(world.a, "s" + std::to_string(i)));
    // The higher index goes first so that index 1 still means s1; s4 and s1 are dropped.
    kept.erase(kept.begin() + 4);
    kept.erase(kept.begin() + 1);
    kept.push_back(world.watch(world.a, "s6"));
    // Ids are never reused: the newest comes after every earlier one, dropped or not.
    EXPECT_EQ(kept.back().id(), 6u);

    (void)world.a.mutate(World::increment);
    EXPECT_EQ(world.log, "s0 told 1/1; s2 told 1/1; s3 told 1/1; s5 told 1/1; s6 told 1/1");
}

// Unsubscribing takes the entry out and frees the list before destroying the subscriber. Were the
// list still marked busy then, the nested unsubscribe would be refused and stop the program.
TEST(Store, ReleasingARemovedSubscriberMayDropAnotherSubscriptionOfTheSameStore)
{
    World world;
    auto other = std::make_shared<std::optional<Subscription>>(world.watch(world.a, "other"));
    // The subscriber owns the only path to `other`: releasing it drops that subscription too.
    struct DropsOnRelease
    {
        std::shared_ptr<std::optional<Subscription>> other;
        ~DropsOnRelease()
        {
            // Null in a moved-from holder, so the temporaries made while the subscriber travels
            // into the list do not drop the other subscription early.
            if (other)
                other->reset();
        }
        DropsOnRelease(std::shared_ptr<std::optional<Subscription>> o) : other(std::move(o)) {}
        DropsOnRelease(DropsOnRelease&& moved) noexcept = default;
    };
    std::optional<Subscription> owner =
        world.a.subscribe([holder = DropsOnRelease(other)](const int&, const int&) {});
    // Leaves the holder inside the subscriber as the sole owner.
    other.reset();

    owner.reset();
    (void)world.a.mutate(World::increment);
    // Had the other subscription survived, the log would read "other told 1/1".
    EXPECT_EQ(world.log, "");
}

TEST(Store, StoreAndSubscriptionsMayOutliveEachOther)
{
    auto capture = std::make_shared<int>(0);
    // Observes the subscriber's lifetime without extending it: once the capture is moved into the
    // lambda, the subscriber is the integer's only owner.
    std::weak_ptr<int> watch = capture;
    std::optional<IntStore> store = IntStore::create("test::A", 0);
    std::optional<Subscription> outliving = store->subscribe(
        [capture = std::move(capture)](const int&, const int& change) { *capture = change; });
    std::optional<Subscription> dropped_first = store->subscribe([](const int&, const int&) {});

    dropped_first.reset();
    (void)store->mutate(World::increment);
    EXPECT_EQ(*watch.lock(), 1);

    // The list, with the subscriber in it, lives on with the subscription and goes with it, silently.
    store.reset();
    EXPECT_FALSE(watch.expired());
    // The list's count went from 3 to 2 with the first drop and to 1 with the store. This drop
    // destroys the subscriber, then takes the count to 0, which deletes the list.
    outliving.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(Store, MovedStoreKeepsItsSubscribers)
{
    World world;
    world.subscriptions.push_back(world.watch(world.a, "a0"));
    // The new store takes over the list pointer, and subscriptions refer to the list rather than
    // to the store, so they need no update. `world.a` has no list afterwards and must not be used
    // again, only destroyed.
    IntStore moved(std::move(world.a));
    (void)moved.mutate(World::increment);
    EXPECT_EQ(world.log, "a0 told 1/1");
}

} // namespace store_store_test
