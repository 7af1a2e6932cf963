#pragma once
// A typed store: one value, read through guards, changed by one mutation at a time, whose changes are told to
// its subscribers in subscription order. It refuses, by stopping the program, every use that would let code
// see or change the value while other code is in the middle of changing it. State thread only: the counts are
// plain integers and the subscriber list's count is single-thread.
//
//   use          | refused while
//   read         | a mutation of this store runs
//   mutate       | a read of it is held, one of its notifications runs, or a mutation of it runs
//   subscribe    | one of its notifications runs
//   unsubscribe  | one of its notifications runs

#include "base/src/move_only_function.h"
#include "base/src/result.h"
#include "base/src/stop.h"
#include "brenloc/src/store/messages.h"
#include "brenloc/src/store/subscription.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string_view>
#include <type_traits>
#include <utility>

namespace brenloc::store
{

// A read of a store's value in progress; dropping the guard ends it.
template <class T> class ReadGuard
{
public:
    ReadGuard(ReadGuard&& other) noexcept
        : value_(other.value_), use_state_(std::exchange(other.use_state_, nullptr))
    {
    }
    ReadGuard& operator=(ReadGuard&&) = delete;
    ~ReadGuard()
    {
        if (use_state_ != nullptr)
            --*use_state_;
    }

    const T& operator*() const noexcept { return *value_; }
    const T* operator->() const noexcept { return value_; }

private:
    template <class, class> friend class Store;
    ReadGuard(const T& value, std::ptrdiff_t& use_state) noexcept : value_(&value), use_state_(&use_state) {}

    const T* value_;
    std::ptrdiff_t* use_state_;
};

namespace detail
{

template <class Outcome, class C> constexpr bool answers_change = false;
template <class C, class E> constexpr bool answers_change<base::Result<C, E>, C> = true;

template <class T, class C> class SubscriberList final : public SubscriberListBase
{
public:
    using Subscriber = base::MoveOnlyFunction<void(const T&, const C&)>;

    explicit SubscriberList(std::string_view store_name) noexcept : SubscriberListBase(store_name) {}

    Subscription add(Subscriber subscriber)
    {
        if (borrow_state_ != 0)
            refuse(Refusal::subscribe, store_name_);
        borrow_state_ = -1;
        const std::uint64_t id = next_id_++;
        entries_.emplace(id, std::move(subscriber));
        borrow_state_ = 0;
        return make_subscription(id);
    }

    // Each subscriber returns before the next is called; none can join or leave meanwhile.
    void notify(const T& value, const C& change)
    {
        ++borrow_state_;
        for (auto& [id, subscriber] : entries_)
            subscriber(value, change);
        --borrow_state_;
    }

    void unsubscribe(std::uint64_t id) noexcept override
    {
        if (borrow_state_ != 0)
            refuse(Refusal::unsubscribe, store_name_);
        borrow_state_ = -1;
        auto removed = entries_.extract(id);
        borrow_state_ = 0;
        // `removed` is released here, with the list free: its subscriber may drop other subscriptions.
    }

private:
    std::map<std::uint64_t, Subscriber> entries_;
};

} // namespace detail

template <class T, class C> class Store
{
public:
    using Subscriber = base::MoveOnlyFunction<void(const T&, const C&)>;

    // `name`, the full name of the value type, names the store in refusals. It must outlive the store and its
    // subscriptions, as a string literal does.
    static Store create(std::string_view name, T initial) { return Store(name, std::move(initial)); }

    // Only a store that nobody reads or changes can move: its guards point into it.
    Store(Store&& other) : list_(std::exchange(other.list_, nullptr)), value_(std::move(other.value_))
    {
        if (other.use_state_ != 0)
        {
            std::string_view name = list_->store_name();
            base::fatal_stopf(messages::moved_in_use, static_cast<int>(name.size()), name.data());
        }
    }
    Store& operator=(Store&&) = delete;
    ~Store()
    {
        if (list_ != nullptr)
            list_->release();
    }

    // Allowed beside other reads and during the store's own notifications.
    ReadGuard<T> read() const
    {
        // The second test keeps the count from passing the largest signed word.
        if (use_state_ < 0 || use_state_ == PTRDIFF_MAX)
            detail::refuse(detail::Refusal::read, list_->store_name());
        ++use_state_;
        return ReadGuard<T>(value_, use_state_);
    }

    // Runs the one-shot `operation` on the value, which answers base::Result<C, E>: an error is returned as
    // it is and tells nobody; a change is told to every subscriber, in subscription order, then returned. The
    // value stays as a failed operation left it.
    template <class Operation> std::invoke_result_t<Operation, T&> mutate(Operation&& operation)
    {
        using Outcome = std::invoke_result_t<Operation, T&>;
        static_assert(detail::answers_change<Outcome, C>, "a mutation answers base::Result<C, E>");
        if (use_state_ != 0)
            detail::refuse(detail::Refusal::write, list_->store_name());
        use_state_ = -1;
        Outcome outcome = std::invoke(std::forward<Operation>(operation), value_);
        if (!outcome.ok())
        {
            use_state_ = 0;
            return outcome;
        }
        // The notification counts as a read: subscribers may read this store, not change it.
        use_state_ = 1;
        list_->notify(value_, *outcome);
        --use_state_;
        return outcome;
    }

    // Also allowed while a read is held and from inside a mutation operation of this store, whose change the
    // new subscriber is then told of.
    [[nodiscard]] Subscription subscribe(Subscriber subscriber) { return list_->add(std::move(subscriber)); }

private:
    Store(std::string_view name, T initial)
        : list_(new detail::SubscriberList<T, C>(name)), value_(std::move(initial))
    {
    }

    detail::SubscriberList<T, C>* list_;
    mutable std::ptrdiff_t use_state_ = 0;
    T value_;
};

} // namespace brenloc::store
