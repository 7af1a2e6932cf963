// The scripted in-memory decoder behind the resample stream tests. Test thread only.

#include "wobrix/tests/io/stream/resample_fake_decoder.h"

#include "base/src/stop.h"

#include <algorithm>

namespace wobrix::io::stream::fake
{
namespace
{

// Serves samples held in a FakeAudio through the reader's normal interfaces. The container turns
// the frame count into packets that carry just a start frame, and the decoder uses that number to
// point into the same samples, so the two meet only in the packet and the shared FakeAudio.
// Failure counters are read from that shared object at call time, so a test may set them after the
// reader is open; the track's rate, channel count and total are fixed at the open.
constexpr std::uint32_t fake_track = 1;

// Reads nothing: the fake container never looks at bytes.
class EmptySource final : public format::ByteSource
{
public:
    base::Result<std::size_t, format::DecoderError> read(std::span<std::byte>) override
    {
        return std::size_t{0};
    }
    base::Result<std::uint64_t, format::DecoderError> seek(format::SeekOrigin, std::int64_t) override
    {
        return std::uint64_t{0};
    }
    bool is_seekable() const override { return true; }
    std::optional<std::uint64_t> byte_len() const override { return 0; }
};

// Used for the track and for the decoder, so the two agree on rate and channel count.
format::CodecParams params_of(const FakeAudio& audio)
{
    format::CodecParams params;
    params.sample_rate = audio.sample_rate;
    params.channel_layout = format::DiscreteChannels{static_cast<std::uint16_t>(audio.channels.size())};
    params.facts.codec = "fake";
    return params;
}

class FakeContainer final : public format::Container
{
public:
    FakeContainer(std::unique_ptr<format::BufferedSource> source, std::shared_ptr<FakeAudio> audio)
        : source_(std::move(source)), audio_(std::move(audio))
    {
        format::Track track;
        track.id = fake_track;
        track.audio = params_of(*audio_);
        // Without a total, the length shows only when the packets run out.
        if (audio_->declares_total)
            track.total_frames = audio_->frames();
        tracks_.push_back(std::move(track));
    }

    const std::vector<format::Track>& tracks() const override { return tracks_; }
    const format::Track* default_track() const override { return &tracks_[0]; }

    base::Result<std::optional<format::Packet>, format::DecoderError> next_packet() override
    {
        // The empty optional is the normal end, not an error. With 1,000 frames in packets of 300
        // the packets start at 0, 300, 600 and 900; next_ is then 1,200 and the stream is over.
        if (next_ >= audio_->frames())
            return std::optional<format::Packet>{};
        format::Packet packet;
        packet.track_id = fake_track;
        packet.timestamp = static_cast<std::int64_t>(next_);
        next_ += audio_->packet_frames;
        return std::optional<format::Packet>{packet};
    }

    base::Result<format::SeekedTo, format::DecoderError> seek(std::uint32_t track_id,
                                                              std::uint64_t timestamp) override
    {
        // The scripted failure comes before the range check and leaves next_ alone, so the
        // container stays where it was.
        if (audio_->container_seeks_to_fail > 0)
        {
            --audio_->container_seeks_to_fail;
            return base::fail(format::DecoderError::io(format::IoErrorKind::other, "fake seek failure"));
        }
        if (timestamp >= audio_->frames())
            return base::fail(format::DecoderError::seek(format::SeekErrorReason::out_of_range));
        // Lands on the packet holding the timestamp, as a coarse container would.
        next_ = timestamp / audio_->packet_frames * audio_->packet_frames;
        // Gives both the frame asked for and the one reached: 500 with packets of 300 lands on
        // 300, and the caller has 200 frames to skip.
        return format::SeekedTo{track_id, timestamp, static_cast<std::int64_t>(next_)};
    }

    std::unique_ptr<format::BufferedSource> take_source() override { return std::move(source_); }

private:
    std::unique_ptr<format::BufferedSource> source_;
    std::shared_ptr<FakeAudio> audio_;
    std::vector<format::Track> tracks_;
    std::size_t next_ = 0;
};

class FakeDecoder final : public format::Decoder
{
public:
    // The parameter is moved into audio_ first and the other initializers read audio_, so audio_
    // has to stay declared before params_ and planes_.
    explicit FakeDecoder(std::shared_ptr<FakeAudio> audio)
        : audio_(std::move(audio)), params_(params_of(*audio_)), planes_(audio_->channels.size())
    {
    }

    const format::CodecParams& codec_params() const override { return params_; }

    base::Result<format::DecodedAudio, format::DecoderError> decode(const format::Packet& packet) override
    {
        // The container has already moved on by the time a decode fails, so the next packet starts
        // after the failed one's frames.
        if (audio_->decodes_to_fail > 0)
        {
            --audio_->decodes_to_fail;
            return base::fail(format::DecoderError::decode("fake decode failure"));
        }
        // next_packet sets the timestamp to a frame index below the frame count; with a larger one
        // the subtraction below would wrap.
        const std::size_t at = static_cast<std::size_t>(packet.timestamp);
        // The planes point straight into the FakeAudio samples, so the channels must not be
        // resized while decoded audio is in use.
        for (std::size_t c = 0; c < planes_.size(); ++c)
            planes_[c] = audio_->channels[c].data() + at;
        format::DecodedAudio decoded;
        decoded.format = format::SampleFormat::f32;
        // The last packet may be short: at frame 900 of 1,000 it holds 100 frames, not 300.
        decoded.frames = std::min(audio_->packet_frames, audio_->frames() - at);
        decoded.stride = 1;
        decoded.planes = planes_;
        return decoded;
    }

    // Packets decode independently of one another, so there is no state to clear after a seek.
    void reset() override {}

private:
    std::shared_ptr<FakeAudio> audio_;
    format::CodecParams params_;
    std::vector<const void*> planes_;
};

} // namespace

base::Result<std::unique_ptr<format::Container>, format::DecoderError>
FakeDecoderBackend::probe(std::unique_ptr<format::BufferedSource> source,
                          const std::optional<std::string>&) const
{
    return std::unique_ptr<format::Container>(std::make_unique<FakeContainer>(std::move(source), audio_));
}

base::Result<std::unique_ptr<format::Decoder>, format::DecoderError>
FakeDecoderBackend::make_decoder(const format::Container&, const format::Track&) const
{
    return std::unique_ptr<format::Decoder>(std::make_unique<FakeDecoder>(audio_));
}

format::FormatReader open_fake_reader(const FakeDecoderBackend& backend)
{
    auto reader = format::open_audio_source(std::make_unique<EmptySource>(), std::nullopt, backend);
    base::check(reader.ok(), "the fake decoder always opens");
    return std::move(reader).value();
}

std::vector<std::vector<float>> noise(std::size_t channels, std::size_t frames, std::uint32_t seed)
{
    std::vector<std::vector<float>> out(channels, std::vector<float>(frames));
    // Unsigned arithmetic wraps, so a seed gives the same sequence in each run. The state carries
    // on from one channel to the next, which keeps the channels different.
    std::uint32_t state = seed * 2'654'435'761u + 1;
    for (auto& channel : out)
        for (float& sample : channel)
        {
            state = state * 1'664'525u + 1'013'904'223u;
            // The shift leaves 24 bits, which a float holds exactly. Dividing by 2^23 gives 0 up
            // to just below 2, and subtracting 1 moves that to [-1, 1): 0 becomes -1 and 2^23
            // becomes 0.
            sample = static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
        }
    return out;
}

} // namespace wobrix::io::stream::fake
