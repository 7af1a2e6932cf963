// Retired values and the audio thread's retire sink with its backlog.

#include "corvane/src/run/retire.h"

#include "base/src/stop.h"
#include "corvane/src/run/messages.h"

namespace corvane::run
{

RetiredValue::RetiredValue() noexcept = default;
RetiredValue::RetiredValue(RetiredValue&&) noexcept = default;
RetiredValue& RetiredValue::operator=(RetiredValue&&) noexcept = default;
RetiredValue::~RetiredValue() = default;

RetireSink::RetireSink(RetireProducer ring)
    : ring_(std::move(ring)), backlog_(std::make_unique<RetiredValue[]>(ring_.capacity())),
      backlog_capacity_(ring_.capacity())
{
}

RetireSink::RetireSink(RetireSink&&) noexcept = default;
RetireSink::~RetireSink() = default;

void RetireSink::retire(RetiredValue&& value) noexcept
{
    // Values leave in the order they came: a new one waits behind those already waiting.
    if (flush_backlog() && ring_.push(std::move(value)))
        return;
    base::check(waiting_ < backlog_capacity_, messages::retire_backlog);
    // The cell is empty (flush_backlog left it so), so the assignment frees nothing.
    backlog_[(first_ + waiting_) % backlog_capacity_] = std::move(value);
    ++waiting_;
    ++waited_;
}

bool RetireSink::flush_backlog() noexcept
{
    while (waiting_ != 0 && ring_.push(std::move(backlog_[first_])))
    {
        backlog_[first_] = RetiredValue(); // moved-from: emptying it frees nothing
        first_ = (first_ + 1) % backlog_capacity_;
        --waiting_;
    }
    return waiting_ == 0;
}

} // namespace corvane::run
