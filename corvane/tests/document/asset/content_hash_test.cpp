// Content hashes: files of sizes around the block size against a one-shot digest, I/O errors, and the text
// form both ways.

#include "corvane/src/document/asset/content_hash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <openssl/evp.h>
#include <unistd.h>
#include <vector>

namespace document_asset_content_hash_test
{

using namespace corvane::document::asset;

// Hashes files with ContentHash::of_file and compares the bytes with a SHA-256 digest that OpenSSL
// computes over the same data in one call. The fixture owns one temporary file, which write()
// replaces and TearDown() removes. Further tests check the errors for paths that cannot be read,
// and the hex text form in both directions.
std::array<std::uint8_t, 32> one_shot(const std::vector<char>& bytes)
{
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr), 1);
    return digest;
}

class ContentHashFile : public testing::Test
{
protected:
    // Removing a path that does not exist is no error for std::filesystem::remove, so tests that
    // never call write() can share this.
    void TearDown() override { std::filesystem::remove(path_); }

    // The stream is closed as the function returns, so the bytes are flushed before the caller
    // hashes the file. The reference returned is to the member, which outlives the call.
    const std::filesystem::path& write(const std::vector<char>& bytes)
    {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path_;
    }

    // The process id keeps test processes running at the same time from overwriting each other's
    // file.
    std::filesystem::path path_ =
        std::filesystem::temp_directory_path() / ("corvane_content_hash_" + std::to_string(::getpid()));
};

TEST_F(ContentHashFile, EqualsAOneShotDigestAroundTheBlockSize)
{
    // The sizes lie just below, at and just above one and two blocks of 8192 bytes, with the empty
    // file and a longer one beside them.
    for (std::size_t size : {0, 1, 8191, 8192, 8193, 16383, 16384, 16385, 100000})
    {
        SCOPED_TRACE(size);
        std::vector<char> bytes(size);
        // i * 131 repeats every 256 bytes, so without the second term all full blocks would be
        // identical and a swapped or repeated block would go unseen. With it, byte 0 is 0 and byte
        // 8192 is 1.
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 131 + i / 8192) & 0xff);
        auto hash = ContentHash::of_file(write(bytes));
        // This must be an ASSERT, because the next line dereferences the result.
        ASSERT_TRUE(hash.ok()) << hash.error().message;
        EXPECT_EQ(hash->bytes(), one_shot(bytes));
    }
    // The digest of no bytes.
    EXPECT_EQ(ContentHash::of_file(write({}))->to_string(),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST_F(ContentHashFile, ReturnsTheSystemsError)
{
    auto missing = ContentHash::of_file(path_.string() + "_missing");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, wobrix::io::format::IoErrorKind::not_found);
    EXPECT_EQ(missing.error().message, "No such file or directory");
    // A directory exists but cannot be read as a file, so the error differs from that of a missing
    // path.
    auto directory = ContentHash::of_file(std::filesystem::temp_directory_path());
    ASSERT_FALSE(directory.ok());
    EXPECT_EQ(directory.error().message, "Is a directory");
}

TEST(ContentHash, HexTextBothWays)
{
    const std::string lower = "00112233445566778899aabbccddeeff0123456789abcdeffedcba9876543210";
    std::string upper = lower;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto from_lower = ContentHash::from_hex(lower);
    auto from_upper = ContentHash::from_hex(upper);
    ASSERT_TRUE(from_lower.ok());
    ASSERT_TRUE(from_upper.ok());
    EXPECT_EQ(*from_lower, *from_upper);
    EXPECT_EQ(from_lower->bytes()[0], 0x00);
    EXPECT_EQ(from_lower->bytes()[5], 0x55);
    EXPECT_EQ(from_lower->bytes()[31], 0x10);
    // Text read in upper case is written back in lower case, so one hash has one text form.
    EXPECT_EQ(from_upper->to_string(), lower);

    // The first three have a wrong length: 63, 65 and 0. The others are 64 bytes long and fail on
    // a character instead. The last ends in one two-byte UTF-8 letter, which makes 62 + 2 = 64
    // bytes.
    const std::string refused[] = {
        lower.substr(0, 63),
        lower + "0",
        "",
        lower.substr(0, 63) + "g",
        "g" + lower.substr(1),
        lower.substr(0, 62) + " 0",
        lower.substr(0, 62) + "\xc3\xa9",
    };
    for (const std::string& text : refused)
    {
        SCOPED_TRACE(text);
        auto hash = ContentHash::from_hex(text);
        ASSERT_FALSE(hash.ok());
        EXPECT_EQ(hash.error().text, text);
        EXPECT_EQ(hash.error().message(), "A content hash is 64 hex digits, not `" + text + "`");
    }
}

} // namespace document_asset_content_hash_test
