// The scripted host: devices read the shared script at every call; a stream's callbacks sit behind one lock
// that pumping, error injection, the paced thread and release all take.

#include "parvo/src/host/fake_host.h"

#include "parvo/src/host/audio_thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace parvo::host
{

namespace
{

// Frames per paced callback when neither the configuration nor the script gives a buffer size.
constexpr std::uint32_t default_paced_frames = 512;

// Whole frames become nanoseconds by multiplying before dividing, with the remainder dropped: 512
// frames at 48000 Hz give 10,666,666 ns. The rate must not be zero, and the product fits 64 bits
// up to about 18.4 billion frames, some 4.4 days at 48000 Hz.
StreamInstant instant_of(std::uint64_t frames, std::uint32_t rate)
{
    return StreamInstant(static_cast<std::int64_t>(frames * 1'000'000'000ull / rate));
}

// Shared by the stream and the host's list of controls, so it stays usable after the stream is
// gone. The callback lock and the wait lock are separate so that release can ask the paced thread
// to stop while a callback is still running.
class StreamCore final : public FakeStreamControl
{
public:
    StreamCore(OutputConfig config, std::unique_ptr<DataCallback> data, std::unique_ptr<ErrorCallback> error,
               std::uint32_t paced_frames)
        : config_(config), data_(std::move(data)), error_(std::move(error)), paced_frames_(paced_frames)
    {
        buffer_.resize(std::size_t{paced_frames} * config.channels);
        // The copy of the last buffer keeps its room, so a pump of up to this size allocates nothing.
        last_.reserve(buffer_.size());
    }

    const OutputConfig& config() const override { return config_; }
    // Pairs with the release stores in play() and release().
    bool is_playing() const override { return playing_.load(std::memory_order_acquire); }
    bool is_released() const override { return released_.load(std::memory_order_acquire); }

    bool pump(std::uint32_t frames) override
    {
        // A paced stream takes its buffers from its own thread alone, so a pump must not slip
        // extra frames into its timeline.
        if (paced_.load(std::memory_order_acquire)) // pairs with the store in play()
            return false;
        return deliver(frames);
    }

    bool inject_error(const PlatformError& error) override
    {
        // The error callback runs with this lock held and the mutex is not recursive, so it must
        // not call pump, inject_error or last_buffer on the same stream. Whether the stream plays
        // does not matter here, only that its callback still exists.
        std::lock_guard lock(callback_mutex_);
        if (!error_)
            return false;
        error_->on_error(error);
        return true;
    }

    // Relaxed: counters read for reporting; the lock orders them against the callbacks.
    std::uint64_t frames_delivered() const override { return frames_.load(std::memory_order_relaxed); }
    std::uint64_t callbacks() const override { return calls_.load(std::memory_order_relaxed); }

    std::vector<float> last_buffer() const override
    {
        std::lock_guard lock(callback_mutex_);
        return last_;
    }

    // Calling this while the stream already plays changes nothing and succeeds, so a second paced
    // thread is never started.
    HostResult<void> play(bool paced)
    {
        if (is_playing())
            return {};
        paced_.store(paced, std::memory_order_release);
        // Set before the thread starts, because its first buffer is due at once and deliver turns
        // buffers away while this is false. A failed thread start takes it back.
        playing_.store(true, std::memory_order_release);
        if (!paced)
            return {};
        auto thread = AudioThread::start("parvo-fake-paced", [this] { run_paced(); });
        if (!thread)
        {
            playing_.store(false, std::memory_order_release);
            return base::fail(thread.error());
        }
        thread_ = std::move(thread).value();
        return {};
    }

    // Stops the paced thread first, then destroys the callbacks. It must not be called from one of
    // this stream's own callbacks, which run under the lock taken below.
    void release()
    {
        {
            // Setting the flag under the wait lock keeps the wake-up from falling between the
            // thread's check of it and its going to sleep.
            std::lock_guard lock(wait_mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        // Joined before the callback lock is taken: the thread may need that lock to finish its
        // last buffer, and holding it here would deadlock. For a stream that was never paced this
        // does nothing.
        thread_.join();
        std::lock_guard lock(callback_mutex_);
        // Under the lock, a pump or injected error on another thread either finishes before the
        // callbacks go or finds them null and returns false.
        data_.reset();
        error_.reset();
        playing_.store(false, std::memory_order_release);
        released_.store(true, std::memory_order_release);
    }

private:
    bool deliver(std::uint32_t frames)
    {
        std::lock_guard lock(callback_mutex_);
        if (!data_ || !playing_.load(std::memory_order_relaxed))
            return false;
        std::size_t samples = std::size_t{frames} * config_.channels;
        // Only a pump larger than any buffer before it allocates. The buffer is not cleared
        // between calls, so the data callback sees earlier samples in whatever it leaves
        // unwritten.
        if (buffer_.size() < samples)
        {
            buffer_.resize(samples);
            last_.reserve(samples);
        }
        std::span<float> out(buffer_.data(), samples);
        // Two pumps of 480 frames at 48000 Hz get callback instants of 0 and 10 ms and playback
        // instants of 10 and 20 ms.
        std::uint64_t before = frames_.load(std::memory_order_relaxed);
        CallbackInfo info{instant_of(before, config_.sample_rate),
                          instant_of(before + frames, config_.sample_rate)};
        data_->on_data_rt(out, info);
        last_.assign(out.begin(), out.end());
        // Advanced after the callback, so a callback that reads the counters does not find its own
        // buffer counted. A plain store is enough because the lock admits one writer at a time.
        frames_.store(before + frames, std::memory_order_relaxed);
        calls_.fetch_add(1, std::memory_order_relaxed);
        return true;
    }

    // One callback per buffer, each at its instant on the steady clock from the first one on.
    void run_paced()
    {
        auto start = std::chrono::steady_clock::now();
        for (std::uint64_t delivered = 0;; delivered += paced_frames_)
        {
            {
                std::unique_lock lock(wait_mutex_);
                // Computed from the total delivered and not from the previous deadline, so
                // rounding and late wake-ups do not add up. After a slow callback the next
                // deadline may already be past; the wait then returns at once and the thread
                // catches up.
                auto due = start + instant_of(delivered, config_.sample_rate);
                if (wake_.wait_until(lock, due, [this] { return stop_; }))
                    return;
            }
            // Called with the wait lock dropped, so release can set the stop flag during a
            // callback; the loop sees it at the next wait.
            deliver(paced_frames_);
        }
    }

    // Never changed after construction, which is why config() and the paced thread read it without
    // a lock.
    OutputConfig config_;
    mutable std::mutex callback_mutex_;
    std::unique_ptr<DataCallback> data_;
    std::unique_ptr<ErrorCallback> error_;
    std::vector<float> buffer_;
    std::vector<float> last_;
    std::uint32_t paced_frames_;
    std::atomic<bool> paced_{false};
    std::atomic<bool> playing_{false};
    std::atomic<bool> released_{false};
    std::atomic<std::uint64_t> frames_{0};
    std::atomic<std::uint64_t> calls_{0};

    std::mutex wait_mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    AudioThread thread_;
};

// Owns the playing life of a core: destroying the stream releases it. The script is a copy taken
// at build time, so later edits do not reach a stream already built.
class FakeStream final : public Stream
{
public:
    FakeStream(std::shared_ptr<StreamCore> core, FakeDeviceScript script)
        : core_(std::move(core)), script_(std::move(script))
    {
    }
    ~FakeStream() override { core_->release(); }

    HostResult<void> play() override
    {
        if (script_.play_failure)
            return base::fail(*script_.play_failure);
        return core_->play(script_.paced);
    }
    std::optional<std::uint32_t> buffer_size() const override { return script_.reported_buffer_size; }

private:
    std::shared_ptr<StreamCore> core_;
    FakeDeviceScript script_;
};

} // namespace

// Held jointly by the host and its devices, so a device still works after the host is destroyed.
// The mutex guards all the other members.
struct FakeHost::State
{
    mutable std::mutex mutex;
    FakeHostScript script;
    std::vector<std::shared_ptr<FakeStreamControl>> streams;
    std::vector<OutputConfig> build_requests;
};

namespace
{

// Keeps only a position in the script's device list, which is how it sees later edits; reordering
// the list makes it describe another device.
class FakeDevice final : public Device
{
public:
    FakeDevice(std::shared_ptr<FakeHost::State> state, std::size_t index)
        : state_(std::move(state)), index_(index)
    {
    }

    HostResult<std::string> id() const override
    {
        auto script = read();
        if (!script.id)
            return base::fail(PlatformError(PlatformErrorKind::other, "the identifier cannot be read"));
        return *script.id;
    }
    HostResult<std::string> name() const override
    {
        auto script = read();
        if (!script.name)
            return base::fail(PlatformError(PlatformErrorKind::other, "the name cannot be read"));
        return *script.name;
    }
    bool is_output() const override { return read().output; }
    HostResult<DefaultOutputConfig> default_output_config() const override
    {
        auto script = read();
        if (!script.default_config)
            return base::fail(
                PlatformError(PlatformErrorKind::other, "the default configuration cannot be read"));
        return *script.default_config;
    }
    HostResult<std::vector<OutputConfigRange>> supported_output_configs() const override
    {
        auto script = read();
        if (!script.ranges)
            return base::fail(PlatformError(PlatformErrorKind::other, "the configurations cannot be read"));
        return *script.ranges;
    }

    HostResult<std::unique_ptr<Stream>> build_output_stream(const OutputConfig& config,
                                                            std::unique_ptr<DataCallback> data,
                                                            std::unique_ptr<ErrorCallback> error) override
    {
        // Read before the lock below is taken, since read() locks the same mutex. This one copy
        // serves the whole build, even if the script is edited meanwhile.
        auto script = read();
        {
            std::lock_guard lock(state_->mutex);
            state_->build_requests.push_back(config);
        }
        if (script.build_failure)
            return base::fail(*script.build_failure);
        // The requested size wins, then the reported one, then the default: a request for 256 with
        // 1024 reported gives 256, and neither gives 512.
        std::uint32_t frames =
            config.buffer_frames.value_or(script.reported_buffer_size.value_or(default_paced_frames));
        auto core = std::make_shared<StreamCore>(config, std::move(data), std::move(error), frames);
        {
            std::lock_guard lock(state_->mutex);
            state_->streams.push_back(core);
        }
        return std::unique_ptr<Stream>(std::make_unique<FakeStream>(std::move(core), std::move(script)));
    }

private:
    FakeDeviceScript read() const
    {
        std::lock_guard lock(state_->mutex);
        // Returns a copy, so callers use it without the lock. If the list has shrunk below this
        // index, at() throws std::out_of_range.
        return state_->script.devices.at(index_);
    }

    std::shared_ptr<FakeHost::State> state_;
    std::size_t index_;
};

} // namespace

FakeHost::FakeHost(FakeHostScript script) : state_(std::make_shared<State>())
{
    state_->script = std::move(script);
}

FakeHost::~FakeHost() = default;

// Hands out the script without locking, so it suits only a test in which no other thread is using
// the host or its devices.
FakeHostScript& FakeHost::script()
{
    return state_->script;
}

void FakeHost::edit_script(const std::function<void(FakeHostScript&)>& edit)
{
    std::lock_guard lock(state_->mutex);
    // Runs under the host's lock, so the edit must not call locking methods of the host or its
    // devices.
    edit(state_->script);
}

HostResult<std::vector<std::unique_ptr<Device>>> FakeHost::output_devices()
{
    std::lock_guard lock(state_->mutex);
    if (state_->script.listing_failure)
        return base::fail(*state_->script.listing_failure);
    std::vector<std::unique_ptr<Device>> devices;
    for (std::size_t i = 0; i < state_->script.devices.size(); ++i)
        devices.push_back(std::make_unique<FakeDevice>(state_, i));
    return devices;
}

std::unique_ptr<Device> FakeHost::default_output_device()
{
    std::lock_guard lock(state_->mutex);
    if (!state_->script.default_device)
        return nullptr;
    // The index is not checked here; one outside the list shows only when the device is first
    // read.
    return std::make_unique<FakeDevice>(state_, *state_->script.default_device);
}

std::vector<std::shared_ptr<FakeStreamControl>> FakeHost::streams() const
{
    std::lock_guard lock(state_->mutex);
    // The copied pointers keep each core alive, so a test can inspect counters and the last buffer
    // after the stream is destroyed.
    return state_->streams;
}

std::vector<OutputConfig> FakeHost::build_requests() const
{
    std::lock_guard lock(state_->mutex);
    return state_->build_requests;
}

} // namespace parvo::host
