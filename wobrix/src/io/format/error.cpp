// Constructors of the decoder's errors: each kind with its message.

#include "wobrix/src/io/format/error.h"

#include <utility>

namespace wobrix::io::format
{

// Builds each error with all its fields set. Equality compares every field, so those a kind does
// not use get the same fillers as the header's defaults, and two errors of one kind differ only by
// what the caller passed in.
DecoderError DecoderError::io(IoErrorKind io_kind, std::string message, int os_error)
{
    return DecoderError{DecoderErrorKind::io, io_kind, SeekErrorReason::unseekable, std::move(message),
                        os_error};
}

DecoderError DecoderError::decode(std::string message)
{
    return DecoderError{DecoderErrorKind::decode, IoErrorKind::other, SeekErrorReason::unseekable,
                        std::move(message), 0};
}

DecoderError DecoderError::seek(SeekErrorReason reason)
{
    // Any reason other than unseekable takes the out-of-range text, so a new reason needs its own
    // branch here.
    auto text =
        reason == SeekErrorReason::unseekable ? messages::seek_unseekable : messages::seek_out_of_range;
    return DecoderError{DecoderErrorKind::seek, IoErrorKind::other, reason, std::string(text), 0};
}

DecoderError DecoderError::unsupported(std::string message)
{
    return DecoderError{DecoderErrorKind::unsupported, IoErrorKind::other, SeekErrorReason::unseekable,
                        std::move(message), 0};
}

DecoderError DecoderError::limit_exceeded(std::string message)
{
    return DecoderError{DecoderErrorKind::limit_exceeded, IoErrorKind::other, SeekErrorReason::unseekable,
                        std::move(message), 0};
}

DecoderError DecoderError::reset_required()
{
    // The catalogue holds views, so the text is copied into a string the error owns; callers add
    // no detail to this kind.
    return DecoderError{DecoderErrorKind::reset_required, IoErrorKind::other, SeekErrorReason::unseekable,
                        std::string(messages::reset_required), 0};
}

} // namespace wobrix::io::format
