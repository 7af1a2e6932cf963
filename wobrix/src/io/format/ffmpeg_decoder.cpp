// The platform decoder on Linux: containers and codecs from libavformat/libavcodec behind the decoder layer.
// Each container and decoder belongs to the one thread that owns its reader; FFmpeg's own log lines are
// routed to the structured log once per process.

#include "wobrix/src/io/format/decoder.h"
#include "wobrix/src/io/format/ffmpeg.h"
#include "wobrix/src/io/format/ffmpeg_headers.h"

#include "base/src/log.h"
#include "base/src/stop.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

namespace wobrix::io::format
{

namespace
{

constexpr std::string_view log_target = "wobrix::io::format::ffmpeg_decoder";
constexpr std::string_view no_container_format = "no container format recognised";
constexpr std::string_view unsupported_sample_format = "unsupported sample format";
constexpr std::string_view chained_ogg =
    "chained Ogg files (several streams one after another) are not supported";

// The decoder here decodes FLAC of at most this many bits per sample; wider files would read as empty.
constexpr int flac_max_bits = 24;

// A demuxer that keeps failing without moving through the file would loop for ever; after this many bad
// packets at one byte position the stream counts as ended.
constexpr int stuck_bad_packet_limit = 64;

void route_log(void*, int level, const char* format, va_list args)
{
    if (level > AV_LOG_WARNING)
        return;
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    std::string_view text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    if (!text.empty())
        base::log::debug(log_target, "ffmpeg", {{"message", text}});
}

void install_log_route()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(route_log); });
}

std::string av_text(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

ChannelLayout layout_of(const AVChannelLayout& layout)
{
    switch (layout.order)
    {
    case AV_CHANNEL_ORDER_NATIVE:
        return PositionedChannels{layout.u.mask};
    case AV_CHANNEL_ORDER_UNSPEC:
        if (layout.nb_channels <= 0)
            return std::monostate{};
        return DiscreteChannels{static_cast<std::uint16_t>(layout.nb_channels)};
    case AV_CHANNEL_ORDER_AMBISONIC:
    {
        // Extra non-diegetic channels are not part of the ambisonic order.
        auto order = static_cast<int>(std::sqrt(static_cast<double>(layout.nb_channels))) - 1;
        return AmbisonicChannels{static_cast<std::uint8_t>(order < 0 ? 0 : order)};
    }
    case AV_CHANNEL_ORDER_CUSTOM:
    {
        LabelledChannels labelled;
        for (int c = 0; c < layout.nb_channels; ++c)
            labelled.labels.push_back(static_cast<std::uint32_t>(layout.u.map[c].id));
        return labelled;
    }
    }
    return std::monostate{};
}

std::optional<SampleFormat> sample_format_of(AVSampleFormat format)
{
    switch (av_get_packed_sample_fmt(format))
    {
    case AV_SAMPLE_FMT_U8:
        return SampleFormat::u8;
    case AV_SAMPLE_FMT_S16:
        return SampleFormat::s16;
    case AV_SAMPLE_FMT_S32:
        return SampleFormat::s32; // 24-bit codecs deliver their samples left-justified here
    case AV_SAMPLE_FMT_FLT:
        return SampleFormat::f32;
    case AV_SAMPLE_FMT_DBL:
        return SampleFormat::f64;
    default:
        return std::nullopt;
    }
}

// The sample format the codec parameters declare, packed or planar alike; 24-bit samples travel in 32-bit
// lanes, so the raw bit depth tells them apart. None when undeclared or of a kind without a name here.
std::optional<SampleFormat> declared_sample_format(const AVCodecParameters& par)
{
    std::optional<SampleFormat> format = sample_format_of(static_cast<AVSampleFormat>(par.format));
    if (format == SampleFormat::s32 && par.bits_per_raw_sample == 24)
        return SampleFormat::s24;
    return format;
}

CodecParams params_of(const AVCodecParameters& par)
{
    CodecParams params;
    if (par.sample_rate > 0)
        params.sample_rate = static_cast<std::uint32_t>(par.sample_rate);
    params.channel_layout = layout_of(par.ch_layout);
    params.facts.codec = avcodec_get_name(par.codec_id);
    int bits = par.bits_per_raw_sample > 0 ? par.bits_per_raw_sample : par.bits_per_coded_sample;
    if (bits > 0)
        params.facts.bits_per_sample = static_cast<std::uint32_t>(bits);
    params.facts.sample_format = declared_sample_format(par);
    return params;
}

// Timestamps name frames exactly only when one tick is one frame.
bool counts_frames(const AVStream& stream)
{
    AVRational tick = stream.time_base;
    return stream.codecpar->sample_rate > 0 && tick.num == 1 && tick.den == stream.codecpar->sample_rate;
}

// Where a container seek lands on the frame its timestamp names. Rounded timestamps (Matroska's
// milliseconds) cannot, and repeated seeks in Ogg were seen to deliver packets whose timestamps did not
// match the frames they decode to. Those streams are positioned by decoding forward instead.
bool lands_exactly(const AVFormatContext& format, const AVStream& stream)
{
    return counts_frames(stream) && std::strcmp(format.iformat->name, "ogg") != 0;
}

std::optional<std::uint32_t> positive_u32(int value)
{
    if (value <= 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

int refuse_nested_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

int read_callback(void* opaque, std::uint8_t* buffer, int size);
std::int64_t seek_callback(void* opaque, std::int64_t offset, int whence);

// The byte stream and the last error its callbacks saw, which FFmpeg only reports as EIO.
struct SourceBridge
{
    std::unique_ptr<BufferedSource> source;
    std::optional<DecoderError> last_error;
};

int read_callback(void* opaque, std::uint8_t* buffer, int size)
{
    auto& bridge = *static_cast<SourceBridge*>(opaque);
    auto got =
        bridge.source->read(std::span(reinterpret_cast<std::byte*>(buffer), static_cast<std::size_t>(size)));
    if (!got)
    {
        bridge.last_error = got.error();
        return AVERROR(EIO);
    }
    if (*got == 0)
        return AVERROR_EOF;
    return static_cast<int>(*got);
}

std::int64_t seek_callback(void* opaque, std::int64_t offset, int whence)
{
    auto& bridge = *static_cast<SourceBridge*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
    {
        auto length = bridge.source->byte_len();
        return length ? static_cast<std::int64_t>(*length) : -1;
    }
    SeekOrigin origin = whence == SEEK_CUR   ? SeekOrigin::current
                        : whence == SEEK_END ? SeekOrigin::end
                                             : SeekOrigin::start;
    auto at = bridge.source->seek(origin, offset);
    if (!at)
    {
        bridge.last_error = at.error();
        return AVERROR(EIO);
    }
    return static_cast<std::int64_t>(*at);
}

class FfmpegContainer final : public Container
{
public:
    ~FfmpegContainer() override { close(); }

    static base::Result<std::unique_ptr<Container>, DecoderError>
    open(std::unique_ptr<BufferedSource> source, const std::optional<std::string>& extension_hint)
    {
        std::unique_ptr<FfmpegContainer> container(new FfmpegContainer);
        container->bridge_.source = std::move(source);
        if (auto opened = container->open_input(extension_hint); !opened)
            return base::fail(std::move(opened).error());
        return std::unique_ptr<Container>(std::move(container));
    }

    const std::vector<Track>& tracks() const override { return tracks_; }

    const Track* default_track() const override
    {
        int best = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        return best < 0 ? nullptr : &tracks_[static_cast<std::size_t>(best)];
    }

    base::Result<std::optional<Packet>, DecoderError> next_packet() override
    {
        av_packet_unref(packet_);
        if (!queued_.empty())
        {
            av_packet_move_ref(packet_, queued_.front());
            av_packet_free(&queued_.front());
            queued_.pop_front();
            return std::optional<Packet>(packet_view());
        }
        int code = av_read_frame(format_, packet_);
        if (code == AVERROR_EOF)
            return std::optional<Packet>();
        if (code < 0)
            return base::fail(read_error(code));
        bad_packets_at_position_ = 0;
        return std::optional<Packet>(packet_view());
    }

    base::Result<SeekedTo, DecoderError> seek(std::uint32_t track_id, std::uint64_t timestamp) override
    {
        if (!bridge_.source->is_seekable())
            return base::fail(DecoderError::seek(SeekErrorReason::unseekable));
        if (track_id >= format_->nb_streams || timestamp > static_cast<std::uint64_t>(INT64_MAX))
            return base::fail(DecoderError::seek(SeekErrorReason::out_of_range));
        AVStream* stream = format_->streams[track_id];
        // The caller decodes forward where a landing could miss its frame.
        if (!lands_exactly(*format_, *stream))
            return base::fail(DecoderError::seek(SeekErrorReason::out_of_range));
        auto ts = static_cast<std::int64_t>(timestamp);
        if (stream->start_time != AV_NOPTS_VALUE)
            ts += stream->start_time;
        drop_queue();
        int code = avformat_seek_file(format_, static_cast<int>(track_id), INT64_MIN, ts, ts, 0);
        if (code < 0)
        {
            if (bridge_.last_error)
                return base::fail(take_source_error());
            return base::fail(DecoderError::seek(SeekErrorReason::out_of_range));
        }
        return find_landing(stream, timestamp);
    }

    std::unique_ptr<BufferedSource> take_source() override
    {
        close();
        return std::move(bridge_.source);
    }

    const AVCodecParameters* codec_parameters(std::uint32_t track_id) const
    {
        return format_->streams[track_id]->codecpar;
    }
    AVRational time_base(std::uint32_t track_id) const { return format_->streams[track_id]->time_base; }

private:
    FfmpegContainer() = default;

    base::Result<void, DecoderError> open_input(const std::optional<std::string>& extension_hint)
    {
        auto* buffer = static_cast<unsigned char*>(av_malloc(BufferedSource::buffer_bytes));
        io_ = avio_alloc_context(buffer, static_cast<int>(BufferedSource::buffer_bytes), 0, &bridge_,
                                 read_callback, nullptr, seek_callback);
        base::check(io_ != nullptr, "wobrix::io::format::ffmpeg_decoder: out of memory");
        io_->seekable = bridge_.source->is_seekable() ? AVIO_SEEKABLE_NORMAL : 0;
        format_ = avformat_alloc_context();
        base::check(format_ != nullptr, "wobrix::io::format::ffmpeg_decoder: out of memory");
        format_->pb = io_;
        format_->flags |= AVFMT_FLAG_CUSTOM_IO;
        // A file from someone else decides nothing beyond its own bytes: only the claimed demuxers may read
        // its header (a playlist or reference format would otherwise fetch the resources it names), and
        // every nested open a demuxer asks for is refused, network and local files alike. Both hold before
        // any demuxer's header is read; the custom byte stream inherits no allow-list of its own.
        format_->format_whitelist = av_strdup(claimed_container_list());
        format_->protocol_whitelist = av_strdup("");
        base::check(format_->format_whitelist != nullptr && format_->protocol_whitelist != nullptr,
                    "wobrix::io::format::ffmpeg_decoder: out of memory");
        format_->io_open = refuse_nested_open;
        // The hint only weighs the probe (as a file name's extension would); the content decides.
        std::string name = extension_hint ? "source." + *extension_hint : std::string("source");
        int code = avformat_open_input(&format_, name.c_str(), nullptr, nullptr);
        if (code < 0)
        {
            format_ = nullptr; // freed by avformat_open_input on failure
            if (bridge_.last_error)
                return base::fail(take_source_error());
            return base::fail(DecoderError::unsupported(std::string(no_container_format)));
        }
        if (!is_claimed_container(*format_->iformat))
            return base::fail(DecoderError::unsupported(std::string(no_container_format)));
        code = avformat_find_stream_info(format_, nullptr);
        if (code < 0 && bridge_.last_error)
            return base::fail(take_source_error());
        if (auto scanned = scan_headers(); !scanned)
            return scanned;
        packet_ = av_packet_alloc();
        base::check(packet_ != nullptr, "wobrix::io::format::ffmpeg_decoder: out of memory");
        for (unsigned i = 0; i < format_->nb_streams; ++i)
            tracks_.push_back(track_of(*format_->streams[i]));
        return {};
    }

    // Facts the demuxer leaves out, read from the file's own headers; the demuxer then goes on from where it
    // stood. Only a seekable source can be read twice.
    base::Result<void, DecoderError> scan_headers()
    {
        if (!bridge_.source->is_seekable())
            return {};
        std::int64_t resume = avio_tell(io_);
        std::string_view name = format_->iformat->name;
        bool chained = name == "ogg" && is_chained_ogg(io_);
        if (name == "wav")
            wave_fact_frames_ = wave_fact_frames(io_);
        bool resumed = avio_seek(io_, resume, SEEK_SET) >= 0;
        if (bridge_.last_error)
            return base::fail(take_source_error());
        if (!resumed)
            return base::fail(DecoderError::io(IoErrorKind::other, av_text(AVERROR(EIO))));
        if (chained)
            return base::fail(DecoderError::unsupported(std::string(chained_ogg)));
        return {};
    }

    Track track_of(const AVStream& stream) const
    {
        Track track;
        track.id = static_cast<std::uint32_t>(stream.index);
        const AVCodecParameters& par = *stream.codecpar;
        if (par.codec_type != AVMEDIA_TYPE_AUDIO)
            return track;
        track.audio = params_of(par);
        // A total estimated from the bit rate or from rounded timestamps would cut or pad the stream.
        if (stream.duration != AV_NOPTS_VALUE && stream.duration >= 0 && counts_frames(stream) &&
            format_->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE)
            track.total_frames = static_cast<std::uint64_t>(stream.duration);
        // ADPCM blocks hold a whole number of frames; the "fact" chunk says how many of them are audio.
        // Without one the demuxer's guess counts block headers as samples, so no total is declared.
        if (par.codec_id == AV_CODEC_ID_ADPCM_IMA_WAV || par.codec_id == AV_CODEC_ID_ADPCM_MS)
        {
            track.total_frames.reset();
            if (wave_fact_frames_.value_or(0) > 0 && counts_frames(stream))
                track.total_frames = *wave_fact_frames_;
        }
        track.delay = positive_u32(par.initial_padding);
        track.padding = positive_u32(par.trailing_padding);
        return track;
    }

    Packet packet_view() const
    {
        Packet packet;
        packet.track_id = static_cast<std::uint32_t>(packet_->stream_index);
        packet.timestamp = frame_timestamp(*packet_).value_or(0);
        packet.data = std::span(reinterpret_cast<const std::byte*>(packet_->data),
                                static_cast<std::size_t>(packet_->size));
        packet.native = packet_;
        return packet;
    }

    std::optional<std::int64_t> frame_timestamp(const AVPacket& packet) const
    {
        std::int64_t ts = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
        if (ts == AV_NOPTS_VALUE)
            return std::nullopt;
        const AVStream& stream = *format_->streams[packet.stream_index];
        if (stream.start_time != AV_NOPTS_VALUE)
            ts -= stream.start_time;
        AVRational frames{1, stream.codecpar->sample_rate > 0 ? stream.codecpar->sample_rate : 1};
        return av_rescale_q(ts, stream.time_base, frames);
    }

    // Reads ahead to the track's first packet after a seek; every packet read stays queued for next_packet.
    base::Result<SeekedTo, DecoderError> find_landing(const AVStream* stream, std::uint64_t timestamp)
    {
        for (;;)
        {
            AVPacket* packet = av_packet_alloc();
            base::check(packet != nullptr, "wobrix::io::format::ffmpeg_decoder: out of memory");
            int code = av_read_frame(format_, packet);
            if (code < 0)
            {
                av_packet_free(&packet);
                if (code == AVERROR_EOF)
                    return base::fail(
                        DecoderError::io(IoErrorKind::unexpected_eof, std::string(messages::unexpected_eof)));
                return base::fail(read_error(code));
            }
            queued_.push_back(packet);
            if (packet->stream_index != stream->index)
                continue;
            auto actual = frame_timestamp(*packet);
            // Landing after the target would skip frames; the caller then decodes forward instead.
            if (!actual || (*actual >= 0 && static_cast<std::uint64_t>(*actual) > timestamp))
                return base::fail(DecoderError::seek(SeekErrorReason::out_of_range));
            return SeekedTo{static_cast<std::uint32_t>(stream->index), timestamp, *actual};
        }
    }

    DecoderError read_error(int code)
    {
        if (bridge_.last_error)
            return take_source_error();
        if (code == AVERROR_INVALIDDATA)
        {
            std::int64_t at = avio_tell(io_);
            bad_packets_at_position_ = at == bad_packet_position_ ? bad_packets_at_position_ + 1 : 1;
            bad_packet_position_ = at;
            if (bad_packets_at_position_ >= stuck_bad_packet_limit)
                return DecoderError::io(IoErrorKind::unexpected_eof, std::string(messages::unexpected_eof));
            return DecoderError::decode(av_text(code));
        }
        if (code == AVERROR(ENOMEM))
            return DecoderError::limit_exceeded(av_text(code));
        return DecoderError::io(IoErrorKind::other, av_text(code));
    }

    DecoderError take_source_error()
    {
        DecoderError error = std::move(*bridge_.last_error);
        bridge_.last_error.reset();
        return error;
    }

    void drop_queue()
    {
        for (AVPacket*& packet : queued_)
            av_packet_free(&packet);
        queued_.clear();
    }

    void close()
    {
        drop_queue();
        av_packet_free(&packet_);
        if (format_ != nullptr)
            avformat_close_input(&format_);
        if (io_ != nullptr)
        {
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
    }

    SourceBridge bridge_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::deque<AVPacket*> queued_;
    std::vector<Track> tracks_;
    std::optional<std::uint32_t> wave_fact_frames_;
    std::int64_t bad_packet_position_ = -1;
    int bad_packets_at_position_ = 0;
};

class FfmpegDecoder final : public Decoder
{
public:
    ~FfmpegDecoder() override
    {
        av_frame_free(&frame_);
        av_frame_free(&merged_);
        av_frame_free(&extra_);
        av_packet_free(&foreign_);
        avcodec_free_context(&context_);
    }

    static base::Result<std::unique_ptr<Decoder>, DecoderError>
    open(const AVCodec& codec, const AVCodecParameters& parameters, AVRational time_base, bool trims_end)
    {
        std::unique_ptr<FfmpegDecoder> decoder(new FfmpegDecoder);
        decoder->context_ = avcodec_alloc_context3(&codec);
        decoder->frame_ = av_frame_alloc();
        decoder->merged_ = av_frame_alloc();
        decoder->foreign_ = av_packet_alloc();
        base::check(decoder->context_ && decoder->frame_ && decoder->merged_ && decoder->foreign_,
                    "wobrix::io::format::ffmpeg_decoder: out of memory");
        decoder->trims_end_ = trims_end;
        int code = avcodec_parameters_to_context(decoder->context_, &parameters);
        if (code >= 0)
        {
            decoder->context_->pkt_timebase = time_base;
            decoder->context_->thread_count = 1;
            // The library's own trimming counts the first Vorbis packet, which decodes to nothing, into the
            // padding of a stream on a single Ogg page and so cuts its last frames; the skips are applied
            // here.
            decoder->context_->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
            code = avcodec_open2(decoder->context_, &codec, nullptr);
        }
        if (code < 0)
            return base::fail(DecoderError::unsupported(av_text(code)));
        decoder->params_ = params_of(parameters);
        return std::unique_ptr<Decoder>(std::move(decoder));
    }

    const CodecParams& codec_params() const override { return params_; }

    base::Result<DecodedAudio, DecoderError> decode(const Packet& packet) override
    {
        const AVPacket* native = static_cast<const AVPacket*>(packet.native);
        if (native == nullptr)
        {
            // A packet from elsewhere: wrap its bytes (the codec copies unreferenced data).
            av_packet_unref(foreign_);
            foreign_->data =
                const_cast<std::uint8_t*>(reinterpret_cast<const std::uint8_t*>(packet.data.data()));
            foreign_->size = static_cast<int>(packet.data.size());
            native = foreign_;
        }
        int code = avcodec_send_packet(context_, native);
        if (code < 0)
            return base::fail(DecoderError::decode(av_text(code)));
        std::size_t frames_out = 0;
        av_frame_unref(merged_);
        for (;;)
        {
            AVFrame* into = frames_out == 0 ? frame_ : scratch();
            code = avcodec_receive_frame(context_, into);
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
                break;
            // A packet cut inside its last sample decodes its whole samples first; keep them.
            if (code < 0 && frames_out > 0)
                break;
            if (code < 0)
                return base::fail(DecoderError::decode(av_text(code)));
            Kept kept = kept_of(*into);
            if (kept.frames == 0)
            {
                av_frame_unref(into);
                continue;
            }
            if (frames_out == 0)
                block_ = kept;
            else if (!append(into, kept))
                return base::fail(DecoderError::decode(std::string(unsupported_sample_format)));
            ++frames_out;
        }
        if (frames_out == 0)
        {
            // Some codecs hold a packet back (the first after a reset); its channels still count.
            planes_.assign(static_cast<std::size_t>(std::max(context_->ch_layout.nb_channels, 0)), nullptr);
            return DecodedAudio{SampleFormat::f32, 0, 1, planes_};
        }
        return describe(frames_out == 1 ? frame_ : merged_);
    }

    void reset() override
    {
        avcodec_flush_buffers(context_);
        pending_skip_ = 0;
    }

private:
    // The frames of a decoded frame that are audio: from `first`, `frames` of them.
    struct Kept
    {
        std::size_t first = 0;
        std::size_t frames = 0;
    };

    FfmpegDecoder() = default;

    // Drops what the container marks as not audio: whole discarded frames, the encoder delay at the start
    // (which may span several frames) and, for tracks without a declared length, the padding at the end.
    Kept kept_of(const AVFrame& frame)
    {
        if ((frame.flags & AV_FRAME_FLAG_DISCARD) != 0 || frame.nb_samples <= 0)
            return {};
        auto frames = static_cast<std::size_t>(frame.nb_samples);
        const AVFrameSideData* skips = av_frame_get_side_data(&frame, AV_FRAME_DATA_SKIP_SAMPLES);
        if (skips != nullptr && skips->size >= 8)
        {
            pending_skip_ += AV_RL32(skips->data);
            std::size_t padding = AV_RL32(skips->data + 4);
            if (trims_end_ && padding <= frames)
                frames -= padding;
        }
        auto skip = static_cast<std::size_t>(std::min<std::uint64_t>(pending_skip_, frames));
        pending_skip_ -= skip;
        return {skip, frames - skip};
    }

    // A second frame from one packet: both go into merged_, so one packet gives one block of samples.
    AVFrame* scratch()
    {
        if (extra_ == nullptr)
            extra_ = av_frame_alloc();
        av_frame_unref(extra_);
        return extra_;
    }

    bool append(AVFrame* next, Kept kept)
    {
        AVFrame* first = merged_->nb_samples > 0 ? merged_ : frame_;
        if (next->format != first->format || next->ch_layout.nb_channels != first->ch_layout.nb_channels)
            return false;
        AVFrame* grown = av_frame_alloc();
        grown->format = first->format;
        grown->nb_samples = static_cast<int>(block_.frames + kept.frames);
        av_channel_layout_copy(&grown->ch_layout, &first->ch_layout);
        grown->sample_rate = first->sample_rate;
        if (av_frame_get_buffer(grown, 0) < 0)
        {
            av_frame_free(&grown);
            return false;
        }
        int channels = first->ch_layout.nb_channels;
        auto format = static_cast<AVSampleFormat>(first->format);
        av_samples_copy(grown->extended_data, first->extended_data, 0, static_cast<int>(block_.first),
                        static_cast<int>(block_.frames), channels, format);
        av_samples_copy(grown->extended_data, next->extended_data, static_cast<int>(block_.frames),
                        static_cast<int>(kept.first), static_cast<int>(kept.frames), channels, format);
        av_frame_unref(merged_);
        av_frame_move_ref(merged_, grown);
        av_frame_free(&grown);
        av_frame_unref(extra_);
        block_ = {0, static_cast<std::size_t>(merged_->nb_samples)};
        return true;
    }

    base::Result<DecodedAudio, DecoderError> describe(const AVFrame* frame)
    {
        auto raw_format = static_cast<AVSampleFormat>(frame->format);
        auto format = sample_format_of(raw_format);
        if (!format)
            return base::fail(DecoderError::unsupported(std::string(unsupported_sample_format)));
        auto channels = static_cast<std::size_t>(frame->ch_layout.nb_channels);
        auto bytes = static_cast<std::size_t>(av_get_bytes_per_sample(raw_format));
        planes_.resize(channels);
        std::size_t stride = 1;
        if (av_sample_fmt_is_planar(raw_format))
        {
            for (std::size_t c = 0; c < channels; ++c)
                planes_[c] = frame->extended_data[c] + block_.first * bytes;
        }
        else
        {
            stride = channels;
            for (std::size_t c = 0; c < channels; ++c)
                planes_[c] = frame->extended_data[0] + (block_.first * channels + c) * bytes;
        }
        return DecodedAudio{*format, block_.frames, stride, planes_};
    }

    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVFrame* merged_ = nullptr;
    AVFrame* extra_ = nullptr;
    AVPacket* foreign_ = nullptr;
    CodecParams params_;
    std::vector<const void*> planes_;
    Kept block_;                     // the frames of frame_ or merged_ that decode() hands out
    std::uint64_t pending_skip_ = 0; // encoder delay not yet dropped
    bool trims_end_ = false;
};

class FfmpegBackend final : public DecoderBackend
{
public:
    base::Result<std::unique_ptr<Container>, DecoderError>
    probe(std::unique_ptr<BufferedSource> source,
          const std::optional<std::string>& extension_hint) const override
    {
        install_log_route();
        return FfmpegContainer::open(std::move(source), extension_hint);
    }

    bool has_codec(const Container& container, const Track& track) const override
    {
        const auto& own = static_cast<const FfmpegContainer&>(container);
        AVCodecID codec = own.codec_parameters(track.id)->codec_id;
        return is_claimed_codec(codec) && avcodec_find_decoder(codec) != nullptr;
    }

    base::Result<std::unique_ptr<Decoder>, DecoderError> make_decoder(const Container& container,
                                                                      const Track& track) const override
    {
        const auto& own = static_cast<const FfmpegContainer&>(container);
        const AVCodecParameters* parameters = own.codec_parameters(track.id);
        const AVCodec* codec =
            is_claimed_codec(parameters->codec_id) ? avcodec_find_decoder(parameters->codec_id) : nullptr;
        if (codec == nullptr)
            return base::fail(DecoderError::unsupported(std::string(messages::unsupported_codec)));
        if (parameters->codec_id == AV_CODEC_ID_FLAC && parameters->bits_per_raw_sample > flac_max_bits)
            return base::fail(DecoderError::unsupported(std::string(unsupported_sample_format) + ": " +
                                                        std::to_string(parameters->bits_per_raw_sample) +
                                                        "-bit FLAC"));
        // Where the track declares its length the reader cuts there; the padding the container reports is
        // trimmed here only for tracks without one.
        return FfmpegDecoder::open(*codec, *parameters, own.time_base(track.id), !track.total_frames);
    }
};

} // namespace

const DecoderBackend& platform_decoder() noexcept
{
    static const FfmpegBackend backend;
    return backend;
}

} // namespace wobrix::io::format
