// The scripted decoder backend for reader tests. Test thread only.

#include "wobrix/tests/io/format/fake_decoder.h"

#include <algorithm>

namespace wobrix::io::format::testing
{

namespace
{

// Plays back the script's events as packets. It refers to the backend's script instead of copying
// it, so the backend must outlive the container, and the events must not be resized while packets
// are in use.
class FakeContainer final : public Container
{
public:
    FakeContainer(const FakeScript& script, std::shared_ptr<FakeLog> log,
                  std::unique_ptr<BufferedSource> source)
        : script_(script), log_(std::move(log)), source_(std::move(source))
    {
    }

    const std::vector<Track>& tracks() const override { return script_.tracks; }

    const Track* default_track() const override
    {
        // A script without a default index stands for a file with no default track; otherwise the
        // index must lie within tracks.
        if (!script_.default_track)
            return nullptr;
        return &script_.tracks[*script_.default_track];
    }

    base::Result<std::optional<Packet>, DecoderError> next_packet() override
    {
        // Past the last event the result is a success holding no packet, and it stays so on
        // repeated calls until a seek moves the cursor back.
        if (cursor_ >= script_.events.size())
            return std::optional<Packet>();
        // The cursor moves on before the error check, so a scripted failure is reported once and
        // the next call continues with the following event.
        const FakeEvent& event = script_.events[cursor_++];
        if (event.container_error)
        {
            // A truncated file stays truncated: later calls see the same end.
            if (event.container_error->kind == DecoderErrorKind::io &&
                event.container_error->io_kind == IoErrorKind::unexpected_eof)
                --cursor_;
            return base::fail(*event.container_error);
        }
        // The packet carries the address of its event, which FakeDecoder::decode reads back
        // through packet.native to find the layout and any scripted decode error.
        return std::optional<Packet>(Packet{event.track_id, event.timestamp, event.samples, &event});
    }

    base::Result<SeekedTo, DecoderError> seek(std::uint32_t track_id, std::uint64_t timestamp) override
    {
        // Logged before any failure, so a test also sees the seeks that were refused.
        log_->seeks.push_back(timestamp);
        if (script_.seek_error)
            return base::fail(*script_.seek_error);
        // The last packet of the track that starts at or before the timestamp, like a keyframe search.
        std::optional<std::size_t> landing;
        // The scan runs to the end and the last match in script order wins: with packets at 0, 100
        // and 200, a seek to 150 lands on the one at 100. Failure events are skipped as landings.
        for (std::size_t i = 0; i < script_.events.size(); ++i)
        {
            const FakeEvent& event = script_.events[i];
            if (!event.container_error && event.track_id == track_id &&
                event.timestamp <= static_cast<std::int64_t>(timestamp))
                landing = i;
        }
        // The cursor is still where it was, so a failed seek doesn't disturb the packet sequence.
        if (!landing)
            return base::fail(DecoderError::seek(SeekErrorReason::out_of_range));
        cursor_ = *landing;
        // The offset alters just the reported position: landing on 100 with an offset of -30
        // reports 70, while the next packet still says 100.
        std::int64_t actual = script_.events[*landing].timestamp + script_.seek_landing_offset.value_or(0);
        return SeekedTo{track_id, timestamp, actual};
    }

    // Playback never touches the source, so the container still works afterwards; a second call
    // returns null.
    std::unique_ptr<BufferedSource> take_source() override { return std::move(source_); }

private:
    const FakeScript& script_;
    std::shared_ptr<FakeLog> log_;
    std::unique_ptr<BufferedSource> source_;
    std::size_t cursor_ = 0;
};

class FakeDecoder final : public Decoder
{
public:
    FakeDecoder(CodecParams params, std::shared_ptr<FakeLog> log)
        : params_(std::move(params)), log_(std::move(log))
    {
    }

    const CodecParams& codec_params() const override { return params_; }

    // Decodes nothing: it points into the sample bytes of the event behind the packet, so those
    // bytes must stay in place while the result is used.
    base::Result<DecodedAudio, DecoderError> decode(const Packet& packet) override
    {
        const auto& event = *static_cast<const FakeEvent*>(packet.native);
        if (event.decode_error)
            return base::fail(*event.decode_error);
        planes_.clear();
        // Two channels of four 4-byte frames give 32 bytes, a plane of 16 and a sample of 4.
        // Planar channels then start at bytes 0 and 16, interleaved ones at 0 and 4. The zero
        // checks avoid dividing by zero for empty packets.
        std::size_t plane_bytes = event.channels == 0 ? 0 : event.samples.size() / event.channels;
        std::size_t sample_bytes = event.frames == 0 ? 0 : plane_bytes / event.frames;
        for (std::size_t c = 0; c < event.channels; ++c)
            planes_.push_back(event.samples.data() + c * (event.interleaved ? sample_bytes : plane_bytes));
        // The third value is the step between samples of one channel: 1 when planar, the channel
        // count when interleaved.
        return DecodedAudio{event.format, event.frames, event.interleaved ? event.channels : 1, planes_};
    }

    void reset() override { ++log_->resets; }

private:
    CodecParams params_;
    std::shared_ptr<FakeLog> log_;
    std::vector<const void*> planes_;
};

} // namespace

FakeEvent container_failure(DecoderError error)
{
    // The packet fields keep their defaults, since next_packet and seek both check container_error
    // before using them.
    FakeEvent event;
    event.container_error = std::move(error);
    return event;
}

base::Result<std::unique_ptr<Container>, DecoderError>
FakeBackend::probe(std::unique_ptr<BufferedSource> source,
                   const std::optional<std::string>& extension_hint) const
{
    // Stored before the probe can fail, so the hint of a refused probe is visible too.
    last_hint_ = extension_hint;
    // Counted first, then compared: with probes_allowed at 1 the first probe succeeds and the
    // second fails, which lets a test break a re-open.
    if (++log_->probes > script_.probes_allowed)
        return base::fail(script_.probe_error);
    return std::unique_ptr<Container>(new FakeContainer(script_, log_, std::move(source)));
}

bool FakeBackend::has_codec(const Container&, const Track&) const
{
    return script_.has_codec;
}

base::Result<std::unique_ptr<Decoder>, DecoderError> FakeBackend::make_decoder(const Container&,
                                                                               const Track& track) const
{
    if (script_.decoder_construction_error)
        return base::fail(*script_.decoder_construction_error);
    // Needs a track whose audio is set; the decoder keeps its own copy of those parameters.
    return std::unique_ptr<Decoder>(new FakeDecoder(*track.audio, log_));
}

base::Result<std::size_t, DecoderError> MemorySource::read(std::span<std::byte> into)
{
    // A seek may leave the position past the end. Taking the smaller value keeps the subtraction
    // from wrapping: at position 15 of 10 bytes, nothing is left and the read returns 0.
    auto left = bytes_.size() - std::min<std::size_t>(position_, bytes_.size());
    auto n = std::min(left, into.size());
    if (n > 0)
        std::copy_n(bytes_.data() + position_, n, into.data());
    position_ += n;
    return n;
}

base::Result<std::uint64_t, DecoderError> MemorySource::seek(SeekOrigin origin, std::int64_t offset)
{
    // Checked on each call through the shared flag; a failed seek leaves the position unchanged.
    if (*fail_seeks)
        return base::fail(DecoderError::io(IoErrorKind::other, "seek failed"));
    std::int64_t base_at = origin == SeekOrigin::start     ? 0
                           : origin == SeekOrigin::current ? static_cast<std::int64_t>(position_)
                                                           : static_cast<std::int64_t>(bytes_.size());
    // From the end of 10 bytes, an offset of -4 gives 6, while -12 gives -2 and is refused.
    // Targets past the end are accepted.
    if (base_at + offset < 0)
        return base::fail(DecoderError::io(IoErrorKind::other, "seek before the start"));
    position_ = static_cast<std::uint64_t>(base_at + offset);
    return position_;
}

} // namespace wobrix::io::format::testing
