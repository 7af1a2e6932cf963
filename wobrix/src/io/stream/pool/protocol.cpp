// The lane's last error and the hand-back of head blocks. The error lock is taken by the worker and by the
// owner reading the error, never by the audio thread.

#include "wobrix/src/io/stream/pool/protocol.h"

#include "wobrix/src/io/stream/pool/messages.h"

#include <string>
#include <string_view>

namespace wobrix::io::stream::pool
{

void LaneShared::set_last_error(std::optional<base::Error> error)
{
    std::lock_guard lock(error_lock_);
    last_error_ = std::move(error);
}

std::optional<base::Error> LaneShared::last_error() const
{
    std::lock_guard lock(error_lock_);
    return last_error_;
}

void HeadRetirer::retire_rt(std::shared_ptr<const core::AudioBuffer>& head) noexcept
{
    if (!head)
        return;
    const std::uint8_t cell = static_cast<std::uint8_t>(retired_ % RetiredHeads::capacity);
    core::RingChunk<std::uint8_t> chunk;
    base::check(ring_.write_chunk(1, chunk), messages::retire_without_cell);
    // The cell is empty: the worker emptied it before it freed this ring slot (acquire in write_chunk pairs
    // with the worker's release in commit_read). Moving into an empty pointer frees nothing.
    shared_->retired.cells[cell] = std::move(head);
    chunk[0] = cell;
    ring_.commit_write(1); // release: the worker's acquire in read_chunk sees the cell filled
    ++retired_;
}

void HeadCollector::collect()
{
    core::RingChunk<const std::uint8_t> chunk;
    while (ring_.read_chunk(1, chunk)) // acquire: pairs with the lane's commit_write in retire_rt
    {
        shared_->retired.cells[chunk[0]].reset();
        ring_.commit_read(1); // release: pairs with the lane's acquire in write_chunk / free_slots
    }
}

std::string format_count(const char* format, std::size_t count)
{
    std::string_view text(format);
    const auto braces = text.find("{}");
    if (braces == std::string_view::npos)
        return std::string(text);
    return std::string(text.substr(0, braces)) + std::to_string(count) + std::string(text.substr(braces + 2));
}

} // namespace wobrix::io::stream::pool
