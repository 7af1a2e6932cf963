// ALSA devices and streams. A PCM is opened non-blocking for every query and closed at once; a stream keeps
// its PCM open until release. The audio thread polls the PCM together with an eventfd that release signals.

#include "parvo/src/host/alsa_host.h"

#include "parvo/src/host/audio_thread.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace parvo::host
{

namespace
{

// ALSA reports an upper channel limit of thousands for plugins such as "null"; no output has more.
constexpr unsigned max_channels = 32;
constexpr unsigned preferred_channels = 2;
constexpr unsigned preferred_rate = 48000;
// Without a requested buffer: periods near 512 frames, about 10 ms at 48 kHz, and three of them in the
// device's buffer, so that one late wake-up of the audio thread does not run the buffer dry.
constexpr snd_pcm_uframes_t default_period_frames = 512;
constexpr unsigned periods_per_buffer = 3;

PlatformError unsupported(std::string_view what, int code)
{
    return PlatformError(PlatformErrorKind::unsupported_config, what, snd_strerror(code));
}

std::uint32_t to_u32(unsigned long value)
{
    return static_cast<std::uint32_t>(
        std::min<unsigned long>(value, std::numeric_limits<std::uint32_t>::max()));
}

// An open PCM, closed when it goes.
struct Pcm
{
    snd_pcm_t* pcm = nullptr;
    Pcm() = default;
    Pcm(Pcm&& other) noexcept : pcm(std::exchange(other.pcm, nullptr)) {}
    Pcm& operator=(Pcm&& other) noexcept
    {
        std::swap(pcm, other.pcm);
        return *this;
    }
    ~Pcm()
    {
        if (pcm != nullptr)
            snd_pcm_close(pcm);
    }
};

struct HwParams
{
    snd_pcm_hw_params_t* params = nullptr;
    HwParams() { snd_pcm_hw_params_malloc(&params); }
    HwParams(const HwParams&) = delete;
    HwParams& operator=(const HwParams&) = delete;
    ~HwParams() { snd_pcm_hw_params_free(params); }
    void copy_from(const HwParams& other) { snd_pcm_hw_params_copy(params, other.params); }
};

HostResult<Pcm> open_pcm(const std::string& name)
{
    Pcm pcm;
    int code = snd_pcm_open(&pcm.pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (code < 0)
    {
        pcm.pcm = nullptr;
        return base::fail(alsa_error(code, "could not open the ALSA device " + name));
    }
    return pcm;
}

// The full configuration space narrowed to interleaved 32-bit float, the only layout our streams write.
HostResult<void> float_space(const Pcm& pcm, HwParams& hw)
{
    int code = snd_pcm_hw_params_any(pcm.pcm, hw.params);
    if (code < 0)
        return base::fail(alsa_error(code, "could not read the ALSA hardware parameters"));
    code = snd_pcm_hw_params_set_access(pcm.pcm, hw.params, SND_PCM_ACCESS_RW_INTERLEAVED);
    if (code < 0)
        return base::fail(unsupported("the ALSA device takes no interleaved samples", code));
    code = snd_pcm_hw_params_set_format(pcm.pcm, hw.params, SND_PCM_FORMAT_FLOAT_LE);
    if (code < 0)
        return base::fail(unsupported("the ALSA device takes no 32-bit float samples", code));
    return {};
}

std::optional<BufferRange> period_range(const HwParams& hw)
{
    snd_pcm_uframes_t lowest = 0, highest = 0;
    int dir = 0;
    if (snd_pcm_hw_params_get_period_size_min(hw.params, &lowest, &dir) < 0 ||
        snd_pcm_hw_params_get_period_size_max(hw.params, &highest, &dir) < 0)
        return std::nullopt;
    return BufferRange{to_u32(lowest), to_u32(highest)};
}

class AlsaStream final : public Stream
{
public:
    AlsaStream(Pcm pcm, OutputConfig config, std::uint32_t period, std::unique_ptr<DataCallback> data,
               std::unique_ptr<ErrorCallback> error, int wake_fd)
        : pcm_(std::move(pcm)), config_(config), period_(period), data_(std::move(data)),
          error_(std::move(error)), wake_fd_(wake_fd), buffer_(std::size_t{period} * config.channels)
    {
    }

    ~AlsaStream() override
    {
        std::uint64_t one = 1;
        (void)!write(wake_fd_, &one, sizeof one);
        thread_.join();
        snd_pcm_drop(pcm_.pcm);
        close(wake_fd_);
    }

    HostResult<void> play() override
    {
        if (thread_.is_running())
            return {};
        auto thread = AudioThread::start("parvo-alsa-audio", [this] { run(); });
        if (!thread)
            return base::fail(thread.error());
        thread_ = std::move(thread).value();
        return {};
    }

    std::optional<std::uint32_t> buffer_size() const override { return period_; }

private:
    // Audio thread. Waits for room of one period, calls back and writes, until release signals.
    void run() noexcept
    {
        int count = snd_pcm_poll_descriptors_count(pcm_.pcm);
        if (count <= 0 || count > max_poll_fds - 1)
            return report(
                PlatformError(PlatformErrorKind::other, "the ALSA device gives no poll descriptors"));
        pollfd fds[max_poll_fds];
        snd_pcm_poll_descriptors(pcm_.pcm, fds, static_cast<unsigned>(count));
        fds[count] = pollfd{wake_fd_, POLLIN, 0};
        for (;;)
        {
            if (poll(fds, static_cast<nfds_t>(count + 1), -1) < 0)
            {
                if (errno == EINTR)
                    continue;
                return report(PlatformError(PlatformErrorKind::other, "waiting for the ALSA device failed"));
            }
            if (fds[count].revents != 0)
                return;
            unsigned short revents = 0;
            snd_pcm_poll_descriptors_revents(pcm_.pcm, fds, static_cast<unsigned>(count), &revents);
            if ((revents & (POLLOUT | POLLERR)) == 0)
                continue;
            if (!fill_room())
                return;
        }
    }

    // Audio thread. One callback and one write when a period of room is free; false when the stream cannot go
    // on. One period per wake-up: a device that never fills (ALSA's "null") still lets release through.
    bool fill_room() noexcept
    {
        snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_.pcm);
        if (avail < 0)
            return recover(static_cast<int>(avail));
        if (avail < static_cast<snd_pcm_sframes_t>(period_))
            return true;
        // A stream that is starting again after an xrun may not know its delay yet; it is then taken as none.
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_delay(pcm_.pcm, &delay) < 0)
            delay = 0;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        StreamInstant callback(std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec);
        StreamInstant queued(std::max<std::int64_t>(delay, 0) * 1'000'000'000 / config_.sample_rate);
        data_->on_data_rt(buffer_, CallbackInfo{callback, callback + queued});
        return write_period();
    }

    // Audio thread. Writes the period whole, waiting for room where the device takes it in parts.
    bool write_period() noexcept
    {
        std::uint32_t done = 0;
        while (done < period_)
        {
            snd_pcm_sframes_t written = snd_pcm_writei(
                pcm_.pcm, buffer_.data() + std::size_t{done} * config_.channels, period_ - done);
            if (written == -EAGAIN)
            {
                snd_pcm_wait(pcm_.pcm, 100);
                continue;
            }
            if (written < 0)
            {
                // The rest of this period is dropped; recovery restarts the stream from the next one.
                return recover(static_cast<int>(written));
            }
            done += static_cast<std::uint32_t>(written);
        }
        return true;
    }

    // Audio thread. An xrun is recovered by preparing the device again; a device that went away ends the
    // stream after its error is reported.
    bool recover(int code) noexcept
    {
        if (code == -ESTRPIPE)
        {
            while ((code = snd_pcm_resume(pcm_.pcm)) == -EAGAIN)
                snd_pcm_wait(pcm_.pcm, 100);
            if (code == 0)
                return true;
            code = -EPIPE;
        }
        if (code == -EPIPE)
        {
            code = snd_pcm_prepare(pcm_.pcm);
            if (code == 0)
                return true;
        }
        report(alsa_error(code, "the ALSA stream failed"));
        return false;
    }

    // Audio thread.
    void report(const PlatformError& error) noexcept { error_->on_error(error); }

    static constexpr int max_poll_fds = 16;

    Pcm pcm_;
    OutputConfig config_;
    std::uint32_t period_;
    std::unique_ptr<DataCallback> data_;
    std::unique_ptr<ErrorCallback> error_;
    int wake_fd_;
    std::vector<float> buffer_;
    AudioThread thread_;
};

class AlsaDevice final : public Device
{
public:
    AlsaDevice(std::optional<std::string> name, std::optional<std::string> description)
        : name_(std::move(name)), description_(std::move(description))
    {
    }

    HostResult<std::string> id() const override
    {
        if (!name_)
            return base::fail(PlatformError(PlatformErrorKind::other, "the ALSA device hint has no name"));
        return *name_;
    }

    // The hint's description names the card and its use over several lines; its first line is the name a
    // user knows. A device without one (ALSA's own plugins, or one opened by name) goes by its PCM name.
    HostResult<std::string> name() const override
    {
        if (description_)
            return description_->substr(0, description_->find('\n'));
        return id();
    }

    bool is_output() const override { return true; }

    HostResult<DefaultOutputConfig> default_output_config() const override
    {
        auto pcm = open();
        if (!pcm)
            return base::fail(pcm.error());
        HwParams hw;
        if (auto space = float_space(*pcm, hw); !space)
            return base::fail(space.error());
        unsigned channels = preferred_channels;
        unsigned rate = preferred_rate;
        int dir = 0;
        int code = snd_pcm_hw_params_set_channels_near(pcm->pcm, hw.params, &channels);
        if (code >= 0)
            code = snd_pcm_hw_params_set_rate_near(pcm->pcm, hw.params, &rate, &dir);
        if (code < 0)
            return base::fail(unsupported("the ALSA device has no default configuration", code));
        return DefaultOutputConfig{static_cast<std::uint16_t>(channels), rate, period_range(hw),
                                   SampleFormat::f32};
    }

    HostResult<std::vector<OutputConfigRange>> supported_output_configs() const override
    {
        auto pcm = open();
        if (!pcm)
            return base::fail(pcm.error());
        HwParams hw;
        if (auto space = float_space(*pcm, hw); !space)
            return base::fail(space.error());
        unsigned lowest = 0, highest = 0;
        if (int code = snd_pcm_hw_params_get_channels_min(hw.params, &lowest); code < 0)
            return base::fail(alsa_error(code, "could not read the ALSA channel counts"));
        if (int code = snd_pcm_hw_params_get_channels_max(hw.params, &highest); code < 0)
            return base::fail(alsa_error(code, "could not read the ALSA channel counts"));

        std::vector<OutputConfigRange> ranges;
        HwParams one;
        for (unsigned channels = std::max(lowest, 1u); channels <= std::min(highest, max_channels);
             ++channels)
        {
            one.copy_from(hw);
            if (snd_pcm_hw_params_set_channels(pcm->pcm, one.params, channels) < 0)
                continue;
            unsigned rate_low = 0, rate_high = 0;
            int dir = 0;
            if (snd_pcm_hw_params_get_rate_min(one.params, &rate_low, &dir) < 0 ||
                snd_pcm_hw_params_get_rate_max(one.params, &rate_high, &dir) < 0)
                continue;
            ranges.push_back({static_cast<std::uint16_t>(channels), rate_low, rate_high, period_range(one),
                              SampleFormat::f32});
        }
        return ranges;
    }

    HostResult<std::unique_ptr<Stream>> build_output_stream(const OutputConfig& config,
                                                            std::unique_ptr<DataCallback> data,
                                                            std::unique_ptr<ErrorCallback> error) override
    {
        auto pcm = open();
        if (!pcm)
            return base::fail(pcm.error());
        auto period = configure(*pcm, config);
        if (!period)
            return base::fail(period.error());
        int wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_fd < 0)
            return base::fail(
                PlatformError(PlatformErrorKind::other, "could not create the stream's wake-up"));
        return std::unique_ptr<Stream>(std::make_unique<AlsaStream>(
            std::move(pcm).value(), config, *period, std::move(data), std::move(error), wake_fd));
    }

private:
    HostResult<Pcm> open() const
    {
        if (!name_)
            return base::fail(PlatformError(PlatformErrorKind::other, "the ALSA device hint has no name"));
        return open_pcm(*name_);
    }

    // Hardware and software parameters of a stream; gives the period size in frames.
    static HostResult<std::uint32_t> configure(const Pcm& pcm, const OutputConfig& config)
    {
        HwParams hw;
        if (auto space = float_space(pcm, hw); !space)
            return base::fail(space.error());
        int code = snd_pcm_hw_params_set_channels(pcm.pcm, hw.params, config.channels);
        if (code < 0)
            return base::fail(unsupported(
                "the ALSA device refuses " + std::to_string(config.channels) + " channels", code));
        code = snd_pcm_hw_params_set_rate(pcm.pcm, hw.params, config.sample_rate, 0);
        if (code < 0)
            return base::fail(
                unsupported("the ALSA device refuses " + std::to_string(config.sample_rate) + " Hz", code));
        snd_pcm_uframes_t period = config.buffer_frames.value_or(default_period_frames);
        int dir = 0;
        if (config.buffer_frames)
            code = snd_pcm_hw_params_set_period_size(pcm.pcm, hw.params, period, 0);
        else
            code = snd_pcm_hw_params_set_period_size_near(pcm.pcm, hw.params, &period, &dir);
        if (code < 0)
            return base::fail(unsupported(
                "the ALSA device refuses periods of " + std::to_string(period) + " frames", code));
        unsigned periods = periods_per_buffer;
        dir = 0;
        code = snd_pcm_hw_params_set_periods_near(pcm.pcm, hw.params, &periods, &dir);
        if (code >= 0)
            code = snd_pcm_hw_params(pcm.pcm, hw.params);
        if (code < 0)
            return base::fail(unsupported("the ALSA device refuses the buffer", code));

        snd_pcm_uframes_t buffer = 0;
        snd_pcm_hw_params_get_period_size(hw.params, &period, &dir);
        snd_pcm_hw_params_get_buffer_size(hw.params, &buffer);

        snd_pcm_sw_params_t* sw = nullptr;
        snd_pcm_sw_params_alloca(&sw);
        code = snd_pcm_sw_params_current(pcm.pcm, sw);
        // Wake for a whole period of room; start playing once the buffer is full.
        if (code >= 0)
            code = snd_pcm_sw_params_set_avail_min(pcm.pcm, sw, period);
        if (code >= 0)
            code = snd_pcm_sw_params_set_start_threshold(pcm.pcm, sw, buffer);
        if (code >= 0)
            code = snd_pcm_sw_params(pcm.pcm, sw);
        if (code < 0)
            return base::fail(alsa_error(code, "could not set the ALSA software parameters"));
        return to_u32(period);
    }

    std::optional<std::string> name_;
    std::optional<std::string> description_;
};

// A hint's text value, freed here.
std::optional<std::string> hint_text(const void* hint, const char* id)
{
    char* text = snd_device_name_get_hint(hint, id);
    if (text == nullptr)
        return std::nullopt;
    std::string value(text);
    std::free(text);
    return value;
}

} // namespace

HostResult<std::vector<std::unique_ptr<Device>>> AlsaHost::output_devices()
{
    void** hints = nullptr;
    int code = snd_device_name_hint(-1, "pcm", &hints);
    if (code < 0)
        return base::fail(alsa_error(code, "could not list the ALSA devices"));
    std::vector<std::unique_ptr<Device>> devices;
    for (void** hint = hints; *hint != nullptr; ++hint)
    {
        // No direction means both.
        auto direction = hint_text(*hint, "IOID");
        if (direction && *direction != "Output")
            continue;
        devices.push_back(std::make_unique<AlsaDevice>(hint_text(*hint, "NAME"), hint_text(*hint, "DESC")));
    }
    snd_device_name_free_hint(hints);
    return devices;
}

std::unique_ptr<Device> AlsaHost::default_output_device()
{
    return device("default");
}

PlatformError alsa_error(int code, std::string_view what)
{
    auto kind = code == -ENODEV || code == -EBADFD ? PlatformErrorKind::device_not_available
                                                   : PlatformErrorKind::other;
    // Also made on the audio thread when a stream fails: joined in the error's own buffer, nothing allocated.
    return PlatformError(kind, what, snd_strerror(code));
}

std::unique_ptr<Device> AlsaHost::device(std::string name)
{
    return std::make_unique<AlsaDevice>(std::move(name), std::nullopt);
}

} // namespace parvo::host
