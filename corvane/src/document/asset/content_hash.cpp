// SHA-256 of files through OpenSSL's digest interface, and the hexadecimal text form.

#include "corvane/src/document/asset/content_hash.h"

#include "base/src/stop.h"
#include "corvane/src/document/debug_text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <unistd.h>
#include <vector>

namespace corvane::document::asset
{

// Hashes a file's bytes with POSIX reads feeding an OpenSSL digest, and converts the digest to and
// from hexadecimal text. Failures take two routes: what the system reports about the file is
// returned as an IoError made from errno, while a failing digest stops the program. The text from
// to_string parses back through from_hex to the same bytes; upper-case input is accepted too but
// comes out in lower case.
IoError IoError::from_errno(int code)
{
    using wobrix::io::format::IoErrorKind;
    IoErrorKind kind = IoErrorKind::other;
    if (code == ENOENT)
        kind = IoErrorKind::not_found;
    else if (code == EACCES || code == EPERM)
        kind = IoErrorKind::permission_denied;
    else if (code == EINTR)
        kind = IoErrorKind::interrupted;
    // strerror may reuse its buffer on a later call, so the text is copied into the error at once.
    return IoError{kind, std::strerror(code)};
}

std::string ContentHashParseError::message() const
{
    return "A content hash is 64 hex digits, not `" + text + "`";
}

void write_debug(DebugWriter& writer, const ContentHashParseError& error)
{
    writer.record("ContentHashParseError").field("text", std::string_view(error.text)).finish();
}

namespace
{

constexpr std::size_t block_size = 8192;

// Owns an open descriptor and closes it on each way out of the scope. A copy would close it twice.
struct FileCloser
{
    int fd;
    ~FileCloser() { ::close(fd); }
};

struct DigestDeleter
{
    void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
};

// The digit's value 0..15, or -1 for another character, which callers must rule out before
// combining digits.
int hex_value(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

base::Result<ContentHash, IoError> ContentHash::of_file(const std::filesystem::path& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Returns before the closer exists, so close is never given a negative descriptor.
    if (fd < 0)
        return base::fail(IoError::from_errno(errno));
    FileCloser closer{fd};

    std::unique_ptr<EVP_MD_CTX, DigestDeleter> context(EVP_MD_CTX_new());
    // Failures of the digest itself are failures to allocate or a library without SHA-256: not about the
    // file.
    base::check(context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1,
                "corvane::document::asset: SHA-256 digest unavailable");
    std::vector<std::uint8_t> buffer(block_size);
    while (true)
    {
        ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            // The error is built from errno before the closer runs, as close may overwrite errno.
            return base::fail(IoError::from_errno(errno));
        }
        // Zero is the end of the file. An empty file gives the digest of no bytes, not an error.
        if (got == 0)
            break;
        // A read may fill only part of the buffer; just the bytes received are hashed, as the rest
        // are left from earlier blocks.
        base::check(EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(got)) == 1,
                    "corvane::document::asset: SHA-256 digest unavailable");
    }
    std::array<std::uint8_t, 32> bytes{};
    unsigned int length = 0;
    base::check(EVP_DigestFinal_ex(context.get(), bytes.data(), &length) == 1 && length == bytes.size(),
                "corvane::document::asset: SHA-256 digest unavailable");
    return ContentHash(bytes);
}

base::Result<ContentHash, ContentHashParseError> ContentHash::from_hex(std::string_view text)
{
    std::array<std::uint8_t, 32> bytes{};
    // Checked before the loop, which reads up to text[63].
    if (text.size() != 64)
        return base::fail(ContentHashParseError{std::string(text)});
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        int high = hex_value(text[2 * i]);
        int low = hex_value(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return base::fail(ContentHashParseError{std::string(text)});
        // "a9" gives 10 and 9, so 10 × 16 + 9 = 169.
        bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return ContentHash(bytes);
}

std::string ContentHash::to_string() const
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (std::uint8_t byte : bytes_)
    {
        // The high half comes first, matching from_hex: 169 gives 10 and 9, written "a9".
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
    }
    return text;
}

} // namespace corvane::document::asset
