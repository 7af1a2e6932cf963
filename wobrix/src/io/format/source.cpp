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
    // Without blocking: opening a named pipe would otherwise wait for a writer that never comes.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return base::fail(error_from_errno(errno));
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0)
    {
        DecoderError error = error_from_errno(errno);
        ::close(fd);
        return base::fail(std::move(error));
    }
    // Pipes, devices and sockets can block or never end (a link to /dev/zero); only a regular file is read.
    if (!S_ISREG(info.st_mode))
    {
        ::close(fd);
        return base::fail(
            DecoderError::io(IoErrorKind::invalid_input, std::string(messages::not_regular_file)));
    }
    return std::unique_ptr<ByteSource>(new FileSource(fd, static_cast<std::uint64_t>(info.st_size)));
}

FileSource::~FileSource()
{
    ::close(fd_);
}

base::Result<std::size_t, DecoderError> FileSource::read(std::span<std::byte> into)
{
    // A file that grows while it is read (a log, a recording in progress) ends where it ended at the open.
    if (position_ >= size_)
        return std::size_t{0};
    std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), size_ - position_));
    for (;;)
    {
        ssize_t got = ::read(fd_, into.data(), wanted);
        if (got >= 0)
        {
            position_ += static_cast<std::uint64_t>(got);
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR)
            return base::fail(error_from_errno(errno));
    }
}

base::Result<std::uint64_t, DecoderError> FileSource::seek(SeekOrigin origin, std::int64_t offset)
{
    // From the end means from the end the file had when opened, as reads do.
    if (origin == SeekOrigin::end)
    {
        offset += static_cast<std::int64_t>(size_);
        origin = SeekOrigin::start;
    }
    off_t at = ::lseek(fd_, static_cast<off_t>(offset), whence_of(origin));
    if (at < 0)
        return base::fail(error_from_errno(errno));
    position_ = static_cast<std::uint64_t>(at);
    return position_;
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
