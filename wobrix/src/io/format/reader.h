#pragma once
// The audio-file reader: opens a byte source through the platform decoder, turns decoded packets into f32
// frames, hands them out frame-exactly, rewinds and seeks to any frame. A reader is used by one thread at a
// time (state thread, load thread or stream worker) and never by the audio thread; it owns source,
// container and decoder.

#include "wobrix/src/core/audio.h"
#include "wobrix/src/io/format/decoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace wobrix::io::format
{

// What a stream worker learns of an opened reader.
struct StreamSpec
{
    std::optional<std::uint64_t> total_frames;
    std::optional<std::string> extension_hint;
    std::optional<std::uint32_t> sample_rate;
    ChannelLayout channel_layout;
    StreamFacts facts;
};

// The error of a frame-accurate seek.
struct StreamSeekError
{
    // The stream ended at frame `end`, before the target.
    struct PastEnd
    {
        std::uint64_t end;
        friend bool operator==(const PastEnd&, const PastEnd&) = default;
    };
    // The decoder or the byte source failed; the error's text is the decoder's message.
    struct Source
    {
        base::Error error;
        friend bool operator==(const Source&, const Source&) = default;
    };

    std::variant<PastEnd, Source> value;

    const PastEnd* past_end() const noexcept { return std::get_if<PastEnd>(&value); }
    const Source* source() const noexcept { return std::get_if<Source>(&value); }

    friend bool operator==(const StreamSeekError&, const StreamSeekError&) = default;
};

// "PastEnd { end: 7 }" or "Source(message)".
std::string debug_text(const StreamSeekError& error);

class FormatReader
{
public:
    // The step behind open_audio_source; the peak cache and rewind use it directly.
    static base::Result<FormatReader, DecoderError> open(std::unique_ptr<BufferedSource> source,
                                                         std::optional<std::string> extension_hint,
                                                         const DecoderBackend& backend = platform_decoder());

    FormatReader(FormatReader&&) noexcept;
    FormatReader& operator=(FormatReader&&) noexcept;
    ~FormatReader();

    // True when decoded frames are ready to be taken, false at the end of the stream.
    base::Result<bool, DecoderError> next_decoded();
    // Frames written to destination's start, start + 1, ...; fewer than its length only at the end.
    base::Result<std::size_t> read_frames(core::AudioSlice destination);
    base::Result<void, DecoderError> rewind();
    // Success leaves the reader's position exactly at `target`.
    base::Result<void, StreamSeekError> seek(std::uint64_t target);
    StreamSpec stream_spec() const;
    // Frames of the whole stream; consumes it.
    base::Result<std::uint64_t> count_frames();

    const CodecParams& codec_params() const noexcept { return codec_params_; }
    std::uint32_t track_id() const noexcept { return track_id_; }
    std::optional<std::uint64_t> total_frames() const noexcept { return total_frames_; }
    std::optional<std::uint32_t> delay() const noexcept { return delay_; }
    std::optional<std::uint32_t> padding() const noexcept { return padding_; }
    // Frames handed out since the start of the stream: the reader's frame position.
    std::uint64_t frames_delivered() const noexcept { return frames_delivered_; }
    bool is_seekable() const noexcept { return seekable_; }

private:
    FormatReader() = default;

    base::Result<void, DecoderError> take_opened(std::unique_ptr<BufferedSource> source);
    base::Result<void, StreamSeekError> rewind_and_forward(std::uint64_t goal, std::uint64_t target);
    base::Result<void, StreamSeekError> decode_forward(std::uint64_t goal, std::uint64_t target);
    void report_bad_packet(const DecoderError& error);

    const DecoderBackend* backend_ = nullptr;
    CodecParams codec_params_;             // the decoder's own, kept unchanged
    std::unique_ptr<Container> container_; // absent after a failed rewind
    std::unique_ptr<Decoder> decoder_;
    std::uint32_t track_id_ = 0;
    std::optional<std::uint64_t> total_frames_;
    std::optional<std::uint32_t> delay_;
    std::optional<std::uint32_t> padding_;
    std::vector<std::vector<float>> planes_; // the last decoded packet, one plane per channel
    std::size_t read_position_ = 0;          // frames of planes_ already handed out
    std::uint64_t frames_delivered_ = 0;
    std::optional<std::string> extension_hint_;
    bool seekable_ = false;
    std::uint64_t bad_packets_ = 0; // skipped malformed packets, for the log's rate limit
};

// Opens `source` (asked once whether it can seek) with an optional extension hint such as "wav".
base::Result<FormatReader, DecoderError>
open_audio_source(std::unique_ptr<ByteSource> source, std::optional<std::string> extension_hint,
                  const DecoderBackend& backend = platform_decoder());

} // namespace wobrix::io::format
