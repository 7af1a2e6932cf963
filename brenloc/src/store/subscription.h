#pragma once
// A subscription keeps one subscriber in its store's subscriber list; dropping it unsubscribes. The list is
// shared by the store and its subscriptions with a single-thread count, so either may outlive the other.
// State thread only, like the store.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace brenloc::store
{

class Subscription;

namespace detail
{

enum class Refusal
{
    read,
    write,
    subscribe,
    unsubscribe,
};

// Stops the program with the refusal's message naming the store.
[[noreturn]] void refuse(Refusal refusal, std::string_view store_name) noexcept;

// What a subscription needs of its store's list, whatever the store's value type: the borrow state, the ids
// and the shared count. The typed list (store.h) holds the subscribers.
class SubscriberListBase
{
public:
    SubscriberListBase(const SubscriberListBase&) = delete;
    SubscriberListBase& operator=(const SubscriberListBase&) = delete;

    std::string_view store_name() const noexcept { return store_name_; }

    void retain() noexcept { ++references_; }
    // The last reference deletes the list and the subscribers still in it.
    void release() noexcept
    {
        if (--references_ == 0)
            delete this;
    }

    // Removes the entry with `id` if it is there, refused while the list is walked or changed; the removed
    // subscriber is released only once the list is free again.
    virtual void unsubscribe(std::uint64_t id) noexcept = 0;

protected:
    explicit SubscriberListBase(std::string_view store_name) noexcept : store_name_(store_name) {}
    virtual ~SubscriberListBase() = default;

    Subscription make_subscription(std::uint64_t id) noexcept;

    std::string_view store_name_;
    // 0: free; n > 0: walked by n notifications; -1: changed by a subscribe or an unsubscribe.
    std::ptrdiff_t borrow_state_ = 0;
    // Ids are never reused, so a late unsubscribe can never remove a newer subscriber.
    std::uint64_t next_id_ = 0;

private:
    std::size_t references_ = 1;
};

} // namespace detail

class Subscription
{
public:
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription();

    // Ascends in subscription order within a store.
    std::uint64_t id() const noexcept { return id_; }

private:
    friend class detail::SubscriberListBase;
    Subscription(detail::SubscriberListBase* list, std::uint64_t id) noexcept;
    void drop() noexcept;

    detail::SubscriberListBase* list_;
    std::uint64_t id_;
};

} // namespace brenloc::store
