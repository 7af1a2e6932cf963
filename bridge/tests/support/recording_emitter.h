#pragma once
// An emitter that records what it is asked to send, in order, and can be told to refuse as a loop that has
// ended does.

#include "bridge/src/platform/emitter.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace bridge_test
{

struct EmittedEvent
{
    // Absent for an event to every window.
    std::optional<std::string> label;
    std::string name;
    std::string payload;

    bool operator==(const EmittedEvent&) const = default;
};

class RecordingEmitter final : public bridge::platform::Emitter
{
public:
    base::Result<void> emit_all(std::string name, std::string payload) const override
    {
        return record({std::nullopt, std::move(name), std::move(payload)});
    }
    base::Result<void> emit_to(std::string label, std::string name, std::string payload) const override
    {
        return record({std::move(label), std::move(name), std::move(payload)});
    }

    std::vector<EmittedEvent> events() const
    {
        std::lock_guard guard(mutex_);
        return events_;
    }
    // From now on every emission is refused with `error`, as after the event loop has ended.
    void refuse(std::string error)
    {
        std::lock_guard guard(mutex_);
        refusal_ = std::move(error);
    }

private:
    base::Result<void> record(EmittedEvent event) const
    {
        std::lock_guard guard(mutex_);
        if (refusal_)
            return base::fail_message(*refusal_);
        events_.push_back(std::move(event));
        return {};
    }

    mutable std::mutex mutex_;
    mutable std::vector<EmittedEvent> events_;
    std::optional<std::string> refusal_;
};

} // namespace bridge_test
