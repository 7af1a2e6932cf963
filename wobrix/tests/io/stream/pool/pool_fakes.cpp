// The stream pool tests' fake file system and decoder backend. Test and worker threads; the maps are filled
// before the pool starts and only read afterwards, the open log is under a lock.

#include "wobrix/tests/io/stream/pool/pool_fakes.h"

#include "base/src/stop.h"

#include <algorithm>

namespace wobrix::io::stream::pool::testing
{
namespace
{

// Carries its audio to the backend; holds no bytes.
class CarrierSource final : public format::ByteSource
{
public:
    // Shares ownership of the audio, so a path opened twice gives two sources over the same
    // samples.
    explicit CarrierSource(std::shared_ptr<fake::FakeAudio> carried) : audio(std::move(carried)) {}

    base::Result<std::size_t, format::DecoderError> read(std::span<std::byte>) override
    {
        // Zero bytes is a successful read that means end of data, and it agrees with the length of
        // 0 below. The samples travel in `audio` instead.
        return std::size_t{0};
    }
    base::Result<std::uint64_t, format::DecoderError> seek(format::SeekOrigin, std::int64_t) override
    {
        return std::uint64_t{0};
    }
    bool is_seekable() const override { return true; }
    std::optional<std::uint64_t> byte_len() const override { return 0; }

    // Public so that `CarriedAudioBackend::probe` can take it after its cast.
    std::shared_ptr<fake::FakeAudio> audio;
};

} // namespace

base::Result<std::unique_ptr<format::ByteSource>, format::DecoderError>
FakeFileSystem::open(const std::string& path) const
{
    // Counted before the lookup, so a path that is not found counts as an open too. Relaxed order
    // is enough because the counter publishes no other data.
    opens_.fetch_add(1, std::memory_order_relaxed);
    {
        std::lock_guard lock(lock_);
        opened_.push_back(path);
    }
    // Fake audio wins when a path is in both maps.
    if (auto found = audio_.find(path); found != audio_.end())
        return std::unique_ptr<format::ByteSource>(std::make_unique<CarrierSource>(found->second));
    // The file is opened under its mapped disk path, while the log above keeps the path that was
    // asked for.
    if (auto found = disk_.find(path); found != disk_.end())
        return format::FileSource::open(found->second);
    return base::fail(
        format::DecoderError::io(format::IoErrorKind::not_found, "fake file not found: " + path));
}

std::vector<std::string> FakeFileSystem::opened_paths() const
{
    // The copy is made before the lock is released, so the caller's list stays unchanged while the
    // worker logs more opens.
    std::lock_guard lock(lock_);
    return opened_;
}

base::Result<std::unique_ptr<format::Container>, format::DecoderError>
CarriedAudioBackend::probe(std::unique_ptr<format::BufferedSource> source,
                           const std::optional<std::string>& extension_hint) const
{
    // Finds the audio through the buffering wrapper. A source of another type, such as a disk
    // file's, gives null and trips the check. `carrier` points into `source`, so it must be used
    // before `source` is moved into the inner probe.
    auto* carrier = dynamic_cast<CarrierSource*>(&source->source());
    base::check(carrier != nullptr, "the fake backend decodes only fake audio");
    auto backend = std::make_shared<fake::FakeDecoderBackend>(carrier->audio);
    auto container = backend->probe(std::move(source), extension_hint);
    if (container)
    {
        // A failed probe adds no entry. The lock is needed because this const method changes a map
        // that `make_decoder` reads.
        std::lock_guard lock(lock_);
        // The container's address is the key, and it stays the same when the owning pointer moves
        // out to the caller. Assigning replaces an older entry if a new container lands on a
        // reused address.
        by_container_[container->get()] = backend;
    }
    return container;
}

base::Result<std::unique_ptr<format::Decoder>, format::DecoderError>
CarriedAudioBackend::make_decoder(const format::Container& container, const format::Track& track) const
{
    std::shared_ptr<fake::FakeDecoderBackend> backend;
    {
        std::lock_guard lock(lock_);
        // `at` throws for a container that this backend did not probe. Copying the shared pointer
        // lets the decoder be made outside the lock.
        backend = by_container_.at(&container);
    }
    return backend->make_decoder(container, track);
}

std::shared_ptr<const core::resample::RationalResampler> make_conversion(std::uint32_t source,
                                                                         std::uint32_t target)
{
    auto design = core::resample::RationalResampler::design(
        source, target, core::resample::system_design_parameters, core::resample::coefficient_size);
    base::check(design.ok(), "test rates design");
    return std::make_shared<const core::resample::RationalResampler>(design.value());
}

std::shared_ptr<fake::FakeAudio> make_audio(std::size_t channels, std::size_t frames, std::uint32_t rate,
                                            std::uint32_t seed)
{
    auto audio = std::make_shared<fake::FakeAudio>();
    audio->channels = fake::noise(channels, frames, seed);
    audio->sample_rate = rate;
    return audio;
}

StreamResolver make_resolver(std::shared_ptr<const AssetFileSystem> file_system,
                             std::unordered_map<core::AssetId, ResolvedAsset> assets,
                             const std::vector<std::uint32_t>& rates, std::uint32_t engine_rate)
{
    // Keyed by source rate, all converting to the one `engine_rate`. A rate listed twice is
    // designed twice and keeps the later result.
    auto conversions = std::make_shared<RateConversions>();
    for (std::uint32_t rate : rates)
        (*conversions)[rate] = make_conversion(rate, engine_rate);
    return StreamResolver{
        std::move(file_system),
        std::make_shared<const std::unordered_map<core::AssetId, ResolvedAsset>>(std::move(assets)),
        std::move(conversions), engine_rate};
}

Planar read_to_end(ResampleStream& stream)
{
    Planar out(stream.channels());
    core::AudioBuffer block(stream.channels(), 1'000);
    for (;;)
    {
        // A short read does not end the loop, only a read of zero frames does: 2,500 frames could
        // come as 1,000, 1,000, 500 and then 0. Just the first `*read` frames are appended, since
        // the rest of the block is not part of this read.
        auto read = stream.read(block.whole());
        base::check(read.ok(), "the reference read succeeds");
        if (*read == 0)
            return out;
        for (std::size_t c = 0; c < out.size(); ++c)
            out[c].insert(out[c].end(), block.channel(c).begin(), block.channel(c).begin() + *read);
    }
}

std::size_t frame_count(const Planar& audio)
{
    // The first channel's length stands for all channels, so they must be equally long.
    return audio.empty() ? 0 : audio[0].size();
}

Planar frames_of(const Planar& audio, std::size_t from, std::size_t to)
{
    // Needs `from` <= `to` <= the channel length, which is not checked here. From 1,234 to 1,934
    // gives 700 frames per channel.
    Planar out;
    for (const auto& channel : audio)
        out.emplace_back(channel.begin() + static_cast<std::ptrdiff_t>(from),
                         channel.begin() + static_cast<std::ptrdiff_t>(to));
    return out;
}

std::shared_ptr<const core::AudioBuffer> to_buffer(const Planar& audio)
{
    // Sized by the first channel, so no other channel may be longer than it.
    auto buffer = std::make_shared<core::AudioBuffer>(audio.size(), frame_count(audio));
    for (std::size_t c = 0; c < audio.size(); ++c)
        std::copy(audio[c].begin(), audio[c].end(), buffer->channel_mut(c).begin());
    return buffer;
}

} // namespace wobrix::io::stream::pool::testing
