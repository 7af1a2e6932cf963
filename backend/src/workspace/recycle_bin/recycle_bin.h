#pragma once
// The user's recycle bin, where a save moves what stood at its target. Behind one small interface, so that
// tests can refuse or record a move without touching the desktop's bin. The system's serves any thread.

#include "base/src/result.h"

#include <filesystem>
#include <string>

namespace backend::workspace::recycle_bin
{

class RecycleBin
{
public:
    virtual ~RecycleBin() = default;

    // Moves the file or folder at `path`, whole, into the bin. A refusal answers the bin's own readable
    // description of the failure.
    virtual base::Result<void, std::string> move_to_bin(const std::filesystem::path& path) = 0;
};

// The desktop's bin (the freedesktop trash under the user's data folder, or a volume's own).
RecycleBin& system_recycle_bin();

} // namespace backend::workspace::recycle_bin
