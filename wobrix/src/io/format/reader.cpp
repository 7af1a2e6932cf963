// The audio-file reader over the decoder layer: track choice, f32 conversion, frame-exact reads, rewind and
// frame-accurate seek. One owning thread per reader; it owns its container, decoder and decoded planes.

#include "wobrix/src/io/format/reader.h"

#include "base/src/log.h"
#include "base/src/stop.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace wobrix::io::format
{

namespace
{

// Turns an audio file's packets into planar 32-bit float frames, delivered in exact counts from an
// exact position. Opening probes the source into a container and builds a decoder for its default
// track. Reads, seeks and the frame count then pull through next_decoded(), which fills planes_
// with one packet at a time. read_position_ is the place inside those planes, frames_delivered_
// the place in the stream, and the two must advance together. Rewinding takes the source back out
// of the container and opens it again, so the backend is needed for the reader's whole life.
constexpr std::string_view reader_log_target = "wobrix::io::format::reader";
constexpr std::size_t count_chunk_frames = 4096;

// The failure given when container_ is null, the state rewind() leaves behind if it cannot reopen
// the source.
DecoderError unusable()
{
    return DecoderError::io(IoErrorKind::other, std::string(messages::unusable_after_rewind));
}

// Wraps whatever stopped a seek other than running out of stream, which is reported as PastEnd
// instead.
StreamSeekError source_error(base::Error error)
{
    return StreamSeekError{StreamSeekError::Source{std::move(error)}};
}

// The signed 24-bit range, -8388608 to 8388607. Samples arrive in 32-bit integers, so values
// outside it are possible and are clamped before scaling.
constexpr std::int32_t s24_min = -(1 << 23);
constexpr std::int32_t s24_max = (1 << 23) - 1;
constexpr std::uint32_t u24_max = (1u << 24) - 1;

// Interleaved stereo of wider samples (24-bit PCM WAVE in 32-bit lanes, float WAVE). Eight frames of one
// channel at a time: load sixteen samples, keep the even lanes, convert and scale in packed instructions.
template <class Sample> struct EvenLanes
{
    typedef Sample Block __attribute__((vector_size(16 * sizeof(Sample))));
    typedef Sample Lanes __attribute__((vector_size(8 * sizeof(Sample))));
    typedef float Floats __attribute__((vector_size(8 * sizeof(float))));

    // Reads sixteen samples from the given address although only the eight even ones are used, so
    // the caller must guarantee that all sixteen are readable.
    static void convert(const Sample* from, float* into, float scale)
    {
        Block block;
        // Copied through memcpy because the pointers need not have the alignment a vector type
        // requires.
        std::memcpy(&block, from, sizeof block);
        Lanes even = __builtin_shufflevector(block, block, 0, 2, 4, 6, 8, 10, 12, 14);
        Floats floats = __builtin_convertvector(even, Floats) * scale;
        std::memcpy(into, &floats, sizeof floats);
    }
};

// 16-bit stereo, the commonest PCM WAVE, four frames at a time: each frame read as one 32-bit lane whose
// low half is the left sample and high half the right (little-endian), split by shifts.
void convert_stereo_s16(const void* source, std::size_t frames, float* left, float* right)
{
    static_assert(std::endian::native == std::endian::little, "stereo pairs are read as little-endian lanes");
    typedef std::int32_t Pairs __attribute__((vector_size(16)));
    typedef float Floats __attribute__((vector_size(16)));
    const auto* samples = static_cast<const std::int16_t*>(source);
    std::size_t i = 0;
    for (; i + 4 <= frames; i += 4)
    {
        Pairs pairs;
        // Four frames are exactly eight samples, so with the source at the left sample the last
        // block ends with the buffer, and the loop may run while i + 4 <= frames.
        std::memcpy(&pairs, samples + 2 * i, sizeof pairs);
        // Shifting left and back right extends the left sample's sign over the lane. With left -2
        // and right 3 the lane is 0x0003FFFE: the two shifts give -2, and the single right shift
        // below gives 3.
        Floats low = __builtin_convertvector((pairs << 16) >> 16, Floats) * 0x1p-15f;
        Floats high = __builtin_convertvector(pairs >> 16, Floats) * 0x1p-15f;
        std::memcpy(left + i, &low, sizeof low);
        std::memcpy(right + i, &high, sizeof high);
    }
    for (; i < frames; ++i)
    {
        left[i] = static_cast<float>(samples[2 * i]) * 0x1p-15f;
        right[i] = static_cast<float>(samples[2 * i + 1]) * 0x1p-15f;
    }
}

// Integer samples scale by 2^-(n-1); unsigned ones are then moved down by 1.0.
template <class Sample, class Convert>
void convert_plane(const void* source, std::size_t stride, std::size_t frames, float* into, Convert convert)
{
    const auto* samples = static_cast<const Sample*>(source);
    if (stride == 1)
        for (std::size_t i = 0; i < frames; ++i)
            into[i] = convert(samples[i]);
    else
        for (std::size_t i = 0; i < frames; ++i)
            into[i] = convert(samples[i * stride]);
}

// Signed samples and floats scale without an offset, which the packed path handles for stereo.
template <class Sample>
void scale_plane(const void* source, std::size_t stride, std::size_t frames, float* into, float scale)
{
    const auto* samples = static_cast<const Sample*>(source);
    std::size_t i = 0;
    if (stride == 2)
        // The last block would read one sample past the channel's last frame, so it is left to the scalar
        // loop.
        for (; i + 8 < frames; i += 8)
            EvenLanes<Sample>::convert(samples + 2 * i, into + i, scale);
    // Finishes what the blocks left. With a stride other than 2, i is still 0 and the whole
    // channel is converted here.
    convert_plane<Sample>(samples + i * stride, stride, frames - i, into + i,
                          [scale](Sample x) { return static_cast<float>(x) * scale; });
}

// Converts one channel to floats with full scale at 1.0. The stride is the distance in samples
// between two frames of the channel: 1 for planar data, the channel count for interleaved data.
void convert_channel(SampleFormat format, const void* source, std::size_t stride, std::size_t frames,
                     float* into)
{
    switch (format)
    {
    // The midpoint becomes silence: 0 gives -1.0, 128 gives 0.0 and 255 gives 0.9921875.
    case SampleFormat::u8:
        return convert_plane<std::uint8_t>(source, stride, frames, into,
                                           [](std::uint8_t x) { return float(x) * 0x1p-7f - 1.0f; });
    case SampleFormat::u16:
        return convert_plane<std::uint16_t>(source, stride, frames, into,
                                            [](std::uint16_t x) { return float(x) * 0x1p-15f - 1.0f; });
    case SampleFormat::u24:
        return convert_plane<std::uint32_t>(source, stride, frames, into,
                                            [](std::uint32_t x)
                                            { return float(std::min(x, u24_max)) * 0x1p-23f - 1.0f; });
    // For example 0x80000001 gives 2^-31 this way, whereas a float would first round it to 2^31
    // and give 0.
    case SampleFormat::u32:
        // In double, so that scaling and moving down round once.
        return convert_plane<std::uint32_t>(source, stride, frames, into,
                                            [](std::uint32_t x) { return float(double(x) * 0x1p-31 - 1.0); });
    case SampleFormat::s8:
        return convert_plane<std::int8_t>(source, stride, frames, into,
                                          [](std::int8_t x) { return float(x) * 0x1p-7f; });
    case SampleFormat::s16:
        return scale_plane<std::int16_t>(source, stride, frames, into, 0x1p-15f);
    // Needs a clamp on each sample, so it takes the scalar path even for stereo.
    case SampleFormat::s24:
        return convert_plane<std::int32_t>(source, stride, frames, into,
                                           [](std::int32_t x)
                                           { return float(std::clamp(x, s24_min, s24_max)) * 0x1p-23f; });
    case SampleFormat::s32:
        return scale_plane<std::int32_t>(source, stride, frames, into, 0x1p-31f);
    case SampleFormat::f32:
        if (stride == 1)
        {
            std::memcpy(into, source, frames * sizeof(float));
            return;
        }
        return scale_plane<float>(source, stride, frames, into, 1.0f);
    case SampleFormat::f64:
        return convert_plane<double>(source, stride, frames, into, [](double x) { return float(x); });
    }
}

} // namespace

// Reads the source without a null check, which relies on the error holding one of its two
// alternatives.
std::string debug_text(const StreamSeekError& error)
{
    if (const auto* past_end = error.past_end())
        return "PastEnd { end: " + std::to_string(past_end->end) + " }";
    return "Source(" + error.source()->error.message + ")";
}

base::Result<FormatReader, DecoderError> open_audio_source(std::unique_ptr<ByteSource> source,
                                                           std::optional<std::string> extension_hint,
                                                           const DecoderBackend& backend)
{
    return FormatReader::open(std::make_unique<BufferedSource>(std::move(source)), std::move(extension_hint),
                              backend);
}

base::Result<FormatReader, DecoderError> FormatReader::open(std::unique_ptr<BufferedSource> source,
                                                            std::optional<std::string> extension_hint,
                                                            const DecoderBackend& backend)
{
    FormatReader reader;
    // Kept as a plain pointer and used again by each rewind, so the backend must outlive the
    // reader.
    reader.backend_ = &backend;
    // Asked before the source is moved into the container below.
    reader.seekable_ = source->is_seekable();
    reader.extension_hint_ = std::move(extension_hint);
    if (auto opened = reader.take_opened(std::move(source)); !opened)
        return base::fail(std::move(opened).error());
    return reader;
}

FormatReader::FormatReader(FormatReader&&) noexcept = default;
FormatReader& FormatReader::operator=(FormatReader&&) noexcept = default;
FormatReader::~FormatReader() = default;

// Probes and builds the decoder; the reader changes only when all of it succeeded.
base::Result<void, DecoderError> FormatReader::take_opened(std::unique_ptr<BufferedSource> source)
{
    auto container = backend_->probe(std::move(source), extension_hint_);
    if (!container)
        return base::fail(std::move(container).error());
    const Track* track = (*container)->default_track();
    if (track == nullptr)
        return base::fail(DecoderError::unsupported(std::string(messages::no_audio_tracks)));
    if (!track->audio)
        return base::fail(DecoderError::unsupported(std::string(messages::no_audio_codec_params)));
    if (!backend_->has_codec(**container, *track))
        return base::fail(DecoderError::unsupported(std::string(messages::unsupported_codec)));
    auto decoder = backend_->make_decoder(**container, *track);
    if (!decoder)
        return base::fail(std::move(decoder).error());

    codec_params_ = (*decoder)->codec_params();
    track_id_ = track->id;
    total_frames_ = track->total_frames;
    delay_ = track->delay;
    padding_ = track->padding;
    container_ = std::move(*container);
    decoder_ = std::move(*decoder);
    // Emptied, not dropped: the planes keep their allocations for the next packets.
    for (auto& plane : planes_)
        plane.clear();
    read_position_ = 0;
    frames_delivered_ = 0;
    return {};
}

// Makes sure planes_ hold frames to read, without consuming any. True means a packet is ready,
// false means the stream has ended. A packet may decode to zero frames, so callers loop rather
// than expect progress from each call.
base::Result<bool, DecoderError> FormatReader::next_decoded()
{
    // The rest of the current packet must be used up first, since decoding another overwrites the
    // planes.
    if (!planes_.empty() && read_position_ < planes_[0].size())
        return true;
    if (!container_)
        return base::fail(unusable());
    for (;;)
    {
        auto packet = container_->next_packet();
        if (!packet)
        {
            const DecoderError& error = packet.error();
            // A malformed packet costs only itself: it is counted and the next one is tried.
            // Errors from the decoder further down are returned instead.
            if (error.kind == DecoderErrorKind::decode)
            {
                report_bad_packet(error);
                continue;
            }
            // A file cut off in mid-packet ends where its data runs out, like one that ends
            // normally.
            if (error.kind == DecoderErrorKind::io && error.io_kind == IoErrorKind::unexpected_eof)
                return false;
            return base::fail(std::move(packet).error());
        }
        if (!*packet)
            return false;
        // Containers can interleave several tracks, and packets of the others must not reach this
        // track's decoder.
        if ((*packet)->track_id != track_id_)
            continue;

        auto decoded = decoder_->decode(**packet);
        if (!decoded)
            return base::fail(std::move(decoded).error());
        planes_.resize(decoded->planes.size());
        for (auto& plane : planes_)
            plane.resize(decoded->frames, 0.0f);
        // The stereo routine takes only the first plane's pointer and finds the right channel one
        // sample after each left one. That holds for interleaved pairs alone, hence the test of
        // both stride and plane count.
        if (decoded->format == SampleFormat::s16 && decoded->stride == 2 && planes_.size() == 2)
            convert_stereo_s16(decoded->planes[0], decoded->frames, planes_[0].data(), planes_[1].data());
        else if (decoded->frames > 0)
            for (std::size_t c = 0; c < planes_.size(); ++c)
                convert_channel(decoded->format, decoded->planes[c], decoded->stride, decoded->frames,
                                planes_[c].data());
        read_position_ = 0;
        return true;
    }
}

// Fills the destination across as many packets as it takes. A count below the destination's size
// means the stream ended, and 0 means nothing was left.
base::Result<std::size_t> FormatReader::read_frames(core::AudioSlice destination)
{
    auto channels = channel_count(codec_params_.channel_layout);
    if (!channels || *channels == 0)
        return base::fail_message(std::string(messages::read_without_channels));
    base::check(destination.channels() == *channels,
                "wobrix::io::format::reader: the destination's channel count equals the stream's");

    std::size_t wanted = destination.frames();
    std::size_t written = 0;
    while (written < wanted && (!total_frames_ || frames_delivered_ < *total_frames_))
    {
        auto ready = next_decoded();
        if (!ready)
            return base::fail(ready.error().boxed());
        if (!*ready)
            break;
        // A decoder that delivers fewer channels than its layout declares is bad input, not a broken caller.
        if (planes_.size() < *channels)
            return base::fail_message(std::string(messages::decoded_channels_short));
        std::size_t take = std::min(planes_[0].size() - read_position_, wanted - written);
        // A declared length wins over what the decoder yields, such as filler in the last block.
        // With 1000 frames declared, 900 delivered and 200 decoded, only 100 are taken and the
        // loop then stops.
        if (total_frames_)
            take =
                static_cast<std::size_t>(std::min<std::uint64_t>(take, *total_frames_ - frames_delivered_));
        for (std::size_t c = 0; c < *channels; ++c)
            std::copy_n(planes_[c].data() + read_position_, take, destination.channel(c).data() + written);
        read_position_ += take;
        frames_delivered_ += take;
        written += take;
    }
    return written;
}

// Goes back to frame 0 by probing the file again from its start. The container is given up first,
// so a failure on the way leaves container_ null and later calls that need it report unusable().
base::Result<void, DecoderError> FormatReader::rewind()
{
    std::unique_ptr<Container> container = std::move(container_);
    if (!container)
        return base::fail(unusable());
    // The source has to be taken out before the container is destroyed, as it is needed for the
    // reopening.
    std::unique_ptr<BufferedSource> source = container->take_source();
    container.reset();
    auto at = source->seek(SeekOrigin::start, 0);
    if (!at)
        return base::fail(std::move(at).error());
    source->reset(*at);
    return take_opened(std::move(source));
}

// Positions the reader so that the next frame read is the target. It asks the container for a
// nearby earlier point and decodes the remainder, or decodes from the start where the container
// cannot help. A target equal to the end succeeds, one beyond it gives PastEnd.
base::Result<void, StreamSeekError> FormatReader::seek(std::uint64_t target)
{
    if (!seekable_)
        return base::fail(source_error(DecoderError::seek(SeekErrorReason::unseekable).boxed()));
    auto channels = channel_count(codec_params_.channel_layout);
    if (!channels || *channels == 0)
        return base::fail(source_error(base::Error{std::string(messages::seek_without_channels)}));
    // The goal is where decoding stops, while the target is kept to judge the result. With 1000
    // frames, a target of 1200 has goal 1000 and ends as PastEnd with end 1000.
    std::uint64_t goal = total_frames_ && target >= *total_frames_ ? *total_frames_ : target;

    // The container counts encoder delay and padding differently from the frames handed out, so such
    // streams are only ever positioned by decoding.
    if (delay_.value_or(0) != 0 || padding_.value_or(0) != 0)
    {
        // Decoding only moves forwards, so a rewind is needed just for a goal behind the current
        // position.
        if (goal < frames_delivered_)
            if (auto rewound = rewind(); !rewound)
                return base::fail(source_error(rewound.error().boxed()));
        return decode_forward(goal, target);
    }
    if (!container_)
        return base::fail(source_error(unusable().boxed()));
    // Timestamps are signed 64-bit. A goal of 2^63 still works, because the request below is one
    // less, the largest such value.
    if (goal > (std::uint64_t{1} << 63))
        return rewind_and_forward(goal, target);

    // Asks for the frame before the goal so that a seek to the very end still names an existing
    // frame. For 1000 of 1000 the request is 999, and decode_forward() skips the remainder.
    auto landed = container_->seek(track_id_, goal == 0 ? 0 : goal - 1);
    if (!landed)
    {
        const DecoderError& error = landed.error();
        // The container found no such position, which may only mean that the target is past the
        // end. Decoding from the start settles it and finds the real end for PastEnd.
        if ((error.kind == DecoderErrorKind::io && error.io_kind == IoErrorKind::unexpected_eof) ||
            (error.kind == DecoderErrorKind::seek && error.seek_reason == SeekErrorReason::out_of_range))
            return rewind_and_forward(goal, target);
        auto failure = source_error(error.boxed());
        (void)rewind();
        return base::fail(std::move(failure));
    }
    if (landed->actual_timestamp < 0)
        return rewind_and_forward(goal, target);

    // The decoder may still hold state from the packets before the jump, which must not carry over
    // into the new position.
    decoder_->reset();
    frames_delivered_ = static_cast<std::uint64_t>(landed->actual_timestamp);
    // Marks the old planes as used up. Otherwise next_decoded() would serve leftover frames from
    // before the seek as if they lay at the new position.
    read_position_ = planes_.empty() ? 0 : planes_[0].size();
    auto ready = next_decoded();
    if (!ready)
        return base::fail(source_error(ready.error().boxed()));
    // Nothing could be decoded after the landing point, so the position is reached from the start
    // instead.
    if (!*ready)
        return rewind_and_forward(goal, target);
    return decode_forward(goal, target);
}

base::Result<void, StreamSeekError> FormatReader::rewind_and_forward(std::uint64_t goal, std::uint64_t target)
{
    if (auto rewound = rewind(); !rewound)
        return base::fail(source_error(rewound.error().boxed()));
    return decode_forward(goal, target);
}

// Decodes and discards frames until the goal, which must not lie behind the current position.
// Where no length is declared, a target of 5000 in a stream that ends at 3000 leaves the loop
// early and gives PastEnd with end 3000.
base::Result<void, StreamSeekError> FormatReader::decode_forward(std::uint64_t goal, std::uint64_t target)
{
    while (frames_delivered_ < goal)
    {
        auto ready = next_decoded();
        if (!ready)
            return base::fail(source_error(ready.error().boxed()));
        if (!*ready)
            break;
        std::size_t left = planes_.empty() ? 0 : planes_[0].size() - read_position_;
        // Limited to what the packet still holds, so the goal may fall inside a packet and its
        // remaining frames stay ready for the next read.
        auto skip = static_cast<std::size_t>(std::min<std::uint64_t>(left, goal - frames_delivered_));
        read_position_ += skip;
        frames_delivered_ += skip;
    }
    if (frames_delivered_ < target)
        return base::fail(StreamSeekError{StreamSeekError::PastEnd{frames_delivered_}});
    return {};
}

StreamSpec FormatReader::stream_spec() const
{
    return StreamSpec{total_frames_, extension_hint_, codec_params_.sample_rate, codec_params_.channel_layout,
                      codec_params_.facts};
}

// Counts by decoding from the current position to the end, so it gives the whole length only on a
// reader still at frame 0, and leaves the reader at the end.
base::Result<std::uint64_t> FormatReader::count_frames()
{
    // Without a known layout the buffer has no channels, but read_frames() then fails before it
    // looks at the buffer.
    core::AudioBuffer scratch(channel_count(codec_params_.channel_layout).value_or(0), count_chunk_frames);
    std::uint64_t total = 0;
    for (;;)
    {
        auto got = read_frames(scratch.whole());
        if (!got)
            return base::fail(std::move(got).error());
        if (*got == 0)
            return total;
        total += *got;
    }
}

// A broken file can hold thousands of malformed packets: the 1st, 10th, 100th, ... are logged, each line
// with the count so far, and reading goes on.
void FormatReader::report_bad_packet(const DecoderError& error)
{
    // Not cleared by a rewind, so the count covers the reader's whole life.
    ++bad_packets_;
    std::uint64_t due = 1;
    // Finds the first power of ten not below the count: 10 gives 10 and is logged, 11 gives 100
    // and is not. The second condition stops the multiplication before it could overflow.
    while (due < bad_packets_ && due <= UINT64_MAX / 10)
        due *= 10;
    if (due == bad_packets_)
        base::log::warn(reader_log_target, messages::bad_packet,
                        {{"error", error.message}, {"count", bad_packets_}});
}

} // namespace wobrix::io::format
