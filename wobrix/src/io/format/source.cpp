// File byte source over POSIX descriptors and the decoder's buffered byte stream. One owning thread each.

#include "wobrix/src/io/format/source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wobrix::io::format
{

namespace
{

DecoderError error_from_errno(int code)
{
    IoErrorKind kind = IoErrorKind::other;
    if (code == ENOENT)
        kind = IoErrorKind::not_found;
    else if (code == EACCES || code == EPERM)
        kind = IoErrorKind::permission_denied;
    else if (code == EINTR)
        kind = IoErrorKind::interrupted;
    return DecoderError::io(kind, std::strerror(code), code);
}

int whence_of(SeekOrigin origin) noexcept
{
    switch (origin)
    {
    case SeekOrigin::start:
        return SEEK_SET;
    case SeekOrigin::current:
        return SEEK_CUR;
    case SeekOrigin::end:
        return SEEK_END;
    }
    return SEEK_SET;
}

} // namespace

base::Result<std::unique_ptr<ByteSource>, DecoderError> FileSource::open(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return base::fail(error_from_errno(errno));
    struct stat info
    {
    };
    // Only a regular file can seek; metadata that cannot be read counts as not seekable.
    bool seekable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    return std::unique_ptr<ByteSource>(new FileSource(fd, seekable));
}

FileSource::~FileSource()
{
    ::close(fd_);
}

base::Result<std::size_t, DecoderError> FileSource::read(std::span<std::byte> into)
{
    for (;;)
    {
        ssize_t got = ::read(fd_, into.data(), into.size());
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            return base::fail(error_from_errno(errno));
    }
}

base::Result<std::uint64_t, DecoderError> FileSource::seek(SeekOrigin origin, std::int64_t offset)
{
    off_t at = ::lseek(fd_, static_cast<off_t>(offset), whence_of(origin));
    if (at < 0)
        return base::fail(error_from_errno(errno));
    return static_cast<std::uint64_t>(at);
}

std::optional<std::uint64_t> FileSource::byte_len() const
{
    struct stat info
    {
    };
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

BufferedSource::BufferedSource(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {}

base::Result<std::size_t, DecoderError> BufferedSource::read(std::span<std::byte> into)
{
    // Small first reads keep probing cheap; the block doubles while reading stays sequential.
    auto wanted = std::min(into.size(), read_ahead_);
    auto got = source_->read(into.first(wanted));
    if (!got)
        return got;
    position_ += *got;
    read_ahead_ = std::min(read_ahead_ * 2, buffer_bytes);
    return got;
}

base::Result<std::uint64_t, DecoderError> BufferedSource::seek(SeekOrigin origin, std::int64_t offset)
{
    auto at = source_->seek(origin, offset);
    if (at)
        reset(*at);
    return at;
}

void BufferedSource::reset(std::uint64_t position) noexcept
{
    position_ = position;
    read_ahead_ = first_read_ahead;
}

} // namespace wobrix::io::format
