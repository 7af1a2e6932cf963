#pragma once
// The SHA-256 digest of an asset file's bytes, its text form of 64 lower-case hexadecimal digits, and parsing
// it back. Plain value; hashing a file reads it on the caller's thread, never the audio thread.

#include "base/src/result.h"
#include "corvane/src/document/asset/io_error.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace corvane::document
{
class DebugWriter;
} // namespace corvane::document

namespace corvane::document::asset
{

// A text that is not a content hash, held whole.
struct ContentHashParseError
{
    std::string text;

    // "A content hash is 64 hex digits, not `<text>`".
    std::string message() const;

    friend bool operator==(const ContentHashParseError&, const ContentHashParseError&) = default;
};

// "ContentHashParseError { text: \"…\" }".
void write_debug(DebugWriter& writer, const ContentHashParseError& error);

class ContentHash
{
public:
    constexpr ContentHash() noexcept = default;
    constexpr explicit ContentHash(const std::array<std::uint8_t, 32>& bytes) noexcept : bytes_(bytes) {}

    // Reads the file in 8192-byte blocks through one buffer; an interrupted read is retried, any other
    // failure of opening or reading is returned as the system reports it. The file is closed on every path.
    static base::Result<ContentHash, IoError> of_file(const std::filesystem::path& path);
    // Exactly 64 hexadecimal digits, either case, two per byte, first byte first.
    static base::Result<ContentHash, ContentHashParseError> from_hex(std::string_view text);

    constexpr const std::array<std::uint8_t, 32>& bytes() const noexcept { return bytes_; }
    // 64 lower-case hexadecimal digits.
    std::string to_string() const;

    friend constexpr bool operator==(const ContentHash&, const ContentHash&) = default;

private:
    std::array<std::uint8_t, 32> bytes_{};
};

} // namespace corvane::document::asset
