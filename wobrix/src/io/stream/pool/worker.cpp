// The stream worker's passes: answering requests and stops, opening streams under the context's read lock,
// and filling sample rings. Worker thread only (and a test's thread driving passes by hand).

#include "wobrix/src/io/stream/pool/worker.h"

#include "base/src/stop.h"
#include "wobrix/src/io/format/reader.h"
#include "wobrix/src/io/stream/pool/messages.h"
#include "wobrix/src/io/stream/pool/mismatch.h"

#include <algorithm>
#include <thread>

namespace wobrix::io::stream::pool
{
namespace
{

constexpr auto park_timeout = std::chrono::milliseconds(2);

base::Unexpected<base::Error> fail_text(std::string text)
{
    return base::fail_message(std::move(text));
}

std::string seek_error_text(const format::StreamSeekError& error)
{
    if (const auto* source = error.source())
        return source->error.message;
    return format::debug_text(error);
}

// Takes the context's shared lock without ever blocking on it: the audio thread holds the exclusive lock only
// for a swap of a few pointers, and a blocked reader would make its unlock a system call.
class ContextReadLock
{
public:
    explicit ContextReadLock(std::shared_mutex& lock) : lock_(lock)
    {
        while (!lock_.try_lock_shared())
            std::this_thread::yield();
    }
    ~ContextReadLock() { lock_.unlock_shared(); }
    ContextReadLock(const ContextReadLock&) = delete;
    ContextReadLock& operator=(const ContextReadLock&) = delete;

private:
    std::shared_mutex& lock_;
};

base::Result<void> check_shape(const format::StreamSpec& shape, const ResolvedAsset& entry)
{
    if (shape.sample_rate != entry.sample_rate)
        return fail_text(
            AssetShapeMismatch{AssetShapeMismatch::SampleRate{shape.sample_rate, entry.sample_rate}}.text());
    const std::uint64_t channels = format::channel_count(shape.channel_layout).value_or(0);
    if (channels != (entry.stereo ? 2u : 1u))
        return fail_text(
            AssetShapeMismatch{AssetShapeMismatch::Channels{channels, entry.stereo ? AssetChannels::stereo
                                                                                   : AssetChannels::mono}}
                .text());
    if (shape.total_frames && *shape.total_frames != entry.length_frames)
        return fail_text(
            AssetShapeMismatch{AssetShapeMismatch::Length{*shape.total_frames, entry.length_frames}}.text());
    return {};
}

} // namespace

void Parker::park_for(std::chrono::nanoseconds timeout)
{
    std::unique_lock lock(lock_);
    woken_.wait_for(lock, timeout, [this] { return token_; });
    token_ = false;
}

void Parker::unpark()
{
    {
        std::lock_guard lock(lock_);
        token_ = true;
    }
    woken_.notify_one();
}

StreamSlot::StreamSlot(core::RingProducer<float> samples_end, core::RingConsumer<StreamRequest> requests_end,
                       std::shared_ptr<LaneShared> lane_shared, HeadCollector collector)
    : samples(std::move(samples_end)), requests(std::move(requests_end)), shared(std::move(lane_shared)),
      heads(std::move(collector))
{
}

StreamWorker::StreamWorker(std::shared_ptr<PoolShared> pool, std::vector<StreamSlot> slots,
                           const format::DecoderBackend& decoder)
    : pool_(std::move(pool)), slots_(std::move(slots)), decoder_(&decoder)
{
}

void StreamWorker::run_pass()
{
    for (StreamSlot& slot : slots_)
        serve(slot);
}

void StreamWorker::drop_slots()
{
    slots_.clear();
}

void StreamWorker::serve(StreamSlot& slot)
{
    slot.heads.collect();
    if (slot.samples.is_abandoned())
    {
        slot.stream.reset();
        return;
    }

    std::optional<StreamRequest> request;
    for (StreamRequest next; slot.requests.pop(next);) // acquire: pairs with the lane's commit_write
        request = next;
    const bool newer_request = request && is_newer(request->sequence, slot.sequence);

    // Acquire: pairs with the lane's release store in stop().
    const std::uint64_t stop_word = slot.shared->stop.load(std::memory_order_acquire);
    const auto stop_sequence = static_cast<std::uint32_t>(stop_word);
    const bool newer_stop = stop_word != slot.last_stop_seen && (stop_word & stop_requested) &&
                            is_newer(stop_sequence, slot.sequence);
    slot.last_stop_seen = stop_word;

    if (newer_stop && (!newer_request || is_newer(stop_sequence, request->sequence)))
    {
        slot.stream.reset();
        slot.sequence = stop_sequence;
        slot.channels = 0;
        // Start before status, both release: the lane's acquire load of status then sees this start.
        slot.shared->start.store(slot.written, std::memory_order_release);
        slot.shared->status.store(make_status(slot.sequence, 0), std::memory_order_release);
    }
    else if (newer_request)
    {
        slot.stream.reset();
        slot.sequence = request->sequence;
        slot.shared->set_last_error(std::nullopt);
        open(slot, *request);
    }
    fill(slot);
}

void StreamWorker::open(StreamSlot& slot, const StreamRequest& request)
{
    if (auto opened = try_open(slot, request); !opened)
    {
        slot.stream.reset();
        slot.channels = 0;
        slot.shared->set_last_error(std::move(opened).error());
        // Release pairs with the lane's acquire load of status, as for every answer.
        slot.shared->start.store(slot.written, std::memory_order_release);
        slot.shared->status.store(make_status(slot.sequence, 0, status_failed), std::memory_order_release);
    }
}

base::Result<void> StreamWorker::try_open(StreamSlot& slot, const StreamRequest& request)
{
    ContextReadLock lock(pool_->context_lock);
    const StreamResolver& context = pool_->context;
    if (!context.file_system)
        return fail_text(std::string(messages::no_file_system));
    const ResolvedAsset* entry = context.find_asset(request.asset);
    if (!entry)
        return fail_text(std::string(messages::asset_not_in_resolver));
    auto conversion = context.find_conversion(entry->sample_rate);
    if (!conversion)
        return fail_text(std::string(messages::no_conversion));

    auto file = context.file_system->open(entry->path);
    if (!file)
        return fail_text(file.error().message);
    auto reader = format::open_audio_source(std::move(file).value(), entry->extension_hint, *decoder_);
    if (!reader)
        return fail_text(reader.error().message);
    const format::StreamSpec shape = reader->stream_spec();
    if (auto checked = check_shape(shape, *entry); !checked)
        return checked;
    if (shape.sample_rate != conversion->source_rate())
        return fail_text(RateMismatch{shape.sample_rate, conversion->source_rate()}.text());

    const std::size_t c = format::channel_count(shape.channel_layout).value_or(0);
    if (c == 0)
        return fail_text(std::string(messages::zero_channels));
    if (c >= 256)
        return fail_text(format_count(messages::too_many_channels, c));
    if (c > sample_ring_capacity)
        return fail_text(format_count(messages::too_many_for_ring, c));

    ResampleStream stream(std::move(reader).value(), std::move(conversion));
    if (request.start_frame != 0)
        if (auto seeked = stream.seek(request.start_frame); !seeked)
            return fail_text(seek_error_text(seeked.error()));

    const std::size_t scratch_frames = scratch_frames_for(c);
    slot.scratch = core::AudioBuffer(c, scratch_frames);
    slot.scratch_frames = scratch_frames;
    slot.channels = c;
    slot.stream.emplace(std::move(stream));
    // Start before status, both release: the lane's acquire load of status then sees this start.
    slot.shared->start.store(slot.written, std::memory_order_release);
    slot.shared->status.store(make_status(slot.sequence, c), std::memory_order_release);
    return {};
}

void StreamWorker::fill(StreamSlot& slot)
{
    while (slot.stream)
    {
        const std::size_t c = slot.channels;
        if (slot.samples.free_slots() < slot.scratch_frames * c) // acquire: pairs with the lane's commit_read
            return;
        auto read = slot.stream->read(slot.scratch.slice(0, slot.scratch_frames));
        if (!read)
        {
            slot.shared->set_last_error(std::move(read).error());
            // Release: the lane's acquire load of status sees every sample pushed before it.
            slot.shared->status.store(make_status(slot.sequence, c, status_failed),
                                      std::memory_order_release);
            slot.stream.reset();
            return;
        }
        if (*read == 0)
        {
            slot.shared->status.store(make_status(slot.sequence, c, status_ended), std::memory_order_release);
            slot.stream.reset();
            return;
        }
        fill_lane(slot.samples, slot.scratch, *read, c);
        slot.written += *read * c;
    }
}

void StreamWorker::fill_lane(core::RingProducer<float>& ring, const core::AudioBuffer& scratch,
                             std::size_t frames, std::size_t channels) noexcept
{
    core::RingChunk<float> chunk;
    if (!ring.write_chunk(frames * channels, chunk))
        base::fatal_stop(messages::free_space_unchecked);
    std::fill(chunk.first.begin(), chunk.first.end(), 0.0f);
    std::fill(chunk.second.begin(), chunk.second.end(), 0.0f);
    for (std::size_t ch = 0; ch < channels; ++ch)
    {
        const std::span<const float> from = scratch.channel(ch);
        // The chunk's index operator steps over the wrap, a frame split across it included.
        for (std::size_t f = 0; f < frames; ++f)
            chunk[f * channels + ch] = from[f];
    }
    ring.commit_write(frames * channels); // release: pairs with the lane's acquire in available()
}

void resample_stream_worker(StreamWorker& worker)
{
    PoolShared& pool = worker.pool();
    // Acquire: pairs with the pool's release store of the stop flag when it shuts down.
    while (!pool.stop.load(std::memory_order_acquire))
    {
        worker.run_pass();
        pool.parker.park_for(park_timeout);
    }
    worker.drop_slots();
}

} // namespace wobrix::io::stream::pool
