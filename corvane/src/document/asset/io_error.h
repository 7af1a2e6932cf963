#pragma once
// An operating-system input/output error: its kind and the system's text, worded as the audio file reader
// words its own, so one I/O text shows across the program. Plain value.

#include "wobrix/src/io/format/error.h"

#include <string>

namespace corvane::document::asset
{

struct IoError
{
    wobrix::io::format::IoErrorKind kind = wobrix::io::format::IoErrorKind::other;
    // The display text: the system's description of the error number.
    std::string message;

    static IoError from_errno(int code);

    friend bool operator==(const IoError&, const IoError&) = default;
};

} // namespace corvane::document::asset
