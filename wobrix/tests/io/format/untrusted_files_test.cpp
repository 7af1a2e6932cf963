// Files from someone else opened through the file source and the platform decoder: nothing they name is
// fetched, and nothing that is not a plain file is waited on or read without end.

#include "wobrix/src/io/format/reader.h"

#include "base/testing/silent_listener.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace wobrix::io::format
{
namespace io_format_untrusted_files_test
{

namespace fs = std::filesystem;

// A folder for one test, removed with all it holds when the test ends. It can't be copied, since
// the first copy destroyed would remove the folder under the other.
class TempDir
{
public:
    TempDir()
    {
        // mkdtemp writes the chosen name over the six X's in place, so it needs a writable string,
        // and path_ is taken from it after the call.
        std::string pattern = (fs::temp_directory_path() / "vessik-wobrix-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "no temporary folder";
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        // The overload with an error_code reports a failed removal there instead of throwing out
        // of a destructor.
        fs::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void put_file(const fs::path& file, const std::string& bytes)
{
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before a caller opens it. An existing file is replaced.
    std::ofstream(file, std::ios::binary) << bytes;
}

// Opens the source, then the decoder over it. A failure of either step comes back as the same
// error type.
base::Result<FormatReader, DecoderError> open_file(const fs::path& file, std::optional<std::string> hint)
{
    auto source = FileSource::open(file.string());
    if (!source)
        return base::fail(std::move(source).error());
    return open_audio_source(std::move(*source), std::move(hint));
}

TEST(UntrustedFiles, FilesNamingOtherResourcesAreUnsupportedAndFetchNothing)
{
    TempDir folder;
    vessik_testing::SilentListener listener;
    // This file exists, so the playlist that names it can't be refused merely because its target
    // is missing.
    put_file(folder.path() / "local.wav", "RIFF");
    struct Case
    {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"HLS playlist",
         "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:10.0,\n" +
             listener.url("segment0.ts") + "\n#EXT-X-ENDLIST\n"},
        {"HLS playlist naming a local file",
         "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10.0,\nfile:" + (folder.path() / "local.wav").string() +
             "\n#EXT-X-ENDLIST\n"},
        {"concat script", "ffconcat version 1.0\nfile '" + listener.url("part.wav") + "'\n"},
        {"M3U list", "#EXTM3U\n#EXTINF:1,one\n" + listener.url("one.wav") + "\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path file = folder.path() / "evil.wav";
        put_file(file, c.text);
        // The hint says "wav" while the text is a playlist or script, so the refusal has to come
        // from the content.
        auto reader = open_file(file, "wav");
        ASSERT_FALSE(reader.ok());
        EXPECT_EQ(reader.error(), DecoderError::unsupported("no container format recognised"));
        EXPECT_FALSE(listener.was_contacted());
    }
}

TEST(UntrustedFiles, AnythingButARegularFileIsRefusedAtOnce)
{
    TempDir folder;
    const fs::path pipe = folder.path() / "pipe.wav";
    // Nobody writes to this pipe, so a plain blocking open for reading would hang the test here.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path zero = folder.path() / "zero.wav";
    // The link lies in the folder but leads to a device whose reads never reach an end.
    fs::create_symlink("/dev/zero", zero);
    const fs::path sub = folder.path() / "folder.wav";
    fs::create_directory(sub);
    for (const fs::path& path : {pipe, zero, sub})
    {
        SCOPED_TRACE(path.filename().string());
        auto source = FileSource::open(path.string());
        ASSERT_FALSE(source.ok());
        EXPECT_EQ(source.error(), DecoderError::io(IoErrorKind::invalid_input, "not a regular file"));
    }
}

TEST(UntrustedFiles, ReadsStopAtTheSizeTheFileHadWhenOpened)
{
    TempDir folder;
    const fs::path file = folder.path() / "growing.wav";
    put_file(file, "0123456789");
    auto source = FileSource::open(file.string());
    ASSERT_TRUE(source.ok());
    // The file now holds 34 bytes, 24 of them added after the open.
    std::ofstream(file, std::ios::binary | std::ios::app) << "more bytes written later";

    EXPECT_EQ((*source)->byte_len(), 10u);
    std::vector<std::byte> into(64);
    auto got = (*source)->read(into);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(*got, 10u);
    got = (*source)->read(into);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(*got, 0u);

    // The end is the recorded one: 10 - 4 = 6. Counted from the grown file it would be 30.
    auto at = (*source)->seek(SeekOrigin::end, -4);
    ASSERT_TRUE(at.ok());
    EXPECT_EQ(*at, 6u);
    got = (*source)->read(into);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(into.data()), *got), "6789");
}

} // namespace io_format_untrusted_files_test
} // namespace wobrix::io::format
