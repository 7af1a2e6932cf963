// The install identifier file: made once on first use and then only read, in any of its accepted text forms.

#include "backend/src/telemetry/install_id.h"

#include "backend/tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace telemetry_install_id_test
{

using namespace backend::telemetry;
using backend_test::file_bytes;
using backend_test::put_file;
using backend_test::TempDir;
namespace storage = corvane::document::storage;

std::vector<std::string> entries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(InstallId, MadeOnceThenReused)
{
    TempDir dir;
    // The configuration folder and its parent do not exist yet.
    const std::filesystem::path folder = dir.path() / "config" / "app";
    const std::filesystem::path file = install_id_path(folder);
    EXPECT_EQ(file, folder / "install_id");

    auto made = get_install_id(file);
    ASSERT_TRUE(made) << made.error().message();
    const std::string written = file_bytes(file);
    EXPECT_EQ(written, made->to_string());
    ASSERT_EQ(written.size(), 36u);
    for (char c : written)
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-') << written;
    EXPECT_EQ(made->version(), 4);
    // The temporary file went into install_id.
    EXPECT_EQ(entries(folder), std::vector<std::string>{"install_id"});

    auto again = get_install_id(file);
    ASSERT_TRUE(again) << again.error().message();
    EXPECT_EQ(*again, *made);
    EXPECT_EQ(file_bytes(file), written);
}

TEST(InstallId, AcceptsEachTextFormUntouched)
{
    const std::string id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    const std::string stored[] = {
        id,
        "0F8FAD5B-D9CB-469F-A165-70867728950E\n",
        "0f8fad5bd9cb469fa16570867728950e",
        "  {0F8FAD5B-d9cb-469f-A165-70867728950e}\r\n",
        "urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e",
        "\tURN:UUID:0F8FAD5B-D9CB-469F-A165-70867728950E \n",
        // Unicode white space (no-break and ideographic spaces) is trimmed too.
        "\xc2\xa0" + id + "\xe3\x80\x80",
    };
    for (const std::string& bytes : stored)
    {
        SCOPED_TRACE(bytes);
        TempDir dir;
        const std::filesystem::path file = install_id_path(dir.path());
        put_file(file, bytes);
        auto got = get_install_id(file);
        ASSERT_TRUE(got) << got.error().message();
        EXPECT_EQ(got->to_string(), id);
        EXPECT_EQ(file_bytes(file), bytes);
    }
}

// The system's files, every rename failing.
class RenameFails final : public storage::SaveFiles
{
public:
    base::Result<void, storage::IoFailure> create_folders(const std::filesystem::path& folder) override
    {
        return system().create_folders(folder);
    }
    base::Result<File, storage::IoFailure> create_new(const std::filesystem::path& file) override
    {
        return system().create_new(file);
    }
    base::Result<void, storage::IoFailure> write(File file, std::string_view bytes) override
    {
        return system().write(file, bytes);
    }
    base::Result<void, storage::IoFailure> sync(File file) override { return system().sync(file); }
    void close(File file) override { system().close(file); }
    base::Result<void, storage::IoFailure> rename(const std::filesystem::path&,
                                                  const std::filesystem::path&) override
    {
        return base::fail(
            storage::IoFailure::io(wobrix::io::format::IoErrorKind::other, std::strerror(EIO), EIO));
    }
    base::Result<void, storage::IoFailure> remove(const std::filesystem::path& file) override
    {
        return system().remove(file);
    }
    base::Result<void, storage::IoFailure> sync_folder(const std::filesystem::path& folder) override
    {
        return system().sync_folder(folder);
    }

private:
    static storage::SaveFiles& system() { return storage::system_save_files(); }
};

TEST(InstallId, FailedRenameIsAWriteErrorLeavingNoFile)
{
    TempDir dir;
    const std::filesystem::path file = install_id_path(dir.path());
    RenameFails files;
    auto got = get_install_id(file, files);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(),
              "could not write `" + file.string() + "`: Input/output error (os error 5)");
    // Neither install_id nor its temporary file: the next start tries again.
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{});
}

} // namespace telemetry_install_id_test
