#pragma once
// The audio file decoder's error kinds and the reader's message catalogue, exactly as the system prints them.
// Plain values: any thread may make, copy and drop them.

#include "base/src/result.h"

#include <string>
#include <string_view>

namespace wobrix::io::format
{

enum class IoErrorKind
{
    not_found,
    permission_denied,
    unexpected_eof,
    interrupted,
    // A request the source refuses before asking the system (a file name that leaves its folder).
    invalid_input,
    other,
};

enum class SeekErrorReason
{
    unseekable,
    out_of_range,
};

enum class DecoderErrorKind
{
    io,
    decode,
    seek,
    unsupported,
    limit_exceeded,
    reset_required,
};

// One failure of the decoder or of the byte source under it. Its display text is `message`.
struct DecoderError
{
    DecoderErrorKind kind = DecoderErrorKind::io;
    IoErrorKind io_kind = IoErrorKind::other;                  // meaningful for kind io
    SeekErrorReason seek_reason = SeekErrorReason::unseekable; // meaningful for kind seek
    std::string message;
    // The operating system's error number behind an io error; 0 when the system reported none.
    int os_error = 0;

    static DecoderError io(IoErrorKind io_kind, std::string message, int os_error = 0);
    static DecoderError decode(std::string message);
    static DecoderError seek(SeekErrorReason reason);
    static DecoderError unsupported(std::string message);
    static DecoderError limit_exceeded(std::string message);
    static DecoderError reset_required();

    // The general error whose display text is this error's message.
    base::Error boxed() const { return base::Error{message}; }

    friend bool operator==(const DecoderError&, const DecoderError&) = default;
};

namespace messages
{
inline constexpr std::string_view no_audio_tracks = "stream contains no audio tracks";
inline constexpr std::string_view no_audio_codec_params = "track has no audio codec parameters";
inline constexpr std::string_view unsupported_codec = "core (codec): unsupported audio codec";
inline constexpr std::string_view read_without_channels = "cannot read a stream with no declared channels";
inline constexpr std::string_view seek_without_channels = "cannot seek a stream with no declared channels";
inline constexpr std::string_view unusable_after_rewind = "stream unusable after failed rewind";
inline constexpr std::string_view bad_packet = "decode error";
inline constexpr std::string_view decoded_channels_short =
    "decoded packet has fewer channels than the stream declares";

// The decoder layer's own texts.
inline constexpr std::string_view seek_unseekable = "seek error: unseekable";
inline constexpr std::string_view seek_out_of_range = "seek error: out of range";
inline constexpr std::string_view reset_required = "decoder needs to be reset";
inline constexpr std::string_view unexpected_eof = "unexpected end of file";
inline constexpr std::string_view not_regular_file = "not a regular file";
} // namespace messages

} // namespace wobrix::io::format
