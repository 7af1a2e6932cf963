#pragma once
// Unbounded first-in first-out channels between threads: the job channel (many senders, the state thread
// receives), the ready channel and the reply channel of each query. A mutex and a condition variable; the
// receiver sleeps until a message comes or the last sender goes, it never polls. Either end sees the other's
// closing: a send after the receiver is gone hands the message back, a receive after the last sender is gone
// and the queue is empty yields nothing. Sender ends may be copied and used from any thread; the receiver
// belongs to one thread at a time.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace backend::state_thread
{

namespace detail
{

template <class T> struct ChannelState
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<T> queue;       // guarded by mutex
    std::size_t senders = 1;   // guarded by mutex
    bool receiver_open = true; // guarded by mutex
};

} // namespace detail

template <class T> class Receiver;

template <class T> class Sender
{
public:
    Sender(const Sender& other) : state_(other.state_)
    {
        std::lock_guard lock(state_->mutex);
        ++state_->senders;
    }
    Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
    Sender& operator=(Sender other) noexcept
    {
        std::swap(state_, other.state_);
        return *this;
    }
    ~Sender()
    {
        if (!state_)
            return;
        bool last;
        {
            std::lock_guard lock(state_->mutex);
            last = --state_->senders == 0;
        }
        if (last)
            state_->changed.notify_all();
    }

    // Queues `message`; once the receiver is gone, hands it back unsent.
    std::optional<T> send(T message)
    {
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->receiver_open)
                return std::optional<T>(std::move(message));
            state_->queue.push_back(std::move(message));
        }
        state_->changed.notify_one();
        return std::nullopt;
    }

private:
    template <class U> friend std::pair<Sender<U>, Receiver<U>> make_channel();
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) noexcept : state_(std::move(state)) {}

    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T> class Receiver
{
public:
    Receiver(Receiver&& other) noexcept = default;
    Receiver& operator=(Receiver&&) = delete;
    // Messages still queued are released here, outside the lock: releasing one may send on this channel.
    ~Receiver()
    {
        if (!state_)
            return;
        std::deque<T> unreceived;
        {
            std::lock_guard lock(state_->mutex);
            state_->receiver_open = false;
            unreceived.swap(state_->queue);
        }
    }

    // Blocks until a message arrives; yields nothing once every sender is gone and nothing is queued.
    std::optional<T> receive()
    {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
        if (state_->queue.empty())
            return std::nullopt;
        std::optional<T> message(std::move(state_->queue.front()));
        state_->queue.pop_front();
        return message;
    }

private:
    template <class U> friend std::pair<Sender<U>, Receiver<U>> make_channel();
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) noexcept : state_(std::move(state)) {}

    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T> std::pair<Sender<T>, Receiver<T>> make_channel()
{
    auto state = std::make_shared<detail::ChannelState<T>>();
    return {Sender<T>(state), Receiver<T>(state)};
}

} // namespace backend::state_thread
