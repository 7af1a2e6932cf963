#pragma once
// The recently opened projects: one list held in the Recents store, newest first, kept in recents.json in the
// per-user configuration folder. A damaged or unreadable file is never lost: it is kept aside as
// "recents.json.damaged" just before the first write replaces it. The state thread; plain values.

#include "base/src/result.h"
#include "brenloc/src/store/store.h"
#include "corvane/src/document/storage/errors.h"
#include "corvane/src/document/storage/save_files.h"

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <variant>
#include <vector>

namespace backend::recents
{

// The most entries an addition leaves.
inline constexpr std::size_t max_recents = 10;

struct RecentsUpdate
{
    struct Clear
    {
    };
    struct RemoveUnavailable
    {
    };
    // A project's folder, from the workspace: it goes to the front as its canonical path.
    struct Add
    {
        std::filesystem::path path;
    };
    std::variant<Clear, RemoveUnavailable, Add> value;
};

struct Recents
{
    // Newest first. Entries read from the file stay as written there; entries added are canonical.
    std::vector<std::filesystem::path> paths;

    // Answers true ("unchanged") when the list is as it was; only Add can fail (a path that cannot be made
    // canonical, or one that is not valid UTF-8: "path contains invalid UTF-8 characters"), leaving the list
    // as it was.
    base::Result<bool, corvane::document::storage::IoFailure> apply(const RecentsUpdate& update);

    friend bool operator==(const Recents&, const Recents&) = default;
};

struct LoadedRecents
{
    Recents recents;
    // The file is there but could not be read or parsed: its bytes are to be kept before it is replaced.
    bool damaged = false;
};

// Never fails: a missing file is the empty list; an unreadable or damaged one is logged and gives the empty
// list.
LoadedRecents load_recents(const std::filesystem::path& file);

// The file's text: pretty JSON, no line feed after the closing brace. A path that is not valid UTF-8 cannot
// be written in it and is left out, so that one such entry never stops the rest from being kept.
std::string recents_text(const Recents& recents);

// Writes the file through a temporary file renamed over it.
base::Result<void, corvane::document::storage::IoFailure>
save_recents(const Recents& recents, const std::filesystem::path& file,
             corvane::document::storage::SaveFiles& files = corvane::document::storage::system_save_files());

using RecentsStore = brenloc::store::Store<Recents, bool>;

// Names the store in its refusals.
inline constexpr std::string_view recents_store_name = "vessik::recents::Recents";

// The store's subscriber that writes the file after every change. With `damaged`, the old file is first
// renamed to "recents.json.damaged"; while that rename fails nothing is written.
class PersistRecentsOnChange
{
public:
    PersistRecentsOnChange(
        std::filesystem::path file, bool damaged,
        corvane::document::storage::SaveFiles& files = corvane::document::storage::system_save_files())
        : file_(std::move(file)), damaged_(damaged), files_(&files)
    {
    }

    void operator()(const Recents& recents, bool unchanged);

private:
    // Whether the damaged file is out of the way.
    bool keep_damaged();

    std::filesystem::path file_;
    bool damaged_;
    corvane::document::storage::SaveFiles* files_;
};

[[nodiscard]] brenloc::store::Subscription persist_recents_on_change(
    RecentsStore& store, std::filesystem::path file, bool damaged,
    corvane::document::storage::SaveFiles& files = corvane::document::storage::system_save_files());

} // namespace backend::recents
