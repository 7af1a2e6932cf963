/*
 * Serves files from memory and fails on request, so that readers can be tested without a disk.
 * `open` logs the name, looks for a scripted open failure, then for a file, and wraps a copy of
 * that file's bytes in a source. The source gives them out in short reads, ending in either end of
 * data or the scripted error.
 */
#include "corvane/tests/document/storage/fake_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace corvane_test
{

namespace
{

namespace format = wobrix::io::format;

// Hands out its bytes a few at a time, so that a reader must loop.
class MemorySource final : public format::ByteSource
{
public:
    // `fail_after` counts only when there is an error; otherwise it is ignored.
    MemorySource(std::string bytes, std::optional<format::DecoderError> error, std::size_t fail_after)
        : bytes_(std::move(bytes)), error_(std::move(error)), fail_after_(fail_after)
    {
    }

    base::Result<std::size_t, format::DecoderError> read(std::span<std::byte> into) override
    {
        // The `min` keeps a limit beyond the data from reading past the buffer. With 10 bytes and
        // a failure after 9, the reads give 7, then 2, then the error.
        const std::size_t end = error_ ? std::min(fail_after_, bytes_.size()) : bytes_.size();
        // The position stays put, so further reads fail again in the same way.
        if (position_ == end && error_)
            return base::fail(*error_);
        // At the end of a file without an error this is 0, which is how the reader learns that the
        // data is finished.
        const std::size_t count = std::min({into.size(), end - position_, std::size_t{7}});
        std::memcpy(into.data(), bytes_.data() + position_, count);
        position_ += count;
        return count;
    }
    base::Result<std::uint64_t, format::DecoderError> seek(format::SeekOrigin, std::int64_t) override
    {
        return base::fail(format::DecoderError::seek(format::SeekErrorReason::unseekable));
    }
    bool is_seekable() const override { return false; }
    // Gives the full size even when a scripted error will stop the reads earlier.
    std::optional<std::uint64_t> byte_len() const override { return bytes_.size(); }

private:
    std::string bytes_;
    std::optional<format::DecoderError> error_;
    std::size_t fail_after_;
    std::size_t position_ = 0;
};

} // namespace

base::Result<std::unique_ptr<format::ByteSource>, format::DecoderError>
FakeFolder::open(const std::string& path) const
{
    // Logged before any lookup, so names that fail to open are listed too.
    opened_.push_back(path);
    // Looked up first, so a scripted failure wins over a file of the same name.
    if (auto error = open_errors_.find(path); error != open_errors_.end())
        return base::fail(error->second);
    auto file = files_.find(path);
    if (file == files_.end())
        return base::fail(not_found_error());
    // The source gets its own copy, so each open starts again at the first byte and does not
    // depend on the folder staying alive.
    return std::unique_ptr<format::ByteSource>(
        new MemorySource(file->second.bytes, file->second.read_error, file->second.fail_after));
}

format::DecoderError not_found_error()
{
    return format::DecoderError::io(format::IoErrorKind::not_found, std::strerror(ENOENT), ENOENT);
}

} // namespace corvane_test
