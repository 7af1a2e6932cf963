#pragma once
// Byte sources under the decoder: the boxed source a caller opens, a file source, and the decoder's buffered
// byte stream over it. Used by whichever single thread owns the reader (never the audio thread).

#include "wobrix/src/io/format/error.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace wobrix::io::format
{

enum class SeekOrigin
{
    start,
    current,
    end,
};

// A readable byte stream. Failures are decoder errors of kind io.
class ByteSource
{
public:
    virtual ~ByteSource() = default;

    // Bytes read into the front of `into`; 0 only at the end of the source (or for an empty `into`).
    virtual base::Result<std::size_t, DecoderError> read(std::span<std::byte> into) = 0;
    // The new absolute position.
    virtual base::Result<std::uint64_t, DecoderError> seek(SeekOrigin origin, std::int64_t offset) = 0;
    virtual bool is_seekable() const = 0;
    virtual std::optional<std::uint64_t> byte_len() const = 0;
};

// An open regular file, read as far as the size it had when opened; reads and seeks go to the operating
// system. Always seekable.
class FileSource final : public ByteSource
{
public:
    // An error of kind io (not_found, permission_denied or other) with the system's text; anything but a
    // regular file (a pipe, a device, a folder) is refused at once with invalid_input, "not a regular file".
    // Opening never waits.
    static base::Result<std::unique_ptr<ByteSource>, DecoderError> open(const std::string& path);

    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    base::Result<std::size_t, DecoderError> read(std::span<std::byte> into) override;
    base::Result<std::uint64_t, DecoderError> seek(SeekOrigin origin, std::int64_t offset) override;
    bool is_seekable() const override { return true; }
    std::optional<std::uint64_t> byte_len() const override { return size_; }

private:
    FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

    int fd_;
    std::uint64_t size_;
    std::uint64_t position_ = 0;
};

// The decoder's buffered byte stream: it owns the boxed source, serves reads of at most the current
// read-ahead block (1,024 bytes at first, doubling up to the 65,536-byte buffer) and tracks the position.
class BufferedSource
{
public:
    static constexpr std::size_t buffer_bytes = 65536;
    static constexpr std::size_t first_read_ahead = 1024;

    explicit BufferedSource(std::unique_ptr<ByteSource> source);

    base::Result<std::size_t, DecoderError> read(std::span<std::byte> into);
    base::Result<std::uint64_t, DecoderError> seek(SeekOrigin origin, std::int64_t offset);
    bool is_seekable() const { return source_->is_seekable(); }
    std::optional<std::uint64_t> byte_len() const { return source_->byte_len(); }
    std::uint64_t position() const noexcept { return position_; }
    std::size_t read_ahead() const noexcept { return read_ahead_; }

    // Empties the buffer state: read-ahead back to its first size, position as given (after a seek).
    void reset(std::uint64_t position) noexcept;

    ByteSource& source() noexcept { return *source_; }

private:
    std::unique_ptr<ByteSource> source_;
    std::uint64_t position_ = 0;
    std::size_t read_ahead_ = first_read_ahead;
};

} // namespace wobrix::io::format
