// Dropping a subscription, and the refusals every store shares.

#include "brenloc/src/store/subscription.h"

#include "base/src/stop.h"
#include "brenloc/src/store/messages.h"

#include <utility>

namespace brenloc::store
{
namespace detail
{

void refuse(Refusal refusal, std::string_view store_name) noexcept
{
    const char* format = messages::read_refused;
    switch (refusal)
    {
    case Refusal::read:
        break;
    case Refusal::write:
        format = messages::write_refused;
        break;
    case Refusal::subscribe:
        format = messages::subscribe_refused;
        break;
    case Refusal::unsubscribe:
        format = messages::unsubscribe_refused;
        break;
    }
    base::fatal_stopf(format, static_cast<int>(store_name.size()), store_name.data());
}

Subscription SubscriberListBase::make_subscription(std::uint64_t id) noexcept
{
    retain();
    return Subscription(this, id);
}

} // namespace detail

Subscription::Subscription(detail::SubscriberListBase* list, std::uint64_t id) noexcept : list_(list), id_(id)
{
}

Subscription::Subscription(Subscription&& other) noexcept
    : list_(std::exchange(other.list_, nullptr)), id_(other.id_)
{
}

Subscription& Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other)
    {
        drop();
        list_ = std::exchange(other.list_, nullptr);
        id_ = other.id_;
    }
    return *this;
}

Subscription::~Subscription()
{
    drop();
}

void Subscription::drop() noexcept
{
    if (list_ == nullptr)
        return;
    // Our reference keeps the list alive while the removed subscriber is released, even if releasing it drops
    // the store's other subscriptions.
    list_->unsubscribe(id_);
    std::exchange(list_, nullptr)->release();
}

} // namespace brenloc::store
