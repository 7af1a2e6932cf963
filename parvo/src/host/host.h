#pragma once
// Our audio host: output devices, their configurations and f32 output streams, as the audio loop uses them.
// Control thread: every call here; a stream's data callback runs on the host's audio thread, its error
// callback on whichever thread the host reports errors from. No platform type appears here.

#include "base/src/result.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace parvo::host
{

enum class PlatformErrorKind
{
    device_not_available,
    stream_invalidated, // the device's configuration changed; the stream must be rebuilt
    device_changed,     // the platform rerouted the stream to another device
    unsupported_config,
    other,
};

// A host failure. The text lives in a fixed buffer so that the audio thread and the error callback can make,
// copy and queue one without allocating; longer texts are cut at a character boundary.
class PlatformError
{
public:
    static constexpr std::size_t capacity = 239;

    PlatformError() noexcept = default;
    PlatformError(PlatformErrorKind kind, std::string_view text) noexcept;
    // "<what>: <detail>", joined in place, so that a platform's own error text needs no string to carry it.
    PlatformError(PlatformErrorKind kind, std::string_view what, std::string_view detail) noexcept;

    PlatformErrorKind kind() const noexcept { return kind_; }
    std::string_view text() const noexcept { return {text_, length_}; }

    friend bool operator==(const PlatformError& a, const PlatformError& b) noexcept
    {
        return a.kind_ == b.kind_ && a.text() == b.text();
    }

private:
    PlatformErrorKind kind_ = PlatformErrorKind::other;
    std::uint8_t length_ = 0;
    char text_[capacity] = {};
};
static_assert(std::is_trivially_copyable_v<PlatformError>);

template <class T> using HostResult = base::Result<T, PlatformError>;

enum class SampleFormat
{
    f32,
    s16,
    s24,
    s32,
    other,
};

// Inclusive frame counts of one device buffer.
struct BufferRange
{
    std::uint32_t lowest = 0;
    std::uint32_t highest = 0;
    friend bool operator==(const BufferRange&, const BufferRange&) = default;
};

// One supported range of a device.
struct OutputConfigRange
{
    std::uint16_t channels = 0;
    std::uint32_t lowest_rate = 0; // Hz, inclusive
    std::uint32_t highest_rate = 0;
    std::optional<BufferRange> buffer; // none: unknown
    SampleFormat format = SampleFormat::f32;
    friend bool operator==(const OutputConfigRange&, const OutputConfigRange&) = default;
};

// A device's default output configuration.
struct DefaultOutputConfig
{
    std::uint16_t channels = 0;
    std::uint32_t sample_rate = 0;
    std::optional<BufferRange> buffer; // none: unknown
    SampleFormat format = SampleFormat::f32;
    friend bool operator==(const DefaultOutputConfig&, const DefaultOutputConfig&) = default;
};

// What a stream is built with.
struct OutputConfig
{
    std::uint16_t channels = 0;
    std::uint32_t sample_rate = 0;
    std::optional<std::uint32_t> buffer_frames; // none: the platform's default
    friend bool operator==(const OutputConfig&, const OutputConfig&) = default;
};

// Monotonic instants of the host's clock.
using StreamInstant = std::chrono::nanoseconds;

struct CallbackInfo
{
    StreamInstant callback{};
    StreamInstant playback{}; // when the buffer's first frame will be heard
};

class DataCallback
{
public:
    virtual ~DataCallback() = default;
    // Audio thread. Fills `interleaved` (frames × channels samples) whole.
    virtual void on_data_rt(std::span<float> interleaved, const CallbackInfo& info) noexcept = 0;
};

class ErrorCallback
{
public:
    virtual ~ErrorCallback() = default;
    // Host's error thread (for ours, the audio thread): must not block.
    virtual void on_error(const PlatformError& error) noexcept = 0;
};

// A built output stream. Destroying it releases it: the stream stops, its audio thread is joined, and the
// callbacks (with what they own) are destroyed before the destructor returns.
class Stream
{
public:
    virtual ~Stream() = default;
    virtual HostResult<void> play() = 0;
    // Frames per device buffer as the platform reported them when it built the stream.
    virtual std::optional<std::uint32_t> buffer_size() const = 0;
};

class Device
{
public:
    virtual ~Device() = default;
    virtual HostResult<std::string> id() const = 0;
    // What the user knows the device by.
    virtual HostResult<std::string> name() const = 0;
    virtual bool is_output() const = 0;
    virtual HostResult<DefaultOutputConfig> default_output_config() const = 0;
    virtual HostResult<std::vector<OutputConfigRange>> supported_output_configs() const = 0;
    virtual HostResult<std::unique_ptr<Stream>> build_output_stream(const OutputConfig& config,
                                                                    std::unique_ptr<DataCallback> data,
                                                                    std::unique_ptr<ErrorCallback> error) = 0;
};

class Host
{
public:
    virtual ~Host() = default;
    virtual HostResult<std::vector<std::unique_ptr<Device>>> output_devices() = 0;
    virtual std::unique_ptr<Device> default_output_device() = 0; // null: no default device
};

namespace detail
{
template <class F> class DataCallbackOf final : public DataCallback
{
public:
    explicit DataCallbackOf(F f) : f_(std::move(f)) {}
    void on_data_rt(std::span<float> interleaved, const CallbackInfo& info) noexcept override
    {
        f_(interleaved, info);
    }

private:
    F f_;
};
template <class F> class ErrorCallbackOf final : public ErrorCallback
{
public:
    explicit ErrorCallbackOf(F f) : f_(std::move(f)) {}
    void on_error(const PlatformError& error) noexcept override { f_(error); }

private:
    F f_;
};
} // namespace detail

// Callbacks from callables, which may be move-only and own what they use.
template <class F> std::unique_ptr<DataCallback> data_callback(F f)
{
    return std::make_unique<detail::DataCallbackOf<F>>(std::move(f));
}
template <class F> std::unique_ptr<ErrorCallback> error_callback(F f)
{
    return std::make_unique<detail::ErrorCallbackOf<F>>(std::move(f));
}

} // namespace parvo::host
